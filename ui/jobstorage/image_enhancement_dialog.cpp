// The image enhancement dialog of the Paper/Quality page: six photo features
// of the GPD, two On/Off and four on a slider 1 to 4 with an Automatic box
// (option index 0). Each feature's pictures come from its item text, bitmap
// ids "%d_%d" (Off, On) or "%d_%d_%d_%d" (positions 1 to 4).
#include <algorithm>
#include <cstdio>
#include <string>

#include "foundation/core_ui_helper.h"
#include "foundation/driver_files.h"
#include "platform/text.h"
#include "ui/core/jx_print_ui.h"
#include "ui/features/jx_tree_view.h"
#include "ui/tabs/finishing_tab.h"
#include "ui/tabs/paper_media_tab.h"
#include "win32/gdi.h"
#include "win32/system.h"
#include "win32/user.h"
#include "win32/user_paint.h"

namespace {

struct EnhancementParam {
  CImageEnhacementDlg* self;
  PageContext* context;
};

// Feature rows 0 and 1 are the On/Off features, 2 to 5 the sliders.
struct FeatureRow {
  const char16_t* feature;
  int group, picture;
  int onOrAuto, off;  // radio On and Off; or the Automatic box (off unused)
  int slider, offLabel, highLabel;
  int help;
  UINT businessId;
  const char16_t* businessText;
  UINT photoId;
  const char16_t* photoText;
  UINT autoId;
};
constexpr FeatureRow kRows[CImageEnhacementDlg::kFeatures] = {
    {u"JXRedEyeReduction", 579, 571, 605, 607, 0, 0, 0, 15437, 4153, u"&RedEye Removal", 4862,
     u"Automatic &red-eye removal", 0},
    {u"JXSmartFocus", 591, 594, 615, 616, 0, 0, 0, 15440, 4158, u"Smart&Focus", 4158, u"Smart&Focus", 0},
    {u"JXContrast", 583, 576, 609, 0, 617, 622, 623, 15438, 4154, u"Con&trast Enhancement", 4860,
     u"Pho&to brightening", 4155},
    {u"JXDigitalFlash", 631, 587, 612, 0, 618, 624, 626, 15439, 4156, u"&Digital Flash", 4861, u"A&daptive lighting",
     4157},
    {u"JXSharpness", 597, 599, 613, 0, 619, 627, 628, 15441, 4159, u"&Sharpness", 4159, u"&Sharpness", 4160},
    {u"JXSmoothing", 601, 603, 614, 0, 620, 629, 630, 15442, 4161, u"S&moothing", 4161, u"S&moothing", 4162},
};
constexpr int kFirstSliderRow = 2;
// The red-eye picture when the queue has no red-eye feature.
constexpr int kNoRedEyeBitmap = 194;

IJXCoreUIHelper* Core(PageContext* context) {
  return context && context->treeView ? context->treeView->coreHelper() : nullptr;
}

// The help id the GPD gives the feature, else the dialog's own topic.
int FeatureHelpId(PageContext* context, const char16_t* feature, int fallback) {
  CJXTreeView* tree = context ? context->treeView : nullptr;
  int32_t index = -1;
  if (!tree || tree->SyncControlWithFeature(0, feature, nullptr, nullptr, nullptr, 6, 0, 0, &index) != 0 ||
      index <= 0)
    return fallback;
  return int(index);
}

bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

// The bitmap ids of an item text: "%d_%d" or "%d_%d_%d_%d".
void ReadPictures(const char16_t* text, int out[4]) {
  for (int i = 0; i < 4; ++i) out[i] = 0;
  if (!text || reinterpret_cast<uintptr_t>(text) < 0x10000) return;
  const std::string narrow = platform::ToUtf8(text);
  std::sscanf(narrow.c_str(), "%d_%d_%d_%d", &out[0], &out[1], &out[2], &out[3]);
}

std::u16string Option(IJXCoreUIHelper* core, const char16_t* feature, bool* present) {
  char16_t* text = nullptr;
  std::u16string out;
  *present = GetCoreFeatureOption(core, feature, &text) == kCoreOk && text;
  if (*present) out = text;
  delete[] reinterpret_cast<BYTE*>(text);
  return out;
}

// A slider option's position: On 1, Low 2, Medium 3, High 4.
int PositionOf(const std::u16string& option) {
  static const char16_t* const kLevels[] = {u"On", u"Low", u"Medium", u"High"};
  for (int i = 0; i < 4; ++i)
    if (platform::EqualsNoCase(option, kLevels[i])) return i + 1;
  return 1;
}

}  // namespace

