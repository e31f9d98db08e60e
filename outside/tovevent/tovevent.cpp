// Stand-in of the document-event module: the warning dialog of the helper
// XML's pop-ups. It shows nothing; it records the pop-up record it was handed
// (the 2612 bytes, appended to the file that TOVEVENT_RECORD_FILE names) and
// answers TOVEVENT_ANSWER (1 when unset), as a user choosing that button.
#include <cstdio>
#include <cstdlib>

#include "foundation/macro_popup.h"
#include "win32/base.h"

extern "C" __attribute__((visibility("default"))) int IShowWarningDialog(HANDLE, PopupRecordBlock record, HMODULE) {
  try {
    if (const char* file = std::getenv("TOVEVENT_RECORD_FILE")) {
      if (FILE* out = std::fopen(file, "ab")) {
        std::fwrite(record.bytes, 1, sizeof record.bytes, out);
        std::fclose(out);
      }
    }
    const char* answer = std::getenv("TOVEVENT_ANSWER");
    return answer ? std::atoi(answer) : 1;
  } catch (...) {
    return 0;
  }
}
