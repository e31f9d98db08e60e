// Protection of secure-print secrets: the data-protection wrappers used for a
// job's password (machine scope, handed on as Base64 text) and the per-user
// store of the default password (a generic credential holding a user-scope
// protected blob). No secret is ever written, logged or shown in the clear.
#pragma once
#include <string>

#include "win32/base.h"

// The optional entropy shared by every module that protects or opens these
// secrets: the machine setting HKLM\<kSecretEntropyKey> "ProtectionEntropy"
// (REG_SZ, exactly 4 lower-case ASCII letters), else the built-in default.
// A setting of any other form is ignored, so a typo cannot make every stored
// secret unreadable.
inline constexpr const char16_t kSecretEntropyKey[] = u"SOFTWARE\\Morvane-Tessaly\\JX Print Settings\\SecurePrint";
inline constexpr const char16_t kSecretEntropyValue[] = u"ProtectionEntropy";
std::string SecretProtectionEntropy();

class JXCryptEncrypt {
 public:
  // scope 1 selects machine scope, anything else user scope.
  explicit JXCryptEncrypt(DWORD scope);
  virtual ~JXCryptEncrypt();
  JXCryptEncrypt(const JXCryptEncrypt&) = delete;
  JXCryptEncrypt& operator=(const JXCryptEncrypt&) = delete;

  // 1 when the output holds the protected blob of the data; a failure leaves
  // the previous output untouched.
  int Encrypt(const BYTE* data, DWORD size);
  // 1 when the output holds the Base64 text (UTF-16, no line breaks, no
  // terminator counted) of the protected blob.
  int EncryptToBase64(const BYTE* data, DWORD size);
  // Copies the output (no terminator added); 0 for a null destination or a
  // capacity below the output size.
  int CopyOutput(BYTE* destination, DWORD capacity) const;

  const BYTE* output() const { return output_; }
  DWORD output_size() const { return outputSize_; }

 private:
  void ReplaceOutput(BYTE* data, DWORD size);

  std::string entropy_;
  DWORD scope_;
  BYTE* output_ = nullptr;
  DWORD outputSize_ = 0;
};

class JXCryptDecrypt {
 public:
  JXCryptDecrypt();
  virtual ~JXCryptDecrypt();
  JXCryptDecrypt(const JXCryptDecrypt&) = delete;
  JXCryptDecrypt& operator=(const JXCryptDecrypt&) = delete;

  // 1 when the output holds the plain bytes of the blob.
  int Decrypt(const BYTE* data, DWORD size);

  const BYTE* output() const { return output_; }
  DWORD output_size() const { return outputSize_; }

 private:
  std::string entropy_;
  DWORD scope_ = 0;
  BYTE* output_ = nullptr;
  DWORD outputSize_ = 0;
};

// Who the stored default belongs to. The default reads the process
// environment: the user name ("NWUSERNAME" when set, else the logon name)
// and the user's domain.
class ISecretStoreIdentity {
 public:
  virtual ~ISecretStoreIdentity() = default;
  // False when no user name can be found.
  virtual bool GetUserName(std::u16string& name) = 0;
  // Empty when the user has no domain.
  virtual std::u16string GetUserDomainName() = 0;
};
ISecretStoreIdentity& ProcessSecretStoreIdentity();

// Credential names of the stored default: target "<DOMAIN>_<USER>_JXSP"
// upper-cased (without a domain "<USER>_JXSP"), user name "<domain>\<user>"
// (without a domain the user name). False when no user name can be found.
bool BuildCredentialNames(ISecretStoreIdentity& identity, std::u16string& target, std::u16string& userName);

class DefaultStoreManager {
 public:
  explicit DefaultStoreManager(ISecretStoreIdentity& identity = ProcessSecretStoreIdentity());
  virtual ~DefaultStoreManager();
  DefaultStoreManager(const DefaultStoreManager&) = delete;
  DefaultStoreManager& operator=(const DefaultStoreManager&) = delete;

  // True with the stored password; false with the text empty otherwise.
  bool ReadPassword(std::u16string& password);
  // False for an empty password (an earlier one stays). Replaces a stored one.
  bool StorePassword(const std::u16string& password);
  // True when a stored password of this user was deleted.
  bool DeletePassword();

 private:
  bool LoadBlob(std::u16string& target);
  void FreeBlob();

  ISecretStoreIdentity& identity_;
  BYTE* blob_ = nullptr;
  DWORD blobSize_ = 0;
};
