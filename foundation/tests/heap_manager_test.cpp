#include <gtest/gtest.h>

#include <vector>

#include "foundation/heap_manager.h"
#include "win32/memory.h"

TEST(CJXHeapManager, TracksZeroFilledBlocksAndReleasesThemAll) {
  HANDLE heap = HeapCreate(0, 0, 0);
  ASSERT_NE(heap, nullptr);
  std::vector<BYTE*> blocks;
  DWORD before = g_heapManagerSerial;
  {
    CJXHeapManager manager;
    EXPECT_EQ(manager.Allocate(nullptr, 16), nullptr);
    for (DWORD size : {64u, 0u, 300u}) {
      auto* b = static_cast<BYTE*>(manager.Allocate(heap, size));
      ASSERT_NE(b, nullptr) << size;
      for (DWORD i = 0; i < size; ++i) ASSERT_EQ(b[i], 0) << size;
      blocks.push_back(b);
    }
    ASSERT_EQ(manager.Count(), 3u);
    const CJXHeapManager::Record* r = manager.Find(blocks[1]);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->size, 0u);  // a zero-length block is tracked too
    EXPECT_EQ(r->flags, static_cast<DWORD>(HEAP_ZERO_MEMORY));
    EXPECT_EQ(r->heap, heap);
    EXPECT_EQ(manager.Find(blocks[0])->serial, before + 1);
    EXPECT_EQ(manager.Find(blocks[2])->serial, before + 3);
    for (BYTE* b : blocks) EXPECT_NE(HeapSize(heap, 0, b), static_cast<SIZE_T>(-1));

    manager.ReleaseAll();
    EXPECT_EQ(manager.Count(), 0u);
    for (BYTE* b : blocks) EXPECT_EQ(HeapSize(heap, 0, b), static_cast<SIZE_T>(-1));
    manager.ReleaseAll();  // nothing left: nothing happens

    // The destructor releases what is left.
    blocks.assign(1, static_cast<BYTE*>(manager.Allocate(heap, 8)));
  }
  EXPECT_EQ(HeapSize(heap, 0, blocks[0]), static_cast<SIZE_T>(-1));
  HeapDestroy(heap);
}

TEST(CJXHeapManager, BreakSerialWithoutDebuggerStillGivesTheBlock) {
  HANDLE heap = GetProcessHeap();
  CJXHeapManager manager;
  g_heapManagerBreakSerial = g_heapManagerSerial + 1;
  void* b = manager.Allocate(heap, 10);
  EXPECT_NE(b, nullptr);
  EXPECT_EQ(manager.Find(b)->serial, g_heapManagerBreakSerial);
  g_heapManagerBreakSerial = 0;
}
