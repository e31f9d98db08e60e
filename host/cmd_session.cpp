// tovhost session : the user's session agent, answering the asynchronous UI
// requests of the spooler (message boxes, module entry points) with a
// script playing the person at the screen.
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <mutex>
#include <string>

#include "host_command.h"
#include "platform/session_agent.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "platform/user_test.h"
#include "win32/system.h"
#include "win32/user.h"

namespace {

using tovhost::Args;

std::atomic<bool> gStop{false};
void OnSignal(int) { gStop = true; }

std::string Option(const Args& a, const std::string& name, const std::string& def = {}) {
  for (size_t i = 0; i + 1 < a.size(); ++i)
    if (a[i] == name) return a[i + 1];
  return def;
}

int ButtonId(const std::string& s) {
  static const std::pair<const char*, int> kNames[] = {{"IDOK", IDOK},         {"IDCANCEL", IDCANCEL},
                                                       {"IDABORT", IDABORT},   {"IDRETRY", IDRETRY},
                                                       {"IDIGNORE", IDIGNORE}, {"IDYES", IDYES},
                                                       {"IDNO", IDNO}};
  for (auto& [name, id] : kNames)
    if (s == name) return id;
  char* end = nullptr;
  long v = std::strtol(s.c_str(), &end, 10);
  return end && *end == 0 && !s.empty() ? int(v) : -1;
}

// What the script's person does, in order, for each kind of window.
struct Script {
  std::mutex mutex;
  std::deque<int> boxes;   // answers of the next message boxes
  std::deque<int> clicks;  // control to click in the next modal dialogs
  // Rules of the scripted user every other verb reads ("dialog module=...
  // id=... : ..."), for the dialogs the requests' modules show.
  bool rules = false;
};

bool LoadScript(const std::string& path, Script& s, std::string* error) {
  std::ifstream in(path);
  if (!in) return *error = "cannot read " + path, false;
  // The rule lines keep their place (the others become comments), so a
  // reason names the line of the file.
  std::string ruleText;
  for (std::string line; std::getline(in, line);) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    char verb[32] = {}, arg1[32] = {}, arg2[32] = {};
    int got = std::sscanf(line.c_str(), "%31s %31s %31s", verb, arg1, arg2);
    if (got >= 2 && std::string(verb) == "messagebox" && ButtonId(arg1) > 0) {
      s.boxes.push_back(ButtonId(arg1));
      line = "#";
    } else if (got == 3 && std::string(verb) == "dialog" && std::string(arg1) == "click" && ButtonId(arg2) > 0) {
      s.clicks.push_back(ButtonId(arg2));
      line = "#";
    }
    ruleText += line + "\n";
  }
  auto rules = platform::ui::UserScript::Parse(ruleText, error);
  if (!rules) return *error = path + ": " + *error, false;
  s.rules = !rules->rules.empty();
  if (s.rules) platform::ui::SetScript(std::move(*rules));
  return true;
}

// The dialogs a request started on a thread of its own (job storage, the
// modeless instructions) may still be up when the last reply went; the
// person gets to finish them before the session goes (bounded).
bool AWindowIsShown() {
  for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
    if (IsWindowVisible(w)) return true;
  return false;
}
void WaitForOpenWindows(DWORD ms) {
  const DWORD start = GetTickCount();
  while (AWindowIsShown() && GetTickCount() - start < ms) Sleep(10);
}

int Session(const Args& a) {
  for (auto& s : a) {
    if (s == "--help") {
      std::fprintf(stderr,
                   "usage: session [--ui-script FILE] [--ui-dump FILE] [--ui-journal FILE] [--requests N]\n"
                   "               [--printer NAME]\n"
                   "  answers the asynchronous UI requests sent to this user's session until N were\n"
                   "  answered (or until stopped). Script lines: 'messagebox IDOK|IDCANCEL|...|N' answers\n"
                   "  the next message box, 'dialog click ID' clicks control ID in the next modal dialog,\n"
                   "  and the scripted user's rules of the other verbs ('dialog module=M id=N : ...')\n"
                   "  act in the dialogs they match; boxes beyond the script take their default button,\n"
                   "  dialogs no line answers are cancelled. --ui-dump FILE gets one line a request and\n"
                   "  its reply, and each modal dialog's window tree as it comes up; --ui-journal FILE\n"
                   "  each piece of UI as it ends.\n");
      return 0;
    }
  }
  static Script script;
  std::string scriptFile = Option(a, "--ui-script"), dumpFile = Option(a, "--ui-dump"), error;
  const std::string journalFile = Option(a, "--ui-journal");
  if (!journalFile.empty() && !platform::ui::SetJournalFile(journalFile)) {
    std::fprintf(stderr, "session failed: cannot write %s\n", journalFile.c_str());
    return 1;
  }
  if (!scriptFile.empty() && !LoadScript(scriptFile, script, &error)) {
    std::fprintf(stderr, "session failed: %s\n", error.c_str());
    return 1;
  }
  static std::mutex dumpMutex;
  static std::ofstream dump;
  if (!dumpFile.empty()) {
    dump.open(dumpFile, std::ios::app);
    if (!dump) {
      std::fprintf(stderr, "session failed: cannot write %s\n", dumpFile.c_str());
      return 1;
    }
  }
  auto trace = [](const std::string& line) {
    std::lock_guard<std::mutex> lock(dumpMutex);
    if (dump.is_open()) dump << line << std::endl;
  };
  // Boxes are the rules' when the script has rules and no box answers.
  if (!script.rules || !script.boxes.empty())
    platform::SetMessageBoxResponder([](const platform::MessageBoxRecord& box) {
      std::lock_guard<std::mutex> lock(script.mutex);
      if (script.boxes.empty()) return platform::DefaultMessageBoxAnswer(box.type);
      int answer = script.boxes.front();
      script.boxes.pop_front();
      return answer;
    });
  platform::SetModalDialogHook([trace](HWND dialog) {
    // What the person sees: the dialog's texts as its module set them up.
    trace("dialog up\n" + platform::ui::DumpWindowTree(dialog));
    int id = 0;
    {
      std::lock_guard<std::mutex> lock(script.mutex);
      if (!script.clicks.empty()) {
        id = script.clicks.front();
        script.clicks.pop_front();
      }
    }
    if (!id && script.rules) return;  // the rules (or the unscripted policy) end it
    if (!id) {
      // Nobody is there to close it.
      trace("dialog cancelled");
      EndDialog(dialog, IDCANCEL);
      return;
    }
    trace("dialog click " + std::to_string(id));
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
  });

  long limit = std::strtol(Option(a, "--requests", "0").c_str(), nullptr, 10);
  std::u16string printer = platform::FromUtf8(Option(a, "--printer"));
  signal(SIGTERM, OnSignal);
  signal(SIGINT, OnSignal);
  int rc = 0;
  {
    platform::SessionAgent agent(trace, printer);
    if (!agent.listening()) {
      std::fprintf(stderr, "session failed: cannot listen for the session's requests\n");
      rc = 1;
    } else {
      trace("listening");
      while (!gStop && (limit <= 0 || agent.answered() < size_t(limit))) agent.WaitAnswered(agent.answered() + 1, 100);
      WaitForOpenWindows(30000);
    }
  }
  platform::SetMessageBoxResponder(nullptr);
  platform::SetModalDialogHook(nullptr);
  return rc;
}

}  // namespace

TOVHOST_COMMAND("session",
                "session [--ui-script F] [--ui-dump F] [--ui-journal F] [--requests N]  answer the session's asynchronous UI requests",
                Session);
