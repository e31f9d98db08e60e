// Handle-based memory blocks with lock counts, alignment classes and an
// optional byte budget. A block's memory may move while it is unlocked; every
// memory object carries a stamp and a packed state word so that a stale or
// foreign object is refused with an error code instead of being used.
#pragma once
#include <list>

#include "win32/base.h"

enum : int {
  SMEM_OK = 0,
  SMEM_BLOCK_REFUSED = -100,
  SMEM_BLOCK_LOCKED = -102,
  SMEM_POOL_LIMIT = -103,
  SMEM_BLOCK_NO_MEMORY = -104,
  SMEM_OBJ_INVALID = -2900,
  SMEM_OBJ_NOT_LOCKED = -2901,
  SMEM_OBJ_LOCKED = -2902,
  SMEM_OBJ_ALREADY_ALLOCATED = -2903,
  SMEM_OBJ_NO_MEMORY = -2904,
  SMEM_OBJ_BAD_CLASS = -2905,
  SMEM_OBJ_HEAP_FAILED = -2907,
  SMEM_OBJ_NO_POINTER = -2909,
  SMEM_OBJ_HEAP_LOST = -2910,
};

class CSMemBlock;

class CSMemObject {
 public:
  static constexpr WORD kStamp = 0xABCD;
  static constexpr WORD kLockMask = 0x3FFF;
  static constexpr WORD kAllocated = 0x4000;
  static constexpr WORD kZeroSize = 0x8000;

  CSMemObject() = default;
  virtual int AllocateRaw(DWORD size) = 0;     // slot 0
  virtual int ReallocateRaw(DWORD size) = 0;   // slot 1
  virtual void* BlockPointer() = 0;            // slot 2
  virtual void OnUnlock() = 0;                 // slot 3
  virtual int FreeRaw() = 0;                   // slot 4
  virtual int ValidateRaw() = 0;               // slot 5
  virtual int UsableSize(DWORD* size) = 0;     // slot 6
  virtual ~CSMemObject();                      // slot 7

  WORD state = 0;
  WORD stamp = kStamp;
  CSMemBlock* owner = nullptr;
  DWORD alignmentClass = 0;
};

// Memory from the C run-time heap. The aligned block starts at the first
// multiple of the class's alignment at or after raw + sizeof(void*); the
// pointer-sized slot just before it names the owning object.
class CSMemObject32 : public CSMemObject {
 public:
  int AllocateRaw(DWORD size) override;
  int ReallocateRaw(DWORD size) override;
  void* BlockPointer() override;
  void OnUnlock() override {}
  int FreeRaw() override;
  int ValidateRaw() override;
  int UsableSize(DWORD* size) override;
  ~CSMemObject32() override;

  // Bytes a class adds to every allocation (back pointer plus alignment slack).
  static DWORD HeaderBytes(DWORD alignmentClass);
  static DWORD Alignment(DWORD alignmentClass);

  BYTE* raw = nullptr;
  DWORD rawSize = 0;
};

int MemObjectAllocate(CSMemObject* object, DWORD size, DWORD alignmentClass);
int MemObjectResize(CSMemObject* object, DWORD size, void* pool);
int MemObjectFree(CSMemObject* object);
int MemObjectLock(CSMemObject* object, void** pointer);
int MemObjectUnlock(CSMemObject* object);
int MemObjectCheckUnlocked(CSMemObject* object);
int MemObjectValidate(CSMemObject* object);
int CreateMemObject32(CSMemObject** object);

struct CSMemPool {
  bool unlimited = false;
  DWORD limit = 0;
  DWORD inUse = 0;
  std::list<CSMemBlock*> blocks;
};

class CSMemBlock {
 public:
  static constexpr DWORD kZeroFill = 0x01;

  explicit CSMemBlock(DWORD size);
  virtual int Allocate(DWORD size, DWORD flags, DWORD reserved1 = 0, DWORD reserved2 = 0);  // slot 0
  virtual int Free();                                                                     // slot 1
  virtual CSMemPool* GetPool();                                                           // slot 2
  virtual DWORD GetSize();                                                                // slot 3
  virtual void* Lock();                                                                   // slot 4
  // (out start, size1, out field1, size2, out field2, ..., 0)
  virtual void LockFields(void** start, DWORD firstSize, void** firstField, ...);         // slot 5
  virtual int Resize(DWORD size, DWORD flags);                                            // slot 6
  virtual void Fill(BYTE value);                                                          // slot 7
  // True when no lock remains; false when the unlock was refused.
  virtual bool Unlock();                                                                  // slot 8
  virtual bool IsValid();                                                                 // slot 9
  virtual ~CSMemBlock();

  // A block placed inside memory of its own memory object.
  static void* operator new(size_t size);
  static void operator delete(void* p);
  void DeleteSelf();

  CSMemObject* memObject() const { return memObject_; }
  void SetPool(CSMemPool* pool);

 private:
  static DWORD ClassFromFlags(DWORD flags);
  CSMemObject* memObject_ = nullptr;
  CSMemPool* pool_ = nullptr;
  DWORD size_ = 0;
  DWORD flags_ = 0;
};
