// Installable options that depend on one another or act on the device at
// once: whether the device can keep a job and print every copy from it (the
// Replex mode), the job-retention options that follow it, the tab-printing
// warning and the hardware auto-off control job.
#include <cstdlib>
#include <string>

#include "foundation/user_printer_settings.h"
#include "platform/text.h"
#include "ui/features/jx_tree_view.h"
#include "win32/modules.h"
#include "win32/resources.h"
#include "win32/spooler.h"
#include "win32/user.h"

namespace {

using std::u16string;

bool Same(const u16string& a, const char16_t* b) { return platform::EqualsNoCase(a.c_str(), b); }

u16string ItemKeyword(const OPTITEM* item) {
  if (!item || !item->UserData) return {};
  const auto* data = reinterpret_cast<const USERDATA*>(item->UserData);
  if (data->dwSize < USERDATA_CBSIZE || !data->pKeyWordName) return {};
  return platform::FromAnsi(data->pKeyWordName);
}

// A decimal option value; false when it is no number.
bool Number(const u16string& text, long* out) {
  if (text.empty()) return false;
  std::string narrow;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return false;
    narrow.push_back(char(c));
  }
  *out = std::strtol(narrow.c_str(), nullptr, 10);
  return true;
}

constexpr WORD kHardwareOffType = 275;

// The plug-in's own module: the one this code lives in, or, when this code
// is linked into a host program, the plug-in module itself.
HMODULE PluginModule(WORD id) {
  HMODULE own = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&PluginModule), &own);
  if (own && FindResourceW(own, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(kHardwareOffType))) return own;
  static HMODULE plugin = LoadLibraryW(u"tovui.dll");
  return plugin;
}

}  // namespace

int32_t CJXTreeView::CheckReplexThreshold(const OPTITEM* item, int32_t pdlType, int32_t force) {
  if (!item) return 0;
  const u16string keyword = ItemKeyword(item);
  if (!force && keyword.empty()) return 0;
  u16string thresholdText, disk, memoryText;
  long threshold = 0, memory = 0;
  if (!ReadOption(u"ThresholdReplexHD", &thresholdText) || thresholdText.empty()) return 0;
  if (!Number(thresholdText, &threshold)) threshold = 0;
  const char16_t* memoryFeature = pdlType == PDL_PS ? u"InstalledMemory" : u"Memory";
  int32_t capable = 1;
  if (!force && !Same(keyword, memoryFeature) && !Same(keyword, u"AutoConfiguration")) {
    if (!Same(keyword, u"PrinterHardDisk")) return 0;
    if (ReadOption(u"PrinterHardDisk", &disk) && Same(disk, u"NOTINSTALLED"))
      capable = !ReadOption(u"Memory", &memoryText) || !Number(memoryText, &memory) || memory >= threshold ? 1 : 0;
  } else if (ReadOption(u"Memory", &memoryText) && Number(memoryText, &memory) && memory < threshold) {
    capable = ReadOption(u"PrinterHardDisk", &disk) && Same(disk, u"INSTALLED") ? 1 : 0;
  }
  replexCapable_ = capable;
  return 1;
}

// After the device's configuration was read: the threshold test for the
// queue's hard-disk item, else its memory item.
void CJXTreeView::CheckReplexThreshold() {
  if (!coreHelper_) return;
  const int32_t pdl = PdlType();
  OPTITEM* item = nullptr;
  if (coreHelper_->GetFeatureItem(u"PrinterHardDisk", &item, -1, 2) != kCoreOk) item = nullptr;
  if (!item && coreHelper_->GetFeatureItem(pdl == PDL_PS ? u"InstalledMemory" : u"Memory", &item, -1, 2) != kCoreOk)
    item = nullptr;
  if (item) CheckReplexThreshold(item, pdl, 0);
}

int32_t CJXTreeView::RevalidateJobRetentionOptions(OPTITEM* item, int32_t pdlType) {
  if (!item || !item->pOptType || !coreHelper_) return 0;
  const int32_t count = item->pOptType->Count;
  const int32_t last = pdlType == PDL_PS ? count - 2 : count - 1;
  int32_t selected = 0;
  for (int32_t i = 1; i <= last; ++i) {
    if (item->pOptType->pOptParam[i].Flags & OPTPF_OVERLAY_STOP_ICON) continue;
    item->Sel = i;
    item->Flags |= OPTIF_CHANGED;
    coreHelper_->ApplyOptItemSelection(item, i, 2);
    selected = 1;
  }
  return selected;
}

