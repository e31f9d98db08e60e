// The headless desktop around the dialogs: the order of the messages a
// scripted person causes, timers on the virtual clock, messages between
// threads, queue-aware waits, WM_QUIT in nested modal loops, event hooks,
// message boxes as dialogs, properties and the UI journal.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "../testmodules/restestuser/restestuser_ids.h"
#include "platform/clock.h"
#include "platform/ui.h"
#include "platform/user_test.h"
#include "test_root.h"
#include "ui_test.h"
#include "win32/windows.h"

namespace user_desktop_test {

namespace {

// One WM_COMMAND as the dialog procedure saw it: the control id from the low word of wParam and
// the notification code from the high word. The comparison lets InOrder match recorded notes
// against an expected list.
struct Note {
  int id;
  int code;
  bool operator==(const Note& o) const { return id == o.id && code == o.code; }
};

std::vector<Note> g_notes;
// Off until WM_INITDIALOG has filled the combo box, so nothing that the setup itself causes gets
// into g_notes. It then stays on, which is why SetUp and the loop over the order cases switch it
// off again before another dialog.
bool g_recording = false;

// Fills the paper list, records each command and ends the dialog on OK or Cancel. OK returns 100
// plus the selected index. The combo box sorts its entries to A4, Legal, Letter, so an untouched
// dialog gives 100 and a pick of "Legal" gives 101, although "Legal" was added last.
INT_PTR CALLBACK RecordingProc(HWND dlg, UINT m, WPARAM wp, LPARAM) {
  switch (m) {
    case WM_INITDIALOG: {
      HWND choice = GetDlgItem(dlg, IDC_CHOICE);
      for (const char16_t* s : {u"Letter", u"A4", u"Legal"}) SendMessageW(choice, CB_ADDSTRING, 0, (LPARAM)s);
      // Index 0 counts in the sorted list, so this selects A4 and not "Letter", which was added
      // first.
      SendMessageW(choice, CB_SETCURSEL, 0, 0);
      g_recording = true;
      return TRUE;
    }
    case WM_COMMAND:
      if (g_recording) g_notes.push_back({LOWORD(wp), HIWORD(wp)});
      if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL) {
        EndDialog(dlg, LOWORD(wp) == IDOK ? 100 + SendDlgItemMessageW(dlg, IDC_CHOICE, CB_GETCURSEL, 0, 0) : IDCANCEL);
        return TRUE;
      }
      return FALSE;
    default: return FALSE;
  }
}

// True when want appears in got in this order (other notes may come between).
bool InOrder(const std::vector<Note>& got, const std::vector<Note>& want) {
  // at is the number of wanted notes matched so far, and a note of got can satisfy only one of
  // them. Taking the earliest match is enough for a subsequence test. With wanted A, B the notes
  // A, X, B pass and B, A fail, because at stops at 1. An empty want is met at once.
  size_t at = 0;
  for (auto& n : got)
    if (at < want.size() && n == want[at]) ++at;
  return at == want.size();
}

std::string Show(const std::vector<Note>& notes) {
  std::string s;
  for (auto& n : notes) s += "(" + std::to_string(n.id) + "," + std::to_string(n.code) + ") ";
  return s;
}

class UserDesktop : public tovtest::UiTest {
 protected:
  void SetUp() override {
    module_ = LoadLibraryW(u"restestuser.dll");
    ASSERT_NE(module_, nullptr);
    g_notes.clear();
    g_recording = false;
  }
  // This also runs when the ASSERT in SetUp has failed, so the module handle may still be null
  // here.
  void TearDown() override {
    if (module_) FreeLibrary(module_);
    tovtest::UiTest::TearDown();
  }
  // Runs the dialog without an owner on the calling thread and blocks until its modal loop ends. A
  // script, hook or worker thread must therefore be set up before the call.
  INT_PTR Chooser() { return DialogBoxParamW(module_, MAKEINTRESOURCEW(IDD_CHOOSER), nullptr, RecordingProc, 0); }
  tovtest::TempRoot root_;
  HMODULE module_ = nullptr;
};

// One script with the value the dialog should return and the notes it should cause. The notes need
// only occur in this order, so a case lists just the ones that matter to it.
struct OrderCase {
  const char* name;
  const char* script;
  INT_PTR result;
  std::vector<Note> order;
};

TEST_F(UserDesktop, AScriptedPersonCausesTheMessagesInTheirOrder) {
  const OrderCase cases[] = {
      {"click after typing: the edit loses the focus before the click arrives",
       "dialog module=restestuser id=201 : type 1012 \"ab\"; click IDOK",
       100,
       {{IDC_NOTE, EN_SETFOCUS}, {IDC_NOTE, EN_CHANGE}, {IDC_NOTE, EN_CHANGE}, {IDC_NOTE, EN_KILLFOCUS}, {IDOK, BN_CLICKED}}},
      {"a pick in the list, then Enter presses the default button",
       "dialog module=restestuser.dll id=201 : select 1010 \"Legal\"; key 1010 RETURN",
       101,
       {{IDC_CHOICE, CBN_SELCHANGE}, {IDOK, BN_CLICKED}}},
      {"Escape cancels", "dialog id=201 : key 1012 ESCAPE", IDCANCEL, {{IDCANCEL, BN_CLICKED}}},
      {"Tab moves the focus on to the next tab stop",
       "dialog id=201 : key 1010 TAB; key 1011 SPACE; click IDOK",
       100,
       {{IDC_CHOICE, CBN_KILLFOCUS}, {IDC_KEEP, BN_CLICKED}, {IDOK, BN_CLICKED}}},
      {"a check box is clicked until it shows the state", "dialog caption=\"Choose\" : check 1011 1; click 1",
       100,
       {{IDC_KEEP, BN_CLICKED}, {IDOK, BN_CLICKED}}},
  };
  // The cases share the global notes and the journal. Both are emptied for each round, since
  // otherwise the notes of one case could satisfy the next and the journal would hold more than
  // the one entry expected.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_notes.clear();
    g_recording = false;
    Script(c.script);
    EXPECT_EQ(Chooser(), c.result);
    EXPECT_TRUE(InOrder(g_notes, c.order)) << Show(g_notes);
    auto journal = platform::ui::Journal();
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].by, "script");
    EXPECT_EQ(journal[0].id, IDD_CHOOSER);
    EXPECT_EQ(journal[0].caption, u"Choose");
    platform::ui::ClearJournal();
  }
}

