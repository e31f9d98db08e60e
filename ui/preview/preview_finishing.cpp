// The finisher's marks on the previewed sheet: staples, the saddle stitch,
// punch holes and folds, each on the edge the finisher works on.
#include <algorithm>
#include <cstdint>

#include "preview_draw.h"
#include "ui/preview/page_preview.h"
#include "win32/gdi.h"
#include "win32/gdi_raster.h"

using namespace preview::draw;

namespace {

// Paints finishing marks into memoryDc_, placed relative to the paper_ rectangle: green bands for
// the worked area, with staples, holes or fold lines on top. DrawFinishing is the entry point and
// runs staples, then punch holes, then folds. The order matters, because later steps paint over
// earlier ones and because the painters write resolved codes back into s_: DrawStapleMarks may
// replace stapleCode and DrawPunchHoles may replace punchEdge, and later steps test the new
// values. Bands are therefore laid before their marks, and corner staples are drawn again where a
// punch band may have covered them.
constexpr COLORREF kGreen = RGB(0, 255, 0), kBlack = RGB(0, 0, 0), kWhite = RGB(255, 255, 255),
                   kRed = RGB(255, 0, 0), kGrey = RGB(128, 128, 128);

// A polyline staple of three points (the diagonal corner staples).
void Bent(HDC dc, int x1, int y1, int x2, int y2, int x3, int y3) {
  // The null brush tells Tools to leave the selected brush alone; the pen is put back and deleted
  // when the function returns.
  Tools tools(dc, CreatePen(PS_SOLID, 2, kBlack), nullptr);
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
  LineTo(dc, x3, y3);
}

}  // namespace

void CJXPagePreview::DrawFinishing() {
  // Codes outside the known range count as no finishing, and the correction stays in s_ for the
  // later steps.
  if (s_.stapleCode < 0 || s_.stapleCode > 26) s_.stapleCode = 0;
  if (s_.punchEdge < 0 || s_.punchEdge > 5) s_.punchEdge = 0;
  if (s_.stapleCode > 0 && !s_.booklet) {
    if (s_.stapleCode == 9) DrawSaddleStitch();
    else if (s_.staplerKind == 1) DrawStapleSimpleA();
    else if (s_.staplerKind == 2) {
      // Stapler kind 2 shows nothing at this step unless stapleMarks is set.
      if (s_.stapleMarks) DrawStapleSimpleB();
    } else {
      DrawStapleMarks();
    }
  } else if (s_.stapleCode == 9 || (s_.stapleCode == 20 && s_.booklet)) {
    // Reached with no staple or with a booklet, so in practice this is a booklet with code 9 or
    // 20; other staple codes are not drawn for booklets.
    DrawSaddleStitch();
  }
  if (s_.punchEdge > 0 && !s_.booklet) {
    DrawPunchHoles();
    // The punch band may have painted over a corner staple, so codes 1 and 10 are drawn again on
    // top of it.
    if (s_.stapleCode == 1 || s_.stapleCode == 10) DrawStapleMarks();
  }
  if (s_.foldCode > 0) DrawFoldMarks();
}

