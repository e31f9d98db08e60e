// tovhost [--root DIR] COMMAND ARGS... [--ui-script FILE] [--ui-policy cancel|default]
//         [--ui-journal FILE] [--ui-dump DIR] [--ui-png DIR]
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
};
std::map<std::string, Entry>& Commands() {
  static std::map<std::string, Entry> commands;
  return commands;
}
}  // namespace

CommandRegistrar::CommandRegistrar(const char* name, const char* usage, CommandFn fn) {
  Commands()[name] = Entry{usage, fn};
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

int main(int argc, char** argv) {
  // A verb loads and frees the driver's modules and page-sized buffers many
  // times over; handing the freed top of the heap back to the system after
  // each one (and faulting it in again) cost a third of a sheet's opening.
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  mallopt(M_TOP_PAD, 16 << 20);
  std::string root;
  int i = 1;
  for (; i < argc; ++i) {
    if (std::strcmp(argv[i], "--root") == 0) {
      if (i + 1 >= argc || !*argv[i + 1]) {
        std::fprintf(stderr, "tovhost: --root needs a folder\n");
        return 2;
      }
      root = argv[++i];
    } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      // Asked for: the list of verbs on standard output, and success.
      Usage(stdout);
      return 0;
    } else if (std::strcmp(argv[i], "--ui-png") == 0 && i + 1 < argc) {
      // Each modal dialog is pictured when first idle and as it ends.
      platform::ui::SetModalSnapshotDirectory(argv[++i]);
    } else {
      break;
    }
  }
  if (root.empty()) {
    if (const char* env = std::getenv("TOV_SYSTEM_ROOT")) root = env;
    else root = (std::filesystem::current_path() / "tovroot").string();
  }
  std::error_code ec;
  std::filesystem::create_directories(root, ec);
  root = std::filesystem::absolute(root, ec).string();
  if (!CheckRoot(root)) return 1;
  // Before any command starts a thread: later changes of the environment go
  // through SetEnvironmentVariable, which leaves the C library's alone.
  setenv("TOV_SYSTEM_ROOT", root.c_str(), 1);

  if (i >= argc) {
    Usage();
    return 2;
  }
  auto it = tovhost::Commands().find(argv[i]);
  if (it == tovhost::Commands().end()) {
    std::fprintf(stderr, "tovhost: unknown command '%s'\n", argv[i]);
    Usage();
    return 2;
  }
  tovhost::Args args(argv + i + 1, argv + argc);
  std::string uiError;
  // The session agent runs UI for other processes: it applies the script and
  // the dump to what it is asked to show, so they stay its own options.
  const bool ownUiOptions = std::strcmp(argv[i], "session") == 0;
  if (!ownUiOptions && !TakeUiOptions(args, &uiError)) {
    std::fprintf(stderr, "tovhost: %s\n", uiError.c_str());
    return 2;
  }
  if (ownUiOptions)
    for (size_t k = 0; k + 1 < args.size(); ++k)
      if (args[k] == "--ui-script") g_scriptFile = args[k + 1];
  // A script is what the person would have done: a step that cannot be done
  // stops there (its window cancelled) and fails the run.
  platform::ui::SetStopAtFailedStep(true);
  // The package's port monitor serves its pipe while a verb that may print
  // or choose a destination runs, as the spooler's monitor would: through
  // it a user who may only print has a queue switched to the chosen device.
  // A process that already serves the pipe keeps it.
  std::unique_ptr<platform::PackageMonitorServer> monitor;
  for (const char* verb : {"print", "properties", "rundll32", "hub"})
    if (std::strcmp(argv[i], verb) == 0) monitor = std::make_unique<platform::PackageMonitorServer>();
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
  return rc;
}
