// The private devmode's fields that the description file decides (printer
// code, colour mode, PDL type, job storage and retention, output bin,
// maximum resolution, print-quality group), the grayscale switch, the
// pages-per-sheet item, the PostScript output option, the constrained target
// paper and the help attached to the driver's items.
#include <cstring>
#include <string>
#include <vector>

#include "foundation/byte_codec.h"
#include "foundation/help_cabinet.h"
#include "foundation/jx_common.h"
#include "foundation/process_markers.h"
#include "foundation/user_printer_settings.h"
#include "platform/text.h"
#include "ui/core/printer_queue_info.h"
#include "ui/features/jx_tree_view.h"
#include "ui/features/settings_fields.h"
#include "win32/spooler.h"

namespace {

// The position of a name is the number stored in PrinterCode, so the order is data: u"TOVMODEL_3"
// is stored as 3. The entry count is passed by hand at the call and has to follow any change here.
constexpr const char16_t* kPrinterCodes[] = {u"MODEL_NOT_NEEDED", u"TOVMODEL_1", u"TOVMODEL_2", u"TOVMODEL_3",
                                             u"TOVMODEL_4",       u"TOVMODEL_5", u"TOVMODEL_6"};
constexpr const char16_t* kColorModes[] = {u"INVALID_COLOR_MODE", u"MONOCHROME_MODE", u"COLOR_MODE"};
// Stored by position as well: u"PDM_600DPI" becomes 3 in MaxResolution. Entry 0 shares its value
// with a field that has not been decided yet.
constexpr const char16_t* kResolutions[] = {u"PDM_INVALID_RESOLUTION", u"PDM_150DPI", u"PDM_300DPI", u"PDM_600DPI",
                                            u"PDM_1200DPI"};
// Serves only as a list of accepted names. The slot that gets marked comes from the position in
// the keyword list being read, not from the position in this table.
constexpr const char16_t* kRetentionModes[] = {u"INVALID_JRCJROPT", u"JRHDOff",     u"JRHDQuickCopy",
                                               u"JRHDProof",        u"JRHDPrivate", u"JRHDStore"};

// Any other text, the empty string included, counts as not installed.
bool IsInstalled(const std::u16string& value) {
  return platform::EqualsNoCase(value.c_str(), u"INSTALLED") || platform::EqualsNoCase(value.c_str(), u"TRUE");
}

OPTITEM* ItemById(IJXCoreUIHelper* core, uint32_t id, int32_t occurrence = -1) {
  OPTITEM* item = nullptr;
  if (GetCoreItemByDMPubID(core, id, occurrence, &item) != kCoreOk) return nullptr;
  return item;
}

// Windows item text fields can carry a small resource number in place of a pointer. Values below
// 0x10000, null among them, must not be dereferenced as strings.
bool IsText(const char16_t* p) { return reinterpret_cast<uintptr_t>(p) >= 0x10000; }

}  // namespace

// Looks up the option currently chosen for a feature in a name table, comparing exactly and with
// case. The index is zeroed first, so a failed lookup also leaves 0. As entry 0 yields the same
// index, callers have to test the return value.
int32_t CJXTreeView::IsCurrentOptionInList(const char16_t* feature, const char16_t* const* table, int32_t count,
                                           int32_t* index) {
  if (index) *index = 0;
  std::u16string option;
  if (!table || !ReadOption(feature, &option)) return 0;
  for (int32_t i = 0; i < count; ++i)
    if (table[i] && option == table[i]) {
      if (index) *index = i;
      return 1;
    }
  return 0;
}

