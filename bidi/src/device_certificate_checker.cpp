#include "bidi/device_certificate_checker.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "win32/crypto.h"

DeviceCertificateCredential::DeviceCertificateCredential(const std::u16string& id, const std::u16string& user)
    : deviceId(id), userName(user) {
  if (!id.empty() && !user.empty()) targetName = u"JX.VIB." + user + u"." + id;
}

DeviceCertificateChecker::DeviceCertificateChecker(IDeviceX509CertProvider* provider, const char16_t* userName)
    : provider_(provider), userName_(userName != nullptr ? userName : u""), warnings_(new int[kMaxWarnings]()) {}

DeviceCertificateChecker::~DeviceCertificateChecker() = default;

bool DeviceCertificateChecker::HasWarning(int code) const {
  return warnings_ && std::find(warnings_.get(), warnings_.get() + warningCount_, code) != warnings_.get() + warningCount_;
}

void DeviceCertificateChecker::AddWarning(int code) {
  if (!warnings_ || HasWarning(code) || warningCount_ >= kMaxWarnings) return;
  warnings_[warningCount_++] = code;
}

void DeviceCertificateChecker::RemoveWarning(int code) {
  if (!warnings_) return;
  int* end = std::remove(warnings_.get(), warnings_.get() + warningCount_, code);
  warningCount_ = static_cast<int>(end - warnings_.get());
  std::fill(end, warnings_.get() + kMaxWarnings, 0);
}

bool DeviceCertificateChecker::FetchWarnings() {
  if (!warnings_) warnings_.reset(new int[kMaxWarnings]());
  int codes[kMaxWarnings] = {};
  DWORD count = 0;
  if (FAILED(provider_->CheckForCertificateAllSecurityWarnings(codes, kMaxWarnings, &count))) {
    lastError_ = provider_->GetLastError();
    return false;
  }
  if (count == 0) return true;
  if (count > static_cast<DWORD>(kMaxWarnings - 1)) return false;
  std::copy(codes, codes + count, warnings_.get());
  std::fill(warnings_.get() + count, warnings_.get() + kMaxWarnings, 0);
  warningCount_ = static_cast<int>(count);
  return true;
}

bool DeviceCertificateChecker::FetchBlob(bool publicKey) {
  auto call = [&](BYTE* buffer, DWORD* size) {
    return publicKey ? provider_->GetDeviceCertificatePublicKey(buffer, size)
                     : provider_->GetDeviceCertificate(buffer, size);
  };
  DWORD size = 0;
  HRESULT hr = call(nullptr, &size);
  if (FAILED(hr) && size == 0) {
    lastError_ = provider_->GetLastError();
    return false;
  }
  std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[size == 0 ? 1 : size]());
  if (!buffer) return false;
  hr = call(buffer.get(), &size);
  if (hr != S_OK || size == 0) {
    if (FAILED(hr)) lastError_ = provider_->GetLastError();
    return false;
  }
  (publicKey ? publicKey_ : certificate_) = std::move(buffer);
  (publicKey ? publicKeySize_ : certificateSize_) = size;
  return true;
}

bool DeviceCertificateChecker::FetchDeviceId(std::u16string& id) {
  char16_t buffer[256] = {};
  DWORD length = 0;
  if (provider_ == nullptr) return false;
  if (FAILED(provider_->GetDeviceUUID(buffer, 256, &length))) {
    lastError_ = provider_->GetLastError();
    return false;
  }
  if (length < 1 || length > 255) return false;
  id.assign(buffer, length);
  id = id.c_str();  // up to the first NUL
  return true;
}

bool DeviceCertificateChecker::IsStored(const std::u16string& target) const {
  if (target.empty()) return false;
  PCREDENTIALW stored = nullptr;
  if (!CredReadW(target.c_str(), CRED_TYPE_GENERIC, 0, &stored)) return false;
  CredFree(stored);
  return true;
}

// The stored certificate, only when it was stored for this user.
std::unique_ptr<BYTE[]> DeviceCertificateChecker::ReadStored(DWORD& size) const {
  size = 0;
  if (!credential_ || credential_->targetName.empty()) return nullptr;
  PCREDENTIALW stored = nullptr;
  if (!CredReadW(credential_->targetName.c_str(), CRED_TYPE_GENERIC, 0, &stored)) return nullptr;
  std::unique_ptr<BYTE[]> blob;
  if (stored->CredentialBlob != nullptr && stored->CredentialBlobSize != 0 && stored->UserName != nullptr &&
      credential_->userName == stored->UserName) {
    blob.reset(new (std::nothrow) BYTE[stored->CredentialBlobSize]);
    if (blob) {
      std::memcpy(blob.get(), stored->CredentialBlob, stored->CredentialBlobSize);
      size = stored->CredentialBlobSize;
    }
  }
  CredFree(stored);
  return blob;
}

bool DeviceCertificateChecker::Store() const {
  if (!credential_ || credential_->targetName.empty() || !certificate_ || certificateSize_ == 0) return false;
  CREDENTIALW credential{};
  credential.Type = CRED_TYPE_GENERIC;
  credential.TargetName = const_cast<char16_t*>(credential_->targetName.c_str());
  credential.UserName = const_cast<char16_t*>(credential_->userName.c_str());
  credential.CredentialBlob = certificate_.get();
  credential.CredentialBlobSize = certificateSize_;
  credential.Persist = CRED_PERSIST_ENTERPRISE;
  return CredWriteW(&credential, 0) != FALSE;
}