void CJXPagePreview::DrawStapleMarks() {
  // Unlike DrawFoldMarks, which takes any orientation but 2 as portrait, this draws nothing unless
  // the orientation is exactly 1 or 2.
  if (effectiveOrientation_ != 1 && effectiveOrientation_ != 2) return;
  HDC dc = memoryDc_;
  const bool portrait = effectiveOrientation_ == 1;
  int code = s_.stapleCode;
  if (s_.flipPagesUp) {
    // Flipping pages up moves side staples to the top edge (2 to 14, 3 to 15), unless holes are
    // punched on edge 1. Then they stay at the side as 23 or 3, two of the codes for which
    // DrawPunchHoles also leaves its holes on edge 1.
    if (code == 2) code = s_.punchEdge == 1 ? 23 : 14;
    else if (code == 3) code = s_.punchEdge == 1 ? 3 : 15;
  }
  if (code == 22) code = portrait ? 14 : 2;
  if (code == 24) code = portrait ? 8 : 11;
  // Written back because DrawPunchHoles and DrawFoldIcon read it later. A 24 on a landscape sheet
  // reaches the punch step as 11, which is one of the codes it draws again over its band.
  s_.stapleCode = code;
  const bool rot = s_.finishingRotated != 0;
  const int L = paper_.left, T = paper_.top, R = paper_.right, B = paper_.bottom;
  const int W = R - L, H = B - T;
  const int s = rot ? R - 4 : L + 4;
  // Distance of paired side staples from the top and bottom ends. With H = 180 it is 30, so case 2
  // draws from T + 30 to T + 34 and from B - 30 to B - 34; stapleAtEdge puts them 3 pixels from
  // the ends.
  const int d = s_.stapleAtEdge ? 3 : int(int16_t(H / 6));
  // Corners may come in any order, so right and bottom bands can be written inwards from R - 1 or
  // B - 1.
  auto strip = [&](int x1, int y1, int x2, int y2) { FillBetween(dc, x1, y1, x2, y2, kGreen); };
  // Vertical staples at x from the side's top and bottom ends.
  auto sideStrip = [&](bool rightSide, int bottomInset) {
    if (rightSide) strip(R - 1, T + 1, R - 7, B - bottomInset);
    else strip(L + 1, T + 1, L + 7, B - bottomInset);
  };
  auto topStrip = [&](bool bottom) {
    if (bottom) strip(L + 1, B - 1, R - 1, B - 8);
    else strip(L + 1, T + 1, R - 1, T + 7);
  };
  // Offsets that centre a 4-pixel middle staple: H = 180 gives 88, so the staple runs from 88 to
  // 92 around the midpoint 90.
  const int h3 = (H - 12) / 2 + 4, w3 = (W - 12) / 2 + 4;
  switch (code) {
    case 1:
      // The corner staple lies along the top or bottom edge when pages flip up, or when a
      // landscape sheet is stapled at the edge; otherwise it runs along the side.
      if (s_.flipPagesUp || (s_.stapleAtEdge && !portrait)) {
        if (s_.flipPagesUp) {
          if (rot) strip(R - 6, B - 1, R - 1, B - 7);
          else strip(L + 1, T + 1, L + 10, T + 6);
        } else {
          if (rot) strip(R - 1, B - 1, R - 7, B - 9);
          else strip(L + 1, T + 1, L + 10, T + 7);
        }
        if (rot) Staple(dc, R - 3, B - 3, R - 7, B - 3);
        else Staple(dc, L + 3, T + 3, L + 7, T + 3);
      } else {
        if (rot) strip(R - 1, B - 1, R - 7, B - 9), Staple(dc, s, B - 3, s, B - 7);
        else strip(L + 1, T + 1, L + 7, T + 9), Staple(dc, s, T + 3, s, T + 7);
      }
      break;
    case 2:
    // Drawn the same as 2; the separate code matters to DrawPunchHoles, which keeps edge 1 for it
    // when pages flip up.
    case 23:
      if (rot) strip(R - 1, T + 1, R - 7, B - 2);
      else strip(L + 1, T + 1, L + 7, B - 2);
      Staple(dc, s, T + d, s, T + d + 4);
      Staple(dc, s, B - d, s, B - d - 4);
      break;
    case 3:
      sideStrip(rot, 1);
      Staple(dc, s, T + 3, s, T + 7);
      Staple(dc, s, T + h3, s, T + h3 + 4);
      Staple(dc, s, B - 3, s, B - 7);
      break;
    case 6:
      if (s_.flipPagesUp) {
        topStrip(rot);
        const int g = int(int16_t((H - 28) / 5));
        const int y = rot ? B - 3 : T + 3;
        for (int k = 0; k <= 5; ++k) {
          if (L + 6 + k * (g + 4) > R - 2) break;
          Staple(dc, L + 3 + k * (g + 4), y, L + 3 + k * (g + 4) + g / 2, y);
        }
      } else {
        sideStrip(rot, 1);
        // Gap between six 4-pixel staples. H = 178 gives 30, so the last one ends at T + 176. A
        // short sheet gets a gap of at least 8 and may hold fewer than six.
        const int g = std::max((H - 28) / 5, 8);
        for (int k = 0; k <= 5; ++k) {
          // The left side is the lower end of staple k. With H = 58 and a gap of 8 the ends are 6,
          // 18, 30, 42 and 54; the next, 66, is past the limit of 56 and ends the row.
          if (T + k * g + 4 * k + 6 > B - 2) break;
          Staple(dc, s, T + 2 + k * (g + 4), s, T + 6 + k * (g + 4));
        }
      }
      break;
    case 7: {
      sideStrip(rot, 1);
      // Makes the three lines step inwards from either side: L + 2, L + 3, L + 4, or R - 2, R - 3,
      // R - 4 when rotated.
      const int sign = rot ? -1 : 1;
      // In opaque background mode GDI fills the gaps of a dotted pen with the background colour,
      // so green lets them blend into the band. The old colour is put back below because the DC is
      // shared with other painters.
      const COLORREF oldBk = SetBkColor(dc, kGreen);
      PenLine(dc, s - 2 * sign, T + 1, s - 2 * sign, B - 3, kGrey, 1, PS_DOT);
      PenLine(dc, s - 1 * sign, T + 2, s - 1 * sign, B - 2, kGrey, 1, PS_DOT);
      PenLine(dc, s, T + 3, s, B - 1, kGrey, 1, PS_DOT);
      SetBkColor(dc, oldBk);
      break;
    }
    case 8:
      if (rot) strip(R - 1, B - 1, R - 7, B - 9);
      else strip(L + 1, T + 1, L + 7, T + 9);
      // Without stapleMarks this is the same upright corner staple as code 1; with it the staple
      // is slanted.
      if (!s_.stapleMarks) {
        if (rot) Staple(dc, s, B - 3, s, B - 7);
        else Staple(dc, s, T + 3, s, T + 7);
      } else if (rot) {
        Staple(dc, s, B - 6, s - 3, B - 4);
      } else {
        Staple(dc, s - 1, T + 5, s + 2, T + 3);
      }
      break;
    // The other end of the top edge from code 1: top right, or bottom left when rotated.
    case 10:
      if (rot) strip(L + 1, B - 1, L + 7, B - 9), Staple(dc, L + 3, B - 3, L + 3, B - 7);
      else strip(R - 1, T + 1, R - 7, T + 9), Staple(dc, R - 3, T + 3, R - 3, T + 7);
      break;
    case 11:
      if (!rot) {
        strip(R - 1, T + 1, R - 7, T + 9);
        Bent(dc, R - 3, T + 5, R - 7, T + 3, R - 1, T + 5);
      } else if (s_.stapleMarks) {
        strip(L + 1, B, L + 9, B - 8);
        Bent(dc, L + 5, B - 3, L + 1, B - 6, L + 7, B - 3);
      } else {
        strip(R - 1, B - 1, L + 7, B - 9);
        Bent(dc, R - 3, T + 3, R - 7, B - 7, R - 6, B - 3);
      }
      break;
    // Code 2 on the opposite side: right, or left when rotated.
    case 12: {
      if (rot) strip(L + 1, T + 1, L + 7, B - 1);
      else strip(R - 1, T + 1, R - 7, B - 1);
      const int x = rot ? L + 3 : R - 3;
      Staple(dc, x, T + d, x, T + d + 4);
      Staple(dc, x, B - d, x, B - d - 4);
      break;
    }
    // Three staples as in code 3, but on the opposite side and with the outer two starting 1 pixel
    // from the ends instead of 3.
    case 13: {
      sideStrip(!rot, 1);
      const int x = rot ? L + 3 : R - 3;
      Staple(dc, x, T + 1, x, T + 5);
      Staple(dc, x, T + h3, x, T + h3 + 4);
      Staple(dc, x, B - 1, x, B - 5);
      break;
    }
    case 14:
    case 26: {
      // 26 is 14 on the bottom edge.
      const bool bottom = (code == 26) != rot;
      // Rotation swaps the edges, so an unrotated 26 and a rotated 14 both land at the bottom.
      topStrip(bottom);
      // Inset of the two staples from the corners: W = 120 gives 30, so they start at L + 33 and R
      // - 33.
      const int e = s_.stapleAtEdge ? 0 : int(int16_t(W / 4));
      const int y = bottom ? B - 3 : T + 3;
      Staple(dc, L + e + 3, y, L + e + 7, y);
      Staple(dc, R - e - 3, y, R - e - 7, y);
      break;
    }
    case 15:
    case 25: {
      // Code 25 is 15 on the bottom edge, and rotation swaps the two.
      const bool bottom = (code == 25) != rot;
      // This band is 6 pixels high, one less than the bottom band of topStrip.
      if (code == 25 && !rot) strip(L + 1, B - 7, R - 1, B - 1);
      else topStrip(bottom);
      const int y = bottom ? B - 3 : T + 3;
      Staple(dc, L + 3, y, L + 7, y);
      Staple(dc, L + w3 + 3, y, L + w3 + 7, y);
      Staple(dc, R - 3, y, R - 7, y);
      break;
    }
    // Counterpart of 11: unrotated it matches a rotated 11 with stapleMarks set, and rotated it
    // matches an unrotated 11.
    case 16:
      if (rot) {
        strip(R - 1, T + 1, R - 7, T + 9);
        Bent(dc, R - 3, T + 5, R - 7, T + 3, R - 1, T + 5);
      } else {
        strip(L + 1, B, L + 9, B - 8);
        Bent(dc, L + 5, B - 3, L + 1, B - 6, L + 7, B - 3);
      }
      break;
    case 18:
    case 19:
    case 20: {
      const COLORREF oldBk = SetBkColor(dc, kGreen);
      if (!portrait) {
        const int x = L + W / 2;
        // Five pixels wide and centred on x, since the right end x + 3 is not filled. It has to
        // come before the dotted line, which it would otherwise cover.
        strip(x - 2, T + 1, x + 3, B - 1);
        PenLine(dc, x, T, x, B, kBlack, 1, PS_DOT);
      } else {
        const int y = T + H / 2;
        strip(L + 1, y - 2, R - 1, y + 3);
        PenLine(dc, L, y, R, y, kBlack, 1, PS_DOT);
      }
      SetBkColor(dc, oldBk);
      // Codes 18 and 19 show just the middle fold; 20 adds the stitches on top of it.
      if (code == 20) DrawSaddleStitch();
      DrawFoldIcon();
      break;
    }
    default:
      break;
  }
}

