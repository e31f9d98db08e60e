// The EMF spool file: record names, the limits, the writers of the header,
// devmode and page records, and the reader that checks a whole file (and
// each page's metafile) before any of it is used.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <map>
#include <set>

#include "emf_bytes.h"
#include "platform/emf_spool.h"
#include "win32/registry.h"

namespace platform::emf {

namespace {

constexpr size_t kHeaderMin = 88;
constexpr size_t kDevmodeMin = 72;  // up to dmDriverExtra

struct Named {
  DWORD id;
  const char* name;
};

constexpr Named kSpoolNames[] = {
    {EMRI_METAFILE, "EMRI_METAFILE"},       {EMRI_ENGINE_FONT, "EMRI_ENGINE_FONT"},
    {EMRI_DEVMODE, "EMRI_DEVMODE"},         {EMRI_TYPE1_FONT, "EMRI_TYPE1_FONT"},
    {EMRI_PRESTARTPAGE, "EMRI_PRESTARTPAGE"}, {EMRI_DESIGNVECTOR, "EMRI_DESIGNVECTOR"},
    {EMRI_SUBSET_FONT, "EMRI_SUBSET_FONT"}, {EMRI_DELTA_FONT, "EMRI_DELTA_FONT"},
    {EMRI_FORM_METAFILE, "EMRI_FORM_METAFILE"}, {EMRI_BW_METAFILE, "EMRI_BW_METAFILE"},
    {EMRI_BW_FORM_METAFILE, "EMRI_BW_FORM_METAFILE"}, {EMRI_METAFILE_DATA, "EMRI_METAFILE_DATA"},
    {EMRI_METAFILE_EXT, "EMRI_METAFILE_EXT"}, {EMRI_BW_METAFILE_EXT, "EMRI_BW_METAFILE_EXT"},
    {EMRI_ENGINE_FONT_EXT, "EMRI_ENGINE_FONT_EXT"}, {EMRI_TYPE1_FONT_EXT, "EMRI_TYPE1_FONT_EXT"},
    {EMRI_DESIGNVECTOR_EXT, "EMRI_DESIGNVECTOR_EXT"}, {EMRI_SUBSET_FONT_EXT, "EMRI_SUBSET_FONT_EXT"},
    {EMRI_DELTA_FONT_EXT, "EMRI_DELTA_FONT_EXT"}, {EMRI_PS_JOB_DATA, "EMRI_PS_JOB_DATA"},
    {EMRI_EMBED_FONT_EXT, "EMRI_EMBED_FONT_EXT"},
};

bool Fail(std::string* why, const std::string& text) {
  if (why) *why = text;
  return false;
}

std::string At(size_t offset) { return " at byte " + std::to_string(offset); }

// ---- Checks of one metafile ----
struct Checker {
  const BYTE* data;
  size_t size;
  const SpoolLimits& lim;
  std::string* why;
  DWORD handles = 0;
  std::set<DWORD> alive;
  DWORD depth = 0;

