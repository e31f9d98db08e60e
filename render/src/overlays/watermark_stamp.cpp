// Watermark angle of a sub-page.
#include "render/overlays/watermark_stamp.h"

#include <cmath>

float ComputeWatermarkAngle(const WatermarkAngleInputs& in) {
  const int32_t n = in.pagesPerSheet;
  const bool twoOrSix = n == 2 || n == 6;
  float a = static_cast<float>(in.watermarkAngle % 360);
  if (in.angleMode == 0) {
    a = static_cast<float>(std::atan2(static_cast<float>(in.sheetHeight), static_cast<float>(in.sheetWidth)) *
                           180.0f / static_cast<float>(M_PI));
  }
  // Right-to-left readers see the diagonal mirrored.
  if (in.rightToLeftUi && (in.angleMode == 0 || in.angleMode == 2)) a = 360.0f - a;
  if (twoOrSix && in.cellsTurned) a += 90.0f;

  const int16_t o = in.subPageOrientation;
  const int16_t d = in.devmodeOrientation;
  const int16_t s = in.settingsOrientation;
  if (in.angleMode == 0) {
    if (o == d || n == 1) return a;
    if (o == 1) return twoOrSix ? 180.0f - a : -a;
    return twoOrSix ? 360.0f - a : -a - 180.0f;
  }
  if (o == s) {
    if (s == 1) return d == 1 ? a : a + 270.0f;
    if (o == d) return a;
    if (d != 1) return a + 270.0f;
    return twoOrSix ? a - 90.0f : a + 270.0f;
  }
  if (s == 1) return (n == 1 || d != 1) ? a : a + 90.0f;
  return (n == 1 || d == 1) ? a : a - 90.0f;
}

float WatermarkSizeFactor(int32_t n, int32_t pw, int32_t ph, int32_t sw, int32_t sh) {
  if (n == 1 || sw == 0 || sh == 0) return 1.0f;
  float m = 0.0f;
  if (n == 2 || n == 6) m = 0.085f;
  else if (n == 4 || n == 9 || n == 16) m = 0.04f;
  const float root = std::sqrt(static_cast<float>(n));
  const float fw = (static_cast<float>(pw) / root + static_cast<float>(sw - pw)) / static_cast<float>(sw) - m;
  const float fh = (static_cast<float>(ph) / root + static_cast<float>(sh - ph)) / static_cast<float>(sh) - m;
  return (fw + fh) / 2.0f;
}

bool IsNupCellCrosswise(int32_t n, int32_t pw, int32_t ph, int32_t sw, int32_t sh) {
  if (n != 2 && n != 6) return false;
  int32_t w = pw, h = ph;
  if (n == 2) {
    if (w > h) w /= 2;
    else h /= 2;
  } else if (w > h) {
    w /= 3, h /= 2;
  } else {
    w /= 2, h /= 3;
  }
  if (sw < sh) return w >= h;
  return w < h;
}

namespace {

int32_t Times(int32_t v, float f) { return static_cast<int32_t>(static_cast<float>(v) * f); }

}  // namespace

