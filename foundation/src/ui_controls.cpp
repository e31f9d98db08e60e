#include "foundation/ui_controls.h"

#include <algorithm>
#include <string>

#include "platform/text.h"
#include "win32/unidrv_ui.h"
#include "win32/user.h"

namespace {

constexpr DWORD kTrackbarStyle = 0x50010001;  // WS_CHILD | WS_VISIBLE | WS_TABSTOP | TBS_AUTOTICKS
static_assert(kTrackbarStyle == (WS_CHILD | WS_VISIBLE | WS_TABSTOP | TBS_AUTOTICKS));

bool IsText(const WCHAR* data) { return reinterpret_cast<uintptr_t>(data) >= 0x10000; }

// The entry's text, or false when the combo box has no such entry.
bool EntryText(HWND combo, int entry, std::u16string* out) {
  LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, (WPARAM)entry, 0);
  if (length < 0) return false;
  std::u16string text((size_t)length + 1, u'\0');
  LRESULT copied = SendMessageW(combo, CB_GETLBTEXT, (WPARAM)entry, (LPARAM)text.data());
  if (copied < 0) return false;
  text.resize((size_t)std::min<LRESULT>(copied, length));
  *out = std::move(text);
  return true;
}

// The finishing items list only the options the device can do: those with
// the warning overlay are not in their combo boxes.
bool SkipsWarnedOptions(const OPTITEM& item) {
  const auto* data = reinterpret_cast<const USERDATA*>(item.UserData);
  if (!data || !data->pKeyWordName) return false;
  const std::u16string keyword = platform::FromAnsi(data->pKeyWordName);
  for (const char16_t* name : {u"Punching", u"Stapling", u"StapleLocation"})
    if (platform::EqualsNoCase(keyword, name)) return true;
  return false;
}

}  // namespace

int FindOptParamForComboItem(int entry, HWND combo, const _OPTITEM* item) {
  std::u16string text;
  if (!item || !item->pOptType || !item->pOptType->pOptParam || !EntryText(combo, entry, &text)) return -1;
  const bool skipWarned = SkipsWarnedOptions(*item);
  for (int i = 0; i < item->pOptType->Count; ++i) {
    const OPTPARAM& param = item->pOptType->pOptParam[i];
    if (param.Flags & OPTPF_HIDE) continue;
    if (skipWarned && (param.Flags & OPTPF_OVERLAY_WARNING_ICON)) continue;
    if (IsText(param.pData) && text == param.pData) return i;
  }
  return -1;
}

int FindComboItemByText(const char16_t* text, HWND combo) {
  if (!text) return -1;
  LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
  for (int i = 0; i < (int)count; ++i) {
    std::u16string entry;
    if (EntryText(combo, i, &entry) && platform::EqualsNoCase(entry, text)) return i;
  }
  return -1;
}

void CreateTrackbarControl(HWND parent, JXTrackbarDescription* description) {
  if (!parent || !description) return;
  RECT rect;
  if (!GetWindowRect(description->placeholder, &rect)) return;
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
  HWND slider = CreateWindowExW(0, TRACKBAR_CLASSW, u"Slider", kTrackbarStyle, rect.left, rect.top,
                                rect.right - rect.left, rect.bottom - rect.top, parent,
                                reinterpret_cast<HMENU>((uintptr_t)description->controlId), nullptr, nullptr);
  description->window = slider;
  if (!slider) return;
  SendMessageW(slider, TBM_SETRANGE, TRUE, MAKELPARAM(description->minimum, description->maximum));
  SendMessageW(slider, TBM_SETPOS, TRUE, description->position);
  SendMessageW(slider, TBM_SETTICFREQ, (WPARAM)description->pageSize, 0);
  SendMessageW(slider, TBM_SETPAGESIZE, 0, description->pageSize);
  SetWindowPos(slider, description->insertAfter, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_SHOWWINDOW);
}

DWORD IsWindowVisibleStyle(HWND window) { return (DWORD)GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE; }
