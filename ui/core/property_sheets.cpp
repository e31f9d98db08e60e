// The plug-in's pages of the printing preferences and the printer
// properties: the sheet reasons, the copy of the page parameters, the page
// table, the start page, the services page and the release at the end.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "queue_data.h"
#include "bidi/bidi_cache.h"
#include "foundation/component_library.h"
#include "foundation/html_help.h"
#include "foundation/jx_common.h"
#include "foundation/kaly_print_driver.h"
#include "foundation/process_markers.h"
#include "foundation/user_printer_settings.h"
#include "foundation/driver_files.h"
#include "foundation/queue_queries.h"
#include "settings/preconfig/print_policy.h"
#include "ui/tabs/color_tab.h"
#include "ui/core/jx_print_ui.h"
#include "ui/core/process_keys.h"
#include "ui/features/settings_fields.h"
#include "win32/commctrl.h"
#include "win32/memory.h"
#include "win32/modules.h"
#include "win32/prsht.h"
#include "win32/registry.h"
#include "win32/shell.h"
#include "win32/spooler.h"
#include "win32/system.h"
#include "win32/user.h"

// What the sheet keeps of the services page from build to destruction.
struct ServicesBinding {
  HANDLE comPropSheet = nullptr;
  ComponentLibrary* library = nullptr;
  FARPROC deInit = nullptr;
  LPARAM pageParam = 0;
};

namespace {


// The handles of the pages added, in page order, and the sheet kind.
struct PageHandleRecord {
  PFNCOMPROPSHEET comPropSheet;
  HANDLE comPropSheetHandle;
  HANDLE pages[11];
  DWORD kind;
};

// The last slot receives the module's locked page template; the page still
// names its template by id.
using ServicesInitFn = DWORD (*)(ComponentLibrary*, OEMUIPSPARAM*, IJXCoreUIHelper*, IPrintOemDriverUI*, HINSTANCE*,
                                 DLGPROC*, LPARAM*, const void**);
using ServicesDeInitFn = DWORD (*)(LPARAM);

using queue_data::ReadDword;

std::u16string Upper(std::u16string s) {
  for (char16_t& c : s)
    if (c >= u'a' && c <= u'z') c = char16_t(c - 32);
  return s;
}

bool HasFeature(IJXCoreUIHelper* helper, const char16_t* feature) {
  return queue_data::CurrentOption(helper, feature, nullptr);
}

bool Keywords(IJXCoreUIHelper* helper, const char16_t* feature, std::vector<std::u16string>* out) {
  *out = queue_data::OptionKeywords(helper, feature);
  return !out->empty();
}

void LoadTitle(HMODULE module, uint32_t id, const char16_t* english, char16_t* out, int chars) {
  if (!module || LoadStringForUILanguage(module, id, out, chars) <= 0 || !out[0]) {
    int i = 0;
    for (; english[i] && i < chars - 1; ++i) out[i] = english[i];
    out[i] = 0;
  }
}

// The activation context of the plug-in's own module, created once per
// sheet kind; the module path buffer grows until the path fits.
void EnsureActivationContext(HANDLE& context) {
  if (context != INVALID_HANDLE_VALUE) return;
  std::vector<char16_t> path(260);
  for (int i = 0; i < 10; ++i) {
    const DWORD n = GetModuleFileNameW(UIModuleHandle(), path.data(), DWORD(path.size()));
    if (n && n < path.size()) break;
    path.assign(path.size() * 2, 0);
  }
  ACTCTXW request{};
  request.cbSize = sizeof request;
  request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
  request.lpSource = path.data();
  request.lpResourceName = MAKEINTRESOURCEW(2);
  context = CreateActCtxW(&request);
}

bool Valid(HANDLE context) { return context && context != INVALID_HANDLE_VALUE; }

// The title of the Printing Shortcuts page depends on the UI language.
uint32_t ShortcutsTitleId() { return uint32_t(GetShortcutsTabTitleId()); }

}  // namespace

