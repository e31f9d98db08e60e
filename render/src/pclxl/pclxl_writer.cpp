// PclXlWriter: buffer, tags, validity tables, sticky errors and flush.
#include "render/pclxl/pclxl_writer.h"

#include <array>
#include <cstring>
#include <new>

namespace {

struct IdRange {
  uint8_t first;
  uint8_t last;
};

template <size_t N>
constexpr std::array<uint8_t, 256> BuildRow(const IdRange (&ranges)[N]) {
  std::array<uint8_t, 256> row{};
  for (const IdRange& r : ranges) {
    for (unsigned id = r.first; id <= r.last; ++id) row[id] = static_cast<uint8_t>(id);
  }
  return row;
}

// Operator and attribute tags of the format up to protocol class 3.0 that the
// writer accepts. An entry holds its own id where valid, 0 where not.
constexpr IdRange kOperatorRanges[] = {
    {0x41, 0x44}, {0x46, 0x4B}, {0x4F, 0x58}, {0x5B, 0x81}, {0x84, 0x86}, {0x91, 0x99}, {0x9B, 0x9B},
    {0x9D, 0xA3}, {0xA8, 0xAA}, {0xB0, 0xB6}, {0xB8, 0xB9}, {0xBF, 0xBF},
};
constexpr IdRange kAttributeRanges[] = {
    {0x01, 0x09}, {0x0B, 0x0F}, {0x11, 0x15}, {0x1D, 0x2D}, {0x2F, 0x36}, {0x41, 0x54}, {0x61, 0x69},
    {0x6B, 0x6F}, {0x73, 0x78}, {0x81, 0x82}, {0x86, 0x86}, {0x88, 0x8D}, {0x8F, 0x8F}, {0x91, 0xB1},
};
constexpr std::array<uint8_t, 256> kOperatorRow = BuildRow(kOperatorRanges);
constexpr std::array<uint8_t, 256> kAttributeRow = BuildRow(kAttributeRanges);

// Data-type and attribute tags of the binary binding.
constexpr uint8_t kUByte = 0xC0;
constexpr uint8_t kUInt16 = 0xC1;
constexpr uint8_t kUInt32 = 0xC2;
constexpr uint8_t kSInt16 = 0xC3;
constexpr uint8_t kReal32 = 0xC5;
constexpr uint8_t kUByteArray = 0xC8;
constexpr uint8_t kUInt16Array = 0xC9;
constexpr uint8_t kSInt16Array = 0xCB;
constexpr uint8_t kUInt16XY = 0xD1;
constexpr uint8_t kSInt16XY = 0xD3;
constexpr uint8_t kReal32XY = 0xD5;
constexpr uint8_t kSInt16Box = 0xE3;
constexpr uint8_t kAttrUByte = 0xF8;
constexpr uint8_t kDataLength = 0xFA;
constexpr uint8_t kDataLengthByte = 0xFB;

uint32_t FloatBits(float f) {
  uint32_t bits;
  static_assert(sizeof bits == sizeof f);
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

}  // namespace

// ---- lifetime ----

PclXlWriter* PclXlWriter::Create(int32_t capacity) {
  if (capacity < kMinimumCapacity) return nullptr;
  PclXlWriter* writer = new (std::nothrow) PclXlWriter();
  if (!writer) return nullptr;
  writer->capacity = capacity;
  writer->buffer = new (std::nothrow) uint8_t[static_cast<size_t>(capacity)]();
  if (!writer->buffer) {
    delete writer;
    return nullptr;
  }
  writer->flush = &PclXlWriter::DefaultFlush;
  return writer;
}

uint32_t PclXlWriter::Close(PclXlWriter* writer) {
  if (!writer) return 0;
  Flush(writer);
  const uint32_t count = writer->byteCount;
  delete[] writer->buffer;
  delete writer;
  return count;
}

int PclXlWriter::Flush(PclXlWriter* writer) {
  if (!writer || !writer->flush) return 0;
  return writer->flush(writer, writer->callbackData, writer->buffer, writer->length);
}

int PclXlWriter::DefaultFlush(PclXlWriter* writer, uint32_t /*callbackData*/, const uint8_t* buffer, int32_t length) {
  if (!writer) return kErrorSpoolWrite;
  // An empty buffer has nothing to hand on; asking the spooler to write
  // nothing would read as a failed write.
  if (length <= 0) return 0;
  DWORD written = 0;
  if (writer->spoolWrite) written = writer->spoolWrite(writer->deviceContext, buffer, static_cast<DWORD>(length));
  if (written == 0) {
    RaiseError(writer, kErrorSpoolWrite);
    return kErrorSpoolWrite;
  }
  writer->length = 0;
  return static_cast<int>(written);
}

void PclXlWriter::SetDeviceContext(PclXlWriter* writer, void* deviceContext, SpoolWriteProc spoolWrite) {
  if (!writer) return;
  writer->deviceContext = deviceContext;
  writer->spoolWrite = spoolWrite;
}

void PclXlWriter::RaiseError(PclXlWriter* writer, int16_t code) {
  writer->errorCode = code;
  ++writer->errorCount;
}

// ---- placing bytes ----

bool PclXlWriter::Place(PclXlWriter* writer, const uint8_t* bytes, int32_t n) {
  if (!writer || writer->errorCode != 0) return false;
  if (writer->capacity - writer->length < n) {
    if (writer->flush) writer->flush(writer, writer->callbackData, writer->buffer, writer->length);
    // A failed flush of a full buffer drops its bytes; the sticky error
    // set by the flush is what reports it.
    writer->length = 0;
  }
  if (writer->errorCode != 0) return false;
  std::memcpy(writer->buffer + writer->length, bytes, static_cast<size_t>(n));
  writer->length += n;
  writer->byteCount += static_cast<uint32_t>(n);
  return true;
}

bool PclXlWriter::Place8(PclXlWriter* writer, uint8_t v) { return Place(writer, &v, 1); }

bool PclXlWriter::Place16(PclXlWriter* writer, uint16_t v) {
  const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
  return Place(writer, b, 2);
}

bool PclXlWriter::Place32(PclXlWriter* writer, uint32_t v) {
  const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                        static_cast<uint8_t>(v >> 24)};
  return Place(writer, b, 4);
}

