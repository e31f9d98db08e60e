// The rows of the simplified Printing Shortcuts page that stand beside the
// main layout rows: colour management, input colour space, RGB colour, best
// gloss and borderless auto-fit; the poster option and scale-to-paper rows
// with the target-paper list; the duplex row following the page's
// orientation; and the two helper-XML rule macros of the staple and
// print-quality rows.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>

#include "foundation/core_ui_helper.h"
#include "foundation/jx_common.h"
#include "foundation/ui_controls.h"
#include "platform/text.h"
#include "settings/devmode/private_devmode.h"
#include "ui/core/base/paper_helpers.h"
#include "ui/core/jx_print_ui.h"
#include "ui/core/printer_queue_info.h"
#include "ui/features/jx_xml_parser.h"
#include "ui/shortcuts/simplified_rows.h"
#include "ui/shortcuts/simplified_tab.h"
#include "ui/tabs/tab_page.h"
#include "win32/compstui.h"
#include "win32/unidrv_ui.h"
#include "win32/user.h"

using std::u16string;

namespace {

bool Same(std::u16string_view a, std::u16string_view b) { return platform::EqualsNoCase(a, b); }

const char16_t* KeywordAt(const DocFeatureRecord* row, int o) {
  return row && row->optionKeywords && o >= 0 && o < row->optionCount && row->optionKeywords[o]
             ? row->optionKeywords[o]
             : u"";
}

const char16_t* TextAt(const DocFeatureRecord* row, int o) {
  return row && row->optionTexts && o >= 0 && o < row->optionCount && row->optionTexts[o] ? row->optionTexts[o]
                                                                                          : u"";
}

bool Hidden(const DocFeatureRecord* row, int o) {
  return row->optionHidden && row->optionHidden[o] && *row->optionHidden[o];
}

const char16_t* ParamText(const OPTPARAM& param) {
  const auto* text = static_cast<const char16_t*>(param.pData);
  return reinterpret_cast<uintptr_t>(text) >= 0x10000 ? text : nullptr;
}

// An option the user may choose: named by a text, neither hidden nor
// constrained.
bool FreeOption(const OPTPARAM& param) {
  return ParamText(param) && !(param.Flags & (OPTPF_HIDE | OPTPF_OVERLAY_WARNING_ICON));
}

// The keyword of the option a shown text stands for (empty when none).
u16string KeywordOfText(IJXCoreUIHelper* helper, const char16_t* feature, const u16string& text) {
  char16_t* keyword = nullptr;
  u16string out;
  if (helper && SelectCoreOptionByName(helper, feature, text.c_str(), &keyword) == kCoreOk && keyword) out = keyword;
  delete[] keyword;
  return out;
}

// The position of a shown text among the feature's options (-1 none).
int OptionIndexOfText(IJXCoreUIHelper* helper, const char16_t* feature, const u16string& text) {
  OPTITEM* item = nullptr;
  if (!helper || GetCoreFeatureItem(helper, feature, &item) != kCoreOk || !item || !item->pOptType) return -1;
  for (int i = 0; i < item->pOptType->Count; ++i)
    if (const char16_t* name = ParamText(item->pOptType->pOptParam[i]))
      if (Same(name, text)) return i;
  return -1;
}

}  // namespace

// ---- colour rows ----

int CJXDocUISUITab::ApplyInputColorSpaceRow(int rowIndex) {
  DocFeatureRecord* row = currentShortcut_.features[rowIndex];
  IJXCoreUIHelper* helper = Helper();
  const u16string value = RowValue(row);
  const int index = OptionIndexOfText(helper, u"JXInputColorSpace", value);
  SelectEntryOption(row, value);
  if (helper && index >= 0) helper->SetOptionByIndex(u"JXInputColorSpace", index, -1, 1);
  return 1;
}

