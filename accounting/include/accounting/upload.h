// One multipart/form-data POST of a local file over WinINet, and the job
// record's upload through a temporary "JXU" file. An upload counts as sent
// only when the server answers with a 2xx status (an empty body is fine);
// a file that cannot be read whole is not sent.
#pragma once
#include <string>

#include "accounting/job_record.h"

namespace accounting {

struct UploadResult {
  bool sent = false;
  DWORD status = 0;   // the HTTP status, 0 without an answer
  DWORD error = 0;    // the last error of a failed step
  std::string reason; // one line for a person
};

UploadResult UploadFileToUrl(const std::u16string& url, const std::u16string& localPath);
// The record in a temporary file that is removed on every path.
UploadResult UploadJobRecord(const std::u16string& url, const JobRecordFields& fields);

}  // namespace accounting
