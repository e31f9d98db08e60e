// The scripted user: the text form of a UserScript, the matching of its rules
// to the UI that comes up, and the modal session that plays a rule's actions
// as the messages a person causes.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "platform/clock.h"
#include "platform/commctl_test.h"
#include "platform/compstui_test.h"
#include "platform/sheet_test.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "platform/ui_render.h"
#include "platform/user_test.h"
#include "ui_internal.h"
#include "user_internal.h"
#include "win32/commctrl.h"
#include "win32/prsht.h"

namespace platform::ui {
namespace {

struct ScriptState {
  std::mutex mu;
  UserScript script;
  std::vector<int> used;  // per rule
  Policy policy = Policy::Cancel;
  bool policySet = false;
  // Steps the script could not carry out, "line N: why", in the order met.
  std::vector<std::string> failed;
  bool stopAtFailure = false;
  // A step failed and the script stopped: the windows it was playing in
  // are cancelled, and what comes up later is no longer the script's.
  bool halted = false;
};

ScriptState& S() {
  static auto* s = new ScriptState;
  return *s;
}

std::u16string Lower(std::u16string s) {
  for (auto& c : s)
    if (c >= u'A' && c <= u'Z') c = (char16_t)(c + 32);
  return s;
}

std::u16string ModuleKey(std::u16string name) {
  name = Lower(std::move(name));
  size_t slash = name.find_last_of(u"\\/");
  if (slash != std::u16string::npos) name = name.substr(slash + 1);
  if (name.size() > 4 && name.compare(name.size() - 4, 4, u".dll") == 0) name.resize(name.size() - 4);
  if (name.size() > 3 && name.compare(name.size() - 3, 3, u".so") == 0) name.resize(name.size() - 3);
  if (name.size() > 3 && name.compare(0, 3, u"lib") == 0 && name.find(u"tov") == 3) name = name.substr(3);
  return name;
}

struct NamedId {
  const char* name;
  long long value;
};
const NamedId kIds[] = {{"IDOK", IDOK},         {"IDCANCEL", IDCANCEL}, {"IDABORT", IDABORT},
                        {"IDRETRY", IDRETRY},   {"IDIGNORE", IDIGNORE}, {"IDYES", IDYES},
                        {"IDNO", IDNO},         {"IDCLOSE", IDCLOSE},   {"IDHELP", IDHELP},
                        {"IDTRYAGAIN", IDTRYAGAIN}, {"IDCONTINUE", IDCONTINUE}};
const NamedId kKeys[] = {{"RETURN", VK_RETURN}, {"ENTER", VK_RETURN}, {"ESCAPE", VK_ESCAPE}, {"ESC", VK_ESCAPE},
                         {"TAB", VK_TAB},       {"SPACE", VK_SPACE},  {"UP", VK_UP},         {"DOWN", VK_DOWN},
                         {"LEFT", VK_LEFT},     {"RIGHT", VK_RIGHT},  {"HOME", VK_HOME},     {"END", VK_END},
                         {"PRIOR", VK_PRIOR},   {"PAGEUP", VK_PRIOR}, {"NEXT", VK_NEXT},     {"PAGEDOWN", VK_NEXT},
                         {"DELETE", VK_DELETE}, {"BACK", VK_BACK},    {"F1", 0x70},          {"F4", 0x73},
                         {"CONTROL", VK_CONTROL}, {"CTRL", VK_CONTROL}, {"MENU", VK_MENU},   {"ALT", VK_MENU},
                         {"SHIFT", VK_SHIFT}};

std::string Upper(std::string s) {
  for (auto& c : s) c = (char)std::toupper((unsigned char)c);
  return s;
}

bool ParseNumber(const std::string& t, long long* out) {
  if (t.empty()) return false;
  char* end = nullptr;
  long long v = std::strtoll(t.c_str(), &end, 0);
  if (*end) return false;
  *out = v;
  return true;
}

bool ParseId(const std::string& t, long long* out) {
  if (ParseNumber(t, out)) return true;
  for (auto& n : kIds)
    if (Upper(t) == n.name) {
      *out = n.value;
      return true;
    }
  return false;
}

bool ParseKey(std::string t, long long* vk, bool* shift) {
  *shift = false;
  std::string u = Upper(t);
  if (u.rfind("SHIFT+", 0) == 0) {
    *shift = true;
    u = u.substr(6);
  }
  for (auto& k : kKeys)
    if (u == k.name) {
      *vk = k.value;
      return true;
    }
  if (u.size() == 1 && std::isalnum((unsigned char)u[0])) {
    *vk = (unsigned char)u[0];
    return true;
  }
  return ParseNumber(u, vk);
}

// Splits a rule's text into words; quoted texts keep their spaces and take
// \" and \\ escapes. A word "key=..." keeps its quoted value.
bool Words(const std::string& s, std::vector<std::string>* out, std::string* error) {
  size_t i = 0;
  while (i < s.size()) {
    if (std::isspace((unsigned char)s[i])) {
      ++i;
      continue;
    }
    std::string w;
    bool quoted = false;
    while (i < s.size() && !std::isspace((unsigned char)s[i])) {
      if (s[i] == '"') {
        quoted = true;
        ++i;
        while (i < s.size() && s[i] != '"') {
          if (s[i] == '\\' && i + 1 < s.size()) ++i;
          w.push_back(s[i++]);
        }
        if (i >= s.size()) {
          *error = "unterminated quote";
          return false;
        }
        ++i;
        continue;
      }
      w.push_back(s[i++]);
    }
    if (quoted && w.empty()) w = std::string();
    out->push_back(w);
  }
  return true;
}

std::u16string U16(const std::string& s) { return platform::FromUtf8(s); }

bool ParseKind(const std::string& w, Kind* kind) {
  static const std::pair<const char*, Kind> kinds[] = {
      {"dialog", Kind::Dialog}, {"msgbox", Kind::MessageBox}, {"sheet", Kind::Sheet}, {"page", Kind::Page},
      {"menu", Kind::Menu},     {"picker", Kind::Picker},     {"folder", Kind::Folder}};
  for (auto& [n, k] : kinds)
    if (w == n) {
      *kind = k;
      return true;
    }
  return false;
}

bool ParseAction(const std::vector<std::string>& w, Action* a, std::string* error) {
  if (w.empty()) {
    *error = "empty action";
    return false;
  }
  a->verb = w[0];
  const std::string& v = a->verb;
  auto needId = [&](size_t at) {
    long long id;
    if (w.size() <= at || !ParseId(w[at], &id)) {
      *error = "'" + v + "' needs a control id";
      return false;
    }
    a->control = (int)id;
    return true;
  };
  auto needs = [&](size_t n) {
    if (w.size() != n) {
      *error = "'" + v + "' takes " + std::to_string(n - 1) + " argument(s)";
      return false;
    }
    return true;
  };
  if (v == "click" || v == "rclick" || v == "dblclick" || v == "help" || v == "hover")
    return needs(2) && needId(1);
  if (v == "type") {
    if (!needs(3) || !needId(1)) return false;
    a->text = U16(w[2]);
    return true;
  }
  if (v == "key") {
    if (!needs(3) || !needId(1)) return false;
    if (!ParseKey(w[2], &a->number, &a->shift)) {
      *error = "unknown key '" + w[2] + "'";
      return false;
    }
    a->hasNumber = true;
    return true;
  }
  if (v == "clickitem" || v == "drag") {
    if (!needs(v == "drag" ? 4 : 3) || !needId(1)) return false;
    if (!ParseNumber(w[2], &a->number) || (v == "drag" && !ParseNumber(w[3], &a->number2))) {
      *error = "'" + v + "' needs item numbers";
      return false;
    }
    a->hasNumber = true;
    return true;
  }
  if (v == "select" || v == "check" || v == "scroll") {
    if (!needs(3) || !needId(1)) return false;
    if (ParseNumber(w[2], &a->number)) {
      a->hasNumber = true;
    } else if (v == "select") {
      a->text = U16(w[2]);
    } else {
      *error = "'" + v + "' needs a number";
      return false;
    }
    return true;
  }
  if (v == "wait" || v == "end" || v == "answer" || v == "choose") {
    if (!needs(2)) return false;
    if (!(v == "answer" || v == "end" ? ParseId(w[1], &a->number) : ParseNumber(w[1], &a->number))) {
      *error = "'" + v + "' needs a number";
      return false;
    }
    a->hasNumber = true;
    return true;
  }
  if (v == "waitthread") {
    if (w.size() > 2) return needs(2);
    if (w.size() == 2) {
      if (!ParseNumber(w[1], &a->number)) {
        *error = "'waitthread' needs milliseconds";
        return false;
      }
      a->hasNumber = true;
    }
    return true;
  }
  if (v == "waitfor") {
    if (w.size() != 3 && w.size() != 4) {
      *error = "'waitfor' takes a control id, a text and the milliseconds at most";
      return false;
    }
    if (!needId(1)) return false;
    a->text = U16(w[2]);
    if (w.size() == 4) {
      if (!ParseNumber(w[3], &a->number)) {
        *error = "'waitfor' needs milliseconds";
        return false;
      }
      a->hasNumber = true;
    }
    return true;
  }
  if (v == "file" || v == "page" || v == "extended") {
    if (!needs(2)) return false;
    a->text = U16(w[1]);
    return true;
  }
  if (v == "treeitem") {
    if (!needs(3) || !needId(1)) return false;
    a->text = U16(w[2]);
    return true;
  }
  if (v == "tab" || v == "listitem") {
    if (!needs(3) || !needId(1)) return false;
    if (ParseNumber(w[2], &a->number)) a->hasNumber = true;
    else a->text = U16(w[2]);
    return true;
  }
  if (v == "checkitem") {
    if (!needs(4) || !needId(1)) return false;
    if (ParseNumber(w[2], &a->number)) a->hasNumber = true;
    else a->text = U16(w[2]);
    if (!ParseNumber(w[3], &a->number2) || (a->number2 != 0 && a->number2 != 1)) {
      *error = "'checkitem' needs 0 or 1";
      return false;
    }
    return true;
  }
  if (v == "updown") {
    if (!needs(3) || !needId(1)) return false;
    if (w[2] != "up" && w[2] != "down") {
      *error = "'updown' takes up or down";
      return false;
    }
    a->number = w[2] == "up" ? 1 : 0;
    a->hasNumber = true;
    return true;
  }
  if (v == "option") {
    if (!needs(3)) return false;
    a->text = U16(w[1]);
    if (!ParseNumber(w[2], &a->number)) {
      *error = "'option' needs the option's number";
      return false;
    }
    a->hasNumber = true;
    return true;
  }
  if (v == "close" || v == "cancel" || v == "dump") return needs(1);
  *error = "unknown action '" + v + "'";
  return false;
}

bool ParseRule(const std::string& line, Rule* rule, std::string* error) {
  size_t colon = std::string::npos;
  bool inQuote = false;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"' && (i == 0 || line[i - 1] != '\\')) inQuote = !inQuote;
    if (line[i] == ':' && !inQuote) {
      colon = i;
      break;
    }
  }
  if (colon == std::string::npos) {
    *error = "a rule needs ':' before its actions";
    return false;
  }
  std::vector<std::string> head;
  if (!Words(line.substr(0, colon), &head, error)) return false;
  if (head.empty() || !ParseKind(head[0], &rule->kind)) {
    *error = "a rule starts with dialog, msgbox, sheet, page, menu, picker or folder";
    return false;
  }
  for (size_t i = 1; i < head.size(); ++i) {
    const std::string& kv = head[i];
    size_t eq = kv.find_first_of("=~");
    if (eq == std::string::npos || eq == 0) {
      *error = "'" + kv + "' is not KEY=VALUE";
      return false;
    }
    std::string key = kv.substr(0, eq), value = kv.substr(eq + 1);
    bool part = kv[eq] == '~';
    if (key == "module") {
      rule->module = ModuleKey(U16(value));
    } else if (key == "id") {
      if (!ParseNumber(value, &rule->id)) {
        *error = "id needs a number";
        return false;
      }
    } else if (key == "caption") {
      rule->caption = U16(value);
      rule->captionPart = part;
    } else if (key == "class") {
      rule->className = U16(value);
    } else if (key == "text") {
      rule->textPart = U16(value);
    } else if (key == "times") {
      long long n = 0;
      if (value == "*") {
        rule->times = -1;
      } else if (ParseNumber(value, &n) && n > 0) {
        rule->times = (int)n;
      } else {
        *error = "times needs a count or *";
        return false;
      }
    } else {
      *error = "unknown key '" + key + "'";
      return false;
    }
  }
  std::string rest = line.substr(colon + 1);
  std::string part;
  std::vector<std::string> pieces;
  // Actions are separated by ';' outside quotes.
  inQuote = false;
  for (size_t i = 0; i < rest.size(); ++i) {
    char c = rest[i];
    if (c == '"' && (i == 0 || rest[i - 1] != '\\')) inQuote = !inQuote;
    if (c == ';' && !inQuote) {
      pieces.push_back(part);
      part.clear();
    } else {
      part.push_back(c);
    }
  }
  pieces.push_back(part);
  for (auto& p : pieces) {
    std::vector<std::string> w;
    if (!Words(p, &w, error)) return false;
    if (w.empty()) continue;
    Action a;
    if (!ParseAction(w, &a, error)) return false;
    rule->actions.push_back(std::move(a));
  }
  return true;
}

bool Matches(const Rule& r, Kind kind, const JournalEntry& e) {
  if (r.kind != kind) return false;
  if (!r.module.empty() && r.module != ModuleKey(e.module)) return false;
  if (r.id >= 0 && r.id != e.id) return false;
  if (!r.caption.empty()) {
    if (r.captionPart ? e.caption.find(r.caption) == std::u16string::npos : e.caption != r.caption) return false;
  }
  if (!r.className.empty() && r.className != e.className) return false;
  if (!r.textPart.empty() && e.text.find(r.textPart) == std::u16string::npos) return false;
  return true;
}

}  // namespace