INT_PTR CALLBACK CommitOnlyPageProc(HWND page, UINT message, WPARAM, LPARAM lParam) {
  try {
    if (message == WM_INITDIALOG) {
      const auto* sheet = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
      SetWindowLongPtrW(page, DWLP_USER, sheet ? sheet->lParam : 0);
      auto* context = sheet ? reinterpret_cast<PageContext*>(sheet->lParam) : nullptr;
      if (context && context->ui) context->ui->NotePageCreated();
      return TRUE;
    }
    if (message == WM_NOTIFY) {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      auto* context = reinterpret_cast<PageContext*>(GetWindowLongPtrW(page, DWLP_USER));
      if (header && header->code == UINT(PSN_APPLY) && context && context->ui) {
        // The last page to apply commits what every page changed.
        if (context->ui->NotePageApplied()) context->ui->CommitDocumentSettings();
        SetWindowLongPtrW(page, DWLP_MSGRESULT, PSNRET_NOERROR);
        return TRUE;
      }
    }
  } catch (...) {
  }
  return FALSE;
}

void CJXPrintUI::NotePageCreated() { ++pagesCreated_; }

LONG_PTR CJXPrintUI::SetPageResult(int pageIndex, LRESULT result) {
  if (!comPropSheet_ || pageIndex < 0 || pageIndex >= 11 || !pageHandles_[pageIndex]) return 0;
  return comPropSheet_(comPropSheetHandle_, CPSFUNC_SET_RESULT, reinterpret_cast<LPARAM>(pageHandles_[pageIndex]),
                       result);
}

bool CJXPrintUI::NotePageApplied() {
  if (++pagesApplied_ < pagesCreated_) return false;
  pagesApplied_ = 0;
  return true;
}

BOOL IsPrintProofQueue(HANDLE printer) {
  DWORD value = 0;
  return ReadDword(printer, u"JXPrintProof", &value) && value == 1;
}

BYTE* CJXPrintUI::SheetBlock() const { return sheetParam_ && sheetParam_->pOEMDM ? sheetExpanded_->Data() : nullptr; }

BOOL CJXPrintUI::OnDocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam) {
  if (!info) return FALSE;
  IJXCoreUIHelper* helper = treeView_.coreHelper();
  HANDLE printer = helper ? helper->GetPrinterHandle() : nullptr;
  auto* param = reinterpret_cast<OEMUIPSPARAM*>(info->lParamInit);
  if (!printer && param) printer = param->hPrinter;
  KalyPrintDriver driver(printer);
  BYTE* block = CommonUIBlock();
  const bool events = LoadEventMapping(driver) && !IsDPSExtensionDisabled(block, block ? kJXExpandedSize : 0);
  if (info->Reason != PROPSHEETUI_REASON_INIT) {
    if (info->Reason == PROPSHEETUI_REASON_DESTROY && events)
      RunPropertySheetHelperEvent(info, lParam, kHelperDocPropSheetDestroy);
    return OnPropertySheetReason(info, lParam, 1) > 0;
  }
  if (events && RunPropertySheetHelperEvent(info, lParam, kHelperDocPropSheetInit) == 2) {
    // A helper took the sheet over.
    nativePagesHidden_ = true;
    HideNativeUI();
    return FALSE;
  }
  if (IsNativeUIHidden(printer, block, block ? kJXExpandedSize : 0)) HideNativeUI();
  return OnPropertySheetReason(info, lParam, 1) > 0;
}

BOOL CJXPrintUI::OnDevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam) {
  if (!info) return FALSE;
  IJXCoreUIHelper* helper = treeView_.coreHelper();
  auto* param = reinterpret_cast<OEMUIPSPARAM*>(info->lParamInit);
  HANDLE printer = helper ? helper->GetPrinterHandle() : (param ? param->hPrinter : nullptr);
  KalyPrintDriver driver(printer);
  if (!treeView_.knownPdlType()) {
    DWORD pdl = 0;
    if (GetPdlType(printer, helper, &pdl)) treeView_.SetKnownPdlType(int32_t(pdl));
  }
  BYTE* block = CommonUIBlock();
  const bool events = LoadEventMapping(driver) && !IsDPSExtensionDisabled(block, block ? kJXExpandedSize : 0);
  if (info->Reason == PROPSHEETUI_REASON_INIT) {
    if (HasXpsFeature(helper) != 1) treeView_.PrepareDeviceSettingsTree();
    if (events) RunPropertySheetHelperEvent(info, lParam, kHelperDevPropSheetInit);
  }
  if (info->Reason == PROPSHEETUI_REASON_DESTROY && events)
    RunPropertySheetHelperEvent(info, lParam, kHelperDevPropSheetDestroy);
  return OnPropertySheetReason(info, lParam, 2) > 0;
}

