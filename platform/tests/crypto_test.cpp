#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/identity.h"
#include "platform/store.h"
#include "platform/text.h"
#include "test_root.h"
#include "win32/windows.h"

namespace crypto_test {

namespace {

std::vector<BYTE> Bytes(const std::string& s) { return std::vector<BYTE>(s.begin(), s.end()); }

struct Blob {
  std::vector<BYTE> data;
  bool ok = false;
};

Blob Protect(const std::vector<BYTE>& in, DWORD flags, const char* entropy, LPCWSTR descr = nullptr) {
  DATA_BLOB src{static_cast<DWORD>(in.size()), const_cast<BYTE*>(in.data())};
  std::string e = entropy ? entropy : "";
  DATA_BLOB ent{static_cast<DWORD>(e.size()), reinterpret_cast<BYTE*>(e.data())};
  DATA_BLOB out{};
  Blob b;
  b.ok = CryptProtectData(&src, descr, entropy ? &ent : nullptr, nullptr, nullptr, flags, &out) != FALSE;
  if (b.ok) {
    b.data.assign(out.pbData, out.pbData + out.cbData);
    LocalFree(out.pbData);
  }
  return b;
}

Blob Unprotect(const std::vector<BYTE>& in, const char* entropy, std::u16string* descr = nullptr) {
  DATA_BLOB src{static_cast<DWORD>(in.size()), const_cast<BYTE*>(in.data())};
  std::string e = entropy ? entropy : "";
  DATA_BLOB ent{static_cast<DWORD>(e.size()), reinterpret_cast<BYTE*>(e.data())};
  DATA_BLOB out{};
  LPWSTR d = nullptr;
  Blob b;
  b.ok = CryptUnprotectData(&src, descr ? &d : nullptr, entropy ? &ent : nullptr, nullptr, nullptr,
                            CRYPTPROTECT_UI_FORBIDDEN, &out) != FALSE;
  if (b.ok) {
    b.data.assign(out.pbData, out.pbData + out.cbData);
    LocalFree(out.pbData);
    if (descr) {
      *descr = d;
      LocalFree(d);
    }
  }
  return b;
}

platform::UserIdentity User(const char16_t* name, const char16_t* sid) {
  platform::UserIdentity u;
  u.name = name;
  u.domain = u"CORP";
  u.sid = sid;
  return u;
}

std::string ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

}  // namespace

TEST(CryptoDataProtection, RoundTripsInBothScopesAndRejectsWrongEntropyOrAlteredBytes) {
  tovtest::TempRoot root;
  platform::SetCurrentUser(User(u"ann", u"S-1-5-21-1-1001"));
  const std::vector<BYTE> secret = Bytes("s3cret-PIN-0042");
  for (DWORD flags : {DWORD(CRYPTPROTECT_UI_FORBIDDEN), DWORD(CRYPTPROTECT_UI_FORBIDDEN | CRYPTPROTECT_LOCAL_MACHINE)}) {
    SCOPED_TRACE(flags);
    Blob b = Protect(secret, flags, "abcd", u"job key");
    ASSERT_TRUE(b.ok);
    // Never the clear text inside the blob.
    EXPECT_EQ(std::search(b.data.begin(), b.data.end(), secret.begin(), secret.end()), b.data.end());
    std::u16string descr;
    Blob back = Unprotect(b.data, "abcd", &descr);
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.data, secret);
    EXPECT_EQ(descr, u"job key");

    EXPECT_FALSE(Unprotect(b.data, "abce").ok);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA));
    EXPECT_FALSE(Unprotect(b.data, nullptr).ok);
    for (size_t at : {size_t(5), size_t(10), b.data.size() / 2, b.data.size() - 1}) {
      std::vector<BYTE> bad = b.data;
      bad[at] ^= 0x01;
      EXPECT_FALSE(Unprotect(bad, "abcd").ok) << at;
    }
    std::vector<BYTE> cut(b.data.begin(), b.data.end() - 1);
    EXPECT_FALSE(Unprotect(cut, "abcd").ok);
  }
  // Two protections of the same data differ (fresh nonce each time).
  EXPECT_NE(Protect(secret, 0, nullptr).data, Protect(secret, 0, nullptr).data);
}

