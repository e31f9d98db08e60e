/*
 * Routes the module's allocations through a pair of hooks that settle, on first use, on a plain or
 * a tracked allocator according to registry settings. A tracked block carries links and a header
 * in front of the user memory and is joined to one shared list until it is released. Releasing it
 * takes it off the list, checks its guard bytes and frees it in the way it was obtained. When the
 * static collector is destroyed, the blocks still listed are reported as leaks to the debugger and
 * to a pair of files, and later releases are reported one by one.
 */
#include "foundation/mem_tracker.h"

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/byte_codec.h"
#include "platform/alloc.h"
#include "platform/root.h"
#include "win32/files.h"
#include "win32/memory.h"
#include "win32/modules.h"
#include "win32/registry.h"
#include "win32/strings.h"
#include "win32/system.h"

#ifndef TOV_SYMBOL_SERVER_ELEMENT
// A local symbol cache only: nothing on the network is named by default.
#define TOV_SYMBOL_SERVER_ELEMENT "srv*C:\\Symbols"
#endif

using namespace memtrack;

namespace {

const char16_t kTrackingKey[] = u"SOFTWARE\\Morvane-Tessaly\\tovsib17";

// Full-width pointers kept just in front of the header. The header has only 32-bit slots for
// addresses, so walking the list and freeing memory must go through these, not through the
// header's copies.
struct Links {
  BYTE* prev;
  BYTE* next;
  BYTE* user;
  BYTE* raw;
};

Links* LinksOf(BYTE* header) { return reinterpret_cast<Links*>(header - kLinkSize); }

// Stores the value low byte first, whatever the alignment of the target: 0x12345678 becomes 78 56
// 34 12. The header goes to the .mlk file as raw bytes, so this order is also the file's order.
void Put32(BYTE* h, DWORD off, DWORD v) {
  h[off] = static_cast<BYTE>(v);
  h[off + 1] = static_cast<BYTE>(v >> 8);
  h[off + 2] = static_cast<BYTE>(v >> 16);
  h[off + 3] = static_cast<BYTE>(v >> 24);
}
void Put64(BYTE* h, DWORD off, ULONGLONG v) {
  Put32(h, off, static_cast<DWORD>(v));
  Put32(h, off + 4, static_cast<DWORD>(v >> 32));
}
DWORD Low32(const void* p) { return static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(p)); }

// ---- module-wide state ----
MemoryTrackingSettings g_settings;
DWORD g_counter = 0;
// These two flags let the first failed heap or page allocation dump the list, while later failures
// stay quiet.
bool g_heapFailureReported = false;
bool g_pageFailureReported = false;
// -1 means that the debugger has not been asked about yet; DebuggerSeen replaces it with 0 or 1.
int g_debuggerPresent = -1;
// 1 stands for "not asked yet", as no real page has that size.
DWORD g_pageSize = 1;

BYTE* g_head = nullptr;
BYTE* g_tail = nullptr;

CRITICAL_SECTION g_listLock;
bool g_lockCreated = false;
// True outside the collector's lifetime. While it is true, FreeTracked reports each block it
// releases, because the collector's own report has already been made.
bool g_tornDown = true;
bool g_afterTeardownBanner = false;
// Set while the collector lives. It also decides whether the list is locked: once it is null the
// critical section has been deleted, so the list is then changed without it.
JXMemCollector* g_active = nullptr;
CDbgHelp* g_dbgHelp = nullptr;
bool g_symbolsOpen = false;
char g_searchPath[1024] = ".";
char* g_processPath = nullptr;
char g_ownModulePath[512] = {};
char* g_cachedModulePath = nullptr;
// Both files are opened by the first report and stay open until the list is empty, so that one
// run's records gather in one pair of files.
HANDLE g_mlk = nullptr;
HANDLE g_log = nullptr;

JXAllocateFn g_allocate = nullptr;
JXReleaseFn g_release = nullptr;

// Allocations made while the tracker itself runs (platform calls that come
// back into this module) take the ordinary path, so tracking never recurses.
thread_local int t_inTracker = 0;
// A count and not a flag, because scopes nest: ReportBlock called from FreeTracked raises it to 2,
// and dropping back to 1 keeps the outer scope in force.
struct TrackerScope {
  TrackerScope() { ++t_inTracker; }
  ~TrackerScope() { --t_inTracker; }
};

void Banner(const char* text) {
  OutputDebugStringA("\r\n");
  OutputDebugStringA("****!!!!****!!!!****!!!!****");
  OutputDebugStringA(text);
  OutputDebugStringA("****!!!!****!!!!****!!!!****");
  OutputDebugStringA("\r\n");
}

// The collector's destructor deletes the lock and clears the flag, so a later call here builds a
// new one instead of entering a deleted section.
void EnsureLock() {
  if (!g_lockCreated) {
    InitializeCriticalSection(&g_listLock);
    g_lockCreated = true;
  }
}

// A failed open leaves INVALID_HANDLE_VALUE, which must not be closed. Setting both handles to
// null makes the next report open new files.
void CloseReportFiles() {
  if (g_mlk != nullptr && g_mlk != INVALID_HANDLE_VALUE) CloseHandle(g_mlk);
  if (g_log != nullptr && g_log != INVALID_HANDLE_VALUE) CloseHandle(g_log);
  g_mlk = g_log = nullptr;
}

bool DebuggerSeen() {
  if (g_debuggerPresent < 0) g_debuggerPresent = IsDebuggerPresent() ? 1 : 0;
  return g_debuggerPresent == 1;
}

