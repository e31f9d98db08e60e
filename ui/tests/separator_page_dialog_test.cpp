// The separator page dialog over a queue with four sources and three media
// types: the choices the list offers (by product class and Windows version),
// the settings that refuse a separator page and their messages, job storage
// refusing the alternate page, what OK stores (kind, flags, the mapped source
// and media-type ids) and what Cancel and "Off" leave alone.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../features/tests/engine_fixture.h"
#include "platform/user_test.h"
#include "settings/coreui/oem_cui_core_helper.h"
#include "settings/devmode/private_devmode.h"
#include "ui/core/jx_print_ui.h"
#include "ui/features/jx_tree_view.h"
#include "ui/jobstorage/job_storage_rules.h"
#include "ui/jobstorage/separator_page_dialog.h"
#include "win32/system.h"
#include "win32/user.h"
#include "window_dump.h"

namespace {

using S = CSeparatorPage;
using tovuitest::DumpedControl;

BYTE SeparatorIds(const std::string& keyword) {
  if (keyword == "PageOrder") return 17;
  return enginetest::StandardId(keyword);
}

// The queue's bin and media-type tables as DeviceCapabilities answers them.
void FillTables(PrinterQueueInfo& queue) {
  const char16_t* bins[] = {u"Automatically Select", u"Tray 1", u"Tray 2", u"Manual Feed"};
  const WORD binIds[] = {15, 257, 258, 4};
  queue.binCount = 4;
  queue.binNumbers = new WORD[4];
  queue.binNames = new char16_t[4 * 24]();
  for (int i = 0; i < 4; ++i) {
    queue.binNumbers[i] = binIds[i];
    std::memcpy(queue.binNames + i * 24, bins[i], std::char_traits<char16_t>::length(bins[i]) * 2);
  }
  const char16_t* media[] = {u"Plain", u"Bond", u"Labels"};
  const DWORD mediaIds[] = {1, 260, 261};
  queue.mediaTypeCount = 3;
  queue.mediaTypeNumbers = new DWORD[3];
  queue.mediaTypeNames = new char16_t[3 * 64]();
  for (int i = 0; i < 3; ++i) {
    queue.mediaTypeNumbers[i] = mediaIds[i];
    std::memcpy(queue.mediaTypeNames + i * 64, media[i], std::char_traits<char16_t>::length(media[i]) * 2);
  }
}

class SeparatorPage : public tovtest::QueueTest {
 protected:
  tovtest::QueueSetup Setup() const override {
    return tovtest::QueueSetup()
        .Package(tovtest::DataPackage(u"TOV Separator Driver", "separator_page.gpd"))
        .Queue(u"Separators");
  }
  void SetUp() override {
    tovtest::QueueTest::SetUp();
    platform::SetWindowsVersion(10, 0, 19045);
    sheet_ = std::make_unique<enginetest::GpdSheet>(tovtest::DataFile("separator_page.gpd"), SeparatorIds);
    sheet_->param.hPrinter = printer_;
    sheet_->param.pPrinterName = const_cast<LPWSTR>(u"Separators");
    helper_ = std::make_unique<JXOemCUICoreHelper>(&sheet_->param, nullptr);
    helper_->SetPDLType(2);
    FillTables(queue_);
    NewEngine();
    plugin_ = LoadLibraryW(u"tovui.dll");
    ASSERT_NE(plugin_, nullptr);
    platform::ClearMessageBoxes();
  }
  void TearDown() override {
    platform::SetModalDialogHook(nullptr);
    platform::SetWindowsVersion(10, 0, 19045);
    if (plugin_) FreeLibrary(plugin_);
    engine_.reset();
    helper_.reset();
    sheet_.reset();
  }
  // A fresh engine: the product class is read once per engine.
  void NewEngine() {
    engine_ = std::make_unique<CJXTreeView>();
    engine_->SetCoreHelper(helper_.get());
    engine_->SetCommonUIParam(&sheet_->param);
    context_ = PageContext{};
    context_.treeView = engine_.get();
    context_.queueInfo = &queue_;
  }
  JXBlock Working() { return engine_->workingSettings().View(); }
  INT_PTR Run(const std::function<void(HWND)>& act) {
    platform::SetModalDialogHook([&](HWND dialog) {
      platform::SetModalDialogHook(nullptr);
      act(dialog);
      // A dialog the act left open closes once the act is done.
      PostMessageW(dialog, WM_CLOSE, 0, 0);
    });
    return RunSeparatorPageDialog(plugin_, nullptr, nullptr, &context_, S::kTemplate);
  }
  static bool Pick(HWND dialog, int id, int entry) {
    return platform::UserPickComboItem(GetDlgItem(dialog, id), entry);
  }
  static void Click(HWND dialog, int id) {
    SendMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
  }
  std::vector<std::u16string> BoxTexts() {
    std::vector<std::u16string> out;
    for (const auto& box : platform::MessageBoxes()) {
      EXPECT_EQ(box.caption, u"Separator Selection");
      EXPECT_EQ(box.type & MB_ICONMASK, 0u) << "no icon";
      out.push_back(box.text);
    }
    return out;
  }

