/*
 * Answers small questions about a print job, its queue and the user's locale from raw job blocks,
 * the registry, printer data and the driver's files. Job markers follow one path: a GUID record is
 * looked for in the job block, its text or else the process id completes a per-user registry key,
 * and a value under that key says whether the marker is set. The language queries read different
 * sources but share one name table. A marker that cannot be read counts as not set.
 */
#include "foundation/process_markers.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/byte_codec.h"
#include "foundation/environment.h"
#include "foundation/kaly_print_driver.h"
#include "foundation/user_printer_settings.h"
#include "platform/gpd.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "win32/registry.h"
#include "win32/spooler.h"
#include "win32/strings.h"
#include "win32/system.h"
#include "win32/system.h"

namespace {

constexpr const char16_t* kVendorPrefix = u"Software\\Morvane-Tessaly\\";
constexpr size_t kMaxKeyChars = 260;
// A job GUID record is 64 bytes: these tags at 0, the head at 16, the GUID at 32 and the tail at
// 48. The three fixed parts must match before the GUID is used.
constexpr BYTE kRecordTags[16] = {'I', 'P', 'A', 'C', 'D', 'R', 'W', 'D', 'S', 'G', 'A', 'T', 'C', 'A', 'P', 'I'};
constexpr BYTE kRecordHead[16] = {0x1B, 0x3B, 0xAB, 0x46, 0x87, 0x34, 0xE8, 0x45,
                                  0x81, 0xD4, 0xDF, 0x38, 0x13, 0x51, 0x3B, 0x4B};
constexpr BYTE kRecordTail[16] = {0x00, 0x69, 0x9A, 0xDD, 0x85, 0x26, 0xF8, 0x45,
                                  0x89, 0x25, 0xEA, 0x39, 0xAA, 0x10, 0x78, 0xC8};

// Lays the GUID out low byte first by shifting, so the result does not depend on the host's byte
// order: Data1 0x20DD6654 becomes 54 66 DD 20. Data4 is already bytes and is copied as it stands.
void GuidBytes(const GUID& g, BYTE out[16]) {
  for (int i = 0; i < 4; ++i) out[i] = BYTE(g.Data1 >> (8 * i));
  out[4] = BYTE(g.Data2), out[5] = BYTE(g.Data2 >> 8), out[6] = BYTE(g.Data3), out[7] = BYTE(g.Data3 >> 8);
  std::memcpy(out + 8, g.Data4, 8);
}

// With processOnly the block is ignored and the key is built from the process id. The key is
// opened, not created, so asking leaves nothing behind in the registry.
bool MarkerIsTrue(const BYTE* block, size_t size, const char16_t* valueName, bool processOnly) {
  std::u16string key = processOnly ? ProcessMarkerKey(nullptr, 0) : ProcessMarkerKey(block, size);
  if (key.size() >= kMaxKeyChars) return false;
  HKEY k = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ | KEY_WRITE, &k) != ERROR_SUCCESS) return false;
  DWORD type = 0, bytes = 0;
  bool result = false;
  if (RegQueryValueExW(k, valueName, nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS && bytes > 0) {
    // The extra zeroed element ends the text even when it was stored without a terminator: 8 bytes
    // of TRUE get a buffer of five characters.
    std::vector<char16_t> text(bytes / 2 + 1, 0);
    if (RegQueryValueExW(k, valueName, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &bytes) ==
        ERROR_SUCCESS)
      result = std::u16string(text.data()) == u"TRUE";  // exact: "true" is not a marker
  }
  RegCloseKey(k);
  return result;
}

}  // namespace

// A wildcard for FindJobGuidRecord: it is compared with the request, not with the records, and
// makes the first well-formed record match.
const GUID kAnyJobRequest = {0x20DD6654, 0xBD23, 0x42AE, {0x91, 0x99, 0x2F, 0x3D, 0x77, 0xE1, 0xAC, 0x62}};

