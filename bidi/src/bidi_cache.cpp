#include "bidi/bidi_cache.h"

#include <cstring>
#include <new>
#include <string>

#include "bidi/printer_handle_utils.h"
#include "win32/registry.h"
#include "win32/spooler.h"

namespace {

constexpr const char16_t* kUserBidiSubKey = u"JXBIDIInfo";

bool IsStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// A zero-filled buffer for a value of `size` bytes, with two extra zero bytes
// for the string types so that a string is always terminated.
BYTE* AllocateValueBuffer(DWORD size, DWORD type) {
  if (size == 0) return nullptr;
  uint64_t total = static_cast<uint64_t>(size) + (IsStringType(type) ? 2 : 0);
  if (total > kMaxBidiBufferSize) return nullptr;
  BYTE* block = new (std::nothrow) BYTE[total];
  if (block != nullptr) std::memset(block, 0, static_cast<size_t>(total));
  return block;
}

void Hand(BYTE* block, DWORD size, DWORD type, BYTE** data, DWORD* sizeOut, DWORD* typeOut) {
  *data = block;
  *sizeOut = size;
  if (typeOut != nullptr) *typeOut = type;
}

bool ReadRegistryValue(HKEY key, const char16_t* name, BYTE** data, DWORD* size, DWORD* type) {
  DWORD valueType = 0, valueSize = 0;
  if (RegQueryValueExW(key, name, nullptr, &valueType, nullptr, &valueSize) != ERROR_SUCCESS || valueSize == 0)
    return false;
  BYTE* block = AllocateValueBuffer(valueSize, valueType);
  if (block == nullptr) return false;
  if (RegQueryValueExW(key, name, nullptr, &valueType, block, &valueSize) != ERROR_SUCCESS) {
    delete[] block;
    return false;
  }
  Hand(block, valueSize, valueType, data, size, type);
  return true;
}

bool ReadUserCopy(HKEY root, const std::u16string& path, REGSAM access, const char16_t* name, BYTE** data,
                  DWORD* size, DWORD* type) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path.c_str(), 0, access, &key) != ERROR_SUCCESS) return false;
  bool ok = ReadRegistryValue(key, name, data, size, type);
  RegCloseKey(key);
  return ok;
}

std::u16string UserKeyPath(const std::u16string& guid) {
  return u"Software\\Morvane-Tessaly\\" + guid + u"\\" + kUserBidiSubKey;
}

}  // namespace

bool BidiCache::ReadPrinterDataValue(const char16_t* name, BYTE** data, DWORD* size, DWORD* type) {
  if (printer_ == nullptr || name == nullptr || data == nullptr || size == nullptr) return false;
  DWORD valueType = 0, needed = 0;
  if (GetPrinterDataExW(printer_, kBidiCacheKey, name, &valueType, nullptr, 0, &needed) != ERROR_MORE_DATA ||
      needed == 0)
    return false;
  BYTE* block = AllocateValueBuffer(needed, valueType);
  if (block == nullptr) return false;
  if (GetPrinterDataExW(printer_, kBidiCacheKey, name, &valueType, block, needed, &needed) != ERROR_SUCCESS) {
    delete[] block;
    return false;
  }
  Hand(block, needed, valueType, data, size, type);
  return true;
}

bool BidiCache::GetValue(DWORD /*reserved*/, const char16_t* name, BYTE** data, DWORD* size, DWORD* type) {
  if (printer_ == nullptr || name == nullptr || data == nullptr || size == nullptr) return false;
  if (ReadPrinterDataValue(name, data, size, type)) return true;

  const std::u16string guid = bidi_queue::RestrictedUserGuid(printer_);
  if (guid.empty()) return false;
  const std::u16string path = UserKeyPath(guid);
  if (ReadUserCopy(HKEY_CURRENT_USER, path, KEY_ALL_ACCESS, name, data, size, type)) return true;

  // Earlier driver versions kept the answers in top-level printer data.
  DWORD valueType = 0, needed = 0;
  if (GetPrinterDataW(printer_, name, &valueType, nullptr, 0, &needed) == ERROR_MORE_DATA && needed != 0) {
    BYTE* block = AllocateValueBuffer(needed, valueType);
    if (block != nullptr) {
      if (GetPrinterDataW(printer_, name, &valueType, block, needed, &needed) == ERROR_SUCCESS) {
        Hand(block, needed, valueType, data, size, type);
        return true;
      }
      delete[] block;
    }
  }
  return ReadUserCopy(HKEY_USERS, u".DEFAULT\\" + path, KEY_READ, name, data, size, type);
}

