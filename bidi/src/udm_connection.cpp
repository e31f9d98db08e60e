#include "bidi/udm_connection.h"

#include <new>
#include <string>

#include "bidi/data_map_document.h"
#include "bidi/udm_client.h"
#include "win32/windows.h"

namespace QPrint {

namespace {
constexpr const char* kModelNameOid = "1.3.6.1.2.1.25.3.2.1.3.1";
constexpr const char* kContractMajorOid = "1.3.6.1.4.1.11.2.3.9.4.2.1.4.1.1.41.0";
constexpr const char* kContractMinorOid = "1.3.6.1.4.1.11.2.3.9.4.2.1.4.1.1.42.0";
}  // namespace

bool IsPrintContractVersionSupported(int32_t major, int32_t minor) { return major >= 1 || (major == 0 && minor >= 5); }

// A connection whose client cannot be made is a connection that fails every
// call: nothing is thrown at the caller.
UDMConnection::UDMConnection(const char16_t* portText, const char16_t* queueName, int kind) {
  try {
    client_ = new (std::nothrow) UdmClient(portText, queueName, kind);
  } catch (...) {
    client_ = nullptr;
  }
}

UDMConnection::~UDMConnection() {
  delete client_;
  client_ = nullptr;
}

bool UDMConnection::OpenSteps() {
  if (!client_) return false;
  HRESULT last = S_OK;
  if (!client_->LibrariesLoaded()) last = client_->LoadUdmHelperLibraries();
  if (client_->LibrariesLoaded() && !client_->IsOpen()) last = client_->CreateDeviceAddress();
  return client_->IsOpen() || (client_->LibrariesLoaded() && SUCCEEDED(last));
}

bool UDMConnection::Open(const char16_t*, const char16_t*, ULONG_PTR, ULONG_PTR) {
  try {
    return OpenSteps();
  } catch (...) {
    return false;
  }
}

bool UDMConnection::Reopen() {
  try {
    return OpenSteps();
  } catch (...) {
    return false;
  }
}

bool UDMConnection::Close() {
  if (!client_) return false;
  client_->Close();
  return true;
}

bool UDMConnection::GetValues(BidiQueryItem* items, int count) {
  try {
    if (!items || !client_) return false;
    if (count == 1 && items[0].attributeName == u"IsWSPreparedToPrintSupported") return IsWSPreparedToPrintSupported();
    if (count == 1 && items[0].attributeName == u"SendWSPreparedToPrint") return SendPrepareToPrint();
    return client_->Query(items, count, false, analysisOn_);
  } catch (...) {
    return false;
  }
}

bool UDMConnection::GetNextValues(BidiQueryItem* items, int count) {
  try {
    if (!items || !client_) return false;
    return client_->Query(items, count, true, analysisOn_);
  } catch (...) {
    return false;
  }
}

bool UDMConnection::SendPrepareToPrint() {
  try {
    if (!client_ || !client_->DeviceIoLibrary() || !client_->DeviceAddress()) return false;
    auto send = reinterpret_cast<UdmSendPrepareToPrintFn>(GetProcAddress(client_->DeviceIoLibrary(), "SendPrepareToPrint"));
    return send && send(client_->DeviceAddress()) == 0;
  } catch (...) {
    return false;
  }
}

bool UDMConnection::IsWSPreparedToPrintSupported() {
  try {
    if (!client_ || !client_->DataMapLibrary() || !client_->DeviceAddress()) return false;
    auto request = reinterpret_cast<UdmGetValueFromSingleRequestFn>(
        GetProcAddress(client_->DataMapLibrary(), "GetValueFromSingleRequest"));
    if (!request) return false;
    VARIANT value;
    VariantInit(&value);
    bool supported = request(client_->DeviceAddress(), udm_datamap::kWsPrintV20Support, &value) == 0 &&
                     value.vt == VT_BSTR && value.bstrVal &&
                     std::u16string(value.bstrVal, SysStringLen(value.bstrVal)) == u"true";
    VariantClear(&value);
    return supported;
  } catch (...) {
    return false;
  }
}

bool UDMConnection::ProbeModelName() {
  try {
    if (!client_) return false;
    if (!OpenSteps()) {
      client_->Close();
      return false;
    }
    BidiQueryItem item(kModelNameOid, u"MODEL_NAME");
    if (client_->Query(&item, 1, false, true)) return true;
    client_->Close();
    return false;
  } catch (...) {
    return false;
  }
}

bool UDMConnection::ProbeUsbModelName() {
  try {
    if (!client_ || !OpenSteps()) return false;
    BidiQueryItem item(kModelNameOid, u"MODEL_NAME");
    if (!client_->Query(&item, 1, false, true)) {
      client_->Close();
      return false;
    }
    return client_->IsIppProtocol();
  } catch (...) {
    return false;
  }
}

bool UDMConnection::ProbeDeviceStatus() {
  try {
    if (!client_ || !OpenSteps()) return false;
    bool result = client_->ProbeDeviceStatus();
    client_->Close();
    return result;
  } catch (...) {
    if (client_) client_->Close();
    return false;
  }
}

bool UDMConnection::ProbePrintContract() {
  try {
    if (!client_) return false;
    if (!OpenSteps()) {
      client_->Close();
      return false;
    }
    BidiQueryItem items[2] = {BidiQueryItem(kContractMajorOid, u"PRINT_CONTRACT_VERSION_MAJOR"),
                              BidiQueryItem(kContractMinorOid, u"PRINT_CONTRACT_VERSION_MINOR")};
    if (client_->Query(items, 2, false, true) &&
        IsPrintContractVersionSupported(items[0].value.integer, items[1].value.integer))
      return true;
    client_->Close();
    return false;
  } catch (...) {
    if (client_) client_->Close();
    return false;
  }
}

bool UDMConnection::GetDeviceLocaleStrings(HANDLE printer, const void*, const std::u16string& tagValueName,
                                           const std::u16string& locale, int qualityNumber) {
  try {
    if (!client_ || !OpenSteps()) return false;
    return client_->GetDeviceLocaleStrings(printer, tagValueName, locale, qualityNumber);
  } catch (...) {
    return false;
  }
}

}  // namespace QPrint