  bool Coord(int32_t v) const { return std::abs(static_cast<int64_t>(v)) <= lim.MaxCoordinate; }
  bool Points(const BYTE* p, size_t count) const {
    for (size_t i = 0; i < count * 2; ++i)
      if (!Coord(GetI32(p + 4 * i))) return false;
    return true;
  }
  bool Xform(const BYTE* p) const {
    for (int i = 0; i < 6; ++i) {
      float f = GetF32(p + 4 * i);
      if (!std::isfinite(f)) return false;
      if (std::fabs(f) > (i < 4 ? static_cast<float>(lim.MaxScale) : static_cast<float>(lim.MaxCoordinate)))
        return false;
    }
    return true;
  }
  bool NewObject(DWORD ih) {
    if (ih == 0 || ih >= handles || alive.count(ih)) return false;
    alive.insert(ih);
    return true;
  }
  // A DIB inside a record: header and bits within the record, the bits'
  // size computed in 64 bits against what the header needs.
  bool Dib(const BYTE* rec, size_t recSize, uint32_t offBmi, uint32_t cbBmi, uint32_t offBits, uint32_t cbBits) const {
    if (cbBmi < sizeof(BITMAPINFOHEADER)) return false;
    if (uint64_t{offBmi} + cbBmi > recSize || uint64_t{offBits} + cbBits > recSize) return false;
    const BYTE* h = rec + offBmi;
    const uint32_t biSize = Get32(h);
    const int32_t width = GetI32(h + 4), height = GetI32(h + 8);
    const uint16_t bpp = Get16(h + 14);
    const uint32_t compression = Get32(h + 16), sizeImage = Get32(h + 20), clrUsed = Get32(h + 32);
    if (biSize < sizeof(BITMAPINFOHEADER) || biSize > cbBmi) return false;
    if (width <= 0 || height == 0 || height == INT32_MIN) return false;
    const uint64_t w = static_cast<uint64_t>(width), hgt = static_cast<uint64_t>(std::abs(static_cast<int64_t>(height)));
    if (w > lim.MaxBitmapSide || hgt > lim.MaxBitmapSide || w * hgt > lim.MaxBitmapPixels) return false;
    if (compression == BI_JPEG || compression == BI_PNG) return sizeImage > 0 && sizeImage <= cbBits;
    if (compression != BI_RGB && compression != BI_BITFIELDS) return false;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
    if (compression == BI_BITFIELDS && (bpp != 16 && bpp != 32)) return false;
    uint64_t colours = bpp <= 8 ? (clrUsed ? clrUsed : (1u << bpp)) : 0;
    if (bpp <= 8 && colours > (1u << bpp)) return false;
    uint64_t need = biSize + colours * 4 + (compression == BI_BITFIELDS && biSize == 40 ? 12 : 0);
    if (need > cbBmi) return false;
    const uint64_t stride = ((w * bpp + 31) / 32) * 4;
    return stride * hgt <= cbBits;
  }

