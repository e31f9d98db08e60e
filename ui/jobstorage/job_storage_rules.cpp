#include "ui/jobstorage/job_storage_rules.h"

#include <algorithm>
#include <cstdio>

#include "foundation/jx_common.h"
#include "foundation/job_names.h"
#include "platform/text.h"
#include "settings/preconfig/dmc_store.h"
#include "ui/core/base/jx_utility.h"
#include "win32/spooler.h"

namespace JobStorageRules {
namespace {

namespace O = JXOffset;

bool IsStoredMode(DWORD mode) { return mode == kModePrivateJob || mode == kModeStoredJob; }

std::u16string TextOf(const SecureListInput& input, UINT id, const char16_t* fallback) {
  if (input.text) return input.text(id, fallback);
  return fallback ? fallback : u"";
}

std::u16string Format(const char* format, DWORD a, DWORD b, const std::u16string& tail, bool two) {
  char digits[48];
  if (two)
    std::snprintf(digits, sizeof digits, format, static_cast<int>(a), static_cast<int>(b));
  else
    std::snprintf(digits, sizeof digits, format, static_cast<int>(a));
  return platform::FromUtf8(digits) + tail;
}

void ClearProtection(JXBlock& s) {
  s.SetU32(O::PinRequired, 0);
  s.SetU32(O::Encrypted, 0);
  s.SetU32(O::EncryptionHandling, 0);
  s.SetU32(O::EncryptionType, 0);
  s.SetI32(O::KeyProviderKind, -1);
}

DWORD HandlingOf(bool emfDespoolingAllowed, bool useDefaultPassword) {
  if (emfDespoolingAllowed) return useDefaultPassword ? 1 : 3;
  return useDefaultPassword ? 2 : 4;
}

bool IsLock(const std::u16string& value) { return platform::EqualsNoCase(value, u"Lock"); }

bool ValueIs(const std::optional<std::u16string>& value, const char16_t* text) {
  return value && platform::EqualsNoCase(*value, text);
}

}  // namespace

std::vector<DWORD> ModeButtons::order() const {
  std::vector<DWORD> modes;
  for (DWORD m = 0; m < kModeCount; ++m)
    if (offered[m]) modes.push_back(m);
  return modes;
}

ModeButtons ApplyRetentionAvailability(JXBlock& s) {
  ModeButtons buttons;
  const size_t set = s.U32(O::RetentionAvailabilitySelector) != 0 ? O::RetentionAvailabilityA : O::RetentionAvailabilityB;
  std::array<bool, kModeCount> ownFlag{};
  for (int m = 0; m < kModeCount; ++m) ownFlag[m] = s.U32(set + 4 * m) != 0;
  for (int m = 0; m < kModeCount; ++m) buttons.offered[m] = ownFlag[m];
  if (!ownFlag[kModeQuickCopy]) buttons.offered[kModeStoredJob] = false;
  const DWORD mode = s.U32(O::JobRetentionMode);
  if ((mode == kModeQuickCopy || mode == kModeStoredJob) && !buttons.offered[mode]) s.SetU32(O::JobRetentionMode, kModeOff);
  return buttons;
}

void ResetToOff(JXBlock& s) {
  s.SetU32(O::JobRetentionMode, kModeOff);
  s.SetU32(O::PinRequired, 0);
  s.SetI32(O::Pin, -1);
}

void ApplyProductClass(JXBlock& s, int productClass, ModeButtons& buttons) {
  const DWORD mode = s.U32(O::JobRetentionMode);
  if (productClass == 1) {
    buttons.enabled[kModePrivateJob] = false;
    if (mode == kModePrivateJob) ResetToOff(s);
  } else if (productClass == 3) {
    for (DWORD m : {kModeProofAndHold, kModeQuickCopy, kModeStoredJob}) buttons.enabled[m] = false;
    if (mode == kModeProofAndHold || mode == kModeQuickCopy || mode == kModeStoredJob) ResetToOff(s);
  }
  if (productClass >= 1 && productClass <= 3 && s.U32(O::JobRetentionMode) != kModeOff)
    s.SetU32(O::JobNameExistsChoice, 1);
}

void ApplyPinOnlyPrinting(JXBlock& s) {
  s.SetU32(O::JobRetentionMode, kModePrivateJob);
  if (s.U32(O::PinRequired) == 0) {
    s.SetU32(O::PinRequired, 1);
    s.SetI32(O::Pin, -1);
  }
  s.SetU32(O::Encrypted, 0);
  s.SetU32(O::EncryptionHandling, 0);
  s.SetI32(O::KeyProviderKind, -1);
}

bool TurnOffAlternateSeparator(JXBlock& s, DWORD mode) {
  constexpr uint32_t kAlternatePage = 0x10;
  if (mode == kModeOff || mode > kModeStoredJob) return false;
  const uint32_t flags = s.U32(O::SeparatorPageFlags);
  if (!(flags & kAlternatePage)) return false;
  s.SetU32(O::SeparatorPageFlags, flags & ~kAlternatePage);
  return true;
}

LONG ProviderKindOfValue(DWORD value) {
  if (value == kSecurePasswordProvider) return 0;
  if (value == kSecureNumericProvider) return 1;
  return -1;
}

std::u16string LengthHint(DWORD minimum, DWORD maximum, const std::u16string& characterClass) {
  if (minimum == maximum) return Format("%d ", maximum, 0, characterClass, false);
  return Format("(%d - %d) ", minimum, maximum, characterClass, true);
}

void RaiseToAdministratorMinimum(ISecureKeyProvider& provider, DWORD administratorMinimum) {
  if (administratorMinimum != 0 && administratorMinimum > provider.GetMinLength())
    provider.RaiseMinLength(0, administratorMinimum);
}

std::vector<SecureEntry> RebuildSecureModeList(std::vector<SecureEntry> list, const SecureListInput& in,
                                               std::u16string* lengthHint) {
  auto has = [&](DWORD value) {
    return std::any_of(list.begin(), list.end(), [&](const SecureEntry& e) { return e.value == value; });
  };
  auto remove = [&](std::initializer_list<DWORD> values) {
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const SecureEntry& e) {
                                return std::find(values.begin(), values.end(), e.value) != values.end();
                              }),
               list.end());
  };
  auto insertAt = [&](size_t position, SecureEntry entry) {
    list.insert(list.begin() + static_cast<long>(std::min(position, list.size())), std::move(entry));
  };
  const std::u16string smartCard = u"Encrypt Job (with SmartCard)";
  if (!has(kSecureNone)) insertAt(0, {kSecureNone, TextOf(in, 3160, u"None")});
  const bool passwordDevice = in.passwordType == 2 || in.passwordType == 3;
  if (in.mode == kModeOff) {
    remove({kSecurePin, kSecurePasswordProvider, kSecureNumericProvider, kSecureSmartCardOff, kSecureSmartCardPrivate,
            kSecureSmartCardStored});
    if (!passwordDevice) remove({kSecureNormalJobs});
    if (passwordDevice && !has(kSecureNormalJobs)) insertAt(1, {kSecureNormalJobs, TextOf(in, 7860, u"Secure Normal Jobs")});
    if (in.smartCardType == 2) insertAt(2, {kSecureSmartCardOff, smartCard});
  } else if (IsStoredMode(in.mode)) {
    remove({kSecureNormalJobs, kSecureSmartCardOff, kSecureSmartCardPrivate, kSecureSmartCardStored});
    if (!has(kSecurePin)) insertAt(1, {kSecurePin, TextOf(in, 3059, u"PIN to Print")});
    size_t position = 2;
    for (ISecureKeyProvider* provider : in.providers) {
      if (!provider) continue;
      const DWORD kind = provider->GetProviderType();
      const DWORD value = kind == kSecureKeyPassword ? kSecurePasswordProvider : kSecureNumericProvider;
      std::u16string name;
      const UINT nameId = provider->GetDisplayName(name);
      const std::u16string text = TextOf(in, nameId, name.c_str());
      const bool listed =
          std::any_of(list.begin(), list.end(), [&](const SecureEntry& e) { return e.text == text; });
      if (!listed) insertAt(position++, {value, text});
      if (lengthHint) {
        std::u16string classText;
        const UINT classId = provider->GetCharacterClassName(classText);
        *lengthHint = LengthHint(provider->GetMinLength(), provider->GetMaxLength(), TextOf(in, classId, classText.c_str()));
      }
    }
    if (in.smartCardType == 2)
      insertAt(3, {in.mode == kModePrivateJob ? kSecureSmartCardPrivate : kSecureSmartCardStored, smartCard});
  }
  return list;
}

