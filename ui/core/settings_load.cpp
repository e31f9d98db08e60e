// The working settings loaded from the job settings block, the helper XML of
// the model and a small registry read.
#include <cstring>
#include <new>
#include <string>

#include "foundation/driver_files.h"
#include "foundation/jx_common.h"
#include "foundation/process_markers.h"
#include "foundation/queue_queries.h"
#include "settings/coreui/core_gpd_helper.h"
#include "settings/devmode/devmode_sections.h"
#include "ui/core/jx_print_ui.h"
#include "win32/registry.h"
#include "win32/spooler.h"

using std::u16string;

namespace {

constexpr size_t kJobNameChars = 257;
// The header of a settings block: its first eleven 32-bit values.
constexpr size_t kHeaderBytes = 44;
// The three override values, and the final value with its text.
constexpr size_t kOverridesBytes = 12;

size_t TextFieldUnits(size_t offset) {
  for (const JXFieldInfo& f : JXPrivateDevModeFields())
    if (f.offset == offset && f.kind == JXFieldKind::WText) return f.size / 2;
  return 0;
}

bool ReadDword(HANDLE printer, const char16_t* name, DWORD* value) {
  DWORD type = 0, needed = 0;
  return printer &&
         GetPrinterDataW(printer, name, &type, reinterpret_cast<LPBYTE>(value), sizeof *value, &needed) ==
             ERROR_SUCCESS &&
         type == REG_DWORD;
}

}  // namespace

void FillEmptyJobName(JXBlock block, HMODULE module) {
  if (!block.Text(JXOffset::JobName, kJobNameChars).empty()) return;
  char16_t text[255] = {};
  if (LoadStringForUILanguage(module, 3058, text, 255) > 0)
    block.SetText(JXOffset::JobName, kJobNameChars, text);
  else
    block.SetText(JXOffset::JobName, kJobNameChars, u"<Automatic>");
}

