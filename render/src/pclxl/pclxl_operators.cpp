// PclXlWriter operator sequences: one whole PCL XL operator per call, its
// attributes (value, then attribute tag) followed by the operator byte.
#include "render/pclxl/pclxl_writer.h"

namespace {

// Attribute ids of the format.
namespace Attr {
constexpr uint8_t PaletteDepth = 0x02;
constexpr uint8_t ColorSpace = 0x03;
constexpr uint8_t PaletteData = 0x06;
constexpr uint8_t PatternSelectID = 0x08;
constexpr uint8_t ROP3 = 0x2C;
constexpr uint8_t TxMode = 0x2D;
constexpr uint8_t CustomMediaSize = 0x2F;
constexpr uint8_t CustomMediaSizeUnits = 0x30;
constexpr uint8_t PageCopies = 0x31;
constexpr uint8_t BoundingBox = 0x42;
constexpr uint8_t Point = 0x4C;
constexpr uint8_t ClipRegion = 0x53;
constexpr uint8_t ClipMode = 0x54;
constexpr uint8_t ColorDepth = 0x62;
constexpr uint8_t BlockHeight = 0x63;
constexpr uint8_t ColorMapping = 0x64;
constexpr uint8_t CompressMode = 0x65;
constexpr uint8_t DestinationSize = 0x67;
constexpr uint8_t PatternPersistence = 0x68;
constexpr uint8_t PatternDefineID = 0x69;
constexpr uint8_t SourceHeight = 0x6B;
constexpr uint8_t SourceWidth = 0x6C;
constexpr uint8_t StartLine = 0x6D;
constexpr uint8_t DataOrg = 0x82;
constexpr uint8_t Measure = 0x86;
constexpr uint8_t SourceType = 0x88;
constexpr uint8_t UnitsPerMeasure = 0x89;
constexpr uint8_t ErrorReport = 0x8F;
constexpr uint8_t CharAngle = 0xA1;
constexpr uint8_t CharShear = 0xA5;
constexpr uint8_t CharSize = 0xA6;
constexpr uint8_t FontName = 0xA8;
constexpr uint8_t SymbolSet = 0xAA;
constexpr uint8_t TextData = 0xAB;
constexpr uint8_t XSpacingData = 0xAF;
constexpr uint8_t YSpacingData = 0xB0;
constexpr uint8_t CharBoldValue = 0xB1;
}  // namespace Attr

// Values the driver fixes in its stream.
constexpr uint8_t kMeasureInch = 0;
constexpr uint8_t kErrorReportBackChannelAndPage = 3;
constexpr uint8_t kDefaultDataSource = 0;
constexpr uint8_t kBinaryLowByteFirst = 1;
constexpr uint8_t kTenthsOfMillimetre = 2;
constexpr uint8_t kIndexedPixels = 1;
constexpr uint8_t kOneBit = 0;
constexpr uint8_t kEightBitPalette = 2;
constexpr uint16_t kPatternSize = 16;
constexpr uint8_t kTemporaryPattern = 0;
constexpr uint8_t kNoCompression = 0;
constexpr uint8_t kInteriorClip = 0;
constexpr uint8_t kEvenOddClip = 1;

bool Stopped(PclXlWriter* writer) { return !writer || writer->errorCode != 0; }

}  // namespace

void PclXlWriter::WriteBeginSession(PclXlWriter* w, uint16_t unitsX, uint16_t unitsY) {
  if (Stopped(w)) return;
  PutUInt16XY(w, unitsX, unitsY);
  PutAttribute(w, Attr::UnitsPerMeasure);
  PutUByte(w, kMeasureInch);
  PutAttribute(w, Attr::Measure);
  PutUByte(w, kErrorReportBackChannelAndPage);
  PutAttribute(w, Attr::ErrorReport);
  PutOperator(w, PclXlOp::BeginSession);
}

void PclXlWriter::WriteOpenDataSource(PclXlWriter* w) {
  if (Stopped(w)) return;
  PutUByte(w, kDefaultDataSource);
  PutAttribute(w, Attr::SourceType);
  PutUByte(w, kBinaryLowByteFirst);
  PutAttribute(w, Attr::DataOrg);
  PutOperator(w, PclXlOp::OpenDataSource);
}

void PclXlWriter::WriteBeginPage(PclXlWriter* w, uint16_t width, uint16_t height) {
  if (Stopped(w)) return;
  PutUInt16XY(w, width, height);
  PutAttribute(w, Attr::CustomMediaSize);
  PutUByte(w, kTenthsOfMillimetre);
  PutAttribute(w, Attr::CustomMediaSizeUnits);
  PutOperator(w, PclXlOp::BeginPage);
}

void PclXlWriter::WriteEndPage(PclXlWriter* w, uint16_t copies) {
  if (Stopped(w)) return;
  PutUInt16(w, copies);
  PutAttribute(w, Attr::PageCopies);
  PutOperator(w, PclXlOp::EndPage);
}

