// The finishing side of a run: which keyword family the device belongs to
// (the product class), the finishers and partner units the device reports by
// code, and the standard routine of the other devices.
#include <cstring>
#include <map>
#include <new>
#include <string_view>

#include "bidi/accessory_tables.h"
#include "bidi/bidi_cache.h"
#include "bidi/printer_handle_utils.h"
#include "foundation/printer_port.h"
#include "platform/text.h"
#include "settings/preconfig/finishing_accessories.h"
#include "ui/autoconfig/cbidi.h"
#include "ui/core/base/paper_helpers.h"
#include "win32/unidrv_oemui.h"

using std::u16string;

namespace {

bool Contains(const u16string& text, const char16_t* part) { return text.find(part) != u16string::npos; }

u16string Numbered(const char16_t* format, int n) { return format + platform::FromUtf8(std::to_string(n)); }

}  // namespace

// Picks the option that stands for "not fitted" by its keyword, ignoring case. The first such
// option in list order wins, so {"A", "FALSE", "NONE"} gives 1. An empty list, or one without such
// a keyword, gives 0, which a caller cannot tell from a match on the first option.
int NoneOptionIndex(const std::vector<u16string>& keywords) {
  for (size_t i = 0; i < keywords.size(); ++i)
    for (const char16_t* none : {u"NONE", u"NOTINSTALLED", u"FALSE"})
      if (platform::EqualsNoCase(keywords[i], none)) return int(i);
  return 0;
}

// A missing helper or a null argument returns kCoreFailed and leaves the option as it was.
// OEMCUIP_PRNPROP addresses the printer's properties, not a document's settings.
int CBIDI::SelectFinishingOption(const char16_t* feature, const char16_t* option) {
  IJXCoreUIHelper* helper = coreHelper();
  if (!helper || !feature || !option) return kCoreFailed;
  return helper->SetOption(feature, option, OEMCUIP_PRNPROP);
}

int CBIDI::SelectFinishingIndex(const char16_t* feature, int index) {
  return SelectOptionByIndex(coreHelper(), feature, index);
}

// The caller's string is written only on success, so a default placed in it survives a failed
// read. With a null text the call just tests whether the value can be read as text.
bool CBIDI::ReadBidiText(const char16_t* name, u16string* text) {
  u16string value;
  if (!printer_ || !name || !BidiCache(printer_).GetText(name, &value)) return false;
  if (text) *text = value;
  return true;
}

// ---- product class ----

int32_t CBIDI::DetectProductClass() {
  int32_t found = kProductStandard;
  if (printer_) {
    if (char16_t* model = GetPrinterModelName(printer_)) {
      const u16string upper = platform::ToUpper(model);
      // The model name is a new[] buffer that this method has to release. The upper-case copy is
      // taken first and lets the tests below ignore the device's capitalisation.
      delete[] model;
      // The first match decides, so a name holding both "CANON" and "KESTRIN" becomes
      // kProductZozuv.
      if (Contains(upper, u"CANON")) {
        found = kProductZozuv;
      } else if (Contains(upper, u"JX COLOR MFP S") || Contains(upper, u"JX MFP S")) {
        found = kProductDedev;
      } else if (Contains(upper, u"KESTRIN")) {
        found = kProductVerod;
      } else {
        PrinterPort port(printer_);
        port.ClassifyPort(true);
        // A model name that matches nothing falls back on the port: a USB queue whose description
        // file already reports kProductVerod keeps it, while any other queue ends as
        // kProductStandard.
        if (port.kind() == PORT_KIND_USB && GetProductClass() == kProductVerod) found = kProductVerod;
      }
    }
  }
  SelectFinishingIndex(u"ProductClass", found);
  // The unit features follow the class the description file now reports.
  ReleaseProductClass();
  // This result is stored apart from GetProductClass(). ApplyFinisherUnit picks its code table by
  // it and ApplyTrayConfiguration its slot builder, so detection has to run before both.
  productClassFound_ = found;
  return found;
}

// ---- the standard routine ----

