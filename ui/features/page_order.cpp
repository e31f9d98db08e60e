// The page order of the document tree: the driver's page-order item and the
// plug-in's own twin stay on the same choice, a face-up device greys both,
// two-sided jobs print front to back, and the physical sheet follows the
// orientation and the pages per sheet.
#include <cstring>
#include <string>

#include "foundation/process_markers.h"
#include "foundation/user_printer_settings.h"
#include "ui/features/feature_manager.h"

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

bool CJXTreeView::GetOrientation() { return UpdatePhysicalOrientation(); }

int32_t CJXTreeView::LoadDocumentTreeFeatures() {
  try {
    FeatureManagerFactory* factory = GetFeatureManagerFactory();
    FeatureManager* manager =
        factory ? factory->GetFeatureManager(static_cast<int32_t>(workingSettings().View().U32(treefield::kPdlType)))
                : nullptr;
    if (manager && treeFeatures_.empty()) {
      const char16_t* printer = coreHelper_ ? coreHelper_->GetPrinterName() : nullptr;
      if (!printer && commonUIParam_) printer = commonUIParam_->pPrinterName;
      manager->SetPrinterAndModel(printer, GetModelName().GetWide());
      for (const char16_t* name : {u"JXHuelight", u"JXPageOrder"})
        if (Feature* feature = manager->GetFeature(name)) treeFeatures_.push_back(feature);
    }
    return 1;
  } catch (...) {
    treeFeatures_.clear();
    return 0;
  }
}

namespace {

bool PrintProofOn(HANDLE printer) {
  DWORD value = 0;
  return printer && GetPrinterDataDword(printer, u"JXPrintProof", &value) == ERROR_SUCCESS && value == 1;
}

bool EncryptedJobsOffered(HANDLE printer) {
  BYTE* data = nullptr;
  DWORD size = 0, type = 0;
  DWORD value = 0;
  if (printer && CJXUtility::ReadBidiCacheValue(printer, u"PC_ENCRYPTION_PASSWORD_TYPE", &data, &size, &type) && data &&
      size >= sizeof value)
    std::memcpy(&value, data, sizeof value);
  delete[] data;
  return value == 2 || value == 3 || value == 6 || value == 7;
}

}  // namespace

int32_t CJXTreeView::GetPropertyPageIndex(int32_t type) {
  JXBlock s = workingSettings().View();
  HANDLE printer = Printer();
  if (!printer && commonUIParam_) printer = commonUIParam_->hPrinter;
  const bool simplified = ReadOption(u"JXSimplifiedUI", nullptr);
  const bool proof = PrintProofOn(printer);
  const bool colorQueue = !(printer && IsQuessaPrinter(printer) && !IsColorDevice());
  const bool color = s.I32(treefield::kColorModeIndex) == 2 && !(s.U32(10328) != 0 && s.U32(10332) == 2) && colorQueue;
  const bool encrypted = EncryptedJobsOffered(printer);
  const bool storage = s.U32(treefield::kJobStorage) != 0 && IsJobStorageActive(workingSettings().Data(), kJXExpandedSize);
  const DWORD path = s.U32(treefield::kSpoolPath);
  const bool noEffects = path == 1 || path == 2;
  const bool shortcutsFirst = s.U32(6724) != 0;
  const bool accounting = IsEmbeddedJobAccountingInstalled();

  int32_t k[16] = {};
  k[15] = color ? 11 : 10;
  k[11] = color ? 7 : 6;
  k[10] = 7;
  k[1] = 6;
  k[13] = 9;
  k[12] = 8;
  k[14] = 5;
  k[4] = 3;
  k[5] = 2;
  k[6] = 1;
  k[7] = 0;
  k[9] = 0;
  if (!accounting) {
    k[1] = 5, k[10] = 6, k[12] = 7, k[13] = 8;
    --k[15], --k[11];
  }
  k[3] = 4;
  if (!storage && !encrypted) {
    for (int i : {1, 10, 11, 12, 13, 15}) --k[i];
    k[14] = 4;
  }
  if (!outputPagePresent) {
    k[3] = 3;
    for (int i : {1, 10, 11, 12, 13, 14, 15}) --k[i];
  }
  if (simplified) k[12] = 0, k[1] = 1;
  --k[15];
  if (!simplified) --k[15];
  if (noEffects) {
    k[5] = 1, k[4] = 2;
    for (int i : {3, 10, 11, 14, 15}) --k[i];
    if (!simplified) --k[1];
  }
  if (shortcutsFirst) {
    k[9] = 0, k[7] = 1, k[6] = 2;
    for (int i : {1, 3, 4, 5, 11, 12, 13, 14}) ++k[i];
    if (color) ++k[10];
  } else {
    --k[15];
  }
  if (proof) {
    k[9] = 1;
    for (int i : {1, 3, 4, 5, 6, 7, 11, 14}) ++k[i];
  }
  switch (type) {
    case 1: case 3: case 4: case 5: case 6: case 7: case 9: case 10: case 11: case 12: case 13: case 14: case 15:
      return k[type];
    case 2: return k[3];
    default: return 0;
  }
}
