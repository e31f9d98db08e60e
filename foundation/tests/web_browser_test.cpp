// The one rule every launcher finds the browser and quotes its arguments by.
#include <gtest/gtest.h>

#include <string>

#include "foundation/command_line.h"
#include "foundation/web_browser.h"
#include "test_root.h"
#include "win32/registry.h"
#include "win32/windows.h"

namespace {

void RegisterHttpCommand(const std::u16string* command) {
  if (!command) {
    RegDeleteTreeW(HKEY_CLASSES_ROOT, u"http");
    return;
  }
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, u"http\\shell\\open\\command", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(command->c_str()),
                 DWORD(2 * (command->size() + 1)));
  RegCloseKey(key);
}

TEST(WebBrowser, TheRegisteredProgramAndItsFileName) {
  tovtest::TempRoot root;
  const struct {
    std::u16string command, program, file;
  } cases[] = {
      {u"\"C:\\Program Files\\Web\\browse.exe\" -url \"%1\"", u"C:\\Program Files\\Web\\browse.exe", u"browse.exe"},
      {u"C:\\Web\\Browse.EXE -nohome %1", u"C:\\Web\\Browse.EXE", u"Browse.EXE"},
      {u"C:\\Web\\browse.bin %1", u"C:\\Web\\browse.exe", u"browse.exe"},
      {u"browse.exe %1", u"browse.exe", u"browse.exe"},
  };
  for (const auto& c : cases) {
    RegisterHttpCommand(&c.command);
    EXPECT_EQ(RegisteredBrowserProgram(), c.program);
    EXPECT_EQ(BrowserFileName(RegisteredBrowserProgram()), c.file);
  }
  RegisterHttpCommand(nullptr);
  EXPECT_EQ(RegisteredBrowserProgram(), u"");
}

TEST(CommandLineQuoting, AsNeededOrAlways) {
  EXPECT_EQ(QuoteCommandLineArgument(u"plain"), u"plain");
  EXPECT_EQ(QuoteCommandLineArgument(u"plain", QuoteWhen::Always), u"\"plain\"");
  EXPECT_EQ(QuoteCommandLineArgument(u""), u"\"\"");
  EXPECT_EQ(QuoteCommandLineArgument(u"C:\\a b\\"), u"\"C:\\a b\\\\\"");
  EXPECT_EQ(QuoteCommandLineArgument(u"say \\\"hi\\\"", QuoteWhen::Always), u"\"say \\\\\\\"hi\\\\\\\"\"");
}

}  // namespace
