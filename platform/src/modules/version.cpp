// Version resources read from a module's file without loading it: the
// VS_VERSIONINFO block that TOV_MODULE_VERSION put into the file, found in its
// ".tov_version" section or, for other files, by scanning for its marker.
#include <elf.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <optional>
#include <vector>

#include "../threads/utf.h"
#include "platform/module_version.h"
#include "platform/paths.h"
#include "win32/modules.h"

namespace platform {
namespace {

uint16_t Word(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t Dword(const uint8_t* p) { return uint32_t(Word(p)) | (uint32_t(Word(p + 2)) << 16); }
size_t Align4(size_t n) { return (n + 3) & ~size_t(3); }

bool IsFile(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The file a version query names: a Windows path (or the module of that name
// in the same folder), a Linux path of this machine, or a bare module name
// found as LoadLibrary finds it.
std::string FileFor(std::u16string_view name) {
  if (name.empty()) return std::string();
  std::string direct = threads::ToUtf8(name);
  if (direct[0] == '/') return IsFile(direct) ? direct : std::string();
  if (name.find_first_of(u"\\/:") == std::u16string_view::npos) return FindModuleFile(name);
  auto mapped = MapWindowsPath(name);
  if (!mapped) return std::string();
  if (IsFile(*mapped)) return *mapped;
  size_t slash = mapped->find_last_of('/');
  std::string file = mapped->substr(slash + 1);
  size_t dot = file.find_last_of('.');
  if (dot != std::string::npos) file = file.substr(0, dot);
  for (auto& c : file) c = char(std::tolower(static_cast<unsigned char>(c)));
  std::string so = mapped->substr(0, slash + 1) + "lib" + file + ".so";
  return IsFile(so) ? so : std::string();
}

// A block that starts at p (after the marker) and fits in n bytes.
bool ValidBlock(const uint8_t* p, size_t n) {
  static const char16_t kKey[] = u"VS_VERSION_INFO";
  if (n < 92) return false;
  size_t length = Word(p);
  if (length < 92 || length > n || Word(p + 2) != 52) return false;
  for (size_t i = 0; i < 16; ++i)
    if (Word(p + 6 + 2 * i) != uint16_t(kKey[i])) return false;
  return Dword(p + 40) == VS_FFI_SIGNATURE;
}

// A file's bytes as the search sees them (a read-only mapping).
struct Bytes {
  const uint8_t* data = nullptr;
  size_t size = 0;
};

std::optional<std::vector<uint8_t>> FindBlock(Bytes bytes, size_t from, size_t to) {
  const auto* marker = reinterpret_cast<const uint8_t*>(kVersionMarkerText);
  // Module files are large: the marker is looked for with the C library's
  // search, not byte by byte.
  size_t i = from;
  while (i + kVersionMarkerSize <= to) {
    const void* hit = memmem(bytes.data + i, to - i, marker, kVersionMarkerSize);
    if (!hit) break;
    i = size_t(static_cast<const uint8_t*>(hit) - bytes.data);
    const uint8_t* block = bytes.data + i + kVersionMarkerSize;
    size_t room = to - i - kVersionMarkerSize;
    if (ValidBlock(block, room)) return std::vector<uint8_t>(block, block + Word(block));
    ++i;
  }
  return std::nullopt;
}

// ".tov_version" of a 64-bit little-endian ELF file, as [offset, end).
bool VersionSection(Bytes f, size_t* from, size_t* to) {
  if (f.size < sizeof(Elf64_Ehdr) || std::memcmp(f.data, ELFMAG, SELFMAG) != 0 || f.data[EI_CLASS] != ELFCLASS64)
    return false;
  Elf64_Ehdr eh;
  std::memcpy(&eh, f.data, sizeof eh);
  if (eh.e_shentsize != sizeof(Elf64_Shdr) || eh.e_shoff == 0 || eh.e_shstrndx >= eh.e_shnum) return false;
  auto section = [&](size_t index, Elf64_Shdr* out) {
    size_t at = eh.e_shoff + index * sizeof(Elf64_Shdr);
    if (at + sizeof(Elf64_Shdr) > f.size) return false;
    std::memcpy(out, f.data + at, sizeof *out);
    return true;
  };
  Elf64_Shdr names;
  if (!section(eh.e_shstrndx, &names) || names.sh_offset + names.sh_size > f.size) return false;
  static const char kName[] = ".tov_version";
  for (size_t i = 0; i < eh.e_shnum; ++i) {
    Elf64_Shdr sh;
    if (!section(i, &sh) || sh.sh_name + sizeof kName > names.sh_size) continue;
    const char* name = reinterpret_cast<const char*>(f.data + names.sh_offset + sh.sh_name);
    if (std::memcmp(name, kName, sizeof kName) != 0 || sh.sh_type == SHT_NOBITS) continue;
    if (sh.sh_offset + sh.sh_size > f.size) return false;
    *from = sh.sh_offset;
    *to = sh.sh_offset + sh.sh_size;
    return true;
  }
  return false;
}

// The version block of a file; the error code when there is none.
std::optional<std::vector<uint8_t>> ReadBlock(LPCWSTR name, DWORD* error) {
  std::string path = name ? FileFor(name) : std::string();
  if (path.empty()) {
    *error = ERROR_FILE_NOT_FOUND;
    return std::nullopt;
  }
  // Mapped, not read: only the headers and the version section of a module
  // of a hundred megabytes are touched.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = ERROR_ACCESS_DENIED;
    return std::nullopt;
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    close(fd);
    *error = ERROR_ACCESS_DENIED;
    return std::nullopt;
  }
  Bytes bytes;
  bytes.size = size_t(st.st_size);
  void* map = nullptr;
  if (bytes.size > 0) {
    map = mmap(nullptr, bytes.size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (map == MAP_FAILED) {
      close(fd);
      *error = ERROR_ACCESS_DENIED;
      return std::nullopt;
    }
    bytes.data = static_cast<const uint8_t*>(map);
  }
  close(fd);
  size_t from = 0, to = bytes.size;
  std::optional<std::vector<uint8_t>> block;
  if (VersionSection(bytes, &from, &to)) block = FindBlock(bytes, from, to);
  if (!block) block = FindBlock(bytes, 0, bytes.size);
  if (map) munmap(map, bytes.size);
  if (!block) *error = ERROR_RESOURCE_TYPE_NOT_FOUND;
  return block;
}

bool KeyEquals(const uint8_t* key, const uint8_t* end, std::u16string_view want) {
  for (size_t i = 0; i < want.size(); ++i) {
    if (key + 2 * i + 2 > end) return false;
    char16_t a = char16_t(Word(key + 2 * i)), b = want[i];
    if (a >= u'A' && a <= u'Z') a = char16_t(a - u'A' + u'a');
    if (b >= u'A' && b <= u'Z') b = char16_t(b - u'A' + u'a');
    if (a != b) return false;
  }
  return key + 2 * want.size() + 2 <= end && Word(key + 2 * want.size()) == 0;
}

struct Node {
  const uint8_t* start;
  const uint8_t* end;    // start + wLength
  const uint8_t* value;  // after the key and its padding
  size_t valueBytes;
  uint16_t valueLength;
  uint16_t type;
};

std::optional<Node> ParseNode(const uint8_t* start, const uint8_t* limit) {
  if (start + 6 > limit) return std::nullopt;
  Node n{};
  n.start = start;
  size_t length = Word(start);
  if (length < 6 || start + length > limit) return std::nullopt;
  n.end = start + length;
  n.valueLength = Word(start + 2);
  n.type = Word(start + 4);
  const uint8_t* key = start + 6;
  while (key + 2 <= n.end && Word(key) != 0) key += 2;
  if (key + 2 > n.end) return std::nullopt;
  n.value = n.start + Align4(size_t(key + 2 - n.start));
  n.valueBytes = n.type == 1 ? size_t(n.valueLength) * 2 : n.valueLength;
  if (n.value + n.valueBytes > n.end) {
    if (n.valueBytes) return std::nullopt;
    n.value = n.end;
  }
  return n;
}

}  // namespace
}  // namespace platform

using namespace platform;

DWORD WINAPI GetFileVersionInfoSizeW(LPCWSTR lptstrFilename, LPDWORD lpdwHandle) {
  if (lpdwHandle) *lpdwHandle = 0;
  DWORD error = ERROR_SUCCESS;
  auto block = ReadBlock(lptstrFilename, &error);
  if (!block) {
    SetLastError(error);
    return 0;
  }
  return DWORD(block->size());
}

BOOL WINAPI GetFileVersionInfoW(LPCWSTR lptstrFilename, DWORD, DWORD dwLen, LPVOID lpData) {
  if (!lpData) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD error = ERROR_SUCCESS;
  auto block = ReadBlock(lptstrFilename, &error);
  if (!block) {
    SetLastError(error);
    return FALSE;
  }
  // A cut block would make later queries read past the caller's buffer.
  if (dwLen < block->size()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(lpData, block->data(), block->size());
  return TRUE;
}

DWORD WINAPI GetFileVersionInfoSizeA(LPCSTR lptstrFilename, LPDWORD lpdwHandle) {
  std::u16string name = threads::FromNarrow(lptstrFilename);
  return GetFileVersionInfoSizeW(lptstrFilename ? name.c_str() : nullptr, lpdwHandle);
}

BOOL WINAPI GetFileVersionInfoA(LPCSTR lptstrFilename, DWORD dwHandle, DWORD dwLen, LPVOID lpData) {
  std::u16string name = threads::FromNarrow(lptstrFilename);
  return GetFileVersionInfoW(lptstrFilename ? name.c_str() : nullptr, dwHandle, dwLen, lpData);
}

BOOL WINAPI VerQueryValueW(LPCVOID pBlock, LPCWSTR lpSubBlock, LPVOID* lplpBuffer, UINT* puLen) {
  if (!pBlock || !lpSubBlock || !lplpBuffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const auto* base = static_cast<const uint8_t*>(pBlock);
  auto node = ParseNode(base, base + Word(base));
  if (!node) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  std::u16string_view path(lpSubBlock);
  size_t at = 0;
  while (at < path.size()) {
    while (at < path.size() && path[at] == u'\\') ++at;
    if (at >= path.size()) break;
    size_t next = path.find(u'\\', at);
    std::u16string_view want = path.substr(at, next == std::u16string_view::npos ? path.npos : next - at);
    at = next == std::u16string_view::npos ? path.size() : next;
    std::optional<Node> found;
    for (const uint8_t* child = node->start + Align4(size_t(node->value + node->valueBytes - node->start));
         child + 6 <= node->end;) {
      auto c = ParseNode(child, node->end);
      if (!c) break;
      if (KeyEquals(child + 6, c->end, want)) {
        found = c;
        break;
      }
      child = c->start + Align4(size_t(c->end - c->start));
    }
    if (!found) {
      SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
      return FALSE;
    }
    node = found;
  }
  if (node->valueBytes == 0) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return FALSE;
  }
  *lplpBuffer = const_cast<uint8_t*>(node->value);
  if (puLen) *puLen = node->valueLength;  // characters for texts, bytes otherwise
  return TRUE;
}