void CJXPagePreview::DrawStapleSimpleA() {
  HDC dc = memoryDc_;
  const bool portrait = s_.orientation != 2;
  // True when the sheet stands upright as shown: portrait and not turned, or landscape and turned.
  const bool p = (portrait && !turned_) || (!portrait && turned_);
  bool rot = s_.finishingRotated != 0;
  // A portrait sheet that has been turned shows its staple at the opposite end, so the rotation
  // flag is inverted.
  if (!p && portrait && turned_) rot = !rot;
  const int L = paper_.left, T = paper_.top, R = paper_.right, B = paper_.bottom;
  const int code = s_.stapleCode;
  // The other codes have no drawing for this stapler kind.
  if (code != 1 && code != 8) return;
  if (p) {
    // Code 1 uses a fixed corner here, with a green patch; rot decides the corner for code 8 only,
    // which gets a slanted staple without a patch.
    if (code == 1) {
      FillBetween(dc, L + 1, T + 1, L + 9, T + 11, kGreen);
      Staple(dc, L + 4, T + 3, L + 4, T + 9);
    } else if (rot) {
      const int x = R - 4;
      Staple(dc, x, B - 8, x - 5, B - 4);
    } else {
      const int x = L + 4;
      Staple(dc, x - 1, T + 7, x + 4, T + 3);
    }
  } else {
    if (code == 1) {
      FillBetween(dc, R - 9, T + 1, R, T + 9, kGreen);
      Staple(dc, R - 3, T + 4, R - 9, T + 4);
    } else if (rot) {
      const int y = B - 4;
      Staple(dc, L + 3, y - 5, L + 8, y);
    } else {
      const int y = T + 4;
      Staple(dc, R - 1, y + 6, R - 9, y - 2);
    }
  }
}

