// The user's accounting outbox: what an upload could not hand over (a job
// record, a job file, an intent ticket) waits there with its URL, the time
// it was kept and the last error, until a later run sends it. The folder is
// the user's alone, under the user's local application data. Each entry is
// a folder of its own (its name sorts by the time it was kept) holding a
// copy of the file under its own base name and "entry.ini"; an entry is
// written under a temporary name and renamed, so a half-written one is
// never listed. A run claims an entry by renaming its folder before it sends
// it, so of two runs at once only one posts it; an entry whose claim is older
// than a run can take (its run ended before it was done) is given back.
// An entry its server refused for good (a 3xx or 4xx other than 408 and 429,
// or a URL that names no server) is set aside: listed, never sent again and
// holding back nothing, until a person removes it.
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
  // "waiting" (sent by the next run), "refused" (set aside), "sending" (a
  // run holds it now).
  std::string state;
};

// Keeps a copy of `file` for `url`. False and the reason when it could not.
// With `refused`, the entry is set aside at once.
bool KeepInOutbox(const UploadUrl& url, const char* kind, const std::u16string& file, const std::string& error,
                  std::string* why, bool refused = false);
// The entries, oldest first.
std::vector<OutboxEntry> ListOutbox();

struct OutboxPass {
  int sent = 0;
  int kept = 0;     // not taken this time; the next run tries again
  int refused = 0;  // refused for good in this pass and set aside
  int busy = 0;     // left to another run that is sending its server's entries
  // One an entry: "sent ID URL", "kept ID URL: reason", "refused ID URL:
  // reason", "busy ID URL: reason".
  std::vector<std::string> lines;
};
// Sends the waiting entries oldest first; an entry is deleted only after its
// server took it (2xx). After a failure that may pass (no connection, no
// answer in time, 5xx, 408, 429), and while another run sends one of its
// entries, the later entries for the same service (server and path) wait,
// so one service's records arrive in order; after kOutboxAttemptBound such
// failures the entry is set aside.
OutboxPass SendOutbox();

// How long a run may hold an entry before another run takes it back.
constexpr unsigned kOutboxClaimSeconds = 15 * 60;
// How often a run renews the claim of the entry it is sending.
constexpr unsigned kOutboxClaimRenewSeconds = 1;
// How many attempts a failure that may pass gets before its entry is set
// aside (it can be sent again with RetryOutboxEntry).
constexpr int kOutboxAttemptBound = 50;

// Sends the entry `id` again with the next run: one set aside (or waiting)
// gets a fresh count of attempts; not one a run is sending.
bool RetryOutboxEntry(const std::u16string& id, std::string* why);

// Removes the entry `id` (waiting or set aside; not one a run is sending).
bool RemoveFromOutbox(const std::u16string& id, std::string* why);

}  // namespace accounting
