#include "ui/preview/watermark_record.h"

#include <cstring>

WatermarkRecord& WatermarkRecord::Clear() {
  std::memset(name, 0, sizeof name);
  std::memset(text, 0, sizeof text);
  std::memset(fontName, 0, sizeof fontName);
  std::memset(imagePath, 0, sizeof imagePath);
  imageWatermark = 0;
  return *this;
}