TEST_F(UserDesktop, AWorkerPostsIntoTheModalDialogTheScriptWaitsOn) {
  Script("dialog id=201 : waitthread 5000");
  std::thread worker;
  std::atomic<HWND> dialog{nullptr};
  // The hook receives the dialog's handle while Chooser is still blocked, which is the only chance
  // to start a thread that knows it. The thread copies dlg, because the hook's parameter is gone
  // once the hook returns.
  auto hook = [&](HWND dlg) {
    dialog = dlg;
    worker = std::thread([dlg] {
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      // Posted and not sent, so the command waits in the dialog thread's queue and RecordingProc
      // handles it there, inside the modal loop. The delay gives the script time to reach its
      // waitthread action first.
      PostMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
  };
  platform::SetModalDialogHook(hook);
  EXPECT_EQ(Chooser(), 100);
  // The hook refers to local variables of this test, so it has to be taken out before they go. The
  // join comes after the dialog has ended, when the worker has nothing left to wait for.
  platform::SetModalDialogHook(nullptr);
  worker.join();
  EXPECT_TRUE(InOrder(g_notes, {{IDOK, BN_CLICKED}}));
}

// A worker of the dialog's gives it entries and texts once the script is
// waiting (the loop's first idle), one SendMessage at a time, as a search
// thread delivers its results; the script waits for one of them and dumps.
TEST_F(UserDesktop, AScriptWaitsUntilAControlShowsATextAWorkerGivesIt) {
  struct Case {
    const char* name;
    const char* script;
    std::vector<const char16_t*> entries;  // added to the paper list, in this order
    const char16_t* note;                  // the edit's text afterwards; null: left alone
    bool virtualTime;
    const char* shown;    // in the dump taken after the wait; null: no dump
    const char* refused;  // the journal's note; null: none
  } cases[] = {
      {"the last of several entries", "dialog id=201 : waitfor 1010 \"Tabloid\"; dump; click IDOK",
       {u"B5", u"Executive", u"Tabloid"}, nullptr, false, "Tabloid", nullptr},
      {"a part of an edit's text", "dialog id=201 : waitfor 1012 \"3 printers\"; dump; click IDOK",
       {u"B5"}, u"Found 3 printers", false, "Found 3 printers", nullptr},
      {"in virtual time the bound still waits for the worker",
       "dialog id=201 : waitfor 1010 \"Tabloid\" 60000; dump; click IDOK",
       {u"B5", u"Tabloid"}, nullptr, true, "Tabloid", nullptr},
      {"an entry there from the start", "dialog id=201 : waitfor 1010 \"A4\"; dump; click IDOK",
       {}, nullptr, false, "A4", nullptr},
      {"an entry that never comes ends at the bound", "dialog id=201 : waitfor 1010 \"Tabloid\" 30; click IDOK",
       {u"B5"}, nullptr, false, nullptr, "waitfor 1010: \"Tabloid\" did not show in 30 ms"},
      {"no such control", "dialog id=201 : waitfor 1099 \"A4\" 30; click IDOK",
       {}, nullptr, false, nullptr, "waitfor 1099: \"A4\" did not show in 30 ms"},
  };
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case gets a directory of its own (dumps1, dumps2 and so on), so the search below can't
    // find a text that an earlier case dumped.
    const std::filesystem::path dumps = root_.path() + "/dumps" + std::to_string(++run);
    std::filesystem::create_directories(dumps);
    platform::ui::SetDumpDirectory(dumps.string());
    Script(c.script);
    platform::clock::UseVirtualTime(c.virtualTime);
    // A manual-reset event stays signalled once set. The worker gets through whether it starts
    // waiting before or after the first idle, and the repeated SetEvent calls of later idles
    // change nothing.
    HANDLE idle = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const int token = platform::ui::AddIdleStep([idle](HWND) { SetEvent(idle); });
    std::thread worker;
    platform::SetModalDialogHook([&](HWND dlg) {
      worker = std::thread([&c, dlg, idle] {
        // Set at the first idle, or once the dialog has ended without one
        // (a timed wait would end at once in virtual time).
        WaitForSingleObject(idle, INFINITE);
        // Each SendMessageW returns only after the dialog's thread has handled it, so the entries
        // arrive one by one in the listed order. The waiting script must keep handling sent
        // messages, or this thread would hang here.
        for (const char16_t* entry : c.entries)
          SendMessageW(GetDlgItem(dlg, IDC_CHOICE), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
        if (c.note) SendMessageW(GetDlgItem(dlg, IDC_NOTE), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(c.note));
      });
    });
    EXPECT_EQ(Chooser(), 100);
    platform::SetModalDialogHook(nullptr);
    // Without this, a dialog that ended before any idle would leave the worker in its unlimited
    // wait and the join would never return. The event may be closed only after the join and after
    // the idle step is removed, since both use the handle.
    SetEvent(idle);
    if (worker.joinable()) worker.join();
    platform::ui::RemoveIdleStep(token);
    CloseHandle(idle);
    platform::clock::UseVirtualTime(false);
    platform::ui::SetDumpDirectory("");
    std::string dumped;
    // Only files with "-step" in their name are read, and the text of all of them is joined. Other
    // files in the directory don't count, so a case without a dump action expects an empty string.
    for (const auto& file : std::filesystem::directory_iterator(dumps))
      if (file.path().filename().string().find("-step") != std::string::npos) {
        std::ifstream in(file.path(), std::ios::binary);
        dumped.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      }
    if (c.shown) EXPECT_NE(dumped.find(c.shown), std::string::npos) << dumped;
    else EXPECT_EQ(dumped, "");
    const auto journal = platform::ui::Journal();
    ASSERT_EQ(journal.size(), 1u);
    if (c.refused) EXPECT_EQ(journal[0].notes, std::vector<std::string>{c.refused});
    else EXPECT_TRUE(journal[0].notes.empty()) << ::testing::PrintToString(journal[0].notes);
    platform::ui::ClearJournal();
  }
}

TEST_F(UserDesktop, AClickOnADisabledOrHiddenControlIsRefused) {
  // The hook changes the controls before the script acts on them. Each refused action leaves a
  // note in the journal and the script carries on, so the last click still reaches OK and the
  // result is 100.
  platform::SetModalDialogHook([](HWND dlg) {
    EnableWindow(GetDlgItem(dlg, IDC_KEEP), FALSE);
    ShowWindow(GetDlgItem(dlg, IDC_NOTE), SW_HIDE);
  });
  Script("dialog id=201 : click 1011; type 1012 \"x\"; click 1");
  EXPECT_EQ(Chooser(), 100);
  platform::SetModalDialogHook(nullptr);
  for (auto& n : g_notes) EXPECT_NE(n.id, IDC_KEEP);
  auto journal = platform::ui::Journal();
  ASSERT_EQ(journal.size(), 1u);
  ASSERT_EQ(journal[0].notes.size(), 2u);
  EXPECT_EQ(journal[0].notes[0], "refused click 1011: the control is disabled");
  EXPECT_EQ(journal[0].notes[1], "refused type 1012: the control is hidden");
}

TEST_F(UserDesktop, AnUnscriptedDialogIsCancelledJournaledAndFailsTheTest) {
  EXPECT_EQ(Chooser(), IDCANCEL);
  // The journal has to be read before ResetForTest is called further down, because that call hands
  // back the problems and leaves the journal empty.
  auto journal = platform::ui::Journal();
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_EQ(journal[0].by, "policy");
  EXPECT_EQ(journal[0].answer, IDCANCEL);
  EXPECT_NE(platform::ui::JournalLine(journal[0]).find("dialog module=restestuser.dll id=201 caption=\"Choose\""),
            std::string::npos)
      << platform::ui::JournalLine(journal[0]);
  // What the shared fixture reports at the end of such a test.
  auto problems = platform::ui::ResetForTest();
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].rfind("unscripted UI: dialog", 0), 0u) << problems[0];
  EXPECT_TRUE(platform::ui::Journal().empty());
}

