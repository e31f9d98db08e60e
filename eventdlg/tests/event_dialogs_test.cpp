// The document-event module as its callers reach it: the exports loaded
// from the module, run in this process with a scripted user, and the same
// dialogs through the user's session (a session agent of this process that
// loads the module the request names and runs its entry point).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bidi/async_ui_request.h"
#include "eventdlg/event_dialogs.h"
#include "foundation/display_dialog_request.h"
#include "foundation/macro_popup.h"
#include "platform/handles.h"
#include "platform/identity.h"
#include "platform/registry_admin.h"
#include "platform/session_agent.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "platform/user_test.h"
#include "test_queue.h"
#include "test_root.h"
#include "ui_test.h"
#include "win32/windows.h"

extern char** environ;

namespace event_dialogs_test {

using BDisplay = int (*)(DisplayDialogRequest, int, HMODULE);
using BJobStorage = int (*)(JobStorageDialogRequest);
using IShowWarning = int (*)(HANDLE, PopupRecordBlock, HMODULE);
using Entry = LPWSTR(WINAPI*)(PVOID);

void Put(BYTE* b, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + size_t(k)] = BYTE(v >> (8 * k));
}
void PutText(BYTE* b, size_t at, const std::u16string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    b[at + 2 * i] = BYTE(text[i]);
    b[at + 2 * i + 1] = BYTE(text[i] >> 8);
  }
}
std::vector<BYTE> Utf16(const std::u16string& text) {
  std::vector<BYTE> b(2 * (text.size() + 1), 0);
  PutText(b.data(), 0, text);
  return b;
}
std::u16string Text(HWND w) {
  char16_t text[1100] = {};
  GetWindowTextW(w, text, 1100);
  return text;
}

// What the dialog showed when it came up: each control's text and whether
// it is visible, and the dialog's window height.
struct Shown {
  std::map<int, std::u16string> texts;
  std::map<int, bool> visible;
  std::u16string title;
  LONG height = 0;
};

class EventDialogsTest : public tovtest::UiTest {
 protected:
  void SetUp() override {
    module_ = LoadLibraryW(u"tovevent.dll");
    ASSERT_NE(module_, nullptr);
    platform::SetModalDialogHook([this](HWND d) {
      Shown s;
      s.title = Text(d);
      for (int id : {1, 2, 285, 475, 1001, 1002, 1003, 1004, 1014, 1015, 1016, 1017, 1024, 1025, 1026, 1033}) {
        if (HWND c = GetDlgItem(d, id)) {
          s.texts[id] = Text(c);
          s.visible[id] = IsWindowVisible(c) != FALSE;
        }
      }
      RECT r{};
      GetWindowRect(d, &r);
      s.height = r.bottom - r.top;
      std::lock_guard<std::mutex> lock(mutex_);
      shown_.push_back(s);
    });
  }
  void TearDown() override {
    platform::SetModalDialogHook(nullptr);
    // The module's own dialog threads may still be closing their windows.
    tovtest::WaitForNoWindows();
    tovtest::UiTest::TearDown();
    if (module_) FreeLibrary(module_);
  }
  template <typename F>
  F Export(const char* name) {
    return reinterpret_cast<F>(GetProcAddress(module_, name));
  }
  Shown LastShown() {
    std::lock_guard<std::mutex> lock(mutex_);
    return shown_.empty() ? Shown{} : shown_.back();
  }

  tovtest::TempRoot root_;
  HMODULE module_ = nullptr;
  std::mutex mutex_;
  std::vector<Shown> shown_;
};

DisplayDialogRequest DuplexRequest(uint32_t inCaller, uint32_t wait, uint32_t step3, uint32_t prompt = 0) {
  DisplayDialogRequest r;
  for (int i = 0; i < 6; ++i) r.SetCallerField(i, uint32_t(100 + i));
  r.SetU32(eventdlg::ManualDuplex::Step3Text, step3);
  r.SetU32(eventdlg::ManualDuplex::InCaller, inCaller);
  r.SetU32(eventdlg::ManualDuplex::PrinterPrompt, prompt);
  r.SetU32(eventdlg::ManualDuplex::Wait, wait);
  return r;
}

