// Device configurators and feature accessors against a real snmpd on
// 127.0.0.1 that plays the device (Printer MIB and Host MIB values), through
// the SNMP-by-OID connection and the package's device-I/O server.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bidi/corvex_bidi_connection.h"
#include "bidi/device_io.h"
#include "bidi/udm_client.h"
#include "bidi/winhttp_helper.h"
#include "http_test_server.h"
#include "hub/components.h"
#include "hub/device_configurator.h"
#include "hub/feature_accessor.h"
#include "hub/print_path_attributes.h"
#include "hub/printer_settings.h"
#include "hub/printing_extension.h"
#include "hub/resource_loader.h"
#include "hub/discovery.h"
#include "hub/tcpip_discovery.h"
#include "hub/unc_bidi_helper.h"
#include "hub/volatile_store.h"
#include "jobinfo/job_info.h"
#include "platform/identity.h"
#include "platform/spooler_admin.h"
#include "snmp_agent.h"
#include "test_queue.h"
#include "win32/registry.h"
#include "win32/spooler.h"

namespace device_configurator_test {

using QPrint::CorvexBidiConnection;
using QPrint::Device;
using QPrint::DeviceConfigurator;
using QPrint::PrintPath;

// Written out here, so that a registration under a different class id makes CreateComponent fail
// in the tests below.
constexpr GUID kSnmpConfiguratorId = {0x0A65CA79, 0xF227, 0x41AA, {0xB4, 0xEC, 0x17, 0x89, 0x5F, 0x14, 0x95, 0xC1}};
constexpr GUID kTcpipFeatureAccessorId = {0xDD026703, 0x32EE, 0x492B, {0xB2, 0x3F, 0xEA, 0x60, 0x40, 0x9C, 0xF7, 0x79}};

// GetNumericAttribute's answer for an attribute the path does not have. It keeps "not set" apart
// from a stored 0, as with QuesIsColorDevice, where 0 means a device without colour.
constexpr DWORD kAbsent = DWORD(-1);

// Exposes the kept device id for the cases that plant one.
struct Configurator : DeviceConfigurator {
  using DeviceConfigurator::m_deviceId;
};

// Keeps the order of the device's list, so the comparisons below check the order of the languages
// as well as which ones were found.
std::vector<DWORD> Families(const Device& d) {
  std::vector<DWORD> out;
  for (const QPrint::PdlInfo* p : d.pdls()) out.push_back(p->family);
  return out;
}

// Creates the key when it is missing. A null name writes the key's default value, and the size is
// in bytes with the terminator counted. A failed ASSERT returns from this helper only.
void SetKeyString(HKEY root, const std::u16string& path, const char16_t* name, const std::u16string& v) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr), ERROR_SUCCESS);
  RegSetValueExW(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()), DWORD((v.size() + 1) * 2));
  RegCloseKey(k);
}

void SetKeyDword(HKEY root, const std::u16string& path, const char16_t* name, DWORD v) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr), ERROR_SUCCESS);
  RegSetValueExW(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof(v));
  RegCloseKey(k);
}

// ---- identification from texts alone ----

