// The queue of the feature-engine tests: the driver installed with the
// engine's GPD and helper XML, the queue opened, and a document sheet whose
// driver items are the GPD's features (the option texts their display
// names), read and set through the sheet's core UI helper.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/gpd.h"
#include "platform/text.h"
#include "settings/coreui/oem_cui_core_helper.h"
#include "test_queue.h"
#include "ui/features/jx_tree_view.h"
#include "win32/windows.h"

namespace enginetest {

// Public devmode ids of the sheet's standard items.
inline BYTE StandardId(const std::string& keyword) {
  // These three ids are what the engine uses to find a standard item; a feature with another
  // keyword gets 0 and can be reached by its keyword alone.
  if (keyword == "PaperSize") return 9;
  if (keyword == "InputBin") return 4;
  if (keyword == "MediaType") return 12;
  return 0;
}

// Builds the driver's option tree from parallel vectors, all indexed by the feature's position in
// the GPD. Items point into types, types into params, params into texts, so the vectors are sized
// once and must not grow after the pointers are taken. Move or copy of the sheet is ruled out by
// its unique_ptr and its own destructor.
class GpdSheet {
 public:
  explicit GpdSheet(const std::string& gpdPath, BYTE (*ids)(const std::string&) = StandardId) {
    std::string error;
    gpd_ = platform::GpdFile::Load(gpdPath, &error);
    // A GPD that fails to load records a test failure and leaves param zeroed and current_
    // unchanged, since a constructor cannot use the ASSERT macros.
    EXPECT_TRUE(gpd_) << error;
    if (!gpd_) return;
    const auto& features = gpd_->Features();
    const size_t n = features.size();
    keywords_.resize(n);
    texts_.resize(n);
    data_.resize(n);
    types_.resize(n);
    params_.resize(n);
    items_.resize(n);
    // The strings are filled in a pass of their own: a push_back can move the strings of
    // texts_[i], and a data() pointer taken earlier would then dangle.
    for (size_t i = 0; i < n; ++i) {
      const platform::GpdFeature& f = features[i];
      keywords_[i] = f.keyword;
      for (const auto& o : f.options) texts_[i].push_back(o.displayName);
    }
    for (size_t i = 0; i < n; ++i) {
      const platform::GpdFeature& f = features[i];
      data_[i].dwSize = USERDATA_CBSIZE;
      data_[i].pKeyWordName = keywords_[i].data();
      for (size_t k = 0; k < f.options.size(); ++k) {
        OPTPARAM p{};
        p.cbSize = OPTPARAM_CBSIZE;
        p.pData = texts_[i][k].data();
        params_[i].push_back(p);
        // When no option matches the GPD default, the selection stays at 0, the first option.
        if (f.options[k].keyword == f.defaultOption) items_[i].Sel = static_cast<LONG>(k);
      }
      types_[i].cbSize = OPTTYPE_CBSIZE;
      types_[i].Count = static_cast<WORD>(params_[i].size());
      // Taken only after the inner loop, because its push_back calls may move the params_[i]
      // buffer.
      types_[i].pOptParam = params_[i].data();
      items_[i].cbSize = OPTITEM_CBSIZE;
      // The item's UserData leads to its keyword, which is how a GPD feature is recognised behind
      // an item whose visible name is the same for every feature.
      items_[i].UserData = reinterpret_cast<ULONG_PTR>(&data_[i]);
      items_[i].pOptType = &types_[i];
      items_[i].DMPubID = ids(f.keyword);
      items_[i].pName = const_cast<LPWSTR>(u"item");
      // Gives every item a help index of its own: the item at position 3 gets 1003.
      items_[i].HelpIndex = static_cast<DWORD>(1000 + i);
    }
    // The two callbacks are static and ignore their object argument, so they reach the sheet
    // through current_.
    procs_.DrvGetDriverSetting = &GetSetting;
    procs_.DrvUpdateUISetting = &UpdateSetting;
    uiobj_.cbSize = sizeof uiobj_;
    uiobj_.pOemUIProcs = &procs_;
    // The sheet constructed last receives the callbacks, so a test should work with one sheet at a
    // time.
    current_ = this;
    param.cbSize = sizeof param;
    param.poemuiobj = &uiobj_;
    param.pDrvOptItems = items_.data();
    param.cDrvOptItems = static_cast<DWORD>(items_.size());
  }
  ~GpdSheet() {
    // Cleared only when it still names this sheet, so that destroying an older sheet does not
    // disconnect a newer one.
    if (current_ == this) current_ = nullptr;
  }

