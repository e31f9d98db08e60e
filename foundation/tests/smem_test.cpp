#include <gtest/gtest.h>

#include <cstring>

#include "foundation/smem.h"

TEST(SMemBlock, NewBlockIsZeroFilledAndAligned) {
  CSMemBlock block(100);
  ASSERT_EQ(block.GetSize(), 100u);
  auto* p = static_cast<BYTE*>(block.Lock());
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 4, 0u);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(p[i], 0) << i;
  EXPECT_TRUE(block.Unlock());
  EXPECT_TRUE(block.IsValid());
}

TEST(SMemBlock, LockedBlockRefusesResizeAndFree) {
  CSMemBlock block(16);
  auto* p = static_cast<BYTE*>(block.Lock());
  std::memset(p, 0x5A, 16);
  EXPECT_EQ(block.Resize(64, 0), SMEM_BLOCK_LOCKED);
  EXPECT_EQ(block.Free(), SMEM_BLOCK_LOCKED);
  EXPECT_EQ(block.GetSize(), 16u);
  EXPECT_EQ(p[15], 0x5A);
  EXPECT_TRUE(block.Unlock());
}

TEST(SMemBlock, GrowZeroesOnlyNewBytesShrinkKeepsData) {
  CSMemBlock block(10);
  auto* p = static_cast<BYTE*>(block.Lock());
  std::memset(p, 0x77, 10);
  block.Unlock();
  ASSERT_EQ(block.Resize(60, 0), SMEM_OK);
  p = static_cast<BYTE*>(block.Lock());
  for (int i = 0; i < 10; ++i) EXPECT_EQ(p[i], 0x77);
  for (int i = 10; i < 60; ++i) ASSERT_EQ(p[i], 0) << i;
  block.Unlock();
  ASSERT_EQ(block.Resize(5, 0), SMEM_OK);
  p = static_cast<BYTE*>(block.Lock());
  for (int i = 0; i < 5; ++i) EXPECT_EQ(p[i], 0x77);
  block.Unlock();
}

TEST(SMemBlock, UnlockWithoutLockIsAFailure) {
  CSMemBlock block(8);
  ASSERT_NE(block.Lock(), nullptr);
  EXPECT_TRUE(block.Unlock());
  EXPECT_FALSE(block.Unlock());
  EXPECT_EQ(MemObjectUnlock(block.memObject()), SMEM_OBJ_NOT_LOCKED);
}

TEST(SMemBlock, LockFieldsGivesConsecutiveOffsets) {
  CSMemBlock block(28);
  void *start = nullptr, *a = nullptr, *b = nullptr, *c = nullptr;
  block.LockFields(&start, 8, &a, DWORD(4), &b, DWORD(16), &c, DWORD(0));
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(a, start);
  EXPECT_EQ(b, static_cast<BYTE*>(start) + 8);
  EXPECT_EQ(c, static_cast<BYTE*>(start) + 12);
  block.Unlock();
}

TEST(SMemObject, DamagedStampRefusesEverything) {
  CSMemObject32 object;
  ASSERT_EQ(MemObjectAllocate(&object, 32, 3), SMEM_OK);
  object.stamp = 0x1234;
  void* p = nullptr;
  EXPECT_EQ(MemObjectLock(&object, &p), SMEM_OBJ_INVALID);
  EXPECT_EQ(MemObjectUnlock(&object), SMEM_OBJ_INVALID);
  EXPECT_EQ(MemObjectFree(&object), SMEM_OBJ_INVALID);
  EXPECT_EQ(MemObjectResize(&object, 8, nullptr), SMEM_OBJ_INVALID);
  EXPECT_EQ(MemObjectValidate(&object), SMEM_OBJ_INVALID);
  object.stamp = CSMemObject::kStamp;  // let the destructor free the memory
}

