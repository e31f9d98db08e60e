// Bidi cache files: a queue's bidi answers (printer data
// "PrinterDriverData\BidiCache") copied to a per-device .creg file and
// back, and XML registry objects turned into such a file.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/port_monitor_client.h"
#include "win32/base.h"
#include "win32/registry.h"

namespace QPrint {

inline constexpr const char16_t* kBidiCacheKey = u"PrinterDriverData\\BidiCache";
// The largest name (characters with the NUL) and data a cache record may
// carry: what printer data holds.
inline constexpr DWORD kMaxCacheNameChars = 16384;
inline constexpr DWORD kMaxCacheDataBytes = 1u << 20;

class RegistryCache {
 public:
  // Chooses the cache folder (the machine's program folder, else the user's
  // temporary folder); the folder is readable and writable by its owner only.
  RegistryCache();
  virtual ~RegistryCache() = default;
  virtual bool Save(HANDLE printer, const std::u16string& name);
  virtual bool Restore(HANDLE printer, HKEY root, const std::u16string& subkey, const std::u16string& name);
  virtual bool Delete(const std::u16string& name);
  virtual bool Import(const std::u16string& name, const std::u16string& existingFile, std::u16string& newPath);

  std::u16string GetFileName(const std::u16string& name) const;
  const std::u16string& folder() const { return m_folder; }

 protected:
  std::u16string m_folder;
};

class XMLRegistryCache : public RegistryCache {
 public:
  bool ImportXml(const std::u16string& xmlPath, const std::u16string& name, std::u16string& newPath);
};

// One record read from a file: false at its end, or for a record whose sizes
// leave the file or the printer-data limits (reading then ends).
struct CacheRecord {
  std::u16string name;
  DWORD type = 0;
  std::vector<BYTE> data;
};
bool WriteCacheRecord(HANDLE file, const std::u16string& name, DWORD type, const BYTE* data, DWORD size);
bool ReadCacheRecord(HANDLE file, CacheRecord& record);
bool WriteBidiCacheFile(HANDLE printer, const std::u16string& file);
bool ReadBidiCacheFile(HANDLE printer, HKEY root, const std::u16string& subkey, const std::u16string& file);
bool ClearBidiCache(HANDLE printer);
std::u16string SanitizeCacheName(const std::u16string& name);

// Device snapshots of a queue's bidi cache.
bool SavePrinterBidiCache(HANDLE printer, const std::u16string& deviceName);
bool DeletePrinterBidiCache(const std::u16string& deviceName);
// With a deferred list, a user who may not write the queue's printer data
// gets the values into the list ("PrinterDriverData\BidiCache\<name>").
bool RestorePrinterBidiCache(HANDLE printer, const std::u16string& queueName, const std::u16string& deviceName,
                             PrinterDataValues* deferred);

}  // namespace QPrint
