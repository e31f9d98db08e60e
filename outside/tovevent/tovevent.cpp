// Stand-in of the document-event module: the warning dialog of the helper
// XML's pop-ups and the driver's dialogs (the manual-duplex second pass, the
// job-storage identification dialog). It shows nothing; it records the
// record it was handed (the 2612-byte pop-up record, the 1580-byte dialog
// request or the 2712-byte job-storage request, appended to the file that
// TOVEVENT_RECORD_FILE names) and answers TOVEVENT_ANSWER (1 when unset), as
// a user choosing that button. The job-storage dialog starts no thread, so
// it answers 0: its caller keeps no module for it.
#include <cstdio>
#include <cstdlib>

#include "foundation/display_dialog_request.h"
#include "foundation/macro_popup.h"
#include "win32/base.h"

namespace {
int RecordAndAnswer(const void* bytes, size_t size) {
  if (const char* file = std::getenv("TOVEVENT_RECORD_FILE")) {
    if (FILE* out = std::fopen(file, "ab")) {
      std::fwrite(bytes, 1, size, out);
      std::fclose(out);
    }
  }
  const char* answer = std::getenv("TOVEVENT_ANSWER");
  return answer ? std::atoi(answer) : 1;
}
}  // namespace

extern "C" __attribute__((visibility("default"))) int IShowWarningDialog(HANDLE, PopupRecordBlock record, HMODULE) {
  try {
    return RecordAndAnswer(record.bytes, sizeof record.bytes);
  } catch (...) {
    return 0;
  }
}

extern "C" __attribute__((visibility("default"))) int BDisplayDialog(DisplayDialogRequest request, int, HMODULE) {
  try {
    return RecordAndAnswer(request.bytes, sizeof request.bytes);
  } catch (...) {
    return 0;
  }
}

extern "C" __attribute__((visibility("default"))) int BJobStorageDialog(JobStorageDialogRequest request) {
  try {
    RecordAndAnswer(request.bytes, sizeof request.bytes);
    return 0;
  } catch (...) {
    return 0;
  }
}