// Fills undecided fields and keeps those that already hold a value: 0 means undecided for most of
// them, -1 for the print-quality group. The job storage and output bin fields are worked out again
// on every call. Returns 0 only when the core helper or the private devmode is absent.
int32_t CJXTreeView::InitializePrivateDevmodeDefaults() {
  if (!coreHelper_) return 0;
  JXPrivateDevMode* privateDevmode = coreHelper_->GetPrivateDevMode();
  if (!privateDevmode) return 0;
  JXBlock p = privateDevmode->View();
  const bool ps = p.U32(treefield::kPdlType) == PDL_PS;
  const int32_t productClass = GetProductClass();
  // Classes 1 and 2 name the bin feature differently for PostScript, class 3 has one name for
  // both, and every other class uses the plain name.
  const char16_t* outputBin = productClass == 1   ? (ps ? u"JCLSHOutputBin" : u"SHOutputBin")
                              : productClass == 2 ? (ps ? u"JCLVKSOutputBin" : u"VKSOutputBin")
                              : productClass == 3 ? u"CNOutput"
                                                  : u"OutputBin";
  int32_t index = 0;
  // The field is written only on a match, so an option outside the table leaves it at 0 and the
  // next call tries again.
  if (p.U32(JXOffset::PrinterCode) == 0 && IsCurrentOptionInList(u"JXPrinterCode", kPrinterCodes, 7, &index))
    p.SetU32(JXOffset::PrinterCode, static_cast<DWORD>(index));
  if (p.U32(treefield::kColorModeIndex) == 0 && IsCurrentOptionInList(u"JXColorMode", kColorModes, 3, &index))
    p.SetU32(treefield::kColorModeIndex, static_cast<DWORD>(index));
  if (p.U32(treefield::kPdlType) == 0) {
    DWORD type = 0;
    if (GetPdlType(Printer(), coreHelper_, &type)) p.SetU32(treefield::kPdlType, type);
  }
  // Copied after the fallback above, so the member agrees with the devmode even when the type was
  // only just found.
  pdlType_ = static_cast<int32_t>(p.U32(treefield::kPdlType));

  // The null output asks only whether the feature has an option; its text is read later in
  // ReadJobStorageCapabilities.
  if (ReadOption(u"JobRetention", nullptr)) {
    // Has to be set before ReadJobStorageCapabilities runs, because that call may put it back to
    // 0.
    p.SetU32(treefield::kJobStorage, 1);
    if (!ReadJobRetentionConstraints()) {
      p.SetU32(JXOffset::PinRequired, 0);
      p.SetU32(treefield::kJobStorageMode, 0);
    }
    std::u16string overrideOption;
    const bool hasOverride = ReadOption(u"JXDuplicateJobNameOverride", &overrideOption);
    p.SetU32(JXOffset::JobNameExistsSupported, hasOverride ? 1 : 0);
    // Supported needs only the feature to exist, while offered also needs its option to be SWFW in
    // any case.
    p.SetU32(JXOffset::JobNameExistsOffered,
             hasOverride && platform::EqualsNoCase(overrideOption.c_str(), u"SWFW") ? 1 : 0);
    ReadJobStorageCapabilities();
  } else {
    p.SetU32(treefield::kJobStorage, 0);
  }
  OPTITEM* bin = nullptr;
  p.SetU32(JXOffset::OutputBinPresent,
           coreHelper_->GetFeatureItem(outputBin, &bin, -1, 0) == kCoreOk && bin ? 1 : 0);
  if (p.U32(JXOffset::MaxResolution) == 0 && IsCurrentOptionInList(u"JXMaxResolution", kResolutions, 5, &index))
    p.SetU32(JXOffset::MaxResolution, static_cast<DWORD>(index));
  // Here -1 marks the undecided state, since 0 is a valid selection index.
  if (p.I32(JXOffset::PrintQualityGroup) == -1) {
    OPTITEM* group = nullptr;
    if (coreHelper_->GetFeatureItem(u"PrintQualityGroup", &group, -1, 0) == kCoreOk && group)
      p.SetI32(JXOffset::PrintQualityGroup, group->Sel);
  }
  return 1;
}

