// Display names of option keywords: fixed texts, the queue's media-size names
// for standard paper sizes, and whole lists through the core UI helper.
#include "settings/coreui/option_display_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/byte_codec.h"
#include "platform/spooler_admin.h"
#include "platform/text.h"
#include "platform/store.h"
#include "settings/coreui/core_gpd_helper.h"
#include "test_queue.h"
#include "win32/windows.h"

namespace {

// Name as UTF-16LE code units, three zero bytes, then the id (u32).
void AddRecord(std::vector<BYTE>& data, const std::string& name, DWORD id) {
  // Writes the char as the low byte and a zero as the high byte, which is correct UTF-16LE for
  // ASCII names only: "A4" becomes 41 00 34 00.
  for (char c : name) {
    data.push_back(static_cast<BYTE>(c));
    data.push_back(0);
  }
  // A name of n characters gives a record of 2n + 7 bytes, so "Envelope DL" takes 22 + 3 + 4 = 29.
  // The length is odd, so the record after it can start at an odd offset.
  data.insert(data.end(), {0, 0, 0});
  for (int i = 0; i < 4; ++i) data.push_back(static_cast<BYTE>(id >> (8 * i)));
}

class DisplayNameTest : public ::testing::Test {
 protected:
  // EXPECT is used here because ASSERT returns from its function, which GoogleTest does not
  // support in a constructor. After a failure the body simply runs on.
  DisplayNameTest() {
    EXPECT_TRUE(queue_.Install(tovtest::QueueSetup()));
    printer = queue_.printer();
    // The count is a queue value of its own beside the records, so it has to match the number of
    // AddRecord calls below.
    DWORD count = 3;
    EXPECT_EQ(SetPrinterDataW(printer, u"JXMediaSizeCount", REG_DWORD, reinterpret_cast<BYTE*>(&count), 4),
              DWORD(ERROR_SUCCESS));
    std::vector<BYTE> records;
    // The ids are the Windows DMPAPER_ numbers of these sizes: 1 for Letter, 9 for A4, 27 for the
    // DL envelope. They link a paper option to its record.
    AddRecord(records, "Letter (8.5 x 11 in)", 1);
    AddRecord(records, "A4 (210 x 297 mm)", 9);
    AddRecord(records, "Envelope DL", 27);
    EXPECT_EQ(SetPrinterDataW(printer, u"JXMEDIAINSIZEFOREGDATA", REG_BINARY, records.data(), DWORD(records.size())),
              DWORD(ERROR_SUCCESS));
    std::string error;
    gpd = platform::GpdFile::Load(tovtest::DataFile("core_helper.gpd"), &error);
    EXPECT_TRUE(gpd) << error;
    core = platform::CreateGpdCoreHelper(gpd);
    // The public DEVMODEW and the private area lie in one zero-filled buffer, and dmSize and
    // dmDriverExtra tell where one ends and how long the other is. Resizing the image later would
    // leave dm dangling.
    image.resize(sizeof(DEVMODEW) + kJXStoredSize);
    auto* dm = reinterpret_cast<DEVMODEW*>(image.data());
    dm->dmSize = sizeof(DEVMODEW);
    dm->dmDriverExtra = kJXStoredSize;
    helper = std::make_unique<CoreGPDPPDHelper>(core, dm, DWORD(image.size()), printer, u"Office", nullptr);
  }
  // The order matters: the helper was built on the core and the printer handle, so it goes first,
  // then the core's reference, then the queue. The members, with root last, are destroyed after
  // this body.
  ~DisplayNameTest() override {
    helper.reset();
    if (core) core->Release();
    queue_.Close();
    platform::store::CloseThreadConnection();
  }
  std::u16string Name(OptionDisplayNameCatalog& catalog, const char16_t* feature, const char16_t* option) {
    char16_t* name = nullptr;
    if (!catalog.GetDisplayName(feature, option, helper.get(), &name)) return u"<none>";
    std::u16string s = name;
    delete[] reinterpret_cast<BYTE*>(name);
    return s;
  }

