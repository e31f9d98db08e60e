// Values by SNMP OID through the device-I/O server: batches of 20 OIDs, get
// and get-next, the memory-size retry and the decoding of text and binary
// answers.
#include "bidi/corvex_bidi_connection.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "bidi/device_locale_strings.h"
#include "bidi/printer_handle_utils.h"
#include "bidi/snmp_community_name.h"
#include "foundation/com_init.h"
#include "foundation/multi_type_string.h"
#include "foundation/printer_port.h"
#include "win32/com.h"
#include "win32/registry.h"
#include "win32/spooler.h"
#include "win32/strings.h"
#include "win32/system.h"
#include "win32/threads.h"

namespace QPrint {
namespace {

constexpr char kModelNameOid[] = "1.3.6.1.2.1.25.3.2.1.3.1";
constexpr char16_t kMemorySizeOid[] = u"1.3.6.1.2.1.25.2.2";
constexpr const char* kWalkPrefixes[] = {"1.3.6.1.4.1.11.2.3.9.4.2.", "1.3.6.1.2.1.43", "1.3.6.1.2.1.25"};
constexpr size_t kMaxText = 511;
constexpr DWORD kOpenDelayMs = 700;

std::string ToAnsi(const std::u16string& text) {
  std::string out;
  WideToAnsiString(text, out);
  return out;
}

std::u16string FromAnsi(const std::string& text) {
  std::u16string out;
  MultiByteToWideString(text, out, CP_ACP);
  return out;
}

bool EqualsNoCase(const std::u16string& a, const char16_t* b) {
  size_t n = std::char_traits<char16_t>::length(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'a' && x <= u'z') x = static_cast<char16_t>(x - 32);
    if (y >= u'a' && y <= u'z') y = static_cast<char16_t>(y - 32);
    if (x != y) return false;
  }
  return true;
}

// The answer text by the item's encoding, at most 511 bytes.
std::string ConvertText(const BYTE* p, size_t n, int32_t encoding) {
  size_t zero = 0;
  while (zero < n && p[zero] != 0) ++zero;
  switch (encoding) {
    case kBidiRawBytes:
      return std::string(reinterpret_cast<const char*>(p), std::min(zero, kMaxText));
    case kBidiUtf8: {
      std::u16string wide;
      if (!MultiByteToWideString(std::string(reinterpret_cast<const char*>(p), zero), wide, CP_UTF8)) return {};
      std::string out;
      int len = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                                    nullptr);
      if (len <= 0) return {};
      out.resize(len);
      WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), static_cast<int>(wide.size()), out.data(), len, nullptr,
                          nullptr);
      if (out.size() > kMaxText) {
        size_t cut = kMaxText;
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;  // keep whole characters
        out.resize(cut);
      }
      return out;
    }
    case kBidiDeviceCharset:
      // Nothing tells the driver the device's character set; the bytes are
      // kept as they came (UTF-8 or the device's single-byte form) rather
      // than dropped.
      return std::string(reinterpret_cast<const char*>(p), std::min(zero, kMaxText));
    default:
      return {};
  }
}

}  // namespace

// ---- PortResolver ----

