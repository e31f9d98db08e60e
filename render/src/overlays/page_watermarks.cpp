// Drawing of page watermark text.
#include "render/overlays/page_watermarks.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "foundation/job_names.h"
#include "foundation/watermark_tokens.h"
#include "render/job/render_pdev.h"
#include "settings/devmode/private_devmode.h"
#include "render/pclxl/pclxl_writer.h"
#include "render/overlays/screen_font.h"
#include "render/overlays/soft_font.h"
#include "render/overlays/watermark_stamp.h"
#include "win32/gdi.h"
#include "win32/strings.h"

namespace {

namespace Op {
constexpr uint8_t PopGS = 0x60;
constexpr uint8_t PushGS = 0x61;
constexpr uint8_t SetCharScale = 0x65;
constexpr uint8_t SetCharShear = 0x66;
constexpr uint8_t SetPageDefaultCTM = 0x74;
constexpr uint8_t EndRastPattern = 0xB5;
}  // namespace Op

namespace Attr {
constexpr uint8_t CharScale = 0xA4;
constexpr uint8_t CharShear = 0xA5;
}  // namespace Attr

constexpr float kItalicShear = 0.3162f;
constexpr int32_t kMaxCoordinate = 0x7FFF;
constexpr uint8_t kTransparent = 1;
constexpr uint8_t kRopSourceOrPattern = 252;

// Rows as 16-bit values: the low byte is the first data byte.
constexpr uint16_t kShadingRows[kWatermarkShadingLevels][16] = {
    {0xFBFB, 0xFFFF, 0xFFFF, 0x9F9F, 0x9F9F, 0xFFFF, 0xFFFF, 0xF9F9, 0xFBFB, 0xFFFF, 0xFFFF, 0x9F9F, 0x9F9F, 0xFFFF,
     0xFFFF, 0xF9F9},
    {0xF9F9, 0xFFFF, 0xFFFF, 0x9F9F, 0x9F9F, 0xFFBF, 0xFFFF, 0xF9F9, 0xF9F9, 0xFFFF, 0xFFFF, 0x9F9F, 0x9F9F, 0xBFBF,
     0xFFFF, 0xF9F9},
    {0xF1F1, 0xF9F9, 0xFFBF, 0x1F1F, 0x1F1F, 0x9F9F, 0xFFFF, 0xF1F1, 0xF1F1, 0xF9F9, 0xBFFF, 0x1F1F, 0x1F1F, 0x9F9F,
     0xFFFF, 0xF1F1},
    {0xF0F0, 0xF1F9, 0x9F9F, 0x0F0F, 0x0F0F, 0x1F1F, 0xF9F9, 0xF0F0, 0xF0F0, 0xF1F1, 0x9F9F, 0x0F0F, 0x0F0F, 0x1F1F,
     0xF9F9, 0xF0F0},
    {0xF0F0, 0xE0E0, 0x0F0E, 0x0F0F, 0x0F0F, 0x0E0E, 0xF0F0, 0xF0F0, 0xF0F0, 0xE0E0, 0x0F0F, 0x0F0F, 0x0F0F, 0x0E0E,
     0xF0F0, 0xF0F0},
    {0xF0F0, 0x6060, 0x0606, 0x0E0E, 0x0F0F, 0x0606, 0x6060, 0xF0E0, 0xF0F0, 0x6060, 0x0606, 0x0E0E, 0x0F0F, 0x0606,
     0x6060, 0xF0F0},
    {0xE0E0, 0x6060, 0x0000, 0x0E06, 0x0E0E, 0x0606, 0x0000, 0xE0E0, 0xE0E0, 0x6060, 0x0000, 0x060E, 0x0E0E, 0x0606,
     0x0000, 0xE0E0},
    {0x6060, 0x0000, 0x0000, 0x0606, 0x0604, 0x0000, 0x0000, 0x6060, 0x6060, 0x0000, 0x0000, 0x0606, 0x0404, 0x0000,
     0x0000, 0x6060},
    {},
};

struct PatternTable {
  uint8_t bytes[kWatermarkShadingLevels][kWatermarkPatternBytes] = {};
  PatternTable() {
    for (int level = 0; level < kWatermarkShadingLevels; ++level) {
      for (int row = 0; row < 16; ++row) {
        bytes[level][4 * row] = static_cast<uint8_t>(kShadingRows[level][row] & 0xFF);
        bytes[level][4 * row + 1] = static_cast<uint8_t>(kShadingRows[level][row] >> 8);
      }
    }
  }
};

const PatternTable& Patterns() {
  static const PatternTable table;
  return table;
}

bool Inside(int32_t x, int32_t y, const int32_t* r) { return x >= r[0] && x <= r[2] && y >= r[1] && y <= r[3]; }

void PutShear(PclXlWriter* w, bool italic) {
  if (!italic) {
    PclXlWriter::WriteSetCharShear(w);
    return;
  }
  PclXlWriter::PutReal32XY(w, kItalicShear, 0.0f);
  PclXlWriter::PutAttribute(w, Attr::CharShear);
  PclXlWriter::PutOperator(w, Op::SetCharShear);
}

}  // namespace

