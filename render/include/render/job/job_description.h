// Records the render plug-in hands to the print processor and to the user
// interface by private escape: the job description (3880), the job-storage
// answer (3900) with its manual-duplex request, and the manual-duplex
// decisions behind them. Every record is written by offset into the caller's
// buffer; fields a record does not list keep the caller's bytes.
#pragma once
#include "foundation/manual_duplex_items.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "settings/devmode/private_devmode.h"
#include "foundation/escape_records.h"
#include "win32/base.h"

inline constexpr DWORD kJobStorageEscapeSize = 1680;
inline constexpr DWORD kManualDuplexRequestSize = 1580;
inline constexpr DWORD kManualDuplexRequestTail = 1536;
inline constexpr DWORD kJobStorageEscapeRequestOffset = 100;

// What the job description takes from the render PDEV and the job.
struct JobDescriptionPdev {
  LONG maxRawPaperWidth = 0;
  LONG maxRawPaperLength = 0;
  DWORD enableValues[3] = {};   // kept at enable, in PDEV order
  DWORD furtherValue = 0;       // the value after them
  DWORD manualDuplexOrder = 0;
  DWORD manualDuplexModal = 0;
  DWORD mapManualFeedToTray1 = 0;
  DWORD finishingValue = 0;
  DWORD nextFinishingValue = 0;
  DWORD value2788 = 0;
  DWORD values2796[2] = {};
  DWORD preAnalysis = 0;
  DWORD posterOn = 0;
  DWORD posterOption = 0;
  DWORD paperValue = 0;
  DWORD duplexUnitUsable = 0;
  DWORD singleSided = 0;
  DWORD speedMech = 0;
  DWORD pageValues[22] = {};  // 9008..9092; the entry of 9072 is replaced by the scale
};

struct JobDescriptionInput {
  std::optional<std::u16string> productClassOption;
  std::optional<std::u16string> stapleLocationOption;
  SYSTEMTIME localTime{};
  std::u16string displayName;  // the logged-on user's display name
  bool tabPrinting = false;
  // The job's paper (public DEVMODE), which its tab pages print on.
  SHORT paperSize = 0, paperLength = 0, paperWidth = 0;
  // The person asked to see the job before it prints (the show-preview
  // choice of the document settings): the print processor plays a preview
  // pass first and asks the user's session.
  bool printPreview = false;
};

// Copies the settings' tab-sheet section into the tab block of the job
// description (JobInfo::TabBlockSize bytes at `block`): the tab media type,
// the entries (at most 50: tab number, page, label, value), the divider-set
// size and the further tab values, with the job's paper size, length and
// width. The tabs-on byte after the block is the caller's.
void CopyTabSheetSettings(const JXConstBlock& settings, SHORT paperSize, SHORT paperLength, SHORT paperWidth,
                          BYTE* block);

// Product class of the job description: "ZozuvIZU" 3, "DEDEV" 1, else 0.
int JobDescriptionProductClass(const std::optional<std::u16string>& option);

// The logged-on user's display name for the record, remembered per user as
// HKCU "Software\Morvane-Tessaly\JX Print Settings" LoggedOnDisplayName. The
// job owner's own full name comes first (the machine's last logged-on
// display name may be another person's); then that machine value, then the
// remembered one, then the user name itself. At most 511 characters.
class UserFullNameLookup {
 public:
  virtual ~UserFullNameLookup() = default;
  virtual std::optional<std::u16string> FullName(const std::u16string& userName) = 0;
};
std::u16string GetLoggedOnDisplayName(const std::u16string& userName, UserFullNameLookup* lookup);

// Fills the 20296-byte record from the expanded settings block. Returns the
// record size, or 0 (nothing written, last error ERROR_INVALID_DATA or
// ERROR_INSUFFICIENT_BUFFER) when the settings are missing or the output is
// smaller than the record.
DWORD BuildJobDescription(const JXConstBlock& settings, const JobDescriptionPdev& pdev,
                          const JobDescriptionInput& input, BYTE* record, size_t recordSize);

// ---------------------------------------------------------------------------
// Manual duplex

// The instruction table of the settings: 3 rows of 4 variants of 2 numbers,
// variants in the order FACEDOWN-NOROTATE, FACEDOWN-ROTATE, FACEUP-NOROTATE,
// FACEUP-ROTATE.
struct ManualDuplexInstructions {
  bool selected = false;  // the settings select manual duplex
  DWORD faceUpFirst = 0;  // face up when 1
  DWORD faceUpSecond = 0; // face up when non-zero
  LONG table[3][4][2] = {};
};

struct ManualDuplexPdev {
  DWORD manualDuplex = 0;
  DWORD modal = 0;
  DWORD order = 0;
  DWORD rotate = 0;
};

// Pages per sheet of an n-up code: 2->2, 3->4, 4->6, 5->9, 6 and 7->16, else 1.
int PagesPerSheetFromNupCode(DWORD nupCode);
bool IsSecondSideRotated(int pagesPerSheet, int secondPassOrientation, bool flip, bool booklet);
// Zeroes and fills the tail of a 1580-byte request.
void FillManualDuplexRequestTail(BYTE* request, bool rotate, const ManualDuplexPdev& pdev,
                                 const ManualDuplexInstructions& instructions);
// Stores one entry's numbers in the table; an unknown variant stores nothing.
void StoreManualDuplexDialogItem(const std::u16string& entry, ManualDuplexInstructions& instructions);

// ---------------------------------------------------------------------------
// Job-storage escape

struct JobStorageEscapeInput {
  std::u16string userName;
  std::u16string jobName;
  DWORD encoding = 0;
  bool showDialog = false;
  DWORD customJobName = 0;
  bool duplicateAvailable = false;
  DWORD duplicateChoice = 0;
  DWORD furtherValue = 0;
  std::optional<DWORD> numberingMode;  // set when the counter was read
  DWORD counter = 0;
  bool fillManualDuplex = false;
  bool rotate = false;
  ManualDuplexPdev manualDuplex;
  ManualDuplexInstructions instructions;
};

// Whether escape 3900 fills the manual-duplex request: the PDEV's dialog
// was not shown yet, and the settings' job-storage value is 1 with EMF
// despooling or OS kind 2, or the session is an ICA one, or a remote
// session just marked the job.
struct ManualDuplexRequestCondition {
  DWORD dialogShown = 0;
  DWORD jobStorageValue = 0;
  DWORD emfDespooling = 0;
  DWORD osKind = 0;
  std::u16string sessionName;
  bool markedForRemoteSession = false;
};
bool ShouldFillManualDuplexRequest(const ManualDuplexRequestCondition& c);

// Escape 3900's job-storage part: retention is dropped for this job when the
// user's ShowJobStorageDlg value is set and the queue's policy
// QuesDisableJobRetention is non-zero; the dialog is shown once per job when
// retention stays available, a mode is selected and the value is set.
struct JobStorageDialogInput {
  bool retentionAvailable = false;
  bool showValueSet = false;      // ShowJobStorageDlg is not empty
  DWORD disableRetentionPolicy = 0;
  DWORD mode = 0;
  bool dialogAnswered = false;    // the PDEV's once-only flag
};
struct JobStorageDialogDecision {
  bool retentionAvailable = false;
  bool showDialog = false;
};
JobStorageDialogDecision DecideJobStorageDialog(const JobStorageDialogInput& input);

// The next job counter: count + 1, back to 1 above 99.
DWORD NextJobCounter(DWORD count);
// Fills the 1680-byte job-storage answer; 0 when the output is missing or
// too small.
DWORD BuildJobStorageEscape(const JobStorageEscapeInput& input, BYTE* output, size_t size);
