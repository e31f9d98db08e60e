#include "foundation/queue_registration.h"

#include <optional>

#include "foundation/driver_files.h"
#include "foundation/printer_port.h"
#include "foundation/vorla_ini_helper.h"
#include "platform/text.h"
#include "win32/windows.h"

namespace {

bool EqualsNoCase(const std::u16string& a, const char16_t* b) { return _wcsicmp(a.c_str(), b) == 0; }

bool Lists(const std::vector<std::u16string>& keywords, const char16_t* wanted) {
  for (const auto& k : keywords)
    if (EqualsNoCase(k, wanted)) return true;
  return false;
}

std::optional<std::vector<BYTE>> PrinterInfo(HANDLE printer, DWORD level) {
  DWORD needed = 0;
  GetPrinterW(printer, level, nullptr, 0, &needed);
  if (needed == 0) return std::nullopt;
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterW(printer, level, buffer.data(), needed, &needed)) return std::nullopt;
  return buffer;
}

std::u16string PrinterName(HANDLE printer) {
  auto info = PrinterInfo(printer, 2);
  if (!info) return {};
  auto* p2 = reinterpret_cast<const PRINTER_INFO_2W*>(info->data());
  return p2->pPrinterName ? std::u16string(p2->pPrinterName) : std::u16string();
}

bool IsLocalQueue(HANDLE printer) {
  auto info = PrinterInfo(printer, 2);
  if (!info) return false;
  return !(reinterpret_cast<const PRINTER_INFO_2W*>(info->data())->Attributes & PRINTER_ATTRIBUTE_NETWORK);
}

// Printer data can be written through a full-access handle of the queue.
bool CanWritePrinterData(HANDLE printer) {
  std::u16string name = PrinterName(printer);
  if (name.empty()) return false;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE full = nullptr;
  if (!OpenPrinterW(name.data(), &full, &defaults)) return false;
  ClosePrinter(full);
  return true;
}

struct DriverInfo {
  std::u16string name;
  std::vector<std::u16string> dependentFiles;
};

std::optional<DriverInfo> Driver(HANDLE printer) {
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &needed);
  if (needed == 0) return std::nullopt;
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterDriverW(printer, nullptr, 3, buffer.data(), needed, &needed)) return std::nullopt;
  auto* d3 = reinterpret_cast<const DRIVER_INFO_3W*>(buffer.data());
  DriverInfo info;
  if (d3->pName) info.name = d3->pName;
  for (const char16_t* p = d3->pDependentFiles; p && *p; p += std::char_traits<char16_t>::length(p) + 1)
    info.dependentFiles.emplace_back(p);
  return info;
}

std::optional<std::u16string> ReadRegText(const std::u16string& key, const char16_t* name) {
  HKEY h = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return std::nullopt;
  char16_t value[261] = {};
  DWORD type = 0, size = 520;
  LSTATUS rc = RegQueryValueExW(h, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(h);
  if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return std::nullopt;
  return std::u16string(value);
}

bool WriteRegText(const std::u16string& key, const char16_t* name, const std::u16string& text) {
  HKEY h = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &h, nullptr) !=
      ERROR_SUCCESS)
    return false;
  LSTATUS rc = RegSetValueExW(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                              DWORD((text.size() + 1) * sizeof(char16_t)));
  RegCloseKey(h);
  return rc == ERROR_SUCCESS;
}

std::optional<std::u16string> ReadDataText(HANDLE printer, const char16_t* name) {
  char16_t value[261] = {};
  DWORD type = 0, needed = 0;
  if (GetPrinterDataW(printer, name, &type, reinterpret_cast<BYTE*>(value), 520, &needed) != ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ))
    return std::nullopt;
  return std::u16string(value);
}

bool WriteDataText(HANDLE printer, const char16_t* name, const std::u16string& text) {
  return SetPrinterDataW(printer, name, REG_SZ, reinterpret_cast<BYTE*>(const_cast<char16_t*>(text.c_str())),
                         DWORD((text.size() + 1) * sizeof(char16_t))) == ERROR_SUCCESS;
}

bool HasDotDot(const std::u16string& s) { return s.find(u"..") != std::u16string::npos; }

// "X:\..." on this machine, without ".." and without further drive or stream
// separators.
bool IsAbsoluteLocalPath(const std::u16string& s) {
  if (s.size() < 4 || s[1] != u':' || s[2] != u'\\') return false;
  char16_t d = s[0];
  if (!((d >= u'A' && d <= u'Z') || (d >= u'a' && d <= u'z'))) return false;
  if (HasDotDot(s) || s.find(u':', 2) != std::u16string::npos || s.find(u'"') != std::u16string::npos) return false;
  return true;
}

