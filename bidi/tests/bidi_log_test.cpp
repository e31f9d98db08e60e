#include "bidi/bidi_log.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "test_root.h"
#include "win32/registry.h"

namespace {

class FakeConnection : public QPrint::BidiPrinterConnectionIntf {
 public:
  explicit FakeConnection(int32_t kind) : kind_(kind) {}
  bool Open(const char16_t*, const char16_t*, ULONG_PTR, ULONG_PTR) override { return true; }
  bool Reopen() override { return true; }
  bool Close() override { return true; }
  bool GetValues(BidiQueryItem*, int) override { return true; }
  bool GetNextValues(BidiQueryItem*, int) override { return true; }
  int32_t GetChannelKind() override { return kind_; }

 private:
  int32_t kind_;
};

void SetSwitch(DWORD type, std::vector<BYTE> data) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Morvane-Tessaly\\BidiLog", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(key, u"LogBidi", 0, type, data.data(), (DWORD)data.size()), ERROR_SUCCESS);
  RegCloseKey(key);
}

std::string LogFileText() {
  auto path = platform::MapWindowsPath(QPrint::BidiLogFilePath());
  if (!path) return "<unmapped>";
  std::ifstream in(*path, std::ios::binary);
  if (!in) return "<no file>";
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool KeyExists(const std::u16string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// Reads a value of the SNMP log key: its type and bytes, or type 0xFFFF.
std::pair<DWORD, std::vector<BYTE>> LoggedValue(const std::u16string& keyName, const std::u16string& name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, (u"Software\\Morvane-Tessaly\\BidiLog\\" + keyName).c_str(), 0, KEY_READ,
                    &key) != ERROR_SUCCESS)
    return {0xFFFF, {}};
  std::vector<BYTE> data(64);
  DWORD type = 0, size = (DWORD)data.size();
  LSTATUS rc = RegQueryValueExW(key, name.c_str(), nullptr, &type, data.data(), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS) return {0xFFFF, {}};
  data.resize(size);
  return {type, data};
}

}  // namespace

