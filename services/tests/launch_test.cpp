// What the rows of the services page start: the command lines that reach
// recording programs at the registered program paths (split as the system
// splits them), the URLs opened through the shell, the help topics, and the
// launches refused with one message box.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "launch_recorder.h"
#include "png_reader.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "platform/ui_render.h"
#include "services_fixture.h"
#include "win32/windows.h"

namespace {

using namespace servicestest;

constexpr const char16_t* kBrowserKey = u"SOFTWARE\\Classes\\http\\shell\\open\\command";
constexpr const char16_t* kHalvornKey = u"SOFTWARE\\Morvane-Tessaly\\JX Halvorn";
constexpr const char16_t* kQuillonKey = u"SOFTWARE\\Morvane-Tessaly\\JX Printers\\Quillon";
constexpr const char16_t* kToolboxKey = u"SOFTWARE\\Morvane-Tessaly\\JXTV Printing System Config\\Tessly Services Tester";

void SetMachineText(const char16_t* path, const char16_t* name, const std::u16string& value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                           DWORD(2 * (value.size() + 1))),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

void DeleteMachineValue(const char16_t* path, const char16_t* name) {
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  RegDeleteValueW(key, name);
  RegCloseKey(key);
}

std::string LocalPath(const std::u16string& windowsPath) {
  auto mapped = platform::MapWindowsPath(windowsPath);
  return mapped ? *mapped : std::string();
}

std::vector<platform::ui::JournalEntry> Entries(platform::ui::Kind kind) {
  std::vector<platform::ui::JournalEntry> out;
  for (auto& e : platform::ui::Journal())
    if (e.kind == kind) out.push_back(e);
  return out;
}

std::string Utf8(const std::u16string& s) { return platform::ToUtf8(s); }

class LaunchTest : public ServicesTest {
 protected:
  LaunchTest() {
    gpd_ = "launch.gpd";
    extraFiles_ = {"launch.xml", "lights.htm"};
    name_ = u"Front Office";
  }
  void SetUp() override {
    ServicesTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(recorder_.port(), 0);
    // The browser's registration: a quoted program path with a blank.
    SetMachineText(kBrowserKey, nullptr, u"\"C:\\Program Files\\Browse\\browse.exe\" -- \"%1\"");
    SetMachineText(kHalvornKey, u"RunHVN", u"C:\\Program Files\\Halvorn\\hvn.exe");
    SetMachineText(kQuillonKey, u"Executable", u"C:\\Quillon\\qn");
    SetMachineText(kToolboxKey, u"ToolboxPath", u"C:\\Pelta\\tbx.exe");
    for (auto [path, name] : {std::pair{u"C:\\Program Files\\Browse\\browse", "browse"},
                              std::pair{u"C:\\Program Files\\Halvorn\\hvn", "hvn"},
                              std::pair{u"C:\\Quillon\\qn", "qn"}, std::pair{u"C:\\Pelta\\tbx", "tbx"}}) {
      const std::string local = LocalPath(path);
      ASSERT_FALSE(local.empty());
      recorder_.WriteProgram(local, name);
    }
    Script("msgbox times=* : answer 1\n");
  }

  static void Click(HWND page, int id) { SendMessageW(page, WM_COMMAND, MAKEWPARAM(id, 0), 0); }

  std::string LightsPath() const {
    char16_t dir[MAX_PATH] = {};
    DWORD needed = 0;
    GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(dir), sizeof dir, &needed);
    return Utf8(std::u16string(dir) + u"\\3\\lights.htm");
  }

  LaunchRecorder recorder_;
};

class WebLaunchTest : public LaunchTest {
 protected:
  void SetUp() override {
    port_ = u"IP_127.0.0.7";
    ASSERT_EQ(platform::AddTcpPort(port_.c_str(), u"127.0.0.7", 9100), DWORD(ERROR_SUCCESS));
    LaunchTest::SetUp();
  }
};

