// The job-end bidi settings helper: its component rules, answer conversion,
// and a reading from a real snmpd with the console language switched and
// restored and the device ID stored in "JXSTSSTR".
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "snmp_agent.h"
#include "bidi/device_io.h"
#include "platform/identity.h"
#include "platform/spooler_admin.h"
#include "render/job/job_end_bidi_settings.h"
#include "test_queue.h"
#include "win32/registry.h"
#include "win32/spooler.h"

namespace {

const std::vector<std::u16string> kAllComponents = {u"tovsib11.dll", u"TOVSIB12.DLL", u"tovsib13.dll",
                                                    u"tovsib05.dll", u"tovsib04.exe", u"tovsib28.dll"};

class JobEndHelper : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetCurrentUser({u"tovuser", u"TOVPC", u"S-1-5-21-1-2-3-1001", true});
    for (const char16_t* clsid : {u"{88721C4D-BC58-11D3-A99D-81EAEC5E8E45}", u"{88721C50-BC58-11D3-A99D-81EAEC5E8E45}",
                                  u"{5A5AA0AA-1DEB-4683-96B0-B43301E83971}"})
      SetString(std::u16string(u"Software\\Classes\\CLSID\\") + clsid + u"\\InprocServer32", u"tovsib14.dll");
    SetDword(kDeviceIoServerKey, u"MaxTimeoutMs", 300);
    ASSERT_EQ(platform::AddTcpPort(u"IP_127.0.0.1", u"127.0.0.1", 9100), DWORD(ERROR_SUCCESS));
  }
  static void SetString(const std::u16string& path, const std::u16string& v) {
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()), DWORD((v.size() + 1) * 2));
    RegCloseKey(k);
  }
  static void SetDword(const std::u16string& path, const char16_t* name, DWORD v) {
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof(v));
    RegCloseKey(k);
  }
  static DWORD ReadDword(const char16_t* path, const char16_t* name) {
    HKEY k = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &k) != ERROR_SUCCESS) return 0;
    DWORD v = 0, size = sizeof(v), type = 0;
    RegQueryValueExW(k, name, nullptr, &type, reinterpret_cast<LPBYTE>(&v), &size);
    RegCloseKey(k);
    return v;
  }
  // A queue whose driver lists the given dependent files.
  HANDLE Queue(const std::u16string& name, const std::vector<std::u16string>& files) {
    platform::DriverPackage pkg;
    pkg.name = u"Driver " + name;
    pkg.driverPath = u"tovrender.dll";
    pkg.configFile = u"tovcfg.dll";
    pkg.dataFile = u"tov.gpd";
    for (const auto& f : files) pkg.dependentFiles.push_back(f);
    EXPECT_TRUE(queue_.Install(
        tovtest::QueueSetup().Package(pkg).Queue(name).Port(u"IP_127.0.0.1").Access(PRINTER_ACCESS_USE)));
    printer_ = queue_.printer();
    return printer_;
  }
  static CVorlaString DriverDirectory() {
    char16_t dir[260] = {};
    DWORD needed = 0;
    GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(dir), sizeof(dir), &needed);
    CVorlaString s(dir);
    s.AppendBackslash();
    return s;
  }
  std::unique_ptr<tovtest::SnmpAgent> StartAgent(int consoleLanguage) {
    std::string folder = root_.path() + "/agent";
    std::filesystem::create_directories(folder);
    std::string script = folder + "/pass.sh";
    std::ofstream s(script);
    s << "#!/bin/sh\n[ \"$1\" = \"-g\" ] || exit 0\n"
         "[ \"$2\" = .1.3.6.1.4.1.11.2.3.9.4.2.1.1.3.3.0 ] && { echo \"$2\"; echo octet; "
         "echo \"01 15 43 4E 31 32 33 34 35 36 37 38\"; }\nexit 0\n";
    s.close();
    std::string config = "rwcommunity public 127.0.0.1\n"
                         "override 1.3.6.1.4.1.11.2.3.9.1.1.7.0 octet_str \"MFG:Tov;MDL:Laser 500;\"\n"
                         "override -rw 1.3.6.1.2.1.43.5.1.1.10.1 integer " +
                         std::to_string(consoleLanguage) +
                         "\n"
                         "pass .1.3.6.1.4.1.11.2.3.9.4.2.1.1.3 /bin/sh " + script + "\n";
    auto agent = std::make_unique<tovtest::SnmpAgent>(folder, config);
    EXPECT_TRUE(agent->running()) << agent->Log();
    SetDword(kDeviceIoServerKey, u"RemotePort", static_cast<DWORD>(agent->port()));
    return agent;
  }
  static const CVorlaResultNode* Find(const CVorlaBidiSettingsHelper& h, const char16_t* name) {
    for (const CVorlaResultNode* n = h.GetResults(); n; n = n->next)
      if (n->name.wide() == name) return n;
    return nullptr;
  }
  tovtest::TempRoot root_;
  tovtest::TestQueue queue_;
  HANDLE printer_ = nullptr;  // the current queue's handle, owned by `queue_`
};