bool PortResolver::Resolve(const std::u16string& queueName, std::u16string& deviceId, std::u16string& address,
                           DWORD& portData, DWORD& transportFlags, DWORD& transportParameter) {
  deviceId.clear();
  address.clear();
  portData = 0;
  transportFlags = 0;
  transportParameter = 0;

  std::u16string printerName, portName;
  {
    HANDLE printer = nullptr;
    if (!OpenPrinterW(queueName.c_str(), &printer, nullptr) || !printer) return false;
    std::vector<BYTE> buffer(1000);
    DWORD needed = 0;
    BOOL ok = GetPrinterW(printer, 5, buffer.data(), static_cast<DWORD>(buffer.size()), &needed);
    if (!ok && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
      buffer.assign(needed + 100, 0);
      ok = GetPrinterW(printer, 5, buffer.data(), static_cast<DWORD>(buffer.size()), &needed);
    }
    ClosePrinter(printer);
    if (!ok) return false;
    const auto* info = reinterpret_cast<const PRINTER_INFO_5W*>(buffer.data());
    if (info->pPrinterName) printerName = info->pPrinterName;
    if (info->pPortName) portName = info->pPortName;
  }
  if (portName.empty()) return false;

  IDeviceIoPortResolver* resolver = nullptr;
  if (FAILED(CoCreateInstance(CLSID_DeviceIoPortResolver, nullptr,
                              CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER |
                                  CLSCTX_REMOTE_SERVER,
                              IID_IDeviceIoPortResolver, reinterpret_cast<void**>(&resolver))) ||
      !resolver)
    return false;

  bool result = false;
  DWORD flags = 0, data = 0;
  if (resolver->Classify(printerName.c_str(), portName.c_str(), &flags, &data) == S_OK) {
    transportFlags = flags;
    portData = data;
    LPWSTR text = nullptr;
    LPWSTR id = nullptr;
    DWORD parameter = 0;
    HRESULT hr = S_OK;
    bool asked = true;
    if (flags & kDeviceIoHostName) {
      hr = resolver->GetAddress4(&text, &parameter);
    } else if (flags & kDeviceIoIpAddress) {
      hr = resolver->GetAddress2(&text, &parameter);
    } else if (flags & kDeviceIoTransport8) {
      hr = resolver->GetAddress8(&text, &parameter);
    } else if (flags & kDeviceIoDirect) {
      if (flags & kDeviceIoHasDeviceId) hr = resolver->GetDeviceId(&id);
      if (SUCCEEDED(hr)) hr = resolver->GetAddressDirect(&text, &parameter);
    } else if (flags & kDeviceIoTransport1) {
      hr = resolver->GetAddress1(&text);
    } else {
      asked = false;
    }
    result = !asked || SUCCEEDED(hr);
    if (result) {
      if (text) address = text;
      if (id) deviceId = id;
      transportParameter = parameter;
    }
    CoTaskMemFree(text);
    CoTaskMemFree(id);
  }
  resolver->Release();

  if (result && (transportFlags & kDeviceIoDirect)) {
    HKEY key = nullptr;
    DWORD value = 0, size = sizeof(value), type = 0;
    result = false;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kDeviceIoSharedKey, 0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
      if (RegQueryValueExW(key, u"DirectConnectBidiSupported", nullptr, &type, reinterpret_cast<LPBYTE>(&value),
                           &size) == ERROR_SUCCESS)
        result = value != 0;
      RegCloseKey(key);
    }
  }
  return result;
}

// ---- CorvexBidiConnection ----

CorvexBidiConnection::CorvexBidiConnection(const std::u16string& queueName) : queueName_(queueName) {}

CorvexBidiConnection::~CorvexBidiConnection() {
  if (session_) session_->Release();
  if (list_) list_->Release();
  session_ = nullptr;
  list_ = nullptr;
  // Every initialisation this connection made is balanced, so the thread's
  // COM state is as it was before the connection.
  if (comInits_ > 0) {
    COMWrapper* wrapper = GetThreadComWrapper(GetCurrentThreadId());
    for (; wrapper && comInits_ > 0; --comInits_) wrapper->Uninitialize();
  }
}

bool CorvexBidiConnection::InitializeCom() {
  COMWrapper* wrapper = GetThreadComWrapper(GetCurrentThreadId());
  if (!wrapper) {
    comInit_ = E_FAIL;
    return false;
  }
  comInit_ = wrapper->Initialize(COINIT_APARTMENTTHREADED);
  ++comInits_;
  return SUCCEEDED(comInit_) || comInit_ == RPC_E_CHANGED_MODE;
}

DWORD CorvexBidiConnection::PickTransport(DWORD flags) {
  for (DWORD bit : {DWORD(kDeviceIoHostName), DWORD(kDeviceIoIpAddress), DWORD(kDeviceIoTransport8),
                    DWORD(kDeviceIoDirect), DWORD(kDeviceIoTransport1)})
    if (flags & bit) return bit;
  return flags;
}

bool CorvexBidiConnection::Reopen() {
  if (!InitializeCom()) return false;
  if (queueName_.empty()) return false;
  std::u16string deviceId, address;
  DWORD portData = 0, flags = 0, parameter = 0;
  PortResolver resolver;
  bool resolved = resolver.Resolve(queueName_, deviceId, address, portData, flags, parameter);
  if (!resolved) {
    HANDLE printer = nullptr;
    if (OpenPrinterWithAccess(queueName_.c_str(), &printer) && printer) {
      if (bidi_queue::IsClusterNode() || bidi_queue::IsClusterPrinter(printer))
        resolved = ResolveFromSpoolerPort(printer, parameter, address, flags);
      ClosePrinter(printer);
    }
  }
  if (!resolved) return false;
  if (!session_) return Open(deviceId.c_str(), address.c_str(), PickTransport(flags), parameter);
  PublishCommunityName(address);
  return SUCCEEDED(session_->Renew(queueName_.c_str()));
}

bool CorvexBidiConnection::ResolveFromSpoolerPort(HANDLE printer, DWORD& transportParameter, std::u16string& address,
                                                  DWORD& transport) {
  PrinterPort port(printer);
  // A port's own name is no device address to reach over the network.
  std::u16string host;
  if (!port.GetNetworkAddress(host)) return false;
  address = host;
  transportParameter = static_cast<DWORD>(port.portNumber());
  transport = port.kind() == PORT_KIND_HOST_NAME ? kDeviceIoHostName : kDeviceIoIpAddress;
  return true;
}

