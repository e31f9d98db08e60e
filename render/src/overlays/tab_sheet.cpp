// Tab sheets: geometry of a tab in its set and the text on it.
#include "render/overlays/tab_sheet.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>
#include <new>

#include "foundation/jx_common.h"
#include "settings/devmode/private_devmode.h"
#include "render/overlays/page_watermarks.h"
#include "render/pclxl/pclxl_writer.h"
#include "render/overlays/screen_font.h"
#include "render/overlays/soft_font.h"
#include "win32/gdi.h"
#include "win32/strings.h"

// ---- tab text ----

namespace {

constexpr DWORD kMaxOutlineFontFile = 1000000;
constexpr DWORD kMaxFontFileBytes = 0x7FFDEF00;
constexpr size_t kMaxTabFaceName = 31;
constexpr size_t kMaxBitmapTabText = 49;
constexpr int32_t kMaxCoordinate = 0x7FFF;

using TabGdi = render::ScreenFontDc;
using render::ToAnsiText;

bool InBox(int32_t x, int32_t y, const double* b) { return x >= b[0] && x <= b[2] && y >= b[1] && y <= b[3]; }

}  // namespace

int WriteTabText(PclXlWriter* w, CTabSetData* tab, const TabTextSettings& settings, uint32_t* glyphMap) {
  if (!w || !tab || !glyphMap || tab->tabText.empty()) return 0;
  bool bitmap = std::any_of(tab->tabText.begin(), tab->tabText.end(), [](char16_t c) { return c >= 0x80; });
  const int angle = tab->GetTextAngle();
  const std::u16string face = tab->fontFace.substr(0, kMaxTabFaceName);
  const LOGFONTW lf =
      render::OverlayFont(-((tab->fontSize * tab->resolution) / 72), angle, settings.textStyle, false, face);

  TabGdi gdi;
  if (!gdi.Open(lf)) return 0;
  const DWORD size = GetFontData(gdi.dc, 0, 0, nullptr, 0);
  if (size == GDI_ERROR || size == 0 || size > kMaxFontFileBytes) return 0;
  if (size > kMaxOutlineFontFile) bitmap = true;

  std::string faceAnsi, bytes;
  if (!ToAnsiText(face, &faceAnsi)) return 0;
  WatermarkFontRecord record;
  record.fontName = faceAnsi + "JX_TabText";
  double box[4] = {};
  tab->GetTabTextBox(box);
  const int32_t cx0 = static_cast<int32_t>(box[2] + (box[0] - box[2]) / 2);
  const int32_t cy0 = static_cast<int32_t>(box[1] + (box[3] - box[1]) / 2);
  const double t = angle * M_PI / 180.0;

  // The characters drawn: the ANSI bytes of the text from the outline font,
  // or up to 49 wide characters numbered by position from a bitmap font.
  std::u16string text = tab->tabText;
  std::vector<uint16_t> codes;
  std::vector<int16_t> xsp, ysp;
  std::vector<int32_t> hx, hy;
  std::string fontName = record.fontName;
  if (!bitmap) {
    std::vector<uint8_t> file(size);
    if (GetFontData(gdi.dc, 0, 0, file.data(), size) != size) return 0;
    if (!ToAnsiText(tab->tabText, &bytes)) return 0;
    const uint32_t glyphs = GetGlyphCount(file.data(), size);
    record.glyphCount =
        tab->tabText.size() > glyphs ? 256 : static_cast<int32_t>(std::min<uint32_t>(glyphs, 256));
    // Every tab sheet sends its font again; it is removed after the text.
    // Without the font on the device the glyph codes would print wrong.
    if (!WriteTrueTypeFontHeader(w, file.data(), size, record, record.fontName)) return 0;
    BuildGlyphMap(file.data(), size, &record);
    DownloadTabTextGlyphs(w, file.data(), size, &record, face, tab->tabText);
    std::memcpy(glyphMap, record.glyphMap, sizeof record.glyphMap);
    for (char ch : bytes) {
      const uint8_t b = static_cast<uint8_t>(ch);
      INT width = 0;
      if (!GetCharWidth32W(gdi.dc, b, b, &width)) return 0;
      codes.push_back(static_cast<uint16_t>(glyphMap[b]));
      xsp.push_back(static_cast<int16_t>(std::cos(t) * width));
      ysp.push_back(static_cast<int16_t>(-static_cast<int16_t>(std::sin(t) * width)));
      hx.push_back(0);
      hy.push_back(0);
    }
  } else {
    text = tab->tabText.substr(0, kMaxBitmapTabText);
    // Right-to-left interfaces read the tab from its other end.
    if (IsRightToLeftUILanguage()) {
      std::reverse(text.begin(), text.end());
      tab->SetTabText(text.c_str());
    }
    record.glyphCount = static_cast<int32_t>(text.size());
    fontName = record.fontName + " 0";
    WriteBitmapFontHeader(record, w, 0, static_cast<uint16_t>(tab->resolution));
    for (size_t i = 0; i < text.size(); ++i) {
      INT width = 0;
      SIZE cell{};
      if (!GetCharWidth32W(gdi.dc, text[i], text[i], &width) ||
          !GetTextExtentPoint32W(gdi.dc, reinterpret_cast<LPCWSTR>(&text[i]), 1, &cell))
        return 0;
      codes.push_back(static_cast<uint16_t>(i));
      xsp.push_back(static_cast<int16_t>(std::cos(t) * width));
      ysp.push_back(static_cast<int16_t>(-static_cast<int32_t>(std::sin(t) * width)));
      hx.push_back(static_cast<int32_t>(std::cos(t) * cell.cy));
      hy.push_back(-static_cast<int32_t>(std::sin(t) * cell.cy));
    }
  }
  auto visible = [&](int32_t x, int32_t y, size_t i) {
    return InBox(x, y, box) || InBox(x + hx[i], y + hy[i], box) || InBox(x + hx[i] + xsp[i], y + hy[i] + ysp[i], box) ||
           InBox(x + xsp[i], y + ysp[i], box);
  };
  SIZE extent{};
  if (!GetTextExtentPoint32W(gdi.dc, reinterpret_cast<LPCWSTR>(text.data()), static_cast<int>(text.size()), &extent)) {
    return 0;
  }
  const int32_t halfX = extent.cx / 2, halfY = extent.cy / 2;
  const double r = std::hypot(halfX, halfY);
  const double p = halfX == 0 ? 0.0 : std::atan(static_cast<double>(halfY) / halfX);
  if (bitmap) {
    // Only the characters that show inside the text box go into the font.
    const uint8_t* name = reinterpret_cast<const uint8_t*>(fontName.data());
    PclXlWriter::WriteBeginChar(w, name, static_cast<uint16_t>(std::min<size_t>(fontName.size(), 0xFFFF)));
    int32_t x = cx0 - static_cast<int32_t>(std::cos(t + p / 2) * r);
    int32_t y = cy0 + static_cast<int32_t>(std::sin(t + p / 2) * r);
    const MAT2 identity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    for (size_t i = 0; i < text.size(); ++i) {
      if (visible(x, y, i)) {
        GLYPHMETRICS gm{};
        const DWORD bytesNeeded = GetGlyphOutlineW(gdi.dc, text[i], GGO_BITMAP, &gm, 0, nullptr, &identity);
        if (bytesNeeded == GDI_ERROR || bytesNeeded > kMaxFontFileBytes) break;
        if (bytesNeeded != 0) {
          std::vector<uint8_t> bits(bytesNeeded, 0);
          if (GetGlyphOutlineW(gdi.dc, text[i], GGO_BITMAP, &gm, bytesNeeded, bits.data(), &identity) == GDI_ERROR)
            break;
          const int rowBytes = ((static_cast<int16_t>(gm.gmBlackBoxX) + 31) / 8) & ~3;
          if (static_cast<uint64_t>(rowBytes) * gm.gmBlackBoxY > bytesNeeded) break;
          if (!WriteBitmapChar(w, static_cast<int>(gm.gmBlackBoxX), static_cast<int>(gm.gmBlackBoxY),
                               gm.gmptGlyphOrigin.x, gm.gmptGlyphOrigin.y, static_cast<uint16_t>(i), bits.data()))
            break;
        }
      }
      x += xsp[i];
      y += ysp[i];
    }
    PclXlWriter::PutOperator(w, 0x54);  // EndChar
  }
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
  if (bitmap) {
    // A bitmap font is already drawn at the angle.
    PclXlWriter::WriteSetCharShear(w);
    PclXlWriter::WriteSetCharAngle(w, 0.0f);
  }
  PclXlWriter::WriteSetClipRectangle(w, static_cast<int16_t>(box[0]), static_cast<int16_t>(box[1]),
                                     static_cast<int16_t>(box[2]), static_cast<int16_t>(box[3]));
  if (!bitmap) {
    PclXlWriter::WriteSetCharShear(w);
    PclXlWriter::WriteSetCharAngle(w, static_cast<float>(angle));
  }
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
  const uint8_t* name = reinterpret_cast<const uint8_t*>(fontName.data());
  const uint16_t nameLength = static_cast<uint16_t>(std::min<size_t>(fontName.size(), 0xFFFF));
  PclXlWriter::WriteSetFont(w, name, nameLength,
                            static_cast<float>(tab->resolution) * static_cast<float>(tab->fontSize) / 72.0f,
                            bitmap ? 2 : 1);
  const uint16_t n = static_cast<uint16_t>(std::min<size_t>(codes.size(), 256));
  if (!bitmap && std::abs(x) <= kMaxCoordinate && std::abs(y) <= kMaxCoordinate) {
    PclXlWriter::WriteSetCursor(w, static_cast<int16_t>(x), static_cast<int16_t>(y));
    PclXlWriter::WriteText(w, codes.data(), n, xsp.data(), n, ysp.data(), n);
  } else {
    for (uint16_t i = 0; i < n; ++i) {
      if (visible(x, y, i)) {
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

int DrawTabSheetText(PclXlWriter* writer, PendingTab* tab, const uint8_t* settings, size_t settingsSize,
                     int16_t resolution, uint32_t* glyphMap) {
  if (!tab || tab->printSwitch != 1) return 0;
  int written = 0;
  if (writer && settings && glyphMap) {
    namespace O = TabSettingsOffset;
    const JXConstBlock s(settings, settingsSize);
    TabRecord record;
    record.tabIndex = static_cast<int32_t>(tab->tabIndex);
    size_t n = 0;
    while (n < 69 && tab->text[n]) ++n;
    record.tabText.assign(tab->text, n);
    record.tabbedEdgeLength = static_cast<int16_t>(tab->tabbedEdgeLength);
    record.otherEdgeLength = static_cast<int16_t>(tab->otherEdgeLength);
    record.tabsPerSet = static_cast<int32_t>(tab->tabsPerSet);
    record.carried1 = static_cast<int32_t>(tab->carried1);
    record.carried2 = static_cast<int32_t>(tab->carried2);
    record.textRotationKind = s.I32(O::TextRotation);
    record.fontSize = s.I32(O::FontSize);
    record.fontFace = s.Text(O::FontName, 256).substr(0, CTabSetData::kMaxFontFace);
    TabTextSettings text;
    text.textStyle = s.I32(O::TextStyle);
    text.noPattern = s.U32(O::NoPattern) != 0;
    // Tabs per set of 0 would leave no slot to draw in.
    if (record.tabsPerSet > 0) {
      std::unique_ptr<CTabSetData> set(CreateTabSetData(s.I32(O::PdlType), s.I32(O::Reversed),
                                                        static_cast<int16_t>(s.U16(O::Orientation)), resolution,
                                                        record));
      if (set) written = WriteTabText(writer, set.get(), text, glyphMap);
    }
  }
  std::memset(tab->text, 0, sizeof tab->text);
  tab->printSwitch = 0;
  return written;
}
