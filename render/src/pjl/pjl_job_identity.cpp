// Shared text rules of the PJL header and the job-identity lines.
#include <cstdio>
#include <string>
#include <vector>

#include "render/pjl/pjl_header.h"

#include "foundation/job_names.h"
#include "platform/text.h"

void AppendBounded(std::string& buffer, std::string_view text, size_t capacity) {
  if (capacity == 0) return;
  size_t room = capacity - 1;
  if (buffer.size() >= room) return;
  buffer.append(text.substr(0, room - buffer.size()));
}

const char* PjlEncodingName(DWORD code) {
  switch (code) {
    case kPjlEncodingUtf8: return "UTF8";
    case kPjlEncoding7Bit: return "7bitEncoding";
    case kPjlEncoding8Bit: return "8bitEncoding";
    case kPjlEncodingUtf8Subset: return "UTF8Subset";
    default: return "INVALID_JXENCODING";
  }
}

bool ReplaceUndisplayableChars(std::u16string& text, std::string_view encodingName) {
  // The panel's repertoire is the foundation's rule; this form only adapts
  // the text types.
  const std::u16string encoding(encodingName.begin(), encodingName.end());
  std::vector<char16_t> buffer(text.begin(), text.end());
  buffer.push_back(0);
  const int replaced = ::ReplaceUndisplayableChars(buffer.data(), encoding.c_str());
  text.assign(buffer.data());
  return replaced != 0;
}

std::optional<std::string> WideToUtf8(std::u16string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return std::nullopt;
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return std::nullopt;
    }
  }
  return platform::ToUtf8(text);
}

std::string CutBytes(std::string_view text, size_t bytes) { return std::string(text.substr(0, bytes)); }

std::string SubmitTimeDigits(const SYSTEMTIME& t) {
  char digits[40];
  std::snprintf(digits, sizeof digits, "%d%02d%02d%02d%02d%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                t.wSecond);
  return digits;
}

int GetProductClass(const std::optional<std::u16string>& option) {
  if (!option) return 0;
  if (platform::EqualsNoCase(*option, u"DEDEV")) return 1;
  if (platform::EqualsNoCase(*option, u"VEROD")) return 2;
  if (platform::EqualsNoCase(*option, u"ZozuvIZU")) return 3;
  return 0;
}

int GetJobStorageProductClass(const std::optional<std::u16string>& option) {
  switch (GetProductClass(option)) {
    case 1:
    case 3: return 3;
    case 2: return 2;
    default: return 0;
  }
}

void AppendStringCodeSetLine(std::string& out) { AppendBounded(out, "@PJL SET STRINGCODESET=UTF8\n"); }

bool BuildJobNameLine(PjlJobIdentity& identity, std::string& out) {
  std::u16string name = identity.haveSettings && identity.customJobName ? *identity.customJobName
                                                                       : identity.documentName;
  if (name.size() > 255) name.resize(255);
  if (ReplaceUndisplayableChars(name, PjlEncodingName(identity.encoding)) && name.empty()) {
    name = u"Unknown";
    identity.documentName = u"Unknown";
  }
  auto utf8 = WideToUtf8(name);
  if (!utf8) return false;
  AppendBounded(out, "@PJL JOB NAME=\"" + *utf8 + "\"\n");
  return true;
}

std::optional<std::string> GetJobUserNameUtf8(const PjlJobIdentity& identity, std::u16string_view userName,
                                              bool havePrinter) {
  std::u16string name(userName);
  if (identity.novellUserName && !identity.novellUserName->empty()) {
    name = identity.novellUserName->substr(0, 127);
  }
  ReplaceUndisplayableChars(name, PjlEncodingName(identity.encoding));
  if (name.empty() && havePrinter) {
    name = identity.untitledText && !identity.untitledText->empty() ? *identity.untitledText : u"UNTITLED";
  }
  return WideToUtf8(name);
}

bool BuildUserNameLine(const PjlJobIdentity& identity, std::string& out) {
  if (!identity.haveSettings) return false;
  if (identity.jobStorageState != 0 && identity.jobStorageState != 1) return false;
  if (identity.jobStorageState == 1 && identity.jobStorageMode != 0) return false;
  std::optional<std::string> name;
  if (identity.spoolerUserName) name = GetJobUserNameUtf8(identity, *identity.spoolerUserName, true);
  if (!name) name = WideToUtf8(identity.pdevJobUserName.substr(0, 16));
  AppendBounded(out, "@PJL SET USERNAME=\"" + name.value_or("") + "\"\n");
  return true;
}

void WriteJobNameSettingLines(PjlJobIdentity& identity, std::string& out) {
  std::string buffer;
  if (!BuildUserNameLine(identity, buffer)) return;
  if (!identity.retentionAvailable || identity.jobStorageMode == 0) {
    ReplaceUndisplayableChars(identity.documentName, PjlEncodingName(identity.encoding));
    if (auto name = WideToUtf8(identity.documentName)) {
      AppendBounded(buffer, "@PJL SET JOBNAME=\"" + *name + "\"\n");
    }
  }
  out += buffer;
}

bool BuildBornOnDateLine(const PjlJobIdentity& identity, std::string& out) {
  if (!identity.submitted) return false;
  std::string hex;
  for (char digit : SubmitTimeDigits(*identity.submitted)) {
    hex += '3';
    hex += digit;
  }
  AppendBounded(out, "@PJL DMINFO ASCIIHEX=\"0400040101020D10100115" + hex + "\"\n");
  return true;
}

std::string BuildGroupLines(const std::vector<std::u16string>& groups) {
  std::string lines;
  int number = 0;
  for (const auto& group : groups) {
    ++number;
    if (group.size() > 79) continue;
    auto name = WideToUtf8(group);
    if (!name) continue;
    lines += "@PJL SET GROUP" + std::to_string(number) + "=\"" + *name + "\"\n";
  }
  return lines;
}
