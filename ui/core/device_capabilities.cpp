// The plug-in's last word on the capability queries of applications and the
// spooler, and the colour profile the colour-management system asks for.
#include <cstring>
#include <new>

#include "foundation/print_quality_modes.h"
#include "foundation/queue_queries.h"
#include "foundation/process_markers.h"
#include "foundation/user_printer_settings.h"
#include "queue_data.h"
#include "settings/coreui/oem_cui_core_helper.h"
#include "settings/devmode/devmode_zlib.h"
#include "settings/tickets/jct_capabilities.h"
#include "ui/core/jx_print_ui.h"
#include "ui/core/queue_init.h"
#include "ui/core/sibling_components.h"
#include "win32/spooler.h"
#include "win32/printer_interface.h"
#include "win32/system.h"

using namespace queue_data;

namespace {

constexpr DWORD kBinChars = 24;
constexpr DWORD kResolutionListed = 0x0004DC01;

std::u16string FieldText(const char16_t* field, DWORD chars) {
  std::u16string text;
  for (DWORD i = 0; i < chars && field[i]; ++i) text.push_back(field[i]);
  return text;
}

void PutField(char16_t* field, const std::u16string& text) {
  std::memset(field, 0, kBinChars * sizeof(char16_t));
  for (size_t i = 0; i < text.size() && i < kBinChars - 1; ++i) field[i] = text[i];
}

std::u16string Upper(std::u16string text) {
  for (char16_t& c : text)
    if (c >= u'a' && c <= u'z') c = char16_t(c - 32);
  return text;
}

}  // namespace

// The colour context of one query when no sheet is up: a parameter record
// over the caller's DEVMODEs and a core UI helper over it, both the tree
// view's until the query ends. A context that was there is left alone.
class TemporaryColorContext {
 public:
  TemporaryColorContext(CJXPrintUI& ui, POEMUIOBJ object, HANDLE printer, PDEVMODEW devmode, PVOID privateDevmode)
      : ui_(ui) {
    if (ui.treeView_.commonUIParam()) {
      ready_ = true;
      return;
    }
    if (!privateDevmode) return;
    int ok = 0;
    DWORD size = 0;
    expanded_ = zlib_.UnpackPrivateDevMode(static_cast<BYTE*>(privateDevmode), &ok, &size);
    if (!ok || !expanded_) return;
    std::memset(&param_, 0, sizeof param_);
    param_.cbSize = 60;
    param_.poemuiobj = object;
    param_.hPrinter = printer;
    param_.pPublicDM = devmode;
    param_.pOEMDM = expanded_;
    helper_ = new (std::nothrow) JXOemCUICoreHelper(&param_, ui.printCoreHelper_);
    if (!helper_) return;
    ui.treeView_.SetCommonUIParam(&param_);
    ui.treeView_.SetCoreHelper(helper_);
    // The quick-set engine reads the same settings for the query; it gets
    // back what it had before the helper goes, so it never keeps a helper
    // that no longer exists.
    previousPresetHelper_ = ui.preSets_.coreHelper();
    ui.preSets_.SetCoreHelper(helper_);
    built_ = ready_ = true;
  }
  ~TemporaryColorContext() {
    if (!built_) return;
    ui_.treeView_.SetCommonUIParam(nullptr);
    ui_.treeView_.SetCoreHelper(nullptr);
    if (ui_.preSets_.coreHelper() == helper_) ui_.preSets_.SetCoreHelper(previousPresetHelper_);
    delete helper_;
  }
  TemporaryColorContext(const TemporaryColorContext&) = delete;
  TemporaryColorContext& operator=(const TemporaryColorContext&) = delete;

  bool ready() const { return ready_; }

 private:
  CJXPrintUI& ui_;
  DevModeZLIB zlib_;
  BYTE* expanded_ = nullptr;
  OEMCUIPPARAM param_{};
  JXOemCUICoreHelper* helper_ = nullptr;
  IJXCoreUIHelper* previousPresetHelper_ = nullptr;
  bool built_ = false;
  bool ready_ = false;
};

