// Tab sheets: geometry of a tab in its set and the text on it.
#include "render/tab_sheet.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <new>

#include "render/page_watermarks.h"
#include "render/pclxl_writer.h"
#include "render/screen_font.h"
#include "render/soft_font.h"
#include "win32/gdi.h"
#include "win32/strings.h"

CTabSetData::CTabSetData(int32_t pdlType_, int32_t reversed_, int32_t orientation_, int16_t resolution_,
                         const TabRecord& record)
    : orientation(orientation_),
      tabIndex(record.tabIndex),
      tabText(record.tabText.substr(0, kMaxTabText)),
      tabbedEdgeLength(record.tabbedEdgeLength),
      otherEdgeLength(record.otherEdgeLength),
      tabsPerSet(record.tabsPerSet),
      textRotationKind(record.textRotationKind),
      fontSize(record.fontSize),
      fontFace(record.fontFace.substr(0, kMaxFontFace)),
      reversed(reversed_),
      resolution(resolution_),
      pdlType(pdlType_),
      carried(record) {
  if (pdlType == kPdlPostScript) {
    for (double& s : pdlShift) s = -1.0 / 6.0;
  }
}

void CTabSetData::GetTabTextBox(double* box) {
  if (!box) return;
  // Edge lengths in inches, divided in single precision as the sheet
  // layout does.
  const double a = static_cast<double>(static_cast<float>(tabbedEdgeLength) / 254.0f);
  const double b = static_cast<double>(static_cast<float>(otherEdgeLength) / 254.0f);
  const double m = sideMargin, e = endMargin, d = tabDepth;
  const double k = tabIndex;
  // A set of no tabs would divide by zero; it is drawn as a set of one.
  const int32_t n = tabsPerSet > 0 ? tabsPerSet : 1;
  tabLength = (a - 2 * m) / n;
  const double l = tabLength;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  if (orientation == kLandscape) {
    if (!reversed) {
      x1 = m + (k - 1) * l, y1 = 0, x2 = x1 + l, y2 = d;
    } else {
      x1 = a - m - k * l, y1 = b - d, x2 = x1 + l, y2 = b;
    }
  } else if (orientation == kPortrait) {
    if (!reversed) {
      x1 = b - d, y1 = e + (k - 1) * l, x2 = b, y2 = y1 + l;
    } else {
      x1 = 0, y1 = a - e - k * l, x2 = d, y2 = y1 + l;
    }
  }
  double v[4] = {x1, y1, x2, y2};
  if (pdlType == kPdlPostScript) {
    for (int i = 0; i < 4; ++i) v[i] += pdlShift[i];
  }
  const bool landscape = orientation == kLandscape;
  pageBox[0] = 0;
  pageBox[1] = 0;
  pageBox[2] = (landscape ? a : b) * resolution;
  pageBox[3] = (landscape ? b : a) * resolution;
  for (int i = 0; i < 4; ++i) box[i] = v[i] * resolution;
}

void CTabSetData::SetTabText(const char16_t* text) {
  if (!text) return;
  tabText = std::u16string(text).substr(0, kMaxTabText);
}

int CTabSetData::GetTextAngle(bool reduce) const {
  int angle = 0;
  if (textRotationKind == 0) angle = orientation == kLandscape ? 180 : orientation == kPortrait ? 90 : 0;
  else if (textRotationKind == 1) angle = orientation == kPortrait ? 270 : 0;
  if (reversed) angle += 180;
  if (reduce && angle > 360) angle -= 360;
  return angle;
}

void CTabSetData::GetTextPlacementDivisors(int* d1, int* d2) const {
  if (!d1 || !d2) return;
  if (GetTextAngle() == 0) {
    *d1 = 1, *d2 = 2;
  } else if (orientation == kPortrait) {
    *d1 = 2, *d2 = 6;
  } else if (orientation == kLandscape) {
    *d1 = 6, *d2 = 2;
  }
}

CTabSetData* CreateTabSetData(int32_t pdlType, int32_t reversed, int32_t orientation, int16_t resolution,
                              const TabRecord& record) {
  return new (std::nothrow) CTabSetData(pdlType, reversed, orientation, resolution, record);
}

// ---- tab text ----

