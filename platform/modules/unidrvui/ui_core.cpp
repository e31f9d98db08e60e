// The UI core of one call: the queue, its description file, the UI plug-in
// and the DEVMODE built with it.
#include "ui_core.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/paths.h"
#include "platform/text.h"
#include "win32/modules.h"

namespace unidrvui {
namespace {

// Plug-in modules stay loaded while one of their objects lives; once the
// last is released a module goes when its DllCanUnloadNow agrees.
std::mutex g_modulesLock;
std::map<HMODULE, int> g_moduleUsers;

void HoldModule(HMODULE m) {
  std::lock_guard<std::mutex> lock(g_modulesLock);
  ++g_moduleUsers[m];
}

void ReleaseModule(HMODULE m) {
  std::lock_guard<std::mutex> lock(g_modulesLock);
  auto it = g_moduleUsers.find(m);
  if (it == g_moduleUsers.end()) return;
  if (--it->second > 0) {
    FreeLibrary(m);  // this call's own load
    return;
  }
  using CanUnloadFn = HRESULT (*)();
  auto canUnload = reinterpret_cast<CanUnloadFn>(GetProcAddress(m, "DllCanUnloadNow"));
  if (!canUnload || canUnload() == S_OK) {
    g_moduleUsers.erase(it);
    FreeLibrary(m);
  } else {
    // An object the plug-in handed out still lives: the module stays, and
    // the next release asks again.
    it->second = 1;
  }
}

BOOL APIENTRY ProcGetDriverSetting(PVOID pci, PCSTR feature, PVOID out, DWORD size, PDWORD needed, PDWORD options) {
  auto* object = static_cast<UiObject*>(pci);
  if (!object || !object->core) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DriverUi ui(object->core);
  return SUCCEEDED(ui.DrvGetDriverSetting(pci, feature, out, size, needed, options));
}

BOOL APIENTRY ProcUpdateUISetting(PVOID pci, PVOID item, DWORD previous, DWORD mode) {
  auto* object = static_cast<UiObject*>(pci);
  if (!object || !object->core) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DriverUi ui(object->core);
  return SUCCEEDED(ui.DrvUpdateUISetting(pci, item, previous, mode));
}

std::u16string NameOfPrinter(HANDLE printer) {
  DWORD need = 0;
  GetPrinterW(printer, 4, nullptr, 0, &need);
  if (!need) return {};
  std::vector<BYTE> buf(need);
  if (!GetPrinterW(printer, 4, buf.data(), need, &need)) return {};
  auto* pi = reinterpret_cast<PRINTER_INFO_4W*>(buf.data());
  return pi->pPrinterName ? std::u16string(pi->pPrinterName) : std::u16string();
}

}  // namespace

// ---- The services published to the plug-in ----
HRESULT DriverUi::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (std::memcmp(&riid, &IID_IUnknown, sizeof(GUID)) == 0 ||
      std::memcmp(&riid, &IID_IPrintOemDriverUI, sizeof(GUID)) == 0) {
    *ppv = static_cast<IPrintOemDriverUI*>(this);
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

HRESULT DriverUi::DrvGetDriverSetting(PVOID, PCSTR feature, PVOID out, DWORD size, PDWORD needed, PDWORD options) {
  try {
    if (!feature) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return E_INVALIDARG;
    }
    platform::GpdSelections current =
        core_->working ? core_->Selections(*core_->working) : core_->gpd().Defaults();
    if (core_->deviceSelections)
      for (const auto& [f, o] : *core_->deviceSelections) current[f] = o;
    else
      for (const auto& [f, o] : core_->printerSelections()) current[f] = o;
    std::string value;
    auto it = current.find(feature);
    if (it != current.end()) {
      value = it->second;
    } else if (auto keyword = core_->gpd().Keyword(feature)) {
      value = *keyword;
    } else {
      SetLastError(ERROR_INVALID_PARAMETER);
      return E_INVALIDARG;
    }
    DWORD want = static_cast<DWORD>(value.size() + 1);
    if (needed) *needed = want;
    if (options) *options = 1;
    if (!out || size < want) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return E_FAIL;
    }
    std::memcpy(out, value.c_str(), want);
    return S_OK;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return E_OUTOFMEMORY;
  }
}