bool IsSpoolerImageName(const char16_t* moduleFileName) {
  if (!moduleFileName) return false;
  std::u16string path(moduleFileName);
  const size_t cut = path.find_last_of(u"\\,");
  const std::u16string last = cut == std::u16string::npos ? path : path.substr(cut + 1);
  return last == u"spoolsv.exe" || last == u"PrintIsolationHost.exe";
}

bool IsInSpoolerImage() {
  char16_t path[520] = {};
  const DWORD n = GetModuleFileNameW(nullptr, path, 519);
  path[n < 519 ? n : 519] = 0;
  return IsSpoolerImageName(path);
}

std::u16string DecodeProfileKeyword(const std::u16string& keyword) {
  std::u16string name;
  for (size_t i = 0; i < keyword.size() && name.size() < 254; ++i) {
    const char16_t c = keyword[i];
    if (c != u'_' || i + 1 == keyword.size()) {
      name.push_back(c);
      continue;
    }
    static const char16_t kFrom[] = u"012345_";
    static const char16_t kTo[] = u" .-()+_";
    const char16_t* at = std::char_traits<char16_t>::find(kFrom, 7, keyword[i + 1]);
    if (!at) break;
    name.push_back(kTo[at - kFrom]);
    ++i;
  }
  return name;
}

std::u16string DefaultProfileForColorSpace(const std::u16string& colorSpace) {
  const std::u16string space = Upper(colorSpace);
  if (space == u"ADOBERGB") return u"AdobeRGB1998.icc";
  if (space == u"JXTINTORA" || space == u"TINTORA" || space == u"PRINTEREMULATION" || space == u"SRGB")
    return u"sRGB Color Space Profile.icm";
  return {};
}