TEST_F(EventDialogsTest, ManualDuplexInTheCallersThreadClosesOnlyThroughItsButton) {
  // Esc and the close box come first; only the button ends the dialog.
  Script("dialog module=tovevent id=101 : click IDCANCEL; close; click IDOK\n");
  auto show = Export<BDisplay>("BDisplayDialog");
  ASSERT_NE(show, nullptr);
  EXPECT_EQ(show(DuplexRequest(1, 0, eventdlg::ManualDuplex::kCombinedStep3), 0, module_), 0);
  const auto ended = tovtest::EndedDialogs(101, 1);
  ASSERT_EQ(ended.size(), 1u) << platform::ui::JournalText();
  EXPECT_EQ(ended[0].answer, IDOK);
  const Shown s = LastShown();
  EXPECT_EQ(s.title, u"Print on Both Sides Instructions");
  EXPECT_EQ(s.texts.at(1), u"C&ontinue");
  EXPECT_EQ(s.texts.at(1001).substr(0, 46), u"The odd-numbered pages of your document are pr");
  // In the caller's thread the step-3 id is shown as it is, even 3140.
  EXPECT_EQ(s.texts.at(1004), u"If printing does not automatically continue, press the Go or Check button.");
  EXPECT_EQ(s.texts.at(1002).substr(0, 34), u"Without changing the orientation, ");
}

TEST_F(EventDialogsTest, ManualDuplexOnItsOwnThread) {
  // Waiting: the call returns after the dialog; not waiting: as soon as the
  // thread has its copy (the dialog ends later).
  for (uint32_t wait : {1u, 0u}) {
    SCOPED_TRACE(wait);
    platform::ui::ClearJournal();
    Script("dialog module=tovevent id=101 : click IDOK\n");
    auto show = Export<BDisplay>("BDisplayDialog");
    EXPECT_EQ(show(DuplexRequest(0, wait, eventdlg::ManualDuplex::kCombinedStep3, 1), 0, module_), 1);
    ASSERT_EQ(tovtest::EndedDialogs(101, 1).size(), 1u) << platform::ui::JournalText();
    const Shown s = LastShown();
    EXPECT_EQ(s.texts.at(1), u"&OK");
    EXPECT_EQ(s.texts.at(1004),
              u"Insert the stack into the IN tray with the top of the pages toward the device, as shown.\n"
              u"Press the Go or Select button to continue printing.");
    EXPECT_EQ(s.texts.at(1001).substr(0, 52), u"After the even-numbered pages have printed, a messag");
  }
}

// Two callers at once, each waiting for its own dialog: neither is let go
// before a dialog ended, and both dialogs end.
TEST_F(EventDialogsTest, TwoOwnThreadRequestsAtOnceEachWaitForTheirDialog) {
  platform::ui::ClearJournal();
  Script("dialog module=tovevent id=101 times=2 : waitthread 300; click IDOK\n");
  auto show = Export<BDisplay>("BDisplayDialog");
  ASSERT_NE(show, nullptr);
  std::atomic<int> returned{0};
  std::atomic<int> early{0};
  auto caller = [&] {
    const int answer = show(DuplexRequest(0, 1, eventdlg::ManualDuplex::kCombinedStep3, 1), 0, module_);
    if (answer != 1) early += 100;
    const int before = ++returned;
    // The n-th caller to return saw at least n dialogs end.
    size_t ended = 0;
    for (const auto& e : platform::ui::Journal())
      if (e.kind == platform::ui::Kind::Dialog && e.id == 101) ++ended;
    if (ended < size_t(before)) ++early;
  };
  std::thread first(caller);
  Sleep(50);
  std::thread second(caller);
  first.join();
  second.join();
  EXPECT_EQ(returned.load(), 2);
  EXPECT_EQ(early.load(), 0) << platform::ui::JournalText();
  EXPECT_EQ(tovtest::EndedDialogs(101, 2).size(), 2u) << platform::ui::JournalText();
}

