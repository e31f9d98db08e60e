// Per-user and restricted-user settings storage, the installation date, the
// administrator-configuration file value and unique export names.
#include "ui/core/base/user_storage.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "bidi/bidi_cache.h"
#include "foundation/access_control.h"
#include "foundation/user_printer_settings.h"
#include "platform/text.h"
#include "ui/core/base/jx_utility.h"
#include "win32/com.h"
#include "win32/files.h"
#include "win32/registry.h"
#include "win32/spooler.h"
#include "win32/system.h"

using std::u16string;

namespace {

// The prefix ends in a backslash, so the queue's identifier is appended directly. The same path is
// used below three roots: the current user's hive for writes and deletes, .DEFAULT for the bidi
// values, and each listed SID during cleanup. A change here must suit all of them, or stored
// values are no longer found.
constexpr const char16_t* kVendorPrefix = u"Software\\Morvane-Tessaly\\";
// Paths must stay below this count, so 259 characters plus the terminator is the longest accepted.
constexpr size_t kPathChars = 260;

// Upper-case digits are refused, which matches the lower-case output of FormatRestrictedUserGuid.
bool Hex(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'); }

// The queue's identifier when it has the exact form.
bool QueueGuid(HANDLE printer, u16string& guid) {
  // The form check matters because callers paste the text into a registry path, where a stray
  // backslash would name a different key.
  return printer && ReadRestrictedUserGuid(printer, guid) && IsRestrictedUserGuidText(guid);
}

// Asks for full access, so it returns null for a user who may not administer the queue. The caller
// closes the handle.
HANDLE OpenFull(const char16_t* name) {
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  return OpenPrinterW(name, &printer, &all) ? printer : nullptr;
}

u16string Base32(uint32_t value) {
  static const char16_t kDigits[] = u"0123456789abcdefghijklmnopqrstuv";
  u16string out;
  // The loop body runs at least once, so 0 gives "0" and not an empty text. Remainders arrive
  // lowest digit first, hence the insertion at the front: 1000 leaves 8, then 31, and gives "v8".
  do {
    out.insert(out.begin(), kDigits[value % 32]);
    value /= 32;
  } while (value);
  return out;
}

uint32_t Hash(const u16string& text, uint32_t modulus) {
  uint64_t h = 0;
  // Walks from the last character to the first. The product is cut to 32 bits before the character
  // is added, which changes the result once h reaches 2^24, so dropping the cast would alter the
  // hash. "AB" gives 66, then 66 * 256 + 65 = 16961.
  for (size_t i = text.size(); i-- > 0;) h = ((uint64_t(uint32_t(h * 256)) + text[i]) % modulus);
  return uint32_t(h);
}

}  // namespace

u16string FormatRestrictedUserGuid(const GUID& g) {
  char text[64];
  // Joins two bytes with the second one on top, so the bytes 12 34 print as 3412. The text
  // therefore differs from the usual GUID notation in its last two groups.
  auto pair = [&](int i) { return unsigned(g.Data4[i] | (g.Data4[i + 1] << 8)); };
  // The first group is not padded: a Data1 of 0x1A prints as "1a". IsRestrictedUserGuidText
  // accepts one to eight digits there for this reason.
  std::snprintf(text, sizeof text, "%lx-%04x-%04x-%04x-%04x%04x%04x", static_cast<unsigned long>(g.Data1),
                unsigned(g.Data2), unsigned(g.Data3), pair(0), pair(2), pair(4), pair(6));
  return platform::FromUtf8(text);
}

bool IsRestrictedUserGuidText(const u16string& text) {
  // The zero for the first group is a placeholder, since that group is checked against a range and
  // not a fixed length.
  const size_t groups[] = {0, 4, 4, 4, 12};
  size_t at = 0;
  for (int g = 0; g < 5; ++g) {
    size_t n = 0;
    while (at < text.size() && Hex(text[at])) ++at, ++n;
    if (g == 0 ? (n < 1 || n > 8) : n != groups[g]) return false;
    if (g < 4) {
      if (at >= text.size() || text[at] != u'-') return false;
      ++at;
    }
  }
  // Anything left after the fifth group, even a single character, makes the text invalid.
  return at == text.size();
}

bool IsWellFormedSidText(const u16string& text) {
  if (text.size() < 5 || text.size() > 184 || (text[0] != u'S' && text[0] != u's') || text.compare(1, 3, u"-1-") != 0)
    return false;
  int parts = 0;
  size_t digits = 0;
  // Runs one step past the last character so that the final part is closed and checked like those
  // before a dash. "S-1-5" has one part and passes, while "S-1-5-" ends in an empty part and
  // fails.
  for (size_t i = 4; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == u'-') {
      if (digits == 0 || digits > 10 || ++parts > 15) return false;
      digits = 0;
    } else if (text[i] >= u'0' && text[i] <= u'9') {
      ++digits;
    } else {
      return false;
    }
  }
  return true;
}

