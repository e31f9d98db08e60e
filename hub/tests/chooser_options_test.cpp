// The chooser's options sheet: its pages, the stored choices, OK and Cancel.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "hub/hub_managed_policy.h"
#include "hub/options_sheet.h"
#include "hub/printing_extension.h"
#include "hub/volatile_store.h"
#include "hub_fakes.h"
#include "platform/sheet_test.h"
#include "platform/user_test.h"
#include "test_queue.h"
#include "win32/windows.h"

namespace chooser_options_test {

// The hub's own selection settings over the user's settings key.
struct StoredSettingsServices : hubtest::RecordingServices {
  std::unique_ptr<hub::SelectionSettings> CreateSelectionSettings(const hub::SelectionSettingsInit& init) override {
    return QPrint::CreateHubSelectionSettings(init);
  }
};

class OptionsSheetTest : public tovtest::QueueTest {
 protected:
  void TearDown() override { platform::SetModalDialogHook({}); }
  void Store(const char16_t* name, DWORD value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kJXPrintSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
  }
  // The stored value, -1 when there is none.
  long long Stored(const char16_t* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kJXPrintSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return -1;
    DWORD value = 0, size = sizeof value, type = 0;
    LSTATUS s = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    return s == ERROR_SUCCESS && type == REG_DWORD ? static_cast<long long>(value) : -1;
  }
  // Which radio button of the page reads checked, by control id; 0 when none.
  int Checked(HWND page, int first) {
    int found = 0;
    for (int id = first; id < first + 3; ++id) {
      auto* control = static_cast<OwnerDrawControl*>(GetPropW(GetDlgItem(page, id), kQuesOwnerDrawProperty));
      auto* button = dynamic_cast<OwnerDrawAutoButton*>(control);
      if (button && button->IsChecked()) found = found ? -1 : id;
    }
    return found;
  }
  // Opens the sheet; `person` acts once it is up and closes it.
  INT_PTR Run(const std::function<void(HWND)>& person) {
    platform::SetModalDialogHook([&](HWND sheet) { person(sheet); });
    hub::ExtensionRef ext(u"Office");
    return QPrint::ShowOptionsPropertySheet(nullptr, ext.get());
  }
  StoredSettingsServices services_;
};

TEST_F(OptionsSheetTest, BothPagesShowTheStoredChoicesAndOKStoresThePicks) {
  Store(u"PromptMethod", 2);
  Store(u"DeviceVerifyLevel", 0);
  std::vector<std::u16string> titles;
  int general = 0, verify = 0;
  Run([&](HWND sheet) {
    titles = platform::SheetPageTitles(sheet);
    HWND page = platform::SheetPageByTitle(sheet, titles.at(0));
    general = Checked(page, 1033);
    SendMessageW(page, WM_COMMAND, 1034, 0);
    ASSERT_TRUE(platform::UserChooseSheetPage(sheet, titles.at(1)));
    HWND second = platform::SheetPageByTitle(sheet, titles.at(1));
    verify = Checked(second, 1060);
    SendMessageW(second, WM_COMMAND, 1062, 0);
    EXPECT_EQ(Checked(second, 1060), 1062);
    platform::UserPressSheetButton(sheet, IDOK);
  });
  EXPECT_EQ(titles, (std::vector<std::u16string>{u"Destination", u"Printer Check"})) << "titles, not labels";
  EXPECT_EQ(general, 1035);
  EXPECT_EQ(verify, 1060);
  EXPECT_EQ(Stored(u"PromptMethod"), 1);
  EXPECT_EQ(Stored(u"DeviceVerifyLevel"), 2);
  // The settings in use took them too.
  hub::ExtensionRef ext(u"Office");
  EXPECT_EQ(ext->selectionSettings()->PromptMethod(), 1u);
  EXPECT_EQ(ext->selectionSettings()->DeviceVerifyLevel(), 2u);
}

TEST_F(OptionsSheetTest, AValueThePageDoesNotOfferShowsTheFirstChoiceAndStoresIt) {
  Store(u"PromptMethod", 7);
  int general = 0;
  Run([&](HWND sheet) {
    HWND page = platform::SheetPageByTitle(sheet, platform::SheetPageTitles(sheet).at(0));
    general = Checked(page, 1033);
    platform::UserPressSheetButton(sheet, IDOK);
  });
  EXPECT_EQ(general, 1033);
  EXPECT_EQ(Stored(u"PromptMethod"), 0);
}

TEST_F(OptionsSheetTest, CancelWritesNothing) {
  Store(u"PromptMethod", 1);
  Run([&](HWND sheet) {
    HWND page = platform::SheetPageByTitle(sheet, platform::SheetPageTitles(sheet).at(0));
    SendMessageW(page, WM_COMMAND, 1035, 0);
    platform::UserPressSheetButton(sheet, IDCANCEL);
  });
  EXPECT_EQ(Stored(u"PromptMethod"), 1);
  EXPECT_EQ(Stored(u"DeviceVerifyLevel"), -1);
  EXPECT_TRUE(platform::MessageBoxes().empty());
}

}  // namespace chooser_options_test
