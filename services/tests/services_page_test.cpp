// The services page module: its entry points called as the UI plug-in calls
// them, and the page the real sheet shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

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
#include "services_fixture.h"

namespace {

using namespace servicestest;

TEST_F(ServicesTest, EveryMissingArgumentIsRefusedAndNothingIsHandedOut) {
  SheetHelper helper(printer_);
  CountedDriverUI driverUI;
  ComponentLibrary empty;
  for (int missing = 0; missing < 9; ++missing) {
    SCOPED_TRACE(missing);
    OEMUIPSPARAM param = param_;
    if (missing == 1) param.pPrinterName = nullptr;
    if (missing == 2) param.poemuiobj = nullptr;
    HINSTANCE module = reinterpret_cast<HINSTANCE>(1);
    DLGPROC proc = reinterpret_cast<DLGPROC>(1);
    void* object = reinterpret_cast<void*>(1);
    const void* tmpl = reinterpret_cast<const void*>(1);
    SetLastError(0);
    EXPECT_FALSE(init_(missing == 0 ? &empty : &library_, &param, missing == 3 ? nullptr : &helper,
                       missing == 4 ? nullptr : &driverUI, missing == 5 ? nullptr : &module,
                       missing == 6 ? nullptr : &proc, missing == 7 ? nullptr : &object,
                       missing == 8 ? nullptr : &tmpl));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(module, reinterpret_cast<HINSTANCE>(1));
    EXPECT_EQ(proc, reinterpret_cast<DLGPROC>(1));
    EXPECT_EQ(object, reinterpret_cast<void*>(1));
    EXPECT_EQ(tmpl, reinterpret_cast<const void*>(1));
    EXPECT_EQ(driverUI.refs, 1);
  }
  // A pointer the module never handed out frees nothing.
  int stranger = 0;
  EXPECT_FALSE(deInit_(&stranger));
}

TEST_F(ServicesTest, TheTemplateFollowsThePrimaryLanguage) {
  SheetHelper helper(printer_);
  CountedDriverUI driverUI;
  HMODULE module = GetModuleHandleW(u"tovsvc.dll");
  ASSERT_NE(module, nullptr);
  struct {
    LANGID language;
    WORD id;
  } cases[] = {{1033, 206}, {0x0407, 206}, {0x0411, 206}, {0x0401, 409}, {0x1401, 409}, {0x040D, 409}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    platform::SetUILanguage(c.language);
    HINSTANCE instance = nullptr;
    DLGPROC proc = nullptr;
    void* object = nullptr;
    const void* tmpl = nullptr;
    ASSERT_TRUE(init_(&library_, &param_, &helper, &driverUI, &instance, &proc, &object, &tmpl));
    EXPECT_EQ(instance, module);
    EXPECT_NE(proc, nullptr);
    HRSRC found = FindResourceExW(module, RT_DIALOG, MAKEINTRESOURCEW(c.id), 0);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(tmpl, LockResource(LoadResource(module, found)));
    EXPECT_EQ(driverUI.refs, 2);
    EXPECT_TRUE(deInit_(object));
    EXPECT_EQ(driverUI.refs, 1);
    EXPECT_FALSE(deInit_(object));
  }
}

TEST_F(ServicesTest, TwoPagesReachTheirOwnObjects) {
  SheetHelper helper(printer_);
  CountedDriverUI driverUI;
  HWND pages[2] = {};
  void* objects[2] = {};
  PROPSHEETPAGEW records[2] = {};
  // The pages are children of a sheet-like frame, as in the property sheet.
  HWND frame = CreateWindowExW(0, u"STATIC", u"frame", WS_POPUP, 0, 0, 400, 400, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(frame, nullptr);
  DLGPROC proc1 = nullptr;
  for (int i = 0; i < 2; ++i) {
    HINSTANCE instance = nullptr;
    DLGPROC proc = nullptr;
    const void* tmpl = nullptr;
    ASSERT_TRUE(init_(&library_, &param_, &helper, &driverUI, &instance, &proc, &objects[i], &tmpl));
    // Before its WM_INITDIALOG a page's messages go to the default handling.
    EXPECT_EQ(proc(nullptr, WM_SETFONT, 0, 0), 0);
    records[i].dwSize = sizeof(PROPSHEETPAGEW);
    records[i].lParam = reinterpret_cast<LPARAM>(objects[i]);
    pages[i] = CreateDialogIndirectParamW(instance, static_cast<LPCDLGTEMPLATEW>(tmpl), frame, proc,
                                          reinterpret_cast<LPARAM>(&records[i]));
    ASSERT_NE(pages[i], nullptr);
    // A bound page answers its notifications itself.
    EXPECT_EQ(proc(pages[i], WM_NOTIFY, 0, 0), 1);
    // A second WM_INITDIALOG for the same object is refused.
    SetLastError(0);
    EXPECT_EQ(proc(reinterpret_cast<HWND>(0x77), WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(&records[i])), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(proc(reinterpret_cast<HWND>(0x77), WM_NOTIFY, 0, 0), 0);
    proc1 = proc;
  }
  EXPECT_NE(objects[0], objects[1]);
  DestroyWindow(pages[0]);
  EXPECT_TRUE(deInit_(objects[0]));
  EXPECT_EQ(proc1(pages[1], WM_NOTIFY, 0, 0), 1);
  EXPECT_EQ(TextOf(pages[1], 102), u"Help");
  DestroyWindow(pages[1]);
  EXPECT_TRUE(deInit_(objects[1]));
  DestroyWindow(frame);
  EXPECT_EQ(driverUI.refs, 1);
}

// About shows the driver's version, marked on a printer-selection queue.
TEST_F(ServicesTest, AboutShowsTheDriverVersionOfASelectionQueue) {
  DWORD one = 1;
  ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(u"QuessaPrinter"), REG_DWORD, reinterpret_cast<LPBYTE>(&one),
                            sizeof one),
            DWORD(ERROR_SUCCESS));
  SheetHelper helper(printer_);
  CountedDriverUI driverUI;
  HINSTANCE instance = nullptr;
  DLGPROC proc = nullptr;
  void* object = nullptr;
  const void* tmpl = nullptr;
  ASSERT_TRUE(init_(&library_, &param_, &helper, &driverUI, &instance, &proc, &object, &tmpl));
  HWND frame = CreateWindowExW(0, u"STATIC", u"frame", WS_POPUP, 0, 0, 400, 400, nullptr, nullptr, nullptr, nullptr);
  PROPSHEETPAGEW record{};
  record.dwSize = sizeof record;
  record.lParam = reinterpret_cast<LPARAM>(object);
  HWND page = CreateDialogIndirectParamW(instance, static_cast<LPCDLGTEMPLATEW>(tmpl), frame, proc,
                                         reinterpret_cast<LPARAM>(&record));
  ASSERT_NE(page, nullptr);
  std::u16string version, title;
  platform::SetModalDialogHook([&](HWND dialog) {
    version = TextOf(dialog, 175);
    char16_t text[128] = {};
    GetWindowTextW(dialog, text, 128);
    title = text;
    SendMessageW(dialog, WM_CLOSE, 0, 0);
  });
  SendMessageW(page, WM_COMMAND, MAKEWPARAM(109, 0), 0);
  EXPECT_EQ(version.rfind(u"ZOR Services module version: ", 0), 0u) << platform::ToUtf8(version);
  EXPECT_NE(version.find(u"\n3.10.20.5"), std::u16string::npos) << platform::ToUtf8(version);
  EXPECT_EQ(title, u"About This Driver");
  // The page stays open after the dialog.
  EXPECT_EQ(proc(page, WM_NOTIFY, 0, 0), 1);
  DestroyWindow(page);
  EXPECT_TRUE(deInit_(object));
  DestroyWindow(frame);
}

// The rows of the description, each with its state, on a queue without a
// web server (the file port) and on one whose port names a device.
struct RowState {
  int button;
  int label;
  bool enabled;
  const char16_t* text;
};

void ExpectRows(HWND page, const std::vector<RowState>& rows, const std::vector<int>& hidden) {
  for (const RowState& r : rows) {
    SCOPED_TRACE(r.button);
    EXPECT_TRUE(Visible(page, r.button));
    EXPECT_TRUE(Visible(page, r.label));
    EXPECT_EQ(IsWindowEnabled(GetDlgItem(page, r.button)) != FALSE, r.enabled);
    EXPECT_EQ(IsWindowEnabled(GetDlgItem(page, r.label)) != FALSE, r.enabled);
    if (r.text) {
      EXPECT_EQ(TextOf(page, r.label), r.text);
    }
  }
  for (int id : hidden) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(Visible(page, id));
  }
}

