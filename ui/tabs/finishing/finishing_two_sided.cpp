// Two-sided printing and booklets on the Finishing page: automatic or manual
// two-sided printing from the duplex unit, the model's manual support and the
// constraints the platform marks on the sheet's items; the page-exception
// reasons that disable a control and the buttons that explain them; the
// administrator's locks and the managed duplex policy.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "settings/preconfig/dmc_store.h"
#include "settings/preconfig/print_policy.h"
#include "ui/core/base/paper_helpers.h"
#include "ui/core/jx_print_ui.h"
#include "ui/features/feature.h"
#include "ui/features/jx_tree_view.h"
#include "ui/features/jx_xml_parser.h"
#include "finishing_util.h"
#include "ui/tabs/finishing_tab.h"
#include "ui/tabs/paper_media_tab.h"

using std::u16string;
using namespace finishing_ids;
using namespace finishing_util;
namespace F = finishing_fields;

namespace {

// The JCL-prefixed name applies only to PDL type 3; a null core falls through to the plain name,
// so the result can be passed to Item() without a check.
const char16_t* ManualItemName(IJXCoreUIHelper* core) {
  return core && core->GetPDLType() == 3 ? u"JCLJXPrintOnBothSidesManually" : u"JXPrintOnBothSidesManually";
}
const char16_t* StapleFeature(IJXCoreUIHelper* core) {
  return core && core->GetPDLType() == 3 ? u"StapleLocation" : u"Stapling";
}

// The page-exception table of the working settings: the OR of the flag words
// and whether an entry is of kind 32.
void ReadExceptions(const JXBlock& working, uint32_t* flags, bool* kind32) {
  *flags = 0;
  *kind32 = false;
  // The whole fixed-size table is scanned. An entry with zero flags adds nothing to the OR, so
  // empty slots need no separate test.
  for (size_t i = 0; i < F::kExceptionCount; ++i) {
    const size_t entry = F::kExceptionTable + i * F::kExceptionEntry;
    *flags |= working.U32(entry + F::kExceptionFlags);
    // The kind is gathered apart from the flags: flags 0x4 in one entry and kind 32 in another
    // still give both results together to the caller.
    if (working.U32(entry + F::kExceptionKind) == 32) *kind32 = true;
  }
}

// Selects an option with its warning mark cleared while the helper applies
// it, so that the platform re-evaluates the constraints.
void ApplySelection(IJXCoreUIHelper* core, OPTITEM* item, int option) {
  // An option outside 0 to count - 1 is ignored without a report, so callers may pass an index
  // that a search left at -1.
  if (core && item && option >= 0 && option < OptionCount(item)) SelectItemOption(core, item, option);
}

// A fit-to-size job is printed on its target paper, so the constraints of
// two-sided printing are probed with the form item showing that paper: the
// option named as the device names the target (paper numbers and names of
// the port "LPT1:"), selected while the probe lasts and put back after it.
class TargetPaperProbe {
 public:
  // Every way out of the constructor without a match leaves option_ at -1, which tells the
  // destructor that nothing was selected and nothing has to be put back.
  TargetPaperProbe(IJXCoreUIHelper* core, int32_t targetPaper) : core_(core), form_(StandardItem(core, 9)) {
    if (!core_ || !form_ || targetPaper <= 0) return;
    const char16_t* printer = core_->GetPrinterName();
    DWORD numbers = 0, named = 0;
    WORD* indices = nullptr;
    char16_t* names = nullptr;
    // The two calls fill parallel arrays: entry i of the numbers and entry i of the names describe
    // the same paper.
    if (CJXCommon::BGetPaperSizeIndices(printer, u"LPT1:", nullptr, &numbers, &indices) &&
        CJXCommon::BGetPaperNames(printer, u"LPT1:", nullptr, &named, &names) && indices && names) {
      constexpr size_t kNameChars = 64;
      // The two counts come from separate calls, so the index stays below the smaller one. The
      // scan ends at the first paper that yields an option.
      for (DWORD i = 0; i < numbers && i < named && option_ < 0; ++i) {
        if (indices[i] != DWORD(targetPaper)) continue;
        const char16_t* name = names + kNameChars * i;
        // Names lie in fixed fields of 64 characters, so the name for i = 2 starts at character
        // 128. A name that fills its field has no terminator, hence the bounded search for the
        // end.
        const u16string wanted(name, std::find(name, name + kNameChars, u'\0'));
        for (int k = 0; k < OptionCount(form_); ++k) {
          const auto* text = static_cast<const char16_t*>(form_->pOptType->pOptParam[k].pData);
          if (text && wanted == text) option_ = k;
        }
      }
    }
    // The arrays belong to the caller and are released as byte arrays whichever call succeeded;
    // both pointers start as null, so deleting an unfilled one does nothing.
    delete[] reinterpret_cast<BYTE*>(indices);
    delete[] reinterpret_cast<BYTE*>(names);
    if (option_ < 0) return;
    // The old selection has to be read before the next line replaces it, as the destructor
    // restores exactly this value.
    remembered_ = form_->Sel;
    ApplySelection(core_, form_, option_);
  }
  // Restoring in the destructor ties the form item's temporary selection to the scope of the
  // object. Constraints must therefore be read while the probe is alive; afterwards they describe
  // the original paper again.
  ~TargetPaperProbe() {
    if (option_ >= 0) ApplySelection(core_, form_, remembered_);
  }
  // A copy would put the old selection back a second time, possibly over a later choice, so
  // copying is ruled out.
  TargetPaperProbe(const TargetPaperProbe&) = delete;
  TargetPaperProbe& operator=(const TargetPaperProbe&) = delete;

 private:
  IJXCoreUIHelper* core_;
  OPTITEM* form_;
  int option_ = -1;
  LONG remembered_ = 0;
};

// Shows a message with text and caption from the module's string resources, using the given
// literals when a resource can't be loaded.
void ShowText(HMODULE module, HWND owner, int textId, const char16_t* text, int captionId, const char16_t* caption,
              UINT style) {
  char16_t t[512] = {}, c[256] = {};
  // The copy includes the terminator, so a fallback text may have at most 511 characters, and a
  // caption below at most 255.
  if (!LoadStringW(module, UINT(textId), t, 512)) std::char_traits<char16_t>::copy(t, text, std::char_traits<char16_t>::length(text) + 1);
  if (!LoadStringW(module, UINT(captionId), c, 256))
    std::char_traits<char16_t>::copy(c, caption, std::char_traits<char16_t>::length(caption) + 1);
  CJXUtility::ShowMessage(owner, t, c, style);
}

}  // namespace