std::optional<UserScript> UserScript::Parse(const std::string& text, std::string* error) {
  UserScript s;
  std::istringstream in(text);
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    ++n;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    line = line.substr(start);
    std::string err;
    if (line == "policy cancel" || line == "policy default") {
      s.policy = line == "policy cancel" ? Policy::Cancel : Policy::Default;
      continue;
    }
    if (line == "allow unscripted") {
      s.allowUnscripted = true;
      continue;
    }
    if (line.rfind("hold ", 0) == 0) {
      // "hold KEY": the key is down while the script is the process's (Ctrl
      // or Alt held by the person while the program asks GetKeyState). It
      // is kept as a rule that never plays.
      Rule held;
      held.line = n;
      held.times = 0;
      Action a;
      a.verb = "hold";
      bool shift = false;
      if (!ParseKey(line.substr(5), &a.number, &shift)) {
        if (error) *error = "line " + std::to_string(n) + ": hold needs a key";
        return std::nullopt;
      }
      held.actions.push_back(a);
      s.rules.push_back(std::move(held));
      continue;
    }
    Rule r;
    r.line = n;
    if (!ParseRule(line, &r, &err)) {
      if (error) *error = "line " + std::to_string(n) + ": " + err;
      return std::nullopt;
    }
    s.rules.push_back(std::move(r));
  }
  return s;
}

