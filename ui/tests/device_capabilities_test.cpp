// What applications learn of a queue through DeviceCapabilitiesW once the
// UI plug-in has its say, in an application's process and in one whose image
// is the spooler's; the colour profile; and the job-capability texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fake_core_helper.h"
#include "foundation/paper_utility.h"
#include "platform/despooler.h"
#include "platform/text.h"
#include "queue_fixture.h"
#include "settings/coreui/capability_tables.h"
#include "ui/core/jx_print_ui.h"
#include "ui/core/queue_init.h"
#include "win32/printer_interface.h"
#include "win32/windows.h"

namespace {

using tovuitest::SetDword;
using tovuitest::SetMultiString;
using tovuitest::SetText;

class DeviceCaps : public tovtest::UiQueueTest {
 protected:
  tovtest::QueueSetup Setup() const override {
    return tovtest::QueueSetup().User(tovtest::kAdminUser).Package(tovuitest::QueuePackage());
  }
  int Ask(WORD capability, void* output = nullptr) {
    return DeviceCapabilitiesW(queue_.name().c_str(), u"FILE:", capability, static_cast<LPWSTR>(output), nullptr);
  }
  // The core's own answer: the plug-in leaves the bins alone while the
  // tables are rewritten.
  template <class T>
  std::vector<T> CoreList(WORD capability, size_t unit) {
    SetDword(printer_, u"CombinedMediaFilteredState", 0);
    const int n = Ask(capability);
    std::vector<T> out(size_t(n > 0 ? n : 0) * unit);
    if (n > 0) Ask(capability, out.data());
    SetDword(printer_, u"CombinedMediaFilteredState", 1);
    return out;
  }
  static std::u16string Name(const std::vector<char16_t>& names, size_t i, size_t chars) {
    return std::u16string(names.data() + i * chars);
  }
};

TEST_F(DeviceCaps, Extents) {
  struct Case {
    DWORD length, width;
    WORD capability;
    int answer;
  } cases[] = {
      {12700, 7620, DC_MINEXTENT, (127 << 16) | 76},
      {5000000, 7620, DC_MAXEXTENT, (0x7FFF << 16) | 76},
      {99, 5000000, DC_MAXEXTENT, 0x7FFF},
  };
  for (const Case& c : cases) {
    const bool min = c.capability == DC_MINEXTENT;
    SetDword(printer_, min ? u"JXCustomMinLength" : u"JXCustomMaxLength", c.length);
    SetDword(printer_, min ? u"JXCustomMinWidth" : u"JXCustomMaxWidth", c.width);
    EXPECT_EQ(Ask(c.capability), c.answer) << c.length << " x " << c.width;
  }
  // A missing value counts as 0; with neither written, the core's own
  // extent stands (this queue's papers give it none).
  DeletePrinterDataW(printer_, u"JXCustomMinLength");
  EXPECT_EQ(Ask(DC_MINEXTENT), 76);
  DeletePrinterDataW(printer_, u"JXCustomMinWidth");
  EXPECT_EQ(Ask(DC_MINEXTENT), 0);
}

TEST_F(DeviceCaps, StapleRateAndColour) {
  // The queue's own flag (the feature engine wrote it) is taken away first:
  // without it the core answers.
  DeletePrinterDataW(printer_, u"printStaplingSupported");
  const int coreStaple = Ask(DC_STAPLE);
  struct Case {
    const char16_t* name;
    DWORD value;
    WORD capability;
    bool quessa;
    int answer;
  } cases[] = {
      {u"printStaplingSupported", 1, DC_STAPLE, false, 1},
      {u"printStaplingSupported", 5, DC_STAPLE, false, 0},
      {u"printRate", 30, DC_PRINTRATE, true, 30},
      {u"printPagesPerMinute", 42, DC_PRINTRATEPPM, true, 42},
  };
  for (const Case& c : cases) {
    SetDword(printer_, u"QuessaPrinter", c.quessa ? 1 : 0);
    SetDword(printer_, c.name, c.value);
    EXPECT_EQ(Ask(c.capability), c.answer) << platform::ToUtf8(c.name) << " " << c.value;
  }
  // A rate is a printer-selection queue's only.
  SetDword(printer_, u"QuessaPrinter", 0);
  EXPECT_NE(Ask(DC_PRINTRATE), 30);
  DeletePrinterDataW(printer_, u"printStaplingSupported");
  EXPECT_EQ(Ask(DC_STAPLE), coreStaple);
  // One byte, as the feature engine writes it.
  for (BYTE staple : {BYTE(1), BYTE(0)}) {
    ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(u"printStaplingSupported"), REG_BINARY, &staple, 1),
              DWORD(ERROR_SUCCESS));
    EXPECT_EQ(Ask(DC_STAPLE), int(staple)) << "one byte " << int(staple);
  }
  DeletePrinterDataW(printer_, u"printStaplingSupported");
  // A hybrid-path queue printing black and white is no colour device.
  ASSERT_EQ(Ask(DC_COLORDEVICE), 1);
  SetText(printer_, u"HybridPathSupported", u"1");
  EXPECT_EQ(Ask(DC_COLORDEVICE), 0);
}