// Tells manual from automatic mode by comparing the check box's current text with the manual
// label. The answer thus depends on UpdateDuplexLabel having set that text, and it is false when
// the control is absent.
bool CJXFinishingTab::ManualLabelShown(PageContext*) {
  HWND duplex = control(kDuplex);
  if (!duplex) return false;
  char16_t text[256] = {}, manual[256] = {};
  GetWindowTextW(duplex, text, 256);
  // The fallback has 31 characters; the count of 32 takes in the terminator.
  if (!LoadStringW(resourceModule(), 3003, manual, 256))
    std::char_traits<char16_t>::copy(manual, u"&Print On Both Sides (Manually)", 32);
  return platform::EqualsNoCase(text, manual);
}

// Derives the duplex value from the controls, not from the stored duplex field: 1 means one-sided,
// and any other mode follows from pages per sheet, orientation, the flip box and the booklet
// choice. Callers must bring those controls up to date first.
int32_t CJXFinishingTab::TwoSidedValue(PageContext* context) {
  if (!Checked(control(kDuplex))) return 1;
  const JXBlock working = context->treeView->workingSettings().View();
  return GetDuplexMode(PagesPerSheetFromCombo(), working.U16(F::kOrientation),
                       Checked(control(kFlipPagesUp)) ? 1 : 0, bookletSelection != 0);
}

// Rebuilds the list in an order that matters: the position of an entry is the value kept in
// bookletSelection, with 0 for off. A new entry must not shift the existing ones.
void CJXFinishingTab::FillBookletCombo(PageContext* context) {
  HWND combo = control(kBooklet);
  if (!combo) return;
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  auto add = [&](int id, const char16_t* fallback) {
    char16_t text[256] = {};
    if (!LoadStringW(resourceModule(), UINT(id), text, 256))
      std::char_traits<char16_t>::copy(text, fallback, std::char_traits<char16_t>::length(fallback) + 1);
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  };
  add(763, u"Off");
  // Orientation 2 changes only the wording. Positions 1 and 2 keep their place, so a stored
  // selection stays valid when the sheet is turned.
  const bool landscape = context->treeView->workingSettings().View().U16(F::kOrientation) == 2;
  add(landscape ? 7445 : 764, landscape ? u"Top binding" : u"Left binding");
  if (OpeningSpoolPath() != 2) add(landscape ? 7446 : 765, landscape ? u"Bottom binding" : u"Right binding");
  // With spool path 2 the list holds two entries, so a stored selection of 2 is out of range and
  // entry 0 is shown instead.
  Select(combo, bookletSelection < Count(combo) ? bookletSelection : 0);
}

// Brings the controls in line with the working settings. The constraint test comes first, then the
// booklet rules, which may override the flip and page order controls, and last the rules that can
// close the two-sided box.
void CJXFinishingTab::RefreshTwoSidedControls(PageContext* context) {
  CJXTreeView* tree = context->treeView;
  JXBlock working = tree->workingSettings().View();
  const bool unit = DuplexUnit(context);
  if (unit || ManualSupported(context)) TestTwoSidedConstraints(context);
  Enable(control(kStraightPaperPath), true);
  Check(control(kStraightPaperPath), working.U32(F::kStraightPaperPath) != 0);
  RefreshBookletControls(context);
  tree->SyncDuplexWithDevmode();
  // The rest concerns the duplex unit only; without one, the state left by the steps above stands.
  if (!unit) return;
  if (ManualSupported(context)) {
    tree->UpdateDuplexForCustomSize();
    return;
  }
  IJXCoreUIHelper* core = Core(context);
  bool rangeOption = false;
  Option(core, u"JXCustomDUplexableRange", &rangeOption);
  // A result of 2 takes two-sided printing away for the current custom size: the duplex item goes
  // to its first option and the box is cleared and disabled. The return matters, because
  // ApplyFinalDuplexLock could enable the box again.
  if ((Item(core, u"JXCustomDUplexableRange") || rangeOption) && tree->CheckCustomSizeDuplexable() == 2) {
    if (OPTITEM* duplex = StandardItem(core, 7); duplex && duplex->Sel != 0) SelectItemOption(core, duplex, 0);
    Check(control(kDuplex), false);
    Enable(control(kDuplex), false);
    return;
  }
  ApplyFinalDuplexLock(context);
}

// Decides last whether the two-sided box is usable, because the tests before it enable and disable
// the box for their own reasons. The managed policy comes first; under it the flip box follows its
// separate binding lock.
void CJXFinishingTab::ApplyFinalDuplexLock(PageContext* context) {
  const ManagedPolicyState& policy = context->treeView->managedPolicies();
  if (policy.duplexLocked) {
    Enable(control(kDuplex), false);
    Enable(control(kFlipPagesUp), policy.bindingLocked == 0);
  } else {
    // Every reason has to be gone. A duplexByMedia of 2, left by TestExceptionMedia, keeps the box
    // closed even when no administrator lock is set.
    Enable(control(kDuplex), !duplexLocked && duplexByExceptions == 0 && duplexByMedia == 0);
  }
}

