// Row changes of the simplified Printing Shortcuts page: each row's choice
// carried into the sheet's items and the private settings, the interlocked
// layout rows (orientation, duplex, booklet, pages per sheet, poster), the
// rows committed on apply and the sheet told whether the page changed.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "foundation/core_ui_helper.h"
#include "foundation/user_printer_settings.h"
#include "settings/devmode/private_devmode.h"
#include "settings/preconfig/apply_document_items.h"
#include "platform/text.h"
#include "ui/core/base/paper_helpers.h"
#include "ui/core/jx_print_ui.h"
#include "ui/features/jx_xml_parser.h"
#include "ui/shortcuts/simplified_rows.h"
#include "ui/shortcuts/simplified_tab.h"
#include "win32/compstui.h"
#include "win32/prsht.h"
#include "win32/user.h"

using std::u16string;

namespace {

bool Same(std::u16string_view a, std::u16string_view b) { return platform::EqualsNoCase(a, b); }

// A null row, missing keyword array, out-of-range index or null entry all give an empty string, so
// callers can compare or copy the result without a check of their own. The pointer still belongs
// to the row.
const char16_t* KeywordAt(const DocFeatureRecord* row, int o) {
  return row && row->optionKeywords && o >= 0 && o < row->optionCount && row->optionKeywords[o]
             ? row->optionKeywords[o]
             : u"";
}

const char16_t* TextAt(const DocFeatureRecord* row, int o) {
  return row && row->optionTexts && o >= 0 && o < row->optionCount && row->optionTexts[o] ? row->optionTexts[o]
                                                                                          : u"";
}

// An empty text counts as not all digits. ApplyScalingRow therefore tests for empty first, while
// the copies field lets an empty text fall through to one copy.
bool AllDigits(const u16string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

// The number at the start of a text (0 without digits), bounded.
int32_t LeadingNumber(const u16string& text) {
  int64_t value = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') break;
    // The cap is applied after each digit, so the next multiplication by ten cannot overflow
    // however long the text is. "150%" gives 150, and "12345678" is held at 1000000 from its
    // seventh digit on.
    value = std::min<int64_t>(value * 10 + (c - u'0'), 1000000);
  }
  return int32_t(value);
}

// Text past 255 characters is cut off, and a null window gives an empty string, the same as an
// empty field.
u16string WindowText(HWND window) {
  char16_t text[256] = {};
  if (window) GetWindowTextW(window, text, 256);
  return text;
}

}  // namespace

// Turns the row's text into a duplex keyword plus the flip direction that goes with it. Which edge
// "up" means depends on the pages-per-sheet code and the orientation: with code 1 in portrait,
// flip up gives the short edge and flipUp 1; with code 2 in portrait it gives the long edge, again
// with flipUp 1. Keywords that are neither edge leave flipUp as DuplexRowChoice initialises it.
DuplexRowChoice ChooseDuplexKeyword(const u16string& value, const u16string& flipUpText,
                                    const u16string& flipOverText, int32_t code, int32_t orientation,
                                    const u16string& longEdge, const u16string& shortEdge,
                                    const u16string& selectedKeyword, bool valueIsSelectedText, bool unitOrManual) {
  DuplexRowChoice choice;
  if (!unitOrManual) {
    choice.keyword = std::u16string(u"None");
    return choice;
  }
  const bool up = value == flipUpText, over = value == flipOverText;
  // Codes 2 and 4 swap the edge that portrait would otherwise use; landscape gives the same edges
  // with or without them.
  const bool rotated = code == 2 || code == 4;
  if (up || over) {
    if (rotated) choice.keyword = up ? longEdge : shortEdge;
    else if (orientation == 1) choice.keyword = up ? shortEdge : longEdge;
    else choice.keyword = up ? longEdge : shortEdge;
  } else {
    // A text that is neither flip choice keeps the row's own keyword, such as "Automatically" or
    // "LeftEdgeBinding", so that ApplyDuplexRow can branch on it. If the row could not be moved
    // onto the text, the result is one-sided.
    choice.keyword = valueIsSelectedText ? selectedKeyword : u16string(u"None");
  }
  const bool rotatedPortrait = rotated && orientation == 1;
  // The description names its options in its own case ("VERTICAL"), the
  // sheet's edge keywords in another ("Vertical").
  if (Same(choice.keyword, longEdge)) choice.flipUp = rotatedPortrait ? 1 : orientation != 1 ? 1 : 0;
  else if (Same(choice.keyword, shortEdge)) choice.flipUp = rotatedPortrait ? 0 : orientation == 1 ? 1 : 0;
  return choice;
}

// ---- the dispatcher ----

