// Option switches, group source, custom job name and the notification record.
#include "render/pjl/pjl_job_options.h"

#include <string>

#include "platform/text.h"
#include "win32/files.h"

namespace {
bool Is(const std::optional<std::u16string>& option, const char16_t* value) {
  return option && platform::EqualsNoCase(*option, value);
}

std::u16string StripBackslashes(const std::u16string& name) {
  size_t start = name.find_first_not_of(u'\\');
  return start == std::u16string::npos ? std::u16string() : name.substr(start);
}
}  // namespace

bool IsJobByJobOverride(const std::optional<std::u16string>& option) { return Is(option, u"JBJO"); }
bool IsBornOnDateEnabled(const std::optional<std::u16string>& option) { return Is(option, u"JXBOD"); }
bool IsTabPrintingOn(const std::optional<std::u16string>& option) {
  return Is(option, u"Automatic") || Is(option, u"Enabled");
}
bool IsPrintPreviewOn(const std::optional<std::u16string>& option) { return Is(option, u"TRUE"); }
DWORD ReadMixedOrientationSupport(const std::optional<DWORD>& cacheValue, DWORD defaultValue) {
  return cacheValue && *cacheValue == 2 ? 1 : defaultValue;
}
bool IsOptionInstalled(const std::optional<std::u16string>& option) {
  return Is(option, u"INSTALLED") || Is(option, u"TRUE");
}
const char16_t* JobInfoStapleFeature(int productClass, DWORD pdlType) {
  return productClass == 3 || pdlType == 3 ? u"StapleLocation" : u"Stapling";
}
bool IsJobInfoColour(int colorOverride, bool grayscale, int printColorAsGrayState) {
  return colorOverride == 1 && !grayscale && printColorAsGrayState != 2;
}

bool IsRawSpoolingEffective(const RawSpoolingInput& in) {
  if (in.appFlags & (kAppFlagNoRawSpooling1 | kAppFlagNoRawSpooling2)) return false;
  if (!in.havePdevAndDevMode) return true;
  return in.maxRawWidth / 100 >= in.paperWidth && in.maxRawLength / 100 >= in.paperLength;
}

bool IsCacGroupsSupported(const std::optional<DWORD>& printerData, const std::optional<DWORD>& bidiCache) {
  return printerData.value_or(0) != 0 && bidiCache.value_or(0) != 0;
}

GroupSource ChooseGroupSource(const GroupSourceInput& in) {
  if (in.rawSpoolingFlag && in.rawSpoolingEffective && in.manualDuplex == 0) return GroupSource::CurrentUser;
  if (!in.jobMachine) return GroupSource::SettingsUser;
  const std::u16string& machine = *in.jobMachine;
  if (machine.rfind(u"\\\\", 0) == 0 && !platform::EqualsNoCase(StripBackslashes(machine), in.localComputer)) {
    return GroupSource::SettingsUser;
  }
  return GroupSource::CurrentUser;
}

std::optional<std::u16string> BuildDirectoryUserPath(const std::u16string& domain, const std::u16string& user) {
  // The names come from the job's settings: a separator would let them name
  // another directory object than the user's own.
  for (const std::u16string* name : {&domain, &user}) {
    if (name->empty() || name->find_first_of(u"/\\,") != std::u16string::npos) return std::nullopt;
  }
  return u"WinNT://" + domain + u"/" + user;
}

std::optional<std::u16string> GetCustomJobName(DWORD jobStorageMode, DWORD customSwitch,
                                               const std::optional<std::u16string>& adminItem,
                                               const std::u16string& jobName) {
  if (jobStorageMode == 0 || customSwitch == 0) return std::nullopt;
  if (!Is(adminItem, u"CUSTOM_JN_NR")) return std::nullopt;
  return jobName.substr(0, 255);
}

std::optional<std::string> AccountingAccount(const std::optional<std::u16string>& tabDisplay,
                                             const std::string& accountId, const std::string& user) {
  if (!tabDisplay) return user;
  if (platform::EqualsNoCase(*tabDisplay, u"JXAccountID")) return accountId;
  return std::nullopt;
}

std::string NotificationSection(const std::string& machine, LONG jobId) {
  std::string name = machine;
  for (char& c : name) {
    if (c == '[' || c == ']' || static_cast<unsigned char>(c) < 32) c = '_';
  }
  return name + "-" + std::to_string(jobId);
}

bool WriteNotificationRecord(const NotificationRecord& r) {
  if (r.disableAll && *r.disableAll != 0) return false;
  if (!r.notifyEventSetting || *r.notifyEventSetting != 1) return false;
  std::string path = platform::ToUtf8(r.driverDirectory) + "\\tovnotify.job";
  std::string section = NotificationSection(r.machine, r.jobId);
  auto put = [&](const char* key, const std::optional<std::string>& value) {
    if (value) WritePrivateProfileStringA(section.c_str(), key, value->c_str(), path.c_str());
  };
  put("user", r.user);
  put("domain", r.domain);
  put("guid", r.guid);
  if (!platform::EqualsNoCase(platform::FromUtf8(r.machine), platform::FromUtf8(r.localComputer))) {
    std::string old = NotificationSection(r.machine, r.jobId - 2);
    WritePrivateProfileStringA(old.c_str(), nullptr, nullptr, path.c_str());
  }
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, path.c_str());
  return true;
}
