// Decoding of device-I/O answers into query items: text prefixes, binary
// answers, integers, failures, and the OID rewrite of a get-next answer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bidi/corvex_bidi_connection.h"

// A list whose entries the test writes: the answers the server would give.
class ScriptedVariableList : public IDeviceIoVariableList {
 public:
  // One scripted answer. The status belongs to this entry alone and is separate from the result of
  // the whole request, which the tests pass to DecodeAnswers themselves.
  struct Entry {
    std::u16string oid;
    BYTE type;
    std::vector<BYTE> data;
    HRESULT status;
  };
  std::vector<Entry> entries;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  // The list lives on the test's stack, so the count is constant and Release must not delete
  // anything.
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE GetCount(LONG* c) override {
    *c = static_cast<LONG>(entries.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE AddOid(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved5() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetOid(LONG, LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved7() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Clear() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Reserved9() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved10() override { return E_NOTIMPL; }
  // Hands out a fresh copy because COM callers free the returned string themselves. The size
  // includes the closing zero, so "9.9" takes (3 + 1) * 2 = 8 bytes. The index is not checked and
  // must be below GetCount.
  HRESULT STDMETHODCALLTYPE GetOid(LONG i, LPWSTR* oid) override {
    const std::u16string& t = entries[i].oid;
    *oid = static_cast<LPWSTR>(CoTaskMemAlloc((t.size() + 1) * 2));
    std::memcpy(*oid, t.c_str(), (t.size() + 1) * 2);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Reserved12() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetValue(LONG, BYTE, const BYTE*, DWORD) override { return E_NOTIMPL; }
  // The caller owns the copied bytes here too. An empty entry gives a null pointer with length
  // zero, so a decoder has to look at the length before it reads.
  HRESULT STDMETHODCALLTYPE GetValue(LONG i, BYTE* type, BYTE** data, DWORD* length) override {
    *type = entries[i].type;
    *length = static_cast<DWORD>(entries[i].data.size());
    *data = nullptr;
    if (*length) {
      *data = static_cast<BYTE*>(CoTaskMemAlloc(*length));
      std::memcpy(*data, entries[i].data.data(), *length);
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Reserved15() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved16() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved17() override { return E_NOTIMPL; }
  // The call itself succeeds even for a failed entry; the failure travels in the out parameter.
  HRESULT STDMETHODCALLTYPE GetStatus(LONG i, HRESULT* s) override {
    *s = entries[i].status;
    return S_OK;
  }
};

namespace {

using QPrint::CorvexBidiConnection;

// One row of the table, filled by position, so the order of the fields must match the rows.
struct AnswerCase {
  const char* what;
  const char16_t* name;
  BYTE type;
  std::vector<BYTE> data;
  HRESULT status;
  int32_t encoding;
  // expected
  int32_t itemStatus;
  // In the rows, 0 goes with text, 1 with an integer, 2 with binary and 3 with an answer that was
  // not decoded.
  int32_t valueType;
  std::string text;
  // The bytes 39 30 00 00 are read lowest first as 0x3039, which is 12345. Four FF bytes give -1,
  // the same as a value without an integer, so only the type tells the two apart.
  int32_t integer;
  // Length of the raw copy kept beside the text; zero means that no copy is expected.
  DWORD binaryLength;
  // The expected return value. It differs from the item's status: an unknown type leaves the
  // status at 1 and still returns false.
  bool decoded;
};

TEST(CorvexDecode, AnswersByType) {
  // Text that begins with a control byte keeps a raw copy, and loses its first two bytes only if
  // it is long enough and the third byte is above a space: 00 6A 41 42 gives "AB", while 01 02 20
  // 42 stays whole. Literals such as "\x1F" "AB" are split because a hex escape would otherwise
  // swallow the A and B as further digits.
  const AnswerCase cases[] = {
      {"text with a two-byte prefix", u"X", 4, {0x00, 0x6A, 0x41, 0x42}, S_OK, 0, 1, 0, "AB", -1, 4, true},
      {"printable text", u"X", 4, {0x41, 0x42}, S_OK, 0, 1, 0, "AB", -1, 0, true},
      {"control byte, too short for a prefix", u"X", 4, {0x1F, 0x41, 0x42}, S_OK, 0, 1, 0, "\x1F" "AB", -1, 3, true},
      {"control byte, third byte a space", u"X", 4, {0x01, 0x02, 0x20, 0x42}, S_OK, 0, 1, 0, "\x01\x02 B", -1, 4,
       true},
      {"text stops at a zero byte", u"X", 4, {0x41, 0x42, 0x00, 0x43}, S_OK, 0, 1, 0, "AB", -1, 0, true},
      {"binary skips leading low and high bytes", u"X", 5, {0x01, 0x02, 0x41, 0x42}, S_OK, 0, 1, 2, "AB", -1, 4,
       true},
      {"binary above 0x7F skipped too", u"X", 5, {0x80, 0xFF, 0x41}, S_OK, 0, 1, 2, "A", -1, 3, true},
      {"binary media names keep leading bytes", u"media-names-enabled", 5, {0x01, 0x02, 0x41, 0x42}, S_OK, 0, 1, 2,
       "\x01\x02" "AB", -1, 4, true},
      {"integer little-endian", u"X", 1, {0x39, 0x30, 0x00, 0x00}, S_OK, 0, 1, 1, "", 12345, 0, true},
      {"unsigned all ones", u"X", 2, {0xFF, 0xFF, 0xFF, 0xFF}, S_OK, 0, 1, 1, "", -1, 0, true},
      {"UTF-8 text kept whole", u"X", 4, {0xC3, 0xA9, 0x41}, S_OK, 2, 1, 0, "\xC3\xA9" "A", -1, 0, true},
      {"unknown encoding gives no text", u"X", 4, {0x41, 0x42}, S_OK, 7, 1, 0, "", -1, 0, true},
      {"unknown type not decoded", u"X", 3, {0x41}, S_OK, 0, 1, 3, "", -1, 0, false},
      {"entry failed", u"X", 0, {}, static_cast<HRESULT>(0xE0010002), 0, static_cast<int32_t>(0xE0010002), 3, "", -1,
       0, false},
  };
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedVariableList list;
    list.entries.push_back({u"1.3.6.1.2.1.43.5.1.1.16.1", c.type, c.data, c.status});
    BidiQueryItem item("1.3.6.1.2.1.43.5.1.1.16.1", c.name);
    item.textEncoding = c.encoding;
    // Old text must not survive, even where the new answer is an integer, an unknown type or a
    // failure; those rows expect an empty string.
    item.value.text = "stale";
    EXPECT_EQ(CorvexBidiConnection::DecodeAnswers(&list, &item, 1, S_OK, CorvexBidiConnection::kDecodeGet),
              c.decoded);
    EXPECT_EQ(item.value.status, c.itemStatus);
    EXPECT_EQ(item.value.type, c.valueType);
    EXPECT_EQ(item.value.text, c.text);
    EXPECT_EQ(item.value.integer, c.integer);
    EXPECT_EQ(item.value.dataLength, c.binaryLength);
    if (c.binaryLength) {
      // The raw copy holds the answer from its first byte, including the bytes that the text
      // leaves out.
      EXPECT_EQ(0, std::memcmp(item.value.data, c.data.data(), c.binaryLength));
    }
  }
}

TEST(CorvexDecode, LongTextIsCutAt511Bytes) {
  ScriptedVariableList list;
  list.entries.push_back({u"1.3.6.1.2.1.1.1.0", 4, std::vector<BYTE>(600, 'x'), S_OK});
  BidiQueryItem item("1.3.6.1.2.1.1.1.0", u"X");
  EXPECT_TRUE(CorvexBidiConnection::DecodeAnswers(&list, &item, 1, S_OK, CorvexBidiConnection::kDecodeGet));
  // Of 600 bytes the first 511 are kept, and the cut does not count as a failure.
  EXPECT_EQ(item.value.text, std::string(511, 'x'));
}

TEST(CorvexDecode, FailedRequestMarksEveryItem) {
  ScriptedVariableList list;
  list.entries.push_back({u"1.1", 1, {1, 0, 0, 0}, S_OK});
  list.entries.push_back({u"1.2", 1, {1, 0, 0, 0}, S_OK});
  BidiQueryItem items[2];
  const HRESULT timeout = static_cast<HRESULT>(0xE0010003);
  // Both entries hold good integers with a good status, so this shows that a failed request
  // overrides them and its code lands in each item.
  EXPECT_FALSE(CorvexBidiConnection::DecodeAnswers(&list, items, 2, timeout, CorvexBidiConnection::kDecodeGet));
  EXPECT_EQ(items[0].value.status, timeout);
  EXPECT_EQ(items[1].value.status, timeout);
}

// The join can fall inside a number: "1.3.6.1.2.1.4" followed by "3.5.1.1.16.2" gives the arc 43.
// Being shorter than the question is not enough for this, since "1.3.6.1.2" already starts at the
// root and is taken whole.
TEST(CorvexDecode, GetNextRewritesTheOid) {
  struct Case {
    const char* asked;
    const char16_t* returned;
    const char* expected;
  } cases[] = {
      // A shorter answer without the walk prefix is relative to it.
      {"1.3.6.1.2.1.43.5.1.1.16.1", u"3.5.1.1.16.2", "1.3.6.1.2.1.43.5.1.1.16.2"},
      {"1.3.6.1.2.1.25.3.2.1.3.1", u"5.3.2.1.3.2", "1.3.6.1.2.1.25.3.2.1.3.2"},
      {"1.3.6.1.4.1.11.2.3.9.4.2.1.1.3.0", u"1.1.4.0", "1.3.6.1.4.1.11.2.3.9.4.2.1.1.4.0"},
      // Full answers are taken as they are.
      {"1.3.6.1.2.1.43.5.1.1.16", u"1.3.6.1.2.1.43.5.1.1.16.1", "1.3.6.1.2.1.43.5.1.1.16.1"},
      {"1.3.6.1.2.1.43.5.1.1.16.1.1", u"1.3.6.1.2.1.43.6", "1.3.6.1.2.1.43.6"},
      {"1.3.6.1.2.1.1.1.0", u"1.3.6.1.2", "1.3.6.1.2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    ScriptedVariableList list;
    list.entries.push_back({c.returned, 1, {7, 0, 0, 0}, S_OK});
    BidiQueryItem item(c.asked, u"X");
    EXPECT_TRUE(CorvexBidiConnection::DecodeAnswers(&list, &item, 1, S_OK, CorvexBidiConnection::kDecodeGetNext));
    EXPECT_EQ(item.oid, c.expected);
    EXPECT_EQ(item.value.integer, 7);
  }
  // A get never changes the OID.
  ScriptedVariableList list;
  // This answer is short and lacks the walk prefix, so it is one that a get-next would have
  // rewritten.
  list.entries.push_back({u"9.9", 1, {7, 0, 0, 0}, S_OK});
  BidiQueryItem item("1.3.6.1.2.1.43.5.1.1.16.1", u"X");
  CorvexBidiConnection::DecodeAnswers(&list, &item, 1, S_OK, CorvexBidiConnection::kDecodeGet);
  EXPECT_EQ(item.oid, "1.3.6.1.2.1.43.5.1.1.16.1");
}

// When several bits are set, one is picked by a fixed preference and not by size: 4 before 2, 2
// before 8, 8 before 0x10. For example 0x0B holds 1, 2 and 8 and gives 2, while 0x19 holds 1, 8
// and 0x10 and gives 8. No bits give 0.
TEST(CorvexDecode, TransportChoice) {
  const std::pair<DWORD, DWORD> cases[] = {
      {0x1F, 4}, {0x0B, 2}, {0x19, 8}, {0x1000011, 0x10}, {0x1, 1}, {0x1000000, 0x1000000}, {0, 0}};
  for (auto [flags, bit] : cases) EXPECT_EQ(CorvexBidiConnection::PickTransport(flags), bit) << flags;
}

}  // namespace
