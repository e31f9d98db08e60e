// Image lists: the sizes and number of images a control's pictures come
// from, and the one drag image of the process. Pictures are not kept: the
// layer draws nothing on a screen.
#include <mutex>
#include <set>

#include "user_internal.h"
#include "win32/commctrl.h"

// Keeps image lists as bare records and moves their image count where pictures would be added or
// removed. ImageList_Create enters a record in g_lists, and handles are checked against that set
// before the record is touched, so a destroyed or foreign handle fails without being read.
// ImageList_BeginDrag fills g_drag, which the other drag calls update and DragImageShown reports.
// g_mutex guards the set and the drag state.
struct _IMAGELIST {
  int cx = 0;
  int cy = 0;
  UINT flags = 0;
  int count = 0;
  int grow = 0;
  COLORREF background = CLR_NONE;
};

namespace {

std::mutex g_mutex;
std::set<HIMAGELIST> g_lists;

// A null list means no drag is running. Assigning a fresh DragState ends one.
struct DragState {
  HIMAGELIST list = nullptr;
  int image = -1;
  POINT hotspot{};
  HWND lock = nullptr;
  POINT at{};
  bool shown = false;
} g_drag;

// Compares the pointer value only and never follows it. It takes g_mutex itself, so a caller must
// not already hold it.
HIMAGELIST Live(HIMAGELIST h) {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_lists.count(h) ? h : nullptr;
}

}  // namespace

WINBASEAPI HIMAGELIST WINAPI ImageList_Create(int cx, int cy, UINT flags, int cInitial, int cGrow) {
  // cInitial is only checked: a new list holds no images whatever it says.
  if (cx <= 0 || cy <= 0 || cInitial < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* l = new (std::nothrow) _IMAGELIST;
  if (!l) return nullptr;
  l->cx = cx;
  l->cy = cy;
  l->flags = flags;
  l->grow = cGrow;
  std::lock_guard<std::mutex> lock(g_mutex);
  g_lists.insert(l);
  return l;
}

WINBASEAPI BOOL WINAPI ImageList_Destroy(HIMAGELIST h) {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_lists.erase(h)) return FALSE;
    // A drag must not keep pointing at a deleted list; with the list null, the move and show calls
    // return FALSE.
    if (g_drag.list == h) g_drag = DragState{};
  }
  delete h;
  return TRUE;
}

WINBASEAPI int WINAPI ImageList_GetImageCount(HIMAGELIST h) { return Live(h) ? h->count : 0; }

WINBASEAPI BOOL WINAPI ImageList_SetImageCount(HIMAGELIST h, UINT n) {
  if (!Live(h)) return FALSE;
  h->count = (int)n;
  return TRUE;
}

WINBASEAPI int WINAPI ImageList_Add(HIMAGELIST h, HBITMAP image, HBITMAP) {
  if (!Live(h) || !image) return -1;
  // A strip as wide as several images adds them all.
  BITMAP bm{};
  int n = 1;
  // A strip 100 wide in a list of 16 adds 6 images and the last 4 pixels count for nothing. A
  // bitmap narrower than one image, or one whose size cannot be read, adds 1.
  if (GetObjectW(image, sizeof bm, &bm) && bm.bmWidth >= h->cx) n = bm.bmWidth / h->cx;
  int first = h->count;
  h->count += n;
  return first;
}

WINBASEAPI int WINAPI ImageList_AddMasked(HIMAGELIST h, HBITMAP image, COLORREF) { return ImageList_Add(h, image, nullptr); }

// -1 appends and returns the new index. A valid index comes back unchanged, as there is no picture
// to replace.
WINBASEAPI int WINAPI ImageList_ReplaceIcon(HIMAGELIST h, int i, HICON icon) {
  if (!Live(h) || !icon) return -1;
  if (i == -1) return h->count++;
  return i >= 0 && i < h->count ? i : -1;
}

WINBASEAPI BOOL WINAPI ImageList_Remove(HIMAGELIST h, int i) {
  if (!Live(h)) return FALSE;
  // -1 removes all the images.
  if (i == -1) {
    h->count = 0;
    return TRUE;
  }
  if (i < 0 || i >= h->count) return FALSE;
  --h->count;
  return TRUE;
}