void WriteAll(HANDLE file, const void* data, DWORD size) {
  if (file == nullptr || file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, data, size, &written, nullptr);
}

const char* FileNamePart(const char* path) {
  const char* slash = strrchr(path, '\\');
  return slash ? slash + 1 : path;
}

// Joins the two neighbours, or moves the head or tail where there is none: taking B out of A, B, C
// leaves A and C pointing at each other. The user and raw pointers are kept, since FreeTracked
// still needs them afterwards. While a collector is active the caller must hold the list lock.
void Unlink(BYTE* header) {
  Links* l = LinksOf(header);
  if (l->prev) {
    LinksOf(l->prev)->next = l->next;
    // The header's 32-bit copy has to change together with the full pointer, or the dumped header
    // would name a block that is no longer its neighbour.
    Put32(l->prev, kOffNext, Low32(l->next));
  } else {
    g_head = l->next;
  }
  if (l->next) {
    LinksOf(l->next)->prev = l->prev;
    Put32(l->next, kOffPrev, Low32(l->prev));
  } else {
    g_tail = l->prev;
  }
  l->prev = l->next = nullptr;
  Put32(header, kOffPrev, 0);
  Put32(header, kOffNext, 0);
}

// New blocks go to the tail, so a walk from the head meets them in the order in which they were
// linked. The locking rule is the same as for Unlink.
void Append(BYTE* header) {
  Links* l = LinksOf(header);
  l->prev = g_tail;
  l->next = nullptr;
  Put32(header, kOffPrev, Low32(g_tail));
  Put32(header, kOffNext, 0);
  if (g_tail) {
    LinksOf(g_tail)->next = header;
    Put32(g_tail, kOffNext, Low32(header));
  } else {
    g_head = header;
  }
  g_tail = header;
}

JXMemCollector& EnsureCollector();

// Compares load addresses: the site belongs to this module if dladdr finds the same base for it as
// for EnsureCollector, a function known to live here.
bool InOwnModule(ULONGLONG address) {
  Dl_info site{}, own{};
  return dladdr(reinterpret_cast<void*>(static_cast<std::uintptr_t>(address)), &site) != 0 &&
         dladdr(reinterpret_cast<void*>(&EnsureCollector), &own) != 0 && site.dli_fbase == own.dli_fbase;
}

// The full path of the module that holds `address` (GetModuleFileNameA form).
// Blocks of this module use the path recorded at construction, so that the
// report made while the module unloads does not ask the loader about it.
bool ModulePathOf(ULONGLONG address, char* out, DWORD size) {
  if (InOwnModule(address) && g_ownModulePath[0] != 0) {
    strncpy(out, g_ownModulePath, size - 1);
    out[size - 1] = 0;
    return true;
  }
  HMODULE module = nullptr;
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCSTR>(static_cast<std::uintptr_t>(address)), &module) ||
      module == nullptr)
    return false;
  // A return value equal to the buffer size means that the path was cut, so it counts as a
  // failure. With 520 bytes, the longest accepted path has 519 characters.
  DWORD n = GetModuleFileNameA(module, out, size);
  return n > 0 && n < size;
}

// Built on the first call, which comes from one of the two resolvers, and destroyed with the
// module's other static objects; that destruction produces the leak report.
JXMemCollector& EnsureCollector() {
  static JXMemCollector collector;
  return collector;
}

}  // namespace

namespace memtrack {
DWORD GetField32(const BYTE* h, DWORD off) {
  return DwordAt(h + off);
}
// Reverses Put64: the low half lies at off and the high half four bytes on.
ULONGLONG GetField64(const BYTE* h, DWORD off) {
  return static_cast<ULONGLONG>(GetField32(h, off)) | (static_cast<ULONGLONG>(GetField32(h, off + 4)) << 32);
}
}  // namespace memtrack

MemoryTrackingSettings& TrackingSettings() { return g_settings; }
DWORD LastAllocationId() { return __atomic_load_n(&g_counter, __ATOMIC_SEQ_CST); }

