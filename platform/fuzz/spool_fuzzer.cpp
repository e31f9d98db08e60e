// The coverage-guided fuzzer of the EMF spool reader and player (libFuzzer).
// Built with clang beside a build without the sanitizers; the reader and the
// player are compiled into it with coverage, the rest comes from the
// platform library. The same input goes the way of the mutation driver
// among the platform tests.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "emf_spool_feed.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The player reads its limits from the machine's settings: a system root
  // of its own, empty, so the defaults hold.
  static std::string root = (std::filesystem::temp_directory_path() / "tov-spool-fuzzer").string();
  std::filesystem::create_directories(root);
  setenv("TOV_SYSTEM_ROOT", root.c_str(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tovfuzz::FeedSpoolBytes(data, size);
  return 0;
}