// Tries each byte offset, so a record needs no alignment. The first match wins, and out is left
// untouched when there is none.
bool FindJobGuidRecord(const BYTE* block, size_t size, const GUID& request, GUID* out) {
  if (!block || !out || size < 64) return false;
  BYTE wanted[16];
  GuidBytes(request, wanted);
  bool any = std::memcmp(&request, &kAnyJobRequest, sizeof(GUID)) == 0;
  // The bound keeps the whole record inside the block: with size 64 only offset 0 is tried.
  for (size_t at = 0; at + 64 <= size; ++at) {
    const BYTE* r = block + at;
    if (std::memcmp(r, kRecordTags, 16) || std::memcmp(r + 16, kRecordHead, 16) || std::memcmp(r + 48, kRecordTail, 16))
      continue;
    if (!any && std::memcmp(r + 32, wanted, 16) != 0) continue;
    const BYTE* b = r + 32;
    out->Data1 = DwordAt(b);
    out->Data2 = WordAt(b + 4);
    out->Data3 = WordAt(b + 6);
    std::memcpy(out->Data4, b + 8, 8);
    return true;
  }
  return false;
}

// The text is 38 characters, 32 digits with four dashes and two braces, so it fits the buffer with
// its terminator.
std::u16string BracedGuidText(const GUID& g) {
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", unsigned(g.Data1),
                unsigned(g.Data2), unsigned(g.Data3), g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4],
                g.Data4[5], g.Data4[6], g.Data4[7]);
  return platform::FromUtf8(text);
}

// Prefers the job's GUID and falls back to the decimal process id. An all-zero GUID is treated as
// no GUID; otherwise jobs without a real one would share a key.
std::u16string ProcessMarkerId(const BYTE* block, size_t size) {
  GUID id{};
  static constexpr GUID kZero{};
  // A block whose size field is negative is not searched.
  if (block && size >= 4 && LONG(DwordAt(block + 0)) >= 0 && FindJobGuidRecord(block, size, kAnyJobRequest, &id) &&
      std::memcmp(&id, &kZero, sizeof id) != 0)
    return BracedGuidText(id);
  return platform::FromUtf8(std::to_string(GetCurrentProcessId()));
}

// Process 1234 without a usable block gives a key ending in JXProcID1234. A GUID does not depend
// on the process, so two processes holding the same block reach the same key name.
std::u16string ProcessMarkerKey(const BYTE* block, size_t size) {
  return std::u16string(kVendorPrefix) + u"JXProcID" + ProcessMarkerId(block, size);
}

bool IsVelmarProcessing(const BYTE* block, size_t size) {
  return MarkerIsTrue(block, size, u"ProcessingVelmar", false);
}
bool IsConvertDevModeProcessing(const BYTE* block, size_t size) {
  return MarkerIsTrue(block, size, u"ProcessingConvertDevmode", false);
}
// Looks only under the process id, so a marker stored under a job's GUID is not seen here.
bool IsConvertDevModeProcessingForProcess() { return MarkerIsTrue(nullptr, 0, u"ProcessingConvertDevmode", true); }

bool WriteRestrictedUserValue(const char16_t* subKey, const char16_t* valueName, const BYTE* data, DWORD size) {
  std::u16string key(kVendorPrefix);
  if (subKey && key.size() + std::char_traits<char16_t>::length(subKey) < kMaxKeyChars) key += subKey;
  // Checked before the key is created, so a refused call leaves no empty key.
  if (IsSpoolerHostProcess()) return false;
  HKEY k = nullptr;
  DWORD disposition = 0;
  // A key created here is volatile: it lives in memory and is gone once the user's hive is
  // unloaded. The option has no effect on a key that already exists.
  if (RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, REG_OPTION_VOLATILE, KEY_READ | KEY_WRITE, nullptr,
                      &k, &disposition) != ERROR_SUCCESS)
    return false;
  LONG rc = RegSetValueExW(k, valueName, 0, REG_BINARY, data, size);
  RegCloseKey(k);
  return rc == ERROR_SUCCESS;
}