bool CorvexBidiConnection::GetDeviceLocaleStrings(HANDLE printer, const std::u16string& printerName,
                                                  const std::u16string& tagValueName, const std::u16string& locale,
                                                  int qualityNumber) {
  return ::GetDeviceLocaleStrings(printer, printerName, tagValueName, locale, qualityNumber);
}

void CorvexBidiConnection::PublishCommunityName(const std::u16string& address) {
  std::u16string name;
  if (!queueName_.empty()) {
    SNMPCommunityNameComposite composite;
    name = composite.Resolve(queueName_);
  } else {
    SNMPGlobalCommunityName global;
    if (!SNMPCommunityName::IsValid(global)) return;
    name = global;
  }
  SNMPCIOCommunityName published(name, address);
  published.Commit();
  std::fill(name.begin(), name.end(), u'\0');
}

bool CorvexBidiConnection::Open(const char16_t* deviceId, const char16_t* address, ULONG_PTR transport,
                                ULONG_PTR transportParameter) {
  bool comOk = InitializeCom();
  const std::u16string addressText = address ? address : u"";
  const char16_t* id = deviceId ? deviceId : u"";
  PublishCommunityName(addressText);
  if (!comOk) return false;

  const DWORD transportBits = static_cast<DWORD>(transport);
  const DWORD parameter = static_cast<DWORD>(transportParameter);
  if (session_) {
    if (FAILED(session_->Open(id, transportBits, addressText.c_str(), parameter))) return false;
    open_ = true;
  } else {
    if (FAILED(CoCreateInstance(CLSID_DeviceIoVariableList, nullptr, CLSCTX_INPROC_SERVER, IID_IDeviceIoVariableList,
                                reinterpret_cast<void**>(&list_))) ||
        !list_) {
      list_ = nullptr;
      return false;
    }
    if (FAILED(CoCreateInstance(CLSID_DeviceIoSnmpSession, nullptr, CLSCTX_INPROC_SERVER, IID_IDeviceIoSnmpSession,
                                reinterpret_cast<void**>(&session_))) ||
        !session_) {
      session_ = nullptr;
      list_->Release();
      list_ = nullptr;
      return false;
    }
    const int tries = (transportBits & kDeviceIoDirect) ? 5 : 2;
    bool opened = false;
    for (int attempt = 0; attempt < tries && !opened; ++attempt) {
      if (attempt) Sleep(kOpenDelayMs);
      HRESULT hr = session_->Open(id, transportBits, addressText.c_str(), parameter);
      opened = SUCCEEDED(hr);
      if (hr == DEVIO_E_BADADDRESS) break;
    }
    if (!opened) return false;
    open_ = true;

    std::u16string config = u"*";
    PrinterPort port(queueName_.c_str(), nullptr);
    if (!queueName_.empty() && port.ResolvePortData() && port.portNumber() >= 9101 && port.portNumber() <= 9108)
      config += port.GetSnmpCommunity();
    session_->Configure(config == u"*" ? nullptr : config.c_str(), 0, -1, 3000, 2000, 1, 1);
    std::fill(config.begin(), config.end(), u'\0');
  }

  BidiQueryItem probe(kModelNameOid, u"MODEL_NAME");
  return open_ && GetValues(&probe, 1);
}

bool CorvexBidiConnection::Close() {
  bool ok = true;
  if (session_) ok = SUCCEEDED(session_->Close());
  if (list_) list_->Clear();
  open_ = false;
  return ok;
}

bool CorvexBidiConnection::PrepareBatch(BidiQueryItem* items, int count) {
  if (!items || count < 1 || !session_ || !list_) return false;
  list_->Clear();
  for (int i = 0; i < count; ++i) {
    if (FAILED(list_->SetOid(i, FromAnsi(items[i].oid).c_str()))) return false;
  }
  return true;
}

bool CorvexBidiConnection::GetValues(BidiQueryItem* items, int count) {
  bool any = false;
  if (!items || count < 1) return false;
  for (int start = 0; start < count; start += kBatchSize) {
    int n = std::min(kBatchSize, count - start);
    if (!PrepareBatch(items + start, n)) continue;
    HRESULT hr = session_->Get(list_);
    if (DecodeAnswers(list_, items + start, n, hr, kDecodeGet)) any = true;
    LogBidiResponses(items + start, n, kBidiChannelSnmp);
  }
  RetryMemorySize(items, count);
  return any;
}

