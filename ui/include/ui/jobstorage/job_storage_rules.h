// The rules of job storage and secure printing, kept once for the Job
// Storage tab, its control helper and the print-time job set-up: which
// retention modes a queue offers, what product classes and PIN-only printing
// force, the secure-mode choices, the PIN, password and name rules, how the
// choices are saved into and loaded from the settings block's job-storage
// section, the administrator locks, the managed policy and the messages.
// Every function works on the expanded settings block through its named
// offsets (JXOffset) and answers what the dialog must show; none touches a
// window.
#pragma once
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "settings/devmode/private_devmode.h"
#include "settings/secrets/secure_print_keys.h"
#include "win32/base.h"
#include "win32/user.h"

class CJXCommon;

namespace JobStorageRules {

// Retention modes (the value of the mode radio buttons 319 to 323 minus 319).
inline constexpr DWORD kModeOff = 0;
inline constexpr DWORD kModeProofAndHold = 1;
inline constexpr DWORD kModePrivateJob = 2;
inline constexpr DWORD kModeQuickCopy = 3;
inline constexpr DWORD kModeStoredJob = 4;
inline constexpr int kModeCount = 5;

// Item values of the secure-mode choice.
inline constexpr DWORD kSecureNone = 0;
inline constexpr DWORD kSecurePin = 1;
inline constexpr DWORD kSecurePasswordProvider = 2;
inline constexpr DWORD kSecureNumericProvider = 3;
inline constexpr DWORD kSecureNormalJobs = 4;
inline constexpr DWORD kSecureSmartCardOff = 5;
inline constexpr DWORD kSecureSmartCardPrivate = 6;
inline constexpr DWORD kSecureSmartCardStored = 7;

// Retention-mode buttons: which ones the dialog shows, which are enabled.
struct ModeButtons {
  std::array<bool, kModeCount> offered{true, true, true, true, true};
  std::array<bool, kModeCount> enabled{true, true, true, true, true};
  // The offered modes in the order their buttons take the first positions.
  std::vector<DWORD> order() const;
};

// Availability: the deciding set (A when the selector is non-zero, else B)
// removes the modes whose flag is 0, Stored Job also when Quick Copy's is 0.
// A mode removed by its own flag while the mode is 3 or 4 turns it Off.
ModeButtons ApplyRetentionAvailability(JXBlock& section);

// The mode becomes Off with PIN required 0 and PIN value -1.
void ResetToOff(JXBlock& section);

// Product classes 1 to 3 disable modes and may reset the stored one; classes
// 1 to 3 use job-name-exists choice 1 when the mode is not Off.
void ApplyProductClass(JXBlock& section, int productClass, ModeButtons& buttons);

// PIN-only printing: Private Job, PIN required (PIN value -1 when newly
// required), no key-provider encryption.
void ApplyPinOnlyPrinting(JXBlock& section);

// The device's alternate separator page and a stored job do not go
// together: choosing a mode that keeps the job clears the alternate page's
// flag. True when it was on (the user is told).
bool TurnOffAlternateSeparator(JXBlock& section, DWORD mode);

// A display string: the resource module's text for `id`, else `fallback`.
struct Text {
  UINT id = 0;
  std::u16string text;
};

// One entry of the secure-mode choice.
struct SecureEntry {
  DWORD value = 0;
  std::u16string text;
  bool operator==(const SecureEntry&) const = default;
};

// What the secure-mode list depends on besides the mode.
struct SecureListInput {
  DWORD mode = kModeOff;
  DWORD passwordType = 0;   // bidi cache PC_ENCRYPTION_PASSWORD_TYPE
  DWORD smartCardType = 0;  // bidi cache PC_ENCRYPTION_SMARTCARD_TYPE
  // The device's key providers (minimum already raised), in their order.
  std::vector<ISecureKeyProvider*> providers;
  // Texts of the fixed entries, by string id with their built-in texts.
  std::u16string (*text)(UINT id, const char16_t* fallback) = nullptr;
};

// The list rebuilt for the mode from the current list; `lengthHint` gets the
// hint of the provider entry when one is listed.
std::vector<SecureEntry> RebuildSecureModeList(std::vector<SecureEntry> list, const SecureListInput& input,
                                               std::u16string* lengthHint = nullptr);

// Key-provider kind of an entry value: 2 gives 0, 3 gives 1, else -1.
LONG ProviderKindOfValue(DWORD value);
// "(%d - %d) %s", or "%d %s" when both lengths are equal.
std::u16string LengthHint(DWORD minimum, DWORD maximum, const std::u16string& characterClass);
// The provider with its minimum raised to the administrator's minimum.
void RaiseToAdministratorMinimum(ISecureKeyProvider& provider, DWORD administratorMinimum);

// The secure-mode value the section selects when it is loaded; `disabled`
// when the choice cannot be changed in that mode.
DWORD SecureValueOfSection(const JXConstBlock& section, bool encryptionSupported, bool* disabled = nullptr);

// Saves the selected secure-mode value into the section (the retention mode
// already saved).
void SaveSecureMode(JXBlock& section, DWORD value, bool useDefaultPassword, bool emfDespoolingAllowed);

// Apply: key-provider encryption on for values 2 and more in Private or
// Stored Job with a known provider, off for the other modes.
void ApplyEncryption(JXBlock& section, DWORD value, bool keyProviderKnown, bool useDefaultPassword,
                     bool emfDespoolingAllowed);

// ---- PIN rule ----
struct PinChange {
  std::u16string text;  // what the edit shows afterwards
  LONG value = -1;      // the PIN value stored
  bool caretAtEnd = false;
};
// Each change of the PIN edit. Text that is not all digits leaves the edit
// as it was before the change (`previous`).
PinChange OnPinChange(const std::u16string& text, const std::u16string& previous);
// A stored PIN value as the edit shows it: "%04d", empty for -1.
std::u16string PinText(LONG value);
// Leaving the page or applying with "PIN to Print": four characters.
bool PinAccepted(const std::u16string& text);

// ---- password rule ----
// 0 when the pair is accepted, else the message id (7805 invalid, 7806 the
// confirmation differs) and the control that gets the focus (2000, 2001).
UINT CheckPassword(ISecureKeyProvider& provider, const std::u16string& password, const std::u16string& confirmation,
                   int* focusControl = nullptr);
// The confirmation edit is enabled only while the password is valid.
bool ConfirmationEnabled(ISecureKeyProvider& provider, const std::u16string& password);
// The green icon shows when the confirmation is non-empty and matches.
bool PasswordsMatch(ISecureKeyProvider& provider, const std::u16string& password, const std::u16string& confirmation);

// ---- names and the control-panel character rule ----
inline constexpr size_t kNameEditChars = 16;
// The current user name cut to 16 characters, a-z upper-cased, through the
// control-panel rule; `fallback` (string 174) when nothing is left.
std::u16string AutomaticUserName(const std::u16string& user, const std::u16string& encoding,
                                 const std::u16string& fallback);
// String 3058 through the control-panel rule; the built-in "<Automatic>" when
// every character between its first and its last is "~".
std::u16string AutomaticJobName(const std::u16string& text3058, const std::u16string& encoding);
// On every change: the value the section stores for the edit's text.
std::u16string StoredName(const std::u16string& text, const std::u16string& automatic, const std::u16string& encoding);
struct NameLeave {
  std::u16string text;  // what the edit shows
  bool replaced = false;  // message 1123 is shown
  bool automatic = false;  // the automatic name and its radio button
};
// On leaving a name edit.
NameLeave OnNameLeave(const std::u16string& text, const std::u16string& automatic, const std::u16string& encoding);

// ---- managed policy ----
// The mode `ManagedPrivatePrint` enforces, if any.
std::optional<DWORD> ManagedPrivatePrintMode(DWORD policy);

// ---- administrator locks ----
struct Locks {
  bool retentionMode = false;      // DMCLockData\Printing JobRetentionModeChoice = "Lock"
  bool userName = false;           // JobRetentionModeChoiceUserName
  bool notification = false;       // JobRetentionModeChoiceJNO
  bool jobName = false;            // JobRetentionModeChoiceJobName
  bool authentication = false;     // JobAuthentication
  std::optional<std::u16string> lockedMode;      // DMCDriverData\Printing\DevModeItems JobRetentionModeChoice
  bool pinToPrintTypeSet = false;  // DevModeItems PINtoPrintType present
  std::optional<std::u16string> securePrinting;  // DevModeItems SecurePrinting
};
Locks ReadLocks(HANDLE printer);

struct LockedControls {
  std::optional<bool> modeButtons;  // one common state for the five buttons when set
  bool userNameGroup = true;
  bool notificationGroup = true;
  bool jobNameGroup = true;
  bool jobNameExists = true;
  bool secureChoice = true;
};
// The enable states the locks give; on product class 0 the locked mode also
// sets the section's mode.
LockedControls ApplyLocks(const Locks& locks, int productClass, JXBlock& section, DWORD secureValue);

// The page opens: encryption preset from DevModeItems SecurePrinting.
void PresetEncryption(const Locks& locks, bool securePrintingInstalled, bool capabilityTablesPresent, JXBlock& section);

// ---- stores ----
// Printer data PrinterDriverData\JXCertWarnings "Ignore Certificate Warnings".
bool WriteCertWarnings(HANDLE printer, DWORD ignore);
DWORD ReadCertWarnings(HANDLE printer);

// ---- messages ----
enum class Message { PinRejected, PasswordInvalid, PasswordMismatch, CharactersReplaced, PolicyEnforced, SeparatorOff };
struct MessageEntry {
  UINT textId;
  const char16_t* text;
  UINT captionId;
  const char16_t* caption;
  UINT type;  // icon and modality
  bool owned;  // false: no owner window
};
const MessageEntry& MessageOf(Message message);
// The box type with the right-to-left flags on an Arabic or Hebrew UI.
UINT MessageBoxType(Message message, bool rightToLeft);
// Shows the message with the strings of `strings` (built-in texts when missing).
int ShowRuleMessage(CJXCommon& strings, HWND owner, Message message);

}  // namespace JobStorageRules
