// Blocks of the property-sheet heap (the heap the sheets hand over), kept
// until the sheets are torn down and then released all at once.
#pragma once
#include <map>
#include <memory>

#include "win32/base.h"

// Process-wide serial of the manager's allocations (the first is 1), and the
// serial at which an attached debugger is stopped (0: none; set by hand).
extern DWORD g_heapManagerSerial;
extern DWORD g_heapManagerBreakSerial;

class CJXHeapManager {
 public:
  struct Record {
    DWORD size;
    DWORD kind;  // 0: a block of a Win32 heap
    void* block;
    DWORD flags;  // HEAP_ZERO_MEMORY
    HANDLE heap;
    DWORD serial;
  };

  CJXHeapManager() = default;
  CJXHeapManager(const CJXHeapManager&) = delete;
  CJXHeapManager& operator=(const CJXHeapManager&) = delete;
  virtual ~CJXHeapManager();

  // A zero-filled block of `heap`, or null (also for a null heap).
  void* Allocate(HANDLE heap, DWORD size);
  void ReleaseAll();

  size_t Count() const { return records_.size(); }
  const Record* Find(const void* block) const;

 private:
  std::map<const void*, std::unique_ptr<Record>> records_;
};
