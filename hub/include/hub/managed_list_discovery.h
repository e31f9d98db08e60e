// Managed printer lists as discovery services of their own: the policy's
// list, the policy's custom lists and the user's own lists, each registered
// as a component with a class id made at run time.
#pragma once
#include <functional>
#include <string>

#include "hub/discovery.h"

namespace QPrint {

class ManagedPrintPolicy;

// The address of the policy's list when the policy names none: the host is
// found at search time.
inline constexpr const char16_t* kResolveOnSearchHost = u"MPL_RESOLVE_ON_SEARCH";
inline constexpr DWORD kMplUrlTimeoutMs = 8000;
inline constexpr DWORD kMplFileTimeoutMs = 15000;

class ManagedPortDiscovery : public DiscoveryServiceIntf {
 public:
  using SearchRoutine = std::function<DWORD(ManagedPortDiscovery& service, HWND owner, PrintPathList& results)>;
  ManagedPortDiscovery(const std::u16string& displayName, const std::u16string& address)
      : m_displayName(displayName), m_address(address) {}

  DWORD GetCapabilities() override;
  DWORD Discover(HWND owner, DestinationContext* context, PrintPathList& results, DWORD flags) override;
  DWORD ResolveAddress(HWND, const std::u16string&, const std::u16string&, const std::u16string&,
                       const std::u16string&, PrintPathList&) override {
    return 9;
  }
  DWORD Verify(HWND, PrintPath*) override { return 9; }
  virtual void SetExtraCapabilities(DWORD bits) { m_extra = bits; }
  virtual void SetListType(DWORD type) { m_listType = type; }
  // The managed-list search dialog's search over this list.
  void SetSearchRoutine(SearchRoutine routine) { m_routine = std::move(routine); }

  const std::u16string& displayName() const { return m_displayName; }
  const std::u16string& address() const { return m_address; }
  DWORD listType() const { return m_listType; }

 protected:
  std::u16string m_displayName;
  std::u16string m_address;
  DWORD m_extra = 0;
  DWORD m_listType = 0;
  SearchRoutine m_routine;
};

// What the policy's own list needs of the policy, copied when the list is
// made: the services live longer than the printing extension whose policy
// they were built under.
struct PolicyListValues {
  bool hasListUrl = false;
  std::u16string listUrl;
  bool hostResolved = false;
  std::u16string hostName;
};
PolicyListValues PolicyListValuesOf(ManagedPrintPolicy* policy);

// The policy's own list.
class JXMPLDiscovery : public ManagedPortDiscovery {
 public:
  JXMPLDiscovery(const std::u16string& displayName, const std::u16string& address, const PolicyListValues& policy)
      : ManagedPortDiscovery(displayName, address), m_policy(policy) {}
  JXMPLDiscovery(const std::u16string& displayName, const std::u16string& address, ManagedPrintPolicy* policy)
      : JXMPLDiscovery(displayName, address, PolicyListValuesOf(policy)) {}
  // Computed once: whether (and how) the list is offered as a search source.
  DWORD GetCapabilities() override;
  // Reads the list once (one https retry after a 403 on http, which then
  // keeps the https address); true for a non-empty text.
  virtual bool FetchList();

 private:
  PolicyListValues m_policy;
  bool m_computed = false;
  DWORD m_capabilities = 0x1F000000;
};

// The most custom lists a policy may name; a count above it is refused.
inline constexpr DWORD kMaxCustomLists = 256;

// Why the policy's count of custom lists is refused (no list of it is then
// offered); empty when it is taken or there is none.
std::u16string CustomListCountProblem(ManagedPrintPolicy* policy);

// Registers the lists (the policy may be null; what the lists need of it is
// copied, so it need not outlive them). Unregister removes every one.
void RegisterManagedListComponents(ManagedPrintPolicy* policy);
void UnregisterManagedListComponents();
// The factory of every managed-list registration: 0, or 3.
DWORD CreateManagedListDiscovery(const GUID& classId, ComponentIntf** service);
// The registered lists' class ids and names, in registration order.
std::vector<std::pair<GUID, std::u16string>> ManagedListRegistrations();

}  // namespace QPrint