int CJXDocUISUITab::ApplyRow(int rowIndex) {
  // The handlers below index the feature array and use the settings without testing them again, so
  // these checks are their precondition. A new caller that bypasses ApplyRow has to make them
  // itself.
  if (!currentShortcut_.features || rowIndex < 0 || rowIndex >= currentShortcut_.featureCount) return 0;
  DocFeatureRecord* row = currentShortcut_.features[rowIndex];
  JXPrivateDevMode* settings = Settings();
  if (!row || !settings) return 0;
  // The built-in defaults of a PCL 3 model take the margins' default back
  // with one-sided printing.
  if (engine_ && settings->View().U32(JXOffset::PdlType) == PDL_PCL3 &&
      Shown(currentName_) == Text(5977, u"Factory Defaults"))
    engine_->marginDefault = 0;
  const int kind = row->controlKind;
  const bool list = kind == 0;
  // A row of kind 7 or 8 with exactly one option offers no choice, but its value still has to
  // reach the settings. Most handlers accept it through reach(true) as well as lists.
  const bool single = (kind == 7 || kind == 8) && row->optionCount == 1;
  const u16string name = row->name;
  bool orientationChanged = false;
  auto reach = [&](bool valueRows) { return list || (valueRows && single); };
  if (name == keywords_.staple) {
    if (list && engine_) engine_->SyncControlWithFeature(0, row->name, Control(row->controlId), nullptr, nullptr, 3, 0, 0,
                                                         nullptr);
  } else if (name == keywords_.inputSlot) {
    if (reach(true)) ApplyInputBinRow(rowIndex);
  } else if (name == u"MediaType") {
    if (reach(true)) ApplyMediaTypeRow(rowIndex);
  } else if (name == keywords_.paperSize) {
    if (list) {
      const int32_t productClass = engine_ ? engine_->GetProductClass() : 0;
      // Tells whether the current paper belongs to the group that matters for this product class:
      // Letter or A4 for class 1, Legal or Ledger for class 3. It reads the option afresh at each
      // call, so calling it before and after the change shows whether the paper crossed the
      // group's border.
      auto group = [&] {
        const u16string paper = CurrentOption(keywords_.paperSize.c_str());
        if (productClass == 1) return engine_->IsLetterOrA4Paper(paper.c_str());
        if (productClass == 3) return engine_->IsLegalOrLedgerPaper(paper.c_str());
        return false;
      };
      const bool finishing = engine_ && (productClass == 1 || productClass == 3);
      // Has to be read before ApplyPaperSizeRow, which replaces the paper that the group is judged
      // by.
      const bool before = finishing && group();
      ApplyPaperSizeRow(rowIndex);
      if (finishing) {
        // Punching is refreshed when the paper enters or leaves the group, while the staple and
        // fold constraints are reset after every paper change on these classes.
        if (before != group()) engine_->RefreshPunchingAvailability(1);
        engine_->ResetConstrainedStapleAndFold();
      }
    } else if (single && settings->View().I32(JXOffset::DiffersFromQuickSet) == 0) {
      ApplyPaperSizeRow(rowIndex);
    }
  } else if (name == u"PrintQuality") {
    if (reach(true)) ApplyPrintQualityRow(rowIndex);
  } else if (name == u"PrintQualityGroup") {
    if (list) ApplyPrintQualityRow(rowIndex);
  } else if (name == keywords_.orientation) {
    if (reach(true)) {
      orientationChanged = ApplyOrientationRow(rowIndex) != 0;
      if (list && engine_) engine_->RefreshFinishingAvailability();
    }
  } else if (name == keywords_.grayscale) {
    if (reach(true)) ApplyGrayScaleRow(rowIndex);
  } else if (name == u"Duplex") {
    if (reach(true)) ApplyDuplexRow(rowIndex);
  } else if (name == u"PagesPerSheet") {
    if (reach(true)) {
      ApplyPagesPerSheetRow(rowIndex);
      if (list && engine_) engine_->RefreshFinishingAvailability();
    }
  } else if (name == u"PosterPrinting") {
    if (reach(true)) ApplyPosterPrintingRow(rowIndex);
  } else if (name == u"Collate") {
    if (reach(true) || kind == 1) ApplyCopiesCollateRow(u"Collate", rowIndex);
  } else if (name == u"Scaling") {
    if (reach(true) || kind == 5) ApplyScalingRow(false);
  } else if (name == u"Copies") {
    if (reach(true) || kind == 5) ApplyCopiesCollateRow(u"Copies", rowIndex);
  } else if (name == u"JXColorOptions") {
    if (list) ApplyColorOptionsRow(rowIndex);
  } else if (name == u"JXInputColorSpace") {
    if (reach(true)) ApplyInputColorSpaceRow(rowIndex);
  } else if (name == u"JXColorMgmt") {
    if (list) ApplyColorManagementRow(rowIndex);
  } else if (name == u"RGBColor" || name == u"JXBestGloss") {
    if (list) ApplyPlainOptionRow(rowIndex, row->name);
  } else if (name == u"BorderlessAutoFit") {
    if (reach(true) || kind == 1) ApplyBorderlessAutoFitRow(rowIndex);
  } else if (name == u"JXPosterPrintingOptionSUI") {
    if (list) ApplyPosterOptionRow(rowIndex);
  } else if (name == u"JXScaleToPaper") {
    if (list) ApplyScaleToPaperRow(rowIndex);
  } else if (list) {
    // Any other listed feature takes the option of its text.
    IJXCoreUIHelper* helper = Helper();
    const u16string value = RowValue(row);
    // SelectEntryOption comes first because the keyword sent to the helper is looked up by the
    // row's selectedOption, which this call moves to the new text.
    SelectEntryOption(row, value);
    if (helper) helper->SetOption(row->name, KeywordAt(row, row->selectedOption), 1);
  }
  // The handlers' own results are dropped except for orientation. The return is 1 only if the
  // orientation really changed, the controls exist and the page has a paper size row.
  return orientationChanged && controlsReady_ ? (HasPaperSizeRow() ? 1 : 0) : 0;
}

// ---- media, source, paper, quality, colour ----

int CJXDocUISUITab::ApplyInputBinRow(int rowIndex) {
  DocFeatureRecord* row = currentShortcut_.features[rowIndex];
  JXPrivateDevMode* settings = Settings();
  IJXCoreUIHelper* helper = Helper();
  LoadInputSourceLocks();
  // A locked source disables the control but keeps it visible; the row's value is still carried
  // through the rest of the method.
  if (locks_.inputSource) {
    EnableWindow(Control(row->controlId), FALSE);
    ShowWindow(Control(row->controlId), SW_SHOW);
  }
  const u16string value = RowValue(row);
  // The row's own option is the fallback index if no entry of the core item bears the row's text.
  int32_t option = row->selectedOption;
  OPTITEM* item = nullptr;
  if (helper && GetCoreItemByDMPubID(helper, DMPUB_DEFSOURCE, -1, &item) == kCoreOk && item && item->pOptType)
    for (int i = 0; i < item->pOptType->Count; ++i) {
      const auto* text = static_cast<const char16_t*>(item->pOptType->pOptParam[i].pData);
      // Values below 0x10000 in pData are resource ids rather than string pointers, so they are
      // skipped before the text is read. The loop does not stop at a match, so with duplicate
      // names the last one counts.
      if (reinterpret_cast<uintptr_t>(text) >= 0x10000 && Same(text, value)) option = i;
    }
  JXBlock s = settings->View();
  // The tray table is read within its value; without the tray the current
  // source stays.
  const int32_t tray = GetTrayNumber(printer_, option, s.I32(JXOffset::OtherPagesSource));
  s.SetI32(JXOffset::OtherPagesSource, tray);
  // The first and last page follow the general source unless a different first page is set, in
  // which case their own sources are kept.
  if (s.I32(JXOffset::DifferentFirstPage) == 0) {
    s.SetI32(JXOffset::FirstPageSource, tray);
    s.SetI32(JXOffset::LastPageSource, tray);
  }
  if (helper) SelectCoreItemByDMPubID(helper, DMPUB_DEFSOURCE, -1, option);
  if (engine_) {
    // Read after the core item was selected, so the persisted keyword belongs to the new source
    // and not to the previous one.
    const u16string current = CurrentOption(keywords_.inputSlot.c_str());
    engine_->persistence.UpdateFeature(keywords_.inputSlot.c_str(), current.c_str(), option);
  }
  SelectEntryOption(row, value);
  return 1;
}

