// Job-capability and device tickets over the platform DOM.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "settings/tickets/device_ticket.h"
#include "settings/tickets/jct_ticket.h"
#include "test_root.h"
#include "ticket_test_util.h"
#include "win32/com.h"
#include "win32/memory.h"
#include "win32/strings.h"
#include "win32/system.h"

using QPrint::DeviceTicket;
using QPrint::JCTTicket;
using tickettest::FakeTreeProvider;

namespace {

// Prefix shared by the feature queries; the tests add a predicate and the steps below it through
// F.
const char16_t kFeature[] = u"/Capabilities/Task/Values/Feature";

// Joins with no separator, so rest has to open with a predicate or a slash:
// F(u"[@feature-Type='dd:EconoMode']/Default/dd:EconoMode") becomes
// /Capabilities/Task/Values/Feature[@feature-Type='dd:EconoMode']/Default/dd:EconoMode.
std::u16string F(const char16_t* rest) { return std::u16string(kFeature) + rest; }

// Gives each test its own opened ticket holding the full fixture. Members are destroyed in reverse
// order, so ticket_ goes before root_ and the system root outlives the ticket.
class JctTicketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = tickettest::PlaceFixture("jct_full.xml", u"C:\\Tickets\\jct_full.xml");
    // Open comes before LoadFile because it creates the document; a ticket that was not opened
    // refuses XML, as a later test shows. The asserts here keep a test body from running on an
    // empty ticket.
    ASSERT_TRUE(ticket_.Open());
    ASSERT_TRUE(ticket_.LoadFile(path_));
  }
  tovtest::TempRoot root_;
  std::u16string path_;
  JCTTicket ticket_;
};

// The table pairs a path with whether it answers and with what text. In rows with found false the
// text is only a filler and is not compared.
TEST_F(JctTicketTest, ReadsValuesNamesCountsAndXmlByPath) {
  struct Case {
    std::u16string path;
    bool found;
    std::u16string text;
  } cases[] = {
      {F(u"[@feature-Type='dd:Huelight']/Default/dd:Huelight"), true, u"enabled"},
      {F(u"[@feature-Type='media:MediaOutput']/Option[@id='OutputBinAuto']/media:MediaOutput/dd:PageOrientation"), true,
       u"FaceUp"},
      // Positions start at 1: [2] is the second option, [0] matches nothing.
      {F(u"[@feature-Type='media:MediaSize']/Option[2]/media:MediaSize/dd:MediaSizeID"), true, u"iso_a4_210x297mm"},
      {F(u"[@feature-Type='media:MediaSize']/Option") + QPrint::MakeIndexPredicate(0) + u"/media:MediaSize/dd:MediaSizeID",
       false, u""},
      // The file is UTF-8: the non-ASCII name reads back unchanged.
      {u"/Capabilities/Task/Name", true, u"B\u00fcro Drucker"},
      {u"/Capabilities/Task/Nothing", false, u""},
      {u"", false, u""},
  };
  for (const Case& c : cases) {
    std::u16string text = u"unchanged";
    // The path is narrowed for the failure message by copying code units one by one, which works
    // because the paths in the table are plain ASCII.
    EXPECT_EQ(ticket_.GetValue(c.path, &text, false), c.found) << std::string(c.path.begin(), c.path.end());
    if (c.found) {
      EXPECT_EQ(text, c.text);
    }
  }
  // The path exists, so the refusal comes from the null output pointer alone.
  EXPECT_FALSE(ticket_.GetValue(u"/Capabilities/Task/Name", nullptr, false));

  // The first path of the list that answers gives the text.
  std::u16string text;
  // The first path matches nothing and is passed over; the second supplies "1". An empty list and
  // a list without any match both give false.
  EXPECT_TRUE(ticket_.GetValues({u"/Capabilities/None", F(u"[@feature-Type='dd:EconoMode']/Default/dd:EconoMode")}, &text, true));
  EXPECT_EQ(text, u"1");
  EXPECT_FALSE(ticket_.GetValues({}, &text, true));
  EXPECT_FALSE(ticket_.GetValues({u"/Capabilities/None"}, &text, true));

  // Starts at a value no count can have, so the 5 below must have been written by the call.
  int32_t count = -1;
  // Default plus four options, counted as element children (white space is not kept).
  EXPECT_TRUE(ticket_.GetChildCount(F(u"[@feature-Type='media:MediaSize']"), &count));
  EXPECT_EQ(count, 5);
  EXPECT_FALSE(ticket_.GetChildCount(F(u"[@feature-Type='media:None']"), &count));

  std::u16string name;
  // The star step selects whatever element stands under Default; the name comes back with its
  // prefix, dd:Huelight and not Huelight.
  EXPECT_TRUE(ticket_.GetNodeName(F(u"[@feature-Type='dd:Huelight']/Default/*"), &name));
  EXPECT_EQ(name, u"dd:Huelight");
  std::u16string xml;
  // Yields the markup of the element itself, tags included, where GetValue gives only the text.
  // The expected string carries no namespace declaration for dd.
  EXPECT_TRUE(ticket_.GetNodeXml(F(u"[@feature-Type='dd:EconoMode']/Default/dd:EconoMode"), &xml));
  EXPECT_EQ(xml, u"<dd:EconoMode>1</dd:EconoMode>");
}