namespace {

constexpr DWORD kMaxOutlineFontFile = 1000000;
constexpr size_t kMaxTabFaceName = 31;
constexpr int32_t kMaxCoordinate = 0x7FFF;

using TabGdi = render::ScreenFontDc;
using render::ToAnsiText;

bool InBox(int32_t x, int32_t y, const double* b) { return x >= b[0] && x <= b[2] && y >= b[1] && y <= b[3]; }

}  // namespace

int WriteTabText(PclXlWriter* w, CTabSetData* tab, const TabTextSettings& settings, uint32_t* glyphMap) {
  if (!w || !tab || !glyphMap || tab->tabText.empty()) return 0;
  for (char16_t c : tab->tabText) {
    if (c >= 0x80) return 0;
  }
  const int angle = tab->GetTextAngle();
  const std::u16string face = tab->fontFace.substr(0, kMaxTabFaceName);
  LOGFONTW lf{};
  lf.lfHeight = -((tab->fontSize * tab->resolution) / 72);
  lf.lfEscapement = lf.lfOrientation = angle * 10;
  lf.lfWeight = (settings.textStyle == 1 || settings.textStyle == 3) ? 700 : 400;
  lf.lfItalic = (settings.textStyle == 2 || settings.textStyle == 3) ? 1 : 0;
  lf.lfCharSet = render::ScreenFontCharSet(false);
  lf.lfOutPrecision = 4;
  lf.lfPitchAndFamily = 0x17;
  std::copy(face.begin(), face.end(), lf.lfFaceName);

  TabGdi gdi;
  gdi.dc = CreateCompatibleDC(nullptr);
  if (!gdi.dc) return 0;
  gdi.font = CreateFontIndirectW(&lf);
  if (!gdi.font) return 0;
  gdi.old = SelectObject(gdi.dc, gdi.font);
  if (!gdi.old) return 0;
  const DWORD size = GetFontData(gdi.dc, 0, 0, nullptr, 0);
  if (size == GDI_ERROR || size == 0 || size > kMaxOutlineFontFile) return 0;
  std::vector<uint8_t> file(size);
  if (GetFontData(gdi.dc, 0, 0, file.data(), size) != size) return 0;

  std::string faceAnsi, bytes;
  if (!ToAnsiText(face, &faceAnsi) || !ToAnsiText(tab->tabText, &bytes)) return 0;
  WatermarkFontRecord record;
  const uint32_t glyphs = GetGlyphCount(file.data(), size);
  record.glyphCount =
      tab->tabText.size() > glyphs ? 256 : static_cast<int32_t>(std::min<uint32_t>(glyphs, 256));
  record.fontName = faceAnsi + "JX_TabText";
  // Every tab sheet sends its font again; it is removed after the text.
  // Without the font on the device the glyph codes would print wrong; such
  // a font is left to bitmap fonts.
  if (!WriteTrueTypeFontHeader(w, file.data(), size, record, record.fontName)) return 0;
  BuildGlyphMap(file.data(), size, &record);
  DownloadTabTextGlyphs(w, file.data(), size, &record, face, tab->tabText);
  std::memcpy(glyphMap, record.glyphMap, sizeof record.glyphMap);

  double box[4] = {};
  tab->GetTabTextBox(box);
  const int32_t cx0 = static_cast<int32_t>(box[2] + (box[0] - box[2]) / 2);
  const int32_t cy0 = static_cast<int32_t>(box[1] + (box[3] - box[1]) / 2);
  const double t = angle * M_PI / 180.0;
  std::vector<uint16_t> codes;
  std::vector<int16_t> xsp, ysp;
  for (char ch : bytes) {
    const uint8_t b = static_cast<uint8_t>(ch);
    INT width = 0;
    if (!GetCharWidth32W(gdi.dc, b, b, &width)) return 0;
    codes.push_back(static_cast<uint16_t>(glyphMap[b]));
    xsp.push_back(static_cast<int16_t>(std::cos(t) * width));
    ysp.push_back(static_cast<int16_t>(-static_cast<int16_t>(std::sin(t) * width)));
  }
  SIZE extent{};
  if (!GetTextExtentPoint32W(gdi.dc, reinterpret_cast<LPCWSTR>(tab->tabText.data()),
                             static_cast<int>(tab->tabText.size()), &extent)) {
    return 0;
  }
  const int32_t halfX = extent.cx / 2, halfY = extent.cy / 2;
  const double r = std::hypot(halfX, halfY);
  const double p = halfX == 0 ? 0.0 : std::atan(static_cast<double>(halfY) / halfX);
  int d1 = 2, d2 = 2;
  tab->GetTextPlacementDivisors(&d1, &d2);
  int32_t x = cx0 - static_cast<int32_t>(std::cos(t + p / d1) * r);
  int32_t y = cy0 + static_cast<int32_t>(std::sin(t + p / d2) * r);

  static constexpr uint8_t kPushGS = 0x61, kPopGS = 0x60, kSetPageDefaultCTM = 0x74, kSetCharScale = 0x65;
  static constexpr uint8_t kCharScale = 0xA4, kEndRastPattern = 0xB5;
  PclXlWriter::PutOperator(w, kPushGS);
  PclXlWriter::PutOperator(w, kSetPageDefaultCTM);
  PclXlWriter::PutReal32XY(w, 1.0f, 1.0f);
  PclXlWriter::PutAttribute(w, kCharScale);
  PclXlWriter::PutOperator(w, kSetCharScale);
  PclXlWriter::WriteSetCharBoldValue(w, 0.0f);
  PclXlWriter::WriteSetClipRectangle(w, static_cast<int16_t>(box[0]), static_cast<int16_t>(box[1]),
                                     static_cast<int16_t>(box[2]), static_cast<int16_t>(box[3]));
  PclXlWriter::WriteSetCharShear(w);
  PclXlWriter::WriteSetCharAngle(w, static_cast<float>(angle));
  PclXlWriter::WriteSetPaintTxMode(w, 1);
  PclXlWriter::WriteSetSourceTxMode(w, 1);
  if (!settings.noPattern) {
    const uint8_t gray[2] = {0x00, 0xFF};
    PclXlWriter::WriteSetColorSpacePalette(w, 1, gray, 2);
    PclXlWriter::WriteSetCursor(w, 0, 0);
    PclXlWriter::WriteBeginRastPattern(w);
    PclXlWriter::WriteReadRastPattern(w);
    PclXlWriter::PutEmbeddedData(w, WatermarkShadingPattern(8), kWatermarkPatternBytes);
    PclXlWriter::PutOperator(w, kEndRastPattern);
    PclXlWriter::WriteSetBrushPattern(w);
    PclXlWriter::WriteSetPaintTxMode(w, 1);
    PclXlWriter::WriteSetSourceTxMode(w, 1);
    PclXlWriter::WriteSetROP(w, 252);
  }
  const uint8_t* name = reinterpret_cast<const uint8_t*>(record.fontName.data());
  const uint16_t nameLength = static_cast<uint16_t>(std::min<size_t>(record.fontName.size(), 0xFFFF));
  PclXlWriter::WriteSetFont(w, name, nameLength,
                            static_cast<float>(tab->resolution) * static_cast<float>(tab->fontSize) / 72.0f, 1);
  const uint16_t n = static_cast<uint16_t>(std::min<size_t>(codes.size(), 256));
  if (std::abs(x) <= kMaxCoordinate && std::abs(y) <= kMaxCoordinate) {
    PclXlWriter::WriteSetCursor(w, static_cast<int16_t>(x), static_cast<int16_t>(y));
    PclXlWriter::WriteText(w, codes.data(), n, xsp.data(), n, ysp.data(), n);
  } else {
    for (uint16_t i = 0; i < n; ++i) {
      const bool visible = InBox(x, y, box) || InBox(x + xsp[i], y + ysp[i], box);
      if (visible) {
        if (std::abs(x) <= kMaxCoordinate && std::abs(y) <= kMaxCoordinate) {
          PclXlWriter::WriteSetCursor(w, static_cast<int16_t>(x), static_cast<int16_t>(y));
        }
        PclXlWriter::WriteTextChar(w, codes[i], xsp[i]);
      }
      x += xsp[i];
      y += ysp[i];
    }
  }
  PclXlWriter::WriteRemoveFont(w, name, nameLength);
  PclXlWriter::WriteSetCharShear(w);
  PclXlWriter::WriteSetCharAngle(w, 0.0f);
  PclXlWriter::PutOperator(w, kPopGS);
  return 1;
}
