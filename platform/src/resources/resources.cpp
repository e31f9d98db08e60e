// Resources of a module, read from the blob the resource compiler exported
// from it (TovResourceBlob / TovResourceBlobSize). Layout: "TOVRSRC1",
// u32 entry count, u32 0, then 20-byte entries (u32 type, u32 name,
// u16 language, u16 0, u32 offset, u32 size) where a type or name with the top
// bit set is the offset of an upper-case UTF-16 name.
#include "win32/resources.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../com/utf16.h"
#include "../user/icons_internal.h"
#include "platform/handles.h"
#include "platform/paths.h"
#include "win32/modules.h"
#include "win32/system.h"

namespace {

// Eight bytes of magic, the count and a zero word come before the table, so entry i starts at 16 +
// 20 * i; entry 2, for instance, is at byte 56.
constexpr size_t kHeader = 16;
constexpr size_t kEntry = 20;
constexpr DWORD kEnumUserStop = 15106;  // ERROR_RESOURCE_ENUM_USER_STOP

// Goes through memcpy so that p need not be aligned: strings and bitmaps inside the blob may start
// at odd offsets. The value is taken in the host's byte order, and the caller must already know
// that four bytes are there.
uint32_t U32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
uint16_t U16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

// A view into the module's own data; it owns and copies nothing. The accessors check no bounds: i
// must be below count, which GetBlob has compared with the blob's size.
struct Blob {
  const uint8_t* data = nullptr;
  size_t size = 0;
  uint32_t count = 0;

  const uint8_t* entry(uint32_t i) const { return data + kHeader + i * kEntry; }
  uint32_t type(uint32_t i) const { return U32(entry(i)); }
  uint32_t name(uint32_t i) const { return U32(entry(i) + 4); }
  WORD lang(uint32_t i) const { return U16(entry(i) + 8); }
  // Testing off first keeps size - off from wrapping, and comparing len with that remainder avoids
  // a 32-bit sum that could wrap. With size 100, off 90 and len 20, the remainder is 10 and the
  // entry is refused.
  bool valid(uint32_t i) const {
    uint32_t off = U32(entry(i) + 12), len = U32(entry(i) + 16);
    return off <= size && len <= size - off;
  }
  // Only for keys with the top bit set; the mask drops that bit, so key 0x80000040 gives the text
  // at offset 0x40. The pointer leads into the blob and is good as long as the module's data is.
  const char16_t* text(uint32_t key) const { return reinterpret_cast<const char16_t*>(data + (key & 0x7FFFFFFF)); }
};

// The blob of a module, validated; false (and the last error) when it has none.
bool GetBlob(HMODULE module, Blob* b) {
  // A null module stands for the main executable.
  if (!module) module = GetModuleHandleW(nullptr);
  auto* data = static_cast<const uint8_t*>(platform::ModuleSymbol(module, platform::kResourceBlobSymbol));
  auto* size = static_cast<const uint32_t*>(platform::ModuleSymbol(module, platform::kResourceBlobSizeSymbol));
  // The order matters: the size is read only once both symbols are found, and the magic is
  // compared only once the blob is known to hold a full header.
  if (!data || !size || *size < kHeader || std::memcmp(data, "TOVRSRC1", 8) != 0) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return false;
  }
  b->data = data;
  b->size = *size;
  b->count = U32(data + 8);
  // Dividing the space instead of multiplying the count rules out overflow. A blob of 56 bytes has
  // room for (56 - 16) / 20 = 2 entries, so a count of 3 is refused. Every later loop up to count
  // relies on this.
  if (b->count > (b->size - kHeader) / kEntry) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return false;
  }
  return true;
}

