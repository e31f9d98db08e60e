// The strategy of the jobs that are not booklets but still need the pages
// in another order than the application's: manual duplex (the sides of one
// pass, then after the stack is turned the sides of the other), n-up with
// an explicit cell order, and reverse order (last sheet first, duplex
// sheets kept together; with page exceptions through a plan of sides laid
// out before anything is printed).
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "printproc/base_print.h"
#include "printproc/emf_play.h"

namespace tovproc {

// The cell-to-page offsets (1-based) of an n-up side for pages per side
// `n` and page order `order` (1-3); `portraitPair` chooses the pair of a
// 2-up side, `variantY` the 6-up table. Empty when there is none.
std::vector<int> PageOrderTable(int n, DWORD order, bool portraitPair, bool variantY);

// The first pages of the sides of a manual-duplex job of `pages` pages,
// `n` a side: the backs (an empty back, pages + 1, first when the sides are
// odd in number), largest first, then the fronts smallest first.
void ManualDuplexSideStarts(DWORD pages, DWORD n, std::vector<DWORD>* first, std::vector<DWORD>* second);

// A plan position's kind: a page of the document or the empty side a page
// exception asks for.
enum PlanCode : DWORD {
  kPlanPage = 0,
  kPlanCloseBeforeInsert = 1,
  kPlanInsertedSide = 2,
  kPlanChapterBack = 3,
  kPlanChapterFront = 4,
  kPlanMediaChangeBack = 5,
};

struct PlanItem {
  DWORD position;  // from 1
  DWORD media, tray, paper;
};

// The sheets of a plan played last position first: for each sheet the
// positions in play order (two with duplex; a position beyond the plan is
// an empty side). False when the plan cannot be paired into sheets.
bool PlanSheets(DWORD positions, bool endsWithLoneFront, bool duplex, std::vector<std::vector<DWORD>>* sheets);

class CSpecialPrint : public CBasePrint {
 public:
  explicit CSpecialPrint(CData* data);
  ~CSpecialPrint() override;

  // Plays the pass; FALSE (with the last error set) at the first failure.
  BOOL Print();

  // The plan of a reverse job with page exceptions, position 1 first.
  BOOL BuildPlan(bool* endsWithLoneFront);
  const std::vector<PlanItem>& Plan() const { return plan_; }
  const std::vector<DWORD>& PlanKinds() const { return kinds_; }

 private:
  bool ProcessorNup() const { return data_->processorPagesPerSheet > 1; }
  bool OrderSet() const;
  int BaseMode() const;
  int Adjusted(int mode, const DEVMODEW* page, const DEVMODEW* reference) const;
  std::vector<int> OrderTable(const DEVMODEW* first) const;
  std::vector<DWORD> SheetStarts(bool* odd) const;
  int SheetPositionOf(DWORD firstPage) const;
  int Repeat() const;
  BOOL EndPhysicalPage(bool announceSwitchOff);
  BOOL PlayCell(HANDLE page, const DEVMODEW* reference, DWORD number, int cell, int mode, bool firstOfSide);
  // The cells of one side from `start`, by the order table.
  BOOL PlayCells(DWORD start, const std::vector<int>& table, PDEVMODEW reference, int mode, bool oddEvenMedia);

  BOOL PrintManualDuplex();
  BOOL PlayOrderedSide(DWORD start);
  BOOL PrintOrderedNup();
  BOOL PlayOrderedSheet(const std::vector<DWORD>& sides);
  BOOL PrintReverseNup();
  // One side of a processor n-up sheet: pages first..last (an empty side
  // when last < first).
  BOOL PlayNupSide(DWORD first, DWORD last);
  BOOL PrintReverse();
  BOOL PlayReverseSheet(size_t node, const std::vector<DWORD>& starts, size_t* used);
  BOOL PlayReverseSide(DWORD page, int cells, bool up, const DEVMODEW* reference);
  BOOL PrintWithPlan();
  BOOL PlayPlanPosition(DWORD position);
  BOOL PrintMediaSheet(DWORD pageNumber, const PlanItem& item);
  BOOL Covers(bool front, DWORD copies);
  struct PathRules {
    bool reverseCovers = false;  // the back cover before the sheets, the front after
    bool separatorBefore = false, separatorAfter = false;
    bool manualDuplexValues = false;  // the manual-duplex values hold only in the last collated batch
  };
  // Plays `sheets` with the copies, covers and separator pages of a path.
  BOOL RunSheets(const std::vector<std::function<BOOL()>>& sheets, const PathRules& rules);

  int pagesPerSide_ = 1;
  std::vector<PlanItem> plan_;
  std::vector<DWORD> kinds_;
};

}  // namespace tovproc
