// The recording side of an EMF-mode printer DC: one page's metafile built
// from the DC's drawing calls, and the spool job the pages are written to.
//
// The page keeps the state it has given the player so far (objects, colours,
// background mode, transform, clip, current position); before each drawing
// record the DC's own state is compared with it and the records that bring
// the player to the DC's state are written first (Sync). Objects are kept in
// the page's handle table by what they are (a pen of one colour and width is
// one object however often the application creates it).
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "emf_bytes.h"
#include "win32/gdi.h"

namespace platform::emf {

struct PenState {
  int stock = -1;  // the stock object's index, -1 for a created pen
  bool null = false;
  LONG width = 1;
  COLORREF color = 0;
  int style = PS_SOLID;
};

struct BrushState {
  int stock = -1;
  bool null = false;
  COLORREF color = 0xFFFFFF;
};

struct FontState {
  int stock = -1;
  LOGFONTW font{};
};

// The DC attributes that reach the page.
struct DcAttributes {
  PenState pen;
  BrushState brush;
  FontState font;
  COLORREF textColor = 0;
  COLORREF bkColor = 0xFFFFFF;
  int bkMode = OPAQUE;
  int graphicsMode = GM_COMPATIBLE;
  int rop2 = R2_COPYPEN;
  int polyFillMode = ALTERNATE;
  UINT textAlign = 0;
  XFORM xf{1, 0, 0, 1, 0, 0};
  std::optional<RECT> clip;  // device units
  POINT current{0, 0};
};

class SpoolJob;

class PageRecorder {
 public:
  // The reference device: its size in pixels and in millimetres, its
  // resolution. With a job, the page's records go to the job's spool as
  // they come, once more than a little of them waits (a page of picture
  // is a hundred megabytes); without one the page stays in memory until
  // Finish.
  PageRecorder(SIZEL pixels, SIZEL millimeters, LONG dpiX, LONG dpiY, SpoolJob* job = nullptr);

  // Writes what brings the page to the DC's attributes.
  void Sync(const DcAttributes& dc);
  void SaveDC();
  // Restores the DC to nesting level `level` of the DC (1-based, as
  // RestoreDC counts), where `base` is the DC's level when the page began.
  void RestoreDC(int level, int base);

  // Drawing records; coordinates are logical, `device` the device
  // rectangle the call covers (for the bounds).
  void LineTo(POINT from, POINT to, const RECT& device);
  void Rectangle(const RECT& box, const RECT& device);
  void Ellipse(const RECT& box, const RECT& device);
  // The corner ellipse's width and height.
  void RoundRect(const RECT& box, SIZE corner, const RECT& device);
  // EMR_ARC, EMR_CHORD or EMR_PIE: the ellipse's box and the points whose
  // radials start and end the arc.
  void ArcRecord(DWORD type, const RECT& box, POINT start, POINT end, const RECT& device);
  void GradientFill(const std::vector<TRIVERTEX>& vertices, const std::vector<ULONG>& meshes, ULONG mode,
                    const RECT& device);
  void TransparentBlt(const RECT& dest, const RECT& source, COLORREF key, const BITMAPINFOHEADER& header,
                      const BYTE* bits, size_t bitsSize, const RECT& device);
  void Polygon(const std::vector<POINT>& points, const RECT& device);
  void Polyline(const std::vector<POINT>& points, const RECT& device);
  // A pattern or constant fill: PATCOPY with the current brush, BLACKNESS,
  // WHITENESS. A fill in a brush of its own (FillRect) selects that brush
  // for the one record.
  void PatBlt(const RECT& box, DWORD rop, const RECT& device);
  void FillRect(const RECT& box, COLORREF color, const RECT& device);
  // A blit from a bitmap: its header and bits carried as they are.
  void Blt(const RECT& dest, const RECT& source, DWORD rop, const BITMAPINFOHEADER& header, const BYTE* bits,
           size_t bitsSize, const RECT& device);
  void StretchDIBits(const RECT& dest, const RECT& source, DWORD rop, const BYTE* info, size_t infoSize,
                     const BYTE* bits, size_t bitsSize, const RECT& device);
  void AlphaBlend(const RECT& dest, const RECT& source, DWORD blend, const BITMAPINFOHEADER& header,
                  const BYTE* bits, size_t bitsSize, const RECT& device);
  // Text at its reference point with the advances of its characters;
  // options ETO_OPAQUE / ETO_CLIPPED with their rectangle (logical).
  void ExtTextOutW(POINT reference, const std::u16string& text, const std::vector<INT>& advances,
                   int graphicsMode, const RECT& device, UINT options = 0, const RECT* rect = nullptr);