TEST(DeviceIdentification, DeviceIdFieldsAndTheirPdls) {
  // An empty families list also means that FillDeviceFromDeviceId has to return false. The three
  // texts are compared even where parsing fails, because the outputs are filled as far as the id
  // goes.
  struct Case {
    const char* id;
    bool parsed;
    const char* model;
    const char* commandSet;
    std::vector<DWORD> families;  // of FillDeviceFromDeviceId
  };
  // The numbers are the Printer MIB's language families: 3 PCL, 5 PJL, 6 PostScript, 47 PCL XL.
  // "PCLXL" yields both 47 and 3, so three commands give four entries; DYN yields 7. Short and
  // long field names are read alike. Without a model the parse fails, though "Orbel " and the
  // command set have been stored by then.
  const Case cases[] = {
      {"MFG:Acme;MDL:Laser 9;CMD:PCLXL,PJL,POSTSCRIPT;", true, "Acme Laser 9", "PCLXL,PJL,POSTSCRIPT", {47, 3, 5, 6}},
      // The last field has no ";": it is lost, and with it the command set.
      {"MFG:Acme;MDL:Laser 9;CMD:PCLXL,PJL,POSTSCRIPT", true, "Acme Laser 9", "", {}},
      {"manufacturer:Orbel;model:Jet 4;command set:DYN,PJL;DES:Small;", true, "Orbel Jet 4", "DYN,PJL", {7, 5}},
      {"MFG:Orbel;CMD:PCL;", false, "Orbel ", "PCL", {}},
      {"", false, "", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Configurator conf;
    std::string model, commandSet, description;
    EXPECT_EQ(conf.ParseDeviceId(c.id, model, commandSet, description), c.parsed);
    EXPECT_EQ(model, c.model);
    EXPECT_EQ(commandSet, c.commandSet);
    // FillDeviceFromDeviceId works from the id kept in the configurator and not from the texts
    // parsed above, so the id is planted in the member.
    conf.m_deviceId = c.id;
    Device record;
    // Needs a parsed id and a command set with known languages: "MFG:Orbel;CMD:PCL;" fails for
    // want of a model, and the id that lost its last field fails for want of commands.
    EXPECT_EQ(conf.FillDeviceFromDeviceId(record, false), !c.families.empty());
    EXPECT_EQ(Families(record), c.families);
  }
  // PCL3 only: the one test, on a command set with DYN and PJL.
  Configurator conf;
  // The same commands gave {7, 5} above; with the flag set, PJL is left out and just family 7
  // remains.
  conf.m_deviceId = "MFG:Orbel;MDL:Jet 4;CMD:DYN,PJL;";
  Device record;
  EXPECT_TRUE(conf.FillDeviceFromDeviceId(record, true));
  EXPECT_EQ(Families(record), std::vector<DWORD>{7});
  EXPECT_EQ(record.modelName, "") << "the PCL3 test leaves the model alone";
}

TEST(DeviceIdentification, ModelNamesGiveTheirPdlClass) {
  // The version belongs to the language class and is not read from the name. Null stands for a
  // model without a class, where there is no entry to look at.
  struct Case {
    const char* model;
    std::vector<DWORD> families;
    const char* version;
  };
  const Case cases[] = {
      {"Office ps 200", {6}, "version 3.0"},  {"Orbel PCL 6 Writer", {47}, "version 3.0"},
      {"Tovelin 5100", {7}, "version 1.0"},   {"Ravelin 40", {3}, "version 5.0"},
      {"Plain Box", {}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    PrintPath path;
    path.SetStringAttribute(u"Address", u"10.1.2.3", true);
    Configurator().GetPdlClass(c.model, &path);
    EXPECT_EQ(Families(path.device), c.families);
    // deviceConfigured follows the outcome: a name that matches no class leaves the path
    // unconfigured and its PDL list empty.
    EXPECT_EQ(path.deviceConfigured, !c.families.empty());
    if (c.version) {
      EXPECT_EQ(path.device.pdls()[0]->version, c.version);
      EXPECT_EQ(path.device.modelName, c.model);
    }
  }
  // A path whose device already has a model and PDLs keeps them; one with a
  // model only is classed by that model.
  PrintPath known;
  known.hasDevice = true;
  known.device.modelName = "Orbel PCL 6 Writer";
  known.device.AddPdl(new QPrint::PdlInfo(5, "PJL", "1.0"));
  // The argument would give family 6. The stored PJL entry stays, because a device with both a
  // model and PDLs is left as it is.
  Configurator().GetPdlClass("Office ps 200", &known);
  EXPECT_EQ(Families(known.device), std::vector<DWORD>{5});
  known.device.ClearPdls();
  // With the PDLs gone the path's own model decides: "Orbel PCL 6 Writer" gives 47, while the
  // passed "Office ps 200" would have given 6.
  Configurator().GetPdlClass("Office ps 200", &known);
  EXPECT_EQ(Families(known.device), std::vector<DWORD>{47});

  PrintPath empty;
  // Even with nothing to do, the path is marked as having a device. hasDevice therefore does not
  // tell that one was identified; deviceConfigured does.
  EXPECT_EQ(Configurator().Configure(&empty), QPrint::kConfigureNothingToDo);
  EXPECT_TRUE(empty.hasDevice);
  EXPECT_FALSE(empty.deviceConfigured);
}

// ---- against the device ----

// The device's values: Printer MIB interpreter rows (family, description,
// version), colorants, speed, change count, the maker's device id.
std::string Interpreters(int rows) {
  // The families repeat after four rows: row 5 is 47 again and row 12, index 11 % 4 = 3, is 6.
  // Rows count from 1 as in the table, and row n has the version "n.1", which lets a test
  // recognise from which row an entry came.
  const int families[] = {47, 3, 5, 6};
  std::string out;
  for (int i = 1; i <= rows; ++i) {
    const int family = families[(i - 1) % 4];
    const std::string n = std::to_string(i);
    out += "override 1.3.6.1.2.1.43.15.1.1.2.1." + n + " integer " + std::to_string(family) + "\n";
    out += "override 1.3.6.1.2.1.43.15.1.1.5.1." + n + " octet_str \"Lang" + n + "\"\n";
    out += "override 1.3.6.1.2.1.43.15.1.1.3.1." + n + " octet_str \"" + std::to_string(i) + ".1\"\n";
  }
  return out;
}

// Fixture for tests with a live agent. SetUp prepares the registry, StartAgent starts an agent and
// publishes its port, and Connect opens a connection to it. StartAgent has to come before Connect,
// since the port is looked up in the registry. With several agents in one test, the last one
// started is the one that is reached.
class DeviceAgent : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetCurrentUser(tovtest::kAdminUser);
    for (const char16_t* clsid : {u"{88721C4D-BC58-11D3-A99D-81EAEC5E8E45}", u"{88721C50-BC58-11D3-A99D-81EAEC5E8E45}"})
      SetKeyString(HKEY_LOCAL_MACHINE, std::u16string(u"Software\\Classes\\CLSID\\") + clsid + u"\\InprocServer32",
                   nullptr, u"tovsib14.dll");
    SetKeyDword(HKEY_LOCAL_MACHINE, kDeviceIoServerKey, u"MaxTimeoutMs", 300);
    SetKeyDword(HKEY_LOCAL_MACHINE, kUdmLibrarySettingsKey, u"MaxTimeoutMs", 300);
    // The IPP and HTTP ports lead to closed ports, so whatever the tests learn about the device
    // has come over SNMP.
    SetKeyDword(HKEY_LOCAL_MACHINE, kUdmLibrarySettingsKey, u"IppPort", DWORD(httptest::ClosedPort()));
    QPrint::WinHttphelperWrapper::SetDefaultPorts(WORD(httptest::ClosedPort()), WORD(httptest::ClosedPort()));
  }
  // The agent is returned even when it did not start, so that the caller can assert on running()
  // and show its log. The ports are published just for a running agent.
  std::unique_ptr<tovtest::SnmpAgent> StartAgent(const std::string& overrides) {
    // A test may start several agents, one for each row of its table; the running number gives
    // each its own folder.
    const std::string folder = root_.path() + "/agent" + std::to_string(++agents_);
    std::filesystem::create_directories(folder);
    auto agent = std::make_unique<tovtest::SnmpAgent>(folder, "rocommunity public 127.0.0.1\n" + overrides);
    if (agent->running()) {
      SetKeyDword(HKEY_LOCAL_MACHINE, kUdmLibrarySettingsKey, u"SnmpPort", DWORD(agent->port()));
      SetKeyDword(HKEY_LOCAL_MACHINE, kDeviceIoServerKey, u"RemotePort", DWORD(agent->port()));
    }
    return agent;
  }
  // The caller says whether opening should succeed. The object is returned in both cases, because
  // the silent-device test hands an unopened connection to the accessor.
  std::unique_ptr<CorvexBidiConnection> Connect(const tovtest::SnmpAgent& agent, bool opens = true) {
    auto c = std::make_unique<CorvexBidiConnection>(u"");
    const std::string a = agent.address();
    EXPECT_EQ(c->Open(nullptr, std::u16string(a.begin(), a.end()).c_str(), 2, 9100), opens);
    return c;
  }
  tovtest::TempRoot root_;
  int agents_ = 0;
};

// Has no colorant count, so a test can add its own: kLaser below adds 4, and the registered
// configurator's test adds 1.
constexpr const char* kLaserBase =
    "override 1.3.6.1.2.1.25.3.2.1.3.1 octet_str \"Orbel Laser 9\"\n"
    "override 1.3.6.1.2.1.43.5.1.1.1.1 integer 7\n"
    "override 1.3.6.1.2.1.43.13.4.1.4.1.1 integer 1800\n";
const std::string kLaser = std::string(kLaserBase) + "override 1.3.6.1.2.1.43.10.2.1.6.1.1 integer 4\n";

