// The editor's preview: the sheet as the Effects page draws it, with the
// watermark being edited.
#include "watermark_editor_internal.h"

using namespace wmedit;

// ---- the preview ----

void CWaterMarkDlg::Invalidate() {
  RECT area{};
  if (dialog_ && GetControlsInvalidRect(dialog_, kPortrait, kLandscape, &area)) InvalidateRect(dialog_, &area, FALSE);
}

void CWaterMarkDlg::Paint(PageContext* context) {
  if (!working_) return;
  JXBlock w = Settings(context);
  const WorkingWatermark& k = *working_;
  PreviewSettings& s = preview_;
  // The sheet as the Effects page draws it, the watermark the one being
  // edited.
  if (context->tab) {
    TabOf(context)->LoadPreviewState(context);
    s = TabOf(context)->previewRecord();
  } else {
    preview::FillFromSettings(context->treeView, w, context->queueInfo, w.I16(JXOffset::PaperSize),
                              Text(874, u" [none]"), &s);
  }
  s.portraitControl = item(kPortrait);
  s.landscapeControl = item(kLandscape);
  s.orientation = orientation_;
  auto copy = [](char16_t* to, size_t units, const u16string& from) {
    const size_t n = std::min(units - 1, from.size());
    std::memcpy(to, from.data(), n * sizeof(char16_t));
    to[n] = 0;
  };
  copy(s.watermarkText, std::size(s.watermarkText), k.previewText);
  copy(s.faceName, std::size(s.faceName), k.fontName);
  s.shade = k.shadeLevel;
  s.colorIndex = k.color;
  s.fontStyle = k.fontStyle;
  s.watermarkSize = k.fontSize;
  s.angle = k.angle;
  s.textLength = k.textLength;
  s.angleMode = k.angleMode;
  s.dateFormat = k.dateFormat;
  s.timeFormat = k.timeFormat;
  const WatermarkTokens tokens = Tokens();
  const char16_t* n = k.name.c_str();
  s.textKind = tokens.IsDateTimeToken(n) ? 4 : tokens.IsDocumentNameToken(n) ? 5 : tokens.IsPageNumberToken(n) ? 6
               : k.isImage                ? 7
                                          : -1;
  copy(s.formatText, std::size(s.formatText), k.formatText);
  s.anchor = k.position;
  s.isImage = k.isImage;
  copy(s.imagePath, std::size(s.imagePath), k.imagePath);
  s.imageX = k.imageX;
  s.imageY = k.imageY;
  s.imageScale = k.scale;
  s.imageLightness = k.lightness;
  s.imageLayer = k.layering;
  s.imageAnchor = k.positioning;
  s.noWatermark = k.previewText == Text(874, u" [none]") ? 1 : 0;
  if (k.isImage) LoadPositioningBitmaps(resourceModule());
  if (!painter_) {
    painter_ = std::make_unique<CJXPagePreview>();
    painter_->SetResourceModule(resourceModule());
  }
  painter_->LoadSettings(s);
  painter_->Paint();
}