// Looks the row's text up in the core media item and uses its index for the media id, the core
// selection and the row. The rows that depend on media are refreshed afterwards: source list,
// stapling and print quality.
int CJXDocUISUITab::ApplyMediaTypeRow(int rowIndex) {
  DocFeatureRecord* row = currentShortcut_.features[rowIndex];
  JXPrivateDevMode* settings = Settings();
  IJXCoreUIHelper* helper = Helper();
  LoadMediaTypeLock();
  const u16string value = RowValue(row);
  OPTITEM* item = nullptr;
  int index = -1;
  if (helper && GetCoreItemByDMPubID(helper, DMPUB_MEDIATYPE, -1, &item) == kCoreOk && item && item->pOptType)
    for (int i = 0; i < item->pOptType->Count && index < 0; ++i) {
      const auto* text = static_cast<const char16_t*>(item->pOptType->pOptParam[i].pData);
      if (reinterpret_cast<uintptr_t>(text) >= 0x10000 && Same(text, value)) index = i;
    }
  // Without a match the method leaves before it writes anything, so settings, core item and row
  // keep their previous media together.
  if (index < 0) return 0;
  JXBlock s = settings->View();
  // Without the Paper/Quality page's media list the media id stays.
  const DWORD media = SimplifiedRowTabHooks().paperSizeAt ? SimplifiedRowTabHooks().paperSizeAt(index, context_)
                                                          : s.U32(JXOffset::OtherPagesMediaType);
  s.SetU32(JXOffset::OtherPagesMediaType, media);
  if (s.I32(JXOffset::DifferentFirstPage) == 0) {
    s.SetU32(JXOffset::FirstPageMediaType, media);
    s.SetU32(JXOffset::LastPageMediaType, media);
  }
  SelectCoreItemByDMPubID(helper, DMPUB_MEDIATYPE, -1, index);
  SelectEntryOption(row, value);
  // The source list is refilled after the media selection, so it is built against the new media.
  // It needs a live control, hence the controlsReady_ test.
  if (DocFeatureRecord* source = FindFeatureEntry(keywords_.inputSlot.c_str()))
    if (controlsReady_) FillInputBinList(source, Control(source->controlId));
  if (focusedControl_) ApplyStaplingConstraints(focusedControl_);
  RunSnapPrintQualityToMedia();
  return 1;
}

int CJXDocUISUITab::ApplyPaperSizeRow(int rowIndex) {
  DocFeatureRecord* row = currentShortcut_.features[rowIndex];
  JXPrivateDevMode* settings = Settings();
  IJXCoreUIHelper* helper = Helper();
  OPTITEM* item = nullptr;
  if (!helper || GetCoreItemByDMPubID(helper, DMPUB_FORMNAME, -1, &item) != kCoreOk || !item) return 0;
  const u16string value = RowValue(row);
  // The selection goes by displayed name. If it fails, the settings and the row stay untouched,
  // but the source list and the stapling constraints below are still refreshed and the method
  // returns 0.
  const bool selected = SelectOptItemParamByName(helper, item, value.c_str(), 1) == kCoreOk;
  if (selected) {
    SelectEntryOption(row, value);
    JXBlock s = settings->View();
    // User shortcuts are left out of the persisted feature values; ApplyOrientationRow makes the
    // same exception.
    if (engine_ && !isUserShortcut_) {
      const u16string current = CurrentOption(keywords_.paperSize.c_str());
      engine_->persistence.UpdateFeature(keywords_.paperSize.c_str(), current.c_str(), item->Sel);
    }
    DWORD quessa = 0;
    // All of these must hold to count as locked: the printer data value can be read, it is
    // nonzero, and the engine reports a locked target size. Otherwise the scaling is updated for
    // the new paper.
    const bool quessaLocked = printer_ && GetPrinterDataDword(printer_, u"QuessaPrinter", &quessa) == ERROR_SUCCESS &&
                              quessa && engine_ && engine_->IsTargetSizeLocked();
    if (!quessaLocked && context_ && context_->ui) context_->ui->UpdateScalingForPaperSize();
    // While the page is fitted to another size, TargetPaper holds that chosen size, so a new paper
    // must not overwrite it. Otherwise the target follows the paper, except where the engine has
    // it locked.
    if (s.I32(JXOffset::FitToOtherSize) == 0) {
      const DEVMODEW* dm = helper->GetDevMode();
      if (engine_ && engine_->IsBorderlessPaperSelected()) {
        // A borderless paper scales to the paper it stands for.
        const u16string paper = CurrentOption(keywords_.paperSize.c_str());
        DWORD index = FindPaperSizeIndex(helper, paper.empty() ? u"LETTER" : paper.c_str());
        s.SetI32(JXOffset::TargetPaper, int32_t(index));
      } else if (dm && !(engine_ && engine_->IsTargetSizeLocked())) {
        s.SetI32(JXOffset::TargetPaper, dm->dmPaperSize);
      }
    }
  }
  if (DocFeatureRecord* source = FindFeatureEntry(keywords_.inputSlot.c_str()))
    if (controlsReady_) FillInputBinList(source, Control(source->controlId));
  if (focusedControl_) ApplyStaplingConstraints(focusedControl_);
  return selected ? 1 : 0;
}

// Serves both the PrintQuality and the PrintQualityGroup row. The core feature selected is the
// group in either case, found by the row's text, and the result is 1 only if that selection
// succeeded.
int CJXDocUISUITab::ApplyPrintQualityRow(int rowIndex) {
  DocFeatureRecord* row = currentShortcut_.features[rowIndex];
  JXPrivateDevMode* settings = Settings();
  IJXCoreUIHelper* helper = Helper();
  const u16string value = RowValue(row);
  OPTITEM* item = nullptr;
  int result = 0;
  if (helper && GetCoreFeatureItem(helper, u"PrintQualityGroup", &item) == kCoreOk && item &&
      SelectOptItemParamByName(helper, item, value.c_str(), 1) == kCoreOk) {
    result = 1;
    if (parser_ && parser_->loaded) {
      const u16string group = CurrentOption(u"PrintQualityGroup");
      // The group is read back after the selection, so these rules work on the new quality. Groups
      // 3 and 4 turn JXPhotoFix off, and the same two groups disable the DigitalPhotography
      // control further down.
      if (group == u"PQGroup_3" || group == u"PQGroup_4") helper->SetOptionByIndex(u"JXPhotoFix", 0, -1, 1);
      // Contract devices take the group's own rules, others its resolution.
      if (GetPrintContractLevel(printer_) == 2) parser_->RunFeatureMacros(u"PrintQualityGroup", helper);
      else if (engine_) engine_->ApplyResolutionForQuality(group.c_str());
      if (value == Text(3424, u"")) parser_->RunMacro(u"macro_pop_up_4800_1200_warning", helper);
    }
    settings->View().SetI32(JXOffset::PrintQualityGroup, item->Sel);
  }
  // The PrintQuality row is moved to the same text even when the change came from the group row,
  // so that the two do not show different qualities.
  if (DocFeatureRecord* quality = FindFeatureEntry(u"PrintQuality")) SelectEntryOption(quality, value);
  SelectEntryOption(row, value);
  // Photo quality does its own image enhancement.
  if (DocFeatureRecord* photo = FindFeatureEntry(u"DigitalPhotography"))
    if (controlsReady_ && Control(photo->controlId)) {
      const u16string group = CurrentOption(u"PrintQualityGroup");
      EnableWindow(Control(photo->controlId), group != u"PQGroup_3" && group != u"PQGroup_4");
    }
  return result;
}