// A missing value is first stored as the single byte 1 and then read back, so a first call
// normally yields that byte. The buffer handed out in data belongs to the caller, who must release
// it with delete[].
bool ReadUserPrinterBinary(HANDLE printer, const char16_t* valueName, BYTE** data, DWORD* size) {
  if (!data || !size) return false;
  DWORD disposition = 0;
  HKEY key = OpenUserPrinterKey(printer, true, &disposition, nullptr);
  if (!key) return false;
  bool result = false;
  DWORD type = 0, bytes = 0;
  bool missing = RegQueryValueExW(key, valueName, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS;
  if (disposition == REG_CREATED_NEW_KEY || missing) {
    const BYTE one = 1;
    RegSetValueExW(key, valueName, 0, REG_BINARY, &one, 1);
    result = disposition == REG_CREATED_NEW_KEY;
  }
  bytes = 0;
  if (RegQueryValueExW(key, valueName, nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS) {
    // At least one byte is allocated, so an empty value still gives a non-null buffer, with size
    // 0.
    auto* buffer = new BYTE[bytes ? bytes : 1]();
    if (RegQueryValueExW(key, valueName, nullptr, &type, buffer, &bytes) == ERROR_SUCCESS) {
      *data = buffer;
      *size = bytes;
      result = true;
    } else {
      delete[] buffer;
    }
  }
  RegCloseKey(key);
  return result;
}

namespace {

// A language's name in the descriptions, as its code.
bool PdlTypeOfName(const std::u16string& name, DWORD* type) {
  // The position in this table is the language's number, so the order must not change: PDL_PS
  // gives 3. The match is exact, including case, and INVALID_PDL is a successful match that gives
  // 0.
  static constexpr const char16_t* kNames[] = {u"INVALID_PDL", u"PDL_PCL5", u"PDL_PCL6",
                                               u"PDL_PS",      u"PDL_PCL3", u"PDL_JXGL2"};
  for (DWORD i = 0; i < 6; ++i)
    if (name == kNames[i]) {
      *type = i;
      return true;
    }
  return false;
}

}  // namespace

// The number in the printer data wins and is passed on without a range check. Only when it is
// missing or not four bytes long is the helper's option text looked up in the name table.
bool GetPdlType(HANDLE printer, IJXCoreUIHelper* core, DWORD* type) {
  if (!type) return false;
  if (printer) {
    DWORD t = 0, needed = 0, value = 0;
    if (GetPrinterDataW(printer, u"JXPDLType", &t, reinterpret_cast<BYTE*>(&value), 4, &needed) == ERROR_SUCCESS &&
        needed == 4) {
      *type = value;
      return true;
    }
  }
  if (!core) return false;
  char16_t* option = nullptr;
  if (core->GetOption(u"JXPDLType", &option, 0, 0) != kCoreOk || !option) return false;
  const bool found = PdlTypeOfName(option, type);
  // The text must be looked up before this release; it is freed as the BYTE array it is taken to
  // be.
  delete[] reinterpret_cast<BYTE*>(option);
  return found;
}

bool GetDescriptionPdlType(HANDLE printer, DWORD* type) {
  if (!printer || !type) return false;
  DWORD needed = 0;
  // This first call is only meant to fill in the size needed; its own result is not used.
  GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
  if (!needed) return false;
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterDriverW(printer, nullptr, 2, buffer.data(), needed, &needed)) return false;
  // The strings in info point into buffer, so buffer has to outlive each use of them.
  const auto* info = reinterpret_cast<const DRIVER_INFO_2W*>(buffer.data());
  if (!info->pDataFile || !*info->pDataFile) return false;
  const std::optional<std::string> file = platform::MapWindowsPath(info->pDataFile);
  if (!file) return false;
  std::string error;
  const std::shared_ptr<const platform::GpdFile> description = platform::GpdFile::LoadShared(*file, &error);
  if (!description) return false;
  const std::optional<std::string> keyword = description->Keyword("JXPDLType");
  if (!keyword) return false;
  return PdlTypeOfName(std::u16string(keyword->begin(), keyword->end()), type);
}

// A form counts as borderless when the key holds a value of that name. The value's type and
// content do not matter.
bool IsBorderlessForm(const char16_t* formName) {
  if (!formName) return false;
  std::u16string key = std::u16string(kVendorPrefix) + u"JX Unidrv\\Borderless Forms";
  HKEY k = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_QUERY_VALUE, nullptr, &k, nullptr) !=
      ERROR_SUCCESS)
    return false;
  DWORD type = 0, bytes = 0;
  bool exists = RegQueryValueExW(k, formName, nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS;
  RegCloseKey(k);
  return exists;
}

bool GetPrintProcessorEmfCaps(HANDLE printer, BYTE out[16]) {
  if (!printer || !out) return false;
  DWORD type = 0, needed = 0;
  GetPrinterDataW(printer, u"PrintProcCaps_EMF", &type, nullptr, 0, &needed);
  if (needed < 16) return false;
  std::vector<BYTE> data(needed);
  // The size is checked again because the value may have changed since the first call. Bytes after
  // the first 16 are dropped.
  if (GetPrinterDataW(printer, u"PrintProcCaps_EMF", &type, data.data(), needed, &needed) != ERROR_SUCCESS ||
      needed < 16)
    return false;
  std::memcpy(out, data.data(), 16);
  return true;
}

