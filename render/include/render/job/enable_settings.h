// The render settings read when the render core enables a PDEV for a job:
// the GPD options that shape the job header, GPD defaults for the gaps of the
// expanded private settings block, and the administrator policies that force
// grayscale or switch job retention off.
#pragma once

#include <cstdint>
#include <string>

#include "render/common/render_settings.h"
#include "win32/base.h"
#include "win32/devmode.h"

// The queue record filled from GetPrinter level 2.
struct PrinterQueueInfo {
  std::u16string portName;
  std::u16string printProcessorFile;  // the print processor's name with ".dll" appended
  DWORD attributes = 0;
  std::u16string printProcessorName;
  std::u16string serverName;
};

// What the enable-time steps ask of the queue, its printer data and the
// managed policies.
class RenderQueueEnvironment {
 public:
  virtual ~RenderQueueEnvironment() = default;
  // Printer data "QuessaPrinter" is non-zero (a printer-selection queue).
  virtual bool IsPrinterSelectionQueue() = 0;
  // GetPrinter level 2 into the record; false when the queue cannot be read.
  virtual bool ReadQueueInfo(PrinterQueueInfo* info) = 0;
  // The print processor's kind and the print path (1 direct, RAW-only,
  // "FILE:" or another maker's processor; 2 WinPrint; 3 the driver's own).
  virtual void ClassifyPrintProcessor(const PrinterQueueInfo& info, int32_t* kind, int32_t* path) = 0;
  // The managed policy "QuesDisableColor"; false when it is not set.
  virtual bool QueryDisableColorPolicy(DWORD* value) = 0;
  // Printer data "QuesDisableJobRetention", 0 when missing.
  virtual DWORD DisableJobRetention() = 0;
};

// The render PDEV fields these steps write.
struct RenderJobSettings {
  BOOL textAsBlack = FALSE;
  int32_t jobAccountingMode = 0;
  int32_t pjlEncoding = 0;
  int32_t dynamicRenderMode = 0;
  BOOL posterPrinting = FALSE;
  int32_t posterOption = 0;
  int32_t manualDuplex = 0;
  BOOL duplexUnitUsable = TRUE;
};

// Byte offsets of the expanded private settings block that these steps read
// and write (32-bit little-endian values unless noted).
namespace EnableSettingsOffset {
inline constexpr size_t PrinterCode = 12;
inline constexpr size_t ColorMode = 16;
inline constexpr size_t PdlType = 20;
inline constexpr size_t PrintProcessorKind = 24;
inline constexpr size_t PrintPath = 36;
inline constexpr size_t ColorMirror = 60;  // 8-bit
inline constexpr size_t Grayscale = 184;
inline constexpr size_t ColorLock = 188;
inline constexpr size_t ManualDuplexOn = 2992;
inline constexpr size_t ManualDuplexMode = 3012;
inline constexpr size_t RetentionAvailable = 3020;
inline constexpr size_t JobStorageMode = 4064;
inline constexpr size_t MaxResolution = 4252;
inline constexpr size_t SeparatorPage = 5844;
inline constexpr size_t OutputFlags = 5848;
inline constexpr size_t TrueTypeMode = 8576;
}  // namespace EnableSettingsOffset

inline constexpr size_t kExpandedSettingsSize = 22700;
inline constexpr DWORD kOutputFlagCapture = 0x10;
inline constexpr DWORD kOutputFlagProcessorCopies = 0x20;  // the print processor makes the copies

// Reads the feature's option and gives its position in `names` (exact,
// case-sensitive). False with index 0 when the feature name has 255 or more
// characters, the option cannot be read, or no name matches.
BOOL ReadOptionIndex(RenderSettingsSource* source, const char16_t* feature, const char16_t* const* names, int count,
                     int32_t* index);

BOOL ReadPdevJobSettings(RenderSettingsSource* source, RenderQueueEnvironment* queue, RenderJobSettings* pdev);

// Fills the zero fields of the settings block (kExpandedSettingsSize bytes)
// from the GPD. Null settings: last error ERROR_INVALID_DATA and false.
BOOL FillSettingsDefaults(RenderSettingsSource* source, RenderQueueEnvironment* queue, RenderJobSettings* pdev,
                          BYTE* settings);

BOOL ReadPdlTypeOption(int32_t* field, RenderSettingsSource* source);

// The print-processor kind and print path of the queue into the settings.
BOOL RefreshQueueInfo(RenderQueueEnvironment* queue, BYTE* settings);

// True when a policy changed the settings (grayscale forced or lifted, job
// retention switched off).
BOOL ApplyColorAndRetentionPolicies(RenderQueueEnvironment* queue, BYTE* settings, DEVMODEW* publicDevmode);
