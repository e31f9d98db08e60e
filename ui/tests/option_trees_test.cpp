// The UI plug-in's option trees and sheets as the generic driver's UI module
// builds them: the plug-in's items of the document tree and its callback,
// the device tree after an installation, the page list of the printing
// preferences, the commit at OK and the private area packed back.
#include <gtest/gtest.h>

#include <map>

#include <cstdio>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/compstui_test.h"
#include "platform/sheet_test.h"
#include "platform/text.h"
#include "platform/user_test.h"
#include "platform/despooler.h"
#include "platform/gdi_trace.h"
#include "platform/spooler_admin.h"
#include "platform/paths.h"
#include "settings/devmode/devmode_zlib.h"
#include "settings/devmode/private_devmode.h"
#include "settings/preconfig/print_policy.h"
#include "ui/core/jx_print_ui.h"
#include "ui/core/sheet_user_data.h"
#include "ui/tabs/color_tab.h"
#include "ui/tabs/finishing_tab.h"
#include "ui/tabs/tab_page.h"
#include "test_queue.h"
#include "ui_queue.h"
#include "win32/windows.h"

namespace option_trees_test {

namespace {

constexpr const char16_t* kDriver = u"Tessly Tree Tester";

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The expanded block inside a packed private area, inflated by Python's zlib:
// the bytes after the 12-byte header are a zlib stream of the block.
std::vector<BYTE> InflateWithPython(const std::string& folder, const BYTE* area) {
  const std::string in = folder + "/area.bin", out = folder + "/block.bin";
  std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(area), kJXStoredSize);
  const std::string script = "import zlib,sys; d=open(sys.argv[1],'rb').read(); "
                             "o=zlib.decompressobj(); b=o.decompress(d[12:]); "
                             "assert o.eof; open(sys.argv[2],'wb').write(b)";
  if (tovtest::RunShell("python3 -c \"" + script + "\" " + in + " " + out) != 0) return {};
  const std::string bytes = ReadAll(out);
  return std::vector<BYTE>(bytes.begin(), bytes.end());
}

DWORD DwordAt(const std::vector<BYTE>& b, size_t at) {
  return DWORD(b[at]) | DWORD(b[at + 1]) << 8 | DWORD(b[at + 2]) << 16 | DWORD(b[at + 3]) << 24;
}

std::u16string TextAt(const std::vector<BYTE>& b, size_t at, size_t units) {
  std::u16string s;
  for (size_t i = 0; i < units; ++i) {
    char16_t c = char16_t(b[at + 2 * i] | b[at + 2 * i + 1] << 8);
    if (!c) break;
    s += c;
  }
  return s;
}

class TreesQueue : public tovtest::UiQueueTest {
 protected:
  tovtest::QueueSetup Setup() const override {
    return tovtest::QueueSetup()
        .User(tovtest::kAdminUser)
        .Port(port_)
        .Package(tovtest::UiCorePackage(kDriver, gpd_, ini_,
                                        {u"tovui.dll", u"tovtreestr.dll", u"tovsib41.dll", u"tovsvc.dll",
                                         u"tovsib23.dll"}));
  }
  void SetUp() override {
    // What earlier tests of this binary left unscripted is theirs.
    platform::ui::ResetForTest();
    record_ = root_.path() + "/tovsib41_calls.txt";
    setenv("TOVSIB41_RECORD_FILE", record_.c_str(), 1);
    tovtest::UiQueueTest::SetUp();
    // The spooler's initialisation of the new queue installed the bidi
    // components and recorded its own auto-configuration state; the tests
    // here look at what the sheets do afterwards.
    std::remove(record_.c_str());
    for (const char16_t* name : {u"EACStatus", u"BidiState"}) DeletePrinterDataW(printer_, const_cast<LPWSTR>(name));
  }
  void TearDown() override {
    platform::SetModalDialogHook(nullptr);
    platform::SetUILanguage(1033);
    tovtest::UiQueueTest::TearDown();
    unsetenv("TOVSIB41_RECORD_FILE");
  }
  void SetDword(const char16_t* name, DWORD value) {
    ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(name), REG_DWORD, reinterpret_cast<LPBYTE>(&value),
                              sizeof value),
              DWORD(ERROR_SUCCESS));
  }
  bool ReadDword(const char16_t* name, DWORD* value) {
    DWORD type = 0, need = 0;
    return GetPrinterDataW(printer_, const_cast<LPWSTR>(name), &type, reinterpret_cast<LPBYTE>(value), sizeof *value,
                           &need) == ERROR_SUCCESS;
  }
  std::vector<BYTE> QueueDevmode() {
    DWORD need = 0;
    GetPrinterW(printer_, 2, nullptr, 0, &need);
    std::vector<BYTE> buf(need);
    EXPECT_TRUE(GetPrinterW(printer_, 2, buf.data(), need, &need));
    auto* dm = reinterpret_cast<PRINTER_INFO_2W*>(buf.data())->pDevMode;
    if (!dm) return {};
    auto* p = reinterpret_cast<BYTE*>(dm);
    return std::vector<BYTE>(p, p + dm->dmSize + dm->dmDriverExtra);
  }
  // Opens the printing preferences; `look` sees the sheet, then OK or Cancel.
  LONG Preferences(const std::function<void(HWND)>& look, bool ok, std::vector<BYTE>* out = nullptr) {
    platform::SetModalDialogHook([&](HWND sheet) {
      if (!PropSheet_GetTabControl(sheet)) return;
      look(sheet);
      platform::UserPressSheetButton(sheet, ok ? IDOK : IDCANCEL);
    });
    std::vector<BYTE> buffer(QueueDevmode().size());
    LONG r = DocumentPropertiesW(nullptr, printer_, nullptr, reinterpret_cast<DEVMODEW*>(buffer.data()), nullptr,
                                 DM_OUT_BUFFER | DM_IN_PROMPT);
    if (out) *out = buffer;
    return r;
  }

  std::u16string port_ = u"FILE:";
  std::string gpd_ = "trees.gpd";
  std::string ini_ = "trees.ini";
  std::string record_;
};

TEST_F(TreesQueue, DocumentTreeGetsTheLayoutItemsInPlaceOfTheStandardOnes) {
  // First a print processor that prints in reverse order (its EMF
  // capabilities' page-order flags at byte 8), then one that cannot.
  for (BYTE reverse : {1, 0}) {
    SCOPED_TRACE(reverse);
    BYTE caps[16] = {};
    caps[8] = reverse;
    ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(u"PrintProcCaps_EMF"), REG_BINARY, caps, sizeof caps),
              DWORD(ERROR_SUCCESS));
    bool coreShown = true;
    POPTITEM group = nullptr, orientation = nullptr;
    OPTITEM groupCopy{}, orientationCopy{};
    std::u16string portrait, landscape;
    ASSERT_EQ(Preferences(
                  [&](HWND sheet) {
                    ASSERT_TRUE(platform::UserChooseSheetPage(sheet, u"Advanced"));
                    HWND page = platform::SheetPageByTitle(sheet, u"Advanced");
                    group = platform::TreePageItem(page, u"Layout Options");
                    coreShown = platform::TreePageItem(page, u"Page Orientation") != nullptr;
                    orientation = platform::TreePageItem(page, u"Orientation");
                    if (group) groupCopy = *group;
                    if (orientation) {
                      orientationCopy = *orientation;
                      portrait = orientation->pOptType->pOptParam[0].pData;
                      landscape = orientation->pOptType->pOptParam[1].pData;
                    }
                  },
                  false),
              IDCANCEL);
    // The core's own orientation item is hidden; the plug-in's takes its place.
    EXPECT_FALSE(coreShown);
    if (!reverse) {
      // The group is hidden, and the tree shows nothing below it.
      EXPECT_EQ(group, nullptr);
      EXPECT_EQ(orientation, nullptr);
      continue;
    }
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(groupCopy.Level, 1);
    EXPECT_EQ(groupCopy.DMPubID, 0);
    EXPECT_EQ(groupCopy.HelpIndex, 15251u);
    EXPECT_NE(groupCopy.Flags & OPTIF_HAS_POIEXT, 0u);
    ASSERT_NE(orientation, nullptr);
    EXPECT_EQ(orientationCopy.Level, 2);
    EXPECT_EQ(orientationCopy.DMPubID, 103);
    EXPECT_EQ(orientationCopy.HelpIndex, 15200u);
    EXPECT_NE(orientationCopy.Flags & OPTIF_HAS_POIEXT, 0u);
    EXPECT_EQ(orientationCopy.Sel, 0) << "a portrait job";
    EXPECT_EQ(portrait, u"Portrait");
    EXPECT_EQ(landscape, u"Landscape");
  }
}

