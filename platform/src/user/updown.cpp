// The up-down control (32-bit range and position, an optional buddy that
// shows the number) and the progress bar.
#include <algorithm>
#include <string>

#include "platform/commctl_test.h"
#include "platform/text.h"
#include "user_internal.h"
#include "win32/commctrl.h"

namespace platform::user {
namespace {

// The lower limit may be the greater number, so code that compares takes the min and max of both.
// Changes to pos are clamped or checked, which keeps it inside the range.
struct UpDownState : ControlState {
  int lower = 100;  // the desktop's default range runs from 100 down to 0
  int upper = 0;
  int pos = 0;
  HWND buddy = nullptr;
  int base = 10;
  // Step uses the increment of the first entry only, or 1 when the list is empty.
  std::vector<UDACCEL> accel;
};

DWORD StyleOf(HWND h) { return (DWORD)GetWindowLongW(h, GWL_STYLE); }

std::u16string Format(int v, int base, bool thousands) {
  if (base == 16) {
    char buf[16];
    // 255 gives "0x00FF". A negative number shows its 32-bit pattern: -1 gives "0xFFFFFFFF".
    snprintf(buf, sizeof buf, "0x%04X", (unsigned)v);
    return FromUtf8(buf);
  }
  // The digits copied in order, a comma before each group of three from
  // the right.
  const std::string digits = std::to_string(v < 0 ? -(long long)v : (long long)v);
  std::string s(v < 0 ? "-" : "");
  for (size_t n = 0; n < digits.size(); ++n) {
    // 1234567 gets commas where 6 and 3 digits are left, giving 1,234,567. The test n > 0 keeps
    // 123 from starting with one.
    if (thousands && n > 0 && (digits.size() - n) % 3 == 0) s.push_back(',');
    s.push_back(digits[n]);
  }
  return FromUtf8(s);
}

// The number the buddy shows, when it reads as one.
bool ReadBuddy(UpDownState& s, int* value) {
  if (!s.buddy || !IsWindow(s.buddy)) return false;
  char16_t buf[64] = {};
  GetWindowTextW(s.buddy, buf, 64);
  std::string text;
  for (char16_t* p = buf; *p; ++p)
    if (*p != u',') text += (char)*p;
  if (text.empty()) return false;
  char* end = nullptr;
  // Base 16 accepts the "0x" that Format writes.
  long v = std::strtol(text.c_str(), &end, s.base == 16 ? 16 : 10);
  // The whole text must be a number: "12a" fails, and value is left untouched.
  if (!end || *end) return false;
  *value = (int)v;
  return true;
}

// std::clamp needs its limits in order, which the default range of 100 down to 0 is not.
void Clamp(UpDownState& s) { s.pos = std::clamp(s.pos, std::min(s.lower, s.upper), std::max(s.lower, s.upper)); }

void ShowInBuddy(HWND h, UpDownState& s) {
  if (!(StyleOf(h) & UDS_SETBUDDYINT) || !s.buddy || !IsWindow(s.buddy)) return;
  SetWindowTextW(s.buddy, Format(s.pos, s.base, !(StyleOf(h) & UDS_NOTHOUSANDS)).c_str());
}

// The one path for mouse, arrow keys and UserClickUpDown. False means no state or a disabled
// control; a step refused by the parent still answers true.
bool Step(HWND h, bool up) {
  auto* s = StateOf<UpDownState>(h);
  if (!s || !IsWindowEnabled(h)) return false;
  if (StyleOf(h) & UDS_SETBUDDYINT) {
    int v;
    if (ReadBuddy(*s, &v)) {
      // A number typed into the buddy counts as the position to step from: with 0 to 100, a typed
      // 50 steps up to 51 and a typed 250 is first cut to 100.
      s->pos = v;
      Clamp(*s);
    }
  }
  int step = s->accel.empty() ? 1 : (int)s->accel.front().nInc;
  if (!up) step = -step;
  // Up moves towards the upper limit, whichever is greater: with the default range it makes the
  // step -1.
  if (s->lower > s->upper) step = -step;
  NMUPDOWN n{};
  n.hdr.hwndFrom = h;
  n.hdr.idFrom = (UINT_PTR)ControlId(h);
  n.hdr.code = UDN_DELTAPOS;
  n.iPos = s->pos;
  n.iDelta = step;
  HWND parent = ParentOf(h);
  // The parent may refuse the change, or change the step.
  if (parent && SendMessageW(parent, WM_NOTIFY, n.hdr.idFrom, (LPARAM)&n)) return true;
  // Fetched again, because the parent may have destroyed the control during the notice.
  s = StateOf<UpDownState>(h);
  if (!s) return false;
  int lo = std::min(s->lower, s->upper), hi = std::max(s->lower, s->upper);
  // Added in 64 bits so that a position near the end of the int range cannot overflow. iDelta is
  // read back as the parent left it.
  long long next = (long long)s->pos + n.iDelta;
  if (StyleOf(h) & UDS_WRAP) {
    // Any overshoot lands on the opposite limit and the excess is dropped: in 0 to 10, both 11 and
    // 15 become 0.
    if (next > hi) next = lo;
    if (next < lo) next = hi;
  }
  s->pos = (int)std::clamp<long long>(next, lo, hi);
  ShowInBuddy(h, *s);
  bool horizontal = (StyleOf(h) & UDS_HORZ) != 0;
  if (parent) {
    // Sent after the buddy is updated, so a parent that reads it sees the new number. The message
    // carries 16 bits of the position: 70000 arrives as 4464.
    SendMessageW(parent, horizontal ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, (WORD)s->pos), (LPARAM)h);
    SendMessageW(parent, horizontal ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, (WORD)s->pos), (LPARAM)h);
  }
  return true;
}

