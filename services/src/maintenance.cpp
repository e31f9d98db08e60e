// The maintenance commands of the page: the maintenance jobs of the
// maintenance module, the cartridge-type page, the base alignment and
// cleaning flows and the configuration page.
#include <cstring>
#include <string>

#include "foundation/byte_codec.h"
#include "foundation/driver_files.h"
#include "foundation/feature_list.h"
#include "foundation/vorla_ini_helper.h"
#include "platform/text.h"
#include "pml.h"
#include "printer_services.h"
#include "services_module.h"
#include "settings/coreui/oem_cui_core_helper.h"
#include "wizard_pages.h"

using services::Ends;

namespace {

constexpr const char16_t kCartridgeFeature[] = u"JXConfigureCartridgeOption";
constexpr WORD kMaintenanceJobType = 275;

}  // namespace

const BYTE* CPrinterServices::LoadMaintenanceJob(int job, DWORD* size) {
  if (size) *size = 0;
  if (!maintenanceModule_) return nullptr;
  HRSRC found = FindResourceExW(maintenanceModule_, MAKEINTRESOURCEW(kMaintenanceJobType), MAKEINTRESOURCEW(job),
                                MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL));
  if (!found) return nullptr;
  const DWORD bytes = SizeofResource(maintenanceModule_, found);
  HGLOBAL data = LoadResource(maintenanceModule_, found);
  const void* locked = data ? LockResource(data) : nullptr;
  if (!locked) return nullptr;
  if (size) *size = bytes;
  return static_cast<const BYTE*>(locked);
}

namespace {

// A row label names the job, but the queue shows document names as they
// stand: a single "&" marks the label's mnemonic and goes, "&&" is an "&".
std::u16string WithoutMnemonic(const std::u16string& text) {
  std::u16string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'&') {
      if (i + 1 < text.size() && text[i + 1] == u'&') out += u'&', ++i;
      continue;
    }
    out += text[i];
  }
  return out;
}

}  // namespace

int CPrinterServices::PrintAlignmentPage(HWND) { return SendMaintenanceJob(12, 149); }
int CPrinterServices::FinishAlignment(HWND) { return SendMaintenanceJob(13, 90); }
int CPrinterServices::StartCleaning(HWND) { return SendMaintenanceJob(2, 61); }
int CPrinterServices::ContinueCleaning(HWND) { return SendMaintenanceJob(4, 91); }

int CPrinterServices::SendMaintenanceJob(int job, int nameId) {
  try {
    if (!IsValid()) return 0;
    std::u16string name = WithoutMnemonic(Text(nameId, nullptr));
    if (name.empty()) name = Text(88, u"Maintenance");
    name = name.substr(0, 63);
    DWORD size = 0;
    const BYTE* bytes = LoadMaintenanceJob(job, &size);
    if (!bytes || size == 0) return 0;
    return SendRawJob(printerName_, bytes, bytes + size, name.c_str());
  } catch (...) {
    return 0;
  }
}

void CPrinterServices::LoadMaintenanceModule(OEMUIPSPARAM* param) {
  try {
    if (maintenanceModule_ || !param) return;
    HANDLE printer = coreHelper_ ? coreHelper_->GetPrinterHandle() : nullptr;
    if (!printer) return;
    char16_t file[CVorlaIniHelper::kMinOutput + 1] = u"TOVSIB38.DLL";
    CVorlaIniHelper ini;
    if (ini.Open(printer)) ini.GetComponentFileName(file, u"TOVSIB38.DLL", u"Component_R_E");
    file[CVorlaIniHelper::kMinOutput] = 0;
    // Only the driver's own file of that bare name (the loader every
    // driver module goes through).
    maintenanceModule_ = LoadDriverModule(printer, file);
  } catch (...) {
  }
}