int CJXDocUISUITab::ApplyGrayScaleRow(int rowIndex) {
  DocFeatureRecord* row = currentShortcut_.features[rowIndex];
  JXBlock s = Settings()->View();
  IJXCoreUIHelper* helper = Helper();
  LoadColorLock();
  if (locks_.color) EnableWindow(Control(row->controlId), FALSE);
  SelectEntryOption(row, RowValue(row));
  const u16string keyword = KeywordAt(row, row->selectedOption);
  bool gray = false;
  // Sepia is printed through the colour path: ColorMode becomes 2 and grayscale is cleared in the
  // settings and in the helper. This branch does not look at the colour lock.
  if (keyword == u"JXPrintInSepia") {
    s.SetI32(JXOffset::Sepia, 1);
    s.SetI32(JXOffset::PrintInGrayscale, 0);
    s.SetU16(JXOffset::ColorMode, 2);
    if (helper) {
      helper->SetOptionByIndex(u"JXPrintInSepia", 1, -1, 1);
      helper->SetOptionByIndex(keywords_.grayscale.c_str(), 0, -1, 1);
    }
  } else {
    s.SetI32(JXOffset::Sepia, 0);
    if (!locks_.color) {
      // Gray is decided by exclusion: only "FALSE", "color" and "OFF", in whatever case, mean
      // colour. A keyword "TRUE" thus gives PrintInGrayscale 1 and ColorMode 1, and "OFF" gives 0
      // and 2.
      gray = !(Same(keyword, u"FALSE") || Same(keyword, u"color") || Same(keyword, u"OFF"));
      s.SetI32(JXOffset::PrintInGrayscale, gray ? 1 : 0);
      s.SetU16(JXOffset::ColorMode, gray ? 1 : 2);
    }
    if (helper) {
      helper->SetOption(keywords_.grayscale.c_str(), keyword.c_str(), 1);
      helper->SetOptionByIndex(u"JXPrintInSepia", 0, -1, 1);
    }
  }
  // Read back from the settings because the local value is not set for sepia or under a colour
  // lock. The three selections below then follow what is stored.
  gray = s.I32(JXOffset::PrintInGrayscale) != 0;
  if (helper) {
    // The indexes run in opposite directions: gray is entry 0 of the colour item and of ColorMode,
    // but entry 1 of JXColorAsGray.
    SelectCoreItemByDMPubID(helper, DMPUB_COLOR, -1, gray ? 0 : 1);
    helper->SetOptionByIndex(u"ColorMode", gray ? 0 : 1, -1, 1);
    helper->SetOptionByIndex(u"JXColorAsGray", gray ? 1 : 0, -1, 1);
  }
  return 1;
}

int CJXDocUISUITab::ApplyColorOptionsRow(int rowIndex) {
  DocFeatureRecord* row = currentShortcut_.features[rowIndex];
  IJXCoreUIHelper* helper = Helper();
  JXBlock s = Settings()->View();
  const u16string value = RowValue(row);
  char16_t* keyword = nullptr;
  // The keyword comes back as an array that this method must release with delete[], on the failure
  // path too, where deleting null does no harm. On failure neither the row nor the settings
  // change.
  if (!helper || SelectCoreOptionByName(helper, u"JXColorOptions", value.c_str(), &keyword) != kCoreOk || !keyword) {
    delete[] keyword;
    return 1;
  }
  SelectEntryOption(row, value);
  helper->SetOption(u"JXColorOptions", keyword, 1);
  // The comparison has to be made before the keyword is released on the next line; the result is
  // all that is needed afterwards.
  const bool gray = Same(keyword, u"Gray");
  delete[] keyword;
  s.SetU16(JXOffset::ColorMode, gray ? 1 : 2);
  s.SetI32(JXOffset::PrintInGrayscale, gray ? 1 : 0);
  if (!gray) helper->SetOptionByIndex(u"JXPrintInGrayScale", 0, -1, 1);
  return 1;
}

// ---- numbers ----

int CJXDocUISUITab::ApplyScalingRow(bool keepField) {
  JXPrivateDevMode* settings = Settings();
  DocFeatureRecord* row = FindFeatureEntry(u"Scaling");
  int32_t value = 100;
  HWND field = Control(sui::kScalingEdit);
  if (controlsReady_ && scalingShown_ && field) {
    const u16string text = WindowText(field);
    // An empty field counts as 0 and is then clamped to 25, whereas a text with a non-digit counts
    // as 100. So "500" stores 400, "12a" stores 100 and an empty field stores 25.
    value = text.empty() ? 0 : AllDigits(text) ? LeadingNumber(text) : 100;
    if (!text.empty() && !AllDigits(text)) SendMessageW(field, EM_SETSEL, 3, 3);
    const int32_t clamped = std::clamp(value, 25, 400);
    if (!keepField && clamped != value) SetDlgItemInt(dialog_, sui::kScalingEdit, UINT(clamped), FALSE);
    // A separate write is needed for a non-numeric text: it became 100, which the clamp leaves
    // unchanged, so the line above would not replace it in the field.
    if (!keepField && !text.empty() && !AllDigits(text)) SetDlgItemInt(dialog_, sui::kScalingEdit, 100, FALSE);
    value = clamped;
  } else if (row) {
    value = LeadingNumber(KeywordAt(row, 0));
  }
  JXBlock s = settings->View();
  s.SetI32(JXOffset::ScalePercent, value);
  if (SimplifiedRowTabHooks().resetScalingMode) SimplifiedRowTabHooks().resetScalingMode(context_);
  if (s.I32(JXOffset::FitToOtherSize) == 0)
    if (IJXCoreUIHelper* helper = Helper())
      if (const DEVMODEW* dm = helper->GetDevMode()) s.SetI32(JXOffset::TargetPaper, dm->dmPaperSize);
  return 1;
}

