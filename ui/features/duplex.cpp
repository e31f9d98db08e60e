// Two-sided printing: whether the device's duplex unit may be used, whether
// manual two-sided printing may be offered instead, and the duplex item, the
// manual two-sided item and the settings kept consistent with one another.
// Also the manual-duplex dialog table and the manual feed's face.
#include <string>
#include <vector>

#include "bidi/printer_handle_utils.h"
#include "foundation/byte_codec.h"
#include "foundation/environment.h"
#include "foundation/manual_duplex_items.h"
#include "foundation/print_quality_modes.h"
#include "foundation/queue_queries.h"
#include "foundation/user_printer_settings.h"
#include "platform/text.h"
#include "settings/models/emf_despooling.h"
#include "ui/features/jx_tree_view.h"
#include "ui/features/settings_fields.h"
#include "win32/spooler.h"

namespace {

// Installable options and TRUE/FALSE settings share this test. The whole word is compared,
// ignoring case, so NotInstalled does not match.
bool IsInstalled(const std::u16string& v) {
  return platform::EqualsNoCase(v.c_str(), u"INSTALLED") || platform::EqualsNoCase(v.c_str(), u"TRUE");
}

OPTITEM* ItemById(IJXCoreUIHelper* core, uint32_t id) {
  OPTITEM* item = nullptr;
  if (GetCoreItemByDMPubID(core, id, -1, &item) != kCoreOk) return nullptr;
  return item;
}

void WriteDword(HANDLE printer, const char16_t* name, DWORD value) {
  SetPrinterDataW(printer, const_cast<LPWSTR>(name), REG_DWORD, reinterpret_cast<BYTE*>(&value), sizeof value);
}

bool ReadDword(HANDLE printer, const char16_t* name, DWORD* value) {
  return printer && GetPrinterDataDword(printer, name, value) == ERROR_SUCCESS;
}

// Tells whether the option carries the constraint mark. A missing item or an index beyond its
// options counts as unmarked: index 2 on an item with two options gives false.
bool Marked(const OPTITEM* item, int index) {
  return item && item->pOptType && index >= 0 && index < item->pOptType->Count &&
         (item->pOptType->pOptParam[index].Flags & OPTPF_OVERLAY_WARNING_ICON);
}

// Re-applies the item at `index` with the option's constraint mark lifted
// for the update and put back afterwards.
void SelectUnmarked(IJXCoreUIHelper* core, OPTITEM* item, int index, uint32_t mode) {
  if (!item || !item->pOptType || index < 0 || index >= item->pOptType->Count) return;
  OPTPARAM& option = item->pOptType->pOptParam[index];
  const bool marked = option.Flags & OPTPF_OVERLAY_WARNING_ICON;
  option.Flags &= ~OPTPF_OVERLAY_WARNING_ICON;
  // Kept before Sel is overwritten, because the helper is told which selection the item is coming
  // from.
  const LONG previous = item->Sel;
  item->Sel = index;
  item->Flags |= OPTIF_CHANGED;
  core->ApplyOptItemSelection(item, previous, mode);
  // The mark is put back only if it was there before, so the user still sees the constraint.
  if (marked) option.Flags |= OPTPF_OVERLAY_WARNING_ICON;
}

// The model setting's entries of one name: (value, display text) pairs.
std::vector<std::pair<std::u16string, std::u16string>> EntriesNamed(FeatureInfo** list, int32_t count,
                                                                   const char16_t* name) {
  // The pairs hold copies of the strings, so callers can free the feature list right after this
  // returns.
  std::vector<std::pair<std::u16string, std::u16string>> out;
  for (int32_t i = 0; list && i < count; ++i) {
    FeatureInfo* f = list[i];
    // Names are compared exactly, including case. Several records with the same name are joined in
    // list order.
    if (!f || !f->featureName || std::u16string_view(f->featureName) != name) continue;
    for (int32_t k = 0; k < f->count; ++k) {
      const char16_t* value = f->optionKeywords ? f->optionKeywords[k] : nullptr;
      const char16_t* text = f->optionDisplayNames ? f->optionDisplayNames[k] : nullptr;
      // A missing value or text becomes an empty string, so a pair is still produced for that
      // option.
      out.emplace_back(value ? value : u"", text ? text : u"");
    }
  }
  return out;
}

}  // namespace

