// Tooltip controls: the tools (a window, or a rectangle of one) and their
// texts. Nothing pops up on a screen; a person's hover reads the text the
// tip would show (platform/commctl_test.h).
#include <algorithm>
#include <mutex>
#include <set>
#include <vector>

#include "platform/commctl_test.h"
#include "user_internal.h"
#include "win32/commctrl.h"
#include "win32/resources.h"

namespace platform::user {
namespace {

// Tools are told apart by hwnd and id together, as FindTool compares both. SetText leaves one text
// source in use at a time: callback, resource or text.
struct Tool {
  UINT flags = 0;
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  RECT rect{};
  HINSTANCE instance = nullptr;
  bool callback = false;
  UINT resource = 0;
  std::u16string text;
  LPARAM lParam = 0;
};

// State of one tooltip control, attached at WM_NCCREATE. Of the settings, the hover lookup heeds
// active; delays and maxWidth are kept here to be read back.
struct TipState : ControlState {
  std::vector<Tool> tools;
  bool active = true;
  // Indexed by the TTDT_ constants 0 to 3, so the 5000 is the autopop time.
  int delays[4] = {500, 500, 5000, 500};
  int maxWidth = -1;
};

std::mutex g_mutex;
// The live tooltip controls, guarded by g_mutex. A hover starts from the hovered window and has to
// ask each control for a tool that covers it.
std::set<HWND> g_tips;

void SetText(Tool& t, const TTTOOLINFOW& info) {
  // The callback mark is no readable address, so it must be caught before the text is copied
  // below.
  t.callback = info.lpszText == LPSTR_TEXTCALLBACKW;
  t.resource = 0;
  t.text.clear();
  if (t.callback) return;
  // A pointer value that fits in 16 bits is a string resource id. Null passes that test too, hence
  // the check for it first.
  if (info.lpszText && IS_INTRESOURCE(info.lpszText))
    t.resource = (UINT)(uintptr_t)info.lpszText;
  else
    t.text = FromPtr(info.lpszText);
}

Tool FromInfo(const TTTOOLINFOW& info) {
  Tool t;
  t.flags = info.uFlags;
  t.hwnd = info.hwnd;
  t.id = info.uId;
  t.rect = info.rect;
  t.instance = info.hinst;
  // A caller built for a shorter structure has no lParam; cbSize tells, and 0 stands in.
  t.lParam = info.cbSize >= offsetof(TTTOOLINFOW, lpReserved) ? info.lParam : 0;
  SetText(t, info);
  return t;
}

// The pointer goes into the tools vector and holds only until a tool is added or removed. Null
// info gives null, which spares most handlers a check of their own.
Tool* FindTool(TipState& s, const TTTOOLINFOW* info) {
  if (!info) return nullptr;
  for (auto& t : s.tools)
    if (t.hwnd == info->hwnd && t.id == info->uId) return &t;
  return nullptr;
}

// The text the tip shows for the tool, asking the tool's window when it is a callback.
std::u16string ToolText(HWND tip, const Tool& t) {
  if (t.resource) {
    char16_t buf[512] = {};
    int n = LoadStringW(t.instance, t.resource, buf, 512);
    return std::u16string(buf, n > 0 ? (size_t)n : 0);
  }
  if (!t.callback) return t.text;
  NMTTDISPINFOW n{};
  n.hdr.hwndFrom = tip;
  n.hdr.idFrom = t.id;
  n.hdr.code = TTN_GETDISPINFOW;
  n.uFlags = t.flags;
  n.lParam = t.lParam;
  // With TTF_IDISHWND the id is itself a window, and its parent is asked; without a parent the
  // tool's hwnd is.
  HWND to = (t.flags & TTF_IDISHWND) ? GetParent((HWND)t.id) : t.hwnd;
  if (!to) to = t.hwnd;
  SendMessageW(to, WM_NOTIFY, (WPARAM)t.id, (LPARAM)&n);
  // The window may answer with a resource id, a pointer or text in szText. No answer leaves the
  // zeroed structure, hence empty text.
  if (n.lpszText && IS_INTRESOURCE(n.lpszText)) {
    char16_t buf[512] = {};
    int k = LoadStringW(n.hinst, (UINT)(uintptr_t)n.lpszText, buf, 512);
    return std::u16string(buf, k > 0 ? (size_t)k : 0);
  }
  if (n.lpszText && n.lpszText != LPSTR_TEXTCALLBACKW) return n.lpszText;
  // The search stops at 80 characters, so szText needs no terminator.
  return std::u16string(n.szText, std::find(n.szText, n.szText + 80, u'\0'));
}

LRESULT CALLBACK TipProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_NCCREATE) {
    AttachState(h, std::make_unique<TipState>());
    std::lock_guard<std::mutex> lock(g_mutex);
    g_tips.insert(h);
    return DefWindowProcW(h, m, wp, lp);
  }
  if (m == WM_NCDESTROY) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_tips.erase(h);
  }
  auto* s = StateOf<TipState>(h);
  if (!s) return DefWindowProcW(h, m, wp, lp);
  auto* info = reinterpret_cast<TTTOOLINFOW*>(lp);
  switch (m) {
    case TTM_ADDTOOLW:
      if (!info) return FALSE;
      // Adding a known hwnd and id pair replaces the tool, so no pair is listed twice.
      if (Tool* t = FindTool(*s, info)) *t = FromInfo(*info);
      else s->tools.push_back(FromInfo(*info));
      return TRUE;
    case TTM_DELTOOLW:
      if (info)
        s->tools.erase(std::remove_if(s->tools.begin(), s->tools.end(),
                                      [&](const Tool& t) { return t.hwnd == info->hwnd && t.id == info->uId; }),
                       s->tools.end());
      return 0;
    case TTM_GETTOOLCOUNT: return (LRESULT)s->tools.size();
    case TTM_NEWTOOLRECTW:
      if (Tool* t = FindTool(*s, info)) t->rect = info->rect;
      return 0;
    case TTM_UPDATETIPTEXTW:
      if (Tool* t = FindTool(*s, info)) {
        // A resource id is loaded from this instance, so both must change together.
        t->instance = info->hinst;
        SetText(*t, *info);
      }
      return 0;
    case TTM_SETTOOLINFOW:
      if (Tool* t = FindTool(*s, info)) *t = FromInfo(*info);
      return 0;
    case TTM_GETTOOLINFOW: {
      Tool* t = FindTool(*s, info);
      if (!t) return FALSE;
      info->uFlags = t->flags;
      info->rect = t->rect;
      info->hinst = t->instance;
      info->lParam = t->lParam;
      if (t->callback) info->lpszText = LPSTR_TEXTCALLBACKW;
      return TRUE;
    }
    case TTM_ENUMTOOLSW: {
      // The tool at the index; its text copied when it is not a callback
      // and the caller gave room (80 characters, as the message promises).
      if (!info || wp >= s->tools.size()) return FALSE;
      const Tool& t = s->tools[wp];
      info->uFlags = t.flags;
      info->hwnd = t.hwnd;
      info->uId = t.id;
      info->rect = t.rect;
      info->hinst = t.instance;
      info->lParam = t.lParam;
      if (t.callback) info->lpszText = LPSTR_TEXTCALLBACKW;
      else if (info->lpszText) CopyOut(ToolText(h, t), info->lpszText, 80);
      return TRUE;
    }
    case TTM_GETTEXTW: {
      Tool* t = FindTool(*s, info);
      if (!t || !info->lpszText) return 0;
      // wp is the room in characters; 0 is taken as 80.
      CopyOut(ToolText(h, *t), info->lpszText, wp ? (int)wp : 80);
      return 0;
    }
    case TTM_ACTIVATE: s->active = wp != 0; return 0;
    case TTM_SETDELAYTIME: {
      // The low word is signed: 0xFFFF reads as -1, which for the automatic setting restores 500.
      int ms = (int)(short)LOWORD(lp);
      if (wp == TTDT_AUTOMATIC) {
        // The automatic setting derives the others from one value.
        int v = ms < 0 ? 500 : ms;
        // With 1000 the initial delay is 1000, reshow 200 and autopop 10000.
        s->delays[TTDT_AUTOMATIC] = v;
        s->delays[TTDT_INITIAL] = v;
        s->delays[TTDT_RESHOW] = v / 5;
        s->delays[TTDT_AUTOPOP] = v * 10;
      } else if (wp <= TTDT_INITIAL) {
        s->delays[wp] = ms;
      }
      return 0;
    }
    case TTM_GETDELAYTIME: return wp <= TTDT_INITIAL ? s->delays[wp] : 0;
    case TTM_SETMAXTIPWIDTH: {
      int old = s->maxWidth;
      s->maxWidth = (int)lp;
      return old;
    }
    case TTM_GETMAXTIPWIDTH: return s->maxWidth;
    case TTM_POP:
    case TTM_RELAYEVENT:
    case TTM_TRACKACTIVATE:
    case TTM_TRACKPOSITION: return 0;
    default: return DefWindowProcW(h, m, wp, lp);
  }
}

}  // namespace