TEST_F(DeviceCaps, ResolutionsAsQualityLevelsOutsideTheSpooler) {
  std::vector<LONG> core = CoreList<LONG>(DC_ENUMRESOLUTIONS, 2);
  ASSERT_EQ(core, (std::vector<LONG>{300, 300, 600, 600, 1200, 1200}));
  SetDword(printer_, u"ReportPQToApplication", 1);
  std::vector<LONG> pairs(6, 0);
  EXPECT_EQ(Ask(DC_ENUMRESOLUTIONS, pairs.data()), 3);
  EXPECT_EQ(pairs, (std::vector<LONG>{-4, -4, -3, -3, -2, -2}));

  char16_t image[520] = {};
  GetModuleFileNameW(nullptr, image, 519);
  platform::SetMainImagePath(platform::kSpoolerImagePath);
  EXPECT_EQ(Ask(DC_ENUMRESOLUTIONS, pairs.data()), -1);
  platform::SetMainImagePath(image);
  EXPECT_EQ(Ask(DC_ENUMRESOLUTIONS, pairs.data()), 3);

  // A printer-selection queue lists its device's resolutions.
  DeletePrinterDataW(printer_, u"ReportPQToApplication");
  SetDword(printer_, u"QuessaPrinter", 1);
  SetText(printer_, u"JXResolution", u"600,1200");
  EXPECT_EQ(Ask(DC_ENUMRESOLUTIONS, pairs.data()), 2);
  EXPECT_EQ(std::vector<LONG>(pairs.begin(), pairs.begin() + 4), (std::vector<LONG>{600, 600, 1200, 1200}));
}

TEST(SpoolerImage, TheLastComponentOfTheModuleName) {
  EXPECT_TRUE(IsSpoolerImageName(u"C:\\Windows\\System32\\spoolsv.exe"));
  EXPECT_TRUE(IsSpoolerImageName(u"C:\\Windows\\System32\\PrintIsolationHost.exe"));
  EXPECT_TRUE(IsSpoolerImageName(u"x,spoolsv.exe"));
  EXPECT_FALSE(IsSpoolerImageName(u"C:\\Windows\\System32\\SPOOLSV.EXE"));  // exact comparison
  EXPECT_FALSE(IsSpoolerImageName(u"C:\\Apps\\notspoolsv.exe"));
}

