// USER's drawing helpers, written over GDI calls so that every pixel they
// put down passes the DC's dispatch point: text in a rectangle (lines,
// word breaks, prefixes, ellipses, alignment), frames and edges, the focus
// frame (a dotted XOR frame that a second call takes away), the frame
// controls of buttons, icons and image copies.
#include <algorithm>
#include <string>
#include <vector>

#include "icons_internal.h"
#include "win32/user.h"

namespace {

// One line as it will be drawn: the text with its prefix marks already taken out, so underline is
// an index into this text and not into the caller's string.
struct Line {
  std::u16string text;
  int underline = -1;  // the character after '&', -1 for none
};

SIZE Extent(HDC hdc, const std::u16string& s) {
  SIZE size{0, 0};
  GetTextExtentPoint32W(hdc, s.c_str(), static_cast<int>(s.size()), &size);
  // The height of an empty string comes from the font metrics, so it still measures one line of
  // the font.
  if (s.empty()) {
    TEXTMETRICW tm{};
    GetTextMetricsW(hdc, &tm);
    size.cy = tm.tmHeight;
  }
  return size;
}

// '&' marks the next character; "&&" is one '&'.
Line StripPrefix(const std::u16string& s, bool prefix) {
  // "&&A&b" gives the text "&Ab" with underline 2. Only the first marked character is kept, and an
  // '&' at the very end has nothing to mark and stays as text.
  Line out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (prefix && s[i] == u'&' && i + 1 < s.size()) {
      ++i;
      if (s[i] != u'&' && out.underline < 0) out.underline = static_cast<int>(out.text.size());
    }
    out.text += s[i];
  }
  return out;
}

// The text broken into lines: at line feeds, and with word breaks at the
// last space that keeps a line inside the width.
std::vector<std::u16string> Lines(HDC hdc, const std::u16string& text, LONG width, UINT format) {
  // The lines returned still hold their '&' marks, which DrawTextW strips afterwards. Text without
  // any characters gives one empty line, so it still counts as one line high.
  std::vector<std::u16string> out;
  std::u16string all = text;
  // Each tab turns into eight spaces whatever its column. This runs before the breaking, so the
  // widths measured below include the spaces.
  if (format & DT_EXPANDTABS) {
    std::u16string expanded;
    for (char16_t c : all) expanded += c == u'\t' ? std::u16string(8, u' ') : std::u16string(1, c);
    all = expanded;
  }
  std::vector<std::u16string> paragraphs;
  // A single line drops its line feeds and carriage returns without putting a space there:
  // "a\r\nb" becomes "ab".
  if (format & DT_SINGLELINE) {
    std::u16string one;
    for (char16_t c : all)
      if (c != u'\r' && c != u'\n') one += c;
    paragraphs.push_back(one);
  } else {
    std::u16string cur;
    for (size_t i = 0; i < all.size(); ++i) {
      // The carriage return of a "\r\n" pair is skipped so that the pair ends one line, not two. A
      // lone '\r' or '\n' also ends a line.
      if (all[i] == u'\r' && i + 1 < all.size() && all[i + 1] == u'\n') continue;
      if (all[i] == u'\n' || all[i] == u'\r') {
        paragraphs.push_back(cur);
        cur.clear();
        continue;
      }
      cur += all[i];
    }
    paragraphs.push_back(cur);
  }
  // Without a positive width nothing could fit, so the paragraphs are then kept whole.
  const bool wrap = (format & DT_WORDBREAK) && !(format & DT_SINGLELINE) && width > 0;
  for (const std::u16string& p : paragraphs) {
    if (!wrap) {
      out.push_back(p);
      continue;
    }
    std::u16string rest = p;
    while (!rest.empty()) {
      // Measured without the prefix marks, since they take no room when drawn; the line is stored
      // with them.
      if (Extent(hdc, StripPrefix(rest, !(format & DT_NOPREFIX)).text).cx <= width) {
        out.push_back(rest);
        break;
      }
      // The longest start that fits, cut after a space when there is one.
      size_t fit = 1;
      // Starting from one character means each pass takes something off rest, so the loop ends
      // even when the width is narrower than a single character.
      while (fit < rest.size() &&
             Extent(hdc, StripPrefix(rest.substr(0, fit + 1), !(format & DT_NOPREFIX)).text).cx <= width)
        ++fit;
      // The search includes the character at fit itself, so a word that just fills the width stays
      // whole. With "ab cd" and room for two characters, fit is 2, the space at 2 is the cut, and
      // the lines are "ab" and "cd". With no space, or only one at the very start, the word is cut
      // at fit.
      size_t cut = rest.rfind(u' ', fit);
      if (cut == std::u16string::npos || cut == 0) cut = fit;
      out.push_back(rest.substr(0, cut));
      rest = rest.substr(cut);
      while (!rest.empty() && rest[0] == u' ') rest.erase(0, 1);
    }
    // An empty paragraph never enters the loop above; adding it here keeps blank lines in the
    // text.
    if (p.empty()) out.push_back(p);
  }
  return out;
}

