// TrueType and bitmap soft fonts of the PCL XL stream.
#include "render/overlays/soft_font.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "render/pclxl/pclxl_writer.h"
#include "win32/strings.h"

namespace {

namespace Op {
constexpr uint8_t BeginFontHeader = 0x4F;
constexpr uint8_t ReadFontHeader = 0x50;
constexpr uint8_t EndFontHeader = 0x51;
constexpr uint8_t ReadChar = 0x53;
constexpr uint8_t EndChar = 0x54;
}  // namespace Op

namespace Attr {
constexpr uint8_t CharCode = 0xA2;
constexpr uint8_t CharDataSize = 0xA3;
constexpr uint8_t FontHeaderLength = 0xA7;
constexpr uint8_t FontName = 0xA8;
constexpr uint8_t FontFormat = 0xA9;
}  // namespace Attr

constexpr uint16_t kComponentCharCode = 0xFFFF;
constexpr uint32_t kMaxHeaderBlock = 0xFFFF;
constexpr uint32_t kBitmapPiece = 16384;

// Tables an outline download carries; glyph data travels as characters.
constexpr const char* kSelectedTags[] = {"cvt", "cvt ", "fpgm", "head", "hhea", "hmtx", "maxp", "prep"};

uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
uint32_t Be32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | p[3];
}
void PutBe16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}
void PutBe32(uint8_t* p, uint32_t v) {
  PutBe16(p, v >> 16);
  PutBe16(p + 2, v);
}

// Does [offset, offset + length) lie inside a block of `size` bytes?
bool Inside(uint64_t offset, uint64_t length, uint64_t size) { return offset <= size && length <= size - offset; }

// The directory entry count, when the directory fits the file.
bool TableCount(const uint8_t* font, uint32_t size, uint32_t* count) {
  if (!font || size < 12) return false;
  *count = Be16(font + 4);
  return Inside(12, 16ull * *count, size);
}

struct Span {
  const uint8_t* bytes = nullptr;
  uint32_t length = 0;
};

// The table under `tag` (ignoring case); the last match counts. Empty when
// there is none or it lies outside the file.
Span FindTable(const uint8_t* font, uint32_t size, const char* tag) {
  Span found;
  uint32_t count = 0;
  if (!TableCount(font, size, &count)) return found;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* entry = font + 12 + 16 * i;
    char name[5] = {static_cast<char>(entry[0]), static_cast<char>(entry[1]), static_cast<char>(entry[2]),
                    static_cast<char>(entry[3]), 0};
    if (strcasecmp(name, tag) != 0) continue;
    uint32_t offset = Be32(entry + 8);
    uint32_t length = Be32(entry + 12);
    if (!Inside(offset, length, size)) {
      found = Span{};
      continue;
    }
    found = Span{font + offset, length};
  }
  return found;
}

bool IsSelected(const char* tag) {
  for (const char* t : kSelectedTags) {
    if (strcasecmp(tag, t) == 0) return true;
  }
  return false;
}

bool ToAnsi(const std::u16string& text, std::string* out) {
  out->clear();
  if (text.empty()) return true;
  int n = WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWSTR>(text.data()), static_cast<int>(text.size()),
                              nullptr, 0, nullptr, nullptr);
  if (n <= 0) return false;
  out->resize(static_cast<size_t>(n));
  n = WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWSTR>(text.data()), static_cast<int>(text.size()),
                          out->data(), n, nullptr, nullptr);
  if (n <= 0) return false;
  out->resize(static_cast<size_t>(n));
  return true;
}

void PutName(PclXlWriter* w, const std::string& name) {
  PclXlWriter::PutUByteArray(w, reinterpret_cast<const uint8_t*>(name.data()),
                             static_cast<uint16_t>(std::min<size_t>(name.size(), 0xFFFF)));
  PclXlWriter::PutAttribute(w, Attr::FontName);
}

void PutHeaderBlock(PclXlWriter* w, const uint8_t* bytes, uint32_t length) {
  PclXlWriter::PutUInt16(w, static_cast<uint16_t>(length));
  PclXlWriter::PutAttribute(w, Attr::FontHeaderLength);
  PclXlWriter::PutOperator(w, Op::ReadFontHeader);
  PclXlWriter::PutEmbeddedData(w, bytes, length);
}

void PutNullSegment(PclXlWriter* w) {
  const uint8_t nullSegment[6] = {0xFF, 0xFF, 0, 0, 0, 0};
  PutHeaderBlock(w, nullSegment, sizeof nullSegment);
}