TEST_F(EventDialogsTest, ManualDuplexRequestIsTheTextTheRecordAndTwentyZeros) {
  const DisplayDialogRequest r = DuplexRequest(1, 0, 7);
  const std::u16string text =
      u"<?xml version=\"1.0\" ?>\n"
      u"<asyncPrintUIRequest xmlns=\"http://schemas.microsoft.com/windows/2005/03/printing/asyncui\">\n"
      u"<v1>\n<requestOpen>\n"
      u"<customData dll=\"TOVEVENT.DLL\" entrypoint=\"EvtDlgAsyncUIEntryPointManualDuplexModal\" bidi=\"true\" />\n"
      u"</requestOpen>\n</v1>\n</asyncPrintUIRequest>\n";
  std::vector<BYTE> expected = Utf16(text);
  expected.insert(expected.end(), r.bytes, r.bytes + 1580);
  expected.resize(expected.size() + 20, 0);
  const std::vector<BYTE> built = eventdlg::BuildManualDuplexRequest(r.bytes, true);
  EXPECT_EQ(built.size(), 2 * (text.size() + 1) + 1600);
  EXPECT_EQ(built, expected);
  const std::vector<BYTE> modeless = eventdlg::BuildManualDuplexRequest(r.bytes, false);
  const std::string xml = platform::ToUtf8(std::u16string(reinterpret_cast<const char16_t*>(modeless.data())));
  EXPECT_NE(xml.find("entrypoint=\"EvtDlgAsyncUIEntryPointManualDuplexModeless\""), std::string::npos);
  const std::string file = root_.path() + "/request.xml";
  FILE* out = std::fopen(file.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  std::fwrite(xml.data(), 1, xml.size(), out);
  std::fclose(out);
  EXPECT_EQ(tovtest::RunShell("xmllint --noout '" + file + "'"), 0);
}

TEST(JobStorageName, NumberingAddsTheRangeWithinTwentyFourCharacters) {
  struct Case {
    std::u16string name;
    uint32_t first, second;
    std::u16string shown;
  } cases[] = {
      {u"Report", 1, 1, u"Report(1-99)"},
      {u"Report", 1, 0, u"Report"},
      {u"Report", 0, 1, u"Report"},
      {u"ABCDEFGHIJKLMNOP", 1, 1, u"ABCDEFGHIJKLMNOP(1-99)"},
  };
  for (const Case& c : cases) {
    std::vector<BYTE> r(eventdlg::JobStorage::kSize, 0);
    PutText(r.data(), eventdlg::JobStorage::JobName, c.name);
    Put(r.data(), eventdlg::JobStorage::Numbering1, c.first);
    Put(r.data(), eventdlg::JobStorage::Numbering2, c.second);
    EXPECT_EQ(eventdlg::JobStorageShownJobName(r.data()), c.shown);
  }
  // The field holds at most 16 characters and a terminator, so name and
  // range together never pass 24; a longer record is still cut there.
  std::vector<BYTE> r(eventdlg::JobStorage::kSize, 0);
  PutText(r.data(), eventdlg::JobStorage::JobName, u"ABCDEFGHIJKLMNOPQ");
  Put(r.data(), eventdlg::JobStorage::Numbering1, 1);
  Put(r.data(), eventdlg::JobStorage::Numbering2, 1);
  EXPECT_EQ(eventdlg::JobStorageShownJobName(r.data()).size(), 23u);
}

std::vector<BYTE> ShownValue(const std::u16string& subKey) {
  HKEY key = nullptr;
  std::vector<BYTE> value;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, (u"Software\\Morvane-Tessaly\\" + subKey).c_str(), 0, KEY_READ, &key) !=
      ERROR_SUCCESS)
    return value;
  BYTE data[16] = {};
  DWORD type = 0, size = sizeof data;
  if (RegQueryValueExW(key, u"ShowJobStorageDlg", nullptr, &type, data, &size) == ERROR_SUCCESS && type == REG_BINARY)
    value.assign(data, data + size);
  RegCloseKey(key);
  return value;
}

TEST_F(EventDialogsTest, JobStorageDialogRunsOnItsOwnThreadAndKeepsTheChoice) {
  struct Case {
    const char* script;
    std::vector<BYTE> stored;
  } cases[] = {
      {"dialog module=tovevent id=102 : check 1017 1; click IDOK\n", {0}},
      {"dialog module=tovevent id=102 : click IDOK\n", {1}},
      {"dialog module=tovevent id=102 : check 1017 1; close\n", {}},  // the close box writes nothing
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    platform::ui::ClearJournal();
    Script(c.script);
    const std::u16string subKey = u"{GUID-" + platform::FromUtf8(std::to_string(n++)) + u"}";
    JobStorageDialogRequest r;
    r.SetText(JobStorageDialogRequest::kUserName, 17, u"ana");
    r.SetText(JobStorageDialogRequest::kJobName, 17, u"Quarterly");
    r.SetText(JobStorageDialogRequest::kPrinterName, 256, u"Office");
    r.SetText(JobStorageDialogRequest::kPortName, 256, u"FILE:");
    r.SetText(JobStorageDialogRequest::kRestrictedGuid, 39, subKey);
    r.SetU32(JobStorageDialogRequest::kReplace, 1);
    r.SetU32(JobStorageDialogRequest::kReplaceAgain, 1);
    EXPECT_EQ(Export<BJobStorage>("BJobStorageDialog")(r), 1);
    ASSERT_EQ(tovtest::EndedDialogs(102, 1).size(), 1u) << platform::ui::JournalText();
    const Shown s = LastShown();
    EXPECT_EQ(s.title, u"Job Storage Identification");
    EXPECT_EQ(s.texts.at(1025), u"ana");
    EXPECT_EQ(s.texts.at(1026), u"Quarterly(1-99)");
    EXPECT_EQ(s.texts.at(1014), u"Office");
    EXPECT_EQ(s.texts.at(1024), u"This print Job will be stored at:");
    // The value is written before the dialog ends, on the dialog's thread.
    EXPECT_EQ(ShownValue(subKey), c.stored);
  }
}

