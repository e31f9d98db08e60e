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

// Steps the UI plug-in object runs while it sets its trees and sheets up:
// each leaves the tree and the settings as they are.

void CJXTreeView::LoadDocumentTreeFeatures() {}
void CJXTreeView::LoadDeviceTreeFeatures() {}
void CJXTreeView::InitializePrivateDevmodeDefaults() {}
void CJXTreeView::HideInternalFeatures(PrinterQueueInfo*) {}
void CJXTreeView::AttachHelpToTreeItems(OIEXT*, int) {}
void CJXTreeView::PrepareDeviceSettingsTree() {}
void CJXTreeView::SnapshotDriverItemSelections(int) {}
void CJXTreeView::SnapshotDeviceSelectionsAfterInstall() {}

int32_t CJXTreeView::GetPropertyPageIndex(int32_t type) {
  // The engine's order with every page present: Printing Shortcuts,
  // Paper/Quality, Effects, Finishing, Output, Job Storage, job accounting,
  // Color, Services.
  switch (type) {
    case 9: return 0;
    case 7: return 1;
    case 6: return 2;
    case 5: return 3;
    case 4: return 4;
    case 3: return 5;
    case 14: return 6;
    case 1: return 7;
    case 10: return 8;
    case 15: return 9;
    default: return -1;
  }
}

bool CJXTreeView::IsEmbeddedJobAccountingInstalled() { return false; }
void CJXTreeView::CaptureTreeSelections() {}
void CJXTreeView::UpdateSpoolingMode(XMLParserBase*) {}
void CJXTreeView::LoadManualFeedOrientation() {}
void CJXTreeView::LoadManualFeedOrientationFromModel() {}
void CJXTreeView::BroadcastReinitialize() {}
void CJXTreeView::ApplyManagedPolicies() {}
