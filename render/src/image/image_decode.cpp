// JPEG and PNG sources of the image path, through libjpeg and libpng, and
// the outside photo-enhancement module.
#include "render/image/image_decode.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <png.h>

#include "render/image/artifact_reduction.h"
#include "render/color/huelight_lib.h"
#include "render/pclxl/jpeg_compress.h"  // the JPEG library, included the way the platform's types allow
#include <jerror.h>
#include "render/image/surface_manager.h"
#include "win32/modules.h"
#include "win32/strings.h"
#include "win32/system.h"

namespace {

// A decoded picture larger than this is refused before anything is made for
// it: a header can claim any size.
constexpr int64_t kMaxDecodedPixels = int64_t{1} << 25;

// ---- libjpeg glue ----

struct JpegError {
  // Must stay the first member: the callbacks get a pointer to this jpeg_error_mgr from libjpeg
  // and cast it back to JpegError.
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  // Set by JpegEmitMessage and read after decoding, since running out of data is only a warning to
  // libjpeg and does not jump.
  bool truncated;
};

// libjpeg requires that this handler does not return. Each user must therefore have called setjmp
// on jump in a frame that is still active before calling the library.
void JpegErrorExit(j_common_ptr cinfo) {
  auto* e = reinterpret_cast<JpegError*>(cinfo->err);
  std::longjmp(e->jump, 1);
}

// Warnings are not shown; a stream that ends before its image is noted so
// that a cut-off picture is not printed as if it were whole.
void JpegEmitMessage(j_common_ptr cinfo, int level) {
  auto* e = reinterpret_cast<JpegError*>(cinfo->err);
  // At the end of its memory source libjpeg warns with this code and supplies an artificial end
  // marker, so decoding seems to succeed. This flag is what tells a cut-off stream apart.
  if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) e->truncated = true;
}

// Replaces the standard handler, which writes to stderr.
void JpegNoOutput(j_common_ptr) {}

// jpeg_std_error fills in the whole table, so the replacements have to follow it.
void InitJpegError(JpegError* e) {
  jpeg_std_error(&e->mgr);
  e->mgr.error_exit = &JpegErrorExit;
  e->mgr.emit_message = &JpegEmitMessage;
  e->mgr.output_message = &JpegNoOutput;
  e->truncated = false;
}

// The offset of the first start-of-image marker; size when none.
size_t FindSoi(const uint8_t* data, size_t size) {
  // Written as i + 1 < size so that a size of 0 does not wrap around.
  for (size_t i = 0; i + 1 < size; ++i)
    if (data[i] == 0xFF && data[i + 1] == 0xD8) return i;
  return size;
}

// pvScan0 is the first picture row and lDelta the signed step to the next, so the same formula
// serves top-down and bottom-up surfaces.
BYTE* RowAt(SURFOBJ* s, LONG y) { return static_cast<BYTE*>(s->pvScan0) + static_cast<ptrdiff_t>(y) * s->lDelta; }
const BYTE* RowAt(const SURFOBJ* s, LONG y) {
  return static_cast<const BYTE*>(s->pvScan0) + static_cast<ptrdiff_t>(y) * s->lDelta;
}

// Resamples *result to the size the application drew the stream at.
bool FitToSurface(SURFOBJ** result, LONG width, LONG height) {
  // On failure *result is untouched and still belongs to the caller, who deletes it.
  SURFOBJ* r = *result;
  if (r->sizlBitmap.cx == width && r->sizlBitmap.cy == height) return true;
  if (width <= 0 || height <= 0) return false;
  // The scaled surface arrives in held while *result still names the old one, so the old one is
  // deleted only after the scaling has worked.
  SURFOBJ* held = r;
  if (!ScaleSurface(static_cast<double>(width) / r->sizlBitmap.cx, static_cast<double>(height) / r->sizlBitmap.cy,
                    r->iBitmapFormat, nullptr, &held, nullptr, nullptr, nullptr))
    return false;
  DeleteBitmapSurface(result);
  *result = held;
  return true;
}

// ---- libpng glue ----

struct PngReader {
  // Position of the next unread byte. Both users start it at 8, because the signature has already
  // been checked.
  size_t offset;
  size_t size;
  const uint8_t* data;
};

void PngRead(png_structp png, png_bytep out, png_size_t n) {
  auto* r = static_cast<PngReader*>(png_get_io_ptr(png));
  // Together with this test, the subtraction below cannot wrap.
  if (r->offset >= r->size) png_error(png, "read past the end");
  const size_t take = std::min(n, r->size - r->offset);
  std::memcpy(out, r->data + r->offset, take);
  // A short read hands over what is left, zeroes the rest of libpng's buffer, and then fails.
  // DecodePngImage can still keep the rows finished before that.
  if (take < n) {
    std::memset(out + take, 0, n - take);
    r->offset = r->size;
    png_error(png, "read past the end");
  }
  r->offset += take;
}

// libpng does not allow its error function to return; this one jumps to the setjmp of the function
// that created the structure.
void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarning(png_structp, png_const_charp) {}

struct PngWriter {
  std::vector<uint8_t> bytes;
};

// libpng delivers the stream in pieces; appending them in order leaves the complete file in bytes.
void PngWrite(png_structp png, png_bytep data, png_size_t n) {
  auto* w = static_cast<PngWriter*>(png_get_io_ptr(png));
  try {
    w->bytes.insert(w->bytes.end(), data, data + n);
  } catch (...) {
    png_error(png, "out of memory");
  }
}
// There is nothing to flush, but a function must be given: with null, libpng falls back to a
// default that treats the I/O pointer as a FILE.
void PngFlush(png_structp) {}

}  // namespace

// ---- probes ----

