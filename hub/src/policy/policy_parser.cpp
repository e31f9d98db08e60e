// The policy document reader (see policy_parser.h).
#include "hub/policy_parser.h"

#include <cstdio>
#include <cstdlib>

#include "hub/cached_file_reader.h"
#include "platform/text.h"
#include "win32/strings.h"
#include "win32/system.h"

namespace QPrint {
namespace {

enum PolicyElement : DWORD {
  kUnknown = 0,
  kRefreshPolicy = 1,
  kCustomMpl,
  kName,
  kPath,
  kXmlType,
  kApplication,
  kOther,
};

// The element table, in the document vocabulary's order.
const ElementTableEntry kPolicyElements[] = {
    {u"RefreshPolicy", kRefreshPolicy, kSaxInteger},
    {u"Userid", kOther, kSaxString},
    {u"JobAccountingModule", kOther, kSaxString},
    {u"JobAccountingAPIName", kOther, kSaxString},
    {u"JobAccountingURL", kOther, kSaxString},
    {u"VendorPortName", kOther, kSaxString},
    {u"JobDeliveryModule", kOther, kSaxString},
    {u"JobDeliveryAPIName", kOther, kSaxString},
    {u"JobDeliveryURL", kOther, kSaxString},
    {u"JobCompleteURL", kOther, kSaxString},
    {u"Restricted", kOther, kSaxBoolean},
    {u"ShowDriverSettings", kOther, kSaxBoolean},
    {u"ShowDeviceAddress", kOther, kSaxBoolean},
    {u"ShowMakePermanent", kOther, kSaxBoolean},
    {u"ShowProfiles", kOther, kSaxBoolean},
    {u"LocalPorts", kOther, kSaxBoolean},
    {u"NetworkShares", kOther, kSaxBoolean},
    {u"RendezvousTCPIP", kOther, kSaxBoolean},
    {u"Bluetooth", kOther, kSaxBoolean},
    {u"JXMPLOnly", kOther, kSaxBoolean},
    {u"JXManagedPrinterListURL", kOther, kSaxString},
    {u"CustomMPL", kCustomMpl, kSaxContainer},
    {u"Name", kName, kSaxString},
    {u"Path", kPath, kSaxString},
    {u"Color", kOther, kSaxBoolean},
    {u"RequireJXDevices", kOther, kSaxBoolean},
    {u"DeviceVerifyLevel", kOther, kSaxString},
    {u"WhenPrinting", kOther, kSaxString},
    {u"xmlType", kXmlType, kSaxString},
    {u"PolicyInfoLinkName", kOther, kSaxString},
    {u"PolicyInfoLinkURL", kOther, kSaxString},
    {u"JobDeliveryMode", kOther, kSaxString},
    {u"CheckStatus", kOther, kSaxBoolean},
    {u"SundayColor", kOther, kSaxString},
    {u"MondayColor", kOther, kSaxString},
    {u"TuesdayColor", kOther, kSaxString},
    {u"WednesdayColor", kOther, kSaxString},
    {u"ThursdayColor", kOther, kSaxString},
    {u"FridayColor", kOther, kSaxString},
    {u"SaturdayColor", kOther, kSaxString},
#define TOV_DAY_WINDOW(day)                                                                        \
  {day u"ColorOnHour", kOther, kSaxInteger}, {day u"ColorOffHour", kOther, kSaxInteger},         \
      {day u"ColorOnMinute", kOther, kSaxInteger}, {day u"ColorOffMinute", kOther, kSaxInteger}
    TOV_DAY_WINDOW(u"Sunday"),
    TOV_DAY_WINDOW(u"Monday"),
    TOV_DAY_WINDOW(u"Tuesday"),
    TOV_DAY_WINDOW(u"Wednesday"),
    TOV_DAY_WINDOW(u"Thursday"),
    TOV_DAY_WINDOW(u"Friday"),
    TOV_DAY_WINDOW(u"Saturday"),
#undef TOV_DAY_WINDOW
    {u"ApplicationExclude", kOther, kSaxInteger},
    {u"Application", kApplication, kSaxContainer},
    {u"DuplexDefault", kOther, kSaxInteger},
    {u"EconomodeDefault", kOther, kSaxInteger},
    {u"PrivatePrintDefault", kOther, kSaxInteger},
    {u"PrivatePrintPin", kOther, kSaxInteger},
    {u"TamberQACDefault", kOther, kSaxInteger},
    {u"QuesSNMPCommunityName", kOther, kSaxString},
    {u"ServicesTab", kOther, kSaxBoolean},
    {u"GrayscaleDefault", kOther, kSaxInteger},
    {u"OfficeInkDefault", kOther, kSaxInteger},
    {nullptr, 0, 0},
};

// Names outside the table that readers of the cache read: the queue
// defaults and feature switches of the features applicator and the
// completion values of job delivery.
const char16_t* const kUntypedPolicyNames[] = {
    u"SEPMinimumPasswordLength", u"AllowUserDefaults", u"OnlineDiagnostics", u"OnlineSupport",
    u"ProductManuals", u"DriverUpdates", u"OrderSupplies", u"JobCompleteExe", u"JobCompleteModule",
    u"JobCompleteAPI", u"JobCompleteReUserBrowserSession",
};

bool StartsWithNumber(const std::u16string& name, const char16_t* prefix) {
  size_t n = std::char_traits<char16_t>::length(prefix);
  if (name.size() <= n || _wcsnicmp(name.c_str(), prefix, n) != 0) return false;
  for (size_t i = n; i < name.size(); ++i)
    if (name[i] < u'0' || name[i] > u'9') return false;
  return true;
}

std::u16string Decimal(long long value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%lld", value);
  return std::u16string(buffer, buffer + std::char_traits<char>::length(buffer));
}

}  // namespace

std::u16string TrimXmlText(const std::u16string& text) {
  auto blank = [](char16_t c) { return c == u'\r' || c == u'\n' || c == u'\t' || c == u' '; };
  size_t begin = 0, end = text.size();
  while (begin < end && blank(text[begin])) ++begin;
  while (end > begin && blank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

bool IsPolicyValueName(const std::u16string& name) {
  for (const ElementTableEntry* e = kPolicyElements; e->name; ++e)
    if (e->id != kName && e->id != kPath && e->id != kXmlType && e->type != kSaxContainer &&
        _wcsicmp(e->name, name.c_str()) == 0)
      return true;
  for (const char16_t* n : kUntypedPolicyNames)
    if (_wcsicmp(n, name.c_str()) == 0) return true;
  return StartsWithNumber(name, u"Application_") || StartsWithNumber(name, u"CustomMPLName") ||
         StartsWithNumber(name, u"CustomMPLPath") || StartsWithNumber(name, u"CustomMPLType") ||
         _wcsicmp(name.c_str(), u"CustomMPLCount") == 0;
}

ManagedPrintPolicyParser::ManagedPrintPolicyParser(HKEY cacheKey) : MSSAXParser(kPolicyElements) {
  HKEY key = nullptr;
  if (cacheKey && RegOpenKeyExW(cacheKey, nullptr, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) key_ = key;
}

ManagedPrintPolicyParser::~ManagedPrintPolicyParser() {
  if (key_) RegCloseKey(key_);
}

void ManagedPrintPolicyParser::WriteString(const std::u16string& name, const std::u16string& text) {
  if (!key_) return;
  if (!IsPolicyValueName(name)) {
    OutputDebugStringW((u"Policy document: value name not taken: " + name).c_str());
    return;
  }
  // No address, module or list path comes near this; a longer text is not
  // stored.
  if (text.size() > kMaxPolicyTextChars) {
    OutputDebugStringW((u"Policy document: value too long, not taken: " + name).c_str());
    return;
  }
  RegSetValueExW(key_, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                 DWORD((text.size() + 1) * sizeof(char16_t)));
}

void ManagedPrintPolicyParser::WriteDword(const std::u16string& name, DWORD value) {
  if (!key_) return;
  if (!IsPolicyValueName(name)) {
    OutputDebugStringW((u"Policy document: value name not taken: " + name).c_str());
    return;
  }
  RegSetValueExW(key_, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

bool ManagedPrintPolicyParser::ParseFile(const char16_t* location) {
  customCount_ = 0;
  applicationCount_ = 1;
  pendingName_.clear();
  pendingPath_.clear();
  pendingKind_ = 0;
  if (!location) return false;
  std::u16string where(location);
  std::string text;
  bool isUrl = where.find(u"http://") != std::u16string::npos || where.find(u"https://") != std::u16string::npos;
  if (!isUrl) {
    if (!ReadFileText(where, text)) text.clear();
  } else {
    DWORD status = 0;
    if (!DownloadToString(text, where, &status, kPolicyDownloadTimeoutMs)) {
      text.clear();
      if (status == 403 && where.find(u"http://") != std::u16string::npos && where.size() > 7) {
        std::u16string secure = u"https://" + where.substr(7);
        if (!DownloadToString(text, secure, &status, kPolicyDownloadTimeoutMs)) text.clear();
      }
    }
  }
  if (text.empty()) return false;
  if (!IsUtf8Declared(text.c_str())) text = ConvertAnsiXmlToUtf8(text.c_str());
  return ParseText(text.c_str());
}

void ManagedPrintPolicyParser::OnStringElement(LevelData& level, const std::u16string& raw) {
  std::u16string text = TrimXmlText(raw);
  switch (level.id) {
    case kName: pendingName_ = text; return;
    case kPath: pendingPath_ = text; return;
    case kXmlType: pendingKind_ = _wcsicmp(text.c_str(), u"QRL") == 0 ? 1 : 0; return;
    default: WriteString(level.name, text); return;
  }
}

void ManagedPrintPolicyParser::OnIntegerElement(LevelData& level, DWORD number) { WriteDword(level.name, number); }

void ManagedPrintPolicyParser::OnBooleanElement(LevelData& level, bool value) {
  WriteDword(level.name, value ? 1 : 0);
}

void ManagedPrintPolicyParser::OnContainerEnd(LevelData& level, const std::u16string& text) {
  if (level.id == kCustomMpl) {
    if (!pendingName_.empty() && !pendingPath_.empty()) {
      std::u16string n = Decimal(customCount_);
      WriteString(u"CustomMPLPath" + n, pendingPath_);
      WriteDword(u"CustomMPLType" + n, pendingKind_);
      WriteString(u"CustomMPLName" + n, pendingName_);
      ++customCount_;
      WriteDword(u"CustomMPLCount", customCount_);
    }
    // A group's name and path belong to that group alone: an incomplete
    // group is dropped rather than lending its name to the next one.
    pendingName_.clear();
    pendingPath_.clear();
    pendingKind_ = 0;
  } else if (level.id == kApplication) {
    WriteString(u"Application_" + Decimal(applicationCount_), text);
    ++applicationCount_;
  }
}

void ManagedPrintPolicyParser::OnUntypedElement(LevelData& level, const std::u16string& raw) {
  std::u16string text = TrimXmlText(raw);
  if (text.empty()) return;
  for (const char16_t* yes : {u"true", u"enable", u"1"})
    if (_wcsicmp(text.c_str(), yes) == 0) return OnBooleanElement(level, true);
  for (const char16_t* no : {u"false", u"disabled", u"0"})
    if (_wcsicmp(text.c_str(), no) == 0) return OnBooleanElement(level, false);
  int number = _wtoi(text.c_str());
  // A count of lists is never negative: "-1" would be read as 4294967295.
  if (number < 0 && _wcsicmp(level.name.c_str(), u"CustomMPLCount") == 0) {
    OutputDebugStringW((u"Policy document: a negative count is not taken: " + level.name).c_str());
    return;
  }
  if (Decimal(number) == text) return OnIntegerElement(level, DWORD(number));
  WriteString(level.name, text);
}

}  // namespace QPrint