TEST_F(DeviceAgent, ConfigureIdentifiesTheDeviceAndASecondRunWithTheSameCountAsksNothingMore) {
  auto agent = StartAgent(kLaser + Interpreters(4));
  ASSERT_TRUE(agent->running()) << agent->Log();
  // The values as an independent client reads them.
  EXPECT_EQ(agent->ReadCounter("public", "1.3.6.1.2.1.43.13.4.1.4.1.1"), 1800);
  EXPECT_EQ(agent->ReadCounter("public", "1.3.6.1.2.1.43.15.1.1.2.1.4"), 6);
  auto c = Connect(*agent);

  PrintPath path;
  Configurator conf;
  // The first run with an empty path reads everything: model, interpreter table, speed, colorants
  // and change count. The checks below cover what it leaves in the path for the next run.
  EXPECT_EQ(conf.ConfigureQueue(c.get(), &path, u"10.1.2.3"), QPrint::kConfigureDone);
  EXPECT_EQ(path.device.modelName, "Orbel Laser 9");
  EXPECT_EQ(Families(path.device), (std::vector<DWORD>{47, 3, 5, 6}));
  ASSERT_EQ(path.device.pdls().size(), 4u);
  EXPECT_EQ(path.device.pdls()[1]->description, "Lang2");
  EXPECT_EQ(path.device.pdls()[1]->majorVersion, 2);
  EXPECT_EQ(path.device.pdls()[1]->minorVersion, 1);
  EXPECT_TRUE(path.deviceConfigured);
  EXPECT_EQ(path.GetNumericAttribute(u"ConfigChanged"), 1u);
  EXPECT_EQ(path.ToXml().find("ConfigChanged"), std::string::npos)
      << "for this switch only, never stored with the destination";
  EXPECT_NE(path.ToXml().find("ChangeId"), std::string::npos);
  // The DV attributes record which facts came from the device itself. DV:PDL is missing when the
  // languages had to be guessed from the model name, as in the partner's model test.
  EXPECT_EQ(path.GetNumericAttribute(u"DV:ModelName"), 1u);
  EXPECT_EQ(path.GetNumericAttribute(u"DV:PDL"), 1u);
  // The agent's change count is kept here. The second run compares it with the device's present
  // count to decide whether the rest must be read again.
  EXPECT_EQ(path.GetNumericAttribute(u"ChangeId"), 7u);
  // 1800 / 60 = 30. A low figure is taken as pages a minute already: the 45 of a later test stays
  // 45.
  EXPECT_EQ(path.GetNumericAttribute(u"QuesPagesPerMinute"), 30u) << "1800 an hour";
  EXPECT_EQ(path.GetNumericAttribute(u"QuesBIDIIsColorDevice"), 1u);
  EXPECT_EQ(path.GetNumericAttribute(u"QuesIsColorDevice"), 1u);
  EXPECT_EQ(path.GetNumericAttribute(u"NoBidiQuery"), kAbsent);

  // The Get count is read last here and first after the second run, so no other reading falls
  // between its two values. The one request taken off below is that second reading itself.
  const long long nexts = agent->GetNextRequests("public");
  const long long gets = agent->GetRequests("public");
  // The copy carries the stored ChangeId, and the configurator is a new one: what spares the
  // queries is remembered in the path, not in the configurator.
  PrintPath again = path;
  EXPECT_EQ(Configurator().ConfigureQueue(c.get(), &again, u"10.1.2.3"), QPrint::kConfigureDone);
  // The count read, 7, equals the stored one, so the run ends early and leaves that count in
  // NoBidiQuery. After the first run this attribute was absent.
  EXPECT_EQ(again.GetNumericAttribute(u"NoBidiQuery"), 7u);
  EXPECT_EQ(agent->GetRequests("public") - gets - 1, 1) << "the change count only";
  EXPECT_EQ(agent->GetNextRequests("public"), nexts);
}

TEST_F(DeviceAgent, InterpreterWalkStopsAfterTenRows) {
  // Twelve rows are offered, two more than the walk takes, so it is the limit that ends the walk
  // and not the end of the table.
  auto agent = StartAgent(kLaser + Interpreters(12));
  ASSERT_TRUE(agent->running()) << agent->Log();
  auto c = Connect(*agent);
  const long long nexts = agent->GetNextRequests("public");
  Device record;
  EXPECT_TRUE(Configurator().GetPdlList(c.get(), record));
  EXPECT_EQ(record.pdls().size(), 10u);
  // One GetNext for each row taken, and none to look for an eleventh.
  EXPECT_EQ(agent->GetNextRequests("public") - nexts, 10);
}

