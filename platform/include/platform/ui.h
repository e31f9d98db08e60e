// The scripted user of the headless desktop. Nobody sits at the screen: a
// UserScript says what the person does in each dialog, message box, sheet,
// menu or picker that comes up; what no rule answers is decided by the
// unscripted-UI policy; the UI journal records every piece of UI that came
// up, with its texts, flags and answer, and who answered it.
//
// The text form, one rule a line ('#' starts a comment):
//
//   KIND [KEY=VALUE ...] : ACTION; ACTION; ...
//
//   KIND   dialog | msgbox | sheet | page | menu | picker | folder
//   KEY    module=NAME (the template's module, "tovhubres" or "tovhubres.dll")
//          id=N (template or menu id) caption="exact" caption~"part"
//          class="name" text~"part" (a box's text) times=N|* (default 1)
//   ACTION click ID | rclick ID | dblclick ID | type ID "text" | key ID KEY
//          | select ID N | select ID "text" | check ID 0|1|2 | scroll ID POS
//          | clickitem ID N | drag ID FROM TO (list entries)
//          | help ID (F1) | hover ID | wait MS | waitthread [MS] | end N
//          | waitfor ID "text" [MS] (until the control shows the text: one
//          of its list entries is it, or its own text holds it; asked as
//          the loop runs dry, for at most MS of real time, 10000 unless told)
//          | close | answer N (a box's button, a menu's command) | choose N
//          | file "path" (picker) | cancel | dump
//          | page "title" (a sheet's page by its tab's title)
//          | tab ID N|"text" | treeitem ID "name" or "Parent/Child"
//          | listitem ID N|"text" (a list view's row, by index or first column)
//          | checkitem ID N|"text" 0|1 (a list row's or tree item's check box)
//          | updown ID up|down | option "item" N | extended "item" (the
//          common property sheets' tree page: an item's option, its
//          extended push button or check box)
//   ID     a control id: a number or IDOK, IDCANCEL, IDYES, IDNO, ...;
//          in a sheet, the sheet's own buttons and then the controls of
//          the page it shows
//   KEY    RETURN ESCAPE TAB SPACE UP DOWN LEFT RIGHT HOME END PRIOR NEXT
//          DELETE BACK F1, a letter or digit, or a number; "shift+TAB".
//
// A "page caption=..." rule plays when a sheet's current page becomes the
// page of that title, before the sheet rule's next action; the sheet rule
// still decides how the sheet ends. A hover notes the tip it reads.
//
// Directives: "policy cancel" / "policy default"; "allow unscripted";
// "hold KEY" (CONTROL, ALT, SHIFT or another KEY): the key is down, as
// GetKeyState reads it, while the script is the process's.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "win32/base.h"
#include "win32/user.h"

