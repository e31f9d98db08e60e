// The hub's load-time tables (see hub_constants.h).
#include "hub/hub_constants.h"

#include "win32/strings.h"

namespace hub {

// GUID, kind, factory, flag bytes, resource module, name text, further id,
// description text, other text, icon, class.
const ComponentRegistration kHubComponents[kHubComponentCount] = {
    {{0xFEB8BD87, 0x4CD7, 0x42F7, {0x80, 0x67, 0xCD, 0xE0, 0xFB, 0x98, 0x1D, 0x20}}, 1, nullptr, {1, 0}, nullptr, 0, 0, 0, 0, 0, u"QPrint::JobDeliveryAddressDiscovery"},
    {{0x157F300A, 0x2EB2, 0x4633, {0x88, 0x2E, 0x6D, 0xA3, 0x66, 0x28, 0x0A, 0x1C}}, 1, nullptr, {1, 1}, nullptr, 0, 0, 32, 106, 0, u"QPrint::UNCPathDiscovery"},
    {{0x9B60FAE3, 0xF3F1, 0x4644, {0xAC, 0x8E, 0x60, 0xDF, 0xDE, 0x5E, 0xCD, 0xD6}}, 1, nullptr, {1, 0}, nullptr, 0, 0, 35, 109, 0, u"QPrint::TCPIPAddressDiscovery"},
    {{0xDD026703, 0x32EE, 0x492B, {0xB2, 0x3F, 0xEA, 0x60, 0x40, 0x9C, 0xF7, 0x79}}, 3, nullptr, {1, 0}, nullptr, 0, 0, 0, 0, 0, u"QPrint::TCPIPFeatureAccessor"},
    {{0x0A65CA79, 0xF227, 0x41AA, {0xB4, 0xEC, 0x17, 0x89, 0x5F, 0x14, 0x95, 0xC1}}, 2, nullptr, {1, 0}, nullptr, 0, 0, 0, 0, 0, u"QPrint::SNMPConfigurator"},
    {{0x97CD876E, 0x4884, 0x4375, {0x86, 0xD3, 0xAB, 0xAB, 0x1D, 0xCF, 0x72, 0xFD}}, 3, nullptr, {1, 0}, nullptr, 0, 0, 0, 0, 0, u"QPrint::UNCFeatureAccessor"},
    {{0x94D1E0E8, 0x208D, 0x4EFA, {0xA5, 0x20, 0xAC, 0x36, 0xB8, 0xBB, 0x87, 0xC9}}, 1, nullptr, {1, 0}, nullptr, 0, 0, 0, 0, 0, u"QPrint::PreconfiguredDiscovery"},
    {{0x070D83A7, 0xD84F, 0x4843, {0x92, 0xA3, 0x07, 0xE3, 0x57, 0xFE, 0xA7, 0x32}}, 1, nullptr, {1, 1}, nullptr, 0, 0, 34, 108, 0, u"QPrint::LocalPortDiscovery"},
    {{0x9B28E654, 0x7391, 0x4F73, {0xA9, 0xBD, 0xB9, 0x03, 0x62, 0xD1, 0xE3, 0x50}}, 2, nullptr, {1, 0}, nullptr, 0, 0, 0, 0, 0, u"QPrint::LocalPortConfigurator"},
    {{0x2E25B635, 0x8222, 0x4C2D, {0x82, 0x42, 0x9C, 0xB3, 0xE5, 0xDD, 0x14, 0x47}}, 2, nullptr, {1, 0}, nullptr, 0, 0, 0, 0, 0, u"QPrint::UNCConfigurator"},
    {{0xE05F3461, 0x9993, 0x43E5, {0x8A, 0xA9, 0x75, 0x87, 0xEC, 0x56, 0x5D, 0x1C}}, 1, nullptr, {1, 0}, nullptr, 0, 0, 0, 0, 0, u"QPrint::IPXSPXAddressDiscovery"},
    {{0x9C4546E3, 0x5A15, 0x4075, {0x8A, 0x17, 0x45, 0x1A, 0xD9, 0x19, 0x91, 0xB9}}, 2, nullptr, {1, 0}, nullptr, 0, 0, 0, 0, 0, u"QPrint::IPXSPXConfigurator"},
    {{0x277337DE, 0x824F, 0x4306, {0xB2, 0x9C, 0xD4, 0xB9, 0xFE, 0x1A, 0x98, 0xBB}}, 3, nullptr, {1, 0}, nullptr, 0, 0, 0, 0, 0, u"QPrint::IPXSPXFeatureAccessor"},
    {{0x5B1F4BD0, 0xFBDF, 0x4F72, {0x87, 0x65, 0x1D, 0xDF, 0xFE, 0x19, 0x02, 0x0C}}, 3, nullptr, {1, 0}, nullptr, 0, 0, 0, 0, 0, u"QPrint::LocalPortFeatureAccessor"},
    {{0x753F6CAD, 0x2444, 0x40D5, {0xAA, 0x95, 0x62, 0x59, 0xFA, 0x21, 0xE5, 0x1E}}, 1, nullptr, {1, 0}, nullptr, 0, 0, 0, 0, 0, u"QPrint::AutoCreatedPortDiscovery"},
};

const GUID kTcpipAddressDiscoveryId = kHubComponents[2].classId;
const GUID kUncPathDiscoveryId = kHubComponents[1].classId;

const PolicyElement kPolicyElements[] = {
    {u"RefreshPolicy", 1, 2},
    {u"Userid", 2, 1},
    {u"JobAccountingModule", 3, 1},
    {u"JobAccountingAPIName", 4, 1},
    {u"JobAccountingURL", 5, 1},
    {u"VendorPortName", 6, 1},
    {u"JobDeliveryModule", 7, 1},
    {u"JobDeliveryAPIName", 8, 1},
    {u"JobDeliveryURL", 9, 1},
    {u"JobCompleteURL", 10, 1},
    {u"Restricted", 11, 6},
    {u"ShowDriverSettings", 12, 6},
    {u"ShowDeviceAddress", 13, 6},
    {u"ShowMakePermanent", 14, 6},
    {u"ShowProfiles", 15, 6},
    {u"LocalPorts", 16, 6},
    {u"NetworkShares", 17, 6},
    {u"RendezvousTCPIP", 18, 6},
    {u"Bluetooth", 21, 6},
    {u"JXMPLOnly", 19, 6},
    {u"JXManagedPrinterListURL", 20, 1},
    {u"CustomMPL", 22, 5},
    {u"Name", 23, 1},
    {u"Path", 24, 1},
    {u"Color", 25, 6},
    {u"RequireJXDevices", 26, 6},
    {u"DeviceVerifyLevel", 27, 1},
    {u"WhenPrinting", 28, 1},
    {u"xmlType", 29, 1},
    {u"PolicyInfoLinkName", 30, 1},
    {u"PolicyInfoLinkURL", 31, 1},
    {u"JobDeliveryMode", 32, 1},
    {u"CheckStatus", 33, 6},
    {u"SundayColor", 34, 1},
    {u"SundayColorOnHour", 35, 2},
    {u"SundayColorOffHour", 36, 2},
    {u"SundayColorOnMinute", 37, 2},
    {u"SundayColorOffMinute", 38, 2},
    {u"MondayColor", 39, 1},
    {u"MondayColorOnHour", 40, 2},
    {u"MondayColorOffHour", 41, 2},
    {u"MondayColorOnMinute", 42, 2},
    {u"MondayColorOffMinute", 43, 2},
    {u"TuesdayColor", 44, 1},
    {u"TuesdayColorOnHour", 45, 2},
    {u"TuesdayColorOffHour", 46, 2},
    {u"TuesdayColorOnMinute", 47, 2},
    {u"TuesdayColorOffMinute", 48, 2},
    {u"WednesdayColor", 49, 1},
    {u"WednesdayColorOnHour", 50, 2},
    {u"WednesdayColorOffHour", 51, 2},
    {u"WednesdayColorOnMinute", 52, 2},
    {u"WednesdayColorOffMinute", 53, 2},
    {u"ThursdayColor", 54, 1},
    {u"ThursdayColorOnHour", 55, 2},
    {u"ThursdayColorOffHour", 56, 2},
    {u"ThursdayColorOnMinute", 57, 2},
    {u"ThursdayColorOffMinute", 58, 2},
    {u"FridayColor", 59, 1},
    {u"FridayColorOnHour", 60, 2},
    {u"FridayColorOffHour", 61, 2},
    {u"FridayColorOnMinute", 62, 2},
    {u"FridayColorOffMinute", 63, 2},
    {u"SaturdayColor", 64, 1},
    {u"SaturdayColorOnHour", 65, 2},
    {u"SaturdayColorOffHour", 66, 2},
    {u"SaturdayColorOnMinute", 67, 2},
    {u"SaturdayColorOffMinute", 68, 2},
    {u"ApplicationExclude", 69, 2},
    {u"Application", 70, 5},
    {u"DuplexDefault", 71, 2},
    {u"EconomodeDefault", 71, 2},
    {u"PrivatePrintDefault", 71, 2},
    {u"PrivatePrintPin", 71, 2},
    {u"TamberQACDefault", 71, 2},
    {u"QuesSNMPCommunityName", 72, 1},
    {u"ServicesTab", 71, 6},
    {u"GrayscaleDefault", 71, 2},
    {u"OfficeInkDefault", 71, 2},
    {nullptr, 73, 5},
    {u"SEPMinimumPasswordLength", 71, 2},
    {u"AllowUserDefaults", 71, 2},
};
const size_t kPolicyElementRows = sizeof kPolicyElements / sizeof kPolicyElements[0];

DWORD LookupPolicyElement(const char16_t* name, DWORD defaultId, DWORD* type) {
  if (type) *type = 0;
  if (!name) return defaultId;
  for (const PolicyElement* row = kPolicyElements; row->name; ++row) {
    if (_wcsicmp(row->name, name) == 0) {
      if (type) *type = row->type;
      return row->id;
    }
  }
  return defaultId;
}

const HelpTopic kHelpTopics[kHelpTopicCount] = {
    {1007, 100, u"100.html"},
    {1009, 101, u"101.html"},
    {1002, 102, u"102.html"},
    {1003, 103, u"103.html"},
    {1016, 104, u"104.html"},
    {1005, 104, u"104.html"},
    {1004, 105, u"105.html"},
    {1006, 106, u"106.html"},
    {1015, 107, u"107.html"},
    {1033, 200, u"200.html"},
    {1034, 200, u"200.html"},
    {1035, 200, u"200.html"},
    {1042, 202, u"202.html"},
    {1045, 203, u"203.html"},
    {1044, 204, u"204.html"},
    {1043, 205, u"205.html"},
    {1037, 206, u"206.html"},
    {1038, 207, u"207.html"},
    {1039, 208, u"208.html"},
    {1040, 209, u"209.html"},
    {1062, 210, u"210.html"},
    {1061, 210, u"210.html"},
    {1060, 210, u"210.html"},
};

const HelpTopic* FindHelpTopic(DWORD controlId) {
  for (const HelpTopic& row : kHelpTopics)
    if (row.controlId == controlId) return &row;
  return nullptr;
}

}  // namespace hub