const uint8_t* WatermarkShadingPattern(int32_t shading) {
  // The table has nine levels; anything beyond them must not index past it.
  const int32_t level = std::clamp(shading, 0, kWatermarkShadingLevels - 1);
  return Patterns().bytes[level];
}

uint8_t WatermarkPalette(int32_t color, bool grayscale, std::vector<uint8_t>* palette) {
  palette->clear();
  if (grayscale) {
    *palette = {0x00, 0xFF};
    return 1;
  }
  static constexpr uint8_t kColors[7][3] = {{0, 0, 0},       {0xFF, 0, 0},    {0xFF, 0xFF, 0}, {0, 0xFF, 0},
                                            {0, 0xFF, 0xFF}, {0, 0, 0xFF},    {0xFF, 0, 0xFF}};
  const uint8_t* c = (color >= 0 && color < 7) ? kColors[color] : kColors[0];
  *palette = {c[0], c[1], c[2], 0xFF, 0xFF, 0xFF};
  return 2;
}

int32_t GetPagesPerSheet(int32_t nupCode) {
  switch (nupCode) {
    case 2: return 2;
    case 3: return 4;
    case 4: return 6;
    case 5: return 9;
    case 6:
    case 7: return 16;
    default: return 1;
  }
}

int32_t WatermarkPagesPerSheet(int32_t nupCode, bool booklet, bool simplex, bool manualDuplex,
                               bool mediaForcesManualDuplex) {
  if (booklet && simplex && !manualDuplex && !mediaForcesManualDuplex) return 1;
  return GetPagesPerSheet(nupCode);
}

float WatermarkFontSizePoints(int32_t fontSize, int32_t n, int32_t pw, int32_t ph, int32_t sw, int32_t sh,
                              int32_t scalePercent, bool fitToPaperScaling, int32_t fitToPaperScalePercent) {
  float size = static_cast<float>(fontSize);
  if (n != 1) size *= WatermarkSizeFactor(n, pw, ph, sw, sh);
  const float scale = static_cast<float>(fitToPaperScaling ? fitToPaperScalePercent : scalePercent) / 100.0f;
  if (scale != 1.0f) size *= scale;
  return size;
}