// Reads the JRConstraints keywords by position: first the disk constraint, second the job
// retention constraint, third a number. A shorter list leaves the fields of the absent entries
// alone. Returns 0 before changing any field when the keywords cannot be read, which makes the
// caller clear the pin and mode fields.
int32_t CJXTreeView::ReadJobRetentionConstraints() {
  if (!coreHelper_) return 0;
  JXPrivateDevMode* privateDevmode = coreHelper_->GetPrivateDevMode();
  if (!privateDevmode) return 0;
  std::vector<std::u16string> keywords;
  if (!OptionKeywords(u"JRConstraints", &keywords)) return 0;
  JXBlock p = privateDevmode->View();
  static constexpr const char16_t* kDisk[] = {u"INVALID_JRCHD", u"JRCHDFull", u"JRCHDPartial", u"JRCHDNone"};
  // The stored value is the table position less one: INVALID_JRCHD gives -1, JRCHDFull 0,
  // JRCHDPartial 1 and JRCHDNone 2. An unknown keyword keeps the old value.
  if (keywords.size() > 0)
    for (int i = 0; i < 4; ++i)
      if (keywords[0] == kDisk[i]) p.SetI32(JXOffset::HardDiskConstraint, i - 1);
  // The loop only checks that the keyword is known. JRCJobRet stores 1, the other two names store
  // 0, and an unknown one stores nothing.
  if (keywords.size() > 1)
    for (const char16_t* name : {u"INVALID_JRCJR", u"JRCJobRet", u"JRCJobRetNo"})
      if (keywords[1] == name) p.SetU32(JXOffset::JobRetentionConstraint, keywords[1] == u"JRCJobRet" ? 1 : 0);
  if (keywords.size() > 2) {
    const std::string narrow = platform::ToAnsi(keywords[2].c_str());
    p.SetI32(JXOffset::ConstraintNumber, static_cast<LONG>(std::strtol(narrow.c_str(), nullptr, 10)));
  }
  // Both arrays of five DWORDs are cleared first, because the code below only ever writes ones and
  // old marks would otherwise remain.
  p.Fill(JXOffset::RetentionAvailabilityA, 5 * 4, 0);
  p.Fill(JXOffset::RetentionAvailabilityB, 5 * 4, 0);
  // Value 1 is JRCHDPartial from the table above. With any other constraint both arrays stay all
  // zero.
  if (p.I32(JXOffset::HardDiskConstraint) == 1) {
    const std::pair<const char16_t*, size_t> lists[] = {{u"JRHDInstalled", JXOffset::RetentionAvailabilityA},
                                                        {u"JRHDNotInstalled", JXOffset::RetentionAvailabilityB}};
    for (const auto& [feature, offset] : lists) {
      std::vector<std::u16string> modes;
      if (!OptionKeywords(feature, &modes)) continue;
      // Keyword i marks slot i when its name is known: a list of JRHDOff and JRHDProof sets slots
      // 0 and 1. The limit of five keeps the writes inside the array.
      for (size_t i = 0; i < modes.size() && i < 5; ++i)
        for (const char16_t* name : kRetentionModes)
          if (modes[i] == name) p.SetU32(offset + 4 * i, 1);
    }
  }
  return 1;
}

