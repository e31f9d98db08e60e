// Advanced Color Settings: up to seven sliders with their number boxes, a
// compact layout when only the ink rows exist, and the Before/After preview,
// whose After picture runs through the colour adjustment on every change.
// Values reach the engine only on OK.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <string>

#include "foundation/byte_codec.h"
#include "foundation/core_ui_helper.h"
#include "foundation/html_help.h"
#include "platform/text.h"
#include "ui/features/jx_tree_view.h"
#include "ui/tabs/color_dialogs.h"
#include "win32/commctrl.h"
#include "win32/gdi.h"
#include "win32/gdi_raster.h"
#include "win32/resources.h"
#include "win32/system.h"
#include "win32/user_paint.h"

using namespace advcolor;

namespace {

constexpr const char16_t* kFeature = u"JXAdvancedColorSetting";
// Indexed 0 to 3 in step with kInkFeatures, and added to kCyan to reach a slider row, so both
// arrays must keep the order of the rows from kCyan to kBlack.
constexpr const char16_t* kInkRanges[4] = {u"CyanRange", u"MagentaRange", u"YellowRange", u"BlackRange"};
constexpr const char16_t* kInkFeatures[4] = {u"JXCyanBrightness", u"JXMagentaBrightness", u"JXYellowBrightness",
                                             u"JXBlackBrightness"};
// The GPD keywords that show each row, in the order they are looked at.
struct RowKeyword {
  const char16_t* keyword;
  int row;
};
constexpr RowKeyword kRowKeywords[] = {{u"CyanRange", kCyan},      {u"MagentaRange", kMagenta},
                                       {u"YellowRange", kYellow},  {u"BlackRange", kBlack},
                                       {u"Brightness", kBrightness}, {u"Saturation", kSaturation},
                                       {u"ColorTone", kTone}};

constexpr DWORD kTrackbarStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | TBS_AUTOTICKS;

// Help topics by control; -1 shows nothing.
constexpr HelpTopicRow kHelpTopics[] = {
    {120, -1},    {791, -1},    {792, -1},    {760, -1},    {883, -1},    {742, 15450}, {882, 15450}, {743, 15272},
    {744, 15272}, {745, 15272}, {746, 15272}, {793, 15272}, {800, 15272}, {747, 15271}, {748, 15271}, {749, 15271},
    {750, 15271}, {794, 15271}, {801, 15271}, {751, 15273}, {752, 15273}, {753, 15273}, {754, 15273}, {795, 15273},
    {802, 15273}, {755, 15447}, {756, 15447}, {757, 15447}, {758, 15447}, {796, 15447}, {803, 15447}, {728, 15447},
    {759, 15448}, {780, 15448}, {781, 15448}, {782, 15448}, {797, 15448}, {804, 15448}, {725, 15448}, {783, 15449},
    {784, 15449}, {785, 15449}, {786, 15449}, {798, 15449}, {805, 15449}, {726, 15449}, {787, 15446}, {788, 15446},
    {789, 15446}, {790, 15446}, {799, 15446}, {806, 15446}, {727, 15446}, {0, -1}};
constexpr int kHelpLast = int(sizeof kHelpTopics / sizeof kHelpTopics[0]) - 1;

// The controls the compact layout moves, measured before any move.
constexpr int kMeasuredIds[] = {792, 883, 760, 882, 742, 791, 757, 781, 785, 789, 749, 753, 755, 796, 759, 797,
                                783, 798, 787, 799, 747, 794, 751, 795, 728, 725, 726, 727, IDOK, IDCANCEL,
                                756, 758, 803, 780, 782, 804, 784, 786, 805, 788, 790, 806, 748, 752};

std::u16string WindowText(HWND window) {
  char16_t text[64] = {};
  GetWindowTextW(window, text, 64);
  return text;
}

// An optional leading "-" followed by digits only ("-" alone included).
bool IsSignedDigits(const std::u16string& text) {
  // With "-5" the scan starts at index 1; with "5" it starts at 0. Empty text passes, and so does
  // "-", so a user can begin typing a negative number without the box being rewritten.
  size_t i = !text.empty() && text[0] == u'-' ? 1 : 0;
  for (; i < text.size(); ++i)
    if (text[i] < u'0' || text[i] > u'9') return false;
  return true;
}

// The decimal number at the start of the text, as a double truncated.
int32_t LeadingNumber(const std::u16string& text) {
  const std::string narrow = platform::ToUtf8(text);
  const double v = std::strtod(narrow.c_str(), nullptr);
  // strtod also accepts words such as "inf" and "nan", which fit in a three-character box; they
  // count as 0.
  if (!std::isfinite(v)) return 0;
  // The clamp comes before the cast because converting an out-of-range double to int32_t is
  // undefined.
  return static_cast<int32_t>(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

// Returns -1 for a null handle as well as for an unknown one. Without the null test, a scroll
// message that carries no control would match the first row that has no trackbar.
int RowOfTrackbar(const CAdvColorSettingDlg& dialog, HWND trackbar) {
  for (int r = 0; r < kRows; ++r)
    if (trackbar && dialog.slider(r).trackbar == trackbar) return r;
  return -1;
}

// Carries the point into the EnumChildWindows callback and the result back out; found stays null
// when nothing matches.
struct ColorDisabledChildSearch {
  POINT at;  // dialog client
  HWND dialog;
  HWND found;
};

// Returning TRUE continues the enumeration and FALSE ends it at the first hit. EnumChildWindows
// also visits grandchildren, so the parent test keeps the search to the dialog's own controls.
BOOL CALLBACK FindDisabledChild(HWND child, LPARAM lParam) {
  auto* s = reinterpret_cast<ColorDisabledChildSearch*>(lParam);
  if (GetParent(child) != s->dialog || !IsWindowVisible(child) || IsWindowEnabled(child)) return TRUE;
  RECT r{};
  GetWindowRect(child, &r);
  MapWindowPoints(nullptr, s->dialog, reinterpret_cast<POINT*>(&r), 2);
  if (PtInRect(&r, s->at)) {
    s->found = child;
    return FALSE;
  }
  return TRUE;
}

// The bitmap copied into the control's area from its top-left corner; on a
// right-to-left dialog it is drawn mirrored into the area, from its right edge.
void DrawBitmapInControl(HWND dialog, HDC dc, bool mirror, int bitmapId, int controlId, HMODULE module) {
  HWND control = GetDlgItem(dialog, controlId);
  RECT area{};
  if (!control || !GetClientRect(control, &area)) return;
  MapWindowPoints(control, dialog, reinterpret_cast<POINT*>(&area), 2);
  HBITMAP bitmap = LoadBitmapW(module, MAKEINTRESOURCEW(bitmapId));
  BITMAP size{};
  HDC source = bitmap && GetObjectW(bitmap, sizeof size, &size) ? CreateCompatibleDC(dc) : nullptr;
  if (source) {
    // Nothing is scaled: the smaller extent wins on each axis. A 64-pixel-wide bitmap in a
    // 40-pixel-wide control shows its first 40 columns.
    const int width = std::min<int>(area.right - area.left, size.bmWidth);
    const int height = std::min<int>(area.bottom - area.top, size.bmHeight);
    HGDIOBJ old = SelectObject(source, bitmap);
    if (mirror)
      StretchBlt(dc, area.right - 1, area.top, -width, height, source, 0, 0, width, height, SRCCOPY);
    else
      BitBlt(dc, area.left, area.top, width, height, source, 0, 0, SRCCOPY);
    // The bitmap has to leave the memory DC before it can be deleted, so the old object goes back
    // first.
    SelectObject(source, old);
    DeleteDC(source);
  }
  if (bitmap) DeleteObject(bitmap);
}

}  // namespace

// Maps a slider value into the range the colour transform takes. The larger absolute end of the
// slider range is its reach. A reach within kMaximum needs only a clamp; a wider one is scaled in
// proportion and truncated toward zero. If 200 exceeds kMaximum, a range of -50 to 200 turns the
// value 100 into half of kMaximum.
int32_t CAdvColorSettingDlg::ToTransformRange(int32_t value, int32_t minimum, int32_t maximum) {
  const int32_t reach = std::max(std::abs(minimum), std::abs(maximum));
  if (reach <= ColorAdjustTransform::kMaximum)
    return std::clamp(value, ColorAdjustTransform::kMinimum, ColorAdjustTransform::kMaximum);
  const double scaled = std::trunc(static_cast<double>(value) * ColorAdjustTransform::kMaximum / reach);
  return static_cast<int32_t>(std::clamp(scaled, double(ColorAdjustTransform::kMinimum),
                                         double(ColorAdjustTransform::kMaximum)));
}

// Recolours an uncompressed packed DIB in place: each pixel at 24 bits, only the colour table at
// 1, 4 or 8 bits. It returns false for other formats and for sizes that do not fit the buffer, and
// those checks come before any colour is touched, so a refused picture is unchanged.
bool CAdvColorSettingDlg::TransformPackedDib(ColorAdjustTransform& transform, std::vector<BYTE>& dib) {
  if (dib.size() < sizeof(BITMAPINFOHEADER)) return false;
  BITMAPINFOHEADER h{};
  std::memcpy(&h, dib.data(), sizeof h);
  if (h.biSize < sizeof h || h.biSize > dib.size() || h.biWidth <= 0 || h.biHeight == 0 || h.biCompression != BI_RGB)
    return false;
  // A negative height marks a top-down DIB, so its absolute value counts the rows. Widening to 64
  // bits first keeps both the negation and the size products below from overflowing.
  const uint64_t width = uint64_t(h.biWidth), height = uint64_t(std::abs(int64_t(h.biHeight)));
  if (h.biBitCount == 24) {
    // Rows are padded to a multiple of four bytes: 5 pixels need 15 bytes and occupy 16.
    const uint64_t stride = (width * 3 + 3) & ~uint64_t(3);
    if (h.biSize + stride * height > dib.size()) return false;
    BYTE* bits = dib.data() + h.biSize;
    for (uint64_t y = 0; y < height; ++y) {
      BYTE* p = bits + y * stride;
      // DIB pixels are stored blue, green, red, so the indexes run backwards to pass red first.
      for (uint64_t x = 0; x < width; ++x, p += 3) transform.Apply(p[2], p[1], p[0]);
    }
    return true;
  }
  if (h.biBitCount != 1 && h.biBitCount != 4 && h.biBitCount != 8) return false;
  // A zero biClrUsed means the full table for the depth, for example 16 entries at 4 bits.
  const uint64_t colours = h.biClrUsed ? h.biClrUsed : (uint64_t(1) << h.biBitCount);
  // The same four-byte padding counted in bits: 10 pixels at 4 bits are 40 bits, which round up to
  // 64 bits, or 8 bytes.
  const uint64_t stride = ((width * h.biBitCount + 31) / 32) * 4;
  if (colours > 256 || h.biSize + colours * 4 + stride * height > dib.size()) return false;
  BYTE* table = dib.data() + h.biSize;
  // Pixels hold indexes into this table, so changing the entries recolours the picture without
  // visiting a pixel.
  for (uint64_t i = 0; i < colours; ++i) transform.Apply(table[i * 4 + 2], table[i * 4 + 1], table[i * 4]);
  return true;
}

// ---- the procedure ----

INT_PTR CALLBACK CAdvColorSettingDlg::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  try {
    if (message == WM_INITDIALOG) {
      auto* context = reinterpret_cast<AdvColorSettingContext*>(lParam);
      if (!context || !context->dialog || !context->engine) {
        SetLastError(ERROR_INVALID_DATA);
        EndDialog(window, -1);
        return FALSE;
      }
      return context->dialog->Initialize(window, context) ? TRUE : FALSE;
    }
    auto* context = reinterpret_cast<AdvColorSettingContext*>(GetWindowLongPtrW(window, DWLP_USER));
    if (!context || !context->dialog || !context->engine) {
      // Before the record is stored (the number boxes' first texts) nothing is done.
      SetLastError(ERROR_INVALID_DATA);
      return FALSE;
    }
    CAdvColorSettingDlg* self = context->dialog;
    switch (message) {
      case WM_PAINT: self->Paint(); return TRUE;
      case WM_HSCROLL: self->OnScroll(reinterpret_cast<HWND>(lParam)); return TRUE;
      case WM_COMMAND: {
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        if (id == IDOK && code == BN_CLICKED) {
          // The values must be written while the dialog still exists and before the caller sees
          // the result 1.
          self->StoreValues();
          EndDialog(window, 1);
          return TRUE;
        }
        if (id == IDCANCEL && code == BN_CLICKED) {
          EndDialog(window, 2);
          return TRUE;
        }
        const int row = self->RowOfEdit(id);
        if (row >= 0 && code == EN_CHANGE) self->OnEditChange(row);
        else if (row >= 0 && code == EN_KILLFOCUS) self->OnEditKillFocus(row);
        return TRUE;
      }
      case WM_CLOSE: EndDialog(window, 1); return TRUE;
      case WM_HELP: {
        const auto* info = reinterpret_cast<const HELPINFO*>(lParam);
        if (info && info->iContextType == HELPINFO_WINDOW)
          self->ShowHelp(static_cast<HWND>(info->hItemHandle), false, POINT{});
        return TRUE;
      }
      case WM_CONTEXTMENU: {
        // The casts to SHORT keep the sign: on a monitor left of or above the primary one, screen
        // coordinates are negative.
        POINT at{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
        self->ShowHelp(reinterpret_cast<HWND>(wParam), true, at);
        return TRUE;
      }
      default: return FALSE;
    }
  } catch (...) {
    // An exception must not travel through the system code that called this procedure, so it ends
    // here and the message counts as not handled.
    return FALSE;
  }
}

// Prepares the dialog in an order that matters: handles are collected before trackbars exist,
// ranges are read before values, and controls are measured before rows are shown or moved. The
// context is stored only near the end, so edit notifications raised by the first number texts are
// ignored by DialogProc.
bool CAdvColorSettingDlg::Initialize(HWND dialog, AdvColorSettingContext* context) {
  window_ = dialog;
  context_ = context;
  resources_ = context->resources;
  SetResourceModule(resources_);
  inkOnlyLayout = 1;
  measured_.clear();
  for (int r = 0; r < kRows; ++r) {
    sliders_[r] = Slider{};
    sliders_[r].placeholderId = kRowIds[r].slider;
    sliders_[r].edit = Item(kRowIds[r].edit);
    // Each trackbar later takes the same control id as its placeholder, so the placeholder's
    // handle is kept now, while the id still names one window.
    placeholders_[r] = Item(kRowIds[r].slider);
  }
  SetTexts();
  ReadRanges();
  LoadValues();
  MeasureControls();
  ShowRows();
  if (inkOnlyLayout) CompactLayout();
  if (Item(kAfterPicture)) UpdatePreview();
  SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(context));
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof version;
  if (GetVersionExW(&version) && version.dwMajorVersion < 6)
    SetWindowLongPtrW(dialog, GWL_EXSTYLE, GetWindowLongPtrW(dialog, GWL_EXSTYLE) | WS_EX_CONTEXTHELP);
  // These controls only mark where Paint draws, so they are hidden to keep them from painting over
  // the bitmaps. This has to follow ShowRows, which makes the swatches of listed rows visible.
  for (int id : {kCyanSwatch, kMagentaSwatch, kYellowSwatch, kBlackSwatch, kBeforePicture, kAfterPicture})
    if (HWND w = Item(id)) ShowWindow(w, SW_HIDE);
  JXBlock settings = context->engine->workingSettings().View();
  if (settings.I16(50) != 1) context->engine->SetPageOrder(0);
  return true;
}

void CAdvColorSettingDlg::SetTexts() {
  IJXCoreUIHelper* core = context_->engine->coreHelper();
  bool simplified = false;
  if (core && core->GetPDLType() == 4) {
    char16_t* option = nullptr;
    // The option text itself is not examined: a successful call with a non-null result selects the
    // simplified captions. The pointer is tested before the buffer is released on the next line.
    simplified = GetCoreFeatureOption(core, u"JXSimplifiedUI", &option) == kCoreOk && option;
    delete[] reinterpret_cast<BYTE*>(option);
  }
  if (simplified) {
    SetResourceText(5332, window_, u"More color options");
    SetResourceText(5332, Item(kAdvancedGroup), u"More color options");
  } else {
    SetResourceText(6542, window_, u"More Color Options");
    SetResourceText(4303, Item(kAdvancedGroup), u"Advanced Color Settings");
  }
  const struct {
    int control, id;
    const char16_t* fallback;
  } texts[] = {{743, 4406, u"&Brightness:"}, {747, 4407, u"&Saturation:"}, {751, 4408, u"Color &Tone:"},
               {755, 4305, u"Cy&an:"},       {759, 4306, u"&Magenta:"},   {783, 4307, u"&Yellow:"},
               {787, 4308, u"Blac&k:"},      {744, 1049, u"Darker"},      {746, 1052, u"Lighter"},
               {748, 1059, u"Muted"},        {750, 1061, u"Vibrant"},     {752, 1054, u"Cooler"},
               {754, 1057, u"Warmer"},       {kPreviewGroup, 4304, u"Preview"}, {IDOK, 849, u"&OK"},
               {IDCANCEL, 850, u"&Cancel"},  {kBeforeLabel, 4821, u"Before:"}, {kAfterLabel, 4822, u"After:"}};
  for (const auto& t : texts)
    if (HWND w = Item(t.control)) SetResourceText(t.id, w, t.fallback);
  for (const RowIds& row : kRowIds)
    if (HWND w = Item(row.zero)) SetWindowTextW(w, u"0");
}

// Reads each ink's range as "minimum_maximum" text. "-50_50" splits at the underscore into "-50"
// and "50", which become both the end labels and the numeric limits. An ink whose option is absent
// or has no underscore keeps the limits a fresh Slider starts with.
void CAdvColorSettingDlg::ReadRanges() {
  IJXCoreUIHelper* core = context_->engine->coreHelper();
  for (int ink = 0; ink < 4; ++ink) {
    Slider& s = sliders_[kCyan + ink];
    char16_t* value = nullptr;
    if (!core || GetFeatureOptionValue(core, kFeature, kInkRanges[ink], &value) != 0 || !value) {
      // The call may fail and still leave a buffer behind, so it is released here too; deleting
      // null does nothing.
      delete[] reinterpret_cast<BYTE*>(value);
      continue;
    }
    const std::u16string text = value;
    delete[] reinterpret_cast<BYTE*>(value);
    const size_t cut = text.find(u'_');
    if (cut == std::u16string::npos) continue;  // no "minimum_maximum": not a range
    const std::u16string low = text.substr(0, cut), high = text.substr(cut + 1);
    if (HWND w = Item(kRowIds[kCyan + ink].low)) SetWindowTextW(w, low.c_str());
    if (HWND w = Item(kRowIds[kCyan + ink].high)) SetWindowTextW(w, high.c_str());
    s.minimum = LeadingNumber(low);
    s.maximum = LeadingNumber(high);
    s.value = 0;
  }
}

// Fills the sliders and number boxes from the settings, where the rows are consecutive 32-bit
// values in row order. Renumbering the rows would therefore change which setting each one reads
// and writes. It runs after ReadRanges, which resets ink values to 0.
void CAdvColorSettingDlg::LoadValues() {
  JXBlock settings = context_->engine->workingSettings().View();
  for (int r = 0; r < kRows; ++r) {
    sliders_[r].value = settings.I32(JXOffset::ColorAdjustments + 4 * size_t(r));
    if (HWND edit = sliders_[r].edit) {
      SetDlgItemInt(window_, kRowIds[r].edit, UINT(sliders_[r].value), TRUE);
      // The limit applies to typing, not to SetDlgItemInt, and three characters leave room for
      // values such as "-50" and "100".
      SendMessageW(edit, EM_LIMITTEXT, 3, 0);
    }
  }
}

// Records the untouched template positions in dialog client coordinates, and the window itself in
// screen coordinates. A control that is absent gets an empty rectangle, so every listed id has an
// entry.
void CAdvColorSettingDlg::MeasureControls() {
  for (int id : kMeasuredIds) {
    RECT r{};
    if (HWND w = Item(id)) {
      GetWindowRect(w, &r);
      MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&r), 2);
    }
    measured_.emplace_back(id, r);
  }
  GetWindowRect(window_, &measuredWindow_);
}