TEST_F(ServicesTest, WithoutAWebServerTheDeviceRowsAreShownDisabled) {
  WithPage([&](HWND page) {
    ExpectRows(page,
               {{388, 385, true, u"Help &with Printer Lights"},
                {400, 401, true, u"Suppl&ies Information"},
                {392, 212, false, u"&Launch Embedded Web Server"},
                {207, 417, true, u"Launch Product &Support Website"},
                {101, 394, true, u"&Print Configuration Page"},
                {208, 395, false, u"&Status of My Printer"},
                {209, 396, false, u"&Check Media Available"},
                {214, 399, false, u"&Troubleshoot my Printer"},
                {386, 384, true, u"&Calibrate the Device"},
                {391, 387, true, u"Cali&brate Color"},
                {423, 424, false, u"Print c&olor usage job log"}},
               {221, 222, 224, 225, 421, 422, 393, 390, 218, 210, 213, 216, 403});
    EXPECT_TRUE(Visible(page, 389));
    EXPECT_EQ(TextOf(page, 389), u"Device Maintenance");
    // The Internet services: the two options in order, the first selected,
    // its description shown and Go disabled on it.
    HWND list = GetDlgItem(page, 428);
    EXPECT_TRUE(Visible(page, 211));
    ASSERT_EQ(SendMessageW(list, CB_GETCOUNT, 0, 0), 2);
    char16_t item[64] = {};
    SendMessageW(list, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(item));
    EXPECT_EQ(std::u16string(item), u"Driver updates");
    EXPECT_EQ(TextOf(page, 426), u"Get help from the support web site.");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, 427)));
    // Choosing the second item shows its description and enables Go.
    SendMessageW(list, CB_SETCURSEL, 1, 0);
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(428, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    EXPECT_EQ(TextOf(page, 426), u"Look for newer drivers.");
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, 427)));
  });
}

