#include "bidi/device_locale_strings.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/printer_port.h"
#include "win32/modules.h"
#include "win32/spooler.h"

namespace device_locale {

namespace {
std::u16string Decimal(int n) {
  std::string s = std::to_string(n);
  return std::u16string(s.begin(), s.end());
}

std::u16string DriverDirectory() {
  char16_t dir[MAX_PATH] = {};
  DWORD needed = 0;
  if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(dir), sizeof(dir), &needed))
    return {};
  std::u16string out = dir;
  if (!out.empty() && out.back() != u'\\') out += u'\\';
  return out;
}

bool IsX86() {
  const char* arch = std::getenv("PROCESSOR_ARCHITECTURE");
  return arch && std::string(arch) == "x86";
}
}  // namespace

std::u16string DisplayKey(int qualityNumber) { return kDisplayKeyPrefix + Decimal(qualityNumber); }
std::u16string TooltipKey(int qualityNumber) { return DisplayKey(qualityNumber) + u"._tooltip"; }

bool WriteCacheText(HANDLE printer, const char16_t* valueName, const std::u16string& text) {
  char16_t buffer[kValueBytes / 2] = {};
  size_t n = std::min(text.size(), kMaxChars);
  std::memcpy(buffer, text.data(), n * sizeof(char16_t));
  return SetPrinterDataExW(printer, kCacheKey, valueName, REG_SZ, reinterpret_cast<LPBYTE>(buffer), kValueBytes) ==
         ERROR_SUCCESS;
}

std::u16string DeviceIoLibraryPath() {
  std::u16string dir = DriverDirectory();
  return dir.empty() ? dir : dir + (IsX86() ? u"3\\tovsib10.dll" : u"3\\tovsib09.dll");
}
std::u16string DataMapLibraryPath() {
  std::u16string dir = DriverDirectory();
  return dir.empty() ? dir : dir + (IsX86() ? u"3\\tovsib08.dll" : u"3\\tovsib07.dll");
}

}  // namespace device_locale

bool StoreQualityDisplayStrings(HANDLE printer, const DeviceLocaleStringCollection& collection,
                                const std::u16string& tagValueName, int qualityNumber) {
  static const struct {
    const char16_t* tag;
    const char16_t* display;
    const char16_t* tooltip;
  } kRows[] = {
      {u"PQ_CUSTOM1_DISPLAY_TAG", u"PQ_CUSTOM1_DISPLAY_TAG_STR", u"PQ_CUSTOM1_IMAGING_TECH_STR"},
      {u"PQ_CUSTOM2_DISPLAY_TAG", u"PQ_CUSTOM2_DISPLAY_TAG_STR", u"PQ_CUSTOM2_IMAGING_TECH_STR"},
      {u"PQ_CUSTOM3_DISPLAY_TAG", u"PQ_CUSTOM3_DISPLAY_TAG_STR", u"PQ_CUSTOM3_IMAGING_TECH_STR"},
  };
  auto display = collection.find(device_locale::DisplayKey(qualityNumber));
  if (display == collection.end()) return false;
  for (const auto& row : kRows) {
    if (tagValueName != row.tag) continue;
    if (!device_locale::WriteCacheText(printer, row.display, display->second)) return false;
    auto tooltip = collection.find(device_locale::TooltipKey(qualityNumber));
    return tooltip != collection.end() && device_locale::WriteCacheText(printer, row.tooltip, tooltip->second);
  }
  return false;
}

bool FetchAndStoreDeviceLocaleStrings(HANDLE printer, IUnknown* address, GetDeviceLocaleStringsCollectionFn get,
                                      DisposeStringCollectionFn dispose, const std::u16string& tagValueName,
                                      const std::u16string& locale, int qualityNumber) {
  if (!address || !get) return false;
  DeviceLocaleStringCollection collection;
  const char16_t* returned = nullptr;
  bool result = false;
  if (get(address, locale.c_str(), &collection, &returned) == 0) {
    device_locale::WriteCacheText(printer, u"PQ_CUSTOM_IPP_STRINGS_REQ_LOCALE", locale);
    device_locale::WriteCacheText(printer, u"PQ_CUSTOM_IPP_STRINGS_RET_LOCALE", returned ? returned : u"");
    result = StoreQualityDisplayStrings(printer, collection, tagValueName, qualityNumber);
    // The library frees what it allocated whether or not anything was stored.
    if (dispose) dispose(&collection, returned);
  }
  collection.clear();
  return result;
}

bool GetDeviceLocaleStrings(HANDLE printer, const std::u16string& printerName, const std::u16string& tagValueName,
                            const std::u16string& locale, int qualityNumber) {
  std::u16string ioPath = device_locale::DeviceIoLibraryPath();
  std::u16string mapPath = device_locale::DataMapLibraryPath();
  if (ioPath.empty() || mapPath.empty()) return false;
  HMODULE io = LoadLibraryW(ioPath.c_str());
  HMODULE map = io ? LoadLibraryW(mapPath.c_str()) : nullptr;
  bool result = false;
  if (io && map) {
    auto create = reinterpret_cast<CreateAddressFromIPAddressFn>(GetProcAddress(io, "CreateAddressFromIPAddress"));
    PrinterPort port(printerName.c_str(), nullptr);
    std::u16string host;
    if (port.ResolvePortData() && !port.hostAddress().empty())
      host = port.hostAddress();
    else if (port.ClassifyPort(true))
      host = port.hostAddress();
    IUnknown* address = create && !host.empty() ? create(host.c_str()) : nullptr;
    if (address) {
      auto get = reinterpret_cast<GetDeviceLocaleStringsCollectionFn>(
          GetProcAddress(map, "GetDeviceLocaleStringsCollection"));
      auto dispose = reinterpret_cast<DisposeStringCollectionFn>(GetProcAddress(map, "DisposeStringCollection"));
      result = FetchAndStoreDeviceLocaleStrings(printer, address, get, dispose, tagValueName, locale, qualityNumber);
      address->Release();
    }
  }
  if (io) FreeLibrary(io);
  if (map) FreeLibrary(map);
  return result;
}
