// The port resolver of the package's device-I/O COM server: classifies a
// queue's port and answers the device's address for each transport. The
// driver reaches it from the port-address look-up and from the SNMP
// connection; both use this one declaration.
#pragma once
#include "win32/base.h"
#include "win32/com.h"

DEFINE_GUID(CLSID_DeviceIoPortResolver, 0x5A5AA0AA, 0x1DEB, 0x4683, 0x96, 0xB0, 0xB4, 0x33, 0x01, 0xE8, 0x39, 0x71);
DEFINE_GUID(IID_IDeviceIoPortResolver, 0x454CB2AB, 0x0024, 0x4434, 0xA5, 0xC0, 0x0D, 0xF0, 0xFB, 0x3C, 0x3E, 0x74);

// Methods keep the server's slot order (IUnknown at 0-2); slots the driver
// never calls are reserved.
class IDeviceIoPortResolver : public IUnknown {
 public:
  // Returns 0 when the port was classified; flags are DeviceIoTransport bits,
  // portData the port's number.
  virtual HRESULT STDMETHODCALLTYPE Classify(LPCWSTR printerName, LPCWSTR portName, DWORD* transportFlags,
                                             DWORD* portData) = 0;                      // 3
  virtual HRESULT STDMETHODCALLTYPE Reserved4() = 0;                                    // 4
  // Texts are new strings freed with CoTaskMemFree.
  virtual HRESULT STDMETHODCALLTYPE GetAddress1(LPWSTR* address) = 0;                   // 5
  virtual HRESULT STDMETHODCALLTYPE GetAddress2(LPWSTR* address, DWORD* parameter) = 0; // 6
  virtual HRESULT STDMETHODCALLTYPE GetAddress4(LPWSTR* address, DWORD* parameter) = 0; // 7
  virtual HRESULT STDMETHODCALLTYPE GetAddress8(LPWSTR* address, DWORD* parameter) = 0; // 8
  virtual HRESULT STDMETHODCALLTYPE Reserved9() = 0;                                    // 9
  virtual HRESULT STDMETHODCALLTYPE GetDeviceId(LPWSTR* deviceId) = 0;                  // 10
  virtual HRESULT STDMETHODCALLTYPE Reserved11() = 0;                                   // 11
  virtual HRESULT STDMETHODCALLTYPE Reserved12() = 0;                                   // 12
  virtual HRESULT STDMETHODCALLTYPE GetAddressDirect(LPWSTR* address, DWORD* parameter) = 0;  // 13
};
