/*
 * Runs the writer's operator sequences against a recording spool and reads the bytes back with the
 * test reader. One table pairs a call with its exact bytes and its attribute ids; it is run first
 * on a working writer, then on one already in error. A further test builds a full page, from
 * stream header to EndSession, and checks the parsed operators and values. The last one feeds the
 * reader broken token streams, which shows that a successful parse elsewhere means something. The
 * order is NewWriter, the writes, then Close, after which only the spool is read.
 */
#include <gtest/gtest.h>

#include <functional>

#include "pclxl_reader.h"
#include "pclxl_test_support.h"
#include "render/pclxl/pclxl_writer.h"

namespace pclxl_operators_test {

using namespace pclxltest;

namespace {

// One row of the table. The call gets a new writer from the test, so a row must not rely on
// anything an earlier row wrote.
struct OperatorCase {
  const char* name;
  std::function<void(PclXlWriter*)> write;
  // Hexadecimal text of the complete sequence. Its last byte must be the operator itself, because
  // the test takes the expected operator id from there.
  const char* expected;
  std::vector<uint8_t> attributeIds;  // as the reader must see them
};

const uint8_t kFontAb[] = {'A', 'b'};
const uint8_t kFontF[] = {'F'};
const uint8_t kPalette[] = {0x00, 0xFF};
const uint16_t kChars[] = {0x41, 0x42};
// The negative advance covers two's complement: -3 is 0xFFFD and appears as FD FF in the Text row.
const int16_t kAdvances[] = {10, -3};

// A row reads as a value, then F8 and its attribute id, repeated, with the operator byte last. In
// BeginPage, 2100 is 0x0834 and goes out as 34 08, and 2970 is 0x0B9A and goes out as 9A 0B. The
// TextChar rows stand on both sides of a type change: an advance of 255 fits a ubyte array (C8),
// while 256 and -1 need a sint16 array (CB). A null y spacing with count 0 still writes an empty
// array, CB C1 00 00, and its attribute B0.
const OperatorCase kCases[] = {
    {"BeginSession", [](PclXlWriter* w) { PclXlWriter::WriteBeginSession(w, 600, 600); },
     "D1 58 02 58 02 F8 89 C0 00 F8 86 C0 03 F8 8F 41", {0x89, 0x86, 0x8F}},
    {"OpenDataSource", [](PclXlWriter* w) { PclXlWriter::WriteOpenDataSource(w); }, "C0 00 F8 88 C0 01 F8 82 48",
     {0x88, 0x82}},
    {"BeginPage A4", [](PclXlWriter* w) { PclXlWriter::WriteBeginPage(w, 2100, 2970); },
     "D1 34 08 9A 0B F8 2F C0 02 F8 30 43", {0x2F, 0x30}},
    {"EndPage", [](PclXlWriter* w) { PclXlWriter::WriteEndPage(w, 1); }, "C1 01 00 F8 31 44", {0x31}},
    {"BeginImage", [](PclXlWriter* w) { PclXlWriter::WriteBeginImage(w, 2, 3, 100, 50, 200, 100); },
     "C0 02 F8 64 C0 03 F8 62 C1 64 00 F8 6C C1 32 00 F8 6B D1 C8 00 64 00 F8 67 B0",
     {0x64, 0x62, 0x6C, 0x6B, 0x67}},
    {"ReadImage", [](PclXlWriter* w) { PclXlWriter::WriteReadImage(w, 16, 3); },
     "C1 00 00 F8 6D C1 10 00 F8 63 C0 03 F8 65 B1", {0x6D, 0x63, 0x65}},
    {"BeginRastPattern", [](PclXlWriter* w) { PclXlWriter::WriteBeginRastPattern(w); },
     "C0 01 F8 64 C0 00 F8 62 C1 10 00 F8 6C C1 10 00 F8 6B D1 10 00 10 00 F8 67 C3 01 00 F8 69 C0 00 F8 68 B3",
     {0x64, 0x62, 0x6C, 0x6B, 0x67, 0x69, 0x68}},
    {"ReadRastPattern", [](PclXlWriter* w) { PclXlWriter::WriteReadRastPattern(w); },
     "C1 00 00 F8 6D C1 10 00 F8 63 C0 00 F8 65 B4", {0x6D, 0x63, 0x65}},
    {"SetBrushPattern", [](PclXlWriter* w) { PclXlWriter::WriteSetBrushPattern(w); }, "C3 01 00 F8 08 63", {0x08}},
    {"RectanglePath", [](PclXlWriter* w) { PclXlWriter::WriteRectanglePath(w, -1, 2, 300, 400); },
     "E3 FF FF 02 00 2C 01 90 01 F8 42 A1", {0x42}},
    {"SetClipRectangle", [](PclXlWriter* w) { PclXlWriter::WriteSetClipRectangle(w, 0, 0, 10, 20); },
     "E3 00 00 00 00 0A 00 14 00 F8 42 C0 00 F8 53 68", {0x42, 0x53}},
    {"SetClipReplace", [](PclXlWriter* w) { PclXlWriter::WriteSetClipReplace(w); }, "C0 00 F8 53 62", {0x53}},
    {"SetClipMode", [](PclXlWriter* w) { PclXlWriter::WriteSetClipMode(w); }, "C0 01 F8 54 7F", {0x54}},
    {"SetColorSpace", [](PclXlWriter* w) { PclXlWriter::WriteSetColorSpace(w, 2); }, "C0 02 F8 03 6A", {0x03}},
    {"SetColorSpace with palette",
     [](PclXlWriter* w) { PclXlWriter::WriteSetColorSpacePalette(w, 1, kPalette, 2); },
     "C0 01 F8 03 C0 02 F8 02 C8 C1 02 00 00 FF F8 06 6A", {0x03, 0x02, 0x06}},
    {"SetCursor", [](PclXlWriter* w) { PclXlWriter::WriteSetCursor(w, -2, 3); }, "D3 FE FF 03 00 F8 4C 6B", {0x4C}},
    {"SetROP", [](PclXlWriter* w) { PclXlWriter::WriteSetROP(w, 0xCC); }, "C0 CC F8 2C 7B", {0x2C}},
    {"SetPaintTxMode", [](PclXlWriter* w) { PclXlWriter::WriteSetPaintTxMode(w, 1); }, "C0 01 F8 2D 78", {0x2D}},
    {"SetSourceTxMode", [](PclXlWriter* w) { PclXlWriter::WriteSetSourceTxMode(w, 0); }, "C0 00 F8 2D 7C", {0x2D}},
    {"SetFont", [](PclXlWriter* w) { PclXlWriter::WriteSetFont(w, kFontAb, 2, 12.0f, 277); },
     "C8 C1 02 00 41 62 F8 A8 C5 00 00 40 41 F8 A6 C1 15 01 F8 AA 6F", {0xA8, 0xA6, 0xAA}},
    {"RemoveFont", [](PclXlWriter* w) { PclXlWriter::WriteRemoveFont(w, kFontF, 1); }, "C8 C1 01 00 46 F8 A8 55",
     {0xA8}},
    {"BeginChar", [](PclXlWriter* w) { PclXlWriter::WriteBeginChar(w, kFontF, 1); }, "C8 C1 01 00 46 F8 A8 52",
     {0xA8}},
    {"SetCharAngle", [](PclXlWriter* w) { PclXlWriter::WriteSetCharAngle(w, 90.0f); }, "C5 00 00 B4 42 F8 A1 64",
     {0xA1}},
    {"SetCharShear", [](PclXlWriter* w) { PclXlWriter::WriteSetCharShear(w); }, "D3 00 00 00 00 F8 A5 66", {0xA5}},
    {"SetCharBoldValue", [](PclXlWriter* w) { PclXlWriter::WriteSetCharBoldValue(w, 0.5f); },
     "C5 00 00 00 3F F8 B1 7D", {0xB1}},
    {"Text with empty y spacing",
     [](PclXlWriter* w) { PclXlWriter::WriteText(w, kChars, 2, kAdvances, 2, nullptr, 0); },
     "C9 C1 02 00 41 00 42 00 F8 AB CB C1 02 00 0A 00 FD FF F8 AF CB C1 00 00 F8 B0 A8", {0xAB, 0xAF, 0xB0}},
    {"TextChar advance 255 as ubyte", [](PclXlWriter* w) { PclXlWriter::WriteTextChar(w, 0x41, 255); },
     "C9 C1 01 00 41 00 F8 AB C8 C1 01 00 FF F8 AF A8", {0xAB, 0xAF}},
    {"TextChar advance 256 as sint16", [](PclXlWriter* w) { PclXlWriter::WriteTextChar(w, 0x41, 256); },
     "C9 C1 01 00 41 00 F8 AB CB C1 01 00 00 01 F8 AF A8", {0xAB, 0xAF}},
    {"TextChar negative advance", [](PclXlWriter* w) { PclXlWriter::WriteTextChar(w, 0x41, -1); },
     "C9 C1 01 00 41 00 F8 AB CB C1 01 00 FF FF F8 AF A8", {0xAB, 0xAF}},
};

TEST(PclXlOperators, EachSequenceWritesItsExactBytesAsOneSpoolWrite) {
  for (const OperatorCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // A new spool for each row keeps the count of writes below to this sequence alone.
    Spool spool;
    PclXlWriter* w = NewWriter(spool);
    c.write(w);
    EXPECT_EQ(w->errorCode, 0);
    // Checked before Close, so the single write was caused by the operator and not by the final
    // flush. It must be an ASSERT because the next line indexes the first write.
    ASSERT_EQ(spool.writes.size(), 1u);
    // The expected text goes through Hex and back through ToHex, so spacing and letter case cannot
    // cause a mismatch, and a failure prints readable bytes.
    EXPECT_EQ(ToHex(spool.writes[0]), ToHex(Hex(c.expected)));
    PclXlWriter::Close(w);

    std::string error;
    auto stream = Parse(spool.All(), &error);
    ASSERT_TRUE(stream) << error;
    ASSERT_EQ(stream->operators.size(), 1u);
    // For SetFont, for example, the last expected byte is 6F, which must be the id the reader
    // found.
    EXPECT_EQ(stream->operators[0].id, Hex(c.expected).back());
    std::vector<uint8_t> ids;
    for (const Attribute& a : stream->operators[0].attributes) ids.push_back(a.id);
    // Comparing vectors checks the order of the attributes as well as their presence.
    EXPECT_EQ(ids, c.attributeIds);
  }
}

// Guards the sticky error for whole sequences: a sequence that still put its values after an error
// would leave stray bytes for Close to send.
TEST(PclXlOperators, SequencesWriteNothingOnceTheWriterHasFailed) {
  for (const OperatorCase& c : kCases) {
    SCOPED_TRACE(c.name);
    Spool spool;
    PclXlWriter* w = NewWriter(spool);
    // 0x4C is a known attribute id but not an operator id, so this also shows that the two sets
    // are kept apart.
    PclXlWriter::PutOperator(w, 0x4C);  // refused: the writer is now in error
    c.write(w);
    // Zero means that neither the refused operator nor the sequence after it added a byte to the
    // count.
    EXPECT_EQ(PclXlWriter::Close(w), 0u);
    EXPECT_TRUE(spool.All().empty());
  }
}

// A whole page as the session and page frame and the image path put it
// together, read back token by token.
TEST(PclXlOperators, AFramedPageWithAnImageReadsBackAsOperatorsAndValues) {
  Spool spool;
  const std::string header = BuildPclXlStreamHeader(2, 1);
  std::vector<uint8_t> rows = {0x00, 0x02, 0x00, 0x05};
  PclXlWriter* w = NewWriter(spool);
  // The header is plain text without a value tag, so it goes in as raw bytes. It has to come
  // before the session, since the reader expects it at the start of the stream.
  PclXlWriter::PutRawBytes(w, reinterpret_cast<const uint8_t*>(header.data()), static_cast<uint32_t>(header.size()));
  PclXlWriter::WriteBeginSession(w, 1200, 1200);
  PclXlWriter::WriteOpenDataSource(w);
  PclXlWriter::WriteBeginPage(w, 2159, 2794);
  PclXlWriter::WriteSetColorSpace(w, 1);
  PclXlWriter::WriteSetCursor(w, 100, 200);
  PclXlWriter::WriteSetFont(w, kFontAb, 2, 10.5f, 629);
  PclXlWriter::WriteBeginImage(w, 2, 3, 4, 1, 40, 10);
  PclXlWriter::WriteReadImage(w, 1, 3);
  // The length and the data must directly follow the ReadImage operator, because the reader
  // attaches them to the operator it has just read. Data with no operator before it is refused.
  PclXlWriter::PutDataLength(w, static_cast<uint32_t>(rows.size()));
  PclXlWriter::PutRawBytes(w, rows.data(), static_cast<uint32_t>(rows.size()));
  PclXlWriter::PutOperator(w, PclXlOp::EndImage);
  PclXlWriter::WriteEndPage(w, 3);
  PclXlWriter::PutOperator(w, PclXlOp::CloseDataSource);
  PclXlWriter::PutOperator(w, PclXlOp::EndSession);
  PclXlWriter::Close(w);

  std::string error;
  auto stream = Parse(spool.All(), &error);
  ASSERT_TRUE(stream) << error;
  // The reader gives back the header without the line feed that ends it in the stream.
  EXPECT_EQ(stream->header, ") HP-PCL XL;2;1;Comment tovdriver");
  std::vector<uint8_t> ops;
  for (const Operator& op : stream->operators) ops.push_back(op.id);
  // The positions in this list are the indexes used below: 0 is BeginSession, 2 BeginPage, 4
  // SetCursor, 5 SetFont, 7 ReadImage and 9 EndPage. Adding an operator to the page moves them.
  EXPECT_EQ(ops, (std::vector<uint8_t>{0x41, 0x48, 0x43, 0x6A, 0x6B, 0x6F, 0xB0, 0xB1, 0xB2, 0x44, 0x49, 0x42}));

  const Operator& session = stream->operators[0];
  ASSERT_NE(session.Find(0x89), nullptr);
  // D1 is the tag of a uint16 pair, so both resolutions come back from one value.
  EXPECT_EQ(session.Find(0x89)->value.type, 0xD1);
  EXPECT_EQ(session.Find(0x89)->value.ints, (std::vector<int64_t>{1200, 1200}));
  EXPECT_EQ(stream->operators[2].Find(0x2F)->value.ints, (std::vector<int64_t>{2159, 2794}));
  EXPECT_EQ(stream->operators[4].Find(0x4C)->value.ints, (std::vector<int64_t>{100, 200}));
  const Operator& font = stream->operators[5];
  EXPECT_EQ(font.Find(0xA8)->value.ints, (std::vector<int64_t>{'A', 'b'}));
  // Real values are kept apart from the integers. Exact comparison works here because 10.5 has an
  // exact binary form.
  EXPECT_EQ(font.Find(0xA6)->value.reals, (std::vector<float>{10.5f}));
  EXPECT_EQ(font.Find(0xAA)->value.ints, (std::vector<int64_t>{629}));
  const Operator& read = stream->operators[7];
  EXPECT_TRUE(read.hasData);
  // Four bytes of data fit the short form, FB with a one-byte length.
  EXPECT_EQ(read.dataTag, 0xFB);
  EXPECT_EQ(read.data, rows);
  EXPECT_EQ(stream->operators[9].Find(0x31)->value.ints, (std::vector<int64_t>{3}));
}

TEST(PclXlReader, RejectsMalformedStreams) {
  // None of these streams has a header, but the sequences in the first test parse without one too,
  // so it is the tokens that cause the refusal. The truncated data row, for example, announces
  // five bytes and carries one.
  const char* bad[] = {
      "C0 01",           // value without its attribute
      "F8 86 41",        // attribute without a value
      "C0 01 41",        // value left before an operator
      "C1 01",           // truncated value
      "C0 01 F8 86",     // attributes without operator
      "FB 02 01 02",     // data without an operator
      "B1 FA 05 00 00 00 01",  // truncated data
      "FF",              // unknown tag
  };
  for (const char* text : bad) {
    EXPECT_FALSE(Parse(Hex(text))) << text;
  }
}

}  // namespace

}  // namespace pclxl_operators_test
