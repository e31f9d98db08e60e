// The UI plug-in object: construction and destruction as one piece, the
// small methods of the plug-in interface and the helpers other pages call.
#include "ui/core/jx_print_ui.h"

#include <cstring>
#include <new>

#include "foundation/driver_files.h"
#include "foundation/kaly_print_driver.h"
#include "settings/coreui/core_gpd_helper.h"
#include "settings/coreui/oem_cui_core_helper.h"
#include "ui/core/event_mapping.h"
#include "ui/core/fonts/font_installer.h"
#include "settings/devmode/oem_devmode.h"
#include "settings/devmode/private_devmode.h"
#include "win32/memory.h"
#include "win32/spooler.h"
#include "win32/strings.h"
#include "win32/system.h"
#include "win32/unidrv_oemui.h"

namespace {

LONG volatile g_liveObjects = 0;
LONG volatile g_serverLocks = 0;

constexpr HRESULT FromBool(BOOL ok) { return ok ? S_OK : E_FAIL; }

bool EqualsNoCase(const char16_t* a, const char16_t* b) {
  if (!a || !b) return false;
  for (; *a && *b; ++a, ++b) {
    char16_t x = *a, y = *b;
    if (x >= u'a' && x <= u'z') x = char16_t(x - 32);
    if (y >= u'a' && y <= u'z') y = char16_t(y - 32);
    if (x != y) return false;
  }
  return *a == *b;
}

// The selected option of a GPD feature through the core UI helper; false when
// the helper cannot read it.
bool ReadOption(IJXCoreUIHelper* helper, const char16_t* feature, std::u16string* option) {
  if (!helper) return false;
  char16_t* text = nullptr;
  const int rc = helper->GetOption(feature, &text, 0, 0);
  if (rc != kCoreOk) {
    delete[] text;
    return false;
  }
  if (option) *option = text ? text : u"";
  delete[] text;
  return true;
}

}  // namespace

static HINSTANCE g_uiModule = nullptr;

LONG LiveUIObjectCount() { return g_liveObjects; }
HINSTANCE UIModuleHandle() { return g_uiModule; }
void SetUIModuleHandle(HINSTANCE module) { g_uiModule = module; }

HANDLE& DocumentActivationContext() {
  static HANDLE context = INVALID_HANDLE_VALUE;
  return context;
}

HANDLE& DeviceActivationContext() {
  static HANDLE context = INVALID_HANDLE_VALUE;
  return context;
}

void ReleaseActivationContexts() {
  using ReleaseFn = void (*)(HANDLE);
  static ReleaseFn release = nullptr;
  static bool looked = false;
  for (HANDLE* context : {&DocumentActivationContext(), &DeviceActivationContext()}) {
    if (*context == INVALID_HANDLE_VALUE) continue;
    if (!looked) {
      looked = true;
      if (HMODULE kernel = GetModuleHandleW(u"kernel32.dll"))
        release = reinterpret_cast<ReleaseFn>(GetProcAddress(kernel, "ReleaseActCtx"));
    }
    if (release && *context) release(*context);
    *context = INVALID_HANDLE_VALUE;
  }
}
LONG volatile* UIServerLockCount() { return &g_serverLocks; }

void ApplyCoreBinCount(WORD capability, PVOID output, DWORD coreResult, DWORD* result) {
  if (!result) return;
  if (capability != DC_BINS && capability != DC_BINNAMES) return;
  const DWORD own = *result;
  if (own >= coreResult) return;
  if (capability == DC_BINS && output && coreResult != DWORD(-1)) {
    WORD* bins = static_cast<WORD*>(output);
    for (DWORD i = own; i < coreResult; ++i) bins[i] = 0xFFFF;
  }
  *result = coreResult;
}

