// Temporary engine surfaces of the image path: how they are made and freed,
// and the per-blit table that frees every one of them once the drawing hook
// has finished.
#pragma once

#include <cstdint>

#include "win32/unidrv.h"

// The image path's own format: 16 bits a pixel, gray then transparency.
inline constexpr ULONG kBitmapFormatGrayAlpha = 132;

// Row stride of a surface of the format and width (rows padded to four
// bytes); 0 for a format without a fixed pixel size.
LONG StrideForFormat(ULONG format, LONG width);
// The absolute row stride of a surface; 0 for none.
LONG RowBytes(const SURFOBJ* surface);

// A locked engine surface of the size and format whose bits the surface owns
// (`bits`, when given, must have been allocated with new[] and is taken
// over; otherwise |stride| x height zero bytes are allocated). A stride of 0
// takes StrideForFormat. Formats 9 and 10 (compressed streams) and 132 are
// accepted as well. Null when the size is not usable or memory is short.
SURFOBJ* CreateBitmapSurface(ULONG format, BOOL topDown, BYTE* bits, LONG width, LONG height, HDEV device,
                             LONG stride);
// Unlocks and deletes a surface made by CreateBitmapSurface and frees its
// bits; the pointer becomes null.
void DeleteBitmapSurface(SURFOBJ** surface);
// Replaces the bits of a surface made by CreateBitmapSurface (freeing the old
// ones) and sets its size, stride, format and row order.
bool ResetSurfaceBits(SURFOBJ* surface, BYTE* bits, ULONG byteSize, LONG width, LONG height, LONG stride,
                      ULONG format, bool topDown);

class CSurfaceManager {
 public:
  static constexpr int kSlots = 20;

  CSurfaceManager() = default;
  CSurfaceManager(const CSurfaceManager&) = delete;
  CSurfaceManager& operator=(const CSurfaceManager&) = delete;
  virtual ~CSurfaceManager();

  // Remembers the blit's own surfaces (never deleted here).
  void SetBlit(SURFOBJ* source, SURFOBJ* mask);
  bool InUse() const { return source_ || mask_ || count_ > 0; }
  // Forgets the blit and deletes every surface held; returns 1.
  int ReleaseSurfaces();
  // 1 when the surface was taken into a free slot; 0 for none, a surface
  // already held, or a full table.
  int AddSurface(SURFOBJ* surface);
  // A new surface held by the table; null when it cannot be made or the
  // table is full.
  SURFOBJ* CreateSurface(HDEV device, LONG stride, ULONG format, BOOL topDown, BYTE* bits, LONG width, LONG height);
  // 1 without deleting for the blit's own surfaces; 0 for none or a surface
  // not held; else deletes it, clears the pointer and returns 1.
  int ReleaseSurface(SURFOBJ** surface);
  bool Holds(const SURFOBJ* surface) const;
  int Count() const { return count_; }

 private:
  SURFOBJ* source_ = nullptr;
  SURFOBJ* mask_ = nullptr;
  SURFOBJ* slots_[kSlots] = {};
  int count_ = 0;
};
