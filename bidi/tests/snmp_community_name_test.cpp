// Community-name resolution: priority, the 1-32 character rule, and the
// shared-IO publication.
#include <gtest/gtest.h>

#include <string>

#include "bidi/snmp_community_name.h"
#include "platform/identity.h"
#include "platform/spooler_admin.h"
#include "test_queue.h"
#include "win32/registry.h"
#include "win32/spooler.h"

namespace {

// Setup creates the queue under this name and the tests pass it to Resolve, so both must use this
// one constant; a queue by another name counts as unknown.
constexpr const char16_t* kQueue = u"Office";

class CommunityNames : public tovtest::QueueTest {
 protected:
  tovtest::QueueSetup Setup() const override {
    return tovtest::QueueSetup()
        .User(tovtest::kAdminUser)
        .Driver(u"TOV Test Driver")
        .Gpd(u"tov.gpd")
        .Queue(kQueue)
        .NotOpened();
  }
  // Stores the text with its terminating null, two bytes per code unit, so "glo" is written as (3
  // + 1) * 2 = 8 bytes. A failed ASSERT leaves only this helper; the calling test runs on.
  static void SetReg(HKEY root, const char16_t* path, const char16_t* name, const std::u16string& v) {
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()),
                             static_cast<DWORD>((v.size() + 1) * 2)),
              ERROR_SUCCESS);
    RegCloseKey(k);
  }
  // Writes the queue's own name through the spooler instead of the registry. The handle is opened
  // with PRINTER_ALL_ACCESS because setting printer data needs more than the default right to use
  // the printer.
  static void SetQueue(const std::u16string& v) {
    PRINTER_DEFAULTSW d{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE h = nullptr;
    ASSERT_TRUE(OpenPrinterW(kQueue, &h, &d));
    ASSERT_EQ(SetPrinterDataW(h, snmp_community::kValueName, REG_SZ,
                              reinterpret_cast<LPBYTE>(const_cast<char16_t*>(v.c_str())),
                              static_cast<DWORD>((v.size() + 1) * 2)),
              ERROR_SUCCESS);
    ClosePrinter(h);
  }
};

// One row gives the text for each of the three places. A null queue still leaves an empty string
// in the queue's data, because the loop stores one before it applies the row.
struct Case {
  const char* what;
  const char16_t* policy;  // null: not set
  const char16_t* queue;
  const char16_t* global;
  std::u16string expected;
};

TEST_F(CommunityNames, PriorityAndValidity) {
  const std::u16string n32(32, u'q');
  // One character beyond the longest valid name of 32. As the policy it is passed over for the
  // queue's name, and when the other places hold nothing valid either, the built-in "public"
  // remains.
  const std::u16string n33(33, u'p');
  const std::u16string n40(40, u'x');
  const Case cases[] = {
      {"nothing anywhere", nullptr, nullptr, nullptr, u"public"},
      {"policy first", u"pol", u"que", u"glo", u"pol"},
      {"policy of 33 skipped", n33.c_str(), u"que", u"glo", u"que"},
      {"empty policy absent", u"", u"que", u"glo", u"que"},
      {"queue of 32 valid", nullptr, n32.c_str(), u"glo", n32},
      {"queue too long for its buffer", nullptr, n40.c_str(), u"glo", u"glo"},
      {"machine-wide last", nullptr, nullptr, u"glo", u"glo"},
      {"all invalid", u"", n33.c_str(), n33.c_str(), u"public"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both registry trees go before each row so that a name from an earlier row cannot win. The
    // queue's value is overwritten with an empty string, which counts as absent: the first row
    // ends at "public".
    RegDeleteTreeW(HKEY_CURRENT_USER, snmp_community::kPolicyKey);
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, snmp_community::kGlobalKey);
    SetQueue(u"");
    if (c.policy) SetReg(HKEY_CURRENT_USER, snmp_community::kPolicyKey, snmp_community::kValueName, c.policy);
    if (c.queue) SetQueue(c.queue);
    if (c.global) SetReg(HKEY_LOCAL_MACHINE, snmp_community::kGlobalKey, snmp_community::kValueName, c.global);
    // Each row needs its own composite, since one that has resolved a name gives that name again
    // whatever the places hold later.
    SNMPCommunityNameComposite composite;
    EXPECT_EQ(composite.Resolve(kQueue), c.expected);
  }
}

TEST_F(CommunityNames, ResolvedNameIsKeptAndUnknownQueueFallsThrough) {
  SetReg(HKEY_LOCAL_MACHINE, snmp_community::kGlobalKey, snmp_community::kValueName, u"site");
  SNMPCommunityNameComposite composite;
  EXPECT_EQ(composite.Resolve(u"No Such Queue"), u"site");
  SetReg(HKEY_CURRENT_USER, snmp_community::kPolicyKey, snmp_community::kValueName, u"later");
  // The policy has the highest priority, yet this composite settled on "site" before "later" was
  // written and keeps it, even when asked for another queue. Only a new composite sees the policy.
  EXPECT_EQ(composite.Resolve(kQueue), u"site");
  SNMPCommunityNameComposite fresh;
  EXPECT_EQ(fresh.Resolve(kQueue), u"later");
}

TEST_F(CommunityNames, SavesReachTheirPlaces) {
  SNMPQueueCommunityName queue(kQueue);
  EXPECT_TRUE(queue.Save(u"qsaved"));
  // A second object reads the place again, so the comparison cannot pass on text that the saving
  // object merely holds in memory.
  EXPECT_EQ(SNMPQueueCommunityName(kQueue), u"qsaved");
  SNMPGlobalCommunityName global;
  EXPECT_TRUE(global.Save(u"gsaved"));
  EXPECT_EQ(SNMPGlobalCommunityName(), u"gsaved");
  SNMPADSCommunityName policy;
  EXPECT_TRUE(policy.Save(u"asaved"));
  EXPECT_EQ(SNMPADSCommunityName(), u"asaved");

  // With an empty second argument Commit reports success but writes nothing. The missing key
  // proves it, so this check has to run before the commit below that creates the key.
  SNMPCIOCommunityName noTool(u"secret", u"");
  EXPECT_TRUE(noTool.Commit());
  HKEY k = nullptr;
  EXPECT_NE(RegOpenKeyExW(HKEY_LOCAL_MACHINE, snmp_community::kSharedIoKey, 0, KEY_READ, &k), ERROR_SUCCESS);
  SNMPCIOCommunityName cio(u"secret", u"10.1.2.3");
  EXPECT_TRUE(cio.Commit());
  EXPECT_EQ(SNMPCIOCommunityName::Read(u"10.1.2.3"), u"secret");
  // Names are kept per address: the neighbouring address reads as an empty string, not as the name
  // saved for 10.1.2.3.
  EXPECT_EQ(SNMPCIOCommunityName::Read(u"10.1.2.4"), u"");
}

TEST_F(CommunityNames, RestrictedUserCannotWriteMachineNames) {
  // The user changes only after the fixture has built the queue as the admin user. The failed
  // saves must leave nothing behind, which is why Resolve still ends at "public".
  platform::SetCurrentUser({u"guest", u"TOVPC", u"S-1-5-21-1-2-3-1002", false});
  SNMPGlobalCommunityName global;
  EXPECT_FALSE(global.Save(u"g"));
  SNMPCIOCommunityName cio(u"secret", u"10.1.2.3");
  EXPECT_FALSE(cio.Commit());
  SNMPCommunityNameComposite composite;
  EXPECT_EQ(composite.Resolve(kQueue), u"public");
}

}  // namespace
