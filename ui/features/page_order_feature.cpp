// The page-order feature: the sheets leave a face-up bin in the reverse
// order, and two-sided printing reverses them once more, so the page order
// the job needs follows from the output bin and the duplex orientation. When
// the user's order differs, the feature tells the user (or just switches,
// from the shortcuts page) and selects the order the stacking requires.
#include <new>
#include <string>

#include "foundation/user_printer_settings.h"
#include "platform/text.h"
#include "ui/features/jx_tree_view.h"
#include "ui/features/settings_fields.h"
#include "ui/features/tree_features.h"
#include "win32/spooler.h"
#include "win32/system.h"
#include "win32/user.h"

namespace {

constexpr int32_t kModeTree = 1000;
constexpr int32_t kModeSilent = 1001;

DWORD DwordOrZero(HANDLE printer, const char16_t* name) {
  DWORD value = 0;
  return GetPrinterDataDword(printer, name, &value) == ERROR_SUCCESS ? value : 0;
}

std::u16string Text(CJXTreeView* treeView, uint32_t id, const char16_t* fallback) {
  char16_t text[kResourceStringChars] = {};
  if (treeView && !treeView->resourceModule() && treeView->coreHelper() && treeView->coreHelper()->GetPrinterName())
    treeView->LoadResourceModule(treeView->coreHelper()->GetPrinterName());
  if (treeView && treeView->LoadResourceString(id, text)) return text;
  return fallback;
}

}  // namespace

PageOrderFeature::PageOrderFeature(const MultiTypeString& printer, const MultiTypeString& model)
    : printerName_(printer), modelName_(model) {
  duplexModel_ = new (std::nothrow) DuplexOrientationFeatureModel(printerName_, modelName_);
  if (duplexModel_ && !duplexModel_->Refresh(false)) {
    delete duplexModel_;
    duplexModel_ = nullptr;
  }
}

PageOrderFeature::~PageOrderFeature() { delete duplexModel_; }

HRESULT PageOrderFeature::OnInitialization(NOTIFICATION* n) {
  if (!n) return E_FAIL;
  HANDLE printer = nullptr;
  if (printerName_.IsEmpty() || !OpenPrinterW(printerName_.GetWide(), &printer, nullptr) || !printer) return E_FAIL;
  // Only right after the queue was set up or refreshed does the order get
  // checked without the user touching anything.
  const bool check = DwordOrZero(printer, u"QuesUpdateNow") || DwordOrZero(printer, u"InstallationComplete") ||
                     DwordOrZero(printer, u"QuesPrnEventInitPostInstall") ||
                     (n->treeView && n->treeView->velmarProcessing());
  ClosePrinter(printer);
  return check ? SyncPageOrder(n) : E_FAIL;
}

HRESULT PageOrderFeature::updateFeatureByIndex(CJXTreeView* treeView, int32_t index) {
  if (!treeView || !treeView->coreHelper() || !treeView->coreHelper()->GetPropertySheetParam()) {
    OutputDebugStringA("TreeviewFeature::updateFeature - notification is not valid.\n");
    return E_FAIL;
  }
  return treeView->SetPageOrder(index) == 0 ? 0 : E_FAIL;
}

HRESULT PageOrderFeature::SyncPageOrder(NOTIFICATION* n) {
  tabPrinting_ = g_pageOrderOverride.load() ? 1 : 0;
  auto* binModel = dynamic_cast<OutputBinOrientationFeatureModel*>(model_);
  if (!n || !n->treeView || (!duplexModel_ && !tabPrinting_) || !binModel) return E_FAIL;
  CJXTreeView* tree = n->treeView;
  binModel->Refresh(true);
  const bool duplexSupported = duplexModel_ && duplexModel_->Refresh(true) && duplexModel_->IsSupported();
  if (!binModel->IsSupported() || (!duplexSupported && !tabPrinting_)) return E_FAIL;

  bool duplexOn = true;
  if (tree->IsDuplexUnitAvailable(0, nullptr)) {
    char16_t* option = nullptr;
    duplexOn = tree->coreHelper() && tree->coreHelper()->GetOption(u"Duplex", &option, -1, 0) == kCoreOk && option &&
               !platform::EqualsNoCase(option, u"NONE");
    delete[] option;
  }
  OPTITEM* item = nullptr;
  const bool currentBack =
      GetCoreItemByDMPubID(tree->coreHelper(), kFeatureIdPageOrder, -1, &item) == kCoreOk && item && item->Sel != 0;
  const bool duplexFaceUp = duplexSupported && duplexModel_->IsOn();
  const bool requiredBack = binModel->IsOn() != duplexFaceUp;
  const int32_t current = currentBack ? 1 : 0;

  if ((!duplexOn && !tabPrinting_) || tree->workingSettings().View().U32(treefield::kSpoolPath) == 1)
    return updateFeatureByIndex(tree, current);
  if (currentBack == requiredBack) return updateFeatureByIndex(tree, current);
  // The tree sends its mode in the control id, the shortcuts page in wParam.
  const int32_t mode = n->wParam ? n->wParam : n->controlId;
  if (mode != kModeSilent && Tell(n, mode, requiredBack, duplexOn) == E_ABORT) return E_ABORT;
  return updateFeatureByIndex(tree, requiredBack ? 1 : 0);
}

HRESULT PageOrderFeature::Tell(NOTIFICATION* n, int32_t mode, bool backToFront, bool duplexOn) {
  CJXTreeView* tree = n->treeView;
  std::u16string text;
  if (mode == kModeTree) {
    if (backToFront)
      text = Text(tree, 7535, u"Page Order is constrained by Duplex feature. \nPage order will be set to 'Back to Front'");
    else if (tabPrinting_ && duplexOn)
      text = Text(tree, 7755,
                  u"Page Order is constrained by Duplex feature & Tab Printing. \nPage order will be set to 'Front to "
                  u"Back'");
    else if (tabPrinting_)
      text = Text(tree, 7754, u"Page Order is constrained by Tab Printing. \nPage order will be set to 'Front to Back'");
    else if (duplexOn)
      text = Text(tree, 7536, u"Page Order is constrained by Duplex feature. \nPage order will be set to 'Front to Back'");
  } else {
    text = backToFront
               ? Text(tree, 7533, u"Duplex feature is constrained by Page Order. \nPage order will be set to 'Back to Front'")
               : Text(tree, 7534, u"Duplex feature is constrained by Page Order. \nPage order will be set to 'Front to Back'");
  }
  const std::u16string caption = Text(tree, 3889, u"For Your Information");
  UINT type = MB_ICONINFORMATION | (mode == kModeTree ? MB_OK : MB_OKCANCEL);
  const WORD language = PRIMARYLANGID(GetUserDefaultUILanguage());
  if (language == 1 || language == 13) type |= MB_RTLREADING | MB_RIGHT;
  const int answer = MessageBoxW(GetActiveWindow(), text.c_str(), caption.c_str(), type);
  if (mode == kModeTree) return 0;
  return answer == IDCANCEL ? E_ABORT : 0;
}