  bool Record(DWORD type, const BYTE* r, size_t n, size_t at) {
    auto bad = [&](const char* what) { return Fail(why, EmfRecordName(type) + ": " + what + At(at)); };
    auto need = [&](size_t min) { return n >= min; };
    switch (type) {
      case EMR_SETBKMODE:
      case EMR_SETTEXTCOLOR:
      case EMR_SETBKCOLOR:
        return n == 12 || bad("size");
      case EMR_SETPOLYFILLMODE:
        if (n != 12) return bad("size");
        return (Get32(r + 8) == ALTERNATE || Get32(r + 8) == WINDING) || bad("mode");
      case EMR_SETTEXTALIGN:
        return n == 12 || bad("size");
      case EMR_SETROP2:
        if (n != 12) return bad("size");
        return (Get32(r + 8) >= R2_BLACK && Get32(r + 8) <= R2_WHITE) || bad("mix");
      case EMR_MOVETOEX:
      case EMR_LINETO:
        if (n != 16) return bad("size");
        return Points(r + 8, 1) || bad("coordinate out of range");
      case EMR_INTERSECTCLIPRECT:
      case EMR_RECTANGLE:
      case EMR_ELLIPSE:
        if (n != 24) return bad("size");
        return Points(r + 8, 2) || bad("coordinate out of range");
      case EMR_ROUNDRECT:
        if (n != 32) return bad("size");
        return Points(r + 8, 3) || bad("coordinate out of range");
      case EMR_ARC:
      case EMR_CHORD:
      case EMR_PIE:
        if (n != 40) return bad("size");
        return Points(r + 8, 4) || bad("coordinate out of range");
      case EMR_GRADIENTFILL: {
        if (!need(36)) return bad("size");
        const uint64_t vertices = Get32(r + 24), meshes = Get32(r + 28), mode = Get32(r + 32);
        if (mode > GRADIENT_FILL_TRIANGLE) return bad("mode");
        const uint64_t per = mode == GRADIENT_FILL_TRIANGLE ? 3 : 2;
        if (vertices > lim.MaxRecords || meshes > lim.MaxRecords || 36 + vertices * 16 + meshes * per * 4 > n)
          return bad("vertex count");
        for (uint64_t k = 0; k < vertices; ++k)
          if (!Points(r + 36 + 16 * k, 1)) return bad("coordinate out of range");
        const BYTE* m = r + 36 + 16 * vertices;
        for (uint64_t k = 0; k < meshes * per; ++k)
          if (Get32(m + 4 * k) >= vertices) return bad("vertex index");
        return true;
      }
      case EMR_SAVEDC:
        if (n != 8) return bad("size");
        if (++depth > lim.MaxSaveDepth) return bad("SaveDC too deep");
        return true;
      case EMR_RESTOREDC: {
        if (n != 12) return bad("size");
        int32_t rel = GetI32(r + 8);
        if (rel >= 0 || static_cast<int64_t>(-static_cast<int64_t>(rel)) > depth) return bad("no such saved state");
        depth -= static_cast<DWORD>(-static_cast<int64_t>(rel));
        return true;
      }
      case EMR_SETWORLDTRANSFORM:
        if (n != 32) return bad("size");
        return Xform(r + 8) || bad("transform out of range");
      case EMR_MODIFYWORLDTRANSFORM: {
        if (n != 36) return bad("size");
        DWORD mode = Get32(r + 32);
        if (mode < 1 || mode > 4) return bad("mode");
        return Xform(r + 8) || bad("transform out of range");
      }
      case EMR_SELECTOBJECT: {
        if (n != 12) return bad("size");
        DWORD ih = Get32(r + 8);
        if (ih & kStockObjectFlag) return (ih & ~kStockObjectFlag) <= 19 || bad("unknown stock object");
        return alive.count(ih) || bad("object not created");
      }
      case EMR_DELETEOBJECT: {
        if (n != 12) return bad("size");
        return alive.erase(Get32(r + 8)) == 1 || bad("object not created");
      }
      case EMR_CREATEPEN:
        if (n != 28) return bad("size");
        return NewObject(Get32(r + 8)) || bad("object index");
      case EMR_CREATEBRUSHINDIRECT:
        if (n != 24) return bad("size");
        return NewObject(Get32(r + 8)) || bad("object index");
      case EMR_EXTCREATEFONTINDIRECTW:
        if (!need(12 + sizeof(LOGFONTW))) return bad("size");
        if (std::abs(static_cast<int64_t>(GetI32(r + 12))) > lim.MaxFontHeight) return bad("font height");
        return NewObject(Get32(r + 8)) || bad("object index");
      case EMR_POLYGON:
      case EMR_POLYLINE: {
        if (!need(28)) return bad("size");
        uint64_t count = Get32(r + 24);
        if (28 + count * 8 != n || count > lim.MaxRecords) return bad("point count");
        return Points(r + 28, static_cast<size_t>(count)) || bad("coordinate out of range");
      }
      case EMR_EXTSELECTCLIPRGN: {
        if (!need(16)) return bad("size");
        uint32_t cb = Get32(r + 8), mode = Get32(r + 12);
        if (mode < 1 || mode > 5 || uint64_t{16} + cb > n) return bad("region");
        if (cb == 0) return mode == RGN_COPY || bad("region");
        if (cb < 32 || Get32(r + 16) != 32 || Get32(r + 20) != 1) return bad("region header");
        uint64_t count = Get32(r + 24);
        if (32 + count * 16 > cb) return bad("region rectangles");
        return Points(r + 16 + 32, static_cast<size_t>(count) * 2) || bad("coordinate out of range");
      }
      case EMR_BITBLT:
      case EMR_STRETCHBLT:
      case EMR_TRANSPARENTBLT:
      case EMR_ALPHABLEND: {
        const size_t fixed = type == EMR_BITBLT ? 100 : 108;
        if (!need(fixed)) return bad("size");
        if (!Points(r + 24, 2) || !Points(r + 44, 1)) return bad("coordinate out of range");
        if (!Xform(r + 52)) return bad("transform out of range");
        uint32_t offBmi = Get32(r + 84), cbBmi = Get32(r + 88), offBits = Get32(r + 92), cbBits = Get32(r + 96);
        if (cbBmi == 0) return (type == EMR_BITBLT && cbBits == 0) || bad("no source bitmap");
        if (offBmi < fixed || (cbBits && offBits < fixed)) return bad("bitmap offset");
        if (type != EMR_BITBLT && !Points(r + 100, 1)) return bad("coordinate out of range");
        return Dib(r, n, offBmi, cbBmi, offBits, cbBits) || bad("bitmap");
      }
      case EMR_STRETCHDIBITS: {
        if (!need(80)) return bad("size");
        if (!Points(r + 24, 3) || !Points(r + 72, 1)) return bad("coordinate out of range");
        uint32_t offBmi = Get32(r + 48), cbBmi = Get32(r + 52), offBits = Get32(r + 56), cbBits = Get32(r + 60);
        if (offBmi < 80 || offBits < 80) return bad("bitmap offset");
        return Dib(r, n, offBmi, cbBmi, offBits, cbBits) || bad("bitmap");
      }
      case EMR_EXTTEXTOUTW: {
        if (!need(76)) return bad("size");
        if (!Points(r + 36, 1) || !Points(r + 56, 2)) return bad("coordinate out of range");
        uint64_t chars = Get32(r + 44), offString = Get32(r + 48), options = Get32(r + 52), offDx = Get32(r + 72);
        if (chars > lim.MaxTextChars) return bad("too many characters");
        if (chars && (offString < 76 || offString + chars * 2 > n)) return bad("text outside the record");
        const uint64_t dxBytes = (options & 0x2000) ? 8 : 4;  // ETO_PDY: x and y advances
        if (chars && offDx && (offDx < 76 || offDx + chars * dxBytes > n)) return bad("advances outside the record");
        return true;
      }
      default:
        // Records this GDI neither writes nor plays are passed over when
        // played; their size was checked by the caller.
        return true;
    }
  }
};

}  // namespace

std::string SpoolRecordName(DWORD id) {
  for (const Named& n : kSpoolNames)
    if (n.id == id) return n.name;
  return "EMRI_" + std::to_string(id);
}

std::string EmfRecordName(DWORD type) {
  static const std::map<DWORD, const char*> names = {
      {EMR_HEADER, "EMR_HEADER"},
      {EMR_POLYGON, "EMR_POLYGON"},
      {EMR_POLYLINE, "EMR_POLYLINE"},
      {EMR_EOF, "EMR_EOF"},
      {EMR_SETBKMODE, "EMR_SETBKMODE"},
      {EMR_SETPOLYFILLMODE, "EMR_SETPOLYFILLMODE"},
      {EMR_SETROP2, "EMR_SETROP2"},
      {EMR_SETTEXTALIGN, "EMR_SETTEXTALIGN"},
      {EMR_SETTEXTCOLOR, "EMR_SETTEXTCOLOR"},
      {EMR_SETBKCOLOR, "EMR_SETBKCOLOR"},
      {EMR_MOVETOEX, "EMR_MOVETOEX"},
      {EMR_INTERSECTCLIPRECT, "EMR_INTERSECTCLIPRECT"},
      {EMR_SAVEDC, "EMR_SAVEDC"},
      {EMR_RESTOREDC, "EMR_RESTOREDC"},
      {EMR_SETWORLDTRANSFORM, "EMR_SETWORLDTRANSFORM"},
      {EMR_MODIFYWORLDTRANSFORM, "EMR_MODIFYWORLDTRANSFORM"},
      {EMR_SELECTOBJECT, "EMR_SELECTOBJECT"},
      {EMR_CREATEPEN, "EMR_CREATEPEN"},
      {EMR_CREATEBRUSHINDIRECT, "EMR_CREATEBRUSHINDIRECT"},
      {EMR_DELETEOBJECT, "EMR_DELETEOBJECT"},
      {EMR_ELLIPSE, "EMR_ELLIPSE"},
      {EMR_RECTANGLE, "EMR_RECTANGLE"},
      {EMR_LINETO, "EMR_LINETO"},
      {EMR_EXTSELECTCLIPRGN, "EMR_EXTSELECTCLIPRGN"},
      {EMR_BITBLT, "EMR_BITBLT"},
      {EMR_STRETCHBLT, "EMR_STRETCHBLT"},
      {EMR_STRETCHDIBITS, "EMR_STRETCHDIBITS"},
      {EMR_EXTCREATEFONTINDIRECTW, "EMR_EXTCREATEFONTINDIRECTW"},
      {EMR_EXTTEXTOUTW, "EMR_EXTTEXTOUTW"},
      {EMR_ALPHABLEND, "EMR_ALPHABLEND"},
      {EMR_ROUNDRECT, "EMR_ROUNDRECT"},
      {EMR_ARC, "EMR_ARC"},
      {EMR_CHORD, "EMR_CHORD"},
      {EMR_PIE, "EMR_PIE"},
      {EMR_TRANSPARENTBLT, "EMR_TRANSPARENTBLT"},
      {EMR_GRADIENTFILL, "EMR_GRADIENTFILL"},
  };
  auto it = names.find(type);
  return it != names.end() ? it->second : "EMR_" + std::to_string(type);
}

SpoolLimits SpoolLimits::FromSettings() {
  SpoolLimits l;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\TOV\\Platform\\EmfSpool", 0, KEY_READ, &key) != ERROR_SUCCESS)
    return l;
  auto read = [&](const char16_t* name, DWORD* field) {
    DWORD value = 0, type = 0, size = sizeof value;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size) == ERROR_SUCCESS &&
        type == REG_DWORD && size == sizeof value && value > 0)
      *field = value;
  };
  read(u"MaxPages", &l.MaxPages);
  read(u"MaxPageBytes", &l.MaxPageBytes);
  read(u"MaxRecords", &l.MaxRecords);
  read(u"MaxBitmapPixels", &l.MaxBitmapPixels);
  read(u"MaxBitmapSide", &l.MaxBitmapSide);
  read(u"MaxObjects", &l.MaxObjects);
  read(u"MaxSaveDepth", &l.MaxSaveDepth);
  read(u"MaxTextChars", &l.MaxTextChars);
  read(u"MaxCoordinate", &l.MaxCoordinate);
  read(u"MaxScale", &l.MaxScale);
  read(u"MaxFontHeight", &l.MaxFontHeight);
  RegCloseKey(key);
  return l;
}

