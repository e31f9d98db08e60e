// The engine tests on the sheet a user gets: the engine's driver installed
// with the generic driver's UI module, the printing preferences opened with
// DocumentPropertiesW, and, while the sheet is up, an engine bound to the
// document tree the UI core built from the description file (its items,
// option texts, public ids and warning marks, and the core's own
// DrvGetDriverSetting / DrvUpdateUISetting behind the core UI helper). The
// tests' UI plug-in adds nothing to the tree, so what the engine sees is the
// core's alone.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "platform/gpd.h"
#include "platform/sheet_test.h"
#include "platform/user_test.h"
#include "ui_queue.h"
#include "win32/prsht.h"

namespace enginetest {

// The UI core's document tree, read and changed as a plug-in does.
class CoreSheet {
 public:
  CoreSheet(OEMCUIPPARAM* p, const std::string& gpdPath) : param(*p) {
    std::string error;
    gpd_ = platform::GpdFile::Load(gpdPath, &error);
    EXPECT_TRUE(gpd_) << error;
  }
  OPTITEM* Item(const std::string& keyword) {
    for (DWORD i = 0; i < param.cDrvOptItems; ++i) {
      auto* data = reinterpret_cast<USERDATA*>(param.pDrvOptItems[i].UserData);
      if (data && data->pKeyWordName && keyword == data->pKeyWordName) return &param.pDrvOptItems[i];
    }
    ADD_FAILURE() << "no item " << keyword;
    return nullptr;
  }
  OPTPARAM& Option(const std::string& keyword, size_t index) { return Item(keyword)->pOptType->pOptParam[index]; }
  // Selects an option by keyword through the core, as the plug-in's own
  // code does: the item's selection, then DrvUpdateUISetting.
  void Select(const std::string& keyword, const std::string& option) {
    const platform::GpdFeature* f = gpd_ ? gpd_->FindFeature(keyword) : nullptr;
    ASSERT_TRUE(f) << keyword;
    OPTITEM* item = Item(keyword);
    ASSERT_TRUE(item);
    for (size_t k = 0; k < f->options.size(); ++k)
      if (f->options[k].keyword == option) {
        const LONG previous = item->Sel;
        item->Sel = static_cast<LONG>(k);
        item->Flags |= OPTIF_CHANGED;
        ASSERT_TRUE(param.poemuiobj->pOemUIProcs->DrvUpdateUISetting(param.poemuiobj, item,
                                                                     static_cast<DWORD>(previous), OEMCUIP_DOCPROP));
        return;
      }
    ADD_FAILURE() << "no option " << option << " of " << keyword;
  }
  OEMCUIPPARAM& param;

 private:
  std::unique_ptr<platform::GpdFile> gpd_;
};

inline const char16_t kCoreDriver[] = u"TOV Engine Core Driver";

class CoreSheetTest : public tovtest::UiQueueTest {
 protected:
  // The description file of the queue; the helper XML goes with every one.
  virtual std::string Gpd() const { return "engine.gpd"; }
  tovtest::QueueSetup Setup() const override {
    platform::DriverPackage package =
        tovtest::UiCorePackage(kCoreDriver, Gpd(), "engine_sheet.ini", {u"tovengsheet.dll"}, {"engine.xml"});
    package.dependentFiles.push_back(u"engine.xml");
    return tovtest::QueueSetup().Package(package).Queue(u"Engine");
  }
  void SetUp() override {
    // What earlier tests of this binary left unscripted is theirs.
    platform::ui::ResetForTest();
    tovtest::UiQueueTest::SetUp();
  }
  void TearDown() override {
    platform::SetModalDialogHook(nullptr);
    tovtest::UiQueueTest::TearDown();
  }

