// The family devices name a finishing position by the sheet's edge and feed
// direction, so the same hole or fold has another keyword on a turned sheet,
// on large paper or next to a Z-fold. When one of these changes, the
// selected position moves to its counterpart instead of being dropped. Also
// the finishing resets and the queue's published stapling support.
#include <string>

#include "foundation/queue_queries.h"
#include "platform/text.h"
#include "settings/preconfig/finishing_accessories.h"
#include "ui/features/finishing_tables.h"
#include "ui/features/jx_tree_view.h"
#include "ui/features/settings_fields.h"
#include "win32/spooler.h"

namespace finishing {
namespace {

using Rows = std::vector<Pair>;

// The rows of a stay ahead of those of b. The order counts, because FindRemapTarget stops at the
// first match.
Rows Join(const Rows& a, const Rows& b) {
  Rows out = a;
  out.insert(out.end(), b.begin(), b.end());
  return out;
}

}  // namespace

// The first column holds the keyword for portraitSheet true and the second the one for false, so
// one table serves both directions. An empty result leaves the selection as it is.
std::vector<Pair> RemapRows(int32_t productClass, int kind, bool letterOrA4, bool legalOrLedger, int32_t unit) {
  // Only the folds whose names differ between the two lists of FoldingRows need a row. In-Bi-Fold,
  // for example, has the same keyword on both sheets and stays selected.
  if (productClass == kProductDedev && kind == 4)
    return {{u"In-Tri-Fold-Top", u"In-Tri-Fold-Left"},
            {u"Out-Tri-Fold-Top", u"Out-Tri-Fold-Left"},
            {u"Z-fold-Top", u"Z-fold-Left"}};
  if (productClass == kProductDedev && kind == 6) {
    // On this paper the portrait list has no right-edge holes, so 2H-LandRight-RE moves to None
    // when the sheet becomes portrait. The None rows work in that direction only, because
    // RemapFinishingOption returns early when None is selected.
    if (!letterOrA4)
      return {{u"2H-Top-SE", u"2H-Left-SE"},   {u"None", u"2H-LandRight-RE"},   {u"3H-PortTop-SE", u"3H-LandLeft-SE"},
              {u"None", u"3H-LandRight-RE"},   {u"4H-Top-SE", u"4H-Left-SE"},   {u"None", u"4H-LandRight-RE"},
              {u"4HW-Top-SE", u"4HW-Left-SE"}, {u"None", u"4HW-LandRight-RE"}};
    const Rows two = {{u"2H-Left-LE", u"2H-Left-SE"}, {u"2H-Top-SE", u"2H-Top-LE"}, {u"2H-Right-RE", u"2H-LandRight-RE"}};
    const Rows four = {{u"4H-Left-LE", u"4H-Left-SE"}, {u"4H-Top-SE", u"4H-Top-LE"}, {u"4H-Right-RE", u"4H-LandRight-RE"}};
    // Letter and A4 offer three edges in both directions, so each position has a real counterpart:
    // 2H-Top-SE becomes 2H-Top-LE and back. Unit 4 has both hole counts and joins their rows.
    switch (unit) {
      case 1: return two;
      case 2: return {{u"3H-Left-LE", u"3H-Left-SE"}, {u"3H-Top-SE", u"3H-Top-LE"}, {u"3H-3Right-RE", u"3H-2Right-RE"}};
      case 3: return four;
      case 4: return Join(two, four);
      case 5:
        return {{u"4HW-Left-LE", u"4HW-Left-SE"}, {u"4HW-Top-SE", u"4HW-Top-LE"}, {u"4HW-Right-RE", u"4HW-LandRight-RE"}};
      default: return {};
    }
  }
  if (productClass == kProductZozuv && kind == 4)
    return {{u"COnDownL", u"COnDownR"}, {u"COnUpL", u"COnUpR"},       {u"3OnBack", u"3OnFront"},
            {u"ZOnL", u"ZOnR"},         {u"4OnRevOut", u"4OnRevIn"}, {u"4OnObvOut", u"4OnObvIn"}};
  if (productClass == kProductZozuv && kind == 6) {
    // InAnyPUTOP stands in two rows. Going to landscape the first one wins and gives InAnyPBLEFT,
    // while on the way back both InAnyPBLEFT and InAnyPULEFT lead to InAnyPUTOP.
    if (legalOrLedger)
      return {{u"2PBTOP", u"2PB"},          {u"2PU", u"2PULEFT"}, {u"InAnyPUTOP", u"InAnyPBLEFT"},
              {u"InAnyPUTOP", u"InAnyPULEFT"}, {u"4PBTOP", u"4PB"}, {u"4PU", u"4PULEFT"}};
    switch (unit) {
      case 1: return {{u"2PU", u"2PLLandscape"}, {u"2PL", u"2PB"}};
      case 2: return {{u"InAnyPL", u"InAnyPLLandscape"}, {u"InAnyPU", u"InAnyPB"}};
      case 3: return {{u"2PU", u"2PLLandscape"}, {u"2PL", u"2PB"}, {u"4PL", u"4PLLandscape"}};
      case 4: return {{u"4PL", u"4PLLandscape"}, {u"4PU", u"4PB"}};
      default: return {};
    }
  }
  return {};
}

// An extra of 1 moves the punching position after a paper change, 2 after a Z-fold change. Here
// the direction comes from the paper or the fold and not from the sheet, and false reads the rows
// from left to right.
RemapTable RemapRowsExtra(int32_t productClass, int kind, int extra, bool paperDirection, bool zFold, int32_t unit) {
  RemapTable t;
  if (kind != 6) return t;
  if (productClass == kProductDedev && extra == 1) {
    // True means letter or A4. On larger paper the rows are read left to right, so 2H-Left-LE
    // drops to None and 3H-Top-SE becomes 3H-PortTop-SE. Back on small paper 3H-PortTop-SE returns
    // to 3H-Top-SE, but a position dropped to None does not come back.
    t.direction = paperDirection;
    const Rows two = {{u"2H-Left-LE", u"None"}, {u"2H-Right-RE", u"None"}, {u"2H-Top-LE", u"None"}};
    const Rows four = {{u"4H-Left-LE", u"None"}, {u"4H-Right-RE", u"None"}, {u"4H-Top-LE", u"None"}};
    const Rows wide = {{u"4HW-Left-LE", u"None"}, {u"4HW-Right-RE", u"None"}, {u"4HW-Top-LE", u"None"}};
    const Rows three = {{u"3H-Left-LE", u"None"}, {u"3H-Top-SE", u"3H-PortTop-SE"}, {u"3H-3Right-RE", u"None"},
                        {u"3H-Top-LE", u"None"},  {u"3H-Left-SE", u"3H-LandLeft-SE"}};
    // With the Z-fold the right-edge positions are dropped as well, because the Z lists of
    // PunchingRows offer none. Without it, unit 2 renames 3H-2Right-RE to 3H-LandRight-RE instead.
    if (zFold) {
      const Rows twoZ = Join(two, {{u"2H-LandRight-RE", u"None"}});
      const Rows fourZ = Join(four, {{u"4H-LandRight-RE", u"None"}});
      switch (unit) {
        case 1: t.rows = twoZ; break;
        case 2: t.rows = Join(three, {{u"3H-2Right-RE", u"None"}, {u"3H-LandRight-RE", u"None"}}); break;
        case 3: t.rows = fourZ; break;
        case 4: t.rows = Join(twoZ, fourZ); break;
        case 5: t.rows = Join(wide, {{u"4HW-LandRight-RE", u"None"}}); break;
        default: break;
      }
    } else {
      switch (unit) {
        case 1: t.rows = two; break;
        case 2: t.rows = Join(three, {{u"3H-2Right-RE", u"3H-LandRight-RE"}}); break;
        case 3: t.rows = four; break;
        case 4: t.rows = Join(two, four); break;
        case 5: t.rows = wide; break;
        default: break;
      }
    }
    return t;
  }
  if (productClass == kProductDedev && extra == 2) {
    // With the Z-fold selected the direction is false and the right-edge holes drop to None.
    // Without it the rows would lead away from None, which RemapFinishingOption never looks up, so
    // nothing moves.
    t.direction = !zFold;
    t.rows = {{u"2H-LandRight-RE", u"None"},
              {u"3H-LandRight-RE", u"None"},
              {u"4H-LandRight-RE", u"None"},
              {u"4HW-LandRight-RE", u"None"}};
    return t;
  }
  if (productClass == kProductZozuv && extra == 1) {
    // True means that the paper is neither legal nor ledger size. For unit 1 on large paper with a
    // Z-fold, 2PB becomes 2PULEFT and 2PL becomes None; without the fold 2PU becomes 2PBTOP and
    // 2PB keeps its name.
    t.direction = paperDirection;
    // The unit-4 rows name "4PBLandScape", an option no other table knows
    // ("4PLLandscape" elsewhere); they are kept as the family defines them.
    if (zFold) {
      switch (unit) {
        case 1: t.rows = {{u"2PU", u"2PU"}, {u"2PB", u"2PULEFT"}, {u"2PL", u"None"}, {u"2PLLandscape", u"None"}}; break;
        case 2:
          t.rows = {{u"InAnyPU", u"InAnyPUTOP"}, {u"InAnyPB", u"InAnyPBLEFT"}, {u"InAnyPL", u"None"},
                    {u"InAnyPLLandscape", u"None"}};
          break;
        case 3:
          t.rows = {{u"2PU", u"2PU"},   {u"2PB", u"2PULEFT"}, {u"None", u"4PULEFT"},     {u"2PL", u"None"},
                    {u"4PL", u"None"},  {u"None", u"4PU"},    {u"2PLLandscape", u"None"}, {u"4PLLandscape", u"None"}};
          break;
        case 4: t.rows = {{u"4PB", u"4PULEFT"}, {u"4PU", u"4PU"}, {u"4PL", u"None"}, {u"4PBLandScape", u"None"}}; break;
        default: break;
      }
    } else {
      switch (unit) {
        case 1: t.rows = {{u"2PU", u"2PBTOP"}, {u"2PB", u"2PB"}, {u"2PL", u"None"}, {u"2PLLandscape", u"None"}}; break;
        case 2:
          t.rows = {{u"InAnyPU", u"InAnyPUTOP"}, {u"InAnyPB", u"InAnyPBLEFT"}, {u"InAnyPL", u"None"},
                    {u"InAnyPLLandscape", u"None"}};
          break;
        case 3:
          t.rows = {{u"2PU", u"2PBTOP"}, {u"2PB", u"2PB"},   {u"4PLLandscape", u"4PB"}, {u"4PB", u"None"},
                    {u"2PL", u"None"},   {u"4PL", u"None"},  {u"None", u"4PBTOP"},      {u"2PLLandscape", u"None"}};
          break;
        case 4: t.rows = {{u"4PU", u"4PBTOP"}, {u"4PB", u"4PB"}, {u"4PL", u"None"}, {u"4PBLandScape", u"None"}}; break;
        default: break;
      }
    }
    return t;
  }
  if (productClass == kProductZozuv && extra == 2) {
    // Selecting the Z-fold turns 2PBTOP into 2PU and 2PB into 2PULEFT, and removing it reverses
    // that. The pairs are those of the base and Z lists in PunchingRows, so no selection has to be
    // dropped.
    t.direction = !zFold;
    t.rows = {{u"2PBTOP", u"2PU"}, {u"InAnyPUTOP", u"InAnyPUTOP"}, {u"4PBTOP", u"4PU"},
              {u"2PB", u"2PULEFT"}, {u"InAnyPBLEFT", u"InAnyPULEFT"}, {u"4PB", u"4PULEFT"}};
    return t;
  }
  return t;
}

// The first matching row wins and the comparison is case-sensitive. Null means that there is no
// counterpart and the selection stays, which is not the same as the target None, which clears it.
const char16_t* FindRemapTarget(const std::vector<Pair>& rows, bool direction, std::u16string_view option) {
  for (const Pair& row : rows) {
    if (direction && option == row.second) return row.first;
    if (!direction && option == row.first) return row.second;
  }
  return nullptr;
}

}  // namespace finishing

