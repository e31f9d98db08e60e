// The document tree's set-up on a printer-selection queue: the collate
// choice against the device's support, the target paper, the face
// orientation of a pending device update, the source after an update and
// the device's names for its output bins.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/compstui_test.h"
#include "platform/sheet_test.h"
#include "platform/ui.h"
#include "platform/user_test.h"
#include "settings/devmode/devmode_zlib.h"
#include "settings/devmode/private_devmode.h"
#include "test_queue.h"
#include "ui_queue.h"
#include "win32/unidrv_oemui.h"
#include "win32/windows.h"

namespace doc_tree_device_steps_test {

namespace {

constexpr const char16_t* kDriver = u"Tessly Selection Tester";
constexpr const char16_t* kCache = u"PrinterDriverData\\BidiCache";

struct FaceCase;

class DocTreeDeviceQueue : public tovtest::UiQueueTest {
 protected:
  void CheckFaceOrientation(const FaceCase& c);
  // The Output Bin item's option texts and whether the stapling support
  // was written, after a sheet.
  std::vector<std::u16string> OutputBinTexts(bool* stapling);
  tovtest::QueueSetup Setup() const override {
    platform::DriverPackage package = tovtest::UiCorePackage(kDriver, "doc_tree_device.gpd", "trees.ini",
                                                             {u"tovui.dll", u"tovtreestr.dll"},
                                                             {"doc_tree_device.xml"});
    package.dependentFiles.push_back(u"doc_tree_device.xml");
    return tovtest::QueueSetup().User(tovtest::kAdminUser).Port(u"FILE:").Package(package);
  }
  void SetUp() override {
    platform::ui::ResetForTest();
    tovtest::UiQueueTest::SetUp();
    SetDword(u"QuessaPrinter", 1);
  }
  void TearDown() override {
    platform::SetModalDialogHook(nullptr);
    tovtest::UiQueueTest::TearDown();
  }

  void SetDword(const char16_t* name, DWORD value) {
    ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(name), REG_DWORD, reinterpret_cast<LPBYTE>(&value),
                              sizeof value),
              DWORD(ERROR_SUCCESS));
  }
  void Delete(const char16_t* name) { DeletePrinterDataW(printer_, const_cast<LPWSTR>(name)); }
  bool ReadDword(const char16_t* name, DWORD* value) {
    DWORD type = 0, need = 0;
    return GetPrinterDataW(printer_, const_cast<LPWSTR>(name), &type, reinterpret_cast<LPBYTE>(value),
                           sizeof *value, &need) == ERROR_SUCCESS;
  }
  bool Has(const char16_t* key, const char16_t* name) {
    DWORD type = 0, need = 0;
    GetPrinterDataExW(printer_, key, name, &type, nullptr, 0, &need);
    return need != 0;
  }
  void SetCache(const char16_t* name, const std::vector<BYTE>& bytes) {
    ASSERT_EQ(SetPrinterDataExW(printer_, kCache, name, REG_BINARY, const_cast<BYTE*>(bytes.data()),
                                DWORD(bytes.size())),
              DWORD(ERROR_SUCCESS));
  }
  // Names, each closed by a zero, then the closing empty name.
  void SetCacheList(const char16_t* name, const std::vector<std::u16string>& list) {
    std::u16string value;
    for (const std::u16string& entry : list) value += entry + std::u16string(1, 0);
    value.push_back(0);
    ASSERT_EQ(SetPrinterDataExW(printer_, kCache, name, REG_MULTI_SZ, reinterpret_cast<BYTE*>(value.data()),
                                DWORD(value.size() * 2)),
              DWORD(ERROR_SUCCESS));
  }

