// tovhost [--root DIR] COMMAND ARGS... [--ui-script FILE] [--ui-policy cancel|default]
//         [--ui-journal FILE] [--ui-dump DIR] [--ui-png DIR]
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host_command.h"
#include "platform/despooler.h"
#include "platform/module_version.h"
#include "platform/spooler_admin.h"
#include "platform/ui.h"
#include "platform/ui_render.h"

TOV_MODULE_VERSION_EX(u"tovhost.exe", u"Driver host", 1, 0, 0, 1, 1, 0, 0, 1, u"Tov Printing Systems",
                      u"Tov Printer Driver", 1u);

namespace tovhost {
namespace {
struct Entry {
  std::string usage;
  CommandFn fn;
  std::string details;  // more lines for the verb's own --help
};
std::map<std::string, Entry>& Commands() {
  static std::map<std::string, Entry> commands;
  return commands;
}
}  // namespace

CommandRegistrar::CommandRegistrar(const char* name, const char* usage, CommandFn fn, const char* details) {
  Commands()[name] = Entry{usage, fn, details ? details : ""};
}

}  // namespace tovhost

// The script's file, for the reason a failed step gives.
static std::string g_scriptFile;

// The scripted user's options, taken by every command wherever they stand:
// nobody sits at this machine's screen, so each dialog, box, menu or picker
// that comes up is answered by the script or the policy, and journaled.
static bool TakeUiOptions(tovhost::Args& args, std::string* error) {
  tovhost::Args rest;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    bool known = a == "--ui-script" || a == "--ui-policy" || a == "--ui-journal" || a == "--ui-dump" ||
                 a == "--ui-png";
    if (!known) {
      rest.push_back(a);
      continue;
    }
    if (i + 1 >= args.size()) {
      *error = a + " needs a value";
      return false;
    }
    const std::string& v = args[++i];
    if (a == "--ui-script") {
      auto script = platform::ui::UserScript::Load(v, error);
      if (!script) {
        *error = "--ui-script " + v + ": " + *error;
        return false;
      }
      platform::ui::SetScript(std::move(*script));
      g_scriptFile = v;
    } else if (a == "--ui-policy") {
      if (v != "cancel" && v != "default") {
        *error = "--ui-policy takes cancel or default";
        return false;
      }
      platform::ui::SetPolicy(v == "cancel" ? platform::ui::Policy::Cancel : platform::ui::Policy::Default);
    } else if (a == "--ui-journal") {
      if (!platform::ui::SetJournalFile(v)) {
        *error = "--ui-journal: cannot write " + v;
        return false;
      }
    } else if (a == "--ui-png") {
      // Each modal dialog is pictured when first idle and as it ends.
      platform::ui::SetModalSnapshotDirectory(v);
    } else {
      platform::ui::SetDumpDirectory(v);
    }
  }
  args = rest;
  return true;
}

// The system root must be a folder this process may change: every command
// keeps its state there. A one-line reason otherwise.
static bool CheckRoot(const std::string& root) {
  struct stat st {};
  if (stat(root.c_str(), &st) != 0) {
    std::fprintf(stderr, "tovhost: cannot make the system root %s (%s)\n", root.c_str(), std::strerror(errno));
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    std::fprintf(stderr, "tovhost: the system root %s is not a folder\n", root.c_str());
    return false;
  }
  // A folder this user may not even open is closed to it, not read-only.
  if (access(root.c_str(), R_OK | X_OK) != 0) {
    std::fprintf(stderr, "tovhost: cannot open the system root %s (%s)\n", root.c_str(), std::strerror(errno));
    return false;
  }
  // Read-only as its owner marked it, or as the file system has it.
  if (!(st.st_mode & S_IWUSR) || access(root.c_str(), W_OK | X_OK) != 0) {
    std::fprintf(stderr, "tovhost: the system root %s is read-only\n", root.c_str());
    return false;
  }
  return true;
}

static void Usage(FILE* out = stderr) {
  std::fprintf(out,
               "usage: tovhost [--root DIR] COMMAND ARGS... [--ui-script FILE] [--ui-policy cancel|default]\n"
               "               [--ui-journal FILE] [--ui-dump DIR] [--ui-png DIR]\ncommands:\n");
  for (auto& [name, entry] : tovhost::Commands()) std::fprintf(out, "  %s\n", entry.usage.c_str());
}

