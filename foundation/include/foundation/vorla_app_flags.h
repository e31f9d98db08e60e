// The program that has loaded the driver and the compatibility flags that
// known programs get.
#pragma once
#include <cstdint>
#include <string>

#include "win32/base.h"

struct AppFlagsRow {
  const char16_t* name;  // compared with the host's upper-cased base name, case significant
  int32_t versionFrom;
  int32_t versionTo;
  int32_t matchKind;     // a row takes part only when bit 2 (4) is set
  uint32_t flags;
};
// The known programs, in search order.
extern const AppFlagsRow kAppFlagsTable[];
extern const int32_t kAppFlagsTableRows;

class CVorlaAppFlags {
 public:
  static constexpr int32_t kNotEvaluated = -2;

  // Records the current process as the host.
  CVorlaAppFlags();
  // Records the given Windows path as the host (tests, the host tool).
  explicit CVorlaAppFlags(const std::u16string& hostPath);
  virtual ~CVorlaAppFlags();

  // The host's flags, cached after the first call; 0 when no row applies.
  uint32_t GetAppFlags();
  // The flags of a module or application name (not cached).
  uint32_t GetAppFlagsForName(const char* name);
  bool IsPrintIsolationHost() const;
  bool IsSpoolerProcess() const;

  const AppFlagsRow* table = kAppFlagsTable;
  int32_t rowCount = kAppFlagsTableRows;
  int32_t cachedFlags = kNotEvaluated;
  std::string hostBaseName;     // UTF-8, letter case as on disk
  std::string hostName;         // lower case; empty under splwow64.exe
  std::u16string hostPath;
  std::u16string hostNameKey;   // base name without extension, upper case
  std::u16string description;   // the executable's FileDescription

 private:
  void RecordHost(const std::u16string& path);
  uint32_t FlagsForKey(const std::u16string& key) const;
};
