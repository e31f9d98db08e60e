// The runners of the event-mapping file's helper events on the UI object.
#include <cstring>
#include <string>

#include "foundation/core_ui_helper.h"
#include "foundation/driver_files.h"
#include "foundation/kaly_print_driver.h"
#include "foundation/process_markers.h"
#include "ui/core/jx_print_ui.h"
#include "ui/core/process_keys.h"
#include "win32/files.h"
#include "win32/modules.h"
#include "win32/registry.h"
#include "win32/spooler.h"
#include "win32/unidrv_ui.h"

namespace {

using PrinterExport = int (*)(const char16_t*, INT, DWORD, LPARAM);
using DocumentExport = int (*)(HANDLE, HDC, INT, ULONG, PVOID, ULONG, PVOID, INT*);
using SheetExport = int (*)(PPROPSHEETUI_INFO, LPARAM);
using DriverExport = int (*)(DWORD, DWORD, LPBYTE, LPARAM);
using CommonUIPropExport = int (*)(DWORD, POEMCUIPPARAM);

constexpr int kStopResult = 2;

// The folder of the plug-in's own module, with its final backslash.
std::u16string UIModuleDirectory() {
  char16_t path[520] = {};
  const DWORD n = GetModuleFileNameW(UIModuleHandle(), path, 520);
  std::u16string text(path, n < 520 ? n : 519);
  const size_t slash = text.rfind(u'\\');
  return slash == std::u16string::npos ? std::u16string() : text.substr(0, slash + 1);
}

// The file a module name of the mapping stands for. Only a plain file name
// that is one of the driver's dependent files is loaded: the names come from
// a file and run as code, also inside the spooler.
bool ResolveHelperModule(KalyPrintDriver* driver, const char16_t* name, std::u16string& path) {
  if (!driver || !name || !IsPlainFileName(name)) return false;
  return driver->FindDependentFile(name, path) && !path.empty();
}

// Walks the event's list; `call` runs one export and answers its result.
// keep: the loaded modules are handed to `kept` instead of being freed.
template <typename Call>
int RunHelperList(CEventLinkedList* table, int32_t number, KalyPrintDriver* driver, bool stopOnTwo, int noneResult,
                  std::vector<HMODULE>* kept, Call call) {
  const char* exportName = HelperEventExportName(number);
  if (!table || !exportName) return noneResult;
  CEventLinkedList& list = table[number];
  int result = noneResult;
  bool ran = false;
  list.cursor = list.head;
  while (list.cursor && list.cursor->record) {
    if (stopOnTwo && ran && result == kStopResult) break;
    const HelperModuleRecord* record = list.cursor->record;
    list.cursor = list.cursor->next;
    std::u16string path;
    if (!ResolveHelperModule(driver, record->moduleName, path)) continue;
    HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module) continue;
    if (FARPROC entry = GetProcAddress(module, exportName)) {
      result = call(entry);
      ran = true;
    }
    if (kept)
      kept->push_back(module);
    else
      FreeLibrary(module);
  }
  list.cursor = list.head;
  return result;
}

}  // namespace

bool CJXPrintUI::LoadEventMapping(KalyPrintDriver& driver) {
  if (eventTable_) return true;
  std::u16string name;
  if (!ReadDEMFileNameFromDriverKey(driver, name) && !ReadUserDEMFile(driver, name)) return false;
  std::u16string path;
  if (!driver.FindDependentFile(name.c_str(), path) || path.empty()) {
    const std::u16string folder = UIModuleDirectory();
    if (!folder.empty()) path = folder + name;
  }
  if (path.empty()) return false;
  // A missing file leaves no table, so the next event tries again; a file
  // that does not parse gives empty lists, which counts as loaded.
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  CXMLEventMapping reader(path.c_str());
  eventTable_ = reader.BuildEventTable();
  return eventTable_ != nullptr;
}

int CJXPrintUI::RunPrinterHelperEvent(const char16_t* printerName, INT event, DWORD flags, LPARAM lParam,
                                      int32_t number) {
  if (!eventTable_ || !printerName) return 0;
  HANDLE printer = nullptr;
  if (!OpenPrinterW(printerName, &printer, nullptr) || !printer) return 0;
  int result;
  {
    KalyPrintDriver driver(printer);
    result = RunHelperList(eventTable_, number, &driver, true, 0, nullptr, [&](FARPROC entry) {
      return reinterpret_cast<PrinterExport>(entry)(printerName, event, flags, lParam);
    });
  }
  ClosePrinter(printer);
  return result;
}

int CJXPrintUI::RunDocumentHelperEvent(HANDLE printer, HDC hdc, INT escape, ULONG inSize, PVOID in, ULONG outSize,
                                       PVOID out, INT* result, int32_t number) {
  if (!eventTable_ || !printer) return 1;
  KalyPrintDriver driver(printer);
  return RunHelperList(eventTable_, number, &driver, true, 1, nullptr, [&](FARPROC entry) {
    return reinterpret_cast<DocumentExport>(entry)(printer, hdc, escape, inSize, in, outSize, out, result);
  });
}

