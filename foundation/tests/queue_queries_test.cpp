#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/queue_queries.h"
#include "foundation/user_printer_settings.h"
#include "platform/spooler_admin.h"
#include "test_queue.h"
#include "win32/windows.h"

namespace {

struct Queue {
  tovtest::TempRoot root;
  tovtest::TestQueue queue;
  HANDLE printer = nullptr;  // the queue's handle, owned by `queue`
  std::u16string driver;
  Queue() {
    EXPECT_TRUE(queue.Install(tovtest::QueueSetup()));
    printer = queue.printer();
    driver = queue.driver();
  }
  void Text(const char16_t* key, const char16_t* name, std::u16string value) {
    SetPrinterDataExW(printer, key, name, REG_SZ, reinterpret_cast<BYTE*>(value.data()), DWORD((value.size() + 1) * 2));
  }
  void Dword(const char16_t* name, DWORD value) {
    SetPrinterDataW(printer, name, REG_DWORD, reinterpret_cast<BYTE*>(&value), 4);
  }
};

DWORD U32(const std::vector<BYTE>& b, size_t at) {
  return DWORD(b[at]) | DWORD(b[at + 1]) << 8 | DWORD(b[at + 2]) << 16 | DWORD(b[at + 3]) << 24;
}

}  // namespace

TEST(QueueQueries, PrintProcessorKindsAndJobPaths) {
  Queue q;
  struct Case { const char16_t* processor; const char16_t* port; DWORD attributes; DWORD kind; DWORD path; };
  const Case cases[] = {
      {u"winprint", u"USB001", 0, 3, 1},         // no extension: a foreign processor
      {u"WinPrint.dll", u"USB001", 0, 2, 2},
      {u"tovproc.dll", u"USB001", 0, 1, 3},
      {u"myjxproc.dll", u"USB001", 0, 1, 3},     // the maker's initials in any case
      {u"tovproc.dll", u"file:", 0, 1, 1},
      {u"tovproc.dll", u"USB001", 0x1000, 1, 1},
      {u"tovproc.dll", u"USB001", 0x2, 1, 1},
      {u"averyveryverylongprocessorname.dll", u"USB001", 0, 3, 1},
  };
  for (const Case& c : cases) {
    std::vector<BYTE> block(22700, 0);
    ClassifyJobPrintProcessor(q.printer, {c.port, c.processor, c.attributes}, block.data(), block.size());
    std::string name(c.processor, c.processor + std::char_traits<char16_t>::length(c.processor));
    EXPECT_EQ(U32(block, 24), c.kind) << name;
    EXPECT_EQ(U32(block, 36), c.path) << name;
  }
  std::vector<BYTE> xps(22700, 0);
  xps[15092] = 1;
  ClassifyJobPrintProcessor(q.printer, {u"USB001", u"winprint", 0}, xps.data(), xps.size());
  EXPECT_EQ(U32(xps, 24), 1u);
  EXPECT_EQ(U32(xps, 36), 3u);

  std::u16string name = u"JXPrint2.dll";
  EXPECT_EQ(GetPrintProcessorKind(q.printer, name), 1u);
  EXPECT_EQ(name, u"TOVPROC.DLL");
  std::u16string queueOwn;
  EXPECT_NE(GetPrintProcessorKind(q.printer, queueOwn), 0u);

  EXPECT_TRUE(SetPdlTypePrinterData(q.printer, 3));
  DWORD type = 0, needed = 0, value = 0;
  GetPrinterDataW(q.printer, u"JXPDLType", &type, reinterpret_cast<BYTE*>(&value), 4, &needed);
  EXPECT_EQ(value, 3u);
}

TEST(QueueQueries, GreyAndDuplexLocks) {
  Queue q;
  EXPECT_EQ(GetPrintColorAsGrayState(q.printer), 0);
  q.Text(u"DMCDriverData\\Printing\\OptItems", u"PrintColorAsGray", u"true");
  EXPECT_EQ(GetPrintColorAsGrayState(q.printer), 1);
  q.Text(u"DMCLockData\\Printing", u"PrintColorAsGray", u"LOCK");
  EXPECT_EQ(GetPrintColorAsGrayState(q.printer), 2);
  q.Text(u"DMCDriverData\\Printing\\OptItems", u"PrintColorAsGray", u"FALSE");
  q.Dword(u"ManagedGrayscale", 100);  // off and locked does not force grey
  EXPECT_EQ(GetPrintColorAsGrayState(q.printer), 0);
  q.Dword(u"ManagedGrayscale", 101);
  EXPECT_EQ(GetPrintColorAsGrayState(q.printer), 2);
  q.Dword(u"ManagedGrayscale", 1);
  EXPECT_EQ(GetPrintColorAsGrayState(q.printer), 1);

  EXPECT_EQ(GetLockedDuplexSetting(q.printer), 0);
  q.Text(u"DMCDriverData\\Printing\\DevModeItems", u"Duplex", u"true");
  EXPECT_EQ(GetLockedDuplexSetting(q.printer), 0);  // not locked
  q.Text(u"DMCLockData\\Printing", u"Duplex", u"lock");
  EXPECT_EQ(GetLockedDuplexSetting(q.printer), 2);
  q.Text(u"DMCDriverData\\Printing\\DevModeItems", u"Duplex", u"False");
  EXPECT_EQ(GetLockedDuplexSetting(q.printer), 1);
  q.Text(u"DMCDriverData\\Printing\\DevModeItems", u"Duplex", u"Maybe");
  EXPECT_EQ(GetLockedDuplexSetting(q.printer), 0);
}

// A lock written into the user's own policy store asks for grey but does not lock it.
TEST(QueueQueries, UserPolicyStoreCannotLockGrey) {
  Queue q;
  std::u16string g = u"{2B3C4D5E-6F70-4182-93A4-B5C6D7E8F901}";
  SetPrinterDataExW(q.printer, kPresetRootKey, kRestrictedUserGuidValue, REG_SZ, reinterpret_cast<BYTE*>(g.data()),
                    DWORD((g.size() + 1) * 2));
  CurrentUserPrinterSettings store(q.printer);
  ASSERT_TRUE(store.WriteDword(u"ManagedGrayscale", 101));
  EXPECT_EQ(GetPrintColorAsGrayState(q.printer), 1);
}

TEST(QueueQueries, ToolboxRegistration) {
  Queue q;
  EXPECT_FALSE(IsToolboxRegistered(q.printer));
  HKEY k = nullptr;
  std::u16string key = u"SOFTWARE\\Morvane-Tessaly\\JXTV Printing System Config\\" + q.driver;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  std::u16string path = u"C:\\Toolbox\\tbx.exe";
  RegSetValueExW(k, u"ToolboxPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()), DWORD((path.size() + 1) * 2));
  RegCloseKey(k);
  EXPECT_TRUE(IsToolboxRegistered(q.printer));
}