bool BidiCache::QueryValue(const char16_t* name, BYTE** data, DWORD* size, DWORD* type) {
  if (name == nullptr || name[0] == 0 || data == nullptr || size == nullptr) return false;
  return GetValue(0, name, data, size, type);
}

bool BidiCache::GetText(const char16_t* name, std::u16string* text) {
  if (text == nullptr) return false;
  BYTE* block = nullptr;
  DWORD size = 0, type = 0;
  if (!QueryValue(name, &block, &size, &type)) return false;
  const bool ok = BidiValueText(block, size, type, text);
  delete[] block;
  return ok;
}

bool BidiCache::HasModelName(BYTE** data) {
  if (data == nullptr) return false;
  BYTE* block = nullptr;
  DWORD size = 0, type = 0;
  if (!GetValue(0, u"MODEL_NAME", &block, &size, &type)) return false;
  std::u16string text;
  if (!BidiValueText(block, size, type, &text)) {
    delete[] block;
    return false;
  }
  *data = block;
  return !text.empty();
}

bool BidiValueText(const BYTE* data, DWORD size, DWORD type, std::u16string* text) {
  if (text == nullptr || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
  text->clear();
  if (data == nullptr) return size == 0;
  for (DWORD i = 0; i + 1 < size; i += 2) {
    const char16_t c = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    if (c == 0) break;
    text->push_back(c);
  }
  return true;
}

bool BidiCache::SetValue(const char16_t* name, const BYTE* data, DWORD size, DWORD type) {
  if (name == nullptr || data == nullptr) return false;
  HKEY existing = bidi_queue::OpenUserPrinterKey(printer_, false, nullptr, kUserBidiSubKey);
  if (existing == nullptr) {
    if (SetPrinterDataExW(printer_, kBidiCacheKey, name, type, const_cast<BYTE*>(data), size) == ERROR_SUCCESS)
      return true;
  } else {
    RegCloseKey(existing);
  }
  HKEY base = bidi_queue::OpenUserPrinterKey(printer_, true, nullptr, nullptr);
  if (base == nullptr) return false;
  HKEY key = nullptr;
  bool ok = false;
  if (RegCreateKeyExW(base, kUserBidiSubKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) ==
      ERROR_SUCCESS) {
    ok = RegSetValueExW(key, name, 0, type, data, size) == ERROR_SUCCESS;
    RegCloseKey(key);
  }
  RegCloseKey(base);
  return ok;
}

void BidiCache::CopyUserValuesToPrinter() {
  const std::u16string guid = bidi_queue::RestrictedUserGuid(printer_);
  if (guid.empty()) return;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, UserKeyPath(guid).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  // Shared per-queue values decided by one user: only the two known values,
  // only in their own forms, and only as far as the caller's own handle may
  // write (never through a handle reopened with more rights).
  BYTE* data = nullptr;
  DWORD size = 0, type = 0;
  if (ReadRegistryValue(key, u"CAC-GROUP-NAME-SUPPORT", &data, &size, &type)) {
    const bool fits = (type == REG_DWORD && size == 4) || (type == REG_SZ && size <= 512);
    if (fits) SetPrinterDataExW(printer_, kBidiCacheKey, u"CAC-GROUP-NAME-SUPPORT", type, data, size);
    delete[] data;
  }
  DWORD command = 0, commandSize = sizeof(command);
  if (RegQueryValueExW(key, u"JXEarlyWarmUpCommand", nullptr, &type, reinterpret_cast<BYTE*>(&command),
                       &commandSize) == ERROR_SUCCESS &&
      type == REG_DWORD && commandSize == 4)
    SetPrinterDataExW(printer_, kBidiCacheKey, u"JXEarlyWarmUpCommand", REG_DWORD, reinterpret_cast<BYTE*>(&command),
                      commandSize);
  RegCloseKey(key);
}

DWORD GetBidiCacheDataAlloc(HANDLE printer, const char16_t* name, BYTE** data) {
  if (data == nullptr) return ERROR_INVALID_PARAMETER;
  DWORD type = 0, needed = 0;
  DWORD rc = GetPrinterDataExW(printer, kBidiCacheKey, name, &type, nullptr, 0, &needed);
  if (rc != ERROR_MORE_DATA) return rc;
  if (needed == 0 || needed > kMaxBidiBufferSize) return ERROR_NOT_ENOUGH_MEMORY;
  BYTE* block = new (std::nothrow) BYTE[needed];
  if (block == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
  std::memset(block, 0, needed);
  *data = block;
  return GetPrinterDataExW(printer, kBidiCacheKey, name, &type, block, needed, &needed);
}