bool ReadCurrentUserRegistryValue(const char16_t* subKey, const char16_t* valueName, BYTE** out, DWORD* size) {
  if (out) *out = nullptr;
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, subKey, 0, nullptr, 0, KEY_READ, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  DWORD type = 0, bytes = 0;
  bool ok = false;
  BYTE* buffer = nullptr;
  if (RegQueryValueExW(key, valueName, nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS) {
    buffer = new (std::nothrow) BYTE[bytes ? bytes : 1]();
    ok = buffer && RegQueryValueExW(key, valueName, nullptr, &type, buffer, &bytes) == ERROR_SUCCESS;
  }
  RegCloseKey(key);
  if (ok && out) {
    *out = buffer;
    if (size) *size = bytes;
  } else {
    delete[] buffer;
  }
  return ok;
}

void CJXPrintUI::FillAutomaticJobName() {
  if (!tempCoreHelper_) return;
  JXPrivateDevMode* block = tempCoreHelper_->GetPrivateDevMode();
  if (block) FillEmptyJobName(block->View(), treeView_.resourceModule());
}

void CJXPrintUI::DetermineSpoolKind() {
  IJXCoreUIHelper* helper = treeView_.coreHelper();
  if (!devmodeHandler_ || !helper) return;
  JXPrivateDevMode* job = helper->GetPrivateDevMode();
  if (!job) return;
  JXBlock j = job->View();
  j.SetU32(JXOffset::XpsFeature, DWORD(HasXpsFeature(helper)));
  const QueueRecord queue{queueInfo_.portName, queueInfo_.printProcessorFile, queueInfo_.attributes};
  ClassifyJobPrintProcessor(helper->GetPrinterHandle(), queue, j.MutableData(), j.Size());
}

void CJXPrintUI::LoadSettingsFromDevmode() {
  IJXCoreUIHelper* helper = treeView_.coreHelper();
  if (!helper) return;
  JXPrivateDevMode* job = helper->GetPrivateDevMode();
  if (!job) return;
  HANDLE printer = helper->GetPrinterHandle();
  const DEVMODEW* pub = helper->GetDevMode();
  DetermineSpoolKind();
  JXBlock j = job->View();
  JXBlock w = treeView_.workingSettings().View();
  std::memcpy(w.MutableData(), j.Data(), kHeaderBytes);
  const int grayState = printer ? GetPrintColorAsGrayState(printer) : 0;
  DWORD renderType = 0;
  if (ReadDword(printer, u"DynamicRenderType", &renderType) && renderType == 2 && grayState == 0)
    treeView_.SetDynamicRender(1);

  BYTE* target = w.MutableData();
  const BYTE* source = j.Data();
  // The colour section's grey-scale flag follows the queue's monochrome
  // rendering, as in the core driver's merge.
  const JXSectionCopyContext context{treeView_.dynamicRender() == 1, nullptr, nullptr};
  auto copy = [&](JXSectionCopy section) { section(target, pub, source, context); };
  copy(RestoreDevModeMirrorSection);
  copy(RestoreColorSection);
  // One state node per option of the list, also when the settings load again.
  treeView_.FreeTintoraOptionStateList();
  treeView_.CreateTintoraOptionStateList();
  copy(RestoreEffectsSection);
  copy(RestorePrivateSection04);
  copy(RestorePrivateSection11);
  copy(RestorePagesPerSheetSection);
  copy(RestorePrivateSection14);
  copy(RestorePrivateSection17);
  FillEmptyJobName(j, treeView_.resourceModule());
  copy(RestoreJobStorageSection);
  copy(RestorePrivateSection07);
  copy(RestorePaperSourceSection);
  copy(RestorePrivateSection18);
  treeView_.CaptureTreeSelections();
  treeView_.ResetManualDuplexSettings(w, const_cast<DEVMODEW*>(pub), j);
  treeView_.SyncPosterAndOrientation(j, &queueInfo_);
  copy(RestorePrivateSection10);
  copy(RestorePageExceptionsSection);
  copy(RestoreTabSheetsSection);
  copy(RestorePrivateSection08);
  w.CopyFrom(JXOffset::HeaderOverrides, j, JXOffset::HeaderOverrides, kOverridesBytes);
  copy(RestorePrivateSection12);
  w.CopyFrom(JXOffset::HeaderValue14576, j, JXOffset::HeaderValue14576, 4);
  const size_t units = TextFieldUnits(JXOffset::PjlIncludeFileName);
  if (units) w.CopyTextFrom(JXOffset::PjlIncludeFileName, units, j, JXOffset::PjlIncludeFileName, units - 1);
  // The Color page's colour-matching entry travels with the final text.
  w.CopyTextFrom(JXOffset::ColorThemeName, JXOffset::ColorThemeNameUnits, j, JXOffset::ColorThemeName,
                 JXOffset::ColorThemeNameUnits - 1);
}

int CJXPrintUI::BuildHelperXmlFileName(char16_t** name, const char16_t* suffix) {
  if (!name) return 0;
  *name = nullptr;
  const u16string processor(printProcessorName_);
  if (processor.empty()) return 0;
  const u16string tail = processor.size() > 3 ? processor.substr(processor.size() - 3) : u16string();
  IJXCoreUIHelper* helper = treeView_.coreHelper();
  u16string letter;
  DWORD pdl = 0;
  if (ReadDword(helper ? helper->GetPrinterHandle() : nullptr, u"JXPDLType", &pdl) && pdl >= 1 && pdl <= 3) {
    letter = pdl == 3 ? u"s" : pdl == 2 ? u"6" : u"5";
  } else {
    char16_t* option = nullptr;
    if (!helper || helper->GetOption(u"JXPDLType", &option, 0, 0) != kCoreOk || !option) {
      delete[] option;
      return 0;
    }
    const u16string value(option);
    delete[] option;
    if (value == u"PDL_PCL6")
      letter = u"6";
    else if (value == u"PDL_PS")
      letter = u"s";
    else if (value == u"PDL_PCL5")
      letter = u"5";
    else
      return 0;
  }
  const u16string full = u"tovdsc" + tail + letter + (suffix ? u16string(suffix) : u16string()) + u".xml";
  auto* copy = new (std::nothrow) char16_t[full.size() + 1];
  if (!copy) return 0;
  full.copy(copy, full.size());
  copy[full.size()] = 0;
  *name = copy;
  return 1;
}

void CJXPrintUI::LoadHelperXml() {
  IJXCoreUIHelper* helper = treeView_.coreHelper();
  if (!helper) return;
  CJXXmlParser* parser = GetXmlParser();
  if (!parser) return;
  parser->loaded = 0;
  char16_t* name = nullptr;
  char16_t* option = nullptr;
  if (helper->GetOption(u"JXXMLFileUsed", &option, 0, 0) == kCoreOk) {
    if (!option) return;
    name = option;
  } else {
    delete[] option;
    if (!BuildHelperXmlFileName(&name, nullptr)) return;
  }
  char16_t* path = nullptr;
  if (GetDriverFilePath(helper->GetPrinterHandle(), &path, name) && path && parser->Load(path)) parser->loaded = 1;
  delete[] path;
  delete[] name;
}