TEST_F(DeviceAgent, SpeedColourOverridesAndThePartnersModel) {
  // The agent gives two model names: the usual one, and a second under a private branch that
  // counts when the marker matches the first. There is no interpreter table, so the languages
  // follow from whichever name wins.
  auto agent = StartAgent(
      "override 1.3.6.1.2.1.25.3.2.1.3.1 octet_str \"ACME Rebadge ps 1\"\n"
      "override 1.3.6.1.4.1.1602.1.13.1.1.5.1 octet_str \"Orbel Office ps 12\"\n"
      "override 1.3.6.1.2.1.43.10.2.1.6.1.1 integer 4\n"
      "override 1.3.6.1.2.1.43.13.4.1.4.1.1 integer 45\n");
  ASSERT_TRUE(agent->running()) << agent->Log();
  auto c = Connect(*agent);
  // The value's name is the printer's name, and 0 switches its colour off. It applies to "Lobby"
  // and has to leave "Hall" and a path without a printer name alone.
  SetKeyDword(HKEY_CURRENT_USER, std::u16string(kJXPrintSettingsKey) + u"\\MPL\\COLOR", u"Lobby", 0);

  struct Case {
    const char* what;
    const char16_t* marker;  // null: the neutral default
    const char16_t* printerName;
    const char* model;
    DWORD isColor;
  };
  // The order matters. A null marker leaves the registry untouched and a marker written by one row
  // stays for the next, so the row that relies on the default has to come first.
  const Case cases[] = {
      {"no marker match", nullptr, nullptr, "ACME Rebadge ps 1", 1},
      {"partner's model", u"ACME", nullptr, "Orbel Office ps 12", 1},
      {"colour switched off for the printer", u"ACME", u"Lobby", "Orbel Office ps 12", 0},
      {"another printer", u"ACME", u"Hall", "Orbel Office ps 12", 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    if (k.marker) SetKeyString(HKEY_LOCAL_MACHINE, kJXPrintSettingsKey, QPrint::kPartnerModelMarkerValue, k.marker);
    PrintPath path;
    if (k.printerName) path.SetStringAttribute(u"PrinterName", k.printerName, true);
    EXPECT_EQ(Configurator().ConfigureQueue(c.get(), &path, u"10.1.2.3"), QPrint::kConfigureDone);
    EXPECT_EQ(path.device.modelName, k.model);
    EXPECT_EQ(path.GetNumericAttribute(u"QuesPagesPerMinute"), 45u);
    // The device's own answer stays 1 even where the user's switch makes QuesIsColorDevice 0; the
    // two attributes keep the report and the decision apart.
    EXPECT_EQ(path.GetNumericAttribute(u"QuesBIDIIsColorDevice"), 1u);
    EXPECT_EQ(path.GetNumericAttribute(u"QuesIsColorDevice"), k.isColor);
    // No interpreter table and no device id: classed by the model alone.
    EXPECT_EQ(path.GetNumericAttribute(u"DV:ModelName"), 1u);
    EXPECT_EQ(path.GetNumericAttribute(u"DV:PDL"), kAbsent);
    // Both names hold " ps ", so the class is PostScript, 6, whichever of them was taken.
    EXPECT_EQ(Families(path.device), std::vector<DWORD>{6});
  }
}

// A printer's own colour switch of the managed lists counts while a policy
// is in force for it: the policy asked is that of the printer's running
// selection engine, not a new one.
class InForcePolicy : public hub::ManagedPolicy {
 public:
  // Answers yes for any printer name, so the outcome of the test depends just on whether this
  // policy is the one asked.
  bool IsInForce(const std::u16string&, bool) override { return true; }
};

class InForceServices : public hub::HubServices {
 public:
  // The caller owns the policy. An engine that got one can therefore go on using it after these
  // services are withdrawn.
  std::unique_ptr<hub::ManagedPolicy> CreatePolicy() override { return std::make_unique<InForcePolicy>(); }
};

TEST_F(DeviceAgent, ThePrintersColourSwitchCountsUnderItsEnginesPolicy) {
  auto agent = StartAgent(
      "override 1.3.6.1.2.1.25.3.2.1.3.1 octet_str \"ACME Rebadge ps 1\"\n"
      "override 1.3.6.1.2.1.43.10.2.1.6.1.1 integer 4\n");
  ASSERT_TRUE(agent->running()) << agent->Log();
  auto c = Connect(*agent);
  // This switch lies under CustMPL, not under the MPL key of the previous test, and unlike that
  // one it needs a policy in force to count.
  SetKeyDword(HKEY_CURRENT_USER, std::u16string(kJXPrintSettingsKey) + u"\\CustMPL\\COLOR", u"Annex", 0);
  // Each call starts from a new path, so the second answer cannot be a result remembered from the
  // first.
  auto colour = [&] {
    PrintPath path;
    path.SetStringAttribute(u"PrinterName", u"Annex", true);
    EXPECT_EQ(Configurator().ConfigureQueue(c.get(), &path, u"10.1.2.3"), QPrint::kConfigureDone);
    return path.GetNumericAttribute(u"QuesIsColorDevice");
  };
  EXPECT_EQ(colour(), 1u) << "no engine runs and no policy is in force";
  QuessaPrintingExtension* engine = nullptr;
  {
    // The services are in place just while the engine is acquired, which is when it gets its
    // policy. They are withdrawn before the block destroys them, so the second colour() can find a
    // policy in force through the running engine alone.
    InForceServices services;
    hub::SetHubServices(&services);
    engine = AcquirePrintingExtension(u"Annex");
    hub::SetHubServices(nullptr);
  }
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(colour(), 0u) << "the engine's policy is in force";
  // Gives back the reference taken by AcquirePrintingExtension. A leftover engine for "Annex"
  // would carry its policy into later tests.
  ReleasePrintingExtension(engine);
}

TEST_F(DeviceAgent, TheRegisteredConfiguratorOpensThePathsConnection) {
  auto agent = StartAgent(std::string(kLaserBase) + Interpreters(2) +
                          "override 1.3.6.1.2.1.43.10.2.1.6.1.1 integer 1\n");
  ASSERT_TRUE(agent->running()) << agent->Log();
  QPrint::ComponentIntf* made = nullptr;
  // The kind has to agree with the registration, or no object is made. The result is a raw pointer
  // that the caller owns, so owner takes it at once and conf below is a mere view of the same
  // object.
  ASSERT_EQ(QPrint::CreateComponent(kSnmpConfiguratorId, &made, QPrint::kComponentDeviceConfigurator), 0u);
  std::unique_ptr<QPrint::ComponentIntf> owner(made);
  auto* conf = dynamic_cast<DeviceConfigurator*>(made);
  ASSERT_NE(conf, nullptr);
  EXPECT_TRUE(conf->IsEnabled());

  PrintPath nothing;
  // An empty path has no address to open. The registered class reports the missing connection,
  // where the plain DeviceConfigurator above answered kConfigureNothingToDo.
  EXPECT_EQ(conf->Configure(&nothing), QPrint::kConfigureNoConnection);

  PrintPath path;
  // Configure gets no connection here, unlike ConfigureQueue in the tests above; it has to open
  // one from the addresses in the path.
  path.SetStringAttribute(u"IPAddress", u"127.0.0.1", true);
  path.SetStringAttribute(u"Address", u"127.0.0.1", true);
  EXPECT_EQ(conf->Configure(&path), QPrint::kConfigureDone);
  EXPECT_EQ(path.device.modelName, "Orbel Laser 9");
  EXPECT_EQ(Families(path.device), (std::vector<DWORD>{47, 3}));
  // A count of 1 stores 0 instead of leaving the attribute out, so "not colour" differs from "not
  // known".
  EXPECT_EQ(path.GetNumericAttribute(u"QuesBIDIIsColorDevice"), 0u) << "one colorant";
  EXPECT_EQ(path.GetNumericAttribute(u"QuesIsColorDevice"), 0u);
}

// ---- feature accessors ----

struct FeatureCase {
  // The expected values are "disable" switches: 0 means that the device has the feature and 1 that
  // it does not. They are long long so that QueueDword's -1 for an absent value fits beside them.
  const char* what;
  std::string overrides;
  long long disableDuplex, disableRetention;
};

// Adds a real queue to the agent fixture, because feature accessors write their findings to the
// queue's printer data. The tests read them back with QueueDword and QueueText, past the accessor.
class FeatureAgent : public DeviceAgent {
 protected:
  void SetUp() override {
    DeviceAgent::SetUp();
    ASSERT_TRUE(queue_.Install(tovtest::QueueSetup().User(tovtest::kAdminUser)));
  }
  // Widening to long long keeps -1 free as the sign of a missing value: a stored 0xFFFFFFFF would
  // come back as 4294967295.
  long long QueueDword(const char16_t* name) {
    DWORD type = 0, needed = 0, value = 0;
    if (GetPrinterDataW(queue_.printer(), const_cast<LPWSTR>(name), &type, reinterpret_cast<LPBYTE>(&value), 4,
                        &needed))
      return -1;
    return value;
  }
  // The buffer starts zeroed and its last character is withheld from the call, so the text is
  // terminated even if the stored data is not.
  std::u16string QueueText(const char16_t* name) {
    DWORD type = 0, needed = 0;
    char16_t text[128] = {};
    if (GetPrinterDataW(queue_.printer(), const_cast<LPWSTR>(name), &type, reinterpret_cast<LPBYTE>(text),
                        sizeof(text) - 2, &needed))
      return u"<absent>";
    return text;
  }
  void Check(const FeatureCase& c);
  tovtest::TestQueue queue_;
};

constexpr const char* kModel = "override 1.3.6.1.2.1.25.3.2.1.3.1 octet_str \"Orbel Laser 9\"\n";
// Ends before the value's type, so that a case can append either a name as octet_str or a number
// as integer. The 2 at the end picks the second media path.
constexpr const char* kMediaPath2 = "override 1.3.6.1.2.1.43.13.4.1.9.1.2 ";
constexpr const char* kHeldJob = "override 1.3.6.1.4.1.11.2.3.9.4.2.1.1.6.7.2.4.0 integer ";
constexpr const char* kDuplexMode = "override 1.3.6.1.4.1.11.2.3.9.4.2.1.4.1.1.4.0 integer 1\n";
constexpr const char* kDeviceId = "override 1.3.6.1.4.1.11.2.3.9.1.1.7.0 octet_str ";
constexpr const char* kDisk2 = "override 1.3.6.1.2.1.25.3.6.1.2.2 integer ";
// The size is in kilobytes: 131072 / 1024 = 128 MB and 32768 / 1024 = 32 MB.
constexpr const char* kMemory = "override 1.3.6.1.2.1.25.2.2 integer ";

// Runs one row against an agent and a path of its own, but on the queue shared by the whole test.
// That works because a successful read writes both switches, 0 as well as 1, and so replaces what
// the row before left.
void FeatureAgent::Check(const FeatureCase& c) {
  SCOPED_TRACE(c.what);
  auto agent = StartAgent(c.overrides);
  ASSERT_TRUE(agent->running()) << agent->Log();
  auto connection = Connect(*agent);
  PrintPath path;
  PrinterSettings settings(queue_.printer());
  QPrint::TCPIPFeatureAccessor accessor;
  EXPECT_EQ(accessor.ReadFeatures(&path, connection.get(), &settings), QPrint::kFeaturesApplied);
  EXPECT_EQ(QueueDword(u"QuesDisableDuplex"), c.disableDuplex);
  EXPECT_EQ(QueueDword(u"QuesDisableJobRetention"), c.disableRetention);
}

TEST_F(FeatureAgent, DuplexFromTheDevicesAnswers) {
  const std::string model = kModel;
  // The first row is the baseline: with nothing but a model, both features are disabled. Each
  // later row adds one piece of evidence, and the status rows show which side wins: digit 9
  // overrides a media path of type 3, digit c is enough by itself, and without DYN in the command
  // set the status does not count.
  const FeatureCase cases[] = {
      {"nothing but a model", model, 1, 1},
      {"second media path named duplex", model + kMediaPath2 + "octet_str \"Duplex Unit\"\n", 0, 1},
      {"second media path of type 6400 only", model + kMediaPath2 + "integer 6400\n", 1, 1},
      {"second media path of type 3", model + kMediaPath2 + "integer 3\n", 0, 1},
      {"default duplex mode present", model + kDuplexMode, 0, 1},
      // ";S:" then four characters; the fifth, 9, clears duplex.
      {"status digit 9 clears the MIB's duplex",
       model + kMediaPath2 + "integer 3\n" + kDeviceId + "\"MFG:Orbel;CMD:DYN,PJL;S:038090000;\"\n", 1, 1},
      {"status digit c gives duplex", model + kDeviceId + "\"MFG:Orbel;CMD:DYN,PJL;S:0380c0000;\"\n", 0, 1},
      {"status ignored without an inkjet command set",
       model + kMediaPath2 + "integer 3\n" + kDeviceId + "\"MFG:Orbel;CMD:PCLXL;S:038090000;\"\n", 0, 1},
  };
  for (const FeatureCase& c : cases) Check(c);
}

TEST_F(FeatureAgent, JobRetentionFromTheDevicesAnswers) {
  const std::string model = kModel;
  // A hard disk, value 3, is enough by itself, while a RAM disk, value 8, needs enough memory: 128
  // MB passes and 32 MB does not. The model can decide as well: the older colour model is refused
  // in spite of its 128 MB, and the storage family needs no further evidence.
  const FeatureCase cases[] = {
      {"held jobs enabled", model + kHeldJob + "2\n", 1, 0},
      {"held jobs of another value", model + kHeldJob + "1\n", 1, 1},
      {"hard disk", model + kDisk2 + "3\n", 1, 0},
      {"RAM disk with 128 MB", model + kDisk2 + "8\n" + kMemory + "131072\n", 1, 0},
      {"RAM disk with 32 MB", model + kDisk2 + "8\n" + kMemory + "32768\n", 1, 1},
      {"RAM disk on the older colour model",
       "override 1.3.6.1.2.1.25.3.2.1.3.1 octet_str \"JX Color Legacy 4500 dn\"\n" + std::string(kDisk2) + "8\n" +
           kMemory + "131072\n",
       1, 1},
      {"model of the storage family", "override 1.3.6.1.2.1.25.3.2.1.3.1 octet_str \"JX MFP S500\"\n", 1, 0},
  };
  for (const FeatureCase& c : cases) Check(c);
}

TEST_F(FeatureAgent, ASilentDeviceWritesNothingButThePcl3DefaultTrays) {
  // An agent without overrides runs but has no model to give, so opening the connection is
  // expected to fail.
  auto agent = StartAgent("");
  ASSERT_TRUE(agent->running()) << agent->Log();
  auto connection = Connect(*agent, false);
  PrintPath path;
  path.hasDevice = true;
  // The default trays depend on the PCL3 language that the path already knows, not on an answer
  // from the device.
  path.device.AddPdl(new QPrint::PdlInfo(7, "PCL3", "version 1.0"));
  PrinterSettings settings(queue_.printer());
  QPrint::TCPIPFeatureAccessor accessor;
  // This result does not mean that the queue is unchanged, since the tray values below are written
  // all the same.
  EXPECT_EQ(accessor.ReadFeatures(&path, connection.get(), &settings), QPrint::kFeaturesNoConnection);
  // Absent and not 1: a device that cannot be asked must not be taken for one without the feature.
  EXPECT_EQ(QueueDword(u"QuesDisableDuplex"), -1);
  EXPECT_EQ(QueueDword(u"QuesDisableJobRetention"), -1);
  EXPECT_EQ(QueueDword(u"QuesTrayType1"), 3);
  EXPECT_EQ(QueueDword(u"QuesTrayType2"), 3);
  EXPECT_EQ(QueueText(u"QuesTrayName1"), u"Tray 1");
  EXPECT_EQ(QueueText(u"QuesTrayName2"), u"Tray 2");
}

TEST_F(FeatureAgent, TheRegisteredAccessorReachesTheDeviceOfThePath) {
  auto agent = StartAgent(std::string(kModel) + kHeldJob + "2\n" + kDuplexMode);
  ASSERT_TRUE(agent->running()) << agent->Log();
  QPrint::ComponentIntf* made = nullptr;
  ASSERT_EQ(QPrint::CreateComponent(kTcpipFeatureAccessorId, &made, QPrint::kComponentFeatureAccessor), 0u);
  std::unique_ptr<QPrint::ComponentIntf> owner(made);
  auto* accessor = dynamic_cast<QPrint::FeatureAccessor*>(made);
  ASSERT_NE(accessor, nullptr);
  PrinterSettings settings(queue_.printer());
  PrintPath none;
  // The same settings serve both calls, so the failure here comes from the path, which has no
  // address to connect to.
  EXPECT_EQ(accessor->ApplyFeatures(&none, &settings), QPrint::kFeaturesNoConnection);
  PrintPath path;
  path.SetStringAttribute(u"IPAddress", u"127.0.0.1", true);
  EXPECT_EQ(accessor->ApplyFeatures(&path, &settings), QPrint::kFeaturesApplied);
  EXPECT_EQ(QueueDword(u"QuesDisableDuplex"), 0);
  EXPECT_EQ(QueueDword(u"QuesDisableJobRetention"), 0);
  // The path and the agent worked a moment ago, so the refusal comes from the switch alone.
  accessor->SetEnabled(0);
  EXPECT_EQ(accessor->ApplyFeatures(&path, &settings), QPrint::kFeaturesDisabled);
}

// ---- the device behind a share ----

TEST(ShareDevice, AddressTextsAndIpxPadding) {
  PrintPath path;
  std::u16string address;
  DWORD port = 0, kind = 0;
  // The port is split off the address, but BidiPort keeps the whole text. A numeric address is
  // kind 2 and a host name kind 4; without a port in the text 9100 is used.
  ASSERT_TRUE(QPrint::ParseBidiAddress(&path, u"10.1.2.3:9101", address, port, kind));
  EXPECT_EQ(address, u"10.1.2.3");
  EXPECT_EQ(port, 9101u);
  EXPECT_EQ(kind, 2u);
  EXPECT_EQ(path.GetStringAttribute(u"BidiPort"), u"10.1.2.3:9101");
  ASSERT_TRUE(QPrint::ParseBidiAddress(&path, u"printer.example.net", address, port, kind));
  EXPECT_EQ(port, 9100u);
  EXPECT_EQ(kind, 4u);
  EXPECT_FALSE(QPrint::ParseBidiAddress(&path, u"", address, port, kind));
  // The two parts are filled up with zeros on the left, the network to 8 digits and the node to
  // 12: "1A2B" becomes "00001A2B" and "0001" becomes "000000000001".
  EXPECT_EQ(QPrint::PadIpxAddress(u"1A2B.0001"), u"00001A2B.000000000001");
}

TEST_F(FeatureAgent, TheSharesPortLeadsToTheDeviceAndTheResultIsKept) {
  auto agent = StartAgent(std::string(kModel));
  ASSERT_TRUE(agent->running()) << agent->Log();
  QPrint::UNCBidiConnectionHelper helper;
  PrintPath path;
  // Names the local queue that is to receive the findings; the QueueDword and QueueText checks
  // below read them from there.
  path.SetStringAttribute(u"LocalPrinterName", queue_.name(), true);
  bool opened = false;
  std::unique_ptr<QPrint::BidiPrinterConnectionIntf> c(
      helper.OpenConnection(&path, u"\\\\srv\\office", u"IP_127.0.0.1", opened));
  ASSERT_TRUE(c && opened);
  EXPECT_EQ(path.GetNumericAttribute(u"BidiCType"), 2u);
  EXPECT_EQ(path.GetNumericAttribute(u"BIDIPortType"), 2u);
  EXPECT_EQ(path.GetNumericAttribute(u"BIDIDeviceAddressOverride"), 1u);
  EXPECT_EQ(path.GetStringAttribute(u"BidiPort"), u"127.0.0.1");
  EXPECT_EQ(path.GetStringAttribute(u"UNCPort"), u"IP_127.0.0.1");
  EXPECT_EQ(QueueDword(u"BIDIPortType"), 2);
  EXPECT_EQ(QueueDword(u"BIDIDeviceAddressOverride"), 1);
  EXPECT_EQ(QueueText(u"BIDIDeviceAddress"), u"127.0.0.1");
  // The queue's current port shows the share, while the device's address is kept apart in
  // BIDIDeviceAddress.
  EXPECT_EQ(QueueText(u"BIDICurrentPort"), u"\\\\srv\\office");

  // The same port again: the kept result, not the configured address.
  path.SetStringAttribute(u"DeviceConfigAddress", u"10.9.9.9", true);
  c.reset(helper.OpenConnection(&path, u"\\\\srv\\office", u"IP_127.0.0.1", opened));
  EXPECT_TRUE(opened);
  EXPECT_EQ(path.GetStringAttribute(u"BidiPort"), u"127.0.0.1");

  // Another port: searched again, now from the configured address; a
  // configuration of type 2 or more is not the helper's own finding.
  path.SetStringAttribute(u"DeviceConfigAddress", u"127.0.0.1", true);
  path.SetNumericAttribute(u"ExternalConfigType", 3, true);
  c.reset(helper.OpenConnection(&path, u"\\\\srv\\office", u"IP_127.0.0.2", opened));
  EXPECT_TRUE(opened);
  EXPECT_EQ(path.GetStringAttribute(u"UNCPort"), u"IP_127.0.0.2");
  EXPECT_EQ(path.GetNumericAttribute(u"BIDIDeviceAddressOverride"), 0u) << "a configuration of type 3";
}

// A share whose device is reached at its configured address is identified by
// the device, and its printer information shows the share's path; when the
// device does not say what it is, or none answers, the share's driver name
// identifies it; a share that cannot be read is not identified.
TEST_F(FeatureAgent, AShareIsIdentifiedByItsDeviceElseByItsDriversName) {
  // The share's driver, installed here as a point-and-print client has it.
  tovtest::TestQueue local;
  // Just the driver is installed, without a local queue. Its name has to match the one given to
  // AddConnection, as the configurator falls back on this name when the device does not help.
  ASSERT_TRUE(local.Install(tovtest::QueueSetup().Driver(u"JX Corrano 7 Series").NoQueue()));
  ASSERT_EQ(platform::AddConnection(u"\\\\srv", u"Office", u"JX Corrano 7 Series", u"IP_127.0.0.1"),
            DWORD(ERROR_SUCCESS));
  const std::u16string share = u"\\\\srv\\Office";
  // Builds the expected text with the hub's own function, so the checks do not depend on its
  // wording or language.
  auto shows = [&](const char16_t* model) {
    PrintPath plain;
    SetPrintPathPrinterInfo(&plain, model, share.c_str());
    return plain.GetStringAttribute(u"PrinterInfo");
  };
  // A path as it stands before configuration: the share as its address, and the device's address
  // configured separately. Each part below takes a new one, so no model or language carries over.
  auto sharePath = [&](const std::u16string& unc) {
    auto path = std::make_unique<PrintPath>();
    path->SetStringAttribute(u"UNCPath", unc, true);
    path->SetStringAttribute(u"Address", unc, true);
    path->SetStringAttribute(u"DeviceConfigAddress", u"127.0.0.1", true);
    return path;
  };
  // The printing extension of the queue makes the hub's texts current.
  hub::ExtensionRef current(queue_.name().c_str());
  ASSERT_TRUE(current);
  QPrint::UNCConfigurator configurator;
  {
    SCOPED_TRACE("the device answers");
    // The agent belongs to this block and ends with it, which the later "no device answers" round
    // depends on.
    auto agent = StartAgent(kLaser + Interpreters(2));
    ASSERT_TRUE(agent->running()) << agent->Log();
    auto path = sharePath(share);
    EXPECT_EQ(configurator.Configure(path.get()), QPrint::kConfigureDone);
    EXPECT_EQ(path->device.modelName, "Orbel Laser 9");
    EXPECT_EQ(Families(path->device), (std::vector<DWORD>{47, 3}));
    const std::u16string info = path->GetStringAttribute(u"PrinterInfo");
    EXPECT_EQ(info, shows(u"Orbel Laser 9"));
    // PrinterInfo is what the user sees, so it has to name the share and not the device address
    // behind it.
    EXPECT_NE(info.find(share), std::u16string::npos);
    EXPECT_EQ(info.find(u"127.0.0.1"), std::u16string::npos);
    EXPECT_EQ(path->GetNumericAttribute(u"NoUNCFA"), kAbsent);
  }
  // The driver's name holds "Corrano": the inkjet language, version 1.0.
  for (const char* silent : {"the device answers but does not say what it is", "no device answers"}) {
    SCOPED_TRACE(silent);
    // Stays null in the second round, when no agent is started; in the first it keeps the agent
    // alive until the checks are done.
    std::unique_ptr<tovtest::SnmpAgent> agent;
    if (std::string(silent) != "no device answers") {
      // An empty model: the device answers, but not what it is.
      agent = StartAgent("override 1.3.6.1.2.1.25.3.2.1.3.1 octet_str \"\"\n"
                         "override 1.3.6.1.2.1.43.5.1.1.1.1 integer 7\n");
      ASSERT_TRUE(agent->running()) << agent->Log();
    }
    auto path = sharePath(share);
    EXPECT_EQ(configurator.Configure(path.get()), QPrint::kConfigureDone);
    // The same result for both rounds: an empty model counts as no answer, and the name of the
    // driver takes its place.
    EXPECT_EQ(path->device.modelName, "JX Corrano 7 Series");
    EXPECT_EQ(Families(path->device), std::vector<DWORD>{7});
    ASSERT_FALSE(path->device.pdls().empty());
    EXPECT_EQ(path->device.pdls()[0]->version, "version 1.0");
    EXPECT_EQ(path->GetNumericAttribute(u"NoUNCFA"), kAbsent);
  }
  {
    SCOPED_TRACE("no share of that name");
    auto path = sharePath(u"\\\\srv\\Gone");
    // Without this address the device cannot be reached either, so both ways of identifying the
    // share fail.
    path->RemoveStringAttribute(u"DeviceConfigAddress");
    EXPECT_EQ(configurator.Configure(path.get()), QPrint::kConfigureNotIdentified);
    // This mark goes with a failed identification; the identified shares above left it absent.
    EXPECT_EQ(path->GetNumericAttribute(u"NoUNCFA"), 1u);
    EXPECT_TRUE(path->device.pdls().empty());
  }
  PrintPath none;
  EXPECT_EQ(configurator.Configure(&none), QPrint::kConfigureNothingToDo);
}

// Where the share's device was found is told to the local queue: the one the
// path names, else (outside the device property call) the queue being printed
// to; a destination with job delivery shows the queue's vendor port as its
// current port, else the package's. With no queue known the values wait in
// the path for a later writer.
TEST_F(FeatureAgent, TheLocalQueueIsToldWhereTheSharesDeviceIs) {
  // Removes the extensions that earlier tests left running, since a queue still being printed to
  // there would spoil the rows that expect none.
  hub::ShutdownPrintingExtensions();
  auto agent = StartAgent(std::string(kModel));
  ASSERT_TRUE(agent->running()) << agent->Log();
  const std::u16string share = u"\\\\srv\\office";
  const std::u16string packagePort = QPrint::ResourceLoader(u"tovhubres.dll").LoadString(1);
  // An empty text means "the queue is not told" in the table below, so an empty package port would
  // turn the last row into a different case.
  ASSERT_FALSE(packagePort.empty());
  // propertyCall keeps the helper from taking the queue being printed to, and delivery decides
  // which port name that queue shows: its vendor port if it has one, else the package's.
  struct Case {
    const char* what;
    bool propertyCall;
    bool printing;  // a queue is being printed to
    bool delivery;
    const char16_t* vendorPort;
    std::u16string currentPort;  // empty: the queue is not told
  } cases[] = {
      {"no queue named and none printed to", false, false, false, nullptr, u""},
      {"the device property call does not take the queue printed to", true, true, false, nullptr, u""},
      {"the queue being printed to", false, true, false, nullptr, share},
      {"job delivery: the queue's vendor port", false, true, true, u"JXVendor_7", u"JXVendor_7"},
      {"job delivery without a vendor port: the package's", false, true, true, nullptr, packagePort},
  };
  // The module's services (they answer whether a destination has job
  // delivery), and extensions of this test only.
  struct Installed {
    hub::jobinfo::JobInformationServices services;
    Installed() { hub::SetHubServices(&services); }
    // The extensions are shut down before the services go, so none of them is left running with
    // the services withdrawn. As a destructor this also happens when an ASSERT leaves the test
    // early.
    ~Installed() {
      hub::ShutdownPrintingExtensions();
      hub::SetHubServices(nullptr);
    }
  } installed;
  hub::ExtensionRef current(nullptr);
  ASSERT_TRUE(current);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The rows share one queue. Clearing these values first keeps a row from passing on what an
    // earlier one wrote, and lets the rows without a vendor port start without one.
    for (const char16_t* name : {u"BIDIPortType", u"BIDIPortNumber", u"BIDIDeviceAddressOverride",
                                 u"BIDIDeviceAddress", u"BIDICurrentPort", u"VendorPortName"})
      DeletePrinterDataW(queue_.printer(), const_cast<LPWSTR>(name));
    DWORD delivery = c.delivery ? 1 : 0, staticMode = 1;
    SetPrinterDataW(queue_.printer(), const_cast<LPWSTR>(u"JobDelivery"), REG_DWORD,
                    reinterpret_cast<BYTE*>(&delivery), 4);
    SetPrinterDataW(queue_.printer(), const_cast<LPWSTR>(u"StaticMode"), REG_DWORD,
                    reinterpret_cast<BYTE*>(&staticMode), 4);
    if (c.vendorPort) {
      const std::u16string v = c.vendorPort;
      SetPrinterDataW(queue_.printer(), const_cast<LPWSTR>(u"VendorPortName"), REG_SZ,
                      reinterpret_cast<BYTE*>(const_cast<char16_t*>(v.c_str())), DWORD((v.size() + 1) * 2));
    }
    if (c.printing) {
      // The destination stays current for the rows that follow, so the row with no queue being
      // printed to has to be the first.
      ASSERT_TRUE(current->EnsureDestinationContext(queue_.name().c_str(), u"Plan"));
    }
    PrintPath path;
    if (c.propertyCall) path.SetNumericAttribute(u"UNCDevPropCall", 1, true);
    QPrint::UNCBidiConnectionHelper helper;
    bool opened = false;
    std::unique_ptr<QPrint::BidiPrinterConnectionIntf> connection(
        helper.OpenConnection(&path, share, u"IP_127.0.0.1", opened));
    ASSERT_TRUE(connection && opened);
    if (c.currentPort.empty()) {
      // The mark that the values still wait in the path. When a queue was told it is absent, so a
      // later writer does not repeat the work.
      EXPECT_EQ(path.GetNumericAttribute(u"SetBIDIHelperValuesXcv"), 1u);
      EXPECT_EQ(QueueText(u"BIDICurrentPort"), u"<absent>");
      EXPECT_EQ(QueueDword(u"BIDIPortType"), -1);
      continue;
    }
    EXPECT_EQ(path.GetNumericAttribute(u"SetBIDIHelperValuesXcv"), kAbsent);
    EXPECT_EQ(QueueText(u"BIDICurrentPort"), c.currentPort);
    EXPECT_EQ(QueueText(u"BIDIDeviceAddress"), u"127.0.0.1");
    EXPECT_EQ(QueueDword(u"BIDIPortType"), 2);
    EXPECT_EQ(QueueDword(u"BIDIDeviceAddressOverride"), 1);
    // Compared with the path instead of a fixed number. If both were missing the check would still
    // fail: an absent attribute becomes 4294967295 here and an absent queue value -1.
    EXPECT_EQ(QueueDword(u"BIDIPortNumber"), (long long)path.GetNumericAttribute(u"BIDIPortNumber"));
  }
}