// ---- Writers ----
std::vector<BYTE> SpoolHeaderRecord(const std::u16string& docName, const std::u16string& output) {
  Bytes b;
  b.U32(kSpoolVersion).U32(0).U32(0).U32(0);
  if (!docName.empty()) {
    b.Set32(8, static_cast<uint32_t>(b.size()));
    b.Text(docName).U16(0).Pad4();
  }
  if (!output.empty()) {
    b.Set32(12, static_cast<uint32_t>(b.size()));
    b.Text(output).U16(0).Pad4();
  }
  b.Set32(4, static_cast<uint32_t>(b.size()));
  return std::move(b.data());
}

std::vector<BYTE> SpoolDevmodeRecord(const std::vector<BYTE>& devmode) {
  Bytes b;
  b.U32(EMRI_DEVMODE).U32(0).Raw(devmode.data(), devmode.size()).Pad4();
  b.Set32(4, static_cast<uint32_t>(b.size() - 8));
  return std::move(b.data());
}

std::vector<BYTE> SpoolPageRecords(const std::vector<BYTE>& metafile) {
  Bytes b;
  b.U32(EMRI_METAFILE_DATA).U32(0).Raw(metafile.data(), metafile.size()).Pad4();
  b.Set32(4, static_cast<uint32_t>(b.size() - 8));
  const uint64_t back = b.size();  // from the EXT record back to the data record
  b.U32(EMRI_METAFILE_EXT).U32(8).U64(back);
  return std::move(b.data());
}

