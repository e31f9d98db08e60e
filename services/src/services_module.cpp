// The module's exports and the process-wide list that binds page windows
// and wizard windows to their services objects.
#include <mutex>
#include <new>

#include "foundation/dll_profiler.h"
#include "foundation/core_ui_helper.h"
#include "foundation/cs_mutex.h"
#include "services_module.h"
#include "win32/windows.h"

#define SVC_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

HINSTANCE g_module = nullptr;
SrvChainNode* g_head = nullptr;
volatile LONG g_count = 0;
// The named mutex guards the list across the root's processes; this lock
// also guards it inside the process, so that a removal whose wait on the
// named mutex failed still never runs beside another list operation.
std::recursive_mutex g_listLock;

bool IsRightToLeftLanguage(LANGID language) {
  const int primary = language & 0x3FF;
  return primary == 1 || primary == 13;
}

// Walks at most count entries from the head.
template <typename Match>
SrvChainNode* Walk(Match match) {
  SrvChainNode* node = g_head;
  for (LONG i = 0; node && i < g_count; ++i, node = node->next)
    if (match(node)) return node;
  return nullptr;
}

}  // namespace

HINSTANCE ServicesModuleHandle() { return g_module; }

bool IsRightToLeftUserLanguage() { return IsRightToLeftLanguage(GetUserDefaultUILanguage()); }

SrvChainLock::SrvChainLock() : guard_(g_listLock), mutex_(u"SrvChain") { locked_ = mutex_.Lock() == 0; }

SrvChainLock::~SrvChainLock() {
  if (locked_) mutex_.Unlock();
}

LONG SrvChainAdd(CPrinterServices* object) {
  SrvChainLock lock;
  if (!lock.locked()) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  auto* node = new (std::nothrow) SrvChainNode;
  if (!node) return 0;
  node->next = g_head;
  node->object = object;
  g_head = node;
  return InterlockedIncrement(&g_count);
}

SrvChainNode* SrvChainFindByObject(CPrinterServices* object) {
  SrvChainLock lock;
  if (!lock.locked()) return nullptr;
  return Walk([&](SrvChainNode* n) { return n->object == object; });
}

SrvChainNode* SrvChainFindByPage(HWND page) {
  SrvChainLock lock;
  if (!lock.locked()) return nullptr;
  return Walk([&](SrvChainNode* n) { return n->page == page; });
}

SrvChainNode* SrvChainFindByWizard(HWND wizard) {
  SrvChainLock lock;
  if (!lock.locked()) return nullptr;
  return Walk([&](SrvChainNode* n) { return n->wizard == wizard; });
}

bool SrvChainBindPage(CPrinterServices* object, HWND page) {
  SrvChainLock lock;
  SrvChainNode* node = Walk([&](SrvChainNode* n) { return n->object == object; });
  if (!node || node->page) return false;
  node->page = page;
  return true;
}

bool SrvChainSetWizard(CPrinterServices* object, HWND wizard) {
  SrvChainLock lock;
  SrvChainNode* node = Walk([&](SrvChainNode* n) { return n->object == object; });
  if (!node || node->wizard) return false;
  node->wizard = wizard;
  return true;
}

void SrvChainClearWizard(CPrinterServices* object) {
  SrvChainLock lock;
  if (SrvChainNode* node = Walk([&](SrvChainNode* n) { return n->object == object; })) node->wizard = nullptr;
}

LONG SrvChainRemove(CPrinterServices* object) {
  // Goes ahead without the named mutex, so that no entry outlives its object.
  SrvChainLock lock;
  SrvChainNode* node = Walk([&](SrvChainNode* n) { return n->object == object; });
  if (!node) return -1;
  if (node == g_head) {
    g_head = node->next;
  } else {
    SrvChainNode* before = Walk([&](SrvChainNode* n) { return n->next == node; });
    if (before) before->next = node->next;
  }
  delete node;
  return InterlockedDecrement(&g_count);
}

LONG SrvChainCount() { return g_count; }

SVC_EXPORT BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    g_module = module;
    LoadModuleProfiler();
  }
  return TRUE;
}

SVC_EXPORT BOOL WINAPI ServicesInit(ComponentLibrary* library, OEMUIPSPARAM* param, IJXCoreUIHelper* coreHelper,
                                    IPrintOemDriverUI* driverUI, HINSTANCE* outModule, DLGPROC* outDlgProc,
                                    void** outObject, const void** outTemplate) {
  if (!library || !library->IsValid() || !param || !coreHelper || !param->pPrinterName || !param->poemuiobj ||
      !driverUI || !outModule || !outDlgProc || !outObject || !outTemplate) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  CPrinterServices* object = nullptr;
  try {
    object = new CPrinterRavelin(library, param, coreHelper, driverUI, g_module);
    if (object->IsValid()) {
      const LONG count = SrvChainAdd(object);
      object->LoadMaintenanceModule(param);
      if (count <= 0) {
        delete object;
        object = nullptr;
      }
    } else {
      delete object;
      object = nullptr;
    }
    *outObject = object;
    *outModule = g_module;
    *outDlgProc = ServicesProxy;
    const WORD id = IsRightToLeftUserLanguage() ? 409 : 206;
    *outTemplate = library->LoadDialogTemplate(id);
    return object && *outTemplate ? TRUE : FALSE;
  } catch (...) {
    if (object) {
      SrvChainRemove(object);
      delete object;
    }
    *outObject = nullptr;
    return FALSE;
  }
}

SVC_EXPORT BOOL WINAPI ServicesDeInit(void* object) {
  try {
    auto* services = static_cast<CPrinterServices*>(object);
    SrvChainNode* node = SrvChainFindByObject(services);
    if (!node) return FALSE;
    if (node->object) delete node->object;
    SrvChainRemove(services);
    return TRUE;
  } catch (...) {
    return FALSE;
  }
}

SVC_EXPORT INT_PTR CALLBACK ServicesProxy(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  try {
    if (msg == WM_INITDIALOG) {
      auto* sheetPage = reinterpret_cast<PROPSHEETPAGEW*>(lParam);
      auto* object = sheetPage ? reinterpret_cast<CPrinterServices*>(sheetPage->lParam) : nullptr;
      SrvChainNode* node = object ? SrvChainFindByObject(object) : nullptr;
      if (!node || !SrvChainBindPage(object, hwnd)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
    }
    SrvChainNode* node = SrvChainFindByPage(hwnd);
    if (node && node->object) return node->object->PageProc(hwnd, msg, wParam, lParam);
    return 0;
  } catch (...) {
    return 0;
  }
}
