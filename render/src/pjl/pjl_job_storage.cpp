// Job-storage and secure-job lines in the three dialects of the product classes.
#include <cstdio>
#include <string>

#include "render/pjl/pjl_header.h"
#include "platform/text.h"
#include "settings/devmode/private_devmode.h"

namespace {

std::string Utf8Cut(std::u16string_view text, size_t bytes) { return CutBytes(WideToUtf8(text).value_or(""), bytes); }

void Line(std::string& out, std::string_view text) {
  out += text;
  out += '\n';
}

bool HoldOff(DWORD privateJobValue) { return privateJobValue >= 4 && privateJobValue <= 7; }

}  // namespace

std::string NumberedJobName(std::string_view jobName, DWORD number) {
  const std::string digits = std::to_string(number);
  const std::string joined = std::string(jobName) + digits;
  if (joined.size() <= 16) return joined;
  // The name gives way to the whole number: keeping fewer digits would make
  // the numbers 12 to 19 of one name collide on the device.
  const size_t keep = digits.size() < 16 ? 16 - digits.size() : 0;
  return CutBytes(std::string(jobName), keep) + digits;
}

DWORD ApplyJobStorageRequirements(DWORD mode, bool checkFlag, const DWORD (&requirements)[5]) {
  if (!checkFlag || (mode != 3 && mode != 4)) return mode;
  for (DWORD flag : requirements) {
    if (flag == 0) return 0;
  }
  return mode;
}

std::string BuildJobStorageLines(const JobStorageInput& in) {
  std::string out;
  if (!in.retentionAvailable) return out;
  // A PIN still at -1 was never handed over by the job's parameters: no key
  // goes out rather than the made-up key "-001".
  bool pinKnown = in.pin >= 0;
  char pinBuffer[16];
  std::snprintf(pinBuffer, sizeof pinBuffer, "%04d", static_cast<int>(in.pin));
  std::string pin = pinKnown ? CutBytes(pinBuffer, 9) : std::string();
  std::string user = Utf8Cut(in.userName, 50);
  std::string job = Utf8Cut(in.customJobName ? in.jobName : in.shortJobName, 50);
  if (in.mode != 0 && in.numberingMode != 0 && in.jobNumber && !in.duplicateAvailable && in.productClass == 0 &&
      !in.customJobName && in.numberingMode == 1) {
    job = NumberedJobName(job, *in.jobNumber);
  }
  std::string holdKey = "@PJL SET HOLDKEY=\"" + pin + "\"";
  const std::string storeHold = HoldOff(in.privateJobValue) ? "@PJL SET HOLD=OFF" : "@PJL SET HOLD=STORE";
  const char* proof = in.printerCode == 4 ? "@PJL SET HOLDJOB=ON" : "@PJL SET HOLD=PROOF";

  auto standardQuickCopy = [&] {
    Line(out, "@PJL SET HOLD=ON");
    Line(out, "@PJL SET HOLDTYPE=PUBLIC");
  };
  auto standardStored = [&] {
    Line(out, storeHold);
    if (in.pinRequired || in.privateNoPin) {
      Line(out, "@PJL SET HOLDTYPE=PRIVATE");
      if (in.pinRequired && pinKnown) Line(out, holdKey);
    }
  };

  switch (in.mode) {
    case 0:
      if (in.productClass != 3) Line(out, "@PJL SET HOLD=OFF");
      break;
    case 1:
      Line(out, proof);
      if (in.productClass == 2) {
        Line(out, "@PJL SET HOLDTYPE=PUBLIC");
        Line(out, "@PJL SET PRINTMODE=PRINT");
      }
      break;
    case 2:
      if (in.productClass == 2) {
        if (in.pinRequired) {
          Line(out, "@PJL SET HOLD=ON");
          Line(out, "@PJL SET HOLDTYPE=PRIVATE");
          Line(out, "@PJL SET PRINTMODE=PRINT");
          if (!pin.empty()) Line(out, holdKey);
        }
      } else if (in.productClass == 3) {
        if (in.pinRequired) {
          Line(out, "@PJL COMMENT CANPJL SET USERNAME=\"" + user + "\"");
          Line(out, "@PJL COMMENT CANPJL SET DOCNAME=\"" + job + "\"");
          Line(out, "@PJL COMMENT CANPJL SET SECUREPASSWD=" + pin);
        }
      } else {
        if (in.pinRequired || in.privateNoPin) {
          Line(out, "@PJL SET HOLD=ON");
        } else {
          Line(out, HoldOff(in.privateJobValue) ? "@PJL SET HOLD=OFF" : "@PJL SET HOLD=PROOF");
        }
        Line(out, "@PJL SET HOLDTYPE=PRIVATE");
        if (in.pinRequired && pinKnown) Line(out, holdKey);
      }
      break;
    case 3:
      if (in.productClass == 2) {
        Line(out, "@PJL SET HOLD=STORE");
        Line(out, "@PJL SET HOLDTYPE=PUBLIC");
        Line(out, "@PJL SET PRINTMODE=PRINT");
        Line(out, "@PJL SET USERBOXID=1");
      } else {
        standardQuickCopy();
      }
      break;
    case 4:
      if (in.productClass == 2) {
        Line(out, storeHold);
        Line(out, "@PJL SET HOLDTYPE=PUBLIC");
        Line(out, "@PJL SET PRINTMODE=NONE");
        Line(out, "@PJL SET USERBOXID=1");
      } else {
        standardStored();
      }
      break;
    default:
      break;
  }
  if (in.mode >= 1 && in.mode <= 4) {
    Line(out, "@PJL SET USERNAME=\"" + user + "\"");
    Line(out, "@PJL SET JOBNAME=\"" + job + "\"");
  }
  if (in.mode >= 1 && in.duplicateAvailable && platform::EqualsNoCase(in.duplicateOption, u"SWFW") &&
      in.productClass == 0) {
    Line(out, in.duplicateChoice == 1 ? "@PJL SET DUPLICATEJOB=APPEND" : "@PJL SET DUPLICATEJOB = REPLACE");
  }
  if (out.size() >= kPjlLineBufferBytes) out.resize(kPjlLineBufferBytes - 1);
  return out;
}

