// The help cabinet: the help file's name for the UI language, the German
// file out of a real cabinet (made with gcab), the English fallback, a new
// extraction for a newer cabinet and nothing for a damaged one.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "hub/help_cab.h"
#include "platform/paths.h"
#include "test_queue.h"
#include "win32/spooler.h"
#include "win32/system.h"

namespace help_cab_test {

namespace fs = std::filesystem;

TEST(HelpFileNames, FromTheCabinetsName) {
  struct Case {
    const char16_t* cabinet;
    LANGID language;
    const char16_t* name;
  } cases[] = {
      {u"C:\\drv\\TOVHLP.CAB", 0x0407, u"tovDEp.chm"}, {u"tovhlp.cab", 0x0404, u"tovHTp.chm"},
      {u"tovhlp.cab", 0x0804, u"tovHCp.chm"},          {u"tovhlp.cab", 0x041A, u"tovHRp.chm"},
      {u"tovhlp.cab", 0x081A, u"tovSRp.chm"},          {u"tovhlp.cab", 0x0436, u"tovENp.chm"},
      {u"tovhlp.cab", 0x0416, u"tovPTp.chm"},          {u"tovxyz.cab", 0x0409, u""},
      {u"to.cab", 0x0409, u""},
  };
  for (const Case& c : cases) EXPECT_EQ(MakeHelpFileName(c.cabinet, c.language), c.name) << c.language;
  // The extension's own table differs (Portuguese "PR" there).
  EXPECT_EQ(hub::CabinetHelpLanguageCode(0x0416), u"PT");
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class HelpCabinet : public tovtest::QueueTest {
 protected:
  tovtest::QueueSetup Setup() const override {
    MakeCabinet("Hilfe", "Help");
    platform::DriverPackage package;
    package.dependentFiles = {u"tovhlp.cab"};
    package.sourceFiles = {work_ + "/tovhlp.cab"};
    return tovtest::QueueSetup().Package(package);
  }
  static void MakeCabinet(const std::string& german, const std::string& english) {
    fs::create_directories(work_);
    std::ofstream(work_ + "/tovDEp.chm") << german;
    std::ofstream(work_ + "/tovENp.chm") << english;
    ASSERT_EQ(tovtest::RunShell("cd " + work_ + " && rm -f tovhlp.cab && gcab -c -n tovhlp.cab tovDEp.chm tovENp.chm"),
              0);
  }
  std::string InstalledCabinet() {
    DWORD needed = 0;
    GetPrinterDriverW(printer_, nullptr, 3, nullptr, 0, &needed);
    std::vector<BYTE> b(needed);
    if (!GetPrinterDriverW(printer_, nullptr, 3, b.data(), needed, &needed)) return {};
    auto* info = reinterpret_cast<DRIVER_INFO_3W*>(b.data());
    for (const char16_t* p = info->pDependentFiles; p && *p; p += std::char_traits<char16_t>::length(p) + 1) {
      std::u16string f = p;
      if (f.find(u"tovhlp.cab") != std::u16string::npos) return platform::MapWindowsPath(f).value_or("");
    }
    return {};
  }
  std::string Extract(LANGID language) {
    platform::SetUILanguage(language);
    char16_t path[MAX_PATH] = {};
    CHelpCab cab;
    bool ok = cab.ExtractHelpFile(printer_, path);
    platform::SetUILanguage(1033);
    if (!ok) return "<none>";
    std::string linuxPath = platform::MapWindowsPath(path).value_or("");
    return fs::path(linuxPath).filename().string() + "=" + ReadAll(linuxPath);
  }
  static inline std::string work_ = fs::temp_directory_path().string() + "/hubcab-" + std::to_string(getpid());
};

TEST_F(HelpCabinet, GermanEnglishFresherAndDamaged) {
  ASSERT_EQ(tovtest::RunShell("gcab -t " + work_ + "/tovhlp.cab | grep -q tovDEp.chm"), 0);
  EXPECT_EQ(Extract(0x0407), "tovDEp.chm=Hilfe");
  EXPECT_EQ(Extract(0x040C), "tovENp.chm=Help") << "no French file: the English one";
  EXPECT_EQ(Extract(0x0407), "tovDEp.chm=Hilfe") << "the copy there is used";

  // A newer cabinet replaces the extracted copy.
  std::string installed = InstalledCabinet();
  ASSERT_FALSE(installed.empty());
  MakeCabinet("Neue Hilfe", "New help");
  fs::copy_file(work_ + "/tovhlp.cab", installed, fs::copy_options::overwrite_existing);
  struct timespec later[2] = {{time(nullptr) + 100, 0}, {time(nullptr) + 100, 0}};
  utimensat(AT_FDCWD, installed.c_str(), later, 0);
  EXPECT_EQ(Extract(0x0407), "tovDEp.chm=Neue Hilfe");

  // A damaged cabinet gives nothing, and no half file.
  fs::resize_file(installed, 60);
  utimensat(AT_FDCWD, installed.c_str(), nullptr, 0);
  struct timespec evenLater[2] = {{time(nullptr) + 200, 0}, {time(nullptr) + 200, 0}};
  utimensat(AT_FDCWD, installed.c_str(), evenLater, 0);
  EXPECT_EQ(Extract(0x0407), "<none>");
  fs::remove_all(work_);
}

}  // namespace help_cab_test
