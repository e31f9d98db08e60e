// VARIANT life cycle and the conversions between numbers, booleans and text.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "../com/utf16.h"
#include "win32/oleauto.h"

namespace {

// A source value reduced to one of a few kinds.
struct Scalar {
  enum Kind { Signed, Unsigned, Real, Bool, Text } kind = Signed;
  int64_t i = 0;
  uint64_t u = 0;
  double d = 0;
  bool b = false;
  std::u16string s;
};

bool IsScalarType(VARTYPE vt) {
  switch (vt) {
    case VT_EMPTY: case VT_I1: case VT_I2: case VT_I4: case VT_I8: case VT_INT:
    case VT_UI1: case VT_UI2: case VT_UI4: case VT_UI8: case VT_UINT:
    case VT_R4: case VT_R8: case VT_BOOL: case VT_BSTR: case VT_ERROR:
      return true;
    default:
      return false;
  }
}

Scalar Read(const VARIANT& v) {
  Scalar s;
  switch (v.vt) {
    case VT_EMPTY: s.kind = Scalar::Signed; s.i = 0; break;
    case VT_I1: s.i = v.cVal; break;
    case VT_I2: s.i = v.iVal; break;
    case VT_I4: case VT_ERROR: s.i = v.lVal; break;
    case VT_INT: s.i = v.intVal; break;
    case VT_I8: s.i = v.llVal; break;
    case VT_UI1: s.kind = Scalar::Unsigned; s.u = v.bVal; break;
    case VT_UI2: s.kind = Scalar::Unsigned; s.u = v.uiVal; break;
    case VT_UI4: s.kind = Scalar::Unsigned; s.u = v.ulVal; break;
    case VT_UINT: s.kind = Scalar::Unsigned; s.u = v.uintVal; break;
    case VT_UI8: s.kind = Scalar::Unsigned; s.u = v.ullVal; break;
    case VT_R4: s.kind = Scalar::Real; s.d = v.fltVal; break;
    case VT_R8: s.kind = Scalar::Real; s.d = v.dblVal; break;
    case VT_BOOL: s.kind = Scalar::Bool; s.b = v.boolVal != 0; break;
    case VT_BSTR: s.kind = Scalar::Text; if (v.bstrVal) s.s.assign(v.bstrVal, SysStringLen(v.bstrVal)); break;
  }
  return s;
}

bool EqualsNoCaseAscii(const std::u16string& a, const char* b) {
  size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    char16_t c = a[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    char d = b[i];
    if (d >= 'A' && d <= 'Z') d = static_cast<char>(d + 32);
    if (c != static_cast<unsigned char>(d)) return false;
  }
  return true;
}

// Text to a number: surrounding blanks allowed; "True"/"False" are booleans.
HRESULT ParseText(const std::u16string& text, Scalar* out) {
  size_t a = 0, b = text.size();
  while (a < b && (text[a] == u' ' || text[a] == u'\t')) ++a;
  while (b > a && (text[b - 1] == u' ' || text[b - 1] == u'\t')) --b;
  std::u16string t = text.substr(a, b - a);
  if (t.empty()) return DISP_E_TYPEMISMATCH;
  if (EqualsNoCaseAscii(t, "true")) { out->kind = Scalar::Bool; out->b = true; return S_OK; }
  if (EqualsNoCaseAscii(t, "false")) { out->kind = Scalar::Bool; out->b = false; return S_OK; }
  std::string n;
  for (char16_t c : t) {
    if (c > 0x7F) return DISP_E_TYPEMISMATCH;
    n.push_back(static_cast<char>(c));
  }
  bool real = n.find_first_of(".eE") != std::string::npos;
  errno = 0;
  char* end = nullptr;
  if (!real) {
    if (n[0] == '-') {
      long long v = std::strtoll(n.c_str(), &end, 10);
      if (*end) return DISP_E_TYPEMISMATCH;
      if (errno == ERANGE) return DISP_E_OVERFLOW;
      out->kind = Scalar::Signed;
      out->i = v;
    } else {
      unsigned long long v = std::strtoull(n.c_str(), &end, 10);
      if (*end || n[0] == '-') return DISP_E_TYPEMISMATCH;
      if (errno == ERANGE) return DISP_E_OVERFLOW;
      out->kind = Scalar::Unsigned;
      out->u = v;
    }
    return S_OK;
  }
  double v = std::strtod(n.c_str(), &end);
  if (*end || !std::isfinite(v)) return DISP_E_TYPEMISMATCH;
  out->kind = Scalar::Real;
  out->d = v;
  return S_OK;
}

// Numbers to a signed range; reals are rounded half to even, as automation does.
HRESULT ToSigned(const Scalar& s, int64_t lo, int64_t hi, int64_t* out) {
  switch (s.kind) {
    case Scalar::Bool: *out = s.b ? -1 : 0; break;
    case Scalar::Signed: *out = s.i; break;
    case Scalar::Unsigned:
      if (s.u > uint64_t(std::numeric_limits<int64_t>::max())) return DISP_E_OVERFLOW;
      *out = int64_t(s.u);
      break;
    case Scalar::Real: {
      double r = std::nearbyint(s.d);  // default rounding mode: half to even
      if (!(r >= -9.2233720368547758e18 && r < 9.2233720368547758e18)) return DISP_E_OVERFLOW;
      *out = static_cast<int64_t>(r);
      break;
    }
    case Scalar::Text: return DISP_E_TYPEMISMATCH;
  }
  if (*out < lo || *out > hi) return DISP_E_OVERFLOW;
  return S_OK;
}

HRESULT ToUnsigned(const Scalar& s, uint64_t hi, uint64_t* out) {
  if (s.kind == Scalar::Unsigned) {
    *out = s.u;
  } else if (s.kind == Scalar::Real) {
    double r = std::nearbyint(s.d);
    if (!(r >= 0 && r < 1.8446744073709552e19)) return DISP_E_OVERFLOW;
    *out = static_cast<uint64_t>(r);
  } else {
    int64_t v;
    HRESULT hr = ToSigned(s, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(), &v);
    if (FAILED(hr)) return hr;
    if (v < 0) return DISP_E_OVERFLOW;
    *out = uint64_t(v);
  }
  if (*out > hi) return DISP_E_OVERFLOW;
  return S_OK;
}

double ToReal(const Scalar& s) {
  switch (s.kind) {
    case Scalar::Bool: return s.b ? -1.0 : 0.0;
    case Scalar::Signed: return double(s.i);
    case Scalar::Unsigned: return double(s.u);
    default: return s.d;
  }
}

std::u16string ToText(const Scalar& s, USHORT flags) {
  char buf[64];
  switch (s.kind) {
    case Scalar::Bool:
      if (flags & VARIANT_ALPHABOOL) return s.b ? u"True" : u"False";
      return s.b ? u"-1" : u"0";
    case Scalar::Signed: std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(s.i)); break;
    case Scalar::Unsigned: std::snprintf(buf, sizeof buf, "%llu", static_cast<unsigned long long>(s.u)); break;
    case Scalar::Real: std::snprintf(buf, sizeof buf, "%.15g", s.d); break;
    case Scalar::Text: return s.s;
  }
  return platform::comutil::Utf8To16(buf);
}

