// The GPD predicates, poster and stapling answers, output-bin face
// orientation, added-paper categories and the owner-drawn feature combo
// items (the warning icon only for a constrained option, never on the
// paper source, and no item one past the last option).
#include <gtest/gtest.h>

#include <optional>

#include "core_sheet_fixture.h"
#include "ui/features/settings_fields.h"

namespace {

using enginetest::BareSheetTest;
using enginetest::CoreSheetTest;
using enginetest::Page;

TEST_F(CoreSheetTest, OnOffPredicatesReadTheirSwitches) {
  OnSheet([&] {
    EXPECT_EQ(engine_->IsBookletSupported(), 1) << "FALSE";
    sheet_->Select("JXNBooklet", "TRUE");
    EXPECT_EQ(engine_->IsBookletSupported(), 0);
    EXPECT_EQ(engine_->IsWatermarkSupported(), 1) << "missing";
    EXPECT_EQ(engine_->IsDifferentFirstPageSupported(), 1) << "missing";
    EXPECT_EQ(engine_->IsMediaTypeTreeviewPopupEnabled(), 1);
    sheet_->Select("JXMediaTypeTreeviewPopup", "FALSE");
    EXPECT_EQ(engine_->IsMediaTypeTreeviewPopupEnabled(), 0);
    EXPECT_EQ(engine_->HasRotate180Feature(), 0);
    EXPECT_EQ(engine_->HasTintoraFeature(), 0);
    EXPECT_EQ(engine_->GetEconomodeState(), 2);
    sheet_->Select("Economode", "On");
    EXPECT_EQ(engine_->GetEconomodeState(), 3);
  });
}

TEST_F(BareSheetTest, AMissingEconomodeFeatureAnswersOne) {
  OnSheet([&] { EXPECT_EQ(engine_->GetEconomodeState(), 1); });
}

TEST_F(CoreSheetTest, PosterPrintingNeedsTheDriversOwnEmfPath) {
  OnSheet([&] {
    EXPECT_EQ(engine_->IsPosterPrintingAvailable(), 0) << "spool path not yet EMF through the driver";
    engine_->workingSettings().View().SetU32(36, 3);
    EXPECT_EQ(engine_->IsPosterPrintingAvailable(), 1);
    int32_t code = -1;
    EXPECT_EQ(engine_->GetPosterPrintingSelection(&code), 0) << "poster printing off";
    sheet_->Select("JXPosterPrinting", "TRUE");
    sheet_->Select("JXPosterPrintingOption", "P4");
    ASSERT_EQ(engine_->GetPosterPrintingSelection(&code), 1);
    EXPECT_EQ(code, 2);
    sheet_->Select("JXPosterPrintingOption", "P6");
    ASSERT_EQ(engine_->GetPosterPrintingSelection(&code), 1);
    EXPECT_EQ(code, 0) << "indexes above 3 give 0";
  });
}

// An engine whose finishing answers the test decides.
class AccessoryEngine : public CJXTreeView {
 public:
  int32_t GetOutputAccessoryType() override { return code; }
  bool HasStandardStaplingAccessory() override { return standard; }
  bool HasVerodStaplingAccessory() override { return verod; }
  int32_t code = -1;
  bool standard = false, verod = false;
};

TEST_F(CoreSheetTest, StaplingSupportByClassAndAccessory) {
  OnSheet([&] {
    AccessoryEngine engine;
    engine.SetCoreHelper(helper_.get());
    struct {
      const char* cls;
      int32_t code;
      bool standard, verod;
      int32_t supported;
    } cases[] = {
        {"Standard", 13, false, false, 1}, {"Standard", 4, false, false, 0}, {"Standard", 4, true, false, 1},
        {"VEROD", 13, false, false, 0},    {"VEROD", -1, false, true, 1},    {"DEDEV", -1, true, true, 0},
        {"ZozuvIZU", 0, false, false, 1},
    };
    for (const auto& c : cases) {
      sheet_->Select("ProductClass", c.cls);
      engine.ReleaseProductClass();
      engine.code = c.code;
      engine.standard = c.standard;
      engine.verod = c.verod;
      EXPECT_EQ(engine.IsStaplingSupported(), c.supported) << c.cls << " " << c.code;
    }
  });
}

// The face look-ups keep the bin's face in a field of its own: the page
// order the Advanced page stored (3008, which the job's reverse-order base
// takes) is the same whichever page looked at the bin last.
TEST_F(CoreSheetTest, FaceOrientationOfTheSelectedBin) {
  OnSheet([&] {
    JXBlock settings = engine_->workingSettings().View();
    settings.SetU32(treefield::kReversePageOrder, 1);  // back to front, as stored
    sheet_->Select("OutputBin", "Lower");
    engine_->GetOutputBinFaceOrientation();
    EXPECT_EQ(engine_->outputBinFaceUp(), 0) << "without the per-bin flag the first entry decides";
    engine_->SetPerBinOrientation(true);
    engine_->GetOutputBinFaceOrientation();
    EXPECT_EQ(engine_->outputBinFaceUp(), 1);
    EXPECT_EQ(settings.U32(treefield::kBinFaceUp), 1u);
    EXPECT_EQ(settings.U32(treefield::kReversePageOrder), 1u);
    sheet_->Select("OutputBin", "Upper");
    engine_->GetOutputBinFaceOrientation();
    EXPECT_EQ(engine_->outputBinFaceUp(), 0);
    EXPECT_EQ(settings.U32(treefield::kBinFaceUp), 0u);
    EXPECT_EQ(settings.U32(treefield::kReversePageOrder), 1u);
    // Without a print contract the device is not asked, and the flag is cleared.
    settings.SetU32(treefield::kBinFaceUp, 1);
    EXPECT_EQ(engine_->UpdateOutputBinOrientationSupport(), 0);
    EXPECT_EQ(settings.U32(treefield::kBinFaceUp), 0u);
    EXPECT_EQ(settings.U32(treefield::kReversePageOrder), 1u);
  });
}

TEST_F(CoreSheetTest, APrintContractDeviceTellsWhetherTheSelectedBinDeliversFaceUp) {
  OnSheet([&] {
    SetBidi(u"PRINT_CONTRACT_VERSION_MAJOR", 1);
    SetBidi(u"PRINT_CONTRACT_VERSION_MINOR", 0);
    SetBidi(u"PC_OUTBIN1", 2);  // the standard bin
    SetBidi(u"PC_OUTBIN2", 5);  // output bin 1
    SetBidi(u"PC_OUTBIN2_ORIENTATION", 1);
    struct {
      const char* bin;
      DWORD standardDelivery;
      int32_t faceUp;
    } cases[] = {
        {"PCOutputBin1", 2, 1},
        {"Auto", 2, 0},  // the standard bin, face down
        {"Auto", 1, 1},
        {"Upper", 1, 0},  // a bin the device does not list
    };
    JXBlock settings = engine_->workingSettings().View();
    for (const auto& c : cases) {
      SetBidi(u"PC_OUTBIN1_ORIENTATION", c.standardDelivery);
      sheet_->Select("OutputBin", c.bin);
      settings.SetU32(treefield::kBinFaceUp, c.faceUp ? 0 : 1);
      settings.SetU32(treefield::kReversePageOrder, 7);
      EXPECT_EQ(engine_->UpdateOutputBinOrientationSupport(), c.faceUp) << c.bin << " " << c.standardDelivery;
      EXPECT_EQ(engine_->outputBinFaceUp(), c.faceUp);
      EXPECT_EQ(settings.U32(treefield::kBinFaceUp), static_cast<DWORD>(c.faceUp));
      EXPECT_EQ(settings.U32(treefield::kReversePageOrder), 7u) << "the page order is not the bin's face";
    }
  });
}

void AddPaper(const char16_t* sub, const char16_t* name, const char16_t* category) {
  HKEY key = nullptr;
  std::u16string path = std::u16string(u"Software\\MorvaneTessaly\\AddNewPaper\\MediaList\\") + sub;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  for (auto [value, text] : {std::pair{u"Name", name}, {u"Category", category}})
    RegSetValueExW(key, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                   static_cast<DWORD>((std::char_traits<char16_t>::length(text) + 1) * 2));
  RegCloseKey(key);
}

TEST_F(CoreSheetTest, AddedPaperCategoriesComeFromTheUsersMediaList) {
  OnSheet([&] {
    EXPECT_EQ(LookupAddedPaperCategory(u"My Gloss"), -1) << "no list";
    AddPaper(u"1", u"Odd", u"Not a category");
    AddPaper(u"2", u"My Gloss", u"Photo");
    AddPaper(u"3", u"Thick", u"Plain paper");
    EXPECT_EQ(LookupAddedPaperCategory(u"My Gloss"), 0);
    EXPECT_EQ(LookupAddedPaperCategory(u"Thick"), 9);
    EXPECT_EQ(LookupAddedPaperCategory(u"Odd"), -1);
    EXPECT_EQ(engine_->FindMediaTypeOptionByText(u"0"), 2);
    EXPECT_EQ(engine_->FindMediaTypeOptionByText(u"glossy"), -1) << "exact text only";
  });
}

// An engine that records where it draws the warning icon.
class IconEngine : public CJXTreeView {
 public:
  void DrawConstraintIcon(HDC, int x, int y) override { icons.push_back({x, y}); }
  std::vector<POINT> icons;
};

class ComboItemTest : public CoreSheetTest {
 protected:
  void SetUp() override {
    CoreSheetTest::SetUp();
    page.emplace();
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateCompatibleBitmap(dc, 200, 40);
    old = SelectObject(dc, bitmap);
  }
  void TearDown() override {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    page.reset();
    CoreSheetTest::TearDown();
  }
  int Draw(const char16_t* keyword, uint32_t id, HWND combo, int entry) {
    DRAWITEMSTRUCT d{};
    d.CtlType = ODT_COMBOBOX;
    d.itemID = static_cast<UINT>(entry);
    d.itemState = ODS_SELECTED | ODS_FOCUS;
    d.hDC = dc;
    d.rcItem = {4, 6, 200, 38};
    return engine.DrawFeatureComboItem(keyword, id, &d, combo);
  }
  // The drawing engine on the sheet that is up.
  void Bind() {
    engine.SetCoreHelper(helper_.get());
    engine.SetDriverIcon(LoadIconW(nullptr, IDI_WARNING));
  }
  IconEngine engine;
  std::optional<Page> page;
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
};

TEST_F(ComboItemTest, OnlyAConstrainedOptionGetsTheWarningIcon) {
  OnSheet([&] {
    Bind();
    HWND media = page->Combo({u"Plain Paper", u"Glossy"});
    // Glossy paper cannot come from tray 2: the core marks it.
    sheet_->Select("InputBin", "Tray2");
    ASSERT_NE(sheet_->Option("MediaType", 1).Flags & OPTPF_OVERLAY_WARNING_ICON, 0);
    EXPECT_EQ(Draw(nullptr, 12, media, 0), 1);
    EXPECT_TRUE(engine.icons.empty());
    EXPECT_EQ(Draw(nullptr, 12, media, 1), 1);
    ASSERT_EQ(engine.icons.size(), 1u);
    EXPECT_EQ(engine.icons[0].x, 4);
    EXPECT_EQ(engine.icons[0].y, 6);
    // The highlight was painted behind the text.
    EXPECT_EQ(GetPixel(dc, 150, 20), GetSysColor(COLOR_HIGHLIGHT));
  });
}

TEST_F(ComboItemTest, ThePaperSourceIsDrawnWithoutTheIcon) {
  OnSheet([&] {
    Bind();
    HWND source = page->Combo({u"Automatic", u"Tray 1", u"Tray 2"});
    sheet_->Select("MediaType", "Glossy");
    ASSERT_NE(sheet_->Option("InputBin", 2).Flags & OPTPF_OVERLAY_WARNING_ICON, 0);
    EXPECT_EQ(Draw(nullptr, 4, source, 2), 0);
    EXPECT_TRUE(engine.icons.empty());
  });
}

TEST_F(ComboItemTest, AnAddedPaperIsFoundThroughItsCategory) {
  OnSheet([&] {
    Bind();
    AddPaper(u"1", u"My Gloss", u"Photo");
    HWND media = page->Combo({u"Plain Paper", u"My Gloss"});
    sheet_->Option("MediaType", 2).Flags |= OPTPF_OVERLAY_WARNING_ICON;  // the option "0"
    EXPECT_EQ(Draw(nullptr, 12, media, 1), 1);
    EXPECT_EQ(engine.icons.size(), 1u);
  });
}

TEST_F(ComboItemTest, AnEntryAtOrPastTheOptionCountIsRefused) {
  OnSheet([&] {
    Bind();
    HWND media = page->Combo({u"Plain Paper", u"Glossy", u"0", u"Extra"});
    EXPECT_EQ(Draw(nullptr, 12, media, 3), 0) << "one past the last option";
    EXPECT_EQ(Draw(nullptr, 12, media, -1), 0);
    EXPECT_EQ(Draw(u"NoSuchFeature", 0, media, 0), 0);
    EXPECT_EQ(Draw(u"MediaType", 0, media, 2), 1) << "by keyword";
  });
}

}  // namespace

namespace {

TEST_F(CoreSheetTest, AControlsTextFindsTheFirstOptionItBegins) {
  OnSheet([&] {
    Page page;
    HWND label = CreateWindowExW(0, u"Static", u"Gloss", WS_CHILD, 0, 0, 50, 20, page.hwnd(), nullptr, nullptr,
                                 nullptr);
    EXPECT_EQ(engine_->FindOptionIndexByControlText(label, 12), 1);
    SetWindowTextW(label, u"Plain");
    EXPECT_EQ(engine_->FindOptionIndexByControlText(label, 12), 0);
    SetWindowTextW(label, u"Card");
    EXPECT_EQ(engine_->FindOptionIndexByControlText(label, 12), -1);
    // An option without a text ends the search.
    sheet_->Option("MediaType", 0).pData = nullptr;
    SetWindowTextW(label, u"Gloss");
    EXPECT_EQ(engine_->FindOptionIndexByControlText(label, 12), -1);
  });
}

}  // namespace
