// One blit's image into the PCL XL page stream.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "render/pclxl/delta_row.h"
#include "render/image/huelight.h"
#include "render/pclxl/jpeg_compress.h"
#include "render/job/page_frame.h"

namespace {

namespace Attr {
// Attributes and operators are separate number spaces: 0x93 is VendorValue here and BezierPath in
// Op, and only PutAttribute or PutOperator tells them apart. In the stream a value comes first,
// then the attribute that names it, and the operator that uses them last.
constexpr uint8_t NullBrush = 0x04;
constexpr uint8_t NullPen = 0x05;
constexpr uint8_t GrayLevel = 0x09;
constexpr uint8_t TxMode = 0x2D;
constexpr uint8_t BoundingBox = 0x42;
constexpr uint8_t NumberOfPoints = 0x4D;
constexpr uint8_t PointType = 0x50;
constexpr uint8_t VendorCode = 0x91;
constexpr uint8_t VendorValue = 0x93;
}  // namespace Attr

namespace Op {
constexpr uint8_t SetClipToPage = 0x69;
constexpr uint8_t SetPenSource = 0x79;
constexpr uint8_t BezierPath = 0x93;
constexpr uint8_t LinePath = 0x9B;
}  // namespace Op

constexpr uint32_t kVendorColorCode = 0x6A78F0D0;
constexpr uint8_t kColorSpaceGray = 1;
constexpr uint8_t kColorSpaceRgb = 2;
constexpr uint8_t kDirect = 0;
constexpr uint8_t kIndexed = 1;
constexpr uint8_t kEightBit = 2;
constexpr uint8_t kOneBit = 0;
// Above this many rectangles a complex clip is sent as one path instead of a list of rectangles.
constexpr ULONG kClipRectangleLimit = 256;

// Matches the writer's callback shape. The context is the PDEVOBJ handed to SetDeviceContext
// together with this function, so the two must be set as a pair.
DWORD SpoolWrite(void* context, const void* data, DWORD size) {
  return WriteSpoolBytes(static_cast<PDEVOBJ>(context), data, size);
}

// Extents are absolute because a blit rectangle may run backwards to ask for mirroring.
LONG Width(const RECTL& r) { return std::abs(r.right - r.left); }
LONG Height(const RECTL& r) { return std::abs(r.bottom - r.top); }

// Page coordinates go out as 16-bit values. Clamping keeps a far-off point on its own side of the
// page: 40000 becomes 32767, where a plain cast would wrap it to -25536.
int16_t S16(LONG v) { return static_cast<int16_t>(std::clamp<LONG>(v, -32768, 32767)); }
// Sizes and counts saturate too, and negatives become 0: 70000 gives 65535 instead of wrapping to
// 4464.
uint16_t U16(LONG v) { return static_cast<uint16_t>(std::clamp<LONG>(v, 0, 65535)); }

// The form a picture's bits go in: raw to begin with, and each coded form
// offered later taken only when it worked and is strictly shorter than the
// form chosen so far.
struct Coding {
  uint8_t method = kCompressNone;
  // Borrowed, never freed here: it points at the surface's own bits or at a coder's buffer, and
  // both must outlive the writing of the data.
  const uint8_t* data = nullptr;
  uint32_t length = 0;