// The forms a verb's usage lists ("add NAME [...]", "list", ...), each
// without the verb's name: split at the " | " outside brackets, and at the
// lines of its details; the text after two spaces describes the verb.
static std::vector<std::string> UsageForms(const std::string& verb, const tovhost::Entry& entry) {
  std::vector<std::string> forms;
  auto add = [&](std::string text) {
    int depth = 0;
    std::string form;
    auto push = [&] {
      while (!form.empty() && form.front() == ' ') form.erase(0, 1);
      while (!form.empty() && form.back() == ' ') form.pop_back();
      if (form.compare(0, verb.size() + 1, verb + " ") == 0) form.erase(0, verb.size() + 1);
      if (!form.empty() && form != verb) forms.push_back(form);
      form.clear();
    };
    for (size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      if (c == '[' || c == '(') ++depth;
      if (c == ']' || c == ')') --depth;
      if (depth == 0 && text.compare(i, 3, " | ") == 0) {
        push();
        i += 2;
      } else if (depth == 0 && (c == '\n' || text.compare(i, 2, "  ") == 0) && !form.empty() &&
                 form.find_first_not_of(' ') != std::string::npos) {
        push();
        if (c != '\n') {
          // The description runs to the end of its line.
          const size_t end = text.find('\n', i);
          if (end == std::string::npos) break;
          i = end;
        }
      } else if (c != '\n') {
        form.push_back(c);
      }
    }
    push();
  };
  add(entry.usage);
  std::string details = entry.details;
  if (details.compare(0, 7, "forms:\n") == 0) details.erase(0, 7);
  add(details);
  return forms;
}

// A verb's help: the forms that begin with the words given before --help
// ("printer ticket --help": the ticket forms), else the whole usage.
static void PrintHelp(const std::string& verb, const tovhost::Entry& entry, const tovhost::Args& args) {
  std::vector<std::string> words;
  for (const std::string& a : args) {
    if (a == "--help" || a == "-h") break;
    if (a.rfind("-", 0) == 0) break;
    words.push_back(a);
  }
  const std::vector<std::string> forms = UsageForms(verb, entry);
  for (size_t n = words.size(); n > 0; --n) {
    std::vector<std::string> chosen;
    for (const std::string& form : forms) {
      size_t at = 0;
      bool match = true;
      for (size_t w = 0; w < n && match; ++w) {
        const size_t end = std::min(form.find(' ', at), form.size());
        const std::string word = at < form.size() ? form.substr(at, end - at) : std::string();
        // "pause|resume|cancel": any of them.
        match = false;
        for (size_t b = 0; b <= word.size();) {
          const size_t bar = std::min(word.find('|', b), word.size());
          match = match || word.substr(b, bar - b) == words[w];
          b = bar + 1;
        }
        at = end + 1;
      }
      if (match) chosen.push_back(form);
    }
    if (!chosen.empty()) {
      for (const std::string& form : chosen) std::printf("usage: tovhost %s %s\n", verb.c_str(), form.c_str());
      return;
    }
  }
  std::printf("usage: tovhost %s\n", entry.usage.c_str());
  if (!entry.details.empty()) std::printf("%s", entry.details.c_str());
}

// The folders a new system root needs that do not exist yet, outermost
// first: what a command that fails leaves as it found it.
static std::filesystem::path FirstMissingFolder(const std::filesystem::path& root) {
  std::filesystem::path missing;
  std::error_code ec;
  for (std::filesystem::path p = root; !p.empty(); p = p.parent_path()) {
    if (std::filesystem::exists(p, ec)) break;
    missing = p;
    if (p == p.parent_path()) break;
  }
  return missing;
}