void WriteWatermarkTextOperators(PclXlWriter* w, const WatermarkTextOutput& t) {
  if (!w) return;
  PclXlWriter::PutOperator(w, Op::PushGS);
  PclXlWriter::PutOperator(w, Op::SetPageDefaultCTM);
  PclXlWriter::PutReal32XY(w, 1.0f, 1.0f);
  PclXlWriter::PutAttribute(w, Attr::CharScale);
  PclXlWriter::PutOperator(w, Op::SetCharScale);
  PclXlWriter::WriteSetCharBoldValue(w, 0.0f);
  if (t.bitmap) {
    // Bitmap characters are rendered already rotated.
    PclXlWriter::WriteSetCharShear(w);
    PclXlWriter::WriteSetCharAngle(w, 0.0f);
  }
  PclXlWriter::WriteSetClipRectangle(w, t.clip[0], t.clip[1], t.clip[2], t.clip[3]);
  if (!t.bitmap) {
    float angle = t.angle;
    while (angle > 360.0f) angle -= 360.0f;
    PutShear(w, t.italicShear);
    PclXlWriter::WriteSetCharAngle(w, angle);
  }
  PclXlWriter::WriteSetPaintTxMode(w, kTransparent);
  PclXlWriter::WriteSetSourceTxMode(w, kTransparent);
  std::vector<uint8_t> palette;
  const uint8_t space = WatermarkPalette(t.color, t.grayscale, &palette);
  PclXlWriter::WriteSetColorSpacePalette(w, space, palette.data(), static_cast<uint16_t>(palette.size()));
  PclXlWriter::WriteSetCursor(w, 0, 0);
  PclXlWriter::WriteBeginRastPattern(w);
  PclXlWriter::WriteReadRastPattern(w);
  PclXlWriter::PutEmbeddedData(w, WatermarkShadingPattern(t.shading), kWatermarkPatternBytes);
  PclXlWriter::PutOperator(w, Op::EndRastPattern);
  PclXlWriter::WriteSetBrushPattern(w);
  PclXlWriter::WriteSetPaintTxMode(w, kTransparent);
  PclXlWriter::WriteSetSourceTxMode(w, kTransparent);
  PclXlWriter::WriteSetROP(w, kRopSourceOrPattern);
  PclXlWriter::WriteSetFont(w, reinterpret_cast<const uint8_t*>(t.fontName.data()),
                            static_cast<uint16_t>(std::min<size_t>(t.fontName.size(), 0xFFFF)), t.charSize,
                            t.symbolSet);

  const size_t count = std::min({t.codes.size(), t.xAdvance.size(), t.yAdvance.size(), size_t{256}});
  int32_t x = t.x, y = t.y;
  const bool near = std::abs(x) <= kMaxCoordinate && std::abs(y) <= kMaxCoordinate;
  if (near && !t.bitmap) {
    PclXlWriter::WriteSetCursor(w, static_cast<int16_t>(x), static_cast<int16_t>(y));
    const uint16_t n = static_cast<uint16_t>(count);
    PclXlWriter::WriteText(w, t.codes.data(), n, t.xAdvance.data(), n, t.yAdvance.data(), n);
  } else {
    for (size_t i = 0; i < count; ++i) {
      const int32_t hx = i < t.cellX.size() ? t.cellX[i] : 0;
      const int32_t hy = i < t.cellY.size() ? t.cellY[i] : 0;
      const int32_t dx = t.xAdvance[i], dy = t.yAdvance[i];
      const bool visible = t.stamp || Inside(x, y, t.subPage) || Inside(x + hx, y + hy, t.subPage) ||
                           Inside(x + hx + dx, y + hy + dy, t.subPage) || Inside(x + dx, y + dy, t.subPage);
      if (visible) {
        if (std::abs(x) <= kMaxCoordinate && std::abs(y) <= kMaxCoordinate) {
          PclXlWriter::WriteSetCursor(w, static_cast<int16_t>(x), static_cast<int16_t>(y));
        }
        PclXlWriter::WriteTextChar(w, t.codes[i], t.xAdvance[i]);
      }
      x += dx;
      y += dy;
    }
  }
  PclXlWriter::WriteSetCharShear(w);
  PclXlWriter::WriteSetCharAngle(w, 0.0f);
  PclXlWriter::PutOperator(w, Op::PopGS);
}

namespace {

void Append(std::u16string* text, const std::u16string& part) {
  if (text->size() >= kMaxWatermarkText) return;
  text->append(part, 0, kMaxWatermarkText - text->size());
}

std::u16string Decimal(DWORD v) {
  std::string s = std::to_string(v);
  return std::u16string(s.begin(), s.end());
}

}  // namespace

void ResolveWatermarkText(const WatermarkTokens& tokens, const std::u16string& name, const std::u16string& dynamicText,
                          int32_t position, const WatermarkJobFacts* facts, std::u16string* text,
                          WatermarkStampFlags* flags) {
  if (!text || !flags) return;
  *flags = WatermarkStampFlags{};
  if (position == 0) {
    const bool date = tokens.IsDateTimeToken(name.c_str());
    const bool document = tokens.IsDocumentNameToken(name.c_str());
    const bool page = tokens.IsPageNumberToken(name.c_str());
    const bool computer = tokens.IsComputerNameToken(name.c_str());
    flags->dateStamp = date;
    flags->documentStamp = document || page;
    if (!facts) return;
    if (date) *text = facts->submittedText.substr(0, kMaxWatermarkText);
    else if (document && !facts->documentName.empty()) *text = facts->documentName.substr(0, kMaxWatermarkText);
    else if (page) *text = Decimal(facts->pageNumber);
    else if (computer) *text = facts->computerName.substr(0, kMaxWatermarkText);
    return;
  }
  if (!facts) return;
  std::vector<std::u16string> words;
  SplitTextTokens(words, dynamicText);
  std::u16string built;
  for (const std::u16string& word : words) {
    if (word.empty()) continue;
    if (word[0] != u'[') {
      Append(&built, word);
    } else if (word.size() >= 2 && word[1] == u'[') {
      // Doubled brackets print the macro's own name in brackets.
      Append(&built, word.substr(1, word.size() - 2));
    } else if (tokens.IsUserNameToken(word.c_str())) {
      Append(&built, facts->userName);
    } else {
      const std::u16string inner = word.size() >= 2 ? word.substr(1, word.size() - 2) : std::u16string();
      if (tokens.IsDateTimeToken(inner.c_str())) {
        Append(&built, facts->submittedText);
      } else if (tokens.IsDocumentNameToken(inner.c_str())) {
        Append(&built, facts->documentName);
      } else if (tokens.IsPageNumberToken(inner.c_str())) {
        Append(&built, Decimal(facts->pageNumber));
        flags->pageNumber = true;
      } else if (tokens.IsComputerNameToken(inner.c_str())) {
        Append(&built, facts->computerName);
      } else {
        continue;  // not a macro: nothing, not even the blank
      }
    }
    Append(&built, u" ");
  }
  *text = built;
}

