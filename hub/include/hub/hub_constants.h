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

// The search dialogs tell the TCP/IP and share searches apart by these.
extern const GUID kTcpipAddressDiscoveryId;
extern const GUID kUncPathDiscoveryId;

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
