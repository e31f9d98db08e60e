// The PCL XL encoder: every PCL XL byte that the render plug-in adds to the
// page stream goes through a short-lived PclXlWriter. Values are written in
// the binary binding, low byte first; each operator, with the attributes
// before it, normally leaves the writer as one spool write.
#pragma once

#include <cstdint>
#include <string>

#include "win32/base.h"

struct PclXlWriter {
  // The flush callback: hands `length` buffered bytes on and returns what the
  // spool write returned (or a negative error code).
  using FlushProc = int (*)(PclXlWriter* writer, uint32_t callbackData, const uint8_t* buffer, int32_t length);
  // The spool write of the device context (the render core's
  // DrvWriteSpoolBuf): returns the number of bytes taken, 0 on failure.
  using SpoolWriteProc = DWORD (*)(void* deviceContext, const void* buffer, DWORD length);

  // Error codes of the writer (sticky: while set, every put does nothing).
  static constexpr int16_t kErrorBadOperator = -2;
  static constexpr int16_t kErrorBadAttribute = -3;
  static constexpr int16_t kErrorNoBuffer = -4;
  static constexpr int16_t kErrorNoCapacity = -5;
  static constexpr int16_t kErrorSpoolWrite = -7;

  // The buffer size every user of the writer creates.
  static constexpr int32_t kDefaultCapacity = 4096;
  // The buffer of a writer that carries a picture's rows. Each flush is a
  // write through the spooler, whose cost does not depend on its size, so a
  // picture goes out in a few hundred writes rather than in tens of
  // thousands; the bytes of the stream are the same.
  static constexpr int32_t kImageCapacity = 256 * 1024;
  // One value of up to 4 bytes is placed at a time, so a smaller buffer
  // could not hold it.
  static constexpr int32_t kMinimumCapacity = 4;

  uint8_t* buffer = nullptr;
  int32_t capacity = 0;
  int32_t length = 0;
  uint32_t byteCount = 0;
  int16_t errorCode = 0;
  uint16_t errorCount = 0;
  // The device context whose spool write the default flush uses; the creator
  // stores it (SetDeviceContext) before the first put, since any put may flush.
  void* deviceContext = nullptr;
  SpoolWriteProc spoolWrite = nullptr;
  FlushProc flush = nullptr;
  uint32_t callbackData = 0;

  // ---- lifetime ----
  // A writer with a zero-filled buffer of `capacity` bytes and the default
  // flush installed; null when the capacity is below kMinimumCapacity or the
  // buffer cannot be allocated.
  static PclXlWriter* Create(int32_t capacity);
  // Flushes what is buffered, frees the writer and returns the byte count
  // (bytes put since creation); 0 for a null writer.
  static uint32_t Close(PclXlWriter* writer);
  // Calls the flush callback with the buffered bytes; 0 when none is set.
  static int Flush(PclXlWriter* writer);
  // The flush that Create installs: the device context's spool write.
  static int DefaultFlush(PclXlWriter* writer, uint32_t callbackData, const uint8_t* buffer, int32_t length);
  static void SetDeviceContext(PclXlWriter* writer, void* deviceContext, SpoolWriteProc spoolWrite);

  // ---- validity tables ----
  static bool IsValidOperator(uint8_t id);
  static bool IsValidAttribute(uint8_t id);

  // ---- tags ----
  static void PutOperator(PclXlWriter* writer, uint8_t id);
  static void PutAttribute(PclXlWriter* writer, uint8_t id);

