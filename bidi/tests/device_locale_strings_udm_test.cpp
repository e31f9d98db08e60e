// Custom print-quality display strings fetched by the UDM client through the
// data-map library from a real IPP printer (Debian's ippeveprinter with a
// strings file) on the loopback address.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bidi/device_locale_strings.h"
#include "bidi/udm_client.h"
#include "platform/identity.h"
#include "platform/spooler_admin.h"
#include "test_root.h"
#include "win32/registry.h"
#include "win32/spooler.h"

extern char** environ;

namespace {

// Runs a program with extra environment entries, its output to outFd (or
// nowhere); -1 when it cannot start.
pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv, int outFd) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  int devnull = open("/dev/null", O_RDWR);
  posix_spawn_file_actions_adddup2(&actions, devnull, 0);
  posix_spawn_file_actions_adddup2(&actions, outFd >= 0 ? outFd : devnull, 1);
  posix_spawn_file_actions_adddup2(&actions, devnull, 2);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  close(devnull);
  return pid;
}

void Stop(pid_t& pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  for (int i = 0; i < 40 && waitpid(pid, nullptr, WNOHANG) != pid; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  if (waitpid(pid, nullptr, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  pid = -1;
}

int FreeTcpPort() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  close(s);
  return port;
}

bool Accepts(int port) {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(s);
  return ok;
}

// ippeveprinter serving a strings file, with its service announcement going
// to a private message bus of the test. Both stop with the destructor, and by
// themselves after half a minute at the latest.
class StringsPrinter {
 public:
  StringsPrinter(const std::string& folder, const std::string& strings) {
    mkdir(folder.c_str(), 0700);
    mkdir((folder + "/spool").c_str(), 0700);
    std::ofstream(folder + "/en.strings") << strings;
    std::ofstream(folder + "/bus.conf")
        << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
           "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n<busconfig><type>session</type>"
           "<listen>unix:dir="
        << folder
        << "</listen><policy context=\"default\"><allow user=\"*\"/><allow own=\"*\"/>"
           "<allow send_destination=\"*\"/><allow receive_sender=\"*\"/></policy></busconfig>\n";
    int fds[2];
    if (pipe(fds) != 0) return;
    bus_ = Spawn({"/usr/bin/timeout", "30", "/usr/bin/dbus-daemon", "--nofork", "--print-address=1",
                  "--config-file=" + folder + "/bus.conf"},
                 {}, fds[1]);
    close(fds[1]);
    std::string address;
    char buffer[256];
    for (ssize_t n; address.find('\n') == std::string::npos && (n = read(fds[0], buffer, sizeof buffer)) > 0;)
      address.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    if (address.find('\n') == std::string::npos) return;
    address.resize(address.find('\n'));
    port_ = FreeTcpPort();
    printer_ = Spawn({"/usr/bin/timeout", "30", "/usr/sbin/ippeveprinter", "-r", "off", "-n", "localhost", "-p",
                      std::to_string(port_), "-S", folder + "/en.strings", "-d", folder + "/spool", "TestDevice"},
                     {"DBUS_SYSTEM_BUS_ADDRESS=" + address}, -1);
    for (int i = 0; i < 100 && printer_ > 0 && !ready_; ++i) {
      ready_ = Accepts(port_);
      if (!ready_) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  ~StringsPrinter() {
    Stop(printer_);
    Stop(bus_);
  }
  bool ready() const { return ready_; }
  int port() const { return port_; }

 private:
  pid_t bus_ = -1;
  pid_t printer_ = -1;
  int port_ = 0;
  bool ready_ = false;
};

const std::string kStrings =
    "\"jx-print-quality-supported.com.jx.display-string.42\" = \"Fine Art\";\n"
    "\"jx-print-quality-supported.com.jx.display-string.42._tooltip\" = \"Pigment ink on matte\";\n"
    "\"jx-print-quality-supported.com.jx.display-string.43\" = \"Draft Plus\";\n"
    "\"jx-print-quality-supported.com.jx.display-string.44\" = \"" + std::string(200, 'L') + "\";\n"
    "\"jx-print-quality-supported.com.jx.display-string.44._tooltip\" = \"Long\";\n";

class UdmLocaleStrings : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetCurrentUser({u"tovuser", u"TOVPC", u"S-1-5-21-1-2-3-1001", true});
    platform::DriverPackage pkg;
    pkg.name = u"TOV Test Driver";
    pkg.driverPath = u"tovrender.dll";
    pkg.configFile = u"tovcfg.dll";
    pkg.dataFile = u"tov.gpd";
    ASSERT_EQ(platform::InstallDriverPackage(pkg), ERROR_SUCCESS);
    ASSERT_EQ(platform::AddQueue(u"Office", pkg.name, u"FILE:"), ERROR_SUCCESS);
    PRINTER_DEFAULTSW d{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(u"Office", &printer_, &d));
  }
  void TearDown() override { ClosePrinter(printer_); }

  // Where the device-I/O library finds the device's IPP printer.
  void PointAt(int port) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kUdmLibrarySettingsKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    DWORD values[] = {static_cast<DWORD>(port), 3000};
    RegSetValueExW(key, u"IppPort", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&values[0]), sizeof(DWORD));
    RegSetValueExW(key, u"MaxTimeoutMs", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&values[1]), sizeof(DWORD));
    RegCloseKey(key);
  }

  std::u16string Read(const char16_t* name) {
    char16_t buffer[200] = {};
    DWORD type = 0, needed = 0;
    if (GetPrinterDataExW(printer_, device_locale::kCacheKey, name, &type, reinterpret_cast<LPBYTE>(buffer),
                          sizeof(buffer), &needed) != ERROR_SUCCESS)
      return u"<none>";
    EXPECT_EQ(type, DWORD(REG_SZ));
    EXPECT_EQ(needed, device_locale::kValueBytes);
    return buffer;
  }

  tovtest::TempRoot root_;
  HANDLE printer_ = nullptr;
};

