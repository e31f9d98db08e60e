// The image feature switches of a job from the feature models' answers.
#include "render/image/image_switches.h"

#include <memory>

#include "bidi/printer_handle_utils.h"
#include "foundation/user_printer_settings.h"
#include "platform/text.h"
#include "settings/models/feature_model.h"
#include "win32/spooler.h"

namespace {

// The image adjustments of a queue as the device's job-capability data or its
// helper XML left them (their text form under the feature's name).
class PhotoImageAdjustmentFeatureModel final : public FeatureModel {
 public:
  PhotoImageAdjustmentFeatureModel(const MultiTypeString& printer, const MultiTypeString& model)
      : FeatureModel(printer, model, u"ImageAdjustments", u"") {}
  bool QueryJCT() override { return Query(u"PrinterDriverData\\JCTData", jctState_); }
  bool QueryDXML() override { return Query(u"PrinterDriverData\\XMLData", dxmlState_); }
  ImageFeatureAnswers::Adjustment Record() { return PhotoAdjustmentFromText(value_.GetWide()); }

 private:
  bool Query(const char16_t* keyName, int32_t& state) {
    state = 0;
    std::u16string name(printerName_.GetWide());
    HANDLE printer = nullptr;
    if (name.empty() || !OpenPrinterW(const_cast<LPWSTR>(name.c_str()), &printer, nullptr)) return false;
    std::u16string text;
    const bool answered = GetPrinterDataExString(printer, keyName, u"ImageAdjustments", text);
    ClosePrinter(printer);
    if (answered && PhotoAdjustmentFromText(text).refreshes) {
      value_ = MultiTypeString(text);
      state = 1;
    }
    return answered;
  }
};

ImageFeatureAnswers::Boolean AskBoolean(const std::u16string& printer, const std::u16string& model,
                                        const char16_t* feature, const char16_t* on, const char16_t* off) {
  BooleanFeatureModel m(MultiTypeString(printer), MultiTypeString(model), MultiTypeString(feature),
                        MultiTypeString(u""), MultiTypeString(on), MultiTypeString(off));
  ImageFeatureAnswers::Boolean answer;
  answer.refreshes = m.Refresh(false);
  answer.on = answer.refreshes && m.IsOn();
  return answer;
}

std::u16string TakeName(char16_t* name) {
  std::u16string text = name ? std::u16string(name) : std::u16string();
  delete[] name;
  return text;
}

}  // namespace

ImageFeatureAnswers::Adjustment PhotoAdjustmentFromText(const std::u16string& text) {
  ImageFeatureAnswers::Adjustment record;
  ImageAdjustmentList list;
  MultiTypeString t(text);
  if (text.empty() || !DataDictionary::ParseImageAdjustmentList(t, list) || list.IsEmpty()) return record;
  record.refreshes = true;
  DataDictionary::ImageAdjustment* photo = nullptr;
  for (DataDictionary::ImageAdjustment* item : list)
    if (item && platform::EqualsNoCase(item->imageType.GetWide(), u"photo")) photo = item;
  if (!photo) return record;
  record.location = photo->location;
  record.enabled = photo->settingsPresent;
  if (record.enabled) {
    const DataDictionary::VistrelSettings& v = photo->settings;
    const int32_t levels[5] = {v.contrast, v.shadowDetail, v.sharpening, v.smoothing, v.smartFocus};
    for (int i = 0; i < 5; ++i) record.levels[i] = levels[i];
    record.onOff = v.redEye == 1 ? 1 : 0;
  }
  return record;
}

FeatureModelImageFeatures::FeatureModelImageFeatures(HANDLE printer, ImageFeatureSource* fallback)
    : printer_(printer), fallback_(fallback) {}

bool FeatureModelImageFeatures::Names(std::u16string* printer, std::u16string* model) {
  own_ = false;
  if (printer_) {
    *printer = TakeName(GetPrinterNameFromHandle(printer_));
    *model = TakeName(GetPrinterModelName(printer_));
    own_ = !printer->empty() && !model->empty();
    if (own_) return true;
  }
  return fallback_ && fallback_->Names(printer, model);
}

