// Managed printer lists (see printer_list.h).
#include "hub/printer_list.h"

#include <vector>

#include "bidi/snmp_community_name.h"
#include "hub/cached_file_reader.h"
#include "hub/discovery.h"
#include "hub/hub_utilities.h"
#include "hub/job_settings.h"
#include "hub/policy_parser.h"
#include "hub/print_path_attributes.h"
#include "hub/resource_loader.h"
#include "win32/registry.h"
#include "win32/strings.h"
#include "win32/system.h"

namespace QPrint {
namespace {

enum ListElement : DWORD {
  eNone = 0, eRoot, ePrinters, ePrinter, eGroupName, ePrinterName, eComment, eModel, eIpAddress, eIpxAddress,
  eUncPath, eHostname, eCommunity, eManagedPrinters, eManagedList, eName, eXmlFile, eXmlType, eStdQuery, eHardDisk,
  eDuplexUnit, eValidateDevice, eRefreshMpl, eCostPerPage, eColor, eJobDelivery, eSecurePrinter, eExtConfigAddress,
  eExtConfigType, ePdlPs, ePdlPcl5, ePdlPcl6, ePdlPcl3, eLocation, eJdUrl, eJdModule, eJdModuleApi, ePreModule,
  ePreApi, eIntentFolder, eIntentUrl, eIntentType, eJcUrl, eJcExe, eJcModule, eJcApi, eReuseBrowser, eVerifyAddress,
  eVerifyType, eAcctModule, eAcctApi, eAcctUrl, eDestinationType, eProcessingType, eProcessingModule,
  eProcessingModuleName, eProcessingModuleOrder,
  // fleet lists
  eDevices, eDevice, eHwAddr, eSysName, eDisplayName, eDeviceModel, eIpHostName, eIpv4, eIpx, eDeviceGroup,
  eSystemLocation, eDesc, eCapDisk, eCapDuplex,
};

#define SHARED_ROWS                                                                                          \
  {u"ManagedPrinters", eManagedPrinters, kSaxUntyped}, {u"ManagedList", eManagedList, kSaxContainer},         \
      {u"Name", eName, kSaxString}, {u"xmlfile", eXmlFile, kSaxString}, {u"xmlType", eXmlType, kSaxString},   \
      {u"stdquery", eStdQuery, kSaxString}, {u"validatedevice", eValidateDevice, kSaxBoolean},               \
      {u"RefreshMPL", eRefreshMpl, kSaxInteger}, {u"CostPerPage", eCostPerPage, kSaxString},                 \
      {u"Color", eColor, kSaxBoolean}, {u"JobDelivery", eJobDelivery, kSaxString},                            \
      {u"SecurePrinter", eSecurePrinter, kSaxBoolean}

const ElementTableEntry kListElements[] = {
    {u"jxmanagedprinting", eRoot, kSaxUntyped},
    {u"Printers", ePrinters, kSaxUntyped},
    {u"Printer", ePrinter, kSaxContainer},
    {u"GroupName", eGroupName, kSaxString},
    {u"PrinterName", ePrinterName, kSaxString},
    {u"Comment", eComment, kSaxString},
    {u"PrinterModel", eModel, kSaxString},
    {u"IPAddress", eIpAddress, kSaxString},
    {u"IPXSPXAddress", eIpxAddress, kSaxString},
    {u"UNCPath", eUncPath, kSaxString},
    {u"Hostname", eHostname, kSaxString},
    {u"SNMPCommunityName", eCommunity, kSaxString},
    {u"harddisk", eHardDisk, kSaxString},
    {u"duplexunit", eDuplexUnit, kSaxString},
    {u"ExtConfigAddress", eExtConfigAddress, kSaxString},
    {u"ExtConfigType", eExtConfigType, kSaxString},
    {u"ExtConfigPDLPostScript", ePdlPs, kSaxString},
    {u"ExtConfigPDLPCL5", ePdlPcl5, kSaxString},
    {u"ExtConfigPDLPCL6", ePdlPcl6, kSaxString},
    {u"ExtConfigPDLPCL3", ePdlPcl3, kSaxString},
    {u"Location", eLocation, kSaxString},
    {u"JobDeliveryURL", eJdUrl, kSaxString},
    {u"JobDeliveryModule", eJdModule, kSaxString},
    {u"JobDeliveryModuleAPI", eJdModuleApi, kSaxString},
    {u"JobDeliveryPreProcessModule", ePreModule, kSaxString},
    {u"JobDeliveryPreProcessAPI", ePreApi, kSaxString},
    {u"JobIntentDeliveryLocalFolder", eIntentFolder, kSaxString},
    {u"JobIntentDeliveryURL", eIntentUrl, kSaxString},
    {u"JobIntentType", eIntentType, kSaxString},
    {u"JobCompleteURL", eJcUrl, kSaxString},
    {u"JobCompleteExe", eJcExe, kSaxString},
    {u"JobCompleteModule", eJcModule, kSaxString},
    {u"JobCompleteAPI", eJcApi, kSaxString},
    {u"JobCompleteReUserBrowserSession", eReuseBrowser, kSaxBoolean},
    {u"DestinationVerificationAddress", eVerifyAddress, kSaxString},
    {u"DestinationVerificationType", eVerifyType, kSaxInteger},
    {u"JobAccountingModule", eAcctModule, kSaxString},
    {u"JobAccountingAPIName", eAcctApi, kSaxString},
    {u"JobAccountingURL", eAcctUrl, kSaxString},
    {u"DestinationType", eDestinationType, kSaxString},
    {u"JobProcessingType", eProcessingType, kSaxString},
    {u"JobProcessingModule", eProcessingModule, kSaxContainer},
    {u"JobProcessingModuleName", eProcessingModuleName, kSaxString},
    {u"JobProcessingModuleOrder", eProcessingModuleOrder, kSaxString},
    SHARED_ROWS,
    {nullptr, 0, 0},
};

const ElementTableEntry kFleetElements[] = {
    {u"Devices", eDevices, kSaxUntyped},
    {u"Device", eDevice, kSaxContainer},
    {u"HWAddr", eHwAddr, kSaxString},
    {u"MacAddress", eHwAddr, kSaxString},
    {u"SysName", eSysName, kSaxString},
    {u"DisplayName", eDisplayName, kSaxString},
    {u"PrinterName", eDisplayName, kSaxString},
    {u"DeviceName", eDeviceModel, kSaxString},
    {u"Model", eDeviceModel, kSaxString},
    {u"IPHostName", eIpHostName, kSaxString},
    {u"IPName", eIpHostName, kSaxString},
    {u"IPv4Address", eIpv4, kSaxString},
    {u"IPAddr", eIpv4, kSaxString},
    {u"IPXAddr", eIpx, kSaxString},
    {u"DeviceGroupMembership", eDeviceGroup, kSaxString},
    {u"GroupName", eDeviceGroup, kSaxString},
    {u"SystemLocation", eSystemLocation, kSaxString},
    {u"Desc", eDesc, kSaxString},
    {u"CAP_DISK", eCapDisk, kSaxString},
    {u"CAP_DUPLEX", eCapDuplex, kSaxString},
    SHARED_ROWS,
    {nullptr, 0, 0},
};
#undef SHARED_ROWS

bool Is(const std::u16string& text, const char16_t* word) { return _wcsicmp(text.c_str(), word) == 0; }

std::u16string Decimal(size_t i) {
  std::string s = std::to_string(i);
  return std::u16string(s.begin(), s.end());
}

void SetOrRemove(PrintPath& path, const char16_t* name, const std::u16string& value) {
  if (value.empty())
    path.RemoveStringAttribute(name);
  else
    path.SetStringAttribute(name, value, true);
}

constexpr const char16_t* kSettings = u"Software\\Morvane-Tessaly\\JX Print Settings";

}  // namespace

// ---- list readers ----

CustomPrinterListParser::CustomPrinterListParser() : CustomPrinterListParser(kListElements, false) {}

CustomPrinterListParser::CustomPrinterListParser(const ElementTableEntry* table, bool fleet)
    : MSSAXParser(table), fleet_(fleet) {}

QRLPrinterListParser::QRLPrinterListParser() : CustomPrinterListParser(kFleetElements, true) {}

void CustomPrinterListParser::ResetPending() {
  entry_ = PrinterEntry();
  flags_ = PrinterFlags();
  hwAddress_.clear();
  sysName_.clear();
  hostName_.clear();
  ipv4_.clear();
  ipx_.clear();
  moduleName_.clear();
  moduleOrder_.clear();
}

void CustomPrinterListParser::OnStringElement(LevelData& level, const std::u16string& raw) {
  const std::u16string text = TrimXmlText(raw);
  PrinterEntry& e = entry_;
  switch (level.id) {
    case eGroupName: case eDeviceGroup: e.groupName = text; break;
    case ePrinterName: case eDisplayName: e.printerName = text; break;
    case eComment: case eDesc: e.comment = text; break;
    case eModel: case eDeviceModel: e.model = text; break;
    case eIpAddress: e.address = text, e.addressKind = 1; break;
    case eIpxAddress: e.address = text, e.addressKind = 2; break;
    case eUncPath: e.address = text, e.addressKind = 3; break;
    case eHostname: e.address = text, e.addressKind = 0; break;
    case eCommunity: e.communityName = text; break;
    case eName: listName_ = text; break;
    case eXmlFile: listFile_ = text; break;
    case eXmlType: listFleet_ = Is(text, u"QRL"); break;
    case eHardDisk: case eDuplexUnit: {
      DWORD& field = level.id == eHardDisk ? flags_.hardDisk : flags_.duplexUnit;
      if (Is(text, u"Installed")) field = 1;
      else if (Is(text, u"NotInstalled")) field = 0;
      break;
    }
    case eCapDisk: flags_.hardDisk = text.find(u"Yes") != std::u16string::npos ? 1 : 0; break;
    case eCapDuplex: flags_.duplexUnit = text.find(u"Yes") != std::u16string::npos ? 1 : 0; break;
    case eCostPerPage: e.costPerPage = text; break;
    case eJobDelivery: e.jobDelivery = Is(text, u"Selected"); break;
    case eExtConfigAddress: e.extConfigAddress = text; break;
    case eExtConfigType: {
      const char16_t* names[] = {u"DeviceIsDestination", u"DeviceIsConfigOnly", u"BidiConfigData", u"XMLBidiConfigData"};
      for (DWORD i = 0; i < 4; ++i)
        if (Is(text, names[i])) e.extConfigType = i;
      break;
    }
    case ePdlPs: e.pdlPostScript = text; break;
    case ePdlPcl5: e.pdlPcl5 = text; break;
    case ePdlPcl6: e.pdlPcl6 = text; break;
    case ePdlPcl3: e.pdlPcl3 = text; break;
    case eLocation: case eSystemLocation: e.location = text; break;
    case eJdUrl: e.jobDeliveryUrl = text; break;
    case eJdModule: e.jobDeliveryModule = text; break;
    case eJdModuleApi: e.jobDeliveryModuleApi = text; break;
    case ePreModule: e.preProcessModule = text; break;
    case ePreApi: e.preProcessApi = text; break;
    case eIntentFolder: e.intentLocalFolder = text; break;
    case eIntentUrl: e.intentUrl = text; break;
    case eIntentType:
      if (Is(text, u"PDFIntent")) e.intentType = 1;
      else if (Is(text, u"PDLApplied")) e.intentType = 2;
      else if (Is(text, u"PDLDefered")) e.intentType = 3;
      break;
    case eJcUrl: e.jobCompleteUrl = text; break;
    case eJcExe: e.jobCompleteExe = text; break;
    case eJcModule: e.jobCompleteModule = text; break;
    case eJcApi: e.jobCompleteApi = text; break;
    case eVerifyAddress: e.verificationAddress = text; break;
    case eAcctModule: e.accountingModule = text; break;
    case eAcctApi: e.accountingApiName = text; break;
    case eAcctUrl: e.accountingUrl = text; break;
    case eDestinationType: e.destinationType = text; break;
    case eProcessingType: e.processingType = text; break;
    case eProcessingModuleName: moduleName_ = text; break;
    case eProcessingModuleOrder: moduleOrder_ = text; break;
    case eHwAddr: hwAddress_ = text; break;
    case eSysName: sysName_ = text; break;
    case eIpHostName: hostName_ = text; break;
    case eIpv4: ipv4_ = text; break;
    case eIpx: ipx_ = text; break;
    default: break;
  }
}

void CustomPrinterListParser::OnIntegerElement(LevelData& level, DWORD number) {
  if (level.id == eRefreshMpl) {
    if (refresh_) refresh_(number);
  } else {
    entry_.verificationType = number;
  }
}

void CustomPrinterListParser::OnBooleanElement(LevelData& level, bool value) {
  switch (level.id) {
    case eValidateDevice: flags_.validateDevice = value; break;
    case eColor: flags_.colorOff = !value; break;
    case eSecurePrinter: entry_.securePrinter = value; break;
    case eReuseBrowser: entry_.reuseBrowserSession = value ? 1 : 0; break;
    default: break;
  }
}

void CustomPrinterListParser::OnContainerEnd(LevelData& level, const std::u16string&) {
  if (level.id == ePrinter || level.id == eDevice) {
    if (fleet_) {
      if (!hostName_.empty()) entry_.address = hostName_, entry_.addressKind = 0;
      else if (!ipv4_.empty()) entry_.address = ipv4_, entry_.addressKind = 1;
      else if (!ipx_.empty()) entry_.address = ipx_, entry_.addressKind = 2;
      if (entry_.printerName.empty()) {
        const std::u16string& id = !hwAddress_.empty() ? hwAddress_ : !sysName_.empty() ? sysName_ : entry_.address;
        entry_.printerName = entry_.model + u" (" + id + u" )";
      }
    }
    if (printer_) {
      // The device acceptance test of the chooser, without writing anything.
      bool accepted = false;
      if (accept_) {
        accepted = accept_(entry_.model);
      } else {
        PrintPath probe;
        accepted = IsAcceptedDevice(&probe, entry_.model, nullptr, true);
      }
      if (accepted) printer_(entry_, flags_);
    }
    // Nothing of this printer (also of a dropped one) reaches the next.
    ResetPending();
  } else if (level.id == eManagedList) {
    if (nested_) nested_(listName_, listFile_, listFleet_);
    listName_.clear();
    listFile_.clear();
    listFleet_ = false;
  } else if (level.id == eProcessingModule) {
    if (!moduleName_.empty() || !moduleOrder_.empty()) entry_.processingModules.emplace_back(moduleName_, moduleOrder_);
    moduleName_.clear();
    moduleOrder_.clear();
  }
}

// ---- copies into a print path ----

void CopyListJobDelivery(const PrinterEntry& e, PrintPath& path) {
  if (e.jobDelivery)
    path.SetNumericAttribute(u"JobDelivery", 1, true);
  else
    path.RemoveNumericAttribute(u"JobDelivery");
  SetOrRemove(path, u"mplJobDeliveryURL", e.jobDeliveryUrl);
  SetOrRemove(path, u"mplJobDeliveryModule", PlainModuleName(e.jobDeliveryModule));
  SetOrRemove(path, u"mplJobDeliveryAPIName", e.jobDeliveryModuleApi);
  SetOrRemove(path, u"mplJobCompleteURL", e.jobCompleteUrl);
  SetOrRemove(path, u"mplJobCompleteExe", PlainModuleName(e.jobCompleteExe));
  SetOrRemove(path, u"mplJobCompleteModule", PlainModuleName(e.jobCompleteModule));
  SetOrRemove(path, u"mplJobCompleteAPI", e.jobCompleteApi);
  SetOrRemove(path, u"mplJobDeliveryPreProcessModule", PlainModuleName(e.preProcessModule));
  SetOrRemove(path, u"mplJobDeliveryPreProcessAPI", e.preProcessApi);
  SetOrRemove(path, u"mplJobIntentDeliveryLocalFolder", e.intentLocalFolder);
  SetOrRemove(path, u"mplJobIntentDeliveryURL", e.intentUrl);
  if (e.intentType)
    path.SetNumericAttribute(u"mplJobIntentType", e.intentType, true);
  else
    path.RemoveNumericAttribute(u"mplJobIntentType");
  SetOrRemove(path, u"mplJobProcessingType", e.processingType);
  if (!e.processingModules.empty())
    CopyListProcessingModules(e, path);
  else
    RemoveProcessingModules(&path);
}

bool CopyListJobAccounting(const PrinterEntry& e, PrintPath& path) {
  if (!e.accountingApiName.empty()) path.SetStringAttribute(u"mplJobAccountingAPI", e.accountingApiName, true);
  std::u16string module = PlainModuleName(e.accountingModule);
  if (!module.empty()) path.SetStringAttribute(u"mplJobAccountingModule", module, true);
  if (!e.accountingUrl.empty()) path.SetStringAttribute(u"mplJobAccountingURL", e.accountingUrl, true);
  return true;
}

void CopyListProcessingModules(const PrinterEntry& e, PrintPath& path) {
  // A module without a usable name is left out with its order; the ones kept
  // are numbered on without a gap, so the writers reach every one of them.
  DWORD kept = 0;
  for (const auto& [name, order] : e.processingModules) {
    std::u16string plain = PlainModuleName(name);
    if (plain.empty()) continue;
    path.SetStringAttribute(u"mplJobProcessingModuleName" + Decimal(kept), plain, true);
    if (!order.empty()) path.SetStringAttribute(u"mplJobProcessingModuleOrder" + Decimal(kept), order, true);
    ++kept;
  }
}

// ---- the reader of lists into groups ----

ManagedListParser::ManagedListParser() = default;

ManagedListParser::~ManagedListParser() {
  Clear();
  if (colorKey_) RegCloseKey(colorKey_);
}

void ManagedListParser::SetSourceName(const std::u16string& name) {
  sourceName_ = name;
  if (colorKey_) RegCloseKey(colorKey_);
  colorKey_ = nullptr;
  colorKeyPath_.clear();
  colorNames_.clear();
}

bool ManagedListParser::IsAcceptedModel(const std::u16string& model) {
  for (const auto& [name, verdict] : accepted_)
    if (name == model) return verdict;
  PrintPath probe;
  bool verdict = IsAcceptedDevice(&probe, model, nullptr, true);
  accepted_.emplace_back(model, verdict);
  return verdict;
}

// MPL\COLOR when the MPL key holds a value named by the source name, else
// CustMPL\COLOR; opened once for the list being read.
HKEY ManagedListParser::ColorKey(bool create) {
  if (colorKeyPath_.empty()) {
    colorKeyPath_ = std::u16string(kSettings) + u"\\CustMPL\\COLOR";
    HKEY mpl = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, (std::u16string(kSettings) + u"\\MPL").c_str(), 0, KEY_READ, &mpl) ==
        ERROR_SUCCESS) {
      if (RegQueryValueExW(mpl, sourceName_.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS)
        colorKeyPath_ = std::u16string(kSettings) + u"\\MPL\\COLOR";
      RegCloseKey(mpl);
    }
    if (RegOpenKeyExW(HKEY_CURRENT_USER, colorKeyPath_.c_str(), 0, KEY_ALL_ACCESS, &colorKey_) == ERROR_SUCCESS) {
      // Room for the longest value name the registry holds: a long name
      // neither ends the walk nor hides the names after it.
      std::vector<char16_t> name(16384);
      for (DWORD i = 0;; ++i) {
        DWORD length = DWORD(name.size());
        const LSTATUS rc = RegEnumValueW(colorKey_, i, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_MORE_DATA) continue;
        if (rc != ERROR_SUCCESS) break;
        colorNames_.emplace_back(name.data(), length);
      }
    } else {
      colorKey_ = nullptr;
    }
  }
  if (!colorKey_ && create &&
      RegCreateKeyExW(HKEY_CURRENT_USER, colorKeyPath_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &colorKey_,
                      nullptr) != ERROR_SUCCESS)
    colorKey_ = nullptr;
  return colorKey_;
}

