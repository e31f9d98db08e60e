// The print-schema edits of tovcfg's provider on fixture documents, for
// queues whose printer data and cached device answers the tests set: what
// the context learns, which options are marked constrained or renamed, and
// the pages-per-sheet choice carried into the packed private area. Edited
// documents are read back with a real XML parser (xml.etree, xmllint).
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "config_test_support.h"
#include "devmode_images.h"
#include "foundation/paper_utility.h"
#include "foundation/user_printer_settings.h"
#include "platform/paths.h"
#include "print_schema.h"
#include "win32/windows.h"

namespace {

using cfg::PrintSchemaEditor;

// A file that cannot be opened yields an empty string without a failure here; the mistake shows up
// later, when the text is parsed or compared.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The search goes on behind the inserted text, so `to` may contain `from`: JX_USERCUSTOMFORM1 can
// become JX_USERCUSTOMFORM1_DONT_DELETE without being found again. `from` must not be empty, since
// an empty text is found at every position.
void Replace(std::string& text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// A test writes printer data, builds a PrintSchemaEditor on the printer, has it edit a DOM
// document and reads the saved result with outside tools. The data has to be in place before the
// editor is built, because its context loads once; a test that changes data afterwards makes a new
// editor. The setters stand for the places values come from: the queue itself, PrinterDriverData,
// and the cached device answers in BidiCache.
class PrintSchemaTest : public cfgtest::ConfigTest {
 public:
  // The case tables hold lambdas that receive the fixture as a PrintSchemaTest reference. Through
  // such a reference a test class derived from it may use public members but not protected ones,
  // hence the accessor.
  HANDLE printer() const { return printer_; }
  // COM must be initialised on this thread before Document can create its DOM objects.
  void SetUp() override {
    cfgtest::ConfigTest::SetUp();
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  }
  void TearDown() override {
    CoUninitialize();
    cfgtest::ConfigTest::TearDown();
  }

  void Dword(const char16_t* name, DWORD value) {
    ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(name), REG_DWORD, reinterpret_cast<BYTE*>(&value), 4),
              DWORD(ERROR_SUCCESS));
  }
  // The stapler flag as the feature engine writes it: one byte.
  void Stapling(BYTE value) {
    ASSERT_EQ(SetPrinterDataExW(printer_, u"PrinterDriverData", u"printStaplingSupported", REG_BINARY, &value, 1),
              DWORD(ERROR_SUCCESS));
  }
  // Writes four bytes under PrinterDriverData, where Stapling writes one. The context tests use
  // both to show that either width of the stapler flag is understood.
  void DriverDword(const char16_t* name, DWORD value) {
    ASSERT_EQ(SetPrinterDataExW(printer_, u"PrinterDriverData", name, REG_DWORD, reinterpret_cast<BYTE*>(&value), 4),
              DWORD(ERROR_SUCCESS));
  }
  // Each item ends in a zero and one more zero closes the list: Glossy and Matte become
  // "Glossy\0Matte\0\0". The terminators are part of the returned size, so callers store size() *
  // 2 bytes and add nothing.
  static std::u16string Multi(const std::vector<std::u16string>& items) {
    std::u16string m;
    for (auto& i : items) m += i + u'\0';
    return m + u'\0';
  }
  void MultiValue(const char16_t* name, const std::vector<std::u16string>& items) {
    std::u16string m = Multi(items);
    ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(name), REG_MULTI_SZ, (BYTE*)(m.data()),
                              DWORD(m.size() * 2)),
              DWORD(ERROR_SUCCESS));
  }
  // Stores the text with its single terminator. A value without a terminator, or one of bytes, has
  // to be written directly, as the tray name test does.
  void Bidi(const char16_t* name, const std::u16string& text, DWORD type = REG_SZ) {
    ASSERT_EQ(SetPrinterDataExW(printer_, u"PrinterDriverData\\BidiCache", name, type,
                                (BYTE*)(text.c_str()), DWORD((text.size() + 1) * 2)),
              DWORD(ERROR_SUCCESS));
  }
  void BidiDword(const char16_t* name, DWORD value) {
    ASSERT_EQ(SetPrinterDataExW(printer_, u"PrinterDriverData\\BidiCache", name, REG_DWORD,
                                reinterpret_cast<BYTE*>(&value), 4),
              DWORD(ERROR_SUCCESS));
  }
  // Version 1.0 among the cached answers is what makes GetPrintContractLevel return 2; tests that
  // skip this call get the behaviour of a device without a contract.
  void PrintContract() {
    BidiDword(u"PRINT_CONTRACT_VERSION_MAJOR", 1);
    BidiDword(u"PRINT_CONTRACT_VERSION_MINOR", 0);
  }

  // A DOM document of the text (with GROUP and NUP filled in for tickets).
  IXMLDOMDocument2* Document(std::string text) {
    // The checks are EXPECTs because an ASSERT can only stand in a function that returns void; a
    // failed creation is therefore caught by the null test that follows.
    IXMLDOMDocument2* doc = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument2,
                               reinterpret_cast<void**>(&doc)),
              S_OK);
    if (!doc) return nullptr;
    std::u16string wide = platform::FromUtf8(text);
    BSTR b = SysAllocString(wide.c_str());
    VARIANT_BOOL ok = VARIANT_FALSE;
    // For text that is not well formed loadXML returns S_FALSE, so comparing with S_OK also proves
    // that the document was parsed.
    EXPECT_EQ(doc->loadXML(b, &ok), S_OK);
    SysFreeString(b);
    // The fixture keeps the reference and releases it in its destructor, so tests use the returned
    // pointer without releasing it.
    docs_.push_back(doc);
    return doc;
  }
  IXMLDOMDocument2* Fixture(const std::string& name, const std::string& group = "PQGroup_BEST_PC",
                            const std::string& nup = "1") {
    std::string text = ReadFile(tovtest::DataFile(name));
    // The prefix here and the angle brackets in the next replacement limit the change to the
    // placeholders. With "4" the text ">NUP<" becomes ">4<". A fixture without placeholders passes
    // through unchanged.
    Replace(text, "ns0000:GROUP", "ns0000:" + group);
    Replace(text, ">NUP<", ">" + nup + "<");
    return Document(text);
  }
  ~PrintSchemaTest() override {
    for (auto* d : docs_) d->Release();
  }

  // The document saved to a file of the root.
  std::string Save(IXMLDOMDocument2* doc, const std::string& name) {
    // Starts as null so that a failed get_xml writes an empty file instead of reading a stray
    // pointer; freeing a null BSTR does nothing.
    BSTR xml = nullptr;
    EXPECT_EQ(doc->get_xml(&xml), S_OK);
    std::string path = root_.path() + "/" + name;
    // The stream is a temporary and is closed at the end of this statement, so the file is
    // complete when a tool opens it. A second save under the same name replaces the first.
    std::ofstream(path, std::ios::binary) << platform::ToUtf8(xml ? xml : u"");
    SysFreeString(xml);
    return path;
  }
  // "feature|option|constrained|values" per option, read back with xml.etree.
  std::set<std::string> Options(IXMLDOMDocument2* doc) {
    std::string path = Save(doc, "doc.xml");
    // Checks that the edit left well-formed XML before the options are read from it.
    EXPECT_EQ(tovtest::RunShell("xmllint --noout '" + path + "'"), 0);
    std::string out = path + ".txt";
    EXPECT_EQ(tovtest::RunShell("python3 '" + tovtest::DataFile("schema_options.py") + "' '" + path + "' > '" + out + "'"), 0);
    // A set drops order and duplicates, so these lines show which options exist but not how often;
    // Count is there for numbers.
    std::set<std::string> lines;
    std::ifstream in(out);
    for (std::string line; std::getline(in, line);) lines.insert(line);
    return lines;
  }
  // An XPath count of the saved document, as xmllint gives it.
  std::string Count(IXMLDOMDocument2* doc, const std::string& xpath) {
    std::string path = Save(doc, "count.xml");
    std::string out = path + ".txt";
    // The expression stands in double quotes for the shell, so it has to use single quotes for its
    // own strings and must not contain a dollar sign.
    EXPECT_EQ(tovtest::RunShell("xmllint --xpath \"" + xpath + "\" '" + path + "' > '" + out + "'"), 0);
    std::string text = ReadFile(out);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
  }
  // The options marked constrained, as "feature|option".
  std::set<std::string> Constrained(IXMLDOMDocument2* doc) {
    std::set<std::string> out;
    for (const std::string& line : Options(doc)) {
      // The position of the second bar. In "psk:JobInputBin|ns0000:Tray9|psk:DeviceSettings|Tray9"
      // the text up to it names the option, and what follows is the constraint.
      size_t second = line.find('|', line.find('|') + 1);
      // 18 is the length of "psk:DeviceSettings". Options marked psk:None, or "-" for a missing
      // attribute, do not match and are left out.
      if (line.compare(second + 1, 18, "psk:DeviceSettings") == 0) out.insert(line.substr(0, second));
    }
    return out;
  }

  std::vector<IXMLDOMDocument2*> docs_;
};

