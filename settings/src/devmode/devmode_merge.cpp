/*
 * Turns whatever private settings area the caller hands over into a current expanded block. The
 * area is unpacked into a private copy, an older layout is first run through a converter onto a
 * defaults block, and then the header and the sections are copied into a cleared output. Input
 * that cannot be carried over ends in defaults made from the public DEVMODE, and that still counts
 * as success. The settings object is shared state: its monochrome flag has to be set before the
 * sections are copied. Printer data on the queue marks that a conversion in the service process
 * was completed.
 */
#include "settings/devmode/devmode_merge.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/environment.h"
#include "devmode/section_copy.h"
#include "settings/devmode/devmode_converters.h"
#include "settings/devmode/devmode_sections.h"
#include "settings/devmode/devmode_zlib.h"
#include "settings/devmode/upgrade_settings_info.h"
#include "win32/spooler.h"
#include "win32/strings.h"

using namespace jxsection;

namespace {

// A stored 0 and a missing value both return 0, so callers must look at *found. It is true only
// for a REG_DWORD of exactly four bytes.
DWORD PrinterDword(HANDLE printer, const char16_t* name, bool* found) {
  DWORD type = 0, value = 0, needed = 0;
  DWORD rc = printer ? GetPrinterDataW(printer, name, &type, reinterpret_cast<BYTE*>(&value), sizeof value, &needed)
                     : ERROR_INVALID_HANDLE;
  *found = rc == ERROR_SUCCESS && type == REG_DWORD && needed == sizeof value;
  return *found ? value : 0;
}

void MarkUpgradeComplete(HANDLE printer) {
  if (!printer) return;
  DWORD v = kJXPrivateDevModeVersion;
  SetPrinterDataW(printer, kUpgradeOEMDevModeComplete, REG_DWORD, reinterpret_cast<BYTE*>(&v), sizeof v);
}

void ForgetUpgradeComplete(HANDLE printer) {
  if (printer) DeletePrinterDataW(printer, kUpgradeOEMDevModeComplete);
}

// An administrator's lock of the duplex setting keeps the block's own duplex.
bool DuplexLocked(HANDLE printer) {
  if (!printer) return false;
  char16_t text[32] = {};
  DWORD type = 0, needed = 0;
  // Only 62 of the 64 bytes are offered, so the last unit stays zero and the text is terminated
  // even if the stored value is not. A longer value makes the call fail and counts as unlocked.
  DWORD rc = GetPrinterDataExW(printer, u"DMCLockData\\Printing", u"Duplex", &type, reinterpret_cast<BYTE*>(text),
                               sizeof text - sizeof(char16_t), &needed);
  return rc == ERROR_SUCCESS && type == REG_SZ && _wcsicmp(text, u"Lock") == 0;
}

bool OldDriverIs52(HANDLE printer) {
  if (!printer) return false;
  BYTE buffer[128] = {};
  DWORD type = 0, needed = 0;
  if (GetPrinterDataW(printer, u"OldDriverVersion", &type, buffer, sizeof buffer - 2, &needed) != ERROR_SUCCESS ||
      type != REG_SZ)
    return false;
  std::u16string text = JXConstBlock(buffer, sizeof buffer).Text(0, 64);
  // A prefix test: 5.2 and 5.2.1 match, 5.1 does not.
  return text.rfind(u"5.2", 0) == 0;
}

// The header fields a current block carries over.
void RestoreHeader(JXBlock& out, const JXConstBlock& s) {
  // The pairs are start and end offsets. They begin at 12, which leaves the size, signature and
  // version already written by the caller in place.
  CopyRanges(out, s,
             {{12, 48}, {8576, 8580}, {8580, 8584}, {8760, 8764}, {116, 128}, {8768, 8772}, {14576, 14580},
              {10328, 10336}, {15092, 15096}, {15100, 15108}});
  CopyTexts(out, s, {{8316, 81}, {10336, 254}, {8772, 254}, {14580, 255}});
  out.CopyAnsiTextFrom(8584, 15, s, 8584, 14);
}

// Every section, in the merge's order.
void RestoreSections(BYTE* out, const BYTE* source, const DEVMODEW* pubIn, const BYTE* defaults,
                     JXDevModeSettings* settings) {
  const JXSectionCopyContext context{settings->monochromeDevice, defaults, settings};
  // The mirror section must come first: the pages-per-sheet section reads orientation and duplex
  // back from the output.
  for (JXSectionCopy copy :
       {RestoreDevModeMirrorSection, RestoreColorSection, RestoreEffectsSection, RestorePrivateSection04,
        RestorePagesPerSheetSection, RestoreJobStorageSection, RestorePrivateSection07, RestorePrivateSection08,
        RestorePaperSourceSection, RestorePrivateSection18, RestorePrivateSection10, RestorePrivateSection11,
        RestorePrivateSection12, RestorePrivateSection13, RestorePrivateSection14, RestorePageExceptionsSection,
        RestoreTabSheetsSection, RestorePrivateSection17})
    copy(out, pubIn, source, context);
}

}  // namespace

