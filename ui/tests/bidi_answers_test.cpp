// How the auto-configuration writes device answers into the bidi cache, and
// the combined values of a print-contract device, on a queue without a device.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bidi/bidi_cache.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "win32/files.h"
#include "test_queue.h"
#include "ui/autoconfig/cbidi.h"
#include "win32/spooler.h"

namespace bidi_answers_test {

namespace {

using Bytes = std::vector<BYTE>;

struct Cached {
  DWORD type = 0;
  Bytes bytes;
  bool present = false;
};

Cached Read(HANDLE printer, const char16_t* name) {
  Cached c;
  BYTE buffer[1024];
  DWORD needed = 0;
  if (GetPrinterDataExW(printer, kBidiCacheKey, name, &c.type, buffer, sizeof buffer, &needed) == ERROR_SUCCESS) {
    c.present = true;
    c.bytes.assign(buffer, buffer + needed);
  }
  return c;
}

Bytes Wide(const std::u16string& text) {
  Bytes out;
  for (char16_t ch : text) out.insert(out.end(), {BYTE(ch), BYTE(ch >> 8)});
  out.insert(out.end(), {0, 0});
  return out;
}

void Put(HANDLE printer, const char16_t* name, DWORD type, const Bytes& bytes) {
  ASSERT_EQ(SetPrinterDataExW(printer, kBidiCacheKey, name, type, const_cast<BYTE*>(bytes.data()), DWORD(bytes.size())),
            DWORD(ERROR_SUCCESS));
}

std::u16string Text(HANDLE printer, const char16_t* name) {
  Cached c = Read(printer, name);
  if (!c.present || c.type != REG_SZ) return u"(missing)";
  std::u16string s(reinterpret_cast<const char16_t*>(c.bytes.data()), c.bytes.size() / 2);
  return s.substr(0, s.find(u'\0'));
}

class BidiAnswers : public tovtest::QueueTest {};

TEST_F(BidiAnswers, TextAndBinaryAnswersByTheirBytes) {
  CBIDI bidi(u"Office", printer_);
  struct Case {
    const char* what;
    const char16_t* name;
    Bytes answer;
    DWORD previousType;  // 0: no value before
    DWORD type;
    Bytes stored;
  } cases[] = {
      {"plain text", u"SERIAL_NUMBER", {'A', 'B', 'C'}, 0, REG_SZ, Wide(u"ABC")},
      {"prefix 01 15", u"T1", {0x01, 0x15, 'H', 'i'}, 0, REG_SZ, Wide(u"Hi")},
      {"prefix 01 0B", u"T2", {0x01, 0x0B, 'O', 'k'}, 0, REG_SZ, Wide(u"Ok")},
      {"prefix 01 15, not printable after it", u"T3", {0x01, 0x15, 0x80, 0x81}, 0, REG_BINARY,
       {0x01, 0x15, 0x80, 0x81}},
      {"UTF-16 after 02 4E", u"T4", {0x02, 0x4E, 0x41, 0x00, 0xE9, 0x00}, 0, REG_SZ, Wide(u"A\u00E9")},
      {"UTF-8 after FD E8", u"T5", {0xFD, 0xE8, 0xC3, 0xA9}, 0, REG_SZ, Wide(u"\u00E9")},
      {"media names stay binary though printable", u"MEDIA-NAMES-AVAILABLE", {'P', 'l', 'a', 'i', 'n'}, 0,
       REG_BINARY, {'P', 'l', 'a', 'i', 'n'}},
      {"binary media names", u"MEDIA-NAMES-ENABLED", {0x00, 0x01, 0x02}, 0, REG_BINARY, {0x00, 0x01, 0x02}},
      // Bytes that are no text stay binary, even where a text was cached.
      {"zero-led bytes under a former text", u"T6", {0x00, 0x01, 0x02}, REG_SZ, REG_BINARY, {0x00, 0x01, 0x02}},
      {"non-ASCII text under a former text", u"T7", {'C', 0xE9}, REG_SZ, REG_SZ, Wide(u"C\u00E9")},
      {"empty answer", u"T8", {}, 0, REG_SZ, Wide(u"")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.previousType) Put(printer_, c.name, c.previousType, Wide(u"old"));
    EXPECT_EQ(bidi.WriteBidiCacheAnswer(c.name, printer_, c.answer.empty() ? nullptr : c.answer.data(),
                                        DWORD(c.answer.size()), kBidiAnswerText),
              1);
    Cached got = Read(printer_, c.name);
    ASSERT_TRUE(got.present);
    EXPECT_EQ(got.type, c.type);
    EXPECT_EQ(got.bytes, c.stored);
  }
  // A conversion that fails keeps the value that was there.
  Put(printer_, u"T9", REG_SZ, Wide(u"kept"));
  const Bytes badUtf8 = {0xFD, 0xE8, 0xC3};
  EXPECT_EQ(bidi.WriteBidiCacheAnswer(u"T9", printer_, badUtf8.data(), 3, kBidiAnswerText), 0);
  EXPECT_EQ(Text(printer_, u"T9"), u"kept");
  // Numbers: four bytes as a DWORD, nothing else; other kinds write nothing.
  const DWORD v = 524288;
  EXPECT_EQ(bidi.WriteBidiCacheAnswer(u"N1", printer_, reinterpret_cast<const BYTE*>(&v), 4, kBidiAnswerInteger), 1);
  EXPECT_EQ(Read(printer_, u"N1").type, DWORD(REG_DWORD));
  EXPECT_EQ(bidi.WriteBidiCacheAnswer(u"N2", printer_, reinterpret_cast<const BYTE*>(&v), 2, kBidiAnswerInteger), 1);
  EXPECT_FALSE(Read(printer_, u"N2").present);
  EXPECT_EQ(bidi.WriteBidiCacheAnswer(u"N3", printer_, reinterpret_cast<const BYTE*>(&v), 4, kBidiAnswerNone), 1);
  EXPECT_FALSE(Read(printer_, u"N3").present);
}

BidiQueryItem Answered(const char16_t* name, const std::string& text) {
  BidiQueryItem item("1.2.3", name);
  item.value.status = kBidiAnswered;
  item.value.type = kBidiString;
  item.value.text = text;
  return item;
}

BidiQueryItem Number(const char16_t* name, int32_t value, int32_t status = kBidiAnswered) {
  BidiQueryItem item("1.2.3", name);
  item.value.status = status;
  item.value.type = kBidiInteger;
  item.value.integer = value;
  return item;
}

TEST_F(BidiAnswers, TheDuplexPathAndItemsThatWereNotAnswered) {
  CBIDI bidi(u"Office", printer_);
  struct Case {
    BidiQueryItem item;
    DWORD value;
  };
  Case cases[] = {
      {Answered(u"prtMediaPathType2", "longEdge duplex"), 3},
      {Answered(u"prtMediaPathType2", "Duplex Enabled Disabled"), 6400},
      {Answered(u"prtMediaPathType2", "enabled"), 3},
      {Number(u"prtMediaPathType2", 7), 7},
  };
  for (Case& c : cases) {
    bidi.StoreBidiAnswer(u"prtMediaPathType2", c.item, 0, nullptr);
    Cached got = Read(printer_, u"prtMediaPathType2");
    ASSERT_EQ(got.type, DWORD(REG_DWORD)) << c.item.value.text;
    DWORD stored = 0;
    std::memcpy(&stored, got.bytes.data(), 4);
    EXPECT_EQ(stored, c.value) << c.item.value.text;
  }
  Put(printer_, u"SERIAL_NUMBER", REG_SZ, Wide(u" "));
  BidiQueryItem failed = Answered(u"SERIAL_NUMBER", "X");
  failed.value.status = kBidiFailed;
  bidi.StoreBidiAnswer(u"SERIAL_NUMBER", failed, 0, nullptr);
  BidiQueryItem none("1.2.3", u"SERIAL_NUMBER");
  none.value.status = kBidiAnswered;  // answered, but of type none
  bidi.StoreBidiAnswer(u"SERIAL_NUMBER", none, 0, nullptr);
  EXPECT_EQ(Text(printer_, u"SERIAL_NUMBER"), u" ") << "the placeholder stays";
}

TEST_F(BidiAnswers, PrintContractListsAndSecurePrintValues) {
  CBIDI bidi(u"Office", printer_);
  bidi.SetPrintContractVersion(7);
  PrintContractCapabilityLists lists;
  lists.hasMediaTypes = true;
  auto offer = [&](BidiQueryItem item) { bidi.StoreBidiAnswer(item.attributeName.c_str(), item, 2, &lists); };
  // Answers before any algorithm is known are cached raw.
  offer(Number(u"PC_ENCRYPTION_PASSWORD_MIN_LENGTH", 4));
  EXPECT_TRUE(Read(printer_, u"PC_ENCRYPTION_PASSWORD_MIN_LENGTH").present);
  offer(Answered(u"PC_MediaSize1", "LETTER"));
  offer(Answered(u"PC_MediaSize2", "legal"));  // another letter case: nothing, and not cached
  offer(Answered(u"PC_MediaSize13", "\xFD\xE8" "A4"));
  offer(Answered(u"PC_MediaType7", "Plain"));  // matched against every row
  offer(Answered(u"PC_JOB_STORAGE_ENCRYPTION", "aes128,aes256,RSAkey"));
  offer(Number(u"PC_ENCRYPTION_PASSWORD_TYPE", 1));
  offer(Number(u"PC_ENCRYPTION_PASSWORD_MIN_LENGTH", 4));
  offer(Number(u"PC_ENCRYPTION_PASSWORD_MAX_LENGTH", 300));
  offer(Number(u"PC_ENCRYPTION_SMARTCARD_TYPE", 5));
  EXPECT_FALSE(Read(printer_, u"PC_MediaSize2").present);
  EXPECT_FALSE(Read(printer_, u"PC_MediaSize1").present);
  EXPECT_TRUE(bidi.WriteMediaSizeList(&lists));
  EXPECT_TRUE(bidi.WriteEncryptionAlgorithmList(&lists));
  EXPECT_TRUE(bidi.WriteKeyProviderList(&lists));
  EXPECT_TRUE(bidi.WriteMediaTypeList(&lists));
  EXPECT_EQ(Text(printer_, u"MediaSize"), u"na_letter_8.5x11in;iso_a4_210x297mm;custom");
  EXPECT_EQ(Text(printer_, u"MediaType"), u"plain;auto");
  EXPECT_EQ(Text(printer_, u"SecurePrintEncryptionAlgorithms"), u"RSA_KEY;AES_256;AES_128");
  // The whole length answer counts: 300 stays 300.
  EXPECT_EQ(Text(printer_, u"SecurePrintKeyProviders"), u"os_GwgcxtfaGvetlrgt_q2={unicode,4,300}");
  DWORD type3 = 0, smart = 0;
  std::memcpy(&type3, Read(printer_, u"PC_ENCRYPTION_PASSWORD_TYPE").bytes.data(), 4);
  std::memcpy(&smart, Read(printer_, u"PC_ENCRYPTION_SMARTCARD_TYPE").bytes.data(), 4);
  EXPECT_EQ(type3, 3u) << "the RSA key's 3 is kept";
  EXPECT_EQ(smart, 1u);
  EXPECT_FALSE(bidi.passwordTypeResetAllowed);
}

TEST_F(BidiAnswers, NumericPinsAndTheResetOfThePasswordType) {
  CBIDI bidi(u"Office", printer_);
  PrintContractCapabilityLists lists;
  const DWORD three = 3;
  Put(printer_, u"PC_ENCRYPTION_PASSWORD_TYPE", REG_DWORD, Bytes(reinterpret_cast<const BYTE*>(&three),
                                                                 reinterpret_cast<const BYTE*>(&three) + 4));
  auto offer = [&](BidiQueryItem item) { bidi.StoreBidiAnswer(item.attributeName.c_str(), item, 2, &lists); };
  offer(Answered(u"PC_JOB_STORAGE_ENCRYPTION", "aes256"));
  offer(Number(u"PC_ENCRYPTION_PASSWORD_TYPE", 1));
  EXPECT_FALSE(Read(printer_, u"PC_ENCRYPTION_PASSWORD_TYPE").present) << "deleted without an RSA algorithm";
  offer(Number(u"PC_ENCRYPTION_PASSWORD_MIN_LENGTH", 4));
  offer(Number(u"PC_ENCRYPTION_PASSWORD_MAX_LENGTH", 12));
  EXPECT_TRUE(bidi.WriteKeyProviderList(&lists));
  EXPECT_EQ(Text(printer_, u"SecurePrintKeyProviders"), u"os_GwgcxtfaGvetlrgt_q2={unicode,4,12}");

  CBIDI numeric(u"Office", printer_);
  PrintContractCapabilityLists second;
  auto offer2 = [&](BidiQueryItem item) { numeric.StoreBidiAnswer(item.attributeName.c_str(), item, 2, &second); };
  offer2(Answered(u"PC_JOB_STORAGE_ENCRYPTION", "aes128"));
  offer2(Number(u"PC_ENCRYPTION_PASSWORD_TYPE", 2));
  offer2(Number(u"PC_ENCRYPTION_PASSWORD_MIN_LENGTH", 4));
  offer2(Number(u"PC_ENCRYPTION_PASSWORD_MAX_LENGTH", 12));
  EXPECT_TRUE(numeric.WriteKeyProviderList(&second));
  EXPECT_EQ(Text(printer_, u"SecurePrintKeyProviders"), u"jx_EmbeddedPin_v1={numeric,4,12}");
  // Empty lists write nothing.
  PrintContractCapabilityLists empty;
  EXPECT_FALSE(numeric.WriteMediaSizeList(&empty));
  EXPECT_FALSE(numeric.WriteEncryptionAlgorithmList(&empty));
  // With version 6 a media-type answer is no list entry: it is cached raw.
  numeric.SetPrintContractVersion(6);
  numeric.StoreBidiAnswer(u"PC_MediaType2", Answered(u"PC_MediaType2", "Plain"), 2, &second);
  EXPECT_EQ(Text(printer_, u"PC_MediaType2"), u"Plain");
}

TEST(DataMapNames, DataItemsBelowTheMapInFileOrder) {
  tovtest::TempRoot root;
  // A file of the machine, named by its Windows path.
  CreateDirectoryW(u"C:\\maps", nullptr);
  const std::u16string path = u"C:\\maps\\map.xml";
  const std::string file = *platform::MapWindowsPath(path);
  FILE* f = std::fopen(file.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs(
      "<?xml version=\"1.0\"?>\n<Maps><OIDDataMap><Group>"
      "<DataItem Name=\"MODEL_NAME\" OID=\"1.3.6.1.2.1.25.3.2.1.3.1\"/>"
      "<DataItem AttributeID=\"SERIAL_NUMBER\"/><Other Name=\"Skipped\"/>"
      "<DataItem Name=\"hrMemorySize\" AttributeID=\"Ignored\"/></Group></OIDDataMap>"
      "<IPPDataMap><DataItem Name=\"NotThisMap\"/></IPPDataMap></Maps>\n",
      f);
  std::fclose(f);
  std::vector<std::u16string> names;
  ASSERT_TRUE(ParseDataMapAttributeNames(names, path.c_str()));
  EXPECT_EQ(names, (std::vector<std::u16string>{u"MODEL_NAME", u"SERIAL_NUMBER", u"hrMemorySize"}));
  std::vector<std::u16string> none;
  EXPECT_FALSE(ParseDataMapAttributeNames(none, u"C:\\maps\\missing.xml"));
  EXPECT_TRUE(none.empty());
}

}  // namespace

}  // namespace bidi_answers_test
