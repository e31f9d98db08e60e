#include "bidi/printer_handle_utils.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "bidi/bidi_cache.h"
#include "foundation/kaly_print_driver.h"
#include "foundation/printer_port.h"
#include "foundation/user_printer_settings.h"
#include "platform/text.h"
#include "win32/memory.h"
#include "win32/spooler.h"
#include "win32/strings.h"

namespace {

constexpr size_t kMaxNameChars = 260;

BYTE* NewZeroed(DWORD size) {
  if (size == 0 || size > kMaxBidiBufferSize) return nullptr;
  BYTE* block = new (std::nothrow) BYTE[size];
  if (block != nullptr) std::memset(block, 0, size);
  return block;
}

char16_t* NewString(const std::u16string& text) {
  auto* copy = new (std::nothrow) char16_t[text.size() + 1];
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, text.data(), text.size() * sizeof(char16_t));
  copy[text.size()] = 0;
  return copy;
}

// A name copied out of printer information: a longer one than 260 characters
// gives an empty string.
char16_t* CopyName(const char16_t* name) {
  if (name == nullptr) return nullptr;
  std::u16string text(name);
  if (text.size() >= kMaxNameChars) text.clear();
  return NewString(text);
}

// Reads a top-level printer-data text of at most maxChars characters.
bool ReadPrinterDataText(HANDLE printer, const char16_t* name, size_t maxChars, std::u16string& text) {
  std::u16string buffer(maxChars + 1, u'\0');
  DWORD type = 0, needed = 0;
  DWORD rc = GetPrinterDataW(printer, name, &type, reinterpret_cast<BYTE*>(buffer.data()),
                             static_cast<DWORD>(maxChars * sizeof(char16_t)), &needed);
  if (rc != ERROR_SUCCESS) return false;
  if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
  text.assign(buffer.c_str());
  return true;
}

std::u16string Upper(std::u16string text) {
  if (!text.empty()) CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

// Parses a decimal number at the start of text; false without digits.
bool ParseNumber(const std::u16string& text, double& value) {
  std::string narrow;
  for (char16_t ch : text) {
    if (ch > 0x7F) return false;
    narrow.push_back(static_cast<char>(ch));
  }
  if (narrow.empty() || narrow.find_first_not_of("0123456789") != std::string::npos) return false;
  value = std::strtod(narrow.c_str(), nullptr);
  return true;
}


}  // namespace

// ---- Allocating wrappers ----

BOOL GetPrinterInfoAlloc(HANDLE printer, DWORD level, BYTE** buffer) {
  if (buffer == nullptr) return FALSE;
  DWORD needed = 0;
  if (GetPrinterW(printer, level, nullptr, 0, &needed) || needed == 0) return FALSE;
  BYTE* block = NewZeroed(needed);
  if (block == nullptr) return FALSE;
  *buffer = block;
  return GetPrinterW(printer, level, block, needed, &needed);
}

BOOL GetPrinterInfoGlobalAlloc(HANDLE printer, DWORD level, BYTE** buffer) {
  if (buffer == nullptr) return FALSE;
  DWORD needed = 0;
  BOOL first = GetPrinterW(printer, level, nullptr, 0, &needed);
  if (needed == 0) return first;
  if (first || needed > kMaxBidiBufferSize) return FALSE;
  BYTE* block = static_cast<BYTE*>(GlobalAlloc(GMEM_ZEROINIT, needed));
  if (block == nullptr) return FALSE;
  *buffer = block;
  return GetPrinterW(printer, level, block, needed, &needed);
}