TEST_F(DeviceCaps, BinsWithTheQueuesMediaAsExtraBins) {
  const std::vector<WORD> coreBins = CoreList<WORD>(DC_BINS, 1);
  const std::vector<char16_t> coreNames = CoreList<char16_t>(DC_BINNAMES, 24);
  const std::vector<DWORD> media = CoreList<DWORD>(DC_MEDIATYPES, 1);
  ASSERT_EQ(coreBins.size(), 3u);
  ASSERT_EQ(media.size(), 2u);
  // The description file combines media types and bins; the device's trays.
  ASSERT_TRUE(SetMultiString(printer_, u"JXMInputSlotHCIMap", {u"Tray 1", u"Tray 2", u"Envelope Feeder"}));
  const int count = Ask(DC_BINS);
  ASSERT_EQ(count, 5);
  EXPECT_EQ(Ask(DC_BINNAMES), 5);
  std::vector<WORD> bins(size_t(count), 0);
  EXPECT_EQ(Ask(DC_BINS, bins.data()), 5);
  EXPECT_EQ(bins, (std::vector<WORD>{coreBins[0], coreBins[1], coreBins[2], WORD(media[0] + 1000),
                                     WORD(media[1] + 1000)}));
  std::vector<char16_t> names(size_t(count) * 24, 0);
  EXPECT_EQ(Ask(DC_BINNAMES, names.data()), 5);
  EXPECT_EQ(Name(names, 0, 24), u" " + Name(coreNames, 0, 24));
  EXPECT_EQ(Name(names, 1, 24), u" Tray 1");
  EXPECT_EQ(Name(names, 2, 24), u" Tray 2");
  EXPECT_EQ(Name(names, 3, 24), u"Plain");
  EXPECT_EQ(Name(names, 4, 24), u"Glossy");

  // While the tables are rewritten, or the installation runs, the core's
  // answer stands.
  SetDword(printer_, u"CombinedMediaFilteredState", 0);
  EXPECT_EQ(Ask(DC_BINS), 3);
  SetDword(printer_, u"CombinedMediaFilteredState", 1);
  SetDword(printer_, u"InstallationComplete", 1);
  std::vector<char16_t> during(24 * 3, 0);
  EXPECT_EQ(Ask(DC_BINNAMES, during.data()), 3);
  EXPECT_EQ(during, coreNames);
  SetDword(printer_, u"InstallationComplete", 0);
  // Without combining, the bins are the trays alone.
  SetDword(printer_, u"CombinedMediaStatus", 0);
  EXPECT_EQ(Ask(DC_BINS), 3);
  // Without the device's tray names the core's names stand.
  DeletePrinterDataW(printer_, u"JXMInputSlotHCIMap");
  std::vector<char16_t> plain(24 * 3, 0);
  EXPECT_EQ(Ask(DC_BINNAMES, plain.data()), 3);
  EXPECT_EQ(plain, coreNames);
}

// The tray-form table lists automatic selection first, as the core's first
// entry does: each tray is offered once, numbers and names alike.
TEST_F(DeviceCaps, TheTrayFormTableOffersEachTrayOnce) {
  const std::vector<WORD> coreBins = CoreList<WORD>(DC_BINS, 1);
  const std::vector<char16_t> coreNames = CoreList<char16_t>(DC_BINNAMES, 24);
  ASSERT_EQ(coreBins.size(), 3u);
  SetDword(printer_, u"CombinedMediaStatus", 0);
  DeletePrinterDataW(printer_, u"JXMInputSlotHCIMap");
  std::vector<CapabilityTableRecord> trays;
  std::vector<BYTE> table;
  for (size_t i = 0; i < 3; ++i) {
    const std::u16string name = Name(coreNames, i, 24);
    trays.push_back({name, coreBins[i]});
    for (const std::u16string& text : {name, std::u16string(u"A4")}) {
      for (char16_t c : text) table.insert(table.end(), {BYTE(c & 0xFF), BYTE(c >> 8)});
      table.insert(table.end(), {0, 0});
    }
    table.insert(table.end(), {1, 0, 0, 0});
  }
  const std::vector<BYTE> trayTable = EncodeCapabilityTable(kTrayTableLayout, trays);
  ASSERT_EQ(SetPrinterDataW(printer_, kTrayTableLayout.dataValue, REG_BINARY, const_cast<BYTE*>(trayTable.data()),
                            DWORD(trayTable.size())),
            DWORD(ERROR_SUCCESS));
  SetDword(printer_, kTrayTableLayout.countValue, 3);
  ASSERT_EQ(SetPrinterDataW(printer_, u"TrayFormTable", REG_BINARY, table.data(), DWORD(table.size())),
            DWORD(ERROR_SUCCESS));
  ASSERT_EQ(Ask(DC_BINS), 3);
  std::vector<WORD> bins(3, 0);
  EXPECT_EQ(Ask(DC_BINS, bins.data()), 3);
  EXPECT_EQ(bins, coreBins);
  std::vector<char16_t> names(3 * 24, 0);
  EXPECT_EQ(Ask(DC_BINNAMES, names.data()), 3);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(Name(names, i, 24), u" " + Name(coreNames, i, 24)) << i;
}