  // The length is taken as int64_t so that the -1 of the run-length coder and the unsigned results
  // of the others both fit without wrapping. A coder that failed returns 0 or -1 and is turned
  // down, and on equal lengths the earlier form stays.
  void Offer(uint8_t candidate, const uint8_t* coded, int64_t codedLength) {
    if (codedLength > 0 && codedLength < length) {
      method = candidate;
      data = coded;
      length = static_cast<uint32_t>(codedLength);
    }
  }
};

// The chosen candidate of the compression race.
struct RaceResult : Coding {
  // These own the buffers that data may point into, so the result has to live until the chosen
  // form has been written.
  std::unique_ptr<uint8_t[]> jpeg, delta, rle;
  // Stays false when a buffer could not be allocated; method, data and length then hold only their
  // defaults and must not be sent.
  bool ok = false;
};

// The floor serves small pictures, whose coded form can outgrow a mere multiple of the raw size:
// 4000 bytes at 1.5 would give 6000, so a floor of 10000 wins. For the run-length coder this also
// covers the minimum capacity it insists on.
size_t RaceBufferSize(double factor, uint32_t bytes, uint32_t floor) {
  return std::max<size_t>(static_cast<size_t>(factor * bytes), floor);
}

// Raw bits, JPEG, delta row, RLE: each later one wins only when it worked
// and is strictly shorter than the current choice.
void RunRace(const SURFOBJ* image, const RECTL* sourceRect, int mode, bool deltaAllowed, int imageClass,
             DWORD jpegEnable, bool masked, RaceResult* r) {
  const uint32_t bytes = image->cjBits;
  const size_t jpegSize = masked ? RaceBufferSize(1.5, bytes, 10000) : RaceBufferSize(2.0, bytes, 15000);
  const size_t otherSize = RaceBufferSize(1.5, bytes, 10000);
  r->jpeg.reset(new (std::nothrow) uint8_t[jpegSize]);
  r->delta.reset(new (std::nothrow) uint8_t[otherSize]);
  r->rle.reset(new (std::nothrow) uint8_t[otherSize]);
  // All three buffers are required up front, even for coders this call will skip, so the caller
  // sees a single failure through ok.
  if (!r->jpeg || !r->delta || !r->rle) return;

  // Raw bits are the starting choice, so there is something to send even when every coder fails.
  r->method = kCompressNone;
  r->data = static_cast<const uint8_t*>(image->pvBits);
  r->length = bytes;
  int64_t jpegLength = 0, deltaLength = 0;
  if (mode == kWriteRasterWithJpeg)
    jpegLength = CompressImageJPEG(image, r->jpeg.get(), static_cast<uint32_t>(jpegSize), sourceRect, imageClass,
                                   jpegEnable);
  if (deltaAllowed) {
    // Delta row works on bytes, so the row length is pixels times bytes per pixel: 1 for 8-bit
    // gray, otherwise 3. The coder rounds it up to the 4-byte stride itself.
    const uint32_t perPixel = image->iBitmapFormat == BMF_8BPP ? 1 : 3;
    deltaLength = CompressImageDeltaRow(static_cast<const uint8_t*>(image->pvBits), r->delta.get(),
                                        static_cast<uint32_t>(otherSize),
                                        static_cast<uint32_t>(Width(*sourceRect)) * perPixel,
                                        static_cast<uint32_t>(Height(*sourceRect)), image->pvBits == image->pvScan0,
                                        kDeltaRowByteMode);
  }
  // The offers must come before the run-length call, because r->length is passed there as the
  // length to beat. With 9000 raw bytes, JPEG at 4000 and delta row at 4000, JPEG is kept and the
  // run-length coder gives up once it cannot end below 4000.
  r->Offer(kCompressJpeg, r->jpeg.get(), jpegLength);
  r->Offer(kCompressDeltaRow, r->delta.get(), deltaLength);
  // Run-length coding wins only when shorter than every method before it.
  const int64_t rleLength = CompressImageRLE(r->rle.get(), static_cast<uint32_t>(otherSize),
                                             static_cast<const uint8_t*>(image->pvBits), bytes, r->length);
  r->Offer(kCompressRle, r->rle.get(), rleLength);
  r->ok = true;
}

void PutData(PclXlWriter* w, const uint8_t* data, uint32_t length) {
  PclXlWriter::PutDataLength(w, length);
  PclXlWriter::PutRawBytes(w, data, length);
}

void WriteVendorOff(PclXlWriter* w) { WriteVendorColorCommand(100, w); }

}  // namespace

// Tells which operands a ternary raster operation depends on. The listed codes are answered
// directly, and for those the destination is left out even where the operation reads it, as with
// 0x66. The rest are worked out from the truth table and may return a sum of classes, which
// OutputImage tests with a bitwise and.
int RopClass(uint8_t rop) {
  switch (rop) {
    case 0x00:
    case 0xFF: return kRopNoSourceNoPattern;
    case 0xF0: return kRopPattern;
    case 0x11: case 0x33: case 0x44: case 0x66: case 0x77: case 0x99: case 0xCC: case 0xDD: return kRopSource;
    case 0xAA: return kRopDestination;
    default: break;
  }
  // The code is a truth table indexed by pattern (4), source (2) and destination (1). An operand
  // matters when flipping its index bit changes the result, which the shifts by 4, 2 and 1 test.
  // For 0x5A the halves 5 and A differ, so the pattern counts; the source test gives 0; the
  // destination test gives 0x55, so it counts too.
  int c = 0;
  if (((rop >> 2) ^ rop) & 0x33) c += kRopSource;
  if ((rop >> 4) != (rop & 0x0F)) c += kRopPattern;
  if (((rop >> 1) ^ rop) & 0x55) c += kRopDestination;
  return c;
}

// Accepts just 1 (on) and 100 (off). The return value is 1 only when the mode was turned on: 0
// means either that off was written or that nothing was, so callers use it to decide whether an
// off command is owed.
int WriteVendorColorCommand(uint32_t value, PclXlWriter* w) {
  if (!w || (value != 1 && value != 100)) return 0;
  const uint8_t on = value == 1 ? 1 : 0;
  PclXlWriter::PutUInt32(w, kVendorColorCode);
  PclXlWriter::PutAttribute(w, Attr::VendorCode);
  PclXlWriter::PutUByte(w, on);
  PclXlWriter::PutAttribute(w, Attr::VendorValue);
  PclXlWriter::PutOperator(w, PclXlOp::VendorUnique);
  return on;
}

