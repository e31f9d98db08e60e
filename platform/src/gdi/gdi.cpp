// GDI: printer, information and memory device contexts with pens, brushes,
// fonts and bitmaps. Every drawing call of a DC passes the dispatch point of
// its kind (Dispatch below) in logical coordinates, before the DC's world
// transform is applied, so a recorder can sit at that seam. The printer DC
// then hands the call to the render core's DDI (the plug-in's hooks or the
// core's raster); the memory DC draws on its bitmap. Text is shaped through
// fontconfig and FreeType and rasterised by cairo, or drawn with the
// fixed-metric test font.
#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cstddef>
#include <map>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "emf_recorder.h"
#include "platform/despooler.h"
#include "platform/emf_spool.h"
#include "platform/gdi_trace.h"
#include "platform/text.h"
#include "platform/unidrv_host.h"
#include "win32/gdi.h"
#include "win32/modules.h"
#include "win32/registry.h"
#include "win32/strings.h"
#include "win32/resources.h"
#include "win32/spooler.h"
#include "gdi_internal.h"

namespace platform::gdi {

// Both sides are raised to at least 1, so a request for 0 by 0 still yields a bitmap with one
// pixel. The pixel memory is held by own and bits points into it, so own must not be resized while
// someone may still use bits.
std::shared_ptr<Bitmap> NewBitmap(LONG w, LONG h, int bpp, bool topDown, BYTE fill) {
  auto b = std::make_shared<Bitmap>();
  b->width = std::max<LONG>(w, 1);
  b->height = std::max<LONG>(h, 1);
  b->bpp = bpp;
  // Rows are padded to four bytes, as DIB rows are: 3 pixels at 24 bits take 9 bytes and get a
  // stride of 12. At 32 bits the rounding changes nothing.
  b->stride = ((b->width * bpp / 8) + 3) & ~3;
  b->topDown = topDown;
  b->own.assign(static_cast<size_t>(b->stride) * b->height, fill);
  b->bits = b->own.data();
  return b;
}

// Sets the size and the fill byte but takes no pixel memory and leaves bits alone; Make fills the
// rows in when pixels are first asked for. With 32 bits a pixel the stride is a multiple of four
// without rounding.
std::shared_ptr<Bitmap> NewDeferredBitmap(LONG w, LONG h, BYTE fill) {
  auto b = std::make_shared<Bitmap>();
  b->width = std::max<LONG>(w, 1);
  b->height = std::max<LONG>(h, 1);
  b->bpp = 32;
  b->stride = b->width * 4;
  b->deferred = true;
  b->fill = fill;
  return b;
}

// Gives a deferred bitmap its pixels. It is const, and casts that away, because a mere reader may
// be the first to need them. One mutex serves every bitmap, so two threads that ask at once make
// the rows a single time. The release store comes after the fill, so a thread that loads bits with
// acquire order sees filled rows.
void Bitmap::Make() const {
  static std::mutex making;
  std::lock_guard<std::mutex> lock(making);
  auto& self = const_cast<Bitmap&>(*this);
  // Another thread may have made the pixels while this one waited for the lock. Assigning own
  // again would wipe whatever has been drawn since.
  if (std::atomic_ref<BYTE*>(self.bits).load(std::memory_order_acquire)) return;
  self.own.assign(static_cast<size_t>(stride) * height, fill);
  std::atomic_ref<BYTE*>(self.bits).store(self.own.data(), std::memory_order_release);
}

// Guards the two sets below and g_adopted. A handle is the address of its object, and membership
// in a set is what tells a live handle from a stale or foreign value. The mutex is not recursive,
// so ToDc, ToObj, AddObj and AddDc must not be called while it is held.
std::mutex g_lock;
std::set<void*> g_dcs;
std::set<void*> g_objs;

// The stock objects live in one static array, filled on the first call whichever thread makes it.
// The address of an entry is its handle, so comparing pointers is enough to recognise one. The
// result is null for an index out of range and for one that has no object here.
GdiObj* Stock(int i) {
  static GdiObj objs[18];
  static std::once_flag once;
  std::call_once(once, [] {
    auto brush = [](int i, COLORREF c, bool null) {
      objs[i].type = OBJ_BRUSH;
      objs[i].color = c;
      objs[i].null = null;
    };
    brush(WHITE_BRUSH, 0xFFFFFF, false);
    brush(LTGRAY_BRUSH, 0xC0C0C0, false);
    brush(GRAY_BRUSH, 0x808080, false);
    brush(DKGRAY_BRUSH, 0x404040, false);
    brush(BLACK_BRUSH, 0x000000, false);
    brush(NULL_BRUSH, 0, true);
    objs[WHITE_PEN] = {OBJ_PEN, true, 0xFFFFFF, false, 1, {}, nullptr};
    objs[BLACK_PEN] = {OBJ_PEN, true, 0x000000, false, 1, {}, nullptr};
    objs[NULL_PEN] = {OBJ_PEN, true, 0, true, 1, {}, nullptr};
    for (int f : {SYSTEM_FONT, DEFAULT_GUI_FONT}) {
      objs[f].type = OBJ_FONT;
      // A negative height is the em, so EmPixels gives 13 for these two fonts at scale 1.
      objs[f].font.lfHeight = -13;
      objs[f].font.lfWeight = FW_NORMAL;
      std::u16string face = u"Sans";
      std::copy(face.begin(), face.end(), objs[f].font.lfFaceName);
    }
    objs[DEFAULT_PALETTE].type = OBJ_PAL;
    // The mark makes DeleteObject report success and leave the object alone; these entries were
    // not made with new and must not be deleted.
    for (auto& o : objs) o.stock = true;
  });
  // Entries that were not filled in still have type 0, which is how a gap in the numbering is told
  // from an object.
  return (i >= 0 && i < 18 && objs[i].type) ? &objs[i] : nullptr;
}

// Looks the value up without touching the memory behind it, so a stale handle gives null instead
// of a read of freed memory. The lock ends with the lookup: the caller must see to it that no
// other thread deletes the DC while it works on it.
Dc* ToDc(HDC h) {
  std::lock_guard<std::mutex> lock(g_lock);
  return g_dcs.count(h) ? reinterpret_cast<Dc*>(h) : nullptr;
}

// Bitmaps of LoadBitmapW become GDI bitmaps the first time a GDI call meets
// their handle; they stay under that handle until DeleteObject.
std::map<HGDIOBJ, GdiObj*> g_adopted;

// Turns a resource DIB of 1, 4, 8, 24 or 32 bits into a top-down bitmap of 32 bits a pixel, or
// returns null. The header, the rows and the colour table are measured against the sizes of their
// buffers before a pixel is read.
std::shared_ptr<Bitmap> BitmapFromResource(const platform::ResourceDib& dib) {
  const BITMAPINFOHEADER* h = dib.info.size() >= sizeof(BITMAPINFOHEADER)
                                  ? reinterpret_cast<const BITMAPINFOHEADER*>(dib.info.data())
                                  : nullptr;
  const int bits = dib.bitCount;
  if (!h || dib.width <= 0 || dib.height == 0 || (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32))
    return nullptr;
  const LONG width = dib.width, height = std::abs(dib.height);
  // Source rows are padded to 32 bits: 33 pixels of 4 bits are 132 bits, so a row takes 5 words or
  // 20 bytes.
  const size_t srcStride = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
  if (dib.bits.size() < srcStride * static_cast<size_t>(height)) return nullptr;
  const size_t paletteAt = h->biSize;
  // A header that names no colour count has a full table, 16 entries for 4 bits and 256 for 8. The
  // table follows the header, so its place is found from biSize, not from the size of the
  // structure.
  const size_t colours = bits <= 8 ? (h->biClrUsed ? h->biClrUsed : (1u << bits)) : 0;
  if (bits <= 8 && dib.info.size() < paletteAt + colours * 4) return nullptr;
  auto b = NewBitmap(width, height, 32, true, 0);
  for (LONG y = 0; y < height; ++y) {
    // A positive height means the bottom row comes first. With a height of 3, output row 0 is read
    // from stored row 2; a negative height is read in order.
    const uint8_t* row = dib.bits.data() + srcStride * static_cast<size_t>(dib.height > 0 ? height - 1 - y : y);
    BYTE* out = b->Row(y);
    for (LONG x = 0; x < width; ++x) {
      const uint8_t* px;
      if (bits >= 24) {
        px = row + x * (bits / 8);
      } else {
        const size_t bit = static_cast<size_t>(x) * bits;
        // The leftmost pixel sits in the highest bits of its byte. At 4 bits, pixel 1 starts at
        // bit 4, so the shift is 8 - 4 - 4 = 0 and the mask 15 takes the low half of the byte.
        const unsigned index = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
        // The table may be shorter than the depth allows. An index beyond it has no colour to
        // read, so the pixel stays black as NewBitmap filled it.
        if (index >= colours) continue;
        px = dib.info.data() + paletteAt + index * 4;
      }
      // Palette entries and true-colour pixels both store blue, green, red, so one copy serves
      // both. The fourth byte stays 0, whatever the source held there.
      out[x * 4] = px[0], out[x * 4 + 1] = px[1], out[x * 4 + 2] = px[2];
    }
  }
  return b;
}

// Finds the object of a handle: first among the stock objects, then among those created here, then
// among the adopted resource bitmaps. A handle unknown to all three is tried as a resource bitmap
// and adopted. The conversion runs without the lock, so a large picture does not hold up other
// threads.
GdiObj* ToObj(HGDIOBJ h) {
  for (int i = 0; i < 18; ++i)
    if (Stock(i) == h) return Stock(i);
  {
    std::lock_guard<std::mutex> lock(g_lock);
    if (g_objs.count(h)) return static_cast<GdiObj*>(h);
    auto it = g_adopted.find(h);
    if (it != g_adopted.end()) return it->second;
  }
  std::shared_ptr<const platform::ResourceDib> dib = platform::DibFromBitmap(h);
  if (!dib) return nullptr;
  std::shared_ptr<Bitmap> bitmap = BitmapFromResource(*dib);
  if (!bitmap) return nullptr;
  auto* o = new GdiObj;
  o->type = OBJ_BITMAP;
  o->bitmap = std::move(bitmap);
  std::lock_guard<std::mutex> lock(g_lock);
  // Two threads may have converted the same handle at once. The first to insert wins and the
  // other's object is dropped, so both callers get the same one and drawing into it is seen by
  // both.
  auto [it, inserted] = g_adopted.emplace(h, o);
  if (!inserted) delete o;
  return it->second;
}

// Puts a new object under the handle lookup. ToObj does not know an object before this, and from
// here on the set's entry has to go before the object is deleted.
HGDIOBJ AddObj(GdiObj* o) {
  std::lock_guard<std::mutex> lock(g_lock);
  g_objs.insert(o);
  return o;
}

// Selects stock objects so that pen, brush and font are never null at the start. The drawing and
// recording code reads st.pen, st.brush and st.font without testing them.
void InitState(Dc* dc) {
  dc->st.pen = Stock(BLACK_PEN);
  dc->st.brush = Stock(WHITE_BRUSH);
  dc->st.font = Stock(SYSTEM_FONT);
}

// The state is filled in before the DC enters the set, because from then on another thread can
// find it through ToDc.
HDC AddDc(Dc* dc) {
  InitState(dc);
  std::lock_guard<std::mutex> lock(g_lock);
  g_dcs.insert(dc);
  return reinterpret_cast<HDC>(dc);
}

// ---- Transforms ----
POINT Apply(const XFORM& xf, double x, double y) {
  // Points are row vectors, so eM21 carries y into x. With eM11 = 2 and eDx = 10 the point (5, 0)
  // lands at x = 20. Halves are rounded away from zero.
  return POINT{static_cast<LONG>(std::lround(x * xf.eM11 + y * xf.eM21 + xf.eDx)),
               static_cast<LONG>(std::lround(x * xf.eM12 + y * xf.eM22 + xf.eDy))};
}

// The device rectangle covering a logical rectangle.
RECT ApplyRect(const XFORM& xf, LONG l, LONG t, LONG r, LONG b) {
  // All four corners are needed because a turn moves the extremes to other corners. A quarter turn
  // with eM12 = 1 and eM21 = -1 takes the box 0, 0, 10, 20 to -20, 0, 0, 10. The result has its
  // edges in order even when the input's were swapped.
  POINT p[4] = {Apply(xf, l, t), Apply(xf, r, t), Apply(xf, l, b), Apply(xf, r, b)};
  RECT out{p[0].x, p[0].y, p[0].x, p[0].y};
  for (const POINT& q : p) {
    out.left = std::min(out.left, q.x);
    out.top = std::min(out.top, q.y);
    out.right = std::max(out.right, q.x);
    out.bottom = std::max(out.bottom, q.y);
  }
  return out;
}

// Tells whether a picture needs more than being stretched into its device box. ApplyRect puts
// edges in order, so a mirrored box looks like a plain one; a caller that cares about mirroring
// has to ask for it with the second argument.
bool TurnsImages(const XFORM& xf, bool mirrors) {
  return xf.eM12 != 0 || xf.eM21 != 0 || (mirrors && (xf.eM11 < 0 || xf.eM22 < 0));
}

// The length of a logical unit of height on the device. Taking both terms keeps it right under a
// turn: eM21 = -2 with eM22 = 0 still gives 2, and 3 with 4 gives 5.
double ScaleY(const XFORM& xf) { return std::sqrt(double(xf.eM21) * xf.eM21 + double(xf.eM22) * xf.eM22); }

// Rectangles that do not meet give one whose left exceeds its right, or its top its bottom. That
// form is left as it is and counts as empty, so users must compare with less than and not subtract
// the edges blindly.
RECT Intersect(const RECT& a, const RECT& b) {
  return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
}

// ---- Fonts ----
bool IsTestFont(const LOGFONTW& lf) { return std::u16string(lf.lfFaceName) == TOV_TEST_FONT_FACE; }

// A height of 0 asks for the default, taken as 16. A height of -13 at scale 2 gives an em of 26
// pixels.
double EmPixels(const LOGFONTW& lf, double scale) {
  double h = std::abs(lf.lfHeight) ? std::abs(lf.lfHeight) : 16;
  // A positive height is the cell (ascent plus descent plus leading); the
  // em is taken as the same here, which holds for the test font.
  return h * scale;
}

// One library for the process, opened on first use. A failure is remembered as null and not tried
// again, so users test for null before they open a face.
FT_Library FreeType() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l)) l = nullptr;
    return l;
  }();
  return lib;
}

// Fontconfig reads its configuration files and font caches when the first
// face is matched, a few milliseconds. A printer DC starts that reading on a
// thread of its own while the driver sets the DC up, and the first match
// waits for it instead of reading them again.
class FontconfigWarmup {
 public:
  // Later calls do nothing, so opening several printer DCs starts one thread at most. The flag is
  // set before the thread is made, and stays set if that fails.
  void Start() {
    std::lock_guard<std::mutex> lock(lock_);
    if (started_) return;
    started_ = true;
    try {
      thread_ = std::thread([] { FcInit(); });
    } catch (...) {
      // No thread: the first match reads the configuration itself.
    }
  }
  // Setting the flag here keeps a later Start from launching a thread whose work the match has by
  // then done itself. Joining under the lock makes a second matching thread wait too, instead of
  // going on while the configuration is half read.
  void Wait() {
    std::lock_guard<std::mutex> lock(lock_);
    started_ = true;
    if (thread_.joinable()) thread_.join();
  }
  // Destroying a thread that is still joinable would end the process, so a warm-up that nobody
  // waited for is joined at exit.
  ~FontconfigWarmup() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::mutex lock_;
  bool started_ = false;
  std::thread thread_;
};

FontconfigWarmup& Warmup() {
  static FontconfigWarmup warmup;
  return warmup;
}

