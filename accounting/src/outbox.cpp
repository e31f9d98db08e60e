#include "accounting/outbox.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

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
constexpr const char16_t* kClaimed = u".sending";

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
// An entry's value is one line: a line break in a server's reason would
// start a line of its own and could set another key of the entry, and a NUL
// would end it early. It is
// written in quotes, so its blanks and quotes read back as they were.
std::string OneLine(std::string value) {
  for (char& c : value)
    if (c == '\r' || c == '\n' || c == '\0') c = ' ';
  return value;
}
bool Write(const std::u16string& ini, const char16_t* key, const std::string& value) {
  return WritePrivateProfileStringW(kSection, key, Wide("\"" + OneLine(value) + "\"").c_str(), ini.c_str()) != FALSE;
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

// What a failure holds back: the entries for the same service (server and
// path, the query aside, since it may carry the job's own values). Another
// service of the same server is not held up by it.
std::string ServiceOf(const UploadUrl& u) {
  return u.host + ":" + std::to_string(u.port) + u.path.substr(0, u.path.find('?'));
}

size_t Length(const char16_t* text) { return std::char_traits<char16_t>::length(text); }
bool EndsWith(const std::u16string& s, const char16_t* tail) {
  const size_t n = Length(tail);
  return s.size() > n && s.compare(s.size() - n, n, tail) == 0;
}

std::u16string EntryFolder(const std::u16string& id, bool claimed) {
  return OutboxFolder() + u"\\" + id + (claimed ? kClaimed : u"");
}

uint64_t NowTicks() {
  FILETIME t{};
  GetSystemTimeAsFileTime(&t);
  return (uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

// The rename only one run can win: the entry is this run's to send until it
// is renamed back or removed. The time of the claim goes in first, so a
// claimed entry always says since when it is held.
bool Claim(const std::u16string& id) {
  const std::u16string folder = EntryFolder(id, false);
  Write(folder + u"\\" + kEntryFile, u"claimed", std::to_string(NowTicks()));
  return MoveFileExW(folder.c_str(), EntryFolder(id, true).c_str(), 0) != FALSE;
}

// Claims older than a run can take belong to runs that ended before they
// were done; their entries wait again (the server may have the record: a
// run that died after the post and before the removal sends it twice, which
// is the price of never losing one).
void GiveBackStaleClaims() {
  const uint64_t now = NowTicks(), bound = uint64_t(kOutboxClaimSeconds) * 10000000ull;
  for (const OutboxEntry& e : ListOutbox()) {
    if (e.state != "sending") continue;
    const std::u16string claimed = EntryFolder(e.id, true);
    const uint64_t since = std::strtoull(Read(claimed + u"\\" + kEntryFile, u"claimed").c_str(), nullptr, 10);
    if (since > now) {
      // The clock was set back: the claim counts from now, so a run that
      // still holds it keeps it, and one that ended gives it back a bound
      // later.
      Write(claimed + u"\\" + kEntryFile, u"claimed", std::to_string(now));
      continue;
    }
    if (now - since < bound) continue;
    MoveFileExW(claimed.c_str(), EntryFolder(e.id, false).c_str(), 0);
  }
}

// Keeps a claim fresh while its upload runs, however long that takes, so
// no other run takes the entry back and posts it a second time.
class ClaimRenewal {
 public:
  explicit ClaimRenewal(std::u16string ini) : ini_(std::move(ini)), thread_([this] { Run(); }) {}
  ~ClaimRenewal() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!wake_.wait_for(lock, std::chrono::seconds(kOutboxClaimRenewSeconds), [this] { return done_; }))
      Write(ini_, u"claimed", std::to_string(NowTicks()));
  }

  const std::u16string ini_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  std::thread thread_;
};

}  // namespace

std::u16string OutboxFolder() {
  char16_t local[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, local)) || !local[0]) return {};
  return std::u16string(local) + u"\\Morvane-Tessaly\\Accounting\\Outbox";
}

