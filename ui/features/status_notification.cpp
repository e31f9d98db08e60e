// The status-notification switch of the device settings tree. The component
// reads the queue's VRNX values; the tree item only shows where the
// component is installed and the model can notify.
#include <atomic>
#include <cstring>
#include <string>

#include "settings/models/model_name_hash.h"
#include "foundation/driver_files.h"
#include "foundation/kaly_print_driver.h"
#include "foundation/print_quality_modes.h"
#include "foundation/user_printer_settings.h"
#include "foundation/vorla_ini_helper.h"
#include "platform/text.h"
#include "ui/features/jx_tree_view.h"
#include "ui/features/tree_features.h"
#include "win32/registry.h"
#include "win32/spooler.h"

namespace {

std::atomic<bool> g_componentInstalled{false};

constexpr const char16_t* kNotifyUserKey = u"Software\\Morvane-Tessaly\\JX VRNX";

bool ReadDword(HANDLE printer, const char16_t* name, DWORD* value) {
  return printer && GetPrinterDataDword(printer, name, value) == ERROR_SUCCESS;
}

void WriteDword(HANDLE printer, const char16_t* name, DWORD value) {
  // The component falls back to its own defaults when a write fails.
  if (printer) SetPrinterDataW(printer, const_cast<LPWSTR>(name), REG_DWORD, reinterpret_cast<BYTE*>(&value), 4);
}

bool UpdateNowRunning(HANDLE printer) {
  DWORD value = 0;
  return ReadDword(printer, u"QuesUpdateNow", &value) && value != 0;
}

// The current option of the switch, read as the device tree reads it.
bool ReadSwitch(IJXCoreUIHelper* helper, std::u16string* option) {
  if (!helper) return false;
  char16_t* text = nullptr;
  const bool ok = helper->GetOption(u"NTXEnableDisable", &text, -1, 2) == kCoreOk && text;
  if (ok) *option = text;
  delete[] reinterpret_cast<BYTE*>(text);
  return ok;
}

// A model whose setting is one value defaulting to "Disable" cannot notify.
bool ModelSettingSaysDisable(CJXTreeView* tree, const char16_t* model, XMLParserBase* parser, bool* found) {
  FeatureInfo** list = nullptr;
  int32_t count = 0;
  *found = tree->GetModelSetting(u"NTXNotSupported", &list, &count, model, parser);
  const bool disable = *found && count == 1 && list && list[0] && list[0]->defaultOption &&
                       std::u16string_view(list[0]->defaultOption) == u"Disable";
  FreeFeatureInfoArray(list, count);
  return disable;
}

}  // namespace

bool NTXDisableEnableFeature::componentFlag() { return g_componentInstalled.load(); }
void NTXDisableEnableFeature::SetComponentFlag(bool installed) { g_componentInstalled.store(installed); }

bool NTXDisableEnableFeature::IsAvailable(CJXTreeView* treeView) {
  if (!treeView || !treeView->coreHelper()) return false;
  IJXCoreUIHelper* helper = treeView->coreHelper();
  return IsComponentInstalled(helper->GetPrinterHandle()) && IsNotPcl3Driver(helper->GetPrinterName()) &&
         IsSupportedByModel(treeView);
}

bool NTXDisableEnableFeature::IsComponentInstalled(HANDLE printer) {
  char16_t name[CVorlaIniHelper::kMinOutput] = {};
  CVorlaIniHelper ini;
  if (!ini.Open(printer) || !ini.GetComponentFileName(name, u"TOVSIB22.DLL", u"Component_F_I") || !name[0]) {
    std::memset(name, 0, sizeof name);
    std::char_traits<char16_t>::copy(name, u"TOVUI.DLL", 9);
  }
  char16_t* path = nullptr;
  const bool installed = GetDriverFilePath(printer, &path, name) && path;
  delete[] path;
  SetComponentFlag(installed);
  return installed;
}

bool NTXDisableEnableFeature::IsNotPcl3Driver(const char16_t* printerName) {
  std::u16string keyPath;
  {
    KalyPrintDriver driver(KalyPrintDriver::OpenByName{}, printerName);
    if (!printerName || !driver.GetDriverRegistryKey(keyPath) || keyPath.empty()) return true;
  }
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD type = 0, size = 0;
  const LSTATUS probe = RegQueryValueExW(key, u"VerifyPDL", nullptr, &type, nullptr, &size);
  bool answer = true;
  if (probe == ERROR_SUCCESS && size > 0) {
    if (size > 260) {
      answer = false;
    } else {
      char16_t text[131] = {};
      DWORD got = size;
      if (RegQueryValueExW(key, u"VerifyPDL", nullptr, &type, reinterpret_cast<BYTE*>(text), &got) != ERROR_SUCCESS)
        answer = false;
      else
        answer = std::u16string_view(text) != u"PCL3";
    }
  }
  RegCloseKey(key);
  return answer;
}