const ResourceLoader& ManagedListParser::Resources() {
  if (!resources_) resources_ = std::make_unique<ResourceLoader>(u"tovhubres.dll");
  return *resources_;
}

void ManagedListParser::Clear() {
  accepted_.clear();
  groups_.clear();
  groupCount_ = 0;
  cancelled_ = false;
  reload_ = true;
  fetched_.clear();
  fresh_.clear();
}

DWORD ManagedListParser::ProcessEntry(PrinterEntry& entry, const PrinterFlags& flags, EntryCallback callback) {
  callback_ = std::move(callback);
  OnListPrinter(entry, flags);
  return 3;
}

DWORD ManagedListParser::ParseList(const std::u16string& source, DWORD* added, EntryCallback callback, DWORD mode) {
  if (cancelled_) return 5;
  if (added) *added = 0;
  if (source.empty()) return 3;
  bool fleet = mode == 1;
  std::u16string where = source;
  if (where.compare(0, 4, u"QRL:") == 0) {
    where.erase(0, 4);
    fleet = true;
  }
  // Only a location the policy or the user gave is expanded; a nested list
  // named by a downloaded list never is (it would send the variables to any
  // server the list names).
  if (depth_ == 0 && where.find(u'%') != std::u16string::npos) {
    char16_t expanded[784] = {};
    DWORD n = ExpandEnvironmentStringsW(where.c_str(), expanded, 783);
    if (n && n <= 783) where = expanded;
  }
  if (depth_ >= kMaxNesting) {
    OutputDebugStringW((u"Managed list: nested too deep, not read: " + where).c_str());
    ++tooDeep_;
    return 6;
  }
  for (const std::u16string& outer : chain_)
    if (_wcsicmp(outer.c_str(), where.c_str()) == 0) {
      OutputDebugStringW((u"Managed list: leads back to itself, not read: " + where).c_str());
      return 6;
    }
  if (depth_ == 0) {
    read_.clear();
    tooDeep_ = pastCount_ = 0;
    tooLarge_.clear();
    problem_.clear();
  }
  for (const std::u16string& done : read_)
    if (_wcsicmp(done.c_str(), where.c_str()) == 0) {
      OutputDebugStringW((u"Managed list: named again, read once: " + where).c_str());
      return 6;
    }
  if (read_.size() >= kMaxListsPerParse) {
    OutputDebugStringW((u"Managed list: too many nested lists, not read: " + where).c_str());
    ++pastCount_;
    return 6;
  }
  read_.push_back(where);
  if (fleet) defaultGroup_ = sourceName_;
  ++depth_;
  chain_.push_back(where);
  DWORD before = groupCount_;
  callback_ = std::move(callback);
  std::unique_ptr<CustomPrinterListParser> reader =
      fleet ? std::make_unique<QRLPrinterListParser>() : std::make_unique<CustomPrinterListParser>();
  EntryCallback mine = callback_;
  reader->SetPrinterCallback([this](PrinterEntry& e, const PrinterFlags& f) { OnListPrinter(e, f); });
  reader->SetAcceptanceTest([this](const std::u16string& model) { return IsAcceptedModel(model); });
  reader->SetNestedListCallback([this, mine](const std::u16string& name, const std::u16string& file, bool isFleet) {
    if (cancelled_) return;
    std::u16string saved = defaultGroup_;
    defaultGroup_ = name;
    DWORD nestedAdded = 0;
    ParseList(file, &nestedAdded, mine, isFleet ? 1 : 0);
    defaultGroup_ = saved;
    callback_ = mine;
  });
  reader->SetRefreshCallback([this](DWORD value) {
    if (currentSource_.empty()) return;
    CachedFileReader cache;
    cache.OpenCacheKey();
    cache.SetRefreshTime(currentSource_, value);
  });
  LoadAndParse(*reader, where);
  if (added) *added = groupCount_ - before;
  chain_.pop_back();
  if (--depth_ == 0) {
    reload_ = false;
    TellWhatWasLeftOut();
  }
  return 0;
}

