// Target history and history profiles (see target_history.h).
#include "hub/target_history.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "foundation/multi_type_string.h"
#include "hub/discovery.h"
#include "hub/registry_values.h"
#include "hub/volatile_store.h"
#include "win32/strings.h"

namespace QPrint {

namespace {

HistoryAddressResolver g_resolver = nullptr;

REGSAM Access(int mode) { return mode == 0 ? KEY_READ : mode == 1 ? KEY_WRITE : KEY_ALL_ACCESS; }

// The number of values the key holds: no stored length reaches past it.
DWORD ValueCount(HKEY key) {
  DWORD values = 0;
  if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr, nullptr,
                       nullptr) != ERROR_SUCCESS)
    return 0;
  return values;
}

std::u16string Decimal(DWORD n) {
  const std::string digits = std::to_string(n);
  return std::u16string(digits.begin(), digits.end());
}

std::u16string Name(const char* format, size_t i) {
  char text[32];
  std::snprintf(text, sizeof text, format, int(i));
  return std::u16string(text, text + std::strlen(text));
}

std::u16string ProfileKey(const std::u16string& name) { return std::u16string(kJXPrintSettingsKey) + u"\\" + name; }

std::u16string Trim(std::u16string text, bool leading, bool trailing) {
  TrimWhitespace(text, leading, trailing);
  return text;
}

std::unique_ptr<PrintPath> ResolveLegacyHistoryText(const std::u16string& text) {
  std::u16string name, address;
  const size_t equals = text.find(u'=');
  if (equals != std::u16string::npos) {
    address = Trim(text.substr(equals + 1), true, false);
    name = Trim(text.substr(0, equals), true, true);
  } else {
    address = text;
  }
  const std::u16string display = name.empty() ? address : name;
  return g_resolver ? g_resolver(address, name, display) : ResolveAddressThroughServices(address, name, display);
}

}  // namespace

void SetHistoryAddressResolver(HistoryAddressResolver resolver) { g_resolver = resolver; }

bool IsValidProfileName(const std::u16string& name) {
  return !name.empty() && name.find(u'\\') == std::u16string::npos;
}

std::unique_ptr<PrintPath> LoadHistoryEntry(HKEY key, const std::u16string& valueName) {
  std::u16string text;
  if (!ReadRegistryString(key, valueName, text) || text.empty()) return nullptr;
  std::string narrow;
  WideToAnsiString(text, narrow);
  if (auto path = PrintPathFromXml(narrow.c_str())) return path;
  if (text.rfind(u"<?xml", 0) == 0) return nullptr;
  return ResolveLegacyHistoryText(text);
}

// ---- TargetHistory ----

TargetHistory::TargetHistory(HKEY key, int mode) { SetKey(key, mode); }

TargetHistory::~TargetHistory() { CloseKey(); }

void TargetHistory::SetKey(HKEY key, int mode) {
  CloseKey();
  m_mode = mode;
  if (key && RegOpenKeyExW(key, nullptr, 0, Access(mode), &m_key) != ERROR_SUCCESS) m_key = nullptr;
}

void TargetHistory::CloseKey() {
  if (m_key) RegCloseKey(m_key);
  m_key = nullptr;
}

bool TargetHistory::Load() {
  if (memoryOnly) return true;
  m_entries.clear();
  if (!m_key) return true;
  m_problem.clear();
  DWORD limit = 0;
  if (!ReadRegistryDword(m_key, u"HistoryLimit", limit)) m_limit = 10;
  else if (limit) m_limit = limit;
  DWORD length = 0;
  if (!ReadRegistryDword(m_key, u"HistoryLength", length)) return true;
  // The stored length is outside input: it never reaches past the values
  // the key holds (an entry and its age each), nor past the bound.
  const DWORD present = ValueCount(m_key);
  const DWORD readable = std::min(kMaxHistoryLength, present);
  if (length > readable) {
    m_problem = u"history length " + Decimal(length) + u" refused: the key holds " + Decimal(present) +
                u" values, at most " + Decimal(kMaxHistoryLength) + u" entries are read";
    length = readable;
  }
  struct Record {
    DWORD age = 0;
    std::unique_ptr<PrintPath> path;
  };
  std::vector<Record> records;
  records.reserve(length);
  for (DWORD i = 0; i < length; ++i) {
    Record r;
    ReadRegistryDword(m_key, Name("TargetAge%d", i), r.age, true);
    r.path = LoadHistoryEntry(m_key, Name("Target%d", i));
    DWORD type = 0;
    if (!r.path && RegQueryValueExW(m_key, Name("Target%d", i).c_str(), nullptr, &type, nullptr, nullptr) ==
                       ERROR_SUCCESS) {
      if (!m_problem.empty()) m_problem += u"; ";
      m_problem += u"entry " + Name("Target%d", i) + u" cannot be read and is left out";
    }
    records.push_back(std::move(r));
  }
  std::stable_sort(records.begin(), records.end(), [](const Record& a, const Record& b) { return a.age < b.age; });
  for (Record& r : records)
    if (r.path) m_entries.emplace_back(r.path.release());
  return true;
}