DWORD GetPrinterDataAlloc(HANDLE printer, const char16_t* valueName, BYTE** buffer, DWORD* type, DWORD* size) {
  if (buffer == nullptr) return ERROR_INVALID_PARAMETER;
  DWORD valueType = 0, needed = 0;
  DWORD rc = GetPrinterDataW(printer, valueName, &valueType, nullptr, 0, &needed);
  if (rc != ERROR_MORE_DATA) return rc;
  BYTE* block = NewZeroed(needed);
  if (block == nullptr) return ERROR_OUTOFMEMORY;
  *buffer = block;
  rc = GetPrinterDataW(printer, valueName, &valueType, block, needed, &needed);
  if (type != nullptr) *type = valueType;
  if (size != nullptr) *size = needed;
  return rc;
}

BOOL GetPrinterDriverAlloc(HANDLE printer, DWORD level, BYTE** buffer) {
  if (buffer == nullptr) return FALSE;
  DWORD needed = 0;
  BOOL first = GetPrinterDriverW(printer, nullptr, level, nullptr, 0, &needed);
  if (first || GetLastError() != ERROR_INSUFFICIENT_BUFFER) return first;
  BYTE* block = NewZeroed(needed);
  if (block == nullptr) return FALSE;
  *buffer = block;
  if (!GetPrinterDriverW(printer, nullptr, level, block, needed, &needed)) {
    delete[] block;
    *buffer = nullptr;
    return FALSE;
  }
  return TRUE;
}

// ---- Names ----

char16_t* GetPrinterNameFromHandle(HANDLE printer) {
  BYTE* info = nullptr;
  char16_t* name = nullptr;
  if (GetPrinterInfoAlloc(printer, 1, &info)) name = CopyName(reinterpret_cast<PRINTER_INFO_1W*>(info)->pName);
  delete[] info;
  return name;
}

char16_t* GetPortNameFromHandle(HANDLE printer) {
  BYTE* info5 = nullptr;
  char16_t* port = nullptr;
  bool readLevel5 = GetPrinterInfoAlloc(printer, 5, &info5);
  if (readLevel5) port = CopyName(reinterpret_cast<PRINTER_INFO_5W*>(info5)->pPortName);
  bool remote = readLevel5 && reinterpret_cast<PRINTER_INFO_5W*>(info5)->pPrinterName != nullptr &&
                reinterpret_cast<PRINTER_INFO_5W*>(info5)->pPrinterName[0] == u'\\';
  delete[] info5;
  if (!readLevel5 || remote) {
    BYTE* info2 = nullptr;
    if (GetPrinterInfoAlloc(printer, 2, &info2)) {
      delete[] port;
      port = CopyName(reinterpret_cast<PRINTER_INFO_2W*>(info2)->pPortName);
    }
    delete[] info2;
  }
  return port;
}

char16_t* GetServerNameFromHandle(HANDLE printer) {
  BYTE* info = nullptr;
  char16_t* server = nullptr;
  if (GetPrinterInfoAlloc(printer, 4, &info)) {
    const char16_t* name = reinterpret_cast<PRINTER_INFO_4W*>(info)->pServerName;
    if (name != nullptr && name[0] != 0) server = CopyName(name);
  }
  delete[] info;
  return server;
}

char16_t* GetPrinterModelName(HANDLE printer) {
  std::unique_ptr<char16_t[]> port(GetPortNameFromHandle(printer));
  if (!port) return nullptr;
  std::u16string key(port.get());
  if (key.find(u"/.ipp") != std::u16string::npos || key.find(u"/ipp") != std::u16string::npos) {
    char16_t address[256] = {};
    if (GetPortHostAddress(port.get(), address, nullptr, printer) && address[0] != 0) key = address;
  }
  // Both places hold what a device answered: only a text value is a model
  // name, read no further than its bytes.
  BYTE* data = nullptr;
  DWORD type = 0, size = 0;
  std::u16string text;
  const bool named = GetPrinterDataAlloc(printer, key.c_str(), &data, &type, &size) == ERROR_SUCCESS &&
                     BidiValueText(data, size, type, &text);
  delete[] data;
  if (!named) {
    BidiCache cache(printer);
    if (!cache.GetText(u"MODEL_NAME", &text) || text.empty()) return nullptr;
  }
  return NewString(text);
}

