// The document tree's quick-set steps as the printing preferences run them:
// the localized name of the factory quick set, the managed policies forced
// into the stored quick sets when the policies changed, and a job the user
// changed away from its quick set keeping its settings.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/sheet_test.h"
#include "platform/user_test.h"
#include "settings/devmode/devmode_zlib.h"
#include "settings/devmode/private_devmode.h"
#include "settings/preconfig/print_policy.h"
#include "ui/core/jx_print_ui.h"
#include "ui/core/sheet_user_data.h"
#include "ui/core/base/jx_utility.h"
#include "ui/preview/watermark_pool.h"
#include "ui/shortcuts/pre_sets.h"
#include "ui/shortcuts/preset_record.h"
#include "ui/tabs/tab_page.h"
#include "test_queue.h"
#include "ui_queue.h"
#include "win32/windows.h"

namespace doc_tree_quickset_steps_test {

namespace {

constexpr const char16_t* kDriver = u"Tessly Quick Steps";

// A quick set as the pool stores it, with its duplex (record +180) and
// separator-page kind (+268).
std::vector<BYTE> StoredQuickSet(const char16_t* name, WORD duplex, DWORD separator = 0) {
  PresetNode* node = NewPresetNodeZeroed();
  node->InitHeader();
  node->SetName(name);
  JXBlock record(node->record, sizeof node->record);
  record.SetU16(180, duplex);
  record.SetU16(182, 1);
  record.SetU32(268, separator);
  record.SetU32(248, 1);
  BYTE* data = nullptr;
  DWORD size = 0;
  EXPECT_TRUE(SerializePreset(&data, &size, node));
  std::vector<BYTE> out(data, data + size);
  delete[] data;
  FreePresetNode(node);
  return out;
}

class QuickStepsQueue : public tovtest::UiQueueTest {
 protected:
  tovtest::QueueSetup Setup() const override {
    return tovtest::QueueSetup()
        .User(tovtest::kAdminUser)
        .Port(u"FILE:")
        .Package(tovtest::UiCorePackage(kDriver, "trees.gpd", "doc_tree_quicksets.ini", {u"tovui.dll", u"tovsib01.dll"}));
  }
  void SetUp() override {
    platform::ui::ResetForTest();
    tovtest::UiQueueTest::SetUp();
    // An installed queue: the quick sets are read, not rebuilt.
    SetDword(u"InstallationComplete", 0);
  }
  void TearDown() override {
    platform::SetModalDialogHook(nullptr);
    platform::SetUILanguage(1033);
    tovtest::UiQueueTest::TearDown();
  }
  void SetDword(const char16_t* name, DWORD value) {
    ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(name), REG_DWORD, reinterpret_cast<LPBYTE>(&value),
                              sizeof value),
              DWORD(ERROR_SUCCESS));
  }
  // Opens the printing preferences; `look` sees the UI object while the
  // sheet is up, then OK or Cancel. With OK the job's expanded block.
  std::vector<BYTE> Preferences(const std::function<void(CJXPrintUI*)>& look, bool ok = false,
                                const std::function<void(JXBlock)>& job = nullptr) {
    platform::SetModalDialogHook([&](HWND sheet) {
      if (!PropSheet_GetTabControl(sheet)) return;
      // Any of the plug-in's own pages reaches the UI object.
      PageContext* context = nullptr;
      for (const std::u16string& title : platform::SheetPageTitles(sheet)) {
        if (context || !platform::UserChooseSheetPage(sheet, title)) continue;
        HWND page = platform::SheetPageByTitle(sheet, title);
        context = page ? reinterpret_cast<PageContext*>(GetWindowLongPtrW(page, DWLP_USER)) : nullptr;
      }
      EXPECT_NE(context, nullptr);
      if (context && context->ui) look(context->ui);
      platform::UserPressSheetButton(sheet, ok ? IDOK : IDCANCEL);
    });
    DWORD need = 0;
    GetPrinterW(printer_, 2, nullptr, 0, &need);
    std::vector<BYTE> info(need);
    EXPECT_TRUE(GetPrinterW(printer_, 2, info.data(), need, &need));
    const DEVMODEW* dm = reinterpret_cast<PRINTER_INFO_2W*>(info.data())->pDevMode;
    if (!dm) return {};
    std::vector<BYTE> in(reinterpret_cast<const BYTE*>(dm), reinterpret_cast<const BYTE*>(dm) + dm->dmSize +
                                                                  dm->dmDriverExtra);
    if (job) {
      // The job's settings as the application hands them in.
      BYTE* area = in.data() + dm->dmSize + dm->dmDriverExtra - kJXStoredSize;
      DevModeZLIB zlib;
      int unpacked = 0;
      DWORD size = 0;
      BYTE* block = zlib.UnpackPrivateDevMode(area, &unpacked, &size);
      EXPECT_TRUE(block && unpacked);
      if (block && unpacked) {
        job(JXBlock(block, size));
        DevModeZLIB packer;
        EXPECT_TRUE(packer.PackTo(area, block));
      }
    }
    std::vector<BYTE> buffer(in.size());
    DocumentPropertiesW(nullptr, printer_, nullptr, reinterpret_cast<DEVMODEW*>(buffer.data()),
                        reinterpret_cast<DEVMODEW*>(in.data()), DM_OUT_BUFFER | DM_IN_PROMPT | (job ? DM_IN_BUFFER : 0));
    if (!ok) return {};
    const auto* out = reinterpret_cast<const DEVMODEW*>(buffer.data());
    BYTE* area = buffer.data() + out->dmSize + out->dmDriverExtra - kJXStoredSize;
    DevModeZLIB zlib;
    int unpacked = 0;
    DWORD size = 0;
    BYTE* block = zlib.UnpackPrivateDevMode(area, &unpacked, &size);
    std::vector<BYTE> expanded;
    if (block && unpacked) expanded.assign(block, block + size);
    return expanded;
  }
  // The duplex value of a stored quick set, read back from the pool.
  int StoredDuplex(const char16_t* name) {
    CPreSets pool;
    pool.AttachPrinter(printer_);
    pool.LoadPresetPool();
    const PresetNode* node = pool.FindQuickSet(name);
    return node ? JXConstBlock(node->record, sizeof node->record).U16(180) : -1;
  }
};

