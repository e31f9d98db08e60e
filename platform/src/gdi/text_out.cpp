// Text output of every DC: TextOutW and ExtTextOutW with the DC's
// alignment, the options' opaque and clipping rectangles, explicit
// advances, and the font's escapement (the line turned counter-clockwise
// about the reference point); under a world transform that turns, shears or
// mirrors, the glyphs follow it. The glyph coverage is made by the font code
// and reaches the DC's canvas, so a printer's plug-in still sees the text.
// Also the enumeration of the faces a user can pick.
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "gdi_internal.h"
#include "platform/text.h"

namespace platform::gdi {

namespace {

// The coverage of a text with explicit advances: each character rendered
// alone at the sum of the advances before it. The advances come from the
// caller (or a spool file): a character placed before the reference point
// or past the widest box kept is left out, and the arithmetic stays in
// doubles until it is known to fit.
constexpr double kMaxSpacedWidth = double(1 << 20);

Coverage SpacedText(const LOGFONTW& lf, double scale, cairo_font_face_t* face, const std::u16string& text,
                    const std::vector<INT>& dx) {
  // The box is as wide as the advances add up to.
  double width = 0;
  for (size_t i = 0; i < text.size() && i < dx.size(); ++i) width += std::round(dx[i] * double(scale));
  Metrics m = FontMetrics(lf, scale, face);
  Coverage out;
  out.width = static_cast<LONG>(std::clamp(width, 1.0, kMaxSpacedWidth));
  out.height = std::max<LONG>(1, static_cast<LONG>(std::ceil(m.ascent + m.descent)));
  out.stride = out.width;
  out.alpha.assign(static_cast<size_t>(out.stride) * out.height, 0);
  double at = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const double place = std::round(at);
    at += (i < dx.size() ? dx[i] : 0) * scale;
    if (place < 0 || place >= out.width) continue;
    Coverage one = RenderText(lf, scale, face, text.substr(i, 1));
    const LONG left = static_cast<LONG>(place);
    const LONG columns = std::min(one.width, out.width - left), rows = std::min(one.height, out.height);
    for (LONG y = 0; y < rows; ++y) {
      const BYTE* from = one.alpha.data() + static_cast<size_t>(y) * one.stride;
      BYTE* to = out.alpha.data() + static_cast<size_t>(y) * out.stride + left;
      for (LONG x = 0; x < columns; ++x)
        if (from[x] > to[x]) to[x] = from[x];
    }
  }
  return out;
}

// The coverage carried through a linear map about the point (ax, ay) of
// the unmapped box: a pixel offset (sx, sy) from that point lands at (sx *
// m11 + sy * m21, sx * m12 + sy * m22). *origin receives where the mapped
// box's top-left lies relative to the point.
struct Linear {
  double m11 = 1, m12 = 0, m21 = 0, m22 = 1;
};

Coverage Warp(const Coverage& c, const Linear& m, double ax, double ay, POINT* origin) {
  double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
  for (double px : {0.0, double(c.width)})
    for (double py : {0.0, double(c.height)}) {
      const double sx = px - ax, sy = py - ay;
      const double dx = sx * m.m11 + sy * m.m21, dy = sx * m.m12 + sy * m.m22;
      minX = std::min(minX, dx), maxX = std::max(maxX, dx);
      minY = std::min(minY, dy), maxY = std::max(maxY, dy);
    }
  Coverage out;
  const double det = m.m11 * m.m22 - m.m12 * m.m21;
  const LONG left = static_cast<LONG>(std::floor(minX)), top = static_cast<LONG>(std::floor(minY));
  out.width = std::max<LONG>(1, static_cast<LONG>(std::ceil(maxX)) - left);
  out.height = std::max<LONG>(1, static_cast<LONG>(std::ceil(maxY)) - top);
  out.stride = out.width;
  out.alpha.assign(static_cast<size_t>(out.stride) * out.height, 0);
  *origin = POINT{left, top};
  if (det == 0) return out;
  for (LONG y = 0; y < out.height; ++y)
    for (LONG x = 0; x < out.width; ++x) {
      const double dx = left + x + 0.5, dy = top + y + 0.5;
      const double sx = (dx * m.m22 - dy * m.m21) / det + ax, sy = (dy * m.m11 - dx * m.m12) / det + ay;
      const LONG ix = static_cast<LONG>(std::floor(sx)), iy = static_cast<LONG>(std::floor(sy));
      if (ix < 0 || iy < 0 || ix >= c.width || iy >= c.height) continue;
      out.alpha[static_cast<size_t>(y) * out.stride + x] = c.alpha[static_cast<size_t>(iy) * c.stride + ix];
    }
  return out;
}

// The escapement's turn, counter-clockwise on a page whose y grows
// downwards.
Linear Escapement(double degrees) {
  const double rad = degrees * M_PI / 180.0;
  const double cs = std::cos(rad), sn = std::sin(rad);
  return Linear{cs, -sn, sn, cs};
}

// The escapement followed by the world transform's turn, shear or mirror,
// for coverage rendered at the transform's vertical scale: the glyphs lie
// in the world's space, as the advanced graphics mode draws them.
Linear WorldGlyphs(double degrees, const XFORM& xf, double scale) {
  const Linear e = Escapement(degrees);
  const double k = scale > 0 ? 1.0 / scale : 1.0;
  return Linear{(e.m11 * xf.eM11 + e.m12 * xf.eM21) * k, (e.m11 * xf.eM12 + e.m12 * xf.eM22) * k,
                (e.m21 * xf.eM11 + e.m22 * xf.eM21) * k, (e.m21 * xf.eM12 + e.m22 * xf.eM22) * k};
}

// A text's glyph coverage and its font's metrics.
struct Glyphs {
  Coverage coverage;
  Metrics metrics;
};

// The glyphs of a text in a font at a scale, kept for the few texts drawn
// last: a banded page draws each of its texts again for every band, and a
// poster its page for every tile.
std::shared_ptr<const Glyphs> TextGlyphs(const LOGFONTW& lf, double scale, const std::u16string& text,
                                         const std::vector<INT>& dx) {
  struct Key {
    LOGFONTW font;
    double scale;
    std::u16string text;
    std::vector<INT> dx;
    bool operator==(const Key& o) const {
      return std::memcmp(&font, &o.font, sizeof font) == 0 && scale == o.scale && text == o.text && dx == o.dx;
    }
  };
  constexpr size_t kKept = 16, kLargest = size_t{32} << 20;
  thread_local std::vector<std::pair<Key, std::shared_ptr<const Glyphs>>> recent;
  Key key{lf, scale, text, dx};
  for (size_t i = 0; i < recent.size(); ++i)
    if (recent[i].first == key) {
      std::shared_ptr<const Glyphs> hit = recent[i].second;
      if (i) std::rotate(recent.begin(), recent.begin() + static_cast<std::ptrdiff_t>(i), recent.begin() + static_cast<std::ptrdiff_t>(i) + 1);
      return hit;
    }
  auto made = std::make_shared<Glyphs>();
  cairo_font_face_t* face = IsTestFont(lf) ? nullptr : FontFace(lf);
  made->coverage = dx.empty() ? RenderText(lf, scale, face, text) : SpacedText(lf, scale, face, text, dx);
  made->metrics = FontMetrics(lf, scale, face);
  if (face) cairo_font_face_destroy(face);
  if (made->coverage.alpha.size() <= kLargest) {
    recent.insert(recent.begin(), {std::move(key), made});
    if (recent.size() > kKept) recent.pop_back();
  }
  return made;
}

}  // namespace

