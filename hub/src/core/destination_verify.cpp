// Destination probes and the destination context (see destination_verify.h).
#include "hub/destination_verify.h"

#include <vector>

#include "bidi/connection_factory.h"
#include "foundation/multi_type_string.h"
#include "foundation/printer_port.h"
#include "hub/help_cab.h"
#include "hub/qprint_thread.h"
#include "win32/windows.h"
#include "win32/net.h"

namespace QPrint {

DWORD MapDevicePort(DWORD value) {
  switch (value) {
    case 0:
    case 1: return 9100;
    case 2: return 9101;
    case 3: return 9102;
    default: return value;
  }
}

namespace {

bool HasInvalidHostCharacters(const std::u16string& text) {
  static const std::u16string kInvalid = u"\\/`'~!@#$%^&*()+=<>?,\";[{]}:\r\t\n";
  return text.find_first_of(kInvalid) != std::u16string::npos;
}

bool IsIp(const std::u16string& address) {
  const int family = GetIpAddressFamily(address);
  return family == 2 || family == 23;
}

}  // namespace

bool IsAcceptableProbeAddress(const std::u16string& address) {
  if (address.empty()) return false;
  if (IsIp(address)) return true;
  return address.front() != u'.' && address.back() != u'.' && !HasInvalidHostCharacters(address);
}

bool DestinationVerifyPING::Verify() {
  if (!IsAcceptableProbeAddress(address)) return false;
  std::string host;
  WideToAnsiString(address, host);
  auto socket = std::make_unique<Socket>(host.c_str(), int(MapDevicePort(port)));
  const bool connected = socket->IsConnected();
  socket->Close(false);
  return connected;
}

bool DestinationVerifyPML::Verify() {
  if (!IsAcceptableProbeAddress(address)) return false;
  std::unique_ptr<BidiPrinterConnectionIntf> connection(CreateNetworkBidiConnection(address.c_str(), nullptr));
  if (!connection) return false;  // nothing answered: not verified
  const ULONG_PTR kind = IsIp(address) ? 2 : 4;
  if (!connection->Open(nullptr, address.c_str(), kind, MapDevicePort(port))) return false;
  connection->Close();
  return true;
}

bool DestinationVerifyURL::Verify() {
  if (address.empty() || address.rfind(u"http://", 0) != 0) return false;
  std::vector<char16_t> host(address.size() + 1, 0), path(address.size() + 1, 0);
  URL_COMPONENTSW parts{};
  parts.dwStructSize = sizeof parts;
  parts.lpszHostName = host.data();
  parts.dwHostNameLength = DWORD(host.size());
  parts.lpszUrlPath = path.data();
  parts.dwUrlPathLength = DWORD(path.size());
  if (!InternetCrackUrlW(address.c_str(), DWORD(address.size()), 0, &parts)) return false;
  HINTERNET session = InternetOpenW(u"ZOR", INTERNET_OPEN_TYPE_PRECONFIG_WITH_NO_AUTOPROXY, nullptr, nullptr, 0);
  if (!session) return false;
  bool answered = false;
  if (HINTERNET connection =
          InternetConnectW(session, host.data(), parts.nPort, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0)) {
    DWORD timeout = 1500;
    for (DWORD option : {DWORD(INTERNET_OPTION_CONNECT_TIMEOUT), DWORD(INTERNET_OPTION_CONTROL_RECEIVE_TIMEOUT),
                         DWORD(INTERNET_OPTION_CONTROL_SEND_TIMEOUT)})
      InternetSetOptionW(session, option, &timeout, sizeof timeout);
    if (HINTERNET request = InternetOpenUrlW(session, address.c_str(), nullptr, 0, 0, 0)) {
      answered = true;
      InternetCloseHandle(request);
    }
    InternetCloseHandle(connection);
  }
  InternetCloseHandle(session);
  return answered;
}

DestinationVerify* DestinationVerifyFactory::Create(const std::u16string& address, DWORD type, DWORD port) {
  switch (type) {
    case 1: return new DestinationVerifyURL(address);
    case 2: return new DestinationVerifyPING(address, port);
    case 3: return new DestinationVerifyPML(address, port);
    default: return nullptr;
  }
}

DestinationContext::DestinationContext(const std::u16string& printerName, const char16_t* text)
    : m_printerName(printerName), m_text(text ? text : u"") {
  if (FAILED(CoCreateGuid(&m_id))) m_id = GUID{};
}

bool DestinationContext::GetHelpFile(std::u16string& path) const {
  if (m_printerName.empty()) return false;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE printer = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(m_printerName.c_str()), &printer, &defaults)) return false;
  char16_t file[MAX_PATH * 2] = {};
  CHelpCab cab;
  const bool found = cab.ExtractHelpFile(printer, file);
  ClosePrinter(printer);
  if (found) path = file;
  return found;
}

}  // namespace QPrint
