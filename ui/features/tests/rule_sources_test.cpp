// The engine's rule sources over a real sheet: colour and quality that follow
// the model, the Tintora list, the administrator's settings and locks, and
// the managed policies, on PCL XL and PostScript queues.
#include <gtest/gtest.h>

#include "foundation/vorla_app_flags.h"
#include "platform/session_agent.h"
#include "platform/user_test.h"
#include "rules_fixture.h"
#include "settings/preconfig/print_policy.h"
#include "ui/features/settings_fields.h"
#include "ui/preview/watermark_pool.h"
#include "ui/preview/watermark_record.h"

namespace rulestest {
namespace {

// Drives the engine's rules one at a time and checks what they leave behind. A test stores queue
// data or administrator values, puts the sheet's options into a known starting state, calls a
// rule, then reads back the selected options, the item flags, the private settings and the
// engine's working settings. Several rules write the same fact to more than one of these places,
// so the tests compare the copies. Starting values are mostly chosen to differ from the expected
// result, because a rule that did nothing would otherwise pass.
constexpr const char16_t* kDevModeItems = u"DMCDriverData\\Printing\\DevModeItems";
constexpr const char16_t* kOptItems = u"DMCDriverData\\Printing\\OptItems";
constexpr const char16_t* kLocks = u"DMCLockData\\Printing";

// Low byte first, with no terminating null added: "6" becomes 36 00. A stored value compared with
// this result must therefore match in length too.
std::vector<BYTE> Utf16(const std::u16string& text) {
  std::vector<BYTE> out;
  for (char16_t c : text) {
    out.push_back(BYTE(c & 0xFF));
    out.push_back(BYTE(c >> 8));
  }
  return out;
}

// ---- colour and quality that follow the model ----

TEST_F(RulesTest, WithoutUpdateNowUnlistedFeaturesAreResetListedOnesKept) {
  // QuesUpdateNow is not set here, so the model's values are not taken over; the model's list
  // still decides which selections survive. Hiding is separate from resetting: the three Tintora
  // items are hidden whether or not the model lists them.
  engine_->ApplyDeviceColorSettings(nullptr, nullptr);
  for (const char* tintora : {"JXTintora_Text_NeutralGrays", "JXTintora_Text_Halftone", "JXTintora_Photo_NeutralGrays"})
    EXPECT_TRUE(Item(tintora)->Flags & OPTIF_HIDE) << tintora;
  EXPECT_EQ(Current("JXTintora_Photo_NeutralGrays"), u"NoCmd");  // not listed by the model
  EXPECT_EQ(Current("JXTintora_Text_NeutralGrays"), u"Auto");     // listed: unchanged
  EXPECT_EQ(Current("JXTintora_Text_Halftone"), u"Smooth");
  EXPECT_EQ(Current("RGBColor"), u"NoCmd");
  EXPECT_TRUE(Item("RGBColor")->Flags & OPTIF_HIDE);
  // Unlike RGBColor, which is reset and hidden, this item keeps its choice and stays visible.
  EXPECT_EQ(Current("CMYKInks"), u"Standard");
  EXPECT_FALSE(Item("CMYKInks")->Flags & OPTIF_HIDE);
  EXPECT_EQ(Current("JXBestGloss"), u"NoCmd");
  EXPECT_EQ(Current("JXInkPdlGrayScale"), u"NoCmd");
  EXPECT_EQ(Current("PrintQualityGroup"), u"PQGroup_1");
}

// The first call takes the model's values, for example CMYKInks moves from Standard to Rich. The
// second call runs with QuesUpdateNow still 1, so the changed outcome is due to DMCStatus.
TEST_F(RulesTest, UpdateNowTakesTheModelValuesUnlessTheAdministratorGoverns) {
  SetPrinterDword(u"QuesUpdateNow", 1);
  engine_->ApplyDeviceColorSettings(nullptr, nullptr);
  EXPECT_EQ(Current("JXTintora_Text_NeutralGrays"), u"BlackOnly");
  EXPECT_EQ(Current("JXTintora_Text_Halftone"), u"Detail");
  // The automatic state is held twice at the same offset, in the private settings and in the
  // working settings. Both have to be written or the two disagree.
  EXPECT_EQ(private_.View().U32(128), 1u);  // Tintora automatic
  EXPECT_EQ(engine_->workingSettings().View().U32(128), 1u);
  EXPECT_EQ(Current("CMYKInks"), u"Rich");
  EXPECT_EQ(Current("JXBestGloss"), u"Default");
  EXPECT_EQ(Current("PrintQualityGroup"), u"PQGroup_4");

  // The options are moved away from the model's values by hand. Otherwise BlackOnly and PQGroup_4
  // would still be there from the first call and could not show that the second one left the
  // selection alone.
  sheet_->Select("JXTintora_Text_NeutralGrays", "Auto");
  sheet_->Select("PrintQualityGroup", "PQGroup_1");
  SetPrinterDword(u"DMCStatus", 3);
  engine_->ApplyDeviceColorSettings(nullptr, nullptr);
  EXPECT_EQ(Current("JXTintora_Text_NeutralGrays"), u"Auto");
  EXPECT_EQ(Current("PrintQualityGroup"), u"PQGroup_1");
}

TEST_F(RulesTest, NeutralGreysFollowTheInkWhilePrintingInGrayscale) {
  const struct {
    const char* ink;
    const char16_t* greys;
  } kCases[] = {{"HighQuality", u"4-Color"}, {"BlackInkOnly", u"BlackOnly"}, {"NoCmd", u"BlackOnly"}};
  SetPrinterDword(u"QuesUpdateNow", 1);
  // Turns the Tintora handling to manual, which is why offset 128 is expected to be 0 below
  // although the refresh is on.
  SetText(kDevModeItems, u"JXTintora", u"Manual");
  private_.View().SetU32(treefield::kGrayscale, 1);
  for (const auto& c : kCases) {
    sheet_->Select("JXInkPdlGrayScale", c.ink);
    // Back to Auto before each case. The last two cases both expect BlackOnly, so without this the
    // third would pass on the second one's result.
    sheet_->Select("JXTintora_Text_NeutralGrays", "Auto");
    engine_->ApplyDeviceColorSettings(nullptr, nullptr);
    EXPECT_EQ(Current("JXTintora_Text_NeutralGrays"), c.greys) << c.ink;
    EXPECT_EQ(private_.View().U32(128), 0u);  // the administrator chose manual
  }
}

TEST_F(RulesTest, ModelWithoutListsEndsOnTheDefaultGroup) {
  // An empty parser is not the same as a null one: with null the tests above still got the model's
  // values, while this one really supplies no lists.
  CJXXmlParser empty;  // nothing loaded: every model list is empty
  engine_->ApplyDeviceColorSettings(nullptr, &empty);
  EXPECT_EQ(Current("PrintQualityGroup"), u"PQGroup_2");
  EXPECT_EQ(Current("JXTintora_Text_NeutralGrays"), u"NoCmd");
  EXPECT_EQ(Current("CMYKInks"), u"NoCmd");
}

// The default group depends on the printer language: PQGroup_3 here, PQGroup_2 on the PCL XL
// queue.
TEST_F(PostScriptRulesTest, ModelWithoutListsEndsOnTheDefaultGroup) {
  CJXXmlParser empty;
  engine_->ApplyDeviceColorSettings(nullptr, &empty);
  EXPECT_EQ(Current("PrintQualityGroup"), u"PQGroup_3");
}

TEST_F(RulesTest, DeviceFeatureRefreshNeedsAQueueAndAFeatureList) {
  // With the refresh flag set, ApplyDeviceColorSettings would turn this option into BlackOnly.
  // Auto surviving both calls therefore shows that the feature refresh stopped early.
  SetPrinterDword(u"QuesUpdateNow", 1);
  engine_->ApplyDeviceColorFeatures(nullptr, nullptr, 0);  // not a selection-at-print-time queue
  EXPECT_EQ(Current("JXTintora_Text_NeutralGrays"), u"Auto");
  // The sheet's helper lists no features without the core driver's helper.
  SetPrinterDword(u"QuessaPrinter", 1);
  engine_->ApplyDeviceColorFeatures(nullptr, nullptr, 0);
  EXPECT_EQ(Current("JXTintora_Text_NeutralGrays"), u"Auto");
}

TEST_F(PostScriptRulesTest, PostScriptPrintQualityTable) {
  const struct {
    const char16_t* group;
    int32_t version;
    const char16_t* quality;
  } kCases[] = {{u"PQGroup_BEST_PC", 6, u"Best"},          {u"PQGroup_DRAFT_PC", 6, u"Draft"},
                {u"PQGroup_ECONOMODE_PC", 6, u"Economode"}, {u"PQGroup_ECONOMODE_PC", 7, u"PCEconomode"},
                {u"PQGroup_JXHIGHSPEED_PC", 6, u"JXHighSpeed"}, {u"PQGroup_Unknown", 6, u"Normal"}};
  // Both options start from values the rule has to move, apart from the unknown group, whose
  // result is Normal anyway. Quickel ends on None for every group in the table.
  for (const auto& c : kCases) {
    sheet_->Select("JCLPrintQuality", "Normal");
    sheet_->Select("JCLQuickel", "Fast");
    // Set before the call because the version takes part in the mapping: PQGroup_ECONOMODE_PC
    // gives Economode under version 6 and PCEconomode under version 7.
    engine_->SetPrintContractVersion(c.version);
    engine_->SetPostScriptPrintQuality(printer_, c.group);
    EXPECT_EQ(Current("JCLPrintQuality"), c.quality) << std::string(c.group, c.group + 8);
    EXPECT_EQ(Current("JCLQuickel"), u"None");
  }
}

// After the device read of a print-contract device the selected group goes
// to the device's quality handling: on PostScript its quality option.
TEST_F(PostScriptRulesTest, TheSelectedGroupGoesToTheDevicesQualityHandling) {
  const struct {
    const char* group;
    const char16_t* quality;
  } kCases[] = {{"PQGroup_JXHIGHSPEED_PC", u"JXHighSpeed"}, {"PQGroup_2", u"Normal"}};
  engine_->SetPrintContractVersion(6);
  for (const auto& c : kCases) {
    // ApplyPrintQualityChoice takes no group argument, so the choice has to be on the sheet before
    // the call. PQGroup_2 has no quality of its own in the PostScript mapping and ends on Normal.
    sheet_->Select("PrintQualityGroup", c.group);
    sheet_->Select("JCLPrintQuality", "Normal");
    sheet_->Select("JCLQuickel", "Fast");
    engine_->ApplyPrintQualityChoice();
    EXPECT_EQ(Current("JCLPrintQuality"), c.quality) << c.group;
    EXPECT_EQ(Current("JCLQuickel"), u"None") << c.group;
  }
}

// The shortcut pages' resolution step for a print-quality group is the
// engine's own: the group's quality and mode options are applied.
TEST_F(PostScriptRulesTest, TheShortcutsResolutionStepIsTheEnginesOwn) {
  engine_->SetPrintContractVersion(6);
  sheet_->Select("JCLPrintQuality", "Normal");
  sheet_->Select("JCLQuickel", "Fast");
  // The group is passed in directly; the sheet's PrintQualityGroup is not touched by this test and
  // need not match it.
  engine_->ApplyResolutionForQuality(u"PQGroup_JXHIGHSPEED_PC");
  EXPECT_EQ(Current("JCLPrintQuality"), u"JXHighSpeed");
  EXPECT_EQ(Current("JCLQuickel"), u"None");
}

// The theme item offers only the themes the model's entry names (case
// ignored); an entry without themes leaves none.
TEST_F(RulesTest, TheThemeItemKeepsOnlyTheModelsThemes) {
  // Writable arrays, because FeatureInfo takes pointers to non-const text. The lower-case "vivid"
  // has to match the sheet's Vivid option.
  char16_t name[] = u"RGBColor", vivid[] = u"vivid", none[] = u"NoCmd";
  char16_t* themes[] = {vivid, none};
  const struct {
    const char* what;
    int32_t count;
    std::vector<bool> hidden;  // Default, Vivid, NoCmd
  } kCases[] = {{"two themes", 2, {true, false, false}}, {"no themes", 0, {true, true, true}}};
  for (const auto& c : kCases) {
    // Clears the hide flags left by the previous case, so that a hidden option is the work of this
    // call. With two themes, position 0 (Default) gets hidden while 1 (Vivid) and 2 (NoCmd) stay
    // visible.
    for (size_t i = 0; i < 3; ++i) sheet_->Option("RGBColor", i).Flags &= ~DWORD(OPTPF_HIDE);
    FeatureInfo entry;
    entry.featureName = name;
    // The entry borrows the arrays above, which outlive the loop. Without themes the pointer is
    // null, so the rule has to go by the count before it reads a keyword.
    entry.optionKeywords = c.count ? themes : nullptr;
    entry.count = c.count;
    engine_->RebuildColorThemeOptions(u"RGBColor", &entry);
    for (size_t i = 0; i < 3; ++i)
      EXPECT_EQ((sheet_->Option("RGBColor", i).Flags & OPTPF_HIDE) != 0, c.hidden[i]) << c.what << " " << i;
  }
}

TEST_F(RulesTest, CustomQualityNamesOnlyAtTheirTwoPositions) {
  // Custom 2 has mode 6 and a display text, which appears at position 5. Custom 1 has mode 7 and
  // no display text, and position 6 shows JX TonerSave. Position 7, past the two custom places,
  // gets a single space and not an empty string.
  SetBidi(u"PQ_CUSTOM1_PQMODE", 7);
  SetBidi(u"PQ_CUSTOM2_PQMODE", 6);
  SetText(u"PrinterDriverData\\BidiCache", u"PQ_CUSTOM2_DISPLAY_TAG_STR", u"Rapid");
  engine_->FillCustomPrintQualityNames();
  EXPECT_EQ(std::u16string(sheet_->Option("PrintQualityGroup", 5).pData), u"Rapid");
  EXPECT_EQ(std::u16string(sheet_->Option("PrintQualityGroup", 6).pData), u"JX TonerSave");
  EXPECT_EQ(std::u16string(sheet_->Option("PrintQualityGroup", 7).pData), u" ");
}

TEST_F(RulesTest, HighQualityIsSelectedOnlyWhereItExists) {
  sheet_->Select("JXInkPdlGrayScale", "BlackInkOnly");
  engine_->SelectHighQualityOption(u"JXInkPdlGrayScale");
  EXPECT_EQ(Current("JXInkPdlGrayScale"), u"HighQuality");
  // This feature has no HighQuality option, so the request must leave the current choice alone and
  // not clear it.
  sheet_->Select("JXBestGloss", "On");
  engine_->SelectHighQualityOption(u"JXBestGloss");
  EXPECT_EQ(Current("JXBestGloss"), u"On");
}

TEST_F(RulesTest, BitsPerPixelFollowTheQualityGroup) {
  // std::pair deduces plain pointers from the literals, so both pairs have the same type although
  // "Mono" and "24bpp" differ in length. Without that the braced list would not compile.
  for (const auto& [group, mode] : {std::pair{"PQGroup_1", u"Mono"}, std::pair{"PQGroup_2", u"24bpp"}}) {
    sheet_->Select("PrintQualityGroup", group);
    engine_->ApplyBitsPerPixelForPQGroup();
    EXPECT_EQ(Current("ColorMode"), mode);
    // The item is hidden for either group: the colour mode is a consequence of the quality and not
    // a choice of its own.
    EXPECT_TRUE(Item("ColorMode")->Flags & OPTIF_HIDE);
  }
}

TEST_F(RulesTest, ModelResolutionsAreWrittenOnceEachWithoutTerminator) {
  engine_->ApplyModelDefaultPrintQuality(printer_, &parser_, nullptr);
  DWORD type = 0;
  // The comparison is on raw bytes: nine characters including the trailing comma make 18 bytes. A
  // stored terminating null would make 20 and fail, as would a resolution listed twice.
  EXPECT_EQ(Data(u"JXResolution", &type), Utf16(u"600,1200,"));
  EXPECT_EQ(type, DWORD(REG_SZ));
}

// The macro's name is built from the media group, if there is one, and from the on or off state as
// _E or _D. The two macros pick different trays, so InputBin tells which of them ran.
TEST_F(RulesTest, MaximumDetailRunsTheMacroOfTheMediaGroup) {
  sheet_->Select("MediaType", "Plain");
  engine_->ApplyMaximumDetailRule();
  EXPECT_EQ(Current("InputBin"), u"Tray1");  // no group: macro_JXMaximumDetail_E
  sheet_->Select("MediaType", "Glossy");
  sheet_->Select("JXMaximumDetail", "Disabled");
  engine_->ApplyMaximumDetailRule();
  EXPECT_EQ(Current("InputBin"), u"Tray2");  // macro_JXMaximumDetail_Glossy_D
}

TEST_F(RulesTest, InkItemGoesBackToAutomaticWhenItsValueIsTheDefault) {
  std::u16string option;
  EXPECT_FALSE(engine_->GetDefaultOption(u"JXDryTime", &option));  // no InstallationComplete
  sheet_->Select("JXDryTimeOption", "On");
  EXPECT_FALSE(engine_->ResetInkOptionWhenDefault(u"JXDryTimeOption", u"JXDryTime"));
  EXPECT_EQ(Current("JXDryTimeOption"), u"On");
  // The value is 0 and the default becomes available all the same: what counts is that
  // InstallationComplete exists, not what it holds.
  SetPrinterDword(u"InstallationComplete", 0);
  EXPECT_TRUE(engine_->GetDefaultOption(u"JXDryTime", &option));
  EXPECT_EQ(option, u"Medium");
  // Without a factory quick set the only "default" is the current value
  // itself: a value the user chose with the slider stays, the item stays on.
  EXPECT_FALSE(engine_->ResetInkOptionWhenDefault(u"JXDryTimeOption", u"JXDryTime"));
  EXPECT_EQ(Current("JXDryTimeOption"), u"On");
  EXPECT_EQ(engine_->ApplySliderValue(nullptr, u"JXDryTimeOption", u"JXDryTime"), 0);
  EXPECT_EQ(Current("JXDryTimeOption"), u"On");
  std::u16string factoryDryTime = u"Long";
  // The lambda captures factoryDryTime by reference, so assigning to the variable later changes
  // the factory answer without installing a new lookup.
  engine_->SetFactoryOptionLookup([&](const char16_t* feature, std::u16string* out) {
    if (std::u16string_view(feature) != u"JXDryTime") return false;
    *out = factoryDryTime;
    return true;
  });
  EXPECT_FALSE(engine_->ResetInkOptionWhenDefault(u"JXDryTimeOption", u"JXDryTime"));  // Medium is not Long
  EXPECT_EQ(Current("JXDryTimeOption"), u"On");
  // The current option is "Medium", so the comparison between the factory value and the selection
  // has to ignore case.
  factoryDryTime = u"medium";
  EXPECT_TRUE(engine_->ResetInkOptionWhenDefault(u"JXDryTimeOption", u"JXDryTime"));
  EXPECT_EQ(Current("JXDryTimeOption"), u"Off");
  // The slider's value goes the same way: a change only while the item is on.
  sheet_->Select("JXDryTimeOption", "On");
  // The result says whether the item was changed: 1 when the slider's value equals the factory
  // value and the item goes off, 0 on the second call because it is off already.
  EXPECT_EQ(engine_->ApplySliderValue(nullptr, u"JXDryTimeOption", u"JXDryTime"), 1);
  EXPECT_EQ(Current("JXDryTimeOption"), u"Off");
  EXPECT_EQ(engine_->ApplySliderValue(nullptr, u"JXDryTimeOption", u"JXDryTime"), 0);
  // The lookup refers to a local variable of this test while the engine belongs to the fixture, so
  // it has to be removed before the variable goes out of scope.
  engine_->SetFactoryOptionLookup(nullptr);
}

TEST_F(RulesTest, DefaultOptionsComeFromTheFactoryQuickSet) {
  SetPrinterDword(u"InstallationComplete", 0);
  // Returning false means the quick set does not hold the feature. GetDefaultOption then answers
  // with the current selection, which is how JXDryTime gives Medium below.
  engine_->SetFactoryOptionLookup([](const char16_t* feature, std::u16string* option) {
    if (std::u16string_view(feature) != u"PaperSize") return false;
    *option = u"A4";
    return true;
  });
  std::u16string option;
  ASSERT_TRUE(engine_->GetDefaultOption(u"PaperSize", &option));
  EXPECT_EQ(option, u"A4");
  ASSERT_TRUE(engine_->GetDefaultOption(u"JXDryTime", &option));  // not in the quick set: the current option
  EXPECT_EQ(option, u"Medium");

  // Leaving a borderless paper: the form item goes back to the quick set's
  // paper and borderless printing goes off.
  sheet_->Select("PaperSize", "LEGAL");
  sheet_->Select("JXBorderLessPhoto", "On");
  engine_->UpdateBorderlessItems();
  EXPECT_EQ(Current("PaperSize"), u"A4");
  EXPECT_EQ(Current("JXBorderLessPhoto"), u"Off");
}

// The starting sheet is the one used at the end of the test above. The rule needs a default paper
// to go back to; without one it leaves both items as they are and does not switch borderless
// printing off on its own.
TEST_F(RulesTest, BorderlessItemsStayWithoutADefault) {
  sheet_->Select("PaperSize", "LEGAL");
  sheet_->Select("JXBorderLessPhoto", "On");
  engine_->UpdateBorderlessItems();  // no InstallationComplete: no default option
  EXPECT_EQ(Current("PaperSize"), u"LEGAL");
  EXPECT_EQ(Current("JXBorderLessPhoto"), u"On");
}

TEST_F(RulesTest, CollateFollowsTheDevicesCollateSupport) {
  // Outside selection-at-print-time queues the wish passed in is returned without asking for the
  // device's support.
  EXPECT_EQ(engine_->ApplyCollateRule(1), 1);  // not a selection-at-print-time queue
  SetPrinterDword(u"QuessaPrinter", 1);
  CJXTreeView unknown;  // the device never said: no collating
  unknown.SetCoreHelper(helper_.get());
  unknown.SetCommonUIParam(&sheet_->param);
  EXPECT_EQ(unknown.ApplyCollateRule(1), 0);
  // The stored value 0 yields 1 while a missing value yields 0, so a 0 here must not be read as
  // "cannot collate".
  SetBidi(u"COLLATE-ORIGINALS-SUPPORT", 0);
  // A second engine, so that nothing the first one found out before the value was stored can
  // decide the answer.
  CJXTreeView collating;
  collating.SetCoreHelper(helper_.get());
  collating.SetCommonUIParam(&sheet_->param);
  EXPECT_EQ(collating.ApplyCollateRule(1), 1);
  // The helper belongs to the fixture and was lent to these local engines, so they give it back
  // before they are destroyed.
  unknown.SetCoreHelper(nullptr);
  collating.SetCoreHelper(nullptr);
}

TEST_F(RulesTest, MirrorPrintingNeedsItsFeature) {
  EXPECT_EQ(engine_->HasMirrorPrintFeature(), 1);
  sheet_->Remove("JXMirrorPrint");
  EXPECT_EQ(engine_->HasMirrorPrintFeature(), 0);
}

// Each predicate answers its own feature, whichever of the others is there.
TEST_F(RulesTest, SheetPredicatesAnswerTheirOwnFeature) {
  struct {
    const char* feature;
    int32_t (CJXTreeView::*ask)();
  } cases[] = {
      {"JXTransverse", &CJXTreeView::HasTransverseFeature},
      {"JXPageExceptions", &CJXTreeView::HasPageExceptionsFeature},
      {"JXPageExceptionsLowEnd", &CJXTreeView::HasLowEndPageExceptions},
  };
  for (const auto& c : cases) EXPECT_EQ((engine_.get()->*c.ask)(), 1) << c.feature;
  for (const auto& c : cases) {
    sheet_->Remove(c.feature);
    EXPECT_EQ((engine_.get()->*c.ask)(), 0) << c.feature;
    for (const auto& other : cases)
      if (&other > &c) {
        EXPECT_EQ((engine_.get()->*other.ask)(), 1) << c.feature << " removed, " << other.feature;
      }
  }
  EXPECT_EQ(engine_->QuerySimplifiedUI(), nullptr);
}

// The extension flag hides the push button beside the item, not the item itself. With Tiles2x2 the
// button is there, with Off it goes.
TEST_F(RulesTest, PosterPushButtonFollowsItsItem) {
  for (const auto& [option, hidden] : {std::pair{"Tiles2x2", false}, std::pair{"Off", true}}) {
    sheet_->Select("JXPosterPrintingOptionSUI", option);
    engine_->UpdateOptionPushItems();
    EXPECT_EQ((Item("JXPosterPrintingOptionSUI")->Flags & OPTIF_EXT_HIDE) != 0, hidden) << option;
    EXPECT_TRUE(Item("JXDryTimeOption")->Flags & OPTIF_CHANGED);
  }
}

TEST_F(RulesTest, MinimizeMarginsFollowsTheUsersAnswer) {
  // The agent has to be listening before the pop-up is run, so the test stops at once if it is
  // not.
  platform::SessionAgent session;
  ASSERT_TRUE(session.listening());
  for (const auto& [answer, option] : {std::pair{IDOK, u"On"}, std::pair{IDCANCEL, u"Off"}}) {
    // A structured binding cannot be captured by a lambda before C++20, so the answer is copied to
    // an ordinary variable first.
    const int reply = answer;
    platform::SetMessageBoxResponder([reply](const platform::MessageBoxRecord&) { return reply; });
    engine_->RunMinimizeMarginsPopUp();
    EXPECT_EQ(Current("JXMinimizeMargins"), option);
    // Marked for either answer: refusing the pop-up also counts as a departure from the quick set.
    EXPECT_EQ(engine_->workingSettings().View().U32(JXOffset::DiffersFromQuickSet), 1u);
  }
  // The responder is set through a free function and not on the engine, so leaving it installed
  // would let it answer message boxes outside this test.
  platform::SetMessageBoxResponder(nullptr);
}

// ---- the Tintora list ----

struct NodeView {
  // Depth in the flat list: 1 is a group such as Text, 2 a feature of that group, 3 an option of
  // that feature. A node's parent is the nearest earlier node with a smaller level.
  int32_t level;
  std::u16string keyword;
};

// Collects the nodes by following next from the head. The pointers are borrowed from the engine's
// list, and a new build replaces that list, so callers have to collect them again afterwards.
std::vector<TintoraOptionNode*> Nodes(const CJXTreeView& engine) {
  std::vector<TintoraOptionNode*> out;
  for (TintoraOptionNode* n = engine.tintoraHead(); n; n = n->next) out.push_back(n);
  return out;
}

TEST_F(RulesTest, TintoraListFromTheDriverFeatures) {
  ASSERT_EQ(engine_->BuildTintoraOptionList(nullptr, nullptr), 1);
  std::vector<TintoraOptionNode*> nodes = Nodes(*engine_);
  // The order is depth first. JXTintora_Text_NeutralGrays gives the group Text, the feature
  // NeutralGrays and then its options. Halftone follows without a second Text node, because a
  // group is entered once for neighbouring features.
  const std::vector<NodeView> expected = {
      {1, u"Text"},     {2, u"NeutralGrays"}, {3, u"NoCmd"},     {3, u"Auto"},     {3, u"BlackOnly"},
      {3, u"4-Color"},  {2, u"Halftone"},     {3, u"NoCmd"},     {3, u"Smooth"},   {3, u"Detail"},
      {1, u"Photo"},    {2, u"NeutralGrays"}, {3, u"NoCmd"},     {3, u"Auto"},     {3, u"BlackOnly"}};
  ASSERT_EQ(nodes.size(), expected.size());
  for (size_t i = 0; i < nodes.size(); ++i) {
    EXPECT_EQ(nodes[i]->level, expected[i].level) << i;
    EXPECT_EQ(std::u16string(nodes[i]->keywordName), expected[i].keyword) << i;
    // Checks the back links along with the order: the first node has no predecessor, and every
    // other node points at the one before it.
    EXPECT_EQ(nodes[i]->previous, i ? nodes[i - 1] : nullptr);
  }
  EXPECT_EQ(engine_->tintoraTail(), nodes.back());
  EXPECT_EQ(nodes[0]->stringId, 7001);
  // A group node has no options to choose from, so its index is -1 and not 0, which would name a
  // first option.
  EXPECT_EQ(nodes[0]->chosenIndex, -1);
  EXPECT_EQ(nodes[1]->stringId, 7002);
  EXPECT_EQ(nodes[1]->helpIndex, 41);
  EXPECT_EQ(nodes[1]->chosenIndex, 1);  // "Auto" is the fifth option
  EXPECT_EQ(std::u16string(nodes[1]->automaticChoice), u"Auto");
  EXPECT_EQ(std::u16string(nodes[3]->displayName), u"Automatic");
  EXPECT_EQ(std::u16string(nodes[6]->automaticChoice), u"Smooth");
  EXPECT_EQ(std::u16string(nodes[11]->automaticChoice), u"");  // "auto" has no second part
  EXPECT_TRUE(Item("JXTintora_Text_Halftone")->Flags & OPTIF_HIDE);

  // A second build replaces the list.
  ASSERT_EQ(engine_->BuildTintoraOptionList(nullptr, nullptr), 1);
  EXPECT_EQ(Nodes(*engine_).size(), expected.size());
}

// The PCL XL list has 15 nodes over three features. Dropping one option from each of them leaves
// 15 - 3 = 12.
TEST_F(PostScriptRulesTest, TintoraListLeavesOutTheLastPostScriptOption) {
  ASSERT_EQ(engine_->BuildTintoraOptionList(nullptr, nullptr), 1);
  EXPECT_EQ(Nodes(*engine_).size(), 12u);
}

// On this kind of queue the list follows the model's entries and not the sheet: there is no Photo
// group and no NoCmd option, and the total is 8 nodes. A keyword the sheet does not know is kept,
// with an empty display name, so callers have to cope with that.
TEST_F(RulesTest, TintoraListFromTheModelOnSelectionAtPrintTimePrinters) {
  SetPrinterDword(u"QuessaPrinter", 1);
  ASSERT_EQ(engine_->BuildTintoraOptionList(nullptr, nullptr), 1);
  std::vector<TintoraOptionNode*> nodes = Nodes(*engine_);
  const std::vector<NodeView> expected = {{1, u"Text"},  {2, u"NeutralGrays"}, {3, u"Auto"},    {3, u"BlackOnly"},
                                          {2, u"Halftone"}, {3, u"Smooth"},    {3, u"Detail"}, {3, u"Unknown"}};
  ASSERT_EQ(nodes.size(), expected.size());
  for (size_t i = 0; i < nodes.size(); ++i) {
    EXPECT_EQ(nodes[i]->level, expected[i].level) << i;
    EXPECT_EQ(std::u16string(nodes[i]->keywordName), expected[i].keyword) << i;
  }
  // The automatic choice is the model's BlackOnly here, while the list built from the driver's
  // features has Auto for the same feature.
  EXPECT_EQ(std::u16string(nodes[1]->automaticChoice), u"BlackOnly");
  EXPECT_EQ(std::u16string(nodes[7]->displayName), u"");  // not an option of the feature
}

// The name is 90 characters long, so the copy has to stop at 79 and still end in a null. Without
// the null, building the string from keywordName would run past the text.
TEST_F(RulesTest, TintoraNodeNamesAreCutTo79Characters) {
  TintoraOptionNode node;
  const std::u16string longName(90, u'k');
  engine_->FillTintoraOptionNode(Item("JXTintora_Text_Halftone"), longName.c_str(), {u"s_1_2", u"h_3", u"a_x", u"v"},
                                 &node, 1, nullptr);
  EXPECT_EQ(std::u16string(node.keywordName), longName.substr(0, 79));
}

// ---- administrator settings and locks ----

TEST_F(RulesTest, AdministratorWatermarkAndFont) {
  // A name of the table shows the resource module's string, " [none]" when
  // the module has none.
  CJXCommon strings;
  // The expected text is read from the queue's own resource module, so the test holds with and
  // without that module.
  strings.LoadResourceModule(printer_);
  char16_t confidential[kResourceStringChars] = {};
  const std::u16string expected =
      strings.resourceModule() && strings.LoadResourceString(879, confidential) ? confidential : u" [none]";
  const struct {
    const char16_t* value;
    std::u16string text;
  } kCases[] = {{u"Confidential", expected}, {u"Office Copy", u"Office Copy"}};
  // A name from the table is replaced by its resource string, while any other text, such as Office
  // Copy, is taken over unchanged. The result goes into both the name and the text field.
  for (const auto& c : kCases) {
    SetText(kDevModeItems, u"Watermarks", c.value);
    engine_->ApplyDMCWatermark();
    EXPECT_EQ(engine_->workingSettings().View().Text(treefield::kWatermarkName, 256), c.text);
    EXPECT_EQ(engine_->workingSettings().View().Text(treefield::kWatermarkText, 256), c.text);
    EXPECT_EQ(engine_->workingSettings().View().U32(JXOffset::UserNameWatermark), 0u);
  }
  // The user-name watermark, in either spelling, says so.
  SetText(kDevModeItems, u"Watermarks", u"[username]");
  engine_->ApplyDMCWatermark();
  EXPECT_EQ(engine_->workingSettings().View().U32(JXOffset::UserNameWatermark), 1u);
  SetText(kDevModeItems, u"Watermarks", u"Office Copy");
  engine_->ApplyDMCWatermark();
  // The administrator's watermark is found in the queue's pool by its name.
  for (const char16_t* name : {u"Draft Copy", u"Office Copy"}) {
    WatermarkListEntry entry;
    entry.name = entry.text = name;
    BYTE* record = nullptr;
    ASSERT_TRUE(SerializeWatermark(&record, &entry));
    const std::u16string value = name[0] == u'D' ? u"WatermarkPool:0" : u"WatermarkPool:1";
    const DWORD rc = SetPrinterDataExW(printer_, u"JXPresetRoot\\WatermarkPoolData", value.c_str(), REG_BINARY,
                                       record, kWatermarkRecordSize);
    // SerializeWatermark allocates the record and the caller frees it. This comes before the
    // assertion, because a failing ASSERT returns from the test and would leak the buffer.
    delete[] record;
    ASSERT_EQ(rc, DWORD(ERROR_SUCCESS));
  }
  // The index starts at 7, a position that no record in this test has, so the 1 below can come
  // from nothing but finding Office Copy in WatermarkPool:1.
  engine_->workingSettings().View().SetI32(JXOffset::WatermarkIndex, 7);
  engine_->ApplyDMCWatermark();
  EXPECT_EQ(engine_->workingSettings().View().I32(JXOffset::WatermarkIndex), 1);
  SetText(kDevModeItems, u"Watermarks", u"Not Pooled");
  engine_->ApplyDMCWatermark();  // not in the pool: the index stays
  EXPECT_EQ(engine_->workingSettings().View().I32(JXOffset::WatermarkIndex), 1);
  // This face is not accepted and the field is left empty, while the test's own font face is
  // stored as it stands.
  SetText(kDevModeItems, u"WMFont", u"Raster Sans Bitmap");
  engine_->ApplyDMCWatermark();
  EXPECT_EQ(engine_->workingSettings().View().Text(1272, 256), u"");
  SetText(kDevModeItems, u"WMFont", TOV_TEST_FONT_FACE);
  engine_->ApplyDMCWatermark();
  EXPECT_EQ(engine_->workingSettings().View().Text(1272, 256), TOV_TEST_FONT_FACE);
}

TEST_F(RulesTest, LockValues) {
  const struct {
    const char16_t* value;
    int32_t locked;
  } kCases[] = {{u"Lock", 1}, {u"LOCK", 1}, {u"Unlocked", 0}, {nullptr, 0}};
  // Case is ignored and the word has to be Lock; Unlocked does not count although it contains it.
  // The null case deletes the value left by the case before, so a missing value is tested and not
  // the old one.
  for (const auto& c : kCases) {
    if (c.value) SetText(kLocks, u"TargetSizeChoice", c.value);
    else DeletePrinterDataExW(printer_, kLocks, u"TargetSizeChoice");
    EXPECT_EQ(CJXTreeView::IsDMCLocked(printer_, nullptr, u"TargetSizeChoice"), c.locked);
    EXPECT_EQ(engine_->IsTargetSizeLocked(), c.locked);
  }
}

TEST_F(RulesTest, AdministratorPrintQualityVisibilityAndSelection) {
  AdminPrintSettings& a = parser_.admin;
  a.groupHidden[1] = 1;
  a.turboModeState = 2;
  engine_->ApplyDMCPrintQualityVisibility(&parser_);
  EXPECT_TRUE(OptionFlags("PrintQualityGroup", 1) & OPTPF_HIDE);
  EXPECT_FALSE(OptionFlags("PrintQualityGroup", 0) & OPTPF_HIDE);
  EXPECT_TRUE(Item("JXTurboMode")->Flags & OPTIF_DISABLED);
  EXPECT_FALSE(Item("JXPhotoPaperPrinting")->Flags & OPTIF_DISABLED);

  // The administrator's own group is hidden: the selection stays.
  std::u16string(u"PQGroup_2").copy(a.printQualityGroup, 255);
  // copy() writes no terminating null, so these fields have to be zero beforehand. The lengths 255
  // and 79 limit the write.
  a.groupIndex = 1;
  std::u16string(u"1200dpi").copy(a.resolution, 79);
  std::u16string(u"Fast").copy(a.quickel, 79);
  engine_->ApplyDMCPrintQualitySelection(&parser_);
  EXPECT_EQ(Current("PrintQualityGroup"), u"PQGroup_1");
  EXPECT_EQ(Current("Resolution"), u"1200dpi");
  EXPECT_EQ(Current("Quickel"), u"Fast");
  EXPECT_EQ(Current("JXTurboMode"), u"On");  // disabled: selection 0
  // The group name is the same as before; the index now points at a group that is not hidden, so
  // this time the selection goes through. Resolution and Quickel were applied even while the group
  // was refused.
  a.groupIndex = 0;
  engine_->ApplyDMCPrintQualitySelection(&parser_);
  EXPECT_EQ(Current("PrintQualityGroup"), u"PQGroup_2");
}

TEST_F(RulesTest, SecurePrintingAndEconomodeFromTheAdministrator) {
  // The registry flag is the reverse of the option: Disable stores 1 and Enable stores 0. It is a
  // four-byte value, and its low byte comes first.
  for (const auto& [value, option, flag] :
       {std::tuple{u"disable", u"Disable", 1u}, std::tuple{u"Enable", u"Enable", 0u}}) {
    SetText(kDevModeItems, u"SecurePrinting", value);
    EXPECT_TRUE(engine_->ApplyDMCSecurePrinting());
    EXPECT_EQ(Current("SecurePrinting"), option);
    std::vector<BYTE> bytes = Data(u"DisableSecurePrinting");
    ASSERT_EQ(bytes.size(), 4u);
    EXPECT_EQ(bytes[0], flag);
  }
  // The state field holds 2 for off and 3 for on, so testing it for non-zero cannot tell the two
  // apart.
  for (const auto& [value, option, state] :
       {std::tuple{u"FALSE", u"FALSE", 2u}, std::tuple{u"TRUE", u"TRUE", 3u}}) {
    SetText(kOptItems, u"EconoMode", value);
    engine_->ApplyDMCEconomode();
    EXPECT_EQ(Current("Economode"), option);
    EXPECT_EQ(private_.View().U32(4228), state);
  }
}

TEST_F(RulesTest, EconomodeLockFallsThroughToTheQualityGroupLock) {
  SetText(kLocks, u"EconoMode", u"LOCK");
  SetText(kOptItems, u"EconoMode", u"true");
  EXPECT_FALSE(engine_->ApplyDMCEconomodeLock(printer_));  // no economode resolution, no group lock
  // The text is not the word Lock and still takes effect here, unlike the target size lock above.
  // PQGroup_3 then comes from the administrator's option value.
  SetText(kLocks, u"PrintQualityGroup", u"anything");
  SetText(kOptItems, u"PrintQualityGroup", u"PQGroup_3");
  EXPECT_TRUE(engine_->ApplyDMCEconomodeLock(printer_));
  EXPECT_EQ(Current("PrintQualityGroup"), u"PQGroup_3");
}

// Gives the engine the application flags of a chosen program path, so a test can pose as rundll32
// or an ordinary application without running in one.
class HostedEngine : public CJXTreeView {
 public:
  explicit HostedEngine(const std::u16string& host) { appFlags_ = new CVorlaAppFlags(host); }
};

TEST_F(RulesTest, EconomodeOnAColourDeviceNeedsTheDevicesWord) {
  // A colour device printing in colour at selection time, no colour
  // economode feature: economode goes unless the device's capability data
  // names it.
  SetPrinterDword(u"QuessaPrinter", 1);
  sheet_->Select("DynamicRender", "COLORDEVICE");
  sheet_->Select("Economode", "TRUE");
  private_.View().SetU32(16, 2);
  EXPECT_EQ(engine_->UpdateEconomodeAvailability(), 0);
  EXPECT_EQ(Current("Economode"), u"FALSE");

  SetText(u"PrinterDriverData\\JCTData", u"EconoMode", u"true");
  // The first engine has just switched the option to FALSE, so it has to be turned on again for
  // the second one to have something to keep.
  sheet_->Select("Economode", "TRUE");
  CJXTreeView fresh;  // the capability data is read once per engine
  fresh.SetCoreHelper(helper_.get());
  fresh.SetCommonUIParam(&sheet_->param);
  EXPECT_EQ(fresh.UpdateEconomodeAvailability(), 1);
  EXPECT_EQ(Current("Economode"), u"TRUE");
  fresh.SetCoreHelper(nullptr);
}

TEST_F(RulesTest, UserDefaultsAreRefusedInManagementHostsUnlessAllowed) {
  const struct {
    const char16_t* host;
    bool allowed;
  } kCases[] = {{u"C:\\Windows\\System32\\rundll32.exe", false},
                {u"C:\\Windows\\explorer.exe", false},
                {u"C:\\Program Files\\Writer\\writer.exe", true}};
  SetText(u"JXPresetRoot", u"JXRestrictedUserGuid", u"{5A1C0E2B-7D44-4B0A-9E51-1F2D3C4B5A69}");
  PrintPolicyHelper reader(printer_);
  // Explorer and rundll32 are refused and an ordinary application is allowed. Without a policy
  // reader the answer is yes for all three hosts.
  for (const auto& c : kCases) {
    HostedEngine engine(c.host);
    EXPECT_EQ(engine.IsUserDefaultsAllowed(&reader), c.allowed);
    EXPECT_TRUE(engine.IsUserDefaultsAllowed(nullptr));
  }
  // The policy outranks the host: with AllowUserDefaults set to 1, even rundll32 gets a yes.
  ASSERT_TRUE(reader.SetPolicyDword(ManagedPolicyName(AllowUserDefaults), 1));
  HostedEngine engine(u"C:\\Windows\\System32\\rundll32.exe");
  EXPECT_TRUE(engine.IsUserDefaultsAllowed(&reader));
}

TEST_F(RulesTest, QualityGroupSelectedByItsText) {
  // Empty and unknown texts give the same result code, which serves as "no match" here. The match
  // is on the option's displayed text and not its keyword, so "professional" selects PQGroup_4.
  EXPECT_EQ(engine_->SelectPrintQualityGroupByValue(u""), kCoreOptionTextIsResourceId);
  EXPECT_EQ(engine_->SelectPrintQualityGroupByValue(u"Nothing Like It"), kCoreOptionTextIsResourceId);
  EXPECT_EQ(engine_->SelectPrintQualityGroupByValue(u"professional"), kCoreOk);
  EXPECT_EQ(Current("PrintQualityGroup"), u"PQGroup_4");
}

// The lower-case text that matched on the PCL XL queue is refused here, so callers have to pass
// the text in its exact spelling.
TEST_F(PostScriptRulesTest, QualityGroupTextComparedExactlyOnPostScript) {
  EXPECT_EQ(engine_->SelectPrintQualityGroupByValue(u"professional"), kCoreOptionTextIsResourceId);
  EXPECT_EQ(engine_->SelectPrintQualityGroupByValue(u"Draft"), kCoreOk);
  EXPECT_EQ(Current("PrintQualityGroup"), u"PQGroup_3");
}

TEST_F(RulesTest, DynamicRenderTypeValue) {
  const struct {
    const char* option;
    BYTE type;
  } kCases[] = {{"MONODEVICE", 2}, {"COLORDEVICE", 1}, {"colordevice", 1}, {"NORMAL", 0}};
  // Case is ignored, and NORMAL writes a 0 where it might have left the value out. The colour type
  // left by the case before is thereby replaced.
  for (const auto& c : kCases) {
    sheet_->Select("DynamicRender", c.option);
    engine_->WriteDynamicRenderType();
    std::vector<BYTE> bytes = Data(u"DynamicRenderType");
    ASSERT_EQ(bytes.size(), 4u);
    EXPECT_EQ(bytes[0], c.type) << c.option;
  }
}

TEST_F(RulesTest, PrintContractColourOptions) {
  FeatureInfo** list = nullptr;
  int32_t count = 0;
  // The return value alone does not say whether there is a list: with no stored setting the call
  // succeeds and leaves the list null, with 1 it fails, and with 2 it succeeds and fills in five
  // features. Callers have to check the pointer as well.
  EXPECT_TRUE(engine_->GetPrintContractColorOptions(printer_, &list, &count));
  EXPECT_EQ(list, nullptr);
  SetBidi(u"PC_COLOR_SETTINGS", 1);
  EXPECT_FALSE(engine_->GetPrintContractColorOptions(printer_, &list, &count));
  SetBidi(u"PC_COLOR_SETTINGS", 2);
  ASSERT_TRUE(engine_->GetPrintContractColorOptions(printer_, &list, &count));
  ASSERT_EQ(count, 5);
  EXPECT_EQ(std::u16string(list[0]->featureName), u"JXTintora_ColorOptions_EdgeControl");
  EXPECT_EQ(list[0]->count, 5);
  EXPECT_EQ(std::u16string(list[4]->defaultOption), u"Auto");
  EXPECT_EQ(std::u16string(list[4]->optionKeywords[2]), u"4-Color");
  // The list now belongs to the caller and is released with the count that came with it.
  FreeFeatureInfoArray(list, count);
}

// ---- managed policies ----

class PolicyTest : public RulesTest {
 protected:
  void SetUp() override {
    // The base class has to run first, because the value on the next line is written to the queue
    // it prepares.
    RulesTest::SetUp();
    SetPrinterDword(u"QuesUpdateNow", 1);  // policies apply on a refresh
  }
  void Policy(DWORD number, DWORD code) { SetPrinterDword(ManagedPolicyName(number), code); }
  // A view into the engine's settings, not a copy: what a test writes through it is what the next
  // rule reads.
  JXBlock Working() { return engine_->workingSettings().View(); }
};

TEST_F(PolicyTest, DuplexPolicyImposesTheEdge) {
  const struct {
    DWORD code;
    SHORT duplex;
    DWORD flip;
    const char16_t* option;
  } kCases[] = {{2, 3, 1, u"HORIZONTAL"}, {1, 2, 0, u"VERTICAL"}};
  // The policy's numbering runs against the DEVMODE one: code 2 gives 3 (horizontal, with flip 1),
  // and code 1 gives 2 (vertical, with flip 0). The result must agree in the private settings, the
  // working settings, the DEVMODE and the sheet.
  for (const auto& c : kCases) {
    Policy(ManagedDuplex, c.code);
    engine_->ApplyManagedDuplexPolicy();
    EXPECT_EQ(private_.View().I16(treefield::kDuplex), c.duplex) << c.code;
    EXPECT_EQ(Working().I16(treefield::kDuplex), c.duplex);
    EXPECT_EQ(devmode_.dmDuplex, c.duplex);
    EXPECT_EQ(private_.View().U32(JXOffset::FlipPagesUp), c.flip);
    EXPECT_EQ(Current("Duplex"), c.option);
    EXPECT_EQ(engine_->managedPolicies().duplexApplied, 1);
  }
}

TEST_F(PolicyTest, WithoutThePolicyTheAdministratorsDuplexLockHolds) {
  const struct {
    const char16_t* lock;
    const char16_t* item;
    SHORT before, after;
  } kCases[] = {
      {u"Lock", u"TRUE", 3, 3},   // locked on keeps the short edge
      {u"lock", u"true", 1, 2},   // locked on from one-sided: the long edge
      {u"Lock", u"FALSE", 2, 1},  // locked off
      {u"Open", u"TRUE", 3, 3},   // no lock: nothing
  };
  for (const auto& c : kCases) {
    SetText(u"DMCLockData\\Printing", u"Duplex", c.lock);
    SetText(u"DMCDriverData\\Printing\\DevModeItems", u"Duplex", c.item);
    // Both copies start from the same value, because the rule is expected to keep them equal.
    // Taking the second case, 1 becomes 2 in each; a sheet already on 3 keeps its short edge.
    Working().SetI16(treefield::kDuplex, c.before);
    private_.View().SetI16(treefield::kDuplex, c.before);
    engine_->ApplyManagedDuplexPolicy();
    EXPECT_EQ(Working().I16(treefield::kDuplex), c.after) << (&c - kCases);
    EXPECT_EQ(private_.View().I16(treefield::kDuplex), c.after);
    // A lock changes the duplex value but is not reported as an applied policy.
    EXPECT_EQ(engine_->managedPolicies().duplexApplied, 0);
  }
}

TEST_F(PolicyTest, EconomodeAndGrayscalePolicies) {
  // Ends in the same state value 3 that the administrator's TRUE gives, in both settings blocks.
  Policy(ManagedEconomode, 1);
  engine_->ApplyManagedEconomodePolicy();
  EXPECT_EQ(Current("Economode"), u"TRUE");
  EXPECT_EQ(private_.View().U32(4228), 3u);
  EXPECT_EQ(Working().U32(4228), 3u);

  Policy(ManagedGrayscale, 1);
  engine_->ApplyManagedGrayscalePolicy();
  EXPECT_EQ(private_.View().U32(treefield::kGrayscale), 1u);
  EXPECT_EQ(private_.View().I16(60), 1);
  EXPECT_EQ(devmode_.dmColor, DMCOLOR_MONOCHROME);
  // A colour device keeps its grey item off.
  EXPECT_EQ(Current("JXPrintInGrayScale"), u"FALSE");
  EXPECT_EQ(private_.View().U32(244), 2u);

  // A stored 0 is an instruction and not the absence of a policy: it switches grey printing off
  // again and puts the DEVMODE back to colour.
  Policy(ManagedGrayscale, 0);
  engine_->ApplyManagedGrayscalePolicy();
  EXPECT_EQ(private_.View().U32(treefield::kGrayscale), 0u);
  EXPECT_EQ(devmode_.dmColor, DMCOLOR_COLOR);
}

TEST_F(PolicyTest, QualityPoliciesOfTheListedMfp) {
  SetText(u"PrinterDriverData\\BidiCache", u"MODEL_NAME", u"JX RX5120 Color MFP");
  // The model name was changed behind the engine's back, so the engine has to forget the one it
  // holds before the policy looks at it.
  engine_->ClearModelName();
  // Code 3 turns on grey printing, while codes 1 and 2 look for a quality group by its text. The
  // applied flag is set anew by each call, so the failed search for code 2 takes it from 1 back to
  // 0.
  Policy(ManagedTamberQAC, 3);
  engine_->ApplyManagedTamberQACPolicy();
  EXPECT_EQ(engine_->managedPolicies().qacApplied, 1);
  EXPECT_EQ(private_.View().U32(treefield::kGrayscale), 1u);
  EXPECT_EQ(Working().U32(treefield::kGrayscale), 1u);

  Policy(ManagedTamberQAC, 1);
  engine_->ApplyManagedTamberQACPolicy();
  EXPECT_EQ(Current("PrintQualityGroup"), u"PQGroup_4");  // "Professional"
  EXPECT_EQ(engine_->managedPolicies().qacApplied, 1);
  Policy(ManagedTamberQAC, 2);  // no "General office" group
  engine_->ApplyManagedTamberQACPolicy();
  EXPECT_EQ(engine_->managedPolicies().qacApplied, 0);
}

// The policy ends on the Draft group, PQGroup_3, and the fallback still counts as applied.
TEST_F(PolicyTest, OfficeInkFallsBackToDraft) {
  Policy(ManagedOfficeInkSetting, 2);
  engine_->ApplyManagedOfficeInkPolicy();
  EXPECT_EQ(Current("PrintQualityGroup"), u"PQGroup_3");
  EXPECT_EQ(engine_->managedPolicies().officeInkApplied, 1);
}

TEST_F(PolicyTest, PrivatePrintPolicy) {
  // The privatePrint column is compared with JXOffset::PinRequired, and pinRequired with the
  // offsets 4180 and 4184. Code 5 gives storage mode 4 and takes over the PIN, code 8 gives mode 2
  // and asks for a PIN without supplying one, and code 7 switches everything off.
  const struct {
    DWORD code;
    DWORD mode, privatePrint, pinRequired;
    LONG pin;
  } kCases[] = {{7, 0, 0, 0, -1}, {5, 4, 1, 0, 4321}, {8, 2, 0, 1, -1}};
  // The PIN policy is present for all three cases, yet just code 5 uses it; the other two have to
  // leave the field at -1.
  Policy(ManagedPPPin, 4321);
  for (const auto& c : kCases) {
    // Mode 3 is the result of none of the cases, so a rule that did nothing would be noticed.
    private_.View().SetU32(treefield::kJobStorageMode, 3);
    private_.View().SetI32(treefield::kPin, -1);
    Working().SetU32(treefield::kJobStorageMode, 3);
    Policy(ManagedPrivatePrint, c.code);
    engine_->ApplyManagedPrivatePrintPolicy();
    EXPECT_EQ(private_.View().U32(treefield::kJobStorageMode), c.mode) << c.code;
    EXPECT_EQ(Working().U32(treefield::kJobStorageMode), c.mode);
    EXPECT_EQ(private_.View().U32(JXOffset::PinRequired), c.privatePrint);
    EXPECT_EQ(private_.View().U32(4180), c.pinRequired);
    EXPECT_EQ(private_.View().U32(4184), c.pinRequired);
    EXPECT_EQ(private_.View().I32(treefield::kPin), c.pin);
  }
  // A selection-at-print-time queue without job retention ignores it.
  SetPrinterDword(u"QuessaPrinter", 1);
  SetPrinterDword(u"QuesDisableJobRetention", 1);
  // The policy left over from the loop is code 8, which would give mode 2. The 3 surviving shows
  // that the policy was skipped as a whole.
  private_.View().SetU32(treefield::kJobStorageMode, 3);
  engine_->ApplyManagedPrivatePrintPolicy();
  EXPECT_EQ(private_.View().U32(treefield::kJobStorageMode), 3u);
}

TEST_F(PolicyTest, ColourProhibitionAndPolicyVersion) {
  SetText(u"JXPresetRoot", u"JXRestrictedUserGuid", u"{5A1C0E2B-7D44-4B0A-9E51-1F2D3C4B5A69}");
  PrintPolicyHelper reader(printer_);
  // The prohibition is written through the policy reader and not through Policy(). Its effect on
  // the private settings is the same as that of the grey printing policy, with a flag of its own
  // to tell the two apart.
  ASSERT_TRUE(reader.SetPolicyDwordById(QuesDisableColor, 1));
  engine_->ApplyDisableColorPolicy();
  EXPECT_EQ(private_.View().U32(treefield::kGrayscale), 1u);
  EXPECT_EQ(private_.View().I16(60), 1);
  EXPECT_EQ(engine_->managedPolicies().colorProhibited, 1);

  Policy(ManagedPolicyVersion, 5);
  // Both settings blocks get the number, so either can be compared later with the queue's current
  // policy version.
  engine_->StoreManagedPolicyVersion();
  EXPECT_EQ(private_.View().U32(JXOffset::PolicyVersion), 5u);
  EXPECT_EQ(Working().U32(JXOffset::PolicyVersion), 5u);
}

// A single call has to give the results of the separate rules without one undoing another: duplex
// code 1 still ends on 2 although three more policies run in the same pass.
TEST_F(PolicyTest, AllPoliciesInOneApply) {
  Policy(ManagedDuplex, 1);
  Policy(ManagedEconomode, 1);
  Policy(ManagedGrayscale, 1);
  Policy(ManagedPrivatePrint, 2);
  engine_->ApplyManagedPolicies();
  EXPECT_EQ(private_.View().I16(treefield::kDuplex), 2);
  EXPECT_EQ(Current("Economode"), u"TRUE");
  EXPECT_EQ(devmode_.dmColor, DMCOLOR_MONOCHROME);
  EXPECT_EQ(private_.View().U32(treefield::kJobStorageMode), 2u);
}

}  // namespace
}  // namespace rulestest
