// The Job Storage page in the printing preferences of a test queue whose
// device reports password encryption, driven as a user drives it: the modes
// and the secure-mode choices they offer, a PIN that is too short keeps the
// user on the page, the stored fields reach the DEVMODE, the automatic job
// name and the help table. Also the Job Accounting page: the access code
// and its prompt setting.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/sheet_test.h"
#include "platform/ui.h"
#include "platform/user_test.h"
#include "settings/devmode/devmode_zlib.h"
#include "settings/devmode/private_devmode.h"
#include "settings/preconfig/print_policy.h"
#include "foundation/user_printer_settings.h"
#include "foundation/vorla_app_flags.h"
#include "ui/core/jx_print_ui.h"
#include "ui/features/jx_tree_view.h"
#include "ui/jobstorage/destination_tab.h"
#include "ui/jobstorage/eja_tab.h"
#include "ui/shortcuts/pre_sets.h"
#include "doc_page_fixture.h"
#include "win32/prsht.h"
#include "win32/windows.h"

namespace job_storage_page_test {

namespace {

using namespace jobstorage_ids;
namespace O = JXOffset;

std::vector<std::u16string> Entries(HWND combo) {
  std::vector<std::u16string> out;
  const int n = int(SendMessageW(combo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    std::u16string t(size_t(SendMessageW(combo, CB_GETLBTEXTLEN, WPARAM(i), 0)), u'\0');
    SendMessageW(combo, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(t.data()));
    out.push_back(t);
  }
  return out;
}

std::u16string Text(HWND page, int id) {
  char16_t text[260] = {};
  GetDlgItemTextW(page, id, text, 260);
  return text;
}

std::vector<BYTE> PrivateSettings(const std::vector<BYTE>& devmode) {
  std::vector<BYTE> expanded;
  size_t at = 0;
  if (!LocatePrivateArea(devmode.data(), devmode.size(), &at)) return expanded;
  std::vector<BYTE> area(devmode.begin() + std::ptrdiff_t(at), devmode.begin() + std::ptrdiff_t(at + kJXStoredSize));
  DevModeZLIB zlib;
  int unpacked = 0;
  DWORD size = 0;
  BYTE* block = zlib.UnpackPrivateDevMode(area.data(), &unpacked, &size);
  if (block && unpacked) expanded.assign(block, block + size);
  return expanded;
}

class JobStoragePageQueue : public tovtest::DocPageQueueTest {
 protected:
  tovtest::QueueSetup Setup() const override {
    return tovtest::QueueSetup()
        .User(tovtest::kAdminUser)
        .Port(u"FILE:")
        .Package(tovtest::UiCorePackage(u"Tessly Color Tester", "color_tab.gpd", "color_tab.ini",
                                        {u"tovui.dll", u"tovuires.dll"}));
  }
  void SetUp() override {
    DocPageQueueTest::SetUp();
    // The device encrypts with a password: the sheet offers the page.
    DWORD two = 2;
    ASSERT_EQ(SetPrinterDataExW(printer_, u"PrinterDriverData\\BidiCache", u"PC_ENCRYPTION_PASSWORD_TYPE", REG_DWORD,
                                reinterpret_cast<BYTE*>(&two), 4),
              DWORD(ERROR_SUCCESS));
  }
  // Opens the preferences on the Job Storage page with every retention mode
  // offered (set B of the section); `look` works the page, then OK or Cancel.
  LONG Preferences(const std::function<void(HWND)>& look, bool ok, std::vector<BYTE>* out = nullptr) {
    platform::SetModalDialogHook([&](HWND sheet) {
      if (!PropSheet_GetTabControl(sheet)) return;
      HWND first = PropSheet_GetCurrentPageHwnd(sheet);
      ASSERT_TRUE(first && ContextOf(first));
      JXBlock w = Working(first);
      w.SetU32(O::RetentionAvailabilitySelector, 0);
      for (int m = 0; m < 5; ++m) w.SetU32(O::RetentionAvailabilityB + 4 * m, 1);
      if (platform::UserChooseSheetPage(sheet, u"Job Storage")) look(platform::SheetPageByTitle(sheet, u"Job Storage"));
      else ADD_FAILURE() << "no Job Storage page";
      platform::UserPressSheetButton(sheet, ok ? IDOK : IDCANCEL);
    });
    std::vector<BYTE> buffer = QueueDevmodeBuffer();
    const LONG r = DocumentPropertiesW(nullptr, printer_, nullptr, reinterpret_cast<DEVMODEW*>(buffer.data()),
                                       nullptr, DM_OUT_BUFFER | DM_IN_PROMPT);
    if (out) *out = buffer;
    return r;
  }
  static void Click(HWND page, int id) {
    HWND button = GetDlgItem(page, id);
    SendMessageW(button, BM_SETCHECK, BST_CHECKED, 0);
    for (int other : {kOff, kProofAndHold, kPrivateJob, kQuickCopy, kStoredJob})
      if (other != id && id >= kOff && id <= kStoredJob) CheckDlgButton(page, other, BST_UNCHECKED);
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
  }
  static void Pick(HWND page, const std::u16string& entry) {
    HWND combo = GetDlgItem(page, kSecureChoice);
    const std::vector<std::u16string> list = Entries(combo);
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i] == entry) {
        ASSERT_TRUE(platform::UserPickComboItem(combo, int(i)));
        return;
      }
    ADD_FAILURE() << "no entry " << std::string(entry.begin(), entry.end());
  }
};

TEST_F(JobStoragePageQueue, EachModeOffersItsSecureModes) {
  // Proof and Hold and Quick Copy keep the list as it was, on "None".
  struct Case {
    int button;
    std::vector<std::u16string> entries;
    bool choiceEnabled;
  } cases[] = {
      {kOff, {u"None", u"Secure Normal Jobs"}, true},
      {kProofAndHold, {u"None", u"Secure Normal Jobs"}, false},
      {kPrivateJob, {u"None", u"PIN to Print"}, true},
      {kQuickCopy, {u"None", u"PIN to Print"}, false},
      {kStoredJob, {u"None", u"PIN to Print"}, true},
  };
  Preferences(
      [&](HWND page) {
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(Text(page, kModeGroup), u"Job Retention Mode");
        for (const Case& c : cases) {
          SCOPED_TRACE(c.button);
          Click(page, c.button);
          EXPECT_EQ(Working(page).U32(O::JobRetentionMode), DWORD(c.button - kOff));
          EXPECT_EQ(Entries(GetDlgItem(page, kSecureChoice)), c.entries);
          EXPECT_EQ(IsWindowEnabled(GetDlgItem(page, kSecureChoice)) != FALSE, c.choiceEnabled);
          if (!c.choiceEnabled) {
            EXPECT_EQ(SendDlgItemMessageW(page, kSecureChoice, CB_GETCURSEL, 0, 0), 0);
          }
          // The names are chosen only for a job the device keeps.
          EXPECT_EQ(IsWindowEnabled(GetDlgItem(page, kJobName)) != FALSE, c.button != kOff);
        }
      },
      false);
}

// The device announces a password provider but has no secure-printing
// option: no mode, on opening or on a click, offers the provider's entry.
TEST_F(JobStoragePageQueue, WithoutTheSecurePrintingOptionNoKeyProviderIsOffered) {
  const std::u16string providers = u"os_GwgcxtfaGvetlrgt_q2={unicode,4,32}";
  ASSERT_EQ(SetPrinterDataExW(printer_, u"PrinterDriverData\\JCTData", u"SecurePrintKeyProviders", REG_SZ,
                              reinterpret_cast<LPBYTE>(const_cast<char16_t*>(providers.c_str())),
                              DWORD((providers.size() + 1) * 2)),
            DWORD(ERROR_SUCCESS));
  const std::u16string algorithms = u"AES_256";
  ASSERT_EQ(SetPrinterDataExW(printer_, u"PrinterDriverData\\JCTData", u"SecurePrintEncryptionAlgorithms", REG_SZ,
                              reinterpret_cast<LPBYTE>(const_cast<char16_t*>(algorithms.c_str())),
                              DWORD((algorithms.size() + 1) * 2)),
            DWORD(ERROR_SUCCESS));
  Preferences(
      [&](HWND page) {
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(Entries(GetDlgItem(page, kSecureChoice)), (std::vector<std::u16string>{u"None", u"Secure Normal Jobs"}));
        for (int button : {kPrivateJob, kStoredJob, kOff, kPrivateJob}) {
          SCOPED_TRACE(button);
          Click(page, button);
          for (const std::u16string& entry : Entries(GetDlgItem(page, kSecureChoice)))
            EXPECT_TRUE(entry == u"None" || entry == u"PIN to Print" || entry == u"Secure Normal Jobs")
                << std::string(entry.begin(), entry.end());
        }
      },
      false);
}

// The device's alternate separator page is not kept with a stored job:
// choosing a mode that keeps the job says so once and turns the page off,
// the job's own separator details stay, and the mode takes effect.
TEST_F(JobStoragePageQueue, AKeptJobTurnsTheAlternateSeparatorPageOff) {
  Script("msgbox caption=\"Separator Selection\" : answer IDOK\n");
  platform::ClearMessageBoxes();
  Preferences(
      [&](HWND page) {
        ASSERT_NE(page, nullptr);
        Working(page).SetU32(O::SeparatorPageFlags, 0x10 | 0x1);
        Click(page, kOff);
        EXPECT_TRUE(platform::MessageBoxes().empty()) << "Off keeps the alternate page";
        EXPECT_EQ(Working(page).U32(O::SeparatorPageFlags), 0x11u);
        Click(page, kPrivateJob);
        EXPECT_EQ(Working(page).U32(O::SeparatorPageFlags), 0x1u);
        EXPECT_EQ(Working(page).U32(O::JobRetentionMode), 2u);
        Click(page, kStoredJob);
        const auto boxes = platform::MessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, u"Separator Page (Alternate) will be turned off for this feature");
        EXPECT_EQ(boxes[0].caption, u"Separator Selection");
      },
      false);
}

