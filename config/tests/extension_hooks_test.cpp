// The extension modules' hooks around the forwarded calls: their order,
// the depth guards, cancellation, and the merge of the event filter.
#include <cstddef>

#include "config_test_support.h"
#include "device_sheet_record.h"
#include "extension_hooks.h"
#include "foundation/kaly_print_driver.h"
#include "win32/registry.h"

namespace {

using cfgtest::ConfigTest;

std::vector<std::string> Names(const std::vector<std::string>& lines) {
  // "<module> <export> ..." -> "<module> <export>"
  std::vector<std::string> out;
  for (auto& l : lines) {
    size_t first = l.find(' ');
    size_t second = l.find(' ', first + 1);
    out.push_back(l.substr(0, second));
  }
  return out;
}

class HookTest : public ConfigTest {
 protected:
  int Event(int esc, ULONG cbOut = 0, PVOID out = nullptr) {
    auto fn = Export<PFN_DrvDocumentEvent>("DrvDocumentEvent");
    return fn(printer_, nullptr, esc, 0, nullptr, cbOut, out);
  }
};

TEST_F(HookTest, DocumentEventHooksRunInListOrderBeforeTheRealCall) {
  EXPECT_EQ(Event(DOCUMENTEVENT_STARTDOC), DOCUMENTEVENT_SUCCESS);
  EXPECT_EQ(Names(Log()), (std::vector<std::string>{"cfgexta JXDrvDocumentEvent", "cfgextb JXDrvDocumentEvent",
                                                    "real DrvDocumentEvent"}));
  // Events that are not hooked, and CREATEDCPOST outside the spooler, go
  // straight to the real module.
  for (int esc : {DOCUMENTEVENT_STARTPAGE, DOCUMENTEVENT_CREATEDCPOST, DOCUMENTEVENT_DELETEDC}) {
    SCOPED_TRACE(esc);
    ClearLog();
    Event(esc);
    EXPECT_EQ(Names(Log()), std::vector<std::string>{"real DrvDocumentEvent"});
  }
}

TEST_F(HookTest, ACancellingHookSkipsTheRealCall) {
  struct Row {
    std::string a, b;  // the two hooks' answers
    int esc;
    int answer;
    bool realCalled;
  };
  const Row rows[] = {
      {"-2", "", DOCUMENTEVENT_STARTDOC, -1, false},
      // A later hook's 0 does not undo an earlier cancellation.
      {"-2", "0", DOCUMENTEVENT_STARTDOC, -1, false},
      {"0", "-2", DOCUMENTEVENT_ENDPAGE, -1, false},
      // The DC's creation goes on whatever the hooks say.
      {"-2", "", DOCUMENTEVENT_CREATEDCPRE, 1, false},
      // A throwing hook is passed over.
      {"throw", "", DOCUMENTEVENT_ENDDOC, 1, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.a + "/" + r.b + " event " + std::to_string(r.esc));
    cfgtest::Switches s;
    if (!r.a.empty()) s.Set("CFGTEST_cfgexta_JXDrvDocumentEvent", r.a);
    if (!r.b.empty()) s.Set("CFGTEST_cfgextb_JXDrvDocumentEvent", r.b);
    ClearLog();
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(Event(r.esc), r.answer);
    EXPECT_EQ(LogOf("cfgextb ").size(), 1u);  // the walk always reaches the end
    EXPECT_EQ(LogOf("real ").size(), r.realCalled ? 1u : 0u);
    if (r.answer == -1) {
      EXPECT_EQ(GetLastError(), DWORD(ERROR_CANCELLED));
    }
  }
}

TEST_F(HookTest, NestedCallsRunNoHooks) {
  cfgtest::Switches s;
  s.Set("CFGTEST_cfgexta_JXDrvDocumentEvent", "nest");
  Event(DOCUMENTEVENT_STARTDOC);
  EXPECT_EQ(Names(Log()), (std::vector<std::string>{"cfgexta JXDrvDocumentEvent", "real DrvDocumentEvent",
                                                    "cfgextb JXDrvDocumentEvent", "real DrvDocumentEvent"}));

  // A document-sheet hook that opens the preferences of the same queue.
  s.Set("CFGTEST_cfgexta_JXDrvDocumentPropertySheets", "nest");
  ClearLog();
  std::vector<BYTE> in(sizeof(DEVMODEW)), out(sizeof(DEVMODEW));
  std::u16string name = queue_.name();
  DOCUMENTPROPERTYHEADER header{};
  header.cbSize = sizeof header;
  header.hPrinter = printer_;
  header.pszPrinterName = name.data();
  header.pdmIn = reinterpret_cast<PDEVMODEW>(in.data());
  header.pdmOut = reinterpret_cast<PDEVMODEW>(out.data());
  header.fMode = DM_IN_BUFFER | DM_OUT_BUFFER | DM_PROMPT;
  auto sheets = Export<PFN_DrvDocumentPropertySheets>("DrvDocumentPropertySheets");
  EXPECT_EQ(sheets(nullptr, reinterpret_cast<LPARAM>(&header)), 1);
  EXPECT_EQ(Names(Log()), (std::vector<std::string>{"cfgexta JXDrvDocumentPropertySheets",
                                                    "real DrvDocumentPropertySheets",
                                                    "cfgextb JXDrvDocumentPropertySheets",
                                                    "real DrvDocumentPropertySheets"}));
  // Without DM_PROMPT the call is not a prompt: no hooks.
  header.fMode = DM_IN_BUFFER | DM_OUT_BUFFER;
  ClearLog();
  sheets(nullptr, reinterpret_cast<LPARAM>(&header));
  EXPECT_EQ(Names(Log()), std::vector<std::string>{"real DrvDocumentPropertySheets"});
}

TEST_F(HookTest, DeviceSheetHooksAndTheRecordKeptForTheSheetsLife) {
  std::u16string name = queue_.name();
  DEVICEPROPERTYHEADER header{};
  header.cbSize = sizeof header;
  header.hPrinter = printer_;
  header.pszPrinterName = name.data();
  PROPSHEETUI_INFO info{};
  info.cbSize = sizeof info;
  info.Reason = PROPSHEETUI_REASON_INIT;
  info.lParamInit = reinterpret_cast<LPARAM>(&header);
  auto sheets = Export<PFN_DrvDevicePropertySheets>("DrvDevicePropertySheets");
  EXPECT_EQ(sheets(&info, reinterpret_cast<LPARAM>(&header)), 1);
  // cfgextb has only the older name of the pre hook.
  EXPECT_EQ(Names(Log()), (std::vector<std::string>{"cfgexta JXDrvDevicePropertySheetsPre",
                                                    "cfgextb JXDrvDevicePropertySheets", "real DrvDevicePropertySheets",
                                                    "cfgexta JXDrvDevicePropertySheetsPost",
                                                    "cfgextb JXDrvDevicePropertySheetsPost"}));
  // The record is kept under this thread's name, as a number.
  cfg::SetModuleInstance(module_);
  std::u16string value = cfg::SheetRecordValueName();
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\Morvane-Tessaly\\JX Print Settings", 0, KEY_ALL_ACCESS, &key),
            ERROR_SUCCESS);
  DWORD type = 0, id = 0, size = sizeof id;
  ASSERT_EQ(RegQueryValueExW(key, value.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&id), &size), ERROR_SUCCESS);
  EXPECT_EQ(type, DWORD(REG_DWORD));
  EXPECT_GT(id, 0u);

  // At the end only the post hooks run, and the kept value is gone.
  info.Reason = PROPSHEETUI_REASON_DESTROY;
  ClearLog();
  sheets(&info, 0);
  EXPECT_EQ(Names(Log()), (std::vector<std::string>{"real DrvDevicePropertySheets",
                                                    "cfgexta JXDrvDevicePropertySheetsPost",
                                                    "cfgextb JXDrvDevicePropertySheetsPost"}));
  EXPECT_EQ(RegQueryValueExW(key, value.c_str(), nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);

  // A value someone else wrote names no record: it is ignored and removed,
  // and the sheet's own header finds the record.
  for (DWORD forged : {DWORD(0xDEADBEEF), DWORD(id + 1000)}) {
    SCOPED_TRACE(forged);
    ASSERT_EQ(RegSetValueExW(key, value.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&forged), 4),
              ERROR_SUCCESS);
    EXPECT_EQ(cfg::TakeDeviceSheetRecord(), nullptr);
    ASSERT_EQ(RegSetValueExW(key, value.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&forged), 4),
              ERROR_SUCCESS);
    ClearLog();
    EXPECT_EQ(sheets(&info, 0), 1);
    EXPECT_EQ(LogOf("real ").size(), 1u);
    EXPECT_EQ(RegQueryValueExW(key, value.c_str(), nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
  }
  RegCloseKey(key);
}

