// The UI plug-in module: its exports and its class factory.
#include <cstring>
#include <new>

#include "foundation/dll_profiler.h"
#include "foundation/class_factory.h"
#include "platform/module_version.h"
#include "ui/core/jx_print_ui.h"
#include "win32/modules.h"
#include "win32/system.h"

#define UI_EXPORT extern "C" __attribute__((visibility("default")))

TOV_MODULE_VERSION(u"tovui.dll", u"Printer driver user interface", 4, 3, 0, 121);

namespace {

// {91723892-45D2-48E2-9EC9-562379DAF992}: the class id the driver's INI may
// name instead of the generic one.
DEFINE_GUID(CLSID_JXUIAlternate, 0x91723892, 0x45D2, 0x48E2, 0x9E, 0xC9, 0x56, 0x23, 0x79, 0xDA, 0xF9, 0x92);

bool SameBytes(REFCLSID a, REFCLSID b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

class CJXPrintUICF : public SingleObjectClassFactory<CJXPrintUI> {
 public:
  CJXPrintUICF() : SingleObjectClassFactory(UIServerLockCount()) {}
};

}  // namespace

UI_EXPORT BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  try {
    if (reason == DLL_PROCESS_ATTACH) {
      SetUIModuleHandle(instance);
      LoadModuleProfiler();
      DisableThreadLibraryCalls(instance);
    } else if (reason == DLL_PROCESS_DETACH) {
      ReleaseActivationContexts();
    }
  } catch (...) {
  }
  return TRUE;
}

UI_EXPORT HRESULT WINAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv) {
  try {
    if (!SameBytes(rclsid, CLSID_OEMUI) && !SameBytes(rclsid, CLSID_JXUIAlternate)) return CLASS_E_CLASSNOTAVAILABLE;
    return HandOutClassFactory<CJXPrintUICF>(riid, ppv);
  } catch (...) {
    return E_FAIL;
  }
}

UI_EXPORT HRESULT WINAPI DllCanUnloadNow() {
  return LiveUIObjectCount() == 0 && *UIServerLockCount() == 0 ? S_OK : S_FALSE;
}
