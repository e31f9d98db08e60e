// Whole jobs printed through the render core with the render plug-in on a
// queue of the header test printer: the job's DEVMODE with its private
// settings, the selections of the description file, and the port's bytes.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "foundation/job_names.h"
#include "foundation/user_printer_settings.h"
#include "platform/identity.h"
#include "platform/spooler_admin.h"
#include "platform/unidrv_host.h"
#include "settings/devmode/devmode_zlib.h"
#include "settings/devmode/private_devmode.h"
#include "job_reader.h"
#include "test_queue.h"
#include "win32/devmode.h"
#include "win32/registry.h"
#include "win32/spooler.h"

namespace jobheadertest {

constexpr const char16_t* kDriver = u"TOV Card Header";
constexpr const char16_t* kQueue = u"Header";
using tovtest::kUel;
const std::string kSession = "@PJL SET RESOLUTION=600\n@PJL SET BITSPERPIXEL=8\n@PJL ENTER LANGUAGE=PCLXL\n";
const std::string kNoShift =
    "@PJL SET IMAGESHIFTFRONT = OFF\n@PJL SET IMAGESHIFTBACK = OFF\n@PJL SET IMAGESHIFTREDUCETOFIT=OFF\n";
const std::string kNoFoldAdjustment =
    "@PJL SET PROCESSINGADJUSTMENT=\"FLD01:+0\"\n@PJL SET PROCESSINGADJUSTMENT=\"FLD02:+0\"\n";

// Regex text that matches `text` literally.
inline std::string Lit(const std::string& text) {
  static const std::string special = "\\^$.|?*+()[]{}";
  std::string out;
  for (char c : text) {
    if (special.find(c) != std::string::npos) out += '\\';
    out += c;
  }
  return out;
}

struct JobSettings {
  SHORT color = DMCOLOR_COLOR;
  SHORT duplex = DMDUP_SIMPLEX;
  std::function<void(JXBlock&)> edit;  // changes to the private settings block
  SHORT orientation = DMORIENT_PORTRAIT;
  SHORT copies = 1;
};

class JobHeaderStack : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::DriverPackage package =
        tovtest::DataPackage(kDriver, gpdFile_, {"job_cycle.ini", "job_header.xml", "job_header_include.pjl"});
    package.driverPath = u"unidrv.dll";
    package.configFile = u"unidrvui.dll";
    package.dependentFiles = {u"job_cycle.ini", u"tovrender.dll", u"job_header.xml", u"job_header_include.pjl"};
    ASSERT_TRUE(queue_.Install(
        tovtest::QueueSetup().User(tovtest::kAdminUser).Package(package).Queue(kQueue).Port(u"LPT1:")));
    printer = queue_.printer();
    // The test printer reported itself a colour device.
    SetDword(u"QuesIsColorDevice", 1);
  }

  void SetDword(const char16_t* name, DWORD value) {
    ASSERT_EQ(SetPrinterDataW(printer, name, REG_DWORD, reinterpret_cast<LPBYTE>(&value), sizeof value),
              static_cast<DWORD>(ERROR_SUCCESS));
  }

  // A value of the device's bidi cache.
  void SetCacheDword(const char16_t* name, DWORD value) {
    ASSERT_EQ(SetPrinterDataExW(printer, u"PrinterDriverData\\BidiCache", name, REG_DWORD,
                                reinterpret_cast<LPBYTE>(&value), sizeof value),
              static_cast<DWORD>(ERROR_SUCCESS));
  }

  // The current user's group-policy cache: "Count" and "Group0".. as text SIDs.
  static void SetGroupPolicyCache(const std::vector<std::u16string>& sids) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER,
                              u"Software\\Microsoft\\Windows\\CurrentVersion\\Group Policy\\GroupMembership", 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const DWORD count = static_cast<DWORD>(sids.size());
    RegSetValueExW(key, u"Count", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count), sizeof count);
    for (size_t i = 0; i < sids.size(); ++i) {
      const std::string name = "Group" + std::to_string(i);
      const std::u16string wide(name.begin(), name.end());
      RegSetValueExW(key, wide.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(sids[i].c_str()),
                     static_cast<DWORD>((sids[i].size() + 1) * 2));
    }
    RegCloseKey(key);
  }

  // The job's DEVMODE: the public part and the stored private block.
  static std::vector<BYTE> Devmode(const JobSettings& job) {
    DEVMODEW dm;
    std::memset(&dm, 0, sizeof dm);
    dm.dmSpecVersion = DM_SPECVERSION;
    dm.dmSize = sizeof(DEVMODEW);
    dm.dmDriverExtra = static_cast<WORD>(kJXStoredSize);
    dm.dmFields = DM_ORIENTATION | DM_DUPLEX | DM_COPIES | DM_COLLATE | DM_COLOR;
    dm.dmOrientation = job.orientation;
    dm.dmDuplex = job.duplex;
    dm.dmCopies = job.copies;
    dm.dmCollate = DMCOLLATE_FALSE;
    dm.dmColor = job.color;
    JXPrivateDevMode block;
    EXPECT_TRUE(block.FillDefaults(JXPublicDevMode::FromDevMode(dm), JXDefaultsContext{u"tovuser", false}));
    JXBlock edit(block.Data(), kJXExpandedSize);
    if (job.edit) job.edit(edit);
    std::vector<BYTE> bytes(sizeof(DEVMODEW) + kJXStoredSize, 0);
    std::memcpy(bytes.data(), &dm, sizeof dm);
    DevModeZLIB zlib;
    EXPECT_EQ(zlib.PackTo(bytes.data() + sizeof(DEVMODEW), block.Data()), 1);
    return bytes;
  }

  std::u16string documentName = u"Report";  // the application's name of the document
  std::string gpdFile_ = "job_header.gpd";   // set before SetUp by a fixture of another card

  bool expectJobEnds = true;  // the job's end is expected to succeed
  bool jobEnded = false;      // what the last job's end answered

  // Prints a two-page job and returns what reached the port.
  std::string Print(const JobSettings& job, platform::GpdSelections selections,
                    const std::function<void(DWORD jobId)>& afterStartDoc = nullptr,
                    const std::function<void(DWORD jobId)>& afterFirstPage = nullptr) {
    platform::UnidrvDeviceOptions options;
    options.printerName = kQueue;
    options.devmode = Devmode(job);
    options.selections = std::move(selections);
    DWORD error = 0;
    auto device = platform::UnidrvDevice::Open(options, &error);
    EXPECT_TRUE(device) << error;
    if (!device) return {};
    EXPECT_TRUE(device->StartDoc(documentName));
    const DWORD id = device->JobId();
    if (afterStartDoc) afterStartDoc(id);
    for (int i = 0; i < 2; ++i) {
      EXPECT_TRUE(device->StartPage());
      if (i == 0 && afterFirstPage) afterFirstPage(id);
      EXPECT_TRUE(device->Paint(RECTL{10, 20, 90, 70}, RGB(200, 30, 60)));
      EXPECT_TRUE(device->SendPage());
    }
    jobEnded = device->EndDoc(false);
    if (expectJobEnds) {
      EXPECT_TRUE(jobEnded);
    }
    device.reset();
    return queue_.PortOutput(id);
  }

  // The job's parameters as the spooler keeps them; nullopt: none.
  std::optional<std::u16string> JobParameters(DWORD jobId) {
    JOB_INFO_2W* record = nullptr;
    if (!GetJobInfoForUser(printer, jobId, &record) || !record) return std::nullopt;
    std::optional<std::u16string> text;
    if (record->pParameters && *record->pParameters) text = record->pParameters;
    FreeJobInfo(record);
    return text;
  }
  void SetJobParameters(DWORD jobId, const std::u16string& parameters) {
    JOB_INFO_2W* record = nullptr;
    ASSERT_TRUE(GetJobInfoForUser(printer, jobId, &record));
    std::u16string text = parameters;
    record->pParameters = text.data();
    EXPECT_EQ(SetJobInfo2(printer, jobId, record), 1);
    record->pParameters = nullptr;
    FreeJobInfo(record);
  }

  static std::string Header(const std::string& out) {
    const size_t enter = out.find(tovtest::kEnterPclxl);
    return enter == std::string::npos ? std::string() : out.substr(0, enter);
  }

  tovtest::TempRoot root;
  tovtest::TestQueue queue_;
  HANDLE printer = nullptr;  // the queue's handle, owned by `queue_`
};

}  // namespace jobheadertest