  // Declared first so that it exists before the queue is installed and outlives the other members.
  tovtest::TempRoot root;
  tovtest::TestQueue queue_;
  HANDLE printer = nullptr;
  std::shared_ptr<const platform::GpdFile> gpd;
  IPrintCoreHelper* core = nullptr;
  std::vector<BYTE> image;
  std::unique_ptr<CoreGPDPPDHelper> helper;
};

TEST_F(DisplayNameTest, NamesOfSingleOptions) {
  // Without a module the catalogue has no string resources to draw on, so a name must come from
  // the fixed texts or from the queue's records. B4 has no record here and therefore gets none.
  OptionDisplayNameCatalog catalog(nullptr);
  struct Case {
    int pdl;
    const char16_t* feature;
    const char16_t* option;
    const char16_t* name;
  } cases[] = {
      {kPdlPcl6, u"PaperSize", u"8_5x13", u"Oficio 8.5x13"},
      {kPdlPcl6, u"pagesize", u"CUSTOMSIZE", u"Customsize"},
      {kPdlPostScript, u"PageSize", u"CUSTOMSIZE", u"<none>"},
      {kPdlPostScript, u"PageSize", u"EXECUTIVE_JIS", u"Executive (JIS)"},
      // Standard sizes are named as the queue lists its media sizes.
      {kPdlPcl6, u"PaperSize", u"ENV_DL", u"Envelope DL"},
      {kPdlPcl6, u"PaperSize", u"env_dl", u"Envelope DL"},
      {kPdlPcl6, u"PaperSize", u"A4", u"A4 (210 x 297 mm)"},
      {kPdlPcl6, u"PaperSize", u"B4", u"<none>"},
      {kPdlPcl6, u"InputBin", u"TrayExt1", u"<none>"},
      {kPdlPcl6, u"MediaType", u"NOT_A_MEDIA", u"<none>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::ToUtf8(c.option));
    // The helper is shared by all rows and keeps its PDL, so it is set anew for each. CUSTOMSIZE
    // shows the effect: named for PCL 6, unnamed for PostScript.
    helper->SetPDLType(c.pdl);
    EXPECT_EQ(Name(catalog, c.feature, c.option), c.name);
  }
  // A sheet catalogue names envelopes by their own strings, which this
  // catalogue's (missing) module does not have.
  OptionDisplayNameCatalog sheet(nullptr, true);
  helper->SetPDLType(kPdlPcl6);
  EXPECT_EQ(Name(sheet, u"PaperSize", u"ENV_DL"), u"<none>");
  EXPECT_EQ(Name(sheet, u"PaperSize", u"A4"), u"A4 (210 x 297 mm)");
}

TEST_F(DisplayNameTest, WholeListsThroughTheHelper) {
  char16_t** names = nullptr;
  int32_t count = 0;
  // The list has one slot for each option, named or not, so three options with two names still
  // give a count of 3. A null slot must be tested before it is used as text.
  ASSERT_EQ(helper->EnumOptionDisplayNames(u"PaperSize", &names, &count, 0), kCoreOk);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(std::u16string(names[0]), u"Letter (8.5 x 11 in)");
  EXPECT_EQ(std::u16string(names[1]), u"A4 (210 x 297 mm)");
  EXPECT_EQ(names[2], nullptr);  // LEGAL: no media-size record with id 5
  FreePointerArray(reinterpret_cast<void**>(names), count);

  names = nullptr;
  // A feature can also be given by number through the same parameter; the form name feature lists
  // three entries, as PaperSize does.
  ASSERT_EQ(helper->EnumOptionDisplayNames(FeatureIdArg(kFeatureIdFormName), &names, &count, 0), kCoreOk);
  EXPECT_EQ(count, 3);
  FreePointerArray(reinterpret_cast<void**>(names), count);
  // Two failures are told apart: Collate gives kCoreFailed, the id 16 gives kCoreNotFound.
  EXPECT_EQ(helper->EnumOptionDisplayNames(u"Collate", &names, &count, 0), kCoreFailed);
  EXPECT_EQ(helper->EnumOptionDisplayNames(FeatureIdArg(16), &names, &count, 0), kCoreNotFound);
}

// The process-wide catalogue serves every queue of the process: a list takes
// the media-size names the queue has when it is asked, not those of the first
// queue it was asked for.
TEST_F(DisplayNameTest, WholeListsTakeTheQueuesNamesOfTheMoment) {
  char16_t** names = nullptr;
  int32_t count = 0;
  ASSERT_EQ(helper->EnumOptionDisplayNames(u"PaperSize", &names, &count, 0), kCoreOk);
  ASSERT_GE(count, 1);
  EXPECT_EQ(std::u16string(names[0]), u"Letter (8.5 x 11 in)");
  FreePointerArray(reinterpret_cast<void**>(names), count);

  std::vector<BYTE> records;
  // The id stays 1 and the text changes, so a list remembered from the first call would still say
  // "Letter (8.5 x 11 in)" and fail below.
  AddRecord(records, "US Letter", 1);
  ASSERT_EQ(SetPrinterDataW(printer, u"JXMEDIAINSIZEFOREGDATA", REG_BINARY, records.data(), DWORD(records.size())),
            DWORD(ERROR_SUCCESS));
  DWORD one = 1;
  ASSERT_EQ(SetPrinterDataW(printer, u"JXMediaSizeCount", REG_DWORD, reinterpret_cast<BYTE*>(&one), 4),
            DWORD(ERROR_SUCCESS));
  names = nullptr;
  ASSERT_EQ(helper->EnumOptionDisplayNames(u"PaperSize", &names, &count, 0), kCoreOk);
  ASSERT_GE(count, 1);
  ASSERT_NE(names[0], nullptr);
  EXPECT_EQ(std::u16string(names[0]), u"US Letter");
  FreePointerArray(reinterpret_cast<void**>(names), count);
}

// The accessory features list their options' fixed texts: the accessory's
// name, its bin range or the output bins it provides, from the PostScript
// variant of the tables on a PostScript queue.
TEST(AccessoryDisplayNames, FixedTextsByFeatureAndPdl) {
  tovtest::TempRoot root;
  std::string error;
  std::shared_ptr<const platform::GpdFile> gpd = platform::GpdFile::Load(tovtest::DataFile("accessories.gpd"), &error);
  ASSERT_TRUE(gpd) << error;
  IPrintCoreHelper* core = platform::CreateGpdCoreHelper(gpd);
  std::vector<BYTE> image(sizeof(DEVMODEW) + kJXStoredSize);
  auto* dm = reinterpret_cast<DEVMODEW*>(image.data());
  dm->dmSize = sizeof(DEVMODEW);
  dm->dmDriverExtra = kJXStoredSize;
  OptionDisplayNameCatalog catalog(nullptr);
  struct Case {
    const char16_t* feature;
    int pdl;
    std::vector<std::u16string> names;  // u"-" for no name
  } cases[] = {
      {u"JXInstallableHCO", 2, {u"Not Installed", u"5-Bin Mailbox", u"8-Bin Mailbox", u"-"}},
      {u"JXInstallableHCO", 3, {u"Not Installed", u"5-Bin Mailbox", u"-", u"-"}},
      {u"JXMOutputBinHCOMap", 2, {u"Auto", u"StaplerStacker1-StaplerStacker2"}},
      {u"JXOutputBinPMLRange", 3, {u"0-0", u"2-4"}},
  };
  for (const Case& c : cases) {
    // A new helper for each row keeps one row's PDL from reaching the next. It has no printer, so
    // these names cannot depend on queue data.
    CoreGPDPPDHelper helper(core, dm, DWORD(image.size()), nullptr, u"Finisher", nullptr);
    helper.SetPDLType(c.pdl);
    char16_t** names = nullptr;
    int32_t count = 0;
    ASSERT_TRUE(catalog.GetDisplayNames(c.feature, &names, &count, &helper)) << platform::ToUtf8(c.feature);
    ASSERT_EQ(count, int32_t(c.names.size()));
    for (int32_t i = 0; i < count; ++i)
      EXPECT_EQ(names[i] ? std::u16string(names[i]) : u"-", c.names[i]) << platform::ToUtf8(c.feature) << " " << i;
    FreePointerArray(reinterpret_cast<void**>(names), count);
  }
  // The last helper has already gone out of scope here, so nothing built on the core outlives it.
  core->Release();
}

}  // namespace
