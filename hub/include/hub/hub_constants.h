// What the hub builds once when it is loaded: the registrations of its
// discovery and configuration components, the element table of the
// managed-print policy file, the control-to-help-topic table and a few
// shared texts.
#pragma once
#include <cstddef>

#include "win32/base.h"

namespace hub {

// ---- Component registrations ----
// Kinds of component.
inline constexpr DWORD kDiscoveryService = 1;
inline constexpr DWORD kDeviceConfigurator = 2;
inline constexpr DWORD kFeatureAccessor = 3;

// Makes a component; null when it cannot.
typedef void* (*ComponentFactory)();

// The record handed to the component registry, in its order.
struct ComponentRegistration {
  GUID classId;
  DWORD kind;
  ComponentFactory factory;     // null until the component's class is built
  BYTE flags[2];
  const char16_t* resourceModule;  // null: the hub's shared resource loader
  DWORD nameTextId;
  DWORD furtherId;
  DWORD descriptionTextId;
  DWORD otherTextId;
  DWORD iconId;
  const char16_t* className;    // the class the factory creates
};

inline constexpr size_t kHubComponentCount = 15;
// The fifteen components, in the order they are registered.
extern const ComponentRegistration kHubComponents[kHubComponentCount];

// The class ids of the fifteen components: the one place they are written.
inline constexpr GUID kJobDeliveryDiscoveryClass = {0xFEB8BD87, 0x4CD7, 0x42F7, {0x80, 0x67, 0xCD, 0xE0, 0xFB, 0x98, 0x1D, 0x20}};
inline constexpr GUID kUncPathDiscoveryClass = {0x157F300A, 0x2EB2, 0x4633, {0x88, 0x2E, 0x6D, 0xA3, 0x66, 0x28, 0x0A, 0x1C}};
inline constexpr GUID kTcpipDiscoveryClass = {0x9B60FAE3, 0xF3F1, 0x4644, {0xAC, 0x8E, 0x60, 0xDF, 0xDE, 0x5E, 0xCD, 0xD6}};
inline constexpr GUID kTcpipFeatureAccessorClass = {0xDD026703, 0x32EE, 0x492B, {0xB2, 0x3F, 0xEA, 0x60, 0x40, 0x9C, 0xF7, 0x79}};
inline constexpr GUID kSnmpConfiguratorClass = {0x0A65CA79, 0xF227, 0x41AA, {0xB4, 0xEC, 0x17, 0x89, 0x5F, 0x14, 0x95, 0xC1}};
inline constexpr GUID kUncFeatureAccessorClass = {0x97CD876E, 0x4884, 0x4375, {0x86, 0xD3, 0xAB, 0xAB, 0x1D, 0xCF, 0x72, 0xFD}};
inline constexpr GUID kPreconfiguredDiscoveryClass = {0x94D1E0E8, 0x208D, 0x4EFA, {0xA5, 0x20, 0xAC, 0x36, 0xB8, 0xBB, 0x87, 0xC9}};
inline constexpr GUID kLocalPortDiscoveryClass = {0x070D83A7, 0xD84F, 0x4843, {0x92, 0xA3, 0x07, 0xE3, 0x57, 0xFE, 0xA7, 0x32}};
inline constexpr GUID kLocalPortConfiguratorClass = {0x9B28E654, 0x7391, 0x4F73, {0xA9, 0xBD, 0xB9, 0x03, 0x62, 0xD1, 0xE3, 0x50}};
inline constexpr GUID kUncConfiguratorClass = {0x2E25B635, 0x8222, 0x4C2D, {0x82, 0x42, 0x9C, 0xB3, 0xE5, 0xDD, 0x14, 0x47}};
inline constexpr GUID kIpxDiscoveryClass = {0xE05F3461, 0x9993, 0x43E5, {0x8A, 0xA9, 0x75, 0x87, 0xEC, 0x56, 0x5D, 0x1C}};
inline constexpr GUID kIpxConfiguratorClass = {0x9C4546E3, 0x5A15, 0x4075, {0x8A, 0x17, 0x45, 0x1A, 0xD9, 0x19, 0x91, 0xB9}};
inline constexpr GUID kIpxFeatureAccessorClass = {0x277337DE, 0x824F, 0x4306, {0xB2, 0x9C, 0xD4, 0xB9, 0xFE, 0x1A, 0x98, 0xBB}};
inline constexpr GUID kLocalPortFeatureAccessorClass = {0x5B1F4BD0, 0xFBDF, 0x4F72, {0x87, 0x65, 0x1D, 0xDF, 0xFE, 0x19, 0x02, 0x0C}};
inline constexpr GUID kAutoCreatedPortDiscoveryClass = {0x753F6CAD, 0x2444, 0x40D5, {0xAA, 0x95, 0x62, 0x59, 0xFA, 0x21, 0xE5, 0x1E}};

// The search dialogs tell the TCP/IP and share searches apart by these.
inline constexpr GUID kTcpipAddressDiscoveryId = kTcpipDiscoveryClass;
inline constexpr GUID kUncPathDiscoveryId = kUncPathDiscoveryClass;

// ---- Managed-print policy file elements ----
// Value types: 1 text, 2 unsigned decimal, 5 group of elements, 6 boolean.
struct PolicyElement {
  const char16_t* name;  // null ends the table
  DWORD id;
  DWORD type;
};
// The table up to and including its row without a name (73, type 5), then
// two rows the lookup never reaches ("SEPMinimumPasswordLength",
// "AllowUserDefaults"; kept as they stand, unrecognised).
extern const PolicyElement kPolicyElements[];
extern const size_t kPolicyElementRows;  // every row, the two after the end included

// Walks the table from its first row to its first row without a name,
// comparing names without regard to case: the row's id and type; an unknown
// name gives `defaultId` and type 0.
DWORD LookupPolicyElement(const char16_t* name, DWORD defaultId, DWORD* type);

// ---- Help topics ----
struct HelpTopic {
  DWORD controlId;
  DWORD topicId;
  const char16_t* page;
};
inline constexpr size_t kHelpTopicCount = 23;
extern const HelpTopic kHelpTopics[kHelpTopicCount];
// The first row of the control, null when the control has none.
const HelpTopic* FindHelpTopic(DWORD controlId);

// ---- Shared texts ----
inline constexpr const char16_t* kHelpArchiveExtension = u".CAB";
inline constexpr const char16_t* kCompiledHelpTopicSeparator = u"::/";
inline constexpr const char16_t* kJobDeliveryAddressMarker = u"^_//_^";

}  // namespace hub
