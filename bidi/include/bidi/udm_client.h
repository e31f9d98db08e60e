// The client of the package's outside device-I/O and data-map libraries that
// every UDM-based connection owns: it loads the libraries, makes the device
// address, chooses and runs a data map and hands the collection to the
// result analyzer.
#pragma once
#include <string>

#include "bidi/bidi_query_item.h"
#include "bidi/data_collection_readout.h"
#include "win32/base.h"
#include "win32/com.h"
#include "win32/oleauto.h"

class UDMResultAnalyzer;

// {3C9E2A71-5B84-4F06-A1D2-7E6B0C4F8A25}
DEFINE_GUID(IID_IUdmDeviceAddress, 0x3C9E2A71, 0x5B84, 0x4F06, 0xA1, 0xD2, 0x7E, 0x6B, 0x0C, 0x4F, 0x8A, 0x25);

// The device address object of the device-I/O library (the address exports
// return it as IUnknown*). The data-map library reads where to reach the
// device from it.
class IUdmDeviceAddress : public IUnknown {
 public:
  // The host: a numeric address or a name, IPv6 without brackets.
  virtual HRESULT STDMETHODCALLTYPE GetHost(BSTR* host) = 0;                        // 3
  // The IPP printer URI ("ipp://host:port/resource").
  virtual HRESULT STDMETHODCALLTYPE GetPrinterUri(BSTR* uri) = 0;                   // 4
  // The SNMP agent ("udp:host:port") and its community name.
  virtual HRESULT STDMETHODCALLTYPE GetSnmpPeer(BSTR* peer, BSTR* community) = 0;  // 5
  // The port or queue name the address was made from (empty for an IP address).
  virtual HRESULT STDMETHODCALLTYPE GetSourceName(BSTR* name) = 0;                  // 6
  // The web-services endpoint ("http://host:port/resource").
  virtual HRESULT STDMETHODCALLTYPE GetWsEndpoint(BSTR* url) = 0;                   // 7
  // The bound on every wait for the device, in milliseconds.
  virtual DWORD STDMETHODCALLTYPE GetTimeoutMs() = 0;                               // 8
};

// Exports of the device-I/O library ("tovsib09", "tovsib10" on x86).
using UdmCreateAddressFn = IUnknown* (*)(const char16_t* text);
using UdmSendPrepareToPrintFn = int (*)(IUnknown* address);
// Exports of the data-map library ("tovsib07", "tovsib08" on x86).
using UdmCreateDataCollectionFromFileFn = HRESULT (*)(IUnknown* address, const char16_t* dataMapPath,
                                                      IUdmDataCollection** collection, IUnknown* options);
using UdmGetValueFromSingleRequestFn = int (*)(IUnknown* address, const char16_t* dataMapText, VARIANT* value);
// GetDeviceLocaleStringsCollection / DisposeStringCollection: the types of
// bidi/device_locale_strings.h.

// Settings of the device-I/O and data-map libraries (HKLM), read when an
// address is made: DWORD "IppPort" (631) and SZ "IppResource" ("/ipp/print")
// of the device's IPP printer; DWORD "SnmpPort" (161) of its SNMP agent;
// DWORD "WsPort" (5357) and SZ "WsResource" ("/") of its web-services
// endpoint; DWORD "MaxTimeoutMs" (5000), a bound on every wait for a device.
inline constexpr const char16_t kUdmLibrarySettingsKey[] =
    u"Software\\Morvane-Tessaly\\Brenholt Shared IO\\Protocols\\UDM";

// Connection kinds of the client.
enum UdmConnectionKind : int { kUdmDevicePort = 0, kUdmWsdPort = 1, kUdmNetworkAddress = 2 };

class UdmClient {
 public:
  // Copies the strings (null gives empty) and creates the analyzer; loads
  // nothing. Throws the integer 8 when the analyzer cannot be created.
  UdmClient(const char16_t* portText, const char16_t* queueName, int kind);
  ~UdmClient();
  UdmClient(const UdmClient&) = delete;
  UdmClient& operator=(const UdmClient&) = delete;

  HRESULT LoadUdmHelperLibraries();
  HRESULT CreateDeviceAddress();
  // Always S_OK: releases the collection, the address and the options, frees
  // both libraries.
  HRESULT Close();

  bool Query(BidiQueryItem* items, int count, bool walk, bool analysisOn);
  HRESULT QueryWithGeneratedDataMap(BidiQueryItem* items, int count, bool walk, bool analysisOn);
  HRESULT RunUdmDataMap(const char16_t* dataMapPath, BidiQueryItem* items, int count, bool walk, bool analysisOn);
  void DetectKestrinDevice();
  bool ProbeDeviceStatus();
  bool IsIppProtocol();
  bool GetDeviceLocaleStrings(HANDLE printer, const std::u16string& tagValueName, const std::u16string& locale,
                              int qualityNumber);

  // What the connection needs for its own exports and for the calling order.
  bool LibrariesLoaded() const { return deviceIo_ && dataMap_; }
  bool IsOpen() const { return address_ && createDataCollectionFromFile_; }
  HMODULE DeviceIoLibrary() const { return deviceIo_; }
  HMODULE DataMapLibrary() const { return dataMap_; }
  IUnknown* DeviceAddress() const { return address_; }
  bool IsKestrinDevice() const { return kestrin_; }
  const char16_t* DataMapPath() const { return dataMapPath_; }
  UDMResultAnalyzer* Analyzer() const { return analyzer_; }
  int Kind() const { return kind_; }

  // A new temporary "pwf<hex>.xml" file in the user's temporary folder,
  // created exclusively; the name is returned in path.
  static HRESULT CreateTempDataMapFile(std::u16string& path);

 private:
  bool ReadDataMapFileName(const char16_t* valueName);
  bool SingleRequest(const char16_t* dataMapText, VARIANT* value);

  HMODULE deviceIo_ = nullptr;
  HMODULE dataMap_ = nullptr;
  IUnknown* address_ = nullptr;
  UdmCreateDataCollectionFromFileFn createDataCollectionFromFile_ = nullptr;
  void* getDeviceLocaleStringsCollection_ = nullptr;
  void* disposeStringCollection_ = nullptr;
  IUnknown* options_ = nullptr;
  IUdmDataCollection* collection_ = nullptr;
  std::u16string portText_;
  std::u16string queueName_;
  UDMResultAnalyzer* analyzer_ = nullptr;
  char16_t* dataMapPath_ = nullptr;  // tracked allocator; null until read once
  int kind_ = kUdmDevicePort;
  bool kestrin_ = false;
};
