// What the outline text of watermarks and tab sheets shares: a screen DC
// with the text's font selected, given back whatever happens, and the text
// in the ANSI code page the soft font's codes follow.
#pragma once
#include <algorithm>
#include <string>

#include "win32/gdi.h"
#include "win32/strings.h"
#include "win32/system.h"

namespace render {

struct ScreenFontDc {
  HDC dc = nullptr;
  HFONT font = nullptr;
  HGDIOBJ old = nullptr;
  ScreenFontDc() = default;
  ScreenFontDc(const ScreenFontDc&) = delete;
  ScreenFontDc& operator=(const ScreenFontDc&) = delete;
  // A memory DC of the screen with the font selected; false when GDI refuses
  // any step (what was made is given back by the destructor).
  bool Open(const LOGFONTW& lf) {
    dc = CreateCompatibleDC(nullptr);
    if (!dc) return false;
    font = CreateFontIndirectW(&lf);
    if (!font) return false;
    old = SelectObject(dc, font);
    return old != nullptr;
  }
  ~ScreenFontDc() {
    if (dc && old) SelectObject(dc, old);
    if (font) DeleteObject(font);
    if (dc) DeleteDC(dc);
  }
};

// The character set of the screen font, by the primary language of the
// user's default language: Thai 222, Japanese 128, Chinese 136 (only where
// the caller knows a Chinese set), otherwise 1.
inline BYTE ScreenFontCharSet(bool withChinese) {
  switch (PRIMARYLANGID(GetUserDefaultLangID())) {
    case 0x1E: return 222;
    case 0x11: return 128;
    case 0x04: return withChinese ? 136 : 1;
    default: return 1;
  }
}

// The rotated screen font of watermark and tab text: `height` in device
// pixels (negative: the character height), the angle in degrees, style 1 bold,
// 2 italic, 3 bold italic; the face cut to 31 characters.
inline LOGFONTW OverlayFont(LONG height, LONG angle, int style, bool withChinese, const std::u16string& face) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfEscapement = lf.lfOrientation = angle * 10;
  lf.lfWeight = (style == 1 || style == 3) ? 700 : 400;
  lf.lfItalic = (style == 2 || style == 3) ? 1 : 0;
  lf.lfCharSet = ScreenFontCharSet(withChinese);
  lf.lfOutPrecision = 4;
  lf.lfPitchAndFamily = 0x17;
  const std::u16string name = face.substr(0, 31);
  std::copy(name.begin(), name.end(), lf.lfFaceName);
  return lf;
}

// False when the text has no form in the ANSI code page.
inline bool ToAnsiText(const std::u16string& text, std::string* out) {
  out->clear();
  if (text.empty()) return true;
  const LPCWSTR w = reinterpret_cast<LPCWSTR>(text.data());
  const int n = WideCharToMultiByte(CP_ACP, 0, w, static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return false;
  out->resize(static_cast<size_t>(n));
  return WideCharToMultiByte(CP_ACP, 0, w, static_cast<int>(text.size()), out->data(), n, nullptr, nullptr) == n;
}

}  // namespace render
