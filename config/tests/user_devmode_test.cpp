// Where a preferences call starts from: each user's own devmode is refreshed
// from the queue's devmode once after a driver update, and one proxy request
// of the print-time selection makes the next prompting call of the process
// start from the queue's devmode.
#include <algorithm>
#include <cstdio>

#include "config_test_support.h"
#include "devmode_images.h"
#include "platform/identity.h"
#include "test_queue.h"
#include "win32/registry.h"
#include "win32/system.h"

namespace {

using cfgtest::ConfigTest;
using cfgtest::DevModeImage;

constexpr const char16_t* kGuid = u"{5D0C4E2A-7B1F-4C83-9E60-2A4F1B8C7D35}";
constexpr const char16_t* kUserKey = u"Software\\Morvane-Tessaly\\{5D0C4E2A-7B1F-4C83-9E60-2A4F1B8C7D35}";
constexpr const char16_t* kProxyKey = u"Software\\Morvane-Tessaly\\JX Print Settings\\ZORProperties";

class UserDevModeTest : public ConfigTest {
 protected:
  void SetUp() override {
    ConfigTest::SetUp();
    if (HasFatalFailure()) return;
    name_ = queue_.name();
    // The queue's own devmode: landscape, four copies, not collated.
    queueDevMode_.get()->dmOrientation = DMORIENT_LANDSCAPE;
    queueDevMode_.get()->dmCopies = 4;
    queueDevMode_.get()->dmCollate = DMCOLLATE_FALSE;
    PRINTER_INFO_8W info{queueDevMode_.get()};
    ASSERT_TRUE(SetPrinterW(printer_, 8, reinterpret_cast<BYTE*>(&info), 0));
  }
  void TearDown() override {
    platform::SetCurrentUser(tovtest::kAdminUser);
    ConfigTest::TearDown();
  }
  void SetDword(const char16_t* name, DWORD value) {
    ASSERT_EQ(SetPrinterDataW(printer_, name, REG_DWORD, reinterpret_cast<BYTE*>(&value), 4), DWORD(ERROR_SUCCESS));
  }
  DWORD QueueDword(const char16_t* name) {
    DWORD value = 0xFFFF, type = 0, needed = 0;
    GetPrinterDataW(printer_, name, &type, reinterpret_cast<BYTE*>(&value), 4, &needed);
    return value;
  }
  // The queue names its per-user key, and the current user has one.
  void GiveUserAKey() {
    std::u16string guid = kGuid;
    ASSERT_EQ(SetPrinterDataExW(printer_, u"JXPresetRoot", u"JXRestrictedUserGuid", REG_SZ,
                                reinterpret_cast<BYTE*>(guid.data()), DWORD((guid.size() + 1) * 2)),
              DWORD(ERROR_SUCCESS));
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kUserKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
  // A call without sheets, as DocumentProperties makes it; prompting or not.
  LONG Call(DEVMODEW* in, bool prompting) {
    out_ = DevModeImage().bytes();
    DOCUMENTPROPERTYHEADER h{};
    h.cbSize = sizeof h;
    h.hPrinter = printer_;
    h.pszPrinterName = name_.data();
    h.pdmIn = in;
    h.pdmOut = reinterpret_cast<DEVMODEW*>(out_.data());
    h.cbOut = DWORD(out_.size());
    h.fMode = DM_IN_BUFFER | DM_OUT_BUFFER | (prompting ? DM_IN_PROMPT : 0);
    return Export<PFN_DrvDocumentPropertySheets>("DrvDocumentPropertySheets")(nullptr, reinterpret_cast<LPARAM>(&h));
  }
  // The current user's own devmode of the queue; empty without one.
  std::vector<BYTE> UserDevMode() {
    DWORD needed = 0;
    GetPrinterW(printer_, 9, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed ? needed : 1);
    if (!needed || !GetPrinterW(printer_, 9, buffer.data(), needed, &needed)) return {};
    const DEVMODEW* dm = reinterpret_cast<PRINTER_INFO_9W*>(buffer.data())->pDevMode;
    if (!dm) return {};
    const BYTE* bytes = reinterpret_cast<const BYTE*>(dm);
    return std::vector<BYTE>(bytes, bytes + dm->dmSize + dm->dmDriverExtra);
  }
  // What tovhub leaves for this process after it replaced the queue's devmode.
  static std::u16string ProxyValueName() {
    char pid[16];
    std::snprintf(pid, sizeof pid, "%X", static_cast<unsigned>(GetCurrentProcessId()));
    std::string name = std::string("proxyGetDevMode") + pid;
    return std::u16string(name.begin(), name.end());
  }
  static void RequestProxy() {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kProxyKey, 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    DWORD one = 1;
    ASSERT_EQ(RegSetValueExW(key, ProxyValueName().c_str(), 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
  static bool ProxyPending() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kProxyKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    DWORD value = 0, type = 0, size = 4;
    bool found = RegQueryValueExW(key, ProxyValueName().c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value),
                                  &size) == ERROR_SUCCESS;
    RegCloseKey(key);
    return found;
  }

  std::u16string name_;
  DevModeImage queueDevMode_;
  std::vector<BYTE> out_;
};

TEST_F(UserDevModeTest, EveryUserIsRefreshedOnceAfterTheDriverUpdate) {
  SetDword(u"UpdatingDevMode", 1);
  struct Step {
    const char* what;
    platform::UserIdentity user;
    bool key;
    bool refreshed;
  } steps[] = {
      {"the first user", tovtest::kAdminUser, true, true},
      {"the first user again", tovtest::kAdminUser, true, false},
      {"a second user", tovtest::kGuestUser, true, true},
      {"the second user again", tovtest::kGuestUser, true, false},
      {"the system account", {u"SYSTEM", u"NT AUTHORITY", u"S-1-5-18", true}, true, false},
      {"a user without a key of the queue", {u"visitor", u"TOVPC", u"S-1-5-21-1-2-3-1003", false}, false, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    platform::SetCurrentUser(s.user);
    if (s.key) GiveUserAKey();
    const std::vector<BYTE> ownBefore = UserDevMode();
    DevModeImage in;
    const std::vector<BYTE> input = in.bytes();
    EXPECT_EQ(Call(in.get(), false), 1);
    if (s.refreshed) {
      EXPECT_EQ(in.bytes(), queueDevMode_.bytes());
      EXPECT_EQ(UserDevMode(), queueDevMode_.bytes());
    } else {
      EXPECT_EQ(in.bytes(), input);
      EXPECT_EQ(UserDevMode(), ownBefore);
    }
    // The queue's value stays for the users still to come.
    EXPECT_EQ(QueueDword(u"UpdatingDevMode"), 1u);
  }
}

TEST_F(UserDevModeTest, WithoutAnUpdateNobodyIsRefreshed) {
  GiveUserAKey();
  SetDword(u"UpdatingDevMode", 0);
  DevModeImage in;
  const std::vector<BYTE> input = in.bytes();
  EXPECT_EQ(Call(in.get(), false), 1);
  EXPECT_EQ(in.bytes(), input);
  EXPECT_TRUE(UserDevMode().empty());
}

TEST_F(UserDevModeTest, OneProxyRequestStartsOnlyTheNextPromptingCallFromTheQueuesDevMode) {
  RequestProxy();
  // A call that does not prompt leaves the request for the one that does.
  DevModeImage quiet;
  const std::vector<BYTE> quietInput = quiet.bytes();
  EXPECT_EQ(Call(quiet.get(), false), 1);
  EXPECT_EQ(quiet.bytes(), quietInput);
  EXPECT_TRUE(ProxyPending());

  DevModeImage first;
  first.get()->dmCopies = 3;
  first.get()->dmCollate = DMCOLLATE_TRUE;
  EXPECT_EQ(Call(first.get(), true), 1);
  EXPECT_FALSE(ProxyPending());
  // The queue's devmode, with the application's copies and collation.
  std::vector<BYTE> expected = queueDevMode_.bytes();
  auto* dm = reinterpret_cast<DEVMODEW*>(expected.data());
  dm->dmCopies = 3;
  dm->dmCollate = DMCOLLATE_TRUE;
  dm->dmFields |= DM_COPIES | DM_COLLATE;
  EXPECT_EQ(first.bytes(), expected);

  DevModeImage second;
  const std::vector<BYTE> secondInput = second.bytes();
  EXPECT_EQ(Call(second.get(), true), 1);
  EXPECT_EQ(second.bytes(), secondInput);
}

}  // namespace

namespace {

constexpr size_t kPinRequired = 3028;  // the job asks for its PIN

// A queue devmode that holds a job's PIN: the user's own copy of it, as the
// spooler stores it, keeps everything but the PIN, which is unset there.
TEST_F(UserDevModeTest, TheUsersCopyOfTheQueuesDevModeKeepsNoPin) {
  cfgtest::DevModeImage withPin([](JXBlock& b) {
    b.SetU32(kPinRequired, 1);
    b.SetI32(JXOffset::Pin, 4711);
  });
  PRINTER_INFO_8W info{withPin.get()};
  ASSERT_TRUE(SetPrinterW(printer_, 8, reinterpret_cast<BYTE*>(&info), 0));
  SetDword(u"UpdatingDevMode", 1);
  GiveUserAKey();
  cfgtest::DevModeImage in;
  EXPECT_EQ(Call(in.get(), false), 1);
  std::vector<BYTE> stored = UserDevMode();
  ASSERT_EQ(stored.size(), withPin.bytes().size());
  // The public part and the core's bytes are the queue's.
  EXPECT_TRUE(std::equal(stored.begin(), stored.end() - kJXStoredSize, withPin.bytes().begin()));
  DevModeZLIB zlib;
  int ok = 0;
  DWORD size = 0;
  BYTE* block = zlib.UnpackPrivateDevMode(stored.data() + stored.size() - kJXStoredSize, &ok, &size, kJXStoredSize);
  ASSERT_TRUE(block && ok);
  std::vector<BYTE> expected = withPin.Block();
  ASSERT_EQ(size, expected.size());
  JXBlock(expected.data(), expected.size()).SetI32(JXOffset::Pin, -1);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), block)) << "only the PIN is unset";
  EXPECT_EQ(JXConstBlock(block, size).I32(JXOffset::Pin), -1);
  EXPECT_EQ(JXConstBlock(block, size).U32(kPinRequired), 1u);
}

}  // namespace
