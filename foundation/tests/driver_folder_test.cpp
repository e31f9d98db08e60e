// The package's fixed modules come from the drivers' folder by a bare name
// only.
#include <gtest/gtest.h>

#include <string>

#include "foundation/driver_files.h"
#include "test_root.h"
#include "win32/spooler.h"
#include "win32/windows.h"

namespace {

TEST(DriverFolder, ABareNameInTheDriversFolderAndNothingElse) {
  tovtest::TempRoot root;
  char16_t folder[MAX_PATH] = {};
  DWORD needed = 0;
  ASSERT_TRUE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(folder), sizeof folder, &needed));
  std::u16string base = folder;
  if (!base.empty() && base.back() == u'\\') base.pop_back();
  EXPECT_EQ(DriverFolderFilePath(u"tovsib09.dll"), base + u"\\3\\tovsib09.dll");
  for (const char16_t* name : {u"..\\tovsib09.dll", u"C:\\Windows\\x.dll", u"sub/x.dll", u"", u".."}) {
    EXPECT_EQ(DriverFolderFilePath(name), u"");
    SetLastError(0);
    EXPECT_EQ(LoadDriverFolderModule(name), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
  }
  EXPECT_EQ(DriverFolderFilePath(std::u16string(300, u'a')), u"");
}

}  // namespace