bool TargetHistory::Save() {
  if (memoryOnly || !m_key) return true;
  bool ok = true;
  auto check = [&](LONG result) {
    if (result != ERROR_SUCCESS) {
      m_lastError = result;
      ok = false;
    }
  };
  const DWORD length = DWORD(m_entries.size());
  check(RegSetValueExW(m_key, u"HistoryLimit", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&m_limit), 4));
  check(RegSetValueExW(m_key, u"HistoryLength", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&length), 4));
  DWORD i = 0;
  for (const auto& entry : m_entries) {
    std::u16string text;
    MultiByteToWideString(entry->ToXml(), text, CP_ACP);
    check(RegSetValueExW(m_key, Name("Target%d", i).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                         DWORD((text.size() + 1) * 2)));
    check(RegSetValueExW(m_key, Name("TargetAge%d", i).c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&i), 4));
    ++i;
  }
  // The entries of an older, longer history: found among the values the key
  // holds, whatever length was stored.
  std::vector<std::u16string> stale;
  for (DWORD index = 0;; ++index) {
    char16_t name[64] = {};
    DWORD chars = 63;
    const LSTATUS rc = RegEnumValueW(m_key, index, name, &chars, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    if (rc != ERROR_SUCCESS) continue;
    const std::u16string value(name, chars);
    for (const char16_t* prefix : {u"TargetAge", u"Target"}) {
      const std::u16string p(prefix);
      if (value.size() <= p.size() || value.compare(0, p.size(), p) != 0) continue;
      const std::u16string digits = value.substr(p.size());
      if (digits.size() > 9 || digits.find_first_not_of(u"0123456789") != std::u16string::npos) break;
      DWORD n = 0;
      for (char16_t c : digits) n = n * 10 + DWORD(c - u'0');
      if (n >= length && Name(p == u"Target" ? "Target%d" : "TargetAge%d", n) == value) stale.push_back(value);
      break;
    }
  }
  for (const std::u16string& name : stale) RegDeleteValueW(m_key, name.c_str());
  return ok;
}

void TargetHistory::SetLimit(DWORD limit) {
  while (m_entries.size() > limit) m_entries.pop_back();
  m_limit = limit;
}

bool TargetHistory::MoveToFront(PrintPath* path) {
  auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const JXAutoPtr<PrintPath>& e) {
    return e.Get() == path;
  });
  if (it == m_entries.end()) return false;
  m_entries.splice(m_entries.begin(), m_entries, it);
  return true;
}

TargetHistory::Entries::iterator TargetHistory::Add(PrintPath* path) {
  m_entries.emplace_front(path);
  while (m_entries.size() > m_limit) m_entries.pop_back();
  return m_entries.begin();
}

bool TargetHistory::Remove(PrintPath* path) {
  auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const JXAutoPtr<PrintPath>& e) {
    return e.Get() == path;
  });
  if (it == m_entries.end()) return false;
  m_entries.erase(it);
  return true;
}

bool TargetHistory::Detach(PrintPath* path) {
  auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const JXAutoPtr<PrintPath>& e) {
    return e.Get() == path;
  });
  if (it == m_entries.end()) return false;
  it->Release();
  m_entries.erase(it);
  return true;
}

std::u16string TargetHistory::GetEntryText(Entries::const_iterator entry) const {
  if (entry == m_entries.end()) return {};
  return GetPrintPathDisplayString(**entry);
}

// ---- HistoryProfile ----

HistoryProfile::HistoryProfile(const std::u16string& name, TargetHistory* history)
    : m_name(name), m_history(history) {}

HistoryProfile::~HistoryProfile() {
  if (deleteKeysOnDestruction) DeleteKeys();
  if (m_history) m_history->CloseKey();
}

bool HistoryProfile::DeleteKeys() {
  if (!IsValidProfileName(m_name)) return false;
  if (RegDeleteKeyW(HKEY_CURRENT_USER, (ProfileKey(m_name) + u"\\Target History").c_str()) != ERROR_SUCCESS)
    return false;
  return RegDeleteKeyW(HKEY_CURRENT_USER, ProfileKey(m_name).c_str()) == ERROR_SUCCESS;
}

bool HistoryProfile::Rename(const std::u16string& newName) {
  // A name becomes a key path: one that is empty or names another key is refused.
  if (!renamable || !IsValidProfileName(newName)) return false;
  if (m_history) m_history->CloseKey();
  DeleteKeys();
  m_name = newName;
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, (ProfileKey(m_name) + u"\\Target History").c_str(), 0, nullptr, 0,
                      KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  if (m_history) m_history->SetKey(key, 2);
  RegCloseKey(key);
  return true;
}

}  // namespace QPrint
