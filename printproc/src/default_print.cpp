#include "printproc/default_print.h"
#include "printproc/tab_text_drawer.h"

#include <algorithm>
#include <array>
#include <vector>

#include "settings/devmode/private_devmode.h"

namespace tovproc {

CDefaultPrint::CDefaultPrint(CData* data) : CBasePrint(data) {}

CDefaultPrint::~CDefaultPrint() = default;

void CDefaultPrint::ForgetPageValue() {
  if (!pageValueRemembered_) return;
  data_->pageValue = 0;
  data_->SendRenderEscape(static_cast<int>(JX_ESC_SET_PAGE_VALUE - kJXEscapeBase));
  pageValueRemembered_ = false;
}

int CDefaultPrint::SheetPosition(DWORD page) {
  const DWORD n = std::max<DWORD>(1, DWORD(data_->pagesPerSide));
  if (page <= n * (duplex_ ? 2 : 1)) return kSheetFirst;
  if (!data_->Info(JobInfo::LastPageMediaFlag)) return kSheetMiddle;
  if (pageCount_ == 0) {
    data_->GetPageCount();
    return -1;
  }
  const bool last = duplex_ ? page >= LastSheetFirstPage() : pageCount_ - page < n;
  return last ? kSheetLast : kSheetMiddle;
}

BOOL CDefaultPrint::PlayIntoCell(HANDLE page, DWORD number, int cell, int turn) {
  CData& d = *data_;
  const bool ownPage = d.processorPagesPerSheet == 1;
  if ((cell == 1 || ownPage) && !GdiStartPageEMF(spool_)) return FALSE;
  PDEVMODEW dm = nullptr;
  if (!GetPageDevmodes(spool_, number, &dm, nullptr)) return FALSE;
  if (cell == 1) sheetDevmode_ = dm;
  int mode = turn;
  // A page turned against the sheet it shares is turned into its cell.
  if (sheetDevmode_ && dm->dmOrientation != sheetDevmode_->dmOrientation) mode = turn == 1 ? 4 : 5;
  if (!player_->PlayPage(page, dm, d.processorPagesPerSheet, number, cell, mode)) return FALSE;
  if (d.manualDuplexSwitchedOff && d.pageCount && DWORD(d.pagesPerSide) >= d.pageCount) {
    d.SendRenderEscape(static_cast<int>(JX_ESC_MANUAL_DUPLEX - kJXEscapeBase));
    d.manualDuplexSwitchedOff = 0;
  }
  if (ownPage && !GdiEndPageEMF(spool_, d.colorOptimization)) return FALSE;
  return TRUE;
}

DWORD CDefaultPrint::PlaySheetGroup(DWORD first, bool* error) {
  namespace J = JobInfo;
  CData& d = *data_;
  *error = false;
  auto failed = [&] {
    *error = true;
    if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_GEN_FAILURE);
    return DWORD(0);
  };
  const int sides = duplex_ ? 2 : 1;
  const int turn = d.Info(J::BackSideInversion) && d.Info(J::BackSideCheck) ? 3 : 1;
  const int n = std::max(1, d.pagesPerSide);
  const int repeat = std::max(1, d.GetSheetRepeatCount());
  const bool processorNup = d.processorPagesPerSheet > 1;
  const bool deviceNup = d.driverPagesPerSide > 1;
  DWORD page = first;
  bool ended = false;
  for (int side = 0; side < sides && !ended; ++side) {
    backSide_ = side == 1 ? 1 : 0;
    d.ResetImageWatermarkRects();
    const DWORD sideStart = page;
    int used = 0;
    for (int r = 0; r < repeat; ++r) {
      DWORD p = sideStart;
      used = 0;
      for (int cell = 1; cell <= n; ++cell) {
        // A cancelled job ends within the page it is on.
        if (Cancelled()) {
          SetLastError(ERROR_PRINT_CANCELLED);
          return failed();
        }
        DWORD type = 0;
        HANDLE h = GdiGetPageHandle(spool_, p, &type);
        if (!h) {
          if (GetLastError() != ERROR_NO_MORE_ITEMS) return failed();
          ended = true;
          break;
        }
        if (cell == 1) {
          int position = kSheetNone;
          if (d.Info(J::PerSheetMedia)) {
            position = SheetPosition(p);
            if (position < 0) return failed();
          }
          BOOL changed = FALSE;
          if (!ApplyPageDevmode(p, &changed, d.jobDevmode, position)) return failed();
        }
        if (duplex_ && r == 0 && d.Info(J::OddEvenMedia) && (cell == 1 || !processorNup)) {
          PDEVMODEW dm = nullptr;
          if (!GetPageDevmodes(spool_, p, &dm, nullptr)) return failed();
          ApplyOddEvenMedia(dm, p);
          forceReset_ = true;
        }
        if (!PlayIntoCell(h, p, cell, turn)) return failed();
        ++used;
        ++p;
      }
      // A sheet of the processor's own n-up closes when its cells are played
      // (also a last sheet with one page: nothing may stay open).
      if (processorNup && used > 0 && !GdiEndPageEMF(spool_, d.colorOptimization)) return failed();
      // The device's n-up sheet gets its missing cells as blank pages.
      if (ended && deviceNup && used > 0 && used < n && !d.EmitBlankPages(n - used)) return failed();
      if (r == repeat - 1) page = p;
    }
    // The duplex-forcing media's back.
    if (d.mediaForcedDuplex) {
      if (!d.EmitBlankPages(processorNup ? 1 : n)) return failed();
      current_->dmDuplex = DMDUP_SIMPLEX;
      Reset(current_);
      d.mediaForcedDuplex = 0;
    }
    // The blank back at the end of a duplex job.
    if (ended && duplex_ && !d.PreviewPass()) {
      DWORD type = 0;
      const bool moreThanOneSide = GdiGetPageHandle(spool_, DWORD(n) + 1, &type) != nullptr;
      const DWORD value = DWORD(n) < page - 1 ? d.Info(J::ManualDuplexValue2800) : d.Info(J::ManualDuplexValue2796);
      if (moreThanOneSide && value == 0 && ((side == 0 && used > 0) || (side == 1 && used == 0)))
        for (int r = 0; r < repeat; ++r)
          if (!d.EmitBlankPages(deviceNup ? n : 1)) return failed();
    }
  }
  backSide_ = 0;
  if (ended) return 0;
  DWORD type = 0;
  if (GdiGetPageHandle(spool_, page, &type)) return page;
  if (GetLastError() != ERROR_NO_MORE_ITEMS) return failed();
  return 0;
}

