// The custom paper size dialog, headless over a queue: sizes in inches and
// millimetres, the device's limits from its cached answers, the names that
// cannot be saved, spooler forms saved, replaced and deleted, local forms
// stored in the user's form table (and a full table), the borderless marks.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../features/tests/engine_fixture.h"
#include "foundation/paper_utility.h"
#include "foundation/user_printer_settings.h"
#include "platform/text.h"
#include "platform/user_test.h"
#include "settings/coreui/oem_cui_core_helper.h"
#include "ui/core/jx_print_ui.h"
#include "ui/features/jx_tree_view.h"
#include "ui/jobstorage/custom_paper_dialog.h"
#include "win32/registry.h"
#include "win32/spooler.h"
#include "win32/user.h"

namespace custom_paper_dialog_test {

namespace {

using namespace custom_paper;

constexpr const char16_t* kGuid = u"{5A1C2B3A-4F5E-4A6B-8C7D-9E0F1A2B3C4D}";
constexpr const char16_t* kFormsPath =
    u"Software\\Morvane-Tessaly\\{5A1C2B3A-4F5E-4A6B-8C7D-9E0F1A2B3C4D}\\JXCUSTOMForms";

std::u16string Text(HWND dialog, int id) {
  char16_t text[260] = {};
  GetWindowTextW(GetDlgItem(dialog, id), text, 260);
  return text;
}
bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }

class CustomPaper : public tovtest::QueueTest {
 protected:
  tovtest::QueueSetup Setup() const override {
    return tovtest::QueueSetup().Package(tovtest::DataPackage(u"TOV Custom Paper Driver", "custom_paper.gpd"))
        .Queue(u"Custom");
  }
  void SetUp() override {
    tovtest::QueueTest::SetUp();
    std::u16string g = kGuid;
    ASSERT_EQ(SetPrinterDataExW(printer_, kPresetRootKey, kRestrictedUserGuidValue, REG_SZ,
                                reinterpret_cast<BYTE*>(g.data()), DWORD((g.size() + 1) * 2)),
              DWORD(ERROR_SUCCESS));
    sheet_ = std::make_unique<enginetest::GpdSheet>(tovtest::DataFile("custom_paper.gpd"));
    devmode_.dmSize = sizeof devmode_;
    sheet_->param.hPrinter = printer_;
    sheet_->param.pPrinterName = const_cast<LPWSTR>(u"Custom");
    sheet_->param.pPublicDM = &devmode_;
    helper_ = std::make_unique<JXOemCUICoreHelper>(&sheet_->param, nullptr);
    engine_ = std::make_unique<CJXTreeView>();
    engine_->SetCoreHelper(helper_.get());
    engine_->SetCommonUIParam(&sheet_->param);
    engine_->workingSettings().View().SetI16(50, 1);  // one-sided: the page order stays
    context_.treeView = engine_.get();
    plugin_ = LoadLibraryW(u"tovui.dll");
    ASSERT_NE(plugin_, nullptr);
    platform::ClearMessageBoxes();
  }
  void TearDown() override {
    platform::SetModalDialogHook(nullptr);
    platform::SetMessageBoxResponder(nullptr);
    if (plugin_) FreeLibrary(plugin_);
    engine_.reset();
    helper_.reset();
    sheet_.reset();
  }
  // Runs the dialog; `act` sees it once it is up and ends it.
  INT_PTR Run(const std::function<void(HWND)>& act) {
    platform::SetModalDialogHook([&](HWND dialog) {
      platform::SetModalDialogHook(nullptr);
      act(dialog);
      // A dialog the act left open closes once the act is done.
      PostMessageW(dialog, WM_CLOSE, 0, 0);
    });
    return dialog_.Run(plugin_, kTemplate, nullptr, &context_);
  }
  // Types into an edit from empty and leaves it, as a person would.
  static void Type(HWND dialog, int id, const std::u16string& text) {
    HWND edit = GetDlgItem(dialog, id);
    SetFocus(edit);
    SetWindowTextW(edit, u"");
    ASSERT_TRUE(platform::UserTypeText(edit, text));
    SetFocus(GetDlgItem(dialog, IDCANCEL));
  }
  static void Click(HWND dialog, int id) { SendMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }
  // Sets a check box as a person leaves it.
  static void Tick(HWND dialog, int id, bool on) {
    CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(GetDlgItem(dialog, id)));
  }
  void Limits(const char16_t* maximum, const char16_t* minimum) {
    DWORD minor = 85;
    ASSERT_EQ(SetPrinterDataExW(printer_, u"PrinterDriverData\\BidiCache", u"PRINT_CONTRACT_VERSION_MINOR", REG_DWORD,
                                reinterpret_cast<BYTE*>(&minor), 4),
              DWORD(ERROR_SUCCESS));
    for (auto [name, text] : {std::pair{u"Custom_MaximumSheetSize", maximum}, {u"Custom_MinimumSheetSize", minimum}}) {
      std::u16string t = text;
      ASSERT_EQ(SetPrinterDataExW(printer_, u"PrinterDriverData\\BidiCache", name, REG_SZ,
                                  reinterpret_cast<BYTE*>(t.data()), DWORD((t.size() + 1) * 2)),
                DWORD(ERROR_SUCCESS));
    }
  }
  void Current(const std::u16string& form) {
    std::fill(std::begin(devmode_.dmFormName), std::end(devmode_.dmFormName), u'\0');
    std::copy(form.begin(), form.end(), devmode_.dmFormName);
  }
  // The spooler's user form of that name: its size, or {-1, -1}.
  std::pair<LONG, LONG> SpoolerForm(const char16_t* name) {
    BYTE* block = nullptr;
    DWORD count = 0;
    std::pair<LONG, LONG> out{-1, -1};
    if (!EnumPrinterForms(printer_, 1, &block, &count)) return out;
    const auto* forms = reinterpret_cast<const FORM_INFO_1W*>(block);
    for (DWORD i = 0; i < count; ++i)
      if (forms[i].pName && std::u16string(forms[i].pName) == name && forms[i].Flags == FORM_USER)
        out = {forms[i].Size.cx, forms[i].Size.cy};
    GlobalFree(block);
    return out;
  }
  // The bytes of the local form `name` in slot `slot` of the user's table.
  std::vector<BYTE> LocalFormBytes(int slot, const char16_t* name) {
    HKEY key = nullptr;
    const std::u16string path = std::u16string(kFormsPath) + u"\\" + UserFormSlotName(slot);
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
    BYTE data[64] = {};
    DWORD type = 0, size = sizeof data;
    const LONG rc = RegQueryValueExW(key, name, nullptr, &type, data, &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS || type != REG_BINARY) return {};
    return std::vector<BYTE>(data, data + size);
  }
  bool BorderlessMark(const char16_t* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kBorderlessKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    char16_t data[32] = {};
    DWORD type = 0, size = sizeof data;
    const LONG rc = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS && type == REG_SZ && std::u16string(data) == u"Borderless";
  }

