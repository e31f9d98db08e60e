// The bidi connections that answer SNMP OIDs from a device's XML pages (LEDM
// management pages or the older product-information page), and the one of
// them that fetches the pages from the device's web server.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "bidi/bidi_log.h"
#include "bidi/bidi_query_item.h"

namespace QPrint {

class DeviceTicket;
class OIDObject;
class XmlTreeProvider;

class XMLBidiConnectionBase : public BidiPrinterConnectionIntf {
 public:
  explicit XMLBidiConnectionBase(const char16_t* address);
  ~XMLBidiConnectionBase() override;
  XMLBidiConnectionBase(const XMLBidiConnectionBase&) = delete;
  XMLBidiConnectionBase& operator=(const XMLBidiConnectionBase&) = delete;

  // Only the address is read; it must not be null or empty.
  bool Open(const char16_t* deviceId, const char16_t* address, ULONG_PTR transport,
            ULONG_PTR transportParameter) override = 0;
  // Opens the port of the connection's queue.
  bool Reopen() override;
  // Drops the ticket and the OID object. Always true.
  bool Close() override;
  // True when at least one item was answered; the items are logged.
  bool GetValues(BidiQueryItem* items, int count) override;
  bool GetNextValues(BidiQueryItem* items, int count) override;
  // 0 while closed; 2 for LEDM pages, 3 for the product-information page.
  int32_t GetChannelKind() override;

  const std::u16string& address() const { return address_; }
  DeviceTicket* ticket() const { return ticket_; }
  OIDObject* oidObject() const { return oidObject_; }

  // The connection's own source of device pages (GetXmlTreeProviderForConnection
  // makes it): connections on other threads never share one.
  XmlTreeProvider* treeProvider() const { return treeProvider_.get(); }
  void SetTreeProvider(std::unique_ptr<XmlTreeProvider> provider);

 protected:
  bool Query(BidiQueryItem* items, int count, bool next);
  // Builds the ticket for the address through this connection's provider;
  // null when the provider serves neither kind of page.
  DeviceTicket* CreateTicket(const std::u16string& address);
  // Loads the device tree into the new ticket; a ticket that cannot load it
  // is dropped, so the connection stays closed.
  bool InitializeTicket();

  std::u16string queueName_;
  std::u16string address_;
  DeviceTicket* ticket_ = nullptr;
  OIDObject* oidObject_ = nullptr;
  std::unique_ptr<XmlTreeProvider> treeProvider_;
};

class HttpBidiConnection : public XMLBidiConnectionBase {
 public:
  explicit HttpBidiConnection(const char16_t* address) : XMLBidiConnectionBase(address) {}
  ~HttpBidiConnection() override = default;

  bool Open(const char16_t* deviceId, const char16_t* address, ULONG_PTR transport,
            ULONG_PTR transportParameter) override;
  // Open with the stored address; false without one.
  bool Reopen() override;

 private:
  bool OpenAddress(const char16_t* address);
};

}  // namespace QPrint