TEST_F(DeviceCaps, UserMediaFillTheBlankMediaNames) {
  SetMultiString(printer_, u"UserDefinedMedia", {u"Letterhead"});
  CJXPrintUI ui;
  std::vector<char16_t> names(64 * 3, 0);
  names[0] = u' ';
  names[64] = u'x';  // a one-character placeholder
  std::memcpy(names.data() + 128, u"Plain", 10);
  ASSERT_TRUE(ui.FillUserMediaTypeNames(printer_, 3, names.data()));
  ASSERT_TRUE(ui.BlankPlaceholderMediaNames(3, names.data()));
  EXPECT_EQ(Name(names, 0, 64), u"Letterhead");
  EXPECT_EQ(Name(names, 1, 64), u"");
  EXPECT_EQ(Name(names, 2, 64), u"Plain");
}

// A media table of blank slots only: the bins offer the user's own media,
// numbered from the slots. A name without a slot has no bin number, so it
// is offered neither among the names nor among the numbers: both answers
// hold the same entries, whatever the counts of names and slots.
TEST_F(DeviceCaps, UserMediaBinsAreNumberedFromTheirSlots) {
  struct Case {
    const char* what;
    std::vector<std::u16string> names;
    std::vector<WORD> numbers;
  };
  const Case cases[] = {
      {"more names than slots", {u"Letterhead", u"Recycled", u"A very long user media name of thirty"}, {1005, 1006}},
      {"as many names as slots", {u"Letterhead", u"Recycled"}, {1005, 1006}},
      {"fewer names than slots", {u"Letterhead"}, {1005}},
  };
  const std::vector<BYTE> table = EncodeCapabilityTable(kMediaTypeTableLayout, {{u" ", 5}, {u" ", 6}});
  ASSERT_EQ(SetPrinterDataW(printer_, u"JXMEDIAINFOREGDATA", REG_BINARY, const_cast<BYTE*>(table.data()),
                            DWORD(table.size())),
            DWORD(ERROR_SUCCESS));
  SetDword(printer_, u"JXMediaCount", 2);
  SetDword(printer_, u"CombinedMediaStatus", 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetMultiString(printer_, u"UserDefinedMedia", c.names);
    CJXPrintUI ui;
    std::vector<WORD> numbers(8, 0xEEEE);
    DWORD numberCount = 0, nameCount = 0, counted = 0;
    ASSERT_TRUE(ui.GetCombinedMediaBinNumbers(printer_, numbers.data(), 1, &numberCount));
    std::vector<WORD> expected{0xEEEE};
    expected.insert(expected.end(), c.numbers.begin(), c.numbers.end());
    expected.push_back(0xEEEE);
    EXPECT_EQ(std::vector<WORD>(numbers.begin(), numbers.begin() + expected.size()), expected);
    std::vector<char16_t> names(24 * 4, 0);
    ASSERT_TRUE(ui.GetCombinedMediaBinNames(printer_, names.data(), 0, &nameCount));
    ASSERT_TRUE(ui.CountCombinedMediaEntries(printer_, &counted));
    EXPECT_EQ(numberCount, c.numbers.size());
    EXPECT_EQ(nameCount, numberCount);
    EXPECT_EQ(counted, numberCount);
    for (size_t i = 0; i < c.numbers.size(); ++i) EXPECT_EQ(Name(names, i, 24), c.names[i]);
    EXPECT_EQ(Name(names, c.numbers.size(), 24), u"");
  }
  // A name is cut to 23 characters among the bin names.
  SetMultiString(printer_, u"UserDefinedMedia", {u"A very long user media name of thirty", u"Recycled"});
  CJXPrintUI ui;
  std::vector<char16_t> names(24 * 4, 0);
  DWORD count = 0;
  ASSERT_TRUE(ui.GetCombinedMediaBinNames(printer_, names.data(), 0, &count));
  EXPECT_EQ(Name(names, 0, 24), u"A very long user media ");
}