// ---- Metafile checks ----
bool ReadMetafileHeader(const BYTE* data, size_t size, MetafileHeaderInfo* out) {
  if (!data || size < kHeaderMin || Get32(data) != EMR_HEADER || Get32(data + 40) != kEmfSignature) return false;
  auto rect = [&](size_t at) {
    return RECTL{GetI32(data + at), GetI32(data + at + 4), GetI32(data + at + 8), GetI32(data + at + 12)};
  };
  if (out) {
    out->bounds = rect(8);
    out->frame = rect(24);
    out->records = Get32(data + 52);
    out->handles = Get16(data + 56);
    out->device = SIZEL{GetI32(data + 72), GetI32(data + 76)};
    out->millimeters = SIZEL{GetI32(data + 80), GetI32(data + 84)};
  }
  return true;
}

std::vector<MetafileRecord> MetafileRecords(const BYTE* data, size_t size) {
  std::vector<MetafileRecord> out;
  size_t at = 0;
  while (data && at + 8 <= size) {
    const uint32_t n = Get32(data + at + 4);
    if (n < 8 || n % 4 || n > size - at) break;
    out.push_back(MetafileRecord{Get32(data + at), at, n});
    if (out.back().type == EMR_EOF) break;
    at += n;
  }
  return out;
}

