// Writers of the PJL job header and footer.
//
// Each writer takes what it needs as explicit inputs (records filled by the job
// cycle from the render PDEV, the private settings block, the spooler's job
// record and the queue's printer data) and appends its lines to a byte sink.
// The job cycle decides when each writer runs and hands the bytes to the spool
// stream. Lines end with a line feed unless a writer says otherwise; every text
// that reaches the device is first cleaned for the queue's PJL encoding, so a
// double quote never survives and PJL strings need no escaping.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "win32/base.h"

// ---------------------------------------------------------------------------
// Common pieces

// The bound of one header line buffer: longer text is cut.
inline constexpr size_t kPjlLineBufferBytes = 1000;

// Appends `text` to `buffer` without letting it grow past `capacity` - 1 bytes
// (the room of a NUL-terminated buffer of that size).
void AppendBounded(std::string& buffer, std::string_view text, size_t capacity = kPjlLineBufferBytes);

// PJL string encodings of the queue (GPD feature JXPJLEncoding).
enum PjlEncodingCode : DWORD {
  kPjlEncodingInvalid = 0,
  kPjlEncodingUtf8 = 1,
  kPjlEncoding7Bit = 2,
  kPjlEncoding8Bit = 3,
  kPjlEncodingUtf8Subset = 4,
};
// "INVALID_JXENCODING", "UTF8", "7bitEncoding", "8bitEncoding", "UTF8Subset";
// an unknown code gives the first.
const char* PjlEncodingName(DWORD code);

// Replaces every character the device's panel cannot show under the named
// encoding by "~". True when a character was replaced; a text that then holds
// only "~" becomes empty.
bool ReplaceUndisplayableChars(std::u16string& text, std::string_view encodingName);

// UTF-8 form of a wide text; nullopt when it holds an unpaired surrogate.
std::optional<std::string> WideToUtf8(std::u16string_view text);

// The first `bytes` bytes of a text (cut also inside a multi-byte character).
std::string CutBytes(std::string_view text, size_t bytes);

// A job's submission time as the fourteen digits YYYYMMDDhhmmss (the year with
// as many digits as it has).
std::string SubmitTimeDigits(const SYSTEMTIME& time);

// Product class of the queue's ProductClass option (case-insensitive):
// 1 "DEDEV", 2 "VEROD", 3 "ZozuvIZU", 0 anything else or no option.
int GetProductClass(const std::optional<std::u16string>& option);
// The job-storage dialect's own reading: "ZozuvIZU" and "DEDEV" give 3,
// "VEROD" 2, anything else 0.
int GetJobStorageProductClass(const std::optional<std::u16string>& option);

// ---------------------------------------------------------------------------
// Job opening and identity

struct PjlJobIdentity {
  DWORD encoding = kPjlEncodingUtf8;
  std::u16string documentName;               // the PDEV's document name
  std::optional<std::u16string> customJobName;  // the custom job name, when it applies
  std::u16string pdevJobUserName;            // the PDEV's job user name (at most 16 characters)
  std::optional<std::u16string> spoolerUserName;  // the job record's user; nullopt: no record
  std::optional<std::u16string> novellUserName;   // NWUSERNAME of the helper INI
  std::optional<std::u16string> untitledText;     // resource text 174, when it loads
  bool haveSettings = true;
  LONG jobStorageState = 0;     // 0, 1 or another value
  DWORD jobStorageMode = 0;     // 0 off, 1..4
  bool retentionAvailable = false;
  std::optional<SYSTEMTIME> submitted;  // UTC; nullopt: no job record
};

// "@PJL SET STRINGCODESET=UTF8\n".
void AppendStringCodeSetLine(std::string& out);
// The JOB NAME line; false (nothing appended) when the name cannot be converted.
// May set `identity.documentName` to "Unknown".
bool BuildJobNameLine(PjlJobIdentity& identity, std::string& out);
// The job user's name as the header sends it; nullopt when there is none.
std::optional<std::string> GetJobUserNameUtf8(const PjlJobIdentity& identity, std::u16string_view userName,
                                              bool havePrinter);