// Answers 1 when the duplex unit may be used. It reads the installable option, combines it with
// the queue's disable value, and on request also brings the DuplexUnit item into line. If the
// option cannot be read the answer is 0 and the status goes to error.
int32_t CJXTreeView::IsDuplexUnitAvailable(int32_t refresh, int32_t* error) {
  if (!coreHelper_) {
    if (error) *error = kCoreFailed;
    return 0;
  }
  HANDLE printer = Printer();
  char16_t* text = nullptr;
  int status = GetCoreFeatureOption(coreHelper_, u"DuplexUnit", &text);
  const bool read = status == kCoreOk && text;
  const std::u16string option = read ? text : u"";
  // The helper's text is owned by this function; it has already been copied into option.
  delete[] text;
  int32_t answer = 0;
  if (read) {
    // For a local queue of this kind the option is written to the queue value before that value is
    // read below, so on the first evaluation both agree.
    if (printer && IsQuessaPrinter(printer) && IsLocalPrinter(printer)) {
      if (option == u"NotInstalled") WriteDword(printer, u"QuesDisableDuplex", 1);
      if (option == u"Installed") WriteDword(printer, u"QuesDisableDuplex", 0);
    }
    // The combined answer is worked out once per engine and then reused; the queue value is not
    // read again while the cache is valid.
    if (duplexUnitCacheValid_) {
      answer = duplexUnitCachedAnswer_;
    } else {
      DWORD disable = 0;
      const bool known = ReadDword(printer, u"QuesDisableDuplex", &disable);
      // The device's own report wins over the installable option.
      answer = IsInstalled(option) ? !(known && disable != 0) : (known && disable == 0);
      duplexUnitCachedAnswer_ = answer;
      duplexUnitCacheValid_ = 1;
    }
    DWORD update = 0;
    // The item is touched only when the caller asks for it and the queue value allows it. From
    // here on, error reports the item lookup instead of the option read.
    if (refresh && ReadDword(printer, u"QuesUpdateDuplexSetting", &update) && update != 0) {
      OPTITEM* item = nullptr;
      status = coreHelper_->GetFeatureItem(u"DuplexUnit", &item, -1, 0);
      if (status == kCoreOk && item) {
        const LONG previous = item->Sel;
        item->Sel = answer ? 1 : 0;
        item->Flags |= OPTIF_CHANGED | OPTIF_CALLBACK;
        coreHelper_->ApplyOptItemSelection(item, previous, 2);
      }
    }
  }
  if (error) *error = status;
  return answer;
}

// Either the model setting or the GPD option can make the model a candidate. The checks after that
// can only turn the answer down: operating system, spool path, print processor and dialog kind.
int32_t CJXTreeView::IsManualDuplexSupported(const char16_t* model, XMLParserBase* reader) {
  if (!coreHelper_) return 0;
  int32_t candidate = 0;
  FeatureInfo** list = nullptr;
  int32_t count = 0;
  if (GetModelSetting(u"ManualDuplex", &list, &count, model, reader)) {
    auto entries = EntriesNamed(list, count, u"ManualDuplex");
    // When the setting lists several values, the last one decides.
    if (!entries.empty()) candidate = platform::EqualsNoCase(entries.back().first.c_str(), u"TRUE") ? 1 : 0;
    FreeFeatureInfoArray(list, count);
  }
  std::u16string gpd;
  // This can switch the candidate on but not off, so a model setting of TRUE stands even if the
  // GPD option says otherwise.
  if (ReadOption(u"ManualDuplex", &gpd) && IsInstalled(gpd)) candidate = 1;
  if (!candidate) return 0;
  HANDLE printer = Printer();
  if (PdlType() == PDL_PS) {
    Environment environment;
    if (environment.GetOsKind() == Environment::kOsFiveZero) return 0;
  }
  // Spool path 0 needs the driver's own print processor, path 3 passes without that check, and any
  // other path rules manual duplex out.
  const DWORD spool = workingSettings().View().U32(treefield::kSpoolPath);
  if (spool == 0) {
    std::u16string name;
    if (GetPrintProcessorKind(printer, name) != kOwnPrintProcessor) return 0;
  } else if (spool != 3) {
    return 0;
  }
  std::u16string dialog;
  // A modal dialog is accepted only on a local printer; a missing option does not rule anything
  // out.
  if (ReadOption(u"JXManualDuplexDialogModel", &dialog) && !IsLocalPrinter(printer) && dialog == u"Modal") return 0;
  return 1;
}