int main(int argc, char** argv) {
  // A verb loads and frees the driver's modules and page-sized buffers many
  // times over; handing the freed top of the heap back to the system after
  // each one (and faulting it in again) cost a third of a sheet's opening.
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  mallopt(M_TOP_PAD, 16 << 20);
  // The verb is the first word that is no option of tovhost's own; --root
  // is taken wherever it stands (after the verb too), and so are the
  // scripted user's options.
  std::string root;
  const char* verb = nullptr;
  tovhost::Args args;
  bool helpAsked = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--root") {
      if (i + 1 >= argc || !*argv[i + 1]) {
        std::fprintf(stderr, "tovhost: --root needs a folder\n");
        return 2;
      }
      root = argv[++i];
    } else if (!verb && (a == "--help" || a == "-h")) {
      // Asked for: the list of verbs on standard output, and success.
      Usage(stdout);
      return 0;
    } else if (!verb && a.size() > 2 && a.compare(0, 5, "--ui-") != 0 && a.compare(0, 2, "--") == 0) {
      std::fprintf(stderr, "tovhost: unknown option '%s' (see tovhost --help)\n", a.c_str());
      return 2;
    } else if (!verb && a.compare(0, 5, "--ui-") != 0) {
      verb = argv[i];
    } else {
      if (verb && (a == "--help" || a == "-h")) helpAsked = true;
      args.push_back(a);
      // The value of an option of the scripted user, which may be any word.
      if (!verb && i + 1 < argc) args.push_back(argv[++i]);
    }
  }
  if (!verb) {
    Usage();
    return 2;
  }
  auto it = tovhost::Commands().find(verb);
  if (it == tovhost::Commands().end()) {
    std::fprintf(stderr, "tovhost: unknown command '%s' (see tovhost --help)\n", verb);
    return 2;
  }
  // A verb asked for its help prints its usage and does nothing else: no
  // root is made, nothing is installed, booted or shown.
  if (helpAsked) {
    PrintHelp(verb, it->second, args);
    return 0;
  }
  std::string uiError;
  // The session agent runs UI for other processes: it applies the script and
  // the dump to what it is asked to show, so they stay its own options.
  const bool ownUiOptions = std::strcmp(verb, "session") == 0;
  if (!ownUiOptions && !TakeUiOptions(args, &uiError)) {
    std::fprintf(stderr, "tovhost: %s\n", uiError.c_str());
    return 2;
  }
  if (ownUiOptions)
    for (size_t k = 0; k + 1 < args.size(); ++k)
      if (args[k] == "--ui-script") g_scriptFile = args[k + 1];

  if (root.empty()) {
    if (const char* env = std::getenv("TOV_SYSTEM_ROOT")) root = env;
    else root = (std::filesystem::current_path() / "tovroot").string();
  }
  std::error_code ec;
  root = std::filesystem::absolute(root, ec).string();
  // A root this run makes is taken away again when the verb fails.
  const std::filesystem::path made = FirstMissingFolder(root);
  std::error_code there;
  if (!std::filesystem::create_directories(root, ec) && ec && !std::filesystem::exists(root, there)) {
    std::fprintf(stderr, "tovhost: cannot make the system root %s (%s)\n", root.c_str(), ec.message().c_str());
    return 1;
  }
  if (!CheckRoot(root)) return 1;
  // Before any command starts a thread: later changes of the environment go
  // through SetEnvironmentVariable, which leaves the C library's alone.
  setenv("TOV_SYSTEM_ROOT", root.c_str(), 1);

  // A script is what the person would have done: a step that cannot be done
  // stops there (its window cancelled) and fails the run.
  platform::ui::SetStopAtFailedStep(true);
  // The package's port monitor serves its pipe while a verb that may print
  // or choose a destination runs, as the spooler's monitor would: through
  // it a user who may only print has a queue switched to the chosen device.
  // A process that already serves the pipe keeps it.
  std::unique_ptr<platform::PackageMonitorServer> monitor;
  for (const char* serving : {"print", "properties", "rundll32", "hub"})
    if (std::strcmp(verb, serving) == 0) monitor = std::make_unique<platform::PackageMonitorServer>();
  int rc;
  try {
    rc = it->second.fn(args);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tovhost: %s\n", e.what());
    rc = 1;
  }
  // A job this command made ready is printed before the process goes.
  platform::WaitDespoolerIdle();
  monitor.reset();
  const std::vector<std::string> failed = platform::ui::FailedSteps();
  if (!failed.empty()) {
    std::string more;
    if (failed.size() > 1) more = " (and " + std::to_string(failed.size() - 1) + " more)";
    std::fprintf(stderr, "tovhost: --ui-script %s, %s%s\n", g_scriptFile.c_str(), failed[0].c_str(), more.c_str());
    if (rc == 0) rc = 1;
  }
  if (rc != 0 && !made.empty()) std::filesystem::remove_all(made, ec);
  return rc;
}
