// Watermark texts: the macros of a template, the built-in macro watermarks in
// the preview record, the default font and the stored "none" names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/environment.h"
#include "foundation/watermark_tokens.h"
#include "test_root.h"
#include "ui/core/base/jx_utility.h"
#include "ui/preview/page_preview.h"
#include "win32/modules.h"
#include "win32/system.h"

namespace {

std::u16string Expand(CJXUtility& page, const std::u16string& text) {
  char16_t out[256] = {};
  page.ExpandWatermarkText(out, text.c_str(), nullptr, 0, 0);
  return out;
}

TEST(WatermarkExpansion, WordsBracketsAndMacros) {
  tovtest::TempRoot root;
  platform::SetUILanguage(1033);
  CJXUtility page;
  std::u16string user;
  ASSERT_TRUE(GetCurrentUserName(user, false));
  char16_t computer[260] = {};
  ASSERT_TRUE(GetComputerNameString(computer, 260));
  struct Case {
    std::u16string text, expanded;
  };
  const std::vector<Case> cases = {
      {u"Draft", u"Draft "},
      {u"Internal    use  only", u"Internal use only "},
      {u"[[Username]]", u"[Username] "},
      {u"[Username]", user + u" "},
      {u"Copy [Unknown] of", u"Copy of "},
      {u"[Page Number] / [Document Name]", u"#PageNumber / %DocumentName "},
      {u"[page number]", u""},
      {u"by [computer NAME]", u"by " + std::u16string(computer) + u" "},
      {u"", u""},
  };
  for (const Case& c : cases) EXPECT_EQ(Expand(page, c.text), c.expanded) << std::string(c.text.begin(), c.text.end());
  // The date and time macro gives today's date with its time.
  const std::u16string dated = Expand(page, u"[Date and Time]");
  EXPECT_GT(dated.size(), 10u);
  EXPECT_EQ(dated.back(), u' ');
  // A long template is cut at 254 characters.
  std::u16string many;
  for (int i = 0; i < 100; ++i) many += u"word ";
  EXPECT_EQ(Expand(page, many).size(), 254u);
}

TEST(NoneWatermark, TheStoredFormsAsExactCodePoints) {
  const std::vector<std::vector<char16_t>> expected = {
      {0x20, 0x5B, 'n', 'o', 'n', 'e', 0x5D},
      {0x5B, 0xC8, 0xE1, 0xC7, 0x5D},
      {0x20, 0x5B, 0x17E, 0xE1, 0x64, 0x6E, 0xFD, 0x5D},
      {0x20, 0x5B, 0xCE, 0xDE, 0x5D},
      {0x20, 0x5B, 0xB5, 0x4C, 0x5D},
      {0x20, 0x5B, 'i', 'n', 'g', 'e', 'n', 0x5D},
      {0x20, 0x5B, 'k', 'e', 'i', 'n', 0x5D},
      {0x20, 0x5B, 'n', 'i', 'n', 'g', 'u', 'n', 'a', 0x5D},
      {0x20, 0x5B, 'a', 'u', 'c', 'u', 'n', 0x5D},
      {0x20, 0x5B, 0xEC, 0xEC, 0xE0, 0x5D},
      {0x20, 0x5B, 'n', 'e', 's', 's', 'u', 'n', 'o', 0x5D},
      {0x20, 0x5B, 0x201A, 0xC8, 0x201A, 0xB5, 0x5D},
      {0x20, 0x5B, 0xBE, 0xF8, 0xC0, 0xBD, 0x5D},
      {0x20, 0x5B, 'n', 'i', 'n', 'c', 's', 0x5D},
      {0x20, 0x5B, 'g', 'e', 'e', 'n', 0x5D},
      {0x20, 0x5B, 'i', 'n', 'g', 'e', 'n', 0x5D},
      {0x20, 0x5B, 'b', 'r', 'a', 'k', 0x5D},
      {0x20, 0x5B, 'n', 'e', 'n', 'h', 'u', 'm', 0x5D},
      {0x20, 0x5B, 0xED, 0xE5, 0xF2, 0x5D},
      {0x20, 0x5B, 0x65, 0x69, 0x20, 0x6D, 0x69, 0x74, 0xE4, 0xE4, 0x6E, 0x5D},
      {0x20, 0x5B, 'i', 'n', 'g', 'e', 'n', 0x5D},
      {0x20, 0x5B, 0xE4, 0xC1, 0xE8, 0xC1, 0xD5, 0x5D},
      {0x20, 0x5B, 'y', 'o', 'k', 0x5D},
      {0x20, 0x5B, 0xEA, 0xE1, 0xEC, 0xDF, 0xE1, 0x5D},
      {0x20, 0x5B, 0x17E, 0x69, 0x61, 0x64, 0x6E, 0x79, 0x5D},
      {0x20, 0x5B, 'b', 'a', 't', ' ', 'e', 'r', 'e', ' ', 'e', 'z', 0x5D},
  };
  ASSERT_EQ(expected.size(), 26u);
  for (size_t i = 0; i < 26; ++i)
    EXPECT_EQ(std::u16string(kNoneWatermarkNames[i]), std::u16string(expected[i].begin(), expected[i].end())) << i;
}

struct StringModulePage : ::testing::Test {
  void SetUp() override {
    platform::SetUILanguage(1033);
    ResetStringUILanguage();
    module = LoadLibraryExW(u"tovsib01.dll", nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(module, nullptr);
    page.SetResourceModule(module);
  }
  void TearDown() override {
    page.SetResourceModule(nullptr);
    FreeLibrary(module);
    platform::SetUILanguage(1033);
    ResetStringUILanguage();
  }
  tovtest::TempRoot root;
  HMODULE module = nullptr;
  CJXUtility page;
  JXPrivateDevMode block;
};

TEST_F(StringModulePage, StoredNoneNamesBecomeThisLanguagesName) {
  WatermarkSettings wm = WatermarkSettings::OfSettingsBlock(block.View());
  for (const char16_t* stored : {kNoneWatermarkNames[12], kNoneWatermarkNames[1], u" [KEIN]"}) {
    wm.SetText(WatermarkField::Name, stored);
    wm.SetText(WatermarkField::Text, u"old");
    EXPECT_TRUE(page.GetNoneTexts(block.View()));
    EXPECT_EQ(wm.Text(WatermarkField::Name), u" [none]");
    EXPECT_EQ(wm.Text(WatermarkField::Text), u" [none]");
  }
  wm.SetText(WatermarkField::Name, u"Draft");
  EXPECT_FALSE(page.GetNoneTexts(block.View()));
  EXPECT_EQ(wm.Text(WatermarkField::Name), u"Draft");
  // Without the string the block keeps what it has.
  CJXUtility bare;
  wm.SetText(WatermarkField::Name, kNoneWatermarkNames[6]);
  EXPECT_FALSE(bare.GetNoneTexts(block.View()));
  EXPECT_EQ(wm.Text(WatermarkField::Name), u" [kein]");
}

TEST_F(StringModulePage, ReservedNamesInAnyLanguage) {
  EXPECT_TRUE(page.IsReservedWatermarkName(u"New", module));
  EXPECT_FALSE(page.IsReservedWatermarkName(u"new", module)) << "the new-watermark name is exact";
  EXPECT_TRUE(page.IsReservedWatermarkName(u" [KEIN]", module));
  EXPECT_TRUE(page.IsReservedWatermarkName(u" [none]", module));
  EXPECT_FALSE(page.IsReservedWatermarkName(u"Draft", module));
}

TEST_F(StringModulePage, PreviewFormOfTheBuiltInMacroWatermarks) {
  PrinterQueueInfo queue;
  queue.paperCount = 1;
  queue.paperNumbers = new WORD[1]{DMPAPER_LETTER};
  queue.paperSizes = new POINT[1]{{2159, 2794}};
  DEVMODEW dm{};
  dm.dmPaperSize = DMPAPER_LETTER;
  OEMUIPSPARAM param{};
  param.pPublicDM = &dm;
  page.SetPageParam(&param);
  WatermarkSettings wm = WatermarkSettings::OfSettingsBlock(block.View());
  struct Case {
    const char16_t* name;
    DWORD image;
    int kind;
    const char16_t* text;  // null: unchecked
  };
  const Case cases[] = {{u"Date and Time", 0, 4, nullptr},
                        {u"Document Name", 0, 5, u"%DocumentName"},
                        {u"Page Number", 0, 6, u"#PageNumber"},
                        {u"Logo", 1, 7, u"stored"},
                        {u"Draft", 0, -1, u"stored"}};
  for (const Case& c : cases) {
    wm.SetText(WatermarkField::Name, c.name);
    wm.SetText(WatermarkField::Text, u"stored");
    wm.SetValue(WatermarkField::ImageFlag, c.image);
    wm.SetValue(WatermarkField::AngleKind, 0);
    wm.SetValue(WatermarkField::Angle, 17);
    wm.SetValue(WatermarkField::FontSize, 48);
    PreviewSettings form;
    page.PrepareWatermarkForPreview(&form, &queue, &wm, PaperLayoutFacts{});
    EXPECT_EQ(form.textKind, c.kind) << std::string(c.name, c.name + 4);
    if (c.text) {
      EXPECT_EQ(std::u16string(form.watermarkText), c.text);
    }
    EXPECT_EQ(form.textLength, int(std::u16string(form.watermarkText).size()));
    EXPECT_EQ(form.angle, 52) << "along the letter page's diagonal";
    EXPECT_EQ(form.watermarkSize, 48);
    EXPECT_EQ(form.isImage, int(c.image));
  }
  // A dynamic watermark shows its expanded template.
  wm.SetText(WatermarkField::Name, u"Mine");
  wm.SetValue(WatermarkField::Dynamic, 1);
  wm.SetValue(WatermarkField::AngleKind, 1);
  wm.SetText(WatermarkField::Template, u"Copy  [Page Number]");
  PreviewSettings form;
  page.PrepareWatermarkForPreview(&form, &queue, &wm, PaperLayoutFacts{});
  EXPECT_EQ(std::u16string(form.watermarkText), u"Copy #PageNumber ");
  EXPECT_EQ(wm.Text(WatermarkField::Text), u"Copy #PageNumber ");
  EXPECT_EQ(std::u16string(form.formatText), u"Copy  [Page Number]");
  EXPECT_EQ(form.anchor, 1);
  EXPECT_EQ(form.angle, 17);
}

TEST_F(StringModulePage, DefaultWatermarkFontByUserLanguage) {
  struct Case {
    LANGID language;
    const char16_t* face;
  };
  for (Case c : {Case{0x0411, u"MS UI Gothic"}, Case{0x041E, u"Segoe Print"}, Case{0x0409, u"Arial"},
                 Case{0x0407, u"Arial"}}) {
    platform::SetUILanguage(c.language);
    char16_t face[255] = {};
    page.GetWatermarkFontName(face);
    EXPECT_EQ(std::u16string(face), c.face) << c.language;
  }
  platform::SetUILanguage(0x0412);
  char16_t face[255] = {};
  page.GetWatermarkFontName(face);
  EXPECT_NE(face[0], 0) << "the message font's face";
}

}  // namespace
