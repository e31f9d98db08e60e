// The watermark part of a settings block as the watermark texts read it, the
// record the page preview draws from, and the 26 stored forms of the "none"
// watermark's name.
#pragma once
#include <cstdint>

#include "settings/devmode/private_devmode.h"

// Offsets inside a watermark record; in the private settings block the record
// starts at the watermark name.
namespace WatermarkField {
constexpr size_t Name = 0;          // 256 characters
constexpr size_t Text = 512;        // 256 characters
constexpr size_t FontFace = 1024;   // 256 characters
constexpr size_t Angle = 1536;
constexpr size_t FontSize = 1540;
constexpr size_t AngleKind = 1544;  // 0: along the page diagonal
constexpr size_t Style1 = 1548;
constexpr size_t Style2 = 1552;
constexpr size_t Style3 = 1560;
constexpr size_t DateKind = 1572;
constexpr size_t TimeKind = 1576;
constexpr size_t Template = 1580;   // 256 characters
constexpr size_t Dynamic = 2092;
constexpr size_t ImageFlag = 2096;
constexpr size_t ImagePath = 2100;  // 256 characters
constexpr size_t ImageLayout = 2612;  // six 32-bit values
constexpr size_t kChars = 256;
}  // namespace WatermarkField

// The watermark of a settings block (or of a pool record) by field.
class WatermarkSettings {
 public:
  WatermarkSettings(JXBlock block, size_t base) : block_(block), base_(base) {}
  // The watermark of an expanded private settings block.
  static WatermarkSettings OfSettingsBlock(JXBlock block) { return {block, JXOffset::WatermarkName}; }

  std::u16string Text(size_t field) const { return block_.Text(base_ + field, WatermarkField::kChars); }
  void SetText(size_t field, std::u16string_view text) { block_.SetText(base_ + field, WatermarkField::kChars, text); }
  DWORD Value(size_t field) const { return block_.U32(base_ + field); }
  void SetValue(size_t field, DWORD value) { block_.SetU32(base_ + field, value); }
  bool inSettingsBlock() const { return base_ == JXOffset::WatermarkName; }
  JXBlock& block() { return block_; }

 private:
  JXBlock block_;
  size_t base_;
};

// The name of the "none" watermark as it was stored under each UI language,
// in the order of the UI-language table.
extern const char16_t* const kNoneWatermarkNames[26];
