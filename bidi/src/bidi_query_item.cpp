#include "bidi/bidi_query_item.h"

#include <cstring>
#include <utility>

BidiValue::~BidiValue() { delete[] data; }

BidiValue::BidiValue(BidiValue&& other) noexcept { *this = std::move(other); }

BidiValue& BidiValue::operator=(BidiValue&& other) noexcept {
  if (this == &other) return *this;
  delete[] data;
  status = other.status;
  type = other.type;
  text = std::move(other.text);
  integer = other.integer;
  data = other.data;
  dataLength = other.dataLength;
  childCount = other.childCount;
  other.data = nullptr;
  other.Reset();
  return *this;
}

void BidiValue::Reset() {
  status = kBidiNotAsked;
  type = kBidiNone;
  integer = -1;
  childCount = 0;
  text.clear();
  delete[] data;
  data = nullptr;
  dataLength = 0;
}

void BidiValue::SetData(const BYTE* bytes, DWORD size) {
  BYTE* copy = nullptr;
  if (bytes != nullptr && size != 0) {
    copy = new BYTE[size];
    std::memcpy(copy, bytes, size);
  } else {
    size = 0;
  }
  delete[] data;
  data = copy;
  dataLength = size;
}

BidiQueryItem::BidiQueryItem(const char* oidText, const char16_t* name)
    : oid(oidText != nullptr ? oidText : ""), attributeName(name != nullptr ? name : u"") {}
