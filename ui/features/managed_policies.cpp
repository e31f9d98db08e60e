// Managed print policies written into the engine's working settings, the
// live private devmode, the public DEVMODE and the feature items, so the tabs
// show the imposed choice. The settings model decodes each policy; this file
// only carries the decoded result over.
#include <string>

#include "foundation/queue_queries.h"
#include "foundation/user_printer_settings.h"
#include "settings/preconfig/print_policy.h"
#include "ui/features/jx_tree_view.h"
#include "ui/features/settings_fields.h"
#include "win32/spooler.h"
#include "win32/strings.h"

namespace {


bool ReadPrinterDword(HANDLE printer, const char16_t* name, DWORD* value) {
  DWORD type = 0, needed = 0, v = 0;
  if (!printer || GetPrinterDataW(printer, name, &type, reinterpret_cast<BYTE*>(&v), sizeof v, &needed) !=
                      ERROR_SUCCESS ||
      needed != sizeof v)
    return false;
  *value = v;
  return true;
}

}  // namespace

// The same value into the working settings, the engine's own copy (when a
// temporary engine works on the persistent engine's block) and, unless told
// otherwise, the live private devmode.
#define POLICY_WRITE(setter, offset, value, devmodeToo)                                          \
  do {                                                                                            \
    workingSettings().View().setter(offset, value);                                              \
    if (settingsBlock_ && settingsBlock_ != &working_) working_.View().setter(offset, value);    \
    if ((devmodeToo) && coreHelper_)                                                              \
      if (JXPrivateDevMode* pdm = coreHelper_->GetPrivateDevMode()) pdm->View().setter(offset, value); \
  } while (0)

void CJXTreeView::ApplyManagedPolicies() {
  ApplyManagedDuplexPolicy();
  SetDuplex(workingSettings().View().I16(treefield::kDuplex));
  ApplyManagedEconomodePolicy();
  ApplyManagedGrayscalePolicy();
  ApplyManagedTamberQACPolicy();
  ApplyManagedPrivatePrintPolicy();
  ApplyManagedOfficeInkPolicy();
}

void CJXTreeView::ApplyManagedDuplexPolicy() {
  JXPrivateDevMode* devmode = coreHelper_ ? coreHelper_->GetPrivateDevMode() : nullptr;
  HANDLE printer = Printer();
  if (!devmode || !printer) return;
  int on = 0, shortEdge = 0, locked = 0, lockedShortEdge = 0;
  {
    CJXQVAConfig config(printer, devmode);
    policies_.lastResult = config.GetManagedDuplex(&on, &shortEdge, &locked, &lockedShortEdge);
  }
  if (!policies_.lastResult) {
    // Without a policy the administrator's own duplex lock still holds.
    const int adminLock = GetLockedDuplexSetting(printer);
    if (adminLock == 0) return;
    const SHORT duplex =
        adminLock == 1 ? 1 : workingSettings().View().I16(treefield::kDuplex) == 3 ? SHORT(3) : SHORT(2);
    POLICY_WRITE(SetI16, treefield::kDuplex, duplex, true);
    return;
  }
  policies_.duplexLocked = locked ? 1 : 0;
  policies_.bindingLocked = lockedShortEdge ? 1 : 0;
  if (!on) {
    ForceSimplexPrinting();
    return;
  }
  policies_.duplexApplied = 1;
  DEVMODEW* publicDevmode = coreHelper_->GetDevMode();
  const SHORT duplex = shortEdge == 1 ? 3 : 2;
  POLICY_WRITE(SetI16, treefield::kDuplex, duplex, true);
  if (publicDevmode) publicDevmode->dmDuplex = duplex;
  POLICY_WRITE(SetU32, JXOffset::FlipPagesUp, duplex == 3 ? 1 : 0, true);
  if (duplex == 3) POLICY_WRITE(SetU32, JXOffset::Booklet, 0, true);
  coreHelper_->SetOptionByIndex(u"Duplex", duplex == 3 ? 2 : 1, -1, 1);
  int32_t error = 0;
  const int32_t unit = IsDuplexUnitAvailable(0, &error);
  if (error != kCoreFailed) {
    const DWORD manual = !unit && IsManualDuplexSupported() ? 1 : 0;
    POLICY_WRITE(SetU32, treefield::kManualDuplex, manual, true);
  }
}

