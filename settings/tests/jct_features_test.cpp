// The fifteen job-capability features: read from a document, set from text.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>

#include "settings/tickets/jct_features.h"
#include "settings/tickets/jct_ticket.h"
#include "test_root.h"
#include "ticket_test_util.h"

namespace jct_features_test {

namespace {

// Checks the job-capability features on their own, with no print queue. A feature gets its value
// from an opened ticket through LoadFromTicket, from stored text through SetValue, or from its
// built-in SetDefault, and GetValue turns it back into one semicolon-separated text that the tests
// compare. The SmallDocument fixture wraps a few Feature elements in a complete capability
// document, so a test can state just the part it is about. W lets an empty value compare as empty
// text without asking it for its wide form.
std::u16string W(MultiTypeString s) { return s.IsEmpty() ? u"" : s.GetWide(); }

// Counts separators and adds one, so "plain;auto;labels" gives 2 + 1 = 3. An empty text would
// count as one entry and a trailing semicolon would add one.
size_t Entries(const char16_t* list) {
  std::u16string s(list);
  return static_cast<size_t>(std::count(s.begin(), s.end(), u';')) + 1;
}

TEST(JctFeatures, EveryStandardFeatureLoadsFromTheDocument) {
  // Declared before the ticket, so it is destroyed after it.
  tovtest::TempRoot root;
  QPrint::JCTTicket ticket;
  ASSERT_TRUE(ticket.Open());
  ASSERT_TRUE(ticket.LoadFile(tickettest::PlaceFixture("jct_full.xml", u"C:\\Tickets\\jct.xml")));
  // The rows follow the order of kStandardJCTFeatureNames, because the loop pairs the two by
  // index. A new standard feature needs its row at the same position.
  struct {
    const char16_t* name;
    bool loaded;
    const char16_t* value;
  } cases[] = {
      {u"MediaSize", true, u"iso_a4_210x297mm;na_letter_8.5x11in;iso_a5_148x210mm;custom"},
      {u"MediaType", true, u"plain;auto;labels"},
      {u"Huelight", true, u"enabled"},
      {u"JPEGArtifactReduction", true, u"disabled"},
      {u"JPEGPassthrough", true, u"enabled"},
      {u"PNGPassthrough", false, nullptr},  // "sometimes" is no word of it
      {u"PNGTransparency", true, u"host"},
      {u"ImageAdjustments", true,
       u"[Photo(device)(Contrast:middle ShadowDetail:low Sharpening:middle Smoothing:disabled SmartFocus:high "
       u"RedEye:true PetEye:false)][Text(host)()][Graphics(none)()]"},
      {u"ImageIdentification", true, u"enabled"},
      {u"OutputBinOrientation", true, u"FaceUp"},
      {u"DuplexOrientation", true, u"FaceDown"},
      {u"SecurePrintEncryptionAlgorithms", true, u"AES_256;AES_128"},
      {u"SecurePrintHashMethods", true, u"SHA256"},
      {u"SecurePrintKeyProviders", true, u"os_GwgcxtfaGvetlrgt_q2={unicode,4,32};jx_EmbeddedPin_v1={numeric,4,}"},
      {u"EconoMode", true, u"true"},  // "1" in the document
  };
  // Must stop the test on a mismatch: the loop below indexes the table up to
  // kStandardJCTFeatureCount and would read past the end of a shorter one.
  ASSERT_EQ(std::size(cases), size_t(kStandardJCTFeatureCount));
  for (int i = 0; i < kStandardJCTFeatureCount; ++i) {
    auto& c = cases[i];
    EXPECT_EQ(std::u16string(kStandardJCTFeatureNames[i]), c.name);
    std::unique_ptr<JCTFeature> feature(CreateStandardJCTFeature(c.name));
    ASSERT_TRUE(feature);
    EXPECT_EQ(W(feature->name()), c.name);
    // The state tells three cases apart: -1 before any load, 1 after a load that gave a value, 0
    // after a load that found no usable one.
    EXPECT_EQ(feature->state(), -1);
    EXPECT_EQ(feature->LoadFromTicket(&ticket), c.loaded) << std::string(W(feature->name()).begin(), W(feature->name()).end());
    EXPECT_EQ(feature->state(), c.loaded ? 1 : 0);
    EXPECT_EQ(feature->hasValue(), c.loaded);
    MultiTypeString value;
    // A row that does not load has a null value text, which must not reach the string comparison.
    if (c.loaded) {
      ASSERT_TRUE(feature->GetValue(value));
      EXPECT_EQ(W(value), c.value);
    }
  }
  // An unknown name gives null, so callers have to test the result before using it.
  EXPECT_EQ(CreateStandardJCTFeature(u"Stapling"), nullptr);
  JCTSecurePrintKeyProvider keys;
  ASSERT_TRUE(keys.LoadFromTicket(&ticket));
  // current() is the selected provider alone, while GetValue in the table above lists both with
  // the selected one first.
  EXPECT_EQ(W(keys.current()), u"os_GwgcxtfaGvetlrgt_q2={unicode,4,32}");
  JCTImageAdjustments adjustments;
  ASSERT_TRUE(adjustments.LoadFromTicket(&ticket));
  MultiTypeString photo(u"Photo");
  ASSERT_NE(adjustments.FindAdjustment(photo), nullptr);
  // The number behind a word in the text form: the table shows Photo with SmartFocus:high, and the
  // setting itself holds 5.
  EXPECT_EQ(adjustments.FindAdjustment(photo)->settings.smartFocus, 5);
}

TEST(JctFeatures, ValuesSetFromStoredText) {
  JCTHuelight huelight;
  MultiTypeString empty(u"");
  // Empty text is refused and leaves the feature without a value. Huelight has no default to fall
  // back on either, unlike the duplex orientation further down.
  EXPECT_FALSE(huelight.SetValue(empty));
  EXPECT_FALSE(huelight.hasValue());
  EXPECT_FALSE(huelight.SetDefault());
  MultiTypeString maybe(u"maybe");
  // SetValue does not check the word: "maybe" is accepted as a value, and only GetTriState shows,
  // with -1, that it is neither on nor off.
  EXPECT_TRUE(huelight.SetValue(maybe));
  EXPECT_EQ(huelight.GetTriState(), -1);
  MultiTypeString on(u"enabled");
  huelight.SetValue(on);
  EXPECT_EQ(huelight.GetTriState(), 1);

  JCTDuplexOrientation duplex;
  EXPECT_TRUE(duplex.SetDefault());
  MultiTypeString value;
  ASSERT_TRUE(duplex.GetValue(value));
  EXPECT_EQ(W(value), u"FaceDown");
  // FaceDown is the 0 side of the tri-state, so 0 means a known value here and must not be read as
  // "not set".
  EXPECT_EQ(duplex.GetTriState(), 0);

  // `current` is the first non-empty entry and `stored` the full list read back. Empty entries are
  // dropped, so ";AES_128;;AES_256;" becomes "AES_128;AES_256". The media lists also get their
  // basic entries appended when these are missing: "plain;labels" gains "auto", while a size list
  // that already has A4 and Letter stays as it is.
  struct {
    std::unique_ptr<JCTOptionsFeature> feature;
    const char16_t* text;
    bool ok;
    const char16_t* current;
    const char16_t* stored;
  } cases[] = {
      {std::make_unique<JCTSecurePrintAlgorithm>(), u";AES_128;;AES_256;", true, u"AES_128", u"AES_128;AES_256"},
      {std::make_unique<JCTMediaSize>(), u"iso_a5_148x210mm", true, u"iso_a5_148x210mm",
       u"iso_a5_148x210mm;na_letter_8.5x11in;iso_a4_210x297mm"},
      {std::make_unique<JCTMediaSize>(), u"iso_a4_210x297mm;na_letter_8.5x11in", true, u"iso_a4_210x297mm",
       u"iso_a4_210x297mm;na_letter_8.5x11in"},
      {std::make_unique<JCTMediaType>(), u"plain;labels", true, u"plain", u"plain;labels;auto"},
      {std::make_unique<JCTMediaType>(), u";;", false, u"", nullptr},
  };
  for (auto& c : cases) {
    MultiTypeString text(c.text);
    EXPECT_EQ(c.feature->SetValue(text), c.ok);
    EXPECT_EQ(W(c.feature->current()), c.current);
    MultiTypeString out;
    // A null `stored` means that GetValue has to fail: ";;" holds no entry at all, so nothing was
    // set.
    EXPECT_EQ(c.feature->GetValue(out), c.stored != nullptr);
    if (c.stored) {
      EXPECT_EQ(W(out), c.stored);
    }
  }

  JCTMediaSize sizes;
  ASSERT_TRUE(sizes.SetDefault());
  // The option count and the entry count of the default text are both fixed at 24, so a change to
  // the list has to change both numbers.
  EXPECT_EQ(sizes.options()->size(), 24u);
  EXPECT_EQ(Entries(kDefaultMediaSizeList), 24u);
  JCTMediaType types;
  ASSERT_TRUE(types.SetDefault());
  EXPECT_EQ(types.options()->size(), 36u);
  EXPECT_EQ(W(types.current()), u"auto");
  JCTImageAdjustments adjustments;
  EXPECT_TRUE(adjustments.SetDefault());  // an empty list counts as a value
  // `value` still holds "FaceDown" from the duplex check, so the empty text below proves that
  // GetValue overwrote it.
  ASSERT_TRUE(adjustments.GetValue(value));
  EXPECT_EQ(W(value), u"");
}

class SmallDocument : public ::testing::Test {
 protected:
  // The caller's elements may use just the four prefixes declared here: dd, media, print and sec.
  // A failed ASSERT leaves only this function, not the test that called it.
  void Load(const std::string& values) {
    ASSERT_TRUE(ticket_.Open());
    std::string xml =
        "<Capabilities xmlns:dd='urn:tov:test:dd' xmlns:media='urn:tov:test:media' xmlns:print='urn:tov:test:print' "
        "xmlns:sec='urn:tov:test:sec'><Task><Values>" +
        values + "</Values></Task></Capabilities>";
    // Appends to the ticket, which therefore has to be open already.
    ASSERT_TRUE(ticket_.AppendValue(xml.c_str(), false));
  }
  tovtest::TempRoot root_;
  QPrint::JCTTicket ticket_;
};

TEST_F(SmallDocument, ADefaultThatIsNoOptionLeavesTheFeatureWithoutValue) {
  Load("<Feature feature-Type='media:MediaType'>"
       "<Default><media:MediaType><dd:MediaTypeID>plain</dd:MediaTypeID></media:MediaType></Default>"
       "<Option><media:MediaType><dd:MediaTypeID>auto</dd:MediaTypeID></media:MediaType></Option>"
       "</Feature>");
  JCTMediaType types;
  MultiTypeString old(u"auto;plain");
  // Gives the feature a value first, so the checks below can tell a cleared value from one that
  // was never there.
  types.SetValue(old);
  // The default "plain" is not among the options, which hold only "auto". The load fails and also
  // discards the earlier "auto;plain".
  EXPECT_FALSE(types.LoadFromTicket(&ticket_));
  EXPECT_FALSE(types.hasValue());
  EXPECT_EQ(W(types.current()), u"");
  // Without a value the option list is null, not an empty list.
  EXPECT_EQ(types.options(), nullptr);
  EXPECT_FALSE(types.LoadFromTicket(nullptr));
}

TEST_F(SmallDocument, KeyProviderDescriptorsAndTransparencyNone) {
  Load("<Feature feature-Type='print:SecurePrintKeyProvider'>"
       "<Default><print:SecurePrintKeyProvider><sec:KeyProviderIdentifier>os_GwgcxtfaGvetlrgt_q2"
       "</sec:KeyProviderIdentifier></print:SecurePrintKeyProvider></Default>"
       "<Option><print:SecurePrintKeyProvider><sec:KeyProviderIdentifier>os_GwgcxtfaGvetlrgt_q2"
       "</sec:KeyProviderIdentifier></print:SecurePrintKeyProvider></Option>"
       "<Option><print:SecurePrintKeyProvider><sec:KeyProviderIdentifier>vendor_card</sec:KeyProviderIdentifier>"
       "<sec:CredentialEncoding>binary</sec:CredentialEncoding></print:SecurePrintKeyProvider></Option>"
       "</Feature>"
       "<Feature feature-Type='dd:PNGTransparency'><Option><dd:PNGTransparency>none</dd:PNGTransparency></Option>"
       "</Feature>");
  JCTSecurePrintKeyProvider keys;
  ASSERT_TRUE(keys.LoadFromTicket(&ticket_));
  MultiTypeString value;
  ASSERT_TRUE(keys.GetValue(value));
  // The braces are empty for the first provider, whose option gives nothing but its identifier.
  // For vendor_card they hold the identifier element as text in place of the encoding,min,max form
  // seen with {unicode,4,32}.
  EXPECT_EQ(W(value),
            u"os_GwgcxtfaGvetlrgt_q2={};vendor_card={<sec:KeyProviderIdentifier>vendor_card</sec:KeyProviderIdentifier>}");

  JCTPNGTransparency transparency;
  MultiTypeString host(u"host");
  transparency.SetValue(host);
  // The document offers only "none" and has no Default. The load still succeeds, and the value
  // reads "host" as it did before.
  EXPECT_TRUE(transparency.LoadFromTicket(&ticket_));
  ASSERT_TRUE(transparency.GetValue(value));
  EXPECT_EQ(W(value), u"host");
}

}  // namespace

}  // namespace jct_features_test
