// Stand-in of the outside photo-enhancement module that a GPD may name.
// Its engine lightens a 24-bit picture: every colour byte moves a sixteenth
// of the way to white (rounded down), so a test can tell an enhanced image
// from the original. The records it reads and fills are little-endian:
//   image description (24 bytes): size 24, width, height, bits per pixel,
//     byte size, 0;
//   parameter record (44 bytes): size 44 first;
//   output description (24 bytes): size 24, width, height, bits per pixel,
//     byte size, row stride.
// Only 24-bit pictures of at least 2 x 2 pixels are enhanced; a parameter
// record whose strength 1 (offset 16) is -99 asks for no change.
#include <cstdint>
#include <cstring>
#include <new>

#include "win32/base.h"

namespace {

int32_t Get32(const uint8_t* p) {
  return static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24);
}
void Put32(uint8_t* p, int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}

}  // namespace

// The engine's interface as its callers see it: slots 0 to 4 in this order.
class IEnhancementEngine {
 public:
  virtual void Release() = 0;
  virtual int32_t Prepare(const void* pixels, const uint8_t* image, const uint8_t* parameters) = 0;
  virtual void Finish() = 0;
  virtual int32_t OutputDescription(RECTL* rectangle, const uint8_t* image, const uint8_t* bitmapHeader,
                                    uint8_t* output) = 0;
  virtual int32_t Enhance(const RECTL* rectangle, const uint8_t* image, void* pixels, const uint8_t* output) = 0;

 protected:
  ~IEnhancementEngine() = default;
};

namespace {

class Engine final : public IEnhancementEngine {
 public:
  void Release() override { delete this; }
  int32_t Prepare(const void* pixels, const uint8_t* image, const uint8_t* parameters) override {
    if (!pixels || !image || !parameters || Get32(image) != 24 || Get32(parameters) != 44) return 1;
    source_ = static_cast<const uint8_t*>(pixels);
    width_ = Get32(image + 4);
    height_ = Get32(image + 8);
    bits_ = Get32(image + 12);
    unchanged_ = Get32(parameters + 16) == -99;
    return 0;
  }
  void Finish() override { source_ = nullptr; }
  int32_t OutputDescription(RECTL* rectangle, const uint8_t*, const uint8_t*, uint8_t* output) override {
    if (!source_ || !rectangle || !output) return -1;
    if (bits_ != 24 || width_ < 2 || height_ < 2 || unchanged_) return 1;
    const int32_t stride = ((width_ * 3) + 3) / 4 * 4;
    Put32(output, 24);
    Put32(output + 4, width_);
    Put32(output + 8, height_);
    Put32(output + 12, 24);
    Put32(output + 16, stride * height_);
    Put32(output + 20, stride);
    return 0;
  }
  int32_t Enhance(const RECTL*, const uint8_t*, void* pixels, const uint8_t* output) override {
    if (!source_ || !pixels || !output) return -1;
    const int32_t size = Get32(output + 16);
    auto* out = static_cast<uint8_t*>(pixels);
    for (int32_t i = 0; i < size; ++i) out[i] = static_cast<uint8_t>(source_[i] + (255 - source_[i]) / 16);
    return 0;
  }

 private:
  const uint8_t* source_ = nullptr;
  int32_t width_ = 0, height_ = 0, bits_ = 0;
  bool unchanged_ = false;
};

// The band object of the binding: nothing of it is used by the callers.
struct Band {
  uint32_t marker = 0x42414E44;
};

}  // namespace

WINBASEAPI void* CreateMHApi() { return new (std::nothrow) Band(); }
WINBASEAPI void DestroyMHApi(void* band) { delete static_cast<Band*>(band); }
// The engine crosses as its interface pointer.
WINBASEAPI void* MHApiCreate() { return static_cast<IEnhancementEngine*>(new (std::nothrow) Engine()); }
WINBASEAPI void MHApiDestroy(void* engine) {
  if (engine) static_cast<IEnhancementEngine*>(engine)->Release();
}