namespace {

constexpr DWORD kMaxFontFile = 0x7FFDEF00;
constexpr DWORD kMaxOutlineFontFile = 1000000;
constexpr size_t kMaxFaceName = 31;

// The screen font of the watermark and the copy of its file; released
// whatever happens.
struct WatermarkGdi : render::ScreenFontDc {
  std::vector<uint8_t> file;
};

// Where the text starts: a stamp at its place on the cell, any other text
// centred on the cell along its angle.
void PlaceWatermarkText(const WatermarkDrawRequest& q, float angle, const SIZE& extent, WatermarkTextOutput* out) {
  if (q.stamp) {
    WatermarkStampInputs in = q.placement;
    in.textWidth = extent.cx;
    in.textHeight = extent.cy;
    PlaceWatermarkStamp(in, &out->x, &out->y);
    out->stamp = true;
    return;
  }
  const double t = angle * M_PI / 180.0;
  const int32_t halfX = extent.cx / 2, halfY = extent.cy / 2;
  const double r = std::hypot(halfX, halfY);
  const double p = halfX == 0 ? 0.0 : std::atan(static_cast<double>(halfY) / halfX);
  const double d1 = angle == 0 ? 1 : 2;
  const double d2 = (angle != 0 && q.pagesPerSheet == 1) ? 6 : 2;
  const int32_t cx0 = q.subPage[0] + (q.subPage[2] - q.subPage[0]) / 2 + q.referenceX;
  const int32_t cy0 = q.subPage[1] + (q.subPage[3] - q.subPage[1]) / 2 + q.referenceY;
  out->x = cx0 - static_cast<int32_t>(std::cos(t + p / d1) * r);
  out->y = cy0 + static_cast<int32_t>(std::sin(t + p / d2) * r);
}

// The size at which a text across the cell stays whole on it: a stock
// watermark's size is chosen for the cell's diagonal, and the same text
// turned another way (horizontal, say) may be longer than the cell is wide.
// The text keeps its size when it fits.
float SizeThatFitsTheCell(const WatermarkDrawRequest& q) {
  const double w = q.subPage[2] - q.subPage[0], h = q.subPage[3] - q.subPage[1];
  if (q.stamp || w <= 0 || h <= 0 || q.sizePoints <= 0 || q.resolution <= 0) return q.sizePoints;
  const LOGFONTW lf = render::OverlayFont(-(static_cast<LONG>(q.sizePoints * static_cast<float>(q.resolution)) / 72),
                                          0, q.style, true, q.faceName.substr(0, kMaxFaceName));
  WatermarkGdi gdi;
  SIZE extent{};
  if (!gdi.Open(lf) || !GetTextExtentPoint32W(gdi.dc, reinterpret_cast<LPCWSTR>(q.text.c_str()),
                                              static_cast<int>(std::min<size_t>(q.text.size(), 256)), &extent))
    return q.sizePoints;
  const double t = q.angle * M_PI / 180.0, c = std::fabs(std::cos(t)), sn = std::fabs(std::sin(t));
  const double across = extent.cx * c + extent.cy * sn, down = extent.cx * sn + extent.cy * c;
  const double room = 0.95;  // a little paper left at the cell's edges
  const double scale = std::min({1.0, across > 0 ? room * w / across : 1.0, down > 0 ? room * h / down : 1.0});
  return static_cast<float>(q.sizePoints * scale);
}

}  // namespace