void ManagedListParser::TellWhatWasLeftOut() {
  auto add = [this](const std::u16string& text) { problem_ += (problem_.empty() ? u"" : u"; ") + text; };
  auto decimal = [](size_t n) {
    std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
  };
  if (pastCount_)
    add(decimal(pastCount_) + u" nested lists were not read: one search reads at most " +
        decimal(kMaxListsPerParse) + u" lists");
  if (tooDeep_)
    add(decimal(tooDeep_) + u" nested lists were not read: lists nest at most " + decimal(kMaxNesting) +
        u" deep");
  for (const std::u16string& file : tooLarge_) add(file + u" was not read: it is larger than 16 MiB");
}

void ManagedListParser::LoadAndParse(CustomPrinterListParser& reader, const std::u16string& source) {
  if (cancelled_) return;
  CachedFileReader cache;
  cache.OpenCacheKey();
  currentSource_ = source;
  auto named = [&source](const std::vector<std::u16string>& sources) {
    for (const std::u16string& s : sources)
      if (_wcsicmp(s.c_str(), source.c_str()) == 0) return true;
    return false;
  };
  const bool fetch = reload_ && !named(fresh_);
  if (fetch) cache.RemoveCachedCopy(source);
  std::string text;
  if (cache.Read(source, text, nullptr, kPolicyDownloadTimeoutMs)) {
    if (fetch && !named(fetched_)) fetched_.push_back(source);
    reader.ParseText(text.c_str());
  } else if (GetLastError() == ERROR_FILE_TOO_LARGE) {
    tooLarge_.push_back(source);
  }
}

