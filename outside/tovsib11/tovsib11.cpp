// Stand-in of the port-connection service's registration module: it points
// the service's class at the device-I/O server, which answers it.
#include "../com_registration.h"

TOV_COMPONENT_EXPORT HRESULT DllRegisterServer() {
  return tovcomponents::RegisterClass(tovcomponents::kPortConnectionClass, u"Port connection service", u"tovsib14.dll")
             ? S_OK
             : E_FAIL;
}

TOV_COMPONENT_EXPORT HRESULT DllUnregisterServer() {
  return tovcomponents::Unregister(u"CLSID", tovcomponents::kPortConnectionClass) ? S_OK : E_FAIL;
}