bool ProbeJpeg(const void* data, size_t size) {
  // Checks that the header parses, that the size is acceptable and that decompression can start,
  // without reading a single row.
  if (!data || size == 0) return false;
  jpeg_decompress_struct cinfo{};
  JpegError err{};
  InitJpegError(&err);
  cinfo.err = &err.mgr;
  // Set before the structure is created, because creation can already raise an error. cinfo starts
  // zeroed, so destroying it here works even then.
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, static_cast<const unsigned char*>(data), static_cast<unsigned long>(size));
  bool ok = jpeg_read_header(&cinfo, TRUE) == JPEG_HEADER_OK;
  if (ok) {
    const int64_t pixels = static_cast<int64_t>(cinfo.image_width) * cinfo.image_height;
    // The size test comes first because starting the decompressor allocates its working buffers.
    // The limit is 2^25 = 33554432 pixels: 8000 x 4000 passes, 8000 x 5000 does not.
    ok = pixels > 0 && pixels <= kMaxDecodedPixels && jpeg_start_decompress(&cinfo);
  }
  jpeg_destroy_decompress(&cinfo);
  return ok;
}

// Turns C++ exceptions into a plain refusal; libjpeg's own errors are already handled by the jump
// inside ProbeJpeg.
bool ProbeJpegSafe(const void* data, size_t size) {
  if (!data || size == 0) return false;
  try {
    return ProbeJpeg(data, size);
  } catch (...) {
    return false;
  }
}

// Returns 1 for a PNG whose header chunks can be read, otherwise 0. With allowAlpha 0, the colour
// type RGB with alpha is refused as well.
int ProbePng(const void* data, size_t size, int allowAlpha) {
  if (!data || size < 8 || png_sig_cmp(static_cast<png_const_bytep>(data), 0, 8) != 0) return 0;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, &PngError, &PngWarning);
  if (!png) return 0;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return 0;
  }
  // The offset of 8 and png_set_sig_bytes(8) belong together: without the latter libpng would look
  // for the signature again where the first chunk starts.
  PngReader reader{8, size, static_cast<const uint8_t*>(data)};
  int result = 0;
  if (!setjmp(png_jmpbuf(png))) {
    png_set_read_fn(png, &reader, &PngRead);
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);
    const int type = png_get_color_type(png, info);
    // Assigned after the last call that can jump, so a jump leaves result at 0.
    result = (type == PNG_COLOR_TYPE_RGB_ALPHA && !allowAlpha) ? 0 : 1;
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return result;
}

// ---- JPEG ----

int EstimateJpegQuality(int firstQuantValue) {
  // Undoes the usual libjpeg quality scaling from the first step of the table, taking 18 as the
  // step at quality 50. A value of 3 gives c = 0.167 and quality 91, 18 gives 50, and 36 gives c =
  // 2 and 25. The clamp keeps the result between 1 and 99, also for a value of 0.
  double c = std::clamp(firstQuantValue / 18.0, 0.02, 50.78);
  return static_cast<int>(c <= 1 ? (2 - c) * 50 : 50.78 / c);
}

// Decides from the printed resolution and the estimated quality whether and how strongly to reduce
// artifacts, and writes the choice into the request. A mode of -1 means no reduction. The return
// value is the quality estimate alone.
int ChooseArtifactReduction(JpegDecodeRequest* r, int firstQuantValue) {
  const int q = EstimateJpegQuality(firstQuantValue);
  r->mode = -1;
  r->shiftCount = 1;
  // A zero target size would divide by zero below.
  if (!r->reductionAllowed || r->targetWidth == 0 || r->targetHeight == 0) return q;
  // Geometric mean of the horizontal and vertical picture resolution on the page. A 3000 x 2000
  // source on a 1500 x 1000 target at 150 gives 300, so qualities from 31 to 80 get 8 shifts. fabs
  // allows for mirrored rectangles with negative extents.
  const double d = std::sqrt(std::fabs(r->sourceWidth / r->targetWidth) * r->resolution *
                             (std::fabs(r->sourceHeight / r->targetHeight) * r->resolution));
  int shift = 1;
  bool reduce = false;
  if (d < 36) {
    // Below 36 the quality does not matter. In the bands that follow, a finer picture gets fewer
    // shifts, and from 576 on nothing is reduced.
    reduce = true, shift = 32;
  } else if (d < 72) {
    reduce = q > 81, shift = 32;
  } else if (d < 144) {
    reduce = q >= 51 && q <= 92, shift = 16;
  } else if (d < 288) {
    reduce = q >= 31 && q <= 80, shift = 16;
  } else if (d < 407) {
    reduce = q >= 31 && q <= 80, shift = 8;
  } else if (d < 576) {
    reduce = q >= 26 && q <= 39, shift = 4;
  }
  if (reduce) {
    r->mode = 0;
    r->shiftCount = shift;
  }
  return q;
}