void ManagedListParser::OnListPrinter(PrinterEntry& entry, const PrinterFlags& flags) {
  if (cancelled_) return;
  std::u16string address = entry.jobDelivery ? kJobDeliveryAddressMark + entry.address : entry.address;
  // The services make the destination, as for a typed address, so that it
  // carries its discovery class, its device address and its configurators;
  // a path with only a text could never be given a port.
  std::unique_ptr<PrintPath> made = ResolveAddressThroughServices(address, entry.printerName, entry.printerName);
  if (!made) {
    OutputDebugStringW((u"Managed list: no destination for the address of " + entry.printerName).c_str());
    if (callback_) callback_(entry, flags);
    return;
  }
  std::shared_ptr<PrintPath> path(made.release());
  // A job delivery destination keeps its mark in the address it shows.
  if (entry.jobDelivery) path->SetStringAttribute(u"Address", address, true);
  path->SetStringAttribute(u"DisplayString", entry.printerName, true);
  path->SetStringAttribute(u"Nickname", entry.printerName, true);
  if (flags.duplexUnit != 2) path->SetNumericAttribute(u"QuesDisableDuplex", flags.duplexUnit == 0 ? 1 : 0, true);
  if (flags.hardDisk != 2) path->SetNumericAttribute(u"QuesDisableJobRetention", flags.hardDisk == 0 ? 1 : 0, true);
  path->SetStringAttribute(u"PrinterName", entry.printerName, true);
  path->SetNumericAttribute(u"ValidateDevice", flags.validateDevice ? 1 : 0, true);

  // Colour overrides of the list's printers.
  if (flags.colorOff) {
    if (HKEY color = ColorKey(true)) {
      DWORD zero = 0;
      RegSetValueExW(color, entry.printerName.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&zero), 4);
      colorNames_.push_back(entry.printerName);
    }
    path->SetNumericAttribute(u"QuesIsColorDevice", 0, true);
  } else if (HKEY color = ColorKey(false)) {
    for (auto it = colorNames_.begin(); it != colorNames_.end(); ++it)
      if (_wcsicmp(it->c_str(), entry.printerName.c_str()) == 0) {
        RegDeleteValueW(color, entry.printerName.c_str());
        colorNames_.erase(it);
        break;
      }
  }

  ApplyJobDelivery(entry, *path);
  ApplyJobAccounting(entry, *path);
  ApplyDestinationVerification(entry, *path);
  if (entry.securePrinter) path->SetNumericAttribute(u"SecurePrinter", 1, true);
  if (!entry.communityName.empty()) {
    // Where the device-I/O peers read it; never logged or shown.
    path->SetStringAttribute(u"QuesSNMPCommunityName", entry.communityName, true);
    SNMPCIOCommunityName(entry.communityName, entry.address).Commit();
  }
  if (!entry.destinationType.empty()) path->SetStringAttribute(u"DestinationType", entry.destinationType, true);
  ApplyPrinterInfo(*path, entry);
  ApplyExternalConfig(entry, *path);

  std::u16string used;
  Group* group = nullptr;
  if (!entry.groupName.empty()) {
    used = entry.groupName;
    group = FindList(used);
    if (!group) group = AddGroup(used, false);
  } else {
    group = FindDefaultGroup(used);
    if (!group) {
      used = !defaultGroup_.empty() ? defaultGroup_ : Resources().LoadString(88);
      group = AddGroup(used, true);
    }
  }
  path->SetStringAttribute(u"ManagedGroupXMLAdded", used, true);
  group->paths.push_back(path);
  if (callback_) {
    entry.groupName = used;
    callback_(entry, flags);
  }
}