void PclXlWriter::WriteBeginImage(PclXlWriter* w, uint8_t colorMapping, uint8_t colorDepth, uint16_t sourceWidth,
                                  uint16_t sourceHeight, uint16_t destinationWidth, uint16_t destinationHeight) {
  if (Stopped(w)) return;
  PutUByte(w, colorMapping);
  PutAttribute(w, Attr::ColorMapping);
  PutUByte(w, colorDepth);
  PutAttribute(w, Attr::ColorDepth);
  PutUInt16(w, sourceWidth);
  PutAttribute(w, Attr::SourceWidth);
  PutUInt16(w, sourceHeight);
  PutAttribute(w, Attr::SourceHeight);
  PutUInt16XY(w, destinationWidth, destinationHeight);
  PutAttribute(w, Attr::DestinationSize);
  PutOperator(w, PclXlOp::BeginImage);
}

void PclXlWriter::WriteReadImage(PclXlWriter* w, uint16_t blockHeight, uint8_t compressMode) {
  if (Stopped(w)) return;
  // Every block the image path sends starts again at line 0 of the image.
  PutUInt16(w, 0);
  PutAttribute(w, Attr::StartLine);
  PutUInt16(w, blockHeight);
  PutAttribute(w, Attr::BlockHeight);
  PutUByte(w, compressMode);
  PutAttribute(w, Attr::CompressMode);
  PutOperator(w, PclXlOp::ReadImage);
}

void PclXlWriter::WriteBeginRastPattern(PclXlWriter* w) {
  if (Stopped(w)) return;
  PutUByte(w, kIndexedPixels);
  PutAttribute(w, Attr::ColorMapping);
  PutUByte(w, kOneBit);
  PutAttribute(w, Attr::ColorDepth);
  PutUInt16(w, kPatternSize);
  PutAttribute(w, Attr::SourceWidth);
  PutUInt16(w, kPatternSize);
  PutAttribute(w, Attr::SourceHeight);
  PutUInt16XY(w, kPatternSize, kPatternSize);
  PutAttribute(w, Attr::DestinationSize);
  PutSInt16One(w);
  PutAttribute(w, Attr::PatternDefineID);
  PutUByte(w, kTemporaryPattern);
  PutAttribute(w, Attr::PatternPersistence);
  PutOperator(w, PclXlOp::BeginRastPattern);
}

void PclXlWriter::WriteReadRastPattern(PclXlWriter* w) {
  if (Stopped(w)) return;
  PutUInt16(w, 0);
  PutAttribute(w, Attr::StartLine);
  PutUInt16(w, kPatternSize);
  PutAttribute(w, Attr::BlockHeight);
  PutUByte(w, kNoCompression);
  PutAttribute(w, Attr::CompressMode);
  PutOperator(w, PclXlOp::ReadRastPattern);
}

void PclXlWriter::WriteSetBrushPattern(PclXlWriter* w) {
  if (Stopped(w)) return;
  PutSInt16One(w);
  PutAttribute(w, Attr::PatternSelectID);
  PutOperator(w, PclXlOp::SetBrushSource);
}

void PclXlWriter::WriteRectanglePath(PclXlWriter* w, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  if (Stopped(w)) return;
  PutSInt16Box(w, x1, y1, x2, y2);
  PutAttribute(w, Attr::BoundingBox);
  PutOperator(w, PclXlOp::RectanglePath);
}

void PclXlWriter::WriteSetClipRectangle(PclXlWriter* w, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  if (Stopped(w)) return;
  PutSInt16Box(w, x1, y1, x2, y2);
  PutAttribute(w, Attr::BoundingBox);
  PutUByte(w, kInteriorClip);
  PutAttribute(w, Attr::ClipRegion);
  PutOperator(w, PclXlOp::SetClipRectangle);
}

void PclXlWriter::WriteSetClipReplace(PclXlWriter* w) {
  if (Stopped(w)) return;
  PutUByte(w, kInteriorClip);
  PutAttribute(w, Attr::ClipRegion);
  PutOperator(w, PclXlOp::SetClipReplace);
}

void PclXlWriter::WriteSetClipMode(PclXlWriter* w) {
  if (Stopped(w)) return;
  PutUByte(w, kEvenOddClip);
  PutAttribute(w, Attr::ClipMode);
  PutOperator(w, PclXlOp::SetClipMode);
}

void PclXlWriter::WriteSetColorSpace(PclXlWriter* w, uint8_t colorSpace) {
  if (Stopped(w)) return;
  PutUByte(w, colorSpace);
  PutAttribute(w, Attr::ColorSpace);
  PutOperator(w, PclXlOp::SetColorSpace);
}