void CBIDI::UpdateStandardAccessories() {
  const int32_t level = GetPrintContractLevel(printer_);
  SelectFinishingOption(u"EdgeToEdgeSupport_PC", u"Enabled");
  UpdateTabPrinting();
  // The two paths exclude each other: level 2 sets its units through the handler below, while
  // other levels update the paper-handling devices and reset the PC accessory units.
  if (level != 2) {
    UpdatePaperHandlingDevices(1);
    UpdatePaperHandlingDeviceOptions(1);
    ResetPcAccessoryUnits();
    return;
  }
  UpdateEmbeddedJobAccounting();
  UpdatePcOutputBins();
  PrintContractAccessoriesHandler handler(coreHelper(), GetProductClass());
  handler.UpdateStaplingUnits();
  handler.UpdatePunchUnits();
  handler.UpdateFoldUnits();
}

// ---- partner units ----

void CBIDI::UpdatePartnerUnits(const char16_t* format, int apply, bool canon) {
  // With apply at 0 the fifteen stored names are overwritten and no option is touched. Otherwise
  // the names are read back and turned into option selections.
  if (!apply) {
    // The unknown code is a single blank byte, not a terminated text.
    BidiCache cache(printer_);
    const BYTE blank = 0x20;
    for (int i = 1; i <= 15 && printer_; ++i) cache.SetValue(Numbered(format, i).c_str(), &blank, 1, REG_SZ);
    return;
  }
  std::vector<u16string> names;
  if (printer_) {
    BidiCache cache(printer_);
    for (int i = 1; i <= 15; ++i) {
      BYTE* data = nullptr;
      DWORD size = 0, type = 0;
      if (!cache.GetValue(0, Numbered(format, i).c_str(), &data, &size, &type) || !data) continue;
      // A one-byte value, like the blank written by the reset above, cannot hold a character and
      // adds no name. An odd last byte is dropped: 7 bytes give 3 characters.
      if (size >= 2) {
        // The buffer carries two zero bytes past the value's size.
        std::vector<char16_t> copy(size / 2 + 2, 0);
        std::memcpy(copy.data(), data, size / 2 * 2);
        const u16string name(copy.data());
        if (!name.empty()) names.push_back(platform::ToUpper(name));
      }
      delete[] data;
    }
  }
  ApplyAccessoryOutputBinUnit(names);
  ApplyFoldUnit(names);
  ApplyPunchUnit(names);
  ApplyDocInsertionUnit(names);
  // The combining step has to come last, because it reads back the CNDocInsertionUnit option that
  // ApplyDocInsertionUnit has just selected and may replace the choice made by ApplyFoldUnit.
  if (canon) {
    CombineCanonInsertionAndFolding(names);
  } else {
    ApplyLargeCapacityTrayUnit(names);
    ApplyBypassTrayUnit(names);
  }
}

void CBIDI::UpdateCanonFinishers(int apply) { UpdatePartnerUnits(u"FINISHER_NAME", apply, true); }
void CBIDI::UpdateShFinishers(int apply) { UpdatePartnerUnits(u"FINISHER_NAME_S", apply, false); }

void CBIDI::ApplyAccessoryOutputBinUnit(const std::vector<u16string>& names) {
  const int32_t cls = GetProductClass();
  const char16_t* feature = cls == kProductDedev   ? u"SHAccessoryOutputBins"
                            : cls == kProductZozuv ? u"CNAccessoryOutputBins"
                            : cls == kProductVerod ? u"VKSOptionalOutputBin"
                            : GetPrintContractLevel(printer_) == 2 ? u"PCOptionalOutputBin"
                                                                   : u"AccessoryOutputBins";
  ApplyFinisherUnit(feature, names, kAccessoryOutputBins);
}

void CBIDI::ApplyPunchUnit(const std::vector<u16string>& names) {
  const int32_t cls = GetProductClass();
  const char16_t* feature = cls == kProductDedev   ? u"SHPuncherUnit"
                            : cls == kProductZozuv ? u"CNPuncherUnit"
                                                   : u"JXPunchUnitType";
  ApplyFinisherUnit(feature, names, kAccessoryPuncher);
}

// Product classes other than these two select nothing here, so their fold options stay as they
// are.
void CBIDI::ApplyFoldUnit(const std::vector<u16string>& names) {
  const int32_t cls = GetProductClass();
  if (cls == kProductDedev) ApplyFinisherUnit(u"SHPaperFoldUnit", names, kAccessoryFolder);
  if (cls == kProductZozuv) ApplyFinisherUnit(u"CNPaperFoldUnit", names, kAccessoryFolder);
}

