// Secure-print key providers: the rules a device announces for job keys
// (passwords or PINs), checks of keys against them, the user's stored default
// key, and the queue queries the job set-up asks before prompting.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "settings/secrets/protected_secret_store.h"
#include "win32/base.h"

inline constexpr DWORD kSecureKeyPassword = 0;
inline constexpr DWORD kSecureKeyPin = 1;
inline constexpr const char16_t kPasswordProviderName[] = u"os_GwgcxtfaGvetlrgt_q2";
inline constexpr const char16_t kPinProviderName[] = u"jx_EmbeddedPin_v1";
inline constexpr const char16_t kPasswordProviderDescriptor[] = u"os_GwgcxtfaGvetlrgt_q2={unicode,4,32}";
inline constexpr const char16_t kPinProviderDescriptor[] = u"jx_EmbeddedPin_v1={numeric,4,12}";

class ISecureKeyProvider {
 public:
  virtual ~ISecureKeyProvider() = default;
  virtual DWORD GetProviderType() = 0;
  // Both the string id of the UI's resource module and its English text.
  virtual UINT GetDisplayName(std::u16string& text) = 0;
  virtual UINT GetCharacterClassName(std::u16string& text) = 0;
  virtual bool LoadStoredKey(std::u16string& key) = 0;
  virtual int Reserved() = 0;
  virtual bool ParseDescriptor(const std::u16string& descriptor) = 0;
  virtual DWORD GetMinLength() = 0;
  virtual DWORD GetMaxLength() = 0;
  virtual bool StoreKey(const std::u16string& key) = 0;
  virtual bool DeleteStoredKey() = 0;
  virtual bool IsValidKey(const std::u16string& key) = 0;
  virtual bool KeyMatches(const std::u16string& expected, const std::u16string& candidate) = 0;
  virtual int RaiseMinLength(int keep, DWORD length) = 0;
};

class JXSecureKeyProvider : public ISecureKeyProvider {
 public:
  // `identity` names the user whose stored key LoadStoredKey/StoreKey use.
  JXSecureKeyProvider(DWORD kind, std::u16string ownerModule,
                      ISecretStoreIdentity& identity = ProcessSecretStoreIdentity());
  ~JXSecureKeyProvider() override = default;

  DWORD GetProviderType() override { return kind_; }
  UINT GetDisplayName(std::u16string& text) override;
  UINT GetCharacterClassName(std::u16string& text) override;
  bool LoadStoredKey(std::u16string& key) override;
  int Reserved() override { return 0; }
  // "name={class,min,max}"; false (rules unchanged) unless exactly three items.
  bool ParseDescriptor(const std::u16string& descriptor) override;
  DWORD GetMinLength() override { return minLength_; }
  DWORD GetMaxLength() override { return maxLength_; }
  bool StoreKey(const std::u16string& key) override;
  bool DeleteStoredKey() override;
  bool IsValidKey(const std::u16string& key) override;
  bool KeyMatches(const std::u16string& expected, const std::u16string& candidate) override;
  int RaiseMinLength(int keep, DWORD length) override;

  const std::u16string& character_class() const { return characterClass_; }
  const std::u16string& owner_module() const { return ownerModule_; }

 private:
  std::u16string name_;
  std::u16string ownerModule_;
  DWORD kind_;
  std::u16string characterClass_;
  DWORD minLength_ = 4;
  DWORD maxLength_ = 32;
  ISecretStoreIdentity& identity_;
};

class SecureKeyProviderFactory {
 public:
  SecureKeyProviderFactory() = default;
  virtual ~SecureKeyProviderFactory();
  SecureKeyProviderFactory(const SecureKeyProviderFactory&) = delete;
  SecureKeyProviderFactory& operator=(const SecureKeyProviderFactory&) = delete;

  // 1 when every text made a provider, else the parse result of the last text
  // (0 for an empty list). The first provider of a kind wins.
  DWORD CreateKeyProviders(const std::vector<std::u16string>& descriptors);
  // The provider of a kind (owned by the factory), or null.
  ISecureKeyProvider* Provider(DWORD kind) const;
  size_t size() const { return providers_.size(); }

 private:
  DWORD result_ = 0;
  std::map<DWORD, ISecureKeyProvider*> providers_;
};

// What the queue queries need from the rest of the driver: the queue's
// print-contract level, the managed policy's minimum password length and the
// administrator pre-configuration's. Each may be replaced; by default the
// level is 0, no policy is set, and the pre-configuration value is the text
// printer data "SEPPwdMinLength" under "DMCDriverData\Printing\OptItems".
struct SecurePrintQueueSources {
  std::function<int(HANDLE printer)> printContractLevel;
  std::function<bool(HANDLE printer, DWORD& length)> managedMinPasswordLength;
  std::function<bool(HANDLE printer, std::u16string& text)> preconfiguredMinPasswordLength;
};
SecurePrintQueueSources DefaultSecurePrintQueueSources();

// 1 when the queue's announcement was read (kind 0, 1, or -1 for an unknown
// descriptor; untouched for an empty announcement), else 0.
int GetSecurePrintKeyProviderKind(HANDLE printer, int& kind,
                                  const SecurePrintQueueSources& sources = DefaultSecurePrintQueueSources());
// The imposed minimum length (policy first, then pre-configuration), or 0.
DWORD GetMinSecurePrintPasswordLength(HANDLE printer,
                                      const SecurePrintQueueSources& sources = DefaultSecurePrintQueueSources());
