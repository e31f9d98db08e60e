/*
 * Settles which tray, media, paper and duplex mode each page or sheet gets, and puts out the
 * sheets the job adds itself: separator, covers and blanks. Page settings are edited in the
 * devmode that the spool file returns for the page, extra sheets in the job's current devmode, and
 * both reach the device through Reset. Code that leaves the device with settings of its own sets
 * forceReset_, so that the next ApplyPageDevmode resets again even if the page's devmode equals
 * the one before. backSide_ and secondList_ tell the tray rules which pass of a manual duplex job
 * is running.
 */
#include "printproc/base_print.h"

#include <algorithm>
#include <climits>
#include <vector>
#include <cstring>

#include "settings/devmode/private_devmode.h"

namespace tovproc {

namespace {

// The first 98 bytes of a DEVMODEW reach to the end of dmYResolution, the last field that is read
// without a further size test.
constexpr WORD kLeastDevmodeSize = 98;
// 166 bytes reach to the end of dmFormName, where dmLogPixels begins.
constexpr WORD kLeastComparedSize = 166;
// Sources above this value carry a media type: 1005 means media 5. Exactly 1000 is still an
// ordinary source, as the tests use "greater than".
constexpr DWORD kMediaSourceBase = 1000;
constexpr size_t kExtraSheetEntries = 30;
// The same value as DMPAPER_USER, where driver-defined paper sizes begin.
constexpr SHORT kCustomPaper = 256;

bool Valid(const DEVMODEW* dm) { return dm && dm->dmSize >= kLeastDevmodeSize; }

const BYTE* Bytes(const DEVMODEW* dm) { return reinterpret_cast<const BYTE*>(dm); }

}  // namespace

// Answers TRUE whenever equality cannot be shown, such as for a null pointer or a short devmode,
// because a needless reset costs less than a missed one.
BOOL DevmodesDiffer(const DEVMODEW* a, const DEVMODEW* b) {
  if (!a || !b) return TRUE;
  const size_t size = size_t(a->dmSize) + a->dmDriverExtra;
  if (size != size_t(b->dmSize) + b->dmDriverExtra) return TRUE;
  if (std::memcmp(a->dmDeviceName, b->dmDeviceName, sizeof a->dmDeviceName) != 0) return TRUE;
  if (a->dmSize < kLeastComparedSize) return TRUE;
  // The compared block stops before dmTTOption, and dmCollate is compared by itself, so a change
  // of the TrueType option alone does not count. The block includes dmSize and dmDriverExtra, so
  // equal totals with a different split still differ.
  const size_t from = offsetof(DEVMODEW, dmSpecVersion), to = offsetof(DEVMODEW, dmYResolution) + sizeof(SHORT);
  if (std::memcmp(Bytes(a) + from, Bytes(b) + from, to - from) != 0) return TRUE;
  if (a->dmCollate != b->dmCollate) return TRUE;
  if (std::memcmp(a->dmFormName, b->dmFormName, sizeof a->dmFormName) != 0) return TRUE;
  const size_t logPixels = offsetof(DEVMODEW, dmLogPixels);
  // The rest runs from dmLogPixels to the end of the driver's private data. The size test above
  // ensures that the subtraction cannot go below zero.
  return std::memcmp(Bytes(a) + logPixels, Bytes(b) + logPixels, size - logPixels) != 0;
}

// Draws the chosen job details on the page that is already open on the DC; starting and ending the
// page is up to the caller. Each of the four low bits of the switches adds one block, and y moves
// down with every row.
BOOL DrawJobInformation(CData& d, int userLines) {
  namespace J = JobInfo;
  HDC dc = d.dc;
  const JXConstBlock info(d.jobInfo.data(), d.jobInfo.size());
  const DWORD switches = d.Info(J::JobInfoPage);
  const LONG dpi = d.jobDevmode ? d.jobDevmode->dmYResolution : 600;
  // Keeps the printed size about equal across resolutions: a height of 150 becomes 300 pixels at
  // 1200 dpi, 150 at 600 and 75 at 300, a quarter of an inch each time.
  const double factor = dpi > 600 ? 0.5 : dpi == 600 ? 1.0 : 2.0;
  // The DC's current face.
  char16_t face[LF_FACESIZE] = {};
  LOGFONTW current{};
  if (HGDIOBJ f = GetCurrentObject(dc, OBJ_FONT); f && GetObjectW(f, sizeof current, &current))
    std::memcpy(face, current.lfFaceName, sizeof face);
  face[LF_FACESIZE - 1] = 0;
  auto font = [&](int height) {
    LOGFONTW lf{};
    lf.lfHeight = static_cast<LONG>(height / factor);
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    std::memcpy(lf.lfFaceName, face, sizeof face);
    return CreateFontIndirectW(&lf);
  };
  // If only one of the two fonts can be made, it is deleted again before the method gives up.
  HFONT small = font(150), large = font(350);
  if (!small || !large) {
    if (small) DeleteObject(small);
    if (large) DeleteObject(large);
    return FALSE;
  }
  const LONG pw = GetDeviceCaps(dc, PHYSICALWIDTH), ph = GetDeviceCaps(dc, PHYSICALHEIGHT);
  const LONG ox = GetDeviceCaps(dc, PHYSICALOFFSETX), oy = GetDeviceCaps(dc, PHYSICALOFFSETY);
  // The layout scales with the paper and its unprintable border. With a width of 5100, a height of
  // 6600 and both offsets 100, x is 4700 / 3 - 350 = 1216, y is 6200 / 3 - 400 = 1666, and rows
  // are 350 apart.
  const LONG x = static_cast<LONG>((pw - 4 * ox) / 3 - 3.5 * oy);
  LONG y = static_cast<LONG>((ph - 4 * oy) / 3 - 4 * oy);
  const LONG step = static_cast<LONG>(3.5 * oy);
  // With those same numbers 5100 - 1216 - 300 = 3584 pixels are left for text. Landscape pages and
  // a Japanese user interface (language 1041) each give up one more offset.
  LONG usable = pw - x - 3 * ox;
  if (d.currentOrientation == DMORIENT_LANDSCAPE) usable -= ox;
  if (GetUserDefaultUILanguage() == 1041) usable -= ox;
  HGDIOBJ old = SelectObject(dc, small);
  BOOL ok = TRUE;
  auto line = [&](HFONT f, std::u16string text, int maxLines) {
    SelectObject(dc, f);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    // The row length is estimated from the average character width: 3584 pixels at 70 each give 51
    // characters, so a text of 120 is cut into 51, 51 and 18. Text beyond maxLines is dropped, and
    // an empty text still uses up one row.
    const size_t perLine = tm.tmAveCharWidth > 0 ? std::max<size_t>(1, size_t(usable / tm.tmAveCharWidth)) : text.size();
    for (int n = 0; n < maxLines && (!text.empty() || n == 0); ++n) {
      const std::u16string piece = text.substr(0, perLine);
      text.erase(0, piece.size());
      // TextOutW stands before the &&, so later rows are still drawn after one has failed, while
      // the failure stays in the result.
      ok = TextOutW(dc, x, y, piece.c_str(), static_cast<int>(piece.size())) && ok;
      y += step;
    }
  };
  auto label = [&](size_t offset) { return info.Text(offset, 34); };
  auto number = [](unsigned v) {
    std::u16string s;
    // The loop body runs once even for zero, which therefore prints as one digit instead of
    // nothing.
    do s.insert(s.begin(), char16_t(u'0' + v % 10)), v /= 10;
    while (v);
    return s;
  };
  if (switches & 0x1) {
    line(small, label(J::UserLabel), 1);
    line(large, info.Text(J::UserName, J::UserNameUnits), userLines);
  }
  if (switches & 0x2) {
    line(small, label(J::DocumentLabel), 1);
    line(small, d.handle && d.handle->documentName ? d.handle->documentName : u"", 1);
  }
  if (switches & 0x4) {
    line(small, label(J::ThirdLabel), 1);
    line(small, info.Text(J::ThirdText, 256), 1);
  }
  if (switches & 0x8) {
    const WORD* t = reinterpret_cast<const WORD*>(d.jobInfo.data() + J::JobTime);
    // The words lie in the order of a SYSTEMTIME, so t[2], the day of the week, is passed over.
    const unsigned year = t[0], month = t[1], day = t[3], hour = t[4], minute = t[5], second = t[6];
    line(small, label(J::TimeLabel) + u" " + number(hour) + u":" + number(minute) + u":" + number(second), 1);
    line(small, label(J::DateLabel) + u" " + number(month) + u"/" + number(day) + u"/" + number(year), 1);
  }
  // The old font goes back into the DC first, because a font must not be deleted while it is
  // selected.
  SelectObject(dc, old);
  DeleteObject(small);
  DeleteObject(large);
  return ok;
}

CBasePrint::CBasePrint(CData* data)
    : data_(data),
      spool_(data->spool),
      dc_(data->dc),
      current_(data->currentDevmode),
      duplex_(data->duplex),
      collate_(data->collate),
      pageCount_(data->pageCount) {}

// Sends a devmode to the playback DC. Advanced graphics mode is set again after each reset, so
// that world transforms keep working on the pages that follow.
void CBasePrint::Reset(PDEVMODEW devmode) {
  GdiResetDCEMF(spool_, devmode);
  SetGraphicsMode(dc_, GM_ADVANCED);
}

// Resets the DC only when the copy count really changes.
BOOL CBasePrint::SetDeviceCopies(SHORT copies) {
  if (!current_) return FALSE;
  if ((current_->dmFields & DM_COPIES) && current_->dmCopies == copies) return TRUE;
  const DWORD fields = current_->dmFields;
  // DM_COPIES is switched on for this reset only, and the field mask is put back afterwards.
  // dmCopies keeps the new count, which the early return above compares with.
  current_->dmFields |= DM_COPIES;
  current_->dmCopies = copies;
  const BOOL reset = GdiResetDCEMF(spool_, current_);
  current_->dmFields = fields;
  const BOOL mode = SetGraphicsMode(dc_, GM_ADVANCED) != 0;
  return reset && mode;
}

// Fetches the page's devmode and, on request, the one before it. A missing previous devmode is
// fine and comes back as null, so callers test for it; one that is present but too short is a
// failure.
BOOL CBasePrint::GetPageDevmodes(HANDLE spool, DWORD page, PDEVMODEW* devmode, PDEVMODEW* previous) {
  PDEVMODEW current = nullptr, last = nullptr;
  if (!GdiGetDevmodeForPage(spool, page, &current, &last)) return FALSE;
  if (!Valid(current)) return FALSE;
  if (previous && last && !Valid(last)) return FALSE;
  *devmode = current;
  if (previous) *previous = last;
  return TRUE;
}

// First page of the last duplex sheet. With 2 pages a side a sheet holds 4, so 10 pages give 4 * 2
// + 1 = 9. For exactly 8 pages k drops from 2 to 1 and the answer is 5, not 9. While the page
// count is still unknown it returns 0.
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

// Puts the tray and media of a sheet position into the devmode and only reports the change; the
// caller does the reset. A position outside the three known ones changes nothing.
void CBasePrint::ApplySideMedia(PDEVMODEW dm, BOOL* changed, int position) {
  namespace J = JobInfo;
  DWORD tray = 0, media = 0;
  switch (position) {
    case kSheetFirst: tray = data_->Info(J::FirstPageTray) & 0xFFFF, media = data_->Info(J::FirstPageMedia); break;
    case kSheetLast: tray = data_->Info(J::LastPageTray) & 0xFFFF, media = data_->Info(J::LastPageMedia); break;
    case kSheetMiddle: tray = data_->Info(J::OtherPagesTray) & 0xFFFF, media = data_->Info(J::OtherPagesMedia); break;
    default: return;
  }
  // For PCL, when the media changes but the tray stays, the devmode is first sent once more with
  // its old media.
  if (data_->IsPclPdl() && DWORD(dm->dmMediaType) != media && DWORD(dm->dmDefaultSource) == tray) Reset(dm);
  if (DWORD(dm->dmDefaultSource) != tray || dm->dmMediaType != media) {
    dm->dmDefaultSource = static_cast<SHORT>(tray);
    dm->dmMediaType = media;
    dm->dmFields |= DM_DEFAULTSOURCE | DM_MEDIATYPE;
    *changed = TRUE;
  }
}

// Unlike ApplySideMedia, resets the DC at once. A tray of 1005 is taken apart into media 5 on the
// other-pages tray, and the media argument is then ignored.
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

// Works out one page's settings in the numbered steps and resets the DC as needed. On entry a TRUE
// in *changed forces a reset. After success it is TRUE only if step 11 altered the paper, since
// steps 7 and 10 clear it once they have reset.
BOOL CBasePrint::ApplyPageDevmode(DWORD page, BOOL* changed, PDEVMODEW jobDevmode, int position) {
  namespace J = JobInfo;
  CData& d = *data_;
  PDEVMODEW p = nullptr, q = nullptr;
  // 1.
  if (!GetPageDevmodes(spool_, page, &p, &q)) return FALSE;
  // Remembers the first duplex mode met in the job, which step 7 gives to later duplex pages.
  if (!firstNonSimplex_ && (p->dmFields & DM_DUPLEX) && p->dmDuplex != DMDUP_SIMPLEX) firstNonSimplex_ = p->dmDuplex;
  if (DevmodesDiffer(p, q) || forceReset_) *changed = TRUE;
  forceReset_ = false;
  // 2.
  if (d.Info(J::Reduce)) {
    const SHORT paper = static_cast<SHORT>(d.Info(J::ReducePaper));
    // A reducing job puts every page on the one target paper, so neither the custom scaling nor
    // the N-up branch applies to it.
    if (paper && p->dmPaperSize != paper) {
      p->dmPaperSize = paper;
      p->dmFields |= DM_PAPERSIZE;
      *changed = TRUE;
    }
  } else if (d.HasCustomScaling() && p->dmPaperSize != 0 && d.Info(J::LargeFormat) && d.Info(J::PdlType) != 3 &&
             (!d.PreviewRequested() || d.PreviewPass())) {
    // Large-format scaling prints on a custom paper of the scaled size, no
    // wider than the widest custom paper the device takes.
    SIZEL form{};
    if (FormSizeTenthsMm(p->dmPaperSize, &form)) {
      const DWORD percent = d.Info(J::Scaling);
      // The 64-bit product cannot overflow. A form 2100 wide and 2970 long at 150 percent becomes
      // 3150 by 4455. If the device takes at most 2970, the width is cut to that and
      // customWidthClamped keeps 3150; zero there means nothing was cut.
      LONG width = static_cast<LONG>(int64_t(form.cx) * percent / 100);
      const LONG length = static_cast<LONG>(int64_t(form.cy) * percent / 100);
      const LONG largest = static_cast<LONG>(d.Info(J::LargestCustomWidth) & 0xFFFF);
      d.customWidthClamped = 0;
      if (largest && largest < width) {
        d.customWidthClamped = static_cast<DWORD>(width);
        width = largest;
      }
      // The size fields of a devmode are 16-bit, hence the limits below. With dmPaperSize at zero,
      // width and length alone describe the paper.
      p->dmPaperSize = 0;
      p->dmPaperWidth = static_cast<SHORT>(std::min<LONG>(width, SHRT_MAX));
      p->dmPaperLength = static_cast<SHORT>(std::min<LONG>(length, SHRT_MAX));
      p->dmFields |= DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH;
      *changed = TRUE;
    }
  } else if (d.pagesPerSide > 1) {
    // On N-up sheets page 1 decides the paper, so a later page with another size does not change
    // it in the middle of the job.
    if (q && p->dmPaperSize != q->dmPaperSize && d.page1PaperSize) {
      p->dmPaperSize = d.page1PaperSize;
      *changed = TRUE;
    }
    const int perSheet = d.processorPagesPerSheet;
    if (d.Info(J::LargeFormat) && (perSheet == 2 || perSheet == 6) &&
        ((d.reverseOrder && firstSheet_) || (q && DevmodesDiffer(p, q)))) {
      // Two and six pages a sheet lie on a sheet turned against its pages, so the orientation is
      // swapped. In reverse order the first sheet is turned even without a change of devmode, and
      // firstSheet_ is cleared so that this happens once.
      p->dmOrientation = p->dmOrientation == DMORIENT_PORTRAIT ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
      *changed = TRUE;
      firstSheet_ = 0;
    }
  }
  // 3.
  const DWORD forced = d.Info(J::ForcedMedia);
  // The signed test treats zero and values with the top bit set as "no forced media".
  if (static_cast<LONG>(forced) > 0 && p->dmMediaType != forced) {
    p->dmMediaType = forced;
    p->dmFields |= DM_MEDIATYPE;
    *changed = TRUE;
  }
  const DWORD autoTray = d.Info(J::AutoTray);
  // Only a page that leaves the source to the device gets this tray; a tray chosen explicitly
  // stays.
  if (static_cast<LONG>(autoTray) > 0 && p->dmDefaultSource == DMBIN_AUTO) {
    p->dmDefaultSource = static_cast<SHORT>(autoTray);
    p->dmFields |= DM_DEFAULTSOURCE;
    *changed = TRUE;
  }
  // 4.
  if (d.Info(J::ManualDuplex)) {
    // With manual duplex the tray also depends on which side is being printed, so both branches
    // here use the side-aware rules instead of ApplySideMedia.
    if (d.Info(J::PerSheetMedia)) ApplyManualDuplexSideMedia(p, changed, position);
    else ApplyTrayRules(p, q, changed);
  } else if (d.Info(J::PerSheetMedia)) {
    ApplySideMedia(p, changed, position);
  }
  // 5. A source of 1000 and above names a media type on the other-pages tray.
  if (DWORD(p->dmDefaultSource) > kMediaSourceBase) {
    // Comes after the tray rules because a source they leave behind may still be coded this way:
    // 1005 becomes media 5 on the other-pages tray.
    const DWORD media = DWORD(p->dmDefaultSource) - kMediaSourceBase;
    p->dmMediaType = media;
    p->dmDefaultSource = static_cast<SHORT>(d.Info(J::OtherPagesTray) & 0xFFFF);
    p->dmFields |= DM_MEDIATYPE | DM_DEFAULTSOURCE;
    *changed = TRUE;
    if (d.IsPclPdl() && (!q || q->dmMediaType != media)) Reset(p);
  }
  // 6.
  if ((!(p->dmFields & DM_DUPLEX) || p->dmDuplex == DMDUP_SIMPLEX) && d.MediaForcesDuplex(p->dmMediaType)) {
    // The flag tells CloseForcedDuplexSheet to complete the sheet and return to simplex. The mode
    // goes into current_, from which step 7 copies it to the page.
    d.mediaForcedDuplex = 1;
    current_->dmDuplex = DMDUP_HORIZONTAL;
    *changed = TRUE;
  }
  // 7.
  if (*changed) {
    if (d.Info(J::Reduce)) d.currentOrientation = p->dmOrientation;
    // Quality, resolution and copies belong to the whole job, so a page's own values for them are
    // overwritten before the reset.
    p->dmPrintQuality = current_->dmPrintQuality;
    p->dmYResolution = current_->dmYResolution;
    p->dmCopies = current_->dmCopies;
    // Plain one-up duplex pages all take the first duplex mode seen: if the job began with
    // horizontal, a later vertical page is printed horizontal too. Other pages follow the current
    // devmode.
    if (!d.IsBookletJob() && d.pagesPerSide == 1 && !d.Info(J::PerSheetMedia) && p->dmDuplex != DMDUP_SIMPLEX &&
        firstNonSimplex_)
      p->dmDuplex = firstNonSimplex_;
    else
      p->dmDuplex = current_->dmDuplex;
    // dmCollate occupies bytes 100 and 101, so a devmode must be at least 102 bytes long to
    // contain it.
    if (p->dmSize > 101) p->dmCollate = jobDevmode && jobDevmode->dmSize >= 102 ? jobDevmode->dmCollate : 0;
    Reset(p);
    *changed = FALSE;
  }
  // 8.
  if (d.IsPageOversize(p) && d.Info(J::ReducePaper)) {
    // Runs after the reset of step 7, so a change of paper here needs the second reset in step 10.
    const SHORT paper = static_cast<SHORT>(d.Info(J::ReducePaper));
    if (p->dmPaperSize != paper) {
      p->dmPaperSize = paper;
      *changed = TRUE;
    }
  }
  // 9.
  const bool compensating = d.Info(J::MarginCompensation) == 1;
  if (compensating) {
    const DWORD repeat = std::max(1, d.GetSheetRepeatCount());
    // Manual duplex resets at every call, other jobs at each new group of repeats: with a repeat
    // of 2, the calls that find the counter at 2, 4 and 6 reset, while the first one at 0 does
    // not.
    if (d.Info(J::ManualDuplex) || (sheetCounter_ && sheetCounter_ % repeat == 0)) *changed = TRUE;
    ++sheetCounter_;
  }
  // 10.
  if (*changed) {
    Reset(p);
    *changed = FALSE;
  }
  // 11.
  if (compensating && (!d.PreviewRequested() || d.PreviewPass()) && page != lastCompensatedPage_) {
    // A page that is played several times is compensated only at its first pass.
    lastCompensatedPage_ = page;
    const bool oddMedia = d.Info(J::OddEvenMedia) == 1 && page % 2 == 1;
    if ((p->dmPaperSize != lastPaperSize_ || p->dmPaperLength != lastPaperLength_ ||
         p->dmPaperWidth != lastPaperWidth_) && !oddMedia) {
      // The page's own size is noted before CompensateMargins replaces it, so the next page is
      // compared with what was asked for and not with the enlarged paper.
      lastPaperSize_ = p->dmPaperSize;
      lastPaperLength_ = p->dmPaperLength;
      lastPaperWidth_ = p->dmPaperWidth;
      CompensateMargins(p, changed);
    }
  }
  return TRUE;
}

// Enlarges the paper so that the printable area plus the configured margins fits on it, then
// resets and checks what the device made of it.
BOOL CBasePrint::CompensateMargins(PDEVMODEW dm, BOOL* changed) {
  namespace J = JobInfo;
  auto inches = [&](size_t offset) {
    const DWORD bits = data_->Info(offset);
    float f = 0;
    // The setting is stored as the bits of a float in a DWORD, so it is copied bitwise; a cast
    // would convert the number instead.
    std::memcpy(&f, &bits, sizeof f);
    return double(f);
  };
  const double x = GetDeviceCaps(dc_, LOGPIXELSX), y = GetDeviceCaps(dc_, LOGPIXELSY);
  if (x <= 0 || y <= 0) return FALSE;
  const double addX = (inches(J::MarginHorizontal) + inches(J::MarginHorizontal2)) * x;
  const double addY = (inches(J::MarginVertical) + inches(J::MarginVertical2)) * y;
  auto tenths = [](double pixels, double dpi) {
    // An inch is 254 tenths of a millimetre: 4960 pixels at 600 dpi give 2099 after the fraction
    // is cut off. The clamp keeps the result within the 16-bit field.
    return static_cast<SHORT>(std::clamp(pixels / dpi * 254.0, 0.0, double(SHRT_MAX)));
  };
  const bool landscape = dm->dmOrientation == DMORIENT_LANDSCAPE;
  auto setSize = [&](SHORT width, SHORT length) {
    dm->dmPaperSize = kCustomPaper;
    // Device sizes follow the page's orientation, while devmode paper sizes are given for
    // portrait, so landscape swaps the two.
    dm->dmPaperWidth = landscape ? length : width;
    dm->dmPaperLength = landscape ? width : length;
    dm->dmFields |= DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH;
  };
  setSize(tenths(GetDeviceCaps(dc_, HORZRES) + addX, x), tenths(GetDeviceCaps(dc_, VERTRES) + addY, y));
  Reset(dm);
  if (GetDeviceCaps(dc_, PHYSICALOFFSETX) || GetDeviceCaps(dc_, PHYSICALOFFSETY)) {
    // The DC still reports an unprintable border, so the paper grows by that border's total: a
    // physical width of 5000 with 4800 printable gives 5200.
    SHORT width = tenths(2.0 * GetDeviceCaps(dc_, PHYSICALWIDTH) - GetDeviceCaps(dc_, HORZRES), x);
    SHORT length = tenths(2.0 * GetDeviceCaps(dc_, PHYSICALHEIGHT) - GetDeviceCaps(dc_, VERTRES), y);
    // The render plug-in says when the paper leaves no margin (256); while
    // it does not, the paper grows by half a millimetre, five times at most.
    for (int attempt = 0; attempt < 5; ++attempt) {
      setSize(width, length);
      // The new size must reach the DC before the question below, because the answer concerns the
      // paper now in force.
      Reset(dm);
      DWORD answer = 0;
      ExtEscape(dc_, static_cast<int>(JX_ESC_UNHANDLED_3902), 0, nullptr, sizeof answer,
                reinterpret_cast<LPSTR>(&answer));
      if (answer == 256) break;
      width = static_cast<SHORT>(std::min<int>(width + 5, SHRT_MAX));
      length = static_cast<SHORT>(std::min<int>(length + 5, SHRT_MAX));
    }
  }
  *changed = TRUE;
  return TRUE;
}

// The paper number serves as a one-based index into the queue's forms, so zero, negative and too
// large numbers find no form. A width of 210000 micrometres comes out as 2100 tenths of a
// millimetre.
BOOL CBasePrint::FormSizeTenthsMm(SHORT paper, SIZEL* size) {
  std::vector<FORM_INFO_1W> forms;
  data_->EnumQueueForms(&forms);
  if (paper < 1 || size_t(paper) > forms.size()) return FALSE;
  size->cx = forms[size_t(paper) - 1].Size.cx / 100;  // micrometres
  size->cy = forms[size_t(paper) - 1].Size.cy / 100;
  return TRUE;
}

// Always returns FALSE and makes sure there is a last error, so that a failure is not taken for
// success.
BOOL CBasePrint::Fail() {
  if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_GEN_FAILURE);
  return FALSE;
}

