#include "printproc/booklet_print.h"

#include <algorithm>

namespace tovproc {

namespace {

DWORD RoundUp4(DWORD n) { return (n + 3) / 4 * 4; }

}  // namespace

SheetQuartet BookletSheetPages(const BookletLayout& l, DWORD n, DWORD b) {
  const DWORD k = 4 * ((b - 1) / 2), m = (n - k) / 2;
  switch (l.order) {
    case BookletOrder::Reverse:
      if (!l.rightBinding) return {m, k + m + 1, k + m + 2, m - 1};
      return {k + m + 1, m, m - 1, k + m + 2};
    case BookletOrder::MiddleOut:
      if (!l.rightBinding)
        return l.shortEdge ? SheetQuartet{k + m + 2, m - 1, m, k + m + 1} : SheetQuartet{k + m + 2, m - 1, k + m + 1, m};
      return l.shortEdge ? SheetQuartet{m - 1, k + m + 2, k + m + 1, m} : SheetQuartet{m - 1, k + m + 2, m, k + m + 1};
    case BookletOrder::Standard:
    default:
      if (!l.rightBinding)
        return l.shortEdge ? SheetQuartet{n - b + 1, b, b + 1, n - b} : SheetQuartet{n - b + 1, b, n - b, b + 1};
      return l.shortEdge ? SheetQuartet{b, n - b + 1, n - b, b + 1} : SheetQuartet{b, n - b + 1, b + 1, n - b};
  }
}

SheetQuartet ExpandedSheetPages(const BookletLayout& l, DWORD e, DWORD b) {
  if (l.order != BookletOrder::Reverse) {
    BookletLayout standard = l;
    standard.order = BookletOrder::Standard;
    return BookletSheetPages(standard, e, b);
  }
  if (!l.rightBinding)
    return l.shortEdge ? SheetQuartet{b + 1, e - b, e - b + 1, b} : SheetQuartet{b + 1, e - b, b, e - b + 1};
  return l.shortEdge ? SheetQuartet{e - b, b + 1, b, e - b + 1} : SheetQuartet{e - b, b + 1, e - b + 1, b};
}

std::vector<bool> ExpandBookletPositions(DWORD pages, const std::vector<ChapterMark>& chapters) {
  std::vector<ChapterMark> marks;
  for (const ChapterMark& m : chapters)
    if (m.page >= 1 && m.page <= pages && (m.subKind == kChapterOdd || m.subKind == kChapterEven)) marks.push_back(m);
  std::stable_sort(marks.begin(), marks.end(), [](const ChapterMark& a, const ChapterMark& b) { return a.page < b.page; });
  std::vector<DWORD> inserted;  // blank positions, 1-based
  DWORD e = 0;
  for (size_t i = 0; i < marks.size(); ++i) {
    const ChapterMark& m = marks[i];
    bool insert = false;
    if (i == 0) {
      insert = (m.subKind == kChapterOdd && m.page % 2 == 0) || (m.subKind == kChapterEven && m.page % 2 == 1);
    } else {
      const DWORD distance = m.page - marks[i - 1].page;
      const bool same = m.subKind == marks[i - 1].subKind;
      insert = (distance % 2 == 1 && same) || (distance % 2 == 0 && !same);
    }
    if (insert) inserted.push_back(m.page + e++);
  }
  const DWORD expanded = pages + e;
  std::vector<bool> blank(RoundUp4(expanded), false);
  for (DWORD p : inserted) blank[p - 1] = true;
  for (DWORD p = expanded; p < blank.size(); ++p) blank[p] = true;
  return blank;
}

void BookletSideLists(DWORD n, bool right, std::vector<BookletSide>* first, std::vector<BookletSide>* second) {
  first->clear();
  second->clear();
  const DWORD sides = n / 4, d = n / 2;
  for (DWORD i = 0; i < sides; ++i) {
    if (!right) {
      first->push_back({d - 2 * i, d + 1 + 2 * i});
      second->push_back({n - 2 * i, 1 + 2 * i});
    } else {
      first->push_back({d + 1 + 2 * i, d - 2 * i});
      second->push_back({1 + 2 * i, n - 2 * i});
    }
  }
}

CBookletPrint::CBookletPrint(CData* data) : CBasePrint(data) {}

CBookletPrint::~CBookletPrint() = default;

BookletLayout CBookletPrint::Layout() const {
  namespace J = JobInfo;
  const CData& d = *data_;
  BookletLayout l;
  const DWORD both = REVERSE_PRINT | BOOKLET_PRINT;
  if (d.reverseOrder) l.order = BookletOrder::Reverse;
  else if (((d.attributes.dwDrvPageOrderFlags & both) == both && !d.Info(J::ReverseBase)) || d.Info(J::SaddleStitch))
    l.order = BookletOrder::MiddleOut;
  l.rightBinding = d.Info(J::Booklet) == 2;
  l.shortEdge = d.duplexKind == 2;
  return l;
}

int CBookletPrint::SheetKind(int previous, DWORD i, DWORD sheets) const {
  namespace J = JobInfo;
  const bool reverse = data_->reverseOrder != 0, lastMedia = data_->Info(J::LastPageMediaFlag) != 0;
  if (i == 0) return !reverse ? kSheetFirst : lastMedia ? kSheetLast : kSheetMiddle;
  if (i + 1 == sheets) {
    if (lastMedia) return !reverse ? kSheetLast : previous;
    return data_->Info(J::PerSheetMedia) && reverse ? kSheetFirst : kSheetMiddle;
  }
  return kSheetMiddle;
}

int CBookletPrint::RotationMode(const DEVMODEW* page, int index) const {
  const CData& d = *data_;
  const bool differs = d.jobDevmode && page->dmOrientation != d.jobDevmode->dmOrientation;
  if (manualDuplex_) {
    const int base = IsBackSideTurned() ? 3 : 1;
    return differs ? (base == 3 ? 5 : 4) : base;
  }
  if (index >= 2 && duplex_ && d.duplexKind == 1 && !d.kestrinModel) return differs ? 5 : 2;
  return differs ? 4 : 1;
}

DWORD CBookletPrint::PositionToPage(DWORD position) const {
  if (position == 0 || position > blank_.size() || blank_[position - 1]) return 0;
  const DWORD before = static_cast<DWORD>(std::count(blank_.begin(), blank_.begin() + (position - 1), true));
  const DWORD page = position - before;
  return page <= pageCount_ ? page : 0;
}

BOOL CBookletPrint::PlaySide(const SheetQuartet& q, int index, bool expanded) {
  namespace J = JobInfo;
  CData& d = *data_;
  d.ResetImageWatermarkRects();
  const int repeat = d.Info(J::TileMode) ? 1 : std::max(1, d.GetSheetRepeatCount());
  auto pageAt = [&](DWORD entry) { return expanded ? PositionToPage(entry) : (entry <= pageCount_ ? entry : 0); };
  const DWORD cellFlags = (pageAt(q[index]) ? 0x1 : 0) | (pageAt(q[index + 1]) ? 0x2 : 0);
  for (int r = 0; r < repeat; ++r) {
    for (int cell = 1; cell <= 2; ++cell) {
      const DWORD entry = q[index + cell - 1];
      const DWORD page = pageAt(entry);
      HANDLE h = nullptr;
      if (page) {
        DWORD type = 0;
        h = GdiGetPageHandle(spool_, page, &type);
        if (!h) return Fail();
      }
      if (cell == 1) {
        if (!GdiStartPageEMF(spool_)) return Fail();
        // The first side after the stack was turned announces the second pass.
        if (secondList_) {
          d.firstPage = 1;
          d.SendRenderEscape(static_cast<int>(JX_ESC_MANUAL_DUPLEX - kJXEscapeBase));
          secondList_ = 0;
        }
      }
      if (!page) continue;  // a blank half
      PDEVMODEW dm = nullptr;
      if (!GetPageDevmodes(spool_, page, &dm, nullptr)) return Fail();
      if (!firstOrientation_) firstOrientation_ = dm->dmOrientation;
      const int mode = RotationMode(dm, index + cell - 1);
      int played = 0;
      if (expanded) {
        const int force = pageAt(q[index + 1]) ? 0 : 1;
        played = player_->PlayPage(h, dm, 2, entry, cell, mode, page, force, cellFlags);
      } else {
        played = player_->PlayPage(h, dm, 2, page, cell, mode);
      }
      if (!played) return Fail();
    }
    if (d.manualDuplexSwitchedOff) {
      d.SendRenderEscape(static_cast<int>(JX_ESC_MANUAL_DUPLEX - kJXEscapeBase));
      d.manualDuplexSwitchedOff = 0;
    }
    if (!GdiEndPageEMF(spool_, d.colorOptimization)) return Fail();
  }
  return TRUE;
}

BOOL CBookletPrint::PlaySheet(const SheetQuartet& q, DWORD devmodePage, int kind, bool expanded) {
  namespace J = JobInfo;
  CData& d = *data_;
  // A cancelled job ends between sheets.
  if (Cancelled()) {
    SetLastError(ERROR_PRINT_CANCELLED);
    return FALSE;
  }
  BOOL changed = FALSE;
  // A sheet whose devmode cannot be set up is not printed on another's.
  if (!ApplyPageDevmode(devmodePage, &changed, d.jobDevmode, kind)) return Fail();
  PDEVMODEW dm = nullptr;
  if (!GetPageDevmodes(spool_, devmodePage, &dm, nullptr)) return Fail();
  if (!PlaySide(q, 0, expanded)) return FALSE;
  if (!duplex_) return TRUE;
  if (pageCount_ == 1 && d.Info(J::ManualDuplexValue2796) && !d.reverseOrder) {
    DWORD type = 0;
    if (!GdiGetPageHandle(spool_, 2, &type) && GetLastError() == ERROR_NO_MORE_ITEMS) {
      SetLastError(ERROR_SUCCESS);
      return TRUE;
    }
  }
  return PlaySide(q, 2, expanded);
}

BOOL CBookletPrint::PrintPlain() {
  namespace J = JobInfo;
  CData& d = *data_;
  const DWORD n = RoundUp4(pageCount_), sheets = n / 4;
  d.bookletSheets = sheets;
  const BookletLayout layout = Layout();
  const bool reverse = d.reverseOrder != 0;
  const bool separator = d.Info(J::SeparatorPage) != 0;
  const bool cover = d.Info(J::PerSheetMedia) && d.Info(J::FrontCover);
  const DWORD copies = std::max<DWORD>(d.totalCopies, 1);
  int kind = kSheetNone;
  auto sheet = [&](DWORD i) -> BOOL {
    const DWORD b = 2 * i + 1;
    const SheetQuartet q = BookletSheetPages(layout, n, b);
    const DWORD devmodePage = b == 1 ? 1 : std::min(q[0], pageCount_);
    kind = SheetKind(kind, i, sheets);
    return PlaySheet(q, devmodePage, kind, false);
  };
  if (separator && !reverse && !PrintSeparatorPage()) return Fail();
  if (collate_) {
    BOOL ok = InCopyBatches(copies, [&](DWORD batch, bool) -> BOOL {
      if (cover && !reverse && (!PrintCoverSheet(1) || !SetDeviceCopies(static_cast<SHORT>(batch)))) return Fail();
      for (DWORD i = 0; i < sheets; ++i)
        if (!sheet(i)) return FALSE;
      if (cover && reverse && !PrintCoverSheet(1)) return Fail();
      return TRUE;
    });
    if (!ok) return FALSE;
  } else {
    if (cover && !reverse && !PrintCoverSheet(copies)) return Fail();
    for (DWORD i = 0; i < sheets; ++i) {
      const int kept = kind;
      BOOL ok = InCopyBatches(copies, [&](DWORD, bool) -> BOOL {
        kind = kept;
        return sheet(i);
      });
      if (!ok) return FALSE;
    }
    if (cover && reverse && !PrintCoverSheet(copies)) return Fail();
  }
  if (separator && reverse && !PrintSeparatorPage()) return Fail();
  return TRUE;
}

BOOL CBookletPrint::PrintManualDuplex() {
  namespace J = JobInfo;
  CData& d = *data_;
  const DWORD n = RoundUp4(pageCount_), middle = n / 2;
  d.bookletSheets = n / 4;
  std::vector<BookletSide> lists[2];
  BookletSideLists(n, Layout().rightBinding, &lists[0], &lists[1]);
  const bool sideOrderSwitch = d.Info(J::SideOrderSwitch) != 0;
  OrderManualDuplexLists(d.firstSideFlags, d.secondSideFlags, sideOrderSwitch, &lists[0], &lists[1]);
  const bool cover = d.Info(J::PerSheetMedia) && d.Info(J::FrontCover);
  const bool lastMedia = d.Info(J::LastPageMediaFlag) != 0;
  const DWORD copies = std::max<DWORD>(d.totalCopies, 1);
  auto playSide = [&](const BookletSide& s) -> BOOL {
    if (Cancelled()) {
      SetLastError(ERROR_PRINT_CANCELLED);
      return FALSE;
    }
    DWORD devmodePage = 1;
    int kind = kSheetFirst;
    auto holds = [&](DWORD p) { return s.left == p || s.right == p; };
    if (!holds(1) && !holds(2)) {
      devmodePage = std::min(s.left, pageCount_);
      kind = lastMedia && (holds(middle) || holds(middle - 1)) ? kSheetLast : kSheetMiddle;
    }
    BOOL changed = FALSE;
    if (!ApplyPageDevmode(devmodePage, &changed, d.jobDevmode, kind)) return Fail();
    const BOOL ok = PlaySide(SheetQuartet{s.left, s.right, 0, 0}, 0, false);
    secondList_ = 0;
    return ok;
  };
  for (int l = 0; l < 2; ++l) {
    backSide_ = l == 0 ? 1 : 0;
    secondList_ = l == 0 ? 0 : 1;
    const DWORD v = l == 0 ? d.firstSideFlags : d.secondSideFlags;
    const DWORD p = (l == 0) == sideOrderSwitch ? 2 : 0, q = p + 1;
    const bool before = cover && v == p, after = cover && v == q;
    if (collate_) {
      BOOL ok = InCopyBatches(copies, [&](DWORD batch, bool) -> BOOL {
        if (before && (!PrintCoverSheet(1) || !SetDeviceCopies(static_cast<SHORT>(batch)))) return Fail();
        for (const BookletSide& s : lists[l])
          if (!playSide(s)) return FALSE;
        if (after && !PrintCoverSheet(1)) return Fail();
        return TRUE;
      });
      if (!ok) return FALSE;
    } else {
      if (before && !PrintCoverSheet(copies)) return Fail();
      for (const BookletSide& s : lists[l])
        if (!InCopyBatches(copies, [&](DWORD, bool) { return playSide(s); })) return FALSE;
      if (after && !PrintCoverSheet(copies)) return Fail();
    }
  }
  backSide_ = 0;
  return TRUE;
}

BOOL CBookletPrint::PrintExpanded() {
  namespace J = JobInfo;
  CData& d = *data_;
  blank_ = ExpandBookletPositions(pageCount_, d.insertion.ChapterList());
  const DWORD e = static_cast<DWORD>(blank_.size()), sheets = e / 4;
  d.expandedBookletPages = e;
  d.bookletSheets = sheets;
  const BookletLayout layout = Layout();
  const bool cover = d.Info(J::PerSheetMedia) && d.Info(J::FrontCover);
  const bool lastMedia = d.Info(J::LastPageMediaFlag) != 0;
  const DWORD copies = std::max<DWORD>(d.totalCopies, 1);
  auto sheet = [&](DWORD i) -> BOOL {
    const DWORD b = 2 * i + 1;
    const SheetQuartet q = ExpandedSheetPages(layout, e, b);
    const DWORD devmodePage = b == 1 ? 1 : std::min(q[0], pageCount_);
    const int kind = i == 0 ? kSheetFirst : i + 1 == sheets && lastMedia ? kSheetLast : kSheetMiddle;
    return PlaySheet(q, devmodePage, kind, true);
  };
  if (cover && !PrintCoverSheet(collate_ ? 1 : copies)) return Fail();
  if (collate_)
    return InCopyBatches(copies, [&](DWORD, bool) -> BOOL {
      for (DWORD i = 0; i < sheets; ++i)
        if (!sheet(i)) return FALSE;
      return TRUE;
    });
  for (DWORD i = 0; i < sheets; ++i)
    if (!InCopyBatches(copies, [&](DWORD, bool) { return sheet(i); })) return FALSE;
  return TRUE;
}

BOOL CBookletPrint::Print() {
  CData& d = *data_;
  if (!StartImposedPass()) return Fail();
  if (manualDuplex_) return PrintManualDuplex();
  if (!d.insertion.ChapterList().empty()) return PrintExpanded();
  return PrintPlain();
}

}  // namespace tovproc
