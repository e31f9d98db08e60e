// The page player: places one spooled EMF page into its cell of the sheet
// (n-up grid, cell order, rotation, aspect, margins, the job's resizing
// options), sets the playback DC's world transform for it, hands the cell
// records to the render plug-in and plays the page. The calling strategy
// starts and ends the physical pages.
#pragma once

#include "printproc/job_data.h"
#include "win32/gdiplus.h"
#include "win32/windows.h"

namespace tovproc {

class CEMFPlay {
 public:
  explicit CEMFPlay(CData* data);
  CEMFPlay(const CEMFPlay&) = delete;
  CEMFPlay& operator=(const CEMFPlay&) = delete;
  virtual ~CEMFPlay();

  // Plays `page` (a page handle) into cell `cell` (1-based) of a sheet of
  // `pagesPerSheet` pages; 1 when played, 0 on failure. The world
  // transform is the identity again on every return.
  int PlayPage(HANDLE page, PDEVMODEW pageDevmode, int pagesPerSheet, DWORD pageNumber, int cell, int mode,
               DWORD alternatePage = 0, int forceStamp = 0, DWORD cellFlags = 0);
  int ComputeCellRect(CData* data, int pagesPerSheet, DWORD pageNumber, int cell);
  int SetRotation(LONG x, LONG y, int kind);
  void ResetCellState(int mode);
  int RestoreIdentity();

  bool GdiplusStarted() const { return gdiplusStatus_ == Gdiplus::Ok; }
  const RECT& DocumentRect() const { return document_; }
  const RECT& BorderRect() const { return border_; }
  BOOL CellRotated() const { return cellRotated_; }

 private:
  bool RenderGeometry() const;
  void ApplyResize(double horizontal, double vertical, DWORD pageNumber, int cell);
  void PlaceAtAnchor(LONG width, LONG height);
  void PlaceActualSize(LONG width, LONG height);
  void PlaceScaled(LONG width, LONG height, LONG percent);
  double FitToPaper(double horizontal, double vertical, LONG pw, LONG ph, float physW, float physH);
  // A booklet page on paper of its own, fitted into its half of the sheet
  // (cell index i from 0); the scale factor.
  double FitToBookletHalf(double horizontal, double vertical, LONG pw, LONG ph, float physW, float physH, int i);
  void ApplyWidthOverride(LONG percent);
  // The cell's record in the image-watermark block; false when the job
  // keeps none (no watermark, not PostScript, one page a side). `cellFlags`
  // says which halves of a booklet sheet hold a page (bit 0 this cell's,
  // bit 1 the facing one's).
  bool RecordCell(PDEVMODEW pageDevmode, DWORD cellPage, DWORD pageNumber, int cell, DWORD cellFlags);
  // The page as d x d tiles, each on its own physical page, enlarged d
  // times; 1 when the selected tiles were played.
  int PlayPoster(HANDLE page, PDEVMODEW pageDevmode);
  // The PostScript text stamp of a page: whether it goes on this page, then
  // announced (3884), drawn, and withdrawn (3885) when drawing failed.
  int StampPage(PDEVMODEW pageDevmode, DWORD page, DWORD pageNumber, int force);
  int DrawStampText(PDEVMODEW pageDevmode, DWORD pageNumber);
  // What a recorded cell gets besides its record: the PostScript text
  // stamp, or the image watermark when the processor is to draw it; and the
  // font probe of PCL 5 watermark texts outside Latin-1.
  void WatermarkCell(PDEVMODEW pageDevmode, DWORD cellPage, DWORD pageNumber, int force, int cell);
  // The job's image watermark drawn into this cell alone.
  void DrawCellImage(int cell);
  // One blank in the probe face at (100, 100), turned for 2 and 6 pages a
  // side; the TextOutW result, 0 when the font cannot be made.
  int DrawFontProbe(int pagesPerSheet);
  // The probe's face: the queue's "FontProbeFace" printer data, else a
  // face every installation has.
  std::u16string FontProbeFace();
  LONG Geometry(int index) const;
  // The block's last-sheet flag: set on the job's last sheet (with the
  // processor's collation, in the last copy only).
  void MarkLastSheet(DWORD page, int cell);

  CData* data_;
  HANDLE spool_;
  HDC dc_;
  RECT document_{-1, -1, -1, -1};
  RECT border_{-1, -1, -1, -1};
  RECT clip_{-1, -1, -1, -1};
  RECT rotated_{-1, -1, -1, -1};
  XFORM translation_{1, 0, 0, 1, 0, 0};
  XFORM rotation_{0, -1, 1, 0, 0, 0};
  BOOL cellRotated_ = FALSE;
  int mode_ = 1;
  LONG printableWidth_ = 0, printableHeight_ = 0;
  LONG physicalWidth_ = 0, physicalHeight_ = 0;
  double scale_ = 1.0;
  HPEN posterPen_ = nullptr;
  std::u16string probeFace_;
  bool posterFailed_ = false;  // a tile's platform call failed
  ULONG_PTR gdiplusToken_ = 0;
  Gdiplus::GdiplusStartupInput gdiplusInput_;
  Gdiplus::Status gdiplusStatus_ = Gdiplus::GenericError;
};

}  // namespace tovproc
