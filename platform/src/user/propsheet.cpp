// Property sheets: a "#32770" frame holding a tab control, the pages (child
// dialogs, each made the first time it is shown) and the OK, Cancel, Apply
// and Help buttons. The pages hear of what happens through WM_NOTIFY with a
// PSHNOTIFY and answer through DWLP_MSGRESULT, in the order the desktop
// keeps: leaving a page asks it first (PSN_KILLACTIVE), OK and Apply then
// apply every page that was made, Cancel asks the current page
// (PSN_QUERYCANCEL) and resets every page.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

#include "platform/sheet_test.h"
#include "platform/text.h"
#include "user_internal.h"
#include "win32/commctrl.h"
#include "win32/prsht.h"
#include "win32/resources.h"

namespace platform::user {
namespace {

// What an HPROPSHEETPAGE stands for: the caller's page record, copied whole
// (dwSize bytes: callers append data of their own behind it).
struct PageRecord {
  std::vector<uint8_t> bytes;
  PROPSHEETPAGEW* psp() { return reinterpret_cast<PROPSHEETPAGEW*>(bytes.data()); }
};

std::mutex g_pagesMutex;
std::set<PageRecord*> g_pages;

PageRecord* LivePage(HPROPSHEETPAGE h) {
  std::lock_guard<std::mutex> lock(g_pagesMutex);
  auto* p = static_cast<PageRecord*>(h);
  return g_pages.count(p) ? p : nullptr;
}

std::u16string TextOrResource(HINSTANCE instance, LPCWSTR text) {
  if (!text) return {};
  if (IS_INTRESOURCE(text)) {
    char16_t buf[256] = {};
    int n = LoadStringW(instance, (UINT)(uintptr_t)text, buf, 256);
    return std::u16string(buf, n > 0 ? (size_t)n : 0);
  }
  return text;
}

struct SheetPage {
  PageRecord* rec = nullptr;
  HWND hwnd = nullptr;
  bool changed = false;
  std::u16string title;
};

constexpr int kMargin = 7;
constexpr int kButtonWidth = 100;
constexpr int kButtonHeight = 28;

struct Sheet {
  HWND frame = nullptr;
  HWND tab = nullptr;
  std::vector<SheetPage> pages;
  int current = -1;
  bool modeless = false;
  bool applied = false;  // a page applied at least once
  bool ended = false;
  INT_PTR result = 0;
  int restart = 0;  // ID_PSRESTARTWINDOWS / ID_PSREBOOTSYSTEM
  RECT pageArea{};
  DWORD flags = 0;
  HINSTANCE instance = nullptr;
};

LRESULT NotifyPage(Sheet& s, int index, UINT code, LPARAM lParam) {
  if (index < 0 || index >= (int)s.pages.size() || !s.pages[(size_t)index].hwnd) return 0;
  PSHNOTIFY n{};
  n.hdr.hwndFrom = s.frame;
  n.hdr.idFrom = 0;
  n.hdr.code = code;
  n.lParam = lParam;
  return SendMessageW(s.pages[(size_t)index].hwnd, WM_NOTIFY, 0, (LPARAM)&n);
}

void Answer(HWND frame, LRESULT value) { SetWindowLongPtrW(frame, DWLP_MSGRESULT, value); }

HWND Button(Sheet& s, int id) { return GetDlgItem(s.frame, id); }

void UpdateApply(Sheet& s) {
  bool any = std::any_of(s.pages.begin(), s.pages.end(), [](const SheetPage& p) { return p.changed; });
  if (HWND apply = Button(s, ID_APPLY_NOW)) EnableWindow(apply, any ? TRUE : FALSE);
}

// Makes the page's dialog the first time it is needed.
bool CreatePage(Sheet& s, int index) {
  SheetPage& p = s.pages[(size_t)index];
  if (p.hwnd) return true;
  PROPSHEETPAGEW* psp = p.rec->psp();
  if ((psp->dwFlags & PSP_USECALLBACK) && psp->pfnCallback) {
    if (!psp->pfnCallback(nullptr, PSPCB_CREATE, psp)) return false;
  }
  HWND page;
  if (psp->dwFlags & PSP_DLGINDIRECT)
    page = CreateDialogIndirectParamW(psp->hInstance, psp->pResource, s.frame, psp->pfnDlgProc, (LPARAM)psp);
  else
    page = CreateDialogParamW(psp->hInstance, psp->pszTemplate, s.frame, psp->pfnDlgProc, (LPARAM)psp);
  if (!page) return false;
  // A page is a child of the frame whatever its template says.
  DWORD style = (DWORD)GetWindowLongW(page, GWL_STYLE);
  if (!(style & WS_CHILD)) {
    style &= ~(DWORD)(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME);
    SetWindowLongW(page, GWL_STYLE, (LONG)(style | WS_CHILD | DS_CONTROL));
    SetParent(page, s.frame);
  }
  ShowWindow(page, SW_HIDE);
  MoveWindow(page, s.pageArea.left, s.pageArea.top, s.pageArea.right - s.pageArea.left,
             s.pageArea.bottom - s.pageArea.top, FALSE);
  // The sheet may have gone while the page initialised.
  if (!IsWindow(s.frame)) return false;
  p.hwnd = page;
  return true;
}

// Shows the page and tells it (PSN_SETACTIVE); the page that was current has
// already agreed to leave. A page that refuses (-1) sends the sheet back to
// the page that was current.
bool ShowPage(Sheet& s, int index) {
  if (index < 0 || index >= (int)s.pages.size()) return false;
  int old = s.current;
  if (!CreatePage(s, index)) return false;
  if (old >= 0 && old != index && s.pages[(size_t)old].hwnd) ShowWindow(s.pages[(size_t)old].hwnd, SW_HIDE);
  s.current = index;
  SendMessageW(s.tab, TCM_SETCURSEL, (WPARAM)index, 0);
  ShowWindow(s.pages[(size_t)index].hwnd, SW_SHOW);
  if (HWND help = Button(s, IDHELP)) {
    bool hasHelp = (s.flags & PSH_HASHELP) || (s.pages[(size_t)index].rec->psp()->dwFlags & PSP_HASHELP);
    EnableWindow(help, hasHelp ? TRUE : FALSE);
  }
  LRESULT r = NotifyPage(s, index, PSN_SETACTIVE, 0);
  if (r == -1 && old >= 0 && old != index) {
    ShowWindow(s.pages[(size_t)index].hwnd, SW_HIDE);
    s.current = old;
    SendMessageW(s.tab, TCM_SETCURSEL, (WPARAM)old, 0);
    ShowWindow(s.pages[(size_t)old].hwnd, SW_SHOW);
    NotifyPage(s, old, PSN_SETACTIVE, 0);
    return false;
  }
  return true;
}

// True when the current page agrees to be left.
bool KillActive(Sheet& s) {
  if (s.current < 0) return true;
  return NotifyPage(s, s.current, PSN_KILLACTIVE, 0) == 0;
}

bool SetCurrent(Sheet& s, int index) {
  if (index < 0 || index >= (int)s.pages.size()) return false;
  if (index == s.current) return true;
  if (!KillActive(s)) return false;
  return ShowPage(s, index);
}

void EndSheet(Sheet& s, INT_PTR result) {
  s.ended = true;
  s.result = result;
  if (!s.modeless) EndDialog(s.frame, result);
}

// OK (ok = TRUE) and Apply: false when a page keeps the sheet open.
bool Apply(Sheet& s, bool ok) {
  if (!KillActive(s)) return false;
  for (int i = 0; i < (int)s.pages.size(); ++i) {
    if (!s.pages[(size_t)i].hwnd) continue;
    LRESULT r = NotifyPage(s, i, PSN_APPLY, ok ? TRUE : FALSE);
    if (r == PSNRET_INVALID) {
      // Back to the page that found its values invalid.
      if (i != s.current) ShowPage(s, i);
      return false;
    }
    if (r == PSNRET_INVALID_NOCHANGEPAGE) return false;
    if (!IsWindow(s.frame)) return false;
  }
  s.applied = true;
  for (auto& p : s.pages) p.changed = false;
  UpdateApply(s);
  // After Apply the sheet stays on the page, which is active again.
  if (!ok) NotifyPage(s, s.current, PSN_SETACTIVE, 0);
  return true;
}

void Cancel(Sheet& s, bool closeBox) {
  if (s.current >= 0 && NotifyPage(s, s.current, PSN_QUERYCANCEL, 0)) return;
  for (int i = 0; i < (int)s.pages.size(); ++i)
    if (s.pages[(size_t)i].hwnd) NotifyPage(s, i, PSN_RESET, closeBox ? TRUE : FALSE);
  EndSheet(s, s.applied ? (s.restart ? s.restart : 1) : 0);
}

int IndexOfPage(Sheet& s, HWND page) {
  for (size_t i = 0; i < s.pages.size(); ++i)
    if (page && s.pages[i].hwnd == page) return (int)i;
  return -1;
}

int IndexOfHandle(Sheet& s, HPROPSHEETPAGE h) {
  for (size_t i = 0; i < s.pages.size(); ++i)
    if (h && s.pages[i].rec == h) return (int)i;
  return -1;
}

void ReleasePage(PageRecord* rec);

void AddTab(Sheet& s, int at, const std::u16string& title) {
  TCITEMW item{};
  item.mask = TCIF_TEXT;
  std::u16string t = title;
  item.pszText = t.data();
  SendMessageW(s.tab, TCM_INSERTITEMW, (WPARAM)at, (LPARAM)&item);
}

std::u16string PageTitle(PageRecord* rec) {
  PROPSHEETPAGEW* psp = rec->psp();
  if (psp->dwFlags & PSP_USETITLE) return TextOrResource(psp->hInstance, psp->pszTitle);
  TemplateHeader h;
  const void* indirect = (psp->dwFlags & PSP_DLGINDIRECT) ? (const void*)psp->pResource : nullptr;
  if (ReadTemplateHeader(psp->hInstance, (psp->dwFlags & PSP_DLGINDIRECT) ? nullptr : psp->pszTemplate, indirect, &h))
    return h.caption;
  return {};
}

bool InsertPage(Sheet& s, int at, HPROPSHEETPAGE h) {
  PageRecord* rec = LivePage(h);
  if (!rec) return false;
  at = std::clamp(at, 0, (int)s.pages.size());
  SheetPage p;
  p.rec = rec;
  p.title = PageTitle(rec);
  s.pages.insert(s.pages.begin() + at, p);
  if (s.current >= at) ++s.current;
  AddTab(s, at, p.title);
  if (s.current >= 0) SendMessageW(s.tab, TCM_SETCURSEL, (WPARAM)s.current, 0);
  return true;
}

void RemovePage(Sheet& s, int index) {
  if (index < 0 || index >= (int)s.pages.size()) return;
  SheetPage p = s.pages[(size_t)index];
  bool wasCurrent = index == s.current;
  s.pages.erase(s.pages.begin() + index);
  SendMessageW(s.tab, TCM_DELETEITEM, (WPARAM)index, 0);
  if (p.hwnd) DestroyWindow(p.hwnd);
  ReleasePage(p.rec);
  if (wasCurrent) {
    s.current = -1;
    if (!s.pages.empty()) ShowPage(s, std::min(index, (int)s.pages.size() - 1));
  } else if (s.current > index) {
    --s.current;
  }
  UpdateApply(s);
}

INT_PTR CALLBACK SheetProc(HWND frame, UINT m, WPARAM wp, LPARAM lp) {
  Sheet* s = reinterpret_cast<Sheet*>(GetWindowLongPtrW(frame, DWLP_USER));
  if (!s) return FALSE;
  switch (m) {
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<NMHDR*>(lp);
      if (!hdr || hdr->hwndFrom != s->tab) return FALSE;
      if (hdr->code == TCN_SELCHANGING) {
        Answer(frame, KillActive(*s) ? FALSE : TRUE);
        return TRUE;
      }
      if (hdr->code == TCN_SELCHANGE) {
        int index = (int)SendMessageW(s->tab, TCM_GETCURSEL, 0, 0);
        if (!ShowPage(*s, index)) SendMessageW(s->tab, TCM_SETCURSEL, (WPARAM)s->current, 0);
        return TRUE;
      }
      return FALSE;
    }
    case WM_COMMAND: {
      if (HIWORD(wp) != BN_CLICKED) return FALSE;
      switch (LOWORD(wp)) {
        case IDOK:
          if (Apply(*s, true)) EndSheet(*s, s->restart ? s->restart : 1);
          return TRUE;
        case IDCANCEL: Cancel(*s, false); return TRUE;
        case ID_APPLY_NOW: Apply(*s, false); return TRUE;
        case IDHELP: NotifyPage(*s, s->current, PSN_HELP, 0); return TRUE;
        default: return FALSE;
      }
    }
    case WM_CLOSE:
      // The close box cancels, unless Cancel was turned off.
      if (HWND cancel = Button(*s, IDCANCEL); !cancel || IsWindowEnabled(cancel)) Cancel(*s, true);
      return TRUE;
    case PSM_SETCURSEL: {
      int index = lp ? IndexOfHandle(*s, (HPROPSHEETPAGE)lp) : (int)wp;
      Answer(frame, SetCurrent(*s, index) ? TRUE : FALSE);
      return TRUE;
    }
    case PSM_CHANGED:
    case PSM_UNCHANGED: {
      int index = IndexOfPage(*s, (HWND)wp);
      if (index >= 0) s->pages[(size_t)index].changed = m == PSM_CHANGED;
      UpdateApply(*s);
      return TRUE;
    }
    case PSM_PRESSBUTTON: {
      int id = 0;
      switch (wp) {
        case PSBTN_OK: id = IDOK; break;
        case PSBTN_CANCEL: id = IDCANCEL; break;
        case PSBTN_APPLYNOW: id = ID_APPLY_NOW; break;
        case PSBTN_HELP: id = IDHELP; break;
        default: break;
      }
      HWND b = id ? Button(*s, id) : nullptr;
      if (b && IsWindowEnabled(b)) SendMessageW(b, BM_CLICK, 0, 0);
      return TRUE;
    }
    case PSM_APPLY: Answer(frame, Apply(*s, false) ? TRUE : FALSE); return TRUE;
    case PSM_QUERYSIBLINGS: {
      LRESULT r = 0;
      for (size_t i = 0; i < s->pages.size() && !r; ++i)
        if (s->pages[i].hwnd) r = SendMessageW(s->pages[i].hwnd, PSM_QUERYSIBLINGS, wp, lp);
      Answer(frame, r);
      return TRUE;
    }
    case PSM_CANCELTOCLOSE:
      if (HWND cancel = Button(*s, IDCANCEL)) EnableWindow(cancel, FALSE);
      if (HWND ok = Button(*s, IDOK)) SetWindowTextW(ok, u"Close");
      return TRUE;
    case PSM_RESTARTWINDOWS: s->restart |= ID_PSRESTARTWINDOWS; return TRUE;
    case PSM_REBOOTSYSTEM: s->restart |= ID_PSREBOOTSYSTEM; return TRUE;
    case PSM_SETTITLEW: {
      std::u16string title = TextOrResource(s->instance, (LPCWSTR)lp);
      if (wp & PSH_PROPTITLE) title += u" Properties";
      SetWindowTextW(frame, title.c_str());
      return TRUE;
    }
    case PSM_GETTABCONTROL: Answer(frame, (LRESULT)s->tab); return TRUE;
    case PSM_GETCURRENTPAGEHWND:
      Answer(frame, s->ended || s->current < 0 ? 0 : (LRESULT)s->pages[(size_t)s->current].hwnd);
      return TRUE;
    case PSM_INDEXTOHWND:
      Answer(frame, (int)wp >= 0 && wp < s->pages.size() ? (LRESULT)s->pages[wp].hwnd : 0);
      return TRUE;
    case PSM_HWNDTOINDEX: Answer(frame, IndexOfPage(*s, (HWND)wp)); return TRUE;
    case PSM_INDEXTOPAGE:
      Answer(frame, (int)wp >= 0 && wp < s->pages.size() ? (LRESULT)s->pages[wp].rec : 0);
      return TRUE;
    case PSM_PAGETOINDEX: Answer(frame, IndexOfHandle(*s, (HPROPSHEETPAGE)lp)); return TRUE;
    case PSM_GETRESULT: Answer(frame, s->ended ? s->result : -1); return TRUE;
    case PSM_ADDPAGE: Answer(frame, InsertPage(*s, (int)s->pages.size(), (HPROPSHEETPAGE)lp)); return TRUE;
    case PSM_INSERTPAGE: {
      // wParam: an index, or the page after which the new one goes.
      int at = 0;
      if (wp > 0xFFFF) at = IndexOfHandle(*s, (HPROPSHEETPAGE)wp) + 1;
      else at = (int)wp;
      Answer(frame, InsertPage(*s, at, (HPROPSHEETPAGE)lp));
      return TRUE;
    }
    case PSM_REMOVEPAGE: {
      int index = lp ? IndexOfHandle(*s, (HPROPSHEETPAGE)lp) : (int)wp;
      RemovePage(*s, index);
      return TRUE;
    }
    case PSM_ISDIALOGMESSAGE: Answer(frame, IsDialogMessageW(frame, (LPMSG)lp)); return TRUE;
    case WM_DESTROY: {
      // Every page goes with the sheet, made or not.
      for (auto& p : s->pages) {
        if (p.hwnd && IsWindow(p.hwnd)) DestroyWindow(p.hwnd);
        p.hwnd = nullptr;
        ReleasePage(p.rec);
      }
      s->pages.clear();
      return FALSE;
    }
    default: return FALSE;
  }
}

void ReleasePage(PageRecord* rec) {
  {
    std::lock_guard<std::mutex> lock(g_pagesMutex);
    if (!g_pages.erase(rec)) return;
  }
  PROPSHEETPAGEW* psp = rec->psp();
  try {
    if ((psp->dwFlags & PSP_USECALLBACK) && psp->pfnCallback) psp->pfnCallback(nullptr, PSPCB_RELEASE, psp);
  } catch (...) {
  }
  if ((psp->dwFlags & PSP_USEREFPARENT) && psp->pcRefParent && *psp->pcRefParent) --*psp->pcRefParent;
  delete rec;
}

HWND CreateSheet(const PROPSHEETHEADERW& h, std::unique_ptr<Sheet>& owned) {
  owned = std::make_unique<Sheet>();
  Sheet& s = *owned;
  s.flags = h.dwFlags;
  s.instance = h.hInstance;
  s.modeless = (h.dwFlags & PSH_MODELESS) != 0;
  // The pages, as handles; records handed in the header become pages here.
  std::vector<HPROPSHEETPAGE> handles;
  size_t offset = 0;
  for (UINT i = 0; i < h.nPages; ++i) {
    HPROPSHEETPAGE page = nullptr;
    if (h.dwFlags & PSH_PROPSHEETPAGE) {
      // The records follow each other, each as long as its dwSize says.
      auto* psp = reinterpret_cast<const PROPSHEETPAGEW*>(reinterpret_cast<const uint8_t*>(h.ppsp) + offset);
      if (psp->dwSize < PROPSHEETPAGEW_V1_SIZE) break;
      offset += psp->dwSize;
      page = CreatePropertySheetPageW(psp);
    } else {
      page = h.phpage ? h.phpage[i] : nullptr;
    }
    if (page) handles.push_back(page);
  }

  DLGTEMPLATE tmpl{};
  tmpl.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_3DLOOK | DS_CONTEXTHELP;
  if ((h.dwFlags & PSH_USECALLBACK) && h.pfnCallback) h.pfnCallback(nullptr, PSCB_PRECREATE, (LPARAM)&tmpl);

  // The page area fits the largest page.
  int cx = 200, cy = 150;
  for (HPROPSHEETPAGE hp : handles) {
    PageRecord* rec = LivePage(hp);
    if (!rec) continue;
    PROPSHEETPAGEW* psp = rec->psp();
    TemplateHeader th;
    bool indirect = (psp->dwFlags & PSP_DLGINDIRECT) != 0;
    if (ReadTemplateHeader(psp->hInstance, indirect ? nullptr : psp->pszTemplate,
                           indirect ? (const void*)psp->pResource : nullptr, &th)) {
      cx = std::max(cx, th.cx);
      cy = std::max(cy, th.cy);
    }
  }
  RECT tabRect{kMargin, kMargin, kMargin + cx, kMargin + cy};
  std::u16string caption = TextOrResource(h.hInstance, h.pszCaption);
  if (h.dwFlags & PSH_PROPTITLE) caption += u" Properties";
  int width = cx + 2 * kMargin + 8;
  int height = cy + 8 + 24 + 3 * kMargin + kButtonHeight;
  HWND frame = CreateWindowExW(WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT, WC_DIALOG, caption.c_str(),
                               tmpl.style & ~WS_VISIBLE, 100, 100, width, height, h.hwndParent, nullptr,
                               h.hInstance, nullptr);
  if (!frame) {
    for (HPROPSHEETPAGE hp : handles) DestroyPropertySheetPage(hp);
    return nullptr;
  }
  auto w = Find(frame);
  w->isDialog = true;
  w->defaultId = IDOK;
  s.frame = frame;
  SetWindowLongPtrW(frame, DWLP_USER, (LONG_PTR)&s);
  SetWindowLongPtrW(frame, DWLP_DLGPROC, (LONG_PTR)&SheetProc);
  // The tab control spans the page area plus its row of tabs.
  RECT tabWindow = tabRect;
  tabWindow.bottom += 24 + 8;
  s.tab = CreateWindowExW(0, WC_TABCONTROLW, u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS,
                          tabWindow.left, tabWindow.top, tabWindow.right - tabWindow.left,
                          tabWindow.bottom - tabWindow.top, frame, (HMENU)(uintptr_t)IDD_PSTAB, nullptr, nullptr);
  RECT area{0, 0, tabWindow.right - tabWindow.left, tabWindow.bottom - tabWindow.top};
  SendMessageW(s.tab, TCM_ADJUSTRECT, FALSE, (LPARAM)&area);
  OffsetRect(&area, tabWindow.left, tabWindow.top);
  s.pageArea = area;
  int y = tabWindow.bottom + kMargin;
  struct ButtonDef {
    int id;
    const char16_t* text;
    DWORD style;
  };
  const ButtonDef buttons[] = {{IDOK, u"OK", BS_DEFPUSHBUTTON | WS_VISIBLE},
                               {IDCANCEL, u"Cancel", BS_PUSHBUTTON | WS_VISIBLE},
                               {ID_APPLY_NOW, u"&Apply",
                                (DWORD)(BS_PUSHBUTTON | WS_DISABLED | ((h.dwFlags & PSH_NOAPPLYNOW) ? 0 : WS_VISIBLE))},
                               {IDHELP, u"Help", (DWORD)(BS_PUSHBUTTON | ((h.dwFlags & PSH_HASHELP) ? WS_VISIBLE : 0))}};
  int x = width - kMargin;
  for (auto it = std::rbegin(buttons); it != std::rend(buttons); ++it) {
    if (!(it->style & WS_VISIBLE) && it->id == IDHELP) {
      // A hidden Help takes no place in the row.
    } else {
      x -= kButtonWidth;
    }
    CreateWindowExW(0, WC_BUTTONW, it->text, WS_CHILD | WS_TABSTOP | it->style, x, y, kButtonWidth, kButtonHeight,
                    frame, (HMENU)(uintptr_t)it->id, nullptr, nullptr);
    if (it->style & WS_VISIBLE) x -= kMargin;
  }
  for (HPROPSHEETPAGE hp : handles) {
    if (!InsertPage(s, (int)s.pages.size(), hp)) DestroyPropertySheetPage(hp);
  }
  SendMessageW(s.tab, TCM_SETCURSEL, 0, 0);
  s.current = -1;
  if ((h.dwFlags & PSH_USECALLBACK) && h.pfnCallback) h.pfnCallback(frame, PSCB_INITIALIZED, 0);
  if (!IsWindow(frame)) return nullptr;
  int start = 0;
  if (h.dwFlags & PSH_USEPSTARTPAGE) {
    std::u16string want = TextOrResource(h.hInstance, h.pStartPage);
    for (size_t i = 0; i < s.pages.size(); ++i)
      if (platform::EqualsNoCase(s.pages[i].title, want)) start = (int)i;
  } else if (h.nStartPage < s.pages.size()) {
    start = (int)h.nStartPage;
  }
  if (!s.pages.empty() && !ShowPage(s, start)) {
    // A start page that cannot be made gives way to the first that can.
    for (int i = 0; i < (int)s.pages.size() && s.current < 0; ++i) ShowPage(s, i);
  }
  if (!IsWindow(frame)) return nullptr;
  if (s.modeless) ShowWindow(frame, SW_SHOW);
  return frame;
}

}  // namespace
}  // namespace platform::user

