// Little-endian byte building and reading for the metafile and spool-file
// records: every field is written and read at its offset, never through a
// struct overlay, so the records are the same on every build.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "win32/base.h"

namespace platform::emf {

class Bytes {
 public:
  std::vector<BYTE>& data() { return b_; }
  const std::vector<BYTE>& data() const { return b_; }
  size_t size() const { return b_.size(); }
  Bytes& U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) b_.push_back(static_cast<BYTE>(v >> (8 * i)));
    return *this;
  }
  Bytes& I32(int32_t v) { return U32(static_cast<uint32_t>(v)); }
  Bytes& U16(uint16_t v) {
    b_.push_back(static_cast<BYTE>(v));
    b_.push_back(static_cast<BYTE>(v >> 8));
    return *this;
  }
  Bytes& U64(uint64_t v) {
    U32(static_cast<uint32_t>(v));
    return U32(static_cast<uint32_t>(v >> 32));
  }
  Bytes& F32(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return U32(v);
  }
  Bytes& Raw(const void* p, size_t n) {
    const BYTE* s = static_cast<const BYTE*>(p);
    b_.insert(b_.end(), s, s + n);
    return *this;
  }
  Bytes& Zero(size_t n) {
    b_.insert(b_.end(), n, 0);
    return *this;
  }
  Bytes& Pad4() {
    while (b_.size() % 4) b_.push_back(0);
    return *this;
  }
  // Text as UTF-16LE code units.
  Bytes& Text(const std::u16string& s) {
    for (char16_t c : s) U16(static_cast<uint16_t>(c));
    return *this;
  }
  void Set32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b_[at + i] = static_cast<BYTE>(v >> (8 * i));
  }

 private:
  std::vector<BYTE> b_;
};

inline uint32_t Get32(const BYTE* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
inline int32_t GetI32(const BYTE* p) { return static_cast<int32_t>(Get32(p)); }
inline uint16_t Get16(const BYTE* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint64_t Get64(const BYTE* p) { return Get32(p) | (static_cast<uint64_t>(Get32(p + 4)) << 32); }
inline float GetF32(const BYTE* p) {
  uint32_t v = Get32(p);
  float f;
  std::memcpy(&f, &v, 4);
  return f;
}

struct SpoolLimits;

// The checks of one page's metafile, a record at a time: ValidateMetafile
// runs them over a page in memory; a page played where others may still
// change it (a mapped spool file) runs them on each record's own copy just
// before that copy is played.
class MetafileCheck {
 public:
  // Keeps `limits` by reference: they outlive the check.
  MetafileCheck(const SpoolLimits& limits, std::string* why);
  ~MetafileCheck();
  // The page's header record, `pageSize` the bytes of the whole page; the
  // header's own size is its second DWORD (at most pageSize).
  bool Header(const BYTE* header, size_t pageSize);
  // The record at offset `at` of the page, its `n` bytes (8 or more, a
  // multiple of 4, within the page) at `record`.
  bool Record(const BYTE* record, size_t n, size_t at);
  // After EMR_EOF: no record past it, and the header's record count.
  bool Ended() const { return eof_; }
  bool Finish();

 private:
  struct Checker;
  std::unique_ptr<Checker> c_;
  std::string* why_;
  size_t pageSize_ = 0;
  uint32_t records_ = 1, declared_ = 0;
  DWORD maxRecords_ = 0;
  bool eof_ = false;
};

}  // namespace platform::emf
