// One multipart/form-data POST of a local file over WinINet, and the job
// record's upload through a temporary "JXU" file. An upload counts as sent
// only when the server answers with a 2xx status (an empty body is fine);
// a file that cannot be read whole is not sent. A secure upload first sends
// a probe, so that a server asking for a client certificate has one chosen
// (none, here) before the real request. A secure upload follows no
// redirect: the record goes to the configured server or nowhere.
#pragma once
#include <string>

#include "accounting/job_record.h"

namespace accounting {

struct UploadResult {
  bool sent = false;
  bool kept = false;   // not sent, and kept in the user's outbox
  DWORD status = 0;    // the HTTP status, 0 without an answer
  DWORD error = 0;     // the last error of a failed step
  // Not sent, and sending it again changes nothing: the server refused it
  // (a 3xx or a 4xx other than 408 and 429) or the URL names no server.
  bool refused = false;
  std::string reason;  // one line for a person
};

// What a failed upload does with its file: nothing, or a copy kept in the
// user's outbox under this kind ("job record", "job file", "intent ticket").
struct KeepAs {
  const char* kind = nullptr;
};

UploadResult UploadFileToUrl(const std::u16string& url, const std::u16string& localPath, KeepAs keep = {});
// The record in a temporary file that is removed on every path.
UploadResult UploadJobRecord(const std::u16string& url, const JobRecordFields& fields, KeepAs keep = {});
// The POST of a file to a URL already split (the outbox's entries).
UploadResult UploadFileTo(const UploadUrl& url, const std::string& localPath);

}  // namespace accounting