void PclXlWriter::WriteSetColorSpacePalette(PclXlWriter* w, uint8_t colorSpace, const uint8_t* palette,
                                            uint16_t paletteLength) {
  if (Stopped(w)) return;
  PutUByte(w, colorSpace);
  PutAttribute(w, Attr::ColorSpace);
  PutUByte(w, kEightBitPalette);
  PutAttribute(w, Attr::PaletteDepth);
  PutUByteArray(w, palette, paletteLength);
  PutAttribute(w, Attr::PaletteData);
  PutOperator(w, PclXlOp::SetColorSpace);
}

void PclXlWriter::WriteSetCursor(PclXlWriter* w, int16_t x, int16_t y) {
  if (Stopped(w)) return;
  PutSInt16XY(w, x, y);
  PutAttribute(w, Attr::Point);
  PutOperator(w, PclXlOp::SetCursor);
}

void PclXlWriter::WriteSetROP(PclXlWriter* w, uint8_t rop3) {
  if (Stopped(w)) return;
  PutUByte(w, rop3);
  PutAttribute(w, Attr::ROP3);
  PutOperator(w, PclXlOp::SetROP);
}

void PclXlWriter::WriteSetPaintTxMode(PclXlWriter* w, uint8_t mode) {
  if (Stopped(w)) return;
  PutUByte(w, mode);
  PutAttribute(w, Attr::TxMode);
  PutOperator(w, PclXlOp::SetPaintTxMode);
}

void PclXlWriter::WriteSetSourceTxMode(PclXlWriter* w, uint8_t mode) {
  if (Stopped(w)) return;
  PutUByte(w, mode);
  PutAttribute(w, Attr::TxMode);
  PutOperator(w, PclXlOp::SetSourceTxMode);
}

void PclXlWriter::WriteSetFont(PclXlWriter* w, const uint8_t* fontName, uint16_t nameLength, float charSize,
                               uint16_t symbolSet) {
  if (Stopped(w)) return;
  PutUByteArray(w, fontName, nameLength);
  PutAttribute(w, Attr::FontName);
  PutReal32(w, charSize);
  PutAttribute(w, Attr::CharSize);
  PutUInt16(w, symbolSet);
  PutAttribute(w, Attr::SymbolSet);
  PutOperator(w, PclXlOp::SetFont);
}

void PclXlWriter::WriteRemoveFont(PclXlWriter* w, const uint8_t* fontName, uint16_t nameLength) {
  if (Stopped(w)) return;
  PutUByteArray(w, fontName, nameLength);
  PutAttribute(w, Attr::FontName);
  PutOperator(w, PclXlOp::RemoveFont);
}

void PclXlWriter::WriteBeginChar(PclXlWriter* w, const uint8_t* fontName, uint16_t nameLength) {
  if (Stopped(w)) return;
  PutUByteArray(w, fontName, nameLength);
  PutAttribute(w, Attr::FontName);
  PutOperator(w, PclXlOp::BeginChar);
}

void PclXlWriter::WriteSetCharAngle(PclXlWriter* w, float angle) {
  if (Stopped(w)) return;
  PutReal32(w, angle);
  PutAttribute(w, Attr::CharAngle);
  PutOperator(w, PclXlOp::SetCharAngle);
}

void PclXlWriter::WriteSetCharShear(PclXlWriter* w) {
  if (Stopped(w)) return;
  PutSInt16XY(w, 0, 0);
  PutAttribute(w, Attr::CharShear);
  PutOperator(w, PclXlOp::SetCharShear);
}

void PclXlWriter::WriteSetCharBoldValue(PclXlWriter* w, float value) {
  if (Stopped(w)) return;
  PutReal32(w, value);
  PutAttribute(w, Attr::CharBoldValue);
  PutOperator(w, PclXlOp::SetCharBoldValue);
}

void PclXlWriter::WriteText(PclXlWriter* w, const uint16_t* chars, uint16_t charCount, const int16_t* xAdvances,
                            uint16_t xCount, const int16_t* yAdvances, uint16_t yCount) {
  if (Stopped(w)) return;
  PutUInt16Array(w, chars, charCount);
  PutAttribute(w, Attr::TextData);
  PutSInt16Array(w, xAdvances, xCount);
  PutAttribute(w, Attr::XSpacingData);
  PutSInt16Array(w, yAdvances, yCount);
  PutAttribute(w, Attr::YSpacingData);
  PutOperator(w, PclXlOp::Text);
}

void PclXlWriter::WriteTextChar(PclXlWriter* w, uint16_t charCode, int16_t xAdvance) {
  if (Stopped(w)) return;
  PutUInt16Array(w, &charCode, 1);
  PutAttribute(w, Attr::TextData);
  if (xAdvance >= 0 && xAdvance <= 255) {
    const uint8_t advance = static_cast<uint8_t>(xAdvance);
    PutUByteArray(w, &advance, 1);
  } else {
    PutSInt16Array(w, &xAdvance, 1);
  }
  PutAttribute(w, Attr::XSpacingData);
  // The Text id is always valid, so it is placed without the table look-up.
  if (Place8(w, PclXlOp::Text)) Flush(w);
}
