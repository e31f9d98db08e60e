#include "bidi/bidi_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "foundation/multi_type_string.h"
#include "platform/paths.h"
#include "win32/modules.h"
#include "win32/registry.h"
#include "win32/strings.h"

namespace QPrint {
namespace {

const char16_t* LogName(int32_t kind) {
  switch (kind) {
    case kBidiChannelSnmp: return u"SNMP";
    case kBidiChannelLedm: return u"LEDM";
    case kBidiChannelPlsXml: return u"PLSXML";
    default: return nullptr;
  }
}

// The switch, read once per process.
std::once_flag g_switchOnce;
bool g_switchOn = false;

void ReadSwitch() {
  HKEY key = nullptr;
  // Reading has no other effect: the key is opened, never created.
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Morvane-Tessaly\\BidiLog", 0, KEY_READ, &key) != ERROR_SUCCESS)
    return;
  BYTE data[4] = {};
  DWORD type = 0, size = sizeof(data);
  if (RegQueryValueExW(key, u"LogBidi", nullptr, &type, data, &size) == ERROR_SUCCESS && size == 4) {
    DWORD value = type == REG_DWORD_BIG_ENDIAN
                      ? (DWORD(data[0]) << 24 | DWORD(data[1]) << 16 | DWORD(data[2]) << 8 | data[3])
                      : (DWORD(data[3]) << 24 | DWORD(data[2]) << 16 | DWORD(data[1]) << 8 | data[0]);
    g_switchOn = (type == REG_DWORD || type == REG_DWORD_BIG_ENDIAN) && value != 0;
  }
  RegCloseKey(key);
}

std::u16string FileNamePart(const char16_t* path) {
  std::u16string text(path);
  size_t slash = text.find_last_of(u"\\/");
  return slash == std::u16string::npos ? text : text.substr(slash + 1);
}

std::u16string LowerWithoutFirst(std::u16string name, const char16_t* extension) {
  if (!name.empty()) CharLowerBuffW(name.data(), static_cast<DWORD>(name.size()));
  size_t at = name.find(extension);
  if (at != std::u16string::npos) name.erase(at, 4);
  return name;
}

std::string Narrow(const std::u16string& text) {
  std::string out;
  WideToAnsiString(text, out);
  return out;
}

// The process-wide log stream: opened on the first logged answer and kept.
std::mutex g_streamMutex;
bool g_streamTried = false;
FILE* g_stream = nullptr;

FILE* LogStream() {
  if (g_streamTried) return g_stream;
  g_streamTried = true;
  std::u16string path = BidiLogFilePath();
  if (path.empty()) return nullptr;
  size_t slash = path.find_last_of(u'\\');
  if (platform::EnsureWindowsDirectory(path.substr(0, slash)) != ERROR_SUCCESS) return nullptr;
  std::optional<std::string> linuxPath = platform::MapWindowsPath(path);
  if (!linuxPath) return nullptr;
  // Never through a link planted in place of the file; readable by its owner only.
  int fd = ::open(linuxPath->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  g_stream = ::fdopen(fd, "wb");
  if (g_stream == nullptr) ::close(fd);
  return g_stream;
}

void WriteLine(const char16_t* logName, const std::u16string& valueName, const char* typeWord,
               const std::string& value) {
  std::string line = "<Response bidiTye=\"" + Narrow(logName) + "\" name=\"" + Narrow(valueName) + "\" type=\"" +
                     typeWord + "\" >" + value + "</Response>\n";
  std::lock_guard<std::mutex> lock(g_streamMutex);
  FILE* stream = LogStream();
  if (stream == nullptr) return;
  std::fwrite(line.data(), 1, line.size(), stream);
  std::fflush(stream);
}

void SetValue(HKEY key, const std::u16string& name, DWORD type, const BYTE* data, DWORD size) {
  if (key != nullptr) RegSetValueExW(key, name.c_str(), 0, type, data, size);
}

}  // namespace

std::u16string BidiLogFilePath() {
  char16_t buffer[MAX_PATH] = {};
  if (GetModuleFileNameW(nullptr, buffer, MAX_PATH) == 0) return {};
  std::u16string process = LowerWithoutFirst(FileNamePart(buffer), u".exe");
  HMODULE self = nullptr;
  std::u16string module = process;
  if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<LPCWSTR>(&BidiLogFilePath), &self) &&
      GetModuleFileNameW(self, buffer, MAX_PATH) != 0)
    module = LowerWithoutFirst(FileNamePart(buffer), u".dll");
  return platform::WindowsDir() + u"\\Logs\\BidiLog\\" + process + u"_" + module + u".xml";
}

bool BidiPrinterConnectionIntf::IsBidiLogEnabled() {
  if (!logEnabled_) {
    std::call_once(g_switchOnce, ReadSwitch);
    logEnabled_ = g_switchOn;
  }
  return logEnabled_;
}

bool BidiPrinterConnectionIntf::LogBidiResponses(BidiQueryItem* items, int count, int32_t channelKind) {
  const char16_t* logName = LogName(channelKind);
  if (logName == nullptr) return false;
  if (!IsBidiLogEnabled()) return false;
  try {
    HKEY key = nullptr;
    std::u16string keyPath = std::u16string(u"Software\\Morvane-Tessaly\\BidiLog\\") + logName;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, keyPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
      key = nullptr;
    for (int i = 0; items != nullptr && i < count; ++i) {
      BidiQueryItem& item = items[i];
      if (item.oid.empty()) continue;
      std::u16string name;
      MultiByteToWideString(item.oid.size() > 255 ? item.oid.substr(0, 255) : item.oid, name, CP_ACP);
      if (!item.attributeName.empty()) name += u"_" + item.attributeName;
      const BidiValue& value = item.value;
      switch (value.type) {
        case kBidiString: {
          std::u16string wide;
          MultiByteToWideString(value.text, wide, CP_ACP);
          SetValue(key, name, REG_SZ, reinterpret_cast<const BYTE*>(wide.c_str()),
                   static_cast<DWORD>((wide.size() + 1) * sizeof(char16_t)));
          WriteLine(logName, name, "string", value.text);
          break;
        }
        case kBidiInteger: {
          DWORD number = static_cast<DWORD>(value.integer);
          SetValue(key, name, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof(number));
          WriteLine(logName, name, "integer", std::to_string(value.integer));
          break;
        }
        case kBidiBinary: {
          if (value.data == nullptr || value.dataLength == 0) {
            SetValue(key, name, REG_BINARY, nullptr, 0);
            break;
          }
          SetValue(key, name, REG_BINARY, value.data, value.dataLength);
          std::string bytes;
          char hex[8];
          for (DWORD b = 0; b < value.dataLength; ++b) {
            std::snprintf(hex, sizeof(hex), "0x%.2x", value.data[b]);
            if (b != 0) bytes += ", ";
            bytes += hex;
          }
          WriteLine(logName, name, "binary", bytes);
          break;
        }
        default:
          SetValue(key, name + u"_failed", REG_BINARY, nullptr, 0);
          WriteLine(logName, name, "string", "failed");
          break;
      }
    }
    if (key != nullptr) RegCloseKey(key);
  } catch (...) {
    // The log never fails its caller.
  }
  return true;
}

}  // namespace QPrint