// Edits the loaded document, saves it, then checks the file in two ways: with an outside parser
// and with a second ticket.
TEST_F(JctTicketTest, ChangesNodesAndSavesWellFormedXmlThatReadsBack) {
  EXPECT_TRUE(ticket_.AddNode(u"/Capabilities/Task", u"Note"));
  // The note must exist before its text can be set. Its text holds <, & and quotes, so the file is
  // well formed only if saving escapes them, and the second ticket must get the plain characters
  // back.
  EXPECT_TRUE(ticket_.SetNodeText(u"/Capabilities/Task/Note", u"a < b & \"c\""));
  EXPECT_TRUE(ticket_.SetNodeText(F(u"[@feature-Type='dd:Huelight']/Default/dd:Huelight"), u"disabled"));
  // Removes the whole Feature element that matches the predicate; its JPEGPassthrough sibling is
  // looked up after the reload to show that the others stay.
  EXPECT_TRUE(ticket_.RemoveNode(F(u"[@feature-Type='dd:PNGPassthrough']")));
  // This path is written without a leading slash, unlike the one given to RemoveNode.
  EXPECT_TRUE(ticket_.RemoveTopLevelNode(u"Capabilities/Task/Name"));
  // Missing node, empty name or text: refused.
  EXPECT_FALSE(ticket_.AddNode(u"/Capabilities/None", u"Note"));
  EXPECT_FALSE(ticket_.AddNode(u"/Capabilities/Task", u""));
  EXPECT_FALSE(ticket_.SetNodeText(u"/Capabilities/Task/Note", u""));
  EXPECT_FALSE(ticket_.RemoveNode(u"/Capabilities/None"));

  const std::u16string out = u"C:\\Tickets\\saved.xml";
  ASSERT_TRUE(ticket_.Save(out));
  // Save takes a Windows path, but the file is read and checked from Linux, so the path has to be
  // mapped into the test root first.
  std::string linux = tickettest::LinuxPath(out);
  std::string bytes = tickettest::ReadAll(linux);
  ASSERT_FALSE(bytes.empty());
  // The text only: the two zero bytes that end the in-memory copy are not written.
  EXPECT_EQ(bytes.find('\0'), std::string::npos);
  // An exit status of 0 from xmllint means the file parsed. --noout suppresses the tree, and the
  // single quotes keep the shell from splitting the path.
  EXPECT_EQ(tovtest::RunShell("xmllint --noout '" + linux + "'"), 0);

  // A fresh ticket, so that the answers below come from the saved file and not from the document
  // edited in memory.
  JCTTicket again;
  ASSERT_TRUE(again.Open());
  ASSERT_TRUE(again.LoadFile(out));
  std::u16string text;
  EXPECT_TRUE(again.GetValue(u"/Capabilities/Task/Note", &text, false));
  EXPECT_EQ(text, u"a < b & \"c\"");
  EXPECT_TRUE(again.GetValue(F(u"[@feature-Type='dd:Huelight']/Default/dd:Huelight"), &text, false));
  EXPECT_EQ(text, u"disabled");
  EXPECT_FALSE(again.FindNode(F(u"[@feature-Type='dd:PNGPassthrough']")));
  EXPECT_FALSE(again.FindNode(u"/Capabilities/Task/Name"));
  EXPECT_TRUE(again.FindNode(F(u"[@feature-Type='dd:JPEGPassthrough']")));

  EXPECT_FALSE(ticket_.Save(u""));
  EXPECT_FALSE(ticket_.SaveDocument(nullptr, out));
}