// A mode of -1 means that the settings have not been read. If the key cannot be opened the mode
// stays -1 and the next call tries again; once it has been opened, the answer is fixed for the
// life of the process.
bool ReadMemoryTrackingSettings() {
  if (g_settings.mode != -1) return g_settings.mode > 0;
  // Without a machine there is no key to read (a process that starts before
  // its system root is chosen).
  if (platform::SystemRoot().empty()) return false;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kTrackingKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  g_settings.mode = 0;
  DWORD value = 0, type = 0, size = sizeof(value);
  if (RegQueryValueExW(key, u"TrackMemoryAllocation", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
          ERROR_SUCCESS &&
      value != 0) {
    // 1 uses the process heap, 2 separate pages, 3 the process heap with guard bytes, 4 malloc
    // with guard bytes. Another non-zero value, such as 7, is taken as 1.
    if (value == 2) {
      g_settings.mode = 2;
    } else if (value == 3) {
      g_settings.mode = 3;
    } else if (value == 4) {
      g_settings.mode = 4;
    } else {
      g_settings.mode = 1;
    }
    // The log location, narrow or wide.
    BYTE raw[260] = {};
    memset(g_settings.logLocation, 0, sizeof(g_settings.logLocation));
    // Two bytes of the zeroed buffer are held back, so that a narrow or a wide string ends in a
    // terminator even when the value fills the rest.
    size = sizeof(raw) - 2;
    if (RegQueryValueExA(key, "TrackMemoryLogLocation", nullptr, &type, raw, &size) == ERROR_SUCCESS) {
      char text[260] = {};
      if (type == REG_SZ || type == REG_EXPAND_SZ) {
        memcpy(text, raw, size < 259 ? size : 259);
      } else {
        char16_t wide[131] = {};
        memcpy(wide, raw, size < 260 ? size : 260);
        // Tells wide text from narrow by a zero among the first two bytes. "C:" is 43 00 3A 00
        // when wide and gets converted, but 43 3A when narrow and is copied as it stands.
        if (raw[0] == 0 || raw[1] == 0)
          WideCharToMultiByte(CP_ACP, WC_COMPOSITECHECK, wide, -1, text, 259, nullptr, nullptr);
        else
          memcpy(text, raw, 259);
      }
      // The cap of 258 leaves space for a closing backslash and the terminator within 260 bytes.
      // File names are later appended directly to this text, so the backslash has to be there.
      size_t len = strnlen(text, 258);
      if (len > 0) {
        memcpy(g_settings.logLocation, text, len);
        if (g_settings.logLocation[len - 1] != '\\') g_settings.logLocation[len++] = '\\';
        g_settings.logLocation[len] = 0;
        // An existing directory is accepted, because only a missing parent path leads to the
        // temporary directory. If that cannot be found either, the location stays empty and
        // OpenLeakReportFiles asks for it again.
        if (strstr(g_settings.logLocation, "%s") == nullptr &&
            !CreateDirectoryA(g_settings.logLocation, nullptr) && GetLastError() == ERROR_PATH_NOT_FOUND) {
          if (GetTempPathA(259, g_settings.logLocation) == 0) g_settings.logLocation[0] = 0;
        }
      }
    }
    DWORD fail = 0;
    size = sizeof(fail);
    if (RegQueryValueExW(key, u"TrackMemoryFailSize", nullptr, &type, reinterpret_cast<BYTE*>(&fail), &size) ==
            ERROR_SUCCESS &&
        fail != 0)
      g_settings.failSize = fail;
  }
  RegCloseKey(key);
  // Blocks of modes 1 and 3 are allocated from this heap and given back to it by FreeTracked, so
  // it must not change while such blocks are alive.
  if ((g_settings.mode == 1 || g_settings.mode == 3) && g_settings.heap == nullptr) g_settings.heap = GetProcessHeap();
  return g_settings.mode > 0;
}

// ---- plain allocator ----
void* AllocatePlain(DWORD size, int kind, ULONGLONG, DWORD* id) {
  if (id) *id = 0;
  // A block of 0 bytes is still a unique block: `new T[0]` must not be null.
  return platform::OrdinaryNew(size, kind);
}

bool FreePlain(void** slot, int kind) {
  if (slot != nullptr && *slot != nullptr) {
    platform::OrdinaryDelete(*slot, kind);
    *slot = nullptr;
  }
  return true;
}

// ---- block objects ----
DWORD JXMemBlock::GetAllocationId() { return header_ ? GetField32(header_, kOffId) : 0; }
DWORD JXMemBlock::GetUserSize() { return header_ ? GetField32(header_, kOffSize) : 0; }
void* JXMemBlock::GetUserPointer() { return header_ ? LinksOf(header_)->user : nullptr; }
BYTE* JXMemBlock::GetHeader() { return header_; }

// The call site is stored after Allocate returns, because Finish clears that field.
void* JXMemBlock::AllocateAt(DWORD size, DWORD callSiteLow, DWORD callSiteHigh, HANDLE heap) {
  void* user = Allocate(size, heap);
  if (user != nullptr) Put64(header_, kOffCallSite, (static_cast<ULONGLONG>(callSiteHigh) << 32) | callSiteLow);
  return user;
}

// Fills in the header and links around memory that is already placed. The caller must have left
// kHeaderSize plus kLinkSize bytes in front of user and trailingLength bytes after its size. A
// trailingLength of 0 marks a block without guards, which CheckGuardBytes then skips. The kind
// stays 0 until AllocateTracked sets it.
void* JXMemBlock::Finish(BYTE* raw, BYTE* user, DWORD size, DWORD method, DWORD trailingLength) {
  header_ = user - kHeaderSize;
  // Only the documented fields are written; reserved bytes keep what was there.
  header_[kOffMarker] = kMarker;
  Put32(header_, kOffPrev, 0);
  Put32(header_, kOffNext, 0);
  // The atomic add gives each block its own id even when threads allocate at once, as this runs
  // outside the list lock.
  Put32(header_, kOffId, __atomic_add_fetch(&g_counter, 1, __ATOMIC_SEQ_CST));
  Put32(header_, kOffSize, size);
  Put32(header_, kOffKind, 0);
  Put64(header_, kOffCallSite, 0);
  header_[kOffReleasedAfterTeardown] = 0;
  Put32(header_, kOffUserPointer, Low32(user));
  Put32(header_, kOffRawAddress, Low32(raw));
  Put32(header_, kOffMethod, method);
  header_[kOffUnderrun] = 0;
  header_[kOffOverrun] = 0;
  Put32(header_, kOffTrailingLength, trailingLength);
  Put32(header_, kOffTrailingAddress, trailingLength ? Low32(user + size) : 0);
  Put32(header_, kOffLeadingLength, kGuardSize);
  if (trailingLength) {
    memset(header_ + kOffLeadingGuard, kGuardByte, kGuardSize);
    memset(user + size, kGuardByte, trailingLength);
  }
  Links* l = LinksOf(header_);
  l->prev = l->next = nullptr;
  l->user = user;
  l->raw = raw;
  return user;
}

void* JXMemBlock::Allocate(DWORD size, HANDLE heap) {
  int mode = g_settings.mode;
  bool guarded = mode == 3 || mode == 4;
  // The 16 bytes added at the end make up for the up to 15 bytes lost below when the user address
  // is rounded down, so the header and links still fit in front.
  size_t rawSize = ((static_cast<size_t>(size) + kHeaderSize + kLinkSize + (guarded ? kGuardSize : 0) + 15) & ~size_t{15}) + 16;
  BYTE* raw;
  DWORD method;
  // Without a heap, modes 1 and 3 fall back to malloc. The method is recorded in the block because
  // release must use the matching call.
  if ((mode == 1 || mode == 3) && heap != nullptr) {
    raw = static_cast<BYTE*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, rawSize));
    method = kMethodHeap;
  } else {
    raw = static_cast<BYTE*>(malloc(rawSize));
    method = kMethodCrt;
  }
  if (raw == nullptr) {
    if (!g_heapFailureReported) {
      g_heapFailureReported = true;
      DumpActiveAllocations();
    }
    return nullptr;
  }
  BYTE* end = raw + rawSize;
  std::uintptr_t place = reinterpret_cast<std::uintptr_t>(end) - size - (guarded ? kGuardSize : 0);
  // The block is pushed towards the end of the raw memory and then down to a multiple of 16. For
  // 20 bytes without guards and an end at a multiple of 16, end - 20 becomes end - 32, which
  // leaves 12 spare bytes. With guards, the trailing guard fills everything from the user's last
  // byte to the end.
  BYTE* user = reinterpret_cast<BYTE*>(place & ~std::uintptr_t{15});
  DWORD trailing = guarded ? static_cast<DWORD>(end - user - size) : 0;
  return Finish(raw, user, size, method, trailing);
}

