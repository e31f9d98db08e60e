// The hub's load-time tables: component registrations, the policy file's
// element table and the help topics.
#include <gtest/gtest.h>

#include "hub/hub_constants.h"

namespace constants_test {

// Rows are checked by position, so the order of kHubComponents is part of what is fixed here: a
// registration inserted in the middle shifts the later ones and fails the kind, class id and index
// checks below.
TEST(HubConstants, ComponentsInTableOrder) {
  using hub::kHubComponents;
  EXPECT_EQ(kHubComponents[0].classId,
            (GUID{0xFEB8BD87, 0x4CD7, 0x42F7, {0x80, 0x67, 0xCD, 0xE0, 0xFB, 0x98, 0x1D, 0x20}}));
  EXPECT_EQ(kHubComponents[14].classId,
            (GUID{0x753F6CAD, 0x2444, 0x40D5, {0xAA, 0x95, 0x62, 0x59, 0xFA, 0x21, 0xE5, 0x1E}}));
  // One kind for each table row, at the same index. The loop indexes this array up to
  // kHubComponentCount, so a row added to the table needs its kind added here at the same place.
  const DWORD kinds[15] = {1, 1, 1, 3, 2, 3, 1, 1, 2, 2, 1, 2, 3, 3, 1};
  int secondFlags = 0, described = 0;
  for (size_t i = 0; i < hub::kHubComponentCount; ++i) {
    EXPECT_EQ(kHubComponents[i].kind, kinds[i]) << i;
    EXPECT_EQ(kHubComponents[i].flags[0], 1) << i;
    EXPECT_EQ(kHubComponents[i].nameTextId, 0u);
    EXPECT_EQ(kHubComponents[i].iconId, 0u);
    secondFlags += kHubComponents[i].flags[1];
    described += kHubComponents[i].descriptionTextId != 0;
  }
  // The share and local-port searches only have the second flag; the share,
  // TCP/IP and local-port searches have texts.
  EXPECT_EQ(secondFlags, 2);
  EXPECT_EQ(described, 3);
  EXPECT_EQ(kHubComponents[2].descriptionTextId, 35u);
  EXPECT_EQ(kHubComponents[2].otherTextId, 109u);
  EXPECT_EQ(hub::kTcpipAddressDiscoveryId, kHubComponents[2].classId);
  EXPECT_EQ(hub::kUncPathDiscoveryId, kHubComponents[1].classId);
}

// A miss gives back the caller's own default, 999 here, with type 0. An id alone does not identify
// an element: PRIVATEPRINTPIN and ServicesTab both give 71 and differ in type.
TEST(HubConstants, PolicyElementLookup) {
  struct Case {
    const char16_t* name;
    DWORD id, type;
  } cases[] = {
      {u"checkstatus", 33, 6},           {u"RefreshPolicy", 1, 2},       {u"SundayColor", 34, 1},
      {u"SundayColorOnHour", 35, 2},     {u"SaturdayColor", 64, 1},      {u"SaturdayColorOffMinute", 68, 2},
      {u"Application", 70, 5},           {u"PRIVATEPRINTPIN", 71, 2},    {u"ServicesTab", 71, 6},
      {u"QuesSNMPCommunityName", 72, 1}, {u"Bluetooth", 21, 6},          {u"JXMPLOnly", 19, 6},
      {u"NoSuchElement", 999, 0},        {u"SEPMinimumPasswordLength", 999, 0},
      {u"AllowUserDefaults", 999, 0},
  };
  for (const Case& c : cases) {
    // No case expects 77, so a lookup that leaves the type unwritten fails, also when the name is
    // not found.
    DWORD type = 77;
    EXPECT_EQ(hub::LookupPolicyElement(c.name, 999, &type), c.id) << (void*)c.name;
    EXPECT_EQ(type, c.type) << (void*)c.name;
  }
  // The two rows after the end stay in the table, unreached.
  ASSERT_EQ(hub::kPolicyElementRows, 82u);
  // Row 79 has a null name but an id of its own, 73; the end is recognised by the name, and rows
  // 80 and 81 lie behind it.
  EXPECT_EQ(hub::kPolicyElements[79].name, nullptr);
  EXPECT_EQ(hub::kPolicyElements[79].id, 73u);
}

TEST(HubConstants, HelpTopics) {
  const hub::HelpTopic* t = hub::FindHelpTopic(1005);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->topicId, 104u);
  EXPECT_EQ(std::u16string(t->page), u"104.html");
  ASSERT_NE(hub::FindHelpTopic(1060), nullptr);
  EXPECT_EQ(hub::FindHelpTopic(1060)->topicId, 210u);
  // An unknown control id gives null, so the result has to be tested before its topicId or page is
  // read.
  EXPECT_EQ(hub::FindHelpTopic(4242), nullptr);
  EXPECT_EQ(std::u16string(hub::kCompiledHelpTopicSeparator), u"::/");
}

}  // namespace constants_test
