// The discovery service of network printers reached over TCP/IP: DNS-SD
// browse and resolve through the package's DNS-SD module (tovsib31), typed
// addresses ([community@]address[:port], host names, port names, WSD ports)
// and the check that a stored path still answers.
#pragma once
#include <mutex>
#include <set>
#include <string>

#include "hub/discovery.h"

namespace QPrint {

class TCPIPAddressDiscovery : public DiscoveryServiceIntf {
 public:
  TCPIPAddressDiscovery() { m_enabled = 1; }
  ~TCPIPAddressDiscovery() override;
  // 0x38 with the DNS-SD module, 0x10 (typed addresses only) without.
  DWORD GetCapabilities() override;
  // A browse: each service found becomes an unresolved path ("Resolved" 0).
  DWORD Discover(HWND owner, DestinationContext* context, PrintPathList& results, DWORD flags) override;
  // Forwards to the module's stop call; the stop flag is not set.
  void Stop() override;
  DWORD ResolveAddress(HWND owner, const std::u16string& address, const std::u16string& nickname,
                       const std::u16string& displayString, const std::u16string& queueName,
                       PrintPathList& results) override;
  DWORD Verify(HWND owner, PrintPath* path) override;

  virtual void ConfigureSearch(const std::string& serviceType, DWORD mode, DWORD timeoutMs, bool keepDomain);
  // Resolves a browsed path in place: 0 when it is "Resolved" afterwards,
  // 10 when not, 9 without the module.
  virtual DWORD ResolveServicePath(HWND owner, PrintPath* path, DWORD timeoutMs);
  // A browse whose paths are each resolved as they are found, several at a
  // time while the browse still runs (each as ResolveServicePath, with
  // resolveTimeoutMs); returns Discover's result once every resolve ended.
  DWORD DiscoverAndResolve(HWND owner, PrintPathList& results, DWORD resolveTimeoutMs);

  // Whether the last Stop reached a running search.
  bool lastStopAccepted() const { return m_lastStopAccepted; }
  DWORD browseTimeout() const { return m_timeout; }

  // Makes the path one this service prints to: "Address", the service as its
  // discovery, the SNMP configurator and the TCP/IP feature accessor,
  // "ManuallyEntered" = 1, "JobDelivery" = 1 when the queue's job delivery
  // is on, and "PrinterInfo" when the path knows its model.
  void CompletePath(PrintPath* path, const std::u16string& address, const std::u16string& queueName);

  struct SearchContext;
  class ResolvePool;

 private:
  bool LoadModule();
  static void WINAPI OnRecord(const void* record, void* context, DWORD event);

  HMODULE m_module = nullptr;
  void* m_search = nullptr;
  // The module's handles of the resolves running now (several run at once
  // under DiscoverAndResolve); Stop reaches each.
  std::mutex m_resolveLock;
  std::set<void*> m_resolves;
  ResolvePool* m_resolvePool = nullptr;
  std::string m_serviceType = "_pdl-datastream._tcp.";
  std::string m_domain;
  DWORD m_timeout = 19000;
  DWORD m_mode = 0;
  bool m_winsockStarted = false;
  DWORD m_hostNameSetting = 0;
  bool m_lastStopAccepted = false;
};

}  // namespace QPrint