std::vector<std::string> ShellUrls() {
  std::vector<std::string> out;
  for (auto& e : Entries(platform::ui::Kind::Shell)) {
    EXPECT_EQ(e.flags, DWORD(SW_SHOWNORMAL));
    out.push_back(Utf8(e.text));
  }
  return out;
}

// The commands of the page in the real sheet: the first URL goes to the
// browser's command line, later ones through the shell; programs get their
// quoted command lines; an Internet service goes to the browser with the
// user's language and country (German in Austria).
TEST_F(WebLaunchTest, CommandsStartTheirProgramsAndUrls) {
  platform::SetUILanguage(0x0C07);
  const std::string lights = LightsPath();
  WithPage([&](HWND page) {
    Click(page, 208);
    EXPECT_EQ(recorder_.Next(), "browse\n[http://127.0.0.7/status.htm]\n");
    for (int command : {209, 210, 213, 214, 392, 105, 118, 207, 388}) Click(page, command);
    const std::vector<std::string> urls = {"open http://127.0.0.7/media.htm",
                                           "open http://127.0.0.7",
                                           "open http://127.0.0.7/jx/device/webAccess/help.htm",
                                           "open http://127.0.0.7/trouble.htm",
                                           "open http://127.0.0.7",
                                           "open http://127.0.0.7/doc/help.htm",
                                           "open http://127.0.0.7/jx/device/webAccess/help.htm",
                                           "open https://support.example/",
                                           "open " + lights};
    EXPECT_EQ(ShellUrls(), urls) << platform::ui::JournalText();

    struct Case {
      int command;
      std::string report;
    };
    const Case programs[] = {
        {103, "hvn\n[?name=Front Office&tabid=overview]\n"},
        {1000, "hvn\n[?name=Front Office&tabid=support]\n"},
        {893, "hvn\n[?name=Front Office&tabid=colorcenter_tab]\n"},
        {409, "hvn\n[?name=Front Office&tabid=Jobs]\n"},
        {218, "qn\n[-p]\n"},
        {421, "tbx\n[Front Office]\n[service]\n"},
    };
    for (const Case& c : programs) {
      SCOPED_TRACE(c.command);
      Click(page, c.command);
      EXPECT_EQ(recorder_.Next(), c.report);
    }

    HWND list = GetDlgItem(page, 428);
    ASSERT_EQ(SendMessageW(list, CB_GETCOUNT, 0, 0), 2);
    for (auto [item, report] :
         {std::pair{0, "browse\n[https://support.example/help?h_lang=de&h_cc=at&topic=a%20b]\n"},
          std::pair{1, "browse\n[https://updates.example/drivers?x=1&lang=de&cc=at]\n"}}) {
      SCOPED_TRACE(item);
      SendMessageW(list, CB_SETCURSEL, WPARAM(item), 0);
      Click(page, 427);
      EXPECT_EQ(recorder_.Next(), report);
    }
    EXPECT_EQ(ShellUrls().size(), urls.size());
  });
  EXPECT_TRUE(Entries(platform::ui::Kind::MessageBox).empty()) << platform::ui::JournalText();
}

// What cannot start shows one error box and starts nothing: a listed help
// file that is missing, a toolbox without its path, a remote-support program
// without its executable, no registered browser.
TEST_F(WebLaunchTest, FailedLaunchesShowOneBoxAndStartNothing) {
  struct Case {
    int command;
    const char16_t* deleteKey;
    const char16_t* deleteValue;
    const char* text;
    const char* caption;
  };
  const Case cases[] = {
      {400, nullptr, nullptr, "Unable to perform the operation.", "Printer Services"},
      {421, kToolboxKey, u"ToolboxPath", "The program for this service is not installed.", "Device services"},
      {218, kQuillonKey, u"Executable", "The program for this service is not installed.", "Device services"},
      {392, kBrowserKey, nullptr, "Unable to perform the operation.", "Device services"},
      {103, nullptr, nullptr, "Unable to perform the operation.", "Device services"},
  };
  WithPage([&](HWND page) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.command);
      if (c.deleteKey) DeleteMachineValue(c.deleteKey, c.deleteValue);
      platform::ui::ClearJournal();
      Click(page, c.command);
      const auto boxes = Entries(platform::ui::Kind::MessageBox);
      ASSERT_EQ(boxes.size(), 1u) << platform::ui::JournalText();
      EXPECT_EQ(Utf8(boxes[0].text), c.text);
      EXPECT_EQ(Utf8(boxes[0].caption), c.caption);
      EXPECT_TRUE(Entries(platform::ui::Kind::Shell).empty());
    }
    // Nothing was started: the next report is the next good launch's, and it
    // still goes through the browser's command line.
    SetMachineText(kBrowserKey, nullptr, u"\"C:\\Program Files\\Browse\\browse.exe\" -- \"%1\"");
    Click(page, 214);
    EXPECT_EQ(recorder_.Next(), "browse\n[http://127.0.0.7/trouble.htm]\n");
  });
}

