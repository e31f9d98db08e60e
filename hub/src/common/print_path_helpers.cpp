// Display attributes of a destination and the device acceptance test (see
// print_path_attributes.h).
#include <vector>

#include "hub/hub_utilities.h"
#include "hub/print_path_attributes.h"
#include "hub/printing_extension.h"
#include "hub/volatile_store.h"
#include "win32/registry.h"
#include "win32/strings.h"
#include "win32/spooler.h"

namespace {

constexpr UINT kPrinterInfoNameString = 22;
constexpr UINT kPrinterInfoAddressString = 21;

std::u16string Insert(const std::u16string& format, const char16_t* argument) {
  std::vector<char16_t> out(format.size() + (argument ? std::char_traits<char16_t>::length(argument) : 0) + 16, 0);
  FormatInsertArguments(out.data(), out.size(), format.c_str(), 1, argument ? argument : u"");
  return out.data();
}

bool BeginsWith(const std::u16string& text, const std::u16string& prefix) {
  return !prefix.empty() && text.compare(0, prefix.size(), prefix) == 0;
}

bool IsIpv4(const std::u16string& s) {
  int parts = 0;
  size_t at = 0;
  while (at <= s.size()) {
    size_t end = s.find(u'.', at);
    if (end == std::u16string::npos) end = s.size();
    if (end == at || end - at > 3) return false;
    int v = 0;
    for (size_t i = at; i < end; ++i) {
      if (s[i] < u'0' || s[i] > u'9') return false;
      v = v * 10 + (s[i] - u'0');
    }
    if (v > 255) return false;
    ++parts;
    at = end + 1;
  }
  return parts == 4;
}

bool IsIpv6(const std::u16string& s) {
  if (s.find(u':') == std::u16string::npos) return false;
  for (char16_t c : s)
    if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F') || c == u':' ||
          c == u'.' || c == u'%'))
      return false;
  return true;
}

bool IsHostName(const std::u16string& s) {
  if (s.empty() || s.size() > 255) return false;
  for (char16_t c : s)
    if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'-' ||
          c == u'.' || c == u'_'))
      return false;
  return true;
}

bool ParsePort(const std::u16string& s, DWORD* port) {
  if (s.empty() || s.size() > 5) return false;
  DWORD v = 0;
  for (char16_t c : s) {
    if (c < u'0' || c > u'9') return false;
    v = v * 10 + (c - u'0');
  }
  if (v == 0 || v > 65535) return false;
  *port = v;
  return true;
}

}  // namespace

bool SetPrintPathNickname(QPrint::PrintPathAttributes* path, const std::u16string& modelName) {
  if (!path || modelName.empty()) return false;
  std::u16string nickname = modelName;
  if (modelName.find(u"jx ") == std::u16string::npos && modelName.find(u"JX ") == std::u16string::npos &&
      modelName.find(u"Jx ") == std::u16string::npos && nickname.size() >= 2)
    nickname = std::u16string(modelName, 0, 2).append(u" ").append(modelName, 2);
  path->SetStringAttribute(u"Nickname", nickname, true);
  return true;
}

bool SetPrintPathPrinterInfo(QPrint::PrintPathAttributes* path, const char16_t* name, const char16_t* address) {
  if (!path) return false;
  std::u16string current = path->GetStringAttribute(u"PrinterInfo");
  if (name && *name && current.find(name) != std::u16string::npos) return true;
  hub::ExtensionRef ext(nullptr);
  QPrint::ResourceLoader loader = hub::CurrentResourceLoader();
  std::u16string text;
  if (name) text = Insert(loader.LoadString(kPrinterInfoNameString), name);
  bool showAddress = true;
  if (ext && ext->GetPolicy()) {
    hub::ManagedPolicy* policy = ext->GetPolicy();
    if (policy->IsInForce(ext->GetPrinterName(), false)) showAddress = policy->GetPolicyDword(u"ShowDeviceAddress", 0);
  }
  if (showAddress) {
    if (!text.empty()) text += u"\r\n";
    text += Insert(loader.LoadString(kPrinterInfoAddressString), address);
  }
  path->SetStringAttribute(u"PrinterInfo", text, true);
  return false;
}

bool SetPrintPathPrinterInfoA(QPrint::PrintPathAttributes* path, const char* name, const char16_t* address) {
  std::u16string wide;
  if (name && !MultiByteToWideString(std::string(name), wide, CP_ACP)) return false;
  return SetPrintPathPrinterInfo(path, name ? wide.c_str() : nullptr, address);
}