void BeginFontHeader(PclXlWriter* w, const std::string& name) {
  PutName(w, name);
  PclXlWriter::PutUByte(w, 0);
  PclXlWriter::PutAttribute(w, Attr::FontFormat);
  PclXlWriter::PutOperator(w, Op::BeginFontHeader);
}

}  // namespace

int CollectFontTables(const uint8_t* fontData, uint32_t fontSize, std::vector<FontTableRecord>* records) {
  if (!records) return -1;
  records->clear();
  uint32_t count = 0;
  if (!TableCount(fontData, fontSize, &count)) return -1;
  int selected = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* entry = fontData + 12 + 16 * i;
    FontTableRecord r;
    std::memcpy(r.tag, entry, 4);
    r.checksum = Be32(entry + 4);
    r.offset = Be32(entry + 8);
    r.length = Be32(entry + 12);
    if (!Inside(r.offset, r.length, fontSize)) {
      records->clear();
      return -1;
    }
    r.selected = IsSelected(r.tag);
    if (r.selected) ++selected;
    records->push_back(r);
  }
  std::stable_sort(records->begin(), records->end(),
                   [](const FontTableRecord& a, const FontTableRecord& b) { return a.offset < b.offset; });
  for (size_t i = 0; i < records->size(); ++i) {
    FontTableRecord& r = (*records)[i];
    if (i + 1 < records->size()) {
      // The padding after a table travels with it.
      r.spanLength = (*records)[i + 1].offset - r.offset;
    } else {
      r.spanLength = r.length;
      if (r.offset + r.length < fontSize) r.spanLength = fontSize - r.offset;
    }
  }
  uint32_t next = 16u * static_cast<uint32_t>(selected) + 28;
  for (FontTableRecord& r : *records) {
    if (!r.selected) continue;
    r.newOffset = next;
    next += r.spanLength;
  }
  return selected;
}

void WriteTableDirectoryEntry(uint8_t* buffer, const char* tag, uint32_t checksum, uint32_t offset, uint32_t length,
                              uint32_t* position) {
  uint8_t* p = buffer + *position;
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(tag[i]);
  PutBe32(p + 4, checksum);
  PutBe32(p + 8, offset);
  PutBe32(p + 12, length);
  *position += 16;
}

uint32_t GetGlyphCount(const uint8_t* fontData, uint32_t fontSize) {
  Span maxp = FindTable(fontData, fontSize, "maxp");
  if (!maxp.bytes || maxp.length < 6) return 0;
  return Be16(maxp.bytes + 4);
}

void MapCodesThroughCmap4(const uint8_t* subtable, uint32_t subtableSize, bool symbolFont,
                          WatermarkFontRecord* fontRecord) {
  if (!subtable || !fontRecord || subtableSize < 14) return;
  uint32_t segCount = Be16(subtable + 6) / 2u;
  // endCode[], reservedPad, startCode[], idDelta[], idRangeOffset[]
  const uint64_t endOffset = 14;
  const uint64_t startOffset = endOffset + 2ull * segCount + 2;
  const uint64_t deltaOffset = startOffset + 2ull * segCount;
  const uint64_t rangeOffset = deltaOffset + 2ull * segCount;
  if (!Inside(0, rangeOffset + 2ull * segCount, subtableSize)) return;
  for (uint32_t c = 0; c < 256; ++c) {
    uint32_t key = symbolFont ? (c | 0xF000) : c;
    uint32_t glyph = 0;
    for (uint32_t s = 0; s < segCount; ++s) {
      uint32_t end = Be16(subtable + endOffset + 2 * s);
      uint32_t start = Be16(subtable + startOffset + 2 * s);
      if (start > key || end < key) continue;
      uint32_t delta = Be16(subtable + deltaOffset + 2 * s);
      uint64_t rangeAt = rangeOffset + 2ull * s;
      uint32_t range = Be16(subtable + rangeAt);
      if (range == 0) {
        glyph = (key + delta) & 0xFFFF;
      } else {
        uint64_t at = rangeAt + range + 2ull * (key - start);
        if (Inside(at, 2, subtableSize)) {
          glyph = Be16(subtable + at);
          if (glyph != 0) glyph = (glyph + delta) & 0xFFFF;
        }
      }
      break;
    }
    fontRecord->glyphMap[c] = glyph;
  }
}

