// Managed printer lists as discovery services (see managed_list_discovery.h).
#include "hub/managed_list_discovery.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "hub/cached_file_reader.h"
#include "hub/components.h"
#include "hub/managed_print_policy.h"
#include "hub/printing_extension.h"
#include "hub/resource_loader.h"
#include "win32/com.h"
#include "win32/registry.h"
#include "win32/system.h"

namespace QPrint {
namespace {

constexpr const char16_t* kMplKey = u"Software\\Morvane-Tessaly\\JX Print Settings\\MPL";
constexpr const char16_t* kPolicyListName = u"managed-print";

struct CustomList {
  DWORD index = 0;
  std::u16string name, path;
  bool hasType = false;
  DWORD type = 0;
};

// The policy's values the lists are made from, copied at registration.
struct PolicySnapshot {
  bool enabled = false;
  PolicyListValues own;
  std::vector<CustomList> custom;
};

struct Registrations {
  std::mutex lock;
  std::vector<std::pair<GUID, std::u16string>> names;
  PolicySnapshot policy;
};

Registrations& State() {
  static auto* state = new Registrations();
  return *state;
}

bool Contains(const std::u16string& text, const char16_t* part) { return text.find(part) != std::u16string::npos; }

std::u16string Numbered(const char16_t* word, DWORD n) {
  std::string digits = std::to_string(n);
  return word + std::u16string(digits.begin(), digits.end());
}

void Register(const GUID& id, DWORD displayNameId, DWORD iconId) {
  ComponentRegistration r{};
  r.classId = id;
  r.kind = kComponentDiscoveryService;
  r.factory = CreateManagedListDiscovery;
  r.enabledByDefault = 1;
  r.resourceModule = nullptr;
  r.displayNameId = displayNameId;
  r.descriptionId = 110;
  r.iconId = iconId;
  RegisterComponent(r);
}

}  // namespace

// The count comes from a downloaded document: one no deployment reaches is
// refused rather than looped to.
std::u16string CustomListCountProblem(ManagedPrintPolicy* policy) {
  DWORD count = 0;
  if (!policy || !policy->GetPolicyDword(u"CustomMPLCount", count) || count <= kMaxCustomLists) return {};
  return u"custom list count " + Numbered(u"", count) + u" refused: at most " + Numbered(u"", kMaxCustomLists) +
         u" lists are read";
}

namespace {

bool PolicyEnabled(ManagedPrintPolicy* policy) { return policy && policy->IsEnabled(nullptr, false); }

PolicySnapshot TakeSnapshot(ManagedPrintPolicy* policy) {
  PolicySnapshot snapshot;
  snapshot.enabled = PolicyEnabled(policy);
  if (!snapshot.enabled) return snapshot;
  snapshot.own = PolicyListValuesOf(policy);
  DWORD count = 0;
  if (!policy->GetPolicyDword(u"CustomMPLCount", count)) count = 0;
  if (const std::u16string problem = CustomListCountProblem(policy); !problem.empty()) {
    OutputDebugStringW((u"Managed lists: " + problem).c_str());
    count = 0;
  }
  for (DWORD n = 0; n < count; ++n) {
    CustomList list;
    list.index = n;
    if (!policy->GetPolicyString(Numbered(u"CustomMPLName", n).c_str(), list.name) || list.name.empty() ||
        !policy->GetPolicyString(Numbered(u"CustomMPLPath", n).c_str(), list.path) || list.path.empty())
      continue;
    list.hasType = policy->GetPolicyDword(Numbered(u"CustomMPLType", n).c_str(), list.type);
    snapshot.custom.push_back(std::move(list));
  }
  return snapshot;
}

}  // namespace

PolicyListValues PolicyListValuesOf(ManagedPrintPolicy* policy) {
  PolicyListValues values;
  if (!policy) return values;
  values.hasListUrl = policy->GetPolicyString(u"JXManagedPrinterListURL", values.listUrl);
  values.hostResolved = policy->IsPolicyHostResolved();
  if (const char16_t* host = policy->GetPolicyHostName()) values.hostName = host;
  return values;
}

DWORD ManagedPortDiscovery::GetCapabilities() {
  return m_extra | (Contains(m_address, u"jxmpl://") || Contains(m_address, u"jxmpls://") ? 0xA038 : 0x8038);
}

DWORD ManagedPortDiscovery::Discover(HWND owner, DestinationContext*, PrintPathList& results, DWORD flags) {
  if (!(flags & 0x8)) return 3;
  m_stop = 0;
  return m_routine ? m_routine(*this, owner, results) : 0;
}

DWORD JXMPLDiscovery::GetCapabilities() {
  if (m_computed) return m_capabilities;
  const std::u16string& url = m_policy.listUrl;
  if (m_policy.hasListUrl) {
    m_capabilities =
        !url.empty() && (Contains(url, u"jxmpl://") || Contains(url, u"jxmpls://")) ? 0x1F00A038 : 0x1F008038;
  } else if (m_policy.hostResolved && !m_policy.hostName.empty()) {
    size_t at = m_address.find(kResolveOnSearchHost);
    if (at != std::u16string::npos)
      m_address.replace(at, std::char_traits<char16_t>::length(kResolveOnSearchHost), m_policy.hostName);
    m_capabilities = FetchList() ? 0x1F008038 : 0;
  }
  m_computed = true;
  return m_capabilities;
}

bool JXMPLDiscovery::FetchList() {
  CachedFileReader reader;
  reader.OpenCacheKey();
  std::string text;
  if (!Contains(m_address, u"http://") && !Contains(m_address, u"https://"))
    return reader.Read(m_address, text, nullptr, kMplFileTimeoutMs) && !text.empty();
  DWORD status = 0;
  bool ok = reader.Read(m_address, text, &status, kMplUrlTimeoutMs);
  if (!ok && status == 403 && Contains(m_address, u"http://") && m_address.size() > 7) {
    std::u16string secure = u"https://" + m_address.substr(7);
    text.clear();
    ok = reader.Read(secure, text, &status, kMplUrlTimeoutMs);
    if (ok) m_address = secure;
  }
  return ok && !text.empty();
}

void RegisterManagedListComponents(ManagedPrintPolicy* policy) {
  Registrations& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  for (const auto& [id, name] : state.names) UnregisterComponent(id);
  state.names.clear();
  state.policy = TakeSnapshot(policy);
  HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  auto add = [&](const std::u16string& name, DWORD displayNameId, DWORD iconId) {
    GUID id{};
    if (FAILED(CoCreateGuid(&id))) return;
    state.names.emplace_back(id, name);
    Register(id, displayNameId, iconId);
  };
  add(kPolicyListName, 26, 0);
  for (const CustomList& list : state.policy.custom) add(Numbered(u"CustomMPLPath", list.index), 0, list.index);
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kMplKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    for (DWORD i = 0;; ++i) {
      char16_t name[513] = {};
      DWORD length = 512;
      LSTATUS rc = RegEnumValueW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr);
      if (rc == ERROR_NO_MORE_ITEMS) break;
      if (rc != ERROR_SUCCESS) continue;
      add(std::u16string(name, length), 0, 0);
    }
    RegCloseKey(key);
  }
  if (SUCCEEDED(com)) CoUninitialize();
}