// Codes the input as PackBits-style packets: a count byte n - 1 before n literals, or 1 - n before
// one byte repeated n times. AA AA AA AA AA 01 02 becomes FC AA 01 01 02. Returns the coded
// length, or -1 on bad arguments, too little room, or a result that would not be shorter than
// stopAt.
int32_t CompressImageRLE(uint8_t* output, uint32_t capacity, const uint8_t* input, uint32_t length,
                         uint32_t stopAt) {
  if (!output || !input) return -1;
  // The room is checked once here for the worst case of added count bytes, because the writes
  // below do no bounds checks of their own.
  if (static_cast<uint64_t>(capacity) < static_cast<uint64_t>(length) + length / 32 + 1) return -1;
  uint32_t w = 0, i = 0, literalStart = 0, literalCount = 0;
  auto flushLiterals = [&]() {
    // A count byte can describe at most 128 literals, so a longer stretch is split: 300 go out as
    // 128, 128 and 44.
    while (literalCount > 0) {
      const uint32_t n = std::min<uint32_t>(literalCount, 128);
      output[w++] = static_cast<uint8_t>(n - 1);
      std::memcpy(output + w, input + literalStart, n);
      w += n;
      literalStart += n;
      literalCount -= n;
    }
  };
  // The runs are the stretches of one byte value; one of four bytes or more
  // is coded as a run and shorter ones join the literals around them. A
  // picture's bytes seldom repeat, so the next pair of equal neighbours is
  // looked for eight bytes at a time.
  auto nextPair = [&](uint32_t j) {
    constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
    // The second load starts one byte further on, so a step reads nine bytes in all; nearer the
    // end the byte loop below takes over.
    while (j + 9 <= length) {
      uint64_t a, b;
      std::memcpy(&a, input + j, 8);
      std::memcpy(&b, input + j + 1, 8);
      const uint64_t z = a ^ b;  // a zero byte where a byte equals the next
      // The test is nonzero exactly when some byte of z is zero. It only says that a pair lies
      // within these eight positions; the byte loop then finds the first one.
      if ((z - kOnes) & ~z & kHighs) break;
      j += 8;
    }
    while (j + 1 < length && input[j] != input[j + 1]) ++j;
    return j;
  };
  while (i < length) {
    // The literals held back are at least as long as their codes will be,
    // and neither ever shrinks: once they reach stopAt the coding cannot
    // end below it.
    if (static_cast<uint64_t>(w) + literalCount >= stopAt) return -1;
    // Either the first byte of an equal pair, or the last index of the input when no pair is left.
    const uint32_t j = nextPair(i);
    uint32_t run = 1;
    if (j + 1 < length) {
      run = 2;
      while (j + run < length && input[j + run] == input[j]) ++run;
    }
    if (literalCount == 0) literalStart = i;
    // A run of two or three would save little or nothing and would split the literals around it,
    // so it is counted among them. They stay one contiguous stretch from literalStart, which
    // flushLiterals relies on.
    if (j + 1 >= length || run < 4) {
      // Bytes up to the pair's end (or the input's) are literals.
      const uint32_t end = j + 1 >= length ? length : j + run;
      literalCount += end - i;
      i = end;
      continue;
    }
    literalCount += j - i;
    i = j;
    // Pending literals precede the run in the input, so they must be written before its packets.
    flushLiterals();
    uint32_t left = run;
    while (left >= 2) {
      const uint32_t n = std::min<uint32_t>(left, 128);
      // The count is stored as a negative signed byte: a run of 5 gives -4, or 0xFC, and the
      // longest, 128, gives -127, or 0x81.
      output[w++] = static_cast<uint8_t>(1 - static_cast<int>(n));
      output[w++] = input[i];
      left -= n;
    }
    i += run - left;
    literalStart = i;
    // A run whose length leaves one byte over after packets of 128, such as 129, passes that byte
    // on as the first literal of the next stretch.
    if (left == 1) {
      literalCount = 1;
      ++i;
    }
  }
  flushLiterals();
  if (w >= stopAt) return -1;
  return static_cast<int32_t>(w);
}