// Sets the controls from the stored duplex value, then applies page exceptions and the final lock.
// OnDuplexClicked must store its new value before calling this, or the box would jump back to the
// old state.
void CJXFinishingTab::TestTwoSidedConstraints(PageContext* context) {
  CJXTreeView* tree = context->treeView;
  IJXCoreUIHelper* core = Core(context);
  JXBlock working = tree->workingSettings().View();
  // The lock is recomputed on each call, so it goes away once the tab sheet count drops to 0.
  tabSheetLock = working.I32(F::kTabSheetCount) >= 1 ? 1 : 0;
  ApplyTabSheetLock(context);
  const bool straight = working.U32(F::kStraightPaperPath) != 0;
  const bool feeder = OptionIs(core, u"JXInkSPPFeeder", u"TRUE");
  // A stored value of 1 is a one-sided job. Options that need two sides are cleared in the
  // settings as well as on the page, so that no disabled control leaves an active value behind.
  if (working.U16(F::kDuplex) == 1) {
    Check(control(kDuplex), false);
    Check(control(kFlipPagesUp), false);
    working.SetU32(F::kFlipPagesUp, 0);
    Enable(control(kFlipPagesUp), false);
    if (ProductDedevPcl6(context)) {
      Check(control(kFastBooklet), false);
      Enable(control(kFastBooklet), false);
      working.SetU32(F::kFastBooklet, 0);
    }
    Enable(control(kStraightPaperPath), true);
    // With the feeder option set, a one-sided job can't choose the straight path; the box is
    // cleared, though the stored value isn't changed here.
    if (feeder) {
      Check(control(kStraightPaperPath), false);
      Enable(control(kStraightPaperPath), false);
    } else {
      Check(control(kStraightPaperPath), straight);
    }
    Enable(control(kBookletLabel), false);
    Enable(control(kBooklet), false);
  } else {
    Check(control(kDuplex), true);
    // A booklet with two pages per sheet fixes the flip direction, so the user may change it only
    // in other combinations.
    Enable(control(kFlipPagesUp), !(bookletSelection != 0 && PagesPerSheetFromCombo() == 2));
    Check(control(kFlipPagesUp), working.U32(F::kFlipPagesUp) != 0);
    Enable(control(kStraightPaperPath), true);
    // A locked target size or at least one tab sheet closes the booklet choice even for a
    // two-sided job.
    const bool bookletOpen = tree->IsTargetSizeLocked() == 0 && !tabSheetLock;
    Enable(control(kBookletLabel), bookletOpen);
    Enable(control(kBooklet), bookletOpen);
    const bool manual = ManualSupported(context);
    if (feeder && !manual) {
      Check(control(kStraightPaperPath), false);
      Enable(control(kStraightPaperPath), false);
    } else {
      Check(control(kStraightPaperPath), straight);
    }
    bool unitFound = false;
    const u16string unitOption = Option(core, u"DuplexUnit", &unitFound);
    if (unitFound && platform::EqualsNoCase(unitOption, u"INSTALLED")) {
      // With an installed unit and no manual support, two-sided printing has to go through the
      // unit, so the straight path is cleared and closed.
      if (DuplexUnit(context) && !manual) {
        if (straight) Check(control(kStraightPaperPath), false);
        Enable(control(kStraightPaperPath), false);
        if (ProductDedevPcl6(context)) Check(control(kFastBooklet), working.U32(F::kFastBooklet) != 0);
      }
    } else {
      Check(control(kStraightPaperPath), straight);
    }
  }
  if (!HasFeature(context, u"JXPageExceptions")) {
    for (int id : {kConstraintManualDuplex, kConstraintBooklet, kConstraintNup}) Show(control(id), false);
  } else {
    TestPageExceptions(context);
    // The media test asks whether turning two-sided printing on would conflict, so it is run only
    // while the job is still one-sided.
    if (working.U16(F::kDuplex) == 1) TestExceptionMedia(context);
  }
  ApplyFinalDuplexLock(context);
}

// Disables controls that clash with page exceptions and notes each one in a ...ByExceptions field.
// Only controls noted there are enabled again later, so a control closed by another rule isn't
// opened by mistake.
void CJXFinishingTab::TestPageExceptions(PageContext* context) {
  const JXBlock working = context->treeView->workingSettings().View();
  uint32_t flags = 0;
  bool kind32 = false;
  ReadExceptions(working, &flags, &kind32);
  HWND duplex = control(kDuplex), nup = control(kPagesPerSheet), booklet = control(kBooklet);
  auto enabled = [](HWND w) { return w && IsWindowEnabled(w); };
  // Flags of 0 or exactly 0x8 give no reason to disable anything. With 0x9, bit 0x1 is also set
  // and the restrictions apply.
  if (flags != 0 && flags != 0x8) {
    // Bit 0x4 counts only together with kind 32. Flags of 0x4 without that kind enter neither the
    // restricting nor the restoring branch, so the controls keep their state.
    const bool coversKind = (flags & 0x4) && kind32;
    if (coversKind || (flags & 0x1) || (flags & 0x2)) {
      if (ManualLabelShown(context)) {
        // Only a box that is still enabled is claimed. If another rule has closed it already, the
        // field stays as it is and this test won't reopen the box on that account.
        if (enabled(duplex)) {
          Enable(duplex, false);
          Show(control(kConstraintManualDuplex), true);
          duplexByExceptions = 1;
        }
      } else if (duplex && !enabled(duplex) && duplexByExceptions != 0) {
        // The label is no longer the manual one, so the exceptions don't stand against two-sided
        // printing and the box closed for them is opened.
        Enable(duplex, true);
        duplexByExceptions = 0;
      }
      if (enabled(nup)) {
        Enable(nup, false);
        Show(control(kConstraintNup), true);
        nupByExceptions = 1;
      }
      // Bit 0x1 alone closes pages per sheet but leaves the booklet list open; bit 0x2, or 0x4
      // with kind 32, closes both.
      if (coversKind || (flags & 0x2)) {
        if (enabled(booklet)) {
          Enable(booklet, false);
          Show(control(kConstraintBooklet), true);
          bookletByExceptions = 1;
        }
      } else {
        if (booklet && !enabled(booklet) && bookletByExceptions != 0) {
          Enable(booklet, true);
          bookletByExceptions = 0;
        }
        Show(control(kConstraintBooklet), false);
      }
    }
  } else {
    for (int id : {kConstraintManualDuplex, kConstraintBooklet, kConstraintNup}) Show(control(id), false);
    // The administrator's lock outranks the exceptions: while it holds, the end of an exception
    // doesn't open the box, and the two reason fields keep their values.
    if (!duplexLocked) {
      if (duplex && !enabled(duplex) && duplexByExceptions != 0) {
        Enable(duplex, true);
        duplexByExceptions = 0;
      }
      if (duplex && !enabled(duplex) && duplexByMedia != 0) {
        Enable(duplex, true);
        duplexByMedia = 0;
      }
    }
    // No reason remains: what this test disabled comes back, and the reason
    // is forgotten even when another rule enabled the control first.
    if (nupByExceptions != 0) {
      Enable(nup, true);
      nupByExceptions = 0;
    }
    if (bookletByExceptions != 0) {
      Enable(booklet, true);
      bookletByExceptions = 0;
    }
  }
  // An explaining button belongs to a disabled control, so it is hidden once the control is
  // usable. For the booklet it is hidden in a one-sided job too, where the list is closed for a
  // different reason.
  if (enabled(nup)) Show(control(kConstraintNup), false);
  if (enabled(booklet) || working.U16(F::kDuplex) == 1) Show(control(kConstraintBooklet), false);
}