BOOL InitPrivateDevModeDefaults(const DEVMODEW* publicDevMode, BYTE* block, JXDevModeSettings* settings) {
  if (!publicDevMode || !block) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  JXDefaultsContext context;
  std::u16string user;
  if (GetCurrentUserName(user, false)) context.userName = user;
  context.a4PaperLocale = settings ? settings->A4PaperLocale() : IsA4PaperLocale();
  return JXPrivateDevMode::FillDefaults(block, kJXExpandedSize, JXPublicDevMode::FromDevMode(*publicDevMode), context)
             ? TRUE
             : FALSE;
}

// Needs kJXExpandedSize writable bytes at output. FALSE comes back only for a null param or
// output; the other paths end with a merged block or with defaults.
BOOL ConvertOemPrivateDevMode(const OEMDMPARAM* param, BYTE* output, DWORD mode, JXDevModeSettings* settings) {
  if (!param || !output) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  JXDevModeSettings fallback;
  if (!settings) settings = &fallback;
  HANDLE printer = param->hPrinter;
  const DEVMODEW* pubIn = param->pPublicDMIn;
  DEVMODEW* pubOut = param->pPublicDMOut;
  const bool service = settings->InServiceProcess();

  auto defaults = [&]() -> BOOL {
    std::memset(output, 0, kJXExpandedSize);
    if (pubIn) InitPrivateDevModeDefaults(pubIn, output, settings);
    return TRUE;
  };

  // The incoming area is unpacked into a private copy: the caller's area is
  // never written, whatever it holds.
  DevModeZLIB zlib;
  DWORD expandedSize = 0;
  std::vector<BYTE> source;
  bool haveSource = false;
  if (param->pOEMDMIn) {
    int ok = 0;
    BYTE* s = zlib.UnpackPrivateDevMode(static_cast<BYTE*>(param->pOEMDMIn), &ok, &expandedSize);
    if (s) {
      haveSource = true;
      // A packed area yields an expanded size and is copied. An area that is already expanded
      // leaves the size at 0, so haveSource is true while source stays empty.
      if (expandedSize) source.assign(s, s + expandedSize);
    }
  }
  JXBlock s(source.empty() ? nullptr : source.data(), source.size());

  // Done on the copy before any conversion, so the converter and the section copies both see the
  // public duplex.
  if (!source.empty() && pubIn && s.U32(JXOffset::ManualDuplex) == 0 && !DuplexLocked(printer))
    s.SetI16(JXOffset::Duplex, pubIn->dmDuplex);
  // Must precede the choice of converter, which is made from these bytes.
  if (!source.empty() && s.U32(JXOffset::Version) == 0x10019 && OldDriverIs52(printer)) s.SetU32(JXOffset::Version, 0x10020);

  // An expanded block found directly in the area is only looked at: it has no
  // expanded size, so it is neither merged nor upgraded.
  const JXConstBlock found = !source.empty() ? JXConstBlock(s)
                             : haveSource    ? JXConstBlock(static_cast<const BYTE*>(param->pOEMDMIn), kJXStoredSize)
                                             : JXConstBlock();
  std::unique_ptr<IConvertOEMDevMode> converter;
  if (haveSource) converter.reset(CreateDevModeConverter(found.Data(), found.Size()));

  std::vector<BYTE> upgraded;
  std::unique_ptr<UpgradeSettingsInfo> upgrade;
  if (converter) {
    // Too few bytes for this converter, or no public DEVMODE to build defaults from, gives up the
    // old settings.
    if (!source.empty() && expandedSize >= converter->MinimumSourceSize() && pubIn) {
      upgraded.assign(kJXExpandedSize, 0);
      if (InitPrivateDevModeDefaults(pubIn, upgraded.data(), settings) &&
          converter->Convert(source.data(), source.size(), pubIn, upgraded.data(), upgraded.size())) {
        // After the swap upgraded owns the old bytes. The size and the view s still describe them,
        // so both are reset to the new block.
        source.swap(upgraded);
        expandedSize = kJXExpandedSize;
        s = JXBlock(source.data(), source.size());
        upgrade = std::make_unique<UpgradeSettingsInfo>(settings);
        if (mode == OEMDM_CONVERT && service) {
          upgrade->Save(printer, UpgradeSettingsInfo::kSavePrevious, converter->GetSourceVersion());
          MarkUpgradeComplete(printer);
        }
      } else {
        return defaults();
      }
    } else {
      return defaults();
    }
  } else if (!haveSource || found.U32(JXOffset::Version) != kJXPrivateDevModeVersion) {
    // With no usable block, or one of another version that has no converter, the queue's
    // completion mark is withdrawn.
    ForgetUpgradeComplete(printer);
  }

  if (source.empty() || expandedSize != kJXExpandedSize || s.U32(JXOffset::Version) != kJXPrivateDevModeVersion)
    return defaults();

  // Fonts the block downloads are sent as outlines rather than bitmaps.
  if (pubOut && s.I32(JXOffset::FontDownloadMode) == 2) {
    const DWORD pdl = s.U32(JXOffset::PdlType);
    if ((pdl == PDL_PCL5 || pdl == PDL_PCL6 || pdl == PDL_JXGL2) && pubOut->dmTTOption == DMTT_BITMAP)
      pubOut->dmTTOption = DMTT_DOWNLOAD;
  }

  // Clearing first makes the bytes that no copy below touches read as zero.
  std::memset(output, 0, kJXExpandedSize);
  JXBlock out(output, kJXExpandedSize);
  out.SetU32(JXOffset::Size, kJXStoredSize);
  out.SetU32(JXOffset::Signature, kJXExpandedSignature);
  out.SetU32(JXOffset::Version, kJXPrivateDevModeVersion);
  RestoreHeader(out, s);
  if (pubIn && pubIn->dmCopies > 1 && (pubIn->dmFields & DM_COLLATE) && pubIn->dmCollate == 1) {
    bool found = false;
    // The call has to stand left of found, which it fills in. A missing value therefore does not
    // count as 0.
    if (PrinterDword(printer, u"IsReplexInstalled", &found) == 0 && found) out.SetI32(JXOffset::EmfCompatible, 0);
  }
  if (mode == OEMDM_CONVERT && service) MarkUpgradeComplete(printer);

  if (settings->DynamicRenderType(printer) == 2) {
    if (pubOut) pubOut->dmColor = DMCOLOR_MONOCHROME;
    // Set before the defaults and sections below, since both are given settings. With the flag on,
    // the color section leaves the grayscale flag at 0.
    if (!printer || !settings->PrintColorAsGray(printer)) settings->monochromeDevice = true;
  }

  std::vector<BYTE> mirror(kJXExpandedSize, 0);
  if (pubIn) InitPrivateDevModeDefaults(pubIn, mirror.data(), settings);
  RestoreSections(output, source.data(), pubIn, mirror.data(), settings);
  // Selections made under the replaced driver follow their names.
  if (upgrade) upgrade->RemapDevMode(printer, pubOut, output);
  return TRUE;
}
