// Global/local handles, heaps and virtual memory.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <dlfcn.h>

#include <csignal>
#include <cstring>

#include "win32/windows.h"

namespace {

// Follows one moveable block through locking, growing and freeing. The handle stays the same
// throughout, while the address is only good between a lock and its unlock.
TEST(MemoryGlobal, MoveableBlocksCountLocks) {
  HGLOBAL h = GlobalAlloc(GHND, 100);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GlobalSize(h), 100u);
  EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 0u);

  auto* p = static_cast<unsigned char*>(GlobalLock(h));
  ASSERT_NE(p, nullptr);
  EXPECT_NE(static_cast<void*>(p), h);  // a moveable handle is not the address
  for (int i = 0; i < 100; ++i) ASSERT_EQ(p[i], 0) << i;  // GMEM_ZEROINIT
  EXPECT_EQ(GlobalLock(h), p);
  EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 2u);
  // The handle and address differ, so this lookup is the way back from a pointer to its handle.
  EXPECT_EQ(GlobalHandle(p), h);

  EXPECT_TRUE(GlobalUnlock(h));  // still locked once
  // FALSE from GlobalUnlock means either "now unlocked" or "failed", and only the last error
  // separates them. The odd value set first proves that the call itself writes NO_ERROR.
  SetLastError(12345);
  EXPECT_FALSE(GlobalUnlock(h));  // now unlocked
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR));
  EXPECT_FALSE(GlobalUnlock(h));  // was not locked
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_LOCKED));

  // Growing an unlocked moveable block keeps the handle and the contents.
  std::memcpy(GlobalLock(h), "abc", 4);
  GlobalUnlock(h);
  HGLOBAL g = GlobalReAlloc(h, 100000, GMEM_MOVEABLE | GMEM_ZEROINIT);
  ASSERT_EQ(g, h);
  EXPECT_EQ(GlobalSize(h), 100000u);
  // The block is locked afresh because growing may have moved it; an address from before must not
  // be reused.
  auto* q = static_cast<char*>(GlobalLock(h));
  EXPECT_STREQ(q, "abc");
  EXPECT_EQ(q[99999], 0);
  GlobalUnlock(h);

  // Success is null; failure hands the same handle back, as the second free below shows.
  EXPECT_EQ(GlobalFree(h), nullptr);
  // A second free is refused instead of corrupting memory.
  SetLastError(0);
  EXPECT_EQ(GlobalFree(h), h);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(GlobalLock(h), nullptr);
  EXPECT_EQ(GlobalSize(h), 0u);
  EXPECT_EQ(GlobalFlags(h), static_cast<UINT>(GMEM_INVALID_HANDLE));
}

// Here the handle is the address itself, so locking returns it unchanged and leaves the lock count
// at zero.
TEST(MemoryGlobal, FixedBlocksAreTheirAddress) {
  HGLOBAL h = GlobalAlloc(GPTR, 16);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GlobalLock(h), h);
  EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 0u);
  EXPECT_EQ(GlobalHandle(h), h);
  const auto* b = static_cast<unsigned char*>(h);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(b[i], 0);
  // A fixed block may only move when the caller allows it.
  SetLastError(0);
  EXPECT_EQ(GlobalReAlloc(h, 1 << 20, 0), nullptr);
  EXPECT_EQ(GlobalSize(h), 16u);
  // The block may have moved, so from here only the returned handle is used and freed.
  HGLOBAL moved = GlobalReAlloc(h, 1 << 20, GMEM_MOVEABLE);
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(GlobalSize(moved), static_cast<SIZE_T>(1 << 20));
  EXPECT_EQ(GlobalFree(moved), nullptr);

  HLOCAL l = LocalAlloc(LPTR, 8);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(LocalSize(l), 8u);
  EXPECT_EQ(LocalFree(l), nullptr);
  int onStack = 0;
  EXPECT_EQ(LocalFree(&onStack), static_cast<HLOCAL>(&onStack));  // not a block of ours
}

