// The bidi connection to the device behind a print share (\\server\queue):
// found from the destination's configured address, its directory-service
// address or the shared queue's port, remembered in the print path so the
// next call skips the search, and told to the local queue.
#pragma once
#include <memory>
#include <string>

#include "bidi/bidi_log.h"
#include "hub/print_path.h"

namespace QPrint {

// Owns a device connection: closes it, then deletes it.
struct ConnectionDeleter {
  void operator()(BidiPrinterConnectionIntf* c) const {
    if (!c) return;
    c->Close();
    delete c;
  }
};
using ConnectionPtr = std::unique_ptr<BidiPrinterConnectionIntf, ConnectionDeleter>;

class UNCBidiConnectionHelper {
 public:
  virtual ~UNCBidiConnectionHelper() = default;
  // The caller owns the connection; `opened` tells whether it is open. Null
  // when no device was found.
  BidiPrinterConnectionIntf* OpenConnection(PrintPath* path, const std::u16string& sharePath,
                                            const std::u16string& sharePortName, bool& opened);
};

// "host[:port]" (9100 when none): kind 2 for a numeric host, 4 for a name;
// "BidiPort" := the text. False when it does not parse.
bool ParseBidiAddress(PrintPath* path, const std::u16string& text, std::u16string& address, DWORD& port,
                      DWORD& kind);
// Tries the node on each local IPX network, the last adapter first, until
// the connection opens; then `node` is the full address and "BidiPort" too.
bool FindIpxNetworkForNode(std::u16string& node, PrintPath* path, BidiPrinterConnectionIntf* connection);

}  // namespace QPrint