  OPTITEM* Item(const std::string& keyword) {
    for (size_t i = 0; i < keywords_.size(); ++i)
      if (keywords_[i] == keyword) return &items_[i];
    ADD_FAILURE() << "no item " << keyword;
    return nullptr;
  }
  // Needs a keyword the sheet still has and an index below that feature's option count. The
  // reference is to the live entry, so a test can change the text the engine sees.
  OPTPARAM& Option(const std::string& keyword, size_t index) {
    return Item(keyword)->pOptType->pOptParam[index];
  }
  // Selects an option of a feature by keyword, as a person would.
  void Select(const std::string& keyword, const std::string& option) {
    // The option's position comes from the GPD, by keyword and not by display name; that same
    // position is valid as Sel because the params were pushed in GPD order.
    const platform::GpdFeature* f = gpd_->FindFeature(keyword);
    ASSERT_TRUE(f) << keyword;
    for (size_t k = 0; k < f->options.size(); ++k)
      if (f->options[k].keyword == option) {
        Item(keyword)->Sel = static_cast<LONG>(k);
        return;
      }
    ADD_FAILURE() << "no option " << option << " of " << keyword;
  }
  // Takes the feature out of the sheet: the helper no longer finds it.
  void Remove(const std::string& keyword) {
    for (size_t i = 0; i < keywords_.size(); ++i)
      if (keywords_[i] == keyword) {
        // Item and GetSetting both compare with this string, so the changed name hides the feature
        // from both while every index stays as it was.
        keywords_[i] = "~removed~" + keyword;
        // The longer string may have moved to a new buffer, so the pointer in the user data has to
        // be taken again.
        data_[i].pKeyWordName = keywords_[i].data();
      }
  }
  // Counts the DrvUpdateUISetting calls, which lets a test tell a real change from a call that
  // changed nothing.
  int updates = 0;
  OEMCUIPPARAM param{};

 private:
  // Follows the two-call pattern: a call without a buffer, or with one too small, gets FALSE and
  // the needed size, and a second call gets the text. "Photo" needs 6 bytes, the terminator
  // included.
  static BOOL APIENTRY GetSetting(PVOID, PCSTR feature, PVOID out, DWORD size, PDWORD needed, PDWORD count) {
    GpdSheet* s = current_;
    for (size_t i = 0; s && i < s->keywords_.size(); ++i) {
      if (s->keywords_[i] != feature) continue;
      const platform::GpdFeature& f = s->gpd_->Features()[i];
      const LONG sel = s->items_[i].Sel;
      // A selection outside the option list ends the search and is answered like an unknown
      // feature: FALSE with 0 bytes needed.
      if (sel < 0 || static_cast<size_t>(sel) >= f.options.size()) break;
      const std::string& option = f.options[static_cast<size_t>(sel)].keyword;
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
    if (current_) ++current_->updates;
    return TRUE;
  }

  static inline GpdSheet* current_ = nullptr;
  std::unique_ptr<platform::GpdFile> gpd_;
  std::vector<std::string> keywords_;
  std::vector<std::vector<std::u16string>> texts_;
  std::vector<USERDATA> data_;
  std::vector<OPTTYPE> types_;
  std::vector<std::vector<OPTPARAM>> params_;
  std::vector<OPTITEM> items_;
  OEMUIPROCS procs_{};
  OEMUIOBJ uiobj_{};
};

inline const char16_t kDriver[] = u"TOV Engine Driver";

// The engine bound to the sheet of the fixture queue.
class EngineTest : public tovtest::QueueTest {
 protected:
  tovtest::QueueSetup Setup() const override {
    platform::DriverPackage package = tovtest::DataPackage(kDriver, "engine.gpd", {"engine.xml"});
    package.dependentFiles.push_back(u"engine.xml");
    return tovtest::QueueSetup().Package(package).Queue(u"Engine");
  }
  void SetUp() override {
    // The base runs first because the printer handle it provides goes into the sheet's param
    // below.
    tovtest::QueueTest::SetUp();
    sheet_ = std::make_unique<GpdSheet>(tovtest::DataFile("engine.gpd"));
    sheet_->param.hPrinter = printer_;
    sheet_->param.pPrinterName = const_cast<LPWSTR>(u"Engine");
    // Helper and engine both keep working with the address of the sheet's param, so the sheet is
    // made first and must outlive them.
    helper_ = std::make_unique<JXOemCUICoreHelper>(&sheet_->param, nullptr);
    engine_ = std::make_unique<CJXTreeView>();
    engine_->SetCoreHelper(helper_.get());
    engine_->SetCommonUIParam(&sheet_->param);
  }
  void TearDown() override {
    // Released in the reverse order of creation, so the engine never holds a helper or param that
    // is already gone.
    engine_.reset();
    helper_.reset();
    sheet_.reset();
  }

