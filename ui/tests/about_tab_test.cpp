// The About page's configuration status and file list, and the About
// dialog's texts, on a test queue.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fake_core_helper.h"
#include "platform/sheet_test.h"
#include "platform/spooler_admin.h"
#include "platform/user_test.h"
#include "test_root.h"
#include "ui/core/about_tab.h"
#include "ui/core/jx_print_ui.h"
#include "win32/files.h"
#include "win32/memory.h"
#include "win32/prsht.h"
#include "win32/modules.h"
#include "win32/resources.h"
#include "win32/spooler.h"
#include "win32/system.h"

namespace {

// A core helper whose "AutoConfiguration" item may be disabled.
class AutoConfigHelper : public tovuitest::Options {
 public:
  bool hasItem = false;
  _OPTITEM item{};
  _OPTITEM* pageOrder = nullptr;  // the standard page-order item when set
  int GetFeatureItem(JXFeatureArg feature, _OPTITEM** out, int32_t, uint32_t) override {
    if (pageOrder && reinterpret_cast<uintptr_t>(feature) == kFeatureIdPageOrder) {
      *out = pageOrder;
      return kCoreOk;
    }
    if (reinterpret_cast<uintptr_t>(feature) < 0x10000) return kCoreFailed;
    if (!hasItem || std::u16string(feature) != u"AutoConfiguration") return kCoreFailed;
    *out = &item;
    return kCoreOk;
  }
};

struct AboutOnQueue : ::testing::Test {
  void SetUp() override {
    platform::DriverPackage package;
    package.driverVersion = (uint64_t(0x00050002) << 32) | 0x00030004;
    package.dependentFiles = {u"tovui.dll"};  // a module with a version
    ASSERT_EQ(platform::InstallDriverPackage(package), DWORD(ERROR_SUCCESS));
    ASSERT_EQ(platform::AddQueue(u"Front Desk", package.name, u"USB001"), DWORD(ERROR_SUCCESS));
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(u"Front Desk", &printer, &defaults));
    ui = LoadLibraryExW(u"tovui.dll", nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(ui, nullptr);
    resources = LoadLibraryExW(u"tovuires.dll", nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(resources, nullptr);
    param.hPrinter = printer;
    helper.printer = printer;
    tree.SetCoreHelper(&helper);
    context.treeView = &tree;
    context.queueInfo = &queue;
  }
  void TearDown() override {
    if (page) DestroyWindow(page);
    if (sheet) DestroyWindow(sheet);
    FreeLibrary(resources);
    FreeLibrary(ui);
    ClosePrinter(printer);
  }
  static INT_PTR CALLBACK Quiet(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
  // The page from the module's template, and the tab over it.
  void MakePage() {
    sheet = CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, 400, 400, nullptr, nullptr, nullptr, nullptr);
    page = CreateDialogParamW(ui, MAKEINTRESOURCEW(IDD_DLG_ABOUTPAGE), sheet, Quiet, 0);
    ASSERT_NE(page, nullptr);
    tab.SetPageParam(&param);
    tab.SetResourceModule(resources);
    tab.StoreControlHandles(page);
  }
  std::vector<std::u16string> Lines(HWND list) {
    std::vector<std::u16string> out;
    const int n = int(SendMessageW(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      std::u16string text(size_t(SendMessageW(list, LB_GETTEXTLEN, WPARAM(i), 0)), u'\0');
      SendMessageW(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text.data()));
      out.push_back(text);
    }
    return out;
  }
  void SetDword(const char16_t* name, DWORD value) {
    ASSERT_EQ(SetPrinterDataW(printer, name, REG_DWORD, reinterpret_cast<LPBYTE>(&value), 4), DWORD(ERROR_SUCCESS));
  }
  void SetText(const char16_t* name, const std::u16string& text) {
    ASSERT_EQ(SetPrinterDataW(printer, name, REG_SZ, reinterpret_cast<LPBYTE>(const_cast<char16_t*>(text.c_str())),
                              DWORD(text.size() * 2 + 2)),
              DWORD(ERROR_SUCCESS));
  }
  void SetEacStatus(DWORD value) {
    ASSERT_EQ(SetPrinterDataExW(printer, u"PrinterDriverData\\BidiCache", u"EACStatus", REG_DWORD,
                                reinterpret_cast<LPBYTE>(&value), 4),
              DWORD(ERROR_SUCCESS));
  }
  void Clear() {
    for (const char16_t* name : {u"InstallDate", u"NotifyDate", u"DMCStatus", u"PrnPropChng"})
      DeletePrinterDataW(printer, name);
    DeletePrinterDataExW(printer, u"PrinterDriverData\\BidiCache", u"EACStatus");
  }

  // The About page alone in a property sheet; `look` sees it before OK.
  void ShowInSheet(const std::function<void(HWND)>& look) {
    HANDLE heap = HeapCreate(0, 0, 0);
    ASSERT_NE(heap, nullptr);
    param.hOEMHeap = heap;
    tab.SetPageParam(&param);
    context.tab = &tab;
    PROPSHEETPAGEW psp{};
    psp.dwSize = sizeof psp;
    psp.hInstance = ui;
    psp.pszTemplate = MAKEINTRESOURCEW(IDD_DLG_ABOUTPAGE);
    psp.pfnDlgProc = CJXAboutTab::DialogProc;
    psp.lParam = reinterpret_cast<LPARAM>(&context);
    PROPSHEETHEADERW h{};
    h.dwSize = sizeof h;
    h.dwFlags = PSH_PROPSHEETPAGE;
    h.pszCaption = u"Front Desk Properties";
    h.nPages = 1;
    h.ppsp = &psp;
    platform::SetModalDialogHook([&](HWND sheet) {
      if (HWND about = platform::SheetPageByTitle(sheet, u"About")) look(about);
      platform::UserPressSheetButton(sheet, IDOK);
    });
    PropertySheetW(&h);
    platform::SetModalDialogHook({});
    param.hOEMHeap = nullptr;
    HeapDestroy(heap);
  }

  tovtest::TempRoot root;
  HANDLE printer = nullptr;
  HMODULE ui = nullptr;
  HMODULE resources = nullptr;
  HWND sheet = nullptr;
  HWND page = nullptr;
  OEMUIPSPARAM param{};
  AutoConfigHelper helper;
  CJXTreeView tree;
  PrinterQueueInfo queue;
  PageContext context;
  CJXAboutTab tab;
};

TEST(StoredDates, ShortDateOfTheUsersLocale) {
  EXPECT_EQ(FormatStoredDate(u"03/07/2024:10:20:30"), u"03/07/2024");
  EXPECT_EQ(FormatStoredDate(u"12/31/1999:00:00:00"), u"12/31/1999");
  EXPECT_EQ(FormatStoredDate(u"not a date"), u"not a date");
  EXPECT_EQ(FormatFileVersion(0x00050002, 0x00030004), u"5.2.3.4");
  EXPECT_EQ(FormatFileVersion(0xFFFF0000, 0x0000FFFF), u"65535.0.0.65535");
}

TEST_F(AboutOnQueue, StatusLinesFollowThePrinterData) {
  MakePage();
  const std::u16string d = u"03/07/2024", n = u"04/01/2025";
  struct Case {
    const char* what;
    std::function<void(AboutOnQueue&)> setup;
    std::vector<std::u16string> lines;
  };
  const Case cases[] = {
      {"nothing stored", [](AboutOnQueue&) {}, {u"Last configured", u"Default Configuration"}},
      {"configured automatically, never changed",
       [](AboutOnQueue& t) {
         t.SetEacStatus(3);
         t.SetText(u"InstallDate", u"03/07/2024:10:20:30");
       },
       {u"Automatic Configured " + d, u"Last configured " + d, u"Automatic Configured"}},
      {"not auto-configured, then changed by the user",
       [](AboutOnQueue& t) {
         t.SetEacStatus(2);
         t.SetText(u"InstallDate", u"03/07/2024:10:20:30");
         t.SetText(u"NotifyDate", u"04/01/2025:08:00:00");
       },
       {u"Not Auto-Configured", u"Last configured " + n, u"User-Configured"}},
      {"administrator preferences applied and changed",
       [](AboutOnQueue& t) {
         t.SetDword(u"DMCStatus", 3);
         t.SetDword(u"PrnPropChng", 1);
         t.SetText(u"InstallDate", u"03/07/2024:10:20:30");
       },
       {u"Administrator Preferences " + d, u"Last configured " + d, u"Administrator-Configured"}},
      {"administrator preferences applied, unchanged",
       [](AboutOnQueue& t) { t.SetDword(u"DMCStatus", 3); },
       {u"Administrator Preferences", u"Last configured", u"Default Configuration"}},
      {"no administrator preferences", [](AboutOnQueue& t) { t.SetDword(u"DMCStatus", 1); },
       {u"No Administrator Preferences", u"Last configured", u"Default Configuration"}},
      {"preferences not applied", [](AboutOnQueue& t) { t.SetDword(u"DMCStatus", 2); },
       {u"Administrator Preferences Not Applied", u"Last configured", u"Default Configuration"}},
      {"an unknown administrator state adds nothing", [](AboutOnQueue& t) { t.SetDword(u"DMCStatus", 9); },
       {u"Last configured", u"Default Configuration"}},
      {"auto-configuration not attempted", [](AboutOnQueue& t) { t.SetEacStatus(1); },
       {u"Auto-Configuration Not Attempted", u"Last configured", u"Default Configuration"}},
      {"auto-configuration switched off",
       [](AboutOnQueue& t) {
         t.SetEacStatus(1);
         t.helper.hasItem = true;
         t.helper.item.Flags = OPTIF_DISABLED;
       },
       {u"Printer Autoconfiguration disabled", u"Last configured", u"Default Configuration"}},
  };
  for (const Case& c : cases) {
    Clear();
    helper.hasItem = false;
    c.setup(*this);
    tab.RefreshConfigurationStatus(&context);
    EXPECT_EQ(Lines(tab.statusList()), c.lines) << c.what;
  }
}

// A file of the driver directory with a chosen last-write time.
std::u16string MakeDatedFile(const std::u16string& name, WORD year, WORD month, WORD day) {
  char16_t folder[MAX_PATH] = {};
  DWORD needed = 0;
  EXPECT_TRUE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(folder), sizeof folder, &needed));
  const std::u16string path = std::u16string(folder) + u"\\" + name;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_NE(file, INVALID_HANDLE_VALUE);
  SYSTEMTIME when{};
  when.wYear = year;
  when.wMonth = month;
  when.wDay = day;
  when.wHour = 12;
  FILETIME stamp{};
  SystemTimeToFileTime(&when, &stamp);
  EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &stamp));
  CloseHandle(file);
  return path;
}

