#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "foundation/com_init.h"
#include "win32/com.h"
#include "win32/system.h"

namespace {
// True when the calling thread holds no COM initialisation: a fresh one then
// answers S_OK (and is undone again).
bool ThreadIsUninitialised() {
  HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (SUCCEEDED(hr)) CoUninitialize();
  return hr == S_OK;
}
}  // namespace

TEST(COMWrapper, NestedInitialisationsAreBalanced) {
  std::thread([] {
    COMWrapper* w = GetThreadComWrapper(GetCurrentThreadId());
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w, GetComInitSingleton());
    EXPECT_EQ(w->Initialize(COINIT_APARTMENTTHREADED), S_OK);
    EXPECT_EQ(w->Initialize(COINIT_APARTMENTTHREADED), S_FALSE);
    EXPECT_EQ(w->depth(), 2u);
    EXPECT_TRUE(w->Uninitialize());
    EXPECT_FALSE(ThreadIsUninitialised());
    EXPECT_TRUE(w->Uninitialize());
    EXPECT_EQ(w->RecordAt(0)->uninitResult, S_OK);
    EXPECT_EQ(w->RecordAt(1)->uninitResult, S_OK);
    EXPECT_TRUE(ThreadIsUninitialised());
    EXPECT_FALSE(w->Uninitialize());  // nothing left to balance
    EXPECT_TRUE(ThreadIsUninitialised());
  }).join();
}

TEST(COMWrapper, ChangedModeIsUsableButNeverUninitialised) {
  std::thread([] {
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);  // the host's own
    COMWrapper* w = GetThreadComWrapper(GetCurrentThreadId());
    HRESULT hr = w->Initialize(COINIT_APARTMENTTHREADED);
    EXPECT_EQ(hr, RPC_E_CHANGED_MODE);
    EXPECT_TRUE(IsComUsable(hr));
    EXPECT_TRUE(w->Uninitialize());
    EXPECT_EQ(w->RecordAt(0)->uninitResult, E_FAIL);
    // The host's initialisation is still in place and is undone by one call.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);
    CoUninitialize();
    CoUninitialize();
    EXPECT_TRUE(ThreadIsUninitialised());
  }).join();
}

TEST(COMWrapper, RecordsGrowBy64AndThreadTableBy32) {
  std::thread([] {
    COMWrapper* w = GetThreadComWrapper(GetCurrentThreadId());
    EXPECT_EQ(w->capacity(), 64u);
    for (int i = 0; i < 63; ++i) ASSERT_TRUE(w->RecordInitialize(1, S_FALSE));
    EXPECT_EQ(w->capacity(), 64u);
    ASSERT_TRUE(w->RecordInitialize(1, S_FALSE));  // the 64th
    EXPECT_EQ(w->capacity(), 128u);
    EXPECT_EQ(w->depth(), 64u);
    for (int i = 0; i < 64; ++i) ASSERT_TRUE(w->RecordUninitialize(1, E_FAIL));
    EXPECT_FALSE(w->RecordUninitialize(1, E_FAIL));
  }).join();

  COMInitSingleton* s = GetComInitSingleton();
  ASSERT_NE(s, nullptr);
  DWORD base = 0x7F000000;
  while (s->threadCount() < 31) s->FindOrAddThread(base++);
  EXPECT_EQ(s->threadCapacity(), 32u);
  s->FindOrAddThread(base++);  // the 32nd thread
  EXPECT_EQ(s->threadCapacity(), 64u);
  EXPECT_EQ(s->threadCount(), 32u);
  // Looking a thread up again neither adds it nor gives another wrapper.
  COMWrapper* first = GetThreadComWrapper(base - 1);
  EXPECT_EQ(GetThreadComWrapper(base - 1), first);
  EXPECT_EQ(s->threadCount(), 32u);
  EXPECT_EQ(s->FindOrAddThread(base - 1)->useCount, 2u);
}