// The line cut to the width with "..." at its end.
std::u16string Ellipsis(HDC hdc, const std::u16string& s, LONG width) {
  // Text that fits comes back unchanged. Otherwise characters leave the end until the rest and the
  // dots fit together; if not even the dots fit, they are returned alone.
  if (Extent(hdc, s).cx <= width) return s;
  std::u16string cut = s;
  while (!cut.empty() && Extent(hdc, cut + u"...").cx > width) cut.pop_back();
  return cut + u"...";
}

void Line3D(HDC hdc, RECT r, int colour) {
  FillRect(hdc, &r, GetSysColorBrush(colour));
}

}  // namespace

WINBASEAPI int WINAPI DrawTextW(HDC hdc, LPCWSTR text, int count, LPRECT rect, UINT format) {
  // A null text is accepted only with a count of 0, where it stands for an empty string.
  if (!hdc || !rect || (!text && count)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // A negative count means the text ends at its null character; otherwise exactly count characters
  // are taken.
  std::u16string s = !text ? u"" : count < 0 ? std::u16string(text) : std::u16string(text, static_cast<size_t>(count));
  const bool prefix = !(format & DT_NOPREFIX);
  const LONG width = rect->right - rect->left;
  std::vector<std::u16string> lines = Lines(hdc, s, width, format);
  TEXTMETRICW tm{};
  GetTextMetricsW(hdc, &tm);
  const LONG lineHeight = tm.tmHeight + ((format & DT_EXTERNALLEADING) ? tm.tmExternalLeading : 0);
  std::vector<Line> shown;
  LONG widest = 0;
  for (const std::u16string& l : lines) {
    Line line = StripPrefix(l, prefix);
    if (format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS)) line.text = Ellipsis(hdc, line.text, width);
    widest = std::max(widest, Extent(hdc, line.text).cx);
    shown.push_back(line);
  }
  const LONG height = lineHeight * static_cast<LONG>(shown.size());
  // Measuring stops here: only right and bottom change, and nothing is drawn.
  if (format & DT_CALCRECT) {
    // The rectangle the text needs: its widest line, its lines' height.
    rect->right = rect->left + widest;
    rect->bottom = rect->top + height;
    return static_cast<int>(height);
  }
  LONG y = rect->top;
  if (format & DT_SINGLELINE) {
    // Vertical placement applies to single lines only, and centring wins over bottom. In a
    // rectangle from 0 to 40 with a line height of 16, y is 12. Text taller than the rectangle
    // starts above its top.
    if (format & DT_VCENTER) y = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
    else if (format & DT_BOTTOM) y = rect->bottom - lineHeight;
  }
  // The x and y worked out below are the top left corner of each line, so the caller's alignment
  // and current position must not take part. The old alignment is put back after the loop.
  const UINT oldAlign = SetTextAlign(hdc, TA_LEFT | TA_TOP | TA_NOUPDATECP);
  for (const Line& line : shown) {
    const LONG w = Extent(hdc, line.text).cx;
    LONG x = rect->left;
    if (format & DT_CENTER) x = rect->left + (width - w) / 2;
    else if (format & DT_RIGHT) x = rect->right - w;
    const UINT options = (format & DT_NOCLIP) ? 0 : ETO_CLIPPED;
    ExtTextOutW(hdc, x, y, options, rect, line.text.c_str(), static_cast<UINT>(line.text.size()), nullptr);
    if (line.underline >= 0 && !(format & DT_HIDEPREFIX)) {
      // The marked character's underline, one pixel under the baseline.
      const LONG from = x + Extent(hdc, line.text.substr(0, static_cast<size_t>(line.underline))).cx;
      const LONG to = x + Extent(hdc, line.text.substr(0, static_cast<size_t>(line.underline) + 1)).cx;
      HPEN pen = CreatePen(PS_SOLID, 1, GetTextColor(hdc));
      HGDIOBJ old = SelectObject(hdc, pen);
      MoveToEx(hdc, from, y + tm.tmAscent + 1, nullptr);
      // LineTo leaves out its end point, so the underline stops just before the next character's
      // position.
      LineTo(hdc, to, y + tm.tmAscent + 1);
      SelectObject(hdc, old);
      DeleteObject(pen);
    }
    y += lineHeight;
  }
  SetTextAlign(hdc, oldAlign);
  // y has already moved past the line, so this is the distance from the rectangle's top to the
  // text's bottom: 28 for a line of 16 centred in 40.
  if (format & DT_SINGLELINE && (format & (DT_VCENTER | DT_BOTTOM))) return static_cast<int>(y - rect->top);
  return static_cast<int>(height);
}

