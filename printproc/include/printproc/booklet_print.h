// The booklet strategy: two pages a side, four a sheet, in the order that
// makes the folded stack read as a book. Blank halves fill the last sheet;
// left and right binding, long- and short-edge duplex, reverse order and
// saddle stitching choose the page order; manual duplex plays the sides as
// two lists (the stack is turned between them); chapter marks insert blank
// pages so that a chapter starts on the side it asks for.
#pragma once

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "printproc/base_print.h"
#include "printproc/emf_play.h"

namespace tovproc {

// The four page numbers (or positions) of a sheet in play order: front
// left, front right, back left, back right. Numbers above the page count
// are blank halves.
using SheetQuartet = std::array<DWORD, 4>;

enum class BookletOrder { Standard, MiddleOut, Reverse };

struct BookletLayout {
  BookletOrder order = BookletOrder::Standard;
  bool rightBinding = false;
  bool shortEdge = false;  // duplex kind 2
};

// Sheet b (side index 2i + 1) of a booklet of `n` pages (a multiple of 4).
SheetQuartet BookletSheetPages(const BookletLayout& layout, DWORD n, DWORD b);
// The same for an expanded booklet (chapter blanks inserted): the standard
// order, front and back exchanged in reverse order.
SheetQuartet ExpandedSheetPages(const BookletLayout& layout, DWORD n, DWORD b);

// The blank positions a booklet of `pages` pages needs so that each chapter
// starts on its side (kinds 64: an odd position, 128: an even one), padded
// to whole sheets: true for a blank position, index 0 for position 1.
std::vector<bool> ExpandBookletPositions(DWORD pages, const std::vector<ChapterMark>& chapters);

// A manual-duplex side: the pages of its left and right halves.
struct BookletSide {
  DWORD left, right;
};
// The two lists of sides of a manual-duplex booklet of `n` pages (a
// multiple of 4), before any reversal.
void BookletSideLists(DWORD n, bool rightBinding, std::vector<BookletSide>* first, std::vector<BookletSide>* second);
// Reverses and exchanges the two lists of a manual-duplex job (sides of a
// booklet or side starts of the special strategy) by the side flags F, S
// and the side-order switch.
template <typename T>
void OrderManualDuplexLists(DWORD f, DWORD s, bool sideOrderSwitch, std::vector<T>* first, std::vector<T>* second) {
  if (sideOrderSwitch) {
    if (f == 2) std::reverse(first->begin(), first->end());
    if (s == 1) std::reverse(second->begin(), second->end());
    return;
  }
  if (s == 2) std::reverse(first->begin(), first->end());
  if (f == 1) std::reverse(second->begin(), second->end());
  first->swap(*second);
}

class CBookletPrint : public CBasePrint {
 public:
  explicit CBookletPrint(CData* data);
  ~CBookletPrint() override;

  // Plays the pass; FALSE (with the last error set) at the first failure.
  BOOL Print();

 private:
  BookletLayout Layout() const;
  int SheetKind(int previous, DWORD i, DWORD sheets) const;
  BOOL PrintPlain();
  BOOL PrintManualDuplex();
  BOOL PrintExpanded();
  // The sheet's devmode set up, then its sides.
  BOOL PlaySheet(const SheetQuartet& quartet, DWORD devmodePage, int kind, bool expanded);
  // The two halves quartet[index], quartet[index + 1] as one physical page.
  BOOL PlaySide(const SheetQuartet& quartet, int index, bool expanded);
  int RotationMode(const DEVMODEW* page, int index) const;
  // The page at expanded position `position`; 0 for a blank one.
  DWORD PositionToPage(DWORD position) const;

  std::vector<bool> blank_;  // expanded positions, from position 1
  SHORT firstOrientation_ = 0;
};

}  // namespace tovproc