// Combines the print queue's settings with the installed options and writes the result to the
// private devmode. Options that cannot be read leave their fields as they were.
void CJXTreeView::ReadJobStorageCapabilities() {
  if (!coreHelper_) return;
  JXPrivateDevMode* privateDevmode = coreHelper_->GetPrivateDevMode();
  if (!privateDevmode) return;
  JXBlock p = privateDevmode->View();
  HANDLE printer = Printer();
  // The queue is asked once per object; later calls reuse jobRetentionAllowed_.
  if (!jobRetentionChecked_) {
    jobRetentionChecked_ = 1;
    DWORD disable = 0;
    // With no printer handle, an unreadable value or a value of 0, job retention stays allowed.
    if (!printer || GetPrinterDataDword(printer, u"QuesDisableJobRetention", &disable) != ERROR_SUCCESS ||
        disable == 0) {
      jobRetentionAllowed_ = 1;
    } else {
      DWORD type = 0, needed = 0, value = 0;
      const bool read = GetPrinterDataExW(printer, u"PrinterDriverData\\BidiCache", u"PC_ENCRYPTION_PASSWORD_TYPE",
                                          &type, reinterpret_cast<BYTE*>(&value), sizeof value,
                                          &needed) == ERROR_SUCCESS &&
                        needed == sizeof value;
      // Once the queue disables retention, only a completely read cached value of 2 or more allows
      // it again: 2 gives 1, while 1 or a failed read gives 0.
      jobRetentionAllowed_ = read && value >= 2 ? 1 : 0;
    }
  }
  const bool disabled = !jobRetentionAllowed_;
  std::u16string option;
  if (ReadOption(u"PrinterHardDisk", &option))
    p.SetU32(JXOffset::RetentionAvailabilitySelector, IsInstalled(option) && !disabled ? 1 : 0);
  if (ReadOption(u"JobRetention", &option)) {
    if (!IsInstalled(option) || disabled) {
      // Withdraws the 1 that InitializePrivateDevmodeDefaults stored just before calling this
      // method.
      p.SetU32(treefield::kJobStorage, 0);
      p.SetU32(JXOffset::JobRetentionInstalled, 0);
      jobRetentionState1_ = 0;
      jobRetentionState2_ = 0;
    } else {
      p.SetU32(JXOffset::JobRetentionInstalled, 1);
    }
  }
  if (ReadOption(PdlType() == PDL_PS ? u"InstalledMemory" : u"Memory", &option)) {
    const std::string narrow = platform::ToAnsi(option.c_str());
    p.SetI32(JXOffset::InstalledMemory, ParseRangeStart(narrow.c_str()));
  }
}

// Carries the grayscale switch from the working settings to the driver's colour item, the colour
// features and dmColor, which must change together to stay consistent.
void CJXTreeView::ApplyGrayscaleToColorMode() {
  if (!coreHelper_) return;
  JXPrivateDevMode* privateDevmode = coreHelper_->GetPrivateDevMode();
  DEVMODEW* dm = coreHelper_->GetDevMode();
  if (!privateDevmode || !dm) return;
  const JXBlock p = privateDevmode->View();
  const char16_t* grayFeature = p.U32(treefield::kPdlType) == PDL_PS ? u"JCLJXPrintInGrayScale" : u"JXPrintInGrayScale";
  if (workingSettings().View().U32(treefield::kGrayscale) != 0) {
    SelectCoreItemByDMPubID(coreHelper_, kFeatureIdColor, -1, 0);
    SelectCoreFeatureOptionIndex(coreHelper_, u"ColorMode", 0, 1);
    SelectCoreFeatureOptionIndex(coreHelper_, u"JXColorAsGray", 1, 1);
    dm->dmColor = DMCOLOR_MONOCHROME;
    std::u16string option;
    // Changed only when the feature currently reads FALSE; a feature that is absent or has another
    // option is left alone.
    if (ReadOption(grayFeature, &option) && platform::EqualsNoCase(option.c_str(), u"FALSE"))
      SelectCoreFeatureOptionIndex(coreHelper_, grayFeature, 1, 1);
  } else if (!dynamicRender_) {
    // Skipped while dynamicRender_ is set, so turning grayscale off then leaves the driver's
    // colour options as they are.
    SelectCoreItemByDMPubID(coreHelper_, kFeatureIdColor, -1, 1);
    SelectCoreFeatureOptionIndex(coreHelper_, u"ColorMode", 1, 1);
    SelectCoreFeatureOptionIndex(coreHelper_, u"JXColorAsGray", 0, 1);
    dm->dmColor = DMCOLOR_COLOR;
    SelectCoreFeatureOptionIndex(coreHelper_, grayFeature, 0, 1);
  }
}