LONG CJXPrintUI::OnPropertySheetReason(PPROPSHEETUI_INFO info, LPARAM lParam, int kind) {
  if (!info) return -1;
  LONG result = 0;
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT:
      result = InitializePropertySheet(info, reinterpret_cast<OEMUIPSPARAM*>(info->lParamInit), kind);
      break;
    case PROPSHEETUI_REASON_GET_INFO_HEADER:
      if (auto* header = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lParam)) header->pTitle = nullptr;
      result = 1;
      break;
    case PROPSHEETUI_REASON_DESTROY:
      ReleasePropertySheet(kind);
      treeView_.heapManager().ReleaseAll();
      CloseHtmlHelp();
      result = 1;
      break;
    case PROPSHEETUI_REASON_SET_RESULT: {
      const auto* set = reinterpret_cast<const SETRESULT_INFO*>(lParam);
      result = set ? LONG(set->Result) : 0;
      break;
    }
    default: result = 0;
  }
  info->Result = ULONG_PTR(result);
  return result;
}

LONG CJXPrintUI::InitializePropertySheet(PPROPSHEETUI_INFO info, OEMUIPSPARAM* param, int kind) {
  if (!param) return -1;
  auto* copy = new (std::nothrow) OEMUIPSPARAM;
  if (!copy) return -1;
  *copy = *param;
  JXPrivateDevMode* expanded = param->pOEMDM ? ExpandPrivateArea(param->pOEMDM) : nullptr;
  copy->pOEMDM = expanded;
  delete sheetParam_;
  sheetParam_ = copy;
  delete sheetExpanded_;
  sheetExpanded_ = expanded;
  BYTE* block = SheetBlock();
  const bool velmar = block && IsVelmarProcessing(block, kJXExpandedSize);
  if (!velmar) {
    // The driver-wide switch hands the whole sheet to a helper.
    KalyPrintDriver driver(copy->hPrinter);
    std::u16string keyPath;
    if (driver.GetDriverRegistryKey(keyPath)) {
      HKEY key = nullptr;
      if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
        DWORD value = 0, size = sizeof value, type = 0;
        const bool hide = RegQueryValueExW(key, u"HideNativeUI", nullptr, &type, reinterpret_cast<LPBYTE>(&value),
                                           &size) == ERROR_SUCCESS &&
                          type == REG_DWORD && value == 1;
        RegCloseKey(key);
        if (hide) return 1;
      }
    }
  }
  PROPSHEETPAGEW* pages = nullptr;
  const int count = BuildPropertyPages(&pages, copy, kind);
  if (count < 0) return -1;
  auto* handles = static_cast<PageHandleRecord*>(treeView_.heapManager().Allocate(copy->hOEMHeap, sizeof(PageHandleRecord)));
  if (!handles) return -1;
  handles->comPropSheet = info->pfnComPropSheet;
  handles->comPropSheetHandle = info->hComPropSheet;
  handles->kind = DWORD(kind);
  JXBlock view(block, block ? kJXExpandedSize : 0);
  if (kind == 1 && block) view.SetText(JXOffset::HelpPath, 256, std::u16string(queueInfo_.helpFile).substr(0, 255));
  pagesCreated_ = pagesApplied_ = 0;
  for (int i = 0; i < count && i < 11; ++i)
    handles->pages[i] = reinterpret_cast<HANDLE>(
        info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PROPSHEETPAGEW, reinterpret_cast<LPARAM>(&pages[i]), 0));
  if (services_) services_->comPropSheet = info->hComPropSheet;
  comPropSheet_ = info->pfnComPropSheet;
  comPropSheetHandle_ = info->hComPropSheet;
  for (int i = 0; i < 11; ++i) pageHandles_[i] = i < count ? handles->pages[i] : nullptr;
  info->UserData = reinterpret_cast<ULONG_PTR>(copy);
  info->Result = 0;
  if (kind == 1 && block) {
    DWORD installing = 1;
    ReadDword(copy->hPrinter, u"InstallationComplete", &installing);
    LONG startId = view.I32(8580);
    if (installing == 0 && !velmar && view.U32(JXOffset::FirstUseMarker) == 0) {
      view.SetU32(JXOffset::FirstUseMarker, 1);
      if (startId == -1) startId = shortcutsPageShown_ ? LONG(ShortcutsTitleId()) : 832;
      view.SetI32(8580, startId);
    }
    if (startId == 6721 || startId == 4255) startId = LONG(ShortcutsTitleId());
    char16_t title[256] = {};
    if (startId == -999) LoadTitle(nullptr, 0, u"Services", title, 256);
    else if (startId > 0 && stringModule_) LoadStringForUILanguage(stringModule_, uint32_t(startId), title, 256);
    if (IsPrintProofQueue(copy->hPrinter)) LoadTitle(stringModule_, 5468, u"Settings Information", title, 256);
    int chosen = -1;
    for (int i = 0; i < count && i < 11 && title[0]; ++i)
      if (pages[i].pszTitle && std::u16string(pages[i].pszTitle) == title && handles->pages[i]) {
        chosen = i;
        break;
      }
    if (chosen >= 0 && !velmar && !nativePagesHidden_)
      info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_SET_HSTARTPAGE,
                            reinterpret_cast<LPARAM>(handles->pages[chosen]), 0);
    else {
      info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_SET_HSTARTPAGE, 0, SSP_TVPAGE);
      chosen = -1;
    }
    startPageIndex_ = chosen;
  }
  if (block && param->pOEMDM) {
    DevModeZLIB packer;
    packer.PackTo(static_cast<BYTE*>(param->pOEMDM), block);
  }
  return 1;
}

