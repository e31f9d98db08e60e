#include "accounting/outbox.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <set>

#include "accounting/upload.h"
#include "foundation/multi_type_string.h"
#include "win32/files.h"
#include "win32/memory.h"
#include "win32/security.h"
#include "win32/strings.h"
#include "win32/system.h"

namespace accounting {
namespace {

constexpr const char16_t* kSection = u"entry";
constexpr const char16_t* kEntryFile = u"entry.ini";
constexpr const char16_t* kPending = u".new";

std::u16string Wide(const std::string& ansi) {
  std::u16string w;
  MultiByteToWideString(ansi, w, CP_ACP);
  return w;
}
std::string Ansi(const std::u16string& wide) {
  std::string a;
  WideToAnsiString(wide, a);
  return a;
}

std::string Now() {
  SYSTEMTIME t{};
  GetSystemTime(&t);
  char text[64];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                t.wSecond);
  return text;
}

// Sorts by the time it is made: UTC to the millisecond, the process, a count.
std::u16string NewId() {
  static std::atomic<unsigned> count{0};
  SYSTEMTIME t{};
  GetSystemTime(&t);
  char text[96];
  std::snprintf(text, sizeof text, "%04u%02u%02u%02u%02u%02u%03u-%08X-%04X", t.wYear, t.wMonth, t.wDay, t.wHour,
                t.wMinute, t.wSecond, t.wMilliseconds, unsigned(GetCurrentProcessId()), count++ & 0xFFFFu);
  return Wide(text);
}

std::string Read(const std::u16string& ini, const char16_t* key) {
  char16_t value[4096] = {};
  GetPrivateProfileStringW(kSection, key, u"", value, 4096, ini.c_str());
  return Ansi(value);
}
bool Write(const std::u16string& ini, const char16_t* key, const std::string& value) {
  return WritePrivateProfileStringW(kSection, key, Wide(value).c_str(), ini.c_str()) != FALSE;
}

std::u16string BaseNameOf(const std::u16string& path) {
  const size_t cut = path.find_last_of(u"\\/");
  return cut == std::u16string::npos ? path : path.substr(cut + 1);
}

// Removes an entry's folder and what it holds (one level).
void RemoveEntry(const std::u16string& folder) {
  WIN32_FIND_DATAW found{};
  HANDLE find = FindFirstFileW((folder + u"\\*").c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::u16string name = found.cFileName;
      if (name != u"." && name != u"..") DeleteFileW((folder + u"\\" + name).c_str());
    } while (FindNextFileW(find, &found));
    FindClose(find);
  }
  RemoveDirectoryW(folder.c_str());
}

// The outbox folder, made the user's alone when it is first created.
bool EnsureFolder(std::string* why) {
  const std::u16string folder = OutboxFolder();
  if (folder.empty()) {
    *why = "no local application data folder";
    return false;
  }
  if (GetFileAttributesW(folder.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  const int made = SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
  if (made != ERROR_SUCCESS && made != ERROR_ALREADY_EXISTS) {
    *why = "the outbox folder could not be made (error " + std::to_string(made) + ")";
    return false;
  }
  PVOID descriptor = nullptr;
  // Owner-only: the system, administrators and the folder's owner.
  if (ConvertStringSecurityDescriptorToSecurityDescriptorW(u"D:P(A;OICI;GA;;;SY)(A;OICI;GA;;;BA)(A;OICI;GA;;;CO)",
                                                           SDDL_REVISION_1, &descriptor, nullptr)) {
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    DWORD set = ERROR_INVALID_PARAMETER;
    if (GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted))
      set = SetNamedSecurityInfoW(const_cast<LPWSTR>(folder.c_str()), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                  nullptr, nullptr, dacl, nullptr);
    LocalFree(descriptor);
    if (set != ERROR_SUCCESS) {
      RemoveDirectoryW(folder.c_str());
      *why = "the outbox folder could not be made private (error " + std::to_string(set) + ")";
      return false;
    }
  }
  return true;
}

std::string ServerOf(const UploadUrl& u) { return u.host + ":" + std::to_string(u.port); }

}  // namespace

std::u16string OutboxFolder() {
  char16_t local[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, local)) || !local[0]) return {};
  return std::u16string(local) + u"\\Morvane-Tessaly\\Accounting\\Outbox";
}