// The file (and face index in it) fontconfig offers for a LOGFONT. The
// faces the machine lists are its TrueType and OpenType ones, so a face is
// taken from those: where the best match is another kind of file (a Type 1
// copy of the same family, say), the best-ranked TrueType or OpenType
// candidate stands in, and the other kind only when the machine has no
// such face at all.
bool MatchFontFile(const LOGFONTW& lf, std::string* file, int* index) {
  Warmup().Wait();
  std::string family = platform::ToUtf8(lf.lfFaceName);
  FcPattern* pattern = FcPatternCreate();
  // Without a family the pattern carries just weight and slant, and fontconfig's substitution
  // supplies a default family.
  if (!family.empty()) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  // Weights fall into two classes here: 700 and above ask for bold and anything lighter for
  // regular. FontFace builds its cache key with the same division, so the two have to change
  // together.
  FcPatternAddInteger(pattern, FC_WEIGHT, lf.lfWeight >= FW_BOLD ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, lf.lfItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  // Fontconfig expects both substitutions before a match: first the configuration's rules, such as
  // aliases for family names, then defaults for what the pattern still leaves open.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  // CFF is the format name of OpenType faces with PostScript outlines. A pattern without a format
  // is treated as another kind of file.
  auto outlines = [](FcPattern* font) {
    FcChar8* format = nullptr;
    if (FcPatternGetString(font, FC_FONTFORMAT, 0, &format) != FcResultMatch || !format) return false;
    const std::string f = reinterpret_cast<const char*>(format);
    return f == "TrueType" || f == "CFF";
  };
  // Writes the outputs only when the pattern names a file, and copies the path, since the string
  // belongs to the pattern and goes with it. A pattern without a face index means the first face
  // in the file.
  auto take = [&](FcPattern* font) {
    FcChar8* path = nullptr;
    if (FcPatternGetString(font, FC_FILE, 0, &path) != FcResultMatch || !path) return false;
    *file = reinterpret_cast<const char*>(path);
    *index = 0;
    FcPatternGetInteger(font, FC_INDEX, 0, index);
    return true;
  };
  bool found = false;
  FcResult result;
  if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
    // The format is tested before take writes anything, so a best match of the wrong kind leaves
    // the outputs untouched for the candidates that follow.
    found = outlines(match) && take(match);
    if (!found) {
      // The sorted set runs from best to worst, so the first acceptable entry is the best-ranked
      // one. The loop stops there, and the set can be destroyed because take has copied the path.
      if (FcFontSet* sorted = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result)) {
        for (int i = 0; i < sorted->nfont && !found; ++i)
          found = outlines(sorted->fonts[i]) && take(sorted->fonts[i]);
        FcFontSetDestroy(sorted);
      }
      if (!found) found = take(match);
    }
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return found;
}

// The cairo face of a LOGFONT through fontconfig, or null; the caller
// releases its reference. Faces found are kept per family, weight and slant,
// since matching and opening the file costs far more than drawing a short
// text (a preview draws a page number per page).
cairo_font_face_t* FontFace(const LOGFONTW& lf) {
  // The lock is held from the lookup to the insertion, so two threads that want the same new face
  // do not both open its file.
  static std::mutex lock;
  static std::map<std::tuple<std::u16string, bool, bool>, cairo_font_face_t*> found;
  std::lock_guard<std::mutex> guard(lock);
  if (!FreeType()) return nullptr;
  // The height is not in the key because the size is set on the cairo context at each use; one
  // face serves every size. Bold and italic are reduced to yes or no, so weights 400 and 500 share
  // an entry.
  const auto key = std::make_tuple(std::u16string(lf.lfFaceName), lf.lfWeight >= FW_BOLD, lf.lfItalic != 0);
  // The map keeps a reference of its own, and the caller gets another to release.
  if (auto it = found.find(key); it != found.end()) return cairo_font_face_reference(it->second);
  std::string file;
  int index = 0;
  // A failed match is not remembered, so the next call with this font tries again.
  if (!MatchFontFile(lf, &file, &index)) return nullptr;
  cairo_font_face_t* face = nullptr;
  FT_Face ft = nullptr;
  if (!FT_New_Face(FreeType(), file.c_str(), index, &ft)) {
    // Cairo does not close the FreeType face it is handed. The user data ties the two together:
    // when the last reference to the cairo face goes, the callback closes the FreeType face, not
    // before.
    face = cairo_ft_font_face_create_for_ft_face(ft, 0);
    static cairo_user_data_key_t key;
    cairo_font_face_set_user_data(face, &key, ft, [](void* p) { FT_Done_Face(static_cast<FT_Face>(p)); });
  }
  if (face) {
    // A bounded set: the faces a process uses are few.
    if (found.size() >= 64) {
      // Emptying the map drops just the map's references. A face some caller is still drawing with
      // lives until that caller releases it.
      for (auto& entry : found) cairo_font_face_destroy(entry.second);
      found.clear();
    }
    // A new face starts with one reference, which goes to the caller; the map takes a second one.
    found.emplace(key, cairo_font_face_reference(face));
  }
  return face;
}

// Measures a font in device pixels at the given scale. The test font splits its em 80 to 20, so an
// em of 20 has an ascent of 16 and a descent of 4. A font for which no face was found is measured
// the same way, and TextWidth and RenderText fall back alike, so the three agree.
Metrics FontMetrics(const LOGFONTW& lf, double scale, cairo_font_face_t* face) {
  Metrics m;
  m.em = EmPixels(lf, scale);
  if (IsTestFont(lf) || !face) {
    m.ascent = m.em * 0.8;
    m.descent = m.em * 0.2;
    return m;
  }
  // The surface is there because cairo needs a context to measure with; nothing is drawn on it, so
  // one pixel will do.
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  cairo_t* cr = cairo_create(s);
  cairo_set_font_face(cr, face);
  cairo_set_font_size(cr, m.em);
  cairo_font_extents_t fe;
  cairo_font_extents(cr, &fe);
  m.ascent = fe.ascent;
  m.descent = fe.descent;
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  return m;
}

// The width along the line in pixels at the given scale. In the test font each UTF-16 unit is half
// an em wide, so two characters at an em of 20 give 20.
double TextWidth(const LOGFONTW& lf, double scale, cairo_font_face_t* face, const std::u16string& text) {
  double em = EmPixels(lf, scale);
  if (IsTestFont(lf) || !face) return text.size() * em / 2;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  cairo_t* cr = cairo_create(s);
  cairo_set_font_face(cr, face);
  cairo_set_font_size(cr, em);
  std::string utf8 = platform::ToUtf8(text);
  cairo_text_extents_t te;
  cairo_text_extents(cr, utf8.c_str(), &te);
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  // The advance counts leading and trailing spaces, which the width of the inked box would leave
  // out.
  return te.x_advance;
}

// Draws a line of text into an 8-bit coverage whose top row is the top of the text cell. The sides
// are rounded up and are at least 1, so an empty text still yields a valid one-column image.
Coverage RenderText(const LOGFONTW& lf, double scale, cairo_font_face_t* face, const std::u16string& text) {
  Metrics m = FontMetrics(lf, scale, face);
  Coverage c;
  c.width = std::max<LONG>(1, static_cast<LONG>(std::ceil(TextWidth(lf, scale, face, text))));
  c.height = std::max<LONG>(1, static_cast<LONG>(std::ceil(m.ascent + m.descent)));
  if (IsTestFont(lf) || !face) {
    c.stride = c.width;
    c.alpha.assign(static_cast<size_t>(c.stride) * c.height, 0);
    // Each test character is a solid bar inset by an eighth of its advance on both sides. At an em
    // of 16 the advance is 8, so the first bar covers columns 1 to 6 and rows 2 to 12.
    // GetGlyphOutlineW builds the same box and has to stay in step.
    double adv = m.em / 2;
    LONG top = static_cast<LONG>(std::lround(m.em * 0.1)), bottom = static_cast<LONG>(std::lround(m.ascent));
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == u' ') continue;
      LONG left = static_cast<LONG>(std::lround(i * adv + adv / 8));
      LONG right = static_cast<LONG>(std::lround((i + 1) * adv - adv / 8));
      for (LONG y = top; y < bottom && y < c.height; ++y)
        for (LONG x = left; x < right && x < c.width; ++x) c.alpha[static_cast<size_t>(y) * c.stride + x] = 255;
    }
    return c;
  }
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, c.width, c.height);
  cairo_t* cr = cairo_create(s);
  cairo_set_font_face(cr, face);
  cairo_set_font_size(cr, m.em);
  // Cairo places text by its baseline. Starting it one ascent down puts the top of the cell on row
  // 0.
  cairo_move_to(cr, 0, m.ascent);
  std::string utf8 = platform::ToUtf8(text);
  cairo_show_text(cr, utf8.c_str());
  // Cairo may hold drawing back; the pixels may be read directly only after a flush.
  cairo_surface_flush(s);
  // Cairo chooses its own row length, which can exceed the width. The copy takes whole rows with
  // that stride, and PaintCoverage steps by it. The data must be copied before the surface is
  // destroyed.
  c.stride = cairo_image_surface_get_stride(s);
  const BYTE* data = cairo_image_surface_get_data(s);
  c.alpha.assign(data, data + static_cast<size_t>(c.stride) * c.height);
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  return c;
}

// Blends coverage in a colour onto blue-green-red pixels.
void Blend(BYTE* px, BYTE a, COLORREF color) {
  // A COLORREF has red in its low byte, while the pixels start with blue, so the bytes are taken
  // in reverse. At 32 bits a pixel the fourth byte is left alone. Black at coverage 128 over white
  // gives 255 * 127 / 255 = 127.
  BYTE rgb[3] = {static_cast<BYTE>(color >> 16), static_cast<BYTE>(color >> 8), static_cast<BYTE>(color)};
  for (int k = 0; k < 3; ++k) px[k] = static_cast<BYTE>((px[k] * (255 - a) + rgb[k] * a) / 255);
}

// ---- The dispatch point ----
void PaintCoverage(BYTE* scan0, LONG stride, int bytes, LONG w, LONG h, const Coverage& cov, POINT at, COLORREF color,
                   const std::optional<RECT>& clip) {
  // Draws a coverage in one colour onto pixels of 1, 3 or 4 bytes. The clip is cut to the surface
  // first, so a clip or a text position partly outside cannot reach memory beyond the rows.
  RECT bounds{0, 0, w, h};
  if (clip) bounds = Intersect(bounds, *clip);
  // The coverage's rows and columns that land inside the bounds.
  const LONG y0 = std::max<LONG>(0, bounds.top - at.y), y1 = std::min<LONG>(cov.height, bounds.bottom - at.y);
  // With the text at x = -3 on a page 100 wide and a coverage 10 wide, x0 is 3 and x1 is 10: the
  // first three columns fall off the left edge. The vertical limits are found in the same way.
  const LONG x0 = std::max<LONG>(0, bounds.left - at.x), x1 = std::min<LONG>(cov.width, bounds.right - at.x);
  if (y0 >= y1 || x0 >= x1) return;
  const BYTE grey = platform::GreyLevel(GetRValue(color), GetGValue(color), GetBValue(color));
  for (LONG y = y0; y < y1; ++y) {
    const BYTE* a = cov.alpha.data() + static_cast<size_t>(y) * cov.stride;
    // The arithmetic is signed because the stride of a bottom-up surface is negative.
    BYTE* row = scan0 + static_cast<ptrdiff_t>(at.y + y) * stride;
    for (LONG x = x0; x < x1; ++x) {
      if (!a[x]) continue;
      BYTE* px = row + static_cast<ptrdiff_t>(at.x + x) * bytes;
      if (bytes == 1)
        *px = static_cast<BYTE>((*px * (255 - a[x]) + grey * a[x]) / 255);
      else
        Blend(px, a[x], color);
    }
  }
}

// Passes drawing on to the printer device, in device coordinates. It borrows the device from the
// DC and owns nothing; Dispatch makes one for a single call.
class PrinterCanvas final : public Canvas {
 public:
  explicit PrinterCanvas(platform::UnidrvDevice* d) : d_(d) {}
  bool Fill(const RECT& r, COLORREF color) override {
    return d_->Paint(RECTL{r.left, r.top, r.right, r.bottom}, color);
  }
  bool Line(POINT a, POINT b, COLORREF color) override { return d_->LineTo(a.x, a.y, b.x, b.y, color); }
  bool Text(const std::u16string& text, const RECT& bounds, COLORREF color, const Coverage& cov, POINT at,
            const std::optional<RECT>& clip) override {
    // A printer takes its glyphs whole or not at all: font smoothing is a
    // screen's, and a page's device halftones any grey it is sent. Each
    // pixel is ink where the glyph covers at least half of it.
    Coverage ink = cov;
    BYTE* alpha = ink.alpha.data();
    for (size_t i = 0, n = ink.alpha.size(); i < n; ++i) alpha[i] = alpha[i] >= 128 ? 255 : 0;
    // Where the coverage lands, so that bands it does not reach pass it by.
    RECTL area{at.x, at.y, at.x + cov.width, at.y + cov.height};
    // Only the rows are narrowed, as this area serves to pick bands; the clip's left and right
    // edges are applied when the coverage is painted. For text in rows 10 to 30 and a clip of 40
    // to 60, both edges become 40, so the area is empty and not inverted.
    if (clip) {
      area.top = std::max<LONG>(area.top, clip->top);
      area.bottom = std::max<LONG>(area.top, std::min<LONG>(area.bottom, clip->bottom));
    }
    // The coverage is drawn when the page's rows are: at once, or band by
    // band after the call when the page is drawn in bands; so the drawing
    // keeps its own copy, in the page's coordinates.
    return d_->TextOut(text, RECTL{bounds.left, bounds.top, bounds.right, bounds.bottom}, color,
                       [cov = std::move(ink), at, color, clip](platform::RasterPage& page) {
                         // The page handed in may be a band that begins at page row top. Text at
                         // row 100 on a band starting at 90 is drawn at the band's row 10. The
                         // clip below is moved by the same amount, on a copy, because the function
                         // may run once per band.
                         const POINT a{at.x, at.y - page.top};
                         std::optional<RECT> c = clip;
                         if (c) {
                           c->top -= page.top;
                           c->bottom -= page.top;
                         }
                         PaintCoverage(page.bits.data(), page.stride, page.bytesPerPixel, page.width, page.height, cov,
                                       a, color, c);
                       },
                       nullptr, 0, &area);
  }
  bool Blit(SURFOBJ* src, const RECT& t, const RECT& s) override {
    // A compressed stream takes the stretch path even when its size does not change. Pixels of
    // equal size take the plain copy, which needs just the source's corner and not a second
    // rectangle.
    const bool stream = src->iBitmapFormat == BMF_JPEG || src->iBitmapFormat == BMF_PNG;
    if (!stream && t.right - t.left == s.right - s.left && t.bottom - t.top == s.bottom - s.top)
      return d_->BitBlt(src, RECTL{t.left, t.top, t.right, t.bottom}, POINTL{s.left, s.top}, 0xCCCC);
    return d_->StretchBlt(src, RECTL{t.left, t.top, t.right, t.bottom}, RECTL{s.left, s.top, s.right, s.bottom});
  }
  bool AlphaBlend(SURFOBJ* src, const RECT& t, const RECT& s, const BLENDFUNCTION& blend,
                  const std::optional<RECT>& clip) override {
    // The device wants a clip rectangle in every case; without one the target box itself stands in
    // and cuts nothing off.
    RECT c = clip ? *clip : RECT{t.left, t.top, t.right, t.bottom};
    return d_->AlphaBlend(src, RECTL{t.left, t.top, t.right, t.bottom}, RECTL{s.left, s.top, s.right, s.bottom},
                          RECTL{c.left, c.top, c.right, c.bottom}, blend);
  }

 private:
  platform::UnidrvDevice* d_;
};

