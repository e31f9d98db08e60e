// The recording stand-in of the job-ticket converters (tovsib25, tovsib26):
// ConvertDevmode turns a job's DEVMODE into the print ticket at a path. The
// stand-in converts nothing; it appends one line to the file that the
// module's setting names (TOVSIB25_RECORD_FILE, TOVSIB26_RECORD_FILE):
//   <printer> TAB <ticket> TAB <configuration module> TAB <dmSize>+<dmDriverExtra>
//   TAB ConvertTicketAPI=<value of the queue's printer data, or absent>
// and answers 1, so a test sees what the job set-up handed over and the
// queue's state during the call.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/text.h"
#include "win32/spooler.h"

namespace tovsib_convert {

inline std::string Utf8(const char16_t* text) { return text ? platform::ToUtf8(text) : std::string("(null)"); }

inline std::string ConvertFlag(const char16_t* printerName) {
  HANDLE printer = nullptr;
  if (!printerName || !OpenPrinterW(const_cast<char16_t*>(printerName), &printer, nullptr)) return "absent";
  DWORD type = 0, value = 0, needed = 0;
  const DWORD rc = GetPrinterDataW(printer, const_cast<char16_t*>(u"ConvertTicketAPI"), &type,
                                   reinterpret_cast<BYTE*>(&value), sizeof value, &needed);
  ClosePrinter(printer);
  return rc == ERROR_SUCCESS ? std::to_string(value) : "absent";
}

inline int Record(const char* setting, const char16_t* printerName, const char16_t* ticket, const DEVMODEW* devmode,
                  const char16_t* configuration) {
  const char* file = std::getenv(setting);
  if (!file) return 1;
  std::string line = Utf8(printerName) + "\t" + Utf8(ticket) + "\t" + Utf8(configuration) + "\t";
  line += devmode ? std::to_string(devmode->dmSize) + "+" + std::to_string(devmode->dmDriverExtra) : "none";
  line += "\tConvertTicketAPI=" + ConvertFlag(printerName) + "\n";
  if (FILE* out = std::fopen(file, "ab")) {
    std::fwrite(line.data(), 1, line.size(), out);
    std::fclose(out);
  }
  return 1;
}

}  // namespace tovsib_convert
