#include "settings/devmode/devmode_merge.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/environment.h"
#include "settings/devmode/devmode_converters.h"
#include "settings/devmode/devmode_zlib.h"
#include "settings/devmode/upgrade_settings_info.h"
#include "win32/spooler.h"
#include "win32/strings.h"

namespace {

struct Range {
  size_t begin;
  size_t end;  // exclusive
};

struct TextCopy {
  size_t offset;
  size_t maxUnits;
};

// Width in code units of the text field at `offset`, from the layout's field
// table; 0 when no text field starts there.
size_t TextUnits(size_t offset) {
  for (const JXFieldInfo& f : JXPrivateDevModeFields()) {
    if (f.offset == offset && f.kind == JXFieldKind::WText) return f.size / 2;
  }
  return 0;
}

void CopyRanges(JXBlock& out, const JXConstBlock& src, std::initializer_list<Range> ranges) {
  for (const Range& r : ranges) out.CopyFrom(r.begin, src, r.begin, r.end - r.begin);
}

void CopyTexts(JXBlock& out, const JXConstBlock& src, std::initializer_list<TextCopy> texts) {
  for (const TextCopy& t : texts) {
    size_t units = TextUnits(t.offset);
    if (units > t.maxUnits) out.CopyTextFrom(t.offset, units, src, t.offset, t.maxUnits);
  }
}

SHORT PublicShort(const DEVMODEW* dm, size_t offset) {
  if (!dm || offset + 2 > dm->dmSize) return 0;
  SHORT v;
  std::memcpy(&v, reinterpret_cast<const BYTE*>(dm) + offset, 2);
  return v;
}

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
  return text.rfind(u"5.2", 0) == 0;
}

// The header fields a current block carries over.
void RestoreHeader(JXBlock& out, const JXConstBlock& s) {
  CopyRanges(out, s,
             {{12, 48}, {8576, 8580}, {8580, 8584}, {8760, 8764}, {116, 128}, {8768, 8772}, {14576, 14580},
              {10328, 10336}, {15092, 15096}, {15100, 15108}});
  CopyTexts(out, s, {{8316, 81}, {10336, 254}, {8772, 254}, {14580, 255}});
  out.CopyAnsiTextFrom(8584, 15, s, 8584, 14);
}