CJXPrintUI::CJXPrintUI() {
  devmodeHandler_ = new (std::nothrow) CJXCommon;
  const tovui::GdiplusEntryPoints gdiplus = tovui::CurrentGdiplusEntryPoints();
  if (gdiplus.startup && gdiplus.startup(&gdiplusToken_, &gdiplusInput_, nullptr) != 0) gdiplusToken_ = 0;
  InterlockedIncrement(&g_liveObjects);
}

CJXPrintUI::~CJXPrintUI() {
  // The pointer never outlives the object it names.
  // Cleared only while it still names this object: another sheet's object
  // set in the meantime stays.
  CJXPrintUI* self = this;
  g_currentPrintUI.compare_exchange_strong(self, nullptr);
  ReleaseKeptHelperModules();
  delete[] eventTable_;
  eventTable_ = nullptr;
  if (driverUI_) driverUI_->Release();
  if (secondInterface_) secondInterface_->Release();
  driverUI_ = nullptr;
  secondInterface_ = nullptr;
  if (stringModule_) FreeLibrary(stringModule_);
  if (uiResourceModule_ && uiResourceModule_ != UIModuleHandle()) FreeLibrary(uiResourceModule_);
  for (int i = ownedBufferCount_ - 1; i >= 0; --i) delete[] static_cast<BYTE*>(ownedBuffers_[i]);
  ownedBufferCount_ = 0;
  queueInfo_.FreeLists();
  DeleteTabs();
  delete devmodeHandler_;
  devmodeHandler_ = nullptr;
  delete commonUIParam_;
  delete sheetParam_;
  delete commonUIExpanded_;
  delete sheetExpanded_;
  if (heapBlock_ && heap_) HeapFree(heap_, 0, heapBlock_);
  if (printCoreHelper_) printCoreHelper_->Release();
  printCoreHelper_ = nullptr;
  delete tempCoreHelper_;
  ReleaseServicesBinding();
  treeView_.SetCoreHelper(nullptr);
  preSets_.SetCoreHelper(nullptr);
  delete coreUIHelper_;
  delete xmlParser_;
  const tovui::GdiplusEntryPoints gdiplus = tovui::CurrentGdiplusEntryPoints();
  if (gdiplusToken_ && gdiplus.shutdown) gdiplus.shutdown(gdiplusToken_);
  InterlockedDecrement(&g_liveObjects);
}

// ---- IUnknown ----

HRESULT CJXPrintUI::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IPrintOemUI2 || riid == IID_IPrintOemUI) {
    *ppv = static_cast<IPrintOemUI2*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

ULONG CJXPrintUI::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }

ULONG CJXPrintUI::Release() {
  const LONG left = InterlockedDecrement(&refs_);
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

// ---- the small methods ----

HRESULT CJXPrintUI::GetInfo(DWORD mode, PVOID buffer, DWORD size, PDWORD needed) {
  try {
    if (!devmodeHandler_) return E_FAIL;
    if (mode == OEMGI_GETREQUESTEDHELPERINTERFACES) {
      if (buffer && size >= sizeof(DWORD)) {
        const DWORD wanted = 1;  // the core helper
        std::memcpy(buffer, &wanted, sizeof wanted);
        return S_OK;
      }
      if (needed) *needed = sizeof(DWORD);
      return E_FAIL;
    }
    return FromBool(GetOemInfo(mode, buffer, size, needed));
  } catch (...) {
    return E_FAIL;
  }
}

HRESULT CJXPrintUI::DevMode(DWORD mode, POEMDMPARAM param) {
  try {
    if (!devmodeHandler_) return E_FAIL;
    return FromBool(HandleOemDevMode(mode, param, devmodeConversion_ ? TRUE : FALSE));
  } catch (...) {
    return E_FAIL;
  }
}

HRESULT CJXPrintUI::PublishDriverInterface(IUnknown* unknown) {
  // Called once with the driver services and, because GetInfo asks for it,
  // once with the core helper, in either order.
  try {
    HRESULT hr = S_OK;
    if (!driverUI_) {
      void* found = nullptr;
      if (unknown && SUCCEEDED(unknown->QueryInterface(IID_IPrintOemDriverUI, &found)) && found) {
        driverUI_ = static_cast<IPrintOemDriverUI*>(found);
        return S_OK;
      }
      driverUI_ = nullptr;
      hr = E_FAIL;
    }
    if (!printCoreHelper_) {
      void* found = nullptr;
      if (unknown && SUCCEEDED(unknown->QueryInterface(IID_IPrintCoreHelper, &found)) && found) {
        printCoreHelper_ = static_cast<IPrintCoreHelper*>(found);
        hr = S_OK;
      } else {
        printCoreHelper_ = nullptr;
        hr = E_FAIL;
      }
    }
    return hr;
  } catch (...) {
    return E_FAIL;
  }
}

HRESULT CJXPrintUI::CommonUIProp(DWORD mode, POEMCUIPPARAM param) {
  try {
    return FromBool(OnCommonUIProp(mode, param));
  } catch (...) {
    return E_FAIL;
  }
}

HRESULT CJXPrintUI::DocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam) {
  try {
    return FromBool(OnDocumentPropertySheets(info, lParam));
  } catch (...) {
    return E_FAIL;
  }
}

