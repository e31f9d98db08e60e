#include "platform/root.h"

#include <cstdlib>

namespace platform {

std::string SystemRoot() {
  const char* root = std::getenv("TOV_SYSTEM_ROOT");
  return root ? std::string(root) : std::string();
}

std::string BuildOutputDir() {
  if (const char* dir = std::getenv("TOV_MODULE_DIR")) return dir;
#ifdef TOV_OUTPUT_DIR
  return TOV_OUTPUT_DIR;
#else
  return std::string();
#endif
}

}  // namespace platform
