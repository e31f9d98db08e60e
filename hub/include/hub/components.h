// The process-wide registry of the hub's pluggable components (discovery
// services, device configurators, feature accessors), each known by its
// class id, ordered by the bytes of that id in memory.
#pragma once
#include <string>
#include <vector>

#include "hub/resource_loader.h"
#include "win32/base.h"

namespace hub {
class SelectionSettings;
}

namespace QPrint {

class SyncObject;

enum ComponentKind : DWORD {
  kComponentDiscoveryService = 1,
  kComponentDeviceConfigurator = 2,
  kComponentFeatureAccessor = 3,
};

// Results of the registry's operations.
inline constexpr DWORD kComponentOk = 0;
inline constexpr DWORD kComponentNotRegistered = 3;
inline constexpr DWORD kComponentWrongKind = 6;
inline constexpr DWORD kComponentNoResourceModule = 8;

class ComponentIntf {
 public:
  virtual ~ComponentIntf() = default;
  // Keeps a copy of the loader and the shared settings context; 0.
  virtual DWORD Initialize(const ResourceLoader& loader, hub::SelectionSettings* context);
  virtual BYTE IsEnabled();
  virtual DWORD SetEnabled(BYTE enabled);
  virtual DWORD Probe(void* argument) = 0;

 protected:
  ResourceLoader m_loader;
  hub::SelectionSettings* m_context = nullptr;
  BYTE m_enabled = 0;
};

// Makes the class of the id; stores the object or null and returns 0 (also
// when it could not allocate), or another result when it cannot make it.
typedef DWORD (*ComponentFactoryFn)(const GUID& classId, ComponentIntf** component);

struct ComponentRegistration {
  GUID classId;
  DWORD kind;
  ComponentFactoryFn factory;
  BYTE enabledByDefault;
  const char16_t* resourceModule;  // null: the hub's shared resource loader
  DWORD shortNameId;
  DWORD displayNameId;
  DWORD descriptionId;
  DWORD iconId;
};

struct ComponentDescription {
  std::u16string shortName;
  std::u16string displayName;
  std::u16string description;
  HICON icon = nullptr;  // 32 by 32, shared: never destroyed by the registry
};

struct ComponentEntry {
  bool enabledByDefault = false;
  bool descriptionLoaded = false;
  ComponentRegistration registration{};
  std::u16string resourceModule;  // the registration's module name, copied
  ComponentDescription description;
};

// Adds the registration or replaces the entry of its class id; 0.
DWORD RegisterComponent(const ComponentRegistration& registration);
// Removes the entry if there is one; 0.
DWORD UnregisterComponent(const GUID& classId);
// 3 (not registered), 6 (other kind; the factory is not called), else the
// factory's result, or Initialize's when the factory made an object (which
// is then given its entry's enabled-by-default flag).
DWORD CreateComponent(const GUID& classId, ComponentIntf** component, DWORD kind);
// Appends a copy of every discovery service's entry in registry order; 0. The
// copies stay usable when the entry is unregistered or replaced meanwhile
// (a policy refresh re-registers the managed lists on another thread).
DWORD ListComponentsOfKind(std::vector<ComponentEntry>& entries);
// 0, 3, or 8 when the entry's resource module cannot be loaded. The texts
// are loaded once and kept.
DWORD GetComponentDescription(const GUID& classId, ComponentDescription* description);

// Every registered entry in registry order (any kind), copied.
std::vector<ComponentEntry> ListAllComponents();

// The lock of the registry and of the shared values below.
SyncObject& ComponentRegistryLock();
// The loader and context components are initialised with; until set, the
// current printing extension's (hub::CurrentResourceLoader).
void SetComponentSharedValues(const ResourceLoader* loader, hub::SelectionSettings* context);

// The hub's own classes' names by class id (empty for others).
std::u16string ComponentClassName(const GUID& classId);

}  // namespace QPrint
