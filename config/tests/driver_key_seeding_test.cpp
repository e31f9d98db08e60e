// The driver key seeded from the ".jxx" file at driver initialisation, and
// the launch policy the key can ask for.
#include <cstring>
#include <map>

#include "config_test_support.h"
#include "win32/registry.h"

namespace {

using cfgtest::ConfigTest;

const char16_t* const kPolicyKey = u"SOFTWARE\\Microsoft\\Internet Explorer\\Low Rights\\Rundll32Policy";

class SeedingTest : public ConfigTest {
 protected:
  void SetUp() override {
    ConfigTest::SetUp();
    if (HasFatalFailure()) return;
    DWORD need = 0;
    GetPrinterDriverW(printer_, nullptr, 3, nullptr, 0, &need);
    info_.assign(need, 0);
    ASSERT_TRUE(GetPrinterDriverW(printer_, nullptr, 3, info_.data(), need, &need));
    keyPath_ = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows x64\\Drivers\\Version-3\\" +
               cfgtest::kDriver;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath_.c_str(), 0, KEY_ALL_ACCESS, &key_), ERROR_SUCCESS);
    // Start from a key without the file's values.
    for (auto name : {u"RealCfgDll", u"UIExtensionDll", u"ExtensionDlls", u"SheetCount", u"HelpTopic",
                      u"RetryPause", u"EmptyValue", u"NoEqualsLine"})
      RegDeleteValueW(key_, name);
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kPolicyKey);
  }
  void TearDown() override {
    if (key_) RegCloseKey(key_);
    ConfigTest::TearDown();
  }

  BOOL Initialize() {
    auto fn = Export<PFN_DrvDriverEvent>("DrvDriverEvent");
    return fn(DRIVER_EVENT_INITIALIZE, 3, info_.data(), 0);
  }

  // name -> "sz:<text>" or "dword:<n>"
  std::map<std::string, std::string> Values() const {
    std::map<std::string, std::string> out;
    for (DWORD i = 0;; ++i) {
      char16_t name[256];
      DWORD nameSize = 256, type = 0, size = 0;
      BYTE data[1024];
      size = sizeof data;
      if (RegEnumValueW(key_, i, name, &nameSize, nullptr, &type, data, &size) != ERROR_SUCCESS) break;
      std::string n = platform::ToUtf8(std::u16string(name, nameSize));
      if (type == REG_DWORD && size == 4) {
        DWORD v;
        std::memcpy(&v, data, 4);
        out[n] = "dword:" + std::to_string(v);
      } else if (type == REG_SZ) {
        std::u16string text(reinterpret_cast<const char16_t*>(data), size / 2);
        while (!text.empty() && text.back() == 0) text.pop_back();
        out[n] = "sz:" + platform::ToUtf8(text);
      }
    }
    return out;
  }

  bool PolicySubkeyIsEmpty(const std::u16string& name) const {
    HKEY k = nullptr;
    std::u16string path = std::u16string(kPolicyKey) + u"\\" + name;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
    DWORD values = 1;
    RegQueryInfoKeyW(k, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr, nullptr,
                     nullptr);
    RegCloseKey(k);
    return values == 0;
  }
  bool PolicyKeyExists() const {
    HKEY k = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kPolicyKey, 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
    RegCloseKey(k);
    return true;
  }

  std::vector<BYTE> info_;
  std::u16string keyPath_;
  HKEY key_ = nullptr;
};