int CJXDocUISUITab::ApplyColorManagementRow(int rowIndex) {
  DocFeatureRecord* row = currentShortcut_.features[rowIndex];
  IJXCoreUIHelper* helper = Helper();
  const u16string value = RowValue(row);
  u16string keyword;
  for (const char16_t* feature : {u"JXColorMgmt", u"JXInputColorSpace", u"JXColorMgmtOptions"}) {
    keyword = KeywordOfText(helper, feature, value);
    if (!keyword.empty()) break;
  }
  if (keyword.empty()) return 1;
  if (!Same(keyword, u"ApplicationManagedColors") && !Same(keyword, u"NONE")) {
    const int index = OptionIndexOfText(helper, u"JXInputColorSpace", value);
    if (DocFeatureRecord* space = FindFeatureEntry(u"JXInputColorSpace")) SelectEntryOption(space, value);
    helper->SetOption(u"JXColorMgmtOptions", u"PrinterManagedColors", 1);
    if (index >= 0) helper->SetOptionByIndex(u"JXInputColorSpace", index, -1, 1);
    helper->SetOption(u"JXColorMgmt", keyword.c_str(), 1);
  } else {
    helper->SetOption(u"JXColorMgmtOptions", keyword.c_str(), 1);
    helper->SetOption(u"JXColorMgmt", keyword.c_str(), 1);
    helper->SetOption(u"JXInputColorSpace", u"NONE", 1);
  }
  return 1;
}

// The RGB colour and best-gloss rows only carry their option to the feature.
int CJXDocUISUITab::ApplyPlainOptionRow(int rowIndex, const char16_t* feature) {
  DocFeatureRecord* row = currentShortcut_.features[rowIndex];
  IJXCoreUIHelper* helper = Helper();
  const u16string value = RowValue(row);
  const u16string keyword = KeywordOfText(helper, feature, value);
  if (keyword.empty()) return 1;
  SelectEntryOption(row, value);
  helper->SetOption(feature, keyword.c_str(), 1);
  return 1;
}

int CJXDocUISUITab::ApplyBorderlessAutoFitRow(int rowIndex) {
  DocFeatureRecord* row = currentShortcut_.features[rowIndex];
  if (controlsReady_ && row->controlKind == 1 && Control(row->controlId)) {
    const bool checked = SendMessageW(Control(row->controlId), BM_GETCHECK, 0, 0) == BST_CHECKED;
    for (int o = 0; o < row->optionCount; ++o)
      if (Same(KeywordAt(row, o), checked ? u"Enabled" : u"Disabled")) row->selectedOption = o;
  }
  const bool on = Same(KeywordAt(row, row->selectedOption), u"Enabled");
  if (engine_) engine_->paperQuality.autoFit = on ? 1 : 0;
  if (IJXCoreUIHelper* helper = Helper()) helper->SetOptionByIndex(u"JXBorderLessAutoFit", row->selectedOption, -1, 1);
  return 1;
}

// ---- poster option and scale to paper ----

int CJXDocUISUITab::ApplyPosterOptionRow(int rowIndex) {
  DocFeatureRecord* row = currentShortcut_.features[rowIndex];
  IJXCoreUIHelper* helper = Helper();
  int position = row->selectedOption;
  if (controlsReady_ && row->controlKind == 0 && Control(row->controlId)) {
    const LRESULT at = SendMessageW(Control(row->controlId), CB_GETCURSEL, 0, 0);
    position = at == CB_ERR ? 0 : int(at);
  }
  const u16string value = RowValue(row);
  if (position != 0) {
    OPTITEM* item = nullptr;
    if (helper && GetCoreFeatureItem(helper, u"JXPosterPrintingOptionSUI", &item) == kCoreOk && item &&
        SelectOptItemParamByName(helper, item, value.c_str(), 1) != kCoreOk) {
      const u16string keyword = KeywordOfText(helper, u"JXPosterPrintingOptionSUI", value);
      if (!keyword.empty()) helper->SetOption(u"JXPosterPrintingOptionSUI", keyword.c_str(), 1);
    }
    if (SimplifiedRowTabHooks().setPosterFlag) SimplifiedRowTabHooks().setPosterFlag(context_, true);
  } else {
    if (helper) helper->SetOptionByIndex(u"JXPosterPrintingOptionSUI", 0, -1, 1);
    if (SimplifiedRowTabHooks().setPosterFlag) SimplifiedRowTabHooks().setPosterFlag(context_, false);
    if (helper && context_ && context_->ui)
      helper->SetOptionByIndex(u"JXMinimizeMargins", context_->ui->minimizeMarginsSelection, -1, 1);
  }
  return ApplyPosterPrintingRow(rowIndex);
}

