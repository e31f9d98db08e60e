// Text in the ANSI code page on a printer DC: TextOutA's characters, the
// character set of a code page, the printer's desktop size, the machine's
// fixed-pitch face for a fixed-pitch font without a face, and the trace of
// a printer DC's pages and text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi_trace.h"
#include "platform/spooler_admin.h"
#include "platform/text.h"
#include "test_queue.h"
#include "win32/gdi.h"
#include "win32/registry.h"

namespace {

// Each row is checked in three directions: code page to character set, character set back to code
// page, and the signature filled in by the first call back to the code page. A wrong entry in one
// direction therefore can't hide behind a right one in another.
TEST(GdiCharset, CodePagesCharacterSetsAndSignaturesTranslate) {
  struct Case {
    UINT codePage, charset;
  } cases[] = {{1252, ANSI_CHARSET},   {932, SHIFTJIS_CHARSET}, {936, GB2312_CHARSET}, {949, HANGUL_CHARSET},
               {950, CHINESEBIG5_CHARSET}, {1251, RUSSIAN_CHARSET}, {1250, EASTEUROPE_CHARSET}, {874, THAI_CHARSET}};
  for (const Case& c : cases) {
    CHARSETINFO ci{};
    // With TCI_SRCCODEPAGE and TCI_SRCCHARSET the number itself travels in the pointer argument,
    // hence the cast of an integer; TCI_SRCFONTSIG takes a real pointer to the signature's words.
    ASSERT_TRUE(TranslateCharsetInfo(reinterpret_cast<DWORD*>(uintptr_t(c.codePage)), &ci, TCI_SRCCODEPAGE))
        << c.codePage;
    EXPECT_EQ(ci.ciCharset, c.charset);
    EXPECT_EQ(ci.ciACP, c.codePage);
    CHARSETINFO back{};
    ASSERT_TRUE(TranslateCharsetInfo(reinterpret_cast<DWORD*>(uintptr_t(c.charset)), &back, TCI_SRCCHARSET));
    EXPECT_EQ(back.ciACP, c.codePage);
    FONTSIGNATURE sig = ci.fs;
    CHARSETINFO bySig{};
    ASSERT_TRUE(TranslateCharsetInfo(reinterpret_cast<DWORD*>(&sig), &bySig, TCI_SRCFONTSIG));
    EXPECT_EQ(bySig.ciACP, c.codePage);
  }
  CHARSETINFO ci{};
  // 437 is an OEM code page with no character set of its own, so the lookup has to fail.
  EXPECT_FALSE(TranslateCharsetInfo(reinterpret_cast<DWORD*>(uintptr_t(437)), &ci, TCI_SRCCODEPAGE));
  // A signature of several code pages names its first.
  FONTSIGNATURE sig{};
  // Bit 17 stands for code page 932 and bit 2 for 1251. The lowest set bit wins, so 1251 is
  // expected although the Japanese bit is set too.
  sig.fsCsb[0] = (1u << 17) | (1u << 2);
  ASSERT_TRUE(TranslateCharsetInfo(reinterpret_cast<DWORD*>(&sig), &ci, TCI_SRCFONTSIG));
  EXPECT_EQ(ci.ciACP, 1251u);
}

class GdiAnsiText : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::DriverPackage card;
    card.name = u"TOV Card Plain";
    card.driverPath = u"unidrv.dll";
    card.configFile = u"unidrvui.dll";
    card.dataFile = u"recdevice.gpd";
    card.sourceFiles = {tovtest::DataFile("gpd/recdevice.gpd")};
    ASSERT_TRUE(queue_.Install(
        tovtest::QueueSetup().User(tovtest::kAdminUser).Package(card).Queue(u"Plain").Port(u"LPT2:").NotOpened()));
  }
  // Runs after a failed ASSERT as well, so neither the trace callback nor the code page 932 set
  // halfway through a test reaches the next one.
  void TearDown() override {
    platform::SetGdiTrace({});
    platform::SetAnsiCodePage(1252);
  }
  // Declared before the queue, so it is constructed first and destroyed last: the queue goes while
  // its root still exists.
  tovtest::TempRoot root_;
  tovtest::TestQueue queue_;
};

