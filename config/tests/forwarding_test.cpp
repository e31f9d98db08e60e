// Every printer-interface export of tovcfg forwards its arguments unchanged
// to the real module, and answers its own failure value when the queue has
// no record, when the real module lacks the export, and when the real call
// throws.
#include <functional>

#include "config_test_support.h"

namespace {

using cfgtest::ConfigTest;
using cfgtest::Ptr;

struct Call {
  long long result;
  std::string args;  // as the recording module writes them
};

// Stand-ins for what the callers pass through without tovcfg reading it.
void* const kOpaque = reinterpret_cast<void*>(0x5a5a10);
void* const kOpaque2 = reinterpret_cast<void*>(0x5a5a20);

struct Case {
  const char* name;
  long long forwarded;  // the recording module's answer
  long long failure;
  std::function<Call(ConfigTest&, HMODULE, HANDLE, std::u16string&)> call;
};

template <typename Fn>
Fn Get(HMODULE m, const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(m, name)));
}

// One call of each export on the queue `printer`, named `queue`.
std::vector<Case> Cases() {
  static DEVQUERYPRINT_INFO dqp;
  static DOCUMENTPROPERTYHEADER docHeader;
  static DEVICEPROPERTYHEADER devHeader;
  static PROPSHEETUI_INFO sheet;
  static DRIVER_UPGRADE_INFO_1 upgrade;
  static std::vector<BYTE> driverInfo;
  return {
      {"DevQueryPrintEx", 1, 0,
       [](ConfigTest&, HMODULE m, HANDLE h, std::u16string&) {
         dqp = {};
         dqp.cbSize = sizeof dqp;
         dqp.hPrinter = h;
         return Call{Get<PFN_DevQueryPrintEx>(m, "DevQueryPrintEx")(&dqp), Ptr(&dqp)};
       }},
      {"DrvConvertDevMode", 1, 0,
       [](ConfigTest&, HMODULE m, HANDLE, std::u16string& q) {
         auto* in = static_cast<PDEVMODEW>(kOpaque);
         auto* out = static_cast<PDEVMODEW>(kOpaque2);
         auto* needed = reinterpret_cast<PLONG>(0x5a5a30);
         return Call{Get<PFN_DrvConvertDevMode>(m, "DrvConvertDevMode")(q.data(), in, out, needed, 3),
                     Ptr(q.data()) + " " + Ptr(in) + " " + Ptr(out) + " " + Ptr(needed) + " 3"};
       }},
      {"DrvDeviceCapabilities", 7, 0,
       [](ConfigTest&, HMODULE m, HANDLE h, std::u16string& q) {
         auto* dm = static_cast<PDEVMODEW>(kOpaque2);
         return Call{Get<PFN_DrvDeviceCapabilities>(m, "DrvDeviceCapabilities")(h, q.data(), 2, kOpaque, dm),
                     Ptr(h) + " " + Ptr(q.data()) + " 2 " + Ptr(kOpaque) + " " + Ptr(dm)};
       }},
      {"DrvDevicePropertySheets", 1, 0,
       [](ConfigTest&, HMODULE m, HANDLE h, std::u16string& q) {
         devHeader = {};
         devHeader.cbSize = sizeof devHeader;
         devHeader.hPrinter = h;
         devHeader.pszPrinterName = q.data();
         sheet = {};
         sheet.cbSize = sizeof sheet;
         sheet.Reason = PROPSHEETUI_REASON_INIT;
         LPARAM lp = reinterpret_cast<LPARAM>(&devHeader);
         return Call{Get<PFN_DrvDevicePropertySheets>(m, "DrvDevicePropertySheets")(&sheet, lp),
                     Ptr(&sheet) + " " + Ptr(&devHeader)};
       }},
      {"DrvDocumentEvent", 1, -1,
       [](ConfigTest&, HMODULE m, HANDLE h, std::u16string&) {
         HDC hdc = static_cast<HDC>(kOpaque);
         return Call{Get<PFN_DrvDocumentEvent>(m, "DrvDocumentEvent")(h, hdc, DOCUMENTEVENT_ESCAPE, 12, kOpaque2, 0,
                                                                     nullptr),
                     Ptr(h) + " " + Ptr(hdc) + " 11 12 " + Ptr(kOpaque2) + " 0 " + Ptr(nullptr)};
       }},
      {"DrvDocumentPropertySheets", 1, 0,
       [](ConfigTest&, HMODULE m, HANDLE h, std::u16string& q) {
         docHeader = {};
         docHeader.cbSize = sizeof docHeader;
         docHeader.hPrinter = h;
         docHeader.pszPrinterName = q.data();
         LPARAM lp = reinterpret_cast<LPARAM>(&docHeader);
         return Call{Get<PFN_DrvDocumentPropertySheets>(m, "DrvDocumentPropertySheets")(nullptr, lp),
                     Ptr(nullptr) + " " + Ptr(&docHeader)};
       }},
      {"DrvDriverEvent", 1, 0,
       [](ConfigTest&, HMODULE m, HANDLE h, std::u16string&) {
         DWORD need = 0;
         GetPrinterDriverW(h, nullptr, 3, nullptr, 0, &need);
         driverInfo.assign(need ? need : 1, 0);
         GetPrinterDriverW(h, nullptr, 3, driverInfo.data(), need, &need);
         return Call{Get<PFN_DrvDriverEvent>(m, "DrvDriverEvent")(DRIVER_EVENT_DELETE, 3, driverInfo.data(), 0x44),
                     "2 3 " + Ptr(driverInfo.data()) + " " + Ptr(reinterpret_cast<void*>(0x44))};
       }},
      {"DrvPrinterEvent", 1, 1,
       [](ConfigTest&, HMODULE m, HANDLE, std::u16string& q) {
         return Call{Get<PFN_DrvPrinterEvent>(m, "DrvPrinterEvent")(q.data(), PRINTER_EVENT_CACHE_REFRESH,
                                                                   PRINTER_EVENT_FLAG_NO_UI, 0x55),
                     Ptr(q.data()) + " 5 1 " + Ptr(reinterpret_cast<void*>(0x55))};
       }},
      {"DrvQueryColorProfile", 1, 0,
       [](ConfigTest&, HMODULE m, HANDLE h, std::u16string&) {
         auto* dm = static_cast<PDEVMODEW>(kOpaque);
         auto* size = reinterpret_cast<ULONG*>(0x5a5a40);
         auto* flags = reinterpret_cast<ULONG*>(0x5a5a50);
         return Call{Get<PFN_DrvQueryColorProfile>(m, "DrvQueryColorProfile")(h, dm, QCP_SOURCEPROFILE, kOpaque2,
                                                                             size, flags),
                     Ptr(h) + " " + Ptr(dm) + " 1 " + Ptr(kOpaque2) + " " + Ptr(size) + " " + Ptr(flags)};
       }},
      {"DrvQueryJobAttributes", 1, 0,
       [](ConfigTest&, HMODULE m, HANDLE h, std::u16string&) {
         auto* dm = static_cast<PDEVMODEW>(kOpaque);
         auto* info = static_cast<LPBYTE>(kOpaque2);
         return Call{Get<PFN_DrvQueryJobAttributes>(m, "DrvQueryJobAttributes")(h, dm, 4, info),
                     Ptr(h) + " " + Ptr(dm) + " 4 " + Ptr(info)};
       }},
      {"DrvSplDeviceCaps", 7, 0,
       [](ConfigTest&, HMODULE m, HANDLE h, std::u16string& q) {
         auto* dm = static_cast<PDEVMODEW>(kOpaque2);
         return Call{Get<PFN_DrvSplDeviceCaps>(m, "DrvSplDeviceCaps")(h, q.data(), 18, kOpaque, 64, dm),
                     Ptr(h) + " " + Ptr(q.data()) + " 18 " + Ptr(kOpaque) + " 64 " + Ptr(dm)};
       }},
      {"DrvUpgradePrinter", 1, 0,
       [](ConfigTest&, HMODULE m, HANDLE, std::u16string& q) {
         upgrade = {q.data(), nullptr};
         return Call{Get<PFN_DrvUpgradePrinter>(m, "DrvUpgradePrinter")(1, reinterpret_cast<LPBYTE>(&upgrade)),
                     "1 " + Ptr(&upgrade)};
       }},
      {"MxdcGetPDEVAdjustment", 5, 0,
       [](ConfigTest&, HMODULE m, HANDLE h, std::u16string&) {
         auto* dm = static_cast<const DEVMODEW*>(kOpaque);
         return Call{Get<PFN_MxdcGetPDEVAdjustment>(m, "MxdcGetPDEVAdjustment")(h, 220, dm, 0, nullptr, 96, kOpaque2),
                     Ptr(h) + " 220 " + Ptr(dm) + " 0 " + Ptr(nullptr) + " 96 " + Ptr(kOpaque2)};
       }},
  };
}

