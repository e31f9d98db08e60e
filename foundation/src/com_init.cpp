#include "foundation/com_init.h"

#include <cstring>
#include <new>

#include "win32/com.h"
#include "win32/memory.h"
#include "win32/system.h"

namespace {
COMInitSingleton* g_active = nullptr;
}  // namespace

COMWrapper::COMWrapper() { AllocateRecords(); }

COMWrapper::~COMWrapper() { COMWrapper::FreeRecords(); }

bool COMWrapper::AllocateRecords() {
  records_ = static_cast<COMInitRecord*>(GlobalAlloc(GPTR, kRecordGrowth * sizeof(COMInitRecord)));
  capacity_ = records_ ? kRecordGrowth : 0;
  depth_ = 0;
  return records_ != nullptr;
}

void COMWrapper::FreeRecords() {
  if (records_ != nullptr) GlobalFree(records_);
  records_ = nullptr;
  capacity_ = 0;
  depth_ = 0;
}

HRESULT COMWrapper::Initialize(DWORD flags) {
  HRESULT hr = CoInitializeEx(nullptr, flags);
  RecordInitialize(GetCurrentThreadId(), hr);
  return hr;
}

bool COMWrapper::RecordInitialize(DWORD threadId, HRESULT result) {
  if (records_ == nullptr) return false;
  if (depth_ + 1 >= capacity_) {
    DWORD grown = capacity_ + kRecordGrowth;
    auto* bigger = static_cast<COMInitRecord*>(GlobalAlloc(GPTR, grown * sizeof(COMInitRecord)));
    if (bigger == nullptr) return false;
    memcpy(bigger, records_, capacity_ * sizeof(COMInitRecord));
    GlobalFree(records_);
    records_ = bigger;
    capacity_ = grown;
  }
  COMInitRecord& r = records_[depth_];
  r = COMInitRecord{};
  r.initResult = result;
  r.initTick = GetTickCount();
  r.initThread = threadId;
  ++depth_;
  return true;
}

bool COMWrapper::Uninitialize() {
  if (depth_ == 0 || records_ == nullptr) return false;
  COMInitRecord& top = records_[depth_ - 1];
  HRESULT noted = E_FAIL;
  if (SUCCEEDED(top.initResult) && top.uninitialised == 0) {
    top.uninitialised = 1;
    CoUninitialize();
    noted = S_OK;
  }
  return RecordUninitialize(GetCurrentThreadId(), noted);
}

bool COMWrapper::RecordUninitialize(DWORD threadId, HRESULT result) {
  if (depth_ == 0 || records_ == nullptr) return false;
  --depth_;
  COMInitRecord& r = records_[depth_];
  r.uninitTick = GetTickCount();
  r.uninitResult = result;
  r.uninitThread = threadId;
  return true;
}

COMInitSingleton::COMInitSingleton() {
  CreateLock();
  g_active = this;
}

COMInitSingleton::~COMInitSingleton() {
  g_active = nullptr;
  for (DWORD i = count_; i > 0; --i) delete table_[i - 1].wrapper;
  if (table_ != nullptr) GlobalFree(table_);
  table_ = nullptr;
  count_ = tableCapacity_ = 0;
  DeleteLock();
  // The base destructor frees the singleton's own record array.
}

bool COMInitSingleton::CreateLock() {
  if (lock_ != nullptr) return true;
  lock_ = static_cast<CRITICAL_SECTION*>(GlobalAlloc(GPTR, sizeof(CRITICAL_SECTION)));
  if (lock_ == nullptr) return false;
  InitializeCriticalSection(lock_);
  return true;
}

void COMInitSingleton::DeleteLock() {
  if (lock_ == nullptr) return;
  DeleteCriticalSection(lock_);
  GlobalFree(lock_);
  lock_ = nullptr;
}

COMInitSingleton::ThreadEntry* COMInitSingleton::FindOrAddThread(DWORD threadId) {
  if (lock_ == nullptr) return nullptr;
  __atomic_add_fetch(&busy_, 1, __ATOMIC_SEQ_CST);
  EnterCriticalSection(lock_);
  ThreadEntry* found = nullptr;
  for (DWORD i = count_; i > 0 && found == nullptr; --i)
    if (table_[i - 1].threadId == threadId) found = &table_[i - 1];
  if (found == nullptr) found = AddThread(threadId);
  __atomic_sub_fetch(&busy_, 1, __ATOMIC_SEQ_CST);
  LeaveCriticalSection(lock_);
  return found;
}

COMInitSingleton::ThreadEntry* COMInitSingleton::AddThread(DWORD threadId) {
  if (count_ + 1 >= tableCapacity_) {
    DWORD grown = tableCapacity_ + kThreadGrowth;
    auto* bigger = static_cast<ThreadEntry*>(GlobalAlloc(GPTR, grown * sizeof(ThreadEntry)));
    if (bigger == nullptr) return nullptr;
    if (table_ != nullptr) {
      memcpy(bigger, table_, count_ * sizeof(ThreadEntry));
      GlobalFree(table_);
    }
    table_ = bigger;
    tableCapacity_ = grown;
  }
  COMWrapper* wrapper = new (std::nothrow) COMWrapper();
  ThreadEntry& e = table_[count_++];
  e.threadId = threadId;
  e.useCount = 0;
  e.wrapper = wrapper;
  return &e;
}

namespace {
// Built at module load; destroyed at unload.
COMInitSingleton g_singleton;
}  // namespace

COMInitSingleton* GetComInitSingleton() { return g_active; }

COMWrapper* GetThreadComWrapper(DWORD threadId) {
  COMInitSingleton* s = g_active;
  if (s == nullptr) return nullptr;
  COMInitSingleton::ThreadEntry* e = s->FindOrAddThread(threadId);
  if (e != nullptr && e->wrapper != nullptr) {
    ++e->useCount;
    return e->wrapper;
  }
  return s;
}

ScopedThreadCom::ScopedThreadCom() : com_(GetThreadComWrapper(GetCurrentThreadId())) {
  if (!com_) return;
  result_ = com_->Initialize(COINIT_MULTITHREADED);
  if (FAILED(result_) && result_ != RPC_E_CHANGED_MODE) {
    com_->Uninitialize();
    result_ = com_->Initialize(COINIT_APARTMENTTHREADED);
  }
}

ScopedThreadCom::~ScopedThreadCom() {
  if (com_) com_->Uninitialize();
}
