#include "bidi/oid_object.h"

#include <cstdint>
#include <memory>
#include <new>

#include "bidi/ledm_oid_map.h"
#include "bidi/oid_mapper.h"
#include "bidi/plsxml_oid_map.h"
#include "foundation/multi_type_string.h"
#include "settings/tickets/device_ticket.h"

namespace QPrint {

namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f'; }

}  // namespace

std::u16string TicketPath(const std::u16string& devicePath) {
  std::u16string out;
  out.reserve(devicePath.size() + 4);
  for (size_t i = 0; i < devicePath.size(); ++i) {
    char16_t c = devicePath[i];
    out += c;
    if (c != u'[') continue;
    size_t j = i + 1;
    uint64_t n = 0;
    while (j < devicePath.size() && devicePath[j] >= u'0' && devicePath[j] <= u'9' && j - i <= 9)
      n = n * 10 + (devicePath[j++] - u'0');
    if (j == i + 1 || j >= devicePath.size() || devicePath[j] != u']') continue;
    std::string position = std::to_string(n + 1);
    out.append(position.begin(), position.end());
    i = j - 1;
  }
  return out;
}

bool QueryItemRef::SetOid(const std::string& oid) {
  if (!item_ || oid.empty()) return false;
  item_->oid = oid;
  return true;
}

bool QueryItemRef::SetString(const std::u16string& text) {
  if (!item_) return false;
  BidiValue& value = item_->value;
  value.Reset();
  value.status = kBidiFailed;
  if (text.empty()) return false;
  std::string narrow;
  bool utf8 = item_->textEncoding == 1 || item_->textEncoding == 2;
  if (!(utf8 ? WideToUtf8String(text, narrow) : WideToAnsiString(text, narrow))) return false;
  value.status = kBidiAnswered;
  value.type = kBidiString;
  value.text = std::move(narrow);
  return true;
}

bool QueryItemRef::SetInteger(const std::u16string& text) {
  if (!item_) return false;
  BidiValue& value = item_->value;
  value.Reset();
  if (text.empty()) return false;
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  int64_t number = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    number = number * 10 + (text[i] - u'0');
    if (number > int64_t(INT32_MAX) + 1) return false;
  }
  if (negative) number = -number;
  if (number > INT32_MAX || number < INT32_MIN) return false;
  value.status = kBidiAnswered;
  value.type = kBidiInteger;
  value.integer = static_cast<int32_t>(number);
  return true;
}

bool QueryItemRef::SetBinary(const std::u16string& text) {
  if (!item_) return false;
  BidiValue& value = item_->value;
  value.Reset();
  if (text.empty()) return false;
  std::string narrow;
  if (!WideToAnsiString(text, narrow)) return false;
  try {
    value.SetData(reinterpret_cast<const BYTE*>(narrow.data()), static_cast<DWORD>(narrow.size()));
  } catch (const std::bad_alloc&) {
    return false;
  }
  value.type = kBidiBinary;
  value.status = kBidiAnswered;
  value.text = std::move(narrow);
  return true;
}

bool QueryItemRef::SetValue(const std::u16string& text, int32_t valueType) {
  switch (valueType) {
    case kBidiString:
      return SetString(text);
    case kBidiInteger:
      return SetInteger(text);
    case kBidiBinary:
      return SetBinary(text);
    default:
      return false;
  }
}

bool OIDObject::QueryItem(bool next, const std::string& oid, QueryItemRef* item, DeviceTicket* ticket) {
  if (!ticket) return false;
  OIDMapperFactory* factory = nullptr;
  switch (ticket->GetDeviceType()) {
    case 1:
      factory = GetLEDMMapperFactory();
      break;
    case 2:
      factory = GetZORMapperFactory();
      break;
    default:
      return false;
  }
  if (!factory) return false;
  std::unique_ptr<OIDMapper> mapper(factory->CreateMapper(oid));
  if (!mapper) return false;
  if (!item) return false;

  if (mapper->gate && !mapper->gate(oid, item, ticket, mapper->cacheFlag)) {
    item->SetOid(kInvalidOid);
    return false;
  }

  bool result = false;
  if (!next) {
    std::u16string path = mapper->xpath;
    for (;;) {
      std::u16string text;
      if (ticket->GetValue(TicketPath(path), &text, mapper->cacheFlag != 0)) {
        result = item->SetValue(text, mapper->valueType);
        break;
      }
      if (mapper->alternates.empty()) break;
      path = std::move(mapper->alternates.front());
      mapper->alternates.pop_front();
    }
    int32_t children = 0;
    if (item->get() && ticket->GetChildCount(TicketPath(path), &children)) item->get()->value.childCount = children;
  } else {
    result = QueryItem(false, mapper->nextOid, item, ticket);
    if (result) {
      item->SetOid(mapper->nextOid);
    } else if (mapper->nextOid.empty()) {
      item->SetOid(kInvalidOid);
    } else {
      item->SetOid(mapper->nextOid);
      if (BidiQueryItem* raw = item->get()) {
        raw->value.Reset();
        raw->value.status = kBidiFailed;
      }
    }
  }

  if (mapper->postConverter) mapper->postConverter(oid, item);
  return result;
}

}  // namespace QPrint