bool CDefaultPrint::EmitSide() {
  if (!data_->EmitBlankPages(1)) return false;
  side_ = duplex_ ? 1 - side_ : 0;
  return true;
}

bool CDefaultPrint::PlayExtraSheet(DWORD tray, DWORD media, SHORT paper, SHORT width, SHORT length, int pages,
                                   const std::function<void()>& draw) {
  if (!current_) return false;
  const size_t size = size_t(current_->dmSize) + current_->dmDriverExtra;
  std::vector<BYTE> copy(reinterpret_cast<const BYTE*>(current_), reinterpret_cast<const BYTE*>(current_) + size);
  auto* dm = reinterpret_cast<PDEVMODEW>(copy.data());
  if (paper) {
    dm->dmPaperSize = paper;
    dm->dmFields |= DM_PAPERSIZE;
    if (width && length) {
      dm->dmPaperWidth = width;
      dm->dmPaperLength = length;
      dm->dmFields |= DM_PAPERWIDTH | DM_PAPERLENGTH;
    }
  }
  if (tray) ApplySheetMedia(dm, tray, media);
  else {
    dm->dmMediaType = media;
    dm->dmFields |= DM_MEDIATYPE;
    Reset(dm);
  }
  forceReset_ = true;
  for (int i = 0; i < pages; ++i) {
    if (i == 0 && draw) {
      if (!GdiStartPageEMF(data_->spool)) return false;
      draw();
      if (!GdiEndPageEMF(data_->spool, data_->colorOptimization)) return false;
    } else if (!data_->EmitBlankPages(1)) {
      return false;
    }
  }
  side_ = 0;
  return true;
}

