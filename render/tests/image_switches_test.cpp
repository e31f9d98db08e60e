// The image feature switches of a queue as the settings model's feature
// models answer them: the device's job-capability data first, the GPD's own
// options where nothing else answers, and the photo adjustment record.
#include <gtest/gtest.h>

#include <map>
#include <png.h>
#include <string>
#include <vector>

#include "blit_test_support.h"
#include "platform/identity.h"
#include "platform/spooler_admin.h"
#include "render/image/blit_image.h"
#include "render/image/image_switches.h"
#include "test_queue.h"
#include "win32/spooler.h"

using blittest::Device;
using blittest::SurfacePtr;

namespace {

// Each bracket holds a type, the place where the adjustment is made and a list of name:value
// settings, which may be empty as for Text.
constexpr char16_t kPhotoOnHost[] =
    u"[Text(device)()][Photo(host)(Contrast:middle ShadowDetail:low Sharpening:higher3 Smoothing:disabled "
    u"SmartFocus:useDefaults RedEye:true PetEye:false)]";

TEST(ImageSwitchesRecord, PhotoRecordFromTheAdjustmentsText) {
  struct Case {
    std::u16string text;
    // refreshes says that the text could be read as a list, even without a photo entry; enabled
    // also needs the photo settings.
    bool refreshes, enabled;
    // 1 for host, 0 for device, -1 when there is no photo entry.
    int32_t location;
    // In the order Contrast, ShadowDetail, Sharpening, Smoothing, SmartFocus. low is 3, middle 4,
    // higher3 7, disabled 0 and useDefaults 8.
    std::vector<int32_t> levels;
    // 1 in the case with RedEye true and PetEye false, 0 when both are false or not given.
    int32_t onOff;
  } cases[] = {
      {kPhotoOnHost, true, true, 1, {4, 3, 7, 0, 8}, 1},
      // The last photo entry wins; the type is matched in any case.
      {u"[Photo(host)()][photo(device)(Contrast:low ShadowDetail:low Sharpening:low Smoothing:low SmartFocus:low "
       u"RedEye:false PetEye:false)]",
       true, true, 0, {3, 3, 3, 3, 3}, 0},
      // Without its settings the record is not enabled; the location still counts.
      {u"[Photo(device)()]", true, false, 0, {0, 0, 0, 0, 0}, 0},
      {u"[Text(host)()]", true, false, -1, {0, 0, 0, 0, 0}, 0},
      {u"not a list", false, false, -1, {0, 0, 0, 0, 0}, 0},
      {u"", false, false, -1, {0, 0, 0, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    const ImageFeatureAnswers::Adjustment a = PhotoAdjustmentFromText(c.text);
    // Narrowed character by character for the failure message only; the texts are plain ASCII.
    const std::string what(c.text.begin(), c.text.end());
    EXPECT_EQ(a.refreshes, c.refreshes) << what;
    EXPECT_EQ(a.enabled, c.enabled) << what;
    EXPECT_EQ(a.location, c.location) << what;
    EXPECT_EQ(std::vector<int32_t>(a.levels, a.levels + 5), c.levels) << what;
    EXPECT_EQ(a.onOff, c.onOff) << what;
  }
}

class SwitchesOnQueue : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::DriverPackage package;
    package.name = u"TOV Test Driver";
    package.dataFile = u"tov.gpd";
    package.dependentFiles = {u"tovdibproc.dll"};  // the photo-enhancement module
    // The package has to be installed with its queue before any printer data can be stored, since
    // the handle fetched next belongs to that queue.
    ASSERT_TRUE(queue_.Install(
        tovtest::QueueSetup().User(tovtest::kAdminUser).Package(package).Queue(u"Switch Queue").Port(u"LPT1:")));
    printer = queue_.printer();
    // The device's model text, kept under the port's name.
    SetText(nullptr, u"LPT1:", u"Office Laser 400");
  }
  // Stores a string in the queue's printer data, under a key when one is given and otherwise
  // directly by name. A failed ASSERT leaves this helper only, not the test that called it.
  void SetText(const char16_t* key, const char16_t* name, const std::u16string& value) {
    auto* bytes = reinterpret_cast<LPBYTE>(const_cast<char16_t*>(value.c_str()));
    // The size is in bytes and includes the terminating null: "enabled" has 7 characters, so (7 +
    // 1) x 2 = 16.
    const DWORD size = static_cast<DWORD>((value.size() + 1) * sizeof(char16_t));
    if (key)
      ASSERT_EQ(SetPrinterDataExW(printer, key, name, REG_SZ, bytes, size), ERROR_SUCCESS);
    else
      ASSERT_EQ(SetPrinterDataW(printer, name, REG_SZ, bytes, size), ERROR_SUCCESS);
  }
  // Plays the device's part by writing an answer to the job-capability key. Tests call it before
  // Init, which reads the switches.
  void Jct(const char16_t* name, const std::u16string& value) {
    SetText(u"PrinterDriverData\\JCTData", name, value);
  }
  CHuelightImage* Init(Device& d) {
    // The handle must be in place before the settings are initialised, because the queue's data is
    // reached through it.
    d.devobj.hPrinter = printer;
    InitHuelightSettings(d.pdev.get(), d.pdevobj(), -2);
    return HuelightImageOf(d.pdev.get());
  }
  // Declared before queue_ so that it is destroyed after it, and the queue can still clean up
  // inside the directory.
  tovtest::TempRoot root;
  tovtest::TestQueue queue_;
  HANDLE printer = nullptr;  // the queue's handle, owned by `queue_`
};

TEST_F(SwitchesOnQueue, DeviceDataSwitchesOnThePhotoAdjustments) {
  Jct(u"JPEGPassthrough", u"enabled");
  Jct(u"JPEGArtifactReduction", u"enabled");
  Jct(u"ImageIdentification", u"enabled");
  Jct(u"ImageAdjustments", kPhotoOnHost);
  Device d;
  d.options = {{"JXHuelight", "On"}};
  CHuelightImage* hl = Init(d);
  ASSERT_NE(hl, nullptr);
  const ImageFeatureFlags& f = hl->features;
  EXPECT_EQ(f.huelightOn, 1);  // no device answer: the GPD's
  EXPECT_EQ(f.jpegPassthrough, 1);
  EXPECT_EQ(f.jpegArtifactReduction, 1);
  EXPECT_EQ(f.pngPassthrough, 0);
  EXPECT_EQ(f.imageIdentification, 1);
  // The photo entry names the host, location 1, and that gives mode 1.
  EXPECT_EQ(f.colorCorrectionMode, 1);  // converted on the host
  EXPECT_EQ(f.enhancementOn, 1);
  // Levels middle, low, higher3, disabled, useDefaults (4, 3, 7, 0, 8) are
  // 0, -1, 3, -99, 99 and go to strengths 1, 5, 2, 3, 4.
  EXPECT_EQ(std::vector<int32_t>(f.strengths, f.strengths + 5), (std::vector<int32_t>{0, 3, -99, 99, -1}));
  EXPECT_EQ(f.enhancementFlag, 1);
  // Only the JPEG bit is set, as PNG passthrough got no answer from the device or the GPD.
  EXPECT_EQ(hl->imageRecord, kImageRecordJpegPassthrough);
  // The colour library has flags of its own, which must agree with those of the image path.
  EXPECT_EQ(hl->lib->flags.enhancementOn, 1);
  EXPECT_EQ(hl->lib->flags.imageIdentification, 1);
}

TEST_F(SwitchesOnQueue, DeviceAnswersComeBeforeTheGpdsOptions) {
  struct Case {
    // With null the stored value is deleted. The cases share one queue, so the answer of the case
    // before would otherwise still count.
    const char16_t* jct;  // the device's answer, or none
    const char* gpd;      // the GPD's option, or none
    int32_t on;
  } cases[] = {
      {u"disabled", "enabled", 0},
      {u"enabled", "disabled", 1},
      {nullptr, "enabled", 1},
      {nullptr, nullptr, 0},
  };
  for (const Case& c : cases) {
    if (c.jct)
      Jct(u"PNGPassthrough", c.jct);
    else
      DeletePrinterDataExW(printer, u"PrinterDriverData\\JCTData", u"PNGPassthrough");
    Device d;
    d.options = {{"JXHuelight", "On"}};
    if (c.gpd) d.options["PNGPassthrough"] = c.gpd;
    CHuelightImage* hl = Init(d);
    ASSERT_NE(hl, nullptr);
    EXPECT_EQ(hl->features.pngPassthrough, c.on) << (c.jct ? "device" : "-") << "/" << (c.gpd ? c.gpd : "-");
    // The record follows the final result, not the GPD's option: "disabled" from the device over
    // "enabled" in the GPD leaves it 0.
    EXPECT_EQ(hl->imageRecord, c.on ? kImageRecordPngPassthrough : 0u);
  }
}

TEST_F(SwitchesOnQueue, AdjustmentsWithoutIdentificationLeaveEnhancementOff) {
  // The adjustments text is the one that switches enhancement on in the first test; identification
  // is the only device answer changed to "disabled".
  Jct(u"ImageIdentification", u"disabled");
  Jct(u"ImageAdjustments", kPhotoOnHost);
  Device d;
  d.options = {{"JXHuelight", "On"}};
  CHuelightImage* hl = Init(d);
  ASSERT_NE(hl, nullptr);
  EXPECT_EQ(hl->features.imageIdentification, 0);
  EXPECT_EQ(hl->features.enhancementOn, 0);
  EXPECT_EQ(hl->features.colorCorrectionMode, 0);
}

// A 256 x 256 gray ramp (column x has gray x) as an RGB PNG: the classifier
// takes it for a photo.
std::vector<uint8_t> RampPng() {
  // Rows are packed without padding, 256 x 3 = 768 bytes, which is what a row stride of 0 tells
  // libpng below.
  std::vector<uint8_t> rgb(256 * 256 * 3);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x)
      for (int c = 0; c < 3; ++c) rgb[(y * 256 + x) * 3 + c] = static_cast<uint8_t>(x);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = 256;
  image.height = 256;
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  // Without a buffer this call writes nothing and only reports the size needed; the second call
  // does the encoding.
  png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr);
  std::vector<uint8_t> out(size);
  EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, rgb.data(), 0, nullptr));
  // The second call stores the number of bytes it really wrote, so the vector is cut to that.
  out.resize(size);
  return out;
}

