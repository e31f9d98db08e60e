// The administrator's locks on the editor's controls, and which control
// group the selected watermark's kind shows.
#include "watermark_editor_internal.h"

using namespace wmedit;

// ---- administrator locks and control groups ----

void CWaterMarkDlg::ApplyDMCWatermarkLocks(const u16string& name, PageContext* context) {
  groupLocks = 0;
  IJXCoreUIHelper* core = context && context->treeView ? context->treeView->coreHelper() : nullptr;
  HANDLE printer = core ? core->GetPrinterHandle() : nullptr;
  u16string admin;
  if (!GetPrinterDataExString(printer, u"DMCDriverData\\Printing\\DevModeItems", u"Watermarks", admin) ||
      admin.empty())
    return;
  int32_t id = 0;
  if (FindBuiltinWatermarkId(admin.c_str(), &id) && id) admin = BuiltinName(id);
  struct LockRow {
    const char16_t* property;
    int controls[5];
    uint8_t flag;
  };
  static const LockRow kLocks[] = {
      {u"WMFont", {268, 226}, 0},
      {u"WMColor", {280, 243}, 0},
      {u"WMShadeLevel", {271, 228}, 0},
      {u"WMFontStyle", {278, 234}, 0},
      {u"WMFontSize", {230, 232, 274}, 0},
      {u"WMFontEscapement", {219, 221, 236, 238, 240}, 0},
      {u"WMDateFormat", {2028, 2029, 2030}, 0x01},
      {u"WMTimeFormat", {2026, 2027}, 0x10},
      {u"Image Name", {214}, 0},
      {u"Image Path", {2096, 2077, 206}, 0},
      {u"Scale", {2072, 2076, 2093}, 0},
      {u"Lightness", {2073, 2075, 2094}, 0},
      {u"Positioning", {2080, 2081, 2082, 2083, 2084}, 0},
      {u"Layering", {2095, 2074}, 0},
  };
  if (platform::EqualsNoCase(admin, name)) {
    for (const LockRow& row : kLocks) {
      if (!CJXTreeView::IsDMCLocked(printer, nullptr, row.property)) continue;
      for (int id2 : row.controls)
        if (id2) EnableWindow(item(id2), FALSE);
      if (u16string(row.property) == u"Positioning")
        for (int i = 5; i < 9; ++i) EnableWindow(item(kTopLeft + i), FALSE);
      groupLocks |= row.flag;
    }
    return;
  }
  if (Settings(context).I32(F::kImageFlag2) == 1) {
    if (Tokens().IsWatermarkImageToken(name.c_str())) return;
    for (int id2 : {2072, 2076, 2093, 2073, 2075, 2094, 2095, 2074}) EnableWindow(item(id2), TRUE);
    for (int i = 0; i < 9; ++i) EnableWindow(item(kTopLeft + i), TRUE);
  } else {
    for (int id2 : {268, 226, 280, 243, 271, 228, 278, 234, 230, 232, 274, 219, 221, 236}) EnableWindow(item(id2), TRUE);
    const bool custom = working_ && working_->angleMode == 2;
    EnableWindow(item(238), custom);
    EnableWindow(item(240), custom);
  }
}

namespace {
constexpr int kAngleGroup[] = {kAngleFrame, kDiagonal, kHorizontal, kCustomAngle, kAngle, kAngleSpin};
constexpr int kFontGroup[] = {kFontFrame, kFont, kFontLabel, kColor, kColorLabel, kShade, kShadeLabel,
                              kSize,      kSizeSpin, kSizeLabel, kStyle, kStyleLabel};
constexpr int kDateGroup[] = {kDateFrame, kMmDdYyyy, kDdMmYyyy, kYyyyMmDd};
constexpr int kTimeGroup[] = {kTimeFrame, kTwelveHours, kTwentyFourHours};
constexpr int kImageGroup[] = {kImageFrame, kPathFrame,     kPathLabel,       kPath,    kBrowse, kImageAttributes,
                               kScale,      kScaleSpin,     kScaleLabel,      kLightness, kLightnessSpin,
                               kLightnessLabel, kLayering, kLayerLabel, kPositionFrame, kOffsetFrame, kX, kXSpin,
                               kXLabel, kY, kYSpin, kYLabel, 2080, 2081, 2082, 2083, 2084, 2085, 2086, 2087, 2088};
}  // namespace

void CWaterMarkDlg::ShowAngleControls() {
  WatermarkListEntry* e = selectedEntry();
  const bool hide = e && Tokens().IsDateTimeToken(e->name.c_str());
  for (int id : kAngleGroup) ShowWindow(item(id), hide ? SW_HIDE : SW_SHOW);
}

void CWaterMarkDlg::UpdateDynamicCheckBox() {
  WatermarkListEntry* e = selectedEntry();
  bool builtIn = !e || e->isImage;
  if (e && IsBuiltinName(e->name)) builtIn = true;
  EnableWindow(item(kMakeGroup), !builtIn);
}

void CWaterMarkDlg::UpdateControlsForEntry() {
  WatermarkListEntry* e = selectedEntry();
  if (!e) return;
  auto show = [&](const int* ids, size_t n, bool on) {
    for (size_t i = 0; i < n; ++i) ShowWindow(item(ids[i]), on ? SW_SHOW : SW_HIDE);
  };
  const int textControls[] = {kMessageFrame, kCurrentList, kCustomize, kMakeGroup};
  if (e->position) {
    show(kAngleGroup, std::size(kAngleGroup), e->position == 5);
    show(kDateGroup, std::size(kDateGroup), false);
    show(kTimeGroup, std::size(kTimeGroup), false);
    show(kFontGroup, std::size(kFontGroup), true);
    show(textControls, std::size(textControls), true);
    show(kImageGroup, std::size(kImageGroup), false);
    return;
  }
  UpdateDynamicCheckBox();
  ShowAngleControls();
  const WatermarkTokens tokens = Tokens();
  if (e->isImage) {
    show(kAngleGroup, std::size(kAngleGroup), false);
    show(kDateGroup, std::size(kDateGroup), false);
    show(kTimeGroup, std::size(kTimeGroup), false);
    show(kFontGroup, std::size(kFontGroup), false);
    for (int id : {kCustomize, kMakeGroup, kMessageFrame}) ShowWindow(item(id), SW_HIDE);
    show(kImageGroup, std::size(kImageGroup), true);
  } else {
    show(kFontGroup, std::size(kFontGroup), true);
    show(textControls, std::size(textControls), true);
    show(kImageGroup, std::size(kImageGroup), false);
  }
  const bool dateTime = tokens.IsDateTimeToken(e->name.c_str());
  show(kDateGroup, std::size(kDateGroup), dateTime);
  show(kTimeGroup, std::size(kTimeGroup), dateTime);
  if (tokens.IsDocumentNameToken(e->name.c_str()) || tokens.IsPageNumberToken(e->name.c_str())) {
    show(kAngleGroup, std::size(kAngleGroup), false);
    show(kDateGroup, std::size(kDateGroup), false);
    show(kTimeGroup, std::size(kTimeGroup), false);
  }
}