std::optional<UserScript> UserScript::Load(const std::string& path, std::string* error) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    if (error) *error = "cannot read " + path;
    return std::nullopt;
  }
  std::ostringstream ss;
  ss << f.rdbuf();
  return Parse(ss.str(), error);
}

void SetScript(UserScript script) {
  auto& s = S();
  std::lock_guard<std::mutex> lock(s.mu);
  if (script.policy) {
    s.policy = *script.policy;
    s.policySet = true;
  }
  s.used.assign(script.rules.size(), 0);
  // The keys the old script held go up, the new one's go down.
  for (const Rule& r : s.script.rules)
    for (const Action& a : r.actions)
      if (a.verb == "hold") platform::user::SetKeyDown(int(a.number), false);
  for (const Rule& r : script.rules)
    for (const Action& a : r.actions)
      if (a.verb == "hold") platform::user::SetKeyDown(int(a.number), true);
  s.script = std::move(script);
  s.failed.clear();
  s.halted = false;
}

void ClearScript() { SetScript(UserScript{}); }

void SetPolicy(Policy policy) {
  auto& s = S();
  std::lock_guard<std::mutex> lock(s.mu);
  s.policy = policy;
  s.policySet = true;
}

Policy CurrentPolicy() {
  auto& s = S();
  std::lock_guard<std::mutex> lock(s.mu);
  // Once the script has stopped at a step it could not do, nothing more is
  // pressed for the person: what comes up is cancelled.
  return s.halted ? Policy::Cancel : s.policy;
}