// What an INI reader of its own makes of the fixture: the [RegEntries]
// lines with a value, typed by [RegType].
std::map<std::string, std::string> ExpectedFromConfigParser(const std::string& dir) {
  const std::string out = dir + "/jxx-expected.txt";
  const std::string script =
      "import configparser,re,sys\n"
      "p=configparser.ConfigParser(allow_no_value=True,interpolation=None,comment_prefixes=(';',))\n"
      "p.optionxform=str\n"
      "p.read(sys.argv[1])\n"
      "types=p['RegType'] if p.has_section('RegType') else {}\n"
      "with open(sys.argv[2],'w') as o:\n"
      "  for k,v in p['RegEntries'].items():\n"
      "    if not v: continue\n"
      "    if types.get(k)=='1': o.write(k+'\\tdword:'+str(int(re.match(r'[0-9]*',v).group(0) or 0))+'\\n')\n"
      "    else: o.write(k+'\\tsz:'+v+'\\n')\n";
  const std::string scriptFile = dir + "/jxx-expected.py";
  std::ofstream(scriptFile) << script;
  EXPECT_EQ(tovtest::RunShell("python3 '" + scriptFile + "' '" + tovtest::DataFile("cfgtest.jxx") + "' '" + out + "'"),
            0);
  std::map<std::string, std::string> values;
  std::ifstream in(out);
  for (std::string line; std::getline(in, line);) {
    size_t tab = line.find('\t');
    if (tab != std::string::npos) values[line.substr(0, tab)] = line.substr(tab + 1);
  }
  return values;
}

TEST_F(SeedingTest, InitializeCopiesTheJxxLinesIntoTheDriverKey) {
  std::map<std::string, std::string> expected = ExpectedFromConfigParser(root_.path());
  ASSERT_EQ(expected.size(), 6u);
  EXPECT_EQ(expected["SheetCount"], "dword:30");
  EXPECT_TRUE(Initialize());
  std::map<std::string, std::string> values = Values();
  for (auto& [name, value] : expected) EXPECT_EQ(values[name], value) << name;
  EXPECT_EQ(values.count("EmptyValue"), 0u);
  EXPECT_EQ(values.count("NoEqualsLine"), 0u);
  EXPECT_FALSE(PolicyKeyExists());
}

TEST_F(SeedingTest, APreparedKeyIsNotSeeded) {
  struct Row {
    const char* what;
    DWORD type;
    std::vector<BYTE> data;
    bool seeded;
  };
  const Row rows[] = {
      {"DWORD 1", REG_DWORD, {1, 0, 0, 0}, false},
      {"big-endian DWORD 1", REG_DWORD_BIG_ENDIAN, {0, 0, 0, 1}, false},
      {"DWORD 0", REG_DWORD, {0, 0, 0, 0}, true},
      {"text", REG_SZ, {'1', 0, 0, 0}, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    RegDeleteValueW(key_, u"SheetCount");
    ASSERT_EQ(RegSetValueExW(key_, u"QuesStdInstall", 0, r.type, r.data.data(), DWORD(r.data.size())), ERROR_SUCCESS);
    Initialize();
    EXPECT_EQ(Values().count("SheetCount"), r.seeded ? 1u : 0u);
  }
}

TEST_F(SeedingTest, EnableIeLaunchCreatesTheTwoEmptyPolicySubkeys) {
  DWORD zero = 0, one = 1;
  ASSERT_EQ(RegSetValueExW(key_, u"EnableIELaunch", 0, REG_DWORD, reinterpret_cast<BYTE*>(&zero), 4), ERROR_SUCCESS);
  Initialize();
  EXPECT_FALSE(PolicyKeyExists());
  ASSERT_EQ(RegSetValueExW(key_, u"EnableIELaunch", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4), ERROR_SUCCESS);
  Initialize();
  EXPECT_TRUE(PolicySubkeyIsEmpty(u"TOVSIB21.DLL"));
  EXPECT_TRUE(PolicySubkeyIsEmpty(u"TOVHUBV0.DLL"));
}

TEST_F(SeedingTest, OutsideTheSpoolerTheNamesComeFromTheJxxFile) {
  // The key lacks the module names and is opened read-only here, so the
  // record is built from the file itself.
  auto fn = Export<PFN_DrvDocumentEvent>("DrvDocumentEvent");
  EXPECT_EQ(fn(printer_, nullptr, DOCUMENTEVENT_ESCAPE, 0, nullptr, 0, nullptr), 1);
  EXPECT_EQ(LogOf("real ").size(), 1u);
}

}  // namespace