TEST_F(JobStoragePageQueue, AShortPinKeepsTheUserOnThePageAndFourDigitsReachTheDevmode) {
  std::vector<BYTE> out;
  Script("msgbox caption=\"For Your Information\" : answer IDOK\n");
  platform::ClearMessageBoxes();
  const LONG r = Preferences(
      [&](HWND page) {
        ASSERT_NE(page, nullptr);
        Click(page, kStoredJob);
        Pick(page, u"PIN to Print");
        EXPECT_TRUE(IsWindowVisible(GetDlgItem(page, kPin)));
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(page, kPassword)));
        ASSERT_TRUE(platform::UserTypeText(GetDlgItem(page, kPin), u"123"));
        HWND sheet = GetParent(page);
        platform::UserChooseSheetPage(sheet, u"Color");
        EXPECT_EQ(PropSheet_GetCurrentPageHwnd(sheet), page);
        const std::vector<platform::MessageBoxRecord> boxes = platform::MessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].text.find(u"exactly four digits"), std::u16string::npos);
        // A pasted letter leaves the edit as it was.
        SetDlgItemTextW(page, kPin, u"12x4");
        EXPECT_EQ(Text(page, kPin), u"123");
        SendDlgItemMessageW(page, kPin, EM_SETSEL, 0, -1);
        ASSERT_TRUE(platform::UserTypeText(GetDlgItem(page, kPin), u"1234"));
        EXPECT_EQ(Working(page).I32(O::Pin), 1234);
      },
      true, &out);
  EXPECT_EQ(r, IDOK);
  const std::vector<BYTE> block = PrivateSettings(out);
  ASSERT_FALSE(block.empty());
  JXConstBlock s(block.data(), block.size());
  EXPECT_EQ(s.U32(O::JobRetentionMode), 4u);
  EXPECT_EQ(s.U32(O::PinRequired), 1u);
  EXPECT_EQ(s.I32(O::Pin), 1234);
  EXPECT_EQ(s.U32(O::Encrypted), 0u);
  EXPECT_EQ(s.I32(O::KeyProviderKind), -1);
  // The sheet was closed on this page: it opens there next time.
  EXPECT_EQ(s.I32(O::SettingsNameId), 173);
}

