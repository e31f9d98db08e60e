// Stand-in of a job-ticket converter: see ../tovsib25/devmode_converter.h.
#include "../tovsib25/devmode_converter.h"

extern "C" __attribute__((visibility("default"))) int ConvertDevmode(const char16_t* printerName,
                                                                    const char16_t* ticketPath,
                                                                    const DEVMODEW* devmode,
                                                                    const char16_t* configurationPath, int) {
  try {
    return tovsib_convert::Convert("TOVSIB25_RECORD_FILE", printerName, ticketPath, devmode, configurationPath);
  } catch (...) {
    return 0;
  }
}