// Selects the duplex item and, if there is no duplex unit, the manual two-sided item as well. It
// changes the tree only; the stored duplex and the manual flag are the caller's business.
void CJXTreeView::SetDuplex(int16_t duplex) {
  if (!coreHelper_) return;
  const char16_t* manual = PdlType() == PDL_PS ? u"JCLJXPrintOnBothSidesManually" : u"JXPrintOnBothSidesManually";
  // Devmode duplex values become item indices: 2 gives index 1, 3 gives index 2, and anything else
  // gives index 0, one-sided.
  SelectDuplexItemIndex(coreHelper_, duplex == 2 ? 1 : duplex == 3 ? 2 : 0);
  if (IsDuplexUnitAvailable(0, nullptr)) return;
  OPTITEM* item = nullptr;
  if (IsManualDuplexSupported() && coreHelper_->GetFeatureItem(manual, &item, -1, 0) == kCoreOk && item)
    SelectCoreFeatureOptionIndex(coreHelper_, manual, duplex == 2 || duplex == 3 ? 1 : 0, 1);
}

// Takes the stored duplex value as given and derives the duplex item, the manual item and the
// manual flag from it. A caller that wants another duplex mode must write the setting before
// calling this.
void CJXTreeView::SyncDuplexWithDevmode(const char16_t* model, XMLParserBase* reader) {
  if (!coreHelper_) return;
  JXBlock s = workingSettings().View();
  // Starts at 0 so that a value from an earlier call cannot linger; only the paths that choose
  // manual printing raise it again.
  s.SetU32(treefield::kManualDuplex, 0);
  const char16_t* manualKeyword = PdlType() == PDL_PS ? u"JCLJXPrintOnBothSidesManually" : u"JXPrintOnBothSidesManually";
  OPTITEM* manual = nullptr;
  const bool manualFound = coreHelper_->GetFeatureItem(manualKeyword, &manual, -1, 0) == kCoreOk && manual;
  const int16_t duplex = s.I16(treefield::kDuplex);
  if (IsManualDuplexSupported(model, reader)) {
    if (IsDuplexUnitAvailable(0, nullptr)) {
      const int index = duplex == 2 ? 1 : duplex == 3 ? 2 : 0;
      OPTITEM* paper = nullptr;
      LONG rememberedPaper = -1;
      if (PdlType() == PDL_PCL3 && s.U32(JXOffset::FitToOtherSize)) {
        // The constraints are marked for the paper that will really print.
        paper = ItemById(coreHelper_, kFeatureIdFormName);
        DWORD count = 0, nameCount = 0;
        WORD* numbers = nullptr;
        char16_t* names = nullptr;
        const char16_t* printer = coreHelper_->GetPrinterName();
        if (paper && BGetPaperSizeIndices(printer, u"LPT1:", coreHelper_->GetDevMode(), &count, &numbers) &&
            BGetPaperNames(printer, u"LPT1:", coreHelper_->GetDevMode(), &nameCount, &names) && numbers && names) {
          // Numbers and names run in parallel, so the position of the target paper's number also
          // gives its name.
          for (DWORD i = 0; i < count && i < nameCount; ++i) {
            if (numbers[i] != s.U32(JXOffset::TargetPaper)) continue;
            const std::u16string name(names + i * 64, std::char_traits<char16_t>::length(names + i * 64) < 64
                                                          ? std::char_traits<char16_t>::length(names + i * 64)
                                                          : 64);
            // Remembers the selection to go back to. If the target paper cannot be selected it
            // returns to -1, which skips the restore below.
            rememberedPaper = paper->Sel;
            if (SelectOptItemParamByName(coreHelper_, paper, name.c_str(), 1) != kCoreOk) rememberedPaper = -1;
            break;
          }
        }
        // Both arrays are released whether or not the calls succeeded; delete[] on a null pointer
        // does nothing.
        delete[] reinterpret_cast<BYTE*>(numbers);
        delete[] reinterpret_cast<BYTE*>(names);
      }
      OPTITEM* duplexItem = ItemById(coreHelper_, kFeatureIdDuplex);
      std::u16string autoUnit;
      // The unit is passed over when its option is constrained while the manual one is not, when
      // the straight paper path is on, or when the automatic unit option reads anything but TRUE.
      const bool refused = (Marked(duplexItem, index) && manualFound && !Marked(manual, 1)) ||
                           s.U32(JXOffset::StraightPaperPath) == 1 ||
                           (ReadOption(u"JXUseAutoDuplexUnit", &autoUnit) && autoUnit != u"TRUE");
      if (refused) {
        // With duplex 2 and the straight path on, the flag becomes 1, the duplex item goes to
        // index 0 and the manual item is selected further down. With duplex 1 the flag stays 0 and
        // both items end up off.
        if (duplex != 1) s.SetU32(treefield::kManualDuplex, 1);
        SelectDuplexItemIndex(coreHelper_, 0);
      } else {
        SetDuplex(duplex);
      }
      // The paper goes back only after the marks have been read, since they depend on the selected
      // paper. The mark is lifted because the remembered paper may itself be constrained.
      if (paper && rememberedPaper >= 0) SelectUnmarked(coreHelper_, paper, rememberedPaper, 1);
    } else if (duplex != 1) {
      s.SetU32(treefield::kManualDuplex, 1);
      SetDuplex(duplex);
    }
    if (!manualFound) return;
    if (s.U32(treefield::kManualDuplex) == 0)
      SelectCoreFeatureOptionIndex(coreHelper_, manualKeyword, 0, 1);
    else
      SelectUnmarked(coreHelper_, manual, 1, 1);
    return;
  }
  // Without manual support the duplex item follows the setting only if there is a unit, and the
  // manual item is always switched off.
  if (IsDuplexUnitAvailable(0, nullptr)) SetDuplex(duplex);
  if (manualFound) SelectCoreFeatureOptionIndex(coreHelper_, manualKeyword, 0, 1);
}