// Byte data is placed one byte at a time in meaning, so it fills the buffer
// to the last byte before each flush; copying in runs only makes it faster.
bool PclXlWriter::PlaceBytes(PclXlWriter* writer, const uint8_t* bytes, uint32_t n) {
  while (n > 0) {
    if (!writer || writer->errorCode != 0) return false;
    int32_t room = writer->capacity - writer->length;
    if (room <= 0) {
      if (!Place(writer, bytes, 1)) return false;
      ++bytes;
      --n;
      continue;
    }
    const uint32_t run = n < static_cast<uint32_t>(room) ? n : static_cast<uint32_t>(room);
    std::memcpy(writer->buffer + writer->length, bytes, run);
    writer->length += static_cast<int32_t>(run);
    writer->byteCount += run;
    bytes += run;
    n -= run;
  }
  return writer && writer->errorCode == 0;
}

// ---- validity tables and tags ----

bool PclXlWriter::IsValidOperator(uint8_t id) { return kOperatorRow[id] != 0; }

bool PclXlWriter::IsValidAttribute(uint8_t id) { return kAttributeRow[id] != 0; }

void PclXlWriter::PutOperator(PclXlWriter* writer, uint8_t id) {
  if (!writer || writer->errorCode != 0) return;
  if (kOperatorRow[id] == 0) {
    RaiseError(writer, kErrorBadOperator);
    return;
  }
  Place8(writer, id);
  Flush(writer);
}

void PclXlWriter::PutAttribute(PclXlWriter* writer, uint8_t id) {
  if (!writer || writer->errorCode != 0) return;
  if (kAttributeRow[id] == 0) {
    RaiseError(writer, kErrorBadAttribute);
    return;
  }
  if (Place8(writer, kAttrUByte)) Place8(writer, id);
}

// ---- values ----

void PclXlWriter::PutUByte(PclXlWriter* writer, uint8_t value) {
  if (Place8(writer, kUByte)) Place8(writer, value);
}

void PclXlWriter::PutUInt16(PclXlWriter* writer, uint16_t value) {
  if (Place8(writer, kUInt16)) Place16(writer, value);
}

void PclXlWriter::PutSInt16One(PclXlWriter* writer) {
  if (Place8(writer, kSInt16)) Place16(writer, 1);
}

