// tovhost [--root DIR] COMMAND ARGS...
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "host_command.h"
#include "platform/despooler.h"
#include "platform/module_version.h"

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

static void Usage() {
  std::fprintf(stderr, "usage: tovhost [--root DIR] COMMAND ARGS...\ncommands:\n");
  for (auto& [name, entry] : tovhost::Commands()) std::fprintf(stderr, "  %s\n", entry.usage.c_str());
}

int main(int argc, char** argv) {
  std::string root;
  int i = 1;
  for (; i < argc; ++i) {
    if (std::strcmp(argv[i], "--root") == 0 && i + 1 < argc) {
      root = argv[++i];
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
  root = std::filesystem::absolute(root).string();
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
  int rc;
  try {
    rc = it->second.fn(args);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tovhost: %s\n", e.what());
    rc = 1;
  }
  // A job this command made ready is printed before the process goes.
  platform::WaitDespoolerIdle();
  return rc;
}