TEST(ColorProfile, KeywordDecoding) {
  struct Case {
    const char16_t* keyword;
    const char16_t* name;
  } cases[] = {
      {u"Vivid_0Photo_1icm", u"Vivid Photo.icm"},
      {u"A_9B", u"A"},
      {u"Note_", u"Note_"},
      {u"a_2b_3c_4_5d__e", u"a-b(c)+d_e"},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeProfileKeyword(c.keyword), c.name) << platform::ToUtf8(c.keyword);
  EXPECT_EQ(DecodeProfileKeyword(std::u16string(300, u'x')).size(), 254u);
  EXPECT_EQ(DefaultProfileForColorSpace(u"adobergb"), u"AdobeRGB1998.icc");
  EXPECT_EQ(DefaultProfileForColorSpace(u"PrinterEmulation"), u"sRGB Color Space Profile.icm");
  EXPECT_EQ(DefaultProfileForColorSpace(u"ICM"), u"");
}

// The profile query over a sheet's context: a helper XML among the driver's
// files and the helper's answers.
class ColorProfileQuery : public tovtest::UiQueueTest {
 protected:
  tovtest::QueueSetup Setup() const override {
    return tovtest::QueueSetup().User(tovtest::kAdminUser).Package(
        tovuitest::QueuePackage({u"quickset.xml"}, {"quickset.xml"}));
  }
};

TEST_F(ColorProfileQuery, AShortBufferLearnsTheSizeItNeeds) {
  tovuitest::Options helper;
  helper.printer = printer_;
  helper.options = {{u"JXInputColorSpace", u"ICM"}, {u"JXICCProfileName", u"Office_1icm"},
                    {u"JXXMLFileUsed", u"quickset.xml"}};
  CJXPrintUI ui;
  OEMCUIPPARAM param{};
  ui.treeView().SetCommonUIParam(&param);
  ui.treeView().SetCoreHelper(&helper);
  OEMUIPROCS procs{};
  OEMUIOBJ object{sizeof(OEMUIOBJ), &procs};
  DEVMODEW devmode{};
  BYTE area[16] = {};
  char16_t profile[2] = {};
  ULONG size = sizeof profile;
  FLONG flags = 0;
  SetLastError(0);
  EXPECT_EQ(ui.QueryColorProfile(printer_, &object, &devmode, area, QCP_DEVICEPROFILE, profile, &size, &flags), E_FAIL);
  EXPECT_EQ(size, 22u);  // "Office.icm" and its terminator
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  std::vector<char16_t> room(11, 0);
  size = 22;
  EXPECT_EQ(ui.QueryColorProfile(printer_, &object, &devmode, area, QCP_DEVICEPROFILE, room.data(), &size, &flags),
            S_OK);
  EXPECT_EQ(std::u16string(room.data()), u"Office.icm");
  EXPECT_EQ(flags, FLONG(QCP_PROFILEDISK));
  // Another query mode, or no helper XML answer, fails without a size.
  EXPECT_EQ(ui.QueryColorProfile(printer_, &object, &devmode, area, 1, room.data(), &size, &flags), E_FAIL);
  helper.options[u"JXInputColorSpace"] = u"AdobeRGB";
  size = 4;
  EXPECT_EQ(ui.QueryColorProfile(printer_, &object, &devmode, area, QCP_DEVICEPROFILE, room.data(), &size, &flags),
            E_FAIL);
  EXPECT_EQ(size, 34u);  // "AdobeRGB1998.icc"
  ui.treeView().SetCoreHelper(nullptr);
  ui.treeView().SetCommonUIParam(nullptr);
}

