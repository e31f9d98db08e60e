// The private devmode's defaults from the description file, job-retention
// decisions, the grayscale switch and the pages-per-sheet item.
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "advanced_tree_fixture.h"

namespace advancedtest {
namespace {

class DevmodeDefaultsTest : public AdvancedTreeTest {
 protected:
  void SetUp() override {
    AdvancedTreeTest::SetUp();
    BindEngine();
    JXBlock p = privateDm_.View();
    // Zero counts as unset at 12, 16, 20 and 4252. At 4224 the unset mark is -1, because 0 is a
    // real choice there that the defaults must not replace.
    for (size_t o : {12, 16, 20, 4252}) p.SetU32(o, 0);
    p.SetI32(4224, -1);
  }
  void SetBidi(const char16_t* name, DWORD value) {
    ASSERT_EQ(SetPrinterDataExW(printer_, u"PrinterDriverData\\BidiCache", name, REG_DWORD,
                                reinterpret_cast<BYTE*>(&value), sizeof value),
              ERROR_SUCCESS);
  }
  // A view onto privateDm_, not a copy: a write through one call is seen by the next.
  JXBlock p() { return privateDm_.View(); }
};

TEST_F(DevmodeDefaultsTest, FillsTheUnsetFieldsFromTheDescriptionFile) {
  ASSERT_EQ(engine_->InitializePrivateDevmodeDefaults(), 1);
  EXPECT_EQ(p().U32(12), 3u);  // TOVMODEL_3
  EXPECT_EQ(p().U32(16), 2u);  // COLOR_MODE
  EXPECT_EQ(p().U32(20), 2u);  // the file's PDL type
  EXPECT_EQ(p().U32(3020), 1u);
  EXPECT_EQ(p().I32(4068), 1);  // JRCHDPartial
  EXPECT_EQ(p().U32(4120), 1u);
  EXPECT_EQ(p().U32(4124), 37u);
  // With the disk: Off, QuickCopy, (unknown), Private, Store; the sixth is ignored.
  const DWORD withDisk[] = {1, 1, 0, 1, 1};
  // Two lists of five DWORDs, from 4072 with a disk and from 4096 without. For i = 3, Private, the
  // fields are 4084 and 4108, expected 1 and 0.
  const DWORD withoutDisk[] = {1, 1, 0, 0, 0};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(p().U32(4072 + 4 * i), withDisk[i]) << i;
    EXPECT_EQ(p().U32(4096 + 4 * i), withoutDisk[i]) << i;
  }
  EXPECT_EQ(p().U32(4128), 1u);
  EXPECT_EQ(p().U32(4132), 1u);
  EXPECT_EQ(p().U32(4136), 128u);
  EXPECT_EQ(p().U32(4140), 1u);  // OutputBin exists for the standard class
  EXPECT_EQ(p().U32(4156), 1u);
  EXPECT_EQ(p().U32(4160), 1u);  // "SWFW"
  EXPECT_EQ(p().I32(4224), 1);   // PQGroup_BEST
  EXPECT_EQ(p().U32(4252), 3u);  // PDM_600DPI
}

// Values already set survive: 12 keeps 5 where the file would give 3, and 4224 keeps 0 where it
// would give 1. With their features removed, 3020 and 4140 end at 0 instead of 1.
TEST_F(DevmodeDefaultsTest, SetFieldsStayAndMissingFeaturesWriteAbsence) {
  p().SetU32(12, 5);
  p().SetI32(4224, 0);
  sheet_->Remove("JobRetention");
  sheet_->Remove("OutputBin");
  ASSERT_EQ(engine_->InitializePrivateDevmodeDefaults(), 1);
  EXPECT_EQ(p().U32(12), 5u);
  EXPECT_EQ(p().I32(4224), 0);
  EXPECT_EQ(p().U32(3020), 0u);
  EXPECT_EQ(p().U32(4140), 0u);

  CJXTreeView unbound;
  EXPECT_EQ(unbound.InitializePrivateDevmodeDefaults(), 0);
}

TEST_F(DevmodeDefaultsTest, JobRetentionDisabledByThePrinterUnlessEncryptionAllowsIt) {
  struct Case {
    const char* what;
    int disable;      // -1 absent
    int passwordType; // -1 absent
    DWORD kept;
  };
  // A disable value of 1 switches retention off unless the password type is 2. With the value
  // absent or 0 retention is kept.
  const Case cases[] = {{"no value", -1, -1, 1}, {"value 0", 0, -1, 1}, {"disabled, type 2", 1, 2, 1},
                        {"disabled, type 1", 1, 1, 0}, {"disabled, no type", 1, -1, 0}};
  for (const Case& c : cases) {
    // Both values are deleted so that -1 really means absent: the end of the previous round left
    // QuesDisableJobRetention at 1.
    DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"QuesDisableJobRetention"));
    DeletePrinterDataExW(printer_, u"PrinterDriverData\\BidiCache", u"PC_ENCRYPTION_PASSWORD_TYPE");
    if (c.disable >= 0) SetData(u"QuesDisableJobRetention", static_cast<DWORD>(c.disable));
    if (c.passwordType >= 0) SetBidi(u"PC_ENCRYPTION_PASSWORD_TYPE", static_cast<DWORD>(c.passwordType));
    BindEngine();
    engine_->InitializePrivateDevmodeDefaults();
    EXPECT_EQ(p().U32(4128), c.kept) << c.what;  // the disk is installed, usable only when kept
    EXPECT_EQ(p().U32(4132), c.kept) << c.what;
    EXPECT_EQ(p().U32(3020), c.kept) << c.what;
    // The decision holds for the engine's life.
    SetData(u"QuesDisableJobRetention", 1);
    // A fresh decision would now be 0 for the first two cases, as the last row shows; they still
    // read 1 because the engine remembers its answer.
    engine_->ReadJobStorageCapabilities();
    EXPECT_EQ(p().U32(4132), c.kept) << c.what;
  }
}