// Decodes the stream to a bitmap in *result, at the size given by the surface. Both success codes
// come with a bitmap: kDecodePassThrough says the stream was an ordinary three-component one,
// kDecodeReplace that it was gray, four-component or stored as RGB.
int DecodeJpeg(SURFOBJ* jpeg, SURFOBJ** result) {
  if (!jpeg || !result || !jpeg->pvBits || jpeg->cjBits == 0) return kDecodeFailed;
  *result = nullptr;
  const uint8_t* data = static_cast<const uint8_t*>(jpeg->pvBits);
  const size_t size = jpeg->cjBits;
  if (!ProbeJpegSafe(data, size)) return kDecodeFailed;
  const size_t soi = FindSoi(data, size);
  if (soi >= size) return kDecodeFailed;

  jpeg_decompress_struct cinfo{};
  JpegError err{};
  InitJpegError(&err);
  cinfo.err = &err.mgr;
  SURFOBJ* out = nullptr;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    DeleteBitmapSurface(&out);
    return kDecodeFailed;
  }
  jpeg_create_decompress(&cinfo);
  // Reading starts at the marker, so bytes in front of it are not offered to libjpeg.
  jpeg_mem_src(&cinfo, data + soi, static_cast<unsigned long>(size - soi));
  jpeg_read_header(&cinfo, TRUE);
  bool marked = false;
  ULONG format = BMF_24BPP;
  switch (cinfo.num_components) {
    // Gray is widened to three bytes in blue, green, red order, the layout of a 24 bit surface.
    case 1: cinfo.out_color_space = JCS_EXT_BGR; marked = true; break;
    case 3: cinfo.out_color_space = JCS_EXT_BGR; break;
    // Four components stay CMYK in a 32 bit surface, since libjpeg does not convert them to RGB;
    // DecodeJpegImage turns that surface into 24 bits afterwards.
    case 4: cinfo.out_color_space = JCS_CMYK; format = BMF_32BPP; marked = true; break;
    default: jpeg_destroy_decompress(&cinfo); return kDecodeFailed;
  }
  const LONG sw = jpeg->sizlBitmap.cx, sh = jpeg->sizlBitmap.cy;
  if (sw > 0 && sh > 0 && (static_cast<LONG>(cinfo.image_width) != sw || static_cast<LONG>(cinfo.image_height) != sh)) {
    // The ratio is taken on the longer wanted side. libjpeg offers only eighths and picks the next
    // one up: 3000 x 2000 wanted at 1000 wide decodes at 3/8 to 1125 x 750, and FitToSurface does
    // the rest.
    const bool wide = sw >= sh;
    cinfo.scale_num = static_cast<unsigned>(wide ? sw : sh);
    cinfo.scale_denom = wide ? cinfo.image_width : cinfo.image_height;
  }
  // Turns the chosen ratio into output_width and output_height, so it must follow the scale
  // settings.
  jpeg_calc_output_dimensions(&cinfo);
  const int64_t pixels = static_cast<int64_t>(cinfo.output_width) * cinfo.output_height;
  // The probe limited the stored size; this limits the scaled one, which can be larger when the
  // surface asks for an enlargement.
  if (pixels <= 0 || pixels > kMaxDecodedPixels) {
    jpeg_destroy_decompress(&cinfo);
    return kDecodeFailed;
  }
  jpeg_start_decompress(&cinfo);
  out = CreateBitmapSurface(format, FALSE, nullptr, static_cast<LONG>(cinfo.output_width),
                            static_cast<LONG>(cinfo.output_height), nullptr, 0);
  if (!out) {
    jpeg_destroy_decompress(&cinfo);
    return kDecodeFailed;
  }
  // Bottom-up: the first picture row is the last row in memory.
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = RowAt(out, static_cast<LONG>(cinfo.output_scanline));
    if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) break;
  }
  const bool storedRgb = cinfo.jpeg_color_space == JCS_RGB;
  // Reads on to the end marker, which is why the bytes left in the source buffer afterwards are
  // those behind the image.
  jpeg_finish_decompress(&cinfo);
  // What follows the image in the application's data is not part of it.
  const size_t trailing = cinfo.src ? cinfo.src->bytes_in_buffer : 0;
  // This frees the source manager too, so trailing has to be read before it.
  jpeg_destroy_decompress(&cinfo);
  if (err.truncated) {
    DeleteBitmapSurface(&out);
    return kDecodeFailed;
  }
  // Changes the caller's surface: with 10000 bytes given and 200 left over, cjBits becomes 9800.
  if (trailing > 0 && trailing < jpeg->cjBits) {
    OutputDebugStringA("~~~***JPEG Warning: Fixing up JPEG length!***~~~\n");
    jpeg->cjBits -= static_cast<ULONG>(trailing);
  }
  if (storedRgb) marked = true;
  // A surface without a size of its own keeps the decoded size.
  if (!FitToSurface(&out, sw > 0 ? sw : out->sizlBitmap.cx, sh > 0 ? sh : out->sizlBitmap.cy)) {
    DeleteBitmapSurface(&out);
    return kDecodeFailed;
  }
  *result = out;
  return marked ? kDecodeReplace : kDecodePassThrough;
}

namespace {

// The planes of one raw decode and their release.
struct RawPlanes {
  // The settings are needed again for the release, so they are kept beside the planes they
  // describe.
  ArtifactReductionSettings settings;
  SamplePlanes planes;
  SamplePlanes views;
  // The flags record which steps succeeded, so the destructor releases just what was made,
  // whichever way the decode ends.
  bool allocated = false;
  bool viewed = false;
  ~RawPlanes() {
    // The views were made from the planes, so they go first.
    if (viewed) FreeDecoderRowViews(settings, views);
    if (allocated) FreeSamplePlanes(settings, planes);
  }
};

// Rounds before clamping: -3.2 becomes 0 and 260.4 becomes 255.
uint8_t Clamp255(double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

}  // namespace

// Decodes to raw component planes, reduces the artifacts there with the stream's own quantiser
// steps, and only then upsamples and converts to 24 bit. kDecodePassThrough means that no
// reduction applied and *result is null; the caller then runs the plain decode.
int DecodeJpegReduced(SURFOBJ* jpeg, SURFOBJ** result, JpegDecodeRequest* request) {
  if (!jpeg || !result || !request || !jpeg->pvBits) return kDecodeFailed;
  *result = nullptr;
  const uint8_t* data = static_cast<const uint8_t*>(jpeg->pvBits);
  const size_t size = jpeg->cjBits;
  if (!ProbeJpegSafe(data, size)) return kDecodeFailed;
  const size_t soi = FindSoi(data, size);
  if (soi >= size) return kDecodeFailed;
  jpeg_decompress_struct cinfo{};
  JpegError err{};
  InitJpegError(&err);
  cinfo.err = &err.mgr;
  SURFOBJ* out = nullptr;
  // Made before setjmp and not reassigned later, so it is still valid after a jump and releases
  // its planes on return.
  auto raw = std::make_unique<RawPlanes>();
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    DeleteBitmapSurface(&out);
    return kDecodeFailed;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, data + soi, static_cast<unsigned long>(size - soi));
  jpeg_read_header(&cinfo, TRUE);
  // The quantiser tables are available once the header has been read. Without table 0 the value 0
  // is used, which the estimate treats as very high quality.
  const int first = cinfo.quant_tbl_ptrs[0] ? cinfo.quant_tbl_ptrs[0]->quantval[0] : 0;
  ChooseArtifactReduction(request, first);
  // No scale is set, so the output size is the full stored size; raw samples need it.
  jpeg_calc_output_dimensions(&cinfo);
  const int64_t pixels = static_cast<int64_t>(cinfo.output_width) * cinfo.output_height;
  if (pixels <= 0 || pixels > kMaxDecodedPixels) {
    jpeg_destroy_decompress(&cinfo);
    return kDecodeFailed;
  }
  // Only three-component streams are reduced; without a reduction to apply
  // the plain decode gives the bitmap.
  if (cinfo.num_components != 3 || request->mode < 0) {
    jpeg_destroy_decompress(&cinfo);
    // DecodeJpeg builds its own decompressor, so this one is destroyed before the call.
    return request->mode < 0 && cinfo.num_components == 3 ? kDecodePassThrough : DecodeJpeg(jpeg, result);
  }
  // Raw output skips libjpeg's upsampling and colour conversion, so the samples keep the 8 x 8
  // block grid they were quantised on. It has to be set before decompression starts.
  cinfo.raw_data_out = TRUE;
  cinfo.out_color_space = cinfo.jpeg_color_space;
  jpeg_start_decompress(&cinfo);
  const int maxH = cinfo.max_h_samp_factor, maxV = cinfo.max_v_samp_factor;
  int heights[3], widths[3];
  for (int c = 0; c < 3; ++c) {
    const jpeg_component_info& comp = cinfo.comp_info[c];
    // Heights are padded to whole iMCU rows, because raw reads deliver full ones. A picture 100
    // rows high with 2:1 chroma has 7 iMCU rows, which gives 112 luma and 56 chroma rows.
    heights[c] = static_cast<int>(cinfo.total_iMCU_rows) * comp.v_samp_factor * DCTSIZE;
    widths[c] = static_cast<int>(comp.width_in_blocks) * DCTSIZE;
  }
  RawPlanes& rp = *raw;
  // The defaults come first, then the chosen mode and shift count, and both before the geometry
  // and allocation calls that take these settings.
  InitArtifactReduction(rp.settings);
  rp.settings.mode = request->mode;
  rp.settings.shiftCount = request->shiftCount;
  if (!SetArtifactReductionGeometry(rp.settings, heights, widths, 3) ||
      !(rp.allocated = AllocateSamplePlanes(rp.settings, rp.planes)) ||
      !(rp.viewed = MakeDecoderRowViews(rp.settings, rp.planes, rp.views))) {
    jpeg_destroy_decompress(&cinfo);
    return kDecodeFailed;
  }
  // One iMCU row at a time, straight into the planes.
  for (JDIMENSION row = 0; row < cinfo.total_iMCU_rows; ++row) {
    JSAMPARRAY parts[3];
    for (int c = 0; c < 3; ++c)
      parts[c] = rp.views.rows[c] + static_cast<size_t>(row) * cinfo.comp_info[c].v_samp_factor * DCTSIZE;
    // The line count offered must cover a whole iMCU row, or libjpeg raises an error.
    if (jpeg_read_raw_data(&cinfo, parts, static_cast<JDIMENSION>(maxV * DCTSIZE)) == 0) break;
  }
  ArtifactQuantTables q;
  for (int c = 0; c < 3; ++c) {
    const JQUANT_TBL* t = cinfo.comp_info[c].quant_table;
    // A component without a table gets steps of 1, the finest quantisation.
    for (int k = 0; k < 64; ++k) q.steps[c][k] = t ? t->quantval[k] : 1;
  }
  ReplicateBorders(rp.settings, rp.planes);
  ReduceArtifacts(rp.settings, rp.planes, q);

