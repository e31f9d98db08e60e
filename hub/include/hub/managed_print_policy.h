// The managed-print policy of one process: a policy document fetched from a
// policy server (or read from a file) and kept in a volatile per-session
// cache key, or the directory's group policy; what the chooser shows, which
// discovery services run, whether colour may be used, the job delivery and
// accounting endpoints and the defaults forced on configured queues.
#pragma once
#include <map>
#include <mutex>
#include <string>

#include "hub/hub_constants.h"
#include "win32/base.h"
#include "win32/com.h"
#include "win32/registry.h"

namespace QPrint {

// What the policy administration tool writes as `ZORQVA` / `ZORADS` under
// the user or machine settings key (a policy is configured) and into a
// queue's printer data (the queue is exempt).
inline constexpr DWORD kPolicyConfiguredMarker = 0x4A5A5131u;
inline constexpr DWORD kQueueExemptMarker = 0x4A5A5145u;
// The policy server's name when no `Policy` setting names one; an
// administrator makes it resolvable in the domain.
inline constexpr const char16_t* kDefaultPolicyHost = u"jxpolicyserver";
inline constexpr const char16_t* kDirectoryPolicyKey =
    u"Software\\Policies\\Morvane-Tessaly\\JX Print Settings\\ADSPrintPolicy";
inline constexpr DWORD kHostResolvable = 2766;
inline constexpr DWORD kHostNotResolvable = 0x0BAD0001u;
inline constexpr DWORD kHostCheckIntervalMs = 10800000;
inline constexpr DWORD kNoPolicyRefreshMs = 10800000;
inline constexpr DWORD kDefaultRefreshHours = 24;

// Component ids of the discovery services the policy can switch off.
inline constexpr GUID kLocalPortDiscoveryId = hub::kLocalPortDiscoveryClass;
inline constexpr GUID kNetworkShareDiscoveryId = hub::kUncPathDiscoveryClass;
inline constexpr GUID kTcpIpDiscoveryId = hub::kTcpipDiscoveryClass;
inline constexpr GUID kBluetoothDiscoveryId = {0xBDAB2C08, 0x60D9, 0x4494, {0xBC, 0x4A, 0x84, 0x57, 0xD2, 0x31, 0x18, 0xB9}};

class ManagedPrintPolicy {
 public:
  ManagedPrintPolicy();
  virtual ~ManagedPrintPolicy();                                                                   // 0
  virtual bool IsPolicyHostResolved();                                                              // 1
  virtual const char16_t* GetPolicyHostName();                                                      // 2
  virtual bool IsEnabled(const char16_t* printerName, bool serverOnly);                            // 3
  virtual bool GetPrinterOrPolicyString(HANDLE printer, const char16_t* valueName, std::u16string& out,
                                        bool& fromQueue);                                           // 4
  virtual bool GetPolicyString(const char16_t* valueName, std::u16string& out);                    // 5
  virtual bool GetPrinterOrPolicyDword(HANDLE printer, const char16_t* valueName, DWORD& out,
                                       bool& fromQueue);                                            // 6
  virtual bool GetPolicyDword(const char16_t* valueName, DWORD& out);                              // 7
  virtual bool GetPolicyBool(const char16_t* valueName, bool fallback);                            // 8
  virtual bool IsColorAllowed(bool fallback);                                                       // 9
  virtual bool IsColorTimeAllowed(HKEY key);                                                        // 10
  virtual bool IsColorApplicationAllowed(HKEY key);                                                 // 11
  virtual bool IsComponentAllowed(const GUID& componentId);                                         // 12
  virtual bool IsDirectoryPolicyActive();                                                           // 13
  virtual void ForceRefresh();                                                                      // 14
  virtual bool IsPrinterExempt(HANDLE printer);                                                     // 15
  virtual bool IsPrinterExemptFromServerPolicy(const char16_t* printerName);                       // 16
  virtual bool WasRefreshed();                                                                      // 17
  virtual void ClearRefreshed();                                                                    // 18
  virtual void Load(const char16_t* printerName);                                                   // 19
  virtual bool OpenDirectoryPolicyKey();                                                            // 20
  virtual bool BuildPolicyUrl(HKEY settingsKey, std::u16string& out);                              // 21
  virtual bool StorePolicy(HKEY userSettingsKey, const std::u16string& cacheKeyName, bool haveLocation,
                           const std::u16string& location);                                         // 22
  virtual void WriteDefaultValues();                                                                // 23
  virtual std::u16string& BuildQueryString(std::u16string& out, HKEY settingsKey);                 // 24
  virtual bool ResolvePolicyHost();                                                                 // 25
  virtual bool IsDirectoryAvailable();                                                              // 26
  virtual bool HasPolicySetting(HKEY settingsKey);                                                  // 27

  // Read-only views for the host's report and the tests.
  bool serverPolicyActive() const { return serverActive_; }
  bool loaded() const { return loaded_; }
  const std::u16string& localAddress() const { return localAddress_; }
  HKEY cacheKey() const { return cacheKey_; }
  HKEY directoryKey() const { return directoryKey_; }
  // The location the last fetch used ("" when none was built).
  const std::u16string& lastLocation() const { return lastLocation_; }
  // Whether the last load fetched the policy (rather than taking a fresh cache).
  bool fetched() const { return fetched_; }

  ManagedPrintPolicy(const ManagedPrintPolicy&) = delete;
  ManagedPrintPolicy& operator=(const ManagedPrintPolicy&) = delete;

 private:
  void CloseKeys();
  HKEY LookupKey();

  bool serverActive_ = false;
  bool directoryActive_ = false;
  bool directoryReachable_ = false;
  bool loaded_ = false;
  HKEY cacheKey_ = nullptr;
  HKEY directoryKey_ = nullptr;
  std::map<std::string, const char16_t*> componentMap_;  // 16 id bytes -> policy value
  bool hostResolved_ = false;
  std::u16string hostName_ = kDefaultPolicyHost;
  std::u16string localAddress_;
  std::mutex lock_;
  bool refreshing_ = false;
  bool serverOff_ = false;
  bool directoryOff_ = false;
  bool refreshed_ = false;
  std::u16string lastLocation_;
  bool fetched_ = false;
};

// Marker helpers of the printer events and the features applicator.
bool ReadAdsPolicyMarker(DWORD& out);
bool ReadServerPolicyMarker(DWORD& out);
void SaveAdsPolicyMarkerBackup(const char16_t* printerName);
bool HasAdsPolicyChanged(const char16_t* printerName);

}  // namespace QPrint
