// The component registry: order, kinds, creation and descriptions.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "hub/components.h"
#include "hub/hub_constants.h"
#include "test_root.h"
#include "win32/windows.h"

namespace components_test {

std::string GuidText(const GUID& g) {
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", unsigned(g.Data1),
                unsigned(g.Data2), unsigned(g.Data3), g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4],
                g.Data4[5], g.Data4[6], g.Data4[7]);
  return text;
}

std::string RunPython(const std::string& script) {
  std::string out;
  const std::string command = "python3 " + tovtest::DataFile(script);
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[256];
    while (fgets(buffer, sizeof buffer, p)) out += buffer;
    pclose(p);
  }
  return out;
}

struct Counted : QPrint::ComponentIntf {
  DWORD Probe(void*) override { return 0; }
  BYTE enabledSeen() { return m_enabled; }
};
int g_factoryCalls = 0;
DWORD CountedFactory(const GUID&, QPrint::ComponentIntf** out) {
  ++g_factoryCalls;
  *out = new Counted;
  return 0;
}
DWORD NullFactory(const GUID&, QPrint::ComponentIntf** out) {
  ++g_factoryCalls;
  *out = nullptr;
  return 0;
}

// Ids of the test's own (never one of the hub's).
const GUID kTestId = {0x01020304, 0x0506, 0x0708, {1, 2, 3, 4, 5, 6, 7, 8}};
const GUID kOtherId = {0x01020304, 0x0506, 0x0708, {1, 2, 3, 4, 5, 6, 7, 9}};

TEST(Components, TheHubsClassesInByteOrder) {
  // The registry is the process's: a discovery manager started by an earlier
  // case keeps its managed lists registered for the process's life. The
  // table is checked as a fresh process has it.
  if (!tovtest::InOwnProcess()) return;
  std::string listed;
  for (const QPrint::ComponentEntry& e : QPrint::ListAllComponents())
    listed += GuidText(e.registration.classId) + " " + std::to_string(e.registration.kind) + "\n";
  EXPECT_EQ(listed, RunPython("component_order.py"));

  std::vector<QPrint::ComponentEntry> services;
  EXPECT_EQ(QPrint::ListComponentsOfKind(services), 0u);
  ASSERT_EQ(services.size(), 7u);
  for (const auto& e : services) EXPECT_EQ(e.registration.kind, 1u) << "only discovery services";
  // Appended to what the caller has.
  EXPECT_EQ(QPrint::ListComponentsOfKind(services), 0u);
  EXPECT_EQ(services.size(), 14u);
}

// What the list hands out stays usable when the entry goes meanwhile, as a
// policy refresh on another thread unregisters the managed lists.
TEST(Components, AListedServiceOutlivesItsEntry) {
  QPrint::ComponentRegistration reg{kOtherId, 1, &CountedFactory, 1, nullptr, 0, 0, 0, 0};
  ASSERT_EQ(QPrint::RegisterComponent(reg), 0u);
  std::vector<QPrint::ComponentEntry> services;
  QPrint::ListComponentsOfKind(services);
  ASSERT_EQ(QPrint::UnregisterComponent(kOtherId), 0u);
  QPrint::ComponentRegistration again{kOtherId, 2, &CountedFactory, 0, nullptr, 0, 0, 0, 0};
  ASSERT_EQ(QPrint::RegisterComponent(again), 0u);
  int found = 0;
  for (const auto& e : services)
    if (std::memcmp(&e.registration.classId, &kOtherId, sizeof(GUID)) == 0) {
      ++found;
      EXPECT_EQ(e.registration.kind, 1u) << "the listed copy keeps what was listed";
    }
  EXPECT_EQ(found, 1);
  QPrint::UnregisterComponent(kOtherId);
}

