// Global/local handle memory and private heaps. Every block is registered, so
// a stale, double or foreign free is refused with an error instead of
// corrupting memory.
#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "win32/memory.h"

namespace {

// ---- global and local blocks ----
struct Block {
  void* data = nullptr;
  SIZE_T size = 0;
  SIZE_T capacity = 0;
  UINT flags = 0;
  bool moveable = false;
  unsigned lockCount = 0;
};

std::mutex g_blocksMutex;
// Keyed by handle: the data address of a fixed block, the cell address of a
// moveable one (the cell holds the data address, as the system's handle
// entries do).
std::unordered_map<void*, Block>& Blocks() {
  static std::unordered_map<void*, Block> m;
  return m;
}
std::unordered_map<void*, void*>& DataToHandle() {
  static std::unordered_map<void*, void*> m;
  return m;
}

void* NewData(SIZE_T bytes, bool zero, SIZE_T& capacity) {
  SIZE_T n = bytes ? bytes : 1;
  void* p = zero ? std::calloc(1, n) : std::malloc(n);
  capacity = p ? malloc_usable_size(p) : 0;
  return p;
}

Block* Find(HGLOBAL h) {
  auto it = Blocks().find(h);
  return it == Blocks().end() ? nullptr : &it->second;
}

HGLOBAL Alloc(UINT flags, SIZE_T bytes) {
  SIZE_T capacity = 0;
  void* data = NewData(bytes, (flags & GMEM_ZEROINIT) != 0, capacity);
  if (!data) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  Block b;
  b.data = data;
  b.size = bytes;
  b.capacity = capacity;
  b.flags = flags;
  b.moveable = (flags & GMEM_MOVEABLE) != 0;
  void* handle = data;
  if (b.moveable) {
    auto* cell = static_cast<void**>(std::malloc(sizeof(void*)));
    if (!cell) {
      std::free(data);
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    *cell = data;
    handle = cell;
  }
  std::lock_guard<std::mutex> lock(g_blocksMutex);
  Blocks()[handle] = b;
  DataToHandle()[data] = handle;
  return handle;
}

HGLOBAL Free(HGLOBAL h) {
  if (!h) return nullptr;
  std::lock_guard<std::mutex> lock(g_blocksMutex);
  Block* b = Find(h);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return h;
  }
  DataToHandle().erase(b->data);
  std::free(b->data);
  if (b->moveable) std::free(h);
  Blocks().erase(h);
  return nullptr;
}

LPVOID Lock(HGLOBAL h) {
  std::lock_guard<std::mutex> lock(g_blocksMutex);
  Block* b = Find(h);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (b->moveable && b->lockCount < GMEM_LOCKCOUNT) ++b->lockCount;
  return b->data;
}

BOOL Unlock(HGLOBAL h) {
  std::lock_guard<std::mutex> lock(g_blocksMutex);
  Block* b = Find(h);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!b->moveable) return TRUE;  // a fixed block has no lock count
  if (b->lockCount == 0) {
    SetLastError(ERROR_NOT_LOCKED);
    return FALSE;
  }
  if (--b->lockCount == 0) {
    SetLastError(NO_ERROR);
    return FALSE;
  }
  return TRUE;
}

HGLOBAL ReAlloc(HGLOBAL h, SIZE_T bytes, UINT flags) {
  std::lock_guard<std::mutex> lock(g_blocksMutex);
  Block* b = Find(h);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (flags & GMEM_MODIFY) return h;  // only attributes change; none kept here matter
  if (bytes <= b->capacity) {
    if ((flags & GMEM_ZEROINIT) && bytes > b->size) std::memset(static_cast<char*>(b->data) + b->size, 0, bytes - b->size);
    b->size = bytes;
    return h;
  }
  // The block has to move: a fixed block only when the caller allows it, a
  // locked moveable block never (its pointers are in use).
  bool mayMove = b->moveable ? (b->lockCount == 0 || (flags & GMEM_MOVEABLE)) : (flags & GMEM_MOVEABLE) != 0;
  if (!mayMove) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  SIZE_T capacity = 0;
  void* data = NewData(bytes, false, capacity);
  if (!data) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  std::memcpy(data, b->data, b->size < bytes ? b->size : bytes);
  if ((flags & GMEM_ZEROINIT) && bytes > b->size) std::memset(static_cast<char*>(data) + b->size, 0, bytes - b->size);
  DataToHandle().erase(b->data);
  std::free(b->data);
  Block moved = *b;
  moved.data = data;
  moved.size = bytes;
  moved.capacity = capacity;
  void* handle = h;
  if (moved.moveable) {
    *static_cast<void**>(h) = data;
  } else {
    Blocks().erase(h);
    handle = data;
  }
  Blocks()[handle] = moved;
  DataToHandle()[data] = handle;
  return handle;
}