HRESULT CJXPrintUI::DevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam) {
  try {
    return FromBool(OnDevicePropertySheets(info, lParam));
  } catch (...) {
    return E_FAIL;
  }
}

HRESULT CJXPrintUI::DevQueryPrintEx(POEMUIOBJ, PDEVQUERYPRINT_INFO, PDEVMODEW, PVOID) { return S_OK; }

HRESULT CJXPrintUI::DeviceCapabilities(POEMUIOBJ object, HANDLE printer, PWSTR device, WORD capability,
                                       PVOID output, PDEVMODEW devmode, PVOID privateDevmode, DWORD defaultResult,
                                       DWORD* result) {
  try {
    DWORD own = 0;
    const DWORD answer = OnDeviceCapabilities(object, printer, device, capability, output, devmode, privateDevmode,
                                              defaultResult, &own);
    ApplyCoreBinCount(capability, output, defaultResult, &own);
    if (result) *result = own;
    if (capability == DC_ENUMRESOLUTIONS && answer == 0x0004DC01 && own != 0) return HRESULT(answer);
    return S_OK;
  } catch (...) {
    return E_FAIL;
  }
}

HRESULT CJXPrintUI::UpgradePrinter(DWORD level, PBYTE info) {
  try {
    return FromBool(OnUpgradePrinter(level, info));
  } catch (...) {
    return E_FAIL;
  }
}

HRESULT CJXPrintUI::PrinterEvent(PWSTR printerName, INT event, DWORD flags, LPARAM lParam) {
  try {
    return FromBool(OnPrinterEvent(printerName, event, flags, lParam));
  } catch (...) {
    return E_FAIL;
  }
}

HRESULT CJXPrintUI::DriverEvent(DWORD event, DWORD level, LPBYTE driverInfo, LPARAM lParam) {
  try {
    // The event-mapping file's helpers take part in the driver's install
    // and removal; the generic driver's own work always runs as well.
    bool loaded = false;
    if (level >= 1 && level <= 3 && driverInfo) {
      KalyPrintDriver driver(driverInfo, int(level));
      loaded = LoadEventMapping(driver);
    }
    if (loaded && event == DRIVER_EVENT_INITIALIZE)
      RunDriverHelperEvent(event, level, driverInfo, lParam, kHelperDriverEventInit);
    else if (loaded && event == DRIVER_EVENT_DELETE)
      RunDriverHelperEvent(event, level, driverInfo, lParam, kHelperDriverEventDelete);
  } catch (...) {
  }
  return E_NOTIMPL;
}

bool CJXPrintUI::FontInstallerEnabled() {
  std::u16string option;
  return ReadOption(treeView_.coreHelper(), u"JXFontInstaller", &option) && EqualsNoCase(option.c_str(), u"TRUE");
}

