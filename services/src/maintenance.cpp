// The maintenance commands of the page: the maintenance jobs of the
// maintenance module, the cartridge-type page, the base alignment and
// cleaning flows, the configuration page, and the family's own wizards.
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

int CPrinterServices::SendMaintenanceJob(int job, int nameId) {
  try {
    if (!IsValid()) return 0;
    std::u16string name = Text(nameId, nullptr);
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

// The pages of the family's own wizards.
int CPrinterRavelin::CalibrateDevice(HWND page) {
  try {
    if (warnBeforeMaintenance_) {
      const int warned = ShowMessage(page, 85);
      if (Ends(warned)) return warned;
    }
    if (platform::EqualsNoCase(std::u16string_view(alignmentKind_), u"AlignSemi")) return AlignWithScanner(page);
    for (;;) {
      int answer = ShowMaintenancePage(page, 227);
      if (Ends(answer)) return answer;
      if (SendMaintenanceJob(14, 149) != 1) return 106;
      answer = ShowMaintenancePage(page, 456);
      if (answer != 226) return answer;
    }
  } catch (...) {
    return 106;
  }
}

// A device that reads its alignment page on the scanner glass: the person
// says which cartridges are in, may print the alignment page, then follows
// the steps at the device, which does the alignment itself.
int CPrinterRavelin::AlignWithScanner(HWND page) {
  int answer = ShowMaintenancePage(page, 289);
  if (Ends(answer)) return answer;
  answer = ShowMaintenancePage(page, 426);
  if (answer != 362) return answer;
  return ShowMaintenancePage(page, 427);
}

int CPrinterRavelin::OnWizardChoice() {
  // Print Page: the alignment page of the cartridges the person named.
  return alignmentPageRequested_ == 1 ? PrintAlignmentPage(nullptr) == 1 : 1;
}

int CPrinterRavelin::CleanPrintCartridges(HWND page) {
  try {
    LoadCleaningJobs();
    if (warnBeforeMaintenance_) {
      const int warned = ShowMessage(page, 85);
      if (Ends(warned)) return warned;
    }
    for (;;) {
      int answer = ShowMaintenancePage(page, 222);
      if (Ends(answer)) return answer;
      // Each level's job, then the page that shows its result.
      const int steps[3] = {220, 221, 219};
      for (int level = 0; level < 3; ++level) {
        if (!SendCleaningLevel(level)) return 106;
        answer = ShowMaintenancePage(page, steps[level]);
        if (Ends(answer) || answer == 225) return answer;
      }
      if (answer == 200) continue;
      if (warnBeforeMaintenance_) return ShowMessage(page, 85);
      return answer;
    }
  } catch (...) {
    return 106;
  }
}

int CPrinterRavelin::SendCleaningLevel(int level) {
  if (!IsValid() || level < 0 || level > 2) return 0;
  const int name = level < 2 ? 61 : 91;
  for (int i = 0; i < 3; ++i)
    if (const int job = cleaningJobs_[1 + 3 * level + i]) SendMaintenanceJob(job, name);
  return SendMaintenanceJob(cleaningJobs_[0], name);
}

bool CPrinterRavelin::LoadCleaningJobs() {
  for (uint16_t& job : cleaningJobs_) job = 0;
  char16_t** texts = nullptr;
  int32_t count = 0;
  const bool read =
      common_.featureList().GetOptionKeywords(coreHelper_, this, u"JXCleaningFilesData", &texts, &count, 0) == 0 &&
      texts && count == 4;
  if (read) {
    for (int t = 0; t < 4; ++t) {
      const std::u16string text = texts[t] ? texts[t] : u"";
      int taken = 0;
      size_t at = text.find(u'_');
      while (at != std::u16string::npos) {
        const size_t next = text.find(u'_', at + 1);
        const std::u16string token = text.substr(at + 1, next == std::u16string::npos ? next : next - at - 1);
        at = next;
        uint32_t number = 0;
        for (char16_t c : token)
          if (c >= u'0' && c <= u'9') number = number * 10 + (c - u'0');
        if (t == 0) {
          cleaningJobs_[0] = uint16_t(number);  // the last number counts
        } else if (taken < 3) {
          cleaningJobs_[1 + 3 * (t - 1) + taken] = uint16_t(number);
        }
        ++taken;
      }
    }
  }
  FreePointerArray(reinterpret_cast<void**>(texts), count);
  return read;
}

int CPrinterRavelin::PrintAlignmentPage(HWND) {
  if (cartridgeKind_ < 1 || cartridgeKind_ > 5) return 0;
  return SendMaintenanceJob(12, 149);
}