struct MetafileCheck::Checker : ::platform::emf::Checker {};

MetafileCheck::MetafileCheck(const SpoolLimits& limits, std::string* why)
    : c_(new Checker{{nullptr, 0, limits, why, 0, {}, 0}}), why_(why), maxRecords_(limits.MaxRecords) {}

MetafileCheck::~MetafileCheck() = default;

bool MetafileCheck::Header(const BYTE* data, size_t size) {
  const SpoolLimits& limits = c_->lim;
  std::string* why = why_;
  if (!data || size < kHeaderMin) return Fail(why, "page header truncated");
  if (size > limits.MaxPageBytes) return Fail(why, "page larger than the limit");
  if (size % 4) return Fail(why, "page size not a multiple of 4");
  if (Get32(data) != EMR_HEADER) return Fail(why, "page does not start with EMR_HEADER");
  const uint32_t headerSize = Get32(data + 4);
  if (headerSize < kHeaderMin || headerSize % 4 || headerSize > size) return Fail(why, "EMR_HEADER: size");
  if (Get32(data + 40) != kEmfSignature) return Fail(why, "EMR_HEADER: no signature at byte 40");
  if (Get32(data + 48) != size) return Fail(why, "EMR_HEADER: byte count differs from the page");
  const uint32_t handles = Get16(data + 56);
  if (handles < 1 || handles > limits.MaxObjects) return Fail(why, "EMR_HEADER: handle count");
  const int32_t dx = GetI32(data + 72), dy = GetI32(data + 76);
  if (dx <= 0 || dy <= 0 || static_cast<DWORD>(dx) > limits.MaxCoordinate ||
      static_cast<DWORD>(dy) > limits.MaxCoordinate)
    return Fail(why, "EMR_HEADER: reference device size");
  const uint32_t nDesc = Get32(data + 60), offDesc = Get32(data + 64);
  if (nDesc && (offDesc < kHeaderMin || uint64_t{offDesc} + uint64_t{nDesc} * 2 > headerSize))
    return Fail(why, "EMR_HEADER: description outside the header");
  c_->handles = handles;
  pageSize_ = size;
  declared_ = Get32(data + 52);
  return true;
}

bool MetafileCheck::Record(const BYTE* r, size_t n, size_t at) {
  std::string* why = why_;
  if (eof_) return Fail(why, "records after EMR_EOF");
  const uint32_t type = Get32(r);
  if (type == EMR_HEADER) return Fail(why, "second EMR_HEADER" + At(at));
  if (++records_ > maxRecords_) return Fail(why, "too many records");
  if (type == EMR_EOF) {
    if (n < 20) return Fail(why, "EMR_EOF: size" + At(at));
    const uint64_t pal = Get32(r + 8), off = Get32(r + 12);
    if (pal && (off < 16 || off + pal * 4 > n - 4)) return Fail(why, "EMR_EOF: palette" + At(at));
    if (at + n != pageSize_) return Fail(why, "records after EMR_EOF");
    eof_ = true;
    return true;
  }
  return c_->Record(type, r, n, at);
}