  std::unique_ptr<enginetest::GpdSheet> sheet_;
  std::unique_ptr<JXOemCUICoreHelper> helper_;
  std::unique_ptr<CJXTreeView> engine_;
  PrinterQueueInfo queue_;
  PageContext context_;
  HMODULE plugin_ = nullptr;
};

// Off on opening: the details disabled, the lists filled (the source list
// once per source, the automatic one under the queue's name).
TEST_F(SeparatorPage, OpensWithTheStoredChoiceAndItsDetails) {
  Working().SetU32(JXOffset::SeparatorPageFlags, S::kUserNameBit | S::kDateTimeBit);
  Run([&](HWND dialog) {
    EXPECT_EQ(DumpedControl(dialog, S::kSelection),
              "ComboBox id=561 \"Off\" visible focus items=[\"Off\",\"Separator Page\",\"Separator page (Alternate)\"] sel=0");
    EXPECT_EQ(DumpedControl(dialog, S::kSource),
              "ComboBox id=502 \"Automatically Select\" visible disabled items=[\"Automatically Select\",\"Tray 1\",\"Tray 2\",\"Manual "
              "Feed\"] sel=0");
    EXPECT_EQ(DumpedControl(dialog, S::kMediaType),
              "ComboBox id=827 \"Plain\" visible disabled items=[\"Plain\",\"Bond\",\"Labels\"] sel=0");
    EXPECT_EQ(DumpedControl(dialog, S::kUserName), "Button id=677 \"User name\" visible disabled check=1");
    EXPECT_EQ(DumpedControl(dialog, S::kFileName), "Button id=820 \"File name\" visible disabled check=0");
    EXPECT_EQ(DumpedControl(dialog, S::kApplicationName),
              "Button id=821 \"Application name\" visible disabled check=0");
    EXPECT_EQ(DumpedControl(dialog, S::kDateTime), "Button id=822 \"Date and time\" visible disabled check=1");
    EXPECT_EQ(DumpedControl(dialog, S::kSourceLabel), "Static id=825 \"Source is:\" visible");
    EXPECT_EQ(DumpedControl(dialog, S::kDetailsGroup), "Button id=829 \"Separator Page Details\" visible");
    char16_t title[64] = {};
    GetWindowTextW(dialog, title, 64);
    EXPECT_EQ(std::u16string(title), u"Separator Page Details");
  });
}

// The stored separator page: its source and media type selected by id; a
// source id the table lacks selects the first source.
TEST_F(SeparatorPage, StoredSourceAndMediaTypeAreSelectedByTheirIds) {
  struct Case {
    uint32_t source, media;
    int sourceEntry, mediaEntry;
  } cases[] = {{258, 261, 2, 2}, {4, 260, 3, 1}, {15, 1, 0, 0}, {999, 12345, 0, 0}};
  for (const Case& c : cases) {
    Working().SetU32(JXOffset::SeparatorPageKind, 1);
    Working().SetU32(JXOffset::SeparatorPaperSource, c.source);
    Working().SetU32(JXOffset::SeparatorMediaType, c.media);
    Run([&](HWND dialog) {
      EXPECT_EQ(SendDlgItemMessageW(dialog, S::kSelection, CB_GETCURSEL, 0, 0), 1) << c.source;
      EXPECT_EQ(SendDlgItemMessageW(dialog, S::kSource, CB_GETCURSEL, 0, 0), c.sourceEntry) << c.source;
      EXPECT_EQ(SendDlgItemMessageW(dialog, S::kMediaType, CB_GETCURSEL, 0, 0), c.mediaEntry) << c.media;
      EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, S::kSource)));
      EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, S::kUserName)));
    });
  }
}

