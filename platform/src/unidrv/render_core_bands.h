// The render core's page journal: while a page too large for one surface is
// open, the core's own drawing calls are kept (with copies of their sources)
// instead of drawn, and drawn afterwards band by band, each band a slice of
// rows of the page. Every call is drawn with the page's coordinates shifted
// by the band's first row and cut to the band, so a band holds exactly the
// rows the whole page would.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/unidrv_host.h"
#include "win32/unidrv.h"

namespace platform {

class PageJournal {
 public:
  // Each call answers what the engine's own call answers for its arguments
  // (FALSE for an operation it cannot draw) and keeps what it would draw.
  // `format` is the page surface's format.
  BOOL CopyBits(ULONG format, SURFOBJ* src, CLIPOBJ* clip, RECTL* target, POINTL* srcOrigin);
  BOOL BitBlt(ULONG format, SURFOBJ* src, CLIPOBJ* clip, RECTL* target, POINTL* srcOrigin, BRUSHOBJ* brush,
              ROP4 rop);
  BOOL StretchBlt(ULONG format, SURFOBJ* src, CLIPOBJ* clip, RECTL* target, RECTL* srcRect);
  BOOL AlphaBlend(ULONG format, SURFOBJ* src, CLIPOBJ* clip, RECTL* target, RECTL* srcRect, BLENDOBJ* blend);
  BOOL LineTo(ULONG format, CLIPOBJ* clip, BRUSHOBJ* brush, LONG x1, LONG y1, LONG x2, LONG y2);
  BOOL Paint(ULONG format, CLIPOBJ* clip, BRUSHOBJ* brush, LONG pageWidth, LONG pageHeight);
  // Text coverage drawn by GDI's own routine on the raster; `ink`, when
  // given, is the page area the coverage lies in.
  void Text(const std::function<void(RasterPage&)>& drawOnRaster, const RECTL* ink = nullptr);

  // Draws, in order, every kept call that reaches the band on `band` (the
  // surface over `page`'s bits), whose first row is row `page.top` of the
  // page. Gives in `drawn` (when given) the band's areas, in the band's
  // coordinates, that the calls drawn may have changed; the rest of the band
  // is as it was before.
  void DrawBand(SURFOBJ* band, RasterPage& page, std::vector<RECTL>* drawn) const;
  void Clear() { calls_.clear(); }

 private:
  struct Call {
    // The page area the call may draw on.
    RECTL area;
    std::function<void(SURFOBJ* band, RasterPage& page)> draw;
  };
  std::vector<Call> calls_;
};

}  // namespace platform