// Copies and collate share one core item: the count is held in Sel and the collate tick in the
// flags. Each branch changes just its own part, so setting one does not disturb the other.
int CJXDocUISUITab::ApplyCopiesCollateRow(const char16_t* keyword, int rowIndex) {
  IJXCoreUIHelper* helper = Helper();
  OPTITEM* item = nullptr;
  if (!helper || GetCoreItemByDMPubID(helper, DMPUB_COPIES_COLLATE, -1, &item) != kCoreOk || !item) return 1;
  DocFeatureRecord* row = currentShortcut_.features[rowIndex];
  // Kept because Sel is overwritten below and ApplyOptItemSelection is given the earlier value
  // along with the item.
  const LONG previous = item->Sel;
  if (std::u16string_view(keyword) == u"Copies") {
    int32_t copies = 1;
    HWND field = Control(sui::kCopiesEdit);
    if (controlsReady_ && copiesShown_ && field) {
      const u16string text = WindowText(field);
      copies = AllDigits(text) ? LeadingNumber(text) : 1;
      // No copy count is ever zero or past the field's four digits.
      if (copies < 1 || copies > 9999) {
        copies = 1;
        SetDlgItemInt(dialog_, sui::kCopiesEdit, 1, FALSE);
      }
    } else {
      copies = std::clamp(LeadingNumber(KeywordAt(row, 0)), 1, 9999);
    }
    item->Sel = copies;
  } else {
    bool on = false;
    if (controlsReady_ && Control(row->controlId)) {
      on = SendMessageW(Control(row->controlId), BM_GETCHECK, 0, 0) == BST_CHECKED;
      // The check box holds the state, so the row's selectedOption is brought into line with it;
      // CommitRowsToSettings stores that index and UpdateChangedState compares it.
      for (int o = 0; o < row->optionCount; ++o)
        if (Same(KeywordAt(row, o), on ? u"Enabled" : u"Disabled")) row->selectedOption = o;
    } else {
      on = Same(KeywordAt(row, row->selectedOption), u"Enabled");
    }
    if (on) item->Flags |= OPTIF_ECB_CHECKED;
    else item->Flags &= ~DWORD(OPTIF_ECB_CHECKED);
  }
  // Set before the call so that the item already carries its changed mark when the helper applies
  // it.
  item->Flags |= OPTIF_CHANGED;
  helper->ApplyOptItemSelection(item, previous, 1);
  return 1;
}

// ---- the layout rows ----

int CJXDocUISUITab::ApplyOrientationRow(int rowIndex) {
  DocFeatureRecord* row = currentShortcut_.features[rowIndex];
  JXBlock s = Settings()->View();
  IJXCoreUIHelper* helper = Helper();
  SelectEntryOption(row, RowValue(row));
  // Every keyword other than the portrait one counts as landscape. The setting then uses 1 and 2,
  // while the helper options and core items use the indexes 0 and 1.
  const bool landscape = !Same(KeywordAt(row, row->selectedOption), keywords_.portrait);
  const uint16_t before = s.U16(JXOffset::Orientation);
  s.SetU16(JXOffset::Orientation, landscape ? 2 : 1);
  if (helper) {
    helper->SetOptionByIndex(u"JXOrientation", landscape ? 1 : 0, -1, 1);
    OPTITEM* oem = nullptr;
    if (GetCoreItemByDMPubID(helper, 103, -1, &oem) == kCoreOk && oem) {
      oem->Sel = landscape ? 1 : 0;
      oem->Flags |= OPTIF_CHANGED;
    }
    SelectCoreItemByDMPubID(helper, DMPUB_ORIENTATION, -1, landscape ? 1 : 0);
  }
  if (engine_ && !isUserShortcut_)
    engine_->persistence.UpdateFeature(keywords_.orientation.c_str(),
                                       CurrentOption(keywords_.orientation.c_str()).c_str(), landscape ? 1 : 0);
  if (focusedControl_) ApplyStaplingConstraints(focusedControl_);
  // Runs after the new orientation is stored, because it reads the orientation from the settings
  // to work out the flip direction and the duplex mode.
  UpdateDuplexForOrientation();
  return before != s.U16(JXOffset::Orientation) ? 1 : 0;
}

// Recomputes the duplex mode after a change of orientation or pages per sheet, both of which must
// already be in the settings. One-sided printing, stored as 1, needs no change and returns at
// once.
void CJXDocUISUITab::UpdateDuplexForOrientation() {
  JXBlock s = Settings()->View();
  if (s.U16(JXOffset::Duplex) == 1) return;
  const int32_t orientation = s.U16(JXOffset::Orientation);
  if (bookletBinding) {
    // A booklet's flip direction is tied to the orientation, 0 in portrait and 1 in landscape, so
    // it is reset here and the Duplex list is moved to the matching text. Without a booklet the
    // user's own flip choice stays.
    s.SetI32(JXOffset::FlipPagesUp, orientation != 1 ? 1 : 0);
    if (DocFeatureRecord* duplex = FindFeatureEntry(u"Duplex")) {
      char16_t text[CJXUtility::kTextChars] = {};
      GetDuplexFlipText(s.I32(JXOffset::FlipPagesUp) != 0, text);
      SendMessageW(Control(duplex->controlId), CB_SELECTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(text));
    }
  }
  const int mode = GetDuplexMode(s.I32(JXOffset::NUpChoice), orientation, s.I32(JXOffset::FlipPagesUp), bookletBinding != 0);
  s.SetU16(JXOffset::Duplex, uint16_t(mode));
  if (!engine_) return;
  // With manual duplex the engine synchronises from the devmode, so the mode must be stored before
  // this call. Otherwise the mode is handed to the engine directly.
  if (engine_->IsManualDuplexSupported()) engine_->SyncDuplexWithDevmode(nullptr, parser_);
  else engine_->SetDuplex(int16_t(mode));
}

