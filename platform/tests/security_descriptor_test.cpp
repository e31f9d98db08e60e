// Access lists in SDDL form: the descriptor a text converts to, the lists
// refused, and a file's list recorded and mapped to its mode.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/paths.h"
#include "platform/security.h"
#include "test_root.h"
#include "win32/memory.h"
#include "win32/security.h"
#include "win32/system.h"

namespace {

// Holds SDDL texts against two results: the POSIX mode that FileModeOfDacl derives and the
// descriptor that the Win32 conversion allocates. The second test takes the DACL out of a
// converted descriptor, sets it on a real file, then reads it back as recorded text and as the
// file's mode bits. The descriptor has to outlive the DACL pointer taken from it.
TEST(SecurityDescriptor, ModesOfAccessLists) {
  struct Case {
    const char16_t* sddl;
    bool directory;
    int mode;
  } cases[] = {
      // Users read and add, creators own what they add: a shared folder.
      {u"D:AI(A;OICIID;FA;;;SY)(A;OICIID;FA;;;BA)(A;OICIIOID;GA;;;CO)(A;OICI;GA;;;BA)(A;OICIID;0x1200a9;;;BU)"
       u"(A;CIID;DCLCRPCR;;;BU)",
       true, 01777},
      {u"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FR;;;BU)", true, 0755},
      {u"D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FR;;;BU)", false, 0744},
      {u"D:(A;;GA;;;WD)", false, 0777},
      {u"D:(A;;FA;;;BA)", false, 0700},
      {u"D:(A;IO;GA;;;BU)", true, 0700},  // inherited by children only
  };
  // The directory flag changes the answer: FR for BU gives 5 on a directory (0755) but 4 on a file
  // (0744).
  for (const Case& c : cases) EXPECT_EQ(platform::FileModeOfDacl(c.sddl, c.directory), c.mode);
  // Each text breaks one rule, such as no D: part, no trustee, an unknown type X, unknown rights
  // ZZ or a missing bracket.
  for (const char16_t* bad : {u"", u"O:BA", u"D:(A;;FA;;;)", u"D:(X;;FA;;;BA)", u"D:(A;;ZZ;;;BA)",
                              u"D:(A;;FA;;;BA", u"D:Q(A;;FA;;;BA)", u"D:(A;;FA;x;;BA)"}) {
    EXPECT_EQ(platform::FileModeOfDacl(bad, false), -1);
    // Starts non-null so that the null check below proves the failed call wrote the pointer.
    PVOID descriptor = reinterpret_cast<PVOID>(1);
    EXPECT_FALSE(ConvertStringSecurityDescriptorToSecurityDescriptorW(bad, SDDL_REVISION_1, &descriptor, nullptr));
    EXPECT_EQ(descriptor, nullptr);
  }
}

TEST(SecurityDescriptor, AFilesListIsRecordedAndSetsItsMode) {
  tovtest::TempRoot root;
  const std::string file = platform::MapWindowsPath(u"C:\\Shared\\settings.cfg").value();
  std::filesystem::create_directories(std::filesystem::path(file).parent_path());
  std::ofstream(file) << "x";
  const char16_t* sddl = u"D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FR;;;BU)";
  PVOID descriptor = nullptr;
  ULONG size = 0;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor, &size));
  EXPECT_GT(size, 0u);
  BOOL present = FALSE, defaulted = TRUE;
  PACL dacl = nullptr;
  ASSERT_TRUE(GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted));
  EXPECT_TRUE(present);
  EXPECT_FALSE(defaulted);
  // Nothing is recorded until a list is set, even though the file exists.
  EXPECT_EQ(platform::RecordedFileDacl(u"C:\\Shared\\settings.cfg"), u"");
  // The path differs from the created one in case alone and must reach the same record.
  ASSERT_EQ(SetNamedSecurityInfoW(const_cast<char16_t*>(u"C:\\SHARED\\Settings.cfg"), SE_FILE_OBJECT,
                                  DACL_SECURITY_INFORMATION, nullptr, nullptr, dacl, nullptr),
            DWORD(ERROR_SUCCESS));
  EXPECT_EQ(platform::RecordedFileDacl(u"C:\\Shared\\settings.cfg"), sddl);
  struct stat st;
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  // The mask drops the file-type bits; FR for BU becomes 4 for group and others.
  EXPECT_EQ(st.st_mode & 07777, 0744u);
  EXPECT_EQ(SetNamedSecurityInfoW(const_cast<char16_t*>(u"C:\\Shared\\missing.cfg"), SE_FILE_OBJECT,
                                  DACL_SECURITY_INFORMATION, nullptr, nullptr, dacl, nullptr),
            DWORD(ERROR_FILE_NOT_FOUND));
  // The file exists here, so the object type alone explains the error.
  EXPECT_EQ(SetNamedSecurityInfoW(const_cast<char16_t*>(u"C:\\Shared\\settings.cfg"), SE_REGISTRY_KEY,
                                  DACL_SECURITY_INFORMATION, nullptr, nullptr, dacl, nullptr),
            DWORD(ERROR_INVALID_PARAMETER));
  LocalFree(descriptor);
}

}  // namespace
