// Display strings and tooltips of a device's custom print-quality modes, in
// the user's language, stored in the bidi cache.
#pragma once
#include <map>
#include <string>

#include "win32/base.h"
#include "win32/com.h"

// Filled by the data-map library: key -> text, keys compared exactly.
using DeviceLocaleStringCollection = std::map<std::u16string, std::u16string>;

// Exports of the package's outside libraries (device-I/O and data-map).
// The device address is a COM-style object released with Release.
using CreateAddressFromIPAddressFn = IUnknown* (*)(const char16_t* address);
using GetDeviceLocaleStringsCollectionFn = int (*)(IUnknown* address, const char16_t* locale,
                                                   DeviceLocaleStringCollection* collection,
                                                   const char16_t** returnedLocale);
using DisposeStringCollectionFn = void (*)(DeviceLocaleStringCollection* collection, const char16_t* returnedLocale);

namespace device_locale {
inline constexpr const char16_t kCacheKey[] = u"PrinterDriverData\\BidiCache";
inline constexpr const char16_t kDisplayKeyPrefix[] = u"jx-print-quality-supported.com.jx.display-string.";
inline constexpr DWORD kValueBytes = 256;  // every value: the text, its NUL, zero padding
inline constexpr size_t kMaxChars = 127;

// The display-string and tooltip keys of a quality mode.
std::u16string DisplayKey(int qualityNumber);
std::u16string TooltipKey(int qualityNumber);
// One 256-byte REG_SZ value of the bidi cache.
bool WriteCacheText(HANDLE printer, const char16_t* valueName, const std::u16string& text);
// The library files: "3\tovsib10.dll"/"3\tovsib08.dll" on x86, else
// "3\tovsib09.dll"/"3\tovsib07.dll", under the printer-driver directory.
std::u16string DeviceIoLibraryPath();
std::u16string DataMapLibraryPath();
}  // namespace device_locale

// Writes the mode's display string and tooltip for the tag value name
// ("PQ_CUSTOM1_DISPLAY_TAG" .. "PQ_CUSTOM3_DISPLAY_TAG", exact case). True
// only when the tooltip was written.
bool StoreQualityDisplayStrings(HANDLE printer, const DeviceLocaleStringCollection& collection,
                                const std::u16string& tagValueName, int qualityNumber);

// Asks the data-map library for the strings of a device address and stores
// them (the locale values, then the mode's strings). The Corvex connection
// and the UDM client share it once they have their address and exports.
bool FetchAndStoreDeviceLocaleStrings(HANDLE printer, IUnknown* address, GetDeviceLocaleStringsCollectionFn get,
                                      DisposeStringCollectionFn dispose, const std::u16string& tagValueName,
                                      const std::u16string& locale, int qualityNumber);

// The Corvex connection's form: loads the two libraries for this one call,
// makes the address from the queue's port and fetches the strings.
bool GetDeviceLocaleStrings(HANDLE printer, const std::u16string& printerName, const std::u16string& tagValueName,
                            const std::u16string& locale, int qualityNumber);