std::u16string ProcessorFolder() {
  char16_t folder[MAX_PATH] = {};
  DWORD needed = 0;
  EXPECT_TRUE(
      GetPrintProcessorDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(folder), sizeof folder, &needed));
  return folder;
}

TEST_F(AboutOnQueue, FileListWithVersionsOrDatesAndThePrintProcessorWhenPresent) {
  MakePage();
  const std::u16string data = MakeDatedFile(u"model.gpd", 2024, 3, 7);
  const std::u16string help = MakeDatedFile(u"tovhelp.chm", 2023, 11, 20);
  const std::u16string dependent = MakeDatedFile(u"tovres.ini", 2025, 1, 2);
  // The queue's UI module carries a version.
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &needed);
  std::vector<BYTE> queueInfo(needed);
  ASSERT_TRUE(GetPrinterDriverW(printer, nullptr, 3, queueInfo.data(), needed, &needed));
  const std::u16string versioned = reinterpret_cast<DRIVER_INFO_3W*>(queueInfo.data())->pDependentFiles;
  std::u16string version;
  bool isVersion = false;
  ASSERT_TRUE(GetFileVersionOrDate(versioned.c_str(), version, &isVersion));
  EXPECT_TRUE(isVersion);
  std::u16string versionedName(versioned);
  versionedName = versionedName.substr(versionedName.find_last_of(u"\\/") + 1);
  std::u16string upperVersioned;
  for (char16_t c : versionedName) upperVersioned += char16_t(towupper(c));

  std::u16string dependents = dependent + u'\0' + data + u'\0' + u'\0';
  DRIVER_INFO_3W info{};
  info.pDataFile = const_cast<LPWSTR>(data.c_str());
  info.pDriverPath = const_cast<LPWSTR>(versioned.c_str());
  info.pHelpFile = const_cast<LPWSTR>(help.c_str());
  info.pDependentFiles = dependents.data();
  auto pad = [](std::u16string name) {
    if (name.size() < 12) name.append(12 - name.size(), u' ');
    return name;
  };
  const std::vector<std::u16string> files = {
      pad(u"MODEL.GPD") + u"\t\t3.7.2024", pad(upperVersioned) + u"\t\t" + version,
      pad(u"TOVHELP.CHM") + u"\t\t11.20.2023", pad(u"TOVRES.INI") + u"\t\t1.2.2025",
      pad(u"MODEL.GPD") + u"\t\t3.7.2024"};

  // The queue's print processor has no file in the folder: not listed.
  const std::u16string processorName = u"tovproc.dll";
  processorName.copy(queue.printProcessorFile, processorName.size());
  tab.FillDriverFileList(page, info, &context);
  EXPECT_EQ(Lines(tab.fileList()), files);
  EXPECT_EQ(std::u16string(tab.helpFileName()), u"TOVHELP.CHM");
  EXPECT_EQ(SendMessageW(tab.fileList(), LB_GETCURSEL, 0, 0), 0);

  // With its file there, held open without sharing as a loaded processor
  // would be, it is listed under its upper-cased name.
  SendMessageW(tab.fileList(), LB_RESETCONTENT, 0, 0);
  const std::u16string processorPath = ProcessorFolder() + u"\\" + processorName;
  HANDLE held = CreateFileW(processorPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  tab.FillDriverFileList(page, info, &context);
  CloseHandle(held);
  const std::vector<std::u16string> lines = Lines(tab.fileList());
  ASSERT_EQ(lines.size(), files.size() + 1);
  EXPECT_EQ(lines.back().substr(0, 12), pad(u"TOVPROC.DLL"));
  // The queue's record, shared with the other pages, keeps its spelling.
  EXPECT_EQ(std::u16string(queue.printProcessorFile), u"tovproc.dll");
}

