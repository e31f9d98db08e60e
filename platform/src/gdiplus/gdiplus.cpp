// GDI+ start-up, graphics objects over DCs, images, image attributes and
// drawing. A drawn image is prepared here (source rectangle, colour matrix,
// clip) and handed to the DC as one plain GDI call: AlphaBlend with
// premultiplied pixels when any pixel is translucent, StretchDIBits when all
// are opaque, so the DC's own dispatch point (and a printer's plug-in or a
// recorder behind it) sees it as any other image.
#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

#include "../gdi/gdi_internal.h"
#include "gdiplus_internal.h"
#include "win32/gdi.h"

using namespace Gdiplus;

// Holds the page unit and clip itself and leaves the DC untouched until Draw runs. The DC is
// borrowed: deleting the graphics object neither releases nor restores it.
struct Gdiplus::GpGraphics {
  HDC hdc = nullptr;
  Unit unit = UnitDisplay;
  // No value means unclipped, while a stored rectangle with no area hides everything. It is
  // converted when set, so a later change of page unit does not move it.
  std::optional<RECT> clip;  // device pixels
};

// Pixels are read as four bytes each in the order blue, green, red, alpha, top row first and
// without row padding. Colours are not premultiplied; Draw does that on its own copy.
struct Gdiplus::GpImage {
  platform::gdiplus::Pixels pixels;
};

// One slot per ColorAdjustType, indexed by the enum value, which is why the setter checks the
// range first. Drawing looks at the bitmap and default slots only.
struct Gdiplus::GpImageAttributes {
  std::optional<ColorMatrix> matrix[ColorAdjustTypeCount];
  std::optional<ColorMatrix> grey[ColorAdjustTypeCount];
  ColorMatrixFlags flags[ColorAdjustTypeCount] = {};
};

