// The print-quality command of the job set-up (callback 40): the quality
// line for the device's print contract, Excel's own choice, the stream
// header's protocol class and the session's units, as a job sends them.
#include "job_header_support.h"

#include "render/job/render_pdev.h"

namespace print_quality_job_test {

namespace {

using namespace jobheadertest;

class PrintQuality : public JobHeaderStack {
 protected:
  PrintQuality() { gpdFile_ = "print_quality.gpd"; }

  // The contract version the device reported (major, minor); none: unknown.
  void SetContract(std::optional<std::pair<DWORD, DWORD>> version) {
    if (version) {
      SetCacheDword(u"PRINT_CONTRACT_VERSION_MAJOR", version->first);
      SetCacheDword(u"PRINT_CONTRACT_VERSION_MINOR", version->second);
    } else {
      DeletePrinterDataExW(printer, u"PrinterDriverData\\BidiCache", u"PRINT_CONTRACT_VERSION_MAJOR");
      DeletePrinterDataExW(printer, u"PrinterDriverData\\BidiCache", u"PRINT_CONTRACT_VERSION_MINOR");
    }
  }

  // The PJL text between the job's last header group and ENTER LANGUAGE.
  static std::string QualityLines(const std::string& out) {
    const std::string header = Header(out);
    const size_t at = header.find(kNoFoldAdjustment);
    return at == std::string::npos ? header : header.substr(at + kNoFoldAdjustment.size());
  }

  // UnitsPerMeasure of BeginSession (the x value).
  static int64_t SessionUnits(const std::string& out) {
    auto stream = tovtest::ParseJobPclxl(out);
    if (!stream) return -1;
    for (const auto& op : stream->operators)
      if (op.id == 0x41)
        if (const auto* a = op.Find(0x89)) return a->value.ints.at(0);
    return -1;
  }