TEST_F(AboutOnQueue, StaticTextsAndTheDriverName) {
  MakePage();
  tab.SetStaticTexts();
  char16_t text[256] = {};
  GetDlgItemTextW(page, IDC_STA_FILELIST, text, 256);
  EXPECT_EQ(std::u16string(text), u"D&river Files:");
  GetDlgItemTextW(page, IDC_STA_NOTIFICATION, text, 256);
  EXPECT_EQ(std::u16string(text), u"Con&figuration Status:");
  GetDlgItemTextW(page, IDC_LEGAL_LINE1, text, 256);
  EXPECT_EQ(std::u16string(text), u"Copyright (C) the driver's makers. All rights reserved.");
  DRIVER_INFO_6W info{};
  std::u16string name = u"Tovren Office";
  info.pName = name.data();
  info.dwlDriverVersion = (uint64_t(0x00050002) << 32) | 0x00030004;
  tab.SetDriverNameText(page, info);
  GetDlgItemTextW(page, IDS_PRINTER_NAME, text, 256);
  EXPECT_EQ(std::u16string(text), u"Tovren Office  (5.2.3.4)");
}

TEST_F(AboutOnQueue, TheDialogShowsVersionsAndUsesTheRightToLeftTwin) {
  struct Seen {
    std::u16string version, name, caption;
    LONG_PTR exStyle = 0;
  } seen;
  platform::SetModalDialogHook([&](HWND dialog) {
    char16_t text[512] = {};
    GetDlgItemTextW(dialog, IDS_VERSION, text, 512);
    seen.version = text;
    GetDlgItemTextW(dialog, IDS_PRINTER_NAME, text, 512);
    seen.name = text;
    GetWindowTextW(dialog, text, 512);
    seen.caption = text;
    seen.exStyle = GetWindowLongPtrW(dialog, GWL_EXSTYLE);
    SendMessageW(dialog, WM_COMMAND, IDOK, 0);
  });
  CJXAboutDlg about;
  about.SetPageParam(&param);
  about.SetResourceModule(resources);
  EXPECT_EQ(about.Run(ui, nullptr), 1);
  EXPECT_EQ(seen.caption, u"About This Driver.");
  EXPECT_EQ(seen.version.rfind(u"Version :", 0), 0u) << "no ZOR on an ordinary queue";
  EXPECT_EQ(seen.version.substr(seen.version.size() - 8), u"\n5.2.3.4");
  EXPECT_EQ(seen.name.rfind(platform::kDefaultDriverName, 0), 0u);
  EXPECT_EQ(seen.exStyle & WS_EX_LAYOUTRTL, 0);

  SetDword(u"QuessaPrinter", 1);
  platform::SetUILanguage(0x0401);
  EXPECT_EQ(about.Run(ui, nullptr), 1);
  platform::SetUILanguage(1033);
  EXPECT_EQ(seen.version.rfind(u"ZOR Version :", 0), 0u);
  EXPECT_NE(seen.exStyle & WS_EX_LAYOUTRTL, 0) << "template 1084";
  platform::SetModalDialogHook({});

  CJXAboutDlg unparented;  // without a page parameter nothing is set up
  platform::SetModalDialogHook([&](HWND dialog) { SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0); });
  SetLastError(0);
  EXPECT_EQ(unparented.Run(ui, nullptr), 2);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA));
  platform::SetModalDialogHook({});
}

}  // namespace