bool CDefaultPrint::PlayExceptionPage(DWORD index, bool* ended) {
  namespace J = JobInfo;
  CData& d = *data_;
  *ended = false;
  auto failed = [&] {
    if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_GEN_FAILURE);
    return false;
  };
  if (Cancelled()) {
    SetLastError(ERROR_PRINT_CANCELLED);
    return false;
  }
  DWORD type = 0;
  HANDLE h = GdiGetPageHandle(spool_, index, &type);
  if (!h) {
    if (GetLastError() != ERROR_NO_MORE_ITEMS) return failed();
    *ended = true;
    return true;
  }
  const CInsertionData::PageEntry* entry = d.insertion.Entry(index);
  // a. An inserted sheet ahead of the page.
  if (entry && (entry->flags & kExceptionInserted)) {
    if (duplex_ && side_ == 1 && !EmitSide()) return failed();
    d.SetPageValueBit(0x2, entry->insertedMedia);
    if (!PlayExtraSheet(entry->insertedTray, entry->insertedMedia, 0, 0, 0, duplex_ ? 2 : 1)) return failed();
    if (d.pageValue) {
      d.pageValue = 0;
      d.SendRenderEscape(static_cast<int>(JX_ESC_SET_PAGE_VALUE - kJXEscapeBase));
    }
  }
  // b. A tab sheet ahead of the page.
  if (d.tabs.HasTab(index)) {
    if (duplex_ && side_ == 1 && !EmitSide()) return failed();
    std::array<BYTE, TabGeometry::Size> geometry{};
    if (d.tabs.GetTabRecord(index, geometry.data(), d.tabText.data())) {
      d.SendRenderEscape(static_cast<int>(JX_ESC_SET_TAB_TEXT - kJXEscapeBase));
      JXConstBlock g(geometry.data(), geometry.size());
      PDEVMODEW previous = nullptr, dm = nullptr;
      GetPageDevmodes(spool_, index, &dm, &previous);
      const PDEVMODEW like = previous ? previous : dm;
      const DWORD media = like ? like->dmMediaType : 0;
      d.SetPageValueBit(0x10, media);
      // PostScript queues get the label drawn here; the render plug-in
      // writes it into the other page streams from the record just sent.
      std::function<void()> label;
      if (d.Info(J::PdlType) == 3)
        label = [&] {
          const PDEVMODEW job = d.jobDevmode;
          auto drawer = CreateTabTextDrawer(d.dc, 3, int32_t(d.Info(J::BackSideInversion)),
                                            job ? job->dmOrientation : DMORIENT_PORTRAIT,
                                            job ? job->dmPrintQuality : 300, d.tabText.data());
          if (drawer) drawer->Draw();
        };
      // The tab sheet is the custom paper of the tab's own size, one side.
      if (!PlayExtraSheet(like ? like->dmDefaultSource : 0, media, 256, SHORT(g.U16(TabGeometry::PageWidth)),
                          SHORT(g.U16(TabGeometry::PageHeight)), 1, label))
        return failed();
      if (d.pageValue) {
        d.pageValue = 0;
        d.SendRenderEscape(static_cast<int>(JX_ESC_SET_PAGE_VALUE - kJXEscapeBase));
      }
    }
  }
  // c. Media of the page's own.
  MediaChoice own;
  const bool hasOwn = d.insertion.GetPageMedia(index, &own) || (index > 1 && d.insertion.GetPageMedia(index - 1, &own));
  if (hasOwn) d.SetPageValueBit(0x4, own.media);
  // d.
  const CInsertionData::PageEntry* next = d.insertion.Entry(index + 1);
  const bool followedByInsert = duplex_ && ((next && (next->flags & kExceptionInserted)) || d.tabs.HasTab(index + 1));
  const int repeat = std::max(1, d.GetSheetRepeatCount());
  for (int r = 0; r < repeat; ++r) {
    BOOL changed = FALSE;
    const int position = index == 1 ? kSheetFirst : (d.pageCount && index == d.pageCount ? kSheetLast : kSheetMiddle);
    if (!ApplyPageDevmode(index, &changed, d.jobDevmode, d.Info(J::PerSheetMedia) ? position : kSheetNone))
      return failed();
    PDEVMODEW dm = nullptr;
    if (!GetPageDevmodes(spool_, index, &dm, nullptr)) return failed();
    if (entry && (entry->flags & kExceptionOtherMedia) && (DWORD(dm->dmMediaType) != entry->otherMedia)) {
      ApplySheetMedia(dm, entry->otherTray, entry->otherMedia);
      forceReset_ = true;
    }
    if (duplex_) {
      // A back side takes the sheet's own media, tray and paper.
      if (side_ == 1 && (dm->dmMediaType != DWORD(sheetMedia_) || dm->dmDefaultSource != sheetTray_ ||
                         dm->dmPaperSize != sheetPaper_) && !EmitSide())
        return failed();
      const DWORD chapter = d.insertion.GetChapterKind(index);
      if (chapter == kChapterOdd && side_ == 1 && !EmitSide()) return failed();
      if (chapter == kChapterEven && side_ == 0 && !EmitSide()) return failed();
    }
    if (side_ == 0) {
      sheetMedia_ = static_cast<SHORT>(dm->dmMediaType);
      sheetTray_ = dm->dmDefaultSource;
      sheetPaper_ = dm->dmPaperSize;
    }
    sheetDevmode_ = dm;
    if (!PlayIntoCell(h, index, 1, d.Info(J::BackSideInversion) && d.Info(J::BackSideCheck) ? 3 : 1))
      return failed();
    side_ = duplex_ ? 1 - side_ : 0;
    backSideToggle_ ^= 1;
    if (followedByInsert && side_ == 1 && !EmitSide()) return failed();
    if (d.mediaForcedDuplex) {
      if (!d.EmitBlankPages(1)) return failed();
      current_->dmDuplex = DMDUP_SIMPLEX;
      Reset(current_);
      d.mediaForcedDuplex = 0;
    }
  }
  if (d.pageValue) {
    d.pageValue = 0;
    d.SendRenderEscape(static_cast<int>(JX_ESC_SET_PAGE_VALUE - kJXEscapeBase));
  }
  return true;
}

