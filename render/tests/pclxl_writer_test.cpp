/*
 * Tests the writer's single puts, its id tables, its error state and the way its buffer reaches
 * the spool. Values and attributes gather in a buffer; an operator sends it out, and so does a
 * value that no longer fits. The first error is kept and stops all later puts, while Close still
 * sends what is buffered and returns the total count of bytes put. Small capacities and planned
 * spool failures bring out the edge cases. The writer's fields are read before Close, and the
 * spool after it.
 */
#include "render/pclxl/pclxl_writer.h"

#include <gtest/gtest.h>

#include <functional>

#include "pclxl_reader.h"
#include "pclxl_test_support.h"

namespace pclxl_writer_test {

using namespace pclxltest;

namespace {

// One put call and the bytes it must leave, as hexadecimal text; an empty text means that the call
// writes nothing.
struct PutCase {
  const char* name;
  std::function<void(PclXlWriter*)> put;
  const char* expected;
};

TEST(PclXlWriterValues, EachPutWritesTheBinaryBindingLowByteFirst) {
  static const uint8_t bytes3[] = {0x10, 0x20, 0x30};
  static const uint16_t u16[] = {0x0102, 0xFFFF};
  // The negative entry goes out as FE FF, and 300, which is 0x012C, as 2C 01.
  static const int16_t s16[] = {-2, 300};
  // The first character is 0x0141, so only its low byte 41 is expected; the second character must
  // not appear at all.
  static const char16_t chars[] = u"\u0141b";
  // The data length rows meet at the limit of one byte: 255 gives FB FF, and 256 gives FA 00 01 00
  // 00. PutDataLength32 and PutEmbeddedData use the FA form even for lengths of 5 and 3. An array
  // with count 0 still writes its tags and a zero length, whereas a null array with count 4 writes
  // nothing and sets no error.
  const PutCase cases[] = {
      {"ubyte", [](PclXlWriter* w) { PclXlWriter::PutUByte(w, 0xAB); }, "C0 AB"},
      {"uint16", [](PclXlWriter* w) { PclXlWriter::PutUInt16(w, 0x1234); }, "C1 34 12"},
      {"sint16 one", [](PclXlWriter* w) { PclXlWriter::PutSInt16One(w); }, "C3 01 00"},
      {"uint32", [](PclXlWriter* w) { PclXlWriter::PutUInt32(w, 0x6A782100); }, "C2 00 21 78 6A"},
      {"real32 1.0", [](PclXlWriter* w) { PclXlWriter::PutReal32(w, 1.0f); }, "C5 00 00 80 3F"},
      {"real32 -2.5", [](PclXlWriter* w) { PclXlWriter::PutReal32(w, -2.5f); }, "C5 00 00 20 C0"},
      {"uint16_xy", [](PclXlWriter* w) { PclXlWriter::PutUInt16XY(w, 600, 1200); }, "D1 58 02 B0 04"},
      {"sint16_xy", [](PclXlWriter* w) { PclXlWriter::PutSInt16XY(w, -1, 2); }, "D3 FF FF 02 00"},
      {"real32_xy", [](PclXlWriter* w) { PclXlWriter::PutReal32XY(w, 0.5f, 2.0f); }, "D5 00 00 00 3F 00 00 00 40"},
      {"sint16_box", [](PclXlWriter* w) { PclXlWriter::PutSInt16Box(w, -1, 2, 300, -300); },
       "E3 FF FF 02 00 2C 01 D4 FE"},
      {"ubyte_array", [](PclXlWriter* w) { PclXlWriter::PutUByteArray(w, bytes3, 3); }, "C8 C1 03 00 10 20 30"},
      {"uint16_array", [](PclXlWriter* w) { PclXlWriter::PutUInt16Array(w, u16, 2); }, "C9 C1 02 00 02 01 FF FF"},
      {"uint16_array empty", [](PclXlWriter* w) { PclXlWriter::PutUInt16Array(w, u16, 0); }, "C9 C1 00 00"},
      {"sint16_array", [](PclXlWriter* w) { PclXlWriter::PutSInt16Array(w, s16, 2); }, "CB C1 02 00 FE FF 2C 01"},
      {"single char keeps the low byte", [](PclXlWriter* w) { PclXlWriter::PutSingleCharArray(w, chars); },
       "C8 C1 01 00 41"},
      {"data length 255", [](PclXlWriter* w) { PclXlWriter::PutDataLength(w, 255); }, "FB FF"},
      {"data length 256", [](PclXlWriter* w) { PclXlWriter::PutDataLength(w, 256); }, "FA 00 01 00 00"},
      {"data length 32", [](PclXlWriter* w) { PclXlWriter::PutDataLength32(w, 5); }, "FA 05 00 00 00"},
      {"embedded data always long form", [](PclXlWriter* w) { PclXlWriter::PutEmbeddedData(w, bytes3, 3); },
       "FA 03 00 00 00 10 20 30"},
      {"raw bytes", [](PclXlWriter* w) { PclXlWriter::PutRawBytes(w, bytes3, 2); }, "10 20"},
      {"attribute", [](PclXlWriter* w) { PclXlWriter::PutAttribute(w, 0xB1); }, "F8 B1"},
      {"null array writes nothing", [](PclXlWriter* w) { PclXlWriter::PutUByteArray(w, nullptr, 4); }, ""},
  };
  for (const PutCase& c : cases) {
    SCOPED_TRACE(c.name);
    Spool spool;
    PclXlWriter* w = NewWriter(spool);
    ASSERT_NE(w, nullptr);
    c.put(w);
    EXPECT_EQ(w->errorCode, 0);
    EXPECT_TRUE(spool.writes.empty()) << "values stay buffered until an operator";
    // No operator was put, so this call is what moves the bytes to the spool. Its result is
    // compared with the expected size as well.
    const uint32_t count = PclXlWriter::Close(w);
    EXPECT_EQ(ToHex(spool.All()), ToHex(Hex(c.expected)));
    EXPECT_EQ(count, Hex(c.expected).size());
  }
}

TEST(PclXlWriterTables, OperatorAndAttributeRowsHoldTheFormatIds) {
  int operators = 0, attributes = 0;
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would never end.
  for (int id = 0; id < 256; ++id) {
    // The bool result adds 0 or 1, so the sums are the numbers of accepted ids.
    operators += PclXlWriter::IsValidOperator(static_cast<uint8_t>(id));
    attributes += PclXlWriter::IsValidAttribute(static_cast<uint8_t>(id));
  }
  // A total cannot tell which ids are accepted: one wrongly added and one wrongly removed would
  // cancel out. The probes below pin down single ids.
  EXPECT_EQ(operators, 92);
  EXPECT_EQ(attributes, 127);
  struct Probe { uint8_t id; bool op; bool attr; };
  // Covers the combinations, since one byte can be both kinds (0x41), only an operator (0xBF),
  // only an attribute (0x45) or neither (0x10).
  const Probe probes[] = {
      {0x00, false, false}, {0x41, true, true},   {0x45, false, true},  {0x4C, false, true},
      {0x10, false, false}, {0x0A, false, false}, {0x2E, false, false},  {0xB1, true, true},
      {0xBF, true, false},  {0xB7, false, false}, {0x9C, false, true},  {0x9B, true, true},
      {0x82, false, true},  {0x87, false, false}, {0x8E, false, false}, {0xC0, false, false},
  };
  for (const Probe& p : probes) {
    EXPECT_EQ(PclXlWriter::IsValidOperator(p.id), p.op) << std::hex << int(p.id);
    EXPECT_EQ(PclXlWriter::IsValidAttribute(p.id), p.attr) << std::hex << int(p.id);
  }
}

TEST(PclXlWriterErrors, UnknownOperatorIsStickyAndCloseStillSendsWhatWasPut) {
  Spool spool;
  PclXlWriter* w = NewWriter(spool);
  PclXlWriter::PutUByte(w, 1);
  PclXlWriter::PutAttribute(w, 0x86);
  // 0x45 is a valid attribute id, but it is not an operator.
  PclXlWriter::PutOperator(w, 0x45);
  EXPECT_EQ(w->errorCode, PclXlWriter::kErrorBadOperator);
  EXPECT_EQ(w->errorCount, 1);
  // Everything after the first error is dropped, including valid operators
  // and further errors.
  PclXlWriter::PutUByte(w, 2);
  PclXlWriter::PutOperator(w, 0x41);
  // This id would be an error of its own, yet neither the code nor the count may change.
  PclXlWriter::PutAttribute(w, 0x10);
  PclXlWriter::WriteEndPage(w, 1);
  EXPECT_EQ(w->errorCode, PclXlWriter::kErrorBadOperator);
  EXPECT_EQ(w->errorCount, 1);
  // The values put for the refused operator stay buffered; Close sends them.
  EXPECT_TRUE(spool.writes.empty());
  // Four bytes are C0 01 and F8 86; the refused operator and the later puts add nothing.
  EXPECT_EQ(PclXlWriter::Close(w), 4u);
  EXPECT_EQ(ToHex(spool.All()), "C0 01 F8 86");
}

TEST(PclXlWriterErrors, UnknownAttributeWritesNoTag) {
  Spool spool;
  PclXlWriter* w = NewWriter(spool);
  PclXlWriter::PutUByte(w, 7);
  // Neither the F8 tag nor the id may be written, which leaves just the two bytes of the value
  // before it.
  PclXlWriter::PutAttribute(w, 0x10);
  EXPECT_EQ(w->errorCode, PclXlWriter::kErrorBadAttribute);
  // A valid id this time, dropped because the writer is already in error.
  PclXlWriter::PutAttribute(w, 0x86);
  EXPECT_EQ(w->errorCount, 1);
  EXPECT_EQ(PclXlWriter::Close(w), 2u);
  EXPECT_EQ(ToHex(spool.All()), "C0 07");
}

// The smallest accepted capacity is 4, enough for the four bytes of a uint32 or real32 after its
// tag. With less room such a value could never be kept whole.
TEST(PclXlWriterCreate, RefusesBuffersTooSmallForOneValue) {
  EXPECT_EQ(PclXlWriter::Create(0), nullptr);
  EXPECT_EQ(PclXlWriter::Create(3), nullptr);
  EXPECT_EQ(PclXlWriter::Create(-1), nullptr);
  PclXlWriter* w = PclXlWriter::Create(4);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->capacity, 4);
  EXPECT_EQ(w->length, 0);
  EXPECT_EQ(w->byteCount, 0u);
  EXPECT_EQ(w->errorCode, 0);
  // A new writer already has a flush function, although no device context has been set yet.
  EXPECT_EQ(w->flush, &PclXlWriter::DefaultFlush);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(w->buffer[i], 0);
  EXPECT_EQ(PclXlWriter::Close(w), 0u);
  // Close accepts null and returns 0, so a caller can pass on the result of a refused Create.
  EXPECT_EQ(PclXlWriter::Close(nullptr), 0u);
}

TEST(PclXlWriterFlush, EveryOperatorIsOneSpoolWriteWithItsAttributes) {
  Spool spool;
  PclXlWriter* w = NewWriter(spool);
  PclXlWriter::WriteBeginSession(w, 600, 600);
  PclXlWriter::WriteOpenDataSource(w);
  PclXlWriter::PutOperator(w, PclXlOp::PushGS);
  ASSERT_EQ(spool.writes.size(), 3u);
  EXPECT_EQ(spool.writes[0].back(), 0x41);
  // Four ubyte-sized pieces, C0 00, F8 88, C0 01 and F8 82, plus the operator make 9 bytes.
  EXPECT_EQ(spool.writes[1].size(), 9u);
  EXPECT_EQ(ToHex(spool.writes[2]), "61");
  EXPECT_EQ(w->length, 0);
  // The count covers the whole life of the writer, not just what Close itself sends, which is
  // nothing here.
  EXPECT_EQ(PclXlWriter::Close(w), 16u + 9u + 1u);
  EXPECT_EQ(spool.writes.size(), 3u) << "closing an empty writer writes nothing more";
}

TEST(PclXlWriterFlush, AValueIsNeverSplitAcrossSpoolWrites) {
  Spool spool;
  PclXlWriter* w = NewWriter(spool, 8);
  PclXlWriter::PutUByte(w, 1);
  PclXlWriter::PutUByte(w, 2);
  PclXlWriter::PutUByte(w, 3);  // 6 bytes buffered
  // The tag brings the buffer to 7 of 8 bytes. The four bytes of the value would need 11, so the
  // buffer is sent first and they start the next write. A tag can therefore be parted from its
  // value, but the value's own bytes stay together.
  PclXlWriter::PutUInt32(w, 0x04030201);  // tag fits (7), 4 bytes do not
  ASSERT_EQ(spool.writes.size(), 1u);
  EXPECT_EQ(ToHex(spool.writes[0]), "C0 01 C0 02 C0 03 C2");
  PclXlWriter::Close(w);
  ASSERT_EQ(spool.writes.size(), 2u);
  EXPECT_EQ(ToHex(spool.writes[1]), "01 02 03 04");
}

TEST(PclXlWriterFlush, LargeEmbeddedDataLeavesInBufferSizedPiecesAndParses) {
  std::vector<uint8_t> data(10000);
  // A step of 7 runs through all 256 byte values before it repeats, so neighbouring bytes differ
  // and a lost or doubled one shows.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + 3);
  Spool spool;
  PclXlWriter* w = NewWriter(spool);
  PclXlWriter::WriteReadImage(w, 8, 3);
  PclXlWriter::PutEmbeddedData(w, data.data(), static_cast<uint32_t>(data.size()));
  PclXlWriter::PutOperator(w, PclXlOp::EndImage);
  // The parts are the ReadImage sequence, the FA tag with its four-byte length, the data and the
  // EndImage operator.
  EXPECT_EQ(PclXlWriter::Close(w), 15u + 5u + 10000u + 1u);
  for (const auto& piece : spool.writes) EXPECT_LE(piece.size(), 4096u);
  std::string error;
  auto stream = Parse(spool.All(), &error);
  ASSERT_TRUE(stream) << error;
  ASSERT_EQ(stream->operators.size(), 2u);
  EXPECT_EQ(stream->operators[0].id, PclXlOp::ReadImage);
  // The reader must join the pieces again, because the split into spool writes is no part of the
  // format.
  EXPECT_EQ(stream->operators[0].dataTag, 0xFA);
  EXPECT_EQ(stream->operators[0].data, data);
  EXPECT_EQ(stream->operators[1].id, PclXlOp::EndImage);
}

TEST(PclXlWriterFlush, FailedSpoolWriteAfterOperatorKeepsBytesForClose) {
  Spool spool;
  // Just one write fails, so the flush made by Close succeeds.
  spool.failuresLeft = 1;
  PclXlWriter* w = NewWriter(spool);
  PclXlWriter::WriteEndPage(w, 2);
  EXPECT_EQ(w->errorCode, PclXlWriter::kErrorSpoolWrite);
  EXPECT_EQ(w->errorCount, 1);
  // C1 02 00, F8 31 and 44 are all still buffered, the operator included.
  EXPECT_EQ(w->length, 6);
  PclXlWriter::WriteEndPage(w, 3);  // dropped: the error is sticky
  EXPECT_EQ(PclXlWriter::Close(w), 6u);
  ASSERT_EQ(spool.writes.size(), 1u);
  EXPECT_EQ(ToHex(spool.writes[0]), "C1 02 00 F8 31 44");
}

TEST(PclXlWriterFlush, FailedSpoolWriteOfAFullBufferDropsItAndStops) {
  Spool spool;
  spool.failuresLeft = 1;
  PclXlWriter* w = NewWriter(spool, 4);
  PclXlWriter::PutUByte(w, 1);
  PclXlWriter::PutUByte(w, 2);  // full
  // Unlike a failed write after an operator, this one empties the buffer, and the new value is not
  // stored either.
  PclXlWriter::PutUByte(w, 3);  // needs a flush, which fails
  EXPECT_EQ(w->errorCode, PclXlWriter::kErrorSpoolWrite);
  EXPECT_EQ(w->length, 0);
  // The count includes the two values put before the failure, although nothing reached the spool.
  EXPECT_EQ(PclXlWriter::Close(w), 4u);
  EXPECT_TRUE(spool.writes.empty());
}

TEST(PclXlWriterFlush, NoDeviceContextIsAFailedWrite) {
  PclXlWriter* w = PclXlWriter::Create(PclXlWriter::kDefaultCapacity);
  PclXlWriter::WriteSetClipMode(w);
  // The default flush has nowhere to write, and this is reported as the same error as a failed
  // spool write.
  EXPECT_EQ(w->errorCode, PclXlWriter::kErrorSpoolWrite);
  PclXlWriter::Close(w);
  // Without a flush callback, Flush reports nothing written.
  w = PclXlWriter::Create(PclXlWriter::kDefaultCapacity);
  w->flush = nullptr;
  PclXlWriter::PutUByte(w, 1);
  EXPECT_EQ(PclXlWriter::Flush(w), 0);
  // The two bytes of the value are counted even though they could not be sent.
  EXPECT_EQ(PclXlWriter::Close(w), 2u);
}

TEST(PclXlStreamHeader, SelectsTheLittleEndianBindingAndClass) {
  // The two arguments fill the two number fields in the order they are passed, and the line feed
  // belongs to the header.
  EXPECT_EQ(BuildPclXlStreamHeader(2, 1), ") HP-PCL XL;2;1;Comment tovdriver\n");
  EXPECT_EQ(BuildPclXlStreamHeader(3, 0), ") HP-PCL XL;3;0;Comment tovdriver\n");
}

}  // namespace

}  // namespace pclxl_writer_test
