// What tovcfg answers itself: the driver's identity capability, the paper
// lists of a selection queue while it is being installed, and the two
// private fModes whose blocks describe how the papers fit the device; and
// the paper fields it puts back after the real module's conversion.
#include <cstdio>
#include <fstream>

#include "config_test_support.h"
#include "devmode_images.h"
#include "platform/clock.h"

namespace {

using cfgtest::ConfigTest;
using cfgtest::DevModeImage;
using cfgtest::Ptr;

// The two private requests differ in bit 0x0800 alone, so the code under test has to compare the
// whole value to tell them apart. Both answers put their block at offset 220 of the output, right
// behind the public devmode.
constexpr DWORD kLayout = 0x100A;
constexpr DWORD kPaperFlags = 0x180A;
// A filler that is not zero, so that a stray zero written by the code under test shows up as well
// as any other stray byte.
constexpr BYTE kUntouched = 0xCC;

// Three papers of the real module: a letter sheet, one too long for the
// device's width and one too wide for it either way.
constexpr const char* kThreePapers = "1:2159x2794,70:9144x12192,71:15000x11000";

// The helpers call the exported functions of tovcfg, and the tests then read the log, in which the
// real module's calls appear as lines that begin with "real". Zero such lines prove that tovcfg
// answered by itself; one proves that it passed the request on. Printer data set through SetDword
// and SetJct decides which of the two is expected.
class OwnAnswersTest : public ConfigTest {
 protected:
  // The base class runs first because the name is taken from its queue_. name_ is a copy, which
  // gives the calls a writable buffer whose address the log can be checked against.
  void SetUp() override {
    ConfigTest::SetUp();
    name_ = queue_.name();
  }
  // The clock goes back to real time here, not at the end of the test that changed it, so that a
  // failed ASSERT there cannot leave virtual time on for the next test.
  void TearDown() override {
    platform::clock::UseVirtualTime(false);
    ConfigTest::TearDown();
  }
  // A failed ASSERT in this helper leaves the helper, not the test that called it. The test then
  // goes on with the value missing, and later failures may be mere consequences of it.
  void SetDword(const char16_t* name, DWORD value) {
    ASSERT_EQ(SetPrinterDataW(printer_, name, REG_DWORD, reinterpret_cast<BYTE*>(&value), 4), DWORD(ERROR_SUCCESS));
  }
  // The byte count includes the terminator, so an empty text is stored as a value of 2 bytes and
  // not removed. The case "no paper data of the device" relies on this to blank MediaSize.
  void SetJct(const char16_t* name, const std::u16string& text) {
    ASSERT_EQ(SetPrinterDataExW(printer_, u"PrinterDriverData\\JCTData", name, REG_SZ,
                                reinterpret_cast<BYTE*>(const_cast<char16_t*>(text.c_str())),
                                DWORD((text.size() + 1) * 2)),
              DWORD(ERROR_SUCCESS));
  }
  // The unsigned return type would show an answer of -1 as 0xFFFFFFFF. In the tests below a result
  // of 7 is the real module's answer.
  DWORD DevCaps(WORD capability, void* output) {
    return Export<PFN_DrvDeviceCapabilities>("DrvDeviceCapabilities")(printer_, name_.data(), capability, output,
                                                                      nullptr);
  }
  // The result is 1 when the request was answered and 0 when it was refused; after a refusal the
  // tests also look at the last error.
  LONG DocumentProperties(DOCUMENTPROPERTYHEADER& header) {
    return Export<PFN_DrvDocumentPropertySheets>("DrvDocumentPropertySheets")(nullptr,
                                                                              reinterpret_cast<LPARAM>(&header));
  }
  // The header keeps plain pointers into `out` and name_, so neither may be resized or destroyed
  // before the call is over. An empty `out` becomes a null output pointer with size 0.
  DOCUMENTPROPERTYHEADER Header(DEVMODEW* in, std::vector<BYTE>& out, DWORD fMode) {
    DOCUMENTPROPERTYHEADER h{};
    h.cbSize = sizeof h;
    h.hPrinter = printer_;
    h.pszPrinterName = name_.data();
    h.pdmIn = in;
    h.pdmOut = out.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(out.data());
    h.cbOut = DWORD(out.size());
    h.fMode = fMode;
    return h;
  }
  // A caller's output buffer of `size` bytes that says it is a devmode of
  // that size; every other byte is kUntouched.
  static std::vector<BYTE> OutputDevMode(size_t size) {
    // `size` must be at least sizeof(DEVMODEW). A smaller one would wrap around in the subtraction
    // for dmDriverExtra and be too short for the fields written here.
    std::vector<BYTE> out(size, kUntouched);
    auto* dm = reinterpret_cast<DEVMODEW*>(out.data());
    dm->dmSize = sizeof(DEVMODEW);
    dm->dmDriverExtra = WORD(size - sizeof(DEVMODEW));
    return out;
  }
  // The space after the name keeps an export whose name merely starts with this one out of the
  // count.
  size_t RealCalls(const std::string& name) const { return LogOf("real " + name + " ").size(); }