TEST(SMemObject, AllocationRulesAndAlignmentClasses) {
  CSMemObject32 object;
  EXPECT_EQ(MemObjectAllocate(&object, 8, 6), SMEM_OBJ_BAD_CLASS);
  const DWORD aligns[] = {0, 1, 2, 4, 8, 64};
  for (DWORD cls = 1; cls <= 5; ++cls) {
    CSMemObject32 o;
    ASSERT_EQ(MemObjectAllocate(&o, 40, cls), SMEM_OK);
    EXPECT_EQ(MemObjectAllocate(&o, 40, cls), SMEM_OBJ_ALREADY_ALLOCATED);
    void* p = nullptr;
    ASSERT_EQ(MemObjectLock(&o, &p), SMEM_OK);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % aligns[cls], 0u);
    CSMemObject* back = nullptr;
    std::memcpy(&back, static_cast<BYTE*>(p) - sizeof(void*), sizeof(back));
    EXPECT_EQ(back, &o);
    EXPECT_EQ(MemObjectFree(&o), SMEM_OBJ_LOCKED);
    EXPECT_EQ(MemObjectUnlock(&o), SMEM_OK);
    EXPECT_EQ(MemObjectFree(&o), SMEM_OK);
    EXPECT_EQ(MemObjectFree(&o), SMEM_OBJ_NO_MEMORY);
  }
}

TEST(SMemObject, ReallocationKeepsDataAndBackPointer) {
  CSMemObject32 o;
  ASSERT_EQ(MemObjectAllocate(&o, 16, 5), SMEM_OK);
  void* p = nullptr;
  MemObjectLock(&o, &p);
  for (int i = 0; i < 16; ++i) static_cast<BYTE*>(p)[i] = BYTE(i + 1);
  MemObjectUnlock(&o);
  for (DWORD size : {4096u, 70000u, 33u}) {
    ASSERT_EQ(MemObjectResize(&o, size, nullptr), SMEM_OK);
    MemObjectLock(&o, &p);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u);
    for (int i = 0; i < 16; ++i) ASSERT_EQ(static_cast<BYTE*>(p)[i], BYTE(i + 1));
    CSMemObject* back = nullptr;
    std::memcpy(&back, static_cast<BYTE*>(p) - sizeof(void*), sizeof(back));
    EXPECT_EQ(back, &o);
    MemObjectUnlock(&o);
  }
}

TEST(SMemObject, ZeroSizeObject) {
  CSMemObject32 o;
  ASSERT_EQ(MemObjectAllocate(&o, 0, 1), SMEM_OK);
  EXPECT_TRUE(o.state & CSMemObject::kZeroSize);
  void* p = nullptr;
  EXPECT_EQ(MemObjectLock(&o, &p), SMEM_OK);
  EXPECT_NE(p, nullptr);
  EXPECT_EQ(MemObjectUnlock(&o), SMEM_OK);
  EXPECT_EQ(MemObjectResize(&o, 12, nullptr), SMEM_OK);
  EXPECT_TRUE(o.state & CSMemObject::kAllocated);
}

TEST(SMemBlock, PoolLimitIsChargedAndReleased) {
  CSMemPool pool;
  pool.limit = 100;
  CSMemBlock block(1);
  block.Free();
  block.SetPool(&pool);
  EXPECT_EQ(block.Allocate(80, 0), SMEM_OK);
  EXPECT_EQ(pool.inUse, 80u);
  EXPECT_EQ(block.Resize(120, 0), SMEM_POOL_LIMIT);
  EXPECT_EQ(pool.inUse, 80u);
  EXPECT_EQ(block.Free(), SMEM_OK);
  EXPECT_EQ(pool.inUse, 0u);
}

TEST(SMemBlock, PlacedBlockLivesInItsOwnMemory) {
  CSMemBlock* block = new CSMemBlock(24);
  ASSERT_TRUE(block->IsValid());
  block->Fill(0xAB);
  auto* p = static_cast<BYTE*>(block->Lock());
  EXPECT_EQ(p[23], 0xAB);
  block->Unlock();
  block->DeleteSelf();
}