WINBASEAPI int WINAPI FrameRect(HDC hdc, const RECT* r, HBRUSH brush) {
  if (!hdc || !r || !brush) return 0;
  // An empty or inverted rectangle counts as success with nothing drawn.
  if (r->right <= r->left || r->bottom <= r->top) return 1;
  // The side edges leave out the top and bottom rows, which already cover the corners. For
  // 0,0,10,5 the rows 0 and 4 are full and the sides take rows 1 to 3.
  const RECT edges[4] = {{r->left, r->top, r->right, r->top + 1},
                         {r->left, r->bottom - 1, r->right, r->bottom},
                         {r->left, r->top + 1, r->left + 1, r->bottom - 1},
                         {r->right - 1, r->top + 1, r->right, r->bottom - 1}};
  int ok = 1;
  // At a height of two or less the side edges are empty or inverted and are skipped. A failed fill
  // changes the result but does not stop the other edges.
  for (const RECT& e : edges)
    if (e.right > e.left && e.bottom > e.top && !FillRect(hdc, &e, brush)) ok = 0;
  return ok;
}

WINBASEAPI BOOL WINAPI InvertRect(HDC hdc, const RECT* r) {
  if (!hdc || !r) return FALSE;
  // Inverting the destination needs no brush, and a second call on the same rectangle restores it.
  return PatBlt(hdc, r->left, r->top, r->right - r->left, r->bottom - r->top, DSTINVERT);
}

WINBASEAPI BOOL WINAPI DrawFocusRect(HDC hdc, const RECT* r) {
  if (!hdc || !r) return FALSE;
  // Every other pixel of the frame inverted: drawn twice, it is gone.
  const int saved = SaveDC(hdc);
  // XOR with white flips the bits under the pen, and flipping them again brings the old pixels
  // back.
  SetROP2(hdc, R2_XORPEN);
  HPEN pen = CreatePen(PS_ALTERNATE, 1, RGB(255, 255, 255));
  SelectObject(hdc, pen);
  // Rectangle also fills its inside with the current brush; the null brush leaves it alone.
  SelectObject(hdc, GetStockObject(NULL_BRUSH));
  const BOOL ok = Rectangle(hdc, r->left, r->top, r->right, r->bottom);
  // Restoring the DC also deselects the pen, which must happen before it is deleted.
  RestoreDC(hdc, saved);
  DeleteObject(pen);
  return ok;
}

WINBASEAPI BOOL WINAPI DrawEdge(HDC hdc, LPRECT qrc, UINT edge, UINT flags) {
  if (!hdc || !qrc) return FALSE;
  RECT r = *qrc;
  // Each ring is one pixel: the outer first, then the inner.
  struct Ring {
    UINT raised, sunken;
    int raisedTopLeft, raisedBottomRight, sunkenTopLeft, sunkenBottomRight;
  } rings[2] = {{BDR_RAISEDOUTER, BDR_SUNKENOUTER, COLOR_3DLIGHT, COLOR_3DDKSHADOW, COLOR_3DSHADOW, COLOR_3DHILIGHT},
                {BDR_RAISEDINNER, BDR_SUNKENINNER, COLOR_3DHILIGHT, COLOR_3DSHADOW, COLOR_3DDKSHADOW, COLOR_3DLIGHT}};
  for (const Ring& ring : rings) {
    // A ring is drawn only when its raised or sunken bit is set; if both are, raised wins below.
    if (!(edge & (ring.raised | ring.sunken))) continue;
    int tl = (edge & ring.raised) ? ring.raisedTopLeft : ring.sunkenTopLeft;
    int br = (edge & ring.raised) ? ring.raisedBottomRight : ring.sunkenBottomRight;
    if (flags & (BF_FLAT | BF_MONO)) tl = br = (flags & BF_MONO) ? COLOR_WINDOWTEXT : COLOR_3DSHADOW;
    if (flags & BF_TOP) Line3D(hdc, RECT{r.left, r.top, r.right, r.top + 1}, tl);
    if (flags & BF_LEFT) Line3D(hdc, RECT{r.left, r.top, r.left + 1, r.bottom}, tl);
    // Bottom and right are drawn after top and left, so the corners they share take the bottom
    // right colour.
    if (flags & BF_BOTTOM) Line3D(hdc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, br);
    if (flags & BF_RIGHT) Line3D(hdc, RECT{r.right - 1, r.top, r.right, r.bottom}, br);
    // Only the sides drawn move inwards, which puts the second ring inside the first. EDGE_RAISED
    // with BF_RECT on 0,0,20,10 leaves 2,2,18,8, and that is what BF_MIDDLE fills and BF_ADJUST
    // hands back.
    if (flags & BF_LEFT) ++r.left;
    if (flags & BF_TOP) ++r.top;
    if (flags & BF_RIGHT) --r.right;
    if (flags & BF_BOTTOM) --r.bottom;
  }
  if (flags & BF_MIDDLE) FillRect(hdc, &r, GetSysColorBrush(COLOR_3DFACE));
  if (flags & BF_ADJUST) *qrc = r;
  return TRUE;
}

