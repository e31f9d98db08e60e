// The global allocation operators and the per-module hook table behind them.
//
// Nothing here may allocate through the operators: the tables use malloc and
// fixed arrays only.
#include <dlfcn.h>
#include <link.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <unordered_map>

#include "platform/alloc.h"

namespace {

// ---- the process's ordinary allocator ----
// Normally the operators below are the process-wide ones, and the ordinary
// allocator is malloc/free. When another runtime's operators come first in the
// process (a sanitizer's do), blocks that are not routed to a module must go
// to those, so that whoever frees them with the process-wide operators frees
// them the way they were made.
typedef void* (*NewFn)(std::size_t);
typedef void (*DeleteFn)(void*);

struct Fallback {
  NewFn newScalar = nullptr;  // null: malloc
  NewFn newArray = nullptr;
  DeleteFn deleteScalar = nullptr;  // null: free
  DeleteFn deleteArray = nullptr;
};

std::atomic<int> g_fallbackState{0};  // 0 unknown, 1 being found, 2 known
Fallback g_fallback;

bool IsOwnSymbol(void* symbol) {
  if (symbol == nullptr) return true;
  Dl_info mine{}, theirs{};
  static const int anchor = 0;
  if (dladdr(&anchor, &mine) == 0 || dladdr(symbol, &theirs) == 0) return true;
  return mine.dli_fbase == theirs.dli_fbase;
}

thread_local bool t_findingFallback = false;

const Fallback& GetFallback() {
  static const Fallback plain;
  if (g_fallbackState.load(std::memory_order_acquire) == 2) return g_fallback;
  // The look-up itself allocates with malloc only; should it ever come back
  // here, it gets malloc.
  if (t_findingFallback) return plain;
  int expected = 0;
  if (g_fallbackState.compare_exchange_strong(expected, 1)) {
    t_findingFallback = true;
    Fallback f;
    void* n = dlsym(RTLD_DEFAULT, "_Znwm");
    if (!IsOwnSymbol(n)) {
      f.newScalar = reinterpret_cast<NewFn>(n);
      f.newArray = reinterpret_cast<NewFn>(dlsym(RTLD_DEFAULT, "_Znam"));
      f.deleteScalar = reinterpret_cast<DeleteFn>(dlsym(RTLD_DEFAULT, "_ZdlPv"));
      f.deleteArray = reinterpret_cast<DeleteFn>(dlsym(RTLD_DEFAULT, "_ZdaPv"));
      if (!f.newArray || !f.deleteScalar || !f.deleteArray) f = Fallback{};
    }
    g_fallback = f;
    g_fallbackState.store(2, std::memory_order_release);
    t_findingFallback = false;
    return g_fallback;
  }
  // Another thread is looking the symbols up: a few instructions' wait.
  while (g_fallbackState.load(std::memory_order_acquire) != 2) {
  }
  return g_fallback;
}

void* FallbackNew(std::size_t size, int kind, bool nothrow) {
  const Fallback& f = GetFallback();
  NewFn fn = kind == 1 ? f.newArray : f.newScalar;
  if (fn != nullptr) {
    if (!nothrow) return fn(size);
    try {
      return fn(size);
    } catch (...) {
      return nullptr;
    }
  }
  void* p = std::malloc(size ? size : 1);
  if (p == nullptr && !nothrow) throw std::bad_alloc();
  return p;
}

void FallbackDelete(void* p, int kind) {
  const Fallback& f = GetFallback();
  DeleteFn fn = kind == 1 ? f.deleteArray : f.deleteScalar;
  if (fn != nullptr)
    fn(p);
  else
    std::free(p);
}

// ---- the hook table ----
constexpr int kMaxModules = 128;

struct ModuleHooks {
  std::atomic<std::uintptr_t> low{0};
  std::atomic<std::uintptr_t> high{0};  // 0: free slot
  platform::ModuleAllocateHook allocate = nullptr;
  platform::ModuleReleaseHook release = nullptr;
};

ModuleHooks g_modules[kMaxModules];
std::atomic<int> g_moduleCount{0};
// Slots below this were ever used: every allocation looks its caller up, and
// a look-up through all the free slots cost more than the allocation.
std::atomic<int> g_slotsUsed{0};
std::mutex g_registerLock;

struct RangeSearch {
  std::uintptr_t address;
  std::uintptr_t low;
  std::uintptr_t high;
  bool found;
};

int FindRange(struct dl_phdr_info* info, size_t, void* data) {
  auto* s = static_cast<RangeSearch*>(data);
  std::uintptr_t low = UINTPTR_MAX, high = 0;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_LOAD) continue;
    std::uintptr_t b = info->dlpi_addr + ph.p_vaddr;
    if (b < low) low = b;
    if (b + ph.p_memsz > high) high = b + ph.p_memsz;
  }
  if (s->address >= low && s->address < high) {
    s->low = low;
    s->high = high;
    s->found = true;
    return 1;
  }
  return 0;
}

int FindModule(std::uintptr_t address) {
  const int used = g_slotsUsed.load(std::memory_order_acquire);
  for (int i = 0; i < used; ++i) {
    std::uintptr_t high = g_modules[i].high.load(std::memory_order_acquire);
    if (high != 0 && address < high && address >= g_modules[i].low.load(std::memory_order_relaxed)) return i;
  }
  return -1;
}

// ---- tracked blocks: block -> slot of the module that made it ----
template <class T>
struct MallocAllocator {
  using value_type = T;
  MallocAllocator() = default;
  template <class U>
  MallocAllocator(const MallocAllocator<U>&) {}
  T* allocate(std::size_t n) {
    void* p = std::malloc(n * sizeof(T));
    if (p == nullptr) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, std::size_t) { std::free(p); }
  template <class U>
  bool operator==(const MallocAllocator<U>&) const {
    return true;
  }
  template <class U>
  bool operator!=(const MallocAllocator<U>&) const {
    return false;
  }
};

