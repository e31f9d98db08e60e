#include "settings/secrets/secure_print_keys.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/identity.h"
#include "platform/spooler_admin.h"
#include "platform/store.h"
#include "platform/text.h"
#include "test_queue.h"
#include "win32/windows.h"

namespace secure_print_keys_test {

namespace {

class FixedIdentity : public ISecretStoreIdentity {
 public:
  bool GetUserName(std::u16string& name) override {
    name = u"ann";
    return true;
  }
  std::u16string GetUserDomainName() override { return u"corp"; }
};

struct Queue {
  HANDLE handle = nullptr;
  tovtest::TestQueue queue_;
  explicit Queue(const char16_t* name) {
    platform::DriverPackage package;
    package.name = u"Key Test Driver";
    EXPECT_TRUE(queue_.Install(tovtest::QueueSetup().Package(package).Queue(name)));
    handle = queue_.printer();
  }
  ~Queue() {
    queue_.Close();
    platform::store::CloseThreadConnection();
  }
  void SetText(const char16_t* key, const char16_t* name, const std::u16string& v) {
    ASSERT_EQ(SetPrinterDataExW(handle, key, name, REG_SZ, reinterpret_cast<LPBYTE>(const_cast<char16_t*>(v.c_str())),
                                DWORD((v.size() + 1) * 2)),
              DWORD(ERROR_SUCCESS));
  }
  void SetDword(const char16_t* name, DWORD v) {
    ASSERT_EQ(SetPrinterDataW(handle, name, REG_DWORD, reinterpret_cast<LPBYTE>(&v), 4), DWORD(ERROR_SUCCESS));
  }
};

}  // namespace

TEST(JXSecureKeyProvider, ParsesDescriptorsAndKeepsItsRulesOnFailure) {
  struct Case {
    const char16_t* text;
    bool ok;
    const char16_t* cls;
    DWORD min, max;
  } cases[] = {
      {u"x={numeric,6,8}", true, u"numeric", 6, 8},
      {u"os_GwgcxtfaGvetlrgt_q2={unicode,4,32}", true, u"unicode", 4, 32},
      {u"jx_EmbeddedPin_v1={numeric,4,12}", true, u"numeric", 4, 12},
      {u"x={numeric,6}", false, u"", 4, 32},
      {u"x=numeric,6,8}", false, u"", 4, 32},
      {u"x={numeric,6,8", false, u"", 4, 32},
      {u"x={numeric,6,8,9}", false, u"", 4, 32},
      {u"x={numeric,a,8}", false, u"", 4, 32},
      {u"x={numeric,9,8}", false, u"", 4, 32},
      {u"", false, u"", 4, 32},
  };
  for (const Case& c : cases) {
    JXSecureKeyProvider p(kSecureKeyPin, u"");
    EXPECT_EQ(p.ParseDescriptor(c.text), c.ok) << platform::ToUtf8(c.text);
    EXPECT_EQ(p.character_class(), c.cls);
    EXPECT_EQ(p.GetMinLength(), c.min);
    EXPECT_EQ(p.GetMaxLength(), c.max);
  }
}

TEST(JXSecureKeyProvider, ValidatesKeysByKindAndLimits) {
  JXSecureKeyProvider pin(kSecureKeyPin, u"");
  ASSERT_TRUE(pin.ParseDescriptor(kPinProviderDescriptor));
  JXSecureKeyProvider pw(kSecureKeyPassword, u"");
  ASSERT_TRUE(pw.ParseDescriptor(kPasswordProviderDescriptor));
  JXSecureKeyProvider odd(7, u"");
  struct Case {
    ISecureKeyProvider* p;
    std::u16string key;
    bool valid;
  } cases[] = {
      {&pin, u"1234", true},          {&pin, u"123", false},      {&pin, u"123456789012", true},
      {&pin, u"1234567890123", false}, {&pin, u"12a4", false},    {&pin, u"\u0661\u0662\u0663\u0664", false},
      {&pw, u"abc", false},            {&pw, u"p\u00e4ss w", true}, {&pw, std::u16string(33, u'x'), false},
      {&odd, u"1234", false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.p->IsValidKey(c.key), c.valid) << platform::ToUtf8(c.key);

  EXPECT_TRUE(pin.KeyMatches(u"4711", u"4711"));
  EXPECT_FALSE(pin.KeyMatches(u"4711", u"4712"));
  EXPECT_FALSE(pin.KeyMatches(u"471", u"471")) << "a candidate must also be valid";

  std::u16string text;
  EXPECT_EQ(pin.GetCharacterClassName(text), 7209u);
  EXPECT_EQ(text, u"Numbers");
  EXPECT_EQ(pw.GetCharacterClassName(text), 7208u);
  EXPECT_EQ(text, u"Characters");
  EXPECT_EQ(pin.GetDisplayName(text), 7192u);
  EXPECT_EQ(text, u"Encrypt Job (with password)");

  JXSecureKeyProvider fresh(kSecureKeyPassword, u"");
  EXPECT_EQ(fresh.RaiseMinLength(0, 3), 0);
  EXPECT_EQ(fresh.RaiseMinLength(1, 8), 0);
  EXPECT_EQ(fresh.GetMinLength(), 4u);
  EXPECT_EQ(fresh.RaiseMinLength(0, 8), 1);
  EXPECT_EQ(fresh.GetMinLength(), 8u);
  EXPECT_FALSE(fresh.IsValidKey(u"seven77"));
}

TEST(JXSecureKeyProvider, StoredKeyIsLoadedOnlyWhenItPassesTheRules) {
  tovtest::TempRoot root;
  ASSERT_TRUE(tovtest::InstallPackageMachineSettings());
  FixedIdentity ann;
  JXSecureKeyProvider pin(kSecureKeyPin, u"TOVUI.DLL", ann);
  ASSERT_TRUE(pin.ParseDescriptor(kPinProviderDescriptor));
  std::u16string key = u"x";
  EXPECT_FALSE(pin.LoadStoredKey(key));
  EXPECT_FALSE(pin.StoreKey(u""));
  ASSERT_TRUE(pin.StoreKey(u"90210"));
  ASSERT_TRUE(pin.LoadStoredKey(key));
  EXPECT_EQ(key, u"90210");
  pin.RaiseMinLength(0, 6);
  EXPECT_FALSE(pin.LoadStoredKey(key));
  EXPECT_TRUE(key.empty());
  EXPECT_TRUE(pin.DeleteStoredKey());
  EXPECT_FALSE(pin.DeleteStoredKey());
  platform::store::CloseThreadConnection();
}

TEST(SecureKeyProviderFactory, CreatesOneProviderPerRecognisedKind) {
  struct Case {
    std::vector<std::u16string> texts;
    DWORD result;
    size_t entries;
  } cases[] = {
      {{kPasswordProviderDescriptor, kPinProviderDescriptor}, 1, 2},
      {{u"vendor_Other={unicode,1,2}", kPinProviderDescriptor}, 1, 1},
      {{kPinProviderDescriptor, u"jx_EmbeddedPin_v1={numeric,4}"}, 0, 1},
      {{kPinProviderDescriptor, u"jx_EmbeddedPin_v1={numeric,6,8}"}, 1, 1},
      {{}, 0, 0},
  };
  for (const Case& c : cases) {
    SecureKeyProviderFactory f;
    EXPECT_EQ(f.CreateKeyProviders(c.texts), c.result);
    EXPECT_EQ(f.size(), c.entries);
  }
  SecureKeyProviderFactory f;
  f.CreateKeyProviders({kPinProviderDescriptor, u"jx_EmbeddedPin_v1={numeric,6,8}"});
  ASSERT_NE(f.Provider(kSecureKeyPin), nullptr);
  EXPECT_EQ(f.Provider(kSecureKeyPin)->GetMinLength(), 4u) << "the first provider of a kind stays";
  EXPECT_EQ(f.Provider(kSecureKeyPassword), nullptr);
}

TEST(SecurePrintQueue, ProviderKindFromTheQueuesAnnouncement) {
  tovtest::TempRoot root;
  Queue q(u"Secure");
  int kind = 42;
  EXPECT_EQ(GetSecurePrintKeyProviderKind(q.handle, kind), 0) << "no announcement";
  EXPECT_EQ(GetSecurePrintKeyProviderKind(nullptr, kind), 0);

  struct Case {
    std::u16string text;
    int kind;
  } cases[] = {
      {u"JX_EMBEDDEDPIN_V1={NUMERIC,4,12}", 1},
      {kPasswordProviderDescriptor, 0},
      {u"jx_EmbeddedPin_v1={numeric,4,13}", -1},
  };
  for (const Case& c : cases) {
    q.SetText(u"PrinterDriverData\\JCTData", u"SecurePrintKeyProviders", c.text);
    kind = 42;
    EXPECT_EQ(GetSecurePrintKeyProviderKind(q.handle, kind), 1);
    EXPECT_EQ(kind, c.kind) << platform::ToUtf8(c.text);
  }
  q.SetText(u"PrinterDriverData\\JCTData", u"SecurePrintKeyProviders", u"");
  kind = 42;
  EXPECT_EQ(GetSecurePrintKeyProviderKind(q.handle, kind), 1);
  EXPECT_EQ(kind, 42);

  // A print-contract queue announces in the bidi cache instead.
  SecurePrintQueueSources pc = DefaultSecurePrintQueueSources();
  pc.printContractLevel = [](HANDLE) { return 2; };
  EXPECT_EQ(GetSecurePrintKeyProviderKind(q.handle, kind, pc), 0);
  q.SetText(u"PrinterDriverData\\BidiCache", u"SecurePrintKeyProviders", kPinProviderDescriptor);
  EXPECT_EQ(GetSecurePrintKeyProviderKind(q.handle, kind, pc), 1);
  EXPECT_EQ(kind, 1);

  q.SetDword(u"DisableSecurePrinting", 1);
  EXPECT_EQ(GetSecurePrintKeyProviderKind(q.handle, kind, pc), 0);
  q.SetDword(u"DisableSecurePrinting", 0);
  EXPECT_EQ(GetSecurePrintKeyProviderKind(q.handle, kind, pc), 1);
}

TEST(SecurePrintQueue, MinimumPasswordLengthFromPolicyThenPreconfiguration) {
  tovtest::TempRoot root;
  Queue q(u"Secure");
  EXPECT_EQ(GetMinSecurePrintPasswordLength(q.handle), 0u);
  q.SetText(u"DMCDriverData\\Printing\\OptItems", u"SEPPwdMinLength", u"8");
  EXPECT_EQ(GetMinSecurePrintPasswordLength(q.handle), 8u);
  SecurePrintQueueSources policy = DefaultSecurePrintQueueSources();
  policy.managedMinPasswordLength = [](HANDLE, DWORD& n) {
    n = 10;
    return true;
  };
  EXPECT_EQ(GetMinSecurePrintPasswordLength(q.handle, policy), 10u);
}

}  // namespace secure_print_keys_test