HRESULT CJXPrintUI::FontInstallerDlgProc(HWND window, UINT, WPARAM, LPARAM lParam) {
  try {
    if (!treeView_.coreHelper()) return E_NOTIMPL;
    if (!FontInstallerEnabled()) return E_NOTIMPL;
    CJXFontInstaller installer;
    installer.SetResourceModule(treeView_.resourceModule());
    installer.SetPdlType(DWORD(treeView_.knownPdlType()));
    auto* parameters = reinterpret_cast<OEMFONTINSTPARAM*>(lParam);
    if (parameters && parameters->dwFlags == FG_CANCHANGE && window) {
      FontInstallerContext context;
      context.parameters = parameters;
      context.installer = &installer;
      context.queueInfo = &queueInfo_;
      installer.Run(UIModuleHandle(), window, &context);
      FreeFontInstallerContext(&context);
    }
    return S_OK;
  } catch (...) {
    return E_FAIL;
  }
}

HRESULT CJXPrintUI::UpdateExternalFonts(HANDLE, HANDLE, PWSTR) {
  try {
    return FontInstallerEnabled() ? S_OK : E_NOTIMPL;
  } catch (...) {
    return E_FAIL;
  }
}

HRESULT CJXPrintUI::QueryJobAttributes(HANDLE, PDEVMODEW, DWORD, LPBYTE) { return E_NOTIMPL; }

HRESULT CJXPrintUI::HideStandardUI(DWORD) { return E_NOTIMPL; }

HRESULT CJXPrintUI::DocumentEvent(HANDLE printer, HDC hdc, INT escape, ULONG inSize, PVOID in, ULONG outSize,
                                  PVOID out, INT* result) {
  try {
    if (result) *result = 1;
    if (!devmodeHandler_) return E_FAIL;
    if (!installationCompleteSeen_) {
      // Documents printed before the queue's installation has finished skip
      // every document-event action.
      DWORD type = 0, value = 1, needed = 0;
      if (GetPrinterDataW(printer, u"InstallationComplete", &type, reinterpret_cast<LPBYTE>(&value), sizeof value,
                          &needed) != ERROR_SUCCESS ||
          value != 0)
        return S_OK;
      installationCompleteSeen_ = 1;
    }
    if (OnDocumentEvent(printer, hdc, escape, inSize, in, outSize, out, result)) return S_OK;
    if (result) *result = -1;
    return E_FAIL;
  } catch (...) {
    if (result) *result = -1;
    return E_FAIL;
  }
}

// ---- the bodies that other pages of the object fill ----



// ---- helpers ----

CJXXmlParser* CJXPrintUI::GetXmlParser() {
  if (!xmlParser_) xmlParser_ = new (std::nothrow) CJXXmlParser;
  return xmlParser_;
}

void CJXPrintUI::GetPageContext(PageContext* out) const {
  if (out) *out = pageContexts_[kPagePaperQuality];
}

void CJXPrintUI::SetPrintProcessorName(const char16_t* name) {
  std::memset(printProcessorName_, 0, sizeof printProcessorName_);
  if (!name) return;
  for (int i = 0; i < PrinterQueueInfo::kNameChars - 1 && name[i]; ++i) printProcessorName_[i] = name[i];
}

void CJXPrintUI::SetTemporaryCoreHelper(CoreGPDPPDHelper* helper) {
  if (tempCoreHelper_ != helper) delete tempCoreHelper_;
  tempCoreHelper_ = helper;
}

std::atomic<CJXPrintUI*> g_currentPrintUI{nullptr};

void CJXPrintUI::SetPersistentFeatureOption(const char16_t* feature, const char16_t* option, int32_t value) {
  if (!feature || !option) return;
  g_currentPrintUI = this;
  preSets_.persistence.UpdateFeature(feature, option, value);
}
