// Combo-box look-ups over sheet items and the slider helper, on real
// headless windows; the standard settings of a sheet.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "null_core_helper.h"
#include "foundation/byte_codec.h"
#include "foundation/core_ui_helper.h"
#include "foundation/ui_controls.h"
#include "win32/unidrv_ui.h"
#include "win32/windows.h"

namespace {

class Page {
 public:
  Page() {
    hwnd_ = CreateWindowExW(0, u"Static", u"Page", WS_POPUP | WS_VISIBLE, 100, 50, 400, 300, nullptr, nullptr,
                            nullptr, nullptr);
  }
  ~Page() { DestroyWindow(hwnd_); }
  HWND hwnd() const { return hwnd_; }
  HWND Combo(std::initializer_list<const char16_t*> entries) {
    HWND c = CreateWindowExW(0, u"ComboBox", u"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 0, 0, 100, 100, hwnd_,
                             (HMENU)(uintptr_t)(++ids_), nullptr, nullptr);
    for (const char16_t* e : entries) SendMessageW(c, CB_ADDSTRING, 0, (LPARAM)e);
    return c;
  }

 private:
  HWND hwnd_ = nullptr;
  int ids_ = 100;
};

// An item of the sheet: options with their texts and flags, and the feature
// keyword in its item data.
struct Item {
  std::vector<std::u16string> texts;
  std::vector<OPTPARAM> params;
  OPTTYPE type{};
  OPTITEM item{};
  USERDATA data{};
  std::string keyword;

