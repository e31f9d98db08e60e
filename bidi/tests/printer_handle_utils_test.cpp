#include "bidi/printer_handle_utils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "platform/identity.h"
#include "platform/spooler_admin.h"
#include "test_queue.h"
#include "win32/memory.h"
#include "win32/registry.h"
#include "win32/spooler.h"

namespace {

constexpr const char16_t* kDriver = platform::kDefaultDriverName;

class PrinterHandleUtils : public tovtest::QueueTest {
 protected:
  tovtest::QueueSetup Setup() const override {
    return tovtest::QueueSetup().User(tovtest::kAdminUser).Gpd(u"tov.gpd");
  }
  void SetUp() override {
    tovtest::QueueTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(platform::AddQueue(u"Usb", kDriver, u"USB001"), ERROR_SUCCESS);
  }
  HANDLE Open(const char16_t* name, ACCESS_MASK access) {
    PRINTER_DEFAULTSW d{nullptr, nullptr, access};
    HANDLE h = nullptr;
    EXPECT_TRUE(OpenPrinterW(name, &h, &d)) << GetLastError();
    return h;
  }
  void SetText(HANDLE h, const char16_t* name, const std::u16string& text) {
    ASSERT_EQ(SetPrinterDataW(h, name, REG_SZ, (BYTE*)text.c_str(), (DWORD)((text.size() + 1) * 2)), ERROR_SUCCESS);
  }
  void SetDword(HANDLE h, const char16_t* name, DWORD v) {
    ASSERT_EQ(SetPrinterDataW(h, name, REG_DWORD, (BYTE*)&v, 4), ERROR_SUCCESS);
  }
};

std::u16string Take(char16_t* s) {
  std::unique_ptr<char16_t[]> owned(s);
  return owned ? std::u16string(owned.get()) : std::u16string(u"<null>");
}

}  // namespace

TEST(ClassifyDirectPortName, ClassesInTheirOrder) {
  struct Case {
    const char16_t* port;
    int kind;
  } cases[] = {
      {u"usb001", 4},         {u"\\\\server\\share", 0}, {u"C:\\out.prn", 8}, {u"Ne00:", 0},
      {u"LPT1:", 1},          {u"lpt2:", 2},             {u"LPT3:", 3},       {u"DOT4_001", 5},
      {u"FILE:", 6},          {u"IP_10.1.2.3", 0},       {nullptr, 0},        {u"", 0},
      {u"USB on LPT1:", 1},  // LPT1: is tested before USB
  };
  for (const Case& c : cases) EXPECT_EQ(ClassifyDirectPortName(c.port), c.kind) << (c.port ? "" : "null");
  // Only the first 255 characters are looked at.
  std::u16string longText(255, u'x');
  EXPECT_EQ(ClassifyDirectPortName((longText + u"USB").c_str()), 0);
  EXPECT_EQ(ClassifyDirectPortName((longText.substr(3) + u"USB").c_str()), 4);
}

TEST_F(PrinterHandleUtils, NamesAndPlaceOfALocalQueue) {
  EXPECT_EQ(Take(GetPrinterNameFromHandle(printer_)), u"Office");
  EXPECT_EQ(Take(GetPortNameFromHandle(printer_)), u"FILE:");
  EXPECT_EQ(GetServerNameFromHandle(printer_), nullptr);
  EXPECT_TRUE(IsLocalPrinter(printer_));
  EXPECT_FALSE(IsRemotePrinterConnection(printer_));
  EXPECT_EQ(GetDirectPortKind(printer_), 6);
  EXPECT_TRUE(IsSamePrinter(printer_, u"OFFICE"));
  EXPECT_FALSE(IsSamePrinter(printer_, u"Usb"));
  EXPECT_FALSE(IsSamePrinter(printer_, nullptr));
  // A handle the spooler cannot answer for counts as local.
  EXPECT_TRUE(IsLocalPrinter(nullptr));
  EXPECT_TRUE(IsIppQueue(u"\\\\srv\\ipp://10.0.0.2/ipp/print"));
  EXPECT_FALSE(IsIppQueue(u"Office"));
  EXPECT_FALSE(IsIppQueue(u""));
  EXPECT_FALSE(IsIppQueue(u"NoSuchQueue"));
  EXPECT_EQ(GetPrinterNameFromHandle(nullptr), nullptr);

  HANDLE reopened = ReopenPrinterWithAccess(printer_, PRINTER_ACCESS_USE);
  ASSERT_NE(reopened, nullptr);
  EXPECT_EQ(Take(GetPrinterNameFromHandle(reopened)), u"Office");
  ClosePrinter(reopened);

  HANDLE used = nullptr;
  EXPECT_FALSE(OpenPrinterWithAccess(u"", &used));
  EXPECT_FALSE(OpenPrinterWithAccess(u"Office", nullptr));
  ASSERT_TRUE(OpenPrinterWithAccess(u"Office", &used));
  ClosePrinter(used);
}