bool NTXDisableEnableFeature::IsSupportedByModel(CJXTreeView* treeView, XMLParserBase* parser) {
  if (!treeView) return false;
  bool supported = false;
  if (treeView->GetProductClass() == 0) {
    const char16_t* model = treeView->GetModelName().GetWideConst();
    if (!model || !*model) {
      supported = true;
    } else {
      bool found = false;
      bool disable = ModelSettingSaysDisable(treeView, model, parser, &found);
      if (!found) {
        std::u16string upper = platform::ToUpper(std::u16string(model));
        upper.push_back(0);
        if (char16_t* key = HashModelName(upper.data())) {
          disable = ModelSettingSaysDisable(treeView, key, parser, &found);
          delete[] key;
        }
      }
      supported = !disable;
    }
  }
  HANDLE printer = treeView->coreHelper() ? treeView->coreHelper()->GetPrinterHandle() : nullptr;
  if (UpdateNowRunning(printer) && componentFlag()) WriteDword(printer, u"VRNXCurrentModelSupport", supported ? 1 : 0);
  return supported;
}

int32_t NTXDisableEnableFeature::GetNotificationState(CJXTreeView* treeView) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kNotifyUserKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    DWORD value = 0, size = sizeof value, type = 0;
    const bool all = RegQueryValueExW(key, u"VRNXDisableAll", nullptr, &type, reinterpret_cast<BYTE*>(&value),
                                      &size) == ERROR_SUCCESS &&
                     size != 0 && value != 0;
    RegCloseKey(key);
    if (all) return 0;
  }
  HANDLE printer = treeView && treeView->coreHelper() ? treeView->coreHelper()->GetPrinterHandle() : nullptr;
  DWORD value = 0;
  if (ReadDword(printer, u"VRNXNotifyEventSetting", &value) && value == 0) return 0;
  value = 0;
  if (!ReadDword(printer, u"VRNXDriverUISetting", &value) || value != 0) return 2;
  return 1;
}

HRESULT NTXDisableEnableFeature::OnInitialization(NOTIFICATION* n) {
  if (!n || !n->treeView) return E_INVALIDARG;
  CJXTreeView* tree = n->treeView;
  if (!getFeature(tree) || CreateFeatureControl() != 0 || !control_) return 0;
  if (!IsAvailable(tree)) return control_->Hide();
  HRESULT answer = control_->Show();
  switch (GetNotificationState(tree)) {
    case 0:
      answer = control_->Disable();
      updateFeatureByIndex(tree, 1);
      break;
    case 1:
      answer = control_->Enable();
      updateFeatureByIndex(tree, 1);
      break;
    default:
      answer = control_->Enable();
      updateFeatureByIndex(tree, 0);
      break;
  }
  return answer;
}

HRESULT NTXDisableEnableFeature::OnApplyNow(NOTIFICATION* n) {
  if (!n || !n->treeView) return E_INVALIDARG;
  CJXTreeView* tree = n->treeView;
  std::u16string option;
  HANDLE printer = tree->coreHelper() ? tree->coreHelper()->GetPrinterHandle() : nullptr;
  if (!ReadSwitch(tree->coreHelper(), &option) || !printer) return E_FAIL;
  const bool on = platform::EqualsNoCase(option, u"Enable") && tree->GetProductClass() == 0 && IsSupportedByModel(tree);
  WriteDword(printer, u"VRNXDriverUISetting", on ? 1 : 0);
  return 0;
}

int32_t NTXDisableEnableFeature::UpdateDeviceSupport(IJXCoreUIHelper* helper, CJXTreeView* engine,
                                                     XMLParserBase* parser) {
  if (!helper || !engine || !componentFlag()) return 0;
  IJXCoreUIHelper* own = engine->coreHelper();
  if (!own) engine->SetCoreHelper(helper);
  HANDLE printer = helper->GetPrinterHandle();
  const bool supported = IsSupportedByModel(engine, parser);
  const bool classZero = engine->GetProductClass() == 0;
  if (!IsQuessaPrinter(printer) || UpdateNowRunning(printer))
    WriteDword(printer, u"VRNXDriverUISetting", supported && classZero ? 1 : 0);
  std::u16string option;
  if (ReadSwitch(helper, &option))
    WriteDword(printer, u"VRNXCurrentModelSupport",
               platform::EqualsNoCase(option, u"Enable") && classZero && supported ? 1 : 0);
  if (!own) engine->SetCoreHelper(nullptr);
  return 1;
}

// After the device's configuration was read: the queue's notification values
// follow the model, decided with the engine's own helper and rule file.
void CJXTreeView::UpdateStatusNotificationSupport() {
  NTXDisableEnableFeature::UpdateDeviceSupport(coreHelper_, this, xmlParser_);
}