// The USERNAME line; false when it is not to be written.
bool BuildUserNameLine(const PjlJobIdentity& identity, std::string& out);
// Callback 5: USERNAME then, without job storage, JOBNAME. Cleans the
// document name in place.
void WriteJobNameSettingLines(PjlJobIdentity& identity, std::string& out);
// The DMINFO born-on line; false without a job record.
bool BuildBornOnDateLine(const PjlJobIdentity& identity, std::string& out);
// The GROUP lines for the given group names (numbered from 1 over all names;
// names over 79 characters are left out and their numbers not reused).
std::string BuildGroupLines(const std::vector<std::u16string>& groups);

// Appends a group name to the list; returns its index.
size_t AppendGroupName(std::vector<std::u16string>& groups, const std::u16string& name);
// The current user's groups from the group-policy cache of the profile
// (entries that are no group of this machine are skipped); true when the
// list is not empty afterwards.
bool CollectUserGroupsFromPolicy(std::vector<std::u16string>& groups);
// The groups of the named user from the directory; false for a name that
// could reach another directory object ("/", "\\" or ","), for an empty
// name, or when the user cannot be found and the list stays empty.
bool CollectUserGroupsFromDirectory(const std::u16string& domain, const std::u16string& user,
                                    std::vector<std::u16string>& groups);

// ---------------------------------------------------------------------------
// Job accounting

enum JobAccountingMode : DWORD {
  kJobAcctNone = 0,
  kJobAcctJobAccount = 1,
  kJobAcctTimestamp = 2,
  kJobAcctJobAccountTimestamp = 3,
  kJobAcctColorAuth = 4,
  kJobAcctGroupName = 5,
};

// The gathered fields of one job; a field that could not be obtained is nullopt.
struct JobAccountingFields {
  std::optional<std::string> osVersion;
  std::optional<std::string> driverName;
  std::optional<std::string> driverVersion;
  std::optional<std::string> domain;
  std::optional<std::string> user;
  std::optional<std::string> machine;
  std::optional<std::string> timeDigits;  // local submission time
  std::optional<std::string> jobGuid;
  std::string text6;
  std::optional<std::string> text7;  // absent when the source had no backslash
  std::optional<std::string> account;
  DWORD pdlType = 0;
  uint32_t unixTime = 0;  // now, seconds since 1970, for the PCL3 timestamp
};

// "OS Version" text: "%s %d.%d.%d.%d".
std::string FormatOsVersion(std::string_view productName, DWORD major, DWORD minor, DWORD build, DWORD productType);
// "a.b.c.d" of a 64-bit driver version, high part first.
std::string FormatDriverVersion(uint64_t version);
// Accounting text 7: the part after the last backslash; nullopt without one.
std::optional<std::string> AccountingText7(std::string_view text);

// What the gathering takes from the job and its settings; the machine's own
// facts (Windows product name and version, local time, a new job GUID) are
// read here.
struct AccountingSources {
  PjlJobIdentity identity;                 // for the user-name rule
  std::optional<std::string> driverName;   // JOB_INFO_2 (nullopt: no job record)
  std::optional<uint64_t> driverVersion;   // DRIVER_INFO_6
  std::u16string settingsDomain, settingsUser;
  std::optional<std::u16string> userDomain;  // the current user's domain
  std::optional<std::u16string> spoolerUser;
  std::optional<std::u16string> machine;     // JOB_INFO_2, with its leading backslashes
  std::optional<SYSTEMTIME> submitted;       // UTC
  std::string text6;
  std::string text7Source;
  std::optional<std::u16string> tabDisplay;  // JXAccountingTabDisplay; nullopt: unreadable
  std::string accountId;
  DWORD pdlType = 0;
};
// Gathers every field in the order of the lines; a field that cannot be
// obtained stays nullopt (and the lines are then left out).
JobAccountingFields GatherAccountingFields(const AccountingSources& sources);
// "ProductName" of the Windows version key and the extended version record.
std::optional<std::string> ReadOsVersionText();
// A new job GUID in its 36-character form.
std::optional<std::string> NewJobGuid();