void CImageEnhacementDlg::SetSliderPosition(int slider, int position) {
  if (slider < 0 || slider >= kSliders) return;
  positions_[slider] = position;
  const int row = kFirstSliderRow + slider;
  // While Automatic the third picture shows.
  shown_[row] = pictures_[row][position >= 1 && position <= 4 ? position - 1 : 2];
}

void CImageEnhacementDlg::InitFromFeatures(PageContext* context) {
  IJXCoreUIHelper* core = Core(context);
  for (int s = 0; s < kSliders; ++s) {
    SendMessageW(GetDlgItem(window_, kRows[kFirstSliderRow + s].slider), TBM_SETRANGE, TRUE, MAKELPARAM(1, 4));
    positions_[s] = 0;
  }
  bool found = false;
  business_ = platform::EqualsNoCase(Option(core, u"JXDigitalImaging", &found), u"JXBusinessPrinting");

  for (int row = 0; row < kFeatures; ++row) {
    const FeatureRow& r = kRows[row];
    OPTITEM* item = nullptr;
    present_[row] = GetCoreFeatureItem(core, r.feature, &item) == kCoreOk && item;
    bool selected = false;
    const std::u16string option = present_[row] ? Option(core, r.feature, &selected) : std::u16string();
    if (!present_[row]) {
      if (row == 0) {
        shown_[row] = kNoRedEyeBitmap;
        for (int id : {r.group, r.onOrAuto, r.off}) ShowWindow(GetDlgItem(window_, id), SW_HIDE);
      }
      continue;
    }
    ReadPictures(item->pName, pictures_[row]);
    if (row < kFirstSliderRow) {
      const bool on = !platform::EqualsNoCase(option, u"Off");
      CheckRadioButton(window_, std::min(r.onOrAuto, r.off), std::max(r.onOrAuto, r.off), on ? r.onOrAuto : r.off);
      shown_[row] = pictures_[row][on ? 1 : 0];
      continue;
    }
    const int slider = row - kFirstSliderRow;
    const bool automatic = platform::EqualsNoCase(option, u"Off");
    CheckDlgButton(window_, r.onOrAuto, automatic ? BST_CHECKED : BST_UNCHECKED);
    for (int id : {r.slider, r.offLabel, r.highLabel}) EnableWindow(GetDlgItem(window_, id), automatic ? FALSE : TRUE);
    if (automatic) {
      SetSliderPosition(slider, 0);
    } else {
      const int position = PositionOf(option);
      SendMessageW(GetDlgItem(window_, r.slider), TBM_SETPOS, TRUE, position);
      SetSliderPosition(slider, position);
    }
  }

  char16_t caption[kResourceStringChars] = {};
  SetWindowTextW(window_, LoadResourceString(business_ ? 4832 : 4863, caption)
                              ? caption
                              : (business_ ? u"JX Digital Imaging Options"
                                           : u"JX Digital Photography Vis Trel technologies"));
  for (const FeatureRow& r : kRows) {
    SetResourceText(int(business_ ? r.businessId : r.photoId), GetDlgItem(window_, r.group),
                    business_ ? r.businessText : r.photoText);
    if (r.slider) {
      SetResourceText(int(r.autoId), GetDlgItem(window_, r.onOrAuto), u"Automatic");
      SetResourceText(1117, GetDlgItem(window_, r.offLabel), u"Off");
      SetResourceText(3427, GetDlgItem(window_, r.highLabel), u"High");
    } else {
      SetResourceText(1071, GetDlgItem(window_, r.onOrAuto), u"On");
      SetResourceText(1117, GetDlgItem(window_, r.off), u"Off");
    }
  }
  SetResourceText(849, GetDlgItem(window_, IDOK), u"&OK");
  SetResourceText(850, GetDlgItem(window_, IDCANCEL), u"&Cancel");
}

