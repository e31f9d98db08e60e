#include "bidi/udm_client.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <random>
#include <string>

#include "bidi/data_map_document.h"
#include "bidi/device_locale_strings.h"
#include "bidi/printer_handle_utils.h"
#include "bidi/udm_result_analyzer.h"
#include "foundation/driver_files.h"
#include "platform/text.h"
#include "win32/windows.h"

namespace {

// Debug lines of the data-map path, formatted into 512 characters. The
// connection and analyzer lines end with two blanks, a line feed and a blank;
// those of the temporary file with one blank, a line feed and a blank.
void DebugLine(const std::string& text, const char* tail = "  \n ") {
  std::u16string line = platform::FromUtf8(text + tail);
  if (line.size() > 511) line.resize(511);
  OutputDebugStringW(line.c_str());
}

std::string Decimal(long long n) { return std::to_string(n); }

bool IsX86(const char16_t* architecture) { return architecture && platform::EqualsNoCase(architecture, u"x86"); }

}  // namespace

UdmClient::UdmClient(const char16_t* portText, const char16_t* queueName, int kind)
    : portText_(portText ? portText : u""), queueName_(queueName ? queueName : u""), kind_(kind) {
  analyzer_ = new (std::nothrow) UDMResultAnalyzer(kind);
  if (!analyzer_) {
    DebugLine("UDM:UDMResultAnalyzer memory allocation fail, error=" + Decimal(static_cast<long>(GetLastError())));
    throw 8;  // ERROR_NOT_ENOUGH_MEMORY
  }
}

UdmClient::~UdmClient() {
  delete analyzer_;
  analyzer_ = nullptr;
  delete[] dataMapPath_;
  dataMapPath_ = nullptr;
  Close();
}

HRESULT UdmClient::LoadUdmHelperLibraries() {
  try {
    DWORD length = GetEnvironmentVariableW(u"PROCESSOR_ARCHITECTURE", nullptr, 0);
    char16_t* architecture = length ? new (std::nothrow) char16_t[length + 1]() : nullptr;
    if (!architecture || GetEnvironmentVariableW(u"PROCESSOR_ARCHITECTURE", architecture, length + 1) == 0) {
      delete[] architecture;
      DebugLine("UDM:UDMResultAnalyzer memory allocation fail, error=" + Decimal(static_cast<long>(E_OUTOFMEMORY)));
      return E_OUTOFMEMORY;
    }
    bool x86 = IsX86(architecture);
    delete[] architecture;

    // Both libraries load by full path from the drivers' folder, by the one
    // loader of the package's modules.
    if (!deviceIo_) deviceIo_ = LoadDriverFolderModule(x86 ? u"tovsib10.dll" : u"tovsib09.dll");
    if (!deviceIo_) return E_FAIL;
    if (!dataMap_) dataMap_ = LoadDriverFolderModule(x86 ? u"tovsib08.dll" : u"tovsib07.dll");
    if (!dataMap_) {
      DWORD error = GetLastError();
      FreeLibrary(deviceIo_);
      deviceIo_ = nullptr;
      return HRESULT_FROM_WIN32(error);
    }
    return S_OK;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

HRESULT UdmClient::CreateDeviceAddress() {
  if (!deviceIo_ || !dataMap_) return E_FAIL;
  try {
    if (!address_) {
      if (kind_ == kUdmNetworkAddress) {
        if (auto create = reinterpret_cast<UdmCreateAddressFn>(GetProcAddress(deviceIo_, "CreateAddressFromIPAddress")))
          address_ = create(portText_.c_str());
      }
      if (!address_) {
        if (auto create = reinterpret_cast<UdmCreateAddressFn>(GetProcAddress(deviceIo_, "CreateAddressFromPortName")))
          address_ = create(portText_.c_str());
      }
      if (!address_) {
        if (auto create = reinterpret_cast<UdmCreateAddressFn>(GetProcAddress(deviceIo_, "CreateAddressFromQueueName")))
          address_ = create(queueName_.c_str());
      }
      if (!address_) return E_FAIL;
    }
    createDataCollectionFromFile_ =
        reinterpret_cast<UdmCreateDataCollectionFromFileFn>(GetProcAddress(dataMap_, "CreateDataCollectionFromFile"));
    getDeviceLocaleStringsCollection_ =
        reinterpret_cast<void*>(GetProcAddress(dataMap_, "GetDeviceLocaleStringsCollection"));
    disposeStringCollection_ = reinterpret_cast<void*>(GetProcAddress(dataMap_, "DisposeStringCollection"));
    return createDataCollectionFromFile_ || getDeviceLocaleStringsCollection_ || disposeStringCollection_ ? S_OK
                                                                                                          : E_FAIL;
  } catch (...) {
    return E_FAIL;
  }
}

HRESULT UdmClient::Close() {
  if (collection_) collection_->Release();
  collection_ = nullptr;
  if (address_) address_->Release();
  address_ = nullptr;
  if (options_) options_->Release();
  options_ = nullptr;
  createDataCollectionFromFile_ = nullptr;
  getDeviceLocaleStringsCollection_ = nullptr;
  disposeStringCollection_ = nullptr;
  if (deviceIo_) FreeLibrary(deviceIo_);
  deviceIo_ = nullptr;
  if (dataMap_) FreeLibrary(dataMap_);
  dataMap_ = nullptr;
  return S_OK;
}

bool UdmClient::Query(BidiQueryItem* items, int count, bool walk, bool analysisOn) {
  try {
    if (!analyzer_ || !items || count < 1) return false;
    if (analyzer_->HasCachedAnswers(items, count))
      return kind_ == kUdmWsdPort ? analyzer_->AnswerWsdItems(items, count, walk)
                                  : analyzer_->AnswerItems(items, count, walk);
    if (!IsOpen()) return false;
    if (!dataMapPath_) DetectKestrinDevice();
    if (kestrin_) {
      ReadDataMapFileName(u"JXKestrinDataMapFile");
      analyzer_->SetKestrinDevice(true);
    } else if (kind_ == kUdmDevicePort || kind_ == kUdmWsdPort) {
      ReadDataMapFileName(u"JXUDMDataMapFile");
    } else {
      return false;  // on a network address only Kestrin devices are served here
    }
    HRESULT hr = dataMapPath_ ? RunUdmDataMap(dataMapPath_, items, count, walk, analysisOn)
                              : QueryWithGeneratedDataMap(items, count, walk, analysisOn);
    return SUCCEEDED(hr);
  } catch (...) {
    return false;
  }
}

bool UdmClient::ReadDataMapFileName(const char16_t* valueName) {
  if (dataMapPath_) return true;
  HANDLE printer = nullptr;
  if (!OpenPrinterWithAccess(queueName_.c_str(), &printer) || !printer) return false;
  DWORD type = 0, needed = 0;
  DWORD rc = GetPrinterDataW(printer, valueName, &type, nullptr, 0, &needed);
  if (rc != ERROR_MORE_DATA || needed == 0) {
    ClosePrinter(printer);
    return false;
  }
  // One character more than the value holds, so the path always ends.
  size_t chars = needed / sizeof(char16_t) + 1;
  char16_t* buffer = new (std::nothrow) char16_t[chars]();
  if (!buffer) {
    ClosePrinter(printer);
    return false;
  }
  rc = GetPrinterDataW(printer, valueName, &type, reinterpret_cast<LPBYTE>(buffer), needed, &needed);
  ClosePrinter(printer);
  if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ) || !buffer[0]) {
    delete[] buffer;
    return false;
  }
  dataMapPath_ = buffer;
  return true;
}