TEST_F(SwitchesOnQueue, DevicePhotoAdjustmentsSendPhotosThroughTheEnhancementModule) {
  Jct(u"ImageIdentification", u"enabled");
  const std::vector<uint8_t> png = RampPng();
  // Enhancement needs both the adjustments and a module named in the GPD options; the second and
  // third case each take one away.
  struct Case {
    const char* what;
    bool adjustments, module;
    bool enhanced;
  } cases[] = {
      {"adjustments and module", true, true, true},
      {"no adjustments", false, true, false},
      {"no module named", true, false, false},
  };
  std::vector<uint8_t> plain;
  // One job per case in table order, so index 0 is the enhanced one.
  std::vector<std::vector<uint8_t>> jobs;
  for (const Case& c : cases) {
    if (c.adjustments)
      Jct(u"ImageAdjustments", kPhotoOnHost);
    else
      DeletePrinterDataExW(printer, u"PrinterDriverData\\JCTData", u"ImageAdjustments");
    Device d;
    d.options = {{"JXHuelight", "On"}};
    if (c.module) d.options["JXMHDLLName"] = "tovdibproc.dll";
    CHuelightImage* hl = Init(d);
    ASSERT_NE(hl, nullptr);
    SurfacePtr source(blittest::Stream(BMF_PNG, 256, 256, png));
    // A separate pointer, because processing may put another surface in its place while source
    // keeps owning the stream.
    SURFOBJ* s = source.get();
    CLIPOBJ trivial{};
    trivial.iDComplexity = DC_TRIVIAL;
    RECTL target{0, 0, 256, 256}, rect{0, 0, 256, 256};
    trivial.rclBounds = target;
    // Registers the stream as the blit's own before any work starts, so that releasing the
    // temporary surfaces does not delete it.
    hl->SetBlitSurfaces(s, nullptr);
    // 0xCCCC is a plain source copy, so the photo reaches the page without being mixed with what
    // lies beneath. The result 0 is expected with and without enhancement.
    ASSERT_EQ(ProcessBlitImage(d.pdevobj(), d.pdev.get(), &s, nullptr, &trivial, nullptr, nullptr, &target, &rect,
                               nullptr, 0xCCCC),
              0)
        << c.what;
    // Temporary surfaces are dropped after each blit, while source is still alive.
    hl->surfaces->ReleaseSurfaces();
    // The module is bound only when a photo is really enhanced; naming it in the options is not
    // enough.
    EXPECT_EQ(hl->moduleBound, c.enhanced ? 1 : 0) << c.what;
    if (c.enhanced) {
      // The strengths of the record are replaced before the module runs.
      EXPECT_EQ(std::vector<int32_t>(hl->features.strengths, hl->features.strengths + 5),
                (std::vector<int32_t>{99, 99, 99, 99, 99}));
    }
    ASSERT_FALSE(d.spooled.empty()) << c.what;
    jobs.push_back(d.spooled);
  }
  // The enhanced photo reaches the page with other pixels; without
  // enhancement both jobs carry the same image.
  EXPECT_NE(jobs[0], jobs[1]);
  EXPECT_EQ(jobs[1], jobs[2]);
}

}  // namespace
