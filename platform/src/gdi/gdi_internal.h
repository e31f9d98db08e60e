// The GDI's objects and its one dispatch point, shared by the files of the
// GDI (device contexts, raster operations, shapes, text) and by the window
// surfaces of the USER layer. Nothing outside the platform library sees it.
#pragma once

#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "win32/gdi.h"
#include "win32/modules.h"
#include "win32/spooler.h"
#include "platform/unidrv_host.h"
#include "win32/unidrv.h"
#include "platform/emf_spool.h"
#include "emf_recorder.h"

namespace platform::gdi {

// ---- Bitmaps ----
struct Bitmap {
  LONG width = 0, height = 0;
  int bpp = 32;  // 24 or 32, blue-green-red(-unused)
  LONG stride = 0;
  bool topDown = true;
  // A one-bit bitmap of CreateBitmap: kept as black and white pixels of 32
  // bits; blits between it and colour bitmaps map the colours as GDI does.
  bool mono = false;
  std::vector<BYTE> own;
  BYTE* bits = nullptr;
  // A surface whose pixels (all `fill`) are made only when first drawn on
  // or read: the screen, whose DC a program may open only to ask for its
  // resolution. Set when the bitmap is made, never changed.
  bool deferred = false;
  BYTE fill = 0;
  BYTE* Bits() const {
    if (deferred && !std::atomic_ref<BYTE*>(const_cast<BYTE*&>(bits)).load(std::memory_order_acquire)) Make();
    return bits;
  }
  BYTE* Row(LONG y) { return Bits() + static_cast<ptrdiff_t>(topDown ? y : height - 1 - y) * stride; }
  BYTE* Pixel(LONG x, LONG y) { return Row(y) + x * (bpp / 8); }
  // The bitmap as an engine surface (rows from the top).
  SURFOBJ Surface() {
    Bits();
    SURFOBJ so{};
    so.sizlBitmap = SIZEL{width, height};
    so.iBitmapFormat = bpp == 32 ? BMF_32BPP : BMF_24BPP;
    so.pvBits = bits;
    so.pvScan0 = Row(0);
    so.lDelta = topDown ? stride : -stride;
    so.cjBits = static_cast<ULONG>(stride * height);
    so.iType = STYPE_BITMAP;
    so.fjBitmap = BMF_TOPDOWN;
    return so;
  }