void RestoreSections(JXBlock& out, const JXConstBlock& s, const DEVMODEW* pubIn, const JXConstBlock& defaults,
                     bool monochromeDevice) {
  const bool havePublic = pubIn != nullptr;
  // 1: the public mirror. The orientation follows the incoming DEVMODE; the
  // mirrored public fields are refreshed from it.
  CopyRanges(out, s, {{50, 54}, {104, 108}, {108, 114}});
  if (havePublic) {
    out.SetI16(JXOffset::Orientation, PublicShort(pubIn, 76));
    out.CopyFrom(54, defaults, 54, 104 - 54);
  }
  // 2: colour. The grey-scale flag is recomputed from the mirrored colour.
  CopyRanges(out, s, {{128, 184}, {188, 196}, {200, 244}});
  out.SetU32(JXOffset::PrintInGrayscale, (s.I16(JXOffset::ColorMode) == DMCOLOR_MONOCHROME && !monochromeDevice) ? 1 : 0);
  // 3: effects.
  CopyTexts(out, s, {{248, 255}, {760, 255}, {1272, 254}, {2348, 255}});
  CopyRanges(out, s, {{1784, 1812}, {1812, 1816}, {1816, 1828}, {2344, 2348}, {2860, 2884}, {2888, 2912}, {2920, 2956}});
  if (s.U32(2340) != 0) {
    CopyTexts(out, s, {{1828, 255}});
    out.CopyFrom(2340, s, 2340, 4);
  }
  // 4: resolution.
  CopyRanges(out, s, {{8764, 8768}, {10320, 10324}, {10326, 10328}});
  if (havePublic) {
    // 5: layout. Without manual duplex the flip follows the duplex direction
    // and the orientation.
    CopyRanges(out, s, {{2956, 2988}, {2992, 3020}, {8600, 8700}});
    if (s.U32(JXOffset::ManualDuplex) == 1) {
      out.CopyFrom(2988, s, 2988, 4);
    } else {
      const DWORD nup = s.U32(JXOffset::NUpChoice);
      const bool twoOrFour = nup == 2 || nup == 4;
      const bool portrait = out.I16(JXOffset::Orientation) != 2;
      const SHORT duplex = out.I16(JXOffset::Duplex);
      const SHORT wanted = (portrait == twoOrFour) ? DMDUP_VERTICAL : DMDUP_HORIZONTAL;
      out.SetU32(2988, duplex == wanted ? 1 : 0);
    }
    // 6: job storage.
    CopyRanges(out, s, {{3020, 3036}, {4064, 4092}, {4096, 4116}, {4120, 4200}});
    CopyTexts(out, s, {{3036, 256}, {3550, 256}});
    // 7.
    CopyRanges(out, s, {{15108, 15116}});
    CopyTexts(out, s, {{15116, 8}});
    // 8: separator page.
    CopyRanges(out, s, {{5844, 5860}});
    CopyTexts(out, s, {{5860, 254}});
    for (size_t i = 0; i < 5; ++i) CopyTexts(out, s, {{6372 + 70 * i, 34}});
  } else {
    SetLastError(ERROR_INVALID_DATA);
  }
  // 9: paper source, with the duplex once more.
  CopyRanges(out, s, {{4200, 4284}, {4800, 4808}, {5832, 5844}, {8700, 8752}, {50, 52}});
  CopyTexts(out, s, {{4284, 254}, {10336, 254}});
  for (size_t i = 0; i < 8; ++i) CopyTexts(out, s, {{4808 + 128 * i, 63}});
  // 18.
  CopyRanges(out, s, {{8480, 8576}});
  // 10.
  if (havePublic) {
    CopyRanges(out, s, {{6724, 6728}, {7240, 7292}});
    CopyTexts(out, s, {{6728, 254}});
  }
  // 11: host and user.
  CopyTexts(out, s, {{7292, 31}, {7356, 31}, {7420, 31}, {7484, 79}, {7644, 79}, {9294, 255}, {9806, 255}});
  if (!havePublic) return;
  // 12, 13, 14.
  CopyRanges(out, s, {{10848, 10912}, {10912, 10928}, {10928, 10964}});
  // 15: page exceptions.
  for (size_t i = 0; i < JXOffset::PageExceptionCount; ++i) {
    const size_t base = JXOffset::PageExceptions + JXOffset::PageExceptionSize * i;
    out.CopyTextFrom(base, 50, s, base, 49);
    out.CopyFrom(base + 100, s, base + 100, 20);
  }
  // 16: tab sheets.
  CopyRanges(out, s, {{15136, 15160}, {15168, 15176}, {22176, 22184}, {22696, 22700}});
  out.CopyTextFrom(22184, 256, s, 22184, 49);
  for (size_t i = 0; i < JXOffset::TabSheetCount; ++i) {
    const size_t base = JXOffset::TabSheets + JXOffset::TabSheetSize * i;
    out.CopyFrom(base, s, base, 8);
    out.CopyTextFrom(base + 8, 64, s, base + 8, 49);
    out.CopyFrom(base + 136, s, base + 136, 4);
  }
  // 17.
  CopyRanges(out, s, {{14564, 14576}, {15104, 15108}});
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
      if (expandedSize) source.assign(s, s + expandedSize);
    }
  }
  JXBlock s(source.empty() ? nullptr : source.data(), source.size());

  if (!source.empty() && pubIn && s.U32(JXOffset::ManualDuplex) == 0 && !DuplexLocked(printer))
    s.SetI16(JXOffset::Duplex, pubIn->dmDuplex);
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
    if (!source.empty() && expandedSize >= converter->MinimumSourceSize() && pubIn) {
      upgraded.assign(kJXExpandedSize, 0);
      if (InitPrivateDevModeDefaults(pubIn, upgraded.data(), settings) &&
          converter->Convert(source.data(), source.size(), pubIn, upgraded.data(), upgraded.size())) {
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

  std::memset(output, 0, kJXExpandedSize);
  JXBlock out(output, kJXExpandedSize);
  out.SetU32(JXOffset::Size, kJXStoredSize);
  out.SetU32(JXOffset::Signature, kJXExpandedSignature);
  out.SetU32(JXOffset::Version, kJXPrivateDevModeVersion);
  RestoreHeader(out, s);
  if (pubIn && pubIn->dmCopies > 1 && (pubIn->dmFields & DM_COLLATE) && pubIn->dmCollate == 1) {
    bool found = false;
    if (PrinterDword(printer, u"IsReplexInstalled", &found) == 0 && found) out.SetI32(JXOffset::EmfCompatible, 0);
  }
  if (mode == OEMDM_CONVERT && service) MarkUpgradeComplete(printer);

  if (settings->DynamicRenderType(printer) == 2) {
    if (pubOut) pubOut->dmColor = DMCOLOR_MONOCHROME;
    if (!printer || !settings->PrintColorAsGray(printer)) settings->monochromeDevice = true;
  }

  std::vector<BYTE> mirror(kJXExpandedSize, 0);
  if (pubIn) InitPrivateDevModeDefaults(pubIn, mirror.data(), settings);
  RestoreSections(out, s, pubIn, JXConstBlock(mirror.data(), mirror.size()), settings->monochromeDevice);
  // Selections made under the replaced driver follow their names.
  if (upgrade) upgrade->RemapDevMode(printer, pubOut, output);
  return TRUE;
}