// Returns true only when a new identifier was stored. False covers both a queue that already has
// one and a failure to open or write.
bool CJXUtility::EnsureRestrictedUserGuid(const char16_t* printerName) {
  HANDLE printer = OpenFull(printerName);
  if (!printer) return false;
  bool written = false;
  BYTE buffer[520] = {};
  DWORD type = 0, needed = 0;
  // A value that can be read is kept as it is, because the per-user stores are named after it and
  // a new one would cut them off.
  if (GetPrinterDataExW(printer, kPresetRootKey, kRestrictedUserGuidValue, &type, buffer, sizeof buffer, &needed) !=
      ERROR_SUCCESS) {
    GUID guid{};
    if (CoCreateGuid(&guid) != S_OK) guid = GUID{};
    // Stored with one zero unit more than the terminator.
    u16string text = FormatRestrictedUserGuid(guid);
    // Counted before the extra zero is appended. For 36 characters this is 38 units or 76 bytes:
    // the text, the appended zero and the string's own terminator. Counting after the append would
    // read past the buffer.
    const DWORD bytes = DWORD((text.size() + 2) * 2);
    text.push_back(u'\0');
    written = SetPrinterDataExW(printer, kPresetRootKey, kRestrictedUserGuidValue, REG_SZ,
                                reinterpret_cast<LPBYTE>(text.data()), bytes) == ERROR_SUCCESS;
  }
  ClosePrinter(printer);
  return written;
}

bool CJXUtility::WritePrinterSetting(HANDLE printer, bool restricted, const char16_t* subKey,
                                     const char16_t* valueName, const BYTE* data, DWORD size, DWORD type) {
  // An unrestricted caller writes to the queue itself, shared by its users. A restricted one
  // writes to a key in the current user's hive, which needs no rights on the queue but does need
  // the queue's identifier.
  if (!restricted) {
    auto* bytes = const_cast<BYTE*>(data);
    if (subKey) return SetPrinterDataExW(printer, subKey, valueName, type, bytes, size) == ERROR_SUCCESS;
    return SetPrinterDataW(printer, valueName, type, bytes, size) == ERROR_SUCCESS;
  }
  u16string guid;
  if (!QueueGuid(printer, guid)) return false;
  u16string path = kVendorPrefix + guid;
  if (path.size() >= kPathChars) return false;
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return false;
  HKEY target = key;
  HKEY sub = nullptr;
  bool ok = true;
  if (subKey) {
    ok = RegCreateKeyExW(key, subKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr) == ERROR_SUCCESS;
    target = sub;
  }
  if (ok) ok = RegSetValueExW(target, valueName, 0, type, data, size) == ERROR_SUCCESS;
  if (sub) RegCloseKey(sub);
  RegCloseKey(key);
  return ok;
}

// Opens the key without creating it, so a missing store stays missing. True means that the value
// existed and was removed.
bool CJXUtility::DeleteRestrictedUserValue(HANDLE printer, const char16_t* subKey, const char16_t* valueName) {
  if (!printer || !valueName) return false;
  u16string guid;
  if (!QueueGuid(printer, guid)) return false;
  u16string path = kVendorPrefix + guid;
  if (subKey) path += u"\\" + u16string(subKey);
  if (path.size() >= kPathChars) return false;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return false;
  DWORD type = 0, size = 0;
  bool deleted = false;
  if (RegQueryValueExW(key, valueName, nullptr, &type, nullptr, &size) == ERROR_SUCCESS)
    deleted = RegDeleteValueW(key, valueName) == ERROR_SUCCESS;
  RegCloseKey(key);
  return deleted;
}

