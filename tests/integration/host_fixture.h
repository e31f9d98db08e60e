// What the host scenarios share: the tovhost command over a test's own
// system root, the job a print left on a port, the sides each page of
// that job asks for, and the rectangle of a window-tree dump line.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "job_reader.h"
#include "test_root.h"
#include "win32/base.h"

namespace tovtest {

// The start of a tovhost command line over the system root `root` (the
// host's leak report is not the scenario's business).
inline std::string HostCommand(const std::string& root) {
  return "ASAN_OPTIONS=detect_leaks=0 '" + std::string(TOV_OUTPUT_DIR) + "/tovhost' --root '" + root + "' ";
}

// The `printer add` arguments of a queue `name` of one of the family's
// models: `driver` on a parallel port through the package's print
// processor, or the class driver on FILE: when `driver` is null.
inline std::string ModelQueueAddArgs(const std::string& name, const char* driver) {
  return "printer add " + name +
         (driver ? std::string(" --driver '") + driver + "' --port LPT1: --print-processor tovproc"
                 : std::string(" --port FILE:"));
}

// Installs the family's package into the system root `root`; the exit
// status of `tovhost driver install`.
inline int InstallPackage(const std::string& root) {
  return RunShell(HostCommand(root) + "driver install --from '" + std::string(TOV_PACKAGE_DIR) + "' >/dev/null 2>&1");
}

// A table of cases that share one system root with the family's package
// installed (installing it once is most of a sheet case's time).
template <class Param>
class InstalledPackageSuite : public ::testing::TestWithParam<Param> {
 protected:
  static void SetUpTestSuite() {
    root_ = new TempRoot;
    ASSERT_EQ(InstallPackage(root_->path()), 0);
  }
  static void TearDownTestSuite() {
    delete root_;
    root_ = nullptr;
  }
  static inline TempRoot* root_ = nullptr;
};

// The bytes of the job file (.prn) in the folder of the port `port` (its
// folder name, "FILE_" or "LPT1_") under `root`; empty when there is none.
inline std::string PortJob(const std::string& root, const std::string& port) {
  std::string job;
  const std::filesystem::path folder = std::filesystem::path(root) / "ports" / port;
  if (!std::filesystem::exists(folder)) return job;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().extension() == ".prn") job = ReadFileBytes(entry.path().string());
  return job;
}

// The family's package as it ships, with the printer-selection hub hooked in
// (the configuration module's extension, and the event mapping's printer,
// driver, document and sheet handlers), copied into `folder` (made when
// missing) for a test that changes it; false when it cannot be copied.
inline bool WriteHubPackage(const std::string& folder) { return !CopyPackage(folder).empty(); }

// What one page of the PCL XL stream says of its sides: the DuplexPageMode
// of its BeginPage (-1 without one) and whether it sets SimplexPageMode.
struct PageSides {
  int64_t duplexMode = -1;
  bool simplex = false;
  // The MediaType its BeginPage names (empty without one) and the character
  // codes the page's Text operators draw.
  std::string mediaType;
  size_t textCodes = 0;
  // The MediaSource it names, -1 without one (the device picks the tray).
  int64_t mediaSource = -1;
};

// The sides of every page of `job`; nullopt with the reason in *error when
// the job's stream cannot be read.
inline std::optional<std::vector<PageSides>> JobPageSides(const std::string& job, std::string* error) {
  const auto stream = ParseJobPclxl(job, error);
  if (!stream) return std::nullopt;
  std::vector<PageSides> pages;
  for (const pclxltest::Operator& op : stream->operators) {
    if (op.id == 0xA8 && !pages.empty())  // Text
      if (const pclxltest::Attribute* codes = op.Find(0xAB)) pages.back().textCodes += codes->value.ints.size();
    if (op.id != 0x43) continue;  // BeginPage
    PageSides page;
    const pclxltest::Attribute* mode = op.Find(0x35);  // DuplexPageMode
    if (mode && !mode->value.ints.empty()) page.duplexMode = mode->value.ints[0];
    page.simplex = op.Find(0x34) != nullptr;  // SimplexPageMode
    if (const pclxltest::Attribute* media = op.Find(0x27))  // MediaType
      for (int64_t c : media->value.ints) page.mediaType += char(c);
    if (const pclxltest::Attribute* source = op.Find(0x26); source && !source->value.ints.empty())  // MediaSource
      page.mediaSource = source->value.ints[0];
    pages.push_back(page);
  }
  return pages;
}

// The rectangle a window-tree dump line names, empty when it names none.
inline RECT DumpLineRect(const std::string& line) {
  static const std::regex rect("rect=\\((-?[0-9]+),(-?[0-9]+)\\)-\\((-?[0-9]+),(-?[0-9]+)\\)");
  std::smatch m;
  RECT r{};
  if (std::regex_search(line, m, rect))
    r = RECT{LONG(std::stol(m[1])), LONG(std::stol(m[2])), LONG(std::stol(m[3])), LONG(std::stol(m[4]))};
  return r;
}

}  // namespace tovtest