// Gives the block its own pages between two that allow no access. The user memory sits close to
// the upper one, so a write that runs beyond the trailing guard faults at once instead of being
// found at release.
void* JXMemBlockVirtualAlloc::Allocate(DWORD size, HANDLE heap) {
  if (g_pageSize == 1) {
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    g_pageSize = info.dwPageSize;
  }
  if (g_pageSize == 0) return nullptr;
  size_t needed = ((static_cast<size_t>(size) + kHeaderSize + 2 * kGuardSize + kLinkSize + 15) & ~size_t{15}) + 16;
  // The division rounds down and one page is added: with 4096-byte pages, 5008 needed bytes give 1
  // + 1 pages, that is 8192 bytes.
  size_t usable = g_pageSize * (needed / g_pageSize + 1);
  BYTE* base = static_cast<BYTE*>(VirtualAlloc(nullptr, usable + 2 * g_pageSize, MEM_COMMIT, PAGE_NOACCESS));
  DWORD old = 0;
  // The whole range starts without access and only the middle is opened, which leaves the first
  // and last page as barriers.
  if (base == nullptr || !VirtualProtect(base + g_pageSize, usable, PAGE_READWRITE, &old)) {
    if (!g_pageFailureReported) {
      g_pageFailureReported = true;
      DumpActiveAllocations();
    }
    if (base != nullptr) VirtualFree(base, 0, MEM_RELEASE);
    // A block without guards on the C run-time heap.
    return JXMemBlock::Allocate(size, nullptr);
  }
  BYTE* end = base + g_pageSize + usable;
  std::uintptr_t place = reinterpret_cast<std::uintptr_t>(end) - size - kGuardSize;
  BYTE* user = reinterpret_cast<BYTE*>(place & ~std::uintptr_t{15});
  (void)heap;
  // The base is passed as the raw address because VirtualFree with MEM_RELEASE accepts only the
  // start of the reservation.
  return Finish(base, user, size, kMethodPages, static_cast<DWORD>(end - user - size));
}

void JXMemBlock::Release(void* userPointer) {
  BYTE* h = HeaderFromUserPointer(userPointer);
  if (h != nullptr) free(LinksOf(h)->raw);
}

void JXMemBlock::Reset() {
  if (header_ != nullptr) free(LinksOf(header_)->raw);
  header_ = nullptr;
}

// Returns null unless the bytes in front of the pointer form one of our headers. The header must
// name this very address, so a header copied elsewhere along with its data is refused. The full
// pointer in the links settles cases where two addresses share their low 32 bits.
BYTE* JXMemBlock::HeaderFromUserPointer(void* pointer) {
  std::uintptr_t p = reinterpret_cast<std::uintptr_t>(pointer);
  if (p <= kHeaderSize + kLinkSize) return nullptr;
  BYTE* h = static_cast<BYTE*>(pointer) - kHeaderSize;
  if (h[kOffMarker] != kMarker || GetField32(h, kOffUserPointer) != Low32(pointer) || LinksOf(h)->user != pointer)
    return nullptr;
  return h;
}

// The object is a short-lived handle used for one allocation or release, so destroying it must
// leave the user's memory alone. It is built on malloc memory with placement new, which keeps it
// out of the module's own operators. Mode 0 or an unread mode gives null.
JXMemBlock* CreateMemBlock() {
  int mode = g_settings.mode;
  void* memory;
  if (mode == 2) {
    memory = malloc(sizeof(JXMemBlockVirtualAlloc));
    return memory ? new (memory) JXMemBlockVirtualAlloc() : nullptr;
  }
  if (mode == 1 || mode == 3 || mode == 4) {
    memory = malloc(sizeof(JXMemBlock));
    return memory ? new (memory) JXMemBlock() : nullptr;
  }
  return nullptr;
}

void DestroyMemBlock(JXMemBlock* block) {
  if (block == nullptr) return;
  block->~JXMemBlock();
  free(block);
}