int CJXPrintUI::BuildPropertyPages(PROPSHEETPAGEW** pages, OEMUIPSPARAM* copy, int kind) {
  if (!pages || !copy) return -1;
  *pages = nullptr;
  if (kind == 2 && !CreateTabs()) return -1;
  const bool rtl = IsRightToLeftLanguage(GetUserDefaultUILanguage());
  treeView_.SetRightToLeft(rtl ? 1 : 0);
  CJXHeapManager& heap = treeView_.heapManager();
  auto fill = [&](PROPSHEETPAGEW& page, WORD ltr, WORD rtlTemplate, DLGPROC proc, PageContext* context,
                  const char16_t* title, HANDLE activation) {
    std::memset(&page, 0, sizeof page);
    page.dwSize = sizeof(PROPSHEETPAGEW);
    page.dwFlags = PSP_USETITLE;
    page.hInstance = static_cast<HINSTANCE>(copy->hModule);
    page.pszTemplate = MAKEINTRESOURCEW(rtl ? rtlTemplate : ltr);
    page.pfnDlgProc = proc;
    page.lParam = reinterpret_cast<LPARAM>(context);
    page.pszTitle = title;
    if (Valid(activation)) {
      page.dwFlags |= PSP_USEFUSIONCONTEXT;
      page.hActCtx = activation;
    }
  };
  // The preview's pictures come from the UI resource module.
  if (sheetPreview_) sheetPreview_->SetResourceModule(uiResourceModule_);
  auto context = [&](int index, void* tab) {
    PageContext& c = pageContexts_[index];
    c = PageContext{};
    c.tab = tab;
    c.treeView = &treeView_;
    c.preview = sheetPreview_;
    c.queueInfo = &queueInfo_;
    c.ui = this;
    if (index == kPagePaperQuality || index == kPageOutput) c.xmlParser = GetXmlParser();
    if (index == kPageEmbeddedAccounting || index == kPagePrintProof) c.queueInfo = nullptr;
    return &c;
  };
  if (kind == 2) {
    EnsureActivationContext(DeviceActivationContext());
    auto* page = static_cast<PROPSHEETPAGEW*>(heap.Allocate(copy->hOEMHeap, sizeof(PROPSHEETPAGEW)));
    if (!page || !aboutTab_) return -1;
    aboutTab_->SetPageParam(copy);
    aboutTab_->SetResourceModule(stringModule_);
    auto* title = static_cast<char16_t*>(heap.Allocate(copy->hOEMHeap, 256 * sizeof(char16_t)));
    if (title) LoadTitle(stringModule_, 866, u"About", title, 256);
    fill(*page, 104, 149, &CJXAboutTab::DialogProc, context(kPageAbout, aboutTab_), title,
         DeviceActivationContext());
    *pages = page;
    return 1;
  }
  EnsureActivationContext(DocumentActivationContext());
  BYTE* block = copy == sheetParam_ ? SheetBlock() : nullptr;
  if (!block) return -1;
  IJXCoreUIHelper* helper = treeView_.coreHelper();
  HANDLE printer = copy->hPrinter;
  const bool simplified = HasFeature(helper, u"JXSimplifiedUI");
  bool docUISUI = HasFeature(helper, u"JXDocUISUI");
  const bool printProof = IsPrintProofQueue(printer);
  const int32_t productClass = treeView_.GetProductClass();
  const bool outputWanted = treeView_.IsOutputTabNeeded(helper, productClass);
  const bool embeddedAccounting = treeView_.IsEmbeddedJobAccountingInstalled();
  // The services page: the administrator may switch it off for the queue.
  char setting[256] = {};
  bool services = true;
  {
    DWORD type = 0, needed = 0;
    char16_t text[64] = {};
    if (GetPrinterDataExW(printer, u"DMCDriverData\\Printing\\OptItems", u"ServicesTab", &type,
                          reinterpret_cast<LPBYTE>(text), sizeof text - sizeof(char16_t), &needed) == ERROR_SUCCESS &&
        Upper(text) == u"FALSE")
      services = false;
  }
  if (services) services = DecideServicesPage(copy, setting, sizeof setting) != FALSE;
  if (printProof && treeView_.knownPdlType() == int32_t(PDL_PS)) docUISUI = false;
  const bool normalUI = (!simplified && !printProof) || docUISUI;

  struct Row {
    int type;  // the engine's page type; -1 always first
    int index;
    void* tab;
    WORD ltr, rtlTemplate;
    uint32_t titleId;
    const char16_t* english;
    bool wanted;
  };
  CJXTabPage* shortcuts = shortcutsTab_ ? static_cast<CJXTabPage*>(shortcutsTab_) : simplifiedShortcutsTab_;
  const bool jobStorage = [&] {
    BYTE* data = nullptr;
    DWORD size = 0, type = 0;
    DWORD passwordType = 0;
    if (CJXUtility::ReadBidiCacheValue(printer, u"PC_ENCRYPTION_PASSWORD_TYPE", &data, &size, &type) && data &&
        size >= 4)
      std::memcpy(&passwordType, data, 4);
    delete[] data;
    return passwordType == 2 || passwordType == 3 || IsJobStorageActive(block, kJXExpandedSize);
  }();
  // Without the driver's own print processor (RAW or the system's EMF
  // path) the Effects page has nothing to act on; the engine's positions
  // count it the same way, and learn whether the Output page is there.
  const DWORD spoolPath = treeView_.workingSettings().View().U32(JXOffset::JobPath);
  const bool effectsWanted = normalUI && spoolPath != 1 && spoolPath != 2;
  treeView_.outputPagePresent = outputWanted && normalUI;
  std::vector<Row> rows = {
      {14, kPageEmbeddedAccounting, ejaTab_, 1075, 2020, 7707, u"Job Accounting", embeddedAccounting},
      {-1, kPagePrintProof, pirraTab_, 1020, 1021, 5468, u"Settings Information", printProof},
      {5, kPageFinishing, finishingPage_, 110, 169, 813, u"Finishing", normalUI},
      {3, kPageJobStorage, jobStorageTab_, 198, 200, 173, u"Job Storage", jobStorage && !printProof},
      {6, kPageEffects, effectsPage_, 106, 171, 812, u"Effects", effectsWanted},
      {4, kPageOutput, outputTab_, 381, 385, 4029, u"Output", outputWanted && normalUI},
      {7, kPagePaperQuality, paperTab_, 117, 1078, 832, u"Paper/Quality", normalUI},
      {1, kPageColor, colorTab_, WORD(simplified ? 330 : 101), WORD(simplified ? 1081 : 175), 798, u"Color",
       ColorPageWanted(copy)},
      {9, kPageShortcuts, shortcuts, WORD(shortcutsTab_ ? 393 : 328), WORD(shortcutsTab_ ? 394 : 1080),
       ShortcutsTitleId(), u"Printing Shortcuts", !printProof && shortcutsPageShown_ && shortcuts != nullptr},
  };
  if (printProof && treeView_.knownPdlType() == int32_t(PDL_PS))
    for (Row& r : rows) r.wanted = r.index == kPagePrintProof;
  if (simplified && !docUISUI && !printProof) {
    // Simplified UI: the shortcuts, colour and the pages the GPD keeps.
    for (Row& r : rows)
      if (r.index == kPageFinishing || r.index == kPageEffects || r.index == kPagePaperQuality ||
          r.index == kPageOutput)
        r.wanted = false;
  }
  // Pages in the engine's order; a page that cannot be built is left out, so
  // no page without a dialog procedure reaches the sheet.
  std::stable_sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
    const int pa = a.type < 0 ? -1 : treeView_.GetPropertyPageIndex(a.type);
    const int pb = b.type < 0 ? -1 : treeView_.GetPropertyPageIndex(b.type);
    return pa < pb;
  });
  std::vector<const Row*> chosen;
  for (const Row& r : rows)
    if (r.wanted && r.tab) chosen.push_back(&r);
  const size_t total = chosen.size() + (services ? 1 : 0);
  auto* array = static_cast<PROPSHEETPAGEW*>(
      heap.Allocate(copy->hOEMHeap, DWORD(std::max<size_t>(total, 1) * sizeof(PROPSHEETPAGEW))));
  if (!array) return -1;
  int count = 0;
  const int servicesAt = treeView_.GetPropertyPageIndex(10);
  bool servicesAdded = !services;
  for (const Row* r : chosen) {
    if (!servicesAdded && treeView_.GetPropertyPageIndex(r->type) > servicesAt && r->type >= 0) {
      if (BindServicesPage(&array[count], setting, copy)) ++count;
      servicesAdded = true;
    }
    auto* tab = static_cast<CJXTabPage*>(r->tab);
    tab->SetPageParam(copy);
    tab->SetResourceModule(stringModule_);
    tab->pageIndex = count;
    if (r->index == kPageShortcuts && tab->title[0] == 0)
      LoadTitle(stringModule_, r->titleId, r->english, tab->title, CJXTabPage::kTitleChars);
    else if (r->index != kPageShortcuts)
      LoadTitle(stringModule_, r->titleId, r->english, tab->title, CJXTabPage::kTitleChars);
    // Tabs with pages of their own use their procedure; the others show
    // their template and take part in the commit.
    DLGPROC proc = r->index == kPagePaperQuality ? &CJXPaperMediaTab::DialogProc : CommitOnlyPageProc;
    if (r->index == kPagePrintProof) proc = &CJXPirraTab::DialogProc;
    if (r->index == kPageColor) proc = &CJXColorTab::DialogProc;
    if (r->index == kPageEffects) proc = &CJXEffectsTab::DialogProc;
    if (r->index == kPageFinishing) proc = &CJXFinishingTab::DialogProc;
    PageContext* pageContext = context(r->index, tab);
    // The stored watermark speaks the user's language and, for the date and
    // time, shows the moment the sheet opens.
    if (r->index == kPageEffects && effectsPage_) effectsPage_->LocalizeWatermarkSettings(pageContext);
    if (r->index == kPageOutput) proc = &CJXOutputTab::DialogProc;
    if (r->index == kPageJobStorage) proc = &CJXDestinationTab::PageProc;
    if (r->index == kPageEmbeddedAccounting) proc = &CJXEJATab::PageProc;
    if (r->index == kPageShortcuts && tab == simplifiedShortcutsTab_) {
      proc = &CJXDocUISUITab::DialogProc;
      DWORD installing = 0;
      if (ReadDword(printer, u"InstallationComplete", &installing) && installing == 1)
        simplifiedShortcutsTab_->MatchCurrentShortcut(pageContext);
    }
    if (r->index == kPageShortcuts && shortcutsTab_ && tab == shortcutsTab_) {
      proc = &CJXDocUITab::DialogProc;
      // During an installation the stored settings are checked against the
      // first shortcut before the page exists.
      DWORD installing = 0;
      if (ReadDword(printer, u"InstallationComplete", &installing) && installing == 1)
        shortcutsTab_->MatchCurrentShortcut(pageContext);
    }
    fill(array[count], r->ltr, r->rtlTemplate, proc, pageContext, tab->title, DocumentActivationContext());
    ++count;
    if (r->index == kPageColor) context(kPageAccounting, accountingTab_);
  }
  if (!servicesAdded && BindServicesPage(&array[count], setting, copy)) ++count;
  *pages = array;
  return count;
}