LRESULT CALLBACK UpDownProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_NCCREATE) {
    AttachState(h, std::make_unique<UpDownState>());
    return DefWindowProcW(h, m, wp, lp);
  }
  auto* s = StateOf<UpDownState>(h);
  if (!s) return DefWindowProcW(h, m, wp, lp);
  switch (m) {
    case WM_CREATE:
      // The buddy is the control made just before this one.
      if (StyleOf(h) & UDS_AUTOBUDDY) s->buddy = GetWindow(h, GW_HWNDPREV);
      ShowInBuddy(h, *s);
      return 0;
    case UDM_SETRANGE:
      // The upper limit is in the low word and the lower in the high word, both signed, so 0xFFFF
      // is -1.
      s->upper = (short)LOWORD(lp);
      s->lower = (short)HIWORD(lp);
      Clamp(*s);
      return 0;
    case UDM_GETRANGE: return MAKELONG((short)s->upper, (short)s->lower);
    case UDM_SETRANGE32:
      // Here the lower limit comes first, and both are full 32-bit values.
      s->lower = (int)wp;
      s->upper = (int)lp;
      Clamp(*s);
      return 0;
    case UDM_GETRANGE32:
      if (wp) *reinterpret_cast<int*>(wp) = s->lower;
      if (lp) *reinterpret_cast<int*>(lp) = s->upper;
      return 0;
    case UDM_SETPOS:
    case UDM_SETPOS32: {
      int old = s->pos;
      s->pos = m == UDM_SETPOS ? (short)LOWORD(lp) : (int)lp;
      Clamp(*s);
      ShowInBuddy(h, *s);
      return m == UDM_SETPOS ? (LRESULT)(short)old : old;
    }
    case UDM_GETPOS:
    case UDM_GETPOS32: {
      bool error = false;
      // The buddy is read again because a person may have typed in it. A number out of range is an
      // error and leaves pos alone.
      if (StyleOf(h) & UDS_SETBUDDYINT) {
        int v;
        if (ReadBuddy(*s, &v)) {
          error = v < std::min(s->lower, s->upper) || v > std::max(s->lower, s->upper);
          if (!error) s->pos = v;
        } else if (s->buddy) {
          // A buddy without a readable number is an error; having no buddy is not.
          error = true;
        }
      }
      if (m == UDM_GETPOS32) {
        if (lp) *reinterpret_cast<BOOL*>(lp) = error;
        return s->pos;
      }
      // The 16-bit form has no separate error flag, so it goes into the high word.
      return MAKELONG((short)s->pos, error ? 1 : 0);
    }
    case UDM_SETBUDDY: {
      HWND old = s->buddy;
      s->buddy = (HWND)wp;
      ShowInBuddy(h, *s);
      return (LRESULT)old;
    }
    case UDM_GETBUDDY: return (LRESULT)s->buddy;
    case UDM_SETBASE: {
      // Another base is refused with 0 and the present one stays.
      if (wp != 10 && wp != 16) return 0;
      int old = s->base;
      s->base = (int)wp;
      ShowInBuddy(h, *s);
      return old;
    }
    case UDM_GETBASE: return s->base;
    case UDM_SETACCEL: {
      s->accel.assign(reinterpret_cast<const UDACCEL*>(lp), reinterpret_cast<const UDACCEL*>(lp) + wp);
      return TRUE;
    }
    case UDM_GETACCEL: {
      auto* out = reinterpret_cast<UDACCEL*>(lp);
      // Copies no more than the caller has room for but answers the full count, so a call with wp
      // 0 learns the size.
      size_t n = std::min<size_t>(wp, s->accel.size());
      for (size_t i = 0; i < n; ++i) out[i] = s->accel[i];
      return (LRESULT)s->accel.size();
    }
    case WM_LBUTTONDOWN: {
      RECT r;
      GetClientRect(h, &r);
      bool horizontal = (StyleOf(h) & UDS_HORZ) != 0;
      // Up is the right half when horizontal and the top half when vertical: in a height of 20, y
      // from 0 to 9.
      bool up = horizontal ? GET_X_LPARAM(lp) >= (r.right - r.left) / 2 : GET_Y_LPARAM(lp) < (r.bottom - r.top) / 2;
      Step(h, up);
      return 0;
    }
    case WM_KEYDOWN:
      if ((StyleOf(h) & UDS_ARROWKEYS) && (wp == VK_UP || wp == VK_DOWN)) {
        Step(h, wp == VK_UP);
        return 0;
      }
      return DefWindowProcW(h, m, wp, lp);
    default: return DefWindowProcW(h, m, wp, lp);
  }
}