  // The document tree's two calls through the plug-in object on a job with
  // this public DEVMODE and the private block `edit` leaves; answers the
  // block the set-up packed back.
  std::vector<BYTE> RunDocumentTree(DEVMODEW* pub, const std::function<void(JXBlock)>& edit) {
    using GetClassObjectFn = HRESULT (*)(REFCLSID, REFIID, void**);
    HMODULE module = LoadLibraryW(u"tovui.dll");
    EXPECT_NE(module, nullptr);
    if (!module) return {};
    auto getClass = reinterpret_cast<GetClassObjectFn>(GetProcAddress(module, "DllGetClassObject"));
    IClassFactory* factory = nullptr;
    IPrintOemUI2* ui = nullptr;
    EXPECT_EQ(getClass(CLSID_OEMUI, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IPrintOemUI2, reinterpret_cast<void**>(&ui)), S_OK);
    factory->Release();
    std::vector<BYTE> area(kJXStoredSize, 0), block(kJXExpandedSize, 0);
    OEMDMPARAM dm{};
    dm.cbSize = sizeof dm;
    dm.hPrinter = printer_;
    dm.hModule = module;
    dm.pPublicDMIn = pub;
    dm.pPublicDMOut = pub;
    EXPECT_EQ(ui->DevMode(OEMDM_SIZE, &dm), S_OK);
    dm.pOEMDMOut = area.data();
    EXPECT_EQ(ui->DevMode(OEMDM_DEFAULT, &dm), S_OK);
    // The job's own choices go into its stored block.
    DWORD length = kJXExpandedSize;
    EXPECT_EQ(UncompressDevModeBlock(block.data(), &length, area.data() + 12, kJXStoredSize - 12), 1);
    edit(JXBlock(block.data(), block.size()));
    length = kJXStoredSize - 12;
    EXPECT_EQ(CompressDevModeBlock(area.data() + 12, &length, block.data()), 1);

    HANDLE heap = HeapCreate(0, 0, 0);
    OEMCUIPPARAM param{};
    param.cbSize = sizeof param;
    param.hPrinter = printer_;
    param.pPrinterName = const_cast<PWSTR>(u"Office");
    param.hModule = module;
    param.hOEMHeap = heap;
    param.pPublicDM = pub;
    param.pOEMDM = area.data();
    EXPECT_EQ(ui->CommonUIProp(OEMCUIP_DOCPROP, &param), S_OK);
    std::vector<OPTITEM> items(3);
    param.pOEMOptItems = items.data();
    EXPECT_EQ(ui->CommonUIProp(OEMCUIP_DOCPROP, &param), S_OK);
    length = kJXExpandedSize;
    EXPECT_EQ(UncompressDevModeBlock(block.data(), &length, area.data() + 12, kJXStoredSize - 12), 1);
    ui->Release();
    HeapDestroy(heap);
    FreeLibrary(module);
    return block;
  }

  // Opens the printing preferences, hands the Advanced page's items to
  // `look`, then cancels.
  // The sheet's answer is a cancel, or an OK where the unseen update-now
  // pass confirms the sheet itself.
  void Advanced(const std::function<void(const std::vector<POPTITEM>&)>& look, LONG answer = IDCANCEL) {
    bool seen = false;
    platform::SetModalDialogHook([&](HWND sheet) {
      if (!PropSheet_GetTabControl(sheet)) return;
      if (platform::UserChooseSheetPage(sheet, u"Advanced")) {
        seen = true;
        look(platform::TreePageItems(platform::SheetPageByTitle(sheet, u"Advanced")));
      }
      platform::UserPressSheetButton(sheet, IDCANCEL);
    });
    DWORD need = 0;
    GetPrinterW(printer_, 2, nullptr, 0, &need);
    std::vector<BYTE> info(need);
    ASSERT_TRUE(GetPrinterW(printer_, 2, info.data(), need, &need));
    const DEVMODEW* dm = reinterpret_cast<PRINTER_INFO_2W*>(info.data())->pDevMode;
    ASSERT_NE(dm, nullptr);
    std::vector<BYTE> buffer(dm->dmSize + dm->dmDriverExtra);
    EXPECT_EQ(DocumentPropertiesW(nullptr, printer_, nullptr, reinterpret_cast<DEVMODEW*>(buffer.data()), nullptr,
                                  DM_OUT_BUFFER | DM_IN_PROMPT),
              answer);
    EXPECT_TRUE(seen) << "the Advanced page";
  }

