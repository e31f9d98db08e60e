// The Setup API's cabinet reader over a real cabinet made with gcab: every
// file offered, the chosen one extracted whole, a target outside the root
// refused, a damaged cabinet reported.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "test_root.h"
#include "win32/setupapi.h"
#include "win32/strings.h"

namespace files_cabinet_test {

namespace fs = std::filesystem;

namespace {

// Carries one iteration's inputs and findings through the void* context. The caller sets wanted
// and target beforehand; OnFile appends to offered and results.
struct Walk {
  std::vector<std::u16string> offered;
  std::u16string wanted, target;
  std::vector<UINT> results;
};

// Answers the iterator twice for a chosen file: first to decide and give the target path, later to
// record how the extraction ended.
UINT CALLBACK OnFile(PVOID context, UINT notification, UINT_PTR p1, UINT_PTR) {
  auto* w = static_cast<Walk*>(context);
  if (notification == SPFILENOTIFY_FILEINCABINET) {
    auto* info = reinterpret_cast<FILE_IN_CABINET_INFO_W*>(p1);
    w->offered.push_back(info->NameInCabinet);
    if (_wcsicmp(info->NameInCabinet, w->wanted.c_str()) != 0) return FILEOP_SKIP;
    // The extra character is the terminating NUL. The target goes into the fixed array inside the
    // info structure, so it has to stay short.
    std::char_traits<char16_t>::copy(info->FullTargetName, w->target.c_str(), w->target.size() + 1);
    return FILEOP_DOIT;
  }
  if (notification == SPFILENOTIFY_FILEEXTRACTED) w->results.push_back(reinterpret_cast<FILEPATHS_W*>(p1)->Win32Error);
  return NO_ERROR;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(SetupCabinet, OffersEveryFileAndExtractsTheChosenOne) {
  tovtest::TempRoot root;
  std::string dir = platform::MapWindowsPath(u"C:\\cab").value();
  fs::create_directories(dir);
  std::ofstream(dir + "/one.txt") << "first";
  std::ofstream(dir + "/two.txt") << "second";
  ASSERT_EQ(tovtest::RunShell("cd " + dir + " && gcab -c -n pack.cab one.txt two.txt"), 0);
  // With the source gone, the "second" read back below can only have come out of the cabinet.
  fs::remove(dir + "/two.txt");

  // The wanted name is upper case while the cabinet holds two.txt, so the match has to ignore
  // case.
  Walk w{{}, u"TWO.TXT", u"C:\\cab\\two.txt", {}};
  ASSERT_TRUE(SetupIterateCabinetW(u"C:\\cab\\pack.cab", 0, OnFile, &w));
  EXPECT_EQ(w.offered, (std::vector<std::u16string>{u"one.txt", u"two.txt"}));
  // One result for two offered files: a skipped file sends no extraction notice.
  EXPECT_EQ(w.results, (std::vector<UINT>{ERROR_SUCCESS}));
  EXPECT_EQ(ReadAll(dir + "/two.txt"), "second");

  // A target that leaves the root is not written.
  Walk outside{{}, u"one.txt", u"C:\\..\\..\\escaped.txt", {}};
  ASSERT_TRUE(SetupIterateCabinetW(u"C:\\cab\\pack.cab", 0, OnFile, &outside));
  EXPECT_EQ(outside.results, (std::vector<UINT>{ERROR_ACCESS_DENIED}));

  // A damaged cabinet: nothing half-written.
  fs::resize_file(dir + "/pack.cab", 40);
  // Removes the copy extracted earlier; otherwise the final existence check would find that one.
  fs::remove(dir + "/two.txt");
  Walk damaged{{}, u"two.txt", u"C:\\cab\\two.txt", {}};
  SetLastError(0);
  BOOL ok = SetupIterateCabinetW(u"C:\\cab\\pack.cab", 0, OnFile, &damaged);
  // Damage may surface in either of two ways: the walk completes but the file's own result is an
  // error, or the whole call fails.
  if (ok) {
    ASSERT_FALSE(damaged.results.empty());
    EXPECT_NE(damaged.results[0], 0u);
  } else {
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA));
  }
  EXPECT_FALSE(fs::exists(dir + "/two.txt"));

  SetLastError(0);
  EXPECT_FALSE(SetupIterateCabinetW(u"C:\\cab\\none.cab", 0, OnFile, &w));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(SetupIterateCabinetW(u"C:\\cab\\pack.cab", 0, nullptr, &w));
}

}  // namespace

}  // namespace files_cabinet_test