bool GetDeviceConfigAddress(QPrint::PrintPathAttributes* path, std::u16string& host, DWORD* kind, DWORD* port) {
  if (!path) return false;
  std::u16string text = path->GetStringAttribute(u"DeviceConfigAddress");
  if (text.empty()) return false;
  std::u16string h = text, p;
  if (text[0] == u'[') {
    size_t close = text.find(u']');
    if (close == std::u16string::npos) return false;
    h = text.substr(1, close - 1);
    if (close + 1 < text.size()) {
      if (text[close + 1] != u':') return false;
      p = text.substr(close + 2);
      if (p.empty()) return false;
    }
    if (!IsIpv6(h)) return false;
  } else if (text.find(u':') == text.rfind(u':') && text.find(u':') != std::u16string::npos) {
    size_t colon = text.find(u':');
    h = text.substr(0, colon);
    p = text.substr(colon + 1);
    if (p.empty()) return false;
  }
  DWORD parsedPort = port ? *port : 9100;
  if (!p.empty() && !ParsePort(p, &parsedPort)) return false;
  DWORD k;
  if (IsIpv4(h) || IsIpv6(h))
    k = 2;
  else if (IsHostName(h))
    k = 4;
  else
    return false;
  host = h;
  if (kind) *kind = k;
  if (port) *port = parsedPort;
  return true;
}

namespace hub {

const char16_t* const kMakerPrefixes[10] = {u"JX ",        u"jx ",       u"Morvane-Tessaly", u"Corrano",
                                            u"JXCorrano",  u"Tovelin",   u"JXTovelin",       u"Bramwell",
                                            u"JXBramwell", u"MORVANE-TESSALY"};

bool HasMakerPrefix(const std::u16string& model) {
  for (const char16_t* prefix : kMakerPrefixes)
    if (BeginsWith(model, prefix)) return true;
  return false;
}

bool HasPartnerPrefix(const std::u16string& model) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kJXPrintSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD type = 0, size = 0;
  bool found = false;
  if (RegQueryValueExW(key, kPartnerPrefixesValue, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
      type == REG_MULTI_SZ && size) {
    std::vector<char16_t> list(size / 2 + 2, 0);
    if (RegQueryValueExW(key, kPartnerPrefixesValue, nullptr, &type, reinterpret_cast<LPBYTE>(list.data()),
                         &size) == ERROR_SUCCESS)
      for (const char16_t* p = list.data(); *p && !found; p += std::char_traits<char16_t>::length(p) + 1)
        found = BeginsWith(model, p);
  }
  RegCloseKey(key);
  return found;
}

}  // namespace hub

bool VerifyDeviceVendor(QPrint::PrintPathAttributes* path, const std::u16string& modelName, const char16_t* printerName,
                        bool doNotStore) {
  hub::ExtensionRef ext(printerName);
  bool accepted = false;
  if (!modelName.empty()) {
    DWORD verify = 0;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kJXPrintSettingsKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
      DWORD type = 0, data = 0, size = sizeof data;
      if (RegQueryValueExW(key, u"QuesDeviceVerify", nullptr, &type, reinterpret_cast<LPBYTE>(&data), &size) ==
              ERROR_SUCCESS &&
          size == sizeof data) {
        if (type == REG_DWORD) verify = data;
        if (type == REG_DWORD_BIG_ENDIAN)
          verify = (data >> 24) | ((data >> 8) & 0xFF00) | ((data << 8) & 0xFF0000) | (data << 24);
      }
      RegCloseKey(key);
    }
    std::u16string lower = modelName;
    for (auto& c : lower)
      if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
    accepted = (verify & 0x200) || hub::HasMakerPrefix(modelName) || hub::HasPartnerPrefix(modelName) ||
               lower.compare(0, 7, u"kestrin") == 0;
    if (accepted && ext) {
      hub::SelectionSettings* settings = ext->selectionSettings();
      bool onlyMaker = settings && !settings->IsAnyVendorAllowed();
      if (!onlyMaker && path) onlyMaker = ext->HasJobDeliverySettings(printerName, nullptr, path, nullptr);
      if (onlyMaker) accepted = hub::HasMakerPrefix(modelName);
    }
  }
  // Only a device that was identified gets a verdict: a queue whose device
  // did not answer (nothing on its port yet) is not one the vendor check
  // refused, and a stored refusal would delete each of its jobs.
  if (!doNotStore && !modelName.empty() && printerName && *printerName) {
    HANDLE printer = nullptr;
    if (OpenPrinterWithAccess(printerName, &printer, PRINTER_ALL_ACCESS)) {
      DWORD value = accepted ? 1 : 0;
      SetPrinterDataW(printer, u"QuesDeviceVerify", REG_DWORD, reinterpret_cast<LPBYTE>(&value), sizeof value);
      ClosePrinter(printer);
    }
  }
  return accepted;
}