namespace {

// Guards both the token set and the counter. It is not recursive, so Started must not be called
// while it is held.
std::mutex g_lock;
std::set<ULONG_PTR> g_tokens;
ULONG_PTR g_nextToken = 0x1000;

// Start-ups nest: after two GdiplusStartup calls and one GdiplusShutdown a token is still in the
// set, and this stays true.
bool Started() {
  std::lock_guard<std::mutex> lock(g_lock);
  return !g_tokens.empty();
}

// The hook pair keeps no state: this hands out a fixed token, and the unhook ignores whatever it
// is given.
Status WINAPI HookNotification(ULONG_PTR* token) {
  if (!token) return InvalidParameter;
  *token = 1;
  return Ok;
}
VOID WINAPI UnhookNotification(ULONG_PTR) {}

// Device pixels per page unit.
double Scale(const GpGraphics* g, bool vertical) {
  int dpi = GetDeviceCaps(g->hdc, vertical ? LOGPIXELSY : LOGPIXELSX);
  // GetDeviceCaps answers 0 when it fails; 96 keeps the scale from collapsing every rectangle to
  // nothing.
  if (dpi <= 0) dpi = 96;
  switch (g->unit) {
    // On a raster display the unit is one pixel, on other devices a hundredth of an inch: at 600
    // dpi one unit becomes 6 pixels.
    case UnitDisplay: return GetDeviceCaps(g->hdc, TECHNOLOGY) == DT_RASDISPLAY ? 1.0 : dpi / 100.0;
    // A point is 1/72 inch, so 12 points at 96 dpi give 12 * 96 / 72 = 16 pixels.
    case UnitPoint: return dpi / 72.0;
    case UnitInch: return dpi;
    case UnitDocument: return dpi / 300.0;
    case UnitMillimeter: return dpi / 25.4;
    default: return 1.0;
  }
}

// Position and size are rounded separately, so equal sizes stay equal in pixels wherever they are
// placed. At a scale of 1.5, x = 1 and w = 1 give 2 to 4, where rounding the right edge itself
// would give 3. Negative sizes pass through as swapped edges.
RECT ToDevice(const GpGraphics* g, INT x, INT y, INT w, INT h) {
  const double sx = Scale(g, false), sy = Scale(g, true);
  const LONG l = static_cast<LONG>(std::lround(x * sx)), t = static_cast<LONG>(std::lround(y * sy));
  return RECT{l, t, l + static_cast<LONG>(std::lround(w * sx)), t + static_cast<LONG>(std::lround(h * sy))};
}

// Rectangles that do not meet give crossed edges, not a zero rectangle. Empty accepts that form,
// and cutting it further can only move the edges further apart, so an empty clip stays empty.
RECT Cut(const RECT& a, const RECT& b) {
  return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

bool Empty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

BYTE Clamp(double v) { return static_cast<BYTE>(std::clamp(std::lround(v * 255.0), 0L, 255L)); }

// The colour matrices of the attributes that an image's pixels take: the
// bitmap's own settings, else the default ones.
struct Matrices {
  // Both pointers reach into the attributes object, which must outlive this one. Null means the
  // pixel is left as it is.
  const ColorMatrix* m = nullptr;
  const ColorMatrix* grey = nullptr;
  ColorMatrixFlags flags = ColorMatrixFlagsDefault;
  explicit Matrices(const GpImageAttributes* attributes) {
    if (!attributes) return;
    // The colour matrix alone decides the slot, and the grey matrix and flags then come from that
    // same slot, so settings of two slots are never mixed.
    const int type = attributes->matrix[ColorAdjustTypeBitmap] ? ColorAdjustTypeBitmap : ColorAdjustTypeDefault;
    if (attributes->matrix[type]) m = &*attributes->matrix[type];
    if (attributes->grey[type]) grey = &*attributes->grey[type];
    flags = attributes->flags[type];
  }
  // The matrix one source pixel takes (null: none).
  const ColorMatrix* For(const BYTE* in) const {
    // Grey means three equal colour bytes; alpha plays no part.
    const bool isGrey = in[0] == in[1] && in[1] == in[2];
    if (isGrey && flags == ColorMatrixFlagsSkipGrays) return nullptr;
    if (isGrey && flags == ColorMatrixFlagsAltGray) return grey;
    return m;
  }
};

// One pixel through its matrix (rows are input channels, columns output
// channels, the fifth row added).
void Transform(const Matrices& ms, const BYTE* in, BYTE* o) {
  // Copying first means a pixel without a matrix keeps its exact bytes. The two buffers must not
  // overlap.
  std::copy(in, in + 4, o);
  const ColorMatrix* use = ms.For(in);
  if (!use) return;
  // Reorders the stored blue, green, red, alpha into the matrix's row order red, green, blue,
  // alpha, with a constant 1 that brings in the fifth row. For example, red 100 with m[0][0] = 1
  // and m[4][0] = 0.2 gives 0.392 + 0.2 = 0.592, stored as 151.
  const double v[5] = {in[2] / 255.0, in[1] / 255.0, in[0] / 255.0, in[3] / 255.0, 1.0};
  double r = 0, g = 0, b = 0, a = 0;
  for (int i = 0; i < 5; ++i) {
    r += v[i] * use->m[i][0];
    g += v[i] * use->m[i][1];
    b += v[i] * use->m[i][2];
    a += v[i] * use->m[i][3];
  }
  // Limits are applied only to the finished sums, so a large term may still be offset by a
  // negative one.
  o[0] = Clamp(b), o[1] = Clamp(g), o[2] = Clamp(r), o[3] = Clamp(a);
}

// The source rectangle's pixels with the attributes' colour matrix applied.
std::vector<BYTE> Prepare(const GpImage* image, const RECT& src, const GpImageAttributes* attributes,
                          bool* translucent) {
  const LONG w = src.right - src.left, h = src.bottom - src.top;
  // The result is packed to the source rectangle's width, while reading steps by the full image
  // width. The rectangle must be non-empty and inside the image.
  std::vector<BYTE> out(static_cast<size_t>(w) * h * 4);
  const Matrices ms(attributes);
  *translucent = false;
  for (LONG y = 0; y < h; ++y) {
    const BYTE* in = &image->pixels.bgra[(static_cast<size_t>(src.top + y) * image->pixels.width + src.left) * 4];
    BYTE* o = &out[static_cast<size_t>(y) * w * 4];
    for (LONG x = 0; x < w; ++x, in += 4, o += 4) {
      Transform(ms, in, o);
      // A single pixel below 255 after the matrix sends the whole image down the AlphaBlend route
      // in Draw.
      if (o[3] != 255) *translucent = true;
    }
  }
  return out;
}

// Whether any pixel of the source rectangle comes out translucent, when the
// matrices' alpha does not hang on the colour (then each source alpha value
// is worked out once); nullopt when it does.
std::optional<bool> AnyTranslucent(const GpImage* image, const RECT& src, const Matrices& ms) {
  // Column 3 feeds alpha, and rows 0 to 2 are the colours. If any of these is set, two pixels with
  // equal alpha may come out differently, and a table by alpha alone would be wrong.
  for (const ColorMatrix* use : {ms.m, ms.grey})
    if (use && (use->m[0][3] != 0 || use->m[1][3] != 0 || use->m[2][3] != 0)) return std::nullopt;
  // For each source alpha: whether it comes out translucent with the colour
  // matrix (index 0) and with the grey one (index 1, grey pixels only).
  auto translucentAlpha = [](const ColorMatrix* use, unsigned alpha) {
    if (!use) return alpha != 255;
    // Black can stand for every colour here because the colour rows add nothing to alpha. The
    // temporary Matrices keeps the default flags, so this grey pixel still takes the matrix under
    // test.
    const BYTE in[4] = {0, 0, 0, static_cast<BYTE>(alpha)};
    BYTE o[4];
    Matrices one(nullptr);
    one.m = use;
    Transform(one, in, o);
    return o[3] != 255;
  };
  bool table[2][256];
  const ColorMatrix* greyUse = ms.flags == ColorMatrixFlagsSkipGrays   ? nullptr
                               : ms.flags == ColorMatrixFlagsAltGray ? ms.grey
                                                                       : ms.m;
  // With m[3][3] = 0.5 as the only alpha term, source alpha 255 becomes 128 and is marked
  // translucent; with only m[4][3] = 1, every alpha comes out as 255 and none is.
  for (unsigned a = 0; a < 256; ++a) table[0][a] = translucentAlpha(ms.m, a), table[1][a] = translucentAlpha(greyUse, a);
  for (LONG y = src.top; y < src.bottom; ++y) {
    const BYTE* in = &image->pixels.bgra[(static_cast<size_t>(y) * image->pixels.width + src.left) * 4];
    for (LONG x = src.left; x < src.right; ++x, in += 4) {
      const bool isGrey = in[0] == in[1] && in[1] == in[2];
      // Stops at the first hit, so only a fully opaque result costs a scan of the whole rectangle.
      // The scan also covers pixels that sampling will skip; a true answer then merely picks
      // AlphaBlend, which copies opaque pixels unchanged.
      if (table[isGrey ? 1 : 0][in[3]]) return true;
    }
  }
  return false;
}

// For a memory DC that places an image's target pixels one to one (no
// scaling, turning or mirroring, whole-pixel offsets): the source pixels
// its stretch would take, with the matrix applied to those only, as a
// picture of the target's size. A large image drawn small (a watermark on a
// preview) is then worked out per target pixel, not per source pixel.
// Empty when the DC places them otherwise, the target is no smaller than the
// source, or the translucency cannot be told without working every pixel.
std::vector<BYTE> Sampled(HDC hdc, const GpImage* image, const RECT& s, const RECT& d,
                          const GpImageAttributes* attributes, bool* translucent) {
  const LONG sw = s.right - s.left, sh = s.bottom - s.top, dw = d.right - d.left, dh = d.bottom - d.top;
  // The areas are multiplied in 64 bits because 50000 by 50000 already exceeds a 32-bit LONG. An
  // empty vector can serve as the refusal signal since an accepted target has at least one pixel.
  if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0 || int64_t(dw) * dh >= int64_t(sw) * sh) return {};
  const platform::gdi::Dc* dc = platform::gdi::ToDc(hdc);
  if (!dc || dc->kind != platform::gdi::DcKind::Memory || dc->emf || !platform::gdi::TargetBitmap(dc)) return {};
  if (dc->st.layout & LAYOUT_RTL) return {};
  const XFORM& xf = dc->st.xf;
  // The offsets are compared with their floor because a fractional shift would move the pixel
  // centres and change which source pixels are taken.
  if (xf.eM11 != 1 || xf.eM22 != 1 || xf.eM12 != 0 || xf.eM21 != 0 || xf.eDx != std::floor(xf.eDx) ||
      xf.eDy != std::floor(xf.eDy))
    return {};
  const Matrices ms(attributes);
  const std::optional<bool> any = AnyTranslucent(image, s, ms);
  if (!any) return {};
  *translucent = *any;
  // The nearest source pixel of each target pixel's centre, as the stretch
  // takes it.
  auto index = [](LONG k, LONG target, LONG source) {
    // Shrinking 10 source pixels to 4 gives centres at 1.25, 3.75, 6.25 and 8.75, so pixels 1, 3,
    // 6 and 8 are taken. The clamp keeps a rounded value inside the source.
    const double f = (k + 0.5) / target;
    return std::clamp<LONG>(static_cast<LONG>(std::floor(f * source)), 0, source - 1);
  };
  std::vector<LONG> columns(static_cast<size_t>(dw));
  // Worked out once and reused for each row. The entries already include s.left, so the row
  // pointer below starts at the image's column 0.
  for (LONG x = 0; x < dw; ++x) columns[size_t(x)] = s.left + index(x, dw, sw);
  std::vector<BYTE> out(static_cast<size_t>(dw) * dh * 4);
  for (LONG y = 0; y < dh; ++y) {
    const BYTE* row = &image->pixels.bgra[static_cast<size_t>(s.top + index(y, dh, sh)) * image->pixels.width * 4];
    BYTE* o = &out[static_cast<size_t>(y) * dw * 4];
    for (LONG x = 0; x < dw; ++x, o += 4) Transform(ms, row + size_t(columns[size_t(x)]) * 4, o);
  }
  return out;
}

BITMAPINFO TopDown32(LONG w, LONG h) {
  BITMAPINFO bmi{};
  // The negative height marks the rows as top-down, matching the pixel buffers; with a positive
  // one the image would be drawn upside down. Rows of 32-bit pixels need no padding.
  bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  return bmi;
}

// Cuts the source to the image, narrows both rectangles to the clip, prepares the pixels and then
// issues one GDI call. The destination is in device pixels already. Nothing to draw counts as
// success.
Status Draw(GpGraphics* g, GpImage* image, RECT dest, RECT src, const GpImageAttributes* attributes,
            DrawImageAbort callback, VOID* callbackData) {
  src = Cut(src, RECT{0, 0, static_cast<LONG>(image->pixels.width), static_cast<LONG>(image->pixels.height)});
  if (Empty(src) || Empty(dest)) return Ok;
  // Asked once, before any pixel is worked on; a drawing under way is not interrupted.
  if (callback && callback(callbackData)) return Aborted;
  // Only the part inside the clip is handed on: the source rectangle shrinks
  // to the pixels that land in it.
  RECT visible = g->clip ? Cut(dest, *g->clip) : dest;
  if (Empty(visible)) return Ok;
  // Source pixels per device pixel. The emptiness test above keeps the divisors from being zero.
  const double fx = double(src.right - src.left) / (dest.right - dest.left);
  const double fy = double(src.bottom - src.top) / (dest.bottom - dest.top);
  RECT s = src, d = dest;
  if (g->clip && (visible.left != dest.left || visible.top != dest.top || visible.right != dest.right ||
                  visible.bottom != dest.bottom)) {
    // Rounds outward to whole source pixels, then maps those back to the destination so the scale
    // is kept. With 10 source pixels over 0 to 100 and a clip of 25 to 58, pixels 2 to 6 are taken
    // and placed at 20 to 60. Using 25 to 58 as the target would squeeze them; the DC clip trims
    // the surplus instead.
    s.left = src.left + static_cast<LONG>(std::floor((visible.left - dest.left) * fx));
    s.top = src.top + static_cast<LONG>(std::floor((visible.top - dest.top) * fy));
    s.right = src.left + static_cast<LONG>(std::ceil((visible.right - dest.left) * fx));
    s.bottom = src.top + static_cast<LONG>(std::ceil((visible.bottom - dest.top) * fy));
    d.left = dest.left + static_cast<LONG>(std::lround((s.left - src.left) / fx));
    d.top = dest.top + static_cast<LONG>(std::lround((s.top - src.top) / fy));
    d.right = dest.left + static_cast<LONG>(std::lround((s.right - src.left) / fx));
    d.bottom = dest.top + static_cast<LONG>(std::lround((s.bottom - src.top) / fy));
  }
  bool translucent = false;
  std::vector<BYTE> bits = Sampled(g->hdc, image, s, d, attributes, &translucent);
  // Sampled pixels already have the target's size, so the GDI call below copies them one to one.
  LONG sw = d.right - d.left, sh = d.bottom - d.top;
  // Sampled declined, so the whole source part is worked out and the GDI call does the scaling.
  // Prepare sets the translucent flag anew.
  if (bits.empty()) {
    bits = Prepare(image, s, attributes, &translucent);
    sw = s.right - s.left, sh = s.bottom - s.top;
  }
  BITMAPINFO bmi = TopDown32(sw, sh);
  // The pixel vectors, whose allocation can throw, are filled before this point, so an exception
  // from them cannot leave the DC with a saved state or a narrowed clip.
  const int saved = g->clip ? SaveDC(g->hdc) : 0;
  // Intersecting keeps whatever clip the DC already has and only narrows it.
  if (g->clip) IntersectClipRect(g->hdc, visible.left, visible.top, visible.right, visible.bottom);
  bool ok;
  if (!translucent) {
    // The return value is a count of scan lines, with 0 for failure, hence the comparison.
    ok = StretchDIBits(g->hdc, d.left, d.top, d.right - d.left, d.bottom - d.top, 0, 0, sw, sh, bits.data(), &bmi,
                       DIB_RGB_COLORS, SRCCOPY) > 0;
  } else {
    void* dibBits = nullptr;
    // Made from the same header as the prepared pixels, so both buffers share one layout and one
    // index serves both.
    HBITMAP dib = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &dibBits, nullptr, 0);
    HDC mem = dib ? CreateCompatibleDC(nullptr) : nullptr;
    ok = dib && mem;
    if (ok) {
      // AlphaBlend takes premultiplied pixels.
      BYTE* p = static_cast<BYTE*>(dibBits);
      for (size_t i = 0; i < bits.size(); i += 4) {
        const unsigned a = bits[i + 3];
        // Adding 127 rounds to the nearest value: 200 at alpha 128 gives (25600 + 127) / 255 =
        // 100. The result cannot exceed the alpha, as premultiplied pixels require.
        for (int k = 0; k < 3; ++k) p[i + k] = static_cast<BYTE>((bits[i + k] * a + 127) / 255);
        p[i + 3] = static_cast<BYTE>(a);
      }
      HGDIOBJ old = SelectObject(mem, dib);
      // A constant alpha of 255 leaves the per-pixel alpha as the only weight.
      ok = AlphaBlend(g->hdc, d.left, d.top, d.right - d.left, d.bottom - d.top, mem, 0, 0, sw, sh,
                      BLENDFUNCTION{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA}) != FALSE;
      // The bitmap must leave the DC before it is deleted, since DeleteObject fails on one that is
      // still selected.
      SelectObject(mem, old);
    }
    // Each handle is tested by itself, because the bitmap may exist when creating the DC failed.
    if (mem) DeleteDC(mem);
    if (dib) DeleteObject(dib);
  }
  if (saved) RestoreDC(g->hdc, saved);
  return ok ? Ok : GenericError;
}

}  // namespace

