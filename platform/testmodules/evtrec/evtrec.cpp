// An event module that records the dialog requests it is given: it keeps the
// last request's bytes and confirms when the first caller field is 1.
#include <cstring>

#include "platform/module_version.h"
#include "win32/base.h"
#include "win32/modules.h"

TOV_MODULE_VERSION_EX(u"evtrec.dll", u"Recording event module", 4, 3, 2, 1, 5, 6, 7, 8, u"Test", u"Test", VFT_DLL);

namespace {
struct Request {
  BYTE bytes[1580];
};
BYTE g_last[1580];
int g_calls = 0;
}  // namespace

extern "C" __attribute__((visibility("default"))) int BDisplayDialog(Request request, int, HMODULE) {
  std::memcpy(g_last, request.bytes, sizeof g_last);
  ++g_calls;
  const BYTE* field = request.bytes + 1536;
  return field[0] == 1 && field[1] == 0 && field[2] == 0 && field[3] == 0 ? 1 : 0;
}

extern "C" __attribute__((visibility("default"))) int EvtrecLastRequest(BYTE* out) {
  std::memcpy(out, g_last, sizeof g_last);
  return g_calls;
}

// The job-storage identification request: kept, and answered 0 (no dialog
// thread was started, so the caller keeps its module).
namespace {
struct JobStorageRequest {
  BYTE bytes[2712];
};
BYTE g_lastJobStorage[2712];
int g_jobStorageCalls = 0;
}  // namespace

extern "C" __attribute__((visibility("default"))) int BJobStorageDialog(JobStorageRequest request) {
  std::memcpy(g_lastJobStorage, request.bytes, sizeof g_lastJobStorage);
  ++g_jobStorageCalls;
  return 0;
}

extern "C" __attribute__((visibility("default"))) int EvtrecLastJobStorageRequest(BYTE* out) {
  std::memcpy(out, g_lastJobStorage, sizeof g_lastJobStorage);
  return g_jobStorageCalls;
}