PopupRecordBlock WarningRecord(uint32_t show, uint32_t ok, uint32_t cancel, uint32_t third,
                               const std::u16string& message, uint32_t checkbox = 0) {
  PopupRecordBlock b{};
  Put(b.bytes, eventdlg::Warning::Show, show);
  Put(b.bytes, eventdlg::Warning::OkId, ok);
  Put(b.bytes, eventdlg::Warning::CancelId, cancel);
  Put(b.bytes, eventdlg::Warning::ThirdButtonId, third);
  Put(b.bytes, eventdlg::Warning::CheckBox, checkbox);
  PutText(b.bytes, eventdlg::Warning::Message, message);
  return b;
}

// The system's version for one test: 5.1, given back at the end.
class OlderSystem {
 public:
  OlderSystem() {
    saved_.dwOSVersionInfoSize = sizeof saved_;
    GetVersionExW(&saved_);
    platform::SetWindowsVersion(5, 1, 2600);
  }
  ~OlderSystem() { platform::SetWindowsVersion(saved_.dwMajorVersion, saved_.dwMinorVersion, saved_.dwBuildNumber); }

 private:
  OSVERSIONINFOW saved_{};
};

TEST_F(EventDialogsTest, WarningInProcessShowsTheButtonsItNamesAndGrowsForALongMessage) {
  // Below version 6 the warning is shown in the caller's process. The
  // version is set for this test alone: the system keeps the first version
  // it was asked for, so the environment would not reach it after another
  // test.
  OlderSystem older;
  auto show = Export<IShowWarning>("IShowWarningDialog");
  ASSERT_NE(show, nullptr);
  Script("dialog module=tovevent id=261 times=* : click 285\n");
  EXPECT_EQ(show(nullptr, WarningRecord(1, 0, 0, 7, u"Short."), module_), 285);
  Shown only285 = LastShown();
  EXPECT_FALSE(only285.visible.at(1));
  EXPECT_FALSE(only285.visible.at(2));
  EXPECT_TRUE(only285.visible.at(285));
  EXPECT_FALSE(only285.visible.at(475));
  EXPECT_EQ(only285.texts.at(1033), u"Short.");

  Script("dialog module=tovevent id=261 times=* : click IDOK\n");
  EXPECT_EQ(show(nullptr, WarningRecord(1, 5, 6, 0, std::u16string(150, u'x'), 1), module_), IDOK);
  const Shown at150 = LastShown();
  EXPECT_TRUE(at150.visible.at(1));
  EXPECT_TRUE(at150.visible.at(475));
  EXPECT_EQ(at150.texts.at(475), u"In the future, do not show this information.");
  EXPECT_EQ(show(nullptr, WarningRecord(1, 5, 6, 0, std::u16string(151, u'x')), module_), IDOK);
  EXPECT_EQ(LastShown().height, at150.height + 100);

  // Any other show flag shows nothing.
  const size_t before = platform::ui::Journal().size();
  EXPECT_EQ(show(nullptr, WarningRecord(2, 5, 6, 0, u"Hidden."), module_), 0);
  EXPECT_EQ(platform::ui::Journal().size(), before);
}

