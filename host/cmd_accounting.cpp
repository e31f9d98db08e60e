// tovhost accounting outbox list|send|retry ID|remove ID: what the
// accounting launcher could not hand over for the current user, sending it
// now, sending an entry set aside again once its server is mended, and
// dropping an entry (one its server refused for good, say).
#include <cstdio>
#include <string>

#include "accounting/outbox.h"
#include "host_command.h"

namespace tovhost {
namespace {

int Usage(FILE* out = stderr) {
  std::fprintf(out, "usage: accounting outbox list|send|retry ID|remove ID\n");
  return out == stdout ? 0 : 2;
}

int Accounting(const Args& a) {
  if (!a.empty() && (a.back() == "--help" || a.back() == "-h")) return Usage(stdout);
  if (a.size() == 3 && a[0] == "outbox" && a[1] == "retry") {
    std::string why;
    if (!accounting::RetryOutboxEntry(std::u16string(a[2].begin(), a[2].end()), &why)) {
      std::fprintf(stderr, "accounting outbox retry: %s: %s\n", a[2].c_str(), why.c_str());
      return 1;
    }
    std::printf("%s waits for the next run\n", a[2].c_str());
    return 0;
  }
  if (a.size() == 3 && a[0] == "outbox" && a[1] == "remove") {
    std::string why;
    if (!accounting::RemoveFromOutbox(std::u16string(a[2].begin(), a[2].end()), &why)) {
      std::fprintf(stderr, "accounting outbox remove: %s: %s\n", a[2].c_str(), why.c_str());
      return 1;
    }
    std::printf("removed %s\n", a[2].c_str());
    return 0;
  }
  if (a.size() != 2 || a[0] != "outbox") return Usage();
  if (a[1] == "list") {
    const auto entries = accounting::ListOutbox();
    for (const auto& e : entries)
      std::printf("%s\t%s\t%s\t%s\t%llu bytes\tkept %s\t%d attempt%s\t%s\n",
                  std::string(e.id.begin(), e.id.end()).c_str(), e.state.c_str(), e.kind.c_str(), e.url.c_str(),
                  static_cast<unsigned long long>(e.size), e.kept.c_str(), e.attempts, e.attempts == 1 ? "" : "s",
                  e.error.c_str());
    if (entries.empty()) std::printf("the outbox is empty\n");
    return 0;
  }
  if (a[1] == "send") {
    const auto pass = accounting::SendOutbox();
    for (const auto& line : pass.lines) std::printf("%s\n", line.c_str());
    std::printf("%d sent, %d kept, %d refused, %d left to another run\n", pass.sent, pass.kept, pass.refused,
                pass.busy);
    if (pass.kept || pass.refused) {
      const int n = pass.kept + pass.refused;
      std::fprintf(stderr, "accounting outbox send: %d entr%s not taken by %s server\n", n,
                   n == 1 ? "y was" : "ies were", n == 1 ? "its" : "their");
      return 1;
    }
    return 0;
  }
  return Usage();
}

}  // namespace
}  // namespace tovhost

TOVHOST_COMMAND("accounting", "accounting outbox list|send|retry ID|remove ID   the accounting uploads kept for the current user, sending them, sending one set aside again, and removing one",
                tovhost::Accounting);