void PclXlWriter::PutUInt32(PclXlWriter* writer, uint32_t value) {
  if (Place8(writer, kUInt32)) Place32(writer, value);
}

void PclXlWriter::PutReal32(PclXlWriter* writer, float value) {
  if (Place8(writer, kReal32)) Place32(writer, FloatBits(value));
}

void PclXlWriter::PutUInt16XY(PclXlWriter* writer, uint16_t x, uint16_t y) {
  if (Place8(writer, kUInt16XY) && Place16(writer, x)) Place16(writer, y);
}

void PclXlWriter::PutSInt16XY(PclXlWriter* writer, int16_t x, int16_t y) {
  if (Place8(writer, kSInt16XY) && Place16(writer, static_cast<uint16_t>(x))) Place16(writer, static_cast<uint16_t>(y));
}

void PclXlWriter::PutReal32XY(PclXlWriter* writer, float x, float y) {
  if (Place8(writer, kReal32XY) && Place32(writer, FloatBits(x))) Place32(writer, FloatBits(y));
}

void PclXlWriter::PutSInt16Box(PclXlWriter* writer, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  if (Place8(writer, kSInt16Box) && Place16(writer, static_cast<uint16_t>(x1)) &&
      Place16(writer, static_cast<uint16_t>(y1)) && Place16(writer, static_cast<uint16_t>(x2))) {
    Place16(writer, static_cast<uint16_t>(y2));
  }
}

void PclXlWriter::PutUByteArray(PclXlWriter* writer, const uint8_t* bytes, uint16_t count) {
  if (!bytes && count != 0) return;
  if (Place8(writer, kUByteArray) && Place8(writer, kUInt16) && Place16(writer, count)) PlaceBytes(writer, bytes, count);
}

void PclXlWriter::PutUInt16Array(PclXlWriter* writer, const uint16_t* values, uint16_t count) {
  if (!values && count != 0) return;
  if (!(Place8(writer, kUInt16Array) && Place8(writer, kUInt16) && Place16(writer, count))) return;
  for (uint16_t i = 0; i < count; ++i) {
    if (!Place16(writer, values[i])) return;
  }
}

void PclXlWriter::PutSInt16Array(PclXlWriter* writer, const int16_t* values, uint16_t count) {
  if (!values && count != 0) return;
  if (!(Place8(writer, kSInt16Array) && Place8(writer, kUInt16) && Place16(writer, count))) return;
  for (uint16_t i = 0; i < count; ++i) {
    if (!Place16(writer, static_cast<uint16_t>(values[i]))) return;
  }
}

void PclXlWriter::PutSingleCharArray(PclXlWriter* writer, const char16_t* chars) {
  if (!chars) return;
  if (Place8(writer, kUByteArray) && Place8(writer, kUInt16) && Place16(writer, 1)) {
    Place8(writer, static_cast<uint8_t>(chars[0] & 0xFF));
  }
}

void PclXlWriter::PutDataLength(PclXlWriter* writer, uint32_t length) {
  if (length < 256) {
    if (Place8(writer, kDataLengthByte)) Place8(writer, static_cast<uint8_t>(length));
  } else {
    PutDataLength32(writer, length);
  }
}

void PclXlWriter::PutDataLength32(PclXlWriter* writer, uint32_t length) {
  if (Place8(writer, kDataLength)) Place32(writer, length);
}

void PclXlWriter::PutEmbeddedData(PclXlWriter* writer, const uint8_t* bytes, uint32_t length) {
  if (!bytes && length != 0) return;
  if (Place8(writer, kDataLength) && Place32(writer, length)) PlaceBytes(writer, bytes, length);
}

void PclXlWriter::PutRawBytes(PclXlWriter* writer, const uint8_t* bytes, uint32_t length) {
  if (!bytes) return;
  PlaceBytes(writer, bytes, length);
}

// ---- stream header ----

std::string BuildPclXlStreamHeader(int protocolClass, int protocolRevision) {
  // ")" selects the binary binding with low byte first; the marker text after
  // it is the one the format prescribes and devices look for.
  std::string header = ") HP-PCL XL;";
  header += std::to_string(protocolClass);
  header += ';';
  header += std::to_string(protocolRevision);
  header += ";Comment tovdriver\n";
  return header;
}