TEST_F(WebServicesTest, WithAWebServerTheDeviceRowsAreEnabled) {
  WithPage([&](HWND page) {
    ExpectRows(page,
               {{392, 212, true, nullptr},
                {208, 395, true, nullptr},
                {209, 396, true, nullptr},
                {214, 399, true, u"&Troubleshoot my Printer online"},
                {423, 424, true, nullptr}},
               {391, 387});
  });
}

}  // namespace

namespace {

using namespace servicestest;

RECT WindowRectOf(HWND page, int id) {
  RECT r{};
  GetWindowRect(GetDlgItem(page, id), &r);
  return r;
}

// The rows are laid out one line under the other in their order, the status
// row beside the lights row; no two shown controls overlap, and none covers
// the Help and About buttons or leaves the page.
TEST_F(ServicesTest, RowsAreLaidOutInOrderWithoutOverlap) {
  WithPage([&](HWND page) {
    const int order[] = {388, 392, 101, 207, 400, 386, 391, 423};
    for (size_t i = 1; i < sizeof order / sizeof order[0]; ++i) {
      SCOPED_TRACE(order[i]);
      EXPECT_LT(WindowRectOf(page, order[i - 1]).top, WindowRectOf(page, order[i]).top);
    }
    // Pairs share a line: status beside lights, check media beside the web
    // server, troubleshoot beside calibrate.
    for (auto [first, label, second] : {std::tuple{388, 385, 208}, std::tuple{392, 212, 209},
                                        std::tuple{386, 384, 214}}) {
      SCOPED_TRACE(second);
      EXPECT_EQ(WindowRectOf(page, first).top, WindowRectOf(page, second).top);
      EXPECT_GE(WindowRectOf(page, second).left, WindowRectOf(page, label).right);
    }
    std::vector<int> shown;
    const int rows[] = {388, 385, 400, 401, 392, 212, 207, 417, 101, 394, 208, 395, 209, 396,
                        214, 399, 386, 384, 391, 387, 423, 424, 102, 109};
    for (int id : rows)
      if (Visible(page, id)) shown.push_back(id);
    ASSERT_EQ(shown.size(), sizeof rows / sizeof rows[0]);
    RECT client{};
    GetWindowRect(page, &client);
    for (size_t i = 0; i < shown.size(); ++i) {
      const RECT a = WindowRectOf(page, shown[i]);
      SCOPED_TRACE(shown[i]);
      EXPECT_TRUE(a.left >= client.left && a.top >= client.top && a.right <= client.right && a.bottom <= client.bottom);
      for (size_t j = i + 1; j < shown.size(); ++j) {
        const RECT b = WindowRectOf(page, shown[j]);
        RECT both{};
        EXPECT_FALSE(IntersectRect(&both, &a, &b)) << shown[i] << " and " << shown[j];
      }
    }
  });
}

}  // namespace