TEST_F(UserDesktop, TheDefaultPolicyEndsADialogThroughItsDefaultButton) {
  // The two lines are separate statements: the first picks the default button as the answer in
  // place of Cancel, the second permits dialogs without a rule. The result is then 100, as OK with
  // the first entry selected gives, and not IDCANCEL.
  Script("policy default\nallow unscripted");
  EXPECT_EQ(Chooser(), 100);
  EXPECT_EQ(platform::ui::Journal().at(0).by, "policy");
}

TEST_F(UserDesktop, AWatchdogEndsARunawayLoopAndIdleStepsRunWhenTheQueueIsDry) {
  setenv("TOV_UI_WATCHDOG_MESSAGES", "50", 1);
  // Static because a dialog procedure made from a lambda can't capture anything. It keeps its
  // value between runs in one process, hence the assignment that follows.
  static int posted;
  posted = 0;
  auto runaway = [](HWND dlg, UINT m, WPARAM, LPARAM) -> INT_PTR {
    // Every message of its own makes the next one: the queue never runs dry.
    if (m == WM_INITDIALOG || m == WM_APP) PostMessageW(dlg, WM_APP, 0, ++posted);
    return FALSE;
  };
  std::vector<HWND> idle;
  int token = platform::ui::AddIdleStep([&](HWND modal) { idle.push_back(modal); });
  EXPECT_EQ(DialogBoxParamW(module_, MAKEINTRESOURCEW(IDD_PLAIN), nullptr, runaway, 0), IDCANCEL);
  unsetenv("TOV_UI_WATCHDOG_MESSAGES");
  EXPECT_TRUE(idle.empty());  // never idle
  // WM_INITDIALOG posts once and each WM_APP handled posts one more. With a limit of 50 the loop
  // ends after 51 messages, which gives at most 1 + 51 = 52 posts.
  EXPECT_LE(posted, 52);
  auto journal = platform::ui::Journal();
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_EQ(journal[0].by, "watchdog");
  ASSERT_EQ(journal[0].notes.size(), 1u);
  EXPECT_EQ(journal[0].notes[0].rfind("watchdog ended the loop after 51 messages", 0), 0u) << journal[0].notes[0];
  // This also clears the record of the runaway loop, so the second dialog starts with a clean
  // slate and the expected failure isn't reported again at the end of the test.
  EXPECT_EQ(platform::ui::ResetForTest().size(), 1u);  // a runaway loop fails its test

  // The counterpart to the runaway loop: during the wait the queue runs dry, so the idle step
  // registered above is called at last. The same step serves both dialogs and is removed before
  // the vector it refers to goes away.
  Script("dialog id=202 : wait 10; end 3");
  EXPECT_EQ(DialogBoxParamW(module_, MAKEINTRESOURCEW(IDD_PLAIN), nullptr, RecordingProc, 0), 3);
  platform::ui::RemoveIdleStep(token);
  ASSERT_GE(idle.size(), 2u);
  EXPECT_NE(idle[0], nullptr);
  EXPECT_EQ(idle[0], idle[1]);  // the modal window each time
}