// ---- The context ----

TEST_F(PrintSchemaTest, TheContextLoadsOnceFromPrinterDataAndTheCachedAnswers) {
  // Each case gives the changes to a clean Quessa queue and then what the context must hold. The
  // first case fixes the defaults, with colour on and the rest zero, so later cases show the
  // effect of their own data.
  struct Case {
    const char* what;
    std::function<void(PrintSchemaTest&)> set;
    int32_t color, family, stapling, trayPosition;
    DWORD pdl;
    size_t media;
    int32_t quessa = 1;
  };
  const std::vector<Case> cases = {
      {"nothing set", [](PrintSchemaTest&) {}, 1, 0, 0, 0, 0, 0},
      {"mono without the override", [](PrintSchemaTest& t) { t.Dword(u"QuesIsColorDevice", 0); }, 1, 0, 0, 0, 0, 0},
      {"mono with override 0",
       [](PrintSchemaTest& t) {
         // Both values must be 0 for a mono device. The case before sets this one alone, and the
         // colour flag stays 1.
         t.Dword(u"QuesIsColorDevice", 0);
         t.Dword(u"QuesOverrideColor", 0);
       },
       0, 0, 0, 0, 0, 0},
      {"family 1 by its model name", [](PrintSchemaTest& t) { t.Bidi(u"MODEL_NAME", u"JX Color MFP S500"); }, 1, 1, 0, 0, 0, 0},
      {"both names: family 3", [](PrintSchemaTest& t) { t.Bidi(u"MODEL_NAME", u"Canon JX MFP S9"); }, 1, 3, 0, 0, 0, 0},
      {"stapling, PostScript, trays",
       [](PrintSchemaTest& t) {
         t.DriverDword(u"printStaplingSupported", 1);
         t.Dword(u"JXPDLType", 3);
         // The expected position is 3: Tray1 and Tray2 come before TrayExt1, while Auto and
         // ManualFeed are not counted. A list without an extension tray gives 0.
         t.MultiValue(u"InputSlot", {u"Auto", u"ManualFeed", u"Tray1", u"Tray2", u"TrayExt1", u"TrayExt2"});
       },
       1, 0, 1, 3, 3, 0},
      {"stapling as the feature engine writes it", [](PrintSchemaTest& t) { t.Stapling(1); }, 1, 0, 1, 0, 0, 0},
      {"stapling off in one byte", [](PrintSchemaTest& t) { t.Stapling(0); }, 1, 0, 0, 0, 0, 0},
      {"no extension tray",
       [](PrintSchemaTest& t) { t.MultiValue(u"InputSlot", {u"Auto", u"Tray1", u"Tray2"}); }, 1, 0, 0, 0, 0, 0},
      // User media are a Quessa queue's only with job-capability data; any
      // other queue always has them.
      {"twelve user media names: ten kept",
       [](PrintSchemaTest& t) {
         // Overrides the 1 that the loop writes just before it calls this function.
         t.Dword(u"QuessaPrinter", 0);
         std::vector<std::u16string> names;
         for (int i = 1; i <= 12; ++i) names.push_back(u"Media " + platform::FromUtf8(std::to_string(i)));
         std::u16string m = Multi(names);
         ASSERT_EQ(SetPrinterDataExW(t.printer(), u"PrinterDriverData\\BidiCache", u"UserDefinedMedia", REG_MULTI_SZ,
                                     (BYTE*)(m.data()), DWORD(m.size() * 2)),
                   DWORD(ERROR_SUCCESS));
       },
       1, 0, 0, 0, 0, 10, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Values left by the case before would change the result, so they are removed first, together
    // with the whole key of cached answers.
    for (const char16_t* n : {u"QuesIsColorDevice", u"QuesOverrideColor", u"JXPDLType", u"InputSlot"})
      DeletePrinterDataW(printer_, const_cast<LPWSTR>(n));
    DeletePrinterDataExW(printer_, u"PrinterDriverData", u"printStaplingSupported");
    DeletePrinterKeyW(printer_, u"PrinterDriverData\\BidiCache");
    Dword(u"QuessaPrinter", 1);
    c.set(*this);
    PrintSchemaEditor editor(u"Office", printer_);
    ASSERT_NE(editor.context(), nullptr);
    auto* ctx = editor.context();
    EXPECT_EQ(ctx->quessa(), c.quessa);
    // For other queues the table's remaining columns are fillers. The media count is what such a
    // case is about, and the loop goes on to the next one.
    if (!c.quessa) {
      EXPECT_EQ(ctx->mediaMap().size(), c.media);
      continue;
    }
    EXPECT_EQ(ctx->colorFlag(), c.color);
    EXPECT_EQ(ctx->modelFamily(), c.family);
    EXPECT_EQ(ctx->staplingFlag(), c.stapling);
    EXPECT_EQ(ctx->pdlType(), c.pdl);
    EXPECT_EQ(ctx->GetFirstExtensionTrayPosition(), c.trayPosition);
    EXPECT_EQ(ctx->mediaMap().size(), c.media);
    EXPECT_FALSE(ctx->hasPaperSizeMap());  // no job-capability data on this queue
  }
}

// QuessaPrinter is not set at all here, which counts the same as 0.
TEST_F(PrintSchemaTest, ANonQuessaQueueLoadsOnlyItsUserMediaAndNoHandleMakesNoEditors) {
  Bidi(u"UserDefinedMedia", u"Glossy");
  // On a Quessa queue these two zeros would turn the colour flag to 0. It stays 1 below, which
  // shows that they are not read for this queue.
  Dword(u"QuesIsColorDevice", 0);
  Dword(u"QuesOverrideColor", 0);
  PrintSchemaEditor editor(u"Office", printer_);
  EXPECT_EQ(editor.context()->quessa(), 0);
  EXPECT_EQ(editor.context()->colorFlag(), 1);
  ASSERT_EQ(editor.context()->mediaMap().size(), 1u);
  // Names are keyed by slot, counted from 1. The value is a plain text and not a list, and it is
  // still taken as one name.
  EXPECT_EQ(editor.context()->mediaMap().at(u"USERDEFINEDMEDIA1"), u"Glossy");

  // Without a printer handle the object exists but its context and both editors are null, so code
  // that uses it has to check for that.
  PrintSchemaEditor unbound(u"Office", nullptr);
  EXPECT_EQ(unbound.context(), nullptr);
  EXPECT_EQ(unbound.ticketEditor(), nullptr);
  EXPECT_EQ(unbound.capabilitiesEditor(), nullptr);
}

TEST_F(PrintSchemaTest, QualityGroupsOfAPrintContractDevice) {
  PrintContract();
  Dword(u"QuessaPrinter", 1);
  PrintSchemaEditor editor(u"Office", printer_);
  auto* ctx = editor.context();
  // The expected values below hold for level 2 alone, so another level ends the test here.
  ASSERT_EQ(ctx->GetPrintContractLevel(), 2);
  // Without a resolution among the device's answers the group prints at 600 dpi.
  std::u16string group = u"PQGroup_BEST_PC";
  ctx->SelectQualityGroup(&group);
  EXPECT_EQ(ctx->resolutionValue(), std::u16string(u"600dpi"));
  // "None" is a real value and differs from a missing one: the ticket edit later writes it as the
  // option ns0000:None.
  EXPECT_EQ(ctx->quickelValue(), std::u16string(u"None"));
  EXPECT_EQ(ctx->lpiValue(), std::u16string(u"None"));
  EXPECT_FALSE(ctx->jclQualityName());  // not a PostScript queue
}

// Devices without a print contract list their quality groups in the model's
// helper XML, and the quality macro gives each group's settings.
class HelperXmlQualityTest : public PrintSchemaTest {
 public:
  // PrintContract is not called, which is what sends the context to the helper XML. The model name
  // must match a printer group in that file.
  void SetUp() override {
    PrintSchemaTest::SetUp();
    Dword(u"QuessaPrinter", 1);
    Bidi(u"MODEL_NAME", u"Tova Wide 30");
  }
  // The fixture placed in the driver directory, its Windows path stored as
  // the installation stores it.
  void HelperXml(const std::string& file) {
    std::u16string path = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\" + platform::FromUtf8(file);
    // Gives the local path behind the Windows path, or an empty string if there is none; the
    // assertion keeps an empty target away from the file calls.
    std::string target = platform::MapWindowsPath(path).value_or(std::string());
    ASSERT_FALSE(target.empty());
    std::filesystem::create_directories(std::filesystem::path(target).parent_path());
    // A name that begins with "no_" is not copied, but its path is still stored below. That is how
    // a test gets a value pointing to a missing file.
    if (file.rfind("no_", 0) != 0) std::filesystem::copy_file(tovtest::DataFile(file), target,
                                                              std::filesystem::copy_options::overwrite_existing);
    ASSERT_EQ(SetPrinterDataExW(printer_, u"PrinterDriverData", u"JXXMLFileUsed", REG_SZ,
                                (BYTE*)(path.c_str()), DWORD((path.size() + 1) * 2)),
              DWORD(ERROR_SUCCESS));
  }
  // Makes a missing value readable in a failure message and keeps it apart from an empty one.
  static std::string Value(const std::optional<std::u16string>& v) {
    return v ? platform::ToUtf8(*v) : std::string("(null)");
  }
};

TEST_F(HelperXmlQualityTest, TheModelsGroupsComeFromItsPrinterGroupInOrder) {
  HelperXml("helper_quality.xml");
  PrintSchemaEditor editor(u"Office", printer_);
  auto* ctx = editor.context();
  ASSERT_NE(ctx->GetPrintContractLevel(), 2);
  // The vector is compared with its order, which matters: a selection by resolution takes the
  // first group that matches.
  EXPECT_EQ(ctx->qualityGroups(), (std::vector<std::u16string>{u"PQGroup_STD", u"PQGroup_FINE", u"PQGroup_PHOTO"}));
  ASSERT_TRUE(ctx->cachedQualityGroup());
  EXPECT_EQ(*ctx->cachedQualityGroup(), u"PQGroup_STD");  // the first record's default
  EXPECT_FALSE(ctx->resolutionValue());                   // values wait for a selection
  EXPECT_TRUE(ctx->HasQualityGroup(u"PQGroup_PHOTO"));
  EXPECT_FALSE(ctx->HasQualityGroup(u"PQGroup_DRAFT"));  // another model's group
}

// Whatever link of the chain is broken, be it the value, the file or the model, the outcome is an
// empty list and no default group, not an error.
TEST_F(HelperXmlQualityTest, NoGroupsWithoutAUsableHelperXmlOrAModelItLists) {
  struct Case {
    const char* name;
    const char* file;  // null: no JXXMLFileUsed value
    const char16_t* model;
  } cases[] = {{"no helper XML value", nullptr, u"Tova Wide 30"},
               {"a missing file", "no_such_helper.xml", u"Tova Wide 30"},
               {"a model no group lists", "helper_quality.xml", u"Tova Tall 5"},
               {"a blank model name", "helper_quality.xml", u" "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Deleted for every case, so that the case without a file does not find the path of an earlier
    // one.
    DeletePrinterDataExW(printer_, u"PrinterDriverData", u"JXXMLFileUsed");
    if (c.file) HelperXml(c.file);
    // Replaces the model name from SetUp, which is the one that the helper XML knows.
    Bidi(u"MODEL_NAME", c.model);
    PrintSchemaEditor editor(u"Office", printer_);
    EXPECT_TRUE(editor.context()->qualityGroups().empty());
    EXPECT_FALSE(editor.context()->cachedQualityGroup());
  }
}

TEST_F(HelperXmlQualityTest, ASelectedGroupTakesTheMacrosResolutionQuickelAndLpi) {
  HelperXml("helper_quality.xml");
  PrintSchemaEditor editor(u"Office", printer_);
  auto* ctx = editor.context();
  struct Case {
    const char16_t* group;
    const char* resolution;
    const char* quickel;
    const char* lpi;
  } cases[] = {{u"PQGroup_STD", "600dpi", "QuickelOff", "Lpi150"},
               // The JCL features count too; entries of other features, or
               // without a feature part, are not settings of the group.
               {u"PQGroup_FINE", "1200dpi", "QuickelOn", "(null)"},
               {u"PQGroup_PHOTO", "1200dpi", "(null)", "(null)"},
               {u"PQGroup_NONE", "(null)", "(null)", "(null)"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::ToUtf8(c.group));
    std::u16string group = c.group;
    // The same context is reused, so each selection must replace all three values. PQGroup_PHOTO
    // has no quickel setting and has to end without one, although PQGroup_FINE has just set
    // QuickelOn.
    ctx->SelectQualityGroup(&group);
    // An unknown name is remembered too: PQGroup_NONE becomes the cached group while its three
    // values are missing.
    EXPECT_EQ(*ctx->cachedQualityGroup(), group);
    EXPECT_EQ(Value(ctx->resolutionValue()), c.resolution);
    EXPECT_EQ(Value(ctx->quickelValue()), c.quickel);
    EXPECT_EQ(Value(ctx->lpiValue()), c.lpi);
    EXPECT_FALSE(ctx->jclQualityName());  // only print-contract PostScript queues have one
  }
  // By resolution: the first group whose resolution matches keeps its other
  // values, the resolution itself is cleared.
  std::u16string fine = u"1200dpi";
  // PQGroup_FINE and PQGroup_PHOTO both print at 1200dpi. QuickelOn below proves that the earlier
  // one was taken, since PQGroup_PHOTO has no quickel value.
  ctx->SelectQualityGroupByResolution(&fine);
  EXPECT_EQ(Value(ctx->resolutionValue()), "(null)");
  EXPECT_EQ(Value(ctx->quickelValue()), "QuickelOn");
}

// What follows the last colon is kept, so "a:b:c" gives "c" and a name without a colon comes back
// whole. If nothing follows, as in ":::", or the input is null, the call fails and the output is
// empty.
TEST(PrintSchemaNames, StripNamespacePrefix) {
  struct Case {
    const char16_t* in;
    HRESULT hr;
    const char16_t* out;
  } cases[] = {{u"a:b:c", S_OK, u"c"}, {u"ns0000:ISOA4", S_OK, u"ISOA4"}, {u"Plain", S_OK, u"Plain"},
               {u":::", E_FAIL, u""}, {nullptr, E_FAIL, u""}};
  for (const Case& c : cases) {
    std::u16string out;
    EXPECT_EQ(cfg::StripNamespacePrefix(out, cfg::kSchemaNameChars, c.in ? SysAllocString(c.in) : nullptr), c.hr);
    EXPECT_EQ(out, c.out);
  }
}

// ---- The capabilities edit ----

TEST_F(PrintSchemaTest, ANonQuessaQueueEditsOnlyTheMediaTypes) {
  Bidi(u"UserDefinedMedia", u"Glossy");
  PrintSchemaEditor editor(u"Office", printer_);
  IXMLDOMDocument2* doc = Fixture("pt_capabilities.xml");
  EXPECT_EQ(editor.capabilitiesEditor()->EditCapabilities(doc), S_OK);
  // The whole set is compared, so papers, trays and staples must be free of marks too. Slot 3 is
  // constrained because the one stored name fills slot 1.
  EXPECT_EQ(Constrained(doc), (std::set<std::string>{"psk:PageMediaType|ns0000:USERDEFINEDMEDIA3"}));
  std::set<std::string> options = Options(doc);
  EXPECT_TRUE(options.count("psk:PageMediaType|ns0000:USERDEFINEDMEDIA1|psk:None|Glossy"));
  EXPECT_TRUE(options.count("psk:PageMediaType|ns0000:PLAIN|psk:None|PLAIN"));

  // With three names the third slot is named, not constrained.
  DeletePrinterKeyW(printer_, u"PrinterDriverData\\BidiCache");
  std::u16string m = Multi({u"Glossy", u"Matte", u"Card"});
  SetPrinterDataExW(printer_, u"PrinterDriverData\\BidiCache", u"UserDefinedMedia", REG_MULTI_SZ,
                    (BYTE*)(m.data()), DWORD(m.size() * 2));
  // The first editor's context was loaded with one name, so the new list needs a new editor.
  PrintSchemaEditor three(u"Office", printer_);
  IXMLDOMDocument2* again = Fixture("pt_capabilities.xml");
  three.capabilitiesEditor()->EditCapabilities(again);
  EXPECT_TRUE(Constrained(again).empty());
  EXPECT_TRUE(Options(again).count("psk:PageMediaType|ns0000:USERDEFINEDMEDIA3|psk:None|Card"));
}

TEST_F(PrintSchemaTest, AQuessaQueueConstrainsWhatThePrinterLacksAndNamesItsTrays) {
  // Without a stapler all five stapling options are constrained. With one, a single staple
  // position stays offered: StapleTopLeft for family 0 at level 0, the _PC form with a print
  // contract, the _SH form for family 1. HelpIndex is constrained in each case.
  struct Case {
    const char* what;
    std::function<void(PrintSchemaTest&)> set;
    std::set<std::string> staples;  // the constrained stapling options
    bool colorConstrained;
    bool contract = false;  // its quality groups come from the device's modes
  };
  const std::string staple = "psk:JobStapleAllDocuments|";
  const std::vector<Case> cases = {
      {"no stapler, colour",
       [](PrintSchemaTest&) {},
       {staple + "psk:None", staple + "ns0000:StapleTopLeft", staple + "ns0000:StapleTopLeft_PC",
        staple + "ns0000:StapleTopLeft_SH", staple + "ns0000:HelpIndex"},
       false},
      {"stapler, family 0, level 0, mono",
       [](PrintSchemaTest& t) {
         t.Stapling(1);
         t.Dword(u"QuesIsColorDevice", 0);
         t.Dword(u"QuesOverrideColor", 0);
       },
       {staple + "ns0000:StapleTopLeft_PC", staple + "ns0000:StapleTopLeft_SH", staple + "ns0000:HelpIndex"},
       true},
      {"stapler, family 0, print contract",
       [](PrintSchemaTest& t) {
         t.Stapling(1);
         t.PrintContract();
       },
       {staple + "ns0000:StapleTopLeft", staple + "ns0000:StapleTopLeft_SH", staple + "ns0000:HelpIndex"},
       false, true},
      {"stapler, family 1",
       [](PrintSchemaTest& t) {
         t.Stapling(1);
         t.Bidi(u"MODEL_NAME", u"JX MFP S100");
       },
       {staple + "ns0000:StapleTopLeft", staple + "ns0000:StapleTopLeft_PC", staple + "ns0000:HelpIndex"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The queue is brought back to a known state first; the case's own changes come after the
    // common values, so they win.
    for (const char16_t* n : {u"QuesIsColorDevice", u"QuesOverrideColor"}) DeletePrinterDataW(printer_, const_cast<LPWSTR>(n));
    DeletePrinterDataExW(printer_, u"PrinterDriverData", u"printStaplingSupported");
    DeletePrinterKeyW(printer_, u"PrinterDriverData\\BidiCache");
    Dword(u"QuessaPrinter", 1);
    MultiValue(u"InputSlot", {u"Auto", u"ManualFeed", u"Tray1", u"Tray2", u"TrayExt1", u"TrayExt2", u"InsUnit"});
    c.set(*this);
    PrintSchemaEditor editor(u"Office", printer_);
    IXMLDOMDocument2* doc = Fixture("pt_capabilities.xml");
    editor.capabilitiesEditor()->EditCapabilities(doc);
    std::set<std::string> expected = {
        // No job-capability data: every paper of the table is constrained,
        // custom forms without a form too; other names stay.
        "psk:PageMediaSize|psk:ISOA4", "psk:PageMediaSize|psk:NorthAmericaLetter",
        "psk:PageMediaSize|ns0000:CustomPageSize", "psk:PageMediaSize|ns0000:JX_USERCUSTOMFORM1",
        "psk:PageMediaSize|ns0000:JX_USERCUSTOMFORM2",
        // Media types the printer does not list.
        "psk:PageMediaType|ns0000:PLAIN", "psk:PageMediaType|ns0000:USERDEFINEDMEDIA1",
        "psk:PageMediaType|ns0000:USERDEFINEDMEDIA3",
        // Trays: not installed, and the insertion unit; AutoSelect never.
        "psk:JobInputBin|ns0000:Tray9", "psk:JobInputBin|ns0000:InsUnit",
        "psk:PageOrientation|psk:ReverseLandscape"};
    expected.insert(c.staples.begin(), c.staples.end());
    if (c.colorConstrained) expected.insert("psk:PageOutputColor|psk:Color");
    // Quality groups the printer does not know.
    if (!c.contract)
      expected.insert({"psk:PageOutputQuality|ns0000:PQGroup_BEST_PC", "psk:PageOutputQuality|ns0000:PQGroup_DRAFT_PC"});
    // Equality, not inclusion: an option marked without need fails the test just as a missed one
    // does.
    EXPECT_EQ(Constrained(doc), expected);
    // The extension trays in document order from the first one's position.
    std::set<std::string> options = Options(doc);
    // TrayExt1 has position 3, after Tray1 and Tray2, and so becomes "Tray 3 (extension)"; the
    // next one in the document becomes tray 4.
    EXPECT_TRUE(options.count("psk:JobInputBin|ns0000:TrayExt1|psk:None|Tray 3 (extension)"));
    EXPECT_TRUE(options.count("psk:JobInputBin|ns0000:TrayExt2|psk:None|Tray 4 (extension)"));
    // The option without a constrained attribute, and the feature of
    // another prefix, stay as they were.
    EXPECT_TRUE(options.count("psk:PageOrientation|psk:ReverseLandscape|-|no constrained attribute"));
    EXPECT_TRUE(options.count("pskx:PageOrientation|psk:ReverseLandscape|psk:None|ReverseLandscape"));
  }
}

TEST_F(PrintSchemaTest, PapersAndMediaTheJobCapabilityDataListsStayOffered) {
  Dword(u"QuessaPrinter", 1);
  auto jct = [&](const char16_t* name, const std::u16string& text) {
    ASSERT_EQ(SetPrinterDataExW(printer_, u"PrinterDriverData\\JCTData", name, REG_SZ, (BYTE*)(text.c_str()),
                                DWORD((text.size() + 1) * 2)),
              DWORD(ERROR_SUCCESS));
  };
  // The capital letters are deliberate input: the name must be recognised as the letter sheet
  // whatever its case. The type "plain" below has to match the option PLAIN in the same way.
  jct(u"MediaSize", u"Na_Letter_8.5X11in;custom");
  jct(u"MediaType", u"plain");
  PrintSchemaEditor editor(u"Office", printer_);
  ASSERT_TRUE(editor.context()->hasPaperSizeMap());
  EXPECT_TRUE(editor.context()->IsPaperSizeSupported(u"LETTER"));
  EXPECT_FALSE(editor.context()->IsPaperSizeSupported(u"A3"));
  std::string text = ReadFile(tovtest::DataFile("pt_capabilities.xml"));
  // Puts a paper into the document that the device does not list. The closing quote keeps names
  // that merely begin with ISOA4 out of the replacement.
  Replace(text, "psk:ISOA4\"", "psk:ISOA3\"");
  IXMLDOMDocument2* doc = Document(text);
  editor.capabilitiesEditor()->EditCapabilities(doc);
  std::set<std::string> constrained = Constrained(doc);
  EXPECT_FALSE(constrained.count("psk:PageMediaSize|psk:NorthAmericaLetter"));
  EXPECT_TRUE(constrained.count("psk:PageMediaSize|psk:ISOA3"));  // the device does not list it
  EXPECT_FALSE(constrained.count("psk:PageMediaType|ns0000:PLAIN"));
}

TEST_F(PrintSchemaTest, ARootOfAnotherPrefixIsNotEdited) {
  Dword(u"QuessaPrinter", 1);
  PrintSchemaEditor editor(u"Office", printer_);
  std::string text = ReadFile(tovtest::DataFile("pt_capabilities.xml"));
  // The new prefix is declared with the same namespace, so to an XML parser the document means the
  // same as before. The edit goes by the prefix itself, and it answers S_OK for a root it does not
  // take.
  Replace(text, "psf:PrintCapabilities", "pf:PrintCapabilities");
  Replace(text, "xmlns:psf=", "xmlns:pf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\" xmlns:psf=");
  IXMLDOMDocument2* doc = Document(text);
  EXPECT_EQ(editor.capabilitiesEditor()->EditCapabilities(doc), S_OK);
  EXPECT_EQ(Count(doc, "count(//*[@constrained='psk:DeviceSettings'])"), "0");
}

TEST_F(PrintSchemaTest, LargeCapacityTraysOfFamilyOneAreNamedFromTheDevicesTrayNames) {
  Dword(u"QuessaPrinter", 1);
  // This model name puts the queue into family 1, the family whose large capacity trays are named
  // from the device's answers.
  Bidi(u"MODEL_NAME", u"JX MFP S100");
  MultiValue(u"InputSlot", {u"Auto", u"ManualFeed", u"Tray5", u"Tray6"});
  // Tray 16 is among the device's trays; there is no tray 0.
  Bidi(u"prtInputName0", u"Large Capacity Lower Tray");
  Bidi(u"prtInputName3", u"Large Capacity Upper Tray");
  Bidi(u"prtInputName16", u"Large Capacity Cassette");
  PrintSchemaEditor editor(u"Office", printer_);
  std::string text = ReadFile(tovtest::DataFile("pt_capabilities.xml"));
  // The fixture has no Tray5 or Tray6, so two of its trays are renamed. Their display texts stay,
  // which is why an unnamed Tray6 still reads "Tray9" below.
  Replace(text, "ns0000:Tray1\"", "ns0000:Tray5\"");
  Replace(text, "ns0000:Tray9\"", "ns0000:Tray6\"");
  IXMLDOMDocument2* doc = Document(text);
  editor.capabilitiesEditor()->EditCapabilities(doc);
  std::set<std::string> options = Options(doc);
  EXPECT_TRUE(options.count("psk:JobInputBin|ns0000:ManualFeed|psk:None|Bypass tray"));
  EXPECT_TRUE(options.count("psk:JobInputBin|ns0000:Tray5|psk:None|Large capacity tray"));  // the later cassette wins
  EXPECT_TRUE(options.count("psk:JobInputBin|ns0000:Tray6|psk:None|Tray9"));  // no lower tray among 1 to 16
}

TEST_F(PrintSchemaTest, TrayNamesTheDeviceAnsweredAsNumbersOrBytesNameNoTray) {
  Dword(u"QuessaPrinter", 1);
  Bidi(u"MODEL_NAME", u"JX MFP S100");
  MultiValue(u"InputSlot", {u"Auto", u"Tray5", u"Tray6"});
  // Neither value is a text nor ends in a terminator.
  const DWORD number = 0x4C564F54;
  // Stored as a number whose four bytes contain no zero, so a reader that took it for text would
  // find no end within the value.
  ASSERT_EQ(SetPrinterDataExW(printer_, u"PrinterDriverData\\BidiCache", u"prtInputName1", REG_DWORD,
                              (BYTE*)&number, 4),
            DWORD(ERROR_SUCCESS));
  const std::u16string lower = u"Large Capacity Lower Tray";
  // The byte count leaves out the terminator. The type, not the content, must rule this value out,
  // for the text itself would name the lower tray.
  ASSERT_EQ(SetPrinterDataExW(printer_, u"PrinterDriverData\\BidiCache", u"prtInputName2", REG_BINARY,
                              (BYTE*)lower.data(), DWORD(lower.size() * 2)),
            DWORD(ERROR_SUCCESS));
  // A text without its terminator is still a name.
  const std::u16string upper = u"Large Capacity Upper Tray";
  // Also stored without its terminator, but as REG_SZ. The reader has to take the length from the
  // size of the value, since no zero marks the end.
  ASSERT_EQ(SetPrinterDataExW(printer_, u"PrinterDriverData\\BidiCache", u"prtInputName3", REG_SZ,
                              (BYTE*)upper.data(), DWORD(upper.size() * 2)),
            DWORD(ERROR_SUCCESS));
  PrintSchemaEditor editor(u"Office", printer_);
  std::string text = ReadFile(tovtest::DataFile("pt_capabilities.xml"));
  Replace(text, "ns0000:Tray1\"", "ns0000:Tray5\"");
  Replace(text, "ns0000:Tray9\"", "ns0000:Tray6\"");
  IXMLDOMDocument2* doc = Document(text);
  editor.capabilitiesEditor()->EditCapabilities(doc);
  std::set<std::string> options = Options(doc);
  EXPECT_TRUE(options.count("psk:JobInputBin|ns0000:Tray5|psk:None|Large capacity upper tray"));
  EXPECT_TRUE(options.count("psk:JobInputBin|ns0000:Tray6|psk:None|Tray9")) << "the lower tray's name is bytes";
}

TEST_F(PrintSchemaTest, ACustomFormSlotGetsTheSizeAndNameOfItsForm) {
  Dword(u"QuessaPrinter", 1);
  {
    // The user's forms key of the queue, as the paper page leaves it.
    platform::SetCurrentUser(tovtest::kAdminUser);
    const std::u16string guid = u"{0D7A2C4E-5B61-4F0A-9C3E-1A2B3C4D5E6F}";
    // The queue's user GUID goes in first; the forms key of the current user is opened right after
    // it.
    ASSERT_EQ(SetPrinterDataExW(printer_, kPresetRootKey, kRestrictedUserGuidValue, REG_SZ, (BYTE*)guid.c_str(),
                                DWORD((guid.size() + 1) * 2)),
              DWORD(ERROR_SUCCESS));
    DWORD disposition = 0;
    // Created and closed again at once: what counts is that the key exists before the form is
    // saved.
    HKEY key = OpenUserPrinterKey(printer_, true, &disposition, kUserFormsKey);
    ASSERT_NE(key, nullptr);
    RegCloseKey(key);
    CPaperUtility forms;
    forms.SetPrinter(printer_);
    forms.LoadForms(printer_);
    ASSERT_EQ(forms.SaveUserForm(CJXForm(u"Club Card", CJXForm::kUser, 100000, 150000, 0, 0, 100000, 150000)), 2);
  }
  PrintSchemaEditor editor(u"Office", printer_);
  std::string text = ReadFile(tovtest::DataFile("pt_capabilities.xml"));
  // Gives the first slot the longer form of its name, so the test covers both spellings, the
  // second slot keeping the short one.
  Replace(text, "JX_USERCUSTOMFORM1", "JX_USERCUSTOMFORM1_DONT_DELETE");
  IXMLDOMDocument2* doc = Document(text);
  editor.capabilitiesEditor()->EditCapabilities(doc);
  std::set<std::string> options = Options(doc);
  // The slot takes the form's name and its size in thousandths of a millimetre, the unit in which
  // the form was saved.
  EXPECT_TRUE(options.count("psk:PageMediaSize|ns0000:JX_USERCUSTOMFORM1_DONT_DELETE|psk:None|Club Card,100000,150000"));
  // The second slot has no form: constrained, its placeholders kept.
  EXPECT_TRUE(options.count("psk:PageMediaSize|ns0000:JX_USERCUSTOMFORM2|psk:DeviceSettings|JX_USERCUSTOMFORM2,254000,508000"));
}

// ---- The ticket edit ----

TEST_F(PrintSchemaTest, ValidationRenamesWhatTheGroupImplies) {
  // The two PostScript rows, type 3, get a JCL quality that belongs to their group. With type 2
  // there is no such name, and the ticket shows Standard.
  struct Case {
    const char* group;
    DWORD pdl;
    const char* jcl;
  } cases[] = {{"PQGroup_MAXDPI_PC", 3, "ns0000:Maximum"},
               {"PQGroup_OWN_PC", 3, "ns0000:Normal"},
               {"PQGroup_BEST_PC", 2, "ns0000:Standard"}};
  PrintContract();
  Dword(u"QuessaPrinter", 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.group);
    Dword(u"JXPDLType", c.pdl);
    // Built inside the loop because JXPDLType has just changed and a context does not load it
    // again.
    PrintSchemaEditor editor(u"Office", printer_);
    cfg::TicketEditor* ticket = editor.ticketEditor();
    IXMLDOMDocument2* doc = Fixture("pt_ticket.xml", c.group);
    // The flag decides whether EditTicket rewrites options. It is cleared after the call so that
    // the second half of the loop can run the same editor on an equal ticket without changes.
    ticket->SetValidating(true);
    EXPECT_EQ(ticket->EditTicket(doc), S_OK);
    ticket->SetValidating(false);
    std::set<std::string> options = Options(doc);
    EXPECT_TRUE(options.count("ns0000:JobQuickel|ns0000:None|-|")) << *options.begin();
    EXPECT_TRUE(options.count("ns0000:JobJXLpiSelection|ns0000:None|-|"));
    EXPECT_TRUE(options.count(std::string("ns0000:JobJCLPrintQuality|") + c.jcl + "|-|"));
    EXPECT_TRUE(options.count("psk:PageResolution|ns0000:_600dpi|-|600,600"));
    // One value for each direction. Together with the renamed option it shows that name and
    // figures were changed as a pair.
    EXPECT_EQ(Count(doc, "count(//*[local-name()='Value'][text()='600'])"), "2");

    // The same ticket converted, not validated, is left as it was.
    IXMLDOMDocument2* plain = Fixture("pt_ticket.xml", c.group);
    EXPECT_EQ(ticket->EditTicket(plain), S_OK);
    EXPECT_TRUE(Options(plain).count("psk:PageResolution|ns0000:_300dpi|-|300,300"));
    EXPECT_EQ(Count(plain, "count(//*[local-name()='Option'][@name='ns0000:QuickelOn'])"), "1");
  }
}

// Four pages give index 3 and sixteen give 6. Three pages have no index, so the expected value is
// the 1 that the image started with.
TEST_F(PrintSchemaTest, PagesPerSheetGoesIntoThePackedPrivateArea) {
  struct Case {
    const char* nup;
    bool edited;
    DWORD index;  // expected at 2980
  } cases[] = {{"4", true, 3}, {"16", true, 6}, {"3", true, 0}, {"1", false, 0}};
  Dword(u"QuessaPrinter", 1);
  PrintSchemaEditor editor(u"Office", printer_);
  cfg::TicketEditor* ticket = editor.ticketEditor();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nup);
    // Starting from 1 and not 0 makes an index that was left alone distinguishable from one that
    // was cleared.
    cfgtest::DevModeImage image([](JXBlock& b) { b.SetU32(2980, 1); });
    ASSERT_EQ(ticket->EditTicket(Fixture("pt_ticket.xml", "PQGroup_BEST_PC", c.nup)), S_OK);
    DEVMODEW* dm = image.get();
    // One page per sheet means that there is nothing to carry over, and the image must then stay
    // as it was made.
    if (ticket->pagesPerSheet() > 1)
      ticket->ApplyPagesPerSheetToDevMode(&dm, ULONG(image.bytes().size()));
    std::string file = root_.path() + "/dm.bin";
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(image.bytes().data()), image.bytes().size());
    std::string out = file + ".txt";
    ASSERT_EQ(tovtest::RunShell("python3 '" + tovtest::DataFile("devmode_pages_per_sheet.py") + "' '" + file + "' > '" + out + "'"), 0);
    // Examples of the expected line: "3 0" for 4 pages, "1 0" for 3, and "1 1" for 1. The second
    // figure tells an area that was edited, even with its index kept, from one that was not
    // touched.
    std::string expected = c.edited ? std::to_string(c.index ? c.index : 1) + " 0" : "1 1";
    EXPECT_EQ(ReadFile(out), expected + "\n");
  }
  // A ticket without an n-up choice after one with 4 carries nothing over.
  ASSERT_EQ(ticket->EditTicket(Fixture("pt_ticket.xml", "PQGroup_BEST_PC", "4")), S_OK);
  std::string text = ReadFile(tovtest::DataFile("pt_ticket.xml"));
  // Renames the feature so that the ticket has no n-up choice left. pagesPerSheet must fall back
  // to 1, or the 4 of the ticket before would reach this document's devmode.
  Replace(text, "psk:JobNUpAllDocumentsContiguously", "ns0000:JobOther");
  ASSERT_EQ(ticket->EditTicket(Document(text)), S_OK);
  EXPECT_EQ(ticket->pagesPerSheet(), 1);
}