namespace {

// The selected index is checked against the option count before it is used. A missing item or an
// index out of range counts as not constrained.
bool SelectedIsConstrained(const OPTITEM* item) {
  return item && item->pOptType && item->Sel >= 0 && item->Sel < item->pOptType->Count &&
         (item->pOptType->pOptParam[item->Sel].Flags & OPTPF_OVERLAY_WARNING_ICON);
}

}  // namespace

// The direction is the new sheet's portraitSheet value, so true looks up landscape keywords and
// returns portrait ones. The paper is read only for the class and kind whose rows depend on it,
// and folding passes -1 because its rows ignore the unit.
finishing::RemapTable CJXTreeView::GetRemapTable(int32_t kind, bool direction) {
  finishing::RemapTable t;
  t.direction = direction;
  const int32_t cls = GetProductClass();
  if ((cls != kProductDedev && cls != kProductZozuv) || (kind != 4 && kind != 6)) return t;
  const bool letterOrA4 = cls == kProductDedev && kind == 6 && IsLetterOrA4Paper(nullptr);
  const bool legalOrLedger = cls == kProductZozuv && kind == 6 && IsLegalOrLedgerPaper(nullptr);
  const int32_t unit = kind == 6 ? GetPunchUnitType() : -1;
  t.rows = finishing::RemapRows(cls, kind, letterOrA4, legalOrLedger, unit);
  return t;
}