// The factory quick set is called by its name in the user's language.
struct LanguageCase {
  const char* name;
  LANGID language;
  const char16_t* defaults;
};
class QuickStepsLanguages : public QuickStepsQueue, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(QuickStepsLanguages, TheFactoryQuickSetHasTheNameOfTheUsersLanguage) {
  platform::SetUILanguage(GetParam().language);
  std::u16string name;
  Preferences([&](CJXPrintUI* ui) { name = ui->preSets().defaultsName; });
  EXPECT_EQ(name, GetParam().defaults);
}

INSTANTIATE_TEST_SUITE_P(Languages, QuickStepsLanguages,
                         ::testing::Values(LanguageCase{"English", 1033, u"Factory Defaults"},
                                           LanguageCase{"German", 1031, u"Werkseinstellungen"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A policy changed since the quick sets were stored: they take the imposed
// values; without a change they stay as the user stored them.
struct PolicyCase {
  const char* name;
  DWORD update;
  int duplex;
};
class QuickStepsPolicies : public QuickStepsQueue, public ::testing::WithParamInterface<PolicyCase> {
 protected:
  void TearDown() override {
    PrintPolicyHelper(printer_).SetPolicyDword(u"ManagedDuplex", 0);
    QuickStepsQueue::TearDown();
  }
};

TEST_P(QuickStepsPolicies, ManagedPoliciesReachTheStoredQuickSetsOnlyAfterAPolicyChange) {
  std::vector<BYTE> mine = StoredQuickSet(u"Mine", 3);
  ASSERT_EQ(SetPrinterDataExW(printer_, kPresetPoolKey, PresetPoolValueName(0).c_str(), REG_BINARY, mine.data(),
                              DWORD(mine.size())),
            DWORD(ERROR_SUCCESS));
  ASSERT_TRUE(PrintPolicyHelper(printer_).SetPolicyDword(u"ManagedDuplex", 1));
  SetDword(ManagedPolicyName(QuesUpdatePolicy), GetParam().update);
  Preferences([](CJXPrintUI*) {});
  // The job is one-sided; the quick set takes the job's duplex.
  EXPECT_EQ(StoredDuplex(u"Mine"), GetParam().duplex);
}

INSTANTIATE_TEST_SUITE_P(Policies, QuickStepsPolicies,
                         ::testing::Values(PolicyCase{"Unchanged", 0, 3}, PolicyCase{"Changed", 1, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// The administrator hid the target paper (the device does not list it) and
// locked it: a job scaled to fit prints on its own paper, and keeps it
// through OK. Without the lock the target stays as the job had it.
class QuickStepsTargetSize : public QuickStepsQueue, public ::testing::WithParamInterface<bool> {};

TEST_P(QuickStepsTargetSize, AHiddenAndLockedTargetSizeBecomesTheJobsPaper) {
  const bool locked = GetParam();
  auto text = [&](const char16_t* key, const char16_t* name, const std::u16string& value) {
    ASSERT_EQ(SetPrinterDataExW(printer_, key, name, REG_SZ,
                                reinterpret_cast<LPBYTE>(const_cast<char16_t*>(value.c_str())),
                                DWORD((value.size() + 1) * 2)),
              DWORD(ERROR_SUCCESS));
  };
  // The device's papers: A4 (and Letter, which every list has); Legal is hidden.
  text(u"PrinterDriverData\\JCTData", u"MediaSize", u"iso_a4_210x297mm");
  text(u"DMCDriverData\\Printing\\OptItems", u"TargetSizeChoice", u"LEGAL");
  text(u"DMCLockData\\Printing", u"TargetSizeChoice", locked ? u"Lock" : u"Unlock");
  // The job scales to fit Legal.
  std::vector<BYTE> block =
      Preferences([](CJXPrintUI*) {}, true, [](JXBlock job) {
        job.SetU32(2896, 1);
        job.SetI32(2900, DMPAPER_LEGAL);
      });
  ASSERT_EQ(block.size(), size_t(kJXExpandedSize));
  const JXConstBlock job(block.data(), block.size());
  EXPECT_EQ(job.I16(JXOffset::PaperSize), DMPAPER_A4);
  EXPECT_EQ(job.I32(2900), locked ? DMPAPER_A4 : DMPAPER_LEGAL);
}

INSTANTIATE_TEST_SUITE_P(Locks, QuickStepsTargetSize, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Locked" : "Unlocked"); });

}  // namespace

namespace {

// The document tree built by a caller of the plug-in object, over a job's
// private area the test prepares.
class QuickStepsObject : public QuickStepsQueue {
 protected:
  void SetUp() override {
    QuickStepsQueue::SetUp();
    module_ = LoadLibraryW(u"tovui.dll");
    ASSERT_NE(module_, nullptr);
    using GetClassObjectFn = HRESULT (*)(REFCLSID, REFIID, void**);
    auto getClass = reinterpret_cast<GetClassObjectFn>(GetProcAddress(module_, "DllGetClassObject"));
    IClassFactory* factory = nullptr;
    ASSERT_EQ(getClass(CLSID_OEMUI, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IPrintOemUI2, reinterpret_cast<void**>(&ui_)), S_OK);
    factory->Release();
    heap_ = HeapCreate(0, 0, 0);
  }
  void TearDown() override {
    if (ui_) ui_->Release();
    if (heap_) HeapDestroy(heap_);
    if (module_) FreeLibrary(module_);
    QuickStepsQueue::TearDown();
  }
  // The job's default private area with `edit` applied to its block.
  std::vector<BYTE> Area(const std::function<void(JXBlock)>& edit) {
    std::vector<BYTE> area(kJXStoredSize, 0);
    OEMDMPARAM dm{};
    dm.cbSize = sizeof dm;
    dm.hPrinter = printer_;
    dm.hModule = module_;
    dm.pPublicDMIn = &pub_;
    dm.pPublicDMOut = &pub_;
    EXPECT_EQ(ui_->DevMode(OEMDM_SIZE, &dm), S_OK);
    dm.pOEMDMOut = area.data();
    EXPECT_EQ(ui_->DevMode(OEMDM_DEFAULT, &dm), S_OK);
    DevModeZLIB zlib;
    int ok = 0;
    DWORD size = 0;
    BYTE* block = zlib.UnpackPrivateDevMode(area.data(), &ok, &size);
    EXPECT_TRUE(block && ok && size == kJXExpandedSize);
    if (!block) return area;
    edit(JXBlock(block, size));
    DevModeZLIB packer;
    packer.PackTo(area.data(), block);
    return area;
  }
  // Both calls of the document tree over the area; the working settings of
  // the tree's callback context after them.
  JXConstBlock DocumentTree(std::vector<BYTE>* area) {
    param_ = OEMCUIPPARAM{};
    param_.cbSize = sizeof param_;
    param_.hPrinter = printer_;
    param_.pPrinterName = const_cast<PWSTR>(u"Quick");
    param_.hModule = module_;
    param_.hOEMHeap = heap_;
    param_.pPublicDM = &pub_;
    param_.pOEMDM = area->data();
    EXPECT_EQ(ui_->CommonUIProp(OEMCUIP_DOCPROP, &param_), S_OK);
    param_.pOEMOptItems = items_;
    EXPECT_EQ(ui_->CommonUIProp(OEMCUIP_DOCPROP, &param_), S_OK);
    auto* context = static_cast<SheetUserData*>(param_.pOEMUserData);
    return JXConstBlock(context ? context->settings : nullptr, kJXExpandedSize);
  }

  HMODULE module_ = nullptr;
  IPrintOemUI2* ui_ = nullptr;
  HANDLE heap_ = nullptr;
  DEVMODEW pub_{};
  OEMCUIPPARAM param_{};
  OPTITEM items_[3] = {};
};

// The active quick set is applied again when the tree is built, unless the
// user changed the job away from it, or the job's page layout is not the
// quick set's (settings saved by an earlier sheet with four pages per
// sheet): those choices are the user's.
struct ReapplyCase {
  const char* name;
  DWORD changed;
  DWORD separator;
  DWORD pagesPerSheet = 1;
};
class QuickStepsReapply : public QuickStepsObject, public ::testing::WithParamInterface<ReapplyCase> {};

TEST_P(QuickStepsReapply, TheActiveQuickSetIsReappliedUnlessTheJobWasChangedAwayFromIt) {
  // A quick set with a separator page (a two-sided one would be unavailable
  // here: the queue has no duplex unit).
  std::vector<BYTE> mine = StoredQuickSet(u"Mine", 1, 1);
  ASSERT_EQ(SetPrinterDataExW(printer_, kPresetPoolKey, PresetPoolValueName(0).c_str(), REG_BINARY, mine.data(),
                              DWORD(mine.size())),
            DWORD(ERROR_SUCCESS));
  pub_.dmSize = sizeof pub_;
  pub_.dmFields = DM_PAPERSIZE;
  pub_.dmPaperSize = DMPAPER_A4;
  std::vector<BYTE> area = Area([&](JXBlock block) {
    block.SetU32(JXOffset::SeparatorPageKind, 0);
    block.SetU32(7240, GetParam().changed);
    block.SetU32(JXOffset::NUpChoice, GetParam().pagesPerSheet);
  });
  EXPECT_EQ(DocumentTree(&area).U32(JXOffset::SeparatorPageKind), GetParam().separator);
}

INSTANTIATE_TEST_SUITE_P(Jobs, QuickStepsReapply,
                         ::testing::Values(ReapplyCase{"AsTheQuickSetLeftIt", 0, 1},
                                           ReapplyCase{"ChangedByTheUser", 1, 0},
                                           ReapplyCase{"WithFourPagesPerSheet", 0, 0, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// The queue's watermark pool holds "Team"; the sheet's watermark list is
// what a quick set's watermark name and the job's watermark resolve against.
class QuickStepsWatermarks : public QuickStepsObject {
 protected:
  void SetUp() override {
    QuickStepsObject::SetUp();
    WatermarkListEntry team;
    team.name = u"Team";
    team.text = u"TEAM ONLY";
    team.fontName = u"Arial";
    team.angle = 30;
    team.fontSize = 64;
    BYTE* record = nullptr;
    ASSERT_TRUE(SerializeWatermark(&record, &team));
    ASSERT_EQ(SetPrinterDataExW(printer_, kWatermarkPoolKey, WatermarkPoolValueName(0).c_str(), REG_BINARY, record,
                                kWatermarkRecordSize),
              DWORD(ERROR_SUCCESS));
    delete[] record;
    pub_.dmSize = sizeof pub_;
    pub_.dmFields = DM_PAPERSIZE;
    pub_.dmPaperSize = DMPAPER_A4;
  }
  void TearDown() override {
    platform::SetCurrentUser(tovtest::kAdminUser);
    if (guest_) ClosePrinter(guest_);
    QuickStepsObject::TearDown();
  }
  // The job names "Team" with the text an older sheet stored.
  std::vector<BYTE> JobWithStaleTeam(DWORD changed) {
    return Area([&](JXBlock block) {
      block.SetText(JXOffset::WatermarkName, JXOffset::WatermarkUnits, u"Team");
      block.SetText(JXOffset::WatermarkText, JXOffset::WatermarkUnits, u"OLD TEXT");
      block.SetU32(JXOffset::WatermarkOn, 1);
      block.SetU32(7240, changed);
    });
  }
  HANDLE guest_ = nullptr;
};

TEST_F(QuickStepsWatermarks, AReappliedQuickSetKeepsTheWatermarkItNames) {
  PresetNode* node = NewPresetNodeZeroed();
  node->InitHeader();
  node->SetName(u"Mine");
  JXBlock record(node->record, sizeof node->record);
  record.SetU16(180, 1);
  record.SetU16(182, 1);
  record.SetU32(248, 1);
  record.SetText(0x47C, 256, u"Team");
  BYTE* data = nullptr;
  DWORD size = 0;
  ASSERT_TRUE(SerializePreset(&data, &size, node));
  FreePresetNode(node);
  ASSERT_EQ(SetPrinterDataExW(printer_, kPresetPoolKey, PresetPoolValueName(0).c_str(), REG_BINARY, data, size),
            DWORD(ERROR_SUCCESS));
  delete[] data;
  std::vector<BYTE> area = Area([](JXBlock) {});
  const JXConstBlock w = DocumentTree(&area);
  ASSERT_TRUE(w.Data());
  EXPECT_EQ(w.Text(JXOffset::WatermarkName, JXOffset::WatermarkUnits), u"Team");
  EXPECT_EQ(w.Text(JXOffset::WatermarkText, JXOffset::WatermarkUnits), u"TEAM ONLY");
  EXPECT_EQ(w.Text(JXOffset::WatermarkFont, 255), u"Arial");
  EXPECT_EQ(w.I32(JXOffset::WatermarkAngle), 30);
  EXPECT_EQ(w.I32(JXOffset::WatermarkFontSize), 64);
  EXPECT_EQ(w.U32(JXOffset::WatermarkOn), 1u);
}

// A user who may not write the queue's data works on the restricted list:
// the job's watermark takes what that list holds under its name; a user who
// may keeps the job's watermark as it came.
TEST_F(QuickStepsWatermarks, ARestrictedUsersJobTakesTheWatermarkOfHisList) {
  struct Case {
    const char* who;
    bool restricted;
    const char16_t* text;
  };
  for (const Case& c : {Case{"administrator", false, u"OLD TEXT"}, Case{"restricted user", true, u"TEAM ONLY"}}) {
    SCOPED_TRACE(c.who);
    HANDLE admin = printer_;
    if (c.restricted) {
      // The queue's per-user identifier (the administrator's sheet may have
      // made it already).
      CJXUtility::EnsureRestrictedUserGuid(queue_.name().c_str());
      platform::SetCurrentUser(tovtest::kGuestUser);
      guest_ = queue_.Open(PRINTER_ACCESS_USE);
      ASSERT_NE(guest_, nullptr);
      printer_ = guest_;
    }
    std::vector<BYTE> area = JobWithStaleTeam(1);
    const JXConstBlock w = DocumentTree(&area);
    printer_ = admin;
    ASSERT_TRUE(w.Data());
    EXPECT_EQ(w.Text(JXOffset::WatermarkName, JXOffset::WatermarkUnits), u"Team");
    EXPECT_EQ(w.Text(JXOffset::WatermarkText, JXOffset::WatermarkUnits), c.text);
    EXPECT_EQ(w.U32(JXOffset::WatermarkOn), 1u);
  }
}

}  // namespace

}  // namespace doc_tree_quickset_steps_test
