// The sheet's core UI helper over a sheet of items whose option texts are
// display names; the core driver's routines answer the selected keyword.
#include "settings/coreui/oem_cui_core_helper.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/byte_codec.h"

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

}  // namespace
