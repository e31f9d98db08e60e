// Raster rows and the delta-row compressor of the PCL XL page stream
// (compression mode 3): each row is coded against the previous row, the seed
// row, as a list of replacement commands.
#pragma once

#include <cstdint>

#include "win32/base.h"

// One row of bytes: either a copy it owns or a caller's buffer it only
// points at.
class RasterScanLine {
 public:
  RasterScanLine() = default;
  RasterScanLine(const RasterScanLine&) = delete;
  virtual ~RasterScanLine();

  virtual void SetLength(uint32_t n);
  virtual uint32_t GetLength() const;
  // Points at the caller's buffer (not owned); false for a null buffer or 0.
  virtual bool Attach(uint8_t* buffer, uint32_t n);
  virtual bool Assign(const RasterScanLine& other);
  // Replaces the row with an owned copy of n bytes; false for a null buffer,
  // 0, or when the copy cannot be made (the row is then unchanged).
  virtual bool CopyData(const uint8_t* buffer, uint32_t n);
  virtual uint8_t* GetData() const;
  virtual RasterScanLine& operator=(const RasterScanLine& other);
  // The byte at the index; 0 past the end or without data.
  virtual uint8_t GetByte(uint32_t index) const;
  virtual bool IsValid() const;
  virtual bool AllocateCopy(const uint8_t* buffer, uint32_t n);
  virtual void Release();

 private:
  uint8_t* data_ = nullptr;
  uint8_t* copy_ = nullptr;
  uint32_t length_ = 0;
  bool owned_ = false;
};

// The abstract row compressor.
class CompressionMethod {
 public:
  virtual ~CompressionMethod() = default;
  // Codes the current row into the output line (attached to the caller's
  // area, its length being the area's capacity).
  virtual HRESULT Compress(RasterScanLine& current, RasterScanLine& output) = 0;
};

class CompressionMethodDeltaRow : public CompressionMethod {
 public:
  ~CompressionMethodDeltaRow() override;
  // S_OK with the output length set to the coded bytes (above 0); S_FALSE
  // with output length 0 when the row equals the seed row; E_FAIL when
  // nothing usable was written (missing data, a length of 0, a row whose
  // length differs from the seed row's, a capacity below
  // length + length/8 + 1, or a coded row that would not fit). On E_FAIL the
  // seed row is unchanged.
  HRESULT Compress(RasterScanLine& current, RasterScanLine& output) override;
  // Makes the seed row n zero bytes; false for 0 or when memory is short.
  bool ResetSeedRow(uint32_t n);
  const RasterScanLine& SeedRow() const { return seed_; }

 private:
  // The coded length, or -1 when it would not fit or data is missing.
  int32_t CompressRow(RasterScanLine& current, RasterScanLine& output);

  RasterScanLine seed_;
};

class CompressionMethodFactory {
 public:
  virtual ~CompressionMethodFactory() = default;
  // A compressor with an empty seed row, owned by the caller; null when
  // memory is short.
  static CompressionMethodDeltaRow* CreateDeltaRow();
};