// ---- Where the queue lives ----

bool IsLocalPrinter(HANDLE printer) {
  BYTE* info = nullptr;
  bool local = true;
  if (GetPrinterInfoAlloc(printer, 4, &info)) {
    const char16_t* server = reinterpret_cast<PRINTER_INFO_4W*>(info)->pServerName;
    local = server == nullptr || server[0] == 0;
  }
  delete[] info;
  return local;
}

bool IsRemotePrinterConnection(HANDLE printer) {
  std::unique_ptr<char16_t[]> server(GetServerNameFromHandle(printer));
  return server && server[0] != 0 && !bidi_queue::IsClusterNode();
}

bool CanWritePrinterData(HANDLE printer) {
  if (IsLocalPrinter(printer)) {
    DWORD test = 101;
    if (SetPrinterDataW(printer, u"JXTEST", REG_DWORD, reinterpret_cast<BYTE*>(&test), sizeof(test)) !=
        ERROR_SUCCESS)
      return false;
    DeletePrinterDataValue(printer, u"JXTEST");
    return true;
  }
  HANDLE full = ReopenPrinterWithAccess(printer, PRINTER_ALL_ACCESS);
  if (full == nullptr) return false;
  ClosePrinter(full);
  return true;
}

bool GetWritablePrinterHandle(HANDLE printer, HANDLE* writable, int* closeFlag) {
  auto give = [&](HANDLE handle, int flag) {
    if (writable != nullptr) *writable = handle;
    if (closeFlag != nullptr) *closeFlag = flag;
  };
  if (CanWritePrinterData(printer)) {
    give(printer, 0);
    return false;
  }
  HANDLE full = ReopenPrinterWithAccess(printer, PRINTER_ALL_ACCESS);
  if (full != nullptr) {
    if (writable == nullptr || closeFlag == nullptr) {
      ClosePrinter(full);
      give(printer, 0);
    } else {
      give(full, 1);
    }
    return false;
  }
  give(printer, 0);
  return true;
}

HANDLE ReopenPrinterWithAccess(HANDLE printer, DWORD access) {
  std::unique_ptr<char16_t[]> name(GetPrinterNameFromHandle(printer));
  if (!name || name[0] == 0) return nullptr;
  PRINTER_DEFAULTSW defaults{};
  defaults.DesiredAccess = access;
  HANDLE reopened = nullptr;
  if (!OpenPrinterW(name.get(), &reopened, &defaults)) return nullptr;
  return reopened;
}

bool OpenPrinterWithAccess(const char16_t* queueName, HANDLE* printer) {
  if (queueName == nullptr || queueName[0] == 0 || printer == nullptr) return false;
  PRINTER_DEFAULTSW defaults{};
  defaults.DesiredAccess = PRINTER_ACCESS_USE;
  return OpenPrinterW(queueName, printer, &defaults) != FALSE;
}

bool IsSamePrinter(HANDLE printer, const char16_t* queueName) {
  if (printer == nullptr || queueName == nullptr) return false;
  std::unique_ptr<char16_t[]> mine(GetPrinterNameFromHandle(printer));
  if (!mine) return false;
  if (lstrcmpiW(mine.get(), queueName) == 0) return true;
  HANDLE other = nullptr;
  if (!OpenPrinterW(queueName, &other, nullptr)) return false;
  std::unique_ptr<char16_t[]> theirs(GetPrinterNameFromHandle(other));
  ClosePrinter(other);
  return theirs && lstrcmpiW(mine.get(), theirs.get()) == 0;
}

HKEY OpenDriverRegistryKey(HANDLE printer) {
  if (printer == nullptr) return nullptr;
  KalyPrintDriver driver(printer);
  std::u16string path;
  if (!driver.GetDriverRegistryKey(path) || path.empty()) return nullptr;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return nullptr;
  return key;
}

// ---- Ports and addresses ----

