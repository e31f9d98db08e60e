// The bidi connection that asks a device for values by SNMP OID, through the
// package's device-I/O COM server (variable list and SNMP session).
#pragma once
#include <string>

#include "bidi/bidi_log.h"
#include "bidi/device_io.h"

namespace QPrint {

// Resolves a queue's port to a device address through the server's port
// resolver.
class PortResolver {
 public:
  PortResolver() = default;
  virtual ~PortResolver() = default;
  virtual bool Resolve(const std::u16string& queueName, std::u16string& deviceId, std::u16string& address,
                       DWORD& portData, DWORD& transportFlags, DWORD& transportParameter);
};

class CorvexBidiConnection : public BidiPrinterConnectionIntf {
 public:
  static constexpr int kBatchSize = 20;
  enum DecodeMode { kDecodeGet = 0, kDecodeGetNext = 1 };

  explicit CorvexBidiConnection(const std::u16string& queueName);
  ~CorvexBidiConnection() override;
  CorvexBidiConnection(const CorvexBidiConnection&) = delete;
  CorvexBidiConnection& operator=(const CorvexBidiConnection&) = delete;

  bool Open(const char16_t* deviceId, const char16_t* address, ULONG_PTR transport,
            ULONG_PTR transportParameter) override;
  bool Reopen() override;
  bool Close() override;
  bool GetValues(BidiQueryItem* items, int count) override;
  bool GetNextValues(BidiQueryItem* items, int count) override;
  int32_t GetChannelKind() override { return kBidiChannelSnmp; }

  // Chooses the community name and publishes it for the address; the result
  // is ignored by the callers.
  void PublishCommunityName(const std::u16string& address);
  bool ResolveFromSpoolerPort(HANDLE printer, DWORD& transportParameter, std::u16string& address,
                              DWORD& transport);
  // The custom print-quality strings of the device in a locale, through the
  // data-map library loaded for this one call.
  bool GetDeviceLocaleStrings(HANDLE printer, const std::u16string& printerName, const std::u16string& tagValueName,
                              const std::u16string& locale, int qualityNumber);

  // Decodes the answers of one request in the list into items (n of them).
  // True when at least one item was answered with a decodable type.
  static bool DecodeAnswers(IDeviceIoVariableList* list, BidiQueryItem* items, int n, HRESULT requestResult,
                            DecodeMode mode);
  // The transport bit a session is opened with: the first of 4, 2, 8, 0x10, 1.
  static DWORD PickTransport(DWORD flags);

 private:
  bool InitializeCom();
  bool PrepareBatch(BidiQueryItem* items, int count);
  void RetryMemorySize(BidiQueryItem* items, int count);

  std::u16string queueName_;
  std::u16string secondName_;
  IDeviceIoVariableList* list_ = nullptr;
  IDeviceIoSnmpSession* session_ = nullptr;
  HRESULT comInit_ = E_FAIL;
  int comInits_ = 0;  // initialisations recorded on the thread, balanced by the destructor
  bool open_ = false;
};

}  // namespace QPrint