BOOL CDefaultPrint::PrintWithExceptions() {
  namespace J = JobInfo;
  CData& d = *data_;
  const bool covers = d.Info(J::PerSheetMedia) != 0;
  auto frontCover = [&](DWORD copies) -> BOOL {
    if (!covers || !d.Info(J::FrontCover)) return TRUE;
    d.SetPageValueBit(0x8, d.Info(J::FrontCoverMedia));
    return PrintCoverSheet(copies);
  };
  auto backCover = [&](DWORD copies) -> BOOL {
    if (!covers || !d.Info(J::BackCover)) return TRUE;
    d.SetPageValueBit(0x8, d.Info(J::BackCoverMedia));
    return PrintBackCover(copies);
  };
  // The odd back of a duplex job.
  auto closeSheet = [&]() -> bool {
    const DWORD value = d.Info(J::ManualDuplexValue2796);
    if (duplex_ && side_ == 1 && !d.PreviewPass() && value == 0 && !EmitSide()) return false;
    side_ = 0;
    return true;
  };
  const DWORD asked = std::max<DWORD>(d.totalCopies, 1);
  const DWORD device = std::max<DWORD>(d.deviceCopies, 1);
  bool ended = false;
  if (collate_) {
    for (DWORD remaining = asked; remaining;) {
      const DWORD batch = std::min(remaining, device);
      if (!SetDeviceCopies(static_cast<SHORT>(batch))) return FALSE;
      remaining -= batch;
      if (!frontCover(1)) return FALSE;
      for (DWORD index = 1;; ++index) {
        if (!PlayExceptionPage(index, &ended)) return FALSE;
        if (ended) break;
      }
      if (!closeSheet() || !backCover(1)) return FALSE;
    }
    return TRUE;
  }
  if (!frontCover(asked)) return FALSE;
  for (DWORD index = 1; !ended; ++index) {
    for (DWORD remaining = asked; remaining && !ended;) {
      const DWORD batch = std::min(remaining, device);
      if (!SetDeviceCopies(static_cast<SHORT>(batch))) return FALSE;
      if (!PlayExceptionPage(index, &ended)) return FALSE;
      remaining -= batch;
    }
  }
  if (!closeSheet()) return FALSE;
  return backCover(asked);
}