void CorvexBidiConnection::RetryMemorySize(BidiQueryItem* items, int count) {
  BidiQueryItem* item = nullptr;
  for (int i = 0; i < count && !item; ++i)
    if (EqualsNoCase(items[i].attributeName, u"hrMemorySize")) item = &items[i];
  if (!item || item->value.status >= 0 || !session_ || !list_) return;
  list_->Clear();
  if (FAILED(list_->SetOid(0, kMemorySizeOid))) return;
  if (FAILED(session_->Get(list_))) return;
  HRESULT status = E_FAIL;
  if (FAILED(list_->GetStatus(0, &status)) || FAILED(status)) return;
  BYTE type = 0;
  BYTE* data = nullptr;
  DWORD length = 0;
  if (SUCCEEDED(list_->GetValue(0, &type, &data, &length)) && data && length >= 4) {
    item->value.Reset();
    int32_t v = 0;
    std::memcpy(&v, data, 4);  // the server's values are little-endian
    item->value.integer = v;
    item->value.status = kBidiAnswered;
    item->value.type = kBidiInteger;
  }
  CoTaskMemFree(data);
}

bool CorvexBidiConnection::GetNextValues(BidiQueryItem* items, int count) {
  bool result = false;
  if (!items || count < 1) return false;
  for (int start = 0; start < count; start += kBatchSize) {
    int n = std::min(kBatchSize, count - start);
    if (!PrepareBatch(items + start, n)) continue;
    HRESULT hr = session_->GetNext(list_);
    result = DecodeAnswers(list_, items + start, n, hr, kDecodeGetNext);
    LogBidiResponses(items + start, n, kBidiChannelSnmp);
  }
  return result;
}

bool CorvexBidiConnection::DecodeAnswers(IDeviceIoVariableList* list, BidiQueryItem* items, int n,
                                         HRESULT requestResult, DecodeMode mode) {
  if (requestResult < 0) {
    for (int i = 0; i < n; ++i) items[i].value.status = requestResult;
    return false;
  }
  bool decoded = false;
  for (int i = 0; i < n; ++i) {
    BidiQueryItem& item = items[i];
    BidiValue& value = item.value;
    value.Reset();
    HRESULT status = S_OK;
    if (FAILED(list->GetStatus(i, &status))) status = E_FAIL;
    if (status < 0) {
      value.status = status;
      continue;
    }
    value.status = kBidiAnswered;
    BYTE type = 0;
    BYTE* data = nullptr;
    DWORD length = 0;
    if (FAILED(list->GetValue(i, &type, &data, &length))) {
      CoTaskMemFree(data);
      continue;
    }
    bool known = true;
    switch (type) {
      case kDeviceIoInteger:
      case kDeviceIoUnsigned: {
        BYTE four[4] = {};
        if (data) std::memcpy(four, data, std::min<DWORD>(length, 4));
        value.integer = static_cast<int32_t>(four[0] | (four[1] << 8) | (four[2] << 16) |
                                             (static_cast<uint32_t>(four[3]) << 24));
        value.type = kBidiInteger;
        break;
      }
      case kDeviceIoText: {
        bool control = (length >= 1 && data[0] < 0x20) || (length >= 2 && data[1] < 0x20);
        if (control) value.SetData(data, length);
        value.type = kBidiString;
        size_t start = (control && length > 3 && data[2] > 0x20) ? 2 : 0;
        value.text = length > start ? ConvertText(data + start, length - start, item.textEncoding) : std::string();
        break;
      }
      case kDeviceIoBinary: {
        value.SetData(data, length);
        value.type = kBidiBinary;
        size_t start = 0;
        if (!EqualsNoCase(item.attributeName, u"MEDIA-NAMES-ENABLED"))
          while (start < length && static_cast<signed char>(data[start]) < 0x20) ++start;
        value.text = length > start ? ConvertText(data + start, length - start, item.textEncoding) : std::string();
        break;
      }
      default:
        known = false;
        break;
    }
    if (known) {
      decoded = true;
      if (mode == kDecodeGetNext) {
        LPWSTR answered = nullptr;
        if (SUCCEEDED(list->GetOid(i, &answered)) && answered) {
          std::string returned = ToAnsi(answered);
          if (returned.size() < item.oid.size()) {
            for (size_t p = 0; p < 3; ++p) {
              const std::string prefix = kWalkPrefixes[p];
              if (item.oid.compare(0, prefix.size(), prefix) != 0) continue;
              if (returned.find(prefix) == std::string::npos)
                returned = p == 0 ? prefix + returned : prefix + (returned.empty() ? returned : returned.substr(1));
              break;
            }
          }
          item.oid = returned;
        }
        CoTaskMemFree(answered);
      }
    }
    CoTaskMemFree(data);
  }
  return decoded;
}

}  // namespace QPrint