namespace platform::ui {

enum class Kind { Dialog, MessageBox, Sheet, Page, Menu, Picker, Folder, Help, Shell };
PLATFORM_API const char* KindName(Kind kind);

// What unscripted UI does. Cancel (the default): a dialog or sheet is closed
// (WM_CLOSE, then IDCANCEL). Default: a dialog ends through its default push
// button. Either way a message box answers its default button and a menu or
// picker is cancelled.
enum class Policy { Cancel, Default };

struct Action {
  std::string verb;         // "click", "type", ...
  int control = 0;          // the control id, where the verb takes one
  long long number = 0;     // index, state, position, milliseconds, answer
  long long number2 = 0;    // a drag's last item
  bool hasNumber = false;
  std::u16string text;      // typed text, item text, path
  bool shift = false;       // key with shift
};

struct Rule {
  Kind kind = Kind::Dialog;
  std::u16string module;    // lower case, without ".dll"; empty: any
  long long id = -1;        // -1: any
  std::u16string caption;
  bool captionPart = false;
  std::u16string className;
  std::u16string textPart;
  int times = 1;            // -1: every time
  std::vector<Action> actions;
  int line = 0;
};

class PLATFORM_API UserScript {
 public:
  // Reads the text form; nullopt and a one-line reason ("line 3: ...") on error.
  static std::optional<UserScript> Parse(const std::string& text, std::string* error);
  static std::optional<UserScript> Load(const std::string& path, std::string* error);
  void Add(Rule rule) { rules.push_back(std::move(rule)); }
  std::vector<Rule> rules;
  std::optional<Policy> policy;
  bool allowUnscripted = false;
};

// The process's script (replaces the previous one; the rules' use counts
// start again).
PLATFORM_API void SetScript(UserScript script);
PLATFORM_API void ClearScript();
PLATFORM_API void SetPolicy(Policy policy);
PLATFORM_API Policy CurrentPolicy();

// The steps of the script that could not be carried out (a page, control,
// entry, item or button the UI lacks, a control hidden or disabled, a state
// it cannot reach, a text that never showed), each "line N: " and the note
// the journal has for it, in the order met. A new script starts with none.
PLATFORM_API std::vector<std::string> FailedSteps();
// On: a failed step stops the script. Its window is ended as a cancel, and so
// are the windows it was opened from, no later action plays, and what comes
// up afterwards is not the script's (and is cancelled, whatever the policy):
// a run that cannot do what it was told changes nothing more. Off (the
// default): the rule goes on with its next action.
PLATFORM_API void SetStopAtFailedStep(bool on);

struct JournalEntry {
  Kind kind = Kind::Dialog;
  std::u16string module;
  long long id = -1;
  std::u16string caption;
  std::u16string className;
  std::u16string text;
  DWORD flags = 0;
  long long answer = 0;
  std::u16string answerText;  // a picker's path
  std::string by;             // "script", "policy", "hook", "refused", "watchdog", "call"
  std::vector<std::string> notes;  // refused actions and the like
};

PLATFORM_API std::vector<JournalEntry> Journal();
PLATFORM_API std::string JournalLine(const JournalEntry& entry);
// The whole journal, one line an entry.
PLATFORM_API std::string JournalText();
PLATFORM_API void ClearJournal();
// Adds an entry (help and shell calls, and the platform's own modal UI).
PLATFORM_API void Record(JournalEntry entry);
// Writes the journal to a file as it grows (empty: stop); false when the
// file cannot be opened.
PLATFORM_API bool SetJournalFile(const std::string& path);

// Each modal window's tree is written to DIR/NNN-KIND-ID-first.txt when it
// is first idle and DIR/NNN-KIND-ID-end.txt as it ends (empty: stop).
PLATFORM_API void SetDumpDirectory(const std::string& dir);

// A text dump of a window and its descendants: one line a window (class,
// id, text, styles, rectangle, state, contents), children indented.
PLATFORM_API std::string DumpWindowTree(HWND hwnd);
// Lets a control class add its contents to the dump (later classes).
using DumpContents = std::function<std::string(HWND)>;
PLATFORM_API void RegisterDumpContents(const std::u16string& className, DumpContents fn);

// A process that plays the spooler's host refuses modal UI (TOV_SPOOLER_HOST=1
// in the environment, or this call): dialogs answer -1, boxes 0, both with
// ERROR_NOT_SUPPORTED, and the journal records the refusal.
PLATFORM_API void SetSpoolerHost(bool on);
PLATFORM_API bool IsSpoolerHost();

// Ends the test's UI: what the test left behind comes back as problems
// (unscripted entries unless allowed, top-level windows still open, modal
// loops still running); then the journal, script, policy and dump settings
// are reset and this thread's leftover windows destroyed.
PLATFORM_API std::vector<std::string> ResetForTest();

// ---- For the platform's own modal UI (dialogs, boxes, sheets, menus,
// pickers): one session a modal loop ----
enum class Step { Acted, Waiting, Done };

class PLATFORM_API ModalSession {
 public:
  // The entry is journaled when the session ends.
  ModalSession(Kind kind, HWND window, JournalEntry entry);
  ~ModalSession();
  ModalSession(const ModalSession&) = delete;
  ModalSession& operator=(const ModalSession&) = delete;
  bool scripted() const;
  const Rule* rule() const;
  // The next scripted action, run now (Acted), a wait still running
  // (Waiting: the loop waits for its queue, at most WaitBudgetMs), or
  // nothing left (Done).
  Step Next();
  DWORD WaitBudgetMs() const;
  // The loop went idle for the first time / dispatched a message; false
  // once the watchdog ends a runaway loop.
  void FirstIdle();
  bool Dispatched();
  // The non-window kinds (menus, pickers) take their answer from the rule's
  // answer / choose / file / cancel actions: true when the rule gave one.
  bool TakeAnswer(long long* number, std::u16string* text);
  void Finish(long long answer, const std::string& by);
  JournalEntry& entry();
  // A scripted step that cannot be carried out: the note is journaled and
  // the step counted among FailedSteps (line: the rule's; 0, this window's).
  void Refuse(const std::string& note, int line = 0);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A step the modal loops run each time their queue runs dry, before the
// script acts (painting hooks in here). Returns a token for RemoveIdleStep.
PLATFORM_API int AddIdleStep(std::function<void(HWND modal)> step);
PLATFORM_API void RemoveIdleStep(int token);
PLATFORM_API void RunIdleSteps(HWND modal);

}  // namespace platform::ui
