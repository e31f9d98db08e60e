#include "ui/preview/watermark_record.h"

#include <cstring>
#include <new>
#include <string>

#include "foundation/watermark_tokens.h"
#include "platform/text.h"
#include "ui/preview/watermark_pool.h"

WatermarkRecord& WatermarkRecord::Clear() {
  std::memset(name, 0, sizeof name);
  std::memset(text, 0, sizeof text);
  std::memset(fontName, 0, sizeof fontName);
  std::memset(imagePath, 0, sizeof imagePath);
  imageWatermark = 0;
  return *this;
}

namespace {

// Writes forward into the zeroed record; the longest entry (five texts of
// 255 characters) ends 19 bytes before its end, so no write can pass it.
class RecordWriter {
 public:
  explicit RecordWriter(BYTE* at) : at_(at) {}
  void Text(const std::u16string& text) {
    const size_t units = text.size() < 255 ? text.size() : 255;
    for (size_t i = 0; i < units; ++i) {
      at_[2 * i] = BYTE(text[i] & 0xFF);
      at_[2 * i + 1] = BYTE(text[i] >> 8);
    }
    at_ += 2 * units + 3;  // the zero unit and one more zero byte
  }
  void Low16(int32_t value) {
    at_[0] = BYTE(value & 0xFF);
    at_[1] = BYTE((value >> 8) & 0xFF);
    at_ += 4;
  }
  void Full32(int32_t value) {
    const uint32_t v = uint32_t(value);
    for (int i = 0; i < 4; ++i) at_[i] = BYTE(v >> (8 * i));
    at_ += 4;
  }
  void Byte(int32_t value) { *at_++ = BYTE(value); }
  void Reserved() {
    at_[0] = at_[1] = at_[2] = 0xC0;
    at_ += 4;
  }

 private:
  BYTE* at_;
};

// Reads forward while bytes remain; a field that does not fit reads as 0.
class RecordReader {
 public:
  RecordReader(const BYTE* at, DWORD remaining) : at_(at), remaining_(remaining) {}
  bool Remains() const { return remaining_ > 0; }
  void Text(std::u16string& field) {
    if (!remaining_) return;
    char16_t buffer[256] = {};
    const size_t keep = field.size() < 255 ? field.size() : 255;
    field.copy(buffer, keep);
    ReadBoundedWideStringFromBuffer(at_, remaining_, buffer);
    field = buffer;
  }
  int32_t Four() {
    if (remaining_ < 4) return 0;
    const uint32_t v = uint32_t(at_[0]) | uint32_t(at_[1]) << 8 | uint32_t(at_[2]) << 16 | uint32_t(at_[3]) << 24;
    at_ += 4;
    remaining_ -= 4;
    return int32_t(v);
  }
  int32_t Byte() {
    if (remaining_ < 1) return 0;
    --remaining_;
    return *at_++;
  }
  void Skip4() {
    if (remaining_ < 4) return;
    at_ += 4;
    remaining_ -= 4;
  }

 private:
  const BYTE* at_;
  DWORD remaining_;
};

}  // namespace

bool SerializeWatermark(BYTE** out, const WatermarkListEntry* entry) {
  if (!out) return false;
  *out = nullptr;
  BYTE* buffer = new (std::nothrow) BYTE[kWatermarkRecordSize]();
  if (!buffer) return false;
  if (entry) {
    const WatermarkListEntry& e = *entry;
    RecordWriter w(buffer);
    w.Text(e.name);
    w.Text(e.text);
    w.Text(e.fontName);
    w.Low16(e.angle);
    w.Low16(e.fontSize);
    w.Byte(e.angleMode);
    w.Byte(e.shadeLevel);
    w.Byte(e.fontStyle);
    w.Reserved();
    w.Low16(e.color);
    w.Reserved();
    w.Full32(e.stringId);
    w.Byte(e.dateFormat);
    w.Byte(e.timeFormat);
    w.Text(e.formatText);
    w.Byte(e.position);
    w.Low16(e.isImage);
    w.Text(e.imagePath);
    w.Low16(e.imageX);
    w.Low16(e.imageY);
    w.Low16(e.scale);
    w.Low16(e.lightness);
    w.Byte(e.layering);
    w.Byte(e.positioning);
  }
  *out = buffer;
  return true;
}

bool DeserializeWatermark(const BYTE* record, DWORD size, WatermarkListEntry* entry) {
  if (!record || !entry) return false;
  WatermarkListEntry& e = *entry;
  RecordReader r(record, size < kWatermarkRecordSize ? size : kWatermarkRecordSize);
  r.Text(e.name);
  if (r.Remains()) r.Text(e.text);
  if (r.Remains()) r.Text(e.fontName);
  e.angle = r.Four();
  e.fontSize = r.Four();
  e.angleMode = r.Byte();
  e.shadeLevel = r.Byte();
  e.fontStyle = r.Byte();
  r.Skip4();
  e.color = r.Four();
  r.Skip4();
  e.stringId = r.Four();
  e.dateFormat = r.Byte();
  e.timeFormat = r.Byte();
  r.Text(e.formatText);
  e.position = r.Byte();
  e.isImage = r.Four();
  r.Text(e.imagePath);
  e.imageX = r.Four();
  e.imageY = r.Four();
  e.scale = r.Four();
  e.lightness = r.Four();
  e.layering = r.Byte();
  e.positioning = r.Byte();
  return true;
}

std::u16string WatermarkPoolValueName(int index) {
  return kWatermarkPoolValuePrefix + platform::FromUtf8(std::to_string(index));
}