TEST_F(EventDialogsTest, WarningRequestIsTheFixedTextAndTheRecord) {
  const PopupRecordBlock record = WarningRecord(1, 5, 6, 7, u"Message");
  const std::u16string text =
      u"<?xml version=\"1.0\" ?>\n"
      u"<asyncPrintUIRequest xmlns=\"http://schemas.microsoft.com/windows/2005/03/printing/asyncui\">\n"
      u"<v1>\n<requestOpen>\n"
      u"<customData dll=\"tovsib20.dll\" entrypoint=\"EvtDlgAsyncUIEntryPointJobUI\" bidi=\"true\" />\n"
      u"</requestOpen>\n</v1>\n</asyncPrintUIRequest>\n";
  ASSERT_EQ(text.size(), 266u);
  std::vector<BYTE> expected = Utf16(text);
  expected.insert(expected.end(), record.bytes, record.bytes + 2612);
  expected.resize(3166, 0);
  EXPECT_EQ(eventdlg::BuildWarningRequest(record.bytes), expected);
}

TEST(WarningReply, TheReplyNamesTheButton) {
  EXPECT_EQ(eventdlg::WarningAnswerOfReply(u"<asyncPrintUIReply><CustomData>OK</CustomData></asyncPrintUIReply>"), 1);
  EXPECT_EQ(eventdlg::WarningAnswerOfReply(u"<CustomData>Cancel</CustomData>"), 2);
  EXPECT_EQ(eventdlg::WarningAnswerOfReply(u"<CustomData>285</CustomData>"), 285);
  EXPECT_EQ(eventdlg::WarningAnswerOfReply(u"<CustomData></CustomData>"), 0);
  EXPECT_EQ(eventdlg::WarningAnswerOfReply(u""), 0);
}

// The same dialogs from a process that asks the user's session: the agent
// of this process loads the module the request names and runs its entry.
class SessionDialogsTest : public EventDialogsTest {
 protected:
  void SetUp() override {
    EventDialogsTest::SetUp();
    ASSERT_TRUE(queue_.Install(tovtest::QueueSetup()));
    agent_ = std::make_unique<platform::SessionAgent>();
    ASSERT_TRUE(agent_->listening());
  }
  void TearDown() override {
    agent_.reset();
    queue_.Close();
    EventDialogsTest::TearDown();
  }
  tovtest::TestQueue queue_;
  std::unique_ptr<platform::SessionAgent> agent_;
};

TEST_F(SessionDialogsTest, ManualDuplexThroughTheSession) {
  auto show = Export<BDisplay>("BDisplayDialog");
  // Modal: the session's entry point always replies Cancel, which a
  // delivered request reports as 1.
  Script("dialog module=tovevent id=101 times=* : click IDOK\n");
  DisplayDialogRequest modal = DuplexRequest(1, 0, 7);
  modal.SetU32(DisplayDialogRequest::kPrinter, platform::HandleId(queue_.printer()));
  EXPECT_EQ(show(modal, 1, module_), 1);
  EXPECT_EQ(LastShown().texts.at(1), u"C&ontinue");
  // Modeless: the call does not wait for the session.
  DisplayDialogRequest modeless = DuplexRequest(0, 0, eventdlg::ManualDuplex::kCombinedStep3);
  modeless.SetU32(DisplayDialogRequest::kPrinter, platform::HandleId(queue_.printer()));
  EXPECT_EQ(show(modeless, 1, module_), 1);
  ASSERT_TRUE(agent_->WaitAnswered(2, 60000));
  ASSERT_EQ(tovtest::EndedDialogs(101, 2).size(), 2u) << platform::ui::JournalText();
  EXPECT_EQ(LastShown().texts.at(1), u"&OK");
  // Without a printer nothing is sent.
  EXPECT_EQ(show(DuplexRequest(1, 0, 7), 1, module_), 0);
}

TEST_F(SessionDialogsTest, WarningThroughTheSessionTellsTheButtonsApart) {
  auto show = Export<IShowWarning>("IShowWarningDialog");
  const struct {
    const char* click;
    int result;
  } cases[] = {{"IDOK", IDOK}, {"IDCANCEL", IDCANCEL}, {"285", 285}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.click);
    Script(std::string("dialog module=tovevent id=261 : click ") + c.click + "\n");
    EXPECT_EQ(show(queue_.printer(), WarningRecord(1, 5, 6, 7, u"Through the session."), module_), c.result);
    EXPECT_EQ(LastShown().texts.at(1033), u"Through the session.");
  }
}

// `tovhost session` as a process of its own over this test's system root,
// running as the same user: its trace (a line a request and its reply, each
// dialog's window tree as it comes up) arrives on one pipe, its UI journal
// (each dialog as it ends) on another. Waits are bounds for a hang only.
class SessionProcess {
 public:
  enum Stream { kTrace, kJournal };
  ~SessionProcess() { Stop(); }

