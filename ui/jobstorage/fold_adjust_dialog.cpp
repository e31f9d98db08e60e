// The folding adjustments dialog of the Output page: four folding switches
// (GPD features) and the fine positions of the first and second fold in
// millimetres or inches (fields of the settings block). The unit and the
// positions are stored only by OK.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/core_ui_helper.h"
#include "foundation/driver_files.h"
#include "foundation/jx_common.h"
#include "platform/text.h"
#include "settings/devmode/private_devmode.h"
#include "ui/core/jx_print_ui.h"
#include "ui/features/jx_tree_view.h"
#include "ui/features/settings_fields.h"
#include "ui/tabs/finishing_tab.h"
#include "ui/tabs/output_tab.h"
#include "win32/commctrl.h"
#include "win32/system.h"
#include "win32/user.h"

#include "option_dialog_helpers.h"

using option_dialogs::ControlText;
using option_dialogs::FormatNumber;
using option_dialogs::ParseNumber;

namespace {

struct FoldParam {
  CFoldAdjustDlg* self;
  PageContext* context;
};

constexpr int kInward = 1028, kReverseOpening = 1030, kReverseStack = 1031, kCreaseOnly = 1032;
constexpr int kFold1Label = 1038, kFold2Label = 1039, kEdit1 = 1033, kSpin1 = 1042, kEdit2 = 1040, kSpin2 = 1043;
constexpr int kUseInches = 908, kFold1Mm = 1048, kFold1In = 1046, kFold2Mm = 1045, kFold2In = 1047;
constexpr double kMaxMm = 3.0, kMaxIn = 0.12, kStepMm = 0.5, kStepIn = 0.02, kMmPerInch = 25.4;

const struct {
  int id;
  const char16_t* feature;
} kSwitches[] = {{kInward, u"FoldInward"},
                 {kReverseOpening, u"FoldReverseOpening"},
                 {kReverseStack, u"FoldReverseStackOrder"},
                 {kCreaseOnly, u"FoldCreaseOnly"}};

const struct {
  int id;
  int topic;
} kHelp[] = {{1041, -1}, {1028, 15743}, {1030, 15744}, {1031, 15745}, {1032, 15746}, {1038, 15747}, {1039, 15748}};

IJXCoreUIHelper* Core(PageContext* context) { return context->treeView->coreHelper(); }
JXBlock Working(PageContext* context) { return context->treeView->workingSettings().View(); }

std::u16string Option(IJXCoreUIHelper* core, const char16_t* feature) {
  char16_t* text = nullptr;
  std::u16string out;
  if (GetCoreFeatureOption(core, feature, &text) == kCoreOk && text) out = text;
  delete[] reinterpret_cast<BYTE*>(text);
  return out;
}

bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

constexpr int kSheetPicture = 675, kStackPicture = 676;

// Per fold kind and orientation: the sheet while fold 1 is tuned, the sheet
// (printed side out, in), the stack (inward clear or set, reverse clear or
// set), the sheet while fold 2 is tuned (0: the kind has one fold).
struct PictureRow {
  int tune1, sheetOut, sheetIn, stack00, stack10, stack01, stack11, tune2;
};
constexpr PictureRow kPictures[4][2] = {
    // landscape, portrait
    {{426, 432, 431, 428, 427, 430, 429, 0}, {433, 439, 438, 435, 434, 437, 436, 0}},  // HalfFold
    {{412, 418, 417, 414, 413, 416, 415, 0}, {419, 425, 424, 421, 420, 423, 422, 0}},  // HalfFoldNarrow
    {{396, 397, 398, 399, 400, 401, 402, 0}, {403, 404, 405, 407, 408, 409, 410, 0}},  // LetterFold
    {{440, 441, 442, 443, 444, 445, 446, 447}, {448, 449, 450, 451, 452, 453, 454, 455}},  // Z_Fold
};
// No fold kind, or a fold the kind does not have: the flat sheet and stack.
constexpr FoldPictures kNoFold{411, 406};

}  // namespace

FoldPictures FoldPictureIds(int foldKind, bool landscape, int tunedFold, bool inward, bool reverse) {
  if (foldKind < 1 || foldKind > 4) return kNoFold;
  const PictureRow& row = kPictures[foldKind - 1][landscape ? 0 : 1];
  FoldPictures out;
  out.stack = inward ? (reverse ? row.stack11 : row.stack10) : (reverse ? row.stack01 : row.stack00);
  if (tunedFold == 2) {
    // A letter fold's second fold is tuned on the first one's picture.
    const int picture = row.tune2 ? row.tune2 : foldKind == 3 ? row.tune1 : 0;
    if (!picture) return kNoFold;
    out.sheet = picture;
  } else {
    out.sheet = tunedFold == 1 ? row.tune1 : inward ? row.sheetIn : row.sheetOut;
  }
  return out;
}