finishing::RemapTable CJXTreeView::GetRemapTableExtra(int32_t kind, int32_t extra) {
  const int32_t cls = GetProductClass();
  if (kind != 6 || (cls != kProductDedev && cls != kProductZozuv) || (extra != 1 && extra != 2)) return {};
  // The test is the one that selects paper case 1 in BuildMfdFinishingMap, so the rows move a
  // selection between the same lists that the filter offers.
  const bool paperDirection = cls == kProductDedev ? IsLetterOrA4Paper(nullptr) : !IsLegalOrLedgerPaper(nullptr);
  return finishing::RemapRowsExtra(cls, kind, extra, paperDirection, IsZFoldSelected(), GetPunchUnitType());
}

// None is left alone from the start, since it has no position to move. This is also why table rows
// that lead away from None have no effect.
void CJXTreeView::RemapFinishingOption(int32_t kind, bool portraitSheet, int32_t extra) {
  if (!HasPrivateDevmode()) return;
  const int32_t cls = GetProductClass();
  const char16_t* feature = GetAccessoryFeatureKeyword(cls, kind, GetPrintContractLevel(Printer()), PdlType());
  // This must give the same keyword as FinishingFeatureOptions, or the remap would act on another
  // feature than the filter.
  if (HasAccessoriesWithoutPrintContract(coreHelper_, cls)) {
    if (kind == 0) feature = u"PCOptionalOutputBin";
    if (kind == 4) feature = u"PCFolding";
  }
  std::u16string current;
  if (!feature || !ReadOption(feature, &current) || platform::EqualsNoCase(current, u"None")) return;
  const finishing::RemapTable table = extra == 0 ? GetRemapTable(kind, portraitSheet) : GetRemapTableExtra(kind, extra);
  const char16_t* target = finishing::FindRemapTarget(table.rows, table.direction, current);
  if (!target) return;
  // The target is set before the item is fetched, so that the check below looks at the newly
  // selected option and not at the one just left.
  coreHelper_->SetOption(feature, target, 1);
  OPTITEM* item = nullptr;
  // A position the platform marks as conflicting gives way to the first option.
  if (coreHelper_->GetFeatureItem(feature, &item, -1, 0) == kCoreOk && SelectedIsConstrained(item))
    SelectCoreFeatureOptionIndex(coreHelper_, feature, 0, 1);
}