int ClassifyDirectPortName(const char16_t* portText) {
  if (portText == nullptr) return 0;
  std::u16string text(portText);
  if (text.size() > 255) text.resize(255);
  text = Upper(text);
  static constexpr struct {
    const char16_t* marker;
    int kind;
  } kClasses[] = {{u"LPT1:", 1}, {u"LPT2:", 2}, {u"LPT3:", 3}, {u"USB", 4},
                  {u"DOT4", 5},  {u"FILE:", 6}, {u":\\", 8}};
  for (const auto& c : kClasses)
    if (text.find(c.marker) != std::u16string::npos) return c.kind;
  return 0;
}

int GetDirectPortKind(HANDLE printer) {
  std::unique_ptr<char16_t[]> port(GetPortNameFromHandle(printer));
  return ClassifyDirectPortName(port.get());
}

bool IsIppQueue(const char16_t* queueName) {
  if (queueName == nullptr || queueName[0] == 0) return false;
  std::u16string name(queueName);
  if (name.rfind(u"\\\\", 0) == 0 && name.find(u"ipp://") != std::u16string::npos) return true;
  HANDLE printer = nullptr;
  if (!OpenPrinterWithAccess(queueName, &printer)) return false;
  BYTE* info = nullptr;
  bool ipp = false;
  if (GetPrinterInfoGlobalAlloc(printer, 5, &info)) {
    const char16_t* port = reinterpret_cast<PRINTER_INFO_5W*>(info)->pPortName;
    ipp = port != nullptr && std::u16string(port).find(u"ipp://") != std::u16string::npos;
  }
  if (info != nullptr) GlobalFree(info);
  ClosePrinter(printer);
  return ipp;
}

std::u16string GetQueueSnmpAddress(const char16_t* queueName) {
  HANDLE printer = nullptr;
  if (!OpenPrinterWithAccess(queueName, &printer)) return {};
  std::u16string value;
  bool read = ReadPrinterDataText(printer, kQueueSnmpAddressValue, 259, value);
  ClosePrinter(printer);
  if (!read) return {};
  size_t colon = value.rfind(u':');
  return colon == std::u16string::npos ? value : value.substr(0, colon);
}

bool HasEWSAddress(HANDLE printer) {
  std::u16string value;
  if (!ReadPrinterDataText(printer, kEwsAddressValue, 259, value)) return false;
  size_t comma = value.find(u',');
  if (comma == std::u16string::npos || comma == 0 || comma + 1 >= value.size()) return false;
  std::u16string flag = value.substr(comma + 1);
  // Flag "1" needs Windows XP or later on a local queue; this platform is.
  return flag == u"0" || flag == u"1";
}

bool GetEWSAddress(HANDLE printer, char16_t** address) {
  if (address == nullptr) return false;
  std::u16string value;
  if (!ReadPrinterDataText(printer, kEwsAddressValue, 255, value)) return false;
  std::u16string text = value.substr(0, value.find(u','));
  // An address cached with its scheme (by an earlier services page) is
  // given back bare, as the value's other writers store it.
  for (const char16_t* scheme : {u"http://", u"https://"}) {
    const std::u16string s(scheme);
    if (text.size() >= s.size() && platform::EqualsNoCase(text.substr(0, s.size()), s)) {
      text = text.substr(s.size());
      break;
    }
  }
  if (text.empty()) return false;
  *address = NewString(text);
  return *address != nullptr;
}

