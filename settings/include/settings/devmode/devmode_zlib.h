// Packing of the private settings block: the expanded block (22700 bytes) is
// stored in the DEVMODE's 5096-byte private area as a zlib stream.
//
// Stored area: u32 5096, u32 0x4A585549, u32 version of the compressed block,
// from offset 12 a zlib (RFC 1950) stream of at most 5084 bytes, zero fill.
#pragma once

#include <cstddef>

#include "settings/devmode/private_devmode.h"
#include "win32/base.h"

// The owner of the blocks made by packing and unpacking. Buffers handed out
// stay owned by the object (and die with it) unless ReleaseExpanded gives the
// expanded one away; a released block is freed with delete[].
class DevModeZLIB {
 public:
  DevModeZLIB() = default;
  virtual ~DevModeZLIB();
  DevModeZLIB(const DevModeZLIB&) = delete;
  DevModeZLIB& operator=(const DevModeZLIB&) = delete;

  // The stored form of `block`: a stored block is returned unchanged; an
  // expanded block ("JXED", at least 22700 bytes readable) is compressed into a
  // new owned 5096-byte area. Null for any other block, a block shorter than
  // `size`, or a block whose stream would not fit in 5084 bytes (never cut).
  BYTE* PackPrivateDevMode(BYTE* block, size_t size = kJXExpandedSize);

  // Packs `block` and copies the 5096-byte stored form to `destination`.
  // 1 on success, else 0 (the destination is then left untouched).
  int PackTo(BYTE* destination, BYTE* block, size_t size = kJXExpandedSize);

  // The expanded form of `block` (`size` readable bytes): an expanded block is
  // returned unchanged (the size is not written); a stored block is inflated
  // into a new owned buffer whose size goes to *expandedSize. Null, with
  // *success 0, for any other block or a damaged or cut stream.
  BYTE* UnpackPrivateDevMode(BYTE* block, int* success, DWORD* expandedSize,
                             size_t size = kJXStoredSize);

  // A zeroed 22700-byte block, owned by the object (replacing the previous one).
  BYTE* NewExpandedBlock();

  // Gives up ownership of the owned expanded buffer: 1 when `block` was it.
  int ReleaseExpanded(BYTE* block);

  // Size of the owned expanded buffer (0 without one).
  DWORD ExpandedSize() const { return expandedSize_; }

 private:
  BYTE* packed_ = nullptr;
  BYTE* expanded_ = nullptr;
  DWORD expandedSize_ = 0;
};

// Compresses the 22700 bytes of `block` with compress2 at the default level.
// With a destination and a non-zero *length, the stream goes there and *length
// becomes its size. Without one, only the stream's size is measured into
// *length. 1 on success; 0 when the stream does not fit or compression fails.
int CompressDevModeBlock(BYTE* destination, DWORD* length, const BYTE* block);

// Inflates a stream read from the `streamSize` bytes at `stream` (the rest of
// the stored area, 5084 bytes; anything after the stream's end is ignored).
// With a destination and a non-zero *length, the data goes there and *length
// becomes its size. Without one, only the size is measured (up to 61440
// bytes). 1 on success.
int UncompressDevModeBlock(BYTE* destination, DWORD* length, const BYTE* stream,
                           size_t streamSize = kJXStreamCapacity);

// Largest expanded size a stored stream may produce.
constexpr DWORD kJXMaxExpandedSize = 61440;
