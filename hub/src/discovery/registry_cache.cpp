// Bidi cache files and device snapshots (see registry_cache.h).
#include "hub/registry_cache.h"

#include <filesystem>
#include <tuple>

#include "foundation/kaly_print_driver.h"
#include "hub/volatile_store.h"
#include "platform/paths.h"
#include "win32/com.h"
#include "win32/files.h"
#include "win32/spooler.h"
#include "win32/system.h"
#include "win32/oleauto.h"
#include "win32/xml.h"

namespace QPrint {

namespace {

constexpr const char16_t* kCompany = u"\\Morvane-Tessaly";
constexpr const char16_t* kProduct = u"\\JX Omnira Printing";

std::u16string Environment(const char16_t* name) {
  char16_t buffer[MAX_PATH] = {};
  const DWORD n = GetEnvironmentVariableW(name, buffer, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return {};
  return buffer;
}

// Creates each level; the last one is its owner's alone.
std::u16string MakeFolder(std::u16string base) {
  while (base.size() > 3 && (base.back() == u'\\' || base.back() == u'/')) base.pop_back();
  CreateDirectoryW(base.c_str(), nullptr);
  base += kCompany;
  CreateDirectoryW(base.c_str(), nullptr);
  base += kProduct;
  CreateDirectoryW(base.c_str(), nullptr);
  std::string local;
  if (platform::ResolveWindowsPath(base, local) == 0) {
    std::error_code ignored;
    std::filesystem::permissions(local, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace,
                                 ignored);
  }
  return base;
}

HANDLE OpenForWriting(const std::u16string& path) {
  return CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool WriteAll(HANDLE file, const void* data, DWORD size) {
  DWORD written = 0;
  return size == 0 || (WriteFile(file, data, size, &written, nullptr) && written == size);
}

bool ReadAll(HANDLE file, void* data, DWORD size) {
  DWORD read = 0;
  return size == 0 || (ReadFile(file, data, size, &read, nullptr) && read == size);
}

DWORD U32(const BYTE* p) { return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24; }

// The queue's BidiCache values at level "enumerate", with 1024 bytes of
// room beyond what the spooler asks for.
std::vector<BYTE> EnumerateCache(HANDLE printer, DWORD& count) {
  count = 0;
  DWORD needed = 0;
  DWORD r = EnumPrinterDataExW(printer, kBidiCacheKey, nullptr, 0, &needed, &count);
  if (r != ERROR_MORE_DATA && r != ERROR_SUCCESS) return {};
  std::vector<BYTE> buffer(needed + 1024);
  r = EnumPrinterDataExW(printer, kBidiCacheKey, buffer.data(), DWORD(buffer.size()), &needed, &count);
  if (r != ERROR_SUCCESS) {
    count = 0;
    return {};
  }
  return buffer;
}

std::u16string CachePathOfQueue(const std::u16string& queueName) {
  std::u16string key;
  KalyPrintDriver driver(KalyPrintDriver::OpenByName{}, queueName.c_str());
  if (!driver.GetDriverRegistryKey(key) || key.empty())
    key = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\" + queueName;
  return key + u"\\" + kBidiCacheKey;
}

}  // namespace

std::u16string SanitizeCacheName(const std::u16string& name) {
  std::u16string out = name;
  for (char16_t& c : out) {
    if (std::u16string_view(u"/?|\"';:\\$%#@^&*()+=").find(c) != std::u16string_view::npos) c = u'-';
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  }
  return out;
}

bool WriteCacheRecord(HANDLE file, const std::u16string& name, DWORD type, const BYTE* data, DWORD size) {
  const DWORD chars = DWORD(name.size() + 1);
  BYTE header[12];
  for (int i = 0; i < 4; ++i) {
    header[i] = BYTE(chars >> (8 * i));
    header[4 + i] = BYTE(type >> (8 * i));
    header[8 + i] = BYTE(size >> (8 * i));
  }
  std::vector<BYTE> text(size_t(chars) * 2, 0);
  for (size_t i = 0; i < name.size(); ++i) {
    text[i * 2] = BYTE(name[i] & 0xFF);
    text[i * 2 + 1] = BYTE(name[i] >> 8);
  }
  return WriteAll(file, header, 12) && WriteAll(file, text.data(), DWORD(text.size())) && WriteAll(file, data, size);
}

bool ReadCacheRecord(HANDLE file, CacheRecord& record) {
  BYTE header[12];
  if (!ReadAll(file, header, 12)) return false;
  const DWORD chars = U32(header), type = U32(header + 4), size = U32(header + 8);
  // The sizes come from the file: they must fit in what is left of it and
  // in what printer data can hold, before anything is allocated.
  LARGE_INTEGER length{}, here{}, zero{};
  if (!GetFileSizeEx(file, &length) || !SetFilePointerEx(file, zero, &here, FILE_CURRENT)) return false;
  const uint64_t left = uint64_t(length.QuadPart) - uint64_t(here.QuadPart);
  if (chars == 0 || chars > kMaxCacheNameChars || size > kMaxCacheDataBytes ||
      uint64_t(chars) * 2 + size > left)
    return false;
  std::vector<BYTE> text(size_t(chars) * 2);
  if (!ReadAll(file, text.data(), DWORD(text.size()))) return false;
  record.name.clear();
  for (size_t i = 0; i + 1 < text.size(); i += 2) {
    const char16_t c = char16_t(text[i] | text[i + 1] << 8);
    if (c == 0) break;
    record.name.push_back(c);
  }
  record.type = type;
  record.data.assign(size, 0);
  return ReadAll(file, record.data.data(), size);
}

bool WriteBidiCacheFile(HANDLE printer, const std::u16string& path) {
  HANDLE file = OpenForWriting(path);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD count = 0;
  const std::vector<BYTE> values = printer ? EnumerateCache(printer, count) : std::vector<BYTE>();
  const auto* entries = reinterpret_cast<const PRINTER_ENUM_VALUESW*>(values.data());
  DWORD written = 0;
  for (DWORD i = 0; i < count; ++i) {
    const PRINTER_ENUM_VALUESW& v = entries[i];
    if (!WriteCacheRecord(file, v.pValueName ? v.pValueName : u"", v.dwType, v.pData, v.cbData)) break;
    ++written;
  }
  CloseHandle(file);
  if (written == 0) DeleteFileW(path.c_str());
  return written > 0;
}

bool ReadBidiCacheFile(HANDLE printer, HKEY root, const std::u16string& subkey, const std::u16string& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  HKEY key = nullptr;
  if (!printer) {
    const LSTATUS r = RegCreateKeyExW(root, subkey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                      nullptr, &key, nullptr);
    if (r != ERROR_SUCCESS) {
      CloseHandle(file);
      SetLastError(DWORD(r));
      return false;
    }
  }
  DWORD written = 0;
  CacheRecord record;
  while (ReadCacheRecord(file, record)) {
    DWORD r;
    if (printer)
      r = SetPrinterDataExW(printer, kBidiCacheKey, record.name.c_str(), record.type, record.data.data(),
                            DWORD(record.data.size()));
    else
      r = DWORD(RegSetValueExW(key, record.name.c_str(), 0, record.type, record.data.data(),
                               DWORD(record.data.size())));
    if (r == ERROR_SUCCESS) {
      ++written;
    } else {
      SetLastError(r);
      if (written == 0) break;
    }
  }
  if (key) RegCloseKey(key);
  CloseHandle(file);
  return written > 0;
}

bool ClearBidiCache(HANDLE printer) {
  DWORD count = 0;
  const std::vector<BYTE> values = EnumerateCache(printer, count);
  if (count == 0) return false;
  const auto* entries = reinterpret_cast<const PRINTER_ENUM_VALUESW*>(values.data());
  for (DWORD i = 0; i < count; ++i) {
    const char16_t* name = entries[i].pValueName;
    DWORD type = 0, needed = 0;
    BYTE probe[1];
    const DWORD r = GetPrinterDataExW(printer, kBidiCacheKey, name, &type, probe, 0, &needed);
    if (r != ERROR_SUCCESS && r != ERROR_MORE_DATA) return false;
    if (DeletePrinterDataExW(printer, kBidiCacheKey, name) != ERROR_SUCCESS) return false;
  }
  return true;
}

// ---- the cache folder and its files ----

RegistryCache::RegistryCache() {
  std::u16string base = Environment(u"ProgramFiles");
  bool usable = false;
  if (!base.empty()) {
    m_folder = MakeFolder(base);
    // A name no device's snapshot can have ("$" never survives
    // SanitizeCacheName): the probe never deletes a snapshot.
    const std::u16string probe = GetFileName(u"$write-probe");
    HANDLE file = OpenForWriting(probe);
    if (file != INVALID_HANDLE_VALUE) {
      CloseHandle(file);
      DeleteFileW(probe.c_str());
      usable = true;
    }
  }
  if (!usable) {
    // The user's own temporary folder, never a fixed folder others share.
    char16_t temp[MAX_PATH] = {};
    const DWORD n = GetTempPathW(MAX_PATH, temp);
    m_folder = MakeFolder(n && n < MAX_PATH ? std::u16string(temp) : Environment(u"TEMP"));
  }
}

std::u16string RegistryCache::GetFileName(const std::u16string& name) const {
  std::u16string path = m_folder;
  if (path.empty() || path.back() != u'\\') path += u'\\';
  return path + name + u".creg";
}

bool RegistryCache::Save(HANDLE printer, const std::u16string& name) {
  const std::u16string file = GetFileName(name);
  DeleteFileW(file.c_str());
  return WriteBidiCacheFile(printer, file);
}

bool RegistryCache::Restore(HANDLE printer, HKEY root, const std::u16string& subkey, const std::u16string& name) {
  if (!printer) return false;
  ClearBidiCache(printer);
  return ReadBidiCacheFile(printer, root, subkey, GetFileName(name));
}

bool RegistryCache::Delete(const std::u16string& name) { return DeleteFileW(GetFileName(name).c_str()) != FALSE; }

bool RegistryCache::Import(const std::u16string& name, const std::u16string& existingFile, std::u16string& newPath) {
  if (name.empty() || existingFile.empty()) return false;
  newPath = GetFileName(SanitizeCacheName(name));
  return CopyFileW(existingFile.c_str(), newPath.c_str(), FALSE) != FALSE;
}

bool XMLRegistryCache::ImportXml(const std::u16string& xmlPath, const std::u16string& name, std::u16string& newPath) {
  newPath = GetFileName(SanitizeCacheName(name));
  HANDLE file = OpenForWriting(newPath);
  if (file == INVALID_HANDLE_VALUE) return false;
  const HRESULT init = CoInitialize(nullptr);
  DWORD written = 0;
  IXMLDOMDocument* document = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_DOMDocument30, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument,
                                 reinterpret_cast<void**>(&document))) &&
      document) {
    document->put_validateOnParse(VARIANT_FALSE);
    VARIANT source;
    VariantInit(&source);
    source.vt = VT_BSTR;
    source.bstrVal = SysAllocString(xmlPath.c_str());
    VARIANT_BOOL loaded = VARIANT_FALSE;
    if (source.bstrVal) document->load(source, &loaded);
    VariantClear(&source);
    IXMLDOMNodeList* nodes = nullptr;
    BSTR query = SysAllocString(u"/Objects/Object");
    if (loaded == VARIANT_TRUE && query && SUCCEEDED(document->selectNodes(query, &nodes)) && nodes) {
      IXMLDOMNode* node = nullptr;
      while (nodes->nextNode(&node) == S_OK && node) {
        std::u16string valueName, type, text;
        bool hasName = false, hasType = false, hasText = false;
        IXMLDOMNamedNodeMap* attributes = nullptr;
        if (SUCCEEDED(node->get_attributes(&attributes)) && attributes) {
          for (auto [attribute, out, seen] : {std::tuple{u"name", &valueName, &hasName},
                                              std::tuple{u"type", &type, &hasType}}) {
            BSTR n = SysAllocString(attribute);
            IXMLDOMNode* item = nullptr;
            if (n && attributes->getNamedItem(n, &item) == S_OK && item) {
              BSTR value = nullptr;
              if (SUCCEEDED(item->get_text(&value)) && value) {
                *out = value;
                *seen = true;
              }
              SysFreeString(value);
              item->Release();
            }
            SysFreeString(n);
          }
          attributes->Release();
        }
        BSTR value = nullptr;
        if (SUCCEEDED(node->get_text(&value)) && value) {
          text = value;
          hasText = true;
        }
        SysFreeString(value);
        node->Release();
        node = nullptr;
        if (!hasName || !hasType) continue;
        std::u16string upper = type;
        for (char16_t& c : upper)
          if (c >= u'a' && c <= u'z') c = char16_t(c - u'a' + u'A');
        std::vector<BYTE> data;
        DWORD regType;
        if (upper == u"REG_SZ") {
          regType = REG_SZ;
          if (hasText)
            for (char16_t c : text + u'\0') data.push_back(BYTE(c & 0xFF)), data.push_back(BYTE(c >> 8));
        } else if (upper == u"REG_DWORD") {
          regType = REG_DWORD;
          // As wtol reads it: blanks, a sign, decimal digits.
          size_t i = 0;
          while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
          bool negative = false;
          if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
          int64_t v = 0;
          for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
            v = (v * 10 + (text[i] - u'0')) & 0xFFFFFFFF;
          const DWORD d = DWORD(negative ? -v : v);
          for (int b = 0; b < 4; ++b) data.push_back(BYTE(d >> (8 * b)));
        } else if (upper == u"REG_BINARY") {
          regType = REG_BINARY;
          std::u16string hex = text;
          for (char16_t& c : hex)
            if (c >= u'a' && c <= u'z') c = char16_t(c - u'a' + u'A');
          auto nibble = [](char16_t c) -> BYTE {
            if (c >= u'0' && c <= u'9') return BYTE(c - u'0');
            if (c >= u'A' && c <= u'F') return BYTE(c - u'A' + 10);
            return 0;
          };
          for (size_t i = 0; i < hex.size();) {
            if (hex[i] == u' ') {
              ++i;
              continue;
            }
            BYTE b = BYTE(nibble(hex[i]) << 4);
            if (i + 1 < hex.size()) b |= nibble(hex[i + 1]);
            data.push_back(b);
            i += 2;
          }
        } else {
          continue;
        }
        if (WriteCacheRecord(file, valueName, regType, data.data(), DWORD(data.size()))) ++written;
      }
      nodes->Release();
    }
    SysFreeString(query);
    document->Release();
  }
  if (SUCCEEDED(init)) CoUninitialize();
  CloseHandle(file);
  return written > 0;
}

