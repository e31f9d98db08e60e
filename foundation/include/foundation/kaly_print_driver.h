// The driver of a print queue: its name, main file, environment, driver
// description, directory and registry key, also when the queue belongs to a
// clustered spooler (whose driver files and keys live under the spooler's
// cluster resource).
#pragma once
#include <string>
#include <string_view>

#include "win32/base.h"
#include "win32/modules.h"
#include "win32/spooler.h"

inline constexpr const char16_t* kDefaultDriverEnvironment = u"Windows NT x86";

class KalyPrintDriver {
 public:
  struct OpenByName {};

  // From a spooler driver description of level 1, 2 or 3 (not owned).
  KalyPrintDriver(const void* description, int kind);
  // From an open printer handle (not owned).
  explicit KalyPrintDriver(HANDLE printer);
  // Opens the printer by name; the handle is owned.
  KalyPrintDriver(OpenByName, const char16_t* printerName);
  virtual ~KalyPrintDriver();                                                        // 0
  KalyPrintDriver(const KalyPrintDriver&) = delete;
  KalyPrintDriver& operator=(const KalyPrintDriver&) = delete;

  virtual bool GetDriverName(std::u16string& name);                                  // 1
  virtual bool GetDriverPath(std::u16string& path);                                  // 2
  virtual bool GetDriverDirectory(std::u16string& directory);                        // 3
  virtual bool GetDriverRegistryKey(std::u16string& key);                            // 4
  virtual bool GetModuleDirectory(HMODULE module, std::u16string& directory);        // 5
  virtual bool GetModuleRegistryKey(HMODULE module, std::u16string& key);            // 6
  // GetPrinterDriverW on the held handle into a zero-filled GlobalAlloc
  // block (the caller frees it); null and false on failure.
  virtual bool GetPrinterDriverInfo(DWORD level, BYTE** buffer);                     // 7
  virtual const char16_t* GetDependentFiles();                                       // 8
  virtual bool FindDependentFile(const char16_t* text, std::u16string& path);        // 9
  virtual bool ExtractDirectory(std::u16string& directory, const char16_t* path);    // 10
  virtual bool BuildDriverRegistryKey(std::u16string& key, const char16_t* path);    // 11
  virtual bool GetModuleFileName(HMODULE module, std::u16string& path);              // 12
  virtual bool IsClusterContext(const std::u16string& directoryOrPath);              // 13

  void SetIdentity(const char16_t* name, const char16_t* driverPath, const char16_t* environment);

  HANDLE printer() const { return printer_; }
  const std::u16string& driverName() const { return driverName_; }
  const std::u16string& driverPath() const { return driverPath_; }
  const std::u16string& environment() const { return environment_; }
  const DRIVER_INFO_3W* description() const { return description_; }
  const std::u16string& cachedDirectory() const { return directoryCache_; }

 protected:
  HANDLE printer_ = nullptr;
  bool ownsHandle_ = false;
  std::u16string driverName_;
  std::u16string driverPath_;
  std::u16string environment_;
  DRIVER_INFO_3W* description_ = nullptr;
  std::u16string registryKeyCache_;
  std::u16string directoryCache_;
  bool ownsDescription_ = false;

 private:
  void TakeIdentityFromDescription();
};

// Printer data "ClusterPrinter" (32-bit) is non-zero.
bool IsClusterPrinter(HANDLE printer);
bool IsClusterPrinterByName(const char16_t* printerName);
// Writes "ClusterPrinter" = 1 (REG_DWORD).
bool MarkClusterPrinter(HANDLE printer);
// HKEY_LOCAL_MACHINE\Cluster exists.
bool IsClusterNode();
// The local cluster can be opened (false for IPP queue names).
bool IsClusterName(const char16_t* name);
// The path does not lie in the local printer-driver directory.
bool IsForeignDriverPath(std::u16string_view path);
// The printer-driver directory of a server (null: this machine).
bool GetPrinterDriverDirectoryPath(std::u16string& directory, const char16_t* server);
// The cluster resource id in a foreign driver path ("...\spool\drivers\<id>\drivers\...").
bool GetClusterDriverResource(std::u16string_view path, std::u16string& resourceId);
// The current process is the print spooler or its isolation host.
bool IsSpoolerHostProcess();
