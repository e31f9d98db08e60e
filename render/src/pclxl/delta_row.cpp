// Delta-row compression of raster rows (PCL XL compression mode 3).
#include "render/pclxl/delta_row.h"

#include <cstring>
#include <new>

// ---- RasterScanLine ----

RasterScanLine::~RasterScanLine() { Release(); }

void RasterScanLine::SetLength(uint32_t n) { length_ = n; }

uint32_t RasterScanLine::GetLength() const { return length_; }

bool RasterScanLine::Attach(uint8_t* buffer, uint32_t n) {
  if (!buffer || n == 0) return false;
  Release();
  data_ = buffer;
  length_ = n;
  owned_ = false;
  return true;
}

bool RasterScanLine::Assign(const RasterScanLine& other) { return CopyData(other.data_, other.length_); }

bool RasterScanLine::CopyData(const uint8_t* buffer, uint32_t n) {
  if (!buffer || n == 0) return false;
  return AllocateCopy(buffer, n) && copy_ && length_ > 0;
}

uint8_t* RasterScanLine::GetData() const { return data_; }

RasterScanLine& RasterScanLine::operator=(const RasterScanLine& other) {
  Assign(other);
  return *this;
}

uint8_t RasterScanLine::GetByte(uint32_t index) const {
  if (!data_ || index >= length_) return 0;
  return data_[index];
}

bool RasterScanLine::IsValid() const { return data_ && length_ != 0; }

bool RasterScanLine::AllocateCopy(const uint8_t* buffer, uint32_t n) {
  owned_ = false;
  if (!buffer || n == 0) return false;
  // The new copy is made before the old one goes, so a row can be copied
  // from its own data and a failed allocation leaves the row as it was.
  if (copy_ && data_ == copy_ && length_ == n) {
    // A row of the same length (every row of an image) goes into the copy
    // it already has.
    std::memmove(copy_, buffer, n);
    owned_ = true;
    return true;
  }
  uint8_t* fresh = new (std::nothrow) uint8_t[n];
  if (!fresh) {
    owned_ = copy_ != nullptr && data_ == copy_;
    return false;
  }
  std::memcpy(fresh, buffer, n);
  delete[] copy_;
  copy_ = fresh;
  data_ = fresh;
  length_ = n;
  owned_ = true;
  return true;
}

void RasterScanLine::Release() {
  delete[] copy_;
  copy_ = nullptr;
  data_ = nullptr;
  length_ = 0;
  owned_ = false;
}

// ---- CompressionMethodDeltaRow ----

CompressionMethodDeltaRow::~CompressionMethodDeltaRow() = default;

bool CompressionMethodDeltaRow::ResetSeedRow(uint32_t n) {
  if (n == 0) return false;
  uint8_t* zeros = new (std::nothrow) uint8_t[n]();
  if (!zeros) return false;
  const bool ok = seed_.CopyData(zeros, n);
  delete[] zeros;
  return ok;
}

HRESULT CompressionMethodDeltaRow::Compress(RasterScanLine& current, RasterScanLine& output) {
  const uint32_t n = current.GetLength();
  const uint32_t capacity = output.GetLength();
  if (!current.GetData() || !output.GetData() || n == 0 || capacity == 0) return E_FAIL;
  if (capacity < n + (n >> 3) + 1) return E_FAIL;
  if (seed_.GetLength() == 0 && !ResetSeedRow(n)) return E_FAIL;
  // Every row of one image has the seed row's length; another length would
  // be compared against bytes the seed row does not have.
  if (seed_.GetLength() != n) return E_FAIL;

  const int32_t r = CompressRow(current, output);
  if (r < 0) return E_FAIL;
  // The device now holds the current row as its seed; if our copy of it
  // cannot be made, later rows would be coded against the wrong seed.
  if (!seed_.Assign(current)) return E_FAIL;
  if (r == 0) {
    output.SetLength(0);
    return S_FALSE;
  }
  return S_OK;
}

namespace {

// Bytes of offset extension after a command byte whose offset field is 31.
uint32_t OffsetExtensionBytes(uint32_t offset) { return offset < 31 ? 0 : 1 + (offset - 31) / 255; }

}  // namespace

int32_t CompressionMethodDeltaRow::CompressRow(RasterScanLine& current, RasterScanLine& output) {
  const uint8_t* cur = current.GetData();
  const uint8_t* seed = seed_.GetData();
  uint8_t* out = output.GetData();
  if (!cur || !seed || !out) return -1;
  const uint32_t n = current.GetLength();
  const int64_t capacity = output.GetLength();
  // Two bytes are held back at the end of the area.
  const int64_t limit = capacity - 2;

  // A row equal to its seed (a blank row after a blank row) codes to nothing.
  if (std::memcmp(cur, seed, n) == 0) return 0;
  uint32_t p = 0;
  uint32_t last = 0;
  int64_t w = 0;
  while (true) {
    // Skip bytes equal to the seed, eight at a time while they match.
    while (p + 8 <= n && std::memcmp(cur + p, seed + p, 8) == 0) p += 8;
    while (p < n && cur[p] == seed[p]) ++p;
    if (p >= n) break;

    const uint32_t start = p;
    while (p < n && cur[p] != seed[p]) ++p;
    const uint32_t k = p - start;
    const uint32_t o = start - last;

    const int64_t estimate = ((9 * static_cast<int64_t>(k) + 7) >> 3) + (o >> 8);
    const int64_t exact = static_cast<int64_t>(k) + (k + 7) / 8 + OffsetExtensionBytes(o);
    // The estimate counts the offset bytes short for large offsets; the exact
    // count keeps a very long row from running past the area.
    if (estimate > limit - w || exact > capacity - w) return -1;

    const uint32_t first = k < 8 ? k : 8;
    if (o <= 30) {
      out[w++] = static_cast<uint8_t>(((first - 1) << 5) | o);
    } else {
      out[w++] = static_cast<uint8_t>(((first - 1) << 5) | 31);
      uint32_t rest = o - 31;
      while (rest >= 255) {
        out[w++] = 0xFF;
        rest -= 255;
      }
      out[w++] = static_cast<uint8_t>(rest);
    }
    std::memcpy(out + w, cur + start, first);
    w += first;
    uint32_t remaining = k - first;
    const uint8_t* run = cur + start + first;
    while (remaining > 8) {
      out[w++] = 0xE0;
      std::memcpy(out + w, run, 8);
      w += 8;
      run += 8;
      remaining -= 8;
    }
    if (remaining > 0) {
      out[w++] = static_cast<uint8_t>((remaining - 1) << 5);
      std::memcpy(out + w, run, remaining);
      w += remaining;
    }
    last = p;
    // The byte at p equals the seed: the scan goes on after it.
    if (p < n) ++p;
  }
  if (w > 0) output.SetLength(static_cast<uint32_t>(w));
  return static_cast<int32_t>(w);
}

// ---- CompressionMethodFactory ----

CompressionMethodDeltaRow* CompressionMethodFactory::CreateDeltaRow() {
  return new (std::nothrow) CompressionMethodDeltaRow();
}