void CJXTreeView::ApplyManagedEconomodePolicy() {
  JXPrivateDevMode* devmode = coreHelper_ ? coreHelper_->GetPrivateDevMode() : nullptr;
  HANDLE printer = Printer();
  if (!devmode || !printer) return;
  int on = 0, locked = 0;
  {
    CJXQVAConfig config(printer, devmode);
    policies_.lastResult = config.GetManagedEconomode(&on, &locked);
  }
  policies_.economodeOn = on;
  policies_.economodeLocked = locked;
  policies_.economodeApplied = policies_.lastResult ? 1 : 0;
  if (!policies_.lastResult) return;
  const bool economode = on == 1 && UpdateEconomodeAvailability() != 0;
  POLICY_WRITE(SetU32, JXOffset::EconoMode, economode ? 3 : 2, true);
  coreHelper_->SetOptionByIndex(PdlType() == kPdlPostScript ? u"JCLEconomode" : u"Economode", economode ? 1 : 0, -1, 1);
}

void CJXTreeView::ApplyNeutralGreysForGrayscale() {
  if (GetPrintContractLevel(Printer()) == 2) {
    SetNeutralGrays(u"Auto");
    return;
  }
  std::u16string ink;
  if (!ReadOption(PdlType() == kPdlPostScript ? u"JCLJXInkPdlGrayScale" : u"JXInkPdlGrayScale", &ink)) return;
  if (ink == u"HighQuality")
    SetNeutralGrays(u"4-Color");
  else if (ink == u"BlackInkOnly" || ink == u"NoCmd")
    SetNeutralGrays(u"BlackOnly");
}

void CJXTreeView::ApplyManagedGrayscalePolicy() {
  JXPrivateDevMode* devmode = coreHelper_ ? coreHelper_->GetPrivateDevMode() : nullptr;
  HANDLE printer = Printer();
  if (!devmode || !printer) return;
  int on = 0, locked = 0;
  {
    CJXQVAConfig config(printer, devmode);
    policies_.lastResult = config.GetManagedGrayscale(&on, &locked);
  }
  policies_.grayscaleOn = on;
  policies_.grayscaleLocked = locked;
  policies_.grayscaleApplied = policies_.lastResult ? 1 : 0;
  if (!policies_.lastResult) return;
  DEVMODEW* publicDevmode = coreHelper_->GetDevMode();
  const bool gray = on == 1;
  POLICY_WRITE(SetU32, treefield::kGrayscale, gray ? 1 : 0, true);
  POLICY_WRITE(SetI16, JXOffset::ColorMode, gray ? 1 : 2, true);
  if (publicDevmode) publicDevmode->dmColor = gray ? DMCOLOR_MONOCHROME : DMCOLOR_COLOR;
  if (gray)
    ApplyNeutralGreysForGrayscale();
  else
    SetNeutralGrays(u"Default");
  const bool monoDevice = gray && !IsColorDevice();
  POLICY_WRITE(SetU32, JXOffset::GrayscaleMode, monoDevice ? 3 : 2, true);
  coreHelper_->SetOptionByIndex(PdlType() == kPdlPostScript ? u"JCLJXPrintInGrayScale" : u"JXPrintInGrayScale",
                                monoDevice ? 1 : 0, -1, 1);
}

namespace {

// The text of a string of the resource module, or the English fallback.
std::u16string StringOr(CJXTreeView* engine, HANDLE printer, uint32_t id, const char16_t* fallback) {
  engine->CJXCommon::LoadResourceModule(printer);
  char16_t buffer[kResourceStringChars] = {};
  if (engine->resourceModule() && engine->LoadResourceString(id, buffer)) return buffer;
  return fallback;
}

}  // namespace

