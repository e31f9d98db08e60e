// Stand-ins for feature-engine operations whose real definitions come with
// the Device Settings tree: the tray writers change nothing yet.
#include "ui/features/jx_tree_view.h"

void CJXTreeView::SetInstalledTrays(const char16_t*) {}
void CJXTreeView::BuildTrayNameMap(const char16_t*, int, int) {}
void CJXTreeView::UpdateInstallableTrays() {}
void CJXTreeView::WriteInputSlotHCIMap() {}
int32_t CJXTreeView::GetDocInsertionUnitCode() { return -1; }
bool CJXTreeView::ApplyDMCSecurePrinting() { return false; }
int32_t CJXTreeView::UpdateDeviceIsReplex(int32_t, int32_t) { return 0; }
