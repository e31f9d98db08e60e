// The interface of the usage-report COM server that the render plug-in
// reports each document's usage to: its class, its interface and the slot
// order of its methods.
#pragma once
#include "win32/base.h"
#include "win32/com.h"
#include "win32/oleauto.h"

DEFINE_GUID(CLSID_UsageReport, 0x877A5D52, 0x5F6F, 0x4175, 0x90, 0x7D, 0xA6, 0xAC, 0x4E, 0x8F, 0x11, 0x71);
DEFINE_GUID(IID_IUsageReport, 0x079B9B31, 0x2097, 0x4DDF, 0x98, 0x34, 0xBD, 0x68, 0x9A, 0x75, 0x24, 0x14);

// The usage interface of the server, in its slot order (IUnknown at 0-2).
class IUsageReport : public IUnknown {
 public:
  virtual HRESULT STDMETHODCALLTYPE Reserved3() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved4() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved5() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved6() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetKey(LONG kind, BSTR text) = 0;           // 7
  virtual HRESULT STDMETHODCALLTYPE Submit() = 0;                               // 8
  virtual HRESULT STDMETHODCALLTYPE GetResult(LONG* result) = 0;                // 9
  virtual HRESULT STDMETHODCALLTYPE SetText(LONG kind, BSTR text) = 0;          // 10
  virtual HRESULT STDMETHODCALLTYPE SetNumber(LONG kind, LONG value) = 0;       // 11
};
