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

// A clip of the engine's own making, with its rectangles.
struct EngClip {
  CLIPOBJ co{};  // first, as above
  std::vector<RECTL> rects;
};

struct EngPath {
  PATHOBJ po{};  // first, as above
  std::vector<POINTFIX> points;
  size_t next = 0;
};

std::mutex g_lock;
std::set<void*> g_surfaces;
std::set<void*> g_paths;
std::set<void*> g_clips;

// The rectangles of a clip: its own list for a clip made by EngCreateClip,
// else its bounds.
std::vector<RECTL> ClipRects(const CLIPOBJ* pco) {
  {
    std::lock_guard<std::mutex> lock(g_lock);
    if (g_clips.count(const_cast<CLIPOBJ*>(pco))) return reinterpret_cast<const EngClip*>(pco)->rects;
  }
  const RECTL& r = pco->rclBounds;
  if (r.left < r.right && r.top < r.bottom) return {r};
  return {};
}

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
thread_local size_t t_enumNext = 0;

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

ULONG WINAPI CLIPOBJ_cEnumStart(CLIPOBJ* pco, BOOL, ULONG iType, ULONG, ULONG cLimit) {
  t_enumClip = pco;
  t_enumNext = 0;
  if (!pco || iType != CT_RECTANGLES) return 0xFFFFFFFF;
  const size_t n = ClipRects(pco).size();
  // Above the caller's limit the count is not worked out.
  if (cLimit && n > cLimit) return 0xFFFFFFFF;
  return static_cast<ULONG>(n);
}

BOOL WINAPI CLIPOBJ_bEnum(CLIPOBJ* pco, ULONG cj, ULONG* pv) {
  auto* rects = reinterpret_cast<ENUMRECTS*>(pv);
  if (!rects || cj < sizeof(ENUMRECTS)) return FALSE;
  rects->c = 0;
  if (!pco || pco != t_enumClip) return FALSE;
  const std::vector<RECTL> all = ClipRects(pco);
  const size_t room = 1 + (cj - sizeof(ENUMRECTS)) / sizeof(RECTL);
  RECTL* out = rects->arcl;
  while (t_enumNext < all.size() && rects->c < room) out[rects->c++] = all[t_enumNext++];
  return t_enumNext < all.size() ? TRUE : FALSE;
}

PATHOBJ* WINAPI CLIPOBJ_ppoGetPath(CLIPOBJ* pco) {
  if (!pco) return nullptr;
  auto* p = new EngPath();
  auto fix = [](LONG v) { return static_cast<FIX>(v * 16); };  // 28.4 fixed point
  for (const RECTL& r : ClipRects(pco)) {
    p->points.insert(p->points.end(), {{fix(r.left), fix(r.top)}, {fix(r.right), fix(r.top)},
                                       {fix(r.right), fix(r.bottom)}, {fix(r.left), fix(r.bottom)}});
  }
  p->po.cCurves = static_cast<ULONG>(p->points.size());
  std::lock_guard<std::mutex> lock(g_lock);
  g_paths.insert(p);
  return &p->po;
}

VOID WINAPI PATHOBJ_vEnumStart(PATHOBJ* ppo) {
  std::lock_guard<std::mutex> lock(g_lock);
  if (g_paths.count(ppo)) reinterpret_cast<EngPath*>(ppo)->next = 0;
}

BOOL WINAPI PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd) {
  if (!ppd) return FALSE;
  std::memset(ppd, 0, sizeof(*ppd));
  std::lock_guard<std::mutex> lock(g_lock);
  if (!g_paths.count(ppo)) return FALSE;
  auto* p = reinterpret_cast<EngPath*>(ppo);
  // One closed figure (a rectangle, four points) a record.
  if (p->next >= p->points.size()) return FALSE;
  ppd->flags = PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE;
  ppd->count = 4;
  ppd->pptfx = p->points.data() + p->next;
  p->next += 4;
  return p->next < p->points.size() ? TRUE : FALSE;
}

VOID WINAPI EngDeletePath(PATHOBJ* ppo) {
  {
    std::lock_guard<std::mutex> lock(g_lock);
    if (!g_paths.erase(ppo)) return;
  }
  delete reinterpret_cast<EngPath*>(ppo);
}

CLIPOBJ* WINAPI EngCreateClip(void) {
  auto* c = new EngClip();
  c->co.iDComplexity = DC_TRIVIAL;
  std::lock_guard<std::mutex> lock(g_lock);
  g_clips.insert(c);
  return &c->co;
}

VOID WINAPI EngDeleteClip(CLIPOBJ* pco) {
  {
    std::lock_guard<std::mutex> lock(g_lock);
    if (!g_clips.erase(pco)) return;
  }
  delete reinterpret_cast<EngClip*>(pco);
}

BOOL platform::SetClipRectangles(CLIPOBJ* pco, const RECTL* rects, ULONG count) {
  std::lock_guard<std::mutex> lock(g_lock);
  if (!g_clips.count(pco) || (count && !rects)) return FALSE;
  auto* c = reinterpret_cast<EngClip*>(pco);
  c->rects.assign(rects, rects + count);
  RECTL b{0, 0, 0, 0};
  for (ULONG i = 0; i < count; ++i) {
    const RECTL& r = rects[i];
    if (i == 0) {
      b = r;
    } else {
      b.left = std::min(b.left, r.left);
      b.top = std::min(b.top, r.top);
      b.right = std::max(b.right, r.right);
      b.bottom = std::max(b.bottom, r.bottom);
    }
  }
  c->co.rclBounds = b;
  c->co.iDComplexity = count == 0 ? DC_TRIVIAL : count == 1 ? DC_RECT : DC_COMPLEX;
  c->co.iMode = TC_RECTANGLES;
  return TRUE;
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