TEST_F(ConfigTest, EveryExportForwardsItsArgumentsUnchanged) {
  std::u16string queue = queue_.name();
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    ClearLog();
    Call call = c.call(*this, module_, printer_, queue);
    EXPECT_EQ(call.result, c.forwarded);
    EXPECT_EQ(LogOf("real "), std::vector<std::string>{std::string("real ") + c.name + " " + call.args});
  }
}

TEST_F(ConfigTest, AThrowingRealCallAnswersTheFailureValue) {
  std::u16string queue = queue_.name();
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    cfgtest::Switches throwing;
    throwing.Set(std::string("CFGTEST_REAL_") + c.name, "throw");
    ClearLog();
    Call call = c.call(*this, module_, printer_, queue);
    EXPECT_EQ(call.result, c.failure);
    EXPECT_EQ(LogOf("real ").size(), 1u);  // the call was made
  }
}

TEST_F(ConfigTest, ARealModuleWithoutTheExportAnswersTheFailureValue) {
  HANDLE bare = AddQueueOf(u"Cfg Bare Driver", "cfgbare.jxx", u"Bare");
  std::u16string queue = u"Bare";
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    ClearLog();
    SetLastError(ERROR_SUCCESS);
    Call call = c.call(*this, module_, bare, queue);
    EXPECT_EQ(call.result, c.failure);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PROC_NOT_FOUND));
    EXPECT_TRUE(Log().empty());  // no hook of the listed extension ran either
  }
}