// The accounting lines of `mode`; false (nothing appended) when any field
// that the lines need is missing.
bool BuildAccountingLines(DWORD mode, const JobAccountingFields& fields, std::string& out);
// "@PJL SET JOBATTR=\"JobAcct17=...\"\n" with the code cut to 8 bytes.
bool BuildEmbeddedAccountLine(std::u16string_view code, std::string& out);
// Product class 0 and the EmbeddedJobAccounting option "INSTALLED".
bool IsEmbeddedJobAccounting(int productClass, const std::optional<std::u16string>& option);

// ---------------------------------------------------------------------------
// Job storage

struct JobStorageInput {
  int productClass = 0;  // the job-storage reading (0, 2, 3)
  DWORD printerCode = 0;
  bool retentionAvailable = true;
  DWORD mode = 0;  // 0 off, 1 proof and hold, 2 personal, 3 quick copy, 4 stored
  bool pinRequired = false;
  LONG pin = 0;  // -1: still to be taken from the job's parameters
  std::u16string userName;
  std::u16string jobName;       // the settings' job name
  std::u16string shortJobName;  // the PDEV's short job name
  bool customJobName = false;
  DWORD numberingMode = 0;
  std::optional<DWORD> jobNumber;  // the per-user counter, when it reads
  bool duplicateAvailable = false;
  std::u16string duplicateOption;  // "SWFW" enables the DUPLICATEJOB line
  DWORD duplicateChoice = 0;       // 1 append, 0 replace
  DWORD privateJobValue = 0;       // 4..7 turn the hold off
  bool privateNoPin = false;       // PRIVATE hold type without a PIN
};

// The job-storage lines of one job. A PIN that was never resolved (-1) sends
// no HOLDKEY and no password.
std::string BuildJobStorageLines(const JobStorageInput& input);
// The lines go out once per job: `written` is the job's flag, set here.
void WriteJobStorageLinesOnce(const JobStorageInput& input, bool& written, std::string& out);
// The job name after numbering (standard dialect only): the name keeps its
// first 16 - (digits of the number) bytes when both do not fit in 16.
std::string NumberedJobName(std::string_view jobName, DWORD number);

// Fills the fields of `input` whose place in the expanded settings block is
// fixed: printer code, retention available, PIN required and PIN, user and
// job names, mode and the custom-job-name switch.
class JXConstBlock;
void ReadJobStorageSettings(const JXConstBlock& settings, JobStorageInput& input);

// The job-storage user name as escape 3900 hands it to the dialog: cleaned
// for the PJL encoding, "UNTITLED" when nothing is left.
std::u16string SanitizeJobStorageUserName(std::u16string name, DWORD encoding);

// The job counter step of escape 3900: the stored decimal text (nullopt when
// it cannot be read) gives the count for the block and the next count, which
// is written back unless duplicate-name handling is available.
struct JobCounterStep {
  bool haveCount = false;
  DWORD count = 0;
  DWORD next = 0;
  bool writeBack = false;
};
JobCounterStep StepJobCounter(const std::optional<std::string>& stored, bool duplicateAvailable);

// The installed flags and memory of the device options, before the lines.
struct JobRetentionOptions {
  std::optional<std::u16string> printerHardDisk, jobRetention, memory, installedMemory;
};
struct JobRetentionState {
  bool hardDiskInstalled = false;
  bool retentionInstalled = false;
  DWORD installedMemory = 0;
};
// Readable options set their flags; the memory is the leading number of
// Memory, else of InstalledMemory.
void RefreshJobRetentionOptions(const JobRetentionOptions& options, JobRetentionState& state);

// Requirement check: when the check flag is set and any of the device kind's
// five requirement flags is 0, quick copy and stored job fall back to off.
DWORD ApplyJobStorageRequirements(DWORD mode, bool checkFlag, const DWORD (&requirements)[5]);

// ---------------------------------------------------------------------------
// Usage line

uint16_t UsageChecksumStep(uint16_t crc, uint8_t byte);
uint16_t UsageChecksum(const char* text, size_t count);

struct UsageLineInput {
  std::u16string tagOption;                 // JXSendPJLUsageCmd
  std::optional<std::u16string> jobUser;     // the settings' job-storage user name
  std::optional<std::u16string> machine;     // the job record's machine name; nullopt: no record
  std::string applicationName;               // narrow
  DWORD printProcessorKind = 0;
  bool booklet = false;
  bool scaleToFitTarget = false;
  LONG scale = 100;
  DWORD nupCode = 1;
  bool poster = false;
  bool simplex = true;
  DWORD osKind = 0;
  DWORD portKind = 0;
  DWORD installState = 0;  // 0, 1 or 2
};

