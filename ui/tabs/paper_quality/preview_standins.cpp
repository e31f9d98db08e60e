// The page preview as the Paper/Quality and Output pages see it.
// Stand-in until built: the preview keeps the last record it was given so a
// page's values can be checked; it paints nothing.
#include "ui/preview/page_preview.h"
#include "win32/user.h"

void CJXPagePreview::LoadSettings(const PaperQualityPreviewRecord& record) {
  paperQuality_ = record;
  ++paperQualityLoads_;
}

bool GetControlsInvalidRect(HWND dialog, int first, int second, RECT* out) {
  if (!out) return false;
  bool any = false;
  RECT all{};
  for (int id : {first, second}) {
    HWND control = dialog ? GetDlgItem(dialog, id) : nullptr;
    RECT r{};
    if (!control || !GetWindowRect(control, &r)) continue;
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    if (!any) all = r;
    else UnionRect(&all, &all, &r);
    any = true;
  }
  if (!any) return false;
  InflateRect(&all, 10, 10);
  *out = all;
  return true;
}
