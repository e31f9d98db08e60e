// The extension modules' hooks around the forwarded calls.
#include "extension_hooks.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

#include "foundation/kaly_print_driver.h"
#include "win32/files.h"
#include "win32/spooler.h"

using std::u16string;

namespace {

typedef LONG(WINAPI* SheetHookFn)(PPROPSHEETUI_INFO, LPARAM);
typedef int(WINAPI* DocumentEventHookFn)(HANDLE, HDC, int, ULONG, PVOID, ULONG, PVOID);
typedef LONG(WINAPI* JobAttrHookFn)(HANDLE, PDEVMODEW, DWORD, LPBYTE, BOOL);
typedef int(WINAPI* RealDocumentEventFn)(HANDLE, HDC, int, ULONG, PVOID, ULONG, PVOID);

// The lock is process-wide so that the hook passes of all queues run one at
// a time; a hook that waits for the user holds up the others meanwhile.
std::recursive_mutex& DocumentEventLock() {
  static std::recursive_mutex lock;
  return lock;
}

std::once_flag g_loaderOnce;
LibLoader* g_loader = nullptr;

// Raises a depth counter for the length of one hook call.
class DepthGuard {
 public:
  explicit DepthGuard(std::atomic<uint32_t>& depth) : depth_(depth) { ++depth_; }
  ~DepthGuard() { --depth_; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

 private:
  std::atomic<uint32_t>& depth_;
};

// Calls fn(module) for each listed module that loads, in list order.
template <typename Fn>
void WalkExtensions(const ModuleRecord& record, KalyPrintDriver& driver, Fn fn) {
  if (!record.extensionList) return;
  const char16_t* entry = record.extensionList->c_str();
  while (entry && *entry) {
    HMODULE module = nullptr;
    const char16_t* next = LoadNextExtensionDll(entry, &module, driver);
    if (module) fn(module);
    entry = next;
  }
}

// The driver of a sheet hook pass: by handle, else by the printer's name.
std::unique_ptr<KalyPrintDriver> SheetDriver(HANDLE printer, const char16_t* printerName) {
  if (printer) return std::make_unique<KalyPrintDriver>(printer);
  if (printerName) return std::make_unique<KalyPrintDriver>(KalyPrintDriver::OpenByName{}, printerName);
  return std::make_unique<KalyPrintDriver>(nullptr, 0);
}

template <typename T>
T Export(HMODULE module, const char* name) {
  return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

LibLoader& LibLoader::Instance() {
  // Created once, even when two threads load their first extension at once;
  // destroyed with the module's static objects.
  static LibLoader loader;
  std::call_once(g_loaderOnce, [] { g_loader = &loader; });
  return *g_loader;
}

LibLoader::~LibLoader() {
  std::lock_guard<std::mutex> guard(lock_);
  for (auto& [path, module] : modules_) FreeLibrary(module);
  modules_.clear();
}

HMODULE LibLoader::Load(const u16string& path) {
  if (path.empty()) return nullptr;
  std::lock_guard<std::mutex> guard(lock_);
  auto it = modules_.find(path);
  if (it != modules_.end()) return it->second;
  HMODULE module = LoadLibraryW(path.c_str());
  if (module) modules_[path] = module;
  return module;
}

HMODULE LibLoader::Find(const u16string& path) {
  std::lock_guard<std::mutex> guard(lock_);
  auto it = modules_.find(path);
  return it == modules_.end() ? nullptr : it->second;
}

const char16_t* LoadNextExtensionDll(const char16_t* entry, HMODULE* module, KalyPrintDriver& driver) {
  *module = nullptr;
  if (!entry || !*entry) return nullptr;
  u16string name(entry);
  u16string directory;
  // Only bare file names of the driver directory are loaded: the list comes
  // from the driver key.
  if (cfg::IsBareModuleName(name) && driver.GetDriverDirectory(directory)) {
    std::vector<char16_t> saved(1024, 0);
    DWORD n = GetCurrentDirectoryW(1023, saved.data());
    bool switched = n > 0 && n < 1023 && SetCurrentDirectoryW(directory.c_str());
    *module = LibLoader::Instance().Load(directory + name);
    if (switched) SetCurrentDirectoryW(saved.data());
  }
  const char16_t* next = entry + name.size() + 1;
  return *next ? next : nullptr;
}

namespace cfg {

void StartDocumentEventLock() { DocumentEventLock(); }

void RunDocumentSheetHooks(ModuleRecord& record, PPROPSHEETUI_INFO info, LPARAM lParam, HANDLE printer,
                           const char16_t* printerName) {
  if (!record.extensionList || record.documentSheetHookDepth.load() != 0) return;
  auto driver = SheetDriver(printer, printerName);
  WalkExtensions(record, *driver, [&](HMODULE module) {
    auto hook = Export<SheetHookFn>(module, "JXDrvDocumentPropertySheets");
    if (!hook) return;
    DepthGuard depth(record.documentSheetHookDepth);
    try {
      hook(info, lParam);
    } catch (...) {
    }
  });
}

void RunDeviceSheetPreHooks(ModuleRecord& record, PPROPSHEETUI_INFO info, LPARAM lParam, HANDLE printer,
                            const char16_t* printerName) {
  if (!record.extensionList || record.deviceSheetHookDepth.load() != 0) return;
  auto driver = SheetDriver(printer, printerName);
  WalkExtensions(record, *driver, [&](HMODULE module) {
    auto hook = Export<SheetHookFn>(module, "JXDrvDevicePropertySheetsPre");
    if (!hook) hook = Export<SheetHookFn>(module, "JXDrvDevicePropertySheets");
    if (!hook) return;
    DepthGuard depth(record.deviceSheetHookDepth);
    try {
      hook(info, lParam);
    } catch (...) {
    }
  });
}

void RunDeviceSheetPostHooks(ModuleRecord& record, PPROPSHEETUI_INFO info, LPARAM lParam, HANDLE printer,
                             const char16_t* printerName) {
  // Unlike the pre hooks, the post hooks run whatever the depth shows.
  if (!record.extensionList) return;
  auto driver = SheetDriver(printer, printerName);
  WalkExtensions(record, *driver, [&](HMODULE module) {
    auto hook = Export<SheetHookFn>(module, "JXDrvDevicePropertySheetsPost");
    if (!hook) return;
    DepthGuard depth(record.deviceSheetHookDepth);
    try {
      hook(info, lParam);
    } catch (...) {
    }
  });
}

void RunJobAttributeHooks(ModuleRecord& record, HANDLE printer, PDEVMODEW devmode, DWORD level, LPBYTE info,
                          BOOL result) {
  if (!record.extensionList || record.documentEventHookDepth.load() != 0) return;
  KalyPrintDriver driver(printer);
  WalkExtensions(record, driver, [&](HMODULE module) {
    auto hook = Export<JobAttrHookFn>(module, "JXDrvSetJobAttrInfo");
    if (!hook) return;
    try {
      hook(printer, devmode, level, info, result);
    } catch (...) {
    }
  });
}

int DocumentEventWithHooks(ModuleRecord& record, HANDLE printer, HDC hdc, int iEsc, ULONG cbIn, PVOID pvIn,
                           ULONG cbOut, PVOID pvOut) {
  const bool hooked = iEsc == DOCUMENTEVENT_CREATEDCPRE || iEsc == DOCUMENTEVENT_STARTDOC ||
                      iEsc == DOCUMENTEVENT_ENDPAGE || iEsc == DOCUMENTEVENT_ENDDOC ||
                      iEsc == DOCUMENTEVENT_STARTDOCPOST || (iEsc == DOCUMENTEVENT_CREATEDCPOST && InSpooler());
  DWORD firstTime = 0, type = 0, needed = 0;
  bool unserialised = GetPrinterDataW(printer, u"FirstTimeCallForPrinterProperties", &type,
                                      reinterpret_cast<BYTE*>(&firstTime), sizeof firstTime,
                                      &needed) == ERROR_SUCCESS &&
                      needed == sizeof firstTime && firstTime == 1;
  std::unique_lock<std::recursive_mutex> lock(DocumentEventLock(), std::defer_lock);
  if (!unserialised) lock.lock();
  bool cancelled = false;
  if (hooked && record.extensionList && record.documentEventHookDepth.load() == 0) {
    KalyPrintDriver driver(printer);
    WalkExtensions(record, driver, [&](HMODULE module) {
      auto hook = Export<DocumentEventHookFn>(module, "JXDrvDocumentEvent");
      if (!hook) return;
      DepthGuard depth(record.documentEventHookDepth);
      try {
        // Any hook's cancellation holds, whatever a later hook answers.
        if (hook(printer, hdc, iEsc, cbIn, pvIn, cbOut, pvOut) == -2) cancelled = true;
      } catch (...) {
      }
    });
  }
  if (lock.owns_lock()) lock.unlock();
  int result = DOCUMENTEVENT_FAILURE;
  if (!cancelled) {
    try {
      result = record.Entry<RealDocumentEventFn>(kDrvDocumentEvent)(printer, hdc, iEsc, cbIn, pvIn, cbOut, pvOut);
    } catch (...) {
      result = DOCUMENTEVENT_FAILURE;
    }
  }
  // The platform expects the DC's creation to go on.
  if (iEsc == DOCUMENTEVENT_CREATEDCPRE) return DOCUMENTEVENT_SUCCESS;
  if (iEsc == DOCUMENTEVENT_QUERYFILTER) return MergeEventFilter(result, cbOut, pvOut);
  return result;
}

int MergeEventFilter(int realResult, ULONG cbOut, PVOID pvOut) {
  constexpr UINT kUnset = 0xFFFFFFFF;
  constexpr UINT kOwn = 6;
  if (!pvOut || cbOut < offsetof(DOCEVENT_FILTER, aDocEventCall)) return realResult;
  auto* filter = static_cast<DOCEVENT_FILTER*>(pvOut);
  // The room is what the caller allocated, and never more than its buffer holds.
  const UINT room = std::min<UINT>(filter->cElementsAllocated,
                                   static_cast<UINT>((cbOut - offsetof(DOCEVENT_FILTER, aDocEventCall)) / sizeof(DWORD)));
  auto writeOwn = [&] {
    if (room < kOwn) {
      filter->cElementsNeeded = kOwn;
      return;
    }
    std::copy(std::begin(kOwnEvents), std::end(kOwnEvents), filter->aDocEventCall);
    filter->cElementsReturned = kOwn;
  };
  switch (realResult) {
    case DOCUMENTEVENT_SUCCESS: {
      if (filter->cElementsNeeded != kUnset) {
        if (filter->cElementsReturned == kUnset) filter->cElementsNeeded += kOwn;
        return DOCUMENTEVENT_SUCCESS;
      }
      if (filter->cElementsReturned == kUnset) {
        writeOwn();
        return DOCUMENTEVENT_SUCCESS;
      }
      const UINT n = std::min(filter->cElementsReturned, room);
      std::vector<DWORD> missing;
      for (DWORD e : kOwnEvents)
        if (std::find(filter->aDocEventCall, filter->aDocEventCall + n, e) == filter->aDocEventCall + n)
          missing.push_back(e);
      if (missing.empty()) return DOCUMENTEVENT_SUCCESS;
      const UINT total = n + static_cast<UINT>(missing.size());
      if (room < total) {
        filter->cElementsNeeded = total;
        filter->cElementsReturned = kUnset;
      } else {
        std::copy(missing.begin(), missing.end(), filter->aDocEventCall + n);
        filter->cElementsReturned = total;
      }
      return DOCUMENTEVENT_SUCCESS;
    }
    case DOCUMENTEVENT_UNSUPPORTED:
      writeOwn();
      return DOCUMENTEVENT_SUCCESS;
    case -2:
      SetLastError(ERROR_CANCELLED);
      return DOCUMENTEVENT_SUCCESS;
    default:
      return realResult;
  }
}

}  // namespace cfg