// Context help: the topic of the control in the driver's help file; a row
// shows its own topic; a label without help shows nothing.
TEST_F(WebLaunchTest, ContextHelpShowsTheControlsTopic) {
  WithPage([&](HWND page) {
    auto help = [&](int id) {
      platform::ui::ClearJournal();
      HWND control = GetDlgItem(page, id);
      HELPINFO info{};
      info.cbSize = sizeof info;
      info.iContextType = HELPINFO_WINDOW;
      info.iCtrlId = id;
      info.hItemHandle = control;
      SendMessageW(page, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
      std::vector<std::string> shown;
      for (auto& e : Entries(platform::ui::Kind::Help))
        if (e.flags == HH_DISPLAY_TOPIC) shown.push_back(Utf8(e.text));
      return shown;
    };
    struct Case {
      int control;
      const char* topic;  // null: nothing shown
    };
    const Case cases[] = {{102, "::/15054.html"}, {392, "::/15494.html"}, {208, "::/301.html"},
                          {209, "::/302.html"},   {385, nullptr},         {212, nullptr}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.control);
      const auto shown = help(c.control);
      if (!c.topic) {
        EXPECT_TRUE(shown.empty());
        continue;
      }
      ASSERT_EQ(shown.size(), 1u) << platform::ui::JournalText();
      const std::string& path = shown[0];
      const std::string topic = c.topic;
      ASSERT_GE(path.size(), topic.size());
      EXPECT_EQ(path.substr(path.size() - topic.size()), topic) << path;
      EXPECT_EQ(path.find("tovsib40.txt"), std::string::npos) << path;
    }
    // The Help button shows the page's own topic.
    platform::ui::ClearJournal();
    Click(page, 102);
    const auto shown = Entries(platform::ui::Kind::Help);
    ASSERT_FALSE(shown.empty());
    EXPECT_NE(Utf8(shown.back().text).find("::/15243.html"), std::string::npos);
  });
  HtmlHelpW(nullptr, nullptr, HH_CLOSE_ALL, 0);
}

class UsbLaunchTest : public LaunchTest {
 protected:
  void SetUp() override {
    port_ = u"USB001";
    platform::AddLocalPort(port_);
    LaunchTest::SetUp();
  }
};

// A USB queue without a web server opens the device protocol's URL.
TEST_F(UsbLaunchTest, DocumentationOpensTheDeviceProtocolUrl) {
  WithPage([&](HWND page) {
    Click(page, 105);
    EXPECT_EQ(recorder_.Next(), "browse\n[jxdcs://BIDI~USB001~80/doc/help.htm]\n");
    Click(page, 118);
    EXPECT_EQ(ShellUrls(), std::vector<std::string>{"open jxdcs://BIDI~USB001~80/jx/device/webAccess/help.htm"});
  });
}

}  // namespace