// Sets up an imposed pass: creates the player and needs at least one page.
bool CBasePrint::StartImposedPass() {
  player_ = std::make_unique<CEMFPlay>(data_);
  if (pageCount_ == 0) pageCount_ = data_->GetPageCount();
  if (pageCount_ == 0) return false;
  manualDuplex_ = data_->Info(JobInfo::ManualDuplex) != 0;
  // In manual duplex each side is printed in a pass of its own, so the sheets must not be counted
  // as two-sided here.
  if (manualDuplex_) duplex_ = 0;
  return true;
}

// The reduction paper has priority over page 1's paper. If neither is set, the devmode keeps its
// own.
void CBasePrint::SetSheetPaper(PDEVMODEW dm) {
  const DWORD reduce = data_->Info(JobInfo::Reduce) ? data_->Info(JobInfo::ReducePaper) : 0;
  const SHORT paper = reduce ? static_cast<SHORT>(reduce) : data_->page1PaperSize;
  if (paper) dm->dmPaperSize = paper;
}

BOOL CBasePrint::EmitRepeatBlankPages() {
  const int n = data_->Info(JobInfo::TileMode) ? 1 : data_->GetSheetRepeatCount();
  return data_->EmitBlankPages(n);
}

// Puts out the details page as often as a sheet is repeated; the user name may take up to five
// rows.
BOOL CBasePrint::DrawJobInfoText() {
  const int repeat = std::max(1, data_->GetSheetRepeatCount());
  for (int i = 0; i < repeat; ++i) {
    if (!GdiStartPageEMF(spool_)) return FALSE;
    DrawJobInformation(*data_, 5);
    if (!GdiEndPageEMF(spool_, data_->colorOptimization)) return FALSE;
  }
  return TRUE;
}

