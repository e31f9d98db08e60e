// The process-wide allocation operators and the per-module hook table.
//
// libtovplatform.so replaces the global operator new/delete once per process.
// A module that wants its own allocator (each deliverable's copy of the
// tracked allocator) registers a pair of hooks; an allocation is attributed to
// the module whose code holds the operator's caller. Blocks whose allocation
// returned an id (tracked blocks) are remembered, so they are released by the
// module that made them whoever deletes them. Everything else goes to the
// process's ordinary allocator.
//
// When another runtime shadows the global operators (a sanitizer runtime does),
// a module can still route its own operators here: one of its files uses
// PLATFORM_MODULE_OPERATORS(), which defines module-local operators that call
// RouteNew/RouteDelete.
#pragma once
#include <cstddef>
#include <new>

#include "win32/base.h"

namespace platform {

// The allocation hook: (size, kind 0 scalar / 1 array, call site, id out).
// Returns the block or null; *id is 0 for a block the hook did not track.
typedef void* (*ModuleAllocateHook)(DWORD size, int kind, ULONGLONG callSite, DWORD* id);
// The release hook: (address of the pointer, kind).
typedef bool (*ModuleReleaseHook)(void** slot, int kind);

// Registers the hooks of the module whose code contains `moduleAddress`.
// False when the table is full or the address lies in no loaded module.
PLATFORM_API bool RegisterModuleAllocator(const void* moduleAddress, ModuleAllocateHook allocate,
                                          ModuleReleaseHook release);
// Removes the module's hooks. Its tracked blocks that are still alive are
// forgotten: deleting one later does nothing (its module is gone).
PLATFORM_API void UnregisterModuleAllocator(const void* moduleAddress);

// The operators' work. `callSite` is the return address of the operator's
// caller. RouteNew never returns null when `nothrow` is false (it throws
// std::bad_alloc); size 0 gives a unique block.
PLATFORM_API void* RouteNew(std::size_t size, int kind, const void* callSite, bool nothrow);
PLATFORM_API void RouteDelete(void* block, int kind);

// The process's ordinary allocator (what the operators use for blocks no
// module tracks); a module's untracked path allocates here so that any code
// may free its blocks. OrdinaryNew gives a unique block for size 0 and null
// on failure.
PLATFORM_API void* OrdinaryNew(std::size_t size, int kind);
PLATFORM_API void OrdinaryDelete(void* block, int kind);

// Number of tracked blocks the router knows (tests).
PLATFORM_API std::size_t RoutedTrackedBlocks();

}  // namespace platform

// Module operators that route through the hook table even when the global
// ones are shadowed. Use once, at namespace scope, in one file of a module
// that is linked with -Wl,-Bsymbolic-functions, so that the module's own
// calls bind to these definitions.
#define PLATFORM_MODULE_OPERATORS()                                                                      \
  __attribute__((noinline)) void* operator new(std::size_t n) {                    \
    return platform::RouteNew(n, 0, __builtin_return_address(0), false);                                 \
  }                                                                                                      \
  __attribute__((noinline)) void* operator new[](std::size_t n) {                  \
    return platform::RouteNew(n, 1, __builtin_return_address(0), false);                                 \
  }                                                                                                      \
  __attribute__((noinline)) void* operator new(std::size_t n,                      \
                                                                     const std::nothrow_t&) noexcept {   \
    return platform::RouteNew(n, 0, __builtin_return_address(0), true);                                  \
  }                                                                                                      \
  __attribute__((noinline)) void* operator new[](std::size_t n,                    \
                                                                       const std::nothrow_t&) noexcept { \
    return platform::RouteNew(n, 1, __builtin_return_address(0), true);                                  \
  }                                                                                                      \
  void operator delete(void* p) noexcept { platform::RouteDelete(p, 0); } \
  void operator delete[](void* p) noexcept { platform::RouteDelete(p, 1); } \
  void operator delete(void* p, std::size_t) noexcept {            \
    platform::RouteDelete(p, 0);                                                                         \
  }                                                                                                      \
  void operator delete[](void* p, std::size_t) noexcept {          \
    platform::RouteDelete(p, 1);                                                                         \
  }                                                                                                      \
  void operator delete(void* p, const std::nothrow_t&) noexcept {  \
    platform::RouteDelete(p, 0);                                                                         \
  }                                                                                                      \
  void operator delete[](void* p, const std::nothrow_t&) noexcept { \
    platform::RouteDelete(p, 1);                                                                         \
  }