// Bit 0 of the number at offset 8 is the answer: 5 means yes, 4 means no.
bool PrintProcessorSupportsReverseOrder(HANDLE printer) {
  BYTE caps[16];
  return GetPrintProcessorEmfCaps(printer, caps) && (LONG(DwordAt(caps + 8)) & 1) != 0;
}

// Reads three groups of numbers from the block: a mode at 4068, a switch at 4128, and two pairs at
// 4120 and 4132 that must agree. The size limit of 4140 covers the last one read, at 4136.
bool IsJobStorageActive(const BYTE* b, size_t size) {
  if (!b || size < 4140) return false;
  LONG m = LONG(DwordAt(b + 4068)), s = LONG(DwordAt(b + 4128));
  const LONG f0 = LONG(DwordAt(b + 4120)), f1 = LONG(DwordAt(b + 4124));
  const LONG g0 = LONG(DwordAt(b + 4132)), g1 = LONG(DwordAt(b + 4136));
  // The first numbers must be equal unless the block's first is 0, and the second may not exceed
  // its partner: 0 and 3 against 5 and 3 pass, 0 and 4 against 5 and 3 fail.
  bool c = (f0 == g0 || f0 == 0) && f1 <= g1;
  if (m != 1) return c && ((m == 0 && s != 0) || m == 2);
  if (!c) return false;
  // Mode 1 also examines four numbers, in the group the switch selects. Two non-zero ones are
  // enough, and so is a zero in first place: 7,7,0,0 and 0,7,0,0 pass, while 7,0,0,0 does not.
  size_t first = s != 0 ? 4072 : 4096;
  int set = 0;
  for (int i = 0; i < 4; ++i) set += LONG(DwordAt(b + first + 4 * i)) != 0;
  return set >= 2 || LONG(DwordAt(b + first)) == 0;
}

// Returns 5 for a missing helper, apart from the 0 and 1 of a real answer. The option only has to
// exist; its text is not read.
int HasXpsFeature(IJXCoreUIHelper* core) {
  if (!core) return 5;
  if (!core->GetPropertySheetParam()) return 0;
  char16_t* option = nullptr;
  const bool has = core->GetOption(u"JXXPS", &option, -1, 0) == kCoreOk && option;
  delete[] reinterpret_cast<BYTE*>(option);
  return has ? 1 : 0;
}

// Unlike HasXpsFeature, this needs the option's text to be True, in upper or lower case. The size
// passed covers the public part of the DEVMODE and the driver's private part behind it.
bool IsXpsEnabledInDevMode(IPrintCoreHelper* core, const DEVMODEW* devmode) {
  if (!core || !devmode) return false;
  PCSTR option = nullptr;
  const DWORD size = DWORD(devmode->dmSize) + devmode->dmDriverExtra;
  if (core->GetOption(devmode, size, "JXXPS", &option) != S_OK || !option) return false;
  return platform::EqualsNoCase(platform::FromAnsi(option), u"True");
}

bool IsA4PaperCountry(const char16_t* countryCode) {
  if (!countryCode || !*countryCode) return false;
  long code = 0;
  for (const char16_t* p = countryCode; *p; ++p) {
    // Testing code before it is multiplied keeps it at 1000009 or less, so a long run of digits
    // cannot overflow it.
    if (*p < u'0' || *p > u'9' || code > 100000) return false;
    code = code * 10 + (*p - u'0');
  }
  // The Americas that print on Letter: North America (1, 2), Central and
  // South America (50-59) and the 500 range.
  if (code <= 2 || (code >= 50 && code <= 59) || (code >= 500 && code <= 599)) return false;
  // Codes outside the listed ranges count as A4: 49 and 600 arrive here, while 52 and 503 do not.
  return true;
}

bool IsA4PaperLocale() {
  static Environment environment;
  const int kind = environment.GetOsKind();
  char16_t country[16] = {};
  // The two branches ask about different locales: the user's default in the first, the system's in
  // the second. A failed call gives 0 and so the answer false.
  int read = (kind == Environment::kOsFiveOne || kind == Environment::kOsFiveTwo)
                 ? GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, country, 16)
                 : GetLocaleInfoEx(LOCALE_NAME_SYSTEM_DEFAULT, LOCALE_ICOUNTRY, country, 16);
  return read > 0 && IsA4PaperCountry(country);
}