// Draws on the bitmap selected into a memory DC, mostly through the Eng functions. The bitmap is
// borrowed for one Dispatch call. Each method takes a fresh surface description from it, so
// nothing about the pixels is kept between calls.
class MemoryCanvas final : public Canvas {
 public:
  explicit MemoryCanvas(Bitmap* b) : b_(b) {}
  bool Fill(const RECT& r, COLORREF color) override {
    SURFOBJ so = b_->Surface();
    BRUSHOBJ brush{color & 0xFFFFFF, nullptr, 0};
    RECTL rl{r.left, r.top, r.right, r.bottom};
    return EngBitBlt(&so, nullptr, nullptr, nullptr, nullptr, &rl, nullptr, nullptr, &brush, nullptr, 0xF0F0);
  }
  bool Line(POINT a, POINT c, COLORREF color) override {
    SURFOBJ so = b_->Surface();
    BRUSHOBJ brush{color & 0xFFFFFF, nullptr, 0};
    return EngLineTo(&so, nullptr, &brush, a.x, a.y, c.x, c.y, nullptr, 0x0D0D);
  }
  bool Text(const std::u16string&, const RECT&, COLORREF color, const Coverage& cov, POINT at,
            const std::optional<RECT>& clip) override {
    SURFOBJ so = b_->Surface();
    // Scan zero and the signed row step come from the surface, so a bottom-up bitmap is painted
    // through the same top-down coordinates as a top-down one.
    PaintCoverage(static_cast<BYTE*>(so.pvScan0), so.lDelta, b_->bpp / 8, b_->width, b_->height, cov, at, color,
                  clip);
    return true;
  }
  bool Blit(SURFOBJ* src, const RECT& t, const RECT& s) override {
    SURFOBJ so = b_->Surface();
    RECTL tl{t.left, t.top, t.right, t.bottom}, sl{s.left, s.top, s.right, s.bottom};
    return EngStretchBlt(&so, src, nullptr, nullptr, nullptr, nullptr, nullptr, &tl, &sl, nullptr, 3);
  }
  bool AlphaBlend(SURFOBJ* src, const RECT& t, const RECT& s, const BLENDFUNCTION& blend,
                  const std::optional<RECT>& clip) override {
    SURFOBJ so = b_->Surface();
    RECTL tl{t.left, t.top, t.right, t.bottom}, sl{s.left, s.top, s.right, s.bottom};
    // The complexity says whether the bounds count: they are filled in for a rectangle clip and
    // stay zero when there is none.
    CLIPOBJ co{};
    co.iDComplexity = clip ? DC_RECT : DC_TRIVIAL;
    if (clip) co.rclBounds = RECTL{clip->left, clip->top, clip->right, clip->bottom};
    BLENDOBJ bo{blend};
    return EngAlphaBlend(&so, src, &co, nullptr, &tl, &sl, &bo);
  }

 private:
  Bitmap* b_;
};

// Picks the target for a DC's drawing. A printer DC has one only between StartPage and EndPage,
// and a memory DC only with a bitmap. Anything else, an information DC among them, gets null,
// which Dispatch reports as an invalid handle.
std::unique_ptr<Canvas> CanvasOf(Dc* dc) {
  if (dc->kind == DcKind::Printer && dc->device && dc->inPage) return std::make_unique<PrinterCanvas>(dc->device.get());
  if (dc->kind == DcKind::Memory && dc->bitmap && dc->bitmap->bitmap)
    return std::make_unique<MemoryCanvas>(dc->bitmap->bitmap.get());
  return nullptr;
}

// A DIB's bits as a surface: 24 or 32 bits a pixel only.
bool DibSurface(const BITMAPINFO* bmi, const void* bits, SURFOBJ* so) {
  const BITMAPINFOHEADER& h = bmi->bmiHeader;
  if (h.biSize >= sizeof(BITMAPINFOHEADER) && (h.biCompression == BI_JPEG || h.biCompression == BI_PNG)) {
    // A compressed image reaches the device as its stream, at the size the
    // header gives the decompressed picture.
    if (h.biWidth <= 0 || h.biHeight == 0 || !bits || h.biSizeImage == 0) return false;
    *so = SURFOBJ{};
    so->sizlBitmap = SIZEL{h.biWidth, std::abs(h.biHeight)};
    so->iBitmapFormat = h.biCompression == BI_JPEG ? BMF_JPEG : BMF_PNG;
    // A stream has no rows to step through, so the row step stays 0 and the byte count says how
    // much there is.
    so->pvBits = so->pvScan0 = const_cast<void*>(bits);
    so->cjBits = h.biSizeImage;
    so->iType = STYPE_BITMAP;
    so->fjBitmap = BMF_TOPDOWN;
    return true;
  }
  if (h.biSize < sizeof(BITMAPINFOHEADER) || (h.biBitCount != 24 && h.biBitCount != 32) ||
      (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS) || h.biWidth <= 0 || h.biHeight == 0 || !bits)
    return false;
  LONG height = std::abs(h.biHeight);
  // A row of 3 pixels at 24 bits is 9 bytes, padded to 12.
  LONG stride = ((h.biWidth * h.biBitCount / 8) + 3) & ~3;
  *so = SURFOBJ{};
  so->sizlBitmap = SIZEL{h.biWidth, height};
  so->iBitmapFormat = h.biBitCount == 32 ? BMF_32BPP : BMF_24BPP;
  so->pvBits = const_cast<void*>(bits);
  BYTE* base = static_cast<BYTE*>(const_cast<void*>(bits));
  // Surfaces are described from their top row down. In a bottom-up DIB that row is stored last:
  // with 4 rows of 12 bytes, scan zero is at byte 36 and the step is -12. No pixels are moved.
  so->pvScan0 = h.biHeight > 0 ? base + static_cast<ptrdiff_t>(height - 1) * stride : base;
  so->lDelta = h.biHeight > 0 ? -stride : stride;
  so->iType = STYPE_BITMAP;
  return true;
}

// ---- Recording (an EMF-mode printer DC) ----
int StockIndex(const GdiObj* o) {
  // The index of a stock object, found by its address, or -1 for one the application created. The
  // recorder gets the index together with the object's properties.
  for (int i = 0; i < 18; ++i)
    if (Stock(i) == o) return i;
  return -1;
}

// Copies a DC's state into the form the page recorder compares and records. Pen, brush and font
// must be set, as InitState and SelectObject see to. The clip goes in device coordinates, as the
// DC keeps it, unlike the current position.
platform::emf::DcAttributes Attributes(const DcState& st) {
  platform::emf::DcAttributes a;
  a.pen = {StockIndex(st.pen), st.pen->null, st.pen->width, st.pen->color, st.pen->style};
  a.brush = {StockIndex(st.brush), st.brush->null, st.brush->color};
  a.font = {StockIndex(st.font), st.font->font};
  a.textColor = st.textColor;
  a.bkColor = st.bkColor;
  a.bkMode = st.bkMode;
  a.graphicsMode = st.graphicsMode;
  a.rop2 = st.rop2;
  a.polyFillMode = st.polyFillMode;
  a.textAlign = st.textAlign;
  a.xf = st.xf;
  a.clip = st.clip;
  a.current = st.current;
  return a;
}

// The record functions hand two boxes to the page: the logical one for the record and the device
// one for the page's bounds. A negative width or height stays in the logical box as given, while
// DeviceBox puts its edges in order.
RECT LogicalBox(const GdiCall& c) { return RECT{c.x, c.y, c.x + c.cx, c.y + c.cy}; }
RECT DeviceBox(const Dc* dc, const GdiCall& c) { return ApplyRect(dc->st.xf, c.x, c.y, c.x + c.cx, c.y + c.cy); }

bool RecordRectangle(Dc* dc, const GdiCall& c, platform::emf::PageRecorder& page) {
  page.Rectangle(LogicalBox(c), DeviceBox(dc, c));
  return true;
}

bool RecordFill(Dc* dc, const GdiCall& c, platform::emf::PageRecorder& page) {
  page.FillRect(LogicalBox(c), c.color, DeviceBox(dc, c));
  return true;
}

// Just the operation goes along. The brush has reached the page already, because Record syncs the
// DC's attributes before it calls this.
bool RecordPatBlt(Dc* dc, const GdiCall& c, platform::emf::PageRecorder& page) {
  page.PatBlt(LogicalBox(c), c.rop, DeviceBox(dc, c));
  return true;
}

bool RecordLine(Dc* dc, const GdiCall& c, platform::emf::PageRecorder& page) {
  // The right and bottom edges of a box lie outside it, hence the added 1. A level line from (10,
  // 5) to (20, 5) gets the box 10, 5, 21, 6; without it the box would have no height.
  POINT a = Apply(dc->st.xf, c.sx, c.sy), b = Apply(dc->st.xf, c.x, c.y);
  RECT device{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x) + 1, std::max(a.y, b.y) + 1};
  page.LineTo(POINT{c.sx, c.sy}, POINT{c.x, c.y}, device);
  return true;
}

// Text with the advances of the recording device's font (or the caller's),
// and its box on the device for the page's bounds.
bool RecordText(Dc* dc, const GdiCall& c, platform::emf::PageRecorder& page) {
  // Serves TextOut and ExtTextOut. Advances are kept in logical units, measured at scale 1, so
  // that playback can apply the transform itself; the scale is used only for the device box. Three
  // advances of 10 under a scale of 2 give a box 60 wide.
  const bool ext = c.op == Op::ExtTextOut;
  const LOGFONTW& lf = dc->st.font->font;
  cairo_font_face_t* face = IsTestFont(lf) ? nullptr : FontFace(lf);
  std::vector<INT> advances = ext ? c.dx : std::vector<INT>{};
  // Without advances from the caller, each UTF-16 unit is measured by itself and rounded to a
  // whole unit. The recorded line can therefore differ slightly in length from the text measured
  // as a whole.
  if (advances.empty())
    for (char16_t ch : c.text)
      advances.push_back(static_cast<INT>(std::lround(TextWidth(lf, 1.0, face, std::u16string(1, ch)))));
  const double scale = ScaleY(dc->st.xf);
  Metrics m = FontMetrics(lf, scale, face);
  LONG width = 0;
  for (INT a : advances) width += a;
  width = std::max<LONG>(1, static_cast<LONG>(std::ceil(width * scale)));
  const LONG height = std::max<LONG>(1, static_cast<LONG>(std::ceil(m.ascent + m.descent)));
  if (face) cairo_font_face_destroy(face);
  POINT at = Apply(dc->st.xf, c.x, c.y);
  RECT device = c.text.empty() ? RECT{0, 0, 0, 0} : RECT{at.x, at.y, at.x + width, at.y + height};
  // Opaquing and clipping need a rectangle, so without one the options are dropped and the record
  // carries none.
  const UINT options = ext && c.rect ? c.options : 0;
  if (options) {
    // The opaquing or clipping rectangle is part of what the page covers.
    const RECT r = ApplyRect(dc->st.xf, c.rect->left, c.rect->top, c.rect->right, c.rect->bottom);
    // The box covers text and rectangle together. For an empty text the rectangle stands alone,
    // since the zero box would otherwise stretch the bounds to the page's corner.
    device = c.text.empty() ? r
                            : RECT{std::min(device.left, r.left), std::min(device.top, r.top),
                                   std::max(device.right, r.right), std::max(device.bottom, r.bottom)};
  }
  page.ExtTextOutW(POINT{c.x, c.y}, c.text, advances, dc->st.graphicsMode, device, options,
                   options ? &*c.rect : nullptr);
  return true;
}

bool RecordEllipse(Dc* dc, const GdiCall& c, platform::emf::PageRecorder& page) {
  page.Ellipse(LogicalBox(c), DeviceBox(dc, c));
  return true;
}

bool RecordRoundRect(Dc* dc, const GdiCall& c, platform::emf::PageRecorder& page) {
  page.RoundRect(LogicalBox(c), SIZE{c.rx, c.ry}, DeviceBox(dc, c));
  return true;
}

bool RecordArc(Dc* dc, const GdiCall& c, platform::emf::PageRecorder& page) {
  // One function serves three operations because their records differ only in type. The call must
  // carry two points, the ones that fix where the curve starts and ends.
  const DWORD type = c.op == Op::Arc     ? platform::emf::EMR_ARC
                     : c.op == Op::Chord ? platform::emf::EMR_CHORD
                                         : platform::emf::EMR_PIE;
  page.ArcRecord(type, LogicalBox(c), c.points[0], c.points[1], DeviceBox(dc, c));
  return true;
}

// The gradient's vertices as the caller gave them; its bounds on the
// device are their box.
bool RecordGradient(Dc* dc, const GdiCall& c, platform::emf::PageRecorder& page) {
  // A triangle takes three vertex numbers and a rectangle two. The numbers are checked against the
  // vertices before anything is recorded, so a bad mesh leaves the page as it was.
  const size_t per = c.options == GRADIENT_FILL_TRIANGLE ? 3 : 2;
  for (ULONG m : c.meshes)
    if (m >= c.vertices.size()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return false;
    }
  RECT device{0, 0, 0, 0};
  bool first = true;
  for (const TRIVERTEX& v : c.vertices) {
    const POINT d = Apply(dc->st.xf, v.x, v.y);
    // The first vertex sets the box outright. Starting from the zero rectangle would pull the
    // page's origin into the bounds.
    if (first) device = RECT{d.x, d.y, d.x + 1, d.y + 1};
    device = RECT{std::min(device.left, d.x), std::min(device.top, d.y), std::max(device.right, d.x + 1),
                  std::max(device.bottom, d.y + 1)};
    first = false;
  }
  // Numbers left over after the last full mesh are dropped: 7 numbers for triangles become 6,
  // which is two meshes.
  std::vector<ULONG> meshes(c.meshes.begin(), c.meshes.begin() + static_cast<ptrdiff_t>(c.meshes.size() / per * per));
  page.GradientFill(c.vertices, meshes, c.options, device);
  return true;
}

// The device box of a figure's points, for the page's bounds.
RECT DevicePointsBox(const Dc* dc, const std::vector<POINT>& points) {
  // Holds each point as one device pixel, so a level or upright line still has a box with an area.
  // An empty list gives the zero rectangle.
  RECT box{0, 0, 0, 0};
  bool first = true;
  for (const POINT& p : points) {
    POINT d = Apply(dc->st.xf, p.x, p.y);
    if (first) box = RECT{d.x, d.y, d.x + 1, d.y + 1};
    box = RECT{std::min(box.left, d.x), std::min(box.top, d.y), std::max(box.right, d.x + 1),
               std::max(box.bottom, d.y + 1)};
    first = false;
  }
  return box;
}

bool RecordPolygon(Dc* dc, const GdiCall& c, platform::emf::PageRecorder& page) {
  page.Polygon(c.points, DevicePointsBox(dc, c.points));
  return true;
}

bool RecordPolyline(Dc* dc, const GdiCall& c, platform::emf::PageRecorder& page) {
  page.Polyline(c.points, DevicePointsBox(dc, c.points));
  return true;
}

// The source of a blit as it is in memory: its rows, its order, its depth.
bool SourceBitmap(const GdiCall& c, BITMAPINFOHEADER* h, const BYTE** bits, size_t* size) {
  // The source must be a memory DC with a bitmap, since the record needs its pixels. The failure
  // sets the error here, so callers just return false.
  if (!c.source || c.source->kind != DcKind::Memory || !c.source->bitmap || !c.source->bitmap->bitmap) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  // The pixels are not copied: the pointer handed out leads into the bitmap, so the bitmap has to
  // outlive the record call that uses it.
  const Bitmap& b = *c.source->bitmap->bitmap;
  *h = BITMAPINFOHEADER{};
  h->biSize = sizeof(BITMAPINFOHEADER);
  h->biWidth = b.width;
  // The rows are passed in stored order, and the sign of the height tells the player what that
  // order is. Negative means the top row comes first.
  h->biHeight = b.topDown ? -b.height : b.height;
  h->biPlanes = 1;
  h->biBitCount = static_cast<WORD>(b.bpp);
  h->biCompression = BI_RGB;
  *bits = b.Bits();
  *size = static_cast<size_t>(b.stride) * b.height;
  return true;
}

// Serves BitBlt and StretchBlt alike; for equal sizes the two rectangles simply have the same
// extent.
bool RecordBlt(Dc* dc, const GdiCall& c, platform::emf::PageRecorder& page) {
  BITMAPINFOHEADER h;
  const BYTE* bits = nullptr;
  size_t size = 0;
  if (!SourceBitmap(c, &h, &bits, &size)) return false;
  page.Blt(LogicalBox(c), RECT{c.sx, c.sy, c.sx + c.scx, c.sy + c.scy}, c.rop, h, bits, size, DeviceBox(dc, c));
  return true;
}