// Draws a bare staple for code 1, without a green band. The corner follows from the shown
// orientation and the rotation: top left or bottom right when upright, top right or bottom left
// otherwise.
void CJXPagePreview::DrawStapleSimpleB() {
  if (s_.stapleCode != 1) return;
  HDC dc = memoryDc_;
  const bool portrait = s_.orientation != 2;
  const bool p = (portrait && !turned_) || (!portrait && turned_);
  bool rot = s_.finishingRotated != 0;
  if (!p && portrait && turned_) rot = !rot;
  const int L = paper_.left, T = paper_.top, R = paper_.right, B = paper_.bottom;
  if (p) {
    if (rot) Staple(dc, R - 3, B - 4, R - 9, B - 4);
    else Staple(dc, L + 3, T + 4, L + 9, T + 4);
  } else {
    if (rot) Staple(dc, L + 4, B - 3, L + 4, B - 9);
    else Staple(dc, R - 4, T + 3, R - 4, T + 9);
  }
}

void CJXPagePreview::DrawSaddleStitch() {
  HDC dc = memoryDc_;
  const int L = paper_.left, T = paper_.top, R = paper_.right, B = paper_.bottom;
  const int W = R - L, H = B - T;
  const bool portrait = s_.orientation != 2;
  const int code = s_.pagesPerSheetCode;
  // For these two page codes the stitch direction also depends on turned_; for the others outside
  // a booklet it follows the portrait setting alone.
  const bool twoOrSix = code == 2 || code == 4;
  bool horizontal = false;
  // A booklet goes by effectiveOrientation_ instead of the orientation setting. Without one, a
  // turned portrait sheet is stitched along a vertical line for page codes 2 and 4 and along a
  // horizontal one for the rest.
  if (s_.booklet) horizontal = effectiveOrientation_ == 2;
  else if (!twoOrSix) horizontal = portrait;
  else horizontal = (!portrait && turned_) || (portrait && !turned_);
  if (horizontal) {
    const int y = T + H / 2;
    // Two 6-pixel staples centred a third of the way in from each end: W = 120 gives L + 37 to L +
    // 43 and R - 43 to R - 37.
    Staple(dc, L + W / 3 - 3, y, L + W / 3 + 3, y);
    Staple(dc, R - W / 3 - 3, y, R - W / 3 + 3, y);
  } else {
    const int x = L + W / 2;
    Staple(dc, x, T + H / 3 - 3, x, T + H / 3 + 3);
    Staple(dc, x, B - H / 3 - 3, x, B - H / 3 + 3);
  }
}

