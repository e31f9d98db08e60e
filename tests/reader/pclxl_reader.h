// A reader of PCL XL binary streams (low byte first), written from the
// format's token rules independently of the writer: data-type tags, attribute
// tags, operators and the embedded data that follows an operator.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pclxltest {

struct Value {
  uint8_t type = 0;             // the data-type tag (0xC0 ubyte, 0xD1 uint16_xy, ...)
  std::vector<int64_t> ints;    // integer elements, in stream order
  std::vector<float> reals;     // real32 elements, in stream order
};

struct Attribute {
  uint8_t id = 0;
  Value value;
};

struct Operator {
  uint8_t id = 0;
  std::vector<Attribute> attributes;
  std::vector<uint8_t> data;    // embedded data that followed the operator
  bool hasData = false;
  uint8_t dataTag = 0;          // 0xFA or 0xFB when data followed

  const Attribute* Find(uint8_t attributeId) const;
};

struct Stream {
  std::string header;           // the stream header line without its line feed, empty if none
  std::vector<Operator> operators;
};

// Parses a whole stream. Nullopt, with the reason in *error, when the bytes
// are not a well-formed sequence of tokens (an unknown tag, a value without
// its attribute, an attribute without a value, a truncated value, values
// left over at the end).
std::optional<Stream> Parse(const std::vector<uint8_t>& bytes, std::string* error = nullptr);

}  // namespace pclxltest
