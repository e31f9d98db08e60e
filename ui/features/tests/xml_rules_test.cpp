// The helper XML's rule engine over a real sheet: the loader against
// xmllint's own counts, every statement of the device-option interpreter,
// the state interpreter's rule state and the section readers.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/session_agent.h"
#include "platform/user_test.h"
#include "rules_fixture.h"
#include "win32/user.h"

namespace rulestest {
namespace {

TEST(HelperXmlFixture, FilesAreWellFormed) {
  for (const char* file : {"rules.xml", "rules_foreign.xml"}) {
    const std::string command = "xmllint --noout '" + tovtest::DataFile(file) + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << file;
  }
}

TEST_F(RulesTest, SectionListsHoldWhatXmllintCounts) {
  const struct {
    int section;
    const char* xpath;
  } kSections[] = {{kXmlEvents, "//helper/events/event"},          {kXmlFeatures, "//helper/features/feature"},
                   {kXmlMacros, "//helper/macros/macro"},          {kXmlPresets, "//helper/presets/presetenglish"},
                   {kXmlDocUISettings, "//helper/DocUISettings/DocSetting"},
                   {kXmlPmlData, "//helper/PmlOIDs/pmldata"},      {kXmlGroups, "//helper/groups/group"}};
  for (const auto& s : kSections) {
    const long expected = XmllintCount(tovtest::DataFile("rules.xml"), s.xpath);
    ASSERT_GT(expected, 0) << s.xpath;
    LONG length = -1;
    ASSERT_TRUE(parser_.section(s.section)) << s.xpath;
    parser_.section(s.section)->get_length(&length);
    EXPECT_EQ(length, expected) << s.xpath;
  }
}

TEST_F(RulesTest, FileOfAnotherComponentLoadsNothing) {
  CJXXmlParser foreign;
  EXPECT_FALSE(foreign.Load(platform::FromUtf8(tovtest::DataFile("rules_foreign.xml")).c_str()));
  EXPECT_EQ(foreign.XMLParserBase::loaded(), 0);
  EXPECT_EQ(foreign.section(kXmlMacros), nullptr);
  foreign.RunMacro(u"macro_Select", helper_.get());
  foreign.RunFeatureMacros(u"MediaType", helper_.get());
  EXPECT_EQ(Current("PaperSize"), u"LETTER");
}

TEST_F(RulesTest, CountryCode81PicksTheJapanesePresets) {
  for (const auto& [code, name] : {std::pair{81, u"Mainichi"}, std::pair{49, u"Everyday"}}) {
    CJXXmlParser parser;
    parser.SetCountryCode(code);
    ASSERT_TRUE(parser.Load(xmlPath_.c_str()));
    IXMLDOMNode* first = nullptr;
    ASSERT_EQ(parser.section(kXmlPresets)->get_item(0, &first), S_OK);
    std::u16string shown;
    std::vector<std::u16string> settings;
    EXPECT_TRUE(parser.ReadPreset(first, nullptr, &shown, &settings));
    first->Release();
    EXPECT_EQ(shown, name) << code;
  }
}

TEST_F(RulesTest, SelectOptionSelectsAndRemembersBinAndPhotoFix) {
  parser_.RunMacro(u"macro_Select", helper_.get());
  EXPECT_EQ(Current("PaperSize"), u"A4");
  EXPECT_EQ(Current("InputBin"), u"Tray2");
  EXPECT_EQ(Current("JXPhotoFix"), u"On");
  EXPECT_EQ(Current("MediaType"), u"Plain");  // an unknown option ends only its statement
  EXPECT_EQ(Current("JCLQuickel"), u"Fast");
  EXPECT_EQ(parser_.selectedInputBin, 2);
  EXPECT_EQ(parser_.selectedPhotoFix, 1);
  EXPECT_TRUE(Item("PaperSize")->Flags & OPTIF_CHANGED);
  EXPECT_EQ(parser_.macroDepth, 0);

  // A VEROD product turns every quick-print choice of JCLQuickel into None.
  sheet_->Select("ProductClass", "VEROD");
  parser_.RunMacro(u"macro_Select", helper_.get());
  EXPECT_EQ(Current("JCLQuickel"), u"None");
}

TEST_F(RulesTest, ItemAndOptionFlagStatements) {
  Item("RGBColor")->Flags |= OPTIF_HIDE | OPTIF_DISABLED;
  sheet_->Option("PrintQualityGroup", 2).Flags |= OPTPF_HIDE | OPTPF_OVERLAY_WARNING_ICON;
  parser_.RunMacro(u"macro_Flags", helper_.get());
  EXPECT_TRUE(Item("JXTurboMode")->Flags & OPTIF_DISABLED);
  // Hidden first, so the following disable changes nothing.
  EXPECT_TRUE(Item("JXBestGloss")->Flags & OPTIF_HIDE);
  EXPECT_FALSE(Item("JXBestGloss")->Flags & OPTIF_DISABLED);
  EXPECT_FALSE(Item("RGBColor")->Flags & (OPTIF_HIDE | OPTIF_DISABLED));
  EXPECT_EQ(OptionFlags("MediaType", 2), BYTE(OPTPF_DISABLED));
  EXPECT_EQ(OptionFlags("InputBin", 1), BYTE(OPTPF_HIDE));
  // Shown again, its warning mark kept.
  EXPECT_EQ(OptionFlags("PrintQualityGroup", 2), BYTE(OPTPF_OVERLAY_WARNING_ICON));
  // "Hide" is not a statement.
  EXPECT_FALSE(Item("JXPhotoFix")->Flags & OPTIF_HIDE);
}

TEST_F(RulesTest, SelectingAHiddenConstrainedOptionShowsItAndKeepsTheMark) {
  sheet_->Option("MediaType", 3).Flags |= OPTPF_HIDE | OPTPF_OVERLAY_WARNING_ICON;
  const int before = sheet_->updates;
  parser_.RunMacro(u"macro_SelectHidden", helper_.get());
  EXPECT_EQ(Current("MediaType"), u"Card");
  EXPECT_EQ(OptionFlags("MediaType", 3), BYTE(OPTPF_OVERLAY_WARNING_ICON));
  EXPECT_GT(sheet_->updates, before);
}

TEST_F(RulesTest, MacrosNestSixDeepAndTheDepthStartsAgain) {
  int before = sheet_->updates;
  parser_.RunMacro(u"macro_MediaFirst", helper_.get());  // the loop's body, once
  const int once = sheet_->updates - before;
  ASSERT_GT(once, 0);
  for (int run = 0; run < 2; ++run) {
    before = sheet_->updates;
    parser_.RunMacro(u"macro_HideMaxDpi_Loop", helper_.get());
    EXPECT_EQ(sheet_->updates - before, 6 * once) << run;
    EXPECT_EQ(parser_.macroDepth, 0);
  }
}

TEST_F(RulesTest, SwitchRunsTheFirstMatchingCaseOrTheDefault) {
  const struct {
    const char* media;
    const char16_t* paper;
  } kCases[] = {{"Glossy", u"LEGAL"}, {"Photo", u"LEGAL"}, {"Card", u"A4"}};
  for (const auto& c : kCases) {
    sheet_->Select("PaperSize", "LETTER");
    sheet_->Select("InputBin", "Auto");
    sheet_->Select("MediaType", c.media);
    parser_.RunMacro(u"macro_Switch", helper_.get());
    EXPECT_EQ(Current("PaperSize"), c.paper) << c.media;
    EXPECT_EQ(Current("InputBin"), u"Tray2") << c.media;
  }
}

TEST_F(RulesTest, SwitchWithoutMatchOrDefaultEndsTheBody) {
  parser_.RunMacro(u"macro_SwitchNoMatch", helper_.get());
  EXPECT_EQ(Current("PaperSize"), u"LETTER");
  EXPECT_EQ(Current("InputBin"), u"Auto");
}

TEST_F(RulesTest, FirstFiveResourceIdsAreKept) {
  parser_.RunMacro(u"macro_Resources", helper_.get());
  ASSERT_EQ(parser_.resourceIdCount, 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(parser_.resourceIds[i], 11 + i);
}

TEST_F(RulesTest, OptionNameLimitsReachTheRegisteredTarget) {
  CustomSizeLimits target;
  parser_.customSizeTarget = &target;
  parser_.RunMacro(u"macro_Limits", helper_.get());
  EXPECT_EQ(parser_.customMinWidth, 100);
  EXPECT_EQ(parser_.customMaxWidth, 2000);
  EXPECT_EQ(parser_.customMinLength, 150);
  EXPECT_EQ(parser_.customMaxLength, 3000);
  EXPECT_EQ(parser_.inputBinMaxLength, 500);
  EXPECT_EQ(target.minWidth, 100);
  EXPECT_EQ(target.maxLength, 3000);
  parser_.RunMacro(u"macro_LimitsCleared", helper_.get());
  EXPECT_EQ(target.minWidth, 0);
  EXPECT_EQ(target.maxLength, 0);
  EXPECT_EQ(parser_.customMinWidth, 100);
  parser_.customSizeTarget = nullptr;
}

TEST_F(RulesTest, SnapStatementIsAFlagNotACall) {
  parser_.RunMacro(u"macro_Snap", helper_.get());
  EXPECT_EQ(parser_.snapPrintQuality, 1);
  EXPECT_EQ(Current("PrintQualityGroup"), u"PQGroup_2");
  EXPECT_EQ(Current("PaperSize"), u"LETTER");  // the macro of that name never ran

  // A constrained group option drops the snap.
  sheet_->Select("PrintQualityGroup", "PQGroup_1");
  sheet_->Option("PrintQualityGroup", 1).Flags |= OPTPF_OVERLAY_WARNING_ICON;
  parser_.RunMacro(u"macro_Snap", helper_.get());
  EXPECT_EQ(parser_.snapPrintQuality, 0);
}

TEST_F(RulesTest, CallsRunTheMacrosOfTheFeatureTheyName) {
  parser_.RunMacro(u"macro_CallsFeature", helper_.get());
  EXPECT_EQ(Current("InputBin"), u"Tray1");    // MediaType's first macro
  EXPECT_EQ(Current("PaperSize"), u"LETTER");  // the list ends at its empty entry
  EXPECT_EQ(Current("JXPhotoFix"), u"Off");    // a plain call runs nothing itself

  parser_.RunMacro(u"macro_CallsPQGroup", helper_.get());
  EXPECT_EQ(Current("JXOptimizeFor"), u"Photo");    // the special name runs
  EXPECT_EQ(Current("JXMinimizeMargins"), u"On");   // and so do PrintQualityGroup's macros
}

TEST_F(RulesTest, FaceControlCallNeedsThePrivateDevmode) {
  parser_.RunMacro(u"macro_FaceCall", helper_.get());
  EXPECT_EQ(Current("InputBin"), u"Tray2");
  sheet_->Select("InputBin", "Auto");
  sheet_->param.pOEMDM = nullptr;
  SetLastError(0);
  parser_.RunMacro(u"macro_FaceCall", helper_.get());
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA));
  EXPECT_EQ(Current("InputBin"), u"Auto");
}

TEST_F(RulesTest, PopUpMacroAsksTheUser) {
  platform::SessionAgent session;  // the user's session answers the request
  ASSERT_TRUE(session.listening());
  platform::ClearMessageBoxes();
  platform::SetMessageBoxResponder([](const platform::MessageBoxRecord&) { return IDOK; });
  parser_.RunMacro(u"macro_POP_UP_Warn", helper_.get());
  platform::SetMessageBoxResponder(nullptr);
  EXPECT_EQ(platform::MessageBoxes().size(), 1u);
  EXPECT_EQ(parser_.popupResult(), kPopupFirstButton);
}

TEST_F(RulesTest, PopUpMacroAnswerCountsOnlyTheFirstButtonOfThatPopUp) {
  platform::SessionAgent session;
  ASSERT_TRUE(session.listening());
  const struct {
    const char16_t* macro;
    int answer;
    bool yes;
  } kCases[] = {{u"macro_POP_UP_Warn", IDOK, true},
                {u"macro_POP_UP_Warn", IDCANCEL, false},
                {u"macro_CallsFeature", IDOK, false}};  // asks nothing: the earlier yes does not count
  for (const auto& c : kCases) {
    parser_.setPopupResult(kPopupFirstButton);
    platform::SetMessageBoxResponder([&](const platform::MessageBoxRecord&) { return c.answer; });
    EXPECT_EQ(parser_.RunPopUpMacroAnsweredYes(c.macro, helper_.get()), c.yes) << c.answer;
  }
  platform::SetMessageBoxResponder(nullptr);
}

TEST_F(RulesTest, PrintQualityGroupDpiComesFromTheSwitch) {
  const struct {
    const char16_t* group;
    bool found;
    const char16_t* dpi;
  } kCases[] = {{u"PQGroup_1", true, u"600"}, {u"PQGroup_2", true, u"Default"}, {u"PQGroup_9", false, u""}};
  for (const auto& c : kCases) {
    std::u16string dpi;
    EXPECT_EQ(parser_.GetPrintQualityGroupDpi(c.group, &dpi), c.found);
    EXPECT_EQ(dpi, c.dpi);
  }
}

// ---- the state interpreter ----

TEST_F(RulesTest, InstallTimeEventFillsTheAdministratorRecordOnly) {
  EXPECT_EQ(parser_.RunNamedEntryMacros(u"DMCInstallTime", helper_.get()), 1);
  const AdminPrintSettings& a = parser_.admin;
  EXPECT_EQ(a.present, 1);
  EXPECT_EQ(a.groupHidden[2], 1);
  for (int i : {0, 1, 3, 4, 5}) EXPECT_EQ(a.groupHidden[i], 0) << i;  // group 7 changes nothing
  EXPECT_EQ(a.turboModeState, 2);
  EXPECT_EQ(a.groupIndex, 1);
  EXPECT_EQ(std::u16string(a.quickel), u"Fast");
  EXPECT_EQ(std::u16string(a.lpiSelection), u"None");
  EXPECT_EQ(a.photoMode, 1);
  // The case's second name matched: the statement between the names did not run.
  EXPECT_EQ(std::u16string(a.resolution), u"600dpi");
  EXPECT_EQ(parser_.printQualityGroupValue, u"PQGroup_2");
  EXPECT_EQ(parser_.printQualityImportValue, u"Imported");
  // No item was touched.
  EXPECT_FALSE(Item("JXTurboMode")->Flags & OPTIF_DISABLED);
  EXPECT_EQ(Current("Quickel"), u"Normal");
}

TEST_F(RulesTest, EventMacroBeforeTheNameRunsForAnyEvent) {
  EXPECT_EQ(parser_.RunNamedEntryMacros(parser_.section(kXmlEvents), u"SomeOtherEvent"), 0);
  EXPECT_EQ(parser_.printQualityImportValue, u"Early");
}

TEST_F(RulesTest, CountryGroupAndLocaleSwitches) {
  const struct {
    int32_t country;
    const char16_t* value;
  } kCases[] = {{49, u"European"}, {33, u"European"}, {81, u"Elsewhere"}, {1, u"Elsewhere"}};
  for (const auto& c : kCases) {
    parser_.SetCountryCode(c.country);
    EXPECT_EQ(parser_.RunStateMacro(parser_.section(kXmlMacros), u"macro_Locale"), 1);
    EXPECT_EQ(parser_.printQualityGroupValue, c.value) << c.country;
  }
  // A default case that starts with a name runs nothing.
  parser_.printQualityGroupValue = u"kept";
  parser_.RunStateMacro(parser_.section(kXmlMacros), u"macro_DefaultOnly");
  EXPECT_EQ(parser_.printQualityGroupValue, u"kept");
  EXPECT_TRUE(parser_.HasMacro(u"macro_Locale"));
  EXPECT_FALSE(parser_.HasMacro(u"macro_NoSuchMacro"));
}

TEST_F(RulesTest, MacroThatCallsItselfEnds) {
  EXPECT_EQ(parser_.RunStateMacro(parser_.section(kXmlMacros), u"macro_Recursive"), 1);
}

// ---- section readers ----

class ReaderTest : public RulesTest {
 protected:
  IXMLDOMNode* Entry(int section, LONG index) {
    IXMLDOMNode* node = nullptr;
    EXPECT_EQ(parser_.section(section)->get_item(index, &node), S_OK);
    nodes_.push_back(node);
    return node;
  }
  IXMLDOMNode* Select(IXMLDOMNode* from, const char16_t* path, LONG index) {
    IXMLDOMNodeList* list = nullptr;
    BSTR query = SysAllocString(path);
    from->selectNodes(query, &list);
    SysFreeString(query);
    IXMLDOMNode* node = nullptr;
    if (list) list->get_item(index, &node);
    if (list) list->Release();
    nodes_.push_back(node);
    return node;
  }
  void TearDown() override {
    for (IXMLDOMNode* n : nodes_)
      if (n) n->Release();
    RulesTest::TearDown();
  }
  std::vector<IXMLDOMNode*> nodes_;
};

TEST_F(ReaderTest, PrintingShortcutAndItsDocumentFeatures) {
  IXMLDOMNode* setting = Entry(kXmlDocUISettings, 0);
  std::u16string name;
  int32_t id = 0, bitmap = 0;
  EXPECT_TRUE(CJXXmlParser::GetElementName(setting, &name));
  EXPECT_EQ(name, u"Photo printing");
  EXPECT_TRUE(CJXXmlParser::GetResourceId(setting, &id));
  EXPECT_EQ(id, 5001);
  EXPECT_TRUE(CJXXmlParser::GetBitmapId(setting, &bitmap));
  EXPECT_EQ(bitmap, -1);  // an empty bitmap_id

  XmlDocFeature media;
  ASSERT_TRUE(parser_.ReadDocFeature(Select(setting, u"DocFeature", 0), &media));
  EXPECT_EQ(media.name, u"MediaType");
  EXPECT_EQ(media.resourceId, 5002);
  EXPECT_EQ(media.helpId, 88);
  EXPECT_EQ(media.hidden, u"FALSE");
  EXPECT_EQ(media.selectedOption, u"Glossy");
  EXPECT_EQ(media.selectedIndex, 1);
  EXPECT_EQ(media.disabled, u"TRUE");
  EXPECT_EQ(media.optionNames, (std::vector<std::u16string>{u"Plain", u"Glossy"}));
  EXPECT_EQ(media.optionBitmapIds, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(media.optionResourceIds, (std::vector<int32_t>{11, 12}));
  XmlDocFeature basic;
  ASSERT_TRUE(parser_.ReadDocFeatureBasic(Select(setting, u"DocFeature", 0), &basic));
  EXPECT_EQ(basic.disabled, u"");

  // Defaults: a select_option, a switch on the owner's media type, or nothing.
  for (const auto& [mediaValue, quality] : {std::pair{u"Glossy", u"Best"}, std::pair{u"Plain", u"Normal"}}) {
    parser_.mediaTypeValue = mediaValue;
    std::vector<std::u16string> names, options;
    ASSERT_TRUE(parser_.ListDocFeatureDefaults(setting, &names, &options));
    EXPECT_EQ(names, (std::vector<std::u16string>{u"MediaType", u"PrintQualityGroup", u"InputBin"}));
    EXPECT_EQ(options, (std::vector<std::u16string>{u"Glossy", quality, u""}));
  }
  XmlDocFeature bin;
  ASSERT_TRUE(parser_.ReadDocFeature(Select(setting, u"DocFeature", 2), &bin));
  EXPECT_EQ(bin.selectedOption, u"");
  EXPECT_EQ(bin.selectedIndex, -1);
}

TEST_F(ReaderTest, PresetPmlAndMediaGroups) {
  std::u16string shown;
  std::vector<std::u16string> settings;
  // The preset's string id names no string here: its name is shown.
  EXPECT_TRUE(parser_.ReadPreset(Entry(kXmlPresets, 0), nullptr, &shown, &settings));
  EXPECT_EQ(shown, u"Everyday");
  EXPECT_EQ(settings, (std::vector<std::u16string>{u"PaperSize.A4", u"InputBin.Tray1"}));

  std::u16string pml, oid;
  EXPECT_TRUE(CJXXmlParser::ReadPmlOid(Entry(kXmlPmlData, 0), &pml, &oid));
  EXPECT_EQ(pml, u"SerialNumber");
  EXPECT_EQ(oid, u"1.3.6.1.4.1.99999.1.3");

  IXMLDOMNode* first = nullptr;
  ASSERT_EQ(parser_.FindMediaGroup(u"JXGlossEnhancerMediaGroup", &first), 1);
  std::vector<std::u16string> one, two;
  EXPECT_EQ(CJXXmlParser::ReadMediaGroupLists(first, &one, &two), 1);
  first->Release();
  EXPECT_EQ(one, (std::vector<std::u16string>{u"Glossy", u"Photo"}));  // the first such group
  EXPECT_EQ(two, (std::vector<std::u16string>{u"Card"}));
  EXPECT_EQ(parser_.FindMediaGroup(u"NoSuchGroup", &first), 0);

  sheet_->Select("MediaType", "Photo");
  EXPECT_TRUE(engine_->IsMediaTypeInGroup(u"JXGlossEnhancerMediaGroup"));
  sheet_->Select("MediaType", "Plain");
  EXPECT_FALSE(engine_->IsMediaTypeInGroup(u"JXGlossEnhancerMediaGroup"));
}

TEST_F(ReaderTest, MediaTypeTreeDropsSubgroupsWithoutCapableMedia) {
  std::u16string display;
  EXPECT_EQ(CJXXmlParser::GetMediaTypeDisplayName(helper_.get(), u"Glossy", &display), kCoreOk);
  EXPECT_EQ(display, u"Glossy Paper");
  EXPECT_EQ(CJXXmlParser::GetMediaTypeDisplayName(helper_.get(), u"NoSuchMedia", &display),
            kCoreOptionTextIsResourceId);
  EXPECT_EQ(CJXXmlParser::GetMediaTypeDisplayName(nullptr, u"Glossy", &display), kCoreFailed);

  const std::vector<std::u16string> capable = {u"Glossy"};
  const struct {
    const std::vector<std::u16string>* jct;
    LRESULT items;
  } kCases[] = {{nullptr, 7}, {&capable, 4}};
  for (const auto& c : kCases) {
    HWND tree = CreateWindowExW(0, WC_TREEVIEWW, u"", WS_POPUP, 0, 0, 200, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(tree);
    EXPECT_EQ(parser_.FillMediaTypeTree(tree, helper_.get(), nullptr, c.jct), 1);
    EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), c.items);
    DestroyWindow(tree);
  }
}

}  // namespace
}  // namespace rulestest
