// A managed-print policy document, any bytes, as a download gives it: read
// into the policy cache, then the managed lists it names registered as
// search sources. Both end in time; the cache's own bookkeeping stays as it
// was; no list is registered that the cache does not name.
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_fixture.h"
#include "hub/managed_list_discovery.h"
#include "hub/managed_print_policy.h"
#include "hub/policy_parser.h"
#include "hub/volatile_store.h"
#include "win32/registry.h"
#include "win32/system.h"

namespace {

const std::u16string kCache = std::u16string(kJXPrintSettingsKey) + u"\\127.0.0.1";
constexpr const char16_t* kPolicyLocation = u"/nonexistent/tovfuzz/policy.xml";

HKEY Create(const std::u16string& path, DWORD options) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, options, KEY_ALL_ACCESS, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    std::abort();
  return key;
}

void SetDword(HKEY key, const char16_t* name, DWORD value) {
  RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

std::u16string ReadText(HKEY key, const char16_t* name) {
  char16_t text[256] = {};
  DWORD size = sizeof text - 2, type = 0;
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) != ERROR_SUCCESS) return {};
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tovfuzz::Queue();  // a system root for the registry, COM and the XML services
  RegDeleteTreeW(HKEY_CURRENT_USER, kCache.c_str());
  HKEY settings = Create(kJXPrintSettingsKey, 0);
  SetDword(settings, u"ZORQVA", QPrint::kPolicyConfiguredMarker);
  RegCloseKey(settings);
  // A configured policy read a moment ago from a place that no longer
  // answers, so nothing is downloaded again.
  HKEY cache = Create(kCache, REG_OPTION_VOLATILE);
  RegSetValueExW(cache, u"Policy", 0, REG_SZ, reinterpret_cast<const BYTE*>(kPolicyLocation),
                 DWORD((std::char_traits<char16_t>::length(kPolicyLocation) + 1) * 2));
  const DWORD now = GetTickCount() - 1;
  SetDword(cache, u"LastPolicyQuery", now);
  SetDword(cache, u"RefreshPolicy", 24);
  const std::string text(reinterpret_cast<const char*>(data), size);
  {
    QPrint::ManagedPrintPolicyParser parser(cache);
    parser.ParseText(text.c_str());
  }
  // The document writes only policy values.
  if (ReadText(cache, u"Policy") != kPolicyLocation) std::abort();
  DWORD lastQuery = 0, length = 4, type = 0;
  if (RegQueryValueExW(cache, u"LastPolicyQuery", nullptr, &type, reinterpret_cast<BYTE*>(&lastQuery), &length) !=
          ERROR_SUCCESS ||
      lastQuery != now)
    std::abort();
  DWORD values = 0;
  if (RegQueryInfoKeyW(cache, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                       nullptr, nullptr) != ERROR_SUCCESS)
    std::abort();
  RegCloseKey(cache);
  {
    QPrint::ManagedPrintPolicy policy;
    QPrint::RegisterManagedListComponents(&policy);
    // The policy's own list, and one for each name and path pair the cache
    // holds (two values each).
    if (QPrint::ManagedListRegistrations().size() > 1 + values / 2) std::abort();
    QPrint::UnregisterManagedListComponents();
  }
  return 0;
}