// ---- tracked allocator ----
void* AllocateTracked(DWORD size, int kind, ULONGLONG callSite, DWORD* id) {
  if (id) *id = 0;
  // The out-of-memory rehearsal: refused without counting.
  if (g_settings.failSize != 0 && size >= g_settings.failSize) return nullptr;
  TrackerScope scope;
  JXMemBlock* block = CreateMemBlock();
  if (block == nullptr) return nullptr;
  void* user = block->AllocateAt(size, static_cast<DWORD>(callSite), static_cast<DWORD>(callSite >> 32), g_settings.heap);
  if (user != nullptr) {
    BYTE* h = block->GetHeader();
    // The kind has to be in place before the block is listed, since FreeTracked compares it with
    // the kind of the release.
    Put32(h, kOffKind, static_cast<DWORD>(kind));
    if (id) *id = GetField32(h, kOffId);
    if (g_active != nullptr) {
      EnsureLock();
      EnterCriticalSection(&g_listLock);
      Append(h);
      LeaveCriticalSection(&g_listLock);
    } else {
      Append(h);
    }
  }
  DestroyMemBlock(block);
  return user;
}

// The steps depend on their order: the block leaves the list first, is reported and checked while
// its memory is still valid, and only then is freed. The slot is cleared once the block is gone; a
// refused pointer stays in it.
bool FreeTracked(void** slot, int kind) {
  if (slot == nullptr || *slot == nullptr) return false;
  TrackerScope scope;
  JXMemBlock* block = CreateMemBlock();
  if (block == nullptr) return false;
  BYTE* h = block->HeaderFromUserPointer(*slot);
  if (h == nullptr || GetField32(h, kOffKind) != static_cast<DWORD>(kind)) {
    // Not ours, or released with the other kind: left listed for the report.
    if (IsDebuggerPresent()) DebugBreak();
    DestroyMemBlock(block);
    return false;
  }
  bool active = g_active != nullptr;
  if (active) {
    EnsureLock();
    EnterCriticalSection(&g_listLock);
  }
  Unlink(h);
  if (active) LeaveCriticalSection(&g_listLock);
  // After the collector is gone, a release shows that the block reported as a leak was freed late,
  // so it is recorded again with the release flag set. The first such release prints the opening
  // banner, and the one that empties the list closes the files.
  if (g_tornDown) {
    if (g_afterTeardownBanner) {
      g_afterTeardownBanner = false;
      Banner(" Reporting releases after tear down of JXMemCollector Object ");
    }
    h[kOffReleasedAfterTeardown] = 1;
    ReportBlock(h, kRecordLeak);
    if (g_head == nullptr) {
      CloseReportFiles();
      Banner(" Completed reporting of releases after tear down of JXMemCollector Object ");
    }
  }
  CheckGuardBytes(h);
  Links* l = LinksOf(h);
  DWORD method = GetField32(h, kOffMethod);
  if (method == kMethodHeap) {
    if (g_settings.heap != nullptr) HeapFree(g_settings.heap, 0, l->raw);
  } else if (method == kMethodCrt) {
    free(l->raw);
  } else if (method == kMethodPages) {
    if (!VirtualFree(l->raw, 0, MEM_RELEASE)) DumpActiveAllocations();
  } else if (IsDebuggerPresent()) {
    DebugBreak();
  }
  *slot = nullptr;
  DestroyMemBlock(block);
  return false;
}

// Must run before the memory is freed. Each scan stops at its first changed byte and sets the
// header flag before breaking into the debugger, so the flag is already visible there and later
// appears in the record. Mode 1 has no guards and returns at once.
void CheckGuardBytes(BYTE* h) {
  int mode = g_settings.mode;
  if (mode < 2 || mode > 4) return;
  DWORD trailing = GetField32(h, kOffTrailingLength);
  if (trailing == 0) return;  // a fallback block without guards
  bool debugger = DebuggerSeen();
  bool under = false, over = false;
  for (DWORD i = 0; i < kGuardSize; ++i)
    if (h[kOffLeadingGuard + i] != kGuardByte) {
      under = true;
      h[kOffUnderrun] = 1;
      if (debugger) DebugBreak();
      break;
    }
  // The trailing guard starts right behind the requested size, not at the next multiple of 16, so
  // even an overrun of one byte is found.
  BYTE* guard = LinksOf(h)->user + GetField32(h, kOffSize);
  for (DWORD i = 0; i < trailing; ++i)
    if (guard[i] != kGuardByte) {
      over = true;
      h[kOffOverrun] = 1;
      if (debugger) DebugBreak();
      break;
    }
  if (over || under) ReportBlock(h, kRecordAccessViolation);
}

// Lists the blocks in the debugger only and writes no files. One module name, taken from the call
// site of the first block, serves for the whole dump, with this module's own path as the fallback.
void DumpActiveAllocations() {
  if (IsDebuggerPresent()) DebugBreak();
  TrackerScope scope;
  EnsureLock();
  EnterCriticalSection(&g_listLock);
  char module[520] = {};
  if (g_head == nullptr || !ModulePathOf(GetField64(g_head, kOffCallSite), module, sizeof(module)))
    strncpy(module, g_ownModulePath, sizeof(module) - 1);
  unsigned long long count = 0, bytes = 0;
  for (BYTE* h = g_head; h != nullptr; h = LinksOf(h)->next) {
    char* line = FormatBlockRecord(module, h, kRecordInUse);
    if (line) {
      OutputDebugStringA(line);
      free(line);
    }
    ++count;
    bytes += GetField32(h, kOffSize);
  }
  char text[128];
  snprintf(text, sizeof(text), "%llu allocations active, consuming %llu bytes\r\n", count, bytes);
  OutputDebugStringA(text);
  LeaveCriticalSection(&g_listLock);
}

