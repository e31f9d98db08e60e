// The installable options the device's answers decide: memory, duplex unit,
// hard disk with job retention and secure printing, the multiple-originals
// (Replex) support; the option selection they share and the item hiding
// and revalidation the Device Settings tree asks for.
#include <cstring>
#include <string_view>

#include "bidi/bidi_cache.h"
#include "bidi/printer_handle_utils.h"
#include "foundation/byte_codec.h"
#include "platform/text.h"
#include "settings/preconfig/dmc_store.h"
#include "ui/autoconfig/cbidi.h"
#include "win32/spooler.h"
#include "win32/strings.h"
#include "win32/unidrv_oemui.h"
#include "win32/unidrv_ui.h"

using std::u16string;

namespace {

bool MeansInstalled(std::u16string_view option) {
  return platform::EqualsNoCase(option, u"TRUE") || platform::EqualsNoCase(option, u"INSTALLED");
}

// The administrator locks job retention with exactly this word.
bool JobRetentionLockedByAdministrator(HANDLE printer) {
  u16string value;
  return printer && GetPrinterDataExStringAlloc(printer, kDMCPhysicalKey, u"JobRetention", value) &&
         value == u"Disabled";
}

void WriteQuesDisableJobRetention(HANDLE printer, DWORD value) {
  SetPrinterDataW(printer, u"QuesDisableJobRetention", REG_DWORD, reinterpret_cast<BYTE*>(&value), sizeof value);
}

// A model on which a RAM disk never stands in for a hard disk: the family's
// oldest colour model, whose RAM disk cannot hold stored jobs.
constexpr const char16_t kRamDiskExcludedModel[] = u"TOV Color 2200";

}  // namespace

int SelectOptionByIndex(IJXCoreUIHelper* helper, const char16_t* feature, int index) {
  if (!helper) return kCoreFailed;
  OPTITEM* item = nullptr;
  const int rc = helper->GetFeatureItem(feature, &item, -1, 0);
  if (rc != kCoreOk) return rc;
  if (!item || !item->pOptType || index < 0 || index >= int(item->pOptType->Count)) return kCoreFailed;
  OPTPARAM& option = item->pOptType->pOptParam[index];
  const bool warned = (option.Flags & OPTPF_OVERLAY_WARNING_ICON) != 0;
  if (warned) option.Flags = BYTE(option.Flags & ~OPTPF_OVERLAY_WARNING_ICON);
  if (index != item->Sel) {
    const LONG previous = item->Sel;
    item->Sel = index;
    item->Flags |= OPTIF_CHANGED;
    helper->ApplyOptItemSelection(item, previous, OEMCUIP_PRNPROP);
  }
  if (warned) option.Flags = BYTE(option.Flags | OPTPF_OVERLAY_WARNING_ICON);
  return kCoreOk;
}

void CBIDI::SetInstalledState(const char16_t* feature, int installed) {
  IJXCoreUIHelper* helper = coreHelper();
  if (!helper) return;
  char16_t* current = nullptr;
  if (helper->GetOption(feature, &current, -1, 0) != kCoreOk || !current) {
    delete[] current;
    return;
  }
  const bool on = MeansInstalled(current);
  delete[] current;
  if (on && !installed) SelectOptionByIndex(helper, feature, 0);
  if (!on && installed) SelectOptionByIndex(helper, feature, 1);
}

// ---- memory ----

void CBIDI::UpdateMemory(int apply) {
  if (!apply) {
    WriteBidiDword(u"hrMemorySize", kBidiUnknownNumber);
    return;
  }
  DWORD kilobytes = 0;
  if (ReadUsableDword(u"hrMemorySize", &kilobytes)) ApplyInstalledMemory(kilobytes);
}

void CBIDI::ApplyInstalledMemory(DWORD kilobytes) {
  const bool postScript = PdlType() == kPdlPostScript;
  const char16_t* feature = postScript ? u"InstalledMemory" : u"Memory";
  std::vector<u16string> keywords;
  if (!OptionKeywords(feature, &keywords)) return;
  if (postScript && !keywords.empty() && platform::EqualsNoCase(keywords.back(), u"HelpIndex")) keywords.pop_back();
  if (keywords.size() > 256) keywords.resize(256);
  if (keywords.empty()) return;
  std::vector<int> sizes;
  for (const u16string& keyword : keywords) {
    char* ansi = nullptr;
    int first = 0, last = 0;
    if (ConvertWideToMultiByte(keyword.c_str(), &ansi, CP_ACP) && ansi) ParseNumericRange(ansi, &first, &last);
    delete[] ansi;
    sizes.push_back(first);
  }
  const int megabytes = int(kilobytes / 1024);
  const int count = int(sizes.size());
  int index = count - 1;
  if (megabytes <= sizes[0]) {
    index = 0;
  } else {
    for (int i = 0; i + 1 < count; ++i)
      if (sizes[i] <= megabytes && megabytes < sizes[i + 1]) {
        index = i;
        break;
      }
  }
  SelectOptionByIndex(coreHelper(), feature, index);
}

