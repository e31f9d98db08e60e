// The driver's ".jxx" file: the values the driver key should hold (section
// [RegEntries], name=value) and which of them are numbers ([RegType],
// name=1), and the seeding of the driver key from it.
#pragma once
#include <string>

#include "win32/base.h"
#include "win32/registry.h"

class KalyPrintDriver;

class JXXDataFile {
 public:
  explicit JXXDataFile(std::u16string path) : path_(std::move(path)) {}
  // True and the text when [RegEntries] has a non-empty value for the name.
  bool ReadRegEntry(const char16_t* name, std::u16string& text) const;
  // Writes every [RegEntries] line into the key; true when a value was written.
  bool WriteRegEntries(HKEY key) const;
  const std::u16string& path() const { return path_; }

 private:
  std::u16string path_;
};

// Copies the driver's ".jxx" file into the open driver key; false when the
// driver has no such file.
bool SeedDriverKeyFromJxx(KalyPrintDriver& driver, HKEY key);

// DrvDriverEvent's work at DRIVER_EVENT_INITIALIZE: the seeding (unless the
// installer prepared the key) and the launch policy the key asks for.
void SeedDriverKeyOnInitialize(DWORD level, const void* driverInfo);

// The launch policy of one module for a browser host: the policy key and
// the module's subkey; for a module whose name contains ".dll" the subkey
// stays empty. False when the host has no row for the module.
bool RegisterRunApplicationPolicy(const char16_t* application, const char16_t* host);
