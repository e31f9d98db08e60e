#include "settings/secrets/protected_secret_store.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/identity.h"
#include "platform/text.h"
#include "win32/windows.h"

namespace {

// Built-in entropy, used unless the machine setting names another.
constexpr char kDefaultEntropy[] = "jxsp";

bool ValidEntropy(const std::u16string& v) {
  if (v.size() != 4) return false;
  for (char16_t c : v)
    if (c < u'a' || c > u'z') return false;
  return true;
}

DWORD ProtectFlags(DWORD scope) {
  return CRYPTPROTECT_UI_FORBIDDEN | (scope == 1 ? CRYPTPROTECT_LOCAL_MACHINE : 0);
}

// Copies `blob` into a new owned buffer; the system's buffer is released
// (wiped first: it may hold plain text).
BYTE* TakeBlob(DATA_BLOB& blob) {
  BYTE* copy = new (std::nothrow) BYTE[blob.cbData ? blob.cbData : 1];
  if (copy && blob.cbData) memcpy(copy, blob.pbData, blob.cbData);
  if (blob.pbData) {
    memset(blob.pbData, 0, blob.cbData);
    LocalFree(blob.pbData);
  }
  return copy;
}

void Wipe(BYTE* p, DWORD n) {
  if (p) {
    volatile BYTE* v = p;
    for (DWORD i = 0; i < n; ++i) v[i] = 0;
  }
}

class ProcessIdentity : public ISecretStoreIdentity {
 public:
  bool GetUserName(std::u16string& name) override {
    name.clear();
    if (const char* nw = getenv("NWUSERNAME"); nw && *nw) {
      name = platform::FromUtf8(nw);
      return true;
    }
    char16_t buffer[257] = {};
    DWORD size = 257;
    if (!GetUserNameW(buffer, &size)) return false;
    name = buffer;
    return !name.empty();
  }
  std::u16string GetUserDomainName() override { return platform::CurrentUser().domain; }
};

}  // namespace

std::string SecretProtectionEntropy() {
  HKEY key = nullptr;
  std::string result = kDefaultEntropy;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSecretEntropyKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return result;
  char16_t value[16] = {};
  DWORD type = 0, size = sizeof(value) - sizeof(char16_t);
  if (RegQueryValueExW(key, kSecretEntropyValue, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) ==
          ERROR_SUCCESS &&
      type == REG_SZ) {
    std::u16string v(value, size / sizeof(char16_t));
    while (!v.empty() && v.back() == 0) v.pop_back();
    if (ValidEntropy(v)) result.assign(v.begin(), v.end());
  }
  RegCloseKey(key);
  return result;
}

// ---- JXCryptEncrypt ----

JXCryptEncrypt::JXCryptEncrypt(DWORD scope) : entropy_(SecretProtectionEntropy()), scope_(scope) {}

JXCryptEncrypt::~JXCryptEncrypt() { ReplaceOutput(nullptr, 0); }

void JXCryptEncrypt::ReplaceOutput(BYTE* data, DWORD size) {
  Wipe(output_, outputSize_);
  delete[] output_;
  output_ = data;
  outputSize_ = size;
}

int JXCryptEncrypt::Encrypt(const BYTE* data, DWORD size) {
  if (!data || size == 0) return 0;
  DATA_BLOB in{size, const_cast<BYTE*>(data)};
  DATA_BLOB entropy{static_cast<DWORD>(entropy_.size()), reinterpret_cast<BYTE*>(entropy_.data())};
  DATA_BLOB out{};
  if (!CryptProtectData(&in, nullptr, &entropy, nullptr, nullptr, ProtectFlags(scope_), &out)) return 0;
  DWORD outSize = out.cbData;
  BYTE* copy = TakeBlob(out);
  if (!copy) return 0;
  ReplaceOutput(copy, outSize);
  return 1;
}

int JXCryptEncrypt::EncryptToBase64(const BYTE* data, DWORD size) {
  if (!Encrypt(data, size)) return 0;
  const DWORD flags = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
  DWORD length = 0;
  if (!CryptBinaryToStringW(output_, outputSize_, flags, nullptr, &length) || length == 0) return 0;
  auto* text = new (std::nothrow) BYTE[size_t(length) * 2]();
  if (!text) return 0;
  DWORD written = length;
  if (!CryptBinaryToStringW(output_, outputSize_, flags, reinterpret_cast<LPWSTR>(text), &written)) {
    delete[] text;
    return 0;
  }
  ReplaceOutput(text, written * 2);
  return 1;
}

int JXCryptEncrypt::CopyOutput(BYTE* destination, DWORD capacity) const {
  if (!destination || capacity < outputSize_) return 0;
  if (outputSize_) memcpy(destination, output_, outputSize_);
  return 1;
}

