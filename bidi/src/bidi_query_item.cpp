#include "bidi/bidi_query_item.h"

#include <cstring>

BidiValue::~BidiValue() { delete[] data; }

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
