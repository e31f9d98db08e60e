// The user's accounting outbox: what an upload could not hand over (a job
// record, a job file, an intent ticket) waits there with its URL, the time
// it was kept and the last error, until a later run sends it. The folder is
// the user's alone, under the user's local application data. Each entry is
// a folder of its own (its name sorts by the time it was kept) holding a
// copy of the file under its own base name and "entry.ini"; an entry is
// written under a temporary name and renamed, so a half-written one is
// never listed.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "accounting/job_record.h"

namespace accounting {

// <local application data>\Morvane-Tessaly\Accounting\Outbox
std::u16string OutboxFolder();

struct OutboxEntry {
  std::u16string id;    // the entry's folder name
  std::u16string file;  // the kept copy (Windows path)
  std::string url;      // the URL as expanded for its job
  bool secure = false;
  std::string kind;     // "job record", "job file", "intent ticket"
  std::string kept;     // when it was kept (UTC), "YYYY-MM-DD HH:MM:SS"
  std::string tried;    // the last attempt (UTC), empty before any
  std::string error;    // the last attempt's reason
  int attempts = 0;
  uint64_t size = 0;
};

// Keeps a copy of `file` for `url`. False and the reason when it could not.
bool KeepInOutbox(const UploadUrl& url, const char* kind, const std::u16string& file, const std::string& error,
                  std::string* why);
// The entries, oldest first.
std::vector<OutboxEntry> ListOutbox();

struct OutboxPass {
  int sent = 0;
  int kept = 0;
  std::vector<std::string> lines;  // one a entry: "sent ID URL" or "kept ID URL: reason"
};
// Sends the entries oldest first; an entry is deleted only after its server
// took it (2xx). After a failure the later entries for the same server wait
// for the next pass, so one server's records arrive in order.
OutboxPass SendOutbox();

}  // namespace accounting
