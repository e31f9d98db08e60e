// The printing preferences as the document tree's set-up leaves them around
// the settings load: the job's mirror, bitmap and bin-face choices, the copy
// the quick sets compare against, and a configuring program's settings
// taking the administrator's place while it processes the job.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/sheet_test.h"
#include "platform/text.h"
#include "platform/user_test.h"
#include "settings/devmode/private_devmode.h"
#include "ui/core/jx_print_ui.h"
#include "ui/features/settings_fields.h"
#include "ui/tabs/tab_page.h"
#include "test_queue.h"
#include "ui_queue.h"
#include "win32/registry.h"
#include "win32/system.h"
#include "win32/windows.h"

namespace doc_tree_load_steps_test {

namespace {

constexpr const char16_t* kDriver = u"Tessly Tree Tester";

std::u16string ProcessKey() {
  return u"Software\\Morvane-Tessaly\\JXProcID" + platform::FromUtf8(std::to_string(GetCurrentProcessId()));
}

void SetUserText(const std::u16string& path, const char16_t* name, const std::u16string& text) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                           DWORD(text.size() * 2 + 2)),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

// What the sheet's pages see once the set-up is done.
struct SheetState {
  bool read = false;
  std::vector<BYTE> quickSetCopy;  // the quick-set engine's copy of the job
  std::vector<BYTE> working;       // the settings the pages edit
};

class DocTreeLoadQueue : public tovtest::UiQueueTest {
 protected:
  tovtest::QueueSetup Setup() const override {
    return tovtest::QueueSetup()
        .User(tovtest::kAdminUser)
        .Port(u"FILE:")
        .Package(tovtest::UiCorePackage(kDriver, gpd_, "trees.ini",
                                        {u"tovui.dll", u"tovtreestr.dll", u"tovticketrec.dll"}));
  }
  void SetUp() override {
    platform::ui::ResetForTest();
    unsetenv("TOV_TICKET_CALLS");
    tovtest::UiQueueTest::SetUp();
  }
  void TearDown() override {
    platform::SetModalDialogHook(nullptr);
    RegDeleteTreeW(HKEY_CURRENT_USER, ProcessKey().c_str());
    unsetenv("TOV_TICKET_CALLS");
    tovtest::UiQueueTest::TearDown();
  }
  // Opens the printing preferences, reads what a page of the driver sees, cancels.
  SheetState OpenPreferences(const std::function<void(DEVMODEW*)>& job = nullptr) {
    SheetState state;
    platform::SetModalDialogHook([&](HWND sheet) {
      if (!PropSheet_GetTabControl(sheet)) return;
      // The first of the driver's own pages; which there are depends on the job.
      for (const std::u16string& title : platform::SheetPageTitles(sheet)) {
        if (title == u"Advanced" || !platform::UserChooseSheetPage(sheet, title)) continue;
        HWND page = platform::SheetPageByTitle(sheet, title);
        auto* context = reinterpret_cast<PageContext*>(GetWindowLongPtrW(page, DWLP_USER));
        if (context && context->ui && context->treeView) {
          const BYTE* copy = context->ui->preSets().workingSettings().Data();
          const BYTE* working = context->treeView->workingSettings().Data();
          state.quickSetCopy.assign(copy, copy + kJXExpandedSize);
          state.working.assign(working, working + kJXExpandedSize);
          state.read = true;
          break;
        }
      }
      platform::UserPressSheetButton(sheet, IDCANCEL);
    });
    DWORD need = 0;
    GetPrinterW(printer_, 2, nullptr, 0, &need);
    std::vector<BYTE> info(need);
    EXPECT_TRUE(GetPrinterW(printer_, 2, info.data(), need, &need));
    const DEVMODEW* dm = reinterpret_cast<PRINTER_INFO_2W*>(info.data())->pDevMode;
    const size_t size = dm ? dm->dmSize + dm->dmDriverExtra : 4096;
    std::vector<BYTE> in(reinterpret_cast<const BYTE*>(dm), reinterpret_cast<const BYTE*>(dm) + (dm ? size : 0));
    std::vector<BYTE> out(size);
    if (job && dm) job(reinterpret_cast<DEVMODEW*>(in.data()));
    DocumentPropertiesW(nullptr, printer_, nullptr, reinterpret_cast<DEVMODEW*>(out.data()),
                        job && dm ? reinterpret_cast<DEVMODEW*>(in.data()) : nullptr,
                        (job && dm ? DM_IN_BUFFER : 0) | DM_OUT_BUFFER | DM_IN_PROMPT);
    return state;
  }

