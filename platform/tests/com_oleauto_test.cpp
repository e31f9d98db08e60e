#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "win32/oleauto.h"

namespace com_oleauto_test {

namespace {

struct Bstr {
  BSTR b;
  explicit Bstr(BSTR v) : b(v) {}
  ~Bstr() { SysFreeString(b); }
};

TEST(OleAutomation, BstrCarriesItsByteLengthBeforeTheText) {
  Bstr s(SysAllocString(u"Ab\u00e9"));
  ASSERT_NE(s.b, nullptr);
  const uint8_t* raw = reinterpret_cast<const uint8_t*>(s.b);
  // 32-bit little-endian byte count, the UTF-16LE text, a two-byte terminator.
  const uint8_t expected[] = {0x06, 0x00, 0x00, 0x00, 'A', 0x00, 'b', 0x00, 0xE9, 0x00, 0x00, 0x00};
  EXPECT_EQ(std::memcmp(raw - 4, expected, sizeof expected), 0);
  EXPECT_EQ(SysStringLen(s.b), 3u);
  EXPECT_EQ(SysStringByteLen(s.b), 6u);

  // Embedded terminators count; a null source gives zeroed text.
  Bstr withNul(SysAllocStringLen(u"a\0b", 3));
  EXPECT_EQ(SysStringLen(withNul.b), 3u);
  Bstr zeros(SysAllocStringLen(nullptr, 4));
  EXPECT_EQ(std::u16string(zeros.b, 4), std::u16string(4, u'\0'));

  // Odd byte lengths keep their exact count and stay terminated.
  Bstr bytes(SysAllocStringByteLen("xyz", 3));
  EXPECT_EQ(SysStringByteLen(bytes.b), 3u);
  EXPECT_EQ(SysStringLen(bytes.b), 1u);
  EXPECT_EQ(reinterpret_cast<const char*>(bytes.b)[3], 0);

  EXPECT_EQ(SysStringLen(nullptr), 0u);
  SysFreeString(nullptr);
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
}

TEST(OleAutomation, ReallocatingFromItsOwnTextWorks) {
  BSTR s = SysAllocString(u"hello world");
  ASSERT_TRUE(SysReAllocStringLen(&s, s + 6, 5));  // the source lies inside the old string
  EXPECT_EQ(std::u16string(s), u"world");
  ASSERT_TRUE(SysReAllocString(&s, u"x"));
  EXPECT_EQ(SysStringLen(s), 1u);
  SysFreeString(s);
}

struct Conversion {
  const char* name;
  VARIANT (*make)();
  VARTYPE to;
  USHORT flags;
  HRESULT hr;
  const char16_t* text;  // expected text for VT_BSTR results
  int64_t number;        // expected value otherwise
};

VARIANT I4(LONG v) {
  VARIANT x;
  VariantInit(&x);
  x.vt = VT_I4;
  x.lVal = v;
  return x;
}
VARIANT Str(const char16_t* s) {
  VARIANT x;
  VariantInit(&x);
  x.vt = VT_BSTR;
  x.bstrVal = SysAllocString(s);
  return x;
}
VARIANT Bool(bool b) {
  VARIANT x;
  VariantInit(&x);
  x.vt = VT_BOOL;
  x.boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
  return x;
}
VARIANT R8(double d) {
  VARIANT x;
  VariantInit(&x);
  x.vt = VT_R8;
  x.dblVal = d;
  return x;
}

int64_t NumberOf(const VARIANT& v) {
  switch (v.vt) {
    case VT_I2: return v.iVal;
    case VT_I4: case VT_INT: return v.lVal;
    case VT_UI1: return v.bVal;
    case VT_UI4: return v.ulVal;
    case VT_BOOL: return v.boolVal;
    default: return -999999;
  }
}

TEST(OleAutomation, VariantChangeTypeConvertsNumbersTextAndBooleans) {
  const Conversion cases[] = {
      {"int to text", [] { return I4(-42); }, VT_BSTR, 0, S_OK, u"-42", 0},
      {"bool to text", [] { return Bool(true); }, VT_BSTR, 0, S_OK, u"-1", 0},
      {"bool to alpha text", [] { return Bool(false); }, VT_BSTR, VARIANT_ALPHABOOL, S_OK, u"False", 0},
      {"real to text", [] { return R8(1.5); }, VT_BSTR, 0, S_OK, u"1.5", 0},
      {"empty to text", [] { VARIANT v; VariantInit(&v); return v; }, VT_BSTR, 0, S_OK, u"", 0},
      {"text to int", [] { return Str(u" 1234 "); }, VT_I4, 0, S_OK, nullptr, 1234},
      {"negative text to int", [] { return Str(u"-7"); }, VT_I4, 0, S_OK, nullptr, -7},
      {"text to unsigned", [] { return Str(u"4294967295"); }, VT_UI4, 0, S_OK, nullptr, 4294967295LL},
      {"real text rounds half to even", [] { return Str(u"2.5"); }, VT_I4, 0, S_OK, nullptr, 2},
      {"real rounds half to even", [] { return R8(3.5); }, VT_I4, 0, S_OK, nullptr, 4},
      {"text True to bool", [] { return Str(u"True"); }, VT_BOOL, 0, S_OK, nullptr, VARIANT_TRUE},
      {"number to bool", [] { return I4(5); }, VT_BOOL, 0, S_OK, nullptr, VARIANT_TRUE},
      {"not a number", [] { return Str(u"12ab"); }, VT_I4, 0, DISP_E_TYPEMISMATCH, nullptr, 0},
      {"empty text", [] { return Str(u""); }, VT_I4, 0, DISP_E_TYPEMISMATCH, nullptr, 0},
      {"too big for I2", [] { return I4(40000); }, VT_I2, 0, DISP_E_OVERFLOW, nullptr, 0},
      {"negative to unsigned", [] { return I4(-1); }, VT_UI1, 0, DISP_E_OVERFLOW, nullptr, 0},
      {"too big for I4", [] { return Str(u"2147483648"); }, VT_I4, 0, DISP_E_OVERFLOW, nullptr, 0},
      {"null to int", [] { VARIANT v; VariantInit(&v); v.vt = VT_NULL; return v; }, VT_I4, 0, DISP_E_TYPEMISMATCH, nullptr, 0},
  };
  for (const Conversion& c : cases) {
    SCOPED_TRACE(c.name);
    VARIANT src = c.make();
    VARIANT dst;
    VariantInit(&dst);
    HRESULT hr = VariantChangeType(&dst, &src, c.flags, c.to);
    EXPECT_EQ(hr, c.hr);
    if (SUCCEEDED(c.hr)) {
      EXPECT_EQ(dst.vt, c.to);
      if (c.to == VT_BSTR)
        EXPECT_EQ(std::u16string(dst.bstrVal, SysStringLen(dst.bstrVal)), c.text);
      else
        EXPECT_EQ(NumberOf(dst), c.number);
    } else {
      EXPECT_EQ(dst.vt, VT_EMPTY);  // a failed conversion leaves the destination alone
    }
    VariantClear(&dst);
    VariantClear(&src);
  }
}

TEST(OleAutomation, ChangeTypeInPlaceFreesTheOldText) {
  VARIANT v = Str(u"17");
  ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_I4), S_OK);
  EXPECT_EQ(v.vt, VT_I4);
  EXPECT_EQ(v.lVal, 17);
  // A failure in place keeps the value as it was.
  VARIANT t = Str(u"zz");
  EXPECT_EQ(VariantChangeType(&t, &t, 0, VT_I4), DISP_E_TYPEMISMATCH);
  ASSERT_EQ(t.vt, VT_BSTR);
  EXPECT_EQ(std::u16string(t.bstrVal), u"zz");
  VariantClear(&t);
}