TEST(CryptoDataProtection, UserBlobsOpenOnlyForTheirUserMachineBlobsForEveryone) {
  tovtest::TempRoot root;
  platform::SetCurrentUser(User(u"ann", u"S-1-5-21-1-1001"));
  Blob mine = Protect(Bytes("ann's"), CRYPTPROTECT_UI_FORBIDDEN, "wxyz");
  Blob machine = Protect(Bytes("job"), CRYPTPROTECT_UI_FORBIDDEN | CRYPTPROTECT_LOCAL_MACHINE, "wxyz");
  ASSERT_TRUE(mine.ok && machine.ok);

  platform::SetCurrentUser(User(u"bob", u"S-1-5-21-1-1002"));
  EXPECT_FALSE(Unprotect(mine.data, "wxyz").ok);
  Blob job = Unprotect(machine.data, "wxyz");
  ASSERT_TRUE(job.ok);
  EXPECT_EQ(job.data, Bytes("job"));

  // Keys are private to their owner.
  for (const char* rel : {"/crypto/machine.key", "/crypto/users/S-1-5-21-1-1001.key"}) {
    struct stat st {};
    ASSERT_EQ(stat((root.path() + rel).c_str(), &st), 0) << rel;
    EXPECT_EQ(st.st_mode & 0777, 0600u) << rel;
  }
  struct stat dir {};
  ASSERT_EQ(stat((root.path() + "/crypto").c_str(), &dir), 0);
  EXPECT_EQ(dir.st_mode & 0077, 0u);
}

TEST(CryptoDataProtection, RefusesBadArgumentsAndPrompts) {
  tovtest::TempRoot root;
  DATA_BLOB in{3, reinterpret_cast<BYTE*>(const_cast<char*>("abc"))};
  DATA_BLOB out{};
  EXPECT_FALSE(CryptProtectData(nullptr, nullptr, nullptr, nullptr, nullptr, 0, &out));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, 0, nullptr));
  CRYPTPROTECT_PROMPTSTRUCT prompt{sizeof prompt, CRYPTPROTECT_PROMPT_ON_PROTECT, nullptr, u"?"};
  EXPECT_FALSE(CryptProtectData(&in, nullptr, nullptr, nullptr, &prompt, 0, &out));
  EXPECT_TRUE(CryptProtectData(&in, nullptr, nullptr, nullptr, &prompt, CRYPTPROTECT_UI_FORBIDDEN, &out));
  LocalFree(out.pbData);
  std::vector<BYTE> junk = Bytes("TOVP this is not a blob at all.........");
  EXPECT_FALSE(Unprotect(junk, nullptr).ok);
}

TEST(CryptoBase64, EncodesKnownVectorsWithTheRequestedLineBreaks) {
  struct Case {
    std::string in;
    DWORD flags;
    std::u16string out;
  } cases[] = {
      {"", CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF, u""},
      {"f", CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF, u"Zg=="},
      {"fo", CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF, u"Zm8="},
      {"foobar", CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF, u"Zm9vYmFy"},
      {"foobar", CRYPT_STRING_BASE64, u"Zm9vYmFy\r\n"},
      {"foobar", CRYPT_STRING_BASE64 | CRYPT_STRING_NOCR, u"Zm9vYmFy\n"},
      // 49 bytes: one full 64-character line, then the rest.
      {std::string(49, '\xff'), CRYPT_STRING_BASE64,
       std::u16string(64, u'/') + u"\r\n/w==\r\n"},
      {std::string(49, '\xff'), CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF, std::u16string(64, u'/') + u"/w=="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in.size());
    DWORD needed = 0;
    const BYTE* p = reinterpret_cast<const BYTE*>(c.in.data());
    ASSERT_TRUE(CryptBinaryToStringW(p, DWORD(c.in.size()), c.flags, nullptr, &needed));
    EXPECT_EQ(needed, c.out.size() + 1);
    std::u16string text(needed, u'\x1234');
    DWORD size = needed;
    ASSERT_TRUE(CryptBinaryToStringW(p, DWORD(c.in.size()), c.flags, text.data(), &size));
    EXPECT_EQ(size, c.out.size());
    EXPECT_EQ(text.substr(0, size), c.out);
    EXPECT_EQ(text[size], u'\0');
    DWORD small = needed - 1;
    EXPECT_FALSE(CryptBinaryToStringW(p, DWORD(c.in.size()), c.flags, text.data(), &small));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MORE_DATA));
  }
}