TEST(PostScriptSettings, TheCustomPageTextAndTheLanguageLevel) {
  EXPECT_EQ(CustomPageSizeText(210000, 297000), u"596 842 12 12 ShortEdge");  // A4
  EXPECT_EQ(CustomPageSizeText(215900, 279400), u"612 792 12 12 ShortEdge");  // Letter
  EXPECT_EQ(CustomPageSizeText(1, 25400), u"1 72 12 12 ShortEdge");
  struct Case {
    const char16_t* text;
    int level;
  } cases[] = {{u"PostScript 3", 3}, {u"PostScript  3.0", 3}, {u"PostScript 2", 0}, {u"3", 3}, {u"", 0}};
  for (const Case& c : cases) EXPECT_EQ(PostScriptLevelFromPdlText(c.text), c.level) << platform::ToUtf8(c.text);
}

TEST(CapabilityLists, KeywordsAndNamesWithoutTheCustomSize) {
  EXPECT_EQ(BuildCapabilityList({u"LETTER", u"A4", u"CustomSize"}, {u"Letter", u"A4", u"Custom"}, true),
            u"LETTER|Letter;A4|A4;");
  EXPECT_EQ(BuildCapabilityList({u"CUSTOMSIZE"}, {u"Custom"}, false), u"CUSTOMSIZE|Custom;");
  // Long texts are never cut: the list grows with them.
  const std::u16string keyword(255, u'k'), name(255, u'n');
  EXPECT_EQ(BuildCapabilityList({keyword, keyword}, {name, name}, true),
            keyword + u"|" + name + u";" + keyword + u"|" + name + u";");
}

// The lists as a printer-selection queue stores them for the configuration
// module: REG_SZ with the terminating zero.
class ListsHelper : public tovuitest::Options {
 public:
  std::map<std::u16string, std::vector<std::u16string>> keywords, names;
  static int Hand(const std::vector<std::u16string>& list, char16_t*** out, int32_t* count) {
    *out = new char16_t*[list.size()];
    for (size_t i = 0; i < list.size(); ++i) {
      (*out)[i] = new char16_t[list[i].size() + 1];
      std::memcpy((*out)[i], list[i].c_str(), (list[i].size() + 1) * 2);
    }
    *count = int32_t(list.size());
    return kCoreOk;
  }
  int EnumOptions(JXFeatureArg feature, char16_t*** out, int32_t* count, int32_t, uint32_t) override {
    return keywords.count(feature) ? Hand(keywords[feature], out, count) : kCoreNotFound;
  }
  int EnumOptionDisplayNames(JXFeatureArg feature, char16_t*** out, int32_t* count, uint32_t) override {
    return names.count(feature) ? Hand(names[feature], out, count) : kCoreNotFound;
  }
};