TEST_F(JobStoragePageQueue, SecureNormalJobsOfModeOffReachTheDevmode) {
  std::vector<BYTE> out;
  Preferences(
      [&](HWND page) {
        ASSERT_NE(page, nullptr);
        Click(page, kOff);
        Pick(page, u"Secure Normal Jobs");
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(page, kPin)));
      },
      true, &out);
  const std::vector<BYTE> block = PrivateSettings(out);
  ASSERT_FALSE(block.empty());
  JXConstBlock s(block.data(), block.size());
  EXPECT_EQ(s.U32(O::JobRetentionMode), 0u);
  EXPECT_EQ(s.U32(O::PinRequired), 0u);
  const DWORD type = s.U32(O::EncryptionType);
  EXPECT_TRUE(type == 1 || type == 2) << type;
}

// The choice lands in the queue's printer data, so only a defaults editor
// whose user may write that data is offered it.
TEST_F(JobStoragePageQueue, TheUntrustedCertificatesBoxNeedsADefaultsEditorThatMayWriteThePrinterData) {
  struct Case {
    const char* what;
    const char* host;
    bool shown;
  };
  auto look = [&](const std::vector<Case>& cases) {
    Preferences(
        [&](HWND page) {
          ASSERT_NE(page, nullptr);
          auto* tab = static_cast<CJXDestinationTab*>(ContextOf(page)->tab);
          for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            tab->helper().GetAppFlags()->hostBaseName = c.host;
            Click(page, kOff);
            Pick(page, u"None");
            EXPECT_FALSE(IsWindowVisible(GetDlgItem(page, kAllowUntrusted)));
            Pick(page, u"Secure Normal Jobs");
            EXPECT_EQ(IsWindowVisible(GetDlgItem(page, kAllowUntrusted)) != FALSE, c.shown);
          }
        },
        false);
  };
  look({{"an application", "tovhost", false},
        {"the defaults editor, its administrator", "rundll32.exe", true},
        {"the console, its administrator", "MMC.EXE", true}});
  // A restricted user's sheet, on the handle that user may open.
  platform::SetCurrentUser(tovtest::kGuestUser);
  const HANDLE own = printer_;
  PRINTER_DEFAULTSW use{nullptr, nullptr, PRINTER_ACCESS_USE};
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Office"), &printer_, &use));
  look({{"the defaults editor, a user who may not write the printer data", "rundll32.exe", false}});
  ClosePrinter(printer_);
  printer_ = own;
  platform::SetCurrentUser(tovtest::kAdminUser);
}