TEST_F(FeatureAgent, AShareOnAWsdPortGoesThroughTheSharesQueue) {
  QPrint::UNCBidiConnectionHelper helper;
  PrintPath path;
  // Starts as true, so the false expected below must have been written by the helper.
  bool opened = true;
  std::unique_ptr<QPrint::BidiPrinterConnectionIntf> c(
      helper.OpenConnection(&path, u"\\\\srv\\hall", u"WSD-6b1c2d3e-0001", opened));
  EXPECT_FALSE(opened);  // no such share here
  // A WSD port name holds no address to connect to, so the kind is 0 and no BIDIPortType is
  // recorded. The port is still noted in UNCPort, although the opening failed.
  EXPECT_EQ(path.GetNumericAttribute(u"BidiCType"), 0u);
  EXPECT_EQ(path.GetStringAttribute(u"UNCPort"), u"WSD-6b1c2d3e-0001");
  EXPECT_EQ(path.GetNumericAttribute(u"BIDIPortType"), kAbsent);
}

TEST_F(DeviceAgent, AStoredTcpipPathVerifiesWhileItsDeviceAnswers) {
  QPrint::TCPIPAddressDiscovery service;
  PrintPath path;
  path.SetStringAttribute(u"IPAddress", u"127.0.0.1", true);
  path.SetNumericAttribute(u"Port", 2, true);
  // The first call comes before StartAgent, so no agent is there to answer. The same path verifies
  // below once one runs, which shows that the earlier result of 2 is not kept.
  EXPECT_EQ(service.Verify(nullptr, &path), 2u) << "nothing answers yet";
  auto agent = StartAgent(std::string(kLaserBase));
  ASSERT_TRUE(agent->running()) << agent->Log();
  EXPECT_EQ(service.Verify(nullptr, &path), 0u);
  // A path with just a host name verifies as well; the name is enough without a stored IPAddress.
  PrintPath byName;
  byName.SetStringAttribute(u"HostnameAddress", u"localhost", true);
  EXPECT_EQ(service.Verify(nullptr, &byName), 0u);
}

}  // namespace device_configurator_test
