// A module's Windows name in file calls: "<name>.dll" finds the lib<name>.so
// the loader would load, and a copy of a module keeps that form.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/paths.h"
#include "test_root.h"
#include "win32/files.h"

namespace files_modules_test {

namespace fs = std::filesystem;

namespace {

void Touch(const std::string& p, const std::string& text) {
  fs::create_directories(fs::path(p).parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

TEST(FilesModules, AModuleNameFindsItsSharedObject) {
  tovtest::TempRoot root;
  const std::string folder = platform::MapWindowsPath(u"C:\\Mods").value();
  Touch(folder + "/libtovmod.so", "module");
  Touch(folder + "/plain.dll", "a real file of that name");
  EXPECT_NE(GetFileAttributesW(u"C:\\Mods\\TOVMOD.DLL"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(platform::MapWindowsPath(u"C:\\Mods\\tovmod.dll").value(), folder + "/libtovmod.so");
  // A file of the very name wins; other names are left alone.
  EXPECT_EQ(platform::MapWindowsPath(u"C:\\Mods\\plain.dll").value(), folder + "/plain.dll");
  EXPECT_EQ(platform::MapWindowsPath(u"C:\\Mods\\other.dll").value(), folder + "/other.dll");
  EXPECT_EQ(platform::MapWindowsPath(u"C:\\Mods\\tovmod.txt").value(), folder + "/tovmod.txt");
  EXPECT_EQ(GetFileAttributesW(u"C:\\Mods\\other.dll"), INVALID_FILE_ATTRIBUTES);
}

TEST(FilesModules, ACopiedModuleKeepsItsSharedObjectForm) {
  tovtest::TempRoot root;
  const std::string from = platform::MapWindowsPath(u"C:\\Mods").value();
  const std::string to = platform::MapWindowsPath(u"C:\\Procs").value();
  Touch(from + "/libtovmod.so", "module");
  Touch(from + "/notes.txt", "text");
  fs::create_directories(to);
  ASSERT_TRUE(CopyFileW(u"C:\\Mods\\tovmod.dll", u"C:\\Procs\\TovMod.dll", FALSE));
  EXPECT_TRUE(fs::exists(to + "/libtovmod.so"));
  EXPECT_FALSE(fs::exists(to + "/TovMod.dll"));
  // Overwriting finds the copy again.
  ASSERT_TRUE(CopyFileW(u"C:\\Mods\\tovmod.dll", u"C:\\Procs\\tovmod.dll", FALSE));
  EXPECT_FALSE(CopyFileW(u"C:\\Mods\\tovmod.dll", u"C:\\Procs\\tovmod.dll", TRUE));
  // Other files are copied under the name given.
  ASSERT_TRUE(CopyFileW(u"C:\\Mods\\notes.txt", u"C:\\Procs\\notes.dll", FALSE));
  EXPECT_TRUE(fs::exists(to + "/notes.dll"));
}

}  // namespace

}  // namespace files_modules_test