namespace Gdiplus {
extern "C" {

Status WINAPI GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output) {
  // Inserting the token may run out of memory, and the exception must not cross the C interface.
  try {
    if (!token || !input) return InvalidParameter;
    if (input->GdiplusVersion < 1 || input->GdiplusVersion > 3) return UnsupportedGdiplusVersion;
    // Without the background thread the caller must take the hooks.
    if (input->SuppressBackgroundThread && !output) return InvalidParameter;
    // The hooks are filled in whenever there is room for them, whether or not the background
    // thread is suppressed.
    if (output) {
      output->NotificationHook = HookNotification;
      output->NotificationUnhook = UnhookNotification;
    }
    // Taking the number and storing it under one lock keeps simultaneous start-ups from getting
    // the same token.
    std::lock_guard<std::mutex> lock(g_lock);
    *token = g_nextToken++;
    g_tokens.insert(*token);
    return Ok;
  } catch (...) {
    return OutOfMemory;
  }
}

VOID WINAPI GdiplusShutdown(ULONG_PTR token) {
  std::lock_guard<std::mutex> lock(g_lock);
  // An unknown or already erased token is ignored. Objects still alive are not freed here; the
  // delete and dispose calls do not test Started, so they work after shutdown too.
  g_tokens.erase(token);
}

}  // extern "C"
}  // namespace Gdiplus