  Item(const char* feature, std::vector<std::pair<const char16_t*, BYTE>> options) : keyword(feature) {
    texts.reserve(options.size());
    for (auto& [text, flags] : options) {
      OPTPARAM p{};
      p.Flags = flags;
      if (text) {
        texts.emplace_back(text);
        p.pData = texts.back().data();
      } else {
        p.pData = reinterpret_cast<LPWSTR>(uintptr_t(1234));  // a resource id
      }
      params.push_back(p);
    }
    type.Count = WORD(params.size());
    type.pOptParam = params.data();
    item.pOptType = &type;
    data.dwSize = USERDATA_CBSIZE;
    data.pKeyWordName = keyword.data();
    if (!keyword.empty()) item.UserData = reinterpret_cast<ULONG_PTR>(&data);
  }
};

TEST(UiControls, FindComboItemByTextIgnoresLetterCase) {
  Page page;
  HWND combo = page.Combo({u"Letter", u"A4", u"Legal"});
  struct Case {
    const char16_t* text;
    int expected;
  };
  const Case cases[] = {{u"A4", 1}, {u"legal", 2}, {u"LETTER", 0}, {u"Leg", -1}, {u"", -1}, {nullptr, -1}};
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(FindComboItemByText(cases[i].text, combo), cases[i].expected) << i;
  EXPECT_EQ(FindComboItemByText(u"A4", page.Combo({})), -1);
  DestroyWindow(combo);
  EXPECT_EQ(FindComboItemByText(u"A4", combo), -1);
}

TEST(UiControls, FindOptParamForComboItemCountsEveryOptionButSkipsWhatTheListLeavesOut) {
  Page page;
  const std::vector<std::pair<const char16_t*, BYTE>> options = {
      {u"Off", 0},
      {u"Hidden", OPTPF_HIDE},
      {u"Left", OPTPF_OVERLAY_WARNING_ICON},
      {nullptr, 0},
      {u"Right", 0},
  };
  Item stapling("Stapling", options), location("staplelocation", options), punching("Punching", options),
      bin("InputBin", options), plain("", options);
  HWND combo = page.Combo({u"Off", u"Hidden", u"Left", u"Right", u"right"});
  struct Case {
    const Item* item;
    int entry;
    int expected;
  };
  const Case cases[] = {
      {&bin, 0, 0},        {&bin, 1, -1},       // hidden options are never matched
      {&bin, 2, 2},        {&bin, 3, 4},        // the resource-id option is counted
      {&bin, 4, -1},                            // texts compare exactly
      {&stapling, 2, -1},  {&location, 2, -1},  {&punching, 2, -1},  // finishing items skip warned options
      {&stapling, 3, 4},   {&plain, 2, 2},      // no keyword: nothing more is skipped
      {&bin, 5, -1},       {&bin, -1, -1},      // no such entry
  };
  for (const Case& c : cases)
    EXPECT_EQ(FindOptParamForComboItem(c.entry, combo, &c.item->item), c.expected)
        << c.item->keyword << " entry " << c.entry;
  EXPECT_EQ(FindOptParamForComboItem(0, combo, nullptr), -1);
  OPTITEM empty{};
  EXPECT_EQ(FindOptParamForComboItem(0, combo, &empty), -1);
  EXPECT_EQ(FindOptParamForComboItem(0, nullptr, &bin.item), -1);
}

TEST(UiControls, CreateTrackbarControlTakesThePlaceholderAndFollowsTheInsertAfterWindow) {
  Page page;
  auto child = [&](const char16_t* cls, int id, int x, int y, int w, int h) {
    return CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE, x, y, w, h, page.hwnd(), (HMENU)(uintptr_t)id, nullptr,
                           nullptr);
  };
  HWND group = child(u"Button", 734, 5, 5, 200, 80);
  HWND placeholder = child(u"Static", 730, 20, 30, 150, 24);
  HWND left = child(u"Static", 732, 20, 60, 30, 10);
  JXTrackbarDescription d;
  d.placeholder = placeholder;
  d.controlId = 731;
  d.minimum = 1;
  d.maximum = 4;
  d.position = 3;
  d.pageSize = 1;
  d.insertAfter = group;
  CreateTrackbarControl(page.hwnd(), &d);
  ASSERT_NE(d.window, nullptr);
  HWND s = d.window;
  char16_t cls[32];
  GetClassNameW(s, cls, 32);
  EXPECT_EQ(std::u16string(cls), u"msctls_trackbar32");
  char16_t text[16];
  GetWindowTextW(s, text, 16);
  EXPECT_EQ(std::u16string(text), u"Slider");
  EXPECT_EQ((DWORD)GetWindowLongW(s, GWL_STYLE), 0x50010001u);
  EXPECT_EQ(GetParent(s), page.hwnd());
  EXPECT_EQ(GetDlgCtrlID(s), 731);
  RECT sr, pr;
  GetWindowRect(s, &sr);
  GetWindowRect(placeholder, &pr);
  EXPECT_TRUE(EqualRect(&sr, &pr));
  EXPECT_EQ(SendMessageW(s, TBM_GETRANGEMIN, 0, 0), 1);
  EXPECT_EQ(SendMessageW(s, TBM_GETRANGEMAX, 0, 0), 4);
  EXPECT_EQ(SendMessageW(s, TBM_GETPOS, 0, 0), 3);
  EXPECT_EQ(SendMessageW(s, TBM_GETNUMTICS, 0, 0), 4);  // 1, 2, 3, 4 at a frequency of 1
  EXPECT_EQ(SendMessageW(s, TBM_GETPAGESIZE, 0, 0), 1);
  // Created last, it now comes right after the group box.
  EXPECT_EQ(GetWindow(group, GW_HWNDNEXT), s);
  EXPECT_EQ(GetWindow(s, GW_HWNDNEXT), placeholder);
  EXPECT_EQ(GetWindow(left, GW_HWNDNEXT), nullptr);
  EXPECT_TRUE(IsWindowVisible(s));

  // Without a placeholder or a parent, nothing is made.
  JXTrackbarDescription none;
  none.placeholder = nullptr;
  none.controlId = 9;
  CreateTrackbarControl(page.hwnd(), &none);
  EXPECT_EQ(none.window, nullptr);
  CreateTrackbarControl(nullptr, &d);
  EXPECT_EQ(d.window, s);
  CreateTrackbarControl(page.hwnd(), nullptr);
}

TEST(UiControls, IsWindowVisibleStyleReadsTheWindowsOwnStyleBit) {
  Page page;
  HWND shown = CreateWindowExW(0, u"Static", u"", WS_CHILD | WS_VISIBLE, 0, 0, 1, 1, page.hwnd(), nullptr, nullptr,
                               nullptr);
  HWND hidden = CreateWindowExW(0, u"Static", u"", WS_CHILD, 0, 0, 1, 1, page.hwnd(), nullptr, nullptr, nullptr);
  ShowWindow(page.hwnd(), SW_HIDE);
  EXPECT_EQ(IsWindowVisibleStyle(shown), (DWORD)WS_VISIBLE);  // even though its parent is hidden
  EXPECT_FALSE(IsWindowVisible(shown));
  EXPECT_EQ(IsWindowVisibleStyle(hidden), 0u);
  EXPECT_EQ(IsWindowVisibleStyle(nullptr), 0u);
}