void CJXPagePreview::DrawPunchHoles() {
  HDC dc = memoryDc_;
  bool portrait = s_.orientation != 2;
  // Page codes 2 and 4 swap the orientation, which is used below to resolve edge 5.
  if (s_.pagesPerSheetCode == 2 || s_.pagesPerSheetCode == 4) portrait = !portrait;
  const int staple = s_.stapleCode;
  // With pages flipped up the holes move from the left to the top edge, except for staple codes
  // that keep or have been given their own placement. DrawStapleMarks may already have changed
  // stapleCode, so this relies on staples being drawn first.
  if (s_.punchEdge == 1 && s_.flipPagesUp && staple != 1 && staple != 3 && staple != 15 && staple != 23)
    s_.punchEdge = 3;
  // Edge 5 depends on the sheet: top for portrait, left for landscape. It must be resolved before
  // the switches below, which handle edges 1 to 4.
  if (s_.punchEdge == 5) s_.punchEdge = portrait ? 3 : 1;
  const int edge = s_.punchEdge;
  const bool rot = s_.finishingRotated != 0;
  const int L = paper_.left, T = paper_.top, R = paper_.right, B = paper_.bottom;
  const int W = R - L, H = B - T;
  // The edge after rotation: 1 left, 2 right, 3 top, 4 bottom.
  int at = edge;
  // Rotation by 180 degrees exchanges left with right and top with bottom. The edge before
  // rotation is still needed to compare with staple codes, which are also unrotated.
  if (rot) at = edge == 1 ? 2 : edge == 2 ? 1 : edge == 3 ? 4 : edge == 4 ? 3 : edge;
  bool stripDrawn = false;
  auto strip = [&](int where) {
    switch (where) {
      case 1: FillBetween(dc, L + 1, T + 1, L + 7, B - 1, kGreen); break;
      case 2: FillBetween(dc, R - 1, T + 1, R - 7, B - 1, kGreen); break;
      case 3: FillBetween(dc, L + 1, T + 1, R - 1, T + 7, kGreen); break;
      case 4: FillBetween(dc, L + 1, B - 1, R - 1, B - 7, kGreen); break;
      default: return;
    }
    stripDrawn = true;
  };
  switch (edge) {
    case 1:
      // Staple codes 2, 3, 6 and 23 have already painted a band on this side; a second one would
      // hide their staples. Edges 2 and 3 skip the band for 12 and 14 for the same reason.
      if ((staple != 2 && staple != 3 && staple != 6 && staple != 23 && !s_.booklet) || (staple == 12 && rot))
        strip(at);
      break;
    case 2:
      if (staple != 12 && !s_.booklet) strip(at);
      break;
    case 3:
      if (staple != 14) strip(at);
      break;
    case 4: strip(at); break;
    default: return;
  }
  // These corner staples may lie under the new band, so they are drawn again before the holes go
  // on. DrawFinishing does this for codes 1 and 10 after the holes.
  if (stripDrawn && (staple == 8 || staple == 11 || staple == 16)) DrawStapleMarks();
  const bool side = at == 1 || at == 2;
  const int n = side ? H : W;
  int places[4] = {};
  int count = 0;
  switch (s_.punchLayout) {
    case 1:
      // Two holes, symmetric about the middle: a side of 120 gives 38 and 82, a top or bottom edge
      // of 120 gives 40 and 80.
      places[0] = side ? n / 4 + 8 : n / 4 + 10;
      places[1] = side ? 3 * n / 4 - 8 : 3 * n / 4 - 10;
      count = 2;
      break;
    // Three holes with the outer two pushed towards the ends: 120 gives 22, 60 and 98.
    case 2: places[0] = n / 4 - 8, places[1] = n / 2, places[2] = 3 * n / 4 + 8, count = 3; break;
    case 3: places[0] = n / 5, places[1] = 2 * n / 5, places[2] = 3 * n / 5, places[3] = 4 * n / 5, count = 4; break;
    case 4:
      // Four holes in two pairs instead of even spacing: 120 gives 24, 36, 84 and 96, where layout
      // 3 gives 24, 48, 72 and 96.
      places[0] = n / 5, places[1] = int(1.5 * n / 5), places[2] = int(3.5 * n / 5), places[3] = 4 * n / 5;
      count = 4;
      break;
    // An unknown layout leaves count at 0, so the band appears without holes.
    default: break;
  }
  // A one-pixel rectangle in a 4-pixel pen: a dot about 5 pixels across,
  // its centre 3 pixels inside the edge.
  for (int i = 0; i < count; ++i) {
    int x = 0, y = 0;
    switch (at) {
      case 1: x = L + 3, y = T + places[i]; break;
      // R lies one past the last pixel column, so R - 4 is as far inside the sheet as L + 3 is on
      // the left.
      case 2: x = R - 4, y = T + places[i]; break;
      case 3: x = L + places[i], y = T + 3; break;
      default: x = L + places[i], y = B - 4; break;
    }
    FillBetween(dc, x - 2, y - 2, x + 3, y + 3, kRed);
  }
}

