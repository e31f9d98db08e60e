// The watermark group of the Effects page: the sorted list of the
// watermarks, the copy of the chosen one into the settings with its special
// texts resolved, the date and time texts, the diagonal angle, "First Page
// Only", the administrator locks and the exclusion of posters.
#include <cstring>
#include <string>

#include "foundation/core_ui_helper.h"
#include "foundation/jx_common.h"
#include "foundation/user_printer_settings.h"
#include "foundation/watermark_tokens.h"
#include "platform/text.h"
#include "settings/devmode/private_devmode.h"
#include "ui/core/base/paper_helpers.h"
#include "ui/core/jx_print_ui.h"
#include "ui/features/jx_tree_view.h"
#include "ui/tabs/effects_tab.h"
#include "win32/commctrl.h"
#include "win32/system.h"
#include "win32/user.h"

using std::u16string;
using namespace effects_ids;
namespace F = effects_fields;

namespace {

u16string LoadText(HMODULE module, int id, const char16_t* fallback) {
  char16_t buffer[256] = {};
  if (module && LoadStringForUILanguage(module, uint32_t(id), buffer, 256) > 0 && buffer[0]) return buffer;
  return fallback;
}

u16string ComboSelection(HWND combo) {
  const LRESULT at = combo ? SendMessageW(combo, CB_GETCURSEL, 0, 0) : CB_ERR;
  if (at == CB_ERR) return {};
  const LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, WPARAM(at), 0);
  u16string text(size_t(length > 0 ? length : 0), u'\0');
  if (length > 0) SendMessageW(combo, CB_GETLBTEXT, WPARAM(at), reinterpret_cast<LPARAM>(text.data()));
  return text;
}

}  // namespace

void CJXEffectsTab::InitWatermarks(IJXCoreUIHelper* core, int32_t flag) {
  watermarks_.SetResourceModule(resourceModule());
  if (!core) return;
  watermarks_.noneText = LoadText(resourceModule(), 874, u" [none]");
  if (watermarks_.ReadWatermarkPool(core, flag)) {
    const char16_t* name = core->GetPrinterName();
    watermarks_.RefreshWatermarksFromPool(core->GetPrinterHandle(), name ? name : u"", core->GetDevMode());
    watermarks_.EnsureNoneEntry();
    watermarks_.ResetBuiltInWatermarks();
    watermarks_.LoadNoneEntryFromPool(core->GetPrinterHandle(), name ? name : u"", core->GetDevMode());
  } else {
    watermarks_.BuildBuiltInWatermarks(core);
  }
  // A user who may not change the queue's pool keeps his watermarks in his
  // own copy of it; without one for this queue they are not kept.
  if (!watermarks_.SaveWatermarkPool(core) && flag && GetLastError() == ERROR_ACCESS_DENIED)
    ShowMessage(nullptr,
                LoadText(resourceModule(), 7891, u"Your watermarks could not be stored for this printer.").c_str(),
                LoadText(resourceModule(), 7892, u"Watermarks").c_str(), MB_OK | MB_ICONWARNING);
}

void CJXEffectsTab::FillWatermarkCombo(PageContext* context) {
  HWND combo = control(kWatermarks);
  if (!combo) return;
  watermarks_.EnsureNoneEntry();
  const WatermarkTokens tokens([this](UINT id, u16string& text) {
    char16_t buffer[256] = {};
    if (!resourceModule() || LoadStringForUILanguage(resourceModule(), id, buffer, 256) <= 0) return false;
    text = buffer;
    return true;
  });
  const bool postScript = PostScript(context);
  for (const WatermarkListEntry& e : watermarks_.list()) {
    if (e.name.empty() || (e.flags & WM_ENTRY_SHADOWED)) continue;
    if (postScript && tokens.IsWatermarkImageToken(e.name.c_str())) continue;
    if (FindWatermarkComboItem(e.name) >= 0) continue;
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e.name.c_str()));
  }
}

int CJXEffectsTab::FindWatermarkComboItem(const u16string& text) {
  HWND combo = control(kWatermarks);
  if (!combo) return -1;
  const int n = int(SendMessageW(combo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    const LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, WPARAM(i), 0);
    u16string item(size_t(length > 0 ? length : 0), u'\0');
    if (length > 0) SendMessageW(combo, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(item.data()));
    if (item == text) return i;
  }
  return -1;
}