// The collector is built before the settings are consulted, so it exists before the first tracked
// block. Both resolvers go by the same settings, because a block with a header must be released by
// FreeTracked and a plain one by FreePlain.
JXAllocateFn ResolveAllocator() {
  EnsureCollector();
  return ReadMemoryTrackingSettings() ? &AllocateTracked : &AllocatePlain;
}

JXReleaseFn ResolveDeallocator() {
  EnsureCollector();
  return ReadMemoryTrackingSettings() ? &FreeTracked : &FreePlain;
}

// ---- symbols ----
CDbgHelp::CDbgHelp() = default;
CDbgHelp::~CDbgHelp() { g_symbolsOpen = false; }
bool CDbgHelp::Initialize() {
  g_symbolsOpen = true;
  return true;
}

// Both text buffers must hold 260 bytes. FormatBlockRecord ignores the result and prints what was
// filled in, so a function name alone is still useful.
bool CDbgHelp::LookupAddress(ULONGLONG address, char* function, char* file, DWORD* line) {
  if (!g_symbolsOpen && !Initialize()) return false;
  if (function == nullptr || file == nullptr || line == nullptr) return false;
  function[0] = file[0] = 0;
  *line = 0;
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(static_cast<std::uintptr_t>(address)), &info) != 0 && info.dli_sname != nullptr) {
    size_t n = strlen(info.dli_sname);
    // A name of more than 259 characters is left out rather than cut.
    if (n >= 1 && n <= 259) memcpy(function, info.dli_sname, n + 1);
  }
  // No line tables are read: file and line stay empty.
  return function[0] != 0 && file[0] != 0 && *line != 0;
}

bool CDbgHelp::AppendSymbolServerPath() {
  const char* element = TOV_SYMBOL_SERVER_ELEMENT;
  if (element[0] == 0) return false;
  // The old path is copied first because snprintf may not read from the buffer it writes to.
  // Starting from ".", the default element gives ".;srv*C:\Symbols".
  char current[513] = {};
  snprintf(current, sizeof(current), "%.512s", g_searchPath);
  snprintf(g_searchPath, sizeof(g_searchPath), "%s;%s", current, element);
  return true;
}

const char* CDbgHelp::SearchPath() { return g_searchPath; }

// ---- collector ----
JXMemCollector::JXMemCollector() {
  TrackerScope scope;
  if (ReadMemoryTrackingSettings()) {
    EnsureLock();
    if (g_dbgHelp == nullptr) {
      void* memory = malloc(sizeof(CDbgHelp));
      g_dbgHelp = memory ? new (memory) CDbgHelp() : nullptr;
      if (g_dbgHelp != nullptr) {
        // Symbols that are already open belong to another helper, so this one is dropped and
        // records go without function names.
        if (g_symbolsOpen || !g_dbgHelp->Initialize()) {
          g_dbgHelp->~CDbgHelp();
          free(g_dbgHelp);
          g_dbgHelp = nullptr;
        } else {
          // The symbol server is off unless the machine asks for it.
          HKEY key = nullptr;
          if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kTrackingKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
            DWORD value = 0, type = 0, size = sizeof(value);
            if (RegQueryValueExW(key, u"AppendCSLSymbolServerPath", nullptr, &type, reinterpret_cast<BYTE*>(&value),
                                 &size) == ERROR_SUCCESS &&
                value != 0)
              g_dbgHelp->AppendSymbolServerPath();
            RegCloseKey(key);
          }
        }
      }
    }
    HMODULE own = nullptr;
    if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCSTR>(&EnsureCollector), &own))
      GetModuleFileNameA(own, g_ownModulePath, sizeof(g_ownModulePath));
  }
  // Assigned last, so the lock already exists in tracking mode when other code starts to use it.
  g_active = this;
  g_tornDown = false;
  g_afterTeardownBanner = false;
}

// Reports what is still listed but frees none of it, since objects destroyed later may still use
// and release those blocks. The symbol helper must outlive the loop because FormatBlockRecord asks
// it for names.
JXMemCollector::~JXMemCollector() {
  TrackerScope scope;
  if (g_settings.mode > 0) {
    Banner(" Starting memory allocation tracking reporting ");
    if (g_processPath == nullptr) {
      char path[260] = {};
      if (GetModuleFileNameA(nullptr, path, 259) > 0) g_processPath = strdup(path);
    }
    if (g_processPath != nullptr && g_ownModulePath[0] != 0) {
      OutputDebugStringA("Process Name: ");
      OutputDebugStringA(g_processPath);
      OutputDebugStringA("\r\n");
      OutputDebugStringA("Current Module Name: ");
      OutputDebugStringA(g_ownModulePath);
      OutputDebugStringA("\r\n");
    }
    unsigned long long leaked = 0;
    for (BYTE* h = g_head; h != nullptr; h = LinksOf(h)->next) {
      ReportBlock(h, kRecordLeak);
      leaked += GetField32(h, kOffSize);
    }
    char text[128];
    snprintf(text, sizeof(text), "Total number of allocations tracked: %u\n", LastAllocationId());
    OutputDebugStringA(text);
    if (leaked != 0) {
      // The whole 64-bit sum, unsigned.
      snprintf(text, sizeof(text), "Total leaked size: %llu\n", leaked);
      OutputDebugStringA(text);
      OutputDebugStringA("\r\n********** Memory was leaked **********\r\n");
    } else {
      OutputDebugStringA("\r\n********** Clean System **********\r\n");
    }
    // With blocks still listed, the files stay open for the releases that follow; FreeTracked
    // closes them after the last one.
    if (g_head == nullptr) CloseReportFiles();
    if (g_dbgHelp != nullptr) {
      g_dbgHelp->~CDbgHelp();
      free(g_dbgHelp);
      g_dbgHelp = nullptr;
    }
    free(g_processPath);
    g_processPath = nullptr;
    free(g_cachedModulePath);
    g_cachedModulePath = nullptr;
    Banner(" Completed memory allocation tracking reporting ");
  }
  // From here on no lock exists, and g_active is cleared so that later allocations and releases do
  // not try to enter it.
  if (g_lockCreated) {
    DeleteCriticalSection(&g_listLock);
    g_lockCreated = false;
    g_tornDown = true;
    g_afterTeardownBanner = true;
  }
  g_active = nullptr;
}