bool MetafileCheck::Finish() {
  if (!eof_) return Fail(why_, "page without EMR_EOF");
  if (declared_ != records_) return Fail(why_, "EMR_HEADER: record count differs");
  return true;
}

bool ValidateMetafile(const BYTE* data, size_t size, const SpoolLimits& limits, std::string* why) {
  MetafileCheck check(limits, why);
  if (!check.Header(data, size)) return false;
  size_t at = Get32(data + 4);
  while (at < size && !check.Ended()) {
    if (size - at < 8) return Fail(why, "record truncated" + At(at));
    const uint32_t n = Get32(data + at + 4);
    if (n < 8 || n % 4) return Fail(why, "record size not a multiple of 4" + At(at));
    if (n > size - at) return Fail(why, "record past the end of the page" + At(at));
    if (!check.Record(data + at, n, at)) return false;
    at += n;
  }
  return check.Finish();
}

// ---- The spool file ----
const std::vector<BYTE>* SpoolFile::DevmodeForPage(size_t page) const {
  if (page >= pages_.size() || pages_[page].devmode == SIZE_MAX) return nullptr;
  return &devmodes_[pages_[page].devmode];
}

SpoolFile::~SpoolFile() {
  if (mapped_) munmap(mapped_, size_);
}

void SpoolFile::Release(const BYTE* from, const BYTE* to) const {
  if (!mapped_ || !from || to <= from) return;
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t a = (reinterpret_cast<uintptr_t>(from) + page - 1) & ~(page - 1);
  const uintptr_t b = reinterpret_cast<uintptr_t>(to) & ~(page - 1);
  if (a < b) madvise(reinterpret_cast<void*>(a), b - a, MADV_DONTNEED);
}

std::unique_ptr<SpoolFile> SpoolFile::Parse(std::vector<BYTE> bytes, const SpoolLimits& limits, DWORD* error,
                                            std::string* why) {
  auto file = std::unique_ptr<SpoolFile>(new SpoolFile);
  file->bytes_ = std::move(bytes);
  file->data_ = file->bytes_.data();
  file->size_ = file->bytes_.size();
  return Check(std::move(file), limits, error, why);
}

std::unique_ptr<SpoolFile> SpoolFile::Map(const std::string& path, const SpoolLimits& limits, DWORD* error,
                                          std::string* why) {
  auto missing = [&]() -> std::unique_ptr<SpoolFile> {
    if (why) *why = "the spool file cannot be read";
    if (error) *error = ERROR_SPOOL_FILE_NOT_FOUND;
    SetLastError(ERROR_SPOOL_FILE_NOT_FOUND);
    return nullptr;
  };
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return missing();
  struct stat st {};
  auto file = std::unique_ptr<SpoolFile>(new SpoolFile);
  if (fstat(fd, &st) == 0 && st.st_size > 0) {
    void* p = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (p == MAP_FAILED) {
      close(fd);
      return missing();
    }
    file->mapped_ = p;
    file->data_ = static_cast<const BYTE*>(p);
    file->size_ = static_cast<size_t>(st.st_size);
  }
  close(fd);
  file = Check(std::move(file), limits, error, why);
  // The check read the records' heads; they come back when played.
  if (file) file->Release(file->data_, file->data_ + file->size_);
  return file;
}