// The object as the UI module calls it, with a record the test builds: the
// first call only counts, the second fills the items and hands the core the
// callback and its context, and the private area comes back packed.
TEST_F(TreesQueue, CommonUIPropCountsThenFillsAndPacksThePrivateArea) {
  using GetClassObjectFn = HRESULT (*)(REFCLSID, REFIID, void**);
  HMODULE module = LoadLibraryW(u"tovui.dll");
  ASSERT_NE(module, nullptr);
  auto getClass = reinterpret_cast<GetClassObjectFn>(GetProcAddress(module, "DllGetClassObject"));
  IClassFactory* factory = nullptr;
  ASSERT_EQ(getClass(CLSID_OEMUI, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
  IPrintOemUI2* ui = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IPrintOemUI2, reinterpret_cast<void**>(&ui)), S_OK);
  factory->Release();

  DEVMODEW pub{};
  pub.dmSize = sizeof pub;
  pub.dmFields = DM_PAPERSIZE | DM_ORIENTATION;
  pub.dmPaperSize = DMPAPER_LETTER;
  pub.dmPaperLength = 2794;
  pub.dmPaperWidth = 2159;
  pub.dmOrientation = DMORIENT_LANDSCAPE;
  std::vector<BYTE> area(kJXStoredSize, 0);
  OEMDMPARAM dm{};
  dm.cbSize = sizeof dm;
  dm.hPrinter = printer_;
  dm.hModule = module;
  dm.pPublicDMIn = &pub;
  dm.pPublicDMOut = &pub;
  ASSERT_EQ(ui->DevMode(OEMDM_SIZE, &dm), S_OK);
  dm.pOEMDMOut = area.data();
  ASSERT_EQ(ui->DevMode(OEMDM_DEFAULT, &dm), S_OK);

  HANDLE heap = HeapCreate(0, 0, 0);
  OEMCUIPPARAM param{};
  param.cbSize = sizeof param;
  param.hPrinter = printer_;
  param.pPrinterName = const_cast<PWSTR>(u"Office");
  param.hModule = module;
  param.hOEMHeap = heap;
  param.pPublicDM = &pub;
  param.pOEMDM = area.data();
  ASSERT_EQ(ui->CommonUIProp(OEMCUIP_DOCPROP, &param), S_OK);
  EXPECT_EQ(param.cOEMOptItems, 3u);
  EXPECT_EQ(param.OEMCUIPCallback, nullptr) << "the first call only counts";
  EXPECT_EQ(param.pOEMUserData, nullptr);

  std::vector<OPTITEM> items(3);
  param.pOEMOptItems = items.data();
  ASSERT_EQ(ui->CommonUIProp(OEMCUIP_DOCPROP, &param), S_OK);
  EXPECT_NE(param.OEMCUIPCallback, nullptr);
  auto* context = static_cast<SheetUserData*>(param.pOEMUserData);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(static_cast<void*>(context->ui), static_cast<void*>(ui));
  EXPECT_NE(context->engine, nullptr);
  EXPECT_NE(context->queueInfo, nullptr);
  EXPECT_NE(context->xmlParser, nullptr);
  EXPECT_NE(context->settings, nullptr);
  EXPECT_EQ(items[0].Level, 1);
  EXPECT_EQ(items[0].HelpIndex, 15251u);
  // Without the core's items (no UI module behind this record) the two
  // children stay empty.
  EXPECT_EQ(items[1].cbSize, 0);
  EXPECT_EQ(items[2].cbSize, 0);

  // The private area: 5096, "JXUI", the layout version, then the block as a
  // zlib stream with the public paper copied into it.
  EXPECT_EQ(std::vector<BYTE>(area.begin(), area.begin() + 12),
            (std::vector<BYTE>{0xE8, 0x13, 0, 0, 0x49, 0x55, 0x58, 0x4A, 0x30, 0x00, 0x01, 0x00}));
  std::vector<BYTE> block = InflateWithPython(root_.path(), area.data());
  ASSERT_EQ(block.size(), size_t(kJXExpandedSize));
  EXPECT_EQ(DwordAt(block, 0), 5096u);
  EXPECT_EQ(DwordAt(block, 4), 0x4A584544u);  // "JXED"
  EXPECT_EQ(DwordAt(block, 8), 0x10030u);
  EXPECT_EQ(block[108] | block[109] << 8, DMPAPER_LETTER);
  EXPECT_EQ(block[110] | block[111] << 8, 2794);
  EXPECT_EQ(block[112] | block[113] << 8, 2159);

  // The device tree: no items of its own, then its callback and the record
  // the callback reads.
  OEMCUIPPARAM device = param;
  device.pOEMOptItems = nullptr;
  device.cOEMOptItems = 7;
  device.pOEMUserData = nullptr;
  device.OEMCUIPCallback = nullptr;
  ASSERT_EQ(ui->CommonUIProp(OEMCUIP_PRNPROP, &device), S_OK);
  EXPECT_EQ(device.cOEMOptItems, 0u);
  EXPECT_EQ(device.OEMCUIPCallback, nullptr);
  OPTITEM none{};
  device.pOEMOptItems = &none;
  ASSERT_EQ(ui->CommonUIProp(OEMCUIP_PRNPROP, &device), S_OK);
  EXPECT_NE(device.OEMCUIPCallback, nullptr);
  EXPECT_NE(device.OEMCUIPCallback, param.OEMCUIPCallback) << "each tree has its own callback";
  auto* record = static_cast<DeviceSheetUserData*>(device.pOEMUserData);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(static_cast<void*>(record->ui), static_cast<void*>(ui));
  EXPECT_EQ(record->engine, context->engine) << "the same engine as the document tree's";
  EXPECT_EQ(record->text[255], 0);
  EXPECT_NE(record->resourceModule, nullptr) << "the string module";

  ui->Release();
  HeapDestroy(heap);
  FreeLibrary(module);
}

// An administrator's lock keeps an item as configured: the standard paper
// source (by its item number) and a feature of the description (by its
// keyword) are disabled and point at the lock's help; unlocked ones stay.
TEST_F(TreesQueue, TheAdministratorsLocksDisableTheirItems) {
  char16_t exist[] = u"1";
  ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(u"DMCExist"), REG_SZ, reinterpret_cast<LPBYTE>(exist),
                            sizeof exist),
            DWORD(ERROR_SUCCESS));
  char16_t lock[] = u"Lock";
  for (const char16_t* name : {u"InputBin", u"JXJobSeparatorPage"})
    ASSERT_EQ(SetPrinterDataExW(printer_, u"DMCLockData\\Printing", name, REG_SZ, reinterpret_cast<LPBYTE>(lock),
                                sizeof lock),
              DWORD(ERROR_SUCCESS));
  OPTITEM source{}, separator{}, orientation{};
  bool sourceFound = false;
  ASSERT_EQ(Preferences(
                [&](HWND sheet) {
                  ASSERT_TRUE(platform::UserChooseSheetPage(sheet, u"Advanced"));
                  HWND page = platform::SheetPageByTitle(sheet, u"Advanced");
                  for (POPTITEM item : platform::TreePageItems(page))
                    if (item->DMPubID == DMPUB_DEFSOURCE) {
                      source = *item;
                      sourceFound = true;
                    }
                  if (POPTITEM item = platform::TreePageItem(page, u"Separator Page")) separator = *item;
                  if (POPTITEM item = platform::TreePageItem(page, u"Orientation")) orientation = *item;
                },
                false),
            IDCANCEL);
  ASSERT_TRUE(sourceFound);
  EXPECT_NE(source.Flags & OPTIF_DISABLED, 0u);
  EXPECT_EQ(source.HelpIndex, 15147u);
  EXPECT_NE(separator.Flags & OPTIF_DISABLED, 0u);
  EXPECT_EQ(separator.HelpIndex, 15147u);
  EXPECT_EQ(orientation.Flags & OPTIF_DISABLED, 0u);
}

// A device item the administrator locked is disabled in the printer's
// properties too.
TEST_F(TreesQueue, TheAdministratorsDeviceLocksDisableTheirItems) {
  char16_t exist[] = u"1";
  ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(u"DMCExist"), REG_SZ, reinterpret_cast<LPBYTE>(exist),
                            sizeof exist),
            DWORD(ERROR_SUCCESS));
  char16_t lock[] = u"Lock";
  ASSERT_EQ(SetPrinterDataExW(printer_, u"DMCLockData\\Physical", u"TesterFeeder", REG_SZ,
                              reinterpret_cast<LPBYTE>(lock), sizeof lock),
            DWORD(ERROR_SUCCESS));
  OPTITEM feeder{};
  bool found = false;
  platform::SetModalDialogHook([&](HWND sheet) {
    if (platform::UserChooseSheetPage(sheet, u"Device Settings")) {
      HWND page = platform::SheetPageByTitle(sheet, u"Device Settings");
      if (POPTITEM item = platform::TreePageItem(page, u"Sheet Feeder")) {
        feeder = *item;
        found = true;
      }
    }
    platform::UserPressSheetButton(sheet, IDCANCEL);
  });
  ASSERT_TRUE(PrinterProperties(nullptr, printer_));
  ASSERT_TRUE(found);
  EXPECT_NE(feeder.Flags & OPTIF_DISABLED, 0u);
  EXPECT_EQ(feeder.HelpIndex, 15147u);
}