  std::unique_ptr<enginetest::GpdSheet> sheet_;
  std::unique_ptr<JXOemCUICoreHelper> helper_;
  std::unique_ptr<CJXTreeView> engine_;
  DEVMODEW devmode_{};
  PageContext context_;
  HMODULE plugin_ = nullptr;
  CCustomPaperDlg dialog_;
};

std::vector<BYTE> Le32(std::initializer_list<int32_t> words) {
  std::vector<BYTE> out;
  for (int32_t w : words)
    for (int i = 0; i < 4; ++i) out.push_back(BYTE(uint32_t(w) >> (8 * i)));
  return out;
}

TEST_F(CustomPaper, TheTemplateHoldsEveryControl) {
  Run([&](HWND dialog) {
    for (int id : {kName, kWidth, kLength, kNameGroup, kSizeGroup, kUnitGroup, kBorderless, kInches, kMillimetres,
                   kWidthLabel, kLengthLabel, kWidthHint, kLengthHint, kSaveDelete, kExplanation, kLocalForm, IDOK,
                   IDCANCEL})
      EXPECT_NE(GetDlgItem(dialog, id), nullptr) << id;
    EXPECT_EQ(Text(dialog, kName), u"Custom");
    EXPECT_EQ(IsDlgButtonChecked(dialog, kInches), UINT(BST_CHECKED));
    EXPECT_EQ(Text(dialog, kSaveDelete), u"Sa&ve");
    EXPECT_FALSE(Enabled(dialog, kSaveDelete)) << "the reserved name cannot be saved";
    EXPECT_FALSE(Enabled(dialog, IDOK));
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, kBorderless))) << "the queue has a borderless custom size";
  });
}

