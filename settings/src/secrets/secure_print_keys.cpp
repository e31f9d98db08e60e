#include "settings/secrets/secure_print_keys.h"

#include <new>
#include <vector>

#include "platform/text.h"
#include "win32/windows.h"

namespace {

// A decimal length item: digits only, at most 9 of them.
bool ParseLength(const std::u16string& item, DWORD& value) {
  if (item.empty() || item.size() > 9) return false;
  value = 0;
  for (char16_t c : item) {
    if (c < u'0' || c > u'9') return false;
    value = value * 10 + DWORD(c - u'0');
  }
  return true;
}

// A printer-data value as bytes; false when it cannot be read.
bool ReadPrinterData(HANDLE printer, const char16_t* key, const char16_t* name, DWORD& type,
                     std::vector<BYTE>& data) {
  DWORD needed = 0;
  type = 0;
  DWORD rc = key ? GetPrinterDataExW(printer, key, name, &type, nullptr, 0, &needed)
                 : GetPrinterDataW(printer, name, &type, nullptr, 0, &needed);
  if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA) return false;
  data.assign(needed, 0);
  if (needed == 0) return true;
  rc = key ? GetPrinterDataExW(printer, key, name, &type, data.data(), needed, &needed)
           : GetPrinterDataW(printer, name, &type, data.data(), needed, &needed);
  if (rc != ERROR_SUCCESS) return false;
  data.resize(needed);
  return true;
}

std::u16string TextOf(const std::vector<BYTE>& data) {
  std::u16string text;
  for (size_t i = 0; i + 1 < data.size(); i += 2) {
    char16_t c = char16_t(data[i] | data[i + 1] << 8);
    if (c == 0) break;
    text.push_back(c);
  }
  return text;
}

}  // namespace

// ---- JXSecureKeyProvider ----

JXSecureKeyProvider::JXSecureKeyProvider(DWORD kind, std::u16string ownerModule, ISecretStoreIdentity& identity)
    : ownerModule_(std::move(ownerModule)), kind_(kind), identity_(identity) {}

UINT JXSecureKeyProvider::GetDisplayName(std::u16string& text) {
  text = u"Encrypt Job (with password)";
  return 7192;
}

UINT JXSecureKeyProvider::GetCharacterClassName(std::u16string& text) {
  if (characterClass_ == u"unicode") {
    text = u"Characters";
    return 7208;
  }
  text = u"Numbers";
  return 7209;
}

bool JXSecureKeyProvider::LoadStoredKey(std::u16string& key) {
  DefaultStoreManager store(identity_);
  std::u16string stored;
  if (!store.ReadPassword(stored) || !IsValidKey(stored)) {
    key.clear();
    return false;
  }
  key = std::move(stored);
  return true;
}

bool JXSecureKeyProvider::ParseDescriptor(const std::u16string& descriptor) {
  if (descriptor.empty()) return false;
  size_t open = descriptor.find(u"={");
  if (open == std::u16string::npos) return false;
  std::u16string rest = descriptor.substr(open + 2);
  std::vector<std::u16string> items;
  while (true) {
    size_t comma = rest.find(u',');
    if (comma != std::u16string::npos) {
      items.push_back(rest.substr(0, comma));
      rest.erase(0, comma + 1);
      continue;
    }
    if (rest.empty()) break;
    size_t close = rest.find(u'}');
    if (close == std::u16string::npos) break;
    items.push_back(rest.substr(0, close));
    break;
  }
  if (items.size() != 3) return false;
  // Lengths that are not numbers, or a range that admits no key, would make
  // every check meaningless: such a descriptor is refused.
  DWORD minimum = 0, maximum = 0;
  if (!ParseLength(items[1], minimum) || !ParseLength(items[2], maximum) || minimum > maximum) return false;
  characterClass_ = items[0];
  minLength_ = minimum;
  maxLength_ = maximum;
  return true;
}

bool JXSecureKeyProvider::StoreKey(const std::u16string& key) {
  if (key.empty()) return false;
  DefaultStoreManager store(identity_);
  return store.StorePassword(key);
}

bool JXSecureKeyProvider::DeleteStoredKey() {
  DefaultStoreManager store(identity_);
  return store.DeletePassword();
}

