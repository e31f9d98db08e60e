// The default page strategy: plays the spooled pages in order, sheet by
// sheet, through the page player; lets the device make the copies it can
// and repeats the job (collated) or each sheet group (uncollated) for the
// rest; adds the cover sheets, pads device n-up sheets and the odd back of
// a duplex job with blank pages.
#pragma once

#include <functional>

#include <memory>

#include "printproc/base_print.h"
#include "printproc/emf_play.h"

namespace tovproc {

class CDefaultPrint : public CBasePrint {
 public:
  explicit CDefaultPrint(CData* data);
  ~CDefaultPrint() override;

  // Plays the pass; FALSE (with the last error set) when it could not be
  // played to its end.
  BOOL Print();
  // The job-information page, a document of its own ahead of the job.
  BOOL PrintJobInfoPage();

 private:
  // One sheet group from page `first`: the next page, 0 at the end of the
  // job; `error` tells a failure from the end.
  DWORD PlaySheetGroup(DWORD first, bool* error);
  BOOL PlayIntoCell(HANDLE page, DWORD number, int cell, int turn);
  int SheetPosition(DWORD page);
  void ForgetPageValue();
  // Jobs with page exceptions or tab sheets, one page a side: every page on
  // its own sheet, inserted and tab sheets before their pages, chapter
  // starts on the side they ask for.
  BOOL PrintWithExceptions();
  // The sheets before page `index` and the page itself; false on failure,
  // `ended` at the end of the job.
  bool PlayExceptionPage(DWORD index, bool* ended);
  bool EmitSide();  // one blank page, the side turns
  // An extra sheet (inserted or tab) on the devmode given, the job's own
  // devmode untouched.
  // `draw`, when given, draws on the first of the sheet's pages.
  bool PlayExtraSheet(DWORD tray, DWORD media, SHORT paper, SHORT width, SHORT length, int pages,
                      const std::function<void()>& draw = nullptr);

  PDEVMODEW sheetDevmode_ = nullptr;
  bool pageValueRemembered_ = false;
  // Page exceptions: the side the next page lands on (1 a back), and the
  // sheet a back side belongs to.
  int side_ = 0;
  SHORT sheetMedia_ = 0, sheetTray_ = 0, sheetPaper_ = 0;
};

}  // namespace tovproc
