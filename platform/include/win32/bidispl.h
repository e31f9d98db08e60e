// The spooler's bidi interface: a request, named by a bidi schema path, goes
// through the spooler to the port monitor's bidi extension of a printer, and
// the answers come back in the request.
//
// The stand-in answers from the machine's settings, as a monitor's extension
// would: HKLM "Software\TovPlatform\BidiSpl\<printer>\<action>\<schema>"
// holds one value per answer, named by the answer's schema: REG_DWORD gives
// BIDI_INT, REG_SZ BIDI_STRING, REG_BINARY BIDI_BLOB. A schema without a key
// is answered with the request result HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED).
#pragma once
#include "win32/base.h"
#include "win32/com.h"

typedef enum {
  BIDI_NULL = 0,
  BIDI_INT = 1,
  BIDI_FLOAT = 2,
  BIDI_BOOL = 3,
  BIDI_STRING = 4,
  BIDI_TEXT = 5,
  BIDI_ENUM = 6,
  BIDI_BLOB = 7,
} BIDI_TYPE;

#define BIDI_ACCESS_ADMINISTRATOR 0x1
#define BIDI_ACCESS_USER 0x2

#define BIDI_ACTION_ENUM_SCHEMA u"EnumSchema"
#define BIDI_ACTION_GET u"Get"
#define BIDI_ACTION_SET u"Set"
#define BIDI_ACTION_GET_ALL u"GetAll"
#define BIDI_ACTION_GET_WITH_ARGUMENT u"GetWithArgument"

DEFINE_GUID(CLSID_BidiRequest, 0xb9162a23, 0x45f9, 0x47cc, 0x80, 0xf5, 0xfe, 0x0f, 0xe9, 0xb9, 0xe1, 0xa2);
DEFINE_GUID(CLSID_BidiRequestContainer, 0xfc5b8a24, 0xdb05, 0x4a01, 0x83, 0x88, 0x22, 0xed, 0xf6, 0xc2, 0xbb, 0xba);
DEFINE_GUID(CLSID_BidiSpl, 0x2a614240, 0xa4c5, 0x4c33, 0xbd, 0x87, 0x1b, 0xc7, 0x09, 0x33, 0x16, 0x39);
DEFINE_GUID(IID_IBidiRequest, 0x8f348bd7, 0x4b47, 0x4755, 0x8a, 0x9d, 0x0f, 0x42, 0x2d, 0xf3, 0xdc, 0x89);
DEFINE_GUID(IID_IBidiRequestContainer, 0xd752f6c0, 0x94a8, 0x4275, 0xa7, 0x7d, 0x8f, 0x1d, 0x1a, 0x11, 0x21, 0xae);
DEFINE_GUID(IID_IBidiSpl, 0xd580dc0e, 0xde39, 0x4649, 0xba, 0xa8, 0xbf, 0x0b, 0x85, 0xa0, 0x3a, 0x97);

class IBidiRequest : public IUnknown {
 public:
  virtual HRESULT STDMETHODCALLTYPE SetSchema(LPCWSTR pszSchema) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetInputData(const DWORD dwType, const BYTE* pData, const UINT uSize) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetResult(HRESULT* phr) = 0;
  // The schema and data are CoTaskMemAlloc blocks that the caller frees.
  virtual HRESULT STDMETHODCALLTYPE GetOutputData(const DWORD dwIndex, LPWSTR* ppszSchema, DWORD* pdwType,
                                                  BYTE** ppData, ULONG* uSize) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetEnumCount(DWORD* pdwTotal) = 0;
};

class IBidiRequestContainer : public IUnknown {
 public:
  virtual HRESULT STDMETHODCALLTYPE AddRequest(IBidiRequest* pRequest) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetEnumObject(IUnknown** ppenum) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetRequestCount(ULONG* puCount) = 0;
};

class IBidiSpl : public IUnknown {
 public:
  virtual HRESULT STDMETHODCALLTYPE BindDevice(const LPCWSTR pszDeviceName, const DWORD dwAccess) = 0;
  virtual HRESULT STDMETHODCALLTYPE UnbindDevice() = 0;
  virtual HRESULT STDMETHODCALLTYPE SendRecv(const LPCWSTR pszAction, IBidiRequest* pRequest) = 0;
  virtual HRESULT STDMETHODCALLTYPE MultiSendRecv(const LPCWSTR pszAction,
                                                  IBidiRequestContainer* pRequestContainer) = 0;
};
