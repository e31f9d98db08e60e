// The GROUP lines of whole group-name accounting jobs: the current user's
// groups for a job of this machine, the directory's groups of the user the
// settings name for a job from another machine.
#include "job_header_support.h"

namespace job_header_groups_test {

namespace {

using namespace jobheadertest;
using JobHeaderGroups = JobHeaderStack;

std::string GroupLines(const std::string& header) {
  std::string out;
  for (const std::string& line : tovtest::PjlLines(header, "@PJL SET GROUP")) out += line + "\n";
  return out;
}

TEST_F(JobHeaderGroups, TheJobsOriginChoosesWhoseGroupsAreSent) {
  struct Case {
    const char* what;
    bool remote;           // submitted from another machine
    DWORD deviceSupport;   // printer data SupportCACGroups
    DWORD rawSpooling;     // the job may take the RAW-spooling path
    std::string lines;
  };
  const std::string policy = "@PJL SET GROUP1=\"Accounting\"\n";
  const std::string directory =
      "@PJL SET GROUP1=\"Accounting\"\n@PJL SET GROUP2=\"Print Operators\"\n@PJL SET GROUP3=\"Field Staff\"\n";
  const std::vector<Case> cases = {
      {"a job of this machine: the profile's cached groups", false, 1, 0, policy},
      {"a job from another machine: the directory's groups of the job's user", true, 1, 0, directory},
      // A job rendered on the RAW-spooling path runs as the current user.
      {"another machine, on the RAW-spooling path", true, 1, 1, policy},
      {"a device that takes no group names", false, 0, 0, ""},
      {"another machine, a device that takes no group names", true, 0, 0, ""},
  };
  // The profile's cache lists one group; the machine knows the user in three.
  platform::AddLocalGroup(u"Accounting", u"S-1-5-21-1-2-3-2001", {u"tovuser"});
  platform::AddLocalGroup(u"Print Operators", u"S-1-5-32-550", {u"TOVPC\\tovuser"});
  platform::AddLocalGroup(u"Field Staff", u"S-1-5-21-1-2-3-2003", {u"tovuser", u"CORP\\bob"});
  platform::AddLocalGroup(u"Others", u"S-1-5-21-1-2-3-2004", {u"CORP\\bob"});
  SetGroupPolicyCache({u"S-1-5-21-1-2-3-2001"});
  SetCacheDword(u"CAC-GROUP-NAME-SUPPORT", 1);
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const std::u16string product = u"Windows 10 Pro";
  RegSetValueExW(key, u"ProductName", 0, REG_SZ, reinterpret_cast<const BYTE*>(product.c_str()),
                 static_cast<DWORD>((product.size() + 1) * 2));
  RegCloseKey(key);
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Control\\ComputerName\\ComputerName", 0,
                            nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The job records the spooler's machine; this machine's own name
    // decides whether that is another one.
    const std::u16string local = c.remote ? u"PRINTSRV" : u"TOVPC";
    RegSetValueExW(key, u"ComputerName", 0, REG_SZ, reinterpret_cast<const BYTE*>(local.c_str()),
                   static_cast<DWORD>((local.size() + 1) * 2));
    SetDword(u"SupportCACGroups", c.deviceSupport);
    JobSettings job;
    const DWORD raw = c.rawSpooling;
    job.edit = [raw](JXBlock& s) { s.SetU32(8768, raw); };
    const std::string header = Header(Print(job, {{"JXJobAccounting", "JXJOBACCT_JOBACNT_GROUPNAME"}}));
    ASSERT_NE(header.find("JobAcct9="), std::string::npos) << header;
    EXPECT_EQ(GroupLines(header), c.lines);
  }
  RegCloseKey(key);
}

}  // namespace

}  // namespace job_header_groups_test