  // The page's metafile: header, records, EOF; of a page that went to its
  // job in part, what did not go yet (the records since, and EOF), its
  // header then given by Header().
  std::vector<BYTE> Finish();
  // The bytes of the page that went to the job before Finish, the room of
  // the header at their start.
  uint64_t Sent() const { return sent_; }
  // The header of a finished page whose start went to the job.
  const std::vector<BYTE>& Header() const { return header_; }

 private:
  struct PageState {
    DWORD pen, brush, font;
    COLORREF textColor, bkColor;
    int bkMode;
    DWORD rop2, polyFillMode, textAlign;
    XFORM xf;
    std::optional<RECT> clip;
    POINT current;
  };
  Bytes& Begin(DWORD type);
  void Room(size_t bits);
  void End(size_t start);
  void Send();
  // The bits that end the record begun at `start`, whose fixed part and
  // header are written: sent to the job from where they are when the page
  // streams and they are large, else copied into the record.
  void Tail(size_t start, const BYTE* bits, size_t size);
  void Bounds(const RECT& device);
  DWORD Object(const std::vector<BYTE>& key, DWORD type, const std::vector<BYTE>& body);
  DWORD PenObject(const PenState& pen);
  DWORD BrushObject(const BrushState& brush);
  DWORD FontObject(const FontState& font);
  void Select(DWORD* current, DWORD object);
  void PolyRecord(DWORD type, const std::vector<POINT>& points, const RECT& device);
  void BltRecord(DWORD type, const RECT& dest, const RECT& source, DWORD rop, const BITMAPINFOHEADER* header,
                 const BYTE* bits, size_t bitsSize, const RECT& device);

  SIZEL pixels_, millimeters_;
  LONG dpiX_, dpiY_;
  SpoolJob* job_ = nullptr;
  Bytes records_;
  uint64_t sent_ = 0;
  std::vector<BYTE> header_;
  DWORD count_ = 0;
  std::optional<RECT> bounds_;
  PageState st_;
  std::vector<PageState> saved_;
  std::map<std::vector<BYTE>, DWORD> objects_;  // content -> handle index
  DWORD nextHandle_ = 1;
};

// The spool job of an EMF-mode DC: the header and the first devmode at the
// start, each page as its metafile records, a devmode record for each
// ResetDC, all through WritePrinter on a job of datatype "NT EMF 1.008".
class SpoolJob {
 public:
  // Null with the last error set when the job cannot be started.
  static std::unique_ptr<SpoolJob> Start(const std::u16string& printer, const std::vector<BYTE>& devmode,
                                         const std::u16string& docName, const std::u16string& output);
  ~SpoolJob();
  DWORD JobId() const { return jobId_; }
  HANDLE Printer() const { return printer_; }
  bool StartPage();
  // The page's bytes as its recorder lets them go (PageRecorder with this
  // job); the first open the page's data record, whose length and the
  // metafile's header are filled in when the page ends.
  void PageBytes(const BYTE* data, size_t size);
  // Finishes the page and writes what of it is still to go.
  bool EndPage(PageRecorder& page);
  bool Devmode(const std::vector<BYTE>& devmode);
  bool End();
  void Abort();

 private:
  bool Write(const std::vector<BYTE>& bytes);
  bool Write(const BYTE* data, size_t size);
  HANDLE printer_ = nullptr;
  uint64_t pageWritten_ = 0;  // of the open page's data record, its head included
  bool pageFailed_ = false;
  DWORD jobId_ = 0;
  bool open_ = false;
};

struct SpoolKindFacts;
// The facts of the spool-kind decision for a DC's queue and document.
SpoolKindFacts GatherSpoolKindFacts(HANDLE printer, DWORD graphicsCaps, const char16_t* datatype);

}  // namespace platform::emf
