// The administrator pre-configuration of a queue: its printer data under
// "DMCDriverData" / "DMCLockData", the pre-configuration library that answers
// queries about the configuration file shipped with the driver, and the
// enumerated feature groups (printing shortcuts, watermarks).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/jx_common.h"
#include "win32/base.h"
#include "win32/modules.h"

inline constexpr const char16_t* kDMCPhysicalKey = u"DMCDriverData\\Physical";
inline constexpr const char16_t* kDMCDevModeItemsKey = u"DMCDriverData\\Printing\\DevModeItems";
inline constexpr const char16_t* kDMCOptItemsKey = u"DMCDriverData\\Printing\\OptItems";
inline constexpr const char16_t* kDMCLibraryName = u"TOVSIB02.DLL";
inline constexpr const char16_t* kDMCEmptyList = u"]@[";

// Printer-data helpers.
// The REG_SZ value key\valueName of the queue; false when it cannot be read.
bool GetPrinterDataExStringAlloc(HANDLE printer, const char16_t* key, const char16_t* valueName,
                                 std::u16string& out);
// The string values of a key of the queue's printer data, in enumeration
// order; names and data cut at 255 characters. Empty when there are none.
std::vector<std::pair<std::u16string, std::u16string>> EnumeratePrinterDataStrings(HANDLE printer,
                                                                                   const char16_t* key);
// The top-level value "DMCExist".
bool ReadDMCExistValue(HANDLE printer, std::u16string& out);
// 1 when "DMCDriverData\Physical" holds "Tray3_install".
int HasDMCTray3Setting(HANDLE printer);
// The document default "PrintQuality", cut to 255 characters; 1 when present.
int GetDMCPrintQuality(HANDLE printer, char16_t out[256]);
// 0 driver pre-configuration first, 1 auto-configuration first, 2 disabled,
// 3 limited features from the device, 4 anything else; written to "DMCEACValue".
DWORD ReadAutoConfigurationMode(HANDLE printer);

// The queue name handed to the library: a cluster printer's name up to its
// comma, the queue part of "\\server\queue", or the name itself.
bool GetPrinterShortName(const char16_t* printerName, std::u16string& out);

// The 16-byte job identifier of the tagged record in an expanded private
// block. The whole block is searched. With the request identifier
// kAnyJobIdentifierRequest any identifier is accepted; any other request must
// equal the record's identifier.
extern const GUID kAnyJobIdentifierRequest;
bool FindJobIdentifier(const BYTE* block, size_t size, const GUID& request, GUID* out);
// The per-process part of the per-job keys: the braced identifier of the
// block's job record when it has one that is not all zero, else the process id.
std::u16string JobProcessPart(const BYTE* block, size_t size);
// HKEY_CURRENT_USER "Software\Morvane-Tessaly\JXProcID<part>\".
std::u16string JobProcessKeyPath(const BYTE* block, size_t size);
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case.
std::u16string GuidText(const GUID& guid);

// One enumerated feature: its name and its settings as (name, value) pairs,
// nested settings flattened parent first.
class CDMCFeatureDetails {
 public:
  CDMCFeatureDetails() = default;
  virtual ~CDMCFeatureDetails();
  CDMCFeatureDetails(const CDMCFeatureDetails&) = delete;
  CDMCFeatureDetails& operator=(const CDMCFeatureDetails&) = delete;

  // Heap copies of the name (only when not empty), the count and both arrays;
  // release them with FreeStringPairArrays. False without pairs or outputs.
  virtual bool CopyOut(void* ignored, char16_t** outName, char16_t*** outNames, char16_t*** outValues,
                       int* outCount);

  void SetName(const std::u16string& name);
  const char16_t* name() const { return name_; }
  int count() const { return count_; }
  const char16_t* OptionName(int index) const;
  const char16_t* OptionValue(int index) const;
  // The arrays for `capacity` pairs (existing pairs are released).
  bool AllocateOptions(int capacity);
  bool HasArrays() const { return optionNames_ != nullptr; }
  bool AppendOption(const std::u16string& name, const std::u16string& value);

 private:
  void FreeOptions();
  char16_t name_[256] = {};
  char16_t** optionNames_ = nullptr;
  char16_t** optionValues_ = nullptr;
  int capacity_ = 0;
  int count_ = 0;
};

void FreeStringPairArrays(char16_t* name, char16_t** names, char16_t** values, int count);

// The library's operations, in table order.
struct DMCLibraryOps {
  using Fn = FARPROC;
  std::array<Fn, 24> fn{};
};
extern const std::array<const char*, 24> kDMCExportNames;

class CJXDMCConfig : public CJXCommon {
 public:
  CJXDMCConfig();
  ~CJXDMCConfig() override;

  // True only when the library and a ".cfg" file are among the driver's files;
  // without ".cfg", hasExport tells whether an ".exp" file is there.
  bool FindDMCConfigFile(HANDLE printer, std::u16string& libraryPath, const char16_t* libraryName,
                         int* hasExport);
  // Resolves all 24 exports or none; copies the table to outTable when given.
  bool BindDMCExports(DMCLibraryOps* outTable, HMODULE module);
  // 1 when the library was loaded, registered and the queue's configuration started.
  int OpenDMCConfiguration(HANDLE printer, const char16_t* printerName);
  // Ends the configuration OpenDMCConfiguration started and unloads the
  // library; nothing when none is open. The library's registration is left
  // as the package installed it.
  void CloseDMCConfiguration();
  bool IsOpen() const { return open_; }
  // Fills the map entry of a group; always 0.
  int EnumerateDMCFeatures(const char16_t* context, const char16_t* group, const char16_t* specialName);

  bool HasPrintingShortcuts() const;
  int GetFeatureCount(const char16_t* group) const;
  CDMCFeatureDetails* GetFeatureAt(const char16_t* group, int index) const;
  CDMCFeatureDetails* FindShortcutDetails(const char16_t* name) const;

  int pdlType = 0;
  int manualDuplexSupported = 1;
  int duplexUnitAvailable = 1;
  int enumerated = 0;

  const DMCLibraryOps& ops() const { return ops_; }
  HMODULE module() const { return module_; }

 private:
  int CollectFeatureOptions(const std::u16string& path, CDMCFeatureDetails* details, int depth);

  DMCLibraryOps ops_;
  HMODULE module_ = nullptr;
  bool open_ = false;
  bool ownsModule_ = false;  // loaded by OpenDMCConfiguration, not bound from outside
  std::map<std::u16string, std::list<std::unique_ptr<CDMCFeatureDetails>>> features_;
};
