// The PCL XL frame of a job that the render plug-in writes itself: the
// resolution lines and the switch into PCL XL with the stream header and
// the session start, the page-start attributes (orientation, duplex mode,
// media type), BeginPage, the page origin, the page's raster and the page
// end with its copies.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render/job/render_pdev.h"

class CompressionMethodDeltaRow;
struct PclXlWriter;
#include "win32/unidrv.h"

// The resolution and PJL lines of callback ids 34 to 38, 40 and 52 to 55,
// ENTER LANGUAGE, the stream header, BeginSession and OpenDataSource.
void WriteResolutionAndSessionStart(PDEVOBJ pdevobj, DWORD callbackId);
// The PJL text of WriteResolutionAndSessionStart for an id (up to the
// stream header), and the session's units.
std::string BuildResolutionLines(PDEVOBJ pdevobj, DWORD callbackId, uint16_t* unitsX, uint16_t* unitsY);

// The print-quality lines of callback 40 appended to `text`, the quality
// value in `value` and the session's units from the model's resolution.
// FALSE when the print-quality group or the resolution cannot be read, or
// the device's print contract does not know the group.
BOOL BuildPrintQualityCommands(PDEVOBJ pdevobj, uint16_t* units, std::string* value, std::string* text);
// The chosen print-quality group asks for economy printing.
bool PrintQualityGroupIsEconomy(PDEVOBJ pdevobj);
// The model's EconoMode feature sends its own EconoMode line (callback 68),
// which then says the one decision for the job.
bool EconomodeFeatureWritesLine(PDEVOBJ pdevobj);
// The job comes from Excel (the settings' host process, exact name).
bool IsExcelHost(const RenderPDEV* pdev);
// The print-quality group the user chose for Excel (the user's key of the
// queue); empty in the spooler, or when none is stored.
std::u16string GetExcelPrintQualityOverride(PDEVOBJ pdevobj);
// The grayscale flag the user chose for Excel (the user's "xl" settings of
// the queue); 0 when none is stored.
DWORD GetExcelGrayscaleFlag(PDEVOBJ pdevobj);

// Callback 71: CustomMediaSize, its units and BeginPage.
void WritePageStart(PDEVOBJ pdevobj);
// The vendor-unique operator of a one-sided page on a speed-mechanism model.
BOOL WritePageVendorUnique(RenderPDEV* pdev, PDEVOBJ pdevobj);
// SetPageOrigin at the PDEV's margins.
void WritePageOrigin(PDEVOBJ pdevobj);
// The job's copies through the core's standard variable.
BOOL GetCopyCount(PDEVOBJ pdevobj, DWORD* copies, DWORD* needed);

// Attributes of the page-start list (no operator).
void WritePageOrientation(PDEVOBJ pdevobj);
void WriteDuplexPageMode(PDEVOBJ pdevobj);
void WriteMediaTypeByName(PDEVOBJ pdevobj);
void WriteUnknownMediaType(PDEVOBJ pdevobj);
// Callback 13 of standard products: the content orientation of a 2-up or
// 6-up job (a PJL line), remembered for the duplex decision of every job.
void WriteContentOrientation(PDEVOBJ pdevobj);
// The page's paper against the first duplex page's: 2 when it is half the
// remembered sheet on the same length, 1 when it is twice it turned, else 0.
int CompareWithRememberedPaper(const DEVMODEW* dm, const RenderPDEV* pdev);

// The duplex the administrator imposes on the queue: 1 one-sided, 2 long
// edge, 3 short edge from the managed duplex policy, else from the locked
// pre-configured duplex item (one-sided or long edge); 0 when nothing is
// imposed.
int GetManagedDuplex(HANDLE printer);
// Stores the imposed duplex (when there is one) in the job's dmDuplex and
// returns it (0 to 3).
int ApplyManagedDuplex(HANDLE printer, DEVMODEW* dm);

// A PCL XL writer bound to the job's spool stream (`capacity` its buffer);
// null when it cannot be made.
PclXlWriter* OpenSpoolWriter(PDEVOBJ pdevobj, int32_t capacity);

// The page raster (24 bits a pixel, blue-green-red, or 8 bits of grey, rows
// from the top) placed at the page origin. `unitsPerInch` is the session's
// measure, `dpi` the raster's resolution.
bool WritePageRaster(PDEVOBJ pdevobj, const SURFOBJ* surface, LONG dpi, uint16_t unitsPerInch);