void WriteJobStorageLinesOnce(const JobStorageInput& input, bool& written, std::string& out) {
  if (!input.retentionAvailable || written) return;
  written = true;
  out += BuildJobStorageLines(input);
}

void ReadJobStorageSettings(const JXConstBlock& s, JobStorageInput& in) {
  in.printerCode = s.U32(12);
  in.retentionAvailable = s.U32(3020) != 0;
  in.pinRequired = s.U32(3028) != 0;
  in.pin = s.I32(3032);
  in.userName = s.Text(JXOffset::JobStorageUserName, 257);
  in.jobName = s.Text(JXOffset::JobName, 257);
  in.mode = s.U32(JXOffset::JobRetentionMode);
  in.customJobName = s.U32(4148) != 0;
}

std::u16string SanitizeJobStorageUserName(std::u16string name, DWORD encoding) {
  ReplaceUndisplayableChars(name, PjlEncodingName(encoding));
  if (name.empty()) name = u"UNTITLED";
  return name;
}

JobCounterStep StepJobCounter(const std::optional<std::string>& stored, bool duplicateAvailable) {
  JobCounterStep step;
  if (!stored || stored->empty() || stored->size() > 255) return step;
  DWORD count = 0;
  for (char c : *stored) {
    if (c < '0' || c > '9') {
      if (c == '\0') break;
      return step;
    }
    count = count * 10 + static_cast<DWORD>(c - '0');
    if (count > 1000000) return step;
  }
  step.haveCount = true;
  step.count = count;
  step.next = count + 1 > 99 ? 1 : count + 1;
  step.writeBack = !duplicateAvailable;
  return step;
}

namespace {
std::optional<DWORD> LeadingNumber(const std::optional<std::u16string>& text) {
  if (!text) return std::nullopt;
  size_t i = 0;
  while (i < text->size() && ((*text)[i] < u'0' || (*text)[i] > u'9')) ++i;
  if (i == text->size()) return std::nullopt;
  DWORD value = 0;
  for (; i < text->size() && (*text)[i] >= u'0' && (*text)[i] <= u'9' && value < 100000000; ++i) {
    value = value * 10 + static_cast<DWORD>((*text)[i] - u'0');
  }
  return value;
}

bool Installed(const std::u16string& option) {
  return platform::EqualsNoCase(option, u"INSTALLED") || platform::EqualsNoCase(option, u"TRUE");
}
}  // namespace

void RefreshJobRetentionOptions(const JobRetentionOptions& options, JobRetentionState& state) {
  if (options.printerHardDisk) state.hardDiskInstalled = Installed(*options.printerHardDisk);
  if (options.jobRetention) state.retentionInstalled = Installed(*options.jobRetention);
  if (auto memory = LeadingNumber(options.memory)) {
    state.installedMemory = *memory;
  } else if (auto installed = LeadingNumber(options.installedMemory)) {
    state.installedMemory = *installed;
  }
}