// The numbering keeps its counter as decimal text in the user's key of the
// queue; the page shows the number the text gives and leaves it text.
TEST_F(JobStoragePageQueue, TheJobCountShowsTheStoredCounter) {
  HKEY key = OpenUserPrinterKey(printer_, true, nullptr, nullptr);
  ASSERT_NE(key, nullptr);
  const std::u16string twelve = u"12";
  ASSERT_EQ(RegSetValueExW(key, u"iJobCount", 0, REG_SZ, reinterpret_cast<const BYTE*>(twelve.c_str()),
                           DWORD((twelve.size() + 1) * sizeof(char16_t))),
            ERROR_SUCCESS);
  Preferences([&](HWND page) { EXPECT_EQ(Text(page, kJobCount), u"12"); }, false);
  DWORD type = 0;
  ASSERT_EQ(RegQueryValueExW(key, u"iJobCount", nullptr, &type, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(type, DWORD(REG_SZ));
  RegCloseKey(key);
}

TEST_F(JobStoragePageQueue, TheAutomaticJobNameTurnsCustomOnFocusAndComesBackWhenLeftEmpty) {
  Preferences(
      [&](HWND page) {
        ASSERT_NE(page, nullptr);
        Click(page, kPrivateJob);
        auto* tab = static_cast<CJXDestinationTab*>(ContextOf(page)->tab);
        const std::u16string automatic = tab->helper().autoJobName;
        EXPECT_EQ(automatic, u"<Automatic>");
        EXPECT_EQ(Text(page, kJobName), automatic);
        EXPECT_EQ(IsDlgButtonChecked(page, kJobAuto), UINT(BST_CHECKED));
        HWND edit = GetDlgItem(page, kJobName);
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(kJobName, EN_SETFOCUS), reinterpret_cast<LPARAM>(edit));
        EXPECT_EQ(Text(page, kJobName), u"");
        EXPECT_EQ(IsDlgButtonChecked(page, kJobCustom), UINT(BST_CHECKED));
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(kJobName, EN_KILLFOCUS), reinterpret_cast<LPARAM>(edit));
        EXPECT_EQ(Text(page, kJobName), automatic);
        EXPECT_EQ(IsDlgButtonChecked(page, kJobAuto), UINT(BST_CHECKED));
        // A typed name is custom and stored as typed.
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(kJobName, EN_SETFOCUS), reinterpret_cast<LPARAM>(edit));
        ASSERT_TRUE(platform::UserTypeText(edit, u"REPORT"));
        EXPECT_EQ(Working(page).Text(O::JobName, 257), u"REPORT");
        EXPECT_EQ(Working(page).U32(O::CustomJobNameFlag), 1u);
      },
      false);
}