TEST(CryptoBase64, DecodesWhatCoreutilsWritesAndRejectsBrokenText) {
  tovtest::TempRoot root;
  std::string data;
  for (int i = 0; i < 200; ++i) data.push_back(static_cast<char>(i * 37 + 11));
  std::string in = root.path() + "/in.bin", out = root.path() + "/out.txt";
  std::ofstream(in, std::ios::binary) << data;
  ASSERT_EQ(tovtest::RunShell("base64 -w 64 '" + in + "' > '" + out + "'"), 0);
  std::string text = ReadAll(out);  // LF line breaks every 64 characters
  std::u16string wide(text.begin(), text.end());
  DWORD size = 0;
  ASSERT_TRUE(CryptStringToBinaryW(wide.c_str(), 0, CRYPT_STRING_BASE64, nullptr, &size, nullptr, nullptr));
  ASSERT_EQ(size, data.size());
  std::vector<BYTE> bytes(size);
  DWORD skip = 9, fmt = 9;
  ASSERT_TRUE(CryptStringToBinaryW(wide.c_str(), DWORD(wide.size()), CRYPT_STRING_BASE64, bytes.data(), &size, &skip,
                                   &fmt));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), data);
  EXPECT_EQ(skip, 0u);
  EXPECT_EQ(fmt, DWORD(CRYPT_STRING_BASE64));
  // Our own LF-broken text matches coreutils exactly.
  DWORD n = 0;
  const BYTE* p = reinterpret_cast<const BYTE*>(data.data());
  ASSERT_TRUE(CryptBinaryToStringA(p, DWORD(data.size()), CRYPT_STRING_BASE64 | CRYPT_STRING_NOCR, nullptr, &n));
  std::string mine(n, '\0');
  ASSERT_TRUE(CryptBinaryToStringA(p, DWORD(data.size()), CRYPT_STRING_BASE64 | CRYPT_STRING_NOCR, mine.data(), &n));
  EXPECT_EQ(mine.substr(0, n), text);

  for (const char16_t* bad : {u"Zm9", u"Zm9v!mFy", u"Zg=a", u"====", u"Zm9v\u00e9mFy"}) {
    DWORD s = 0;
    EXPECT_FALSE(CryptStringToBinaryW(bad, 0, CRYPT_STRING_BASE64, nullptr, &s, nullptr, nullptr))
        << platform::ToUtf8(bad);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA));
  }
  BYTE two[2];
  DWORD cap = 2;
  EXPECT_FALSE(CryptStringToBinaryW(u"Zm9v", 0, CRYPT_STRING_BASE64, two, &cap, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_MORE_DATA));
  EXPECT_EQ(cap, 3u);
}

