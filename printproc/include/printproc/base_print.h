// The base of the page strategies: what every strategy does between pages.
// It makes a page's devmode right before the page is played and resets the
// playback DC only when something changed, sets the device's copy count,
// chooses trays and media by sheet position, and plays the extra sheets
// (covers, the extra-sheet table's sheets, blank sheets).
#pragma once

#include <memory>

#include "printproc/emf_play.h"
#include "printproc/job_data.h"
#include "win32/windows.h"

namespace tovproc {

// Sheet positions for tray and media by position.
inline constexpr int kSheetNone = 0;
inline constexpr int kSheetFirst = 1;
inline constexpr int kSheetMiddle = 2;
inline constexpr int kSheetLast = 3;

// A media type that needs its sheet printed on both sides.
inline constexpr DWORD kDuplexForcingMedia = 285;

// The job-information text on the playback DC: the lines the switches of
// the job description select (user, document, third text, time and date),
// the user name wrapped over at most `userLines` lines. The user name is
// its field's 256 units at most.
BOOL DrawJobInformation(CData& data, int userLines);

// The devmodes differ in anything that changes the device's setup (the
// TrueType option aside); a missing devmode always differs.
BOOL DevmodesDiffer(const DEVMODEW* a, const DEVMODEW* b);

class CBasePrint {
 public:
  explicit CBasePrint(CData* data);
  CBasePrint(const CBasePrint&) = delete;
  CBasePrint& operator=(const CBasePrint&) = delete;
  virtual ~CBasePrint() = default;

  BOOL SetDeviceCopies(SHORT copies);
  BOOL GetPageDevmodes(HANDLE spool, DWORD page, PDEVMODEW* devmode, PDEVMODEW* previous);
  BOOL DevmodesDiffer(const DEVMODEW* a, const DEVMODEW* b) const { return tovproc::DevmodesDiffer(a, b); }
  // Makes page `page`'s devmode right for the sheet position and resets the
  // DC when it changed; FALSE when the page has no valid devmode.
  BOOL ApplyPageDevmode(DWORD page, BOOL* changed, PDEVMODEW jobDevmode, int position);
  // The tray and media given by the caller, applied at once.
  BOOL ApplySheetMedia(PDEVMODEW devmode, DWORD tray, DWORD media);
  void ApplySideMedia(PDEVMODEW devmode, BOOL* changed, int position);
  // The last sheet starts at page pagesPerSide x 2 x k + 1 (k sheets before
  // it); 0 when the pages cannot be counted.
  DWORD LastSheetFirstPage();
  BOOL PrintCoverSheet(DWORD copies) { return PrintExtraSheet(true, copies); }
  BOOL PrintBackCover(DWORD copies) { return PrintExtraSheet(false, copies); }
  BOOL EmitRepeatBlankPages();
  // The separator page ahead of the job, with the job-information text.
  BOOL PrintSeparatorPage();
  BOOL DrawJobInfoText();
  BOOL IsBackSideTurned() const;
  // The trays of a manual-duplex job with media by sheet position: a front
  // side is fed from the tray the job names for it, a back side from the
  // position's own tray.
  void ApplyManualDuplexSideMedia(PDEVMODEW devmode, BOOL* changed, int position);
  // The trays of a manual-duplex job without media by position.
  void ApplyTrayRules(PDEVMODEW devmode, PDEVMODEW previous, BOOL* changed);
  // The tray and media of page `page`'s sheet position on the current
  // devmode (sheets without a page of their own).
  void ApplyPagePositionMedia(DWORD page);
  // An empty side standing for page `page` (one beyond the job: the empty
  // back of a manual-duplex job); FALSE when a page could not be sent.
  BOOL PrintInsertedBlankSheet(DWORD page);
  // Page `page` on the media and tray given, at the sheet position given.
  BOOL ApplyPageMedia(DWORD page, DWORD media, DWORD tray, int position);
  // A side on the duplex-forcing media gets its blank back (`blanks`
  // pages), and the job goes back to simplex; `sideDevmode` (the side's
  // first page's, may be null) with it.
  BOOL CloseForcedDuplexSheet(int blanks, PDEVMODEW sideDevmode);
  // Odd and even pages on media of their own: an odd page takes the odd
  // pages' media, an even page the media the first odd page had before.
  void ApplyOddEvenMedia(PDEVMODEW devmode, DWORD page);

 protected:
  bool Cancelled() const;
  // `copies` in batches of at most the device's copies: each batch sets
  // the device's copy count and runs `body`; FALSE at the first failure.
  template <typename Body>
  BOOL InCopyBatches(DWORD copies, Body body) {
    const DWORD device = data_->deviceCopies ? data_->deviceCopies : 1;
    for (DWORD remaining = copies ? copies : 1; remaining;) {
      const DWORD batch = remaining < device ? remaining : device;
      remaining -= batch;
      if (!SetDeviceCopies(static_cast<SHORT>(batch)) || !body(batch, remaining == 0)) return FALSE;
    }
    return TRUE;
  }
  void Reset(PDEVMODEW devmode);
  BOOL PrintExtraSheet(bool front, DWORD copies);
  // A custom paper that holds the page's printable area plus the margins
  // the render plug-in asks for.
  BOOL CompensateMargins(PDEVMODEW devmode, BOOL* changed);
  // The size of the queue's form `paper`; FALSE when there is none.
  BOOL FormSizeTenthsMm(SHORT paper, SIZEL* size);
  // The sheet's paper: the reduction paper, else page 1's.
  void SetSheetPaper(PDEVMODEW devmode);
  // A failure with no error recorded yet is reported as a general failure.
  static BOOL Fail();
  // The start of an imposed pass: the player, the page count (a job without
  // pages fails) and whether it goes manually two-sided, in which case the
  // device prints one-sided. False on failure.
  bool StartImposedPass();

  CData* data_;
  HANDLE spool_;
  HDC dc_;
  PDEVMODEW current_;
  DWORD sheetCounter_ = 0;
  DWORD lastCompensatedPage_ = 0;
  SHORT lastPaperSize_ = -1, lastPaperLength_ = -1, lastPaperWidth_ = -1;
  DWORD backSideToggle_ = 1;
  DWORD lastMedia_ = 0, lastTray_ = 0, lastPaper_ = 0;
  DWORD backSide_ = 0;
  DWORD secondList_ = 0;
  DWORD duplex_, collate_, pageCount_;
  DWORD firstSheet_ = 1, firstSheet2_ = 1;
  SHORT firstNonSimplex_ = 0;
  // The DC was set up for a sheet of its own: the next page sets it up again.
  bool forceReset_ = false;
  std::unique_ptr<CEMFPlay> player_;
  bool manualDuplex_ = false;
};

}  // namespace tovproc