TEST(BidiLog, AnswersOfEveryKindInTheRegistryAndTheFile) {
  // The log switch is read once per process.
  if (!tovtest::InOwnProcess()) return;
  tovtest::TempRoot root;
  SetSwitch(REG_DWORD, {1, 0, 0, 0});
  BidiQueryItem items[5];
  items[0].oid = "1.3.6.1.2.1.25.2.2.0";
  items[0].attributeName = u"hrMemorySize";
  items[0].value.type = kBidiInteger;
  items[0].value.integer = 65;
  items[1].oid = "1.3.6.1.2.1.43.5.1.1.17.1";
  items[1].value.type = kBidiBinary;
  const BYTE bytes[] = {0x0A, 0xFF};
  items[1].value.SetData(bytes, 2);
  items[2].oid = "X";
  items[2].attributeName = u"Y";  // never answered
  items[3].oid = "";              // skipped
  items[3].value.type = kBidiInteger;
  items[4].oid = "1.3.6.1.2.1.25.3.2.1.3.1";
  items[4].attributeName = u"MODEL_NAME";
  items[4].value.type = kBidiString;
  items[4].value.text = "TOV M3";

  FakeConnection snmp(QPrint::kBidiChannelSnmp);
  EXPECT_TRUE(snmp.LogBidiResponses(items, 5, snmp.GetChannelKind()));

  auto integer = LoggedValue(u"SNMP", u"1.3.6.1.2.1.25.2.2.0_hrMemorySize");
  EXPECT_EQ(integer.first, (DWORD)REG_DWORD);
  EXPECT_EQ(integer.second, (std::vector<BYTE>{65, 0, 0, 0}));
  auto binary = LoggedValue(u"SNMP", u"1.3.6.1.2.1.43.5.1.1.17.1");
  EXPECT_EQ(binary.first, (DWORD)REG_BINARY);
  EXPECT_EQ(binary.second, (std::vector<BYTE>{0x0A, 0xFF}));
  auto failed = LoggedValue(u"SNMP", u"X_Y_failed");
  EXPECT_EQ(failed.first, (DWORD)REG_BINARY);
  EXPECT_TRUE(failed.second.empty());
  auto text = LoggedValue(u"SNMP", u"1.3.6.1.2.1.25.3.2.1.3.1_MODEL_NAME");
  EXPECT_EQ(text.first, (DWORD)REG_SZ);
  EXPECT_EQ(text.second, (std::vector<BYTE>{'T', 0, 'O', 0, 'V', 0, ' ', 0, 'M', 0, '3', 0, 0, 0}));

  EXPECT_EQ(LogFileText(),
            "<Response bidiTye=\"SNMP\" name=\"1.3.6.1.2.1.25.2.2.0_hrMemorySize\" type=\"integer\" >65</Response>\n"
            "<Response bidiTye=\"SNMP\" name=\"1.3.6.1.2.1.43.5.1.1.17.1\" type=\"binary\" >0x0a, 0xff</Response>\n"
            "<Response bidiTye=\"SNMP\" name=\"X_Y\" type=\"string\" >failed</Response>\n"
            "<Response bidiTye=\"SNMP\" name=\"1.3.6.1.2.1.25.3.2.1.3.1_MODEL_NAME\" type=\"string\" >TOV "
            "M3</Response>\n");

  // Connections made later log too, under their own names, into the same file.
  FakeConnection pls(QPrint::kBidiChannelPlsXml);
  BidiQueryItem empty("1.2.3", nullptr);
  empty.value.type = kBidiBinary;  // binary without data: an empty value, no line
  EXPECT_TRUE(pls.LogBidiResponses(&empty, 1, pls.GetChannelKind()));
  auto emptyValue = LoggedValue(u"PLSXML", u"1.2.3");
  EXPECT_EQ(emptyValue.first, (DWORD)REG_BINARY);
  EXPECT_TRUE(emptyValue.second.empty());
  EXPECT_EQ(LogFileText().find("PLSXML"), std::string::npos);
  // The file lives in the system's log folder, not at the root of drive C:.
  EXPECT_EQ(QPrint::BidiLogFilePath().rfind(u"C:\\Windows\\Logs\\BidiLog\\", 0), 0u);
}

TEST(BidiLog, NothingWhenTheSwitchIsOffOrTheChannelIsNotLogged) {
  // The log switch is read once per process.
  if (!tovtest::InOwnProcess()) return;
  tovtest::TempRoot root;
  BidiQueryItem item("1.2", u"n");
  item.value.type = kBidiInteger;
  item.value.integer = 1;
  FakeConnection snmp(QPrint::kBidiChannelSnmp);
  EXPECT_FALSE(snmp.LogBidiResponses(&item, 1, snmp.GetChannelKind()));
  EXPECT_FALSE(KeyExists(u"Software\\Morvane-Tessaly\\BidiLog"));
  EXPECT_EQ(LogFileText(), "<no file>");
}

TEST(BidiLog, UdmAndUnknownKindsAreNeverLogged) {
  // The log switch is read once per process.
  if (!tovtest::InOwnProcess()) return;
  tovtest::TempRoot root;
  SetSwitch(REG_DWORD_BIG_ENDIAN, {0, 0, 0, 1});
  BidiQueryItem item("1.2", u"n");
  item.value.type = kBidiInteger;
  FakeConnection udm(QPrint::kBidiChannelUdm);
  EXPECT_FALSE(udm.LogBidiResponses(&item, 1, 0));
  EXPECT_FALSE(udm.LogBidiResponses(&item, 1, 4));
  EXPECT_FALSE(KeyExists(u"Software\\Morvane-Tessaly\\BidiLog"));
  FakeConnection ledm(QPrint::kBidiChannelLedm);
  EXPECT_TRUE(ledm.LogBidiResponses(&item, 1, ledm.GetChannelKind())) << "a big-endian switch counts";
  EXPECT_TRUE(KeyExists(u"Software\\Morvane-Tessaly\\BidiLog\\LEDM"));
}