// ---- Progress bar ----
struct ProgressState : ControlState {
  int low = 0;
  int high = 100;
  int pos = 0;
  int step = 10;
  int state = PBST_NORMAL;
  COLORREF bar = CLR_DEFAULT;
};

LRESULT CALLBACK ProgressProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_NCCREATE) {
    AttachState(h, std::make_unique<ProgressState>());
    return DefWindowProcW(h, m, wp, lp);
  }
  auto* s = StateOf<ProgressState>(h);
  if (!s) return DefWindowProcW(h, m, wp, lp);
  // Takes the limits in either order, as they are stored just as given.
  auto clamp = [&] { s->pos = std::clamp(s->pos, std::min(s->low, s->high), std::max(s->low, s->high)); };
  switch (m) {
    case PBM_SETRANGE:
    case PBM_SETRANGE32: {
      // Both messages answer with the old limits packed into 16 bits each.
      LRESULT old = MAKELONG((WORD)s->low, (WORD)s->high);
      if (m == PBM_SETRANGE) {
        // Unsigned words, unlike those of the up-down control: 0 to 65535.
        s->low = LOWORD(lp);
        s->high = HIWORD(lp);
      } else {
        s->low = (int)wp;
        s->high = (int)lp;
      }
      // A narrower range pulls the position in with it: 80 becomes 50 when the range turns to 0 to
      // 50.
      clamp();
      return old;
    }
    case PBM_GETRANGE: {
      // The structure is optional; the answer alone gives the low limit for a nonzero wp, else the
      // high one.
      if (auto* r = reinterpret_cast<PBRANGE*>(lp)) *r = PBRANGE{s->low, s->high};
      return wp ? s->low : s->high;
    }
    case PBM_SETPOS: {
      int old = s->pos;
      s->pos = (int)wp;
      clamp();
      return old;
    }
    case PBM_DELTAPOS: {
      int old = s->pos;
      s->pos += (int)wp;
      clamp();
      return old;
    }
    case PBM_SETSTEP: {
      int old = s->step;
      s->step = (int)wp;
      return old;
    }
    case PBM_GETSTEP: return s->step;
    case PBM_STEPIT: {
      // Stepping past the end starts again from the beginning.
      int old = s->pos;
      s->pos += s->step;
      // The excess is carried over: 95 plus 10 in 0 to 100 gives 5. The clamp after it catches an
      // excess larger than the range, and a negative step below the start.
      if (s->pos > std::max(s->low, s->high)) s->pos = std::min(s->low, s->high) + (s->pos - std::max(s->low, s->high));
      clamp();
      return old;
    }
    case PBM_GETPOS: return s->pos;
    case PBM_SETBARCOLOR: {
      COLORREF old = s->bar;
      s->bar = (COLORREF)lp;
      return old;
    }
    case PBM_SETSTATE: {
      int old = s->state;
      s->state = (int)wp;
      return old;
    }
    case PBM_GETSTATE: return s->state;
    case PBM_SETMARQUEE: return TRUE;
    default: return DefWindowProcW(h, m, wp, lp);
  }
}

}  // namespace

void RegisterUpDownAndProgress() {
  RegisterSystemClass(UPDOWN_CLASSW, UpDownProc, 0, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW);
  RegisterSystemClass(PROGRESS_CLASSW, ProgressProc, 0, CS_HREDRAW | CS_VREDRAW);
}

}  // namespace platform::user

namespace platform {
bool UserClickUpDown(HWND updown, bool up) { return platform::user::Step(updown, up); }
}  // namespace platform