bool UnscriptedAllowed() {
  auto& s = S();
  std::lock_guard<std::mutex> lock(s.mu);
  return s.script.allowUnscripted;
}

void ResetScriptForTest() {
  auto& s = S();
  std::lock_guard<std::mutex> lock(s.mu);
  // A key the script held goes up with it, so the next test starts with none.
  for (const Rule& r : s.script.rules)
    for (const Action& a : r.actions)
      if (a.verb == "hold") platform::user::SetKeyDown(int(a.number), false);
  s.script = UserScript{};
  s.used.clear();
  s.policy = Policy::Cancel;
  s.policySet = false;
  s.failed.clear();
  s.stopAtFailure = false;
  s.halted = false;
}

std::vector<std::string> FailedSteps() {
  auto& s = S();
  std::lock_guard<std::mutex> lock(s.mu);
  return s.failed;
}

void SetStopAtFailedStep(bool on) {
  auto& s = S();
  std::lock_guard<std::mutex> lock(s.mu);
  s.stopAtFailure = on;
}

// ---- The session ----
struct ModalSession::Impl {
  Kind kind;
  HWND window;
  JournalEntry entry;
  std::optional<Rule> rule;
  size_t next = 0;
  bool waiting = false;
  uint64_t waitEnd = 0;
  // A waitfor's bound, in real time (see Next).
  bool waitingFor = false;
  std::chrono::steady_clock::time_point waitForEnd;
  bool hookRan = false;
  long dispatched = 0;
  uint64_t startMs = 0;
  bool finished = false;
  int dumpSerial = 0;
  // A sheet's page rules: the page last seen current, the rule playing for
  // it and its next action.
  HWND pageSeen = nullptr;
  std::optional<Rule> pageRule;
  size_t pageNext = 0;
  // A step failed and the process stops there: the window is closed at the
  // next look and no later action of this window's rules plays.
  bool stopping = false;
  bool stopped = false;
};

ModalSession::ModalSession(Kind kind, HWND window, JournalEntry entry) : impl_(new Impl) {
  impl_->kind = kind;
  impl_->window = window;
  impl_->entry = std::move(entry);
  impl_->entry.kind = kind;
  impl_->startMs = platform::clock::NowMs();
  auto& s = S();
  {
    std::lock_guard<std::mutex> lock(s.mu);
    for (size_t i = 0; i < s.script.rules.size() && !s.halted; ++i) {
      const Rule& r = s.script.rules[i];
      if (r.times >= 0 && s.used[i] >= r.times) continue;
      if (!Matches(r, kind, impl_->entry)) continue;
      ++s.used[i];
      impl_->rule = r;
      break;
    }
  }
  impl_->dumpSerial = BeginLoop(window);
}

ModalSession::~ModalSession() {
  if (!impl_->finished) Finish(0, "policy");
  EndLoop(impl_->dumpSerial);
}

bool ModalSession::scripted() const { return impl_->rule.has_value(); }
const Rule* ModalSession::rule() const { return impl_->rule ? &*impl_->rule : nullptr; }
JournalEntry& ModalSession::entry() { return impl_->entry; }

void ModalSession::Refuse(const std::string& note, int line) {
  impl_->entry.notes.push_back(note);
  auto& s = S();
  std::lock_guard<std::mutex> lock(s.mu);
  if (line <= 0 && impl_->rule) line = impl_->rule->line;
  s.failed.push_back("line " + std::to_string(line) + ": " + note);
  if (s.stopAtFailure) {
    impl_->stopping = true;
    s.halted = true;
  }
}

DWORD ModalSession::WaitBudgetMs() const {
  if (!impl_->waiting) return 0;
  uint64_t now = platform::clock::NowMs();
  return impl_->waitEnd > now ? (DWORD)(impl_->waitEnd - now) : 0;
}

void ModalSession::FirstIdle() { DumpModal(impl_->window, impl_->dumpSerial, impl_->kind, impl_->entry.id, "first"); }

bool ModalSession::Dispatched() {
  ++impl_->dispatched;
  uint64_t elapsed = platform::clock::NowMs() - impl_->startMs;
  if (impl_->dispatched > WatchdogMessages() || elapsed > WatchdogMs()) {
    impl_->entry.notes.push_back("watchdog ended the loop after " + std::to_string(impl_->dispatched) +
                                 " messages and " + std::to_string(elapsed) + " ms");
    return false;
  }
  return true;
}

bool ModalSession::TakeAnswer(long long* number, std::u16string* text) {
  if (!impl_->rule) return false;
  for (auto& a : impl_->rule->actions) {
    if (a.verb == "answer" || a.verb == "choose") {
      *number = a.number;
      return true;
    }
    if (a.verb == "file") {
      *text = a.text;
      *number = 1;
      return true;
    }
    if (a.verb == "cancel") {
      *number = 0;
      return true;
    }
  }
  return false;
}

void ModalSession::Finish(long long answer, const std::string& by) {
  if (impl_->finished) return;
  impl_->finished = true;
  if (IsWindow(impl_->window))
    DumpModal(impl_->window, impl_->dumpSerial, impl_->kind, impl_->entry.id, "end");
  impl_->entry.answer = answer;
  impl_->entry.by = by;
  // The loop is over once it has its answer: a test that waits for the
  // journal's entry must not then find the loop still registered while
  // its thread unwinds.
  EndLoop(impl_->dumpSerial);
  Record(impl_->entry);
}

