/*
 * Plays a page of a spooled print job into its place on the sheet. PlayPage drives it: it resets
 * the per-cell state, lets ComputeCellRect work out the page's rectangle, turns and shifts it,
 * records the cell for the render plug-in, draws the watermark and then plays the page, or hands
 * it to PlayPoster for tiling. The steps share document_, which each one narrows or moves, and the
 * job's info and image watermark blocks in CData. Changes to the watermark block reach the plug-in
 * only when the block is sent by escape, so writes have to come before the send. The DC's world
 * transform is put back to identity after a page, on success and on failure.
 */
#include "printproc/emf_play.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/job_names.h"
#include "foundation/watermark_tokens.h"
#include "printproc/stamp.h"
#include "settings/devmode/private_devmode.h"

namespace tovproc {

namespace {

// Marks a rectangle as not set. Zero would not do, since a cell may start at 0,0; PlayPage tests
// for this value before it scales the border or passes a clip.
constexpr RECT kNoRect{-1, -1, -1, -1};
// The sheet sizes the block carries for the render plug-in, and the flag of
// a sheet whose cells are turned.
constexpr size_t kBlockSheetSizes = 544;
constexpr size_t kBlockCellRotated = 588;
// Set to 1 by MarkLastSheet or PlayPoster; it takes effect with the next
// JX_ESC_SET_IMAGE_WATERMARK escape.
constexpr size_t kBlockLastSheet = 596;

bool IsNone(const RECT& r) { return r.left == -1 && r.top == -1 && r.right == -1 && r.bottom == -1; }

// The info block holds the float's bit pattern in a DWORD. The bits are copied, because a cast
// would convert the integer's value instead.
float InfoFloat(const CData& d, size_t offset) {
  const DWORD bits = d.Info(offset);
  float f = 0;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

}  // namespace

// A failed GDI+ start is not reported here; PlayPage checks for it and fails the page. The zeroed
// token keeps the destructor from shutting down what never started.
CEMFPlay::CEMFPlay(CData* data) : data_(data), spool_(data->spool), dc_(data->dc) {
  gdiplusStatus_ = Gdiplus::GdiplusStartup(&gdiplusToken_, &gdiplusInput_, nullptr);
  if (gdiplusStatus_ != Gdiplus::Ok) gdiplusToken_ = 0;
}

// The poster pen is made on first use and kept across pages, so it is released here and not in
// PlayPoster.
CEMFPlay::~CEMFPlay() {
  if (posterPen_) DeleteObject(posterPen_);
  if (gdiplusToken_) Gdiplus::GdiplusShutdown(gdiplusToken_);
}

// Has to run before each page, as the later steps read -1 rectangles and zero sizes as "not
// computed yet". The poster pen and the cached probe face outlive it.
void CEMFPlay::ResetCellState(int mode) {
  document_ = border_ = clip_ = rotated_ = kNoRect;
  cellRotated_ = FALSE;
  mode_ = mode;
  printableWidth_ = printableHeight_ = physicalWidth_ = physicalHeight_ = 0;
  translation_ = XFORM{1, 0, 0, 1, 0, 0};
  rotation_ = XFORM{0, -1, 1, 0, 0, 0};
}

// With MWT_IDENTITY the matrix argument is ignored, so null is fine. World transforms work only
// while the DC is in GM_ADVANCED mode.
int CEMFPlay::RestoreIdentity() { return ModifyWorldTransform(dc_, nullptr, MWT_IDENTITY) ? 1 : 0; }

// Turns about the origin first and then moves by x, y. Kind 1 maps a point to (X + y, Y - x), a
// quarter turn counterclockwise; kinds 2, 4 and 5 map it to (X - y, Y + x), clockwise; kind 3
// gives (X - x, Y - y), a half turn. Another kind returns 0 with the DC untouched.
int CEMFPlay::SetRotation(LONG x, LONG y, int kind) {
  switch (kind) {
    case 1: rotation_ = XFORM{0, -1, 1, 0, 0, 0}; break;
    case 3: rotation_ = XFORM{-1, 0, 0, -1, 0, 0}; break;
    case 2: case 4: case 5: rotation_ = XFORM{0, 1, -1, 0, 0, 0}; break;
    default: return 0;
  }
  translation_.eDx = static_cast<float>(x);
  translation_.eDy = static_cast<float>(y);
  if (!SetWorldTransform(dc_, &rotation_)) return 0;
  // Multiplying on the right applies the move after the turn. On the left the offset itself would
  // be turned and the page would land elsewhere.
  return ModifyWorldTransform(dc_, &translation_, MWT_RIGHTMULTIPLY) ? 1 : 0;
}

// True when the sheet's sizes and offsets come from the render plug-in's answer instead of
// GetDeviceCaps.
bool CEMFPlay::RenderGeometry() const {
  return data_->Info(JobInfo::GeometryFlag) != 0 || data_->Info(JobInfo::GeometryKind) == 1;
}

// Reads the index-th 32-bit value of the geometry answer, so index 2 is bytes 8 to 11.
// ComputeCellRect sends the geometry escape before it reads any of these.
LONG CEMFPlay::Geometry(int index) const {
  return JXConstBlock(data_->pageGeometryAnswer.data(), data_->pageGeometryAnswer.size()).I32(size_t(index) * 4);
}

// The anchor numbers a 3 by 3 grid row by row: anchor 5 gives row 1 and column 2, so middle right.
// Only left and top are set, and right and bottom must still hold the sheet's extents on entry;
// callers set them afterwards. An anchor above 8 moves nothing.
void CEMFPlay::PlaceAtAnchor(LONG width, LONG height) {
  const DWORD anchor = data_->Info(JobInfo::Anchor);
  if (anchor > 8) return;
  switch (anchor / 3) {
    case 0: document_.top = 0; break;
    case 1: document_.top = (document_.bottom - height) / 2; break;
    default: document_.top = document_.bottom - height; break;
  }
  switch (anchor % 3) {
    case 0: document_.left = 0; break;
    case 1: document_.left = (document_.right - width) / 2; break;
    default: document_.left = document_.right - width; break;
  }
}

// Anchors first, since the anchor needs the sheet's right and bottom, and only then overwrites
// them with the page's own.
void CEMFPlay::PlaceActualSize(LONG width, LONG height) {
  PlaceAtAnchor(width, height);
  document_.right = document_.left + width + 1;
  document_.bottom = document_.top + height + 1;
}

void CEMFPlay::PlaceScaled(LONG width, LONG height, LONG percent) {
  // The product is taken in 64 bits so that a long sheet at a high percentage cannot overflow a
  // LONG; 4800 at 150 percent gives 7200.
  const LONG w = static_cast<LONG>(int64_t(width) * percent / 100);
  const LONG h = static_cast<LONG>(int64_t(height) * percent / 100);
  PlaceAtAnchor(w, h);
  document_.right = document_.left + w;
  document_.bottom = document_.top + h;
}

void CEMFPlay::ApplyWidthOverride(LONG percent) {
  if (!data_->HasCustomScaling() || percent == 100) return;
  // Saved before the right edge moves: PlayPage clips a custom-scaled single page to this
  // rectangle.
  clip_ = document_;
  if (!data_->customWidthClamped) return;
  // The same test as in PlayPage. A preview pass measures at the preview resolution, not at the
  // printer's.
  const bool previewScaling = data_->Info(JobInfo::PdlType) == 5 && data_->PreviewPass() &&
                              data_->Info(JobInfo::NoPreviewScaling) == 0;
  const LONG resolution = previewScaling ? static_cast<LONG>(data_->Info(JobInfo::PreviewResolution))
                                         : GetDeviceCaps(dc_, LOGPIXELSX);
  document_.right = static_cast<LONG>(data_->customWidthClamped / 254) * resolution;
}

// Scales a page of pw by ph to the largest size that fits the sheet and centres it along the other
// axis. Returns the factor, or 1.0 with document_ untouched for an empty page. document_ has to
// hold the sheet with left and top at 0.
double CEMFPlay::FitToPaper(double horizontal, double vertical, LONG pw, LONG ph, float physW, float physH) {
  const double R = document_.right, B = document_.bottom;
  const double PW = physicalWidth_, PH = physicalHeight_;
  if (pw <= 0 || ph <= 0) return 1.0;
  double r = 0;
  // Compares B / ph with R / pw by cross-multiplying; the smaller ratio limits the page. Here the
  // height does, so the page fills the sheet from top to bottom and is centred across.
  if (B * pw < R * ph) {
    r = B / ph;
    const int A = static_cast<int>(PW - physW * r) >> 1;
    // Centres on the physical paper, but not so far that the page's right edge passes the sheet's.
    const double m = std::min<double>(A, R - pw * r);
    // Corrects for the difference between the sheet's margin and the page's scaled one. A shrunk
    // page may only move back by it and an enlarged one only forward.
    int D = static_cast<int>(horizontal / 2 - (physW - pw) / 2 * r);
    if (r < 1 && D > 0) D = 0;
    if (r > 1 && D < 0) D = 0;
    document_.top = 0;
    document_.left = D + static_cast<int>(m);
    document_.right = document_.left + static_cast<int>(pw * r);
  } else {
    // The width limits. A page of 9600 by 6400 on a sheet of 4800 by 6400 gives r = 0.5 and a
    // height of 3200. With physical heights of 6600 for both and a vertical margin of 200, A is
    // 1650, D comes to 50 and is cut to 0, so top is 1650 and bottom 4850.
    r = R / pw;
    const int A = static_cast<int>(PH - physH * r) >> 1;
    const double m = std::min<double>(A, B - ph * r);
    int D = static_cast<int>(vertical / 2 - (physH - ph) / 2 * r);
    if (r > 1 && D < 0) D = 0;
    if (r < 1 && D > 0) D = 0;
    document_.left = 0;
    document_.top = D + static_cast<int>(m);
    document_.bottom = document_.top + static_cast<int>(ph * r);
  }
  return r;
}

// Places the page from its own geometry record and leaves the factor in scale_. A booklet keeps
// its cell's left and top, because the fit works inside one half of the sheet.
void CEMFPlay::ApplyResize(double horizontal, double vertical, DWORD pageNumber, int cell) {
  const bool booklet = data_->IsBookletJob();
  if (!booklet) document_.left = document_.top = 0;
  // Pages count from 1 and records from 0. A page of 0 or one past the table returns with
  // document_ as it stands.
  const size_t at = size_t(pageNumber - 1) * kPageGeometryRecordSize;
  if (pageNumber == 0 || at + kPageGeometryRecordSize > data_->pageGeometry.size()) return;
  JXConstBlock r(data_->pageGeometry.data() + at, kPageGeometryRecordSize);
  const LONG pw = r.I32(0), ph = r.I32(4), paper = r.I32(24);
  const float physW = r.F32(16), physH = r.F32(20);
  // This page is already on the target paper. A factor of 1.0 tells ComputeCellRect to go on with
  // the ordinary cell layout.
  if (booklet && static_cast<DWORD>(paper) == data_->Info(JobInfo::ReducePaper)) {
    scale_ = 1.0;
    return;
  }
  // Without page sizes the rectangle grows to the whole sheet. The extents are last-pixel
  // positions, so one is added to make right and bottom exclusive; the fit functions then return
  // 1.0 and leave it so.
  if (pw == 0 && ph == 0) {
    document_.right += 1;
    document_.bottom += 1;
    document_.left = document_.top = 0;
  }
  if (!data_->Info(JobInfo::ReduceRequested)) {
    // A percentage counts only from 25 to 400, or to 1000 for large format, and 100 means actual
    // size: 450 scales a large-format page but places an ordinary one at actual size. For PdlType
    // 3 the rectangle is not scaled and only scale_ carries the factor.
    const LONG p = static_cast<LONG>(data_->Info(JobInfo::Scaling));
    const LONG top = data_->Info(JobInfo::LargeFormat) ? 1000 : 400;
    const bool valid = p != 100 && p >= 25 && p <= top;
    if (!valid)
      PlaceActualSize(pw, ph);
    else if (data_->Info(JobInfo::PdlType) != 3) {
      if (data_->Info(JobInfo::LargeFormat))
        ApplyWidthOverride(p);
      else
        PlaceScaled(pw, ph, p);
    }
    scale_ = p / 100.0;
    return;
  }
  scale_ = booklet ? FitToBookletHalf(horizontal, vertical, pw, ph, physW, physH, cell - 1)
                   : FitToPaper(horizontal, vertical, pw, ph, physW, physH);
}

// Fits a page into one half of a booklet sheet, where it lies on its side. i is the cell counted
// from 0. Each early return of 1.0 leaves document_ alone, and ComputeCellRect then lays the cell
// out in the ordinary way.
double CEMFPlay::FitToBookletHalf(double Ht, double Vt, LONG pageW, LONG pageH, float physW, float physH, int i) {
  if (!cellRotated_) return 1.0;
  double pw = pageW, ph = pageH, PWp = physW, PHp = physH;
  const bool turned = mode_ == 4 || mode_ == 5;
  // A page turned by mode 4 or 5 swaps its width and height, so that the formulas below serve both
  // cases.
  if (turned) std::swap(pw, ph), std::swap(PWp, PHp);
  if (pw <= 0 || ph <= 0) return 1.0;
  const double W = printableWidth_, H = printableHeight_, PW = physicalWidth_, PH = physicalHeight_;
  double L = document_.left, T = document_.top, R = document_.right, B = document_.bottom;
  const bool portrait = data_->currentOrientation == DMORIENT_PORTRAIT;
  // The page's height runs across the sheet and its width down it. In a portrait half of 4800 by
  // 3200, a page of 4800 by 6400 gives rx = 4800 / 6400 = 0.75 and ry = 3200 / 4800 = 0.667, so
  // wide is true and the page shrinks to 0.667.
  const double rx = portrait ? (R - L) / ph : (B - T) / pw;
  const double ry = portrait ? (B - T) / pw : (R - L) / ph;
  if (rx == 1.0 && ry == 1.0) return 1.0;
  const bool wide = rx > ry;
  const double x = wide ? ry : rx == 1.0 ? ry : rx;
  if (x == 1.0) return x;
  auto I = [](double v) { return double(static_cast<long>(v)); };
  // Truncates before halving, so half(7.9) is 3 and half(-7.9) is -3. The positions depend on
  // these integer steps although they are held as doubles.
  auto half = [](double v) { return double(static_cast<long>(v) / 2); };  // (int)(v) / 2
  const bool shift = data_->IsBookletJob() && RenderGeometry();
  const double ox = Geometry(2), oy = Geometry(3), fifth = Geometry(4), sixth = Geometry(5);
  if (wide && portrait) {  // the page's height limits, across the fold
    // h is the offset that centres the physical page, l the room left in the cell after the page
    // and a reserve of 15. An h beyond l would push the page out of the cell, so it is cut to l;
    // if the page itself does not fit, the whole sheet width is used with a quarter of the margin.
    double h = half(PW - PHp * x);
    const double l = (R - L) - 15 - ph * x;
    double o = I(Ht / 2 - (PHp - ph) / 2 * x), r = 0;
    if (h > l) {
      if (h > 0 && l < 0) L = 0, R = W, r = I(Ht * 0.25);
      else h = l;
    }
    const double V = I(Vt / 2 - (PWp - pw) / 2 * x);
    const double u = 0 < h && h < l ? std::abs(V) + I(Ht / 2) : 0;
    const double s = V < 0 ? r - V : r;
    L = x < 1 ? I(h) + s - u : L + I(h) + s;
    R = I(ph * x) + L - r;
    o = std::min(o, 0.0);
    T += o, B -= o;
  } else if (wide) {
    // The same centring and cut as above, with the axes exchanged: the offset now runs down the
    // sheet and a is the inset across it.
    double l = half(PH - 15 - PWp * x);
    const double o = (B - T) - 15 - pw * x;
    double t = I(Vt / 2 - (PWp - pw) / 2 * x), a = I(Ht / 2 - (PHp - ph) / 2 * x), u = 0;
    if (l > o) {
      if (l > 0 && o < 0) T = 0, B = H, u = I(Vt * 0.25);
      else l = o;
    }
    t = std::max(t, 0.0);
    const double v = 0 < l && l < o ? t + I(Vt / 2) : 0;
    T = x > 1 ? t + v + I(l) + u : T + u + t + I(l);
    B = u + I(pw * x) + T;
    a = std::max(a, 0.0);
    L += a, R -= a;
  } else if (portrait) {
    // The halves lie one above the other, so centring is within PH / 2.
    double m = half(I(PH / 2) - 15 - PWp * x);
    const double r = (B - T) - 15 - pw * x;
    double u = I(Vt / 2 - (PWp - pw) / 2 * x), a = I(Ht / 2 - (PHp - ph) / 2 * x), v = 0;
    if (m > r) {
      if (m > 0 && r < 0) {
        v = I(Vt * 0.25);
        if (i != 0) T = 0;
        else B = H;
      } else {
        m = r;
      }
    }
    const double w = 0 < m && m < r ? std::abs(u) + I(Vt / 2) : 0;
    u = std::max(u, 0.0);
    const double M = I(m);
    // In the forward order cell 1 is the lower half and cell 2 the upper. The second is therefore
    // measured down from T, the first up from B.
    if (i != 0) {
      T = x > 1 ? w + u + M + v : T + v + u + M;
      B = v + I(pw * x) + T;
      if (shift) T -= sixth + oy, B -= oy + 2 * sixth;
    } else {
      B = x > 1 ? H + v - M - w - u : B + v - M - u;
      T = B - I(pw * x) - v;
      if (shift) T += sixth + oy, B = B - 2 * sixth + oy;
    }
    a = std::max(a, 0.0);
    // Across the sheet both sides take the same inset, measured from the full width and not from
    // the cell.
    L = a, R = W - a;
  } else {
    // For a turned page the fold's term takes the page's own physical width.
    const double bw = turned ? PHp : PWp;
    double m = half(I(PW / 2) - 15 - PHp * x);
    const double r = (R - L) - 15 - ph * x;
    double b = I(Vt / 2 - (bw - pw) / 2 * x);
    const double V = I(Ht / 2 - (PHp - ph) / 2 * x);
    double u = 0;
    if (m > r) {
      if (m > 0 && r < 0) L = 0, R = W, u = I(Ht * 0.25);
      else m = r;
    }
    const double w = 0 < m && m < r ? std::abs(V) + I(Ht / 2) : 0;
    const double M = I(m), s = V < 0 ? u - V : u;
    // Here the halves lie side by side: the second cell is measured back from R, the first forward
    // from L.
    if (i != 0) {
      R = x < 1 ? W + w - M - u + std::min(V, 0.0) : R - (s + M);
      L = u + R - I(ph * x);
      if (shift) L += ox + fifth, R += ox + 2 * fifth;
    } else {
      L = x < 1 ? M + s - w : L + s + M;
      R = I(ph * x) + L - u;
      if (shift) L -= 2 * fifth, R += fifth;
    }
    b = std::min(b, 0.0);
    T = b, B = H - b;
  }
  // Written only at the end, so every calculation above reads the cell as it was on entry.
  document_ = RECT{static_cast<LONG>(L), static_cast<LONG>(T), static_cast<LONG>(R), static_cast<LONG>(B)};
  return x;
}

// Computes the rectangle of one cell on a sheet of n pages, in device units, together with border_
// and cellRotated_. Cells count from 1. Returns 0 when the device reports no size or resolution,
// for an n without a layout, or for a cell outside 1 to n.
int CEMFPlay::ComputeCellRect(CData* d, int n, DWORD pageNumber, int cell) {
  namespace J = JobInfo;
  LONG X = GetDeviceCaps(dc_, LOGPIXELSX), Y = GetDeviceCaps(dc_, LOGPIXELSY);
  if (X == 0 || Y == 0) return 0;
  // With unequal resolutions, x values are multiplied by the y resolution and y values by the x
  // resolution, so both axes share one unit. At 600 by 1200 dpi, 8 inches are 4800 * 1200 =
  // 5760000 across and 9600 * 600 = 5760000 down. Without this the aspect fit would distort the
  // page. A single page needs no such fit.
  if (n == 1 || X == Y) X = Y = 1;
  // The last pixel's position, one less than the count.
  LONG H = (GetDeviceCaps(dc_, DESKTOPVERTRES) - 1) * X;
  LONG W = (GetDeviceCaps(dc_, DESKTOPHORZRES) - 1) * Y;
  const LONG PW = GetDeviceCaps(dc_, PHYSICALWIDTH) * Y;
  const LONG PH = GetDeviceCaps(dc_, PHYSICALHEIGHT) * X;
  if (PW == 0 || PH == 0) return 0;
  document_ = RECT{W, H, W, H};
  double horizontal = PW - W, vertical = PH - H;
  cellRotated_ = FALSE;
  // Sent before the Geometry reads below, which take their values from the answer buffer.
  d->SendRenderEscape(static_cast<int>(JX_ESC_GET_PAGE_GEOMETRY - kJXEscapeBase));
  const bool render = RenderGeometry();
  const LONG ox = Geometry(2), oy = Geometry(3), fifth = Geometry(4), sixth = Geometry(5);
  if (render) {
    W = Geometry(0);
    H = Geometry(1);
    // The offset of one side, doubled, stands for the margins of both sides, to match the PW - W
    // used otherwise.
    horizontal = 2.0 * ox;
    vertical = 2.0 * oy;
    if (n != 1) document_ = RECT{W, H, W, H};
  }
  printableWidth_ = W;
  printableHeight_ = H;
  physicalWidth_ = PW;
  physicalHeight_ = PH;
  JXBlock block(d->imageWatermarkBlock.data(), d->imageWatermarkBlock.size());
  block.SetI32(kBlockSheetSizes, W);
  block.SetI32(kBlockSheetSizes + 4, H);
  block.SetI32(kBlockSheetSizes + 8, PW);
  block.SetI32(kBlockSheetSizes + 12, PH);
  const bool booklet = d->IsBookletJob();
  // A single page needs no grid: it is resized from its own record or takes the whole sheet. The +
  // 1 turns the last-pixel extents into exclusive edges.
  if (n == 1) {
    if (d->Info(J::Reduce) && !booklet) {
      ApplyResize(horizontal, vertical, pageNumber, cell);
      return 1;
    }
    document_ = render ? RECT{ox - fifth, oy - sixth, PW - fifth - ox, PH - sixth - oy} : RECT{0, 0, W + 1, H + 1};
    return 1;
  }
  // C columns by R rows, with f and e as the width and height of a cell. For 2 and 6 pages the
  // longer side of the sheet takes the larger count.
  int C = 0, R = 0;
  LONG f = 0, e = 0;
  switch (n) {
    case 2:
      if (W > H) C = 2, R = 1, f = LONG(W * 0.5), e = H;
      else C = 1, R = 2, f = W, e = LONG(H * 0.5);
      break;
    case 4: C = R = 2, f = LONG(W * 0.5), e = LONG(H * 0.5); break;
    case 6:
      if (W > H) C = 3, R = 2, f = W / 3, e = LONG(H * 0.5);
      else C = 2, R = 3, f = LONG(W * 0.5), e = H / 3;
      break;
    case 9: C = R = 3, f = W / 3, e = H / 3; break;
    case 16: C = R = 4, f = LONG(W * 0.25), e = LONG(H * 0.25); break;
    default: return 0;
  }
  if (cell < 1 || cell > n) return 0;
  const bool large = d->Info(J::LargeFormat) != 0;
  // A page is turned when its cell lies the other way from the sheet. On a portrait sheet of 5100
  // by 6600, two pages give cells of 5100 by 3300, which are turned; four give 2550 by 3300, which
  // are not.
  if (!large) cellRotated_ = (PW < PH) ? (f >= e) : (f < e);
  block.SetU32(kBlockCellRotated, cellRotated_ ? 1 : 0);
  // The cell's place in the sequence: rows top to bottom (each left to
  // right), or for turned cells columns left to right (each bottom to top);
  // a page turned by 180 degrees takes the sequence backwards.
  bool backwards = mode_ == 3 || mode_ == 5;
  const bool columns = !large && cellRotated_;
  if (large && (n == 2 || n == 6)) backwards = false;
  const int i = cell - 1;
  const int k = backwards ? n - 1 - i : i;
  int col = 0, row = 0;
  if (columns) {
    // Six turned pages on a portrait sheet use C = 2 and R = 3: cell 1 is column 0, row 2, and
    // cell 4 has k = 3, which gives column 1, row 2, the foot of the second column.
    col = k / R;
    row = R - 1 - k % R;
  } else {
    col = k % C;
    row = k / C;
  }
  // Each edge comes from its own fraction of the sheet rather than from adding f or e, so
  // neighbours share exactly the same edge and the last cell ends at W or H.
  document_.left = LONG(W * (double(col) / C));
  document_.right = LONG(W * (double(col + 1) / C));
  document_.top = LONG(H * (double(row) / R));
  document_.bottom = LONG(H * (double(row + 1) / R));
  // Booklet gutter.
  if (booklet && cellRotated_) {
    if (render) {
      // On a portrait sheet in forward order, cell 1 is the lower half and gives up its top, cell
      // 2 the upper half and gives up its bottom: in both cases the edge at the fold.
      if (i % 2) document_.bottom -= oy;
      else document_.top += oy;
    }
    if (d->Info(J::GeometryKind) == 2) {
      const LONG step = (i % 2) ? sixth - oy : sixth;
      document_.top += step;
      document_.bottom += step;
    }
    if (render) {
      document_.left += ox - fifth;
      document_.right += ox - fifth;
      document_.top += oy - sixth;
      document_.bottom += oy - sixth;
    }
  }
  auto setBorder = [&] {
    // Divided back to device units here, since border_ is not part of the final division. Inset by
    // 10 so that the frame stays inside the cell.
    if (d->noBorders == 0)
      border_ = RECT{document_.left / Y + 10, document_.top / X + 10, document_.right / Y - 10, document_.bottom / X - 10};
  };
  if (d->Info(J::Reduce) && !d->HasCustomScaling() && booklet) {
    ApplyResize(horizontal, vertical, pageNumber, cell);
    setBorder();
    // A resized page is already placed. The aspect and margin steps below would shrink it a second
    // time.
    if (scale_ != 1.0) return 1;
  }
  setBorder();
  // Aspect: the page keeps the paper's proportions inside its cell.
  if (!(large && (n == 2 || n == 6))) {
    // A turned cell is measured upright by exchanging its sides. For paper of 5100 by 6600 in a
    // cell of 2400 by 3200, the full height would need a width of 2472, which is too much; the
    // width of 2400 allows a height of 3105, so 95 are spare and 47 come off top and bottom.
    const LONG cw = cellRotated_ ? e : f, ch = cellRotated_ ? f : e;
    const int need = static_cast<int>(double(PW) / PH * ch);
    LONG hs = 0, vs = 0;
    if (need < cw) hs = cw - need;
    else vs = ch - static_cast<int>(double(PH) / PW * cw);
    const LONG hl = LONG(hs * 0.5), ht = LONG(hs * -0.5), vl = LONG(vs * 0.5), vt = LONG(vs * -0.5);
    if (!cellRotated_) {
      document_.left += hl, document_.right += ht;
      document_.top += vl, document_.bottom += vt;
    } else {
      document_.top += hl, document_.bottom += ht;
      document_.left += vl, document_.right += vt;
    }
  }
  // The spooled page's own unprintable margins keep their share of the cell.
  const LONG x0 = render ? ox : GetDeviceCaps(dc_, PHYSICALOFFSETX) * Y;
  const LONG y0 = render ? oy : GetDeviceCaps(dc_, PHYSICALOFFSETY) * X;
  if (!(render && booklet)) {
    const double rm = double(PW) - x0 - W, bm = double(PH) - y0 - H;
    // Taken before any edge moves, so that both sides use the full cell. A margin of 150 on paper
    // 5100 wide takes 2400 * 150 / 5100 = 70 from a cell 2400 wide. In a turned cell the page's
    // vertical margins fall on left and right.
    const double w = document_.right - document_.left, h = document_.bottom - document_.top;
    if (!cellRotated_) {
      document_.left += LONG(w * x0 / PW);
      document_.right -= LONG(w * rm / PW);
      document_.top += LONG(h * y0 / PH);
      document_.bottom -= LONG(h * bm / PH);
    } else {
      document_.left += LONG(w * y0 / PH);
      document_.right -= LONG(w * bm / PH);
      document_.top += LONG(h * x0 / PW);
      document_.bottom -= LONG(h * rm / PW);
    }
  }
  // Undoes the common unit, giving device pixels again.
  if (X != Y) {
    document_.left /= Y;
    document_.right /= Y;
    document_.top /= X;
    document_.bottom /= X;
  }
  return 1;
}

// Builds the stamp's text from the job's record, leaves it in StampText and draws it. Returns 0
// when nothing was drawn, which StampPage answers with a second escape.
int CEMFPlay::DrawStampText(PDEVMODEW dm, DWORD pageNumber) {
  namespace J = JobInfo;
  CData& d = *data_;
  JXBlock info(d.jobInfo.data(), d.jobInfo.size());
  // 1. The font.
  const DWORD q = static_cast<DWORD>(std::max<SHORT>(dm->dmPrintQuality, 0));
  const DWORD m = q > 0 && q <= 600 ? 600 / q : 1;
  LOGFONTW lf{};
  // 48 points at the quality raised towards 600: both 300 (m = 2) and 600 (m = 1) give 600 * 48 /
  // 72 = 400, while 1200 gives 800. The minus sign asks for character height rather than cell
  // height.
  lf.lfHeight = -static_cast<LONG>(q * m * 48 / 72);
  const DWORD style = d.Info(J::StampStyle);
  lf.lfWeight = style == 1 || style == 3 ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = style == 2 || style == 3;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfOutPrecision = OUT_TT_PRECIS;  // TrueType faces first
  lf.lfPitchAndFamily = 0x17;
  const std::u16string face = info.Text(J::StampFace, 256);
  // lfFaceName holds 32 characters with its terminator, which the zeroed structure supplies.
  if (face.size() > 31) return 0;
  std::copy(face.begin(), face.end(), lf.lfFaceName);
  if (q == 300) {
    const DWORD size = d.Info(J::StampSize);
    if (d.IsBookletJob() && (style == 2 || style == 3) && (size == 1 || size == 2)) lf.lfItalic = 0;
    if (size <= 1) lf.lfHeight = -156;
  }
  HFONT font = CreateFontIndirectW(&lf);
  if (!font) return 0;
  HGDIOBJ old = SelectObject(dc_, font);
  if (!old) {
    DeleteObject(font);
    return 0;
  }
  // Every exit from here on has to pass through this: a font still selected in the DC cannot be
  // deleted.
  auto done = [&](int result) {
    SelectObject(dc_, old);
    DeleteObject(font);
    return result;
  };
  // 2-3. The text.
  StampJob job;
  job.dateOrder = static_cast<int>(d.Info(J::StampDateOrder));
  job.hour24 = d.Info(J::StampHour24) != 0;
  bool read = false;
  HANDLE printer = nullptr;
  if (d.handle && OpenPrinterW(d.handle->printerName, &printer, nullptr)) {
    JOB_INFO_2W* record = nullptr;
    if (GetJobInfoForUser(printer, d.handle->jobId, &record) && record) {
      job.user = record->pUserName ? record->pUserName : u"";
      job.document = record->pDocument ? record->pDocument : u"";
      // The spooler keeps the submission time in UTC.
      SystemTimeToTzSpecificLocalTime(nullptr, &record->Submitted, &job.submitted);
      FreeJobInfo(record);
      read = true;
    }
    ClosePrinter(printer);
  }
  char16_t computer[256] = {};
  if (GetComputerNameString(computer, 256)) job.computer = computer;
  const WatermarkTokens tokens;
  std::u16string suffix;
  // Mode 0 expands a single watermark name, other modes compose a list of items. If the job's
  // record could not be read, StampText keeps what it already held.
  if (d.Info(J::StampMode) == 0) {
    std::u16string text;
    if (read && ExpandStampToken(tokens, info.Text(J::WatermarkName, 256), job, pageNumber, &text, &suffix))
      info.SetText(J::StampText, 256, text);
  } else if (read) {
    info.SetText(J::StampText, 256, ComposeStampItems(tokens, info.Text(J::StampItems, 256), job, pageNumber));
  }
  std::u16string text = info.Text(J::StampText, 256);
  if (text.empty()) return done(0);
  // 4. Drawn at the DC's own origin: the render plug-in places it.
  XFORM saved{};
  if (!GetWorldTransform(dc_, &saved) || !ModifyWorldTransform(dc_, nullptr, MWT_IDENTITY)) return done(0);
  int result = TextOutW(dc_, 100, 100, text.c_str(), static_cast<int>(text.size()));
  // The suffix is a second text call, and the result is then that call's. StampText gets both
  // parts joined.
  if (!suffix.empty() && !job.hour24) {
    result = TextOutW(dc_, 100, 100, suffix.c_str(), static_cast<int>(suffix.size()));
    info.SetText(J::StampText, 256, text + suffix);
  }
  done(0);
  // The transform is identity at this point, so multiplying by the saved one restores it exactly.
  if (!ModifyWorldTransform(dc_, &saved, MWT_RIGHTMULTIPLY)) return 0;
  return result;
}

// Decides whether this page gets a stamp and draws it. The count is that of the expanded booklet
// if there is one, otherwise of the job; with no pages at all nothing is drawn. A force of 1
// overrides the choice of pages, but not the first-page-only setting.
int CEMFPlay::StampPage(PDEVMODEW dm, DWORD page, DWORD pageNumber, int force) {
  namespace J = JobInfo;
  CData& d = *data_;
  const bool booklet = d.IsBookletJob();
  DWORD count = booklet && d.expandedBookletPages ? d.expandedBookletPages : d.pageCount;
  if (count == 0) count = d.GetPageCount();
  if (count == 0) return 0;
  if (!d.Info(J::WatermarkFirstPageOnly)) {
    if (booklet) {
      const WatermarkTokens tokens;
      JXConstBlock info(d.jobInfo.data(), d.jobInfo.size());
      // A page number differs from page to page, so one stamp per side of the booklet is not
      // enough.
      if (tokens.IsPageNumberToken(info.Text(J::WatermarkName, 256).c_str()) ||
          StampHasPageNumber(tokens, info.Text(J::StampItems, 256)))
        force = 1;
    }
    const DWORD n = static_cast<DWORD>(std::max(1, d.pagesPerSide));
    // With two pages per side a booklet stamps pages 1, 3, 5 and so on, and also page 2 unless the
    // count leaves 3 when divided by 4: page 2 is drawn for 8 pages but not for 7.
    const bool draw = booklet ? (pageNumber % n == 1 || (count % 4 != 3 && pageNumber == 2)) : pageNumber <= count;
    if (!draw && force != 1) return 0;
  } else if (page > 1) {
    return 0;
  }
  d.SendRenderEscape(static_cast<int>(JX_ESC_UNHANDLED_3884 - kJXEscapeBase));
  const int drawn = DrawStampText(dm, pageNumber);
  if (!drawn) d.SendRenderEscape(static_cast<int>(JX_ESC_UNHANDLED_3885 - kJXEscapeBase));
  return drawn;
}

// Writes the cell's page, final rectangle and orientation into the watermark block. Returns false
// when no entry is needed or the cell is out of range, and PlayPage then skips the watermark. Has
// to run after the image shift, or the recorded place would differ from the printed one.
bool CEMFPlay::RecordCell(PDEVMODEW pageDevmode, DWORD cellPage, DWORD pageNumber, int cell, DWORD cellFlags) {
  if (!(data_->Info(JobInfo::ImageWatermark) || data_->Info(JobInfo::PdlType) == 3 || data_->pagesPerSide != 1))
    return false;
  if (cell < 1 || cell > static_cast<int>(ImageWatermarkBlock::CellCount)) return false;
  CData& d = *data_;
  JXBlock block(d.imageWatermarkBlock.data(), d.imageWatermarkBlock.size());
  // The render plug-in draws a cell's watermark only up to the block's page
  // limit: every page of the job (every position of an expanded booklet).
  DWORD count = d.pageCount ? d.pageCount : d.GetPageCount();
  count = std::max<DWORD>(count, d.expandedBookletPages);
  block.SetU32(ImageWatermarkBlock::PageLimit, count);
  const size_t at = ImageWatermarkBlock::Cells + size_t(cell - 1) * ImageWatermarkBlock::CellSize;
  const bool postScript = d.Info(JobInfo::PdlType) == 3;
  block.SetU32(at, postScript ? pageNumber : cellPage);
  block.SetI32(at + 4, document_.left);
  block.SetI32(at + 8, document_.top);
  block.SetI32(at + 12, document_.right);
  block.SetI32(at + 16, document_.bottom);
  // Orientation 1 is portrait. The step through WORD keeps a negative value from filling the upper
  // half of the field.
  block.SetU32(at + 20, static_cast<WORD>(pageDevmode ? pageDevmode->dmOrientation : 1));
  // A PostScript booklet tells which halves of the sheet hold a page, and
  // a page-number stamp which half it is drawn on.
  DWORD kind = 3;
  if (postScript && d.IsBookletJob()) {
    if (d.expandedBookletPages) kind = cellFlags;
    const WatermarkTokens tokens;
    JXConstBlock info(d.jobInfo.data(), d.jobInfo.size());
    if (tokens.IsPageNumberToken(info.Text(JobInfo::WatermarkName, 256).c_str()) ||
        StampHasPageNumber(tokens, info.Text(JobInfo::StampItems, 256)))
      kind = cell == 1 ? 1 : 2;
  }
  block.SetU32(at + 24, kind);
  return true;
}

// Needs RecordCell to have run, since DrawCellImage copies the entry it wrote. A text watermark is
// stamped here only for PdlType 3.
void CEMFPlay::WatermarkCell(PDEVMODEW pageDevmode, DWORD cellPage, DWORD pageNumber, int force, int cell) {
  namespace J = JobInfo;
  CData& d = *data_;
  if (!d.Info(J::ImageWatermark)) return;
  if (!d.Info(J::WatermarkIsImage) && d.Info(J::PdlType) == 3)
    StampPage(pageDevmode, cellPage, pageNumber, force);
  else
    DrawCellImage(cell);
  if (d.Info(J::PdlType) == 1) {
    // PCL 5 draws its watermark text with a downloaded font: a face outside
    // Latin-1 has to reach the render plug-in once per page to be loaded.
    const std::u16string text = JXConstBlock(d.jobInfo.data(), d.jobInfo.size()).Text(J::StampText, 256);
    if (std::any_of(text.begin(), text.end(), [](char16_t c) { return c > 0xFF; })) DrawFontProbe(d.pagesPerSide);
  }
}

void CEMFPlay::DrawCellImage(int cell) {
  namespace J = JobInfo;
  namespace W = ImageWatermarkBlock;
  CData& d = *data_;
  JXConstBlock info(d.jobInfo.data(), d.jobInfo.size());
  const std::u16string path = info.Text(J::WatermarkImagePath, 256);
  if (path.empty() || d.Info(J::WatermarkImagePlacement) != 1) return;
  if (cell < 1 || cell > static_cast<int>(W::CellCount)) return;
  // A block of its own: the job's image settings, the sheet values of the
  // job's block, and this cell as the only sub-page, drawn once.
  std::vector<BYTE> own(kImageWatermarkBlockSize, 0);
  JXBlock b(own.data(), own.size());
  b.SetText(W::ImagePath, 256, path);
  b.SetU32(W::Scale, d.Info(J::WatermarkImageScale));
  b.SetU32(W::Lightness, d.Info(J::WatermarkImageLightness));
  b.SetU32(W::Position, d.Info(J::WatermarkImagePosition));
  b.SetU32(W::Layering, 1);
  b.SetU32(W::PagesPerSheet, static_cast<DWORD>(std::max(1, d.pagesPerSide)));
  b.SetU32(W::Enabled, d.Info(J::WatermarkIsImage));
  b.SetU32(W::FirstPageOnly, d.Info(J::WatermarkFirstPageOnly));
  // Copies everything from SheetValues up to the first cell in one piece, which relies on
  // SheetValues lying before Cells in the block.
  std::memcpy(own.data() + W::SheetValues, d.imageWatermarkBlock.data() + W::SheetValues, W::Cells - W::SheetValues);
  // Whatever its number, the cell goes into the first slot.
  std::memcpy(own.data() + W::Cells, d.imageWatermarkBlock.data() + W::Cells + size_t(cell - 1) * W::CellSize,
              W::CellSize);
  DrawWatermarkImage(dc_, own.data());
}

std::u16string CEMFPlay::FontProbeFace() {
  if (!probeFace_.empty()) return probeFace_;
  // Stored before the lookup, so a queue that cannot be opened or a missing value leaves this
  // default, and the queue is not asked again.
  probeFace_ = u"DejaVu Sans";
  HANDLE printer = data_->OpenQueue();
  if (!printer) return probeFace_;
  char16_t face[LF_FACESIZE] = {};
  DWORD type = 0, needed = 0;
  // The size passed leaves out the last character of the zeroed buffer, so a value stored without
  // a terminator still ends. A longer value makes the call fail and the default stays.
  if (GetPrinterDataW(printer, const_cast<LPWSTR>(u"FontProbeFace"), &type, reinterpret_cast<LPBYTE>(face),
                      sizeof face - sizeof(char16_t), &needed) == ERROR_SUCCESS &&
      type == REG_SZ && face[0])
    probeFace_ = face;
  ClosePrinter(printer);
  return probeFace_;
}

// Draws a single space: it selects the font and sends it to the DC without leaving a mark.
int CEMFPlay::DrawFontProbe(int pagesPerSheet) {
  LOGFONTW lf{};
  lf.lfHeight = -10;
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfOutPrecision = OUT_TT_PRECIS;
  lf.lfPitchAndFamily = 0x17;
  // In tenths of a degree, so 270 degrees for the layouts of 2 and 6 pages.
  lf.lfEscapement = lf.lfOrientation = pagesPerSheet == 2 || pagesPerSheet == 6 ? 2700 : 0;
  const std::u16string face = FontProbeFace().substr(0, LF_FACESIZE - 1);
  std::copy(face.begin(), face.end(), lf.lfFaceName);
  HFONT font = CreateFontIndirectW(&lf);
  if (!font) return 0;
  HGDIOBJ old = SelectObject(dc_, font);
  const int result = TextOutW(dc_, 100, 100, u" ", 1);
  SelectObject(dc_, old);
  DeleteObject(font);
  return result;
}

// Prints the page enlarged n times over n by n sheets, one tile on each. Returns 0 when no tile is
// chosen, but only a failed play sets posterFailed_, which is what PlayPage goes by.
int CEMFPlay::PlayPoster(HANDLE page, PDEVMODEW dm) {
  namespace J = JobInfo;
  CData& d = *data_;
  const DWORD code = d.Info(J::TileGrid);
  // Codes 0 to 3 give grids of 2 to 5, and a larger code gives 2. Code 1 is therefore 3 by 3, with
  // 9 entries in the tile table.
  const int n = code <= 3 ? static_cast<int>(code) + 2 : 2;
  std::vector<int> tiles;
  for (int j = 1; j <= n * n; ++j)
    if (d.Info(J::TileTable + size_t(j - 1) * 4) == 1) tiles.push_back(j);
  JXBlock block(d.imageWatermarkBlock.data(), d.imageWatermarkBlock.size());
  auto lastSheet = [&] {
    block.SetU32(kBlockLastSheet, 1);
    d.SendRenderEscape(static_cast<int>(JX_ESC_SET_IMAGE_WATERMARK - kJXEscapeBase));
  };
  if (tiles.empty()) {
    // The job's end still has to be announced although no tile is printed.
    if (d.posterLastSheet) lastSheet();
    return 0;
  }
  const bool render = RenderGeometry();
  // Half an inch of paper margin when the render plug-in gives no offset.
  const LONG ox = render ? Geometry(2) / 2 : LONG(GetDeviceCaps(dc_, LOGPIXELSX) * 0.5);
  const LONG oy = render ? Geometry(3) / 2 : LONG(GetDeviceCaps(dc_, LOGPIXELSY) * 0.5);
  const LONG px = GetDeviceCaps(dc_, PHYSICALOFFSETX), py = GetDeviceCaps(dc_, PHYSICALOFFSETY);
  const LONG PW = GetDeviceCaps(dc_, PHYSICALWIDTH), PH = GetDeviceCaps(dc_, PHYSICALHEIGHT);
  const RECT r0 = document_;
  // The margin counts from the paper's edge but drawing starts at the printable area, so the
  // physical offset is taken off.
  RECT tile{r0.left + ox - px, r0.top + oy - py, 0, 0};
  const LONG rm = PW - (r0.right - r0.left) - px, bm = r0.top + PH - r0.bottom - py;
  if (dm->dmOrientation == DMORIENT_LANDSCAPE) {
    tile.right = r0.right - std::abs(ox - rm) - 2;
    tile.bottom = r0.bottom + bm - oy;
  } else {
    tile.right = r0.right + rm - ox;
    tile.bottom = r0.bottom - std::abs(oy - bm);
  }
  RECT border{tile.left - 1, tile.top - 1, tile.right + 1, tile.bottom + 1};
  RECT clip = tile;
  if (!posterPen_) posterPen_ = CreatePen(PS_DASH, 0, 0x010000);
  HGDIOBJ oldPen = posterPen_ ? SelectObject(dc_, posterPen_) : nullptr;
  HGDIOBJ oldBrush = SelectObject(dc_, GetStockObject(NULL_BRUSH));
  // Enlarging by n pushes the tile's corner away from the origin; this brings it back. With n = 2,
  // a corner at 200 and tiles 4400 wide, column 0 maps 200 to 400 - 200 = 200, and column 1 maps
  // 2400 to 4800 - 4600 = 200, so the second half starts at the same corner.
  const LONG bx = (ox - px) * (n - 1), by = (oy - py) * (n - 1);
  const LONG tw = tile.right - tile.left, th = tile.bottom - tile.top;
  const int repeat = std::max(1, d.GetSheetRepeatCount());
  int ok = 1;
  for (size_t t = 0; ok && t < tiles.size(); ++t) {
    // Tiles are numbered from 1, row by row: tile 4 of a 3 by 3 grid is column 0, row 1.
    const int col = (tiles[t] - 1) % n, row = (tiles[t] - 1) / n;
    for (int rep = 0; ok && rep < repeat; ++rep) {
      const bool first = t == 0 && rep == 0;
      const bool last = t + 1 == tiles.size() && rep + 1 == repeat;
      // The first sheet uses the page that is already open, and the last is left open. Starting or
      // ending those here as well would unbalance the caller's page calls.
      if (!first && !GdiStartPageEMF(spool_)) {
        ok = 0;
        break;
      }
      const XFORM scale{float(n), 0, 0, float(n), -float(bx + col * tw), -float(by + row * th)};
      if (!SetWorldTransform(dc_, &scale)) ok = 0;
      // Sent before the play, so the mark is in force while the last tile's sheet is drawn.
      if (ok && t + 1 == tiles.size() && d.posterLastSheet) lastSheet();
      // Fresh copies for each sheet, because the call takes non-const pointers.
      RECT target = tile, frame = border, cut = clip;
      if (ok && !GdiPlayPageEMF(spool_, page, &target, &frame, &cut)) ok = 0;
      RestoreIdentity();
      if (ok && !last && !GdiEndPageEMF(spool_, d.colorOptimization)) ok = 0;
    }
  }
  // The pen has to leave the DC, or the destructor could not delete it.
  if (oldPen) SelectObject(dc_, oldPen);
  if (oldBrush) SelectObject(dc_, oldBrush);
  posterFailed_ = !ok;
  return ok;
}

// Sets or clears the block's last-sheet mark by looking for a page beyond this sheet. The caller
// has to send the block afterwards.
void CEMFPlay::MarkLastSheet(DWORD page, int cell) {
  CData& d = *data_;
  JXBlock block(d.imageWatermarkBlock.data(), d.imageWatermarkBlock.size());
  if (cell == 1) d.collatedCopyLatch = 0;
  block.SetU32(kBlockLastSheet, 0);
  const DWORD n = static_cast<DWORD>(std::max(1, d.pagesPerSide));
  DWORD next = 0;
  // The first page of the next sheet. With n = 4, pages 5 and 8 both give 9. In reverse order both
  // give 4, and page 4 gives 0, which means nothing follows.
  if (!d.reverseOrder) next = page + 1 + (page % n ? n - page % n : 0);
  else next = page % n ? page - page % n : page - std::min(page, n);
  bool last = next == 0;
  if (!last) {
    DWORD type = 0;
    // Only "no more items" counts as the end; any other failure to get the page leaves the sheet
    // unmarked. GetLastError has to follow the call directly.
    last = !GdiGetPageHandle(spool_, next, &type) && GetLastError() == ERROR_NO_MORE_ITEMS;
  }
  if (!last) return;
  // With the processor's collation the document's last sheet is the job's
  // last only in its last copy.
  if (!d.collate || d.Info(JobInfo::SinglePageCollation)) {
    block.SetU32(kBlockLastSheet, 1);
    return;
  }
  // The latch counts a copy once even if several cells of its last sheet come through here; cell 1
  // of a sheet releases it.
  if (!d.collatedCopyLatch) {
    ++d.collatedCopyCounter;
    d.collatedCopyLatch = 1;
  }
  if (d.collatedCopyCounter == std::max<DWORD>(d.totalCopies, 1)) block.SetU32(kBlockLastSheet, 1);
}

// Plays one page into one cell and returns 0 on failure with a last error set. The order matters:
// the rectangle first, then preview scaling, rotation and image shift, then the watermark block,
// and the page itself last.
int CEMFPlay::PlayPage(HANDLE page, PDEVMODEW pageDevmode, int n, DWORD pageNumber, int cell, int mode,
                       DWORD alternatePage, int forceStamp, DWORD cellFlags) {
  namespace J = JobInfo;
  CData& d = *data_;
  ResetCellState(mode);
  // A failed call need not leave an error code, so a general one is supplied for the caller to
  // see.
  auto fail = [&] {
    RestoreIdentity();
    if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_GEN_FAILURE);
    return 0;
  };
  // Without the imaging library the page's watermark cannot be drawn: the
  // page fails rather than printing without it.
  if (!GdiplusStarted() || !pageDevmode) return fail();
  // The alternate number decides geometry, first-page and last-sheet questions; the stamp's text
  // uses pageNumber.
  const DWORD cellPage = alternatePage ? alternatePage : pageNumber;
  if (d.Info(J::GeometryFlag) || d.Info(J::GeometryFlag3) || d.Info(J::GeometryKind) == 1 ||
      d.Info(J::GeometryKind) == 2) {
    if (d.pageCount == 0 && d.GetPageCount() == 0) return fail();
  }
  if (!ComputeCellRect(&d, n, cellPage, cell)) return fail();
  RECT clip = kNoRect;
  if (d.Info(J::PdlType) == 5 && d.PreviewPass() && d.Info(J::NoPreviewScaling) == 0) {
    document_ = d.ScaleRectRounded(document_.left, document_.top, document_.right, document_.bottom);
    // An unset border is left alone, since scaling its -1 sides would make it look like a real
    // one.
    if (!IsNone(border_)) border_ = d.ScaleRect(border_.left, border_.top, border_.right, border_.bottom);
    clip = document_;
  }
  auto turnAround = [&] {
    // The sums of opposite edges make the half turn run about the cell's centre: for 100 to 500, x
    // becomes 600 - x, so the page lands in the same cell.
    return SetRotation(document_.left + document_.right, document_.top + document_.bottom, 3);
  };
  if (mode_ == 3 && !cellRotated_ && !turnAround()) return fail();
  // Modes 4 and 5 turn the page itself. In a turned cell the two turns cancel and at most a half
  // turn is left; in an upright cell the page now has to be turned.
  if (mode_ == 4 || mode_ == 5) {
    const SHORT turned = mode_ == 4 ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    if (cellRotated_) {
      if (pageDevmode->dmOrientation == turned && !turnAround()) return fail();
      cellRotated_ = FALSE;
    } else {
      cellRotated_ = TRUE;
      // Mode 1 selects the counterclockwise turn below. ComputeCellRect has already used the mode
      // for the cell order, so that is not affected.
      if (pageDevmode->dmOrientation == turned) mode_ = 1;
    }
  }
  // Taken before the image shift, so a shifted page is cut at its own cell and does not run into
  // the next.
  if (d.pagesPerSide != 1) clip = document_;
  if (cellRotated_) {
    // Starts at 0,0 with width and height exchanged; the rotation moves it into the cell. The
    // corner given is where the page's own top left has to land: bottom left for counterclockwise,
    // top right for clockwise.
    rotated_ = RECT{0, 0, document_.bottom - document_.top, document_.right - document_.left};
    const int ok = mode_ == 1 ? SetRotation(document_.left, document_.bottom, 1)
                              : SetRotation(document_.right, document_.top, 2);
    if (!ok) return fail();
  }
  // The shift is in inches: 0.25 at 600 dpi moves the page by 150.
  const LONG sx = LONG(GetDeviceCaps(dc_, LOGPIXELSX) * InfoFloat(d, J::ImageShiftX));
  const LONG sy = LONG(GetDeviceCaps(dc_, LOGPIXELSY) * InfoFloat(d, J::ImageShiftY));
  document_.left += sx, document_.right += sx;
  document_.top += sy, document_.bottom += sy;
  if (RecordCell(pageDevmode, cellPage, pageNumber, cell, cellFlags)) {
    // Sent before the watermark is drawn, so the plug-in already knows this cell's page and place.
    d.SendRenderEscape(static_cast<int>(JX_ESC_SET_IMAGE_WATERMARK - kJXEscapeBase));
    WatermarkCell(pageDevmode, cellPage, pageNumber, forceStamp, cell);
  }
  if (d.Info(J::Value6644) && d.Info(J::Value6648)) MarkLastSheet(cellPage, cell);
  // Sent again for the last-sheet mark, and for pages that recorded no cell.
  d.SendRenderEscape(static_cast<int>(JX_ESC_SET_IMAGE_WATERMARK - kJXEscapeBase));
  RECT* target = &document_;
  RECT* useClip = IsNone(clip) ? nullptr : &clip;
  if (cellRotated_) {
    target = &rotated_;
  } else if (d.pagesPerSide == 1 && d.HasCustomScaling()) {
    useClip = &clip_;
  } else if (d.Info(J::TileMode)) {
    JXBlock block(d.imageWatermarkBlock.data(), d.imageWatermarkBlock.size());
    // Takes the mark off again, or every tile's sheet would pass for the job's last.
    // posterLastSheet remembers it, and PlayPoster sets it for the final tile.
    if (block.U32(kBlockLastSheet)) {
      block.SetU32(kBlockLastSheet, 0);
      d.SendRenderEscape(static_cast<int>(JX_ESC_SET_IMAGE_WATERMARK - kJXEscapeBase));
      d.posterLastSheet = 1;
    }
    // A tile that could not be played fails the page (its result is the
    // pass's, not only the identity's).
    posterFailed_ = false;
    PlayPoster(page, pageDevmode);
    return RestoreIdentity() && !posterFailed_;
  }
  RECT border = border_;
  if (!GdiPlayPageEMF(spool_, page, target, &border, useClip)) return fail();
  return RestoreIdentity();
}

}  // namespace tovproc