TEST_F(DevmodeDefaultsTest, GrayscaleSwitchAndTheDynamicRenderFlag) {
  // The option indexes do not run the same way: monochrome is option 0 of PrintColor and ColorMode
  // but option 1 of JXColorAsGray and JXPrintInGrayScale. The three stages build on one another,
  // starting from the items and dmColor the previous one left.
  settings().SetU32(184, 1);
  Item("JXPrintInGrayScale")->Sel = 1;  // "FALSE"
  engine_->ApplyGrayscaleToColorMode();
  EXPECT_EQ(Item("PrintColor")->Sel, 0);
  EXPECT_EQ(Item("ColorMode")->Sel, 0);
  EXPECT_EQ(Item("JXColorAsGray")->Sel, 1);
  EXPECT_EQ(Item("JXPrintInGrayScale")->Sel, 1);  // its option 1 is selected
  EXPECT_EQ(devmode_.dmColor, DMCOLOR_MONOCHROME);

  settings().SetU32(184, 0);
  // The dynamic render flag outranks the setting: 184 is 0 and asks for colour, yet PrintColor and
  // dmColor stay monochrome until the flag is cleared.
  engine_->SetDynamicRender(1);
  engine_->ApplyGrayscaleToColorMode();
  EXPECT_EQ(Item("PrintColor")->Sel, 0);
  EXPECT_EQ(devmode_.dmColor, DMCOLOR_MONOCHROME);

  engine_->SetDynamicRender(0);
  engine_->ApplyGrayscaleToColorMode();
  EXPECT_EQ(Item("PrintColor")->Sel, 1);
  EXPECT_EQ(Item("ColorMode")->Sel, 1);
  EXPECT_EQ(Item("JXColorAsGray")->Sel, 0);
  EXPECT_EQ(Item("JXPrintInGrayScale")->Sel, 0);
  EXPECT_EQ(devmode_.dmColor, DMCOLOR_COLOR);
}