void CJXTreeView::ApplyManagedTamberQACPolicy() {
  JXPrivateDevMode* devmode = coreHelper_ ? coreHelper_->GetPrivateDevMode() : nullptr;
  HANDLE printer = Printer();
  if (!devmode || !printer) return;
  const char16_t* model = GetModelName().GetWideConst();
  if (!model || (_wcsicmp(model, u"JX RX5120 Color MFP") != 0 && _wcsicmp(model, u"JX RX5110 Color MFP") != 0)) return;
  OPTITEM* group = nullptr;
  if (coreHelper_->GetFeatureItem(u"PrintQualityGroup", &group, -1, 1) != kCoreOk || !group) return;
  int value = 0, locked = 0, locked103 = 0;
  {
    CJXQVAConfig config(printer, devmode);
    policies_.lastResult = config.GetManagedTamberQAC(&value, &locked, &locked103);
  }
  policies_.qacValue = value;
  policies_.qacLocked = locked;
  policies_.qacLocked103 = locked103;
  if (!policies_.lastResult) return;
  switch (value) {
    case 1:
    case 101:
      policies_.qacApplied =
          SelectPrintQualityGroupByValue(StringOr(this, printer, 6310, u"Professional").c_str()) == kCoreOk;
      break;
    case 2:
    case 102:
      policies_.qacApplied =
          SelectPrintQualityGroupByValue(StringOr(this, printer, 7313, u"General office").c_str()) == kCoreOk;
      break;
    case 3:
    case 103:
      POLICY_WRITE(SetU32, treefield::kGrayscale, 1, true);
      policies_.qacApplied = 1;
      break;
    default:
      policies_.qacApplied = 0;
  }
}

void CJXTreeView::ApplyManagedPrivatePrintPolicy() {
  JXPrivateDevMode* devmode = coreHelper_ ? coreHelper_->GetPrivateDevMode() : nullptr;
  HANDLE printer = Printer();
  if (!devmode || !printer) return;
  DWORD disabled = 0;
  if (IsQuessaPrinter(printer) && ReadPrinterDword(printer, u"QuesDisableJobRetention", &disabled) && disabled == 1)
    return;
  int mode = 0, rule = 0, pin = -1, locked = 0, pinFlag = 0, encryption = 0;
  {
    CJXQVAConfig config(printer, devmode);
    policies_.lastResult = config.GetManagedPrivatePrint(&mode, &rule, &pin, &locked, &pinFlag, &encryption);
  }
  policies_.privatePrintMode = mode;
  policies_.privatePrintLocked = locked;
  policies_.privatePrintApplied = policies_.lastResult ? 1 : 0;
  if (!policies_.lastResult) return;
  if (mode >= 0 && mode <= 4) POLICY_WRITE(SetU32, treefield::kJobStorageMode, static_cast<DWORD>(mode), true);
  JXBlock settings = workingSettings().View();
  if (rule == 2) {
    POLICY_WRITE(SetU32, JXOffset::PinRequired, 0, true);
    if (settings.U32(JXOffset::Encrypted) == 0) POLICY_WRITE(SetU32, JXOffset::Encrypted, 1, true);
    if (settings.U32(JXOffset::EncryptionHandling) == 0)
      POLICY_WRITE(SetU32, JXOffset::EncryptionHandling, 1, true);
  } else if (rule == 1) {
    POLICY_WRITE(SetU32, JXOffset::Encrypted, 0, true);
    POLICY_WRITE(SetU32, JXOffset::EncryptionHandling, 0, true);
    POLICY_WRITE(SetU32, JXOffset::PinRequired, 1, true);
    // The render side reads the PIN for the job-storage lines from here.
    if (pin != -1) POLICY_WRITE(SetI32, treefield::kPin, pin, true);
  } else {
    POLICY_WRITE(SetU32, JXOffset::PinRequired, 0, true);
    POLICY_WRITE(SetU32, JXOffset::Encrypted, 0, true);
    POLICY_WRITE(SetU32, JXOffset::EncryptionHandling, 0, true);
  }
}

