// The port-connection service's interface, registered by the service's
// program (-RegServer) or by its library.
#include "registration.h"

namespace tovsib12 {
bool Register() {
  return tovcomponents::RegisterInterface(tovcomponents::kPortConnectionInterface, u"IDeviceIoPortResolver");
}
bool Unregister() { return tovcomponents::Unregister(u"Interface", tovcomponents::kPortConnectionInterface); }
}  // namespace tovsib12
