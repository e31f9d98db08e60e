// Applying quick sets to a sheet and comparing the settings with them, over a
// queue with the quick-set GPD, the sheet's core UI helper and the settings
// block; predefined quick sets, Factory Defaults and standard settings.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "foundation/byte_codec.h"
#include "foundation/driver_files.h"
#include "platform/gpd.h"
#include "platform/identity.h"
#include "platform/text.h"
#include "settings/coreui/oem_cui_core_helper.h"
#include "settings/preconfig/print_policy.h"
#include "quickset_sheet.h"
#include "test_queue.h"
#include "ui/core/base/jx_utility.h"
#include "ui/features/jx_xml_parser.h"
#include "ui/preview/watermark_dlg.h"
#include "ui/shortcuts/pre_sets.h"
#include "win32/compstui.h"
#include "win32/windows.h"

namespace quickset_apply_test {

namespace {

using std::u16string;

inline const char16_t kDriver[] = u"TOV Quickset Driver";

class QuickSets : public tovtest::QueueTest {
 public:
  tovtest::QueueSetup Setup() const override {
    platform::DriverPackage package = tovtest::DataPackage(kDriver, "quickset.gpd", {"quickset.xml"});
    package.dependentFiles.push_back(u"quickset.xml");
    return tovtest::QueueSetup().User(tovtest::kAdminUser).Package(package).Queue(u"Quick");
  }
  void SetUp() override {
    tovtest::QueueTest::SetUp();
    Fresh();
  }
  // A new sheet, engine and settings block over the same queue.
  void Fresh() {
    engine_.reset();
    helper_.reset();
    sheet_.reset();
    block_ = JXPrivateDevMode();
    pool_ = std::make_unique<CWaterMarkDlg>();
    target_ = QuickSetTarget();
    sheet_ = std::make_unique<Sheet>(tovtest::DataFile("quickset.gpd"));
    sheet_->param.hPrinter = printer_;
    sheet_->param.pPrinterName = const_cast<LPWSTR>(u"Quick");
    helper_ = std::make_unique<JXOemCUICoreHelper>(&sheet_->param, nullptr);
    engine_ = std::make_unique<CPreSets>();
    engine_->SetCoreHelper(helper_.get());
    engine_->SetCommonUIParam(&sheet_->param);
    engine_->AttachPrinter(printer_);
    block_.View().SetU32(JXOffset::PdlType, PDL_PCL6);
    block_.View().SetU16(JXOffset::Orientation, 1);
    block_.View().SetU16(JXOffset::Duplex, 1);
    block_.View().SetI32(JXOffset::NUpChoice, 1);
    target_.settings = &block_;
    engine_->SetWatermarkPool(pool_.get());
  }
  void TearDown() override {
    g_currentQuickSetTarget = nullptr;
    engine_.reset();
    helper_.reset();
    sheet_.reset();
    platform::SetCurrentUser(tovtest::kAdminUser);
  }

  // A quick set in the engine's list: settings at record offsets, features.
  PresetNode* QuickSet(const char16_t* name, std::vector<std::pair<uint32_t, DWORD>> settings = {},
                       std::vector<std::pair<u16string, u16string>> features = {}) {
    PresetNode* node = engine_->NewPresetNode();
    node->InitHeader();
    node->SetName(name);
    JXBlock record(node->record, sizeof node->record);
    record.SetU16(0xB4, 1);
    record.SetU16(0xB6, 1);
    record.SetU32(0xF8, 1);
    for (auto& [at, value] : settings) record.SetU32(at, value);
    for (auto& [f, o] : features) AppendPresetFeature(&node->features, f.c_str(), o.c_str());
    node->SetFeatureCount(DWORD(features.size()));
    return node;
  }
  DWORD At(size_t offset) { return block_.View().U32(offset); }
  HANDLE queue() const { return printer_; }

