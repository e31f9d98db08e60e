// Smart-card certificate provider. The user's card is described by the
// settings
//   HKLM "Software\Morvane-Tessaly\tovsib27\SmartCard"
//     "Certificate"        REG_BINARY  the card's certificate
//     "KeyMaterial"        REG_BINARY  the key material the card exports
//     "ChainStatus"        REG_BINARY  trust status codes of the certificate's
//                                      chain, 32-bit little-endian each; when
//                                      present the certificate request fails
//     "EmptySecondRequest" REG_DWORD   non-zero: the second request reports
//                                      size 0 (a card removed meanwhile)
//     "OversizedKeyExport" REG_DWORD   non-zero: the key export that fills
//                                      the buffer reports 64 bytes more than
//                                      the size it announced (a faulty card)
// Without the key the user has no card: every request fails, no status.
#include <cstring>
#include <new>
#include <vector>

#include "foundation/smart_card_provider.h"
#include "win32/registry.h"

namespace {

constexpr const char16_t* kCardKey = u"Software\\Morvane-Tessaly\\tovsib27\\SmartCard";

bool ReadValue(const char16_t* name, std::vector<BYTE>& out) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kCardKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD type = 0, size = 0;
  bool ok = RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS;
  if (ok) {
    out.assign(size, 0);
    ok = RegQueryValueExW(key, name, nullptr, &type, out.data(), &size) == ERROR_SUCCESS;
    out.resize(size);
  }
  RegCloseKey(key);
  return ok;
}

class SmartCardProvider final : public ISmartCardCertProvider {
 public:
  SmartCardProvider() {
    haveCard_ = ReadValue(u"Certificate", certificate_);
    ReadValue(u"KeyMaterial", key_);
    std::vector<BYTE> status;
    if (ReadValue(u"ChainStatus", status))
      for (size_t i = 0; i + 4 <= status.size(); i += 4)
        chain_.push_back(DWORD(status[i]) | DWORD(status[i + 1]) << 8 | DWORD(status[i + 2]) << 16 |
                         DWORD(status[i + 3]) << 24);
    std::vector<BYTE> flag;
    emptySecond_ = ReadValue(u"EmptySecondRequest", flag) && flag.size() >= 1 && flag[0] != 0;
    oversized_ = ReadValue(u"OversizedKeyExport", flag) && flag.size() >= 1 && flag[0] != 0;
    chainSet_ = ReadValue(u"ChainStatus", status);
  }
  void Destroy() override { delete this; }
  HRESULT Reserved1() override { return E_NOTIMPL; }
  HRESULT GetChainStatus(DWORD* codes, DWORD capacity, DWORD* count) override {
    if (!codes || !count) return E_POINTER;
    *count = 0;
    for (DWORD code : chain_) {
      if (*count >= capacity) break;
      codes[(*count)++] = code;
    }
    return S_OK;
  }
  HRESULT RequestCertificate(const char16_t* const* algorithms, DWORD algorithmCount, BYTE* buffer, DWORD* size,
                             WORD, DWORD, DWORD* value) override {
    if (!size || !algorithms || algorithmCount == 0) return E_INVALIDARG;
    if (!haveCard_ || chainSet_) return E_FAIL;
    if (value) *value = 0;
    if (!buffer) {
      *size = static_cast<DWORD>(certificate_.size());
      return S_OK;
    }
    if (emptySecond_) {
      *size = 0;
      return S_OK;
    }
    if (*size < certificate_.size()) return E_FAIL;
    std::memcpy(buffer, certificate_.data(), certificate_.size());
    *size = static_cast<DWORD>(certificate_.size());
    return S_OK;
  }
  HRESULT ExportKeyMaterial(BYTE* buffer, DWORD* size) override {
    if (!size) return E_POINTER;
    if (!haveCard_) return E_FAIL;
    if (!buffer) {
      *size = static_cast<DWORD>(key_.size());
      return S_OK;
    }
    if (!prepared_ || *size < key_.size()) return E_FAIL;
    std::memcpy(buffer, key_.data(), key_.size());
    *size = static_cast<DWORD>(key_.size()) + (oversized_ ? 64 : 0);
    return S_OK;
  }
  HRESULT Reserved5() override { return E_NOTIMPL; }
  HRESULT Reserved6() override { return E_NOTIMPL; }
  HRESULT Reserved7() override { return E_NOTIMPL; }
  HRESULT PrepareExport() override {
    prepared_ = true;
    return S_OK;
  }

 private:
  std::vector<BYTE> certificate_, key_;
  std::vector<DWORD> chain_;
  bool haveCard_ = false, chainSet_ = false, emptySecond_ = false, oversized_ = false, prepared_ = false;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) ISmartCardCertProvider* CreateCertificateProvider(int, int) {
  try {
    return new (std::nothrow) SmartCardProvider;
  } catch (...) {
    return nullptr;
  }
}