// With a key provider chosen, the password controls count against the
// applied encryption handling: outside the defaults editor "Use Default
// Password" stands for handling 1 or 2 and its absence for 3 or 4; in the
// defaults editor a typed password is a change, and with the box checked
// so is a password that is not the stored default key.
TEST_F(JobStoragePageQueue, ThePasswordControlsCountAgainstTheAppliedEncryptionHandling) {
  Preferences(
      [&](HWND page) {
        ASSERT_NE(page, nullptr);
        auto* tab = static_cast<CJXDestinationTab*>(ContextOf(page)->tab);
        CheckDlgButton(page, kDefaultPassword, BST_CHECKED);
        for (DWORD handling : {1u, 2u}) EXPECT_FALSE(tab->PasswordDiffers(page, handling)) << handling;
        for (DWORD handling : {0u, 3u, 4u}) EXPECT_TRUE(tab->PasswordDiffers(page, handling)) << handling;
        CheckDlgButton(page, kDefaultPassword, BST_UNCHECKED);
        for (DWORD handling : {3u, 4u}) EXPECT_FALSE(tab->PasswordDiffers(page, handling)) << handling;
        for (DWORD handling : {0u, 1u, 2u}) EXPECT_TRUE(tab->PasswordDiffers(page, handling)) << handling;

        tab->helper().GetAppFlags()->hostBaseName = "Explorer.EXE";
        SetDlgItemTextW(page, kPassword, u"");
        EXPECT_FALSE(tab->PasswordDiffers(page, 1));
        SetDlgItemTextW(page, kPassword, u"secret");
        EXPECT_TRUE(tab->PasswordDiffers(page, 1));
        // No stored default key: the checked box differs whatever is typed.
        CheckDlgButton(page, kDefaultPassword, BST_CHECKED);
        SetDlgItemTextW(page, kConfirm, u"secret");
        EXPECT_TRUE(tab->PasswordDiffers(page, 1));
        SetDlgItemTextW(page, kPassword, u"");
        SetDlgItemTextW(page, kConfirm, u"");
        EXPECT_TRUE(tab->PasswordDiffers(page, 1));
      },
      false);
}

// A quick set holds the job-storage choices too: once the page's working
// copy no longer matches the active quick set, the sheet no longer names it.
TEST_F(JobStoragePageQueue, ChoosingAnotherModeLeavesTheActiveQuickSet) {
  Preferences(
      [&](HWND page) {
        ASSERT_NE(page, nullptr);
        PageContext* context = ContextOf(page);
        ASSERT_TRUE(context->ui);
        CPreSets& sets = context->ui->preSets();
        ASSERT_TRUE(sets.SaveQuickSet(page, u"Kept Jobs", nullptr, nullptr, &context->treeView->workingSettings(), 0,
                                      true));
        ASSERT_TRUE(sets.active);
        auto* tab = static_cast<CJXDestinationTab*>(context->tab);
        tab->UpdateChangedState(page, context);
        EXPECT_TRUE(sets.active) << "nothing changed yet";
        EXPECT_EQ(std::u16string(sets.currentName), u"Kept Jobs");
        Click(page, kStoredJob);
        EXPECT_EQ(Working(page).U32(O::JobRetentionMode), 4u);
        EXPECT_FALSE(sets.active);
        EXPECT_EQ(std::u16string(sets.currentName), u"");
      },
      false);
}

