// Asks the device through the spooler's own bidi channel (the port monitor's
// bidi extension) for the installed pen configuration.
#pragma once
#include <cstdint>

#include "win32/base.h"

class IBidiSpl;

class SpoolerBidiClient {
 public:
  SpoolerBidiClient() = default;
  ~SpoolerBidiClient();
  SpoolerBidiClient(const SpoolerBidiClient&) = delete;
  SpoolerBidiClient& operator=(const SpoolerBidiClient&) = delete;

  // Initialises COM on the thread and binds the spooler's bidi object to the
  // printer; false with the HRESULT as the thread's last error.
  bool Bind(const char16_t* printerName);
  void Unbind();
  // "/Printer/PenStatus"; 0 when unbound or unanswered.
  int32_t GetPenStatus();

  int32_t penStatus() const { return penStatus_; }
  int32_t duplexUnit() const { return duplexUnit_; }
  int32_t inputBin() const { return inputBin_; }
  bool bound() const { return bound_; }

 private:
  IBidiSpl* bidiSpl_ = nullptr;
  int32_t penStatus_ = 0;
  int32_t duplexUnit_ = -1;
  bool bound_ = false;
  int32_t inputBin_ = -1;
  int32_t requestParameter_ = 0;  // attached as BIDI_INT input data when not 0
  bool comInitialised_ = false;
};
