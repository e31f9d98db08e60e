#include "eventdlg/tab_text_fitting.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "win32/user.h"
#include "win32/user_desktop.h"

namespace {

constexpr size_t kFaceChars = 32;

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

std::u16string MenuFace(const char16_t* fallback) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) return fallback;
  const std::u16string face(metrics.lfMenuFont.lfFaceName);
  return face.size() < kFaceChars ? face : std::u16string(fallback);
}

int TextWidth(HDC dc, const char16_t* text, int chars) {
  SIZE size{};
  if (chars <= 0) return 0;
  GetTextExtentPoint32W(dc, text, chars, &size);
  return int(size.cx);
}

// A screen device context with the tab font of `tabs`; the limit and the
// text's width in it.
struct Measure {
  explicit Measure(int tabs) {
    dc = GetDC(nullptr);
    if (!dc) return;
    font = CreateTabTextFont(tabs, u"MS Shell Dlg");
    old = font ? SelectObject(dc, font) : nullptr;
    limit = TabTextLimitFactor(tabs) * TextWidth(dc, u"W", 1) + (TabTextLimitFactor(tabs) ? 1 : 0);
  }
  ~Measure() {
    if (!dc) return;
    if (old) SelectObject(dc, old);
    if (font) DeleteObject(font);
    ReleaseDC(nullptr, dc);
  }
  HDC dc = nullptr;
  HFONT font = nullptr;
  HGDIOBJ old = nullptr;
  int limit = 0;
};

}  // namespace

int TabTextLimitFactor(int tabs) {
  switch (tabs) {
    case 3: return 13;
    case 4: return 10;
    case 5: return 9;
    case 6: return 8;
    case 8: return 7;
    case 10: return 5;
    default: return 0;
  }
}

HFONT CreateTabTextFont(int tabs, const char16_t* fallback, int escapement) {
  LOGFONTW font{};
  font.lfHeight = tabs == 3 ? 15 : 20;
  font.lfWeight = 400;
  font.lfEscapement = escapement;
  font.lfCharSet = DEFAULT_CHARSET;
  font.lfOutPrecision = OUT_TT_PRECIS;
  const std::u16string face = MenuFace(fallback);
  std::memcpy(font.lfFaceName, face.c_str(), (face.size() + 1) * sizeof(char16_t));
  return CreateFontIndirectW(&font);
}

int CutTextToWidth(const char16_t* text, char16_t* out, int count, int limit, int textWidth, HDC dc) {
  if (!out) return 0;
  out[0] = 0;
  if (!text || count <= 0) return 0;
  const int length = int(std::char_traits<char16_t>::length(text));
  count = std::min(count, length);
  int keep = count;
  if (textWidth >= limit) {
    for (int i = 1; i <= count; ++i) {
      if (TextWidth(dc, text, i) >= limit) {
        keep = i - 1;
        break;
      }
    }
  }
  std::copy(text, text + keep, out);
  out[keep] = 0;
  return keep;
}

int FitTabText(const char16_t* text, int count, char16_t* out, int tabs) {
  if (!out) return 0;
  out[0] = 0;
  Measure m(tabs);
  if (!m.dc) return 0;
  const int length = text ? int(std::char_traits<char16_t>::length(text)) : 0;
  CutTextToWidth(text, out, count, m.limit, TextWidth(m.dc, text, std::min(count, length)), m.dc);
  return 1;
}

std::u16string FitTabText(const std::u16string& text, int tabs) {
  std::vector<char16_t> out(text.size() + 1, 0);
  FitTabText(text.c_str(), int(text.size()), out.data(), tabs);
  return std::u16string(out.data());
}

bool IsInsertPageCharAllowed(const std::u16string& text, char16_t character) {
  if (character == 22 || character == 8) return true;
  return IsDigit(character) && text.size() <= 48;
}

std::u16string SanitizeInsertPageText(const std::u16string& text) {
  std::u16string s = text.substr(0, 49);
  const size_t bad = s.find_first_not_of(u"0123456789");
  if (bad != std::u16string::npos) s.resize(bad);
  return s;
}

bool IsTabTextCharAllowed(const std::u16string& text, char16_t character, int tabs) {
  if (character == 22 || character == 8) return true;
  const std::u16string longer = text + character;
  return FitTabText(longer, tabs) == longer;
}