TEST_F(UserDesktop, TheScriptsTextFormReportsTheLineOfAFault) {
  struct Bad {
    const char* text;
    const char* error;
  } cases[] = {
      {"dialog id=5 click 1", "line 1: a rule needs ':' before its actions"},
      {"# fine\nwindow : click 1", "line 2: a rule starts with dialog, msgbox, sheet, page, menu, picker or folder"},
      {"dialog : push 1", "line 1: unknown action 'push'"},
      {"dialog : click", "line 1: 'click' takes 1 argument(s)"},
      {"dialog : key 5 WHATEVER", "line 1: unknown key 'WHATEVER'"},
      {"dialog size=3 : close", "line 1: unknown key 'size'"},
      {"dialog : type 5 \"open", "line 1: unterminated quote"},
  };
  for (auto& c : cases) {
    std::string error;
    EXPECT_FALSE(platform::ui::UserScript::Parse(c.text, &error).has_value()) << c.text;
    EXPECT_EQ(error, c.error);
  }
  std::string error;
  // The semicolon inside the quotes must not separate actions. A count of * is stored as -1, and a
  // button name such as IDNO is turned into its number while parsing.
  auto ok = platform::ui::UserScript::Parse(
      "msgbox text~\"Replace; really?\" times=* : answer IDNO\nmenu id=300 : choose 40001", &error);
  ASSERT_TRUE(ok.has_value()) << error;
  ASSERT_EQ(ok->rules.size(), 2u);
  EXPECT_EQ(ok->rules[0].textPart, u"Replace; really?");
  EXPECT_EQ(ok->rules[0].times, -1);
  EXPECT_EQ(ok->rules[0].actions.at(0).number, IDNO);
  EXPECT_EQ(ok->rules[1].kind, platform::ui::Kind::Menu);
}

