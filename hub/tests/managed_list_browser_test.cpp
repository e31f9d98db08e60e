// The managed-list browser: the browser module's stand-in plays a page of
// the hub's links, and the hub files the printers they describe, builds
// the confirmation page and keeps the browser's size.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hub/managed_list_browser.h"
#include "hub/printing_extension.h"
#include "hub/volatile_store.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "platform/user_test.h"
#include "test_queue.h"
#include "win32/registry.h"
#include "win32/threads.h"
#include "win32/windows.h"

namespace managed_list_browser_test {

using QPrint::ManagedListWebBrowserDialog;

std::string U8(const std::u16string& s) { return platform::ToUtf8(s); }

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

const char kTemplate[] =
    "<html><head><title>$TITLE$</title></head><body><h1>$PRINTER_INFO$</h1><table>"
    "<!-- NameValueBegin --><tr><td>$LABEL_NAME$</td><td>$VALUE$</td></tr><!-- NameValueEnd -->"
    "</table></body></html>";

class ManagedListBrowserTest : public tovtest::QueueTest {
 protected:
  void SetUp() override {
    QueueTest::SetUp();
    folder_ = std::filesystem::path(root_.path()) / "browser";
    std::filesystem::create_directories(folder_);
    record_ = (folder_ / "record.txt").string();
    setenv("TOVSIB37_RECORD_FILE", record_.c_str(), 1);
    setenv("TOVSIB37_SCRIPT", (folder_ / "script.txt").string().c_str(), 1);
    Write("template.html", kTemplate);
  }
  void TearDown() override {
    unsetenv("TOVSIB37_RECORD_FILE");
    unsetenv("TOVSIB37_SCRIPT");
    platform::ClearMessageBoxes();
    for (auto& problem : platform::ui::ResetForTest()) ADD_FAILURE() << problem;
  }
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(folder_ / name, std::ios::binary) << text;
  }
  void Script(const std::string& text) {
    std::string error;
    auto script = platform::ui::UserScript::Parse(text, &error);
    ASSERT_TRUE(script.has_value()) << error;
    platform::ui::SetScript(std::move(*script));
  }
  std::vector<std::string> Recorded() {
    std::vector<std::string> lines;
    std::istringstream in(ReadFile(record_));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // One browse of the page script over a list published at `address`.
  INT_PTR Browse(const std::string& script, QPrint::ManagedListParser& parser, std::unique_ptr<QPrint::PrintPath>* taken,
                 const std::u16string& address = u"jxmpl://lists.example.test/floor2.html") {
    Write("script.txt", script);
    std::remove(record_.c_str());
    hub::ExtensionRef ext(u"Office");
    QPrint::ManagedPortDiscovery service(u"Second floor", address);
    ManagedListWebBrowserDialog dialog(ext.get(), &service, &parser);
    const INT_PTR result = dialog.ShowBrowser(nullptr, 1);
    if (taken && result == 1) taken->reset(dialog.TakeSelectedPrintPath());
    return result;
  }

  std::filesystem::path folder_;
  std::string record_;
};

// A query key is found whole and in any case; a longer key that ends in
// it is another key.
TEST_F(ManagedListBrowserTest, QueryKeysMatchWholeInAnyCase) {
  struct Case {
    const char16_t* url;
    const char16_t* key;
    bool found;
    const char16_t* value;
  } cases[] = {
      {u"jxmpl://printer/?PrinterName=Lobby&address=10.0.0.5", u"printerName", true, u"Lobby"},
      {u"jxmpl://printer/?xaddress=10.9.9.9&Address=10.0.0.5", u"address", true, u"10.0.0.5"},
      {u"jxmpl://printer/?xaddress=10.9.9.9", u"address", false, u""},
      {u"jxmpl://printer/?address=", u"address", true, u""},
      {u"jxmpl://printer/address=10.0.0.5", u"address", false, u""},
      {u"jxmpl://printer/?a=1&validatedevice=0", u"validate", false, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.url));
    std::u16string value;
    EXPECT_EQ(ManagedListWebBrowserDialog::GetQueryValue(c.url, c.key, value), c.found);
    if (c.found) {
      EXPECT_EQ(U8(value), U8(c.value));
    }
  }
  EXPECT_EQ(U8(ManagedListWebBrowserDialog::StartUrl(u"jxmpls://a/x?u=jxmpl://b")), "https://a/x?u=http://b");
}