// Prints the job details on a sheet with its own tray and media, then sends the other-pages tray
// and media to the device for what follows.
BOOL CBasePrint::PrintSeparatorPage() {
  namespace J = JobInfo;
  CData& d = *data_;
  PDEVMODEW dm = current_;
  if (!dm) return FALSE;
  // 1.
  if (d.Info(J::Reduce) && d.Info(J::ReducePaper)) dm->dmPaperSize = static_cast<SHORT>(d.Info(J::ReducePaper));
  dm->dmDefaultSource = static_cast<SHORT>(d.Info(J::SeparatorTray) & 0xFFFF);
  dm->dmMediaType = d.Info(J::SeparatorMedia);
  dm->dmFields |= DM_DEFAULTSOURCE | DM_MEDIATYPE;
  // 2.
  if (collate_) {
    // The two tests agree for 0 and 1 and part at other values: with a setting of 2, type 3 keeps
    // the device's copy count while the others use a single copy.
    const bool one = d.Info(J::PdlType) == 3 ? !d.Info(J::SinglePageCollation) : d.Info(J::SinglePageCollation) != 1;
    dm->dmCopies = one ? 1 : static_cast<SHORT>(std::max<DWORD>(d.deviceCopies, 1));
  }
  // 3.
  Reset(dm);
  // 4.
  BOOL ok = TRUE;
  const int n = d.driverPagesPerSide > 1 ? std::max(1, d.pagesPerSide) : 1;
  if (!duplex_) {
    ok = DrawJobInfoText();
  } else if (d.reverseOrder) {
    // In reverse order the blanks come first and the text last. With n = 2 that is two blank sets
    // and then the details.
    for (int i = 0; ok && i < n; ++i) ok = EmitRepeatBlankPages();
    if (ok) ok = DrawJobInfoText();
    if (d.Info(J::PdlType) == 3 && !d.IsBookletJob())
      for (int i = 0; ok && i < d.pagesPerSide; ++i) ok = EmitRepeatBlankPages();
  } else {
    ok = DrawJobInfoText();
    // The text fills one place and blanks fill the rest of both sides: n = 2 gives one text page
    // and three blank ones, four in all.
    for (int i = 0; ok && i < 2 * n - 1; ++i) ok = EmitRepeatBlankPages();
  }
  // 5.
  dm->dmDefaultSource = static_cast<SHORT>(d.Info(J::OtherPagesTray) & 0xFFFF);
  dm->dmMediaType = d.Info(J::OtherPagesMedia);
  Reset(dm);
  forceReset_ = true;
  return ok;
}