TEST(Components, CreateChecksTheKindBeforeTheFactory) {
  QPrint::ComponentRegistration reg{kTestId, 2, &CountedFactory, 1, nullptr, 0, 0, 0, 0};
  ASSERT_EQ(QPrint::RegisterComponent(reg), 0u);
  g_factoryCalls = 0;
  struct Case {
    const GUID* id;
    DWORD kind;
    DWORD result;
    bool made;
    int calls;
  } cases[] = {
      {&kOtherId, 2, 3, false, 0},
      {&kTestId, 1, 6, false, 0},
      {&kTestId, 3, 6, false, 0},
      {&kTestId, 2, 0, true, 1},
  };
  for (const Case& c : cases) {
    QPrint::ComponentIntf* made = reinterpret_cast<QPrint::ComponentIntf*>(1);
    EXPECT_EQ(QPrint::CreateComponent(*c.id, &made, c.kind), c.result) << c.kind;
    EXPECT_EQ(made != nullptr, c.made) << c.kind;
    EXPECT_EQ(g_factoryCalls, c.calls) << c.kind;
    if (made) {
      EXPECT_EQ(made->IsEnabled(), 1) << "the entry's enabled-by-default flag";
      delete made;
    }
  }
  // A factory that could not allocate: 0 and no object.
  reg.factory = &NullFactory;
  reg.enabledByDefault = 0;
  QPrint::RegisterComponent(reg);
  QPrint::ComponentIntf* made = nullptr;
  EXPECT_EQ(QPrint::CreateComponent(kTestId, &made, 2), 0u);
  EXPECT_EQ(made, nullptr);
  // One of the hub's classes asked for as another kind answers 6.
  EXPECT_EQ(QPrint::CreateComponent(hub::kSnmpConfiguratorClass, &made, 1), 6u);
  EXPECT_EQ(QPrint::UnregisterComponent(kTestId), 0u);
  EXPECT_EQ(QPrint::UnregisterComponent(kTestId), 0u) << "not an error";
  EXPECT_EQ(QPrint::CreateComponent(kTestId, &made, 2), 3u);
}

TEST(Components, DescriptionsFromTheHubsResourceModule) {
  tovtest::TempRoot root;
  QPrint::ResourceLoader loader(u"tovhubres.dll");
  ASSERT_NE(loader.module(), nullptr);
  loader.setLanguage(1033);
  QPrint::SetComponentSharedValues(&loader, nullptr);
  const GUID shares = {0x157F300A, 0x2EB2, 0x4633, {0x88, 0x2E, 0x6D, 0xA3, 0x66, 0x28, 0x0A, 0x1C}};
  QPrint::ComponentDescription d;
  ASSERT_EQ(QPrint::GetComponentDescription(shares, &d), 0u);
  EXPECT_EQ(d.displayName, loader.LoadString(32));
  EXPECT_EQ(d.description, loader.LoadString(106));
  EXPECT_FALSE(d.displayName.empty());
  EXPECT_TRUE(d.shortName.empty());
  EXPECT_EQ(d.icon, nullptr);

  // Registering again leaves one entry with the new values, texts unloaded.
  QPrint::ComponentRegistration reg{kTestId, 1, &CountedFactory, 1, nullptr, 0, 0, 0, 0};
  QPrint::RegisterComponent(reg);
  ASSERT_EQ(QPrint::GetComponentDescription(kTestId, &d), 0u);
  EXPECT_TRUE(d.displayName.empty() && d.description.empty() && d.shortName.empty()) << "all ids 0";
  reg.displayNameId = 35;
  QPrint::RegisterComponent(reg);
  std::vector<QPrint::ComponentEntry> all = QPrint::ListAllComponents();
  int count = 0;
  for (const auto& e : all)
    if (std::memcmp(&e.registration.classId, &kTestId, sizeof(GUID)) == 0) {
      ++count;
      EXPECT_FALSE(e.descriptionLoaded);
      EXPECT_EQ(e.registration.displayNameId, 35u);
    }
  EXPECT_EQ(count, 1);
  ASSERT_EQ(QPrint::GetComponentDescription(kTestId, &d), 0u);
  EXPECT_EQ(d.displayName, loader.LoadString(35));

  // A module that cannot be loaded: 8 every time, never marked loaded.
  reg.resourceModule = u"tovnosuchres.dll";
  QPrint::RegisterComponent(reg);
  EXPECT_EQ(QPrint::GetComponentDescription(kTestId, &d), 8u);
  EXPECT_EQ(QPrint::GetComponentDescription(kTestId, &d), 8u);
  EXPECT_EQ(QPrint::GetComponentDescription(kOtherId, &d), 3u);
  QPrint::UnregisterComponent(kTestId);
  QPrint::SetComponentSharedValues(nullptr, nullptr);
}

}  // namespace components_test