// The device tree set-up starts with a null pointer and releases the data with delete[] whatever
// the result.
bool CJXUtility::ReadBidiCacheValue(HANDLE printer, const char16_t* valueName, BYTE** data, DWORD* size,
                                    DWORD* type) {
  if (!printer || !valueName || !*valueName || !data || !size || !type) return false;
  BidiCache cache(printer);
  return cache.QueryValue(valueName, data, size, type);
}

// On success the caller owns the buffer and releases it with delete[]. Once the argument check has
// passed, a failure leaves the pointer null, though the size may have been changed.
bool CJXUtility::ReadRestrictedUserBidiValue(HANDLE printer, const char16_t* valueName, BYTE** data, DWORD* size) {
  if (!data || !size || !valueName) return false;
  *data = nullptr;
  u16string guid;
  if (!QueueGuid(printer, guid)) return false;
  const u16string path = u".DEFAULT\\" + u16string(kVendorPrefix) + guid + u"\\JXBIDIInfo";
  if (path.size() >= kPathChars) return false;
  HKEY key = nullptr;
  bool ok = false;
  // The queue's own printer data is consulted only when this key cannot be opened. A key that
  // opens but lacks the value is a failure, with no second lookup.
  if (RegOpenKeyExW(HKEY_USERS, path.c_str(), 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
    DWORD type = 0;
    *size = 0;
    if (RegQueryValueExW(key, valueName, nullptr, &type, nullptr, size) == ERROR_SUCCESS) {
      *data = new (std::nothrow) BYTE[*size ? *size : 1];
      // An empty value succeeds here with a size of 0 and a one-byte buffer, so the pointer is
      // still not null. The printer data branch treats an empty value as a failure.
      ok = *data && RegQueryValueExW(key, valueName, nullptr, &type, *data, size) == ERROR_SUCCESS;
    }
    RegCloseKey(key);
  } else {
    DWORD type = 0, needed = 0;
    if (GetPrinterDataW(printer, valueName, &type, nullptr, 0, &needed) == ERROR_MORE_DATA && needed) {
      *data = new (std::nothrow) BYTE[needed];
      *size = needed;
      ok = *data && GetPrinterDataW(printer, valueName, &type, *data, needed, &needed) == ERROR_SUCCESS;
    }
  }
  if (!ok) {
    delete[] *data;
    *data = nullptr;
  }
  return ok;
}

// RegDeleteKeyW refuses a key that has subkeys, so children go first. With children B and C below
// A, the first two rounds remove B and C, and the third finds none left and removes A.
void CJXUtility::DeleteRegistryTree(HKEY root, const char16_t* keyPath) {
  if (!keyPath) return;
  // A tree deeper than the registry allows cannot exist; the limit only
  // guards against a key that keeps reappearing.
  for (int rounds = 0; rounds < 100000; ++rounds) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, keyPath, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
    char16_t child[256] = {};
    DWORD chars = 256;
    // Index 0 is right in every round, because the previous first child is gone and the rest have
    // moved up.
    if (RegEnumKeyExW(key, 0, child, &chars, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS) {
      const u16string path = u16string(keyPath) + u"\\" + child;
      RegCloseKey(key);
      if (path.size() > 259) return;
      DeleteRegistryTree(root, path.c_str());
      // The child must be gone now; one that survived ends the walk.
      HKEY again = nullptr;
      if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &again) == ERROR_SUCCESS) {
        RegCloseKey(again);
        return;
      }
      continue;
    }
    RegCloseKey(key);
    RegDeleteKeyW(root, keyPath);
    return;
  }
}