int WriteOutlineWatermark(PclXlWriter* writer, const WatermarkDrawRequest& q, WatermarkFontState* state) {
  if (!writer || !state || q.text.empty()) return 0;
  for (char16_t c : q.text) {
    if (c >= 0x80) return 0;
  }
  const std::u16string face = q.faceName.substr(0, kMaxFaceName);
  const LOGFONTW lf = render::OverlayFont(-(static_cast<LONG>(q.sizePoints * static_cast<float>(q.resolution)) / 72),
                                          static_cast<LONG>(q.angle), q.style, true, face);

  WatermarkGdi gdi;
  if (!gdi.Open(lf)) return 0;
  const DWORD size = GetFontData(gdi.dc, 0, 0, nullptr, 0);
  if (size == GDI_ERROR || size == 0 || size > kMaxFontFile || size > kMaxOutlineFontFile) return 0;
  gdi.file.resize(size);
  if (GetFontData(gdi.dc, 0, 0, gdi.file.data(), size) != size) return 0;
  const uint8_t* font = gdi.file.data();

  std::string faceAnsi, bytes;
  if (!render::ToAnsiText(face, &faceAnsi) || !render::ToAnsiText(q.text, &bytes)) return 0;
  WatermarkFontRecord record;
  const uint32_t glyphs = GetGlyphCount(font, size);
  record.glyphCount = q.text.size() > glyphs ? 256 : static_cast<int32_t>(std::min<uint32_t>(glyphs, 256));
  record.fontName = faceAnsi + "JX_WM";

  if (!state->outlineDownloaded) {
    // A font whose tables do not fit a soft-font header is not on the
    // device: text in its glyph codes would print wrong, so nothing is
    // drawn here and the caller draws from bitmaps.
    if (!WriteTrueTypeFontHeader(writer, font, size, record, record.fontName)) return 0;
    BuildGlyphMap(font, size, &record);
    DownloadWatermarkGlyphs(writer, face, q.text, font, size, &record);
    std::memcpy(state->glyphMap, record.glyphMap, sizeof state->glyphMap);
    state->outlineDownloaded = true;
  }
  if (q.downloadAgain) {
    BuildGlyphMap(font, size, &record);
    DownloadWatermarkGlyphs(writer, face, q.text, font, size, &record);
    std::memcpy(state->glyphMap, record.glyphMap, sizeof state->glyphMap);
  }

  // Everything the text needs is measured before the graphics state opens,
  // so a GDI failure leaves no half-drawn watermark.
  WatermarkTextOutput out;
  const double t = q.angle * M_PI / 180.0;
  for (char ch : bytes) {
    const uint8_t b = static_cast<uint8_t>(ch);
    INT w = 0;
    if (!GetCharWidth32W(gdi.dc, b, b, &w)) return 0;
    out.codes.push_back(static_cast<uint16_t>(state->glyphMap[b]));
    out.xAdvance.push_back(static_cast<int16_t>(std::cos(t) * w));
    out.yAdvance.push_back(static_cast<int16_t>(-static_cast<int16_t>(std::sin(t) * w)));
  }
  SIZE extent{};
  if (!GetTextExtentPoint32W(gdi.dc, reinterpret_cast<LPCWSTR>(q.text.data()), static_cast<int>(q.text.size()),
                             &extent)) {
    return 0;
  }
  PlaceWatermarkText(q, q.angle, extent, &out);

  OUTLINETEXTMETRICW otm{};
  const bool italic = lf.lfItalic != 0;
  out.italicShear = italic && GetOutlineTextMetricsW(gdi.dc, sizeof otm, &otm) != 0 && otm.otmItalicAngle == 0;
  out.grayscale = q.grayscale;
  out.color = q.color;
  out.shading = q.shading;
  std::copy(q.clip, q.clip + 4, out.clip);
  std::copy(q.subPage, q.subPage + 4, out.subPage);
  out.angle = q.angle;
  out.fontName = record.fontName;
  out.charSize = static_cast<float>(q.resolution) * q.sizePoints / 72.0f;
  out.symbolSet = 1;
  WriteWatermarkTextOperators(writer, out);
  return 1;
}

void LookupBitmapFontSlot(WatermarkBitmapCache* cache, float angle, int16_t orientation) {
  if (!cache) return;
  for (int32_t i = 0; i < 4; ++i) {
    if (cache->angle[i] == angle && cache->orientation[i] == orientation) {
      cache->hit = true;
      cache->slot = i;
      return;
    }
  }
  cache->hit = false;
  for (int32_t i = 0; i < 4; ++i) {
    if (cache->angle[i] == 0.0f && cache->orientation[i] == 0) {
      cache->angle[i] = angle;
      cache->orientation[i] = orientation;
      cache->slot = i;
      return;
    }
  }
}

