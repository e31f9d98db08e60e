// The poster tile selection dialog. Its 25 flags (row by row of a 5 x 5
// grid; smaller grids use the first n x n) are the dialog's working copy of
// the settings' tile selection, written back only on OK.
#include "ui/jobstorage/tile_selection_dialog.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "ui/features/jx_tree_view.h"
#include "ui/tabs/finishing_tab.h"
#include "win32/gdi.h"
#include "win32/system.h"
#include "win32/user.h"
#include "win32/user_paint.h"

namespace {

constexpr size_t kTileFlags = finishing_fields::kTiles;

std::u16string Format(const char16_t* pattern, int value) {
  std::u16string out;
  const std::u16string p(pattern);
  const size_t at = p.find(u"%d");
  if (at == std::u16string::npos) return p;
  const std::string digits = std::to_string(value);
  out = p.substr(0, at) + std::u16string(digits.begin(), digits.end()) + p.substr(at + 2);
  return out;
}

RECT WindowRectIn(HWND dialog, int id) {
  RECT r{};
  HWND control = GetDlgItem(dialog, id);
  if (!control) return r;
  GetWindowRect(control, &r);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

}  // namespace

bool CTileSelectionDlg::Open(HWND window, TileSelectionRequest* request) {
  window_ = window;
  engine_ = request->engine;
  int32_t code = -1;
  side_ = engine_->GetPosterPrintingSelection(&code) ? PosterGridSideFromOption(code) : 2;
  if (!resourceModule()) SetResourceModule(engine_->resourceModule());

  char16_t title[kResourceStringChars] = {};
  SetWindowTextW(window_, LoadResourceString(3325, title) ? title : u"Tiling Selection");
  SetResourceText(3326, GetDlgItem(window_, kInstruction), u"Click to select or remove tiles:");
  SetResourceText(3327, GetDlgItem(window_, kSelectAll), u"&Select All");
  SetResourceText(3328, GetDlgItem(window_, kRemoveAll), u"&Remove All");
  SetResourceText(849, GetDlgItem(window_, IDOK), u"OK");
  SetResourceText(850, GetDlgItem(window_, IDCANCEL), u"Cancel");

  const RECT topLeft = WindowRectIn(window_, kTopLeft), right = WindowRectIn(window_, kRight),
             bottom = WindowRectIn(window_, kBottom);
  const int width = (right.right - topLeft.left) / side_, height = (bottom.bottom - topLeft.top) / side_;
  HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window_, GWLP_HINSTANCE));
  for (int i = 0; i < side_ * side_; ++i) {
    tileIds_[i] = kFirstTileId + i;
    const int row = i / side_, column = i % side_;
    lastTile_ = CreateWindowExW(0, u"BUTTON", u"Page", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW,
                                topLeft.left + column * width, topLeft.top + row * height, width, height, window_,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(tileIds_[i])), instance, nullptr);
    ShowWindow(lastTile_, SW_SHOW);
    EnableWindow(lastTile_, TRUE);
  }
  JXBlock settings = engine_->workingSettings().View();
  for (int i = 0; i < kTiles; ++i) flags_[i] = static_cast<int32_t>(settings.U32(kTileFlags + 4 * size_t(i)));
  if (LOBYTE(LOWORD(GetVersion())) < 6)
    SetWindowLongPtrW(window_, GWL_EXSTYLE, GetWindowLongPtrW(window_, GWL_EXSTYLE) | WS_EX_CONTEXTHELP);
  UpdateCountLine();
  return true;
}

void CTileSelectionDlg::UpdateCountLine() {
  int selected = 0;
  for (int i = 0; i < side_ * side_; ++i) selected += flags_[i] ? 1 : 0;
  char16_t pattern[kResourceStringChars] = {};
  const std::u16string text =
      Format(LoadResourceString(3980, pattern) ? pattern : u"Number of tiles selected: %d", selected);
  SetWindowTextW(GetDlgItem(window_, kCountLine), text.c_str());
}

