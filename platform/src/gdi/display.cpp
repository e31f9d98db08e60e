// DCs over surfaces the GDI does not own a bitmap object for: the screen
// (one surface for the process, as there is one desktop) and the windows'
// surfaces of the USER layer.
#include "gdi_internal.h"

namespace platform::gdi {

HDC CreateSurfaceDC(const std::shared_ptr<Bitmap>& surface, bool display) {
  if (!surface) return nullptr;
  auto* dc = new Dc();
  dc->kind = DcKind::Memory;
  dc->display = display;
  auto* bm = new GdiObj();
  bm->type = OBJ_BITMAP;
  bm->stock = true;  // owned by the DC
  bm->bitmap = surface;
  dc->bitmap = dc->defaultBitmap = bm;
  AddObj(bm);
  return AddDc(dc);
}

HDC CreateDisplayDC() {
  // White, as a desktop's background; its pixels are made when first drawn
  // on or read, so a DC opened only for the screen's resolution costs none.
  static std::shared_ptr<Bitmap> screen = NewDeferredBitmap(kScreenWidth, kScreenHeight, 0xFF);
  return CreateSurfaceDC(screen, true);
}

}  // namespace platform::gdi