// OK with the separator page: kind 1, the boxes' detail bits, the alternate
// bit and unknown bits as they were, the chosen source's and media type's
// ids from the queue's tables.
TEST_F(SeparatorPage, OkStoresTheDetailBitsAndTheMappedIds) {
  Working().SetU32(JXOffset::SeparatorPageFlags, 0x20 | S::kAlternateBit | S::kFileNameBit);
  Working().SetU32(JXOffset::SeparatorMediaType, 1);
  const LONG documentType = sheet_->Item("MediaType")->Sel;
  EXPECT_EQ(Run([&](HWND dialog) {
              ASSERT_TRUE(Pick(dialog, S::kSelection, 1));
              EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, S::kSource)));
              ASSERT_TRUE(Pick(dialog, S::kSource, 2));  // Tray 2
              ASSERT_TRUE(Pick(dialog, S::kMediaType, 2));  // Labels
              EXPECT_EQ(SendDlgItemMessageW(dialog, S::kSource, CB_GETCURSEL, 0, 0), 2) << "kept after the new type";
              Click(dialog, S::kUserName);
              Click(dialog, S::kFileName);
              Click(dialog, S::kApplicationName);
              SendMessageW(dialog, WM_COMMAND, IDOK, 0);
            }),
            1);
  EXPECT_EQ(Working().U32(JXOffset::SeparatorPageKind), 1u);
  EXPECT_EQ(Working().U32(JXOffset::SeparatorPageFlags), 0x20u | S::kUserNameBit | S::kApplicationBit);
  EXPECT_EQ(Working().U32(JXOffset::SeparatorPaperSource), 258u);
  EXPECT_EQ(Working().U32(JXOffset::SeparatorMediaType), 261u);
  EXPECT_EQ(sheet_->Item("MediaType")->Sel, documentType) << "the separator's type is not the document's";
  EXPECT_TRUE(platform::MessageBoxes().empty());

  // Cancel after a new separator type leaves the document's type as well.
  EXPECT_EQ(Run([&](HWND dialog) {
              ASSERT_TRUE(Pick(dialog, S::kMediaType, 1));
              SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
            }),
            2);
  EXPECT_EQ(sheet_->Item("MediaType")->Sel, documentType);
  EXPECT_EQ(Working().U32(JXOffset::SeparatorMediaType), 261u);
}

// The alternate page stores the flag and the details, not a kind; "Off"
// clears both and keeps the details; Cancel stores nothing.
TEST_F(SeparatorPage, AlternateOffAndCancel) {
  Working().SetU32(JXOffset::SeparatorPageFlags, S::kDateTimeBit);
  EXPECT_EQ(Run([&](HWND dialog) {
              ASSERT_TRUE(Pick(dialog, S::kSelection, 2));
              EXPECT_EQ(DumpedControl(dialog, S::kSource).substr(0, 60),
                        "ComboBox id=502 \"Automatically Select\" hidden disabled items");
              EXPECT_EQ(DumpedControl(dialog, S::kTypeLabel), "Static id=826 \"Type is:\" hidden");
              EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, S::kUserName)));
              Click(dialog, S::kUserName);
              SendMessageW(dialog, WM_COMMAND, IDOK, 0);
            }),
            1);
  EXPECT_EQ(Working().U32(JXOffset::SeparatorPageKind), 0u);
  EXPECT_EQ(Working().U32(JXOffset::SeparatorPageFlags), S::kAlternateBit | S::kUserNameBit | S::kDateTimeBit);

  EXPECT_EQ(Run([&](HWND dialog) {
              EXPECT_EQ(SendDlgItemMessageW(dialog, S::kSelection, CB_GETCURSEL, 0, 0), 2);
              ASSERT_TRUE(Pick(dialog, S::kSelection, 0));
              SendMessageW(dialog, WM_COMMAND, IDOK, 0);
            }),
            1);
  EXPECT_EQ(Working().U32(JXOffset::SeparatorPageFlags), S::kUserNameBit | S::kDateTimeBit);

  EXPECT_EQ(Run([&](HWND dialog) {
              ASSERT_TRUE(Pick(dialog, S::kSelection, 1));
              SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
            }),
            2);
  EXPECT_EQ(Working().U32(JXOffset::SeparatorPageKind), 0u);
  EXPECT_EQ(Working().U32(JXOffset::SeparatorPageFlags), S::kUserNameBit | S::kDateTimeBit);
}

