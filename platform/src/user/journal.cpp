// The UI journal, the window-tree dump, the modal loops' registry and the
// test reset of the scripted user.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "platform/text.h"
#include "ui_internal.h"
#include "user_internal.h"
#include "win32/commctrl.h"
#include "win32/system.h"

namespace platform::ui {
namespace {

// Keeps a journal of the UI that was shown, renders window trees as text and tracks running modal
// loops and idle steps. Record stores an entry and sends its line from JournalLine to the journal
// file and the debug output; DumpModal writes the text of DumpWindowTree to a file in the dump
// directory. The state is one JournalState behind J(), whose mutex is released before windows are
// queried or callbacks run, since those may come back here. ResetForTest reports what a test left
// behind and then clears it.
struct JournalState {
  std::mutex mu;
  std::vector<JournalEntry> entries;
  std::string file;
  std::string dumpDir;
  std::map<int, DWORD> loops;  // running modal loops (by serial) and their threads
  // Not set back by ResetForTest, so numbers used in dump file names do not repeat within a
  // process.
  int serial = 0;
  int spoolerHost = -1;  // -1: from the environment
  // Keyed by the class name as registered; DumpOne compares it without regard to case.
  std::map<std::u16string, DumpContents> contents;
  // Ordered by token, so steps run in the order they were added.
  std::map<int, std::function<void(HWND)>> idle;
  int nextIdle = 1;
};

// Never freed, so it can still be used while the process exits.
JournalState& J() {
  static auto* j = new JournalState;
  return *j;
}

// Escapes quotes, backslashes and line feeds so that a value stays on its line. Going byte by byte
// is sound in UTF-8, where no byte of a longer character equals one of these.
std::string Quote(const std::u16string& s) {
  std::string out = "\"";
  for (char c : platform::ToUtf8(s)) {
    if (c == '"' || c == '\\') out.push_back('\\');
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out.push_back(c);
  }
  return out + "\"";
}

std::string Hex(DWORD v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", (unsigned)v);
  return buf;
}

std::u16string ClassOf(HWND h) {
  char16_t buf[128] = {};
  GetClassNameW(h, buf, 128);
  return buf;
}

// The extra character takes the terminator. The final size is what was really copied, as the text
// may change between the two calls.
std::u16string TextOf(HWND h) {
  int n = GetWindowTextLengthW(h);
  std::u16string s((size_t)std::max(n, 0) + 1, u'\0');
  int got = GetWindowTextW(h, s.data(), n + 1);
  s.resize((size_t)std::max(got, 0));
  return s;
}

// Asks the control itself by messages and lists at most 200 items. A list box with its second item
// selected gives items=["A","B"*] sel=1.
std::string ListContents(HWND h, bool combo) {
  UINT count = combo ? CB_GETCOUNT : LB_GETCOUNT, lenMsg = combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN,
       textMsg = combo ? CB_GETLBTEXT : LB_GETTEXT;
  LRESULT n = SendMessageW(h, count, 0, 0);
  std::string out = " items=[";
  for (LRESULT i = 0; i < n && i < 200; ++i) {
    LRESULT len = SendMessageW(h, lenMsg, (WPARAM)i, 0);
    // Room for the terminator, which the resize below drops. An item whose length cannot be had
    // shows as an empty string.
    std::u16string t(len > 0 ? (size_t)len + 1 : 1, u'\0');
    if (len > 0) SendMessageW(h, textMsg, (WPARAM)i, (LPARAM)t.data());
    t.resize(len > 0 ? (size_t)len : 0);
    if (i) out += ",";
    out += Quote(t);
    if (!combo && SendMessageW(h, LB_GETSEL, (WPARAM)i, 0) > 0) out += "*";
  }
  out += "]";
  out += " sel=" + std::to_string((long long)SendMessageW(h, combo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0));
  if (combo && SendMessageW(h, CB_GETDROPPEDSTATE, 0, 0)) out += " dropped";
  return out;
}

// Each result starts with a space because DumpOne appends it straight to the line. Buttons without
// a check state add nothing.
std::string BuiltinContents(HWND h, const std::u16string& cls, DWORD style) {
  if (platform::EqualsNoCase(cls, u"ComboBox")) return ListContents(h, true);
  if (platform::EqualsNoCase(cls, u"ListBox")) return ListContents(h, false);
  if (platform::EqualsNoCase(cls, u"Button")) {
    // Button types are numbers, not single flags, so they are masked out and compared whole.
    DWORD type = style & BS_TYPEMASK;
    if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE ||
        type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON)
      return " check=" + std::to_string((long long)SendMessageW(h, BM_GETCHECK, 0, 0));
    return {};
  }
  if (platform::EqualsNoCase(cls, TRACKBAR_CLASSW))
    return " pos=" + std::to_string((long long)SendMessageW(h, TBM_GETPOS, 0, 0)) + " range=" +
           std::to_string((long long)SendMessageW(h, TBM_GETRANGEMIN, 0, 0)) + ".." +
           std::to_string((long long)SendMessageW(h, TBM_GETRANGEMAX, 0, 0));
  return CommonControlContents(h, cls);
}

// Writes one line for the window, indented two spaces a level, then calls itself for each child in
// sibling order.
void DumpOne(HWND h, int depth, std::string* out) {
  std::u16string cls = ClassOf(h);
  DWORD style = (DWORD)GetWindowLongW(h, GWL_STYLE), ex = (DWORD)GetWindowLongW(h, GWL_EXSTYLE);
  RECT r{};
  GetWindowRect(h, &r);
  std::string line(depth * 2, ' ');
  line += platform::ToUtf8(cls);
  if (style & WS_CHILD) line += " id=" + std::to_string(GetDlgCtrlID(h));
  line += " " + Quote(TextOf(h));
  line += " style=" + Hex(style) + " ex=" + Hex(ex);
  line += " rect=(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
          std::to_string(r.bottom) + ")";
  // Tells the window's own style bit: a child of a hidden parent can still read visible.
  line += (style & WS_VISIBLE) ? " visible" : " hidden";
  if (style & WS_DISABLED) line += " disabled";
  if (GetFocus() == h) line += " focus";
  line += BuiltinContents(h, cls, style);
  // The function is copied under the lock and called after it, so it may use the journal itself.
  // If registered names differ only in case, the last one in the map is taken.
  DumpContents extra;
  {
    auto& j = J();
    std::lock_guard<std::mutex> lock(j.mu);
    for (auto& [name, fn] : j.contents)
      if (platform::EqualsNoCase(name, cls)) extra = fn;
  }
  if (extra) line += extra(h);
  *out += line + "\n";
  for (HWND c = GetWindow(h, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) DumpOne(c, depth + 1, out);
}

// Opens and closes the file for each line, so a line is handed over before the call returns. A
// file that cannot be opened is passed over silently.
void AppendToFile(const std::string& path, const std::string& line) {
  std::ofstream f(path, std::ios::app | std::ios::binary);
  if (f) f << line << "\n";
}

}  // namespace

const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::Dialog: return "dialog";
    case Kind::MessageBox: return "msgbox";
    case Kind::Sheet: return "sheet";
    case Kind::Page: return "page";
    case Kind::Menu: return "menu";
    case Kind::Picker: return "picker";
    case Kind::Folder: return "folder";
    case Kind::Help: return "help";
    case Kind::Shell: return "shell";
  }
  // Reached only by a value outside the enumeration.
  return "ui";
}