  ::testing::AssertionResult Start(const std::string& root, const std::string& script) {
    int trace[2], journal[2];
    if (pipe2(trace, O_CLOEXEC) != 0 || pipe2(journal, O_CLOEXEC) != 0)
      return ::testing::AssertionFailure() << "no pipe";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, trace[1], 1);
    posix_spawn_file_actions_adddup2(&actions, journal[1], 3);
    const platform::UserIdentity user = platform::CurrentUser();
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      if (entry.rfind("ASAN_OPTIONS=", 0) != 0 && entry.rfind("TOV_USER", 0) != 0 && entry.rfind("TOV_WINVER=", 0) != 0)
        env.push_back(entry);
    }
    env.push_back("ASAN_OPTIONS=detect_leaks=0");
    env.push_back("TOV_USER=" + platform::ToUtf8(user.name));
    env.push_back("TOV_USER_DOMAIN=" + platform::ToUtf8(user.domain));
    env.push_back("TOV_USER_SID=" + platform::ToUtf8(user.sid));
    const std::string host = std::string(TOV_OUTPUT_DIR) + "/tovhost";
    std::vector<std::string> args = {host,         "--root",       root,          "session",
                                     "--ui-script", script,        "--ui-dump",   "/dev/stdout",
                                     "--ui-journal", "/dev/fd/3"};
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const int rc = posix_spawn(&pid_, host.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(trace[1]);
    close(journal[1]);
    fds_[kTrace] = trace[0];
    fds_[kJournal] = journal[0];
    if (rc != 0) {
      pid_ = -1;
      return ::testing::AssertionFailure() << "cannot start " << host;
    }
    return ::testing::AssertionSuccess();
  }

  // Reads until stream `s` holds `count` lines with `text` (or the bound passes).
  bool WaitFor(Stream s, const std::string& text, size_t count = 1) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (Count(s, text) < count) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !ReadSome(int(left.count()))) return false;
    }
    return true;
  }
  // Ends the session (SIGTERM) and reads both streams to their end; the
  // process's exit status, -1 when it did not end.
  int Stop() {
    if (pid_ <= 0) return -1;
    kill(pid_, SIGTERM);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (fds_[kTrace] >= 0 || fds_[kJournal] >= 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !ReadSome(int(left.count()))) break;
    }
    if (fds_[kTrace] >= 0 || fds_[kJournal] >= 0) kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    for (int& fd : fds_)
      if (fd >= 0) close(fd), fd = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  const std::string& text(Stream s) const { return text_[s]; }
  size_t Count(Stream s, const std::string& part) const {
    size_t n = 0;
    for (size_t at = text_[s].find(part); at != std::string::npos; at = text_[s].find(part, at + part.size())) ++n;
    return n;
  }

 private:
  // One poll of the open streams; false when none is open or the time passed.
  bool ReadSome(int ms) {
    pollfd p[2];
    int n = 0;
    int which[2];
    for (int s : {kTrace, kJournal})
      if (fds_[s] >= 0) p[n] = {fds_[s], POLLIN, 0}, which[n++] = s;
    if (n == 0 || poll(p, nfds_t(n), ms) <= 0) return false;
    for (int i = 0; i < n; ++i) {
      if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[4096];
      const ssize_t got = read(p[i].fd, buf, sizeof buf);
      if (got > 0) {
        text_[which[i]].append(buf, size_t(got));
      } else {
        close(fds_[which[i]]);
        fds_[which[i]] = -1;
      }
    }
    return true;
  }

  pid_t pid_ = -1;
  int fds_[2] = {-1, -1};
  std::string text_[2];
};

// The sender in this process, the session in another: what the session
// shows comes from the record that crossed, and the reply comes back.
class SessionProcessDialogsTest : public EventDialogsTest {
 protected:
  void SetUp() override {
    EventDialogsTest::SetUp();
    unsetenv("TOV_WINVER");  // the channel is the form from version 6 on
    ASSERT_TRUE(queue_.Install(tovtest::QueueSetup()));
  }
  void TearDown() override {
    session_.Stop();
    queue_.Close();
    EventDialogsTest::TearDown();
  }
  tovtest::TestQueue queue_;
  SessionProcess session_;
};