  bool SetDword(const char16_t* name, DWORD value) {
    return SetPrinterDataW(printer_, const_cast<LPWSTR>(name), REG_DWORD, reinterpret_cast<BYTE*>(&value), 4) ==
           ERROR_SUCCESS;
  }

  std::string gpd_ = "doc_tree_load_on.gpd";
};

DWORD U32(const std::vector<BYTE>& b, size_t at) {
  return DWORD(b[at]) | DWORD(b[at + 1]) << 8 | DWORD(b[at + 2]) << 16 | DWORD(b[at + 3]) << 24;
}

// ---- the job's choices recorded before the load ----

struct ChoiceCase {
  const char* name;
  std::string gpd;
  DWORD mirror;     // mirrored output chosen
  DWORD bitmap;     // the job goes as a 24-bit bitmap
  DWORD faceUp;     // the chosen bin delivers face up
};

class DocTreeChoiceCases : public DocTreeLoadQueue, public ::testing::WithParamInterface<ChoiceCase> {
 protected:
  void SetUp() override {
    gpd_ = GetParam().gpd;
    DocTreeLoadQueue::SetUp();
  }
};

// The job block the quick sets start from carries the description's
// choices; the bin's face reaches the settings the pages edit also on a
// device that does not answer for its bins itself.
TEST_P(DocTreeChoiceCases, TheJobCarriesTheChoicesOfTheDescription) {
  const SheetState state = OpenPreferences();
  ASSERT_TRUE(state.read);
  EXPECT_EQ(U32(state.quickSetCopy, JXOffset::Mirror), GetParam().mirror) << U32(state.quickSetCopy, 20);
  EXPECT_EQ(U32(state.quickSetCopy, 10320), GetParam().bitmap);
  EXPECT_EQ(U32(state.working, treefield::kBinFaceUp), GetParam().faceUp);
  // The copy is the job block itself, header and all.
  EXPECT_EQ(U32(state.quickSetCopy, JXOffset::Signature), kJXExpandedSignature);
  EXPECT_EQ(U32(state.quickSetCopy, JXOffset::Version), kJXPrivateDevModeVersion);
}

INSTANTIATE_TEST_SUITE_P(Description, DocTreeChoiceCases,
                         ::testing::Values(ChoiceCase{"AllOn", "doc_tree_load_on.gpd", 1, 1, 1},
                                           ChoiceCase{"AllOff", "doc_tree_load_off.gpd", 0, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the administrator's economode ----

// A device that may save toner takes the administrator's economode into the
// job (4228: 3 on, 2 off).
class DocTreeEconomodeCases : public DocTreeLoadQueue, public ::testing::WithParamInterface<const char16_t*> {};

TEST_P(DocTreeEconomodeCases, TheAdministratorsEconomodeReachesTheJob) {
  const std::u16string value(GetParam());
  ASSERT_EQ(SetPrinterDataExW(printer_, u"DMCDriverData\\Printing\\OptItems", u"EconoMode", REG_SZ,
                              reinterpret_cast<BYTE*>(const_cast<char16_t*>(value.c_str())),
                              DWORD(value.size() * 2 + 2)),
            DWORD(ERROR_SUCCESS));
  const SheetState state = OpenPreferences();
  ASSERT_TRUE(state.read);
  EXPECT_EQ(U32(state.quickSetCopy, 4228), value == u"TRUE" ? 3u : 2u);
}

INSTANTIATE_TEST_SUITE_P(Administrator, DocTreeEconomodeCases, ::testing::Values(u"TRUE", u"FALSE"),
                         [](const auto& info) { return platform::ToUtf8(info.param); });

// ---- collation while the device's configuration is taken ----

struct UpdateCase {
  const char* name;
  DWORD updateNow;  // the queue takes the device's new configuration
  WORD collate;     // what the job's settings and the pages then hold
};

class DocTreeUpdateCases : public DocTreeLoadQueue, public ::testing::WithParamInterface<UpdateCase> {};

// A printer-selection queue whose device collates: a collated job stays
// collated, except while the device's configuration is being taken.
TEST_P(DocTreeUpdateCases, TheUpdateStartsUncollated) {
  ASSERT_TRUE(SetDword(u"QuessaPrinter", 1));
  ASSERT_TRUE(SetDword(u"QuesUpdateNow", GetParam().updateNow));
  const BYTE collates = 0;
  ASSERT_EQ(SetPrinterDataExW(printer_, u"PrinterDriverData\\BidiCache", u"COLLATE-ORIGINALS-SUPPORT", REG_BINARY,
                              const_cast<BYTE*>(&collates), 1),
            DWORD(ERROR_SUCCESS));
  const SheetState state = OpenPreferences([](DEVMODEW* dm) {
    dm->dmFields |= DM_COLLATE | DM_COPIES;
    dm->dmCollate = DMCOLLATE_TRUE;
    dm->dmCopies = 2;
  });
  ASSERT_TRUE(state.read);
  auto collate = [](const std::vector<BYTE>& b) { return WORD(b[JXOffset::Collate] | b[JXOffset::Collate + 1] << 8); };
  EXPECT_EQ(collate(state.quickSetCopy), GetParam().collate);
  EXPECT_EQ(collate(state.working), GetParam().collate);
}

INSTANTIATE_TEST_SUITE_P(Device, DocTreeUpdateCases,
                         ::testing::Values(UpdateCase{"NoUpdate", 0, 1}, UpdateCase{"Update", 1, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// A finisher of the class that collates by itself gets the job uncollated.
class DocTreeCollatingFinisher : public DocTreeLoadQueue {
 protected:
  void SetUp() override {
    gpd_ = "doc_tree_load_dedev.gpd";
    DocTreeLoadQueue::SetUp();
  }
};

TEST_F(DocTreeCollatingFinisher, TheJobComesUncollated) {
  const SheetState state = OpenPreferences([](DEVMODEW* dm) {
    dm->dmFields |= DM_COLLATE | DM_COPIES;
    dm->dmCollate = DMCOLLATE_TRUE;
    dm->dmCopies = 2;
  });
  ASSERT_TRUE(state.read);
  EXPECT_EQ(WORD(state.quickSetCopy[JXOffset::Collate] | state.quickSetCopy[JXOffset::Collate + 1] << 8), 0);
}

// ---- a configuring program's settings ----

struct VelmarCase {
  const char* name;
  bool velmar;      // the program applies its settings
  bool converting;  // the program converts a devmode meanwhile
  bool annotated;   // its ticket manager hears of the settings and their end
};

class DocTreeVelmarCases : public DocTreeLoadQueue, public ::testing::WithParamInterface<VelmarCase> {};

TEST_P(DocTreeVelmarCases, OnlyAProgramThatConvertsNothingAppliesItsSettings) {
  const std::u16string key = ProcessKey();
  SetUserText(key, u"TicketType", u"2");
  SetUserText(key, u"TicketPath", u"C:\\Tickets\\job.xml");
  SetUserText(key, u"TicketManager", u"C:\\Tickets\\tovticketrec.dll");
  SetUserText(key + u"\\VelmarDriverData\\Printing\\OptItems", u"ColorMode", u"Color");
  if (GetParam().velmar) SetUserText(key, u"ProcessingVelmar", u"TRUE");
  if (GetParam().converting) SetUserText(key, u"ProcessingConvertDevmode", u"TRUE");
  // While a program applies its settings the sheet runs unseen.
  OpenPreferences();
  const char* recorded = std::getenv("TOV_TICKET_CALLS");
  const std::string calls = recorded ? recorded : "";
  if (!GetParam().annotated) {
    EXPECT_EQ(calls, "");
    return;
  }
  EXPECT_NE(calls.find("Annotate(ColorMode=Color,"), std::string::npos) << calls;
  // The end comes once, after the last setting.
  const std::string end = "EndAnnotation(C:\\Tickets\\job.xml)";
  ASSERT_GE(calls.size(), end.size()) << calls;
  EXPECT_EQ(calls.substr(calls.size() - end.size()), end);
  EXPECT_EQ(calls.find(end), calls.size() - end.size());
}

INSTANTIATE_TEST_SUITE_P(Program, DocTreeVelmarCases,
                         ::testing::Values(VelmarCase{"Applies", true, false, true},
                                           VelmarCase{"ConvertsADevmode", true, true, false},
                                           VelmarCase{"NotProcessing", false, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace doc_tree_load_steps_test