void DrawTabSheetPreview(HDC dc, const RECT& area, int tabs, const std::u16string& text, bool rotate90,
                         bool rightToLeft) {
  if (!dc) return;
  const int w = area.right - area.left, h = area.bottom - area.top;
  const int x0 = area.left, y0 = area.top;
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  Rectangle(dc, area.left, area.top, area.right, area.bottom);
  RECT inner{area.left + 1, area.top + 1, area.right - 1, area.bottom - 1};
  HBRUSH grey = CreateSolidBrush(0xD3D3D3);
  FillRect(dc, &inner, grey);
  DeleteObject(grey);

  double f = 0.05;
  bool known = true;
  switch (tabs) {
    case 3: f = 0.05; break;
    case 4: f = 0.06; break;
    case 5: f = 0.07; break;
    case 6: f = 0.1; break;
    case 8: f = 0.2; break;
    case 10: f = 0.25; break;
    default: known = false; break;
  }
  const int top = y0 + int(f * h), bottom = y0 + int((1 - f) * h);
  POINT sheet[8];
  if (!rightToLeft) {
    const int body = x0 + int(0.4 * w), tab = x0 + int(0.7 * w);
    const POINT p[8] = {{x0, y0}, {body, y0}, {body, top}, {tab, top}, {tab, bottom}, {body, bottom},
                        {body, y0 + h - 1}, {x0, y0 + h - 1}};
    std::copy(p, p + 8, sheet);
  } else {
    const int body = x0 + int(0.6 * w), tab = x0 + int(0.3 * w), right = x0 + w - 1;
    const POINT p[8] = {{right, y0}, {body, y0}, {body, top}, {tab, top}, {tab, bottom}, {body, bottom},
                        {body, y0 + h - 1}, {right, y0 + h - 1}};
    std::copy(p, p + 8, sheet);
  }
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  Polygon(dc, sheet, 8);

  if (known && !text.empty()) {
    // Left to right, 90 degrees turns the text down (-900); right to left
    // the other way round.
    const bool down = rotate90 != rightToLeft;
    HFONT font = CreateTabTextFont(tabs, u"Arial", down ? -900 : -2700);
    HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
    SIZE extent{};
    GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &extent);
    const double k = (!rightToLeft && (tabs == 5 || tabs == 6 || tabs == 8)) ? 0.5 : 0.52;
    double x = rightToLeft ? (rotate90 ? 0.45 * w : 0.5 * w) : (rotate90 ? 0.6 * w : 0.5 * w);
    const bool up = rotate90 == !rightToLeft;  // y above the middle
    const double y = up ? h / 2.0 - k * extent.cx : h / 2.0 + k * extent.cx;
    if (GetLayout(dc) & LAYOUT_RTL) x -= 1;
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    ExtTextOutW(dc, x0 + int(x), y0 + int(y), ETO_CLIPPED, &area, text.c_str(), UINT(text.size()), nullptr);
    SetBkMode(dc, oldMode);
    if (oldFont) SelectObject(dc, oldFont);
    if (font) DeleteObject(font);
  }
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
}

namespace {

std::atomic<int> g_currentTabCount{0};
constexpr char16_t kSavedTabEditProcedure[] = u"TovTabSheetEditProcedure";

std::u16string WindowText(HWND window, int most) {
  std::vector<char16_t> buffer(size_t(most) + 1, 0);
  const int got = GetWindowTextW(window, buffer.data(), most + 1);
  return std::u16string(buffer.data(), size_t(std::max(got, 0)));
}

LRESULT CallSavedTabEdit(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto saved = reinterpret_cast<WNDPROC>(GetPropW(window, kSavedTabEditProcedure));
  if (message == WM_NCDESTROY) {
    RemovePropW(window, kSavedTabEditProcedure);
    if (saved) SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(saved));
  }
  return saved ? CallWindowProcW(saved, window, message, wParam, lParam) : 0;
}

}  // namespace

void SetCurrentTabCount(int tabs) { g_currentTabCount = tabs; }
int CurrentTabCount() { return g_currentTabCount; }

void FitWindowText(HWND window) {
  const std::u16string text = WindowText(window, 259);
  const std::u16string fitted = FitTabText(text, CurrentTabCount());
  if (fitted != text) SetWindowTextW(window, fitted.c_str());
}

LRESULT CALLBACK InsertPageEditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CHAR && !IsInsertPageCharAllowed(WindowText(window, 259), char16_t(wParam))) return 0;
  if (message == WM_PASTE) {
    const LRESULT result = CallSavedTabEdit(window, message, wParam, lParam);
    const std::u16string text = WindowText(window, 259);
    const std::u16string clean = SanitizeInsertPageText(text);
    if (clean != text) SetWindowTextW(window, clean.c_str());
    return result;
  }
  return CallSavedTabEdit(window, message, wParam, lParam);
}

LRESULT CALLBACK TabTextEditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CHAR && !IsTabTextCharAllowed(WindowText(window, 259), char16_t(wParam), CurrentTabCount()))
    return 0;
  if (message == WM_PASTE) {
    const LRESULT result = CallSavedTabEdit(window, message, wParam, lParam);
    FitWindowText(window);
    return result;
  }
  return CallSavedTabEdit(window, message, wParam, lParam);
}

void SubclassTabSheetEdit(HWND edit, WNDPROC procedure) {
  if (!edit || !procedure || GetPropW(edit, kSavedTabEditProcedure)) return;
  auto current = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(edit, GWLP_WNDPROC));
  SetPropW(edit, kSavedTabEditProcedure, reinterpret_cast<HANDLE>(current));
  SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure));
}