DWORD SecureValueOfSection(const JXConstBlock& s, bool encryptionSupported, bool* disabled) {
  if (disabled) *disabled = false;
  DWORD mode = s.U32(O::JobRetentionMode);
  if (mode > kModeStoredJob) mode = kModeOff;
  const DWORD type = s.U32(O::EncryptionType);
  if (IsStoredMode(mode)) {
    if (type == 4 || type == 5) return mode == kModePrivateJob ? kSecureSmartCardPrivate : kSecureSmartCardStored;
    if (s.U32(O::PinRequired) != 0) return kSecurePin;
    const LONG kind = s.I32(O::KeyProviderKind);
    if ((kind == 0 || kind == 1) && s.U32(O::EncryptionHandling) != 0)
      return kind == 0 ? kSecurePasswordProvider : kSecureNumericProvider;
    return kSecureNone;
  }
  if (mode == kModeOff) {
    if (!encryptionSupported) {
      if (disabled) *disabled = true;
      return kSecureNone;
    }
    if (type == 1 || type == 2) return kSecureNormalJobs;
    if (type == 5) return kSecureSmartCardOff;
    return kSecureNone;
  }
  if (disabled) *disabled = true;
  return kSecureNone;
}

void SaveSecureMode(JXBlock& s, DWORD value, bool useDefaultPassword, bool emfDespoolingAllowed) {
  const DWORD mode = s.U32(O::JobRetentionMode);
  ClearProtection(s);
  if (IsStoredMode(mode)) {
    switch (value) {
      case kSecurePin: s.SetU32(O::PinRequired, 1); break;
      case kSecurePasswordProvider:
      case kSecureNumericProvider:
        s.SetU32(O::Encrypted, 1);
        s.SetI32(O::KeyProviderKind, ProviderKindOfValue(value));
        s.SetU32(O::EncryptionHandling, HandlingOf(emfDespoolingAllowed, useDefaultPassword));
        break;
      case kSecureSmartCardPrivate: s.SetU32(O::EncryptionType, 4); break;
      case kSecureSmartCardStored: s.SetU32(O::EncryptionType, 5); break;
      default: break;
    }
  } else if (mode == kModeOff) {
    if (value == kSecureNormalJobs) s.SetU32(O::EncryptionType, emfDespoolingAllowed ? 1 : 2);
    if (value == kSecureSmartCardOff) s.SetU32(O::EncryptionType, 5);
  }
}