// The second argument of AppendValue and AppendXml picks the mode: false replaces the document,
// true adds to it. Bad markup, a null pointer and an empty string are refused in replace mode, and
// the fixture's value must still be readable afterwards.
TEST_F(JctTicketTest, AFailedReplaceKeepsTheOldDocument) {
  EXPECT_FALSE(ticket_.AppendValue("<Capabilities><Task></Capabilities>", false));
  EXPECT_FALSE(ticket_.AppendValue(nullptr, false));
  EXPECT_FALSE(ticket_.AppendXml(u"", false));
  std::u16string text;
  EXPECT_TRUE(ticket_.GetValue(F(u"[@feature-Type='dd:Huelight']/Default/dd:Huelight"), &text, false));
  EXPECT_EQ(text, u"enabled");
  // A good text replaces it; appending adds a document element under the root.
  EXPECT_TRUE(ticket_.AppendValue("<Other><A>1</A></Other>", false));
  // Shows that the replacement was complete: nothing of the fixture is left beside Other.
  EXPECT_FALSE(ticket_.FindNode(u"/Capabilities"));
  EXPECT_TRUE(ticket_.AppendValue("<B>2</B>", true));
  // The appended B became a child of the document element Other, next to A, so its path starts
  // with /Other.
  EXPECT_TRUE(ticket_.GetValue(u"/Other/B", &text, false));
  EXPECT_EQ(text, u"2");
  EXPECT_FALSE(ticket_.AppendValue("<B>2", true));
  EXPECT_TRUE(ticket_.CheckDocument(ticket_.document()) == false);
}

}  // namespace

// Checks the second decoding attempt. Each of the three bytes becomes one letter: EF gives U+00EF,
// BF gives U+00BF and BE gives U+00BE. Another ANSI code page could give other letters, hence the
// skip.
TEST(JctTicket, TextRejectedAsUtf8IsTriedInTheAnsiCodePage) {
  if (GetACP() != 1252) GTEST_SKIP() << "needs the Western ANSI code page";
  tovtest::TempRoot root;
  JCTTicket ticket;
  ASSERT_TRUE(ticket.Open());
  // EF BF BE is U+FFFE in UTF-8, which XML does not allow; in 1252 it is three letters.
  ASSERT_TRUE(ticket.AppendValue("<T>\xEF\xBF\xBE</T>", false));
  std::u16string text;
  EXPECT_TRUE(ticket.GetValue(u"/T", &text, false));
  EXPECT_EQ(text, u"\u00EF\u00BF\u00BE");
}

TEST(JctTicket, LoadsFromAStreamAndRefusesWhatItCannotRead) {
  tovtest::TempRoot root;
  JCTTicket ticket;
  EXPECT_FALSE(ticket.GetValue(u"/a", nullptr, false));
  EXPECT_FALSE(ticket.AppendXml(u"<a/>", false));  // not opened: no document
  ASSERT_TRUE(ticket.Open());
  // RPC_E_CHANGED_MODE means COM was already initialised on this thread with another apartment
  // model. COM is usable then, so the test accepts it like a success.
  EXPECT_TRUE(SUCCEEDED(ticket.comResult()) || ticket.comResult() == RPC_E_CHANGED_MODE);

  IStream* stream = nullptr;
  // TRUE ties the memory block to the stream: the last Release frees both.
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  const char xml[] = "<R><V>stream</V></R>";
  ULONG put = 0;
  // One byte less than the array, so the terminating zero stays out of the stream; XML does not
  // allow that character.
  ASSERT_EQ(stream->Write(xml, sizeof xml - 1, &put), S_OK);
  EXPECT_TRUE(ticket.LoadStream(stream));  // read from the start whatever the position
  // The stream is released before the first query, so the ticket has to answer from its own parsed
  // document.
  stream->Release();
  std::u16string text;
  EXPECT_TRUE(ticket.GetValue(u"/R/V", &text, false));
  EXPECT_EQ(text, u"stream");

  EXPECT_FALSE(ticket.LoadStream(nullptr));
  EXPECT_FALSE(ticket.LoadFile(u""));
  EXPECT_FALSE(ticket.LoadFile(u"C:\\Tickets\\missing.xml"));
  // Still usable after the failures.
  EXPECT_TRUE(ticket.GetValue(u"/R/V", &text, false));
  // For this ticket Close drops the document: document() turns null and a path that answered a
  // moment ago fails. A DeviceTicket keeps its document, as tested further down.
  EXPECT_TRUE(ticket.Close());
  EXPECT_EQ(ticket.document(), nullptr);
  EXPECT_FALSE(ticket.GetValue(u"/R/V", &text, false));
}

