// Verification of a chosen destination (see device_verification.h).
#include "hub/device_verification.h"

#include <atomic>
#include <ctime>
#include <vector>

#include "foundation/kaly_print_driver.h"
#include "hub/destination_verify.h"
#include "hub/device_configurator.h"
#include "hub/discovery.h"
#include "hub/hub_utilities.h"
#include "hub/print_path_attributes.h"
#include "hub/printing_extension.h"
#include "hub/quessa_dialog.h"
#include "hub/target_history.h"
#include "hub/volatile_store.h"
#include "settings/models/device_render_type.h"
#include "win32/registry.h"
#include "win32/windows.h"
#include "win32/spooler.h"
#include "win32/strings.h"
#include "win32/system.h"
#include "win32/user.h"

namespace QPrint {

namespace {

std::atomic<ShareLogonPrompt> gShareLogon{nullptr};

constexpr DWORD kAbsent = DWORD(-1);
constexpr DWORD kReuseHours = 6;

std::string LowerAscii(std::string s) {
  for (auto& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

std::u16string Wide(const std::string& narrow) {
  std::u16string out;
  MultiByteToWideString(narrow, out, CP_ACP);
  return out;
}

// Seconds since 1970 of a UTC system time (fits a DWORD until 2106).
DWORD UtcSeconds(const SYSTEMTIME& t) {
  std::tm tm{};
  tm.tm_year = t.wYear - 1900;
  tm.tm_mon = t.wMonth - 1;
  tm.tm_mday = t.wDay;
  tm.tm_hour = t.wHour;
  tm.tm_min = t.wMinute;
  tm.tm_sec = t.wSecond;
  return DWORD(timegm(&tm));
}

SYSTEMTIME FromUtcSeconds(DWORD seconds) {
  std::time_t at = std::time_t(seconds);
  std::tm tm{};
  gmtime_r(&at, &tm);
  SYSTEMTIME t{};
  t.wYear = WORD(tm.tm_year + 1900);
  t.wMonth = WORD(tm.tm_mon + 1);
  t.wDay = WORD(tm.tm_mday);
  t.wHour = WORD(tm.tm_hour);
  t.wMinute = WORD(tm.tm_min);
  t.wSecond = WORD(tm.tm_sec);
  return t;
}

void StampConfigTime(PrintPath* path, const SYSTEMTIME& now) {
  path->SetNumericAttribute(u"LastConfigTime", DWORD(now.wDay) | (DWORD(now.wHour) << 16), true);
  path->SetNumericAttribute(kLastConfigUtcAttribute, UtcSeconds(now), true);
}

// A stored identification still counts: stamped on this UTC day, less
// than six hours ago. Both the Part's day-and-hour word and the full time
// beside it must say so; a path that has only the word (an older store) is
// identified again.
bool IsFreshIdentification(const PrintPath& path, const SYSTEMTIME& now) {
  const DWORD word = path.GetNumericAttribute(u"LastConfigTime");
  const DWORD full = path.GetNumericAttribute(kLastConfigUtcAttribute);
  if (word == kAbsent || full == kAbsent) return false;
  const SYSTEMTIME stored = FromUtcSeconds(full);
  if (stored.wYear != now.wYear || stored.wMonth != now.wMonth || stored.wDay != now.wDay) return false;
  if ((word & 0xFFFF) != now.wDay || (word >> 16) != stored.wHour) return false;
  return now.wHour >= stored.wHour && DWORD(now.wHour - stored.wHour) < kReuseHours;
}

bool KeyHeld(int key) { return (GetKeyState(key) & 0x8000) != 0; }

bool ReadUserDword(const std::u16string& keyPath, const std::u16string& name, DWORD& value) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD type = 0, data = 0, size = sizeof data;
  const bool ok = RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<LPBYTE>(&data), &size) ==
                      ERROR_SUCCESS &&
                  type == REG_DWORD && size == sizeof data;
  RegCloseKey(key);
  if (ok) value = data;
  return ok;
}

std::u16string Format(const std::u16string& format, const std::u16string& argument) {
  std::vector<char16_t> out(format.size() + argument.size() + 64, 0);
  FormatInsertArguments(out.data(), out.size(), format.c_str(), 1, argument.c_str());
  return out.data();
}

struct DriverLanguages {
  std::u16string text;
  bool postScript = false, pcl3 = false, pcl5 = false, pcl6 = false;
};

// The driver key's VerifyPDL text and the queue's QuesAutoCreated; false
// when the queue cannot be opened.
bool ReadQueueLanguages(const char16_t* printerName, DriverLanguages& languages, bool& autoCreated) {
  HANDLE printer = nullptr;
  if (!printerName || !OpenPrinterW(const_cast<LPWSTR>(printerName), &printer, nullptr)) return false;
  {
    KalyPrintDriver driver(printer);
    std::u16string keyPath;
    HKEY key = nullptr;
    if (driver.GetDriverRegistryKey(keyPath) &&
        RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
      char16_t text[1024] = {};
      DWORD type = 0, size = sizeof text - sizeof(char16_t);
      if (RegQueryValueExW(key, u"VerifyPDL", nullptr, &type, reinterpret_cast<LPBYTE>(text), &size) ==
              ERROR_SUCCESS &&
          (type == REG_SZ || type == REG_EXPAND_SZ))
        languages.text.assign(text);
      RegCloseKey(key);
    }
  }
  const std::u16string& t = languages.text;
  languages.postScript = t.find(u"PostScript") != std::u16string::npos;
  languages.pcl3 = t.find(u"PCL3") != std::u16string::npos;
  languages.pcl5 = t.find(u"PCL5") != std::u16string::npos;
  languages.pcl6 = t.find(u"PCL6") != std::u16string::npos;
  DWORD type = 0, value = 0, needed = 0;
  autoCreated = GetPrinterDataW(printer, const_cast<LPWSTR>(u"QuesAutoCreated"), &type,
                                reinterpret_cast<LPBYTE>(&value), sizeof value, &needed) == ERROR_SUCCESS &&
                value != 0;
  ClosePrinter(printer);
  return true;
}

enum class Language { None, PostScript, Pcl3, Pcl5, Pcl6 };

bool Supports(const DriverLanguages& d, Language l) {
  switch (l) {
    case Language::PostScript: return d.postScript;
    case Language::Pcl3: return d.pcl3;
    case Language::Pcl5: return d.pcl5;
    case Language::Pcl6: return d.pcl6;
    default: return false;
  }
}

// The colour verdict of a matched language, with the user's (and, under a
// managed policy, the administrator's) monochrome override by printer name.
void StoreColourVerdict(PrintPath* path, const PdlInfo& pdl, bool policyInForce) {
  CDeviceRenderTypeHandler handler;
  const LONG render =
      handler.ResolveRenderType(-1, Wide(path->device.modelName), int(pdl.family), Wide(LowerAscii(pdl.version)));
  DWORD colour = render == kRenderColor ? 1 : 0;
  const std::u16string name = path->GetStringAttribute(u"PrinterName");
  if (!name.empty()) {
    DWORD value = 1;
    const std::u16string base = kJXPrintSettingsKey;
    if (ReadUserDword(base + u"\\MPL\\COLOR", name, value) && value == 0) colour = 0;
    value = 1;
    if (policyInForce && ReadUserDword(base + u"\\CustMPL\\COLOR", name, value) && value == 0) colour = 0;
  }
  path->SetNumericAttribute(u"QuesIsColorDevice", colour, true);
}

// The family rule for a device whose language list is known to be missing.
Language FamilyLanguage(const std::string& model, const DriverLanguages& driver) {
  const std::string lower = LowerAscii(model);
  if (lower.find("tovelin") != std::string::npos || lower.find("inkjet") != std::string::npos)
    return Language::Pcl3;
  if (lower.find("ravelin") != std::string::npos) {
    if (driver.postScript && lower.find("postscript") != std::string::npos) return Language::PostScript;
    return Language::Pcl5;
  }
  return Language::None;
}

}  // namespace

void SetShareLogonPrompt(ShareLogonPrompt prompt) { gShareLogon.store(prompt); }

DWORD ValidateWithDiscoveryService(HWND owner, PrintPath* path) {
  if (!path) return kValidationNoService;
  if (path->GetNumericAttribute(u"ValidateDevice") == 0) return kValidationOk;
  if (!path->GetStringAttribute(u"ExternalBidiConfigData").empty()) return kValidationOk;
  DiscoveryManager& manager = GetDiscoveryManager();
  if (manager.state() == 0) {
    manager.CreateDiscoveryServices();
    manager.ActivateDiscoveryServices();
  }
  DiscoveryServiceIntf* service = manager.FindDiscoveryService(path->discovery);
  if (!service || !service->IsActive()) return kValidationNoService;
  return service->Verify(owner, path);
}

bool ValidateDestination(PrintPath* path, HWND owner, DWORD* status, const char16_t* printerName, bool interactive) {
  hub::ExtensionRef ext(printerName);
  DWORD result = kValidationNoService;
  for (;;) {
    {
      WaitCursor wait;
      result = ValidateWithDiscoveryService(owner, path);
    }
    if (result != kValidationNeedsShareLogon || !interactive) break;
    ShareLogonPrompt prompt = gShareLogon.load();
    if (!prompt || prompt(owner, path->GetStringAttribute(u"Address"), ext.get()) != IDOK) break;
  }
  if (status) *status = result;
  return result == kValidationOk;
}

bool IdentifyDestinationDevice(PrintPath* path, const char16_t* printerName) {
  if (!path) return false;
  hub::ExtensionRef ext(printerName);
  SYSTEMTIME now{};
  GetSystemTime(&now);
  const int reason = ext ? ext->reason() : kReasonNone;
  if (!KeyHeld(VK_CONTROL) && !KeyHeld(VK_MENU) && reason != kReasonDocumentProperties &&
      reason != kReasonDeviceProperties && IsFreshIdentification(*path, now)) {
    StampConfigTime(path, now);
    path->SetNumericAttribute(u"NoBidiQuery", path->GetNumericAttribute(u"ChangeId"), false);
    return true;
  }
  if (!path->GetStringAttribute(u"ExternalBidiConfigData").empty()) return true;

  // The device record stays: a configurator that finds the device's
  // change count unchanged keeps the model and languages it holds.
  path->deviceConfigured = false;
  DestinationContext context(printerName ? printerName : u"");
  DWORD answer = kConfigureNotIdentified;
  bool asked = false;
  for (const GUID& id : std::vector<GUID>(path->configurators)) {
    ComponentIntf* made = nullptr;
    if (CreateComponent(id, &made, kComponentDeviceConfigurator) != kComponentOk || !made) continue;
    std::unique_ptr<ComponentIntf> owner(made);
    auto* configurator = dynamic_cast<DeviceConfigurator*>(made);
    if (!configurator) continue;
    configurator->SetDestinationContext(&context);
    answer = configurator->Configure(path);
    asked = true;
    if (answer == kConfigureDone) StampConfigTime(path, now);
    owner.reset();
    SetLastError(answer);
    if (path->deviceConfigured) break;
  }
  if (asked && answer != kConfigureDone && answer != kConfigureNoConnection && answer != kConfigureNotIdentified)
    return false;
  return VerifyDeviceVendor(path, Wide(path->device.modelName), printerName, false);
}

int VerifyPdl(PrintPath* path, HWND owner, const char16_t* printerName, bool interactive) {
  if (!path) return kPdlNotPossible;
  hub::ExtensionRef ext(printerName);
  DriverLanguages driver;
  bool autoCreated = false;
  if (!ReadQueueLanguages(printerName, driver, autoCreated)) return kPdlNotPossible;
  if (driver.text.empty()) return kPdlNotPossible;

  hub::ManagedPolicy* policy = ext ? ext->GetPolicy() : nullptr;
  const bool policyInForce = policy && policy->IsInForce(printerName, false);
  bool matched = false;
  for (const PdlInfo* pdl : path->device.pdls()) {
    Language found = Language::None;
    switch (pdl->family) {
      case kPdlFamilyPcl5:
        // A PCL entry of level 5 is not read as PCL 3.
        if (driver.pcl5)
          found = Language::Pcl5;
        else if (pdl->majorVersion != 5 && driver.pcl3)
          found = Language::Pcl3;
        break;
      case kPdlFamilyPcl6:
        if (driver.pcl6) found = Language::Pcl6;
        break;
      case kPdlFamilyPostScript: {
        if (driver.postScript) found = Language::PostScript;
        const std::string version = LowerAscii(pdl->version);
        if (version.find("version 3") != std::string::npos)
          path->SetNumericAttribute(u"QuesPSLanguageLevel", 3, true);
        else if (version.find("version 2") != std::string::npos)
          path->SetNumericAttribute(u"QuesPSLanguageLevel", 2, true);
        break;
      }
      case kPdlFamilyPcl3:
        if (driver.pcl3) found = Language::Pcl3;
        break;
      default: break;
    }
    if (found != Language::None && Supports(driver, found)) {
      matched = true;
      StoreColourVerdict(path, *pdl, policyInForce);
    }
  }
  if (matched) return kPdlPass;

  const DWORD pdlKnown = path->GetNumericAttribute(u"DV:PDL");
  if (pdlKnown == 0 && !path->device.modelName.empty() &&
      Supports(driver, FamilyLanguage(path->device.modelName, driver)))
    return kPdlPass;

  const std::u16string acceptance = u"IgnorePDLCheck" + driver.text;
  hub::SelectionSettings* settings = ext ? ext->selectionSettings() : nullptr;
  const DWORD level = settings ? settings->DeviceVerifyLevel() : 1;
  if (!path->GetStringAttribute(acceptance).empty() || level == 2) return kPdlPass;

  UINT message;
  if (path->GetNumericAttribute(u"DV:ModelName") == 1) {
    if (pdlKnown == kAbsent || pdlKnown != 0)
      message = kPdlMismatchRefusedString;
    else
      message = level == 1 ? kPdlMismatchQuestionString : kPdlMismatchRefusedString;
  } else if (path->deviceConfigured) {
    message = level == 1 ? kPdlMismatchQuestionString : kPdlMismatchRefusedString;
  } else {
    message = kDeviceNotIdentifiedString;
  }
  const bool question = message == kPdlMismatchQuestionString;

  if (autoCreated) {
    path->SetStringAttribute(acceptance, driver.text, true);
    return kPdlPass;
  }
  if (!interactive || IsSpoolerHostProcess()) {
    // Nobody can be asked: a mismatch that would be refused with a message
    // stays refused, and a question is let through for this job only, so
    // that no acceptance is stored that the user never gave.
    return question ? kPdlPass : kPdlRefused;
  }
  QPrint::ResourceLoader fallback;
  const QPrint::ResourceLoader* loader = ext ? ext->resourceLoader() : nullptr;
  if (!loader) loader = &fallback;
  const std::u16string text = Format(loader->LoadString(message), GetPrintPathDisplayString(*path));
  const std::u16string caption = loader->LoadString(kVerifyCaptionString);
  const UINT type = question ? (MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) : (MB_ICONERROR | MB_OK);
  const int answer = ShowQuessaMessageBox(owner, text.c_str(), caption.c_str(), type);
  if (question && answer == IDYES) {
    path->SetStringAttribute(acceptance, driver.text, true);
    return kPdlPass;
  }
  return kPdlRefused;
}

std::unique_ptr<PrintPath> ResolvePrintPathFromText(HWND owner, const std::u16string& text,
                                                    const std::u16string& printerName) {
  if (text.empty()) return nullptr;
  WaitCursor wait;
  return ResolveAddressThroughServices(text, u"", u"", printerName, owner);
}

std::unique_ptr<PrintPath> TakePrintPathFromHistory(const std::u16string& destination,
                                                    const std::u16string& profile) {
  hub::ExtensionRef ext(nullptr);
  std::u16string name = profile;
  if (ext) {
    hub::SelectionSettings* settings = ext->selectionSettings();
    if (!name.empty() && settings) settings->SetCurrentProfileName(name);
    if (name.empty()) name = ext->currentProfile();
  }
  if (!IsValidProfileName(name)) return nullptr;
  HKEY key = nullptr;
  const std::u16string keyPath = std::u16string(kJXPrintSettingsKey) + u"\\" + name + u"\\Target History";
  if (RegOpenKeyExW(HKEY_CURRENT_USER, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return nullptr;
  TargetHistory history(key, 0);
  RegCloseKey(key);
  history.Load();
  for (auto entry = history.entries().begin(); entry != history.entries().end(); ++entry) {
    if (history.GetEntryText(entry) != destination) continue;
    PrintPath* path = entry->Get();
    history.Detach(path);
    return std::unique_ptr<PrintPath>(path);
  }
  return nullptr;
}

}  // namespace QPrint