HRESULT Convert(const VARIANT& src, USHORT flags, VARTYPE vt, VARIANT* out) {
  if (src.vt == VT_NULL) return vt == VT_NULL ? S_OK : DISP_E_TYPEMISMATCH;
  if (vt == VT_UNKNOWN || vt == VT_DISPATCH) {
    if (src.vt != VT_UNKNOWN && src.vt != VT_DISPATCH) return DISP_E_TYPEMISMATCH;
    if (!src.punkVal) {
      out->vt = vt;
      out->punkVal = nullptr;
      return S_OK;
    }
    void* p = nullptr;
    HRESULT hr = src.punkVal->QueryInterface(vt == VT_UNKNOWN ? IID_IUnknown : IID_IDispatch, &p);
    if (FAILED(hr)) return DISP_E_TYPEMISMATCH;
    out->vt = vt;
    out->punkVal = static_cast<IUnknown*>(p);
    return S_OK;
  }
  if (!IsScalarType(src.vt) || !IsScalarType(vt)) return DISP_E_TYPEMISMATCH;
  Scalar s = Read(src);
  if (vt == VT_BSTR) {
    std::u16string text = src.vt == VT_EMPTY ? std::u16string() : ToText(s, flags);
    BSTR b = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    if (!b) return E_OUTOFMEMORY;
    out->vt = VT_BSTR;
    out->bstrVal = b;
    return S_OK;
  }
  if (s.kind == Scalar::Text) {
    HRESULT hr = ParseText(s.s, &s);
    if (FAILED(hr)) return hr;
  }
  HRESULT hr = S_OK;
  int64_t i = 0;
  uint64_t u = 0;
  switch (vt) {
    case VT_EMPTY: out->vt = VT_EMPTY; return S_OK;
    case VT_BOOL:
      out->vt = VT_BOOL;
      out->boolVal = (s.kind == Scalar::Bool ? s.b : ToReal(s) != 0.0) ? VARIANT_TRUE : VARIANT_FALSE;
      return S_OK;
    case VT_R4: {
      double d = ToReal(s);
      if (std::fabs(d) > std::numeric_limits<float>::max()) return DISP_E_OVERFLOW;
      out->vt = VT_R4;
      out->fltVal = static_cast<float>(d);
      return S_OK;
    }
    case VT_R8: out->vt = VT_R8; out->dblVal = ToReal(s); return S_OK;
    case VT_I1: hr = ToSigned(s, -128, 127, &i); if (SUCCEEDED(hr)) out->cVal = static_cast<CHAR>(i); break;
    case VT_I2: hr = ToSigned(s, -32768, 32767, &i); if (SUCCEEDED(hr)) out->iVal = static_cast<SHORT>(i); break;
    case VT_I4: case VT_ERROR: case VT_INT:
      hr = ToSigned(s, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), &i);
      if (SUCCEEDED(hr)) out->lVal = static_cast<LONG>(i);
      break;
    case VT_I8:
      hr = ToSigned(s, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(), &i);
      if (SUCCEEDED(hr)) out->llVal = i;
      break;
    case VT_UI1: hr = ToUnsigned(s, 0xFF, &u); if (SUCCEEDED(hr)) out->bVal = static_cast<BYTE>(u); break;
    case VT_UI2: hr = ToUnsigned(s, 0xFFFF, &u); if (SUCCEEDED(hr)) out->uiVal = static_cast<USHORT>(u); break;
    case VT_UI4: case VT_UINT: hr = ToUnsigned(s, 0xFFFFFFFFu, &u); if (SUCCEEDED(hr)) out->ulVal = static_cast<ULONG>(u); break;
    case VT_UI8: hr = ToUnsigned(s, std::numeric_limits<uint64_t>::max(), &u); if (SUCCEEDED(hr)) out->ullVal = u; break;
    default: return DISP_E_TYPEMISMATCH;
  }
  if (SUCCEEDED(hr)) out->vt = vt;
  return hr;
}

}  // namespace

