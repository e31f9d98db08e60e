// The page preview painter and the watermark editor, as far as the UI object
// embeds and creates them.
#pragma once
#include <cstdint>

#include "ui/core/base/jx_utility.h"

// What the page preview paints: filled by the page before each paint.
struct PagePreviewSettings {
  HWND portraitButton = nullptr;
  HWND landscapeButton = nullptr;
  int32_t orientation = 1;
  int32_t duplex = 1;
  int32_t pagesPerSheet = 1;
  int32_t booklet = 0;
  int32_t stapleCode = 0;
  int32_t punchCode = 0;
  int32_t foldCode = 0;
  int32_t punchPreviewCode = 0;
  int32_t outputAccessoryClass = 0;  // 1 a finisher of types 8 and 12, 2 of type 3
  WatermarkPreviewForm watermark{};
  int32_t noWatermark = 0;
  int32_t grayscale = 0;
  int32_t sepia = 0;
  int32_t economode = 0;
  int32_t color = 0;
  int32_t paperWidth = 0;  // tenths of a millimetre
  int32_t paperHeight = 0;
  int32_t targetWidth = 0;
  int32_t targetHeight = 0;
  int32_t scale = 100;
  int32_t scaleCompanion = 0;
  int32_t posterCode = 0;
  int32_t posterGridSide = 0;
  int32_t posterTiles[25] = {};
  int32_t envelope = 0;
  int32_t banner = 0;
  int32_t centerOnPage = 0;
  int32_t stapleAtEdge = 0;
};

class CJXPagePreview : public CJXUtility {
 public:
  void LoadSettings(const PagePreviewSettings& settings);
  void Paint(HWND page, HDC dc);
  const PagePreviewSettings& settings() const { return settings_; }

 private:
  PagePreviewSettings settings_{};
};
class CWaterMarkDlg : public CJXUtility {};
