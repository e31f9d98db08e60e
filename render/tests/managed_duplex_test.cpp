// The duplex an administrator imposes on a queue: the managed duplex policy
// kept in the queue's data, else the locked pre-configured duplex item. A
// RAW job prints with it whatever its own DEVMODE asked for; the job's
// DEVMODE keeps its own value afterwards.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "card_cycle_package.h"
#include "job_reader.h"
#include "platform/identity.h"
#include "platform/spooler_admin.h"
#include "platform/unidrv_host.h"
#include "render/job/page_frame.h"
#include "render/job/render_pdev.h"
#include "foundation/user_printer_settings.h"
#include "settings/preconfig/print_policy.h"
#include "test_queue.h"
#include "win32/devmode.h"
#include "win32/spooler.h"

namespace managed_duplex_test {

namespace {

constexpr const char16_t* kDriver = u"TOV Managed Duplex";
constexpr const char16_t* kQueue = u"Duplex office";
constexpr const char16_t* kGuid = u"{5B2E7C10-93AD-4F61-B8E2-0C4D6A1F3E97}";

// What the administrator set on the queue for one case.
struct Imposed {
  DWORD queuePolicy = 0;          // "ManagedDuplex" in the queue's data; 0: none
  DWORD userPolicy = 0;           // the same policy in the user's own store; 0: none
  const char16_t* lock = nullptr; // "DMCLockData\Printing" "Duplex"
  const char16_t* item = nullptr; // "DMCDriverData\Printing\DevModeItems" "Duplex"
};

class ImposedDuplex : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(queue_.Install(tovtest::QueueSetup()
                                   .User(tovtest::kAdminUser)
                                   .Package(rendertest::CardCyclePackage(kDriver))
                                   .Queue(kQueue)
                                   .Port(u"LPT1:")));
    printer = queue_.printer();
    // The user's policy store exists for queues with a restricted-user GUID.
    std::u16string guid = kGuid;
    ASSERT_EQ(SetPrinterDataExW(printer, kPresetRootKey, kRestrictedUserGuidValue, REG_SZ,
                                reinterpret_cast<LPBYTE>(guid.data()), DWORD((guid.size() + 1) * 2)),
              ERROR_SUCCESS);
  }

  void SetText(const char16_t* key, const char16_t* name, const char16_t* text) {
    std::u16string value = text;
    ASSERT_EQ(SetPrinterDataExW(printer, key, name, REG_SZ, reinterpret_cast<LPBYTE>(value.data()),
                                DWORD((value.size() + 1) * 2)),
              ERROR_SUCCESS);
  }

  void Impose(const Imposed& c) {
    if (c.queuePolicy) {
      DWORD v = c.queuePolicy;
      ASSERT_EQ(SetPrinterDataW(printer, u"ManagedDuplex", REG_DWORD, reinterpret_cast<LPBYTE>(&v), sizeof v),
                ERROR_SUCCESS);
    }
    if (c.userPolicy) {
      PrintPolicyHelper helper(printer);
      ASSERT_TRUE(helper.SetPolicyDwordById(::ManagedDuplex, c.userPolicy));
    }
    if (c.lock) SetText(u"DMCLockData\\Printing", u"Duplex", c.lock);
    if (c.item) SetText(u"DMCDriverData\\Printing\\DevModeItems", u"Duplex", c.item);
  }

  static std::vector<BYTE> Devmode(SHORT duplex) {
    std::vector<BYTE> bytes(sizeof(DEVMODEW), 0);
    DEVMODEW dm;
    std::memset(&dm, 0, sizeof dm);
    dm.dmSpecVersion = DM_SPECVERSION;
    dm.dmSize = sizeof(DEVMODEW);
    dm.dmFields = DM_ORIENTATION | DM_DUPLEX | DM_COPIES | DM_PAPERLENGTH | DM_PAPERWIDTH;
    dm.dmOrientation = DMORIENT_PORTRAIT;
    dm.dmDuplex = duplex;
    dm.dmCopies = 1;
    dm.dmPaperWidth = 1016;  // the 4 x 3 inch card of the description file
    dm.dmPaperLength = 762;
    std::memcpy(bytes.data(), &dm, sizeof dm);
    return bytes;
  }

