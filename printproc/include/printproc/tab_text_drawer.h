// The tab's label on a tab sheet of a PostScript queue: the print processor
// draws it on the playback DC, turned to run along the tab, from the same
// tab-set geometry the render plug-in uses for its own page streams.
#pragma once

#include <memory>

#include "foundation/tab_set_data.h"
#include "win32/gdi.h"

namespace tovproc {

class TabTextDrawer {
 public:
  TabTextDrawer(HDC dc, std::unique_ptr<CTabSetData> tab) : dc_(dc), tab_(std::move(tab)) {}
  ~TabTextDrawer();
  TabTextDrawer(const TabTextDrawer&) = delete;
  TabTextDrawer& operator=(const TabTextDrawer&) = delete;

  // Font, the tab's box, the text's extent, the start point, the text; the
  // TextOutW result (0 when the font cannot be made or there is no text).
  int Draw();
  // The label's font: turned by the tab's side and the page's orientation,
  // the tab data's size, style and face; null on failure.
  HFONT CreateTabFont();
  // The start point of a text of `width` x `height` pixels in the box whose
  // top left corner is (x0, y0).
  POINT ComputeOrigin(double x0, double y0, LONG width, LONG height) const;
  // The text's angle in degrees.
  int Angle() const;
  const CTabSetData& Tab() const { return *tab_; }

 private:
  int DrawText(POINT at);

  HDC dc_;
  HFONT font_ = nullptr;
  std::unique_ptr<CTabSetData> tab_;
};

// A drawer for the tab-text record of the page (696 bytes), the PDL code, the
// turn flag, the page's orientation and print quality; null when memory is
// short.
std::unique_ptr<TabTextDrawer> CreateTabTextDrawer(HDC dc, int32_t pdl, int32_t turn, int32_t orientation,
                                                   int16_t quality, const BYTE* record);

}  // namespace tovproc
