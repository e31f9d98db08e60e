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