void CImageEnhacementDlg::ApplyFeatures(PageContext* context) {
  IJXCoreUIHelper* core = Core(context);
  for (int row = 0; row < kFeatures; ++row) {
    if (!present_[row]) continue;
    const FeatureRow& r = kRows[row];
    int32_t index = 0;
    if (row < kFirstSliderRow) index = Checked(window_, r.onOrAuto) ? 1 : 0;
    else index = Checked(window_, r.onOrAuto) ? 0 : positions_[row - kFirstSliderRow];
    SelectCoreFeatureOptionIndex(core, r.feature, index, 1);
    // The engine keeps the two switches for the sheet's other pages.
    if (CJXTreeView* tree = context ? context->treeView : nullptr; tree && row < kFirstSliderRow) {
      if (std::u16string(r.feature) == u"JXRedEyeReduction") tree->redEyeOn = index;
      else tree->smartFocusOn = index;
    }
  }
}

void CImageEnhacementDlg::OnRadio(int row) {
  shown_[row] = pictures_[row][Checked(window_, kRows[row].onOrAuto) ? 1 : 0];
  ShowPictures();
}

void CImageEnhacementDlg::OnAutomatic(int slider) {
  const FeatureRow& r = kRows[kFirstSliderRow + slider];
  const bool automatic = Checked(window_, r.onOrAuto);
  for (int id : {r.slider, r.offLabel, r.highLabel}) EnableWindow(GetDlgItem(window_, id), automatic ? FALSE : TRUE);
  SetSliderPosition(slider, automatic ? 0 : int(SendMessageW(GetDlgItem(window_, r.slider), TBM_GETPOS, 0, 0)));
  ShowPictures();
}

void CImageEnhacementDlg::OnScroll(HWND trackbar, int code, int thumb) {
  for (int s = 0; s < kSliders; ++s) {
    if (GetDlgItem(window_, kRows[kFirstSliderRow + s].slider) != trackbar) continue;
    // Steps count from the position last recorded, so a trackbar that
    // already moved its thumb is not moved twice.
    int p = positions_[s] ? positions_[s] : int(SendMessageW(trackbar, TBM_GETPOS, 0, 0));
    const int page = int(SendMessageW(trackbar, TBM_GETPAGESIZE, 0, 0));
    switch (code) {
      case TB_LINEUP: if (p >= 2) --p; break;
      case TB_LINEDOWN: if (p <= 3) ++p; break;
      case TB_PAGEUP: p = std::max(1, p - page); break;
      case TB_PAGEDOWN: p = std::min(4, p + page); break;
      case TB_THUMBTRACK:
      case TB_THUMBPOSITION: p = thumb; break;
      case TB_TOP: p = 1; break;
      case TB_BOTTOM: p = 4; break;
      default: break;
    }
    SendMessageW(trackbar, TBM_SETPOS, TRUE, p);
    SetSliderPosition(s, p);
    ShowPictures();
    return;
  }
}

