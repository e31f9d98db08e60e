#include "foundation/smem.h"

#include <malloc.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

bool StateValid(const CSMemObject* o) {
  if (!o || o->stamp != CSMemObject::kStamp) return false;
  WORD s = o->state;
  bool alloc = s & CSMemObject::kAllocated;
  bool zero = s & CSMemObject::kZeroSize;
  if (alloc && zero) return false;
  if (!alloc && !zero && (s & CSMemObject::kLockMask)) return false;
  return true;
}

WORD LockCount(const CSMemObject* o) { return o->state & CSMemObject::kLockMask; }

}  // namespace

CSMemObject::~CSMemObject() {
  state = 0;
  stamp = 0;
  owner = nullptr;
  alignmentClass = 0;
}

DWORD CSMemObject32::Alignment(DWORD cls) {
  static const DWORD kAlign[6] = {0, 1, 2, 4, 8, 64};
  return cls <= 5 ? kAlign[cls] : 0;
}

DWORD CSMemObject32::HeaderBytes(DWORD cls) {
  DWORD a = Alignment(cls);
  return DWORD(sizeof(void*)) + (a > 1 ? a - 1 : 0);
}

void* CSMemObject32::BlockPointer() {
  if (!raw) return nullptr;
  uintptr_t start = reinterpret_cast<uintptr_t>(raw) + sizeof(void*);
  DWORD a = Alignment(alignmentClass);
  if (a > 1) start = (start + a - 1) / a * a;
  return reinterpret_cast<void*>(start);
}

int CSMemObject32::AllocateRaw(DWORD size) {
  DWORD total = size + HeaderBytes(alignmentClass);
  BYTE* p = static_cast<BYTE*>(std::malloc(total));
  if (!p) return SMEM_OBJ_HEAP_FAILED;
  raw = p;
  rawSize = total;
  CSMemObject* self = this;
  std::memcpy(static_cast<BYTE*>(BlockPointer()) - sizeof(void*), &self, sizeof(void*));
  return SMEM_OK;
}

int CSMemObject32::ReallocateRaw(DWORD size) {
  if (!raw) return SMEM_OBJ_NO_MEMORY;
  size_t oldOffset = static_cast<BYTE*>(BlockPointer()) - raw;
  DWORD oldSize = rawSize - HeaderBytes(alignmentClass);
  DWORD total = size + HeaderBytes(alignmentClass);
  BYTE* p = static_cast<BYTE*>(std::realloc(raw, total));
  if (!p) return SMEM_OBJ_HEAP_FAILED;  // the old block stays valid
  raw = p;
  rawSize = total;
  size_t newOffset = static_cast<BYTE*>(BlockPointer()) - raw;
  if (newOffset != oldOffset) {
    DWORD keep = oldSize < size ? oldSize : size;
    std::memmove(raw + newOffset - sizeof(void*), raw + oldOffset - sizeof(void*), keep + sizeof(void*));
  }
  return SMEM_OK;
}

int CSMemObject32::FreeRaw() {
  std::free(raw);
  raw = nullptr;
  rawSize = 0;
  return SMEM_OK;
}

int CSMemObject32::ValidateRaw() {
  if (!raw) return SMEM_OK;
  return malloc_usable_size(raw) >= rawSize ? SMEM_OK : SMEM_OBJ_HEAP_LOST;
}

int CSMemObject32::UsableSize(DWORD* size) {
  *size = raw ? rawSize - HeaderBytes(alignmentClass) : 0;
  return SMEM_OK;
}

CSMemObject32::~CSMemObject32() {
  if (raw) FreeRaw();
}

int MemObjectAllocate(CSMemObject* o, DWORD size, DWORD cls) {
  if (!StateValid(o)) return SMEM_OBJ_INVALID;
  if (o->state & (CSMemObject::kAllocated | CSMemObject::kZeroSize)) return SMEM_OBJ_ALREADY_ALLOCATED;
  if (cls > 5) return SMEM_OBJ_BAD_CLASS;
  DWORD previous = o->alignmentClass;
  o->alignmentClass = cls;
  if (size == 0) {
    o->state |= CSMemObject::kZeroSize;
    return SMEM_OK;
  }
  int rc = o->AllocateRaw(size);
  if (rc != SMEM_OK) {
    o->alignmentClass = previous;
    return rc;
  }
  o->state |= CSMemObject::kAllocated;
  return SMEM_OK;
}