SIZE_T Size(HGLOBAL h) {
  std::lock_guard<std::mutex> lock(g_blocksMutex);
  Block* b = Find(h);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return b->size;
}

HGLOBAL HandleOf(LPCVOID p) {
  std::lock_guard<std::mutex> lock(g_blocksMutex);
  auto it = DataToHandle().find(const_cast<void*>(p));
  if (it == DataToHandle().end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return it->second;
}

UINT Flags(HGLOBAL h) {
  std::lock_guard<std::mutex> lock(g_blocksMutex);
  Block* b = Find(h);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return GMEM_INVALID_HANDLE;
  }
  return (b->flags & GMEM_DISCARDABLE) | (b->lockCount & GMEM_LOCKCOUNT);
}

// ---- heaps ----
struct Heap {
  std::mutex mutex;
  std::unordered_map<void*, SIZE_T> blocks;
  SIZE_T maximum = 0;  // 0: growable
  SIZE_T total = 0;
  bool process = false;
};

std::mutex g_heapsMutex;
std::unordered_set<Heap*>& Heaps() {
  static std::unordered_set<Heap*> s;
  return s;
}

Heap* ProcessHeap() {
  static Heap* heap = [] {
    auto* h = new Heap;
    h->process = true;
    std::lock_guard<std::mutex> lock(g_heapsMutex);
    Heaps().insert(h);
    return h;
  }();
  return heap;
}

// The heap of a handle, locked against HeapDestroy for the caller's use.
Heap* LiveHeap(HANDLE h, std::unique_lock<std::mutex>& heapLock) {
  std::lock_guard<std::mutex> lock(g_heapsMutex);
  auto* heap = static_cast<Heap*>(h);
  if (!h || !Heaps().count(heap)) return nullptr;
  heapLock = std::unique_lock<std::mutex>(heap->mutex);
  return heap;
}

}  // namespace

HGLOBAL WINAPI GlobalAlloc(UINT uFlags, SIZE_T dwBytes) { return Alloc(uFlags, dwBytes); }
HGLOBAL WINAPI GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags) { return ReAlloc(hMem, dwBytes, uFlags); }
HGLOBAL WINAPI GlobalFree(HGLOBAL hMem) { return Free(hMem); }
LPVOID WINAPI GlobalLock(HGLOBAL hMem) { return Lock(hMem); }
BOOL WINAPI GlobalUnlock(HGLOBAL hMem) { return Unlock(hMem); }
SIZE_T WINAPI GlobalSize(HGLOBAL hMem) { return Size(hMem); }
HGLOBAL WINAPI GlobalHandle(LPCVOID pMem) { return HandleOf(pMem); }
UINT WINAPI GlobalFlags(HGLOBAL hMem) { return Flags(hMem); }

HLOCAL WINAPI LocalAlloc(UINT uFlags, SIZE_T uBytes) { return Alloc(uFlags, uBytes); }
HLOCAL WINAPI LocalReAlloc(HLOCAL hMem, SIZE_T uBytes, UINT uFlags) { return ReAlloc(hMem, uBytes, uFlags); }
HLOCAL WINAPI LocalFree(HLOCAL hMem) { return Free(hMem); }
LPVOID WINAPI LocalLock(HLOCAL hMem) { return Lock(hMem); }
BOOL WINAPI LocalUnlock(HLOCAL hMem) { return Unlock(hMem); }
SIZE_T WINAPI LocalSize(HLOCAL hMem) { return Size(hMem); }
HLOCAL WINAPI LocalHandle(LPCVOID pMem) { return HandleOf(pMem); }
UINT WINAPI LocalFlags(HLOCAL hMem) { return Flags(hMem); }