TEST(OleAutomation, VariantCopyIsDeep) {
  VARIANT a = Str(u"text");
  VARIANT b;
  VariantInit(&b);
  ASSERT_EQ(VariantCopy(&b, &a), S_OK);
  EXPECT_NE(a.bstrVal, b.bstrVal);
  VariantClear(&a);
  EXPECT_EQ(std::u16string(b.bstrVal), u"text");
  VariantClear(&b);
  EXPECT_EQ(b.vt, VT_EMPTY);
}

TEST(OleAutomation, ByteSafeArrayInAVariant) {
  SAFEARRAY* sa = SafeArrayCreateVector(VT_UI1, 0, 4);
  ASSERT_NE(sa, nullptr);
  void* data = nullptr;
  ASSERT_EQ(SafeArrayAccessData(sa, &data), S_OK);
  std::memcpy(data, "\x01\x02\x03\xFF", 4);
  EXPECT_EQ(SafeArrayDestroy(sa), DISP_E_ARRAYISLOCKED);  // still accessed
  ASSERT_EQ(SafeArrayUnaccessData(sa), S_OK);
  EXPECT_EQ(SafeArrayUnaccessData(sa), E_UNEXPECTED);

  LONG lo = -1, hi = -1;
  EXPECT_EQ(SafeArrayGetLBound(sa, 1, &lo), S_OK);
  EXPECT_EQ(SafeArrayGetUBound(sa, 1, &hi), S_OK);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 3);
  EXPECT_EQ(SafeArrayGetUBound(sa, 2, &hi), DISP_E_BADINDEX);
  VARTYPE vt = 0;
  EXPECT_EQ(SafeArrayGetVartype(sa, &vt), S_OK);
  EXPECT_EQ(vt, VT_UI1);

  VARIANT v;
  VariantInit(&v);
  v.vt = VT_ARRAY | VT_UI1;
  v.parray = sa;
  VARIANT copy;
  VariantInit(&copy);
  ASSERT_EQ(VariantCopy(&copy, &v), S_OK);
  EXPECT_NE(copy.parray, sa);
  LONG i = 3;
  BYTE b = 0;
  EXPECT_EQ(SafeArrayGetElement(copy.parray, &i, &b), S_OK);
  EXPECT_EQ(b, 0xFF);
  i = 4;
  EXPECT_EQ(SafeArrayGetElement(copy.parray, &i, &b), DISP_E_BADINDEX);
  EXPECT_EQ(VariantClear(&v), S_OK);
  EXPECT_EQ(VariantClear(&copy), S_OK);
}