int CJXDocUISUITab::ApplyScaleToPaperRow(int rowIndex) {
  DocFeatureRecord* row = currentShortcut_.features[rowIndex];
  IJXCoreUIHelper* helper = Helper();
  JXBlock s = Settings()->View();
  const u16string value = RowValue(row);
  if (controlsReady_) SelectEntryOption(row, value);
  DWORD count = 0, nameCount = 0;
  WORD* numbers = nullptr;
  char16_t* names = nullptr;
  bool taken = false;
  if (helper && engine_) {
    const char16_t* printer = helper->GetPrinterName();
    const DEVMODEW* dm = helper->GetDevMode();
    const bool read = CJXCommon::BGetPaperNames(printer, u"LPT1:", dm, &nameCount, &names) &&
                      CJXCommon::BGetPaperSizeIndices(printer, u"LPT1:", dm, &count, &numbers) && names && numbers;
    const u16string keyword = KeywordOfText(helper, keywords_.paperSize.c_str(), value);
    WORD number = 0;
    if (read && !keyword.empty() &&
        engine_->PaperKeywordToPaperNumber(keyword.c_str(), numbers, names, std::min(count, nameCount), &number)) {
      s.SetI32(JXOffset::FitToOtherSize, 1);
      s.SetI32(JXOffset::TargetPaper, number);
      taken = true;
    }
  }
  delete[] reinterpret_cast<BYTE*>(numbers);
  delete[] reinterpret_cast<BYTE*>(names);
  if (!taken && value == u"Off") {
    s.SetI32(JXOffset::FitToOtherSize, 0);
    taken = true;
  }
  return taken ? 1 : 0;
}

void CJXDocUISUITab::FillScaleToPaperList(DocFeatureRecord* row, HWND list) {
  if (!row || !list) return;
  SendMessageW(list, CB_RESETCONTENT, 0, 0);
  IJXCoreUIHelper* helper = Helper();
  JXPrivateDevMode* settings = Settings();
  OPTITEM* paper = nullptr;
  if (!helper || !settings || !engine_ || GetCoreItemByDMPubID(helper, DMPUB_FORMNAME, -1, &paper) != kCoreOk ||
      !paper || !paper->pOptType) {
    SendMessageW(list, CB_SETCURSEL, 0, 0);
    return;
  }
  JXBlock s = settings->View();
  int32_t width = 0, height = 0;
  engine_->GetCustomPaperRange(&width, &height);
  // A two-sided setting that manual printing does not hold goes one-sided.
  if (engine_->IsDuplexUnitAvailable() && engine_->IsManualDuplexSupported() && s.U16(JXOffset::Duplex) != 1 &&
      s.I32(JXOffset::ManualDuplex) != 1) {
    SelectCoreItemByDMPubID(helper, DMPUB_DUPLEX, -1, 0);
    engine_->SelectManualDuplex();
  }
  const bool largePaper = engine_->IsScaleFromLargePaperInstalled() != 0;
  const PrinterQueueInfo* queue = context_ ? context_->queueInfo : nullptr;
  if (row->selectedOption >= 0 && row->selectedOption < row->optionCount && Hidden(row, row->selectedOption))
    row->selectedOption = 0;
  LRESULT selection = 0;
  for (int o = 0; o < row->optionCount; ++o) {
    if (Hidden(row, o) || std::u16string_view(TextAt(row, o)) == u" ") continue;
    for (int p = 0; p < paper->pOptType->Count; ++p) {
      const OPTPARAM& param = paper->pOptType->pOptParam[p];
      const char16_t* name = ParamText(param);
      if (!name || !Same(name, TextAt(row, o)) || (param.Flags & (OPTPF_HIDE | OPTPF_DISABLED))) continue;
      // With scaling from large paper only a paper inside the custom range.
      if (largePaper && queue && queue->paperSizes && DWORD(p) < queue->paperCount &&
          (width / 100 < queue->paperSizes[p].x || height / 100 < queue->paperSizes[p].y))
        continue;
      const LRESULT at = SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
      if (o == row->selectedOption && at >= 0) selection = at;
    }
  }
  SendMessageW(list, CB_SETCURSEL, WPARAM(selection), 0);
}

