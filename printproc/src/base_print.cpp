#include "printproc/base_print.h"

#include <algorithm>
#include <cstring>

#include "settings/devmode/private_devmode.h"

namespace tovproc {

namespace {

constexpr WORD kLeastDevmodeSize = 98;
constexpr WORD kLeastComparedSize = 166;
constexpr DWORD kMediaSourceBase = 1000;
constexpr size_t kExtraSheetEntries = 30;

bool Valid(const DEVMODEW* dm) { return dm && dm->dmSize >= kLeastDevmodeSize; }

const BYTE* Bytes(const DEVMODEW* dm) { return reinterpret_cast<const BYTE*>(dm); }

}  // namespace

BOOL DevmodesDiffer(const DEVMODEW* a, const DEVMODEW* b) {
  if (!a || !b) return TRUE;
  const size_t size = size_t(a->dmSize) + a->dmDriverExtra;
  if (size != size_t(b->dmSize) + b->dmDriverExtra) return TRUE;
  if (std::memcmp(a->dmDeviceName, b->dmDeviceName, sizeof a->dmDeviceName) != 0) return TRUE;
  if (a->dmSize < kLeastComparedSize) return TRUE;
  const size_t from = offsetof(DEVMODEW, dmSpecVersion), to = offsetof(DEVMODEW, dmYResolution) + sizeof(SHORT);
  if (std::memcmp(Bytes(a) + from, Bytes(b) + from, to - from) != 0) return TRUE;
  if (a->dmCollate != b->dmCollate) return TRUE;
  if (std::memcmp(a->dmFormName, b->dmFormName, sizeof a->dmFormName) != 0) return TRUE;
  const size_t logPixels = offsetof(DEVMODEW, dmLogPixels);
  return std::memcmp(Bytes(a) + logPixels, Bytes(b) + logPixels, size - logPixels) != 0;
}

CBasePrint::CBasePrint(CData* data)
    : data_(data),
      spool_(data->spool),
      dc_(data->dc),
      current_(data->currentDevmode),
      duplex_(data->duplex),
      collate_(data->collate),
      pageCount_(data->pageCount) {}

void CBasePrint::Reset(PDEVMODEW devmode) {
  GdiResetDCEMF(spool_, devmode);
  SetGraphicsMode(dc_, GM_ADVANCED);
}

BOOL CBasePrint::SetDeviceCopies(SHORT copies) {
  if (!current_) return FALSE;
  if ((current_->dmFields & DM_COPIES) && current_->dmCopies == copies) return TRUE;
  const DWORD fields = current_->dmFields;
  current_->dmFields |= DM_COPIES;
  current_->dmCopies = copies;
  const BOOL reset = GdiResetDCEMF(spool_, current_);
  current_->dmFields = fields;
  const BOOL mode = SetGraphicsMode(dc_, GM_ADVANCED) != 0;
  return reset && mode;
}

BOOL CBasePrint::GetPageDevmodes(HANDLE spool, DWORD page, PDEVMODEW* devmode, PDEVMODEW* previous) {
  PDEVMODEW current = nullptr, last = nullptr;
  if (!GdiGetDevmodeForPage(spool, page, &current, &last)) return FALSE;
  if (!Valid(current)) return FALSE;
  if (previous && last && !Valid(last)) return FALSE;
  *devmode = current;
  if (previous) *previous = last;
  return TRUE;
}

DWORD CBasePrint::LastSheetFirstPage() {
  if (pageCount_ == 0) {
    data_->GetPageCount();
    return 0;
  }
  const DWORD perSheet = std::max<DWORD>(1, DWORD(data_->pagesPerSide) * 2);
  DWORD k = pageCount_ / perSheet;
  if (k && pageCount_ % perSheet == 0) --k;
  return perSheet * k + 1;
}

void CBasePrint::ApplySideMedia(PDEVMODEW dm, BOOL* changed, int position) {
  namespace J = JobInfo;
  DWORD tray = 0, media = 0;
  switch (position) {
    case kSheetFirst: tray = data_->Info(J::FirstPageTray) & 0xFFFF, media = data_->Info(J::FirstPageMedia); break;
    case kSheetLast: tray = data_->Info(J::LastPageTray) & 0xFFFF, media = data_->Info(J::LastPageMedia); break;
    case kSheetMiddle: tray = data_->Info(J::OtherPagesTray) & 0xFFFF, media = data_->Info(J::OtherPagesMedia); break;
    default: return;
  }
  if (data_->IsPclPdl() && DWORD(dm->dmMediaType) != media && DWORD(dm->dmDefaultSource) == tray) Reset(dm);
  if (DWORD(dm->dmDefaultSource) != tray || dm->dmMediaType != media) {
    dm->dmDefaultSource = static_cast<SHORT>(tray);
    dm->dmMediaType = media;
    dm->dmFields |= DM_DEFAULTSOURCE | DM_MEDIATYPE;
    *changed = TRUE;
  }
}

BOOL CBasePrint::ApplySheetMedia(PDEVMODEW dm, DWORD tray, DWORD media) {
  if (!dm) return FALSE;
  if (tray > kMediaSourceBase) {
    media = tray - kMediaSourceBase;
    tray = data_->Info(JobInfo::OtherPagesTray) & 0xFFFF;
  }
  dm->dmDefaultSource = static_cast<SHORT>(tray);
  dm->dmMediaType = media;
  dm->dmFields |= DM_DEFAULTSOURCE | DM_MEDIATYPE;
  Reset(dm);
  return TRUE;
}

BOOL CBasePrint::ApplyPageDevmode(DWORD page, BOOL* changed, PDEVMODEW jobDevmode, int position) {
  namespace J = JobInfo;
  CData& d = *data_;
  PDEVMODEW p = nullptr, q = nullptr;
  // 1.
  if (!GetPageDevmodes(spool_, page, &p, &q)) return FALSE;
  if (!firstNonSimplex_ && (p->dmFields & DM_DUPLEX) && p->dmDuplex != DMDUP_SIMPLEX) firstNonSimplex_ = p->dmDuplex;
  if (DevmodesDiffer(p, q) || forceReset_) *changed = TRUE;
  forceReset_ = false;
  // 2.
  if (d.Info(J::Reduce)) {
    const SHORT paper = static_cast<SHORT>(d.Info(J::ReducePaper));
    if (paper && p->dmPaperSize != paper) {
      p->dmPaperSize = paper;
      p->dmFields |= DM_PAPERSIZE;
      *changed = TRUE;
    }
  } else if (d.pagesPerSide > 1 && q && p->dmPaperSize != q->dmPaperSize && d.page1PaperSize) {
    p->dmPaperSize = d.page1PaperSize;
    *changed = TRUE;
  }
  // 3.
  const DWORD forced = d.Info(J::ForcedMedia);
  if (static_cast<LONG>(forced) > 0 && p->dmMediaType != forced) {
    p->dmMediaType = forced;
    p->dmFields |= DM_MEDIATYPE;
    *changed = TRUE;
  }
  const DWORD autoTray = d.Info(J::AutoTray);
  if (static_cast<LONG>(autoTray) > 0 && p->dmDefaultSource == DMBIN_AUTO) {
    p->dmDefaultSource = static_cast<SHORT>(autoTray);
    p->dmFields |= DM_DEFAULTSOURCE;
    *changed = TRUE;
  }
  // 4. (The manual-duplex tray rules belong to the strategies that play
  // manual duplex.)
  if (d.Info(J::PerSheetMedia) && !d.Info(J::ManualDuplex)) ApplySideMedia(p, changed, position);
  // 5. A source of 1000 and above names a media type on the other-pages tray.
  if (DWORD(p->dmDefaultSource) > kMediaSourceBase) {
    const DWORD media = DWORD(p->dmDefaultSource) - kMediaSourceBase;
    p->dmMediaType = media;
    p->dmDefaultSource = static_cast<SHORT>(d.Info(J::OtherPagesTray) & 0xFFFF);
    p->dmFields |= DM_MEDIATYPE | DM_DEFAULTSOURCE;
    *changed = TRUE;
    if (d.IsPclPdl() && (!q || q->dmMediaType != media)) Reset(p);
  }
  // 6.
  if ((!(p->dmFields & DM_DUPLEX) || p->dmDuplex == DMDUP_SIMPLEX) && d.Info(J::DuplexMediaOn) &&
      (p->dmMediaType == d.Info(J::DuplexMediaA) || p->dmMediaType == d.Info(J::DuplexMediaB))) {
    d.mediaForcedDuplex = 1;
    current_->dmDuplex = DMDUP_HORIZONTAL;
    *changed = TRUE;
  }
  // 7.
  if (*changed) {
    if (d.Info(J::Reduce)) d.currentOrientation = p->dmOrientation;
    p->dmPrintQuality = current_->dmPrintQuality;
    p->dmYResolution = current_->dmYResolution;
    p->dmCopies = current_->dmCopies;
    if (!d.IsBookletJob() && d.pagesPerSide == 1 && !d.Info(J::PerSheetMedia) && p->dmDuplex != DMDUP_SIMPLEX &&
        firstNonSimplex_)
      p->dmDuplex = firstNonSimplex_;
    else
      p->dmDuplex = current_->dmDuplex;
    if (p->dmSize > 101) p->dmCollate = jobDevmode && jobDevmode->dmSize >= 102 ? jobDevmode->dmCollate : 0;
    Reset(p);
    *changed = FALSE;
  }
  // 8.
  if (d.IsPageOversize(p) && d.Info(J::ReducePaper)) {
    const SHORT paper = static_cast<SHORT>(d.Info(J::ReducePaper));
    if (p->dmPaperSize != paper) {
      p->dmPaperSize = paper;
      *changed = TRUE;
    }
  }
  // 10.
  if (*changed) {
    Reset(p);
    *changed = FALSE;
  }
  return TRUE;
}

void CBasePrint::SetSheetPaper(PDEVMODEW dm) {
  const DWORD reduce = data_->Info(JobInfo::Reduce) ? data_->Info(JobInfo::ReducePaper) : 0;
  const SHORT paper = reduce ? static_cast<SHORT>(reduce) : data_->page1PaperSize;
  if (paper) dm->dmPaperSize = paper;
}

BOOL CBasePrint::EmitRepeatBlankPages() {
  const int n = data_->Info(JobInfo::TileMode) ? 1 : data_->GetSheetRepeatCount();
  return data_->EmitBlankPages(n);
}

BOOL CBasePrint::PrintExtraSheet(bool front, DWORD copies) {
  namespace J = JobInfo;
  CData& d = *data_;
  PDEVMODEW dm = current_;
  if (!dm) return FALSE;
  // The sheet's tray, media and paper are its own: the job's pages go on
  // with theirs (the current devmode is page 1's).
  const DEVMODEW kept = *dm;
  auto restore = [&] {
    const SHORT copies = dm->dmCopies;
    *dm = kept;
    dm->dmCopies = copies;
  };
  // 1.
  SetSheetPaper(dm);
  const DWORD media = d.Info(front ? J::FrontCoverMedia : J::BackCoverMedia);
  DWORD tray = d.Info(front ? J::FrontCoverTray : J::BackCoverTray) & 0xFFFF;
  if (d.Info(J::ManualDuplex) && !backSide_) tray = d.Info(J::BackTrayReplaced) & 0xFFFF;
  dm->dmMediaType = media;
  dm->dmDefaultSource = static_cast<SHORT>(tray);
  dm->dmFields |= DM_MEDIATYPE | DM_DEFAULTSOURCE;
  // 2.
  const bool forced = dm->dmDuplex == DMDUP_SIMPLEX && d.Info(J::DuplexMediaOn) &&
                      (media == d.Info(J::DuplexMediaA) || media == d.Info(J::DuplexMediaB));
  if (forced) dm->dmDuplex = DMDUP_HORIZONTAL;
  // 3.
  Reset(dm);
  d.ResetImageWatermarkRects();
  // 5. The extra-sheet table: the first entry flagged for this end decides.
  const DWORD endFlag = front ? 0x1 : 0x2;
  int sheets = 1;
  for (size_t i = 0; i < kExtraSheetEntries; ++i) {
    const DWORD flags = d.Info(J::ExtraSheets + i * J::PageExceptionSize);
    if (!(flags & endFlag)) continue;
    if (flags & (0x4 | 0x8)) sheets = 0;
    break;
  }
  const int perSide = d.driverPagesPerSide > 1 ? d.pagesPerSide : 1;
  const int pagesPerSheet = d.GetSheetRepeatCount() * perSide * (duplex_ ? 2 : 1);
  // 4. Copies in device-copy batches.
  DWORD remaining = std::max<DWORD>(copies, 1);
  const DWORD device = std::max<DWORD>(d.deviceCopies, 1);
  BOOL ok = TRUE;
  while (ok && remaining && sheets) {
    const DWORD batch = std::min(remaining, device);
    ok = SetDeviceCopies(static_cast<SHORT>(batch));
    if (ok) ok = d.EmitBlankPages(pagesPerSheet);
    if (ok && forced) ok = d.EmitBlankPages(d.GetSheetRepeatCount() * perSide);
    remaining -= batch;
    if (collate_ && copies == 1) break;
  }
  restore();
  if (forced) Reset(dm);
  forceReset_ = true;
  return ok;
}

BOOL CBasePrint::IsBackSideTurned() const {
  namespace J = JobInfo;
  if (!data_->Info(J::BackSideCheck)) return FALSE;
  BOOL turn = FALSE;
  if (backSide_) {
    const bool twoOrSix = data_->pagesPerSide == 2 || data_->pagesPerSide == 6;
    turn = !twoOrSix;
    if ((data_->page1Orientation & 1) == (data_->Info(J::BindingEdge) != 0 ? 1 : 0)) turn = twoOrSix;
    if (!data_->mfpSeries && data_->IsBookletJob()) turn = FALSE;
  }
  if (data_->Info(J::BackSideInversion)) turn = !turn;
  return turn;
}

}  // namespace tovproc
