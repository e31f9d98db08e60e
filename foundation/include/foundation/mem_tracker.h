// The module's tracked allocator and its collector (the leak report).
//
// Every module holds its own copy: settings, block list, counter, collector.
// The allocation operators reach this module's AllocateTracked/AllocatePlain
// through the platform's hook table (platform/alloc.h). With tracking on
// (HKLM "SOFTWARE\Morvane-Tessaly\tovsib17" TrackMemoryAllocation), every
// block carries a 456-byte header, the same bytes as one record of the .mlk
// leak file, and guard bytes or guard pages depending on the mode.
//
// All bookkeeping uses malloc/free directly, never the operators.
#pragma once
#include <cstddef>

#include "win32/base.h"
#include "win32/threads.h"

namespace memtrack {

constexpr DWORD kHeaderSize = 456;
constexpr DWORD kGuardSize = 384;
constexpr BYTE kGuardByte = 0xD0;
constexpr BYTE kMarker = 0xAA;
// Kept in front of each header, outside the record: the real (64-bit) list
// links and addresses, which the record's 32-bit fields can only hint at.
constexpr DWORD kLinkSize = 32;

// Field offsets of the header / .mlk record.
enum HeaderOffset : DWORD {
  kOffMarker = 0,
  kOffPrev = 4,
  kOffNext = 8,
  kOffId = 12,
  kOffSize = 16,
  kOffKind = 20,
  kOffCallSite = 24,
  kOffReleasedAfterTeardown = 40,
  kOffUserPointer = 44,
  kOffRawAddress = 48,
  kOffMethod = 52,
  kOffUnderrun = 56,
  kOffOverrun = 57,
  kOffTrailingLength = 60,
  kOffTrailingAddress = 64,
  kOffLeadingLength = 68,
  kOffLeadingGuard = 72,
};

enum AllocationMethod : DWORD { kMethodHeap = 0, kMethodCrt = 1, kMethodPages = 2 };
enum RecordKind { kRecordLeak = 0, kRecordAccessViolation = 1, kRecordInUse = 2 };

DWORD GetField32(const BYTE* header, DWORD offset);
ULONGLONG GetField64(const BYTE* header, DWORD offset);

}  // namespace memtrack

typedef void* (*JXAllocateFn)(DWORD size, int kind, ULONGLONG callSite, DWORD* id);
typedef bool (*JXReleaseFn)(void** slot, int kind);

struct MemoryTrackingSettings {
  int mode = -1;  // -1 not configured, 0 off, 1..4 tracking modes
  HANDLE heap = nullptr;
  char logLocation[260] = {};
  DWORD failSize = 0;
};

// The module's settings (read by ReadMemoryTrackingSettings).
MemoryTrackingSettings& TrackingSettings();
// Reads the settings while the mode is -1; true when tracking is on (1..4).
bool ReadMemoryTrackingSettings();

void* AllocatePlain(DWORD size, int kind, ULONGLONG callSite, DWORD* id);
bool FreePlain(void** slot, int kind);
void* AllocateTracked(DWORD size, int kind, ULONGLONG callSite, DWORD* id);
bool FreeTracked(void** slot, int kind);
JXAllocateFn ResolveAllocator();
JXReleaseFn ResolveDeallocator();

class JXMemBlock {
 public:
  JXMemBlock() = default;
  virtual DWORD GetAllocationId();
  virtual DWORD GetUserSize();
  virtual void* AllocateAt(DWORD size, DWORD callSiteLow, DWORD callSiteHigh, HANDLE heap);
  virtual void* Allocate(DWORD size, HANDLE heap);
  virtual void Release(void* userPointer);
  virtual void Reset();
  virtual void* GetUserPointer();
  virtual BYTE* HeaderFromUserPointer(void* pointer);
  virtual BYTE* GetHeader();
  virtual ~JXMemBlock() = default;

 protected:
  // Writes the header of a new block around `user` made from `raw`.
  void* Finish(BYTE* raw, BYTE* user, DWORD size, DWORD method, DWORD trailingLength);
  BYTE* header_ = nullptr;
};

// Mode 2: committed pages between two no-access pages.
class JXMemBlockVirtualAlloc : public JXMemBlock {
 public:
  void* Allocate(DWORD size, HANDLE heap) override;
};

// A new block object for the mode (malloc'ed; DestroyMemBlock frees it).
JXMemBlock* CreateMemBlock();
void DestroyMemBlock(JXMemBlock* block);
void CheckGuardBytes(BYTE* header);
void DumpActiveAllocations();

// Symbol look-up for the record lines, from the module's dynamic symbols.
class CDbgHelp {
 public:
  CDbgHelp();
  virtual ~CDbgHelp();
  bool Initialize();
  // function (260), file (260), line; true when all three were found.
  bool LookupAddress(ULONGLONG address, char* function, char* file, DWORD* line);
  // Extends the search path with the symbol-server element of the build
  // (TOV_SYMBOL_SERVER_ELEMENT); false when that element is empty.
  bool AppendSymbolServerPath();
  static const char* SearchPath();
};

class JXMemCollector {
 public:
  JXMemCollector();
  virtual ~JXMemCollector();
  static JXMemCollector* Active();
};

void ReportBlock(BYTE* header, int kind);
// A malloc'ed record line (free it), or null when it does not fit 1024 bytes.
char* FormatBlockRecord(const char* modulePath, BYTE* header, int kind);
bool OpenLeakReportFiles(const char* modulePath);
void RecordLeakedModule(const char* logPath);
void DebugOutputText(const char* text, size_t length);
void DebugPrintf(DWORD flags, const char* format, ...);

class CriticalSectionWrapper {
 public:
  CriticalSectionWrapper();
  virtual ~CriticalSectionWrapper();
  void Enter();
  void Leave();

 private:
  CRITICAL_SECTION section_;
  int useCount_ = 0;
};

// The module's allocation counter (the id given last).
DWORD LastAllocationId();
