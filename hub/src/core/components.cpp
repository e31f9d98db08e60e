// The component registry (see components.h).
#include "hub/components.h"

#include <cstring>
#include <map>
#include <memory>

#include "hub/hub_constants.h"
#include "hub/printing_extension.h"
#include "hub/qprint_thread.h"
#include "win32/resources.h"
#include "win32/user.h"

namespace QPrint {

DWORD ComponentIntf::Initialize(const ResourceLoader& loader, hub::SelectionSettings* context) {
  m_loader = loader;
  m_context = context;
  return 0;
}

BYTE ComponentIntf::IsEnabled() { return m_enabled; }

DWORD ComponentIntf::SetEnabled(BYTE enabled) {
  m_enabled = enabled;
  return 0;
}

namespace {

// The order of a byte-wise comparison of the GUID as it lies in memory
// (Data1..Data3 little-endian).
struct GuidBytesLess {
  bool operator()(const GUID& a, const GUID& b) const { return std::memcmp(&a, &b, sizeof(GUID)) < 0; }
};

// Every class of the table is built; should a row name none, its
// registration still stands and creating it answers "not registered".
DWORD MissingClassFactory(const GUID&, ComponentIntf** component) {
  if (component) *component = nullptr;
  return kComponentNotRegistered;
}

}  // namespace

// The factory of one of the hub's classes when this build makes it.
ComponentFactoryFn BuiltComponentFactory(const char16_t* className);

namespace {

struct Registry {
  SyncObject lock;
  std::map<GUID, std::unique_ptr<ComponentEntry>, GuidBytesLess> entries;
  bool sharedSet = false;
  std::unique_ptr<ResourceLoader> sharedLoader;
  hub::SelectionSettings* sharedContext = nullptr;
};

void Insert(Registry& r, const ComponentRegistration& registration) {
  auto entry = std::make_unique<ComponentEntry>();
  entry->enabledByDefault = registration.enabledByDefault != 0;
  entry->registration = registration;
  if (registration.resourceModule) entry->resourceModule = registration.resourceModule;
  entry->registration.resourceModule = nullptr;  // the copy above stands for it
  r.entries.erase(registration.classId);
  r.entries.emplace(registration.classId, std::move(entry));
}

// Built at first use, before the first registration, with the hub's own
// fifteen classes registered (the load-time registrations of the module).
Registry& TheRegistry() {
  static Registry* registry = [] {
    auto* r = new Registry;
    for (const hub::ComponentRegistration& row : hub::kHubComponents) {
      ComponentRegistration registration{};
      registration.classId = row.classId;
      registration.kind = row.kind;
      ComponentFactoryFn built = BuiltComponentFactory(row.className);
      registration.factory = built ? built : &MissingClassFactory;
      registration.enabledByDefault = row.flags[0];
      registration.resourceModule = row.resourceModule;
      registration.shortNameId = row.nameTextId;
      registration.displayNameId = row.descriptionTextId;
      registration.descriptionId = row.otherTextId;
      registration.iconId = row.iconId;
      Insert(*r, registration);
    }
    return r;
  }();
  return *registry;
}

DWORD LoadComponentDescription(Registry& r, ComponentEntry& entry) {
  std::unique_ptr<ResourceLoader> own;
  ResourceLoader shared;
  const ResourceLoader* loader;
  if (!entry.resourceModule.empty()) {
    own = std::make_unique<ResourceLoader>(entry.resourceModule.c_str());
    if (!own->module()) return kComponentNoResourceModule;
    loader = own.get();
  } else if (r.sharedSet && r.sharedLoader) {
    loader = r.sharedLoader.get();
  } else {
    shared = hub::CurrentResourceLoader();
    loader = &shared;
  }
  const ComponentRegistration& reg = entry.registration;
  if (reg.descriptionId) entry.description.description = loader->LoadString(reg.descriptionId);
  if (reg.shortNameId) entry.description.shortName = loader->LoadString(reg.shortNameId);
  if (reg.displayNameId) entry.description.displayName = loader->LoadString(reg.displayNameId);
  if (reg.iconId && loader->module())
    entry.description.icon = static_cast<HICON>(
        LoadImageW(loader->module(), MAKEINTRESOURCEW(reg.iconId), IMAGE_ICON, 32, 32, LR_SHARED));
  entry.descriptionLoaded = true;
  return 0;
}

}  // namespace

SyncObject& ComponentRegistryLock() { return TheRegistry().lock; }

void SetComponentSharedValues(const ResourceLoader* loader, hub::SelectionSettings* context) {
  Registry& r = TheRegistry();
  AutoLock hold(r.lock);
  r.sharedSet = loader || context;
  r.sharedLoader = loader ? std::make_unique<ResourceLoader>(*loader) : nullptr;
  r.sharedContext = context;
}

DWORD RegisterComponent(const ComponentRegistration& registration) {
  Registry& r = TheRegistry();
  AutoLock hold(r.lock);
  Insert(r, registration);
  return 0;
}

DWORD UnregisterComponent(const GUID& classId) {
  Registry& r = TheRegistry();
  AutoLock hold(r.lock);
  r.entries.erase(classId);
  return 0;
}

DWORD CreateComponent(const GUID& classId, ComponentIntf** component, DWORD kind) {
  Registry& r = TheRegistry();
  AutoLock hold(r.lock);
  if (!component) return kComponentNotRegistered;
  *component = nullptr;
  auto it = r.entries.find(classId);
  if (it == r.entries.end()) return kComponentNotRegistered;
  ComponentEntry& entry = *it->second;
  if (entry.registration.kind != kind) return kComponentWrongKind;
  if (!entry.registration.factory) return kComponentNotRegistered;
  DWORD result = entry.registration.factory(classId, component);
  if (result == 0 && *component) {
    if (r.sharedSet) {
      result = (*component)->Initialize(r.sharedLoader ? *r.sharedLoader : ResourceLoader(), r.sharedContext);
    } else {
      result = (*component)->Initialize(hub::CurrentResourceLoader(), hub::CurrentSelectionSettings());
    }
    (*component)->SetEnabled(entry.enabledByDefault ? 1 : 0);
  }
  return result;
}

DWORD ListComponentsOfKind(std::vector<ComponentEntry>& entries) {
  Registry& r = TheRegistry();
  AutoLock hold(r.lock);
  for (const auto& [id, entry] : r.entries)
    if (entry->registration.kind == kComponentDiscoveryService) entries.push_back(*entry);
  return 0;
}

std::vector<ComponentEntry> ListAllComponents() {
  Registry& r = TheRegistry();
  AutoLock hold(r.lock);
  std::vector<ComponentEntry> all;
  for (const auto& [id, entry] : r.entries) all.push_back(*entry);
  return all;
}

DWORD GetComponentDescription(const GUID& classId, ComponentDescription* description) {
  Registry& r = TheRegistry();
  AutoLock hold(r.lock);
  auto it = r.entries.find(classId);
  if (it == r.entries.end()) return kComponentNotRegistered;
  ComponentEntry& entry = *it->second;
  if (!entry.descriptionLoaded) {
    const DWORD result = LoadComponentDescription(r, entry);
    if (result != 0) return result;
  }
  if (description) *description = entry.description;
  return 0;
}

std::u16string ComponentClassName(const GUID& classId) {
  for (const hub::ComponentRegistration& row : hub::kHubComponents)
    if (std::memcmp(&row.classId, &classId, sizeof(GUID)) == 0) return row.className ? row.className : u"";
  return {};
}

}  // namespace QPrint