TEST_F(GdiAnsiText, AnsiTextOfAFixedPitchFontIsTracedOnThePrinterDc) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\TOV\\Platform\\Fonts", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  std::u16string face = TOV_TEST_FONT_FACE;
  // The size counts bytes and includes the terminating null: two bytes for each UTF-16 unit plus
  // one unit.
  RegSetValueExW(key, u"FixedPitchFace", 0, REG_SZ, reinterpret_cast<const BYTE*>(face.c_str()),
                 DWORD((face.size() + 1) * 2));
  RegCloseKey(key);

  std::vector<platform::GdiTraceEntry> seen;
  platform::SetGdiTrace([&](const platform::GdiTraceEntry& e) { seen.push_back(e); });
  HDC hdc = CreateDCW(u"", u"Plain", u"", nullptr);
  ASSERT_TRUE(hdc);
  EXPECT_EQ(GetDeviceCaps(hdc, DESKTOPHORZRES), GetDeviceCaps(hdc, HORZRES));
  EXPECT_EQ(GetDeviceCaps(hdc, DESKTOPVERTRES), GetDeviceCaps(hdc, VERTRES));
  LOGFONTW lf{};
  // Height and face stay zero, so the pitch is all that selects the face registered above.
  lf.lfWeight = FW_NORMAL;
  lf.lfPitchAndFamily = FIXED_PITCH;
  HFONT font = CreateFontIndirectW(&lf);
  ASSERT_TRUE(font);
  HGDIOBJ old = SelectObject(hdc, font);
  TEXTMETRICW tm{};
  ASSERT_TRUE(GetTextMetricsW(hdc, &tm));
  EXPECT_EQ(tm.tmAveCharWidth, 8);  // the test font at its default height
  EXPECT_EQ(tm.tmHeight, 16);

  DOCINFOW doc{sizeof(DOCINFOW), u"Ansi", nullptr, nullptr, 0};
  ASSERT_GT(StartDocW(hdc, &doc), 0);
  ASSERT_GT(StartPage(hdc), 0);
  // The count is in bytes. In code page 1252 each byte is one character, and 0xE9 becomes U+00E9.
  EXPECT_TRUE(TextOutA(hdc, 5, 7, "caf\xe9", 4));
  platform::SetAnsiCodePage(932);
  // The same DC now reads its bytes as code page 932: the two bytes form one character, U+3042.
  EXPECT_TRUE(TextOutA(hdc, 0, 16, "\x82\xa0", 2));
  // Succeeds but must leave no trace entry, which is why only four entries are expected below:
  // page start, two texts, page end.
  EXPECT_TRUE(TextOutA(hdc, 0, 32, "", 0));  // nothing to draw
  ASSERT_GT(EndPage(hdc), 0);
  ASSERT_GT(EndDoc(hdc), 0);
  SelectObject(hdc, old);
  DeleteObject(font);
  DeleteDC(hdc);

  // The application's DC; the despooler's DC that plays the job back is
  // traced as well.
  std::vector<platform::GdiTraceEntry> all = seen;
  seen.clear();
  // The handle is already deleted here and serves only as a value to compare.
  for (auto& e : all)
    if (e.dc == hdc) seen.push_back(e);
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].kind, platform::GdiTraceEntry::StartPage);
  EXPECT_EQ(seen[1].kind, platform::GdiTraceEntry::Text);
  EXPECT_EQ(seen[1].x, 5);
  EXPECT_EQ(seen[1].y, 7);
  EXPECT_EQ(seen[1].text, u"caf\u00e9");
  EXPECT_EQ(seen[2].text, u"\u3042");
  EXPECT_EQ(seen[3].kind, platform::GdiTraceEntry::EndPage);

  // A memory DC is not traced.
  const size_t before = seen.size();
  // The callback is still installed and appends to the vector just filtered, so a traced memory DC
  // would make it grow.
  HDC memory = CreateCompatibleDC(nullptr);
  TextOutW(memory, 0, 0, u"x", 1);
  DeleteDC(memory);
  platform::SetGdiTrace({});
  EXPECT_EQ(seen.size(), before);
}

}  // namespace