TEST_F(PrinterHandleUtils, ConnectionToAnotherServer) {
  ASSERT_EQ(platform::AddConnection(u"\\\\srv", u"Remote", kDriver, u"IP_10.0.0.9"), ERROR_SUCCESS);
  HANDLE remote = Open(u"\\\\srv\\Remote", PRINTER_ACCESS_USE);
  ASSERT_NE(remote, nullptr);
  EXPECT_FALSE(IsLocalPrinter(remote));
  EXPECT_EQ(Take(GetServerNameFromHandle(remote)), u"\\\\srv");
  EXPECT_TRUE(IsRemotePrinterConnection(remote));
  EXPECT_EQ(GetDirectPortKind(remote), 0);
  // On a cluster node a server name does not make a remote connection.
  HKEY cluster = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Cluster", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &cluster, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(cluster);
  EXPECT_FALSE(IsRemotePrinterConnection(remote));
  ClosePrinter(remote);
}

TEST_F(PrinterHandleUtils, AllocatingWrappers) {
  BYTE* info = nullptr;
  ASSERT_TRUE(GetPrinterInfoAlloc(printer_, 2, &info));
  EXPECT_EQ(std::u16string(reinterpret_cast<PRINTER_INFO_2W*>(info)->pPrinterName), u"Office");
  delete[] info;

  BYTE* global = nullptr;
  ASSERT_TRUE(GetPrinterInfoGlobalAlloc(printer_, 5, &global));
  EXPECT_EQ(std::u16string(reinterpret_cast<PRINTER_INFO_5W*>(global)->pPortName), u"FILE:");
  EXPECT_EQ(GlobalFree(global), nullptr);

  BYTE* data = nullptr;
  EXPECT_EQ(GetPrinterDataAlloc(printer_, u"Missing", &data), (DWORD)ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(data, nullptr);
  SetText(printer_, u"Model", u"TOV M1");
  ASSERT_EQ(GetPrinterDataAlloc(printer_, u"Model", &data), (DWORD)ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(data)), u"TOV M1");
  delete[] data;

  BYTE* driver = nullptr;
  ASSERT_TRUE(GetPrinterDriverAlloc(printer_, 3, &driver));
  EXPECT_EQ(std::u16string(reinterpret_cast<DRIVER_INFO_3W*>(driver)->pName), kDriver);
  delete[] driver;
}

TEST_F(PrinterHandleUtils, WritingPrinterData) {
  EXPECT_TRUE(CanWritePrinterData(printer_));
  DWORD type = 0, needed = 0;
  EXPECT_EQ(GetPrinterDataW(printer_, u"JXTEST", &type, nullptr, 0, &needed), (DWORD)ERROR_FILE_NOT_FOUND)
      << "the test value is deleted again";
  HANDLE writable = nullptr;
  int closeFlag = -1;
  EXPECT_FALSE(GetWritablePrinterHandle(printer_, &writable, &closeFlag));
  EXPECT_EQ(writable, printer_);
  EXPECT_EQ(closeFlag, 0);

  // A restricted user with a use-only handle can neither write nor reopen.
  platform::SetCurrentUser({u"guest", u"TOVPC", u"S-1-5-21-1-2-3-1002", false});
  HANDLE use = Open(u"Office", PRINTER_ACCESS_USE);
  EXPECT_FALSE(CanWritePrinterData(use));
  EXPECT_EQ(ReopenPrinterWithAccess(use, PRINTER_ALL_ACCESS), nullptr);
  EXPECT_TRUE(GetWritablePrinterHandle(use, &writable, &closeFlag));
  EXPECT_EQ(writable, use);
  EXPECT_EQ(closeFlag, 0);
  ClosePrinter(use);
}