void DownloadStampBitmapGlyphs(PclXlWriter* w, HDC dc, const std::string& slotName, const std::u16string& text) {
  if (!w || !dc) return;
  PclXlWriter::WriteBeginChar(w, reinterpret_cast<const uint8_t*>(slotName.data()),
                              static_cast<uint16_t>(std::min<size_t>(slotName.size(), 0xFFFF)));
  const MAT2 identity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};
  for (size_t i = 0; i < text.size() && i < 256; ++i) {
    GLYPHMETRICS gm{};
    const DWORD size = GetGlyphOutlineW(dc, text[i], GGO_BITMAP, &gm, 0, nullptr, &identity);
    if (size == GDI_ERROR || size > kMaxFontFile) break;
    if (size == 0) continue;  // a blank has no bitmap
    std::vector<uint8_t> bits(size, 0);
    if (GetGlyphOutlineW(dc, text[i], GGO_BITMAP, &gm, size, bits.data(), &identity) == GDI_ERROR) break;
    const int rowBytes = ((static_cast<int16_t>(gm.gmBlackBoxX) + 31) / 8) & ~3;
    if (static_cast<uint64_t>(rowBytes) * gm.gmBlackBoxY > size) break;
    if (!WriteBitmapChar(w, static_cast<int>(gm.gmBlackBoxX), static_cast<int>(gm.gmBlackBoxY),
                         gm.gmptGlyphOrigin.x, gm.gmptGlyphOrigin.y, static_cast<uint16_t>(i), bits.data())) {
      break;
    }
  }
  PclXlWriter::PutOperator(w, 0x54);  // EndChar
}

int WriteBitmapWatermark(PclXlWriter* writer, const WatermarkDrawRequest& q, int16_t subPageOrientation,
                         WatermarkBitmapCache* cache, std::u16string* drawnText) {
  if (!writer || !cache || q.text.empty()) return 0;
  std::u16string text = q.text.substr(0, kMaxWatermarkText);
  const std::u16string face = q.faceName.substr(0, kMaxFaceName);
  const LOGFONTW lf = render::OverlayFont(-(static_cast<LONG>(q.sizePoints * static_cast<float>(q.resolution)) / 72),
                                          static_cast<LONG>(q.angle), q.style, true, face);
  WatermarkGdi gdi;
  if (!gdi.Open(lf)) return 0;
  std::string faceAnsi;
  if (!render::ToAnsiText(face, &faceAnsi)) return 0;

  WatermarkFontRecord record;
  record.glyphCount = static_cast<int32_t>(std::min<size_t>(text.size(), 256));
  record.fontName = faceAnsi + "JX_WM";
  LookupBitmapFontSlot(cache, q.angle, subPageOrientation);
  const std::string slotName = record.fontName + " " + std::to_string(cache->slot);
  if (!cache->hit) {
    if (q.rightToLeftText && cache->displayText[0] == 0) {
      // Reversed once for the job; the cache keeps the text as displayed.
      std::reverse(text.begin(), text.end());
      std::copy(text.begin(), text.end(), cache->displayText);
      cache->displayText[text.size()] = 0;
    }
    WriteBitmapFontHeader(record, writer, cache->slot, static_cast<uint16_t>(q.resolution));
    // Every character of the text goes into the slot's font, visible on this
    // sub-page or not: a later sub-page sharing the slot draws from it
    // without a download.
    DownloadStampBitmapGlyphs(writer, gdi.dc, slotName, text);
  } else if (cache->displayText[0] != 0) {
    text = std::u16string(cache->displayText).substr(0, kMaxWatermarkText);
  }
  // A page number changes from cell to cell: its characters go into the
  // slot's font again, whether the font was just written or cached.
  if (q.downloadAgain) DownloadStampBitmapGlyphs(writer, gdi.dc, slotName, text);
  if (drawnText) *drawnText = text;

  WatermarkTextOutput out;
  float angle = q.angle;
  while (angle > 360.0f) angle -= 360.0f;
  const double t = angle * M_PI / 180.0;
  for (size_t i = 0; i < text.size() && i < 256; ++i) {
    INT w = 0;
    SIZE cell{};
    if (!GetCharWidth32W(gdi.dc, text[i], text[i], &w) || !GetTextExtentPoint32W(gdi.dc, reinterpret_cast<LPCWSTR>(&text[i]), 1, &cell)) {
      return 0;
    }
    out.codes.push_back(static_cast<uint16_t>(i));
    out.xAdvance.push_back(static_cast<int16_t>(std::cos(t) * w));
    out.yAdvance.push_back(static_cast<int16_t>(-static_cast<int32_t>(std::sin(t) * w)));
    out.cellX.push_back(static_cast<int32_t>(std::cos(t) * cell.cy));
    out.cellY.push_back(-static_cast<int32_t>(std::sin(t) * cell.cy));
  }
  SIZE extent{};
  if (!GetTextExtentPoint32W(gdi.dc, reinterpret_cast<LPCWSTR>(text.data()), static_cast<int>(text.size()),
                             &extent)) {
    return 0;
  }
  PlaceWatermarkText(q, angle, extent, &out);
  out.bitmap = true;
  out.grayscale = q.grayscale;
  out.color = q.color;
  out.shading = q.shading;
  std::copy(q.clip, q.clip + 4, out.clip);
  std::copy(q.subPage, q.subPage + 4, out.subPage);
  out.angle = angle;
  out.fontName = slotName;
  out.charSize = static_cast<float>(q.resolution) * q.sizePoints / 72.0f;
  out.symbolSet = 2;
  WriteWatermarkTextOperators(writer, out);
  return 1;
}