void CImageEnhacementDlg::ShowPictures() {
  if (!window_) return;
  for (int row = 0; row < kFeatures; ++row) {
    if (placed_[row] == shown_[row] && (bitmaps_[row] || !shown_[row])) continue;
    HWND control = GetDlgItem(window_, kRows[row].picture);
    if (!control) continue;
    HBITMAP bitmap = shown_[row] ? LoadBitmapW(pictureModule_ ? pictureModule_ : resourceModule(),
                                               MAKEINTRESOURCEW(shown_[row]))
                                 : nullptr;
    SendMessageW(control, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
    if (bitmaps_[row]) DeleteObject(bitmaps_[row]);
    bitmaps_[row] = bitmap;
    placed_[row] = shown_[row];
    InvalidateRect(control, nullptr, TRUE);
  }
}

void CImageEnhacementDlg::ReleasePictures() {
  for (int row = 0; row < kFeatures; ++row) {
    if (HWND control = window_ ? GetDlgItem(window_, kRows[row].picture) : nullptr)
      SendMessageW(control, STM_SETIMAGE, IMAGE_BITMAP, 0);
    if (bitmaps_[row]) DeleteObject(bitmaps_[row]);
    bitmaps_[row] = nullptr;
    placed_[row] = 0;
  }
}

INT_PTR CALLBACK CImageEnhacementDlg::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* param =
      reinterpret_cast<EnhancementParam*>(message == WM_INITDIALOG ? lParam : GetWindowLongPtrW(dialog, DWLP_USER));
  if (!param || !param->self) {
    if (message == WM_CLOSE) EndDialog(dialog, 2);
    return message == WM_INITDIALOG ? TRUE : FALSE;
  }
  CImageEnhacementDlg* self = param->self;
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      self->window_ = dialog;
      if (param->context && param->context->treeView && param->context->treeView->resourceModule())
        self->SetResourceModule(param->context->treeView->resourceModule());
      self->pictureModule_ = param->context && param->context->ui ? param->context->ui->uiResourceModule() : nullptr;
      self->InitFromFeatures(param->context);
      self->ShowPictures();
      if (LOBYTE(LOWORD(GetVersion())) < 6)
        SetWindowLongPtrW(dialog, GWL_EXSTYLE, GetWindowLongPtrW(dialog, GWL_EXSTYLE) | WS_EX_CONTEXTHELP);
      return TRUE;
    case WM_DESTROY:
      self->ReleasePictures();
      return FALSE;
    case WM_HSCROLL:
      self->OnScroll(reinterpret_cast<HWND>(lParam), LOWORD(wParam), HIWORD(wParam));
      return TRUE;
    case WM_HELP: {
      const auto* info = reinterpret_cast<const HELPINFO*>(lParam);
      if (!info) return TRUE;
      int topic = 0;
      for (int row = 0; row < kFeatures && !topic; ++row) {
        const FeatureRow& r = kRows[row];
        if (row < kFirstSliderRow && info->iCtrlId == r.onOrAuto) topic = 15434;
        else if (row < kFirstSliderRow && info->iCtrlId == r.off) topic = 15435;
        else if (row >= kFirstSliderRow && info->iCtrlId == r.onOrAuto) topic = 15436;
        else if (info->iCtrlId == r.group || (r.slider && info->iCtrlId == r.slider) ||
                 (info->iCtrlId == r.picture && (row != 0 || self->present_[0])))
          topic = FeatureHelpId(param->context, r.feature, r.help);
      }
      if (topic) {
        CJXTreeView* tree = param->context ? param->context->treeView : nullptr;
        const std::u16string path =
            tree ? tree->workingSettings().View().Text(finishing_fields::kHelpPath, 256) : std::u16string();
        ShowContextHelp(dialog, topic, path.c_str());
      }
      return TRUE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      for (int row = 0; row < kFeatures; ++row) {
        const FeatureRow& r = kRows[row];
        if (row < kFirstSliderRow && (id == r.onOrAuto || id == r.off)) {
          self->OnRadio(row);
          return TRUE;
        }
        if (row >= kFirstSliderRow && id == r.onOrAuto) {
          self->OnAutomatic(row - kFirstSliderRow);
          return TRUE;
        }
      }
      if (id == IDOK) {
        self->ApplyFeatures(param->context);
        EndDialog(dialog, 1);
        return TRUE;
      }
      if (id == IDCANCEL) {
        EndDialog(dialog, 2);
        return TRUE;
      }
      return FALSE;
    }
    case WM_CLOSE:
      EndDialog(dialog, 2);
      return TRUE;
    default:
      return FALSE;
  }
}

INT_PTR CImageEnhacementDlg::Run(HMODULE templates, int templateId, HWND owner, PageContext* context) {
  EnhancementParam param{this, context};
  const INT_PTR result =
      DialogBoxParamW(templates, MAKEINTRESOURCEW(templateId), owner, DialogProc, reinterpret_cast<LPARAM>(&param));
  if (result != 1) return 2;
  changed = 1;
  return 1;
}