bool DrawText(Dc* dc, Canvas& canvas, const GdiCall& call) {
  DcState& st = dc->st;
  const XFORM xf = DeviceXf(dc);
  const LOGFONTW& lf = st.font->font;
  const double scale = ScaleY(st.xf);
  std::optional<RECT> clip = st.clip;
  bool ok = true;
  const bool ext = call.op == Op::ExtTextOut;
  if (ext && call.rect) {
    const RECT r = ApplyRect(xf, call.rect->left, call.rect->top, call.rect->right, call.rect->bottom);
    if (call.options & ETO_OPAQUE) {
      const RECT fill = clip ? Intersect(r, *clip) : r;
      if (fill.left < fill.right && fill.top < fill.bottom) ok = canvas.Fill(fill, st.bkColor);
    }
    if (call.options & ETO_CLIPPED) clip = clip ? Intersect(*clip, r) : r;
  }
  if (call.text.empty()) return ok;
  const std::shared_ptr<const Glyphs> glyphs = TextGlyphs(lf, scale, call.text, call.dx);
  const Coverage* cov = &glyphs->coverage;
  Coverage warped;
  const Metrics m = glyphs->metrics;

  // Where the reference point sits in the unturned box.
  UINT horizontal = st.textAlign & TA_CENTER;
  if ((st.layout & LAYOUT_RTL) && horizontal != TA_CENTER) horizontal = horizontal == TA_RIGHT ? TA_LEFT : TA_RIGHT;
  const double ax = horizontal == TA_RIGHT ? cov->width : horizontal == TA_CENTER ? cov->width / 2.0 : 0.0;
  const UINT vertical = st.textAlign & TA_BASELINE;
  const double ay = vertical == TA_BASELINE ? m.ascent : vertical == TA_BOTTOM ? cov->height : 0.0;
  const bool useCurrent = (st.textAlign & TA_UPDATECP) != 0;
  const POINT logical = useCurrent ? st.current : POINT{call.x, call.y};
  const POINT at = Apply(xf, logical.x, logical.y);

  const double degrees = lf.lfEscapement / 10.0;
  // A world transform that turns, shears or mirrors carries the glyphs
  // with it; a right-to-left layout mirrors only where the text starts.
  const bool world = TurnsImages(st.xf, true);
  RECT bounds;
  POINT topLeft;
  if (!world && std::fmod(std::abs(degrees), 360.0) == 0) {
    topLeft = POINT{at.x - static_cast<LONG>(std::lround(ax)), at.y - static_cast<LONG>(std::lround(ay))};
    bounds = RECT{topLeft.x, topLeft.y, topLeft.x + cov->width, topLeft.y + cov->height};
    if (st.bkMode == OPAQUE && !(ext && (call.options & ETO_OPAQUE))) {
      const RECT fill = clip ? Intersect(bounds, *clip) : bounds;
      if (fill.left < fill.right && fill.top < fill.bottom) canvas.Fill(fill, st.bkColor);
    }
  } else {
    POINT offset;
    warped = Warp(*cov, world ? WorldGlyphs(degrees, st.xf, scale) : Escapement(degrees), ax, ay, &offset);
    cov = &warped;
    topLeft = POINT{at.x + offset.x, at.y + offset.y};
    bounds = RECT{topLeft.x, topLeft.y, topLeft.x + cov->width, topLeft.y + cov->height};
  }
  ok = canvas.Text(call.text, bounds, st.textColor, *cov, topLeft, clip) && ok;
  if (useCurrent) {
    // The current position moves along the line by the text's advance.
    const double rad = degrees * M_PI / 180.0;
    LONG sum = 0;
    for (size_t i = 0; i < call.text.size() && i < call.dx.size(); ++i) sum += call.dx[i];
    if (call.dx.empty()) {
      cairo_font_face_t* f = IsTestFont(lf) ? nullptr : FontFace(lf);
      sum = static_cast<LONG>(std::lround(TextWidth(lf, 1.0, f, call.text)));
      if (f) cairo_font_face_destroy(f);
    }
    st.current.x += static_cast<LONG>(std::lround(sum * std::cos(rad)));
    st.current.y -= static_cast<LONG>(std::lround(sum * std::sin(rad)));
  }
  return ok;
}

}  // namespace platform::gdi