  std::unique_ptr<Sheet> sheet_;
  std::unique_ptr<JXOemCUICoreHelper> helper_;
  std::unique_ptr<CPreSets> engine_;
  JXPrivateDevMode block_;
  std::unique_ptr<CWaterMarkDlg> pool_;
  QuickSetTarget target_;
};

WatermarkListEntry Watermark(const char16_t* name, const char16_t* text) {
  WatermarkListEntry w;
  w.name = name;
  w.text = text;
  return w;
}

// ---- applying ----

TEST_F(QuickSets, ApplyEdgeCases) {
  struct Case {
    const char* what;
    std::vector<std::pair<uint32_t, DWORD>> settings;  // record offset, value
    std::vector<std::pair<u16string, u16string>> features;
    std::function<void(QuickSets&)> before;
    std::function<void(QuickSets&)> check;
  };
  const std::vector<Case> cases = {
      {"four pages per sheet clear the page scaling",
       {{0xF8, 4}, {0xF4, 0}, {0x684, 1}},
       {},
       nullptr,
       [](QuickSets& t) {
         EXPECT_EQ(t.At(0xBA4), 4u);
         EXPECT_EQ(t.At(0xB58), 0u) << "ScalePageChoice in the settings";
         EXPECT_EQ(JXConstBlock(t.engine_->FindQuickSet(u"Q")->record, kPresetFixedSize).U32(0x684), 0u)
             << "and in the stored node";
         EXPECT_EQ(t.sheet_->ById(16)->Sel, 3) << "code 4 (six pages) is the core item's fourth choice";
       }},
      {"booklet keeps the page scaling",
       {{0xF8, 4}, {0xF4, 1}, {0x684, 1}},
       {},
       nullptr,
       [](QuickSets& t) { EXPECT_EQ(t.At(0xB58), 1u); }},
      {"a managed duplex policy keeps the flip fields",
       {{0x100, 1}, {0x104, 7}, {0xE0, 3}},
       {},
       [](QuickSets& t) {
         t.block_.View().SetU32(0xBAC, 0);
         t.block_.View().SetU32(0xBB0, 2);
         // The user's policy store is that of the queue's restricted-user id.
         ASSERT_TRUE(CJXUtility::EnsureRestrictedUserGuid(u"Quick"));
         PrintPolicyHelper policy(t.queue());
         ASSERT_TRUE(policy.SetPolicyDword(u"ManagedDuplex", 1));
       },
       [](QuickSets& t) {
         EXPECT_EQ(t.At(0xBAC), 0u);
         EXPECT_EQ(t.At(0xBB0), 2u);
         EXPECT_EQ(t.At(0xB8C), 3u) << "the other layout fields are applied";
         PrintPolicyHelper(t.queue()).SetPolicyDword(u"ManagedDuplex", 0);
       }},
      {"without the policy the flip fields come along",
       {{0x100, 1}, {0x104, 7}},
       {},
       nullptr,
       [](QuickSets& t) {
         EXPECT_EQ(t.At(0xBAC), 1u);
         EXPECT_EQ(t.At(0xBB0), 7u);
       }},
      {"long-edge duplex selects the duplex item",
       {{0xB4, 2}},
       {},
       nullptr,
       [](QuickSets& t) {
         EXPECT_EQ(t.block_.View().U16(JXOffset::Duplex), 2);
         EXPECT_EQ(t.sheet_->Selected("Duplex"), "VERTICAL");
       }},
      {"no duplex unit gives one-sided",
       {{0xB4, 3}},
       {},
       [](QuickSets& t) { t.sheet_->Select("DuplexUnit", "NOTINSTALLED"); },
       [](QuickSets& t) {
         EXPECT_EQ(t.block_.View().U16(JXOffset::Duplex), 1);
         EXPECT_EQ(t.sheet_->Selected("Duplex"), "NONE");
       }},
      {"economode at print-contract level 2",
       {},
       {{u"Economode", u"TRUE"}},
       [](QuickSets& t) { t.engine_->ForcePrintContractLevel(); },
       [](QuickSets& t) {
         EXPECT_EQ(t.sheet_->Selected("PrintQualityGroup"), "PQGroup_ECONOMODE_PC");
         EXPECT_EQ(t.sheet_->Selected("Economode"), "FALSE");
       }},
      {"economode at other levels",
       {},
       {{u"Economode", u"TRUE"}},
       nullptr,
       [](QuickSets& t) {
         EXPECT_EQ(t.sheet_->Selected("PrintQualityGroup"), "PQGroup_NORMAL_PC");
         EXPECT_EQ(t.sheet_->Selected("Economode"), "TRUE");
       }},
      {"a deleted watermark applies as none",
       {},
       {},
       [](QuickSets& t) {
         t.pool_->list() = {Watermark(u" [none]", u""), Watermark(u"Draft", u"DRAFT")};
         t.block_.View().SetU32(0xB4C, 1);
         t.block_.View().SetU32(0xB68, 1);
         JXBlock(t.engine_->FindQuickSet(u"Q")->record, kPresetFixedSize).SetText(0x47C, 256, u"Deleted");
       },
       [](QuickSets& t) {
         EXPECT_EQ(t.block_.View().Text(0xF8, 256), u" [none]");
         EXPECT_EQ(t.At(0xB4C), 0u);
         EXPECT_EQ(t.At(0xB68), 0u);
       }},
      {"without a pool the quick set's watermark stays as it names it",
       {},
       {},
       [](QuickSets& t) {
         t.engine_->SetWatermarkPool(nullptr);
         t.block_.View().SetU32(0xB4C, 1);
         JXBlock(t.engine_->FindQuickSet(u"Q")->record, kPresetFixedSize).SetText(0x47C, 256, u"Draft");
       },
       [](QuickSets& t) {
         EXPECT_EQ(t.block_.View().Text(0xF8, 256), u"Draft");
         EXPECT_EQ(t.At(0xB4C), 1u);
       }},
      {"a watermark of the pool is copied",
       {},
       {},
       [](QuickSets& t) {
         WatermarkListEntry draft = Watermark(u"Draft", u"DRAFT");
         draft.fontName = u"Arial";
         draft.angle = 30;
         draft.fontSize = 60;
         draft.shadeLevel = 3;
         draft.color = 5;
         draft.position = 1;
         draft.formatText = u"[User] [Date]";
         t.pool_->list() = {Watermark(u" [none]", u""), draft};
         JXBlock(t.engine_->FindQuickSet(u"Q")->record, kPresetFixedSize).SetText(0x47C, 256, u"Draft");
       },
       [](QuickSets& t) {
         const JXBlock b = t.block_.View();
         EXPECT_EQ(b.Text(0xF8, 256), u"Draft");
         EXPECT_EQ(b.Text(0x2F8, 256), u"DRAFT");
         EXPECT_EQ(b.Text(0x4F8, 255), u"Arial");
         EXPECT_EQ(b.I32(0x6F8), 30);
         EXPECT_EQ(b.I32(0x6FC), 60);
         EXPECT_EQ(b.I32(0x704), 3);
         EXPECT_EQ(b.I32(0x710), 5);
         EXPECT_EQ(b.U32(0x924), 1u);
         EXPECT_EQ(b.Text(0x724, 256), u"[User] [Date]");
         EXPECT_EQ(t.At(0xB4C), 1u);
       }},
      {"the PIN of the job stays",
       {{0x69C, 1234}, {0x698, 1}},
       {},
       [](QuickSets& t) { t.block_.View().SetI32(JXOffset::Pin, 4711); },
       [](QuickSets& t) {
         EXPECT_EQ(t.block_.View().I32(JXOffset::Pin), 4711);
         EXPECT_EQ(t.At(0xBD4), 1u) << "the PIN-printing switch is a setting";
       }},
      {"grayscale sets the colour mode, secure printing its flag",
       {{0xAC0, 1}, {0x1C10, 2}},
       {},
       nullptr,
       [](QuickSets& t) {
         EXPECT_EQ(t.block_.View().U16(0x3C), 1);
         EXPECT_EQ(t.At(0x1054), 1u);
       }},
      {"standard settings and features go to the sheet",
       {{0xB6, 2}},
       {{u"Copies", u"4"}, {u"Orientation", u"LANDSCAPE"}, {u"MediaType", u"Glossy"}, {u"InputBin", u"Tray1"}},
       nullptr,
       [](QuickSets& t) {
         EXPECT_EQ(t.sheet_->ById(3)->Sel, 4);
         EXPECT_EQ(t.sheet_->ById(103, true)->Sel, 1);
         EXPECT_EQ(t.sheet_->ById(1)->Sel, 1) << "the core orientation follows the settings";
         EXPECT_EQ(t.sheet_->Selected("MediaType"), "Glossy");
         EXPECT_EQ(t.sheet_->Selected("InputBin"), "Tray1");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    QuickSet(u"Q", c.settings, c.features);
    if (c.before) c.before(*this);
    engine_->ApplyQuickSetByName(u"q", &target_);
    EXPECT_TRUE(engine_->active);
    EXPECT_EQ(g_currentQuickSetTarget, &target_);
    c.check(*this);
  }
}

TEST_F(QuickSets, NothingIsAppliedWithoutTheSheetsDevmodeOrTheName) {
  QuickSet(u"Q", {{0xB4, 2}});
  sheet_->param.pOEMDM = nullptr;
  engine_->ApplyQuickSetByName(u"Q", &target_);
  EXPECT_EQ(block_.View().U16(JXOffset::Duplex), 1);
  EXPECT_FALSE(engine_->active);
  sheet_->param.pOEMDM = &block_;
  engine_->ApplyQuickSetByName(u"Other", &target_);
  EXPECT_EQ(block_.View().U16(JXOffset::Duplex), 1);
  EXPECT_TRUE(engine_->active) << "the active flag is set before the look-up";
}

TEST_F(QuickSets, AFourthMediaTypePushesOutTheOldest) {
  target_.mediaTypeIds = {1, 2, 3, 4, 5};
  const char16_t* names[] = {u"Plain", u"Glossy", u"Bond", u"Labels"};
  for (DWORD id = 1; id <= 4; ++id) {
    block_.View().SetU32(0x1098, id);
    engine_->SelectPresetMediaType(&target_, &block_);
    target_.currentMediaType = id;
  }
  EXPECT_EQ(u16string(target_.recentMedia[0]), names[1]);
  EXPECT_EQ(u16string(target_.recentMedia[1]), names[2]);
  EXPECT_EQ(u16string(target_.recentMedia[2]), names[3]);
  EXPECT_EQ(sheet_->Selected("MediaType"), "Labels");
  // A recent one is selected without moving the others.
  block_.View().SetU32(0x1098, 3);
  engine_->SelectPresetMediaType(&target_, &block_);
  EXPECT_EQ(sheet_->Selected("MediaType"), "Bond");
  EXPECT_EQ(u16string(target_.recentMedia[0]), names[1]);
}

// ---- comparing ----

TEST_F(QuickSets, CaptureThenCompareIsEqualForEveryQuickSet) {
  const std::vector<std::vector<std::pair<uint32_t, DWORD>>> sets = {
      {}, {{0xB4, 2}, {0xF8, 4}}, {{0xAC0, 1}, {0xABC, 1}}, {{0x0BC, 1}, {0x0C0, 3}, {0xBF4 + 100, 2}}};
  int n = 0;
  for (const auto& settings : sets) {
    SCOPED_TRACE(n);
    Fresh();
    engine_->posterGridSize = 3;
    PresetNode* node = QuickSet(u"Q", settings, {{u"MediaType", u"Glossy"}});
    std::memcpy(engine_->defaultsName, u"Q", 4);
    block_.View().SetU32(16, 2);  // the colour section is the sheet's
    block_.View().SetU32(36, 3);  // and the Effects section
    block_.View().SetU32(JXOffset::JobStorage, 1);
    block_.View().SetU32(4068, 2);  // a stored job: the job-storage group takes part
    engine_->ApplyQuickSetByName(u"Q", &target_);
    // The sheet names every job it stores; an empty name would be filled by
    // the comparison and then differ from the captured one.
    block_.View().SetText(JXOffset::JobName, 257, u"<Automatic>");
    engine_->CaptureSettingsAsActivePreset(&block_);
    EXPECT_EQ(engine_->SettingsDifferFromActivePreset(&block_), 0);
    EXPECT_EQ(engine_->SettingsMatchPreset(&block_, &engine_->baseline), 1);
    EXPECT_EQ(engine_->SettingsMatchPreset(&block_, node), 0) << "the job name now differs from the quick set's";
    // A changed PIN alone leaves the quick set active.
    block_.View().SetI32(JXOffset::Pin, 1357);
    EXPECT_EQ(engine_->SettingsDifferFromActivePreset(&block_), 0);
    engine_->DetachIfFeaturesChanged();
    EXPECT_TRUE(engine_->active);
    ++n;
  }
}

TEST_F(QuickSets, ComparisonEdgeCases) {
  PresetNode* node = QuickSet(u"Q", {}, {{u"InputBin", u"Automatically Select"}, {u"Duplex", u"VERTICAL"}});
  auto real = [](float v) {
    DWORD bits;
    std::memcpy(&bits, &v, 4);
    return bits;
  };
  JXBlock record(node->record, kPresetFixedSize);
  JXBlock block = block_.View();
  // The reals are compared in hundredths.
  record.SetU32(0x4414, real(1.0f));
  block.SetF32(2936, 1.004f);
  EXPECT_EQ(engine_->EffectsSettingsDiffer(&block_, node), 0);
  block.SetF32(2936, 1.006f);
  EXPECT_EQ(engine_->EffectsSettingsDiffer(&block_, node), 1);
  block.SetF32(2936, 1.0f);

  // "Automatically Select" is the sheet's FORMSOURCE; Duplex counts only
  // through the settings' duplex word.
  EXPECT_EQ(sheet_->Selected("InputBin"), "FORMSOURCE");
  EXPECT_EQ(engine_->FeatureOptionsDiffer(node), 0);
  EXPECT_EQ(engine_->DuplexOrientationDiffer(&block_, node), 0);
  block.SetU16(JXOffset::Duplex, 2);
  EXPECT_EQ(engine_->DuplexOrientationDiffer(&block_, node), 1);
  block.SetU16(JXOffset::Duplex, 1);

  // Ordinary option changes do not detach; EdgeToEdge_PC does; and on a
  // Quessa queue the hard disk is not looked at.
  AppendPresetFeature(&node->features, u"PrinterHardDisk", u"INSTALLED");
  AppendPresetFeature(&node->features, u"EdgeToEdge_PC", u"Off");
  node->SetFeatureCount(4);
  EXPECT_EQ(engine_->FeatureOptionsDiffer(node), 0);
  sheet_->Select("EdgeToEdge_PC", "On");
  EXPECT_EQ(engine_->FeatureOptionsDiffer(node), 1);
  sheet_->Select("EdgeToEdge_PC", "Off");

  // The poster tiles of the grid chosen only.
  record.SetU32(2800 + 4 * 9, 1);
  engine_->posterGridSize = 3;
  EXPECT_EQ(engine_->FinishingSettingsDiffer(&block_, node), 0) << "the tenth tile is outside a 3 x 3 poster";
  record.SetU32(2800 + 4 * 8, 1);
  EXPECT_EQ(engine_->FinishingSettingsDiffer(&block_, node), 1);
  engine_->posterGridSize = 0;
  EXPECT_EQ(engine_->FinishingSettingsDiffer(&block_, node), 0);

  // An empty job name becomes the automatic one before it is compared.
  EXPECT_EQ(engine_->OutputSettingsDiffer(&block_, node), 1);
  EXPECT_EQ(block.Text(JXOffset::JobName, 257), u"<Automatic>");
  record.SetText(0x8A2, 255, u"<Automatic>");
  EXPECT_EQ(engine_->OutputSettingsDiffer(&block_, node), 0);
  block.SetI32(JXOffset::Pin, 99);
  EXPECT_EQ(engine_->OutputSettingsDiffer(&block_, node), 0) << "the PIN is never compared";

  // Watermark names: JXNWatermark installed leaves them out.
  record.SetText(0x47C, 256, u"Draft");
  EXPECT_EQ(engine_->EffectsSettingsDiffer(&block_, node), 1);
  sheet_->Select("JXNWatermark", "INSTALLED");
  EXPECT_EQ(engine_->EffectsSettingsDiffer(&block_, node), 0);

  EXPECT_EQ(engine_->SettingsMatchPreset(&block_, nullptr), 1);
  EXPECT_EQ(engine_->PaperSettingsDiffer(&block_, nullptr), 0);
}

TEST_F(QuickSets, TwoReservedWatermarkNamesAreEqual) {
  HMODULE module = LoadLibraryExW(u"tovsib01.dll", nullptr, DONT_RESOLVE_DLL_REFERENCES);
  ASSERT_NE(module, nullptr);
  engine_->SetResourceModule(module);
  char16_t** all = nullptr;
  ASSERT_TRUE(CJXUtility::LoadStringAllLanguages(module, 874, &all));
  u16string english, other;
  for (int i = 0; i < kUILanguageCount; ++i)
    if (all[i][0] && english.empty()) english = all[i];
    else if (all[i][0] && u16string(all[i]) != english && other.empty()) other = all[i];
  CJXUtility::FreeStringAllLanguages(all);
  ASSERT_FALSE(other.empty());
  PresetNode* node = QuickSet(u"Q");
  JXBlock(node->record, kPresetFixedSize).SetText(0x47C, 256, english);
  block_.View().SetText(248, 256, other);
  EXPECT_EQ(engine_->EffectsSettingsDiffer(&block_, node), 0);
  block_.View().SetText(248, 256, u"Confidential");
  EXPECT_EQ(engine_->EffectsSettingsDiffer(&block_, node), 1);
  engine_->SetResourceModule(nullptr);
  FreeLibrary(module);
}

TEST_F(QuickSets, ACustomFormIsComparedByName) {
  FORM_INFO_1W form{};
  form.Flags = FORM_USER;
  form.pName = const_cast<LPWSTR>(u"My Card");
  form.Size = {100000, 60000};
  form.ImageableArea = {0, 0, 100000, 60000};
  ASSERT_TRUE(AddFormW(printer_, 1, reinterpret_cast<BYTE*>(&form)));
  EXPECT_TRUE(engine_->IsCustomPaperSize(u"My Card"));
  EXPECT_FALSE(engine_->IsCustomPaperSize(u"Letter"));
  // The sheet's form item shows the custom form's name.
  OPTITEM* paper = sheet_->Item("PaperSize");
  static char16_t custom[] = u"My Card";
  paper->pOptType->pOptParam[1].pData = custom;
  sheet_->Select("PaperSize", "A4");
  PresetNode* node = QuickSet(u"Q", {}, {{u"PaperSize", u"my card"}});
  EXPECT_EQ(engine_->FeatureOptionsDiffer(node), 0);
  PresetNode* other = QuickSet(u"R", {}, {{u"PaperSize", u"A4"}});
  EXPECT_EQ(engine_->FeatureOptionsDiffer(other), 1);
}

TEST_F(QuickSets, DetachingSetsThePromptAndMarkSheetChanged) {
  QuickSet(u"Q", {}, {{u"EdgeToEdge_PC", u"Off"}});
  engine_->ApplyQuickSetByName(u"Q", &target_);
  sheet_->Select("EdgeToEdge_PC", "On");
  engine_->DetachIfFeaturesChanged();
  EXPECT_FALSE(engine_->active);
  EXPECT_EQ(u16string(engine_->currentName), u16string(engine_->promptText));

  engine_->ApplyQuickSetByName(u"Q", &target_);
  OPTITEM* media = sheet_->Item("MediaType");
  media->pOptType->pOptParam[media->Sel].Flags |= OPTPF_OVERLAY_WARNING_ICON;
  engine_->DetachIfOptionsChanged();
  EXPECT_FALSE(engine_->active) << "a constrained option is selected";

  HWND sheet = CreateWindowExW(0, u"Static", u"Sheet", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  HWND page = CreateWindowExW(0, u"Static", u"Page", WS_CHILD, 0, 0, 10, 10, sheet, nullptr, nullptr, nullptr);
  EXPECT_EQ(engine_->MarkSheetChanged(page), 1);
  EXPECT_EQ(engine_->sheetChanged, 1);
  DestroyWindow(sheet);
}

// ---- predefined quick sets, Factory Defaults and standard settings ----

TEST_F(QuickSets, StandardSettingsOfCopiesAndCollate) {
  OPTITEM* copies = sheet_->ById(3);
  copies->Sel = 2;
  engine_->ApplyStandardSetting(3, u"On");
  EXPECT_EQ(copies->Sel, 2) << "the copy count stays";
  EXPECT_TRUE(copies->Flags & OPTIF_ECB_CHECKED);
  engine_->ApplyStandardSetting(3, u"5");
  EXPECT_EQ(copies->Sel, 5);
  EXPECT_TRUE(copies->Flags & OPTIF_ECB_CHECKED) << "collate stays";
  engine_->ApplyStandardSetting(3, u"FALSE");
  EXPECT_FALSE(copies->Flags & OPTIF_ECB_CHECKED);
  engine_->ApplyStandardSetting(104, u"1");
  EXPECT_EQ(sheet_->ById(104, true)->Sel, 1);
  EXPECT_EQ(sheet_->ById(17)->Sel, 1) << "the standard page-order item follows";
  engine_->ApplyStandardSetting(7, u"2");
  EXPECT_EQ(sheet_->Selected("Duplex"), "NONE") << "duplex is the settings copy's";
}

TEST_F(QuickSets, FactoryDefaultsAndTheNameField) {
  QuickSet(u"Factory Defaults", {{0xB4, 2}}, {{u"Copies", u"3"}});
  EXPECT_EQ(engine_->FindFactoryDefaultsPreset(), engine_->quickSets.head);
  engine_->ApplyFactoryDefaults(&block_);
  EXPECT_EQ(u16string(engine_->defaultsName), u"Factory Defaults");
  EXPECT_EQ(block_.View().Text(8316, 82), u"Factory Defaults");
  EXPECT_EQ(block_.View().U16(JXOffset::Duplex), 2);
  EXPECT_EQ(sheet_->ById(3)->Sel, 3);
}

TEST(StripMnemonicMarks, Cases) {
  const std::vector<std::pair<u16string, u16string>> cases = {
      {u"&Save", u"Save"},
      {u"Save (&S)", u"Save "},
      {u"Fish & Chips", u"Fish & Chips"},
      {u"Plain", u"Plain"},
      {u"A&&B", u"AB"},
  };
  for (const auto& [in, out] : cases) {
    char16_t* copy = nullptr;
    ASSERT_TRUE(StripMnemonicMarks(in.c_str(), &copy));
    EXPECT_EQ(u16string(copy), out) << platform::ToUtf8(in);
    delete[] copy;
  }
  char16_t* copy = reinterpret_cast<char16_t*>(1);
  EXPECT_FALSE(StripMnemonicMarks(u"", &copy));
  EXPECT_EQ(copy, nullptr);
}

TEST_F(QuickSets, PredefinedCountKeepsSixteenBits) {
  engine_->quickSetCount = 65536 + 7;
  engine_->WritePredefinedQuickSetCount();
  DWORD type = 0, value = 0, needed = 0;
  ASSERT_EQ(GetPrinterDataExW(printer_, kPresetRootKey, kPredefinedQuicksetCountValue, &type,
                              reinterpret_cast<BYTE*>(&value), 4, &needed),
            DWORD(ERROR_SUCCESS));
  EXPECT_EQ(type, DWORD(REG_DWORD));
  EXPECT_EQ(value, 7u);
}


// ---- quick sets of the helper XML ----

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST_F(QuickSets, ShortcutsBuiltFromTheHelperXmlPresets) {
  CJXXmlParser parser;
  char16_t* path = nullptr;
  ASSERT_TRUE(GetDriverFilePath(printer_, &path, u"quickset.xml"));
  const bool loaded = parser.Load(path);
  delete[] path;
  ASSERT_TRUE(loaded);
  parser.loaded = 1;
  PresetNode* node = QuickSet(u"Everyday");
  ShortcutRecord record{};
  ASSERT_TRUE(engine_->BuildShortcutFromPreset(&parser, node, &record, u"general everyday printing"));
  EXPECT_EQ(u16string(record.name), u"Everyday");
  EXPECT_EQ(u16string(record.baseName), u"general everyday printing");
  EXPECT_EQ(record.bitmapId, 345u) << "custbitmap_id, truncated";
  ASSERT_EQ(record.featureCount, 3);
  EXPECT_EQ(record.features[0]->controlKind, 8) << "hidden with one option";
  EXPECT_EQ(record.features[1]->controlKind, 0) << "hidden with two options";
  EXPECT_EQ(record.features[2]->controlKind, 0);
  EXPECT_EQ(record.features[1]->optionCount, 0);

  // The pool's writer gives the store's bytes, and the independent decoder
  // reads them.
  BYTE* pool = nullptr;
  BYTE* store = nullptr;
  const DWORD size = SerializeShortcutForPool(&pool, record);
  ASSERT_EQ(size, SerializeShortcut(&store, record));
  ASSERT_EQ(size, 1036u + 3 * 520u);
  EXPECT_EQ(std::memcmp(pool, store, size), 0);
  const std::string blob = root_.path() + "/everyday.bin";
  std::ofstream(blob, std::ios::binary).write(reinterpret_cast<const char*>(pool), size);
  delete[] pool;
  delete[] store;
  const std::string decoded = root_.path() + "/everyday.txt";
  ASSERT_EQ(tovtest::RunShell("python3 " + tovtest::DataFile("shortcuts/codec.py") + " shortcut " + blob + " > " +
                              decoded),
            0);
  EXPECT_EQ(Read(decoded),
            "name Everyday\nbase general everyday printing\nfeatures 3\nreserved 0\nbitmap 345\n"
            "feature Duplex kind 8 options 0\nfeature MediaType kind 0 options 0\nfeature Copies kind 0 options 0\n");

  // An option without texts still takes its two (empty) fields, so the
  // decoder finds every later feature where it is.
  ShortcutFeatureRecord* blank = NewShortcutFeature(u"Blank", 0, 1);
  ASSERT_NE(blank, nullptr);
  delete[] blank->optionKeywords[0];
  blank->optionKeywords[0] = nullptr;
  delete[] blank->optionTexts[0];
  blank->optionTexts[0] = nullptr;
  ASSERT_TRUE(AppendShortcutFeature(&record, blank));
  ASSERT_TRUE(AppendShortcutFeature(&record, NewShortcutFeature(u"After", 2, 0)));
  const DWORD withBlank = SerializeShortcutForPool(&pool, record);
  ASSERT_EQ(withBlank, 1036u + 5 * 520u + 1024u);
  std::ofstream(blob, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(pool), withBlank);
  delete[] pool;
  ASSERT_EQ(tovtest::RunShell("python3 " + tovtest::DataFile("shortcuts/codec.py") + " shortcut " + blob + " > " +
                              decoded),
            0);
  EXPECT_NE(Read(decoded).find("feature Blank kind 0 options 1\n  option  = \nfeature After kind 2 options 0\n"),
            std::string::npos)
      << Read(decoded);
  FreeShortcutFeatures(&record);

  ShortcutRecord eleven{};
  EXPECT_FALSE(engine_->BuildShortcutFromPreset(&parser, node, &eleven, u"Eleven"));
  EXPECT_EQ(eleven.featureCount, 0);
  ShortcutRecord none{};
  EXPECT_FALSE(engine_->BuildShortcutFromPreset(&parser, node, &none, u"Nowhere"));
  // Without a base the defaults name is the base.
  std::memcpy(engine_->defaultsName, u"General Everyday Printing", 52);
  ShortcutRecord byDefault{};
  EXPECT_TRUE(engine_->BuildShortcutFromPreset(&parser, node, &byDefault, nullptr));
  FreeShortcutFeatures(&byDefault);
}

TEST_F(QuickSets, ARestrictedUsersShortcutsStayInItsOwnKey) {
  ShortcutRecord record{};
  std::memcpy(record.name, u"Mine", 10);
  ASSERT_TRUE(AppendShortcutFeature(&record, NewShortcutFeature(u"Duplex", 8, 0)));
  engine_->WriteShortcutToPool(printer_, record, nullptr);
  EXPECT_FALSE(engine_->restricted);
  EXPECT_EQ(CountShortcutPool(printer_, kCustomShortcutPoolKey), 1);

  ASSERT_TRUE(CJXUtility::EnsureRestrictedUserGuid(u"Quick"));
  platform::SetCurrentUser(tovtest::kGuestUser);
  HANDLE guest = queue_.Open(PRINTER_ACCESS_USE);
  ASSERT_NE(guest, nullptr);
  CPreSets engine;
  engine.AttachPrinter(guest);
  std::memcpy(record.name, u"Ours", 10);
  engine.WriteShortcutToPool(guest, record, kAdminShortcutPoolKey);
  EXPECT_TRUE(engine.restricted);
  EXPECT_EQ(CountShortcutPool(guest, kAdminShortcutPoolKey), 0) << "the printer's pools are untouched";
  EXPECT_EQ(CountShortcutPool(guest, kCustomShortcutPoolKey), 1);
  EXPECT_EQ(EnumUserPool(guest, kAdminShortcutPoolKey).size(), 1u);
  ClosePrinter(guest);
  FreeShortcutFeatures(&record);
}

TEST_F(QuickSets, XmlQuickSetsAreFittedToTheQueue) {
  HMODULE module = LoadLibraryExW(u"tovsib01.dll", nullptr, DONT_RESOLVE_DLL_REFERENCES);
  ASSERT_NE(module, nullptr);
  engine_->SetResourceModule(module);
  char16_t none[256] = {};
  ASSERT_GT(LoadStringForUILanguage(module, 874, none, 256), 0);
  struct Case {
    u16string stored, expected;
  };
  for (const Case& c : std::vector<Case>{{u"[none]", none}, {u"", none}, {u"Confidential", u"Confidential"}}) {
    PresetNode* node = QuickSet(u"X", {}, {{u"MediaType", u"Unknown"}});
    JXBlock record(node->record, kPresetFixedSize);
    record.SetText(1148, 256, c.stored);
    record.SetU32(196, 9);
    engine_->NormalizeXmlPreset(node);
    EXPECT_EQ(record.Text(1148, 256), c.expected) << platform::ToUtf8(c.stored);
    EXPECT_EQ(u16string(node->features->option), u"Plain") << "a media type the queue lacks becomes the sheet's";
    EXPECT_EQ(record.U32(196), 0u);
  }
  engine_->SetResourceModule(nullptr);
  FreeLibrary(module);
}

TEST_F(QuickSets, TheNameBoxChoosesTheQuickSet) {
  QuickSet(u"One", {{0xB4, 2}});
  QuickSet(u"Two", {{0xB4, 3}});
  HWND page = CreateWindowExW(0, u"Static", u"Page", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  HWND combo = CreateWindowExW(0, u"ComboBox", u"", WS_CHILD | CBS_DROPDOWNLIST, 0, 0, 10, 10, page, nullptr,
                               nullptr, nullptr);
  HWND save = CreateWindowExW(0, u"Button", u"Save", WS_CHILD, 0, 0, 10, 10, page, nullptr, nullptr, nullptr);
  HWND remove = CreateWindowExW(0, u"Button", u"Delete", WS_CHILD, 0, 0, 10, 10, page, nullptr, nullptr, nullptr);
  for (const char16_t* name : {u"One", u"Two"}) SendMessageW(combo, CB_ADDSTRING, 0, LPARAM(name));
  SendMessageW(combo, CB_SETCURSEL, 1, 0);
  engine_->ApplySelectedQuickSet(combo, save, remove, &target_);
  EXPECT_EQ(u16string(engine_->currentName), u"Two");
  EXPECT_EQ(block_.View().U16(JXOffset::Duplex), 3);
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 1);

  HWND list = CreateWindowExW(0, u"ListBox", u"", WS_CHILD, 0, 0, 10, 10, page, nullptr, nullptr, nullptr);
  for (const char16_t* name : {u"One", u"Two"}) SendMessageW(list, LB_ADDSTRING, 0, LPARAM(name));
  SendMessageW(list, LB_SETCURSEL, 0, 0);
  engine_->ApplySelectedQuickSet(list, nullptr, nullptr, &target_);
  EXPECT_EQ(u16string(engine_->currentName), u"One") << "without both buttons the box is a list box";
  EXPECT_EQ(block_.View().U16(JXOffset::Duplex), 2);

  std::memcpy(engine_->defaultsName, u"Two", 8);
  engine_->ApplySelectedQuickSet(nullptr, nullptr, nullptr, &target_);
  EXPECT_EQ(u16string(engine_->currentName), u"Two") << "without a name box the defaults name";
  DestroyWindow(page);
}

TEST_F(QuickSets, HuelightAndTheColourOptionList) {
  block_.View().SetU32(JXOffset::PdlType, PDL_PCL6);
  QuickSet(u"Hue", {{0x1C18, 1}}, {{u"JXHuelight", u"on"}});
  target_.huelightChecked = 0;
  engine_->ApplyQuickSetByName(u"Hue", &target_);
  EXPECT_EQ(target_.huelightChecked, 1);
  QuickSet(u"Unset", {{0x1C18, DWORD(-1)}}, {{u"JXHuelight", u"OFF"}});
  engine_->ApplyQuickSetByName(u"Unset", &target_);
  EXPECT_EQ(target_.huelightChecked, 1) << "an unset state leaves the box";
  QuickSet(u"Off", {{0x1C18, 0}}, {{u"JXHuelight", u"OFF"}});
  engine_->ApplyQuickSetByName(u"Off", &target_);
  EXPECT_EQ(target_.huelightChecked, 0);

  // The colour options take their values from the sheet's items.
  std::vector<TintoraEntry> options = {{1, u"Vivid", 0}, {2, u"Red", 0}, {2, u"Blue", 7}};
  target_.colorOptions = &options;
  engine_->ApplyQuickSetByName(u"Off", &target_);
  EXPECT_EQ(options[1].value, 1) << "the fifth option stands for +1";
  EXPECT_EQ(options[2].value, 7) << "no item: the value stays";
}

TEST_F(QuickSets, TheBaselineIsTheDefaultsQuickSet) {
  PresetNode* node = QuickSet(u"Office", {{0xB4, 2}}, {{u"MediaType", u"Glossy"}});
  node->poolIndex = 4;
  std::memcpy(engine_->defaultsName, u"office", 14);
  engine_->LoadActivePresetByName();
  EXPECT_EQ(engine_->baseline.Name(), u"Office");
  EXPECT_EQ(engine_->baseline.poolIndex, 4);
  EXPECT_EQ(JXConstBlock(engine_->baseline.record, kPresetFixedSize).U16(0xB4), 2);
  ASSERT_NE(engine_->baseline.features, nullptr);
  EXPECT_EQ(u16string(engine_->baseline.features->option), u"Glossy");
  EXPECT_EQ(engine_->baseline.next, nullptr);
  std::memcpy(engine_->defaultsName, u"Nobody", 14);
  engine_->LoadActivePresetByName();
  EXPECT_EQ(engine_->baseline.Name(), u"") << "no quick set of that name leaves the baseline empty";
  EXPECT_EQ(engine_->baseline.features, nullptr);
}

}  // namespace

}  // namespace quickset_apply_test