bool KeepInOutbox(const UploadUrl& url, const char* kind, const std::u16string& file, const std::string& error,
                  std::string* why, bool refused) {
  std::string ignored;
  if (!why) why = &ignored;
  if (url.full.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) {
    *why = "the upload address holds a line break or a NUL";
    return false;
  }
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
       Write(ini, u"error", error) && Write(ini, u"attempts", "1") && (!refused || Write(ini, u"refused", "1"));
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
  std::vector<std::pair<std::u16string, bool>> ids;  // id, claimed
  do {
    const std::u16string name = found.cFileName;
    if (name == u"." || name == u".." || !(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    if (EndsWith(name, kClaimed))
      ids.emplace_back(name.substr(0, name.size() - Length(kClaimed)), true);
    else if (name.find(u'.') == std::u16string::npos)  // ".new": still being written
      ids.emplace_back(name, false);
  } while (FindNextFileW(find, &found));
  FindClose(find);
  std::sort(ids.begin(), ids.end());
  for (const auto& [id, claimed] : ids) {
    OutboxEntry e;
    e.id = id;
    const std::u16string dir = EntryFolder(id, claimed);
    const std::u16string ini = dir + u"\\" + kEntryFile;
    e.url = Read(ini, u"url");
    const std::string name = Read(ini, u"name");
    if (e.url.empty() || name.empty()) continue;  // not an entry this outbox wrote
    e.file = dir + u"\\" + Wide(name);
    e.secure = Read(ini, u"secure") == "1";
    e.kind = Read(ini, u"kind");
    e.kept = Read(ini, u"kept");
    e.tried = Read(ini, u"tried");
    e.error = Read(ini, u"error");
    const long attempts = std::strtol(Read(ini, u"attempts").c_str(), nullptr, 10);
    e.attempts = attempts < 0 ? 0 : attempts > 1000000 ? 1000000 : int(attempts);
    e.state = claimed ? "sending" : Read(ini, u"refused") == "1" ? "refused" : "waiting";
    // The kept copy lies in the entry's own folder: an entry file altered to
    // name another file is listed, set aside, and never sent.
    if (name == "." || name == ".." || name.find_first_of("\\/:") != std::string::npos) {
      e.file.clear();
      e.state = "refused";
      e.error = "the entry names a file outside its folder";
    }
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (GetFileAttributesExW(e.file.c_str(), GetFileExInfoStandard, &data))
      e.size = (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    entries.push_back(std::move(e));
  }
  return entries;
}

OutboxPass SendOutbox() {
  OutboxPass pass;
  GiveBackStaleClaims();
  // Servers whose later entries wait for the next pass, and why: a failure
  // that may pass, or another run sending one of its entries.
  std::map<std::string, bool> waiting;  // server -> held by another run
  for (const OutboxEntry& e : ListOutbox()) {
    if (e.state == "refused") continue;
    const UploadUrl url = SplitExpandedUrl(e.url, e.secure);
    const std::string id = Ansi(e.id), server = ServiceOf(url);
    if (e.state == "sending") {
      waiting.emplace(server, true);
      ++pass.busy;
      pass.lines.push_back("busy " + id + " " + e.url + ": another run is sending it");
      continue;
    }
    if (auto w = waiting.find(server); w != waiting.end()) {
      if (w->second) {
        ++pass.busy;
        pass.lines.push_back("busy " + id + " " + e.url + ": another run is sending an earlier entry for its server");
      } else {
        ++pass.kept;
        pass.lines.push_back("kept " + id + " " + e.url + ": an earlier entry for its server was not taken");
      }
      continue;
    }
    const std::u16string folder = EntryFolder(e.id, false), claimed = EntryFolder(e.id, true);
    if (!Claim(e.id)) {
      // Sent and removed by another run since it was listed, or being sent.
      if (GetFileAttributesW(claimed.c_str()) != INVALID_FILE_ATTRIBUTES) {
        waiting.emplace(server, true);
        ++pass.busy;
        pass.lines.push_back("busy " + id + " " + e.url + ": another run is sending it");
      }
      continue;
    }
    const std::u16string file = claimed + e.file.substr(folder.size());
    UploadResult r;
    {
      ClaimRenewal renewal(claimed + u"\\" + kEntryFile);
      r = UploadFileTo(url, Ansi(file));
    }
    if (r.sent) {
      RemoveEntry(claimed);
      ++pass.sent;
      pass.lines.push_back("sent " + id + " " + e.url);
      continue;
    }
    const std::u16string ini = claimed + u"\\" + kEntryFile;
    Write(ini, u"tried", Now());
    Write(ini, u"error", r.reason);
    Write(ini, u"attempts", std::to_string(e.attempts + 1));
    // A failure that may pass is tried a bounded number of times; then the
    // entry is set aside like a refused one, and a person can send it again.
    const bool givenUp = !r.refused && e.attempts + 1 >= kOutboxAttemptBound;
    if (givenUp) Write(ini, u"error", r.reason + " (" + std::to_string(e.attempts + 1) + " attempts)");
    if (r.refused || givenUp) Write(ini, u"refused", "1");
    // Back for the next run; should the rename fail, the claim's age gives
    // it back later.
    MoveFileExW(claimed.c_str(), folder.c_str(), 0);
    if (r.refused || givenUp) {
      ++pass.refused;
      pass.lines.push_back("refused " + id + " " + e.url + ": " + r.reason +
                           (givenUp ? "; set aside after " + std::to_string(e.attempts + 1) + " attempts"
                                    : "; set aside"));
      continue;
    }
    waiting.emplace(server, false);
    ++pass.kept;
    pass.lines.push_back("kept " + id + " " + e.url + ": " + r.reason);
  }
  return pass;
}

namespace {

// Claims the entry `id` for a person's command: not one a run is sending.
bool ClaimForCommand(const std::u16string& id, std::string* why) {
  if (id.empty() || id.find_first_of(u"\\/.:") != std::u16string::npos) {
    *why = "no entry of that name";
    return false;
  }
  const std::u16string folder = EntryFolder(id, false), claimed = EntryFolder(id, true);
  if (GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES) {
    *why = GetFileAttributesW(claimed.c_str()) != INVALID_FILE_ATTRIBUTES ? "a run is sending it now"
                                                                          : "no entry of that name";
    return false;
  }
  // Claimed first, so a run that is about to send it cannot have it too.
  if (!Claim(id)) {
    *why = "a run is sending it now";
    return false;
  }
  return true;
}

}  // namespace

bool RetryOutboxEntry(const std::u16string& id, std::string* why) {
  std::string ignored;
  if (!why) why = &ignored;
  for (const OutboxEntry& e : ListOutbox())
    if (e.id == id && e.state == "refused" && e.file.empty()) {
      *why = e.error;  // an entry that names a file outside its folder is never sent
      return false;
    }
  if (!ClaimForCommand(id, why)) return false;
  const std::u16string folder = EntryFolder(id, false), claimed = EntryFolder(id, true);
  const std::u16string ini = claimed + u"\\" + kEntryFile;
  const bool ok = Write(ini, u"refused", "0") && Write(ini, u"attempts", "0");
  if (!ok) *why = "the entry could not be changed (error " + std::to_string(GetLastError()) + ")";
  if (!MoveFileExW(claimed.c_str(), folder.c_str(), 0) && ok) {
    // The claim's age gives it back later.
    *why = "the entry could not be given back (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  return ok;
}

bool RemoveFromOutbox(const std::u16string& id, std::string* why) {
  std::string ignored;
  if (!why) why = &ignored;
  if (!ClaimForCommand(id, why)) return false;
  const std::u16string claimed = EntryFolder(id, true);
  RemoveEntry(claimed);
  if (GetFileAttributesW(claimed.c_str()) != INVALID_FILE_ATTRIBUTES) {
    *why = "the entry could not be removed whole (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  return true;
}

}  // namespace accounting