// ---- Timers and the virtual clock ----

struct Tick {
  UINT_PTR id;
  uint64_t at;
};
// Points to the running test's list, or is null when ticks should be ignored. The test sets it
// back to null before its local vector ends, as both timer procedures write through it.
std::vector<Tick>* g_ticks = nullptr;
uint64_t g_start = 0;

LRESULT CALLBACK TimerWindowProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_TIMER && g_ticks) g_ticks->push_back({wp, platform::clock::NowMs() - g_start});
  return DefWindowProcW(h, m, wp, lp);
}

// Records the fixed id 999, because a timer without a window gets an id chosen by the system that
// the expected list could not name in advance.
void CALLBACK ThreadTimerProc(HWND, UINT, UINT_PTR, DWORD) {
  if (g_ticks) g_ticks->push_back({999, platform::clock::NowMs() - g_start});
}

// The window belongs to the thread that calls this, and its messages are handled there. A class
// name can be registered only once, and a second attempt leaves the first procedure in place, so a
// name must not be reused with another procedure.
HWND MakeWindow(WNDPROC proc, const char16_t* cls) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = proc;
  wc.lpszClassName = cls;
  RegisterClassExW(&wc);
  return CreateWindowExW(0, cls, u"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

// Switches the virtual clock on for a scope and restores the previous setting at its end, also
// when an ASSERT returns early from the test.
class VirtualTime {
 public:
  VirtualTime() : was_(platform::clock::IsVirtualTime()) { platform::clock::UseVirtualTime(true); }
  ~VirtualTime() { platform::clock::UseVirtualTime(was_); }

 private:
  bool was_;
};

TEST_F(UserDesktop, TimersFireInOrderOnTheVirtualClockAtNoRealCost) {
  VirtualTime virt;
  HWND w = MakeWindow(TimerWindowProc, u"TovTimerWindow");
  std::vector<Tick> ticks;
  g_ticks = &ticks;
  g_start = platform::clock::NowMs();
  auto real = std::chrono::steady_clock::now();
  EXPECT_EQ(SetTimer(w, 7, 250, nullptr), 7u);
  EXPECT_EQ(SetTimer(w, 3, 100, nullptr), 3u);
  // Without a window the requested id is ignored and a new one is returned. That value must be
  // kept, since KillTimer needs it.
  UINT_PTR threadTimer = SetTimer(nullptr, 0, 400, ThreadTimerProc);
  EXPECT_NE(threadTimer, 0u);
  // The loop looks at the clock before fetching the next message, and the clock moves on while
  // GetMessageW waits. Timer 3 takes it to 800, which ends the loop, so the thread timer's second
  // tick, due at the same moment, does not appear in the expected list.
  MSG m;
  while (platform::clock::NowMs() - g_start < 800 && GetMessageW(&m, nullptr, 0, 0)) DispatchMessageW(&m);
  EXPECT_TRUE(KillTimer(w, 7));
  EXPECT_TRUE(KillTimer(w, 3));
  EXPECT_TRUE(KillTimer(nullptr, threadTimer));
  EXPECT_FALSE(KillTimer(w, 3));
  g_ticks = nullptr;
  // Timers due at the same time fire in the order they were set: 7, then 3, then the thread timer.
  // So 3 comes before 999 at 400, and 7 before 3 at 500.
  std::vector<std::pair<UINT_PTR, uint64_t>> got, want = {{3, 100}, {3, 200}, {7, 250}, {3, 300}, {3, 400},
                                                          {999, 400}, {7, 500}, {3, 500}, {3, 600}, {3, 700},
                                                          {7, 750}, {3, 800}};
  for (auto& t : ticks) got.push_back({t.id, t.at});
  EXPECT_EQ(got, want);
  EXPECT_LT(std::chrono::steady_clock::now() - real, std::chrono::seconds(2));
  DestroyWindow(w);
}

TEST_F(UserDesktop, AScriptedWaitInADialogLetsItsTimersRunOnTheVirtualClock) {
  VirtualTime virt;
  static int ticks;
  ticks = 0;
  auto proc = [](HWND dlg, UINT m, WPARAM, LPARAM) -> INT_PTR {
    if (m == WM_INITDIALOG) {
      SetTimer(dlg, 53652022, 80, nullptr);
      return TRUE;
    }
    if (m == WM_TIMER) ++ticks;
    if (m == WM_COMMAND) EndDialog(dlg, ticks);
    return FALSE;
  };
  Script("dialog id=202 : wait 1000; click 7");
  uint64_t start = platform::clock::NowMs();
  // The timer fires every 80 ms and the wait lasts 1000 ms. 12 ticks end at 960 and a 13th would
  // come at 1040, so the click finds ticks at 12 and returns it.
  EXPECT_EQ(DialogBoxParamW(module_, MAKEINTRESOURCEW(IDD_PLAIN), nullptr, proc, 0), 12);
  EXPECT_EQ(platform::clock::NowMs() - start, 1000u);
}

// ---- Threads ----

std::atomic<DWORD> g_ranOn{0};
HWND g_peerOfB = nullptr;

LRESULT CALLBACK ThreadAProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  // Answers 7 only when running on the thread that owns the window. On any other thread the answer
  // is -1, and ThreadBProc would pass on 0 in place of 8.
  if (m == WM_APP + 2) return (LRESULT)GetCurrentThreadId() == (LRESULT)GetWindowThreadProcessId(h, nullptr) ? 7 : -1;
  return DefWindowProcW(h, m, wp, lp);
}