void CTileSelectionDlg::DrawTile(const DRAWITEMSTRUCT* draw) {
  const int index = static_cast<int>(draw->CtlID) - kFirstTileId;
  if (index < 0 || index >= side_ * side_) return;
  HDC dc = draw->hDC;
  RECT r = draw->rcItem;
  const bool selected = flags_[index] != 0;
  HPEN grey = CreatePen(PS_SOLID, 1, RGB(150, 150, 150));
  HGDIOBJ oldPen = SelectObject(dc, selected ? GetStockObject(BLACK_PEN) : grey);
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
  Rectangle(dc, r.left, r.top, r.right, r.bottom);
  if (selected) {
    const int inset = 10 / side_;
    SelectObject(dc, GetStockObject(LTGRAY_BRUSH));
    SelectObject(dc, GetStockObject(WHITE_PEN));
    Rectangle(dc, r.left + inset, r.top + inset, r.right - inset, r.bottom - inset);
  }
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(grey);
  const int width = r.right - r.left, height = r.bottom - r.top;
  if (draw->itemState & ODS_FOCUS) {
    RECT focus{r.left + width / 25, r.top + height / 25, r.right - width / 25, r.bottom - height / 25};
    DrawFocusRect(dc, &focus);
  }

  char16_t pattern[kResourceStringChars] = {};
  const bool loaded = LoadResourceString(3981, pattern) != 0;
  const std::u16string templ = loaded ? pattern : u"Page %d";
  const std::u16string label = Format(templ.c_str(), index + 1);
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  LOGFONTW font{};
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
    std::memcpy(font.lfFaceName, metrics.lfMessageFont.lfFaceName, sizeof font.lfFaceName);
  font.lfWeight = FW_NORMAL;
  font.lfHeight = 17 - side_;
  if (side_ >= 4 && templ.size() >= 10) font.lfHeight -= 4;
  HFONT made = CreateFontIndirectW(&font);
  HGDIOBJ oldFont = made ? SelectObject(dc, made) : nullptr;
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  TextOutW(dc, r.left + width / 2 - 23, r.top + height / 2 - font.lfHeight / 2, label.c_str(),
           static_cast<int>(label.size()));
  SetBkMode(dc, oldMode);
  if (made) {
    SelectObject(dc, oldFont);
    DeleteObject(made);
  }
  UpdateCountLine();
}

void CTileSelectionDlg::Ok() {
  JXBlock settings = engine_->workingSettings().View();
  changed = 0;
  for (int i = 0; i < side_ * side_; ++i)
    if (settings.U32(kTileFlags + 4 * size_t(i)) != static_cast<uint32_t>(flags_[i])) changed = 1;
  for (int i = 0; i < kTiles; ++i) settings.SetU32(kTileFlags + 4 * size_t(i), static_cast<uint32_t>(flags_[i]));
}

INT_PTR CALLBACK CTileSelectionDlg::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* request = reinterpret_cast<TileSelectionRequest*>(message == WM_INITDIALOG ? lParam
                                                                                   : GetWindowLongPtrW(window, DWLP_USER));
  CTileSelectionDlg* self = request ? request->dialog : nullptr;
  if (message == WM_INITDIALOG) {
    if (!self || !request->engine) {
      SetLastError(ERROR_INVALID_DATA);
      return TRUE;
    }
    SetWindowLongPtrW(window, DWLP_USER, lParam);
    self->Open(window, request);
    return TRUE;
  }
  if (message == WM_CLOSE) {
    EndDialog(window, 2);
    return TRUE;
  }
  if (!self || !self->engine_) {
    if (message == WM_COMMAND || message == WM_DRAWITEM) SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  switch (message) {
    case WM_DRAWITEM:
      self->DrawTile(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      if (id >= kFirstTileId && id < kFirstTileId + self->side_ * self->side_) {
        self->flags_[id - kFirstTileId] = self->flags_[id - kFirstTileId] ? 0 : 1;
        InvalidateRect(GetDlgItem(window, id), nullptr, TRUE);
        self->UpdateCountLine();
        return TRUE;
      }
      if (id == kSelectAll || id == kRemoveAll) {
        for (int32_t& f : self->flags_) f = id == kSelectAll ? 1 : 0;
        InvalidateRect(window, nullptr, TRUE);
        self->UpdateCountLine();
        return TRUE;
      }
      if (id == IDOK) {
        self->Ok();
        EndDialog(window, 1);
        return TRUE;
      }
      if (id == IDCANCEL) {
        EndDialog(window, 2);
        return TRUE;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}