JXMemCollector* JXMemCollector::Active() { return g_active; }

// ---- records ----
void ReportBlock(BYTE* header, int kind) {
  TrackerScope scope;
  char module[520] = {};
  ULONGLONG site = GetField64(header, kOffCallSite);
  if (site != 0) {
    char path[520] = {};
    // The last module path found is kept, and replaced only when a different one turns up. A block
    // without a call site, or whose module cannot be found, is reported under that last path.
    if (ModulePathOf(site, path, sizeof(path)) &&
        (g_cachedModulePath == nullptr || strcmp(path, g_cachedModulePath) != 0)) {
      free(g_cachedModulePath);
      g_cachedModulePath = strdup(path);
    }
  }
  if (g_cachedModulePath != nullptr)
    strncpy(module, g_cachedModulePath, sizeof(module) - 1);
  else
    strncpy(module, g_ownModulePath, sizeof(module) - 1);
  if (!OpenLeakReportFiles(module)) return;
  WriteAll(g_mlk, header, kHeaderSize);
  char* line = FormatBlockRecord(module, header, kind);
  if (line != nullptr) {
    WriteAll(g_log, line, static_cast<DWORD>(strlen(line)));
    OutputDebugStringA(line);
    free(line);
  }
}

// Returns a malloc buffer that the caller must free, or null. It takes the id, size and flags from
// the header, so guard flags must be set before the call.
char* FormatBlockRecord(const char* modulePath, BYTE* h, int kind) {
  char* line = static_cast<char*>(malloc(1024));
  if (line == nullptr) return nullptr;
  char function[260] = {}, file[260] = {};
  DWORD lineNo = 0;
  if (g_dbgHelp != nullptr) g_dbgHelp->LookupAddress(GetField64(h, kOffCallSite), function, file, &lineNo);
  const char* module = FileNamePart(modulePath ? modulePath : "");
  int id = static_cast<int>(GetField32(h, kOffId));
  int size = static_cast<int>(GetField32(h, kOffSize));
  int over = h[kOffOverrun], under = h[kOffUnderrun];
  int n;
  if (kind == kRecordLeak) {
    n = snprintf(line, 1024,
                 "MemoryLeak module=\"%s\" id=\"%d\" size=\"%d\" release=\"%d\" function=\"%s\" file=\"%s\" "
                 "line=\"%d\" overrun=\"%d\" underrun=\"%d\"\r\n",
                 module, id, size, h[kOffReleasedAfterTeardown], function, file, static_cast<int>(lineNo), over, under);
  } else {
    n = snprintf(line, 1024,
                 "%s allocPtr=\"0x%X\" memHdrPtr=\"0x%X\" module=\"%s\" id=\"%d\" size=\"%d\" function=\"%s\" "
                 "file=\"%s\" line=\"%d\" overrun=\"%d\" underrun=\"%d\"\r\n",
                 kind == kRecordAccessViolation ? "MemoryAccessViolation" : "MemoryInUse",
                 GetField32(h, kOffRawAddress), Low32(h), module, id, size, function, file, static_cast<int>(lineNo),
                 over, under);
  }
  // snprintf returns the length the full text would need, so 1024 or more means that the line was
  // cut. Such a line is dropped whole.
  if (n < 0 || n >= 1024) {
    free(line);
    return nullptr;
  }
  return line;
}