void BuildGlyphMap(const uint8_t* fontData, uint32_t fontSize, WatermarkFontRecord* fontRecord) {
  if (!fontRecord) return;
  int32_t identity = std::clamp(fontRecord->glyphCount, 0, 256);
  for (int32_t i = 0; i < identity; ++i) fontRecord->glyphMap[i] = static_cast<uint32_t>(i);
  Span cmap = FindTable(fontData, fontSize, "cmap");
  if (!cmap.bytes || cmap.length < 4) return;
  uint32_t records = Be16(cmap.bytes + 2);
  for (uint32_t i = 0; i < records; ++i) {
    uint64_t at = 4ull + 8ull * i;
    if (!Inside(at, 8, cmap.length)) return;
    const uint8_t* record = cmap.bytes + at;
    uint32_t offset = Be32(record + 4);
    if (!Inside(offset, 4, cmap.length)) continue;
    const uint8_t* subtable = cmap.bytes + offset;
    fontRecord->cmapFormat = static_cast<int16_t>(Be16(subtable));
    if (fontRecord->cmapFormat != 4) continue;
    uint32_t declared = Be16(subtable + 2);
    uint32_t available = cmap.length - offset;
    bool symbol = Be16(record) == 3 && Be16(record + 2) == 0;
    MapCodesThroughCmap4(subtable, std::min(declared, available), symbol, fontRecord);
    return;
  }
}

const uint8_t* FindGlyphData(const uint8_t* fontData, uint32_t fontSize, uint32_t* length, uint32_t glyphIndex) {
  if (length) *length = 0;
  Span glyf = FindTable(fontData, fontSize, "glyf");
  Span loca = FindTable(fontData, fontSize, "loca");
  Span maxp = FindTable(fontData, fontSize, "maxp");
  Span head = FindTable(fontData, fontSize, "head");
  if (!glyf.bytes || !loca.bytes || !maxp.bytes || !head.bytes || !length) return nullptr;
  if (head.length < 52 || glyphIndex >= GetGlyphCount(fontData, fontSize)) return nullptr;
  bool longOffsets = Be16(head.bytes + 50) != 0;
  uint32_t start, end;
  if (longOffsets) {
    if (!Inside(4ull * glyphIndex, 8, loca.length)) return nullptr;
    start = Be32(loca.bytes + 4 * glyphIndex);
    end = Be32(loca.bytes + 4 * glyphIndex + 4);
  } else {
    if (!Inside(2ull * glyphIndex, 4, loca.length)) return nullptr;
    start = 2u * Be16(loca.bytes + 2 * glyphIndex);
    end = 2u * Be16(loca.bytes + 2 * glyphIndex + 2);
  }
  if (end == 0 || end < start || !Inside(start, end - start, glyf.length)) return nullptr;
  *length = end - start;
  return glyf.bytes + start;
}

int WriteTrueTypeChar(PclXlWriter* writer, const uint8_t* fontData, uint32_t fontSize, uint32_t glyphIndex,
                      const uint8_t* glyphBytes, uint32_t length, bool isComponent, int depth) {
  if (length >= kMaxGlyphLength || (length && !glyphBytes)) return 0;
  std::vector<uint8_t> record(length + 6);
  record[0] = 1;  // format 1
  record[1] = 0;  // class 0
  PutBe16(&record[2], length + 4);
  PutBe16(&record[4], glyphIndex);
  if (length) std::memcpy(&record[6], glyphBytes, length);
  // A composite's components go first so that the device has them.
  if (length >= 10 && (glyphBytes[0] & 0x80)) {
    DownloadCompositeComponents(writer, fontData, fontSize, glyphBytes, length, depth + 1);
  }
  PclXlWriter::PutUInt16(writer, isComponent ? kComponentCharCode : static_cast<uint16_t>(glyphIndex));
  PclXlWriter::PutAttribute(writer, Attr::CharCode);
  PclXlWriter::PutUInt32(writer, static_cast<uint32_t>(record.size()));
  PclXlWriter::PutAttribute(writer, Attr::CharDataSize);
  PclXlWriter::PutOperator(writer, Op::ReadChar);
  PclXlWriter::PutEmbeddedData(writer, record.data(), static_cast<uint32_t>(record.size()));
  return 1;
}