int CPrinterServices::GetCartridgeKind() {
  char keyword[64] = {};
  if (!GetDriverSetting("JXConfigureCartridgeOption", keyword)) return 0;
  keyword[sizeof keyword - 1] = 0;
  const std::u16string option(keyword, keyword + std::strlen(keyword));
  static constexpr const char16_t* kKinds[] = {u"TriColorCartridge", u"BlackColorCartridge", u"PhotoColorCartridge",
                                               u"BlackTriColorCartridge", u"PhotoTriColorCartridge"};
  for (int i = 0; i < 5; ++i)
    if (platform::EqualsNoCase(std::u16string_view(option), kKinds[i])) return i + 1;
  return 0;
}

void CPrinterServices::FillCartridgeList(HWND page) {
  HWND combo = GetDlgItem(page, 356);
  char16_t** names = nullptr;
  int32_t count = 0;
  if (!combo || !coreHelper_ || coreHelper_->EnumOptionDisplayNames(kCartridgeFeature, &names, &count, 0) != 0 ||
      !names) {
    FreePointerArray(reinterpret_cast<void**>(names), count);
    return;
  }
  int32_t current = -1;
  coreHelper_->GetOptionIndex(kCartridgeFeature, &current, -1, 0);
  for (int32_t i = 0; i < count; ++i) {
    if (!names[i]) continue;
    const LRESULT item = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(names[i]));
    SendMessageW(combo, CB_SETITEMDATA, WPARAM(item), LPARAM(i));
    if (i == current) SendMessageW(combo, CB_SETCURSEL, WPARAM(item), 0);
  }
  FreePointerArray(reinterpret_cast<void**>(names), count);
}

int CPrinterServices::ApplyCartridgeChoice(HWND page) {
  HWND combo = GetDlgItem(page, 356);
  const LRESULT item = combo ? SendMessageW(combo, CB_GETCURSEL, 0, 0) : CB_ERR;
  if (item != CB_ERR && coreHelper_) {
    const LRESULT index = SendMessageW(combo, CB_GETITEMDATA, WPARAM(item), 0);
    if (index != CB_ERR) coreHelper_->SetOptionByIndex(kCartridgeFeature, int32_t(index), -1, 0);
  }
  return GetCartridgeKind();
}

int CPrinterServices::PrintConfigurationPage(HWND page) {
  try {
    if (warnBeforeMaintenance_) {
      const int warned = ShowMessage(page, 85);
      if (Ends(warned)) return warned;
    }
    const int answer = ShowMaintenancePage(page, 440);
    if (!Ends(answer) && !SendMaintenanceJob(17, 227)) return 106;
    return answer;
  } catch (...) {
    return 106;
  }
}

int CPrinterServices::CalibrateDevice(HWND page) {
  try {
    if (warnBeforeMaintenance_) {
      const int warned = ShowMessage(page, 85);
      if (Ends(warned)) return warned;
    }
    int answer = ShowMaintenancePage(page, 227);
    if (Ends(answer)) return answer;
    if (PrintAlignmentPage(page) != 1) return 106;
    for (;;) {
      answer = ShowMaintenancePage(page, 228);
      if (Ends(answer)) return answer;
      if (SendAlignmentSelections(page) != 1 || FinishAlignment(page) != 1) return 106;
      answer = ShowMaintenancePage(page, 229);
      if (answer != 226) return answer;
    }
  } catch (...) {
    return 106;
  }
}

int CPrinterServices::CleanPrintCartridges(HWND page) {
  try {
    if (warnBeforeMaintenance_) {
      const int warned = ShowMessage(page, 85);
      if (Ends(warned)) return warned;
    }
    for (;;) {
      int answer = ShowMaintenancePage(page, 230);
      if (Ends(answer)) return answer;
      if (!StartCleaning(page)) return 106;
      answer = ShowMaintenancePage(page, 236);
      if (answer == 200) {
        if (cleaningRepeat_) return 200;
        continue;
      }
      if (answer != 241) return answer;
      if (cleaningRepeat_ != 1) return 241;
      int warned = 0;
      if (warnBeforeMaintenance_) {
        warned = ShowMessage(page, 85);
        if (Ends(warned)) return warned;
      }
      if (!ContinueCleaning(page)) return 106;
      return warnBeforeMaintenance_ ? warned : 241;
    }
  } catch (...) {
    return 106;
  }
}