bool CJXPrintUI::ColorPageWanted(OEMUIPSPARAM* copy) {
  if (!copy || !colorTab_) return false;
  HANDLE printer = copy->hPrinter;
  JXBlock block(SheetBlock(), SheetBlock() ? kJXExpandedSize : 0);
  if (IsQuessaPrinter(printer)) {
    // A selection queue follows the managed policy that takes colour away:
    // the low half disables the page's colour choices, the high half alone
    // lets the job print in colour again.
    PrintPolicyHelper policies(printer);
    DWORD policy = 0;
    const bool read = policies.GetPolicyDwordById(QuesDisableColor, &policy);
    if ((read && (policy & 0xFFFF) != 0) || treeView_.colorDisabledByPolicy()) colorTab_->colorLocked = 1;
    else if (treeView_.grayscaleForced()) block.SetU32(JXOffset::PrintInGrayscale, 1);
    else if (read && (policy >> 16) != 0) block.SetU32(JXOffset::PrintInGrayscale, 0);
  }
  // The colour mode the description states (0 when it states none).
  const DWORD capability = block.U32(treefield::kColorModeIndex);
  return (capability == 0 || capability == 2) && treeView_.IsColorDevice() && !IsPrintProofQueue(printer);
}

BOOL CJXPrintUI::DecideServicesPage(OEMUIPSPARAM* copy, char* setting, DWORD settingSize) {
  if (!copy || !setting || !driverUI_) return FALSE;
  HANDLE printer = copy->hPrinter;
  DWORD installing = 1;
  if (!ReadDword(printer, u"InstallationComplete", &installing) || installing != 0) return FALSE;
  // The whole buffer is offered: a longer module name must not hide the page.
  DWORD needed = 0, options = 0;
  std::memset(setting, 0, settingSize);
  if (FAILED(driverUI_->DrvGetDriverSetting(copy->poemuiobj, "PSAlignmentFile", setting, settingSize - 1, &needed,
                                            &options)) ||
      !setting[0])
    return FALSE;
  std::u16string wide;
  for (const char* c = setting; *c; ++c) wide += char16_t(static_cast<unsigned char>(*c));
  if (!IsDependentFile(printer, wide.c_str())) return FALSE;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Morvane-Tessaly\\JX Print Settings", 0, KEY_READ, &key) ==
      ERROR_SUCCESS) {
    DWORD value = 1, size = sizeof value, type = 0;
    const bool read = RegQueryValueExW(key, u"ServicesTab", nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size) ==
                      ERROR_SUCCESS;
    RegCloseKey(key);
    if (read && value != 1) return FALSE;
  }
  PrintPolicyHelper policies(printer);
  DWORD policy = 0;
  if (policies.GetPolicyDword(u"QuesServicesTab", &policy) && (policy & 0xFFFF) == 0) return FALSE;
  IJXCoreUIHelper* helper = treeView_.coreHelper();
  if (HasFeature(helper, u"JXTarvix")) return TRUE;
  std::vector<std::u16string> list;
  if (!Keywords(helper, u"PSServicesOption", &list)) return TRUE;
  if (list.empty()) return FALSE;
  // Without a device web server the toolbox and the file markers alone do
  // not make a page.
  BYTE* data = nullptr;
  DWORD size = 0, type = 0;
  const bool ews = CJXUtility::ReadBidiCacheValue(printer, u"EWSAddress", &data, &size, &type) && size > 2;
  delete[] data;
  bool toolbox = false;
  for (const std::u16string& option : list) {
    toolbox = toolbox || option == u"LaunchToolBox";
    if (option == u"LaunchToolBox" || option == u"JXServiceFileNameEnd") continue;
    if (!ews && (option == u"EmbeddedServer" || Upper(option.substr(0, 19)) == u"JXCOLORUSAGELOGFILE")) continue;
    return TRUE;
  }
  // The toolbox alone makes a page where it is registered on this machine.
  return toolbox && IsToolboxRegistered(printer) ? TRUE : FALSE;
}