  static DEVMODEW Letter() {
    DEVMODEW pub{};
    pub.dmSize = sizeof pub;
    pub.dmFields = DM_PAPERSIZE | DM_COLLATE;
    pub.dmPaperSize = DMPAPER_LETTER;
    pub.dmPaperLength = 2794;
    pub.dmPaperWidth = 2159;
    return pub;
  }
};

// A printer-selection queue's job collates as the device it now prints to
// can: a device without collating support turns collating off; one that
// collates turns it on unless the auto-configuration kept the device's
// earlier answer, which the set-up takes once. Other queues keep the job's
// choice.
TEST_F(DocTreeDeviceQueue, CollateFollowsTheDevicesSupport) {
  struct Case {
    const char* name;
    DWORD quessa;
    std::vector<BYTE> support;   // COLLATE-ORIGINALS-SUPPORT, empty: missing
    std::vector<BYTE> previous;  // C-O-S-Previous, empty: missing
    int16_t collate;             // the job's choice
    int16_t expected;
  } cases[] = {
      {"collating device, nothing kept", 1, {1}, {}, 0, 1},
      {"collating device, earlier answer kept", 1, {1}, {1}, 0, 0},
      {"collating device keeps a collated job", 1, {1}, {0}, 1, 1},
      {"device without the support", 1, {}, {1}, 1, 0},
      {"not a printer-selection queue", 0, {}, {}, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetDword(u"QuessaPrinter", c.quessa);
    for (const char16_t* name : {u"COLLATE-ORIGINALS-SUPPORT", u"C-O-S-Previous"})
      DeletePrinterDataExW(printer_, kCache, name);
    if (!c.support.empty()) SetCache(u"COLLATE-ORIGINALS-SUPPORT", c.support);
    if (!c.previous.empty()) SetCache(u"C-O-S-Previous", c.previous);
    DEVMODEW pub = Letter();
    pub.dmCollate = c.collate;
    const std::vector<BYTE> block =
        RunDocumentTree(&pub, [&](JXBlock b) { b.SetI16(JXOffset::Collate, c.collate); });
    ASSERT_EQ(block.size(), size_t(kJXExpandedSize));
    EXPECT_EQ(JXConstBlock(block.data(), block.size()).I16(JXOffset::Collate), c.expected);
    EXPECT_EQ(pub.dmCollate, c.expected) << "the public DEVMODE says the same";
    EXPECT_EQ(Has(kCache, u"C-O-S-Previous"), c.quessa == 0 && !c.previous.empty()) << "taken once";
  }
}

// The target paper of the job follows its paper, unless the job fits its
// pages to another paper the user chose.
TEST_F(DocTreeDeviceQueue, TargetPaperFollowsTheJobsPaperUnlessFittingToAnother) {
  struct Case {
    DWORD fit;
    DWORD target;
    DWORD expected;
  } cases[] = {{0, DMPAPER_A4, DMPAPER_LETTER}, {1, DMPAPER_A4, DMPAPER_A4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fit);
    DEVMODEW pub = Letter();
    const std::vector<BYTE> block = RunDocumentTree(&pub, [&](JXBlock b) {
      b.SetU32(2896, c.fit);
      b.SetU32(2900, c.target);
    });
    ASSERT_EQ(block.size(), size_t(kJXExpandedSize));
    const JXConstBlock view(block.data(), block.size());
    EXPECT_EQ(view.U32(2900), c.expected);
    EXPECT_EQ(view.I16(JXOffset::PaperSize), DMPAPER_LETTER);
  }
}

// A device update requested now, or left pending by an earlier sheet,
// rewrites the device's face orientations; a pending state of 2 is only
// moved on to 1 for the next sheet.
struct FaceCase {
  DWORD updateNow;
  int state;  // UpdateNowPreviousState, -1 missing
  bool written;
  int stateAfter;
};

void DocTreeDeviceQueue::CheckFaceOrientation(const FaceCase& c) {
  SCOPED_TRACE(testing::Message() << "update " << c.updateNow << ", state " << c.state);
  for (const char16_t* key : {u"PrinterDriverData\\XMLData", u"PrinterDriverData\\JCTData"})
    for (const char16_t* name : {u"DuplexOrientation", u"OutputBinOrientation"})
      DeletePrinterDataExW(printer_, key, name);
  SetDword(u"QuesUpdateNow", c.updateNow);
  if (c.state < 0)
    Delete(u"UpdateNowPreviousState");
  else
    SetDword(u"UpdateNowPreviousState", DWORD(c.state));
  Advanced([](const std::vector<POPTITEM>&) {}, c.updateNow ? IDOK : IDCANCEL);
  EXPECT_EQ(Has(u"PrinterDriverData\\JCTData", u"DuplexOrientation"), c.written);
  EXPECT_EQ(Has(u"PrinterDriverData\\XMLData", u"OutputBinOrientation"), c.written);
  DWORD state = 0;
  const bool present = ReadDword(u"UpdateNowPreviousState", &state);
  EXPECT_EQ(present ? int(state) : -1, c.stateAfter);
}

TEST_F(DocTreeDeviceQueue, ADeviceUpdateRewritesTheFaceOrientation) {
  for (const FaceCase& c : {FaceCase{0, 1, true, -1}, FaceCase{1, -1, true, -1}}) CheckFaceOrientation(c);
}

TEST_F(DocTreeDeviceQueue, WithoutAnUpdateDueTheFaceOrientationStays) {
  for (const FaceCase& c : {FaceCase{0, -1, false, -1}, FaceCase{0, 2, false, 1}}) CheckFaceOrientation(c);
}

std::vector<std::u16string> DocTreeDeviceQueue::OutputBinTexts(bool* stapling) {
  for (const char16_t* key : {u"DsDriver", u"PrinterDriverData"})
    DeletePrinterDataExW(printer_, key, u"printStaplingSupported");
  std::vector<std::u16string> bins;
  Advanced([&](const std::vector<POPTITEM>& items) {
    for (POPTITEM item : items)
      if (item->pName && std::u16string(item->pName) == u"Output Bin" && item->pOptType)
        for (int i = 0; i < item->pOptType->Count; ++i) bins.push_back(item->pOptType->pOptParam[i].pData);
  });
  *stapling = Has(u"DsDriver", u"printStaplingSupported");
  return bins;
}

// The output bins a printer-selection queue's device reports take the
// device's names, in the order of the device's bin map: the map of a queue
// bound to one device is kept under the map's name, a dynamic queue's
// under the map option chosen for its device.
TEST_F(DocTreeDeviceQueue, OutputBinsTakeTheDevicesNames) {
  SetCacheList(u"OutputBinNames", {u"Top Tray", u"Side Tray"});
  SetCacheList(u"MapStacker", {u"OutputBin3", u"OutputBin1"});
  SetCacheList(u"JXMOutputBinHCOMap", {u"OutputBin2", u"OutputBin3"});
  struct Case {
    const char* name;
    DWORD staticMode;
    std::vector<std::u16string> expected;
  } cases[] = {
      {"dynamic queue", 0, {u"Side Tray", u"Bin 2", u"Top Tray"}},
      {"queue bound to one device", 1, {u"Bin 1", u"Top Tray", u"Side Tray"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetDword(u"StaticMode", c.staticMode);
    bool stapling = false;
    EXPECT_EQ(OutputBinTexts(&stapling), c.expected);
    EXPECT_TRUE(stapling) << "the stapling support is published";
  }
}

// Other queues keep the names of their description file.
TEST_F(DocTreeDeviceQueue, OtherQueuesKeepTheirBinNames) {
  SetDword(u"QuessaPrinter", 0);
  SetCacheList(u"OutputBinNames", {u"Top Tray", u"Side Tray"});
  SetCacheList(u"MapStacker", {u"OutputBin3", u"OutputBin1"});
  bool stapling = true;
  EXPECT_EQ(OutputBinTexts(&stapling), (std::vector<std::u16string>{u"Bin 1", u"Bin 2", u"Bin 3"}));
  EXPECT_FALSE(stapling);
}

}  // namespace

}  // namespace doc_tree_device_steps_test