HRESULT UdmClient::CreateTempDataMapFile(std::u16string& path) {
  try {
    DWORD length = GetTempPathW(0, nullptr);
    if (length == 0) return E_FAIL;
    std::u16string folder(length + 1, u'\0');
    DWORD got = GetTempPathW(length + 1, folder.data());
    if (got == 0 || got > length) {
      DebugLine("UDM: GetTempPath returns 0 size in GetXmlfilePath = " + Decimal(static_cast<long>(GetLastError())), " \n ");
      return E_FAIL;
    }
    folder.resize(got);
    CreateDirectoryW(folder.c_str(), nullptr);
    if (!folder.empty() && folder.back() != u'\\') folder += u'\\';
    // The ".xml" file is made in one exclusive step: a name that exists
    // already is never opened, so nobody can slip a file in between.
    std::random_device seed;
    std::mt19937 random(seed() ^ GetTickCount() ^ static_cast<unsigned>(GetCurrentProcessId()));
    for (int attempt = 0; attempt < 64; ++attempt) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(random() & 0xFFFF));
      std::u16string name = folder + u"pwf" + platform::FromUtf8(hex) + u".xml";
      HANDLE file = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        path = name;
        return S_OK;
      }
      DWORD error = GetLastError();
      if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
        DebugLine("UDM: CreateFile fail in  GetXmlfilePath = " + Decimal(static_cast<long>(error)), " \n ");
        return E_FAIL;
      }
    }
    DebugLine("UDM: CreateFile fail in  GetXmlfilePath = " + Decimal(static_cast<long>(ERROR_FILE_EXISTS)), " \n ");
    return E_FAIL;
  } catch (const std::bad_alloc&) {
    DebugLine("UDM: out of memory in  GetXmlfilePath = " + Decimal(static_cast<long>(GetLastError())), " \n ");
    return E_OUTOFMEMORY;
  }
}

