#include "settings/tickets/jct_fetch.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <vector>

#include "foundation/printer_port.h"
#include "settings/tickets/jct_manager.h"
#include "win32/net.h"
#include "win32/spooler.h"

namespace {

constexpr DWORD kJctStateStored = 1;
constexpr DWORD kJctStateExtendedLists = 2;
// A device that does not answer does not hold the caller (a spooler event
// or a print) for long.
constexpr int kFetchTimeoutMs = 15000;
// An archive or a document beyond this is no capability ticket.
constexpr uint64_t kArchiveLimit = 8ull * 1024 * 1024;
constexpr size_t kDocumentLimit = 16u * 1024 * 1024;

struct Handle {
  HINTERNET h = nullptr;
  ~Handle() {
    if (h) WinHttpCloseHandle(h);
  }
};

uint32_t Le16(const std::string& s, size_t at) {
  return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8;
}
uint32_t Le32(const std::string& s, size_t at) { return Le16(s, at) | Le16(s, at + 2) << 16; }

bool EndsWithXml(const std::string& name) {
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  for (char& c : tail) c = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return tail == ".xml";
}

bool Inflate(const char* data, size_t size, size_t expected, std::string& out) {
  if (expected > kDocumentLimit) return false;
  z_stream z{};
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return false;
  out.assign(expected, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
  z.avail_in = uInt(size);
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out.size());
  const int status = inflate(&z, Z_FINISH);
  const bool ok = status == Z_STREAM_END && z.total_out == expected;
  inflateEnd(&z);
  return ok;
}

DWORD ReadJctState(HANDLE printer) {
  DWORD type = 0, value = 0, needed = 0;
  if (!printer ||
      GetPrinterDataExW(printer, kJctDataKey, u"SupportsJCT", &type, reinterpret_cast<LPBYTE>(&value), sizeof value,
                        &needed) != ERROR_SUCCESS ||
      type != REG_DWORD)
    return 0;
  return value;
}

// "host", "host:port" or "[v6]:port"; the web server's port 80 unless given.
bool SplitAddress(const std::u16string& address, std::u16string& host, INTERNET_PORT& port) {
  port = 80;
  std::u16string rest;
  if (!address.empty() && address[0] == u'[') {
    const size_t close = address.find(u']');
    if (close == std::u16string::npos) return false;
    host = address.substr(0, close + 1);
    rest = address.substr(close + 1);
  } else if (std::count(address.begin(), address.end(), u':') == 1) {
    const size_t colon = address.find(u':');
    host = address.substr(0, colon);
    rest = address.substr(colon);
  } else if (address.find(u':') != std::u16string::npos) {
    host = u"[" + address + u"]";  // a bare IPv6 literal
  } else {
    host = address;
  }
  if (host.empty() || host == u"[]") return false;
  if (!rest.empty()) {
    if (rest[0] != u':' || rest.size() < 2 || rest.size() > 6) return false;
    uint32_t n = 0;
    for (size_t i = 1; i < rest.size(); ++i) {
      if (rest[i] < u'0' || rest[i] > u'9') return false;
      n = n * 10 + uint32_t(rest[i] - u'0');
    }
    if (n == 0 || n > 65535) return false;
    port = INTERNET_PORT(n);
  }
  return true;
}

bool FetchTicketArchive(const std::u16string& address, std::string& body) {
  std::u16string host;
  INTERNET_PORT port = 80;
  if (!SplitAddress(address, host, port)) return false;
  Handle session, connect, request;
  session.h = WinHttpOpen(u"JX Quessa Printing", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                          WINHTTP_NO_PROXY_BYPASS, 0);
  if (!session.h) return false;
  WinHttpSetTimeouts(session.h, kFetchTimeoutMs, kFetchTimeoutMs, kFetchTimeoutMs, kFetchTimeoutMs);
  connect.h = WinHttpConnect(session.h, host.c_str(), port, 0);
  if (!connect.h) return false;
  const std::string page = kJobCapabilitiesTicketPage;
  const std::u16string widePage(page.begin(), page.end());
  request.h = WinHttpOpenRequest(connect.h, u"GET", widePage.c_str(), u"HTTP/1.1", WINHTTP_NO_REFERER,
                                 WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_REFRESH);
  if (!request.h) return false;
  platform::SetHttpAnswerLimit(request.h, kArchiveLimit);
  if (!WinHttpSendRequest(request.h, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
      !WinHttpReceiveResponse(request.h, nullptr))
    return false;
  DWORD status = 0, statusSize = sizeof status;
  if (!WinHttpQueryHeaders(request.h, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &status, &statusSize, WINHTTP_NO_HEADER_INDEX) ||
      status != 200)
    return false;
  body.clear();
  for (;;) {
    DWORD available = 0;
    if (!WinHttpQueryDataAvailable(request.h, &available)) return false;
    if (available == 0) break;
    std::vector<char> chunk(available);
    DWORD read = 0;
    if (!WinHttpReadData(request.h, chunk.data(), available, &read)) return false;
    body.append(chunk.data(), read);
    if (read == 0) break;
  }
  return !body.empty();
}

// The device's answers stored in place of the old ones.
bool StoreDocument(const char16_t* queueName, const std::string& document) {
  JCTRetriever retriever(queueName);
  if (!retriever.printer()) return false;
  retriever.CreateFeatures();
  std::istringstream stream(document);
  if (!retriever.LoadFromStream(stream)) return false;
  retriever.SaveAll();
  DWORD stored = kJctStateStored;
  SetPrinterDataExW(retriever.printer(), kJctDataKey, u"SupportsJCT", REG_DWORD, reinterpret_cast<LPBYTE>(&stored),
                    sizeof stored);
  return true;
}

// What the store holds, with the media defaults where it holds none.
bool KeepWithDefaults(const char16_t* queueName) {
  JCTRetriever retriever(queueName);
  if (!retriever.printer()) return false;
  retriever.CreateFeatures();
  for (auto& entry : retriever.features()) {
    JCTFeature*& feature = entry.second;
    if (feature && !retriever.LoadFeature(entry.first, feature)) {
      // Nothing stored for it: a fresh feature, so only the media lists get
      // a value below and the rest stays absent.
    }
  }
  retriever.SetExtendedMediaLists(ReadJctState(retriever.printer()) == kJctStateExtendedLists);
  const bool defaults = retriever.ApplyDefaults();
  return retriever.SaveAll() && defaults;
}

std::u16string PortHostAddress(HANDLE printer) {
  DWORD needed = 0;
  GetPrinterW(printer, 5, nullptr, 0, &needed);
  if (!needed) return {};
  std::vector<BYTE> level5(needed);
  if (!GetPrinterW(printer, 5, level5.data(), needed, &needed)) return {};
  const auto* info = reinterpret_cast<const PRINTER_INFO_5W*>(level5.data());
  if (!info->pPortName || !*info->pPortName) return {};
  // A web port names its device with the device's own port number.
  std::u16string address;
  if (!ResolveWsdPortAddress(info->pPortName, address, printer)) return {};
  return address;
}

}  // namespace

bool ExtractJctDocument(const std::string& archive, std::string& document) {
  document.clear();
  // The end record: 22 bytes plus a comment of at most 65535.
  if (archive.size() < 22) return false;
  size_t end = std::string::npos;
  const size_t lowest = archive.size() > 22 + 65535 ? archive.size() - 22 - 65535 : 0;
  for (size_t at = archive.size() - 22 + 1; at-- > lowest;) {
    if (Le32(archive, at) == 0x06054b50u) {
      end = at;
      break;
    }
  }
  if (end == std::string::npos) return false;
  const uint32_t entries = Le16(archive, end + 10);
  size_t at = Le32(archive, end + 16);
  size_t chosen = std::string::npos, first = std::string::npos;
  std::vector<size_t> offsets;
  for (uint32_t i = 0; i < entries; ++i) {
    if (at > archive.size() || archive.size() - at < 46 || Le32(archive, at) != 0x02014b50u) return false;
    const size_t nameLength = Le16(archive, at + 28);
    const size_t skip = 46 + nameLength + Le16(archive, at + 30) + Le16(archive, at + 32);
    if (archive.size() - at < skip) return false;
    const std::string name = archive.substr(at + 46, nameLength);
    if (first == std::string::npos) first = at;
    if (chosen == std::string::npos && EndsWithXml(name)) chosen = at;
    at += skip;
  }
  if (chosen == std::string::npos) chosen = first;
  if (chosen == std::string::npos) return false;
  const uint32_t method = Le16(archive, chosen + 10);
  const uint32_t crc = Le32(archive, chosen + 16);
  const size_t packed = Le32(archive, chosen + 20);
  const size_t unpacked = Le32(archive, chosen + 24);
  const size_t local = Le32(archive, chosen + 42);
  if (local > archive.size() || archive.size() - local < 30 || Le32(archive, local) != 0x04034b50u) return false;
  const size_t data = local + 30 + Le16(archive, local + 26) + Le16(archive, local + 28);
  if (data > archive.size() || archive.size() - data < packed) return false;
  if (method == 0) {
    if (packed != unpacked || unpacked > kDocumentLimit) return false;
    document = archive.substr(data, packed);
  } else if (method == 8) {
    if (!Inflate(archive.data() + data, packed, unpacked, document)) {
      document.clear();
      return false;
    }
  } else {
    return false;
  }
  if (uint32_t(crc32(0, reinterpret_cast<const Bytef*>(document.data()), uInt(document.size()))) != crc) {
    document.clear();
    return false;
  }
  return !document.empty();
}

bool RetrieveJctDataForAddress(const char16_t* queueName, bool force, const char16_t* address) {
  if (!queueName || !*queueName) return false;
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
  if (!OpenPrinterW(const_cast<LPWSTR>(queueName), &printer, &defaults)) return false;
  const bool stored = ReadJctState(printer) == kJctStateStored;
  std::u16string device = address ? address : u"";
  if (device.empty() && !(stored && !force)) device = PortHostAddress(printer);
  ClosePrinter(printer);
  if (stored && !force) return true;
  // Without any device the store is rebuilt from what it holds when asked
  // to (a queue without a store reads its description file instead, so none
  // is made for it unasked); a device that does not answer leaves it as it
  // was.
  if (device.empty()) return force && KeepWithDefaults(queueName);
  std::string archive, document;
  return FetchTicketArchive(device, archive) && ExtractJctDocument(archive, document) &&
         StoreDocument(queueName, document);
}

bool RefreshJctData(const char16_t* queueName, bool force) {
  if (!queueName || !*queueName) return false;
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
  if (!OpenPrinterW(const_cast<LPWSTR>(queueName), &printer, &defaults)) return false;
  const bool stored = ReadJctState(printer) == kJctStateStored;
  const std::u16string device = stored && !force ? std::u16string() : PortHostAddress(printer);
  ClosePrinter(printer);
  if (stored && !force) return true;
  return RetrieveJctDataForAddress(queueName, force, device.c_str());
}
