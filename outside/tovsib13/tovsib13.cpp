// Stand-in of the device-I/O component's registration module: the target
// and request classes are served by the device-I/O server.
#include "../com_registration.h"

TOV_COMPONENT_EXPORT HRESULT DllRegisterServer() {
  const bool ok = tovcomponents::RegisterClass(tovcomponents::kDeviceIoTargetClass, u"Device I/O target",
                                               u"tovsib14.dll") &&
                  tovcomponents::RegisterClass(tovcomponents::kDeviceIoRequestClass, u"Device I/O request",
                                               u"tovsib14.dll");
  return ok ? S_OK : E_FAIL;
}

TOV_COMPONENT_EXPORT HRESULT DllUnregisterServer() {
  const bool ok = tovcomponents::Unregister(u"CLSID", tovcomponents::kDeviceIoTargetClass) &&
                  tovcomponents::Unregister(u"CLSID", tovcomponents::kDeviceIoRequestClass);
  return ok ? S_OK : E_FAIL;
}