int CJXDocUISUITab::ApplyDuplexRow(int rowIndex) {
  DocFeatureRecord* row = currentShortcut_.features[rowIndex];
  JXBlock s = Settings()->View();
  IJXCoreUIHelper* helper = Helper();
  LoadDuplexLock();
  if (locks_.duplex) EnableWindow(Control(row->controlId), FALSE);
  const bool unit = engine_ && engine_->IsDuplexUnitAvailable();
  const bool manual = engine_ && engine_->IsManualDuplexSupported();
  const u16string value = RowValue(row);
  const int32_t before = row->selectedOption;
  SelectEntryOption(row, value);
  // Tested after SelectEntryOption, so it tells whether the row really landed on the text shown.
  // ChooseDuplexKeyword passes the row's keyword on only in that case.
  const bool isSelectedText = Same(TextAt(row, row->selectedOption), value);
  (void)before;
  const int32_t orientation = s.U16(JXOffset::Orientation);
  const DuplexRowChoice choice =
      ChooseDuplexKeyword(value, Text(6215, u"Yes, Flip Up"), Text(6214, u"Yes, Flip Over"), s.I32(JXOffset::NUpChoice),
                          orientation, keywords_.longEdge, keywords_.shortEdge, KeywordAt(row, row->selectedOption),
                          isSelectedText, unit || manual);
  const u16string& k = choice.keyword;
  const u16string selected = KeywordAt(row, row->selectedOption);
  if (choice.flipUp >= 0) s.SetI32(JXOffset::FlipPagesUp, choice.flipUp);
  // Depends on NUpChoice, FlipPagesUp and bookletBinding as they stand at the time of the call, so
  // a branch that changes one of them has to do so before calling it.
  auto recompute = [&] {
    const int mode = GetDuplexMode(s.I32(JXOffset::NUpChoice), orientation, s.I32(JXOffset::FlipPagesUp), bookletBinding != 0);
    s.SetU16(JXOffset::Duplex, uint16_t(mode));
    return mode;
  };
  const bool none = Same(k, u"None") || Same(k, u"No");
  // A first mode for every two-sided choice. It is the final one for the plain flip choices; the
  // automatic, manual and booklet branches below set their own on top of it.
  if (!none) {
    const int mode = recompute();
    if (unit && engine_) engine_->SetDuplex(int16_t(mode));
    else if (manual) s.SetI32(JXOffset::ManualDuplex, 1);
  }
  // Leaving a booklet also undoes the two pages per sheet that came with it. Where scaling from
  // large paper is installed and no large paper is selected, the fit-to-size fields are cleared
  // too. Without a booklet it does nothing, so a separate pages-per-sheet choice survives.
  auto bookletOff = [&] {
    if (!bookletBinding) return;
    bookletBinding = 0;
    s.SetI32(JXOffset::NUpChoice, 1);
    if (engine_ && engine_->IsScaleFromLargePaperInstalled() &&
        !engine_->IsLargePaperSelected(context_ ? context_->queueInfo : nullptr))
      for (size_t field : {JXOffset::FitToOtherSize, JXOffset::ScaleToFit, JXOffset::PageAlignment}) s.SetI32(field, 0);
  };
  if (none) {
    s.SetI32(JXOffset::FlipPagesUp, 0);
    s.SetU16(JXOffset::Duplex, 1);
    bookletOff();
    // One-sided printing takes the margins' default back.
    if (helper && engine_ && !engine_->marginDefault && context_ && context_->ui) {
      int32_t margins = 0;
      u16string option;
      if (helper->GetOptionIndex(u"JXMinimizeMargins", &margins, -1, 0) == kCoreOk &&
          margins != context_->ui->minimizeMarginsSelection && engine_->GetDefaultOption(u"JXMinimizeMargins", &option))
        helper->SetOption(u"JXMinimizeMargins", option.c_str(), 1);
    }
    if (engine_) {
      if (unit) engine_->SetDuplex(1);
      // The automatic unit option is cleared only when the user changed the row, which
      // OnRowCommand marks with rowChangedByUser around its ApplyRow call.
      if (rowChangedByUser && helper) helper->SetOptionByIndex(u"JXUseAutoDuplexUnit", 0, -1, 1);
      engine_->SyncDuplexWithDevmode(nullptr, parser_);
    }
  } else if (selected == u"Automatically") {
    const int mode = recompute();
    if (engine_) engine_->SetDuplex(int16_t(mode));
    if (helper) {
      helper->SetOptionByIndex(u"JXUseAutoDuplexUnit", 1, -1, 1);
      helper->SetOptionByIndex(u"JXAutoDuplexScaling", 1, -1, 1);
    }
    if (engine_) engine_->SyncDuplexWithDevmode(nullptr, parser_);
  } else if (selected == u"Manually") {
    // The booklet goes first so that the mode is recomputed with one page per sheet and no
    // binding. The setting then holds the two-sided mode while the engine is told 1, one-sided.
    bookletOff();
    recompute();
    if (engine_) engine_->SetDuplex(1);
    if (helper) {
      helper->SetOptionByIndex(u"JXUseAutoDuplexUnit", 0, -1, 1);
      helper->SetOptionByIndex(u"JXAutoDuplexScaling", 1, -1, 1);
    }
    if (engine_) engine_->SyncDuplexWithDevmode(nullptr, parser_);
  } else if (selected == u"LeftEdgeBinding" || selected == u"RightEdgeBinding") {
    // Binding is 1 for the left edge and 2 for the right. A booklet fixes the rest of the layout:
    // two pages per sheet, 100 percent scale, no back cover and duplex mode 3, with the flip
    // direction taken from the orientation.
    bookletBinding = selected == u"LeftEdgeBinding" ? 1 : 2;
    s.SetI32(JXOffset::NUpChoice, 2);
    if (s.I32(JXOffset::FitToOtherSize)) s.SetI32(JXOffset::ScaleToFit, 1);
    s.SetI32(JXOffset::ScalePercent, 100);
    s.SetI32(JXOffset::BackCoverEnabled, 0);
    s.SetI32(JXOffset::PageExceptionClear, 0);
    s.SetI32(JXOffset::FlipPagesUp, orientation != 1 ? 1 : 0);
    s.SetU16(JXOffset::Duplex, 3);
    if (engine_) engine_->UpdatePagesPerSheetForJobIntent(context_ ? context_->queueInfo : nullptr);
    if (helper) helper->SetOptionByIndex(u"JXUseAutoDuplexUnit", 1, -1, 1);
  }
  // Written once after all branches, so the setting matches bookletBinding whether a branch set
  // it, cleared it or left it.
  s.SetI32(JXOffset::Booklet, bookletBinding);
  if (engine_ && s.U32(JXOffset::PdlType) == PDL_PCL3) {
    const uint16_t d = s.U16(JXOffset::Duplex);
    engine_->SetPageOrder(d == 2 || d == 3 ? 1 : 0);
  }
  return 1;
}

