// The device's capabilities in the UI's keywords.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/spooler_admin.h"
#include "settings/tickets/jct_capabilities.h"
#include "settings/tickets/jct_manager.h"
#include "test_queue.h"
#include "win32/spooler.h"
#include "win32/strings.h"

namespace {

class JctCapabilitiesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(queue_.Install(tovtest::QueueSetup()));
    printer_ = queue_.printer();
  }
  void SetText(const char16_t* name, const std::u16string& text) {
    ASSERT_EQ(SetPrinterDataExW(printer_, kJctDataKey, name, REG_SZ,
                                reinterpret_cast<LPBYTE>(const_cast<char16_t*>(text.c_str())),
                                static_cast<DWORD>((text.size() + 1) * 2)),
              DWORD(ERROR_SUCCESS));
  }
  void SetPdl(DWORD value) {
    ASSERT_EQ(SetPrinterDataExW(printer_, u"PrinterDriverData", u"JXPDLType", REG_DWORD,
                                reinterpret_cast<LPBYTE>(&value), 4),
              DWORD(ERROR_SUCCESS));
  }
  tovtest::TempRoot root_;
  tovtest::TestQueue queue_;
  HANDLE printer_ = nullptr;
};

TEST_F(JctCapabilitiesTest, OptionsAreTranslatedIntoTheUiKeywords) {
  SetText(u"MediaSize", u"Na_Letter_8.5X11in;iso_a4_210x297mm;custom;unknown_size");
  SetText(u"MediaType", u"cardstock;cardstockGeneral;plain;Rough;jx_matte_105g");
  SetText(u"SecurePrintEncryptionAlgorithms", u"AES_256");
  SetText(u"SecurePrintKeyProviders", u"os_GwgcxtfaGvetlrgt_q2={unicode,4,32};jx_EmbeddedPin_v1={numeric,4,12}");
  SetText(u"EconoMode", u"true");
  struct {
    DWORD pdl;
    const char16_t* customKey;
  } cases[] = {{2, u"CUSTOMSIZE"}, {3, u"CustomPageSize"}};
  for (auto& c : cases) {
    SetPdl(c.pdl);
    CJCTDevCap caps(u"Office");
    const JCTCapabilityTables& t = caps.tables();
    EXPECT_EQ(t.hasJct(), 1);
    EXPECT_EQ(t.pdlType(), c.pdl);
    JCTCapabilityTables::Map sizes = {{u"LETTER", u"Na_Letter_8.5X11in"},
                                      {u"A4", u"iso_a4_210x297mm"},
                                      {c.customKey, u"custom"}};
    EXPECT_EQ(t.paperSizes(), sizes);
    EXPECT_EQ(caps.paperCount(), 2);  // the custom size is not counted
    JCTCapabilityTables::Map types = {{u"CARDSTOCK", u"cardstock"},
                                      {u"PLAIN", u"plain"},
                                      {u"AUTO", u"auto"},  // required entries of the stored list
                                      {u"ROUGH", u"Rough"},
                                      {u"JX_MATTE_105G", u"jx_matte_105g"}};
    EXPECT_EQ(t.mediaTypes(), types);
    EXPECT_EQ(caps.mediaTypeCount(), 5);
    EXPECT_EQ(t.securePrint(), 1);
    ASSERT_EQ(t.keyProviders().size(), 2u);
    EXPECT_EQ(std::u16string(MultiTypeString(t.keyProviders()[1]).GetWide()), u"jx_EmbeddedPin_v1={numeric,4,12}");
    EXPECT_EQ(t.economyMode(), 1);
  }
}

TEST_F(JctCapabilitiesTest, DisplayNamesDecideWhatTheUiOffers) {
  SetText(u"MediaType", u"plain;labels");
  SetText(u"PaperSizeDevCaps", u"LETTER|Letter 8.5x11 in|extra;A4|A4;broken;|NoKeyword;");
  SetText(u"MediaTypesDevCaps", u"PLAIN|Plain | everyday;LABELS|Labels;HEAVY|Heavy;nobar;");
  CJCTDevCap caps(u"Office");
  JCTCapabilityTables::Map paper = {{u"Letter 8.5x11 in", u"LETTER"}, {u"A4", u"A4"}};
  EXPECT_EQ(caps.tables().paperDisplayNames(), paper);
  JCTCapabilityTables::Map media = {{u"Plain | everyday", u"PLAIN"}, {u"Labels", u"LABELS"}, {u"Heavy", u"HEAVY"}};
  EXPECT_EQ(caps.tables().mediaDisplayNames(), media);
  struct {
    const char16_t* name;
    bool supported;
  } cases[] = {{u"Plain | everyday", true}, {u"Labels", true}, {u"Heavy", false}, {u"Auto", false}, {nullptr, false}};
  for (auto& c : cases) EXPECT_EQ(caps.IsMediaTypeSupported(c.name), c.supported);
}

