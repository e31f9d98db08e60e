#include "bidi/http_bidi_connection.h"

#include <new>

#include "bidi/oid_object.h"
#include "bidi/xml_tree_provider.h"
#include "foundation/printer_port.h"
#include "settings/tickets/device_ticket.h"

namespace QPrint {

XMLBidiConnectionBase::XMLBidiConnectionBase(const char16_t* address) {
  if (address) address_ = address;
}

XMLBidiConnectionBase::~XMLBidiConnectionBase() { XMLBidiConnectionBase::Close(); }

bool XMLBidiConnectionBase::Reopen() {
  if (queueName_.empty()) return false;
  PrinterPort port(queueName_.c_str(), nullptr);
  if (port.portName().empty()) return false;
  return Open(nullptr, port.portName().c_str(), 0, 0);
}

void XMLBidiConnectionBase::SetTreeProvider(std::unique_ptr<XmlTreeProvider> provider) {
  treeProvider_ = std::move(provider);
}

bool XMLBidiConnectionBase::Close() {
  delete oidObject_;
  oidObject_ = nullptr;
  delete ticket_;
  ticket_ = nullptr;
  return true;
}

DeviceTicket* XMLBidiConnectionBase::CreateTicket(const std::u16string& address) {
  XmlTreeProvider* provider = GetXmlTreeProviderForConnection(this);
  if (!provider) return nullptr;
  DeviceTicket* ticket = nullptr;
  CreateDeviceTicketForConnection(address, &ticket, provider);
  return ticket;
}

bool XMLBidiConnectionBase::InitializeTicket() {
  XmlTreeProvider* provider = GetXmlTreeProviderForConnection(this);
  if (ticket_ && provider && ticket_->Initialize(address_, provider)) return true;
  Close();
  return false;
}

int32_t XMLBidiConnectionBase::GetChannelKind() {
  if (!ticket_) return kBidiChannelUdm;
  switch (ticket_->GetDeviceType()) {
    case XML_DEVICE_LEDM:
      return kBidiChannelLedm;
    case XML_DEVICE_PLS_XML:
      return kBidiChannelPlsXml;
    default:
      return kBidiChannelUdm;
  }
}

bool XMLBidiConnectionBase::Query(BidiQueryItem* items, int count, bool next) {
  if (!ticket_ || !oidObject_ || !items || count <= 0 || items[0].oid.empty()) return false;
  bool answered = false;
  for (int i = 0; i < count; ++i) {
    QueryItemRef ref(&items[i]);
    // An item that cannot be answered (memory ran out) is left as it is; the
    // others are still asked, and nothing leaves the connection as an
    // exception.
    try {
      std::string oid = items[i].oid;
      if (oidObject_->QueryItem(next, oid, &ref, ticket_)) answered = true;
    } catch (...) {
    }
    ref.Clear();
  }
  LogBidiResponses(items, count, GetChannelKind());
  return answered;
}

bool XMLBidiConnectionBase::GetValues(BidiQueryItem* items, int count) { return Query(items, count, false); }

bool XMLBidiConnectionBase::GetNextValues(BidiQueryItem* items, int count) { return Query(items, count, true); }

bool HttpBidiConnection::Open(const char16_t*, const char16_t* address, ULONG_PTR, ULONG_PTR) {
  try {
    return OpenAddress(address);
  } catch (...) {
    Close();
    return false;
  }
}

bool HttpBidiConnection::OpenAddress(const char16_t* address) {
  if (!address) return false;
  std::u16string wanted = address;
  Close();
  address_ = wanted;
  if (address_.empty()) return false;
  ticket_ = CreateTicket(address_);
  if (!ticket_) return false;
  switch (ticket_->GetDeviceType()) {
    case XML_DEVICE_LEDM:
      oidObject_ = new (std::nothrow) LEDMOIDObject();
      break;
    case XML_DEVICE_PLS_XML:
      oidObject_ = new (std::nothrow) PLSXMLOIDObject();
      break;
    default:
      break;
  }
  if (!oidObject_) {
    Close();
    return false;
  }
  return InitializeTicket();
}

bool HttpBidiConnection::Reopen() {
  if (address_.empty()) return false;
  std::u16string address = address_;
  return Open(nullptr, address.c_str(), 0, 0);
}

}  // namespace QPrint
