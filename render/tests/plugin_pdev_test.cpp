// The render PDEV as the plug-in enables, resets and disables it: page
// geometry, graphics capabilities, the spooling decision and the job state
// that follows a ResetDC.
#include "render/job/render_pdev.h"
#include "render/job/job_cycle.h"

#include <gtest/gtest.h>
#include <filesystem>
#include "platform/paths.h"
#include "test_queue.h"
#include "platform/text.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "test_root.h"
#include "win32/files.h"

namespace plugin_pdev_test {

namespace {

// Answers driver settings from `options`. A keyword that is not in the map fails as if the GPD did
// not define it, and standard variables always fail, so what RenderEnablePDEV learns from this
// source is what the test put there.
class TableSource : public RenderSettingsSource {
 public:
  std::map<std::string, std::string> options;
  HRESULT DrvGetDriverSetting(const char* feature, char* output, DWORD size, DWORD* needed, DWORD*) override {
    auto it = options.find(feature);
    if (it == options.end()) return E_FAIL;
    *needed = static_cast<DWORD>(it->second.size() + 1);
    // The size counts the terminator and is reported even when the buffer is too small: "TRUE"
    // needs 5 bytes. An unknown keyword has already returned with `needed` untouched.
    if (*needed > size) return E_FAIL;
    std::memcpy(output, it->second.c_str(), it->second.size() + 1);
    return S_OK;
  }
  HRESULT DrvGetStandardVariable(DWORD, void*, DWORD, DWORD*) override { return E_FAIL; }
};

// Plays the queue and the spooler for RenderEnablePDEV. The public members are the answers it
// gives, so a test has to set them before it calls Enable; the defaults describe a queue that is
// not a printer-selection queue and has no custom forms.
class FakeEnvironment : public RenderPdevEnvironment {
 public:
  bool selection = false;
  // 50 characters, longer than the 31 a DEVMODE device name can hold beside its terminator, so
  // that the cut can be seen.
  std::u16string printerName = u"Queue with a rather long name for the device field";
  std::map<std::u16string, std::pair<LONG, LONG>> forms;
  std::u16string borderless;
  int32_t keyKind = 1;
  bool pcl21 = true;
  bool hybrid = true;

  bool IsPrinterSelectionQueue() override { return selection; }
  // No queue information is offered, and the classification below leaves its outputs alone. Tests
  // that need a certain print processor write its number at offset 36 of `settings` themselves.
  bool ReadQueueInfo(PrinterQueueInfo*) override { return false; }
  void ClassifyPrintProcessor(const PrinterQueueInfo&, int32_t*, int32_t*) override {}
  bool QueryDisableColorPolicy(DWORD*) override { return false; }
  DWORD DisableJobRetention() override { return 0; }
  bool HybridPathSupported() override { return hybrid; }
  bool ReadPrinterName(std::u16string* name) override {
    *name = printerName;
    return true;
  }
  // Sizes are in micrometres, the unit of the spooler's forms: 215900 x 279400 is 8.5 x 11 inches.
  // An unknown alias leaves both outputs untouched.
  bool FindCustomForm(const std::u16string& alias, LONG* w, LONG* h) override {
    auto it = forms.find(alias);
    if (it == forms.end()) return false;
    *w = it->second.first;
    *h = it->second.second;
    return true;
  }
  // The test for an empty `borderless` matters: without it a DEVMODE with an empty form name would
  // match the default and count as borderless.
  bool IsBorderlessForm(const std::u16string& name) override { return !borderless.empty() && name == borderless; }
  int32_t KeyProviderKind() override { return keyKind; }
  bool IsPcl6VersionAbove2() override { return pcl21; }
  std::u16string model;  // of the device a selection queue found
  DWORD appFlags = 0;
  // An empty model still overwrites the output but reports failure, which is how a test says that
  // no device was found.
  bool ReadDeviceModel(std::u16string* m) override {
    *m = model;
    return !model.empty();
  }
  DWORD ApplicationFlags() override { return appFlags; }
  std::map<std::u16string, std::u16string> driverFiles;  // name: full path
  bool FindDriverFile(const std::u16string& name, std::u16string* path) override {
    auto it = driverFiles.find(name);
    if (it == driverFiles.end()) return false;
    *path = it->second;
    return true;
  }
};

// Reads by byte offset through memcpy, so the offset need not be aligned. Nothing checks the
// range: four bytes from `off` must lie inside the block.
DWORD Get32(const BYTE* s, size_t off) {
  DWORD v = 0;
  std::memcpy(&v, s + off, 4);  // the test host is little-endian like the block
  return v;
}
void Set32(BYTE* s, size_t off, DWORD v) { std::memcpy(s + off, &v, 4); }

// Gives the core's table a non-null address; CoreEntriesAreKeptInHookOrder looks at the stored
// pointer and does not call it.
BOOL FakeEntry(SURFOBJ*) { return TRUE; }

class PdevTest : public ::testing::Test {
 protected:
  // Table-driven tests call this again for each row, so it has to work repeatedly. It restores the
  // settings, the DEVMODE, GDIINFO and DEVINFO, but not `source`, `env` or `pdev`; such a loop
  // clears the options and disables the PDEV on its own.
  void SetUp() override {
    settings.assign(kExpandedSettingsSize, 0);
    std::memset(&dm, 0, sizeof dm);
    dm.dmSize = sizeof dm;
    dm.dmOrientation = DMORIENT_PORTRAIT;
    dm.dmDuplex = DMDUP_SIMPLEX;
    std::memset(&gdi, 0, sizeof gdi);
    // A 600-dpi letter page with one-sixth-inch margins.
    gdi.ulAspectX = gdi.ulAspectY = 600;
    gdi.ulLogPixelsX = gdi.ulLogPixelsY = 600;
    gdi.ptlPhysOffset = {100, 100};
    // 8.5 x 11 inches at 600 dpi are 5100 x 6600 pixels; less 100 on each side that leaves the
    // 4900 x 6400 below. Most expected numbers in these tests start from these four.
    gdi.szlPhysSize = {5100, 6600};
    gdi.ulHorzRes = 4900;
    gdi.ulVertRes = 6400;
    std::memset(&devInfo, 0, sizeof devInfo);
  }
  // Frees whatever `pdev` still names, also after a failed ASSERT. A test that disables a PDEV
  // itself must then clear the pointer or overwrite it through Enable, or the object would be
  // freed twice.
  void TearDown() override {
    if (pdev) RenderDisablePDEV(pdev);
  }
  // Overwrites `pdev` without freeing the old one, so a test that enables twice first disables the
  // old PDEV or keeps its own pointer to it. Everything but the PDEV is passed from the fixture,
  // and the call writes its results into `gdi`, `devInfo`, `settings` and the DEVMODE.
  RenderPDEV* Enable(DEVMODEW* publicDm, const DRVENABLEDATA* enable = nullptr) {
    pdev = new RenderPDEV();
    return RenderEnablePDEV(pdev, &source, &env, publicDm, &gdi, &devInfo, enable, settings.data());
  }

