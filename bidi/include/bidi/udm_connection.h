// The bidi connections that work through the UDM client: a device port
// (kind 0), a WSD port (WSDConnection, kind 1) and a network address
// (SNMPConnection, kind 2).
#pragma once
#include <cstdint>
#include <string>

#include "bidi/bidi_log.h"
#include "bidi/bidi_query_item.h"
#include "win32/base.h"

class UdmClient;

namespace QPrint {

// The print-contract rule: major 1 or more, or major 0 with minor 5 or more.
// An unanswered version is -1.
bool IsPrintContractVersionSupported(int32_t major, int32_t minor);

class UDMConnection : public BidiPrinterConnectionIntf {
 public:
  // Throws the integer E_OUTOFMEMORY when the client cannot be allocated.
  UDMConnection(const char16_t* portText, const char16_t* queueName, int kind);
  ~UDMConnection() override;
  UDMConnection(const UDMConnection&) = delete;
  UDMConnection& operator=(const UDMConnection&) = delete;

  // The four arguments are ignored.
  bool Open(const char16_t* deviceId, const char16_t* address, ULONG_PTR transport,
            ULONG_PTR transportParameter) override;
  bool Reopen() override;
  bool Close() override;
  bool GetValues(BidiQueryItem* items, int count) override;
  bool GetNextValues(BidiQueryItem* items, int count) override;
  int32_t GetChannelKind() override { return kBidiChannelUdm; }
  virtual bool SendPrepareToPrint();
  virtual bool IsWSPreparedToPrintSupported();

  bool ProbeModelName();
  bool ProbeUsbModelName();
  bool ProbeDeviceStatus();
  bool ProbePrintContract();
  // The reserved argument is not read.
  bool GetDeviceLocaleStrings(HANDLE printer, const void* reserved, const std::u16string& tagValueName,
                              const std::u16string& locale, int qualityNumber);

  UdmClient* Client() const { return client_; }

 protected:
  bool OpenSteps();

 private:
  UdmClient* client_ = nullptr;
  bool analysisOn_ = true;
};

class WSDConnection : public UDMConnection {
 public:
  WSDConnection(const char16_t* portText, const char16_t* queueName, int kind = 1)
      : UDMConnection(portText, queueName, kind) {}
};

class SNMPConnection : public UDMConnection {
 public:
  SNMPConnection(const char16_t* portText, const char16_t* queueName, int kind = 2)
      : UDMConnection(portText, queueName, kind) {}
};

}  // namespace QPrint
