#include "settings/models/model_name_hash.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

std::u16string Hash(std::u16string& name) {
  std::unique_ptr<char16_t[]> key(HashModelName(name.data()));
  return key ? std::u16string(key.get()) : std::u16string(u"<null>");
}

}  // namespace

TEST(HashModelName, MatchesTheMd5OfTheSaltedNameWithItsZeroByte) {
  // References: Python hashlib.md5(b"qzt" + NAME + b"tzq" + b"\0") over the
  // cp1252 bytes of the upper-cased name.
  struct Case {
    std::u16string name;
    std::u16string key;
    std::u16string upper;
  } cases[] = {
      {u"tov Office 4500 color", u"fd916266a1d2a721f601b9258b9e4f98", u"TOV OFFICE 4500 COLOR"},
      {u"TOV Office 4500 Color", u"fd916266a1d2a721f601b9258b9e4f98", u"TOV OFFICE 4500 COLOR"},
      {u"Printer X", u"980b5298e681d8ee859c724bf33fc33b", u"PRINTER X"},
      {u"caf\u00e9 9", u"ffbaf81386d6b356fce18c2be0d3d69f", u"CAF\u00c9 9"},
  };
  for (auto& c : cases) {
    std::u16string name = c.name;
    std::u16string key = Hash(name);
    EXPECT_EQ(key, c.key);
    EXPECT_EQ(name, c.upper) << "the caller's name is upper-cased in place";
    // Without the zero byte the digest of "PRINTER X" would be 46cfa55f...
    EXPECT_NE(key, u"46cfa55fcd06a8621eff6ececd9330e2");
    ASSERT_EQ(key.size(), 32u);
    for (char16_t ch : key) EXPECT_TRUE((ch >= u'0' && ch <= u'9') || (ch >= u'a' && ch <= u'f'));
  }
}

TEST(HashModelName, DefaultNamesAreNotHashedAndNullGivesNull) {
  std::u16string name = u"Printer Default";
  EXPECT_EQ(Hash(name), u"PRINTER DEFAULT");
  std::u16string embedded = u"xdefaulty";
  EXPECT_EQ(Hash(embedded), u"XDEFAULTY");
  EXPECT_EQ(HashModelName(nullptr), nullptr);
}