  // ---- values ----
  static void PutUByte(PclXlWriter* writer, uint8_t value);
  static void PutUInt16(PclXlWriter* writer, uint16_t value);
  static void PutSInt16One(PclXlWriter* writer);
  static void PutUInt32(PclXlWriter* writer, uint32_t value);
  static void PutReal32(PclXlWriter* writer, float value);
  static void PutUInt16XY(PclXlWriter* writer, uint16_t x, uint16_t y);
  static void PutSInt16XY(PclXlWriter* writer, int16_t x, int16_t y);
  static void PutReal32XY(PclXlWriter* writer, float x, float y);
  static void PutSInt16Box(PclXlWriter* writer, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
  // Arrays carry a 16-bit count, so their element counts are 16-bit here and
  // the count written always matches the elements that follow. A null array
  // with a non-zero count writes nothing.
  static void PutUByteArray(PclXlWriter* writer, const uint8_t* bytes, uint16_t count);
  static void PutUInt16Array(PclXlWriter* writer, const uint16_t* values, uint16_t count);
  static void PutSInt16Array(PclXlWriter* writer, const int16_t* values, uint16_t count);
  // A one-element ubyte array with the low byte of the first character.
  static void PutSingleCharArray(PclXlWriter* writer, const char16_t* chars);
  static void PutDataLength(PclXlWriter* writer, uint32_t length);
  static void PutDataLength32(PclXlWriter* writer, uint32_t length);
  static void PutEmbeddedData(PclXlWriter* writer, const uint8_t* bytes, uint32_t length);
  static void PutRawBytes(PclXlWriter* writer, const uint8_t* bytes, uint32_t length);

  // ---- operator sequences: the attribute list, then the operator ----
  static void WriteBeginSession(PclXlWriter* writer, uint16_t unitsX, uint16_t unitsY);
  static void WriteOpenDataSource(PclXlWriter* writer);
  static void WriteBeginPage(PclXlWriter* writer, uint16_t width, uint16_t height);
  static void WriteEndPage(PclXlWriter* writer, uint16_t copies);
  static void WriteBeginImage(PclXlWriter* writer, uint8_t colorMapping, uint8_t colorDepth, uint16_t sourceWidth,
                              uint16_t sourceHeight, uint16_t destinationWidth, uint16_t destinationHeight);
  static void WriteReadImage(PclXlWriter* writer, uint16_t blockHeight, uint8_t compressMode);
  static void WriteBeginRastPattern(PclXlWriter* writer);
  static void WriteReadRastPattern(PclXlWriter* writer);
  static void WriteSetBrushPattern(PclXlWriter* writer);
  static void WriteRectanglePath(PclXlWriter* writer, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
  static void WriteSetClipRectangle(PclXlWriter* writer, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
  static void WriteSetClipReplace(PclXlWriter* writer);
  static void WriteSetClipMode(PclXlWriter* writer);
  static void WriteSetColorSpace(PclXlWriter* writer, uint8_t colorSpace);
  static void WriteSetColorSpacePalette(PclXlWriter* writer, uint8_t colorSpace, const uint8_t* palette,
                                        uint16_t paletteLength);
  static void WriteSetCursor(PclXlWriter* writer, int16_t x, int16_t y);
  static void WriteSetROP(PclXlWriter* writer, uint8_t rop3);
  static void WriteSetPaintTxMode(PclXlWriter* writer, uint8_t mode);
  static void WriteSetSourceTxMode(PclXlWriter* writer, uint8_t mode);
  static void WriteSetFont(PclXlWriter* writer, const uint8_t* fontName, uint16_t nameLength, float charSize,
                           uint16_t symbolSet);
  static void WriteRemoveFont(PclXlWriter* writer, const uint8_t* fontName, uint16_t nameLength);
  static void WriteBeginChar(PclXlWriter* writer, const uint8_t* fontName, uint16_t nameLength);
  static void WriteSetCharAngle(PclXlWriter* writer, float angle);
  static void WriteSetCharShear(PclXlWriter* writer);
  static void WriteSetCharBoldValue(PclXlWriter* writer, float value);
  static void WriteText(PclXlWriter* writer, const uint16_t* chars, uint16_t charCount, const int16_t* xAdvances,
                        uint16_t xCount, const int16_t* yAdvances, uint16_t yCount);
  static void WriteTextChar(PclXlWriter* writer, uint16_t charCode, int16_t xAdvance);

 private:
  // Places n bytes (1, 2 or 4) low byte first, flushing a full buffer first.
  static bool Place(PclXlWriter* writer, const uint8_t* bytes, int32_t n);
  static bool Place8(PclXlWriter* writer, uint8_t v);
  static bool Place16(PclXlWriter* writer, uint16_t v);
  static bool Place32(PclXlWriter* writer, uint32_t v);
  static bool PlaceBytes(PclXlWriter* writer, const uint8_t* bytes, uint32_t n);
  static void RaiseError(PclXlWriter* writer, int16_t code);
};

// Operator ids of the PCL XL format that the driver writes itself.
namespace PclXlOp {
inline constexpr uint8_t BeginSession = 0x41;
inline constexpr uint8_t EndSession = 0x42;
inline constexpr uint8_t BeginPage = 0x43;
inline constexpr uint8_t EndPage = 0x44;
inline constexpr uint8_t VendorUnique = 0x46;
inline constexpr uint8_t OpenDataSource = 0x48;
inline constexpr uint8_t CloseDataSource = 0x49;
inline constexpr uint8_t EndFontHeader = 0x51;
inline constexpr uint8_t BeginChar = 0x52;
inline constexpr uint8_t EndChar = 0x54;
inline constexpr uint8_t RemoveFont = 0x55;
inline constexpr uint8_t PopGS = 0x60;
inline constexpr uint8_t PushGS = 0x61;
inline constexpr uint8_t SetClipReplace = 0x62;
inline constexpr uint8_t SetBrushSource = 0x63;
inline constexpr uint8_t SetCharAngle = 0x64;
inline constexpr uint8_t SetCharShear = 0x66;
inline constexpr uint8_t SetClipRectangle = 0x68;
inline constexpr uint8_t SetColorSpace = 0x6A;
inline constexpr uint8_t SetCursor = 0x6B;
inline constexpr uint8_t SetFont = 0x6F;
inline constexpr uint8_t SetPageOrigin = 0x75;
inline constexpr uint8_t SetPaintTxMode = 0x78;
inline constexpr uint8_t SetROP = 0x7B;
inline constexpr uint8_t SetSourceTxMode = 0x7C;
inline constexpr uint8_t SetCharBoldValue = 0x7D;
inline constexpr uint8_t SetClipMode = 0x7F;
inline constexpr uint8_t CloseSubPath = 0x84;
inline constexpr uint8_t NewPath = 0x85;
inline constexpr uint8_t PaintPath = 0x86;
inline constexpr uint8_t RectanglePath = 0xA1;
inline constexpr uint8_t Text = 0xA8;
inline constexpr uint8_t BeginImage = 0xB0;
inline constexpr uint8_t ReadImage = 0xB1;
inline constexpr uint8_t EndImage = 0xB2;
inline constexpr uint8_t BeginRastPattern = 0xB3;
inline constexpr uint8_t ReadRastPattern = 0xB4;
inline constexpr uint8_t EndRastPattern = 0xB5;
inline constexpr uint8_t PassThrough = 0xBF;
}  // namespace PclXlOp

// The stream header line that selects the binary little-endian binding of
// the given protocol class and revision (2.0, 2.1 or 3.0), with the driver's
// comment, ended by a line feed.
std::string BuildPclXlStreamHeader(int protocolClass, int protocolRevision);