int PlaceWatermarkStamp(const WatermarkStampInputs& in, int32_t* outX, int32_t* outY) {
  if (!outX || !outY) return 0;
  const int32_t n = in.pagesPerSheet;
  const float h = in.scale;
  const float u = n == 1 ? 0.0f
                         : WatermarkSizeFactor(n, in.printableWidth, in.printableHeight, in.sheetWidth, in.sheetHeight);
  const int32_t cx = in.textWidth, cy = in.textHeight, b = in.position;
  const int32_t mx = (in.sheetWidth - in.printableWidth) / 2;
  const int32_t my = (in.sheetHeight - in.printableHeight) / 2;
  const int32_t C = in.left + mx, F = in.right + mx, G = (F - C) / 2, H = C + G;
  const int32_t N = in.top + my, M = in.bottom + my, O = (M - N) / 2, I = cx / 2;
  const int32_t E = Times(in.left + 2 * mx, h), P = Times(in.top + 2 * my, h), J = Times(in.right, h);
  const int32_t Lb = Times(in.bottom, h), S = Times(mx, u), Y = N + S;
  int32_t x = 0, y = 0;

  // 1. By position on the cell.
  switch (b) {
    case 1: x = E, y = cy + P; break;
    case 2: x = Times(H, h) - I, y = cy + P; break;
    case 3: x = J - cx, y = cy + P; break;
    case 4: x = E, y = cy / 2 + Times(N + O, h); break;
    case 6: x = J - cx, y = cy / 2 + Times(N + O, h); break;
    case 7: x = E, y = Lb; break;
    case 8: x = Times(H, h) - I, y = Lb; break;
    case 9: x = J - cx, y = Lb; break;
    default: x = E - cx, y = cy + P; break;
  }
  if (in.stampName) x = J - cx, y = cy + P;
  // 2. The cells of an n-up sheet.
  if (n != 1) {
    if (b == 2 || b == 8) x = G + C - I;
    else if (b == 3 || b == 6 || b == 9) x = (F - S) - cx;
    else x = Times(C, u);
    if (in.stampName) x = J - cx, y = cy + P;
  }
  // 3. Inside the scaled cell.
  if (x < E) x = E;
  if (y > Lb) y = Lb;

  const int16_t Z = in.subPageOrientation, D = in.devmodeOrientation;
  const int32_t W = C + cy, X = W + my;
  if ((n == 2 || n == 6) && in.cellsCrosswise) {
    if (Z != D) {
      const int32_t S2 = S + C, H2 = Times(H, u), A1 = N + cy;
      if (Z == 2) {
        switch (b) {
          case 2: x = I + H2, y = M; break;
          case 3: x = cx + S2, y = M; break;
          case 4: x = Times(F, u), y = O + N - cy; break;
          case 6: x = cx + S2, y = O + N - cy; break;
          case 7: x = Times(F, u), y = A1; break;
          case 8: x = I + H2, y = A1; break;
          case 9: x = cx + S2, y = A1; break;
          default: x = Times(F, u), y = M; break;
        }
        if (in.stampName) x = cx + S2, y = M;
        if (x > mx + F) x = mx + F;
      } else {
        const int32_t T = my + A1;
        switch (b) {
          case 1: x = S2, y = T; break;
          case 2: x = H2 - I, y = T; break;
          case 3: x = (F - S) - cx, y = T; break;
          case 4: x = S2, y = A1 + O; break;
          case 6: x = (F - S) - cx, y = A1 + O; break;
          case 7: x = S2, y = in.bottom; break;
          case 8: x = H2 - I, y = in.bottom; break;
          case 9: x = (F - S) - cx, y = in.bottom; break;
          default: x = Times(in.left + 2 * mx, u), y = T; break;
        }
        if (in.stampName) x = (F - S) - cx, y = T;
        if (x < in.left + 2 * mx) x = in.left + 2 * mx;
      }
    } else {
      const int32_t C3 = C + G + cy / 2, A2 = I + M - O, V3 = F - my;
      if (Z == 2) {
        switch (b) {
          case 2: x = X, y = A2 + mx; break;
          case 3: x = X, y = cx + Y; break;
          case 4: x = C3, y = M + S; break;
          case 6: x = C3, y = cx + Y; break;
          case 7: x = V3 - cy, y = M + S; break;
          case 8: x = V3 - cy, y = A2 + mx; break;
          case 9: x = V3 - cy, y = cx + Y; break;
          default: x = X, y = M + S; break;
        }
      } else {
        switch (b) {
          case 1: x = X, y = M + S; break;
          case 2: x = X, y = A2; break;
          case 3: x = X, y = cx + Y; break;
          case 4: x = C3, y = M + S; break;
          case 6: x = C3, y = cx + Y; break;
          case 7: x = V3, y = M + S; break;
          case 8: x = V3, y = A2; break;
          case 9: x = V3, y = cx + Y; break;
          default: x = X, y = M + mx + S; break;
        }
      }
      if (in.stampName) {
        x = X, y = cx + Y;
        if (y > M) y = M;
      }
    }
  } else if ((n == 4 || n == 9 || n == 16) && Z != D) {
    const int32_t C1 = C + my, V = F - my;
    if (Z == 2) {
      const int32_t W1 = W + G;
      switch (b) {
        case 1: x = C1, y = M + S; break;
        case 2: x = C1, y = I + (M - O + S); break;
        case 3: x = C1, y = cx + Y; break;
        case 4: x = W1, y = M + S; break;
        case 6: x = W1, y = cx + Y; break;
        case 7: x = V, y = M + S; break;
        case 8: x = V, y = I + (M - O + S); break;
        case 9: x = V, y = cx + Y; break;
        default: x = X, y = M + S; break;
      }
      if (in.stampName) x = C1, y = cx + Y;
    } else {
      const int32_t F1 = F - cy, M1 = M - cx - mx, A0 = mx + N, B0 = F1 + my, G1 = F1 - G;
      switch (b) {
        case 1: case 7: x = C1, y = A0; break;
        case 2: x = my + F1, y = N + O - I; break;
        case 3: x = B0, y = M1; break;
        case 4: x = G1, y = A0; break;
        case 6: x = G1, y = M1; break;
        case 8: x = my + W, y = N + O - I; break;
        case 9: x = X, y = M1; break;
        default: x = F - my, y = N; break;
      }
      if (in.stampName) x = B0, y = M1;
      if (y < A0) y = A0;
    }
  }
  *outX = x;
  *outY = y;
  return 1;
}
