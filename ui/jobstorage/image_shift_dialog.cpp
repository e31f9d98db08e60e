// The image shift dialog of the Output page: the front and back shifts in
// millimetres or inches, reduce to fit, and the back side mirroring the
// front. Distances are stored in whole millimetres whatever unit is shown.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/driver_files.h"
#include "foundation/jx_common.h"
#include "platform/text.h"
#include "ui/core/base/jx_utility.h"
#include "ui/core/jx_print_ui.h"
#include "ui/features/jx_tree_view.h"
#include "ui/tabs/finishing_tab.h"
#include "ui/tabs/output_tab.h"
#include "win32/gdi.h"
#include "win32/system.h"
#include "win32/user.h"
#include "win32/user_paint.h"

#include "option_dialog_helpers.h"

using option_dialogs::ControlText;
using option_dialogs::FormatNumber;
using option_dialogs::ParseNumber;

namespace {

struct ShiftParam {
  CImageShiftDlg* self;
  PageContext* context;
};

constexpr int kGroup = 983, kFront = 985, kBack = 986, kReduce = 906, kMirror = 907, kInches = 908,
              kPicture = 987, kFrontLabel = 1024, kBackLabel = 1023;
// The four distance boxes in the order of the settings: front horizontal,
// front vertical, back horizontal, back vertical; their labels and unit labels.
constexpr int kBoxes[4] = {975, 976, 977, 978};
constexpr int kLabels[4] = {979, 980, 981, 982};
constexpr int kMmLabels[4] = {996, 997, 998, 999};
constexpr int kInchLabels[4] = {994, 995, 993, 992};
constexpr double kMmPerInch = 25.4;
// Half a millimetre rounds up even where 25.4 is not exact in binary.
// Field indexes after the start of the image-shift fields.
enum Field { kFrontOn = 0, kBackOn, kReduceOn, kMirrorOn, kUseInches, kFirstDistance };

const struct {
  int id;
  int topic;
} kHelp[] = {{975, 15655}, {976, 15656}, {977, 15657}, {978, 15658}, {985, 15650},
             {986, 15654}, {908, 15653}, {907, 15652}, {906, 15651}};

JXBlock Settings(PageContext* context) { return context->treeView->workingSettings().View(); }
int32_t Field(PageContext* context, int index) {
  return Settings(context).I32(JXOffset::ImageShiftValues + 4 * size_t(index));
}
void SetField(PageContext* context, int index, int32_t value) {
  Settings(context).SetI32(JXOffset::ImageShiftValues + 4 * size_t(index), value);
}

bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

// Digits with a leading minus sign and at most one decimal point.
bool IsShiftText(const std::u16string& text) {
  int points = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'-' && i == 0) continue;
    if (c == u'.' && ++points == 1) continue;
    if (c < u'0' || c > u'9') return false;
  }
  return true;
}

}  // namespace

// The distance the text gives, within the unit's limits; *beyond is set
// when it had to be cut to the limit.
double ValidateShiftDistance(const std::u16string& text, bool inches, bool* beyond) {
  const double limit = inches ? CImageShiftDlg::kMaxInches : CImageShiftDlg::kMaxMillimetres;
  double v = IsShiftText(text) ? ParseNumber(text) : 0.0;
  if (beyond) *beyond = std::fabs(v) > limit;
  return std::clamp(v, -limit, limit);
}

bool CImageShiftDlg::Inches() const { return Checked(window_, kInches); }

void CImageShiftDlg::ShowUnitLabels() {
  const bool inches = Inches();
  for (int box = 0; box < 4; ++box) {
    const bool on = Checked(window_, box < 2 ? kFront : kBack);
    HWND mm = GetDlgItem(window_, kMmLabels[box]), in = GetDlgItem(window_, kInchLabels[box]);
    ShowWindow(inches ? mm : in, SW_HIDE);
    ShowWindow(inches ? in : mm, SW_SHOW);
    EnableWindow(inches ? in : mm, on ? TRUE : FALSE);
  }
}

void CImageShiftDlg::ShowSide(int side, bool on, PageContext* context) {
  for (int box = side * 2; box < side * 2 + 2; ++box) {
    EnableWindow(GetDlgItem(window_, kBoxes[box]), on ? TRUE : FALSE);
    EnableWindow(GetDlgItem(window_, kLabels[box]), on ? TRUE : FALSE);
  }
  if (side == 0) {
    const bool twoSided = context && Settings(context).U16(finishing_fields::kDuplex) != 1;
    if (!on) CheckDlgButton(window_, kMirror, BST_UNCHECKED);
    EnableWindow(GetDlgItem(window_, kMirror), on && twoSided ? TRUE : FALSE);
  }
  ShowUnitLabels();
}