BOOL CJXPrintUI::BindServicesPage(PROPSHEETPAGEW* page, const char* setting, OEMUIPSPARAM* copy) {
  if (!page || !setting || !copy) return FALSE;
  ReleaseServicesBinding();
  services_ = new (std::nothrow) ServicesBinding;
  if (!services_) return FALSE;
  services_->library = new (std::nothrow) ComponentLibrary;
  if (!services_->library) return FALSE;
  services_->library->Initialize(copy->pPrinterName, setting);
  FARPROC init = nullptr;
  if (services_->library->IsValid()) {
    init = services_->library->GetProcAddress("ServicesInit");
    services_->deInit = services_->library->GetProcAddress("ServicesDeInit");
  }
  std::memset(page, 0, sizeof *page);
  page->dwSize = sizeof(PROPSHEETPAGEW);
  page->dwFlags = PSP_USEICONID;
  if (!init || !services_->deInit) return FALSE;
  HINSTANCE instance = nullptr;
  DLGPROC proc = nullptr;
  LPARAM lParam = 0;
  const void* templateOut = nullptr;
  const DWORD ok = reinterpret_cast<ServicesInitFn>(init)(services_->library, copy, treeView_.coreHelper(), driverUI_,
                                                          &instance, &proc, &lParam, &templateOut);
  page->hInstance = instance;
  page->pfnDlgProc = proc;
  page->lParam = lParam;
  page->dwFlags |= PSP_USETITLE;
  page->pszTemplate = MAKEINTRESOURCEW(treeView_.rightToLeft() ? 409 : 206);
  services_->pageParam = lParam;
  auto* title = static_cast<char16_t*>(treeView_.heapManager().Allocate(copy->hOEMHeap, 512));
  if (title) LoadTitle(stringModule_, 3322, u"Services", title, 256);
  page->pszTitle = title;
  // A page the module gave no procedure would be an empty page: left out.
  return ok != 0 && proc != nullptr;
}

void CJXPrintUI::ReleaseServicesBinding() {
  if (!services_) return;
  if (services_->deInit) reinterpret_cast<ServicesDeInitFn>(services_->deInit)(services_->pageParam);
  if (services_->library) services_->library->Unload();
  delete services_->library;
  delete services_;
  services_ = nullptr;
}

void CJXPrintUI::ReleasePropertySheet(int kind) {
  queueInfo_.FreeLists();
  if (kind == 1) treeView_.FreeTintoraOptionStateList();
  if (paperTab_) paperTab_->ReleaseImages();
  if (kind == 1) ReleaseServicesBinding();
  if (heapBlock_ && heap_) HeapFree(heap_, 0, heapBlock_);
  heapBlock_ = nullptr;
  heap_ = nullptr;
  optionHelp_.pHelpFile = nullptr;
}