namespace {

using namespace servicestest;

// A web-server address that is no plain host (here the port's host name with
// a blank and a quote) never becomes a URL on a command line.
class OddAddressLaunchTest : public LaunchTest {
 protected:
  void SetUp() override {
    port_ = u"IP_odd";
    ASSERT_EQ(platform::AddTcpPort(port_.c_str(), u"odd\" --x host", 9100), DWORD(ERROR_SUCCESS));
    LaunchTest::SetUp();
  }
};

TEST_F(OddAddressLaunchTest, DeviceUrlsAreRefused) {
  WithPage([&](HWND page) {
    // The queue has a web-server address: its rows are enabled.
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, 392)));
    for (int command : {392, 208, 214, 105}) {
      SCOPED_TRACE(command);
      platform::ui::ClearJournal();
      Click(page, command);
      const auto boxes = Entries(platform::ui::Kind::MessageBox);
      ASSERT_EQ(boxes.size(), 1u) << platform::ui::JournalText();
      EXPECT_EQ(Utf8(boxes[0].text), "Unable to perform the operation.");
    }
    // A program the page starts itself still starts, and is the first report.
    Click(page, 103);
    EXPECT_EQ(recorder_.Next(), "hvn\n[?name=Front Office&tabid=overview]\n");
  });
}

}  // namespace

