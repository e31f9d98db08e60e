// The device identity's interface, registered by the identity's
// program (-RegServer) or by its library.
#include "registration.h"

namespace tovsib04 {
bool Register() {
  return tovcomponents::RegisterInterface(tovcomponents::kDeviceIdentityInterface, u"IDeviceIdentity");
}
bool Unregister() { return tovcomponents::Unregister(u"Interface", tovcomponents::kDeviceIdentityInterface); }
}  // namespace tovsib04