constexpr int kOrphan = -1;  // its module is gone

using TrackedMap = std::unordered_map<void*, int, std::hash<void*>, std::equal_to<void*>,
                                      MallocAllocator<std::pair<void* const, int>>>;

// Never destroyed: blocks may be released during the process's exit.
TrackedMap& Tracked() {
  static TrackedMap* map = new (std::malloc(sizeof(TrackedMap))) TrackedMap();
  return *map;
}
std::mutex g_trackedLock;
std::atomic<std::size_t> g_trackedCount{0};

}  // namespace

namespace platform {

bool RegisterModuleAllocator(const void* moduleAddress, ModuleAllocateHook allocate, ModuleReleaseHook release) {
  if (moduleAddress == nullptr || allocate == nullptr || release == nullptr) return false;
  RangeSearch s{reinterpret_cast<std::uintptr_t>(moduleAddress), 0, 0, false};
  dl_iterate_phdr(FindRange, &s);
  if (!s.found) return false;
  std::lock_guard<std::mutex> guard(g_registerLock);
  int existing = FindModule(s.address);
  if (existing >= 0) {
    g_modules[existing].allocate = allocate;
    g_modules[existing].release = release;
    return true;
  }
  for (int i = 0; i < kMaxModules; ++i) {
    if (g_modules[i].high.load() != 0) continue;
    g_modules[i].allocate = allocate;
    g_modules[i].release = release;
    g_modules[i].low.store(s.low);
    g_modules[i].high.store(s.high, std::memory_order_release);
    if (g_slotsUsed.load(std::memory_order_relaxed) <= i) g_slotsUsed.store(i + 1, std::memory_order_release);
    g_moduleCount.fetch_add(1);
    return true;
  }
  return false;
}

void UnregisterModuleAllocator(const void* moduleAddress) {
  std::lock_guard<std::mutex> guard(g_registerLock);
  int slot = FindModule(reinterpret_cast<std::uintptr_t>(moduleAddress));
  if (slot < 0) return;
  g_modules[slot].high.store(0, std::memory_order_release);
  g_moduleCount.fetch_sub(1);
  std::lock_guard<std::mutex> tracked(g_trackedLock);
  for (auto& entry : Tracked())
    if (entry.second == slot) entry.second = kOrphan;
}

void* RouteNew(std::size_t size, int kind, const void* callSite, bool nothrow) {
  if (g_moduleCount.load(std::memory_order_acquire) > 0 && size <= 0xFFFFFFFFu) {
    int slot = FindModule(reinterpret_cast<std::uintptr_t>(callSite));
    if (slot >= 0) {
      ModuleAllocateHook allocate = g_modules[slot].allocate;
      DWORD id = 0;
      // Sign-extended as a 32-bit module's return address would be.
      ULONGLONG site = static_cast<ULONGLONG>(reinterpret_cast<std::uintptr_t>(callSite));
      void* p = allocate(static_cast<DWORD>(size), kind, site, &id);
      if (p != nullptr) {
        if (id != 0) {
          std::lock_guard<std::mutex> guard(g_trackedLock);
          Tracked()[p] = slot;
          g_trackedCount.fetch_add(1);
        }
        return p;
      }
      // The module refused (out of memory, or its fail-size rehearsal).
      if (nothrow) return nullptr;
      throw std::bad_alloc();
    }
  }
  return FallbackNew(size, kind, nothrow);
}

void RouteDelete(void* block, int kind) {
  if (block == nullptr) return;
  if (g_trackedCount.load(std::memory_order_acquire) > 0) {
    int slot = -2;
    {
      std::lock_guard<std::mutex> guard(g_trackedLock);
      auto it = Tracked().find(block);
      if (it != Tracked().end()) {
        slot = it->second;
        Tracked().erase(it);
        g_trackedCount.fetch_sub(1);
      }
    }
    if (slot == kOrphan) return;
    if (slot >= 0) {
      ModuleReleaseHook release = g_modules[slot].release;
      if (release != nullptr) release(&block, kind);
      return;
    }
  }
  FallbackDelete(block, kind);
}

void* OrdinaryNew(std::size_t size, int kind) { return FallbackNew(size, kind, true); }
void OrdinaryDelete(void* block, int kind) {
  if (block != nullptr) FallbackDelete(block, kind);
}

std::size_t RoutedTrackedBlocks() { return g_trackedCount.load(); }

}  // namespace platform

// ---- the process-wide operators ----
#define TOV_CALLER __builtin_return_address(0)

__attribute__((noinline)) void* operator new(std::size_t n) { return platform::RouteNew(n, 0, TOV_CALLER, false); }
__attribute__((noinline)) void* operator new[](std::size_t n) { return platform::RouteNew(n, 1, TOV_CALLER, false); }
__attribute__((noinline)) void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  return platform::RouteNew(n, 0, TOV_CALLER, true);
}
__attribute__((noinline)) void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  return platform::RouteNew(n, 1, TOV_CALLER, true);
}
void operator delete(void* p) noexcept { platform::RouteDelete(p, 0); }
void operator delete[](void* p) noexcept { platform::RouteDelete(p, 1); }
void operator delete(void* p, std::size_t) noexcept { platform::RouteDelete(p, 0); }
void operator delete[](void* p, std::size_t) noexcept { platform::RouteDelete(p, 1); }
void operator delete(void* p, const std::nothrow_t&) noexcept { platform::RouteDelete(p, 0); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { platform::RouteDelete(p, 1); }