// The blend function travels as its four bytes in their order.
bool RecordAlphaBlend(Dc* dc, const GdiCall& c, platform::emf::PageRecorder& page) {
  BITMAPINFOHEADER h;
  const BYTE* bits = nullptr;
  size_t size = 0;
  if (!SourceBitmap(c, &h, &bits, &size)) return false;
  // The operation goes into the low byte so that a little-endian write puts the four bytes in the
  // structure's order. Operation 0, flags 0, alpha 128 and format 1 give 0x01800000.
  const DWORD blend = DWORD{c.blend.BlendOp} | (DWORD{c.blend.BlendFlags} << 8) |
                      (DWORD{c.blend.SourceConstantAlpha} << 16) | (DWORD{c.blend.AlphaFormat} << 24);
  page.AlphaBlend(LogicalBox(c), RECT{c.sx, c.sy, c.sx + c.scx, c.sy + c.scy}, blend, h, bits, size,
                  DeviceBox(dc, c));
  return true;
}

bool RecordTransparentBlt(Dc* dc, const GdiCall& c, platform::emf::PageRecorder& page) {
  BITMAPINFOHEADER h;
  const BYTE* bits = nullptr;
  size_t size = 0;
  if (!SourceBitmap(c, &h, &bits, &size)) return false;
  page.TransparentBlt(LogicalBox(c), RECT{c.sx, c.sy, c.sx + c.scx, c.sy + c.scy}, c.key, h, bits, size,
                      DeviceBox(dc, c));
  return true;
}

// StretchDIBits: the caller's header and bits as they are, compressed
// images included.
bool RecordDibits(Dc* dc, const GdiCall& c, platform::emf::PageRecorder& page) {
  const BITMAPINFOHEADER& h = c.dib->bmiHeader;
  // The surface built here is thrown away. Building it is the test that header and bits have a
  // form the drawing path accepts too, so recorded and drawn pages refuse the same images.
  SURFOBJ probe{};
  if (!DibSurface(c.dib, c.dibBits, &probe)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // With a plain header, BI_BITFIELDS puts three colour masks of four bytes each right after it,
  // and they must travel along. A longer header holds the masks inside itself, so biSize covers
  // them.
  size_t infoSize = h.biSize + (h.biCompression == BI_BITFIELDS && h.biSize == sizeof(BITMAPINFOHEADER) ? 12 : 0);
  // A compressed image has no rows, so its size is what the header says. Otherwise it is the
  // padded row times the number of rows, whichever way up they are stored.
  size_t bitsSize = h.biCompression == BI_JPEG || h.biCompression == BI_PNG
                        ? h.biSizeImage
                        : static_cast<size_t>((h.biWidth * h.biBitCount / 8 + 3) & ~3) * std::abs(h.biHeight);
  // The source rectangle as the caller gave it: rows of a bottom-up image
  // count from its bottom.
  const LONG ySrc = h.biHeight > 0 ? h.biHeight - c.sy - c.scy : c.sy;
  page.StretchDIBits(LogicalBox(c), RECT{c.sx, ySrc, c.sx + c.scx, ySrc + c.scy}, c.rop,
                     reinterpret_cast<const BYTE*>(c.dib), infoSize, static_cast<const BYTE*>(c.dibBits), bitsSize,
                     DeviceBox(dc, c));
  return true;
}

// One entry per drawing call the recording DC takes; a call without one
// fails with ERROR_NOT_SUPPORTED.
struct RecordEntry {
  Op op;
  bool (*record)(Dc*, const GdiCall&, platform::emf::PageRecorder&);
};
const RecordEntry kRecorders[] = {
    {Op::Rectangle, RecordRectangle}, {Op::FillRect, RecordFill},  {Op::PatBlt, RecordPatBlt},
    {Op::LineTo, RecordLine},         {Op::TextOut, RecordText},   {Op::BitBlt, RecordBlt},
    {Op::StretchBlt, RecordBlt},      {Op::StretchDIBits, RecordDibits},
    {Op::Ellipse, RecordEllipse},     {Op::Polygon, RecordPolygon}, {Op::Polyline, RecordPolyline},
    {Op::AlphaBlend, RecordAlphaBlend}, {Op::ExtTextOut, RecordText},
    {Op::RoundRect, RecordRoundRect},   {Op::Arc, RecordArc},         {Op::Chord, RecordArc},
    {Op::Pie, RecordArc},               {Op::GradientFill, RecordGradient},
    {Op::TransparentBlt, RecordTransparentBlt},
};

// Records one call on the open page. A page exists only between StartPage and EndPage. Refusals
// come before Sync, so a refused call does not leave attribute records behind either.
bool Record(Dc* dc, const GdiCall& call) {
  if (!dc->page) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  // Text that moves the current position, and glyph indexes, are not
  // recorded: the page could not follow them. Nothing reaches the page.
  const bool text = call.op == Op::TextOut || call.op == Op::ExtTextOut;
  if (text && ((dc->st.textAlign & TA_UPDATECP) ||
               (call.op == Op::ExtTextOut && (call.options & ~static_cast<UINT>(ETO_OPAQUE | ETO_CLIPPED))))) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return false;
  }
  for (const RecordEntry& e : kRecorders) {
    if (e.op != call.op) continue;
    // Attribute changes are not recorded when they are made. This brings the page up to the DC's
    // present state just before the call that depends on it.
    dc->page->Sync(Attributes(dc->st));
    return e.record(dc, call, *dc->page);
  }
  SetLastError(ERROR_NOT_SUPPORTED);
  return false;
}

// Guards the callback TraceFn holds. Both are function statics, so they exist on first use even
// when another file's static initialiser calls in early.
std::mutex& TraceLock() {
  static std::mutex m;
  return m;
}
std::function<void(const platform::GdiTraceEntry&)>& TraceFn() {
  static std::function<void(const platform::GdiTraceEntry&)> fn;
  return fn;
}

// Reports a step of a printer DC to the trace callback; other DCs are not traced. The callback is
// copied under the lock and run outside it, so it may call SetGdiTrace itself without a deadlock.
// It can therefore still run once just after another thread has replaced it.
void Trace(Dc* dc, platform::GdiTraceEntry::Kind kind, const GdiCall* call) {
  if (dc->kind != DcKind::Printer) return;
  std::function<void(const platform::GdiTraceEntry&)> fn;
  {
    std::lock_guard<std::mutex> lock(TraceLock());
    fn = TraceFn();
  }
  if (!fn) return;
  platform::GdiTraceEntry e;
  e.kind = kind;
  e.dc = reinterpret_cast<HDC>(dc);
  if (call) {
    e.x = call->x;
    e.y = call->y;
    e.text = call->text;
    // The box is in logical coordinates, as the caller gave them, not where the transform puts it
    // on the page.
    e.document = RECT{call->x, call->y, call->x + call->cx, call->y + call->cy};
  }
  if (kind == platform::GdiTraceEntry::Text && dc->st.font) {
    e.face = dc->st.font->font.lfFaceName;
    e.fontHeight = dc->st.font->font.lfHeight;
    e.escapement = dc->st.font->font.lfEscapement;
  }
  fn(e);
}

// Lets ExtEscape skip the copy of its input when no one listens.
bool Tracing() {
  std::lock_guard<std::mutex> lock(TraceLock());
  return static_cast<bool>(TraceFn());
}

// Escapes reach the trace after the device answered them.
void TraceEscape(Dc* dc, int code, int inSize, const char* in, int outSize, const char* out, int result) {
  if (dc->kind != DcKind::Printer) return;
  std::function<void(const platform::GdiTraceEntry&)> fn;
  {
    std::lock_guard<std::mutex> lock(TraceLock());
    fn = TraceFn();
  }
  if (!fn) return;
  platform::GdiTraceEntry e;
  e.kind = platform::GdiTraceEntry::Escape;
  e.dc = reinterpret_cast<HDC>(dc);
  e.escape = code;
  // Input and output are copied into the entry, so a callback may keep the entry after the
  // caller's buffers are gone.
  if (in && inSize > 0) e.input.assign(in, in + inSize);
  if (out && outSize > 0) e.output.assign(out, out + outSize);
  e.result = result;
  fn(e);
}

// The one entry of every drawing call of a DC.
bool Dispatch(Dc* dc, const GdiCall& call) {
  // The trace comes first, so a text or an image is reported even when drawing it fails
  // afterwards.
  if (call.op == Op::TextOut || call.op == Op::ExtTextOut) Trace(dc, platform::GdiTraceEntry::Text, &call);
  if (call.op == Op::StretchDIBits) Trace(dc, platform::GdiTraceEntry::Image, &call);
  // An EMF-mode DC records and stops here; its device draws nothing for this call, and the raster
  // operations below are not consulted.
  if (dc->emf) return Record(dc, call);
  std::unique_ptr<Canvas> canvas = CanvasOf(dc);
  if (!canvas) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  bool drawn = false;
  // The return value says whether DispatchRaster took the call, and drawn says how it went. A call
  // it leaves alone falls to the plain cases below.
  if (DispatchRaster(dc, *canvas, call, &drawn)) return drawn;
  const DcState& st = dc->st;
  auto clipped = [&](RECT r) { return st.clip ? Intersect(r, *st.clip) : r; };
  switch (call.op) {
    case Op::Rectangle: {
      RECT r = ApplyRect(st.xf, call.x, call.y, call.x + call.cx, call.y + call.cy);
      bool ok = true;
      // The inside is filled before the outline is drawn, since the fill covers the whole box and
      // would hide the pen. A null brush or pen skips its part and still counts as success.
      if (!st.brush->null) ok = canvas->Fill(clipped(r), st.brush->color);
      if (!st.pen->null) {
        // The outline inside the rectangle, one pen width wide.
        LONG w = std::max<LONG>(1, static_cast<LONG>(std::lround(st.pen->width * ScaleY(st.xf))));
        // Four filled strips make the outline. They overlap at the corners, which does no harm
        // because they share one solid colour.
        RECT edges[4] = {{r.left, r.top, r.right, r.top + w},
                         {r.left, r.bottom - w, r.right, r.bottom},
                         {r.left, r.top, r.left + w, r.bottom},
                         {r.right - w, r.top, r.right, r.bottom}};
        // The fill stands before the test of ok, so a strip that fails does not keep the others
        // from being drawn.
        for (const RECT& e : edges) ok = canvas->Fill(clipped(e), st.pen->color) && ok;
      }
      return ok;
    }
    case Op::FillRect:
    case Op::PatBlt: {
      RECT r = ApplyRect(st.xf, call.x, call.y, call.x + call.cx, call.y + call.cy);
      // The colour is settled by then: FillRect took it from the brush it was given, and PatBlt
      // chose it from the operation or the selected brush.
      return canvas->Fill(clipped(r), call.color);
    }
    case Op::LineTo: {
      if (st.pen->null) return true;
      POINT a = Apply(st.xf, call.sx, call.sy), b = Apply(st.xf, call.x, call.y);
      return canvas->Line(a, b, st.pen->color);
    }
    case Op::TextOut: {
      const LOGFONTW& lf = st.font->font;
      double scale = ScaleY(st.xf);
      cairo_font_face_t* face = IsTestFont(lf) ? nullptr : FontFace(lf);
      Coverage cov = RenderText(lf, scale, face, call.text);
      if (face) cairo_font_face_destroy(face);
      POINT at = Apply(st.xf, call.x, call.y);
      RECT bounds{at.x, at.y, at.x + cov.width, at.y + cov.height};
      // The background goes down before the glyphs or it would cover them. Its box is the text
      // cell, so spaces get it too.
      if (st.bkMode == OPAQUE) canvas->Fill(clipped(bounds), st.bkColor);
      // The coverage keeps its own place and size and the clip is passed beside it. Cutting the
      // bounds instead would shift or shorten the glyphs.
      return canvas->Text(call.text, bounds, st.textColor, cov, at, st.clip);
    }
    case Op::BitBlt:
    case Op::StretchBlt:
    case Op::StretchDIBits: {
      SURFOBJ src{};
      if (call.op == Op::StretchDIBits) {
        if (!DibSurface(call.dib, call.dibBits, &src)) {
          SetLastError(ERROR_INVALID_PARAMETER);
          return false;
        }
      } else {
        if (!call.source || call.source->kind != DcKind::Memory || !call.source->bitmap ||
            !call.source->bitmap->bitmap) {
          SetLastError(ERROR_INVALID_HANDLE);
          return false;
        }
        src = call.source->bitmap->bitmap->Surface();
      }
      // The target is in device coordinates, after the transform, while the source stays in the
      // source bitmap's own pixels. The transform of the source DC plays no part here.
      RECT t = ApplyRect(st.xf, call.x, call.y, call.x + call.cx, call.y + call.cy);
      RECT s{call.sx, call.sy, call.sx + call.scx, call.sy + call.scy};
      if (call.rop != SRCCOPY) {
        // The source-combining operations of masks and off-screen
        // composition, between memory bitmaps of one size.
        const bool combine = call.rop == SRCAND || call.rop == SRCINVERT || call.rop == SRCPAINT;
        if (!combine || call.op == Op::StretchDIBits || dc->kind != DcKind::Memory || !dc->bitmap ||
            !dc->bitmap->bitmap || t.right - t.left != s.right - s.left || t.bottom - t.top != s.bottom - s.top) {
          SetLastError(ERROR_NOT_SUPPORTED);
          return false;
        }
        Bitmap& d = *dc->bitmap->bitmap;
        Bitmap& b = *call.source->bitmap->bitmap;
        // The area is limited to the destination bitmap and the clip, but positions are still
        // counted from the target's corner. So a target that starts off the bitmap shows the right
        // part of its source.
        RECT area = clipped(Intersect(t, RECT{0, 0, d.width, d.height}));
        for (LONG y = area.top; y < area.bottom; ++y) {
          const LONG sy = s.top + (y - t.top);
          // Where the source has no pixel, the destination keeps its own.
          if (sy < 0 || sy >= b.height) continue;
          for (LONG x = area.left; x < area.right; ++x) {
            const LONG sx = s.left + (x - t.left);
            if (sx < 0 || sx >= b.width) continue;
            BYTE* dp = d.Pixel(x, y);
            const BYTE* sp = b.Pixel(sx, sy);
            // Just the three colour bytes are combined; a fourth byte is left as it is. With
            // SRCAND a mask byte of 255 keeps the destination and 0 clears it, after which
            // SRCPAINT can put a picture into the cleared part.
            for (int k = 0; k < 3; ++k) {
              if (call.rop == SRCAND) dp[k] &= sp[k];
              else if (call.rop == SRCINVERT) dp[k] ^= sp[k];
              else dp[k] |= sp[k];
            }
          }
        }
        return true;
      }
      return canvas->Blit(&src, t, s);
    }
    default:
      break;  // the newer operations are drawn by DispatchRaster or refused there
  }
  SetLastError(ERROR_NOT_SUPPORTED);
  return false;
}

}  // namespace platform::gdi

using namespace platform::gdi;