  struct PageModes {
    int64_t duplexMode = -1;   // DuplexPageMode; -1: absent
    int64_t simplexMode = -1;  // SimplexPageMode; -1: absent
    bool operator==(const PageModes&) const = default;
  };

  // Prints a two-page job and returns each page's binding attributes; the
  // job's DEVMODE duplex after each page goes to *afterPages. With
  // `journalled` the plug-in takes the job as a journalled one.
  std::vector<PageModes> Print(SHORT duplex, bool journalled, std::vector<SHORT>* afterPages) {
    platform::UnidrvDeviceOptions options;
    options.printerName = kQueue;
    options.devmode = Devmode(duplex);
    if (duplex == DMDUP_VERTICAL) options.selections["Duplex"] = "VERTICAL";
    DWORD error = 0;
    auto device = platform::UnidrvDevice::Open(options, &error);
    EXPECT_TRUE(device) << error;
    if (!device) return {};
    EXPECT_TRUE(device->HasPlugin());
    EXPECT_TRUE(device->StartDoc(u"Duplex"));
    const DWORD job = device->JobId();
    auto* pdev = static_cast<RenderPDEV*>(device->DevObj()->pdevOEM);
    EXPECT_NE(pdev, nullptr);
    if (!pdev) return {};
    EXPECT_EQ(pdev->jobDataType, 2u);  // the core spools RAW
    if (journalled) pdev->jobDataType = 1;
    for (int i = 0; i < 2; ++i) {
      EXPECT_TRUE(device->StartPage());
      EXPECT_TRUE(device->Paint(RECTL{10, 20, 90, 70}, RGB(0, 0, 0)));
      EXPECT_TRUE(device->SendPage());
      afterPages->push_back(device->DevObj()->pPublicDM->dmDuplex);
    }
    EXPECT_TRUE(device->EndDoc(false));
    device.reset();
    const std::string out = queue_.PortOutput(job);
    std::string parseError;
    auto parsed = tovtest::ParseJobPclxl(out, &parseError);
    EXPECT_TRUE(parsed) << parseError;
    if (!parsed) return {};
    std::vector<PageModes> pages;
    for (const auto& op : parsed->operators) {
      if (op.id != 0x43) continue;  // BeginPage
      PageModes m;
      if (const auto* a = op.Find(0x35); a && !a->value.ints.empty()) m.duplexMode = a->value.ints[0];
      if (const auto* a = op.Find(0x34); a && !a->value.ints.empty()) m.simplexMode = a->value.ints[0];
      pages.push_back(m);
    }
    return pages;
  }

  tovtest::TempRoot root;
  tovtest::TestQueue queue_;
  HANDLE printer = nullptr;  // the queue's handle, owned by `queue_`
};