int MemObjectResize(CSMemObject* o, DWORD size, void*) {
  if (!StateValid(o)) return SMEM_OBJ_INVALID;
  if (LockCount(o)) return SMEM_OBJ_LOCKED;
  if (o->alignmentClass > 5) return SMEM_OBJ_BAD_CLASS;
  if (o->state & CSMemObject::kAllocated) {
    if (size == 0) {
      int rc = o->FreeRaw();
      if (rc != SMEM_OK) return rc;
      o->state = CSMemObject::kZeroSize;
      return SMEM_OK;
    }
    return o->ReallocateRaw(size);
  }
  if (size == 0) {
    o->state |= CSMemObject::kZeroSize;
    return SMEM_OK;
  }
  int rc = o->AllocateRaw(size);
  if (rc != SMEM_OK) return rc;
  o->state = CSMemObject::kAllocated;
  return SMEM_OK;
}

int MemObjectFree(CSMemObject* o) {
  if (!StateValid(o)) return SMEM_OBJ_INVALID;
  if (LockCount(o)) return SMEM_OBJ_LOCKED;
  if (o->state & CSMemObject::kZeroSize) {
    o->state &= ~CSMemObject::kZeroSize;
    return SMEM_OK;
  }
  if (!(o->state & CSMemObject::kAllocated)) return SMEM_OBJ_NO_MEMORY;
  int rc = o->FreeRaw();
  if (rc == SMEM_OK) o->state &= ~CSMemObject::kAllocated;
  return rc;
}

int MemObjectLock(CSMemObject* o, void** pointer) {
  if (!StateValid(o)) return SMEM_OBJ_INVALID;
  if (LockCount(o) == CSMemObject::kLockMask) return SMEM_OBJ_LOCKED;
  if (o->state & CSMemObject::kZeroSize) {
    *pointer = &o->stamp;  // non-null, never to be written
    o->state++;
    return SMEM_OK;
  }
  if (!(o->state & CSMemObject::kAllocated)) return SMEM_OBJ_NO_MEMORY;
  void* p = o->BlockPointer();
  if (!p) return SMEM_OBJ_NO_POINTER;
  *pointer = p;
  o->state++;
  return SMEM_OK;
}

int MemObjectUnlock(CSMemObject* o) {
  if (!StateValid(o)) return SMEM_OBJ_INVALID;
  if (LockCount(o) == 0) return SMEM_OBJ_NOT_LOCKED;
  o->state--;
  o->OnUnlock();
  return SMEM_OK;
}

int MemObjectCheckUnlocked(CSMemObject* o) {
  if (!StateValid(o)) return SMEM_OBJ_INVALID;
  return LockCount(o) ? SMEM_OBJ_LOCKED : SMEM_OK;
}

int MemObjectValidate(CSMemObject* o) {
  if (!StateValid(o)) return SMEM_OBJ_INVALID;
  return (o->state & CSMemObject::kAllocated) ? o->ValidateRaw() : SMEM_OK;
}

int CreateMemObject32(CSMemObject** object) {
  auto* o = new (std::nothrow) CSMemObject32;
  if (!o) return SMEM_OBJ_HEAP_FAILED;
  int rc = MemObjectAllocate(o, 28, 0);
  if (rc != SMEM_OK) {
    delete o;
    return rc;
  }
  *object = o;
  return SMEM_OK;
}

// ---- CSMemBlock ----

DWORD CSMemBlock::ClassFromFlags(DWORD flags) {
  switch (flags & 0x4E) {
    case 0x02: return 2;
    case 0x04: return 3;
    case 0x08: return 4;
    case 0x40: return 5;
    default: return 1;
  }
}

CSMemBlock::CSMemBlock(DWORD size) {
  memObject_ = new CSMemObject32;
  memObject_->owner = this;
  Allocate(size, 0x05);
}

void CSMemBlock::SetPool(CSMemPool* pool) {
  if (pool_) pool_->blocks.remove(this);
  pool_ = pool;
  if (pool_) pool_->blocks.push_back(this);
}

int CSMemBlock::Allocate(DWORD size, DWORD flags, DWORD, DWORD) {
  flags_ = flags;
  if (size == 0 || size_ != 0) return SMEM_BLOCK_REFUSED;
  if (pool_) {
    if (!pool_->unlimited && pool_->inUse + size > pool_->limit) return SMEM_POOL_LIMIT;
    pool_->inUse += size;
  }
  if (MemObjectAllocate(memObject_, size, ClassFromFlags(flags)) != SMEM_OK) {
    if (pool_) pool_->inUse -= size;
    return SMEM_BLOCK_REFUSED;
  }
  size_ = size;
  if (flags & kZeroFill) Fill(0);
  return SMEM_OK;
}