BOOL CDefaultPrint::Print() {
  namespace J = JobInfo;
  CData& d = *data_;
  if (d.Info(J::SeparatorPage)) {
    d.SetPageValueBit(0x8, d.Info(J::SeparatorMedia));
    if (!PrintSeparatorPage()) return FALSE;
  }
  player_ = std::make_unique<CEMFPlay>(&d);
  if ((d.insertion.ExceptionsPresent() || d.tabs.HasTabs()) && d.pagesPerSide == 1) return PrintWithExceptions();
  const bool covers = d.Info(J::PerSheetMedia) != 0;
  auto frontCover = [&](DWORD copies) -> BOOL {
    if (!covers || !d.Info(J::FrontCover)) return TRUE;
    pageValueRemembered_ = d.SetPageValueBit(0x8, d.Info(J::FrontCoverMedia)) != 0;
    return PrintCoverSheet(copies);
  };
  auto backCover = [&](DWORD copies) -> BOOL {
    if (!covers || !d.Info(J::BackCover)) return TRUE;
    pageValueRemembered_ = d.SetPageValueBit(0x8, d.Info(J::BackCoverMedia)) != 0;
    return PrintBackCover(copies);
  };
  auto wholeJob = [&]() -> BOOL {
    bool error = false;
    for (DWORD page = 1; page;) {
      page = PlaySheetGroup(page, &error);
      if (error) return FALSE;
      ForgetPageValue();
    }
    return TRUE;
  };
  const DWORD kept2796 = d.Info(J::ManualDuplexValue2796), kept2800 = d.Info(J::ManualDuplexValue2800);
  const DWORD asked = std::max<DWORD>(d.totalCopies, 1);
  const DWORD device = std::max<DWORD>(d.deviceCopies, 1);
  if (collate_) {
    for (DWORD remaining = asked; remaining;) {
      DWORD batch = remaining;
      if (device < remaining) {
        batch = device;
        d.SetInfo(J::ManualDuplexValue2796, 0);
        d.SetInfo(J::ManualDuplexValue2800, 0);
      } else {
        d.SetInfo(J::ManualDuplexValue2796, asked > 1 ? kept2800 : kept2796);
        d.SetInfo(J::ManualDuplexValue2800, kept2800);
      }
      if (!SetDeviceCopies(static_cast<SHORT>(batch))) return FALSE;
      remaining -= batch;
      if (!frontCover(1)) return FALSE;
      if (!wholeJob()) return FALSE;
      if (!backCover(1)) return FALSE;
    }
    return TRUE;
  }
  if (!frontCover(asked)) return FALSE;
  bool error = false;
  for (DWORD page = 1; page;) {
    DWORD next = 0;
    for (DWORD remaining = asked; remaining;) {
      const DWORD batch = std::min(remaining, device);
      if (!SetDeviceCopies(static_cast<SHORT>(batch))) return FALSE;
      next = PlaySheetGroup(page, &error);
      if (error) return FALSE;
      ForgetPageValue();
      remaining -= batch;
    }
    page = next;
  }
  return backCover(asked);
}

BOOL CDefaultPrint::PrintJobInfoPage() {
  namespace J = JobInfo;
  CData& d = *data_;
  if (current_) {
    current_->dmDefaultSource = static_cast<SHORT>(d.Info(J::FirstPageTray) & 0xFFFF);
    current_->dmMediaType = d.Info(J::FirstPageMedia);
    current_->dmFields |= DM_DEFAULTSOURCE | DM_MEDIATYPE;
    Reset(current_);
  }
  if (!GdiStartPageEMF(spool_)) return FALSE;
  DrawJobInformation(d, 2);
  return GdiEndPageEMF(spool_, d.colorOptimization);
}

}  // namespace tovproc
