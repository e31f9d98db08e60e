// The default page strategy: plays the spooled pages in order, sheet by
// sheet, through the page player; lets the device make the copies it can
// and repeats the job (collated) or each sheet group (uncollated) for the
// rest; adds the cover sheets, pads device n-up sheets and the odd back of
// a duplex job with blank pages.
#pragma once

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

 private:
  // One sheet group from page `first`: the next page, 0 at the end of the
  // job; `error` tells a failure from the end.
  DWORD PlaySheetGroup(DWORD first, bool* error);
  BOOL PlayIntoCell(HANDLE page, DWORD number, int cell, int turn);
  int SheetPosition(DWORD page);
  bool Cancelled() const;
  void ForgetPageValue();

  std::unique_ptr<CEMFPlay> player_;
  PDEVMODEW sheetDevmode_ = nullptr;
  bool pageValueRemembered_ = false;
};

}  // namespace tovproc