namespace {

POINT Center(HWND h) {
  RECT r{};
  GetClientRect(h, &r);
  return POINT{(r.right - r.left) / 2, (r.bottom - r.top) / 2};
}

bool IsClass(HWND h, const char16_t* cls) {
  char16_t buf[64] = {};
  GetClassNameW(h, buf, 64);
  return platform::EqualsNoCase(buf, cls);
}

// Posted, so the dialog's loop sees the keys as a keyboard sends them (Tab,
// Enter, Escape and the arrows go through the dialog manager), and the key
// state follows them as they are taken from the queue.
void PostKey(HWND target, const Action& a) {
  if (a.shift) PostMessageW(target, WM_KEYDOWN, VK_SHIFT, 1);
  PostMessageW(target, WM_KEYDOWN, (WPARAM)a.number, 1);
  WPARAM ch = 0;
  long long k = a.number;
  // Backspace is a character as well, as the keyboard's translation gives
  // it: the edit control deletes on it, not on the key going down.
  if (k == VK_SPACE || k == VK_BACK || (k >= '0' && k <= '9')) ch = (WPARAM)k;
  if (k >= 'A' && k <= 'Z') ch = (WPARAM)(a.shift ? k : k + 32);
  if (ch) PostMessageW(target, WM_CHAR, ch, 1);
  PostMessageW(target, WM_KEYUP, (WPARAM)a.number, (LPARAM)0xC0000001);
  if (a.shift) PostMessageW(target, WM_KEYUP, VK_SHIFT, (LPARAM)0xC0000001);
}

// The page a sheet shows now: its visible child dialog.
HWND CurrentPage(HWND sheet) {
  for (HWND c = GetWindow(sheet, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (IsClass(c, u"#32770") && IsWindowVisible(c)) return c;
  return nullptr;
}

std::u16string PageTitleOf(HWND sheet, HWND page) {
  for (const std::u16string& t : platform::SheetPageTitles(sheet))
    if (platform::SheetPageByTitle(sheet, t) == page) return t;
  return {};
}

// A control of the window, or of the page a sheet shows now: the person
// sees the page's controls inside the sheet.
HWND FindControl(HWND dlg, int id) {
  if (HWND c = GetDlgItem(dlg, id)) return c;
  if (HWND page = CurrentPage(dlg)) return GetDlgItem(page, id);
  return nullptr;
}

void ClickAt(HWND ctl, POINT p) {
  const LPARAM at = MAKELPARAM(p.x, p.y);
  SetFocus(ctl);
  platform::user::SetKeyDown(VK_LBUTTON, true);
  SendMessageW(ctl, WM_LBUTTONDOWN, MK_LBUTTON, at);
  platform::user::SetKeyDown(VK_LBUTTON, false);
  SendMessageW(ctl, WM_LBUTTONUP, 0, at);
}

// A list view's row by its index or the text of its first column; -1 when
// there is none.
int ListRow(HWND list, const Action& a) {
  const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  if (a.hasNumber) return a.number >= 0 && a.number < count ? static_cast<int>(a.number) : -1;
  for (int i = 0; i < count; ++i) {
    char16_t text[260] = {};
    LVITEMW it{};
    it.pszText = text;
    it.cchTextMax = 260;
    SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&it));
    if (platform::EqualsNoCase(text, a.text)) return i;
  }
  return -1;
}

RECT ListRowRect(HWND list, int row, int code) {
  RECT r{};
  r.left = code;
  SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
  return r;
}

// Whether a control shows the text: one of its entries is it (a list box,
// a combo box, a list view's first column), or its own text holds it.
bool ShowsText(HWND ctl, const std::u16string& text) {
  if (IsClass(ctl, u"ListBox"))
    return SendMessageW(ctl, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.c_str())) >= 0;
  if (IsClass(ctl, u"ComboBox"))
    return SendMessageW(ctl, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.c_str())) >= 0;
  if (IsClass(ctl, WC_LISTVIEWW)) {
    Action row;
    row.text = text;
    return ListRow(ctl, row) >= 0;
  }
  const int length = GetWindowTextLengthW(ctl);
  std::u16string own(static_cast<size_t>(length) + 1, u'\0');
  own.resize(static_cast<size_t>(std::max(GetWindowTextW(ctl, own.data(), length + 1), 0)));
  return own.find(text) != std::u16string::npos;
}

int CheckState(HWND ctl, int row, HTREEITEM item) {
  const LRESULT st = item ? SendMessageW(ctl, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), TVIS_STATEIMAGEMASK)
                          : SendMessageW(ctl, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_STATEIMAGEMASK);
  return static_cast<int>((st & 0xF000) >> 12) == 2 ? 1 : 0;
}

}  // namespace