void ManagedListParser::ApplyPrinterInfo(PrintPath& path, const PrinterEntry& entry) {
  std::string ansi;
  WideToAnsiString(entry.printerName, ansi);
  path.device.friendlyName = ansi;
  if (!entry.model.empty()) {
    WideToAnsiString(entry.model, path.device.modelName);
    path.RemoveStringAttribute(u"PrinterInfo");
    SetPrintPathPrinterInfo(&path, entry.model.c_str(), entry.address.c_str());
    const ResourceLoader& resources = Resources();
    const std::pair<const char16_t*, const std::u16string*> extras[] = {
        {u"Location", &entry.location}, {u"Comment", &entry.comment}, {u"CPP", &entry.costPerPage}};
    const UINT ids[] = {149, 89, 128};
    for (size_t i = 0; i < 3; ++i) {
      if (extras[i].second->empty()) continue;
      std::u16string format = resources.LoadString(ids[i]);
      if (format.empty()) format = u"%1";
      char16_t line[1024] = {};
      const char16_t* args[] = {extras[i].second->c_str()};
      FormatInsertArgumentArray(line, 1024, format.c_str(), 1, args);
      std::u16string info = path.GetStringAttribute(u"PrinterInfo") + u"\n" + line;
      path.SetStringAttribute(extras[i].first, *extras[i].second, true);
      path.SetStringAttribute(u"PrinterInfo", info, true);
    }
  }
  path.hasDevice = true;
}