  // Opens the printing preferences and runs `body` while the sheet is up,
  // with sheet_, helper_ and engine_ bound to the core's document tree;
  // then cancels the sheet.
  void OnSheet(const std::function<void()>& body) {
    bool ran = false;
    platform::SetModalDialogHook([&](HWND sheet) {
      if (ran || !PropSheet_GetTabControl(sheet)) return;
      ran = true;
      IPrintCoreHelper* core = nullptr;
      OEMCUIPPARAM* param = Bound(&core);
      EXPECT_TRUE(param) << "the UI core handed the plug-in no tree";
      if (param) {
        sheet_ = std::make_unique<CoreSheet>(param, tovtest::DataFile(Gpd()));
        helper_ = std::make_unique<JXOemCUICoreHelper>(param, core);
        engine_ = std::make_unique<CJXTreeView>();
        engine_->SetCoreHelper(helper_.get());
        engine_->SetCommonUIParam(param);
        body();
        engine_.reset();
        helper_.reset();
        sheet_.reset();
      }
      platform::UserPressSheetButton(sheet, IDCANCEL);
    });
    DWORD need = static_cast<DWORD>(DocumentPropertiesW(nullptr, printer_, nullptr, nullptr, nullptr, 0));
    std::vector<BYTE> out(need > 0 ? need : sizeof(DEVMODEW));
    DocumentPropertiesW(nullptr, printer_, nullptr, reinterpret_cast<DEVMODEW*>(out.data()), nullptr,
                        DM_OUT_BUFFER | DM_IN_PROMPT);
    platform::SetModalDialogHook(nullptr);
    EXPECT_TRUE(ran) << "the printing preferences did not come up";
  }

  void SetData(const char16_t* key, const char16_t* name, DWORD value) {
    ASSERT_EQ(SetPrinterDataExW(printer_, key, name, REG_DWORD, reinterpret_cast<BYTE*>(&value), sizeof value),
              ERROR_SUCCESS);
  }
  void SetText(const char16_t* key, const char16_t* name, const std::u16string& value) {
    ASSERT_EQ(SetPrinterDataExW(printer_, key, name, REG_SZ, reinterpret_cast<BYTE*>(const_cast<char16_t*>(value.c_str())),
                                static_cast<DWORD>((value.size() + 1) * sizeof(char16_t))),
              ERROR_SUCCESS);
  }
  void SetBidi(const char16_t* name, DWORD value) { SetData(u"PrinterDriverData\\BidiCache", name, value); }
  void SetBidiText(const char16_t* name, const std::u16string& v) { SetText(u"PrinterDriverData\\BidiCache", name, v); }
  void SetModel(const std::u16string& model) {
    SetBidiText(u"MODEL_NAME", model);
    if (engine_) engine_->ClearModelName();
  }
  // The raw bytes of a printer-data value, empty when absent.
  std::vector<BYTE> Data(const char16_t* key, const char16_t* name, DWORD* type = nullptr) {
    DWORD t = 0, needed = 0;
    GetPrinterDataExW(printer_, key, name, &t, nullptr, 0, &needed);
    std::vector<BYTE> bytes(needed);
    if (needed == 0 || GetPrinterDataExW(printer_, key, name, &t, bytes.data(), needed, &needed) != ERROR_SUCCESS)
      return {};
    if (type) *type = t;
    return bytes;
  }
  bool Hidden(const std::string& keyword) { return (sheet_->Item(keyword)->Flags & OPTIF_HIDE) != 0; }

  std::unique_ptr<CoreSheet> sheet_;
  std::unique_ptr<JXOemCUICoreHelper> helper_;
  std::unique_ptr<CJXTreeView> engine_;

 private:
  static OEMCUIPPARAM* Bound(IPrintCoreHelper** core) {
    HMODULE module = GetModuleHandleW(u"tovengsheet.dll");
    using Fn = OEMCUIPPARAM* (*)(IPrintCoreHelper**);
    auto fn = module ? reinterpret_cast<Fn>(GetProcAddress(module, "EngineSheetParam")) : nullptr;
    return fn ? fn(core) : nullptr;
  }
};

// The same on a queue whose description file lacks the helper-XML, grayscale
// and economode features.
class BareSheetTest : public CoreSheetTest {
 protected:
  std::string Gpd() const override { return "engine_bare.gpd"; }
};

}  // namespace enginetest
