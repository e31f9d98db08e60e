// GDI+: the subset the driver's watermark and preview code uses — start-up,
// a graphics object over any HDC, images read from PNG, JPEG and BMP files,
// rotation and flips, colour matrices through image attributes, clipping
// and drawing an image's rectangle. The flat calls carry the work; the
// classes are thin inline wrappers over them. A drawn image reaches the DC
// as plain GDI (AlphaBlend when it is translucent, StretchDIBits when it is
// opaque), so printer and recording DCs need nothing of their own.
#pragma once

#include "win32/base.h"
#include "win32/gdi.h"

namespace Gdiplus {

typedef float REAL;

enum Status {
  Ok = 0,
  GenericError = 1,
  InvalidParameter = 2,
  OutOfMemory = 3,
  ObjectBusy = 4,
  InsufficientBuffer = 5,
  NotImplemented = 6,
  Win32Error = 7,
  WrongState = 8,
  Aborted = 9,
  FileNotFound = 10,
  ValueOverflow = 11,
  AccessDenied = 12,
  UnknownImageFormat = 13,
  FontFamilyNotFound = 14,
  FontStyleNotFound = 15,
  NotTrueTypeFont = 16,
  UnsupportedGdiplusVersion = 17,
  GdiplusNotInitialized = 18,
  PropertyNotFound = 19,
  PropertyNotSupported = 20,
};
typedef Status GpStatus;

enum Unit {
  UnitWorld = 0,
  UnitDisplay = 1,
  UnitPixel = 2,
  UnitPoint = 3,
  UnitInch = 4,
  UnitDocument = 5,
  UnitMillimeter = 6,
};
typedef Unit GpUnit;

enum CombineMode {
  CombineModeReplace = 0,
  CombineModeIntersect = 1,
  CombineModeUnion = 2,
  CombineModeXor = 3,
  CombineModeExclude = 4,
  CombineModeComplement = 5,
};

// Turns are clockwise; the flip follows the turn.
enum RotateFlipType {
  RotateNoneFlipNone = 0,
  Rotate90FlipNone = 1,
  Rotate180FlipNone = 2,
  Rotate270FlipNone = 3,
  RotateNoneFlipX = 4,
  Rotate90FlipX = 5,
  Rotate180FlipX = 6,
  Rotate270FlipX = 7,
  RotateNoneFlipY = Rotate180FlipX,
  Rotate90FlipY = Rotate270FlipX,
  Rotate180FlipY = RotateNoneFlipX,
  Rotate270FlipY = Rotate90FlipX,
  RotateNoneFlipXY = Rotate180FlipNone,
  Rotate90FlipXY = Rotate270FlipNone,
  Rotate180FlipXY = RotateNoneFlipNone,
  Rotate270FlipXY = Rotate90FlipNone,
};

enum ColorAdjustType {
  ColorAdjustTypeDefault = 0,
  ColorAdjustTypeBitmap = 1,
  ColorAdjustTypeBrush = 2,
  ColorAdjustTypePen = 3,
  ColorAdjustTypeText = 4,
  ColorAdjustTypeCount = 5,
  ColorAdjustTypeAny = 6,
};

enum ColorMatrixFlags {
  ColorMatrixFlagsDefault = 0,
  ColorMatrixFlagsSkipGrays = 1,
  ColorMatrixFlagsAltGray = 2,
};

// Rows are the input red, green, blue, alpha and a constant one; columns
// the output red, green, blue, alpha (the fifth is unused).
struct ColorMatrix {
  REAL m[5][5];
};

struct Rect {
  INT X = 0, Y = 0, Width = 0, Height = 0;
  Rect() = default;
  Rect(INT x, INT y, INT w, INT h) : X(x), Y(y), Width(w), Height(h) {}
};

struct RectF {
  REAL X = 0, Y = 0, Width = 0, Height = 0;
  RectF() = default;
  RectF(REAL x, REAL y, REAL w, REAL h) : X(x), Y(y), Width(w), Height(h) {}
};

typedef VOID(WINAPI* DebugEventProc)(INT level, CHAR* message);
typedef BOOL (*DrawImageAbort)(VOID* data);

struct GdiplusStartupInput {
  UINT32 GdiplusVersion = 1;
  DebugEventProc DebugEventCallback = nullptr;
  BOOL SuppressBackgroundThread = FALSE;
  BOOL SuppressExternalCodecs = FALSE;
  GdiplusStartupInput() = default;
  GdiplusStartupInput(DebugEventProc debug, BOOL suppressThread = FALSE, BOOL suppressCodecs = FALSE)
      : DebugEventCallback(debug), SuppressBackgroundThread(suppressThread), SuppressExternalCodecs(suppressCodecs) {}
};

typedef Status(WINAPI* NotificationHookProc)(ULONG_PTR* token);
typedef VOID(WINAPI* NotificationUnhookProc)(ULONG_PTR token);
struct GdiplusStartupOutput {
  NotificationHookProc NotificationHook;
  NotificationUnhookProc NotificationUnhook;
};

// Opaque objects of the flat calls.
struct GpGraphics;
struct GpImage;
struct GpImageAttributes;

// The largest image read, in pixels: a bigger one gives OutOfMemory.
constexpr UINT64 kMaxImagePixels = UINT64{1} << 26;

}  // namespace Gdiplus