// 2 when the driver has an uninstaller entry, 1 when it has none, 0 when the
// driver record could not be read (nullopt).
DWORD GetUninstallState(const std::optional<std::u16string>& driverName);

// The whole "@PJL USAGE = ..." line with CR LF; nullopt when the tag or an
// LNNAME user name cannot be converted.
std::optional<std::string> BuildUsageLine(const UsageLineInput& input);

// ---------------------------------------------------------------------------
// Image shift, fold adjustment, media lines

struct ImageShiftInput {
  bool frontOn = false, backOn = false, reduceToFit = false;
  LONG frontX = 0, frontY = 0, backX = 0, backY = 0;
};
std::string BuildImageShiftLines(const ImageShiftInput& input);
// Two PROCESSINGADJUSTMENT lines (one write each).
std::string BuildFoldAdjustmentLine(int index, float value, bool inches);
std::string BuildMultiPageLine(bool multiPage);
// nullopt when the option cannot be read.
std::optional<std::string> BuildMediaWidthSensorLine(const std::optional<std::u16string>& option, SHORT paperWidth);
std::string BuildManualDuplexLine();

// ---------------------------------------------------------------------------
// Identification comments

struct JobCommentsInput {
  DWORD encoding = kPjlEncodingUtf8;
  bool piecesComplete = true;  // product name, OS version, driver and version reads
  std::string printerName;     // ANSI
  std::string renderVersion;   // empty: no render module among the dependent files
  std::string productName;     // ANSI
  DWORD major = 0, minor = 0, build = 0, productType = 0;
  std::string unidrvVersion;
  std::optional<std::string> userName;  // header user-name form; nullopt: none
  std::u16string documentName;
  SYSTEMTIME localSubmitted{};
  int pagesPerSheet = 1;
};
// "a.b.c.d" of a file's version resource; nullopt when it has none.
std::optional<std::string> GetFileVersionText(const std::u16string& path);
// Fills the render and core-driver versions of the comments from the
// driver's record: the dependent file named TOVRENDER.DLL and a driver path
// whose file name holds "UNIDRV" and ".DLL". A version that cannot be read,
// or a driver path of another name, clears `piecesComplete`.
void FillJobCommentVersions(const std::u16string& driverPath, const std::vector<std::u16string>& dependentFiles,
                            JobCommentsInput& input);

// The version, user and n-up comment lines.
std::string BuildJobIdentificationComments(const JobCommentsInput& input);
std::string BuildNupComment(int pagesPerSheet);

// ---------------------------------------------------------------------------
// Job information, tabs, orientation and footer

struct JobInfoInput {
  bool colour = false;
  DWORD copies = 1;
  bool collate = false;
  std::u16string stapleOption;
  bool duplex = false;
};
std::string BuildJobInfoComment(const JobInfoInput& input);
// The copy count the device sees: the print processor's when it repeated
// the pages itself.
DWORD EffectiveCopies(SHORT dmCopies, DWORD processorCopies);
// UEL, PAGECOUNT (when asked for), EOJ, UEL.
std::string BuildJobFooter(DWORD pageCount, bool addPrintSettings, SHORT dmCopies, DWORD processorCopies);
std::string BuildTabPublishingLine(DWORD tabCount, DWORD dividerSetSize);
std::string BuildEnhancedOrientationLine(DWORD enhancedOrientation);

// ---------------------------------------------------------------------------
// Colour treatment (PCL XL bytes)

// The queue's ColorFlag printer data: a value that was read and whose first
// byte is not 1 marks a monochrome queue, which gets no colour options; a
// missing value does not stop them.
bool IsColorTreatmentAllowed(const std::optional<std::vector<BYTE>>& colorFlag);

// The feature keyword of a colour callback id (42-50, 56-58); null otherwise.
const char16_t* ColorTreatmentFeature(int callbackId);
// The PCL XL bytes for the option of the callback's feature; empty when the
// option names nothing.
std::string BuildColorTreatmentBytes(int callbackId, std::u16string_view option);
