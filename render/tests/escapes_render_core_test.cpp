// Escapes sent to a job's device context reach the render plug-in through
// the render core and are answered from the job's PDEV.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/identity.h"
#include "platform/spooler_admin.h"
#include "platform/unidrv_host.h"
#include "render/job/escapes.h"
#include "render/job/render_pdev.h"
#include "card_cycle_package.h"
#include "job_reader.h"
#include "render/overlays/tab_sheet.h"
#include "test_queue.h"
#include "win32/gdi.h"
#include "win32/spooler.h"

namespace escapes_render_core_test {

namespace {

void Put32(std::vector<BYTE>& b, size_t at, DWORD v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<BYTE>(v >> (8 * i));
}
DWORD Get32(const std::vector<BYTE>& b, size_t at) {
  return static_cast<DWORD>(b[at]) | (static_cast<DWORD>(b[at + 1]) << 8) | (static_cast<DWORD>(b[at + 2]) << 16) |
         (static_cast<DWORD>(b[at + 3]) << 24);
}

class Escapes : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(queue_.Install(tovtest::QueueSetup()
                                   .User(tovtest::kAdminUser)
                                   .Package(rendertest::CardCyclePackage(u"TOV Card Cycle"))
                                   .Queue(u"Cards")
                                   .Port(u"LPT1:")
                                   .NotOpened()));
    platform::UnidrvDeviceOptions options;
    options.printerName = u"Cards";
    DWORD error = 0;
    device = platform::UnidrvDevice::Open(options, &error);
    ASSERT_TRUE(device) << error;
    pdev = static_cast<RenderPDEV*>(device->DevObj()->pdevOEM);
    ASSERT_NE(pdev, nullptr);
    ASSERT_NE(pdev->settings, nullptr);
    ASSERT_TRUE(device->StartDoc(u"Escapes"));
  }
  void TearDown() override {
    if (device) device->EndDoc(true);
  }

  ULONG Send(ULONG code, std::vector<BYTE>* in, std::vector<BYTE>* out) {
    return device->Escape(code, in && !in->empty() ? in->data() : nullptr, in ? static_cast<ULONG>(in->size()) : 0,
                          out && !out->empty() ? out->data() : nullptr, out ? static_cast<ULONG>(out->size()) : 0);
  }

  tovtest::TempRoot root;
  tovtest::TestQueue queue_;
  std::unique_ptr<platform::UnidrvDevice> device;
  RenderPDEV* pdev = nullptr;
};

TEST_F(Escapes, StandardEscapesWithoutPassThrough) {
  ASSERT_FALSE(pdev->pclXlPassThrough);
  std::vector<BYTE> asked(4);
  Put32(asked, 0, PASSTHROUGH);
  EXPECT_EQ(Send(QUERYESCSUPPORT, &asked, nullptr), 0u);
  // Other codes are the core's to answer: it knows the query itself.
  Put32(asked, 0, QUERYESCSUPPORT);
  EXPECT_EQ(Send(QUERYESCSUPPORT, &asked, nullptr), 1u);
  EXPECT_EQ(Send(QUERYESCSUPPORT, nullptr, nullptr), 1u);

  std::vector<BYTE> small(6, 'x'), exact(7, 'x');
  EXPECT_EQ(Send(GETTECHNOLOGY, nullptr, &small), 0u);
  EXPECT_EQ(small, std::vector<BYTE>(6, 'x'));
  EXPECT_EQ(Send(GETTECHNOLOGY, nullptr, &exact), 1u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(exact.data())), "PCL XL");

  // The application's raw bytes are dropped: nothing reaches the job.
  std::vector<BYTE> raw = {3, 0, 'A', 'B', 'C'};
  const DWORD job = device->JobId();
  EXPECT_EQ(Send(PASSTHROUGH, &raw, nullptr), 1u);
  ASSERT_TRUE(device->StartPage());
  ASSERT_TRUE(device->SendPage());
  ASSERT_TRUE(device->EndDoc(false));
  device.reset();
  const std::string output = queue_.PortOutput(job);
  EXPECT_FALSE(output.empty());
  EXPECT_EQ(output.find("ABC"), std::string::npos);
}

