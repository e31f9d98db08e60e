#include "render/image/light_image.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "platform/text.h"
#include "render/job/render_pdev.h"
#include "settings/preconfig/dmc_store.h"

namespace {

// The decimal text of an administrator item: digits only, blanks around
// them allowed. Anything else is not a level.
bool ParseDecimal(const std::u16string& text, unsigned long long* value) {
  size_t i = 0, end = text.size();
  while (i < end && (text[i] == u' ' || text[i] == u'\t')) ++i;
  while (end > i && (text[end - 1] == u' ' || text[end - 1] == u'\t')) --end;
  if (i == end) return false;
  unsigned long long v = 0;
  for (; i < end; ++i) {
    if (text[i] < u'0' || text[i] > u'9') return false;
    v = v * 10 + static_cast<unsigned>(text[i] - u'0');  // wraps; only the low 8 bits are kept
  }
  *value = v;
  return true;
}

// The working copy of a surface's bits, or null when the surface's rows do
// not lie inside its bits or the copy cannot be had. `rowBytes` is the
// pixel part of one row, `stride` the distance between rows.
struct SurfaceCopy {
  std::unique_ptr<BYTE[]> bits;
  size_t size = 0;
  size_t stride = 0;
  size_t rowBytes = 0;
  size_t width = 0;
  size_t height = 0;
};

bool CopySurface(const SURFOBJ* s, size_t bytesPerPixel, SurfaceCopy* copy) {
  if (!s || !s->pvBits || s->sizlBitmap.cx <= 0 || s->sizlBitmap.cy <= 0) return false;
  copy->width = static_cast<size_t>(s->sizlBitmap.cx);
  copy->height = static_cast<size_t>(s->sizlBitmap.cy);
  copy->rowBytes = copy->width * bytesPerPixel;
  const int64_t delta = s->lDelta;
  copy->stride = static_cast<size_t>(delta < 0 ? -delta : delta);
  // Every row must lie inside the surface's bits: a stride shorter than a
  // row, or rows that run past cjBits, would read and write outside them.
  if (copy->stride < copy->rowBytes) return false;
  const uint64_t needed = static_cast<uint64_t>(copy->stride) * (copy->height - 1) + copy->rowBytes;
  if (needed > s->cjBits) return false;
  copy->size = s->cjBits;
  copy->bits.reset(new (std::nothrow) BYTE[copy->size]);
  if (!copy->bits) return false;
  std::memcpy(copy->bits.get(), s->pvBits, copy->size);
  return true;
}

}  // namespace

bool ReadLightImageSettings(HANDLE printer, BYTE* level) {
  if (!printer) return false;
  std::u16string enabled, darkness;
  if (!GetPrinterDataExStringAlloc(printer, kDMCOptItemsKey, u"ImageEnhancementForLightImages", enabled) ||
      !platform::EqualsNoCase(enabled, u"Enabled"))
    return false;
  unsigned long long value = 0;
  if (!GetPrinterDataExStringAlloc(printer, kDMCOptItemsKey, u"SetDarknessLevel", darkness) ||
      !ParseDecimal(darkness, &value))
    return false;
  if (level) *level = static_cast<BYTE>(value & 0xFF);
  return true;
}

void ReadLightImageSettingsIntoPdev(HANDLE printer, RenderPDEV* pdev) {
  if (!pdev) return;
  BYTE level = 0;
  const bool on = ReadLightImageSettings(printer, &level);
  pdev->lightImageEnhance = on ? 1 : 0;
  pdev->darknessLevel = on ? level : 0;
}

bool DarkenLightImage24(SURFOBJ* surface, BYTE level) {
  if (!surface || surface->iBitmapFormat != BMF_24BPP) return false;
  SurfaceCopy copy;
  if (!CopySurface(surface, 3, &copy)) return false;
  const BYTE t = static_cast<BYTE>(250 - level);
  for (size_t y = 0; y < copy.height; ++y) {
    BYTE* p = copy.bits.get() + y * copy.stride;
    for (size_t x = 0; x < copy.width; ++x, p += 3) {
      const BYTE m = std::min({p[0], p[1], p[2]});
      if (m == 255) continue;
      if (m < t) return false;
      for (int c = 0; c < 3; ++c)
        if (p[c] == m) p[c] = t;
    }
  }
  std::memcpy(surface->pvBits, copy.bits.get(), copy.size);
  return true;
}

bool DarkenLightImage8(SURFOBJ* surface, BYTE level) {
  if (!surface) return false;
  SurfaceCopy copy;
  if (!CopySurface(surface, 1, &copy)) return false;
  const BYTE h = static_cast<BYTE>(255 - level);
  for (size_t y = 0; y < copy.height; ++y) {
    BYTE* p = copy.bits.get() + y * copy.stride;
    for (size_t x = 0; x < copy.width; ++x) {
      if (p[x] == 255) continue;
      if (p[x] <= h) return false;
      p[x] = h;
    }
  }
  std::memcpy(surface->pvBits, copy.bits.get(), copy.size);
  return true;
}
