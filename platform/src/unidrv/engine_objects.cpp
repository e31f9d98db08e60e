// Engine surfaces that the plug-in creates and the enumeration of clips,
// paths and palettes it asks for. The core's clips are rectangles (a
// trivial clip is the whole surface), so a clip enumerates as one
// rectangle and its path as one closed figure.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

#include "win32/unidrv.h"

namespace {

struct EngSurface {
  SURFOBJ so{};  // first: the SURFOBJ's address is the record's
  std::vector<BYTE> own;
};

struct EngPath {
  PATHOBJ po{};  // first, as above
  std::vector<POINTFIX> points;
  bool enumerated = false;
};

std::mutex g_lock;
std::set<void*> g_surfaces;
std::set<void*> g_paths;

int BitsPerPixel(ULONG format) {
  switch (format) {
    case BMF_1BPP: return 1;
    case BMF_4BPP: return 4;
    case BMF_8BPP: return 8;
    case BMF_16BPP: return 16;
    case BMF_24BPP: return 24;
    case BMF_32BPP: return 32;
    default: return 0;
  }
}

// Enumeration state of one clip, on the calling thread.
thread_local const CLIPOBJ* t_enumClip = nullptr;
thread_local bool t_enumDone = false;

}  // namespace

HBITMAP WINAPI EngCreateBitmap(SIZEL sizl, LONG lWidth, ULONG iFormat, ULONG fl, PVOID pvBits) {
  int bpp = BitsPerPixel(iFormat);
  if (!bpp || sizl.cx <= 0 || sizl.cy <= 0 || static_cast<int64_t>(sizl.cx) * sizl.cy > (int64_t{1} << 28)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  LONG minimum = static_cast<LONG>(((static_cast<int64_t>(sizl.cx) * bpp + 31) / 32) * 4);
  LONG stride = lWidth ? std::abs(lWidth) : minimum;
  if (stride < minimum) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* s = new EngSurface();
  size_t size = static_cast<size_t>(stride) * sizl.cy;
  BYTE* bits = static_cast<BYTE*>(pvBits);
  if (!bits) {
    s->own.assign(size, 0);  // zero-filled whether or not BMF_ZEROINIT is asked
    bits = s->own.data();
  }
  bool topDown = (fl & BMF_TOPDOWN) != 0;
  s->so.hsurf = reinterpret_cast<HSURF>(s);
  s->so.sizlBitmap = sizl;
  s->so.cjBits = static_cast<ULONG>(size);
  s->so.pvBits = bits;
  s->so.pvScan0 = topDown ? bits : bits + static_cast<ptrdiff_t>(sizl.cy - 1) * stride;
  s->so.lDelta = topDown ? stride : -stride;
  s->so.iBitmapFormat = iFormat;
  s->so.iType = STYPE_BITMAP;
  s->so.fjBitmap = static_cast<USHORT>(topDown ? BMF_TOPDOWN : 0);
  std::lock_guard<std::mutex> lock(g_lock);
  g_surfaces.insert(s);
  return reinterpret_cast<HBITMAP>(s);
}

BOOL WINAPI EngAssociateSurface(HSURF hsurf, HDEV hdev, ULONG) {
  std::lock_guard<std::mutex> lock(g_lock);
  if (!g_surfaces.count(hsurf)) return FALSE;
  reinterpret_cast<EngSurface*>(hsurf)->so.hdev = hdev;
  return TRUE;
}

SURFOBJ* WINAPI EngLockSurface(HSURF hsurf) {
  std::lock_guard<std::mutex> lock(g_lock);
  return g_surfaces.count(hsurf) ? &reinterpret_cast<EngSurface*>(hsurf)->so : nullptr;
}

VOID WINAPI EngUnlockSurface(SURFOBJ*) {}

BOOL WINAPI EngDeleteSurface(HSURF hsurf) {
  {
    std::lock_guard<std::mutex> lock(g_lock);
    if (!g_surfaces.erase(hsurf)) return FALSE;
  }
  delete reinterpret_cast<EngSurface*>(hsurf);
  return TRUE;
}

ULONG WINAPI CLIPOBJ_cEnumStart(CLIPOBJ* pco, BOOL, ULONG iType, ULONG, ULONG) {
  t_enumClip = pco;
  t_enumDone = false;
  if (!pco || iType != CT_RECTANGLES) return 0xFFFFFFFF;
  return 1;
}

BOOL WINAPI CLIPOBJ_bEnum(CLIPOBJ* pco, ULONG cj, ULONG* pv) {
  auto* rects = reinterpret_cast<ENUMRECTS*>(pv);
  if (!rects || cj < sizeof(ENUMRECTS)) return FALSE;
  rects->c = 0;
  if (pco != t_enumClip || t_enumDone) return FALSE;
  t_enumDone = true;
  const RECTL& r = pco->rclBounds;
  if (r.left < r.right && r.top < r.bottom) {
    rects->c = 1;
    rects->arcl[0] = r;
  }
  return FALSE;  // nothing follows
}

PATHOBJ* WINAPI CLIPOBJ_ppoGetPath(CLIPOBJ* pco) {
  if (!pco) return nullptr;
  auto* p = new EngPath();
  const RECTL& r = pco->rclBounds;
  auto fix = [](LONG v) { return static_cast<FIX>(v * 16); };  // 28.4 fixed point
  p->points = {{fix(r.left), fix(r.top)}, {fix(r.right), fix(r.top)}, {fix(r.right), fix(r.bottom)},
               {fix(r.left), fix(r.bottom)}};
  p->po.cCurves = 4;
  std::lock_guard<std::mutex> lock(g_lock);
  g_paths.insert(p);
  return &p->po;
}

VOID WINAPI PATHOBJ_vEnumStart(PATHOBJ* ppo) {
  std::lock_guard<std::mutex> lock(g_lock);
  if (g_paths.count(ppo)) reinterpret_cast<EngPath*>(ppo)->enumerated = false;
}

BOOL WINAPI PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd) {
  if (!ppd) return FALSE;
  std::memset(ppd, 0, sizeof(*ppd));
  std::lock_guard<std::mutex> lock(g_lock);
  if (!g_paths.count(ppo)) return FALSE;
  auto* p = reinterpret_cast<EngPath*>(ppo);
  if (p->enumerated || p->points.empty()) return FALSE;
  p->enumerated = true;
  ppd->flags = PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE;
  ppd->count = static_cast<ULONG>(p->points.size());
  ppd->pptfx = p->points.data();
  return FALSE;  // one figure only
}

