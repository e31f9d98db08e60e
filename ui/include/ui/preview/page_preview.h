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
  // The image shift: 0 left or top, 1 right or bottom; on when a distance
  // is not 0.
  int32_t shiftHorizontal = 0, shiftVertical = 0, shiftOn = 0;
  // The Finishing tab's poster state next to the tiling code.
  int32_t posterPrinting = 0;
  int32_t foldInward = 0;
  int32_t contentOrientation = 0;
  // The cover and tab-sheet flags of the Paper/Quality page.
  int32_t frontCoverFeeder = 0, frontCover = 0, backCover = 0, backCoverFeeder = 0, tabSheets = 0;
};

// The page preview's view of the Paper/Quality page: what the preview draws
// covers, tabs and finishing from.
struct PaperQualityPreviewRecord {
  HWND portraitButton = nullptr, landscapeButton = nullptr;
  int32_t orientation = 1, duplex = 1, pagesPerSheet = 1, booklet = 0, layout[2] = {};
  int32_t stapleCode = 0, punchCode = 0, foldCode = 0, finishing[3] = {}, outputAccessory = 0;
  int32_t noWatermark = 0, grayscale = 0, sepia = 0, economode = 0, color = 0;
  int32_t paperWidth = 0, paperHeight = 0, targetWidth = 0, targetHeight = 0, scale = 100, scaleValues[2] = {};
  int32_t posterCode = 0, posterGridSide = 0, posterTiles[25] = {};
  int32_t envelope = 0, banner = 0, centerOnPage = 0, foldInward = 0, punchPosition = 0;
  int32_t contentOrientation = 0, standardMargins = 0, marginKind = 0, stapleAtEdge = 0;
  int32_t pdlType = 0, printProcessorMode = 0, layoutValues[4] = {};
  // The five cover flags.
  int32_t frontCoverFeeder = 0, frontCover = 0, backCover = 0, backCoverFeeder = 0, tabSheets = 0;
};

// The union of two controls' rectangles in the dialog's client coordinates,
// 10 pixels larger on every side; false when neither control exists.
bool GetControlsInvalidRect(HWND dialog, int first, int second, RECT* out);

class CJXPagePreview : public CJXUtility {
 public:
  void LoadSettings(const PagePreviewSettings& settings);
  void Paint(HWND page, HDC dc);
  const PagePreviewSettings& settings() const { return settings_; }
  // The Paper/Quality page's form of the parameters.
  void LoadSettings(const PaperQualityPreviewRecord& record);
  const PaperQualityPreviewRecord& paperQualityRecord() const { return paperQuality_; }
  int32_t paperQualityLoads() const { return paperQualityLoads_; }

 private:
  PagePreviewSettings settings_{};
  PaperQualityPreviewRecord paperQuality_{};
  int32_t paperQualityLoads_ = 0;
};
#include "ui/preview/watermark_dlg.h"
