// The query record through which callers ask a bidi connection for one device
// attribute and receive its answer.
#pragma once
#include <cstdint>
#include <string>

#include "win32/base.h"

// Value kinds and answer states of a BidiValue.
enum BidiValueStatus : int32_t { kBidiNotAsked = 0, kBidiAnswered = 1, kBidiFailed = 2 };
enum BidiValueType : int32_t { kBidiString = 0, kBidiInteger = 1, kBidiBinary = 2, kBidiNone = 3 };

// Text encodings of an item's string answers.
enum BidiTextEncoding : int32_t { kBidiRawBytes = 0, kBidiDeviceCharset = 1, kBidiUtf8 = 2 };

class BidiValue {
 public:
  BidiValue() = default;
  ~BidiValue();
  BidiValue(const BidiValue&) = delete;
  BidiValue& operator=(const BidiValue&) = delete;
  BidiValue(BidiValue&& other) noexcept;
  BidiValue& operator=(BidiValue&& other) noexcept;

  // Back to "not asked": status 0, type 3, integer -1, child count 0, empty
  // text, binary answer released.
  void Reset();
  // Replaces the binary block with a copy of size bytes (null/0 releases it).
  // Does not change status or type.
  void SetData(const BYTE* bytes, DWORD size);

  int32_t status = kBidiNotAsked;  // after a failed SNMP request a negative HRESULT
  int32_t type = kBidiNone;
  std::string text;                // narrow answer text (type 0)
  int32_t integer = -1;            // -1 when not answered
  BYTE* data = nullptr;            // binary answer (type 2), owned, from new[]
  DWORD dataLength = 0;
  int32_t childCount = 0;          // child nodes of the node that was read
};

class BidiQueryItem {
 public:
  BidiQueryItem() = default;
  // Null arguments give empty strings.
  BidiQueryItem(const char* oidText, const char16_t* name);
  BidiQueryItem(const BidiQueryItem&) = delete;
  BidiQueryItem& operator=(const BidiQueryItem&) = delete;
  BidiQueryItem(BidiQueryItem&&) noexcept = default;
  BidiQueryItem& operator=(BidiQueryItem&&) noexcept = default;

  std::string oid;                 // dotted SNMP OID, or the attribute's path
  BidiValue value;
  std::u16string attributeName;
  int32_t textEncoding = kBidiRawBytes;
};