// Empty texts, zero flags and negative ids are left out, while answer and by are always there. A
// dialog with id 101 answered 1 reads: dialog id=101 answer=1 by=call.
std::string JournalLine(const JournalEntry& e) {
  std::string s = KindName(e.kind);
  if (!e.module.empty()) s += " module=" + platform::ToUtf8(e.module);
  if (e.id >= 0) s += " id=" + std::to_string(e.id);
  if (!e.caption.empty()) s += " caption=" + Quote(e.caption);
  if (!e.className.empty()) s += " class=" + Quote(e.className);
  if (!e.text.empty()) s += " text=" + Quote(e.text);
  if (e.flags) s += " flags=" + Hex(e.flags);
  s += " answer=" + std::to_string(e.answer);
  if (!e.answerText.empty()) s += " path=" + Quote(e.answerText);
  s += " by=" + (e.by.empty() ? std::string("call") : e.by);
  for (auto& n : e.notes) s += " note=" + Quote(platform::FromUtf8(n));
  return s;
}

// Returns a copy, so callers can walk it without the lock.
std::vector<JournalEntry> Journal() {
  auto& j = J();
  std::lock_guard<std::mutex> lock(j.mu);
  return j.entries;
}

std::string JournalText() {
  std::string out;
  for (auto& e : Journal()) out += JournalLine(e) + "\n";
  return out;
}

