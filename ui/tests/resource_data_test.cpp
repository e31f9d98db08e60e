// The document sheet's set-up unpacks the resource data files its
// description names from the cabinet among the driver's files into the
// user's temporary folder, in the user's language.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "doc_page_fixture.h"
#include "platform/paths.h"
#include "test_root.h"
#include "win32/spooler.h"
#include "win32/windows.h"

namespace resource_data_test {

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

std::string TempFile(const char16_t* name) {
  char16_t dir[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, dir);
  return platform::MapWindowsPath(std::u16string(dir) + name).value_or("");
}

class ResourceDataQueue : public tovtest::DocPageQueueTest {
 protected:
  tovtest::QueueSetup Setup() const override {
    // The cabinet holds the English files of both kinds of sheet.
    const std::string work = root_.path() + "/cabwork";
    mkdir(work.c_str(), 0700);
    for (const char* name : {"docdataEN.dat", "docextraEN.dat", "prndataEN.dat", "prnextraEN.dat"})
      std::ofstream(work + "/" + name, std::ios::binary) << "contents of " << name;
    EXPECT_EQ(tovtest::RunShell("cd '" + work +
                                "' && gcab -c -z sheetdata.cab docdataEN.dat docextraEN.dat prndataEN.dat "
                                "prnextraEN.dat >/dev/null 2>&1"),
              0);
    platform::DriverPackage package = tovtest::UiCorePackage(u"Tessly Resource Data Tester", "resource_data.gpd",
                                                             "dmc_export.ini", {u"tovui.dll", u"tovuires.dll"});
    package.dependentFiles.push_back(u"sheetdata.cab");
    package.sourceFiles.push_back(work + "/sheetdata.cab");
    return tovtest::QueueSetup().User(tovtest::kAdminUser).Port(u"FILE:").Package(package);
  }
  static void Clear() {
    for (const char16_t* f : {u"docdataEN.dat", u"docextraEN.dat", u"prndataEN.dat", u"prnextraEN.dat"})
      unlink(TempFile(f).c_str());
  }
  void TearDown() override {
    Clear();
    tovtest::DocPageQueueTest::TearDown();
  }
};

}  // namespace

TEST_F(ResourceDataQueue, TheDocumentSheetUnpacksItsResourceDataFiles) {
  platform::SetUILanguage(0x0409);
  Clear();
  DWORD installed = 0;
  ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(u"InstallationComplete"), REG_DWORD,
                            reinterpret_cast<BYTE*>(&installed), 4),
            DWORD(ERROR_SUCCESS));
  OpenPreferencesOn(u"Color", [](HWND) {}, false);
  EXPECT_EQ(ReadAll(TempFile(u"docdataEN.dat")), "contents of docdataEN.dat");
  EXPECT_EQ(ReadAll(TempFile(u"docextraEN.dat")), "contents of docextraEN.dat");
}

}  // namespace resource_data_test