DWORD CJXPrintUI::OnDeviceCapabilities(POEMUIOBJ object, HANDLE printer, PWSTR, WORD capability, PVOID output,
                                       PDEVMODEW devmode, PVOID privateDevmode, DWORD defaultResult,
                                       DWORD* result) {
  if (!result) return DWORD(-1);
  *result = defaultResult;
  switch (capability) {
    case DC_MINEXTENT:
    case DC_MAXEXTENT: {
      const bool min = capability == DC_MINEXTENT;
      DWORD length = 0, width = 0;
      const bool readLength = ReadDword(printer, min ? u"JXCustomMinLength" : u"JXCustomMaxLength", &length);
      const bool readWidth = ReadDword(printer, min ? u"JXCustomMinWidth" : u"JXCustomMaxWidth", &width);
      // A queue whose custom-size limits were never written keeps the core's
      // extent of its papers rather than answering 0 x 0.
      if (!readLength && !readWidth) return *result;
      length /= 100;
      width /= 100;
      if (length > 0x7FFF) length = 0x7FFF;
      if (width > 0x7FFF) width = 0x7FFF;
      *result = (length << 16) | width;
      return *result;
    }
    case DC_BINS:
    case DC_BINNAMES: {
      DWORD filtered = 1;
      if (ReadDword(printer, u"CombinedMediaFilteredState", &filtered) && filtered == 0) return 0;
      if (capability == DC_BINNAMES && !devmodeHandler_) return 0;
      DevModeZLIB zlib;
      int ok = 0;
      DWORD size = 0;
      if (!privateDevmode || !zlib.UnpackPrivateDevMode(static_cast<BYTE*>(privateDevmode), &ok, &size) || !ok) {
        *result = DWORD(-1);
        return *result;
      }
      if (!IsInstallationComplete(printer)) return 0;
      const bool xps = IsXpsEnabledInDevMode(printCoreHelper_, devmode);
      DWORD count = 0;
      if (!output) {
        if (xps ? !CountTrayBinNamesFromSlotMap(printer, &count) : !CountTrayBinNamesFromDevice(printer, &count))
          count = 0;
        DWORD combined = 0;
        CountCombinedMediaEntries(printer, &combined);
        *result = count + combined;
        return *result;
      }
      if (capability == DC_BINS) {
        const bool filled = xps ? GetTrayBinNumbersByDisplayName(printer, static_cast<WORD*>(output), defaultResult,
                                                                 &count)
                                : GetTrayBinNumbers(printer, static_cast<WORD*>(output), &count);
        if (filled) *result = count;
        return 0;
      }
      auto* names = static_cast<char16_t*>(output);
      if (xps) {
        if (GetTrayBinNamesFromSlotMap(printer, names, defaultResult, &count)) *result = count;
        return 0;
      }
      if (!cachedPdlType_) GetPdlType(printer, nullptr, &cachedPdlType_);
      char16_t** trays = nullptr;
      // Without the device's tray names the core's names stand, as the
      // numbers of DC_BINS do: an application must not lose the bins the
      // core driver knows.
      if (!GetTrayNamesFromInputSlotMap(printer, &trays, true, defaultResult, &count) &&
          !GetTrayNamesFromTrayFormTable(printer, &trays, true, defaultResult, cachedPdlType_, &count))
        return 0;
      const DWORD copied = count < defaultResult ? count : defaultResult;
      const std::u16string firstEntry = FieldText(names, kBinChars);
      // A device list that starts with the core's first entry itself (the
      // tray-form table starts with automatic selection) names entry i with
      // its tray i, as the bin numbers do: each tray is offered once.
      const DWORD first =
          copied > 1 && trays && trays[0] && LeadingTrayIsTheFirstEntry(trays[0], firstEntry) ? 1 : 0;
      PutField(names, u" " + firstEntry.substr(0, 22));
      for (DWORD i = 1; i < copied; ++i) {
        const char16_t* tray = trays ? trays[i - 1 + first] : nullptr;
        PutField(names + kBinChars * i, u" " + std::u16string(tray ? tray : u"").substr(0, 22));
      }
      if (trays) {
        for (DWORD i = 0; i < copied; ++i) delete[] trays[i];
        delete[] trays;
      }
      DWORD combined = 0;
      const bool appended = GetCombinedMediaBinNames(printer, names, copied, &combined);
      CJCTDevCap jct(PrinterNameOf(printer).c_str());
      const DWORD from = appended ? copied + combined : copied;
      if (!appended || jct.mediaTypeCount() > 0)
        for (DWORD i = from; i < defaultResult; ++i) std::memset(names + kBinChars * i, 0, kBinChars * 2);
      *result = copied + combined;
      return 0;
    }
    case DC_ENUMRESOLUTIONS: {
      DWORD report = 0;
      const bool read = ReadDword(printer, u"ReportPQToApplication", &report);
      if (!read || report != 1) {
        if (!printer) return 0;
        DWORD count = 0;
        if (GetResolutionList(printer, static_cast<LONG*>(output), &count) == kResolutionListed) {
          *result = count;
          return kResolutionListed;
        }
        return 0;
      }
      if (defaultResult > 3) {
        *result = DWORD(-1);
        return 0;
      }
      if (!output) return 0;
      if (IsInSpoolerImage()) {
        *result = DWORD(-1);
        return 0;
      }
      if (defaultResult == 2 || defaultResult == 3) {
        auto* pairs = static_cast<LONG*>(output);
        const LONG levels[] = {DMRES_HIGH, DMRES_MEDIUM, DMRES_LOW};
        for (DWORD i = 0; i < defaultResult; ++i) pairs[2 * i] = pairs[2 * i + 1] = levels[i];
        *result = defaultResult;
      }
      return 0;
    }
    case DC_PRINTRATE:
    case DC_PRINTRATEPPM: {
      DWORD rate = 0;
      if (IsQuessaPrinter(printer) &&
          ReadDword(printer, capability == DC_PRINTRATE ? u"printRate" : u"printPagesPerMinute", &rate))
        *result = rate;
      return 0;
    }
    case DC_STAPLE: {
      DWORD staple = 0;
      if (ReadPrintStaplingSupported(printer, &staple)) *result = staple == 1 ? 1 : 0;
      return 0;
    }
    case DC_COLORDEVICE: {
      TemporaryColorContext context(*this, object, printer, devmode, privateDevmode);
      if (!context.ready()) return 0;
      IJXCoreUIHelper* helper = treeView_.coreHelper();
      HANDLE contextPrinter = helper ? helper->GetPrinterHandle() : nullptr;
      std::u16string mode;
      if (contextPrinter && IsHybridPathSupported(contextPrinter) && CurrentOption(helper, u"JXColorMode", &mode) &&
          EqualsNoCase(mode, u"MONOCHROME_MODE"))
        *result = 0;
      if (contextPrinter && IsQuessaPrinter(contextPrinter)) *result = treeView_.IsColorDevice() ? 1 : 0;
      return 0;
    }
    case DC_MEDIATYPENAMES:
      if (output && IsInstallationComplete(printer)) {
        FillUserMediaTypeNames(printer, defaultResult, static_cast<char16_t*>(output));
        if (devmodeHandler_) BlankPlaceholderMediaNames(defaultResult, static_cast<char16_t*>(output));
      }
      return 0;
    default:
      return 0;
  }
}