// Codes each row against the one sent before it and puts a two-byte length, low byte first, in
// front of every coded row. Returns the total length, or 0 on any failure, which Coding::Offer
// treats as no candidate. rowLength is in bytes in byte mode and in pixels in bit mode.
uint32_t CompressImageDeltaRow(const uint8_t* bits, uint8_t* output, uint32_t capacity, uint32_t rowLength,
                               uint32_t rows, bool firstToLast, int kind) {
  if (!bits || !output || rowLength == 0 || rows == 0) return 0;
  uint32_t rowBytes;
  if (kind == kDeltaRowByteMode)
    rowBytes = rowLength;
  else if (kind == kDeltaRowBitMode)
    rowBytes = (rowLength + 7) / 8;
  else
    return 0;
  // Bitmap rows are padded to four bytes: 5 RGB pixels fill 15 bytes and step by 16. Only the 15
  // are coded; the padding is never sent.
  const uint32_t stride = (rowBytes + 3) / 4 * 4;
  std::unique_ptr<CompressionMethodDeltaRow> method(CompressionMethodFactory::CreateDeltaRow());
  // The seed row is what the first row is compared with, so it is reset once per image and not
  // between rows.
  if (!method || !method->ResetSeedRow(rowBytes)) return 0;
  std::vector<uint8_t> row(rowBytes);
  uint64_t w = 0;
  for (uint32_t n = 0; n < rows; ++n) {
    // Rows are coded in top-to-bottom order. When the top row is not the first in memory the index
    // counts down, so with 4 rows the reads go 3, 2, 1, 0.
    const uint32_t index = firstToLast ? n : rows - 1 - n;
    std::memcpy(row.data(), bits + static_cast<size_t>(index) * stride, rowBytes);
    // Checked before the room is computed, since capacity - w - 2 would wrap to a huge unsigned
    // value otherwise.
    if (w + 2 > capacity) return 0;
    RasterScanLine current, out;
    if (!current.Attach(row.data(), rowBytes)) return 0;
    // Each row codes into one and a half times its own size at most.
    const uint64_t rowRoom = uint64_t(rowBytes) + rowBytes / 2;
    const uint32_t room = static_cast<uint32_t>(std::min<uint64_t>(capacity - w - 2, rowRoom));
    if (room == 0 || !out.Attach(output + w + 2, room)) return 0;
    const HRESULT hr = method->Compress(current, out);
    if (FAILED(hr)) return 0;
    // A success code other than S_OK yields a row of length zero, which in delta row coding
    // repeats the row above.
    const uint32_t length = hr == S_OK ? out.GetLength() : 0;
    // A row's length field holds 16 bits: a longer coded row cannot be
    // framed, so the delta-row form of this image is given up.
    if (length > 0xFFFF) return 0;
    // The length is filled in after the row has been coded into the space just past it.
    output[w] = static_cast<uint8_t>(length);
    output[w + 1] = static_cast<uint8_t>(length >> 8);
    w += 2 + length;
  }
  return static_cast<uint32_t>(w);
}

// Handles 24-bit surfaces only and returns 0 for other formats or on failure, so that the race
// simply keeps another form.
uint32_t CompressImageJPEG(const SURFOBJ* image, uint8_t* output, uint32_t capacity, const RECTL* rect,
                           int imageClass, DWORD jpegEnable) {
  if (!image || !output || !rect || image->iBitmapFormat != BMF_24BPP) return 0;
  JPEGCompress encoder;
  // The deductions add up: a photo with jpegEnable at 3 is coded 30 below the default quality.
  encoder.quality = JPEGCompress::kDefaultQuality - (jpegEnable == 3 ? 20 : 0) - (imageClass == ImageClassPhoto ? 10 : 0);
  JPEGSourceSurface source;
  source.sizlBitmap = image->sizlBitmap;
  source.pvScan0 = image->pvScan0;
  source.lDelta = image->lDelta;
  source.iBitmapFormat = image->iBitmapFormat;
  // A mirrored source rectangle is put in order first, so the encoder gets left before right and
  // top before bottom.
  RECTL r{std::min(rect->left, rect->right), std::min(rect->top, rect->bottom), std::max(rect->left, rect->right),
          std::max(rect->top, rect->bottom)};
  // The raster copies hold red, green, blue.
  if (!encoder.Compress(output, capacity, &r, &source, 0)) return 0;
  return encoder.outputCount;
}

// Adds the clip's outline to the current path in the stream. The clip mode commands around it are
// the caller's, and so is turning the path into a clip.
void WriteClipPath(CLIPOBJ* clip, PclXlWriter* w) {
  if (!clip || !w) return;
  PATHOBJ* path = CLIPOBJ_ppoGetPath(clip);
  if (!path) return;
  // PATHOBJ_bEnum hands the path out in batches and returns whether more follow. The last batch
  // comes along with FALSE, so the loop tests the flag only after the batch has been used.
  PATHOBJ_vEnumStart(path);
  PclXlWriter::PutOperator(w, PclXlOp::NewPath);
  PATHDATA data{};
  BOOL more;
  do {
    more = PATHOBJ_bEnum(path, &data);
    if (data.count == 0 || !data.pptfx) continue;
    ULONG first = 0;
    if (data.flags & PD_BEGINSUBPATH) {
      // Path points are 28.4 fixed point, so the shift by 4 leaves whole device units: 168 becomes
      // 10. The first point of a subpath only moves the cursor and is left out of the point count
      // below.
      PclXlWriter::WriteSetCursor(w, S16(data.pptfx[0].x >> 4), S16(data.pptfx[0].y >> 4));
      first = 1;
    }
    const ULONG n = data.count - first;
    if (n > 0) {
      PclXlWriter::PutUInt16(w, U16(static_cast<LONG>(n)));
      PclXlWriter::PutAttribute(w, Attr::NumberOfPoints);
      PclXlWriter::PutUByte(w, 3);  // sint16 points
      PclXlWriter::PutAttribute(w, Attr::PointType);
      PclXlWriter::PutOperator(w, (data.flags & PD_BEZIERS) ? Op::BezierPath : Op::LinePath);
      // Each point takes 4 bytes, two 16-bit coordinates with the low byte first.
      PclXlWriter::PutDataLength(w, n * 4);
      for (ULONG i = first; i < data.count; ++i) {
        const int16_t x = S16(data.pptfx[i].x >> 4), y = S16(data.pptfx[i].y >> 4);
        const uint8_t p[4] = {static_cast<uint8_t>(x), static_cast<uint8_t>(static_cast<uint16_t>(x) >> 8),
                              static_cast<uint8_t>(y), static_cast<uint8_t>(static_cast<uint16_t>(y) >> 8)};
        PclXlWriter::PutRawBytes(w, p, 4);
      }
    }
    if ((data.flags & PD_ENDSUBPATH) && (data.flags & PD_CLOSEFIGURE))
      PclXlWriter::PutOperator(w, PclXlOp::CloseSubPath);
  } while (more);
  // CLIPOBJ_ppoGetPath creates the path for its caller, who has to delete it.
  EngDeletePath(path);
}