// A fold position's text: digits, a minus sign first, one decimal point, and
// a number within the unit's limits.
bool ValidateFoldOffset(const std::u16string& text, bool inches) {
  if (text.empty()) return false;
  int points = 0, digits = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'-' && i == 0) continue;
    if (c == u'.' && ++points == 1) continue;
    if (c < u'0' || c > u'9') return false;
    ++digits;
  }
  if (!digits) return false;
  const double limit = inches ? kMaxIn : kMaxMm;
  const double v = ParseNumber(text);
  return v >= -limit - 1e-9 && v <= limit + 1e-9;
}

void CFoldAdjustDlg::ShowUnitLabels() {
  const bool inches = unit_ == 1;
  const bool second = IsWindowEnabled(GetDlgItem(window_, kEdit2)) != FALSE;
  for (int id : {kFold1Mm, kFold2Mm, kFold1In, kFold2In}) {
    const bool ofUnit = (id == kFold1In || id == kFold2In) == inches;
    ShowWindow(GetDlgItem(window_, id), ofUnit ? SW_SHOW : SW_HIDE);
    const bool secondFold = id == kFold2Mm || id == kFold2In;
    EnableWindow(GetDlgItem(window_, id), ofUnit && (!secondFold || second) ? TRUE : FALSE);
  }
}

