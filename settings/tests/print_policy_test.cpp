/*
 * Checks how managed print policies are stored, switched on and turned into settings.
 * PrintPolicyHelper reads and writes the user's own store by name or number, while CJXQVAConfig
 * combines that store with the codes in the queue's data and answers one policy per call. The
 * fixture makes a fresh queue for each test; a test first writes codes to one or both places and
 * then builds a new configuration to ask. The outcome depends on three things: the code, the place
 * it was found in, and whether the configuration is active.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/user_printer_settings.h"
#include "platform/identity.h"
#include "platform/spooler_admin.h"
#include "settings/preconfig/print_policy.h"
#include "settings/devmode/private_devmode.h"
#include "test_root.h"
#include "win32/windows.h"

namespace print_policy_test {

namespace {

constexpr const char16_t* kGuid = u"{0D3C9A55-21B7-4E8F-A0C4-6F1B2E3D4C5A}";

// A queue of the driver with its restricted-user GUID, so that the user's policy store exists.
HANDLE MakeQueue(bool withGuid = true) {
  // Any failing step returns null. On success the caller owns the handle, which is opened with
  // full access so that tests can write the queue's data through it.
  platform::DriverPackage package;
  if (platform::InstallDriverPackage(package) != ERROR_SUCCESS) return nullptr;
  if (platform::AddQueue(u"Office", package.name, u"FILE:") != ERROR_SUCCESS) return nullptr;
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterW(u"Office", &printer, &defaults)) return nullptr;
  if (withGuid) {
    std::u16string g(kGuid);
    // The size is in bytes and includes the terminator: 38 characters give 39 * 2 = 78.
    SetPrinterDataExW(printer, kPresetRootKey, kRestrictedUserGuidValue, REG_SZ,
                      reinterpret_cast<BYTE*>(g.data()), DWORD((g.size() + 1) * 2));
  }
  return printer;
}

// A failed ASSERT returns from this helper alone; the calling test carries on.
void SetQueueDword(HANDLE printer, const char16_t* name, DWORD value) {
  ASSERT_EQ(SetPrinterDataW(printer, name, REG_DWORD, reinterpret_cast<BYTE*>(&value), sizeof(value)),
            DWORD(ERROR_SUCCESS));
}

// Fits DWORD values only: a longer value would not fit the four bytes, the call would fail, and
// the value would count as absent.
bool QueueHas(HANDLE printer, const char16_t* name) {
  DWORD type = 0, needed = 0, value = 0;
  return GetPrinterDataW(printer, name, &type, reinterpret_cast<BYTE*>(&value), sizeof(value), &needed) ==
         ERROR_SUCCESS;
}

// The queue is made in SetUp rather than in a constructor because ASSERT may be used there. The
// root is a member, so it is ready before SetUp and goes away after TearDown.
struct PolicyFixture : ::testing::Test {
  tovtest::TempRoot root;
  HANDLE printer = nullptr;
  void SetUp() override {
    printer = MakeQueue();
    ASSERT_NE(printer, nullptr);
  }
  void TearDown() override {
    // The handle can be null when SetUp failed or when a test closed it itself and cleared the
    // member.
    if (printer) ClosePrinter(printer);
  }
  // The helper lives only for this call; the value stays in the user's store, where later helpers
  // and configurations find it.
  void UserPolicy(DWORD number, DWORD value) {
    PrintPolicyHelper helper(printer);
    ASSERT_TRUE(helper.SetPolicyDwordById(number, value));
  }
  bool UserHas(DWORD number) {
    PrintPolicyHelper helper(printer);
    DWORD v = 0;
    return helper.GetPolicyDwordById(number, &v);
  }
  // Makes later configurations active through the queue's refresh request.
  void RequestRefresh() { SetQueueDword(printer, u"QuesUpdateNow", 1); }
};

}  // namespace

TEST(PrintPolicyNames, NumbersMapToTheirValueNamesAndOutOfRangeIsRefused) {
  struct Case { DWORD number; const char16_t* name; };
  const Case cases[] = {{0, u"ManagedGrayscale"},   {3, u"ManagedPrivatePrint"}, {4, u"ManagedPPPin"},
                        {6, u"ManagedTamberQAC"},   {7, u"QuesServicesTab"},     {12, u"QuesOnlineOrderSupplies"},
                        {13, u"QuesDisableColor"},  {14, u"QuesUpdatePolicy"},
                        {15, u"ManagedSEPMinPasswordLength"}, {16, u"AllowUserDefaults"},
                        {17, u"ManagedPolicyVersion"}, {18, u"PolicyPreProcessed"}};
  for (const Case& c : cases) {
    ASSERT_NE(ManagedPolicyName(c.number), nullptr) << c.number;
    EXPECT_EQ(std::u16string(ManagedPolicyName(c.number)), c.name) << c.number;
  }
  // The table ends at 18, so 19 is the first number outside it. The result must be tested for null
  // before it is used as text.
  EXPECT_EQ(ManagedPolicyName(19), nullptr);
}

TEST_F(PolicyFixture, HelperReadsWritesAndDeletesTheUserStoreByNameAndNumber) {
  PrintPolicyHelper helper(printer);
  ASSERT_NE(helper.store(), nullptr);
  // The marker 77 shows that a failed read leaves the caller's value alone.
  DWORD value = 77;
  EXPECT_FALSE(helper.GetPolicyDwordById(ManagedDuplex, &value));
  EXPECT_EQ(value, 77u);
  EXPECT_TRUE(helper.SetPolicyDwordById(ManagedDuplex, 102));
  // Written by number and read by name, so both ways reach the same value. The helper returns 102
  // as stored; giving codes a meaning is left to CJXQVAConfig.
  EXPECT_TRUE(helper.GetPolicyDword(u"ManagedDuplex", &value));
  EXPECT_EQ(value, 102u);
  EXPECT_TRUE(helper.SetPolicyStringById(QuesOnlineSupport, u"https://support.example"));
  std::u16string text;
  EXPECT_TRUE(helper.GetPolicyString(u"QuesOnlineSupport", &text));
  EXPECT_EQ(text, u"https://support.example");
  EXPECT_TRUE(helper.DeletePolicyById(ManagedDuplex));
  EXPECT_FALSE(helper.GetPolicyDwordById(ManagedDuplex, &value));

  // Numbers beyond the table are refused by every ById operation.
  EXPECT_FALSE(helper.GetPolicyDwordById(19, &value));
  EXPECT_FALSE(helper.SetPolicyDwordById(19, 1));
  EXPECT_FALSE(helper.GetPolicyStringById(19, &text));
  EXPECT_FALSE(helper.SetPolicyStringById(19, u"x"));
  EXPECT_FALSE(helper.DeletePolicyById(19));

  auto* heap = new PrintPolicyHelper(printer);
  // Destroy takes over the heap object, so the pointer must not be used or deleted afterwards.
  PrintPolicyHelper::Destroy(heap);
}

TEST_F(PolicyFixture, HelperWithoutStoreOrPrinterFailsEveryOperation) {
  PrintPolicyHelper none(nullptr);
  DWORD value = 0;
  EXPECT_FALSE(none.Initialize(nullptr));
  EXPECT_FALSE(none.SetPolicyDwordById(ManagedDuplex, 1));
  EXPECT_FALSE(none.GetPolicyDwordById(ManagedDuplex, &value));

  ClosePrinter(printer);
  // Cleared so that TearDown does not close the handle a second time.
  printer = nullptr;
  // MakeQueue uses the fixed queue name Office, so the second queue gets a root of its own.
  tovtest::TempRoot other;
  HANDLE noGuid = MakeQueue(false);
  ASSERT_NE(noGuid, nullptr);
  // Without the GUID the queue has no user store, and writes and deletes report failure.
  PrintPolicyHelper helper(noGuid);
  EXPECT_FALSE(helper.SetPolicyDword(u"ManagedDuplex", 1));
  EXPECT_FALSE(helper.DeletePolicy(u"ManagedDuplex"));
  ClosePrinter(noGuid);
}

TEST_F(PolicyFixture, ActivationByRefreshPendingUpdateOrChangedVersion) {
  JXPrivateDevMode block;
  // The block remembers version 7. A different version in the user's store is one of the ways to
  // make a configuration active.
  block.View().SetU32(JXOffset::PolicyVersion, 7);
  {
    CJXQVAConfig config(printer, &block);
    EXPECT_FALSE(config.IsActive());
  }
  UserPolicy(ManagedPolicyVersion, 7);
  UserPolicy(QuesUpdatePolicy, 0);
  {
    CJXQVAConfig config(printer, &block);
    EXPECT_FALSE(config.IsActive());  // same version as the block keeps
    int version = 0;
    EXPECT_EQ(config.GetManagedPolicyVersion(&version), 0);
  }
  UserPolicy(ManagedPolicyVersion, 8);
  {
    CJXQVAConfig config(printer, &block);
    EXPECT_TRUE(config.IsActive());
    int version = 0;
    EXPECT_EQ(config.GetManagedPolicyVersion(&version), 1);
    EXPECT_EQ(version, 8);
    // With no block there is no version to compare with, so version 8 alone does not activate.
    CJXQVAConfig withoutBlock(printer, nullptr);
    EXPECT_FALSE(withoutBlock.IsActive());
  }
  // A pending update activates even without a block. It is set back to 0 before the refresh
  // request so that the next check can succeed through the queue alone.
  UserPolicy(QuesUpdatePolicy, 1);
  EXPECT_TRUE(CJXQVAConfig(printer, nullptr).IsActive());
  UserPolicy(QuesUpdatePolicy, 0);
  RequestRefresh();
  EXPECT_TRUE(CJXQVAConfig(printer, nullptr).IsActive());
  EXPECT_FALSE(CJXQVAConfig(nullptr, nullptr).IsActive());
}

// Administrator codes stored with the queue: the whole table of the duplex policy.
TEST_F(PolicyFixture, DuplexCodesActiveAndInactive) {
  struct Case { DWORD code; bool active; int result, on, shortEdge, locked, lockedShort; };
  const int U = -5;  // untouched
  // Codes from 100 up lock. Code 102 when active gives on, short edge and both lock outputs; when
  // inactive it still reports on and the locks but leaves shortEdge alone. Code 2 when inactive
  // returns 0 and writes nothing. Code 101 does not write lockedShort in either state, so callers
  // must give their variables a start value.
  const Case cases[] = {
      {1, true, 1, 1, 0, U, U},     {2, true, 1, 1, 1, U, U},   {7, true, 1, 0, 0, U, U},
      {101, true, 1, 1, 0, 1, U},   {102, true, 1, 1, 1, 1, 1}, {100, true, 1, 0, 0, 1, 0},
      {2, false, 0, U, U, U, U},    {102, false, 1, 1, U, 1, 1}, {100, false, 1, 0, U, 1, 0},
      {101, false, 1, 1, U, 1, U},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "code " << c.code << " active " << c.active);
    SetQueueDword(printer, u"ManagedDuplex", c.code);
    // The previous row's value is still in the queue, so the inactive rows have to write 0
    // explicitly. The configuration is built after both values are in place.
    SetQueueDword(printer, u"QuesUpdateNow", c.active ? 1 : 0);
    CJXQVAConfig config(printer, nullptr);
    int on = U, shortEdge = U, locked = U, lockedShort = U;
    EXPECT_EQ(config.GetManagedDuplex(&on, &shortEdge, &locked, &lockedShort), c.result);
    EXPECT_EQ(on, c.on);
    EXPECT_EQ(shortEdge, c.shortEdge);
    EXPECT_EQ(locked, c.locked);
    EXPECT_EQ(lockedShort, c.lockedShort);
  }
}

TEST_F(PolicyFixture, OnOffPoliciesAndQualityCodes) {
  struct Case { DWORD code; bool active; int result, on, locked; };
  // Unlike the duplex policy, these calls write both outputs in every row, even when they return
  // 0. For 101 when inactive the result is 0 but locked is 1, so the lock has to be looked at
  // whatever the result. The unlisted code 3 counts as off.
  const Case cases[] = {{1, true, 1, 1, 0},   {101, true, 1, 1, 1}, {100, true, 1, 0, 1}, {3, true, 1, 0, 0},
                        {1, false, 0, 0, 0},  {101, false, 0, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "code " << c.code << " active " << c.active);
    SetQueueDword(printer, u"ManagedEconomode", c.code);
    SetQueueDword(printer, u"ManagedGrayscale", c.code);
    SetQueueDword(printer, u"QuesUpdateNow", c.active ? 1 : 0);
    CJXQVAConfig config(printer, nullptr);
    int on = 9, locked = 9;
    EXPECT_EQ(config.GetManagedEconomode(&on, &locked), c.result);
    EXPECT_EQ(on, c.on);
    EXPECT_EQ(locked, c.locked);
    on = 9, locked = 9;
    EXPECT_EQ(config.GetManagedGrayscale(&on, &locked), c.result);
    EXPECT_EQ(on, c.on);
    EXPECT_EQ(locked, c.locked);
  }

  // Quality settings: the code itself is the value; 101..103 lock.
  struct Quality { DWORD code; bool active; int tamberResult, tamber, tLocked, t103, inkResult, ink, inkLocked; };
  // The two settings treat an inactive lock differently. For 102 the Tamber call returns 0 and
  // keeps the value at -1 but sets its lock, while the ink call returns 1 with the value 102. Code
  // 103 sets the separate third Tamber output instead of the ordinary lock.
  const Quality quality[] = {{2, true, 1, 2, 0, 0, 1, 2, 0},       {102, false, 0, -1, 1, 0, 1, 102, 1},
                             {103, false, 0, -1, 0, 1, 1, 103, 1}, {2, false, 0, -1, 0, 0, 0, -1, 0}};
  for (const Quality& q : quality) {
    SCOPED_TRACE(testing::Message() << "code " << q.code << " active " << q.active);
    SetQueueDword(printer, u"ManagedTamberQAC", q.code);
    SetQueueDword(printer, u"ManagedOfficeInkSetting", q.code);
    SetQueueDword(printer, u"QuesUpdateNow", q.active ? 1 : 0);
    CJXQVAConfig config(printer, nullptr);
    int value = -1, locked = 9, locked103 = 9;
    EXPECT_EQ(config.GetManagedTamberQAC(&value, &locked, &locked103), q.tamberResult);
    EXPECT_EQ(value, q.tamber);
    EXPECT_EQ(locked, q.tLocked);
    EXPECT_EQ(locked103, q.t103);
    value = -1, locked = 9;
    EXPECT_EQ(config.GetManagedOfficeInkSetting(&value, &locked), q.inkResult);
    EXPECT_EQ(value, q.ink);
    EXPECT_EQ(locked, q.inkLocked);
    value = -1;
    EXPECT_EQ(config.GetManagedOfficeInkSetting(&value, nullptr), q.inkResult);  // lock output optional
  }
}

TEST_F(PolicyFixture, PrivatePrintCodesAndPin) {
  SetQueueDword(printer, u"ManagedPPPin", 4321);
  // One request serves all rows, because building configurations does not use it up.
  RequestRefresh();
  struct Case { DWORD code; int mode, auth, pin, locked, pinFlag, encryption; };
  const int U = -5;
  // The PIN is handed out just where auth is 1, as in codes 5, 6, 105 and 106. pinFlag does not
  // follow from that: 5 gives 0, 105 gives 1. Codes 7 and 100 turn the mode off and leave auth and
  // pin untouched, and 109 is the one row that writes encryption.
  const Case cases[] = {
      {1, 1, 0, U, 0, 0, U},    {2, 2, 0, U, 0, 0, U},      {3, 3, 0, U, 0, 0, U},   {104, 4, 0, U, 1, 0, U},
      {5, 4, 1, 4321, 0, 0, U}, {6, 2, 1, 4321, 0, 1, U},   {105, 4, 1, 4321, 1, 1, U},
      {106, 2, 1, 4321, 1, 1, U}, {8, 2, 2, U, 0, 0, U},    {109, 4, 2, U, 1, 0, 1},
      {7, 0, U, U, 0, 0, U},    {100, 0, U, U, 1, 0, U},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "code " << c.code);
    SetQueueDword(printer, u"ManagedPrivatePrint", c.code);
    CJXQVAConfig config(printer, nullptr);
    int mode = U, auth = U, pin = U, locked = U, pinFlag = U, encryption = U;
    EXPECT_EQ(config.GetManagedPrivatePrint(&mode, &auth, &pin, &locked, &pinFlag, &encryption), 1);
    EXPECT_EQ(mode, c.mode);
    EXPECT_EQ(auth, c.auth);
    EXPECT_EQ(pin, c.pin);
    EXPECT_EQ(locked, c.locked);
    EXPECT_EQ(pinFlag, c.pinFlag);
    EXPECT_EQ(encryption, c.encryption);
  }
  // A PIN that cannot be read is -1.
  ASSERT_EQ(DeletePrinterDataW(printer, u"ManagedPPPin"), DWORD(ERROR_SUCCESS));
  SetQueueDword(printer, u"ManagedPrivatePrint", 5);
  CJXQVAConfig config(printer, nullptr);
  int mode = 0, auth = 0, pin = 0, locked = 0, pinFlag = 0, encryption = 0;
  // The call still returns 1 without a PIN, so the caller has to test the pin itself for -1.
  EXPECT_EQ(config.GetManagedPrivatePrint(&mode, &auth, &pin, &locked, &pinFlag, &encryption), 1);
  EXPECT_EQ(pin, -1);
}

TEST_F(PolicyFixture, WithdrawalByTheQueueRemovesBothCopiesAndReportsOff) {
  SetQueueDword(printer, u"ManagedPrivatePrint", kPolicyWithdrawn);
  SetQueueDword(printer, u"ManagedPPPin", 1234);
  // The user's copies hold live codes on purpose. If the withdrawal cleared the queue alone, 105
  // would remain in the user's store for a later configuration to find.
  UserPolicy(ManagedPrivatePrint, 105);
  UserPolicy(ManagedPPPin, 1234);
  SetQueueDword(printer, u"ManagedDuplex", kPolicyWithdrawn);
  UserPolicy(ManagedDuplex, 2);
  RequestRefresh();
  CJXQVAConfig config(printer, nullptr);
  int mode = 3, auth = 0, pin = 0, locked = 0, pinFlag = 0, encryption = 0;
  // Evaluating a withdrawn policy is not a pure read: the stored values are deleted on both sides,
  // and the PIN goes along with its policy. The result is 1 with mode 0, so the caller switches
  // the setting off rather than keeping its old 3.
  EXPECT_EQ(config.GetManagedPrivatePrint(&mode, &auth, &pin, &locked, &pinFlag, &encryption), 1);
  EXPECT_EQ(mode, 0);
  EXPECT_FALSE(QueueHas(printer, u"ManagedPrivatePrint"));
  EXPECT_FALSE(QueueHas(printer, u"ManagedPPPin"));
  EXPECT_FALSE(UserHas(ManagedPrivatePrint));
  EXPECT_FALSE(UserHas(ManagedPPPin));

  int on = 1, shortEdge = 1, dLocked = 0, lockedShort = 0;
  EXPECT_EQ(config.GetManagedDuplex(&on, &shortEdge, &dLocked, &lockedShort), 1);
  EXPECT_EQ(on, 0);
  EXPECT_EQ(shortEdge, 0);
  EXPECT_FALSE(QueueHas(printer, u"ManagedDuplex"));
  EXPECT_FALSE(UserHas(ManagedDuplex));
}

// The user owns the per-user store: what is written there is a default, never a
// lock, and a withdrawal there cannot remove what the administrator gave the queue.
TEST_F(PolicyFixture, UserStoreCodesAreDefaultsOnly) {
  // Written while the current user may still change the queue; after the switch below the same
  // write would be refused.
  SetQueueDword(printer, u"ManagedGrayscale", 1);
  platform::UserIdentity user = platform::CurrentUser();
  user.administrator = false;
  platform::SetCurrentUser(user);
  // A restricted user cannot put a code into the queue's data.
  DWORD lock = 101;
  HANDLE userHandle = nullptr;
  // Use access is enough to open the queue and reach the user's own store, but not to write the
  // queue's data.
  PRINTER_DEFAULTSW use{nullptr, nullptr, PRINTER_ACCESS_USE};
  ASSERT_TRUE(OpenPrinterW(u"Office", &userHandle, &use));
  EXPECT_NE(SetPrinterDataW(userHandle, u"ManagedEconomode", REG_DWORD, reinterpret_cast<BYTE*>(&lock), 4),
            DWORD(ERROR_SUCCESS));

  PrintPolicyHelper helper(userHandle);
  ASSERT_TRUE(helper.SetPolicyDwordById(ManagedDuplex, 102));
  ASSERT_TRUE(helper.SetPolicyDwordById(ManagedEconomode, 101));
  ASSERT_TRUE(helper.SetPolicyDwordById(ManagedGrayscale, kPolicyWithdrawn));
  {
    CJXQVAConfig inactive(userHandle, nullptr);
    int on = -5, shortEdge = -5, locked = -5, lockedShort = -5;
    // The same code 102 in the queue's data would report a lock even when inactive. From the
    // user's store it gives 0 and leaves the outputs alone.
    EXPECT_EQ(inactive.GetManagedDuplex(&on, &shortEdge, &locked, &lockedShort), 0);
    EXPECT_EQ(locked, -5);
  }
  ASSERT_TRUE(helper.SetPolicyDwordById(QuesUpdatePolicy, 1));
  CJXQVAConfig config(userHandle, nullptr);
  ASSERT_TRUE(config.IsActive());
  int on = 0, shortEdge = 0, locked = 0, lockedShort = 0;
  // Once active, the user's 102 acts like a plain 2: on and short edge, with both locks at 0.
  // Likewise 101 below acts like 1.
  EXPECT_EQ(config.GetManagedDuplex(&on, &shortEdge, &locked, &lockedShort), 1);
  EXPECT_EQ(on, 1);
  EXPECT_EQ(shortEdge, 1);
  EXPECT_EQ(locked, 0);
  EXPECT_EQ(lockedShort, 0);
  int eco = 0, ecoLocked = 9;
  EXPECT_EQ(config.GetManagedEconomode(&eco, &ecoLocked), 1);
  EXPECT_EQ(eco, 1);
  EXPECT_EQ(ecoLocked, 0);
  // The queue's own value wins over the user's withdrawal and stays in place.
  int gray = 0, grayLocked = 0;
  EXPECT_EQ(config.GetManagedGrayscale(&gray, &grayLocked), 1);
  EXPECT_EQ(gray, 1);
  EXPECT_TRUE(QueueHas(userHandle, u"ManagedGrayscale"));
  ClosePrinter(userHandle);
}

TEST_F(PolicyFixture, MissingOutputsOrPrinterReturnZero) {
  SetQueueDword(printer, u"ManagedDuplex", 101);
  CJXQVAConfig config(printer, nullptr);
  int a = 0;
  // One missing output is enough for a 0, even though the queue holds a locking code. The other
  // arguments share one variable because nothing here depends on their values.
  EXPECT_EQ(config.GetManagedDuplex(&a, &a, &a, nullptr), 0);
  EXPECT_EQ(config.GetManagedEconomode(nullptr, &a), 0);
  EXPECT_EQ(config.GetManagedPolicyVersion(nullptr), 0);
  CJXQVAConfig none(nullptr, nullptr);
  int on = 0, shortEdge = 0, locked = 0, lockedShort = 0;
  EXPECT_EQ(none.GetManagedDuplex(&on, &shortEdge, &locked, &lockedShort), 0);
}

TEST(ApplicationFilteringPolicy, ReadsTheGroupPolicyValueOrKeepsTheCallersValue) {
  tovtest::TempRoot root;
  DWORD value = 42;
  // The function returns nothing, so an unset policy shows only in the unchanged value. The caller
  // must put its default there first.
  ReadApplicationFilteringPolicy(&value);
  EXPECT_EQ(value, 42u);
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Policies\\Morvane-Tessaly\\JX Print Settings\\ADSPrintPolicy",
                            0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // The key now exists but has no value in it, which counts as unset too.
  ReadApplicationFilteringPolicy(&value);
  EXPECT_EQ(value, 42u);
  DWORD one = 1;
  ASSERT_EQ(RegSetValueExW(key, u"ApplicationFiltering", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4), ERROR_SUCCESS);
  RegCloseKey(key);
  ReadApplicationFilteringPolicy(&value);
  EXPECT_EQ(value, 1u);
}

}  // namespace print_policy_test
