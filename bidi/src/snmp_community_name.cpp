// SNMP community-name sources and their resolution.
#include "bidi/snmp_community_name.h"

#include <cstring>
#include <vector>

#include "win32/registry.h"
#include "win32/spooler.h"

namespace snmp_community {
const char16_t kPolicyKey[] = u"Software\\Policies\\Morvane-Tessaly\\JX Print Settings\\ADSPrintPolicy";
const char16_t kGlobalKey[] = u"SOFTWARE\\Morvane-Tessaly\\SNMP";
const char16_t kSharedIoKey[] =
    u"Software\\Morvane-Tessaly\\Brenholt Shared IO\\Protocols\\tovsib14.exe\\SNMPCommunityName\\Get";
const char16_t kValueName[] = u"QuesSNMPCommunityName";
}  // namespace snmp_community

namespace {

constexpr DWORD kRegistryChars = 33;  // 32 characters and the terminator
constexpr DWORD kQueueBytes = 76;     // 38 wide characters

std::u16string UpToZero(const char16_t* text, size_t maxChars) {
  size_t n = 0;
  while (n < maxChars && text[n] != 0) ++n;
  return std::u16string(text, n);
}

std::u16string ReadRegistryName(HKEY root, const char16_t* path, const char16_t* valueName) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return {};
  char16_t buffer[kRegistryChars] = {};
  DWORD size = sizeof(buffer);
  DWORD type = 0;
  LSTATUS rc = RegQueryValueExW(key, valueName, nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS) return {};
  return UpToZero(buffer, kRegistryChars);
}

bool WriteRegistryName(HKEY root, const char16_t* path, const char16_t* valueName, const std::u16string& text) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  LSTATUS rc = RegSetValueExW(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                              static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)));
  RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

}  // namespace

SNMPADSCommunityName::SNMPADSCommunityName() {
  assign(ReadRegistryName(HKEY_CURRENT_USER, snmp_community::kPolicyKey, snmp_community::kValueName));
}
SNMPADSCommunityName::~SNMPADSCommunityName() = default;
bool SNMPADSCommunityName::Save(const std::u16string& text) {
  assign(text);
  return WriteRegistryName(HKEY_CURRENT_USER, snmp_community::kPolicyKey, snmp_community::kValueName, text);
}

SNMPGlobalCommunityName::SNMPGlobalCommunityName() {
  assign(ReadRegistryName(HKEY_LOCAL_MACHINE, snmp_community::kGlobalKey, snmp_community::kValueName));
}
SNMPGlobalCommunityName::~SNMPGlobalCommunityName() = default;
bool SNMPGlobalCommunityName::Save(const std::u16string& text) {
  assign(text);
  return WriteRegistryName(HKEY_LOCAL_MACHINE, snmp_community::kGlobalKey, snmp_community::kValueName, text);
}

SNMPQueueCommunityName::SNMPQueueCommunityName(const std::u16string& queueName) {
  if (queueName.empty()) return;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE h = nullptr;
  if (!OpenPrinterW(queueName.c_str(), &h, &defaults) || !h) return;
  printer_ = h;
  ownsPrinter_ = true;
  DWORD type = 0;
  DWORD needed = 0;
  if (GetPrinterDataW(printer_, snmp_community::kValueName, &type, nullptr, 0, &needed) != ERROR_MORE_DATA) return;
  // A value that does not fit the 38-character buffer can never be a valid
  // name; it is rejected rather than read cut short.
  if (needed > kQueueBytes) return;
  char16_t buffer[kQueueBytes / 2] = {};
  if (GetPrinterDataW(printer_, snmp_community::kValueName, &type, reinterpret_cast<LPBYTE>(buffer), kQueueBytes,
                      &needed) == ERROR_SUCCESS)
    assign(UpToZero(buffer, kQueueBytes / 2));
}
SNMPQueueCommunityName::~SNMPQueueCommunityName() {
  if (ownsPrinter_ && printer_) ClosePrinter(printer_);
}
bool SNMPQueueCommunityName::Save(const std::u16string& text) {
  assign(text);
  if (!printer_) return false;
  return SetPrinterDataW(printer_, snmp_community::kValueName, REG_SZ,
                         reinterpret_cast<LPBYTE>(const_cast<char16_t*>(text.c_str())),
                         static_cast<DWORD>((text.size() + 1) * sizeof(char16_t))) == ERROR_SUCCESS;
}

SNMPCIOCommunityName::SNMPCIOCommunityName(const std::u16string& value, const std::u16string& toolName)
    : toolName_(toolName) {
  assign(value);
}
SNMPCIOCommunityName::SNMPCIOCommunityName(const std::u16string& value, const char16_t* toolName)
    : toolName_(toolName ? toolName : u"") {
  assign(value);
}
SNMPCIOCommunityName::~SNMPCIOCommunityName() = default;
bool SNMPCIOCommunityName::Commit() { return Save(*this); }
bool SNMPCIOCommunityName::Save(const std::u16string& text) {
  std::u16string copy = text;  // text may be this object itself
  assign(copy);
  if (toolName_.empty()) return true;
  return WriteRegistryName(HKEY_LOCAL_MACHINE, snmp_community::kSharedIoKey, toolName_.c_str(), copy);
}
std::u16string SNMPCIOCommunityName::Read(const std::u16string& toolName) {
  if (toolName.empty()) return {};
  return ReadRegistryName(HKEY_LOCAL_MACHINE, snmp_community::kSharedIoKey, toolName.c_str());
}

const std::u16string& SNMPCommunityNameComposite::Resolve(const std::u16string& queueName) {
  SNMPQueueCommunityName queue(queueName);
  if (SNMPCommunityName::IsValid(name_)) return name_;
  SNMPADSCommunityName policy;
  SNMPGlobalCommunityName global;
  if (SNMPCommunityName::IsValid(policy))
    name_ = policy;
  else if (SNMPCommunityName::IsValid(queue))
    name_ = queue;
  else if (SNMPCommunityName::IsValid(global))
    name_ = global;
  else
    name_ = u"public";
  return name_;
}
