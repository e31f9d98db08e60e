// Target history: load order by age, save, limits, older entries, profiles.
#include <gtest/gtest.h>

#include "hub/target_history.h"
#include "hub/volatile_store.h"
#include "test_root.h"
#include "win32/windows.h"

namespace target_history_test {

const std::u16string kProfileKey = std::u16string(kJXPrintSettingsKey) + u"\\Work";
const std::u16string kHistoryKey = kProfileKey + u"\\Target History";

class TargetHistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kHistoryKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_,
                              nullptr),
              ERROR_SUCCESS);
  }
  void TearDown() override {
    if (key_) RegCloseKey(key_);
    QPrint::SetHistoryAddressResolver(nullptr);
  }
  void PutDword(const std::u16string& name, DWORD value) {
    RegSetValueExW(key_, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
  }
  void PutText(const std::u16string& name, const std::u16string& text) {
    RegSetValueExW(key_, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   DWORD((text.size() + 1) * 2));
  }
  bool Has(const std::u16string& name) {
    return RegQueryValueExW(key_, name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  }
  DWORD Dword(const std::u16string& name) {
    DWORD value = 0xDEAD, size = 4;
    RegQueryValueExW(key_, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
    return value;
  }
  static std::u16string Entry(const char16_t* display) {
    QPrint::PrintPath p;
    p.SetStringAttribute(u"DisplayString", display, true);
    std::string xml = p.ToXml();
    return std::u16string(xml.begin(), xml.end());
  }
  std::vector<std::u16string> Texts(const QPrint::TargetHistory& h) {
    std::vector<std::u16string> out;
    for (auto it = h.entries().begin(); it != h.entries().end(); ++it) out.push_back(h.GetEntryText(it));
    return out;
  }

  tovtest::TempRoot root_;
  HKEY key_ = nullptr;
};

TEST_F(TargetHistoryTest, LoadsByAgeAndSavesInOrder) {
  PutDword(u"HistoryLength", 3);
  PutText(u"Target0", Entry(u"A")), PutDword(u"TargetAge0", 2);
  PutText(u"Target1", Entry(u"B")), PutDword(u"TargetAge1", 0);
  PutText(u"Target2", Entry(u"C")), PutDword(u"TargetAge2", 1);
  QPrint::TargetHistory history(key_, 2);
  ASSERT_TRUE(history.Load());
  EXPECT_EQ(Texts(history), (std::vector<std::u16string>{u"B", u"C", u"A"}));
  EXPECT_EQ(history.limit(), 10u) << "no HistoryLimit";
  ASSERT_TRUE(history.Save());
  EXPECT_EQ(Dword(u"TargetAge0"), 0u);
  EXPECT_EQ(Dword(u"TargetAge1"), 1u);
  EXPECT_EQ(Dword(u"TargetAge2"), 2u);
  EXPECT_EQ(Dword(u"HistoryLimit"), 10u);
  QPrint::TargetHistory again(key_, 0);
  ASSERT_TRUE(again.Load());
  EXPECT_EQ(Texts(again), (std::vector<std::u16string>{u"B", u"C", u"A"}));
}

TEST_F(TargetHistoryTest, LimitsAndShorterSaves) {
  PutDword(u"HistoryLimit", 3);
  PutDword(u"HistoryLength", 5);
  for (int i = 0; i < 5; ++i) {
    const std::u16string n(1, char16_t(u'0' + i));
    PutText(u"Target" + n, Entry(n.c_str()));
    PutDword(u"TargetAge" + n, DWORD(i));
  }
  QPrint::TargetHistory history(key_, 2);
  ASSERT_TRUE(history.Load());
  EXPECT_EQ(history.entries().size(), 5u) << "the limit is not applied while loading";
  history.Add(new QPrint::PrintPath);
  EXPECT_EQ(history.entries().size(), 3u);
  // Two entries over five stored: Target2-4 go.
  history.SetLimit(2);
  ASSERT_TRUE(history.Save());
  EXPECT_EQ(Dword(u"HistoryLength"), 2u);
  for (const char16_t* gone : {u"Target2", u"Target3", u"Target4", u"TargetAge2", u"TargetAge3", u"TargetAge4"})
    EXPECT_FALSE(Has(gone)) << "stale";
  EXPECT_TRUE(Has(u"Target1"));

  PutDword(u"HistoryLimit", 0);
  QPrint::TargetHistory zero(key_, 0);
  zero.Load();
  EXPECT_EQ(zero.limit(), 10u) << "0 keeps the default";
  // A key opened for reading cannot take the writes: Save says so.
  EXPECT_FALSE(zero.Save());
  EXPECT_NE(zero.lastError(), 0);
}

std::u16string g_asked;
std::unique_ptr<QPrint::PrintPath> Resolve(const std::u16string& address, const std::u16string& nickname,
                                           const std::u16string& display) {
  g_asked += address + u"|" + nickname + u"|" + display + u";";
  if (address == u"unknown") return nullptr;
  auto p = std::make_unique<QPrint::PrintPath>();
  p->SetStringAttribute(u"DisplayString", display, true);
  return p;
}

TEST_F(TargetHistoryTest, OlderEntriesAreResolvedThroughTheServices) {
  PutDword(u"HistoryLength", 4);
  PutText(u"Target0", u" Office = 10.1.2.3");
  PutText(u"Target1", u"10.9.9.9");
  PutText(u"Target2", u"<?xml version=\"1.0\"?><broken");
  PutText(u"Target3", u"unknown");
  QPrint::TargetHistory history(key_, 2);
  ASSERT_TRUE(history.Load());
  // The TCP/IP service takes the addresses and the host name; the broken
  // document is dropped.
  ASSERT_EQ(Texts(history), (std::vector<std::u16string>{u"Office", u"10.9.9.9", u"unknown"}));
  EXPECT_EQ(history.entries().front()->GetStringAttribute(u"IPAddress"), u"10.1.2.3");
  EXPECT_EQ(history.entries().back()->GetStringAttribute(u"HostnameAddress"), u"unknown");
  QPrint::SetHistoryAddressResolver(&Resolve);
  g_asked.clear();
  ASSERT_TRUE(history.Load());
  EXPECT_EQ(g_asked, u"10.1.2.3|Office|Office;10.9.9.9||10.9.9.9;unknown||unknown;");
  EXPECT_EQ(Texts(history), (std::vector<std::u16string>{u"Office", u"10.9.9.9"}));

  // Detach leaves the path to the caller; Remove destroys it.
  QPrint::PrintPath* first = history.entries().front().Get();
  ASSERT_TRUE(history.Detach(first));
  EXPECT_EQ(first->GetStringAttribute(u"DisplayString"), u"Office");
  delete first;
  QPrint::PrintPath* second = history.entries().front().Get();
  EXPECT_TRUE(history.Remove(second));
  EXPECT_FALSE(history.Remove(second));
  EXPECT_TRUE(history.entries().empty());
  EXPECT_EQ(history.GetEntryText(history.entries().end()), u"");
}

// Lengths from the store that no history reaches, of either type, end
// neither the load nor the save: what the key holds is read, the rest is
// refused with a reason, and the save deletes only the values that stand.
TEST_F(TargetHistoryTest, AStoredLengthBeyondWhatTheKeyHoldsIsRefused) {
  struct Case {
    const char* what;
    DWORD type;
    std::vector<BYTE> length;
  };
  const Case cases[] = {{"dword", REG_DWORD, {0xFF, 0xFF, 0xFF, 0xFF}},
                        {"binary", REG_BINARY, {0xFF, 0xFF, 0xFF, 0xFF}},
                        {"big-endian", REG_DWORD_BIG_ENDIAN, {0x00, 0x03, 0x0D, 0x40}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PutText(u"Target0", Entry(u"A")), PutDword(u"TargetAge0", 1);
    PutText(u"Target1", Entry(u"B")), PutDword(u"TargetAge1", 0);
    PutText(u"Target9", Entry(u"stale")), PutDword(u"TargetAge9", 9);
    RegSetValueExW(key_, u"HistoryLength", 0, c.type, c.length.data(), DWORD(c.length.size()));
    QPrint::TargetHistory history(key_, 2);
    ASSERT_TRUE(history.Load());
    if (c.type != REG_BINARY) {
      EXPECT_EQ(Texts(history), (std::vector<std::u16string>{u"B", u"A"}));
      EXPECT_NE(history.problem().find(u"refused"), std::u16string::npos);
    } else {
      EXPECT_TRUE(Texts(history).empty()) << "no length of its type: an empty history";
    }
    history.Remove(history.entries().empty() ? nullptr : history.entries().back().Get());
    ASSERT_TRUE(history.Save());
    EXPECT_EQ(Has(u"Target9"), false);
    EXPECT_EQ(Has(u"TargetAge9"), false);
    EXPECT_EQ(Dword(u"HistoryLength"), c.type != REG_BINARY ? 1u : 0u);
  }
}

// A destination whose texts hold characters XML cannot carry is saved and
// read back (as the replacement character), and an entry stored with them
// before reads back too; a value of an odd size is not read past its end.
TEST_F(TargetHistoryTest, EntriesWithCharactersXmlCannotCarryStayInTheHistory) {
  const std::u16string texts[] = {u"Room\u0001", u"R\uFFFE", u"R\xD800x", u"ok"};
  QPrint::TargetHistory history(key_, 2);
  for (const std::u16string& t : texts) {
    auto* path = new QPrint::PrintPath;
    path->SetStringAttribute(u"DisplayString", t, true);
    path->SetStringAttribute(u"PrinterInfo", u"x" + t, true);
    path->device.modelName = "JX Corrano 9\x01";
    history.Add(path);
  }
  ASSERT_TRUE(history.Save());
  QPrint::TargetHistory again(key_, 0);
  ASSERT_TRUE(again.Load());
  EXPECT_TRUE(again.problem().empty()) << std::string(again.problem().begin(), again.problem().end());
  ASSERT_EQ(again.entries().size(), 4u);
  auto it = again.entries().begin();
  for (size_t i = 4; i-- > 0; ++it) {
    EXPECT_EQ(again.GetEntryText(it), QPrint::StorableXmlText(texts[i]));
    EXPECT_EQ((*it)->GetStringAttribute(u"PrinterInfo"), QPrint::StorableXmlText(u"x" + texts[i]));
  }
  EXPECT_EQ(QPrint::StorableXmlText(u"Room\u0001"), u"Room\uFFFD");

  // As an earlier build stored it: a reference no XML reader takes.
  PutDword(u"HistoryLength", 1);
  PutDword(u"TargetAge0", 0);
  std::u16string stored = Entry(u"RoomX");
  stored.replace(stored.find(u"RoomX"), 5, u"Room&#x1;");
  PutText(u"Target0", stored);
  QPrint::TargetHistory older(key_, 0);
  ASSERT_TRUE(older.Load());
  ASSERT_EQ(older.entries().size(), 1u);
  EXPECT_EQ(older.GetEntryText(older.entries().begin()), u"Room\uFFFD");

  // Five bytes: no terminator, the last character cut in half.
  const BYTE odd[] = {'A', 0, 'B', 0, 'C'};
  RegSetValueExW(key_, u"Target0", 0, REG_SZ, odd, sizeof odd);
  QPrint::TargetHistory cut(key_, 0);
  ASSERT_TRUE(cut.Load());
  EXPECT_TRUE(cut.entries().empty() || cut.GetEntryText(cut.entries().begin()) == u"AB");
}

TEST_F(TargetHistoryTest, ProfilesRefuseHostileNames) {
  auto* history = new QPrint::TargetHistory(key_, 2);
  history->Add(new QPrint::PrintPath);
  QPrint::HistoryProfile profile(u"Work", history);
  for (const char16_t* bad : {u"", u"..\\..\\Other", u"Work\\Target History"})
    EXPECT_FALSE(profile.Rename(bad)) << "refused before it names a key";
  EXPECT_EQ(profile.GetName(), u"Work");
  RegCloseKey(key_);
  key_ = nullptr;
  ASSERT_TRUE(profile.Rename(u"Home"));
  EXPECT_EQ(profile.GetName(), u"Home");
  HKEY old = nullptr;
  EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, kProfileKey.c_str(), 0, KEY_READ, &old), ERROR_SUCCESS)
      << "the old name's keys are gone";
  ASSERT_TRUE(profile.GetTargetHistory()->Save());
  HKEY renamed = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, (std::u16string(kJXPrintSettingsKey) + u"\\Home\\Target History").c_str(),
                          0, KEY_READ, &renamed),
            ERROR_SUCCESS);
  DWORD length = 0, size = 4;
  RegQueryValueExW(renamed, u"HistoryLength", nullptr, nullptr, reinterpret_cast<BYTE*>(&length), &size);
  EXPECT_EQ(length, 1u);
  RegCloseKey(renamed);
  EXPECT_TRUE(profile.DeleteKeys());
}

}  // namespace target_history_test