TEST_F(PrintSchemaTest, APrivateAreaOutsideTheDevmodeIsNeverTouched) {
  Dword(u"QuessaPrinter", 1);
  PrintSchemaEditor editor(u"Office", printer_);
  cfg::TicketEditor* ticket = editor.ticketEditor();
  // With 4 pages pending the editor has something to write, so unchanged bytes prove a refusal and
  // not an idle call.
  ASSERT_EQ(ticket->EditTicket(Fixture("pt_ticket.xml", "PQGroup_BEST_PC", "4")), S_OK);
  // Driver extra shorter than an area, a size beyond the bytes, no signature.
  for (int kind = 0; kind < 3; ++kind) {
    SCOPED_TRACE(kind);
    cfgtest::DevModeImage image;
    DEVMODEW* dm = image.get();
    // Each kind spoils one condition: the announced extra is too short for a private area, the
    // size passed is one byte less than the devmode needs, or a byte of the area's signature is
    // overwritten.
    if (kind == 0) dm->dmDriverExtra = cfgtest::kCoreExtra;
    if (kind == 2) image.area()[4] = 'X';
    // Copied after the damage is done, so the comparison shows the effect of the call alone.
    std::vector<BYTE> before = image.bytes();
    ULONG size = ULONG(image.bytes().size()) - (kind == 1 ? 1 : 0);
    ticket->ApplyPagesPerSheetToDevMode(&dm, size);
    EXPECT_EQ(image.bytes(), before);
  }
}

}  // namespace

