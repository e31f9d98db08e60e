// The sheet's core UI helper over a sheet of items whose option texts are
// display names; the core driver's routines answer the selected keyword.
#include "settings/coreui/oem_cui_core_helper.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/byte_codec.h"
#include "platform/gpd.h"
#include "test_root.h"
#include "win32/windows.h"

namespace {

struct FakeFeature {
  std::string keyword;
  BYTE pubId;
  std::vector<std::string> options;        // the core driver's keywords
  std::vector<std::u16string> displayNames;  // what the sheet shows
};

// The sheet: items built from the features, the two routines reading the
// selected option's keyword and counting updates.
class FakeSheet {
 public:
  explicit FakeSheet(std::vector<FakeFeature> features) : features_(std::move(features)) {
    data_.resize(features_.size());
    types_.resize(features_.size());
    params_.resize(features_.size());
    items_.resize(features_.size());
    for (size_t i = 0; i < features_.size(); ++i) {
      FakeFeature& f = features_[i];
      data_[i].dwSize = USERDATA_CBSIZE;
      data_[i].pKeyWordName = f.keyword.data();
      for (auto& name : f.displayNames) {
        OPTPARAM p{};
        p.cbSize = OPTPARAM_CBSIZE;
        p.pData = name.data();
        params_[i].push_back(p);
      }
      types_[i].cbSize = OPTTYPE_CBSIZE;
      types_[i].Count = static_cast<WORD>(params_[i].size());
      types_[i].pOptParam = params_[i].data();
      items_[i].cbSize = OPTITEM_CBSIZE;
      items_[i].UserData = reinterpret_cast<ULONG_PTR>(&data_[i]);
      items_[i].pOptType = &types_[i];
      items_[i].DMPubID = f.pubId;
    }
    procs_.DrvGetDriverSetting = &GetSetting;
    procs_.DrvUpdateUISetting = &UpdateSetting;
    uiobj_.cbSize = sizeof uiobj_;
    uiobj_.pOemUIProcs = &procs_;
    current_ = this;
    param.cbSize = sizeof param;
    param.poemuiobj = &uiobj_;
    param.pDrvOptItems = items_.data();
    param.cDrvOptItems = static_cast<DWORD>(items_.size());
  }
  OPTITEM& Item(size_t i) { return items_[i]; }
  OPTPARAM& Option(size_t item, size_t option) { return params_[item][option]; }
  int updates = 0;
  OEMCUIPPARAM param{};

 private:
  static BOOL APIENTRY GetSetting(PVOID, PCSTR feature, PVOID out, DWORD size, PDWORD needed, PDWORD count) {
    FakeSheet* s = current_;
    for (size_t i = 0; i < s->features_.size(); ++i) {
      if (s->features_[i].keyword != feature) continue;
      const LONG sel = s->items_[i].Sel;
      const std::string& option = s->features_[i].options.at(static_cast<size_t>(sel));
      *needed = static_cast<DWORD>(option.size() + 1);
      if (count) *count = 1;
      if (!out || size < *needed) return FALSE;
      std::memcpy(out, option.c_str(), option.size() + 1);
      return TRUE;
    }
    *needed = 0;
    return FALSE;
  }
  static BOOL APIENTRY UpdateSetting(PVOID, PVOID, DWORD, DWORD) {
    ++current_->updates;
    return TRUE;
  }