// Switching units converts through micrometres; the hints follow.
TEST_F(CustomPaper, SwitchingUnitsConvertsBothEntries) {
  Limits(u"custom_max_12.6x19in", u"custom_min_3x5in");
  Run([&](HWND dialog) {
    EXPECT_EQ(Text(dialog, kWidthHint), u"(3.00 - 12.60)");
    EXPECT_EQ(Text(dialog, kLengthHint), u"(5.00 - 19.00)");
    Type(dialog, kWidth, u"8.5");
    EXPECT_EQ(Text(dialog, kWidth), u"8.50");
    Type(dialog, kLength, u"11");
    Click(dialog, kMillimetres);
    EXPECT_EQ(dialog_.unit(), 1);
    EXPECT_EQ(Text(dialog, kWidth), u"215.90");
    EXPECT_EQ(Text(dialog, kLength), u"279.40");
    EXPECT_EQ(Text(dialog, kWidthHint), u"(76.20 - 320.04)");
    Click(dialog, kInches);
    EXPECT_EQ(Text(dialog, kWidth), u"8.50");
    EXPECT_EQ(Text(dialog, kLength), u"11.00");
  });
}

// Entries outside the device's limits are forced into them.
TEST_F(CustomPaper, EntriesAreForcedIntoTheDevicesLimits) {
  Limits(u"custom_max_12.6x19in", u"custom_min_3x5in");
  const struct {
    int unit;
    int edit;
    const char16_t* typed;
    const char16_t* shown;
    int adjusted;
  } kCases[] = {{kInches, kWidth, u"100000", u"12.60", 1},    {kInches, kWidth, u"1", u"3.00", 1},
                {kInches, kLength, u"20", u"19.00", 1},       {kInches, kWidth, u"9", u"9.00", 0},
                {kMillimetres, kWidth, u"99999999", u"320.04", 1}, {kMillimetres, kLength, u"10", u"127.00", 1}};
  for (const auto& c : kCases) {
    Run([&](HWND dialog) {
      Click(dialog, c.unit);
      Type(dialog, kName, u"Poster");
      Type(dialog, c.edit, c.typed);
      EXPECT_EQ(Text(dialog, c.edit), c.shown) << platform::ToUtf8(c.typed);
      EXPECT_EQ(dialog_.adjusted(), c.adjusted) << platform::ToUtf8(c.typed);
      EXPECT_EQ(Text(dialog, kSaveDelete), u"Sa&ve") << platform::ToUtf8(c.typed);
    });
  }
}

// A device without sheet-size limits leaves the entries as typed, where a
// range of 0 to 0 would force every size to nothing.
TEST_F(CustomPaper, WithoutLimitsNothingIsForced) {
  Run([&](HWND dialog) {
    EXPECT_EQ(Text(dialog, kWidthHint), u"()");
    Type(dialog, kWidth, u"8.5");
    EXPECT_EQ(Text(dialog, kWidth), u"8.50");
    EXPECT_EQ(dialog_.adjusted(), 0);
    EXPECT_EQ(dialog_.maxWidth(), 0);
  });
}