// Folds ASCII letters only; other characters have to match exactly.
char16_t Upper(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

// Does a blob key match a resource name or type as callers give it?
bool KeyMatches(const Blob& b, uint32_t key, LPCWSTR want) {
  // A named key has its top bit set and is therefore at least 0x80000000, so it can never equal a
  // 16-bit integer id.
  if (IS_INTRESOURCE(want)) return key == static_cast<uint32_t>(reinterpret_cast<ULONG_PTR>(want));
  // "#10" is the text form of id 10. A string that starts with '#' is decided here and never
  // compared as a name.
  if (want[0] == u'#') {
    uint32_t n = 0;
    size_t i = 1;
    // The loop ends as soon as n passes 0xFFFF, so n cannot overflow on a long run of digits. The
    // test after it wants at least one digit and nothing behind the number: "#" fails because i is
    // still 1, "#12x" because the scan stops at 'x'.
    for (; want[i] >= u'0' && want[i] <= u'9' && n <= 0xFFFF; ++i) n = n * 10 + (want[i] - u'0');
    return want[i] == 0 && i > 1 && key == n;
  }
  if (!(key & 0x80000000u)) return false;
  size_t off = key & 0x7FFFFFFF;
  const char16_t* s = b.text(key);
  size_t max = (b.size - off) / 2;
  size_t i = 0;
  for (; i < max && s[i] && want[i]; ++i)
    if (Upper(s[i]) != Upper(want[i])) return false;
  // Both texts must end at the same place. "AB" against "ABC" leaves the loop at i = 2, where the
  // wanted name still has 'C', and does not match. A blob name that runs to the end of the data
  // without a terminator does not match either.
  return i < max && s[i] == 0 && want[i] == 0;
}

// The entry for type/name in one language, or -1; *typeSeen, *nameSeen tell
// which part was missing.
int64_t Find(const Blob& b, LPCWSTR type, LPCWSTR name, WORD lang, bool anyLang, bool* typeSeen, bool* nameSeen) {
  // Scans in blob order, so the first of several equal entries wins. The two flags are only ever
  // set, never cleared: the caller starts them at false and may collect them over several calls.
  for (uint32_t i = 0; i < b.count; ++i) {
    if (!KeyMatches(b, b.type(i), type)) continue;
    *typeSeen = true;
    if (!KeyMatches(b, b.name(i), name)) continue;
    *nameSeen = true;
    // An entry whose data lies outside the blob is passed over, but nameSeen stays set, so the
    // caller then reports a missing language rather than a missing name.
    if ((anyLang || b.lang(i) == lang) && b.valid(i)) return i;
  }
  return -1;
}

// Language order for a look-up without an exact language: neutral, the UI
// language, English, then the first the module has.
int64_t FindWithFallback(const Blob& b, LPCWSTR type, LPCWSTR name, bool* typeSeen, bool* nameSeen) {
  const WORD order[] = {0, GetUserDefaultUILanguage(), 1033};
  // Each language gets a full scan of the table, so the order of preference counts for more than
  // the order in the blob.
  for (WORD lang : order) {
    int64_t i = Find(b, type, name, lang, false, typeSeen, nameSeen);
    if (i >= 0) return i;
  }
  // With anyLang true the language argument is ignored. A module that has the resource only in
  // 1031 is served here after the three exact passes have failed.
  return Find(b, type, name, 0, true, typeSeen, nameSeen);
}

// An HRSRC is simply the address of the entry inside the blob, so nothing is allocated and nothing
// has to be freed; EntryOf turns it back into an index. On failure the error names the first part
// that was missing: type, then name, then langError.
HRSRC Result(const Blob& b, int64_t i, bool typeSeen, bool nameSeen, DWORD langError) {
  if (i < 0) {
    SetLastError(!typeSeen ? ERROR_RESOURCE_TYPE_NOT_FOUND : !nameSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : langError);
    return nullptr;
  }
  return reinterpret_cast<HRSRC>(const_cast<uint8_t*>(b.entry(static_cast<uint32_t>(i))));
}

// The entry index behind an HRSRC of this module, or -1.
int64_t EntryOf(const Blob& b, HRSRC res) {
  auto* p = reinterpret_cast<const uint8_t*>(res);
  // Rejects a handle that came from another module's table.
  if (p < b.data + kHeader || p >= b.data + kHeader + size_t(b.count) * kEntry) return -1;
  size_t rel = static_cast<size_t>(p - (b.data + kHeader));
  // The pointer has to hit the start of an entry: 40 bytes into the table is entry 2, while 41 is
  // refused.
  if (rel % kEntry) return -1;
  return static_cast<int64_t>(rel / kEntry);
}

// One string of a string block, or false.
bool StringInBlock(const Blob& b, uint32_t entry, UINT index, const char16_t** text, size_t* len) {
  // The entry must have passed valid(), because neither its offset nor its size is checked again
  // here.
  const uint8_t* p = b.data + U32(b.entry(entry) + 12);
  const uint8_t* end = p + U32(b.entry(entry) + 16);
  // A block is a run of strings, each a 16-bit length and that many UTF-16 units without a
  // terminator, so reaching one means stepping over those before it. With lengths 3, 0 and 5,
  // index 2 skips 8 and then 2 bytes, reads its length at byte 10 and has its text at byte 12.
  for (UINT k = 0; k <= index; ++k) {
    if (end - p < 2) return false;
    uint16_t n = U16(p);
    p += 2;
    if (size_t(end - p) < size_t(n) * 2) return false;
    if (k == index) {
      *text = reinterpret_cast<const char16_t*>(p);
      *len = n;
      // Length zero marks an unused slot and counts as not found, although *text and *len have
      // been written by then.
      return n > 0;
    }
    p += size_t(n) * 2;
  }
  return false;
}

// What a bitmap handle refers to. The pixels sit behind their own shared_ptr, so a holder of the
// dib can keep it after the handle is gone.
class BitmapObject final : public platform::KernelObject {
 public:
  std::shared_ptr<platform::ResourceDib> dib = std::make_shared<platform::ResourceDib>();
};

// A BITMAPINFO followed by its bits (what RT_BITMAP holds).
HANDLE MakeBitmap(const uint8_t* p, size_t size) {
  // The fields read below reach up to byte 36, so a 40-byte header is the least accepted. The
  // header states its own size in its first field, which lets longer header versions through as
  // well.
  if (size < 40 || U32(p) < 40 || U32(p) > size) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  uint32_t headerSize = U32(p);
  int32_t width = static_cast<int32_t>(U32(p + 4));
  // Signed on purpose: a negative height is how a DIB says that its rows run from top to bottom.
  // The sign is kept and only zero is refused.
  int32_t height = static_cast<int32_t>(U32(p + 8));
  uint16_t bitCount = U16(p + 14);
  uint32_t compression = U32(p + 16);
  uint32_t clrUsed = U32(p + 32);
  // Up to 8 bits per pixel, a colour count of 0 means the full palette: 4 bits give 16 colours, so
  // infoSize is 40 + 16 * 4 = 104. Above 8 bits there is a palette only if clrUsed says so.
  size_t colours = bitCount <= 8 ? (clrUsed ? clrUsed : (1u << bitCount)) : clrUsed;
  size_t infoSize = headerSize + colours * 4;
  // Only the 40-byte header has the three masks behind it; longer headers carry them inside.
  if (compression == 3 && headerSize == 40) infoSize += 12;  // BI_BITFIELDS masks
  // Has to come before the two assigns below, which cut the data at infoSize.
  if (width <= 0 || height == 0 || infoSize > size) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  auto obj = std::make_shared<BitmapObject>();
  obj->dib->info.assign(p, p + infoSize);
  obj->dib->bits.assign(p + infoSize, p + size);
  obj->dib->width = width;
  obj->dib->height = height;
  obj->dib->bitCount = bitCount;
  return platform::RegisterHandle(obj);
}

}  // namespace

