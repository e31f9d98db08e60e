#include "foundation/jx_dialog_utility.h"

#include <string>

#include "platform/text.h"
#include "win32/strings.h"
#include "win32/system.h"

namespace {
constexpr int kShownChars = 254;
}  // namespace

void CJXDialogUtility::SetResourceText(int id, HWND window, const char16_t* fallback) {
  char16_t text[kShownChars + 1] = {};
  if (id < 0 || LoadStringForUILanguage(resourceModule_, uint32_t(id), text, kShownChars + 1) <= 0) {
    std::u16string cut(fallback ? fallback : u"");
    if (cut.size() > kShownChars) cut.resize(kShownChars);
    SetWindowTextW(window, cut.c_str());
    return;
  }
  SetWindowTextW(window, text);
}

int CJXDialogUtility::ShowMessage(HWND owner, const char16_t* text, const char16_t* caption, UINT type) {
  // Asked afresh: the user may switch the UI language while a sheet is open.
  if (IsRightToLeftLanguage(GetUserDefaultUILanguage())) type |= kRightToLeftMessageFlags;
  return MessageBoxW(owner, text, caption, type);
}

bool CJXDialogUtility::GetControlHelpTopic(HWND control, const HelpTopicRow* table, int lastIndex, char16_t* out,
                                           size_t outChars) {
  if (!out || outChars == 0) return false;
  out[0] = 0;
  const int id = GetDlgCtrlID(control);
  if (id == 0 || !table) return false;
  for (int i = 0; i <= lastIndex; ++i) {
    if (table[i].controlId != id) continue;
    const std::u16string topic = platform::FromUtf8(std::to_string(table[i].topic) + ".html");
    if (topic.size() >= outChars) return false;
    topic.copy(out, topic.size());
    out[topic.size()] = 0;
    return true;
  }
  return false;
}

void CJXDialogUtility::CenterOnForegroundWindow(HWND window, bool centre) {
  const UINT flags = SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOOWNERZORDER;
  if (!centre) {
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, flags | SWP_NOMOVE);
    return;
  }
  RECT own{}, front{}, desk{};
  int x = 0, y = 0;
  if (GetWindowRect(window, &own) && GetWindowRect(GetForegroundWindow(), &front) &&
      GetWindowRect(GetDesktopWindow(), &desk)) {
    const int width = own.right - own.left, height = own.bottom - own.top;
    x = front.left + (front.right - front.left) / 2 - width / 2;
    if (x < 0)
      x = 0;
    else if (x + width > desk.right)
      x = desk.right - width;
    y = front.top + (front.bottom - front.top) / 2 - height / 2;
    if (y < 0)
      y = 0;
    else if (y + height > desk.bottom)
      y = desk.bottom - height;
  }
  SetWindowPos(window, HWND_TOPMOST, x, y, 0, 0, flags);
}

BOOL CALLBACK FindDisabledChildProc(HWND child, LPARAM lParam) {
  auto* search = reinterpret_cast<DisabledChildSearch*>(lParam);
  if (!search) return FALSE;
  RECT rect{};
  if (child != search->excluded && GetWindowRect(child, &rect) && PtInRect(&rect, search->point) &&
      !IsWindowEnabled(child) && IsWindowVisible(child)) {
    search->found = child;
    return FALSE;
  }
  return TRUE;
}