void ApplyEncryption(JXBlock& s, DWORD value, bool keyProviderKnown, bool useDefaultPassword,
                     bool emfDespoolingAllowed) {
  const DWORD mode = s.U32(O::JobRetentionMode);
  if (!IsStoredMode(mode)) {
    s.SetU32(O::Encrypted, 0);
    s.SetI32(O::KeyProviderKind, -1);
    s.SetU32(O::EncryptionHandling, 0);
    return;
  }
  if (!keyProviderKnown || value < kSecurePasswordProvider) return;
  const DWORD type = s.U32(O::EncryptionType);
  if (type == 4 || type == 5) {
    // A smart-card job is encrypted, but never also a password job: a
    // handling value would send it to the password prompt at print time
    // instead of the card, whether EMF despooling is allowed or not.
    s.SetU32(O::Encrypted, 1);
    s.SetU32(O::EncryptionHandling, 0);
    s.SetI32(O::KeyProviderKind, ProviderKindOfValue(value));
    return;
  }
  s.SetU32(O::Encrypted, 1);
  s.SetU32(O::EncryptionHandling, HandlingOf(emfDespoolingAllowed, useDefaultPassword));
  s.SetI32(O::KeyProviderKind, ProviderKindOfValue(value));
}

PinChange OnPinChange(const std::u16string& text, const std::u16string& previous) {
  PinChange change;
  const bool digits = CJXUtility::IsAllDigits(text);
  // A pasted text with a letter (or a NUL) is refused: the edit keeps what
  // it held.
  change.text = (digits ? text : previous).substr(0, 4);
  change.caretAtEnd = !digits;
  if (!change.text.empty() && CJXUtility::IsAllDigits(change.text)) {
    LONG value = 0;
    for (char16_t c : change.text) value = value * 10 + (c - u'0');
    change.value = value;
  }
  return change;
}

std::u16string PinText(LONG value) {
  if (value < 0) return {};
  char digits[16];
  std::snprintf(digits, sizeof digits, "%04d", static_cast<int>(value % 10000));
  return platform::FromUtf8(digits);
}

bool PinAccepted(const std::u16string& text) { return text.size() == 4 && CJXUtility::IsAllDigits(text); }

UINT CheckPassword(ISecureKeyProvider& provider, const std::u16string& password, const std::u16string& confirmation,
                   int* focusControl) {
  const bool valid = provider.IsValidKey(password);
  if (valid && provider.KeyMatches(password, confirmation)) return 0;
  if (focusControl) *focusControl = valid ? 2001 : 2000;
  return valid ? 7806 : 7805;
}