TEST_F(CustomPaper, ReservedAndBlankNamesCannotBeSaved) {
  const struct {
    const char16_t* name;
    bool savable;
  } kCases[] = {{u"custom", false}, {u"CUSTOM", false}, {u"   ", false}, {u"", false}, {u"Poster", true},
                {u"Poster  ", true}};
  for (const auto& c : kCases) {
    Run([&](HWND dialog) {
      Type(dialog, kWidth, u"10");
      Type(dialog, kLength, u"20");
      SetWindowTextW(GetDlgItem(dialog, kName), c.name);
      SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kName, EN_CHANGE), LPARAM(GetDlgItem(dialog, kName)));
      EXPECT_EQ(Enabled(dialog, kSaveDelete), c.savable) << platform::ToUtf8(c.name);
      EXPECT_EQ(Enabled(dialog, IDOK), c.savable) << platform::ToUtf8(c.name);
      SendMessageW(dialog, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(SpoolerForm(u"Poster").first, c.savable ? 254000 : -1) << platform::ToUtf8(c.name);
    if (c.savable) {
      ASSERT_TRUE(DeleteFormW(printer_, u"Poster"));
    }
  }
}

// A spooler form saved, opened again, replaced with another size, offered
// for deletion within half a millimetre, and deleted.
TEST_F(CustomPaper, ASpoolerFormIsSavedReplacedAndDeleted) {
  EXPECT_EQ(Run([&](HWND dialog) {
              Type(dialog, kName, u"Poster");
              Type(dialog, kWidth, u"10");
              Type(dialog, kLength, u"20");
              Click(dialog, kSaveDelete);
              EXPECT_FALSE(Enabled(dialog, kSaveDelete)) << "saved";
              SendMessageW(dialog, WM_COMMAND, IDOK, 0);
            }),
            1);
  EXPECT_EQ(SpoolerForm(u"Poster"), (std::pair<LONG, LONG>{254000, 508000}));
  EXPECT_EQ(dialog_.formName(), u"Poster");
  EXPECT_DOUBLE_EQ(dialog_.width(), 10.0);

  Current(u"Poster");
  Run([&](HWND dialog) {
    EXPECT_EQ(Text(dialog, kName), u"Poster");
    EXPECT_EQ(Text(dialog, kSaveDelete), u"De&lete");
    EXPECT_FALSE(Enabled(dialog, kLocalForm));
    EXPECT_EQ(IsDlgButtonChecked(dialog, kLocalForm), UINT(BST_UNCHECKED));
    Type(dialog, kLength, u"20");
    Type(dialog, kWidth, u"10.01");  // 0.254 mm: still the stored size
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kName, EN_CHANGE), 0);
    EXPECT_EQ(Text(dialog, kSaveDelete), u"De&lete");
    Type(dialog, kWidth, u"11");
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kName, EN_CHANGE), 0);
    EXPECT_EQ(Text(dialog, kSaveDelete), u"Sa&ve");
    SendMessageW(dialog, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(SpoolerForm(u"Poster"), (std::pair<LONG, LONG>{279400, 508000})) << "replaced, not added twice";

  platform::SetMessageBoxResponder([](const platform::MessageBoxRecord&) { return IDOK; });
  Run([&](HWND dialog) {
    EXPECT_EQ(Text(dialog, kSaveDelete), u"De&lete");
    Click(dialog, kSaveDelete);
    EXPECT_FALSE(Enabled(dialog, kSaveDelete));
  });
  const auto boxes = platform::MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"Are you sure you want to delete the selected item?");
  EXPECT_EQ(SpoolerForm(u"Poster").first, -1);
}

