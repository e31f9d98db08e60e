// The page order of the document tree: the driver's page-order item and the
// plug-in's own twin stay on the same choice, a face-up device greys both,
// two-sided jobs print front to back, and the physical sheet follows the
// orientation and the pages per sheet.
#include <string>

#include "platform/text.h"
#include "settings/coreui/oem_cui_core_helper.h"
#include "ui/features/jx_tree_view.h"
#include "ui/features/settings_fields.h"

namespace {

constexpr DWORD kOemPageOrderItem = 104;

OPTITEM* PageOrderItem(IJXCoreUIHelper* core) {
  OPTITEM* item = nullptr;
  return GetCoreItemByDMPubID(core, kFeatureIdPageOrder, -1, &item) == kCoreOk ? item : nullptr;
}

OPTITEM* PageOrderTwin(IJXCoreUIHelper* core) {
  auto* helper = dynamic_cast<JXOemCUICoreHelper*>(core);
  OPTITEM* item = nullptr;
  return helper && helper->FindOemItemByDMPubID(kOemPageOrderItem, &item) == kCoreOk ? item : nullptr;
}

}  // namespace

int32_t CJXTreeView::SetPageOrder(int32_t order) {
  if (!coreHelper_) return kCoreFailed;
  OPTITEM* item = PageOrderItem(coreHelper_);
  if (!item) return kCoreNotFound;
  OPTITEM* twin = PageOrderTwin(coreHelper_);
  const LONG choice = order == 1 ? 1 : 0;
  if (item->Sel == choice) return kCoreOk;
  const LONG previous = item->Sel;
  item->Sel = choice;
  item->Flags |= OPTIF_CHANGED;
  if (twin) {
    twin->Sel = choice;
    twin->Flags |= OPTIF_CHANGED;
  }
  const int rc = coreHelper_->ApplyOptItemSelection(item, previous, 1);
  UpdateAdvancedFeaturesItem();
  return rc;
}

int32_t CJXTreeView::ApplyFaceUpRule() {
  OPTITEM* item = PageOrderItem(coreHelper_);
  OPTITEM* twin = PageOrderTwin(coreHelper_);
  std::u16string face;
  if (!item || !twin || !ReadOption(u"FaceControl", &face)) return 0;
  for (OPTITEM* i : {item, twin}) {
    if (platform::EqualsNoCase(face, u"FaceUp")) i->Flags |= OPTIF_DISABLED;
    else i->Flags &= ~static_cast<DWORD>(OPTIF_DISABLED);
    i->Flags |= OPTIF_CHANGED;
  }
  return 2;
}

void CJXTreeView::ResetPageOrderForDuplex() {
  DEVMODEW* devmode = coreHelper_ ? coreHelper_->GetDevMode() : nullptr;
  if (!devmode || (devmode->dmDuplex != 2 && devmode->dmDuplex != 3)) return;
  OPTITEM* item = PageOrderItem(coreHelper_);
  if (!item || item->Sel != 0) SelectCoreItemByDMPubID(coreHelper_, kFeatureIdPageOrder, -1, 0);
}

bool CJXTreeView::UpdatePhysicalOrientation() {
  if (!coreHelper_) return false;
  std::u16string orientation;
  bool portrait = false;
  if (PdlType() == 3) {
    if (!ReadOption(u"JXOrientation", &orientation)) return false;
    portrait = platform::EqualsNoCase(orientation, u"JXOrientationPortrait");
  } else {
    if (!ReadOption(u"Orientation", &orientation)) return false;
    portrait = platform::EqualsNoCase(orientation, u"PORTRAIT");
  }
  const DWORD code = workingSettings().View().U32(treefield::kPagesPerSheet);
  const bool turned = code == 2 || code == 4;
  const bool landscapeSheet = portrait == turned;
  return coreHelper_->SetOption(u"JXPhysicalOrientation", landscapeSheet ? u"PO_Landscape" : u"PO_Portrait", 1) ==
         kCoreOk;
}