void CJXTreeView::ApplyManagedOfficeInkPolicy() {
  policies_.officeInkApplied = 0;
  JXPrivateDevMode* devmode = coreHelper_ ? coreHelper_->GetPrivateDevMode() : nullptr;
  HANDLE printer = Printer();
  if (!devmode || !printer) return;
  if (GetPrintContractLevel(printer) == 2) {
    int on = 0, locked = 0;
    int applies = 0;
    {
      CJXQVAConfig config(printer, devmode);
      applies = config.GetManagedEconomode(&on, &locked);
    }
    if (applies && on == 1 && UpdateEconomodeAvailability() != 0 &&
        SelectPrintQualityGroupByValue(u"Economode") == kCoreOk)
      policies_.officeInkApplied = 1;
    policies_.economodeLocked = locked;
    return;
  }
  int value = 0, locked = 0;
  int applies = 0;
  {
    CJXQVAConfig config(printer, devmode);
    applies = config.GetManagedOfficeInkSetting(&value, &locked);
  }
  if (!applies || value == 0) return;
  policies_.officeInkValue = value;
  policies_.officeInkLocked = locked;
  OPTITEM* group = nullptr;
  if (coreHelper_->GetFeatureItem(u"PrintQualityGroup", &group, -1, 1) != kCoreOk || !group) return;
  auto select = [&](uint32_t first, const char16_t* firstText, uint32_t second, const char16_t* secondText) {
    if (SelectPrintQualityGroupByValue(StringOr(this, printer, first, firstText).c_str()) == kCoreOk) return true;
    return SelectPrintQualityGroupByValue(StringOr(this, printer, second, secondText).c_str()) == kCoreOk;
  };
  switch (value) {
    case 1:
    case 101:
      POLICY_WRITE(SetU32, treefield::kGrayscale, 1, true);
      if (value == 101) policies_.qacLocked103 = 1;
      policies_.officeInkApplied = 1;
      break;
    case 2:
    case 102:
      policies_.officeInkApplied = select(7313, u"General office", 878, u"Draft") ? 1 : 0;
      break;
    case 3:
    case 103:
      policies_.officeInkApplied = select(6310, u"Professional", 519, u"Normal") ? 1 : 0;
      break;
    default:
      break;
  }
}

void CJXTreeView::ApplyDisableColorPolicy() {
  HANDLE printer = Printer();
  if (!coreHelper_ || !printer) return;
  DWORD value = 0;
  bool read = false;
  {
    PrintPolicyHelper reader(printer);
    read = reader.GetPolicyDwordById(QuesDisableColor, &value);
  }
  const bool guardClear = workingSettings().View().U32(JXOffset::ColorPageOpened) == 0;
  bool impose = false;
  if (read && (value & 0xFFFF) != 0 && guardClear) {
    impose = true;
    policies_.colorProhibited = 1;
  }
  if (policies_.grayscaleLocked || policies_.grayscaleOn) impose = true;
  if (impose) {
    POLICY_WRITE(SetU32, treefield::kGrayscale, 1, true);
    POLICY_WRITE(SetI16, JXOffset::ColorMode, 1, true);
  } else if (read && (value >> 16) != 0 && guardClear) {
    POLICY_WRITE(SetU32, treefield::kGrayscale, 0, true);
    POLICY_WRITE(SetI16, JXOffset::ColorMode, 2, true);
  }
  ApplyGrayscaleToColorMode();
}

void CJXTreeView::StoreManagedPolicyVersion() {
  JXPrivateDevMode* devmode = coreHelper_ ? coreHelper_->GetPrivateDevMode() : nullptr;
  HANDLE printer = Printer();
  if (!devmode || !printer) return;
  int version = 0;
  int read = 0;
  {
    CJXQVAConfig config(printer, devmode);
    read = config.GetManagedPolicyVersion(&version);
  }
  if (read) POLICY_WRITE(SetU32, JXOffset::PolicyVersion, static_cast<DWORD>(version), true);
}

#undef POLICY_WRITE
