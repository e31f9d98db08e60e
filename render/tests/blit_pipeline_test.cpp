// The steps of the image path that depend on the queue and the PDEV's
// settings: darkening of light images, monochrome from the device's render
// type, and the job's image record.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "blit_test_support.h"
#include "platform/identity.h"
#include "platform/spooler_admin.h"
#include "render/image/blit_image.h"
#include "render/image/image_switches.h"
#include "render/job/enable_settings.h"
#include "test_queue.h"
#include "win32/spooler.h"

using blittest::Device;
using blittest::SurfacePtr;
using pclxltest::ToHex;

namespace {

// The payload of the first ReadImage with the compression (4-byte length).
std::vector<uint8_t> Payload(const std::vector<uint8_t>& job, int compression) {
  char marker[32];
  std::snprintf(marker, sizeof marker, "C0 %02X F8 65 B1", compression);
  const std::string hex = ToHex(job);
  const size_t at = hex.find(marker);
  if (at == std::string::npos) return {};
  size_t offset = (at + std::strlen(marker) + 1) / 3;
  uint32_t length;
  if (job[offset] == 0xFB) {
    length = job[offset + 1];
    offset += 2;
  } else {
    std::memcpy(&length, &job[offset + 1], 4);
    offset += 5;
  }
  return std::vector<uint8_t>(job.begin() + offset, job.begin() + offset + length);
}

int RunBlit(Device& d, SURFOBJ* source, RECTL sourceRect, RECTL target) {
  SURFOBJ* s = source;
  CLIPOBJ trivial{};
  trivial.iDComplexity = DC_TRIVIAL;
  trivial.rclBounds = target;
  CHuelightImage* hl = HuelightImageOf(d.pdev.get());
  hl->SetBlitSurfaces(source, nullptr);
  const int r = ProcessBlitImage(d.pdevobj(), d.pdev.get(), &s, nullptr, &trivial, nullptr, nullptr, &target,
                                 &sourceRect, nullptr, 0xCCCC);
  hl->surfaces->ReleaseSurfaces();
  return r;
}

TEST(BlitPipeline, LightImagesAreDarkenedOnlyWhenTheAdministratorEnablesIt) {
  // One pixel, bytes B, G, R in memory; sent as R, G, B plus the row's pad.
  struct Case {
    const char* what;
    BYTE light, level;
    DWORD colorMode;
    std::vector<uint8_t> pixel;
    int compression;
    const char* payload;
  } cases[] = {
      // 24-bit: smallest byte 245 is at or above 250 - 10, so it becomes 240.
      {"light 24-bit", 1, 10, 0, {245, 248, 252, 0}, 0, "FC F8 F0 00"},
      {"switch off", 0, 10, 0, {245, 248, 252, 0}, 0, "FC F8 F5 00"},
      // 239 is below the threshold: the picture keeps every byte.
      {"darker pixel", 1, 10, 0, {239, 248, 252, 0}, 0, "FC F8 EF 00"},
      {"white stays white", 1, 10, 0, {255, 255, 255, 0}, 0, "FF FF FF 00"},
      // Monochrome: the 24-bit step leaves it (200 < 230); gray
      // (30*200 + 59*255 + 11*255) / 100 = 238 is lighter than 255 - 20, so
      // the 8-bit step makes it 235.
      {"light gray", 1, 20, 2, {255, 255, 200, 0}, 0, "EB 00 00 00"},
      // Level 30: 200 is still below 250 - 30; gray 238 becomes 255 - 30.
      {"light gray, level 30", 1, 30, 2, {255, 255, 200, 0}, 0, "E1 00 00 00"},
      // Without the switch a monochrome job's bitmap still goes gray (238),
      // only not darkened: nothing of a grey job is sent in RGB.
      {"monochrome, switch off", 0, 20, 2, {255, 255, 200, 0}, 0, "EE 00 00 00"},
  };
  for (const Case& c : cases) {
    Device d;
    d.pdev->lightImageEnhance = c.light;
    d.pdev->darknessLevel = c.level;
    d.pdev->colorMode = c.colorMode;
    SurfacePtr image(blittest::Surface(BMF_24BPP, 1, 1, c.pixel));
    ASSERT_EQ(RunBlit(d, image.get(), {0, 0, 1, 1}, {10, 20, 11, 21}), 0) << c.what;
    EXPECT_EQ(ToHex(Payload(d.spooled, c.compression)), c.payload) << c.what << "\n" << ToHex(d.spooled);
    // The caller's pixels are never written.
    EXPECT_EQ(std::memcmp(image->pvScan0, c.pixel.data(), 3), 0) << c.what;
  }
}

TEST(BlitPipeline, ImageRecordCarriesThePassthroughBits) {
  struct Case {
    std::map<std::string, std::string> options;
    uint32_t record;
  } cases[] = {
      {{{"JXHuelight", "On"}}, 0},
      {{{"JXHuelight", "On"}, {"JPEGPassthrough", "enabled"}}, 0x01},
      {{{"JXHuelight", "On"}, {"PNGPassthrough", "enabled"}}, 0x08},
      {{{"JXHuelight", "On"}, {"JPEGPassthrough", "enabled"}, {"PNGPassthrough", "Enabled"}}, 0x09},
      {{{"JXHuelight", "On"}, {"JPEGPassthrough", "disabled"}, {"PNGPassthrough", "disabled"}}, 0},
      // The switches are not read at all without the Huelight setting.
      {{{"JPEGPassthrough", "enabled"}, {"PNGPassthrough", "enabled"}}, 0},
  };
  for (const Case& c : cases) {
    Device d;
    d.options = c.options;
    CHuelightImage* hl = HuelightImageOf(d.pdev.get());
    ASSERT_NE(hl, nullptr);
    hl->imageRecord = 0xF0;  // what an earlier reading left
    InitHuelightSettings(d.pdev.get(), d.pdevobj(), -2);
    EXPECT_EQ(hl->imageRecord, c.record);
  }
}

// A queue of its own for the device render type.
class BlitOnQueue : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(queue_.Install(tovtest::QueueSetup()
                                   .User(tovtest::kAdminUser)
                                   .Driver(u"TOV Test Driver")
                                   .Gpd(u"tov.gpd")
                                   .Queue(u"Blit Queue")
                                   .Port(u"LPT1:")));
    printer = queue_.printer();
  }
  void SetDword(const char16_t* name, DWORD value) {
    ASSERT_EQ(SetPrinterDataW(printer, name, REG_DWORD, reinterpret_cast<LPBYTE>(&value), sizeof value),
              ERROR_SUCCESS);
  }
  void SetText(const char16_t* name, const std::u16string& value) {
    ASSERT_EQ(SetPrinterDataW(printer, name, REG_SZ,
                              reinterpret_cast<LPBYTE>(const_cast<char16_t*>(value.c_str())),
                              static_cast<DWORD>((value.size() + 1) * sizeof(char16_t))),
              ERROR_SUCCESS);
  }
  tovtest::TempRoot root;
  tovtest::TestQueue queue_;
  HANDLE printer = nullptr;  // the queue's handle, owned by `queue_`
};