void CBIDI::ApplyDocInsertionUnit(const std::vector<u16string>& names) {
  const int32_t cls = GetProductClass();
  if (cls == kProductDedev) ApplyFinisherUnit(u"SHDocInsertionUnit", names, kAccessoryInserter);
  if (cls == kProductZozuv) ApplyFinisherUnit(u"CNDocInsertionUnit", names, kAccessoryInserter);
}

void CBIDI::ApplyLargeCapacityTrayUnit(const std::vector<u16string>& names) {
  if (GetProductClass() == kProductDedev)
    ApplyFinisherUnit(u"SHLargeCapacityTray", names, kAccessoryLargeCapacityTray);
}

void CBIDI::ApplyBypassTrayUnit(const std::vector<u16string>& names) {
  if (GetProductClass() == kProductDedev) ApplyFinisherUnit(u"SHByPassTray", names, kAccessoryBypassTray);
}

// Turns the reported names into one option of the feature. The first name, in reporting order,
// that the table knows gives the keyword, and later names are ignored. With no known name the "not
// fitted" option is selected. Without a table or without any options, index 0 is requested.
void CBIDI::ApplyFinisherUnit(const char16_t* feature, const std::vector<u16string>& names, int kind) {
  const AccessoryNameEntry* table = nullptr;
  int rows = 0;
  GetAccessoryNameTable(kind, &table, &rows, productClassFound_);
  std::vector<u16string> keywords;
  if (!table || rows <= 0 || !OptionKeywords(feature, &keywords) || keywords.empty()) {
    SelectFinishingIndex(feature, 0);
    return;
  }
  // The device names arrive capitalised; the table's few codes written in
  // mixed case are keyed the same way so that they can match at all. The
  // first row of a code wins.
  std::map<u16string, const char16_t*> codes;
  for (int i = 0; i < rows; ++i) codes.emplace(platform::ToUpper(table[i].deviceName), table[i].keyword);
  const char16_t* option = nullptr;
  for (const u16string& name : names) {
    const auto it = codes.find(name);
    if (it != codes.end()) {
      option = it->second;
      break;
    }
  }
  int index = NoneOptionIndex(keywords);
  if (option) {
    // From here on the "not fitted" index no longer applies: a known code whose keyword is missing
    // from the feature's options selects index 0. The keyword comparison is case-sensitive.
    index = 0;
    for (size_t i = 0; i < keywords.size(); ++i)
      if (keywords[i] == option) {
        index = int(i);
        break;
      }
    // Only the output bins have this follow-up. It receives the keyword at the chosen index, which
    // differs from the table's keyword when that one was not found.
    if (kind == kAccessoryOutputBins) {
      if (productClassFound_ == kProductZozuv) ApplyCanonAccessoryHco(keywords[size_t(index)].c_str());
      else if (GetProductClass() == kProductDedev) ApplyShAccessoryHco(keywords[size_t(index)].c_str());
    }
  }
  SelectFinishingIndex(feature, index);
}

// A folding unit and an insertion unit reported together share one combined keyword, set on both
// features. With the folding unit present, a current DIUL1 becomes DIFUH1 in CNDocInsertionUnit
// and CNPaperFoldUnit alike. Any insertion option outside the three groups leaves both features
// unchanged.
void CBIDI::CombineCanonInsertionAndFolding(const std::vector<u16string>& names) {
  bool folding = false;
  for (const u16string& name : names)
    if (platform::EqualsNoCase(name, u"CANON PAPER FOLDING UNIT")) folding = true;
  if (!folding) return;
  u16string current;
  if (!ReadOption(u"CNDocInsertionUnit", &current)) return;
  const char16_t* combined = nullptr;
  if (platform::EqualsNoCase(current, u"DIUJ1")) combined = u"DIFUG1";
  else if (platform::EqualsNoCase(current, u"DIUL1") || platform::EqualsNoCase(current, u"DIUH1")) combined = u"DIFUH1";
  else if (platform::EqualsNoCase(current, u"DIUP1")) combined = u"DIFUJ1";
  if (!combined) return;
  SelectFinishingOption(u"CNDocInsertionUnit", combined);
  SelectFinishingOption(u"CNPaperFoldUnit", combined);
}
