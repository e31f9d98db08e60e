// The name of a queue on a USB port: model, product word and language of
// its driver, unique among the machine's queues.
#include <gtest/gtest.h>

#include <string>

#include "foundation/queue_name_proposal.h"
#include "platform/spooler_admin.h"
#include "test_queue.h"
#include "win32/spooler.h"

namespace {

// The first call passes no buffer and only reports the size needed. The name points into `buffer`,
// so it is returned as a string of its own before the buffer is destroyed.
std::u16string NameOf(HANDLE printer) {
  DWORD needed = 0;
  GetPrinterW(printer, 4, nullptr, 0, &needed);
  std::vector<BYTE> buffer(needed);
  if (!needed || !GetPrinterW(printer, 4, buffer.data(), needed, &needed)) return u"";
  return reinterpret_cast<PRINTER_INFO_4W*>(buffer.data())->pPrinterName;
}

// A language at the end of the driver name wins over JXPDLType: with type 3 "JX Office 5 XPS"
// gives XPS, but "JX Office 5" gives PS. The ending counts only as a separate word, so "JX
// OfficePS" stays whole and type 1 adds PCL 5.
TEST(QueueNameProposal, TheDriversModelTheProductWordAndTheLanguage) {
  struct {
    const char16_t* driver;
    DWORD pdl;  // JXPDLType of the queue, 0: none
    const char16_t* model;
    const char16_t* language;
    const char16_t* composed;
  } cases[] = {
      {u"JX Office 5 PCL 6", 0, u"JX Office 5", u"PCL 6", u"JX Office 5 ZOR PCL 6"},
      {u"JX Office 5 XPS", 3, u"JX Office 5", u"XPS", u"JX Office 5 ZOR XPS"},
      {u"JX Office 5", 3, u"JX Office 5", u"PS", u"JX Office 5 ZOR PS"},
      {u"JX Office 5", 0, u"JX Office 5", u"", u"JX Office 5 ZOR"},
      {u"JX OfficePS", 1, u"JX OfficePS", u"PCL 5", u"JX OfficePS ZOR PCL 5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.driver, c.driver + std::char_traits<char16_t>::length(c.driver)));
    // A new root for each row, because every row installs a queue with the same name, Office.
    tovtest::TempRoot root;
    platform::DriverPackage package;
    package.name = c.driver;
    tovtest::TestQueue queue;
    ASSERT_TRUE(queue.Install(tovtest::QueueSetup().Package(package).Queue(u"Office").Port(u"LPT1:")));
    if (c.pdl)
      SetPrinterDataW(queue.printer(), const_cast<LPWSTR>(u"JXPDLType"), REG_DWORD,
                      reinterpret_cast<LPBYTE>(const_cast<DWORD*>(&c.pdl)), 4);
    QueueNameProposal proposal(u"Office");
    EXPECT_EQ(proposal.proposedName(), u"");
    EXPECT_EQ(proposal.modelPart(), c.model);
    EXPECT_EQ(proposal.productWord(), u"");
    EXPECT_EQ(proposal.languagePart(), c.language);
    EXPECT_EQ(proposal.Compose(), c.composed);
  }
  QueueNameProposal none(u"No Such Queue");
  // A queue that cannot be found gives an empty proposal, and Apply refuses to rename.
  EXPECT_EQ(none.Compose(), u"");
  EXPECT_FALSE(none.Apply(u"Anything"));
}

TEST(QueueNameProposal, TheNewNameIsMadeUniqueAmongTheQueues) {
  tovtest::TempRoot root;
  platform::DriverPackage package;
  package.name = u"JX Office 5 PCL 6";
  tovtest::TestQueue taken, usb;
  ASSERT_TRUE(taken.Install(tovtest::QueueSetup().Package(package).Queue(u"JX Office 5 ZOR PCL 6").Port(u"LPT1:")));
  // Both queues use the same driver, which the first Install has already added, hence
  // AlreadyInstalled.
  ASSERT_TRUE(usb.Install(tovtest::QueueSetup().Package(package).AlreadyInstalled().Queue(u"Office").Port(u"LPT1:")));
  {
    QueueNameProposal proposal(usb.printer(), u"Office");
    // Compose gives "JX Office 5 ZOR PCL 6", which the other queue already holds, so Apply adds "
    // (2)".
    ASSERT_TRUE(proposal.Apply(proposal.Compose()));
  }
  EXPECT_EQ(NameOf(usb.printer()), u"JX Office 5 ZOR PCL 6 (2)");
  EXPECT_EQ(NameOf(taken.printer()), u"JX Office 5 ZOR PCL 6");
  // Already so named: nothing changes.
  {
    QueueNameProposal again(usb.printer(), u"JX Office 5 ZOR PCL 6 (2)");
    // Compose gives the name without a number again. Apply has to recognise that the queue's
    // present name already comes from it, or each further run would raise the number.
    EXPECT_TRUE(again.Apply(again.Compose()));
  }
  EXPECT_EQ(NameOf(usb.printer()), u"JX Office 5 ZOR PCL 6 (2)");
}

}  // namespace