TEST(MemoryHeap, PrivateHeaps) {
  HANDLE heap = HeapCreate(0, 0, 0);
  ASSERT_NE(heap, nullptr);
  auto* p = static_cast<unsigned char*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, 64));
  ASSERT_NE(p, nullptr);
  // Heap blocks are aligned to 16 bytes.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(p[i], 0);
  EXPECT_EQ(HeapSize(heap, 0, p), 64u);
  EXPECT_EQ(HeapSize(GetProcessHeap(), 0, p), static_cast<SIZE_T>(-1));  // another heap's block
  EXPECT_FALSE(HeapFree(GetProcessHeap(), 0, p));

  std::memset(p, 0xAB, 64);
  auto* q = static_cast<unsigned char*>(HeapReAlloc(heap, HEAP_ZERO_MEMORY, p, 4096));
  ASSERT_NE(q, nullptr);
  // Byte 63 is the last old one and byte 64 the first new one: the contents survive and only the
  // added part is zeroed.
  EXPECT_EQ(q[63], 0xAB);
  EXPECT_EQ(q[64], 0);
  EXPECT_EQ(q[4095], 0);
  // Growth that must stay in place fails instead of moving, and q remains valid, to be freed
  // below.
  EXPECT_EQ(HeapReAlloc(heap, HEAP_REALLOC_IN_PLACE_ONLY, q, 1 << 22), nullptr);
  HeapAlloc(heap, 0, 10);
  HeapAlloc(heap, 0, 20);
  EXPECT_TRUE(HeapFree(heap, HEAP_NO_SERIALIZE, q));
  EXPECT_TRUE(HeapFree(heap, 0, nullptr));
  EXPECT_TRUE(HeapDestroy(heap));  // frees the two blocks left (ASan reports a leak otherwise)
  EXPECT_FALSE(HeapDestroy(heap));
  EXPECT_EQ(HeapAlloc(heap, 0, 1), nullptr);
  // The process heap cannot be destroyed; the allocation at the end of this test still needs it.
  EXPECT_FALSE(HeapDestroy(GetProcessHeap()));

  // The third argument caps the heap at 1000 bytes: one block of 600 fits, a second would make
  // 1200.
  HANDLE bounded = HeapCreate(0, 0, 1000);
  void* a = HeapAlloc(bounded, 0, 600);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(HeapAlloc(bounded, 0, 600), nullptr);
  HeapDestroy(bounded);

  void* b = HeapAlloc(GetProcessHeap(), 0, 5);
  EXPECT_TRUE(HeapFree(GetProcessHeap(), 0, b));
}

TEST(MemoryVirtual, PageBlockWithNoAccessEnds) {
  SYSTEM_INFO si{};
  GetSystemInfo(&si);
  const SIZE_T page = si.dwPageSize;
  // As a page block is made: everything no-access, the middle made read-write.
  auto* base = static_cast<char*>(VirtualAlloc(nullptr, 3 * page, MEM_COMMIT, PAGE_NOACCESS));
  ASSERT_NE(base, nullptr);
  DWORD old = 0;
  ASSERT_TRUE(VirtualProtect(base + page, page, PAGE_READWRITE, &old));
  EXPECT_EQ(old, static_cast<DWORD>(PAGE_NOACCESS));
  base[page] = 1;
  // The first and last bytes of the middle page prove that the whole page is writable, right up to
  // both no-access ends.
  base[2 * page - 1] = 2;

  MEMORY_BASIC_INFORMATION mbi{};
  ASSERT_EQ(VirtualQuery(base + page + 10, &mbi, sizeof mbi), sizeof mbi);
  // An address ten bytes into the page is rounded down to the page start. The region is one page
  // long because its neighbours have a different protection.
  EXPECT_EQ(mbi.BaseAddress, base + page);
  EXPECT_EQ(mbi.AllocationBase, base);
  EXPECT_EQ(mbi.RegionSize, page);
  EXPECT_EQ(mbi.State, static_cast<DWORD>(MEM_COMMIT));
  EXPECT_EQ(mbi.Protect, static_cast<DWORD>(PAGE_READWRITE));
  ASSERT_EQ(VirtualQuery(base, &mbi, sizeof mbi), sizeof mbi);
  EXPECT_EQ(mbi.Protect, static_cast<DWORD>(PAGE_NOACCESS));
  EXPECT_TRUE(IsBadReadPtr(base, 1));
  EXPECT_FALSE(IsBadReadPtr(base + page, page));
  // One byte more than the page reaches into the no-access end, so the whole range counts as bad.
  EXPECT_TRUE(IsBadWritePtr(base + page, page + 1));

  // Touching an end page kills the process with SIGSEGV.
  for (char* target : {base, base + 2 * page}) {
    // The write is tried in a forked child, so that the fault ends the child and the test can read
    // the signal from its status.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // The default action is restored because a handler inherited from the parent could keep the
      // signal from ending the child.
      signal(SIGSEGV, SIG_DFL);
      *static_cast<volatile char*>(target) = 1;
      // Reached only if the write did not fault; the normal exit then fails the check in the
      // parent. Using _exit skips the exit handlers inherited from the parent.
      _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << status;
  }

  EXPECT_FALSE(VirtualFree(base + page, 0, MEM_RELEASE));  // not the base
  EXPECT_TRUE(VirtualFree(base, 0, MEM_RELEASE));
  ASSERT_EQ(VirtualQuery(base, &mbi, sizeof mbi), sizeof mbi);
  EXPECT_NE(mbi.AllocationBase, base);
}