TEST_F(Escapes, PageRecordsAreCheckedForSizeAndReachThePdev) {
  pdev->printableWidth = 380;
  pdev->printableHeight = 280;
  pdev->marginX = 10;
  pdev->marginY = 11;
  pdev->physOffsetX = 12;
  pdev->physOffsetY = 13;
  std::vector<BYTE> geometry(kPageGeometrySize, 0xEE), tooSmall(8, 0xEE);
  EXPECT_EQ(Send(JX_ESC_GET_PAGE_GEOMETRY, nullptr, &tooSmall), 0u);
  EXPECT_EQ(tooSmall, std::vector<BYTE>(8, 0xEE));
  ASSERT_EQ(Send(JX_ESC_GET_PAGE_GEOMETRY, nullptr, &geometry), 1u);
  const DWORD expected[6] = {380, 280, 10, 11, 12, 13};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Get32(geometry, 4 * i), expected[i]) << i;
  EXPECT_EQ(geometry[24], 0xEE);  // the rest of the block is not written

  // The page value takes exactly four bytes.
  std::vector<BYTE> value(4), five(5);
  Put32(value, 0, 0x1E);
  Put32(five, 0, 7);
  EXPECT_EQ(Send(JX_ESC_SET_PAGE_VALUE, &five, nullptr), 1u);
  EXPECT_EQ(pdev->pageValue, 0u);
  EXPECT_EQ(Send(JX_ESC_SET_PAGE_VALUE, &value, nullptr), 1u);
  EXPECT_EQ(pdev->pageValue, 0x1Eu);

  // The copy count sits at offset 20 of its block.
  std::vector<BYTE> copies(kCopyCountBlockSize);
  Put32(copies, 20, 4);
  EXPECT_EQ(Send(JX_ESC_SET_COPY_COUNT, &copies, nullptr), 1u);
  EXPECT_EQ(pdev->copyCount, 4u);

  // The tab text's print switch comes only from offset 156.
  std::vector<BYTE> tab(kTabTextRecordSize);
  Put32(tab, 0, 9);
  Put32(tab, 156, 1);
  EXPECT_EQ(Send(JX_ESC_SET_TAB_TEXT, &tab, nullptr), 1u);
  EXPECT_EQ(pdev->tabTextRecord.tabIndex, 9u);
  EXPECT_EQ(pdev->tabTextRecord.printSwitch, 1u);
}

TEST_F(Escapes, TheWatermarkStateRoundTripsAndWrongSizesAreIgnored) {
  std::vector<BYTE> block(kImageWatermarkBlockSize);
  Put32(block, 544, 5);        // wmSheetState[0]
  Put32(block, 564, 6);        // wmSheetState[5]
  Put32(block, 588, 7);        // wmSheetState[11]
  Put32(block, 596, 1);        // wmFlag
  Put32(block, 604, 3);        // first sub-page's number
  Put32(block, 604 + 4, 100);  // its first area value
  ASSERT_EQ(Send(JX_ESC_SET_IMAGE_WATERMARK, &block, nullptr), 1u);
  EXPECT_EQ(pdev->wmFlag, 1u);
  EXPECT_EQ(pdev->wmSheetState[0], 5u);
  EXPECT_EQ(pdev->subPages[0].pageNumber, 3u);

  std::vector<BYTE> shortBlock(1000, 0xAB);
  EXPECT_EQ(Send(JX_ESC_GET_IMAGE_WATERMARK, &shortBlock, nullptr), 1u);
  EXPECT_EQ(shortBlock, std::vector<BYTE>(1000, 0xAB));

  // The block is filled in place; the core hands its escapes a copy of the
  // input, so the plug-in's answer is asked for on the job's surface itself.
  std::vector<BYTE> read(kImageWatermarkBlockSize, 0);
  ASSERT_EQ(RenderEscape(device->Surface(), JX_ESC_GET_IMAGE_WATERMARK, kImageWatermarkBlockSize, read.data(), 0,
                         nullptr),
            1u);
  EXPECT_EQ(Get32(read, 544), 5u);
  EXPECT_EQ(Get32(read, 564), 6u);
  EXPECT_EQ(Get32(read, 588), 7u);
  EXPECT_EQ(Get32(read, 596), 1u);
  EXPECT_EQ(Get32(read, 604), 3u);
  EXPECT_EQ(Get32(read, 608), 100u);
  EXPECT_EQ(Get32(read, 528), 1u);  // one page a sheet
}

