// The XML-page bidi connection of USB devices, which reads the device's
// pages through the package's composite-channel library.
#pragma once
#include "bidi/http_bidi_connection.h"

namespace QPrint {

class CompositeBidiConnection : public XMLBidiConnectionBase {
 public:
  explicit CompositeBidiConnection(const char16_t* address) : XMLBidiConnectionBase(address) {}
  ~CompositeBidiConnection() override = default;

  bool Open(const char16_t* deviceId, const char16_t* address, ULONG_PTR transport,
            ULONG_PTR transportParameter) override;
  // Open with the stored address; false without one.
  bool Reopen() override;

 private:
  bool OpenAddress(const char16_t* address);
};

}  // namespace QPrint
