// A bidi cache file, any bytes, restored into a queue's bidi cache: reading
// ends at the first record that does not fit, nothing is allocated beyond
// what the file holds, and every value read is written.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_fixture.h"
#include "hub/registry_cache.h"
#include "win32/files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HANDLE queue = tovfuzz::Queue();
  QPrint::RegistryCache cache;
  const std::u16string path = cache.GetFileName(u"fuzz-device");
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) std::abort();
  DWORD written = 0;
  if (size && (!WriteFile(file, data, DWORD(size), &written, nullptr) || written != size)) std::abort();
  CloseHandle(file);
  cache.Restore(queue, nullptr, u"", u"fuzz-device");
  // What was restored saves again into a file no longer than the input,
  // but for the terminator a name of the input may lack: a record takes at
  // least 14 bytes, and its name gains at most one character.
  if (cache.Save(queue, u"fuzz-again")) {
    HANDLE again = CreateFileW(cache.GetFileName(u"fuzz-again").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    LARGE_INTEGER length{};
    if (again == INVALID_HANDLE_VALUE || !GetFileSizeEx(again, &length)) std::abort();
    CloseHandle(again);
    if (uint64_t(length.QuadPart) > size + 2 * (size / 14)) std::abort();
  }
  QPrint::ClearBidiCache(queue);
  return 0;
}