// Finds out whether media used in the page exceptions would conflict with two-sided printing by
// selecting it for a moment, reading the media item's constraints and putting the old selection
// back.
void CJXFinishingTab::TestExceptionMedia(PageContext* context) {
  IJXCoreUIHelper* core = Core(context);
  const bool manualLabel = ManualLabelShown(context);
  OPTITEM* probe = manualLabel ? Item(core, ManualItemName(core)) : StandardItem(core, 7);
  OPTITEM* media = StandardItem(core, 12);
  // If an item is missing or the current selection is already constrained, the probe could tell
  // nothing reliable, so controls and reason fields stay untouched.
  if (!probe || !media || Constrained(probe, probe->Sel)) return;
  const int32_t remembered = probe->Sel;
  // Constraints are evaluated against the current selections, so the two-sided option must really
  // be selected before the media options are read.
  ApplySelection(core, probe, 1);
  const JXBlock working = context->treeView->workingSettings().View();
  const PrinterQueueInfo* queue = context->queueInfo;
  bool conflict = false;
  for (size_t i = 0; i < F::kExceptionCount && !conflict && queue; ++i) {
    const int32_t number = working.I32(F::kExceptionTable + i * F::kExceptionEntry + F::kExceptionMedia);
    // A media number of 0 marks an entry without its own media.
    if (number == 0) continue;
    int32_t at = -1;
    // The table stores media numbers while constraints go by option index, so the number is first
    // looked up in the queue's list. Media not found there don't count as a conflict.
    if (FindIntInArray(DWORD(number), queue, &at) && Constrained(media, at)) conflict = true;
  }
  // The selection is restored before any control changes, whatever the loop found.
  ApplySelection(core, probe, remembered);
  // The reason goes to the field that fits the label shown: manual mode shares the exceptions
  // field, the unit has its own.
  int32_t& state = manualLabel ? duplexByExceptions : duplexByMedia;
  if (conflict) {
    Enable(control(kDuplex), false);
    Show(control(kConstraintManualDuplex), true);
    // The value 2 marks a media conflict, while TestPageExceptions writes 1. The branch below
    // reopens the box only for 2, so it doesn't undo the other test's decision.
    state = 2;
  } else {
    if (control(kDuplex) && !IsWindowEnabled(control(kDuplex)) && state == 2) {
      Enable(control(kDuplex), true);
      state = 0;
    }
    Show(control(kConstraintManualDuplex), false);
  }
}

// Chooses between the manual and the automatic label and keeps the forced-manual flag in step with
// it. ManualLabelShown reads this text back, so the label is state and not just display.
void CJXFinishingTab::UpdateDuplexLabel(PageContext* context) {
  CJXTreeView* tree = context->treeView;
  IJXCoreUIHelper* core = Core(context);
  JXBlock working = tree->workingSettings().View();
  HWND duplex = control(kDuplex);
  const bool unit = DuplexUnit(context), manual = ManualSupported(context);
  auto manualLabel = [&] { SetResourceText(3003, duplex, u"&Print On Both Sides (Manually)"); };
  // Without a unit there is no choice to make: the label is manual if the model supports that, and
  // otherwise left alone.
  if (!unit) {
    if (manual) manualLabel();
    return;
  }
  if (!manual) {
    SetResourceText(4262, duplex, u"&Print On Both Sides");
    return;
  }
  OPTITEM* duplexItem = StandardItem(core, 7);
  OPTITEM* manualItem = Item(core, ManualItemName(core));
  bool constraint = false;
  if (duplexItem && manualItem) {
    // PCL 3 prints a fit-to-size job on its target paper.
    std::optional<TargetPaperProbe> target;
    // The probe is held in the optional so that it outlives this line; it ends with the enclosing
    // block, after the constraints have been read.
    if (core->GetPDLType() == 4 && working.U32(F::kFit) != 0) target.emplace(core, working.I32(F::kTargetPaper));
    // Manual printing is imposed when the unit is constrained for at least one edge and the manual
    // item is free. If both are constrained, switching to manual would gain nothing, so the
    // constraint doesn't count.
    constraint = (Constrained(duplexItem, 1) || Constrained(duplexItem, 2)) && !Constrained(manualItem, 1);
  }
  bool autoFound = false;
  const u16string autoUnit = Option(core, u"JXUseAutoDuplexUnit", &autoFound);
  // Any one of these reasons is enough: an earlier forced choice, the straight path, the unit
  // option set to FALSE, the constraint above or a refused duplex.
  const bool wantsManual = working.U32(F::kManualDuplexForced) == 1 || working.U32(F::kStraightPaperPath) != 0 ||
                           (autoFound && platform::EqualsNoCase(autoUnit, u"FALSE")) || constraint ||
                           working.U32(F::kDuplexRefused) == 1;
  if (wantsManual) {
    manualLabel();
    // A one-sided job gets the manual label but not the flag, so the forced state isn't recorded
    // before two-sided printing is on.
    if (working.U16(F::kDuplex) != 1) working.SetU32(F::kManualDuplexForced, 1);
  } else {
    SetResourceText(4262, duplex, u"Print &on both sides");
    working.SetU32(F::kManualDuplexForced, 0);
  }
}