  const LONG w = static_cast<LONG>(cinfo.output_width), h = static_cast<LONG>(cinfo.output_height);
  // Anything other than YCbCr is taken as red, green and blue samples already.
  const bool ycc = cinfo.jpeg_color_space == JCS_YCbCr;
  out = CreateBitmapSurface(BMF_24BPP, FALSE, nullptr, w, h, nullptr, 0);
  if (!out) {
    jpeg_destroy_decompress(&cinfo);
    return kDecodeFailed;
  }
  // Each sample covers its sampling factor's share of the picture.
  for (LONG y = 0; y < h; ++y) {
    BYTE* dst = RowAt(out, y);
    const uint8_t* rows[3];
    int hs[3];
    for (int c = 0; c < 3; ++c) {
      const jpeg_component_info& comp = cinfo.comp_info[c];
      // Subsampled rows are repeated, not interpolated: with factor 1 of 2, picture rows 4 and 5
      // both read chroma row 2.
      rows[c] = rp.views.rows[c][static_cast<size_t>(y) * comp.v_samp_factor / maxV];
      hs[c] = comp.h_samp_factor;
    }
    for (LONG x = 0; x < w; ++x) {
      const double a = rows[0][x * hs[0] / maxH], b = rows[1][x * hs[1] / maxH], c = rows[2][x * hs[2] / maxH];
      uint8_t r, g, bl;
      if (ycc) {
        // Full-range YCbCr with chroma centred on 128. For 100, 128, 228 this gives red 240, green
        // 29 and blue 100.
        r = Clamp255(a + 1.402 * (c - 128));
        g = Clamp255(a - 0.344136 * (b - 128) - 0.714136 * (c - 128));
        bl = Clamp255(a + 1.772 * (b - 128));
      } else {
        r = static_cast<uint8_t>(a), g = static_cast<uint8_t>(b), bl = static_cast<uint8_t>(c);
      }
      dst[3 * x] = bl;
      dst[3 * x + 1] = g;
      dst[3 * x + 2] = r;
    }
  }
  // Called after the pixels are converted, because the component data used above lives in cinfo's
  // own memory.
  jpeg_finish_decompress(&cinfo);
  const size_t trailing = cinfo.src ? cinfo.src->bytes_in_buffer : 0;
  jpeg_destroy_decompress(&cinfo);
  // Truncation is known only now, so the finished bitmap is thrown away.
  if (err.truncated) {
    DeleteBitmapSurface(&out);
    return kDecodeFailed;
  }
  if (trailing > 0 && trailing < jpeg->cjBits) {
    OutputDebugStringA("~~~***JPEG Warning: Fixing up JPEG length!***~~~\n");
    jpeg->cjBits -= static_cast<ULONG>(trailing);
  }
  const LONG sw = jpeg->sizlBitmap.cx, sh = jpeg->sizlBitmap.cy;
  if (!FitToSurface(&out, sw > 0 ? sw : w, sh > 0 ? sh : h)) {
    DeleteBitmapSurface(&out);
    return kDecodeFailed;
  }
  *result = out;
  // The reduced bitmap no longer matches the stream, so the stream must be replaced.
  return kDecodeReplace;
}