// ---- JXCryptDecrypt ----

JXCryptDecrypt::JXCryptDecrypt() : entropy_(SecretProtectionEntropy()) {}

JXCryptDecrypt::~JXCryptDecrypt() {
  Wipe(output_, outputSize_);
  delete[] output_;
}

int JXCryptDecrypt::Decrypt(const BYTE* data, DWORD size) {
  if (!data || size == 0) return 0;
  DATA_BLOB in{size, const_cast<BYTE*>(data)};
  DATA_BLOB entropy{static_cast<DWORD>(entropy_.size()), reinterpret_cast<BYTE*>(entropy_.data())};
  DATA_BLOB out{};
  if (!CryptUnprotectData(&in, nullptr, &entropy, nullptr, nullptr, ProtectFlags(scope_), &out)) return 0;
  DWORD outSize = out.cbData;
  BYTE* copy = TakeBlob(out);
  if (!copy) return 0;
  Wipe(output_, outputSize_);
  delete[] output_;
  output_ = copy;
  outputSize_ = outSize;
  return 1;
}

// ---- DefaultStoreManager ----

ISecretStoreIdentity& ProcessSecretStoreIdentity() {
  static ProcessIdentity identity;
  return identity;
}

bool BuildCredentialNames(ISecretStoreIdentity& identity, std::u16string& target, std::u16string& userName) {
  std::u16string user;
  if (!identity.GetUserName(user) || user.empty()) return false;
  std::u16string domain = identity.GetUserDomainName();
  target = platform::ToUpper((domain.empty() ? u"" : domain + u"_") + user + u"_JXSP");
  userName = (domain.empty() ? u"" : domain + u"\\") + user;
  return true;
}

DefaultStoreManager::DefaultStoreManager(ISecretStoreIdentity& identity) : identity_(identity) {}

DefaultStoreManager::~DefaultStoreManager() { FreeBlob(); }

void DefaultStoreManager::FreeBlob() {
  delete[] blob_;
  blob_ = nullptr;
  blobSize_ = 0;
}

bool DefaultStoreManager::LoadBlob(std::u16string& target) {
  FreeBlob();
  std::u16string userName;
  if (!BuildCredentialNames(identity_, target, userName)) return false;
  PCREDENTIALW cred = nullptr;
  if (!CredReadW(target.c_str(), CRED_TYPE_GENERIC, 0, &cred)) return false;
  // A credential left by another account under this target is not ours.
  bool match = cred->CredentialBlobSize > 0 && cred->CredentialBlob && cred->UserName &&
               userName == cred->UserName;
  if (match) {
    blob_ = new (std::nothrow) BYTE[cred->CredentialBlobSize];
    if (blob_) {
      memcpy(blob_, cred->CredentialBlob, cred->CredentialBlobSize);
      blobSize_ = cred->CredentialBlobSize;
    }
  }
  CredFree(cred);
  return blob_ != nullptr;
}

bool DefaultStoreManager::ReadPassword(std::u16string& password) {
  password.clear();
  std::u16string target;
  if (!LoadBlob(target)) return false;
  JXCryptDecrypt decrypt;
  if (!decrypt.Decrypt(blob_, blobSize_) || decrypt.output_size() % 2) return false;
  password.assign(reinterpret_cast<const char16_t*>(decrypt.output()), decrypt.output_size() / 2);
  return true;
}

bool DefaultStoreManager::StorePassword(const std::u16string& password) {
  if (password.empty()) return false;
  std::u16string target, userName;
  if (!BuildCredentialNames(identity_, target, userName)) return false;
  JXCryptEncrypt encrypt(0);
  if (!encrypt.Encrypt(reinterpret_cast<const BYTE*>(password.data()), DWORD(password.size() * 2))) return false;
  DeletePassword();
  CREDENTIALW cred{};
  cred.Type = CRED_TYPE_GENERIC;
  cred.TargetName = target.data();
  cred.UserName = userName.data();
  cred.CredentialBlobSize = encrypt.output_size();
  cred.CredentialBlob = const_cast<BYTE*>(encrypt.output());
  // Kept on this machine only: a stored job password does not roam with the
  // user's profile.
  cred.Persist = CRED_PERSIST_LOCAL_MACHINE;
  return CredWriteW(&cred, 0) != FALSE;
}

bool DefaultStoreManager::DeletePassword() {
  std::u16string target;
  if (!LoadBlob(target)) return false;
  FreeBlob();
  return CredDeleteW(target.c_str(), CRED_TYPE_GENERIC, 0) != FALSE;
}
