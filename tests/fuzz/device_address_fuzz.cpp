// The device addresses the services page reads from the queue's printer
// data (the cached web-server address, the bidi port and its device
// address, the older SNMP address), any type and bytes as another program
// may have stored them: reading them ends within the values, an address read
// is a text of its own, and the cached address written back reads the same.
#include <cstdlib>
#include <string>

#include "device.h"
#include "fuzz_fixture.h"
#include "win32/spooler.h"

namespace {

const char16_t* const kValues[] = {u"JXEWSIPAddress", u"BIDICurrentPort", u"BIDIDeviceAddress",
                                   u"NovellSNMPAddressAndPort"};

bool Plain(const std::u16string& text, size_t most) {
  return text.size() <= most && text.find(u'\0') == std::u16string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HANDLE queue = tovfuzz::Queue();
  for (const char16_t* name : kValues) DeletePrinterDataW(queue, const_cast<LPWSTR>(name));
  // Records: which value, its type, a length, then its bytes.
  tovfuzz::Bytes in(data, size);
  while (!in.empty()) {
    const char16_t* name = kValues[in.Byte() % 4];
    const DWORD type = in.Byte() % 8;
    size_t length = in.Byte();
    length |= size_t(in.Byte() & 3) << 8;
    std::string value;
    while (length-- && !in.empty()) value.push_back(char(in.Byte()));
    SetPrinterDataW(queue, const_cast<LPWSTR>(name), type, reinterpret_cast<BYTE*>(value.data()), DWORD(value.size()));
  }
  {
    CDevice device(tovfuzz::QueueName());
    std::u16string cached;
    if (device.ReadCachedWebServerAddress(&cached) && !Plain(cached, 130)) std::abort();
    if (!Plain(device.GetBidiAddressUrl().Text(), 256)) std::abort();
    if (device.GetWebServer() && !Plain(device.WebServer()->Url().Text(), 260)) std::abort();
    // Written back, the address reads the same (its web scheme left out),
    // or, when its reader could not take it whole, the cache stays as it was.
    if (!cached.empty()) {
      std::u16string before;
      const bool had = device.ReadCachedWebServerAddress(&before);
      device.WriteCachedWebServerAddress(cached);
      const std::u16string bare = WithoutWebScheme(cached);
      std::u16string again;
      const bool fits = 2 * (bare.size() + 3) <= kCachedAddressBytes;
      if (fits ? !device.ReadCachedWebServerAddress(&again) || again != bare
               : device.ReadCachedWebServerAddress(&again) != had || again != (had ? before : u""))
        std::abort();
    }
  }
  return 0;
}