// Creates the two files on the first report and reuses them afterwards. A failed CreateFileA
// leaves a non-null INVALID_HANDLE_VALUE, so it is not tried again for each block; WriteAll skips
// that handle and the debugger still gets the text.
bool OpenLeakReportFiles(const char* modulePath) {
  if (g_mlk != nullptr && g_log != nullptr) return true;
  if (g_processPath == nullptr) {
    char path[260] = {};
    if (GetModuleFileNameA(nullptr, path, 259) > 0) g_processPath = strdup(path);
  }
  char dir[260] = {};
  if (g_settings.logLocation[0] != 0)
    snprintf(dir, sizeof(dir), "%.259s", g_settings.logLocation);
  else if (GetTempPathA(259, dir) == 0)
    dir[0] = 0;
  // Both paths must contain a backslash, so a bare file name without a directory is turned down.
  if (g_processPath == nullptr || dir[0] == 0 || modulePath == nullptr || strchr(g_processPath, '\\') == nullptr ||
      strchr(modulePath, '\\') == nullptr)
    return false;
  SYSTEMTIME t{};
  GetLocalTime(&t);
  char base[600];
  // The directory already ends in a backslash. Process name, module name and process id follow,
  // then the local time with padded fields, so 07:08:09 ends the name in 070809. Runs of different
  // processes therefore get different names.
  int n = snprintf(base, sizeof(base), "%s%s_%s_%u_%d%02d%02d%02d%02d%02d", dir, FileNamePart(g_processPath),
                   FileNamePart(modulePath), GetCurrentProcessId(), t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                   t.wSecond);
  // The 4 stands for the extension: the base may have up to 515 characters, which makes 519 with
  // ".log".
  if (n < 0 || n + 4 > 519) return false;
  char logName[620], mlkName[620];
  snprintf(logName, sizeof(logName), "%s.log", base);
  snprintf(mlkName, sizeof(mlkName), "%s.mlk", base);
  // A location that contains "%s" is not expanded. No file is created for it, the handles stay
  // null and the function returns false.
  if (strstr(logName, "%s") == nullptr) {
    if (g_log == nullptr)
      g_log = CreateFileA(logName, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (g_mlk == nullptr)
      g_mlk = CreateFileA(mlkName, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    static const char heading[] = "\r\n******* Leak Report *******\r\n";
    WriteAll(g_log, heading, sizeof(heading) - 1);
    RecordLeakedModule(logName);
  }
  return g_mlk != nullptr && g_log != nullptr;
}

// Leaves the log's path in the user's registry, stored as binary data without a terminating zero.
// Files first opened by a release after teardown are not recorded, because no collector is active
// then.
void RecordLeakedModule(const char* logPath) {
  if (g_active == nullptr) return;
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Morvane-Tessaly\\XPS-Drv", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                      &key, nullptr) == ERROR_SUCCESS) {
    RegSetValueExW(key, u"LeakedModule", 0, REG_BINARY, reinterpret_cast<const BYTE*>(logPath),
                   static_cast<DWORD>(strlen(logPath)));
    RegCloseKey(key);
  }
  OutputDebugStringA("Logging memory leak information to:\r\n");
  OutputDebugStringA(logPath);
  OutputDebugStringA("\r\n");
}

// The text may be a piece of a longer buffer without a terminator, which OutputDebugStringA needs,
// hence the copy. If memory runs out, the text is dropped.
void DebugOutputText(const char* text, size_t length) {
  if (text == nullptr || length > 2147348223u) return;
  char* copy = static_cast<char*>(malloc(length + 1));
  if (copy == nullptr) return;
  memcpy(copy, text, length);
  copy[length] = 0;
  OutputDebugStringA(copy);
  free(copy);
}

// Only flag 0x20 sends the text to the debugger. Text beyond 511 characters is cut by the fixed
// buffer.
void DebugPrintf(DWORD flags, const char* format, ...) {
  if (flags == 0 || format == nullptr) return;
  char text[512];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  if (flags & 0x20) {
    OutputDebugStringA(text);
    OutputDebugStringA("\r\n");
  }
}

CriticalSectionWrapper::CriticalSectionWrapper() { InitializeCriticalSection(&section_); }
CriticalSectionWrapper::~CriticalSectionWrapper() {
  if (useCount_ > 0)
    DebugPrintf(0x8000, "WARNING!!! %s deleting critical section while still in use!",
                "CriticalSectionWrapper::~CriticalSectionWrapper");
  DeleteCriticalSection(&section_);
}
void CriticalSectionWrapper::Enter() {
  EnterCriticalSection(&section_);
  // The count changes only while the section is held: it is raised after entering and lowered
  // before leaving, so it needs no atomic operation. Nested entries by one thread add up.
  ++useCount_;
}
void CriticalSectionWrapper::Leave() {
  --useCount_;
  LeaveCriticalSection(&section_);
}

// ---- the module's operators, reached through the platform's hook table ----
namespace {

// Requests made while this thread is inside the tracker go to the ordinary allocator and get id 0.
// The rest go to the function chosen on the first call.
void* ModuleAllocate(DWORD size, int kind, ULONGLONG callSite, DWORD* id) {
  if (t_inTracker > 0) {
    if (id) *id = 0;
    return platform::OrdinaryNew(size, kind);
  }
  if (g_allocate == nullptr) {
    // The scope has to be open before the static below is initialised. An allocation made while
    // resolving would otherwise come back here and enter the same initialisation again. The static
    // also makes other threads wait for the first one's choice.
    TrackerScope scope;
    static JXAllocateFn resolved = ResolveAllocator();
    __atomic_store_n(&g_allocate, resolved, __ATOMIC_RELEASE);
  }
  return g_allocate(size, kind, callSite, id);
}

// A null pointer counts as released and does not trigger the choice of a deallocator.
bool ModuleRelease(void** slot, int kind) {
  if (slot == nullptr || *slot == nullptr) return true;
  if (g_release == nullptr) {
    TrackerScope scope;
    static JXReleaseFn resolved = ResolveDeallocator();
    __atomic_store_n(&g_release, resolved, __ATOMIC_RELEASE);
  }
  return g_release(slot, kind);
}

// Registered before any other static object of the module is built, and so
// removed after all of them are gone.
struct HookRegistration {
  // The same address, that of ModuleAllocate, goes to both the registration and the removal, so
  // the two must be changed together.
  HookRegistration() { platform::RegisterModuleAllocator(reinterpret_cast<const void*>(&ModuleAllocate), &ModuleAllocate, &ModuleRelease); }
  ~HookRegistration() { platform::UnregisterModuleAllocator(reinterpret_cast<const void*>(&ModuleAllocate)); }
};
// Priorities up to 100 are reserved, which makes 101 the earliest one a program may use.
__attribute__((init_priority(101))) HookRegistration g_registration;

}  // namespace
