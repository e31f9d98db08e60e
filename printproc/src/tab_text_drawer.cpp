/*
 * Turns one fixed-layout tab record into a line of text drawn on a device context. The factory
 * unpacks the record into tab data that the drawer then owns; Draw makes a rotated font, measures
 * the text with it, works out a centred starting point and puts the text out. The font is kept in
 * the object between steps, so it must exist before text is measured or drawn.
 */
#include "printproc/tab_text_drawer.h"

#include <algorithm>
#include <new>

#include "foundation/escape_records.h"
#include "settings/devmode/private_devmode.h"
#include "win32/gdi_raster.h"
#include "win32/system.h"

namespace tovproc {

namespace {

// No length comes with the record pointer, so the caller must supply at least this many readable
// bytes.
constexpr size_t kRecordSize = 696;
constexpr size_t kMaxFace = LF_FACESIZE - 1;

}  // namespace

std::unique_ptr<TabTextDrawer> CreateTabTextDrawer(HDC dc, int32_t pdl, int32_t turn, int32_t orientation,
                                                   int16_t quality, const BYTE* record) {
  namespace T = TabTextRecord;
  if (!record) return nullptr;
  JXConstBlock r(record, kRecordSize);
  // The record's fields in their order.
  TabRecord t;
  t.tabIndex = int32_t(r.U32(T::TabNumber));
  t.tabText = r.Text(T::Label, T::LabelChars);
  t.carried1 = int32_t(r.U32(T::SettingA));
  t.carried2 = int32_t(r.U32(T::SettingB));
  t.tabbedEdgeLength = int16_t(r.U16(T::PageWidth));
  t.otherEdgeLength = int16_t(r.U16(T::PageHeight));
  t.tabsPerSet = int32_t(r.U32(T::TabsPerBank));
  t.carried3 = int32_t(r.U32(T::SettingG));
  t.carried4 = int32_t(r.U32(T::Print));
  t.textRotationKind = int32_t(r.U32(T::SettingF));
  t.fontSize = int32_t(r.U32(T::SettingH));
  t.carried5 = int32_t(r.U32(T::SettingI));  // the text style
  // The room for the face name is the gap up to the next field, at two bytes a character.
  t.fontFace = r.Text(T::FontFace, (T::SettingJ - T::FontFace) / 2);
  t.carried6 = int32_t(r.U32(T::SettingJ));
  std::unique_ptr<CTabSetData> tab(CreateTabSetData(pdl, turn, orientation, quality, t));
  if (!tab) return nullptr;
  return std::unique_ptr<TabTextDrawer>(new (std::nothrow) TabTextDrawer(dc, std::move(tab)));
}

TabTextDrawer::~TabTextDrawer() {
  if (font_) DeleteObject(font_);
}

int TabTextDrawer::Angle() const {
  // The side alone decides: the turn flag adds 180 and takes it off again.
  int angle = tab_->GetTextAngle(false) - (tab_->reversed ? 180 : 0);
  while (angle >= 360) angle -= 360;
  return angle;
}

HFONT TabTextDrawer::CreateTabFont() {
  LOGFONTW lf{};
  // A negative height asks for character height without internal leading: 12 points at 600 dpi
  // gives -100.
  lf.lfHeight = -LONG(int32_t(tab_->resolution) * tab_->fontSize / 72);
  // GDI counts angles in tenths of a degree, so 90 becomes 900.
  lf.lfEscapement = lf.lfOrientation = Angle() * 10;
  const int32_t style = tab_->carried.carried5;
  lf.lfWeight = style == 1 || style == 3 ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = style == 2 || style == 3 ? 1 : 0;
  lf.lfCharSet = DEFAULT_CHARSET;
  // Thai and Japanese interfaces take their own character sets.
  const WORD primary = WORD(GetUserDefaultLangID() & 0x3FF);
  if (primary == 0x1E) lf.lfCharSet = 222;
  else if (primary == 0x11) lf.lfCharSet = SHIFTJIS_CHARSET;
  lf.lfOutPrecision = OUT_TT_PRECIS;
  lf.lfPitchAndFamily = 23;
  // Cutting at 31 characters leaves the zeroed last element as the terminator.
  const std::u16string face = tab_->fontFace.substr(0, kMaxFace);
  std::copy(face.begin(), face.end(), lf.lfFaceName);
  if (font_) DeleteObject(font_);
  font_ = CreateFontIndirectW(&lf);
  return font_;
}

// The extent is measured as if the text were horizontal, so width shifts the point along the text
// and height across it. Landscape, kind 1, tab 2 by 0.5 at 600 dpi, text 300 by 50: x0 + 600 -
// 150, y0 + 150 + (25 - 16).
POINT TabTextDrawer::ComputeOrigin(double x0, double y0, LONG width, LONG height) const {
  const double r = tab_->resolution;
  const double e = tab_->tabDepth * r / 2, f = tab_->tabLength * r / 2;
  const double g = width / 2, k = height / 2 - height / 3;
  const bool side1 = tab_->textRotationKind == 1;
  double x = 0, y = 0;
  if (tab_->orientation == CTabSetData::kLandscape) {
    x = x0 + f, y = y0 + e;
    if (side1) x -= g, y += k;
    else x += g, y -= k;
  } else {
    x = x0 + e, y = y0 + f;
    if (side1) y -= g, x -= k;
    else y += g, x += k;
  }
  return POINT{LONG(x), LONG(y)};
}

int TabTextDrawer::Draw() {
  if (tab_->tabText.empty() || !CreateTabFont()) return 0;
  double box[4] = {};
  tab_->GetTabTextBox(box);
  SIZE extent{};
  HGDIOBJ old = SelectObject(dc_, font_);
  GetTextExtentPoint32W(dc_, tab_->tabText.c_str(), int(tab_->tabText.size()), &extent);
  // The font must leave the DC here, since GDI does not delete a selected font and the next
  // CreateTabFont or the destructor deletes it.
  SelectObject(dc_, old);
  return DrawText(ComputeOrigin(box[0], box[1], extent.cx, extent.cy));
}

int TabTextDrawer::DrawText(POINT at) {
  HGDIOBJ old = SelectObject(dc_, font_);
  // Baseline alignment is why ComputeOrigin moves by about a sixth of the height instead of half.
  const UINT align = SetTextAlign(dc_, TA_BASELINE);
  const int mode = SetBkMode(dc_, TRANSPARENT);
  const int result = TextOutW(dc_, at.x, at.y, tab_->tabText.c_str(), int(tab_->tabText.size()));
  SetBkMode(dc_, mode);
  SetTextAlign(dc_, align);
  SelectObject(dc_, old);
  return result;
}

}  // namespace tovproc