using namespace platform::gdi;

UINT WINAPI SetTextAlign(HDC hdc, UINT align) {
  Dc* dc = ToDc(hdc);
  if (!dc) return GDI_ERROR;
  UINT old = dc->st.textAlign;
  dc->st.textAlign = align & (TA_UPDATECP | TA_CENTER | TA_BASELINE | TA_RTLREADING);
  return old;
}

UINT WINAPI GetTextAlign(HDC hdc) {
  Dc* dc = ToDc(hdc);
  return dc ? dc->st.textAlign : GDI_ERROR;
}

BOOL WINAPI ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCWSTR lpString, UINT c,
                        const INT* lpDx) {
  Dc* dc = ToDc(hdc);
  if (!dc || (c && !lpString) || c > 8192) {
    SetLastError(dc ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  GdiCall call(Op::ExtTextOut);
  call.x = x;
  call.y = y;
  call.options = options;
  if (lprect) call.rect = *lprect;
  if (c) call.text.assign(lpString, c);
  if (lpDx && c) call.dx.assign(lpDx, lpDx + c);
  return Dispatch(dc, call);
}

namespace {

bool StartsWithAt(const std::u16string& s) { return !s.empty() && s[0] == u'@'; }

// The installed scalable faces (TrueType and OpenType), by family name.
std::set<std::u16string> InstalledFaces() {
  std::set<std::u16string> out;
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* set = FcObjectSetBuild(FC_FAMILY, FC_FONTFORMAT, FC_SCALABLE, nullptr);
  FcFontSet* fonts = FcFontList(nullptr, pattern, set);
  if (fonts) {
    for (int i = 0; i < fonts->nfont; ++i) {
      FcChar8* family = nullptr;
      FcChar8* format = nullptr;
      FcBool scalable = FcFalse;
      if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch) continue;
      FcPatternGetBool(fonts->fonts[i], FC_SCALABLE, 0, &scalable);
      if (FcPatternGetString(fonts->fonts[i], FC_FONTFORMAT, 0, &format) == FcResultMatch) {
        const std::string f = reinterpret_cast<const char*>(format);
        if (f != "TrueType" && f != "CFF") continue;
      } else if (!scalable) {
        continue;
      }
      std::u16string name = platform::FromUtf8(reinterpret_cast<const char*>(family));
      if (name.empty() || StartsWithAt(name) || name.size() >= LF_FACESIZE) continue;
      out.insert(name);
    }
    FcFontSetDestroy(fonts);
  }
  FcObjectSetDestroy(set);
  FcPatternDestroy(pattern);
  return out;
}

}  // namespace

int WINAPI EnumFontsW(HDC hdc, LPCWSTR lpLogfont, FONTENUMPROCW lpProc, LPARAM lParam) {
  Dc* dc = ToDc(hdc);
  if (!dc || !lpProc) {
    SetLastError(dc ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return 0;
  }
  std::set<std::u16string> faces = InstalledFaces();
  faces.insert(TOV_TEST_FONT_FACE);
  const std::u16string wanted = lpLogfont ? lpLogfont : u"";
  int last = 1;
  for (const std::u16string& name : faces) {
    if (!wanted.empty() && platform::CompareNoCase(name, wanted) != 0) continue;
    LOGFONTW lf{};
    lf.lfHeight = -16;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    std::copy(name.begin(), name.end(), lf.lfFaceName);
    HFONT font = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(hdc, font);
    TEXTMETRICW tm{};
    GetTextMetricsW(hdc, &tm);
    SelectObject(hdc, old);
    DeleteObject(font);
    last = lpProc(&lf, &tm, TRUETYPE_FONTTYPE, lParam);
    if (!last) break;
  }
  return last;
}

namespace {

// Character sets with their code pages and code-page bits of a font
// signature.
struct CharsetRow {
  UINT charset, codePage;
  int csbBit;
};
constexpr CharsetRow kCharsets[] = {
    {ANSI_CHARSET, 1252, 0},         {EASTEUROPE_CHARSET, 1250, 1}, {RUSSIAN_CHARSET, 1251, 2},
    {GREEK_CHARSET, 1253, 3},        {TURKISH_CHARSET, 1254, 4},    {HEBREW_CHARSET, 1255, 5},
    {ARABIC_CHARSET, 1256, 6},       {BALTIC_CHARSET, 1257, 7},     {VIETNAMESE_CHARSET, 1258, 8},
    {THAI_CHARSET, 874, 16},         {SHIFTJIS_CHARSET, 932, 17},   {GB2312_CHARSET, 936, 18},
    {HANGUL_CHARSET, 949, 19},       {CHINESEBIG5_CHARSET, 950, 20},
};

}  // namespace

BOOL WINAPI TranslateCharsetInfo(DWORD* lpSrc, LPCHARSETINFO lpCs, DWORD dwFlags) {
  if (!lpCs || (dwFlags == TCI_SRCFONTSIG && !lpSrc)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const UINT value = static_cast<UINT>(reinterpret_cast<uintptr_t>(lpSrc));
  for (const CharsetRow& r : kCharsets) {
    bool match = false;
    switch (dwFlags) {
      case TCI_SRCCHARSET: match = value == r.charset; break;
      case TCI_SRCCODEPAGE: match = value == r.codePage; break;
      case TCI_SRCFONTSIG: {
        const auto* sig = reinterpret_cast<const FONTSIGNATURE*>(lpSrc);
        // The first code page the signature names.
        match = (sig->fsCsb[0] & (1u << r.csbBit)) != 0;
        if (match) {
          for (const CharsetRow& earlier : kCharsets)
            if (earlier.csbBit < r.csbBit && (sig->fsCsb[0] & (1u << earlier.csbBit))) match = false;
        }
        break;
      }
      default: SetLastError(ERROR_INVALID_PARAMETER); return FALSE;
    }
    if (!match) continue;
    std::memset(lpCs, 0, sizeof *lpCs);
    lpCs->ciCharset = r.charset;
    lpCs->ciACP = r.codePage;
    lpCs->fs.fsCsb[0] = 1u << r.csbBit;
    return TRUE;
  }
  return FALSE;
}