TEST_F(HookTest, JobAttributeHooksGetTheRealResult) {
  cfgtest::Switches s;
  s.Set("CFGTEST_REAL_DrvQueryJobAttributes", "0");
  auto fn = Export<PFN_DrvQueryJobAttributes>("DrvQueryJobAttributes");
  BYTE info[64] = {};
  EXPECT_EQ(fn(printer_, nullptr, 3, info), FALSE);
  auto lines = Log();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].rfind("real DrvQueryJobAttributes", 0), 0u);
  const std::string args = " " + cfgtest::Ptr(printer_) + " " + cfgtest::Ptr(nullptr) + " 3 " + cfgtest::Ptr(info) + " 0";
  EXPECT_EQ(lines[1], "cfgexta JXDrvSetJobAttrInfo" + args);
  EXPECT_EQ(lines[2], "cfgextb JXDrvSetJobAttrInfo" + args);
}

TEST_F(HookTest, AnEmptyEntryEndsTheExtensionList) {
  KalyPrintDriver driver(printer_);
  const char16_t list[] = u"cfgexta.dll\0\0cfgextb.dll\0";
  HMODULE module = nullptr;
  EXPECT_EQ(LoadNextExtensionDll(list, &module, driver), nullptr);
  EXPECT_NE(module, nullptr);
  // A name with a folder is not loaded.
  const char16_t pathed[] = u"..\\cfgexta.dll\0cfgextb.dll\0";
  const char16_t* next = LoadNextExtensionDll(pathed, &module, driver);
  EXPECT_EQ(module, nullptr);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(std::u16string(next), u"cfgextb.dll");
}

