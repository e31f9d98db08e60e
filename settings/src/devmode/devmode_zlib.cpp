// Packing and unpacking of the private settings block with zlib.
#include "settings/devmode/devmode_zlib.h"

#include <zlib.h>

#include <array>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "foundation/byte_codec.h"

namespace {

constexpr DWORD kCompressScratch = 22800;

void WriteU32(BYTE* p, DWORD v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>(v >> (8 * i));
}

// A block's stream depends on the block's bytes alone, and one job packs the
// same settings again and again (each module that reads them writes them
// back): the streams of the last few blocks are kept beside a copy of the
// block they came from.
class PackedStreams {
 public:
  bool Find(const BYTE* block, std::vector<BYTE>* stream) {
    std::lock_guard<std::mutex> lock(lock_);
    for (const Entry& e : entries_)
      if (!e.block.empty() && std::memcmp(e.block.data(), block, kJXExpandedSize) == 0) {
        *stream = e.stream;
        return true;
      }
    return false;
  }
  void Keep(const BYTE* block, const BYTE* stream, size_t size) {
    try {
      std::lock_guard<std::mutex> lock(lock_);
      Entry& e = entries_[next_];
      next_ = (next_ + 1) % entries_.size();
      e.block.assign(block, block + kJXExpandedSize);
      e.stream.assign(stream, stream + size);
    } catch (...) {
      // Nothing kept: the next packing compresses again.
    }
  }

 private:
  struct Entry {
    std::vector<BYTE> block, stream;
  };
  std::mutex lock_;
  std::array<Entry, 4> entries_;
  size_t next_ = 0;
};

PackedStreams& Packed() {
  static PackedStreams packed;
  return packed;
}

}  // namespace

int CompressDevModeBlock(BYTE* destination, DWORD* length, const BYTE* block) {
  if (!length || !block) return 0;
  std::vector<BYTE> known;
  const bool found = Packed().Find(block, &known);
  if (destination && *length != 0) {
    if (found && known.size() <= *length) {
      std::memcpy(destination, known.data(), known.size());
      *length = static_cast<DWORD>(known.size());
      return 1;
    }
    uLongf out = *length;
    if (compress2(destination, &out, block, kJXExpandedSize, Z_DEFAULT_COMPRESSION) != Z_OK) return 0;
    Packed().Keep(block, destination, out);
    *length = static_cast<DWORD>(out);
    return 1;
  }
  // Measuring: the caller learns the stream's size, and whether there is one.
  if (found && known.size() <= kCompressScratch) {
    *length = static_cast<DWORD>(known.size());
    return 1;
  }
  std::unique_ptr<BYTE[]> scratch(new (std::nothrow) BYTE[kCompressScratch]());
  if (!scratch) return 0;
  uLongf out = kCompressScratch;
  int rc = compress2(scratch.get(), &out, block, kJXExpandedSize, Z_DEFAULT_COMPRESSION);
  if (rc == Z_OK) Packed().Keep(block, scratch.get(), out);
  *length = static_cast<DWORD>(out);
  return rc == Z_OK ? 1 : 0;
}

int UncompressDevModeBlock(BYTE* destination, DWORD* length, const BYTE* stream, size_t streamSize) {
  if (!length || !stream || streamSize == 0) return 0;
  uLong inLength = static_cast<uLong>(streamSize);
  if (destination && *length != 0) {
    uLongf out = *length;
    if (uncompress2(destination, &out, stream, &inLength) != Z_OK) return 0;
    *length = static_cast<DWORD>(out);
    return 1;
  }
  std::unique_ptr<BYTE[]> scratch(new (std::nothrow) BYTE[kJXMaxExpandedSize]());
  if (!scratch) return 0;
  uLongf out = kJXMaxExpandedSize;
  *length = kJXMaxExpandedSize;
  if (uncompress2(scratch.get(), &out, stream, &inLength) != Z_OK) return 0;
  *length = static_cast<DWORD>(out);
  return 1;
}

DevModeZLIB::~DevModeZLIB() {
  delete[] packed_;
  delete[] expanded_;
}

BYTE* DevModeZLIB::PackPrivateDevMode(BYTE* block, size_t size) {
  if (!block || size < kJXStoredHeaderSize) return nullptr;
  DWORD signature = DwordAt(block + 4);
  if (signature == kJXPackedSignature) return block;
  if (signature != kJXExpandedSignature || size < kJXExpandedSize) return nullptr;

  delete[] packed_;
  packed_ = new (std::nothrow) BYTE[kJXStoredSize]();
  if (!packed_) return nullptr;
  DWORD streamLength = kJXStreamCapacity;
  // compress2 refuses a stream that would not fit: the block is never cut.
  if (!CompressDevModeBlock(packed_ + kJXStoredHeaderSize, &streamLength, block)) {
    std::memset(packed_, 0, kJXStoredSize);
    return nullptr;
  }
  WriteU32(packed_, kJXStoredSize);
  WriteU32(packed_ + 4, kJXPackedSignature);
  WriteU32(packed_ + 8, DwordAt(block + 8));
  return packed_;
}

int DevModeZLIB::PackTo(BYTE* destination, BYTE* block, size_t size) {
  if (!destination || !block) return 0;
  BYTE* packed = PackPrivateDevMode(block, size);
  if (!packed) return 0;
  if (packed != destination) std::memmove(destination, packed, kJXStoredSize);
  return 1;
}

BYTE* DevModeZLIB::UnpackPrivateDevMode(BYTE* block, int* success, DWORD* expandedSize, size_t size) {
  if (success) *success = 0;
  if (!block || size < kJXStoredHeaderSize) return nullptr;
  DWORD signature = DwordAt(block + 4);
  if (signature == kJXExpandedSignature) {
    if (success) *success = 1;
    return block;
  }
  if (signature != kJXPackedSignature) return nullptr;

  delete[] expanded_;
  expanded_ = nullptr;
  expandedSize_ = 0;
  // The stream runs at most to the end of the stored area (or of the bytes we
  // were given, when that is shorter).
  size_t streamSize = (size < kJXStoredSize ? size : kJXStoredSize) - kJXStoredHeaderSize;
  const BYTE* stream = block + kJXStoredHeaderSize;
  // One inflate into the bounded scratch; the block is then copied at its
  // own size.
  std::unique_ptr<BYTE[]> scratch(new (std::nothrow) BYTE[kJXMaxExpandedSize]);
  if (!scratch) return nullptr;
  DWORD length = kJXMaxExpandedSize;
  if (!UncompressDevModeBlock(scratch.get(), &length, stream, streamSize)) return nullptr;
  // A block shorter than its own header cannot be a settings block.
  if (length < kJXStoredHeaderSize || length > 0x7FFDEF00) return nullptr;
  BYTE* buffer = new (std::nothrow) BYTE[length];
  if (!buffer) return nullptr;
  std::memcpy(buffer, scratch.get(), length);
  WriteU32(buffer + 4, kJXExpandedSignature);
  expanded_ = buffer;
  expandedSize_ = length;
  if (expandedSize) *expandedSize = length;
  if (success) *success = 1;
  return buffer;
}

BYTE* DevModeZLIB::NewExpandedBlock() {
  BYTE* block = new (std::nothrow) BYTE[kJXExpandedSize]();
  if (!block) return nullptr;
  delete[] expanded_;
  expanded_ = block;
  expandedSize_ = kJXExpandedSize;
  return block;
}

int DevModeZLIB::ReleaseExpanded(BYTE* block) {
  if (!block || block != expanded_) return 0;
  expanded_ = nullptr;
  expandedSize_ = 0;
  return 1;
}
