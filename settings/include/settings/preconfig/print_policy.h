// Managed print policies: settings an administrator forces per user and per
// queue (duplex, job retention and its PIN, EconoMode, grayscale, the quality
// settings, ...), and the decoding of their codes.
//
// A policy value is a DWORD code: n (1, 2, ...) is a default the user may
// change, 100 + n is the same setting locked, 100 is off and locked, and 1000
// means the administrator withdrew the policy.
//
// Where the codes are trusted: the per-user store lives under the user's own
// registry hive, so the user can rewrite it at will. A lock or a withdrawal is
// therefore honoured only from the queue's printer data, which only an
// administrator of the queue can write; a code found only in the per-user
// store counts as a default (a lock code there becomes its unlocked form, and
// a withdrawal there removes only the per-user copy).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/user_printer_settings.h"
#include "win32/base.h"

class JXPrivateDevMode;

enum ManagedPolicyNumber : DWORD {
  ManagedGrayscale = 0,
  ManagedDuplex = 1,
  ManagedEconomode = 2,
  ManagedPrivatePrint = 3,
  ManagedPPPin = 4,
  ManagedOfficeInkSetting = 5,
  ManagedTamberQAC = 6,
  QuesServicesTab = 7,
  QuesOnlineDiag = 8,
  QuesOnlineSupport = 9,
  QuesOnlineProdManuals = 10,
  QuesOnlineDriverUpdates = 11,
  QuesOnlineOrderSupplies = 12,
  QuesDisableColor = 13,
  QuesUpdatePolicy = 14,
  ManagedSEPMinPasswordLength = 15,
  AllowUserDefaults = 16,
  ManagedPolicyVersion = 17,
  PolicyPreProcessed = 18,
};
constexpr DWORD kManagedPolicyCount = 19;
constexpr DWORD kPolicyWithdrawn = 1000;
constexpr DWORD kPolicyLockOffset = 100;

// The value name of a policy number, or null outside 0..18.
const char16_t* ManagedPolicyName(DWORD number);

// Access to the policy values of one queue in the user's policy store.
class PrintPolicyHelper final {
 public:
  explicit PrintPolicyHelper(HANDLE printer);
  // Not virtual: the helper is final, callers only ever hold the helper itself.
  ~PrintPolicyHelper();
  PrintPolicyHelper(const PrintPolicyHelper&) = delete;
  PrintPolicyHelper& operator=(const PrintPolicyHelper&) = delete;

  virtual bool GetPolicyDword(const char16_t* name, DWORD* out);            // 0
  virtual bool GetPolicyDwordById(DWORD number, DWORD* out);                // 1
  virtual bool GetPolicyString(const char16_t* name, std::u16string* out);  // 2
  virtual bool GetPolicyStringById(DWORD number, std::u16string* out);      // 3
  virtual bool SetPolicyDword(const char16_t* name, DWORD value);           // 4
  virtual bool SetPolicyDwordById(DWORD number, DWORD value);               // 5
  virtual bool SetPolicyString(const char16_t* name, std::u16string value); // 6
  virtual bool SetPolicyStringById(DWORD number, std::u16string value);     // 7
  virtual bool DeletePolicy(const char16_t* name);                          // 8
  virtual bool DeletePolicyById(DWORD number);                              // 9
  virtual bool Initialize(HANDLE printer);                                  // 10

  // Releases a heap instance: the store first, then the helper.
  static void Destroy(PrintPolicyHelper* helper);

  CurrentUserPrinterSettings* store() const { return store_; }

 private:
  CurrentUserPrinterSettings* store_ = nullptr;
};

// The group-policy value "ApplicationFiltering" of the current user; `value`
// keeps what it held when the key or the value is missing.
void ReadApplicationFilteringPolicy(DWORD* value);

// Decisions built on the policies of one queue and one expanded private block.
// Each getter returns 1 when the policy could be read and either the
// configuration is active or a lock was found; 0 otherwise.
class CJXQVAConfig {
 public:
  CJXQVAConfig(HANDLE printer, const JXPrivateDevMode* privateDevMode);
  virtual ~CJXQVAConfig();
  CJXQVAConfig(const CJXQVAConfig&) = delete;
  CJXQVAConfig& operator=(const CJXQVAConfig&) = delete;

  // Active: a refresh was requested ("QuesUpdateNow") or a policy update is pending.
  bool IsActive() const { return refreshRequested_ != 0 || policyUpdatePending_ != 0; }
  // A policy changed since the devmode was written (or an update was pushed).
  bool IsPolicyUpdatePending() const { return policyUpdatePending_ != 0; }

  int GetManagedDuplex(int* on, int* shortEdge, int* locked, int* lockedShortEdge);
  int GetManagedEconomode(int* on, int* locked);
  int GetManagedGrayscale(int* on, int* locked);
  int GetManagedPrivatePrint(int* mode, int* auth, int* pin, int* locked, int* pinFlag, int* encryptionFlag);
  int GetManagedTamberQAC(int* value, int* locked, int* locked103);
  int GetManagedOfficeInkSetting(int* value, int* locked);
  int GetManagedPolicyVersion(int* version);

 private:
  enum class Source { None, Queue, User };
  // The effective code of a policy: the queue's printer data when it holds the
  // value (trusted), else the user's store with lock codes made defaults.
  Source ReadCode(DWORD number, DWORD* code);
  // Removes a withdrawn policy: the user's copy always, the queue's copy when
  // the withdrawal came from the queue.
  void Withdraw(DWORD number, Source source);
  int OnOffPolicy(DWORD number, int* on, int* locked);

  int refreshRequested_ = 0;
  int policyUpdatePending_ = 0;
  HANDLE printer_ = nullptr;
  PrintPolicyHelper* helper_ = nullptr;
  const JXPrivateDevMode* privateDevMode_ = nullptr;
};