LRESULT CALLBACK ThreadBProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_APP + 1) {
    g_ranOn = GetCurrentThreadId();
    // Sends back to the first thread, which is waiting for this answer.
    return SendMessageW(g_peerOfB, WM_APP + 2, 0, 0) + 1;
  }
  return DefWindowProcW(h, m, wp, lp);
}

TEST_F(UserDesktop, TwoThreadsSendToEachOtherAndEachMessageRunsOnItsWindowsThread) {
  HWND a = MakeWindow(ThreadAProc, u"TovThreadA");
  g_peerOfB = a;
  std::atomic<HWND> b{nullptr};
  std::atomic<DWORD> bThread{0};
  std::thread t([&] {
    // Stored before b, because the main thread spins on b alone and then uses both. Once b is set,
    // the thread id is valid too.
    bThread = GetCurrentThreadId();
    b = MakeWindow(ThreadBProc, u"TovThreadB");
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
    DestroyWindow(b);
  });
  while (!b) std::this_thread::yield();
  // The first thread is blocked in this call when the second sends back to it. It must take that
  // message while it waits, or both would wait for each other. The answer 7 plus 1 makes 8.
  EXPECT_EQ(SendMessageW(b, WM_APP + 1, 0, 0), 8);
  EXPECT_EQ(g_ranOn.load(), bThread.load());
  PostThreadMessageW(bThread, WM_QUIT, 0, 0);
  t.join();
  DestroyWindow(a);
}

TEST_F(UserDesktop, ASendToAThreadThatDoesNotTakeItFailsWithinItsTimeOut) {
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<HWND> w{nullptr};
  std::thread busy([&] {
    w = MakeWindow(ThreadAProc, u"TovBusyWindow");
    // The window exists but its thread handles no messages, so the send below can't be delivered.
    // The limit of 5000 ms lets the thread finish even if the event is never set.
    WaitForSingleObject(release, 5000);  // not pumping its queue
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    DestroyWindow(w);
  });
  while (!w) std::this_thread::yield();
  // A value the call would not produce by chance, to show that a timed-out send leaves the result
  // untouched. ThreadAProc would have answered 7.
  DWORD_PTR result = 123;
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(SendMessageTimeoutW(w, WM_APP + 2, 0, 0, SMTO_NORMAL, 50, &result), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_TIMEOUT);
  EXPECT_EQ(result, 123u);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  SetEvent(release);
  busy.join();
  CloseHandle(release);
}

TEST_F(UserDesktop, MsgWaitForMultipleObjectsWakesOnQueueInput) {
  HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  DWORD me = GetCurrentThreadId();
  std::thread poster([me] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    PostThreadMessageW(me, WM_APP, 1, 2);
  });
  // With one handle, WAIT_OBJECT_0 stands for the event and WAIT_OBJECT_0 + 1 for input in the
  // queue.
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &never, FALSE, 60000, QS_ALLINPUT), WAIT_OBJECT_0 + 1);
  poster.join();
  MSG m;
  // A window handle of -1 fetches only messages posted to the thread itself, which is where
  // PostThreadMessageW put this one.
  ASSERT_TRUE(PeekMessageW(&m, (HWND)(LONG_PTR)-1, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, (UINT)WM_APP);
  // Without input it times out; a signalled object comes before the queue.
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &never, FALSE, 0, QS_ALLINPUT), (DWORD)WAIT_TIMEOUT);
  PostThreadMessageW(me, WM_APP, 0, 0);
  SetEvent(never);
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &never, FALSE, 0, QS_ALLINPUT), WAIT_OBJECT_0);
  // Takes out the message that was left when the event won. It would otherwise end the timer wait
  // below at once, as would the event if it were not reset.
  PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE);
  {
    // A timer ends the wait at its due time on the virtual clock.
    VirtualTime virt;
    ResetEvent(never);
    UINT_PTR t = SetTimer(nullptr, 0, 300, nullptr);
    uint64_t start = platform::clock::NowMs();
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &never, FALSE, 10000, QS_ALLINPUT), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(platform::clock::NowMs() - start, 300u);
    KillTimer(nullptr, t);
  }
  CloseHandle(never);
}