TEST_F(Escapes, ProcessorCopiesLeaveOneCopyToTheDevice) {
  std::vector<BYTE> none;
  ASSERT_EQ(Send(JX_ESC_PROCESSOR_COPIES, &none, nullptr), 1u);
  DWORD flags = 0;
  std::memcpy(&flags, pdev->settings + 5848, 4);
  EXPECT_NE(flags & 0x20, 0u);
  EXPECT_EQ(pdev->settings[54] | (pdev->settings[55] << 8), 1);
  EXPECT_EQ(device->DevObj()->pPublicDM->dmCopies, 1);
}

TEST_F(Escapes, ATabRecordPrintsItsTextAtThePageEndAndFourUpFillsTheWatermarkBlock) {
  // The job's tab settings: a landscape tab set of 12-point text read along
  // the tab, four pages a sheet.
  JXBlock settings(pdev->settings, kExpandedSettingsSize);
  settings.SetU16(TabSettingsOffset::Orientation, 2);
  settings.SetU32(TabSettingsOffset::TextRotation, 1);
  settings.SetU32(TabSettingsOffset::FontSize, 12);
  settings.SetText(TabSettingsOffset::FontName, 256, u"DejaVu Sans");
  settings.SetU32(2980, 3);  // four pages a sheet
  const DWORD job = device->JobId();

  ASSERT_TRUE(device->StartPage());
  std::vector<BYTE> tab(kTabTextRecordSize, 0);
  Put32(tab, 0, 2);
  const std::u16string text = u"Tab";
  for (size_t i = 0; i < text.size(); ++i) tab[4 + 2 * i] = static_cast<BYTE>(text[i]);
  tab[144] = 1016 & 0xFF, tab[145] = 1016 >> 8;  // the card's 4 inches carry the tabs
  tab[146] = 762 & 0xFF, tab[147] = 762 >> 8;
  Put32(tab, 148, 4);
  Put32(tab, 156, 1);
  ASSERT_EQ(Send(JX_ESC_SET_TAB_TEXT, &tab, nullptr), 1u);
  EXPECT_EQ(std::u16string(pdev->tabTextRecord.text), u"Tab");

  // Four sub-page records come back, one for each page of the sheet.
  std::vector<BYTE> block(kImageWatermarkBlockSize, 0xEE);
  ASSERT_EQ(RenderEscape(device->Surface(), JX_ESC_GET_IMAGE_WATERMARK, kImageWatermarkBlockSize, block.data(), 0,
                         nullptr),
            1u);
  EXPECT_EQ(Get32(block, 528), 4u);
  EXPECT_EQ(Get32(block, 604 + 28 * 3), 0u);          // the fourth record is written
  EXPECT_EQ(Get32(block, 604 + 28 * 4), 0xEEEEEEEEu);  // a fifth is not
  ASSERT_TRUE(device->SendPage());
  // The text went with its page: the next page has no tab.
  EXPECT_EQ(pdev->tabTextRecord.printSwitch, 0u);
  EXPECT_EQ(pdev->tabTextRecord.text[0], 0);
  ASSERT_TRUE(device->StartPage());
  ASSERT_TRUE(device->SendPage());
  ASSERT_TRUE(device->EndDoc(false));
  device.reset();

  std::string error;
  auto stream = tovtest::ParseJobPclxl(queue_.PortOutput(job), &error);
  ASSERT_TRUE(stream) << error;
  const auto& ops = stream->operators;
  auto name = [](const pclxltest::Operator& op) {
    std::string n;
    if (const auto* a = op.Find(0xA8))
      for (int64_t c : a->value.ints) n += static_cast<char>(c);
    return n;
  };
  int headers = 0, texts = 0, removes = 0, pageOfText = -1, page = 0;
  std::vector<int64_t> codes;
  for (const auto& op : ops) {
    if (op.id == 0x44) ++page;  // EndPage
    if (op.id == 0x4F && name(op) == "DejaVu SansJX_TabText") ++headers;  // BeginFontHeader
    if (op.id == 0x55 && name(op) == "DejaVu SansJX_TabText") ++removes;  // RemoveFont
    if (op.id == 0xA8 && op.Find(0xAB)) {                               // Text
      ++texts;
      codes = op.Find(0xAB)->value.ints;
      pageOfText = page;
    }
  }
  EXPECT_EQ(headers, 1);
  EXPECT_EQ(removes, 1);
  EXPECT_EQ(texts, 1);
  EXPECT_EQ(pageOfText, 0);
  EXPECT_EQ(codes.size(), 3u);  // 'T', 'a', 'b' in the font's glyph numbers
}

}  // namespace

}  // namespace escapes_render_core_test