// A change made where no page compares it (a quick set applied, the
// Advanced tree) keeps Apply offered on this page too, until it is applied.
TEST_F(JobStoragePageQueue, AChangeMadeElsewhereKeepsApplyOffered) {
  Preferences(
      [&](HWND page) {
        ASSERT_NE(page, nullptr);
        PageContext* context = ContextOf(page);
        ASSERT_TRUE(context->ui);
        auto* tab = static_cast<CJXDestinationTab*>(context->tab);
        HWND apply = GetDlgItem(GetParent(page), ID_APPLY_NOW);
        ASSERT_NE(apply, nullptr);
        context->ui->changedElsewhere = 0;
        EXPECT_FALSE(tab->UpdateChangedState(page, context));
        EXPECT_FALSE(IsWindowEnabled(apply));
        context->ui->changedElsewhere = 1;
        EXPECT_TRUE(tab->UpdateChangedState(page, context));
        EXPECT_TRUE(IsWindowEnabled(apply));
        context->ui->changedElsewhere = 0;
        EXPECT_FALSE(tab->UpdateChangedState(page, context));
        EXPECT_FALSE(IsWindowEnabled(apply));
      },
      false);
}

TEST_F(JobStoragePageQueue, AManagedPolicyKeepsItsModeInTheDefaultsEditor) {
  ASSERT_TRUE(PrintPolicyHelper(printer_).SetPolicyDword(u"ManagedPrivatePrint", 6));
  Script("msgbox caption=\"For Your Information\" : answer IDOK\n");
  platform::ClearMessageBoxes();
  Preferences(
      [&](HWND page) {
        ASSERT_NE(page, nullptr);
        // The engine asks the host whether it edits the defaults.
        ContextOf(page)->treeView->GetAppFlags()->hostBaseName = "Explorer.EXE";
        Click(page, kOff);
        EXPECT_EQ(IsDlgButtonChecked(page, kPrivateJob), UINT(BST_CHECKED));
        EXPECT_EQ(IsDlgButtonChecked(page, kOff), UINT(BST_UNCHECKED));
        const std::vector<platform::MessageBoxRecord> boxes = platform::MessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].text.find(u"Policy is in place"), std::u16string::npos);
      },
      false);
  PrintPolicyHelper(printer_).SetPolicyDword(u"ManagedPrivatePrint", 0);
}

TEST(JobStorageHelper, TheHelpTableAndTheExplanatoryLines) {
  const HelpTopicRow* table = CJobRetOptDlg::GetHelpTable();
  int rows = 0;
  while (table[rows].controlId) ++rows;
  EXPECT_EQ(rows, 37);
  EXPECT_EQ(table[0].controlId, 319);
  EXPECT_EQ(table[0].topic, 15125);
  EXPECT_EQ(table[rows - 1].controlId, 2006);
  struct Case {
    DWORD mode, value;
    UINT line;
  } cases[] = {{0, 0, 175}, {0, 4, 7861}, {0, 5, 7868}, {1, 0, 176}, {3, 0, 178}, {2, 0, 7510}, {2, 1, 7511},
               {2, 2, 7512}, {2, 6, 7869}, {4, 0, 7513}, {4, 1, 7514}, {4, 3, 7515}, {4, 7, 7870}};
  for (const Case& c : cases) EXPECT_EQ(CJobRetOptDlg::ExplanationOf(c.mode, c.value), c.line) << c.mode << c.value;
  EXPECT_EQ(CJobRetOptDlg::ProviderKindToItemValue(0), 2);
  EXPECT_EQ(CJobRetOptDlg::ProviderKindToItemValue(1), 3);
  EXPECT_EQ(CJobRetOptDlg::ProviderKindToItemValue(5), -1);
}