void ClearJournal() {
  auto& j = J();
  std::lock_guard<std::mutex> lock(j.mu);
  j.entries.clear();
}

void Record(JournalEntry entry) {
  // Must come before the entry is moved into the list.
  std::string line = JournalLine(entry);
  std::string file;
  {
    auto& j = J();
    std::lock_guard<std::mutex> lock(j.mu);
    j.entries.push_back(std::move(entry));
    file = j.file;
  }
  if (!file.empty()) AppendToFile(file, line);
  OutputDebugStringW((u"UI: " + platform::FromUtf8(line)).c_str());
}

bool SetJournalFile(const std::string& path) {
  if (!path.empty()) {
    // Empties the file at once and shows whether it can be written; if not, the previous file
    // stays in use. An empty path turns the file off.
    std::ofstream f(path, std::ios::trunc | std::ios::binary);
    if (!f) return false;
  }
  auto& j = J();
  std::lock_guard<std::mutex> lock(j.mu);
  j.file = path;
  return true;
}

void SetDumpDirectory(const std::string& dir) {
  if (!dir.empty()) {
    std::error_code ec;
    // With the error code the call does not throw, and a failure goes unreported.
    std::filesystem::create_directories(dir, ec);
  }
  auto& j = J();
  std::lock_guard<std::mutex> lock(j.mu);
  j.dumpDir = dir;
}

// Takes the journal's mutex through DumpOne, so the caller must not hold it. The text is empty
// when hwnd is not a window.
std::string DumpWindowTree(HWND hwnd) {
  std::string out;
  if (!IsWindow(hwnd)) return out;
  DumpOne(hwnd, 0, &out);
  // Tooltips are windows of their own, owned by the window they serve (or
  // one of its children): they belong to what a person can read there.
  for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
    if (platform::EqualsNoCase(ClassOf(w), TOOLTIPS_CLASSW)) {
      HWND owner = GetWindow(w, GW_OWNER);
      if (owner && (owner == hwnd || IsChild(hwnd, owner))) DumpOne(w, 1, &out);
    }
  return out;
}

// A second registration under the same name replaces the first.
void RegisterDumpContents(const std::u16string& className, DumpContents fn) {
  auto& j = J();
  std::lock_guard<std::mutex> lock(j.mu);
  j.contents[className] = std::move(fn);
}

void SetSpoolerHost(bool on) {
  auto& j = J();
  std::lock_guard<std::mutex> lock(j.mu);
  j.spoolerHost = on ? 1 : 0;
}

bool IsSpoolerHost() {
  auto& j = J();
  std::lock_guard<std::mutex> lock(j.mu);
  // Until SetSpoolerHost is called the environment is read on each call, and only the exact value
  // 1 counts as on.
  if (j.spoolerHost < 0) {
    const char* v = std::getenv("TOV_SPOOLER_HOST");
    return v && std::string(v) == "1";
  }
  return j.spoolerHost == 1;
}

// Serials start at 1. The caller hands the number to EndLoop, or ResetForTest reports the loop as
// still running.
int BeginLoop(HWND window) {
  auto& j = J();
  std::lock_guard<std::mutex> lock(j.mu);
  (void)window;
  j.loops[++j.serial] = GetCurrentThreadId();
  return j.serial;
}