int CJXPrintUI::RunPropertySheetHelperEvent(PPROPSHEETUI_INFO info, LPARAM lParam, int32_t number) {
  if (!eventTable_) return 1;
  IJXCoreUIHelper* helper = treeView_.coreHelper();
  HANDLE printer = helper ? helper->GetPrinterHandle() : nullptr;
  const bool init = number == kHelperDocPropSheetInit || number == kHelperDevPropSheetInit;
  int result = 1;
  if (printer) {
    KalyPrintDriver driver(printer);
    result = RunHelperList(eventTable_, number, &driver, true, 1, init ? &keptHelperModules_ : nullptr,
                           [&](FARPROC entry) { return reinterpret_cast<SheetExport>(entry)(info, lParam); });
  }
  if (!init) ReleaseKeptHelperModules();
  return result;
}

int CJXPrintUI::RunDriverHelperEvent(DWORD event, DWORD level, LPBYTE driverInfo, LPARAM lParam, int32_t number) {
  if (!eventTable_) return 0;
  auto call = [&](FARPROC entry) { return reinterpret_cast<DriverExport>(entry)(event, level, driverInfo, lParam); };
  IJXCoreUIHelper* helper = treeView_.coreHelper();
  HANDLE printer = sheetParam_ && helper ? helper->GetPrinterHandle() : nullptr;
  if (printer) {
    KalyPrintDriver driver(printer);
    return RunHelperList(eventTable_, number, &driver, false, 0, nullptr, call);
  }
  // Without a sheet the modules are looked for among the dependent files of
  // the driver the event is about, rather than in whatever folder the
  // plug-in happens to be.
  if (!driverInfo || level < 1 || level > 3) return 0;
  KalyPrintDriver driver(driverInfo, int(level));
  return RunHelperList(eventTable_, number, &driver, false, 0, nullptr, call);
}

int CJXPrintUI::RunCommonUIPropHelperEvent(DWORD mode, IJXCoreUIHelper* helper) {
  if (!eventTable_) return 0;
  IJXCoreUIHelper* own = treeView_.coreHelper();
  HANDLE printer = own ? own->GetPrinterHandle() : (helper ? helper->GetPrinterHandle() : nullptr);
  if (!printer) return 0;
  POEMCUIPPARAM param = helper ? helper->GetPropertySheetParam() : nullptr;
  KalyPrintDriver driver(printer);
  return RunHelperList(eventTable_, kHelperCommonUIProp, &driver, false, 0, nullptr, [&](FARPROC entry) {
    return reinterpret_cast<CommonUIPropExport>(entry)(mode, param);
  });
}

int CJXPrintUI::RaiseSheetHelperEvent(PPROPSHEETUI_INFO info, LPARAM lParam, int32_t number, const BYTE* privateBlock,
                                      size_t blockSize) {
  if (number < kHelperDocPropSheetInit || number > kHelperDevPropSheetDestroy) return -1;
  if (IsDPSExtensionDisabled(privateBlock, blockSize)) return -1;
  return RunPropertySheetHelperEvent(info, lParam, number);
}

void CJXPrintUI::ReleaseKeptHelperModules() {
  while (!keptHelperModules_.empty()) {
    FreeLibrary(keptHelperModules_.back());
    keptHelperModules_.pop_back();
  }
}

bool IsNativeUIHidden(HANDLE printer, const BYTE* privateBlock, size_t blockSize) {
  if (IsVelmarProcessing(privateBlock, blockSize) || !printer) return false;
  KalyPrintDriver driver(printer);
  std::u16string path;
  if (!driver.GetDriverRegistryKey(path) || path.empty()) return false;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD type = 0, value = 0, bytes = sizeof value;
  const bool hidden =
      RegQueryValueExW(key, u"HideNativeUI", nullptr, &type, reinterpret_cast<BYTE*>(&value), &bytes) ==
          ERROR_SUCCESS &&
      type == REG_DWORD && value == 1;
  RegCloseKey(key);
  return hidden;
}

void CJXPrintUI::HideNativeUI() {
  IJXCoreUIHelper* helper = treeView_.coreHelper();
  if (!helper) return;
  for (const char16_t* feature : {u"TextAsBlack", u"TTAsBitmapsSetting", u"Smoothing", u"TransparencyInterleave"})
    helper->HideFeature(feature, -1, 1);
  for (uintptr_t id : {uintptr_t(10), uintptr_t(11), uintptr_t(8), uintptr_t(17), uintptr_t(3)})
    helper->HideFeature(FeatureIdArg(id), 0, 0);
  // Generic items have no public id of their own: they are taken by index
  // until the helper has no more. The bound only guards a helper that never
  // says so.
  for (int32_t index = 0; index < 4096; ++index) {
    _OPTITEM* item = nullptr;
    if (helper->GetFeatureItem(FeatureIdArg(kFeatureIdNone), &item, index, 0) != kCoreOk || !item) break;
    item->Flags |= OPTIF_COLLAPSE | OPTIF_HIDE;
    helper->ApplyOptItemSelection(item, item->Sel, 0);
  }
  POEMCUIPPARAM param = helper->GetPropertySheetParam();
  if (param && param->pOEMOptItems)
    for (DWORD i = 0; i < param->cOEMOptItems; ++i) param->pOEMOptItems[i].Flags |= OPTIF_COLLAPSE | OPTIF_HIDE;
}