// Fold lines and zones along a length: horizontal on a portrait sheet,
// vertical on a landscape one.
namespace {
// Positions are offsets from the top of a portrait sheet or from the left of a landscape one, so
// callers need no separate code for the two directions. The DC is borrowed, not owned.
struct FoldPainter {
  HDC dc;
  RECT paper;
  bool portrait;
  void Zone(int from, int to) const {
    if (portrait) FillBetween(dc, paper.left + 1, paper.top + from, paper.right - 1, paper.top + to, kGreen);
    else FillBetween(dc, paper.left + from, paper.top + 1, paper.left + to, paper.bottom - 1, kGreen);
  }
  // Five pixels centred on the fold: offset 60 fills 58 to 62, because the end 63 is excluded.
  void Zone(int at) const { Zone(at - 2, at + 3); }
  void FoldLine(int at, bool solid) const {
    // Green shows through the gaps of a dotted line in opaque background mode; the caller's colour
    // is put back afterwards.
    const COLORREF oldBk = SetBkColor(dc, kGreen);
    if (portrait) PenLine(dc, paper.left, paper.top + at, paper.right, paper.top + at, kBlack, 1, solid ? PS_SOLID : PS_DOT);
    else PenLine(dc, paper.left + at, paper.top, paper.left + at, paper.bottom, kBlack, 1, solid ? PS_SOLID : PS_DOT);
    SetBkColor(dc, oldBk);
  }
};
}  // namespace