// ---- Device contexts ----
namespace {

// The first room offered for the module's list of events; a module that
// wants more says how many, and is asked once more with that room.
constexpr UINT kFilterFirstRoom = 4;
// A ceiling on the room a module can ask for, so a wild count does not become a huge allocation.
constexpr UINT kFilterMostRoom = 256;

// Asks the module which events it wants to hear. The counts start at 0xFFFFFFFF, so a value that
// is still there shows the module did not answer. No result means no usable list, which is
// different from an empty list, where the module wants none.
std::optional<std::vector<DWORD>> QueryFilter(const DocEvents& events) {
  UINT room = kFilterFirstRoom;
  for (int attempt = 0; attempt < 2; ++attempt) {
    // The structure ends in an array of event numbers, so the buffer is sized from the array's
    // offset plus the room. It is at least the whole structure, as that may be longer than its
    // offset plus a small array.
    std::vector<BYTE> buf(std::max<size_t>(sizeof(DOCEVENT_FILTER), offsetof(DOCEVENT_FILTER, aDocEventCall) + sizeof(DWORD) * room), 0);
    auto* f = reinterpret_cast<DOCEVENT_FILTER*>(buf.data());
    f->cbSize = static_cast<UINT>(buf.size());
    f->cElementsAllocated = room;
    f->cElementsNeeded = 0xFFFFFFFF;
    f->cElementsReturned = 0xFFFFFFFF;
    events.Raise(nullptr, DOCUMENTEVENT_QUERYFILTER, 0, nullptr, static_cast<ULONG>(buf.size()), f);
    // A count above the room offered is not believed, because reading that many would run past the
    // buffer.
    if (f->cElementsReturned != 0xFFFFFFFF && f->cElementsReturned <= room)
      return std::vector<DWORD>(f->aDocEventCall, f->aDocEventCall + f->cElementsReturned);
    // A module that needs 10 is asked again with room for 10. One that needs 3 when 4 were offered
    // gains nothing from a second try, and one that wants 300 is over the ceiling.
    if (f->cElementsNeeded == 0xFFFFFFFF || f->cElementsNeeded <= room || f->cElementsNeeded > kFilterMostRoom)
      break;
    room = f->cElementsNeeded;
  }
  return std::nullopt;
}

// A copy of a DEVMODE (public part and private area), empty when it is none.
std::vector<BYTE> DevmodeBytes(const DEVMODEW* dm) {
  // The length is taken from the structure itself: dmSize for the public part and dmDriverExtra
  // for the driver's area after it. The caller must have that much memory behind the pointer. A
  // dmSize below the full structure counts as none.
  if (!dm || dm->dmSize < sizeof(DEVMODEW)) return {};
  const BYTE* p = reinterpret_cast<const BYTE*>(dm);
  return std::vector<BYTE>(p, p + dm->dmSize + dm->dmDriverExtra);
}

// The device's DEVMODE as the job carries it.
std::vector<BYTE> DeviceDevmode(platform::UnidrvDevice& device) {
  return DevmodeBytes(device.DevObj()->pPublicDM);
}

// The queue's default DEVMODE as its driver gives it; empty when there is
// none.
std::vector<BYTE> QueueDefaultDevmode(LPCWSTR device) {
  // The first call asks for the size and the second fills the buffer. The comparison is signed, so
  // a negative answer counts as a failure and does not become a huge size.
  const LONG size = DocumentPropertiesW(nullptr, nullptr, device, nullptr, nullptr, 0);
  if (size < static_cast<LONG>(sizeof(DEVMODEW))) return {};
  std::vector<BYTE> out(static_cast<size_t>(size));
  if (DocumentPropertiesW(nullptr, nullptr, device, reinterpret_cast<PDEVMODEW>(out.data()), nullptr, DM_OUT_BUFFER) !=
      1)  // IDOK
    return {};
  return out;
}

// Opens a printer or information DC. The order matters: load the configuration module, ask for its
// filter, raise the event that may change the DEVMODE, open the device with the result, register
// the DC, then tell the module. The DC's handle exists only from AddDc on, so earlier events carry
// none.
HDC OpenPrinterDc(LPCWSTR pwszDriver, LPCWSTR pwszDevice, const DEVMODEW* pdm, bool ic) {
  if (!pwszDevice) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (pdm && pdm->dmSize < sizeof(DEVMODEW)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The configuration module hears of the DC before it exists: first which
  // events it wants, then the DEVMODE it may replace.
  auto events = std::make_unique<DocEvents>();
  // The despooler's DC prints the job itself: no events, no new spool file.
  if (platform::DespoolJobId() == 0 && OpenPrinterW(pwszDevice, &events->printer, nullptr)) {
    // Only a DC of a queue that is there draws: one refused reads no fonts.
    if (!ic) Warmup().Start();
    DWORD need = 0;
    GetPrinterDriverW(events->printer, nullptr, 2, nullptr, 0, &need);
    std::vector<BYTE> info(need ? need : 1);
    if (need && GetPrinterDriverW(events->printer, nullptr, 2, info.data(), need, &need)) {
      auto* di = reinterpret_cast<DRIVER_INFO_2W*>(info.data());
      if (di->pConfigFile && *di->pConfigFile) events->module = LoadLibraryW(di->pConfigFile);
    }
    // Asked after the module is loaded, since the answer comes from it, and before the creation
    // event, whose delivery may depend on it.
    events->filter = QueryFilter(*events);
  } else {
    events->printer = nullptr;
  }
  // The event structure takes writable strings and a writable DEVMODE, so the module gets copies
  // and the caller's own data cannot be changed through them.
  std::u16string driver = pwszDriver ? pwszDriver : u"", device = pwszDevice;
  std::vector<BYTE> callerDevmode = DevmodeBytes(pdm);
  DOCEVENT_CREATEDCPRE pre{driver.data(), device.data(),
                           callerDevmode.empty() ? nullptr : reinterpret_cast<PDEVMODEW>(callerDevmode.data()),
                           ic ? TRUE : FALSE};
  PDEVMODEW returned = nullptr;
  events->Raise(nullptr, DOCUMENTEVENT_CREATEDCPRE, sizeof pre, &pre, sizeof returned, &returned);

  platform::UnidrvDeviceOptions options;
  options.printerName = pwszDevice;
  // A DEVMODE the module returns replaces the caller's; without either the
  // job prints with the queue's default, as it would when the caller passed
  // that.
  std::vector<BYTE> moduleDevmode = DevmodeBytes(returned);
  // The module's DEVMODE was copied, so it stays usable after the module frees its own in the
  // event below. Its choice comes first, then the caller's, then the queue's default.
  options.devmode = !moduleDevmode.empty() ? moduleDevmode : callerDevmode;
  if (options.devmode.empty()) options.devmode = QueueDefaultDevmode(pwszDevice);
  DWORD error = 0;
  auto unidrv = platform::UnidrvDevice::Open(options, &error);
  if (!unidrv) {
    // Closing the events' printer handle clears the thread's error: it goes
    // first, so that the caller reads why the device did not open.
    events.reset();
    SetLastError(error ? error : ERROR_INVALID_PRINTER_NAME);
    return nullptr;
  }
  auto* dc = new Dc();
  dc->kind = ic ? DcKind::Info : DcKind::Printer;
  dc->dpi = static_cast<LONG>(unidrv->GdiInfo().ulLogPixelsX);
  dc->device = std::move(unidrv);
  dc->deviceName = device;
  // The events move into the DC and live as long as it does, so every later stage of the job
  // reaches the same module and printer handle.
  dc->events = std::move(events);
  HDC hdc = AddDc(dc);
  // The module frees what it returned.
  dc->events->Raise(hdc, DOCUMENTEVENT_CREATEDCPOST, sizeof returned, &returned, 0, nullptr);
  return hdc;
}

}  // namespace

// The driver name DISPLAY asks for a screen DC and needs no device name. Exceptions end here,
// since callers of this interface expect null and an error code.
HDC WINAPI CreateDCW(LPCWSTR pwszDriver, LPCWSTR pwszDevice, LPCWSTR, const DEVMODEW* pdm) {
  if (pwszDriver && platform::EqualsNoCase(pwszDriver, u"DISPLAY")) return CreateDisplayDC();
  try {
    return OpenPrinterDc(pwszDriver, pwszDevice, pdm, false);
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

HDC WINAPI CreateICW(LPCWSTR pszDriver, LPCWSTR pszDevice, LPCWSTR, const DEVMODEW* pdm) {
  try {
    return OpenPrinterDc(pszDriver, pszDevice, pdm, true);
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

// Makes a memory DC with the resolution of the given one, or 96 dots an inch when there is none. A
// handle that is given but unknown is an error, not a request for the default.
HDC WINAPI CreateCompatibleDC(HDC hdc) {
  Dc* ref = hdc ? ToDc(hdc) : nullptr;
  if (hdc && !ref) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  auto* dc = new Dc();
  dc->kind = DcKind::Memory;
  dc->dpi = ref ? ref->dpi : 96;
  // A memory DC starts with a one-pixel bitmap, as GDI's does.
  auto* bm = new GdiObj();
  bm->type = OBJ_BITMAP;
  bm->stock = true;  // owned by the DC
  bm->bitmap = NewBitmap(1, 1, 32, true, 0);
  dc->bitmap = dc->defaultBitmap = bm;
  // The small bitmap is registered like any other, because SelectObject hands it back as the old
  // bitmap and callers select it again before they delete the DC. Its stock mark keeps
  // DeleteObject from freeing it; DeleteDC does that.
  AddObj(bm);
  return AddDc(dc);
}

BOOL WINAPI DeleteDC(HDC hdc) {
  Dc* dc = ToDc(hdc);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The module hears of it while the handle still works, since what it does in answer may use the
  // DC.
  if (dc->events) dc->events->Raise(hdc, DOCUMENTEVENT_DELETEDC, 0, nullptr, 0, nullptr);
  // A document left open is given up, not finished, so no half-made job is printed.
  if (dc->kind == DcKind::Printer && dc->inDoc) {
    if (dc->emf) dc->emf->Abort();
    else dc->device->EndDoc(true);
  }
  {
    std::lock_guard<std::mutex> lock(g_lock);
    // Leaves the lookup before it is freed, so ToDc no longer finds the handle once its memory is
    // gone. The default bitmap goes too, even when another one is selected; a bitmap the
    // application selected stays the application's.
    g_dcs.erase(dc);
    if (dc->defaultBitmap) g_objs.erase(dc->defaultBitmap);
  }
  delete dc->defaultBitmap;
  delete dc;
  return TRUE;
}

// Changes the DEVMODE of a printer DC between pages. The module is asked first and its DEVMODE, if
// it returns one, replaces the caller's. The handle stays the same on success, along with the
// selected objects and the transform.
HDC WINAPI ResetDCW(HDC hdc, const DEVMODEW* lpdm) {
  Dc* dc = ToDc(hdc);
  if (!dc || !dc->device) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // A new DEVMODE takes effect between pages only.
  if (!lpdm || lpdm->dmSize < sizeof(DEVMODEW) || dc->inPage) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::vector<BYTE> devmode = DevmodeBytes(lpdm);
  // The events take the address of a pointer to the DEVMODE, not the DEVMODE itself, hence the
  // sizes of pointers.
  PDEVMODEW asked = reinterpret_cast<PDEVMODEW>(devmode.data()), returned = nullptr;
  if (dc->events) dc->events->Raise(hdc, DOCUMENTEVENT_RESETDCPRE, sizeof asked, &asked, sizeof returned, &returned);
  std::vector<BYTE> moduleDevmode = DevmodeBytes(returned);
  if (!moduleDevmode.empty()) devmode = moduleDevmode;
  BOOL ok = dc->device->Reset(devmode);
  if (ok) {
    // The new settings may bring another resolution, which the text metrics report from this
    // field.
    dc->dpi = static_cast<LONG>(dc->device->GdiInfo().ulLogPixelsX);
    // The devmode of the pages that follow, in the spool file.
    if (dc->emf && !dc->emf->Devmode(DeviceDevmode(*dc->device))) ok = FALSE;
  }
  // Raised on failure too, because the module frees what it returned in this event.
  if (dc->events) dc->events->Raise(hdc, DOCUMENTEVENT_RESETDCPOST, sizeof returned, &returned, 0, nullptr);
  return ok ? hdc : nullptr;
}

// Answers for a DC with a device come from the driver's GDIINFO, and for other DCs from the screen
// or the selected bitmap. An index that is not listed gives 0, as does an unknown handle.
int WINAPI GetDeviceCaps(HDC hdc, int index) {
  Dc* dc = ToDc(hdc);
  if (!dc) return 0;
  if (dc->device) {
    const GDIINFO& g = dc->device->GdiInfo();
    switch (index) {
      case TECHNOLOGY: return DT_RASPRINTER;
      case HORZSIZE: return static_cast<int>(g.ulHorzSize);
      case VERTSIZE: return static_cast<int>(g.ulVertSize);
      case HORZRES: return static_cast<int>(g.ulHorzRes);
      case VERTRES: return static_cast<int>(g.ulVertRes);
      case BITSPIXEL: return static_cast<int>(g.cBitsPixel);
      case PLANES: return static_cast<int>(g.cPlanes);
      case NUMCOLORS: return -1;
      case LOGPIXELSX: return static_cast<int>(g.ulLogPixelsX);
      case LOGPIXELSY: return static_cast<int>(g.ulLogPixelsY);
      case PHYSICALWIDTH: return g.szlPhysSize.cx;
      case PHYSICALHEIGHT: return g.szlPhysSize.cy;
      case PHYSICALOFFSETX: return g.ptlPhysOffset.x;
      case PHYSICALOFFSETY: return g.ptlPhysOffset.y;
      // A printer's desktop is its printable area.
      case DESKTOPHORZRES: return static_cast<int>(g.ulHorzRes);
      case DESKTOPVERTRES: return static_cast<int>(g.ulVertRes);
      default: return 0;
    }
  }
  Bitmap* b = dc->bitmap ? dc->bitmap->bitmap.get() : nullptr;
  switch (index) {
    case TECHNOLOGY: return DT_RASDISPLAY;
    // A window's DC is the screen's as far as its device goes.
    case HORZRES: return dc->display ? kScreenWidth : b ? b->width : 0;
    case VERTRES: return dc->display ? kScreenHeight : b ? b->height : 0;
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case LOGPIXELSX:
    case LOGPIXELSY: return dc->dpi;
    default: return 0;
  }
}

// The result is the new depth of the stack, counted from 1, which RestoreDC takes as a level. An
// open page is told as well, so that the levels in the recording follow those of the DC.
int WINAPI SaveDC(HDC hdc) {
  Dc* dc = ToDc(hdc);
  if (!dc) return 0;
  if (dc->page) dc->page->SaveDC();
  dc->saved.push_back(dc->st);
  return static_cast<int>(dc->saved.size());
}

BOOL WINAPI RestoreDC(HDC hdc, int nSavedDC) {
  Dc* dc = ToDc(hdc);
  if (!dc) return FALSE;
  int count = static_cast<int>(dc->saved.size());
  // A negative number counts back from the latest save. With 3 saved, -1 means level 3 and -3
  // means level 1; 0 and anything beyond the stack are refused.
  int target = nSavedDC < 0 ? count + nSavedDC + 1 : nSavedDC;
  if (target < 1 || target > count) return FALSE;
  // The page knows just the levels saved since it began. The base passed along is the number that
  // existed before, so the page can tell a level of its own from an older one.
  if (dc->page) dc->page->RestoreDC(target, dc->pageBase);
  dc->st = dc->saved[target - 1];
  // The restored level and those above it are used up: going back to level 2 of 3 leaves one saved
  // state.
  dc->saved.resize(target - 1);
  return TRUE;
}

// ---- Documents ----
int WINAPI StartDocW(HDC hdc, const DOCINFOW* lpdi) {
  // Begins a job by one of two ways: an EMF spool job that records the pages, or the device's own
  // document. The DC keeps to that choice until the job ends, and whether dc->emf is set is what
  // tells the other calls which way it is.
  Dc* dc = ToDc(hdc);
  if (!dc || dc->kind != DcKind::Printer || dc->inDoc) {
    SetLastError(dc ? ERROR_INVALID_PRINTER_STATE : ERROR_INVALID_HANDLE);
    return SP_ERROR;
  }
  try {
    // The module may refuse the document before any job exists; its last
    // error stays.
    const DOCINFOW* info = lpdi;
    if (dc->events &&
        dc->events->Raise(hdc, DOCUMENTEVENT_STARTDOC, sizeof info, &info, 0, nullptr) == DOCUMENTEVENT_FAILURE)
      return SP_ERROR;
    std::u16string name = lpdi && lpdi->lpszDocName ? lpdi->lpszDocName : u"";
    std::u16string output = lpdi && lpdi->lpszOutput ? lpdi->lpszOutput : u"";
    const char16_t* datatype = lpdi ? lpdi->lpszDatatype : nullptr;
    DWORD jobId = 0;
    const platform::emf::SpoolKindFacts facts = platform::emf::GatherSpoolKindFacts(
        dc->events ? dc->events->printer : nullptr, dc->device->DevInfo().flGraphicsCaps, datatype);
    if (platform::emf::ChooseEmfSpooling(facts)) {
      // The device stays the information instance; its PDEV never starts
      // a document.
      dc->emf = platform::emf::SpoolJob::Start(dc->deviceName, DeviceDevmode(*dc->device), name, output);
      if (!dc->emf) return SP_ERROR;
      jobId = dc->emf->JobId();
    } else {
      if (!dc->device->StartDoc(name)) return SP_ERROR;
      jobId = dc->device->JobId();
    }
    // Set before the event that follows, so the module meets a DC that is in its document. It is
    // taken back if the module refuses.
    dc->inDoc = true;
    LONG id = static_cast<LONG>(jobId);
    if (dc->events &&
        dc->events->Raise(hdc, DOCUMENTEVENT_STARTDOCPOST, sizeof id, &id, 0, nullptr) == DOCUMENTEVENT_FAILURE) {
      // The job the module refused goes away.
      DWORD e = GetLastError();
      // The error the module left was saved beforehand, because giving up the job may set another;
      // the caller is to read the module's reason.
      if (dc->emf) dc->emf.reset();
      else dc->device->EndDoc(true);
      dc->inDoc = false;
      SetLastError(e);
      return SP_ERROR;
    }
    return static_cast<int>(jobId);
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return SP_ERROR;
  }
}

// Opens a page in a running document. The module hears of it first; then either a recorder is made
// or the device starts its page. The DC counts as in a page only after that succeeded, so a failed
// start leaves it ready to try again.
int WINAPI StartPage(HDC hdc) {
  Dc* dc = ToDc(hdc);
  if (!dc || !dc->inDoc || dc->inPage) {
    SetLastError(ERROR_INVALID_PRINTER_STATE);
    return SP_ERROR;
  }
  if (dc->events) dc->events->Raise(hdc, DOCUMENTEVENT_STARTPAGE, 0, nullptr, 0, nullptr);
  if (dc->emf) {
    if (!dc->emf->StartPage()) return SP_ERROR;
    const GDIINFO& g = dc->device->GdiInfo();
    // A spooled page's frame is the surface the job draws on: the printable
    // area, where the device's page plays it back.
    dc->page = std::make_unique<platform::emf::PageRecorder>(
        SIZEL{static_cast<LONG>(g.ulHorzRes), static_cast<LONG>(g.ulVertRes)},
        SIZEL{static_cast<LONG>(g.ulHorzSize), static_cast<LONG>(g.ulVertSize)},
        static_cast<LONG>(g.ulLogPixelsX), static_cast<LONG>(g.ulLogPixelsY), dc->emf.get());
    // States saved before this page belong to the DC and not to the recording. RestoreDC uses this
    // count to keep the two apart.
    dc->pageBase = static_cast<int>(dc->saved.size());
    // Each page begins with the DC's state as it is.
    dc->page->Sync(Attributes(dc->st));
  } else if (!dc->device->StartPage()) {
    return SP_ERROR;
  }
  dc->inPage = true;
  Trace(dc, platform::GdiTraceEntry::StartPage, nullptr);
  return 1;
}

int WINAPI EndPage(HDC hdc) {
  Dc* dc = ToDc(hdc);
  if (!dc || !dc->inPage) {
    SetLastError(ERROR_INVALID_PRINTER_STATE);
    return SP_ERROR;
  }
  // Before the page closes, so what the module draws lands on it.
  if (dc->events) dc->events->Raise(hdc, DOCUMENTEVENT_ENDPAGE, 0, nullptr, 0, nullptr);
  dc->inPage = false;
  Trace(dc, platform::GdiTraceEntry::EndPage, nullptr);
  if (dc->emf) {
    // Taken out of the DC before it is written, so the DC has no page left whether the write
    // succeeds or not.
    std::unique_ptr<platform::emf::PageRecorder> page = std::move(dc->page);
    return page && dc->emf->EndPage(*page) ? 1 : SP_ERROR;
  }
  return dc->device->SendPage() ? 1 : SP_ERROR;
}

// Ends the job in a fixed order: the module's event, the page if one is still open, the job
// itself, then the closing event. The closing event is raised even when the job failed to end.
int WINAPI EndDoc(HDC hdc) {
  Dc* dc = ToDc(hdc);
  if (!dc || !dc->inDoc) {
    SetLastError(ERROR_INVALID_PRINTER_STATE);
    return SP_ERROR;
  }
  if (dc->events) dc->events->Raise(hdc, DOCUMENTEVENT_ENDDOC, 0, nullptr, 0, nullptr);
  // The page is closed while the job is still there, as its content could not be written after
  // End.
  if (dc->inPage) EndPage(hdc);
  dc->inDoc = false;
  bool ok;
  if (dc->emf) {
    ok = dc->emf->End();
    dc->emf.reset();
  } else {
    ok = dc->device->EndDoc(false);
  }
  if (dc->events) dc->events->Raise(hdc, DOCUMENTEVENT_ENDDOCPOST, 0, nullptr, 0, nullptr);
  return ok ? 1 : SP_ERROR;
}

int WINAPI AbortDoc(HDC hdc) {
  Dc* dc = ToDc(hdc);
  if (!dc || !dc->inDoc) {
    SetLastError(ERROR_INVALID_PRINTER_STATE);
    return SP_ERROR;
  }
  if (dc->events) dc->events->Raise(hdc, DOCUMENTEVENT_ABORTDOC, 0, nullptr, 0, nullptr);
  // Both flags are cleared before the job goes, so an abort that fails still leaves the DC outside
  // any document. An open page is dropped without being written.
  dc->inDoc = dc->inPage = false;
  if (dc->emf) {
    dc->emf->Abort();
    dc->emf.reset();
    // The recorder was built on the spool job, so no page may stay behind once that job is gone.
    dc->page.reset();
    return 1;
  }
  return dc->device->EndDoc(true) ? 1 : SP_ERROR;
}

// Sends an escape to the module and then the device. A null input is accepted with length 0, and a
// null output makes the device's output length 0 whatever the caller said. Bad arguments return -1
// with the error set, while 0 and above are the device's own answers.
int WINAPI ExtEscape(HDC hdc, int iEscape, int cjInput, LPCSTR lpInData, int cjOutput, LPSTR lpOutData) {
  Dc* dc = ToDc(hdc);
  if (!dc || !dc->device || cjInput < 0 || cjOutput < 0 || (cjInput && !lpInData)) {
    SetLastError(dc ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return -1;
  }
  // The module hears of the escape first. Escapes reach the device at once,
  // also on an EMF-mode DC: they are never part of the spool file.
  if (dc->events) {
    DOCEVENT_ESCAPE escape{iEscape, cjInput, const_cast<LPSTR>(lpInData)};
    dc->events->Raise(hdc, DOCUMENTEVENT_ESCAPE, sizeof escape, &escape, static_cast<ULONG>(cjOutput), lpOutData);
  }
  // The trace sees the input as the caller sent it: a device may answer in it.
  std::vector<char> sent;
  // The copy is made only while someone traces. Otherwise the buffer stays empty, and TraceEscape
  // returns before it looks at it.
  if (lpInData && cjInput > 0 && Tracing()) sent.assign(lpInData, lpInData + cjInput);
  const int result = static_cast<int>(dc->device->Escape(static_cast<ULONG>(iEscape), lpInData,
                                                         static_cast<ULONG>(cjInput), lpOutData,
                                                         lpOutData ? static_cast<ULONG>(cjOutput) : 0));
  TraceEscape(dc, iEscape, static_cast<int>(sent.size()), sent.data(), lpOutData ? cjOutput : 0, lpOutData, result);
  return result;
}

int WINAPI Escape(HDC hdc, int iEscape, int cjIn, LPCSTR pvIn, LPVOID pvOut) {
  Dc* dc = ToDc(hdc);
  if (!dc) return SP_ERROR;
  switch (iEscape) {
    case NEWFRAME:
      // The old way to advance a page: close this one and open the next. The second step is
      // skipped when the first fails.
      return EndPage(hdc) > 0 && StartPage(hdc) > 0 ? 1 : SP_ERROR;
    case ABORTDOC:
      return AbortDoc(hdc);
    case ENDDOC:
      return EndDoc(hdc);
    default:
      // This older call has no parameter for the size of the output buffer, so the length passed
      // on is 0.
      return ExtEscape(hdc, iEscape, cjIn, pvIn, 0, static_cast<LPSTR>(pvOut));
  }
}

// ---- Objects ----
HGDIOBJ WINAPI GetStockObject(int i) { return Stock(i); }

HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
  auto* o = new GdiObj();
  o->type = OBJ_BRUSH;
  // The top byte of a COLORREF is a flag and not part of the colour; dropping it keeps stored
  // colours comparable.
  o->color = color & 0xFFFFFF;
  return static_cast<HBRUSH>(AddObj(o));
}

HPEN WINAPI CreatePen(int iStyle, int cWidth, COLORREF color) {
  auto* o = new GdiObj();
  o->type = OBJ_PEN;
  o->color = color & 0xFFFFFF;
  o->null = iStyle == PS_NULL;
  // A width of 0 asks for the thinnest pen, which is one unit here. A PS_NULL pen is kept as an
  // object with its null mark set, and drawing skips the outline for it.
  o->width = std::max(1, cWidth);
  o->style = iStyle;
  return static_cast<HPEN>(AddObj(o));
}

namespace {

// HKLM "SOFTWARE\TOV\Platform\Fonts" value "FixedPitchFace", else the
// font configuration's monospace family.
std::u16string FixedPitchFace() {
  HKEY key = nullptr;
  std::u16string face = u"monospace";
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\TOV\\Platform\\Fonts", 0, KEY_READ, &key) != ERROR_SUCCESS)
    return face;
  char16_t buf[LF_FACESIZE] = {};
  // One character less than the buffer is offered. The array starts out zeroed, so the name ends
  // in a zero even if the stored value lacks one. A longer value makes the query fail and the
  // default stays.
  DWORD type = 0, size = sizeof buf - sizeof(char16_t);
  if (RegQueryValueExW(key, u"FixedPitchFace", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) == ERROR_SUCCESS &&
      type == REG_SZ && buf[0])
    face = buf;
  RegCloseKey(key);
  return face;
}

}  // namespace

// The machine's substitute for a face name (HKLM "SOFTWARE\Microsoft\Windows
// NT\CurrentVersion\FontSubstitutes", value named after the face), or
// empty when there is none.
std::u16string SubstituteFace(const char16_t* face) {
  if (!face || !face[0]) return {};
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\FontSubstitutes", 0,
                    KEY_READ, &key) != ERROR_SUCCESS)
    return {};
  char16_t buf[LF_FACESIZE] = {};
  // Leaves the last character zero, as in FixedPitchFace. With 32 characters of buffer, a
  // substitute of more than 31 does not fit, the query fails and the face keeps its own name.
  DWORD type = 0, size = sizeof buf - sizeof(char16_t);
  std::u16string result;
  if (RegQueryValueExW(key, face, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) == ERROR_SUCCESS &&
      type == REG_SZ && buf[0])
    result = buf;
  RegCloseKey(key);
  return result;
}

HFONT WINAPI CreateFontIndirectW(const LOGFONTW* lplf) {
  if (!lplf) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* o = new GdiObj();
  o->type = OBJ_FONT;
  o->font = *lplf;
  // The caller's name may fill the whole array. The lookups and font matching read it up to a
  // zero, so one is put at its end first.
  o->font.lfFaceName[LF_FACESIZE - 1] = 0;
  // Substitution happens once, when the font is made. Everything later, including what GetObjectW
  // reports, sees the substitute's name.
  const std::u16string substitute = SubstituteFace(o->font.lfFaceName);
  if (!substitute.empty()) {
    // The whole name is cleared first, so that a shorter substitute is followed by zeros and not
    // by the rest of the old name.
    std::fill(std::begin(o->font.lfFaceName), std::end(o->font.lfFaceName), char16_t(0));
    std::copy(substitute.begin(), substitute.begin() + std::min<size_t>(substitute.size(), LF_FACESIZE - 1),
              o->font.lfFaceName);
  }
  // A fixed-pitch font asked for without a face gets the machine's
  // fixed-pitch face.
  if (!o->font.lfFaceName[0] && (o->font.lfPitchAndFamily & 3) == FIXED_PITCH) {
    // This comes after the substitution and acts only on a name that is still empty, so a face
    // that was asked for by name is kept whatever its pitch.
    std::u16string face = FixedPitchFace();
    std::copy(face.begin(), face.begin() + std::min<size_t>(face.size(), LF_FACESIZE - 1), o->font.lfFaceName);
  }
  return static_cast<HFONT>(AddObj(o));
}

// Makes a 32-bit bitmap whatever the DC's depth. The product is taken in 64 bits so that it cannot
// wrap before it is compared. The limit is 2^28 pixels, such as 16384 by 16384, or 1 GiB of
// pixels.
HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy) {
  if (!ToDc(hdc) || cx <= 0 || cy <= 0 || static_cast<int64_t>(cx) * cy > (int64_t{1} << 28)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* o = new GdiObj();
  o->type = OBJ_BITMAP;
  o->bitmap = NewBitmap(cx, cy, 32, true, 0);
  return static_cast<HBITMAP>(AddObj(o));
}

HBITMAP WINAPI CreateDIBSection(HDC, const BITMAPINFO* pbmi, UINT usage, VOID** ppvBits, HANDLE hSection, DWORD) {
  // Cleared before any test, so a caller that ignores the failure finds null and not an old
  // pointer.
  if (ppvBits) *ppvBits = nullptr;
  if (!pbmi || usage != DIB_RGB_COLORS || hSection) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const BITMAPINFOHEADER& h = pbmi->bmiHeader;
  if ((h.biBitCount != 24 && h.biBitCount != 32) || h.biCompression != BI_RGB || h.biWidth <= 0 ||
      h.biHeight == 0 || static_cast<int64_t>(h.biWidth) * std::abs(h.biHeight) > (int64_t{1} << 28)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* o = new GdiObj();
  o->type = OBJ_BITMAP;
  // The sign of the height sets the row order: negative is top-down. It has to be kept, because
  // the application writes to the memory directly and expects the rows where its header put them.
  o->bitmap = NewBitmap(h.biWidth, std::abs(h.biHeight), h.biBitCount, h.biHeight < 0, 0);
  // The application draws through this pointer straight into the bitmap's memory. It is good until
  // the bitmap is deleted.
  if (ppvBits) *ppvBits = o->bitmap->bits;
  return static_cast<HBITMAP>(AddObj(o));
}

// Selects by the object's own type and returns what it replaces, which callers keep in order to
// put it back. The DC does not come to own the object. A region is the exception: its return value
// is a region code, not a handle.
HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h) {
  Dc* dc = ToDc(hdc);
  GdiObj* o = ToObj(h);
  if (!dc || !o) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  GdiObj* old = nullptr;
  switch (o->type) {
    case OBJ_PEN: old = dc->st.pen; dc->st.pen = o; break;
    case OBJ_BRUSH: old = dc->st.brush; dc->st.brush = o; break;
    case OBJ_FONT: old = dc->st.font; dc->st.font = o; break;
    case OBJ_REGION:
      // Selecting a region clips to it, as SelectClipRgn does.
      return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(SelectClipRgn(hdc, reinterpret_cast<HRGN>(h))));
    case OBJ_BITMAP:
      // Only a memory DC draws on a bitmap; a printer's surface belongs to its device.
      if (dc->kind != DcKind::Memory) return nullptr;
      old = dc->bitmap;
      dc->bitmap = o;
      break;
    default: return nullptr;
  }
  return old;
}

// Frees an object unless a DC still uses it. The scan and the removal from the lookup happen under
// one lock, so the object cannot be found by a new lookup in between.
BOOL WINAPI DeleteObject(HGDIOBJ ho) {
  GdiObj* o = ToObj(ho);
  if (!o) return FALSE;
  if (o->stock) return TRUE;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    // An object still selected into a DC is not deleted, as with GDI.
    for (void* p : g_dcs) {
      Dc* dc = static_cast<Dc*>(p);
      if (dc->st.pen == o || dc->st.brush == o || dc->st.font == o || dc->bitmap == o || dc->st.palette == o)
        return FALSE;
      // A saved state that RestoreDC may bring back keeps its objects too.
      for (const DcState& saved : dc->saved)
        if (saved.pen == o || saved.brush == o || saved.font == o) return FALSE;
    }
    g_objs.erase(o);
    for (auto it = g_adopted.begin(); it != g_adopted.end(); ++it) {
      if (it->second == o) {
        g_adopted.erase(it);
        // The resource side knows the bitmap by its original handle, while the object made for it
        // has another address. So ho is passed on and not o.
        platform::ReleaseResourceBitmap(ho);
        break;
      }
    }
  }
  // By now no set or map names the object, so it can be freed without the lock.
  delete o;
  return TRUE;
}

// With a null buffer the result is the size needed, which lets a caller tell the types apart
// before reading. A buffer that is too small gives 0 and is not written to.
int WINAPI GetObjectW(HANDLE h, int c, LPVOID pv) {
  GdiObj* o = ToObj(h);
  if (!o) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (o->type == OBJ_BITMAP && o->bitmap) {
    if (!pv) return sizeof(BITMAP);
    if (c < static_cast<int>(sizeof(BITMAP))) return 0;
    const Bitmap& b = *o->bitmap;
    BITMAP bm{0, b.width, b.height, b.stride, 1, static_cast<WORD>(b.bpp), b.Bits()};
    if (b.mono) {
      // A one-bit bitmap describes itself as one: rows of whole words.
      bm.bmBitsPixel = 1;
      // Rows of a one-bit bitmap are padded to 16 bits: 17 pixels take two words, or 4 bytes. The
      // stored pixels are not in that form, so no pointer to them is given.
      bm.bmWidthBytes = ((b.width + 15) / 16) * 2;
      bm.bmBits = nullptr;
    }
    std::memcpy(pv, &bm, sizeof bm);
    return sizeof(BITMAP);
  }
  if (o->type == OBJ_PEN) {
    if (!pv) return sizeof(LOGPEN);
    if (c < static_cast<int>(sizeof(LOGPEN))) return 0;
    LOGPEN lp{o->null ? UINT(PS_NULL) : UINT(PS_SOLID), POINT{o->width, 0}, o->color};
    std::memcpy(pv, &lp, sizeof lp);
    return sizeof(LOGPEN);
  }
  if (o->type == OBJ_FONT) {
    if (!pv) return sizeof(LOGFONTW);
    if (c < static_cast<int>(sizeof(LOGFONTW))) return 0;
    std::memcpy(pv, &o->font, sizeof(LOGFONTW));
    return sizeof(LOGFONTW);
  }
  return 0;
}

// ---- Attributes and transforms ----
COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color) {
  Dc* dc = ToDc(hdc);
  if (!dc) return CLR_INVALID;
  COLORREF old = dc->st.textColor;
  // Returns the colour that was set before, so the caller can restore it. The flag byte is dropped
  // as for brushes.
  dc->st.textColor = color & 0xFFFFFF;
  return old;
}

COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color) {
  Dc* dc = ToDc(hdc);
  if (!dc) return CLR_INVALID;
  COLORREF old = dc->st.bkColor;
  dc->st.bkColor = color & 0xFFFFFF;
  return old;
}

int WINAPI SetBkMode(HDC hdc, int mode) {
  Dc* dc = ToDc(hdc);
  // 0 is no valid mode, so it can serve as the failure result. The mode decides whether TextOut
  // fills the text cell before it draws the glyphs.
  if (!dc || (mode != OPAQUE && mode != TRANSPARENT)) return 0;
  int old = dc->st.bkMode;
  dc->st.bkMode = mode;
  return old;
}

int WINAPI SetGraphicsMode(HDC hdc, int iMode) {
  Dc* dc = ToDc(hdc);
  if (!dc || (iMode != GM_COMPATIBLE && iMode != GM_ADVANCED)) return 0;
  int old = dc->st.graphicsMode;
  dc->st.graphicsMode = iMode;
  return old;
}

BOOL WINAPI SetWorldTransform(HDC hdc, const XFORM* lpxf) {
  Dc* dc = ToDc(hdc);
  if (!dc || !lpxf || dc->st.graphicsMode != GM_ADVANCED) return FALSE;
  // A transform that flattens the plane cannot be undone and is refused. The numbers 1, 2, 2, 4
  // give 1 * 4 - 2 * 2 = 0, while a scale of 2 by 3 gives 6.
  if (lpxf->eM11 * lpxf->eM22 - lpxf->eM12 * lpxf->eM21 == 0) return FALSE;
  dc->st.xf = *lpxf;
  return TRUE;
}