// An id that was not measured yields an empty rectangle, which would place a control at the left
// edge with no size. An id that CompactLayout relies on must therefore be in kMeasuredIds.
RECT CAdvColorSettingDlg::Measured(int id) const {
  for (const auto& [mid, r] : measured_)
    if (mid == id) return r;
  return RECT{};
}

// Asks for the feature's option keywords and shows, enables and gives a trackbar to each row whose
// keyword is among them; the other rows are hidden and disabled. One brightness, saturation or
// tone row is enough to clear inkOnlyLayout, which keeps the full layout.
void CAdvColorSettingDlg::ShowRows() {
  IJXCoreUIHelper* core = context_->engine->coreHelper();
  char16_t** keywords = nullptr;
  int32_t count = 0;
  if (!core || featureList().GetOptionKeywords(core, this, kFeature, &keywords, &count, 0) != kCoreOk || !keywords) {
    // The keyword array is released on both ways out of this method.
    FreePointerArray(reinterpret_cast<void**>(keywords), count);
    return;  // the template's rows stay as they are, without sliders
  }
  for (const RowKeyword& rk : kRowKeywords) {
    bool listed = false;
    for (int32_t i = 0; i < count && !listed; ++i) listed = keywords[i] && std::u16string(keywords[i]) == rk.keyword;
    const RowIds& ids = kRowIds[rk.row];
    // An id of 0 stands for a part this row does not have, so it is skipped rather than looked up.
    for (int id : {ids.label, ids.edit, ids.zero, ids.low, ids.high, ids.swatch}) {
      HWND w = id ? Item(id) : nullptr;
      if (!w) continue;
      EnableWindow(w, listed);
      ShowWindow(w, listed ? SW_SHOW : SW_HIDE);
    }
    if (listed) {
      CreateSlider(rk.row);
      if (rk.row == kBrightness || rk.row == kSaturation || rk.row == kTone) inkOnlyLayout = 0;
    }
  }
  FreePointerArray(reinterpret_cast<void**>(keywords), count);
}