// Nothing happens for a single copy or when the collate option is unreadable. Collation counts as
// off under either of two keywords, OFF and False, and a staple already at None is not set again.
void CJXTreeView::ResetStapleForUncollatedCopies() {
  JXPrivateDevMode* devmode = coreHelper_ ? coreHelper_->GetPrivateDevMode() : nullptr;
  if (!devmode) return;
  const int16_t copies = devmode->View().I16(treefield::kCopies);
  std::u16string collate, staple;
  if (copies <= 1 || !ReadOption(u"Collate", &collate) || (collate != u"OFF" && collate != u"False")) return;
  const char16_t* feature = StaplingFeature();
  if (ReadOption(feature, &staple) && staple != u"None") SelectCoreFeatureOptionIndex(coreHelper_, feature, 0, 1);
}

// A feature is reset only if both the paper and its own selected option carry the warning mark; a
// conflict that does not involve the paper is left alone. The paper's mark is tested anew for the
// folding feature, after the staple may have been reset.
void CJXTreeView::ResetConstrainedStapleAndFold() {
  if (!coreHelper_) return;
  OPTITEM* paper = nullptr;
  if (GetCoreItemByDMPubID(coreHelper_, kFeatureIdFormName, -1, &paper) != kCoreOk || !paper) return;
  for (const char16_t* feature : {StaplingFeature(), FoldingFeature()}) {
    OPTITEM* item = nullptr;
    if (coreHelper_->GetFeatureItem(feature, &item, -1, 0) == kCoreOk && item && SelectedIsConstrained(paper) &&
        SelectedIsConstrained(item))
      SelectCoreFeatureOptionIndex(coreHelper_, feature, 0, 1);
  }
}