// A local form goes into the user's form table as its 32-byte record.
TEST_F(CustomPaper, ALocalFormIsStoredInTheUsersTable) {
  Run([&](HWND dialog) {
    Type(dialog, kName, u"Banner");
    Click(dialog, kMillimetres);
    Type(dialog, kWidth, u"100");
    Type(dialog, kLength, u"300.5");
    Tick(dialog, kLocalForm, true);
    SendMessageW(dialog, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(LocalFormBytes(1, u"Banner"), Le32({0, 0, 100000, 300500, 0, 0, 100000, 300500}));
  EXPECT_EQ(SpoolerForm(u"Banner").first, -1) << "not a spooler form";

  Current(u"Banner");
  Run([&](HWND dialog) {
    EXPECT_EQ(Text(dialog, kSaveDelete), u"De&lete");
    EXPECT_EQ(IsDlgButtonChecked(dialog, kLocalForm), UINT(BST_CHECKED));
    platform::SetMessageBoxResponder([](const platform::MessageBoxRecord&) { return IDOK; });
    Click(dialog, kSaveDelete);
  });
  EXPECT_TRUE(LocalFormBytes(1, u"Banner").empty()) << "deleted from the table";
}

// With 60 local forms stored the table is full: the message says so, the
// dialog stays open and nothing is stored.
TEST_F(CustomPaper, AFullTableOfLocalFormsKeepsTheDialogOpen) {
  CPaperUtility paper;
  paper.SetPrinter(printer_);
  paper.LoadForms(printer_);
  for (int i = 1; i <= kMaxUserForms; ++i) {
    const std::string n = "Form " + std::to_string(i);
    ASSERT_EQ(paper.SaveUserForm(CJXForm(std::u16string(n.begin(), n.end()), CJXForm::kUser, 1000 + i, 1000, 0, 0,
                                         1000 + i, 1000)),
              2);
  }
  bool open = false;
  Run([&](HWND dialog) {
    Type(dialog, kName, u"Banner");
    Type(dialog, kWidth, u"5");
    Type(dialog, kLength, u"7");
    Tick(dialog, kLocalForm, true);
    SendMessageW(dialog, WM_COMMAND, IDOK, 0);
    open = IsWindow(dialog) && IsWindowVisible(dialog);
    SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_TRUE(open);
  const auto boxes = platform::MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, kTableFullText);
  EXPECT_NE(boxes[0].text.find(u"60"), std::u16string::npos);
  paper.LoadForms(printer_);
  UserFormRecord record;
  EXPECT_FALSE(paper.GetFormSize(u"Banner", record));
}

// Sizes no form can hold (none, negative, less than a micrometre) are never
// stored, as spooler or local form: OK keeps the dialog
// open and says why.
TEST_F(CustomPaper, SizesNoFormCanHoldAreRefusedWithAReason) {
  const struct {
    const char16_t* width;
    const char16_t* length;
    bool local;
  } kCases[] = {{u"-5", u"7", true},   {u"-5", u"-7", false}, {u"0", u"7", true},
                {u"5", u"0", false},   {u"0.00001", u"7", true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(platform::ToUtf8(c.width) + " x " + platform::ToUtf8(c.length) + (c.local ? " local" : ""));
    platform::ClearMessageBoxes();
    bool open = false;
    Run([&](HWND dialog) {
      Type(dialog, kName, u"Minus");
      Type(dialog, kWidth, c.width);
      Type(dialog, kLength, c.length);
      Tick(dialog, kLocalForm, c.local);
      SendMessageW(dialog, WM_COMMAND, IDOK, 0);
      open = IsWindow(dialog) && IsWindowVisible(dialog);
      SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_TRUE(open);
    EXPECT_EQ(SpoolerForm(u"Minus").first, -1);
    EXPECT_TRUE(LocalFormBytes(1, u"Minus").empty());
    const auto boxes = platform::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find(u"cannot be saved"), std::u16string::npos) << platform::ToUtf8(boxes[0].text);
  }
}

// OK straight after typing (Enter in the size box, no focus change) brings
// the entry into the device's range before the form is stored.
TEST_F(CustomPaper, OkWithoutLeavingTheEntryStoresItWithinTheLimits) {
  Limits(u"custom_max_12.6x19in", u"custom_min_3x5in");
  Run([&](HWND dialog) {
    Type(dialog, kName, u"Poster");
    Type(dialog, kLength, u"10");
    HWND width = GetDlgItem(dialog, kWidth);
    SetFocus(width);
    SetWindowTextW(width, u"");
    ASSERT_TRUE(platform::UserTypeText(width, u"100"));
    SendMessageW(dialog, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(SpoolerForm(u"Poster"), (std::pair<LONG, LONG>{320040, 254000}));
}

TEST_F(CustomPaper, TheBorderlessMarkIsSetAndRemoved) {
  for (bool borderless : {true, false}) {
    Run([&](HWND dialog) {
      Type(dialog, kName, u"Photo");
      Type(dialog, kWidth, u"4");
      // Opened again, the form shows its mark.
      EXPECT_EQ(IsDlgButtonChecked(dialog, kBorderless), UINT(borderless ? BST_UNCHECKED : BST_CHECKED));
      Type(dialog, kLength, borderless ? u"6" : u"7");
      Tick(dialog, kBorderless, borderless);
      SendMessageW(dialog, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(BorderlessMark(u"Photo"), borderless);
    EXPECT_EQ(SpoolerForm(u"Photo"), (std::pair<LONG, LONG>{101600, borderless ? 152400 : 177800}));
    Current(u"Photo");
  }
}

// The dialog without its record does nothing and says why.
TEST_F(CustomPaper, ADialogWithoutItsRecordDoesNothing) {
  platform::SetModalDialogHook([&](HWND dialog) {
    platform::SetModalDialogHook(nullptr);
    SetLastError(0);
    SendMessageW(dialog, WM_COMMAND, kSaveDelete, 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA));
    SendMessageW(dialog, WM_CLOSE, 0, 0);
  });
  EXPECT_EQ(DialogBoxParamW(plugin_, MAKEINTRESOURCEW(kTemplate), nullptr, CCustomPaperDlg::DialogProc, 0), 2);
}

}  // namespace

}  // namespace custom_paper_dialog_test