const char16_t* HelpKeyword(int kind) {
  switch (kind) {
    case 9: return u"DocUIHelp";
    case 7: return u"PaperQualityHelp";
    default: return nullptr;
  }
}

std::optional<size_t> OptionIndex(const FeatureOptions& options, const char16_t* keyword) {
  for (size_t i = 0; i < options.keywords.size(); ++i)
    if (EqualsNoCase(options.keywords[i], keyword)) return i;
  return std::nullopt;
}

// Splits a command line as the usual rules do: blanks separate, quotes group,
// backslashes escape quotes only in front of them.
std::vector<std::u16string> SplitCommandLine(const std::u16string& line) {
  std::vector<std::u16string> args;
  size_t i = 0, n = line.size();
  while (i < n) {
    while (i < n && (line[i] == u' ' || line[i] == u'\t')) ++i;
    if (i >= n) break;
    std::u16string arg;
    bool quoted = false;
    while (i < n && (quoted || (line[i] != u' ' && line[i] != u'\t'))) {
      size_t slashes = 0;
      while (i < n && line[i] == u'\\') ++slashes, ++i;
      if (i < n && line[i] == u'"') {
        arg.append(slashes / 2, u'\\');
        if (slashes % 2) {
          arg.push_back(u'"');
        } else {
          quoted = !quoted;
        }
        ++i;
      } else {
        arg.append(slashes, u'\\');
        if (i < n && (quoted || (line[i] != u' ' && line[i] != u'\t'))) arg.push_back(line[i++]);
      }
    }
    args.push_back(arg);
  }
  return args;
}

class ProcessLauncher : public IProductHelpLauncher {
 public:
  bool Launch(const std::u16string& application, const std::vector<std::u16string>& arguments) override {
    std::u16string line = QuoteCommandLineArgument(application);
    for (const auto& a : arguments) line += u" " + QuoteCommandLineArgument(a);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
      return false;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return true;
  }
};

}  // namespace

void RegisterDriverNameAndVersion(HANDLE printer) {
  std::u16string name = PrinterName(printer);
  if (name.empty()) return;
  std::u16string key = kPrintingSystemConfigKey + name;
  if (!WriteRegText(key, u"DriverName", name)) return;
  std::optional<DriverInfo> driver = Driver(printer);
  if (!driver) return;
  char16_t component[CVorlaIniHelper::kMinOutput + 1] = {};
  CVorlaIniHelper ini;
  if (ini.Open(printer)) ini.GetComponentFileName(component, u"TOVSIB01.DLL", u"Component_R_B");
  std::u16string wanted = platform::ToUpper(component[0] ? component : u"TOVSIB01.DLL");
  for (const auto& file : driver->dependentFiles) {
    size_t slash = file.rfind(u'\\');
    if (platform::ToUpper(slash == std::u16string::npos ? file : file.substr(slash + 1)) != wanted) continue;
    DWORD handle = 0, size = GetFileVersionInfoSizeW(file.c_str(), &handle);
    if (size == 0) return;
    std::vector<BYTE> block(size);
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT len = 0;
    if (!GetFileVersionInfoW(file.c_str(), 0, size, block.data()) ||
        !VerQueryValueW(block.data(), u"\\", reinterpret_cast<void**>(&fixed), &len) || !fixed ||
        len < sizeof(VS_FIXEDFILEINFO))
      return;
    std::u16string version = platform::FromUtf8(
        std::to_string(fixed->dwFileVersionMS >> 16) + "." + std::to_string(fixed->dwFileVersionMS & 0xFFFF) + "." +
        std::to_string(fixed->dwFileVersionLS >> 16) + "." + std::to_string(fixed->dwFileVersionLS & 0xFFFF));
    WriteRegText(key, u"DriverVersion", version);
    return;
  }
}

void UpdateSerialNumberData(HANDLE printer, const std::vector<std::u16string>& driverDataKeywords) {
  if (!printer || !CanWritePrinterData(printer) || driverDataKeywords.empty()) return;
  bool serial = Lists(driverDataKeywords, u"SerialNumber");
  bool driverData = Lists(driverDataKeywords, u"DriverData");
  PrinterPort port(printer);
  port.ClassifyPort(false);
  if (port.kind() == PORT_KIND_USB || port.kind() == PORT_KIND_PARALLEL) {
    DOC_INFO_1W doc{const_cast<LPWSTR>(u"SerialNumberJob"), const_cast<LPWSTR>(u""), const_cast<LPWSTR>(u"RAW")};
    bool started = StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc)) != 0;
    bool ended = started && EndDocPrinter(printer);
    if (ended && serial) WriteDataText(printer, u"SerialNumber", u"<unavailable>");
  }
  if (driverData) RegisterDriverNameAndVersion(printer);
}