// The device's job-capability data lists A4 and plain paper (and so, as
// every list does, Letter and the automatic medium): Legal and the glossy
// medium leave the tree; of the two options for media the
// user defined, one stays for the one medium there is.
TEST_F(TreesQueue, PaperAndMediaTheDeviceDoesNotListAreHidden) {
  auto text = [&](const char16_t* key, const char16_t* name, const std::u16string& value, DWORD type) {
    ASSERT_EQ(SetPrinterDataExW(printer_, key, name, type,
                                reinterpret_cast<LPBYTE>(const_cast<char16_t*>(value.c_str())),
                                DWORD((value.size() + 1) * 2)),
              DWORD(ERROR_SUCCESS));
  };
  text(u"PrinterDriverData\\JCTData", u"MediaSize", u"iso_a4_210x297mm", REG_SZ);
  text(u"PrinterDriverData\\JCTData", u"MediaType", u"plain", REG_SZ);
  text(u"PrinterDriverData", u"UserDefinedMedia", std::u16string(u"My Card"), REG_BINARY);
  std::map<std::u16string, bool> paperHidden, mediaHidden;
  ASSERT_EQ(Preferences(
                [&](HWND sheet) {
                  ASSERT_TRUE(platform::UserChooseSheetPage(sheet, u"Advanced"));
                  HWND page = platform::SheetPageByTitle(sheet, u"Advanced");
                  for (POPTITEM item : platform::TreePageItems(page)) {
                    if (!item->pOptType) continue;
                    auto* into = item->DMPubID == DMPUB_FORMNAME    ? &paperHidden
                                 : item->DMPubID == DMPUB_MEDIATYPE ? &mediaHidden
                                                                    : nullptr;
                    if (!into) continue;
                    for (int i = 0; i < item->pOptType->Count; ++i)
                      (*into)[item->pOptType->pOptParam[i].pData] =
                          (item->pOptType->pOptParam[i].Flags & OPTPF_HIDE) != 0;
                  }
                },
                false),
            IDCANCEL);
  EXPECT_EQ(mediaHidden, (std::map<std::u16string, bool>{{u"Plain", false},
                                                         {u"Thin Glossy", true},
                                                         {u"User Medium 1", false},
                                                         {u"User Medium 2", true}}));
  ASSERT_TRUE(paperHidden.count(u"Legal")) << "the paper item";
  EXPECT_TRUE(paperHidden[u"Legal"]);
  EXPECT_FALSE(paperHidden[u"Letter"]);
  EXPECT_FALSE(paperHidden[u"A4"]);
}

// A device whose largest paper is a little over Letter: its form-to-tray
// items do not offer Legal, in every tray, though the device does not scale
// from large paper.
class RangeQueue : public TreesQueue {
 protected:
  void SetUp() override {
    gpd_ = "trees_range.gpd";
    TreesQueue::SetUp();
  }
};

TEST_F(RangeQueue, TheTraysOfferOnlyTheFormsTheDeviceTakes) {
  SetDword(u"JXTrayCount", 2);
  std::map<std::u16string, std::map<std::u16string, bool>> trays;
  platform::SetModalDialogHook([&](HWND sheet) {
    if (platform::UserChooseSheetPage(sheet, u"Device Settings")) {
      HWND page = platform::SheetPageByTitle(sheet, u"Device Settings");
      for (POPTITEM item : platform::TreePageItems(page)) {
        if (reinterpret_cast<uintptr_t>(item->pName) < 0x10000 || !item->pOptType) continue;
        const std::u16string tray = item->pName;
        if (tray != u"Tray 1" && tray != u"Tray 2") continue;
        for (int i = 0; i < item->pOptType->Count; ++i) {
          const auto* name = static_cast<const char16_t*>(item->pOptType->pOptParam[i].pData);
          if (reinterpret_cast<uintptr_t>(name) >= 0x10000)
            trays[tray][name] = (item->pOptType->pOptParam[i].Flags & OPTPF_HIDE) != 0;
        }
      }
    }
    platform::UserPressSheetButton(sheet, IDCANCEL);
  });
  ASSERT_TRUE(PrinterProperties(nullptr, printer_));
  ASSERT_EQ(trays.size(), 2u);
  for (auto& [tray, forms] : trays) {
    SCOPED_TRACE(platform::ToUtf8(tray));
    ASSERT_TRUE(forms.count(u"Legal") && forms.count(u"Letter") && forms.count(u"A4"));
    EXPECT_TRUE(forms[u"Legal"]);
    EXPECT_FALSE(forms[u"Letter"]);
    EXPECT_FALSE(forms[u"A4"]);
  }
}

// The Device Settings sheet opens the trays with the forms the printer's
// tray table records for them and shows only the trays before an inserter:
// the inserter's own item and every tray after it are hidden.
class InserterQueue : public TreesQueue {
 protected:
  void SetUp() override {
    gpd_ = "trees_inserter.gpd";
    TreesQueue::SetUp();
  }
};

TEST_F(InserterQueue, TheTraysOpenWithTheirRecordedFormsAndNoneAfterTheInserter) {
  SetDword(u"JXTrayCount", 3);
  auto multi = [&](const char16_t* name, const std::u16string& value) {
    ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(name), REG_MULTI_SZ,
                              reinterpret_cast<LPBYTE>(const_cast<char16_t*>(value.data())),
                              DWORD(value.size() * sizeof(char16_t))),
              DWORD(ERROR_SUCCESS));
  };
  multi(u"InputSlot", std::u16string(u"UPPER\0InsUpH1\0LOWER\0\0", 22));
  multi(u"TrayFormFirstAndLastTraysOption", std::u16string(u"UPPER\0LOWER\0\0", 14));
  multi(u"TrayFormTable", std::u16string(u"Tray 1\0Legal\0x\0\0", 17));
  std::map<std::u16string, std::u16string> shown;
  platform::SetModalDialogHook([&](HWND sheet) {
    if (platform::UserChooseSheetPage(sheet, u"Device Settings"))
      for (POPTITEM item : platform::TreePageItems(platform::SheetPageByTitle(sheet, u"Device Settings"))) {
        if (reinterpret_cast<uintptr_t>(item->pName) < 0x10000 || !item->pOptType || item->Sel < 0 ||
            item->Sel >= item->pOptType->Count || item->pOptType->Count != 3)
          continue;
        const std::u16string form = static_cast<const char16_t*>(item->pOptType->pOptParam[item->Sel].pData);
        shown[item->pName] = (item->Flags & OPTIF_HIDE) ? u"hidden" : form;
      }
    platform::UserPressSheetButton(sheet, IDCANCEL);
  });
  ASSERT_TRUE(PrinterProperties(nullptr, printer_));
  EXPECT_EQ(shown, (std::map<std::u16string, std::u16string>{
                       {u"Tray 1", u"Legal"}, {u"Inserter", u"hidden"}, {u"Tray 2", u"hidden"}}));
}

// The media the user defined on the device name the description's blank
// media options, in order; an option beyond the names stays blank.
class UserMediaQueue : public TreesQueue {
 protected:
  void SetUp() override {
    gpd_ = "trees_user_media.gpd";
    TreesQueue::SetUp();
  }
};

TEST_F(UserMediaQueue, TheUsersMediaNameTheBlankMediaOptions) {
  const std::u16string names(u"My Card\0\0", 9);
  ASSERT_EQ(SetPrinterDataExW(printer_, u"PrinterDriverData\\BidiCache", u"UserDefinedMedia", REG_MULTI_SZ,
                              reinterpret_cast<LPBYTE>(const_cast<char16_t*>(names.data())),
                              DWORD(names.size() * sizeof(char16_t))),
            DWORD(ERROR_SUCCESS));
  std::vector<std::u16string> media;
  ASSERT_EQ(Preferences(
                [&](HWND sheet) {
                  ASSERT_TRUE(platform::UserChooseSheetPage(sheet, u"Advanced"));
                  for (POPTITEM item : platform::TreePageItems(platform::SheetPageByTitle(sheet, u"Advanced")))
                    if (item->DMPubID == DMPUB_MEDIATYPE && item->pOptType)
                      for (int i = 0; i < item->pOptType->Count; ++i)
                        media.push_back(static_cast<const char16_t*>(item->pOptType->pOptParam[i].pData));
                },
                false),
            IDCANCEL);
  EXPECT_EQ(media, (std::vector<std::u16string>{u"Plain", u"Thin Glossy", u"My Card", u" "}));
}

