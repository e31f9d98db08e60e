// The device's job-capability archive, any bytes, as its web server hands
// it out: the document is taken from a well-formed archive only, whole and
// with its checksum right, and what is taken is stored in the queue's
// job-capability store as the fetch stores it.
#include <cstdlib>
#include <sstream>

#include "fuzz_fixture.h"
#include "settings/tickets/jct_fetch.h"
#include "settings/tickets/jct_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string archive(reinterpret_cast<const char*>(data), size);
  std::string document;
  if (!ExtractJctDocument(archive, document)) {
    if (!document.empty()) std::abort();  // nothing half-taken is handed out
    return 0;
  }
  if (document.empty()) std::abort();
  JCTRetriever retriever(tovfuzz::QueueName());
  if (!retriever.printer()) std::abort();
  retriever.CreateFeatures();
  std::istringstream stream(document);
  if (retriever.LoadFromStream(stream)) retriever.SaveAll();
  return 0;
}
