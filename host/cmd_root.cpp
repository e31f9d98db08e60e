// tovhost root : shows the system root and what it holds.
#include <cstdio>
#include <filesystem>

#include "host_command.h"
#include "platform/root.h"

namespace {
int ShowRoot(const tovhost::Args&) {
  std::string root = platform::SystemRoot();
  std::printf("system root: %s\n", root.c_str());
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_regular_file(ec))
      std::printf("  %s (%ju bytes)\n", std::filesystem::relative(it->path(), root).string().c_str(),
                  (uintmax_t)it->file_size(ec));
  }
  return 0;
}
}  // namespace

TOVHOST_COMMAND("root", "root                      show the system root and its files", ShowRoot);
