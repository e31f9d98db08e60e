// The settings-information page: its texts, the banner, and a link drawn in
// the link colours (purple once visited), underlined while the mouse is over
// it, with the hand cursor.
#include "ui/jobstorage/pirra_tab.h"

#include <string>

#include "foundation/jx_common.h"
#include "platform/text.h"
#include "ui/core/jx_print_ui.h"
#include "win32/gdi.h"
#include "win32/memory.h"
#include "win32/prsht.h"
#include "win32/shell.h"
#include "win32/spooler.h"

using std::u16string;

namespace {

// One set per process: one settings-information page is live at a time, and
// the visited colour outlives the page.
struct LinkState {
  bool visited = false;
  WNDPROC pageProc = nullptr;
  WNDPROC linkProc = nullptr;
  HFONT normal = nullptr;
  HFONT underlined = nullptr;
} g_link;

LRESULT CALLBACK PageWindowProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  const WNDPROC previous = g_link.pageProc;
  if (!previous) return DefWindowProcW(page, message, wParam, lParam);
  const LRESULT result = CallWindowProcW(previous, page, message, wParam, lParam);
  if (message == WM_CTLCOLORSTATIC && reinterpret_cast<HWND>(lParam) == GetDlgItem(page, CJXPirraTab::kLink))
    SetTextColor(reinterpret_cast<HDC>(wParam),
                 g_link.visited ? CJXPirraTab::kVisitedColour : CJXPirraTab::kLinkColour);
  return result;
}

LRESULT CALLBACK LinkWindowProc(HWND link, UINT message, WPARAM wParam, LPARAM lParam) {
  const WNDPROC previous = g_link.linkProc;
  if (message == WM_SETCURSOR) {
    HCURSOR cursor = LoadCursorW(nullptr, IDC_HAND);
    SetCursor(cursor ? cursor : LoadCursorW(nullptr, IDC_ARROW));
    return TRUE;
  }
  if (message == WM_MOUSEMOVE) {
    if (GetCapture() != link) {
      if (g_link.underlined) SendMessageW(link, WM_SETFONT, reinterpret_cast<WPARAM>(g_link.underlined), FALSE);
      InvalidateRect(link, nullptr, TRUE);
      SetCapture(link);
    } else {
      RECT area{};
      GetWindowRect(link, &area);
      POINT at{short(LOWORD(lParam)), short(HIWORD(lParam))};
      ClientToScreen(link, &at);
      if (!PtInRect(&area, at)) {
        if (g_link.normal) SendMessageW(link, WM_SETFONT, reinterpret_cast<WPARAM>(g_link.normal), FALSE);
        InvalidateRect(link, nullptr, TRUE);
        ReleaseCapture();
      }
    }
  }
  return previous ? CallWindowProcW(previous, link, message, wParam, lParam)
                  : DefWindowProcW(link, message, wParam, lParam);
}

bool WebAddress(const u16string& address) {
  const u16string lower = platform::ToLower(address);
  for (const char16_t* scheme : {u"http://", u"https://"}) {
    const u16string s(scheme);
    if (lower.size() > s.size() && lower.compare(0, s.size(), s) == 0) {
      // One address, nothing a shell could read as more than that.
      for (char16_t c : address)
        if (c <= u' ' || c == u'"') return false;
      return true;
    }
  }
  return false;
}

}  // namespace

CJXPirraTab::~CJXPirraTab() { FreePageBlock(); }

bool CJXPirraTab::LinkVisited() { return g_link.visited; }

u16string CJXPirraTab::LinkAddress(HANDLE printer) {
  char16_t text[1024] = {};
  DWORD type = 0, needed = 0;
  u16string address = kDefaultLink;
  if (printer && GetPrinterDataExW(printer, u"PrinterDriverData", kLinkValue, &type, reinterpret_cast<BYTE*>(text),
                                   sizeof text - sizeof(char16_t), &needed) == ERROR_SUCCESS &&
      type == REG_SZ)
    address = text;
  return WebAddress(address) ? address : u16string();
}

void CJXPirraTab::FreePageBlock() {
  if (pageBlock_ && pageHeap_) HeapFree(pageHeap_, 0, pageBlock_);
  pageBlock_ = nullptr;
  pageHeap_ = nullptr;
}