namespace {

namespace Wm = WatermarkSettingsOffset;

}  // namespace

bool IsSubpageWatermarkDue(const RenderPDEV* pdev, const BYTE* settings, int i) {
  if (!pdev || !settings || i < 0 || i >= 16) return false;
  const JXConstBlock s(settings, kJXExpandedSize);
  const RenderSubPage& sub = pdev->subPages[i];
  const DWORD last = pdev->wmSheetState[kSheetLastPage];
  return s.U32(Wm::On) == 1 && sub.inUse != 0 && last != 0 && last >= sub.pageNumber;
}

int WritePageWatermarks(PclXlWriter* writer, RenderPDEV* pdev, BYTE* settings, int i, int32_t resolution) {
  if (!writer || !pdev || !settings || i < 0 || i >= 16) return 0;
  auto* pdevobj = static_cast<PDEVOBJ>(writer->deviceContext);
  const DEVMODEW* dm = pdevobj ? pdevobj->pPublicDM : nullptr;
  if (!dm || !pdevobj->hPrinter) return 0;
  JXBlock s(settings, kJXExpandedSize);
  if (s.U32(Wm::Image) != 0) return 0;
  const RenderSubPage& sub = pdev->subPages[i];

  // The text, its macros filled from the job.
  WatermarkTokens tokens;
  WatermarkJobFacts facts;
  const WatermarkJobFacts* known = nullptr;
  JOB_INFO_2W* job = nullptr;
  if (GetJobInfoForUser(pdevobj->hPrinter, pdev->jobId, &job) && job) {
    SYSTEMTIME local{};
    char16_t when[128] = {};
    if (SystemTimeToTzSpecificLocalTime(nullptr, &job->Submitted, &local))
      tokens.FormatDateTime(local.wYear, local.wMonth, local.wDayOfWeek, local.wDay, local.wHour, local.wMinute,
                            local.wSecond, local.wMilliseconds, static_cast<int>(s.I32(Wm::DateOrder)),
                            static_cast<int>(s.I32(Wm::TimeFormat)), when, 128);
    facts.submittedText = when;
    if (job->pDocument) facts.documentName = job->pDocument;
    if (job->pUserName) facts.userName = job->pUserName;
    char16_t computer[256] = {};
    if (GetComputerNameString(computer, 256)) facts.computerName = computer;
    facts.pageNumber = sub.pageNumber;
    known = &facts;
    FreeJobInfo(job);
  }
  std::u16string text = s.Text(Wm::Text, 256);
  const std::u16string name = s.Text(Wm::Name, 256);
  WatermarkStampFlags flags;
  ResolveWatermarkText(tokens, name, s.Text(Wm::DynamicText, 256), s.I32(Wm::Position), known, &text, &flags);
  s.SetText(Wm::Text, 256, text);
  if (text.empty()) return 0;

  // Size and angle on the cell.
  const bool simplex = dm->dmDuplex == DMDUP_SIMPLEX;
  const int32_t n = WatermarkPagesPerSheet(s.I32(Wm::NUp), s.U32(Wm::Booklet) != 0, simplex,
                                           s.U32(Wm::ManualDuplex) != 0, false);
  const int32_t pw = static_cast<int32_t>(pdev->wmSheetState[kSheetPrintableWidth]);
  const int32_t ph = static_cast<int32_t>(pdev->wmSheetState[kSheetPrintableHeight]);
  const int32_t sw = static_cast<int32_t>(pdev->wmSheetState[kSheetWidth]);
  const int32_t sh = static_cast<int32_t>(pdev->wmSheetState[kSheetHeight]);
  const bool fit = s.U32(Wm::FitToPaper) != 0 && s.U32(Wm::FitToPaperScaling) != 0;
  WatermarkDrawRequest q;
  q.text = text;
  q.faceName = s.Text(Wm::Font, 256).substr(0, 31);
  q.sizePoints = WatermarkFontSizePoints(s.I32(Wm::FontSize), n, pw, ph, sw, sh, s.I32(Wm::Scale), fit,
                                         s.I16(Wm::FitToPaperScale));
  q.resolution = resolution > 0 ? resolution : 600;
  WatermarkAngleInputs angle;
  angle.pagesPerSheet = n;
  angle.watermarkAngle = s.I32(Wm::Angle);
  angle.angleMode = s.I32(Wm::AngleMode);
  angle.sheetWidth = sw;
  angle.sheetHeight = sh;
  const LANGID ui = GetUserDefaultUILanguage();
  angle.rightToLeftUi = (ui & 0x3FF) == 0x01 || (ui & 0x3FF) == 0x0D;
  angle.cellsTurned = IsNupCellCrosswise(n, pw, ph, sw, sh);
  angle.subPageOrientation = static_cast<int16_t>(sub.inUse);
  angle.devmodeOrientation = dm->dmOrientation;
  angle.settingsOrientation = s.I16(Wm::Orientation);
  q.angle = ComputeWatermarkAngle(angle);
  q.style = s.I32(Wm::Style);
  q.color = s.I32(Wm::Color);
  q.shading = s.I32(Wm::Shading);
  q.grayscale = s.U32(Wm::ColorMode) == 1 || s.U32(Wm::Grayscale) == 1;
  for (int k = 0; k < 4; ++k) q.subPage[k] = static_cast<int32_t>(sub.area[k]);
  q.pagesPerSheet = n;
  q.downloadAgain = flags.pageNumber || tokens.IsPageNumberToken(name.c_str());

  // The watermark is drawn on the sheet (its own page default), the cells
  // on the printable area: every watermark, a stamp at its position or a
  // text across the cell, is carried by the printable area's offset on the
  // sheet, half the margin around it.
  const int32_t position = s.I32(Wm::Position);
  q.stamp = flags.dateStamp || flags.documentStamp || (position != 0 && position != 5);
  q.sizePoints = SizeThatFitsTheCell(q);
  q.referenceX = (sw - pw) / 2;
  q.referenceY = (sh - ph) / 2;
  WatermarkStampInputs& at = q.placement;
  at.left = q.subPage[0], at.top = q.subPage[1], at.right = q.subPage[2], at.bottom = q.subPage[3];
  at.sheetWidth = sw, at.sheetHeight = sh;
  at.printableWidth = pw, at.printableHeight = ph;
  at.position = position;
  at.subPageOrientation = static_cast<int16_t>(sub.inUse);
  at.devmodeOrientation = dm->dmOrientation;
  at.pagesPerSheet = n;
  at.scale = fit ? 1.0f : static_cast<float>(s.I32(Wm::Scale)) / 100.0f;
  at.stampName = tokens.IsDateTimeToken(name.c_str()) || tokens.IsDocumentNameToken(name.c_str()) ||
                 tokens.IsPageNumberToken(name.c_str());
  at.cellsCrosswise = angle.cellsTurned;
  auto box = [](int32_t v) { return static_cast<int16_t>(std::clamp<int32_t>(v, -0x8000, 0x7FFF)); };
  const bool fitBox = s.U32(Wm::FitToPaper) != 0 && s.U32(Wm::Booklet) == 0;
  q.clip[0] = box(q.referenceX);
  q.clip[1] = box(q.referenceY);
  q.clip[2] = box(fitBox ? pw : q.referenceX + pw);
  q.clip[3] = box(fitBox ? ph : q.referenceY + ph);
  q.rightToLeftText = angle.rightToLeftUi && !pdev->wmFontState.outlineDownloaded && !flags.dateStamp &&
                      !flags.documentStamp && position == 0;

  if (WriteOutlineWatermark(writer, q, &pdev->wmFontState)) return 1;
  // Outline text that could not be drawn from its own font goes to bitmaps,
  // as does every text with characters the outlines cannot carry.
  std::u16string drawn;
  const int written = WriteBitmapWatermark(writer, q, static_cast<int16_t>(sub.inUse), &pdev->wmBitmapCache, &drawn);
  if (written && drawn != text) s.SetText(Wm::Text, 256, drawn);
  return written;
}
