// Answering bidi query items from a device ticket through the OID tables.
#pragma once
#include <cstdint>
#include <string>

#include "bidi/bidi_query_item.h"

namespace QPrint {

class DeviceTicket;

// The OID tables and the interpreter and tray tables count positions in a
// device path from 0 ("[0]" is the first element); the device ticket reads
// XPath, whose positions start at 1. Every device path goes through this on
// its way to the ticket.
std::u16string TicketPath(const std::u16string& devicePath);

// A handle to one query item; every value writer works through it.
class QueryItemRef {
 public:
  QueryItemRef() = default;
  explicit QueryItemRef(BidiQueryItem* item) : item_(item) {}

  void Set(BidiQueryItem* item) { item_ = item; }
  void Clear() { item_ = nullptr; }
  BidiQueryItem* get() const { return item_; }
  explicit operator bool() const { return item_ != nullptr; }

  // Replaces the item's OID text when the text is not empty.
  bool SetOid(const std::string& oid);
  // Status 2 first; then status 1, type 0 and the text converted to UTF-8
  // (encodings 1 and 2) or the ANSI code page. False for an empty text or a
  // failed conversion.
  bool SetString(const std::u16string& text);
  // The decimal number at the start of the text (white space, sign, digits);
  // false for an empty text or a number outside 32 bits (value reset).
  bool SetInteger(const std::u16string& text);
  // The text in the ANSI code page, as bytes without a terminator and as text.
  bool SetBinary(const std::u16string& text);
  // By value type: 0 string, 1 integer, 2 binary; any other type is false.
  bool SetValue(const std::u16string& text, int32_t valueType);

 private:
  BidiQueryItem* item_ = nullptr;
};

class OIDObject {
 public:
  OIDObject() = default;
  virtual ~OIDObject() = default;
  virtual int32_t GetKind() { return 0; }

  // Answers one item: a get of the OID (next false) or a get-next (next
  // true). The ticket's device type chooses the table: 1 LEDM, 2 PLS XML.
  bool QueryItem(bool next, const std::string& oid, QueryItemRef* item, DeviceTicket* ticket);
};

class LEDMOIDObject : public OIDObject {
 public:
  int32_t GetKind() override { return 1; }
};

class PLSXMLOIDObject : public OIDObject {
 public:
  int32_t GetKind() override { return 2; }
};

}  // namespace QPrint