// ---- duplex unit ----

void CBIDI::UpdateDuplexUnit(int apply) {
  if (!apply) {
    for (const char16_t* name : {u"prtMediaPathType2", u"DEFAULT-DUPLEX-MODE", u"prtConsoleLocalization"})
      WriteBidiDword(name, kBidiUnknownNumber);
    return;
  }
  if (IJXCoreUIHelper* helper = coreHelper()) {
    char16_t* option = nullptr;
    const int rc = helper->GetOption(u"AutoConfiguration", &option, -1, 0);
    delete[] option;
    if (rc == kCoreNotFound) return;
  }
  std::vector<BYTE> path;
  if (!ReadBidi(u"prtMediaPathType2", &path)) return;
  bool installed = false;
  bool decided = false;
  if (IsUsableBidiAnswer(path.data(), DWORD(path.size()))) {
    DWORD kind = 0;
    std::memcpy(&kind, path.data(), std::min<size_t>(4, path.size()));
    HANDLE printer = coreHelper() ? coreHelper()->GetPrinterHandle() : printer_;
    if (!(GetPrintContractLevel(printer) == 2 && kind == 5)) {
      installed = true;
      decided = true;
    }
  }
  if (!decided) {
    if (status_ != kBidiAnswersChecked && IsQuessaQueue()) {
      // The queue may be bound to any device: assume the unit rather than
      // take duplex away, and say so where the print path reads it.
      installed = true;
      DWORD value = 3;
      WriteBidiDword(u"prtMediaPathType2", value);
      SetPrinterDataExW(printer_, kBidiCacheKey, u"prtMediaPathType2", REG_DWORD, reinterpret_cast<BYTE*>(&value),
                        sizeof value);
    } else {
      std::vector<BYTE> mode;
      DWORD value = kBidiUnknownNumber;
      if (ReadBidi(u"DEFAULT-DUPLEX-MODE", &mode) && mode.size() >= 4) std::memcpy(&value, mode.data(), 4);
      installed = ReadBidi(u"DEFAULT-DUPLEX-MODE", nullptr) && value != kBidiUnknownNumber;
    }
  }
  SetInstalledState(u"DuplexUnit", installed ? 1 : 0);
}

// ---- storage ----

void CBIDI::UpdateHardDisk(int apply) {
  const char16_t* names[] = {u"hrDiskStorageMedia2", u"hrDiskStorageMedia3", u"hrDiskStorageMedia4"};
  if (!apply) {
    for (const char16_t* name : names) WriteBidiDword(name, kBidiUnknownNumber);
    return;
  }
  bool found = false, answered = false;
  const bool quessa = IsQuessaQueue();
  for (const char16_t* name : names) {
    if (found) break;
    std::vector<BYTE> data;
    if (!ReadBidi(name, &data) || data.empty()) continue;
    // The unknown value a run stores for a silent device is no answer: such
    // a device keeps job retention available.
    if (!IsUsableBidiAnswer(data.data(), DWORD(data.size()))) continue;
    answered = true;
    DWORD kind = 0;
    std::memcpy(&kind, data.data(), std::min<size_t>(4, data.size()));
    if (kind == 3) {
      found = true;
    } else if (kind == 8 && quessa) {
      DWORD kilobytes = 0;
      if (ReadUsableDword(u"hrMemorySize", &kilobytes) && kilobytes / 1024 >= 64) {
        char16_t* model = GetPrinterModelName(printer_);
        const bool excluded = model && platform::EqualsNoCase(std::u16string_view(model), kRamDiskExcludedModel);
        delete[] model;
        if (!excluded) found = true;
      }
    }
  }
  const int32_t productClass = GetProductClass();
  if (productClass == 3 || productClass == 1) found = true;
  SetInstalledState(u"PrinterHardDisk", found ? 1 : 0);
  const bool retention = answered ? found : true;
  HANDLE printer = coreHelper() ? coreHelper()->GetPrinterHandle() : printer_;
  if (JobRetentionLockedByAdministrator(printer ? printer : printer_)) return;
  SetInstalledState(u"JobRetention", retention ? 1 : 0);
  SetInstalledState(u"SecurePrinting", retention ? 1 : 0);
  if (quessa) WriteQuesDisableJobRetention(printer_, retention ? 0 : 1);
}