extern "C" {

GpStatus WINAPI GdipCreateFromHDC(HDC hdc, GpGraphics** graphics) {
  if (!Started()) return GdiplusNotInitialized;
  if (!graphics) return InvalidParameter;
  *graphics = nullptr;
  // GetObjectType answers 0 for a handle that is no longer valid. The output has been nulled by
  // now, so the caller is not left with a stale pointer.
  if (!hdc || GetObjectType(hdc) == 0) return OutOfMemory;  // as GDI+ answers a dead DC
  try {
    *graphics = new GpGraphics{hdc, UnitDisplay, std::nullopt};
    return Ok;
  } catch (...) {
    return OutOfMemory;
  }
}

GpStatus WINAPI GdipDeleteGraphics(GpGraphics* graphics) {
  if (!graphics) return InvalidParameter;
  delete graphics;
  return Ok;
}

GpStatus WINAPI GdipSetPageUnit(GpGraphics* graphics, GpUnit unit) {
  if (!Started()) return GdiplusNotInitialized;
  if (!graphics || unit <= UnitWorld || unit > UnitMillimeter) return InvalidParameter;
  // Affects only coordinates converted from now on.
  graphics->unit = unit;
  return Ok;
}

GpStatus WINAPI GdipGetPageUnit(GpGraphics* graphics, GpUnit* unit) {
  if (!graphics || !unit) return InvalidParameter;
  *unit = graphics->unit;
  return Ok;
}

GpStatus WINAPI GdipSetClipRectI(GpGraphics* graphics, INT x, INT y, INT width, INT height, CombineMode mode) {
  if (!Started()) return GdiplusNotInitialized;
  if (!graphics) return InvalidParameter;
  RECT r = ToDevice(graphics, x, y, width, height);
  // A negative size is allowed: x = 10 with width -4 at scale 1 gives 10 to 6, turned round to 6
  // to 10. Without the swap it would count as empty.
  if (r.right < r.left) std::swap(r.left, r.right);
  if (r.bottom < r.top) std::swap(r.top, r.bottom);
  switch (mode) {
    case CombineModeReplace: graphics->clip = r; return Ok;
    // No clip counts as unlimited, so the first intersection is the rectangle itself. Disjoint
    // rectangles leave an empty clip, not an absent one.
    case CombineModeIntersect: graphics->clip = graphics->clip ? Cut(*graphics->clip, r) : r; return Ok;
    default: return NotImplemented;
  }
}

GpStatus WINAPI GdipResetClip(GpGraphics* graphics) {
  if (!graphics) return InvalidParameter;
  graphics->clip.reset();
  return Ok;
}

GpStatus WINAPI GdipGetDpiX(GpGraphics* graphics, REAL* dpi) {
  if (!graphics || !dpi) return InvalidParameter;
  *dpi = static_cast<REAL>(GetDeviceCaps(graphics->hdc, LOGPIXELSX));
  return Ok;
}

GpStatus WINAPI GdipGetDpiY(GpGraphics* graphics, REAL* dpi) {
  if (!graphics || !dpi) return InvalidParameter;
  *dpi = static_cast<REAL>(GetDeviceCaps(graphics->hdc, LOGPIXELSY));
  return Ok;
}

GpStatus WINAPI GdipLoadImageFromFile(const WCHAR* filename, GpImage** image) {
  if (!Started()) return GdiplusNotInitialized;
  if (!filename || !image) return InvalidParameter;
  *image = nullptr;
  try {
    // The smart pointer frees the image if loading fails or throws; ownership passes to the caller
    // only on Ok, and otherwise the output stays null.
    auto loaded = std::make_unique<GpImage>();
    Status s = platform::gdiplus::LoadImageFile(filename, &loaded->pixels);
    if (s == Ok) *image = loaded.release();
    return s;
  } catch (...) {
    return OutOfMemory;
  }
}

GpStatus WINAPI GdipCloneImage(GpImage* image, GpImage** clone) {
  if (!image || !clone) return InvalidParameter;
  try {
    *clone = new GpImage(*image);
    return Ok;
  } catch (...) {
    return OutOfMemory;
  }
}

GpStatus WINAPI GdipDisposeImage(GpImage* image) {
  if (!image) return InvalidParameter;
  delete image;
  return Ok;
}

GpStatus WINAPI GdipGetImageWidth(GpImage* image, UINT* width) {
  if (!image || !width) return InvalidParameter;
  *width = image->pixels.width;
  return Ok;
}

GpStatus WINAPI GdipGetImageHeight(GpImage* image, UINT* height) {
  if (!image || !height) return InvalidParameter;
  *height = image->pixels.height;
  return Ok;
}

GpStatus WINAPI GdipImageRotateFlip(GpImage* image, RotateFlipType type) {
  if (!image || type < RotateNoneFlipNone || type > Rotate270FlipX) return InvalidParameter;
  const platform::gdiplus::Pixels& in = image->pixels;
  // The low two bits count clockwise quarter turns, and the upper half of the enum range adds a
  // horizontal flip.
  const int turns = type & 3;
  const bool flip = type >= RotateNoneFlipX;
  const UINT W = in.width, H = in.height;
  platform::gdiplus::Pixels out;
  // An odd number of quarter turns swaps width and height.
  out.width = turns % 2 ? H : W;
  out.height = turns % 2 ? W : H;
  out.bgra.resize(in.bgra.size());
  for (UINT y = 0; y < out.height; ++y)
    for (UINT x = 0; x < out.width; ++x) {
      // Where the turned pixel comes from (clockwise turns), then the flip.
      const UINT tx = flip ? out.width - 1 - x : x;
      UINT sx = tx, sy = y;
      switch (turns) {
        // Works backwards from target to source. For an image 3 wide and 2 high turned once,
        // target (0, 0) reads source (0, 1): the bottom left corner moves to the top left. As tx
        // is already mirrored in the target's width, the flip acts after the turn.
        case 1: sx = y, sy = H - 1 - tx; break;
        case 2: sx = W - 1 - tx, sy = H - 1 - y; break;
        case 3: sx = W - 1 - y, sy = tx; break;
        default: break;
      }
      std::copy_n(&in.bgra[(static_cast<size_t>(sy) * W + sx) * 4], 4, &out.bgra[(static_cast<size_t>(y) * out.width + x) * 4]);
    }
  // The source is read through a reference to these same pixels, so they can be replaced only once
  // the whole result is built.
  image->pixels = std::move(out);
  return Ok;
}

GpStatus WINAPI GdipBitmapGetPixel(GpImage* image, INT x, INT y, DWORD* argb) {
  // Negative values are refused before the casts, which would otherwise turn them into large
  // unsigned numbers.
  if (!image || !argb || x < 0 || y < 0 || static_cast<UINT>(x) >= image->pixels.width ||
      static_cast<UINT>(y) >= image->pixels.height)
    return InvalidParameter;
  // Stored bytes 10, 20, 30, FF in hex are returned as 0xFF302010, with the colour not
  // premultiplied.
  const BYTE* p = &image->pixels.bgra[(static_cast<size_t>(y) * image->pixels.width + x) * 4];
  *argb = (DWORD(p[3]) << 24) | (DWORD(p[2]) << 16) | (DWORD(p[1]) << 8) | p[0];
  return Ok;
}

GpStatus WINAPI GdipCreateImageAttributes(GpImageAttributes** attributes) {
  if (!Started()) return GdiplusNotInitialized;
  if (!attributes) return InvalidParameter;
  try {
    *attributes = new GpImageAttributes();
    return Ok;
  } catch (...) {
    return OutOfMemory;
  }
}

GpStatus WINAPI GdipDisposeImageAttributes(GpImageAttributes* attributes) {
  if (!attributes) return InvalidParameter;
  delete attributes;
  return Ok;
}

GpStatus WINAPI GdipSetImageAttributesColorMatrix(GpImageAttributes* attributes, ColorAdjustType type, BOOL enable,
                                                  const ColorMatrix* colorMatrix, const ColorMatrix* grayMatrix,
                                                  ColorMatrixFlags flags) {
  if (!attributes || type < ColorAdjustTypeDefault || type >= ColorAdjustTypeCount ||
      flags < ColorMatrixFlagsDefault || flags > ColorMatrixFlagsAltGray)
    return InvalidParameter;
  // Clears this slot only. Once the bitmap slot is cleared, drawing falls back to the default
  // slot. The flags stay behind but have no effect without matrices.
  if (!enable) {
    attributes->matrix[type].reset();
    attributes->grey[type].reset();
    return Ok;
  }
  // Tested before anything is written, so a refused call leaves the earlier settings whole.
  if (!colorMatrix || (flags == ColorMatrixFlagsAltGray && !grayMatrix)) return InvalidParameter;
  // The matrices are stored by value, so the caller's own may go away after the call.
  attributes->matrix[type] = *colorMatrix;
  if (grayMatrix) attributes->grey[type] = *grayMatrix;
  attributes->flags[type] = flags;
  return Ok;
}

GpStatus WINAPI GdipDrawImageRectRectI(GpGraphics* graphics, GpImage* image, INT dstx, INT dsty, INT dstwidth,
                                       INT dstheight, INT srcx, INT srcy, INT srcwidth, INT srcheight, GpUnit srcUnit,
                                       const GpImageAttributes* attributes, DrawImageAbort callback,
                                       VOID* callbackData) {
  if (!Started()) return GdiplusNotInitialized;
  if (!graphics || !image) return InvalidParameter;
  if (srcUnit != UnitPixel) return NotImplemented;
  // A destination of zero size is let through, and Draw then answers Ok without drawing.
  if (srcwidth <= 0 || srcheight <= 0 || dstwidth < 0 || dstheight < 0) return NotImplemented;  // no mirroring
  try {
    return Draw(graphics, image, ToDevice(graphics, dstx, dsty, dstwidth, dstheight),
                RECT{srcx, srcy, srcx + srcwidth, srcy + srcheight}, attributes, callback, callbackData);
  } catch (...) {
    return OutOfMemory;
  }
}

GpStatus WINAPI GdipDrawImageRectI(GpGraphics* graphics, GpImage* image, INT x, INT y, INT width, INT height) {
  // Tested here because the image's size is read before the call; the graphics pointer is left to
  // the called function.
  if (!image) return InvalidParameter;
  return GdipDrawImageRectRectI(graphics, image, x, y, width, height, 0, 0, static_cast<INT>(image->pixels.width),
                                static_cast<INT>(image->pixels.height), UnitPixel, nullptr, nullptr, nullptr);
}

GpStatus WINAPI GdipDrawImageI(GpGraphics* graphics, GpImage* image, INT x, INT y) {
  if (!Started()) return GdiplusNotInitialized;
  if (!graphics || !image) return InvalidParameter;
  // At the image's own size: 96 pixels an inch.
  const RECT at = ToDevice(graphics, x, y, 0, 0);
  // Only the position goes through the page unit; the size depends on the DC's resolution. An
  // image 300 pixels wide becomes 600 device pixels at 192 dpi.
  const LONG w = static_cast<LONG>(std::lround(image->pixels.width * GetDeviceCaps(graphics->hdc, LOGPIXELSX) / 96.0));
  const LONG h = static_cast<LONG>(std::lround(image->pixels.height * GetDeviceCaps(graphics->hdc, LOGPIXELSY) / 96.0));
  try {
    // Goes straight to Draw since the rectangle is in device pixels; GdipDrawImageRectRectI would
    // scale it by the page unit again.
    return Draw(graphics, image, RECT{at.left, at.top, at.left + w, at.top + h},
                RECT{0, 0, static_cast<LONG>(image->pixels.width), static_cast<LONG>(image->pixels.height)}, nullptr,
                nullptr, nullptr);
  } catch (...) {
    return OutOfMemory;
  }
}

}  // extern "C"