TEST_F(ConfigTest, AQueueWithoutRecordAnswersTheFailureValue) {
  // A driver that names its real module with a folder gets no record, and
  // neither does a printer the spooler does not know.
  HANDLE pathQueue = AddQueueOf(u"Cfg Path Driver", "cfgpath.jxx", u"Pathed");
  std::u16string pathName = u"Pathed";
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    ClearLog();
    SetLastError(ERROR_SUCCESS);
    Call call = c.call(*this, module_, pathQueue, pathName);
    EXPECT_EQ(call.result, c.failure);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
    EXPECT_TRUE(Log().empty());
  }
  std::u16string unknown = u"No Such Queue";
  auto convert = Export<PFN_DrvConvertDevMode>("DrvConvertDevMode");
  LONG needed = 0;
  EXPECT_FALSE(convert(unknown.data(), nullptr, nullptr, &needed, 0));
  auto printerEvent = Export<PFN_DrvPrinterEvent>("DrvPrinterEvent");
  EXPECT_TRUE(printerEvent(unknown.data(), PRINTER_EVENT_INITIALIZE, 0, 0));
  // Upgrade levels other than 1 and 2 are not forwarded.
  auto upgrade = Export<PFN_DrvUpgradePrinter>("DrvUpgradePrinter");
  DRIVER_UPGRADE_INFO_2 info{};
  std::u16string office = queue_.name();
  info.pPrinterName = office.data();
  EXPECT_FALSE(upgrade(3, reinterpret_cast<LPBYTE>(&info)));
  // A call that names no queue, driver or printer finds no modules to load.
  auto populate = Export<PFN_DrvPopulateFilterServices>("DrvPopulateFilterServices");
  EXPECT_EQ(populate(kOpaque), E_FAIL);
  EXPECT_TRUE(LogOf("real ").empty());
}

TEST_F(ConfigTest, TheModuleExportsTheComEntriesAndRefusesAClassItDoesNotServe) {
  typedef HRESULT(WINAPI * GetClassObjectFn)(REFCLSID, REFIID, void**);
  auto getClass = Export<GetClassObjectFn>("DllGetClassObject");
  ASSERT_NE(getClass, nullptr);
  void* object = kOpaque;
  EXPECT_EQ(getClass(IID_IUnknown, IID_IUnknown, &object), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(object, nullptr);
  EXPECT_NE(Export<void*>("DllCanUnloadNow"), nullptr);
}

}  // namespace

namespace {

// After a driver update a printer-selection queue without job capabilities
// gets them before the call goes on; other queues are left as they are.
TEST_F(ConfigTest, AnUpgradedSelectionQueueGetsItsJobCapabilities) {
  auto upgrade = Export<PFN_DrvUpgradePrinter>("DrvUpgradePrinter");
  auto mediaSize = [&] {
    DWORD type = 0, needed = 0;
    return GetPrinterDataExW(printer_, u"PrinterDriverData\\JCTData", u"MediaSize", &type, nullptr, 0, &needed);
  };
  std::u16string name = queue_.name();
  DRIVER_UPGRADE_INFO_1 info{name.data(), nullptr};
  EXPECT_TRUE(upgrade(1, reinterpret_cast<LPBYTE>(&info)));
  EXPECT_NE(mediaSize(), DWORD(ERROR_MORE_DATA));
  DWORD one = 1;
  ASSERT_EQ(SetPrinterDataW(printer_, u"QuessaPrinter", REG_DWORD, reinterpret_cast<BYTE*>(&one), 4),
            DWORD(ERROR_SUCCESS));
  ClearLog();
  EXPECT_TRUE(upgrade(1, reinterpret_cast<LPBYTE>(&info)));
  EXPECT_EQ(mediaSize(), DWORD(ERROR_MORE_DATA));
  EXPECT_EQ(LogOf("real DrvUpgradePrinter").size(), 1u);
}

}  // namespace