// A page's printer link files the printer under string 88 when it names no
// group, reading its keys in any case and "address" never from
// "xaddress"; links that do not parse or lack a key add nothing.
TEST_F(ManagedListBrowserTest, APrinterLinkAddsThePrinterUnderTheDefaultGroup) {
  Write("page.html",
        "<a href=\"jxmpl://printer/\">not a printer link</a>\n"
        "<a href=\"jxmpl://printer/?\">empty</a>\n"
        "<a href=\"jxmpl://printer/?address=10.0.0.7&printerName=NoModel\">incomplete</a>\n"
        "<a href=\"jxmpl://printer/?xaddress=10.9.9.9&PrinterName=Lobby%20Printer&ADDRESS=10.0.0.5"
        "&MODELNAME=JX%20Color%20500&Location=Lobby&secureprinter=1\">Lobby</a>\n");
  Script("msgbox text~\"could not be found\" times=2 : answer IDOK\n");
  QPrint::ManagedListParser parser;
  std::unique_ptr<QPrint::PrintPath> path;
  EXPECT_EQ(Browse("page page.html\nfinish\n", parser, &path), 1);
  const std::vector<std::string> lines = Recorded();
  ASSERT_GE(lines.size(), 7u);
  EXPECT_EQ(lines[0], "start http://lists.example.test/floor2.html title=JX Quessa Port flag=1");
  // Only "jxmpl://printer/?" is a printer link; anything else is the browser's.
  EXPECT_EQ(lines[2], "link jxmpl://printer/ answer=1 cancel=0");
  EXPECT_EQ(lines[3], "link jxmpl://printer/? answer=0 cancel=0");
  EXPECT_EQ(lines[4], "link jxmpl://printer/?address=10.0.0.7&printerName=NoModel answer=0 cancel=0");
  EXPECT_NE(lines[5].find("answer=0 cancel=1"), std::string::npos) << lines[5];
  EXPECT_EQ(lines.back(), "finish 1");
  std::u16string group;
  ASSERT_EQ(parser.groupCount(), 1u);
  QPrint::ManagedListParser::Group* only = parser.GetGroup(0, group);
  EXPECT_EQ(U8(group), "Ungrouped Printers");
  ASSERT_EQ(only->paths.size(), 1u);
  ASSERT_TRUE(path);
  EXPECT_EQ(U8(path->GetStringAttribute(u"Address")), "10.0.0.5");
  EXPECT_EQ(U8(path->GetStringAttribute(u"DisplayString")), "Lobby Printer");
  EXPECT_EQ(path->device.modelName, "JX Color 500");
  EXPECT_EQ(path->GetNumericAttribute(u"SecurePrinter"), 1u);
  size_t boxes = 0;
  for (const auto& e : platform::ui::Journal())
    if (e.kind == platform::ui::Kind::MessageBox) ++boxes;
  EXPECT_EQ(boxes, 2u);
}

// The confirmation page is the template with the chosen printer's rows, in
// UTF-16 without a byte-order mark; its values are page text, so a name
// holding markup stays text for an HTML reader. The page goes at the next
// restart.
TEST_F(ManagedListBrowserTest, TheConfirmationPageEscapesThePrintersValues) {
  hub::ExtensionRef ext(u"Office");
  QPrint::ManagedPortDiscovery service(u"Second floor", u"jxmpl://lists.example.test/floor2.html");
  QPrint::ManagedListParser parser;
  ManagedListWebBrowserDialog dialog(ext.get(), &service, &parser);
  BOOL chosen = TRUE;
  EXPECT_TRUE(dialog.BuildConfirmationPage(&chosen).empty());
  EXPECT_FALSE(chosen);
  ASSERT_TRUE(dialog.OnPrinterLink(nullptr, u"jxmpl://printer/?printerName=%3Cscript%3Ealert(1)%3C/script%3E"
                                            u"&address=10.0.0.5&modelName=JX%20500&comment=a%22b"));
  dialog.SetPageTemplate(platform::FromUtf8(kTemplate).c_str());
  const std::u16string page = dialog.BuildConfirmationPage(&chosen);
  EXPECT_TRUE(chosen);
  ASSERT_FALSE(page.empty());
  const std::optional<std::string> host = platform::MapWindowsPath(page);
  ASSERT_TRUE(host) << U8(page);
  const std::string bytes = ReadFile(*host);
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes.substr(0, 2), std::string("<\0", 2));  // no byte-order mark
  std::u16string text;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    text += char16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8);
  EXPECT_NE(text.find(u"<title>&lt;script&gt;alert(1)&lt;/script&gt;</title>"), std::u16string::npos) << U8(text);
  EXPECT_NE(text.find(u"<h1>Printer information</h1>"), std::u16string::npos);
  EXPECT_EQ(text.find(u"NameValueBegin"), std::u16string::npos);
  EXPECT_NE(text.find(u"<tr><td>Printer: </td><td>JX 500</td></tr>"), std::u16string::npos) << U8(text);
  // The comment's row (its label is string 89).
  EXPECT_NE(text.find(u"<td>a&quot;b</td></tr>"), std::u16string::npos) << U8(text);

  // A real HTML reader: no element comes from the name, which reads as text.
  const std::string utf8 = (folder_ / "page.utf8.html").string();
  std::ofstream(utf8, std::ios::binary) << U8(text);
  const std::string command =
      "python3 -c \"import html.parser,sys\n"
      "class P(html.parser.HTMLParser):\n"
      "  def handle_starttag(s,t,a): print('tag',t)\n"
      "  def handle_data(s,d): print('text',d)\n"
      "P().feed(open(sys.argv[1],encoding='utf-8').read())\" " + utf8;
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_TRUE(pipe);
  std::string parsed;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, pipe)) parsed += buffer;
  ASSERT_EQ(pclose(pipe), 0) << parsed;
  EXPECT_EQ(parsed.find("tag script"), std::string::npos) << parsed;
  EXPECT_NE(parsed.find("text <script>alert(1)</script>\n"), std::string::npos) << parsed;

  platform::PerformPendingFileMoves();
  EXPECT_FALSE(std::filesystem::exists(*host));
}

