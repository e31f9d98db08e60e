// One page's metafile from an EMF-mode DC's calls, and the spool job the
// pages go to (see emf_recorder.h).
#include "emf_recorder.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "platform/emf_spool.h"
#include "platform/spool_data.h"
#include "win32/spooler.h"

namespace platform::emf {

namespace {

// Past this many live objects the page drops those nothing refers to, so a
// job that creates a new font for every line keeps a small handle table.
constexpr DWORD kObjectsBeforeTrim = 1024;
// The header leads the page's metafile; its room is kept at the start of the
// records, so the finished page is the records' own buffer, never a copy.
constexpr uint32_t kHeaderSize = 108;
constexpr uint32_t kEofSize = 20;
// A streaming page lets its records go once this much of them waits, and
// sends bits this large straight from the caller's buffer: what it holds
// stays about a band's record, whatever the page.
constexpr size_t kSendAt = size_t{1} << 20;
constexpr size_t kSendBitsAt = size_t{64} << 10;

constexpr DWORD kStockPen = kStockObjectFlag | BLACK_PEN;
constexpr DWORD kStockBrush = kStockObjectFlag | WHITE_BRUSH;
constexpr DWORD kStockFont = kStockObjectFlag | SYSTEM_FONT;

bool SameXform(const XFORM& a, const XFORM& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool SameClip(const std::optional<RECT>& a, const std::optional<RECT>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || (a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom);
}

void PutRectInclusive(Bytes& b, const RECT& r) {
  b.I32(r.left).I32(r.top).I32(r.right - 1).I32(r.bottom - 1);
}

void PutXform(Bytes& b, const XFORM& x) { b.F32(x.eM11).F32(x.eM12).F32(x.eM21).F32(x.eM22).F32(x.eDx).F32(x.eDy); }

void PutLogFont(Bytes& b, const LOGFONTW& lf) {
  b.I32(lf.lfHeight).I32(lf.lfWidth).I32(lf.lfEscapement).I32(lf.lfOrientation).I32(lf.lfWeight);
  const BYTE bytes[8] = {lf.lfItalic,       lf.lfUnderline,     lf.lfStrikeOut, lf.lfCharSet,
                         lf.lfOutPrecision, lf.lfClipPrecision, lf.lfQuality,   lf.lfPitchAndFamily};
  b.Raw(bytes, 8);
  for (int i = 0; i < LF_FACESIZE; ++i) b.U16(static_cast<uint16_t>(lf.lfFaceName[i]));
}

}  // namespace

PageRecorder::PageRecorder(SIZEL pixels, SIZEL millimeters, LONG dpiX, LONG dpiY, SpoolJob* job)
    : pixels_(pixels), millimeters_(millimeters), dpiX_(dpiX > 0 ? dpiX : 96), dpiY_(dpiY > 0 ? dpiY : 96),
      job_(job) {
  st_ = PageState{kStockPen,      kStockBrush, kStockFont, 0, 0xFFFFFF, OPAQUE, R2_COPYPEN, ALTERNATE, 0,
                  XFORM{1, 0, 0, 1, 0, 0}, std::nullopt, POINT{0, 0}};
  records_.Zero(kHeaderSize);
}

void PageRecorder::Room(size_t bits) {
  // A picture comes as many blits of a few rows; grown only as each needs,
  // the page's records were copied again on every doubling. A large blit
  // makes room for about a page of 24-bit pixels at once: memory not yet
  // written is not taken from the system.
  std::vector<BYTE>& data = records_.data();
  const size_t needed = data.size() + bits + 256;
  if (needed <= data.capacity()) return;
  size_t want = std::max(needed, data.capacity() * 2);
  if (bits >= (size_t{1} << 20) && !job_) {
    const size_t page = std::min<size_t>(size_t(std::max<LONG>(pixels_.cx, 1)) * size_t(std::max<LONG>(pixels_.cy, 1)) * 3,
                                         size_t{1} << 30);
    want = std::max(want, data.size() + page + (size_t{1} << 20));
  }
  data.reserve(want);
}

Bytes& PageRecorder::Begin(DWORD type) {
  records_.U32(type).U32(0);
  return records_;
}

void PageRecorder::End(size_t start) {
  records_.Pad4();
  records_.Set32(start + 4, static_cast<uint32_t>(records_.size() - start));
  ++count_;
  if (job_ && records_.size() >= kSendAt) Send();
}

// What goes is always whole records, padded, so what stays starts at a
// multiple of 4 in the page, as the records' own padding counts.
void PageRecorder::Send() {
  if (!job_ || records_.size() == 0) return;
  job_->PageBytes(records_.data().data(), records_.size());
  sent_ += records_.size();
  records_.data().clear();
}

void PageRecorder::Tail(size_t start, const BYTE* bits, size_t size) {
  if (!job_ || size < kSendBitsAt) {
    records_.Raw(bits, size);
    End(start);
    return;
  }
  static constexpr BYTE kZeros[4] = {0, 0, 0, 0};
  const size_t pad = (4 - size % 4) % 4;
  records_.Set32(start + 4, static_cast<uint32_t>(records_.size() - start + size + pad));
  ++count_;
  Send();
  job_->PageBytes(bits, size);
  if (pad) job_->PageBytes(kZeros, pad);
  sent_ += size + pad;
}

void PageRecorder::Bounds(const RECT& d) {
  if (d.right <= d.left || d.bottom <= d.top) return;
  if (!bounds_) {
    bounds_ = d;
    return;
  }
  bounds_->left = std::min(bounds_->left, d.left);
  bounds_->top = std::min(bounds_->top, d.top);
  bounds_->right = std::max(bounds_->right, d.right);
  bounds_->bottom = std::max(bounds_->bottom, d.bottom);
}

DWORD PageRecorder::Object(const std::vector<BYTE>& key, DWORD type, const std::vector<BYTE>& body) {
  auto it = objects_.find(key);
  if (it != objects_.end()) return it->second;
  if (objects_.size() >= kObjectsBeforeTrim) {
    // Objects neither selected now nor in a saved state are dropped.
    std::set<DWORD> used{st_.pen, st_.brush, st_.font};
    for (const PageState& s : saved_) used.insert({s.pen, s.brush, s.font});
    for (auto o = objects_.begin(); o != objects_.end();) {
      if (used.count(o->second)) {
        ++o;
        continue;
      }
      size_t at = records_.size();
      Begin(EMR_DELETEOBJECT).U32(o->second);
      End(at);
      o = objects_.erase(o);
    }
  }
  // The lowest free index.
  std::set<DWORD> taken;
  for (const auto& [k, ih] : objects_) taken.insert(ih);
  DWORD ih = 1;
  while (taken.count(ih)) ++ih;
  nextHandle_ = std::max(nextHandle_, ih + 1);
  size_t at = records_.size();
  Begin(type).U32(ih).Raw(body.data(), body.size());
  End(at);
  objects_.emplace(key, ih);
  return ih;
}

DWORD PageRecorder::PenObject(const PenState& pen) {
  if (pen.stock >= 0) return kStockObjectFlag | static_cast<DWORD>(pen.stock);
  Bytes body;
  body.U32(pen.null ? PS_NULL : static_cast<uint32_t>(pen.style)).I32(pen.width).I32(0).U32(pen.color & 0xFFFFFF);
  std::vector<BYTE> key{'P'};
  key.insert(key.end(), body.data().begin(), body.data().end());
  return Object(key, EMR_CREATEPEN, body.data());
}

DWORD PageRecorder::BrushObject(const BrushState& brush) {
  if (brush.stock >= 0) return kStockObjectFlag | static_cast<DWORD>(brush.stock);
  Bytes body;
  body.U32(brush.null ? 1 /* BS_NULL */ : 0 /* BS_SOLID */).U32(brush.null ? 0 : brush.color & 0xFFFFFF).U32(0);
  std::vector<BYTE> key{'B'};
  key.insert(key.end(), body.data().begin(), body.data().end());
  return Object(key, EMR_CREATEBRUSHINDIRECT, body.data());
}

DWORD PageRecorder::FontObject(const FontState& font) {
  if (font.stock >= 0) return kStockObjectFlag | static_cast<DWORD>(font.stock);
  Bytes body;
  PutLogFont(body, font.font);
  std::vector<BYTE> key{'F'};
  key.insert(key.end(), body.data().begin(), body.data().end());
  // The logical font with the rest of the panose form (full name, style,
  // version, vendor, culture, panose) left empty: 320 bytes.
  body.Zero(320 - 92);
  return Object(key, EMR_EXTCREATEFONTINDIRECTW, body.data());
}

void PageRecorder::Select(DWORD* current, DWORD object) {
  if (*current == object) return;
  size_t at = records_.size();
  Begin(EMR_SELECTOBJECT).U32(object);
  End(at);
  *current = object;
}

void PageRecorder::Sync(const DcAttributes& dc) {
  Select(&st_.pen, PenObject(dc.pen));
  Select(&st_.brush, BrushObject(dc.brush));
  Select(&st_.font, FontObject(dc.font));
  auto dword = [&](DWORD type, DWORD* have, DWORD want) {
    if (*have == want) return;
    size_t at = records_.size();
    Begin(type).U32(want);
    End(at);
    *have = want;
  };
  dword(EMR_SETTEXTCOLOR, &st_.textColor, dc.textColor & 0xFFFFFF);
  dword(EMR_SETBKCOLOR, &st_.bkColor, dc.bkColor & 0xFFFFFF);
  DWORD mode = static_cast<DWORD>(st_.bkMode);
  dword(EMR_SETBKMODE, &mode, static_cast<DWORD>(dc.bkMode));
  st_.bkMode = static_cast<int>(mode);
  dword(EMR_SETROP2, &st_.rop2, static_cast<DWORD>(dc.rop2));
  dword(EMR_SETPOLYFILLMODE, &st_.polyFillMode, static_cast<DWORD>(dc.polyFillMode));
  dword(EMR_SETTEXTALIGN, &st_.textAlign, dc.textAlign);
  if (!SameXform(st_.xf, dc.xf)) {
    size_t at = records_.size();
    PutXform(Begin(EMR_SETWORLDTRANSFORM), dc.xf);
    End(at);
    st_.xf = dc.xf;
  }
  if (!SameClip(st_.clip, dc.clip)) {
    size_t at = records_.size();
    Bytes& b = Begin(EMR_EXTSELECTCLIPRGN);
    if (!dc.clip) {
      b.U32(0).U32(RGN_COPY);
    } else {
      // One rectangle, in device units: the region header, then the rectangle.
      const RECT& r = *dc.clip;
      b.U32(48).U32(RGN_COPY);
      b.U32(32).U32(1 /* RDH_RECTANGLES */).U32(1).U32(16);
      b.I32(r.left).I32(r.top).I32(r.right).I32(r.bottom);
      b.I32(r.left).I32(r.top).I32(r.right).I32(r.bottom);
    }
    End(at);
    st_.clip = dc.clip;
  }
}

void PageRecorder::SaveDC() {
  size_t at = records_.size();
  Begin(EMR_SAVEDC);
  End(at);
  saved_.push_back(st_);
}

void PageRecorder::RestoreDC(int level, int base) {
  const int depth = base + static_cast<int>(saved_.size());
  int pops = depth - (level - 1);
  pops = std::min(pops, static_cast<int>(saved_.size()));
  if (pops <= 0) return;
  size_t at = records_.size();
  Begin(EMR_RESTOREDC).I32(-pops);
  End(at);
  st_ = saved_[saved_.size() - static_cast<size_t>(pops)];
  saved_.resize(saved_.size() - static_cast<size_t>(pops));
}

void PageRecorder::LineTo(POINT from, POINT to, const RECT& device) {
  if (from.x != st_.current.x || from.y != st_.current.y) {
    size_t at = records_.size();
    Begin(EMR_MOVETOEX).I32(from.x).I32(from.y);
    End(at);
  }
  size_t at = records_.size();
  Begin(EMR_LINETO).I32(to.x).I32(to.y);
  End(at);
  st_.current = to;
  Bounds(device);
}

void PageRecorder::Rectangle(const RECT& r, const RECT& device) {
  size_t at = records_.size();
  Begin(EMR_RECTANGLE).I32(r.left).I32(r.top).I32(r.right).I32(r.bottom);
  End(at);
  Bounds(device);
}

void PageRecorder::Ellipse(const RECT& r, const RECT& device) {
  size_t at = records_.size();
  Begin(EMR_ELLIPSE).I32(r.left).I32(r.top).I32(r.right).I32(r.bottom);
  End(at);
  Bounds(device);
}

void PageRecorder::RoundRect(const RECT& r, SIZE corner, const RECT& device) {
  size_t at = records_.size();
  Begin(EMR_ROUNDRECT).I32(r.left).I32(r.top).I32(r.right).I32(r.bottom).I32(corner.cx).I32(corner.cy);
  End(at);
  Bounds(device);
}

void PageRecorder::ArcRecord(DWORD type, const RECT& r, POINT start, POINT end, const RECT& device) {
  size_t at = records_.size();
  Begin(type).I32(r.left).I32(r.top).I32(r.right).I32(r.bottom).I32(start.x).I32(start.y).I32(end.x).I32(end.y);
  End(at);
  Bounds(device);
}

// The device bounds (inclusive), the counts and mode, the vertices, then
// the rectangles' or triangles' vertex indexes.
void PageRecorder::GradientFill(const std::vector<TRIVERTEX>& vertices, const std::vector<ULONG>& meshes, ULONG mode,
                                const RECT& device) {
  const size_t per = mode == GRADIENT_FILL_TRIANGLE ? 3 : 2;
  size_t at = records_.size();
  Bytes& b = Begin(EMR_GRADIENTFILL);
  PutRectInclusive(b, device);
  b.U32(static_cast<uint32_t>(vertices.size())).U32(static_cast<uint32_t>(meshes.size() / per)).U32(mode);
  for (const TRIVERTEX& v : vertices) b.I32(v.x).I32(v.y).U16(v.Red).U16(v.Green).U16(v.Blue).U16(v.Alpha);
  for (size_t k = 0; k + per <= meshes.size(); k += per)
    for (size_t j = 0; j < per; ++j) b.U32(meshes[k + j]);
  End(at);
  Bounds(device);
}

// The 32-bit point forms: the points' bounding box (logical, inclusive),
// the count, the points.
void PageRecorder::PolyRecord(DWORD type, const std::vector<POINT>& points, const RECT& device) {
  RECT box{0, 0, 0, 0};
  if (!points.empty()) box = RECT{points[0].x, points[0].y, points[0].x + 1, points[0].y + 1};
  for (const POINT& p : points) {
    box.left = std::min(box.left, p.x);
    box.top = std::min(box.top, p.y);
    box.right = std::max(box.right, p.x + 1);
    box.bottom = std::max(box.bottom, p.y + 1);
  }
  size_t at = records_.size();
  Bytes& b = Begin(type);
  PutRectInclusive(b, box);
  b.U32(static_cast<uint32_t>(points.size()));
  for (const POINT& p : points) b.I32(p.x).I32(p.y);
  End(at);
  Bounds(device);
}

void PageRecorder::Polygon(const std::vector<POINT>& points, const RECT& device) {
  PolyRecord(EMR_POLYGON, points, device);
}

// Polyline neither uses nor moves the current position, so the page's
// position stays as it was.
void PageRecorder::Polyline(const std::vector<POINT>& points, const RECT& device) {
  PolyRecord(EMR_POLYLINE, points, device);
}

void PageRecorder::BltRecord(DWORD type, const RECT& dest, const RECT& source, DWORD rop,
                             const BITMAPINFOHEADER* header, const BYTE* bits, size_t bitsSize, const RECT& device) {
  const uint32_t fixed = type == EMR_BITBLT ? 100 : 108;
  if (!job_ || bitsSize < kSendBitsAt) Room(bitsSize);
  size_t at = records_.size();
  Bytes& b = Begin(type);
  PutRectInclusive(b, dest);
  b.I32(dest.left).I32(dest.top).I32(dest.right - dest.left).I32(dest.bottom - dest.top);
  b.U32(rop).I32(source.left).I32(source.top);
  PutXform(b, XFORM{1, 0, 0, 1, 0, 0});
  b.U32(0).U32(DIB_RGB_COLORS);  // source background colour, usage
  if (header) {
    b.U32(fixed).U32(sizeof(BITMAPINFOHEADER)).U32(fixed + sizeof(BITMAPINFOHEADER)).U32(static_cast<uint32_t>(bitsSize));
  } else {
    b.U32(0).U32(0).U32(0).U32(0);
  }
  if (type != EMR_BITBLT) b.I32(source.right - source.left).I32(source.bottom - source.top);
  if (header) {
    b.U32(header->biSize).I32(header->biWidth).I32(header->biHeight).U16(header->biPlanes).U16(header->biBitCount);
    b.U32(header->biCompression).U32(header->biSizeImage).I32(header->biXPelsPerMeter).I32(header->biYPelsPerMeter);
    b.U32(header->biClrUsed).U32(header->biClrImportant);
    Tail(at, bits, bitsSize);
  } else {
    End(at);
  }
  Bounds(device);
}

void PageRecorder::PatBlt(const RECT& box, DWORD rop, const RECT& device) {
  BltRecord(EMR_BITBLT, box, RECT{0, 0, 0, 0}, rop, nullptr, nullptr, 0, device);
}

void PageRecorder::FillRect(const RECT& box, COLORREF color, const RECT& device) {
  const DWORD previous = st_.brush;
  Select(&st_.brush, BrushObject(BrushState{-1, false, color}));
  PatBlt(box, PATCOPY, device);
  Select(&st_.brush, previous);
}

void PageRecorder::Blt(const RECT& dest, const RECT& source, DWORD rop, const BITMAPINFOHEADER& header,
                       const BYTE* bits, size_t bitsSize, const RECT& device) {
  const bool same = dest.right - dest.left == source.right - source.left &&
                    dest.bottom - dest.top == source.bottom - source.top;
  BltRecord(same ? EMR_BITBLT : EMR_STRETCHBLT, dest, source, rop, &header, bits, bitsSize, device);
}

void PageRecorder::AlphaBlend(const RECT& dest, const RECT& source, DWORD blend, const BITMAPINFOHEADER& header,
                              const BYTE* bits, size_t bitsSize, const RECT& device) {
  BltRecord(EMR_ALPHABLEND, dest, source, blend, &header, bits, bitsSize, device);
}

// The stretch record's layout, the transparent colour where the raster
// operation stands.
void PageRecorder::TransparentBlt(const RECT& dest, const RECT& source, COLORREF key, const BITMAPINFOHEADER& header,
                                  const BYTE* bits, size_t bitsSize, const RECT& device) {
  BltRecord(EMR_TRANSPARENTBLT, dest, source, key, &header, bits, bitsSize, device);
}

void PageRecorder::StretchDIBits(const RECT& dest, const RECT& source, DWORD rop, const BYTE* info, size_t infoSize,
                                 const BYTE* bits, size_t bitsSize, const RECT& device) {
  if (!job_ || bitsSize < kSendBitsAt) Room(infoSize + bitsSize);
  size_t at = records_.size();
  Bytes& b = Begin(EMR_STRETCHDIBITS);
  PutRectInclusive(b, dest);
  b.I32(dest.left).I32(dest.top);
  b.I32(source.left).I32(source.top).I32(source.right - source.left).I32(source.bottom - source.top);
  const uint32_t infoPadded = static_cast<uint32_t>((infoSize + 3) & ~size_t{3});
  b.U32(80).U32(static_cast<uint32_t>(infoSize)).U32(80 + infoPadded).U32(static_cast<uint32_t>(bitsSize));
  b.U32(DIB_RGB_COLORS).U32(rop);
  b.I32(dest.right - dest.left).I32(dest.bottom - dest.top);
  b.Raw(info, infoSize).Pad4();
  Tail(at, bits, bitsSize);
  Bounds(device);
}

void PageRecorder::ExtTextOutW(POINT reference, const std::u16string& text, const std::vector<INT>& advances,
                               int graphicsMode, const RECT& device, UINT options, const RECT* rect) {
  size_t at = records_.size();
  Bytes& b = Begin(EMR_EXTTEXTOUTW);
  PutRectInclusive(b, device);
  b.I32(graphicsMode).F32(0).F32(0);
  const uint32_t chars = static_cast<uint32_t>(text.size());
  const uint32_t dxAt = 76 + ((chars * 2 + 3) & ~3u);
  b.I32(reference.x).I32(reference.y).U32(chars).U32(76).U32(options);
  if (rect) b.I32(rect->left).I32(rect->top).I32(rect->right).I32(rect->bottom);
  else b.I32(0).I32(0).I32(-1).I32(-1);  // no opaquing or clipping rectangle
  b.U32(dxAt);
  b.Text(text).Pad4();
  for (size_t i = 0; i < text.size(); ++i) b.I32(i < advances.size() ? advances[i] : 0);
  End(at);
  Bounds(device);
}

std::vector<BYTE> PageRecorder::Finish() {
  Bytes h;
  const uint64_t total = sent_ + records_.size() + kEofSize;
  h.U32(EMR_HEADER).U32(kHeaderSize);
  if (bounds_) PutRectInclusive(h, *bounds_);
  else h.I32(0).I32(0).I32(-1).I32(-1);
  // The picture frame: the page, in hundredths of a millimetre.
  h.I32(0).I32(0).I32(static_cast<int32_t>(int64_t{pixels_.cx} * 2540 / dpiX_))
      .I32(static_cast<int32_t>(int64_t{pixels_.cy} * 2540 / dpiY_));
  h.U32(kEmfSignature).U32(0x00010000);
  h.U32(static_cast<uint32_t>(total)).U32(count_ + 2);
  h.U16(static_cast<uint16_t>(nextHandle_)).U16(0);
  h.U32(0).U32(0).U32(0);  // no description, no palette
  h.I32(pixels_.cx).I32(pixels_.cy).I32(millimeters_.cx).I32(millimeters_.cy);
  h.U32(0).U32(0).U32(0);  // no pixel format, no OpenGL
  h.I32(millimeters_.cx * 1000).I32(millimeters_.cy * 1000);
  std::vector<BYTE>& page = records_.data();
  if (sent_) header_ = std::move(h.data());
  else std::memcpy(page.data(), h.data().data(), kHeaderSize);
  records_.U32(EMR_EOF).U32(kEofSize).U32(0).U32(16).U32(kEofSize);
  // A recorder makes one page: its records leave with it.
  return std::move(page);
}

// ---- The spool job ----
std::unique_ptr<SpoolJob> SpoolJob::Start(const std::u16string& printer, const std::vector<BYTE>& devmode,
                                          const std::u16string& docName, const std::u16string& output) {
  auto job = std::unique_ptr<SpoolJob>(new SpoolJob);
  std::vector<BYTE> dm = devmode;
  PRINTER_DEFAULTSW defaults{nullptr, dm.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(dm.data()),
                             PRINTER_ACCESS_USE};
  if (!OpenPrinterW(printer.c_str(), &job->printer_, &defaults)) return nullptr;
  std::u16string name = docName, out = output, datatype = kEmfDatatype;
  DOC_INFO_1W info{name.data(), out.empty() ? nullptr : out.data(), datatype.data()};
  job->jobId_ = StartDocPrinterW(job->printer_, 1, reinterpret_cast<LPBYTE>(&info));
  if (!job->jobId_) return nullptr;
  job->open_ = true;
  if (!job->Write(SpoolHeaderRecord(docName, output)) || (!dm.empty() && !job->Write(SpoolDevmodeRecord(dm)))) {
    DWORD e = GetLastError();
    job->Abort();
    SetLastError(e);
    return nullptr;
  }
  return job;
}

SpoolJob::~SpoolJob() {
  if (open_) Abort();
  if (printer_) ClosePrinter(printer_);
}

bool SpoolJob::Write(const std::vector<BYTE>& bytes) { return Write(bytes.data(), bytes.size()); }

bool SpoolJob::Write(const BYTE* data, size_t size) {
  DWORD written = 0;
  return WritePrinter(printer_, const_cast<BYTE*>(data), static_cast<DWORD>(size), &written) && written == size;
}

bool SpoolJob::StartPage() { return open_ && StartPagePrinter(printer_); }

void SpoolJob::PageBytes(const BYTE* data, size_t size) {
  if (!open_ || pageFailed_ || !size) return;
  if (!pageWritten_) {
    Bytes head;
    head.U32(EMRI_METAFILE_DATA).U32(0);
    if (!Write(head.data())) {
      pageFailed_ = true;
      return;
    }
    pageWritten_ = head.size();
  }
  if (!Write(data, size)) pageFailed_ = true;
  else pageWritten_ += size;
}

bool SpoolJob::EndPage(PageRecorder& page) {
  if (!open_) return false;
  const std::vector<BYTE> rest = page.Finish();
  const uint64_t size = page.Sent() + rest.size();
  // The bytes of SpoolPageRecords, written piece by piece so that the page
  // is not copied once more around its frame.
  const size_t pad = (4 - size % 4) % 4;
  Bytes head, tail;
  head.U32(EMRI_METAFILE_DATA).U32(static_cast<uint32_t>(size + pad));
  tail.Zero(pad).U32(EMRI_METAFILE_EXT).U32(8).U64(8 + size + pad);
  bool ok;
  if (!pageWritten_ && !pageFailed_) {
    ok = Write(head.data()) && (rest.empty() || Write(rest)) && Write(tail.data());
  } else {
    // The page's start is on the spool already: its data record's length
    // and the metafile's header take the room left for them.
    Bytes fill;
    fill.U32(static_cast<uint32_t>(size + pad)).Raw(page.Header().data(), page.Header().size());
    ok = !pageFailed_ && Write(rest) && Write(tail.data()) &&
         platform::RewritePrinterData(printer_, pageWritten_ + rest.size() + tail.size() - 4, fill.data().data(),
                                      static_cast<DWORD>(fill.size()));
  }
  pageWritten_ = 0;
  pageFailed_ = false;
  return ok && EndPagePrinter(printer_);
}

bool SpoolJob::Devmode(const std::vector<BYTE>& devmode) { return open_ && Write(SpoolDevmodeRecord(devmode)); }

bool SpoolJob::End() {
  if (!open_) return false;
  open_ = false;
  return EndDocPrinter(printer_);
}

void SpoolJob::Abort() {
  if (!open_) return;
  open_ = false;
  AbortPrinter(printer_);
}

}  // namespace platform::emf