  tovtest::TempRoot root;
  TableSource source;
  FakeEnvironment env;
  std::vector<BYTE> settings;
  DEVMODEW dm;
  GDIINFO gdi;
  DEVINFO devInfo;
  // Owned by the fixture; null means there is nothing for TearDown to free.
  RenderPDEV* pdev = nullptr;
};

TEST_F(PdevTest, CustomFormGivesWholeInchGeometry) {
  source.options["PaperSize"] = "MyLetter";
  env.forms[u"MyLetter"] = {215900, 279400};
  ASSERT_NE(Enable(&dm), nullptr);
  // The width is cut to whole inches: 8.5 becomes 8, and 8 x 600 is 4800. The height is 11 inches
  // already and stays 6600. Taking off the 100-pixel offsets on both sides gives the 4600 x 6400
  // printable pixels below.
  EXPECT_EQ(gdi.szlPhysSize.cx, 4800);
  EXPECT_EQ(gdi.szlPhysSize.cy, 6600);
  EXPECT_EQ(gdi.ptlPhysOffset.x, 100);
  EXPECT_EQ(gdi.ptlPhysOffset.y, 100);
  EXPECT_EQ(gdi.ulHorzRes, 4600u);
  EXPECT_EQ(gdi.ulVertRes, 6400u);
  // Negative sizes: micrometres of the printable area.
  EXPECT_EQ(static_cast<LONG>(gdi.ulHorzSize), -207436);
  // Both sizes are the form less 8464 micrometres: 215900 - 8464 = 207436 and 279400 - 8464 =
  // 270936. They follow the true form, not the width cut to 8 inches, whose 4600 pixels would be
  // only about 194733.
  EXPECT_EQ(static_cast<LONG>(gdi.ulVertSize), -270936);
  // The diagonal of 600 x 600, 848.5, with the fraction dropped.
  EXPECT_EQ(gdi.ulAspectXY, 848u);
  // The PDEV keeps the form in tenths of a millimetre, the unit of DEVMODE paper sizes: 215900 /
  // 100 = 2159.
  EXPECT_EQ(pdev->formWidth, 2159);
  EXPECT_EQ(pdev->formLength, 2794);
  EXPECT_EQ(pdev->printableWidth, 4600);
  EXPECT_EQ(pdev->physOffsetX, 100);
}

// A landscape page is drawn on a turned surface, but the device is told the
// form as it lies in the tray: the page's orientation turns it there, and a
// turned size would turn it twice.
TEST_F(PdevTest, CustomFormInLandscapeTurnsTheSurfaceNotTheForm) {
  source.options["PaperSize"] = "MyLetter";
  env.forms[u"MyLetter"] = {215900, 279400};
  dm.dmOrientation = DMORIENT_LANDSCAPE;
  ASSERT_NE(Enable(&dm), nullptr);
  // Only the surface is swapped, and after the cut to whole inches: the short side is still 4800,
  // not 5100, and now lies vertically.
  EXPECT_EQ(gdi.szlPhysSize.cx, 6600);
  EXPECT_EQ(gdi.szlPhysSize.cy, 4800);
  EXPECT_EQ(pdev->formWidth, 2159);
  EXPECT_EQ(pdev->formLength, 2794);
  EXPECT_EQ(pdev->orientation, DMORIENT_LANDSCAPE);
}

// Both a custom form and margin emulation are asked for, and a null DEVMODE must switch off both.
// The PDEV then takes its printable width straight from the untouched GDIINFO.
TEST_F(PdevTest, WithoutPublicDevmodeTheGeometryIsLeftAlone) {
  source.options["PaperSize"] = "MyLetter";
  source.options["JXEmulateRavelinMargins"] = "TRUE";
  env.forms[u"MyLetter"] = {215900, 279400};
  ASSERT_NE(Enable(nullptr), nullptr);
  EXPECT_EQ(gdi.szlPhysSize.cx, 5100);
  EXPECT_EQ(gdi.ptlPhysOffset.x, 100);
  EXPECT_EQ(gdi.ulHorzRes, 4900u);
  EXPECT_EQ(pdev->formWidth, 0);
  EXPECT_FALSE(pdev->emulateMargins);
  EXPECT_EQ(pdev->printableWidth, 4900);
}

TEST_F(PdevTest, SymmetricDuplexMarginsUseTheWiderSide) {
  gdi.ulHorzRes = 4800;  // right margin 200, left 100
  gdi.ptlPhysOffset.y = 150;
  // The vertical margins are equal, 6600 - 150 - 6300 = 150 at the bottom as at the top, so only
  // the horizontal pair has a wider side to choose.
  gdi.ulVertRes = 6300;
  dm.dmDuplex = DMDUP_VERTICAL;
  source.options["JXAutoDuplexScaling"] = "TRUE";
  ASSERT_NE(Enable(&dm), nullptr);
  EXPECT_EQ(pdev->duplexScaling, 1);
  EXPECT_EQ(pdev->marginX, 200);
  EXPECT_EQ(pdev->marginY, 150);
  // The wider margin counts on both sides: 5100 - 2 x 200 = 4700, which is less than the 4800 the
  // device could print. Vertically 6600 - 2 x 150 leaves the device's 6300.
  EXPECT_EQ(pdev->printableWidth, 4700);
  EXPECT_EQ(pdev->printableHeight, 6300);
  EXPECT_EQ(gdi.ptlPhysOffset.x, 100);  // not emulated: the device's offsets stay
  EXPECT_FALSE(pdev->singleSided);
}

TEST_F(PdevTest, EmulatedMarginsPrintFromThePaperEdge) {
  gdi.ulHorzRes = 4800;
  // Written in lower case here and in capitals in other tests; both spellings have to turn the
  // emulation on.
  source.options["JXEmulateRavelinMargins"] = "true";
  ASSERT_NE(Enable(&dm), nullptr);
  EXPECT_TRUE(pdev->emulateMargins);
  EXPECT_EQ(pdev->duplexScaling, 0);
  EXPECT_EQ(gdi.ptlPhysOffset.x, 0);
  EXPECT_EQ(gdi.ulHorzRes, 5100u);
  EXPECT_EQ(gdi.ulVertRes, 6600u);
  // These come from the device's own figures, right margin 5100 - 100 - 4800 = 200, and not from
  // the rewritten GDIINFO, which would give a margin of 0. Whoever reorders the enable steps must
  // keep the two apart.
  EXPECT_EQ(pdev->marginX, 200);
  EXPECT_EQ(pdev->printableWidth, 4700);
  EXPECT_TRUE(pdev->singleSided);
}

TEST_F(PdevTest, EmulatedMarginsComeFromTheHelperFileForThePaper) {
  // The model's helper file names margins per paper size in 1/1200 inch:
  // letter has 300 x 150 portrait and 240 x 120 landscape.
  const std::u16string windows = u"C:\\Helper\\margins.xml";
  const std::string local = platform::MapWindowsPath(windows).value();
  // copy_file does not create directories, so the mapped parent has to exist first.
  std::filesystem::create_directories(std::filesystem::path(local).parent_path());
  std::filesystem::copy_file(tovtest::DataFile("margins.xml"), local, std::filesystem::copy_options::overwrite_existing);
  env.driverFiles[u"margins.xml"] = windows;
  struct Case {
    const char* what;
    // Paper size in tenths of a millimetre, as the DEVMODE has it; a null `file` leaves the
    // keyword out altogether.
    SHORT width, length, orientation;
    const char* file;
    LONG x, y;
  };
  const Case cases[] = {
      {"letter portrait", 2159, 2794, DMORIENT_PORTRAIT, "margins.xml", 150, 75},
      {"letter landscape", 2159, 2794, DMORIENT_LANDSCAPE, "margins.xml", 120, 60},
      {"A4, named as the file names it", 2100, 2970, DMORIENT_PORTRAIT, "margins.xml", 50, 50},
      {"a paper the file does not list", 2000, 3000, DMORIENT_PORTRAIT, "margins.xml", 0, 0},
      {"a file that is not XML", 2159, 2794, DMORIENT_PORTRAIT, "margins.txt", 0, 0},
      {"no file", 2159, 2794, DMORIENT_PORTRAIT, nullptr, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Enable rewrites `gdi`, so each row needs the original page back before its margins can be
    // compared with 5100 x 6600.
    SetUp();
    source.options.clear();
    source.options["JXEmulateRavelinMargins"] = "TRUE";
    if (c.file) source.options["JXXMLFileUsed"] = c.file;
    dm.dmPaperWidth = c.width;
    dm.dmPaperLength = c.length;
    dm.dmOrientation = c.orientation;
    ASSERT_NE(Enable(&dm), nullptr);
    EXPECT_EQ(gdi.ptlPhysOffset.x, c.x);
    EXPECT_EQ(gdi.ptlPhysOffset.y, c.y);
    // At 600 dpi a unit of 1/1200 inch is half a pixel. For letter portrait 300 x 150 become 150 x
    // 75, and the printable area is 5100 - 300 = 4800 by 6600 - 150 = 6450. Margins of 0 leave the
    // whole page, which is what every row without a usable entry expects.
    EXPECT_EQ(gdi.ulHorzRes, static_cast<ULONG>(5100 - 2 * c.x));
    EXPECT_EQ(gdi.ulVertRes, static_cast<ULONG>(6600 - 2 * c.y));
    RenderDisablePDEV(pdev);
    pdev = nullptr;
  }
}

TEST_F(PdevTest, BorderlessPhotoFormUsesTheWholePage) {
  source.options["JXBorderLessPhoto"] = "TRUE";
  std::u16string form = u"Photo 4x6";
  // The count is in bytes and includes the terminator: (9 + 1) x 2 = 20, within the 32 characters
  // of the field.
  std::memcpy(dm.dmFormName, form.c_str(), (form.size() + 1) * sizeof(char16_t));
  env.borderless = form;
  ASSERT_NE(Enable(&dm), nullptr);
  EXPECT_EQ(gdi.ulHorzRes, 5100u);
  EXPECT_EQ(gdi.ulVertRes, 6600u);
  EXPECT_EQ(gdi.ptlPhysOffset.x, 0);
  EXPECT_EQ(gdi.ptlPhysOffset.y, 0);
}

// The first half shows bits being added while the core's own bit is kept; the second shows
// compatibility mode taking away the opaque rectangles and Bezier curves the core had offered.
// `devInfo` is set anew in between because the first call has changed it.
TEST_F(PdevTest, GraphicsCapabilities) {
  devInfo.flGraphicsCaps = GCAPS_OPAQUERECT;
  ASSERT_NE(Enable(&dm), nullptr);
  EXPECT_EQ(devInfo.flGraphicsCaps,
            static_cast<ULONG>(GCAPS_OPAQUERECT | GCAPS_BEZIERS | GCAPS_GEOMETRICWIDE | GCAPS_ALTERNATEFILL));
  RenderDisablePDEV(pdev);

  source.options["CompatibilityMode"] = "enabled";
  devInfo.flGraphicsCaps = GCAPS_OPAQUERECT | GCAPS_BEZIERS;
  ASSERT_NE(Enable(&dm), nullptr);
  EXPECT_EQ(devInfo.flGraphicsCaps, static_cast<ULONG>(GCAPS_GEOMETRICWIDE | GCAPS_ALTERNATEFILL));
}

TEST_F(PdevTest, RawSpoolingDecision) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> gpd;
    // Offset and value of the DWORDs to put into the otherwise zeroed settings block.
    std::vector<std::pair<size_t, DWORD>> fields;
    // Capability bits as the core hands them over. Where the journal bit differs from `raw`, the
    // plug-in has to change it; in the last row they agree, and it has to leave the bit alone.
    ULONG before;
    bool raw;
    // Last and with a default, so that rows may leave it out.
    DWORD appFlags = 0;  // of the application that draws the job
  };
  const std::vector<Case> cases = {
      {"GPD asks for RAW and the job allows it", {{"JXEnableRAWSpooling", "TRUE"}}, {{8768, 1}}, 0, true},
      {"GPD asks for RAW but the job does not", {{"JXEnableRAWSpooling", "TRUE"}}, {}, GCAPS_DONTJOURNAL, false},
      {"an application flagged 0x10 keeps its job journalled",
       {{"JXEnableRAWSpooling", "TRUE"}}, {{8768, 1}}, GCAPS_DONTJOURNAL, false, 0x10},
      {"an application flagged 0x100000 keeps its job journalled",
       {{"JXEnableRAWSpooling", "TRUE"}}, {{8768, 1}}, 0, false, 0x100000},
      {"other application flags leave RAW on", {{"JXEnableRAWSpooling", "TRUE"}}, {{8768, 1}}, 0, true, 0x20},
      {"pre-analysis keeps the job journalled",
       {{"JXEnableRAWSpooling", "TRUE"}, {"JXPreAnalysis", "On"}},
       {{8768, 1}},
       0,
       false},
      {"EMF spooling clears the bit", {{"EMFSpooling", "Enabled"}}, {}, GCAPS_DONTJOURNAL, false},
      {"encrypt-and-print mode 2 wins over EMF spooling", {{"EMFSpooling", "Enabled"}}, {{4188, 2}}, 0, true},
      {"stored job with encryption 4", {}, {{4180, 1}, {4184, 4}}, 0, true},
      {"stored job with encryption 3", {}, {{4180, 1}, {4184, 3}}, GCAPS_DONTJOURNAL, false},
      {"a PIN clears the bit", {}, {{3028, 1}}, GCAPS_DONTJOURNAL, false},
      {"embedded accounting clears the bit", {}, {{15112, 1}}, GCAPS_DONTJOURNAL, false},
      {"nothing decides: the core's choice stays", {}, {}, GCAPS_DONTJOURNAL, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    source.options = c.gpd;
    env.appFlags = c.appFlags;
    // Both the fields of the row before and what Enable wrote back would otherwise remain. A
    // leftover 1 at 8768 from the first row, for example, would let the second row go RAW.
    std::fill(settings.begin(), settings.end(), 0);
    for (auto [off, v] : c.fields) Set32(settings.data(), off, v);
    devInfo.flGraphicsCaps = c.before;
    ASSERT_NE(Enable(&dm), nullptr);
    EXPECT_EQ((devInfo.flGraphicsCaps & GCAPS_DONTJOURNAL) != 0, c.raw);
    RenderDisablePDEV(pdev);
    pdev = nullptr;
  }
}

// Two enables with the same GPD and a different processor. The switch itself is on in both; only
// the second, with 3 at offset 36, gets the suppressed first pass and the store for its commands.
TEST_F(PdevTest, PreAnalysisPreparesTwoPassesOnlyOnTheDriversOwnProcessor) {
  source.options["JXPreAnalysis"] = "On";
  ASSERT_NE(Enable(&dm), nullptr);
  EXPECT_TRUE(pdev->preAnalysis);
  // The print processor plays each page once: no pass may be suppressed.
  EXPECT_FALSE(pdev->suppressOutput);
  EXPECT_EQ(pdev->commandStore, nullptr);
  EXPECT_EQ(pdev->jobDataType, 0u);
  RenderDisablePDEV(pdev);

  // The processor number of the driver's own print processor. The block still holds the rest from
  // the first enable.
  Set32(settings.data(), 36, 3);
  ASSERT_NE(Enable(&dm), nullptr);
  EXPECT_TRUE(pdev->suppressOutput);
  EXPECT_NE(pdev->commandStore, nullptr);
  // Whether the job is a journal is the job's to say at StartDoc: a RAW job
  // is never played twice.
  EXPECT_EQ(pdev->jobDataType, 0u);
}

// Covers the decision on its own, without a PDEV. The switch comes first: off stays off even for a
// journal on route 3. With it on, two passes need route 3 and a data type other than 2, so the
// unknown type 0 still prepares for two; everything else gets one pass.
TEST(PreAnalysisDecision, OnlyAJournalOnTheDriversOwnProcessorIsPlayedTwice) {
  struct Case {
    bool on;
    DWORD route, dataType;
    PreAnalysisPasses passes;
  };
  const Case cases[] = {
      {false, 3, 1, PreAnalysisPasses::Off},      {true, 3, 1, PreAnalysisPasses::TwoPasses},
      {true, 3, 0, PreAnalysisPasses::TwoPasses},  // not yet known: enable-time
      {true, 3, 2, PreAnalysisPasses::OnePass},   {true, 2, 1, PreAnalysisPasses::OnePass},
      {true, 1, 0, PreAnalysisPasses::OnePass},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DecidePreAnalysis(c.on, c.route, c.dataType), c.passes) << c.on << " " << c.route << " " << c.dataType;
}

// A printer-selection queue prints to the model it found: the manual-duplex
// settings and the second-pass instructions are that model's, from the
// helper XML, not the description's; a model the file gives no manual duplex
// cannot print two-sided by hand.
TEST_F(PdevTest, ASelectionQueueTakesItsModelsManualDuplexFromTheHelperFile) {
  const std::u16string windows = u"C:\\Helper\\manual_duplex_helper.xml";
  const std::string local = platform::MapWindowsPath(windows).value();
  std::filesystem::create_directories(std::filesystem::path(local).parent_path());
  std::filesystem::copy_file(tovtest::DataFile("manual_duplex_helper.xml"), local,
                             std::filesystem::copy_options::overwrite_existing);
  env.driverFiles[u"manual_duplex_helper.xml"] = windows;
  struct Case {
    const char* what;
    const char16_t* model;
    const char* file;
    // Expected PDEV values. 0, 0, 1, 0 is the result when the file contributes nothing, as the
    // last three rows show.
    DWORD map, modal, order, rotate;
    LONG firstRow;      // instruction row 1, face down without rotation
    DWORD manualDuplex;  // the settings' switch afterwards
  };
  const Case cases[] = {
      {"a model with every item", u"TOV Office 4000", "manual_duplex_helper.xml", 1, 1, 0, 1, 11, 1},
      {"a model with the page order only", u"TOV Card 100", "manual_duplex_helper.xml", 0, 0, 1, 1, 0, 1},
      {"a model the file gives no manual duplex", u"TOV Other", "manual_duplex_helper.xml", 0, 0, 1, 0, 0, 0},
      {"a helper file that is missing", u"TOV Office 4000", "missing.xml", 0, 0, 1, 0, 0, 1},
      {"no model found", u"", "manual_duplex_helper.xml", 0, 0, 1, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Brings back the zeroed settings, so that the row which clears the manual-duplex switch does
    // not affect the next one.
    SetUp();
    env.selection = true;
    env.model = c.model;
    // The description's own keys say otherwise: they are not the model's.
    source.options = {{"JXXMLFileUsed", c.file},
                      {"JXMapManualFeedToTray1", "FALSE"},
                      {"JXManualDuplexDialogModel", "Modeless"},
                      {"JXManualDuplexPageOrder", "EvenPagesFirst"}};
    // Two places hold the switch, and both must end up with the same value.
    Set32(settings.data(), 2992, 1);
    Set32(settings.data(), 3012, 1);
    ASSERT_NE(Enable(&dm), nullptr);
    EXPECT_EQ(pdev->mapManualFeedToTray1, c.map);
    EXPECT_EQ(pdev->manualDuplexModal, c.modal);
    EXPECT_EQ(pdev->manualDuplexOrder, c.order);
    EXPECT_EQ(pdev->manualDuplexRotate, c.rotate);
    EXPECT_EQ(pdev->manualDuplexInstructions.table[0][0][1], c.firstRow);
    // Switched off only when the file was read and gives the model no manual duplex. With the file
    // missing or no model found nothing is known about the device, and the user's setting stays at
    // 1.
    EXPECT_EQ(Get32(settings.data(), 2992), c.manualDuplex);
    EXPECT_EQ(Get32(settings.data(), 3012), c.manualDuplex);
    RenderDisablePDEV(pdev);
    pdev = nullptr;
  }
}

// With 1 at offset 184 the depth drops from 24 to 8 bits and 65536 colours become 65535. With 0
// there the depth stays at 24 and a count of 2 is raised to 256.
TEST_F(PdevTest, ColorDepthFromTheCapabilityFlags) {
  Set32(settings.data(), 8760, 0x80000 | 0x1000);
  Set32(settings.data(), 184, 1);
  gdi.cBitsPixel = 24;
  gdi.ulNumColors = 65536;
  ASSERT_NE(Enable(&dm), nullptr);
  EXPECT_EQ(gdi.cBitsPixel, 8u);
  EXPECT_EQ(gdi.ulNumColors, 65535u);
  RenderDisablePDEV(pdev);

  gdi.ulNumColors = 2;
  Set32(settings.data(), 184, 0);
  // The first enable left 8 here; without the reset the second could not show that the depth is
  // kept.
  gdi.cBitsPixel = 24;
  ASSERT_NE(Enable(&dm), nullptr);
  EXPECT_EQ(gdi.cBitsPixel, 24u);
  EXPECT_EQ(gdi.ulNumColors, 256u);
}

TEST_F(PdevTest, DecisionsReadFromTheGpd) {
  source.options = {
      {"ProductClass", "dedev"},
      {"Stapling", "FoldAndStitch_SH"},
      {"JXPDLType", "PDL_PCL6"},
      {"JXPCL6PassThrough", "x"},
      {"ActualCustomRange", "76_312"},
      {"JPEGEnable", "Best"},
      {"DeviceIsReplex", "INSTALLED"},
      {"JXManualDuplexPageOrder", "OddPagesFirst"},
      {"JXOrientRotate180", "TRUE"},
      {"JXColorMode", "MONOCHROME_MODE"},
      {"AlternateLetterHead", "TRUE"},
      {"DuplexUnit", "INSTALLED"},
  };
  Set32(settings.data(), 2976, 1);  // booklet
  Set32(settings.data(), 36, 3);    // the driver's own print processor
  ASSERT_NE(Enable(&dm), nullptr);
  EXPECT_EQ(pdev->signature, kRenderPdevSignature);
  EXPECT_EQ(pdev->productClass, 1);
  // The block held 0 before, so the value was written into the caller's settings, not just into
  // the PDEV.
  EXPECT_EQ(Get32(settings.data(), 20), 2u);  // PDL type read from the GPD and kept
  EXPECT_TRUE(pdev->foldAndStitch);
  EXPECT_TRUE(pdev->pclXlPassThrough);
  // The range is one string split at the underscore: "76_312" gives 76 and 312.
  EXPECT_EQ(pdev->customRangeMin, 76);
  EXPECT_EQ(pdev->customRangeMax, 312);
  EXPECT_EQ(pdev->jpegMode, 2u);
  EXPECT_TRUE(pdev->isReplex);
  EXPECT_EQ(pdev->manualDuplexOrder, 0u);
  EXPECT_FALSE(pdev->manualDuplexRotate);  // absent key, rotation by 180 exists
  EXPECT_EQ(pdev->colorMode, 2u);
  EXPECT_TRUE(pdev->alternateLetterhead);
  // The environment's answer on the hybrid path, stored in the settings block.
  EXPECT_EQ(Get32(settings.data(), 15096), 1u);
  EXPECT_EQ(pdev->keyProviderKind, 1);
  EXPECT_EQ(pdev->resolution, 600u);
  ASSERT_NE(pdev->renderCommon, nullptr);
  // `huelight` is declared as the base class; the cast proves that the PCL6 type chose the PCL6
  // writer, which in turn took its version from the environment.
  auto* writer = dynamic_cast<CHuelightPCL6*>(pdev->huelight);
  ASSERT_NE(writer, nullptr);
  EXPECT_TRUE(writer->IsPcl21());
  // The copy is taken after the settings steps and is what `settings` names.
  EXPECT_EQ(pdev->settings, pdev->settingsCopy);
  EXPECT_EQ(std::memcmp(pdev->settingsCopy, settings.data(), kExpandedSettingsSize), 0);
  // The device name is the queue's, cut to 31 characters.
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(dm.dmDeviceName)),
            env.printerName.substr(0, 31));
}

// Each half lacks one condition: first the driver's processor, then the duplex unit.
// DecisionsReadFromTheGpd has both and gets the letterhead.
TEST_F(PdevTest, AlternateLetterheadNeedsTheDriversProcessor) {
  source.options = {{"AlternateLetterHead", "TRUE"}, {"DuplexUnit", "INSTALLED"}};
  ASSERT_NE(Enable(&dm), nullptr);
  EXPECT_FALSE(pdev->alternateLetterhead);
  RenderDisablePDEV(pdev);

  Set32(settings.data(), 36, 3);
  source.options["DuplexUnit"] = "NOTINSTALLED";
  ASSERT_NE(Enable(&dm), nullptr);
  EXPECT_FALSE(pdev->alternateLetterhead);
}

// The core's table is matched by function index, not by position. DrvEnablePDEV is in the table
// but belongs to no hook slot, so it must not turn up anywhere.
TEST_F(PdevTest, CoreEntriesAreKeptInHookOrder) {
  DRVFN core[] = {
      {INDEX_DrvEnablePDEV, reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(&FakeEntry))},
      {INDEX_DrvStartPage, reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(&FakeEntry))},
      {INDEX_DrvRealizeBrush, reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(&FakeEntry))},
  };
  // The count must match the array above, since the receiver has no other way to find its end.
  DRVENABLEDATA enable{PRINTER_OEMINTF_VERSION, 3, core};
  ASSERT_NE(Enable(&dm, &enable), nullptr);
  // Walks every slot, so that an entry the core does not offer is seen to be null and not left
  // undefined.
  for (int i = 0; i < kRenderHookCount; ++i) {
    SCOPED_TRACE(i);
    const bool offered = i == kHookStartPage || i == kHookRealizeBrush;
    EXPECT_EQ(pdev->unidrvEntry[i] != nullptr, offered);
  }
}