  void SetData(const char16_t* key, const char16_t* name, DWORD value) {
    ASSERT_EQ(SetPrinterDataExW(printer_, key, name, REG_DWORD, reinterpret_cast<BYTE*>(&value), sizeof value),
              ERROR_SUCCESS);
  }
  void SetText(const char16_t* key, const char16_t* name, const std::u16string& value) {
    // The size is in bytes and counts the terminator: a name of 4 characters is written as 10
    // bytes.
    ASSERT_EQ(SetPrinterDataExW(printer_, key, name, REG_SZ, reinterpret_cast<BYTE*>(const_cast<char16_t*>(value.c_str())),
                                static_cast<DWORD>((value.size() + 1) * sizeof(char16_t))),
              ERROR_SUCCESS);
  }
  void SetBidi(const char16_t* name, DWORD value) { SetData(u"PrinterDriverData\\BidiCache", name, value); }
  void SetBidiText(const char16_t* name, const std::u16string& v) {
    SetText(u"PrinterDriverData\\BidiCache", name, v);
  }
  void SetModel(const std::u16string& model) {
    SetBidiText(u"MODEL_NAME", model);
    // The engine keeps the name it read first, so without this call the new model would go
    // unnoticed.
    engine_->ClearModelName();
  }
  // The raw bytes of a printer-data value, empty when absent.
  std::vector<BYTE> Data(const char16_t* key, const char16_t* name, DWORD* type = nullptr) {
    return tovtest::PrinterDataBytes(printer_, key, name, type);
  }
  bool Hidden(const std::string& keyword) { return (sheet_->Item(keyword)->Flags & OPTIF_HIDE) != 0; }

  std::unique_ptr<GpdSheet> sheet_;
  std::unique_ptr<JXOemCUICoreHelper> helper_;
  std::unique_ptr<CJXTreeView> engine_;
};

// A headless page with the tab controls a test asks for.
class Page {
 public:
  Page() {
    // An owner window without a message loop of its own; the controls below are its children.
    hwnd_ = CreateWindowExW(0, u"Static", u"Page", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr, nullptr,
                            nullptr);
  }
  // Destroying the page also destroys its child controls, so the handles from Combo and Check need
  // no cleanup and end with the page.
  ~Page() { DestroyWindow(hwnd_); }
  HWND hwnd() const { return hwnd_; }
  HWND Combo(std::initializer_list<const char16_t*> entries = {}) {
    // The id is incremented before use, so the first control of a page gets 101 and no two
    // controls share an id.
    HWND c = CreateWindowExW(0, u"ComboBox", u"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 0, 0, 100, 100, hwnd_,
                             reinterpret_cast<HMENU>(static_cast<uintptr_t>(++ids_)), nullptr, nullptr);
    // The combo has no sort style, so entries keep the order of the list and the index of an entry
    // is its place in that list.
    for (const char16_t* e : entries) SendMessageW(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e));
    return c;
  }
  HWND Check() {
    return CreateWindowExW(0, u"Button", u"", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 0, 0, 50, 20, hwnd_,
                           reinterpret_cast<HMENU>(static_cast<uintptr_t>(++ids_)), nullptr, nullptr);
  }
  static std::vector<std::u16string> Entries(HWND combo) {
    std::vector<std::u16string> out;
    const LRESULT n = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
      // Room for entries of up to 259 characters and their terminator.
      char16_t text[260] = {};
      SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      out.push_back(text);
    }
    return out;
  }
  // Gives -1 when nothing is selected.
  static int Selected(HWND combo) { return static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0)); }

 private:
  HWND hwnd_ = nullptr;
  int ids_ = 100;
};

}  // namespace enginetest