int RegisterToolboxSettings(HANDLE printer) {
  if (!printer) return 0;
  bool writable = CanWritePrinterData(printer);
  bool local = IsLocalQueue(printer);
  std::optional<DriverInfo> driver = Driver(printer);
  if (!driver || driver->name.empty()) return 0;
  std::u16string toolboxKey = kToolboxKey + driver->name;
  std::u16string configKey = kPrintingSystemConfigKey + driver->name;

  if (!writable || !local) {
    if (local) return 0;
    // A client: the server's values are taken only in a form that cannot
    // point this machine's programs somewhere the server chooses freely.
    if (auto ini = ReadDataText(printer, u"DefaultIniFile")) {
      if (!IsPlainFileName(*ini) || !WriteRegText(toolboxKey, u"DefaultIniFile", *ini)) return 0;
    }
    auto path = ReadDataText(printer, u"ToolboxPath");
    if (!path || !IsAbsoluteLocalPath(*path)) return 0;
    return WriteRegText(configKey, u"ToolboxPath", *path) ? 1 : 0;
  }
  // The print server publishes its own registry values to its clients.
  if (auto ini = ReadRegText(toolboxKey, u"DefaultIniFile")) {
    if (!WriteDataText(printer, u"DefaultIniFile", *ini)) return 0;
  }
  auto path = ReadRegText(configKey, u"ToolboxPath");
  if (!path) return 0;
  return WriteDataText(printer, u"ToolboxPath", *path) ? 1 : 0;
}

int GetPrintingHelpRegistryPath(HANDLE printer, const FeatureOptions& options, std::u16string& path) {
  std::optional<size_t> at = OptionIndex(options, u"RegPath");
  if (!at || *at >= options.displayNames.size()) return 0;
  std::u16string name = PrinterName(printer);
  if (name.empty()) return 0;
  std::u16string result = u"SOFTWARE\\Morvane-Tessaly\\";
  const std::u16string& display = options.displayNames[*at];
  size_t start = 0;
  while (start <= display.size()) {
    size_t end = display.find(u'\\', start);
    std::u16string part = display.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
    if (!part.empty()) result += part + u"\\";
    if (end == std::u16string::npos) break;
    start = end + 1;
  }
  result += name;
  if (result.size() > 254) return 0;
  path = result;
  return 1;
}

namespace {

std::optional<std::u16string> ProductHelpCommand(HANDLE printer, const FeatureOptions& options, int kind,
                                                 size_t& optionIndex) {
  const char16_t* keyword = HelpKeyword(kind);
  if (!keyword) return std::nullopt;
  std::optional<size_t> at = OptionIndex(options, keyword);
  if (!at) return std::nullopt;
  optionIndex = *at;
  std::u16string key;
  if (!GetPrintingHelpRegistryPath(printer, options, key)) return std::nullopt;
  return ReadRegText(key, u"ProductHelp");
}

}  // namespace

bool IsProductHelpAvailable(HANDLE printer, const FeatureOptions& options, int kind) {
  size_t index = 0;
  return ProductHelpCommand(printer, options, kind, index).has_value();
}

bool LaunchProductHelp(HANDLE printer, const FeatureOptions& options, int kind, IProductHelpLauncher& launcher) {
  size_t index = 0;
  std::optional<std::u16string> command = ProductHelpCommand(printer, options, kind, index);
  if (!command) return false;
  std::u16string line = *command + (index < options.displayNames.size() ? options.displayNames[index] : u"");
  if (line.size() > 260) line.resize(260);
  if (line.find(u"%s") != std::u16string::npos) return false;

  // The program: a quoted path, or an unquoted one without blanks.
  size_t lead = line.find_first_not_of(u" \t");
  if (lead == std::u16string::npos) return false;
  std::u16string program, rest;
  if (line[lead] == u'"') {
    size_t close = line.find(u'"', lead + 1);
    if (close == std::u16string::npos) return false;
    program = line.substr(lead + 1, close - lead - 1);
    rest = line.substr(close + 1);
    if (!rest.empty() && rest[0] != u' ' && rest[0] != u'\t') return false;
  } else {
    size_t blank = line.find_first_of(u" \t", lead);
    program = line.substr(lead, blank == std::u16string::npos ? std::u16string::npos : blank - lead);
    rest = blank == std::u16string::npos ? u"" : line.substr(blank);
  }
  if (!IsAbsoluteLocalPath(program)) return false;
  DWORD attributes = GetFileAttributesW(program.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  return launcher.Launch(program, SplitCommandLine(rest));
}

IProductHelpLauncher& ProcessProductHelpLauncher() {
  static ProcessLauncher launcher;
  return launcher;
}

