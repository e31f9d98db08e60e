// Stand-in until built: the page-exceptions module of the document-event
// dialogs. Each entry point writes the request record it received, byte for
// byte, to TOVPAGES_RECORD_FILE with ".<entry>" appended, and answers
// TOVPAGES_ANSWER (0, nothing changed, when unset). With TOVPAGES_MARK set it
// also writes that number into the first word of the table the record names,
// as the dialogs do when the user adds an entry.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/handles.h"
#include "win32/base.h"

namespace {

DWORD U32(const BYTE* b, size_t at) {
  return DWORD(b[at]) | DWORD(b[at + 1]) << 8 | DWORD(b[at + 2]) << 16 | DWORD(b[at + 3]) << 24;
}

int Answer(const char* entry, const BYTE* request, size_t size, size_t tableAt) {
  if (!request) return 0;
  if (const char* file = std::getenv("TOVPAGES_RECORD_FILE")) {
    if (FILE* out = std::fopen((std::string(file) + "." + entry).c_str(), "wb")) {
      std::fwrite(request, 1, size, out);
      std::fclose(out);
    }
  }
  if (const char* mark = std::getenv("TOVPAGES_MARK"))
    if (auto* table = static_cast<BYTE*>(platform::PointerFromId(U32(request, tableAt)))) {
      const DWORD value = DWORD(std::atoi(mark));
      for (int k = 0; k < 4; ++k) table[k] = BYTE(value >> (8 * k));
    }
  const char* answer = std::getenv("TOVPAGES_ANSWER");
  return answer ? std::atoi(answer) : 0;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int ShowPageExceptions(BYTE* request) {
  return Answer("ShowPageExceptions", request, 1620, 1600);
}

extern "C" __attribute__((visibility("default"))) int ShowTabSheets(BYTE* request) {
  return Answer("ShowTabSheets", request, 1584, 1576);
}