TEST_F(SessionProcessDialogsTest, TovhostSessionShowsTheRecordsAndRepliesToTheSender) {
  const std::string script = root_.path() + "/session.script";
  std::ofstream(script) << "# the person at the session's screen\n"
                           "dialog module=tovevent id=101 : click IDOK\n"
                           "dialog module=tovevent id=261 : click IDOK\n"
                           "dialog module=tovevent id=261 : click IDCANCEL\n"
                           "dialog module=tovevent id=261 : click 285\n"
                           "dialog module=tovevent id=102 : check 1017 1; click IDOK\n";
  ASSERT_TRUE(session_.Start(root_.path(), script));
  ASSERT_TRUE(session_.WaitFor(SessionProcess::kTrace, "listening")) << session_.text(SessionProcess::kTrace);

  // The modal instructions: the request names the module and entry point,
  // the record and 20 zero bytes follow; a delivered request answers 1.
  DisplayDialogRequest modal = DuplexRequest(1, 0, 7);
  modal.SetU32(DisplayDialogRequest::kPrinter, platform::HandleId(queue_.printer()));
  EXPECT_EQ(Export<BDisplay>("BDisplayDialog")(modal, 1, module_), 1);
  ASSERT_TRUE(session_.WaitFor(SessionProcess::kJournal, "dialog module=tovevent.dll id=101"))
      << session_.text(SessionProcess::kJournal);

  // The warnings: each button comes back as itself.
  const struct {
    const char16_t* message;
    int result;
  } warnings[] = {{u"Answered with OK.", IDOK}, {u"Answered with Cancel.", IDCANCEL}, {u"Answered with the third.", 285}};
  for (const auto& w : warnings) {
    SCOPED_TRACE(w.result);
    EXPECT_EQ(Export<IShowWarning>("IShowWarningDialog")(queue_.printer(), WarningRecord(1, 5, 6, 7, w.message), module_),
              w.result);
  }

  // Job storage: the session starts the dialog and replies at once.
  JobStorageDialogRequest storage;
  storage.SetText(JobStorageDialogRequest::kUserName, 17, u"ana");
  storage.SetText(JobStorageDialogRequest::kJobName, 17, u"Quarterly");
  storage.SetText(JobStorageDialogRequest::kPrinterName, 256, u"Office");
  storage.SetText(JobStorageDialogRequest::kRestrictedGuid, 39, u"{GUID-session}");
  storage.SetU32(JobStorageDialogRequest::kReplace, 1);
  storage.SetU32(JobStorageDialogRequest::kReplaceAgain, 1);
  std::vector<BYTE> request = Utf16(
      u"<?xml version=\"1.0\" ?>\n"
      u"<asyncPrintUIRequest xmlns=\"http://schemas.microsoft.com/windows/2005/03/printing/asyncui\">\n"
      u"<v1>\n<requestOpen>\n"
      u"<customData dll=\"TOVEVENT.DLL\" entrypoint=\"EvtDlgAsyncUIEntryPointJobStorage\" bidi=\"true\" />\n"
      u"</requestOpen>\n</v1>\n</asyncPrintUIRequest>\n");
  request.insert(request.end(), storage.bytes, storage.bytes + eventdlg::JobStorage::kSize);
  std::u16string reply;
  AsyncUIOutcome outcome = AsyncUIOutcome::NotSent;
  SendAsyncPrintUIRequest(u"Office", request.data(), DWORD(request.size()), 60000, &outcome, &reply);
  EXPECT_NE(reply.find(u"<CustomData>Cancel</CustomData>"), std::u16string::npos) << platform::ToUtf8(reply);
  ASSERT_TRUE(session_.WaitFor(SessionProcess::kJournal, "dialog module=tovevent.dll id=102"))
      << session_.text(SessionProcess::kJournal);
  EXPECT_EQ(session_.Stop(), 0);

  const std::string& trace = session_.text(SessionProcess::kTrace);
  const std::string& journal = session_.text(SessionProcess::kJournal);
  EXPECT_EQ(session_.Count(SessionProcess::kTrace,
                           "request customdata dll=TOVEVENT.DLL entrypoint=EvtDlgAsyncUIEntryPointManualDuplexModal "
                           "bytes=1600"),
            1u)
      << trace;
  EXPECT_EQ(session_.Count(SessionProcess::kTrace,
                           "request customdata dll=tovsib20.dll entrypoint=EvtDlgAsyncUIEntryPointJobUI bytes=2632"),
            3u)
      << trace;
  EXPECT_EQ(session_.Count(SessionProcess::kTrace,
                           "request customdata dll=TOVEVENT.DLL entrypoint=EvtDlgAsyncUIEntryPointJobStorage bytes=2712"),
            1u)
      << trace;
  // The replies name the buttons.
  for (const char* text : {"<CustomData>OK</CustomData>", "<CustomData>285</CustomData>"})
    EXPECT_EQ(session_.Count(SessionProcess::kTrace, text), 1u) << text << "\n" << trace;
  EXPECT_EQ(session_.Count(SessionProcess::kTrace, "<CustomData>Cancel</CustomData>"), 3u) << trace;
  // The dialogs showed the records' texts.
  for (const char* text : {"id=1 \"C&ontinue\"", "id=1033 \"Answered with OK.\"", "id=1033 \"Answered with Cancel.\"",
                           "id=1033 \"Answered with the third.\"", "id=1025 \"ana\"", "id=1026 \"Quarterly(1-99)\"",
                           "id=1014 \"Office\""})
    EXPECT_EQ(session_.Count(SessionProcess::kTrace, text), 1u) << text << "\n" << trace;
  // Each dialog ended as the script's person ended it.
  for (const char* text : {"id=101 caption=\"Print on Both Sides Instructions\" class=\"#32770\" answer=1 by=script",
                           "id=261 class=\"#32770\" answer=1 by=script",
                           "id=261 class=\"#32770\" answer=2 by=script",
                           "id=261 class=\"#32770\" answer=285 by=script",
                           "id=102 caption=\"Job Storage Identification\" class=\"#32770\" answer=1 by=script"})
    EXPECT_EQ(session_.Count(SessionProcess::kJournal, text), 1u) << text << "\n" << journal;

  // The ticked box left the one volatile byte: it is gone after a restart.
  EXPECT_EQ(ShownValue(u"{GUID-session}"), std::vector<BYTE>{0});
  platform::RebootSystemRoot();
  EXPECT_TRUE(ShownValue(u"{GUID-session}").empty());

  // The request text the warning sends is well-formed XML.
  const std::vector<BYTE> warning = eventdlg::BuildWarningRequest(WarningRecord(1, 5, 6, 7, u"x").bytes);
  const std::string xml = platform::ToUtf8(std::u16string(reinterpret_cast<const char16_t*>(warning.data())));
  const std::string file = root_.path() + "/warning.xml";
  std::ofstream(file, std::ios::binary) << xml;
  EXPECT_EQ(tovtest::RunShell("xmllint --noout '" + file + "'"), 0);
}

