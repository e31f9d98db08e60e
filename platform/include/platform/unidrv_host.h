// The generic driver's render core as the host and the tests drive it: one
// device (PDEV) on a queue, with its render plug-in loaded from the driver's
// INI, the DDI calls passed to the plug-in's hooks or drawn by the core on
// the page raster, and the job's bytes written to the queue.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gpd.h"
#include "win32/unidrv.h"

namespace platform {

// The page raster the core draws on: 24 bits a pixel, blue-green-red (or,
// for a monochrome job, 8 bits of grey a pixel), rows from the top padded to
// four bytes. A page drawn in bands is handed out one band at a time: its
// rows are then rows `top` to `top + height` of the page.
struct RasterPage {
  LONG width = 0;
  LONG height = 0;
  LONG stride = 0;
  LONG bytesPerPixel = 3;  // 3: blue-green-red; 1: grey
  std::vector<BYTE> bits;
  LONG top = 0;
};

// The grey level a colour prints as on a grey page (the luma weights of
// broadcast video, in 8-bit fixed point).
inline BYTE GreyLevel(BYTE red, BYTE green, BYTE blue) {
  return static_cast<BYTE>((77u * red + 150u * green + 29u * blue + 128u) >> 8);
}

// The core's own page output when no render plug-in sends the page: each
// page as a PNG file's bytes.
PLATFORM_API std::vector<BYTE> EncodeRasterPng(const RasterPage& page, LONG dpi);

struct UnidrvDeviceOptions {
  std::u16string printerName;  // the queue; opened by the device
  // The job's DEVMODE (public part and private area); empty: the queue's
  // default as the driver's plug-in builds it.
  std::vector<BYTE> devmode;
  // The description file and the driver INI; empty: the driver's data file
  // and the ".ini" among its dependent files.
  std::filesystem::path gpdFile;
  std::filesystem::path iniFile;
  // Option selections over the description file's defaults.
  GpdSelections selections;
  // A page whose surface would be larger than this many bytes is drawn in
  // bands of at most this size, when the render plug-in sends the page (the
  // core's own picture of a page needs the whole page); 0: the core's own
  // limit (kPageSurfaceLimit).
  size_t pageSurfaceLimit = 0;
  // The data type the document's spooler job is started with: RAW, as the
  // bytes the device makes are; a journal's type stands for the job a print
  // processor plays back.
  std::u16string datatype = u"RAW";
};

// The size above which the core draws a page in bands.
constexpr size_t kPageSurfaceLimit = size_t{16} << 20;

class PLATFORM_API UnidrvDevice {
 public:
  // Opens the queue, reads the description file, loads the render plug-in
  // named in the INI's [OEMFiles] (OEMDriverFile1) and enables its driver and
  // PDEV. Null with the Windows error in *error on failure.
  static std::unique_ptr<UnidrvDevice> Open(const UnidrvDeviceOptions& options, DWORD* error);
  virtual ~UnidrvDevice();

  virtual bool HasPlugin() const = 0;
  virtual const GDIINFO& GdiInfo() const = 0;
  virtual const DEVINFO& DevInfo() const = 0;
  virtual const GpdFile& Gpd() const = 0;
  virtual PDEVOBJ DevObj() = 0;
  // The page surface (valid between StartPage and SendPage). A page drawn
  // in bands has no pixels until it is sent: its surface has no bits then,
  // and Page() gives its size without them.
  virtual SURFOBJ* Surface() = 0;
  virtual const RasterPage& Page() const = 0;

  // Document and page calls. StartDoc starts the spooler job.
  virtual BOOL StartDoc(const std::u16string& docName) = 0;
  virtual DWORD JobId() const = 0;
  virtual BOOL StartPage() = 0;
  virtual BOOL SendPage() = 0;
  virtual BOOL EndDoc(bool abort) = 0;
  // A new DEVMODE between pages (ResetDC): the plug-in enables a new PDEV,
  // moves its job state over (ResetPDEV) and disables the old one.
  virtual BOOL Reset(const std::vector<BYTE>& devmode) = 0;
  virtual ULONG Escape(ULONG escape, const void* in, ULONG inSize, void* out, ULONG outSize) = 0;