bool ConfirmationEnabled(ISecureKeyProvider& provider, const std::u16string& password) {
  return provider.IsValidKey(password);
}

bool PasswordsMatch(ISecureKeyProvider& provider, const std::u16string& password, const std::u16string& confirmation) {
  return !confirmation.empty() && provider.KeyMatches(password, confirmation);
}

namespace {
std::u16string ThroughPanelRule(std::u16string text, const std::u16string& encoding, bool* replaced = nullptr) {
  std::vector<char16_t> buffer(text.begin(), text.end());
  buffer.push_back(0);
  const int changed = ReplaceUndisplayableChars(buffer.data(), encoding.c_str());
  if (replaced) *replaced = changed != 0;
  return buffer.data();
}
}  // namespace

std::u16string AutomaticUserName(const std::u16string& user, const std::u16string& encoding,
                                 const std::u16string& fallback) {
  std::u16string name = user.substr(0, kNameEditChars);
  for (char16_t& c : name)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  name = ThroughPanelRule(name, encoding);
  return name.empty() ? fallback : name;
}

std::u16string AutomaticJobName(const std::u16string& text3058, const std::u16string& encoding) {
  const std::u16string name = ThroughPanelRule(text3058, encoding);
  if (name.size() < 2) return u"<Automatic>";
  const bool inner = std::all_of(name.begin() + 1, name.end() - 1, [](char16_t c) { return c == u'~'; });
  return inner ? std::u16string(u"<Automatic>") : name;
}

std::u16string StoredName(const std::u16string& text, const std::u16string& automatic, const std::u16string& encoding) {
  if (encoding == u"UTF8") return text;
  const bool plain = !text.empty() && std::all_of(text.begin(), text.end(), [](char16_t c) {
    return c >= 32 && c <= 126 && c != u'"';
  });
  return plain ? text : automatic;
}

NameLeave OnNameLeave(const std::u16string& text, const std::u16string& automatic, const std::u16string& encoding) {
  NameLeave leave;
  leave.text = ThroughPanelRule(text, encoding, &leave.replaced);
  if (leave.text.empty()) {
    leave.text = automatic;
    leave.automatic = true;
  } else {
    leave.automatic = leave.text == automatic;
  }
  return leave;
}

std::optional<DWORD> ManagedPrivatePrintMode(DWORD policy) {
  switch (policy) {
    case 1: return kModeProofAndHold;
    case 2:
    case 6:
    case 8: return kModePrivateJob;
    case 3: return kModeQuickCopy;
    case 4:
    case 5:
    case 9: return kModeStoredJob;
    default: return std::nullopt;
  }
}

Locks ReadLocks(HANDLE printer) {
  Locks locks;
  auto read = [&](const char16_t* key, const char16_t* name) -> std::optional<std::u16string> {
    std::u16string value;
    if (printer && GetPrinterDataExStringAlloc(printer, key, name, value)) return value;
    return std::nullopt;
  };
  auto locked = [&](const char16_t* name) {
    const auto value = read(u"DMCLockData\\Printing", name);
    return value && IsLock(*value);
  };
  locks.retentionMode = locked(u"JobRetentionModeChoice");
  locks.userName = locked(u"JobRetentionModeChoiceUserName");
  locks.notification = locked(u"JobRetentionModeChoiceJNO");
  locks.jobName = locked(u"JobRetentionModeChoiceJobName");
  locks.authentication = locked(u"JobAuthentication");
  const char16_t* items = u"DMCDriverData\\Printing\\DevModeItems";
  locks.lockedMode = read(items, u"JobRetentionModeChoice");
  locks.pinToPrintTypeSet = read(items, u"PINtoPrintType").has_value();
  locks.securePrinting = read(items, u"SecurePrinting");
  return locks;
}