  static std::string StreamClass(const std::string& out) {
    const size_t enter = out.find(tovtest::kEnterPclxl);
    if (enter == std::string::npos) return {};
    const size_t start = enter + tovtest::kEnterPclxl.size();
    const std::string line = out.substr(start, out.find('\n', start) - start);
    for (const char* c : {";3;0;", ";2;0;", ";2;1;"})
      if (line.find(c) != std::string::npos) return c;
    return line;
  }
};

TEST_F(PrintQuality, TheLinesFollowThePrintContractAndTheGroup) {
  struct Case {
    const char* what;
    std::optional<std::pair<DWORD, DWORD>> contract;
    const char* group;
    const char* resolution;
    std::string lines;
    int64_t units;
  };
  const Case cases[] = {
      {"older contract, best", std::make_pair(0u, 6u), "PQGroup_BEST_PC", "1200dpi", "@PJL SET PRINTQUALITY=BEST\n",
       1200},
      {"contract 0.7, best", std::make_pair(0u, 7u), "PQGroup_BEST_PC", "1200dpi", "@PJL SET PRINTQUALITY=BEST\n",
       1200},
      // The contract does not name the normal group: the device's normal
      // quality at 600 dots, whatever the resolution says.
      {"contract 0.7, normal", std::make_pair(0u, 7u), "PQGroup_NORMAL_PC", "1200dpi",
       "@PJL SET PRINTQUALITY=NORMAL\n", 600},
      {"older contract, economy", std::make_pair(0u, 6u), "PQGroup_ECONOMODE_PC", "600dpi",
       "@PJL SET ECONOMODE=ON\n", 600},
      {"contract 1.0, economy", std::make_pair(1u, 0u), "PQGroup_ECONOMODE_PC", "300dpi",
       "@PJL SET PRINTQUALITY=ECONOMODE\n@PJL SET ECONOMODE=ON\n", 300},
      {"contract 0.7, toner save", std::make_pair(0u, 7u), "PQGroup_JXTONERSAVE_PC", "600dpi",
       "@PJL SET PRINTQUALITY=DEPLETED\n", 600},
      {"older contract, toner save", std::nullopt, "PQGroup_JXTONERSAVE_PC", "600dpi",
       "@PJL SET PRINTQUALITY=NORMAL\n", 600},
      {"older contract, draft", std::nullopt, "PQGroup_DRAFT_PC", "300dpi", "@PJL SET PRINTQUALITY=DRAFT\n", 300},
      // A group outside the contract's list never leaves the line empty.
      {"contract 0.7, another group", std::make_pair(0u, 7u), "PQGroup_OTHER_PC", "1200dpi",
       "@PJL SET PRINTQUALITY=NORMAL\n", 1200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetContract(c.contract);
    const std::string out = Print(JobSettings{}, {{"PrintQualityGroup", c.group}, {"Resolution", c.resolution}});
    EXPECT_EQ(QualityLines(out), c.lines);
    EXPECT_EQ(SessionUnits(out), c.units);
  }
}

TEST_F(PrintQuality, ExcelsOwnQualityStandsForTheJobs) {
  // The user's key of the queue, where the UI keeps Excel's choice.
  const std::u16string guid = u"e0e0-0001-0002-0003-000000000005";
  ASSERT_EQ(SetPrinterDataExW(printer, kPresetRootKey, kRestrictedUserGuidValue, REG_SZ,
                              reinterpret_cast<LPBYTE>(const_cast<char16_t*>(guid.c_str())),
                              static_cast<DWORD>((guid.size() + 1) * 2)),
            static_cast<DWORD>(ERROR_SUCCESS));
  HKEY key = nullptr;
  const std::u16string path = std::u16string(kVendorRegistryRoot) + u"\\" + guid;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const std::u16string draft = u"PQGroup_DRAFT_PC", economy = u"PQGroup_ECONOMODE_PC";
  auto store = [&](const std::u16string& v) {
    ASSERT_EQ(RegSetValueExW(key, u"xlpq", 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()),
                             static_cast<DWORD>((v.size() + 1) * 2)),
              ERROR_SUCCESS);
  };
  // A job whose settings name the application that prints.
  auto printFrom = [&](const char* application, const char* group) {
    platform::UnidrvDeviceOptions options;
    options.printerName = kQueue;
    options.devmode = Devmode(JobSettings{});
    options.selections = {{"PrintQualityGroup", group}};
    DWORD error = 0;
    auto device = platform::UnidrvDevice::Open(options, &error);
    EXPECT_TRUE(device) << error;
    if (!device) return std::string();
    auto* pdev = static_cast<RenderPDEV*>(device->DevObj()->pdevOEM);
    JXBlock(pdev->settings, kExpandedSettingsSize).SetAnsiText(JXOffset::HostProcessName, 15, application);
    EXPECT_TRUE(device->StartDoc(u"Sheet"));
    const DWORD id = device->JobId();
    EXPECT_TRUE(device->StartPage());
    EXPECT_TRUE(device->SendPage());
    EXPECT_TRUE(device->EndDoc(false));
    device.reset();
    return QualityLines(queue_.PortOutput(id));
  };
  SetContract(std::make_pair(0u, 6u));
  store(draft);
  EXPECT_EQ(printFrom("excel.exe", "PQGroup_BEST_PC"), "@PJL SET PRINTQUALITY=DRAFT\n");
  // Only Excel itself, by its exact name.
  EXPECT_EQ(printFrom("Excel.exe", "PQGroup_BEST_PC"), "@PJL SET PRINTQUALITY=BEST\n");
  // Excel's economy choice on an older contract prints at normal quality.
  store(economy);
  EXPECT_EQ(printFrom("excel.exe", "PQGroup_BEST_PC"), "@PJL SET PRINTQUALITY=NORMAL\n");
  RegCloseKey(key);
}

TEST_F(PrintQuality, TheStreamHeadersClassFollowsTheDevicesVersion) {
  struct Case {
    const char16_t* version;  // null: not stored
    const char* expected;
  };
  const Case cases[] = {
      {u"Version 2.0 build 7", ";2;0;"},
      {u"Version 3.0", ";3;0;"},
      {u"version 3.0", ";2;1;"},
      {nullptr, ";2;1;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    if (c.version) {
      const std::u16string v = c.version;
      ASSERT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(u"PDL-PCL6"), REG_SZ,
                                reinterpret_cast<LPBYTE>(const_cast<char16_t*>(v.c_str())),
                                static_cast<DWORD>((v.size() + 1) * 2)),
                static_cast<DWORD>(ERROR_SUCCESS));
    } else {
      DeletePrinterDataW(printer, const_cast<LPWSTR>(u"PDL-PCL6"));
    }
    EXPECT_EQ(StreamClass(Print(JobSettings{}, {})), c.expected);
  }
}

}  // namespace

}  // namespace print_quality_job_test