class LptQueue : public TreesQueue {
 protected:
  void SetUp() override {
    port_ = u"LPT1:";
    TreesQueue::SetUp();
  }
};

TEST_F(LptQueue, DeviceTreeRightAfterInstallationResetsTheOptions) {
  SetDword(u"InstallationComplete", 1);
  std::vector<std::u16string> titles;
  platform::SetModalDialogHook([&](HWND sheet) {
    titles = platform::SheetPageTitles(sheet);
    platform::UserPressSheetButton(sheet, IDCANCEL);
  });
  ASSERT_TRUE(PrinterProperties(nullptr, printer_));
  EXPECT_EQ(titles, (std::vector<std::u16string>{u"Device Settings", u"About"}));
  // The components were registered once; a parallel port cannot answer, so
  // the installable options go back to their defaults with status 1.
  EXPECT_EQ(ReadAll(record_), "5 Office 0 0\n");
  DWORD status = 0;
  ASSERT_TRUE(ReadDword(u"EACStatus", &status));
  EXPECT_EQ(status, 1u);
  DWORD state = 0;
  EXPECT_FALSE(ReadDword(u"BidiState", &state)) << "no auto-configuration run";
}

// With auto-configuration disabled by the administrator, an installation
// only refreshes the trays and reports status 1; no component is installed.
TEST_F(TreesQueue, DeviceTreeWithAutoConfigurationDisabledOnlyReportsTheStatus) {
  SetDword(u"InstallationComplete", 1);
  char16_t disabled[] = u"Disabled";
  ASSERT_EQ(SetPrinterDataExW(printer_, u"DMCDriverData\\Physical", u"PRINT_AUTO_CONFIG", REG_SZ,
                              reinterpret_cast<LPBYTE>(disabled), sizeof disabled),
            DWORD(ERROR_SUCCESS));
  platform::SetModalDialogHook([&](HWND sheet) { platform::UserPressSheetButton(sheet, IDCANCEL); });
  ASSERT_TRUE(PrinterProperties(nullptr, printer_));
  DWORD status = 0;
  ASSERT_TRUE(ReadDword(u"EACStatus", &status));
  EXPECT_EQ(status, 1u);
  EXPECT_EQ(ReadAll(record_), "");
}

class PenQueue : public TreesQueue {
 protected:
  void SetUp() override {
    gpd_ = "trees_pen.gpd";
    TreesQueue::SetUp();
  }
};

// After installation the sheet records what the GPD says of the device's
// regional pen queries: the switch, the digits after the underscore and the
// queue's printing language.
TEST_F(PenQueue, TheInkItemGetsItsPushButton) {
  std::u16string title;
  DWORD flags = 0;
  Preferences(
      [&](HWND sheet) {
        ASSERT_TRUE(platform::UserChooseSheetPage(sheet, u"Advanced"));
        POPTITEM item = platform::TreePageItem(platform::SheetPageByTitle(sheet, u"Advanced"), u"Dry Time");
        ASSERT_NE(item, nullptr);
        flags = item->Flags;
        if (item->pExtPush && item->pExtPush->pTitle) title = item->pExtPush->pTitle;
      },
      false);
  EXPECT_NE(flags & OPTIF_EXT_IS_EXTPUSH, 0u);
  EXPECT_EQ(title, u"Change") << "the string module has no title of its own";
}

TEST_F(PenQueue, TheRegionalPenDigitsAreRecordedAfterInstallation) {
  SetDword(u"InstallationComplete", 1);
  Preferences([](HWND) {}, false);
  DWORD value = 0;
  ASSERT_TRUE(ReadDword(u"JXSupportRegionalPenQuery", &value));
  EXPECT_EQ(value, 1u);
  ASSERT_TRUE(ReadDword(u"JXDynCtrDigits", &value));
  EXPECT_EQ(value, 3u);
  EXPECT_TRUE(ReadDword(u"JXPrintingLanguage", &value));
  EXPECT_FALSE(ReadDword(u"JXRegionalPenErrorRecovery", &value));
}

// A device update records whether media types and input bins are combined.
TEST_F(TreesQueue, DeviceTreeOfAnUpdateRecordsTheCombinedMediaStatus) {
  SetDword(u"InstallationComplete", 1);
  SetDword(u"QuesUpdateNow", 1);
  // The queue's initialisation recorded it once; the sheet records it again.
  DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"CombinedMediaStatus"));
  platform::SetModalDialogHook([&](HWND sheet) { platform::UserPressSheetButton(sheet, IDCANCEL); });
  ASSERT_TRUE(PrinterProperties(nullptr, printer_));
  DWORD value = 7;
  ASSERT_TRUE(ReadDword(u"CombinedMediaStatus", &value));
  EXPECT_EQ(value, 0u) << "the GPD does not combine them";
}

TEST_F(TreesQueue, DeviceTreeOfAnInstalledQueueLeavesTheStatusAlone) {
  SetDword(u"InstallationComplete", 0);
  platform::SetModalDialogHook([&](HWND sheet) { platform::UserPressSheetButton(sheet, IDCANCEL); });
  ASSERT_TRUE(PrinterProperties(nullptr, printer_));
  DWORD status = 0;
  EXPECT_FALSE(ReadDword(u"EACStatus", &status));
  EXPECT_EQ(ReadAll(record_), "");
}

// ---- the pages of the printing preferences ----

struct SheetCase {
  const char* name;
  std::string gpd;
  DWORD printProof;     // printer data JXPrintProof (0: none)
  bool hideNativeUI;    // the driver key's HideNativeUI = 1
  LANGID language;
  std::vector<std::u16string> titles;
  std::u16string start;  // the page the sheet opens on
  bool mirrored;         // the open page reads right to left
};

class SheetCases : public TreesQueue, public ::testing::WithParamInterface<SheetCase> {
 protected:
  void SetUp() override {
    gpd_ = GetParam().gpd;
    TreesQueue::SetUp();
  }
};