bool UpdateEWSAddress(HANDLE printer) {
  HANDLE writable = nullptr;
  int closeFlag = 0;
  bool noWritable = GetWritablePrinterHandle(printer, &writable, &closeFlag);
  std::unique_ptr<char16_t[]> port(GetPortNameFromHandle(printer));
  std::unique_ptr<char16_t[]> server(GetServerNameFromHandle(printer));
  const int direct = ClassifyDirectPortName(port.get());
  bool result = false;
  if (port) {
    if (noWritable) {
      if (direct != 0) DeletePrinterDataValue(printer, kEwsAddressValue);
    } else {
      char16_t address[260] = {};
      bool found = IsLocalPrinter(printer) || ::IsClusterPrinter(printer) || (server && IsClusterName(server.get()));
      found = found && GetPortHostAddress(port.get(), address, server.get(), writable) && address[0] != 0;
      found = found && std::u16string(address).size() <= 255;
      if (!found) {
        if (direct != 0) DeletePrinterDataValue(writable, kEwsAddressValue);
      } else if (direct == 0) {
        std::u16string value = std::u16string(address) + u",0";
        result = SetPrinterDataW(writable, kEwsAddressValue, REG_SZ, reinterpret_cast<BYTE*>(value.data()),
                                 static_cast<DWORD>((value.size() + 1) * sizeof(char16_t))) == ERROR_SUCCESS;
      }
    }
  }
  if (closeFlag == 1 && writable != nullptr) ClosePrinter(writable);
  return result;
}

// ---- Per-user and version values ----

bool ReadUserAppName(HANDLE printer, BYTE** buffer) {
  if (buffer == nullptr) return false;
  HKEY key = bidi_queue::OpenUserPrinterKey(printer, false, nullptr, nullptr);
  if (key == nullptr) return false;
  DWORD type = 0, size = 0;
  bool ok = false;
  if (RegQueryValueExW(key, u"AppName", nullptr, &type, nullptr, &size) == ERROR_SUCCESS && size != 0) {
    BYTE* block = NewZeroed(size);
    if (block != nullptr && RegQueryValueExW(key, u"AppName", nullptr, &type, block, &size) == ERROR_SUCCESS) {
      *buffer = block;
      ok = true;
    } else {
      delete[] block;
    }
  }
  RegCloseKey(key);
  return ok;
}

bool WriteUserAppName(HANDLE printer, const BYTE* data, DWORD size) {
  HKEY key = bidi_queue::OpenUserPrinterKey(printer, true, nullptr, nullptr);
  if (key == nullptr) return false;
  bool ok = RegSetValueExW(key, u"AppName", 0, REG_BINARY, data, size) == ERROR_SUCCESS;
  RegCloseKey(key);
  return ok;
}

// Versions are compared as whole numbers ("10.0" is above 2, "20" is 20), not
// by single characters.
bool IsPcl6VersionAbove2(HANDLE printer) {
  if (!bidi_queue::IsQuessaPrinter(printer)) return true;
  std::u16string version;
  if (!ReadPrinterDataText(printer, kPcl6VersionValue, 259, version)) return false;
  size_t dot = version.find(u'.');
  double major = 0, minor = 0;
  if (dot == std::u16string::npos) return ParseNumber(version, major) && major > 2.1;
  if (!ParseNumber(version.substr(0, dot), major)) return false;
  std::u16string rest = version.substr(dot + 1);
  rest = rest.substr(0, rest.find(u'.'));
  if (rest.empty()) rest = u"0";
  if (!ParseNumber(rest, minor)) return false;
  return major > 2 || (major == 2 && minor > 0);
}

// ---- Queue helpers: the common library's, under the names the bidi code uses ----

namespace bidi_queue {

std::u16string RestrictedUserGuid(HANDLE printer) {
  std::u16string guid;
  if (!ReadRestrictedUserGuid(printer, guid)) guid.clear();
  return guid;
}

HKEY OpenUserPrinterKey(HANDLE printer, bool create, DWORD* disposition, const char16_t* subKey) {
  return ::OpenUserPrinterKey(printer, create, disposition, subKey);
}

bool IsClusterNode() { return ::IsClusterNode(); }
bool IsClusterPrinter(HANDLE printer) { return ::IsClusterPrinter(printer); }
bool IsQuessaPrinter(HANDLE printer) { return ::IsQuessaPrinter(printer); }

}  // namespace bidi_queue