void CBIDI::UpdateJobRetentionFromPreconfiguration() {
  u16string value;
  if (!GetPrinterDataExStringAlloc(printer_, kDMCPhysicalKey, u"PrinterHardDisk", value)) {
    std::u16string option;
    if (!ReadOption(u"PrinterHardDisk", &option)) return;
    value = option;
  }
  if (IsQuessaQueue()) WriteQuesDisableJobRetention(printer_, MeansInstalled(value) ? 0 : 1);
}

// ---- multiple originals ----

void CBIDI::UpdateReplexSetting(int apply) {
  std::vector<BYTE> support;
  const bool read = ReadBidi(u"COLLATE-ORIGINALS-SUPPORT", &support) && !support.empty();
  DWORD changed = 0;
  if (!apply) {
    BidiCache cache(printer_);
    if (read) cache.SetValue(u"C-O-S-Previous", support.data(), 1, REG_BINARY);
    const BYTE one = 1;
    cache.SetValue(u"COLLATE-ORIGINALS-SUPPORT", &one, 1, REG_BINARY);
  } else {
    changed = read ? 1 : 0;
  }
  if (IsQuessaQueue()) WriteBidiDword(u"QuesUpdateReplexSetting", changed);
}

// ---- revalidation and hiding ----

void CBIDI::RevalidateJobRetentionItems() {
  IJXCoreUIHelper* helper = coreHelper();
  if (!helper) return;
  HANDLE printer = helper->GetPrinterHandle() ? helper->GetPrinterHandle() : printer_;
  OPTITEM* item = nullptr;
  if (!JobRetentionLockedByAdministrator(printer) && helper->GetFeatureItem(u"JobRetention", &item, -1, 0) == kCoreOk)
    ReselectUnconstrainedOptions(item);
  item = nullptr;
  if (helper->GetFeatureItem(u"DeviceIsReplex", &item, -1, 0) == kCoreOk) ReselectUnconstrainedOptions(item);
}

void CBIDI::ReselectUnconstrainedOptions(_OPTITEM* item) {
  IJXCoreUIHelper* helper = coreHelper();
  if (!helper || !item || !item->pOptType) return;
  int count = int(item->pOptType->Count);
  if (PdlType() == kPdlPostScript) --count;
  const LONG original = item->Sel;
  bool originalAllowed = false;
  for (int i = 0; i < count; ++i) {
    if (item->pOptType->pOptParam[i].Flags & OPTPF_OVERLAY_WARNING_ICON) continue;
    const LONG previous = item->Sel;
    item->Flags |= OPTIF_CHANGED;
    item->Sel = i;
    helper->ApplyOptItemSelection(item, previous, OEMCUIP_PRNPROP);
    if (i == original) originalAllowed = true;
  }
  // Walking the options re-evaluates every constraint; the person's choice
  // comes back when it is still allowed, else the last allowed one stays.
  if (originalAllowed && item->Sel != original &&
      !(item->pOptType->pOptParam[original].Flags & OPTPF_OVERLAY_WARNING_ICON)) {
    const LONG previous = item->Sel;
    item->Flags |= OPTIF_CHANGED;
    item->Sel = original;
    helper->ApplyOptItemSelection(item, previous, OEMCUIP_PRNPROP);
  }
}

void CBIDI::HideInstallableOptionItems() {
  IJXCoreUIHelper* helper = coreHelper();
  if (!helper) return;
  for (const char16_t* feature : {u"JXInstallableTrayFeatureName", u"JXInstallableTraySize", u"JXInstallableTrayName",
                                  u"JXInstallableHCO", u"CNInstallableHCO", u"SHInstallableHCO",
                                  u"JXInstallableFinisher"})
    helper->HideFeature(feature, -1, OEMCUIP_PRNPROP);
  if (IsQuessaQueue())
    for (const char16_t* feature : {u"JXMOutputBinHCOMap", u"JXMOutputBinHCOPMLMap", u"JXOutputBinPMLRange",
                                    u"CNMOutputBinHCOMap", u"SHMOutputBinHCOMap"})
      helper->HideFeature(feature, -1, OEMCUIP_PRNPROP);
}

void CBIDI::ReleaseOptionBuffers() {
  for (char16_t*& text : phdModels_) {
    delete[] text;
    text = nullptr;
  }
  for (char16_t*& text : phdOptions_) {
    delete[] text;
    text = nullptr;
  }
  for (char16_t*& text : trayModels_) {
    delete[] text;
    text = nullptr;
  }
}