ImageFeatureAnswers FeatureModelImageFeatures::Ask(const std::u16string& printer, const std::u16string& model) {
  ImageFeatureAnswers gpd;
  if (fallback_) {
    std::u16string p, m;
    if (fallback_->Names(&p, &m)) gpd = fallback_->Ask(p, m);
  }
  if (!own_) return gpd;
  ImageFeatureAnswers a;
  auto pick = [&](ImageFeatureAnswers::Boolean model, const ImageFeatureAnswers::Boolean& fromGpd) {
    return model.refreshes ? model : fromGpd;
  };
  a.jpegPassthrough = pick(AskBoolean(printer, model, u"JPEGPassthrough", u"enabled", u"disabled"), gpd.jpegPassthrough);
  a.pngPassthrough = pick(AskBoolean(printer, model, u"PNGPassthrough", u"enabled", u"disabled"), gpd.pngPassthrough);
  a.jpegArtifactReduction = pick(AskBoolean(printer, model, u"JPEGArtifactReduction", u"enabled", u"disabled"),
                                 gpd.jpegArtifactReduction);
  a.pngTransparency = pick(AskBoolean(printer, model, u"PNGTransparency", u"device", u"host"), gpd.pngTransparency);
  a.imageIdentification =
      pick(AskBoolean(printer, model, u"ImageIdentification", u"enabled", u"disabled"), gpd.imageIdentification);
  {
    HuelightFeatureModel m{MultiTypeString(printer), MultiTypeString(model)};
    if (m.Refresh(false)) {
      a.huelight.refreshes = true;
      a.huelight.supported = m.IsSupported();
      a.huelight.on = m.IsOn();
    } else {
      a.huelight = gpd.huelight;
    }
  }
  {
    PhotoImageAdjustmentFeatureModel m{MultiTypeString(printer), MultiTypeString(model)};
    if (m.Refresh(false))
      a.photoAdjustment = m.Record();
    else
      a.photoAdjustment = gpd.photoAdjustment;
  }
  return a;
}

int32_t ConvertAdjustmentLevel(int32_t level) {
  if (level <= 0) return -99;
  if (level <= 7) return level - 4;
  if (level == 8) return 99;
  return 100;
}

int HuelightOverrideOf(int mode) { return (mode == 0 || mode == 1 || mode == -1) ? mode : -2; }

void ReadImageEnhancementSwitches(ImageFeatureFlags* f, ImageFeatureSource* source, uint32_t* record, int mode,
                                  int* override) {
  if (!f) return;
  f->pngPassthrough = 0;
  f->huelightOn = f->jpegPassthrough = f->jpegArtifactReduction = f->pngTransparency = 0;
  f->imageIdentification = f->enhancementOn = f->colorCorrectionMode = 0;
  if (!source) return;
  std::u16string printer, model;
  if (!source->Names(&printer, &model) || printer.empty() || model.empty()) return;
  int local = -2;
  int& ov = override ? *override : local;
  ov = HuelightOverrideOf(mode);
  const ImageFeatureAnswers a = source->Ask(printer, model);

  if (a.jpegPassthrough.refreshes && a.jpegPassthrough.on) {
    f->jpegPassthrough = 1;
    if (record) *record |= kImageRecordJpegPassthrough;
  }
  if (a.pngPassthrough.refreshes && a.pngPassthrough.on) {
    f->pngPassthrough = 1;
    if (record) *record |= kImageRecordPngPassthrough;
  }
  if (a.huelight.refreshes) {
    const bool available = (ov == -2 && a.huelight.supported) || ov == 0 || ov == 1;
    if (available) f->huelightOn = ov == -2 ? (a.huelight.on ? 1 : 0) : (ov == 1 ? 1 : 0);
  }
  if (!f->huelightOn) return;
  if (f->jpegPassthrough && a.jpegArtifactReduction.refreshes && a.jpegArtifactReduction.on)
    f->jpegArtifactReduction = 1;
  if (f->pngPassthrough && a.pngTransparency.refreshes && a.pngTransparency.on) f->pngTransparency = 1;
  if (a.imageIdentification.refreshes && a.photoAdjustment.refreshes && a.imageIdentification.on) {
    f->imageIdentification = 1;
    if (a.photoAdjustment.location == 0)
      f->colorCorrectionMode = 2;
    else if (a.photoAdjustment.location == 1)
      f->colorCorrectionMode = 1;
    if (a.photoAdjustment.enabled) {
      f->enhancementOn = 1;
      // Record order to strengths 1, 5, 2, 3, 4.
      const int to[5] = {0, 4, 1, 2, 3};
      for (int i = 0; i < 5; ++i) f->strengths[to[i]] = ConvertAdjustmentLevel(a.photoAdjustment.levels[i]);
      f->enhancementFlag = a.photoAdjustment.onOff == 1 ? 1 : 0;
    }
  }
}
