// The hidden PCL XL version item of the device settings tree: option 0 when
// the device understands a version above 2.0, option 1 otherwise, so that the
// render side knows which protocol class it may announce.
#include "bidi/printer_handle_utils.h"
#include "ui/features/jx_tree_view.h"
#include "ui/features/tree_features.h"
#include "win32/system.h"

HRESULT PCL6VersionFeature::OnInitialization(NOTIFICATION* n) {
  if (!n || !n->treeView) {
    OutputDebugStringA(
        "PCL6VersionFeatureControl::OnInitialization - Invalid JXTreeView pointer in NOTIFICATION structure.\n");
    return E_INVALIDARG;
  }
  return HideAndSelect(n);
}

HRESULT PCL6VersionFeature::OnApplyNow(NOTIFICATION* n) {
  if (!n || !n->treeView) {
    OutputDebugStringA("PCL6VersionFeatureControl::OnApplyNow - Invalid arguments\n");
    return E_INVALIDARG;
  }
  return HideAndSelect(n);
}

HRESULT PCL6VersionFeature::HideAndSelect(NOTIFICATION* n) {
  if (!getFeature(n->treeView)) return 1;
  if (CreateFeatureControl() != 0 || !control_) return E_OUTOFMEMORY;
  control_->Hide();
  return SelectVersion(n);
}

bool PCL6VersionFeature::SupportsNewerPcl6(HANDLE printer) { return printer && IsPcl6VersionAbove2(printer); }

HRESULT PCL6VersionFeature::SelectVersion(NOTIFICATION* n) {
  CJXTreeView* tree = n ? n->treeView : nullptr;
  if (!tree || !tree->coreHelper() || !tree->coreHelper()->GetPropertySheetParam()) {
    OutputDebugStringA("Notification data is not valid.\n");
    return E_FAIL;
  }
  HANDLE printer = tree->coreHelper()->GetPrinterHandle();
  if (!printer) {
    OutputDebugStringA("Invalid printer handle.\n");
    return E_FAIL;
  }
  return updateFeatureByIndex(tree, SupportsNewerPcl6(printer) ? 0 : 1);
}