// Entry point that tries the reducing decode when it is asked for and both rectangles are known,
// and falls back to the plain one. Four-component results are converted, so a successful call
// gives a 24 bit surface.
int DecodeJpegImage(SURFOBJ* jpeg, SURFOBJ** result, const RECTL* target, const RECTL* source,
                    bool artifactReduction, ULONG resolution) {
  if (!jpeg || !result) return kDecodeFailed;
  int r;
  if (artifactReduction && target && source) {
    JpegDecodeRequest req;
    // The extents keep their sign; ChooseArtifactReduction takes absolute ratios.
    req.sourceWidth = source->right - source->left;
    req.sourceHeight = source->bottom - source->top;
    req.targetWidth = target->right - target->left;
    req.targetHeight = target->bottom - target->top;
    req.resolution = resolution;
    req.reductionAllowed = true;
    r = DecodeJpegReduced(jpeg, result, &req);
    // Covers both a failed reduction and one that did not apply; either way the plain decode gets
    // its chance.
    if (r != kDecodeReplace) {
      r = DecodeJpeg(jpeg, result);
      // With reduction requested, a plain three-component decode is reported as a replacement too,
      // so the caller uses the bitmap.
      if (r == kDecodePassThrough) r = kDecodeReplace;
    }
  } else {
    r = DecodeJpeg(jpeg, result);
  }
  if (r != kDecodeFailed && *result && (*result)->iBitmapFormat == BMF_32BPP) {
    SURFOBJ* rgb = CreateBitmapSurface(BMF_24BPP, FALSE, nullptr, (*result)->sizlBitmap.cx, (*result)->sizlBitmap.cy,
                                       nullptr, 0);
    CHuelightLib lib;
    if (!rgb || !lib.Convert(1, *result, rgb, false)) {
      DeleteBitmapSurface(&rgb);
      DeleteBitmapSurface(result);
      return kDecodeFailed;
    }
    // The CMYK surface is deleted only after the conversion has worked; *result then owns the 24
    // bit one.
    DeleteBitmapSurface(result);
    *result = rgb;
    r = kDecodeReplace;
  }
  return r;
}

// ---- PNG ----

