// A recording UI plug-in for the UI core's tests. Each call the core makes
// is appended as one line to the file named by TOV_UIREC_LOG. What it does:
//   DevMode     an area of 16 bytes: the header, then a value (7 by default;
//               a merge takes the value of the area merged in)
//   GetInfo     signature 0x43455255, version 1; asks for the core helper
//   CommonUIProp  two items of its own on the document sheet ("Rec Toner",
//               a check, and "Rec Darkness" under it, which Toner on hides),
//               one on the device sheet ("Rec Unit"); its callback logs and
//               at apply writes 42 into its area
//   sheets      pages "Rec One" and "Rec Two" (document), "Rec Device"
//   DocumentEvent  QUERYFILTER answers its own list: STARTDOC, ENDDOC
//   DeviceCapabilities  DC_COPIES answers 99; the rest are left to the core
//   PrinterEvent, DriverEvent, UpgradePrinter  logged, S_OK
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/text.h"
#include "win32/compstui.h"
#include "win32/prsht.h"
#include "win32/spooler.h"
#include "win32/unidrv.h"
#include "win32/unidrv_oemui.h"
#include "win32/user.h"

namespace {

// A COM plug-in that writes down what the printer driver's UI core asks of it and gives fixed,
// recognisable answers. DllGetClassObject makes a Factory, the Factory makes a Recorder, and the
// core then drives the Recorder through IPrintOemUI2. The Recorder keeps the driver interfaces
// published to it, and CommonUIProp uses the driver one to read a setting back. CommonUIProp also
// hands the core option items and the free function Callback, which later gets the user's changes
// and the apply. The private Area in the device mode carries one value through defaults, merges,
// sheets and capabilities, so its path can be followed in the log. This counter tells
// DllCanUnloadNow how many Recorders are alive.
std::atomic<int> g_objects{0};

// The stream is closed on return, so the line is in the file before the caller goes on. Without
// the variable the plug-in answers just the same and writes nothing.
void Log(const std::string& line) {
  const char* path = std::getenv("TOV_UIREC_LOG");
  if (!path) return;
  std::ofstream out(path, std::ios::app);
  out << line << "\n";
}

// The plug-in's part of the device mode. The header has to stay first, because the core finds the
// size, signature and version there; its three DWORDs and the value make 12 + 4 = 16 bytes.
struct Area {
  OEM_DMEXTRAHEADER header;
  DWORD value;
};
static_assert(sizeof(Area) == 16, "the plug-in's area is 16 bytes");
// GetInfo reports this number and DevMode writes it into the area's header, so both must agree; a
// merge uses it to recognise an area of its own.
constexpr DWORD kSignature = 0x43455255;

// A dialog template built in memory. It has to be DWORD-aligned, and the three words that follow
// the header are the menu, class and title, where 0 means none.
struct alignas(4) PageTemplate {
  DLGTEMPLATE header;
  WORD menu, cls, title;
};
// The item count is 0, so no control data has to follow, and without DS_SETFONT no font data
// either.
const PageTemplate kPage = {{WS_CHILD | DS_CONTROL, 0, 0, 0, 0, 200, 100}, 0, 0, 0};
INT_PTR CALLBACK PageProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// The plug-in's items, kept with the object that made them.
struct Items {
  OPTPARAM states[2];
  OPTPARAM level[2];
  OPTTYPE toner, darkness;
};

std::string Name(const OPTITEM* item) { return item && item->pName ? platform::ToUtf8(item->pName) : "?"; }

POEMCUIPPARAM g_lastParam = nullptr;

// Gets both the sheet's events and access to the items: param holds the plug-in's own items, the
// driver's items and both parts of the device mode. A call without a current item is logged as "?"
// with sel=-1.
LONG APIENTRY Callback(PCPSUICBPARAM p, POEMCUIPPARAM param) {
  std::string line = "OEMCUIPCallback reason=" + std::to_string(p->Reason) + " item=" + Name(p->pCurItem) +
                     " old=" + std::to_string(p->OldSel) + " sel=" + std::to_string(p->pCurItem ? p->pCurItem->Sel : -1);
  if (p->Reason == CPSUICB_REASON_APPLYNOW) {
    // Stores the mark in the private area at apply, so a 42 in a later log line shows that the
    // change was carried on.
    if (param && param->pOEMDM) static_cast<Area*>(param->pOEMDM)->value = 42;
    auto* dm = param ? param->pPublicDM : nullptr;
    line += " duplex=" + std::to_string(dm ? dm->dmDuplex : 0);
  }
  // Logged before the items are touched, so the lines about DrvUpdateUISetting follow the event
  // that caused them.
  Log(line);
  // Toner saving on hides the darkness item and turns to Letter paper
  // through the driver's own item.
  if (p->Reason == CPSUICB_REASON_SEL_CHANGED && param && param->cOEMOptItems == 2 &&
      p->pCurItem == &param->pOEMOptItems[0]) {
    // Selection 1 is "On" in the states CommonUIProp sets up. The check for two items above keeps
    // the device sheet out, whose single item has no neighbour to hide.
    if (p->pCurItem->Sel == 1)
      param->pOEMOptItems[1].Flags |= OPTIF_HIDE;
    else
      param->pOEMOptItems[1].Flags &= ~DWORD(OPTIF_HIDE);
    // Does nothing when Toner goes back to "Off", so the paper chosen here stays. The driver's
    // item is found by its keyword, not its position, and items without a keyword are skipped.
    for (DWORD i = 0; p->pCurItem->Sel == 1 && i < param->cDrvOptItems; ++i) {
      OPTITEM& item = param->pDrvOptItems[i];
      auto* data = reinterpret_cast<USERDATA*>(item.UserData);
      if (!data || !data->pKeyWordName || std::strcmp(data->pKeyWordName, "PaperSize") != 0) continue;
      // Saved before the overwrite because DrvUpdateUISetting takes the earlier selection as an
      // argument next to the changed item.
      LONG previous = item.Sel;
      item.Sel = 1;
      item.Flags |= OPTIF_CHANGED;
      BOOL ok = param->poemuiobj->pOemUIProcs->DrvUpdateUISetting(param->poemuiobj, &item, DWORD(previous),
                                                                  OEMCUIP_DOCPROP);
      Log(std::string("DrvUpdateUISetting PaperSize ") + (ok ? "ok" : "failed") +
          " paper=" + std::to_string(param->pPublicDM->dmPaperSize));
    }
    // Returned for both On and Off, since each may have changed the hide flag and the sheet must
    // be told to look at the item flags again.
    return CPSUICB_ACTION_OPTIF_CHANGED;
  }
  return CPSUICB_ACTION_NONE;
}

// Lives by its reference count, which starts at 1 for the creator. It owns the references in
// driver_ and core_ and the option data in items_.
class Recorder final : public IPrintOemUI2 {
 public:
  Recorder() { ++g_objects; }
  // The count goes down last, so DllCanUnloadNow doesn't answer S_OK while the interfaces are
  // still being released.
  ~Recorder() {
    if (driver_) driver_->Release();
    if (core_) core_->Release();
    --g_objects;
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    // The three interfaces form one inheritance chain, so a single pointer serves them all.
    if (riid == IID_IUnknown || riid == IID_IPrintOemUI || riid == IID_IPrintOemUI2) {
      *ppv = static_cast<IPrintOemUI2*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG r = --refs_;
    if (!r) delete this;
    return r;
  }

  HRESULT STDMETHODCALLTYPE GetInfo(DWORD mode, PVOID buffer, DWORD size, PDWORD needed) override {
    Log("GetInfo " + std::to_string(mode));
    // The needed size is set before the buffer is checked: a query with a null buffer learns 4 and
    // gets E_FAIL.
    if (needed) *needed = sizeof(DWORD);
    if (!buffer || size < sizeof(DWORD)) return E_FAIL;
    DWORD value = mode == OEMGI_GETSIGNATURE ? kSignature : mode == OEMGI_GETVERSION ? 1u
                  : mode == OEMGI_GETREQUESTEDHELPERINTERFACES ? DWORD(OEMPUBLISH_IPRINTCOREHELPER) : 0u;
    // A mode past the last known one leaves the buffer untouched. A mode within the range that the
    // chain above doesn't name stores 0 and succeeds.
    if (mode > OEMGI_GETREQUESTEDHELPERINTERFACES) return E_NOTIMPL;
    std::memcpy(buffer, &value, sizeof value);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE DevMode(DWORD mode, POEMDMPARAM p) override {
    if (!p) return E_INVALIDARG;
    switch (mode) {
      case OEMDM_SIZE:
        // The core asks for the size first and brings a buffer for the other modes, so this must
        // match what DEFAULT writes.
        p->cbBufSize = sizeof(Area);
        Log("DevMode SIZE");
        return S_OK;
      case OEMDM_DEFAULT: {
        auto* a = static_cast<Area*>(p->pOEMDMOut);
        if (!a || p->cbBufSize < sizeof(Area)) return E_FAIL;
        *a = Area{{sizeof(Area), kSignature, 1}, 7};
        // A plug-in builds its defaults from the public part it is given.
        Log(p->pPublicDMIn ? "DevMode DEFAULT" : "DevMode DEFAULT without a public DEVMODE");
        return S_OK;
      }
      case OEMDM_MERGE: {
        auto* in = static_cast<const Area*>(p->pOEMDMIn);
        auto* out = static_cast<Area*>(p->pOEMDMOut);
        if (!in || !out) return E_FAIL;
        // Logged before the signature is compared, so a merge from a foreign area shows up as
        // well, with whatever stands at the value's place.
        Log("DevMode MERGE in=" + std::to_string(in->value));
        // Takes over the value alone and leaves the output's header as it is. With an input of 42
        // and a default of 7 the output becomes 42; under another signature it stays 7.
        if (in->header.dwSignature == kSignature) out->value = in->value;
        return S_OK;
      }
      default:
        Log("DevMode " + std::to_string(mode));
        return E_NOTIMPL;
    }
  }

  // Each object offered is tried as the driver UI first and then as the core helper. An interface
  // already held isn't asked for again, so a repeated offer of it ends in E_FAIL. QueryInterface
  // has added the reference that the destructor gives back.
  HRESULT STDMETHODCALLTYPE PublishDriverInterface(IUnknown* unknown) override {
    if (!unknown) return E_INVALIDARG;
    void* p = nullptr;
    if (!driver_ && SUCCEEDED(unknown->QueryInterface(IID_IPrintOemDriverUI, &p)) && p) {
      driver_ = static_cast<IPrintOemDriverUI*>(p);
      Log("PublishDriverInterface IPrintOemDriverUI");
      return S_OK;
    }
    if (!core_ && SUCCEEDED(unknown->QueryInterface(IID_IPrintCoreHelper, &p)) && p) {
      core_ = static_cast<IPrintCoreHelper*>(p);
      Log("PublishDriverInterface IPrintCoreHelper");
      return S_OK;
    }
    return E_FAIL;
  }

  HRESULT STDMETHODCALLTYPE CommonUIProp(DWORD mode, POEMCUIPPARAM p) override {
    g_lastParam = p;
    bool doc = mode == OEMCUIP_DOCPROP;
    DWORD count = doc ? 2 : 1;
    // The core calls twice: without an item array to learn the count, 2 for the document sheet and
    // 1 otherwise, then with an array of that many items to fill.
    if (!p->pOEMOptItems) {
      Log("CommonUIProp " + std::to_string(mode) + " count drv=" + std::to_string(p->cDrvOptItems));
      p->cOEMOptItems = count;
      return S_OK;
    }
    Log("CommonUIProp " + std::to_string(mode) + " fill " + std::to_string(p->cOEMOptItems));
    for (DWORD i = 0; i < p->cDrvOptItems; ++i) {
      // The driver's items carry their keyword.
      auto* data = reinterpret_cast<USERDATA*>(p->pDrvOptItems[i].UserData);
      if (data && data->pKeyWordName && std::strcmp(data->pKeyWordName, "Duplex") == 0)
        Log("driver item Duplex dmpub=" + std::to_string(p->pDrvOptItems[i].DMPubID));
    }
    if (doc && driver_) {
      // A size query first, then the value.
      DWORD need = 0, count = 0;
      // Asked with no buffer and size 0, so the log shows what the driver reports as needed and
      // which last error it leaves.
      HRESULT hr = driver_->DrvGetDriverSetting(p->poemuiobj, "Duplex", nullptr, 0, &need, &count);
      Log("DrvGetDriverSetting size " + std::string(FAILED(hr) ? "failed" : "ok") + " need=" +
          std::to_string(need) + " error=" + std::to_string(GetLastError()));
      char value[16] = {};
      hr = driver_->DrvGetDriverSetting(p->poemuiobj, "Duplex", value, sizeof value, &need, &count);
      Log(std::string("DrvGetDriverSetting Duplex=") + (SUCCEEDED(hr) ? value : "?"));
    }
    // The items filled below point into items_, so this data must outlive the call and lives in
    // the object. A second fill rewrites the same storage, which items from an earlier fill still
    // point to.
    items_ = Items{};
    // The position in this array is the selection number: 0 is Off and 1 is On, which Callback
    // relies on.
    items_.states[0] = OPTPARAM{OPTPARAM_CBSIZE, 0, 0, const_cast<LPWSTR>(u"Off"), 0, 0, {}};
    items_.states[1] = OPTPARAM{OPTPARAM_CBSIZE, 0, 0, const_cast<LPWSTR>(u"On"), 0, 0, {}};
    items_.level[0] = OPTPARAM{OPTPARAM_CBSIZE, 0, 0, const_cast<LPWSTR>(u"Level"), 0, 0, {}};
    // For a track bar the second parameter holds the range in its icon and lParam fields, here 1
    // to 5; the item starts at 3, in the middle.
    items_.level[1] = OPTPARAM{OPTPARAM_CBSIZE, 0, 0, nullptr, 1, 5, {}};
    items_.toner = OPTTYPE{OPTTYPE_CBSIZE, TVOT_2STATES, 0, 2, 0, items_.states, 0, {}, {}};
    items_.darkness = OPTTYPE{OPTTYPE_CBSIZE, TVOT_TRACKBAR, 0, 2, 0, items_.level, 0, {}, {}};
    OPTITEM* it = p->pOEMOptItems;
    it[0].cbSize = OPTITEM_CBSIZE;
    it[0].Level = 1;
    // Without this flag a change of the item would not reach Callback.
    it[0].Flags = OPTIF_CALLBACK;
    it[0].pName = const_cast<LPWSTR>(doc ? u"Rec Toner" : u"Rec Unit");
    it[0].pOptType = &items_.toner;
    if (doc) {
      it[1].cbSize = OPTITEM_CBSIZE;
      // One level deeper than the item before it, which places Darkness under Toner in the tree.
      it[1].Level = 2;
      it[1].Flags = OPTIF_CALLBACK;
      it[1].pName = const_cast<LPWSTR>(u"Rec Darkness");
      it[1].pOptType = &items_.darkness;
      it[1].Sel = 3;
    }
    p->OEMCUIPCallback = reinterpret_cast<PVOID>(&Callback);
    return S_OK;
  }

  // Serves both sheets; who names the caller in the log. Pages are added for the INIT reason, and
  // any other reason just reports CPSUI_OK as the result.
  HRESULT Pages(PPROPSHEETUI_INFO info, const char* who, std::initializer_list<const char16_t*> titles) {
    Log(std::string(who) + " reason=" + std::to_string(info->Reason));
    if (info->Reason != PROPSHEETUI_REASON_INIT) {
      info->Result = CPSUI_OK;
      return S_OK;
    }
    auto* ps = reinterpret_cast<OEMUIPSPARAM*>(info->lParamInit);
    // Shows the private value the sheet was opened with, or 0 if there is no parameter block or no
    // private area.
    Log(std::string(who) + " param size=" + std::to_string(ps ? ps->cbSize : 0) +
        " oemdm=" + std::to_string(ps && ps->pOEMDM ? static_cast<Area*>(ps->pOEMDM)->value : 0));
    for (const char16_t* title : titles) {
      PROPSHEETPAGEW psp{};
      psp.dwSize = sizeof psp;
      // The template comes from memory, so no resource module is needed. The title has to come
      // from pszTitle, as the template has none.
      psp.dwFlags = PSP_DLGINDIRECT | PSP_USETITLE;
      psp.pResource = &kPage.header;
      psp.pszTitle = title;
      psp.pfnDlgProc = PageProc;
      // A null handle means the page was refused. The loop stops there, and pages added before it
      // are left to the sheet.
      if (!info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PROPSHEETPAGEW, (LPARAM)&psp, 0)) return E_FAIL;
    }
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE DocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM) override {
    return Pages(info, "DocumentPropertySheets", {u"Rec One", u"Rec Two"});
  }
  HRESULT STDMETHODCALLTYPE DevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM) override {
    return Pages(info, "DevicePropertySheets", {u"Rec Device"});
  }
  HRESULT STDMETHODCALLTYPE DevQueryPrintEx(POEMUIOBJ, PDEVQUERYPRINT_INFO, PDEVMODEW, PVOID) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE DeviceCapabilities(POEMUIOBJ, HANDLE, PWSTR, WORD cap, PVOID, PDEVMODEW, PVOID oemdm,
                                               DWORD old, DWORD* result) override {
    // The earlier answer is logged as a signed number, so 0xFFFFFFFF reads as -1.
    Log("DeviceCapabilities " + std::to_string(cap) + " old=" + std::to_string(int(old)) +
        " oemdm=" + std::to_string(oemdm ? static_cast<Area*>(oemdm)->value : 0));
    if (cap != DC_COPIES) return E_NOTIMPL;
    *result = 99;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE UpgradePrinter(DWORD level, PBYTE info) override {
    // The level is logged but not checked; info is read as the level 1 structure whatever the
    // number says.
    auto* up = reinterpret_cast<DRIVER_UPGRADE_INFO_1*>(info);
    Log("UpgradePrinter " + std::to_string(level) + " " + (up && up->pPrinterName ? platform::ToUtf8(up->pPrinterName) : ""));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE PrinterEvent(PWSTR name, INT event, DWORD flags, LPARAM) override {
    Log("PrinterEvent " + std::to_string(event) + " " + (name ? platform::ToUtf8(name) : "") +
        " flags=" + std::to_string(flags));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DriverEvent(DWORD event, DWORD level, LPBYTE info, LPARAM) override {
    // Read as a DRIVER_INFO_3W regardless of the level, which is just logged; a null info or name
    // leaves the name blank.
    auto* di = reinterpret_cast<DRIVER_INFO_3W*>(info);
    Log("DriverEvent " + std::to_string(event) + " level=" + std::to_string(level) + " " +
        (di && di->pName ? platform::ToUtf8(di->pName) : ""));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE QueryColorProfile(HANDLE, POEMUIOBJ, PDEVMODEW, PVOID, ULONG, VOID*, ULONG*,
                                              FLONG*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE FontInstallerDlgProc(HWND dlg, UINT msg, WPARAM, LPARAM lp) override {
    if (msg != WM_INITDIALOG) return S_FALSE;
    auto* p = reinterpret_cast<OEMFONTINSTPARAM*>(lp);
    Log("FontInstallerDlgProc INITDIALOG flags=" + std::to_string(p ? p->dwFlags : 0));
    // Closes the dialog as soon as it is initialised, so the test doesn't wait for a user. Other
    // messages get S_FALSE.
    EndDialog(dlg, IDOK);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE UpdateExternalFonts(HANDLE, HANDLE, PWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QueryJobAttributes(HANDLE, PDEVMODEW, DWORD, LPBYTE) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE HideStandardUI(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DocumentEvent(HANDLE, HDC, INT esc, ULONG, PVOID, ULONG, PVOID out,
                                          INT* result) override {
    Log("DocumentEvent " + std::to_string(esc));
    // Other events are logged and declined, and their result is left unwritten.
    if (esc != DOCUMENTEVENT_QUERYFILTER) return E_NOTIMPL;
    auto* f = static_cast<DOCEVENT_FILTER*>(out);
    f->cElementsNeeded = 2;
    // The list is written whole or not at all: with room for 1 the caller learns that 2 are
    // needed, the array stays untouched, and the call still succeeds.
    if (f->cElementsAllocated >= 2) {
      f->aDocEventCall[0] = DOCUMENTEVENT_STARTDOC;
      f->aDocEventCall[1] = DOCUMENTEVENT_ENDDOC;
      f->cElementsReturned = 2;
    }
    *result = DOCUMENTEVENT_SUCCESS;
    return S_OK;
  }

 private:
  std::atomic<ULONG> refs_{1};
  IPrintOemDriverUI* driver_ = nullptr;
  IPrintCoreHelper* core_ = nullptr;
  Items items_{};
};

// Its count starts at 1 for DllGetClassObject, which drops that reference once QueryInterface has
// added the caller's.
class Factory final : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IClassFactory) {
      *ppv = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG r = --refs_;
    if (!r) delete this;
    return r;
  }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (outer) return CLASS_E_NOAGGREGATION;
    auto* object = new Recorder();
    HRESULT hr = object->QueryInterface(riid, ppv);
    // Gives up the creator's reference. If QueryInterface succeeded, the caller's one remains; if
    // it failed, this deletes the object and the caller is left with null.
    object->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

 private:
  std::atomic<ULONG> refs_{1};
};

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid,
                                                                             void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  // The output has already been cleared at this point, so a caller asking for another class gets
  // null with the error, and nothing is logged.
  if (!(rclsid == CLSID_OEMUI)) return CLASS_E_CLASSNOTAVAILABLE;
  Log("DllGetClassObject");
  auto* factory = new Factory();
  HRESULT hr = factory->QueryInterface(riid, ppv);
  factory->Release();
  return hr;
}

// Answers S_OK once the last Recorder is gone, and S_FALSE while one is still referenced.
extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
  return g_objects == 0 ? S_OK : S_FALSE;
}