HRESULT DriverUi::DrvUpgradeRegistrySetting(HANDLE, PCSTR feature, PCSTR option) {
  try {
    const platform::GpdFeature* f = feature ? core_->gpd().FindFeature(feature) : nullptr;
    if (!f || !option || !f->FindOption(option) || !core_->IsPrinterFeature(*f)) return E_INVALIDARG;
    platform::GpdSelections s = core_->printerSelections();
    s[f->keyword] = option;
    return core_->WritePrinterSelections(s) ? S_OK : E_FAIL;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

HRESULT DriverUi::DrvUpdateUISetting(PVOID, PVOID pOptItem, DWORD, DWORD) {
  try {
    auto* item = static_cast<OPTITEM*>(pOptItem);
    if (!item || !core_->tree) return E_INVALIDARG;
    // A driver item the plug-in changed moves its option (and the public
    // field it stands for); the warnings follow the constraints again.
    core_->TakeItem(*item);
    core_->UpdateOverlays();
    return S_OK;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

// ---- The core ----
std::unique_ptr<UiCore> UiCore::Open(HANDLE printer, const char16_t* name) {
  std::unique_ptr<UiCore> core(new UiCore());
  if (!printer) {
    if (!name || !OpenPrinterW(name, &printer, nullptr)) return nullptr;
    core->ownHandle_ = true;
  }
  core->printer_ = printer;
  core->name_ = NameOfPrinter(printer);
  if (core->name_.empty() && name) core->name_ = name;
  if (!platform::ReadUnidrvDriverFiles(printer, &core->files_) || core->files_.gpd.empty()) {
    SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER);
    return nullptr;
  }
  std::string error;
  core->gpd_ = platform::GpdFile::LoadShared(core->files_.gpd, &error);
  if (!core->gpd_) {
    platform::ReportUnreadableDescription(core->name_, error);
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  core->personality_ = platform::PersonalityOfDataFile(core->files_.dataFile);
  // The printer's own options over the file's defaults of those features.
  core->printerSelections_ = platform::ReadPrinterSelections(printer, *core->gpd_);
  if (!core->Bind(core->files_.ini)) return nullptr;
  return core;
}

std::unique_ptr<UiCore> UiCore::OpenDriver(const DRIVER_INFO_3W& driver) {
  std::unique_ptr<UiCore> core(new UiCore());
  if (!driver.pDataFile) return nullptr;
  core->files_.dataFile = driver.pDataFile;
  if (auto mapped = platform::MapWindowsPath(driver.pDataFile)) core->files_.gpd = *mapped;
  std::string error;
  core->gpd_ = platform::GpdFile::LoadShared(core->files_.gpd, &error);
  if (!core->gpd_) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  core->personality_ = platform::PersonalityOfDataFile(core->files_.dataFile);
  std::u16string ini;
  if (driver.pDependentFiles)
    for (const char16_t* p = driver.pDependentFiles; *p; p += std::char_traits<char16_t>::length(p) + 1) {
      std::u16string file = platform::ToLower(p);
      if (file.size() <= 4 || file.compare(file.size() - 4, 4, u".ini") != 0) continue;
      size_t slash = core->files_.dataFile.find_last_of(u'\\');
      ini = std::u16string(p).find(u'\\') != std::u16string::npos || slash == std::u16string::npos
                ? std::u16string(p)
                : core->files_.dataFile.substr(0, slash + 1) + p;
      break;
    }
  if (!core->Bind(ini)) return nullptr;
  return core;
}

bool UiCore::Bind(const std::u16string& ini) {
  procs_.DrvGetDriverSetting = ProcGetDriverSetting;
  procs_.DrvUpdateUISetting = ProcUpdateUISetting;
  object_.obj.cbSize = sizeof(OEMUIOBJ);
  object_.obj.pOemUIProcs = &procs_;
  object_.core = this;
  std::u16string module = platform::UnidrvPluginModule(ini, u"OEMConfigFile1");
  if (module.empty()) return true;  // the core alone
  module_ = LoadLibraryW(module.c_str());
  if (!module_) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return false;
  }
  HoldModule(module_);
  void* object = nullptr;
  const IID* got = nullptr;
  HRESULT hr = platform::CreateUnidrvPluginObject(module_, CLSID_OEMUI, {&IID_IPrintOemUI2, &IID_IPrintOemUI}, &object,
                                                  &got);
  if (FAILED(hr)) {
    SetLastError(ERROR_INVALID_DATA);
    return false;
  }
  ui_ = static_cast<IPrintOemUI*>(object);
  if (got == &IID_IPrintOemUI2) ui2_ = static_cast<IPrintOemUI2*>(object);
  if (FAILED(ui_->PublishDriverInterface(static_cast<IPrintOemDriverUI*>(&driverUi_)))) {
    SetLastError(ERROR_INVALID_DATA);
    return false;
  }
  DWORD value = 0, needed = 0;
  if (FAILED(ui_->GetInfo(OEMGI_GETSIGNATURE, &value, sizeof value, &needed))) {
    SetLastError(ERROR_INVALID_DATA);
    return false;
  }
  ui_->GetInfo(OEMGI_GETVERSION, &value, sizeof value, &needed);
  DWORD wants = 0;
  if (SUCCEEDED(ui_->GetInfo(OEMGI_GETREQUESTEDHELPERINTERFACES, &wants, sizeof wants, &needed)) &&
      (wants & OEMPUBLISH_IPRINTCOREHELPER)) {
    helper_ = platform::CreateGpdCoreHelper(gpd_, {}, personality_, printerSelections_);
    if (helper_) ui_->PublishDriverInterface(helper_);
  }
  DevmodeSize();
  return true;
}

UiCore::~UiCore() {
  // The caller sees the error of the call, not of the clean-up.
  DWORD error = GetLastError();
  if (ui_) ui_->Release();
  if (helper_) helper_->Release();
  if (module_) ReleaseModule(module_);
  if (ownHandle_ && printer_) ClosePrinter(printer_);
  SetLastError(error);
}

bool UiCore::IsPrinterFeature(const platform::GpdFeature& f) const { return platform::IsPrinterFeature(f); }

bool UiCore::WritePrinterSelections(const platform::GpdSelections& selections) {
  DWORD e = platform::WritePrinterSelections(printer_, *gpd_, selections);
  if (e != ERROR_SUCCESS) {
    SetLastError(e);
    return false;
  }
  for (const auto& [f, o] : selections) printerSelections_[f] = o;
  return true;
}

DWORD UiCore::DevmodeSize() {
  if (sized_) return pluginSize_;
  sized_ = true;
  if (!ui_) return 0;
  OEMDMPARAM param{};
  param.cbSize = sizeof param;
  param.pdriverobj = uiobj();
  param.hPrinter = printer_;
  param.hModule = module_;
  if (SUCCEEDED(ui_->DevMode(OEMDM_SIZE, &param))) pluginSize_ = param.cbBufSize;
  return pluginSize_;
}

DWORD UiCore::DevmodeTotalSize() {
  return DWORD(sizeof(DEVMODEW)) + platform::CorePrivateSize(*gpd_, personality_) + DevmodeSize();
}

void* UiCore::PluginArea(std::vector<BYTE>& devmode) {
  platform::UnidrvDevmodeParts parts;
  platform::SplitUnidrvDevmode(devmode.data(), devmode.size(), personality_, &parts);
  return parts.pluginSize ? devmode.data() + parts.pluginOffset : nullptr;
}

platform::GpdSelections UiCore::Selections(const std::vector<BYTE>& devmode) const {
  platform::GpdSelections s = gpd_->Defaults();
  platform::ReadCoreSelections(devmode.data(), devmode.size(), *gpd_, personality_, &s);
  return s;
}

std::vector<BYTE> UiCore::DefaultDevmode() {
  DEVMODEW dm{};
  dm.dmSpecVersion = DM_SPECVERSION;
  dm.dmDriverVersion = 0x0600;
  dm.dmSize = sizeof(DEVMODEW);
  dm.dmFields = DM_COPIES | DM_SCALE | DM_COLLATE;
  dm.dmCopies = 1;
  dm.dmScale = 100;
  dm.dmCollate = DMCOLLATE_TRUE;
  size_t n = std::min<size_t>(name_.size(), CCHDEVICENAME - 1);
  std::copy_n(name_.begin(), n, dm.dmDeviceName);
  platform::GpdSelections selections = gpd_->Defaults();
  platform::PublicFieldsFromSelections(*gpd_, personality_, selections, &dm);
  std::vector<BYTE> out = platform::BuildUnidrvDevmode(dm, *gpd_, personality_, selections, DevmodeSize());
  if (ui_ && pluginSize_) {
    OEMDMPARAM param{};
    param.cbSize = sizeof param;
    param.pdriverobj = uiobj();
    param.hPrinter = printer_;
    param.hModule = module_;
    // The default public part is the plug-in's input as well.
    param.pPublicDMIn = reinterpret_cast<PDEVMODEW>(out.data());
    param.pPublicDMOut = reinterpret_cast<PDEVMODEW>(out.data());
    // The plug-in builds its defaults from the public part made above.
    param.pPublicDMIn = param.pPublicDMOut;
    param.pOEMDMOut = PluginArea(out);
    param.cbBufSize = pluginSize_;
    ui_->DevMode(OEMDM_DEFAULT, &param);
  }
  return out;
}

std::vector<BYTE> UiCore::MergedDevmode(const DEVMODEW* in) {
  std::vector<BYTE> out = DefaultDevmode();
  if (!in || in->dmSize < offsetof(DEVMODEW, dmFields) + 4) return out;
  size_t inSize = size_t(in->dmSize) + in->dmDriverExtra;
  auto* dm = reinterpret_cast<DEVMODEW*>(out.data());
  // Public fields the caller set, over the default.
  DEVMODEW pub{};
  std::memcpy(&pub, in, std::min<size_t>(in->dmSize, sizeof pub));
  if (in->dmSize < sizeof pub) pub.dmFields &= (in->dmSize >= offsetof(DEVMODEW, dmFormName)) ? ~0u : 0xFFFFu;
  auto take = [&](DWORD bit, auto member) {
    if (pub.dmFields & bit) {
      dm->*member = pub.*member;
      dm->dmFields |= bit;
    }
  };
  take(DM_COPIES, &DEVMODEW::dmCopies);
  take(DM_SCALE, &DEVMODEW::dmScale);
  take(DM_COLLATE, &DEVMODEW::dmCollate);
  platform::GpdSelections selections = Selections(out);
  std::vector<BYTE> copy(reinterpret_cast<const BYTE*>(in), reinterpret_cast<const BYTE*>(in) + inSize);
  platform::ReadCoreSelections(copy.data(), copy.size(), *gpd_, personality_, &selections);
  platform::SelectionsFromPublicFields(*gpd_, personality_, pub, &selections);
  platform::PublicFieldsFromSelections(*gpd_, personality_, selections, dm);
  platform::WriteCoreSelections(out.data(), out.size(), *gpd_, personality_, selections);
  platform::WriteCoreNupOption(out.data(), out.size(), *gpd_, personality_,
                               platform::ReadCoreNupOption(copy.data(), copy.size(), *gpd_, personality_));
  if (ui_ && pluginSize_) {
    platform::UnidrvDevmodeParts parts;
    platform::SplitUnidrvDevmode(copy.data(), copy.size(), personality_, &parts);
    // Only an area of the plug-in's own size is its to merge; anything else
    // leaves its default.
    if (parts.pluginSize == pluginSize_) {
      OEMDMPARAM param{};
      param.cbSize = sizeof param;
      param.pdriverobj = uiobj();
      param.hPrinter = printer_;
      param.hModule = module_;
      param.pPublicDMIn = reinterpret_cast<PDEVMODEW>(copy.data());
      param.pOEMDMIn = copy.data() + parts.pluginOffset;
      param.pPublicDMOut = dm;
      param.pOEMDMOut = PluginArea(out);
      param.cbBufSize = pluginSize_;
      ui_->DevMode(OEMDM_MERGE, &param);
    }
  }
  return out;
}

const char* UiCore::FeatureOf(const OPTITEM& item) const {
  if (!tree) return nullptr;
  const OPTITEM* first = tree->items.data();
  if (&item < first || &item >= first + tree->driverCount) return nullptr;
  auto* data = reinterpret_cast<const USERDATA*>(item.UserData);
  return data && data->pKeyWordName ? data->pKeyWordName : nullptr;
}

void UiCore::TakeItem(const OPTITEM& item) {
  if (tree && !deviceTree && working && IsCopiesItem(*tree, item)) {
    TakeCopiesItem(item, reinterpret_cast<DEVMODEW*>(working->data()));
    return;
  }
  if (tree && !deviceTree && working && IsNupItem(*tree, item)) {
    if (item.Sel >= 0 && item.Sel < LONG(platform::kNupOptionCount))
      platform::WriteCoreNupOption(working->data(), working->size(), *gpd_, personality_, WORD(item.Sel));
    return;
  }
  const char* keyword = FeatureOf(item);
  if (!keyword || !item.pOptType) return;
  auto* data = reinterpret_cast<const USERDATA*>(item.UserData);
  if (deviceTree) {
    // Tray items name a form; the feature items name an option.
    if (data->wItemIdentifier == 1 || !deviceSelections) return;
    const platform::GpdFeature* f = gpd_->FindFeature(keyword);
    if (f && item.Sel >= 0 && size_t(item.Sel) < f->options.size())
      (*deviceSelections)[f->keyword] = f->options[size_t(item.Sel)].keyword;
    return;
  }
  if (!working) return;
  const platform::GpdFeature* f = gpd_->FindFeature(keyword);
  if (!f || item.Sel < 0 || size_t(item.Sel) >= f->options.size()) return;
  platform::GpdSelections s = Selections(*working);
  s[f->keyword] = f->options[size_t(item.Sel)].keyword;
  platform::WriteCoreSelections(working->data(), working->size(), *gpd_, personality_, s);
  platform::PublicFieldsFromSelections(*gpd_, personality_, s, reinterpret_cast<DEVMODEW*>(working->data()));
}

void UiCore::UpdateOverlays() {
  if (!tree) return;
  // The constraints as the core helper sees them: the sheet's DEVMODE (the
  // driver's default on the device sheet) with the printer's options.
  std::vector<BYTE> devmode = working ? *working : DefaultDevmode();
  IPrintCoreHelper* helper =
      platform::CreateGpdCoreHelper(gpd_, {}, personality_, deviceSelections ? *deviceSelections : printerSelections_);
  if (!helper) return;
  for (DWORD i = 0; i < tree->driverCount; ++i) {
    OPTITEM& item = tree->items[i];
    const char* keyword = FeatureOf(item);
    auto* data = reinterpret_cast<const USERDATA*>(item.UserData);
    if (!keyword || !item.pOptType || !item.pOptType->pOptParam || (data && data->wItemIdentifier == 1)) continue;
    const platform::GpdFeature* f = gpd_->FindFeature(keyword);
    if (!f) continue;
    PCSTR* list = nullptr;
    DWORD count = 0;
    std::vector<std::string> constrained;
    if (helper->EnumConstrainedOptions(reinterpret_cast<const DEVMODEW*>(devmode.data()),
                                       static_cast<DWORD>(devmode.size()), keyword, &list, &count) == S_OK)
      for (DWORD k = 0; k < count; ++k) constrained.emplace_back(list[k]);
    bool selectedBroken = false;
    for (WORD k = 0; k < item.pOptType->Count && k < f->options.size(); ++k) {
      bool broken = std::find(constrained.begin(), constrained.end(), f->options[k].keyword) != constrained.end();
      OPTPARAM& p = item.pOptType->pOptParam[k];
      if (broken)
        p.Flags |= OPTPF_OVERLAY_WARNING_ICON;
      else
        p.Flags &= ~BYTE(OPTPF_OVERLAY_WARNING_ICON);
      selectedBroken = selectedBroken || (broken && LONG(k) == item.Sel);
    }
    if (selectedBroken)
      item.Flags |= OPTIF_OVERLAY_WARNING_ICON;
    else
      item.Flags &= ~DWORD(OPTIF_OVERLAY_WARNING_ICON);
  }
  helper->Release();
}

}  // namespace unidrvui
