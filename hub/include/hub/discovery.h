// Discovery services (finding, resolving and checking destinations) and the
// process's discovery manager that creates and activates them.
#pragma once
#include <list>
#include <map>
#include <memory>
#include <string>

#include "hub/hub_constants.h"
#include "hub/components.h"
#include "hub/jx_auto_ptr.h"
#include "hub/print_path.h"
#include "win32/base.h"

namespace QPrint {

class DestinationContext;
class ManagedPrintPolicy;
using PrintPathList = std::list<JXAutoPtr<PrintPath>>;

// WM_COMMAND's wParam with which a found path is announced to a window.
inline constexpr WPARAM kDiscoveryResultCommand = 44525;
inline constexpr DWORD kIpxDefaultPort = 16396;

class DiscoveryServiceIntf : public ComponentIntf {
 public:
  DWORD Probe(void*) override { return 0; }
  virtual void SetStatusWindow(HWND window) { m_statusWindow = window; }
  // Appends (the list owns the path) and sends the owner WM_COMMAND 44525
  // with the path as lParam.
  virtual void AddResult(HWND owner, PrintPathList& results, PrintPath* path);
  virtual DWORD GetCapabilities() = 0;
  virtual DWORD Discover(HWND owner, DestinationContext* context, PrintPathList& results, DWORD flags) = 0;
  virtual void Stop() { m_stop = 1; }
  virtual BYTE IsStopped() { return m_stop; }
  virtual DWORD ResolveAddress(HWND owner, const std::u16string& address, const std::u16string& nickname,
                               const std::u16string& displayString, const std::u16string& queueName,
                               PrintPathList& results) = 0;
  virtual DWORD Activate();
  virtual BYTE IsActive() { return m_active; }
  virtual DWORD Deactivate() {
    m_active = 0;
    return 0;
  }
  virtual DWORD Verify(HWND owner, PrintPath* path) = 0;

 protected:
  HWND m_statusWindow = nullptr;
  BYTE m_stop = 0;
  BYTE m_active = 0;
};

class IPXSPXAddressDiscovery : public DiscoveryServiceIntf {
 public:
  DWORD GetCapabilities() override { return 0x10; }
  DWORD Discover(HWND, DestinationContext*, PrintPathList&, DWORD) override {
    m_stop = 0;
    return 3;
  }
  DWORD ResolveAddress(HWND owner, const std::u16string& address, const std::u16string& nickname,
                       const std::u16string& displayString, const std::u16string& queueName,
                       PrintPathList& results) override;
  // Connects to the device's IPX address and closes again: nothing is sent.
  DWORD Verify(HWND owner, PrintPath* path) override;
};

class JobDeliveryAddressDiscovery : public DiscoveryServiceIntf {
 public:
  DWORD GetCapabilities() override { return 0x10; }
  DWORD Discover(HWND, DestinationContext*, PrintPathList&, DWORD) override { return 0; }
  DWORD ResolveAddress(HWND owner, const std::u16string& address, const std::u16string& nickname,
                       const std::u16string& displayString, const std::u16string& queueName,
                       PrintPathList& results) override;
  DWORD Verify(HWND owner, PrintPath* path) override;
};

class PreconfiguredDiscovery : public DiscoveryServiceIntf {
 public:
  DWORD Probe(void*) override { return 9; }
  DWORD GetCapabilities() override { return 0x2; }
  DWORD Discover(HWND, DestinationContext*, PrintPathList&, DWORD flags) override;
  DWORD ResolveAddress(HWND, const std::u16string&, const std::u16string&, const std::u16string&,
                       const std::u16string&, PrintPathList&) override {
    return 9;
  }
  DWORD Verify(HWND, PrintPath*) override { return 0; }
};

inline constexpr GUID kAutoCreatedPortDiscoveryId = hub::kAutoCreatedPortDiscoveryClass;

// A queue on a client port or a terminal-server port of a remote session:
// its destination is the queue's own share on this computer, resolved by
// the share discovery service of the registry.
class AutoCreatedPortDiscovery : public DiscoveryServiceIntf {
 public:
  DWORD GetCapabilities() override { return 0x14; }
  DWORD Discover(HWND, DestinationContext*, PrintPathList&, DWORD) override { return 9; }
  DWORD ResolveAddress(HWND owner, const std::u16string& address, const std::u16string& nickname,
                       const std::u16string& displayString, const std::u16string& queueName,
                       PrintPathList& results) override;
  // 0 for a path whose "AutoCreateType" is 7 or 8, else 3.
  DWORD Verify(HWND owner, PrintPath* path) override;
  // True for a client port (kind 7) or a terminal-server port (kind 8);
  // `kind` gets the port's kind, 12 when it cannot be classified.
  virtual bool IsAutoCreatedPort(const std::u16string& portName, DWORD& kind);
};

// "1.2" -> "00000001.000000000002": the '.' at index 8, 21 characters.
std::u16string PadIpxAddress(const std::u16string& text);

class DiscoveryManager {
 public:
  ~DiscoveryManager();
  // Registers the managed printer lists of the policy (may be null), then
  // creates every discovery service of the registry.
  DWORD CreateDiscoveryServices(ManagedPrintPolicy* policy);
  DWORD CreateDiscoveryServices() { return CreateDiscoveryServices(nullptr); }
  DWORD ActivateDiscoveryServices();
  DWORD DeactivateDiscoveryServices();
  // Deletes the services and unregisters the managed printer lists.
  DWORD DestroyDiscoveryServices();
  DiscoveryServiceIntf* FindDiscoveryService(const GUID& classId) const;
  int state() const { return m_state; }
  // The services in registry order.
  std::vector<DiscoveryServiceIntf*> Services() const;

 private:
  struct Less {
    bool operator()(const GUID& a, const GUID& b) const;
  };
  int m_state = 0;
  std::map<GUID, std::unique_ptr<DiscoveryServiceIntf>, Less> m_services;
};

DiscoveryManager& GetDiscoveryManager();
// The process's discovery services built (again) for a policy (may be
// null), the managed printer lists among them; the services that stand are
// destroyed first. 0 when every step succeeded.
DWORD RestartDiscoveryServices(ManagedPrintPolicy* policy);

// The one place a typed or stored address becomes a destination: asks every
// service with capability 0x10 in order; the first that answers 0 with
// exactly one path gives it (null when none does). The queue name lets a
// service complete the path from the queue's own settings.
std::unique_ptr<PrintPath> ResolveAddressThroughServices(const std::u16string& address,
                                                         const std::u16string& nickname = u"",
                                                         const std::u16string& displayString = u"",
                                                         const std::u16string& queueName = u"",
                                                         HWND owner = nullptr);

}  // namespace QPrint
