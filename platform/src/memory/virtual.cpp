// Virtual memory over mmap/mprotect. Regions this layer made are tracked page
// by page (reserved or committed, and their protection), so VirtualQuery and
// VirtualProtect answer as the system does; a guard page is inaccessible.
#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "win32/memory.h"

namespace {

struct Region {
  SIZE_T size = 0;
  DWORD allocProtect = 0;
  std::vector<DWORD> pages;  // 0: reserved only, else the committed protection
};

std::mutex g_mutex;
std::map<uintptr_t, Region>& Regions() {
  static std::map<uintptr_t, Region> m;
  return m;
}

SIZE_T PageSize() {
  static const SIZE_T page = static_cast<SIZE_T>(sysconf(_SC_PAGESIZE));
  return page;
}

// The protection bits of a Windows protection, or -1 when it is not one.
int ProtOf(DWORD protect) {
  if (protect & PAGE_GUARD) return PROT_NONE;  // until first touch: never, here
  switch (protect & 0xFF) {
    case PAGE_NOACCESS: return PROT_NONE;
    case PAGE_READONLY: return PROT_READ;
    case PAGE_READWRITE:
    case PAGE_WRITECOPY: return PROT_READ | PROT_WRITE;
    case PAGE_EXECUTE: return PROT_EXEC;
    case PAGE_EXECUTE_READ: return PROT_READ | PROT_EXEC;
    case PAGE_EXECUTE_READWRITE:
    case PAGE_EXECUTE_WRITECOPY: return PROT_READ | PROT_WRITE | PROT_EXEC;
    default: return -1;
  }
}

bool ValidProtect(DWORD protect) {
  DWORD base = protect & 0xFF;
  return base && (base & (base - 1)) == 0 && ProtOf(protect & ~static_cast<DWORD>(PAGE_NOCACHE | PAGE_WRITECOMBINE)) >= 0 &&
         !(protect & ~static_cast<DWORD>(0xFF | PAGE_GUARD | PAGE_NOCACHE | PAGE_WRITECOMBINE));
}

// The region holding address a, or Regions().end().
std::map<uintptr_t, Region>::iterator RegionOf(uintptr_t a) {
  auto& m = Regions();
  auto it = m.upper_bound(a);
  if (it == m.begin()) return m.end();
  --it;
  return a < it->first + it->second.size ? it : m.end();
}

}  // namespace