// ---- the duplex row and the orientation ----

void CJXDocUISUITab::SyncDuplexWithOrientation() {
  JXPrivateDevMode* settings = Settings();
  if (!engine_ || !settings) return;
  JXBlock s = settings->View();
  const bool unit = engine_->IsDuplexUnitAvailable();
  const bool manual = engine_->IsManualDuplexSupported();
  const bool portrait = s.U16(JXOffset::Orientation) == 1;
  s.SetI32(JXOffset::FlipPagesUp, portrait ? 0 : 1);
  s.SetU16(JXOffset::Duplex, portrait ? 2 : 3);
  IJXCoreUIHelper* helper = Helper();
  if (unit && helper) SelectCoreItemByDMPubID(helper, DMPUB_DUPLEX, -1, portrait ? 1 : 2);
  DocFeatureRecord* row = FindFeatureEntry(u"Duplex");
  if (!row) return;
  u16string text;
  if (unit) {
    // Duplex mode 3 shows the first keyword of the pair, mode 2 the second.
    const u16string& keyword = portrait ? keywords_.shortEdge : keywords_.longEdge;
    char16_t* display = nullptr;
    if (helper && GetFeatureOptionValue(helper, u"Duplex", keyword.c_str(), &display) == kCoreOk && display)
      text = display;
    delete[] display;
  } else if (manual && s.I32(JXOffset::ManualDuplex)) {
    text = portrait ? Text(6214, u"Yes, Flip Over") : Text(6215, u"Yes, Flip Up");
  } else {
    return;
  }
  HWND list = Control(row->controlId);
  if (text.empty() || !controlsReady_ || row->controlKind != 0 || !list) return;
  if (SendMessageW(list, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(text.c_str())) == CB_ERR)
    SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  SendMessageW(list, CB_SELECTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(text.c_str()));
}