void WriteClipRectangles(CLIPOBJ* clip, const RECTL* target, PclXlWriter* w) {
  if (!clip || !w) return;
  // With a limit given, the count is exact up to that limit; past it the engine returns a value
  // above the limit, which sends the clip to WriteClipPath.
  const ULONG count = CLIPOBJ_cEnumStart(clip, FALSE, CT_RECTANGLES, CD_ANY, kClipRectangleLimit);
  if (count > kClipRectangleLimit) {
    WriteClipPath(clip, w);
    return;
  }
  PclXlWriter::PutOperator(w, PclXlOp::NewPath);
  if (target) PclXlWriter::WriteSetCursor(w, S16(target->left), S16(target->top));
  ENUMRECTS rects{};
  BOOL more;
  do {
    // ENUMRECTS has room for one rectangle, so each pass fetches a single one.
    more = CLIPOBJ_bEnum(clip, sizeof rects, reinterpret_cast<ULONG*>(&rects));
    for (ULONG i = 0; i < rects.c; ++i) {
      const RECTL& r = rects.arcl[i];
      PclXlWriter::WriteRectanglePath(w, S16(r.left), S16(r.top), S16(r.right), S16(r.bottom));
      PclXlWriter::Flush(w);
    }
  } while (more);
}

// Grows the source rectangle to the full image and the target by the same scale, so the image can
// be sent whole without moving the part that was asked for. An image 100 high with source rows 20
// to 60 on target 0 to 80 has scale 2, and the target becomes -40 to 160.
void ExpandToWholeImage(const SURFOBJ* image, RECTL* s, RECTL* t, CLIPOBJ* clip) {
  if (!image || !s || !t) return;
  // Taken before the target grows, since it later serves as the clip that hides the added parts.
  const RECTL area{std::min(t->left, t->right), std::min(t->top, t->bottom), std::max(t->left, t->right),
                   std::max(t->top, t->bottom)};
  bool changed = false;
  const LONG w = image->sizlBitmap.cx, h = image->sizlBitmap.cy;
  const LONG sh = s->bottom - s->top, sw = s->right - s->left;
  // An empty source extent is skipped: it has no scale, and the division below needs a nonzero
  // height.
  if (sh != h && sh != 0) {
    const double f = static_cast<double>(t->bottom - t->top) / sh;
    t->top -= static_cast<LONG>(s->top * f);
    t->bottom += static_cast<LONG>((h - s->bottom) * f);
    s->top = 0;
    s->bottom = h;
    changed = true;
  }
  if (sw != w && sw != 0) {
    const double f = static_cast<double>(t->right - t->left) / sw;
    t->left -= static_cast<LONG>(s->left * f);
    t->right += static_cast<LONG>((w - s->right) * f);
    s->left = 0;
    s->right = w;
    changed = true;
  }
  // The clip bounds cut the enlarged image back to the blit's area.
  if (changed && clip && clip->iDComplexity == DC_TRIVIAL) {
    clip->iDComplexity = DC_RECT;
    // A trivial clip need not carry bounds: the blit's own area is the cut.
    if (clip->rclBounds.left >= clip->rclBounds.right || clip->rclBounds.top >= clip->rclBounds.bottom)
      clip->rclBounds = area;
  }
}