// ---- the event filter ----

struct FilterRow {
  const char* what;
  int real;                       // the real module's answer
  UINT room;                      // cElementsAllocated
  UINT needed, returned;          // as the real module left them
  std::vector<DWORD> list;        // the real module's list
  int answer;
  UINT wantNeeded, wantReturned;
  std::vector<DWORD> wantList;
};

constexpr UINT kUnset = 0xFFFFFFFF;

TEST(EventFilterMerge, AddsTheOwnEvents) {
  const std::vector<DWORD> own = {13, 5, 7, 1, 2, 8};
  const FilterRow rows[] = {
      {"list with room", 1, 16, kUnset, 2, {5, 8}, 1, kUnset, 6, {5, 8, 13, 7, 1, 2}},
      {"list without room", 1, 4, kUnset, 2, {5, 8}, 1, 6, kUnset, {5, 8}},
      {"list with all own events", 1, 8, kUnset, 6, {8, 2, 1, 7, 5, 13}, 1, kUnset, 6, {8, 2, 1, 7, 5, 13}},
      {"no list, room", 1, 6, kUnset, kUnset, {}, 1, kUnset, 6, own},
      {"no list, no room", 1, 5, kUnset, kUnset, {}, 1, 6, kUnset, {}},
      {"real needs more room", 1, 4, 9, kUnset, {}, 1, 15, kUnset, {}},
      {"unsupported, room", 0, 16, kUnset, kUnset, {}, 1, kUnset, 6, own},
      {"unsupported, no room", 0, 4, kUnset, kUnset, {}, 1, 6, kUnset, {}},
      {"failure", -1, 16, kUnset, kUnset, {}, -1, kUnset, kUnset, {}},
  };
  for (const FilterRow& r : rows) {
    SCOPED_TRACE(r.what);
    std::vector<BYTE> buf(offsetof(DOCEVENT_FILTER, aDocEventCall) + 4 * std::max<UINT>(r.room, 1), 0);
    auto* f = reinterpret_cast<DOCEVENT_FILTER*>(buf.data());
    f->cbSize = static_cast<UINT>(buf.size());
    f->cElementsAllocated = r.room;
    f->cElementsNeeded = r.needed;
    f->cElementsReturned = r.returned;
    std::copy(r.list.begin(), r.list.end(), f->aDocEventCall);
    EXPECT_EQ(cfg::MergeEventFilter(r.real, static_cast<ULONG>(buf.size()), f), r.answer);
    EXPECT_EQ(f->cElementsNeeded, r.wantNeeded);
    EXPECT_EQ(f->cElementsReturned, r.wantReturned);
    std::vector<DWORD> got(f->aDocEventCall, f->aDocEventCall + (r.wantList.size()));
    EXPECT_EQ(got, r.wantList);
  }
  // A cancelling real module: success, and the last error says cancelled.
  DOCEVENT_FILTER f{sizeof f, 1, kUnset, kUnset, {0}};
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(cfg::MergeEventFilter(-2, sizeof f, &f), 1);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_CANCELLED));
  // No output: the real answer as it is.
  EXPECT_EQ(cfg::MergeEventFilter(0, 0, nullptr), 0);
}

TEST_F(HookTest, QueryFilterThroughTheExport) {
  cfgtest::Switches s;
  s.Set("CFGTEST_FILTER", "5,8");
  std::vector<BYTE> buf(offsetof(DOCEVENT_FILTER, aDocEventCall) + 4 * 16, 0);
  auto* f = reinterpret_cast<DOCEVENT_FILTER*>(buf.data());
  f->cbSize = static_cast<UINT>(buf.size());
  f->cElementsAllocated = 16;
  f->cElementsNeeded = kUnset;
  f->cElementsReturned = kUnset;
  EXPECT_EQ(Event(DOCUMENTEVENT_QUERYFILTER, static_cast<ULONG>(buf.size()), f), 1);
  EXPECT_EQ(f->cElementsReturned, 6u);
  EXPECT_EQ(std::vector<DWORD>(f->aDocEventCall, f->aDocEventCall + 6), (std::vector<DWORD>{5, 8, 13, 7, 1, 2}));
  EXPECT_TRUE(LogOf("cfgexta ").empty());  // the filter query is not hooked
}

}  // namespace
