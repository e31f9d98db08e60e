// Tab sheets: geometry of a tab in its set.
#include "foundation/tab_set_data.h"

#include <new>

CTabSetData::CTabSetData(int32_t pdlType_, int32_t reversed_, int32_t orientation_, int16_t resolution_,
                         const TabRecord& record)
    : orientation(orientation_),
      tabIndex(record.tabIndex),
      tabText(record.tabText.substr(0, kMaxTabText)),
      tabbedEdgeLength(record.tabbedEdgeLength),
      otherEdgeLength(record.otherEdgeLength),
      tabsPerSet(record.tabsPerSet),
      textRotationKind(record.textRotationKind),
      fontSize(record.fontSize),
      fontFace(record.fontFace.substr(0, kMaxFontFace)),
      reversed(reversed_),
      resolution(resolution_),
      pdlType(pdlType_),
      carried(record) {
  if (pdlType == kPdlPostScript) {
    for (double& s : pdlShift) s = -1.0 / 6.0;
  }
}

void CTabSetData::GetTabTextBox(double* box) {
  if (!box) return;
  // Edge lengths in inches, divided in single precision as the sheet
  // layout does.
  const double a = static_cast<double>(static_cast<float>(tabbedEdgeLength) / 254.0f);
  const double b = static_cast<double>(static_cast<float>(otherEdgeLength) / 254.0f);
  const double m = sideMargin, e = endMargin, d = tabDepth;
  const double k = tabIndex;
  // A set of no tabs would divide by zero; it is drawn as a set of one.
  const int32_t n = tabsPerSet > 0 ? tabsPerSet : 1;
  tabLength = (a - 2 * m) / n;
  const double l = tabLength;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  if (orientation == kLandscape) {
    if (!reversed) {
      x1 = m + (k - 1) * l, y1 = 0, x2 = x1 + l, y2 = d;
    } else {
      x1 = a - m - k * l, y1 = b - d, x2 = x1 + l, y2 = b;
    }
  } else if (orientation == kPortrait) {
    if (!reversed) {
      x1 = b - d, y1 = e + (k - 1) * l, x2 = b, y2 = y1 + l;
    } else {
      x1 = 0, y1 = a - e - k * l, x2 = d, y2 = y1 + l;
    }
  }
  double v[4] = {x1, y1, x2, y2};
  if (pdlType == kPdlPostScript) {
    for (int i = 0; i < 4; ++i) v[i] += pdlShift[i];
  }
  const bool landscape = orientation == kLandscape;
  pageBox[0] = 0;
  pageBox[1] = 0;
  pageBox[2] = (landscape ? a : b) * resolution;
  pageBox[3] = (landscape ? b : a) * resolution;
  for (int i = 0; i < 4; ++i) box[i] = v[i] * resolution;
}

void CTabSetData::SetTabText(const char16_t* text) {
  if (!text) return;
  tabText = std::u16string(text).substr(0, kMaxTabText);
}

int CTabSetData::GetTextAngle(bool reduce) const {
  int angle = 0;
  if (textRotationKind == 0) angle = orientation == kLandscape ? 180 : orientation == kPortrait ? 90 : 0;
  else if (textRotationKind == 1) angle = orientation == kPortrait ? 270 : 0;
  if (reversed) angle += 180;
  if (reduce && angle > 360) angle -= 360;
  return angle;
}

void CTabSetData::GetTextPlacementDivisors(int* d1, int* d2) const {
  if (!d1 || !d2) return;
  if (GetTextAngle() == 0) {
    *d1 = 1, *d2 = 2;
  } else if (orientation == kPortrait) {
    *d1 = 2, *d2 = 6;
  } else if (orientation == kLandscape) {
    *d1 = 6, *d2 = 2;
  }
}

CTabSetData* CreateTabSetData(int32_t pdlType, int32_t reversed, int32_t orientation, int16_t resolution,
                              const TabRecord& record) {
  return new (std::nothrow) CTabSetData(pdlType, reversed, orientation, resolution, record);
}