void CJXDocUISUITab::FillDuplexFlipList() {
  JXPrivateDevMode* settings = Settings();
  if (!settings || !currentShortcut_.features) return;
  const JXBlock s = settings->View();
  const bool portrait = s.U16(JXOffset::Orientation) != 2;
  // The two-sided choice: 0 one-sided, 1 long edge, 2 short edge; each edge
  // has its entry, one-sided shows the first.
  const int choice = std::clamp(int(s.U16(JXOffset::Duplex)) - 1, 0, 2);
  for (int i = 0; i < currentShortcut_.featureCount; ++i) {
    DocFeatureRecord* row = currentShortcut_.features[i];
    if (!row || !Same(row->name, u"Duplex")) continue;
    HWND list = Control(row->controlId);
    if (!list) continue;
    SendMessageW(list, CB_RESETCONTENT, 0, 0);
    static const int kPortraitTexts[] = {764, 765}, kLandscapeTexts[] = {7445, 7446};
    for (int id : portrait ? kPortraitTexts : kLandscapeTexts) {
      const u16string text = Text(id, u"");
      SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    SendMessageW(list, CB_SETCURSEL, WPARAM(choice > 0 ? choice - 1 : 0), 0);
  }
}

// ---- helper-XML rules of the staple and print-quality rows ----

int CJXDocUISUITab::ApplyStaplingConstraints(HWND list) {
  IJXCoreUIHelper* helper = Helper();
  if (!parser_ || !parser_->loaded || !helper) return kCoreFailed;
  const char16_t* feature = keywords_.staple.c_str();
  const int macro = parser_->RunMacro(u"macro_StaplingConstraints", helper);
  const u16string option = CurrentOption(feature);
  char16_t* display = nullptr;
  const int status = option.empty() ? kCoreFailed : GetFeatureOptionValue(helper, feature, option.c_str(), &display);
  const u16string shown = display ? display : u"";
  delete[] display;
  if (status == kCoreOk) FillListFromFeatureItem(feature, list);
  if (status != kCoreOk || !list) return status;
  if (macro == status) {
    LRESULT at = SendMessageW(list, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(shown.c_str()));
    if (at == CB_ERR) {
      SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.c_str()));
      at = SendMessageW(list, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(shown.c_str()));
    }
    SendMessageW(list, CB_SETCURSEL, WPARAM(at == CB_ERR ? 0 : at), 0);
    return status;
  }
  int last = engine_ ? engine_->SyncControlWithFeature(0, feature, list, nullptr, nullptr, 2, 0, 0, nullptr) : status;
  if (last == 6) {
    OPTITEM* item = nullptr;
    if (GetCoreFeatureItem(helper, feature, &item) == kCoreOk && item) {
      const LRESULT at = SendMessageW(list, CB_GETCURSEL, 0, 0);
      if (at == CB_ERR) {
        last = SelectCoreFeatureOptionIndex(helper, feature, 0, 1);
      } else {
        const int index = FindOptParamForComboItem(int(at), list, item);
        if (index >= 0) last = SelectCoreFeatureOptionIndex(helper, feature, index, 1);
      }
    }
  }
  return last;
}

void CJXDocUISUITab::RunSnapPrintQualityToMedia() {
  IJXCoreUIHelper* helper = Helper();
  if (!helper) return;
  OPTITEM* media = nullptr;
  if (parser_ && parser_->loaded && GetCoreFeatureItem(helper, u"MediaType", &media) == kCoreOk && media)
    parser_->RunMacro(u"macro_SnapPQ_to_Media", helper);
  OPTITEM* group = nullptr;
  if (GetCoreFeatureItem(helper, u"PrintQualityGroup", &group) != kCoreOk || !group || !group->pOptType) return;
  int32_t selected = -1;
  if (helper->GetOptionIndex(u"PrintQualityGroup", &selected, -1, 0) == kCoreOk && selected >= 0 &&
      selected < group->pOptType->Count && FreeOption(group->pOptType->pOptParam[selected]))
    return;
  // The rules left the group on an option that cannot be chosen: the first
  // free one is taken.
  for (int i = 0; i < group->pOptType->Count; ++i)
    if (FreeOption(group->pOptType->pOptParam[i])) {
      SelectOptItemParamByName(helper, group, ParamText(group->pOptType->pOptParam[i]), 1);
      return;
    }
}

u16string CJXDocUISUITab::GetBookletText(const PresetNode* quickSet) {
  JXPrivateDevMode* settings = Settings();
  if (!engine_ || !settings) return u"";
  if (engine_->IsBookletSupported() && engine_->IsManualDuplexSupported()) {
    if (settings->View().U16(JXOffset::Duplex) == 1) return u"";
    if (bookletBinding == 1) return Text(4268, u"Left Edge Booklet");
    if (bookletBinding == 2) return Text(4269, u"Right Edge Booklet");
    return Text(4267, u"Manually");
  }
  uint16_t duplex = 1;
  if (quickSet) std::memcpy(&duplex, quickSet->record + kPresetSettingsOffset + JXOffset::Duplex, sizeof duplex);
  if (engine_->IsDuplexUnitAvailable() && duplex != 1) return Text(4266, u"Automatically");
  return Text(3160, u"None");
}