// Turns a target with negative extents into an ordinary one by flipping the image instead. A
// vertical flip only re-aims the surface; a horizontal one needs a mirrored copy, which is
// returned. The surface then points into that copy, so the caller must keep it alive as long as
// the surface is used.
std::unique_ptr<uint8_t[]> MirrorForNegativeExtents(SURFOBJ* image, RECTL* t) {
  if (!image || !t || (image->iBitmapFormat != BMF_24BPP && image->iBitmapFormat != BMF_32BPP)) return nullptr;
  if (t->bottom < t->top) {
    std::swap(t->top, t->bottom);
    const LONG rows = image->sizlBitmap.cy;
    // The scan pointer moves to the other end and the step changes sign. With 4 rows of 12 bytes,
    // a start at offset 0 stepping by 12 becomes a start at 36 stepping by -12. No pixel is
    // copied.
    image->pvScan0 = static_cast<BYTE*>(image->pvScan0) + static_cast<ptrdiff_t>(rows - 1) * image->lDelta;
    image->lDelta = -image->lDelta;
    image->fjBitmap ^= BMF_TOPDOWN;
  }
  if (t->right >= t->left) return nullptr;
  std::swap(t->left, t->right);
  const int px = image->iBitmapFormat == BMF_24BPP ? 3 : 4;
  const LONG stride = std::abs(image->lDelta), rows = image->sizlBitmap.cy, width = image->sizlBitmap.cx;
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[static_cast<size_t>(stride) * rows]);
  if (!buffer) return nullptr;
  // Rows keep their places in memory; only the pixels of each are reversed.
  const BYTE* base = static_cast<const BYTE*>(image->pvBits);
  for (LONG y = 0; y < rows; ++y) {
    const BYTE* src = base + static_cast<size_t>(y) * stride;
    uint8_t* dst = buffer.get() + static_cast<size_t>(y) * stride;
    // The whole row is copied first so that the padding bytes past the last pixel are filled as
    // well.
    std::memcpy(dst, src, stride);
    for (LONG x = 0; x < width; ++x) std::memcpy(dst + x * px, src + (width - 1 - x) * px, px);
  }
  // The top row may sit at either end of the buffer, so its distance from pvBits is measured
  // before pvBits changes and is then applied to the copy.
  const ptrdiff_t scanOffset = static_cast<BYTE*>(image->pvScan0) - static_cast<BYTE*>(image->pvBits);
  image->pvBits = buffer.get();
  image->pvScan0 = buffer.get() + scanOffset;
  return buffer;
}

// ---- CHuelightImage ----

CHuelightImage::CHuelightImage(bool deltaRow)
    : CHuelightPCL6(deltaRow),
      deltaRowAllowed(deltaRow),
      processor(new (std::nothrow) CDibProcessor()),
      lib(new (std::nothrow) CHuelightLib()),
      surfaces(new (std::nothrow) CSurfaceManager()) {}

CHuelightImage::~CHuelightImage() {
  processor.reset();
  surfaces.reset();
  lib.reset();
}

// Returns the device's image object, replacing a plainer one on first use and carrying over its
// PCL 2.1 setting as the delta row permission. The new object exists before the old is deleted, so
// a failed allocation leaves the device as it was. Pointers to the old object are dead afterwards.
CHuelightImage* HuelightImageOf(RenderPDEV* pdev) {
  if (!pdev || !pdev->huelight) return nullptr;
  if (auto* image = dynamic_cast<CHuelightImage*>(pdev->huelight)) return image;
  auto* plain = dynamic_cast<CHuelightPCL6*>(pdev->huelight);
  auto* image = new (std::nothrow) CHuelightImage(plain && plain->IsPcl21());
  if (!image) return nullptr;
  delete pdev->huelight;
  pdev->huelight = image;
  return image;
}

void CHuelightImage::SetBlitSurfaces(SURFOBJ* source, SURFOBJ* mask) {
  // The helpers are allocated without throwing, so a pointer may be null after construction.
  if (surfaces) surfaces->SetBlit(source, mask);
}

// Only mode 1 sends anything. The command goes through a writer of its own, flushed and closed
// here, so it reaches the spool as a separate piece.
int CHuelightImage::SendColorModeCommand(int mode, PDEVOBJ pdevobj) {
  if (mode != 0 && mode != 1) return 0;
  if (mode == 0) return 0;
  PclXlWriter* w = PclXlWriter::Create(PclXlWriter::kDefaultCapacity);
  if (!w) return 0;
  PclXlWriter::SetDeviceContext(w, pdevobj, &SpoolWrite);
  const int r = WriteVendorColorCommand(static_cast<uint32_t>(mode), w);
  PclXlWriter::Flush(w);
  PclXlWriter::Close(w);
  return r;
}