TEST_F(PdevTest, ResetMovesTheJobStateAndSwapsTheWriters) {
  ASSERT_NE(Enable(&dm), nullptr);
  RenderPDEV* oldPdev = pdev;
  oldPdev->pageCount = 7;
  oldPdev->jobId = 42;
  oldPdev->copyCount = 3;
  oldPdev->wmSheetState[5] = 9;
  oldPdev->subPages[2].inUse = 1;
  oldPdev->manualDuplex = 1;
  oldPdev->preAnalysis = TRUE;
  // Seven characters with the terminator, two bytes each.
  std::memcpy(oldPdev->documentName, u"Report", 14);
  Set32(oldPdev->settings, 4184, 2);
  Set32(oldPdev->settings, 4188, 1);
  Set32(oldPdev->settings, 4192, 0xFFFFFFFF);
  CHuelight* oldWriter = oldPdev->huelight;

  source.options["JXColorMode"] = "COLOR_MODE";
  // The old PDEV has its own copy of the settings, so this clears only the input of the new one.
  // Whatever the new PDEV later holds at 4184 to 4192 must then have come from the reset.
  std::fill(settings.begin(), settings.end(), 0);
  // From here on the old PDEV is freed by hand at the end of the test, and TearDown takes care of
  // the new one.
  pdev = nullptr;
  RenderPDEV* newPdev = Enable(&dm);
  ASSERT_NE(newPdev, nullptr);
  CHuelight* newWriter = newPdev->huelight;

  RenderResetPDEV(oldPdev, newPdev);
  EXPECT_EQ(newPdev->pageCount, 7u);
  EXPECT_EQ(newPdev->jobId, 42u);
  EXPECT_EQ(newPdev->copyCount, 3u);
  EXPECT_EQ(newPdev->wmSheetState[5], 9u);
  EXPECT_EQ(newPdev->subPages[2].inUse, 1);
  EXPECT_EQ(newPdev->manualDuplex, 1);
  EXPECT_TRUE(newPdev->preAnalysis);
  EXPECT_EQ(std::u16string(newPdev->documentName), u"Report");
  EXPECT_EQ(Get32(newPdev->settings, 4184), 2u);
  EXPECT_EQ(Get32(newPdev->settings, 4188), 1u);
  EXPECT_EQ(Get32(newPdev->settings, 4192), 0xFFFFFFFFu);
  // Exchanged, not copied: the running job goes on with the writer that knows its state, and the
  // old PDEV takes the unused one with it when it is disabled.
  EXPECT_EQ(newPdev->huelight, oldWriter);
  EXPECT_EQ(oldPdev->huelight, newWriter);
  // Each writer is freed once (the sanitizer reports a double free).
  RenderDisablePDEV(oldPdev);
}

