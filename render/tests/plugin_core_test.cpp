// The render plug-in loaded by the platform's render core for a queue of the
// driver: its class, hooks and PDEV as the core uses them through a job.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "page_raster_support.h"
#include "pclxl_reader.h"
#include "platform/identity.h"
#include "platform/spooler_admin.h"
#include "platform/unidrv_host.h"
#include "render/job/render_pdev.h"
#include "test_queue.h"
#include "win32/spooler.h"

namespace {

constexpr const char16_t* kDriver = u"TOV Card Render";

class PluginUnderCore : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::DriverPackage package = tovtest::DataPackage(kDriver, "plugin_card.gpd", {"plugin_card.ini"});
    package.driverPath = u"unidrv.dll";
    package.configFile = u"unidrvui.dll";
    package.dependentFiles = {u"plugin_card.ini", u"tovrender.dll"};
    ASSERT_TRUE(queue_.Install(
        tovtest::QueueSetup().User(tovtest::kAdminUser).Package(package).Queue(u"Card").Port(u"LPT1:").NotOpened()));
  }

  tovtest::TempRoot root;
  tovtest::TestQueue queue_;
};

TEST_F(PluginUnderCore, AJobRunsThroughThePlugInsHooks) {
  platform::UnidrvDeviceOptions options;
  options.printerName = u"Card";
  DWORD error = 0;
  auto device = platform::UnidrvDevice::Open(options, &error);
  ASSERT_TRUE(device) << error;
  ASSERT_TRUE(device->HasPlugin());

  // The PDEV was built from the queue's default settings and the GPD.
  auto* pdev = static_cast<RenderPDEV*>(device->DevObj()->pdevOEM);
  ASSERT_NE(pdev, nullptr);
  EXPECT_EQ(pdev->signature, kRenderPdevSignature);
  EXPECT_NE(pdev->settings, nullptr);
  EXPECT_EQ(pdev->jpegMode, 3u);
  EXPECT_EQ(pdev->resolution, 100u);
  EXPECT_EQ(device->DevInfo().flGraphicsCaps & (GCAPS_BEZIERS | GCAPS_GEOMETRICWIDE | GCAPS_ALTERNATEFILL),
            static_cast<ULONG>(GCAPS_GEOMETRICWIDE | GCAPS_ALTERNATEFILL));
  // The core offered its own entries for the hooked page calls.
  EXPECT_NE(pdev->unidrvEntry[kHookStartPage], nullptr);
  EXPECT_NE(pdev->unidrvEntry[kHookSendPage], nullptr);

  ASSERT_TRUE(device->StartDoc(u"Report"));
  const DWORD job = device->JobId();
  ASSERT_TRUE(device->StartPage());
  EXPECT_TRUE(device->Paint(RECTL{10, 20, 30, 40}, RGB(255, 0, 0)));
  ASSERT_TRUE(device->SendPage());
  ASSERT_TRUE(device->EndDoc(false));
  device.reset();

  // The page left through the plug-in's WritePrinter as its own PCL XL
  // raster, not as the core's PNG: the red square prints where it was
  // drawn (the card is 400 x 300 pixels at 100 dpi, six units a pixel).
  const std::string output = queue_.PortOutput(job);
  ASSERT_FALSE(output.empty());
  EXPECT_EQ(output.find("\x89PNG\r\n\x1a\n"), std::string::npos);
  EXPECT_EQ(output.back(), '\x44');
  std::string why;
  // This card's job is the page stream alone, without the job's PJL.
  const size_t header = output.find(") HP-PCL XL");
  const size_t from = header == std::string::npos ? 0 : output.find('\n', header) + 1;
  auto stream = pclxltest::Parse(std::vector<uint8_t>(output.begin() + static_cast<long>(from), output.end()), &why);
  ASSERT_TRUE(stream) << why;
  const auto sheets = rendertest::PageSheets(*stream, 400, 300, 6);
  ASSERT_EQ(sheets.size(), 1u);
  EXPECT_EQ(sheets[0].At(20, 30), 0xFF0000);
  EXPECT_EQ(sheets[0].At(9, 30), 0xFFFFFF);
  EXPECT_EQ(sheets[0].At(30, 30), 0xFFFFFF);
}

}  // namespace
