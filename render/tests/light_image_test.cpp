// Darkening of light images: a 24-bit or 8-bit surface made only of light
// pixels is pulled to the administrator's darkness; any darker pixel, an
// unsupported format or rows outside the bits leave it untouched. The
// setting is read from the queue's pre-configured items at each document
// start.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/identity.h"
#include "platform/spooler_admin.h"
#include "platform/unidrv_host.h"
#include "render/image/light_image.h"
#include "render/job/render_pdev.h"
#include "card_cycle_package.h"
#include "test_queue.h"
#include "win32/devmode.h"
#include "win32/spooler.h"

namespace light_image_test {

namespace {

// A surface over `bits` with rows `stride` bytes apart (negative: bottom-up
// as GDI keeps them; the rows are still taken from the start of the bits).
SURFOBJ SurfaceOver(std::vector<BYTE>& bits, LONG width, LONG height, LONG stride, ULONG format) {
  SURFOBJ s{};
  s.sizlBitmap = {width, height};
  s.cjBits = static_cast<ULONG>(bits.size());
  s.pvBits = bits.data();
  s.pvScan0 = stride < 0 ? bits.data() + bits.size() + stride : bits.data();
  s.lDelta = stride;
  s.iBitmapFormat = format;
  return s;
}

struct Case24 {
  const char* what;
  BYTE level;
  std::vector<BYTE> before;  // one row of pixels, three bytes each
  bool changed;
  std::vector<BYTE> after;
};

TEST(LightImage24, LightImagesArePulledToTheThresholdAndDarkerOnesAreLeftAlone) {
  const Case24 cases[] = {
      // Level 20: threshold 230. The smallest byte of each pixel becomes 230,
      // the other bytes stay; white stays white.
      {"level 20, all light",
       20,
       {240, 235, 250, 230, 230, 254, 255, 255, 255, 254, 254, 254, 231, 255, 231},
       true,
       {240, 230, 250, 230, 230, 254, 255, 255, 255, 230, 230, 230, 230, 255, 230}},
      {"level 20, one pixel (200, 240, 240)",
       20,
       {240, 235, 250, 200, 240, 240, 254, 254, 254},
       false,
       {240, 235, 250, 200, 240, 240, 254, 254, 254}},
      {"level 20, smallest byte 229 is just too dark",
       20,
       {240, 240, 240, 255, 229, 255},
       false,
       {240, 240, 240, 255, 229, 255}},
      // Level 0: threshold 250.
      {"level 0", 0, {250, 251, 252, 253, 253, 255}, true, {250, 251, 252, 250, 250, 255}},
      {"level 0, 249 stops", 0, {252, 252, 252, 249, 255, 255}, false, {252, 252, 252, 249, 255, 255}},
      // The threshold wraps: level 255 gives 250 - 255 + 256 = 251.
      {"level 255 wraps to 251", 255, {252, 253, 254, 255, 255, 255}, true, {251, 253, 254, 255, 255, 255}},
      {"level 255, 250 stops", 255, {250, 255, 255}, false, {250, 255, 255}},
      // Level 251 wraps to 255: only white passes.
      {"level 251, all white", 251, {255, 255, 255, 255, 255, 255}, true, {255, 255, 255, 255, 255, 255}},
      {"level 251, 254 stops", 251, {255, 255, 255, 254, 255, 255}, false, {255, 255, 255, 254, 255, 255}},
  };
  for (const Case24& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<BYTE> bits = c.before;
    const LONG width = static_cast<LONG>(bits.size() / 3);
    SURFOBJ s = SurfaceOver(bits, width, 1, width * 3, BMF_24BPP);
    EXPECT_EQ(DarkenLightImage24(&s, c.level), c.changed);
    EXPECT_EQ(bits, c.after);
  }
}

TEST(LightImage24, RowsAreTakenAtTheStrideAndTheirPaddingIsKept) {
  // Two rows of two pixels, eight bytes apart: two padding bytes of 0 (which
  // would read as a dark pixel) end each row.
  const std::vector<BYTE> before = {240, 240, 240, 255, 255, 255, 0, 0,  //
                                    232, 250, 236, 255, 255, 255, 0, 0};
  const std::vector<BYTE> after = {230, 230, 230, 255, 255, 255, 0, 0,  //
                                   230, 250, 236, 255, 255, 255, 0, 0};
  for (LONG stride : {8, -8}) {
    SCOPED_TRACE(stride);
    std::vector<BYTE> bits = before;
    SURFOBJ s = SurfaceOver(bits, 2, 2, stride, BMF_24BPP);
    EXPECT_TRUE(DarkenLightImage24(&s, 20));
    EXPECT_EQ(bits, after);
  }
}

TEST(LightImage24, OtherSurfacesAreNotTouched) {
  struct Case {
    const char* what;
    LONG width, height, stride;
    ULONG format;
    size_t bytes;
  };
  const Case cases[] = {
      {"32 bits a pixel", 2, 1, 8, BMF_32BPP, 8},
      {"8 bits a pixel", 6, 1, 6, BMF_8BPP, 6},
      {"rows past the bits", 2, 2, 6, BMF_24BPP, 9},
      {"stride shorter than a row", 2, 2, 4, BMF_24BPP, 12},
      {"no pixels", 0, 1, 0, BMF_24BPP, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<BYTE> bits(c.bytes, 240);
    SURFOBJ s = SurfaceOver(bits, c.width, c.height, c.stride, c.format);
    EXPECT_FALSE(DarkenLightImage24(&s, 20));
    EXPECT_EQ(bits, std::vector<BYTE>(c.bytes, 240));
  }
  EXPECT_FALSE(DarkenLightImage24(nullptr, 20));
  SURFOBJ empty{};
  empty.iBitmapFormat = BMF_24BPP;
  empty.sizlBitmap = {1, 1};
  EXPECT_FALSE(DarkenLightImage24(&empty, 20));
}

TEST(LightImage8, LightPixelsBecomeTheThresholdAndADarkerOneStops) {
  struct Case {
    const char* what;
    BYTE level;
    std::vector<BYTE> before;
    bool changed;
    std::vector<BYTE> after;
  };
  const Case cases[] = {
      // Level 20: threshold 235; 236 to 254 become 235, white stays.
      {"level 20", 20, {236, 254, 255, 240}, true, {235, 235, 255, 235}},
      {"level 20, 235 stops", 20, {236, 254, 235, 240}, false, {236, 254, 235, 240}},
      // Level 0: threshold 255; only white passes.
      {"level 0, all white", 0, {255, 255}, true, {255, 255}},
      {"level 0, 254 stops", 0, {255, 254}, false, {255, 254}},
      // Level 255: threshold 0; everything but 0 becomes 0.
      {"level 255", 255, {1, 128, 255, 254}, true, {0, 0, 255, 0}},
      {"level 255, 0 stops", 255, {1, 0}, false, {1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<BYTE> bits = c.before;
    SURFOBJ s = SurfaceOver(bits, static_cast<LONG>(bits.size()), 1, static_cast<LONG>(bits.size()), BMF_8BPP);
    EXPECT_EQ(DarkenLightImage8(&s, c.level), c.changed);
    EXPECT_EQ(bits, c.after);
  }
}

TEST(LightImage8, RowsAreTakenAtTheStrideAndBadGeometryIsRefused) {
  // Three pixels a row, four bytes apart: the padding byte 0 is no pixel.
  for (LONG stride : {4, -4}) {
    SCOPED_TRACE(stride);
    std::vector<BYTE> bits = {240, 255, 250, 0, 236, 236, 255, 0};
    SURFOBJ s = SurfaceOver(bits, 3, 2, stride, BMF_8BPP);
    EXPECT_TRUE(DarkenLightImage8(&s, 20));
    EXPECT_EQ(bits, (std::vector<BYTE>{235, 255, 235, 0, 235, 235, 255, 0}));
  }
  std::vector<BYTE> shortBits(6, 240);
  SURFOBJ s = SurfaceOver(shortBits, 3, 2, 4, BMF_8BPP);  // the second row runs past the bits
  EXPECT_FALSE(DarkenLightImage8(&s, 20));
  EXPECT_EQ(shortBits, std::vector<BYTE>(6, 240));
  EXPECT_FALSE(DarkenLightImage8(nullptr, 20));
}

// ---- the setting on a real queue ----

constexpr const char16_t* kDriver = u"TOV Light Images";
constexpr const char16_t* kQueue = u"Light images";
constexpr const char16_t* kOptItems = u"DMCDriverData\\Printing\\OptItems";

class LightImageSetting : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(queue_.Install(tovtest::QueueSetup()
                                   .User(tovtest::kAdminUser)
                                   .Package(rendertest::CardCyclePackage(kDriver))
                                   .Queue(kQueue)
                                   .Port(u"LPT1:")));
    printer = queue_.printer();
  }

  void SetItem(const char16_t* name, const char16_t* text) {
    if (!text) {
      DeletePrinterDataExW(printer, kOptItems, name);
      return;
    }
    const std::u16string value = text;
    ASSERT_EQ(SetPrinterDataExW(printer, kOptItems, name, REG_SZ,
                                reinterpret_cast<LPBYTE>(const_cast<char16_t*>(value.c_str())),
                                static_cast<DWORD>((value.size() + 1) * sizeof(char16_t))),
              ERROR_SUCCESS);
  }

  tovtest::TempRoot root;
  tovtest::TestQueue queue_;
  HANDLE printer = nullptr;  // the queue's handle, owned by `queue_`
};

TEST_F(LightImageSetting, TheQueuesItemsTurnItOnWithTheirLevel) {
  struct Case {
    const char16_t* enhance;  // null: the item is missing
    const char16_t* level;
    bool on;
    BYTE value;
  };
  const Case cases[] = {
      {u"Enabled", u"20", true, 20},
      {u"enabled", u"15", true, 15},
      {u"ENABLED", u"300", true, 44},  // the level keeps its low 8 bits
      {u"Disabled", u"20", false, 0},
      {u"Enabled ", u"20", false, 0},
      {nullptr, u"20", false, 0},
      {u"Enabled", nullptr, false, 0},
      {u"Enabled", u"dark", false, 0},
      {u"Enabled", u"", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.enhance ? "set" : "missing") << " / " << (c.level ? "set" : "missing"));
    SetItem(u"ImageEnhancementForLightImages", c.enhance);
    SetItem(u"SetDarknessLevel", c.level);
    BYTE level = 0xEE;
    EXPECT_EQ(ReadLightImageSettings(printer, &level), c.on);
    if (c.on) {
      EXPECT_EQ(level, c.value);
    }
    RenderPDEV pdev;
    pdev.lightImageEnhance = 7;
    pdev.darknessLevel = 7;
    ReadLightImageSettingsIntoPdev(printer, &pdev);
    EXPECT_EQ(pdev.lightImageEnhance, c.on ? 1 : 0);
    EXPECT_EQ(pdev.darknessLevel, c.value);
  }
  EXPECT_FALSE(ReadLightImageSettings(nullptr, nullptr));
}

TEST_F(LightImageSetting, EachDocumentStartReadsItAgain) {
  std::vector<BYTE> devmode(sizeof(DEVMODEW), 0);
  DEVMODEW dm;
  std::memset(&dm, 0, sizeof dm);
  dm.dmSpecVersion = DM_SPECVERSION;
  dm.dmSize = sizeof(DEVMODEW);
  dm.dmFields = DM_ORIENTATION;
  dm.dmOrientation = DMORIENT_PORTRAIT;
  std::memcpy(devmode.data(), &dm, sizeof dm);
  platform::UnidrvDeviceOptions options;
  options.printerName = kQueue;
  options.devmode = devmode;

  struct Case {
    const char16_t* enhance;
    const char16_t* level;
    BYTE on, value;
  };
  const Case cases[] = {{u"Enabled", u"15", 1, 15}, {u"Disabled", u"15", 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    SetItem(u"ImageEnhancementForLightImages", c.enhance);
    SetItem(u"SetDarknessLevel", c.level);
    DWORD error = 0;
    auto device = platform::UnidrvDevice::Open(options, &error);
    ASSERT_TRUE(device) << error;
    ASSERT_TRUE(device->HasPlugin());
    auto* pdev = static_cast<RenderPDEV*>(device->DevObj()->pdevOEM);
    ASSERT_NE(pdev, nullptr);
    EXPECT_EQ(pdev->lightImageEnhance, 0);
    ASSERT_TRUE(device->StartDoc(u"Light"));
    EXPECT_EQ(pdev->lightImageEnhance, c.on);
    EXPECT_EQ(pdev->darknessLevel, c.value);
    ASSERT_TRUE(device->StartPage());
    ASSERT_TRUE(device->SendPage());
    ASSERT_TRUE(device->EndDoc(false));
  }
}

}  // namespace

}  // namespace light_image_test
