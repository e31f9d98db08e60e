#include "foundation/heap_manager.h"

#include "win32/memory.h"
#include "win32/system.h"

DWORD g_heapManagerSerial = 0;
DWORD g_heapManagerBreakSerial = 0;

CJXHeapManager::~CJXHeapManager() { ReleaseAll(); }

void* CJXHeapManager::Allocate(HANDLE heap, DWORD size) {
  if (heap == nullptr) return nullptr;
  void* block = HeapAlloc(heap, HEAP_ZERO_MEMORY, size);
  if (block == nullptr) return nullptr;
  auto record = std::unique_ptr<Record>(new (std::nothrow) Record{size, 0, block, HEAP_ZERO_MEMORY, heap, 0});
  if (!record) {
    // Not tracked means never released: give the block back now.
    HeapFree(heap, 0, block);
    return nullptr;
  }
  record->serial = ++g_heapManagerSerial;
  if (record->serial == g_heapManagerBreakSerial && IsDebuggerPresent()) DebugBreak();
  records_[block] = std::move(record);
  return block;
}

void CJXHeapManager::ReleaseAll() {
  while (!records_.empty()) {
    auto first = records_.begin();
    std::unique_ptr<Record> record = std::move(first->second);
    records_.erase(first);
    HeapFree(record->heap, HEAP_NO_SERIALIZE, record->block);
  }
}

const CJXHeapManager::Record* CJXHeapManager::Find(const void* block) const {
  auto it = records_.find(block);
  return it == records_.end() ? nullptr : it->second.get();
}