BOOL WINAPI GetWorldTransform(HDC hdc, LPXFORM lpxf) {
  Dc* dc = ToDc(hdc);
  if (!dc || !lpxf) return FALSE;
  *lpxf = dc->st.xf;
  return TRUE;
}

BOOL WINAPI LPtoDP(HDC hdc, LPPOINT lppt, int c) {
  Dc* dc = ToDc(hdc);
  if (!dc || (!lppt && c > 0) || c < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const XFORM xf = DeviceXf(dc);
  // The points are converted in place. Each new point is built from both old coordinates before it
  // is stored, so x and y do not disturb one another.
  for (int i = 0; i < c; ++i) lppt[i] = Apply(xf, lppt[i].x, lppt[i].y);
  return TRUE;
}

BOOL WINAPI GdiFlush(void) { return TRUE; }

BOOL WINAPI ModifyWorldTransform(HDC hdc, const XFORM* lpxf, DWORD mode) {
  Dc* dc = ToDc(hdc);
  if (!dc || dc->st.graphicsMode != GM_ADVANCED) return FALSE;
  if (mode == MWT_IDENTITY) {
    dc->st.xf = XFORM{1, 0, 0, 1, 0, 0};
    return TRUE;
  }
  if (!lpxf) return FALSE;
  // The terms follow the row-vector form of Apply: the offset of the first transform passes
  // through the second and then the second's own offset is added.
  auto mul = [](const XFORM& a, const XFORM& b) {  // a then b
    return XFORM{a.eM11 * b.eM11 + a.eM12 * b.eM21, a.eM11 * b.eM12 + a.eM12 * b.eM22,
                 a.eM21 * b.eM11 + a.eM22 * b.eM21, a.eM21 * b.eM12 + a.eM22 * b.eM22,
                 a.eDx * b.eM11 + a.eDy * b.eM21 + b.eDx, a.eDx * b.eM12 + a.eDy * b.eM22 + b.eDy};
  };
  // Left puts the new transform before the present one, right puts it after. With a shift of 10 in
  // place and a scale of 2 added, the point 5 goes to 5 * 2 + 10 = 20 on the left and to (5 + 10)
  // * 2 = 30 on the right.
  if (mode == MWT_LEFTMULTIPLY) dc->st.xf = mul(*lpxf, dc->st.xf);
  else if (mode == MWT_RIGHTMULTIPLY) dc->st.xf = mul(dc->st.xf, *lpxf);
  else return FALSE;
  return TRUE;
}

// The clip is kept in device coordinates, so a later change of the transform does not move it. The
// first call sets it and later ones can only shrink it.
int WINAPI IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
  Dc* dc = ToDc(hdc);
  if (!dc) return ERROR;
  RECT r = ApplyRect(DeviceXf(dc), left, top, right, bottom);
  dc->st.clip = dc->st.clip ? Intersect(*dc->st.clip, r) : r;
  const RECT& c = *dc->st.clip;
  // An empty clip is stored as it is, with its edges crossed or equal. Drawing then covers
  // nothing, which is different from having no clip at all.
  return c.left >= c.right || c.top >= c.bottom ? NULLREGION : SIMPLEREGION;
}

// ---- Drawing ----
BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT lppt) {
  Dc* dc = ToDc(hdc);
  if (!dc) return FALSE;
  // The old position is stored before the new one is set. Positions are logical, so a transform
  // set between here and LineTo also applies to the line's start.
  if (lppt) *lppt = dc->st.current;
  dc->st.current = POINT{x, y};
  return TRUE;
}

BOOL WINAPI LineTo(HDC hdc, int x, int y) {
  Dc* dc = ToDc(hdc);
  if (!dc) return FALSE;
  GdiCall call(Op::LineTo);
  call.sx = dc->st.current.x;
  call.sy = dc->st.current.y;
  call.x = x;
  call.y = y;
  bool ok = Dispatch(dc, call);
  // The position moves after the call, because a recording DC takes the start of the line from its
  // state while it records. It moves even when drawing failed.
  dc->st.current = POINT{x, y};
  return ok;
}

BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  Dc* dc = ToDc(hdc);
  if (!dc) return FALSE;
  GdiCall call(Op::Rectangle);
  // Corners may come in any order. With left 50 and right 10, x becomes 10 and the width 40.
  call.x = std::min(left, right);
  call.y = std::min(top, bottom);
  call.cx = std::abs(right - left);
  call.cy = std::abs(bottom - top);
  return Dispatch(dc, call);
}

int WINAPI FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr) {
  Dc* dc = ToDc(hDC);
  GdiObj* brush = ToObj(hbr);
  if (!dc || !lprc || !brush || brush->type != OBJ_BRUSH) return 0;
  // A null brush paints nothing and counts as success, so nothing is dispatched.
  if (brush->null) return 1;
  GdiCall call(Op::FillRect);
  call.x = lprc->left;
  call.y = lprc->top;
  call.cx = lprc->right - lprc->left;
  call.cy = lprc->bottom - lprc->top;
  call.color = brush->color;
  return Dispatch(dc, call) ? 1 : 0;
}

BOOL WINAPI PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
  Dc* dc = ToDc(hdc);
  if (!dc) return FALSE;
  GdiCall call(Op::PatBlt);
  call.x = x;
  call.y = y;
  call.cx = w;
  call.cy = h;
  call.rop = rop;
  // The colour is chosen here, and the operation travels beside it for the recorder. Without a
  // usable brush the call fails, except for DSTINVERT, which needs no colour.
  if (rop == BLACKNESS) call.color = 0;
  else if (rop == WHITENESS) call.color = 0xFFFFFF;
  else if (!dc->st.brush->null) call.color = dc->st.brush->color;
  else if (rop != DSTINVERT) return FALSE;
  return Dispatch(dc, call);
}

BOOL WINAPI TextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int c) {
  Dc* dc = ToDc(hdc);
  if (!dc || c < 0 || (c && !lpString)) return FALSE;
  // An empty text succeeds without reaching the dispatch point, so it appears neither on the page
  // nor in the trace.
  if (c == 0) return TRUE;
  GdiCall call(Op::TextOut);
  call.x = x;
  call.y = y;
  call.text.assign(lpString, static_cast<size_t>(c));
  return Dispatch(dc, call);
}

BOOL WINAPI TextOutA(HDC hdc, int x, int y, LPCSTR lpString, int c) {
  Dc* dc = ToDc(hdc);
  if (!dc || c < 0 || (c && !lpString)) return FALSE;
  if (c == 0) return TRUE;
  // The first conversion counts the characters and the second writes them. In a multi-byte code
  // page the count can be smaller than c, so n and not c goes on.
  int n = MultiByteToWideChar(CP_ACP, 0, lpString, c, nullptr, 0);
  if (n <= 0) return FALSE;
  std::u16string wide(static_cast<size_t>(n), u'\0');
  MultiByteToWideChar(CP_ACP, 0, lpString, c, wide.data(), n);
  return TextOutW(hdc, x, y, wide.c_str(), n);
}

BOOL WINAPI GetTextExtentPoint32W(HDC hdc, LPCWSTR lpString, int c, LPSIZE psizl) {
  Dc* dc = ToDc(hdc);
  if (!dc || !psizl || c < 0 || (c && !lpString)) return FALSE;
  // Measured at scale 1, so the size is in logical units and does not depend on the transform.
  const LOGFONTW& lf = dc->st.font->font;
  cairo_font_face_t* face = IsTestFont(lf) ? nullptr : FontFace(lf);
  // With a length of 0 the pointer may be null; the empty string stands in so that the string is
  // not built from null.
  std::u16string text(lpString ? lpString : u"", static_cast<size_t>(c));
  Metrics m = FontMetrics(lf, 1.0, face);
  psizl->cx = static_cast<LONG>(std::lround(TextWidth(lf, 1.0, face, text)));
  psizl->cy = static_cast<LONG>(std::lround(m.ascent + m.descent));
  if (face) cairo_font_face_destroy(face);
  return TRUE;
}

BOOL WINAPI GetTextMetricsW(HDC hdc, LPTEXTMETRICW lptm) {
  Dc* dc = ToDc(hdc);
  if (!dc || !lptm) return FALSE;
  const LOGFONTW& lf = dc->st.font->font;
  cairo_font_face_t* face = IsTestFont(lf) ? nullptr : FontFace(lf);
  Metrics m = FontMetrics(lf, 1.0, face);
  std::memset(lptm, 0, sizeof(*lptm));
  lptm->tmAscent = static_cast<LONG>(std::lround(m.ascent));
  lptm->tmDescent = static_cast<LONG>(std::lround(m.descent));
  // The height is the sum of the rounded parts, so that ascent plus descent equals it exactly.
  // With 10.4 and 3.4 it is 13, where rounding the sum would give 14.
  lptm->tmHeight = lptm->tmAscent + lptm->tmDescent;
  // What the cell has beyond the em: a height of 15 with an em of 13 leaves 2. The maximum keeps
  // it from going negative for a font whose cell is smaller than its em.
  lptm->tmInternalLeading = std::max<LONG>(0, lptm->tmHeight - static_cast<LONG>(std::lround(m.em)));
  // The widths of x and W stand for the average and the widest character; the font is not searched
  // for its real values.
  lptm->tmAveCharWidth = static_cast<LONG>(std::lround(TextWidth(lf, 1.0, face, u"x")));
  lptm->tmMaxCharWidth = static_cast<LONG>(std::lround(TextWidth(lf, 1.0, face, u"W")));
  lptm->tmWeight = lf.lfWeight ? lf.lfWeight : FW_NORMAL;
  lptm->tmDigitizedAspectX = lptm->tmDigitizedAspectY = dc->dpi;
  lptm->tmFirstChar = 0x20;
  lptm->tmLastChar = 0xFFFC;
  lptm->tmDefaultChar = 0x1F;
  lptm->tmBreakChar = 0x20;
  lptm->tmItalic = lf.lfItalic;
  lptm->tmUnderlined = lf.lfUnderline;
  lptm->tmStruckOut = lf.lfStrikeOut;
  lptm->tmCharSet = lf.lfCharSet;
  if (face) cairo_font_face_destroy(face);
  return TRUE;
}

// A copy without a change of size is a stretch with equal extents, so both take one path and
// dispatch as StretchBlt.
BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop) {
  return StretchBlt(hdc, x, y, cx, cy, hdcSrc, x1, y1, cx, cy, rop);
}

BOOL WINAPI StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc,
                       int wSrc, int hSrc, DWORD rop) {
  Dc* dc = ToDc(hdcDest);
  if (!dc) return FALSE;
  // These operations use no source, so they are passed on before the source handle is looked at;
  // callers may give null for it.
  if (rop == BLACKNESS || rop == WHITENESS || rop == PATCOPY) return PatBlt(hdcDest, xDest, yDest, wDest, hDest, rop);
  Dc* src = ToDc(hdcSrc);
  if (!src) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  GdiCall call(Op::StretchBlt);
  call.x = xDest;
  call.y = yDest;
  call.cx = wDest;
  call.cy = hDest;
  call.sx = xSrc;
  call.sy = ySrc;
  call.scx = wSrc;
  call.scy = hSrc;
  call.rop = rop;
  call.source = src;
  return Dispatch(dc, call);
}

int WINAPI StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc, int ySrc,
                         int SrcWidth, int SrcHeight, const VOID* lpBits, const BITMAPINFO* lpbmi, UINT iUsage,
                         DWORD rop) {
  Dc* dc = ToDc(hdc);
  if (!dc || !lpbmi || iUsage != DIB_RGB_COLORS) return 0;
  GdiCall call(Op::StretchDIBits);
  call.x = xDest;
  call.y = yDest;
  call.cx = DestWidth;
  call.cy = DestHeight;
  // Source rows are counted from the top of the image here; a bottom-up
  // DIB's surface already starts at its top row.
  call.sx = xSrc;
  // A bottom-up image counts its source rows from the bottom. With 100 rows, 20 rows from 10 up
  // start 100 - 10 - 20 = 70 rows below the top. RecordDibits turns this back for the record.
  call.sy = lpbmi->bmiHeader.biHeight > 0 ? lpbmi->bmiHeader.biHeight - ySrc - SrcHeight : ySrc;
  call.scx = SrcWidth;
  call.scy = SrcHeight;
  call.rop = rop;
  call.dib = lpbmi;
  call.dibBits = lpBits;
  return Dispatch(dc, call) ? SrcHeight : 0;
}