void CJXTreeView::UpdatePagesPerSheetForJobIntent(PrinterQueueInfo* queue) {
  // The settings are the engine's own area or the block it was lent: the
  // persistent engine of the tabs has no block of its own and still works.
  if (!coreHelper_ || !coreHelper_->GetPrivateDevMode() || !queue) return;
  JXBlock s = workingSettings().View();
  const DWORD code = s.U32(treefield::kPagesPerSheet);
  // Stored codes 1 to 6 are turned into indexes 0 to 5 before the conversion; any other code falls
  // back to option 0.
  int32_t option = code >= 1 && code <= 6 ? PagesPerSheetIndexToOption(static_cast<int>(code) - 1) : 0;
  const bool booklet = s.U32(JXOffset::Booklet) != 0;
  // Large paper cancels several pages per sheet in the stored settings too, not just in the
  // displayed item. A booklet is exempt because its option is chosen below.
  if (IsLargePaperSelected(queue) && !booklet && option != 0) {
    s.SetU32(treefield::kPagesPerSheet, 1);
    option = 0;
  }
  const bool ps = PdlType() == PDL_PS;
  // A booklet overrides the stored code and takes option 6, except in PostScript with manual
  // duplex set to 1, where it takes 0.
  if (booklet) option = ps && s.U32(treefield::kManualDuplex) == 1 ? 0 : 6;
  DWORD intent = 0;
  const bool read = GetPrinterDataDword(Printer(), u"mplJobIntentType", &intent) == ERROR_SUCCESS;
  // The item keeps its selection only when PostScript is active and the intent was read as 3. A
  // failed read therefore still updates it.
  if (!(ps && read && intent == 3)) SelectCoreItemByDMPubID(coreHelper_, kFeatureIdNup, -1, option);
  if (option == 6) SyncDuplexWithDevmode();
  HidePagesPerSheetItem();
}

void CJXTreeView::StorePostScriptOutputOption() {
  OPTITEM* item = ItemById(coreHelper_, 0, 2);
  // Selections outside 0 to 3, such as a negative one for no choice, leave the stored value
  // unchanged.
  if (item && item->Sel >= 0 && item->Sel <= 3) workingSettings().View().SetU32(JXOffset::PostScriptOutput, item->Sel);
}

// Finds the name of the stored target paper, looks it up among the form options, and falls back to
// the devmode's paper if that option carries a constraint mark. Both arrays belong to this method
// after the calls, so each way out past them has to free them.
void CJXTreeView::ResetConstrainedTargetSize() {
  if (!coreHelper_ || IsTargetSizeLocked()) return;
  DWORD count = 0, nameCount = 0;
  WORD* numbers = nullptr;
  char16_t* names = nullptr;
  const char16_t* printer = coreHelper_->GetPrinterName();
  DEVMODEW* dm = coreHelper_->GetDevMode();
  if (!BGetPaperSizeIndices(printer, u"LPT1:", dm, &count, &numbers) || !numbers || count == 0 ||
      !BGetPaperNames(printer, u"LPT1:", dm, &nameCount, &names) || !names) {
    // One list may have been obtained before the other failed, so both are released; deleting a
    // null pointer does nothing.
    delete[] reinterpret_cast<BYTE*>(numbers);
    delete[] reinterpret_cast<BYTE*>(names);
    return;
  }
  JXBlock s = workingSettings().View();
  OPTITEM* form = ItemById(coreHelper_, kFeatureIdFormName);
  const DWORD target = s.U32(JXOffset::TargetPaper);
  // The two lists run in parallel, number i belonging to name i, so the loop stops at the shorter
  // one.
  for (DWORD i = 0; form && form->pOptType && i < count && i < nameCount; ++i) {
    if (numbers[i] != target) continue;
    // Names sit in slots of 64 characters, so entry 2 starts at character 128. At most 63
    // characters are taken.
    std::u16string name(names + i * 64, std::char_traits<char16_t>::length(names + i * 64) < 63
                                            ? std::char_traits<char16_t>::length(names + i * 64)
                                            : 63);
    for (WORD k = 0; k < form->pOptType->Count; ++k) {
      const OPTPARAM& option = form->pOptType->pOptParam[k];
      if (!IsText(option.pData) || !platform::EqualsNoCase(option.pData, name.c_str())) continue;
      // The overlay warning icon is what marks a form as constrained here.
      if (option.Flags & OPTPF_OVERLAY_WARNING_ICON) {
        if (dm) s.SetI32(JXOffset::TargetPaper, dm->dmPaperSize);
        s.SetU32(JXOffset::DuplexRefused, 0);
      }
      break;
    }
    break;
  }
  delete[] reinterpret_cast<BYTE*>(numbers);
  delete[] reinterpret_cast<BYTE*>(names);
}