Step ModalSession::Next() {
  auto& im = *impl_;
  if (im.stopped) return Step::Done;
  if (!im.stopping && (im.rule || im.pageRule)) {
    // A window further in (a dialog this one opened) stopped the script:
    // this one is left as a cancel too.
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mu);
    im.stopping = s.halted;
  }
  if (im.stopping) {
    // What the person meant cannot be done: the window is left as a cancel,
    // so nothing the rest of the rule would have set takes effect.
    im.stopped = true;
    im.rule.reset();
    im.pageRule.reset();
    SendMessageW(im.window, WM_CLOSE, 0, 0);
    return Step::Acted;
  }
  // A sheet whose current page changed looks for a page rule of that page's
  // title; its actions play before the sheet's own next action.
  if (im.kind == Kind::Sheet && !im.pageRule) {
    HWND page = CurrentPage(im.window);
    if (page && page != im.pageSeen) {
      im.pageSeen = page;
      JournalEntry e;
      e.kind = Kind::Page;
      e.caption = PageTitleOf(im.window, page);
      e.className = u"#32770";
      {
        auto& s = S();
        std::lock_guard<std::mutex> lock(s.mu);
        for (size_t i = 0; i < s.script.rules.size() && !im.pageRule && !s.halted; ++i) {
          const Rule& r = s.script.rules[i];
          if ((r.times >= 0 && s.used[i] >= r.times) || !Matches(r, Kind::Page, e)) continue;
          ++s.used[i];
          im.pageRule = r;
          im.pageNext = 0;
        }
      }
      if (im.pageRule) {
        e.by = "script";
        Record(e);
      }
    }
  }
  const bool onPage = im.pageRule && im.pageNext < im.pageRule->actions.size();
  if (!onPage) {
    im.pageRule.reset();
    if (!im.rule || im.next >= im.rule->actions.size()) return Step::Done;
  }
  const Rule& rule = onPage ? *im.pageRule : *im.rule;
  size_t& next = onPage ? im.pageNext : im.next;
  const Action& a = rule.actions[next];
  HWND dlg = im.window;
  auto note = [&](const std::string& s) { im.entry.notes.push_back(s); };
  // A step that cannot be carried out: noted, and the run fails.
  auto refuse = [&](const std::string& s) { Refuse(s, rule.line); };
  if (a.verb == "wait") {
    if (!im.waiting) {
      im.waiting = true;
      im.waitEnd = platform::clock::NowMs() + (uint64_t)std::max<long long>(a.number, 0);
    }
    if (platform::clock::NowMs() < im.waitEnd) return Step::Waiting;
    im.waiting = false;
    ++next;
    return Step::Acted;
  }
  if (a.verb == "waitfor") {
    // Asked each time the loop's queue runs dry, so what another thread
    // sends or posts, and the dialog's timers, run between the looks. The
    // bound only ends a hang, in real time: in virtual time a wait for
    // another thread's work would otherwise end at once.
    const auto now = std::chrono::steady_clock::now();
    if (!im.waitingFor) {
      im.waitingFor = true;
      im.waitForEnd = now + std::chrono::milliseconds(a.hasNumber ? std::max<long long>(a.number, 0) : 10000);
    }
    HWND ctl = FindControl(dlg, a.control);
    const bool shown = ctl && ShowsText(ctl, a.text);
    if (!shown && now < im.waitForEnd) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(im.waitForEnd - now).count() + 1;
      const int64_t timer = platform::user::NextTimerDelay();
      if (timer >= 0 && timer < left) platform::user::WaitForQueueInput(static_cast<DWORD>(timer));
      else platform::user::WaitForQueueInputReal(static_cast<DWORD>(left));
      return Step::Acted;
    }
    im.waitingFor = false;
    ++next;
    if (!shown)
      refuse("waitfor " + std::to_string(a.control) + ": \"" + platform::ToUtf8(a.text) + "\" did not show in " +
           std::to_string(a.hasNumber ? a.number : 10000) + " ms");
    return Step::Acted;
  }
  ++next;
  if (a.verb == "waitthread") {
    DWORD ms = a.hasNumber ? (DWORD)a.number : 10000;
    if (!platform::user::WaitForQueueInputReal(ms)) note("waitthread: nothing came in " + std::to_string(ms) + " ms");
    return Step::Acted;
  }
  if (a.verb == "end") {
    EndDialog(dlg, (INT_PTR)a.number);
    return Step::Acted;
  }
  if (a.verb == "close" || a.verb == "cancel") {
    SendMessageW(dlg, WM_CLOSE, 0, 0);
    return Step::Acted;
  }
  if (a.verb == "dump") {
    const std::string when = "step" + std::to_string(im.next);
    DumpModal(dlg, im.dumpSerial, im.kind, im.entry.id, when.c_str());
    // With pictures asked for, the state here is pictured too, so one run
    // shows each page a script turns to.
    platform::ui::ModalSnapshot(dlg, when.c_str());
    return Step::Acted;
  }
  if (a.verb == "answer" || a.verb == "choose") {
    HWND button = GetDlgItem(dlg, (int)a.number);
    if (im.kind == Kind::MessageBox && !button) {
      refuse("answer " + std::to_string(a.number) + ": the box has no such button");
      return Step::Acted;
    }
    EndDialog(dlg, (INT_PTR)a.number);
    return Step::Acted;
  }
  if (a.verb == "file") {
    // A picker that is a window takes the path as the person's choice.
    if (im.kind == Kind::Folder || im.kind == Kind::Picker)
      SendMessageW(dlg, platform::user::kScriptedFileMessage, 0, reinterpret_cast<LPARAM>(a.text.c_str()));
    return Step::Acted;
  }
  if (a.verb == "page") {
    if (!platform::UserChooseSheetPage(dlg, a.text)) refuse("refused page \"" + platform::ToUtf8(a.text) + "\": no such page, or it would not go");
    return Step::Acted;
  }
  if (a.verb == "option" || a.verb == "extended") {
    // The common property sheets' tree page: the sheet's current page, or
    // the window itself.
    HWND page = im.kind == Kind::Sheet ? CurrentPage(dlg) : dlg;
    const bool ok = page && (a.verb == "option" ? platform::UserChooseTreeOption(page, a.text, static_cast<LONG>(a.number))
                                                : platform::UserPressTreeExtended(page, a.text));
    if (!ok) refuse("refused " + a.verb + " \"" + platform::ToUtf8(a.text) + "\": no such item, or it takes no such choice");
    return Step::Acted;
  }
  if (a.verb == "key" && a.control == 0) {
    // Key 0: to whatever has the focus, as a keyboard does.
    HWND target = GetFocus();
    if (!target || (target != dlg && !IsChild(dlg, target))) target = dlg;
    PostKey(target, a);
    return Step::Acted;
  }
  HWND ctl = FindControl(dlg, a.control);
  std::string what = a.verb + " " + std::to_string(a.control);
  if (!ctl) {
    refuse("refused " + what + ": no such control");
    return Step::Acted;
  }
  bool mouse = a.verb == "click" || a.verb == "rclick" || a.verb == "dblclick" || a.verb == "hover";
  if (!IsWindowVisible(ctl)) {
    refuse("refused " + what + ": the control is hidden");
    return Step::Acted;
  }
  if (!IsWindowEnabled(ctl)) {
    refuse("refused " + what + ": the control is disabled");
    return Step::Acted;
  }
  POINT c = Center(ctl);
  LPARAM at = MAKELPARAM(c.x, c.y);
  POINT screen = c;
  ClientToScreen(ctl, &screen);
  SetCursorPos(screen.x, screen.y);
  if (mouse && a.verb != "hover") {
    // A click moves the focus first, so the control that had it reports
    // losing it before the click's notification.
    if (a.verb != "rclick" && !IsClass(ctl, u"Static")) SetFocus(ctl);
  }
  platform::user::PointerMovedTo(ctl);
  // A static that does not notify is transparent to the pointer: the window
  // under it (its dialog) gets the move and the click, at that point of its
  // own client area.
  HWND transparentParent = nullptr;
  if ((a.verb == "click" || a.verb == "dblclick") && IsClass(ctl, u"Static") &&
      !(GetWindowLongW(ctl, GWL_STYLE) & SS_NOTIFY))
    transparentParent = GetParent(ctl);
  if (transparentParent) {
    // A person aims at the words of a left-aligned text, not at the empty
    // rest of its box.
    if ((GetWindowLongW(ctl, GWL_STYLE) & SS_TYPEMASK) == SS_LEFT) {
      const int length = GetWindowTextLengthW(ctl);
      std::u16string words(size_t(length) + 1, u'\0');
      GetWindowTextW(ctl, words.data(), length + 1);
      words.resize(size_t(length));
      if (!words.empty()) {
        HDC dc = GetDC(ctl);
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(ctl, WM_GETFONT, 0, 0)));
        SIZE extent{};
        GetTextExtentPoint32W(dc, words.c_str(), length, &extent);
        SelectObject(dc, old);
        ReleaseDC(ctl, dc);
        RECT box{};
        GetClientRect(ctl, &box);
        POINT aim{std::min<LONG>(extent.cx, box.right) / 2, std::min<LONG>(extent.cy, box.bottom) / 2};
        screen = aim;
        ClientToScreen(ctl, &screen);
        SetCursorPos(screen.x, screen.y);
      }
    }
    POINT inParent = screen;
    ScreenToClient(transparentParent, &inParent);
    const LPARAM there = MAKELPARAM(inParent.x, inParent.y);
    SendMessageW(transparentParent, WM_MOUSEMOVE, 0, there);
    platform::user::SetKeyDown(VK_LBUTTON, true);
    SendMessageW(transparentParent, WM_LBUTTONDOWN, MK_LBUTTON, there);
    platform::user::SetKeyDown(VK_LBUTTON, false);
    SendMessageW(transparentParent, WM_LBUTTONUP, 0, there);
    if (a.verb == "dblclick") {
      SendMessageW(transparentParent, WM_LBUTTONDBLCLK, MK_LBUTTON, there);
      SendMessageW(transparentParent, WM_LBUTTONUP, 0, there);
    }
  } else if (a.verb == "click") {
    platform::user::SetKeyDown(VK_LBUTTON, true);
    SendMessageW(ctl, WM_LBUTTONDOWN, MK_LBUTTON, at);
    platform::user::SetKeyDown(VK_LBUTTON, false);
    SendMessageW(ctl, WM_LBUTTONUP, 0, at);
  } else if (a.verb == "dblclick") {
    SendMessageW(ctl, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(ctl, WM_LBUTTONUP, 0, at);
    SendMessageW(ctl, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    SendMessageW(ctl, WM_LBUTTONUP, 0, at);
  } else if (a.verb == "rclick") {
    SendMessageW(ctl, WM_RBUTTONDOWN, MK_RBUTTON, at);
    SendMessageW(ctl, WM_RBUTTONUP, 0, at);
    SendMessageW(ctl, WM_CONTEXTMENU, (WPARAM)ctl, MAKELPARAM(screen.x, screen.y));
  } else if (a.verb == "hover") {
    SendMessageW(ctl, WM_MOUSEMOVE, 0, at);
    // What the person reads off the tip that comes up.
    const std::u16string tip = platform::UserHover(ctl, c);
    if (!tip.empty()) note(what + " reads \"" + platform::ToUtf8(tip) + "\"");
  } else if (a.verb == "help") {
    HELPINFO hi{};
    hi.cbSize = sizeof hi;
    hi.iContextType = HELPINFO_WINDOW;
    hi.iCtrlId = a.control;
    hi.hItemHandle = ctl;
    hi.dwContextId = 0;
    hi.MousePos = screen;
    SetFocus(ctl);
    SendMessageW(ctl, WM_HELP, 0, (LPARAM)&hi);
  } else if (a.verb == "type") {
    SetFocus(ctl);
    // An edit takes the text at its caret; any other control hears the
    // characters one by one, as a keyboard would send them.
    if (!IsClass(ctl, u"Edit") || !platform::UserTypeText(ctl, a.text))
      for (char16_t ch : a.text) SendMessageW(ctl, WM_CHAR, ch, 1);
  } else if (a.verb == "clickitem" || a.verb == "drag") {
    SetFocus(ctl);
    auto itemPoint = [&](long long i) {
      RECT r{};
      SendMessageW(ctl, LB_GETITEMRECT, (WPARAM)i, (LPARAM)&r);
      return MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    };
    long long from = a.verb == "drag" ? a.number : a.number, to = a.verb == "drag" ? a.number2 : a.number;
    platform::user::SetKeyDown(VK_LBUTTON, true);
    SendMessageW(ctl, WM_LBUTTONDOWN, MK_LBUTTON, itemPoint(from));
    for (long long i = from; i != to; i += to > from ? 1 : -1)
      SendMessageW(ctl, WM_MOUSEMOVE, MK_LBUTTON, itemPoint(i + (to > from ? 1 : -1)));
    platform::user::SetKeyDown(VK_LBUTTON, false);
    SendMessageW(ctl, WM_LBUTTONUP, 0, itemPoint(to));
  } else if (a.verb == "key") {
    SetFocus(ctl);
    PostKey(ctl, a);
  } else if (a.verb == "select") {
    SetFocus(ctl);
    long long index = a.number;
    // A ComboBoxEx is chosen in through the combo box inside it.
    if (IsClass(ctl, WC_COMBOBOXEXW)) {
      if (HWND inner = reinterpret_cast<HWND>(SendMessageW(ctl, CBEM_GETCOMBOCONTROL, 0, 0))) ctl = inner;
      c = Center(ctl);
      at = MAKELPARAM(c.x, c.y);
    }
    bool combo = IsClass(ctl, u"ComboBox");
    if (!a.hasNumber) {
      index = SendMessageW(ctl, combo ? CB_FINDSTRINGEXACT : LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)a.text.c_str());
      if (index < 0) {
        refuse("refused " + what + ": no such entry");
        return Step::Acted;
      }
    }
    bool ok;
    if (combo && (GetWindowLongW(ctl, GWL_STYLE) & 3) != CBS_SIMPLE) {
      // The drop-down sequence a person goes through: open the list, point
      // at the entry, take it.
      ok = index >= 0 && index < SendMessageW(ctl, CB_GETCOUNT, 0, 0);
      if (ok) {
        SendMessageW(ctl, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageW(ctl, WM_LBUTTONUP, 0, at);
        SendMessageW(ctl, CB_SETCURSEL, (WPARAM)index, 0);
        SendMessageW(ctl, WM_KEYDOWN, VK_RETURN, 1);
      }
    } else {
      ok = combo ? platform::UserPickComboItem(ctl, (int)index) : platform::UserPickListItem(ctl, (int)index);
    }
    if (!ok) refuse("refused " + what + ": not a list of that size");
  } else if (a.verb == "check") {
    SetFocus(ctl);
    // Clicked until it shows the state asked for (a person cannot set it otherwise).
    for (int i = 0; i < 3 && SendMessageW(ctl, BM_GETCHECK, 0, 0) != a.number; ++i) {
      SendMessageW(ctl, WM_LBUTTONDOWN, MK_LBUTTON, at);
      SendMessageW(ctl, WM_LBUTTONUP, 0, at);
    }
    if (SendMessageW(ctl, BM_GETCHECK, 0, 0) != a.number) refuse("refused " + what + ": the state cannot be reached");
  } else if (a.verb == "tab") {
    // A tab control by index or by the tab's text.
    int index = a.hasNumber ? static_cast<int>(a.number) : -1;
    const int count = static_cast<int>(SendMessageW(ctl, TCM_GETITEMCOUNT, 0, 0));
    for (int i = 0; !a.hasNumber && i < count; ++i) {
      char16_t text[260] = {};
      TCITEMW it{};
      it.mask = TCIF_TEXT;
      it.pszText = text;
      it.cchTextMax = 260;
      SendMessageW(ctl, TCM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&it));
      if (platform::EqualsNoCase(text, a.text)) index = i;
    }
    SetFocus(ctl);
    if (!platform::UserPickTab(ctl, index)) refuse("refused " + what + ": no such tab, or the change was refused");
  } else if (a.verb == "treeitem") {
    if (!platform::UserPickTreeItemByName(ctl, a.text)) refuse("refused " + what + ": no item \"" + platform::ToUtf8(a.text) + "\"");
  } else if (a.verb == "listitem") {
    const int row = ListRow(ctl, a);
    if (row < 0) {
      refuse("refused " + what + ": no such row");
      return Step::Acted;
    }
    const RECT r = ListRowRect(ctl, row, LVIR_LABEL);
    ClickAt(ctl, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  } else if (a.verb == "checkitem") {
    // The item's check box clicked until it reads the state asked for.
    const bool tree = IsClass(ctl, WC_TREEVIEWW);
    HTREEITEM item = tree ? platform::FindTreeItemByName(ctl, a.text) : nullptr;
    const int row = tree ? -1 : ListRow(ctl, a);
    if (tree ? !item : row < 0) {
      refuse("refused " + what + ": no such item");
      return Step::Acted;
    }
    POINT box{};
    if (tree) {
      RECT r{};
      std::memcpy(&r, &item, sizeof item);
      SendMessageW(ctl, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r));
      box = POINT{r.left - 8, (r.top + r.bottom) / 2};
    } else {
      const RECT r = ListRowRect(ctl, row, LVIR_BOUNDS);
      box = POINT{r.left + 5, (r.top + r.bottom) / 2};
    }
    for (int i = 0; i < 2 && CheckState(ctl, row, item) != a.number2; ++i) ClickAt(ctl, box);
    if (CheckState(ctl, row, item) != a.number2) refuse("refused " + what + ": the check box did not turn");
  } else if (a.verb == "updown") {
    if (!platform::UserClickUpDown(ctl, a.number == 1)) refuse("refused " + what + ": not an up-down control");
  } else if (a.verb == "scroll") {
    SetFocus(ctl);
    if (!platform::UserDragTrackbar(ctl, (int)a.number)) refuse("refused " + what + ": not a slider");
  }
  return Step::Acted;
}

}  // namespace platform::ui