void CJXEffectsTab::RefillWatermarkCombo(PageContext* context) {
  HWND combo = control(kWatermarks);
  if (!combo) return;
  const u16string remembered = ComboSelection(combo);
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  FillWatermarkCombo(context);
  int at = remembered == LoadText(resourceModule(), 7776, u"Watermark Image") ? -1 : FindWatermarkComboItem(remembered);
  if (at < 0) at = FindWatermarkComboItem(watermarks_.noneText);
  SendMessageW(combo, CB_SETCURSEL, WPARAM(at < 0 ? 0 : at), 0);
}

void CJXEffectsTab::CopySelectedWatermark(HWND combo, PageContext* context) {
  const u16string chosen = ComboSelection(combo);
  WatermarkListEntry* e = watermarks_.FindWatermark(chosen);
  if (!e || (e->flags & WM_ENTRY_SHADOWED)) return;
  JXBlock w = Working(context);
  watermarks_.WriteChosenWatermark(w, e);
}

void CJXEffectsTab::LocalizeWatermarkSettings(PageContext* context) {
  if (!context || !context->treeView) return;
  JXBlock w = Working(context);
  const int32_t id = w.I32(F::kStringId);
  char16_t loaded[256] = {};
  if (resourceModule() && id > 0 && LoadStringForUILanguage(resourceModule(), uint32_t(id), loaded, 256) > 0) {
    w.SetText(F::kWatermarkName, F::kWatermarkUnits, loaded);
    if (id == 7528) {
      SYSTEMTIME now{};
      GetLocalTime(&now);
      w.SetText(F::kWatermarkText, F::kWatermarkUnits,
                WatermarkDateTimeText(now, w.I32(F::kDateFormat), w.I32(F::kTimeFormat),
                                      LoadText(resourceModule(), 7529, u"AM"), LoadText(resourceModule(), 7530, u"PM")));
    } else {
      w.SetText(F::kWatermarkText, F::kWatermarkUnits, loaded);
    }
  }
  if (watermarks_.FindWatermark(w.Text(F::kWatermarkName, F::kWatermarkUnits))) return;
  const u16string none = LoadText(resourceModule(), 874, u" [none]");
  w.SetText(F::kWatermarkName, F::kWatermarkUnits, none);
  w.SetText(F::kWatermarkText, F::kWatermarkUnits, none);
  char16_t font[kTextChars] = {};
  GetWatermarkFontName(font);
  w.SetText(F::kWatermarkFont, 255, font);
  w.SetI32(F::kAngle, GetPageDiagonalAngle(context->queueInfo, PaperLayoutFacts::FromBlock(w)));
  w.SetI32(F::kFontSize, 80);
  w.SetI32(F::kAngleKind, 0);
  w.SetI32(F::kShade, 1);
  w.SetI32(F::kStyle, 0);
  w.SetI32(F::kColor, 0);
  w.SetI32(F::kStringId, 874);
  w.SetU32(F::kWatermarkOn, 0);
  w.SetU32(F::kFirstPageOnly, 0);
  w.SetText(F::kImagePath, F::kWatermarkUnits, u"");
  w.SetI32(F::kImageFlag1, 0);
}

void CJXEffectsTab::UpdateDiagonalAngle(PageContext* context) {
  if (!context || !context->queueInfo || !context->treeView) return;
  JXBlock w = Working(context);
  const int32_t paper = w.U32(F::kFit) == 1 && control(kPrintOn) ? ComboPaper(context) : DocumentPaper();
  int32_t width = 0, height = 0;
  if (!Core(context) || !GetPaperSizeDimensions(int16_t(paper), &width, &height, context->queueInfo, Core(context))) {
    watermarks_.diagonalAngle = 52;
    return;
  }
  watermarks_.diagonalAngle = DiagonalAngle(width, height, w.U16(F::kOrientation) == 1);
}