TEST_F(DevmodeDefaultsTest, PagesPerSheetItemFollowsTheLayout) {
  struct Case {
    DWORD code;
    DWORD booklet;
    DWORD manualForced;
    DWORD pdl;
    LONG option;
  };
  // Codes 3 and 6 select the option one below the code, while 7 falls back to option 0. Booklet
  // with code 1 selects option 6, but option 0 when manualForced is set on PDL type 3.
  const Case cases[] = {{3, 0, 0, 2, 2}, {7, 0, 0, 2, 0}, {1, 1, 0, 2, 6}, {1, 1, 1, 3, 0}, {6, 0, 0, 2, 5}};
  for (const Case& c : cases) {
    SetData(u"JXPDLType", c.pdl);
    BindEngine();
    // No case expects option 3, so an item left unwritten would show up.
    Item("PagesPerSheet")->Sel = 3;
    settings().SetU32(2980, c.code);
    settings().SetU32(2976, c.booklet);
    settings().SetU32(2992, c.manualForced);
    engine_->UpdatePagesPerSheetForJobIntent(&ui_->queueInfo());
    EXPECT_EQ(Item("PagesPerSheet")->Sel, c.option) << c.code << " booklet " << c.booklet;
    EXPECT_EQ(Item("PagesPerSheet")->Flags, static_cast<DWORD>(OPTIF_HIDE));
  }
}

TEST_F(DevmodeDefaultsTest, ConstrainedTargetPaperBecomesTheDocumentPaper) {
  // The queue's papers as DeviceCapabilities lists them: the target A3.
  settings().SetU32(2900, DMPAPER_A3);
  settings().SetU32(2928, 1);
  devmode_.dmPaperSize = DMPAPER_LETTER;
  engine_->ResetConstrainedTargetSize();
  EXPECT_EQ(settings().U32(2900), static_cast<DWORD>(DMPAPER_A3));  // not constrained: stays

  // The warning icon marks the paper as constrained. With it, the target at 2900 goes from A3 (8)
  // to the document's Letter (1) and 2928 is cleared.
  Item("PaperSize")->pOptType->pOptParam[2].Flags |= OPTPF_OVERLAY_WARNING_ICON;  // "A3"
  engine_->ResetConstrainedTargetSize();
  EXPECT_EQ(settings().U32(2900), static_cast<DWORD>(DMPAPER_LETTER));
  EXPECT_EQ(settings().U32(2928), 0u);
}

}  // namespace
}  // namespace advancedtest

namespace advancedtest {
namespace {

// A queue whose driver carries the legacy help module, as an installation
// that has not completed yet sees it.
class ItemHelpTest : public AdvancedTreeTest {
 protected:
  tovtest::QueueSetup Setup() const override {
    platform::DriverPackage package = tovtest::DataPackage(kDriver, "advanced.gpd");
    package.dependentFiles.push_back(u"tovsib01.dll");
    return tovtest::QueueSetup().Package(package).Queue(u"Advanced");
  }
};

TEST_F(ItemHelpTest, PostScriptHelpIndexFollowsTenCharacters) {
  SetData(u"JXPDLType", 3);
  SetData(u"InstallationComplete", 0);
  BindEngine();
  // The items keep the address of this object, not a copy, so it has to outlive their use of it.
  OIEXT help{};
  engine_->AttachHelpToTreeItems(&help, 1);
  struct Case {
    const char* feature;
    bool attached;
    DWORD index;
  };
  // The number starts after the tenth character: a longer name yields 12345, one of exactly ten
  // attaches with index 0, and a shorter one attaches nothing.
  for (const Case& c : {Case{"JXHelpLong", true, 12345}, Case{"JXHelpExact", true, 0}, Case{"JXHelpShort", false, 0}}) {
    OPTITEM* item = Item(c.feature);
    EXPECT_EQ((item->Flags & OPTIF_HAS_POIEXT) != 0, c.attached) << c.feature;
    EXPECT_EQ(item->pOIExt == &help, c.attached) << c.feature;
    if (c.attached) {
      EXPECT_EQ(item->HelpIndex, c.index) << c.feature;
    }
    EXPECT_NE(item->pOptType->pOptParam[1].Flags & OPTPF_HIDE, 0) << c.feature;  // "HelpIndex" is never a choice
  }
  // Once installed, nothing is attached.
  Item("JXHelpLong")->Flags = 0;
  // The first call left its pointer here; without this reset the final check would see that one.
  Item("JXHelpLong")->pOIExt = nullptr;
  SetData(u"InstallationComplete", 1);
  engine_->AttachHelpToTreeItems(&help, 1);
  EXPECT_EQ(Item("JXHelpLong")->pOIExt, nullptr);
}

}  // namespace
}  // namespace advancedtest