std::unique_ptr<SpoolFile> SpoolFile::Check(std::unique_ptr<SpoolFile> file, const SpoolLimits& limits, DWORD* error,
                                            std::string* why) {
  std::string reason;
  auto refuse = [&](const std::string& text) -> std::unique_ptr<SpoolFile> {
    if (why) *why = text;
    if (error) *error = ERROR_INVALID_DATA;
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  };
  const BYTE* d = file->data_;
  const size_t size = file->size_;
  if (size < 16) return refuse("header truncated");
  if (Get32(d) != kSpoolVersion) return refuse("not an EMF spool file (version)");
  const uint32_t headerSize = Get32(d + 4);
  if (headerSize < 16 || headerSize % 4 || headerSize > size) return refuse("header size");
  auto name = [&](uint32_t off, std::u16string* out) {
    if (off == 0) return true;
    if (off < 16 || off % 2 || off >= headerSize) return false;
    for (size_t p = off; p + 2 <= headerSize; p += 2) {
      char16_t c = static_cast<char16_t>(Get16(d + p));
      if (!c) return true;
      out->push_back(c);
    }
    return false;  // not terminated inside the header
  };
  if (!name(Get32(d + 8), &file->docName_)) return refuse("header: document name");
  if (!name(Get32(d + 12), &file->output_)) return refuse("header: output name");

  size_t at = headerSize;
  size_t lastData = SIZE_MAX;  // offset of the page data record not yet pointed at
  bool devmodePending = false;
  while (at < size) {
    if (size - at < 8) return refuse("record truncated" + At(at));
    const uint32_t id = Get32(d + at), n = Get32(d + at + 4);
    if (n % 4) return refuse("record size not a multiple of 4" + At(at));
    if (n > size - at - 8) return refuse("record past the end of the file" + At(at));
    file->records_.push_back(SpoolRecord{id, at, n});
    const BYTE* data = d + at + 8;
    switch (id) {
      case EMRI_METAFILE:
      case EMRI_METAFILE_DATA:
      case EMRI_BW_METAFILE:
      case EMRI_FORM_METAFILE:
      case EMRI_BW_FORM_METAFILE: {
        if (lastData != SIZE_MAX && (id == EMRI_METAFILE_DATA))
          return refuse("page without its EMRI_METAFILE_EXT" + At(lastData));
        if (file->pages_.size() >= limits.MaxPages) return refuse("more pages than the limit");
        // The metafile's own byte count gives its length; the record may be
        // padded after it.
        if (n < kHeaderMin) return refuse("page header truncated" + At(at));
        const uint32_t emfSize = Get32(data + 48);
        if (emfSize > n) return refuse("page past the end of its record" + At(at));
        if (!ValidateMetafile(data, emfSize, limits, &reason))
          return refuse("page " + std::to_string(file->pages_.size() + 1) + ": " + reason);
        SpoolPage page;
        page.offset = at + 8;
        page.size = emfSize;
        page.devmode = file->devmodes_.empty() ? SIZE_MAX : file->devmodes_.size() - 1;
        page.devmodeBefore = devmodePending;
        devmodePending = false;
        file->pages_.push_back(page);
        if (id == EMRI_METAFILE_DATA) lastData = at;
        break;
      }
      case EMRI_METAFILE_EXT:
      case EMRI_BW_METAFILE_EXT: {
        if (n != 8) return refuse("EMRI_METAFILE_EXT: size" + At(at));
        const uint64_t back = Get64(data);
        if (lastData == SIZE_MAX || back != at - lastData)
          return refuse("EMRI_METAFILE_EXT does not point at its page" + At(at));
        lastData = SIZE_MAX;
        break;
      }
      case EMRI_DEVMODE: {
        if (n < kDevmodeMin) return refuse("EMRI_DEVMODE: devmode truncated" + At(at));
        const uint32_t dmSize = Get16(data + 68), extra = Get16(data + 70);
        if (dmSize < kDevmodeMin || uint64_t{dmSize} + extra > n)
          return refuse("EMRI_DEVMODE: devmode longer than its record" + At(at));
        file->devmodes_.emplace_back(data, data + dmSize + extra);
        devmodePending = true;
        break;
      }
      default:
        // Fonts, PostScript data and the like: kept as records, not used.
        break;
    }
    at += 8 + n;
  }
  if (lastData != SIZE_MAX) return refuse("page without its EMRI_METAFILE_EXT" + At(lastData));
  if (error) *error = ERROR_SUCCESS;
  return file;
}

}  // namespace platform::emf