TEST_F(DeviceCaps, JobCapabilityListsOfAPrinterSelectionQueue) {
  ListsHelper helper;
  helper.printer = printer_;
  helper.keywords[u"PaperSize"] = {u"LETTER", u"A4", u"CUSTOMSIZE"};
  helper.names[u"PaperSize"] = {u"Letter", u"A4", u"Custom"};
  helper.keywords[u"MediaType"] = {u"Plain", u"Glossy"};
  helper.names[u"MediaType"] = {u"Plain paper", u"Glossy paper"};
  CJXPrintUI ui;
  EXPECT_FALSE(ui.WritePaperSizeDevCaps(&helper, queue_.name().c_str(), printer_));  // not a selection queue
  SetDword(printer_, u"QuessaPrinter", 1);
  ASSERT_TRUE(ui.WritePaperSizeDevCaps(&helper, queue_.name().c_str(), printer_));
  auto read = [&](const char16_t* name) {
    std::vector<BYTE> value(1024, 0xCC);
    DWORD type = 0, needed = 0;
    EXPECT_EQ(GetPrinterDataExW(printer_, u"PrinterDriverData\\JCTData", name, &type, value.data(),
                                DWORD(value.size()), &needed),
              DWORD(ERROR_SUCCESS));
    EXPECT_EQ(type, DWORD(REG_SZ));
    value.resize(needed);
    return value;
  };
  auto bytes = [](const std::u16string& text) {
    std::vector<BYTE> out;
    for (char16_t c : text) {
      out.push_back(BYTE(c & 0xFF));
      out.push_back(BYTE(c >> 8));
    }
    out.push_back(0);
    out.push_back(0);
    return out;
  };
  EXPECT_EQ(read(u"PaperSizeDevCaps"), bytes(u"LETTER|Letter;A4|A4;"));
  EXPECT_EQ(read(u"MediaTypesDevCaps"), bytes(u"Plain|Plain paper;Glossy|Glossy paper;"));
}

}  // namespace