void CJXTreeView::SelectManualDuplex() {
  if (!coreHelper_) return;
  const char16_t* manualKeyword = PdlType() == PDL_PS ? u"JCLJXPrintOnBothSidesManually" : u"JXPrintOnBothSidesManually";
  OPTITEM* manual = nullptr;
  // An item already at 1 is left alone, which avoids applying the same selection twice. The manual
  // flag in the settings is not touched here.
  if (coreHelper_->GetFeatureItem(manualKeyword, &manual, -1, 0) != kCoreOk || !manual || manual->Sel == 1) return;
  SelectUnmarked(coreHelper_, manual, 1, 1);
}

void CJXTreeView::ResetManualDuplexSettings(JXBlock settings, DEVMODEW* publicDevmode, JXBlock settingsCopy) {
  // As long as either way of printing on both sides remains, the settings stay as they are.
  if (IsDuplexUnitAvailable(0, nullptr) || IsManualDuplexSupported()) return;
  // Read before the loop, because the first round clears the booklet in settings and the copy must
  // still get the same treatment.
  const bool booklet = settings.U32(JXOffset::Booklet) != 0;
  for (JXBlock* b : {&settings, &settingsCopy}) {
    b->SetU16(treefield::kDuplex, 1);
    b->SetU32(JXOffset::FlipPagesUp, 0);
    b->SetU32(JXOffset::StraightPaperPath, 0);
    if (booklet) {
      b->SetU32(JXOffset::Booklet, 0);
      b->SetU32(JXOffset::FitToOtherSize, 0);
      // Without the booklet the target paper goes back to the paper of the public devmode; if none
      // is given, the old target stays.
      if (publicDevmode) b->SetI32(JXOffset::TargetPaper, publicDevmode->dmPaperSize);
    }
  }
}

// Writes one pair of numbers into the dialog table: the row comes from the dialog number, the
// columns from the orientation. Unknown orientations and texts with too few fields leave the table
// unchanged.
void CJXTreeView::StoreManualDuplexDialogEntry(const char16_t* displayText, int32_t dialogNumber,
                                               const char16_t* orientation) {
  // A number past the table's last row has no row to go to.
  if (!displayText || !orientation || dialogNumber < 1 || dialogNumber > kManualDuplexRows) return;
  static constexpr const char16_t* kOrientations[] = {u"FACEDOWN-NOROTATE", u"FACEDOWN-ROTATE", u"FACEUP-NOROTATE",
                                                      u"FACEUP-ROTATE"};
  int pair = -1;
  for (int i = 0; i < 4; ++i)
    if (std::u16string_view(orientation) == kOrientations[i]) pair = i;
  if (pair < 0) return;
  std::vector<std::u16string> fields;
  std::u16string text = displayText;
  size_t start = 0;
  // Splits at each underscore and keeps empty fields, so the positions used below do not shift.
  // The last field has no underscore after it and ends the loop.
  while (true) {
    const size_t end = text.find(u'_', start);
    fields.push_back(text.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start));
    if (end == std::u16string::npos) break;
    start = end + 1;
  }
  if (fields.size() < 4) return;
  auto number = [](const std::u16string& f) {
    const std::string narrow = platform::ToAnsi(f.c_str());
    return static_cast<int32_t>(std::strtol(narrow.c_str(), nullptr, 10));
  };
  // Fields 1 and 3 hold the numbers. Text "a_12_b_34" with dialog 3 and FACEUP-NOROTATE, pair 2,
  // puts 12 and 34 into columns 4 and 5 of row 2. A field that does not start with a number gives
  // 0.
  manualDuplexTable_[dialogNumber - 1][2 * pair] = number(fields[1]);
  manualDuplexTable_[dialogNumber - 1][2 * pair + 1] = number(fields[3]);
}