// Writes one blit between PushGS and PopGS, so clip, raster operation and colour changes do not
// leak into the rest of the page. Returns 0 when the blit was handled and 1 when it is declined.
int CHuelightImage::OutputImage(PDEVOBJ pdevobj, SURFOBJ* image, SURFOBJ* alphaMask, CLIPOBJ* clip,
                                XLATEOBJ* xlate, BRUSHOBJ* brush, const RECTL* sourceRect, const RECTL* targetRect,
                                POINTL*, ROP4 rop4, int mode, bool vendorColor, int imageClass, DWORD jpegEnable) {
  // Brushes and colour translation tables are not handled here, so such a blit is declined before
  // a writer is created.
  if (brush || !pdevobj || !image || !targetRect || !sourceRect || (xlate && xlate->cEntries)) return 1;
  const ULONG format = image->iBitmapFormat;
  if (format != BMF_8BPP && format != BMF_24BPP && format != BMF_32BPP && format != BMF_JPEG && format != BMF_PNG)
    return 1;
  PclXlWriter* w = PclXlWriter::Create(PclXlWriter::kImageCapacity);
  if (!w) return 1;
  PclXlWriter::SetDeviceContext(w, pdevobj, &SpoolWrite);
  int result = 0;
  const RECTL& t = *targetRect;
  PclXlWriter::PutOperator(w, PclXlOp::PushGS);

  const BYTE complexity = clip ? clip->iDComplexity : DC_TRIVIAL;
  if (complexity == DC_RECT) {
    PclXlWriter::WriteSetClipMode(w);
    PclXlWriter::PutOperator(w, PclXlOp::NewPath);
    PclXlWriter::WriteRectanglePath(w, S16(clip->rclBounds.left), S16(clip->rclBounds.top),
                                    S16(clip->rclBounds.right), S16(clip->rclBounds.bottom));
    PclXlWriter::WriteSetClipReplace(w);
  } else if (complexity == DC_COMPLEX) {
    PclXlWriter::WriteSetClipMode(w);
    if (clip->iMode == TC_RECTANGLES)
      WriteClipRectangles(clip, targetRect, w);
    else if (clip->iMode == TC_PATHOBJ)
      WriteClipPath(clip, w);
    PclXlWriter::WriteSetClipReplace(w);
  } else {
    PclXlWriter::PutOperator(w, Op::SetClipToPage);
  }

  PclXlWriter::WriteSetCursor(w, S16(t.left), S16(t.top));
  // The second byte of the ROP4 is the background operation. 0xAA leaves the destination alone, so
  // a high digit of A there selects transparent mode.
  const uint8_t tx = (((rop4 >> 8) & 0xFF) >> 4) == 0xA ? 1 : 0;
  PclXlWriter::WriteSetPaintTxMode(w, tx);
  PclXlWriter::WriteSetSourceTxMode(w, tx);
  const uint8_t rop3 = static_cast<uint8_t>(rop4 & 0xFF);
  PclXlWriter::WriteSetROP(w, rop3);
  const int ropClass = RopClass(rop3);

  if (ropClass == kRopNoSourceNoPattern) {
    PclXlWriter::PutReal32(w, static_cast<float>(rop3));
    PclXlWriter::PutAttribute(w, Attr::GrayLevel);
    PclXlWriter::PutOperator(w, PclXlOp::SetBrushSource);
    PclXlWriter::PutUByte(w, 0);
    PclXlWriter::PutAttribute(w, Attr::NullPen);
    PclXlWriter::PutOperator(w, Op::SetPenSource);
    PclXlWriter::PutOperator(w, PclXlOp::NewPath);
    PclXlWriter::WriteRectanglePath(w, S16(t.left), S16(t.top), S16(t.right), S16(t.bottom));
    PclXlWriter::PutOperator(w, PclXlOp::PaintPath);
  }
  // Pattern operations are declined, but PushGS is already in the stream, so a matching PopGS is
  // written before leaving.
  if (ropClass & kRopPattern) {
    PclXlWriter::PutOperator(w, PclXlOp::PopGS);
    PclXlWriter::Flush(w);
    PclXlWriter::Close(w);
    return 1;
  }

  if (ropClass & kRopSource) {
    const uint8_t space = format == BMF_8BPP ? kColorSpaceGray : kColorSpaceRgb;
    const uint16_t sw = U16(Width(*sourceRect)), sh = U16(Height(*sourceRect));
    const uint16_t tw = U16(Width(t)), th = U16(Height(t));
    // A picture with transparency goes as a PNG stream; one that cannot be
    // encoded is left whole to the core rather than sent as an empty image.
    SURFOBJ* png = nullptr;
    // Images that are already JPEG or PNG streams are passed through below, so they are not
    // encoded again. This runs before BeginImage so that a failed encoding leaves no image begun.
    if (!alphaMask && mode == kWritePngTransparency && format != BMF_JPEG && format != BMF_PNG) {
      RECTL whole{0, 0, image->sizlBitmap.cx, image->sizlBitmap.cy};
      if (EncodePngImage(image, &png, &whole) != 1 || !png) {
        DeleteBitmapSurface(&png);
        result = 1;
      }
    }
    if (!alphaMask && result == 0) {
      PclXlWriter::WriteSetColorSpace(w, space);
      // The image class itself is the command value, so the vendor mode is turned on only for
      // class 1. The result is kept so that the off command after the image is written only then.
      const int vendorOn = vendorColor ? WriteVendorColorCommand(static_cast<uint32_t>(imageClass), w) : 0;
      PclXlWriter::WriteBeginImage(w, kDirect, kEightBit, sw, sh, tw, th);
      const uint8_t* stream = static_cast<const uint8_t*>(image->pvBits);
      if (format == BMF_JPEG || format == BMF_PNG) {
        PclXlWriter::WriteReadImage(w, U16(image->sizlBitmap.cy), format == BMF_JPEG ? kCompressJpeg : kCompressPng);
        PutData(w, stream, image->cjBits);
      } else if (png) {
        PclXlWriter::WriteReadImage(w, U16(image->sizlBitmap.cy), kCompressPng);
        PutData(w, static_cast<const uint8_t*>(png->pvBits), png->cjBits);
        DeleteBitmapSurface(&png);
      } else if (mode == kWriteRasterWithJpeg || format == BMF_8BPP || format == BMF_24BPP) {
        RaceResult race;
        RunRace(image, sourceRect, mode, deltaRowAllowed, imageClass, jpegEnable, false, &race);
        if (race.ok) {
          PclXlWriter::WriteReadImage(w, sh, race.method);
          PutData(w, race.data, race.length);
        } else {
          result = 1;
        }
      } else {
        result = 1;
      }
      PclXlWriter::Flush(w);
      PclXlWriter::PutOperator(w, PclXlOp::EndImage);
      if (vendorOn) WriteVendorOff(w);
    } else if (alphaMask) {
      RaceResult race;
      RunRace(image, sourceRect, mode, deltaRowAllowed, imageClass, jpegEnable, true, &race);
      const uint32_t maskBytes = alphaMask->cjBits;
      // The minimum of 16 is for tiny masks: one byte would get 1 byte of room, while the
      // run-length coder demands 2.
      const size_t maskRoom = std::max<size_t>(maskBytes + maskBytes / 2, 16);
      std::unique_ptr<uint8_t[]> maskDelta(new (std::nothrow) uint8_t[maskRoom]);
      std::unique_ptr<uint8_t[]> maskRle(new (std::nothrow) uint8_t[maskRoom]);
      if (!race.ok || !maskDelta || !maskRle) {
        result = 1;
      } else {
        const uint8_t* maskBits = static_cast<const uint8_t*>(alphaMask->pvBits);
        Coding mask;
        mask.data = maskBits;
        mask.length = maskBytes;
        if (deltaRowAllowed)
          mask.Offer(kCompressDeltaRow, maskDelta.get(),
                     CompressImageDeltaRow(maskBits, maskDelta.get(), static_cast<uint32_t>(maskRoom),
                                           static_cast<uint32_t>(alphaMask->sizlBitmap.cx),
                                           static_cast<uint32_t>(alphaMask->sizlBitmap.cy),
                                           alphaMask->pvBits == alphaMask->pvScan0, kDeltaRowBitMode));
        // Every reader takes run-length coding, also where delta row may not
        // be sent, and a mask is mostly long runs of set or clear bits.
        mask.Offer(kCompressRle, maskRle.get(),
                   CompressImageRLE(maskRle.get(), static_cast<uint32_t>(maskRoom), maskBits, maskBytes, mask.length));
        // Both colour passes must send identical pixels or the second would not cancel the first,
        // so they share the one race result. The cursor and raster operation are set again each
        // time, because the mask step between them changes the operation.
        auto colourPass = [&](uint8_t rop) {
          const int on = vendorColor ? WriteVendorColorCommand(static_cast<uint32_t>(imageClass), w) : 0;
          PclXlWriter::WriteSetCursor(w, S16(t.left), S16(t.top));
          PclXlWriter::WriteSetROP(w, rop);
          PclXlWriter::WriteSetColorSpace(w, space);
          PclXlWriter::WriteBeginImage(w, kDirect, kEightBit, U16(image->sizlBitmap.cx), U16(image->sizlBitmap.cy),
                                       tw, th);
          PclXlWriter::WriteReadImage(w, sh, race.method);
          PutData(w, race.data, race.length);
          PclXlWriter::Flush(w);
          PclXlWriter::PutOperator(w, PclXlOp::EndImage);
          if (on) WriteVendorOff(w);
        };
        // Three passes draw the image through the mask: XOR the image, AND the mask, XOR the image
        // again. Take destination 0x0F and image 0x3C, giving 0x33. Where the mask paints white,
        // 0x33 survives and the last pass restores 0x0F; where it paints black, 0 is left and the
        // last pass gives 0x3C.
        colourPass(0x66);
        PclXlWriter::WriteSetCursor(w, S16(t.left), S16(t.top));
        PclXlWriter::WriteSetROP(w, 0x88);
        PclXlWriter::PutUByte(w, 0);
        PclXlWriter::PutAttribute(w, Attr::NullBrush);
        PclXlWriter::PutOperator(w, PclXlOp::SetBrushSource);
        // Index 0 is white and index 1 black, so clear mask bits keep the page and set bits show
        // the image. Swapping the entries would invert the mask.
        static const uint8_t kRgbPalette[6] = {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00};
        static const uint8_t kGrayPalette[2] = {0xFF, 0x00};
        if (space == kColorSpaceRgb)
          PclXlWriter::WriteSetColorSpacePalette(w, space, kRgbPalette, 6);
        else
          PclXlWriter::WriteSetColorSpacePalette(w, space, kGrayPalette, 2);
        PclXlWriter::WriteBeginImage(w, kIndexed, kOneBit, U16(alphaMask->sizlBitmap.cx),
                                     U16(alphaMask->sizlBitmap.cy), tw, th);
        PclXlWriter::WriteReadImage(w, U16(alphaMask->sizlBitmap.cy), mask.method);
        PutData(w, mask.data, mask.length);
        PclXlWriter::Flush(w);
        PclXlWriter::PutOperator(w, PclXlOp::EndImage);
        colourPass(0x66);
      }
    }
  }

  PclXlWriter::PutOperator(w, PclXlOp::PopGS);
  PclXlWriter::Flush(w);
  PclXlWriter::Close(w);
  return result;
}
