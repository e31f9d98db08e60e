#include "render/common/pixels.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TOV_PIXELS_SHUFFLE 1
#endif

namespace {

void SwapPlain(const uint8_t* s, uint8_t* d, size_t pixels) {
  for (const uint8_t* end = s + pixels * 3; s != end; s += 3, d += 3) {
    const uint8_t b = s[0], g = s[1], r = s[2];
    d[0] = r;
    d[1] = g;
    d[2] = b;
  }
}

#ifdef TOV_PIXELS_SHUFFLE
// Five pixels at a time with one byte shuffle: sixteen bytes are read and
// written, the last of them the next pixel's first byte, which the next
// round (or the plain tail) writes again in its place.
__attribute__((target("ssse3"))) void SwapShuffled(const uint8_t* s, uint8_t* d, size_t pixels) {
  const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
  while (pixels >= 6) {
    const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_shuffle_epi8(in, order));
    s += 15;
    d += 15;
    pixels -= 5;
  }
  SwapPlain(s, d, pixels);
}

bool HasShuffle() {
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}
#endif

}  // namespace

void SwapRedAndBlue(const uint8_t* source, uint8_t* destination, size_t pixels) {
#ifdef TOV_PIXELS_SHUFFLE
  // A page's rows are tens of megabytes of such pixels: the processor's
  // byte shuffle, where it has one, swaps them several times faster.
  if (HasShuffle()) {
    SwapShuffled(source, destination, pixels);
    return;
  }
#endif
  SwapPlain(source, destination, pixels);
}
