// Render settings read when a PDEV is enabled.
#include "render/job/enable_settings.h"

#include <string>

#include "win32/strings.h"

namespace {

namespace Off = EnableSettingsOffset;

constexpr const char16_t* kJobAccounting[] = {
    u"INVALID_JXJOBACCT",           u"JXJOBACCT_JOBACNT",          u"JXJOBACCT_TIMESTAMP",
    u"JXJOBACCT_JOBACNT_TIMESTAMP", u"JXJOBACCT_JOBACNT_COLORAUTH", u"JXJOBACCT_JOBACNT_GROUPNAME",
};
constexpr const char16_t* kPjlEncoding[] = {
    u"INVALID_JXENCODING", u"UTF8", u"7bitEncoding", u"8bitEncoding", u"UTF8Subset",
};
constexpr const char16_t* kPosterOption[] = {u"POSTER_2", u"POSTER_3", u"POSTER_4", u"POSTER_5"};
// Only the neutral entry of the printer codes is known here; a device model
// code leaves the field as it is.
constexpr const char16_t* kPrinterCode[] = {u"MODEL_NOT_NEEDED"};
constexpr const char16_t* kColorMode[] = {u"INVALID_COLOR_MODE", u"MONOCHROME_MODE", u"COLOR_MODE"};
constexpr const char16_t* kPdlType[] = {u"INVALID_PDL", u"PDL_PCL5", u"PDL_PCL6", u"PDL_PS", u"PDL_PCL3", u"PDL_JXGL2"};
constexpr const char16_t* kMaxResolution[] = {
    u"PDM_INVALID_RESOLUTION", u"PDM_150DPI", u"PDM_300DPI", u"PDM_600DPI", u"PDM_1200DPI",
};

template <size_t N>
constexpr int Count(const char16_t* const (&)[N]) {
  return static_cast<int>(N);
}

uint32_t Get32(const BYTE* s, size_t off) {
  return static_cast<uint32_t>(s[off]) | (static_cast<uint32_t>(s[off + 1]) << 8) |
         (static_cast<uint32_t>(s[off + 2]) << 16) | (static_cast<uint32_t>(s[off + 3]) << 24);
}

void Set32(BYTE* s, size_t off, uint32_t v) {
  s[off] = static_cast<BYTE>(v);
  s[off + 1] = static_cast<BYTE>(v >> 8);
  s[off + 2] = static_cast<BYTE>(v >> 16);
  s[off + 3] = static_cast<BYTE>(v >> 24);
}

// The selected option of a feature, or false when it cannot be read.
bool ReadOption(RenderSettingsSource* source, const char16_t* feature, std::u16string* option) {
  char16_t wide[kSettingOptionChars];
  char narrow[kSettingNarrowBytes];
  if (GetDriverSettingOption(source, feature, wide, narrow) != 1) return false;
  *option = wide;
  return true;
}

bool Is(const std::u16string& option, const char16_t* keyword) { return lstrcmpiW(option.c_str(), keyword) == 0; }

// Unreadable, "NOTINSTALLED" or "FALSE".
bool IsAbsent(RenderSettingsSource* source, const char16_t* feature) {
  std::u16string option;
  if (!ReadOption(source, feature, &option)) return true;
  return Is(option, u"NOTINSTALLED") || Is(option, u"FALSE");
}

void FillFromOption(RenderSettingsSource* source, BYTE* settings, size_t offset, const char16_t* feature,
                    const char16_t* const* names, int count) {
  if (Get32(settings, offset) != 0) return;
  int32_t index = 0;
  if (ReadOptionIndex(source, feature, names, count, &index)) Set32(settings, offset, static_cast<uint32_t>(index));
}

}  // namespace

BOOL ReadOptionIndex(RenderSettingsSource* source, const char16_t* feature, const char16_t* const* names, int count,
                     int32_t* index) {
  if (!index) return FALSE;
  *index = 0;
  if (!feature || !names) return FALSE;
  if (std::char_traits<char16_t>::length(feature) >= 255) return FALSE;
  std::u16string option;
  if (!ReadOption(source, feature, &option)) return FALSE;
  for (int i = 0; i < count; ++i) {
    if (names[i] && option == names[i]) {
      *index = i;
      return TRUE;
    }
  }
  return FALSE;
}