int32_t CJXTreeView::LoadManualDuplexDialogItemsFromModel(const char16_t* model, XMLParserBase* reader) {
  FeatureInfo** list = nullptr;
  int32_t count = 0;
  if (!GetModelSetting(u"JXManualDuplexDialogItems", &list, &count, model, reader)) return 0;
  auto entries = EntriesNamed(list, count, u"JXManualDuplexDialogItems");
  FreeFeatureInfoArray(list, count);
  // Entries that do not fit are dropped one by one by StoreManualDuplexDialogEntry. The return
  // value says that entries were found, not that any was stored.
  for (const auto& [value, text] : entries) {
    std::u16string orientation;
    const int dialog = ParseManualDuplexDialogItem(value, &orientation);
    StoreManualDuplexDialogEntry(text.c_str(), dialog, orientation.c_str());
  }
  return entries.empty() ? 0 : 1;
}

// The counterpart of LoadManualDuplexDialogItemsFromModel for the GPD: the option keyword gives
// row and orientation, the display name gives the numbers.
int32_t CJXTreeView::LoadManualDuplexDialogItems() {
  if (!coreHelper_) return 0;
  std::vector<std::u16string> keywords;
  if (!OptionKeywords(u"JXManualDuplexDialogItems", &keywords) || keywords.empty()) return 0;
  char16_t** names = nullptr;
  int32_t count = 0;
  featureList_.GetOptionDisplayNames(coreHelper_, this, u"JXManualDuplexDialogItems", &names, &count);
  for (size_t i = 0; i < keywords.size(); ++i) {
    std::u16string orientation;
    const int dialog = ParseManualDuplexDialogItem(keywords[i], &orientation);
    // Keywords and display names come from separate calls and are matched by position. A keyword
    // without a name is skipped.
    const char16_t* text = names && static_cast<int32_t>(i) < count ? names[i] : nullptr;
    if (text) StoreManualDuplexDialogEntry(text, dialog, orientation.c_str());
  }
  FreePointerArray(reinterpret_cast<void**>(names), count);
  return 1;
}

namespace {

// Among plain values the last one wins, but on the straight path the first SPP_ value ends the
// search. For FACEDOWN followed by SPP_FACEUP the result is 1 on the straight path and 0
// otherwise; an empty list gives 0, face down.
int32_t FaceFromValues(const std::vector<std::u16string>& values, bool straightPath) {
  int32_t faceUp = 0;
  for (const auto& v : values) {
    if (platform::EqualsNoCase(v.c_str(), u"FACEUP")) faceUp = 1;
    if (platform::EqualsNoCase(v.c_str(), u"FACEDOWN")) faceUp = 0;
    if (straightPath && platform::EqualsNoCase(v.c_str(), u"SPP_FACEUP")) return 1;
    if (straightPath && platform::EqualsNoCase(v.c_str(), u"SPP_FACEDOWN")) return 0;
  }
  return faceUp;
}

}  // namespace

int32_t CJXTreeView::LoadManualFeedOrientationFromModel(const char16_t* model, XMLParserBase* reader) {
  FeatureInfo** list = nullptr;
  int32_t count = 0;
  std::vector<std::u16string> values;
  if (GetModelSetting(u"ManualDuplex", &list, &count, model, reader)) {
    // The orientation is stored as a differently named record inside the ManualDuplex model
    // setting, so the list is filtered by that second name.
    for (const auto& e : EntriesNamed(list, count, u"JXManualFeedOrientation")) values.push_back(e.first);
    FreeFeatureInfoArray(list, count);
  }
  // Also runs when nothing was found, so an older value is replaced by face down. The result
  // depends on the straight path setting at this moment and does not follow later changes to it.
  manualFeedFaceUp_ = FaceFromValues(values, workingSettings().View().U32(JXOffset::StraightPaperPath) == 1);
  return 1;
}

int32_t CJXTreeView::LoadManualFeedOrientation() {
  std::vector<std::u16string> values;
  // If the option is absent the list stays empty and the feed is taken as face down; the function
  // still returns 1.
  OptionKeywords(u"JXManualFeedOrientation", &values);
  manualFeedFaceUp_ = FaceFromValues(values, workingSettings().View().U32(JXOffset::StraightPaperPath) == 1);
  return 1;
}