// Each setting that rules a separator page out refuses both the driver's
// and the alternate page with its message, and "Off" is chosen again with
// the details disabled; OK then stores no separator page.
TEST_F(SeparatorPage, PageOrderManualDuplexAndFaceUpRefuseASeparatorPage) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    const char16_t* message;
  } cases[] = {
      {"back to front", [&] { sheet_->Select("PageOrder", "BACK_TO_FRONT"); },
       u"Separator Page is constrained with page order Back to Front"},
      {"manual duplex", [&] { Working().SetU32(JXOffset::ManualDuplex, 1); },
       u"Separator Page is constrained with Manual Duplex"},
      {"face up", [&] { sheet_->Select("FaceControl", "FaceUp"); }, u"Separator Page is constrained with Face Up"},
  };
  for (const Case& c : cases) {
    sheet_->Select("PageOrder", "FRONT_TO_BACK");
    sheet_->Select("FaceControl", "FaceDown");
    Working().SetU32(JXOffset::ManualDuplex, 0);
    Working().SetU32(JXOffset::SeparatorPageKind, 0);
    Working().SetU32(JXOffset::SeparatorPageFlags, 0);
    c.arrange();
    platform::ClearMessageBoxes();
    EXPECT_EQ(Run([&](HWND dialog) {
                for (int entry : {1, 2}) {
                  ASSERT_TRUE(Pick(dialog, S::kSelection, entry));
                  EXPECT_EQ(SendDlgItemMessageW(dialog, S::kSelection, CB_GETCURSEL, 0, 0), 0) << c.name;
                  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, S::kUserName))) << c.name;
                }
                SendMessageW(dialog, WM_COMMAND, IDOK, 0);
              }),
              1);
    EXPECT_EQ(BoxTexts(), (std::vector<std::u16string>{c.message, c.message})) << c.name;
    EXPECT_EQ(Working().U32(JXOffset::SeparatorPageKind), 0u) << c.name;
    EXPECT_EQ(Working().U32(JXOffset::SeparatorPageFlags), 0u) << c.name;
  }
}

// A Private Job refuses the alternate page: back to the driver's page when
// it was chosen, else to "Off".
TEST_F(SeparatorPage, JobStorageRefusesTheAlternatePage) {
  Working().SetU32(JXOffset::JobRetentionMode, JobStorageRules::kModePrivateJob);
  Run([&](HWND dialog) {
    ASSERT_TRUE(Pick(dialog, S::kSelection, 2));
    EXPECT_EQ(SendDlgItemMessageW(dialog, S::kSelection, CB_GETCURSEL, 0, 0), 0);
    ASSERT_TRUE(Pick(dialog, S::kSelection, 1));
    ASSERT_TRUE(Pick(dialog, S::kSelection, 2));
    EXPECT_EQ(SendDlgItemMessageW(dialog, S::kSelection, CB_GETCURSEL, 0, 0), 1);
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, S::kSource)));
    SendMessageW(dialog, WM_COMMAND, IDOK, 0);
  });
  const std::u16string message = u"Separator Page (Alternate) is constrained with Job Storage";
  EXPECT_EQ(BoxTexts(), (std::vector<std::u16string>{message, message}));
  EXPECT_EQ(Working().U32(JXOffset::SeparatorPageKind), 1u);
  EXPECT_EQ(Working().U32(JXOffset::SeparatorPageFlags) & S::kAlternateBit, 0u);
}

// The list by product class and Windows version: class one has no driver's
// page and no source or type controls; before Windows 7 there is no
// alternate page.
TEST_F(SeparatorPage, ChoicesByProductClassAndWindowsVersion) {
  struct Case {
    const char* productClass;
    DWORD major, minor;
    const char* items;
    bool sourceShown;
  } cases[] = {
      {"STANDARD", 6, 1, "items=[\"Off\",\"Separator Page\",\"Separator page (Alternate)\"]", true},
      {"STANDARD", 6, 0, "items=[\"Off\",\"Separator Page\"]", true},
      {"STANDARD", 5, 1, "items=[\"Off\",\"Separator Page\"]", true},
      {"DEDEV", 10, 0, "items=[\"Off\",\"Separator page (Alternate)\"]", false},
  };
  for (const Case& c : cases) {
    sheet_->Select("ProductClass", c.productClass);
    platform::SetWindowsVersion(c.major, c.minor, 0);
    NewEngine();
    Working().SetU32(JXOffset::SeparatorPageKind, 1);
    Run([&](HWND dialog) {
      EXPECT_NE(DumpedControl(dialog, S::kSelection).find(c.items), std::string::npos)
          << c.productClass << " " << c.major << "." << c.minor << ": " << DumpedControl(dialog, S::kSelection);
      for (int id : {S::kSource, S::kMediaType, S::kSourceLabel, S::kTypeLabel})
        EXPECT_EQ(IsWindowVisible(GetDlgItem(dialog, id)) != FALSE, c.sourceShown) << c.productClass << " " << id;
      ASSERT_TRUE(Pick(dialog, S::kSelection, 0));
      for (int id : {S::kSource, S::kSourceLabel})
        EXPECT_EQ(IsWindowVisible(GetDlgItem(dialog, id)) != FALSE, c.sourceShown) << c.productClass << " " << id;
    });
  }
}

// Without its parameter record the dialog does nothing and says why.
TEST_F(SeparatorPage, MissingRequestIsInvalidData) {
  SetLastError(0);
  EXPECT_EQ(CSeparatorPage::DialogProc(nullptr, WM_INITDIALOG, 0, 0), FALSE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA));
}

}  // namespace
