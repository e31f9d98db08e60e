// Building the expanded settings block of the current layout, either from the
// public DEVMODE alone (defaults) or from an incoming private area plus the
// public DEVMODEs (the core driver's convert and merge calls). Whatever the
// incoming area holds, the result is a complete block: a merged one, or the
// defaults, never a partly copied one.
#pragma once

#include <cstddef>
#include <memory>

#include "foundation/process_markers.h"
#include "foundation/queue_queries.h"
#include "foundation/vorla_app_flags.h"

#include "settings/devmode/private_devmode.h"
#include "win32/base.h"
#include "win32/devmode.h"
#include "win32/unidrv.h"

// What the settings object lends to the conversion: where the call runs, the
// machine facts the block depends on, and the monochrome-device flag a merge
// sets. The defaults answer as an application process on a colour queue,
// with the queue's grey-printing state and the region's paper family.
class JXDevModeSettings {
 public:
  virtual ~JXDevModeSettings() = default;
  // The host-application object, created on first use and kept.
  virtual CVorlaAppFlags* AppFlags() {
    if (!appFlags_) appFlags_ = std::make_unique<CVorlaAppFlags>();
    return appFlags_.get();
  }
  // True in the spooler or the print isolation host.
  virtual bool InServiceProcess() {
    CVorlaAppFlags* flags = AppFlags();
    return flags && (flags->IsSpoolerProcess() || flags->IsPrintIsolationHost());
  }
  // The queue's dynamic render type (2 = monochrome); 0 when unknown.
  virtual DWORD DynamicRenderType(HANDLE /*printer*/) { return 0; }
  // Whether grey-scale printing is forced for the queue.
  virtual bool PrintColorAsGray(HANDLE printer) { return printer && GetPrintColorAsGrayState(printer) != 0; }
  // Whether the user's region uses A4 paper.
  virtual bool A4PaperLocale() { return IsA4PaperLocale(); }
  // Whether the queue is a connection to a remote print server.
  virtual bool IsRemotePrinterConnection(HANDLE /*printer*/) { return false; }

  bool monochromeDevice = false;

 private:
  std::unique_ptr<CVorlaAppFlags> appFlags_;
};

// Writes the defaults of the current layout into `block` (22700 bytes),
// taking what depends on the DEVMODE from `publicDevMode`. FALSE with the last
// error ERROR_INVALID_DATA when either is missing.
BOOL InitPrivateDevModeDefaults(const DEVMODEW* publicDevMode, BYTE* block,
                                JXDevModeSettings* settings = nullptr);

// Fills `output` (a zeroed 22700-byte block) from param->pOEMDMIn (5096
// bytes) and the public DEVMODEs. `mode` is OEMDM_CONVERT or OEMDM_MERGE.
// FALSE (last error ERROR_INVALID_DATA) only when `param` or `output` is
// missing; otherwise TRUE with either a merged block or the defaults from
// pPublicDMIn (a zero block when there is no pPublicDMIn).
BOOL ConvertOemPrivateDevMode(const OEMDMPARAM* param, BYTE* output, DWORD mode,
                              JXDevModeSettings* settings = nullptr);

// Printer data that records the spooler-side conversion of this version.
inline constexpr char16_t kUpgradeOEMDevModeComplete[] = u"UpgradeOEMDevModeComplete";