TEST_F(PrinterHandleUtils, WebServerAddressValue) {
  struct Case {
    const char16_t* value;
    bool has;
    const char16_t* address;
  } cases[] = {
      {u"10.1.2.3,0", true, u"10.1.2.3"}, {u"10.1.2.3,1", true, u"10.1.2.3"},
      {u"10.1.2.3,2", false, u"10.1.2.3"}, {u"10.1.2.3", false, u"10.1.2.3"},
      {u",0", false, nullptr},
      // Cached with its scheme by an earlier services page: read back bare.
      {u"http://10.0.0.5,0", true, u"10.0.0.5"}, {u"HTTPS://printer.example:8443,0", true, u"printer.example:8443"},
  };
  for (const Case& c : cases) {
    SetText(printer_, kEwsAddressValue, c.value);
    EXPECT_EQ(HasEWSAddress(printer_), c.has) << std::string(c.value, c.value + 3);
    char16_t* address = nullptr;
    EXPECT_EQ(GetEWSAddress(printer_, &address), c.address != nullptr);
    if (c.address != nullptr) {
      EXPECT_EQ(Take(address), c.address);
    }
  }
  DeletePrinterDataW(printer_, kEwsAddressValue);
  EXPECT_FALSE(HasEWSAddress(printer_));

  // A queue on a direct port has no web server: the value goes.
  HANDLE usb = Open(u"Usb", PRINTER_ALL_ACCESS);
  SetText(usb, kEwsAddressValue, u"10.1.2.3,0");
  EXPECT_FALSE(UpdateEWSAddress(usb));
  DWORD type = 0, needed = 0;
  EXPECT_EQ(GetPrinterDataW(usb, kEwsAddressValue, &type, nullptr, 0, &needed), (DWORD)ERROR_FILE_NOT_FOUND);
  ClosePrinter(usb);
}

TEST_F(PrinterHandleUtils, QueueSnmpAddress) {
  SetText(printer_, kQueueSnmpAddressValue, u"10.1.2.3:161");
  EXPECT_EQ(GetQueueSnmpAddress(u"Office"), u"10.1.2.3");
  SetText(printer_, kQueueSnmpAddressValue, u"fe80::1:161");
  EXPECT_EQ(GetQueueSnmpAddress(u"Office"), u"fe80::1") << "cut before the last colon";
  SetText(printer_, kQueueSnmpAddressValue, u"printer.example");
  EXPECT_EQ(GetQueueSnmpAddress(u"Office"), u"printer.example");
  EXPECT_EQ(GetQueueSnmpAddress(u"Usb"), u"");
  EXPECT_EQ(GetQueueSnmpAddress(u"NoSuchQueue"), u"");
}

// The address the bidi side keeps for a queue is the one the port code finds
// as the queue's stored device address.
TEST_F(PrinterHandleUtils, QueueSnmpAddressIsThePortsStoredAddress) {
  SetText(printer_, u"NovellSNMPAddressAndPort", u"10.1.2.3:161");
  EXPECT_EQ(GetQueueSnmpAddress(u"Office"), u"10.1.2.3");
  PrinterPort port(printer_);
  std::u16string address;
  ASSERT_TRUE(port.GetAddressFromPrinterData(address, nullptr));
  EXPECT_EQ(address, u"10.1.2.3");
  EXPECT_EQ(port.portNumber(), 161);
}

TEST_F(PrinterHandleUtils, Pcl6VersionComparesWholeNumbers) {
  EXPECT_TRUE(IsPcl6VersionAbove2(printer_)) << "only dynamic-destination queues are asked";
  SetDword(printer_, u"QuessaPrinter", 1);
  EXPECT_FALSE(IsPcl6VersionAbove2(printer_)) << "no version recorded";
  struct Case {
    const char16_t* version;
    bool above;
  } cases[] = {
      {u"3.0", true}, {u"2.1", true}, {u"2.0", false}, {u"1.9", false},
      {u"10.0", true}, {u"20", true}, {u"2", false},   {u"x.y", false},
  };
  for (const Case& c : cases) {
    SetText(printer_, kPcl6VersionValue, c.version);
    EXPECT_EQ(IsPcl6VersionAbove2(printer_), c.above) << std::string(c.version, c.version + 3);
  }
}