LPVOID WINAPI VirtualAlloc(LPVOID lpAddress, SIZE_T dwSize, DWORD type, DWORD protect) {
  const SIZE_T page = PageSize();
  if (dwSize == 0 || !(type & (MEM_COMMIT | MEM_RESERVE)) ||
      (type & ~static_cast<DWORD>(MEM_COMMIT | MEM_RESERVE | MEM_TOP_DOWN)) || !ValidProtect(protect)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(g_mutex);
  const bool commit = (type & MEM_COMMIT) != 0;
  if (lpAddress && !(type & MEM_RESERVE)) {
    // Commit pages of a region reserved earlier.
    uintptr_t start = reinterpret_cast<uintptr_t>(lpAddress) / page * page;
    uintptr_t end = (reinterpret_cast<uintptr_t>(lpAddress) + dwSize + page - 1) / page * page;
    auto it = RegionOf(start);
    if (it == Regions().end() || end > it->first + it->second.size) {
      SetLastError(ERROR_INVALID_ADDRESS);
      return nullptr;
    }
    if (mprotect(reinterpret_cast<void*>(start), end - start, ProtOf(protect)) != 0) {
      SetLastError(ERROR_INVALID_ADDRESS);
      return nullptr;
    }
    for (uintptr_t p = start; p < end; p += page) it->second.pages[(p - it->first) / page] = protect;
    return reinterpret_cast<LPVOID>(start);
  }
  const SIZE_T size = (dwSize + page - 1) / page * page;
  int flags = MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE;
  if (lpAddress) flags |= MAP_FIXED_NOREPLACE;
  void* base = mmap(lpAddress ? reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(lpAddress) / page * page) : nullptr,
                    size, commit ? ProtOf(protect) : PROT_NONE, flags, -1, 0);
  if (base == MAP_FAILED) {
    SetLastError(lpAddress ? ERROR_INVALID_ADDRESS : ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  Region r;
  r.size = size;
  r.allocProtect = protect;
  r.pages.assign(size / page, commit ? protect : 0);
  Regions()[reinterpret_cast<uintptr_t>(base)] = std::move(r);
  return base;
}

BOOL WINAPI VirtualFree(LPVOID lpAddress, SIZE_T dwSize, DWORD type) {
  const SIZE_T page = PageSize();
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = RegionOf(reinterpret_cast<uintptr_t>(lpAddress));
  if (!lpAddress || it == Regions().end() || (type != MEM_RELEASE && type != MEM_DECOMMIT)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (type == MEM_RELEASE) {
    if (dwSize != 0 || it->first != reinterpret_cast<uintptr_t>(lpAddress)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    munmap(lpAddress, it->second.size);
    Regions().erase(it);
    return TRUE;
  }
  uintptr_t start = reinterpret_cast<uintptr_t>(lpAddress) / page * page;
  uintptr_t end = dwSize == 0 ? it->first + it->second.size
                              : (reinterpret_cast<uintptr_t>(lpAddress) + dwSize + page - 1) / page * page;
  if (dwSize == 0 && start != it->first) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (end > it->first + it->second.size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Decommitted pages read as zero when committed again.
  mprotect(reinterpret_cast<void*>(start), end - start, PROT_NONE);
  madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED);
  for (uintptr_t p = start; p < end; p += page) it->second.pages[(p - it->first) / page] = 0;
  return TRUE;
}

BOOL WINAPI VirtualProtect(LPVOID lpAddress, SIZE_T dwSize, DWORD flNewProtect, PDWORD lpflOldProtect) {
  const SIZE_T page = PageSize();
  if (!lpflOldProtect || !ValidProtect(flNewProtect) || dwSize == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(g_mutex);
  uintptr_t start = reinterpret_cast<uintptr_t>(lpAddress) / page * page;
  uintptr_t end = (reinterpret_cast<uintptr_t>(lpAddress) + dwSize + page - 1) / page * page;
  auto it = RegionOf(start);
  if (it == Regions().end() || end > it->first + it->second.size) {
    SetLastError(ERROR_INVALID_ADDRESS);
    return FALSE;
  }
  for (uintptr_t p = start; p < end; p += page) {
    if (it->second.pages[(p - it->first) / page] == 0) {
      SetLastError(ERROR_INVALID_ADDRESS);  // not committed
      return FALSE;
    }
  }
  if (mprotect(reinterpret_cast<void*>(start), end - start, ProtOf(flNewProtect)) != 0) {
    SetLastError(ERROR_INVALID_ADDRESS);
    return FALSE;
  }
  *lpflOldProtect = it->second.pages[(start - it->first) / page];
  for (uintptr_t p = start; p < end; p += page) it->second.pages[(p - it->first) / page] = flNewProtect;
  return TRUE;
}

namespace {

// One line of /proc/self/maps holding address a.
bool MappedRange(uintptr_t a, uintptr_t& lo, uintptr_t& hi, char perms[5]) {
  FILE* f = std::fopen("/proc/self/maps", "re");
  if (!f) return false;
  char line[512];
  bool found = false;
  while (std::fgets(line, sizeof line, f)) {
    unsigned long s = 0, e = 0;
    char p[5] = {};
    if (std::sscanf(line, "%lx-%lx %4s", &s, &e, p) != 3) continue;
    if (a >= s && a < e) {
      lo = s;
      hi = e;
      std::memcpy(perms, p, 5);
      found = true;
      break;
    }
  }
  std::fclose(f);
  return found;
}

DWORD ProtectOfPerms(const char* p) {
  bool r = p[0] == 'r', w = p[1] == 'w', x = p[2] == 'x';
  if (x) return w ? PAGE_EXECUTE_READWRITE : (r ? PAGE_EXECUTE_READ : PAGE_EXECUTE);
  if (w) return PAGE_READWRITE;
  return r ? PAGE_READONLY : PAGE_NOACCESS;
}

}  // namespace

SIZE_T WINAPI VirtualQuery(LPCVOID lpAddress, PMEMORY_BASIC_INFORMATION info, SIZE_T dwLength) {
  if (!info || dwLength < sizeof(MEMORY_BASIC_INFORMATION)) {
    SetLastError(ERROR_BAD_LENGTH);
    return 0;
  }
  const SIZE_T page = PageSize();
  const uintptr_t a = reinterpret_cast<uintptr_t>(lpAddress) / page * page;
  std::memset(info, 0, sizeof *info);
  info->BaseAddress = reinterpret_cast<PVOID>(a);
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = RegionOf(a);
    if (it != Regions().end()) {
      const Region& r = it->second;
      size_t i = (a - it->first) / page;
      size_t j = i;
      while (j < r.pages.size() && r.pages[j] == r.pages[i]) ++j;
      info->AllocationBase = reinterpret_cast<PVOID>(it->first);
      info->AllocationProtect = r.allocProtect;
      info->RegionSize = (j - i) * page;
      info->State = r.pages[i] ? MEM_COMMIT : MEM_RESERVE;
      info->Protect = r.pages[i];
      info->Type = MEM_PRIVATE;
      return sizeof *info;
    }
  }
  uintptr_t lo = 0, hi = 0;
  char perms[5] = {};
  if (!MappedRange(a, lo, hi, perms)) {
    info->RegionSize = page;
    info->State = MEM_FREE;
    info->Protect = PAGE_NOACCESS;
    return sizeof *info;
  }
  info->RegionSize = hi - a;
  info->State = MEM_COMMIT;
  info->Protect = ProtectOfPerms(perms);
  info->AllocationProtect = info->Protect;
  // Code and data of a loaded module report the module's base, as an image
  // mapping does, so a caller can name the module of an address.
  Dl_info dl{};
  if (dladdr(lpAddress, &dl) && dl.dli_fbase) {
    info->AllocationBase = dl.dli_fbase;
    info->Type = MEM_IMAGE;
  } else {
    info->AllocationBase = reinterpret_cast<PVOID>(lo);
    info->Type = MEM_PRIVATE;
  }
  return sizeof *info;
}

namespace {
BOOL Bad(const void* lp, UINT_PTR ucb, bool write) {
  if (ucb == 0) return FALSE;
  if (!lp) return TRUE;
  uintptr_t a = reinterpret_cast<uintptr_t>(lp);
  uintptr_t end = a + ucb;
  if (end < a) return TRUE;
  while (a < end) {
    MEMORY_BASIC_INFORMATION mbi{};
    if (!VirtualQuery(reinterpret_cast<LPCVOID>(a), &mbi, sizeof mbi) || mbi.State != MEM_COMMIT) return TRUE;
    DWORD p = mbi.Protect;
    if (p & PAGE_GUARD) return TRUE;
    p &= 0xFF;
    bool readable = p == PAGE_READONLY || p == PAGE_READWRITE || p == PAGE_WRITECOPY || p == PAGE_EXECUTE_READ ||
                    p == PAGE_EXECUTE_READWRITE || p == PAGE_EXECUTE_WRITECOPY;
    bool writable = p == PAGE_READWRITE || p == PAGE_WRITECOPY || p == PAGE_EXECUTE_READWRITE ||
                    p == PAGE_EXECUTE_WRITECOPY;
    if (write ? !writable : !readable) return TRUE;
    a = reinterpret_cast<uintptr_t>(mbi.BaseAddress) + mbi.RegionSize;
  }
  return FALSE;
}
}  // namespace

BOOL WINAPI IsBadReadPtr(const void* lp, UINT_PTR ucb) { return Bad(lp, ucb, false); }
BOOL WINAPI IsBadWritePtr(LPVOID lp, UINT_PTR ucb) { return Bad(lp, ucb, true); }
