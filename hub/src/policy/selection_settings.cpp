// The chooser's selection settings (see selection_settings.h).
#include "hub/registry_values.h"
#include "hub/selection_settings.h"

#include <cstring>
#include <vector>

#include "hub/managed_print_policy.h"
#include "hub/resource_loader.h"
#include "hub/target_history.h"

namespace QPrint {
namespace {

HKEY Reopen(HKEY key) {
  HKEY own = nullptr;
  if (key && RegOpenKeyExW(key, nullptr, 0, KEY_ALL_ACCESS, &own) != ERROR_SUCCESS) own = nullptr;
  return own;
}

// The hub's one reader: a big-endian DWORD is read as the number it holds,
// and a string of an odd size or without its terminator ends where it ends.
bool ReadDword(HKEY key, const char16_t* name, DWORD& out) { return ReadRegistryDword(key, name, out); }

bool ReadString(HKEY key, const char16_t* name, std::u16string& out) { return ReadRegistryString(key, name, out); }

void WriteString(HKEY key, const char16_t* name, const std::u16string& text) {
  if (key)
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   DWORD((text.size() + 1) * sizeof(char16_t)));
}

std::u16string Lower(std::u16string text) {
  for (char16_t& c : text)
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  return text;
}

}  // namespace

bool ProfileListHolds(const std::u16string& list, const std::u16string& name) {
  for (size_t at = 0; at < list.size();) {
    size_t end = list.find(u';', at);
    if (end == std::u16string::npos) end = list.size();
    if (list.compare(at, end - at, name) == 0) return true;
    at = end + 1;
  }
  return false;
}

std::u16string ProfileListWithout(const std::u16string& list, const std::u16string& name) {
  std::u16string out;
  for (size_t at = 0; at < list.size();) {
    size_t end = list.find(u';', at);
    bool ended = end != std::u16string::npos;
    if (!ended) end = list.size();
    if (list.compare(at, end - at, name) != 0) out += list.substr(at, end - at) + (ended ? u";" : u"");
    at = end + 1;
  }
  return out;
}

SelectionSettings::SelectionSettings(const std::u16string& temporaryFolder, HKEY settingsKey, HKEY historyKey,
                                     const ResourceLoader* resources, const char16_t* printerName,
                                     ManagedPrintPolicy* policy)
    : temporaryFolder_(temporaryFolder),
      settingsKey_(Reopen(settingsKey)),
      historyKey_(Reopen(historyKey)),
      printerName_(printerName ? printerName : u""),
      policy_(policy) {
  if (resources) currentProfile = resources->LoadString(kDefaultProfileNameId);
  DWORD value = 0;
  if (ReadDword(settingsKey_, u"PromptMethod", value) && value < 3) promptMethod_ = value;
  if (ReadDword(settingsKey_, u"DeviceVerifyLevel", value) && value < 3) verifyLevel_ = value;
  if (ReadDword(settingsKey_, u"EnableProfiles", value)) profilesOffered_ = value != 0;
  if (ReadDword(settingsKey_, u"Restricted", value) && value != 0) restricted_ = true;

  if (policy_ && policy_->IsEnabled(printerName_.c_str(), false)) {
    if (policy_->GetPolicyBool(u"Restricted", false))
      restricted_ = true;
    else
      profilesOffered_ = policy_->GetPolicyBool(u"ShowProfiles", profilesOffered_);
    std::u16string text;
    if (policy_->GetPolicyString(u"DeviceVerifyLevel", text)) {
      text = Lower(text);
      if (text == u"high") verifyLevel_ = 0;
      else if (text == u"medium") verifyLevel_ = 1;
      else if (text == u"low") verifyLevel_ = 2;
    }
    if (policy_->GetPolicyString(u"WhenPrinting", text)) {
      text = Lower(text);
      if (text == u"always") promptMethod_ = 0;
      else if (text == u"firstjob") promptMethod_ = 1;
      else if (text == u"onerror") promptMethod_ = 2;
    }
  }
}

SelectionSettings::~SelectionSettings() {
  if (settingsKey_) RegCloseKey(settingsKey_);
  if (historyKey_) RegCloseKey(historyKey_);
}

bool SelectionSettings::ReadSettingDword(const char16_t* name, DWORD& value) const {
  return ReadDword(settingsKey_, name, value);
}

bool SelectionSettings::IsAnyVendorAllowed() const {
  if (policy_ && policy_->IsEnabled(printerName_.c_str(), false) && policy_->GetPolicyBool(u"RequireJXDevices", false))
    return false;
  return true;
}

void SelectionSettings::SetCurrentProfileName(const std::u16string& name) {
  currentProfile = name;
  WriteString(settingsKey_, u"CurrentProfile", name);
}

bool SelectionSettings::SetCurrentProfile(const std::u16string& name) {
  if (name == currentProfile) return true;
  // The name makes a key below the user's settings and an entry of a
  // ";"-separated list: one that would reach another key or split the list
  // is refused.
  if (!IsValidProfileName(name) || name.find(u';') != std::u16string::npos) return false;
  currentProfile = name;
  if (!settingsKey_) return false;
  HKEY history = nullptr;
  DWORD disposition = 0;
  if (RegCreateKeyExW(settingsKey_, (name + u"\\Target History").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                      &history, &disposition) != ERROR_SUCCESS)
    return false;
  if (disposition == REG_CREATED_NEW_KEY) {
    std::u16string list;
    ReadString(settingsKey_, u"CustomProfiles", list);
    if (!ProfileListHolds(list, name)) WriteString(settingsKey_, u"CustomProfiles", list + name + u";");
  }
  if (historyKey_) RegCloseKey(historyKey_);
  historyKey_ = history;
  WriteString(settingsKey_, u"CurrentProfile", name);
  return true;
}

LONG SelectionSettings::StoreSelectionValue(const std::u16string& name, DWORD value) {
  if (settingsKey_)
    lastWrite_ = RegSetValueExW(settingsKey_, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                                sizeof value);
  if (name == u"PromptMethod") promptMethod_ = value;
  if (name == u"DeviceVerifyLevel") verifyLevel_ = value;
  return lastWrite_;
}

void SelectionSettings::RemoveCustomProfile(const std::u16string& name) {
  std::u16string list;
  if (!ReadString(settingsKey_, u"CustomProfiles", list) || !ProfileListHolds(list, name)) return;
  WriteString(settingsKey_, u"CustomProfiles", ProfileListWithout(list, name));
}

}  // namespace QPrint