// The flag for the second fold comes before the one for the first. Both zones are painted before
// either line, so a zone cannot cover a line. A length of 180 puts the folds at 60 and 120.
void CJXPagePreview::DrawFoldLinesThirds(bool portrait, int l, bool solidSecond, bool solidFirst) {
  const FoldPainter f{memoryDc_, paper_, portrait};
  f.Zone(l / 3);
  f.Zone(2 * l / 3);
  f.FoldLine(l / 3, solidFirst);
  f.FoldLine(2 * l / 3, solidSecond);
}

// Folds at a half and three quarters, 90 and 135 for a length of 180; the second is drawn solid.
void CJXPagePreview::DrawFoldLinesHalfQuarter(bool portrait, int l) {
  const FoldPainter f{memoryDc_, paper_, portrait};
  f.Zone(l / 2);
  f.Zone(3 * l / 4);
  f.FoldLine(l / 2, false);
  f.FoldLine(3 * l / 4, true);
}

// Folds at each quarter, 45, 90 and 135 for a length of 180; here the first one is solid.
void CJXPagePreview::DrawFoldLinesQuarters(bool portrait, int l) {
  const FoldPainter f{memoryDc_, paper_, portrait};
  f.Zone(l / 4);
  f.Zone(l / 2);
  f.Zone(3 * l / 4);
  f.FoldLine(l / 4, true);
  f.FoldLine(l / 2, false);
  f.FoldLine(3 * l / 4, false);
}

void CJXPagePreview::DrawFoldLinesQuartersEdge(bool portrait, int l) {
  HDC dc = memoryDc_;
  {
    Tools tools(dc, CreatePen(PS_SOLID, 1, kBlack), CreateSolidBrush(kWhite));
    Rectangle(dc, paper_.left, paper_.top, paper_.left, paper_.bottom);
  }
  DrawFoldLinesQuarters(portrait, l);
}