namespace Gdiplus {
extern "C" {
// Start-up is counted per process: each successful start-up hands out a
// token, and the library works until the last token is shut down.
WINBASEAPI Status WINAPI GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input,
                                        GdiplusStartupOutput* output);
WINBASEAPI VOID WINAPI GdiplusShutdown(ULONG_PTR token);
}
}  // namespace Gdiplus

extern "C" {

WINBASEAPI Gdiplus::GpStatus WINAPI GdipCreateFromHDC(HDC hdc, Gdiplus::GpGraphics** graphics);
WINBASEAPI Gdiplus::GpStatus WINAPI GdipDeleteGraphics(Gdiplus::GpGraphics* graphics);
WINBASEAPI Gdiplus::GpStatus WINAPI GdipSetPageUnit(Gdiplus::GpGraphics* graphics, Gdiplus::GpUnit unit);
WINBASEAPI Gdiplus::GpStatus WINAPI GdipGetPageUnit(Gdiplus::GpGraphics* graphics, Gdiplus::GpUnit* unit);
WINBASEAPI Gdiplus::GpStatus WINAPI GdipSetClipRectI(Gdiplus::GpGraphics* graphics, INT x, INT y, INT width,
                                                     INT height, Gdiplus::CombineMode mode);
WINBASEAPI Gdiplus::GpStatus WINAPI GdipResetClip(Gdiplus::GpGraphics* graphics);
WINBASEAPI Gdiplus::GpStatus WINAPI GdipGetDpiX(Gdiplus::GpGraphics* graphics, Gdiplus::REAL* dpi);
WINBASEAPI Gdiplus::GpStatus WINAPI GdipGetDpiY(Gdiplus::GpGraphics* graphics, Gdiplus::REAL* dpi);

WINBASEAPI Gdiplus::GpStatus WINAPI GdipLoadImageFromFile(const WCHAR* filename, Gdiplus::GpImage** image);
WINBASEAPI Gdiplus::GpStatus WINAPI GdipCloneImage(Gdiplus::GpImage* image, Gdiplus::GpImage** clone);
WINBASEAPI Gdiplus::GpStatus WINAPI GdipDisposeImage(Gdiplus::GpImage* image);
WINBASEAPI Gdiplus::GpStatus WINAPI GdipGetImageWidth(Gdiplus::GpImage* image, UINT* width);
WINBASEAPI Gdiplus::GpStatus WINAPI GdipGetImageHeight(Gdiplus::GpImage* image, UINT* height);
WINBASEAPI Gdiplus::GpStatus WINAPI GdipImageRotateFlip(Gdiplus::GpImage* image, Gdiplus::RotateFlipType type);
// The image's pixel as 0xAARRGGBB (a test's and a person's way to look).
WINBASEAPI Gdiplus::GpStatus WINAPI GdipBitmapGetPixel(Gdiplus::GpImage* image, INT x, INT y, DWORD* argb);

WINBASEAPI Gdiplus::GpStatus WINAPI GdipCreateImageAttributes(Gdiplus::GpImageAttributes** attributes);
WINBASEAPI Gdiplus::GpStatus WINAPI GdipDisposeImageAttributes(Gdiplus::GpImageAttributes* attributes);
WINBASEAPI Gdiplus::GpStatus WINAPI GdipSetImageAttributesColorMatrix(Gdiplus::GpImageAttributes* attributes,
                                                                      Gdiplus::ColorAdjustType type, BOOL enable,
                                                                      const Gdiplus::ColorMatrix* colorMatrix,
                                                                      const Gdiplus::ColorMatrix* grayMatrix,
                                                                      Gdiplus::ColorMatrixFlags flags);

WINBASEAPI Gdiplus::GpStatus WINAPI GdipDrawImageRectRectI(Gdiplus::GpGraphics* graphics, Gdiplus::GpImage* image,
                                                           INT dstx, INT dsty, INT dstwidth, INT dstheight, INT srcx,
                                                           INT srcy, INT srcwidth, INT srcheight,
                                                           Gdiplus::GpUnit srcUnit,
                                                           const Gdiplus::GpImageAttributes* attributes,
                                                           Gdiplus::DrawImageAbort callback, VOID* callbackData);
WINBASEAPI Gdiplus::GpStatus WINAPI GdipDrawImageRectI(Gdiplus::GpGraphics* graphics, Gdiplus::GpImage* image, INT x,
                                                       INT y, INT width, INT height);
WINBASEAPI Gdiplus::GpStatus WINAPI GdipDrawImageI(Gdiplus::GpGraphics* graphics, Gdiplus::GpImage* image, INT x,
                                                   INT y);
}

