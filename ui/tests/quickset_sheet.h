// A document sheet over a GPD for the quick-set tests: one driver item per
// GPD feature, the standard items and the plug-in's own two items, wired to
// the core UI helper's callbacks.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/gpd.h"
#include "platform/text.h"
#include "win32/compstui.h"
#include "win32/windows.h"

namespace {

using std::u16string;

// A document sheet: one driver item per GPD feature (option texts are the
// display names), the standard items without a keyword, and the plug-in's
// orientation (103) and page-order (104) items.
class Sheet {
 public:
  explicit Sheet(const std::string& gpdPath) {
    std::string error;
    gpd_ = platform::GpdFile::Load(gpdPath, &error);
    EXPECT_TRUE(gpd_) << error;
    for (const platform::GpdFeature& f : gpd_->Features()) {
      std::vector<u16string> texts;
      size_t selected = 0;
      for (size_t k = 0; k < f.options.size(); ++k) {
        texts.push_back(f.options[k].displayName);
        if (f.options[k].keyword == f.defaultOption) selected = k;
      }
      BYTE id = f.keyword == "PaperSize" ? 9 : f.keyword == "MediaType" ? 12 : f.keyword == "Duplex" ? 7 : 0;
      Add(driver_, f.keyword, id, texts, LONG(selected));
    }
    Add(driver_, "", 3, Numbers(10), 1);   // copies, the selection is the count
    Add(driver_, "", 1, {u"Portrait", u"Landscape"}, 0);
    Add(driver_, "", 16, Numbers(6), 0);   // pages per sheet
    Add(driver_, "", 17, {u"Front", u"Back"}, 0);
    Add(oem_, "", 103, {u"Portrait", u"Landscape"}, 0);
    Add(oem_, "", 104, {u"Front", u"Back"}, 0);
    Wire(driver_);
    Wire(oem_);
    procs_.DrvGetDriverSetting = &GetSetting;
    procs_.DrvUpdateUISetting = &UpdateSetting;
    uiobj_.cbSize = sizeof uiobj_;
    uiobj_.pOemUIProcs = &procs_;
    current_ = this;
    param.cbSize = sizeof param;
    param.poemuiobj = &uiobj_;
    param.pDrvOptItems = driver_.items.data();
    param.cDrvOptItems = DWORD(driver_.items.size());
    param.pOEMOptItems = oem_.items.data();
    param.cOEMOptItems = DWORD(oem_.items.size());
    param.pOEMDM = &oemDevmode_;
  }
  ~Sheet() { current_ = nullptr; }

  OPTITEM* Item(const std::string& keyword) {
    for (size_t i = 0; i < driver_.keywords.size(); ++i)
      if (driver_.keywords[i] == keyword) return &driver_.items[i];
    ADD_FAILURE() << keyword;
    return nullptr;
  }
  OPTITEM* ById(BYTE id, bool oem = false) {
    Items& list = oem ? oem_ : driver_;
    for (size_t i = 0; i < list.items.size(); ++i)
      if (list.items[i].DMPubID == id && list.keywords[i].empty()) return &list.items[i];
    return nullptr;
  }
  void Select(const std::string& keyword, const std::string& option) {
    const platform::GpdFeature* f = gpd_->FindFeature(keyword);
    ASSERT_TRUE(f);
    for (size_t k = 0; k < f->options.size(); ++k)
      if (f->options[k].keyword == option) Item(keyword)->Sel = LONG(k);
  }
  std::string Selected(const std::string& keyword) {
    const platform::GpdFeature* f = gpd_->FindFeature(keyword);
    return f ? f->options[size_t(Item(keyword)->Sel)].keyword : "";
  }
  OEMCUIPPARAM param{};

 private:
  struct Items {
    std::vector<std::string> keywords;
    std::vector<std::vector<u16string>> texts;
    std::vector<USERDATA> data;
    std::vector<OPTTYPE> types;
    std::vector<std::vector<OPTPARAM>> params;
    std::vector<OPTITEM> items;
    std::vector<LONG> selected;
    std::vector<BYTE> ids;
  };
  static std::vector<u16string> Numbers(int n) {
    std::vector<u16string> out;
    for (int i = 0; i < n; ++i) out.push_back(platform::FromUtf8(std::to_string(i)));
    return out;
  }
  static void Add(Items& list, const std::string& keyword, BYTE id, std::vector<u16string> texts, LONG sel) {
    list.keywords.push_back(keyword);
    list.texts.push_back(std::move(texts));
    list.ids.push_back(id);
    list.selected.push_back(sel);
  }
  static void Wire(Items& list) {
    const size_t n = list.keywords.size();
    list.data.resize(n);
    list.types.resize(n);
    list.params.resize(n);
    list.items.resize(n);
    for (size_t i = 0; i < n; ++i) {
      for (u16string& text : list.texts[i]) {
        OPTPARAM p{};
        p.cbSize = OPTPARAM_CBSIZE;
        p.pData = text.data();
        list.params[i].push_back(p);
      }
      list.types[i].cbSize = OPTTYPE_CBSIZE;
      list.types[i].Count = WORD(list.params[i].size());
      list.types[i].pOptParam = list.params[i].data();
      OPTITEM& item = list.items[i];
      item.cbSize = OPTITEM_CBSIZE;
      item.pOptType = &list.types[i];
      item.DMPubID = list.ids[i];
      item.Sel = list.selected[i];
      item.pName = const_cast<LPWSTR>(u"item");
      if (!list.keywords[i].empty()) {
        list.data[i].dwSize = USERDATA_CBSIZE;
        list.data[i].pKeyWordName = list.keywords[i].data();
        item.UserData = reinterpret_cast<ULONG_PTR>(&list.data[i]);
      }
    }
  }
  static BOOL APIENTRY GetSetting(PVOID, PCSTR feature, PVOID out, DWORD size, PDWORD needed, PDWORD count) {
    Sheet* s = current_;
    *needed = 0;
    if (!s) return FALSE;
    const platform::GpdFeature* f = s->gpd_->FindFeature(feature);
    if (!f) return FALSE;
    const LONG sel = s->Item(feature)->Sel;
    if (sel < 0 || size_t(sel) >= f->options.size()) return FALSE;
    const std::string& option = f->options[size_t(sel)].keyword;
    *needed = DWORD(option.size() + 1);
    if (count) *count = 1;
    if (!out || size < *needed) return FALSE;
    std::memcpy(out, option.c_str(), option.size() + 1);
    return TRUE;
  }
  static BOOL APIENTRY UpdateSetting(PVOID, PVOID, DWORD, DWORD) { return TRUE; }

  static inline Sheet* current_ = nullptr;
  std::unique_ptr<platform::GpdFile> gpd_;
  Items driver_, oem_;
  OEMUIPROCS procs_{};
  OEMUIOBJ uiobj_{};
  BYTE oemDevmode_[16] = {};
};

}  // namespace
