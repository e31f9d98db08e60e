// The fixture of the auto-configuration tests: a queue of the family's driver
// on a TCP/IP port to 127.0.0.1, the printer-properties items of a
// description file over a core UI helper, a real SNMP agent (Debian's snmpd)
// started on demand, and readers of the printer data a run writes.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../features/tests/engine_fixture.h"
#include "bidi/bidi_cache.h"
#include "bidi/device_io.h"
#include "bidi/udm_client.h"
#include "bidi/winhttp_helper.h"
#include "foundation/xml_parser_base.h"
#include "http_test_server.h"
#include "platform/identity.h"
#include "platform/paths.h"
#include "platform/spooler_admin.h"
#include "platform/ui.h"
#include "platform/user_test.h"
#include "settings/coreui/oem_cui_core_helper.h"
#include "settings/preconfig/dmc_store.h"
#include "snmp_agent.h"
#include "test_queue.h"
#include "ui/autoconfig/cbidi.h"
#include "win32/registry.h"
#include "win32/spooler.h"

namespace autoconfigtest {

inline const std::string kDrivers = TOV_DRIVERS_DIR;

inline std::string Override(const std::string& oid, const std::string& type, const std::string& value) {
  return "override " + oid + " " + type + " " + value + "\n";
}

// The object identifier the run asks for an attribute of a device of the
// family without a print contract.
inline std::string OidOf(const char16_t* name) {
  BidiAttributeTableRows table = BidiAttributeTable();
  ApplyAttributeGroups(table, DefaultFamilyAttributeGroups());
  for (const BidiAttributeEntry& row : table)
    if (std::u16string(row.name) == name) return row.OidText();
  ADD_FAILURE() << "no attribute";
  return "";
}

inline const char16_t* const kComponentClasses[] = {
    u"{5A5AA0AA-1DEB-4683-96B0-B43301E83971}", u"{88721C50-BC58-11D3-A99D-81EAEC5E8E45}",
    u"{88721C4D-BC58-11D3-A99D-81EAEC5E8E45}", u"{D713F357-7920-4B91-9EB6-49054709EC7A}"};

class AutoConfig : public ::testing::Test {
 protected:
  virtual std::u16string PortName() const { return u"IP_127.0.0.1"; }
  virtual bool ListsInstaller() const { return true; }

  void SetUp() override {
    platform::SetCurrentUser(tovtest::kAdminUser);
    SetDword(kUdmLibrarySettingsKey, u"IppPort", DWORD(httptest::ClosedPort()));
    SetDword(kUdmLibrarySettingsKey, u"MaxTimeoutMs", 300);
    SetDword(kDeviceIoServerKey, u"MaxTimeoutMs", 300);
    QPrint::WinHttphelperWrapper::SetDefaultPorts(WORD(httptest::ClosedPort()), WORD(httptest::ClosedPort()));
    ASSERT_EQ(platform::AddTcpPort(u"IP_127.0.0.1", u"127.0.0.1", 9100), DWORD(ERROR_SUCCESS));
    platform::DriverPackage package;
    package.name = u"TOV Test Driver";
    package.dataFile = u"tov.gpd";
    package.sourceFiles = {kDrivers + "/tov.gpd", kDrivers + "/tovcommon.gpi"};
    if (ListsInstaller()) package.dependentFiles.push_back(u"tovsib41.dll");
    ASSERT_TRUE(queue_.Install(tovtest::QueueSetup().Package(package).Port(PortName())));
    printer_ = queue_.printer();
    Bind(printer_);
    platform::ui::ClearJournal();
  }
  void TearDown() override {
    tree_.reset();
    helper_.reset();
    sheet_.reset();
  }
  // The printer-properties items of the GPD (the family's own by default)
  // over the given handle.
  void Bind(HANDLE printer, const std::string& gpd = kDrivers + "/tov.gpd") {
    tree_.reset();
    helper_.reset();
    sheet_ = std::make_unique<enginetest::GpdSheet>(gpd);
    sheet_->param.hPrinter = printer;
    sheet_->param.pPrinterName = const_cast<LPWSTR>(u"Office");
    helper_ = std::make_unique<JXOemCUICoreHelper>(&sheet_->param, nullptr);
    tree_ = std::make_unique<CJXTreeView>();
    tree_->SetCoreHelper(helper_.get());
    tree_->SetCommonUIParam(&sheet_->param);
  }
  // A CBIDI as the Device Settings tree prepares one.
  std::unique_ptr<CBIDI> Bidi(HANDLE printer = nullptr) {
    auto bidi = std::make_unique<CBIDI>(static_cast<XMLParserBase*>(nullptr), HMODULE(nullptr));
    bidi->SetPrinter(printer ? printer : printer_);
    bidi->SetPrinterName(u"Office");
    bidi->SetCoreHelper(helper_.get());
    bidi->SetCommonUIParam(&sheet_->param);
    return bidi;
  }