// Unlike ResetConstrainedStapleAndFold, this resets without looking at conflicts. The paper item
// only has to exist; its selection is not used. Features without an item in the tree are skipped.
void CJXTreeView::ResetFinishingOptions() {
  if (!HasPrivateDevmode()) return;
  OPTITEM* paper = nullptr;
  if (GetCoreItemByDMPubID(coreHelper_, kFeatureIdFormName, -1, &paper) != kCoreOk || !paper) return;
  for (const char16_t* feature : {StaplingFeature(), FoldingFeature(), PunchingFeature(), OutputBinFeatureOfClass()}) {
    OPTITEM* item = nullptr;
    if (coreHelper_->GetFeatureItem(feature, &item, -1, 0) == kCoreOk && item)
      SelectCoreFeatureOptionIndex(coreHelper_, feature, 0, 1);
  }
}

// A null handle falls back to the view's own printer, and without either nothing is written. Only
// an answer of exactly 1 from IsStaplingSupported counts as support; any other value is stored as
// 0.
void CJXTreeView::WriteStaplingSupported(HANDLE printer, bool publish) {
  if (!printer) printer = Printer();
  if (!printer) return;
  BYTE supported = IsStaplingSupported() == 1 ? 1 : 0;
  // One byte; ReadPrintStaplingSupported is its reader.
  if (publish) SetPrinterDataExW(printer, u"DsDriver", kPrintStaplingSupportedValue, REG_BINARY, &supported, 1);
  // This value is written on each call, whereas the copy under DsDriver depends on publish.
  // Neither result is checked, so a failed write goes unnoticed by the caller.
  SetPrinterDataW(printer, kPrintStaplingSupportedValue, REG_BINARY, &supported, 1);
}
