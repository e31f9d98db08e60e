#include "settings/secrets/protected_secret_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/identity.h"
#include "platform/store.h"
#include "platform/text.h"
#include "test_root.h"
#include "win32/windows.h"

namespace {

class FixedIdentity : public ISecretStoreIdentity {
 public:
  FixedIdentity(std::u16string user, std::u16string domain) : user_(std::move(user)), domain_(std::move(domain)) {}
  bool GetUserName(std::u16string& name) override {
    name = user_;
    return !user_.empty();
  }
  std::u16string GetUserDomainName() override { return domain_; }

 private:
  std::u16string user_, domain_;
};

void BecomeUser(const char16_t* name, const char16_t* sid) {
  platform::UserIdentity u;
  u.name = name;
  u.domain = u"corp";
  u.sid = sid;
  platform::SetCurrentUser(u);
}

void WriteCredential(const std::u16string& target, const std::u16string& userName, const std::vector<BYTE>& blob) {
  CREDENTIALW c{};
  c.Type = CRED_TYPE_GENERIC;
  c.TargetName = const_cast<LPWSTR>(target.c_str());
  c.UserName = const_cast<LPWSTR>(userName.c_str());
  c.CredentialBlobSize = DWORD(blob.size());
  c.CredentialBlob = const_cast<BYTE*>(blob.data());
  c.Persist = CRED_PERSIST_LOCAL_MACHINE;
  ASSERT_TRUE(CredWriteW(&c, 0));
}

void SetEntropySetting(const char16_t* value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSecretEntropyKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  std::u16string v = value;
  ASSERT_EQ(RegSetValueExW(key, kSecretEntropyValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()),
                           DWORD((v.size() + 1) * 2)),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

}  // namespace

TEST(JXCrypt, MachineScopeBase64RoundTripsAcrossUsers) {
  tovtest::TempRoot root;
  BecomeUser(u"ann", u"S-1-5-21-7-1001");
  const std::u16string pin = u"482916";
  JXCryptEncrypt enc(1);
  ASSERT_EQ(enc.EncryptToBase64(reinterpret_cast<const BYTE*>(pin.data()), DWORD(pin.size() * 2)), 1);
  std::u16string text(reinterpret_cast<const char16_t*>(enc.output()), enc.output_size() / 2);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.find_first_not_of(u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
            std::u16string::npos)
      << "Base64 only, no line breaks";
  EXPECT_EQ(text.size() % 4, 0u);

  // The spooler side runs as another account and opens it.
  BecomeUser(u"spool", u"S-1-5-18");
  DWORD size = 0;
  ASSERT_TRUE(CryptStringToBinaryW(text.c_str(), DWORD(text.size()), CRYPT_STRING_BASE64, nullptr, &size, nullptr,
                                   nullptr));
  std::vector<BYTE> blob(size);
  ASSERT_TRUE(CryptStringToBinaryW(text.c_str(), DWORD(text.size()), CRYPT_STRING_BASE64, blob.data(), &size,
                                   nullptr, nullptr));
  JXCryptDecrypt dec;
  ASSERT_EQ(dec.Decrypt(blob.data(), size), 1);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(dec.output()), dec.output_size() / 2), pin);
}

TEST(JXCrypt, UserScopeOutputsCopyRulesAndFailuresKeepThePreviousOutput) {
  tovtest::TempRoot root;
  BecomeUser(u"ann", u"S-1-5-21-7-1001");
  const BYTE data[] = {1, 2, 3, 4, 5};
  JXCryptEncrypt enc(0);
  EXPECT_EQ(enc.Encrypt(nullptr, 5), 0);
  EXPECT_EQ(enc.Encrypt(data, 0), 0);
  EXPECT_EQ(enc.output(), nullptr);
  ASSERT_EQ(enc.Encrypt(data, sizeof data), 1);
  std::vector<BYTE> first(enc.output(), enc.output() + enc.output_size());
  EXPECT_EQ(enc.Encrypt(nullptr, 0), 0);
  EXPECT_EQ(std::vector<BYTE>(enc.output(), enc.output() + enc.output_size()), first);

  std::vector<BYTE> out(first.size() + 1, 0xEE);
  EXPECT_EQ(enc.CopyOutput(nullptr, 1000), 0);
  EXPECT_EQ(enc.CopyOutput(out.data(), DWORD(first.size() - 1)), 0);
  EXPECT_EQ(out[0], 0xEE);
  ASSERT_EQ(enc.CopyOutput(out.data(), DWORD(out.size())), 1);
  EXPECT_TRUE(std::equal(first.begin(), first.end(), out.begin()));
  EXPECT_EQ(out.back(), 0xEE) << "no terminator is added";

  JXCryptDecrypt mine;
  ASSERT_EQ(mine.Decrypt(first.data(), DWORD(first.size())), 1);
  EXPECT_EQ(std::vector<BYTE>(mine.output(), mine.output() + mine.output_size()),
            std::vector<BYTE>(data, data + sizeof data));
  BecomeUser(u"bob", u"S-1-5-21-7-1002");
  JXCryptDecrypt other;
  EXPECT_EQ(other.Decrypt(first.data(), DWORD(first.size())), 0);
  EXPECT_EQ(other.output(), nullptr);
}