TEST_P(SheetCases, PagesAndStartPage) {
  const SheetCase& c = GetParam();
  SetDword(u"InstallationComplete", 0);
  if (c.printProof) SetDword(u"JXPrintProof", c.printProof);
  if (c.hideNativeUI) {
    DWORD need = 0;
    GetPrinterDriverW(printer_, nullptr, 2, nullptr, 0, &need);
    std::vector<BYTE> info(need);
    ASSERT_TRUE(GetPrinterDriverW(printer_, nullptr, 2, info.data(), need, &need));
    const auto* d = reinterpret_cast<DRIVER_INFO_2W*>(info.data());
    const std::u16string key = std::u16string(u"SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\") +
                               d->pEnvironment + u"\\Drivers\\Version-3\\" + d->pName;
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    DWORD one = 1;
    RegSetValueExW(k, u"HideNativeUI", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
    RegCloseKey(k);
  }
  platform::SetUILanguage(c.language);
  std::vector<std::u16string> titles;
  std::u16string start;
  bool mirrored = false;
  Preferences(
      [&](HWND sheet) {
        titles = platform::SheetPageTitles(sheet);
        HWND current = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
        for (const auto& t : titles)
          if (platform::SheetPageByTitle(sheet, t) == current) start = t;
        mirrored = current && (GetWindowLongW(current, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0;
      },
      false);
  EXPECT_EQ(titles, c.titles);
  EXPECT_EQ(start, c.start);
  EXPECT_EQ(mirrored, c.mirrored);
}

// The queues print to FILE:, so the driver's own print processor never
// plays their jobs and the sheets have no Effects page.
INSTANTIATE_TEST_SUITE_P(
    Sheets, SheetCases,
    ::testing::Values(
        SheetCase{"FirstOpenStartsOnPaperQuality", "trees.gpd", 0, false, 1033,
                  {u"Paper/Quality", u"Finishing", u"Color", u"Advanced"}, u"Paper/Quality", false},
        // The string module has English titles only.
        SheetCase{"ArabicUsesTheRightToLeftTemplates", "trees.gpd", 0, false, 0x0401,
                  {u"Paper/Quality", u"Finishing", u"Color", u"Advanced"}, u"Paper/Quality", true},
        SheetCase{"SimplifiedKeepsOnlyColor", "trees_simplified.gpd", 0, false, 1033, {u"Color", u"Advanced"},
                  u"Advanced", false},
        SheetCase{"PrintProofShowsItsOnePage", "trees.gpd", 1, false, 1033, {u"Settings Information", u"Advanced"},
                  u"Settings Information", false},
        SheetCase{"HideNativeUIAddsNoPage", "trees.gpd", 0, true, 1033, {u"Advanced"}, u"Advanced", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Without its string module a queue's sheets still open, with the English
// titles; the module is looked for again at each call.
class NoStringsQueue : public TreesQueue {
 protected:
  void SetUp() override {
    ini_ = "trees_nostrings.ini";
    TreesQueue::SetUp();
  }
};

TEST_F(NoStringsQueue, TheSheetOpensWithTheBuiltInTitles) {
  std::vector<std::u16string> titles;
  EXPECT_EQ(Preferences([&](HWND sheet) { titles = platform::SheetPageTitles(sheet); }, true), IDOK);
  EXPECT_EQ(titles, (std::vector<std::u16string>{u"Paper/Quality", u"Finishing", u"Color", u"Advanced"}));
}

// The services page comes from its own module, bound while the sheet lives.
class ServicesQueue : public TreesQueue {
 protected:
  void SetUp() override {
    if (gpd_ == "trees.gpd") gpd_ = "trees_services.gpd";
    ini_ = "trees_services.ini";
    TreesQueue::SetUp();
    SetDword(u"InstallationComplete", 0);
  }
  std::vector<std::u16string> Titles(std::u16string* helpText = nullptr) {
    std::vector<std::u16string> titles;
    Preferences(
        [&](HWND sheet) {
          titles = platform::SheetPageTitles(sheet);
          if (!helpText) return;
          ASSERT_TRUE(platform::UserChooseSheetPage(sheet, u"Services"));
          HWND page = platform::SheetPageByTitle(sheet, u"Services");
          char16_t text[64] = {};
          GetWindowTextW(GetDlgItem(page, 102), text, 64);
          *helpText = text;
        },
        false);
    return titles;
  }
};

TEST_F(ServicesQueue, ThePageOfTheModuleJoinsAndIsReleasedWithTheSheet) {
  std::u16string help;
  EXPECT_EQ(Titles(&help),
            (std::vector<std::u16string>{u"Paper/Quality", u"Finishing", u"Color", u"Services", u"Advanced"}));
  // The page's procedure ran: its texts come from the services string module.
  EXPECT_EQ(help, u"Help");
  // The sheet released the page: a second sheet binds a new one.
  EXPECT_EQ(Titles(), (std::vector<std::u16string>{u"Paper/Quality", u"Finishing", u"Color", u"Services", u"Advanced"}));
}

// A description naming a module without the page's entry points gets no page.
class NoServicesModuleQueue : public ServicesQueue {
 protected:
  void SetUp() override {
    gpd_ = "trees_noservices.gpd";
    ServicesQueue::SetUp();
  }
};

TEST_F(NoServicesModuleQueue, APageWithoutEntryPointsIsLeftOut) {
  EXPECT_EQ(Titles(), (std::vector<std::u16string>{u"Paper/Quality", u"Finishing", u"Color", u"Advanced"}));
}

TEST_F(ServicesQueue, TheAdministratorCanSwitchThePageOff) {
  char16_t off[] = u"false";
  ASSERT_EQ(SetPrinterDataExW(printer_, u"DMCDriverData\\Printing\\OptItems", u"ServicesTab", REG_SZ,
                              reinterpret_cast<LPBYTE>(off), sizeof off),
            DWORD(ERROR_SUCCESS));
  EXPECT_EQ(Titles(), (std::vector<std::u16string>{u"Paper/Quality", u"Finishing", u"Color", u"Advanced"}));
}

// A queue whose only services option is the device toolbox gets the page
// where the toolbox is registered on this machine, and only there.
class ToolboxQueue : public ServicesQueue {
 protected:
  void SetUp() override {
    gpd_ = "trees_toolbox.gpd";
    ServicesQueue::SetUp();
  }
};

TEST_F(ToolboxQueue, TheToolboxAloneMakesAPageWhereItIsRegistered) {
  EXPECT_EQ(Titles(), (std::vector<std::u16string>{u"Paper/Quality", u"Finishing", u"Color", u"Advanced"}));
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE,
                            (std::u16string(u"SOFTWARE\\Morvane-Tessaly\\JXTV Printing System Config\\") + kDriver)
                                .c_str(),
                            0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const char16_t path[] = u"C:\\Toolbox\\toolbox.exe";
  ASSERT_EQ(RegSetValueExW(key, u"ToolboxPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(path), sizeof path),
            ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(Titles(),
            (std::vector<std::u16string>{u"Paper/Quality", u"Finishing", u"Color", u"Services", u"Advanced"}));
}

// OK commits the working settings once every page has applied: the
// separator page, switched on in the tree, carries its labels in the
// DEVMODE the application gets.
TEST_F(TreesQueue, OkCommitsTheSeparatorPageLabels) {
  SetDword(u"InstallationComplete", 0);
  std::vector<BYTE> out;
  ASSERT_EQ(Preferences(
                [&](HWND sheet) {
                  ASSERT_TRUE(platform::UserChooseSheetPage(sheet, u"Advanced"));
                  ASSERT_TRUE(platform::UserChooseTreeOption(platform::SheetPageByTitle(sheet, u"Advanced"),
                                                             u"Separator Page", 1));
                  ASSERT_TRUE(platform::UserChooseSheetPage(sheet, u"Paper/Quality"));
                },
                true, &out),
            IDOK);
  const auto* dm = reinterpret_cast<const DEVMODEW*>(out.data());
  const BYTE* area = out.data() + dm->dmSize + dm->dmDriverExtra - kJXStoredSize;
  std::vector<BYTE> block = InflateWithPython(root_.path(), area);
  ASSERT_EQ(block.size(), size_t(kJXExpandedSize));
  // Five labels of 35 characters from 6372, each with its trailing blank.
  const char16_t* labels[] = {u"User Name: ", u"File Name: ", u"Application Name: ", u"Time: ", u"Date: "};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(TextAt(block, 6372 + 70 * i, 35), labels[i]) << i;
  EXPECT_EQ(TextAt(block, 5860, 256), u"tovuser");
}



// A restricted user's settings copy for one host application leaves the
// job's secrets out.
TEST_F(TreesQueue, TheRestrictedUsersCopyHoldsNoSecret) {
  SetDword(u"InstallationComplete", 0);
  char16_t guid[] = u"{0A1B2C3D-0000-4000-8000-00000000ABCD}";
  ASSERT_EQ(SetPrinterDataExW(printer_, u"JXPresetRoot", u"JXRestrictedUserGuid", REG_SZ,
                              reinterpret_cast<LPBYTE>(guid), sizeof guid),
            DWORD(ERROR_SUCCESS));
  const std::u16string key = std::u16string(u"Software\\Morvane-Tessaly\\") + guid;
  // A DEVMODE the sheets merge carries the host's name in lower case; only
  // that host gets the copy.
  for (const char16_t* host : {u"C:\\Office\\winword.exe", u"C:\\Office\\Excel.EXE"}) {
    SCOPED_TRACE(platform::ToUtf8(host));
    platform::SetMainImagePath(host);
    std::vector<BYTE> in = QueueDevmode();
    auto* dm = reinterpret_cast<DEVMODEW*>(in.data());
    BYTE* area = in.data() + dm->dmSize + dm->dmDriverExtra - kJXStoredSize;
    {
      DevModeZLIB zlib;
      int ok = 0;
      DWORD size = 0;
      BYTE* block = zlib.UnpackPrivateDevMode(area, &ok, &size);
      ASSERT_TRUE(ok && block);
      JXBlock b(block, kJXExpandedSize);
      b.SetI32(JXOffset::Pin, 4711);
      const std::u16string path(host);
      std::string name;
      for (size_t i = path.rfind(u'\\') + 1; i < path.size(); ++i) name += char(path[i]);
      b.SetAnsiText(JXOffset::HostProcessName, 15, name);
      ASSERT_EQ(zlib.PackTo(area, block), 1);
    }
    platform::SetModalDialogHook([&](HWND sheet) {
      if (!PropSheet_GetTabControl(sheet)) return;
      platform::UserPressSheetButton(sheet, IDOK);
    });
    std::vector<BYTE> out(in.size());
    ASSERT_EQ(DocumentPropertiesW(nullptr, printer_, nullptr, reinterpret_cast<DEVMODEW*>(out.data()),
                                  reinterpret_cast<DEVMODEW*>(in.data()), DM_IN_BUFFER | DM_OUT_BUFFER | DM_IN_PROMPT),
              IDOK);
    HKEY k = nullptr;
    std::vector<BYTE> copy(kJXExpandedSize + 16);
    DWORD size = DWORD(copy.size()), type = 0;
    const bool written = RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &k) == ERROR_SUCCESS &&
                         RegQueryValueExW(k, u"xl", nullptr, &type, copy.data(), &size) == ERROR_SUCCESS;
    if (k) RegCloseKey(k);
    if (host[10] == u'w') {
      EXPECT_FALSE(written);
      continue;
    }
    ASSERT_TRUE(written);
    ASSERT_EQ(size, kJXExpandedSize);
    copy.resize(size);
    // The working settings, as the sheet left them, without the PIN.
    EXPECT_EQ(DwordAt(copy, 4), 0x4A584544u);
    EXPECT_EQ(DwordAt(copy, 8), 0x10030u);
    EXPECT_EQ(DwordAt(copy, JXOffset::Pin), 0xFFFFFFFFu) << "the PIN stays out of the registry (unset)";
  }
  platform::SetMainImagePath(u"");
}

// Self-test mode dumps the two helpers' feature catalogues and their
// comparison into the folder the switch names, readable by the user only;
// without the switch nothing is written.
TEST_F(TreesQueue, SelfTestDumpsOnlyWhenSwitchedOn) {
  const char16_t* key = u"SOFTWARE\\Morvane-Tessaly\\JXSelfTestMode";
  const auto folder = platform::MapWindowsPath(u"C:\\selftest");
  const auto temp = platform::MapWindowsPath(u"C:\\temp");
  ASSERT_TRUE(folder && temp);
  Preferences([](HWND) {}, false);
  EXPECT_FALSE(std::filesystem::exists(*folder));
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr), ERROR_SUCCESS);
  DWORD on = 1;
  RegSetValueExW(k, u"SelfTestMode", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), sizeof on);
  const char16_t where[] = u"C:\\selftest";
  RegSetValueExW(k, u"SelfTestFolder", 0, REG_SZ, reinterpret_cast<const BYTE*>(where), sizeof where);
  Preferences([](HWND) {}, false);
  for (const char* file : {"feature_DocProp_oemCUICoreHelper.xml", "feature_GPDPPDHelper.xml", "logFile_DocProp.log"})
    EXPECT_TRUE(std::filesystem::exists(*folder + "/" + file)) << file;
  EXPECT_NE(ReadAll(*folder + "/feature_DocProp_oemCUICoreHelper.xml").find("<Feature keyword=\"PaperSize\""),
            std::string::npos);
  char16_t name[300] = {};
  DWORD size = sizeof name - sizeof(char16_t), type = 0;
  ASSERT_EQ(RegQueryValueExW(k, u"DocumentPropLogFile", nullptr, &type, reinterpret_cast<LPBYTE>(name), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(name), u"C:\\selftest\\logFile_DocProp.log");
  RegCloseKey(k);
  EXPECT_FALSE(std::filesystem::exists(*temp + "/feature_GPDPPDHelper.xml"));
  // Nobody but the user reads or replaces the dumps.
  const auto perms = std::filesystem::status(*folder).permissions();
  EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
            std::filesystem::perms::none);
  RegDeleteTreeW(HKEY_CURRENT_USER, key);
}

// ---- document events ----

// The secure-print normalisation: {on, mode, job-storage mode, key kind}
// before and after, with what the queue says.
struct SecureCase {
  int32_t before[4];
  bool providerKnown;
  int32_t providerKind;
  bool emfAllowed;
  int32_t after[4];
};

TEST(SecurePrintState, IsMadeConsistentWithTheQueue) {
  const SecureCase cases[] = {
      {{1, 3, 0, -1}, true, 1, false, {1, 4, 0, 1}},   // no EMF despooling: 3 becomes 4
      {{1, 1, 0, -1}, true, 0, false, {1, 2, 0, 0}},   // ... anything else 2
      {{1, 4, 0, 0}, true, 1, false, {1, 4, 0, 0}},    // a key kind already set stays
      {{1, 4, 0, -1}, true, -1, true, {1, 3, 0, -1}},  // EMF allowed: 4 becomes 3
      {{1, 2, 4, -1}, true, 0, true, {1, 0, 4, 0}},    // other modes: 0 with job storage 4 or 5
      {{1, 2, 1, -1}, true, 0, true, {1, 1, 1, 0}},    // ... else 1
      {{1, 3, 2, 1}, false, 0, true, {0, 0, 0, -1}},   // no key provider: all off
      {{0, 2, 5, 1}, true, 0, true, {0, 0, 5, -1}},    // job storage 5 stays with EMF
      {{0, 2, 3, 1}, true, 0, true, {0, 0, 1, -1}},
      {{0, 2, 3, 1}, true, 0, false, {0, 0, 2, -1}},
      {{0, 3, 0, 1}, true, 0, true, {0, 0, 0, -1}},
  };
  for (const SecureCase& c : cases) {
    int32_t state[4] = {c.before[0], c.before[1], c.before[2], c.before[3]};
    NormalizeSecurePrintState(state, c.providerKnown, c.providerKind, c.emfAllowed);
    EXPECT_EQ(std::vector<int32_t>(state, state + 4), std::vector<int32_t>(c.after, c.after + 4))
        << c.before[0] << c.before[1] << c.before[2] << c.before[3];
  }
}

TEST(StampingHosts, OnlyTheExactNamesAreLeftAlone) {
  for (const char* host : {"", "spoolsv.exe", "Explorer.EXE", "PrintIsolationHost.exe", "devmodecorruptw.exe",
                           "DEVMODECORRUPTW.EXE"})
    EXPECT_TRUE(IsStampingExcludedHost(host)) << host;
  for (const char* host : {"explorer.exe", "SPOOLSV.EXE", "printisolationhost.exe", "Revu.exe", "winword.exe"})
    EXPECT_FALSE(IsStampingExcludedHost(host)) << host;
}

class EventsQueue : public TreesQueue {
 protected:
  void SetUp() override {
    TreesQueue::SetUp();
    SetDword(u"InstallationComplete", 0);
  }
  void TearDown() override {
    platform::SetMainImagePath(u"");
    TreesQueue::TearDown();
  }
};

TEST_F(EventsQueue, QueryFilterNamesTheFiveEventsWhenThereIsRoom) {
  std::vector<BYTE> buffer(sizeof(DOCEVENT_FILTER) + 4 * sizeof(DWORD), 0xAA);
  auto* filter = reinterpret_cast<DOCEVENT_FILTER*>(buffer.data());
  filter->cbSize = UINT(buffer.size());
  filter->cElementsAllocated = 4;
  filter->cElementsNeeded = filter->cElementsReturned = 0;
  EXPECT_EQ(DocumentEvent(printer_, nullptr, DOCUMENTEVENT_QUERYFILTER, 0, nullptr, ULONG(buffer.size()), filter),
            DOCUMENTEVENT_SUCCESS);
  EXPECT_EQ(filter->cElementsNeeded, 5u);
  EXPECT_EQ(filter->cElementsReturned, 0u);
  EXPECT_EQ(filter->aDocEventCall[0], 0xAAAAAAAAu) << "the list is left alone";
  filter->cElementsAllocated = 5;
  filter->cElementsNeeded = 0;
  EXPECT_EQ(DocumentEvent(printer_, nullptr, DOCUMENTEVENT_QUERYFILTER, 0, nullptr, ULONG(buffer.size()), filter),
            DOCUMENTEVENT_SUCCESS);
  EXPECT_EQ(filter->cElementsReturned, 5u);
  const DWORD* list = filter->aDocEventCall;
  EXPECT_EQ(std::vector<DWORD>(list, list + 5), (std::vector<DWORD>{13, 5, 1, 3, 7}));
}

TEST_F(EventsQueue, CreateDCStampsTheHostTheUserAndTheSecurePrintState) {
  // A job-storage job of mode 5 without secure printing, from a host with a
  // long name.
  std::vector<BYTE> devmode = QueueDevmode();
  auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
  BYTE* area = devmode.data() + dm->dmSize + dm->dmDriverExtra - kJXStoredSize;
  {
    DevModeZLIB zlib;
    int ok = 0;
    DWORD size = 0;
    BYTE* block = zlib.UnpackPrivateDevMode(area, &ok, &size);
    ASSERT_TRUE(ok && block);
    JXBlock b(block, kJXExpandedSize);
    b.SetI32(4180, 0);
    b.SetI32(4184, 2);
    b.SetI32(4188, 5);
    b.SetI32(4192, 1);
    ASSERT_EQ(zlib.PackTo(area, block), 1);
  }
  platform::SetMainImagePath(u"C:\\Program Files\\Tessly\\ReportComposerStudio.exe");
  DOCEVENT_CREATEDCPRE create{};
  create.pdm = dm;
  DEVMODEW* adjusted = reinterpret_cast<DEVMODEW*>(0x1);
  EXPECT_EQ(DocumentEvent(printer_, nullptr, DOCUMENTEVENT_CREATEDCPRE, sizeof create, &create, sizeof adjusted,
                          &adjusted),
            DOCUMENTEVENT_SUCCESS);
  EXPECT_EQ(adjusted, nullptr) << "no managed policy applies";
  std::vector<BYTE> block = InflateWithPython(root_.path(), area);
  ASSERT_EQ(block.size(), size_t(kJXExpandedSize));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&block[8584])), "ReportComposer");
  EXPECT_EQ(TextAt(block, 3036, 257), u"TOVUSER");
  EXPECT_EQ(TextAt(block, 9294, 256), u"tovuser");
  // Mode 5 stays with EMF despooling allowed, the key kind goes.
  EXPECT_EQ(std::vector<DWORD>({DwordAt(block, 4180), DwordAt(block, 4184), DwordAt(block, 4188),
                                DwordAt(block, 4192)}),
            (std::vector<DWORD>{0, 0, 5, 0xFFFFFFFF}));
}

TEST_F(EventsQueue, CreateDCFromTheShellLeavesTheDevmodeAlone) {
  std::vector<BYTE> devmode = QueueDevmode();
  const std::vector<BYTE> before = devmode;
  platform::SetMainImagePath(u"C:\\Windows\\Explorer.EXE");
  DOCEVENT_CREATEDCPRE create{};
  create.pdm = reinterpret_cast<DEVMODEW*>(devmode.data());
  DEVMODEW* adjusted = reinterpret_cast<DEVMODEW*>(0x1);
  EXPECT_EQ(DocumentEvent(printer_, nullptr, DOCUMENTEVENT_CREATEDCPRE, sizeof create, &create, sizeof adjusted,
                          &adjusted),
            DOCUMENTEVENT_SUCCESS);
  EXPECT_EQ(devmode, before);
  EXPECT_EQ(adjusted, reinterpret_cast<DEVMODEW*>(0x1)) << "nothing is written";
}

// A new managed policy version gives the application a DEVMODE with the
// policies applied; without one it keeps its own.
TEST_F(EventsQueue, ResetDCHandsBackThePolicyDevmodeWhenThePoliciesChanged) {
  std::vector<BYTE> devmode = QueueDevmode();
  DEVMODEW* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
  DEVMODEW* adjusted = reinterpret_cast<DEVMODEW*>(0x1);
  EXPECT_EQ(DocumentEvent(printer_, nullptr, DOCUMENTEVENT_RESETDCPRE, sizeof dm, &dm, sizeof adjusted, &adjusted),
            DOCUMENTEVENT_SUCCESS);
  EXPECT_EQ(adjusted, nullptr);
  // The user's policy store of the queue, and a policy version the
  // application's settings do not have yet.
  char16_t guid[] = u"{0A1B2C3D-0000-4000-8000-00000000ABCD}";
  ASSERT_EQ(SetPrinterDataExW(printer_, u"JXPresetRoot", u"JXRestrictedUserGuid", REG_SZ,
                              reinterpret_cast<LPBYTE>(guid), sizeof guid),
            DWORD(ERROR_SUCCESS));
  SetDword(ManagedPolicyName(ManagedPolicyVersion), 7);
  adjusted = nullptr;
  EXPECT_EQ(DocumentEvent(printer_, nullptr, DOCUMENTEVENT_RESETDCPRE, sizeof dm, &dm, sizeof adjusted, &adjusted),
            DOCUMENTEVENT_SUCCESS);
  EXPECT_EQ(adjusted, dm) << "the policies were committed into the application's DEVMODE";
  // The update switch this call raised for itself is down again.
  PrintPolicyHelper policies(printer_);
  DWORD update = 5;
  ASSERT_TRUE(policies.GetPolicyDwordById(QuesUpdatePolicy, &update));
  EXPECT_EQ(update, 0u);
}

// At the end of each page the UI plug-in asks the render plug-in for the
// page's image watermark: one zeroed 1052-byte record, answered, while the
// page is still open.
TEST(ImageWatermarkJob, EachPageAsksTheRenderPluginForTheImage) {
  tovtest::TempRoot root;
  platform::ui::ResetForTest();
  platform::DriverPackage package;
  package.name = u"Tessly Watermark Tester";
  package.driverPath = u"tovrender.dll";
  package.configFile = u"unidrvui.dll";
  package.dataFile = u"tov.gpd";
  package.dependentFiles = {u"trees_render.ini", u"tovui.dll", u"tovtreestr.dll"};
  package.sourceFiles = {tovtest::DataFile("../../../drivers/tov.gpd"), tovtest::DataFile("../../../drivers/tovcommon.gpi"),
                         tovtest::DataFile("trees_render.ini")};
  tovtest::TestQueue queue;
  ASSERT_TRUE(queue.Install(tovtest::QueueSetup().User(tovtest::kAdminUser).Package(package).Queue(u"Marks").Port(u"LPT1:")));
  DWORD zero = 0;
  ASSERT_EQ(SetPrinterDataW(queue.printer(), const_cast<LPWSTR>(u"InstallationComplete"), REG_DWORD,
                            reinterpret_cast<LPBYTE>(&zero), sizeof zero),
            DWORD(ERROR_SUCCESS));
  // A 4 x 4 black PNG, written by Python's zlib.
  const auto image = platform::MapWindowsPath(u"C:\\mark.png");
  ASSERT_TRUE(image);
  ASSERT_EQ(tovtest::RunShell("python3 -c \"import zlib,struct,sys\n"
                              "def c(t,d): return struct.pack('>I',len(d))+t+d+struct.pack('>I',zlib.crc32(t+d))\n"
                              "raw=b''.join(b'\\\\x00'+b'\\\\x00\\\\x00\\\\x00'*4 for _ in range(4))\n"
                              "open(sys.argv[1],'wb').write(b'\\\\x89PNG\\\\r\\\\n\\\\x1a\\\\n'+c(b'IHDR',struct.pack('>IIBBBBB',4,4,8,2,0,0,0))"
                              "+c(b'IDAT',zlib.compress(raw))+c(b'IEND',b''))\" " + *image),
            0);
  DWORD need = 0;
  GetPrinterW(queue.printer(), 2, nullptr, 0, &need);
  std::vector<BYTE> info(need);
  ASSERT_TRUE(GetPrinterW(queue.printer(), 2, info.data(), need, &need));
  const auto* dm = reinterpret_cast<PRINTER_INFO_2W*>(info.data())->pDevMode;
  ASSERT_NE(dm, nullptr);
  auto page = [&](bool mark) -> std::string {
    std::vector<BYTE> devmode(reinterpret_cast<const BYTE*>(dm),
                              reinterpret_cast<const BYTE*>(dm) + dm->dmSize + dm->dmDriverExtra);
    auto* d = reinterpret_cast<DEVMODEW*>(devmode.data());
    BYTE* area = devmode.data() + d->dmSize + d->dmDriverExtra - kJXStoredSize;
    if (mark) {
      DevModeZLIB zlib;
      int ok = 0;
      DWORD size = 0;
      BYTE* block = zlib.UnpackPrivateDevMode(area, &ok, &size);
      if (!ok || !block) return std::string();
      JXBlock b(block, kJXExpandedSize);
      b.SetU32(2344, 1);                       // the image is on
      b.SetText(2348, 256, u"C:\\mark.png");
      b.SetU32(2868, 100);                     // scale
      b.SetU32(2872, 100);                     // lightness
      b.SetU32(2876, 2);                       // opaque on each sub-page
      b.SetU32(2880, 4);                       // centred
      zlib.PackTo(area, block);
    }
    HDC hdc = CreateDCW(nullptr, u"Marks", nullptr, d);
    if (!hdc) return std::string();
    DOCINFOW doc{sizeof(DOCINFOW), u"Marks", nullptr, nullptr, 0};
    const int job = StartDocW(hdc, &doc);
    StartPage(hdc);
    EndPage(hdc);
    EndDoc(hdc);
    DeleteDC(hdc);
    return job > 0 ? queue.PortOutput(DWORD(job)) : std::string();
  };
  std::vector<platform::GdiTraceEntry> trace;
  platform::SetGdiTrace([&](const platform::GdiTraceEntry& e) {
    if (e.kind != platform::GdiTraceEntry::Text) trace.push_back(e);
  });
  const std::string marked = page(true);
  platform::SetGdiTrace({});
  ASSERT_FALSE(marked.empty());
  std::vector<std::string> order;
  for (const auto& e : trace) {
    if (e.kind == platform::GdiTraceEntry::StartPage) order.push_back("start");
    if (e.kind == platform::GdiTraceEntry::EndPage) order.push_back("end");
    if (e.kind == platform::GdiTraceEntry::Escape && e.escape == 3907) {
      order.push_back("3907");
      EXPECT_EQ(e.input, std::vector<BYTE>(1052, 0));
      EXPECT_EQ(e.result, 1);
    }
  }
  // The application's page, then the same page played from the spool file
  // (that playback raises no document events).
  EXPECT_EQ(order, (std::vector<std::string>{"start", "3907", "end", "start", "end"}));
}

}  // namespace

// ---- PostScript queues ----

class PostScriptTreesQueue : public TreesQueue {
 protected:
  void SetUp() override {
    gpd_ = "trees_ps.ppd";
    TreesQueue::SetUp();
  }
  // The texts of the paper item's options and whether each is hidden.
  static std::map<std::u16string, bool> PaperOptions(HWND sheet) {
    std::map<std::u16string, bool> hidden;
    if (!platform::UserChooseSheetPage(sheet, u"Advanced")) return hidden;
    for (POPTITEM item : platform::TreePageItems(platform::SheetPageByTitle(sheet, u"Advanced")))
      if (item->DMPubID == DMPUB_FORMNAME && item->pOptType)
        for (int i = 0; i < item->pOptType->Count; ++i)
          hidden[item->pOptType->pOptParam[i].pData] = (item->pOptType->pOptParam[i].Flags & OPTPF_HIDE) != 0;
    return hidden;
  }
};

// The custom page size, the last paper of the description, stays out of the
// paper item while the description's switch does not make it selectable.
struct CustomSizeCase {
  const char* name;
  std::string ppd;
  bool hidden;
};

class CustomSizeCases : public PostScriptTreesQueue, public ::testing::WithParamInterface<CustomSizeCase> {
 protected:
  void SetUp() override {
    gpd_ = GetParam().ppd;
    TreesQueue::SetUp();
  }
};

TEST_P(CustomSizeCases, TheCustomPageSizeShowsOnlyWhenSelectable) {
  std::map<std::u16string, bool> papers;
  Preferences([&](HWND sheet) { papers = PaperOptions(sheet); }, false);
  EXPECT_EQ(papers, (std::map<std::u16string, bool>{
                        {u"Letter", false}, {u"A4", false}, {u"Custom Page Size", GetParam().hidden}}));
}

INSTANTIATE_TEST_SUITE_P(PostScript, CustomSizeCases,
                         ::testing::Values(CustomSizeCase{"NotSelectable", "trees_ps.ppd", true},
                                           CustomSizeCase{"Selectable", "trees_ps_custom.ppd", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A PostScript job takes the application's scaling into the working
// settings the pages show.
TEST_F(PostScriptTreesQueue, TheApplicationsScaleReachesTheWorkingSettings) {
  std::vector<BYTE> in = QueueDevmode();
  auto* dm = reinterpret_cast<DEVMODEW*>(in.data());
  dm->dmFields |= DM_SCALE;
  dm->dmScale = 63;
  SHORT scale = 0;
  platform::SetModalDialogHook([&](HWND sheet) {
    if (!PropSheet_GetTabControl(sheet)) return;
    if (platform::UserChooseSheetPage(sheet, u"Paper/Quality")) {
      HWND page = platform::SheetPageByTitle(sheet, u"Paper/Quality");
      auto* context = reinterpret_cast<PageContext*>(GetWindowLongPtrW(page, DWLP_USER));
      if (context) scale = context->treeView->workingSettings().View().I16(52);
    }
    platform::UserPressSheetButton(sheet, IDCANCEL);
  });
  std::vector<BYTE> out(in.size());
  DocumentPropertiesW(nullptr, printer_, nullptr, reinterpret_cast<DEVMODEW*>(out.data()),
                      reinterpret_cast<DEVMODEW*>(in.data()), DM_IN_BUFFER | DM_OUT_BUFFER | DM_IN_PROMPT);
  EXPECT_EQ(scale, 63);
}

// A print-proof queue keeps its full pages when the description asks for the
// shortcut page form, unless it is a PostScript queue: then the proof page is
// the only one.
INSTANTIATE_TEST_SUITE_P(
    PrintProof, SheetCases,
    ::testing::Values(
        SheetCase{"DocUIKeepsThePages", "trees_docui.gpd", 1, false, 1033,
                  {u"Settings Information", u"Paper/Quality", u"Finishing", u"Advanced"}, u"Settings Information",
                  false},
        SheetCase{"PostScriptShowsOnlyItsPage", "trees_ps.ppd", 1, false, 1033,
                  {u"Settings Information", u"Advanced"}, u"Settings Information", false},
        SheetCase{"MonochromeDeviceHasNoColorPage", "trees_mono.gpd", 0, false, 1033,
                  {u"Paper/Quality", u"Finishing", u"Advanced"}, u"Paper/Quality", false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the selection queue's colour policy ----

struct ColorPolicyCase {
  const char* name;
  bool policySet;
  DWORD policy;  // QuesDisableColor in the user's store
  bool locked;   // the Color page's colour choices are disabled
};

class ColorPolicyCases : public TreesQueue, public ::testing::WithParamInterface<ColorPolicyCase> {};

TEST_P(ColorPolicyCases, TheLowHalfLocksTheColorPage) {
  const ColorPolicyCase& c = GetParam();
  // A selection queue bound to a colour device.
  SetDword(u"QuessaPrinter", 1);
  SetDword(u"QuesOverrideColor", 1);
  char16_t guid[] = u"{0A1B2C3D-0000-4000-8000-00000000C010}";
  ASSERT_EQ(SetPrinterDataExW(printer_, u"JXPresetRoot", u"JXRestrictedUserGuid", REG_SZ,
                              reinterpret_cast<LPBYTE>(guid), sizeof guid),
            DWORD(ERROR_SUCCESS));
  {
    PrintPolicyHelper policies(printer_);
    policies.DeletePolicyById(QuesDisableColor);
    if (c.policySet) {
      ASSERT_TRUE(policies.SetPolicyDwordById(QuesDisableColor, c.policy));
    }
  }
  int32_t locked = -1;
  Preferences(
      [&](HWND sheet) {
        ASSERT_TRUE(platform::UserChooseSheetPage(sheet, u"Color"));
        HWND page = platform::SheetPageByTitle(sheet, u"Color");
        auto* context = reinterpret_cast<PageContext*>(GetWindowLongPtrW(page, DWLP_USER));
        ASSERT_NE(context, nullptr);
        locked = static_cast<CJXColorTab*>(context->tab)->colorLocked;
      },
      false);
  EXPECT_EQ(locked, c.locked ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(SelectionQueue, ColorPolicyCases,
                         ::testing::Values(ColorPolicyCase{"NoPolicy", false, 0, false},
                                           ColorPolicyCase{"ColourDisabled", true, 1, true},
                                           ColorPolicyCase{"OnlyTheHighHalf", true, 0x10000, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- poster printing and the job's form ----

// A queue whose jobs go through the driver's own print processor offers
// posters; the Finishing page starts from the tree's poster choice.
class PosterQueue : public TreesQueue {
 protected:
  void SetUp() override {
    port_ = u"LPT1:";
    gpd_ = "trees_poster.gpd";
    TreesQueue::SetUp();
  }
};

TEST_F(PosterQueue, TheFinishingPageStartsFromTheTreesPoster) {
  int32_t available = -1, printing = -1, option = -1;
  Preferences(
      [&](HWND sheet) {
        ASSERT_TRUE(platform::UserChooseSheetPage(sheet, u"Color"));
        HWND page = platform::SheetPageByTitle(sheet, u"Color");
        auto* context = reinterpret_cast<PageContext*>(GetWindowLongPtrW(page, DWLP_USER));
        ASSERT_NE(context, nullptr);
        CJXFinishingTab* finishing = context->ui->finishingPage();
        ASSERT_NE(finishing, nullptr);
        available = finishing->posterAvailable;
        printing = finishing->posterPrinting;
        option = finishing->posterOption;
      },
      false);
  EXPECT_EQ(available, 1);
  EXPECT_EQ(printing, 1);
  EXPECT_EQ(option, 1) << "the second poster option, three tiles a side";
}

// A print-proof queue whose description asks for it keeps the user to the
// proof page: the tree's own items are hidden.
struct ProofItemsCase {
  const char* name;
  std::string gpd;
  bool shown;  // the description's Separator Page item in the Advanced tree
};

class ProofItemsCases : public TreesQueue, public ::testing::WithParamInterface<ProofItemsCase> {
 protected:
  void SetUp() override {
    gpd_ = GetParam().gpd;
    TreesQueue::SetUp();
  }
};

TEST_P(ProofItemsCases, TheSwitchHidesTheNativeItems) {
  SetDword(u"JXPrintProof", 1);
  bool shown = false;
  Preferences(
      [&](HWND sheet) {
        ASSERT_TRUE(platform::UserChooseSheetPage(sheet, u"Advanced"));
        shown = platform::TreePageItem(platform::SheetPageByTitle(sheet, u"Advanced"), u"Separator Page") != nullptr;
      },
      false);
  EXPECT_EQ(shown, GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(PrintProof, ProofItemsCases,
                         ::testing::Values(ProofItemsCase{"WithoutTheSwitch", "trees.gpd", true},
                                           ProofItemsCase{"WithTheSwitch", "trees_proof.gpd", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace option_trees_test