  // Drawing calls: the plug-in's hook when it has one, else the core.
  virtual BOOL Paint(const RECTL& rect, COLORREF color) = 0;
  virtual BOOL BitBlt(SURFOBJ* source, const RECTL& target, const POINTL& sourceOrigin, ROP4 rop) = 0;
  virtual BOOL StretchBlt(SURFOBJ* source, const RECTL& target, const RECTL& sourceRect) = 0;
  virtual BOOL AlphaBlend(SURFOBJ* source, const RECTL& target, const RECTL& sourceRect, const RECTL& clip,
                          const BLENDFUNCTION& blend) = 0;
  virtual BOOL LineTo(LONG x1, LONG y1, LONG x2, LONG y2, COLORREF color) = 0;
  // Text already rendered to glyph coverage by GDI: the glyph bitmap lands
  // on the page when the plug-in does not take the text.
  // Without drawOnRaster the core draws each glyph as a solid box in its
  // share of `bounds`, in the colour of the foreground brush it is handed;
  // an opaque rectangle is filled with `background` first. `ink`, when
  // given, is the page area drawOnRaster draws in.
  virtual BOOL TextOut(const std::u16string& text, const RECTL& bounds, COLORREF color,
                       const std::function<void(RasterPage&)>& drawOnRaster, const RECTL* opaque = nullptr,
                       COLORREF background = 0, const RECTL* ink = nullptr) = 0;
  // A one-segment path stroked with a pen of `lineFlags` (LA_*) and `width`
  // pixels. The core's own stroke is one pixel wide; a stroke the driver
  // declines is widened by GDI to the pen's width (geometric pens) and drawn.
  virtual BOOL StrokeLine(LONG x1, LONG y1, LONG x2, LONG y2, COLORREF color, ULONG lineFlags, LONG width) = 0;

  // Selects a device font: the font's selection command goes to the
  // plug-in's SendFontCmd (which may ask the font's standard variables,
  // height in master units among them), or is written as it is when the
  // plug-in does not take font commands.
  virtual BOOL SendFontCommand(const std::string& invocation, LONG heightMasterUnits) = 0;

  // DrvWriteSpoolBuf: the job's bytes, through the plug-in's WritePrinter
  // when it implements it.
  virtual DWORD WriteSpoolBuf(const void* data, DWORD size) = 0;
};

}  // namespace platform

namespace platform {

// A PNG file's bytes as a page raster (any PNG colour type; alpha is
// composed over white). False when the bytes are not a PNG image.
PLATFORM_API bool DecodeRasterPng(const std::vector<BYTE>& png, RasterPage* page);

// A PNG file's pixels in bands of at most `bandRows` rows from the top, as
// DecodeRasterPng gives them, so that a large picture never lies decoded
// whole in memory (an interlaced one, only whole after its last pass, comes
// as one band). Each band is handed to `onBand` with its first row and the
// picture's height; the band's buffer is reused, and false from `onBand`
// stops the reading. False when the bytes are not a PNG image, when they
// break off, or when `onBand` stopped; but for the last, `why` (when given)
// then says what is wrong with the picture ("the file ends before row 9 of
// 40", "its picture data is damaged (...)").
PLATFORM_API bool ReadRasterPngBands(
    const std::vector<BYTE>& png, LONG bandRows,
    const std::function<bool(const RasterPage& band, LONG top, LONG imageHeight)>& onBand,
    std::string* why = nullptr);
// The same for a PNG file, read from the file as the bands need it.
PLATFORM_API bool ReadRasterPngFileBands(
    const std::filesystem::path& path, LONG bandRows,
    const std::function<bool(const RasterPage& band, LONG top, LONG imageHeight)>& onBand,
    std::string* why = nullptr);
// A baseline or progressive JPEG file (grey or colour) in the same bands;
// false for another file or a CMYK picture, and for one whose data is
// damaged or breaks off (with `why` as for a PNG file).
PLATFORM_API bool ReadRasterJpegFileBands(
    const std::filesystem::path& path, LONG bandRows,
    const std::function<bool(const RasterPage& band, LONG top, LONG imageHeight)>& onBand,
    std::string* why = nullptr);
// The pixel size a JPEG file's header gives, when it is one the bands read.
PLATFORM_API bool ReadJpegFileSize(const std::filesystem::path& path, LONG* width, LONG* height);

}  // namespace platform
