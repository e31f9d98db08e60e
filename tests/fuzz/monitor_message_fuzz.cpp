// A message on the package monitor's pipe, any bytes, answered as the
// monitor answers a caller of this machine. The first byte picks the kind
// from the monitor's own list of the kinds it takes; unless the second byte
// is odd, the marker, the size and that kind are put into the header, so
// that the rest of the input reaches each kind's reader. The answer is the
// message with its result fields set: always as long as the message.
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "fuzz_fixture.h"
#include "platform/spooler_admin.h"

namespace {
void Put(std::vector<BYTE>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = BYTE(v >> (8 * i));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tovfuzz::Queue();
  const auto& kinds = platform::MonitorMessageKinds();
  if (kinds.empty()) std::abort();
  tovfuzz::Bytes in(data, size);
  const uint8_t pick = in.Byte();
  const bool asGiven = in.Byte() & 1;
  const std::string rest = in.Rest();
  std::vector<BYTE> message(rest.begin(), rest.end());
  if (!asGiven) {
    if (message.size() < 48) message.resize(48);
    Put(message, 0, platform::kMonitorMessageMarker);
    Put(message, 4, uint32_t(message.size()));
    Put(message, 8, kinds[pick % kinds.size()].kind);
  }
  const std::vector<BYTE> answer =
      platform::AnswerMonitorMessage(message, uint32_t(getpid()), uint32_t(getuid()));
  if (answer.size() != message.size()) std::abort();
  return 0;
}
