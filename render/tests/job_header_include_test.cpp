// The PJL include file of a job: the user's value names the file, and only
// a file of the driver's own folder reaches the job header, byte for byte,
// where the description file's include callback stands.
#include "job_header_support.h"

namespace job_header_include_test {

namespace {

using namespace jobheadertest;
using IncludeFile = JobHeaderStack;

TEST_F(IncludeFile, OnlyAFileOfTheDriverFolderIsInserted) {
  WCHAR folder[MAX_PATH] = {};
  DWORD size = 0;
  ASSERT_TRUE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(folder), sizeof folder, &size));
  // The driver's files lie in the version folder of the driver directory.
  const std::u16string inside = std::u16string(folder) + u"\\3\\job_header_include.pjl";
  const std::string line = "@PJL SET JOBATTR=\"Department=Print Room\"\n";
  struct Case {
    const char* what;
    std::u16string location;
    bool included;
  };
  const Case cases[] = {
      {"a file of the driver folder", inside, true},
      {"the same file reached through a parent folder", std::u16string(folder) + u"\\..\\x64\\..\\..\\win.ini", false},
      {"a file elsewhere", u"C:\\Windows\\win.ini", false},
      {"a path with a format item", std::u16string(folder) + u"\\%s.pjl", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Morvane-Tessaly\\JX Print Settings\\Header\\Office", 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, u"PJLLocation", 0, REG_SZ, reinterpret_cast<const BYTE*>(c.location.c_str()),
                   static_cast<DWORD>((c.location.size() + 1) * 2));
    RegCloseKey(key);
    JobSettings job;
    job.edit = [](JXBlock& s) { s.SetText(JXOffset::PjlIncludeFileName, JXOffset::PjlIncludeFileNameUnits, u"Office"); };
    const std::string header = Header(Print(job, {}));
    const std::string expected = kNoShift + kNoFoldAdjustment + (c.included ? line : std::string()) +
                                 "@PJL SET RESOLUTION=600\n";
    EXPECT_NE(header.find(expected), std::string::npos) << header;
  }
}

}  // namespace

}  // namespace job_header_include_test