void EndLoop(int serial) {
  auto& j = J();
  std::lock_guard<std::mutex> lock(j.mu);
  j.loops.erase(serial);
}

void DumpModal(HWND window, int serial, Kind kind, long long id, const char* when) {
  std::string dir;
  {
    auto& j = J();
    std::lock_guard<std::mutex> lock(j.mu);
    dir = j.dumpDir;
  }
  if (dir.empty() || !IsWindow(window)) return;
  char name[96];
  // Serial 7, a dialog with id 101 and when "open" give 007-dialog-101-open.txt. A negative id is
  // written as 0.
  std::snprintf(name, sizeof name, "%03d-%s-%lld-%s.txt", serial, KindName(kind), id < 0 ? 0LL : id, when);
  std::ofstream f(std::filesystem::path(dir) / name, std::ios::trunc | std::ios::binary);
  if (f) f << DumpWindowTree(window);
}

namespace {
// Unset, zero, negative or non-numeric values all give the fallback, so 0 does not switch a limit
// off.
long EnvNumber(const char* name, long fallback) {
  const char* v = std::getenv(name);
  long n = v ? std::strtol(v, nullptr, 10) : 0;
  return n > 0 ? n : fallback;
}
}  // namespace

long WatchdogMessages() { return EnvNumber("TOV_UI_WATCHDOG_MESSAGES", 200000); }
// The fallback is ten minutes.
uint64_t WatchdogMs() { return (uint64_t)EnvNumber("TOV_UI_WATCHDOG_MS", 600000); }

// The returned token is the key that RemoveIdleStep needs.
int AddIdleStep(std::function<void(HWND)> step) {
  auto& j = J();
  std::lock_guard<std::mutex> lock(j.mu);
  j.idle[j.nextIdle] = std::move(step);
  return j.nextIdle++;
}

void RemoveIdleStep(int token) {
  auto& j = J();
  std::lock_guard<std::mutex> lock(j.mu);
  j.idle.erase(token);
}

// Works on a copy so that a step can add or remove steps. One removed during the round still runs
// if its turn had not come.
void RunIdleSteps(HWND modal) {
  std::vector<std::function<void(HWND)>> steps;
  {
    auto& j = J();
    std::lock_guard<std::mutex> lock(j.mu);
    for (auto& [t, s] : j.idle) steps.push_back(s);
  }
  for (auto& s : steps) s(modal);
}

// Problems are gathered before anything is cleared, since the clearing would erase the evidence.
std::vector<std::string> ResetForTest() {
  std::vector<std::string> problems;
  bool allowed = UnscriptedAllowed();
  for (auto& e : Journal())
    if (!allowed && (e.by == "policy" || e.by == "watchdog"))
      problems.push_back("unscripted UI: " + JournalLine(e));
  {
    auto& j = J();
    std::lock_guard<std::mutex> lock(j.mu);
    // Loops are reported but stay registered; only EndLoop removes them.
    for (auto& [w, thread] : j.loops) problems.push_back("a modal loop is still running on thread " + std::to_string(thread));
  }
  std::vector<HWND> mine;
  DWORD me = GetCurrentThreadId();
  for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
    problems.push_back("a window is still open: " + platform::ToUtf8(ClassOf(w)) + " " + Quote(TextOf(w)));
    // A window can be destroyed only by the thread that made it, so those of other threads are
    // just reported. They are destroyed after the walk because GW_HWNDNEXT needs the current
    // window alive.
    if (GetWindowThreadProcessId(w, nullptr) == me) mine.push_back(w);
  }
  for (HWND w : mine) DestroyWindow(w);
  ResetScriptForTest();
  auto& j = J();
  std::lock_guard<std::mutex> lock(j.mu);
  j.entries.clear();
  j.dumpDir.clear();
  j.file.clear();
  // Back to asking the environment. Registered dump contents and idle steps outlive the reset.
  j.spoolerHost = -1;
  return problems;
}

}  // namespace platform::ui
