// What the fuzz targets share: a system root of their own for the whole
// process, with the driver package installed and one queue on a port that
// keeps the device's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "win32/base.h"

namespace tovfuzz {

// The queue's name; the root and the queue are made on first use and the
// root is removed when the process ends.
const char16_t* QueueName();
// The queue opened with all access (owned by the fixture).
HANDLE Queue();

// The input as UTF-16 text, read as UTF-8 (invalid bytes become U+FFFD).
std::u16string Utf16(const uint8_t* data, size_t size);

// Values taken one after another from the input, for targets that build
// in-memory values: past the end every value is zero or empty.
class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool empty() const { return at_ >= size_; }
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  uint32_t Dword() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(Byte()) << (8 * i);
    return v;
  }
  // A length byte, then that many bytes.
  std::string Narrow() {
    size_t n = Byte();
    std::string out;
    while (n-- && !empty()) out.push_back(char(Byte()));
    return out;
  }
  // A length byte, then that many UTF-16 units (two bytes each, any value,
  // lone surrogates and U+0000 included).
  std::u16string Wide() {
    size_t n = Byte();
    std::u16string out;
    while (n-- && !empty()) {
      const uint16_t lo = Byte();
      out.push_back(char16_t(lo | (uint16_t(Byte()) << 8)));
    }
    return out;
  }
  // What is left.
  std::string Rest() {
    std::string out(reinterpret_cast<const char*>(data_ + (at_ < size_ ? at_ : size_)), at_ < size_ ? size_ - at_ : 0);
    at_ = size_;
    return out;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

}  // namespace tovfuzz
