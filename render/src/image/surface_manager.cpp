// Temporary engine surfaces of the image path and the per-blit table.
#include "render/image/surface_manager.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

int BitsOf(ULONG format) {
  switch (format) {
    case BMF_1BPP: return 1;
    case BMF_4BPP: return 4;
    case BMF_8BPP: return 8;
    case BMF_16BPP: return 16;
    case kBitmapFormatGrayAlpha: return 16;
    case BMF_24BPP: return 24;
    case BMF_32BPP: return 32;
    default: return 0;
  }
}

// The engine knows only the plain formats; the others are made as 8-bit
// surfaces and relabelled.
ULONG EngineFormat(ULONG format) {
  switch (format) {
    case BMF_1BPP:
    case BMF_4BPP:
    case BMF_8BPP:
    case BMF_16BPP:
    case BMF_24BPP:
    case BMF_32BPP: return format;
    case kBitmapFormatGrayAlpha: return BMF_16BPP;
    default: return BMF_8BPP;
  }
}

constexpr int64_t kMaxSurfaceBytes = int64_t{1} << 28;

}  // namespace

LONG StrideForFormat(ULONG format, LONG width) {
  const int bits = BitsOf(format);
  if (!bits || width <= 0) return 0;
  return static_cast<LONG>(((static_cast<int64_t>(width) * bits + 7) / 8 + 3) / 4 * 4);
}

LONG RowBytes(const SURFOBJ* surface) { return surface ? std::abs(surface->lDelta) : 0; }

SURFOBJ* CreateBitmapSurface(ULONG format, BOOL topDown, BYTE* bits, LONG width, LONG height, HDEV device,
                             LONG stride) {
  const bool stream = format == BMF_JPEG || format == BMF_PNG;
  if (width <= 0 || height <= 0) {
    delete[] bits;
    return nullptr;
  }
  LONG rowBytes = stride ? std::abs(stride) : StrideForFormat(format, width);
  int64_t size = stream ? 0 : static_cast<int64_t>(rowBytes) * height;
  if ((!stream && rowBytes <= 0) || size > kMaxSurfaceBytes) {
    delete[] bits;
    return nullptr;
  }
  if (!bits && size > 0) {
    bits = new (std::nothrow) BYTE[static_cast<size_t>(size)]();
    if (!bits) return nullptr;
  }
  // The engine record stands on a one-pixel placeholder shape for streams.
  SIZEL engineSize = stream ? SIZEL{1, 1} : SIZEL{width, height};
  LONG engineStride = stream ? 0 : rowBytes;
  if (format == kBitmapFormatGrayAlpha) engineStride = rowBytes;
  static BYTE placeholder[4];
  HBITMAP bitmap = EngCreateBitmap(engineSize, engineStride, EngineFormat(format), topDown ? BMF_TOPDOWN : 0,
                                   bits ? static_cast<PVOID>(bits) : static_cast<PVOID>(placeholder));
  if (!bitmap) {
    delete[] bits;
    return nullptr;
  }
  HSURF hsurf = reinterpret_cast<HSURF>(bitmap);
  if (device) EngAssociateSurface(hsurf, device, 0);
  SURFOBJ* so = EngLockSurface(hsurf);
  if (!so) {
    EngDeleteSurface(hsurf);
    delete[] bits;
    return nullptr;
  }
  so->iBitmapFormat = format;
  so->sizlBitmap = SIZEL{width, height};
  if (stream) {
    so->pvBits = so->pvScan0 = bits;
    so->lDelta = 0;
    so->cjBits = 0;
  }
  return so;
}

void DeleteBitmapSurface(SURFOBJ** surface) {
  if (!surface || !*surface) return;
  SURFOBJ* so = *surface;
  *surface = nullptr;
  BYTE* bits = static_cast<BYTE*>(so->pvBits);
  HSURF hsurf = so->hsurf;
  EngUnlockSurface(so);
  EngDeleteSurface(hsurf);
  delete[] bits;
}

bool ResetSurfaceBits(SURFOBJ* surface, BYTE* bits, ULONG byteSize, LONG width, LONG height, LONG stride,
                      ULONG format, bool topDown) {
  if (!surface) return false;
  BYTE* old = static_cast<BYTE*>(surface->pvBits);
  if (old != bits) delete[] old;
  surface->pvBits = bits;
  surface->cjBits = byteSize;
  surface->sizlBitmap = SIZEL{width, height};
  surface->iBitmapFormat = format;
  const LONG rowBytes = std::abs(stride);
  if (topDown || !bits || height <= 0) {
    surface->pvScan0 = bits;
    surface->lDelta = rowBytes;
  } else {
    surface->pvScan0 = bits + static_cast<ptrdiff_t>(height - 1) * rowBytes;
    surface->lDelta = -rowBytes;
  }
  surface->fjBitmap = static_cast<USHORT>(topDown ? (surface->fjBitmap | BMF_TOPDOWN)
                                                  : (surface->fjBitmap & ~BMF_TOPDOWN));
  return true;
}

CSurfaceManager::~CSurfaceManager() { ReleaseSurfaces(); }

void CSurfaceManager::SetBlit(SURFOBJ* source, SURFOBJ* mask) {
  if (InUse()) ReleaseSurfaces();
  source_ = source;
  mask_ = mask;
}

int CSurfaceManager::ReleaseSurfaces() {
  source_ = mask_ = nullptr;
  for (SURFOBJ*& slot : slots_) DeleteBitmapSurface(&slot);
  count_ = 0;
  return 1;
}

bool CSurfaceManager::Holds(const SURFOBJ* surface) const {
  if (!surface) return false;
  for (SURFOBJ* slot : slots_)
    if (slot == surface) return true;
  return false;
}

int CSurfaceManager::AddSurface(SURFOBJ* surface) {
  if (!surface || Holds(surface)) return 0;
  for (SURFOBJ*& slot : slots_) {
    if (!slot) {
      slot = surface;
      ++count_;
      return 1;
    }
  }
  return 0;
}

SURFOBJ* CSurfaceManager::CreateSurface(HDEV device, LONG stride, ULONG format, BOOL topDown, BYTE* bits,
                                        LONG width, LONG height) {
  SURFOBJ* so = CreateBitmapSurface(format, topDown, bits, width, height, device, stride);
  if (!so) return nullptr;
  if (!AddSurface(so)) {
    DeleteBitmapSurface(&so);
    return nullptr;
  }
  return so;
}

int CSurfaceManager::ReleaseSurface(SURFOBJ** surface) {
  if (!surface || !*surface) return 0;
  if (*surface == source_ || *surface == mask_) return 1;
  for (SURFOBJ*& slot : slots_) {
    if (slot == *surface) {
      DeleteBitmapSurface(&slot);
      --count_;
      *surface = nullptr;
      return 1;
    }
  }
  return 0;
}