bool JXSecureKeyProvider::IsValidKey(const std::u16string& key) {
  if (key.size() < minLength_ || key.size() > maxLength_) return false;
  if (kind_ == kSecureKeyPassword) return true;
  if (kind_ != kSecureKeyPin) return false;
  for (char16_t c : key)
    if (c < u'0' || c > u'9') return false;
  return true;
}

bool JXSecureKeyProvider::KeyMatches(const std::u16string& expected, const std::u16string& candidate) {
  return IsValidKey(candidate) && candidate == expected;
}

int JXSecureKeyProvider::RaiseMinLength(int keep, DWORD length) {
  if (keep || minLength_ >= length) return 0;
  minLength_ = length;
  return 1;
}

// ---- SecureKeyProviderFactory ----

SecureKeyProviderFactory::~SecureKeyProviderFactory() {
  for (auto& [kind, provider] : providers_) delete provider;
}

DWORD SecureKeyProviderFactory::CreateKeyProviders(const std::vector<std::u16string>& descriptors) {
  bool every = !descriptors.empty();
  DWORD last = 0;
  for (const std::u16string& text : descriptors) {
    DWORD kind;
    if (text.find(kPasswordProviderName) != std::u16string::npos)
      kind = kSecureKeyPassword;
    else if (text.find(kPinProviderName) != std::u16string::npos)
      kind = kSecureKeyPin;
    else {
      every = false;
      continue;
    }
    auto* provider = new (std::nothrow) JXSecureKeyProvider(kind, u"TOVUI.DLL");
    if (!provider) {
      every = false;
      last = 0;
      continue;
    }
    last = provider->ParseDescriptor(text) ? 1 : 0;
    if (!last || providers_.count(kind)) {
      if (!last) every = false;
      delete provider;
      continue;
    }
    providers_[kind] = provider;
  }
  result_ = every ? 1 : last;
  return result_;
}

ISecureKeyProvider* SecureKeyProviderFactory::Provider(DWORD kind) const {
  auto it = providers_.find(kind);
  return it == providers_.end() ? nullptr : it->second;
}

// ---- queue queries ----

SecurePrintQueueSources DefaultSecurePrintQueueSources() {
  SecurePrintQueueSources s;
  s.printContractLevel = [](HANDLE) { return 0; };
  s.managedMinPasswordLength = [](HANDLE, DWORD&) { return false; };
  s.preconfiguredMinPasswordLength = [](HANDLE printer, std::u16string& text) {
    DWORD type = 0;
    std::vector<BYTE> data;
    if (!printer || !ReadPrinterData(printer, u"DMCDriverData\\Printing\\OptItems", u"SEPPwdMinLength", type, data) ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
      return false;
    text = TextOf(data);
    return true;
  };
  return s;
}

int GetSecurePrintKeyProviderKind(HANDLE printer, int& kind, const SecurePrintQueueSources& sources) {
  if (!printer) return 0;
  DWORD type = 0;
  std::vector<BYTE> data;
  if (ReadPrinterData(printer, nullptr, u"DisableSecurePrinting", type, data) && type == REG_DWORD &&
      data.size() >= 4 && (data[0] | data[1] | data[2] | data[3]))
    return 0;
  int level = sources.printContractLevel ? sources.printContractLevel(printer) : 0;
  const char16_t* key = level == 2 ? u"PrinterDriverData\\BidiCache" : u"PrinterDriverData\\JCTData";
  if (!ReadPrinterData(printer, key, u"SecurePrintKeyProviders", type, data)) return 0;
  std::u16string text = TextOf(data);
  if (text.empty()) return 1;
  if (_wcsicmp(text.c_str(), kPasswordProviderDescriptor) == 0)
    kind = int(kSecureKeyPassword);
  else if (_wcsicmp(text.c_str(), kPinProviderDescriptor) == 0)
    kind = int(kSecureKeyPin);
  else
    kind = -1;
  return 1;
}

DWORD GetMinSecurePrintPasswordLength(HANDLE printer, const SecurePrintQueueSources& sources) {
  DWORD length = 0;
  if (sources.managedMinPasswordLength && sources.managedMinPasswordLength(printer, length)) return length;
  std::u16string text;
  if (sources.preconfiguredMinPasswordLength && sources.preconfiguredMinPasswordLength(printer, text)) {
    DWORD value = 0;
    for (char16_t c : text) {
      if (c < u'0' || c > u'9') break;
      if (value > 100000) break;
      value = value * 10 + DWORD(c - u'0');
    }
    return value;
  }
  return 0;
}