TEST_F(JobEndHelper, StatusComponentRules) {
  const struct {
    const char* what;
    std::vector<std::u16string> files;
    bool expected;
  } cases[] = {
      {"all components", kAllComponents, true},
      {"exe and dll alternatives", {u"C:\\x\\TovSib11.DLL", u"tovsib12.exe", u"tovsib13.dll", u"tovsib05.dll",
                                    u"tovsib04.dll"}, true},
      {"no tovsib13", {u"tovsib11.dll", u"tovsib12.dll", u"tovsib05.dll", u"tovsib04.exe"}, false},
      {"tovsib12 without tovsib04", {u"tovsib11.dll", u"tovsib12.dll", u"tovsib13.dll", u"tovsib05.dll"}, false},
      {"nothing", {}, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HANDLE h = Queue(u"Q" + std::u16string(1, char16_t(u'0' + n++)), c.files);
    CVorlaBidiSettingsHelper helper;
    helper.SetEnabled(1);
    EXPECT_EQ(helper.Query(h), c.expected);
    EXPECT_EQ(helper.IsEnabled(), c.expected);
    EXPECT_EQ(helper.GetQueryName(0).wide(), c.expected ? u"SERIAL_NUMBER" : u"");
    EXPECT_EQ(helper.GetQueryName(5).wide(), c.expected ? u"SPECIALITY_TRAY" : u"");
  }
  CVorlaBidiSettingsHelper helper;
  EXPECT_THROW(helper.Query(nullptr), CVorlaException);
}

TEST_F(JobEndHelper, ConversionsAndOidTexts) {
  CVorlaBidiSettingsHelper helper;
  struct Case {
    const char* what;
    const char16_t* name;
    BYTE type;
    std::vector<BYTE> data;
    BYTE kind;
    std::vector<BYTE> stored;
  };
  auto wide = [](const std::u16string& s) {
    std::vector<BYTE> b;
    for (char16_t c : s) {
      b.push_back(static_cast<BYTE>(c));
      b.push_back(static_cast<BYTE>(c >> 8));
    }
    b.push_back(0);
    b.push_back(0);
    return b;
  };
  const Case cases[] = {
      {"serial with 01 15", u"SERIAL_NUMBER", 4, {0x01, 0x15, 'C', 'N', '1', '2', '3', '4', '5', '6', '7', '8'}, 1,
       wide(u"CN12345678")},
      {"01 0B prefix", u"X", 4, {0x01, 0x0B, 'A', 'B', 0x00}, 1, wide(u"AB")},
      {"02 4E: two-byte characters, last dropped", u"X", 5, {0x02, 0x4E, 'H', 0, 'i', 0, 0, 0}, 1, wide(u"Hi")},
      {"FD E8 prefix", u"X", 0, {0xFD, 0xE8, 'Z'}, 1, wide(u"Z")},
      {"printable", u"X", 4, {'o', 'k'}, 1, wide(u"ok")},
      {"empty", u"X", 4, {}, 1, wide(u"")},
      {"01 15 with unprintable rest stays raw", u"X", 4, {0x01, 0x15, 0x07}, 3, {0x01, 0x15, 0x07}},
      {"device id gets a zero byte", u"DEVICE_ID", 4, {'M', 'F', 'G'}, 3, {'M', 'F', 'G', 0}},
      {"number", u"X", 2, {3, 0, 0, 0}, 4, {3, 0, 0, 0}},
      {"number of another size", u"X", 1, {3, 0}, 0xFF, {}},
      {"unknown type", u"X", 9, {3, 0, 0, 0}, 0xFF, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CVorlaResultNode node;
    node.name = CVorlaString(c.name);
    static const BYTE empty[1] = {0};
    helper.ConvertValue(c.data.empty() ? empty : c.data.data(), static_cast<DWORD>(c.data.size()), c.type, &node);
    EXPECT_EQ(node.kind, c.kind);
    ASSERT_EQ(node.size, c.stored.size());
    if (node.size) {
      EXPECT_EQ(0, std::memcmp(node.value, c.stored.data(), node.size));
    }
    delete[] node.value;
  }
  CVorlaResultNode node;
  EXPECT_THROW(helper.ConvertValue(nullptr, 0, 4, &node), CVorlaException);

  const std::pair<const char16_t*, std::u16string> oids[] = {
      {u"SERIAL_NUMBER", u"1.3.6.1.4.1.11.2.3.9.4.2.1.1.3.3.0"},
      {u"DEVICE_ID", u"1.3.6.1.4.1.11.2.3.9.1.1.7.0"},
      {u"prtConsoleLocalization", u"1.3.6.1.2.1.43.5.1.1.10.1"},
      {u"QuorvelDVC", u"1.4.1.2.40"},
      {u"XQVLinTableVersion", u"1.1.2.109"},
      {u"SPECIALITY_TRAY", u"1.3.3.1.33"},
  };
  for (const auto& [name, text] : oids) {
    char16_t* t = helper.FormatKnownValue(CVorlaString(name));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(std::u16string(t), text);
    delete[] t;
  }
  EXPECT_EQ(helper.FormatKnownValue(CVorlaString(u"OTHER")), nullptr);
  EXPECT_THROW(helper.FormatKnownValue(CVorlaString(u"")), CVorlaException);
  std::vector<BYTE> many(100, 255);
  char16_t* longText = helper.FormatDottedNumber(many.data(), 100);
  EXPECT_EQ(std::u16string(longText).size(), 255u);  // stops once 252 characters are reached
  delete[] longText;

  for (int i = 0; i < CVorlaBidiSettingsHelper::kMaxQueryNames; ++i) EXPECT_TRUE(helper.AddQueryName(u"N"));
  EXPECT_FALSE(helper.AddQueryName(u"N"));
  EXPECT_TRUE(helper.AddQueryName(CVorlaString()));
  EXPECT_EQ(helper.GetQueryName(0).wide(), u"");
}

TEST_F(JobEndHelper, ReadingSwitchesAndRestoresTheConsoleLanguage) {
  for (int language : {3, 1}) {
    SCOPED_TRACE(language);
    auto agent = StartAgent(language);
    ASSERT_TRUE(agent->running());
    HANDLE h = Queue(u"Office" + std::u16string(1, char16_t(u'0' + language)), kAllComponents);
    long long setsBefore = agent->SetRequests("public");
    long long getsBefore = agent->GetRequests("public");
    {
      CVorlaBidiSettingsHelper helper;
      helper.SetEnabled(1);
      helper.SetDriverDirectory(DriverDirectory());
      ASSERT_TRUE(helper.Query(h));
      for (int i = 0; i < 15; ++i) helper.AddQueryName(u"DEVICE_ID");  // 21 names: two batches
      ASSERT_TRUE(helper.Run());
      EXPECT_TRUE(helper.GetListFlag());
      EXPECT_TRUE(helper.miniInstallerLoaded());
      const CVorlaResultNode* serial = Find(helper, u"SERIAL_NUMBER");
      ASSERT_NE(serial, nullptr);
      EXPECT_EQ(serial->kind, 1);
      EXPECT_EQ(serial->size, 22u);
      EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(serial->value)), u"CN12345678");
      const CVorlaResultNode* unanswered = Find(helper, u"QuorvelDVC");
      ASSERT_NE(unanswered, nullptr);
      EXPECT_EQ(unanswered->kind, 0xFF);
      EXPECT_EQ(unanswered->size, 0u);
      // The list runs from the last name to the first.
      EXPECT_EQ(helper.GetResults()->name.wide(), u"DEVICE_ID");
    }
    EXPECT_EQ(ReadDword(u"Software\\Morvane-Tessaly\\tovsib28", u"Stopped"),
              ReadDword(u"Software\\Morvane-Tessaly\\tovsib28", u"Started"));
    // One read of the console language and two batches.
    EXPECT_EQ(agent->GetRequests("public") - getsBefore - 1, 3);
    EXPECT_EQ(agent->SetRequests("public") - setsBefore, language == 1 ? 0 : 2);
    EXPECT_EQ(agent->ReadCounter("public", "1.3.6.1.2.1.43.5.1.1.10.1"), language);

    BYTE stored[64] = {};
    DWORD type = 0, needed = 0;
    ASSERT_EQ(GetPrinterDataW(h, u"JXSTSSTR", &type, stored, sizeof(stored), &needed), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(type, DWORD(REG_BINARY));
    const std::string id = "MFG:Tov;MDL:Laser 500;";
    ASSERT_EQ(needed, id.size() + 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(stored), needed), id + std::string(1, '\0'));
  }
}