// Sets the box for using the unit from the two-sided box and the constraints. Where the
// constraints leave one way to print, the box shows that way and is disabled.
void CJXFinishingTab::CheckAutoDuplexUnit(PageContext* context) {
  IJXCoreUIHelper* core = Core(context);
  JXBlock working = context->treeView->workingSettings().View();
  HWND box = control(kUseAutoDuplexUnit);
  if (Checked(control(kDuplex))) {
    Enable(box, true);
  } else {
    Check(box, false);
    Enable(box, false);
  }
  OPTITEM* duplexItem = StandardItem(core, 7);
  OPTITEM* manualItem = Item(core, ManualItemName(core));
  if (!duplexItem || !manualItem) return;
  const bool fit = working.U32(F::kFit) != 0;
  // Declared at function level so that the target paper stays selected until all three constraints
  // below have been read.
  std::optional<TargetPaperProbe> target;
  if (fit) target.emplace(core, working.I32(F::kTargetPaper));
  const bool l = Constrained(duplexItem, 1), s = Constrained(duplexItem, 2), m = Constrained(manualItem, 1);
  // If, say, long-edge printing on the unit is constrained and manual printing is free, the box is
  // cleared and closed, and a two-sided job becomes a forced manual one.
  if ((l || s) && !m) {
    Check(box, false);
    if (working.U16(F::kDuplex) != 1) working.SetU32(F::kManualDuplexForced, 1);
    Enable(box, false);
  } else if (!(l && s) && m) {
    // Here manual printing is constrained and the unit can still do at least one edge, so the unit
    // is used. If all three are constrained, neither branch runs and the box keeps the state set
    // above.
    if (working.U16(F::kDuplex) != 1 || fit) Check(box, true);
    working.SetU32(F::kManualDuplexForced, 0);
    Enable(box, false);
  }
}

// Handles the preserve-layout box and the margin options that depend on it. The margin part also
// runs on models without the scaling feature.
void CJXFinishingTab::RefreshPreserveLayout(PageContext* context) {
  CJXTreeView* tree = context->treeView;
  IJXCoreUIHelper* core = Core(context);
  JXBlock working = tree->workingSettings().View();
  const bool feature = HasFeature(context, u"JXAutoDuplexScaling");
  const bool e = OptionIs(core, u"JXEmulateRavelinMargins", u"TRUE");
  const bool mm = OptionIs(core, u"JXMinimizeMargins", u"TRUE");
  // True only for a two-sided job on a queue with a duplex unit; a manual-only model doesn't get
  // the automatic scaling handling.
  const bool a = DuplexUnit(context) && working.U16(F::kDuplex) != 1;
  bool h = false;
  if (feature && a) {
    tree->SyncControlWithFeature(0, u"JXAutoDuplexScaling", control(kPreserveLayout), nullptr, nullptr, 2, 1, 0,
                                 nullptr);
    OPTITEM* minimize = Item(core, u"JXMinimizeMargins");
    h = StandardItem(core, 7) && minimize && !Constrained(minimize, 1);
    // These margin settings require the layout to be preserved, so the box is shown ticked and
    // can't be changed.
    if (e || (mm && h)) {
      Enable(control(kPreserveLayout), false);
      Check(control(kPreserveLayout), true);
    } else {
      Enable(control(kPreserveLayout), true);
    }
    preserveLayoutState = OptionIs(core, u"JXAutoDuplexScaling", u"TRUE") ? 1 : 0;
  } else if (feature && working.U16(F::kDuplex) == 1) {
    Enable(control(kPreserveLayout), false);
    Check(control(kPreserveLayout), false);
    tree->preserveLayoutChanged = 0;
  }
  if (a) {
    SelectIndex(core, u"JXSymmetricMargins", 0);
    // Minimized margins aren't available in this combination, so the option is reset. The return
    // keeps the default further down from replacing the value just set.
    if (!h) {
      SelectIndex(core, u"JXMinimizeMargins", 0);
      return;
    }
  }
  // A margin choice already marked as changed is kept; only an untouched option goes back to its
  // default.
  if (context->ui && context->ui->minimizeMarginsChanged) return;
  if (!ManualSupported(context)) {
    u16string keyword;
    if (tree->GetDefaultOption(u"JXMinimizeMargins", &keyword) && core)
      core->SetOption(u"JXMinimizeMargins", keyword.c_str(), 1);
  }
}

void CJXFinishingTab::ReportSymmetricMargins(PageContext* context) {
  IJXCoreUIHelper* core = Core(context);
  const JXBlock working = context->treeView->workingSettings().View();
  // A two-sided job on the unit without automatic scaling counts as symmetric whatever the
  // symmetric margins option says, and in that case minimized margins are switched off as well.
  const bool twoSidedUnit = DuplexUnit(context) && working.U16(F::kDuplex) != 1 &&
                            HasFeature(context, u"JXAutoDuplexScaling") &&
                            !OptionIs(core, u"JXAutoDuplexScaling", u"TRUE");
  const bool report = twoSidedUnit || OptionIs(core, u"JXSymmetricMargins", u"TRUE");
  SelectIndex(core, u"JXReportSymmetricMargins", report ? 1 : 0);
  if (twoSidedUnit) SelectIndex(core, u"JXMinimizeMargins", 0);
}

// Applies what a booklet dictates, or gives the controls back when it is off. It writes the flip
// value too, so TwoSidedValue must be called after it to see the right binding.
void CJXFinishingTab::RefreshBookletControls(PageContext* context) {
  JXBlock working = context->treeView->workingSettings().View();
  Select(control(kBooklet), bookletSelection);
  if (bookletSelection != 0) {
    Select(control(kPageOrder), 0);
    Enable(control(kPageOrder), false);
    Enable(control(kPageOrderLabel), false);
    Check(control(kPageBorder), false);
    Enable(control(kPageBorder), false);
    // Orientation 1 clears the flip box and any other value ticks it. Box and setting are written
    // together because the box is then disabled.
    const bool flip = working.U16(F::kOrientation) != 1;
    Check(control(kFlipPagesUp), flip);
    working.SetU32(F::kFlipPagesUp, flip ? 1 : 0);
    Enable(control(kFlipPagesUp), false);
    if (ProductDedevPcl6(context)) Check(control(kFastBooklet), working.U32(F::kFastBooklet) != 0);
  } else {
    EnablePageOrderControls(context);
    // In a one-sided job the flip box stays as TestTwoSidedConstraints left it, since there is no
    // second side to flip.
    if (working.U16(F::kDuplex) != 1) {
      Enable(control(kFlipPagesUp), true);
      Check(control(kFlipPagesUp), working.U32(F::kFlipPagesUp) != 0);
    }
  }
}