// A sheet's helper as far as the standard settings need it.
class StandardCore : public foundationtest::NullCoreHelper {
 public:
  OPTITEM copies{}, duplex{};
  std::vector<OPTITEM> oemItems;
  OEMCUIPPARAM sheet{};
  bool hasDuplex = false;
  bool hasSheet = true;

  int GetFeatureItem(JXFeatureArg feature, _OPTITEM** item, int32_t, uint32_t) override {
    uintptr_t id = reinterpret_cast<uintptr_t>(feature);
    if (id == 3) return *item = &copies, kCoreOk;
    if (id == 7 && hasDuplex) return *item = &duplex, kCoreOk;
    return kCoreNotFound;
  }
  _OEMCUIPPARAM* GetPropertySheetParam() override {
    if (!hasSheet) return nullptr;
    sheet.pOEMOptItems = oemItems.data();
    sheet.cOEMOptItems = DWORD(oemItems.size());
    return &sheet;
  }
  int HideFeature(JXFeatureArg, int32_t, uint32_t) override { return kCoreFailed; }
  int HideFeaturesContaining(const char16_t*, uint32_t) override { return kCoreFailed; }
  int DisableFeature(JXFeatureArg, int32_t, uint32_t) override { return kCoreFailed; }
  int EnableFeature(JXFeatureArg, int32_t, uint32_t) override { return kCoreFailed; }
  int HideOption(JXFeatureArg, int32_t, int32_t, uint32_t) override { return kCoreFailed; }
  int GetPDLType() override { return 0; }
  int EnumFeatures(char16_t***, int32_t*) override { return kCoreFailed; }
};

TEST(UiControls, StandardSettingValuesListDuplexOnlyWhenTheHelperHasNoDuplexItem) {
  StandardCore core;
  core.copies.Sel = 25;
  core.oemItems.resize(3);
  core.oemItems[1].DMPubID = 103;
  core.oemItems[2].DMPubID = 104;
  core.oemItems[2].Sel = 1;
  struct Case {
    bool hasDuplex;
    std::vector<std::u16string> names, values;
  };
  const Case cases[] = {
      {false, {u"Copies", u"PageOrder", u"Duplex"}, {u"25", u"1", u"NONE"}},
      {true, {u"Copies", u"PageOrder"}, {u"25", u"1"}},
  };
  for (const Case& c : cases) {
    core.hasDuplex = c.hasDuplex;
    char16_t** names = nullptr;
    char16_t** values = nullptr;
    int32_t count = -1;
    ASSERT_EQ(GetStandardSettingValues(&core, &names, &values, &count), kCoreOk);
    ASSERT_EQ(count, (int32_t)c.names.size());
    for (int32_t i = 0; i < count; ++i) {
      EXPECT_EQ(std::u16string(names[i]), c.names[(size_t)i]);
      EXPECT_EQ(std::u16string(values[i]), c.values[(size_t)i]);
    }
    FreePointerArray(reinterpret_cast<void**>(names), count);
    FreePointerArray(reinterpret_cast<void**>(values), count);
  }

  // Without the page-order item, the sheet or a helper: 5 and nothing handed out.
  char16_t** names = reinterpret_cast<char16_t**>(1);
  char16_t** values = reinterpret_cast<char16_t**>(1);
  int32_t count = 9;
  core.oemItems.pop_back();
  EXPECT_EQ(GetStandardSettingValues(&core, &names, &values, &count), kCoreFailed);
  EXPECT_EQ(names, nullptr);
  EXPECT_EQ(values, nullptr);
  EXPECT_EQ(count, 0);
  core.hasSheet = false;
  EXPECT_EQ(GetStandardSettingValues(&core, &names, &values, &count), kCoreFailed);
  EXPECT_EQ(GetStandardSettingValues(nullptr, &names, &values, &count), kCoreFailed);
}

}  // namespace