// Links driver items to help in one of two ways: PostScript items get a help index taken from
// their last option, other items get their help file path replaced. Work starts only when
// InstallationComplete can be read and is 0.
void CJXTreeView::AttachHelpToTreeItems(OIEXT* help, uint32_t mode) {
  OEMCUIPPARAM* param = commonUIParam_;
  if (!coreHelper_ || !param || !param->poemuiobj || !param->pDrvOptItems) return;
  PdlType();
  DWORD complete = 1;
  if (GetPrinterDataDword(Printer(), u"InstallationComplete", &complete) != ERROR_SUCCESS || complete != 0) return;
  char16_t* legacy = nullptr;
  if (!GetLegacyHelpFilePath(Printer(), &legacy) || !legacy) return;
  // Copied so that the returned buffer can be freed at once, before the loop with its many early
  // continues.
  const std::u16string path = legacy;
  delete[] legacy;
  for (DWORD i = 0; i < param->cDrvOptItems; ++i) {
    OPTITEM& item = param->pDrvOptItems[i];
    if (!IsText(item.pName)) continue;
    if (PdlType() == PDL_PS) {
      if (!item.UserData || !item.pOptType || item.pOptType->Count == 0) continue;
      const auto* data = reinterpret_cast<const USERDATA*>(item.UserData);
      if (!data->pKeyWordName) continue;
      const std::u16string feature = platform::FromAnsi(data->pKeyWordName);
      std::vector<std::u16string> keywords;
      // Only a feature whose last keyword is HelpIndex carries a help number, and the last option
      // of the item is taken as its counterpart.
      if (!OptionKeywords(feature.c_str(), &keywords) || keywords.empty() || keywords.back() != u"HelpIndex") continue;
      OPTPARAM& last = item.pOptType->pOptParam[item.pOptType->Count - 1];
      std::u16string text = IsText(last.pData) ? last.pData : u"";
      if (text.size() > 254) text.resize(254);
      // The number follows a 10-character prefix; a shorter text has none.
      if (text.size() >= 10) {
        // Ten characters followed by 1234 give help index 1234. A text of exactly ten characters
        // leaves no digits and gives 0.
        const std::string digits = platform::ToAnsi(text.substr(10).c_str());
        item.Flags |= OPTIF_HAS_POIEXT;
        // The pointer is shared, not copied, so the caller's structure must outlive the items.
        item.pOIExt = help;
        item.HelpIndex = static_cast<DWORD>(std::strtoul(digits.c_str(), nullptr, 10));
      }
      // This option only transports the help number, so it is hidden from the user's choices.
      last.Flags |= OPTPF_HIDE;
      coreHelper_->ApplyOptItemSelection(&item, item.Sel, mode);
    } else if (item.pOIExt && item.pOIExt->pHelpFile) {
      // Counts bytes with the terminator: a path of 20 characters needs 42.
      const DWORD bytes = static_cast<DWORD>((path.size() + 1) * sizeof(char16_t));
      // The item keeps this pointer after the method returns, so the text goes on the property
      // sheet's heap rather than pointing into the local string.
      auto* copy = static_cast<char16_t*>(param->hOEMHeap ? heapManager_.Allocate(param->hOEMHeap, bytes) : nullptr);
      if (copy) std::memcpy(copy, path.c_str(), bytes);
      item.pOIExt->pHelpFile = copy;
      coreHelper_->ApplyOptItemSelection(&item, item.Sel, mode);
    }
  }
}
