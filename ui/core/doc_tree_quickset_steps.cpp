// The document tree's steps on managed policies and quick sets, and the
// spooling mode at the end of the set-up.
#include <cstring>
#include <new>

#include "queue_data.h"
#include "foundation/user_printer_settings.h"
#include "settings/preconfig/print_policy.h"
#include "ui/core/jx_print_ui.h"
#include "ui/features/settings_fields.h"

using queue_data::ReadDword;


void CJXPrintUI::DocStepsPolicyUpdate() {
  HANDLE printer = commonUIParam_ ? commonUIParam_->hPrinter : nullptr;
  delete policyConfig_;
  policyConfig_ = new (std::nothrow) CJXQVAConfig(printer, commonUIExpanded_);
  if (!policyConfig_ || !policyConfig_->IsPolicyUpdatePending()) return;
  // Stored quick sets were saved before the policy changed: they take the
  // imposed values, so choosing one cannot undo the policy.
  CJXXmlParser* parser = GetXmlParser();
  preSets_.ApplyManagedPoliciesToPresets(commonUIExpanded_, parser);
  if (IsQuessaPrinter(printer)) preSets_.RefreshQualityFeaturesInPresets(parser);
}

void CJXPrintUI::DocStepsQuickSets() {
  HANDLE printer = commonUIParam_ ? commonUIParam_->hPrinter : nullptr;
  BYTE* block = CommonUIBlock();
  CJXXmlParser* parser = GetXmlParser();
  if (block && treeView_.IsDMCTargetSizeHiddenAndLocked()) {
    // The administrator hid the target size: a job scaled to fit prints on
    // its own paper, and so does every quick set. The sheet works on the
    // working settings, so they take it too, or the commit would undo it.
    JXBlock job(block, kJXExpandedSize);
    const int32_t paper = job.I16(treefield::kPaperSize);
    job.SetI32(JXOffset::TargetPaper, paper);
    treeView_.workingSettings().View().SetI32(JXOffset::TargetPaper, paper);
    preSets_.SetPresetFieldForAll(u"TargetSizeChoice", paper, parser);
  }
  if (quesUpdateNow_ && IsQuessaPrinter(printer)) {
    // The queue was just pointed at another device: the quick sets follow
    // its quality and colour options.
    DWORD staticMode = 0;
    ReadDword(printer, u"StaticMode", &staticMode);
    preSets_.RefreshQualityFeaturesInPresets(parser);
    const DWORD capability = block ? JXBlock(block, kJXExpandedSize).U32(treefield::kColorModeIndex) : 0;
    ApplyDMCRGBColor(printer, JXBlock(block, block ? kJXExpandedSize : 0), capability != 0);
    if (staticMode == 0 && block)
      preSets_.SetPresetFieldForAll(u"JXHuelight", JXBlock(block, kJXExpandedSize).I32(JXOffset::Huelight), parser);
  }
  // A job whose settings the user changed away from the quick set keeps
  // them: re-applying would silently undo the user's choices.
  // Without a baseline yet (the first opening after the pools were written),
  // the orientation and two-sided choice an application handed in are
  // compared with the active quick set itself: they are the job's, not the
  // quick set's. The same holds for settings handed in whose page layout
  // (pages per sheet, borders, order, booklet) is no longer the quick set's:
  // a document's settings saved by an earlier sheet keep what they hold.
  const PresetNode* activeNode = preSets_.currentName[0] ? preSets_.FindQuickSet(preSets_.currentName) : nullptr;
  const bool layoutLeft = preSets_.active && activeNode && commonUIExpanded_ &&
                          preSets_.FinishingSettingsDiffer(commonUIExpanded_, activeNode);
  const bool custom =
      block && (JXBlock(block, kJXExpandedSize).U32(JXOffset::DiffersFromQuickSet) != 0 || layoutLeft ||
                (preSets_.HasActivePresetBaseline()
                     ? preSets_.SettingsDifferFromActivePreset(commonUIExpanded_) != 0
                     : activeNode && preSets_.HandedInChoicesDiffer(commonUIExpanded_, activeNode) != 0));
  if (preSets_.active && preSets_.currentName[0] && !custom) {
    // The engine copies the name into its own buffer first.
    char16_t name[CPreSets::kNameChars] = {};
    std::memcpy(name, preSets_.currentName, sizeof name - sizeof name[0]);
    setUpQuickSetTarget_ = QuickSetTarget{};
    setUpQuickSetTarget_.settings = &treeView_.workingSettings();
    preSets_.ApplyQuickSetByName(name, &setUpQuickSetTarget_);
    // The administrator's managed policies hold over any quick set.
    treeView_.ApplyManagedPolicies();
  }
}

void CJXPrintUI::DocStepsSpooling() {
  treeView_.UpdateSpoolingMode(GetXmlParser());
  // The finishing items show only what the units, paper and sheet allow.
  treeView_.RefreshFinishingAvailability();
  treeView_.RefreshPunchingAvailability(0);
  delete policyConfig_;
  policyConfig_ = nullptr;
}
