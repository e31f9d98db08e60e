// The fixture of the services page's tests: a queue of the services tester
// with the UI plug-in, the page module and its string module installed.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bidi/udm_client.h"
#include "foundation/component_library.h"
#include "null_core_helper.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "platform/sheet_test.h"
#include "platform/spooler_admin.h"
#include "platform/user_test.h"
#include "ui_queue.h"
#include "win32/unidrv_oemui.h"
#include "win32/unidrv_ui.h"
#include "win32/windows.h"

namespace servicestest {

inline constexpr const char16_t* kDriver = u"Tessly Services Tester";

using InitFn = BOOL (*)(ComponentLibrary*, OEMUIPSPARAM*, IJXCoreUIHelper*, IPrintOemDriverUI*, HINSTANCE*, DLGPROC*,
                        void**, const void**);
using DeInitFn = BOOL (*)(void*);

// The UI plug-in's side of the call: a helper over a sheet record and the
// core driver's settings interface, counted.
class SheetHelper : public foundationtest::NullCoreHelper {
 public:
  explicit SheetHelper(HANDLE printer) { param_.hPrinter = printer; }
  _OEMCUIPPARAM* GetPropertySheetParam() override { return &param_; }

 private:
  OEMCUIPPARAM param_{};
};

class CountedDriverUI : public IPrintOemDriverUI {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(++refs); }
  ULONG STDMETHODCALLTYPE Release() override { return ULONG(--refs); }
  HRESULT STDMETHODCALLTYPE DrvGetDriverSetting(PVOID, PCSTR, PVOID, DWORD, PDWORD, PDWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE DrvUpgradeRegistrySetting(HANDLE, PCSTR, PCSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE DrvUpdateUISetting(PVOID, PVOID, DWORD, DWORD) override { return S_OK; }
  int refs = 1;
};

inline bool Visible(HWND page, int id) {
  HWND c = GetDlgItem(page, id);
  return c && (GetWindowLongW(c, GWL_STYLE) & WS_VISIBLE) != 0;
}

inline std::u16string TextOf(HWND page, int id) {
  char16_t text[256] = {};
  GetWindowTextW(GetDlgItem(page, id), text, 256);
  return text;
}

class ServicesTest : public tovtest::UiQueueTest {
 protected:
  tovtest::QueueSetup Setup() const override {
    std::vector<std::string> others = {"services.xml"};
    others.insert(others.end(), extraFiles_.begin(), extraFiles_.end());
    platform::DriverPackage package =
        tovtest::UiCorePackage(kDriver, gpd_, ini_, modules_, others);
    for (const std::string& f : others) package.dependentFiles.push_back(std::u16string(f.begin(), f.end()));
    package.driverVersion = (uint64_t(3) << 48) | (uint64_t(10) << 32) | (uint64_t(20) << 16) | 5;
    return tovtest::QueueSetup().User(tovtest::kAdminUser).Queue(name_).Port(port_).Package(package);
  }
  void SetUp() override {
    platform::ui::ResetForTest();
    // A new queue on a network port first looks for its device, which no
    // test here answers that way: its wait is kept short.
    HKEY udm = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kUdmLibrarySettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &udm,
                              nullptr),
              ERROR_SUCCESS);
    const DWORD wait = 300;
    RegSetValueExW(udm, u"MaxTimeoutMs", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&wait), sizeof wait);
    RegCloseKey(udm);
    tovtest::UiQueueTest::SetUp();
    DWORD zero = 0;
    SetPrinterDataW(printer_, const_cast<LPWSTR>(u"InstallationComplete"), REG_DWORD, reinterpret_cast<LPBYTE>(&zero),
                    sizeof zero);
    for (const char16_t* name : {u"EACStatus", u"BidiState"}) DeletePrinterDataW(printer_, const_cast<LPWSTR>(name));
    library_.Initialize(name_.c_str(), "tovsvc");
    ASSERT_TRUE(library_.IsValid());
    init_ = reinterpret_cast<InitFn>(library_.GetProcAddress("ServicesInit"));
    deInit_ = reinterpret_cast<DeInitFn>(library_.GetProcAddress("ServicesDeInit"));
    ASSERT_TRUE(init_ && deInit_);
    param_.cbSize = OEMUIPSPARAM_CBSIZE;
    param_.poemuiobj = reinterpret_cast<POEMUIOBJ>(&param_);
    param_.hPrinter = printer_;
    param_.pPrinterName = name_.data();
  }
  void TearDown() override {
    platform::SetModalDialogHook(nullptr);
    platform::SetUILanguage(1033);
    library_.Unload();
    tovtest::UiQueueTest::TearDown();
  }

  // Opens the printing preferences; `look` sees the services page.
  void WithPage(const std::function<void(HWND)>& look) {
    bool seen = false;
    platform::SetModalDialogHook([&](HWND sheet) {
      if (!PropSheet_GetTabControl(sheet)) return;
      if (platform::UserChooseSheetPage(sheet, u"Services")) {
        seen = true;
        look(platform::SheetPageByTitle(sheet, u"Services"));
      }
      platform::UserPressSheetButton(sheet, IDCANCEL);
    });
    std::vector<BYTE> buffer(DocumentPropertiesW(nullptr, printer_, nullptr, nullptr, nullptr, 0));
    DocumentPropertiesW(nullptr, printer_, nullptr, reinterpret_cast<DEVMODEW*>(buffer.data()), nullptr,
                        DM_OUT_BUFFER | DM_IN_PROMPT);
    EXPECT_TRUE(seen);
  }

  std::string gpd_ = "services.gpd";
  std::string ini_ = "services.ini";
  std::vector<std::u16string> modules_ = {u"tovui.dll",   u"tovtreestr.dll", u"tovsib41.dll",
                                          u"tovsvc.dll",  u"tovsib23.dll",   u"tovsib38.dll"};
  std::vector<std::string> extraFiles_;
  std::u16string port_ = u"FILE:";
  std::u16string name_ = u"Office";
  ComponentLibrary library_;
  InitFn init_ = nullptr;
  DeInitFn deInit_ = nullptr;
  OEMUIPSPARAM param_{};
};

class WebServicesTest : public ServicesTest {
 protected:
  void SetUp() override {
    port_ = u"IP_127.0.0.7";
    ASSERT_EQ(platform::AddTcpPort(port_.c_str(), u"127.0.0.7", 9100), DWORD(ERROR_SUCCESS));
    ServicesTest::SetUp();
  }
};

}  // namespace servicestest
