// Stand-in of a network-OS print-server module (see netos_queues.h).
#include "../tovsib35/netos_queues.h"

namespace {
netos::Handles& Open() {
  static auto* h = new netos::Handles;
  return *h;
}
}  // namespace

extern "C" __attribute__((visibility("default"))) uintptr_t WINAPI NetOSOpenPrinterW(const char16_t* path) {
  return netos::Open(Open(), u"tovsib36", path);
}

extern "C" __attribute__((visibility("default"))) void WINAPI NetOSClosePrinter(uintptr_t handle) {
  netos::Close(Open(), handle);
}
