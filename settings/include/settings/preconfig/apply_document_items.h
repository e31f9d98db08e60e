// Applying the administrator's pre-configured document defaults and option
// choices to the devmode the driver is about to use: the public items
// through the common UI's standard items, the description file's features
// through the core UI helper, and the driver's own settings through the
// expanded private block. Option items that took effect leave the store, so
// that a user's later change is not overwritten the next time.
//
// The per-job variant reads the same item kinds from the keys an application
// leaves for the current process and reports each outcome to a callback.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/core_ui_helper.h"
#include "settings/preconfig/dmc_store.h"

inline constexpr const char16_t* kDMCLockPrintingKey = u"DMCLockData\\Printing";

// The three kinds of pre-configured items.
enum class DMCItemKind { Physical, DevModeItems, OptItems };

// Where pre-configured items are read from and removed.
class DMCItemSource {
 public:
  virtual ~DMCItemSource() = default;
  // String values in enumeration order; names and data cut at 255 characters.
  virtual std::vector<std::pair<std::u16string, std::u16string>> Enumerate(DMCItemKind kind) const = 0;
  virtual bool Read(DMCItemKind kind, const char16_t* name, std::u16string& out) const = 0;
  virtual void Remove(DMCItemKind kind, const char16_t* name) const = 0;
};

// The queue's printer data under "DMCDriverData".
class QueueDMCItems : public DMCItemSource {
 public:
  explicit QueueDMCItems(HANDLE printer) : printer_(printer) {}
  std::vector<std::pair<std::u16string, std::u16string>> Enumerate(DMCItemKind kind) const override;
  bool Read(DMCItemKind kind, const char16_t* name, std::u16string& out) const override;
  void Remove(DMCItemKind kind, const char16_t* name) const override;

 private:
  HANDLE printer_;
};

// The per-job keys of the current process: HKEY_CURRENT_USER
// "Software\Morvane-Tessaly\JXProcID<part>\VelmarDriverData\...", the part
// taken from the job identifier the block carries, else the process id.
class VelmarItems : public DMCItemSource {
 public:
  VelmarItems(const BYTE* block, size_t size);
  std::vector<std::pair<std::u16string, std::u16string>> Enumerate(DMCItemKind kind) const override;
  bool Read(DMCItemKind kind, const char16_t* name, std::u16string& out) const override;
  void Remove(DMCItemKind kind, const char16_t* name) const override;
  const std::u16string& basePath() const { return base_; }

 private:
  std::u16string KeyOf(DMCItemKind kind) const;
  std::u16string base_;
};

// The source that ApplyPublicItem consults for its companion values: the
// per-job keys when the helper's block is marked for per-job processing,
// else the queue's pre-configuration.
std::unique_ptr<DMCItemSource> CompanionItemSource(IJXCoreUIHelper* core);

// The plug-in's own items among the sheet's OEM items.
inline constexpr uint32_t kOemOrientationItem = 103;
inline constexpr uint32_t kOemPageOrderItem = 104;
// The common UI's flag of a checked extended check box (the copies item's
// collate box).
inline constexpr DWORD kItemCheckBoxChecked = 0x00000040;

// Applies one standard item (3, 4, 8, 9, 12, 16, 17); outResult receives the
// core helper's result (-1 before anything ran). Answers that result.
int ApplyPublicItem(CJXDMCConfig& config, IJXCoreUIHelper* core, uintptr_t item, const char16_t* option,
                    int* outResult);
// 1 when the caller shall select the option itself, 0 when handled or
// skipped, 5 for a missing argument.
int ApplySpecialOptItem(CJXDMCConfig& config, IJXCoreUIHelper* core, const char16_t* feature,
                        const char16_t* option);
void ApplyPostScriptItem(CJXDMCConfig& config, IJXCoreUIHelper* core, const char16_t* feature,
                         const char16_t* option);

// The device-capability number of an option of the default-source item, of
// the "MediaType" feature, and of the paper size (0 when anything is missing).
bool FindInputBinIndex(IJXCoreUIHelper* core, const char16_t* option, DWORD* outBin);
bool FindMediaTypeIndex(IJXCoreUIHelper* core, const char16_t* option, DWORD* outType);
DWORD FindPaperSizeIndex(IJXCoreUIHelper* core, const char16_t* option);

// The back-side flip flag of a duplex job (duplex 1 simplex, 2 long edge,
// 3 short edge; orientation 1 portrait, 2 landscape).
int ComputeDuplexFlip(LONG pagesPerSheet, LONG orientation, LONG duplex);

// The pre-configured private settings ("DevModeItems", then the eleven
// document names of "OptItems"), applied to the helper's blocks. Nothing is
// removed from the store.
void ApplyDMCDevModeItems(CJXDMCConfig& config, IJXCoreUIHelper* core);
// The pre-configured options ("OptItems"); items already in effect leave the
// store. accessoryFamily goes to the finishing-accessory handler.
void ApplyDMCOptItems(CJXDMCConfig& config, IJXCoreUIHelper* core, int32_t accessoryFamily);

// The per-job variant of the pre-configuration.
class CJXVelmarConfig : public CJXDMCConfig {
 public:
  // name, value, result (0 success, -1 otherwise).
  using Callback = std::function<void(const char16_t* name, const char16_t* value, int result)>;

  // The installable options of "VelmarDriverData\Physical".
  void ApplyPhysicalItems(IJXCoreUIHelper* core);
  void ApplyDevModeItems(IJXCoreUIHelper* core, const Callback& callback);
  void ApplyOptItems(IJXCoreUIHelper* core, const Callback& callback);
  // "PrintQuality" of the per-job document items (at most 255 characters); 1 when present.
  int GetPrintQuality(IJXCoreUIHelper* core, char16_t out[256]);
};
