// The Advanced tree of a document sheet over advanced.gpd: the driver's items
// (standard items carry their public ids), the plug-in's own page-order (104)
// and orientation (103) items, the public DEVMODE, the stored private block
// and the OEM user data the UI object puts into the sheet.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <zlib.h>

#include "engine_fixture.h"
#include "platform/user_test.h"
#include "settings/devmode/devmode_zlib.h"
#include "ui/core/jx_print_ui.h"
#include "ui/core/sheet_user_data.h"
#include "win32/commctrl.h"

namespace advancedtest {

inline BYTE AdvancedIds(const std::string& keyword) {
  static const std::pair<const char*, BYTE> ids[] = {
      {"Orientation", 1}, {"Copies", 3},         {"InputBin", 4},        {"Resolution", 5}, {"PrintColor", 6},
      {"Duplex", 7},      {"PaperSize", 9},      {"MediaType", 12},      {"PagesPerSheet", 16}, {"PageOrder", 17}};
  for (const auto& [k, id] : ids)
    if (keyword == k) return id;
  return 0;
}

inline const char16_t kDriver[] = u"TOV Advanced Driver";

// The stored form's stream inflated with zlib itself, not through the codec.
inline std::vector<BYTE> InflateStored(const BYTE* stored) {
  std::vector<BYTE> out(kJXExpandedSize);
  uLongf size = static_cast<uLongf>(out.size());
  if (uncompress(out.data(), &size, stored + 12, kJXStoredSize - 12) != Z_OK) return {};
  out.resize(size);
  return out;
}

inline uint32_t U32(const std::vector<BYTE>& b, size_t o) {
  return o + 4 <= b.size() ? uint32_t(b[o]) | uint32_t(b[o + 1]) << 8 | uint32_t(b[o + 2]) << 16 | uint32_t(b[o + 3]) << 24
                           : 0xFFFFFFFF;
}
inline uint16_t U16(const std::vector<BYTE>& b, size_t o) {
  return o + 2 <= b.size() ? uint16_t(b[o] | b[o + 1] << 8) : 0xFFFF;
}

class AdvancedTreeTest : public tovtest::QueueTest {
 protected:
  tovtest::QueueSetup Setup() const override {
    return tovtest::QueueSetup().Package(tovtest::DataPackage(kDriver, "advanced.gpd")).Queue(u"Advanced");
  }
  void SetUp() override {
    tovtest::QueueTest::SetUp();
    platform::ClearMessageBoxes();
    NewSheet(false);
    // The plug-in's own items: page order (104) and orientation (103).
    for (BYTE id : {BYTE(104), BYTE(103)}) {
      OPTITEM item{};
      item.cbSize = OPTITEM_CBSIZE;
      item.DMPubID = id;
      item.pOptType = &oemType_;
      oemItems_.push_back(item);
    }
    oemParams_.resize(2);
    for (auto& p : oemParams_) p.cbSize = OPTPARAM_CBSIZE;
    oemType_.cbSize = OPTTYPE_CBSIZE;
    oemType_.Count = 2;
    oemType_.pOptParam = oemParams_.data();

    devmode_.dmSize = sizeof(DEVMODEW);
    devmode_.dmPaperSize = DMPAPER_LETTER;
    devmode_.dmColor = DMCOLOR_COLOR;
    devmode_.dmCopies = 1;
    JXPrivateDevMode fresh;
    fresh.FillDefaults(JXPublicDevMode::FromDevMode(devmode_), {});
    fresh.View().SetU32(20, 2);
    fresh.View().SetU32(36, 3);
    Store(fresh);
    ui_ = std::make_unique<CJXPrintUI>();
    persistent().workingSettings().FillDefaults(JXPublicDevMode::FromDevMode(devmode_), {});
    persistent().workingSettings().View().SetU32(36, 3);
    user_.engine = &persistent();
    user_.queueInfo = &ui_->queueInfo();
    user_.xmlParser = &parser_;
    user_.settings = persistent().workingSettings().Data();
    user_.ui = ui_.get();
    SetMediaTable({257, 258});

    AttachSheet();

    frame_ = CreateWindowExW(0, u"Static", u"Sheet", WS_POPUP | WS_VISIBLE, 0, 0, 600, 400, nullptr, nullptr, nullptr,
                             nullptr);
    page_ = CreateWindowExW(0, u"Static", u"Advanced", WS_CHILD | WS_VISIBLE, 0, 0, 500, 300, frame_, nullptr, nullptr,
                            nullptr);
  }
  void TearDown() override {
    engine_.reset();
    helper_.reset();
    DestroyWindow(page_);
    DestroyWindow(frame_);
    ui_.reset();
    sheet_.reset();
  }