namespace {

using namespace servicestest;

// The management program's rows as a person uses them: the scripted user
// clicks the status link and the troubleshoot picture in the sheet, and the
// program opens on the tab of each.
TEST_F(WebLaunchTest, APersonClicksTheManagementLinksAndPictures) {
  Script("msgbox times=* : answer 1\n"
         "sheet : page \"Services\"; click 403; click 217; click 1001; click IDCANCEL\n");
  std::vector<BYTE> buffer(DocumentPropertiesW(nullptr, printer_, nullptr, nullptr, nullptr, 0));
  DocumentPropertiesW(nullptr, printer_, nullptr, reinterpret_cast<DEVMODEW*>(buffer.data()), nullptr,
                      DM_OUT_BUFFER | DM_IN_PROMPT);
  EXPECT_EQ(recorder_.Next(), "hvn\n[?name=Front Office&tabid=overview]\n") << platform::ui::JournalText();
  EXPECT_EQ(recorder_.Next(), "hvn\n[?name=Front Office&tabid=support]\n") << platform::ui::JournalText();
  // The documentation link opens the device's help page (the first URL goes
  // to the browser once a program ran: through the shell).
  EXPECT_EQ(ShellUrls(), std::vector<std::string>{"open http://127.0.0.7/doc/help.htm"})
      << platform::ui::JournalText();
}

// A link shows the hand and is underlined while the pointer is over it;
// its picture and the row buttons show the hand too.
TEST_F(WebLaunchTest, LinksShowTheHandAndUnderlineUnderThePointer) {
  WithPage([&](HWND page) {
    HCURSOR hand = LoadCursorW(nullptr, IDC_HAND), arrow = LoadCursorW(nullptr, IDC_ARROW);
    ASSERT_NE(hand, arrow);
    auto underlined = [](HWND w) {
      LOGFONTW face{};
      HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(w, WM_GETFONT, 0, 0));
      return font && GetObjectW(font, sizeof face, &face) && face.lfUnderline;
    };
    for (int id : {403, 893, 1000, 1001, 409}) {
      SCOPED_TRACE(id);
      HWND link = GetDlgItem(page, id);
      ASSERT_TRUE(IsWindowVisible(link) && IsWindowEnabled(link));
      EXPECT_TRUE(GetWindowLongW(link, GWL_STYLE) & SS_NOTIFY);
      EXPECT_EQ(GetPropW(link, u"_Hyperlink_From_Static_"), reinterpret_cast<HANDLE>(1));
      EXPECT_NE(GetPropW(link, u"_Hyperlink_Original_Proc_"), nullptr);
      SetCursor(arrow);
      EXPECT_EQ(SendMessageW(link, WM_SETCURSOR, reinterpret_cast<WPARAM>(link), 1 /* HTCLIENT */), 1);
      EXPECT_EQ(GetCursor(), hand);
      EXPECT_FALSE(underlined(link));
      SendMessageW(link, WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
      EXPECT_TRUE(underlined(link));
      EXPECT_EQ(GetCapture(), link);
      SendMessageW(link, WM_MOUSEMOVE, 0, MAKELPARAM(-5, -5));  // left it
      EXPECT_FALSE(underlined(link));
      EXPECT_EQ(GetCapture(), nullptr);
    }
    for (int id : {216, 215, 217, 120, 223}) {
      SCOPED_TRACE(id);
      HWND picture = GetDlgItem(page, id);
      EXPECT_TRUE(GetWindowLongW(picture, GWL_STYLE) & SS_NOTIFY);
      SetCursor(arrow);
      SendMessageW(picture, WM_SETCURSOR, reinterpret_cast<WPARAM>(picture), 1 /* HTCLIENT */);
      EXPECT_EQ(GetCursor(), hand);
    }
    for (int id : {388, 392, 208, 207}) {
      SCOPED_TRACE(id);
      SetCursor(arrow);
      SendMessageW(GetDlgItem(page, id), WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
      EXPECT_EQ(GetCursor(), hand);
    }
  });
}

// The management rows' pictures, the queue row's (223, its row's bitmap id
// as image and mask) among them, are painted on the page where their
// controls lie.
TEST_F(WebLaunchTest, TheQueuePictureIsPainted) {
  WithPage([&](HWND page) {
    InvalidateRect(page, nullptr, TRUE);
    UpdateWindow(page);
    HDC dc = GetDC(page);
    for (int id : {215, 216, 223}) {
      SCOPED_TRACE(id);
      HWND control = GetDlgItem(page, id);
      ASSERT_TRUE(control && IsWindowVisible(control));
      RECT r{};
      GetWindowRect(control, &r);
      MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
      int painted = 0;
      for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
          if (GetPixel(dc, x, y) != GetSysColor(COLOR_BTNFACE)) ++painted;
      EXPECT_GT(painted, 0);
    }
    ReleaseDC(page, dc);
  });
}

// The management links are drawn in their link colour, in the page's
// picture as a person sees it; a plain row label keeps the standard colour.
TEST_F(WebLaunchTest, TheLinksAreDrawnInTheirColour) {
  const std::filesystem::path file = std::filesystem::path(root_.path()) / "services-page.png";
  std::map<int, RECT> rects;
  LONG clientHeight = 0;
  WithPage([&](HWND page) {
    for (int id : {403, 1000, 893, 409, 395}) {
      ASSERT_TRUE(Visible(page, id)) << id;
      ASSERT_FALSE(TextOf(page, id).empty()) << id;
      RECT r{};
      GetWindowRect(GetDlgItem(page, id), &r);
      MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
      rects[id] = r;
    }
    RECT client{};
    GetClientRect(page, &client);
    clientHeight = client.bottom;
    ASSERT_TRUE(platform::ui::RenderToPng(page, file));
  });
  tovtest::Png png;
  ASSERT_TRUE(tovtest::ReadPng(file.string(), &png));
  // The picture holds the client area below its caption band.
  const int top = png.height - int(clientHeight);
  ASSERT_GE(top, 0);
  auto blue = [&](int id) {
    const RECT& r = rects[id];
    int count = 0;
    for (int y = r.top; y < r.bottom && y + top < png.height; ++y)
      for (int x = r.left; x < r.right && x < png.width; ++x)
        if (png.At(x, y + top) == RGB(0, 0, 0xC0)) ++count;
    return count;
  };
  for (int id : {403, 1000, 893, 409}) EXPECT_GE(blue(id), 10) << id;
  EXPECT_EQ(blue(395), 0);
  std::filesystem::remove(file);
}

// A toolbox command line holds the whole printer name and the option,
// however long the name.
class LongNameLaunchTest : public WebLaunchTest {
 protected:
  LongNameLaunchTest() { name_ = u"Front Office " + std::u16string(200, u'x'); }
  void SetUp() override {
    WebLaunchTest::SetUp();
    if (HasFatalFailure()) return;
    // A toolbox in a deeper folder: its line is well over 260 characters.
    SetMachineText(kToolboxKey, u"ToolboxPath", u"C:\\Program Files\\Pelta Service Tools\\Toolbox\\tbx.exe");
    recorder_.WriteProgram(LocalPath(u"C:\\Program Files\\Pelta Service Tools\\Toolbox\\tbx"), "tbx");
  }
};

TEST_F(LongNameLaunchTest, TheToolboxGetsTheWholeNameAndItsOption) {
  WithPage([&](HWND page) {
    Click(page, 421);
    EXPECT_EQ(recorder_.Next(), "tbx\n[" + Utf8(name_) + "]\n[service]\n");
  });
}

// On USB the management and documentation rows are there when the device
// answers through the device-I/O server, and disabled when it does not.
class UsbRowsTest : public UsbLaunchTest {
 protected:
  void SetUp() override {
    UsbLaunchTest::SetUp();
    if (HasFatalFailure()) return;
    for (const char16_t* clsid : {u"{88721C4D-BC58-11D3-A99D-81EAEC5E8E45}", u"{88721C50-BC58-11D3-A99D-81EAEC5E8E45}"})
      SetMachineText((std::u16string(u"Software\\Classes\\CLSID\\") + clsid + u"\\InprocServer32").c_str(), nullptr,
                     u"tovsib14.dll");
  }
};

TEST_F(UsbRowsTest, TheRowsFollowTheDevicesAnswer) {
  const char16_t* directPorts = u"Software\\Morvane-Tessaly\\Brenholt Shared IO\\Protocols\\tovsib14.exe\\DirectPorts";
  for (bool answers : {false, true}) {
    SCOPED_TRACE(answers);
    // Where the device's management agent answers (nothing needs to listen
    // for the server to accept the address).
    if (answers) SetMachineText(directPorts, u"USB001", u"127.0.0.1:16161");
    WithPage([&](HWND page) {
      for (int id : {120, 1001, 216, 403, 103, 217, 1000, 215, 893, 223, 409}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(IsWindowEnabled(GetDlgItem(page, id)) != FALSE, answers);
      }
    });
  }
  // A person clicks the documentation link of the USB queue.
  platform::SetModalDialogHook(nullptr);
  Script("msgbox times=* : answer 1\n"
         "sheet : page \"Services\"; click 1001; click IDCANCEL\n");
  std::vector<BYTE> buffer(DocumentPropertiesW(nullptr, printer_, nullptr, nullptr, nullptr, 0));
  DocumentPropertiesW(nullptr, printer_, nullptr, reinterpret_cast<DEVMODEW*>(buffer.data()), nullptr,
                      DM_OUT_BUFFER | DM_IN_PROMPT);
  EXPECT_EQ(recorder_.Next(), "browse\n[jxdcs://BIDI~USB001~80/doc/help.htm]\n") << platform::ui::JournalText();
}

// Go on the device's own entry of a selection queue's list opens the
// device's address as a web address, with its scheme.
class SelectionQueueLaunchTest : public LaunchTest {
 protected:
  void SetUp() override {
    port_ = u"IP_127.0.0.1";
    ASSERT_EQ(platform::AddTcpPort(port_.c_str(), u"127.0.0.1", 9100), DWORD(ERROR_SUCCESS));
    LaunchTest::SetUp();
    if (HasFatalFailure()) return;
    DWORD one = 1;
    SetPrinterDataW(printer_, const_cast<LPWSTR>(u"QuessaPrinter"), REG_DWORD, reinterpret_cast<LPBYTE>(&one),
                    sizeof one);
    // The device's web server as an earlier page cached it: the port's own
    // address, bare.
    const std::u16string cached = u"127.0.0.1,0";
    SetPrinterDataW(printer_, const_cast<LPWSTR>(u"JXEWSIPAddress"), REG_SZ,
                    reinterpret_cast<LPBYTE>(const_cast<char16_t*>(cached.c_str())), DWORD(2 * (cached.size() + 1)));
  }
};

TEST_F(SelectionQueueLaunchTest, GoOnTheDevicesEntryOpensAWebAddress) {
  WithPage([&](HWND page) {
    HWND list = GetDlgItem(page, 428);
    const LRESULT items = SendMessageW(list, CB_GETCOUNT, 0, 0);
    ASSERT_GE(items, 2);
    SendMessageW(list, CB_SETCURSEL, WPARAM(items - 1), 0);
    Click(page, 427);
    EXPECT_EQ(recorder_.Next(), "browse\n[http://127.0.0.1]\n") << platform::ui::JournalText();
  });
}

// The model as it ships: its description, the file it includes and its
// helper XML (or one that gives the services no address).
class ShippedLaunchTest : public WebLaunchTest {
 protected:
  tovtest::QueueSetup Setup() const override {
    const std::string drivers = "../../../drivers/";
    platform::DriverPackage package = tovtest::UiCorePackage(kDriver, drivers + "tov4600.gpd", ini_, modules_,
                                                             {drivers + "tovcommon.gpi", xml_});
    package.dependentFiles.push_back(u"tovcommon.gpi");
    package.dependentFiles.push_back(u"tov4600.xml");
    return tovtest::QueueSetup().User(tovtest::kAdminUser).Queue(name_).Port(port_).Package(package);
  }

  static std::u16string ItemText(HWND list, int item) {
    char16_t text[64] = {};
    SendMessageW(list, CB_GETLBTEXT, WPARAM(item), reinterpret_cast<LPARAM>(text));
    return text;
  }

  static void Choose(HWND page, int item) {
    HWND list = GetDlgItem(page, 428);
    SendMessageW(list, CB_SETCURSEL, WPARAM(item), 0);
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(428, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
  }

  std::string xml_ = "../../../drivers/tov4600.xml";
};

// The list opens on its heading, where Go is off; every service below it
// opens its own address, in the user's language and country.
TEST_F(ShippedLaunchTest, EveryListedServiceOpensItsAddress) {
  platform::SetUILanguage(0x0409);
  WithPage([&](HWND page) {
    HWND list = GetDlgItem(page, 428);
    ASSERT_TRUE(Visible(page, 211));
    ASSERT_EQ(SendMessageW(list, CB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(ItemText(list, 0), u"Web services");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, 427)));
    struct Case {
      int item;
      const char16_t* name;
      const char* report;
    };
    const Case cases[] = {
        {1, u"Online support", "browse\n[https://support.example/help?h_lang=en&h_cc=us]\n"},
        {2, u"Driver updates", "browse\n[https://support.example/drivers?h_lang=en&h_cc=us]\n"},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.item);
      EXPECT_EQ(ItemText(list, c.item), c.name);
      Choose(page, c.item);
      EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, 427)));
      Click(page, 427);
      EXPECT_EQ(recorder_.Next(), c.report) << platform::ui::JournalText();
    }
  });
  EXPECT_TRUE(Entries(platform::ui::Kind::MessageBox).empty()) << platform::ui::JournalText();
}

class NoAddressLaunchTest : public ShippedLaunchTest {
 protected:
  NoAddressLaunchTest() { xml_ = "noaddress/tov4600.xml"; }
};

// A service the helper XML gives no address shows the failure box and
// starts no browser.
TEST_F(NoAddressLaunchTest, GoOnAServiceWithoutAnAddressShowsTheFailure) {
  WithPage([&](HWND page) {
    Choose(page, 2);
    platform::ui::ClearJournal();
    Click(page, 427);
    const auto boxes = Entries(platform::ui::Kind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u) << platform::ui::JournalText();
    EXPECT_EQ(Utf8(boxes[0].text), "Unable to perform the operation.");
    EXPECT_EQ(Utf8(boxes[0].caption), "&Internet Services");
    // Nothing was started: the next report is the next good launch's.
    Click(page, 208);
    EXPECT_EQ(recorder_.Next(), "browse\n[http://127.0.0.7/status.htm]\n");
  });
}

}  // namespace
