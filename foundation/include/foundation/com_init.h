// Balanced per-thread COM initialisation: every initialisation made through a
// thread's COMWrapper is recorded, so each later Uninitialize calls
// CoUninitialize only when the initialisation it balances succeeded.
#pragma once
#include "win32/base.h"
#include "win32/threads.h"

struct COMInitRecord {
  HRESULT initResult;
  HRESULT uninitResult;  // S_OK when CoUninitialize was called for it, else E_FAIL
  DWORD initTick;
  DWORD uninitTick;
  DWORD initThread;
  DWORD uninitThread;
  BYTE uninitialised;
};

class COMWrapper {
 public:
  static constexpr DWORD kRecordGrowth = 64;

  COMWrapper();
  virtual ~COMWrapper();
  virtual bool AllocateRecords();
  virtual void FreeRecords();

  // CoInitializeEx(null, flags) on the calling thread, recorded.
  HRESULT Initialize(DWORD flags);
  bool RecordInitialize(DWORD threadId, HRESULT result);
  // Pops the newest record; CoUninitialize only when that record succeeded.
  bool Uninitialize();
  bool RecordUninitialize(DWORD threadId, HRESULT result);

  DWORD capacity() const { return capacity_; }
  DWORD depth() const { return depth_; }
  // The record at a stack position (0 = oldest); popped records keep their
  // uninit fields until the place is reused. Null outside the array.
  const COMInitRecord* RecordAt(DWORD index) const { return index < capacity_ && records_ ? &records_[index] : nullptr; }

 protected:
  COMInitRecord* records_ = nullptr;
  DWORD capacity_ = 0;
  DWORD depth_ = 0;
};

// S_OK, S_FALSE and RPC_E_CHANGED_MODE leave COM usable on the thread.
inline bool IsComUsable(HRESULT hr) { return hr == S_OK || hr == S_FALSE || hr == RPC_E_CHANGED_MODE; }

class COMInitSingleton : public COMWrapper {
 public:
  static constexpr DWORD kThreadGrowth = 32;

  struct ThreadEntry {
    DWORD threadId;
    DWORD useCount;
    COMWrapper* wrapper;
  };

  COMInitSingleton();
  ~COMInitSingleton() override;
  // The table lock takes the places of the record functions.
  bool AllocateRecords() override { return CreateLock(); }
  void FreeRecords() override { DeleteLock(); }
  bool CreateLock();
  void DeleteLock();

  ThreadEntry* FindOrAddThread(DWORD threadId);
  ThreadEntry* AddThread(DWORD threadId);

  DWORD threadCount() const { return count_; }
  DWORD threadCapacity() const { return tableCapacity_; }

 private:
  CRITICAL_SECTION* lock_ = nullptr;
  volatile LONG busy_ = 0;
  ThreadEntry* table_ = nullptr;
  DWORD count_ = 0;
  DWORD tableCapacity_ = 0;
};

// COM on the calling thread for the life of the object, through the
// thread's wrapper: multithreaded first, apartment-threaded when that fails,
// balanced at the end.
class ScopedThreadCom {
 public:
  ScopedThreadCom();
  ~ScopedThreadCom();
  ScopedThreadCom(const ScopedThreadCom&) = delete;
  ScopedThreadCom& operator=(const ScopedThreadCom&) = delete;

  bool usable() const { return IsComUsable(result_); }
  // The last initialisation's result (E_FAIL without a wrapper).
  HRESULT result() const { return result_; }

 private:
  COMWrapper* com_ = nullptr;
  HRESULT result_ = E_FAIL;
};

// The module's singleton (null before its construction and after unload).
COMInitSingleton* GetComInitSingleton();
// The thread's wrapper (its use count incremented), else the singleton.
COMWrapper* GetThreadComWrapper(DWORD threadId);