namespace {

using namespace servicestest;

// Each row label shows its whole text: laid out as a static draws it
// (word-wrapped in its width), in the label's own font and in the larger
// GUI font of the page's picture, its lines fit the label's height.
void ExpectLabelsHoldTheirTexts(HWND page, std::initializer_list<int> ids) {
  for (int id : ids) {
    SCOPED_TRACE(id);
    HWND label = GetDlgItem(page, id);
    ASSERT_TRUE(Visible(page, id));
    const std::u16string text = TextOf(page, id);
    RECT r{};
    GetClientRect(label, &r);
    for (HGDIOBJ font : {reinterpret_cast<HGDIOBJ>(SendMessageW(label, WM_GETFONT, 0, 0)),
                         GetStockObject(DEFAULT_GUI_FONT)}) {
      RECT need = r;
      HDC dc = CreateCompatibleDC(nullptr);
      HGDIOBJ old = SelectObject(dc, font);
      DrawTextW(dc, text.c_str(), -1, &need, DT_LEFT | DT_WORDBREAK | DT_CALCRECT);
      SelectObject(dc, old);
      DeleteDC(dc);
      EXPECT_LE(need.bottom - need.top, r.bottom - r.top) << platform::ToUtf8(text);
      EXPECT_LE(need.right - need.left, r.right - r.left) << platform::ToUtf8(text);
    }
  }
}

TEST_F(ServicesTest, EveryRowLabelHoldsItsText) {
  WithPage([&](HWND page) {
    ExpectLabelsHoldTheirTexts(page, {385, 401, 212, 417, 394, 395, 396, 399, 384, 387, 424});
  });
}

// With a web server the troubleshoot row says it goes online: its longer
// text shows whole too.
TEST_F(WebServicesTest, TheOnlineTroubleshootLabelHoldsItsText) {
  WithPage([&](HWND page) {
    EXPECT_EQ(TextOf(page, 399), u"&Troubleshoot my Printer online");
    ExpectLabelsHoldTheirTexts(page, {399, 212, 417});
  });
}

}  // namespace
