// What the accounting launcher sends: the XML job record of a printed job,
// the split of a configured upload URL (the job's values percent-encoded
// where they are substituted), and the multipart/form-data body of one
// file's upload.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "win32/base.h"

namespace accounting {

struct JobRecordFields {
  const char16_t* documentName = nullptr;  // each text may be absent
  const char16_t* userId = nullptr;
  const char16_t* fileArgument = nullptr;  // "N.bytes" or a job file's path
  const char16_t* serverPrinterName = nullptr;
  int32_t jobId = 0, pages = 0, copies = 0, duplex = 0, pagesPerSheet = 0;
};

// The record's text (UTF-8, with its declaration). `now` is the UTC time
// written as the record's date.
std::string BuildJobRecord(const JobRecordFields& fields, const SYSTEMTIME& now);
// The same at the current UTC time.
std::string BuildJobRecord(const JobRecordFields& fields);

// XML character data: & < > and " escaped; characters XML 1.0 does not
// allow (control characters other than tab, CR and LF, U+FFFE, U+FFFF and
// unpaired surrogates) replaced by U+FFFD.
std::u16string EscapeXmlText(const std::u16string& text);

struct UploadUrl {
  std::string host, path, full;
  int port = 0;
  bool secure = false;
};
// Splits a configured URL after expanding its %NAME% references; the five
// job variables (JOBID, PAGECOUNT, DOCNAME, USERID, PRINTERNAMEONSERVER)
// are percent-encoded where they are substituted. "https://" (as written)
// makes the upload secure and a missing port 443.
UploadUrl SplitUploadUrl(const std::u16string& url);
// The same split of a URL already expanded (an entry of the outbox keeps
// the URL as it was expanded for its job), with its secure flag.
UploadUrl SplitExpandedUrl(const std::string& full, bool secure);
// Expands %NAME% references with the process environment (the job
// variables percent-encoded); an unknown or unclosed reference stays as it
// is.
std::string ExpandUrlVariables(const std::string& url);

// The boundary of an upload: "jxm" + the number in upper-case hex + "data".
std::string UploadBoundary(unsigned number);
// The extra request header of a multipart upload.
std::string MultipartHeader(const std::string& boundary);
// The body around the file's bytes: `before` + file + `after`.
struct MultipartFrame {
  std::string before, after;
};
// The file's base name goes as the part's name and file name, a quote, CR
// and LF percent-encoded there (a name that did not come from the file
// system may hold them), and the same in the fname field.
MultipartFrame BuildMultipartFrame(const std::string& boundary, const std::string& localPath, uint64_t fileSize);
std::string EscapeMultipartName(const std::string& name);
// The text after the last backslash (or slash) of a path, or the whole path.
std::string BaseName(const std::string& path);

}  // namespace accounting