TEST_F(JobEndHelper, WithoutComponentsOrMiniInstallerNothingIsAsked) {
  auto agent = StartAgent(3);
  ASSERT_TRUE(agent->running());
  const struct {
    const char* what;
    std::vector<std::u16string> files;
    DWORD initializeResult;
  } cases[] = {
      {"no tovsib13: disabled, mini-installer still started and stopped",
       {u"tovsib11.dll", u"tovsib12.dll", u"tovsib05.dll", u"tovsib04.exe", u"tovsib28.dll"}, 0},
      {"mini-installer not listed", {u"tovsib11.dll", u"tovsib12.dll", u"tovsib13.dll", u"tovsib05.dll",
                                     u"tovsib04.exe"}, 0},
      {"mini-installer refuses", kAllComponents, 5},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetDword(u"Software\\Morvane-Tessaly\\tovsib28", u"InitializeResult", c.initializeResult);
    HANDLE h = Queue(u"R" + std::u16string(1, char16_t(u'0' + n++)), c.files);
    long long getsBefore = agent->GetRequests("public");
    CVorlaBidiSettingsHelper helper;
    helper.SetEnabled(1);
    helper.SetDriverDirectory(DriverDirectory());
    helper.Query(h);
    EXPECT_FALSE(helper.Run());
    EXPECT_EQ(agent->GetRequests("public") - getsBefore - 1, 0);
    DWORD type = 0, needed = 0;
    EXPECT_NE(GetPrinterDataW(h, u"JXSTSSTR", &type, nullptr, 0, &needed), DWORD(ERROR_MORE_DATA));
  }
  EXPECT_EQ(ReadDword(u"Software\\Morvane-Tessaly\\tovsib28", u"Started"), 1u);
  EXPECT_EQ(ReadDword(u"Software\\Morvane-Tessaly\\tovsib28", u"Stopped"), 1u);
  EXPECT_EQ(agent->SetRequests("public"), 0);
}

}  // namespace
