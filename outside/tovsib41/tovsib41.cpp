// Stand-in of the bidi component installer. Each call of
// InstallEacBidiComponents appends one line "<kind> <printer> <a> <b>" to the
// file TOVSIB41_RECORD_FILE names, and answers TOVSIB41_ANSWER (1, success,
// when unset). With TOVSIB41_RECORD_VALUE naming a DWORD of the queue's
// printer data, the line ends with " <name>=<value>" (or "<name>=absent"), so
// a test sees the queue's state at the moment of the call.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "win32/spooler.h"

namespace {

std::string QueueValue(const char* printerName, const char* valueName) {
  std::u16string queue(printerName, printerName + std::char_traits<char>::length(printerName));
  std::u16string value(valueName, valueName + std::char_traits<char>::length(valueName));
  HANDLE printer = nullptr;
  if (!OpenPrinterW(queue.c_str(), &printer, nullptr)) return "absent";
  DWORD type = 0, data = 0, needed = 0;
  const DWORD rc = GetPrinterDataW(printer, value.c_str(), &type, reinterpret_cast<BYTE*>(&data), sizeof data, &needed);
  ClosePrinter(printer);
  return rc == ERROR_SUCCESS ? std::to_string(data) : "absent";
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int InstallEacBidiComponents(int kind, const char* printerName,
                                                                              long a, long b) {
  if (const char* file = std::getenv("TOVSIB41_RECORD_FILE")) {
    std::string state;
    if (const char* value = std::getenv("TOVSIB41_RECORD_VALUE"); value && printerName)
      state = std::string(" ") + value + "=" + QueueValue(printerName, value);
    if (FILE* out = std::fopen(file, "ab")) {
      std::fprintf(out, "%d %s %ld %ld%s\n", kind, printerName ? printerName : "(null)", a, b, state.c_str());
      std::fclose(out);
    }
  }
  const char* answer = std::getenv("TOVSIB41_ANSWER");
  return answer ? std::atoi(answer) : 1;
}