using namespace platform::user;

WINBASEAPI HPROPSHEETPAGE WINAPI CreatePropertySheetPageW(LPCPROPSHEETPAGEW psp) {
  try {
    if (!psp || psp->dwSize < PROPSHEETPAGEW_V1_SIZE) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    auto rec = std::make_unique<PageRecord>();
    rec->bytes.assign(std::max<size_t>(psp->dwSize, sizeof(PROPSHEETPAGEW)), 0);
    std::memcpy(rec->bytes.data(), psp, psp->dwSize);
    PageRecord* raw = rec.release();
    {
      std::lock_guard<std::mutex> lock(g_pagesMutex);
      g_pages.insert(raw);
    }
    PROPSHEETPAGEW* copy = raw->psp();
    if ((copy->dwFlags & PSP_USEREFPARENT) && copy->pcRefParent) ++*copy->pcRefParent;
    if ((copy->dwFlags & PSP_USECALLBACK) && copy->pfnCallback) copy->pfnCallback(nullptr, PSPCB_ADDREF, copy);
    return raw;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

WINBASEAPI BOOL WINAPI DestroyPropertySheetPage(HPROPSHEETPAGE page) {
  PageRecord* rec = LivePage(page);
  if (!rec) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  try {
    ReleasePage(rec);
  } catch (...) {
  }
  return TRUE;
}

namespace {
// Modeless sheets keep their state until their frame goes.
std::mutex g_modelessMutex;
std::vector<std::unique_ptr<Sheet>> g_modeless;
}  // namespace

WINBASEAPI INT_PTR WINAPI PropertySheetW(LPCPROPSHEETHEADERW h) {
  try {
    if (!h || h->dwSize < PROPSHEETHEADERW_V1_SIZE || (h->dwFlags & PSH_WIZARD)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return -1;
    }
    std::unique_ptr<Sheet> sheet;
    HWND frame = CreateSheet(*h, sheet);
    if (!frame) return -1;
    if (sheet->modeless) {
      std::lock_guard<std::mutex> lock(g_modelessMutex);
      // Sheets whose frame went are dropped here.
      g_modeless.erase(std::remove_if(g_modeless.begin(), g_modeless.end(),
                                      [](const std::unique_ptr<Sheet>& s) { return !IsWindow(s->frame); }),
                       g_modeless.end());
      g_modeless.push_back(std::move(sheet));
      return (INT_PTR)frame;
    }
    RunModalDialog(frame);
    if (sheet->ended) return sheet->result;
    // Ended without OK or Cancel (a quit message, a sheet nobody answers).
    return sheet->applied ? (sheet->restart ? sheet->restart : 1) : 0;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return -1;
  }
}

// ---- The person's side ----
namespace platform {

namespace {
Sheet* SheetFor(HWND sheet) {
  auto w = Find(sheet);
  if (!w || !w->isDialog) return nullptr;
  if (GetWindowLongPtrW(sheet, DWLP_DLGPROC) != (LONG_PTR)&SheetProc) return nullptr;
  return reinterpret_cast<Sheet*>(GetWindowLongPtrW(sheet, DWLP_USER));
}
}  // namespace

bool UserChooseSheetPage(HWND sheet, const std::u16string& title) {
  Sheet* s = SheetFor(sheet);
  if (!s) return false;
  for (size_t i = 0; i < s->pages.size(); ++i)
    if (EqualsNoCase(s->pages[i].title, title)) return UserPickTab(s->tab, (int)i) && s->current == (int)i;
  return false;
}

bool UserPressSheetButton(HWND sheet, int id) {
  if (!SheetFor(sheet)) return false;
  HWND b = GetDlgItem(sheet, id);
  if (!b || !IsWindowEnabled(b) || !IsWindowVisible(b)) return false;
  SendMessageW(b, BM_CLICK, 0, 0);
  return true;
}

HWND SheetPageByTitle(HWND sheet, const std::u16string& title) {
  Sheet* s = SheetFor(sheet);
  if (!s) return nullptr;
  for (auto& p : s->pages)
    if (EqualsNoCase(p.title, title)) return p.hwnd;
  return nullptr;
}

std::vector<std::u16string> SheetPageTitles(HWND sheet) {
  std::vector<std::u16string> out;
  if (Sheet* s = SheetFor(sheet))
    for (auto& p : s->pages) out.push_back(p.title);
  return out;
}

}  // namespace platform