void ManagedListParser::ApplyJobDelivery(const PrinterEntry& entry, PrintPath& path) { CopyListJobDelivery(entry, path); }

void ManagedListParser::ApplyJobAccounting(const PrinterEntry& entry, PrintPath& path) {
  CopyListJobAccounting(entry, path);
}

void ManagedListParser::ApplyDestinationVerification(const PrinterEntry& entry, PrintPath& path) {
  if (entry.verificationAddress.empty()) return;
  path.SetStringAttribute(u"mplDestinationVerificationAddress", entry.verificationAddress, true);
  path.SetNumericAttribute(u"mplDestinationVerificationType", entry.verificationType, true);
}

void ManagedListParser::ApplyExternalConfig(const PrinterEntry& entry, PrintPath& path) {
  if (entry.model.empty() || entry.extConfigAddress.empty()) return;
  path.SetNumericAttribute(u"ExternalConfigType", entry.extConfigType, true);
  if (entry.extConfigType == 0 || entry.extConfigType == 1) {
    path.SetStringAttribute(u"DeviceConfigAddress", entry.extConfigAddress, true);
  } else if (entry.extConfigType == 2 || entry.extConfigType == 3) {
    path.SetStringAttribute(u"ExternalBidiConfigData", entry.extConfigAddress, true);
    Device device;
    WideToAnsiString(entry.model, device.modelName);
    path.SetNumericAttribute(u"DV:ModelName", 1, true);
    path.RemoveStringAttribute(u"PrinterInfo");
    SetPrintPathPrinterInfo(&path, entry.model.c_str(), entry.address.c_str());
    const std::pair<DWORD, const char*> kinds[] = {{6, "PostScript"}, {3, "PCL5"}, {47, "PCL6"}, {7, "PCL3"}};
    const std::u16string* versions[] = {&entry.pdlPostScript, &entry.pdlPcl5, &entry.pdlPcl6, &entry.pdlPcl3};
    for (size_t i = 0; i < 4; ++i) {
      if (versions[i]->empty()) continue;
      std::string version;
      WideToAnsiString(*versions[i], version);
      device.AddPdlCopy(PdlInfo(kinds[i].first, kinds[i].second, version));
    }
    path.SetNumericAttribute(u"NoBidiQuery", GetTickCount(), true);
    path.device = device;
    path.hasDevice = true;
    path.deviceConfigured = true;
    path.SetNumericAttribute(u"DV:PDL", 1, true);
  }
}

ManagedListParser::Group* ManagedListParser::GetGroup(DWORD index, std::u16string& name) {
  for (Group& g : groups_)
    if (index-- == 0) {
      name = g.name;
      return &g;
    }
  return nullptr;
}

ManagedListParser::Group* ManagedListParser::FindList(const std::u16string& name) {
  for (Group& g : groups_)
    if (g.name == name) return &g;
  return nullptr;
}

ManagedListParser::Group* ManagedListParser::FindDefaultGroup(std::u16string& name) {
  for (Group& g : groups_)
    if (g.isDefault) {
      name = g.name;
      return &g;
    }
  return nullptr;
}

ManagedListParser::Group* ManagedListParser::AddGroup(const std::u16string& name, bool isDefault) {
  groups_.push_front(Group{name, {}, isDefault});
  ++groupCount_;
  return &groups_.front();
}

}  // namespace QPrint