void CImageShiftDlg::InitFromSettings(PageContext* context) {
  auto text = [&](int id, UINT string, const char16_t* builtIn) {
    char16_t loaded[256] = {};
    SetWindowTextW(id ? GetDlgItem(window_, id) : window_,
                   LoadStringForUILanguage(resourceModule_, string, loaded, 256) > 0 ? loaded : builtIn);
  };
  text(0, 4043, u"Image Shift");
  text(kGroup, 5421, u"Image Shift Settings");
  text(kFront, 5422, u"&Front side shift");
  text(kBack, 5426, u"&Back side shift");
  text(kReduce, 5423, u"&Reduce to fit");
  text(kMirror, 5424, u"&Mirror front side");
  text(kInches, 5425, u"&Use inches");
  text(979, 858, u"&Horizontal:");
  text(980, 5428, u"&Vertical:");
  text(981, 5429, u"H&orizontal:");
  text(982, 5430, u"V&ertical:");
  for (int box = 0; box < 4; ++box) {
    text(kMmLabels[box], 3334, u"mm");
    text(kInchLabels[box], 3333, u"inches");
    SendMessageW(GetDlgItem(window_, kBoxes[box]), EM_LIMITTEXT, 10, 0);
  }
  text(IDOK, 849, u"&OK");
  text(IDCANCEL, 850, u"&Cancel");

  CheckDlgButton(window_, kInches, Field(context, kUseInches) ? BST_CHECKED : BST_UNCHECKED);
  const bool inches = Inches();
  updating_ = true;
  for (int side = 0; side < 2; ++side) {
    const bool on = Field(context, side == 0 ? kFrontOn : kBackOn) != 0;
    CheckDlgButton(window_, side == 0 ? kFront : kBack, on ? BST_CHECKED : BST_UNCHECKED);
    for (int box = side * 2; box < side * 2 + 2; ++box) {
      if (on) {
        const double mm = Field(context, kFirstDistance + box);
        values_[box] = inches ? mm / kMmPerInch : mm;
        SetWindowTextW(GetDlgItem(window_, kBoxes[box]), FormatNumber("%1.2f", values_[box]).c_str());
      } else {
        values_[box] = 0;
        SetWindowTextW(GetDlgItem(window_, kBoxes[box]), u"00");
      }
    }
  }
  updating_ = false;
  CheckDlgButton(window_, kMirror, Field(context, kMirrorOn) ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(window_, kReduce, Field(context, kReduceOn) ? BST_CHECKED : BST_UNCHECKED);
  ShowSide(0, Checked(window_, kFront), context);
  ShowSide(1, Checked(window_, kBack), context);
}

void CImageShiftDlg::OnChange(int box) {
  if (updating_) return;
  HWND edit = GetDlgItem(window_, kBoxes[box]);
  SendMessageW(edit, EM_LIMITTEXT, 10, 0);
  const std::u16string text = ControlText(edit);
  if (!text.empty() && !IsShiftText(text)) {
    updating_ = true;
    SetWindowTextW(edit, u"");
    updating_ = false;
  }
  values_[box] = ValidateShiftDistance(ControlText(edit), Inches(), nullptr);
  RefreshPicture(context_);
}

void CImageShiftDlg::OnLeave(int box, PageContext* context) {
  HWND edit = GetDlgItem(window_, kBoxes[box]);
  bool beyond = false;
  const double v = ValidateShiftDistance(ControlText(edit), Inches(), &beyond);
  if (beyond) {
    values_[box] = v;
    updating_ = true;
    // The limit as the unit writes it: 9.84 inches or 250.00 mm.
    SetWindowTextW(edit, FormatNumber(Inches() ? "%1.2f" : "%3.2f", v).c_str());
    updating_ = false;
  }
  if (box < 2 && Checked(window_, kMirror) && Checked(window_, kBack)) MirrorFrontShift(context);
}

void CImageShiftDlg::MirrorFrontShift(PageContext* context) {
  const bool portrait = !context || Settings(context).I16(finishing_fields::kOrientation) != 2;
  updating_ = true;
  for (int box = 0; box < 2; ++box) {
    const std::u16string front = ControlText(GetDlgItem(window_, kBoxes[box]));
    if (front == u"00") continue;
    // Portrait turns the horizontal shift round, landscape the vertical.
    const bool negate = portrait ? box == 0 : box == 1;
    values_[2 + box] = (negate ? -1 : 1) * values_[box];
    SetWindowTextW(GetDlgItem(window_, kBoxes[2 + box]), FormatNumber("%1.2f", values_[2 + box]).c_str());
  }
  updating_ = false;
  RefreshPicture(context_);
}

void CImageShiftDlg::ConvertUnits(bool toInches) {
  updating_ = true;
  for (int box = 0; box < 4; ++box) {
    HWND edit = GetDlgItem(window_, kBoxes[box]);
    const std::u16string text = ControlText(edit);
    const double v = ParseNumber(text);
    if (toInches) {
      values_[box] = v / kMmPerInch;
      SetWindowTextW(edit, FormatNumber("%1.2lf", values_[box]).c_str());
    } else {
      double mm = v * kMmPerInch;
      if (std::fabs(std::trunc(mm)) > kMaxMillimetres) mm = std::copysign(kMaxMillimetres, mm);
      const long whole = long(std::floor(mm + 0.5 + 1e-9));
      values_[box] = double(whole);
      char out[32] = {};
      std::snprintf(out, sizeof out, "%1.2ld", whole);
      SetWindowTextW(edit, std::u16string(out, out + std::strlen(out)).c_str());
    }
  }
  updating_ = false;
  ShowUnitLabels();
}

void CImageShiftDlg::ApplySettings(PageContext* context) {
  SetField(context, kFrontOn, Checked(window_, kFront) ? 1 : 0);
  SetField(context, kBackOn, Checked(window_, kBack) ? 1 : 0);
  SetField(context, kReduceOn, Checked(window_, kReduce) ? 1 : 0);
  SetField(context, kMirrorOn, Checked(window_, kMirror) ? 1 : 0);
  SetField(context, kUseInches, Inches() ? 1 : 0);
  const bool inches = Inches();
  for (int side = 0; side < 2; ++side) {
    if (!Checked(window_, side == 0 ? kFront : kBack)) continue;  // a side that is off keeps its distances
    for (int box = side * 2; box < side * 2 + 2; ++box) {
      const double mm = inches ? values_[box] * kMmPerInch : values_[box];
      SetField(context, kFirstDistance + box, int32_t(std::floor(mm + 0.5 + 1e-9)));
    }
  }
}

void CImageShiftDlg::PaintPreview(HDC dc, PageContext* context) {
  HWND picture = GetDlgItem(window_, kPicture);
  if (!picture || !context) return;
  RECT area{};
  GetClientRect(picture, &area);
  MapWindowPoints(picture, window_, reinterpret_cast<POINT*>(&area), 2);
  DrawPicture(dc, area, context);
}

void CImageShiftDlg::DrawPicture(HDC dc, const RECT& area, PageContext* context) {
  JXBlock settings = Settings(context);
  const bool oneSided = settings.U16(finishing_fields::kDuplex) == 1;
  const bool portrait = settings.I16(finishing_fields::kOrientation) != 2;
  const int page = oneSided ? 534 : portrait ? 533 : 532;
  // The pictures are the UI resource module's, like the sheets' others.
  HMODULE pictures = context->ui && context->ui->uiResourceModule() ? context->ui->uiResourceModule() : resourceModule_;
  const int width = area.right - area.left, height = area.bottom - area.top;
  if (HBITMAP sheet = LoadBitmapW(pictures, MAKEINTRESOURCEW(page))) {
    if (HDC source = CreateCompatibleDC(dc)) {
      HGDIOBJ old = SelectObject(source, sheet);
      BitBlt(dc, area.left, area.top, width, height, source, 0, 0, SRCCOPY);
      SelectObject(source, old);
      DeleteDC(source);
    }
    DeleteObject(sheet);
  }
  for (int side = 0; side < 2; ++side) {
    if (!Checked(window_, side == 0 ? kFront : kBack)) continue;
    const double h = values_[side * 2], v = values_[side * 2 + 1];
    // Each side's arrows sit in its half of the picture.
    const int x = area.left + (side == 0 ? width / 4 : 3 * width / 4), y = area.top + height / 2;
    auto arrow = [&](int id, int px, int py) {
      HBITMAP bitmap = LoadBitmapW(pictures, MAKEINTRESOURCEW(id));
      if (!bitmap) return;
      CJXUtility::DrawTransparentBitmap(dc, bitmap, px, py);
      DeleteObject(bitmap);
    };
    if (h > 0) arrow(531, x, y);
    else if (h < 0) arrow(535, x - 16, y);
    if (v > 0) arrow(530, x, y + 8);
    else if (v < 0) arrow(529, x, y - 16);
  }
  char16_t front[64] = {}, back[64] = {};
  if (LoadStringForUILanguage(resourceModule_, 5431, front, 64) <= 0) std::memcpy(front, u"Front", 12);
  if (LoadStringForUILanguage(resourceModule_, 5432, back, 64) <= 0) std::memcpy(back, u"Back", 10);
  SetWindowTextW(GetDlgItem(window_, kFrontLabel), front);
  SetWindowTextW(GetDlgItem(window_, kBackLabel), back);
}

void CImageShiftDlg::RefreshPicture(PageContext* context) {
  HWND picture = window_ ? GetDlgItem(window_, kPicture) : nullptr;
  if (!picture || !context) return;
  RECT area{};
  GetClientRect(picture, &area);
  if (area.right <= 0 || area.bottom <= 0) return;
  // The picture is drawn into a bitmap of its own that the control shows,
  // so the control's painting never covers it.
  HDC screen = GetDC(picture);
  HDC dc = screen ? CreateCompatibleDC(screen) : nullptr;
  HBITMAP bitmap = dc ? CreateCompatibleBitmap(screen, area.right, area.bottom) : nullptr;
  if (bitmap) {
    HGDIOBJ old = SelectObject(dc, bitmap);
    FillRect(dc, &area, GetSysColorBrush(COLOR_3DFACE));
    DrawPicture(dc, area, context);
    SelectObject(dc, old);
    SendMessageW(picture, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
    if (picture_) DeleteObject(picture_);
    picture_ = bitmap;
    InvalidateRect(picture, nullptr, TRUE);
  }
  if (dc) DeleteDC(dc);
  if (screen) ReleaseDC(picture, screen);
}

void CImageShiftDlg::ReleasePicture() {
  if (HWND picture = window_ ? GetDlgItem(window_, kPicture) : nullptr)
    SendMessageW(picture, STM_SETIMAGE, IMAGE_BITMAP, 0);
  if (picture_) DeleteObject(picture_);
  picture_ = nullptr;
}

INT_PTR CALLBACK CImageShiftDlg::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* param = reinterpret_cast<ShiftParam*>(message == WM_INITDIALOG ? lParam : GetWindowLongPtrW(dialog, DWLP_USER));
  if (!param || !param->self || !param->context || !param->context->treeView) {
    if (message == WM_CLOSE) EndDialog(dialog, 2);
    if (message == WM_COMMAND) SetLastError(ERROR_INVALID_DATA);
    return message == WM_INITDIALOG ? TRUE : FALSE;
  }
  CImageShiftDlg* self = param->self;
  PageContext* context = param->context;
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      self->window_ = dialog;
      self->context_ = context;
      self->InitFromSettings(context);
      self->RefreshPicture(context);
      if (LOBYTE(LOWORD(GetVersion())) < 6)
        SetWindowLongPtrW(dialog, GWL_EXSTYLE, GetWindowLongPtrW(dialog, GWL_EXSTYLE) | WS_EX_CONTEXTHELP);
      return TRUE;
    case WM_DESTROY:
      self->ReleasePicture();
      return FALSE;
    case WM_HELP: {
      const auto* info = reinterpret_cast<const HELPINFO*>(lParam);
      for (const auto& h : kHelp) {
        if (!info || info->iCtrlId != h.id) continue;
        ShowContextHelp(dialog, h.topic, Settings(context).Text(finishing_fields::kHelpPath, 256).c_str());
      }
      return TRUE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      for (int box = 0; box < 4; ++box) {
        if (id != kBoxes[box]) continue;
        if (code == EN_CHANGE) self->OnChange(box);
        else if (code == EN_KILLFOCUS) self->OnLeave(box, context);
        return TRUE;
      }
      switch (id) {
        case kFront:
        case kBack:
          self->ShowSide(id == kFront ? 0 : 1, Checked(dialog, id), context);
          self->RefreshPicture(context);
          return TRUE;
        case kMirror:
          if (Checked(dialog, kMirror)) self->MirrorFrontShift(context);
          return TRUE;
        case kInches:
          self->ConvertUnits(Checked(dialog, kInches));
          return TRUE;
        case IDOK:
          self->ApplySettings(context);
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

INT_PTR CImageShiftDlg::Run(HMODULE templates, int templateId, HWND owner, PageContext* context) {
  ShiftParam param{this, context};
  return DialogBoxParamW(templates, MAKEINTRESOURCEW(templateId), owner, DialogProc, reinterpret_cast<LPARAM>(&param));
}