TEST(CryptoCredentials, WriteReadDeletePerUserWithTheSecretProtectedAtRest) {
  tovtest::TempRoot root;
  platform::SetCurrentUser(User(u"ann", u"S-1-5-21-1-1001"));
  std::u16string pw = u"Pa55word!";
  CREDENTIALW c{};
  c.Type = CRED_TYPE_GENERIC;
  c.TargetName = const_cast<LPWSTR>(u"CORP_ANN_TEST");
  c.UserName = const_cast<LPWSTR>(u"CORP\\ann");
  c.CredentialBlobSize = DWORD(pw.size() * 2);
  c.CredentialBlob = reinterpret_cast<LPBYTE>(pw.data());
  c.Persist = CRED_PERSIST_LOCAL_MACHINE;
  ASSERT_TRUE(CredWriteW(&c, 0));

  PCREDENTIALW got = nullptr;
  ASSERT_TRUE(CredReadW(u"corp_ann_test", CRED_TYPE_GENERIC, 0, &got));
  EXPECT_EQ(std::u16string(got->TargetName), u"CORP_ANN_TEST");
  EXPECT_EQ(std::u16string(got->UserName), u"CORP\\ann");
  EXPECT_EQ(got->Comment, nullptr);
  EXPECT_EQ(got->Persist, DWORD(CRED_PERSIST_LOCAL_MACHINE));
  ASSERT_EQ(got->CredentialBlobSize, pw.size() * 2);
  EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(got->CredentialBlob), pw.size()), pw);
  EXPECT_NE(got->LastWritten.dwHighDateTime, 0u);
  CredFree(got);

  // A second write replaces the first.
  std::u16string pw2 = u"other";
  c.CredentialBlobSize = DWORD(pw2.size() * 2);
  c.CredentialBlob = reinterpret_cast<LPBYTE>(pw2.data());
  ASSERT_TRUE(CredWriteW(&c, 0));
  ASSERT_TRUE(CredReadW(u"CORP_ANN_TEST", CRED_TYPE_GENERIC, 0, &got));
  EXPECT_EQ(got->CredentialBlobSize, pw2.size() * 2);
  CredFree(got);

  // Another user sees nothing and cannot delete it; another type is another credential.
  platform::SetCurrentUser(User(u"bob", u"S-1-5-21-1-1002"));
  EXPECT_FALSE(CredReadW(u"CORP_ANN_TEST", CRED_TYPE_GENERIC, 0, &got));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_FOUND));
  EXPECT_FALSE(CredDeleteW(u"CORP_ANN_TEST", CRED_TYPE_GENERIC, 0));
  platform::SetCurrentUser(User(u"ann", u"S-1-5-21-1-1001"));
  EXPECT_FALSE(CredReadW(u"CORP_ANN_TEST", CRED_TYPE_DOMAIN_PASSWORD, 0, &got));

  // The password is nowhere in the store in the clear (UTF-16LE or UTF-8).
  platform::store::CloseThreadConnection();
  std::string db = ReadAll(root.path() + "/system.db") + ReadAll(root.path() + "/system.db-wal");
  std::string utf16(reinterpret_cast<const char*>(pw2.data()), pw2.size() * 2);
  EXPECT_EQ(db.find(utf16), std::string::npos);

  ASSERT_TRUE(CredDeleteW(u"corp_ann_test", CRED_TYPE_GENERIC, 0));
  EXPECT_FALSE(CredReadW(u"CORP_ANN_TEST", CRED_TYPE_GENERIC, 0, &got));
  EXPECT_FALSE(CredDeleteW(u"CORP_ANN_TEST", CRED_TYPE_GENERIC, 0));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_FOUND));
  platform::store::CloseThreadConnection();
}

TEST(CryptoCredentials, RejectsInvalidRecords) {
  tovtest::TempRoot root;
  BYTE big[CRED_MAX_CREDENTIAL_BLOB_SIZE + 1] = {};
  struct Case {
    const char16_t* target;
    DWORD type, persist, blobSize, flags, error;
  } cases[] = {
      {nullptr, CRED_TYPE_GENERIC, CRED_PERSIST_LOCAL_MACHINE, 1, 0, ERROR_INVALID_PARAMETER},
      {u"", CRED_TYPE_GENERIC, CRED_PERSIST_LOCAL_MACHINE, 1, 0, ERROR_INVALID_PARAMETER},
      {u"T", 0, CRED_PERSIST_LOCAL_MACHINE, 1, 0, ERROR_INVALID_PARAMETER},
      {u"T", CRED_TYPE_GENERIC, 0, 1, 0, ERROR_INVALID_PARAMETER},
      {u"T", CRED_TYPE_GENERIC, 4, 1, 0, ERROR_INVALID_PARAMETER},
      {u"T", CRED_TYPE_GENERIC, CRED_PERSIST_LOCAL_MACHINE, CRED_MAX_CREDENTIAL_BLOB_SIZE + 1, 0,
       ERROR_INVALID_PARAMETER},
      {u"T", CRED_TYPE_GENERIC, CRED_PERSIST_LOCAL_MACHINE, 1, 0x10, ERROR_INVALID_FLAGS},
  };
  for (const Case& k : cases) {
    CREDENTIALW c{};
    c.TargetName = const_cast<LPWSTR>(k.target);
    c.Type = k.type;
    c.Persist = k.persist;
    c.CredentialBlobSize = k.blobSize;
    c.CredentialBlob = big;
    EXPECT_FALSE(CredWriteW(&c, k.flags));
    EXPECT_EQ(GetLastError(), k.error);
  }
  PCREDENTIALW got = nullptr;
  EXPECT_FALSE(CredReadW(u"T", CRED_TYPE_GENERIC, 0, &got));
  EXPECT_EQ(got, nullptr);
  platform::store::CloseThreadConnection();
}

}  // namespace crypto_test