class JobAccountingPageQueue : public tovtest::DocPageQueueTest {
 protected:
  tovtest::QueueSetup Setup() const override {
    return tovtest::QueueSetup()
        .User(tovtest::kAdminUser)
        .Port(u"FILE:")
        .Package(tovtest::UiCorePackage(u"Tessly Color Tester", "job_accounting.gpd", "color_tab.ini",
                                        {u"tovui.dll", u"tovuires.dll"}));
  }
  static void PickType(HWND page, int index) {
    ASSERT_TRUE(platform::UserPickComboItem(GetDlgItem(page, eja_ids::kType), index));
  }
};

struct AccountingCase {
  const char* what;
  std::u16string code;
  bool alwaysPrompt;
  DWORD type;
  std::u16string stored;
};

class JobAccountingSaved : public JobAccountingPageQueue {
 protected:
  void Run(const std::vector<AccountingCase>& cases);
};

TEST_F(JobAccountingSaved, ACodeIsKept) { Run({{"a code of five digits", u"12345", false, 1, u"12345"}}); }

TEST_F(JobAccountingSaved, AnEmptyCodeTurnsAccountingOffUnlessItIsAskedAtPrintTime) {
  Run({{"an empty code without the prompt turns accounting off", u"", false, 0, u""},
       {"an empty code with the prompt keeps the type", u"", true, 1, u""}});
}

void JobAccountingSaved::Run(const std::vector<AccountingCase>& cases) {
  using namespace eja_ids;
  for (const AccountingCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<BYTE> out;
    OpenPreferencesOn(
        u"Job Accounting",
        [&](HWND page) {
          ASSERT_NE(page, nullptr);
          EXPECT_EQ(Text(page, kTypeLabel), u"Accounting Type");
          EXPECT_EQ(Entries(GetDlgItem(page, kType)), (std::vector<std::u16string>{u"Off", u"User Access Code only"}));
          EXPECT_FALSE(IsWindowVisible(GetDlgItem(page, kCode)));
          PickType(page, 1);
          EXPECT_TRUE(IsWindowVisible(GetDlgItem(page, kCode)));
          EXPECT_EQ(Text(page, kCodeHint), u"(4 - 8) numbers");
          ASSERT_TRUE(platform::UserTypeText(GetDlgItem(page, kCode), c.code));
          if (c.alwaysPrompt) CheckDlgButton(page, kAlwaysPrompt, BST_CHECKED);
        },
        true, &out);
    const std::vector<BYTE> block = PrivateSettings(out);
    ASSERT_FALSE(block.empty());
    JXConstBlock s(block.data(), block.size());
    EXPECT_EQ(s.U32(O::AccountingType), c.type);
    EXPECT_EQ(s.U32(O::AccountingAlwaysPrompt), c.alwaysPrompt ? 1u : 0u);
    EXPECT_EQ(s.Text(O::AccessCode, 9), c.stored);
    EXPECT_EQ(s.I32(O::SettingsNameId), 7707) << "the page left last";
  }
}

TEST_F(JobAccountingPageQueue, AThreeDigitCodeKeepsTheUserOnThePage) {
  using namespace eja_ids;
  Script("msgbox caption=\"For Your Information\" : answer IDOK\n");
  platform::ClearMessageBoxes();
  OpenPreferencesOn(
      u"Job Accounting",
      [&](HWND page) {
        PickType(page, 1);
        ASSERT_TRUE(platform::UserTypeText(GetDlgItem(page, kCode), u"123"));
        HWND sheet = GetParent(page);
        platform::UserChooseSheetPage(sheet, u"Color");
        EXPECT_EQ(PropSheet_GetCurrentPageHwnd(sheet), page);
        const std::vector<platform::MessageBoxRecord> boxes = platform::MessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].text.find(u"minimum 4 numbers"), std::u16string::npos);
        // Off and back empties the code and the prompt.
        CheckDlgButton(page, kAlwaysPrompt, BST_CHECKED);
        PickType(page, 0);
        PickType(page, 1);
        EXPECT_EQ(Text(page, kCode), u"");
        EXPECT_EQ(IsDlgButtonChecked(page, kAlwaysPrompt), UINT(BST_UNCHECKED));
      },
      false);
}

}  // namespace

}  // namespace job_storage_page_test
