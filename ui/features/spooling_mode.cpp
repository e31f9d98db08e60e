// Whether a job may go to the spooler as RAW printer data or needs EMF so
// that the driver's print processor can impose, stamp and reorder pages:
// every setting that needs the print processor adds a reason, and RAW is
// allowed only when none does. Also the send-as-24-bpp flag, the transverse
// reset that goes with it, the straight paper path and the image options.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/vorla_app_flags.h"
#include "foundation/xml_parser_base.h"
#include "platform/text.h"
#include "ui/features/jx_tree_view.h"
#include "ui/features/settings_fields.h"

namespace {

constexpr size_t kRawSpooling = 8768;

// Output bins that deliver face up (compared exactly). The list has room for
// the straight-path bins of particular models, which their description
// files name; none of the supported files does yet.
constexpr const char16_t* kFaceUpBins[] = {u"RearBin",     u"LeftBinStPath",           u"Left",
                                           u"MainBinFaceUp", u"MFPUpLBinSt",           u"MFPUpperLeftBinStraight",
                                           u"LeftBinUp",   u"StackerFaceUp"};

bool IsTrue(const std::u16string& v) { return platform::EqualsNoCase(v, u"TRUE"); }

float FloatAt(JXBlock& s, size_t offset) {
  const DWORD bits = s.U32(offset);
  float value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

}  // namespace

int32_t CJXTreeView::EnableEMFSpoolRules(XMLParserBase* parser) {
  std::vector<std::u16string> names;
  if (!parser || !parser->loaded() || !ReadEMFOptionNames(parser, &names)) return 0;
  for (const std::u16string& name : names) {
    const size_t dot = name.find(u'.');
    if (dot == std::u16string::npos) continue;
    const std::u16string feature = name.substr(0, std::min<size_t>(dot, 79));
    const std::u16string option = name.substr(dot + 1, 79);
    if (feature.empty() || option.empty()) continue;
    std::u16string current, raw;
    if (!ReadOption(feature.c_str(), &current) || !platform::EqualsNoCase(current, option)) continue;
    if (!ReadOption(u"JXEnableRAWSpooling", &raw) || raw != u"TRUE") continue;
    OPTITEM* item = nullptr;
    if (coreHelper_->GetFeatureItem(u"JXEnableRAWSpooling", &item, -1, 0) != kCoreOk || !item) return 0;
    if (item->Sel == 0) {
      SelectCoreFeatureOptionIndex(coreHelper_, u"JXEnableRAWSpooling", 1, 1);
      return 1;
    }
    SelectCoreFeatureOptionIndex(coreHelper_, u"JXEnableRAWSpooling", 0, 1);
    return 0;
  }
  return 0;
}

uint32_t CJXTreeView::SpoolingReasons(XMLParserBase* parser) {
  JXBlock s = workingSettings().View();
  uint32_t mask = 0;
  std::u16string v;
  auto on = [&](const char16_t* feature) { return ReadOption(feature, &v) && IsTrue(v); };
  if (parser && parser->loaded() && EnableEMFSpoolRules(parser) == 1) mask |= 0x80000;
  if (CVorlaAppFlags* flags = GetAppFlags(); flags && (flags->GetAppFlags() & 0x100000)) mask |= 0x8000;
  if (on(u"JXEmulateRavelinMargins")) mask |= 0x1;
  if (on(u"JXSymmetricMargins")) mask |= 0x2;
  if (on(u"JXMinimizeMargins")) mask |= 0x4;
  OPTITEM* order = nullptr;
  const bool backToFront =
      GetCoreItemByDMPubID(coreHelper_, kFeatureIdPageOrder, -1, &order) == kCoreOk && order && order->Sel == 1;
  bool faceUp = ReadOption(u"FaceControl", &v) && platform::EqualsNoCase(v, u"FaceUp");
  if (!faceUp && ReadOption(u"OutputBin", &v))
    for (const char16_t* bin : kFaceUpBins) faceUp = faceUp || v == bin;
  if (backToFront || faceUp || s.U32(JXOffset::StraightPaperPath) || s.U32(treefield::kReversePageOrder))
    mask |= 0x8;
  if (on(u"JXPosterPrinting")) mask |= 0x10;
  const bool fastBooklet = GetProductClass() == kProductDedev && PdlType() == 2 && s.U32(JXOffset::FastBooklet) != 0;
  if (s.U32(treefield::kPagesPerSheet) != 1 && !fastBooklet) mask |= 0x20;
  if (s.U32(JXOffset::ScalePercent) != 100 || s.I32(JXOffset::TabSheetsInUse) > 0) mask |= 0x40;
  if (s.U32(JXOffset::FitToOtherSize)) mask |= 0x80;
  if (s.U32(JXOffset::WatermarkOn)) mask |= 0x100;
  // -0.0 is no shift either.
  if (FloatAt(s, JXOffset::ShiftHorizontal) != 0.0f || FloatAt(s, JXOffset::ShiftVertical) != 0.0f) mask |= 0x100000;
  if (s.U32(JXOffset::DifferentFirstPage)) mask |= 0x1000;
  if (s.U32(treefield::kManualDuplex)) mask |= 0x4000;
  const bool noReplex = (ReadOption(u"DeviceIsReplex", &v) &&
                         (platform::EqualsNoCase(v, u"NOTINSTALLED") || platform::EqualsNoCase(v, u"FALSE"))) ||
                        on(u"EMFSpoolingforPLSwoReplex");
  const DEVMODEW* devmode = coreHelper_->GetDevMode();
  if (noReplex && devmode && devmode->dmCopies != 1) mask |= 0x8000;
  if (on(u"AlternateLetterHead")) mask |= 0x10000;
  if (on(u"JXSpeedMech")) mask |= 0x12000;
  if (s.U32(treefield::kSeparatorPage) || (s.U32(treefield::kSeparatorFlags) & 0x10)) mask |= 0x14000;
  for (const char16_t* image :
       {u"JXContrast", u"JXDigitalFlash", u"JXSharpness", u"JXRedEyeReduction", u"JXSmartFocus", u"JXSmoothing"})
    if (ReadOption(image, &v) && !platform::EqualsNoCase(v, u"Off")) mask |= 0x200000;
  OPTITEM* exceptions = nullptr;
  if (coreHelper_->GetFeatureItem(u"JXPageExceptions", &exceptions, -1, 0) == kCoreOk && exceptions)
    for (size_t k = 0; k < JXOffset::PageExceptionCount; ++k)
      if (s.U32(JXOffset::PageExceptions + JXOffset::PageExceptionSize * k + JXOffset::PageExceptionFlags))
        mask |= 0x40000;
  return mask;
}

void CJXTreeView::UpdateSpoolingMode(XMLParserBase* parser) {
  if (!coreHelper_) return;
  JXPrivateDevMode* devmode = coreHelper_->GetPrivateDevMode();
  if (!devmode || !coreHelper_->GetDevMode()) return;
  auto write = [&](DWORD value) {
    workingSettings().View().SetU32(kRawSpooling, value);
    if (devmode != &workingSettings()) devmode->View().SetU32(kRawSpooling, value);
  };
  write(0);
  if (!ReadOption(u"JXEnableRAWSpooling", nullptr)) return;
  write(SpoolingReasons(parser) == 0 ? 1 : 0);
}

void CJXTreeView::ApplySendAsBitmapRule() { StoreSendJobAsBitmap(); }

void CJXTreeView::StoreSendJobAsBitmap() {
  JXPrivateDevMode* devmode = coreHelper_ ? coreHelper_->GetPrivateDevMode() : nullptr;
  std::u16string v;
  if (!devmode || !ReadOption(u"JXSendJobAsBitmap", &v)) return;
  devmode->View().SetU32(JXOffset::SendAs24Bpp, platform::EqualsNoCase(v, u"BreltMode24bpp") ? 1 : 0);
}

bool CJXTreeView::UpdateSendJobAsBitmap() {
  JXPrivateDevMode* devmode = coreHelper_ ? coreHelper_->GetPrivateDevMode() : nullptr;
  OPTITEM* transverse = nullptr;
  std::u16string v;
  if (!devmode || coreHelper_->GetFeatureItem(u"JXTransverse", &transverse, -1, 0) != kCoreOk || !transverse ||
      !ReadOption(u"JXSendJobAsBitmap", &v))
    return false;
  if (!platform::EqualsNoCase(v, u"BreltMode24bpp") || devmode->View().U32(treefield::kSpoolPath) == 3) return false;
  SelectCoreFeatureOptionIndex(coreHelper_, u"JXTransverse", 0, 1);
  workingSettings().View().SetU32(JXOffset::Rotate90, 0);
  return true;
}

void CJXTreeView::ResetStraightPaperPath() {
  if (SelectCoreFeatureOptionIndex(coreHelper_, u"JXStraightPaperPath", 0, 1) != kCoreOk) return;
  workingSettings().View().SetU32(JXOffset::StraightPaperPath, 0);
  SyncDuplexWithDevmode();
}

void CJXTreeView::SetImageOptions(const int32_t options[6]) {
  if (!coreHelper_ || !options) return;
  const char16_t* features[] = {u"JXContrast", u"JXDigitalFlash", u"JXSharpness",
                                u"JXSmartFocus", u"JXSmoothing", u"JXRedEyeReduction"};
  for (int i = 0; i < 6; ++i) {
    OPTITEM* item = nullptr;
    if (coreHelper_->GetFeatureItem(features[i], &item, -1, 0) == kCoreOk && item)
      SelectCoreFeatureOptionIndex(coreHelper_, features[i], options[i], 1);
  }
}