int32_t CJXTreeView::UpdateDeviceIsReplex(int32_t pdlType, int32_t pass) {
  if (!coreHelper_) return 0;
  HANDLE printer = Printer();
  DWORD installing = 0;
  const bool installationPass = printer && GetPrinterDataDword(printer, u"InstallationComplete", &installing) ==
                                               ERROR_SUCCESS && installing == 1;
  if (pass == 0 && installationPass) return 0;
  if (pass == 1 && !installationPass) return 0;
  u16string threshold;
  const bool hasThreshold = ReadOption(u"ThresholdReplexHD", &threshold) && !threshold.empty();
  u16string admin;
  {
    char16_t text[64] = {};
    DWORD type = 0, needed = 0;
    if (printer && GetPrinterDataExW(printer, u"DMCDriverData\\Physical", u"JobRetention", &type,
                                     reinterpret_cast<BYTE*>(text), sizeof text - 2, &needed) == ERROR_SUCCESS)
      admin = text;
  }
  int32_t changed = 0;
  OPTITEM* item = nullptr;
  if (admin != u"Disabled" && coreHelper_->GetFeatureItem(u"JobRetention", &item, -1, 2) == kCoreOk && item) {
    if (!hasThreshold) {
      RevalidateJobRetentionOptions(item, pdlType);
    } else {
      SelectCoreFeatureOptionIndex(coreHelper_, u"JobRetention", replexCapable_, 2);
      changed = 1;
    }
  }
  item = nullptr;
  if (coreHelper_->GetFeatureItem(u"DeviceIsReplex", &item, -1, 2) == kCoreOk && item) {
    if (!hasThreshold) {
      UpdateReplexSetting();
    } else {
      SelectCoreFeatureOptionIndex(coreHelper_, u"DeviceIsReplex", replexCapable_, 2);
      changed = 1;
    }
  }
  return changed;
}

void CJXTreeView::WarnTabPrinting(const OPTITEM* item, HWND owner) {
  u16string option;
  if (ItemKeyword(item).empty() || !ReadOption(u"TabPrinting", &option) || option != u"Enabled") return;
  auto load = [&](int id, const char16_t* fallback) {
    char16_t text[512] = {};
    if (resourceModule() && LoadStringForUILanguage(resourceModule(), id, text, 511) > 0 && text[0]) return u16string(text);
    return u16string(fallback);
  };
  const u16string text = load(7822,
                              u"Tab printing is only supported on certain printers, attempting to use it on an "
                              u"unsupported printer may damage the printer. Please check printer specification to "
                              u"know if tab printing is supported.");
  const u16string title = load(3889, u"For Your Information");
  ShowMessage(owner, text.c_str(), title.c_str(), MB_ICONEXCLAMATION);
}

int32_t CJXTreeView::SendHardwareAutoOffJob(HANDLE printer, int32_t send) {
  u16string option;
  if (!coreHelper_ || !ReadOption(u"JXHardwareAutoOff", &option)) return 0;
  WORD id = 0;
  if (option == u"FALSE") id = 397;
  if (option == u"TRUE") id = 403;
  if (!id || !send || !printer) return 0;
  HMODULE module = PluginModule(id);
  HRSRC found = module ? FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(kHardwareOffType)) : nullptr;
  HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  const DWORD size = found ? SizeofResource(module, found) : 0;
  if (!bytes || !size) return 0;
  // Each call is checked: nothing is written into a job that did not start,
  // and a job that started is always ended.
  DOC_INFO_1W doc{};
  doc.pDocName = const_cast<LPWSTR>(u"HardwareOff");
  doc.pOutputFile = nullptr;
  doc.pDatatype = const_cast<LPWSTR>(u"RAW");
  if (!StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc))) return 0;
  bool ok = StartPagePrinter(printer) != FALSE;
  if (ok) {
    DWORD written = 0;
    ok = WritePrinter(printer, const_cast<void*>(bytes), size, &written) && written == size;
    ok = EndPagePrinter(printer) && ok;
  }
  ok = EndDocPrinter(printer) && ok;
  return ok ? 1 : 0;
}