HRESULT UdmClient::QueryWithGeneratedDataMap(BidiQueryItem* items, int count, bool walk, bool analysisOn) {
  try {
    std::u16string path;
    HRESULT hr = CreateTempDataMapFile(path);
    if (FAILED(hr)) return hr;
    hr = GenerateIppDataMapFile(path.c_str(), items, count);
    if (SUCCEEDED(hr)) hr = RunUdmDataMap(path.c_str(), items, count, walk, analysisOn);
    DeleteFileW(path.c_str());
    return hr;
  } catch (...) {
    return E_FAIL;
  }
}

HRESULT UdmClient::RunUdmDataMap(const char16_t* dataMapPath, BidiQueryItem* items, int count, bool walk,
                                 bool analysisOn) {
  try {
    if (collection_) collection_->Release();
    collection_ = nullptr;
    if (!createDataCollectionFromFile_ || !address_ || !dataMapPath) return E_FAIL;
    DWORD start = GetTickCount();
    HRESULT hr = createDataCollectionFromFile_(address_, dataMapPath, &collection_, options_);
    std::string path = platform::ToUtf8(dataMapPath);
    if (SUCCEEDED(hr) && items && collection_) {
      DebugLine("UDM:Connection SUCCESS, time taken = " + Decimal(static_cast<long>(GetTickCount() - start)) +
                " ,dm filepath=" + path);
      return analyzer_->UpdateCachedDataFromUdm(dataMapPath, collection_, items, count, walk, !analysisOn);
    }
    DebugLine("UDM:Connection fail: error =" + Decimal(static_cast<long>(GetLastError())) + ",dm filepath=" + path);
    // A run that reports success without a collection has answered nothing.
    return SUCCEEDED(hr) && items ? E_FAIL : hr;
  } catch (...) {
    return E_FAIL;
  }
}

bool UdmClient::SingleRequest(const char16_t* dataMapText, VARIANT* value) {
  if (!dataMap_ || !address_) return false;
  auto request =
      reinterpret_cast<UdmGetValueFromSingleRequestFn>(GetProcAddress(dataMap_, "GetValueFromSingleRequest"));
  if (!request) return false;
  return request(address_, dataMapText, value) == 0;
}

void UdmClient::DetectKestrinDevice() {
  try {
    if (!dataMap_ || !address_) return;
    VARIANT value;
    VariantInit(&value);
    if (!SingleRequest(udm_datamap::kKestrinMakeAndModel, &value)) {
      VariantClear(&value);
      if (!SingleRequest(udm_datamap::kStandardMakeAndModel, &value)) {
        VariantClear(&value);
        return;
      }
    }
    if (value.vt != VT_EMPTY) {
      if (value.vt != VT_BSTR) VariantChangeType(&value, &value, 0, VT_BSTR);
      if (value.vt == VT_BSTR && value.bstrVal) {
        std::u16string text = platform::ToUpper(std::u16string(value.bstrVal, SysStringLen(value.bstrVal)));
        if (text.find(u"KESTRIN") != std::u16string::npos) kestrin_ = true;
      }
    }
    VariantClear(&value);
  } catch (...) {
  }
}

bool UdmClient::ProbeDeviceStatus() {
  try {
    const char16_t* map = kind_ == kUdmWsdPort           ? udm_datamap::kWsdDeviceStatus
                          : kind_ == kUdmNetworkAddress ? udm_datamap::kNetworkDeviceStatus
                                                        : nullptr;
    if (!map) return false;
    VARIANT value;
    VariantInit(&value);
    bool answered = SingleRequest(map, &value);
    VariantClear(&value);
    return answered;
  } catch (...) {
    return false;
  }
}

bool UdmClient::IsIppProtocol() {
  std::u16string protocol;
  return analyzer_ && analyzer_->FindAnswer(u"Protocol", protocol) && platform::EqualsNoCase(protocol, u"IPP");
}

bool UdmClient::GetDeviceLocaleStrings(HANDLE printer, const std::u16string& tagValueName,
                                       const std::u16string& locale, int qualityNumber) {
  try {
    if (!LibrariesLoaded()) LoadUdmHelperLibraries();
    if (LibrariesLoaded() && (!address_ || !getDeviceLocaleStringsCollection_)) CreateDeviceAddress();
    bool result = FetchAndStoreDeviceLocaleStrings(
        printer, address_, reinterpret_cast<GetDeviceLocaleStringsCollectionFn>(getDeviceLocaleStringsCollection_),
        reinterpret_cast<DisposeStringCollectionFn>(disposeStringCollection_), tagValueName, locale, qualityNumber);
    // The next request makes a new address.
    if (address_) address_->Release();
    address_ = nullptr;
    return result;
  } catch (...) {
    if (address_) address_->Release();
    address_ = nullptr;
    return false;
  }
}