COLORREF WINAPI GetPixel(HDC hdc, int x, int y) {
  Dc* dc = ToDc(hdc);
  if (!dc) return CLR_INVALID;
  if (dc->kind == DcKind::Memory) {
    // Logical coordinates: the pixel whose area holds the point's centre.
    const RECT r = ApplyRect(DeviceXf(dc), x, y, x + 1, y + 1);
    x = r.left;
    y = r.top;
    // A point outside the clip has no colour to report, just like one outside the bitmap.
    if (dc->st.clip && (x < dc->st.clip->left || x >= dc->st.clip->right || y < dc->st.clip->top ||
                        y >= dc->st.clip->bottom))
      return CLR_INVALID;
  }
  Bitmap* b = dc->kind == DcKind::Memory && dc->bitmap ? dc->bitmap->bitmap.get() : nullptr;
  if (dc->kind == DcKind::Printer && dc->device) {
    const platform::RasterPage& p = dc->device->Page();
    // A page drawn in bands has no pixels while it is open.
    if (x < 0 || y < 0 || x >= p.width || y >= p.height || p.bits.empty()) return CLR_INVALID;
    const BYTE* px = p.bits.data() + static_cast<size_t>(y) * p.stride + x * p.bytesPerPixel;
    // A page with one byte a pixel holds grey, so the three parts of the colour are equal. Wider
    // pixels are stored blue first and are turned round for the COLORREF.
    if (p.bytesPerPixel == 1) return RGB(px[0], px[0], px[0]);
    return RGB(px[2], px[1], px[0]);
  }
  if (!b || x < 0 || y < 0 || x >= b->width || y >= b->height) return CLR_INVALID;
  const BYTE* px = b->Pixel(x, y);
  return RGB(px[2], px[1], px[0]);
}

// ---- Font data and glyphs ----
namespace {

// The FreeType face of a LOGFONT through fontconfig, sized to the em; the
// caller releases it with FT_Done_Face. Null for the test font.
FT_Face OpenFace(const LOGFONTW& lf, double em) {
  static std::mutex lock;
  std::lock_guard<std::mutex> guard(lock);
  if (IsTestFont(lf) || !FreeType()) return nullptr;
  std::string file;
  int index = 0;
  // The file is matched and opened anew at each call; nothing is cached here, unlike in FontFace.
  // That gives the caller a face of its own, which it may resize or turn without affecting others.
  if (!MatchFontFile(lf, &file, &index)) return nullptr;
  FT_Face face = nullptr;
  if (FT_New_Face(FreeType(), file.c_str(), index, &face)) face = nullptr;
  // FreeType takes whole pixel sizes, so an em of 12.6 becomes 13, and the lower limit of 1 keeps
  // a tiny font from asking for size 0.
  if (face) FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(std::max(1.0, std::round(em))));
  return face;
}

}  // namespace

// Copies a table of the font's file, or the file itself for table 0. The tag's bytes are reversed
// for FreeType: 0x64616568, which spells head from its low byte up, becomes 0x68656164. A missing
// table or an offset past its end gives GDI_ERROR.
DWORD WINAPI GetFontData(HDC hdc, DWORD dwTable, DWORD dwOffset, PVOID pvBuffer, DWORD cjBuffer) {
  Dc* dc = ToDc(hdc);
  if (!dc) return GDI_ERROR;
  // The size is of no account here, since tables are read as they are stored in the file.
  FT_Face face = OpenFace(dc->st.font->font, 16);
  if (!face) return GDI_ERROR;  // the test font has no file
  // The tag is stored with its first character in the low byte; FreeType
  // wants it the other way round.
  FT_ULong tag = dwTable ? ((dwTable & 0xFF) << 24) | ((dwTable & 0xFF00) << 8) | ((dwTable >> 8) & 0xFF00) |
                               (dwTable >> 24)
                         : 0;
  FT_ULong length = 0;
  DWORD result = GDI_ERROR;
  // Without a buffer FreeType reports just the table's length. An offset equal to the length
  // passes the test and leaves 0 bytes to copy.
  if (!FT_Load_Sfnt_Table(face, tag, 0, nullptr, &length) && dwOffset <= length) {
    FT_ULong available = length - dwOffset;
    if (!pvBuffer || cjBuffer == 0) {
      result = static_cast<DWORD>(available);
    } else {
      // The count is cut to what lies between the offset and the end, and the result tells how
      // many bytes were copied.
      FT_ULong want = std::min<FT_ULong>(available, cjBuffer);
      std::vector<BYTE> all(length);
      if (!FT_Load_Sfnt_Table(face, tag, 0, all.data(), &length)) {
        std::memcpy(pvBuffer, all.data() + dwOffset, want);
        result = static_cast<DWORD>(want);
      }
    }
  }
  FT_Done_Face(face);
  return result;
}

BOOL WINAPI GetCharWidth32W(HDC hdc, UINT iFirst, UINT iLast, LPINT lpBuffer) {
  Dc* dc = ToDc(hdc);
  if (!dc || !lpBuffer || iLast < iFirst || iLast > 0x10FFFF) return FALSE;
  const LOGFONTW& lf = dc->st.font->font;
  cairo_font_face_t* face = IsTestFont(lf) ? nullptr : FontFace(lf);
  // Both ends of the range are included, so the caller's array needs iLast - iFirst + 1 entries.
  // One face is used for the whole range and released after it.
  for (UINT c = iFirst; c <= iLast; ++c) {
    std::u16string one(1, static_cast<char16_t>(c));
    lpBuffer[c - iFirst] = static_cast<int>(std::lround(TextWidth(lf, 1.0, face, one)));
  }
  if (face) cairo_font_face_destroy(face);
  return TRUE;
}

DWORD WINAPI GetGlyphOutlineW(HDC hdc, UINT uChar, UINT fuFormat, LPGLYPHMETRICS lpgm, DWORD cjBuffer,
                              LPVOID pvBuffer, const MAT2*) {
  Dc* dc = ToDc(hdc);
  UINT format = fuFormat & ~GGO_GLYPH_INDEX;
  if (!dc || !lpgm || (format != GGO_METRICS && format != GGO_BITMAP)) {
    SetLastError(dc ? ERROR_NOT_SUPPORTED : ERROR_INVALID_HANDLE);
    return GDI_ERROR;
  }
  const LOGFONTW& lf = dc->st.font->font;
  double em = EmPixels(lf, 1.0);
  // The glyph as one-bit rows, padded to four bytes.
  UINT width = 0, height = 0;
  LONG left = 0, top = 0, advance = 0, advanceY = 0;
  std::vector<BYTE> rows;
  // Rows are padded to 32 bits: 33 pixels take 8 bytes.
  auto pitchOf = [](UINT w) { return ((w + 31) / 32) * 4; };
  if (IsTestFont(lf)) {
    double adv = em / 2;
    advance = static_cast<LONG>(std::lround(adv));
    if (uChar != u' ') {
      // The same bar RenderText draws. At an em of 16 it runs from column 1 to 7 and row 2 to 13,
      // so the glyph is 6 wide and 11 high, with its left edge at 1 and its top 11 above the
      // baseline.
      LONG x0 = static_cast<LONG>(std::lround(adv / 8)), x1 = static_cast<LONG>(std::lround(adv - adv / 8));
      LONG y0 = static_cast<LONG>(std::lround(em * 0.1)), y1 = static_cast<LONG>(std::lround(em * 0.8));
      width = static_cast<UINT>(std::max<LONG>(0, x1 - x0));
      height = static_cast<UINT>(std::max<LONG>(0, y1 - y0));
      left = x0;
      top = static_cast<LONG>(std::lround(em * 0.8)) - y0;
      rows.assign(static_cast<size_t>(pitchOf(width)) * height, 0);
      // The leftmost pixel is the highest bit of its byte, as in FreeType's one-bit bitmaps, so
      // both branches give rows of one layout.
      for (UINT y = 0; y < height; ++y)
        for (UINT x = 0; x < width; ++x) rows[y * pitchOf(width) + x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
    }
  } else {
    FT_Face face = OpenFace(lf, em);
    if (!face) return GDI_ERROR;
    FT_UInt index = (fuFormat & GGO_GLYPH_INDEX) ? uChar : FT_Get_Char_Index(face, uChar);
    // A font with an escapement gives its glyphs turned with the line,
    // counter-clockwise, as they stand in text drawn with it.
    if (lf.lfEscapement % 3600 != 0) {
      // Escapement is in tenths of a degree and the matrix in 16.16 fixed point. A value of 900 is
      // a quarter turn, with xx = 0, xy = -65536 and yx = 65536. The transform has to be set
      // before the glyph is loaded, because loading applies it.
      const double turn = lf.lfEscapement / 10.0 * M_PI / 180.0;
      FT_Matrix m;
      m.xx = static_cast<FT_Fixed>(std::lround(std::cos(turn) * 65536.0));
      m.xy = static_cast<FT_Fixed>(std::lround(-std::sin(turn) * 65536.0));
      m.yx = static_cast<FT_Fixed>(std::lround(std::sin(turn) * 65536.0));
      m.yy = m.xx;
      FT_Set_Transform(face, &m, nullptr);
    }
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) ||
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO)) {
      FT_Done_Face(face);
      return GDI_ERROR;
    }
    const FT_Bitmap& bm = face->glyph->bitmap;
    width = bm.width;
    height = bm.rows;
    left = face->glyph->bitmap_left;
    top = face->glyph->bitmap_top;
    // Advances are in 64ths of a pixel, so 640 is 10. The vertical one is not zero when the line
    // is turned.
    advance = static_cast<LONG>(face->glyph->advance.x >> 6);
    advanceY = static_cast<LONG>(face->glyph->advance.y >> 6);
    rows.assign(static_cast<size_t>(pitchOf(width)) * height, 0);
    // Rows are copied one at a time because FreeType's row length need not be a multiple of four.
    // The glyph's bitmap belongs to the face, so the face is released after the copy.
    for (UINT y = 0; y < height; ++y)
      std::memcpy(&rows[y * pitchOf(width)], bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch, (width + 7) / 8);
    FT_Done_Face(face);
  }
  // GDI reports an empty glyph as a one-by-one box.
  lpgm->gmBlackBoxX = width ? width : 1;
  lpgm->gmBlackBoxY = height ? height : 1;
  lpgm->gmptGlyphOrigin = POINT{left, top};
  lpgm->gmCellIncX = static_cast<SHORT>(advance);
  lpgm->gmCellIncY = static_cast<SHORT>(advanceY);
  if (format == GGO_METRICS) return 1;
  // An empty glyph has no rows, so the size is 0 even though the box above was reported as one by
  // one.
  DWORD size = static_cast<DWORD>(rows.size());
  if (!pvBuffer || cjBuffer == 0) return size;
  // The metrics have been filled in by then, so a caller with a short buffer still has them.
  if (cjBuffer < size) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return GDI_ERROR;
  }
  if (size) std::memcpy(pvBuffer, rows.data(), size);
  return size;
}

// Builds the whole record with its names in a local buffer and then copies as much as the caller
// has room for. A null pointer asks for the size. Less room than the fixed part is refused.
UINT WINAPI GetOutlineTextMetricsW(HDC hdc, UINT cjCopy, LPOUTLINETEXTMETRICW potm) {
  Dc* dc = ToDc(hdc);
  if (!dc) return 0;
  const LOGFONTW& lf = dc->st.font->font;
  std::u16string face16 = lf.lfFaceName;
  std::u16string style = lf.lfWeight >= FW_BOLD ? (lf.lfItalic ? u"Bold Italic" : u"Bold")
                                                : (lf.lfItalic ? u"Italic" : u"Regular");
  std::u16string full = face16 + u" " + style;
  // The record, then the family, face, style and full names.
  size_t names = (face16.size() + 1) * 2 * 2 + (style.size() + 1) * 2 + (full.size() + 1) * 2;
  // The names are UTF-16 with a closing zero each, and the family is stored twice. For Sans in
  // Regular that is 20 + 16 + 26 = 62 bytes after the record.
  UINT total = static_cast<UINT>(sizeof(OUTLINETEXTMETRICW) + names);
  if (!potm) return total;
  if (cjCopy < sizeof(OUTLINETEXTMETRICW)) return 0;
  std::vector<BYTE> out(total, 0);
  OUTLINETEXTMETRICW m{};
  m.otmSize = total;
  GetTextMetricsW(hdc, &m.otmTextMetrics);
  double em = EmPixels(lf, 1.0);
  FT_Face ft = OpenFace(lf, em);
  // Without a font file, as for the test font, 2048 units stand in, so callers that divide by the
  // em square do not divide by zero.
  m.otmEMSquare = ft && ft->units_per_EM ? ft->units_per_EM : 2048;
  m.otmItalicAngle = 0;
  if (ft) {
    // The post table holds the angle in degrees as 16.16 fixed point, and the record wants tenths
    // of a degree: -12 degrees becomes -120. A face without the table keeps 0.
    if (auto* post = static_cast<TT_Postscript*>(FT_Get_Sfnt_Table(ft, FT_SFNT_POST)))
      m.otmItalicAngle = static_cast<int>(std::lround((post->italicAngle / 65536.0) * 10));
    FT_Done_Face(ft);
  }
  m.otmsCharSlopeRise = 1;
  m.otmAscent = m.otmTextMetrics.tmAscent;
  // Here the descent is a position below the baseline and so negative, while the text metrics give
  // it as a positive distance.
  m.otmDescent = -m.otmTextMetrics.tmDescent;
  m.otmMacAscent = m.otmAscent;
  m.otmMacDescent = m.otmDescent;
  m.otmrcFontBox = RECT{0, m.otmAscent, m.otmTextMetrics.tmMaxCharWidth, m.otmDescent};
  m.otmusMinimumPPEM = 9;
  m.otmsUnderscoreSize = std::max<int>(1, static_cast<int>(em / 14));
  m.otmsUnderscorePosition = -m.otmsUnderscoreSize * 2;
  m.otmsStrikeoutSize = static_cast<UINT>(m.otmsUnderscoreSize);
  m.otmsStrikeoutPosition = static_cast<int>(em / 4);
  size_t at = sizeof(OUTLINETEXTMETRICW);
  // Appends a name with its closing zero and returns where it starts. The name fields hold offsets
  // from the start of the record, not addresses, so they stay right after the copy into the
  // caller's buffer. The order of the calls below is the order in memory.
  auto put = [&](const std::u16string& s) {
    DWORD offset = static_cast<DWORD>(at);
    std::memcpy(out.data() + at, s.c_str(), (s.size() + 1) * 2);
    at += (s.size() + 1) * 2;
    return offset;
  };
  m.otmpFamilyName = put(face16);
  m.otmpFaceName = put(face16);
  m.otmpStyleName = put(style);
  m.otmpFullName = put(full);
  std::memcpy(out.data(), &m, sizeof(m));
  // A buffer that holds the record but not every name gets the front part, and the result is the
  // number of bytes written.
  std::memcpy(potm, out.data(), std::min<size_t>(cjCopy, out.size()));
  return std::min<UINT>(cjCopy, total);
}

namespace platform {

// Replaces the callback for the whole process; an empty function turns tracing off. Calls that
// copied the old callback before this may still be running it when this returns.
void SetGdiTrace(std::function<void(const GdiTraceEntry&)> trace) {
  std::lock_guard<std::mutex> lock(platform::gdi::TraceLock());
  platform::gdi::TraceFn() = std::move(trace);
}

// Hands a ready-made entry to the same callback, without the test for a printer DC that Trace
// makes. As there, the callback runs outside the lock.
void EmitGdiTrace(const GdiTraceEntry& entry) {
  std::function<void(const GdiTraceEntry&)> fn;
  {
    std::lock_guard<std::mutex> lock(platform::gdi::TraceLock());
    fn = platform::gdi::TraceFn();
  }
  if (fn) fn(entry);
}

}  // namespace platform