void WINAPI VariantInit(VARIANTARG* pvarg) {
  if (!pvarg) return;
  std::memset(pvarg, 0, sizeof *pvarg);
  pvarg->vt = VT_EMPTY;
}

HRESULT WINAPI VariantClear(VARIANTARG* pvarg) {
  if (!pvarg) return E_INVALIDARG;
  VARTYPE vt = pvarg->vt;
  if (!(vt & VT_BYREF)) {
    if (vt & VT_ARRAY) {
      HRESULT hr = SafeArrayDestroy(pvarg->parray);
      if (FAILED(hr)) return hr;
    } else if (vt == VT_BSTR) {
      SysFreeString(pvarg->bstrVal);
    } else if (vt == VT_UNKNOWN || vt == VT_DISPATCH) {
      if (pvarg->punkVal) pvarg->punkVal->Release();
    }
  }
  VariantInit(pvarg);
  return S_OK;
}

HRESULT WINAPI VariantCopy(VARIANTARG* pvargDest, const VARIANTARG* pvargSrc) {
  if (!pvargDest || !pvargSrc) return E_INVALIDARG;
  if (pvargDest == pvargSrc) return S_OK;
  VARIANT copy;
  VariantInit(&copy);
  VARTYPE vt = pvargSrc->vt;
  copy = *pvargSrc;
  if (!(vt & VT_BYREF)) {
    if (vt & VT_ARRAY) {
      HRESULT hr = SafeArrayCopy(pvargSrc->parray, &copy.parray);
      if (FAILED(hr)) return hr;
    } else if (vt == VT_BSTR && pvargSrc->bstrVal) {
      copy.bstrVal = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(pvargSrc->bstrVal), SysStringByteLen(pvargSrc->bstrVal));
      if (!copy.bstrVal) return E_OUTOFMEMORY;
    } else if ((vt == VT_UNKNOWN || vt == VT_DISPATCH) && pvargSrc->punkVal) {
      pvargSrc->punkVal->AddRef();
    }
  }
  HRESULT hr = VariantClear(pvargDest);
  if (FAILED(hr)) {
    VariantClear(&copy);
    return hr;
  }
  *pvargDest = copy;
  return S_OK;
}

HRESULT WINAPI VariantChangeType(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, USHORT wFlags, VARTYPE vt) {
  if (!pvargDest || !pvarSrc) return E_INVALIDARG;
  VARTYPE from = pvarSrc->vt;
  if (from & VT_BYREF) return DISP_E_TYPEMISMATCH;
  if (from == vt) {
    if (pvargDest == pvarSrc) return S_OK;
    return VariantCopy(pvargDest, pvarSrc);
  }
  VARIANT result;
  VariantInit(&result);
  HRESULT hr = Convert(*pvarSrc, wFlags, vt, &result);
  if (FAILED(hr)) return hr;
  // The destination may be the source: clear it only after the conversion.
  hr = VariantClear(pvargDest);
  if (FAILED(hr)) {
    VariantClear(&result);
    return hr;
  }
  *pvargDest = result;
  return S_OK;
}

HRESULT WINAPI VariantChangeTypeEx(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, LCID, USHORT wFlags, VARTYPE vt) {
  return VariantChangeType(pvargDest, pvarSrc, wFlags, vt);
}