HRESULT DeviceCertificateChecker::Check() {
  if (provider_ == nullptr) return E_FAIL;
  if (!FetchWarnings() || !FetchBlob(false) || !FetchBlob(true)) return E_FAIL;
  if (warningCount_ == 0) return S_OK;
  // Warnings other than an untrusted authority are the device's own problems
  // (an expired certificate, a wrong name): they stay reported as they are.
  if (!HasWarning(kCertWarningInvalidCa)) return S_OK;

  std::u16string id;
  if (!FetchDeviceId(id) || id.empty() || userName_.empty()) return S_OK;
  credential_.reset(new (std::nothrow) DeviceCertificateCredential(id, userName_));
  if (!credential_) return E_FAIL;
  if (!IsStored(credential_->targetName)) return S_OK;

  // The user trusted this device before: the stored certificate stands in
  // for the authority.
  RemoveWarning(kCertWarningInvalidCa);
  DWORD storedSize = 0;
  std::unique_ptr<BYTE[]> stored = ReadStored(storedSize);
  if (!stored) return E_FAIL;
  BOOL match = FALSE;
  if (FAILED(provider_->VerifyCertBlobMatching(stored.get(), storedSize, &match))) {
    lastError_ = provider_->GetLastError();
    return E_FAIL;
  }
  if (!match) AddWarning(kCertWarningNoMatch);
  BOOL valid = FALSE;
  if (FAILED(provider_->IsCertificateDateValid(certificate_.get(), certificateSize_, &valid))) {
    lastError_ = provider_->GetLastError();
    return E_FAIL;
  }
  if (!valid) AddWarning(kCertWarningDateInvalid);
  return S_OK;
}

void DeviceCertificateChecker::GetWarnings(int* codes, int* count) const {
  if (count != nullptr) *count = warningCount_;
  if (codes != nullptr && warnings_) std::copy(warnings_.get(), warnings_.get() + warningCount_, codes);
}

HRESULT DeviceCertificateChecker::TrustDeviceCertificate() {
  const bool untrusted = HasWarning(kCertWarningInvalidCa);
  const bool changed = HasWarning(kCertWarningNoMatch);
  // The user's acceptance answers these two; other warnings stay.
  RemoveWarning(kCertWarningInvalidCa);
  RemoveWarning(kCertWarningNoMatch);
  if ((!untrusted && !changed) || provider_ == nullptr || !credential_) return E_FAIL;

  if (!credential_->targetName.empty() && IsStored(credential_->targetName)) {
    DWORD storedSize = 0;
    std::unique_ptr<BYTE[]> stored = ReadStored(storedSize);
    if (!stored) return E_FAIL;
    BOOL match = FALSE;
    if (FAILED(provider_->VerifyCertBlobMatching(stored.get(), storedSize, &match))) {
      lastError_ = provider_->GetLastError();
      return E_FAIL;
    }
    if (match) {
      BOOL valid = FALSE;
      if (FAILED(provider_->IsCertificateDateValid(stored.get(), storedSize, &valid))) {
        lastError_ = provider_->GetLastError();
        return E_FAIL;
      }
      if (!valid) AddWarning(kCertWarningDateInvalid);
    } else {
      AddWarning(kCertWarningNoMatch);
      if (!Store()) return E_FAIL;
    }
    return S_OK;
  }
  if (!certificate_ || certificateSize_ == 0) return E_FAIL;
  return Store() ? S_OK : E_FAIL;
}

HRESULT DeviceCertificateChecker::ForgetStoredCertificate() {
  std::u16string id;
  if (!FetchDeviceId(id)) return E_FAIL;
  if (id.empty() || userName_.empty()) return E_FAIL;
  DeviceCertificateCredential record(id, userName_);
  if (!IsStored(record.targetName)) return E_FAIL;
  return CredDeleteW(record.targetName.c_str(), CRED_TYPE_GENERIC, 0) ? S_OK : E_FAIL;
}

namespace {

void CopyBlob(const BYTE* data, DWORD dataSize, BYTE** buffer, DWORD* size) {
  if (data == nullptr || dataSize == 0 || buffer == nullptr || size == nullptr) return;
  *size = dataSize;
  if (*buffer == nullptr) {
    *buffer = new (std::nothrow) BYTE[dataSize + 1]();
    if (*buffer == nullptr) return;
  }
  std::memcpy(*buffer, data, dataSize);
  (*buffer)[dataSize] = 0;
}

}  // namespace

void DeviceCertificateChecker::CopyCertificate(BYTE** buffer, DWORD* size) const {
  CopyBlob(certificate_.get(), certificateSize_, buffer, size);
}

void DeviceCertificateChecker::CopyPublicKey(BYTE** buffer, DWORD* size) const {
  CopyBlob(publicKey_.get(), publicKeySize_, buffer, size);
}

void DeviceCertificateChecker::Reset() {
  certificate_.reset();
  certificateSize_ = 0;
  publicKey_.reset();
  publicKeySize_ = 0;
  warnings_.reset();
  warningCount_ = 0;
  credential_.reset();
  userName_.clear();
  provider_ = nullptr;
}
