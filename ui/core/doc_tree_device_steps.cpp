// The document tree's steps on the device's state: a pending device update,
// the page order under duplex, a printer-selection queue's language level,
// input slot and collate support, the print quality and the output bins.
#include "queue_data.h"
#include "ui/core/jx_print_ui.h"
#include "win32/spooler.h"

using queue_data::ReadDword;
using queue_data::WriteDword;

void CJXPrintUI::DocStepsDeviceState() {
  HANDLE printer = commonUIParam_ ? commonUIParam_->hPrinter : nullptr;
  DWORD previous = 0;
  if (ReadDword(printer, u"UpdateNowPreviousState", &previous) && xmlParser_ && xmlParser_->loaded) {
    if (previous == 1) DeletePrinterDataW(printer, u"UpdateNowPreviousState");
    if (previous == 2) WriteDword(printer, u"UpdateNowPreviousState", 1);
  }
}

void CJXPrintUI::DocStepsQualityAndBins() {}
