// Small decisions of the PJL job header: which GPD options switch a writer on,
// where the group list comes from, the custom job name, and the job's record
// in the status-notification file.
#pragma once

#include <optional>
#include <string>

#include "win32/base.h"

// JXJobByJobOverride is "JBJO" (ignoring case).
bool IsJobByJobOverride(const std::optional<std::u16string>& option);
// JXBornOnDate is "JXBOD" (ignoring case).
bool IsBornOnDateEnabled(const std::optional<std::u16string>& option);
// TabPrinting is "Automatic" or "Enabled" (ignoring case).
bool IsTabPrintingOn(const std::optional<std::u16string>& option);
// JXPrintPreview is "TRUE" (ignoring case), as the settings' check box reads it.
bool IsPrintPreviewOn(const std::optional<std::u16string>& option);
// PC_MixedOrientationSupport of the bidi cache: 1 when it reads 2, else the default.
DWORD ReadMixedOrientationSupport(const std::optional<DWORD>& cacheValue, DWORD defaultValue);
// PrinterHardDisk / JobRetention: installed when "INSTALLED" or "TRUE".
bool IsOptionInstalled(const std::optional<std::u16string>& option);
// The staple feature of the job information: "StapleLocation" for product
// class 3 or the PostScript PDL type (3), else "Stapling".
const char16_t* JobInfoStapleFeature(int productClass, DWORD pdlType);
// COLOR of the job information: a colour queue, grayscale off, and grey not
// forced and locked (state 2).
bool IsJobInfoColour(int colorOverride, bool grayscale, int printColorAsGrayState);

// The application flags that keep a job off the RAW-spooling path.
inline constexpr DWORD kAppFlagNoRawSpooling1 = 0x10;
inline constexpr DWORD kAppFlagNoRawSpooling2 = 0x100000;
struct RawSpoolingInput {
  DWORD appFlags = 0;
  bool havePdevAndDevMode = false;
  LONG maxRawWidth = 0, maxRawLength = 0;  // micrometres
  SHORT paperWidth = 0, paperLength = 0;   // tenths of a millimetre
};
bool IsRawSpoolingEffective(const RawSpoolingInput& input);

// Printer data SupportCACGroups and the bidi-cache CAC-GROUP-NAME-SUPPORT.
bool IsCacGroupsSupported(const std::optional<DWORD>& printerData, const std::optional<DWORD>& bidiCache);

enum class GroupSource { CurrentUser, SettingsUser };
struct GroupSourceInput {
  bool rawSpoolingFlag = false;
  bool rawSpoolingEffective = false;
  DWORD manualDuplex = 0;
  std::optional<std::u16string> jobMachine;  // nullopt: the job record cannot be read
  std::u16string localComputer;
};
GroupSource ChooseGroupSource(const GroupSourceInput& input);

// The directory path of a user, or nullopt when a name could reach another
// object of the directory.
std::optional<std::u16string> BuildDirectoryUserPath(const std::u16string& domain, const std::u16string& user);

// The custom job name that applies (job storage on, the custom-name switch
// set and the administrator item "CUSTOM_JN_NR"), at most 255 characters.
std::optional<std::u16string> GetCustomJobName(DWORD jobStorageMode, DWORD customSwitch,
                                               const std::optional<std::u16string>& adminItem,
                                               const std::u16string& jobName);

// The account of the accounting lines: the account id when the tab display
// is "JXAccountID", the user when the option cannot be read, else nothing.
std::optional<std::string> AccountingAccount(const std::optional<std::u16string>& tabDisplay,
                                             const std::string& accountId, const std::string& user);

// The job's record in the status-notification file "<driverDir>\tovnotify.job".
struct NotificationRecord {
  std::optional<DWORD> disableAll;        // VRNXDisableAll, when the key exists
  std::optional<DWORD> notifyEventSetting;  // printer data VRNXNotifyEventSetting
  std::u16string driverDirectory;
  std::string machine;
  LONG jobId = 0;
  std::string localComputer;
  std::optional<std::string> user, domain, guid;
};
// The section name of a machine and job: "<machine>-<id>", with characters
// that would end or split an INI section replaced by "_".
std::string NotificationSection(const std::string& machine, LONG jobId);
// True when the record was written.
bool WriteNotificationRecord(const NotificationRecord& record);
