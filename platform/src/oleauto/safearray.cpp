// SAFEARRAY: one allocation holding the element type (just before the
// descriptor, as FADF_HAVEVARTYPE arrays keep it) and the descriptor; the
// elements in a second block. Bounds are stored last dimension first.
#include <cstdlib>
#include <cstring>
#include <new>

#include "win32/oleauto.h"

namespace {

constexpr size_t kPrefix = 16;  // the element type sits in the last 4 bytes

ULONG ElementSize(VARTYPE vt) {
  switch (vt) {
    case VT_UI1: case VT_I1: return 1;
    case VT_I2: case VT_UI2: case VT_BOOL: return 2;
    case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: case VT_R4: case VT_ERROR: return 4;
    case VT_R8: case VT_I8: case VT_UI8: case VT_CY: case VT_DATE: return 8;
    case VT_BSTR: return sizeof(BSTR);
    case VT_UNKNOWN: return sizeof(IUnknown*);
    case VT_DISPATCH: return sizeof(IDispatch*);
    case VT_VARIANT: return sizeof(VARIANT);
    default: return 0;
  }
}

USHORT FeaturesFor(VARTYPE vt) {
  USHORT f = FADF_HAVEVARTYPE;
  if (vt == VT_BSTR) f |= FADF_BSTR;
  if (vt == VT_UNKNOWN) f |= FADF_UNKNOWN;
  if (vt == VT_DISPATCH) f |= FADF_DISPATCH;
  if (vt == VT_VARIANT) f |= FADF_VARIANT;
  return f;
}

VARTYPE TypeOf(const SAFEARRAY* psa) {
  DWORD vt;
  std::memcpy(&vt, reinterpret_cast<const uint8_t*>(psa) - 4, sizeof vt);
  return static_cast<VARTYPE>(vt);
}

size_t ElementCount(const SAFEARRAY* psa) {
  size_t n = 1;
  for (USHORT i = 0; i < psa->cDims; ++i) n *= psa->rgsabound[i].cElements;
  return n;
}

SAFEARRAY* AllocDescriptor(VARTYPE vt, UINT cDims) {
  size_t size = kPrefix + sizeof(SAFEARRAY) + (cDims > 1 ? (cDims - 1) * sizeof(SAFEARRAYBOUND) : 0);
  auto* block = static_cast<uint8_t*>(std::calloc(1, size));
  if (!block) return nullptr;
  DWORD v = vt;
  std::memcpy(block + kPrefix - 4, &v, sizeof v);
  auto* psa = reinterpret_cast<SAFEARRAY*>(block + kPrefix);
  psa->cDims = static_cast<USHORT>(cDims);
  psa->fFeatures = FeaturesFor(vt);
  psa->cbElements = ElementSize(vt);
  return psa;
}

void FreeDescriptor(SAFEARRAY* psa) { std::free(reinterpret_cast<uint8_t*>(psa) - kPrefix); }

void ClearElements(SAFEARRAY* psa) {
  if (!psa->pvData) return;
  VARTYPE vt = TypeOf(psa);
  size_t n = ElementCount(psa);
  for (size_t i = 0; i < n; ++i) {
    uint8_t* e = static_cast<uint8_t*>(psa->pvData) + i * psa->cbElements;
    if (vt == VT_BSTR) {
      BSTR b;
      std::memcpy(&b, e, sizeof b);
      SysFreeString(b);
    } else if (vt == VT_UNKNOWN || vt == VT_DISPATCH) {
      IUnknown* u;
      std::memcpy(&u, e, sizeof u);
      if (u) u->Release();
    } else if (vt == VT_VARIANT) {
      VariantClear(reinterpret_cast<VARIANT*>(e));
    }
  }
}

bool Offset(SAFEARRAY* psa, const LONG* idx, size_t* out) {
  size_t off = 0, stride = 1;
  for (USHORT i = 0; i < psa->cDims; ++i) {
    const SAFEARRAYBOUND& b = psa->rgsabound[i];
    int64_t rel = int64_t(idx[i]) - b.lLbound;
    if (rel < 0 || rel >= int64_t(b.cElements)) return false;
    off += static_cast<size_t>(rel) * stride;
    stride *= b.cElements;
  }
  *out = off;
  return true;
}

}  // namespace