TEST(MemoryVirtual, GuardPageAndReserveThenCommit) {
  SYSTEM_INFO si{};
  GetSystemInfo(&si);
  const SIZE_T page = si.dwPageSize;
  // Reserving only claims the addresses: the four pages form one region and stay unusable until
  // committed, so changing their protection fails.
  auto* base = static_cast<char*>(VirtualAlloc(nullptr, 4 * page, MEM_RESERVE, PAGE_READWRITE));
  ASSERT_NE(base, nullptr);
  MEMORY_BASIC_INFORMATION mbi{};
  VirtualQuery(base, &mbi, sizeof mbi);
  EXPECT_EQ(mbi.State, static_cast<DWORD>(MEM_RESERVE));
  EXPECT_EQ(mbi.RegionSize, 4 * page);
  DWORD old = 0;
  EXPECT_FALSE(VirtualProtect(base, page, PAGE_READONLY, &old));  // not committed

  // Pages are committed one at a time inside the reservation, each at exactly the address asked
  // for. The first and last pages stay reserved.
  ASSERT_EQ(VirtualAlloc(base + page, page, MEM_COMMIT, PAGE_READWRITE), base + page);
  ASSERT_EQ(VirtualAlloc(base + 2 * page, page, MEM_COMMIT, PAGE_READWRITE | PAGE_GUARD), base + 2 * page);
  base[page] = 7;
  VirtualQuery(base + 2 * page, &mbi, sizeof mbi);
  EXPECT_EQ(mbi.Protect, static_cast<DWORD>(PAGE_READWRITE | PAGE_GUARD));

  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    signal(SIGSEGV, SIG_DFL);
    *static_cast<volatile char*>(base + 2 * page) = 1;
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << status;

  // Decommitted pages come back zeroed.
  ASSERT_TRUE(VirtualFree(base + page, page, MEM_DECOMMIT));
  ASSERT_EQ(VirtualAlloc(base + page, page, MEM_COMMIT, PAGE_READWRITE), base + page);
  // The 7 stored before the decommit must be gone.
  EXPECT_EQ(base[page], 0);

  SetLastError(0);
  EXPECT_EQ(VirtualAlloc(nullptr, 0, MEM_COMMIT, PAGE_READWRITE), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(VirtualAlloc(nullptr, page, MEM_COMMIT, 0x3), nullptr);  // two protections at once
  // Release takes the base and size 0, and gives back the whole reservation, whichever pages were
  // committed.
  EXPECT_TRUE(VirtualFree(base, 0, MEM_RELEASE));
}

TEST(MemoryVirtual, QueryNamesTheModuleOfCode) {
  MEMORY_BASIC_INFORMATION mbi{};
  // A function's address lies in a loaded image, so the query must report MEM_IMAGE and the same
  // base that dladdr finds.
  ASSERT_EQ(VirtualQuery(reinterpret_cast<LPCVOID>(&GlobalAlloc), &mbi, sizeof mbi), sizeof mbi);
  EXPECT_EQ(mbi.State, static_cast<DWORD>(MEM_COMMIT));
  EXPECT_EQ(mbi.Type, static_cast<DWORD>(MEM_IMAGE));
  Dl_info dl{};
  ASSERT_TRUE(dladdr(reinterpret_cast<void*>(&GlobalAlloc), &dl));
  EXPECT_EQ(mbi.AllocationBase, dl.dli_fbase);
  // Four bytes cannot hold the structure, so the call answers 0.
  EXPECT_EQ(VirtualQuery(&mbi, &mbi, 4), 0u);

  char secret[8] = "secret";
  SecureZeroMemory(secret, sizeof secret);
  for (char c : secret) EXPECT_EQ(c, 0);
}

}  // namespace
