// Several processes on one system root: concurrent writers, and a writer
// killed in the middle of a change.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/store.h"
#include "test_root.h"
#include "win32/registry.h"

namespace registry_process_test {

namespace {

// Digits are ASCII, so widening each char gives valid UTF-16.
std::u16string Num(int i) {
  std::string s = std::to_string(i);
  return std::u16string(s.begin(), s.end());
}

// Gives the stored form of a REG_SZ: UTF-16 with the low byte first, plus a terminator of two zero
// bytes. "w0" becomes 77 00 30 00 00 00.
std::vector<BYTE> Wide(const std::u16string& s) {
  std::vector<BYTE> b;
  for (char16_t c : s) {
    b.push_back(static_cast<BYTE>(c & 0xFF));
    b.push_back(static_cast<BYTE>(c >> 8));
  }
  b.push_back(0);
  b.push_back(0);
  return b;
}

// Waits for a child and answers its exit code (-1 if it did not exit normally).
int Wait(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  // The exit code has a meaning only after a normal exit, so a child ended by a signal gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Both children write to the same key, but under names that carry the writer's number. No write
// replaces another, and any missing value is a lost update.
TEST(RegistryProcesses, TwoWritersOnOneKeyLoseNothing) {
  tovtest::TempRoot root;
  HKEY h = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Tov\\Shared", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &h, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(h);
  // A connection must not cross a fork: each process opens its own.
  platform::store::CloseThreadConnection();
  constexpr int kPerWriter = 200;
  std::vector<pid_t> pids;
  for (int writer = 0; writer < 2; ++writer) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int failures = 0;
      HKEY k = nullptr;
      // The exit code is the child's only report: 2 if the key could not be opened, 1 if a write
      // failed, 0 if all went well.
      if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Tov\\Shared", 0, KEY_SET_VALUE, &k) != ERROR_SUCCESS)
        _exit(2);
      for (int i = 0; i < kPerWriter; ++i) {
        std::u16string name = u"w" + Num(writer) + u"_" + Num(i);
        auto data = Wide(name);
        if (RegSetValueExW(k, name.c_str(), 0, REG_SZ, data.data(), static_cast<DWORD>(data.size())) !=
            ERROR_SUCCESS)
          ++failures;
      }
      RegCloseKey(k);
      platform::store::CloseThreadConnection();
      // _exit skips destructors and exit handlers, so the child does not tear down its copy of the
      // parent's TempRoot or go on running tests.
      _exit(failures ? 1 : 0);
    }
    pids.push_back(pid);
  }
  for (pid_t pid : pids) EXPECT_EQ(Wait(pid), 0);

  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Tov\\Shared", 0, KEY_READ, &h), ERROR_SUCCESS);
  DWORD values = 0;
  ASSERT_EQ(RegQueryInfoKeyW(h, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                             nullptr, nullptr),
            ERROR_SUCCESS);
  // Two writers with 200 names each must leave 400 values.
  EXPECT_EQ(values, 2u * kPerWriter);
  for (int writer = 0; writer < 2; ++writer)
    for (int i = 0; i < kPerWriter; i += 37) {
      // A sample is enough for the contents: i takes 0, 37, 74, 111, 148 and 185, so six values
      // per writer are compared byte for byte.
      std::u16string name = u"w" + Num(writer) + u"_" + Num(i);
      std::vector<BYTE> buf(64);
      DWORD cb = 64;
      ASSERT_EQ(RegQueryValueExW(h, name.c_str(), nullptr, nullptr, buf.data(), &cb), ERROR_SUCCESS);
      buf.resize(cb);
      EXPECT_EQ(buf, Wide(name));
    }
  RegCloseKey(h);
  platform::store::CloseThreadConnection();
}

TEST(RegistryProcesses, RacingCreatorsMakeEachKeyOnce) {
  tovtest::TempRoot root;
  // Closed before the forks, so that each child opens a connection of its own.
  platform::store::CloseThreadConnection();
  constexpr int kKeys = 60;
  std::vector<pid_t> pids;
  for (int p = 0; p < 3; ++p) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int createdHere = 0;
      for (int i = 0; i < kKeys; ++i) {
        std::u16string path = u"Software\\Tov\\Race\\K" + Num(i);
        HKEY k = nullptr;
        DWORD disp = 0;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, &disp) !=
            ERROR_SUCCESS)
          _exit(255);
        // The disposition tells the process that made the key from those that merely opened it,
        // and only the maker counts it.
        if (disp == REG_CREATED_NEW_KEY) ++createdHere;
        RegCloseKey(k);
      }
      platform::store::CloseThreadConnection();
      // The count travels as the exit code, which holds 8 bits. At most 60 fits, and 255 stays
      // free to mark a failed call; the parent's upper bound catches it.
      _exit(createdHere);
    }
    pids.push_back(pid);
  }
  int created = 0;
  for (pid_t pid : pids) {
    int n = Wait(pid);
    EXPECT_GE(n, 0);
    EXPECT_LE(n, kKeys);
    created += n;
  }
  // The split between the processes may be anything, such as 20 + 25 + 15, but a sum above 60
  // would mean two of them both believed they had created the same key.
  EXPECT_EQ(created, kKeys);
  HKEY h = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Tov\\Race", 0, KEY_READ, &h), ERROR_SUCCESS);
  DWORD subKeys = 0;
  ASSERT_EQ(RegQueryInfoKeyW(h, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(subKeys, static_cast<DWORD>(kKeys));
  RegCloseKey(h);
  platform::store::CloseThreadConnection();
}

// The child changes an existing value, adds another and creates a subkey inside one open
// transaction, then is killed. The parent must find none of the three changes.
TEST(RegistryProcesses, KilledWriterLeavesTheOldValueWhole) {
  tovtest::TempRoot root;
  HKEY h = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Tov\\Crash", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h,
                            nullptr),
            ERROR_SUCCESS);
  // Old and new value differ in type, length and content: 3000 characters make 6002 bytes, the new
  // 5000 make 10002. A partly applied change would show in at least one of them.
  const std::vector<BYTE> oldValue = Wide(std::u16string(3000, u'o'));
  ASSERT_EQ(RegSetValueExW(h, u"Setting", 0, REG_SZ, oldValue.data(), static_cast<DWORD>(oldValue.size())),
            ERROR_SUCCESS);
  RegCloseKey(h);
  platform::store::CloseThreadConnection();

  // The pipe lets the parent wait until the changes have been made, so the kill does not depend on
  // timing.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(ready[0]);
    HKEY k = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Tov\\Crash", 0, KEY_ALL_ACCESS, &k) != ERROR_SUCCESS) _exit(2);
    // A change of several steps, held open when the process dies.
    platform::store::Transaction tx(platform::store::Db());
    if (!tx.ok()) _exit(3);
    std::vector<BYTE> newValue = Wide(std::u16string(5000, u'n'));
    RegSetValueExW(k, u"Setting", 0, REG_BINARY, newValue.data(), static_cast<DWORD>(newValue.size()));
    RegSetValueExW(k, u"Other", 0, REG_SZ, newValue.data(), 10);
    HKEY sub = nullptr;
    RegCreateKeyExW(k, u"HalfMade", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr);
    char c = 'r';
    // Sent after the last change and before the transaction ends, which is the moment the kill has
    // to hit.
    if (write(ready[1], &c, 1) != 1) _exit(4);
    // Keeps the child here until the kill, so tx never reaches its destructor and no code of the
    // child can finish or undo the change.
    for (;;) pause();
  }
  // With the parent's write end closed, a child that exits early makes the read return 0 and the
  // assertion fail, instead of blocking for ever.
  close(ready[1]);
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  close(ready[0]);
  kill(pid, SIGKILL);
  // Expects -1 because a killed process has no normal exit. It also makes sure the child is gone
  // before the store is read.
  EXPECT_EQ(Wait(pid), -1);

  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Tov\\Crash", 0, KEY_ALL_ACCESS, &h), ERROR_SUCCESS);
  DWORD type = 0, cb = 0;
  // Without a buffer the call only reports type and size, which then sizes the buffer for the real
  // read.
  ASSERT_EQ(RegQueryValueExW(h, u"Setting", nullptr, &type, nullptr, &cb), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  std::vector<BYTE> got(cb);
  ASSERT_EQ(RegQueryValueExW(h, u"Setting", nullptr, &type, got.data(), &cb), ERROR_SUCCESS);
  EXPECT_EQ(got, oldValue);
  EXPECT_EQ(RegQueryValueExW(h, u"Other", nullptr, nullptr, nullptr, &cb), ERROR_FILE_NOT_FOUND);
  HKEY sub = nullptr;
  EXPECT_EQ(RegOpenKeyExW(h, u"HalfMade", 0, KEY_READ, &sub), ERROR_FILE_NOT_FOUND);
  // The dead writer's lock is gone: the next change goes through.
  BYTE one[4] = {1, 0, 0, 0};
  EXPECT_EQ(RegSetValueExW(h, u"After", 0, REG_DWORD, one, 4), ERROR_SUCCESS);
  RegCloseKey(h);
  platform::store::CloseThreadConnection();
}

}  // namespace

}  // namespace registry_process_test