// Values written by hand or by another tool may lack their NUL and end on an
// odd byte: the text is what the whole characters hold, nothing after them.
TEST_F(JctCapabilitiesTest, OddLengthTextsEndAtTheirLastWholeCharacter) {
  auto setOdd = [&](const char16_t* name, const std::u16string& text) {
    std::vector<BYTE> bytes(text.size() * 2 + 1, 'X');
    std::memcpy(bytes.data(), text.data(), text.size() * 2);
    ASSERT_EQ(SetPrinterDataExW(printer_, kJctDataKey, name, REG_SZ, bytes.data(), DWORD(bytes.size())),
              DWORD(ERROR_SUCCESS));
  };
  setOdd(u"MediaSize", u"na_letter_8.5x11in;iso_a4_210x297mm");
  setOdd(u"MediaType", u"plain");
  setOdd(u"PaperSizeDevCaps", u"A4|A4 sheet");
  setOdd(u"MediaTypesDevCaps", u"PLAIN|Plain");
  CJCTDevCap caps(u"Office");
  EXPECT_EQ(caps.tables().paperSizes(),
            (JCTCapabilityTables::Map{{u"LETTER", u"na_letter_8.5x11in"}, {u"A4", u"iso_a4_210x297mm"}}));
  EXPECT_EQ(caps.tables().paperDisplayNames(), (JCTCapabilityTables::Map{{u"A4 sheet", u"A4"}}));
  EXPECT_EQ(caps.tables().mediaDisplayNames(), (JCTCapabilityTables::Map{{u"Plain", u"PLAIN"}}));
  // One byte: no whole character at all.
  setOdd(u"PaperSizeDevCaps", u"");
  CJCTDevCap empty(u"Office");
  EXPECT_TRUE(empty.tables().paperDisplayNames().empty());
}

TEST_F(JctCapabilitiesTest, AQueueWithoutCapabilityDataHasEmptyTables) {
  SetText(u"MediaTypesDevCaps", u"PLAIN|Plain;");
  CJCTDevCap caps(u"Office");
  EXPECT_EQ(caps.tables().hasJct(), 0);
  EXPECT_EQ(caps.paperCount(), 0);
  EXPECT_EQ(caps.mediaTypeCount(), 0);
  EXPECT_EQ(caps.tables().securePrint(), 0);
  EXPECT_FALSE(caps.IsMediaTypeSupported(u"Plain"));
  CJCTDevCap none(u"No Such Queue");
  EXPECT_EQ(none.tables().hasJct(), 0);
}

// The caller made room for the count it was told: a fill never writes more
// entries than that, whatever the forms are meanwhile.
TEST_F(JctCapabilitiesTest, APaperListIsFilledNoFurtherThanItsRoom) {
  SetText(u"MediaSize", u"na_letter_8.5x11in;iso_a4_210x297mm");
  SetText(u"PaperSizeDevCaps", u"LETTER|Letter;A4|A4;");
  CJCTDevCap caps(u"Office");
  DWORD count = 0;
  EXPECT_EQ(caps.FillPaperCapability(printer_, CJCTDevCap::kCountPapers, &count), 2u);
  EXPECT_EQ(count, 2u);
  std::vector<WORD> ids(3, 0xFFFF);
  EXPECT_EQ(caps.FillPaperCapability(printer_, DC_PAPERS, ids.data(), 1), 1u);
  EXPECT_EQ(ids, (std::vector<WORD>{1, 0xFFFF, 0xFFFF}));
  // Modes that are no paper list write nothing.
  EXPECT_EQ(caps.FillPaperCapability(printer_, DC_BINS, ids.data(), 3), 0u);
  EXPECT_EQ(ids[1], 0xFFFF);
}

TEST(JctCapabilityTables, TablesHoldTheirRowsAndEveryBuiltInMediaName) {
  std::set<std::u16string> papers, types;
  for (int i = 0; i < kPaperSizeRows; ++i) papers.insert(PaperSizeTable()[i].jctName);
  for (int i = 0; i < kMediaTypeRows; ++i) types.insert(MediaTypeTable()[i].jctName);
  EXPECT_EQ(papers.size(), 49u);
  EXPECT_EQ(types.size(), 130u);
  // Every entry of the built-in lists has its UI keyword.
  for (const char16_t* list : {kDefaultMediaSizeList, kExtendedMediaSizeList}) {
    std::u16string l(list);
    size_t start = 0;
    while (start < l.size()) {
      size_t end = l.find(u';', start);
      if (end == std::u16string::npos) end = l.size();
      EXPECT_TRUE(papers.count(l.substr(start, end - start))) << std::string(l.begin() + start, l.begin() + end);
      start = end + 1;
    }
  }
  for (const char16_t* list : {kDefaultMediaTypeList, kExtendedMediaTypeList}) {
    std::u16string l(list);
    size_t start = 0;
    while (start < l.size()) {
      size_t end = l.find(u';', start);
      if (end == std::u16string::npos) end = l.size();
      std::u16string name = l.substr(start, end - start);
      bool found = false;
      for (int i = 0; i < kMediaTypeRows; ++i) found = found || _wcsicmp(name.c_str(), MediaTypeTable()[i].jctName) == 0;
      EXPECT_TRUE(found) << std::string(name.begin(), name.end());
      start = end + 1;
    }
  }
}

}  // namespace
