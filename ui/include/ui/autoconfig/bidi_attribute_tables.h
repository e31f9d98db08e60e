// Which device attributes the auto-configuration asks for, under which name
// each answer is cached, and by which SNMP object identifier: a master table
// for devices without a print contract, one for devices with one, the groups
// of rows that device families and contract versions add and remove, and the
// maps of the print-contract media-size and media-type answers.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct BidiAttributeEntry {
  uint16_t oid[22];
  const char16_t* name;
  int32_t length;  // components used

  // All 22 components, the lengths, and the names ignoring case.
  bool operator==(const BidiAttributeEntry& other) const;
  // The components in dotted decimal.
  std::string OidText() const;
};

using BidiAttributeTableRows = std::vector<BidiAttributeEntry>;
// Element 0 adds rows, element 1 removes them.
using BidiAttributeGroupPair = std::pair<BidiAttributeTableRows, BidiAttributeTableRows>;
// Key -> (the device's name, the name collected); keys compare exactly.
using PrintContractMediaMap = std::map<std::u16string, std::pair<const char16_t*, const char16_t*>>;

const BidiAttributeTableRows& BidiAttributeTable();
const BidiAttributeTableRows& PrintContractAttributeTable();
const BidiAttributeGroupPair& DefaultFamilyAttributeGroups();
const BidiAttributeGroupPair& MfpFamilyAttributeGroups();
const BidiAttributeGroupPair& CanonFamilyAttributeGroups();
const BidiAttributeGroupPair& PrintContract6AttributeGroups();
const BidiAttributeGroupPair& PrintContract7AttributeGroups();
const PrintContractMediaMap& PrintContractMediaSizeMap();
const PrintContractMediaMap& PrintContractMediaTypeMap();

// Appends the add group, then removes every row equal to a row of the
// remove group (appended rows included).
void ApplyAttributeGroups(BidiAttributeTableRows& table, const BidiAttributeGroupPair& groups);

// 0 below version 5 (major x 10 + minor; an unanswered part counts -1),
// 1 at 5, 2 at 6, 3 from 7.
int PrintContractTableLevel(int32_t major, int32_t minor);

// The three items the selection asks first.
inline constexpr const char kModelNameOid[] = "1.3.6.1.2.1.25.3.2.1.3.1";
inline constexpr const char kContractMajorOidText[] = "1.3.6.1.4.1.11.2.3.9.4.2.1.4.1.1.41.0";
inline constexpr const char kContractMinorOidText[] = "1.3.6.1.4.1.11.2.3.9.4.2.1.4.1.1.42.0";