VOID WINAPI EngDeletePath(PATHOBJ* ppo) {
  {
    std::lock_guard<std::mutex> lock(g_lock);
    if (!g_paths.erase(ppo)) return;
  }
  delete reinterpret_cast<EngPath*>(ppo);
}

ULONG WINAPI XLATEOBJ_cGetPalette(XLATEOBJ* pxlo, ULONG iPal, ULONG cPal, ULONG* pPal) {
  if (iPal != XO_SRCPALETTE && iPal != XO_DESTPALETTE && iPal != XO_DESTDCPALETTE) return 0;
  if (pxlo && (pxlo->flXlate & XO_TABLE) && pxlo->pulXlate && iPal == XO_SRCPALETTE) {
    ULONG n = pxlo->cEntries;
    if (!pPal) return n;
    n = std::min(n, cPal);
    std::memcpy(pPal, pxlo->pulXlate, n * sizeof(ULONG));
    return n;
  }
  // Blue-green-red pixels: the red, green and blue masks of a pixel value.
  const ULONG masks[3] = {0x00FF0000, 0x0000FF00, 0x000000FF};
  if (!pPal) return 3;
  ULONG n = std::min<ULONG>(3, cPal);
  std::memcpy(pPal, masks, n * sizeof(ULONG));
  return n;
}