bool KeepInOutbox(const UploadUrl& url, const char* kind, const std::u16string& file, const std::string& error,
                  std::string* why) {
  std::string ignored;
  if (!why) why = &ignored;
  if (!EnsureFolder(why)) return false;
  const std::u16string id = NewId();
  const std::u16string pending = OutboxFolder() + u"\\" + id + kPending;
  if (!CreateDirectoryW(pending.c_str(), nullptr)) {
    *why = "the entry could not be made (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  const std::u16string name = BaseNameOf(file);
  const std::u16string ini = pending + u"\\" + kEntryFile;
  bool ok = !name.empty() && name != kEntryFile && CopyFileW(file.c_str(), (pending + u"\\" + name).c_str(), TRUE);
  if (!ok) *why = "the file could not be copied (error " + std::to_string(GetLastError()) + ")";
  ok = ok && Write(ini, u"url", url.full) && Write(ini, u"secure", url.secure ? "1" : "0") &&
       Write(ini, u"kind", kind) && Write(ini, u"name", Ansi(name)) && Write(ini, u"kept", Now()) &&
       Write(ini, u"error", error) && Write(ini, u"attempts", "1");
  if (ok && !MoveFileExW(pending.c_str(), (OutboxFolder() + u"\\" + id).c_str(), 0)) {
    *why = "the entry could not be completed (error " + std::to_string(GetLastError()) + ")";
    ok = false;
  }
  if (!ok) {
    if (why->empty()) *why = "the entry could not be written";
    RemoveEntry(pending);
  }
  return ok;
}

std::vector<OutboxEntry> ListOutbox() {
  std::vector<OutboxEntry> entries;
  const std::u16string folder = OutboxFolder();
  if (folder.empty()) return entries;
  WIN32_FIND_DATAW found{};
  HANDLE find = FindFirstFileW((folder + u"\\*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return entries;
  std::vector<std::u16string> ids;
  do {
    const std::u16string name = found.cFileName;
    if (name == u"." || name == u".." || !(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    if (name.size() > 4 && name.compare(name.size() - 4, 4, kPending) == 0) continue;
    ids.push_back(name);
  } while (FindNextFileW(find, &found));
  FindClose(find);
  std::sort(ids.begin(), ids.end());
  for (const auto& id : ids) {
    OutboxEntry e;
    e.id = id;
    const std::u16string ini = folder + u"\\" + id + u"\\" + kEntryFile;
    e.url = Read(ini, u"url");
    const std::string name = Read(ini, u"name");
    if (e.url.empty() || name.empty()) continue;  // not an entry this outbox wrote
    e.file = folder + u"\\" + id + u"\\" + Wide(name);
    e.secure = Read(ini, u"secure") == "1";
    e.kind = Read(ini, u"kind");
    e.kept = Read(ini, u"kept");
    e.tried = Read(ini, u"tried");
    e.error = Read(ini, u"error");
    e.attempts = std::atoi(Read(ini, u"attempts").c_str());
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (GetFileAttributesExW(e.file.c_str(), GetFileExInfoStandard, &data))
      e.size = (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    entries.push_back(std::move(e));
  }
  return entries;
}

OutboxPass SendOutbox() {
  OutboxPass pass;
  std::set<std::string> waiting;  // servers that failed in this pass
  for (const OutboxEntry& e : ListOutbox()) {
    const UploadUrl url = SplitExpandedUrl(e.url, e.secure);
    const std::string id = Ansi(e.id);
    if (waiting.count(ServerOf(url))) {
      ++pass.kept;
      pass.lines.push_back("kept " + id + " " + e.url + ": an earlier entry for its server was not taken");
      continue;
    }
    const UploadResult r = UploadFileTo(url, Ansi(e.file));
    const std::u16string folder = OutboxFolder() + u"\\" + e.id;
    if (r.sent) {
      RemoveEntry(folder);
      ++pass.sent;
      pass.lines.push_back("sent " + id + " " + e.url);
      continue;
    }
    const std::u16string ini = folder + u"\\" + kEntryFile;
    Write(ini, u"tried", Now());
    Write(ini, u"error", r.reason);
    Write(ini, u"attempts", std::to_string(e.attempts + 1));
    waiting.insert(ServerOf(url));
    ++pass.kept;
    pass.lines.push_back("kept " + id + " " + e.url + ": " + r.reason);
  }
  return pass;
}

}  // namespace accounting