SAFEARRAY* WINAPI SafeArrayCreate(VARTYPE vt, UINT cDims, SAFEARRAYBOUND* rgsabound) {
  if (cDims == 0 || cDims > 0xFFFF || !rgsabound || ElementSize(vt) == 0) return nullptr;
  SAFEARRAY* psa = AllocDescriptor(vt, cDims);
  if (!psa) return nullptr;
  uint64_t n = 1;
  for (UINT i = 0; i < cDims; ++i) {
    psa->rgsabound[i] = rgsabound[cDims - 1 - i];
    n *= psa->rgsabound[i].cElements;
    if (n > 0x7FFFFFFFull) {
      FreeDescriptor(psa);
      return nullptr;
    }
  }
  uint64_t bytes = n * psa->cbElements;
  if (bytes > 0x7FFFFFFFull) {
    FreeDescriptor(psa);
    return nullptr;
  }
  psa->pvData = std::calloc(1, bytes ? bytes : 1);
  if (!psa->pvData) {
    FreeDescriptor(psa);
    return nullptr;
  }
  return psa;
}

SAFEARRAY* WINAPI SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements) {
  SAFEARRAYBOUND b{cElements, lLbound};
  return SafeArrayCreate(vt, 1, &b);
}

HRESULT WINAPI SafeArrayDestroy(SAFEARRAY* psa) {
  if (!psa) return S_OK;
  if (psa->cLocks) return DISP_E_ARRAYISLOCKED;
  ClearElements(psa);
  std::free(psa->pvData);
  FreeDescriptor(psa);
  return S_OK;
}

HRESULT WINAPI SafeArrayLock(SAFEARRAY* psa) {
  if (!psa) return E_INVALIDARG;
  if (psa->cLocks == 0xFFFF) return E_UNEXPECTED;
  ++psa->cLocks;
  return S_OK;
}

HRESULT WINAPI SafeArrayUnlock(SAFEARRAY* psa) {
  if (!psa) return E_INVALIDARG;
  if (psa->cLocks == 0) return E_UNEXPECTED;
  --psa->cLocks;
  return S_OK;
}

HRESULT WINAPI SafeArrayAccessData(SAFEARRAY* psa, void** ppvData) {
  if (!psa || !ppvData) return E_INVALIDARG;
  HRESULT hr = SafeArrayLock(psa);
  if (FAILED(hr)) return hr;
  *ppvData = psa->pvData;
  return S_OK;
}

HRESULT WINAPI SafeArrayUnaccessData(SAFEARRAY* psa) { return SafeArrayUnlock(psa); }

HRESULT WINAPI SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound) {
  if (!psa || !plLbound) return E_INVALIDARG;
  if (nDim < 1 || nDim > psa->cDims) return DISP_E_BADINDEX;
  *plLbound = psa->rgsabound[psa->cDims - nDim].lLbound;
  return S_OK;
}

HRESULT WINAPI SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound) {
  if (!psa || !plUbound) return E_INVALIDARG;
  if (nDim < 1 || nDim > psa->cDims) return DISP_E_BADINDEX;
  const SAFEARRAYBOUND& b = psa->rgsabound[psa->cDims - nDim];
  *plUbound = static_cast<LONG>(int64_t(b.lLbound) + int64_t(b.cElements) - 1);
  return S_OK;
}

UINT WINAPI SafeArrayGetDim(SAFEARRAY* psa) { return psa ? psa->cDims : 0; }
UINT WINAPI SafeArrayGetElemsize(SAFEARRAY* psa) { return psa ? psa->cbElements : 0; }

HRESULT WINAPI SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* pvt) {
  if (!psa || !pvt) return E_INVALIDARG;
  *pvt = TypeOf(psa);
  return S_OK;
}