LockedControls ApplyLocks(const Locks& locks, int productClass, JXBlock& s, DWORD secureValue) {
  LockedControls c;
  if (!locks.retentionMode) {
    c.userNameGroup = !locks.userName;
    c.notificationGroup = !locks.notification;
    c.jobNameGroup = c.jobNameExists = !locks.jobName;
    c.secureChoice = !locks.authentication;
    return c;
  }
  switch (productClass) {
    case 0: c.modeButtons = false; break;
    case 1: c.modeButtons = !(locks.lockedMode && !ValueIs(locks.lockedMode, u"PrivatePrint")); break;
    case 3:
      c.modeButtons = !(ValueIs(locks.lockedMode, u"PrivatePrint") || ValueIs(locks.lockedMode, u"OFF"));
      break;
    default: c.modeButtons = true; break;
  }
  c.userNameGroup = c.notificationGroup = c.jobNameGroup = c.jobNameExists = false;
  if (productClass == 0) {
    if (ValueIs(locks.lockedMode, u"PrivatePrint")) s.SetU32(O::JobRetentionMode, kModePrivateJob);
    if (ValueIs(locks.lockedMode, u"OFF")) s.SetU32(O::JobRetentionMode, kModeOff);
  }
  const DWORD mode = s.U32(O::JobRetentionMode);
  const bool encryptionOn = s.U32(O::Encrypted) == 1 && s.U32(O::EncryptionHandling) != 0;
  switch (secureValue) {
    case kSecureNone: c.secureChoice = IsStoredMode(mode); break;
    case kSecurePin: c.secureChoice = !(locks.pinToPrintTypeSet && s.U32(O::PinRequired) != 0); break;
    case kSecurePasswordProvider:
    case kSecureNumericProvider:
    case kSecureNormalJobs: c.secureChoice = !(ValueIs(locks.securePrinting, u"Automatic") && encryptionOn); break;
    default: c.secureChoice = false; break;
  }
  return c;
}

void PresetEncryption(const Locks& locks, bool securePrintingInstalled, bool capabilityTablesPresent, JXBlock& s) {
  const bool available = securePrintingInstalled && capabilityTablesPresent;
  if (!locks.securePrinting && available) return;
  const DWORD on = locks.securePrinting && ValueIs(locks.securePrinting, u"Automatic") && available ? 1 : 0;
  s.SetU32(O::Encrypted, on);
  s.SetU32(O::EncryptionHandling, on);
}

bool WriteCertWarnings(HANDLE printer, DWORD ignore) {
  const DWORD value = ignore ? 1 : 0;
  return printer && SetPrinterDataExW(printer, u"PrinterDriverData\\JXCertWarnings", u"Ignore Certificate Warnings",
                                      REG_DWORD, reinterpret_cast<BYTE*>(const_cast<DWORD*>(&value)), sizeof value) == ERROR_SUCCESS;
}

DWORD ReadCertWarnings(HANDLE printer) {
  DWORD value = 0, type = 0, needed = 0;
  if (!printer || GetPrinterDataExW(printer, u"PrinterDriverData\\JXCertWarnings", u"Ignore Certificate Warnings", &type,
                                    reinterpret_cast<BYTE*>(&value), sizeof value, &needed) != ERROR_SUCCESS)
    return 0;
  return type == REG_DWORD && needed == sizeof value ? value : 0;
}

const MessageEntry& MessageOf(Message message) {
  static const MessageEntry kMessages[] = {
      {5443,
       u"The Personal Identification Number (PIN) was not accepted. A valid PIN number must have exactly four digits.",
       3889, u"For Your Information", MB_ICONERROR, true},
      {7805, u"The password for encrypt job was not accepted. Please enter a valid password.", 3889,
       u"For Your Information", MB_ICONERROR, true},
      {7806, u"Password and confirm field do not match. Please enter same password in both the fields.", 3889,
       u"For Your Information", MB_ICONERROR, true},
      {1123,
       u"One or more characters entered are not displayable on the control panel, and have been replaced with a '~'",
       1124, u"Error", MB_ICONINFORMATION, true},
      {7312, u"Policy is in place that does not allow the setting to be changed", 3889, u"For Your Information",
       MB_TASKMODAL, false},
      {7487, u"Separator Page (Alternate) will be turned off for this feature", 6297, u"Separator Selection", MB_OK,
       true},
  };
  return kMessages[static_cast<int>(message)];
}

UINT MessageBoxType(Message message, bool rightToLeft) {
  return MessageOf(message).type | (rightToLeft ? kRightToLeftMessageFlags : 0);
}

int ShowRuleMessage(CJXCommon& strings, HWND owner, Message message) {
  const MessageEntry& entry = MessageOf(message);
  char16_t text[kResourceStringChars] = {};
  char16_t caption[kResourceStringChars] = {};
  const char16_t* shownText = strings.LoadResourceString(entry.textId, text) ? text : entry.text;
  const char16_t* shownCaption = strings.LoadResourceString(entry.captionId, caption) ? caption : entry.caption;
  // ShowMessage adds the right-to-left flags for the user's UI language.
  return CJXUtility::ShowMessage(entry.owned ? owner : nullptr, shownText, shownCaption, entry.type);
}

}  // namespace JobStorageRules