  std::u16string name_;
  // Held by the fixture, this lasts for the whole test, while switches that vary by case are local
  // to the loop body.
  cfgtest::Switches papers_;
};

// Low byte first, without a range check: 0x5049 is stored as 49 50, and bits above the sixteenth
// are dropped.
void PutU16(std::vector<BYTE>& b, size_t at, unsigned v) {
  b[at] = BYTE(v);
  b[at + 1] = BYTE(v >> 8);
}
// Low byte first as well: 0x4A584A58 becomes 58 4A 58 4A, the same four bytes that the paper flags
// tests spell out.
void PutU32(std::vector<BYTE>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = BYTE(v >> (8 * i));
}
// Nothing is clamped: `from + count` must not exceed the size of the vector, or the iterators run
// past its end.
std::vector<BYTE> Slice(const std::vector<BYTE>& b, size_t from, size_t count) {
  return std::vector<BYTE>(b.begin() + from, b.begin() + from + count);
}

// ---- the identity capability ----

TEST_F(OwnAnswersTest, TheIdentityCapabilityIsAnsweredWithoutTheRealModule) {
  SetDword(u"JXPDLType", 2);
  // Without a buffer the answer is the size to allocate: 2 bytes plus 3 fields of 512 make 1538.
  EXPECT_EQ(DevCaps(0x5048, nullptr), 1538u);
  // 62 bytes more than the answer needs, so that a write past byte 1538 would be seen.
  std::vector<BYTE> out(1600, kUntouched);
  EXPECT_EQ(DevCaps(0x5048, out.data()), 1538u);
  EXPECT_EQ(RealCalls("DrvDeviceCapabilities"), 0u);

  // u16 0x5049, then three 512-byte fields of which only each text and its
  // zero are written.
  std::vector<BYTE> expected(1600, kUntouched);
  PutU16(expected, 0, 0x5049);
  // The offsets follow from the layout: 2, then 2 + 512 = 514, then 514 + 512 = 1026. The
  // comparison covers the filler behind each terminator too, so clearing a whole field would fail
  // the test.
  const std::pair<size_t, std::string> fields[] = {{2, "JXGDI6"}, {514, "DRV_JXGD"}, {1026, "hints_jx"}};
  for (const auto& [at, text] : fields) {
    std::memcpy(&expected[at], text.c_str(), text.size() + 1);
  }
  EXPECT_EQ(out, expected);
}

// JXPDLType 3 makes the queue a PostScript one, and the same capability that is answered above for
// type 2 is now passed on.
TEST_F(OwnAnswersTest, APostScriptQueueLeavesItsIdentityToTheRealModule) {
  SetDword(u"JXPDLType", 3);
  std::vector<BYTE> out(1600, kUntouched);
  EXPECT_EQ(DevCaps(0x5048, out.data()), 7u);
  ASSERT_EQ(RealCalls("DrvDeviceCapabilities"), 1u);
  // 20552 is 0x5048 in decimal. The full line is compared to show that the handle, both pointers
  // and the null devmode reach the real module unchanged.
  EXPECT_EQ(LogOf("real DrvDeviceCapabilities")[0],
            "real DrvDeviceCapabilities " + Ptr(printer_) + " " + Ptr(name_.data()) + " 20552 " + Ptr(out.data()) +
                " " + Ptr(nullptr));
  EXPECT_EQ(out, std::vector<BYTE>(1600, kUntouched));
}

// ---- the selection queue's paper lists ----

class SelectionQueueTest : public OwnAnswersTest {
 protected:
  void SetUp() override {
    OwnAnswersTest::SetUp();
    // A failed ASSERT in the base SetUp returns from that function alone, so this one has to stop
    // by itself before it uses a printer that may not exist.
    if (HasFatalFailure()) return;
    SetDword(u"QuessaPrinter", 1);
    SetDword(u"InstallationComplete", 0);
    // The device offers letter and A4; legal is in the UI's list only.
    SetJct(u"MediaSize", u"na_letter_8.5x11in;iso_a4_210x297mm");
    // LEGAL stands here but not in MediaSize. A list built from this value alone would report a
    // fourth paper, so the expected count of 3 shows that MediaSize has its say.
    SetJct(u"PaperSizeDevCaps", u"LETTER|Letter;A4|A4;LEGAL|Legal;");
    // Form sizes are in thousandths of a millimetre, so 100000 x 150000 is the 100 x 150 mm of the
    // form's name. The second pair of figures makes the whole sheet printable.
    FORM_INFO_1W form{FORM_USER, const_cast<LPWSTR>(kUserForm.c_str()), {100000, 150000}, {0, 0, 100000, 150000}};
    ASSERT_TRUE(AddFormW(printer_, 1, reinterpret_cast<BYTE*>(&form)));
    DWORD needed = 0, count = 0;
    // This first call has no buffer and is expected to fail. It is made for `needed`, which is why
    // its result is not checked.
    EnumFormsW(printer_, 1, nullptr, 0, &needed, &count);
    std::vector<BYTE> forms(needed);
    ASSERT_TRUE(EnumFormsW(printer_, 1, forms.data(), needed, &needed, &count));
    // A form's paper id is its position in this list counted from 1, so the id of the last form
    // equals the number of forms.
    userFormId_ = WORD(count);  // the user's forms come last
  }
  // 70 characters: its name field holds the first 63.
  inline static const std::u16string kUserForm =
      u"Shelf label of the cold store, second aisle, narrow side, 100 x 150 mm";
  WORD userFormId_ = 0;
};

TEST_F(SelectionQueueTest, TheListsHoldTheFormsTheDeviceTakesAndTheUsersOwn) {
  // The name must be longer than the 63 characters that fit, otherwise the check of the shortened
  // name would prove nothing.
  ASSERT_EQ(kUserForm.size(), 70u);
  EXPECT_EQ(DevCaps(DC_PAPERS, nullptr), 3u);

  // One element more than the three papers; its 0xFFFF must survive.
  std::vector<WORD> ids(4, 0xFFFF);
  EXPECT_EQ(DevCaps(DC_PAPERS, ids.data()), 3u);
  EXPECT_EQ(ids, (std::vector<WORD>{1, 9, userFormId_, 0xFFFF}));  // Letter and A4 of the built-in forms

  // Three pairs and one spare pair. DC_PAPERSIZE counts in tenths of a millimetre, so the figures
  // of a form are divided by 100: 100000 x 150000 becomes 1000 x 1500.
  std::vector<LONG> sizes(8, -1);
  EXPECT_EQ(DevCaps(DC_PAPERSIZE, sizes.data()), 3u);
  // 215900 x 279400 micrometres is (2159, 2794).
  EXPECT_EQ(sizes, (std::vector<LONG>{2159, 2794, 2100, 2970, 1000, 1500, -1, -1}));

  std::vector<BYTE> names(4 * 128, kUntouched);
  EXPECT_EQ(DevCaps(DC_PAPERNAMES, names.data()), 3u);
  std::vector<BYTE> expected(4 * 128, kUntouched);
  const std::u16string listed[] = {u"Letter", u"A4", kUserForm.substr(0, 63)};
  for (size_t i = 0; i < 3; ++i) {
    // Unlike the identity fields, a name's 128 bytes are filled to the end with zeros. They hold
    // 64 characters, so the user's form keeps 63 and a terminator.
    std::fill(expected.begin() + 128 * i, expected.begin() + 128 * (i + 1), 0);
    for (size_t c = 0; c < listed[i].size(); ++c) PutU16(expected, 128 * i + 2 * c, listed[i][c]);
  }
  EXPECT_EQ(names, expected);
  EXPECT_EQ(RealCalls("DrvDeviceCapabilities"), 0u);

  // An application asking the spooler gets the same answer.
  EXPECT_EQ(DeviceCapabilitiesW(name_.c_str(), u"LPT1", DC_PAPERS, nullptr, nullptr), 3);
}

// Each case breaks one condition for tovcfg's own lists, and the request must then arrive at the
// real module exactly once. The last case changes no data: DC_BINS is simply not one of the lists
// that tovcfg answers.
TEST_F(SelectionQueueTest, OtherQueuesAndRequestsGoToTheRealModule) {
  struct Case {
    const char* what;
    std::function<void()> change;
    WORD capability;
  } cases[] = {
      {"installation complete", [this] { SetDword(u"InstallationComplete", 1); }, DC_PAPERS},
      {"completion unknown", [this] { DeletePrinterDataW(printer_, u"InstallationComplete"); }, DC_PAPERSIZE},
      {"no selection queue", [this] { SetDword(u"QuessaPrinter", 0); }, DC_PAPERNAMES},
      {"no paper data of the device", [this] { SetJct(u"MediaSize", u""); }, DC_PAPERS},
      {"another list", [] {}, DC_BINS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The values of a working selection queue are restored before the case's change, because
    // printer data written or deleted by the case before is still in place.
    SetDword(u"QuessaPrinter", 1);
    SetDword(u"InstallationComplete", 0);
    SetJct(u"MediaSize", u"na_letter_8.5x11in;iso_a4_210x297mm");
    c.change();
    ClearLog();
    EXPECT_EQ(DevCaps(c.capability, nullptr), 7u);
    EXPECT_EQ(RealCalls("DrvDeviceCapabilities"), 1u);
  }
}

// ---- the paper flags block ----

TEST_F(OwnAnswersTest, PaperFlagsAreAskedOfTheRealModuleOnlyOnALargeFormatQueue) {
  papers_.Set("CFGTEST_PAPERS", kThreePapers);
  DevModeImage in;
  std::vector<BYTE> out = OutputDevMode(in.bytes().size());
  DOCUMENTPROPERTYHEADER h = Header(in.get(), out, kPaperFlags);
  // PrinterClassHarrowmere is not set here, so the private request goes through as it is and no
  // paper list is asked for.
  EXPECT_EQ(DocumentProperties(h), 1);
  EXPECT_EQ(RealCalls("DrvDocumentPropertySheets"), 1u);
  EXPECT_EQ(RealCalls("DrvDeviceCapabilities"), 0u);
  EXPECT_EQ(Slice(out, 220, out.size() - 220), std::vector<BYTE>(out.size() - 220, kUntouched));
}

// Each paper has two flags, for width and length, and 2 marks an edge above the limit. With 10668,
// paper 70 (9144 x 12192) gets 0, 2 and paper 71 (15000 x 11000) gets 2, 2. With 16000 no edge is
// too long. Setting offset 4276 to 1 changes just the letter sheet's first flag, from 0 to 2.
TEST_F(OwnAnswersTest, PaperFlagsTellWhichEdgeOfEachPaperOverhangsTheDevice) {
  SetDword(u"PrinterClassHarrowmere", 1);
  papers_.Set("CFGTEST_PAPERS", kThreePapers);
  struct Case {
    const char* what;
    LONG maxWidth;      // offset 4260 of the settings block
    DWORD shortRule;    // offset 4276
    const char* sizes;  // CFGTEST_PAPERSIZE_COUNT, or null
    std::vector<BYTE> flags;
  } cases[] = {
      // 0 at 4260: the block gets the default limits, 10668 wide.
      {"default limits", 0, 0, nullptr, {0, 0, 0, 2, 2, 2}},
      {"long edge across the device", 10668, 1, nullptr, {2, 0, 0, 2, 2, 2}},
      {"a wider device", 16000, 0, nullptr, {0, 0, 0, 0, 0, 0}},
      // Fewer sizes than papers: a paper without a size has no flag.
      {"one size for three papers", 10668, 0, "1", {0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Made anew for each case, so the shortened size list of one case does not reach into another.
    cfgtest::Switches sizes;
    if (c.sizes) sizes.Set("CFGTEST_PAPERSIZE_COUNT", c.sizes);
    DevModeImage in([&](JXBlock& b) {
      b.SetI32(4260, c.maxWidth);
      b.SetU32(4276, c.shortRule);
    });
    const std::vector<BYTE> input = in.bytes();
    std::vector<BYTE> out = OutputDevMode(in.bytes().size());
    DOCUMENTPROPERTYHEADER h = Header(in.get(), out, kPaperFlags);
    ClearLog();
    EXPECT_EQ(DocumentProperties(h), 1);
    EXPECT_EQ(RealCalls("DrvDocumentPropertySheets"), 0u);

    EXPECT_EQ(Slice(out, 0, 220), Slice(input, 0, 220));
    // Four signature bytes, a zero word, then the number of papers as a word, low byte first. The
    // flags start at byte 8, which makes 8 + 2 x 3 = 14 bytes for three papers.
    std::vector<BYTE> block = {0x58, 0x4A, 0x58, 0x4A, 0, 0, 3, 0};
    block.insert(block.end(), c.flags.begin(), c.flags.end());
    EXPECT_EQ(Slice(out, 220, block.size()), block);
    // Everything after the last paper's flags is the caller's.
    EXPECT_EQ(Slice(out, 220 + block.size(), out.size() - 220 - block.size()),
              std::vector<BYTE>(out.size() - 220 - block.size(), kUntouched));

    // The lists were asked as an application asks them, with the input devmode.
    const std::string args = Ptr(in.get());
    std::vector<std::string> asked = LogOf("real DrvDeviceCapabilities");
    ASSERT_EQ(asked.size(), 4u);  // count and list, sizes then papers
    // 3 is DC_PAPERSIZE and 2 is DC_PAPERS. The spaces on both sides keep the digit from matching
    // inside a pointer or a longer number.
    const char* caps[] = {" 3 ", " 3 ", " 2 ", " 2 "};
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_NE(asked[i].find(caps[i]), std::string::npos) << asked[i];
      // The devmode is the last argument of the line, so comparing the tail of the line checks
      // which devmode was handed over.
      EXPECT_EQ(asked[i].substr(asked[i].size() - args.size()), args);
    }
    // Only a block without limits is written back into the input.
    if (c.maxWidth != 0) {
      EXPECT_EQ(in.bytes(), input);
    }
  }
}

TEST_F(OwnAnswersTest, DefaultLimitsAreWrittenBackIntoTheInputsPrivateArea) {
  SetDword(u"PrinterClassHarrowmere", 1);
  papers_.Set("CFGTEST_PAPERS", kThreePapers);
  // Both requests must fill in missing limits, and each gets a fresh input, since the first would
  // otherwise leave nothing to fill in for the second.
  const DWORD fModes[] = {kPaperFlags, kLayout};
  for (DWORD fMode : fModes) {
    SCOPED_TRACE(fMode);
    DevModeImage in([](JXBlock& b) { b.SetI32(4260, 0); });
    const std::vector<BYTE> input = in.bytes();
    std::vector<BYTE> out = OutputDevMode(in.bytes().size());
    DOCUMENTPROPERTYHEADER h = Header(in.get(), out, fMode);
    EXPECT_EQ(DocumentProperties(h), 1);
    // Nothing but the private area changed.
    const size_t area = input.size() - kJXStoredSize;
    EXPECT_EQ(Slice(in.bytes(), 0, area), Slice(input, 0, area));

    // Read by an inflater of its own.
    const std::string file = root_.path() + "/area.bin";
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(in.area()), kJXStoredSize);
    const std::string limits = root_.path() + "/limits.txt";
    ASSERT_EQ(tovtest::RunShell("python3 " + tovtest::DataFile("private_area_limits.py") + " " + file + " > " +
                                limits),
              0);
    std::ifstream text(limits);
    std::string line;
    std::getline(text, line);
    // The first figure is the 10668 that the flags test above uses as the default width.
    EXPECT_EQ(line, "10668 14478 2794 2794");
  }
}

TEST_F(OwnAnswersTest, ABusyQueueIsAskedForItsListsAgainAfterPausesOnTheClock) {
  SetDword(u"PrinterClassHarrowmere", 1);
  papers_.Set("CFGTEST_PAPERS", kThreePapers);
  // Pauses now move the clock without real waiting, so the elapsed time can be compared exactly.
  platform::clock::UseVirtualTime(true);
  // Each pause is 500 ms. With 2 failures: two retries, then count and list for sizes and for
  // papers, 2 + 4 = 6 queries. With 5: the first try and four retries fail, then papers take 2
  // more, 7 in all. With 6: the papers' count fails too and is not repeated, so 5 + 1 = 6 queries
  // and still 2000 ms.
  struct Case {
    const char* fails;  // list queries that answer -1 first
    uint64_t paused;
    size_t queries;
    std::vector<BYTE> block;
  } cases[] = {
      {"2", 1000, 6, {0x58, 0x4A, 0x58, 0x4A, 0, 0, 3, 0, 0, 0, 0, 2, 2, 2}},
      // No size list after four retries: the papers stay, without flags.
      {"5", 2000, 7, {0x58, 0x4A, 0x58, 0x4A, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0}},
      // The papers' count is asked once: no paper list, no papers.
      {"6", 2000, 6, {0x58, 0x4A, 0x58, 0x4A, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fails);
    cfgtest::Switches fails;
    fails.Set("CFGTEST_LIST_FAILS", c.fails);
    DevModeImage in([](JXBlock& b) { b.SetI32(4260, 10668); });
    std::vector<BYTE> out = OutputDevMode(in.bytes().size());
    DOCUMENTPROPERTYHEADER h = Header(in.get(), out, kPaperFlags);
    ClearLog();
    const uint64_t start = platform::clock::NowMs();
    EXPECT_EQ(DocumentProperties(h), 1);
    EXPECT_EQ(platform::clock::NowMs() - start, c.paused);
    EXPECT_EQ(RealCalls("DrvDeviceCapabilities"), c.queries);
    EXPECT_EQ(Slice(out, 220, c.block.size()), c.block);
    EXPECT_EQ(out[220 + c.block.size()], kUntouched);
  }
}

// ---- the layout block ----

TEST_F(OwnAnswersTest, TheLayoutBlockSaysWhetherTheCurrentPaperFitsInLandscape) {
  // Paper 300 is not in this list, so the devmode's own width and length are what remains to judge
  // it by.
  papers_.Set("CFGTEST_PAPERS", kThreePapers);
  struct Case {
    const char* what;
    DWORD largeFormat;
    SHORT orientation, paper, width, length;
    DWORD layoutFlag;  // offset 10320
    // `fit` is 1 for a landscape paper with an edge over 10668 on a large-format queue, as with
    // 11000 or 12192, and 2 in the other cases here. `reported` does not depend on the paper: it
    // is 1 where layoutFlag is 1 and 2 where it is 0.
    WORD fit, reported;
  } cases[] = {
      {"unlisted paper wider than the device", 1, DMORIENT_LANDSCAPE, 300, 11000, 9000, 0, 1, 2},
      {"the same on a queue of another class", 0, DMORIENT_LANDSCAPE, 300, 11000, 9000, 1, 2, 1},
      {"the same in portrait", 1, DMORIENT_PORTRAIT, 300, 11000, 9000, 0, 2, 2},
      {"listed paper longer than the device is wide", 1, DMORIENT_LANDSCAPE, 70, 9144, 12192, 0, 1, 2},
      {"listed paper that fits", 1, DMORIENT_LANDSCAPE, 1, 2159, 2794, 0, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetDword(u"PrinterClassHarrowmere", c.largeFormat);
    DevModeImage in([&](JXBlock& b) {
      b.SetI32(4260, 10668);
      b.SetU32(10320, c.layoutFlag);
    });
    DEVMODEW* dm = in.get();
    dm->dmOrientation = c.orientation;
    dm->dmPaperSize = c.paper;
    dm->dmPaperWidth = c.width;
    dm->dmPaperLength = c.length;
    // The copy is taken after the paper fields are set, since it serves both as the expected
    // public part and as proof that the input was not changed.
    const std::vector<BYTE> input = in.bytes();
    std::vector<BYTE> out = OutputDevMode(in.bytes().size());
    DOCUMENTPROPERTYHEADER h = Header(in.get(), out, kLayout);
    ClearLog();
    EXPECT_EQ(DocumentProperties(h), 1);
    EXPECT_EQ(RealCalls("DrvDocumentPropertySheets"), 0u);

    // The block is 156 bytes and states its own size at offset 4. Bytes not set below must be
    // zero, unlike the caller's bytes from 220 + 156 = 376 on, which must keep their filler.
    std::vector<BYTE> block(156, 0);
    PutU32(block, 0, 0x4A584A58);
    PutU16(block, 4, 156);
    PutU16(block, 6, c.fit);
    PutU16(block, 10, c.reported);
    PutU16(block, 12, c.reported);
    EXPECT_EQ(Slice(out, 0, 220), Slice(input, 0, 220));
    EXPECT_EQ(Slice(out, 220, 156), block);
    EXPECT_EQ(Slice(out, 376, out.size() - 376), std::vector<BYTE>(out.size() - 376, kUntouched));
    EXPECT_EQ(in.bytes(), input);
  }
}

// ---- output devmodes without room for the block ----

TEST_F(OwnAnswersTest, AnOutputDevModeWithoutRoomForTheBlockIsLeftAlone) {
  SetDword(u"PrinterClassHarrowmere", 1);
  papers_.Set("CFGTEST_PAPERS", kThreePapers);
  struct Case {
    const char* what;
    DWORD fMode;
    size_t bytes;     // the buffer as allocated
    // Both sizes count. 320 bytes leave 100 for a block of 156, and 233 leave 13 where 14 are
    // needed. The last case announces 5160 bytes of extra, yet its buffer of 300 has just 80
    // behind the public part, so the announcement alone must not be believed.
    WORD announced;   // its dmDriverExtra
  } cases[] = {
      {"layout block, 100 bytes of driver extra", kLayout, 320, 100},
      // 8 + 2 x 3 bytes are needed after the public part.
      {"flags of three papers, 13 bytes", kPaperFlags, 233, 13},
      {"a devmode that claims more than its buffer", kLayout, 300, 5160},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DevModeImage in([](JXBlock& b) { b.SetI32(4260, 0); });
    const std::vector<BYTE> input = in.bytes();
    std::vector<BYTE> out(c.bytes, kUntouched);
    auto* dm = reinterpret_cast<DEVMODEW*>(out.data());
    dm->dmSize = sizeof(DEVMODEW);
    dm->dmDriverExtra = c.announced;
    const std::vector<BYTE> before = out;
    DOCUMENTPROPERTYHEADER h = Header(in.get(), out, c.fMode);
    ClearLog();
    // Clears an older error, so that the code checked below must come from this very call.
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(DocumentProperties(h), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(RealCalls("DrvDocumentPropertySheets"), 0u);
    EXPECT_EQ(out, before);
    EXPECT_EQ(in.bytes(), input);  // nor are the default limits written back
  }
}

// ---- the paper fields after the real conversion ----

TEST_F(OwnAnswersTest, PaperFieldsTheConversionLostArePutBack) {
  // In the first case the input's A4 replaces the output's letter, and the highest paper rises
  // from 5 to the input's 9. In the second the input has no size, so paper 8 and its size come
  // from the settings block; the highest stays 5 although 8 was put into the output.
  struct Case {
    const char* what;
    SHORT inPaper, inLength, inWidth, outPaper;
    SHORT highest;  // offset 10326 of the settings block
    SHORT paper, length, width, highestAfter;
  } cases[] = {
      {"another paper in the output", 9, 2970, 2100, 1, 5, 9, 2970, 2100, 9},
      // Letter without a size: the block's own copies (A3 here).
      {"letter without a size", 1, 0, 0, 1, 5, 8, 4200, 2970, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DevModeImage in([&](JXBlock& b) {
      // Offsets 108, 110 and 112 hold paper, length and width in this order. They differ from the
      // values of both devmodes, so the result tells which source was used.
      b.SetI16(108, 8);
      b.SetI16(110, 4200);
      b.SetI16(112, 2970);
      b.SetI16(10326, c.highest);
    });
    in.get()->dmPaperSize = c.inPaper;
    in.get()->dmPaperLength = c.inLength;
    in.get()->dmPaperWidth = c.inWidth;
    DevModeImage converted;
    converted.get()->dmPaperSize = c.outPaper;
    converted.get()->dmPaperLength = 2794;
    converted.get()->dmPaperWidth = 2159;
    // A reference, not a copy: the call writes into the bytes of `converted`, and the checks below
    // read them through converted.get().
    std::vector<BYTE>& out = converted.bytes();
    DOCUMENTPROPERTYHEADER h = Header(in.get(), out, DM_IN_BUFFER | DM_OUT_BUFFER);
    ClearLog();
    EXPECT_EQ(DocumentProperties(h), 1);
    EXPECT_EQ(RealCalls("DrvDocumentPropertySheets"), 1u);
    EXPECT_EQ(converted.get()->dmPaperSize, c.paper);
    EXPECT_EQ(converted.get()->dmPaperLength, c.length);
    EXPECT_EQ(converted.get()->dmPaperWidth, c.width);
    // The highest paper is read from the input's block, because that is where the change is
    // recorded. The size is asserted first so that offset 10326 lies within the block.
    std::vector<BYTE> block = in.Block();
    ASSERT_EQ(block.size(), size_t(kJXExpandedSize));
    EXPECT_EQ(JXConstBlock(block.data(), block.size()).I16(10326), c.highestAfter);
  }
}

}  // namespace