// A template without both row markers gives no page.
TEST_F(ManagedListBrowserTest, ATemplateWithoutTheRowMarkersGivesNoPage) {
  hub::ExtensionRef ext(u"Office");
  QPrint::ManagedPortDiscovery service(u"Second floor", u"jxmpl://lists.example.test/floor2.html");
  QPrint::ManagedListParser parser;
  ManagedListWebBrowserDialog dialog(ext.get(), &service, &parser);
  ASSERT_TRUE(dialog.OnPrinterLink(nullptr, u"jxmpl://printer/?printerName=A&address=10.0.0.5&modelName=JX"));
  for (const char16_t* text : {u"<p>$TITLE$</p><!-- NameValueBegin -->", u"<!-- NameValueEnd --><!-- NameValueBegin -->"}) {
    dialog.SetPageTemplate(text);
    BOOL chosen = FALSE;
    EXPECT_TRUE(dialog.BuildConfirmationPage(&chosen).empty());
    EXPECT_TRUE(chosen);
  }
}

// The browser's size is stored as it changes and used at the next browse;
// a size of 100 by 50 or less is not.
TEST_F(ManagedListBrowserTest, TheBrowsersSizeIsKept) {
  QPrint::ManagedListParser parser;
  EXPECT_EQ(Browse("resize 800 600\n", parser, nullptr), 2);
  std::vector<std::string> lines = Recorded();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[1].rfind("created 640x480 list=\"Second floor\" status=\"Select a printer and click OK.\" ok=\"OK\" "
                           "cancel=\"Cancel\"", 0), 0u) << lines[1];
  EXPECT_EQ(Browse("resize 90 40\n", parser, nullptr), 2);
  lines = Recorded();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[1].rfind("created 800x600", 0), 0u) << lines[1];
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kJXPrintSettingsKey, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  DWORD width = 0, size = sizeof width;
  EXPECT_EQ(RegQueryValueExW(key, u"BrowseWidth", nullptr, nullptr, reinterpret_cast<BYTE*>(&width), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(width, 800u);
  // A stored size too small to use.
  const DWORD small = 100;
  RegSetValueExW(key, u"BrowseWidth", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&small), sizeof small);
  RegCloseKey(key);
  EXPECT_EQ(Browse("", parser, nullptr), 2);
  lines = Recorded();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[1].rfind("created 640x480", 0), 0u) << lines[1];
}

// The device check's command line keeps a page's name and address each one
// quoted value, whatever quotes, backslashes or line breaks they hold, and
// names the status module of the given folder.
TEST_F(ManagedListBrowserTest, TheDeviceCheckLineQuotesThePagesValues) {
  const std::u16string line = ManagedListWebBrowserDialog::DeviceCheckCommandLine(
      u"C:\\Drivers\\", u"Lobby \"A\\\" & calc", u"10.0.0.5\" /evil \\\r\nx", POINT{12, 34});
  ASSERT_EQ(line.back(), u'\n');
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(line.substr(0, line.size() - 1).c_str(), &count);
  ASSERT_TRUE(argv);
  std::vector<std::string> args;
  for (int i = 0; i < count; ++i) args.push_back(U8(argv[i]));
  LocalFree(argv);
  EXPECT_EQ(args, (std::vector<std::string>{"rundll32.exe", "C:\\Drivers\\TOVSIB21.DLL,CheckDevice",
                                            "/pnameLobby \"A\\\" & calc", "/target10.0.0.5\" /evil \\x", "mx=12",
                                            "my=34"}));
}

// A list link reads that list and takes its first printer; one that cannot
// be read reports it and adds nothing.
TEST_F(ManagedListBrowserTest, AnUnreadableListLinkAddsNothing) {
  Script("msgbox text~\"could not be read\" : answer IDOK\n");
  QPrint::ManagedListParser parser;
  std::unique_ptr<QPrint::PrintPath> path;
  EXPECT_EQ(Browse("link jxxml://127.0.0.1:9/none.xml\n", parser, &path), 2);
  const std::vector<std::string> lines = Recorded();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[2], "link jxxml://127.0.0.1:9/none.xml answer=0 cancel=0");
  EXPECT_FALSE(path);
}

}  // namespace managed_list_browser_test
