// Shared helpers of the PCL XL tests: a spool that records each write, and
// hexadecimal byte texts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "render/pclxl/pclxl_writer.h"

namespace pclxltest {

// Stands in for the print spooler. The writer holds its address as the callback context, so the
// spool must live until the writer is closed.
struct Spool {
  std::vector<std::vector<uint8_t>> writes;
  int failuresLeft = 0;  // the next n writes fail (answer 0)

  std::vector<uint8_t> All() const {
    std::vector<uint8_t> all;
    // Joins the writes in the order they arrived, which hides where one ended and the next began;
    // tests of the boundaries look at the writes themselves.
    for (const auto& w : writes) all.insert(all.end(), w.begin(), w.end());
    return all;
  }
};

inline DWORD SpoolWrite(void* context, const void* buffer, DWORD length) {
  Spool* spool = static_cast<Spool*>(context);
  // A failing write uses up one planned failure and records nothing.
  if (spool->failuresLeft > 0) {
    --spool->failuresLeft;
    return 0;
  }
  const uint8_t* b = static_cast<const uint8_t*>(buffer);
  // Copies the bytes, so later changes to the writer's buffer cannot alter the record.
  spool->writes.emplace_back(b, b + length);
  return length;
}

inline PclXlWriter* NewWriter(Spool& spool, int32_t capacity = PclXlWriter::kDefaultCapacity) {
  PclXlWriter* w = PclXlWriter::Create(capacity);
  // Skipped when Create refuses the capacity; the caller then gets null.
  if (w) PclXlWriter::SetDeviceContext(w, &spool, &SpoolWrite);
  return w;
}

// "D1 58 02" -> bytes.
inline std::vector<uint8_t> Hex(const std::string& text) {
  std::vector<uint8_t> out;
  int nibbles = 0;
  uint8_t cur = 0;
  // Characters other than hexadecimal digits are skipped, and an odd digit at the end is dropped.
  for (char ch : text) {
    int v;
    if (ch >= '0' && ch <= '9') v = ch - '0';
    else if (ch >= 'A' && ch <= 'F') v = ch - 'A' + 10;
    else if (ch >= 'a' && ch <= 'f') v = ch - 'a' + 10;
    else continue;
    cur = static_cast<uint8_t>((cur << 4) | v);
    if (++nibbles == 2) {
      out.push_back(cur);
      nibbles = 0;
      cur = 0;
    }
  }
  return out;
}

inline std::string ToHex(const std::vector<uint8_t>& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string s;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i) s += ' ';
    s += digits[bytes[i] >> 4];
    s += digits[bytes[i] & 15];
  }
  return s;
}

}  // namespace pclxltest