HANDLE WINAPI GetProcessHeap(void) { return ProcessHeap(); }

HANDLE WINAPI HeapCreate(DWORD, SIZE_T, SIZE_T dwMaximumSize) {
  auto* heap = new Heap;
  heap->maximum = dwMaximumSize;
  std::lock_guard<std::mutex> lock(g_heapsMutex);
  Heaps().insert(heap);
  return heap;
}

BOOL WINAPI HeapDestroy(HANDLE hHeap) {
  Heap* heap = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_heapsMutex);
    heap = static_cast<Heap*>(hHeap);
    if (!hHeap || !Heaps().count(heap) || heap->process) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    Heaps().erase(heap);
  }
  {
    std::lock_guard<std::mutex> lock(heap->mutex);
    for (auto& b : heap->blocks) std::free(b.first);
    heap->blocks.clear();
  }
  delete heap;
  return TRUE;
}

LPVOID WINAPI HeapAlloc(HANDLE hHeap, DWORD dwFlags, SIZE_T dwBytes) {
  std::unique_lock<std::mutex> lock;
  Heap* heap = LiveHeap(hHeap, lock);
  if (!heap) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (heap->maximum && (dwBytes > heap->maximum || heap->total + dwBytes > heap->maximum)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  SIZE_T n = dwBytes ? dwBytes : 1;
  void* p = (dwFlags & HEAP_ZERO_MEMORY) ? std::calloc(1, n) : std::malloc(n);
  if (!p) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  heap->blocks[p] = dwBytes;
  heap->total += dwBytes;
  return p;
}

LPVOID WINAPI HeapReAlloc(HANDLE hHeap, DWORD dwFlags, LPVOID lpMem, SIZE_T dwBytes) {
  std::unique_lock<std::mutex> lock;
  Heap* heap = LiveHeap(hHeap, lock);
  if (!heap) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  auto it = heap->blocks.find(lpMem);
  if (it == heap->blocks.end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  SIZE_T old = it->second;
  if (heap->maximum && heap->total - old + dwBytes > heap->maximum) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  void* p = lpMem;
  if (dwBytes > malloc_usable_size(lpMem)) {
    if (dwFlags & HEAP_REALLOC_IN_PLACE_ONLY) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    p = std::realloc(lpMem, dwBytes);
    if (!p) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    // The old block's record goes by its place in the table: its address
    // is no longer one to look up once realloc has moved it.
    heap->blocks.erase(it);
  }
  if ((dwFlags & HEAP_ZERO_MEMORY) && dwBytes > old) std::memset(static_cast<char*>(p) + old, 0, dwBytes - old);
  heap->blocks[p] = dwBytes;
  heap->total = heap->total - old + dwBytes;
  return p;
}

BOOL WINAPI HeapFree(HANDLE hHeap, DWORD, LPVOID lpMem) {
  if (!lpMem) return TRUE;
  std::unique_lock<std::mutex> lock;
  Heap* heap = LiveHeap(hHeap, lock);
  if (!heap) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  auto it = heap->blocks.find(lpMem);
  if (it == heap->blocks.end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  heap->total -= it->second;
  heap->blocks.erase(it);
  std::free(lpMem);
  return TRUE;
}

SIZE_T WINAPI HeapSize(HANDLE hHeap, DWORD, LPCVOID lpMem) {
  std::unique_lock<std::mutex> lock;
  Heap* heap = LiveHeap(hHeap, lock);
  if (!heap) return static_cast<SIZE_T>(-1);
  auto it = heap->blocks.find(const_cast<void*>(lpMem));
  return it == heap->blocks.end() ? static_cast<SIZE_T>(-1) : it->second;
}

BOOL WINAPI HeapValidate(HANDLE hHeap, DWORD, LPCVOID lpMem) {
  std::unique_lock<std::mutex> lock;
  Heap* heap = LiveHeap(hHeap, lock);
  if (!heap) return FALSE;
  return (!lpMem || heap->blocks.count(const_cast<void*>(lpMem))) ? TRUE : FALSE;
}

PVOID WINAPI SecureZeroMemory(PVOID ptr, SIZE_T cnt) {
  volatile char* p = static_cast<volatile char*>(ptr);
  while (cnt--) *p++ = 0;
  return ptr;
}
