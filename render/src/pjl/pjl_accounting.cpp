// Job-accounting attribute lines of the job opening.
#include <cstdio>
#include <ctime>
#include <string>

#include "render/pjl/pjl_header.h"
#include "platform/text.h"
#include "win32/com.h"
#include "win32/registry.h"
#include "win32/system.h"

namespace {

void Attr(std::string& out, std::string_view name, std::string_view value) {
  AppendBounded(out, "@PJL SET JOBATTR=\"" + std::string(name) + "=" + std::string(value) + "\"\n");
}

void IdentityBlock(const JobAccountingFields& f, std::string& out) {
  AppendBounded(out, "@PJL SET JOBATTR=\"OS=Windows\"\n");
  Attr(out, "OS Version", *f.osVersion);
  AppendBounded(out, "@PJL SET JOBATTR=\"Render Type=ZOR\"\n");
  Attr(out, "Render Name", *f.driverName);
  Attr(out, "Render Version", *f.driverVersion);
  Attr(out, "JobAcct1", *f.user);
  Attr(out, "JobAcct2", *f.machine);
  Attr(out, "JobAcct3", *f.domain);
  Attr(out, "JobAcct4", *f.timeDigits);
  Attr(out, "JobAcct5", *f.jobGuid);
}

void TimestampLines(DWORD mode, const JobAccountingFields& f, std::string& out) {
  if (mode == kJobAcctJobAccountTimestamp && f.pdlType == 4) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(f.unixTime));
    AppendBounded(out, "@PJL SET TIMESTAMP=\"" + std::string(hex) + "\"\n");
  }
  AppendBounded(out, "@PJL SET TIMESTAMP=\"" + *f.timeDigits + "\"\n");
}

}  // namespace

std::string FormatOsVersion(std::string_view productName, DWORD major, DWORD minor, DWORD build, DWORD productType) {
  return std::string(productName) + " " + std::to_string(major) + "." + std::to_string(minor) + "." +
         std::to_string(build) + "." + std::to_string(productType);
}

std::string FormatDriverVersion(uint64_t v) {
  return std::to_string((v >> 48) & 0xFFFF) + "." + std::to_string((v >> 32) & 0xFFFF) + "." +
         std::to_string((v >> 16) & 0xFFFF) + "." + std::to_string(v & 0xFFFF);
}

std::optional<std::string> AccountingText7(std::string_view text) {
  size_t slash = text.rfind('\\');
  if (slash == std::string_view::npos) return std::nullopt;
  return std::string(text.substr(slash + 1));
}

bool BuildAccountingLines(DWORD mode, const JobAccountingFields& f, std::string& out) {
  if (mode < kJobAcctJobAccount || mode > kJobAcctGroupName) return false;
  // Every field is gathered before any line goes out; a job whose facts are
  // incomplete gets no accounting lines rather than lines with holes.
  if (!f.osVersion || !f.driverName || !f.driverVersion || !f.domain || !f.user || !f.machine || !f.timeDigits ||
      !f.jobGuid) {
    return false;
  }
  std::string lines;
  switch (mode) {
    case kJobAcctJobAccount:
      IdentityBlock(f, lines);
      break;
    case kJobAcctTimestamp:
      TimestampLines(mode, f, lines);
      Attr(lines, "JobAcct5", *f.jobGuid);
      break;
    case kJobAcctJobAccountTimestamp:
      IdentityBlock(f, lines);
      TimestampLines(mode, f, lines);
      break;
    default:
      IdentityBlock(f, lines);
      Attr(lines, "JobAcct6", f.text6);
      if (f.text7) Attr(lines, "JobAcct7", *f.text7);
      Attr(lines, "JobAcct8", f.account.value_or(""));
      Attr(lines, "JobAcct9", "");
      break;
  }
  AppendBounded(out, lines);
  return true;
}

bool BuildEmbeddedAccountLine(std::u16string_view code, std::string& out) {
  auto utf8 = WideToUtf8(code);
  if (!utf8) return false;
  Attr(out, "JobAcct17", CutBytes(*utf8, 8));
  return true;
}

bool IsEmbeddedJobAccounting(int productClass, const std::optional<std::u16string>& option) {
  return productClass == 0 && option && platform::EqualsNoCase(*option, u"INSTALLED");
}

std::optional<std::string> ReadOsVersionText() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", 0, KEY_READ, &key) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  char product[256] = {};
  DWORD type = 0, size = sizeof product - 1;
  LSTATUS status = RegQueryValueExA(key, "ProductName", nullptr, &type, reinterpret_cast<BYTE*>(product), &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || type != REG_SZ) return std::nullopt;
  OSVERSIONINFOEXW version{};
  version.dwOSVersionInfoSize = sizeof version;
  if (!GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&version))) return std::nullopt;
  return FormatOsVersion(product, version.dwMajorVersion, version.dwMinorVersion, version.dwBuildNumber,
                         version.wProductType);
}

std::optional<std::string> NewJobGuid() {
  UUID id{};
  if (UuidCreate(&id) != RPC_S_OK) return std::nullopt;
  char text[40];
  std::snprintf(text, sizeof text, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", id.Data1, id.Data2, id.Data3,
                id.Data4[0], id.Data4[1], id.Data4[2], id.Data4[3], id.Data4[4], id.Data4[5], id.Data4[6],
                id.Data4[7]);
  return std::string(text);
}

JobAccountingFields GatherAccountingFields(const AccountingSources& src) {
  JobAccountingFields f;
  f.pdlType = src.pdlType;
  f.osVersion = ReadOsVersionText();
  f.driverName = src.driverName;
  if (src.driverVersion) f.driverVersion = FormatDriverVersion(*src.driverVersion);
  std::u16string domain = src.settingsDomain;
  if (domain.empty() && src.userDomain) domain = *src.userDomain;
  if (!domain.empty()) f.domain = WideToUtf8(domain);
  if (!src.settingsUser.empty()) {
    f.user = WideToUtf8(src.settingsUser);
  } else if (src.spoolerUser) {
    f.user = GetJobUserNameUtf8(src.identity, *src.spoolerUser, true);
  }
  if (src.machine) {
    size_t start = src.machine->find_first_not_of(u'\\');
    f.machine = WideToUtf8(start == std::u16string::npos ? std::u16string() : src.machine->substr(start));
  }
  if (src.submitted) {
    SYSTEMTIME local{};
    if (SystemTimeToTzSpecificLocalTime(nullptr, &*src.submitted, &local)) f.timeDigits = SubmitTimeDigits(local);
  }
  f.jobGuid = NewJobGuid();
  f.text6 = CutBytes(src.text6, 32);
  f.text7 = AccountingText7(src.text7Source);
  if (!src.tabDisplay) {
    f.account = f.user;
  } else if (platform::EqualsNoCase(*src.tabDisplay, u"JXAccountID")) {
    f.account = src.accountId;
  }
  f.unixTime = static_cast<uint32_t>(time(nullptr));
  return f;
}