bool DecodePngImage(SURFOBJ* source, SURFOBJ** result, bool* drop) {
  // Decodes to 24 bit, or to 32 bit when there is transparency. *drop, if given, tells whether the
  // whole picture is transparent and need not be drawn.
  if (!source || !result || !source->pvBits) return false;
  *result = nullptr;
  if (drop) *drop = false;
  const uint8_t* data = static_cast<const uint8_t*>(source->pvBits);
  const size_t size = source->cjBits;
  if (!ProbePng(data, size, 1)) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, &PngError, &PngWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  PngReader reader{8, size, data};
  SURFOBJ* out = nullptr;
  std::vector<png_bytep> rows;
  // Volatile, since both flags change after setjmp and are read after a jump. reading is true just
  // while the rows are decoded: an error then keeps the picture, an error earlier rejects it.
  volatile bool reading = false;
  volatile bool ok = false;
  if (setjmp(png_jmpbuf(png))) {
    if (reading && out) {
      // A damaged image prints with the rows decoded so far.
      OutputDebugStringA("~~~***DibProcessor::DecodePng() FAILED - using damaged image.***~~~\n");
      ok = true;
    } else {
      DeleteBitmapSurface(&out);
      png_destroy_read_struct(&png, &info, nullptr);
      return false;
    }
  } else {
    // A wrong checksum is only a warning and the chunk is used, for critical and ancillary chunks
    // alike.
    png_set_crc_action(png, PNG_CRC_WARN_USE, PNG_CRC_WARN_USE);
    png_set_read_fn(png, &reader, &PngRead);
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    // png_error jumps back to the setjmp above; with reading still false, this ends in a refusal.
    if (static_cast<int64_t>(w) * h <= 0 || static_cast<int64_t>(w) * h > kMaxDecodedPixels) png_error(png, "size");
    const int type = png_get_color_type(png, info), depth = png_get_bit_depth(png, info);
    // These steps bring every PNG type to 8 bit colour with or without alpha. A palette picture
    // with a tRNS chunk ends with 4 channels and 32 bits, a 1 bit gray one with 3 channels and 24
    // bits.
    if (type == PNG_COLOR_TYPE_PALETTE) png_set_expand(png);
    if (type == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_expand(png);
    if (depth == 16) png_set_strip_16(png);
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    double gamma = 0;
    // Adjusts to a display gamma of 2.2, but only when the file states its own gamma.
    if (png_get_gAMA(png, info, &gamma)) png_set_gamma(png, 2.2, gamma);
    png_set_bgr(png);
    // After this 0 is opaque and 255 fully clear, the reverse of PNG; the transparency test below
    // and EncodePngImage count on it.
    png_set_invert_alpha(png);
    // Must follow all the transformations, as the channel count and row size read below describe
    // the transformed rows.
    png_read_update_info(png, info);
    const int channels = png_get_channels(png, info);
    const int bits = channels * 8;
    if (bits != 24 && bits != 32) png_error(png, "format");
    out = CreateBitmapSurface(bits == 24 ? BMF_24BPP : BMF_32BPP, FALSE, nullptr, static_cast<LONG>(w),
                              static_cast<LONG>(h), nullptr, 0);
    // libpng writes whole rows through the pointers, so a surface row must be at least as long as
    // a decoded row.
    if (!out || RowBytes(out) < static_cast<LONG>(png_get_rowbytes(png, info))) png_error(png, "surface");
    rows.resize(h);
    // All row pointers are set up front because an interlaced picture goes over the rows several
    // times. RowAt puts them in picture order whatever the stride's sign.
    for (png_uint_32 y = 0; y < h; ++y) rows[y] = RowAt(out, static_cast<LONG>(y));
    reading = true;
    png_read_image(png, rows.data());
    reading = false;
    // With fewer than 16 bytes left the closing chunks are not read, so a file that ends right
    // behind its image data is still accepted.
    if (reader.size - reader.offset >= 16) png_read_end(png, nullptr);
    ok = true;
  }
  png_destroy_read_struct(&png, &info, nullptr);
  if (!ok || !out) {
    DeleteBitmapSurface(&out);
    return false;
  }
  if (out->iBitmapFormat == BMF_32BPP && drop) {
    bool allClear = true;
    // Stops at the first pixel that is not fully clear, so ordinary pictures cost little here.
    for (LONG y = 0; y < out->sizlBitmap.cy && allClear; ++y) {
      const BYTE* p = RowAt(out, y);
      for (LONG x = 0; x < out->sizlBitmap.cx; ++x)
        if (p[4 * x + 3] != 255) {
          allClear = false;
          break;
        }
    }
    *drop = allClear;
  }
  const LONG sw = source->sizlBitmap.cx, sh = source->sizlBitmap.cy;
  if (sw > 0 && sh > 0 && (sw != out->sizlBitmap.cx || sh != out->sizlBitmap.cy)) {
    SURFOBJ* held = out;
    // Failing to resize is not an error: the picture is then returned at its own size, unlike in
    // the JPEG path.
    if (ScaleSurface(static_cast<double>(sw) / out->sizlBitmap.cx, static_cast<double>(sh) / out->sizlBitmap.cy,
                     out->iBitmapFormat, nullptr, &held, nullptr, nullptr, nullptr)) {
      DeleteBitmapSurface(&out);
      out = held;
    }
  }
  *result = out;
  return true;
}

// Encodes the image, or the part inside rectangle, as a PNG stream held by a BMF_PNG surface.
// Returns 1 on success and 0 when nothing was encoded, with *result null unless the arguments
// themselves were refused.
int EncodePngImage(const SURFOBJ* image, SURFOBJ** result, RECTL* rectangle) {
  if (!image || !result || !image->pvScan0) return 0;
  *result = nullptr;
  if (image->iBitmapFormat != BMF_24BPP && image->iBitmapFormat != BMF_32BPP) return 0;
  const bool rgba = image->iBitmapFormat == BMF_32BPP;
  const int type = rgba ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
  const int px = rgba ? 4 : 3;
  // Data that is already a PNG stream is not encoded again.
  if (image->cjBits >= 8 && image->pvBits && png_sig_cmp(static_cast<png_const_bytep>(image->pvBits), 0, 8) == 0)
    return 0;
  RECTL r = rectangle ? *rectangle : RECTL{0, 0, image->sizlBitmap.cx, image->sizlBitmap.cy};
  // Clips to the picture: left -10, top 0, right 50, bottom 20 on a 40 x 30 image becomes 0, 0,
  // 40, 20. If nothing remains, the size test below ends the call.
  r.left = std::max<LONG>(0, r.left);
  r.top = std::max<LONG>(0, r.top);
  r.right = std::min(r.right, image->sizlBitmap.cx);
  r.bottom = std::min(r.bottom, image->sizlBitmap.cy);
  const LONG w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return 0;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, &PngError, &PngWarning);
  if (!png) return 0;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return 0;
  }
  PngWriter writer;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return 0;
  }
  // Only a starting capacity, capped at 2^24 bytes; the vector still grows if the stream is
  // longer.
  writer.bytes.reserve(std::min<size_t>(2 * static_cast<size_t>(image->cjBits), 1 << 24));
  png_set_write_fn(png, &writer, &PngWrite, &PngFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, type, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // Transformations for writing are set after png_write_info and before the first row.
  png_set_bgr(png);
  // Surfaces hold 0 for opaque, so alpha is turned back to PNG's meaning, the counterpart of the
  // decoder's step.
  if (px == 4) png_set_invert_alpha(png);
  for (LONG y = r.top; y < r.bottom; ++y)
    png_write_row(png, const_cast<png_bytep>(RowAt(image, y) + static_cast<ptrdiff_t>(r.left) * px));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);

  BYTE* bytes = new (std::nothrow) BYTE[writer.bytes.size()];
  if (!bytes) return 0;
  std::memcpy(bytes, writer.bytes.data(), writer.bytes.size());
  SURFOBJ* out = CreateBitmapSurface(BMF_PNG, TRUE, bytes, w, h, nullptr, 0);
  if (!out) return 0;
  // The encoded length cannot be derived from width and height, so it is recorded here for readers
  // of the stream.
  out->cjBits = static_cast<ULONG>(writer.bytes.size());
  *result = out;
  // The new picture begins at its own corner, so the caller's rectangle is moved to the origin
  // with the clipped size.
  if (rectangle) *rectangle = RECTL{0, 0, w, h};
  return 1;
}

// Gives 0 for formats without a fixed pixel size here, such as the compressed ones.
int BitsPerPixelOfFormat(ULONG format) {
  switch (format) {
    case BMF_1BPP: return 1;
    case BMF_4BPP: return 4;
    case BMF_8BPP: return 8;
    case BMF_16BPP:
    case kBitmapFormatGrayAlpha: return 16;
    case BMF_24BPP: return 24;
    case BMF_32BPP: return 32;
    default: return 0;
  }
}

// The reverse mapping is not exact: 16 yields BMF_16BPP, so kBitmapFormatGrayAlpha does not
// survive a round trip.
ULONG FormatOfBitsPerPixel(int bits) {
  switch (bits) {
    case 1: return BMF_1BPP;
    case 4: return BMF_4BPP;
    case 8: return BMF_8BPP;
    case 16: return BMF_16BPP;
    case 24: return BMF_24BPP;
    case 32: return BMF_32BPP;
    default: return 0;
  }
}

namespace {
void Put32(uint8_t* p, int32_t v) {
  // Shifting the unsigned value gives the same little-endian bytes on any host, also for
  // negatives: -2 is stored as FE FF FF FF.
  const uint32_t u = static_cast<uint32_t>(v);
  p[0] = static_cast<uint8_t>(u);
  p[1] = static_cast<uint8_t>(u >> 8);
  p[2] = static_cast<uint8_t>(u >> 16);
  p[3] = static_cast<uint8_t>(u >> 24);
}
int32_t Get32(const uint8_t* p) {
  return static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24);
}
}  // namespace

// Writes the 40 byte Windows bitmap header at fixed offsets. A null surface gives all zeros,
// including the size field.
void FillBitmapInfoHeader(const SURFOBJ* s, uint8_t h[40]) {
  std::memset(h, 0, 40);
  if (!s) return;
  Put32(h, 40);
  Put32(h + 4, s->sizlBitmap.cx);
  Put32(h + 8, s->sizlBitmap.cy);
  h[12] = 1;  // planes
  // One byte is enough, since the depth is at most 32; the high byte of the field stays 0.
  h[14] = static_cast<uint8_t>(BitsPerPixelOfFormat(s->iBitmapFormat));
  Put32(h + 20, static_cast<int32_t>(s->cjBits));
}