void DownloadCompositeComponents(PclXlWriter* writer, const uint8_t* fontData, uint32_t fontSize,
                                 const uint8_t* glyphBytes, uint32_t length, int depth) {
  // Self-referencing composites would otherwise never end.
  if (depth > kMaxComponentDepth || !glyphBytes) return;
  constexpr uint16_t kArgsAreWords = 0x0001;
  constexpr uint16_t kHaveScale = 0x0008;
  constexpr uint16_t kMoreComponents = 0x0020;
  constexpr uint16_t kHaveXYScale = 0x0040;
  constexpr uint16_t kHaveTwoByTwo = 0x0080;
  uint64_t at = 10;
  uint16_t flags = 0;
  do {
    if (!Inside(at, 4, length)) return;
    flags = Be16(glyphBytes + at);
    uint32_t component = Be16(glyphBytes + at + 2);
    uint32_t componentLength = 0;
    const uint8_t* bytes = FindGlyphData(fontData, fontSize, &componentLength, component);
    if (!bytes) return;
    if (!WriteTrueTypeChar(writer, fontData, fontSize, component, bytes, componentLength, true, depth)) return;
    at += 4 + ((flags & kArgsAreWords) ? 4 : 2);
    if (flags & kHaveScale) at += 2;
    else if (flags & kHaveXYScale) at += 4;
    else if (flags & kHaveTwoByTwo) at += 8;
  } while (flags & kMoreComponents);
}

bool HasTrueTypeOutlines(const uint8_t* fontData, uint32_t fontSize) {
  if (!fontData || fontSize < 12) return false;
  const uint32_t version = Be32(fontData);
  // 1.0 and 'true' name TrueType outlines; 'OTTO' a file of CFF outlines.
  if (version != 0x00010000u && version != 0x74727565u) return false;
  return FindTable(fontData, fontSize, "glyf").bytes && FindTable(fontData, fontSize, "loca").bytes;
}

int WriteTrueTypeFontHeader(PclXlWriter* writer, const uint8_t* fontData, uint32_t fontSize,
                            const WatermarkFontRecord& fontRecord, const std::string& fontName) {
  if (!writer) return 0;
  // The device reads only TrueType glyphs: a header for any other outlines
  // would carry no glyph it could draw.
  if (!HasTrueTypeOutlines(fontData, fontSize)) return 0;
  std::vector<FontTableRecord> records;
  int k = CollectFontTables(fontData, fontSize, &records);
  if (k < 0) return 0;
  // Every block length and the segment length are 16-bit fields: a font
  // whose tables do not fit is not sent at all rather than sent corrupt.
  const uint32_t directoryLength = 16u * static_cast<uint32_t>(k) + 28;
  uint64_t total = directoryLength;
  for (const FontTableRecord& r : records) {
    if (!r.selected) continue;
    if (r.spanLength > kMaxHeaderBlock) return 0;
    total += r.spanLength;
  }
  if (total > kMaxHeaderBlock || directoryLength > kMaxHeaderBlock) return 0;

  std::vector<uint8_t> directory(directoryLength, 0);
  std::memcpy(directory.data(), fontData, 4);  // sfnt version
  PutBe16(&directory[4], static_cast<uint32_t>(k) + 1);
  std::memcpy(&directory[6], fontData + 6, 6);  // search range, entry selector, range shift
  uint32_t position = 12;
  WriteTableDirectoryEntry(directory.data(), "gdir", 0, 0, 0, &position);
  for (const FontTableRecord& r : records) {
    if (r.selected) WriteTableDirectoryEntry(directory.data(), r.tag, r.checksum, r.newOffset, r.length, &position);
  }

  const uint16_t chars = static_cast<uint16_t>(std::clamp(fontRecord.glyphCount, 0, 256));
  const uint8_t outlineHeader[8] = {0, 0, 0, 1, 1, 0, static_cast<uint8_t>(chars >> 8), static_cast<uint8_t>(chars)};
  const uint8_t segment[6] = {'G', 'T', 0, 0, static_cast<uint8_t>(total >> 8), static_cast<uint8_t>(total)};

  BeginFontHeader(writer, fontName);
  PutHeaderBlock(writer, outlineHeader, sizeof outlineHeader);
  PutHeaderBlock(writer, segment, sizeof segment);
  PutHeaderBlock(writer, directory.data(), directoryLength);
  for (const FontTableRecord& r : records) {
    if (r.selected) PutHeaderBlock(writer, fontData + r.offset, r.spanLength);
  }
  PutNullSegment(writer);
  PclXlWriter::PutOperator(writer, Op::EndFontHeader);
  return 1;
}