void CJXEffectsTab::UpdateDiagonalWatermarkAngles(PageContext* context) {
  if (!pageParam() || !pageParam()->pOEMDM) return;
  const JXBlock opened = static_cast<JXPrivateDevMode*>(pageParam()->pOEMDM)->View();
  const DEVMODEW* pub = pageParam()->pPublicDM;
  const int16_t paper = opened.U32(F::kFit) == 1 ? int16_t(opened.U32(F::kTargetPaper)) : DocumentPaper();
  int32_t width = 0, height = 0;
  bool found = context && context->queueInfo && LookupQueuePaperSize(paper, &width, &height, context->queueInfo);
  if (!found && pub) {
    const u16string form(pub->dmFormName, std::char_traits<char16_t>::length(pub->dmFormName));
    found = GetFormDimensions(Core(context) ? Core(context)->GetPrinterHandle() : nullptr, form.c_str(), &width,
                              &height) == 1 &&
            width && height;
  }
  const int angle = found ? DiagonalAngle(width, height, opened.U16(F::kOrientation) == 1) : 52;
  for (WatermarkListEntry& e : watermarks_.list())
    if (e.angleMode == 0) e.angle = angle;
}

BOOL CJXEffectsTab::IsWatermarkLocked(PageContext* context) {
  IJXCoreUIHelper* core = Core(context);
  u16string value;
  return core && GetPrinterDataExString(core->GetPrinterHandle(), u"DMCLockData\\Printing", u"Watermarks", value) &&
                 platform::EqualsNoCase(value, u"Lock")
             ? TRUE
             : FALSE;
}

void CJXEffectsTab::UpdateWatermarkControls(PageContext* context) {
  IJXCoreUIHelper* core = Core(context);
  HANDLE printer = core ? core->GetPrinterHandle() : nullptr;
  if (context->treeView->IsWatermarkSupported()) {
    const bool locked = IsWatermarkLocked(context) != FALSE;
    if (locked) {
      EnableWindow(control(kWatermarks), FALSE);
      EnableWindow(control(kFirstPageOnly), FALSE);
    } else {
      EnableWindow(control(kWatermarks), TRUE);
    }
    for (int id : {kWatermarks, kFirstPageOnly, kWatermarkGroup}) ShowWindow(control(id), SW_SHOW);
    EnableWindow(control(kWatermarkGroup), TRUE);
    if (CJXTreeView::IsDMCLocked(printer, nullptr, u"WMFirstPageOnly")) EnableWindow(control(kFirstPageOnly), FALSE);
    EnableWindow(control(kEditWatermark), locked ? FALSE : TRUE);
    ShowWindow(control(kEditWatermark), SW_SHOW);
    watermarksShown = 1;
  } else {
    for (int id : {kWatermarks, kFirstPageOnly, kWatermarkGroup, kEditWatermark}) {
      ShowWindow(control(id), SW_HIDE);
      EnableWindow(control(id), FALSE);
    }
    watermarksShown = 0;
  }
}

void CJXEffectsTab::PosterExclusion(PageContext* context) {
  IJXCoreUIHelper* core = Core(context);
  char16_t* option = nullptr;
  const bool poster = GetCoreFeatureOption(core, u"JXPosterPrinting", &option) == kCoreOk && option &&
                      platform::EqualsNoCase(option, u"TRUE");
  delete[] option;
  if (!poster || !pageParam() || !pageParam()->pOEMDM) return;
  if (static_cast<JXPrivateDevMode*>(pageParam()->pOEMDM)->View().U32(F::kSpoolPath) != 3) return;
  SelectCoreFeatureOptionIndex(core, u"JXPosterPrinting", 0, 1);
  Working(context).SetU32(F::kPagesPerSheet, 1);
  ClearPoster(context, true);
}

void CJXEffectsTab::ClearCenterOnPage(PageContext* context) {
  SelectCoreFeatureOptionIndex(Core(context), u"JXCenterOnPage", 0, 1);
  CheckDlgButton(page_, kCenterOnPage, BST_UNCHECKED);
}