// Pins the limits of two helpers. The predicate carries numbers up to 999, and 1000 leaves the
// brackets empty.
TEST(JctTicket, IndexPredicateAndTextMeasure) {
  struct {
    int32_t n;
    const char16_t* predicate;
  } predicates[] = {{0, u"[0]"}, {1, u"[1]"}, {42, u"[42]"}, {999, u"[999]"}, {1000, u"[]"}};
  for (auto& p : predicates) EXPECT_EQ(QPrint::MakeIndexPredicate(p.n), p.predicate) << p.n;

  // The ticket is not opened here; measuring text needs no document.
  JCTTicket ticket;
  // 409600 characters, 400 times 1024, is the longest text accepted; one more is refused. An empty
  // string is valid with length 0, while a null text or a null output is not.
  std::string limit(409600, 'x');
  int32_t length = -1;
  EXPECT_TRUE(ticket.MeasureText(limit.c_str(), &length));
  EXPECT_EQ(length, 409600);
  std::string over(409601, 'x');
  EXPECT_FALSE(ticket.MeasureText(over.c_str(), &length));
  EXPECT_TRUE(ticket.MeasureText("", &length));
  EXPECT_EQ(length, 0);
  EXPECT_FALSE(ticket.MeasureText(nullptr, &length));
  EXPECT_FALSE(ticket.MeasureText("abc", nullptr));
}

