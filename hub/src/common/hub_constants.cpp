// The hub's load-time tables (see hub_constants.h).
#include "hub/hub_constants.h"

#include "win32/strings.h"

namespace hub {

// GUID, kind, factory, flag bytes, resource module, name text, further id,
// description text, other text, icon, class.
const ComponentRegistration kHubComponents[kHubComponentCount] = {
    {kJobDeliveryDiscoveryClass, 1, nullptr, {1, 0}, nullptr, 0, 0, 0, 0, 0, u"QPrint::JobDeliveryAddressDiscovery"},
    {kUncPathDiscoveryClass, 1, nullptr, {1, 1}, nullptr, 0, 0, 32, 106, 0, u"QPrint::UNCPathDiscovery"},
    {kTcpipDiscoveryClass, 1, nullptr, {1, 0}, nullptr, 0, 0, 35, 109, 0, u"QPrint::TCPIPAddressDiscovery"},
    {kTcpipFeatureAccessorClass, 3, nullptr, {1, 0}, nullptr, 0, 0, 0, 0, 0, u"QPrint::TCPIPFeatureAccessor"},
    {kSnmpConfiguratorClass, 2, nullptr, {1, 0}, nullptr, 0, 0, 0, 0, 0, u"QPrint::SNMPConfigurator"},
    {kUncFeatureAccessorClass, 3, nullptr, {1, 0}, nullptr, 0, 0, 0, 0, 0, u"QPrint::UNCFeatureAccessor"},
    {kPreconfiguredDiscoveryClass, 1, nullptr, {1, 0}, nullptr, 0, 0, 0, 0, 0, u"QPrint::PreconfiguredDiscovery"},
    {kLocalPortDiscoveryClass, 1, nullptr, {1, 1}, nullptr, 0, 0, 34, 108, 0, u"QPrint::LocalPortDiscovery"},
    {kLocalPortConfiguratorClass, 2, nullptr, {1, 0}, nullptr, 0, 0, 0, 0, 0, u"QPrint::LocalPortConfigurator"},
    {kUncConfiguratorClass, 2, nullptr, {1, 0}, nullptr, 0, 0, 0, 0, 0, u"QPrint::UNCConfigurator"},
    {kIpxDiscoveryClass, 1, nullptr, {1, 0}, nullptr, 0, 0, 0, 0, 0, u"QPrint::IPXSPXAddressDiscovery"},
    {kIpxConfiguratorClass, 2, nullptr, {1, 0}, nullptr, 0, 0, 0, 0, 0, u"QPrint::IPXSPXConfigurator"},
    {kIpxFeatureAccessorClass, 3, nullptr, {1, 0}, nullptr, 0, 0, 0, 0, 0, u"QPrint::IPXSPXFeatureAccessor"},
    {kLocalPortFeatureAccessorClass, 3, nullptr, {1, 0}, nullptr, 0, 0, 0, 0, 0, u"QPrint::LocalPortFeatureAccessor"},
    {kAutoCreatedPortDiscoveryClass, 1, nullptr, {1, 0}, nullptr, 0, 0, 0, 0, 0, u"QPrint::AutoCreatedPortDiscovery"},
};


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