namespace Gdiplus {

class ImageAttributes {
 public:
  ImageAttributes() { status_ = GdipCreateImageAttributes(&native_); }
  ~ImageAttributes() {
    if (native_) GdipDisposeImageAttributes(native_);
  }
  ImageAttributes(const ImageAttributes&) = delete;
  ImageAttributes& operator=(const ImageAttributes&) = delete;
  Status SetColorMatrix(const ColorMatrix* matrix, ColorMatrixFlags flags = ColorMatrixFlagsDefault,
                        ColorAdjustType type = ColorAdjustTypeDefault) {
    return Keep(GdipSetImageAttributesColorMatrix(native_, type, TRUE, matrix, nullptr, flags));
  }
  Status ClearColorMatrix(ColorAdjustType type = ColorAdjustTypeDefault) {
    return Keep(GdipSetImageAttributesColorMatrix(native_, type, FALSE, nullptr, nullptr, ColorMatrixFlagsDefault));
  }
  Status GetLastStatus() {
    Status s = status_;
    status_ = Ok;
    return s;
  }
  GpImageAttributes* native_ = nullptr;

 private:
  Status Keep(Status s) {
    if (s != Ok) status_ = s;
    return s;
  }
  Status status_ = Ok;
};

class Image {
 public:
  explicit Image(const WCHAR* filename, BOOL useEmbeddedColorManagement = FALSE) {
    (void)useEmbeddedColorManagement;
    status_ = GdipLoadImageFromFile(filename, &native_);
  }
  static Image* FromFile(const WCHAR* filename, BOOL useEmbeddedColorManagement = FALSE) {
    return new Image(filename, useEmbeddedColorManagement);
  }
  virtual ~Image() {
    if (native_) GdipDisposeImage(native_);
  }
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
  UINT GetWidth() {
    UINT w = 0;
    Keep(GdipGetImageWidth(native_, &w));
    return w;
  }
  UINT GetHeight() {
    UINT h = 0;
    Keep(GdipGetImageHeight(native_, &h));
    return h;
  }
  Status RotateFlip(RotateFlipType type) { return Keep(GdipImageRotateFlip(native_, type)); }
  Status GetLastStatus() {
    Status s = status_;
    status_ = Ok;
    return s;
  }
  GpImage* native_ = nullptr;

 private:
  Status Keep(Status s) {
    if (s != Ok) status_ = s;
    return s;
  }
  Status status_ = Ok;
};

class Graphics {
 public:
  explicit Graphics(HDC hdc) { status_ = GdipCreateFromHDC(hdc, &native_); }
  static Graphics* FromHDC(HDC hdc) { return new Graphics(hdc); }
  ~Graphics() {
    if (native_) GdipDeleteGraphics(native_);
  }
  Graphics(const Graphics&) = delete;
  Graphics& operator=(const Graphics&) = delete;
  Status SetPageUnit(Unit unit) { return Keep(GdipSetPageUnit(native_, unit)); }
  Unit GetPageUnit() {
    Unit u = UnitDisplay;
    Keep(GdipGetPageUnit(native_, &u));
    return u;
  }
  Status SetClip(const Rect& r, CombineMode mode = CombineModeReplace) {
    return Keep(GdipSetClipRectI(native_, r.X, r.Y, r.Width, r.Height, mode));
  }
  Status ResetClip() { return Keep(GdipResetClip(native_)); }
  REAL GetDpiX() {
    REAL d = 0;
    Keep(GdipGetDpiX(native_, &d));
    return d;
  }
  REAL GetDpiY() {
    REAL d = 0;
    Keep(GdipGetDpiY(native_, &d));
    return d;
  }
  Status DrawImage(Image* image, INT x, INT y) {
    return Keep(GdipDrawImageI(native_, image ? image->native_ : nullptr, x, y));
  }
  Status DrawImage(Image* image, INT x, INT y, INT width, INT height) {
    return Keep(GdipDrawImageRectI(native_, image ? image->native_ : nullptr, x, y, width, height));
  }
  Status DrawImage(Image* image, const Rect& r) { return DrawImage(image, r.X, r.Y, r.Width, r.Height); }
  Status DrawImage(Image* image, const Rect& dest, INT srcx, INT srcy, INT srcwidth, INT srcheight, Unit srcUnit,
                   const ImageAttributes* attributes = nullptr, DrawImageAbort callback = nullptr,
                   VOID* callbackData = nullptr) {
    return Keep(GdipDrawImageRectRectI(native_, image ? image->native_ : nullptr, dest.X, dest.Y, dest.Width,
                                       dest.Height, srcx, srcy, srcwidth, srcheight, srcUnit,
                                       attributes ? attributes->native_ : nullptr, callback, callbackData));
  }
  Status GetLastStatus() {
    Status s = status_;
    status_ = Ok;
    return s;
  }
  GpGraphics* native_ = nullptr;

 private:
  Status Keep(Status s) {
    if (s != Ok) status_ = s;
    return s;
  }
  Status status_ = Ok;
};

}  // namespace Gdiplus