// Lays the parameters out byte by byte, so the module's record does not depend on struct padding:
// four integers, five strengths from 16 to 35, four single bytes, and a last integer at 40.
void EncodeEnhancementParameters(const EnhancementParameters& p, uint8_t out[44]) {
  std::memset(out, 0, 44);
  Put32(out, p.size);
  Put32(out + 4, p.deviceResolution);
  Put32(out + 8, p.effectiveResolution);
  Put32(out + 12, p.flags);
  for (int i = 0; i < 5; ++i) Put32(out + 16 + 4 * i, p.strength[i]);
  out[36] = p.option[0];
  out[37] = p.option[1];
  out[38] = p.reservedByte;
  out[39] = p.enhancementFlag;
  Put32(out + 40, p.reserved);
}

void EncodeEnhancementImageInfo(const EnhancementImageInfo& info, uint8_t out[24]) {
  std::memset(out, 0, 24);
  // The first field is the record's own length. The last four bytes stay 0; in the output record
  // that place holds the stride.
  Put32(out, 24);
  Put32(out + 4, info.width);
  Put32(out + 8, info.height);
  Put32(out + 12, info.bitsPerPixel);
  Put32(out + 16, info.byteSize);
}

bool DecodeEnhancementOutput(const uint8_t in[24], EnhancementOutput* out) {
  if (!in || !out) return false;
  out->width = Get32(in + 4);
  out->height = Get32(in + 8);
  out->bitsPerPixel = Get32(in + 12);
  out->byteSize = Get32(in + 16);
  out->stride = Get32(in + 20);
  // The length field is the validity check, made after the fields are copied, so *out is
  // overwritten even when the result is false.
  return Get32(in) == 24;
}

// ---- CDibProcessor ----

CDibProcessor::CDibProcessor() = default;

CDibProcessor::~CDibProcessor() {
  // Deletes a result nobody collected with TakeResult.
  DeleteBitmapSurface(&lastResult_);
  // Both objects come from the module, so each goes back through its own destroy function before
  // FreeLibrary unmaps that code.
  if (engine_ && mhApiDestroy_) mhApiDestroy_(engine_);
  if (band_ && destroyMHApi_) destroyMHApi_(band_);
  engine_ = band_ = nullptr;
  if (module_) FreeLibrary(static_cast<HMODULE>(module_));
  module_ = nullptr;
}

bool CDibProcessor::LoadModule(const std::u16string& path) {
  if (Bound()) return true;
  try {
    path_ = path.substr(0, 260);
    defaults_ = EnhancementParameters();
    // A module that loaded but could not be bound is kept, and a later call uses it without
    // loading again.
    if (!module_) module_ = LoadLibraryW(path_.c_str());
    if (!module_) return false;
    HMODULE m = static_cast<HMODULE>(module_);
    createMHApi_ = reinterpret_cast<CreateProc>(reinterpret_cast<void (*)()>(GetProcAddress(m, "CreateMHApi")));
    destroyMHApi_ = reinterpret_cast<DestroyProc>(reinterpret_cast<void (*)()>(GetProcAddress(m, "DestroyMHApi")));
    mhApiCreate_ = reinterpret_cast<CreateProc>(reinterpret_cast<void (*)()>(GetProcAddress(m, "MHApiCreate")));
    mhApiDestroy_ = reinterpret_cast<DestroyProc>(reinterpret_cast<void (*)()>(GetProcAddress(m, "MHApiDestroy")));
    // All four entry points are required, as each create function needs its matching destroy
    // function.
    if (!createMHApi_ || !destroyMHApi_ || !mhApiCreate_ || !mhApiDestroy_) return false;
    engine_ = mhApiCreate_();
    band_ = createMHApi_();
    return engine_ && band_;
  } catch (...) {
    return false;
  }
}

// Pictures below 2500 pixels are left alone: 50 x 50 qualifies, 49 x 50 does not. The product is
// formed in 64 bits so that large sizes do not overflow.
bool CDibProcessor::NeedsEnhancement(const SURFOBJ* image) {
  return image && (image->iBitmapFormat == BMF_24BPP || image->iBitmapFormat == BMF_32BPP) &&
         static_cast<int64_t>(image->sizlBitmap.cx) * image->sizlBitmap.cy >= 2500;
}

// Hands the last enhanced surface to the caller, who must then delete it. Otherwise it lives until
// the next successful DIBEnhance or the destructor.
SURFOBJ* CDibProcessor::TakeResult() {
  SURFOBJ* r = lastResult_;
  lastResult_ = nullptr;
  return r;
}

