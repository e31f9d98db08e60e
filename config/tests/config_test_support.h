// The configuration module's test set-up: a driver whose ".jxx" names the
// recording real module, tovui as the UI extension and two extension
// modules; tovcfg loaded from the driver directory as the spooler loads it;
// the calls of the modules read back from their log.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "module_table.h"
#include "platform/text.h"
#include "test_queue.h"
#include "win32/modules.h"
#include "win32/printer_interface.h"

namespace cfgtest {

inline const std::u16string kDriver = u"Cfg Test Driver";

// The class id tovcfg's print-ticket provider is asked for by.
DEFINE_GUID(kProvider, 0x46AC151B, 0x8490, 0x4531, 0x96, 0xCC, 0x55, 0xBF, 0x2B, 0xF1, 0x9E, 0x11);

// A package of the test driver family: its ".jxx" and the modules it names.
inline platform::DriverPackage Package(const std::u16string& driver, const std::string& jxx) {
  platform::DriverPackage p;
  p.name = driver;
  p.configFile = u"tovcfg.dll";
  p.dependentFiles = {platform::FromUtf8(jxx), u"cfgrealrec.dll", u"cfgrealbare.dll", u"cfgexta.dll",
                      u"cfgextb.dll", u"tovui.dll"};
  p.sourceFiles = {tovtest::DataFile(jxx)};
  return p;
}

inline std::string Ptr(const void* p) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%p", p);
  return buf;
}

// The switches of the test modules, cleared again at the end of the test.
class Switches {
 public:
  ~Switches() {
    for (auto& name : names_) unsetenv(name.c_str());
  }
  void Set(const std::string& name, const std::string& value) {
    setenv(name.c_str(), value.c_str(), 1);
    names_.push_back(name);
  }

 private:
  std::vector<std::string> names_;
};

// A queue "Office" of the test driver, tovcfg loaded, the log emptied.
class ConfigTest : public tovtest::QueueTest {
 protected:
  tovtest::QueueSetup Setup() const override {
    return tovtest::QueueSetup().Package(Package(kDriver, "cfgtest.jxx"));
  }
  void SetUp() override {
    tovtest::QueueTest::SetUp();
    if (HasFatalFailure()) return;
    log_ = root_.path() + "/cfg.log";
    switches_.Set("CFGTEST_LOG", log_);
    module_ = LoadConfigModule(printer_);
    ASSERT_NE(module_, nullptr);
    ClearLog();
  }
  void TearDown() override {
    if (module_) FreeLibrary(module_);
  }

  // The queue's configuration file, loaded as its callers load it.
  static HMODULE LoadConfigModule(HANDLE printer) {
    DWORD need = 0;
    GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &need);
    std::vector<BYTE> buf(need ? need : 1);
    if (!need || !GetPrinterDriverW(printer, nullptr, 2, buf.data(), need, &need)) return nullptr;
    return LoadLibraryW(reinterpret_cast<DRIVER_INFO_2W*>(buf.data())->pConfigFile);
  }

  template <typename Fn>
  Fn Export(const char* name) const {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
  }

  std::vector<std::string> Log() const {
    std::vector<std::string> lines;
    std::ifstream in(log_);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // The log's lines that start with the text.
  std::vector<std::string> LogOf(const std::string& prefix) const {
    std::vector<std::string> out;
    for (auto& line : Log())
      if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
  }
  void ClearLog() const { std::ofstream(log_, std::ios::trunc); }

  // A second queue of another driver of the family.
  HANDLE AddQueueOf(const std::u16string& driver, const std::string& jxx, const std::u16string& queue) {
    EXPECT_EQ(platform::InstallDriverPackage(Package(driver, jxx)), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(platform::AddQueue(queue, driver, u"FILE:"), DWORD(ERROR_SUCCESS));
    HANDLE h = nullptr;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    std::u16string name = queue;
    EXPECT_TRUE(OpenPrinterW(name.c_str(), &h, &defaults));
    others_.push_back(h);
    return h;
  }
  ~ConfigTest() override {
    for (HANDLE h : others_)
      if (h) ClosePrinter(h);
  }

  std::string log_;
  Switches switches_;
  HMODULE module_ = nullptr;
  std::vector<HANDLE> others_;
};

}  // namespace cfgtest