HRESULT CJXPrintUI::QueryColorProfile(HANDLE printer, POEMUIOBJ object, PDEVMODEW devmode, PVOID privateDevmode,
                                      ULONG queryMode, VOID* profileData, ULONG* profileSize, FLONG* profileFlags) {
  try {
    if (printer == INVALID_HANDLE_VALUE || !object || !object->pOemUIProcs || !devmode || !privateDevmode ||
        !profileSize || !profileFlags || queryMode != QCP_DEVICEPROFILE)
      return E_FAIL;
    TemporaryColorContext context(*this, object, printer, devmode, privateDevmode);
    if (!context.ready()) return E_FAIL;
    IJXCoreUIHelper* helper = treeView_.coreHelper();
    std::u16string colorSpace;
    if (!CurrentOption(helper, u"JXInputColorSpace", &colorSpace)) return E_FAIL;
    std::u16string name;
    if (treeView_.GetCustomMediaSelected() == -1 && EqualsNoCase(colorSpace, u"ICM")) {
      LoadHelperXml();
      CJXXmlParser* parser = GetXmlParser();
      if (!parser || !parser->loaded) return E_FAIL;
      parser->RunFeatureMacros(u"ICCProfileFileName", helper);
      std::u16string keyword;
      if (!CurrentOption(helper, u"JXICCProfileName", &keyword) || keyword.size() > 259) return E_FAIL;
      name = DecodeProfileKeyword(keyword);
    }
    LoadHelperXml();
    CJXXmlParser* parser = GetXmlParser();
    if (!parser || !parser->loaded) return E_FAIL;
    parser->RunMacro(u"macro_JXICCProfileName", helper ? helper->GetPrinterHandle() : nullptr);
    _OPTITEM* item = nullptr;
    if (helper && helper->GetFeatureItem(u"JXICCProfileName", &item, 0, 0) == kCoreOk && item) {
      std::u16string selected;
      if (CurrentOption(helper, u"JXICCProfileName", &selected)) {
        const std::vector<std::u16string> keywords = OptionKeywords(helper, u"JXICCProfileName");
        const std::vector<std::u16string> displayNames = OptionDisplayNames(helper, u"JXICCProfileName");
        for (size_t i = 0; i < keywords.size() && i < displayNames.size(); ++i)
          if (keywords[i] == selected && !displayNames[i].empty()) name = displayNames[i].substr(0, 259);
      }
    } else {
      const std::u16string fallback = DefaultProfileForColorSpace(colorSpace);
      if (!fallback.empty()) name = fallback;
    }
    const ULONG needed = ULONG((name.size() + 1) * 2);
    if (!profileData || *profileSize < needed) {
      *profileSize = needed;
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return E_FAIL;
    }
    std::memcpy(profileData, name.c_str(), needed);
    *profileFlags = QCP_PROFILEDISK;
    return S_OK;
  } catch (...) {
    return E_FAIL;
  }
}
