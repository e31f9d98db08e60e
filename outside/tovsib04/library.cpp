// The library form of the device identity's registration.
#include "registration.h"

TOV_COMPONENT_EXPORT HRESULT DllRegisterServer() { return tovsib04::Register() ? S_OK : E_FAIL; }
TOV_COMPONENT_EXPORT HRESULT DllUnregisterServer() { return tovsib04::Unregister() ? S_OK : E_FAIL; }
