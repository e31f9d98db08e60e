#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/display_dialog_request.h"
#include "foundation/driver_files.h"
#include "platform/handles.h"
#include "platform/paths.h"
#include "platform/root.h"
#include "platform/spooler_admin.h"
#include "platform/text.h"
#include "test_queue.h"
#include "win32/files.h"
#include "win32/modules.h"
#include "win32/spooler.h"
#include "win32/system.h"

namespace {

class DriverFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::DriverPackage package;
    package.dependentFiles = {u"TOVSIB01.DLL", u"TOVUIRES.DLL", u"tovevent.dll"};
    ASSERT_TRUE(queue_.Install(tovtest::QueueSetup().Package(package)));
    printer_ = queue_.printer();
    char16_t dir[MAX_PATH] = {};
    DWORD needed = 0;
    ASSERT_TRUE(GetPrinterDriverDirectoryW(nullptr, const_cast<LPWSTR>(package.environment.c_str()), 1,
                                           reinterpret_cast<BYTE*>(dir), sizeof dir, &needed));
    driverDir_ = std::u16string(dir) + u"\\3";  // files of version-3 drivers
    char16_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    tempDir_ = temp;
    platform::SetUILanguage(1031);
  }
  void TearDown() override {
    platform::SetUILanguage(1033);
    queue_.Close();
  }
  tovtest::TempRoot root_;
  tovtest::TestQueue queue_;
  HANDLE printer_ = nullptr;  // the queue's handle, owned by `queue_`
  std::u16string driverDir_, tempDir_;
};

void PutText(std::vector<BYTE>& bytes, size_t offset, const std::u16string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    bytes[offset + 2 * i] = BYTE(text[i]);
    bytes[offset + 2 * i + 1] = BYTE(text[i] >> 8);
  }
}
void PutU32(std::vector<BYTE>& bytes, size_t offset, uint32_t v) {
  for (int k = 0; k < 4; ++k) bytes[offset + size_t(k)] = BYTE(v >> (8 * k));
}

}  // namespace

TEST_F(DriverFilesTest, DriverFilesAndHelpPath) {
  char16_t* path = nullptr;
  ASSERT_TRUE(GetDriverFilePath(printer_, &path, u"TOVUIRES.DLL"));
  EXPECT_EQ(std::u16string(path), driverDir_ + u"\\TOVUIRES.DLL");
  delete[] path;
  ASSERT_TRUE(GetDriverFilePath(printer_, &path, nullptr));
  EXPECT_EQ(std::u16string(path), driverDir_);  // no trailing "\"
  delete[] path;
  EXPECT_FALSE(GetDriverFilePath(printer_, &path, u"missing.dll"));
  EXPECT_EQ(path, nullptr);
  EXPECT_TRUE(IsDependentFile(printer_, u"tovsib01"));
  EXPECT_FALSE(IsDependentFile(printer_, u"tovsib02"));

  ASSERT_EQ(GetHelpFilePath(printer_, &path), 1);
  EXPECT_EQ(std::u16string(path), tempDir_ + u"TOVDEB01.CHM::/tovsib40.txt");
  delete[] path;
}

// Names taken from a server or a cabinet are used only when they stay in the
// folder they are put into.
TEST(PlainFileName, OnlyBareNamesPass) {
  const struct {
    const char16_t* name;
    bool plain;
  } cases[] = {
      {u"tov.ini", true},       {u"helpEN.chm", true}, {u"", false},          {u".", false},
      {u"..", false},           {u"a..b", false},      {u"sub\\x.ini", false}, {u"sub/x.ini", false},
      {u"C:x.ini", false},      {u"x.ini:ads", false}, {u"x\nini", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsPlainFileName(c.name), c.plain) << platform::ToUtf8(c.name);
}

TEST(HelpLanguageCode, Table) {
  struct Case {
    LANGID language;
    const char16_t* code;
  } cases[] = {{0x0C04, u"HT"}, {0x1004, u"HC"}, {0x0404, u"HT"}, {0x0804, u"HC"}, {0x040F, u"EN"},
               {0x041A, u"HR"}, {0x081A, u"SR"}, {0x0407, u"DE"}, {0x043F, u"KK"}, {0x042A, u"VI"}};
  for (const Case& c : cases) {
    char16_t out[4];
    GetHelpLanguageCode(c.language, out);
    EXPECT_EQ(std::u16string(out), c.code) << c.language;
  }
}

TEST_F(DriverFilesTest, DisplayDialogRequestBytes) {
  HMODULE module = LoadLibraryW(u"evtrec.dll");
  ASSERT_NE(module, nullptr);
  auto last = reinterpret_cast<int (*)(BYTE*)>(GetProcAddress(module, "EvtrecLastRequest"));
  ASSERT_NE(last, nullptr);

  DisplayDialogRequest request;
  for (int i = 0; i < 6; ++i) request.SetCallerField(i, uint32_t(i + 1));
  request.bytes[1576] = 0xAB;  // the event module's own part passes through
  int flag = 5;
  CallBDisplayDialog(printer_, request, module, &flag);
  EXPECT_EQ(flag, 0);  // confirmed

  std::vector<BYTE> expected(1580, 0);
  PutText(expected, 0, driverDir_ + u"\\TOVSIB01.DLL");
  PutText(expected, 512, tempDir_ + u"TOVDEB01.CHM::/tovsib40.txt");
  PutText(expected, 1024, driverDir_ + u"\\TOVUIRES.DLL");
  for (int i = 0; i < 6; ++i) PutU32(expected, 1536 + 4 * size_t(i), uint32_t(i + 1));
  PutU32(expected, 1572, platform::HandleId(printer_));
  expected[1576] = 0xAB;
  std::vector<BYTE> got(1580, 0);
  EXPECT_EQ(last(got.data()), 1);
  EXPECT_EQ(got, expected);

  // One caller field 0: nothing is filled and the module is not called.
  request.SetCallerField(3, 0);
  flag = 5;
  CallBDisplayDialog(printer_, request, module, &flag);
  EXPECT_EQ(last(got.data()), 1);
  EXPECT_EQ(flag, 5);
  // Not confirmed: the flag stays.
  request.SetCallerField(3, 4);
  request.SetCallerField(0, 9);
  CallBDisplayDialog(printer_, request, module, &flag);
  EXPECT_EQ(last(got.data()), 2);
  EXPECT_EQ(flag, 5);
  FreeLibrary(module);
}

TEST(FileVersionText, FileAndProductVersions) {
  tovtest::TempRoot root;
  // A copy of the recording module's file inside the machine's folders.
  CreateDirectoryW(u"C:\\Temp", nullptr);
  const std::u16string path = u"C:\\Temp\\evtrec.dll";
  std::filesystem::copy_file(platform::BuildOutputDir() + "/libevtrec.so", platform::MapWindowsPath(path).value());
  char text[255] = {};
  int flag = 0;
  ASSERT_EQ(GetFileVersionText(path.c_str(), text, &flag), 1);
  EXPECT_STREQ(text, "4.3.2.1");
  EXPECT_EQ(flag, 1);
  char16_t wide[255] = {};
  ASSERT_EQ(GetProductVersionText(path.c_str(), wide, &flag), 1);
  EXPECT_EQ(std::u16string(wide), u"5.6.7.8");
  EXPECT_EQ(GetFileVersionText(path.c_str(), nullptr, nullptr), 1);
  flag = 0;
  EXPECT_EQ(GetFileVersionText(u"C:\\NoSuchFile.dll", text, &flag), 0);
  EXPECT_EQ(flag, 0);
}
