// The accounting step of whole jobs records the job's user, domain and GUID
// in the status-notification file of the driver directory, one section per
// machine and job.
#include "job_header_support.h"

#include <cstdlib>
#include <regex>

#include "platform/paths.h"
#include "platform/text.h"

namespace job_header_notification_test {

namespace {

using namespace jobheadertest;

class JobHeaderNotification : public JobHeaderStack {
 protected:
  void SetUp() override {
    JobHeaderStack::SetUp();
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::u16string product = u"Windows 10 Pro";
    RegSetValueExW(key, u"ProductName", 0, REG_SZ, reinterpret_cast<const BYTE*>(product.c_str()),
                   static_cast<DWORD>((product.size() + 1) * 2));
    RegCloseKey(key);
  }

  // Prints an accounting job; returns its id and the GUID of its header.
  std::pair<DWORD, std::string> PrintAccountingJob() {
    DWORD id = 0;
    const std::string out = Print({}, {{"JXJobAccounting", "JXJOBACCT_JOBACNT"}}, [&](DWORD jobId) { id = jobId; });
    std::smatch m;
    const std::string header = Header(out);
    if (!std::regex_search(header, m, std::regex("JobAcct5=([0-9a-f-]{36})\"\n"))) return {id, {}};
    return {id, m[1].str()};
  }

  static std::string NotificationFile() {
    WCHAR folder[MAX_PATH] = {};
    DWORD size = 0;
    if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(folder), sizeof folder, &size))
      return {};
    const auto path = platform::MapWindowsPath(std::u16string(folder) + u"\\tovnotify.job");
    if (!path) return {};
    std::ifstream f(*path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  }

  // This machine's name as the system keeps it.
  static void SetLocalComputerName(const std::u16string& name) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Control\\ComputerName\\ComputerName",
                              0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, u"ComputerName", 0, REG_SZ, reinterpret_cast<const BYTE*>(name.c_str()),
                   static_cast<DWORD>((name.size() + 1) * 2));
    RegCloseKey(key);
  }
};

TEST_F(JobHeaderNotification, LocalJobsAddTheirSectionAndKeepTheOlderOnes) {
  SetDword(u"VRNXNotifyEventSetting", 1);
  const auto [first, firstGuid] = PrintAccountingJob();
  const auto [second, secondGuid] = PrintAccountingJob();
  const auto [third, thirdGuid] = PrintAccountingJob();
  ASSERT_EQ(firstGuid.size(), 36u);
  ASSERT_EQ(thirdGuid.size(), 36u);
  // Sections are set apart by an empty line.
  const auto section = [](DWORD id, const std::string& guid) {
    return "[TOVPC-" + std::to_string(id) + "]\r\nuser=tovuser\r\ndomain=TOVPC\r\nguid=" + guid + "\r\n";
  };
  EXPECT_EQ(NotificationFile(),
            section(first, firstGuid) + "\r\n" + section(second, secondGuid) + "\r\n" + section(third, thirdGuid));
}

TEST_F(JobHeaderNotification, AJobFromAnotherMachineDropsThatMachinesSectionTwoJobsBack) {
  SetDword(u"VRNXNotifyEventSetting", 1);
  SetLocalComputerName(u"PRINTSRV");
  // The submitting machine's name cannot open or end a section.
  setenv("TOV_COMPUTER_NAME", "PC]7[x", 1);
  const auto [first, firstGuid] = PrintAccountingJob();
  const auto [second, secondGuid] = PrintAccountingJob();
  const auto [third, thirdGuid] = PrintAccountingJob();
  unsetenv("TOV_COMPUTER_NAME");
  ASSERT_EQ(third, first + 2);
  const auto section = [](DWORD id, const std::string& guid) {
    return "[PC_7_x-" + std::to_string(id) + "]\r\nuser=tovuser\r\ndomain=TOVPC\r\nguid=" + guid + "\r\n";
  };
  EXPECT_EQ(NotificationFile(), section(second, secondGuid) + "\r\n" + section(third, thirdGuid));
}

TEST_F(JobHeaderNotification, NothingIsRecordedUnlessTheQueueAsksOrWhenSwitchedOffForTheMachine) {
  PrintAccountingJob();
  EXPECT_EQ(NotificationFile(), "");
  SetDword(u"VRNXNotifyEventSetting", 2);
  PrintAccountingJob();
  EXPECT_EQ(NotificationFile(), "");
  SetDword(u"VRNXNotifyEventSetting", 1);
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Morvane-Tessaly\\JX VRNX", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const DWORD off = 1;
  RegSetValueExW(key, u"VRNXDisableAll", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&off), sizeof off);
  RegCloseKey(key);
  PrintAccountingJob();
  EXPECT_EQ(NotificationFile(), "");
}

TEST_F(JobHeaderNotification, AJobWhoseFactsAreIncompleteGetsNeitherLinesNorARecord) {
  SetDword(u"VRNXNotifyEventSetting", 1);
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", 0, KEY_ALL_ACCESS,
                          &key),
            ERROR_SUCCESS);
  RegDeleteValueW(key, u"ProductName");
  RegCloseKey(key);
  const auto [id, guid] = PrintAccountingJob();
  EXPECT_NE(id, 0u);
  EXPECT_EQ(guid, "");
  EXPECT_EQ(NotificationFile(), "");
}

}  // namespace

}  // namespace job_header_notification_test