int CSMemBlock::Free() {
  if (size_ == 0) return SMEM_BLOCK_NO_MEMORY;
  if (MemObjectCheckUnlocked(memObject_) != SMEM_OK) return SMEM_BLOCK_LOCKED;
  MemObjectFree(memObject_);
  if (pool_) pool_->inUse -= size_;
  size_ = 0;
  return SMEM_OK;
}

CSMemPool* CSMemBlock::GetPool() { return pool_; }
DWORD CSMemBlock::GetSize() { return size_; }

void* CSMemBlock::Lock() {
  if (size_ == 0) return nullptr;
  void* p = nullptr;
  return MemObjectLock(memObject_, &p) == SMEM_OK ? p : nullptr;
}

void CSMemBlock::LockFields(void** start, DWORD firstSize, void** firstField, ...) {
  if (start) *start = nullptr;
  if (firstField) *firstField = nullptr;
  if (size_ == 0) return;
  BYTE* base = static_cast<BYTE*>(Lock());
  if (!base) return;
  if (start) *start = base;
  if (firstField) *firstField = base;
  DWORD offset = firstSize;
  va_list ap;
  va_start(ap, firstField);
  for (;;) {
    DWORD size = va_arg(ap, DWORD);
    if (size == 0) break;
    void** field = va_arg(ap, void**);
    if (field) *field = base + offset;
    offset += size;
  }
  va_end(ap);
}

int CSMemBlock::Resize(DWORD size, DWORD flags) {
  if (size == 0) return SMEM_BLOCK_REFUSED;
  if (size_ == 0) return Allocate(size, flags);
  if (MemObjectCheckUnlocked(memObject_) != SMEM_OK) return SMEM_BLOCK_LOCKED;
  LONGLONG delta = LONGLONG(size) - LONGLONG(size_);
  if (pool_) {
    if (delta > 0 && !pool_->unlimited && pool_->inUse + delta > pool_->limit) return SMEM_POOL_LIMIT;
    pool_->inUse = DWORD(LONGLONG(pool_->inUse) + delta);
  }
  if (MemObjectResize(memObject_, size, pool_) != SMEM_OK) {
    if (pool_) pool_->inUse = DWORD(LONGLONG(pool_->inUse) - delta);
    return SMEM_BLOCK_REFUSED;
  }
  DWORD oldSize = size_;
  size_ = size;
  if (size > oldSize && (flags_ & kZeroFill)) {
    BYTE* p = static_cast<BYTE*>(Lock());
    if (p) {
      std::memset(p + oldSize, 0, size - oldSize);
      Unlock();
    }
  }
  return SMEM_OK;
}

void CSMemBlock::Fill(BYTE value) {
  if (size_ == 0) return;
  void* p = Lock();
  if (!p) return;
  std::memset(p, value, size_);
  Unlock();
}

bool CSMemBlock::Unlock() {
  if (size_ == 0) return true;
  // A refused unlock (no lock held, damaged object) is a failure, not success.
  if (MemObjectUnlock(memObject_) != SMEM_OK) return false;
  return MemObjectCheckUnlocked(memObject_) == SMEM_OK;
}

bool CSMemBlock::IsValid() { return size_ != 0 && MemObjectValidate(memObject_) == SMEM_OK; }

CSMemBlock::~CSMemBlock() {
  if (size_ != 0 && MemObjectCheckUnlocked(memObject_) == SMEM_OK) Free();
  SetPool(nullptr);
  delete memObject_;
  memObject_ = nullptr;
}

// Placed blocks: the first pointer-sized slot of the object's memory names
// the object, and the block lives 8 bytes further on (16 on 64-bit builds,
// keeping the block pointer-aligned).
namespace {
constexpr size_t kPlacedOffset = sizeof(void*) == 8 ? 16 : 8;
}

void* CSMemBlock::operator new(size_t size) {
  CSMemObject* object = new CSMemObject32;
  if (MemObjectAllocate(object, DWORD(size + kPlacedOffset), 0) != SMEM_OK) {
    delete object;
    throw std::bad_alloc();
  }
  void* p = nullptr;
  if (MemObjectLock(object, &p) != SMEM_OK) {
    delete object;
    throw std::bad_alloc();
  }
  std::memcpy(p, &object, sizeof(object));
  return static_cast<BYTE*>(p) + kPlacedOffset;
}

void CSMemBlock::operator delete(void* p) {
  if (!p) return;
  CSMemObject* object = nullptr;
  std::memcpy(&object, static_cast<BYTE*>(p) - kPlacedOffset, sizeof(object));
  MemObjectUnlock(object);
  MemObjectFree(object);
  if (MemObjectValidate(object) != SMEM_OBJ_INVALID) delete object;
}

void CSMemBlock::DeleteSelf() { delete this; }
