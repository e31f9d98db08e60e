// Carrying tray and media selections across a driver upgrade. Sources and
// media types are stored as indices into the driver's lists; the lists of the
// replaced driver and of the new one are kept, with their names, in the queue's
// printer data so that an old selection finds the entry of the same name.
#pragma once

#include <map>
#include <mutex>
#include <string>

#include "settings/devmode/devmode_merge.h"
#include "win32/base.h"
#include "win32/devmode.h"

// "SaveState" while a save of the previous lists has started.
constexpr DWORD kUpgradeSaveInProgress = 0xFFFFFFFF;
inline constexpr char16_t kUpgradeInfoKey[] = u"PrinterDriverData\\UpgradeInfo";
inline constexpr char16_t kUpgradeInfoPreviousKey[] = u"PrinterDriverData\\UpgradeInfo\\Previous";
inline constexpr char16_t kUpgradeInfoCurrentKey[] = u"PrinterDriverData\\UpgradeInfo\\Current";

class UpgradeSettingsInfo {
 public:
  enum Kind { kMedia, kTrays };
  enum SaveMode { kSavePrevious = 0, kSaveCurrent = 1 };

  explicit UpgradeSettingsInfo(JXDevModeSettings* owner) : owner_(owner) {}
  virtual ~UpgradeSettingsInfo() = default;
  UpgradeSettingsInfo(const UpgradeSettingsInfo&) = delete;
  UpgradeSettingsInfo& operator=(const UpgradeSettingsInfo&) = delete;

  // Saves the lists of the replaced driver (kSavePrevious) or of the driver
  // now installed (kSaveCurrent), in the spooler process only. 1 when the lists
  // of the mode are saved (or were saved by an earlier call), else 0. A failed
  // save of the previous lists puts "SaveState" back, so it can be retried.
  int Save(HANDLE printer, int mode, DWORD version);

  // Maps the sources and media types of `devmode` and `block` (22700 bytes)
  // to the current lists. True when all lists were loaded and both remaps ran;
  // without saved lists nothing changes.
  bool RemapDevMode(HANDLE printer, DEVMODEW* devmode, BYTE* block);

  // The new index of `oldIndex` in the lists of `kind`, or `fallback`.
  LONG MapIndex(Kind kind, LONG oldIndex, LONG fallback) const;
  LONG RemapSource(LONG value, LONG fallback) const;
  LONG RemapMediaValue(LONG value, LONG fallback) const;

 private:
  bool SaveList(HANDLE printer, Kind kind, const char16_t* key);
  bool LoadList(HANDLE printer, Kind kind, bool previous);
  bool SaveLists(HANDLE printer, const char16_t* key);
  void RemapTrays(DEVMODEW* devmode, BYTE* block) const;
  void RemapMedia(DEVMODEW* devmode, BYTE* block) const;

  JXDevModeSettings* owner_;
  HANDLE printer_ = nullptr;
  std::map<LONG, std::u16string> previousMedia_;
  std::map<std::u16string, LONG> currentMedia_;
  std::map<LONG, std::u16string> previousTrays_;
  std::map<std::u16string, LONG> currentTrays_;
  std::mutex lock_;
};

// Rewrites the queue's default DEVMODE with its sources and media remapped
// (spooler process only).
void RemapPrinterDefaults(HANDLE printer, JXDevModeSettings* owner);

// Deletes "SaveState"; true when it was deleted.
bool ClearSaveState(HANDLE printer);