void CJXPirraTab::Open(HWND page, PageContext* context) {
  OEMUIPSPARAM* param = pageParam();
  FreePageBlock();
  if (!context->ui || !param || !param->hOEMHeap) return;
  pageBlock_ = HeapAlloc(param->hOEMHeap, HEAP_ZERO_MEMORY, 4);
  if (!pageBlock_) return;
  pageHeap_ = param->hOEMHeap;

  HWND link = GetDlgItem(page, kLink);
  if (link) {
    SetWindowLongPtrW(link, GWL_STYLE, GetWindowLongPtrW(link, GWL_STYLE) | SS_NOTIFY);
    g_link.pageProc =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrW(page, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(PageWindowProc)));
    g_link.linkProc =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrW(link, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(LinkWindowProc)));
    if (g_link.underlined) DeleteObject(g_link.underlined);
    g_link.underlined = nullptr;
    g_link.normal = reinterpret_cast<HFONT>(SendMessageW(link, WM_GETFONT, 0, 0));
    LOGFONTW font{};
    if (g_link.normal && GetObjectW(g_link.normal, sizeof font, &font) == int(sizeof font)) {
      font.lfUnderline = TRUE;
      g_link.underlined = CreateFontIndirectW(&font);
    }
  }
  SetResourceText(6220, GetDlgItem(page, kPrinterName), u"JX Print Preview");
  SetResourceText(5470, GetDlgItem(page, kIntro), u"There are no user-changeable settings available here.");
  SetInfoText(GetDlgItem(page, kGuide));
}

void CJXPirraTab::OpenLink(HWND page) {
  const OEMUIPSPARAM* param = pageParam();
  const u16string address = LinkAddress(param ? param->hPrinter : nullptr);
  // An address the setting names that is not a web page is not opened, and
  // the link does not turn visited.
  if (address.empty()) return;
  ShellExecuteW(page, u"open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  g_link.visited = true;
  if (HWND link = GetDlgItem(page, kLink)) InvalidateRect(link, nullptr, TRUE);
}

INT_PTR CALLBACK CJXPirraTab::DialogProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  try {
    if (message == WM_INITDIALOG) {
      const auto* sheet = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
      auto* context = sheet ? reinterpret_cast<PageContext*>(sheet->lParam) : nullptr;
      CommitOnlyPageProc(page, message, wParam, lParam);
      SetWindowLongPtrW(page, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(context));
      if (auto* tab = context ? static_cast<CJXPirraTab*>(context->tab) : nullptr) tab->Open(page, context);
      return TRUE;
    }
    auto* context = reinterpret_cast<PageContext*>(GetWindowLongPtrW(page, GWLP_USERDATA));
    auto* tab = context ? static_cast<CJXPirraTab*>(context->tab) : nullptr;
    switch (message) {
      case WM_COMMAND:
        if (tab && LOWORD(wParam) == kLink && tab->pageBlock_) tab->OpenLink(page);
        return TRUE;
      case WM_PAINT: {
        if (!tab || !context->ui) return FALSE;
        PAINTSTRUCT paint{};
        HDC dc = BeginPaint(page, &paint);
        if (dc) DrawBannerBitmap(page, dc, kBanner, tab->resourceModule());
        EndPaint(page, &paint);
        return TRUE;
      }
      case WM_DESTROY:
        // The block lives as long as the page; the window procedures go
        // back to what they were.
        if (tab) tab->FreePageBlock();
        if (g_link.pageProc && GetWindowLongPtrW(page, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(PageWindowProc)) {
          SetWindowLongPtrW(page, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_link.pageProc));
          g_link.pageProc = nullptr;
        }
        if (HWND link = GetDlgItem(page, kLink)) {
          if (g_link.linkProc && GetWindowLongPtrW(link, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(LinkWindowProc)) {
            SetWindowLongPtrW(link, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_link.linkProc));
            g_link.linkProc = nullptr;
          }
          if (g_link.normal) SendMessageW(link, WM_SETFONT, reinterpret_cast<WPARAM>(g_link.normal), FALSE);
        }
        if (g_link.underlined) DeleteObject(g_link.underlined);
        g_link.underlined = nullptr;
        return FALSE;
      default:
        return CommitOnlyPageProc(page, message, wParam, lParam);
    }
  } catch (...) {
    return FALSE;
  }
}
