#include "bidi/composite_bidi_connection.h"

#include <new>

#include "bidi/oid_object.h"
#include "settings/tickets/device_ticket.h"

namespace QPrint {

bool CompositeBidiConnection::Open(const char16_t*, const char16_t* address, ULONG_PTR, ULONG_PTR) {
  try {
    return OpenAddress(address);
  } catch (...) {
    Close();
    return false;
  }
}

bool CompositeBidiConnection::OpenAddress(const char16_t* address) {
  if (!address) return false;
  std::u16string wanted = address;
  Close();
  address_ = wanted;
  if (address_.empty()) return false;
  oidObject_ = new (std::nothrow) OIDObject();
  if (!oidObject_) return false;
  ticket_ = CreateTicket(address_);
  if (!ticket_) {
    Close();
    return false;
  }
  return InitializeTicket();
}

bool CompositeBidiConnection::Reopen() {
  if (address_.empty()) return false;
  std::u16string address = address_;
  return Open(nullptr, address.c_str(), 0, 0);
}

}  // namespace QPrint