 private:
  void Make() const;
};

std::shared_ptr<Bitmap> NewBitmap(LONG w, LONG h, int bpp, bool topDown, BYTE fill);
// A top-down 32-bit bitmap whose pixels are made when first used (Bits).
std::shared_ptr<Bitmap> NewDeferredBitmap(LONG w, LONG h, BYTE fill);

// ---- GDI objects ----
struct GdiObj {
  int type = 0;
  bool stock = false;
  COLORREF color = 0;
  bool null = false;  // null pen or brush
  int width = 1;
  LOGFONTW font{};
  std::shared_ptr<Bitmap> bitmap;
  int style = 0;     // pen style (PS_SOLID, PS_DOT, ...)
  RECT region{};     // a rectangular region, device coordinates
};

struct DcState {
  GdiObj* pen = nullptr;
  GdiObj* brush = nullptr;
  GdiObj* font = nullptr;
  COLORREF textColor = 0;
  COLORREF bkColor = 0xFFFFFF;
  int bkMode = OPAQUE;
  int graphicsMode = GM_COMPATIBLE;
  XFORM xf{1, 0, 0, 1, 0, 0};
  std::optional<RECT> clip;  // device coordinates
  POINT current{0, 0};
  int rop2 = R2_COPYPEN;
  UINT textAlign = TA_LEFT | TA_TOP | TA_NOUPDATECP;
  DWORD layout = 0;
  int stretchMode = BLACKONWHITE;
  int polyFillMode = ALTERNATE;
  GdiObj* palette = nullptr;
};

enum class DcKind { Printer, Info, Memory };

// The document events of a printer or information DC: the queue's handle,
// its configuration module kept loaded for the DC's life, and the events the
// module asked for (all of them when it gave no list).
struct DocEvents {
  HANDLE printer = nullptr;
  HMODULE module = nullptr;
  std::optional<std::vector<DWORD>> filter;
  ~DocEvents() {
    if (module) FreeLibrary(module);
    if (printer) ClosePrinter(printer);
  }
  int Raise(HDC hdc, int event, ULONG cbIn, PVOID pvIn, ULONG cbOut, PVOID pvOut) const {
    if (!printer) return DOCUMENTEVENT_UNSUPPORTED;
    if (filter && std::find(filter->begin(), filter->end(), static_cast<DWORD>(event)) == filter->end())
      return DOCUMENTEVENT_UNSUPPORTED;
    return DocumentEvent(printer, hdc, event, cbIn, pvIn, cbOut, pvOut);
  }
};


struct Dc {
  DcKind kind = DcKind::Memory;
  DcState st;
  std::vector<DcState> saved;
  std::unique_ptr<platform::UnidrvDevice> device;
  bool inDoc = false, inPage = false;
  GdiObj* bitmap = nullptr;  // memory DC: the selected bitmap
  GdiObj* defaultBitmap = nullptr;  // memory DC: its own one-pixel bitmap
  LONG dpi = 96;
  bool display = false;  // the screen's or a window's DC: the screen's resolution
  std::u16string deviceName;
  std::unique_ptr<DocEvents> events;
  // An EMF-mode document: the device stays an information instance and the
  // drawing calls become the page's records.
  std::unique_ptr<platform::emf::SpoolJob> emf;
  std::unique_ptr<platform::emf::PageRecorder> page;
  int pageBase = 0;  // the DC's SaveDC level when the page began
};

GdiObj* Stock(int i);
Dc* ToDc(HDC h);
GdiObj* ToObj(HGDIOBJ h);
HGDIOBJ AddObj(GdiObj* o);
HDC AddDc(Dc* dc);

// ---- Transforms ----
POINT Apply(const XFORM& xf, double x, double y);
RECT ApplyRect(const XFORM& xf, LONG l, LONG t, LONG r, LONG b);
double ScaleY(const XFORM& xf);
// Whether a world transform turns or shears what it draws (or, with
// mirrors, flips it), so that an image or a glyph cannot keep the device's
// axes.
bool TurnsImages(const XFORM& xf, bool mirrors);
RECT Intersect(const RECT& a, const RECT& b);
// The DC's world transform followed by its layout: a right-to-left DC
// mirrors x about its surface's width.
XFORM DeviceXf(const Dc* dc);
// The bitmap a memory DC draws on, or null.
Bitmap* TargetBitmap(const Dc* dc);

// ---- Fonts ----
struct Metrics {
  double em = 0, ascent = 0, descent = 0;
};
bool IsTestFont(const LOGFONTW& lf);
double EmPixels(const LOGFONTW& lf, double scale);
cairo_font_face_t* FontFace(const LOGFONTW& lf);
Metrics FontMetrics(const LOGFONTW& lf, double scale, cairo_font_face_t* face);
double TextWidth(const LOGFONTW& lf, double scale, cairo_font_face_t* face, const std::u16string& text);

// Coverage (0..255) of the text in a box whose top-left is the text's
// reference point.
struct Coverage {
  LONG width = 0, height = 0, stride = 0;
  std::vector<BYTE> alpha;
};
Coverage RenderText(const LOGFONTW& lf, double scale, cairo_font_face_t* face, const std::u16string& text);

// ---- The dispatch point ----
enum class Op {
  Rectangle, FillRect, LineTo, TextOut, BitBlt, StretchBlt, StretchDIBits, PatBlt,
  // Added for windows and previews.
  Ellipse, RoundRect, Polygon, Polyline, ExtTextOut, TransparentBlt, AlphaBlend, GradientFill,
  SetDIBitsToDevice, FillRgn, Arc, Chord, Pie
};

struct GdiCall {
  explicit GdiCall(Op o) : op(o) {}
  Op op;
  LONG x = 0, y = 0, cx = 0, cy = 0;        // target, logical
  LONG sx = 0, sy = 0, scx = 0, scy = 0;    // source
  DWORD rop = SRCCOPY;
  COLORREF color = 0;
  bool nullFill = false;
  std::u16string text;
  Dc* source = nullptr;
  const void* dibBits = nullptr;
  const BITMAPINFO* dib = nullptr;
  // Shapes, text options, blends and gradients.
  std::vector<POINT> points;        // Polygon, Polyline; Arc, Chord, Pie: the start and end points
  LONG rx = 0, ry = 0;              // RoundRect corner ellipse
  UINT options = 0;                 // ExtTextOut ETO_*, GradientFill mode
  std::optional<RECT> rect;         // ExtTextOut's rectangle, logical
  std::vector<INT> dx;              // ExtTextOut's advances
  UINT key = 0;                     // TransparentBlt colour
  BLENDFUNCTION blend{};            // AlphaBlend
  std::vector<TRIVERTEX> vertices;  // GradientFill
  std::vector<ULONG> meshes;        // GradientFill: index pairs or triples
  RECT region{};                    // FillRgn, device coordinates
};

// What a DC kind draws on: device coordinates, clipped by the caller.
class Canvas {
 public:
  virtual ~Canvas() = default;
  virtual bool Fill(const RECT& r, COLORREF color) = 0;
  virtual bool Line(POINT a, POINT b, COLORREF color) = 0;
  virtual bool Text(const std::u16string& text, const RECT& bounds, COLORREF color, const Coverage& cov, POINT at,
                    const std::optional<RECT>& clip) = 0;
  virtual bool Blit(SURFOBJ* src, const RECT& target, const RECT& source) = 0;
  // A translucent image: the plug-in's alpha-blend hook or the core's.
  virtual bool AlphaBlend(SURFOBJ* src, const RECT& target, const RECT& source, const BLENDFUNCTION& blend,
                          const std::optional<RECT>& clip) = 0;
};

bool Dispatch(Dc* dc, const GdiCall& call);
bool DibSurface(const BITMAPINFO* bmi, const void* bits, SURFOBJ* so);

// The operations drawn in raster_ops.cpp, shapes.cpp and text_out.cpp: true
// when the call was theirs (its result in *ok), false to let the dispatch
// point draw it the way it always has.
bool DispatchRaster(Dc* dc, Canvas& canvas, const GdiCall& call, bool* ok);
bool DrawShape(Dc* dc, Canvas& canvas, const GdiCall& call);
// The DC's pen width in device pixels; 0 for the null pen.
LONG PenWidth(const DcState& st);
bool DrawText(Dc* dc, Canvas& canvas, const GdiCall& call);
// Pixel work of the raster DCs: ROP2 on a span of one row, device
// coordinates (already clipped).
void MixSpan(Bitmap& b, LONG y, LONG x0, LONG x1, COLORREF color, int rop2);
// The clip rectangle of a DC in device coordinates: its surface, cut by its
// clip region.
RECT DeviceBounds(const Dc* dc);

// A DC drawing on a given bitmap (the windows' surfaces and the screen).
HDC CreateSurfaceDC(const std::shared_ptr<Bitmap>& surface, bool display);
// The screen's DC: 96 dpi, 32 bits a pixel, over one shared surface.
HDC CreateDisplayDC();
// The screen's size in pixels.
constexpr LONG kScreenWidth = 1024, kScreenHeight = 768;

}  // namespace platform::gdi