// Writes one piece before the reset and one after it, then reads the file back. The order of calls
// is the point: the old PDEV is disabled while the capture is still in use.
TEST_F(PdevTest, CaptureFollowsTheJobAcrossAReset) {
  ASSERT_NE(Enable(&dm), nullptr);
  RenderPDEV* oldPdev = pdev;
  char temp[MAX_PATH] = {};
  ASSERT_GT(GetTempPathA(MAX_PATH, temp), 0u);
  const std::string path = std::string(temp) + "JX_reset.tmp";
  // Strictly less, because the terminator is copied too.
  ASSERT_LT(path.size(), sizeof oldPdev->capturePath);
  std::memcpy(oldPdev->capturePath, path.c_str(), path.size() + 1);
  oldPdev->captureEnabled = TRUE;
  EXPECT_EQ(AppendCapture(oldPdev, "page 1;", 7), 7u);

  pdev = nullptr;
  RenderPDEV* newPdev = Enable(&dm);
  ASSERT_NE(newPdev, nullptr);
  RenderResetPDEV(oldPdev, newPdev);
  RenderDisablePDEV(oldPdev);  // the file is the new PDEV's now and stays open
  EXPECT_TRUE(newPdev->captureEnabled);
  EXPECT_EQ(AppendCapture(newPdev, "page 2;", 7), 7u);
  // Closed before it is opened again for reading, so that both pieces are in the file.
  CloseCapture(newPdev);

  std::u16string wide(path.begin(), path.end());
  FILE* file = _wfopen(wide.c_str(), u"rb");
  ASSERT_NE(file, nullptr);
  char back[32] = {};
  const size_t got = std::fread(back, 1, sizeof back, file);
  std::fclose(file);
  EXPECT_EQ(std::string(back, got), "page 1;page 2;");
  _wremove(wide.c_str());
}

// Enable is what writes the signature, so a PDEV that was merely constructed has none. Its page
// count of 5 must not reach the real PDEV, and freeing it would release stack memory.
TEST_F(PdevTest, ResetAndDisableIgnoreAPdevWithoutSignature) {
  RenderPDEV stranger;
  stranger.pageCount = 5;
  ASSERT_NE(Enable(&dm), nullptr);
  RenderResetPDEV(&stranger, pdev);
  EXPECT_EQ(pdev->pageCount, 0u);
  RenderDisablePDEV(&stranger);  // not ours: not freed (it lives on the stack)
}

}  // namespace

}  // namespace plugin_pdev_test