namespace {

// The two pages differ only in the State text, so the value read back tells which fetch an answer
// came from.
const char kStatusTree[] = "<ProductStatus><Status><State>ready</State></Status></ProductStatus>";
const char kStatusTree2[] = "<ProductStatus><Status><State>busy</State></Status></ProductStatus>";

// Runs a ticket against FakeTreeProvider, which counts the asks and the buffers handed out. The
// test owns the ticket as a raw pointer and deletes it in TearDown.
class DeviceTicketTest : public ::testing::Test {
 protected:
  void Make(int32_t type) {
    // Set before the factory call, since the factory picks the ticket class from the type the
    // provider reports.
    provider_.deviceType = type;
    QPrint::CreateDeviceTicketForConnection(u"192.0.2.7", &ticket_, &provider_);
    ASSERT_NE(ticket_, nullptr);
    ASSERT_TRUE(ticket_->Initialize(u"192.0.2.7", &provider_));
  }
  void TearDown() override {
    delete ticket_;
    // Checked after the delete: each buffer the provider allocated must have been returned through
    // ReleaseTree by then.
    EXPECT_EQ(provider_.outstanding, 0);
  }
  tovtest::TempRoot root_;
  FakeTreeProvider provider_;
  DeviceTicket* ticket_ = nullptr;
};

// The last argument of GetValue says whether a cached tree will do. The provider's page is swapped
// between queries, so "ready" or "busy" shows whether the cache or the device answered.
TEST_F(DeviceTicketTest, FetchesATreeOnceAnswersFromCacheAndRefetchesOnRequest) {
  Make(1);
  EXPECT_EQ(ticket_->GetDeviceType(), 1);
  provider_.trees[u"ProductStatus"] = kStatusTree;
  std::u16string text;
  // The cache is allowed but still empty, so this query has to ask the device.
  EXPECT_TRUE(ticket_->GetValue(u"/ProductStatus/Status/State", &text, true));
  EXPECT_EQ(text, u"ready");
  EXPECT_EQ(provider_.asks[u"ProductStatus"], 1);
  EXPECT_EQ(provider_.lastAddress, u"192.0.2.7");

  provider_.trees[u"ProductStatus"] = kStatusTree2;
  EXPECT_TRUE(ticket_->GetValue(u"/ProductStatus/Status/State", &text, true));
  EXPECT_EQ(text, u"ready");
  EXPECT_EQ(provider_.asks[u"ProductStatus"], 1);

  // False forces a new ask although the tree is cached: the count rises to 2 and the text changes
  // to "busy".
  EXPECT_TRUE(ticket_->GetValue(u"/ProductStatus/Status/State", &text, false));
  EXPECT_EQ(text, u"busy");
  EXPECT_EQ(provider_.asks[u"ProductStatus"], 2);
  // The old copy was replaced, not kept beside the new one.
  std::u16string xml;
  // Fetched trees hang under one ZORXMLTree element, so its markup shows everything the ticket
  // holds.
  EXPECT_TRUE(ticket_->GetNodeXml(u"/ZORXMLTree", &xml));
  EXPECT_EQ(xml, u"<ZORXMLTree><ProductStatus><Status><State>busy</State></Status></ProductStatus></ZORXMLTree>");

  int32_t count = 0;
  // Takes no cache flag; the ask count staying at 2 shows that the cached tree answered.
  EXPECT_TRUE(ticket_->GetChildCount(u"/ProductStatus/Status", &count));
  EXPECT_EQ(count, 1);
  EXPECT_EQ(provider_.asks[u"ProductStatus"], 2);

  // A tree the device does not give: false, the document as it was.
  EXPECT_FALSE(ticket_->GetValue(u"/ProductConfig/Name", &text, true));
  EXPECT_EQ(provider_.asks[u"ProductConfig"], 1);
  EXPECT_TRUE(ticket_->FindNode(u"ProductStatus"));
  // Two status fetches plus the refused ProductConfig ask make three. ReleaseTree is thus called
  // after a refusal too, and the fake counts a call even when the text is null.
  EXPECT_EQ(provider_.releases, 3);
}

// A device that answers a tree with a page of another root element: the page
// is fetched once for any number of cached queries and kept once.
TEST_F(DeviceTicketTest, APageUnderAnotherRootIsFetchedOnceAndKeptOnce) {
  Make(1);
  // The ticket asks for ProductStatus but gets an element named ProductStatusDyn, so the path
  // cannot match and GetValue fails however often it is tried.
  provider_.trees[u"ProductStatus"] = "<ProductStatusDyn><Status><State>ready</State></Status></ProductStatusDyn>";
  std::u16string text;
  // A miss must not look like an empty cache: after 2000 failed lookups the device has been asked
  // once.
  for (int i = 0; i < 2000; ++i) EXPECT_FALSE(ticket_->GetValue(u"/ProductStatus/Status/State", &text, true));
  EXPECT_EQ(provider_.asks[u"ProductStatus"], 1);
  // A fresh query replaces the copy instead of adding one.
  EXPECT_FALSE(ticket_->GetValue(u"/ProductStatus/Status/State", &text, false));
  EXPECT_EQ(provider_.asks[u"ProductStatus"], 2);
  std::u16string xml;
  EXPECT_TRUE(ticket_->GetNodeXml(u"/ZORXMLTree", &xml));
  EXPECT_EQ(xml, u"<ZORXMLTree><ProductStatusDyn><Status><State>ready</State></Status></ProductStatusDyn></ZORXMLTree>");
}

TEST_F(DeviceTicketTest, TreeNamesComeFromThePathOrTheVariantsTable) {
  // Type 2 gives the variant whose table is checked at the end of this test.
  Make(2);
  EXPECT_EQ(ticket_->GetDeviceType(), 2);
  struct {
    const char16_t* path;
    bool found;
    const char16_t* tree;
  } cases[] = {
      {u"/ProductConfig/ProductInformation/Name", true, u"ProductConfig"},
      {u"SuppliesStatusPage", true, u"SuppliesStatusPage"},
      {u"/DeviceStatusPage", true, u"DeviceStatusPage"},
      {u"x/ConfigurationPage", true, u"ConfigurationPage"},
      {u"MediaHandling", false, u""},  // an entry of the other variant's table
      {u"", false, u""},
  };
  for (auto& c : cases) {
    std::u16string name;
    EXPECT_EQ(ticket_->GetTreeName(c.path, &name), c.found) << std::u16string(c.path).size();
    if (c.found) {
      EXPECT_EQ(name, c.tree);
    }
  }
  int32_t count = 0;
  const std::u16string* table = ticket_->GetPathTable(&count);
  // An assert and not an expect, because entry 5 is read below and exists only with at least six
  // entries.
  ASSERT_EQ(count, 6);
  EXPECT_EQ(table[0], u"PaperHandling");
  EXPECT_EQ(table[5], u"ConfigurationPage");
  // The cast is unchecked and relies on the factory making this class for type 2.
  EXPECT_FALSE(static_cast<QPrint::DeviceTicketLELegacy*>(ticket_)->IsExtended());
}

}  // namespace