TEST(JXCrypt, EntropyComesFromTheMachineSettingWhenItIsWellFormed) {
  tovtest::TempRoot root;
  EXPECT_EQ(SecretProtectionEntropy(), "jxsp");
  const BYTE data[] = {9, 8, 7};
  JXCryptEncrypt before(1);
  ASSERT_EQ(before.Encrypt(data, sizeof data), 1);

  for (const char16_t* ignored : {u"ABCD", u"abc", u"abcde", u"ab1d", u""}) {
    SetEntropySetting(ignored);
    EXPECT_EQ(SecretProtectionEntropy(), "jxsp") << platform::ToUtf8(ignored);
  }
  SetEntropySetting(u"qrst");
  EXPECT_EQ(SecretProtectionEntropy(), "qrst");
  // What was protected with the old entropy no longer opens.
  JXCryptDecrypt dec;
  EXPECT_EQ(dec.Decrypt(before.output(), before.output_size()), 0);
  JXCryptEncrypt after(1);
  ASSERT_EQ(after.Encrypt(data, sizeof data), 1);
  ASSERT_EQ(dec.Decrypt(after.output(), after.output_size()), 1);
}

TEST(DefaultStoreManager, CredentialNamesWithAndWithoutDomain) {
  struct Case {
    const char16_t *user, *domain, *target, *userName;
  } cases[] = {
      {u"ann", u"corp", u"CORP_ANN_JXSP", u"corp\\ann"},
      {u"Bob", u"", u"BOB_JXSP", u"Bob"},
  };
  for (const Case& c : cases) {
    FixedIdentity id(c.user, c.domain);
    std::u16string target, userName;
    ASSERT_TRUE(BuildCredentialNames(id, target, userName));
    EXPECT_EQ(target, c.target);
    EXPECT_EQ(userName, c.userName);
  }
  FixedIdentity nobody(u"", u"corp");
  std::u16string t, u;
  EXPECT_FALSE(BuildCredentialNames(nobody, t, u));
}

TEST(DefaultStoreManager, StoresReadsAndDeletesTheUsersDefaultPassword) {
  tovtest::TempRoot root;
  BecomeUser(u"ann", u"S-1-5-21-7-1001");
  FixedIdentity ann(u"ann", u"corp");
  DefaultStoreManager store(ann);
  std::u16string out = u"junk";
  EXPECT_FALSE(store.ReadPassword(out));
  EXPECT_TRUE(out.empty());

  ASSERT_TRUE(store.StorePassword(u"Geheim-42"));
  EXPECT_FALSE(store.StorePassword(u""));
  ASSERT_TRUE(store.ReadPassword(out));
  EXPECT_EQ(out, u"Geheim-42") << "an empty password stores nothing and keeps the earlier one";

  // The credential is the documented record, kept on this machine.
  PCREDENTIALW cred = nullptr;
  ASSERT_TRUE(CredReadW(u"CORP_ANN_JXSP", CRED_TYPE_GENERIC, 0, &cred));
  EXPECT_EQ(std::u16string(cred->UserName), u"corp\\ann");
  EXPECT_EQ(cred->Persist, DWORD(CRED_PERSIST_LOCAL_MACHINE));
  std::u16string clear = u"Geheim-42";
  std::string blob(reinterpret_cast<char*>(cred->CredentialBlob), cred->CredentialBlobSize);
  EXPECT_EQ(blob.find(std::string(reinterpret_cast<const char*>(clear.data()), clear.size() * 2)), std::string::npos);
  JXCryptDecrypt dec;
  ASSERT_EQ(dec.Decrypt(cred->CredentialBlob, cred->CredentialBlobSize), 1);
  EXPECT_EQ(dec.output_size(), clear.size() * 2) << "code units without the terminating zero";
  CredFree(cred);

  ASSERT_TRUE(store.StorePassword(u"second"));
  ASSERT_TRUE(store.ReadPassword(out));
  EXPECT_EQ(out, u"second");
  ASSERT_TRUE(store.DeletePassword());
  EXPECT_FALSE(store.ReadPassword(out));
  EXPECT_FALSE(store.DeletePassword());
  platform::store::CloseThreadConnection();
}

TEST(DefaultStoreManager, CredentialOfAnotherUserNameIsNeitherReadNorDeleted) {
  tovtest::TempRoot root;
  BecomeUser(u"ann", u"S-1-5-21-7-1001");
  JXCryptEncrypt enc(0);
  std::u16string pw = u"someone-else";
  ASSERT_EQ(enc.Encrypt(reinterpret_cast<const BYTE*>(pw.data()), DWORD(pw.size() * 2)), 1);
  WriteCredential(u"CORP_ANN_JXSP", u"other\\ann", std::vector<BYTE>(enc.output(), enc.output() + enc.output_size()));

  FixedIdentity ann(u"ann", u"corp");
  DefaultStoreManager store(ann);
  std::u16string out;
  EXPECT_FALSE(store.ReadPassword(out));
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(store.DeletePassword());
  PCREDENTIALW cred = nullptr;
  ASSERT_TRUE(CredReadW(u"CORP_ANN_JXSP", CRED_TYPE_GENERIC, 0, &cred));
  CredFree(cred);

  // A matching credential whose blob is not a protected blob reads as nothing.
  WriteCredential(u"CORP_ANN_JXSP", u"corp\\ann", {1, 2, 3, 4});
  EXPECT_FALSE(store.ReadPassword(out));
  EXPECT_TRUE(out.empty());
  platform::store::CloseThreadConnection();
}