  static void SetDword(const std::u16string& path, const char16_t* name, DWORD v) {
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof(v));
    RegCloseKey(k);
  }
  static std::u16string ClassServer(const char16_t* clsid) {
    HKEY k = nullptr;
    const std::u16string path = std::u16string(u"CLSID\\") + clsid + u"\\InprocServer32";
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return u"(none)";
    char16_t buffer[260] = {};
    DWORD size = sizeof buffer, type = 0;
    RegQueryValueExW(k, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(k);
    return buffer;
  }
  static void RegisterComponentsByHand() {
    for (const char16_t* clsid : kComponentClasses) {
      HKEY k = nullptr;
      const std::u16string path = std::u16string(u"Software\\Classes\\CLSID\\") + clsid + u"\\InprocServer32";
      ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
                ERROR_SUCCESS);
      const std::u16string server = std::u16string(clsid).find(u"D713") == 1 ? u"tovsib05.dll" : u"tovsib14.dll";
      RegSetValueExW(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(server.c_str()),
                     DWORD((server.size() + 1) * 2));
      RegCloseKey(k);
    }
  }

  // An agent that answers the model name and the given lines to the one
  // community it knows.
  std::unique_ptr<tovtest::SnmpAgent> StartDevice(const std::string& model, const std::string& answers,
                                                  const std::string& community = "public") {
    const std::string folder = root_.path() + "/agent" + std::to_string(agents_++);
    std::filesystem::create_directories(folder);
    const std::string config = "rocommunity " + community + " 127.0.0.1\n" + Override("1.3.6.1.2.1.25.3.5.1.1.1", "integer", "2") +
                               Override("1.3.6.1.2.1.25.3.2.1.3.1", "octet_str", "\"" + model + "\"") + answers;
    auto agent = std::make_unique<tovtest::SnmpAgent>(folder, config);
    if (agent->running()) {
      SetDword(kUdmLibrarySettingsKey, u"SnmpPort", DWORD(agent->port()));
      SetDword(kDeviceIoServerKey, u"RemotePort", DWORD(agent->port()));
    }
    return agent;
  }
  // The answers of the family's office model: 256 MB, a duplex path, a hard
  // disk, a 500-sheet third tray.
  std::string OfficeAnswers() {
    return Override(OidOf(u"hrMemorySize"), "integer", "262144") +
           Override(OidOf(u"prtMediaPathType2"), "integer", "4") +
           Override(OidOf(u"hrDiskStorageMedia2"), "integer", "3") +
           Override(OidOf(u"prtInputType3"), "integer", "3") +
           Override(OidOf(u"prtInputMaxCapacity3"), "integer", "500");
  }

  void Put(const char16_t* name, DWORD type, const void* data, DWORD size, const char16_t* key = kBidiCacheKey) {
    ASSERT_EQ(SetPrinterDataExW(printer_, key, name, type, static_cast<BYTE*>(const_cast<void*>(data)), size),
              DWORD(ERROR_SUCCESS));
  }
  void PutDword(const char16_t* name, DWORD v, const char16_t* key = kBidiCacheKey) { Put(name, REG_DWORD, &v, 4, key); }
  void PutText(const char16_t* name, const std::u16string& t, const char16_t* key = kBidiCacheKey) {
    Put(name, REG_SZ, t.c_str(), DWORD((t.size() + 1) * 2), key);
  }
  void PutTop(const char16_t* name, DWORD v) {
    ASSERT_EQ(SetPrinterDataW(printer_, name, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), DWORD(ERROR_SUCCESS));
  }
  // "type:value" of a value, "(missing)" when absent.
  std::string Value(const char16_t* name, const char16_t* key = kBidiCacheKey) {
    BYTE buffer[2048] = {};
    DWORD type = 0, needed = 0;
    const DWORD rc = key ? GetPrinterDataExW(printer_, key, name, &type, buffer, sizeof buffer, &needed)
                         : GetPrinterDataW(printer_, name, &type, buffer, sizeof buffer, &needed);
    if (rc != ERROR_SUCCESS) return "(missing)";
    if (type == REG_DWORD) return "dword:" + std::to_string(*reinterpret_cast<DWORD*>(buffer));
    if (type == REG_SZ)
      return "text:" + platform::ToUtf8(std::u16string(reinterpret_cast<char16_t*>(buffer)));
    std::string out = type == REG_MULTI_SZ ? "multi:" : "binary:";
    if (type == REG_MULTI_SZ) {
      for (const char16_t* p = reinterpret_cast<char16_t*>(buffer); *p; p += std::char_traits<char16_t>::length(p) + 1)
        out += platform::ToUtf8(p) + "|";
      return out;
    }
    for (DWORD i = 0; i < needed; ++i) out += std::to_string(buffer[i]) + (i + 1 < needed ? " " : "");
    return out;
  }
  std::string Top(const char16_t* name) { return Value(name, nullptr); }
  std::string Option(const char16_t* feature) {
    char16_t* option = nullptr;
    if (helper_->GetOption(feature, &option, -1, 0) != kCoreOk || !option) return "(none)";
    const std::string text = platform::ToUtf8(option);
    delete[] reinterpret_cast<BYTE*>(option);
    return text;
  }
  int MessageBoxes() {
    int n = 0;
    for (const auto& e : platform::ui::Journal())
      if (e.kind == platform::ui::Kind::MessageBox) ++n;
    return n;
  }

  tovtest::TempRoot root_;
  tovtest::TestQueue queue_;
  HANDLE printer_ = nullptr;
  int agents_ = 0;
  std::unique_ptr<enginetest::GpdSheet> sheet_;
  std::unique_ptr<JXOemCUICoreHelper> helper_;
  std::unique_ptr<CJXTreeView> tree_;
};

}  // namespace autoconfigtest
