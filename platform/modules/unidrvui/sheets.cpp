// The document and device sheets of the UI core: the driver's items from
// the description file, the plug-in's items and pages, and what OK keeps.
#include <cstring>

#include "platform/text.h"
#include "ui_core.h"
#include "win32/memory.h"

namespace unidrvui {
namespace {

BYTE DmPubOf(platform::UnidrvPersonality p, const std::string& keyword) {
  using F = platform::GpdStandardFeature;
  const std::pair<F, BYTE> ids[] = {{F::PaperSize, DMPUB_FORMNAME},     {F::InputSlot, DMPUB_DEFSOURCE},
                                    {F::Duplex, DMPUB_DUPLEX},          {F::Orientation, DMPUB_ORIENTATION},
                                    {F::Resolution, DMPUB_PRINTQUALITY}, {F::ColorMode, DMPUB_COLOR},
                                    {F::MediaType, DMPUB_MEDIATYPE},    {F::OutputBin, DMPUB_OUTPUTBIN},
                                    {F::Collate, DMPUB_COPIES_COLLATE}};
  for (auto& [f, id] : ids)
    if (keyword == platform::StandardFeatureKeyword(p, f)) return id;
  return DMPUB_NONE;
}

std::u16string Display(const std::u16string& name, const std::string& keyword) {
  return name.empty() ? platform::FromUtf8(keyword) : name;
}

LPWSTR Keep(ItemTree& t, std::u16string text) {
  t.texts.push_back(std::make_unique<std::u16string>(std::move(text)));
  return t.texts.back()->data();
}

// One list item over a feature's options (or the forms for a tray).
OPTITEM ListItem(ItemTree& t, const std::u16string& name, const std::vector<std::u16string>& choices, LONG sel,
                 const std::string& keyword, WORD identifier, BYTE dmPub) {
  auto params = std::make_unique<std::vector<OPTPARAM>>();
  for (const auto& c : choices) params->push_back(OPTPARAM{OPTPARAM_CBSIZE, 0, 0, Keep(t, c), 0, 0, {}});
  auto type = std::make_unique<OPTTYPE>();
  *type = OPTTYPE{OPTTYPE_CBSIZE, TVOT_LISTBOX, 0, WORD(params->size()), 0, params->data(), 0, {}, {}};
  t.keywords.push_back(keyword);
  auto data = std::make_unique<USERDATA>();
  *data = USERDATA{USERDATA_CBSIZE, 0, t.keywords.back().data(), nullptr, 0, identifier, nullptr, {}};
  OPTITEM item{};
  item.cbSize = OPTITEM_CBSIZE;
  item.Level = 2;
  item.Flags = OPTIF_CALLBACK;
  item.UserData = reinterpret_cast<ULONG_PTR>(data.get());
  item.pName = Keep(t, name);
  item.Sel = sel;
  item.pOptType = type.get();
  item.DMPubID = dmPub;
  t.params.push_back(std::move(params));
  t.types.push_back(std::move(type));
  t.userData.push_back(std::move(data));
  return item;
}

// A feature the description marks "*ConcealFromUI?: TRUE" is the driver's
// own state, not a choice: its item is there for the plug-in but hidden.
OPTITEM Concealable(const platform::GpdFeature& f, OPTITEM item) {
  auto it = f.attributes.find("ConcealFromUI?");
  if (it != f.attributes.end() && platform::EqualsNoCase(platform::FromUtf8(it->second), u"TRUE"))
    item.Flags |= OPTIF_HIDE;
  return item;
}

OPTITEM Header(ItemTree& t, const std::u16string& name) {
  OPTITEM item{};
  item.cbSize = OPTITEM_CBSIZE;
  item.Level = 1;
  item.pName = Keep(t, name);
  return item;
}

LONG IndexOf(const platform::GpdFeature& f, const std::string& option) {
  for (size_t i = 0; i < f.options.size(); ++i)
    if (f.options[i].keyword == option) return LONG(i);
  return 0;
}

// ---- One sheet ----
struct PluginPages {
  OEMUIPSPARAM param;
  struct Sheet* sheet;
};

struct Sheet {
  bool device = false;
  std::unique_ptr<UiCore> core;
  DOCUMENTPROPERTYHEADER* doc = nullptr;
  DEVICEPROPERTYHEADER* dev = nullptr;
  std::vector<BYTE> working;
  platform::GpdSelections printerSelections;
  std::vector<std::u16string> trayForms;  // the form chosen for each tray
  ItemTree tree;
  HANDLE heap = nullptr;
  OEMCUIPPARAM cuip{};
  COMPROPSHEETUI cps{};
  PluginPages pages{};
  std::u16string title;
  ~Sheet() {
    if (heap) HeapDestroy(heap);
  }
};

constexpr const char16_t* kTrayFormValue = u"TrayFormTable";

const platform::GpdFeature* Standard(const UiCore& core, platform::GpdStandardFeature feature) {
  return core.gpd().FindFeature(platform::StandardFeatureKeyword(core.personality(), feature));
}
const platform::GpdFeature* Trays(const UiCore& core) {
  return core.gpd().FindFeature(platform::StandardFeatureKeyword(core.personality(),
                                                                 platform::GpdStandardFeature::InputSlot));
}
const platform::GpdFeature* Forms(const UiCore& core) {
  return core.gpd().FindFeature(platform::StandardFeatureKeyword(core.personality(),
                                                                 platform::GpdStandardFeature::PaperSize));
}

// TrayFormTable: for each tray its display name, the form's name, and four
// bytes (a one-character marker string); the PostScript personality starts
// the value with one character and ends each record after the form with the
// same four bytes.
std::vector<char16_t> EncodeTrayForms(const UiCore& core, const std::vector<std::u16string>& trays,
                                      const std::vector<std::u16string>& forms) {
  std::vector<char16_t> out;
  bool ps = core.personality() == platform::UnidrvPersonality::PostScript;
  if (ps) out.push_back(char16_t(trays.size()));
  for (size_t i = 0; i < trays.size(); ++i) {
    out.insert(out.end(), trays[i].begin(), trays[i].end());
    out.push_back(0);
    out.insert(out.end(), forms[i].begin(), forms[i].end());
    out.push_back(0);
    out.push_back(u'1');
    out.push_back(0);
  }
  out.push_back(0);
  return out;
}

std::vector<std::pair<std::u16string, std::u16string>> DecodeTrayForms(const UiCore& core,
                                                                        const std::vector<char16_t>& v) {
  std::vector<std::pair<std::u16string, std::u16string>> out;
  size_t i = core.personality() == platform::UnidrvPersonality::PostScript ? 1 : 0;
  auto next = [&](std::u16string* s) {
    s->clear();
    while (i < v.size() && v[i]) s->push_back(v[i++]);
    if (i >= v.size()) return false;
    ++i;
    return true;
  };
  while (i < v.size() && v[i]) {
    std::u16string tray, form, marker;
    if (!next(&tray) || !next(&form)) break;
    if (i + 2 > v.size()) break;
    i += 2;  // the marker
    out.emplace_back(tray, form);
  }
  return out;
}

LONG CALLBACK PluginSheetThunk(PPROPSHEETUI_INFO info, LPARAM lParam) {
  auto* pages = reinterpret_cast<PluginPages*>(info ? info->lParamInit : 0);
  if (!pages || !pages->sheet || !pages->sheet->core->ui()) return -1;
  try {
    IPrintOemUI* ui = pages->sheet->core->ui();
    HRESULT hr = pages->sheet->device ? ui->DevicePropertySheets(info, lParam) : ui->DocumentPropertySheets(info, lParam);
    return SUCCEEDED(hr) ? 1 : -1;
  } catch (...) {
    return -1;
  }
}

// The font installer: a frame dialog of the core, owner of whatever the
// plug-in's FontInstallerDlgProc shows. The plug-in is called once, at
// WM_INITDIALOG, with the parameter record that says whether it may change
// the printer's fonts; it runs its own dialog to the end inside that call.
// No later message reaches it: a plug-in may read any lParam as that record.
constexpr WORD kFontInstallerItem = 2;

struct alignas(4) DialogTemplate {
  DLGTEMPLATE header;
  WORD menu, cls, title;
};
const DialogTemplate kFontDialog = {{WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 0, 0, 240, 160}, 0, 0, 0};

struct FontInstaller {
  Sheet* sheet;
  OEMFONTINSTPARAM param;
};

INT_PTR CALLBACK FontInstallerProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  try {
    if (msg == WM_INITDIALOG) {
      auto* f = reinterpret_cast<FontInstaller*>(lp);
      HRESULT hr = f->sheet->core->ui()->FontInstallerDlgProc(dlg, msg, wp, reinterpret_cast<LPARAM>(&f->param));
      // E_NOTIMPL: the plug-in installs no fonts.
      EndDialog(dlg, hr == S_OK ? IDOK : IDCANCEL);
      return TRUE;
    }
    return FALSE;
  } catch (...) {
    return FALSE;
  }
}

void RunFontInstaller(Sheet& s, HWND owner) {
  FontInstaller f{&s, {}};
  f.param.cbSize = sizeof f.param;
  f.param.hPrinter = s.core->printer();
  f.param.hModule = s.core->pluginModule();
  f.param.hHeap = s.heap;
  f.param.dwFlags = s.dev && (s.dev->Flags & DPS_NOPERMISSION) ? 0 : FG_CANCHANGE;
  DialogBoxIndirectParamW(nullptr, &kFontDialog.header, owner, FontInstallerProc, reinterpret_cast<LPARAM>(&f));
}

// Moves what the tree shows into the sheet's state: the document's
// DEVMODE, or the printer's options and tray forms.
void TakeAll(Sheet& s) {
  for (DWORD i = 0; i < s.tree.driverCount; ++i) {
    OPTITEM& item = s.tree.items[i];
    auto* data = reinterpret_cast<USERDATA*>(item.UserData);
    if (IsCopiesItem(s.tree, item) || IsNupItem(s.tree, item)) s.core->TakeItem(item);
    if (!data || !data->pKeyWordName || data->wItemIdentifier == kFontInstallerItem) continue;
    if (s.device && data->wItemIdentifier == 1) {
      const platform::GpdFeature* forms = Forms(*s.core);
      size_t tray = data->dwItemID;
      if (forms && tray < s.trayForms.size() && item.Sel >= 0 && size_t(item.Sel) < forms->options.size())
        s.trayForms[tray] = Display(forms->options[size_t(item.Sel)].displayName, forms->options[size_t(item.Sel)].keyword);
      continue;
    }
    s.core->TakeItem(item);
  }
}

bool Commit(Sheet& s) {
  if (!s.device) {
    // The caller's DEVMODE takes the result only now, when the person said OK.
    if (s.doc && s.doc->pdmOut && s.doc->cbOut >= s.working.size())
      std::memcpy(s.doc->pdmOut, s.working.data(), s.working.size());
    return true;
  }
  if (s.dev && (s.dev->Flags & DPS_NOPERMISSION)) return true;
  bool ok = s.core->WritePrinterSelections(s.printerSelections);
  const platform::GpdFeature* trays = Trays(*s.core);
  if (trays) {
    std::vector<std::u16string> names;
    for (const auto& o : trays->options) names.push_back(Display(o.displayName, o.keyword));
    std::vector<char16_t> value = EncodeTrayForms(*s.core, names, s.trayForms);
    ok = SetPrinterDataW(s.core->printer(), kTrayFormValue, REG_MULTI_SZ, reinterpret_cast<LPBYTE>(value.data()),
                         DWORD(value.size() * sizeof(char16_t))) == ERROR_SUCCESS && ok;
  }
  return ok;
}

LONG CALLBACK TreeCallback(PCPSUICBPARAM p) {
  auto* s = reinterpret_cast<Sheet*>(p->UserData);
  if (!s) return CPSUICB_ACTION_NONE;
  LONG action = CPSUICB_ACTION_NONE;
  try {
    // The core's own work first.
    if (p->Reason == CPSUICB_REASON_SEL_CHANGED && p->pCurItem && s->core->FeatureOf(*p->pCurItem)) {
      s->core->TakeItem(*p->pCurItem);
      s->core->UpdateOverlays();
      action = CPSUICB_ACTION_OPTIF_CHANGED;
    }
    if ((p->Reason == CPSUICB_REASON_SEL_CHANGED || p->Reason == CPSUICB_REASON_ECB_CHANGED) && p->pCurItem &&
        (IsCopiesItem(s->tree, *p->pCurItem) || IsNupItem(s->tree, *p->pCurItem)))
      s->core->TakeItem(*p->pCurItem);
    if (p->Reason == CPSUICB_REASON_APPLYNOW) TakeAll(*s);
    if (p->Reason == CPSUICB_REASON_PUSHBUTTON && p->pCurItem && s->core->FeatureOf(*p->pCurItem) &&
        reinterpret_cast<USERDATA*>(p->pCurItem->UserData)->wItemIdentifier == kFontInstallerItem) {
      RunFontInstaller(*s, p->hDlg);
      return CPSUICB_ACTION_NONE;
    }
    auto plugin = reinterpret_cast<OEMCUIPCALLBACK>(s->cuip.OEMCUIPCallback);
    if (plugin) {
      s->cuip.pPublicDM = reinterpret_cast<PDEVMODEW>(s->working.data());
      s->cuip.pOEMDM = s->core->PluginArea(s->working);
      LONG answer = plugin(p, &s->cuip);
      if (answer != CPSUICB_ACTION_NONE) action = answer;
    }
    if (p->Reason == CPSUICB_REASON_APPLYNOW && action == CPSUICB_ACTION_NONE) action = CPSUICB_ACTION_ITEMS_APPLIED;
  } catch (...) {
  }
  return action;
}

void BuildDocumentItems(Sheet& s) {
  UiCore& core = *s.core;
  platform::GpdSelections current = core.Selections(s.working);
  s.tree.keywords.reserve(core.gpd().Features().size() + 1);
  s.tree.items.push_back(Header(s.tree, u"Document Options"));
  s.tree.items.push_back(CopiesItem(s.tree, *reinterpret_cast<const DEVMODEW*>(s.working.data()),
                                    Standard(core, platform::GpdStandardFeature::Collate) != nullptr));
  for (const platform::GpdFeature& f : core.gpd().Features()) {
    if (core.IsPrinterFeature(f)) continue;
    std::vector<std::u16string> choices;
    for (const auto& o : f.options) choices.push_back(Display(o.displayName, o.keyword));
    s.tree.items.push_back(Concealable(f, ListItem(s.tree, Display(f.displayName, f.keyword), choices,
                                                   IndexOf(f, current[f.keyword]), f.keyword, 0,
                                                   DmPubOf(core.personality(), f.keyword))));
  }
  s.tree.items.push_back(NupItem(s.tree, platform::ReadCoreNupOption(s.working.data(), s.working.size(), core.gpd(),
                                                                     core.personality())));
}

void BuildDeviceItems(Sheet& s) {
  UiCore& core = *s.core;
  const platform::GpdFeature* trays = Trays(core);
  const platform::GpdFeature* forms = Forms(core);
  s.tree.keywords.reserve(core.gpd().Features().size() + (trays ? trays->options.size() : 0) + 2);
  DWORD type = 0, need = 0;
  GetPrinterDataW(core.printer(), kTrayFormValue, &type, nullptr, 0, &need);
  std::vector<char16_t> table(need / sizeof(char16_t));
  if (need) GetPrinterDataW(core.printer(), kTrayFormValue, &type, reinterpret_cast<LPBYTE>(table.data()), need, &need);
  auto recorded = DecodeTrayForms(core, table);
  if (trays && forms) {
    s.tree.items.push_back(Header(s.tree, u"Form To Tray Assignment"));
    std::vector<std::u16string> choices;
    for (const auto& o : forms->options) choices.push_back(Display(o.displayName, o.keyword));
    for (size_t i = 0; i < trays->options.size(); ++i) {
      std::u16string name = Display(trays->options[i].displayName, trays->options[i].keyword);
      LONG sel = 0;
      for (const auto& [tray, form] : recorded)
        if (tray == name)
          for (size_t k = 0; k < choices.size(); ++k)
            if (choices[k] == form) sel = LONG(k);
      s.trayForms.push_back(choices.empty() ? u"" : choices[size_t(sel)]);
      OPTITEM item = ListItem(s.tree, name, choices, sel, trays->options[i].keyword, 1, DMPUB_NONE);
      reinterpret_cast<USERDATA*>(item.UserData)->dwItemID = i;
      s.tree.items.push_back(item);
    }
  }
  if (core.ui()) {
    // The plug-in's font installer, behind a push button.
    OPTITEM fonts = ListItem(s.tree, u"Font Installer", {u"Install Fonts..."}, 0, "FontInstaller",
                             kFontInstallerItem, DMPUB_NONE);
    fonts.Level = 1;
    fonts.pOptType->Type = TVOT_PUSHBUTTON;
    fonts.pOptType->Style = PUSHBUTTON_TYPE_CALLBACK;
    s.tree.items.push_back(fonts);
  }
  s.tree.items.push_back(Header(s.tree, u"Installable Options"));
  for (const platform::GpdFeature& f : core.gpd().Features()) {
    if (!core.IsPrinterFeature(f)) continue;
    std::vector<std::u16string> choices;
    for (const auto& o : f.options) choices.push_back(Display(o.displayName, o.keyword));
    s.tree.items.push_back(Concealable(f, ListItem(s.tree, Display(f.displayName, f.keyword), choices,
                                                   IndexOf(f, s.printerSelections[f.keyword]), f.keyword, 0,
                                                   DMPUB_NONE)));
  }
}

LONG InitSheet(PPROPSHEETUI_INFO info, bool device) {
  auto sheet = std::make_unique<Sheet>();
  Sheet& s = *sheet;
  s.device = device;
  HANDLE printer = nullptr;
  LPWSTR name = nullptr;
  if (device) {
    s.dev = reinterpret_cast<DEVICEPROPERTYHEADER*>(info->lParamInit);
    if (!s.dev) return -1;
    printer = s.dev->hPrinter;
    name = s.dev->pszPrinterName;
  } else {
    s.doc = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(info->lParamInit);
    if (!s.doc) return -1;
    printer = s.doc->hPrinter;
    name = s.doc->pszPrinterName;
  }
  s.core = UiCore::Open(printer, name);
  if (!s.core) return -1;
  UiCore& core = *s.core;
  s.working = device ? core.DefaultDevmode() : core.MergedDevmode(s.doc->pdmIn);
  s.printerSelections = core.printerSelections();
  core.working = &s.working;
  core.tree = &s.tree;
  core.deviceTree = device;
  if (device) core.deviceSelections = &s.printerSelections;
  if (device)
    BuildDeviceItems(s);
  else
    BuildDocumentItems(s);
  s.tree.driverCount = DWORD(s.tree.items.size());

  s.heap = HeapCreate(0, 0, 0);
  s.cuip.cbSize = sizeof s.cuip;
  s.cuip.poemuiobj = core.uiobj();
  s.cuip.hPrinter = core.printer();
  s.cuip.pPrinterName = const_cast<PWSTR>(core.name().c_str());
  s.cuip.hModule = core.pluginModule();
  s.cuip.hOEMHeap = s.heap;
  s.cuip.pPublicDM = reinterpret_cast<PDEVMODEW>(s.working.data());
  s.cuip.pOEMDM = core.PluginArea(s.working);
  s.cuip.dwFlags = device ? (s.dev->Flags & DPS_NOPERMISSION ? DPS_NOPERMISSION : 0) : s.doc->fMode;
  DWORD mode = device ? OEMCUIP_PRNPROP : OEMCUIP_DOCPROP;
  if (core.ui()) {
    // First the count of the plug-in's items, then the items themselves.
    s.cuip.pDrvOptItems = s.tree.items.data();
    s.cuip.cDrvOptItems = s.tree.driverCount;
    HRESULT hr = core.ui()->CommonUIProp(mode, &s.cuip);
    if (SUCCEEDED(hr)) {
      // The second call comes also when the plug-in adds no item: it is the
      // plug-in's chance to prepare the tree it was told about.
      DWORD count = s.cuip.cOEMOptItems;
      OPTITEM blank{};
      blank.cbSize = OPTITEM_CBSIZE;
      s.tree.items.resize(s.tree.driverCount + count, blank);
      s.tree.items.reserve(s.tree.items.size() + 1);
      s.cuip.pDrvOptItems = s.tree.items.data();
      s.cuip.pOEMOptItems = s.tree.items.data() + s.tree.driverCount;
      hr = core.ui()->CommonUIProp(mode, &s.cuip);
      if (FAILED(hr)) {
        s.tree.items.resize(s.tree.driverCount);
        s.cuip.pOEMOptItems = nullptr;
        s.cuip.cOEMOptItems = 0;
      }
    } else {
      s.cuip.cOEMOptItems = 0;
    }
  }
  core.UpdateOverlays();

  s.cps.cbSize = sizeof s.cps;
  s.cps.pCallerName = device ? const_cast<LPWSTR>(u"Device Settings") : const_cast<LPWSTR>(u"Advanced");
  s.cps.UserData = reinterpret_cast<ULONG_PTR>(&s);
  s.cps.pfnCallBack = TreeCallback;
  s.cps.pOptItem = s.tree.items.data();
  s.cps.cOptItem = WORD(s.tree.items.size());
  s.cps.pDlgPage = device ? CPSUI_PDLGPAGE_PRINTERPROP : CPSUI_PDLGPAGE_ADVDOCPROP;

  s.pages.param.cbSize = OEMUIPSPARAM_CBSIZE;
  s.pages.param.poemuiobj = core.uiobj();
  s.pages.param.hPrinter = core.printer();
  s.pages.param.pPrinterName = const_cast<PWSTR>(core.name().c_str());
  s.pages.param.hModule = core.pluginModule();
  s.pages.param.hOEMHeap = s.heap;
  s.pages.param.pPublicDM = reinterpret_cast<PDEVMODEW>(s.working.data());
  s.pages.param.pOEMDM = core.PluginArea(s.working);
  s.pages.param.dwFlags = s.cuip.dwFlags;
  s.pages.sheet = &s;

  auto fn = info->pfnComPropSheet;
  if (device) {
    // Device Settings, then the plug-in's pages.
    if (!fn(info->hComPropSheet, CPSFUNC_ADD_PCOMPROPSHEETUIW, (LPARAM)&s.cps, 0)) return -1;
    if (core.ui()) fn(info->hComPropSheet, CPSFUNC_ADD_PFNPROPSHEETUIW, (LPARAM)PluginSheetThunk, (LPARAM)&s.pages);
  } else {
    // The plug-in's pages in the order it adds them, the Advanced page last.
    if (core.ui()) fn(info->hComPropSheet, CPSFUNC_ADD_PFNPROPSHEETUIW, (LPARAM)PluginSheetThunk, (LPARAM)&s.pages);
    if (!fn(info->hComPropSheet, CPSFUNC_ADD_PCOMPROPSHEETUIW, (LPARAM)&s.cps, 0)) return -1;
  }
  s.title = core.name();
  info->UserData = reinterpret_cast<ULONG_PTR>(sheet.release());
  return 1;
}

LONG SheetCall(PPROPSHEETUI_INFO info, LPARAM lParam, bool device) {
  if (!info) return -1;
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: return InitSheet(info, device);
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
      auto* s = reinterpret_cast<Sheet*>(info->UserData);
      auto* header = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lParam);
      if (!s || !header) return -1;
      header->pTitle = s->title.data();
      header->Flags = device ? PSUIHDRF_PROPTITLE : (PSUIHDRF_DEFTITLE | PSUIHDRF_NOAPPLYNOW);
      return 1;
    }
    case PROPSHEETUI_REASON_SET_RESULT: {
      auto* r = reinterpret_cast<SETRESULT_INFO*>(lParam);
      if (r) info->Result = ULONG_PTR(r->Result);
      return 1;
    }
    case PROPSHEETUI_REASON_DESTROY: {
      // What the sheet holds is kept when the person closed it with OK
      // (whether or not the tree page was ever shown); the plug-in's
      // object goes with the sheet.
      auto* s = reinterpret_cast<Sheet*>(info->UserData);
      if (s && lParam) Commit(*s);
      delete s;
      info->UserData = 0;
      return 1;
    }
    default: return -1;
  }
}

}  // namespace

LONG DocumentSheets(PPROPSHEETUI_INFO info, LPARAM lParam) { return SheetCall(info, lParam, false); }
LONG DeviceSheets(PPROPSHEETUI_INFO info, LPARAM lParam) { return SheetCall(info, lParam, true); }

}  // namespace unidrvui
