// File mappings over mmap.
#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>

#include "files_internal.h"

using namespace platform;
using namespace platform::files;

namespace {

constexpr uint64_t kGranularity = 65536;  // Windows' allocation granularity

template <class T>
T Failed(DWORD err, T value) {
  SetLastError(err);
  return value;
}

struct MappingObject : KernelObject {
  int fd = -1;  // own descriptor: the mapping outlives the file handle
  uint64_t size = 0;
  bool writable = false;
  ~MappingObject() override {
    if (fd >= 0) close(fd);
  }
};

struct MappedView {
  size_t length;
};
std::mutex& ViewsMutex() {
  static std::mutex* m = new std::mutex;
  return *m;
}
std::map<const void*, MappedView>& Views() {
  static auto* v = new std::map<const void*, MappedView>;
  return *v;
}

}  // namespace

HANDLE WINAPI CreateFileMappingW(HANDLE hFile, LPSECURITY_ATTRIBUTES, DWORD flProtect, DWORD dwMaximumSizeHigh,
                                 DWORD dwMaximumSizeLow, LPCWSTR) {
  try {
    DWORD protect = flProtect & 0xFF;
    bool writable = protect == PAGE_READWRITE || protect == PAGE_EXECUTE_READWRITE;
    if (protect != PAGE_READONLY && protect != PAGE_READWRITE && protect != PAGE_WRITECOPY &&
        protect != PAGE_EXECUTE_READ && protect != PAGE_EXECUTE_READWRITE)
      return Failed(ERROR_INVALID_PARAMETER, static_cast<HANDLE>(nullptr));
    uint64_t size = (static_cast<uint64_t>(dwMaximumSizeHigh) << 32) | dwMaximumSizeLow;
    auto mapping = std::make_shared<MappingObject>();
    mapping->writable = writable;
    if (hFile == INVALID_HANDLE_VALUE) {
      if (size == 0) return Failed(ERROR_INVALID_PARAMETER, static_cast<HANDLE>(nullptr));
      mapping->fd = memfd_create("tov-mapping", MFD_CLOEXEC);
      if (mapping->fd < 0 || ftruncate(mapping->fd, static_cast<off_t>(size)) != 0)
        return Failed(ErrorFromErrno(errno), static_cast<HANDLE>(nullptr));
      mapping->writable = true;
    } else {
      bool canRead = false, canWrite = false;
      DWORD err = 0;
      int fd = FileDescriptorOf(hFile, canRead, canWrite, err);
      if (fd < 0) return Failed(err, static_cast<HANDLE>(nullptr));
      if (!canRead || (writable && !canWrite)) return Failed(ERROR_ACCESS_DENIED, static_cast<HANDLE>(nullptr));
      struct stat st;
      if (fstat(fd, &st) != 0) return Failed(ErrorFromErrno(errno), static_cast<HANDLE>(nullptr));
      uint64_t fileSize = static_cast<uint64_t>(st.st_size);
      if (size == 0) size = fileSize;
      if (size == 0) return Failed(ERROR_FILE_INVALID, static_cast<HANDLE>(nullptr));
      if (size > fileSize) {
        if (!writable) return Failed(ERROR_NOT_ENOUGH_MEMORY, static_cast<HANDLE>(nullptr));
        if (ftruncate(fd, static_cast<off_t>(size)) != 0) return Failed(ErrorFromErrno(errno), static_cast<HANDLE>(nullptr));
      }
      mapping->fd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
      if (mapping->fd < 0) return Failed(ErrorFromErrno(errno), static_cast<HANDLE>(nullptr));
    }
    mapping->size = size;
    HANDLE h = RegisterHandle(mapping);
    SetLastError(ERROR_SUCCESS);
    return h;
  } catch (...) {
    return Failed(ERROR_NOT_ENOUGH_MEMORY, static_cast<HANDLE>(nullptr));
  }
}

LPVOID WINAPI MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess, DWORD dwFileOffsetHigh,
                            DWORD dwFileOffsetLow, SIZE_T dwNumberOfBytesToMap) {
  try {
    auto mapping = LookupHandleAs<MappingObject>(hFileMappingObject);
    if (!mapping) return Failed(ERROR_INVALID_HANDLE, static_cast<LPVOID>(nullptr));
    uint64_t offset = (static_cast<uint64_t>(dwFileOffsetHigh) << 32) | dwFileOffsetLow;
    if (offset % kGranularity) return Failed(ERROR_MAPPED_ALIGNMENT, static_cast<LPVOID>(nullptr));
    if (offset >= mapping->size) return Failed(ERROR_ACCESS_DENIED, static_cast<LPVOID>(nullptr));
    uint64_t length = dwNumberOfBytesToMap ? dwNumberOfBytesToMap : mapping->size - offset;
    if (offset + length > mapping->size) return Failed(ERROR_ACCESS_DENIED, static_cast<LPVOID>(nullptr));
    bool copy = dwDesiredAccess == FILE_MAP_COPY;
    bool write = copy || (dwDesiredAccess & FILE_MAP_WRITE);
    if (write && !copy && !mapping->writable) return Failed(ERROR_ACCESS_DENIED, static_cast<LPVOID>(nullptr));
    int prot = PROT_READ | (write ? PROT_WRITE : 0);
    void* p = mmap(nullptr, static_cast<size_t>(length), prot, copy ? MAP_PRIVATE : MAP_SHARED, mapping->fd,
                   static_cast<off_t>(offset));
    if (p == MAP_FAILED) return Failed(ErrorFromErrno(errno), static_cast<LPVOID>(nullptr));
    std::lock_guard<std::mutex> lock(ViewsMutex());
    Views()[p] = MappedView{static_cast<size_t>(length)};
    return p;
  } catch (...) {
    return Failed(ERROR_NOT_ENOUGH_MEMORY, static_cast<LPVOID>(nullptr));
  }
}

BOOL WINAPI UnmapViewOfFile(LPCVOID lpBaseAddress) {
  std::lock_guard<std::mutex> lock(ViewsMutex());
  auto it = Views().find(lpBaseAddress);
  if (it == Views().end()) return Failed(ERROR_INVALID_ADDRESS, FALSE);
  munmap(const_cast<void*>(it->first), it->second.length);
  Views().erase(it);
  return TRUE;
}

BOOL WINAPI FlushViewOfFile(LPCVOID lpBaseAddress, SIZE_T dwNumberOfBytesToFlush) {
  std::lock_guard<std::mutex> lock(ViewsMutex());
  // The address may lie inside a view; flush from its page to the end asked.
  for (const auto& [base, view] : Views()) {
    const char* b = static_cast<const char*>(base);
    const char* p = static_cast<const char*>(lpBaseAddress);
    if (p < b || p >= b + view.length) continue;
    size_t pageSize = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const char* start = b + ((p - b) / pageSize) * pageSize;
    size_t length = dwNumberOfBytesToFlush ? static_cast<size_t>(p - start) + dwNumberOfBytesToFlush
                                           : view.length - static_cast<size_t>(start - b);
    if (start + length > b + view.length) length = view.length - static_cast<size_t>(start - b);
    if (msync(const_cast<char*>(start), length, MS_SYNC) != 0) return Failed(ErrorFromErrno(errno), FALSE);
    return TRUE;
  }
  return Failed(ERROR_INVALID_ADDRESS, FALSE);
}