TEST_F(ImposedDuplex, ThePolicyComesFirstThenTheLockedItem) {
  struct Case {
    const char* what;
    Imposed imposed;
    int managed;
  };
  const Case cases[] = {
      {"nothing imposed", {}, 0},
      {"policy 100: one-sided", {100, 0, nullptr, nullptr}, DMDUP_SIMPLEX},
      {"policy 101: long edge", {101, 0, nullptr, nullptr}, DMDUP_VERTICAL},
      {"policy 102: short edge", {102, 0, nullptr, nullptr}, DMDUP_HORIZONTAL},
      // Defaults the policy suggests are no imposition.
      {"policy 1", {1, 0, nullptr, nullptr}, 0},
      {"policy 2", {2, 0, nullptr, nullptr}, 0},
      // A user's own store can suggest but never lock.
      {"user's policy 102", {0, 102, nullptr, nullptr}, 0},
      {"locked item FALSE", {0, 0, u"Lock", u"FALSE"}, DMDUP_SIMPLEX},
      {"locked item TRUE", {0, 0, u"Lock", u"TRUE"}, DMDUP_VERTICAL},
      {"locked item true", {0, 0, u"Lock", u"true"}, DMDUP_VERTICAL},
      {"item without its lock", {0, 0, nullptr, u"TRUE"}, 0},
      {"item unlocked", {0, 0, u"Unlock", u"TRUE"}, 0},
      {"lock without its item", {0, 0, u"Lock", nullptr}, 0},
      {"policy before the locked item", {100, 0, u"Lock", u"TRUE"}, DMDUP_SIMPLEX},
      {"unlocking policy leaves the locked item", {2, 0, u"Lock", u"FALSE"}, DMDUP_SIMPLEX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh queue for each case: nothing left from the previous one.
    DeletePrinterDataW(printer, u"ManagedDuplex");
    {
      PrintPolicyHelper helper(printer);
      helper.DeletePolicyById(::ManagedDuplex);
    }
    DeletePrinterDataExW(printer, u"DMCLockData\\Printing", u"Duplex");
    DeletePrinterDataExW(printer, u"DMCDriverData\\Printing\\DevModeItems", u"Duplex");
    Impose(c.imposed);

    EXPECT_EQ(GetManagedDuplex(printer), c.managed);
    for (SHORT asked : {SHORT(DMDUP_SIMPLEX), SHORT(DMDUP_VERTICAL), SHORT(DMDUP_HORIZONTAL)}) {
      DEVMODEW dm;
      std::memset(&dm, 0, sizeof dm);
      dm.dmDuplex = asked;
      EXPECT_EQ(ApplyManagedDuplex(printer, &dm), c.managed);
      EXPECT_EQ(dm.dmDuplex, c.managed ? c.managed : asked);
    }
  }
  EXPECT_EQ(GetManagedDuplex(nullptr), 0);
  EXPECT_EQ(ApplyManagedDuplex(nullptr, nullptr), 0);
}

TEST_F(ImposedDuplex, ARawJobPrintsWithTheImposedBinding) {
  struct Case {
    const char* what;
    Imposed imposed;
    SHORT asked;
    bool journalled;
    PageModes modes;  // of both pages
  };
  const Case cases[] = {
      {"nothing imposed", {}, DMDUP_SIMPLEX, false, {-1, 0}},
      // Portrait pages bound on the long edge bind vertically (1), on the
      // short edge horizontally (0).
      {"policy 101 over a one-sided job", {101, 0, nullptr, nullptr}, DMDUP_SIMPLEX, false, {1, -1}},
      {"policy 102 over a one-sided job", {102, 0, nullptr, nullptr}, DMDUP_SIMPLEX, false, {0, -1}},
      {"policy 100 over a two-sided job", {100, 0, nullptr, nullptr}, DMDUP_VERTICAL, false, {-1, 0}},
      {"locked item TRUE over a one-sided job", {0, 0, u"Lock", u"TRUE"}, DMDUP_SIMPLEX, false, {1, -1}},
      {"locked item FALSE over a two-sided job", {0, 0, u"Lock", u"FALSE"}, DMDUP_VERTICAL, false, {-1, 0}},
      // A journalled job took the administrator's settings in its dialog.
      {"journalled job", {102, 0, nullptr, nullptr}, DMDUP_SIMPLEX, true, {-1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeletePrinterDataW(printer, u"ManagedDuplex");
    DeletePrinterDataExW(printer, u"DMCLockData\\Printing", u"Duplex");
    DeletePrinterDataExW(printer, u"DMCDriverData\\Printing\\DevModeItems", u"Duplex");
    Impose(c.imposed);
    std::vector<SHORT> afterPages;
    const std::vector<PageModes> pages = Print(c.asked, c.journalled, &afterPages);
    ASSERT_EQ(pages.size(), 2u);
    for (size_t i = 0; i < pages.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(pages[i].duplexMode, c.modes.duplexMode);
      EXPECT_EQ(pages[i].simplexMode, c.modes.simplexMode);
    }
    // The job's own DEVMODE is back to what it asked for after each page.
    EXPECT_EQ(afterPages, std::vector<SHORT>(2, c.asked));
  }
}

}  // namespace

}  // namespace managed_duplex_test