TEST_F(UdmLocaleStrings, ModeStringsComeFromTheDevicesStringsFile) {
  StringsPrinter device(root_.path() + "/ipp", kStrings);
  ASSERT_TRUE(device.ready());
  PointAt(device.port());
  // The device's strings name it by the host of its own printer URI.
  UdmClient client(u"localhost", u"Office", kUdmNetworkAddress);

  struct Case {
    const char* what;
    const char16_t* tag;
    const char16_t* locale;
    int mode;
    bool result;
    const char16_t* displayValue;
    std::u16string displayText;
    const char16_t* tooltipValue;
    std::u16string tooltipText;
  } cases[] = {
      {"both strings", u"PQ_CUSTOM2_DISPLAY_TAG", u"de-DE", 42, true, u"PQ_CUSTOM2_DISPLAY_TAG_STR", u"Fine Art", u"PQ_CUSTOM2_IMAGING_TECH_STR", u"Pigment ink on matte"},
      {"display string without a tooltip", u"PQ_CUSTOM1_DISPLAY_TAG", u"en-US", 43, false,
       u"PQ_CUSTOM1_DISPLAY_TAG_STR", u"Draft Plus", u"PQ_CUSTOM1_IMAGING_TECH_STR",
       u"<none>"},
      {"long display string is cut", u"PQ_CUSTOM3_DISPLAY_TAG", u"en-US", 44, true, u"PQ_CUSTOM3_DISPLAY_TAG_STR", std::u16string(127, u'L'), u"PQ_CUSTOM3_IMAGING_TECH_STR", u"Long"},
      {"mode the device does not name", u"PQ_CUSTOM3_DISPLAY_TAG", u"en-US", 21, false, u"PQ_CUSTOM3_DISPLAY_TAG_STR", u"<none>", u"PQ_CUSTOM3_IMAGING_TECH_STR", u"<none>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeletePrinterKeyW(printer_, device_locale::kCacheKey);
    EXPECT_EQ(client.GetDeviceLocaleStrings(printer_, c.tag, c.locale, c.mode), c.result);
    EXPECT_EQ(Read(u"PQ_CUSTOM_IPP_STRINGS_REQ_LOCALE"), c.locale);
    EXPECT_NE(Read(u"PQ_CUSTOM_IPP_STRINGS_RET_LOCALE"), u"<none>");
    EXPECT_EQ(Read(c.displayValue), c.displayText);
    EXPECT_EQ(Read(c.tooltipValue), c.tooltipText);
    // Each request makes and gives back its own device address.
    EXPECT_EQ(client.DeviceAddress(), nullptr);
  }
}

TEST_F(UdmLocaleStrings, NothingIsWrittenWithoutTheDevice) {
  PointAt(FreeTcpPort());  // nothing listens there
  UdmClient client(u"localhost", u"Office", kUdmNetworkAddress);
  EXPECT_FALSE(client.GetDeviceLocaleStrings(printer_, u"PQ_CUSTOM2_DISPLAY_TAG", u"en-US", 42));
  EXPECT_EQ(Read(u"PQ_CUSTOM_IPP_STRINGS_REQ_LOCALE"), u"<none>");
  EXPECT_EQ(Read(u"PQ_CUSTOM2_DISPLAY_TAG_STR"), u"<none>");
  EXPECT_EQ(client.DeviceAddress(), nullptr);
}

}  // namespace
