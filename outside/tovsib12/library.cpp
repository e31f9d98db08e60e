// The library form of the port-connection service's registration.
#include "registration.h"

TOV_COMPONENT_EXPORT HRESULT DllRegisterServer() { return tovsib12::Register() ? S_OK : E_FAIL; }
TOV_COMPONENT_EXPORT HRESULT DllUnregisterServer() { return tovsib12::Unregister() ? S_OK : E_FAIL; }