TEST_F(PrinterHandleUtils, UserAppNameNeedsARestrictedUserGuid) {
  const BYTE app[] = {'w', 'o', 'r', 'd', 0};
  EXPECT_FALSE(WriteUserAppName(printer_, app, sizeof(app)));
  std::u16string guid = u"{11111111-2222-3333-4444-555555555555}";
  ASSERT_EQ(SetPrinterDataExW(printer_, u"JXPresetRoot", u"JXRestrictedUserGuid", REG_SZ, (BYTE*)guid.c_str(),
                              (DWORD)((guid.size() + 1) * 2)),
            ERROR_SUCCESS);
  BYTE* read = nullptr;
  EXPECT_FALSE(ReadUserAppName(printer_, &read)) << "the key is not created by a read";
  ASSERT_TRUE(WriteUserAppName(printer_, app, sizeof(app)));
  ASSERT_TRUE(ReadUserAppName(printer_, &read));
  EXPECT_EQ(std::memcmp(read, app, sizeof(app)), 0);
  delete[] read;
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, (u"Software\\Morvane-Tessaly\\" + guid).c_str(), 0, KEY_READ, &key),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

TEST_F(PrinterHandleUtils, NetworkQueueAddressAndModelName) {
  ASSERT_EQ(platform::AddTcpPort(u"IP_10.1.2.3", u"10.1.2.3", 9100), ERROR_SUCCESS);
  ASSERT_EQ(platform::AddQueue(u"Net", kDriver, u"IP_10.1.2.3"), ERROR_SUCCESS);
  HANDLE net = Open(u"Net", PRINTER_ALL_ACCESS);
  ASSERT_TRUE(UpdateEWSAddress(net));
  char16_t* address = nullptr;
  ASSERT_TRUE(GetEWSAddress(net, &address));
  EXPECT_EQ(Take(address), u"10.1.2.3");
  EXPECT_TRUE(HasEWSAddress(net));

  EXPECT_EQ(GetPrinterModelName(net), nullptr);
  std::u16string cached = u"TOV Cached";
  ASSERT_EQ(SetPrinterDataExW(net, u"PrinterDriverData\\BidiCache", u"MODEL_NAME", REG_SZ, (BYTE*)cached.c_str(),
                              (DWORD)((cached.size() + 1) * 2)),
            ERROR_SUCCESS);
  EXPECT_EQ(Take(GetPrinterModelName(net)), u"TOV Cached");
  // A value named after the port text, as earlier versions stored it, wins.
  SetText(net, u"IP_10.1.2.3", u"TOV Old");
  EXPECT_EQ(Take(GetPrinterModelName(net)), u"TOV Old");

  // Values that are not texts are no model names, whatever their bytes: one
  // named after the port leaves the cached name, a cached one gives none.
  SetDword(net, u"IP_10.1.2.3", 0x21564F54);
  EXPECT_EQ(Take(GetPrinterModelName(net)), u"TOV Cached");
  const DWORD number = 0x21564F54;
  ASSERT_EQ(SetPrinterDataExW(net, u"PrinterDriverData\\BidiCache", u"MODEL_NAME", REG_DWORD, (BYTE*)&number, 4),
            ERROR_SUCCESS);
  EXPECT_EQ(GetPrinterModelName(net), nullptr);
  const BYTE bytes[] = {'T', 0, 'O', 0, 'V', 0};
  ASSERT_EQ(SetPrinterDataExW(net, u"PrinterDriverData\\BidiCache", u"MODEL_NAME", REG_BINARY, (BYTE*)bytes, 6),
            ERROR_SUCCESS);
  EXPECT_EQ(GetPrinterModelName(net), nullptr);
  // A cached text cut after an odd byte, without its terminator.
  const BYTE cut[] = {'T', 0, 'O', 0, 'V'};
  ASSERT_EQ(SetPrinterDataExW(net, u"PrinterDriverData\\BidiCache", u"MODEL_NAME", REG_SZ, (BYTE*)cut, 5),
            ERROR_SUCCESS);
  EXPECT_EQ(Take(GetPrinterModelName(net)), u"TO");
  SetText(net, u"IP_10.1.2.3", u"TOV Old");

  HKEY driverKey = OpenDriverRegistryKey(net);
  ASSERT_NE(driverKey, nullptr);
  RegCloseKey(driverKey);
  EXPECT_EQ(OpenDriverRegistryKey(nullptr), nullptr);
  ClosePrinter(net);
}