void CFoldAdjustDlg::Open(HWND dialog, PageContext* context) {
  window_ = dialog;
  CJXTreeView* tree = context->treeView;
  IJXCoreUIHelper* core = Core(context);
  JXBlock working = Working(context);
  unit_ = working.U32(JXOffset::FoldUnit) ? 1 : 0;
  for (int i = 0; i < 2; ++i) {
    const double v = working.F32(JXOffset::FoldAdjustments + 4 * size_t(i));
    SetWindowTextW(GetDlgItem(window_, i ? kEdit2 : kEdit1), FormatNumber("%1.2lf", v).c_str());
    remembered_[i] = v;
  }
  auto text = [&](int id, UINT string, const char16_t* builtIn) {
    char16_t loaded[256] = {};
    SetWindowTextW(GetDlgItem(window_, id),
                   LoadStringForUILanguage(resourceModule_, string, loaded, 256) > 0 ? loaded : builtIn);
  };
  text(kInward, 6224, u"&Fold in&ward");
  text(kReverseOpening, 6225, u"Re&verse opening");
  text(kReverseStack, 6226, u"Reverse stac&k order");
  text(kCreaseOnly, 6227, u"C&rease only (no folding)");
  text(kFold1Label, 6229, u"Fold &1:");
  text(kFold2Label, 6230, u"Fold &2:");
  text(kUseInches, 5425, u"&Use inches:");
  text(kFold1Mm, 3334, u"mm");
  text(kFold2Mm, 3334, u"mm");
  text(kFold1In, 3333, u"inches");
  text(kFold2In, 3333, u"inches");
  text(IDOK, 849, u"&OK");
  text(IDCANCEL, 850, u"&Cancel");
  char16_t tune[256] = {};
  for (HWND child = GetWindow(window_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (GetDlgCtrlID(child) == 0xFFFF || GetDlgCtrlID(child) == -1)
      SetWindowTextW(child, LoadStringForUILanguage(resourceModule_, 6228, tune, 256) > 0
                                ? tune
                                : u"Folding location fine tune:");

  // The kind of fold decides which switches and positions apply.
  HANDLE printer = core ? core->GetPrinterHandle() : nullptr;
  int32_t pdl = int32_t(working.U32(treefield::kPdlType));
  if (!pdl && core) pdl = core->GetPDLType();
  const char16_t* feature =
      OutputFeatureKeyword(OutputFunction::kFold, tree->GetProductClass(), pdl, tree->GetPrintContractLevel(printer),
                           core && tree->HasAccessoriesWithoutPrintContract(core, 0));
  const std::u16string fold = feature ? Option(core, feature) : std::u16string();
  foldKind_ = fold == u"HalfFold" ? 1 : fold == u"HalfFoldNarrow" ? 2 : fold == u"LetterFold" ? 3 : fold == u"Z_Fold" ? 4 : 0;
  EnableWindow(GetDlgItem(window_, foldKind_ == 3 ? kReverseStack : kReverseOpening), FALSE);
  if (foldKind_ == 1 || foldKind_ == 2)
    for (int id : {kFold2Label, kEdit2, kSpin2, kFold2In, kFold2Mm}) EnableWindow(GetDlgItem(window_, id), FALSE);

  for (const auto& s : kSwitches)
    CheckDlgButton(window_, s.id, Option(core, s.feature) == u"TRUE" ? BST_CHECKED : BST_UNCHECKED);
  for (int spin : {kSpin1, kSpin2}) SendMessageW(GetDlgItem(window_, spin), UDM_SETRANGE, 0, MAKELPARAM(3, -3));
  CheckDlgButton(window_, kUseInches, unit_ ? BST_CHECKED : BST_UNCHECKED);
  ShowUnitLabels();
  if (LOBYTE(LOWORD(GetVersion())) < 6)
    SetWindowLongPtrW(window_, GWL_EXSTYLE, GetWindowLongPtrW(window_, GWL_EXSTYLE) | WS_EX_CONTEXTHELP);
}

bool CFoldAdjustDlg::Spin(int spinId, int delta) {
  HWND edit = GetDlgItem(window_, spinId == kSpin1 ? kEdit1 : kEdit2);
  const double step = unit_ ? kStepIn : kStepMm, limit = unit_ ? kMaxIn : kMaxMm;
  double v = ParseNumber(ControlText(edit)) + delta * step;
  v = std::clamp(v, -limit, limit);
  SetWindowTextW(edit, FormatNumber("%.2f", v).c_str());
  return true;
}

void CFoldAdjustDlg::ConvertUnits(bool toInches) {
  for (int id : {kEdit1, kEdit2}) {
    HWND edit = GetDlgItem(window_, id);
    const double v = ParseNumber(ControlText(edit));
    SetWindowTextW(edit, FormatNumber("%1.2lf", toInches ? v / kMmPerInch : v * kMmPerInch).c_str());
  }
}

void CFoldAdjustDlg::ApplySettings(PageContext* context) {
  IJXCoreUIHelper* core = Core(context);
  for (const auto& s : kSwitches) {
    OPTITEM* item = nullptr;
    if (GetCoreFeatureItem(core, s.feature, &item) != kCoreOk || !item) continue;  // the GPD lacks it
    SelectCoreFeatureOptionIndex(core, s.feature, Checked(window_, s.id) ? 1 : 0, 1);
  }
  const float first = float(ParseNumber(ControlText(GetDlgItem(window_, kEdit1))));
  const float second = float(ParseNumber(ControlText(GetDlgItem(window_, kEdit2))));
  auto store = [&](JXBlock block) {
    block.SetU32(JXOffset::FoldUnit, uint32_t(unit_));
    block.SetF32(JXOffset::FoldAdjustments, first);
    block.SetF32(JXOffset::FoldAdjustments + 4, second);
  };
  store(Working(context));
  if (JXPrivateDevMode* block = core ? core->GetPrivateDevMode() : nullptr) store(block->View());
}

void CFoldAdjustDlg::DrawFoldPictures(const DRAWITEMSTRUCT* draw, PageContext* context) {
  if (!draw || (draw->CtlID != UINT(kSheetPicture) && draw->CtlID != UINT(kStackPicture))) return;
  IJXCoreUIHelper* core = Core(context);
  OPTITEM* orientation = nullptr;
  const bool landscape = core && GetCoreItemByDMPubID(core, DMPUB_ORIENTATION, -1, &orientation) == kCoreOk &&
                         orientation && orientation->Sel != 0;
  HWND focus = GetFocus();
  auto focused = [&](int a, int b) { return focus && (focus == GetDlgItem(window_, a) || focus == GetDlgItem(window_, b)); };
  const int tuned = focused(kEdit1, kSpin1) ? 1 : focused(kEdit2, kSpin2) ? 2 : 0;
  const bool inward = Checked(window_, kInward);
  const bool reverse = Checked(window_, foldKind_ == 3 ? kReverseOpening : kReverseStack);
  const FoldPictures ids = FoldPictureIds(foldKind_, landscape, tuned, inward, reverse);
  FillRect(draw->hDC, &draw->rcItem, GetSysColorBrush(COLOR_BTNFACE));
  // The pictures are the UI resource module's, like the sheets' others.
  HMODULE pictures = context->ui && context->ui->uiResourceModule() ? context->ui->uiResourceModule() : resourceModule_;
  HBITMAP bitmap =
      LoadBitmapW(pictures, MAKEINTRESOURCEW(draw->CtlID == UINT(kSheetPicture) ? ids.sheet : ids.stack));
  if (!bitmap) return;
  CJXUtility::DrawTransparentBitmap(draw->hDC, bitmap, draw->rcItem.left, draw->rcItem.top);
  DeleteObject(bitmap);
}

void CFoldAdjustDlg::RepaintPictures() {
  for (int id : {kSheetPicture, kStackPicture}) InvalidateRect(GetDlgItem(window_, id), nullptr, TRUE);
}

INT_PTR CALLBACK CFoldAdjustDlg::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* param = reinterpret_cast<FoldParam*>(message == WM_INITDIALOG ? lParam : GetWindowLongPtrW(dialog, DWLP_USER));
  if (!param || !param->self || !param->context || !param->context->treeView) {
    if (message != WM_INITDIALOG) SetLastError(ERROR_INVALID_DATA);
    if (message == WM_CLOSE) EndDialog(dialog, 2);
    return message == WM_INITDIALOG ? TRUE : FALSE;
  }
  CFoldAdjustDlg* self = param->self;
  PageContext* context = param->context;
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      self->Open(dialog, context);
      return TRUE;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header && header->code == UDN_DELTAPOS && (header->idFrom == UINT_PTR(kSpin1) || header->idFrom == UINT_PTR(kSpin2))) {
        const auto* updown = reinterpret_cast<const NMUPDOWN*>(lParam);
        self->Spin(int(header->idFrom), updown->iDelta);
        // The spin control keeps no position of its own.
        SetWindowLongPtrW(dialog, DWLP_MSGRESULT, TRUE);
        return TRUE;
      }
      return FALSE;
    }
    case WM_DRAWITEM:
      self->DrawFoldPictures(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam), context);
      return TRUE;
    case WM_PAINT:
      // The Output page's preview follows what the dialog shows.
      if (auto* tab = static_cast<CJXOutputTab*>(context->tab); tab && context->preview) {
        tab->LoadPreviewSettings(context);
        context->preview->LoadSettings(tab->previewSettings());
        context->preview->Paint();
      }
      return FALSE;
    case WM_HELP:
    case WM_CONTEXTMENU: {
      // The control asked about: the one of the help request, or the
      // visible child under the pointer (the pictures take no focus).
      int id = 0;
      if (message == WM_HELP) {
        const auto* info = reinterpret_cast<const HELPINFO*>(lParam);
        id = info ? info->iCtrlId : 0;
      } else {
        POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
          RECT r{};
          if (!IsWindowVisible(child) || !GetWindowRect(child, &r) || !PtInRect(&r, at)) continue;
          id = GetDlgCtrlID(child);
          // A group box lies under its controls: a control inside it wins.
          if (id != 1041) break;
        }
      }
      for (const auto& h : kHelp) {
        if (id != h.id || h.topic < 0) continue;
        ShowContextHelp(dialog, h.topic, Working(context).Text(finishing_fields::kHelpPath, 256).c_str());
      }
      return TRUE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      if (id == kEdit1 || id == kEdit2) {
        const int i = id == kEdit1 ? 0 : 1;
        HWND edit = GetDlgItem(dialog, id);
        if (code == EN_SETFOCUS) {
          self->remembered_[i] = ParseNumber(ControlText(edit));
          // The sheet's picture marks the fold being tuned.
          self->RepaintPictures();
        } else if (code == EN_KILLFOCUS) {
          if (!ValidateFoldOffset(ControlText(edit), self->unit_ == 1))
            SetWindowTextW(edit, FormatNumber("%1.2lf", self->remembered_[i]).c_str());
          InvalidateRect(dialog, nullptr, TRUE);
          self->RepaintPictures();
        }
        return TRUE;
      }
      switch (id) {
        case kUseInches:
          // The unit is recorded by OK only: Cancel leaves the settings as
          // they were.
          self->unit_ = Checked(dialog, kUseInches) ? 1 : 0;
          self->ShowUnitLabels();
          self->ConvertUnits(self->unit_ == 1);
          return TRUE;
        case kInward:
        case kReverseOpening:
        case kReverseStack:
        case kCreaseOnly:
          InvalidateRect(dialog, nullptr, TRUE);
          self->RepaintPictures();
          return TRUE;
        case IDOK:
          self->ApplySettings(context);
          self->changesPending = 1;
          EndDialog(dialog, 1);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, 2);
          return TRUE;
        default:
          return FALSE;
      }
    }
    case WM_CLOSE:
      EndDialog(dialog, 2);
      return TRUE;
    default:
      return FALSE;
  }
}

INT_PTR CFoldAdjustDlg::Run(HMODULE templates, int templateId, HWND owner, PageContext* context) {
  FoldParam param{this, context};
  return DialogBoxParamW(templates, MAKEINTRESOURCEW(templateId), owner, DialogProc, reinterpret_cast<LPARAM>(&param));
}