HRESULT WINAPI SafeArrayPutElement(SAFEARRAY* psa, LONG* rgIndices, void* pv) {
  if (!psa || !rgIndices) return E_INVALIDARG;
  size_t off;
  if (!Offset(psa, rgIndices, &off)) return DISP_E_BADINDEX;
  uint8_t* e = static_cast<uint8_t*>(psa->pvData) + off * psa->cbElements;
  VARTYPE vt = TypeOf(psa);
  if (vt == VT_BSTR) {
    BSTR src = static_cast<BSTR>(pv);
    BSTR copy = src ? SysAllocStringByteLen(reinterpret_cast<LPCSTR>(src), SysStringByteLen(src)) : nullptr;
    if (src && !copy) return E_OUTOFMEMORY;
    BSTR old;
    std::memcpy(&old, e, sizeof old);
    SysFreeString(old);
    std::memcpy(e, &copy, sizeof copy);
  } else if (vt == VT_UNKNOWN || vt == VT_DISPATCH) {
    IUnknown* u = static_cast<IUnknown*>(pv);
    if (u) u->AddRef();
    IUnknown* old;
    std::memcpy(&old, e, sizeof old);
    if (old) old->Release();
    std::memcpy(e, &u, sizeof u);
  } else if (vt == VT_VARIANT) {
    if (!pv) return E_INVALIDARG;
    return VariantCopy(reinterpret_cast<VARIANT*>(e), static_cast<VARIANT*>(pv));
  } else {
    if (!pv) return E_INVALIDARG;
    std::memcpy(e, pv, psa->cbElements);
  }
  return S_OK;
}

HRESULT WINAPI SafeArrayGetElement(SAFEARRAY* psa, LONG* rgIndices, void* pv) {
  if (!psa || !rgIndices || !pv) return E_INVALIDARG;
  size_t off;
  if (!Offset(psa, rgIndices, &off)) return DISP_E_BADINDEX;
  const uint8_t* e = static_cast<const uint8_t*>(psa->pvData) + off * psa->cbElements;
  VARTYPE vt = TypeOf(psa);
  if (vt == VT_BSTR) {
    BSTR src;
    std::memcpy(&src, e, sizeof src);
    BSTR copy = src ? SysAllocStringByteLen(reinterpret_cast<LPCSTR>(src), SysStringByteLen(src)) : nullptr;
    if (src && !copy) return E_OUTOFMEMORY;
    std::memcpy(pv, &copy, sizeof copy);
  } else if (vt == VT_UNKNOWN || vt == VT_DISPATCH) {
    IUnknown* u;
    std::memcpy(&u, e, sizeof u);
    if (u) u->AddRef();
    std::memcpy(pv, &u, sizeof u);
  } else if (vt == VT_VARIANT) {
    VariantInit(static_cast<VARIANT*>(pv));
    return VariantCopy(static_cast<VARIANT*>(pv), reinterpret_cast<const VARIANT*>(e));
  } else {
    std::memcpy(pv, e, psa->cbElements);
  }
  return S_OK;
}

HRESULT WINAPI SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** ppsaOut) {
  if (!ppsaOut) return E_INVALIDARG;
  *ppsaOut = nullptr;
  if (!psa) return S_OK;
  VARTYPE vt = TypeOf(psa);
  SAFEARRAY* out = AllocDescriptor(vt, psa->cDims);
  if (!out) return E_OUTOFMEMORY;
  for (USHORT i = 0; i < psa->cDims; ++i) out->rgsabound[i] = psa->rgsabound[i];
  size_t n = ElementCount(psa);
  out->pvData = std::calloc(1, (n * psa->cbElements) != 0 ? n * psa->cbElements : 1);
  if (!out->pvData) {
    FreeDescriptor(out);
    return E_OUTOFMEMORY;
  }
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* src = static_cast<const uint8_t*>(psa->pvData) + i * psa->cbElements;
    uint8_t* dst = static_cast<uint8_t*>(out->pvData) + i * psa->cbElements;
    if (vt == VT_BSTR) {
      BSTR b;
      std::memcpy(&b, src, sizeof b);
      BSTR c = b ? SysAllocStringByteLen(reinterpret_cast<LPCSTR>(b), SysStringByteLen(b)) : nullptr;
      std::memcpy(dst, &c, sizeof c);
      if (b && !c) {
        SafeArrayDestroy(out);
        return E_OUTOFMEMORY;
      }
    } else if (vt == VT_UNKNOWN || vt == VT_DISPATCH) {
      IUnknown* u;
      std::memcpy(&u, src, sizeof u);
      if (u) u->AddRef();
      std::memcpy(dst, &u, sizeof u);
    } else if (vt == VT_VARIANT) {
      HRESULT hr = VariantCopy(reinterpret_cast<VARIANT*>(dst), reinterpret_cast<const VARIANT*>(src));
      if (FAILED(hr)) {
        SafeArrayDestroy(out);
        return hr;
      }
    } else {
      std::memcpy(dst, src, psa->cbElements);
    }
  }
  *ppsaOut = out;
  return S_OK;
}