namespace {

// The core driver's helper as far as the custom page size needs it.
class RecordingCoreHelper : public IPrintCoreHelper {
 public:
  std::string feature, option;
  BOOL resolve = FALSE;
  HRESULT answer = S_OK;
  const char* pageSize = "JX_USERCUSTOMFORM1_DONT_DELETE";
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IPrintCoreHelper || riid == IID_IUnknown) {
      *ppv = this;
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE GetOption(const DEVMODEW*, DWORD, PCSTR, PCSTR* out) override {
    *out = pageSize;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetOptions(DEVMODEW*, DWORD, BOOL resolveConflicts, const PRINT_FEATURE_OPTION* pairs,
                                       DWORD count, DWORD* written, DWORD* result) override {
    if (count != 1) return E_INVALIDARG;
    feature = pairs[0].pszFeature;
    option = pairs[0].pszOption;
    resolve = resolveConflicts;
    if (written) *written = 1;
    if (result) *result = 0;
    return answer;
  }
  HRESULT STDMETHODCALLTYPE EnumConstrainedOptions(const DEVMODEW*, DWORD, PCSTR, PCSTR**, DWORD*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE WhyConstrained(const DEVMODEW*, DWORD, PCSTR, PCSTR, const PRINT_FEATURE_OPTION**,
                                           DWORD*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE EnumFeatures(PCSTR**, DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumOptions(PCSTR, PCSTR**, DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetFontSubstitution(PCWSTR, PCWSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetFontSubstitution(PCWSTR, PCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CreateInstanceOfMSXMLObject(REFCLSID, IUnknown*, DWORD, REFIID, LPVOID*) override {
    return E_NOTIMPL;
  }
};

TEST(PostScriptSettings, TheCustomPageSizeOfAnA4Form) {
  RecordingCoreHelper core;
  CJXPrintUI ui;
  ASSERT_EQ(ui.PublishDriverInterface(&core), S_OK);
  DEVMODEW devmode{};
  devmode.dmSize = sizeof devmode;
  devmode.dmPaperSize = 9;
  devmode.dmFields = DM_PAPERLENGTH | DM_PAPERWIDTH | DM_ORIENTATION;
  UserFormRecord a4;
  a4.width = 210000;
  a4.height = 297000;
  ASSERT_TRUE(ui.SetPostScriptCustomPageSize(&devmode, a4));
  EXPECT_EQ(core.feature, "%CustomPageSize");
  EXPECT_EQ(core.option, "596 842 12 12 ShortEdge");
  EXPECT_TRUE(core.resolve);
  EXPECT_EQ(devmode.dmPaperSize, 0x7FFF);
  EXPECT_EQ(devmode.dmFields, DWORD(DM_PAPERSIZE | DM_ORIENTATION));
  // The platform refuses the option: the DEVMODE stays as it was.
  core.answer = E_FAIL;
  devmode.dmPaperSize = 9;
  devmode.dmFields = DM_PAPERLENGTH;
  EXPECT_FALSE(ui.SetPostScriptCustomPageSize(&devmode, a4));
  EXPECT_EQ(devmode.dmPaperSize, 9);
  EXPECT_EQ(devmode.dmFields, DWORD(DM_PAPERLENGTH));
  // A form without a size sets nothing.
  core.answer = S_OK;
  core.option.clear();
  EXPECT_FALSE(ui.SetPostScriptCustomPageSize(&devmode, UserFormRecord{}));
  EXPECT_TRUE(core.option.empty());
}

}  // namespace

namespace {

class MediaNames : public DeviceCaps {
 protected:
  tovtest::QueueSetup Setup() const override {
    return tovtest::QueueSetup().User(tovtest::kAdminUser).Package(tovuitest::QueuePackage({}, {}, "queue_media.gpd"));
  }
};

TEST_F(MediaNames, TheUsersMediaFillTheBlankSlotsOnceInstalled) {
  SetMultiString(printer_, u"UserDefinedMedia", {u"Letterhead"});
  std::vector<char16_t> names(64 * 3, 0);
  ASSERT_EQ(Ask(DC_MEDIATYPENAMES, names.data()), 3);
  EXPECT_EQ(Name(names, 0, 64), u"Plain");
  EXPECT_EQ(Name(names, 1, 64), u"Letterhead");
  EXPECT_EQ(Name(names, 2, 64), u"");
  // While the installation runs the core's names stand.
  SetDword(printer_, u"InstallationComplete", 1);
  ASSERT_EQ(Ask(DC_MEDIATYPENAMES, names.data()), 3);
  EXPECT_EQ(Name(names, 1, 64), u" ");
  EXPECT_EQ(Name(names, 2, 64), u"-");
}

}  // namespace

namespace {

// A document of a PostScript queue on a user's own form gets the form's size
// as the device's custom page.
TEST_F(DeviceCaps, AUsersCustomFormBecomesThePostScriptCustomPage) {
  CPaperUtility paper;
  paper.LoadForms(printer_);
  ASSERT_EQ(paper.SaveUserForm(CJXForm(u"My A4", CJXForm::kUser, 210000, 297000, 0, 0, 210000, 297000)), 2);
  RecordingCoreHelper core;
  core.pageSize = "JX_USERCUSTOMFORM1_DONT_DELETE";
  std::vector<BYTE> buffer(sizeof(DEVMODEW) + 5096, 0);
  auto* devmode = reinterpret_cast<DEVMODEW*>(buffer.data());
  devmode->dmSize = sizeof(DEVMODEW);
  devmode->dmDriverExtra = 5096;
  devmode->dmFields = DM_PAPERWIDTH | DM_PAPERLENGTH;
  {
    CJXPrintUI ui;  // a PCL XL queue: nothing to do
    ASSERT_EQ(ui.PublishDriverInterface(&core), S_OK);
    EXPECT_FALSE(ui.ApplyUserCustomForm(devmode, printer_));
    EXPECT_TRUE(core.option.empty());
  }
  SetDword(printer_, u"JXPDLType", 3);
  CJXPrintUI ui;
  ASSERT_EQ(ui.PublishDriverInterface(&core), S_OK);
  ASSERT_TRUE(ui.ApplyUserCustomForm(devmode, printer_));
  EXPECT_EQ(core.option, "596 842 12 12 ShortEdge");
  EXPECT_EQ(devmode->dmPaperSize, 0x7FFF);
  EXPECT_EQ(devmode->dmFields, DWORD(DM_PAPERSIZE));
  // A form that is not one of the user's own is left alone.
  core.option.clear();
  core.pageSize = "A4";
  EXPECT_FALSE(ui.ApplyUserCustomForm(devmode, printer_));
  EXPECT_TRUE(core.option.empty());
}

}  // namespace
