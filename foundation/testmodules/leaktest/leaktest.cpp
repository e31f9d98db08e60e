// A module that leaks, overruns and mis-releases on purpose, so the tracked
// allocator's reports can be checked. Its code allocates nothing on its own:
// every block is one a test asked for.
#include <cstddef>
#include <cstring>
#include <new>

#include "foundation/mem_tracker.h"
#include "platform/alloc.h"
#include "platform/module_version.h"

TOV_MODULE_VERSION(u"leaktest.dll", u"Leak report test module", 1, 2, 3, 4);

// Route this module's operators even where a sanitizer runtime shadows the
// process-wide ones.
PLATFORM_MODULE_OPERATORS()

namespace {

struct Block100 {
  char bytes[100];
};

// Built at load, before the module's first allocation; its block is released
// only when the module unloads, after the collector's teardown.
struct LateHolder {
  Block100* block = nullptr;
  ~LateHolder() { delete block; }
};
LateHolder g_late;

// The blocks a test asks for are made even where the compiler could see that
// nothing uses them (a made-and-released pair may otherwise be left out).
template <class T>
T* Kept(T* p) {
  asm volatile("" : : "r"(p) : "memory");
  return p;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void* LeakTestNew100() { return Kept(new Block100()); }
__attribute__((visibility("default"))) void LeakTestDelete100(void* p) { delete static_cast<Block100*>(p); }

// 0: made and released; 1: std::bad_alloc; 2: null from the nothrow form.
__attribute__((visibility("default"))) int LeakTestTryNew(DWORD size, int nothrow) {
  if (nothrow) {
    char* p = Kept(new (std::nothrow) char[size]);
    if (p == nullptr) return 2;
    delete[] p;
    return 0;
  }
  try {
    char* p = Kept(new char[size]);
    delete[] p;
    return 0;
  } catch (const std::bad_alloc&) {
    return 1;
  }
}

// Writes one byte just behind (offset = size) or just before (-1) a 100-byte
// block, or at a given distance, then releases it.
__attribute__((visibility("default"))) void LeakTestDamage(long offset) {
  Block100* b = Kept(new Block100());
  reinterpret_cast<volatile char*>(b->bytes)[offset] = 0x55;
  delete b;
}

// Makes a block and hands out its user pointer without releasing it.
__attribute__((visibility("default"))) char* LeakTestNewBytes(DWORD size) { return Kept(new char[size]); }
__attribute__((visibility("default"))) void LeakTestDeleteBytes(char* p) { delete[] p; }

// `delete` of a `new[]` block.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
__attribute__((visibility("default"))) void LeakTestWrongKind() {
  void* p = Kept(::operator new[](40));
  ::operator delete(p);
}
#pragma GCC diagnostic pop

__attribute__((visibility("default"))) void LeakTestKeepUntilUnload() { g_late.block = Kept(new Block100()); }

__attribute__((visibility("default"))) DWORD LeakTestLastId() { return LastAllocationId(); }
__attribute__((visibility("default"))) const char* LeakTestSymbolPath() { return CDbgHelp::SearchPath(); }
__attribute__((visibility("default"))) int LeakTestMode() { return TrackingSettings().mode; }
}
