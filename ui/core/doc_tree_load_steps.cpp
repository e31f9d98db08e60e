// The document tree's steps around the administrator's configuration and the
// settings load: the tree's icon, a configuring program's settings, mirror,
// bitmap and economode, collate, duplex and the bin face, the reported print
// quality and the quick sets' copy of the job.
#include <cstring>
#include <string>

#include "queue_data.h"
#include "foundation/process_markers.h"
#include "foundation/user_printer_settings.h"
#include "settings/coreui/oem_cui_core_helper.h"
#include "ui/core/jx_print_ui.h"
#include "ui/core/process_keys.h"
#include "ui/features/settings_fields.h"
#include "win32/resources.h"
#include "win32/user.h"

namespace {

// The icon the tree draws beside an item whose choice conflicts with another.
constexpr int kConstraintIconId = 225;

bool EqualsNoCase(const std::u16string& a, const char16_t* b) {
  std::u16string x = a, y = b;
  for (char16_t* s : {x.data(), y.data()})
    for (; *s; ++s)
      if (*s >= u'a' && *s <= u'z') *s = char16_t(*s - 32);
  return x == y;
}

}  // namespace

// The device update the sheet's device steps noted for the tree.
bool CJXPrintUI::DocumentUpdateRunning() const { return treeView_.deviceUpdateRunning() != 0; }

void CJXPrintUI::DocStepsBeforeAdministrator() {
  // Loaded once: the tree keeps the icon for as long as it lives. The tree's
  // resource slot stays with the string module its texts come from.
  if (!treeView_.driverIcon() && uiResourceModule_)
    if (HICON icon = LoadIconW(uiResourceModule_, MAKEINTRESOURCEW(kConstraintIconId))) treeView_.SetDriverIcon(icon);
}

bool CJXPrintUI::ApplyVelmarConfiguration() {
  BYTE* block = CommonUIBlock();
  if (!block || !IsVelmarProcessing(block, kJXExpandedSize) || IsConvertDevModeProcessing(block, kJXExpandedSize))
    return false;
  ApplyVelmarItems(block, kJXExpandedSize);
  // A ticket manager that took annotations is told they are complete, and
  // the features read the settings the program set.
  if (UseTicketManager(kTicketAskType, block, kJXExpandedSize, nullptr, nullptr)) {
    UseTicketManager(kTicketEndAnnotation, block, kJXExpandedSize, nullptr, nullptr);
    treeView_.BroadcastReinitialize();
  }
  return true;
}

void CJXPrintUI::DocStepsAfterAutoConfig() {
  BYTE* block = CommonUIBlock();
  if (!block) return;
  JXBlock view(block, kJXExpandedSize);
  MirrorPortRecord port;
  std::memcpy(port.portName, queueInfo_.portName, sizeof port.portName);
  std::memcpy(port.printProcessorFile, queueInfo_.printProcessorFile, sizeof port.printProcessorFile);
  port.attributes = queueInfo_.attributes;
  // The engine's answer is true while the mirror item is on its first
  // option, which is mirrored output.
  view.SetU32(JXOffset::Mirror, treeView_.IsMirroredOutputOff(port) ? 1 : 0);
  treeView_.ApplySendAsBitmapRule();
  if (treeView_.UpdateEconomodeAvailability()) treeView_.ApplyDMCEconomode();
  // A finisher of this class collates itself.
  if (treeView_.GetProductClass() == 1 && view.I16(JXOffset::Collate) == 1) view.SetI16(JXOffset::Collate, 0);
}

void CJXPrintUI::DocStepsAfterLoad() {
  BYTE* block = CommonUIBlock();
  if (!block) return;
  JXBlock view(block, kJXExpandedSize);
  JXBlock working = treeView_.workingSettings().View();
  OEMCUIPPARAM* copy = commonUIParam_;
  // Where the device cannot collate, the loaded settings do not either.
  working.SetU16(treefield::kCollate, WORD(treeView_.ApplyCollateRule(working.I16(treefield::kCollate))));
  if (DocumentUpdateRunning()) {
    // The device's new configuration decides collation from scratch.
    view.SetI16(JXOffset::Collate, 0);
    working.SetI16(treefield::kCollate, 0);
    if (copy && copy->pPublicDM) copy->pPublicDM->dmCollate = 0;
  }
  if (!treeView_.IsManualDuplexSupported()) {
    treeView_.SyncDuplexWithDevmode();
    view.SetU32(JXOffset::ManualDuplex, 0);
  }
  treeView_.GetOutputBinFaceOrientation();
  // Only a print-contract device answers for its bin itself; asking any
  // other device would clear the face the description gives.
  if (copy && treeView_.GetPrintContractLevel(copy->hPrinter) == 2) treeView_.UpdateOutputBinOrientationSupport();
  std::u16string report;
  if (coreUIHelper_ && queue_data::CurrentOption(coreUIHelper_, u"JXReportPQToApplication", &report) &&
      EqualsNoCase(report, u"TRUE"))
    treeView_.CachePrintQualityOptionName();
}

void CJXPrintUI::DocStepsSnapshot() {
  BYTE* block = CommonUIBlock();
  if (!block) return;
  // The quick sets compare against the job as the sheet opened it.
  std::memcpy(preSets_.workingSettings().Data(), block, kJXExpandedSize);
  // A user who may not write the queue's data sees the watermarks of his
  // own list: the job's watermark takes what that list holds under its name.
  if (restrictedUser_) preSets_.CopyWatermarkToSettings(preSets_.watermarkPool(), &treeView_.workingSettings());
}

void CJXPrintUI::DocStepsFinalSync() {}