// Takes the type before the name, the reverse of FindResourceW.
HRSRC WINAPI FindResourceExW(HMODULE hModule, LPCWSTR lpType, LPCWSTR lpName, WORD wLanguage) {
  if (!lpType || !lpName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Blob b;
  if (!GetBlob(hModule, &b)) return nullptr;
  bool typeSeen = false, nameSeen = false;
  // Language 0 and the user's default (LANG_USER_DEFAULT, 0x0400) take the
  // fallback order; any other language must be there itself.
  int64_t i = wLanguage == 0 || wLanguage == 0x0400
                  ? FindWithFallback(b, lpType, lpName, &typeSeen, &nameSeen)
                  : Find(b, lpType, lpName, wLanguage, false, &typeSeen, &nameSeen);
  return Result(b, i, typeSeen, nameSeen, ERROR_RESOURCE_LANG_NOT_FOUND);
}

HRSRC WINAPI FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType) {
  // Language 0 selects the fallback order.
  return FindResourceExW(hModule, lpType, lpName, 0);
}

HGLOBAL WINAPI LoadResource(HMODULE hModule, HRSRC hResInfo) {
  Blob b;
  if (!hResInfo || !GetBlob(hModule, &b)) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  // The handle has to belong to the module passed in; one from another module gives -1.
  int64_t i = EntryOf(b, hResInfo);
  if (i < 0 || !b.valid(static_cast<uint32_t>(i))) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  // A pointer into the blob, not a copy, which is why LockResource has nothing to do and
  // FreeResource nothing to release.
  return const_cast<uint8_t*>(b.data + U32(b.entry(static_cast<uint32_t>(i)) + 12));
}

// Null passes straight through, so LoadImageW can chain this with LoadResource and test only the
// end result.
LPVOID WINAPI LockResource(HGLOBAL hResData) { return hResData; }