  // A fresh sheet of the file; the simplified interface only when asked.
  void NewSheet(bool simplified) {
    sheet_ = std::make_unique<enginetest::GpdSheet>(tovtest::DataFile("advanced.gpd"), AdvancedIds);
    if (!simplified) sheet_->Remove("JXSimplifiedUI");
  }
  void AttachSheet() {
    OEMCUIPPARAM& p = sheet_->param;
    p.hPrinter = printer_;
    p.pPrinterName = const_cast<LPWSTR>(u"Advanced");
    p.pPublicDM = &devmode_;
    p.pOEMDM = stored_.data();
    p.pOEMUserData = &user_;
    p.pOEMOptItems = oemItems_.data();
    p.cOEMOptItems = static_cast<DWORD>(oemItems_.size());
  }
  // An engine bound to the sheet directly (its private devmode expanded),
  // working on the persistent engine's settings.
  void BindEngine() {
    direct_ = sheet_->param;
    privateDm_.FillDefaults(JXPublicDevMode::FromDevMode(devmode_), {});
    privateDm_.View().SetU32(20, 2);
    privateDm_.View().SetU32(36, 3);
    direct_.pOEMDM = &privateDm_;
    helper_ = std::make_unique<JXOemCUICoreHelper>(&direct_, nullptr);
    engine_ = std::make_unique<CJXTreeView>();
    engine_->SetCoreHelper(helper_.get());
    engine_->SetCommonUIParam(&direct_);
    engine_->SetSettingsBlock(&persistent().workingSettings());
  }
  CJXTreeView& persistent() { return ui_->treeView(); }
  JXBlock settings() { return persistent().workingSettings().View(); }
  void Store(JXPrivateDevMode& block) {
    DevModeZLIB zlib;
    ASSERT_EQ(zlib.PackTo(stored_.data(), block.Data()), 1);
  }
  // The private devmode as the caller's stored block now holds it.
  std::vector<BYTE> Expanded() { return InflateStored(stored_.data()); }
  void SetMediaTable(const std::vector<DWORD>& numbers) {
    PrinterQueueInfo& q = ui_->queueInfo();
    delete[] q.mediaTypeNumbers;
    q.mediaTypeNumbers = numbers.empty() ? nullptr : new DWORD[numbers.size()];
    for (size_t i = 0; i < numbers.size(); ++i) q.mediaTypeNumbers[i] = numbers[i];
    q.mediaTypeCount = static_cast<DWORD>(numbers.size());
  }
  LONG Call(WORD reason, OPTITEM* current = nullptr) {
    CPSUICBPARAM cb{};
    cb.cbSize = sizeof cb;
    cb.Reason = reason;
    cb.hDlg = page_;
    cb.pCurItem = current;
    return CJXTreeView::DocumentPropertyCallback(&cb, &sheet_->param);
  }
  OPTITEM* Item(const std::string& keyword) { return sheet_->Item(keyword); }
  // The plug-in's page-order item leads; the standard item follows it.
  void SelectPageOrder(LONG sel) {
    oemItems_[0].Sel = sel;
    Item("PageOrder")->Sel = sel;
  }
  bool Hidden(const std::string& keyword) { return (Item(keyword)->Flags & OPTIF_HIDE) != 0; }
  void SetData(const char16_t* name, DWORD value) {
    ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(name), REG_DWORD, reinterpret_cast<BYTE*>(&value),
                              sizeof value),
              ERROR_SUCCESS);
  }
  void Pump() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  }

  std::unique_ptr<enginetest::GpdSheet> sheet_;
  std::vector<OPTITEM> oemItems_;
  std::vector<OPTPARAM> oemParams_;
  OPTTYPE oemType_{};
  DEVMODEW devmode_{};
  std::vector<BYTE> stored_ = std::vector<BYTE>(kJXStoredSize);
  std::unique_ptr<CJXPrintUI> ui_;
  CJXXmlParser parser_;
  SheetUserData user_;
  HWND frame_ = nullptr;
  HWND page_ = nullptr;
  OEMCUIPPARAM direct_{};
  JXPrivateDevMode privateDm_;
  std::unique_ptr<JXOemCUICoreHelper> helper_;
  std::unique_ptr<CJXTreeView> engine_;
};

}  // namespace advancedtest