void RegisterTooltips() { RegisterSystemClass(TOOLTIPS_CLASSW, TipProc, 0, CS_DBLCLKS | CS_SAVEBITS); }

// The text a tooltip control would show for the window at the point; empty when none.
std::u16string TooltipTextAt(HWND window, POINT pt) {
  // Copied so that the lock is free before ToolText sends messages: their receiver may create or
  // destroy a tooltip, and TipProc would then wait for g_mutex on this same thread.
  std::vector<HWND> tips;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    tips.assign(g_tips.begin(), g_tips.end());
  }
  for (HWND tip : tips) {
    auto* s = StateOf<TipState>(tip);
    if (!s || !s->active) continue;
    // A copy, because the window asked for a text may add or delete tools during the loop.
    std::vector<Tool> tools = s->tools;
    for (const Tool& t : tools) {
      // A window tool is hit wherever the point is; a rectangle tool needs the point inside, its
      // right and bottom edges excluded.
      bool hit = (t.flags & TTF_IDISHWND) ? (HWND)t.id == window : t.hwnd == window && PtInRect(&t.rect, pt);
      if (!hit) continue;
      std::u16string text = ToolText(tip, t);
      // A tool without text does not end the search; a later tool or control may have one.
      if (!text.empty()) return text;
    }
  }
  return {};
}

}  // namespace platform::user