void CJXFinishingTab::ApplyAdministratorLocks(PageContext* context) {
  CJXTreeView* tree = context->treeView;
  IJXCoreUIHelper* core = Core(context);
  HANDLE printer = core ? core->GetPrinterHandle() : nullptr;
  if (DuplexUnit(context) || ManualSupported(context)) {
    u16string value;
    // If the printer carries no such value, both the box and duplexLocked keep their present
    // state; only a value that was read changes them.
    if (printer && GetPrinterDataExStringAlloc(printer, u"DMCLockData\\Printing", u"Duplex", value)) {
      if (platform::EqualsNoCase(value, u"Lock")) {
        Enable(control(kDuplex), false);
        Enable(control(kFlipPagesUp), false);
        duplexLocked = 1;
      } else {
        Enable(control(kDuplex), true);
        duplexLocked = 0;
      }
    }
  }
  if (tree->IsTargetSizeLocked()) {
    Enable(control(kPagesPerSheet), false);
    Enable(control(kPagesPerSheetLabel), false);
    pagesPerSheetLocked = 1;
  } else {
    pagesPerSheetLocked = 0;
  }
}

// Carries a click on the two-sided box through the settings. The policy is checked first, the new
// value is stored next, then dependent options and labels are refreshed, and last the tree's
// features may refuse the change.
void CJXFinishingTab::OnDuplexClicked(HWND page, PageContext* context) {
  CJXTreeView* tree = context->treeView;
  IJXCoreUIHelper* core = Core(context);
  JXBlock working = tree->workingSettings().View();
  HANDLE printer = core ? core->GetPrinterHandle() : nullptr;
  {
    // The policy keeps two-sided printing on; a check of the sheet, not a
    // security boundary (the print path applies the policy itself).
    PrintPolicyHelper policy(printer);
    DWORD managed = 0;
    if (!tree->IsUserDefaultsAllowed(&policy) && policy.GetPolicyDword(u"ManagedDuplex", &managed) && managed != 0) {
      ShowText(resourceModule(), nullptr, 7312, u"Policy is in place that does not allow the setting to be changed",
               3889, u"For Your Information", MB_TASKMODAL);
      // The click has already toggled the box, so it is ticked again; returning here leaves the
      // working settings unchanged.
      Check(control(kDuplex), true);
      return;
    }
  }
  const bool twoSided = Checked(control(kDuplex));
  if (!twoSided) {
    working.SetU16(F::kDuplex, 1);
    // A booklet can't exist on one side, so switching off two-sided printing also ends the booklet
    // and goes back to one page per sheet.
    if (bookletSelection != 0) {
      bookletSelection = 0;
      Select(control(kPagesPerSheet), 0);
      working.SetU32(F::kPagesPerSheet, 1);
      // Large paper and a locked target size depend on fitting to the sheet, so in those cases the
      // scaling settings are kept.
      if (!tree->IsLargePaperSelected(context->queueInfo) && !tree->IsTargetSizeLocked()) {
        working.SetU32(F::kFit, 0);
        working.SetU32(F::kScaleToFit, 0);
        working.SetU32(F::kAlignment, 0);
      }
      Select(control(kBooklet), 0);
    }
    bool reverse = false;
    Option(core, u"JXOutputOrderReverse", &reverse);
    if (reverse && OpeningPdl() == 4) tree->SetPageOrder(0);
  } else {
    // A separator page is dropped only where manual printing is the sole way to get two sides; the
    // user is told before the setting is cleared.
    if (ManualSupported(context) && !DuplexUnit(context) && working.U32(F::kSeparatorOn) != 0) {
      ShowText(resourceModule(), nullptr, 6296, u"Separator Page will be turned off for this feature", 6297,
               u"Separator Selection", 0);
      working.SetU32(F::kSeparatorOn, 0);
    }
    working.SetU16(F::kDuplex, uint16_t(TwoSidedValue(context)));
    // Poster printing and two-sided printing exclude each other, so a chosen poster is withdrawn
    // and pages per sheet returns to its first entry.
    if (Item(core, u"JXPosterPrinting") && Item(core, u"JXPosterPrintingOption") && ReadPosterSelection(context)) {
      posterPrinting = 0;
      EnablePosterControls(false);
      Select(control(kPagesPerSheet), 0);
    }
    ApplyPosterSelection(context);
    const char16_t* gray = PostScript(context) ? u"JCLJXPrintInGrayScale" : u"JXPrintInGrayScale";
    if (working.U32(F::kGrayscale) != 0 && (OptionIs(core, gray, u"BlackOnly") || OptionIs(core, gray, u"PhotoCopy")))
      tree->SelectHighQualityOption(gray);
    bool reverse = false;
    Option(core, u"JXOutputOrderReverse", &reverse);
    if (reverse && OpeningPdl() == 4) tree->SetPageOrder(1);
    SelectIndex(core, u"JXCenterOnPage", 0);
    OPTITEM* duplexItem = StandardItem(core, 7);
    OPTITEM* manualItem = Item(core, ManualItemName(core));
    OPTITEM* source = StandardItem(core, 4);
    // The paper source is reset to its first option only when three things meet: a duplex option
    // is selected, some two-sided way is constrained and the current source is constrained too.
    if (duplexItem && manualItem && source && duplexItem->Sel != 0 &&
        (Constrained(duplexItem, 1) || Constrained(duplexItem, 2) || Constrained(manualItem, 1)) &&
        Constrained(source, source->Sel)) {
      if (context->ui && context->ui->paperTab()) context->ui->paperTab()->RefillSourceList(context->queueInfo);
      SelectItemOption(core, source, 0);
    }
  }
  // The order counts: this call may tick or clear the box according to the constraints, and the
  // next line copies the result into the option.
  CheckAutoDuplexUnit(context);
  SelectIndex(core, u"JXUseAutoDuplexUnit", Checked(control(kUseAutoDuplexUnit)) ? 1 : 0);
  const u16string paper = Option(core, u"PaperSize");
  // Banner and borderless paper need their items updated after the change, except borderless paper
  // whose name contains HAGAKI.
  if (tree->IsBannerPaperSelected() ||
      (tree->IsBorderlessPaperSelected() && paper.find(u"HAGAKI") == u16string::npos))
    tree->UpdateBorderlessItems();
  // Stored after the branch above, which may have set bookletSelection to 0.
  working.SetU32(F::kBooklet, uint32_t(bookletSelection));
  TestTwoSidedConstraints(context);
  tree->SyncDuplexWithDevmode();
  RefreshPreserveLayout(context);
  ReportSymmetricMargins(context);
  // Forced manual printing goes without stapling, so the staple feature returns to its first
  // option.
  if (working.U32(F::kManualDuplexForced) == 1) SelectIndex(core, StapleFeature(core), 0);
  tree->UpdateDuplexForCustomSize();
  UpdateDuplexLabel(context);
  if (context->ui && context->ui->paperTab()) context->ui->paperTab()->RefreshPageExceptions(tree, 1);
  if (tree->IsLargePaperSelected(context->queueInfo)) {
    OPTITEM* form = StandardItem(core, 9);
    const PrinterQueueInfo* queue = context->queueInfo;
    const int32_t target = working.I32(F::kTargetPaper);
    int at = -1;
    for (DWORD i = 0; queue && queue->paperNumbers && i < queue->paperCount; ++i)
      if (queue->paperNumbers[i] == target) at = int(i);
    // The two-sided change may have constrained the chosen target paper; if so, the tree selects
    // another one.
    if (form && at >= 0 && Constrained(form, at)) tree->SelectHalfSizeTargetPaper();
  }
  for (Feature* feature : tree->treeFeatures()) {
    if (!feature) continue;
    NOTIFICATION n;
    n.treeView = tree;
    n.message = WM_COMMAND;
    n.dialogWindow = page;
    n.controlId = kDuplex;
    n.settings = &tree->workingSettings();
    // A feature refuses with E_ABORT. The job then goes back to one-sided without a booklet, the
    // controls are reset from those settings, and the remaining features aren't notified.
    if (feature->HandleNotification(&n) == E_ABORT) {
      working.SetU16(F::kDuplex, 1);
      working.SetU32(F::kBooklet, 0);
      TestTwoSidedConstraints(context);
      break;
    }
  }
  UpdateChangedState(page, context);
  RepaintPreview(true);
}