INT_PTR CALLBACK InnerQuitProc(HWND, UINT m, WPARAM, LPARAM) {
  if (m == WM_INITDIALOG) PostQuitMessage(5);
  return FALSE;
}

HMODULE g_module = nullptr;
INT_PTR g_inner = 0;

INT_PTR CALLBACK OuterProc(HWND dlg, UINT m, WPARAM wp, LPARAM) {
  // The inner dialog is opened from a posted message and not from WM_INITDIALOG, so the outer
  // modal loop is already running and the two loops are truly nested.
  if (m == WM_INITDIALOG) PostMessageW(dlg, WM_APP, 0, 0);
  if (m == WM_APP) g_inner = DialogBoxParamW(g_module, MAKEINTRESOURCEW(IDD_PLAIN), dlg, InnerQuitProc, 0);
  (void)wp;
  return FALSE;
}

TEST_F(UserDesktop, AQuitPostedInANestedDialogEndsBothLoopsAndStaysQueued) {
  g_module = module_;
  EXPECT_EQ(DialogBoxParamW(module_, MAKEINTRESOURCEW(IDD_CHOOSER), nullptr, OuterProc, 0), IDCANCEL);
  EXPECT_EQ(g_inner, IDCANCEL);
  auto journal = platform::ui::Journal();
  ASSERT_EQ(journal.size(), 2u);
  // The inner dialog ends first and so comes first in the journal. Each loop that meets WM_QUIT
  // has to put it back for the next one out, which is why it can still be fetched here with its
  // exit code 5. Fetching it also keeps it from later tests.
  EXPECT_EQ(journal[0].id, IDD_PLAIN);
  EXPECT_EQ(journal[0].by, "quit");
  EXPECT_EQ(journal[1].id, IDD_CHOOSER);
  EXPECT_EQ(journal[1].by, "quit");
  MSG m;
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, (UINT)WM_QUIT);
  EXPECT_EQ(m.wParam, 5u);
}

// ---- Message boxes, event hooks, properties ----

HWINEVENTHOOK g_hook = nullptr;
HWND g_captured = nullptr;
bool g_hiddenAtClose = false;

// Hides and closes the next standard dialog as it is created.
void CALLBACK SuppressProc(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG, LONG, DWORD, DWORD) {
  char16_t cls[128] = {};
  GetClassNameW(hwnd, cls, 127);
  if (!g_captured && event == EVENT_OBJECT_CREATE && std::u16string(cls) == u"#32770") {
    // Set before the calls below, because hiding and closing the window can raise further events
    // that enter this procedure again. With g_captured set they go to the branches for a captured
    // dialog, and the box is not closed twice.
    g_captured = hwnd;
    SetWindowPos(hwnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOACTIVATE);
    SendMessageW(hwnd, WM_CLOSE, 0, 0);
  } else if (g_captured && (event == EVENT_OBJECT_CREATE || event == EVENT_OBJECT_SHOW)) {
    // The box is still being built and shown after the first hide, so every later create or show
    // event hides it again. The visibility is read back here for the test to check.
    SetWindowPos(g_captured, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW);
    g_hiddenAtClose = !IsWindowVisible(g_captured);
  } else if (event == EVENT_OBJECT_DESTROY && hwnd == g_captured) {
    g_captured = nullptr;
    UnhookWinEvent(g_hook);
    g_hook = nullptr;
  }
}

TEST_F(UserDesktop, AnEventHookHidesAndClosesTheNextMessageBox) {
  // The range from create to show also covers EVENT_OBJECT_DESTROY, which lies between them and
  // which the procedure needs to remove itself. In-context delivery runs it during the event,
  // before the box can be shown to anyone.
  g_hook = SetWinEventHook(EVENT_OBJECT_CREATE, EVENT_OBJECT_SHOW, nullptr, SuppressProc, GetCurrentProcessId(), 0,
                           WINEVENT_INCONTEXT);
  ASSERT_NE(g_hook, nullptr);
  EXPECT_EQ(MessageBoxW(nullptr, u"Replace the file?", u"Files", MB_OKCANCEL | MB_ICONQUESTION), IDCANCEL);
  EXPECT_TRUE(g_hiddenAtClose);
  EXPECT_EQ(g_hook, nullptr);  // removed itself when the box went
  // The next box is not touched.
  Script("msgbox text~\"again\" : answer IDNO");
  EXPECT_EQ(MessageBoxW(nullptr, u"Ask again?", u"Files", MB_YESNO), IDNO);
  auto journal = platform::ui::Journal();
  ASSERT_EQ(journal.size(), 2u);
  EXPECT_EQ(journal[0].kind, platform::ui::Kind::MessageBox);
  EXPECT_EQ(journal[0].className, u"#32770");
  EXPECT_EQ(journal[0].by, "program");
  EXPECT_EQ(journal[1].by, "script");
  EXPECT_EQ(platform::ui::JournalLine(journal[1]),
            "msgbox caption=\"Files\" class=\"#32770\" text=\"Ask again?\" flags=0x00000004 answer=7 by=script");
}

