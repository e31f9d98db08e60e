// TrueType soft fonts for the PCL XL stream: watermark and tab-sheet text is
// printed with a font the device does not have, so the font is downloaded
// before the text. An outline font carries the hinting and metric tables of
// the TrueType file (with a 'gdir' entry in place of the glyph data) and then
// the outlines of the glyphs the text uses; a bitmap font carries characters
// rendered by GDI.
//
// The font file is outside input (any installed font a user names): every
// table, record and glyph is checked against the file's size, composite
// glyphs may nest only kMaxComponentDepth deep, and a download is either
// written whole or not started, so no font header or character definition
// is left open in the stream.
//
// Values inside font headers, segments and character records are big-endian.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "win32/base.h"

struct PclXlWriter;

// The font state of one text (watermark or tab text): the PCL XL font name
// and the map from a byte of the text (ANSI code page) to a glyph index.
struct WatermarkFontRecord {
  static constexpr uint32_t kGlyphNotFound = 0xFFFF;
  int32_t glyphCount = 0;       // identity-mapped codes, at most 256
  std::string fontName;         // face name (ANSI) and the member's suffix
  uint32_t glyphMap[256] = {};  // 0: the cmap maps the code to nothing
  int16_t cmapFormat = 0;       // format of the last cmap subtable looked at
};

// One table of the font's directory.
struct FontTableRecord {
  char tag[5] = {};
  uint32_t checksum = 0;
  uint32_t offset = 0;      // in the source font
  uint32_t length = 0;      // in the source font
  uint32_t newOffset = 0;   // in the downloaded data
  uint32_t spanLength = 0;  // bytes sent: up to the next table (or file end)
  bool selected = false;
};

// Components may refer to components this deep (the first level is 1).
inline constexpr int kMaxComponentDepth = 8;
// A character record's length field is 16 bits wide.
inline constexpr uint32_t kMaxGlyphLength = 65530;

// ---- font file reading (bounded by fontSize) ----
// The table records in source-offset order with spans and new offsets; the
// number of selected tables, or -1 when the directory does not fit the file
// (or a table lies outside it).
int CollectFontTables(const uint8_t* fontData, uint32_t fontSize, std::vector<FontTableRecord>* records);
// Writes a 16-byte directory entry at *position and advances it by 16.
void WriteTableDirectoryEntry(uint8_t* buffer, const char* tag, uint32_t checksum, uint32_t offset, uint32_t length,
                              uint32_t* position);
// Glyphs of the font from 'maxp'; 0 when there is none.
uint32_t GetGlyphCount(const uint8_t* fontData, uint32_t fontSize);
// Identity for the record's glyph count, then the codes 0-255 through the
// first format 4 cmap subtable.
void BuildGlyphMap(const uint8_t* fontData, uint32_t fontSize, WatermarkFontRecord* fontRecord);
// The format 4 lookup of a subtable of `subtableSize` bytes.
void MapCodesThroughCmap4(const uint8_t* subtable, uint32_t subtableSize, bool symbolFont,
                          WatermarkFontRecord* fontRecord);
// The glyph's bytes in 'glyf' (length in *length, 0 for an empty glyph), or
// null when the font has no such glyph.
const uint8_t* FindGlyphData(const uint8_t* fontData, uint32_t fontSize, uint32_t* length, uint32_t glyphIndex);

// ---- outline font ----
// Whether the file holds TrueType outlines ('glyf' and 'loca' under a
// TrueType version), the only ones a soft font can carry.
bool HasTrueTypeOutlines(const uint8_t* fontData, uint32_t fontSize);
// The whole outline font header. 1 when written; 0 when nothing was written:
// the font has no TrueType outlines, the directory is malformed, or the
// selected tables do not fit the 16-bit lengths of the header (the caller
// then takes the bitmap path).
int WriteTrueTypeFontHeader(PclXlWriter* writer, const uint8_t* fontData, uint32_t fontSize,
                            const WatermarkFontRecord& fontRecord, const std::string& fontName);
// One TrueType character (components of a composite first); 1 when written,
// 0 when the glyph is kMaxGlyphLength bytes or longer.
int WriteTrueTypeChar(PclXlWriter* writer, const uint8_t* fontData, uint32_t fontSize, uint32_t glyphIndex,
                      const uint8_t* glyphBytes, uint32_t length, bool isComponent, int depth = 0);
// The components of a composite glyph, as component characters; stops at the
// first component that cannot be found or is nested too deep.
void DownloadCompositeComponents(PclXlWriter* writer, const uint8_t* fontData, uint32_t fontSize,
                                 const uint8_t* glyphBytes, uint32_t length, int depth = 0);
// BeginChar, one character per byte of the text (in the ANSI code page),
// EndChar. Codes whose glyph is missing become kGlyphNotFound in the map.
// False, writing nothing, when a conversion fails.
bool DownloadTextGlyphs(PclXlWriter* writer, const uint8_t* fontData, uint32_t fontSize,
                        WatermarkFontRecord* fontRecord, const std::u16string& faceName,
                        const std::u16string& text, const char* nameSuffix);
// The watermark's text in its font (suffix "JX_WM").
bool DownloadWatermarkGlyphs(PclXlWriter* writer, const std::u16string& watermarkFontName,
                             const std::u16string& watermarkText, const uint8_t* fontData, uint32_t fontSize,
                             WatermarkFontRecord* fontRecord);
// A tab's text in the tab set's font (suffix "JX_TabText").
bool DownloadTabTextGlyphs(PclXlWriter* writer, const uint8_t* fontData, uint32_t fontSize,
                           WatermarkFontRecord* fontRecord, const std::u16string& tabFontName,
                           const std::u16string& tabText);

// ---- bitmap font ----
// The font named "<record's font name> <slot>", at the print resolution.
void WriteBitmapFontHeader(const WatermarkFontRecord& fontRecord, PclXlWriter* writer, int slot,
                           uint16_t resolution);
// One bitmap character in the GGO_BITMAP layout (rows padded to 4 bytes);
// 0 without writing when the width or height is 0, else 1.
int WriteBitmapChar(PclXlWriter* writer, int width, int height, int originX, int originY, uint16_t charCode,
                    const uint8_t* bits);