int CJXDocUISUITab::ApplyPagesPerSheetRow(int rowIndex) {
  DocFeatureRecord* row = currentShortcut_.features[rowIndex];
  JXBlock s = Settings()->View();
  int position = row->selectedOption;
  if (controlsReady_ && row->controlKind == 0 && Control(row->controlId)) {
    const LRESULT at = SendMessageW(Control(row->controlId), CB_GETCURSEL, 0, 0);
    position = at == CB_ERR ? 0 : int(at);
    SelectEntryOption(row, RowValue(row));
  }
  // List positions 0 to 5 become codes 1 to 6, and any other position falls back to 1. The code is
  // what NUpChoice stores, so the third entry, position 2, is stored as 3.
  const int32_t code = position >= 0 && position <= 5 ? position + 1 : 1;
  // Choosing pages per sheet ends a booklet. It is cleared before UpdateDuplexForOrientation runs,
  // which would otherwise compute the mode and flip direction for a booklet.
  bookletBinding = 0;
  const bool poster = SimplifiedRowTabHooks().readPosterSelection &&
                      SimplifiedRowTabHooks().readPosterSelection(context_);
  // Several pages per sheet or a poster cannot be combined with fitting to another size, so the
  // fitting fields are cleared and the scale returns to 100 percent.
  if (code != 1 || poster) {
    s.SetI32(JXOffset::FitToOtherSize, 0);
    s.SetI32(JXOffset::ScaleToFit, 0);
    s.SetI32(JXOffset::PageAlignment, 0);
    s.SetI32(JXOffset::ScalePercent, 100);
  }
  s.SetI32(JXOffset::NUpChoice, code);
  s.SetI32(JXOffset::Booklet, bookletBinding);
  // Comes after NUpChoice is stored, since the duplex mode is computed from it. One-sided printing
  // is skipped.
  if (s.U16(JXOffset::Duplex) != 1) UpdateDuplexForOrientation();
  // With one page per sheet a locked target size turns fitting back on. It has to follow the
  // clearing above, which also runs for code 1 when a poster is selected.
  if (code == 1 && engine_ && engine_->IsTargetSizeLocked()) {
    s.SetI32(JXOffset::FitToOtherSize, 1);
    s.SetI32(JXOffset::ScaleToFit, 1);
  }
  if (engine_) engine_->UpdatePagesPerSheetForJobIntent(context_ ? context_->queueInfo : nullptr);
  if (code != 1) {
    s.SetI32(JXOffset::ShiftHorizontal, 0);
    s.SetI32(JXOffset::ShiftVertical, 0);
  }
  return 1;
}

int CJXDocUISUITab::ApplyPosterPrintingRow(int rowIndex) {
  DocFeatureRecord* row = currentShortcut_.features[rowIndex];
  JXBlock s = Settings()->View();
  IJXCoreUIHelper* helper = Helper();
  int position = row->selectedOption;
  if (controlsReady_ && row->controlKind == 0 && Control(row->controlId)) {
    const LRESULT at = SendMessageW(Control(row->controlId), CB_GETCURSEL, 0, 0);
    position = at == CB_ERR ? 0 : int(at);
    SelectEntryOption(row, RowValue(row));
  }
  // The quick-set engine keeps the poster's tiles per side for the preview.
  auto posterSize = [&] {
    // Poster codes 1, 2 and 3 stand for 3, 4 and 5 tiles per side, and any other code for 2. If
    // the engine reports no selection, the previous grid size stays.
    int32_t code = 0;
    if (engine_ && engine_->GetPosterPrintingSelection(&code))
      engine_->posterGridSize = code == 1 ? 3 : code == 2 ? 4 : code == 3 ? 5 : 2;
  };
  // Switching the poster off clears its option and refreshes the grid size. The layout settings
  // that a poster forced earlier are not restored.
  if (position == 0) {
    if (helper) helper->SetOptionByIndex(u"JXPosterPrinting", 0, -1, 1);
    posterSize();
    return 1;
  }
  // Every tile is switched on, 25 fields of four bytes each, which covers the largest grid of 5 by
  // 5.
  for (size_t t = 0; t < 25; ++t) s.SetI32(JXOffset::PosterTiles + 4 * t, 1);
  for (size_t field : {JXOffset::NUpBorders, JXOffset::FitToOtherSize, JXOffset::ScaleToFit, JXOffset::PageAlignment})
    s.SetI32(field, 0);
  s.SetI32(JXOffset::ScalePercent, 100);
  // A poster is one-sided, so duplex and a booklet are dropped in the settings and in the engine.
  // If printing is one-sided already, this step is skipped.
  if (s.U16(JXOffset::Duplex) != 1) {
    s.SetU16(JXOffset::Duplex, 1);
    bookletBinding = 0;
    if (engine_) {
      engine_->SyncDuplexWithDevmode(nullptr, parser_);
      engine_->SetDuplex(1);
    }
  }
  if (engine_) engine_->ResolvePosterWatermarkConflict();
  s.SetI32(JXOffset::NUpChoice, 1);
  s.SetI32(JXOffset::Booklet, bookletBinding);
  if (helper) {
    for (const char16_t* margins : {u"JXEmulateRavelinMargins", u"JXSymmetricMargins", u"JXMinimizeMargins"})
      helper->SetOptionByIndex(margins, 0, -1, 1);
  }
  if (engine_) engine_->paperQuality.marginFlags[0] = engine_->paperQuality.marginFlags[1] = 0;
  if (helper) {
    helper->SetOptionByIndex(u"JXPosterPrinting", 1, -1, 1);
    helper->SetOption(u"JXPosterPrintingOption", KeywordAt(row, row->selectedOption), 1);
  }
  if (engine_) engine_->UpdatePagesPerSheetForJobIntent(context_ ? context_->queueInfo : nullptr);
  // Repeated at the end because the grid size is derived from the poster selection, which has just
  // been set through the helper.
  posterSize();
  return 1;
}

// ---- apply and the sheet's changed state ----

void CJXDocUISUITab::CommitRowsToSettings() {
  JXPrivateDevMode* settings = Settings();
  if (!settings) return;
  JXBlock s = settings->View();
  s.SetText(JXOffset::ShortcutName, 256, currentName_.substr(0, 255));
  // The settings hold a fixed number of selection slots, so rows past kMaxPresetDocFeatures are
  // not stored. Slot i belongs to row i, and a missing row writes 0 so that later rows keep their
  // place; UpdateChangedState reads the slots by the same index.
  for (int i = 0; currentShortcut_.features && i < currentShortcut_.featureCount && i < kMaxPresetDocFeatures; ++i) {
    const DocFeatureRecord* row = currentShortcut_.features[i];
    s.SetI32(JXOffset::ShortcutSelections + 4 * size_t(i), row ? row->selectedOption : 0);
    if (!row) continue;
    const bool scaling = Same(row->name, u"Scaling"), copies = Same(row->name, u"Copies");
    if (!scaling && !copies) continue;
    int32_t value = LeadingNumber(KeywordAt(row, 0));
    if (controlsReady_) {
      BOOL read = FALSE;
      const UINT field = GetDlgItemInt(dialog_, copies ? sui::kCopiesEdit : sui::kScalingEdit, &read, FALSE);
      // The field replaces the keyword's number only if it could be read as a number; an empty or
      // non-numeric field leaves the keyword's value in place.
      if (read) value = int32_t(field);
    }
    s.SetI32(copies ? JXOffset::ShortcutCopies : JXOffset::ShortcutScaling, value);
  }
  if (IJXCoreUIHelper* helper = Helper()) {
    helper->SetOptionByIndex(u"JXBorderLessPhoto", engine_ && engine_->IsBorderlessPaperSelected() ? 1 : 0, -1, 1);
    const bool manual = engine_ && engine_->IsManualDuplexSupported() &&
                        s.I32(JXOffset::ManualDuplex) == 1;
    // PostScript uses a feature name of its own for manual duplex, so the name is chosen by the
    // page description type before the option is set.
    const char16_t* feature = s.U32(JXOffset::PdlType) == PDL_PS ? u"JCLJXPrintOnBothSidesManually"
                                                                 : u"JXPrintOnBothSidesManually";
    helper->SetOptionByIndex(feature, manual ? 1 : 0, -1, 1);
  }
}