namespace {

// The page in a device sheet: set up at initialisation, its status rebuilt
// each time it becomes active.
TEST_F(AboutOnQueue, ThePageInASheet) {
  SetEacStatus(2);
  std::vector<std::u16string> status;
  int files = 0;
  std::u16string name;
  ShowInSheet([&](HWND about) {
    status = Lines(GetDlgItem(about, IDC_LB_NOTIFICATION));
    files = int(SendMessageW(GetDlgItem(about, IDC_LB_FILELIST), LB_GETCOUNT, 0, 0));
    char16_t text[256] = {};
    GetDlgItemTextW(about, IDS_PRINTER_NAME, text, 256);
    name = text;
  });
  EXPECT_EQ(status, (std::vector<std::u16string>{u"Not Auto-Configured", u"Last configured", u"Default Configuration"}));
  EXPECT_GT(files, 2) << "the queue's driver files";
  EXPECT_EQ(name, std::u16string(platform::kDefaultDriverName) + u"  (5.2.3.4)");
}

// Opening the page puts back-to-front printing to front-to-back unless the
// document tree forced that order.
TEST_F(AboutOnQueue, ThePageResetsAnUnforcedPageOrder) {
  _OPTITEM order{};
  order.Sel = 1;
  helper.pageOrder = &order;
  const int32_t saved = g_pageOrderOverride.load();
  for (const auto& [forced, expected] : {std::pair{1, 1L}, std::pair{0, 0L}}) {
    order.Sel = 1;
    g_pageOrderOverride = forced;
    ShowInSheet([](HWND) {});
    EXPECT_EQ(order.Sel, expected) << "forced " << forced;
  }
  g_pageOrderOverride = saved;
  helper.pageOrder = nullptr;
}

TEST_F(AboutOnQueue, OnlySystemsBeforeVersionSixGetTheCaptionsHelpButton) {
  struct Case {
    DWORD major, minor;
    bool contextHelp;
  } cases[] = {{5, 2, true}, {6, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor));
    platform::SetWindowsVersion(c.major, c.minor, 1000);
    LONG_PTR style = -1;
    ShowInSheet([&](HWND about) { style = GetWindowLongPtrW(about, GWL_EXSTYLE); });
    ASSERT_NE(style, -1);
    EXPECT_EQ((style & WS_EX_CONTEXTHELP) != 0, c.contextHelp);
  }
  platform::SetWindowsVersion(10, 0, 19045);
}

}  // namespace