void CJXPagePreview::DrawFoldMarks() {
  HDC dc = memoryDc_;
  const bool portrait = effectiveOrientation_ != 2;
  // Length of the sheet across the folds, from which the fold offsets below are worked out.
  const int l = portrait ? Height(paper_) : Width(paper_);
  const FoldPainter f{dc, paper_, portrait};
  auto edgeRectangle = [&] {
    Tools tools(dc, nullptr, CreateSolidBrush(kWhite));
    Rectangle(dc, paper_.left, paper_.top, paper_.left, paper_.bottom);
  };
  auto blank = [&] {
    // With foldInward set the page drawn so far stays visible. Otherwise a white sheet covers it,
    // along with staples and holes inside the paper, so this must run before any zone or fold
    // line.
    if (s_.foldInward) return;
    Tools tools(dc, CreatePen(PS_SOLID, 1, kBlack), CreateSolidBrush(kWhite));
    Rectangle(dc, paper_.left, paper_.top, paper_.right, paper_.bottom);
  };
  switch (s_.foldCode) {
    case 2:
      edgeRectangle();
      [[fallthrough]];
    case 1:
      DrawFoldLinesThirds(portrait, l, false, false);
      DrawBindingIcon();
      DrawFoldIcon();
      break;
    case 3: {
      Tools tools(dc, CreatePen(PS_SOLID, 1, kBlack), nullptr);
      Line(dc, paper_.left, paper_.top, paper_.right, paper_.top);
      // The bottom edge lies one past the last pixel row, hence the step back by one.
      Line(dc, paper_.left, paper_.bottom - 1, paper_.right, paper_.bottom - 1);
      Line(dc, paper_.left, paper_.top, paper_.right, paper_.bottom);
      break;
    }
    case 7:
      if (portrait) edgeRectangle();
      [[fallthrough]];
    case 6:
      f.Zone(l / 2);
      f.FoldLine(l / 2, false);
      DrawFoldIcon();
      break;
    case 8: DrawSaddleStitch(); break;
    // Same middle fold as code 6, but on a blank sheet unless foldInward is set.
    case 9:
      blank();
      f.Zone(l / 2);
      f.FoldLine(l / 2, false);
      DrawFoldIcon();
      break;
    case 10:
      blank();
      if (portrait) {
        // Moves the fold off the middle: length 180 gives a zone from 83 to 87 with the line at
        // 85. The landscape branch gives 87 to 91 with the line at 89.
        f.Zone(l / 2 - 7, l / 2 - 2);
        f.FoldLine(l / 2 - 5, false);
      } else {
        f.Zone(l / 2 - 3, l / 2 + 2);
        f.FoldLine(l / 2 - 1, false);
      }
      DrawFoldIcon();
      break;
    case 11:
    case 12:
      blank();
      // Code 12 differs from 11 in its solid second fold.
      DrawFoldLinesThirds(portrait, l, s_.foldCode == 12, false);
      DrawBindingIcon();
      DrawFoldIcon();
      break;
    case 13:
      // The mirror case of code 12: here the first fold is solid and the second dotted.
      DrawFoldLinesThirds(portrait, l, false, true);
      if (portrait) DrawBindingIcon();
      else DrawFoldIcon();
      break;
    case 14:
      DrawFoldLinesHalfQuarter(portrait, l);
      DrawBindingIcon();
      break;
    case 15:
      DrawFoldLinesQuarters(portrait, l);
      DrawBindingIcon();
      break;
    case 16:
      DrawFoldLinesQuartersEdge(portrait, l);
      DrawBindingIcon();
      break;
    default: break;
  }
}

void CJXPagePreview::DrawFoldIcon() {
  const bool portrait = effectiveOrientation_ != 2;
  int id = 0;
  // Codes 13 and 12 are tested before the general case, which would otherwise take them. Code 12
  // has an icon only when duplex is 1; the id stays 0 for other values and nothing is drawn.
  if (s_.foldCode == 13) id = portrait ? 118 : 128;
  else if (s_.foldCode == 12) id = s_.duplex == 1 ? (portrait ? 384 : 385) : 0;
  else if (s_.foldCode > 0 || s_.stapleCode > 0) id = portrait ? 126 : 128;
  if (id) DrawBitmap(id, paper_.right, paper_.top, true, false);
}