// Switches a two-sided job between the unit and manual printing. The forced-manual flag changes
// only if the option could be selected, so the two don't drift apart.
void CJXFinishingTab::OnUseAutoDuplexUnitClicked(HWND page, PageContext* context) {
  CJXTreeView* tree = context->treeView;
  IJXCoreUIHelper* core = Core(context);
  JXBlock working = tree->workingSettings().View();
  if (Checked(control(kUseAutoDuplexUnit))) {
    SelectIndex(core, u"JXMinimizeMargins", 0);
    if (SelectIndex(core, u"JXUseAutoDuplexUnit", 1)) working.SetU32(F::kManualDuplexForced, 0);
  } else if (SelectIndex(core, u"JXUseAutoDuplexUnit", 0) && working.U16(F::kDuplex) != 1) {
    working.SetU32(F::kManualDuplexForced, 1);
  }
  tree->SyncDuplexWithDevmode();
  RefreshPreserveLayout(context);
  UpdateDuplexLabel(context);
  UpdateChangedState(page, context);
}

// Turning the straight path on resets the output bin, stapling, punching and folding to their
// first options; turning it off doesn't bring the earlier choices back.
void CJXFinishingTab::OnStraightPaperPathClicked(HWND page, PageContext* context) {
  CJXTreeView* tree = context->treeView;
  IJXCoreUIHelper* core = Core(context);
  JXBlock working = tree->workingSettings().View();
  const bool on = Checked(control(kStraightPaperPath));
  working.SetU32(F::kStraightPaperPath, on ? 1 : 0);
  // The item is selected only while the helper has its property sheet parameters; the working
  // setting above is stored in either case.
  if (OPTITEM* item = Item(core, u"JXStraightPaperPath"); item && core->GetPropertySheetParam())
    ApplySelection(core, item, on ? 1 : 0);
  tree->SyncDuplexWithDevmode();
  if (on) {
    SelectIndex(core, u"OutputBin", 0);
    tree->GetOutputBinFaceOrientation();
    SelectIndex(core, StapleFeature(core), 0);
    const bool ps = PostScript(context);
    const char16_t *punch = u"Punching", *fold = u"Folding";
    // Feature names differ by product class. In class 1 they also depend on PostScript: punching
    // is JCLSHPunching there and SHPunching elsewhere. Class 2 changes only the folding name.
    switch (tree->GetProductClass()) {
      case 1:
        punch = ps ? u"JCLSHPunching" : u"SHPunching";
        fold = ps ? u"JCLSHFolding" : u"SHFolding";
        break;
      case 2:
        fold = u"PCFolding";
        break;
      case 3:
        punch = u"CNPunching";
        fold = u"CNFolding";
        break;
      default:
        fold = GetPrintContractLevel(core ? core->GetPrinterHandle() : nullptr) == 2 ? u"PCFolding" : u"Folding";
        break;
    }
    SelectIndex(core, punch, 0);
    SelectIndex(core, fold, 0);
  }
  // The straight path is one of the reasons for manual printing, so the label has to be worked out
  // again in both directions.
  UpdateDuplexLabel(context);
  UpdateChangedState(page, context);
  RepaintPreview(true);
}

