// The job-storage rules as the tab, its helper and the print-time set-up
// use them, on the settings block's job-storage section.
#include <gtest/gtest.h>

#include <vector>

#include "settings/devmode/private_devmode.h"
#include "settings/secrets/secure_print_keys.h"
#include "platform/text.h"
#include "ui/jobstorage/job_storage_rules.h"

namespace job_storage_rules_test {

namespace {

using namespace JobStorageRules;
namespace O = JXOffset;

struct Section {
  std::vector<BYTE> bytes = std::vector<BYTE>(kJXExpandedSize, 0);
  JXBlock block{bytes.data(), bytes.size()};
  Section() {
    block.SetI32(O::Pin, -1);
    block.SetI32(O::KeyProviderKind, -1);
  }
};

void SetFlags(JXBlock& s, size_t set, const std::array<int, 5>& flags) {
  for (int m = 0; m < 5; ++m) s.SetU32(set + 4 * m, DWORD(flags[m]));
}

TEST(JobStorageRules, TheDecidingSetOffersTheModes) {
  struct Case {
    const char* what;
    DWORD selector;
    std::array<int, 5> a, b;
    DWORD mode;
    std::vector<DWORD> offered;
    DWORD modeAfter;
  } cases[] = {
      {"set B decides", 0, {1, 1, 1, 1, 1}, {1, 0, 1, 0, 1}, 0, {0, 2}, 0},
      {"set A decides", 1, {1, 1, 0, 1, 1}, {1, 0, 0, 0, 0}, 1, {0, 1, 3, 4}, 1},
      {"a stored Stored Job without its flag opens as Off", 1, {1, 1, 1, 1, 0}, {}, 4, {0, 1, 2, 3}, 0},
      {"Stored Job goes with Quick Copy", 1, {1, 1, 1, 0, 1}, {}, 4, {0, 1, 2}, 0},
      {"a stored Quick Copy without its flag", 0, {}, {1, 1, 1, 0, 0}, 3, {0, 1, 2}, 0},
      {"a Private Job keeps its mode", 0, {}, {1, 1, 1, 1, 1}, 2, {0, 1, 2, 3, 4}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Section s;
    s.block.SetU32(O::RetentionAvailabilitySelector, c.selector);
    SetFlags(s.block, O::RetentionAvailabilityA, c.a);
    SetFlags(s.block, O::RetentionAvailabilityB, c.b);
    s.block.SetU32(O::JobRetentionMode, c.mode);
    EXPECT_EQ(ApplyRetentionAvailability(s.block).order(), c.offered);
    EXPECT_EQ(s.block.U32(O::JobRetentionMode), c.modeAfter);
  }
}

TEST(JobStorageRules, ProductClassesDisableModesAndResetAStoredOne) {
  struct Case {
    int productClass;
    DWORD mode;
    std::array<bool, 5> enabled;
    DWORD modeAfter;
    DWORD pinRequiredAfter;
    LONG pinAfter;
    DWORD nameExistsChoice;
  } cases[] = {
      {0, 2, {true, true, true, true, true}, 2, 1, 1234, 0},
      {1, 2, {true, true, false, true, true}, 0, 0, -1, 0},
      {1, 3, {true, true, false, true, true}, 3, 1, 1234, 1},
      {2, 4, {true, true, true, true, true}, 4, 1, 1234, 1},
      {3, 4, {true, false, true, false, false}, 0, 0, -1, 0},
      {3, 1, {true, false, true, false, false}, 0, 0, -1, 0},
      {3, 2, {true, false, true, false, false}, 2, 1, 1234, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "class " << c.productClass << " mode " << c.mode);
    Section s;
    s.block.SetU32(O::JobRetentionMode, c.mode);
    s.block.SetU32(O::PinRequired, 1);
    s.block.SetI32(O::Pin, 1234);
    ModeButtons buttons;
    ApplyProductClass(s.block, c.productClass, buttons);
    EXPECT_EQ(buttons.enabled, c.enabled);
    EXPECT_EQ(s.block.U32(O::JobRetentionMode), c.modeAfter);
    EXPECT_EQ(s.block.U32(O::PinRequired), c.pinRequiredAfter);
    EXPECT_EQ(s.block.I32(O::Pin), c.pinAfter);
    EXPECT_EQ(s.block.U32(O::JobNameExistsChoice), c.nameExistsChoice);
  }
}

TEST(JobStorageRules, PinOnlyPrintingMakesAPrivatePinJob) {
  for (DWORD pinRequired : {0u, 1u}) {
    Section s;
    s.block.SetU32(O::JobRetentionMode, 4);
    s.block.SetU32(O::PinRequired, pinRequired);
    s.block.SetI32(O::Pin, 4321);
    s.block.SetU32(O::Encrypted, 1);
    s.block.SetU32(O::EncryptionHandling, 3);
    s.block.SetI32(O::KeyProviderKind, 0);
    ApplyPinOnlyPrinting(s.block);
    EXPECT_EQ(s.block.U32(O::JobRetentionMode), 2u);
    EXPECT_EQ(s.block.U32(O::PinRequired), 1u);
    EXPECT_EQ(s.block.I32(O::Pin), pinRequired ? 4321 : -1);
    EXPECT_EQ(s.block.U32(O::Encrypted), 0u);
    EXPECT_EQ(s.block.U32(O::EncryptionHandling), 0u);
    EXPECT_EQ(s.block.I32(O::KeyProviderKind), -1);
  }
}

std::vector<DWORD> Values(const std::vector<SecureEntry>& list) {
  std::vector<DWORD> values;
  for (const SecureEntry& e : list) values.push_back(e.value);
  return values;
}

TEST(JobStorageRules, TheSecureModeListFollowsTheModeAndTheDevice) {
  JXSecureKeyProvider password(kSecureKeyPassword, u"tovui.dll");
  ASSERT_TRUE(password.ParseDescriptor(kPasswordProviderDescriptor));
  JXSecureKeyProvider numeric(kSecureKeyPin, u"tovui.dll");
  ASSERT_TRUE(numeric.ParseDescriptor(kPinProviderDescriptor));
  struct Case {
    const char* what;
    DWORD mode, passwordType, smartCardType;
    std::vector<ISecureKeyProvider*> providers;
    std::vector<DWORD> values;
  } cases[] = {
      {"Off, no encryption", 0, 0, 0, {&password}, {0}},
      {"Off, password type 3", 0, 3, 0, {}, {0, 4}},
      {"Off, password type 2 and smart card", 0, 2, 2, {}, {0, 4, 5}},
      {"Off, smart card alone", 0, 0, 2, {}, {0, 5}},
      {"Private Job, both providers share one entry", 2, 3, 0, {&password, &numeric}, {0, 1, 2}},
      {"Stored Job, the numeric provider", 4, 0, 0, {&numeric}, {0, 1, 3}},
      {"Private Job with smart card", 2, 0, 2, {&password}, {0, 1, 2, 6}},
      {"Stored Job with smart card, no provider", 4, 0, 2, {}, {0, 1, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SecureListInput in;
    in.mode = c.mode;
    in.passwordType = c.passwordType;
    in.smartCardType = c.smartCardType;
    in.providers = c.providers;
    // Rebuilt from what the other mode left, as the tab does on every mode change.
    SecureListInput other = in;
    other.mode = c.mode == 0 ? 2 : 0;
    other.providers = {&password};
    const auto before = RebuildSecureModeList({}, other);
    EXPECT_EQ(Values(RebuildSecureModeList(before, in)), c.values);
    EXPECT_EQ(Values(RebuildSecureModeList({}, in)), c.values);
  }
  std::u16string hint;
  SecureListInput in;
  in.mode = 2;
  in.providers = {&password};
  const auto list = RebuildSecureModeList({}, in, &hint);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[1].text, u"PIN to Print");
  EXPECT_EQ(list[2].text, u"Encrypt Job (with password)");
  EXPECT_EQ(hint, u"(4 - 32) Characters");
  RaiseToAdministratorMinimum(password, 8);
  RaiseToAdministratorMinimum(password, 6);  // never lowered again
  RebuildSecureModeList({}, in, &hint);
  EXPECT_EQ(hint, u"(8 - 32) Characters");
  EXPECT_EQ(LengthHint(12, 12, u"Numbers"), u"12 Numbers");
  EXPECT_EQ(ProviderKindOfValue(2), 0);
  EXPECT_EQ(ProviderKindOfValue(3), 1);
  EXPECT_EQ(ProviderKindOfValue(6), -1);
}

TEST(JobStorageRules, SavingAndLoadingTheSecureModeAgree) {
  struct Case {
    DWORD mode, value;
    bool useDefault, emfAllowed;
    DWORD pinRequired, encrypted, handling, type;
    LONG kind;
  } cases[] = {
      {2, 0, true, true, 0, 0, 0, 0, -1},   {4, 1, true, true, 1, 0, 0, 0, -1},
      {2, 2, true, true, 0, 1, 1, 0, 0},    {2, 2, false, true, 0, 1, 3, 0, 0},
      {4, 3, true, false, 0, 1, 2, 0, 1},   {4, 3, false, false, 0, 1, 4, 0, 1},
      {2, 6, true, true, 0, 0, 0, 4, -1},   {4, 7, true, true, 0, 0, 0, 5, -1},
      {0, 4, true, true, 0, 0, 0, 1, -1},   {0, 4, true, false, 0, 0, 0, 2, -1},
      {0, 5, true, true, 0, 0, 0, 5, -1},   {0, 0, true, true, 0, 0, 0, 0, -1},
      {1, 2, true, true, 0, 0, 0, 0, -1},   {3, 1, true, true, 0, 0, 0, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " value " << c.value << " default " << c.useDefault
                                      << " emf " << c.emfAllowed);
    Section s;
    s.block.SetU32(O::JobRetentionMode, c.mode);
    s.block.SetU32(O::PinRequired, 1);
    s.block.SetU32(O::Encrypted, 1);
    s.block.SetU32(O::EncryptionType, 2);
    SaveSecureMode(s.block, c.value, c.useDefault, c.emfAllowed);
    EXPECT_EQ(s.block.U32(O::PinRequired), c.pinRequired);
    EXPECT_EQ(s.block.U32(O::Encrypted), c.encrypted);
    EXPECT_EQ(s.block.U32(O::EncryptionHandling), c.handling);
    EXPECT_EQ(s.block.U32(O::EncryptionType), c.type);
    EXPECT_EQ(s.block.I32(O::KeyProviderKind), c.kind);
    // What was saved opens with the same choice (Proof and Hold and Quick
    // Copy always show "None").
    bool disabled = false;
    const DWORD expected = c.mode == 1 || c.mode == 3 ? 0 : c.value;
    EXPECT_EQ(SecureValueOfSection(s.block, true, &disabled), expected);
    EXPECT_EQ(disabled, c.mode == 1 || c.mode == 3);
  }
  Section off;
  off.block.SetU32(O::EncryptionType, 1);
  bool disabled = false;
  EXPECT_EQ(SecureValueOfSection(off.block, false, &disabled), 0u);
  EXPECT_TRUE(disabled);
  off.block.SetU32(O::JobRetentionMode, 9);  // outside 0 to 4: shown as Off
  EXPECT_EQ(SecureValueOfSection(off.block, true), 4u);
}

TEST(JobStorageRules, ApplyTurnsKeyProviderEncryptionOnOrOff) {
  struct Case {
    DWORD mode, value, type;
    bool known, useDefault, emf;
    DWORD encrypted, handling;
    LONG kind;
  } cases[] = {
      {2, 2, 0, true, true, true, 1, 1, 0},   {4, 3, 0, true, false, false, 1, 4, 1},
      {2, 2, 0, false, true, true, 0, 0, -1}, {2, 1, 0, true, true, true, 0, 0, -1},
      {0, 2, 0, true, true, true, 0, 0, -1},  {2, 6, 4, true, true, false, 1, 0, -1},
      {4, 5, 5, true, false, true, 1, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " value " << c.value << " type " << c.type);
    Section s;
    s.block.SetU32(O::JobRetentionMode, c.mode);
    s.block.SetU32(O::EncryptionType, c.type);
    ApplyEncryption(s.block, c.value, c.known, c.useDefault, c.emf);
    EXPECT_EQ(s.block.U32(O::Encrypted), c.encrypted);
    EXPECT_EQ(s.block.U32(O::EncryptionHandling), c.handling);
    EXPECT_EQ(s.block.I32(O::KeyProviderKind), c.kind);
  }
}

TEST(JobStorageRules, ThePinIsFourDigitsAndAPastedLetterChangesNothing) {
  struct Case {
    std::u16string typed, previous;
    std::u16string shown;
    LONG value;
    bool accepted;
  } cases[] = {
      {u"", u"12", u"", -1, false},         {u"123", u"12", u"123", 123, false},
      {u"0042", u"004", u"0042", 42, true}, {u"12a4", u"12", u"12", 12, false},
      {u"abcd", u"", u"", -1, false},       {u"9999", u"999", u"9999", 9999, true},
      // A NUL inside the text is no digit: the edit keeps what it held, and
      // neither the value nor the four-digit test reads past it.
      {std::u16string(u"\0" u"123", 4), u"12", u"12", 12, false},
      {std::u16string(u"\0", 1), u"", u"", -1, false},
      {std::u16string(u"12\0\0", 4), u"1", u"1", 1, false},
      {std::u16string(u"1\0" u"23", 4), u"", u"", -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::ToUtf8(c.typed));
    const PinChange change = OnPinChange(c.typed, c.previous);
    EXPECT_EQ(change.text, c.shown);
    EXPECT_EQ(change.value, c.value);
    EXPECT_EQ(PinAccepted(change.text), c.accepted);
  }
  EXPECT_FALSE(PinAccepted(std::u16string(u"12\0\0", 4)));
  EXPECT_FALSE(PinAccepted(std::u16string(u"1\0" u"23", 4)));
  EXPECT_EQ(PinText(7), u"0007");
  EXPECT_EQ(PinText(-1), u"");
}

TEST(JobStorageRules, PasswordRuleMessagesAndFocus) {
  JXSecureKeyProvider numeric(kSecureKeyPin, u"tovui.dll");
  ASSERT_TRUE(numeric.ParseDescriptor(kPinProviderDescriptor));
  struct Case {
    std::u16string password, confirmation;
    UINT message;
    int focus;
    bool confirmationEnabled, green;
  } cases[] = {
      {u"123456", u"123456", 0, 0, true, true},
      {u"123456", u"123457", 7806, 2001, true, false},
      {u"12", u"12", 7805, 2000, false, false},
      {u"12ab56", u"12ab56", 7805, 2000, false, false},
      {u"123456", u"", 7806, 2001, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::ToUtf8(c.password));
    int focus = 0;
    EXPECT_EQ(CheckPassword(numeric, c.password, c.confirmation, &focus), c.message);
    EXPECT_EQ(focus, c.focus);
    EXPECT_EQ(ConfirmationEnabled(numeric, c.password), c.confirmationEnabled);
    EXPECT_EQ(PasswordsMatch(numeric, c.password, c.confirmation), c.green);
  }
}

TEST(JobStorageRules, NamesFollowTheControlPanelEncoding) {
  EXPECT_EQ(AutomaticUserName(u"anna.longname-of-user", u"", u"NONAME"), u"ANNA.LONGNAME-OF");
  EXPECT_EQ(AutomaticUserName(u"\u4e2d\u6587", u"", u"NONAME"), u"NONAME");
  EXPECT_EQ(AutomaticJobName(u"<Automatic>", u""), u"<Automatic>");
  EXPECT_EQ(AutomaticJobName(u"<\u81ea\u52d5>", u""), u"<Automatic>");
  struct Case {
    const char* what;
    std::u16string encoding, typed;
    std::u16string stored;  // while typing
    std::u16string shown;   // after leaving the edit
    bool replaced, automatic;
  } cases[] = {
      {"an accented letter in 8-bit", u"8bitEncoding", u"Ren\u00e9", u"JOBS", u"Ren\u00e9", false, false},
      {"an accented letter without encoding", u"", u"Ren\u00e9", u"JOBS", u"Ren~", true, false},
      {"only undisplayable characters", u"", u"\u4e2d\u6587", u"JOBS", u"JOBS", true, true},
      {"a double quote without UTF8", u"", u"My\"Job", u"JOBS", u"My~Job", true, false},
      {"UTF8 keeps the text while typing", u"UTF8", u"Ren\u00e9", u"Ren\u00e9", u"Ren\u00e9", false, false},
      {"an empty edit", u"", u"", u"JOBS", u"JOBS", false, true},
      {"the automatic name typed", u"", u"JOBS", u"JOBS", u"JOBS", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(StoredName(c.typed, u"JOBS", c.encoding), c.stored);
    const NameLeave leave = OnNameLeave(c.typed, u"JOBS", c.encoding);
    EXPECT_EQ(leave.text, c.shown);
    EXPECT_EQ(leave.replaced, c.replaced);
    EXPECT_EQ(leave.automatic, c.automatic);
  }
}

TEST(JobStorageRules, ManagedPrivatePrintEnforcesItsModes) {
  const std::optional<DWORD> expected[] = {std::nullopt, 1, 2, 3, 4, 4, 2, std::nullopt, 2, 4, std::nullopt};
  for (DWORD policy = 0; policy <= 10; ++policy) {
    SCOPED_TRACE(policy);
    EXPECT_EQ(ManagedPrivatePrintMode(policy), expected[policy]);
  }
}

TEST(JobStorageRules, AdministratorLocks) {
  struct Case {
    const char* what;
    Locks locks;
    int productClass;
    DWORD mode, secureValue, pinRequired, encrypted, handling;
    std::optional<bool> buttons;
    bool names, secureChoice;
    DWORD modeAfter;
  };
  Locks mode;
  mode.retentionMode = true;
  Locks privateMode = mode;
  privateMode.lockedMode = u"PrivatePrint";
  Locks offMode = mode;
  offMode.lockedMode = u"off";
  Locks pinType = mode;
  pinType.pinToPrintTypeSet = true;
  Locks automatic = mode;
  automatic.securePrinting = u"Automatic";
  Locks names;
  names.userName = names.jobName = true;
  Locks authentication;
  authentication.authentication = true;
  const Case cases[] = {
      {"class 0 locked to Private Job", privateMode, 0, 0, 0, 0, 0, 0, false, false, true, 2},
      {"class 0 locked to Off", offMode, 0, 4, 0, 0, 0, 0, false, false, false, 0},
      {"class 1 locked to another mode", offMode, 1, 0, 0, 0, 0, 0, false, false, false, 0},
      {"class 1 locked to Private Job", privateMode, 1, 2, 1, 1, 0, 0, true, false, true, 2},
      {"class 2", offMode, 2, 2, 1, 1, 0, 0, true, false, true, 2},
      {"class 3 locked to Off", offMode, 3, 0, 0, 0, 0, 0, false, false, false, 0},
      {"a set PIN type keeps a PIN job's choice", pinType, 2, 2, 1, 1, 0, 0, true, false, false, 2},
      {"automatic secure printing keeps encryption", automatic, 2, 2, 2, 0, 1, 1, true, false, false, 2},
      {"automatic secure printing with encryption off", automatic, 2, 2, 2, 0, 1, 0, true, false, true, 2},
      {"smart-card values never", mode, 2, 2, 6, 0, 0, 0, true, false, false, 2},
      {"the name locks alone", names, 0, 2, 1, 1, 0, 0, std::nullopt, false, true, 2},
      {"the authentication lock", authentication, 0, 2, 1, 1, 0, 0, std::nullopt, true, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Section s;
    s.block.SetU32(O::JobRetentionMode, c.mode);
    s.block.SetU32(O::PinRequired, c.pinRequired);
    s.block.SetU32(O::Encrypted, c.encrypted);
    s.block.SetU32(O::EncryptionHandling, c.handling);
    const LockedControls controls = ApplyLocks(c.locks, c.productClass, s.block, c.secureValue);
    EXPECT_EQ(controls.modeButtons, c.buttons);
    EXPECT_EQ(controls.userNameGroup, c.names);
    EXPECT_EQ(controls.jobNameGroup, c.names);
    EXPECT_EQ(controls.secureChoice, c.secureChoice);
    EXPECT_EQ(s.block.U32(O::JobRetentionMode), c.modeAfter);
  }
}

TEST(JobStorageRules, EncryptionPresetFromTheAdministrator) {
  struct Case {
    std::optional<std::u16string> securePrinting;
    bool installed, tables;
    DWORD after;  // encrypted and handling; 7: left as stored
  } cases[] = {
      {u"Automatic", true, true, 1}, {u"Off", true, true, 0},       {std::nullopt, true, true, 7},
      {std::nullopt, false, true, 0}, {u"Automatic", true, false, 0},
  };
  for (const Case& c : cases) {
    Section s;
    s.block.SetU32(O::Encrypted, 7);
    s.block.SetU32(O::EncryptionHandling, 7);
    Locks locks;
    locks.securePrinting = c.securePrinting;
    PresetEncryption(locks, c.installed, c.tables, s.block);
    EXPECT_EQ(s.block.U32(O::Encrypted), c.after);
    EXPECT_EQ(s.block.U32(O::EncryptionHandling), c.after);
  }
}

TEST(JobStorageRules, MessagesCarryTheirTextsAndReadRightToLeftOnArabicAndHebrew) {
  struct Case {
    Message message;
    UINT text, caption, type;
    bool owned;
  } cases[] = {
      {Message::PinRejected, 5443, 3889, MB_ICONERROR, true},
      {Message::PasswordInvalid, 7805, 3889, MB_ICONERROR, true},
      {Message::PasswordMismatch, 7806, 3889, MB_ICONERROR, true},
      {Message::CharactersReplaced, 1123, 1124, MB_ICONINFORMATION, true},
      {Message::PolicyEnforced, 7312, 3889, MB_TASKMODAL, false},
      {Message::SeparatorOff, 7487, 6297, MB_OK, true},
  };
  for (const Case& c : cases) {
    const MessageEntry& entry = MessageOf(c.message);
    EXPECT_EQ(entry.textId, c.text);
    EXPECT_EQ(entry.captionId, c.caption);
    EXPECT_EQ(entry.owned, c.owned);
    EXPECT_EQ(MessageBoxType(c.message, false), c.type);
    EXPECT_EQ(MessageBoxType(c.message, true), c.type | 0x00180000u);
  }
  EXPECT_EQ(std::u16string(MessageOf(Message::PinRejected).text),
            u"The Personal Identification Number (PIN) was not accepted. A valid PIN number must have exactly four "
            u"digits.");
}

}  // namespace

}  // namespace job_storage_rules_test
