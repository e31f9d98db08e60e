/*
 * Plays spooled pages in orders other than plain forward: n-up cells in a chosen order, sheets
 * from last to first, two manual duplex passes, or a plan with filler and inserted sides. Print
 * picks the path. Manual duplex walks its own two lists, while the other paths build one closure
 * for each sheet and leave covers, copies and separator page to RunSheets. Page numbers count from
 * one, and in lists of side starts pageCount_ + 1 stands for an empty side.
 */
#include "printproc/special_print.h"

#include <algorithm>
#include <functional>

#include "printproc/booklet_print.h"
#include "printproc/print_manager.h"

namespace tovproc {

// Entry i is the page, counted from one within the side, that goes into cell i + 1. For n = 4 and
// order 2 the table is 2, 1, 4, 3, so a side starting at page 5 is played as 6, 5, 8, 7. An
// unknown order or count gives an empty table, which callers with an order set treat as a failure.
std::vector<int> PageOrderTable(int n, DWORD order, bool portraitPair, bool variantY) {
  if (order < 1 || order > 3) return {};
  const int o = static_cast<int>(order) - 1;
  switch (n) {
    case 2:
      if (order == 1) return {1, 2};
      return portraitPair ? std::vector<int>{2, 1} : std::vector<int>{1, 2};
    case 4: {
      static const int t[3][4] = {{1, 3, 2, 4}, {2, 1, 4, 3}, {3, 1, 4, 2}};
      return std::vector<int>(t[o], t[o] + 4);
    }
    case 6: {
      static const int x[3][6] = {{1, 4, 2, 5, 3, 6}, {2, 1, 4, 3, 6, 5}, {4, 1, 5, 2, 6, 3}};
      static const int y[3][6] = {{1, 3, 5, 2, 4, 6}, {3, 2, 1, 6, 5, 4}, {5, 3, 1, 6, 4, 2}};
      const int* t = variantY ? y[o] : x[o];
      return std::vector<int>(t, t + 6);
    }
    case 9: {
      static const int t[3][9] = {
          {1, 4, 7, 2, 5, 8, 3, 6, 9}, {3, 2, 1, 6, 5, 4, 9, 8, 7}, {7, 4, 1, 8, 5, 2, 9, 6, 3}};
      return std::vector<int>(t[o], t[o] + 9);
    }
    case 16: {
      static const int t[3][16] = {{1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16},
                                   {4, 3, 2, 1, 8, 7, 6, 5, 12, 11, 10, 9, 16, 15, 14, 13},
                                   {13, 9, 5, 1, 14, 10, 6, 2, 15, 11, 7, 3, 16, 12, 8, 4}};
      return std::vector<int>(t[o], t[o] + 16);
    }
    default: return {};
  }
}

// Splits the sides into the two passes: first gets the even sides in falling order, second the odd
// ones in rising order. Ten pages at four a side start sides at 1, 5 and 9, so second is 1, 9 and
// first is 11, 5, where 11 marks an empty side.
void ManualDuplexSideStarts(DWORD pages, DWORD n, std::vector<DWORD>* first, std::vector<DWORD>* second) {
  first->clear();
  second->clear();
  if (n == 0) n = 1;
  const DWORD rounded = (pages + n - 1) / n * n, sides = rounded / n;
  for (DWORD s = n + 1; s <= pages; s += 2 * n) first->insert(first->begin(), s);
  // An odd number of sides leaves the last sheet without an even side; the mark keeps both lists
  // equally long, one entry for each sheet.
  if (sides % 2 == 1 && sides > 0) first->insert(first->begin(), pages + 1);
  for (DWORD s = 1; s <= pages; s += 2 * n) second->push_back(s);
}

// In duplex each entry holds a back position and then its front. Five positions with a lone front
// give 6 5, 4 3, 2 1, and PlayPlanPosition plays 6, which lies past the plan, as an empty side.
// Four positions give 4 3, 2 1.
bool PlanSheets(DWORD positions, bool loneFront, bool duplex, std::vector<std::vector<DWORD>>* sheets) {
  sheets->clear();
  if (!duplex) {
    for (DWORD p = positions; p >= 1; --p) sheets->push_back({p});
    return true;
  }
  // Played in pairs from the last position: an odd plan ends with a front
  // that has no back, an even one with a whole sheet. A plan whose end
  // does not agree with its length cannot be paired.
  if (positions == 0 || loneFront != (positions % 2 == 1)) return false;
  // p is signed because the last step goes from 1 to -1; an unsigned value would wrap and keep the
  // loop running.
  for (long p = loneFront ? long(positions) : long(positions) - 1; p >= 1; p -= 2)
    sheets->push_back({DWORD(p) + 1, DWORD(p)});
  return true;
}

// The lower bound of one matters: SheetStarts steps by this value and would not end with zero.
CSpecialPrint::CSpecialPrint(CData* data) : CBasePrint(data), pagesPerSide_(std::max(1, data->pagesPerSide)) {}

CSpecialPrint::~CSpecialPrint() = default;

bool CSpecialPrint::OrderSet() const { return data_->Info(JobInfo::NupOrder) != 0; }

int CSpecialPrint::BaseMode() const {
  namespace J = JobInfo;
  if (manualDuplex_) return IsBackSideTurned() ? 3 : 1;
  return data_->Info(J::BackSideInversion) && data_->Info(J::BackSideCheck) ? 3 : 1;
}

// A page whose orientation differs from the reference gets 5 in place of 3, and 4 in place of any
// other mode. A missing devmode, or a page compared with itself, leaves the mode alone.
int CSpecialPrint::Adjusted(int mode, const DEVMODEW* page, const DEVMODEW* reference) const {
  if (!reference || !page || page->dmOrientation == reference->dmOrientation) return mode;
  return mode == 3 ? 5 : 4;
}

// An empty result makes PlayCells take the pages in rising order. LargeFormat flips which
// orientation swaps a pair of pages, and turn only chooses between the two tables for six pages.
std::vector<int> CSpecialPrint::OrderTable(const DEVMODEW* first) const {
  namespace J = JobInfo;
  CData& d = *data_;
  if (pagesPerSide_ == 1 || !OrderSet() || !first) return {};
  const bool large = d.Info(J::LargeFormat) != 0;
  const bool portrait = first->dmOrientation == DMORIENT_PORTRAIT;
  const bool portraitPair = (portrait && !large) || (!portrait && large);
  bool turn = false;
  switch (d.Info(J::PdlType)) {
    case 1: case 2: case 4: case 5: {
      const bool rotated = d.IsNupCellRotated() != FALSE;
      turn = portrait ? rotated : !rotated;
      break;
    }
    case 3: turn = portrait; break;
    default: break;
  }
  return PageOrderTable(pagesPerSide_, d.Info(J::NupOrder), portraitPair, turn);
}

// Lists the first page of each side: ten pages at four a side give 1, 5, 9, or 9, 5, 1 when
// reversed. odd tells the duplex paths that one sheet has a single printed side.
std::vector<DWORD> CSpecialPrint::SheetStarts(bool* odd) const {
  std::vector<DWORD> starts;
  for (DWORD s = 1; s <= pageCount_; s += DWORD(pagesPerSide_)) {
    if (data_->reverseOrder) starts.insert(starts.begin(), s);
    else starts.push_back(s);
  }
  *odd = starts.size() % 2 == 1;
  return starts;
}

// first must be the lowest page of the sheet, so that both sides get the same answer. With ten
// pages, four a side and duplex, a sheet spans 8 pages; pages 9 and 10 both fall in block 1, so a
// sheet starting at 9 is the last. A job of one sheet counts as first.
int CSpecialPrint::SheetPositionOf(DWORD first) const {
  namespace J = JobInfo;
  if (!data_->Info(J::PerSheetMedia)) return kSheetMiddle;
  const DWORD span = DWORD(pagesPerSide_) * (duplex_ ? 2 : 1);
  if (first <= span) return kSheetFirst;
  if (data_->Info(J::LastPageMediaFlag) && (first - 1) / span == (pageCount_ - 1) / span) return kSheetLast;
  return kSheetMiddle;
}

int CSpecialPrint::Repeat() const {
  return data_->Info(JobInfo::TileMode) ? 1 : std::max(1, data_->GetSheetRepeatCount());
}

// The announcement goes out while the physical page is still open, and clearing the flag keeps it
// from being sent again.
BOOL CSpecialPrint::EndPhysicalPage(bool announceSwitchOff) {
  CData& d = *data_;
  if (announceSwitchOff && d.manualDuplexSwitchedOff) {
    d.SendRenderEscape(static_cast<int>(JX_ESC_MANUAL_DUPLEX - kJXEscapeBase));
    d.manualDuplexSwitchedOff = 0;
  }
  return GdiEndPageEMF(spool_, d.colorOptimization) ? TRUE : Fail();
}

// Plays one page on a physical page the caller has started. Without the processor's n-up each page
// has a physical page to itself, so the cell is then 1. ownReference compares the page with itself
// and so keeps mode as given.
BOOL CSpecialPrint::PlayCell(HANDLE page, const DEVMODEW* reference, DWORD number, int cell, int mode,
                             bool ownReference) {
  CData& d = *data_;
  // The first side after the stack was turned announces the second pass.
  if (manualDuplex_ && secondList_) {
    d.firstPage = 1;
    d.SendRenderEscape(static_cast<int>(JX_ESC_MANUAL_DUPLEX - kJXEscapeBase));
    secondList_ = 0;
  }
  PDEVMODEW dm = nullptr;
  if (!GetPageDevmodes(spool_, number, &dm, nullptr)) return Fail();
  mode = Adjusted(mode, dm, ownReference ? dm : reference);
  const int cellIndex = ProcessorNup() ? cell : 1;
  return player_->PlayPage(page, dm, d.processorPagesPerSheet, number, cellIndex, mode) ? TRUE : Fail();
}

// With the processor's n-up one physical page spans all cells; otherwise each cell opens and
// closes its own. Numbers past the end draw nothing, yet without the processor's n-up they still
// yield an empty physical page, so a side has pagesPerSide_ of them. Start 9 of ten pages with
// table 1, 3, 2, 4 visits 9, 11, 10, 12.
BOOL CSpecialPrint::PlayCells(DWORD start, const std::vector<int>& table, PDEVMODEW reference, int mode,
                              bool oddEvenMedia) {
  CData& d = *data_;
  const bool nup = ProcessorNup();
  const bool oddEven = oddEvenMedia && d.Info(JobInfo::OddEvenMedia) != 0;
  for (int r = 0; r < Repeat(); ++r) {
    for (int i = 1; i <= pagesPerSide_; ++i) {
      const DWORD page = table.empty() ? start + DWORD(i) - 1 : start + DWORD(table[size_t(i) - 1]) - 1;
      const bool starts = !nup || i == 1;
      if (oddEven && r == 0 && starts && page <= pageCount_) ApplyOddEvenMedia(reference, page);
      if (starts && !GdiStartPageEMF(spool_)) return Fail();
      if (page <= pageCount_) {
        DWORD type = 0;
        HANDLE h = GdiGetPageHandle(spool_, page, &type);
        if (!h) return Fail();
        if (!PlayCell(h, reference, page, i, mode, i == 1 && table.empty())) return FALSE;
      }
      if (!nup && !EndPhysicalPage(!manualDuplex_)) return FALSE;
    }
    if (nup && !EndPhysicalPage(false)) return FALSE;
  }
  return TRUE;
}

// The conditional takes the whole || expression as its test, so a cover that was not asked for
// counts as success.
BOOL CSpecialPrint::Covers(bool front, DWORD copies) {
  namespace J = JobInfo;
  if (!data_->Info(J::PerSheetMedia)) return TRUE;
  if (front) return !data_->Info(J::FrontCover) || PrintCoverSheet(copies) ? TRUE : Fail();
  return !data_->Info(J::BackCover) || PrintBackCover(copies) ? TRUE : Fail();
}

// ---- Manual duplex ----

BOOL CSpecialPrint::PlayOrderedSide(DWORD s) {
  namespace J = JobInfo;
  CData& d = *data_;
  if (Cancelled()) {
    SetLastError(ERROR_PRINT_CANCELLED);
    return FALSE;
  }
  const int mode = BaseMode();
  d.ResetImageWatermarkRects();
  if (pageCount_ == 0) return Fail();
  if (s == pageCount_ + 1) return PrintInsertedBlankSheet(s) ? TRUE : Fail();
  const DWORD n = DWORD(pagesPerSide_);
  int position = kSheetMiddle;
  if (d.Info(J::PerSheetMedia)) {
    // Number of sheets before the last one. At four a side, ten pages give 10 / 8 = 1 and sixteen
    // give 2 - 1 = 1, so in both cases the last sheet starts at page 9. Zero pages would wrap
    // here, which the earlier return rules out.
    const DWORD sheets = pageCount_ / (2 * n) - (pageCount_ % (2 * n) == 0 ? 1 : 0);
    if (s == 1 || s == n + 1) position = kSheetFirst;
    else if (d.Info(J::LastPageMediaFlag) && s >= n * 2 * sheets + 1) position = kSheetLast;
  }
  BOOL changed = FALSE;
  if (!ApplyPageDevmode(s, &changed, d.jobDevmode, position)) return Fail();
  PDEVMODEW dm = nullptr;
  if (!GetPageDevmodes(spool_, s, &dm, nullptr)) return Fail();
  const std::vector<int> table = OrderTable(dm);
  // An order without a table must stop here, because PlayCells would read the empty table as plain
  // rising order.
  if (pagesPerSide_ != 1 && OrderSet() && table.empty()) return Fail();
  return PlayCells(s, table, dm, mode, true);
}

// Plays the two lists one after the other. A side flag equal to p puts the front cover before the
// list and the back cover after it; q does the opposite. frontDone lives across both lists, so a
// batch that already has its front cover does not get another after a q list.
BOOL CSpecialPrint::PrintManualDuplex() {
  namespace J = JobInfo;
  CData& d = *data_;
  std::vector<DWORD> lists[2];
  ManualDuplexSideStarts(pageCount_, DWORD(pagesPerSide_), &lists[0], &lists[1]);
  const bool sideOrderSwitch = d.Info(J::SideOrderSwitch) != 0;
  OrderManualDuplexLists(d.firstSideFlags, d.secondSideFlags, sideOrderSwitch, &lists[0], &lists[1]);
  const DWORD copies = std::max<DWORD>(d.totalCopies, 1);
  // Whether the front cover went out in a batch (by batch number; the
  // uncollated job is one batch).
  std::vector<bool> frontDone;
  auto side = [&](DWORD s) -> BOOL {
    // A start beyond the last page is brought down to the one value PlayOrderedSide takes as
    // empty. Clearing secondList_ afterwards limits the second pass announcement to the first side
    // of that list.
    const BOOL ok = PlayOrderedSide(std::min(s, pageCount_ + 1));
    secondList_ = 0;
    return ok;
  };
  for (int l = 0; l < 2; ++l) {
    backSide_ = l == 0 ? 1 : 0;
    secondList_ = l == 0 ? 0 : 1;
    const DWORD v = l == 0 ? d.firstSideFlags : d.secondSideFlags;
    // p is 0 for the first list and 2 for the second, or the reverse with SideOrderSwitch. A flag
    // that matches neither p nor q prints no cover.
    const DWORD p = (l == 0) == sideOrderSwitch ? 2 : 0, q = p + 1;
    const bool empty = lists[l].empty();
    auto before = [&](size_t batch, DWORD count) -> BOOL {
      if (frontDone.size() <= batch) frontDone.resize(batch + 1, false);
      if (v == p) {
        frontDone[batch] = true;
        return Covers(true, count);
      }
      return v == q ? Covers(false, count) : TRUE;
    };
    auto after = [&](size_t batch, DWORD count) -> BOOL {
      if (frontDone.size() <= batch) frontDone.resize(batch + 1, false);
      if (v == p) return l == 1 && empty ? TRUE : Covers(false, count);
      if (v == q && !frontDone[batch]) {
        frontDone[batch] = true;
        return Covers(true, count);
      }
      return TRUE;
    };
    if (collate_) {
      // The callback receives a number of device copies, not an index, so batches are counted
      // here. The count restarts with each list, which lets a batch of the second pass find its
      // flag from the first.
      size_t batchIndex = 0;
      BOOL ok = InCopyBatches(copies, [&](DWORD batch, bool) -> BOOL {
        const size_t b = batchIndex++;
        if (!before(b, 1) || !SetDeviceCopies(static_cast<SHORT>(batch))) return Fail();
        for (DWORD s : lists[l])
          if (!side(s)) return FALSE;
        return after(b, 1);
      });
      if (!ok) return FALSE;
    } else {
      if (!before(0, copies)) return FALSE;
      for (DWORD s : lists[l])
        if (!InCopyBatches(copies, [&](DWORD, bool) { return side(s); })) return FALSE;
      if (!after(0, copies)) return FALSE;
    }
  }
  backSide_ = 0;
  if (d.Info(J::SeparatorPage) && d.reverseOrder && !PrintSeparatorPage()) return Fail();
  return TRUE;
}

// ---- The common sheet walk of the other paths ----

// ---- Ordered n-up ----

BOOL CSpecialPrint::PlayOrderedSheet(const std::vector<DWORD>& sides) {
  CData& d = *data_;
  const int blanks = ProcessorNup() ? 1 : pagesPerSide_;
  DWORD first = pageCount_ + 1;
  // Finds the lowest page of the sheet whichever side comes first; for sides 11 and 9 of a ten
  // page job it is 9.
  for (DWORD s : sides) first = std::min(first, s);
  for (DWORD s : sides) {
    if (Cancelled()) {
      SetLastError(ERROR_PRINT_CANCELLED);
      return FALSE;
    }
    if (s > pageCount_) {
      if (!d.EmitBlankPages(blanks)) return Fail();
      continue;
    }
    // The first and last sheets take their own trays and media, as on the
    // other paths.
    BOOL changed = FALSE;
    if (!ApplyPageDevmode(s, &changed, d.jobDevmode, SheetPositionOf(first))) return Fail();
    PDEVMODEW dm = nullptr;
    if (!GetPageDevmodes(spool_, s, &dm, nullptr)) return Fail();
    const std::vector<int> table = OrderTable(dm);
    if (table.empty()) return Fail();
    d.ResetImageWatermarkRects();
    if (!PlayCells(s, table, dm, BaseMode(), false)) return FALSE;
    if (!CloseForcedDuplexSheet(blanks, dm)) return Fail();
  }
  return TRUE;
}

// The order of the tests matters. Ordered n-up is the last path that accepts a forward job; those
// after it play from the end of the job, so a forward job is refused before they are reached.
BOOL CSpecialPrint::Print() {
  CData& d = *data_;
  if (!StartImposedPass()) return Fail();
  if (manualDuplex_) return PrintManualDuplex();
  if (pagesPerSide_ != 1 && OrderSet()) return PrintOrderedNup();
  if (!d.reverseOrder) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (d.insertion.ExceptionsPresent() && !ProcessorNup()) return PrintWithPlan();
  if (ProcessorNup()) return PrintReverseNup();
  return PrintReverse();
}

// Collated, the whole list runs once for each batch; uncollated, each sheet runs for all copies
// before the next. A closure can thus be called several times and must play the same sheet each
// time. With reverseCovers the back cover comes first and the front cover last.
BOOL CSpecialPrint::RunSheets(const std::vector<std::function<BOOL()>>& sheets, const PathRules& rules) {
  namespace J = JobInfo;
  CData& d = *data_;
  const DWORD copies = std::max<DWORD>(d.totalCopies, 1);
  if (rules.separatorBefore && !PrintSeparatorPage()) return Fail();
  const bool frontFirst = !rules.reverseCovers;
  if (collate_) {
    const DWORD kept2796 = d.Info(J::ManualDuplexValue2796), kept2800 = d.Info(J::ManualDuplexValue2800);
    BOOL ok = InCopyBatches(copies, [&](DWORD batch, bool last) -> BOOL {
      if (rules.manualDuplexValues) {
        // Earlier batches see both values as zero. The last one gets them back, except that with
        // several copies 2796 takes the kept 2800. Both are read before the loop because the
        // batches overwrite them.
        d.SetInfo(J::ManualDuplexValue2796, last ? (copies > 1 ? kept2800 : kept2796) : 0);
        d.SetInfo(J::ManualDuplexValue2800, last ? kept2800 : 0);
      }
      if (!Covers(frontFirst, 1) || !SetDeviceCopies(static_cast<SHORT>(batch))) return Fail();
      for (auto& sheet : sheets)
        if (!sheet()) return FALSE;
      return Covers(!frontFirst, 1);
    });
    if (!ok) return FALSE;
  } else {
    if (!Covers(frontFirst, copies)) return FALSE;
    for (auto& sheet : sheets)
      if (!InCopyBatches(copies, [&](DWORD, bool) { return sheet(); })) return FALSE;
    if (!Covers(!frontFirst, copies)) return FALSE;
  }
  return !rules.separatorAfter || PrintSeparatorPage() ? TRUE : Fail();
}

// Groups side starts into sheets. Ten pages at four a side in duplex give 1 5, 9 11 forward and 11
// 9, 5 1 in reverse, 11 being the empty side. In reverse the back is played before its front, so
// the empty side leads.
BOOL CSpecialPrint::PrintOrderedNup() {
  namespace J = JobInfo;
  CData& d = *data_;
  bool odd = false;
  const std::vector<DWORD> starts = SheetStarts(&odd);
  std::vector<std::vector<DWORD>> layout;
  if (!duplex_) {
    for (DWORD s : starts) layout.push_back({s});
  } else if (!d.reverseOrder) {
    for (size_t i = 0; i < starts.size(); i += 2)
      layout.push_back({starts[i], i + 1 < starts.size() ? starts[i + 1] : pageCount_ + 1});
  } else {
    size_t i = 0;
    if (odd) layout.push_back({pageCount_ + 1, starts[i++]});
    for (; i + 1 < starts.size(); i += 2) layout.push_back({starts[i], starts[i + 1]});
  }
  std::vector<std::function<BOOL()>> sheets;
  for (auto& sides : layout) sheets.push_back([this, sides] { return PlayOrderedSheet(sides); });
  PathRules rules;
  const bool separator = d.Info(J::SeparatorPage) != 0;
  rules.reverseCovers = d.reverseOrder != 0;
  rules.separatorBefore = separator && !d.reverseOrder;
  rules.separatorAfter = separator && d.reverseOrder;
  rules.manualDuplexValues = true;
  return RunSheets(sheets, rules);
}

// ---- Reverse order, the processor's n-up ----

BOOL CSpecialPrint::PlayNupSide(DWORD first, DWORD last) {
  namespace J = JobInfo;
  CData& d = *data_;
  if (Cancelled()) {
    SetLastError(ERROR_PRINT_CANCELLED);
    return FALSE;
  }
  if (last < first) return d.EmitBlankPages(1) ? TRUE : Fail();
  d.ResetImageWatermarkRects();
  const DWORD n = DWORD(pagesPerSide_);
  int position = kSheetMiddle;
  // The last side is the one that reaches past the end: of ten pages at four a side, 9 + 4 = 13
  // does and 5 + 4 = 9 does not.
  if (first <= n * (duplex_ ? 2 : 1)) position = kSheetFirst;
  else if (first + n > pageCount_ && d.Info(J::LastPageMediaFlag)) position = kSheetLast;
  BOOL changed = FALSE;
  if (!ApplyPageDevmode(first, &changed, d.jobDevmode, position)) return Fail();
  PDEVMODEW side = nullptr;
  if (!GetPageDevmodes(spool_, first, &side, nullptr)) return Fail();
  for (int r = 0; r < Repeat(); ++r) {
    if (!GdiStartPageEMF(spool_)) return Fail();
    for (DWORD i = 1; i <= n; ++i) {
      const DWORD p = first + i - 1;
      if (p > last) break;
      DWORD type = 0;
      HANDLE h = GdiGetPageHandle(spool_, p, &type);
      if (!h) return Fail();
      if (!PlayCell(h, side, p, int(i), BaseMode(), false)) return FALSE;
    }
    if (!EndPhysicalPage(false)) return FALSE;
  }
  return CloseForcedDuplexSheet(1, side) ? TRUE : Fail();
}

BOOL CSpecialPrint::PrintReverseNup() {
  namespace J = JobInfo;
  CData& d = *data_;
  bool odd = false;
  const std::vector<DWORD> starts = SheetStarts(&odd);
  struct Side {
    DWORD first, last;
  };
  // The starts fall, so a side ends just before the start listed ahead of it. Starts 9, 5, 1 of
  // ten pages become 9 to 10, 5 to 8 and 1 to 4.
  auto sideAt = [&](size_t j) { return Side{starts[j], j == 0 ? pageCount_ : starts[j - 1] - 1}; };
  const Side empty{pageCount_ + 1, pageCount_};
  std::vector<std::vector<Side>> layout;
  size_t j = 0;
  if (duplex_ && odd) {
    // The empty front of a job of one side is left out when the job asks
    // for no back on a one-sided job, as on the path without n-up.
    if (d.Info(J::ManualDuplexValue2796) && pageCount_ <= DWORD(pagesPerSide_)) layout.push_back({sideAt(0)});
    else layout.push_back({empty, sideAt(0)});
    j = 1;
  }
  for (; j < starts.size(); j += duplex_ ? 2 : 1) {
    if (duplex_ && j + 1 < starts.size()) layout.push_back({sideAt(j), sideAt(j + 1)});
    else layout.push_back({sideAt(j)});
  }
  std::vector<std::function<BOOL()>> sheets;
  for (auto& sides : layout)
    sheets.push_back([this, sides]() -> BOOL {
      for (const Side& s : sides)
        if (!PlayNupSide(s.first, s.last)) return FALSE;
      return TRUE;
    });
  PathRules rules;
  rules.reverseCovers = true;
  rules.separatorAfter = d.Info(J::SeparatorPage) != 0;
  return RunSheets(sheets, rules);
}

// ---- Reverse order, one page a side or the device's n-up ----

BOOL CSpecialPrint::PlayReverseSide(DWORD page, int cells, bool up, const DEVMODEW* reference) {
  namespace J = JobInfo;
  CData& d = *data_;
  if (Cancelled()) {
    SetLastError(ERROR_PRINT_CANCELLED);
    return FALSE;
  }
  d.ResetImageWatermarkRects();
  const DWORD n = DWORD(pagesPerSide_);
  PDEVMODEW side = nullptr;
  for (int c = 0; c < cells; ++c) {
    // Counting down past page 1 gives zero or wraps to a huge number; the range test below turns
    // both into an empty page.
    const DWORD p = up ? page + DWORD(c) : page - DWORD(c);
    const bool exists = p >= 1 && p <= pageCount_;
    for (int r = 0; r < Repeat(); ++r) {
      HANDLE h = nullptr;
      PDEVMODEW dm = nullptr;
      if (exists) {
        DWORD type = 0;
        h = GdiGetPageHandle(spool_, p, &type);
        if (!h) return Fail();
        if (c == 0 && r == 0) {
          int position = kSheetMiddle;
          if (p <= n * (duplex_ ? 2 : 1)) position = kSheetFirst;
          else if (p == pageCount_ && d.Info(J::LastPageMediaFlag)) position = kSheetLast;
          BOOL changed = FALSE;
          if (!ApplyPageDevmode(p, &changed, d.jobDevmode, position)) return Fail();
        }
        if (!GetPageDevmodes(spool_, p, &dm, nullptr)) return Fail();
        if (!side) side = dm;
      }
      if (!GdiStartPageEMF(spool_)) return Fail();
      if (exists) {
        const int mode = Adjusted(BaseMode(), dm, reference ? reference : side);
        if (!player_->PlayPage(h, dm, 1, p, 1, mode)) return Fail();
      }
      if (!EndPhysicalPage(true)) return FALSE;
    }
  }
  return CloseForcedDuplexSheet(cells > 1 ? cells : 1, side) ? TRUE : Fail();
}

// Plays the sheet whose first side is starts[node]. In duplex the higher side goes first: with ten
// pages at four a side PrintReverse plays 9 itself, and this plays 5 to 8 and then 1 to 4.
BOOL CSpecialPrint::PlayReverseSheet(size_t node, const std::vector<DWORD>& starts, size_t* used) {
  namespace J = JobInfo;
  CData& d = *data_;
  const DWORD page = starts[node];
  const int cells = d.driverPagesPerSide > 1 ? d.driverPagesPerSide : 1;
  *used = 1;
  if (pageCount_ == 0) return Fail();
  if (!duplex_) return PlayReverseSide(page, cells, cells > 1, nullptr);
  *used = node + 1 < starts.size() ? 2 : 1;
  if (page == 1 && cells == 1) return TRUE;
  // One side holds the whole job.
  if (DWORD(d.driverPagesPerSide) >= pageCount_ && d.Info(J::ManualDuplexValue2796))
    return PlayReverseSide(page, int(pageCount_ - page + 1), true, nullptr);
  if (cells == 1) {
    // Pages of one sheet on different papers each get a sheet of their
    // own (an empty side, then the page) rather than sharing one.
    PDEVMODEW a = nullptr, b = nullptr;
    // With one page a side, PrintReverse takes an odd last page by itself, so page is even here
    // and page - 1 exists: of five pages this sees 4 and 2.
    if (!GetPageDevmodes(spool_, page, &a, nullptr) || !GetPageDevmodes(spool_, page - 1, &b, nullptr)) return Fail();
    if (!d.IsBookletJob() && a->dmPaperSize != b->dmPaperSize) {
      for (DWORD p : {page, page - 1}) {
        BOOL changed = FALSE;
        if (!ApplyPageDevmode(p, &changed, d.jobDevmode, p <= 2 ? kSheetFirst : kSheetMiddle)) return Fail();
        if (!d.EmitBlankPages(1) || !PlayReverseSide(p, 1, false, nullptr)) return Fail();
      }
      return TRUE;
    }
    if (!PlayReverseSide(page, 1, false, nullptr)) return FALSE;
    return PlayReverseSide(page - 1, 1, false, nullptr);
  }
  if (!PlayReverseSide(page, cells, true, nullptr)) return FALSE;
  if (node + 1 >= starts.size()) return d.EmitBlankPages(cells) ? TRUE : Fail();
  return PlayReverseSide(starts[node + 1], cells, true, nullptr);
}

// In duplex an odd number of sides leaves the last one without a back, so its sheet is played
// first with the empty side ahead, and the other starts pair up. The closures hold copies of
// starts because RunSheets may call them repeatedly.
BOOL CSpecialPrint::PrintReverse() {
  namespace J = JobInfo;
  CData& d = *data_;
  bool odd = false;
  const std::vector<DWORD> starts = SheetStarts(&odd);
  const int cells = d.driverPagesPerSide > 1 ? d.driverPagesPerSide : 1;
  std::vector<std::function<BOOL()>> sheets;
  size_t j = 0;
  if (duplex_ && odd && !starts.empty()) {
    sheets.push_back([this, &d, starts, cells]() -> BOOL {
      // A job of one side asked to have no back gets no empty side.
      const bool oneSide = pageCount_ <= DWORD(pagesPerSide_);
      if (!(d.Info(JobInfo::ManualDuplexValue2796) && oneSide) && !d.EmitBlankPages(cells)) return Fail();
      return PlayReverseSide(starts[0], cells, cells > 1, nullptr);
    });
    j = 1;
  }
  while (j < starts.size()) {
    const size_t node = j;
    size_t step = duplex_ && node + 1 < starts.size() ? 2 : 1;
    sheets.push_back([this, node, starts]() -> BOOL {
      size_t used = 0;
      return PlayReverseSheet(node, starts, &used);
    });
    j += step;
  }
  PathRules rules;
  rules.reverseCovers = true;
  rules.separatorAfter = d.Info(J::SeparatorPage) != 0;
  return RunSheets(sheets, rules);
}

// ---- Reverse order with page exceptions: the plan ----

BOOL CSpecialPrint::BuildPlan(bool* loneFront) {
  namespace J = JobInfo;
  CData& d = *data_;
  plan_.clear();
  kinds_.clear();
  const bool reduce = d.Info(J::Reduce) != 0, perSheet = d.Info(J::PerSheetMedia) != 0;
  bool back = false;  // the next side is a back
  DWORD prevMedia = 0, prevTray = 0, prevPaper = 0;
  auto add = [&](DWORD code, DWORD media, DWORD tray, DWORD paper) {
    plan_.push_back({DWORD(plan_.size()) + 1, media, tray, paper});
    kinds_.push_back(code);
  };
  for (DWORD i = 1; i <= pageCount_; ++i) {
    PDEVMODEW dm = nullptr;
    if (!GetPageDevmodes(spool_, i, &dm, nullptr)) return FALSE;
    // Zero means that paper sizes never force a new sheet and that PrintMediaSheet leaves
    // dmPaperSize alone.
    const DWORD paper = reduce ? 0 : DWORD(WORD(dm->dmPaperSize));
    DWORD media = d.Info(J::OtherPagesMedia), tray = d.Info(J::OtherPagesTray) & 0xFFFF;
    MediaChoice own;
    if (i == 1 && perSheet) {
      media = d.Info(J::FirstPageMedia);
      tray = d.Info(J::FirstPageTray) & 0xFFFF;
    } else if (d.insertion.GetPageMedia(i, &own)) {
      media = own.media;
      tray = own.tray;
    }
    // Both sides of a sheet share one medium, so a change due on a back closes the sheet with an
    // empty side in the media of its front.
    if (duplex_ && back && i > 1 && (media != prevMedia || tray != prevTray || (!reduce && paper != prevPaper))) {
      add(kPlanMediaChangeBack, prevMedia, prevTray, prevPaper);
      back = false;
    }
    const CInsertionData::PageEntry* entry = d.insertion.Entry(i);
    if (entry && (entry->flags & kExceptionInserted)) {
      if (duplex_ && back) add(kPlanCloseBeforeInsert, prevMedia, prevTray, prevPaper);
      for (int k = 0; k < (duplex_ ? 2 : 1); ++k)
        add(kPlanInsertedSide, entry->insertedMedia, entry->insertedTray, i == 1 ? paper : prevPaper);
      prevMedia = entry->insertedMedia;
      prevTray = entry->insertedTray;
      back = false;
    }
    if (duplex_) {
      const DWORD chapter = d.insertion.GetChapterKind(i);
      // An odd chapter page has to fall on a front, an even one on a back. The first filler ends
      // the previous sheet and takes its media; the second is the front of the page's own sheet
      // and takes the page's media.
      if (chapter == kChapterOdd && back) {
        add(kPlanChapterBack, prevMedia, prevTray, prevPaper);
        back = false;
      } else if (chapter == kChapterEven && !back) {
        add(kPlanChapterFront, media, tray, paper);
        back = true;
      }
    }
    add(kPlanPage, media, tray, paper);
    prevMedia = media, prevTray = tray, prevPaper = paper;
    back = duplex_ ? !back : false;
  }
  *loneFront = duplex_ && back;
  return TRUE;
}

BOOL CSpecialPrint::PrintMediaSheet(DWORD pageNumber, const PlanItem& item) {
  // An empty side ahead of the first page takes page 1's devmode: a side
  // left out would put every later page on the wrong side of its sheet.
  PDEVMODEW dm = nullptr;
  if (!GetPageDevmodes(spool_, std::max<DWORD>(pageNumber, 1), &dm, nullptr)) return Fail();
  std::vector<BYTE> copy(reinterpret_cast<const BYTE*>(dm),
                         reinterpret_cast<const BYTE*>(dm) + dm->dmSize + dm->dmDriverExtra);
  auto* sheet = reinterpret_cast<PDEVMODEW>(copy.data());
  if (item.paper) {
    sheet->dmPaperSize = static_cast<SHORT>(item.paper);
    sheet->dmFields |= DM_PAPERSIZE;
  }
  if (item.tray) {
    ApplySheetMedia(sheet, item.tray, item.media);
  } else {
    if (item.media) sheet->dmMediaType = item.media, sheet->dmFields |= DM_MEDIATYPE;
    Reset(sheet);
  }
  forceReset_ = true;
  return data_->EmitBlankPages(1) ? TRUE : Fail();
}

BOOL CSpecialPrint::PlayPlanPosition(DWORD position) {
  namespace J = JobInfo;
  CData& d = *data_;
  if (Cancelled()) {
    SetLastError(ERROR_PRINT_CANCELLED);
    return FALSE;
  }
  if (position > plan_.size()) return d.EmitBlankPages(1) ? TRUE : Fail();
  const DWORD code = kinds_[position - 1];
  const PlanItem& item = plan_[position - 1];
  // Taking off the fillers and insertions up to a position gives its page: in page, filler, page,
  // filler, page, position 5 is page 5 - 2 = 3. A filler yields the page before it, and a chapter
  // front adds one for the page whose sheet it shares.
  const DWORD nonZero =
      DWORD(std::count_if(kinds_.begin(), kinds_.begin() + position, [](DWORD k) { return k != kPlanPage; }));
  const DWORD page = position - nonZero;
  if (code != kPlanPage) {
    if (!PrintMediaSheet(page + (code == kPlanChapterFront ? 1 : 0), item)) return FALSE;
    return CloseForcedDuplexSheet(1, nullptr) ? TRUE : Fail();
  }
  d.ResetImageWatermarkRects();
  int sheetPosition = kSheetMiddle;
  if (page == 1) sheetPosition = kSheetFirst;
  else if (page == pageCount_ && d.Info(J::LastPageMediaFlag)) sheetPosition = kSheetLast;
  if (!ApplyPageMedia(page, item.media, item.tray, d.Info(J::PerSheetMedia) ? sheetPosition : kSheetNone))
    return Fail();
  DWORD type = 0;
  HANDLE h = GdiGetPageHandle(spool_, page, &type);
  if (!h) return Fail();
  PDEVMODEW dm = nullptr;
  if (!GetPageDevmodes(spool_, page, &dm, nullptr)) return Fail();
  if (!GdiStartPageEMF(spool_)) return Fail();
  const int mode = d.Info(J::BackSideInversion) && d.Info(J::BackSideCheck) ? 3 : 1;
  // The plan position stands where PlayReverseSide passes the page number, and the page number
  // comes last; with fillers ahead they differ, as for page 3 at position 5.
  if (!player_->PlayPage(h, dm, 1, position, 1, mode, page)) return Fail();
  if (!EndPhysicalPage(true)) return FALSE;
  return CloseForcedDuplexSheet(1, dm) ? TRUE : Fail();
}

// The whole plan is built before anything is played, since the pairing from the end depends on
// whether the last page leaves a lone front.
BOOL CSpecialPrint::PrintWithPlan() {
  CData& d = *data_;
  bool loneFront = false;
  if (!BuildPlan(&loneFront)) return Fail();
  std::vector<std::vector<DWORD>> layout;
  if (!PlanSheets(DWORD(plan_.size()), loneFront, duplex_ != 0, &layout)) {
    // Nothing is played on a plan that cannot be paired: every later sheet
    // would hold the wrong pages.
    ReportPrintError(FormatPrintError(u"The page plan of the job cannot be paired into sheets ",
                                      d.handle ? d.handle->documentName : nullptr,
                                      d.handle ? d.handle->printerName : nullptr, d.handle ? d.handle->jobId : 0));
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  std::vector<std::function<BOOL()>> sheets;
  for (auto& positions : layout)
    sheets.push_back([this, positions]() -> BOOL {
      for (DWORD p : positions)
        if (!PlayPlanPosition(p)) return FALSE;
      return TRUE;
    });
  PathRules rules;
  rules.reverseCovers = true;
  return RunSheets(sheets, rules);
}

}  // namespace tovproc