  static inline FakeSheet* current_ = nullptr;
  std::vector<FakeFeature> features_;
  std::vector<USERDATA> data_;
  std::vector<OPTTYPE> types_;
  std::vector<std::vector<OPTPARAM>> params_;
  std::vector<OPTITEM> items_;
  OEMUIPROCS procs_{};
  OEMUIOBJ uiobj_{};
};

FakeSheet OfficeSheet() {
  return FakeSheet({
      {"PaperSize", 9, {"LETTER", "A4", "LEGAL"}, {u"Letter", u"A4", u"Legal"}},
      {"InputBin", 4, {"Auto", "Tray1", "Tray2"}, {u"Automatic", u"Tray 1", u"Tray 2"}},
      {"Staple", 0, {"None", "One"}, {u"None", u"One staple"}},
      {"Punch", 0, {"None", "Two"}, {u"None", u"Two holes"}},
  });
}

std::u16string Take(char16_t* text) {
  std::u16string s = text ? text : u"";
  delete[] reinterpret_cast<BYTE*>(text);
  return s;
}

TEST(SheetCoreHelper, OptionsAreSetAndEnumeratedBySelection) {
  FakeSheet sheet = OfficeSheet();
  JXOemCUICoreHelper helper(&sheet.param, nullptr);
  char16_t* option = nullptr;
  ASSERT_EQ(helper.GetOption(u"InputBin", &option, -1, 0), kCoreOk);
  EXPECT_EQ(Take(option), u"Auto");

  EXPECT_EQ(helper.SetOption(u"inputbin", u"tray2", 0), kCoreOk);
  EXPECT_EQ(sheet.Item(1).Sel, 2);
  // An option the feature lacks restores the starting selection.
  EXPECT_EQ(helper.SetOption(u"InputBin", u"Tray9", 0), kCoreFailed);
  EXPECT_EQ(sheet.Item(1).Sel, 2);

  sheet.Item(0).Sel = 1;
  char16_t** keywords = nullptr;
  int32_t count = 0;
  ASSERT_EQ(helper.EnumOptions(u"PaperSize", &keywords, &count, -1, 0), kCoreOk);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(std::u16string(keywords[2]), u"LEGAL");
  EXPECT_EQ(sheet.Item(0).Sel, 1);  // restored
  FreePointerArray(reinterpret_cast<void**>(keywords), count);

  char16_t** names = nullptr;
  ASSERT_EQ(helper.EnumOptionDisplayNames(u"InputBin", &names, &count, 0), kCoreOk);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(std::u16string(names[0]), u"Automatically Select");
  EXPECT_EQ(std::u16string(names[2]), u"Tray 2");
  FreePointerArray(reinterpret_cast<void**>(names), count);
  // Another letter case of the keyword does not get the automatic entry.
  ASSERT_EQ(helper.EnumOptionDisplayNames(u"inputbin", &names, &count, 0), kCoreOk);
  EXPECT_EQ(std::u16string(names[0]), u"Automatic");
  FreePointerArray(reinterpret_cast<void**>(names), count);

  EXPECT_EQ(helper.SetOptionByIndex(u"PaperSize", 3, -1, 0), kCoreOk);
  EXPECT_EQ(sheet.Item(0).Sel, 1);
  EXPECT_EQ(helper.SetOptionByIndex(u"PaperSize", 2, -1, 0), kCoreOk);
  EXPECT_EQ(sheet.Item(0).Sel, 2);
}

TEST(SheetCoreHelper, VisibilityCodes) {
  FakeSheet sheet = OfficeSheet();
  JXOemCUICoreHelper helper(&sheet.param, nullptr);
  EXPECT_EQ(helper.HideFeature(u"Staple", -1, 0), kCoreOk);
  EXPECT_EQ(helper.HideFeature(u"Staple", -1, 0), kCoreAlreadyHidden);
  EXPECT_EQ(helper.EnableFeature(u"Punch", -1, 0), kCoreNotDisabled);
  EXPECT_EQ(helper.DisableFeature(u"Punch", -1, 0), kCoreOk);
  EXPECT_EQ(helper.DisableFeature(u"Punch", -1, 0), kCoreAlreadyDisabled);
  EXPECT_EQ(helper.EnableFeature(u"Punch", -1, 0), kCoreOk);
  EXPECT_EQ(helper.HideOption(u"Punch", 1, -1, 0), kCoreOk);
  EXPECT_EQ(helper.HideOption(u"Punch", 1, -1, 0), kCoreAlreadyHidden);
  EXPECT_EQ(helper.HideOption(u"Punch", 2, -1, 0), kCoreFailed);
  int32_t available = 0;
  EXPECT_EQ(helper.GetAvailableOptionCount(u"Punch", &available, 0), kCoreOk);
  EXPECT_EQ(available, 1);
  EXPECT_EQ(helper.HideFeature(u"Finisher", -1, 0), kCoreNotFound);

  // Id 0 counts the items without a devmode id: occurrence 1 is the second.
  OPTITEM* item = nullptr;
  ASSERT_EQ(helper.GetFeatureItem(FeatureIdArg(0), &item, 1, 0), kCoreOk);
  EXPECT_EQ(item, &sheet.Item(3));
  EXPECT_EQ(helper.GetFeatureItem(FeatureIdArg(0), &item, -1, 0), kCoreNotFound);
  ASSERT_EQ(helper.GetFeatureItem(FeatureIdArg(kFeatureIdDefaultSource), &item, -1, 0), kCoreOk);
  EXPECT_EQ(item, &sheet.Item(1));
  EXPECT_GT(sheet.updates, 0);
}

// The core driver's helper over a description file with the sheet's
// InputBin and PaperSize options (keywords Auto, Tray1, Tray2).
IPrintCoreHelper* OfficeCore() {
  std::string error;
  std::shared_ptr<const platform::GpdFile> gpd = platform::GpdFile::Load(tovtest::DataFile("core_helper.gpd"), &error);
  EXPECT_TRUE(gpd) << error;
  return gpd ? platform::CreateGpdCoreHelper(gpd) : nullptr;
}

// The index comes from the current keyword's display value; the look-up
// never selects anything on the sheet, and every failure says so.
TEST(SheetCoreHelper, OptionIndexIsLookedUpWithoutTouchingTheSheet) {
  tovtest::TempRoot root;
  FakeSheet sheet = OfficeSheet();
  IPrintCoreHelper* core = OfficeCore();
  ASSERT_NE(core, nullptr);
  {
    JXOemCUICoreHelper helper(&sheet.param, core);
    sheet.Item(1).Sel = 2;
    int32_t index = -7;
    ASSERT_EQ(helper.GetOptionIndex(u"InputBin", &index, -1, 0), kCoreOk);
    EXPECT_EQ(index, 2);

    struct Case {
      const char16_t* feature;
      LONG sel;  // of the InputBin item
      int code;
      const char* why;
    } cases[] = {
        {u"Finisher", 2, kCoreNotFound, "the sheet has no item for the feature"},
        // The automatic source's display name is not the sheet's own text.
        {u"InputBin", 0, kCoreNotFound, "no option shows the current option's display value"},
        {u"Staple", 2, kCoreFailed, "the core driver cannot list the feature's options"},
    };
    for (const Case& c : cases) {
      sheet.Item(1).Sel = c.sel;
      index = -7;
      EXPECT_EQ(helper.GetOptionIndex(c.feature, &index, -1, 0), c.code) << c.why;
      EXPECT_EQ(index, -7) << c.why;
    }
    EXPECT_EQ(helper.GetOptionIndex(u"InputBin", nullptr, -1, 0), kCoreFailed);
    EXPECT_EQ(helper.GetOptionIndex(FeatureIdArg(kFeatureIdDefaultSource), &index, -1, 0), kCoreFailed);
    EXPECT_EQ(sheet.updates, 0) << "a look-up selected options on the sheet";
    EXPECT_EQ(sheet.Item(1).Sel, 2);
  }
  core->Release();
}

TEST(SheetCoreHelper, PluginItemsWarningsAndSavedOptions) {
  tovtest::TempRoot root;
  FakeSheet sheet = OfficeSheet();
  std::vector<OPTITEM> own(2);
  own[0].DMPubID = 104;
  own[1].DMPubID = 0x2A;
  sheet.param.pOEMOptItems = own.data();
  sheet.param.cOEMOptItems = 2;
  DEVMODEW dm{};
  dm.dmSize = sizeof dm;
  sheet.param.pPublicDM = &dm;
  IPrintCoreHelper* core = OfficeCore();
  ASSERT_NE(core, nullptr);
  {
    JXOemCUICoreHelper helper(&sheet.param, core);
    OPTITEM* item = nullptr;
    ASSERT_EQ(helper.FindOemItemByDMPubID(0x12A, &item), kCoreOk) << "the low byte counts";
    EXPECT_EQ(item, &own[1]);
    EXPECT_EQ(helper.FindOemItemByDMPubID(7, &item), kCoreNotFound);
    EXPECT_EQ(item, nullptr);

    // Only named items and the form item count.
    EXPECT_EQ(helper.HasWarningOnSelectedOption(), 0);
    sheet.Item(1).Sel = 1;
    sheet.Option(1, 1).Flags |= OPTPF_OVERLAY_WARNING_ICON;
    EXPECT_EQ(helper.HasWarningOnSelectedOption(), 0) << "an unnamed tray item";
    sheet.Item(1).pName = const_cast<LPWSTR>(u"Paper source");
    EXPECT_EQ(helper.HasWarningOnSelectedOption(), 1);
    sheet.Item(1).Sel = 2;
    EXPECT_EQ(helper.HasWarningOnSelectedOption(), 0) << "the warning is on another option";
    sheet.Option(0, 0).Flags |= OPTPF_OVERLAY_WARNING_ICON;
    EXPECT_EQ(helper.HasWarningOnSelectedOption(), 1) << "the form item";

    char16_t** keywords = nullptr;
    int32_t count = 0;
    ASSERT_TRUE(helper.EnumCoreOptions(u"PaperSize", &keywords, &count));
    ASSERT_EQ(count, 3);
    EXPECT_EQ(std::u16string(keywords[1]), u"A4");
    FreePointerArray(reinterpret_cast<void**>(keywords), count);
    EXPECT_FALSE(helper.EnumCoreOptions(u"Staple", &keywords, &count));
    EXPECT_EQ(sheet.updates, 0);
  }
  {
    JXOemCUICoreHelper noCore(&sheet.param, nullptr);
    char16_t** keywords = nullptr;
    int32_t count = 0;
    EXPECT_FALSE(noCore.EnumCoreOptions(u"PaperSize", &keywords, &count));
  }
  OEMCUIPPARAM empty{};
  JXOemCUICoreHelper bare(&empty, core);
  OPTITEM* item = nullptr;
  EXPECT_EQ(bare.FindOemItemByDMPubID(104, &item), kCoreFailed) << "no driver items";
  core->Release();
}

}  // namespace