// The page raster sent as the page's bands arrive. Most of a page is white
// paper, flat areas and lines, and only a little of it detail, so the
// raster does not go out as one image of the page: a run of at least
// kRunRows rows in which one stretch of a row keeps its colour and place is
// a filled rectangle, white is not sent (the raster is drawn transparent
// over the pictures sent before it), and what is left goes out as images
// cut to the rows and columns that hold it, delta-row coded, in the grey
// colour space where it is grey. Nothing overlaps, so the page prints the
// raster's pixels, and the bytes do not depend on how it is cut into bands.
class PageRasterStream {
 public:
  // Rows a stretch of colour must keep before it is a rectangle.
  static constexpr LONG kRunRows = 8;

  // A page of `width` by `height` pixels, grey (one byte a pixel) or RGB.
  // False when such a page cannot be sent.
  bool Begin(PDEVOBJ pdevobj, LONG width, LONG height, bool grey, LONG dpi, uint16_t unitsPerInch);
  // The band's rows: a surface of the page's width and format whose rows
  // are the next rows of the page. False when the band does not fit the
  // page or a write failed.
  bool AddBand(PDEVOBJ pdevobj, const SURFOBJ* band);
  // Every row arrived and the raster ended.
  bool Done() const { return started_ && rowsIn_ == height_ && ok_; }

 private:
  // A stretch of one colour in a row, with the row its run started in, the
  // same stretch of the row above (its index there, -1 for none) and
  // whether the run has become a rectangle.
  struct Span {
    int32_t x0, x1;
    uint32_t colour;
    int32_t top;
    int32_t above;
    bool rectangle;
  };
  // A row's stretches, and the row whose pixels it has: itself, or for a
  // row that repeats the row above, the first of the rows it repeats (most
  // of a page repeats, and its pixels are not copied again).
  struct Row {
    std::vector<uint8_t> pixels;  // in the image's byte order (RGB or grey)
    std::vector<Span> spans;
    LONG origin = 0;
  };
  // Rows kept: a row's pixels are needed until it has left the window of
  // kRunRows rows, and a repeating row whose pixels lie seven or more rows
  // back is all rectangles by then, so twice the window keeps every row's
  // pixels that can still be needed.
  static constexpr LONG kRing = 2 * kRunRows;
  const uint8_t* PixelsOf(const Row& row) const { return rows_[row.origin % kRing].pixels.data(); }

  // How a row came against the row above it: known from the band's own
  // rows, or to be found (the first row of a band).
  enum class AboveIs { kSame, kDifferent, kUnknown };
  void TakeRow(PclXlWriter* w, const uint8_t* src, AboveIs above);
  void FindSpans(Row& row, const Row* above, LONG y, PclXlWriter* w);
  void SettleRow(PclXlWriter* w, LONG y);
  void SendPatches(PclXlWriter* w);
  void SendPatch(PclXlWriter* w, int32_t x0, int32_t x1);
  void SendRectangle(PclXlWriter* w, const Span& span, LONG bottom);
  void Finish(PclXlWriter* w);
  void UseColorSpace(PclXlWriter* w, bool grey);
  void UseRop(PclXlWriter* w, uint8_t rop);
  int16_t Units(LONG pixels) const;

  bool started_ = false;
  bool ok_ = false;
  bool grey_ = false;
  LONG width_ = 0, height_ = 0, rowsIn_ = 0, dpi_ = 600;
  uint16_t units_ = 600;
  uint32_t pixelBytes_ = 3, rowBytes_ = 0;
  Row rows_[kRing];  // the last rows, by row number modulo kRing
  // The rows left once the rectangles are taken out, from patchTop_ on,
  // with the columns any of them uses.
  std::vector<uint8_t> patch_;
  std::vector<uint8_t> patchColumns_;
  LONG patchTop_ = 0, patchRows_ = 0;
  // What the stream was last told, to say only changes (-1: nothing yet).
  int colorSpace_ = -1, rop_ = -1;
  int64_t brush_ = -1;
  std::vector<uint8_t> line_, flipped_, scratch_, block_, rle_;
  std::vector<char> continued_;
  std::shared_ptr<PclXlWriter> writer_;  // the raster's writer, kept across bands
  PDEVOBJ writerDevice_ = nullptr;
};

// The page end: PageCopies with `copies`, then EndPage.
void WritePageEnd(PDEVOBJ pdevobj, uint16_t copies);

// The physical paper of the page in tenths of a millimetre.
void PhysicalPaperTenthsMm(PDEVOBJ pdevobj, LONG* width, LONG* length);
// The job's bytes through the core's spool write; the bytes taken.
DWORD WriteSpoolBytes(PDEVOBJ pdevobj, const void* data, DWORD size);