// Puts a real trackbar on the rectangle of the template's placeholder, with the row's range and
// value already loaded. If either window is missing the row has no trackbar, and its stored value
// then stays as it was read.
void CAdvColorSettingDlg::CreateSlider(int row) {
  Slider& s = sliders_[row];
  HWND placeholder = placeholders_[row];
  if (!placeholder) return;
  RECT r{};
  GetWindowRect(placeholder, &r);
  MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&r), 2);
  s.trackbar = CreateWindowExW(0, TRACKBAR_CLASSW, u"Slider", kTrackbarStyle, r.left, r.top, r.right - r.left,
                               r.bottom - r.top, window_, reinterpret_cast<HMENU>(uintptr_t(s.placeholderId)),
                               nullptr, nullptr);
  if (!s.trackbar) return;
  // The range goes in before the position, because a trackbar limits its position to the range it
  // has at that moment.
  SendMessageW(s.trackbar, TBM_SETRANGE, TRUE, MAKELPARAM(s.minimum, s.maximum));
  SendMessageW(s.trackbar, TBM_SETPOS, TRUE, s.value);
  // Spaces the automatic ticks ten apart on wide ranges: -50 to 50 spans 100, which exceeds 99,
  // and gets a tick at every tenth step instead of at every one.
  if (s.maximum - s.minimum > 99) SendMessageW(s.trackbar, TBM_SETTICFREQ, 10, 0);
  // Placing the trackbar right after its number box in the Z order also puts it there in the Tab
  // order; a new child would otherwise not follow its own row.
  SetWindowPos(s.trackbar, s.edit, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// Moves the ink rows up into the space of the hidden rows. Positions come from the measured
// rectangles, never from the current ones, so no move affects a later one and the order of the
// calls is free. Cyan takes the saturation row's place, magenta the tone row's, and yellow and
// black are set around cyan's old place.
void CAdvColorSettingDlg::CompactLayout() {
  auto place = [&](HWND w, LONG left, LONG top, const RECT& size) {
    if (w) SetWindowPos(w, nullptr, left, top, size.right - size.left, size.bottom - size.top, SWP_NOZORDER);
  };
  auto own = [&](int id, LONG top) {
    const RECT m = Measured(id);
    place(Item(id), m.left, top, m);
  };
  const RECT adv = Measured(791), yellowSlider = Measured(785), cyanSlider = Measured(757);
  const RECT satSlider = Measured(749), toneSlider = Measured(753), blackSlider = Measured(789);
  const LONG groupHeight = yellowSlider.bottom + adv.top;
  for (int id : {792, 791}) {
    const RECT m = Measured(id);
    if (HWND w = Item(id)) SetWindowPos(w, nullptr, m.left, m.top, m.right - m.left, groupHeight, SWP_NOZORDER);
  }
  own(883, adv.top + 15);
  own(760, adv.top + 28);
  {
    const RECT m = Measured(882);
    place(Item(882), m.left, cyanSlider.top - 20, Measured(883));
  }
  own(742, cyanSlider.top);
  // The ink sliders and their trackbars take the places of the hidden rows.
  const struct {
    int row, placeholder;
    LONG top;
    LONG trackbarLeft;
  } sliders[] = {{kCyan, 757, satSlider.top - 20, satSlider.left},
                 {kMagenta, 781, toneSlider.top - 10, toneSlider.left},
                 {kYellow, 785, cyanSlider.top - 20, cyanSlider.left},
                 {kBlack, 789, cyanSlider.top + 40, cyanSlider.left}};
  // Placeholder and trackbar get the same top and size but may differ in left edge, since the
  // trackbar lines up with the row it replaces. place skips a trackbar that was not created.
  for (const auto& s : sliders) {
    const RECT m = Measured(s.placeholder);
    place(placeholders_[s.row], m.left, s.top, m);
    place(sliders_[s.row].trackbar, s.trackbarLeft, s.top, m);
  }
  own(755, Measured(747).top - 45);
  own(796, Measured(794).top - 20);
  own(759, Measured(751).top - 35);
  own(797, Measured(795).top - 10);
  own(783, Measured(755).top - 20);
  own(798, Measured(796).top - 20);
  own(787, Measured(755).top + 40);
  own(799, Measured(796).top + 40);
  own(728, Measured(747).top - 25);
  // All four swatches share this left edge and size, and each sits 20 below its label: yellow's
  // label goes to 755's old top minus 20 and its swatch to that top, black's to plus 40 and plus
  // 60.
  const RECT swatch = Measured(728);
  place(Item(725), swatch.left, Measured(751).top - 15, swatch);
  place(Item(726), swatch.left, Measured(755).top, swatch);
  place(Item(727), swatch.left, Measured(755).top + 60, swatch);
  {
    const RECT ok = Measured(IDOK), cancel = Measured(IDCANCEL);
    // The buttons rise to where the black slider used to end, since the rows above them have moved
    // up.
    place(Item(IDOK), ok.left - 50, blackSlider.bottom, ok);
    place(Item(IDCANCEL), cancel.left - 10, blackSlider.bottom, cancel);
  }
  for (int id : {756, 758, 803}) own(id, Measured(748).top - 20);
  for (int id : {780, 782, 804}) own(id, Measured(752).top - 10);
  for (int id : {784, 786, 805}) own(id, Measured(756).top - 20);
  for (int id : {788, 790, 806}) own(id, Measured(756).top + 40);
  SetWindowPos(window_, nullptr, measuredWindow_.left, measuredWindow_.top, measuredWindow_.right - measuredWindow_.left,
               measuredWindow_.bottom - measuredWindow_.top, SWP_NOZORDER);
}

// Hands the current slider values to the transform and requests a repaint, in which
// DrawAfterPicture applies them. Only the ink values are scaled from their slider range; the other
// three are merely limited to what int8_t can hold.
void CAdvColorSettingDlg::UpdatePreview() {
  auto ink = [&](int row) {
    const Slider& s = sliders_[row];
    return int8_t(ToTransformRange(s.value, s.minimum, s.maximum));
  };
  auto plain = [&](int row) { return int8_t(std::clamp(sliders_[row].value, -128, 127)); };
  // The transform takes its arguments in an order of its own, not in row order, so a swap here
  // would compile and mix up the colours.
  transform_.SetParameters(plain(kSaturation), plain(kBrightness), plain(kTone), ink(kBlack), ink(kCyan),
                           ink(kMagenta), ink(kYellow));
  // FALSE leaves the background unerased; the pictures are drawn over themselves, which avoids
  // flicker while a slider is dragged.
  InvalidateRect(window_, nullptr, FALSE);
}

// Draws the swatches and both preview pictures at the places of their hidden marker controls.
// BeginPaint and EndPaint must stay paired, as BeginPaint also validates the window and stops
// further WM_PAINT messages.
void CAdvColorSettingDlg::Paint() {
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(window_, &ps);
  if (!dc) return;
  const bool mirror = context_->engine->rightToLeft() != 0;
  for (int row = kCyan; row <= kBlack; ++row)
    DrawBitmapInControl(window_, dc, mirror, kRowIds[row].swatchBitmap, kRowIds[row].swatch, resources_);
  if (Item(kAfterPicture)) {
    DrawBitmapInControl(window_, dc, mirror, kPreviewBitmap, kBeforePicture, resources_);
    DrawAfterPicture(dc);
  }
  EndPaint(window_, &ps);
}

// Loads the same bitmap resource that serves as the Before picture, recolours a copy and draws it
// centred on the After control. A missing resource or a format that TransformPackedDib refuses
// leaves the place undrawn.
void CAdvColorSettingDlg::DrawAfterPicture(HDC dc) {
  HRSRC found = FindResourceW(resources_, MAKEINTRESOURCEW(kPreviewBitmap), RT_BITMAP);
  HGLOBAL loaded = found ? LoadResource(resources_, found) : nullptr;
  const BYTE* data = loaded ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
  const DWORD size = found ? SizeofResource(resources_, found) : 0;
  if (!data || size < sizeof(BITMAPINFOHEADER)) return;
  // Resource memory is not to be written, and a new copy for each paint also keeps one adjustment
  // from being applied on top of the last.
  std::vector<BYTE> dib(data, data + size);
  if (!TransformPackedDib(transform_, dib)) return;
  BITMAPINFOHEADER h{};
  std::memcpy(&h, dib.data(), sizeof h);
  const LONG width = h.biWidth, height = std::abs(h.biHeight);
  RECT area{};
  HWND place = Item(kAfterPicture);
  GetClientRect(place, &area);
  MapWindowPoints(place, window_, reinterpret_cast<POINT*>(&area), 2);
  // For an area from 100 to 200 and a picture 80 wide, x is 150 - 40 = 110. A picture larger than
  // the area extends past it on both sides.
  const LONG x = (area.left + area.right) / 2 - width / 2, y = (area.top + area.bottom) / 2 - height / 2;
  const auto* info = reinterpret_cast<const BITMAPINFO*>(dib.data());
  if (h.biBitCount == 24) {
    SetDIBitsToDevice(dc, x, y, DWORD(width), DWORD(height), 0, 0, 0, UINT(height), dib.data() + h.biSize, info,
                      DIB_RGB_COLORS);
    return;
  }
  // TransformPackedDib has already limited the count to 256 and checked that the table lies inside
  // the buffer, so the WORD cast and the reads below rely on its success.
  const DWORD colours = h.biClrUsed ? h.biClrUsed : (1u << h.biBitCount);
  std::vector<BYTE> logical(sizeof(LOGPALETTE) + colours * sizeof(PALETTEENTRY));
  auto* palette = reinterpret_cast<LOGPALETTE*>(logical.data());
  palette->palVersion = PALVERSION;
  palette->palNumEntries = WORD(colours);
  const BYTE* table = dib.data() + h.biSize;
  for (DWORD i = 0; i < colours; ++i)
    palette->palPalEntry[i] = PALETTEENTRY{table[i * 4 + 2], table[i * 4 + 1], table[i * 4], 0};
  HPALETTE created = CreatePalette(palette);
  if (!created) return;
  HPALETTE old = SelectPalette(dc, created, FALSE);
  RealizePalette(dc);
  SetDIBitsToDevice(dc, x, y, DWORD(width), DWORD(height), 0, 0, 0, UINT(height), table + colours * 4, info,
                    DIB_RGB_COLORS);
  // A palette should not be deleted while a DC still has it selected, so the previous one is put
  // back first.
  if (old) SelectPalette(dc, old, FALSE);
  DeleteObject(created);
}

int CAdvColorSettingDlg::RowOfEdit(int id) const {
  for (int r = 0; r < kRows; ++r)
    if (kRowIds[r].edit == id) return r;
  return -1;
}

// Carries typed text to the slider and the preview. Text with other characters is rewritten as its
// leading number, "12a" becoming 12, and the rewrite raises another EN_CHANGE that does the rest.
// Empty text or a lone "-" counts as 0, while the box itself is left alone so typing can go on.
void CAdvColorSettingDlg::OnEditChange(int row) {
  HWND edit = sliders_[row].edit;
  const std::u16string text = WindowText(edit);
  if (!text.empty() && !IsSignedDigits(text)) {
    // The replaced text comes back as a change of its own, which is clean.
    SetDlgItemInt(window_, kRowIds[row].edit, UINT(LeadingNumber(text)), TRUE);
    SendMessageW(edit, EM_SETSEL, 3, 3);
    return;
  }
  BOOL ok = FALSE;
  const int typed = int(GetDlgItemInt(window_, kRowIds[row].edit, &ok, TRUE));
  Slider& s = sliders_[row];
  if (s.trackbar) {
    SendMessageW(s.trackbar, TBM_SETPOS, TRUE, ok ? typed : 0);
    // The trackbar limits the position, so reading it back gives a value within range. Typing 80
    // with a range of -50 to 50 stores 50, although the box shows 80 until it loses the focus.
    s.value = int32_t(SendMessageW(s.trackbar, TBM_GETPOS, 0, 0));
  }
  UpdatePreview();
}

// Tidies the box once typing is finished: empty text or "-" becomes 0, and a number outside the
// range becomes the nearer limit. Each rewrite raises EN_CHANGE, so OnEditChange brings slider and
// preview into line.
void CAdvColorSettingDlg::OnEditKillFocus(int row) {
  const std::u16string text = WindowText(sliders_[row].edit);
  const Slider& s = sliders_[row];
  if (text.empty() || text == u"-") {
    SetDlgItemInt(window_, kRowIds[row].edit, 0, TRUE);
    return;
  }
  BOOL ok = FALSE;
  const int typed = int(GetDlgItemInt(window_, kRowIds[row].edit, &ok, TRUE));
  if (!ok) return;
  if (typed < s.minimum) SetDlgItemInt(window_, kRowIds[row].edit, UINT(s.minimum), TRUE);
  else if (typed > s.maximum) SetDlgItemInt(window_, kRowIds[row].edit, UINT(s.maximum), TRUE);
}

// Copies the trackbar's position to its number box and the preview. The new text runs
// OnEditChange, which sets the same position again; TBM_SETPOS sends no WM_HSCROLL, so the two
// handlers do not call each other endlessly.
void CAdvColorSettingDlg::OnScroll(HWND trackbar) {
  const int row = RowOfTrackbar(*this, trackbar);
  if (row < 0) return;
  const int position = int(SendMessageW(trackbar, TBM_GETPOS, 0, 0));
  SetDlgItemInt(window_, kRowIds[row].edit, UINT(position), TRUE);
  sliders_[row].value = position;
  UpdatePreview();
}

// Writes all rows to the working settings, then passes the four ink values to the core as decimal
// text. Rows without a trackbar write back the number they were loaded with. Without a core helper
// only the settings are updated.
void CAdvColorSettingDlg::StoreValues() {
  JXBlock settings = context_->engine->workingSettings().View();
  for (int r = 0; r < kRows; ++r) settings.SetI32(JXOffset::ColorAdjustments + 4 * size_t(r), sliders_[r].value);
  IJXCoreUIHelper* core = context_->engine->coreHelper();
  if (!core) return;
  for (int ink = 0; ink < 4; ++ink) {
    char text[10] = {};
    std::snprintf(text, sizeof text, "%d", int(sliders_[kCyan + ink].value));
    const std::u16string option = platform::FromUtf8(text);
    core->SetOption(kInkFeatures[ink], option.c_str(), 1);
  }
}

// Opens the help topic for a control. WM_HELP names the control directly; a right click may name
// only the dialog, and then the control is searched for by position. Nothing opens for a hidden
// control or one without a topic.
void CAdvColorSettingDlg::ShowHelp(HWND control, bool contextMenu, POINT at) {
  if (contextMenu && control == window_) {
    // A right click on the dialog: the child under the pointer, or a disabled
    // one there when the pointer is over a group box or the dialog itself.
    POINT client = at;
    ScreenToClient(window_, &client);
    control = ChildWindowFromPointEx(window_, client, CWP_SKIPINVISIBLE);
    const int id = control ? GetDlgCtrlID(control) : 0;
    if (!control || control == window_ || id == kAdvancedGroup || id == kPreviewGroup) {
      // A group box can be reported in place of the controls it surrounds, so a disabled control
      // at that point is preferred; if there is none, the group box itself is kept.
      ColorDisabledChildSearch search{client, window_, nullptr};
      EnumChildWindows(window_, FindDisabledChild, reinterpret_cast<LPARAM>(&search));
      if (search.found) control = search.found;
    }
    if (!control || control == window_) return;
  }
  if (!control || !IsWindowVisible(control)) return;
  char16_t topic[32] = {};
  if (!GetControlHelpTopic(control, kHelpTopics, kHelpLast, topic, 32)) return;
  char16_t path[128] = {};
  // The help file's name comes from the working settings, so it is read anew for each request.
  const std::u16string file = context_->engine->workingSettings().View().Text(10336, 256);
  CopyHelpFilePath(path, file.c_str());
  ShowHtmlHelpTopic(path, window_, topic);
}

// Runs the dialog modally and returns its result: 1 or 2 from the buttons, -1 when an argument is
// missing or the dialog cannot be prepared. The template comes from plugin, while the bitmaps come
// from resources.
INT_PTR ShowAdvancedColorSettings(HWND colorPage, HMODULE plugin, HMODULE resources, CJXTreeView* engine,
                                  CAdvColorSettingDlg* dialog) {
  if (!dialog || !engine) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  // The record can live on the stack because DialogBoxParamW does not return until the dialog has
  // closed. A modeless dialog would be left with a dangling pointer in DWLP_USER.
  AdvColorSettingContext context{dialog, engine, resources};
  const int id = engine->rightToLeft() ? kTemplateRtl : kTemplate;
  return DialogBoxParamW(plugin, MAKEINTRESOURCEW(id), colorPage, CAdvColorSettingDlg::DialogProc,
                         reinterpret_cast<LPARAM>(&context));
}
