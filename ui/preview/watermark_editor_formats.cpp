// The date, time and image-position controls of the editor.
#include "watermark_editor_internal.h"

using namespace wmedit;

namespace {
struct PositionOffset {
  int x, y;
};
constexpr PositionOffset kOffsets[9] = {{0, 0},  {50, 0},  {100, 0},  {0, 50},  {50, 50},
                                        {100, 50}, {0, 100}, {50, 100}, {100, 100}};
}  // namespace

// ---- radios, dates, times and positions ----

void CWaterMarkDlg::CheckDateFormatRadio(int format) {
  if (format >= 0 && format <= 2) CheckRadioButton(dialog_, kMmDdYyyy, kYyyyMmDd, kMmDdYyyy + format);
}

void CWaterMarkDlg::CheckTimeFormatRadio(int format) {
  if (format >= 0 && format <= 1) CheckRadioButton(dialog_, kTwelveHours, kTwentyFourHours, kTwelveHours + format);
}

void CWaterMarkDlg::CheckPositioningRadio(int positioning) {
  if (positioning < 0 || positioning > 8) return;
  CheckRadioButton(dialog_, kTopLeft, kBottomRight, kTopLeft + positioning);
  for (int id : {kX, kXSpin, kY, kYSpin}) EnableWindow(item(id), FALSE);
}

std::u16string CWaterMarkDlg::DateTimeText(const SYSTEMTIME& now, int dateFormat, int timeFormat) {
  u16string text = WatermarkDateTimeText(now, dateFormat, timeFormat == 1 ? 1 : 0, Text(7529, u"AM"), Text(7530, u"PM"));
  if (text.size() > 255) text.resize(255);
  return text;
}

// The message of a date-and-time entry is its text for the current time in
// the entry's formats.
void CWaterMarkDlg::ShowDateTimeText(bool redraw) {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  working_->previewText = DateTimeText(now, working_->dateFormat, working_->timeFormat);
  working_->textLength = int32_t(working_->previewText.size());
  SetText(item(kMessage), working_->previewText);
  if (redraw) Invalidate();
}

void CWaterMarkDlg::SetDateFormat(int format, bool redraw) {
  CheckDateFormatRadio(format);
  if (ListSelection() < 0 || !working_) return;
  BackupCurrentWatermark();
  working_->dateFormat = format;
  ShowDateTimeText(redraw);
}

void CWaterMarkDlg::SetTimeFormat(int format, bool redraw) {
  CheckTimeFormatRadio(format);
  if (ListSelection() < 0 || !working_) return;
  BackupCurrentWatermark();
  working_->timeFormat = format;
  ShowDateTimeText(redraw);
}

void CWaterMarkDlg::SetPositioning(int positioning, bool redraw) {
  CheckPositioningRadio(positioning);
  if (ListSelection() < 0 || !working_) return;
  BackupCurrentWatermark();
  working_->positioning = positioning;
  if (redraw) Invalidate();
}

void CWaterMarkDlg::SetImageOffsetsForPositioning(int positioning) {
  const PositionOffset o = positioning >= 0 && positioning <= 8 ? kOffsets[positioning] : PositionOffset{50, 50};
  const int before = selfUpdate_;
  selfUpdate_ = 1;
  SetItemNumber(kX, o.x);
  SetItemNumber(kY, o.y);
  selfUpdate_ = before;
  positionX_ = o.x;
  positionY_ = o.y;
  for (int id : {kX, kXSpin, kY, kYSpin}) EnableWindow(item(id), FALSE);
}

void CWaterMarkDlg::LoadPositioningBitmaps(HMODULE module) {
  for (int n = 0; n < 9; ++n) {
    if (!positionBitmaps_[n] && module) positionBitmaps_[n] = LoadBitmapW(module, MAKEINTRESOURCEW(2101 + n));
    if (positionBitmaps_[n])
      SendMessageW(item(kTopLeft + n), BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(positionBitmaps_[n]));
  }
}