WINBASEAPI BOOL WINAPI ImageList_GetIconSize(HIMAGELIST h, int* cx, int* cy) {
  if (!Live(h) || !cx || !cy) return FALSE;
  *cx = h->cx;
  *cy = h->cy;
  return TRUE;
}

WINBASEAPI BOOL WINAPI ImageList_SetIconSize(HIMAGELIST h, int cx, int cy) {
  if (!Live(h) || cx <= 0 || cy <= 0) return FALSE;
  // A new size empties the list, as on the desktop.
  h->cx = cx;
  h->cy = cy;
  h->count = 0;
  return TRUE;
}

WINBASEAPI COLORREF WINAPI ImageList_SetBkColor(HIMAGELIST h, COLORREF c) {
  // CLR_NONE is also the colour a new list starts with, so this result alone does not show a
  // failure.
  if (!Live(h)) return CLR_NONE;
  COLORREF old = h->background;
  h->background = c;
  return old;
}

WINBASEAPI COLORREF WINAPI ImageList_GetBkColor(HIMAGELIST h) { return Live(h) ? h->background : CLR_NONE; }

// Checks the arguments only; the overlay is not stored. Overlay numbers run from 1 to 15.
WINBASEAPI BOOL WINAPI ImageList_SetOverlayImage(HIMAGELIST h, int image, int overlay) {
  return Live(h) && image >= 0 && image < h->count && overlay >= 1 && overlay <= 15;
}

WINBASEAPI BOOL WINAPI ImageList_Draw(HIMAGELIST h, int i, HDC, int, int, UINT) {
  return Live(h) && i >= 0 && i < h->count;
}

WINBASEAPI BOOL WINAPI ImageList_BeginDrag(HIMAGELIST h, int i, int dx, int dy) {
  // Must come before the lock below: Live takes the same mutex, which is not recursive.
  if (!Live(h) || i < 0 || i >= h->count) return FALSE;
  std::lock_guard<std::mutex> lock(g_mutex);
  // Clears the window, position and visibility of an earlier drag, so the new one stays hidden
  // until it is shown.
  g_drag = DragState{};
  g_drag.list = h;
  g_drag.image = i;
  g_drag.hotspot = POINT{dx, dy};
  return TRUE;
}

WINBASEAPI BOOL WINAPI ImageList_DragEnter(HWND lock, int x, int y) {
  std::lock_guard<std::mutex> g(g_mutex);
  if (!g_drag.list) return FALSE;
  g_drag.lock = lock;
  g_drag.at = POINT{x, y};
  g_drag.shown = true;
  return TRUE;
}

WINBASEAPI BOOL WINAPI ImageList_DragMove(int x, int y) {
  std::lock_guard<std::mutex> g(g_mutex);
  if (!g_drag.list) return FALSE;
  g_drag.at = POINT{x, y};
  return TRUE;
}

WINBASEAPI BOOL WINAPI ImageList_DragShowNolock(BOOL show) {
  std::lock_guard<std::mutex> g(g_mutex);
  if (!g_drag.list) return FALSE;
  g_drag.shown = show != FALSE;
  return TRUE;
}

// Hides the image but keeps the list, so ImageList_DragEnter can show it again. It succeeds
// without a drag too.
WINBASEAPI BOOL WINAPI ImageList_DragLeave(HWND) {
  std::lock_guard<std::mutex> g(g_mutex);
  g_drag.shown = false;
  g_drag.lock = nullptr;
  return TRUE;
}

WINBASEAPI void WINAPI ImageList_EndDrag(void) {
  std::lock_guard<std::mutex> g(g_mutex);
  g_drag = DragState{};
}

namespace platform::user {
// Either pointer may be null. Both values are filled in even when the result is false.
bool DragImageShown(HWND* lock, POINT* at) {
  std::lock_guard<std::mutex> g(g_mutex);
  if (lock) *lock = g_drag.lock;
  if (at) *at = g_drag.at;
  return g_drag.list && g_drag.shown;
}
}  // namespace platform::user