DWORD WINAPI SizeofResource(HMODULE hModule, HRSRC hResInfo) {
  Blob b;
  if (!hResInfo || !GetBlob(hModule, &b)) return 0;
  int64_t i = EntryOf(b, hResInfo);
  if (i < 0) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return 0;
  }
  // Zero is both the size of an empty resource and the answer on failure.
  return U32(b.entry(static_cast<uint32_t>(i)) + 16);
}

BOOL WINAPI FreeResource(HGLOBAL) { return FALSE; }  // resources live as long as their module

BOOL WINAPI EnumResourceTypesW(HMODULE hModule, ENUMRESTYPEPROCW lpEnumFunc, LONG_PTR lParam) {
  Blob b;
  if (!lpEnumFunc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!GetBlob(hModule, &b)) return FALSE;
  std::vector<uint32_t> seen;
  for (uint32_t i = 0; i < b.count; ++i) {
    uint32_t t = b.type(i);
    // A type recurs once for every resource of that type, in no assumed order, so the keys already
    // reported are remembered.
    if (std::find(seen.begin(), seen.end(), t) != seen.end()) continue;
    seen.push_back(t);
    // Named types are handed out as pointers into the blob, integer types as a MAKEINTRESOURCE
    // value; the callback has to tell them apart with IS_INTRESOURCE.
    LPWSTR arg = (t & 0x80000000u) ? const_cast<LPWSTR>(b.text(t)) : MAKEINTRESOURCEW(t);
    if (!lpEnumFunc(hModule, arg, lParam)) {
      // Set after the callback returns, so it replaces whatever error the callback left.
      SetLastError(kEnumUserStop);
      return FALSE;
    }
  }
  return TRUE;
}