// A watermark other than none is now chosen, or none is.
void CJXEffectsTab::WatermarkOnChosen(PageContext* context) {
  JXBlock w = Working(context);
  IJXCoreUIHelper* core = Core(context);
  HANDLE printer = core ? core->GetPrinterHandle() : nullptr;
  if (ComboSelection(control(kWatermarks)) != watermarks_.noneText) {
    EnableWindow(control(kFirstPageOnly), TRUE);
    w.SetU32(F::kWatermarkOn, 1);
    u16string first;
    w.SetU32(F::kFirstPageOnly, GetPrinterDataExString(printer, u"DMCDriverData\\Printing\\DevModeItems",
                                                      u"WMFirstPageOnly", first) &&
                                        first == u"FirstPageOnly"
                                    ? 1
                                    : 0);
    PosterExclusion(context);
    if (CJXTreeView::IsDMCLocked(printer, nullptr, u"WMFirstPageOnly")) EnableWindow(control(kFirstPageOnly), FALSE);
    CheckDlgButton(page_, kFirstPageOnly, w.U32(F::kFirstPageOnly) ? BST_CHECKED : BST_UNCHECKED);
    ClearCenterOnPage(context);
  } else {
    CheckDlgButton(page_, kFirstPageOnly, BST_UNCHECKED);
    EnableWindow(control(kFirstPageOnly), FALSE);
    w.SetU32(F::kFirstPageOnly, 0);
    w.SetU32(F::kWatermarkOn, 0);
  }
}

void CJXEffectsTab::OnWatermarkChosen(PageContext* context) {
  HWND combo = control(kWatermarks);
  CopySelectedWatermark(combo, context);
  const WatermarkTokens tokens([this](UINT id, u16string& text) {
    char16_t buffer[256] = {};
    if (!resourceModule() || LoadStringForUILanguage(resourceModule(), id, buffer, 256) <= 0) return false;
    text = buffer;
    return true;
  });
  if (tokens.IsWatermarkImageToken(ComboSelection(combo).c_str()) && !editorGuard) {
    editorGuard = 1;
    OnEditWatermark(page_, context);
    editorGuard = 0;
    UpdateDiagonalAngle(context);
    return;
  }
  Working(context).SetI32(F::kWatermarkIndex, int32_t(SendMessageW(combo, CB_GETCURSEL, 0, 0)));
  WatermarkOnChosen(context);
  UpdateDiagonalAngle(context);
}

void CJXEffectsTab::OnEditWatermark(HWND page, PageContext* context) {
  HWND combo = control(kWatermarks);
  JXBlock w = Working(context);
  INITCOMMONCONTROLSEX classes{sizeof classes, ICC_USEREX_CLASSES};
  InitCommonControlsEx(&classes);
  if (ComboSelection(combo) == u"Watermark Image" || w.U32(F::kImageFlag2) == 1) CopySelectedWatermark(combo, context);
  UpdateDiagonalAngle(context);
  const int templateId = context->treeView->rightToLeft() ? IDD_DLG_WATER_MARK_RTL : IDD_DLG_WATER_MARK;
  const INT_PTR result =
      DialogBoxParamW(static_cast<HINSTANCE>(pageParam()->hModule), MAKEINTRESOURCEW(templateId), page,
                      &CWaterMarkDlg::DialogProc, reinterpret_cast<LPARAM>(context));
  if (result == 1) {
    watermarkPoolUnsaved = 1;
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    FillWatermarkCombo(context);
    UpdateDiagonalWatermarkAngles(context);
    int at = FindWatermarkComboItem(w.Text(F::kWatermarkName, F::kWatermarkUnits));
    if (at < 0) at = FindWatermarkComboItem(watermarks_.noneText);
    SendMessageW(combo, CB_SETCURSEL, WPARAM(at < 0 ? 0 : at), 0);
    WatermarkOnChosen(context);
    if (ComboSelection(combo) == watermarks_.noneText && !GetFocus()) SetFocus(combo);
    w.SetI32(F::kWatermarkIndex, int32_t(SendMessageW(combo, CB_GETCURSEL, 0, 0)));
    UpdateChangedState(page, context);
    return;
  }
  RefillWatermarkCombo(context);
  watermarkListChanged = 1;
  if (watermarks_.chosenGone) {
    CheckDlgButton(page_, kFirstPageOnly, BST_UNCHECKED);
    EnableWindow(control(kFirstPageOnly), FALSE);
    if (!GetFocus()) SetFocus(combo);
    w.SetU32(F::kWatermarkOn, 0);
  }
}
