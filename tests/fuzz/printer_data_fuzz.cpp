// Printer-data texts as a device, a tool or another user wrote them (any
// bytes, any length, odd or without a NUL), read by the readers of the
// device's capabilities and of its PCL version.
#include <string>

#include "fuzz_fixture.h"
#include "settings/models/device_render_type.h"
#include "settings/tickets/jct_capabilities.h"
#include "settings/tickets/jct_manager.h"
#include "win32/spooler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HANDLE printer = tovfuzz::Queue();
  if (!printer) return 0;
  BYTE* bytes = const_cast<BYTE*>(data);
  const DWORD n = static_cast<DWORD>(size);
  for (const char16_t* name : {u"MediaSize", u"MediaType", u"PaperSizeDevCaps", u"MediaTypesDevCaps"})
    SetPrinterDataExW(printer, kJctDataKey, name, REG_SZ, bytes, n);
  SetPrinterDataW(printer, const_cast<LPWSTR>(u"PDL-PCL5"), REG_SZ, bytes, n);
  {
    CJCTDevCap caps(tovfuzz::QueueName());
    caps.IsMediaTypeSupported(u"Plain");
  }
  CDeviceRenderTypeHandlerCore(-1, printer).IsPcl5eVersion(u"");
  return 0;
}