// Walks the factory through supported and unsupported types, then through missing arguments, and
// last checks Initialize and the base class on their own.
TEST(DeviceTicket, CreatedByDeviceTypeAndInitialisedOnlyWithAddressAndProvider) {
  tovtest::TempRoot root;
  FakeTreeProvider provider;
  struct {
    int32_t type;
    bool made;
    int32_t answered;
  } kinds[] = {{1, true, 1}, {2, true, 2}, {0, false, 0}, {3, false, 0}};
  for (auto& k : kinds) {
    provider.deviceType = k.type;
    // A marker that is not null, so a null result for types 0 and 3 proves that the factory wrote
    // the pointer.
    DeviceTicket* ticket = reinterpret_cast<DeviceTicket*>(1);
    QPrint::CreateDeviceTicketForConnection(u"host1", &ticket, &provider);
    EXPECT_EQ(provider.initialized, u"host1");
    EXPECT_EQ(ticket != nullptr, k.made) << k.type;
    if (ticket) {
      EXPECT_EQ(ticket->GetDeviceType(), k.answered);
      EXPECT_TRUE(ticket->Initialize(u"host1", &provider));
      std::u16string xml;
      EXPECT_TRUE(ticket->GetNodeXml(u"/ZORXMLTree", &xml));
      // Initialize alone gives an empty root element, before any tree has been fetched.
      EXPECT_EQ(xml, u"<ZORXMLTree/>");
      EXPECT_TRUE(ticket->Close());
      EXPECT_NE(ticket->document(), nullptr);  // Close keeps the document
      delete ticket;
    }
  }
  // The same marker tells two refusals apart: an empty address leaves the pointer untouched, while
  // a missing provider sets it to null.
  DeviceTicket* none = reinterpret_cast<DeviceTicket*>(1);
  QPrint::CreateDeviceTicketForConnection(u"", &none, &provider);
  EXPECT_EQ(none, reinterpret_cast<DeviceTicket*>(1));  // nothing happens without an address
  QPrint::CreateDeviceTicketForConnection(u"host1", &none, nullptr);
  EXPECT_EQ(none, nullptr);

  QPrint::DeviceTicketLEDM ledm;
  EXPECT_FALSE(ledm.Initialize(u"", &provider));
  EXPECT_FALSE(ledm.Initialize(u"host1", nullptr));
  // With a valid address and provider, Initialize still fails when the provider itself refuses the
  // connection.
  provider.accept = false;
  EXPECT_FALSE(ledm.Initialize(u"host1", &provider));
  QPrint::DeviceTicket base;
  EXPECT_EQ(base.GetDeviceType(), 0);
  // A value other than 0, so the check below shows that the base class writes the count as well as
  // returning null.
  int32_t count = 9;
  EXPECT_EQ(base.GetPathTable(&count), nullptr);
  EXPECT_EQ(count, 0);
}

TEST(JctTicket, ParseErrorsGoToTheDebugOutput) {
  tovtest::TempRoot root;
  // Creating this empty file in the test root switches debug output on. It has to exist before the
  // parse that should be logged.
  std::ofstream(root.path() + "/debug-output.on").close();
  ASSERT_TRUE(platform::DebugOutputEnabled());
  JCTTicket ticket;
  ASSERT_TRUE(ticket.Open());
  EXPECT_FALSE(ticket.AppendValue("<a>\n<b></a>", false));
  std::string log = tickettest::ReadAll(platform::DebugLogPath());
  size_t at = log.find("Failed to load XML from stream.");
  ASSERT_NE(at, std::string::npos) << log;
  // Each search starts where the previous one matched, so the heading has to come before the error
  // code and the code before the fields.
  size_t code = log.find("  Error code = 0x", at);
  ASSERT_NE(code, std::string::npos) << log;
  // The fields may follow the code in any order, except that the line position must come right
  // after the line number. The URL is empty because the text came from memory.
  for (const char* field : {"\n  File Position: ", "\n  Line Number: 2\n  Line Position: ", "\n  Reason: ",
                            "\n  Source: ", "\n  URL String: \n"})
    EXPECT_NE(log.find(field, code), std::string::npos) << field << "\n" << log;
}