WINBASEAPI BOOL WINAPI DrawFrameControl(HDC hdc, LPRECT r, UINT type, UINT state) {
  if (!hdc || !r) return FALSE;
  if (type != DFC_BUTTON) {
    // Captions, menus and scroll parts: a plain raised frame.
    DrawEdge(hdc, r, EDGE_RAISED, BF_RECT | BF_MIDDLE);
    return TRUE;
  }
  const COLORREF ink = (state & DFCS_INACTIVE) ? GetSysColor(COLOR_GRAYTEXT) : GetSysColor(COLOR_WINDOWTEXT);
  if (state & DFCS_BUTTONPUSH) {
    RECT e = *r;
    DrawEdge(hdc, &e, (state & (DFCS_PUSHED | DFCS_CHECKED)) ? EDGE_SUNKEN : EDGE_RAISED,
             BF_RECT | BF_MIDDLE | ((state & DFCS_FLAT) ? BF_FLAT : 0));
    // Two pixels a side match the two rings of the edge. The edge was drawn on a copy, so the
    // caller's rectangle changes only here.
    if (state & DFCS_ADJUSTRECT) InflateRect(r, -2, -2);
    return TRUE;
  }
  // The box is the largest square that fits, set at the top left: 20 by 13 gives 13 by 13.
  const LONG side = std::min(r->right - r->left, r->bottom - r->top);
  RECT box{r->left, r->top, r->left + side, r->top + side};
  // System colour brushes belong to the system and are not deleted below, unlike the pen and
  // inkBrush.
  HBRUSH white = (state & DFCS_INACTIVE) ? GetSysColorBrush(COLOR_3DFACE) : GetSysColorBrush(COLOR_WINDOW);
  HPEN pen = CreatePen(PS_SOLID, 1, ink);
  HBRUSH inkBrush = CreateSolidBrush(ink);
  const int saved = SaveDC(hdc);
  SelectObject(hdc, pen);
  if (state & (DFCS_BUTTONRADIO | DFCS_BUTTONRADIOIMAGE)) {
    SelectObject(hdc, white);
    Ellipse(hdc, box.left, box.top, box.right, box.bottom);
    if (state & DFCS_CHECKED) {
      SelectObject(hdc, inkBrush);
      // A quarter of the side, but at least 2: a side of 13 gives an inset of 3 and a dot 7 wide.
      const LONG inset = std::max<LONG>(2, side / 4);
      Ellipse(hdc, box.left + inset, box.top + inset, box.right - inset, box.bottom - inset);
    }
  } else {
    FillRect(hdc, &box, white);
    FrameRect(hdc, &box, inkBrush);
    if (state & DFCS_CHECKED) {
      // A cross inside the box.
      const LONG in = std::max<LONG>(2, side / 5);
      // Each diagonal is drawn twice, one pixel apart, to make it thicker. With a side of 13, in
      // is 2: the first runs from 2,2 to 10,10 and the other from 10,2 to 2,10. The -1 terms
      // mirror them, as LineTo does not paint its end point.
      for (LONG k = 0; k < 2; ++k) {
        MoveToEx(hdc, box.left + in + k, box.top + in, nullptr);
        LineTo(hdc, box.right - in + k, box.bottom - in);
        MoveToEx(hdc, box.right - in - 1 + k, box.top + in, nullptr);
        LineTo(hdc, box.left + in - 1 + k, box.bottom - in);
      }
    }
  }
  // Pen and brushes are deselected here so that the deletes that follow can free them.
  RestoreDC(hdc, saved);
  DeleteObject(pen);
  DeleteObject(inkBrush);
  return TRUE;
}