TEST_F(UserDesktop, AnUnscriptedMessageBoxAnswersItsDefaultButton) {
  Script("allow unscripted");
  // The second button of a Yes, No, Cancel box is No, so the default answer is IDNO.
  EXPECT_EQ(MessageBoxW(nullptr, u"Go on?", u"Q", MB_YESNOCANCEL | MB_DEFBUTTON2), IDNO);
  EXPECT_EQ(platform::ui::Journal().at(0).by, "policy");
}

TEST_F(UserDesktop, TheSpoolersHostRefusesModalUi) {
  platform::ui::SetSpoolerHost(true);
  // A refused dialog returns -1 and a refused message box returns 0, their usual failure values.
  // Both attempts are still entered in the journal.
  EXPECT_EQ(Chooser(), -1);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_SUPPORTED);
  EXPECT_EQ(MessageBoxW(nullptr, u"x", u"y", MB_OK), 0);
  auto journal = platform::ui::Journal();
  ASSERT_EQ(journal.size(), 2u);
  EXPECT_EQ(journal[0].by, "refused");
  EXPECT_EQ(journal[1].by, "refused");
}

TEST_F(UserDesktop, PropertiesAreKeptByNameOrAtomAndGoWithTheWindow) {
  HWND w = MakeWindow(DefWindowProcW, u"TovPropWindow");
  int a = 1, b = 2;
  EXPECT_TRUE(SetPropW(w, u"PtrQuesOwnerDrawControl", &a));
  EXPECT_TRUE(SetPropW(w, MAKEINTATOM(0xC123), &b));
  EXPECT_EQ(GetPropW(w, u"ptrquesownerdrawcontrol"), &a);
  EXPECT_EQ(GetPropW(w, MAKEINTATOM(0xC123)), &b);
  // Setting an existing name replaces its value, so the removal below returns the address of b and
  // not of a. The name is matched without regard to case, and the atom's entry stays separate.
  EXPECT_TRUE(SetPropW(w, u"PtrQuesOwnerDrawControl", &b));
  EXPECT_EQ(RemovePropW(w, u"PtrQuesOwnerDrawControl"), &b);
  EXPECT_EQ(GetPropW(w, u"PtrQuesOwnerDrawControl"), nullptr);
  DestroyWindow(w);
  EXPECT_EQ(GetPropW(w, MAKEINTATOM(0xC123)), nullptr);
  EXPECT_FALSE(SetPropW(w, u"x", &a));
}

TEST_F(UserDesktop, TheWindowTreeDumpShowsClassesIdsTextsStatesAndContents) {
  std::string dump;
  platform::SetModalDialogHook([&](HWND dlg) {
    CheckDlgButton(dlg, IDC_KEEP, BST_CHECKED);
    EnableWindow(GetDlgItem(dlg, IDC_NOTE), FALSE);
    // The dump is taken inside the hook, after the two state changes and before EndDialog, because
    // the window no longer exists once Chooser returns.
    dump = platform::ui::DumpWindowTree(dlg);
    EndDialog(dlg, 1);
  });
  Chooser();
  platform::SetModalDialogHook(nullptr);
  EXPECT_EQ(dump.rfind("#32770 \"Choose\" style=0x", 0), 0u) << dump;
  EXPECT_NE(dump.find("\n  ComboBox id=1010 \"A4\" style=0x"), std::string::npos) << dump;
  EXPECT_NE(dump.find("items=[\"A4\",\"Legal\",\"Letter\"] sel=0"), std::string::npos) << dump;  // sorted
  EXPECT_NE(dump.find("Button id=1011 \"Keep\""), std::string::npos);
  EXPECT_NE(dump.find(" check=1\n"), std::string::npos);
  EXPECT_NE(dump.find("Edit id=1012 \"\" style=0x"), std::string::npos);
  EXPECT_NE(dump.find("visible disabled"), std::string::npos);
  EXPECT_NE(dump.find("msctls_trackbar32 id=1013"), std::string::npos);
  EXPECT_NE(dump.find("rect=(20,40)-(340,220)"), std::string::npos) << dump;
}

}  // namespace

}  // namespace user_desktop_test