void CJXUtility::CleanupUserSettings(const char16_t* identifier) {
  // The list is outside input: only an identifier of the exact form and SIDs
  // of the exact form may name the stores that are removed.
  if (!identifier || !IsRestrictedUserGuidText(identifier)) return;
  u16string folder;
  if (!GetSharedDocumentsFolder(folder)) return;
  const u16string file = folder + u"\\UserSid.ini";
  if (file.size() >= kPathChars) return;
  std::vector<char16_t> section(32767, 0);
  // Clears an older error code, which the test after the read could otherwise take for a missing
  // file.
  SetLastError(0);
  const DWORD read = GetPrivateProfileSectionW(identifier, section.data(), 32767, file.c_str());
  if (read == 0 && GetLastError() == ERROR_FILE_NOT_FOUND) return;
  // The section comes back as zero-terminated lines followed by an empty one, which ends the loop.
  for (const char16_t* line = section.data(); *line; line += std::char_traits<char16_t>::length(line) + 1) {
    u16string entry(line);
    const size_t equals = entry.find(u'=');
    // Without an equals sign the position is npos and the whole line is taken as the SID.
    u16string sid = entry.substr(0, equals);
    if (sid.size() > 259 || !IsWellFormedSidText(sid)) continue;
    const u16string tree = sid + u"\\" + kVendorPrefix + identifier;
    // HKEY_USERS holds only loaded profiles. For any other SID the key does not open and the call
    // returns without effect.
    DeleteRegistryTree(HKEY_USERS, tree.c_str());
  }
  RemoveIniSectionAndFile(identifier, file.c_str(), folder.c_str(), section.data());
}

bool CJXUtility::WriteInstallDate(const char16_t* printerName) {
  HANDLE printer = OpenFull(printerName);
  if (!printer) return false;
  SYSTEMTIME now{};
  // The time is UTC, unlike the local time that the watermarks use.
  GetSystemTime(&now);
  char text[64];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d:%02d:%02d:%02d", now.wMonth, now.wDay, now.wYear, now.wHour,
                now.wMinute, now.wSecond);
  const u16string value = platform::FromUtf8(text);
  SetPrinterDataW(printer, u"InstallDate", REG_SZ, reinterpret_cast<LPBYTE>(const_cast<char16_t*>(value.c_str())),
                  DWORD((value.size() + 1) * 2));
  ClosePrinter(printer);
  // Reports that the queue could be opened with full access; the result of the write is not
  // included.
  return true;
}

bool CJXUtility::WriteConfigFileValue(const char16_t* subKey, const BYTE* data, DWORD size) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, subKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return false;
  const bool ok = RegSetValueExW(key, u"ConfigFile", 0, REG_BINARY, data, size) == ERROR_SUCCESS;
  // Forces the value to disk before the function returns, instead of leaving it to the registry's
  // delayed write.
  RegFlushKey(key);
  RegCloseKey(key);
  return ok;
}

int CJXUtility::MakeUniqueFileName(char16_t out[277]) {
  char16_t computer[16] = {};
  DWORD chars = 16;
  u16string name = GetComputerNameW(computer, &chars) ? u16string(computer) : u16string(u"VORLA");
  if (name.size() > 15) name.resize(15);
  // Both texts start from the same computer name and diverge through their own GUIDs. Five GUID
  // texts of 38 characters plus at most 15 for the name make 205, within the limit of 276.
  u16string a = name, b = name;
  for (int i = 0; i < 5; ++i) {
    for (u16string* text : {&a, &b}) {
      GUID guid{};
      char16_t form[40] = {};
      if (CoCreateGuid(&guid) == S_OK && StringFromGUID2(guid, form, 40) > 0) *text += form;
      if (text->size() > 276) text->resize(276);
    }
  }
  // Both hashes stay below 2^26, so each takes one to six digits and the name has 4 to 14
  // characters.
  u16string result = u"JX" + Base32(Hash(a, 65536043u)) + Base32(Hash(b, 66576049u));
  if (result.size() > 276) result.resize(276);
  result.copy(out, result.size());
  // copy does not write a terminator, so it is added here.
  out[result.size()] = 0;
  return 0;
}