// Enhancement is optional: apart from null arguments the call returns S_OK, and on any failure
// *result is the unchanged image. enhanced_ tells whether a new surface was made, which stays
// owned by this object until TakeResult.
HRESULT CDibProcessor::DIBEnhance(const EnhancementRequest* request, SURFOBJ* image, RECTL* rectangle,
                                  SURFOBJ** result) {
  enhanced_ = false;
  if (!image || !request || !rectangle || !result) return E_FAIL;
  *result = image;
  if (!NeedsEnhancement(image) || !mhApiCreate_ || !mhApiDestroy_) return S_OK;
  try {
    // Each call uses a fresh engine, separate from engine_, and destroys it at the end.
    auto* engine = static_cast<IEnhancementEngine*>(mhApiCreate_());
    if (!engine) {
      // Nothing to enhance with: the image stays as it is.
      OutputDebugStringA("CDibProcessor::DIBEnhance() - m_MH_APICreate is NULL");
      return S_OK;
    }
    uint8_t description[24];
    EnhancementImageInfo info;
    info.width = image->sizlBitmap.cx;
    info.height = image->sizlBitmap.cy;
    info.bitsPerPixel = BitsPerPixelOfFormat(image->iBitmapFormat);
    info.byteSize = static_cast<int32_t>(image->cjBits);
    EncodeEnhancementImageInfo(info, description);
    EnhancementParameters p = defaults_;
    p.deviceResolution = static_cast<int32_t>(request->resolution);
    // Scales the resolution by the rectangle's share of the requested height: 600 rows at 300 with
    // a height of 1200 give 150. Multiplying first, in 64 bits, keeps precision and avoids
    // overflow.
    p.effectiveResolution =
        request->height ? static_cast<int32_t>(static_cast<int64_t>(rectangle->bottom - rectangle->top) *
                                               static_cast<int64_t>(request->resolution) / request->height)
                        : 0;
    // The module's slots are ordered differently: its slot 1 takes the request's strength 4, and
    // slots 2 to 4 take strengths 1 to 3.
    const int order[5] = {0, 4, 1, 2, 3};
    for (int i = 0; i < 5; ++i) p.strength[i] = request->strength[order[i]];
    p.option[0] = p.option[1] = 1;
    p.enhancementFlag = request->enhancementFlag;
    uint8_t parameters[44];
    EncodeEnhancementParameters(p, parameters);
    // The engine's calls report success as 0. Finish is called only after a Prepare that
    // succeeded, whatever happens in between.
    if (engine->Prepare(image->pvBits, description, parameters) == 0) {
      // The engine gets a copy, so the caller's rectangle is not changed.
      RECTL r = *rectangle;
      uint8_t header[40];
      FillBitmapInfoHeader(image, header);
      uint8_t output[24] = {};
      // The engine first describes its output, so that a surface of the right size and depth
      // exists before Enhance writes pixels into it.
      const int32_t described = engine->OutputDescription(&r, description, header, output);
      EnhancementOutput od;
      if (described == 0 && DecodeEnhancementOutput(output, &od) && od.width > 0 && od.height > 0) {
        const ULONG format = FormatOfBitsPerPixel(od.bitsPerPixel);
        const LONG stride = od.byteSize && od.stride ? od.stride : 0;
        // Keeps the row direction of the source image.
        SURFOBJ* made = format ? CreateBitmapSurface(format, image->lDelta > 0, nullptr, od.width, od.height,
                                                     nullptr, stride)
                               : nullptr;
        if (made && engine->Enhance(&r, description, made->pvBits, output) == 0) {
          // The previous result is deleted here, so a pointer from an earlier call is no longer
          // valid unless it was collected with TakeResult.
          DeleteBitmapSurface(&lastResult_);
          lastResult_ = made;
          *result = made;
          enhanced_ = true;
        } else {
          DeleteBitmapSurface(&made);
        }
      }
      engine->Finish();
    }
    mhApiDestroy_(engine);
  } catch (...) {
    enhanced_ = false;
    *result = image;
  }
  return S_OK;
}

// ---- EXIF tags ----

namespace {

uint32_t Le32(const uint8_t* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24; }

}  // namespace

// Reads the EXIF version, four ASCII digits without a terminator: "0230" becomes 230. Anything but
// digits is refused and leaves exifVersion as it was.
bool CExifTagInterp::InterpretTag(uint16_t tag, uint16_t type, const uint8_t* value, uint32_t count) {
  if (tag != 0x9000 || type != kExifUndefined || count <= 3 || !value) return false;
  int32_t v = 0;
  for (int i = 0; i < 4; ++i) {
    if (value[i] < '0' || value[i] > '9') return false;
    v = v * 10 + (value[i] - '0');
  }
  exifVersion = v;
  return true;
}

// Stores the tags that matter for enhancement and returns whether the tag was taken. Values are
// read as little-endian, so the caller must supply them in that order. A repeated tag overwrites
// the earlier value.
bool CExifImgEnhanceInterp::InterpretTag(uint16_t tag, uint16_t type, const uint8_t* value, uint32_t count) {
  if (CExifTagInterp::InterpretTag(tag, type, value, count)) return true;
  if (!value || count == 0) return false;
  auto rational = [&](Rational* r) {
    if (type != kExifRational && type != kExifSignedRational) return false;
    // Eight bytes are read whatever count says, so value must point to a complete rational.
    const uint32_t num = Le32(value), den = Le32(value + 4);
    // A zero denominator leaves the tag unseen, which also keeps Complete false.
    if (den == 0) return false;
    // Signed rationals need both halves reinterpreted: FFFFFFFF over 3 is -1/3, not a huge
    // positive number.
    r->value = type == kExifSignedRational
                   ? static_cast<double>(static_cast<int32_t>(num)) / static_cast<int32_t>(den)
                   : static_cast<double>(num) / den;
    r->seen = true;
    return true;
  };
  auto shortValue = [&](Short* s, uint16_t cap) {
    if (type != kExifShort) return false;
    const uint16_t v = static_cast<uint16_t>(value[0] | value[1] << 8);
    // Values above the cap fold into it, so a contrast of 7 is stored as 3. The caps lie one above
    // the highest value EXIF defines, which gives all undefined values one common code.
    s->value = std::min(v, cap);
    s->seen = true;
    return true;
  };
  switch (tag) {
    case 33434: return rational(&exposureTime);
    case 37380: return rational(&exposureBias);
    case 41988: return rational(&digitalZoom);
    // Flash is a set of bits, so it is kept whole.
    case 37385: return shortValue(&flash, 0xFFFF);
    case 41985: return shortValue(&customRendered, 2);
    case 41986: return shortValue(&exposureMode, 3);
    case 41987: return shortValue(&whiteBalance, 2);
    case 41990: return shortValue(&sceneCaptureType, 4);
    case 41991: return shortValue(&gainControl, 5);
    case 41992: return shortValue(&contrast, 3);
    case 41993: return shortValue(&saturation, 3);
    case 41994: return shortValue(&sharpness, 3);
    default: return false;
  }
}

// True once the version and each of the tags stored above have been seen. It tests presence, not
// content: a value of 0 counts, while a picture that lacks a single tag stays incomplete.
bool CExifImgEnhanceInterp::Complete() const {
  return exifVersion >= 0 && exposureTime.seen && exposureBias.seen && digitalZoom.seen && flash.seen &&
         customRendered.seen && exposureMode.seen && whiteBalance.seen && sceneCaptureType.seen && gainControl.seen &&
         contrast.seen && saturation.seen && sharpness.seen;
}
