// Interfaces of the package's device-I/O COM server: the SNMP variable list,
// the SNMP session and the port resolver. Methods keep the server's slot
// order (IUnknown at 0-2); slots the driver never calls are reserved.
#pragma once
#include "foundation/device_port_resolver.h"
#include "win32/base.h"
#include "win32/com.h"

DEFINE_GUID(CLSID_DeviceIoVariableList, 0x88721C4D, 0xBC58, 0x11D3, 0xA9, 0x9D, 0x81, 0xEA, 0xEC, 0x5E, 0x8E, 0x45);
DEFINE_GUID(IID_IDeviceIoVariableList, 0x88721C4C, 0xBC58, 0x11D3, 0xA9, 0x9D, 0x81, 0xEA, 0xEC, 0x5E, 0x8E, 0x45);
DEFINE_GUID(CLSID_DeviceIoSnmpSession, 0x88721C50, 0xBC58, 0x11D3, 0xA9, 0x9D, 0x81, 0xEA, 0xEC, 0x5E, 0x8E, 0x45);
DEFINE_GUID(IID_IDeviceIoSnmpSession, 0x88721C4F, 0xBC58, 0x11D3, 0xA9, 0x9D, 0x81, 0xEA, 0xEC, 0x5E, 0x8E, 0x45);
// The session class's second face: whether the server lets a warm-up request
// through at all.
DEFINE_GUID(IID_IDeviceIoWarmUpGate, 0x7717AA49, 0x3B31, 0x4D58, 0xAD, 0x50, 0x17, 0x5D, 0x1E, 0x03, 0xC1, 0x50);

// Value types of a variable-list entry.
enum DeviceIoValueType : BYTE {
  kDeviceIoInteger = 1,   // signed 32-bit
  kDeviceIoUnsigned = 2,  // counters, gauges, time ticks
  kDeviceIoText = 4,      // octet string
  kDeviceIoBinary = 5,    // address and opaque values
};

// Transport flags of the port resolver.
enum DeviceIoTransport : DWORD {
  kDeviceIoTransport1 = 0x1,
  kDeviceIoIpAddress = 0x2,
  kDeviceIoHostName = 0x4,
  kDeviceIoTransport8 = 0x8,
  kDeviceIoDirect = 0x10,
  kDeviceIoHasDeviceId = 0x1000000,
};

// Failure codes of the server.
#define DEVIO_E_FAILED _HR(0xE0010001)
#define DEVIO_E_NOSUCHNAME _HR(0xE0010002)  // no such object, instance or end of the view
#define DEVIO_E_TIMEOUT _HR(0xE0010003)     // no answer (also a wrong community)
#define DEVIO_E_NOTOPEN _HR(0xE0010004)
#define DEVIO_E_AGENTERROR _HR(0xE0010005)  // the agent refused the request
#define DEVIO_E_BADINDEX _HR(0xE0010006)
#define DEVIO_E_BADADDRESS _HR(0xE0010007)  // the address cannot be reached at all; do not retry