void UnregisterManagedListComponents() {
  Registrations& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  for (const auto& [id, name] : state.names) UnregisterComponent(id);
  state.names.clear();
  state.policy = PolicySnapshot();
}

std::vector<std::pair<GUID, std::u16string>> ManagedListRegistrations() {
  Registrations& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  return state.names;
}

DWORD CreateManagedListDiscovery(const GUID& classId, ComponentIntf** service) {
  if (!service) return 3;
  *service = nullptr;
  Registrations& state = State();
  std::u16string name;
  PolicySnapshot policy;
  {
    std::lock_guard<std::mutex> guard(state.lock);
    for (const auto& [id, n] : state.names)
      if (std::memcmp(&id, &classId, sizeof id) == 0) name = n;
    policy = state.policy;
  }
  if (name.empty()) return 3;
  if (name == kPolicyListName) {
    std::u16string address;
    if (policy.enabled && policy.own.hasListUrl) address = policy.own.listUrl;
    else address = std::u16string(u"http://") + kResolveOnSearchHost + u"/printerlist.xml";
    // The current extension's texts first (its language); the hub's own
    // resource module when no extension is set up yet.
    std::u16string display = hub::CurrentResourceLoader().LoadString(26);
    if (display.empty()) display = ResourceLoader(u"tovhubres.dll").LoadString(26);
    if (display.empty()) display = u"jx managed printing";
    *service = new JXMPLDiscovery(display, address, policy.own);
    return 0;
  }
  if (policy.enabled && Contains(name, u"CustomMPLPath")) {
    for (const CustomList& list : policy.custom) {
      if (name != Numbered(u"CustomMPLPath", list.index)) continue;
      auto* made = new ManagedPortDiscovery(list.name, list.path);
      if (list.hasType) made->SetListType(list.type);
      made->SetExtraCapabilities(0x4000);
      *service = made;
      return 0;
    }
    return 3;
  }
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kMplKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return 3;
  char16_t data[2048] = {};
  DWORD type = 0, size = sizeof data - 2;
  LSTATUS rc = RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<LPBYTE>(data), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || type != REG_SZ) return 3;
  auto* list = new ManagedPortDiscovery(name, data);
  list->SetExtraCapabilities(0x4000);
  *service = list;
  return 0;
}

}  // namespace QPrint