BOOL WINAPI EnumResourceNamesW(HMODULE hModule, LPCWSTR lpType, ENUMRESNAMEPROCW lpEnumFunc, LONG_PTR lParam) {
  Blob b;
  if (!lpEnumFunc || !lpType) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!GetBlob(hModule, &b)) return FALSE;
  std::vector<uint32_t> seen;
  bool typeSeen = false;
  for (uint32_t i = 0; i < b.count; ++i) {
    if (!KeyMatches(b, b.type(i), lpType)) continue;
    typeSeen = true;
    uint32_t n = b.name(i);
    // The same name appears once per language but is reported only once.
    if (std::find(seen.begin(), seen.end(), n) != seen.end()) continue;
    seen.push_back(n);
    LPWSTR arg = (n & 0x80000000u) ? const_cast<LPWSTR>(b.text(n)) : MAKEINTRESOURCEW(n);
    if (!lpEnumFunc(hModule, lpType, arg, lParam)) {
      SetLastError(kEnumUserStop);
      return FALSE;
    }
  }
  // Reached only when no callback has stopped the loop, so a false typeSeen means that the module
  // has nothing of this type.
  if (!typeSeen) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI EnumResourceLanguagesW(HMODULE hModule, LPCWSTR lpType, LPCWSTR lpName, ENUMRESLANGPROCW lpEnumFunc,
                                   LONG_PTR lParam) {
  Blob b;
  if (!lpEnumFunc || !lpType || !lpName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!GetBlob(hModule, &b)) return FALSE;
  bool typeSeen = false, nameSeen = false;
  for (uint32_t i = 0; i < b.count; ++i) {
    if (!KeyMatches(b, b.type(i), lpType)) continue;
    typeSeen = true;
    if (!KeyMatches(b, b.name(i), lpName)) continue;
    nameSeen = true;
    // Unlike types and names, languages are not filtered for repeats: the callback runs once for
    // each matching entry.
    if (!lpEnumFunc(hModule, lpType, lpName, b.lang(i), lParam)) {
      SetLastError(kEnumUserStop);
      return FALSE;
    }
  }
  // nameSeen is set only after typeSeen, so the pair tells which of the two was missing.
  if (!nameSeen) {
    SetLastError(typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return FALSE;
  }
  return TRUE;
}

int WINAPI LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax) {
  if (!lpBuffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Done before anything can fail, so a caller that ignores the result still finds an empty
  // string.
  if (cchBufferMax > 0) lpBuffer[0] = 0;
  Blob b;
  if (uID > 0xFFFF || !GetBlob(hInstance, &b)) {
    if (uID > 0xFFFF) SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
  }
  // Strings are stored sixteen to a block, and blocks are numbered from 1. Id 100 is in block 100
  // / 16 + 1 = 7 at index 4.
  LPCWSTR block = MAKEINTRESOURCEW(uID / 16 + 1);
  UINT index = uID % 16;
  const char16_t* text = nullptr;
  size_t len = 0;
  bool found = false;
  // The user's UI language, then English, then the first language that has it.
  const WORD order[] = {GetUserDefaultUILanguage(), 1033};
  for (WORD lang : order) {
    bool t = false, n = false;
    int64_t i = Find(b, RT_STRING, block, lang, false, &t, &n);
    // A block may exist in a language while this slot in it is empty; the search then goes on to
    // the next language.
    if (i >= 0 && StringInBlock(b, static_cast<uint32_t>(i), index, &text, &len)) {
      found = true;
      break;
    }
  }
  // Goes through the entries itself, not through Find, because an empty slot in one language must
  // not end the search. For that reason it has to call valid() before StringInBlock.
  for (uint32_t i = 0; !found && i < b.count; ++i)
    if (KeyMatches(b, b.type(i), RT_STRING) && KeyMatches(b, b.name(i), block) && b.valid(i))
      found = StringInBlock(b, i, index, &text, &len);
  if (!found) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    // With a size of 0 the buffer is not text but the place for a pointer, so the caller gets null
    // here.
    if (cchBufferMax == 0) *reinterpret_cast<LPCWSTR*>(lpBuffer) = nullptr;
    return 0;
  }
  if (cchBufferMax == 0) {
    *reinterpret_cast<LPCWSTR*>(lpBuffer) = text;  // read-only and not terminated
    return static_cast<int>(len);
  }
  if (cchBufferMax < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Keeps one unit for the terminator. A size of 5 and a string of 9 copies 4 units and returns 4;
  // the cut is not reported as an error.
  size_t n = std::min(len, size_t(cchBufferMax) - 1);
  std::memcpy(lpBuffer, text, n * sizeof(char16_t));
  lpBuffer[n] = 0;
  return static_cast<int>(n);
}

HANDLE WINAPI LoadImageW(HINSTANCE hInst, LPCWSTR name, UINT type, int cx, int cy, UINT fuLoad) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (type == IMAGE_ICON || type == IMAGE_CURSOR) {
    // Group resources of the module; icon files are not read.
    if (fuLoad & LR_LOADFROMFILE) {
      SetLastError(ERROR_NOT_SUPPORTED);
      return nullptr;
    }
    // Without a module the name means one of the system's own icons or cursors.
    if (!hInst) return type == IMAGE_ICON ? (HANDLE)LoadIconW(nullptr, name) : (HANDLE)LoadCursorW(nullptr, name);
    HICON icon = platform::user::LoadIconResource(hInst, name, type == IMAGE_ICON, cx, cy);
    if (!icon) SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return icon;
  }
  if (type != IMAGE_BITMAP) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (fuLoad & LR_LOADFROMFILE) {
    // An integer id cannot be a path and must not be read as a string.
    if (IS_INTRESOURCE(name)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    std::string path;
    DWORD err = platform::ResolveWindowsPath(name, path);
    if (err != ERROR_SUCCESS) {
      SetLastError(err);
      return nullptr;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return nullptr;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A bitmap file starts with a 14-byte file header marked "BM"; at least a 40-byte info header
    // must follow.
    if (bytes.size() < 14 + 40 || bytes[0] != 'B' || bytes[1] != 'M') {
      SetLastError(ERROR_INVALID_DATA);
      return nullptr;
    }
    // Behind the file header the data has the form of an RT_BITMAP resource, so both sources share
    // MakeBitmap. cx and cy play no part for bitmaps.
    return MakeBitmap(bytes.data() + 14, bytes.size() - 14);
  }
  HRSRC res = FindResourceW(hInst, name, RT_BITMAP);
  if (!res) return nullptr;
  const void* data = LockResource(LoadResource(hInst, res));
  if (!data) return nullptr;
  return MakeBitmap(static_cast<const uint8_t*>(data), SizeofResource(hInst, res));
}

HBITMAP WINAPI LoadBitmapW(HINSTANCE hInstance, LPCWSTR lpBitmapName) {
  return static_cast<HBITMAP>(LoadImageW(hInstance, lpBitmapName, IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
}

namespace platform {

// Null for a handle of another kind. The result shares ownership, so it stays usable after
// ReleaseResourceBitmap.
std::shared_ptr<const ResourceDib> DibFromBitmap(HANDLE bitmap) {
  auto obj = LookupHandleAs<BitmapObject>(bitmap);
  return obj ? obj->dib : nullptr;
}

bool ReleaseResourceBitmap(HANDLE bitmap) {
  // The kind is checked first so that a handle to some other object is never unregistered here.
  if (!LookupHandleAs<BitmapObject>(bitmap)) return false;
  return UnregisterHandle(bitmap);
}

}  // namespace platform