void CJXFinishingTab::OnBookletChanged(HWND page, PageContext* context) {
  CJXTreeView* tree = context->treeView;
  IJXCoreUIHelper* core = Core(context);
  JXBlock working = tree->workingSettings().View();
  // Read before the setting is overwritten further down; it tells a booklet being switched off
  // from a list that was already at off.
  const bool wasOn = working.U32(F::kBooklet) != 0;
  // A list without a selection gives a negative index, which is taken as off.
  bookletSelection = std::max(0, Selection(control(kBooklet)));
  if (bookletSelection != 0) {
    ReportSymmetricMargins(context);
    // Entry 1 of the list stands for two pages per sheet, the layout a booklet needs; the setting
    // is written alongside.
    Select(control(kPagesPerSheet), 1);
    working.SetU32(F::kPagesPerSheet, 2);
    if (working.U32(F::kFit)) working.SetU32(F::kScaleToFit, 1);
    working.SetU32(F::kPercentage, 100);
    working.SetU32(F::kExceptionClear1, 0);
    working.SetU32(F::kExceptionClear2, 0);
    if (ProductDedevPcl6(context)) {
      const bool possible = tree->CheckFoldAndStitchCondition(1, context->queueInfo) &&
                            tree->CheckFoldAndStitchCondition(2, context->queueInfo) &&
                            (!Item(core, u"SHPunching") || OptionIs(core, u"SHPunching", u"None")) &&
                            tree->CheckFoldAndStitchCondition(3, context->queueInfo);
      // An unticked box clears the stored value. The box is opened only if all three fold and
      // stitch conditions hold and punching is absent or set to None.
      if (!Checked(control(kFastBooklet))) working.SetU32(F::kFastBooklet, 0);
      Enable(control(kFastBooklet), possible);
    }
  } else {
    // Pages per sheet is reset only if a booklet was really on, so a layout the user chose without
    // one survives.
    if (wasOn) {
      working.SetU32(F::kPagesPerSheet, 1);
      Select(control(kPagesPerSheet), 0);
    }
    if (!tree->IsLargePaperSelected(context->queueInfo) && !tree->IsTargetSizeLocked()) {
      working.SetU32(F::kFit, 0);
      working.SetU32(F::kScaleToFit, 0);
      working.SetU32(F::kAlignment, 0);
    }
    if (ProductDedevPcl6(context)) {
      Check(control(kFastBooklet), false);
      Enable(control(kFastBooklet), false);
      working.SetU32(F::kFastBooklet, 0);
    }
  }
  // This must come before TwoSidedValue, which reads the flip box that this call sets or releases.
  RefreshBookletControls(context);
  working.SetU32(F::kBooklet, uint32_t(bookletSelection));
  working.SetU16(F::kDuplex, uint16_t(TwoSidedValue(context)));
  if (context->ui && context->ui->paperTab()) context->ui->paperTab()->RefreshPageExceptions(tree, 1);
  // The value is taken again after the paper page has refreshed its exceptions, so that the
  // setting matches the controls as they stand then.
  working.SetU16(F::kDuplex, uint16_t(TwoSidedValue(context)));
  UpdateChangedState(page, context);
  if (bookletSelection != 0) {
    // A booklet is printed without an image shift, so both offsets go back to zero.
    working.SetF32(F::kShiftHorizontal, 0.0f);
    working.SetF32(F::kShiftVertical, 0.0f);
  }
  RepaintPreview(true);
}

// Writes the page's controls back to the settings and selects the matching items. The unit choice
// is handled before the duplex value, so the forced-manual flag is settled when
// SyncDuplexWithDevmode runs.
void CJXFinishingTab::SaveTwoSidedControls(PageContext* context) {
  CJXTreeView* tree = context->treeView;
  IJXCoreUIHelper* core = Core(context);
  JXBlock working = tree->workingSettings().View();
  working.SetU32(F::kFlipPagesUp, Checked(control(kFlipPagesUp)) ? 1 : 0);
  working.SetU32(F::kStraightPaperPath, Checked(control(kStraightPaperPath)) ? 1 : 0);
  if (HasFeature(context, u"JXUseAutoDuplexUnit")) {
    if (Checked(control(kUseAutoDuplexUnit))) {
      // Selecting the unit ends a forced manual two-sided job, as the box's
      // own click does.
      if (SelectIndex(core, u"JXUseAutoDuplexUnit", 1)) working.SetU32(F::kManualDuplexForced, 0);
      working.SetU32(F::kFastBooklet, ProductDedevPcl6(context) && Checked(control(kFastBooklet)) ? 1 : 0);
    } else if (SelectIndex(core, u"JXUseAutoDuplexUnit", 0) && working.U16(F::kDuplex) != 1) {
      // Leaving the unit forces manual two-sided printing of a two-sided
      // job, as the box's own click does.
      working.SetU32(F::kManualDuplexForced, 1);
    }
  }
  const int32_t duplex = TwoSidedValue(context);
  working.SetU16(F::kDuplex, uint16_t(duplex));
  if (ManualSupported(context)) {
    tree->SyncDuplexWithDevmode();
    tree->UpdateDuplexForCustomSize();
  } else if (OPTITEM* item = StandardItem(core, 7); item && core->GetPropertySheetParam()) {
    // The stored values 1, 2 and 3 become options 0, 1 and 2 of the duplex item. A direct
    // selection is used only without manual support; otherwise the tree's synchronization above
    // does it.
    ApplySelection(core, item, duplex == 2 ? 1 : duplex == 3 ? 2 : 0);
  }
  if (OPTITEM* item = Item(core, u"JXStraightPaperPath"); item && core->GetPropertySheetParam())
    ApplySelection(core, item, working.U32(F::kStraightPaperPath) ? 1 : 0);
  working.SetU32(F::kBooklet, uint32_t(bookletSelection));
  // The booklet's fixed layout is written once more, so a saved booklet has two pages per sheet at
  // 100 percent whatever the settings held before.
  if (bookletSelection != 0) {
    working.SetU32(F::kPagesPerSheet, 2);
    working.SetU32(F::kPercentage, 100);
    working.SetU32(F::kExceptionClear1, 0);
    working.SetU32(F::kExceptionClear2, 0);
  }
}