bool DownloadTextGlyphs(PclXlWriter* writer, const uint8_t* fontData, uint32_t fontSize,
                        WatermarkFontRecord* fontRecord, const std::u16string& faceName,
                        const std::u16string& text, const char* nameSuffix) {
  if (!writer || !fontRecord) return false;
  std::string name, bytes;
  if (!ToAnsi(faceName, &name) || !ToAnsi(text, &bytes)) return false;
  name += nameSuffix ? nameSuffix : "";
  PclXlWriter::WriteBeginChar(writer, reinterpret_cast<const uint8_t*>(name.data()),
                              static_cast<uint16_t>(std::min<size_t>(name.size(), 0xFFFF)));
  for (char ch : bytes) {
    uint8_t b = static_cast<uint8_t>(ch);
    uint32_t glyph = fontRecord->glyphMap[b];
    uint32_t length = 0;
    const uint8_t* data = FindGlyphData(fontData, fontSize, &length, glyph);
    if (!data || !WriteTrueTypeChar(writer, fontData, fontSize, glyph, data, length, false)) {
      fontRecord->glyphMap[b] = WatermarkFontRecord::kGlyphNotFound;
    }
  }
  PclXlWriter::PutOperator(writer, Op::EndChar);
  return true;
}

bool DownloadWatermarkGlyphs(PclXlWriter* writer, const std::u16string& watermarkFontName,
                             const std::u16string& watermarkText, const uint8_t* fontData, uint32_t fontSize,
                             WatermarkFontRecord* fontRecord) {
  return DownloadTextGlyphs(writer, fontData, fontSize, fontRecord, watermarkFontName, watermarkText, "JX_WM");
}

bool DownloadTabTextGlyphs(PclXlWriter* writer, const uint8_t* fontData, uint32_t fontSize,
                           WatermarkFontRecord* fontRecord, const std::u16string& tabFontName,
                           const std::u16string& tabText) {
  return DownloadTextGlyphs(writer, fontData, fontSize, fontRecord, tabFontName, tabText, "JX_TabText");
}

void WriteBitmapFontHeader(const WatermarkFontRecord& fontRecord, PclXlWriter* writer, int slot,
                           uint16_t resolution) {
  if (!writer) return;
  const uint16_t chars = static_cast<uint16_t>(std::clamp(fontRecord.glyphCount, 0, 256));
  const uint8_t header[8] = {0, 0, 0, 2, 254, 0, static_cast<uint8_t>(chars >> 8), static_cast<uint8_t>(chars)};
  const uint8_t segment[10] = {'B',
                               'R',
                               0,
                               0,
                               0,
                               4,
                               static_cast<uint8_t>(resolution >> 8),
                               static_cast<uint8_t>(resolution),
                               static_cast<uint8_t>(resolution >> 8),
                               static_cast<uint8_t>(resolution)};
  BeginFontHeader(writer, fontRecord.fontName + " " + std::to_string(slot));
  PutHeaderBlock(writer, header, sizeof header);
  PutHeaderBlock(writer, segment, sizeof segment);
  PutNullSegment(writer);
  PclXlWriter::PutOperator(writer, Op::EndFontHeader);
}

int WriteBitmapChar(PclXlWriter* writer, int width, int height, int originX, int originY, uint16_t charCode,
                    const uint8_t* bits) {
  if (width == 0 || height == 0) return 0;
  const int16_t w16 = static_cast<int16_t>(width);
  const int32_t row = ((w16 + 31) / 8) & ~3;
  if (row <= 0 || height < 0 || !bits || !writer) return 0;
  const uint32_t size = static_cast<uint32_t>(row) * static_cast<uint32_t>(height);
  uint8_t header[10] = {0, 0};
  PutBe16(header + 2, static_cast<uint32_t>(static_cast<uint16_t>(static_cast<int16_t>(originX))));
  PutBe16(header + 4, static_cast<uint32_t>(static_cast<uint16_t>(static_cast<int16_t>(originY))));
  PutBe16(header + 6, static_cast<uint32_t>(row * 8));
  PutBe16(header + 8, static_cast<uint32_t>(height));
  PclXlWriter::PutUInt16(writer, charCode);
  PclXlWriter::PutAttribute(writer, Attr::CharCode);
  PclXlWriter::PutUInt32(writer, size + 10);
  PclXlWriter::PutAttribute(writer, Attr::CharDataSize);
  PclXlWriter::PutOperator(writer, Op::ReadChar);
  PclXlWriter::PutDataLength32(writer, size + 10);
  PclXlWriter::PutRawBytes(writer, header, sizeof header);
  for (uint32_t done = 0; done < size; done += kBitmapPiece) {
    PclXlWriter::PutRawBytes(writer, bits + done, std::min(kBitmapPiece, size - done));
  }
  return 1;
}