// Keeps two results apart. A difference from the committed selections or name decides whether the
// sheet is marked as changed, while a difference from a row's initial option or committed number
// means the shortcut was edited, which disables Delete.
void CJXDocUISUITab::UpdateChangedState() {
  JXPrivateDevMode* settings = Settings();
  if (!settings) return;
  const JXBlock s = settings->View();
  bool differs = s.Text(JXOffset::ShortcutNameCopy, 255) != currentName_;
  bool edited = false;
  for (int i = 0; currentShortcut_.features && i < currentShortcut_.featureCount && i < kMaxPresetDocFeatures; ++i) {
    const DocFeatureRecord* row = currentShortcut_.features[i];
    if (!row) continue;
    if (row->selectedOption != s.I32(JXOffset::ShortcutSelections + 4 * size_t(i))) differs = true;
    // One edited row is enough to settle the edited state, so the loop ends here and later rows
    // are not compared.
    if (row->selectedOption != row->initialOption) {
      edited = true;
      break;
    }
    // A number row's value lives in its edit field rather than in selectedOption, so the field is
    // compared with the number CommitRowsToSettings stored. An unreadable field counts as no
    // change.
    if (row->controlKind == 5 && controlsReady_) {
      const bool copies = Same(row->name, u"Copies");
      BOOL read = FALSE;
      const UINT field = GetDlgItemInt(dialog_, copies ? sui::kCopiesEdit : sui::kScalingEdit, &read, FALSE);
      if (read && int32_t(field) != s.I32(copies ? JXOffset::ShortcutCopies : JXOffset::ShortcutScaling)) differs = edited = true;
    }
    if (Same(row->name, u"DigitalPhotography") && imageEnhancement_.changed) {
      // The mark is used up by this check; OnRowCommand sets it after the dialog's OK and calls
      // this method straight after.
      imageEnhancement_.changed = 0;
      differs = edited = true;
    }
  }
  // Despite its name, this is true when the orientation differs from the engine's working
  // settings. If the page has an orientation row, the stored shortcut name must also still equal
  // the current one.
  bool renamed = false;
  if (engine_ && s.U16(JXOffset::Orientation) != engine_->workingSettings().View().U16(JXOffset::Orientation))
    renamed = FindFeatureEntry(keywords_.orientation.c_str())
                  ? s.Text(JXOffset::ShortcutName, 255) == currentName_
                  : true;
  // A checked preview box always counts as a change of the sheet.
  const bool checked = Control(sui::kShowPreview) &&
                       SendMessageW(Control(sui::kShowPreview), BM_GETCHECK, 0, 0) == BST_CHECKED;
  if (HWND sheet = dialog_ ? GetParent(dialog_) : nullptr) {
    if (checked || differs) {
      // PSM_CHANGED makes the property sheet enable its Apply button, and PSM_UNCHANGED takes this
      // page's mark away again.
      SendMessageW(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(dialog_), 0);
    } else {
      SendMessageW(sheet, PSM_UNCHANGED, reinterpret_cast<WPARAM>(dialog_), 0);
    }
  }
  if (edited || renamed) {
    // Delete is disabled here but not enabled again in the other branch, which resets only
    // settingsModified_.
    EnableWindow(Control(sui::kDelete), FALSE);
    settingsModified_ = true;
  } else {
    settingsModified_ = false;
  }
}

// ---- commands of the row controls ----

bool CJXDocUISUITab::OnRowCommand(WORD code, WORD id) {
  if (!currentShortcut_.features) return false;
  for (int i = 0; i < currentShortcut_.featureCount; ++i) {
    DocFeatureRecord* row = currentShortcut_.features[i];
    if (!row || row->controlId != int32_t(id)) continue;
    const bool number = row->controlKind == 5;
    // Number fields are applied when they lose the focus, not at each keystroke. Otherwise the "1"
    // typed on the way to "150" would be clamped to 25 at once.
    const bool change = (row->controlKind == 0 && code == CBN_SELCHANGE) ||
                        ((row->controlKind == 1 || row->controlKind == 2) && code == BN_CLICKED) ||
                        (number && code == EN_KILLFOCUS);
    // Other notifications of a number field are reported as handled, while those of lists, boxes
    // and buttons are left to the caller.
    if (!change) return number;
    if (row->controlKind == 2 && ImageEnhancementButton::IsFeature(row->name)) {
      // The button opens the image-enhancement dialog, which sets the
      // features itself; OK there counts as a change of the row.
      const bool rightToLeft = context_ && context_->treeView && context_->treeView->rightToLeft();
      if (imageEnhancementDlg_.Run(pageModule, rightToLeft ? IDD_DLG_IMAGE_ENHANCEMENT_RTL : IDD_DLG_IMAGE_ENHANCEMENT,
                                   dialog_, context_) == 1)
        imageEnhancement_.changed = 1;
      imageEnhancementDlg_.changed = 0;
      UpdateChangedState();
      CapturePreviewSettings();
      return true;
    }
    // Set just for the duration of ApplyRow, so that ApplyDuplexRow can tell a user's choice from
    // a row applied by other code. It must be cleared again before the method returns.
    rowChangedByUser = true;
    if (row->controlKind == 0) {
      // The list position is read before SelectEntryOption runs, and it is this position, not the
      // row's option index, that RememberOption receives. No selection counts as 0.
      const LRESULT at = SendMessageW(Control(row->controlId), CB_GETCURSEL, 0, 0);
      SelectEntryOption(row, RowValue(row));
      RememberOption(row->name, at == CB_ERR ? 0 : int32_t(at));
    }
    ApplyRow(i);
    rowChangedByUser = false;
    // The orientation row is synchronised only after it has been applied, when the settings hold
    // the new orientation.
    if (row->controlKind == 0 && FindFeatureEntry(keywords_.orientation.c_str()) == row) SyncOrientationRow();
    UpdateChangedState();
    if (engine_ && engine_->CheckSettingsAgainstQuickSet(Settings(), currentName_.c_str())) ShowCustomized(true);
    CapturePreviewSettings();
    return true;
  }
  return false;
}