TEST_F(EventDialogsTest, EntryPointsRefuseDataShorterThanTheirRecord) {
  // The session hands a block of the data's own size: a record cut short is
  // never read past, and nothing is shown.
  for (const char* name : {"EvtDlgAsyncUIEntryPointJobStorage", "EvtDlgAsyncUIEntryPointManualDuplexModal",
                           "EvtDlgAsyncUIEntryPointManualDuplexModeless", "EvtDlgAsyncUIEntryPointJobUI",
                           "EvtDlgAsyncUIEntryPointPrintPreview"}) {
    SCOPED_TRACE(name);
    auto entry = Export<Entry>(name);
    ASSERT_NE(entry, nullptr);
    HLOCAL shortBlock = LocalAlloc(LPTR, 1000);
    LPWSTR reply = entry(shortBlock);
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(std::u16string(reply), u"Cancel");
    EXPECT_EQ(LocalSize(LocalHandle(reply)), 520u);
    LocalFree(reply);
    LocalFree(shortBlock);
  }
  EXPECT_TRUE(platform::ui::Journal().empty()) << platform::ui::JournalText();
}

TEST(PreviewPages, SetLinksFormOneChainAndTheLastKeepsZero) {
  std::vector<BYTE> pages(3 * 56, 0);
  Put(pages.data(), 44, 1);
  Put(pages.data() + 56, 44, 1);
  EXPECT_EQ(eventdlg::LinkPreviewPages(pages.data(), 3), 3u);
  std::vector<BYTE> claimsMore(2 * 56, 0);
  Put(claimsMore.data(), 44, 1);
  Put(claimsMore.data() + 56, 44, 1);  // says another follows, but the count ends here
  EXPECT_EQ(eventdlg::LinkPreviewPages(claimsMore.data(), 2), 2u);
  EXPECT_EQ(claimsMore[56 + 44], 0);
  std::vector<BYTE> early(3 * 56, 0);
  EXPECT_EQ(eventdlg::LinkPreviewPages(early.data(), 3), 1u);
}

}  // namespace event_dialogs_test
