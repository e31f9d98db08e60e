#include "accounting/job_record.h"

#include <cstdio>
#include <cstring>

#include "foundation/multi_type_string.h"
#include "win32/files.h"
#include "win32/memory.h"
#include "win32/spooler.h"
#include "win32/strings.h"
#include "win32/system.h"
#include "win32/winsock.h"

namespace accounting {
namespace {

std::string Utf8(const std::u16string& s) {
  std::string out;
  const int n = WideCharToMultiByte(CP_UTF8, 0, s.data(), int(s.size()), nullptr, 0, nullptr, nullptr);
  if (n > 0) {
    out.resize(size_t(n));
    WideCharToMultiByte(CP_UTF8, 0, s.data(), int(s.size()), out.data(), n, nullptr, nullptr);
  }
  return out;
}

std::u16string Ascii(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// A process variable, read into 256 characters and again into a larger
// buffer when it needs more; empty when unset.
std::u16string Variable(const char16_t* name) {
  std::vector<char16_t> buffer(256);
  DWORD n = GetEnvironmentVariableW(name, buffer.data(), DWORD(buffer.size()));
  if (n >= buffer.size()) {
    buffer.assign(n + 32, 0);
    n = GetEnvironmentVariableW(name, buffer.data(), DWORD(buffer.size()));
    if (n >= buffer.size()) return {};
  }
  return std::u16string(buffer.data(), n);
}

// The port of the queue "LocalPrinterName" names; empty when it cannot be read.
std::u16string LocalPrinterPort() {
  const std::u16string queue = Variable(u"LocalPrinterName");
  if (queue.empty()) return {};
  HANDLE printer = nullptr;
  if (!OpenPrinterW(queue.c_str(), &printer, nullptr)) return {};
  std::u16string port;
  DWORD needed = 0;
  GetPrinterA(printer, 5, nullptr, 0, &needed);
  if (needed) {
    if (void* info = GlobalAlloc(GPTR, needed)) {
      if (GetPrinterA(printer, 5, static_cast<LPBYTE>(info), needed, &needed)) {
        auto* p5 = static_cast<PRINTER_INFO_5A*>(info);
        if (p5->pPortName) MultiByteToWideString(p5->pPortName, port, CP_ACP);
      }
      GlobalFree(info);
    }
  }
  ClosePrinter(printer);
  return port;
}

std::u16string ClientAddress() {
  char name[MAX_COMPUTERNAME_LENGTH + 2] = {};
  DWORD size = sizeof name;
  if (!GetComputerNameA(name, &size)) return {};
  hostent* host = gethostbyname(name);
  if (!host || host->h_addrtype != AF_INET || !host->h_addr_list || !host->h_addr_list[0]) return {};
  const auto* a = reinterpret_cast<const unsigned char*>(host->h_addr_list[0]);
  char text[32];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", a[0], a[1], a[2], a[3]);
  return Ascii(text);
}

// The FileSize element's value; nothing when it has none.
std::optional<std::u16string> FileSizeValue(const char16_t* argument) {
  if (!argument) return std::nullopt;
  const std::u16string arg = argument;
  if (arg.find(u".bytes") != std::u16string::npos) {
    if (arg.find(u"-1") != std::u16string::npos) return std::nullopt;
    return arg;
  }
  HANDLE file = CreateFileW(argument, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE || !file) return std::nullopt;
  DWORD high = 0;
  const DWORD low = GetFileSize(file, &high);
  CloseHandle(file);
  return Ascii(std::to_string((uint64_t(high) << 32) | low));
}

bool Unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

}  // namespace

std::u16string EscapeXmlText(const std::u16string& text) {
  // Characters an XML 1.0 document cannot hold at all (most control
  // characters, U+FFFE, U+FFFF, half a surrogate pair) become U+FFFD, so a
  // name an application made up still gives a record every parser reads.
  constexpr char16_t kReplacement = 0xFFFD;
  std::u16string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    switch (c) {
      case u'&': out += u"&amp;"; continue;
      case u'<': out += u"&lt;"; continue;
      case u'>': out += u"&gt;"; continue;
      case u'"': out += u"&quot;"; continue;
      default: break;
    }
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      out.push_back(c);
      out.push_back(text[++i]);
    } else if ((c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || (c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE ||
               c == 0xFFFF) {
      out.push_back(kReplacement);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string BuildJobRecord(const JobRecordFields& f, const SYSTEMTIME& now) {
  std::u16string x = u"<jxomniraprint>\n";
  auto element = [&x](const char16_t* name, const std::u16string& value) {
    x += u"\t<";
    x += name;
    x += u">";
    x += EscapeXmlText(value);
    x += u"</";
    x += name;
    x += u">\n";
  };
  auto number = [](int32_t v) { return Ascii(std::to_string(v)); };
  element(u"DocName", f.documentName ? f.documentName : u"");
  element(u"UserId", f.userId ? f.userId : u"");
  element(u"PrinterName", f.serverPrinterName ? f.serverPrinterName : u"");
  char16_t name[129] = {};
  DWORD size = 128;
  if (!GetUserNameW(name, &size)) name[0] = 0;
  element(u"UserName", name);
  char16_t computer[129] = {};
  size = 128;
  if (!GetComputerNameW(computer, &size)) computer[0] = 0;
  element(u"ComputerName", computer);
  if (auto ip = ClientAddress(); !ip.empty()) element(u"ClientIPAddress", ip);
  for (const char16_t* v : {u"USERDNSDOMAIN", u"USERDOMAIN"})
    if (auto value = Variable(v); !value.empty()) element(v, value);
  if (auto port = LocalPrinterPort(); !port.empty()) element(u"PrinterAddress", port);
  if (auto value = Variable(u"NWUSERNAME"); !value.empty()) element(u"NWUSERNAME", value);
  element(u"JobId", number(f.jobId));
  element(u"Pages", number(f.pages));
  element(u"Copies", number(f.copies));
  element(u"Duplex", number(f.duplex));
  element(u"PagesPerSheet", number(f.pagesPerSheet));
  char date[64];
  std::snprintf(date, sizeof date, "%d:%d:%d.%d %d-%d-%d", now.wHour, now.wMinute, now.wSecond, now.wMilliseconds,
                now.wMonth, now.wDay, now.wYear);
  element(u"Date", Ascii(date));
  if (auto fileSize = FileSizeValue(f.fileArgument)) element(u"FileSize", *fileSize);
  x += u"</jxomniraprint>\n";
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n" + Utf8(x);
}

std::string BuildJobRecord(const JobRecordFields& fields) {
  SYSTEMTIME now{};
  GetSystemTime(&now);
  return BuildJobRecord(fields, now);
}

std::string ExpandUrlVariables(const std::string& url) {
  static const char* const kJobVariables[] = {"JOBID", "PAGECOUNT", "DOCNAME", "USERID", "PRINTERNAMEONSERVER"};
  std::string out;
  size_t i = 0;
  while (i < url.size()) {
    const size_t open = url.find('%', i);
    if (open == std::string::npos) break;
    const size_t close = url.find('%', open + 1);
    if (close == std::string::npos) break;
    out.append(url, i, open - i);
    const std::string name = url.substr(open + 1, close - open - 1);
    bool job = false;
    for (const char* v : kJobVariables) job = job || _stricmp(v, name.c_str()) == 0;
    DWORD n = name.empty() ? 0 : GetEnvironmentVariableA(name.c_str(), nullptr, 0);
    if (!n) {
      // Not set: the reference stays, and its closing % may open the next.
      out.append(url, open, close - open);
      i = close;
      continue;
    }
    std::string value(n, '\0');
    n = GetEnvironmentVariableA(name.c_str(), value.data(), n);
    value.resize(n);
    if (job) {
      // The job's values are data: nothing in them may change the URL. The
      // wide value (as the entry point set it) goes out as UTF-8 bytes.
      std::vector<char16_t> wide(GetEnvironmentVariableW(Ascii(name).c_str(), nullptr, 0) + 1u, 0);
      GetEnvironmentVariableW(Ascii(name).c_str(), wide.data(), DWORD(wide.size()));
      static const char* digits = "0123456789ABCDEF";
      for (unsigned char c : Utf8(wide.data())) {
        if (Unreserved(c)) {
          out.push_back(char(c));
        } else {
          out.push_back('%');
          out.push_back(digits[c >> 4]);
          out.push_back(digits[c & 15]);
        }
      }
    } else {
      out += value;
    }
    i = close + 1;
  }
  out.append(url, std::min(i, url.size()), std::string::npos);
  return out;
}

UploadUrl SplitUploadUrl(const std::u16string& configured) {
  std::string narrow;
  WideToAnsiString(configured, narrow);
  return SplitExpandedUrl(ExpandUrlVariables(narrow), configured.rfind(u"https://", 0) == 0);
}

UploadUrl SplitExpandedUrl(const std::string& full, bool secure) {
  UploadUrl u;
  u.full = full;
  u.secure = secure;
  const size_t scheme = u.full.find("://");
  if (scheme != std::string::npos) {
    const size_t hostStart = scheme + 3;
    const size_t slash = u.full.find('/', hostStart);
    if (slash != std::string::npos) {
      u.host = u.full.substr(hostStart, slash - hostStart);
      const size_t colon = u.host.rfind(':');
      if (colon != std::string::npos) {
        u.port = std::atoi(u.host.c_str() + colon + 1);
        u.host.resize(colon);
      }
      u.path = u.full.substr(slash + 1);
    }
  }
  if (u.secure && u.port == 0) u.port = 443;
  return u;
}

std::string UploadBoundary(unsigned number) {
  char text[32];
  std::snprintf(text, sizeof text, "jxm%Xdata", number);
  return text;
}

std::string MultipartHeader(const std::string& boundary) {
  return "Content-Type: multipart/form-data; boundary=" + boundary + "\r\n";
}

std::string BaseName(const std::string& path) {
  const size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string EscapeMultipartName(const std::string& name) {
  // A quote, CR or LF would end the parameter (or the header line) early.
  std::string out;
  for (char c : name) {
    if (c == '"')
      out += "%22";
    else if (c == '\r')
      out += "%0D";
    else if (c == '\n')
      out += "%0A";
    else
      out.push_back(c);
  }
  return out;
}

MultipartFrame BuildMultipartFrame(const std::string& b, const std::string& localPath, uint64_t fileSize) {
  const std::string base = BaseName(localPath), s = std::to_string(fileSize);
  const std::string n = EscapeMultipartName(base);
  const std::string part = "\r\n--" + b + "\r\nContent-Disposition: form-data; name=\"";
  MultipartFrame f;
  f.before = part + "fname\"\r\n\r\n" + n;
  f.before += part + "fsize\"\r\n\r\n" + s;
  // The server is told the file's name, not where it lies on this computer.
  f.before += part + n + "\"; filename=\"" + n + "\"\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
              s + "\r\n\r\n";
  f.after = "\r\n--" + b + "--\r\n\r\n";
  return f;
}

}  // namespace accounting
