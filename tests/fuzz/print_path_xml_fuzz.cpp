// A stored destination's print-path XML, any bytes, as the target history
// reads it back: a null path or one that writes and reads again the same.
#include <cstdlib>
#include <string>

#include "fuzz_fixture.h"
#include "hub/print_path.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tovfuzz::Queue();  // a system root for the COM and XML services
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::unique_ptr<QPrint::PrintPath> path = QPrint::PrintPathFromXml(text.c_str());
  if (!path) return 0;
  // What a read path writes reads back to the same document.
  const std::string once = path->ToXml();
  std::unique_ptr<QPrint::PrintPath> again = QPrint::PrintPathFromXml(once.c_str());
  if (!again || again->ToXml() != once) std::abort();
  return 0;
}