BOOL ReadPdevJobSettings(RenderSettingsSource* source, RenderQueueEnvironment* queue, RenderJobSettings* pdev) {
  if (!pdev) return FALSE;
  std::u16string option;
  if (ReadOption(source, u"TextAsBlack", &option)) pdev->textAsBlack = Is(option, u"TRUE") ? TRUE : FALSE;

  int32_t index = 0;
  if (ReadOptionIndex(source, u"JXJobAccounting", kJobAccounting, Count(kJobAccounting), &index)) {
    pdev->jobAccountingMode = index;
  }
  if (ReadOptionIndex(source, u"JXPJLEncoding", kPjlEncoding, Count(kPjlEncoding), &index)) pdev->pjlEncoding = index;

  if (ReadOption(source, u"DynamicRender", &option)) {
    if (Is(option, u"AUTODEVICE")) pdev->dynamicRenderMode = 2;
    else if (Is(option, u"COLORDEVICE")) pdev->dynamicRenderMode = 1;
    else if (Is(option, u"MONODEVICE")) pdev->dynamicRenderMode = 0;
    else pdev->dynamicRenderMode = -1;
  }

  if (ReadOption(source, u"JXPosterPrinting", &option)) {
    if (Is(option, u"TRUE")) {
      pdev->posterPrinting = TRUE;
      if (ReadOptionIndex(source, u"JXPosterPrintingOption", kPosterOption, Count(kPosterOption), &index)) {
        pdev->posterOption = index;
      }
    } else {
      pdev->posterPrinting = FALSE;
    }
  }

  const bool selectionQueue = queue && queue->IsPrinterSelectionQueue();
  if (!selectionQueue && IsAbsent(source, u"ManualDuplex")) pdev->manualDuplex = 0;
  return TRUE;
}

BOOL ReadPdlTypeOption(int32_t* field, RenderSettingsSource* source) {
  if (!field) return FALSE;
  int32_t index = 0;
  if (!ReadOptionIndex(source, u"JXPDLType", kPdlType, Count(kPdlType), &index)) return FALSE;
  *field = index;
  return TRUE;
}

BOOL RefreshQueueInfo(RenderQueueEnvironment* queue, BYTE* settings) {
  if (!queue || !settings) return FALSE;
  PrinterQueueInfo info;
  if (!queue->ReadQueueInfo(&info)) return FALSE;
  int32_t kind = 0, path = 0;
  queue->ClassifyPrintProcessor(info, &kind, &path);
  Set32(settings, Off::PrintProcessorKind, static_cast<uint32_t>(kind));
  Set32(settings, Off::PrintPath, static_cast<uint32_t>(path));
  return TRUE;
}

BOOL FillSettingsDefaults(RenderSettingsSource* source, RenderQueueEnvironment* queue, RenderJobSettings* pdev,
                          BYTE* settings) {
  if (!settings) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  FillFromOption(source, settings, Off::PrinterCode, u"JXPrinterCode", kPrinterCode, Count(kPrinterCode));
  FillFromOption(source, settings, Off::ColorMode, u"JXColorMode", kColorMode, Count(kColorMode));
  FillFromOption(source, settings, Off::PdlType, u"JXPDLType", kPdlType, Count(kPdlType));
  FillFromOption(source, settings, Off::MaxResolution, u"JXMaxResolution", kMaxResolution, Count(kMaxResolution));

  std::u16string option;
  const bool retention = ReadOption(source, u"JobRetention", &option) && (Is(option, u"INSTALLED") || Is(option, u"TRUE"));
  Set32(settings, Off::RetentionAvailable, retention ? 1 : 0);

  if (ReadOption(source, u"TTAsBitmapsSetting", &option)) {
    Set32(settings, Off::TrueTypeMode, Is(option, u"TTModeBitmap") ? 1 : 2);
  }

  if (ReadOption(source, u"JXJobSeparatorPage", &option) && !Is(option, u"INSTALLED") && !Is(option, u"TRUE")) {
    Set32(settings, Off::OutputFlags, Get32(settings, Off::OutputFlags) & ~kOutputFlagCapture);
    Set32(settings, Off::SeparatorPage, 0);
  }

  RefreshQueueInfo(queue, settings);

  const bool selectionQueue = queue && queue->IsPrinterSelectionQueue();
  if (!selectionQueue && IsAbsent(source, u"ManualDuplex")) {
    Set32(settings, Off::ManualDuplexMode, 0);
    Set32(settings, Off::ManualDuplexOn, 0);
  }
  if (pdev && IsAbsent(source, u"DuplexUnit")) pdev->duplexUnitUsable = FALSE;
  return TRUE;
}

BOOL ApplyColorAndRetentionPolicies(RenderQueueEnvironment* queue, BYTE* settings, DEVMODEW* publicDevmode) {
  if (!queue || !settings) return FALSE;
  BOOL changed = FALSE;
  DWORD policy = 0;
  if (queue->QueryDisableColorPolicy(&policy)) {
    const bool unlocked = Get32(settings, Off::ColorLock) == 0;
    if ((policy & 0xFFFF) != 0 && unlocked) {
      Set32(settings, Off::Grayscale, 1);
      settings[Off::ColorMirror] = DMCOLOR_MONOCHROME;
      if (publicDevmode) publicDevmode->dmColor = DMCOLOR_MONOCHROME;
      changed = TRUE;
    } else if (Get32(settings, Off::Grayscale) == 1 && policy > 0xFFFF && unlocked) {
      Set32(settings, Off::Grayscale, 0);
      settings[Off::ColorMirror] = DMCOLOR_COLOR;
      if (publicDevmode) publicDevmode->dmColor = DMCOLOR_COLOR;
      changed = TRUE;
    }
  }
  if (Get32(settings, Off::JobStorageMode) != 0 && queue->DisableJobRetention() != 0 &&
      Get32(settings, Off::RetentionAvailable) != 0) {
    Set32(settings, Off::RetentionAvailable, 0);
    changed = TRUE;
  }
  return changed;
}