// ---- device snapshots ----

bool SavePrinterBidiCache(HANDLE printer, const std::u16string& deviceName) {
  return RegistryCache().Save(printer, SanitizeCacheName(deviceName));
}

bool DeletePrinterBidiCache(const std::u16string& deviceName) {
  return RegistryCache().Delete(SanitizeCacheName(deviceName));
}

bool RestorePrinterBidiCache(HANDLE printer, const std::u16string& queueName, const std::u16string& deviceName,
                             PrinterDataValues* deferred) {
  const std::u16string name = SanitizeCacheName(deviceName);
  RegistryCache cache;
  bool restored = false;
  // Without a handle the queue cannot be written here at all: the values go
  // the deferred route, as for a handle the spooler refused.
  DWORD error = ERROR_ACCESS_DENIED;
  if (printer) {
    SetLastError(ERROR_SUCCESS);
    restored = cache.Restore(printer, HKEY_LOCAL_MACHINE, CachePathOfQueue(queueName), name);
    error = GetLastError();
  }
  if (restored || error != ERROR_ACCESS_DENIED || !deferred) return restored;

  const std::u16string temporary = std::u16string(kJXPrintSettingsKey) + u"\\BidiCache\\" + name;
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, temporary.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                      nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  RegCloseKey(key);
  bool added = false;
  if (ReadBidiCacheFile(nullptr, HKEY_CURRENT_USER, temporary, cache.GetFileName(name)) &&
      RegOpenKeyExW(HKEY_CURRENT_USER, temporary.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
    std::vector<char16_t> valueName(256);
    std::vector<BYTE> data(512);
    int retries = 0;
    for (DWORD i = 0;;) {
      DWORD nameChars = DWORD(valueName.size()), size = DWORD(data.size()), type = 0;
      const LSTATUS r = RegEnumValueW(key, i, valueName.data(), &nameChars, nullptr, &type, data.data(), &size);
      if (r == ERROR_MORE_DATA && ++retries <= 4) {
        // The buffer that was too small grows to the size reported + 128.
        if (size > data.size()) data.resize(size + 128);
        if (nameChars >= valueName.size()) valueName.resize(nameChars + 128);
        if (size <= data.size() && nameChars < valueName.size() && retries > 1) {
          data.resize(data.size() * 2);
          valueName.resize(valueName.size() * 2);
        }
        continue;
      }
      retries = 0;
      if (r != ERROR_SUCCESS) break;
      const std::u16string full = std::u16string(kBidiCacheKey) + u"\\" + std::u16string(valueName.data(), nameChars);
      if (type == REG_SZ || type == REG_BINARY || type == REG_MULTI_SZ) {
        added = deferred->SetValue(full.c_str(), type, size, data.data()) || added;
      } else if (type == REG_DWORD) {
        added = deferred->SetValue(full.c_str(), type, 4, data.data()) || added;
      }
      ++i;
    }
    RegCloseKey(key);
  }
  RegDeleteKeyW(HKEY_CURRENT_USER, temporary.c_str());
  return added;
}

}  // namespace QPrint