WINBASEAPI BOOL WINAPI DrawIconEx(HDC hdc, int x, int y, HICON icon, int cx, int cy, UINT, HBRUSH background,
                                  UINT flags) {
  if (!hdc || !icon) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ICONINFO info{};
  if (!GetIconInfo(icon, &info)) return TRUE;  // an icon without pixels draws nothing
  BITMAP bm{};
  GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bm, &bm);
  // An icon without a colour bitmap keeps two halves stacked in its mask, so a mask of 32 by 64 is
  // an icon of 32 by 32.
  const int w = bm.bmWidth, h = info.hbmColor ? bm.bmHeight : bm.bmHeight / 2;
  // A size of 0 means 32 with DI_DEFAULTSIZE and the icon's own size without it, for width and
  // height separately.
  if (cx == 0) cx = (flags & DI_DEFAULTSIZE) ? 32 : w;
  if (cy == 0) cy = (flags & DI_DEFAULTSIZE) ? 32 : h;
  if (background) {
    RECT r{x, y, x + cx, y + cy};
    FillRect(hdc, &r, background);
  }
  HDC mem = CreateCompatibleDC(hdc);
  if ((flags & DI_NORMAL) == DI_NORMAL && info.hbmColor) {
    // The colour image carries its alpha (premultiplied): blended over what
    // is there, which the mask alone would only cut.
    HGDIOBJ old = SelectObject(mem, info.hbmColor);
    AlphaBlend(hdc, x, y, cx, cy, mem, 0, 0, w, h, BLENDFUNCTION{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA});
    SelectObject(mem, old);
    // The icon is complete after the blend; clearing the flags keeps the mask and image steps
    // below from drawing over it.
    flags = 0;
  }
  if ((flags & DI_MASK) && info.hbmMask) {
    HGDIOBJ old = SelectObject(mem, info.hbmMask);
    StretchBlt(hdc, x, y, cx, cy, mem, 0, 0, w, h, (flags & DI_IMAGE) ? SRCAND : SRCCOPY);
    SelectObject(mem, old);
  }
  if ((flags & DI_IMAGE) && info.hbmColor) {
    HGDIOBJ old = SelectObject(mem, info.hbmColor);
    StretchBlt(hdc, x, y, cx, cy, mem, 0, 0, w, h, (flags & DI_MASK) ? SRCINVERT : SRCCOPY);
    SelectObject(mem, old);
  }
  DeleteDC(mem);
  // GetIconInfo makes new bitmaps for its caller, so they must be freed here or each draw would
  // leak them. Both are out of the memory DC by now.
  if (info.hbmMask) DeleteObject(info.hbmMask);
  if (info.hbmColor) DeleteObject(info.hbmColor);
  return TRUE;
}

WINBASEAPI BOOL WINAPI DrawIcon(HDC hdc, int x, int y, HICON icon) {
  return DrawIconEx(hdc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
}

WINBASEAPI HANDLE WINAPI CopyImage(HANDLE h, UINT type, int cx, int cy, UINT) {
  if (!h) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (type == IMAGE_ICON || type == IMAGE_CURSOR) {
    // Icons without pixels (the system's) are shared as they are.
    HICON copy = platform::user::CopyIconObject(static_cast<HICON>(h), cx, cy);
    // When no copy is made the result is h itself, so a caller cannot count on a separate object.
    return copy ? copy : h;
  }
  if (type != IMAGE_BITMAP) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  BITMAP bm{};
  if (!GetObjectW(h, sizeof bm, &bm)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // Width and height fall back to the source's separately: a bitmap of 100 by 50 with cx 0 and cy
  // 25 is asked for as 100 by 25.
  const int w = cx > 0 ? cx : bm.bmWidth, hgt = cy > 0 ? cy : bm.bmHeight;
  HDC src = CreateCompatibleDC(nullptr);
  HDC dst = CreateCompatibleDC(nullptr);
  HBITMAP copy = CreateCompatibleBitmap(dst, w, hgt);
  HGDIOBJ oldSrc = SelectObject(src, h);
  HGDIOBJ oldDst = SelectObject(dst, copy);
  StretchBlt(dst, 0, 0, w, hgt, src, 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
  // Both bitmaps leave their DCs before these are deleted, since a bitmap can be selected into
  // only one DC at a time. The copy then belongs to the caller.
  SelectObject(src, oldSrc);
  SelectObject(dst, oldDst);
  DeleteDC(src);
  DeleteDC(dst);
  return copy;
}