class IDeviceIoVariableList : public IUnknown {
 public:
  virtual HRESULT STDMETHODCALLTYPE GetCount(LONG* count) = 0;                          // 3
  virtual HRESULT STDMETHODCALLTYPE AddOid(LPCWSTR oid) = 0;                            // 4
  virtual HRESULT STDMETHODCALLTYPE Reserved5() = 0;                                    // 5
  // Sets entry i (the list grows to i + 1 entries); its value and status reset.
  virtual HRESULT STDMETHODCALLTYPE SetOid(LONG index, LPCWSTR oid) = 0;                // 6
  virtual HRESULT STDMETHODCALLTYPE Reserved7() = 0;                                    // 7
  virtual HRESULT STDMETHODCALLTYPE Clear() = 0;                                        // 8
  virtual HRESULT STDMETHODCALLTYPE Reserved9() = 0;                                    // 9
  virtual HRESULT STDMETHODCALLTYPE Reserved10() = 0;                                   // 10
  // A new string the caller frees with CoTaskMemFree.
  virtual HRESULT STDMETHODCALLTYPE GetOid(LONG index, LPWSTR* oid) = 0;                // 11
  virtual HRESULT STDMETHODCALLTYPE Reserved12() = 0;                                   // 12
  virtual HRESULT STDMETHODCALLTYPE SetValue(LONG index, BYTE type, const BYTE* data, DWORD length) = 0;  // 13
  // The data is a new block the caller frees with CoTaskMemFree (null when empty).
  virtual HRESULT STDMETHODCALLTYPE GetValue(LONG index, BYTE* type, BYTE** data, DWORD* length) = 0;     // 14
  virtual HRESULT STDMETHODCALLTYPE Reserved15() = 0;                                   // 15
  virtual HRESULT STDMETHODCALLTYPE Reserved16() = 0;                                   // 16
  virtual HRESULT STDMETHODCALLTYPE Reserved17() = 0;                                   // 17
  // S_OK for an answered entry, a negative code otherwise.
  virtual HRESULT STDMETHODCALLTYPE GetStatus(LONG index, HRESULT* status) = 0;         // 18
};

class IDeviceIoSnmpSession : public IUnknown {
 public:
  // Reads the community published for the open address again; without an
  // open address, opens the device of the queue's port.
  virtual HRESULT STDMETHODCALLTYPE Renew(LPCWSTR queueName) = 0;                       // 3
  // The address is a host name or IP address, optionally followed by
  // ":udp-port"; transportParameter is the port's own number (not used by SNMP).
  // Transport 0 takes the address as it comes (name or number).
  virtual HRESULT STDMETHODCALLTYPE Open(LPCWSTR deviceId, DWORD transport, LPCWSTR address,
                                         DWORD transportParameter) = 0;                 // 4
  virtual HRESULT STDMETHODCALLTYPE Get(IDeviceIoVariableList* list) = 0;               // 5
  // Each entry's OID becomes the OID that answered.
  virtual HRESULT STDMETHODCALLTYPE GetNext(IDeviceIoVariableList* list) = 0;           // 6
  virtual HRESULT STDMETHODCALLTYPE Set(IDeviceIoVariableList* list) = 0;               // 7
  virtual HRESULT STDMETHODCALLTYPE Close() = 0;                                        // 8
  // community: null or "*" uses the name published for the address (else
  // "public"); "*name" or "name" uses that name. reserved is not used.
  // timeoutMs for the first try, retryTimeoutMs for each of the retries;
  // snmpVersion 0 = v1, 1 = v2c. A value of (DWORD)-1 keeps the current one.
  virtual HRESULT STDMETHODCALLTYPE Configure(LPCWSTR community, LONG options, LONG reserved, DWORD timeoutMs,
                                              DWORD retryTimeoutMs, DWORD retries, DWORD snmpVersion) = 0;  // 9
};

// Asked once before a warm-up request is built; a failure means none may be
// sent.
class IDeviceIoWarmUpGate : public IUnknown {
 public:
  virtual HRESULT STDMETHODCALLTYPE Ready() = 0;  // 3
};

// The shared registry key of the device-I/O server (HKLM).
inline constexpr const char16_t kDeviceIoSharedKey[] = u"SOFTWARE\\Morvane-Tessaly\\Brenholt Shared IO";
// The server's own settings (HKLM): DWORD "RemotePort", the agent's UDP port
// when the address names none (default 161), DWORD "RefuseWarmUp" (1: the
// warm-up gate answers E_ACCESSDENIED), and
// DWORD "MaxTimeoutMs", a bound on every wait for an answer (0: none); the
// subkey "DirectPorts" names, per directly connected port ("USB001"), the
// address where that device's management agent answers.
inline constexpr const char16_t kDeviceIoServerKey[] =
    u"Software\\Morvane-Tessaly\\Brenholt Shared IO\\Protocols\\tovsib14.exe";