namespace {

// Run once more in a process that passes for the job submitter (see the
// CMake list); skipped elsewhere.
class JobSubmitterTest : public PrintSchemaTest {};

TEST_F(JobSubmitterTest, TheGroupFollowsTheTicketsResolutionNotItsQuality) {
  // The answer depends on the process, so this test cannot arrange it by itself and is skipped in
  // an ordinary run.
  if (!cfg::TicketEditor::IsJobSubmitterHost()) GTEST_SKIP() << "not the job submitter's process";
  PrintContract();
  Dword(u"QuessaPrinter", 1);
  Dword(u"JXPDLType", 3);
  PrintSchemaEditor editor(u"Office", printer_);
  cfg::TicketEditor* ticket = editor.ticketEditor();
  std::string text = ReadFile(tovtest::DataFile("pt_ticket.xml"));
  Replace(text, "ns0000:GROUP", "ns0000:PQGroup_MAXDPI_PC");
  // Only the option's name changes; its figures remain 300,300. The mismatch is intended: an edit
  // of the resolution would turn them into 600,600, and so the unchanged figures below show that
  // none took place.
  Replace(text, "ns0000:_300dpi", "ns0000:_600dpi");
  IXMLDOMDocument2* doc = Document(text);
  ticket->SetValidating(true);
  EXPECT_EQ(ticket->EditTicket(doc), S_OK);
  ticket->SetValidating(false);
  std::set<std::string> options = Options(doc);
  // The device's first group printing at 600 dpi gives the values; the
  // resolution option is never rewritten for this host, and the ticket's
  // own group is ignored.
  EXPECT_TRUE(options.count("psk:PageResolution|ns0000:_600dpi|-|300,300"));
  EXPECT_TRUE(options.count("ns0000:JobQuickel|ns0000:None|-|"));
  EXPECT_TRUE(options.count("ns0000:JobJXLpiSelection|ns0000:None|-|"));
  // PQGroup_MAXDPI_PC, the ticket's own group, would give Maximum. Normal shows that the group was
  // chosen by resolution instead.
  EXPECT_TRUE(options.count("ns0000:JobJCLPrintQuality|ns0000:Normal|-|"));
  // A selection by resolution clears the context's resolution, as the helper XML test shows too,
  // so there is none to write into the ticket.
  EXPECT_FALSE(editor.context()->resolutionValue());
}

}  // namespace