// The pictures of a printer-selection queue follow the queue's colour as
// every deliverable decides it: the model's class, what the device said,
// the model's name.
TEST_F(BlitOnQueue, PrinterSelectionQueueResolvedToMonoPrintsGray) {
  struct Case {
    DWORD selection;
    const char* modelClass;  // the description's DynamicRender, null for none
    int isColorDevice;       // what the device said, -1 for nothing
    bool mono;
  } cases[] = {
      {0, "MONODEVICE", -1, false},  // an ordinary queue follows its colour mode only
      {1, "MONODEVICE", -1, true},
      {1, "MONODEVICE", 1, true},     // a mono model stays mono
      {1, "COLORDEVICE", -1, false},  // a colour model no device answered for
      {1, "COLORDEVICE", 0, true},    // until its device says it prints mono
      {1, "AUTODEVICE", -1, true},    // this queue's model has no colour word
      {1, "AUTODEVICE", 1, false},
      {1, nullptr, -1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.selection) + "/" + (c.modelClass ? c.modelClass : "none") + "/" +
                 std::to_string(c.isColorDevice));
    SetDword(u"QuessaPrinter", c.selection);
    DeletePrinterDataW(printer, u"QuesIsColorDevice");
    if (c.isColorDevice >= 0) SetDword(u"QuesIsColorDevice", DWORD(c.isColorDevice));
    Device d;
    d.devobj.hPrinter = printer;
    if (c.modelClass) d.options["DynamicRender"] = c.modelClass;
    InitHuelightSettings(d.pdev.get(), d.pdevobj(), -2);
    CHuelightImage* hl = HuelightImageOf(d.pdev.get());
    ASSERT_NE(hl, nullptr);
    EXPECT_EQ(hl->deviceMono, c.mono);

    // A monochrome device gets the light picture as gray.
    d.pdev->lightImageEnhance = 1;
    d.pdev->darknessLevel = 20;
    const std::vector<uint8_t> pixel = {255, 255, 200, 0};
    SurfacePtr image(blittest::Surface(BMF_24BPP, 1, 1, pixel));
    ASSERT_EQ(RunBlit(d, image.get(), {0, 0, 1, 1}, {10, 20, 11, 21}), 0);
    const std::string hex = ToHex(d.spooled);
    EXPECT_EQ(hex.find("C0 01 F8 03 6A") != std::string::npos, c.mono) << hex;  // SetColorSpace gray
    EXPECT_EQ(ToHex(Payload(d.spooled, 0)), c.mono ? "EB 00 00 00" : "C8 FF FF 00");
  }
}

// A grey job's pictures go grey whatever the queue: the job's grayscale
// flag, or a public DEVMODE that says monochrome, is enough.
TEST(BlitPipeline, PicturesOfAGreyJobAreSentGrey) {
  struct Case {
    const char* what;
    uint32_t grayscale;
    short dmColor;
    bool grey;
  } cases[] = {
      {"a colour job", 0, DMCOLOR_COLOR, false},
      {"grayscale chosen", 1, DMCOLOR_COLOR, true},
      {"a monochrome DEVMODE", 0, DMCOLOR_MONOCHROME, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Device d;
    ASSERT_NE(d.pdev->settings, nullptr);
    std::memcpy(d.pdev->settings + EnableSettingsOffset::Grayscale, &c.grayscale, 4);
    DEVMODEW dm{};
    dm.dmSize = sizeof dm;
    dm.dmColor = c.dmColor;
    d.devobj.pPublicDM = &dm;
    const std::vector<uint8_t> pixel = {255, 255, 200, 0};
    SurfacePtr image(blittest::Surface(BMF_24BPP, 1, 1, pixel));
    ASSERT_EQ(RunBlit(d, image.get(), {0, 0, 1, 1}, {10, 20, 11, 21}), 0);
    const std::string hex = ToHex(d.spooled);
    EXPECT_EQ(hex.find("C0 01 F8 03 6A") != std::string::npos, c.grey) << hex;  // SetColorSpace gray
    EXPECT_EQ(ToHex(Payload(d.spooled, 0)), c.grey ? "EE 00 00 00" : "C8 FF FF 00");
    d.devobj.pPublicDM = nullptr;
  }
}

}  // namespace
