/*
 * Exercises the Win32 version-information calls against a module built for testing, a forged file
 * and a system module. Each test creates its TempRoot first, and files placed below "/drive_c" in
 * that root are what the calls see as drive C:. ReadVersion fetches a whole block by asking for
 * the size and then filling a buffer; VerQueryValueW, directly or through Text, then looks values
 * up inside it. A query returns a pointer into the block, so the vector has to outlive the
 * pointer, and some checks step back from a value to its node header.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/module_version.h"
#include "platform/root.h"
#include "test_root.h"
#include "win32/modules.h"

namespace modules_version_test {

namespace fs = std::filesystem;

namespace {

// The Windows name of the file that InstallInDriverDirectory copies. On the host it is called
// libtovtestmod.so, so both the directory and the file name have to be mapped for the calls to
// find it.
const std::u16string kDriverPath = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\tovtestmod.dll";

// An empty result means that no block was found, so callers assert on the size before they index
// into it.
std::vector<uint8_t> ReadVersion(const std::u16string& name) {
  // Starts at a value other than 0, so the check below proves that the call stored a zero.
  DWORD handle = 1;
  DWORD size = GetFileVersionInfoSizeW(name.c_str(), &handle);
  EXPECT_EQ(handle, 0u);
  if (size == 0) return {};
  std::vector<uint8_t> block(size);
  EXPECT_TRUE(GetFileVersionInfoW(name.c_str(), 0, size, block.data()));
  return block;
}

// Copies raw bytes, so that comparisons go by the stored layout and not by a struct. The caller
// guarantees that n bytes are readable at p.
std::vector<uint8_t> Bytes(const void* p, size_t n) {
  auto* b = static_cast<const uint8_t*>(p);
  return std::vector<uint8_t>(b, b + n);
}

std::u16string Text(const std::vector<uint8_t>& block, const char16_t* path) {
  LPVOID value = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(block.data(), path, &value, &length)) return u"<none>";
  auto* s = static_cast<const char16_t*>(value);
  EXPECT_EQ(length, std::char_traits<char16_t>::length(s) + 1);  // characters, terminator included
  return s;
}

// Call it once for each root: copy_file throws when the target exists, and either filesystem call
// throws on other failures, which ends the test.
void InstallInDriverDirectory(const tovtest::TempRoot& root) {
  std::string dir = root.path() + "/drive_c/Windows/System32/spool/drivers/x64/3";
  fs::create_directories(dir);
  fs::copy_file(platform::BuildOutputDir() + "/libtovtestmod.so", dir + "/libtovtestmod.so");
}

}  // namespace

TEST(ModulesVersionTest, BlockReadFromTheFileWithFixedInfo) {
  tovtest::TempRoot root;
  InstallInDriverDirectory(root);
  std::vector<uint8_t> block = ReadVersion(kDriverPath);
  // 92 = 6 header bytes + 32 key bytes + 2 padding bytes + 52 bytes of fixed info, the length of
  // the head compared below. A shorter block would make that copy read past its end.
  ASSERT_GE(block.size(), 92u);
  // Read from the file: the module was not loaded for it.
  EXPECT_EQ(GetModuleHandleW(u"tovtestmod.dll"), nullptr);

  // VS_VERSIONINFO header, key, padding and VS_FIXEDFILEINFO of version
  // 4.3.0.121 (file and product), a DLL for 32-bit Windows NT.
  const std::vector<uint8_t> head = {
      0x00, 0x00, 0x34, 0x00, 0x00, 0x00,                                // wLength (below), 52, binary
      'V', 0, 'S', 0, '_', 0, 'V', 0, 'E', 0, 'R', 0, 'S', 0, 'I', 0,    //
      'O', 0, 'N', 0, '_', 0, 'I', 0, 'N', 0, 'F', 0, 'O', 0, 0, 0,      // "VS_VERSION_INFO"
      0x00, 0x00,                                                        // to 32 bits
      0xBD, 0x04, 0xEF, 0xFE, 0x00, 0x00, 0x01, 0x00,                    // signature, 1.0
      0x03, 0x00, 0x04, 0x00, 0x79, 0x00, 0x00, 0x00,                    // file 4.3 / 0.121
      0x03, 0x00, 0x04, 0x00, 0x79, 0x00, 0x00, 0x00,                    // product 4.3 / 0.121
      0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,                    // flags mask, flags
      0x04, 0x00, 0x04, 0x00, 0x02, 0x00, 0x00, 0x00,                    // VOS_NT_WINDOWS32, VFT_DLL
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  std::vector<uint8_t> got = Bytes(block.data(), head.size());
  // The first word is the length of the whole block, low byte first. It depends on the strings
  // that follow, so it is checked by itself and then zeroed to match the expected head.
  EXPECT_EQ(got[0] | (got[1] << 8), int(block.size()));
  got[0] = got[1] = 0;
  EXPECT_EQ(got, head);

  LPVOID value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\", &value, &length));
  EXPECT_EQ(length, 52u);
  // The fixed info begins after 6 + 32 + 2 = 40 bytes, and the query points into the caller's
  // block.
  EXPECT_EQ(value, block.data() + 40);
  VS_FIXEDFILEINFO fixed;
  // Copied out instead of read through a cast pointer, so nothing depends on how the byte buffer
  // is aligned.
  std::memcpy(&fixed, value, sizeof fixed);
  EXPECT_EQ(fixed.dwSignature, VS_FFI_SIGNATURE);
  // The bytes 03 00 04 00 read as 0x00040003: major 4 in the high word, minor 3 in the low one.
  // The second half holds 0 and 121 in the same way.
  EXPECT_EQ(HIWORD(fixed.dwFileVersionMS), 4);
  EXPECT_EQ(LOWORD(fixed.dwFileVersionLS), 121);
}

TEST(ModulesVersionTest, TranslationAndStrings) {
  tovtest::TempRoot root;
  std::vector<uint8_t> block = ReadVersion(u"tovtestmod.dll");  // a bare name is found as LoadLibrary finds it
  ASSERT_FALSE(block.empty());

  LPVOID value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", &value, &length));
  EXPECT_EQ(length, 4u);
  // Two little-endian words: language 0x0409, then code page 0x04E4 (1252). Written together as
  // hex digits they give 040904E4, the name of the string table in the paths below.
  EXPECT_EQ(Bytes(value, 4), (std::vector<uint8_t>{0x09, 0x04, 0xE4, 0x04}));
  // Var node: 36 bytes, value 4 bytes, binary; key "Translation" padded to 32.
  EXPECT_EQ(Bytes(static_cast<uint8_t*>(value) - 32, 6), (std::vector<uint8_t>{0x24, 0x00, 0x04, 0x00, 0x00, 0x00}));

  // The second path spells the table name with a small "e4" and must still match. The last two
  // miss in different places: a string absent from a table that exists, and a table that does not
  // exist.
  const struct {
    const char16_t* path;
    const char16_t* text;
  } cases[] = {
      {u"\\StringFileInfo\\040904E4\\FileVersion", u"4.3.0.121"},
      {u"\\StringFileInfo\\040904e4\\ProductVersion", u"4.3.0.121"},
      {u"\\StringFileInfo\\040904E4\\FileDescription", u"Platform test module"},
      {u"\\StringFileInfo\\040904E4\\OriginalFilename", u"tovtestmod.dll"},
      {u"\\StringFileInfo\\040904E4\\InternalName", u"tovtestmod.dll"},
      {u"\\StringFileInfo\\040904E4\\CompanyName", u"Tov Printing Systems"},
      {u"\\StringFileInfo\\040904E4\\ProductName", u"Tov Printer Driver"},
      {u"\\StringFileInfo\\040904E4\\Comments", u"<none>"},
      {u"\\StringFileInfo\\04070000\\FileVersion", u"<none>"},
  };
  // Narrows the first 30 characters of the path for the failure message. The shortest path here,
  // the one for Comments, has 33; a path shorter than 30 would be read past its end.
  for (auto& c : cases) EXPECT_EQ(Text(block, c.path), c.text) << std::string(c.path, c.path + 30);

  // String node of "FileVersion": 6 + 24-byte key + 20-byte value = 52, ten
  // characters, text.
  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\StringFileInfo\\040904E4\\FileVersion", &value, &length));
  EXPECT_EQ(Bytes(static_cast<uint8_t*>(value) - 32, 6), (std::vector<uint8_t>{0x34, 0x00, 0x0A, 0x00, 0x01, 0x00}));
}

TEST(ModulesVersionTest, FilesWithoutABlock) {
  tovtest::TempRoot root;
  DWORD handle;
  EXPECT_EQ(GetFileVersionInfoSizeW(u"C:\\Windows\\nothing.dll", &handle), 0u);
  // A file that does not exist and a file without a block both give size 0; only the last error
  // tells them apart.
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));

  // A marker followed by something that is not a version block is ignored.
  fs::create_directories(root.path() + "/drive_c/data");
  {
    // The inner scope closes the stream, so the bytes are on disk before the version call opens
    // the file.
    std::ofstream out(root.path() + "/drive_c/data/fake.dll", std::ios::binary);
    out.write(platform::kVersionMarkerText, platform::kVersionMarkerSize);
    // Taken as the length word of a block, two of these bytes give 0x5A5A = 23130, far more than
    // the 200 that follow the marker.
    std::string junk(200, '\x5A');
    out.write(junk.data(), std::streamsize(junk.size()));
  }
  EXPECT_EQ(GetFileVersionInfoSizeW(u"C:\\data\\fake.dll", &handle), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_TYPE_NOT_FOUND));

  // A buffer smaller than the block is refused rather than filled with half.
  DWORD size = GetFileVersionInfoSizeW(u"tovtestmod.dll", &handle);
  // Also guards the subtraction below: with a size of 0, size - 1 would wrap round to the largest
  // DWORD.
  ASSERT_GT(size, 92u);
  std::vector<uint8_t> small(size - 1);
  EXPECT_FALSE(GetFileVersionInfoW(u"tovtestmod.dll", 0, size - 1, small.data()));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
}

TEST(ModulesVersionTest, SystemModulesReportThePlatformsVersion) {
  tovtest::TempRoot root;
  // The test copies no file for this name, unlike the driver module in the first test.
  std::vector<uint8_t> block = ReadVersion(u"kernel32.dll");
  ASSERT_FALSE(block.empty());
  LPVOID value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\", &value, &length));
  VS_FIXEDFILEINFO fixed;
  std::memcpy(&fixed, value, sizeof fixed);
  EXPECT_EQ(fixed.dwFileVersionMS, 0x000A0000u);  // 10.0
  // The low half holds build 19045 in its high word and revision 1 in its low word, so the full
  // version reads 10.0.19045.1.
  EXPECT_EQ(fixed.dwFileVersionLS, (19045u << 16) | 1u);
}

}  // namespace modules_version_test