// Puts out a blank cover sheet at the front or back of the job, in as many copies as asked for; a
// count of zero is taken as one.
BOOL CBasePrint::PrintExtraSheet(bool front, DWORD copies) {
  namespace J = JobInfo;
  CData& d = *data_;
  PDEVMODEW dm = current_;
  if (!dm) return FALSE;
  // The sheet's tray, media and paper are its own: the job's pages go on
  // with theirs (the current devmode is page 1's).
  const DEVMODEW kept = *dm;
  auto restore = [&] {
    // The copy count stays as the last batch set it, since the device now has that value and
    // SetDeviceCopies compares against it.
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
  const bool forced = dm->dmDuplex == DMDUP_SIMPLEX && d.MediaForcesDuplex(media);
  // Media that cannot go through as simplex is printed duplex for this sheet only; further blanks
  // in the loop below supply the second side.
  if (forced) dm->dmDuplex = DMDUP_HORIZONTAL;
  // 3.
  Reset(dm);
  d.ResetImageWatermarkRects();
  // 5. The extra-sheet table: the first entry flagged for this end decides.
  const DWORD endFlag = front ? 0x1 : 0x2;
  int sheets = 1;
  // Entries for the other end are skipped. If the deciding entry has bit 0x4 or 0x8 no sheet is
  // printed here; if no entry matches, one is.
  for (size_t i = 0; i < kExtraSheetEntries; ++i) {
    const DWORD flags = d.Info(J::ExtraSheets + i * J::PageExceptionSize);
    if (!(flags & endFlag)) continue;
    if (flags & (0x4 | 0x8)) sheets = 0;
    break;
  }
  const int perSide = d.driverPagesPerSide > 1 ? d.pagesPerSide : 1;
  // One sheet in pages: a repeat of 1, two pages a side from the driver and duplex make 4.
  const int pagesPerSheet = d.GetSheetRepeatCount() * perSide * (duplex_ ? 2 : 1);
  // 4. Copies in device-copy batches.
  DWORD remaining = std::max<DWORD>(copies, 1);
  const DWORD device = std::max<DWORD>(d.deviceCopies, 1);
  BOOL ok = TRUE;
  while (ok && remaining && sheets) {
    // Five copies on a device that takes two at a time go out in batches of 2, 2 and 1.
    const DWORD batch = std::min(remaining, device);
    ok = SetDeviceCopies(static_cast<SHORT>(batch));
    if (ok) ok = d.EmitBlankPages(pagesPerSheet);
    if (ok && forced) ok = d.EmitBlankPages(d.GetSheetRepeatCount() * perSide);
    remaining -= batch;
    if (collate_ && copies == 1) break;
  }
  restore();
  // Only a forced duplex mode is taken back on the device at once; the other settings wait for the
  // next page through forceReset_.
  if (forced) Reset(dm);
  forceReset_ = true;
  return ok;
}

// Reads the bit that ControlPrintProcessor sets on cancel. A job without a handle counts as not
// cancelled.
bool CBasePrint::Cancelled() const {
  return data_->handle && (LoadStatus(*data_->handle) & kStatusCancelled);
}

namespace {
// The tray and media of a sheet position; false for no position.
bool PositionPair(const CData& d, int position, DWORD* tray, DWORD* media) {
  namespace J = JobInfo;
  switch (position) {
    case kSheetFirst: *tray = d.Info(J::FirstPageTray) & 0xFFFF, *media = d.Info(J::FirstPageMedia); return true;
    case kSheetLast: *tray = d.Info(J::LastPageTray) & 0xFFFF, *media = d.Info(J::LastPageMedia); return true;
    case kSheetMiddle: *tray = d.Info(J::OtherPagesTray) & 0xFFFF, *media = d.Info(J::OtherPagesMedia); return true;
    default: return false;
  }
}
}  // namespace

void CBasePrint::ApplyManualDuplexSideMedia(PDEVMODEW dm, BOOL* changed, int position) {
  namespace J = JobInfo;
  CData& d = *data_;
  DWORD tray = 0, media = 0;
  if (!PositionPair(d, position, &tray, &media)) return;
  const DWORD frontTray = d.Info(J::BackTrayReplaced) & 0xFFFF;
  // Fronts always come from the front tray, whatever the position says. Backs keep the position's
  // tray unless it is the front tray and switching is on: with front tray 4 and replacement 7, a
  // back meant for 4 is fed from 7.
  if (!backSide_) tray = frontTray;
  if (backSide_ && d.Info(J::BackTraySwitch) && tray == frontTray) tray = d.Info(J::BackTrayReplacement) & 0xFFFF;
  // Type 4 overrides the choice just made for fronts: the front tray with reverse inversion,
  // otherwise the replacement tray, except while the second list is pending.
  if (d.Info(J::PdlType) == 4 && !backSide_) {
    if (d.Info(J::ReverseInversion)) tray = frontTray;
    else if (!secondList_) tray = d.Info(J::BackTrayReplacement) & 0xFFFF;
  }
  if (DWORD(dm->dmDefaultSource) != tray || dm->dmMediaType != media) {
    dm->dmDefaultSource = static_cast<SHORT>(tray);
    dm->dmMediaType = media;
    dm->dmFields |= DM_DEFAULTSOURCE | DM_MEDIATYPE;
    *changed = TRUE;
  }
}

// Picks the tray for a manual duplex page without per-sheet media. The steps build on each other,
// so their order matters.
void CBasePrint::ApplyTrayRules(PDEVMODEW dm, PDEVMODEW previous, BOOL* changed) {
  namespace J = JobInfo;
  CData& d = *data_;
  BOOL touched = FALSE;
  // 1.
  if (DWORD(dm->dmDefaultSource) > kMediaSourceBase) {
    const DWORD media = DWORD(dm->dmDefaultSource) - kMediaSourceBase;
    dm->dmMediaType = media;
    dm->dmDefaultSource = static_cast<SHORT>(d.Info(J::OtherPagesTray) & 0xFFFF);
    dm->dmFields |= DM_MEDIATYPE | DM_DEFAULTSOURCE;
    touched = TRUE;
    if (d.IsPclPdl() && (!previous || previous->dmMediaType != media)) Reset(dm);
  }
  const SHORT frontTray = static_cast<SHORT>(d.Info(J::BackTrayReplaced) & 0xFFFF);
  const SHORT replacement = static_cast<SHORT>(d.Info(J::BackTrayReplacement) & 0xFFFF);
  const bool printingPass = !d.PreviewPass();
  // 2.
  if (secondList_) {
    // While the second list is waiting to start, a printing pass draws from the front tray; a
    // preview pass leaves the source alone.
    if (printingPass && dm->dmDefaultSource != frontTray) {
      dm->dmDefaultSource = frontTray;
      touched = TRUE;
    }
  } else if (d.Info(J::PdlType) == 4 && !backSide_) {
    if (d.Info(J::ReverseInversion)) {
      dm->dmDefaultSource = frontTray;
      // These two branches reset directly and leave touched alone, so by themselves they do not
      // report a change to the caller.
      Reset(dm);
    } else if (!d.Info(J::BackTraySwitch)) {
      dm->dmDefaultSource = replacement;
      Reset(dm);
    }
  }
  // 3.
  if (backSide_ && d.Info(J::BackTraySwitch) && dm->dmDefaultSource == frontTray) {
    // Follows the steps that may have chosen the front tray, so that their choice is replaced as
    // well.
    dm->dmDefaultSource = replacement;
    touched = TRUE;
  }
  // 4.
  if (!touched) return;
  // On a front in a printing pass, any change ends at the front tray: a source of 1005 gives media
  // 5 taken from there, not from the other-pages tray.
  if (!backSide_ && printingPass) {
    dm->dmDefaultSource = frontTray;
    firstSheet2_ = 0;
  }
  dm->dmFields |= DM_DEFAULTSOURCE;
  *changed = TRUE;
}

// Prepares the current devmode for an inserted blank sheet, following the same position and tray
// rules as a page. If the page count is not known yet, it only requests it.
void CBasePrint::ApplyPagePositionMedia(DWORD page) {
  namespace J = JobInfo;
  CData& d = *data_;
  PDEVMODEW dm = current_;
  if (!dm) return;
  if (pageCount_ == 0) {
    d.GetPageCount();
    return;
  }
  BOOL changed = FALSE;
  if (d.Info(J::PerSheetMedia)) {
    const DWORD n = std::max<DWORD>(1, DWORD(d.pagesPerSide));
    int position = kSheetFirst;
    // With n = 2 pages a side, pages 1 to 4 are the first sheet. Later pages are middle ones, or
    // last ones from LastSheetFirstPage on if the job has separate last-page media.
    if (page > 2 * n) position = d.Info(J::LastPageMediaFlag) && page >= LastSheetFirstPage() ? kSheetLast : kSheetMiddle;
    ApplySideMedia(dm, &changed, position);
  } else if (d.Info(J::ManualDuplex) && backSide_ && !d.PreviewPass()) {
    const SHORT tray = static_cast<SHORT>(d.Info(J::BackTrayReplaced) & 0xFFFF);
    if (dm->dmDefaultSource != tray) dm->dmDefaultSource = tray, changed = TRUE;
  }
  const SHORT paper = d.Info(J::Reduce) && d.Info(J::ReducePaper) ? static_cast<SHORT>(d.Info(J::ReducePaper))
                                                                   : d.page1PaperSize;
  if (paper && dm->dmPaperSize != paper) dm->dmPaperSize = paper, changed = TRUE;
  if (DWORD(dm->dmDefaultSource) > kMediaSourceBase) {
    dm->dmMediaType = DWORD(dm->dmDefaultSource) - kMediaSourceBase;
    dm->dmDefaultSource = static_cast<SHORT>(d.Info(J::OtherPagesTray) & 0xFFFF);
    changed = TRUE;
  }
  // Applies to the tray set a few lines above too: a back that was just given the front tray moves
  // on to the replacement when switching is on.
  if (backSide_ && d.Info(J::BackTraySwitch) &&
      dm->dmDefaultSource == static_cast<SHORT>(d.Info(J::BackTrayReplaced) & 0xFFFF)) {
    dm->dmDefaultSource = static_cast<SHORT>(d.Info(J::BackTrayReplacement) & 0xFFFF);
    changed = TRUE;
  }
  if (changed) {
    dm->dmFields |= DM_DEFAULTSOURCE | DM_MEDIATYPE | DM_PAPERSIZE;
    Reset(dm);
    // The device now holds the blank sheet's settings, so the next real page has to reset even if
    // its own devmode did not change.
    forceReset_ = true;
  }
}

BOOL CBasePrint::PrintInsertedBlankSheet(DWORD page) {
  CData& d = *data_;
  ApplyPagePositionMedia(page);
  d.ResetImageWatermarkRects();
  d.SendRenderEscape(static_cast<int>(JX_ESC_SET_IMAGE_WATERMARK - kJXEscapeBase));
  // When the processor does the N-up, one page already is a full side; when the driver does it, a
  // side takes pagesPerSide pages.
  const int perSide = d.processorPagesPerSheet > 1 ? 1 : std::max(1, d.pagesPerSide);
  const int repeat = d.Info(JobInfo::TileMode) ? 1 : std::max(1, d.GetSheetRepeatCount());
  for (int r = 0; r < repeat; ++r)
    for (int i = 0; i < perSide; ++i) {
      if (!GdiStartPageEMF(spool_)) return FALSE;
      // An empty side that opens the second pass announces it like a page.
      if (secondList_) {
        // The escape is sent inside the open page, and clearing secondList_ makes sure that only
        // the first blank announces the pass.
        d.firstPage = 1;
        d.SendRenderEscape(static_cast<int>(JX_ESC_MANUAL_DUPLEX - kJXEscapeBase));
        secondList_ = 0;
      }
      if (!GdiEndPageEMF(spool_, d.colorOptimization)) return FALSE;
    }
  return TRUE;
}

// Applies the page's usual settings first and then a sheet-specific tray and media on top. A tray
// of zero means there is no such override.
BOOL CBasePrint::ApplyPageMedia(DWORD page, DWORD media, DWORD tray, int position) {
  BOOL changed = FALSE;
  if (!ApplyPageDevmode(page, &changed, data_->jobDevmode, position)) return FALSE;
  PDEVMODEW dm = nullptr;
  // Fetched again because ApplyPageDevmode works on its own pointer and does not hand it out.
  if (!GetPageDevmodes(spool_, page, &dm, nullptr)) return FALSE;
  if (tray && (DWORD(dm->dmDefaultSource) != tray || dm->dmMediaType != media)) {
    ApplySheetMedia(dm, tray, media);
    forceReset_ = true;
  }
  return TRUE;
}

// Odd pages take the odd-page media and even pages the original one. If the side has media 3 and
// the odd setting is 8, page 1 stores 3 and prints on 8, and page 2 goes back to 3.
void CBasePrint::ApplyOddEvenMedia(PDEVMODEW side, DWORD page) {
  CData& d = *data_;
  if (!side) return;
  if (page % 2 == 1) {
    if (d.evenDuplexMedia == 0) d.evenDuplexMedia = side->dmMediaType;
    side->dmMediaType = d.Info(JobInfo::OddPageMedia);
  } else {
    side->dmMediaType = d.evenDuplexMedia;
  }
  side->dmFields |= DM_MEDIATYPE;
  Reset(side);
}

// Ends the duplex mode that step 6 of ApplyPageDevmode forced, and does nothing if none was
// forced. The blanks must go out first, while the device is still in duplex, to complete the
// sheet.
BOOL CBasePrint::CloseForcedDuplexSheet(int blanks, PDEVMODEW sideDevmode) {
  CData& d = *data_;
  if (!d.mediaForcedDuplex) return TRUE;
  if (!d.EmitBlankPages(blanks)) return FALSE;
  // All three devmodes return to simplex, since later pages copy their duplex mode from them. The
  // flag is cleared last, so it stays set if the blanks fail.
  if (d.jobDevmode) d.jobDevmode->dmDuplex = DMDUP_SIMPLEX;
  if (sideDevmode) sideDevmode->dmDuplex = DMDUP_SIMPLEX;
  if (current_) current_->dmDuplex = DMDUP_SIMPLEX;
  Reset(sideDevmode ? sideDevmode : current_);
  d.mediaForcedDuplex = 0;
  return TRUE;
}

BOOL CBasePrint::IsBackSideTurned() const {
  namespace J = JobInfo;
  if (!data_->Info(J::BackSideCheck)) return FALSE;
  BOOL turn = FALSE;
  if (backSide_) {
    const bool twoOrSix = data_->pagesPerSide == 2 || data_->pagesPerSide == 6;
    // Two and six pages a side lie across the sheet, so their answer is the opposite of the
    // others'. In portrait (1) with binding edge 0, a one-up back is turned and a two-up back is
    // not; a nonzero binding edge reverses both.
    turn = !twoOrSix;
    if ((data_->page1Orientation & 1) == (data_->Info(J::BindingEdge) != 0 ? 1 : 0)) turn = twoOrSix;
    if (!data_->mfpSeries && data_->IsBookletJob()) turn = FALSE;
  }
  // Stands outside the back-side block, so it inverts the answer for fronts as well.
  if (data_->Info(J::BackSideInversion)) turn = !turn;
  return turn;
}

}  // namespace tovproc
