// A module whose page templates the property-sheet tests open, and a
// configuration module that records how the printer prompts call it: its
// document and printer sheets are one page each, and the page reports
// CPSUI_OK to its owner when it is applied, as a driver's tab does.
#include <cstring>
#include <string>

#include "restestsheet_ids.h"
#include "win32/compstui.h"
#include "win32/windows.h"

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::string g_log;
int g_script = 0;  // 1: the page presses OK itself once it is shown
HANDLE g_sheet = nullptr;
HANDLE g_page = nullptr;
PFNCOMPROPSHEET g_fn = nullptr;
PDEVMODEW g_out = nullptr;
PDEVMODEW g_in = nullptr;
HMODULE g_self = nullptr;

void Note(const std::string& s) {
  if (!g_log.empty()) g_log += ";";
  g_log += s;
}

HMODULE Self() {
  if (!g_self) GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                  reinterpret_cast<LPCWSTR>(&Note), &g_self);
  return g_self;
}

// The device mode the sheet leaves: the input (or a fresh one) with three copies.
void WriteOut(PDEVMODEW out, const DEVMODEW* in) {
  if (!out) return;
  if (in) {
    std::memcpy(out, in, sizeof(DEVMODEW));
  } else {
    std::memset(out, 0, sizeof(DEVMODEW));
    out->dmSpecVersion = DM_SPECVERSION;
    out->dmSize = sizeof(DEVMODEW);
  }
  out->dmFields |= DM_COPIES;
  out->dmCopies = 3;
}

INT_PTR CALLBACK Page(HWND dlg, UINT m, WPARAM, LPARAM lp) {
  if (m == WM_INITDIALOG) return TRUE;
  if (m != WM_NOTIFY) return FALSE;
  auto* n = reinterpret_cast<NMHDR*>(lp);
  if (n->code == PSN_SETACTIVE && g_script == 1) PropSheet_PressButton(GetParent(dlg), PSBTN_OK);
  if (n->code == PSN_APPLY && g_fn) {
    LONG_PTR r = g_fn(g_sheet, CPSFUNC_SET_RESULT, (LPARAM)g_page, CPSUI_OK);
    Note("page SET_RESULT " + std::to_string(r));
  }
  SetWindowLongPtrW(dlg, DWLP_MSGRESULT, PSNRET_NOERROR);
  return TRUE;
}

LONG Sheets(const char* who, PPROPSHEETUI_INFO info, LPARAM lp, int pageId) {
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
      g_sheet = info->hComPropSheet;
      g_fn = info->pfnComPropSheet;
      PROPSHEETPAGEW psp{};
      psp.dwSize = sizeof psp;
      psp.hInstance = Self();
      psp.pszTemplate = MAKEINTRESOURCEW(pageId);
      psp.pfnDlgProc = Page;
      g_page = (HANDLE)g_fn(g_sheet, CPSFUNC_ADD_PROPSHEETPAGEW, (LPARAM)&psp, 0);
      return g_page ? 1 : -1;
    }
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
      auto* h = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lp);
      h->pTitle = const_cast<LPWSTR>(u"Recorder");
      h->Flags = PSUIHDRF_PROPTITLE;
      Note(std::string(who) + " GET_INFO_HEADER");
      return 1;
    }
    case PROPSHEETUI_REASON_SET_RESULT: {
      auto* sr = reinterpret_cast<SETRESULT_INFO*>(lp);
      Note(std::string(who) + " SET_RESULT " + std::to_string(sr->Result));
      info->Result = (ULONG_PTR)sr->Result;
      if (sr->Result == CPSUI_OK) WriteOut(g_out, g_in);
      return 1;
    }
    case PROPSHEETUI_REASON_DESTROY:
      Note(std::string(who) + " DESTROY");
      g_fn = nullptr;
      return 1;
    default: return -1;
  }
}

}  // namespace

EXPORT int RestestSheetVersion() { return 1; }

// The calls since the last reset, ";"-separated; the reset also sets the script.
EXPORT const char* RestestSheetLog() { return g_log.c_str(); }
EXPORT void RestestSheetReset(int script) {
  g_log.clear();
  g_script = script;
}

EXPORT LONG DrvDocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM lp) {
  if (!info) {
    // Without a sheet: the size of the device mode, or the device mode itself.
    auto* dph = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(lp);
    Note("doc direct " + std::to_string(dph->fMode));
    if (dph->fMode == 0 || !dph->pdmOut) return sizeof(DEVMODEW);
    WriteOut(dph->pdmOut, dph->pdmIn);
    dph->pdmOut->dmCopies = 2;
    return IDOK;
  }
  if (info->Reason == PROPSHEETUI_REASON_INIT) {
    auto* dph = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(info->lParamInit);
    g_out = dph->pdmOut;
    g_in = dph->pdmIn;
    Note("doc INIT " + std::to_string(dph->fMode) + " cbOut=" + std::to_string(dph->cbOut));
  }
  return Sheets("doc", info, lp, IDD_PAGE_GENERAL);
}

EXPORT LONG DrvDevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM lp) {
  if (!info) return -1;
  if (info->Reason == PROPSHEETUI_REASON_INIT) {
    auto* dph = reinterpret_cast<DEVICEPROPERTYHEADER*>(info->lParamInit);
    g_out = g_in = nullptr;
    std::string name;
    for (const char16_t* p = dph->pszPrinterName; p && *p; ++p) name += (char)*p;
    Note("dev INIT " + name + " flags=" + std::to_string(dph->Flags));
  }
  return Sheets("dev", info, lp, IDD_PAGE_LAYOUT);
}