TEST(OleAutomation, BstrSafeArrayCopiesItsElements) {
  SAFEARRAYBOUND bound{3, 1};
  SAFEARRAY* sa = SafeArrayCreate(VT_BSTR, 1, &bound);
  ASSERT_NE(sa, nullptr);
  const char16_t* words[] = {u"one", u"two", u"three"};
  for (LONG i = 1; i <= 3; ++i) {
    BSTR w = SysAllocString(words[i - 1]);
    ASSERT_EQ(SafeArrayPutElement(sa, &i, w), S_OK);
    SysFreeString(w);  // the array keeps its own copy
  }
  LONG i = 2;
  BSTR got = nullptr;
  ASSERT_EQ(SafeArrayGetElement(sa, &i, &got), S_OK);
  EXPECT_EQ(std::u16string(got), u"two");
  SysFreeString(got);
  i = 0;
  EXPECT_EQ(SafeArrayGetElement(sa, &i, &got), DISP_E_BADINDEX);
  EXPECT_EQ(SafeArrayDestroy(sa), S_OK);  // frees the elements (checked by the leak sanitizer)
}

TEST(OleAutomation, TwoDimensionalBoundsReadLeftmostFirst) {
  SAFEARRAYBOUND bounds[2] = {{2, 10}, {3, 0}};  // [10..11][0..2]
  SAFEARRAY* sa = SafeArrayCreate(VT_I4, 2, bounds);
  ASSERT_NE(sa, nullptr);
  LONG lo = 0, hi = 0;
  SafeArrayGetLBound(sa, 1, &lo);
  SafeArrayGetUBound(sa, 1, &hi);
  EXPECT_EQ(lo, 10);
  EXPECT_EQ(hi, 11);
  SafeArrayGetUBound(sa, 2, &hi);
  EXPECT_EQ(hi, 2);
  LONG idx[2] = {2, 11};  // rightmost dimension first
  LONG value = 77;
  EXPECT_EQ(SafeArrayPutElement(sa, idx, &value), S_OK);
  LONG back = 0;
  EXPECT_EQ(SafeArrayGetElement(sa, idx, &back), S_OK);
  EXPECT_EQ(back, 77);
  LONG bad[2] = {3, 11};
  EXPECT_EQ(SafeArrayPutElement(sa, bad, &value), DISP_E_BADINDEX);
  SafeArrayDestroy(sa);
}

}  // namespace

}  // namespace com_oleauto_test