namespace advancedtest {
namespace {

// A sheet of a description file written for one case.
class SmallSheetTest : public AdvancedTreeTest {
 protected:
  // The process id keeps parallel runs apart. The stream is a temporary that closes at the end of
  // its statement, so the text is written out before GpdSheet reads it. The new sheet needs the
  // printer and the DEVMODE again, and the engine is bound last, to the complete sheet.
  void UseSheet(const std::string& features) {
    path_ = (std::filesystem::temp_directory_path() / ("tov-small-" + std::to_string(getpid()) + ".gpd")).string();
    std::ofstream(path_) << "*GPDSpecVersion: \"1.0\"\n*ModelName: \"Small\"\n" << features;
    sheet_ = std::make_unique<enginetest::GpdSheet>(path_, AdvancedIds);
    sheet_->param.hPrinter = printer_;
    sheet_->param.pPublicDM = &devmode_;
    BindEngine();
  }
  void TearDown() override {
    if (!path_.empty()) std::filesystem::remove(path_);
    AdvancedTreeTest::TearDown();
  }
  std::string path_;
};

TEST_F(SmallSheetTest, NoDiskConstraintLeavesBothModeListsCleared) {
  UseSheet(
      "*Feature: JRConstraints\n{\n *DefaultOption: JRCHDNone\n *Option: JRCHDNone { *Name: \"a\" }\n"
      " *Option: JRCJobRetNo { *Name: \"b\" }\n *Option: 5 { *Name: \"c\" }\n}\n"
      "*Feature: JRHDInstalled\n{\n *DefaultOption: JRHDOff\n *Option: JRHDOff { *Name: \"a\" }\n}\n");
  JXBlock p = privateDm_.View();
  // Ones are planted in the first field of either list and in 4120, so that the zeros below prove
  // a clearing.
  p.SetU32(4072, 1);
  p.SetU32(4096, 1);
  p.SetU32(4120, 1);
  ASSERT_EQ(engine_->ReadJobRetentionConstraints(), 1);
  EXPECT_EQ(p.I32(4068), 2);
  EXPECT_EQ(p.U32(4120), 0u);
  EXPECT_EQ(p.U32(4124), 5u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(p.U32(4072 + 4 * i), 0u) << i;
    EXPECT_EQ(p.U32(4096 + 4 * i), 0u) << i;
  }
}

TEST_F(SmallSheetTest, HalfOfA2WithoutA3IsLetter) {
  UseSheet(
      "*Feature: PaperSize\n{\n *DefaultOption: A2\n *Option: LETTER { *Name: \"Letter\" }\n"
      " *Option: A2 { *Name: \"A2\" }\n}\n");
  // Half of the default A2 would be A3, which this sheet does not list, so LETTER comes back. The
  // name arrives in an array that the caller frees with delete[].
  char16_t* name = nullptr;
  ASSERT_TRUE(engine_->GetHalfSizePaperName(&name));
  EXPECT_EQ(std::u16string(name), u"LETTER");  // the fallback itself, not a display name
  delete[] name;
}

}  // namespace
}  // namespace advancedtest
