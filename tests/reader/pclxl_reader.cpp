#include "pclxl_reader.h"

#include <cstring>

namespace pclxltest {

const Attribute* Operator::Find(uint8_t attributeId) const {
  for (const Attribute& a : attributes) {
    if (a.id == attributeId) return &a;
  }
  return nullptr;
}

namespace {

class Cursor {
 public:
  explicit Cursor(const std::vector<uint8_t>& b) : bytes_(b) {}
  bool AtEnd() const { return pos_ >= bytes_.size(); }
  size_t pos() const { return pos_; }
  void set_pos(size_t p) { pos_ = p; }
  bool Take(size_t n, uint64_t* out) {
    if (bytes_.size() - pos_ < n) return false;
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i) v |= static_cast<uint64_t>(bytes_[pos_ + i]) << (8 * i);
    pos_ += n;
    *out = v;
    return true;
  }
  bool TakeBytes(size_t n, std::vector<uint8_t>* out) {
    if (bytes_.size() - pos_ < n) return false;
    out->assign(bytes_.begin() + static_cast<long>(pos_), bytes_.begin() + static_cast<long>(pos_ + n));
    pos_ += n;
    return true;
  }
  uint8_t Peek() const { return bytes_[pos_]; }

 private:
  const std::vector<uint8_t>& bytes_;
  size_t pos_ = 0;
};

// Element size and signedness of a data-type tag's base type (low 3 bits of
// the tag: ubyte, uint16, uint32, sint16, sint32, real32).
bool BaseType(uint8_t tag, size_t* size, bool* isSigned, bool* isReal) {
  switch (tag & 0x07) {
    case 0: *size = 1; *isSigned = false; *isReal = false; return true;
    case 1: *size = 2; *isSigned = false; *isReal = false; return true;
    case 2: *size = 4; *isSigned = false; *isReal = false; return true;
    case 3: *size = 2; *isSigned = true; *isReal = false; return true;
    case 4: *size = 4; *isSigned = true; *isReal = false; return true;
    case 5: *size = 4; *isSigned = false; *isReal = true; return true;
    default: return false;
  }
}

bool ReadElement(Cursor& c, uint8_t tag, Value* v) {
  size_t size;
  bool isSigned, isReal;
  if (!BaseType(tag, &size, &isSigned, &isReal)) return false;
  uint64_t raw;
  if (!c.Take(size, &raw)) return false;
  if (isReal) {
    uint32_t bits = static_cast<uint32_t>(raw);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    v->reals.push_back(f);
  } else if (isSigned) {
    v->ints.push_back(size == 2 ? static_cast<int64_t>(static_cast<int16_t>(raw))
                                : static_cast<int64_t>(static_cast<int32_t>(raw)));
  } else {
    v->ints.push_back(static_cast<int64_t>(raw));
  }
  return true;
}

bool Fail(std::string* error, const std::string& why, size_t pos) {
  if (error) *error = why + " at offset " + std::to_string(pos);
  return false;
}

bool IsWhiteSpace(uint8_t b) { return b == 0x00 || (b >= 0x09 && b <= 0x0D) || b == 0x20; }

}  // namespace

std::optional<Stream> Parse(const std::vector<uint8_t>& bytes, std::string* error) {
  Stream stream;
  Cursor c(bytes);
  // A stream header is a text line introduced by a binding character.
  if (!bytes.empty() && (bytes[0] == ')' || bytes[0] == '(' || bytes[0] == '`')) {
    size_t end = 0;
    while (end < bytes.size() && bytes[end] != '\n') ++end;
    if (end == bytes.size()) {
      Fail(error, "stream header without line feed", 0);
      return std::nullopt;
    }
    stream.header.assign(bytes.begin(), bytes.begin() + static_cast<long>(end));
    c.set_pos(end + 1);
  }

  std::optional<Value> pending;
  std::vector<Attribute> attributes;
  while (!c.AtEnd()) {
    const size_t at = c.pos();
    uint64_t raw;
    c.Take(1, &raw);
    const uint8_t tag = static_cast<uint8_t>(raw);
    if (IsWhiteSpace(tag)) continue;

    if (tag >= 0xC0 && tag <= 0xEF) {
      if (pending) {
        Fail(error, "value without attribute", at);
        return std::nullopt;
      }
      Value v;
      v.type = tag;
      const uint8_t group = tag & 0xF8;
      size_t size;
      bool s, r;
      if (!BaseType(tag, &size, &s, &r)) {
        Fail(error, "unknown data type", at);
        return std::nullopt;
      }
      size_t elements = 0;
      if (group == 0xC0) {
        elements = 1;
      } else if (group == 0xC8) {
        // An array: its count is a ubyte or uint16 value.
        uint64_t countTag, count;
        if (!c.Take(1, &countTag) || (countTag != 0xC0 && countTag != 0xC1) ||
            !c.Take(countTag == 0xC0 ? 1 : 2, &count)) {
          Fail(error, "bad array count", at);
          return std::nullopt;
        }
        elements = static_cast<size_t>(count);
      } else if (group == 0xD0) {
        elements = 2;
      } else if (group == 0xE0) {
        elements = 4;
      } else {
        Fail(error, "unknown data type", at);
        return std::nullopt;
      }
      for (size_t i = 0; i < elements; ++i) {
        if (!ReadElement(c, tag, &v)) {
          Fail(error, "truncated value", at);
          return std::nullopt;
        }
      }
      pending = std::move(v);
    } else if (tag == 0xF8 || tag == 0xF9) {
      uint64_t id;
      if (!c.Take(tag == 0xF8 ? 1 : 2, &id)) {
        Fail(error, "truncated attribute", at);
        return std::nullopt;
      }
      if (!pending) {
        Fail(error, "attribute without value", at);
        return std::nullopt;
      }
      attributes.push_back(Attribute{static_cast<uint8_t>(id), std::move(*pending)});
      pending.reset();
    } else if (tag == 0xFA || tag == 0xFB) {
      // Embedded data belongs to the operator just read.
      uint64_t length;
      if (!c.Take(tag == 0xFA ? 4 : 1, &length)) {
        Fail(error, "truncated data length", at);
        return std::nullopt;
      }
      if (stream.operators.empty() || stream.operators.back().hasData || !attributes.empty() || pending) {
        Fail(error, "embedded data without its operator", at);
        return std::nullopt;
      }
      Operator& op = stream.operators.back();
      if (!c.TakeBytes(static_cast<size_t>(length), &op.data)) {
        Fail(error, "truncated embedded data", at);
        return std::nullopt;
      }
      op.hasData = true;
      op.dataTag = tag;
    } else if (tag >= 0x41 && tag <= 0xBF) {
      if (pending) {
        Fail(error, "value without attribute before operator", at);
        return std::nullopt;
      }
      Operator op;
      op.id = tag;
      op.attributes = std::move(attributes);
      attributes.clear();
      stream.operators.push_back(std::move(op));
    } else {
      Fail(error, "unknown tag", at);
      return std::nullopt;
    }
  }
  if (pending || !attributes.empty()) {
    Fail(error, "attributes without operator at end", bytes.size());
    return std::nullopt;
  }
  return stream;
}

}  // namespace pclxltest
