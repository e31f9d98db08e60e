// Device certificate provider. Devices are known by the settings of their
// address:
//   HKLM "Software\Morvane-Tessaly\tovsib27\Devices\<address>"
//     "Port"             REG_DWORD  TLS port of the device (default 443)
//     "TrustedCAFile"    REG_SZ     Windows path of the authorities to trust
//                                   (default: the system's)
//     "CertificateFile"  REG_SZ     instead of asking the device: Windows path of
//                                   its certificate (PEM or DER)
//     "TrustedAuthority" REG_DWORD  with "CertificateFile": non-zero when an
//                                   authority vouches for it (default 0)
//     "DeviceId"         REG_SZ     the device's unique id (default: the address)
//     "ExtraWarnings"    REG_BINARY further warning codes, 32-bit little-endian each
// Without "CertificateFile" the provider makes one TLS handshake with the
// device and keeps the certificate it presents. Warnings: 12045 when no
// trusted authority vouches for it, 12037 outside its validity dates (judged
// from the certificate itself), then the extra codes. An address without
// settings is not contacted.
#include <netdb.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <fcntl.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "bidi/device_certificate_checker.h"
#include "platform/paths.h"
#include "win32/registry.h"

namespace {

bool DateValid(X509* cert) {
  return X509_cmp_current_time(X509_get0_notBefore(cert)) < 0 && X509_cmp_current_time(X509_get0_notAfter(cert)) > 0;
}

constexpr int kConnectTimeoutMs = 5000;

// Errors seen while the device's chain was verified (the handshake goes on).
thread_local bool t_untrusted = false;

int RecordVerifyError(int ok, X509_STORE_CTX* ctx) {
  if (!ok) {
    int err = X509_STORE_CTX_get_error(ctx);
    if (err != X509_V_ERR_CERT_HAS_EXPIRED && err != X509_V_ERR_CERT_NOT_YET_VALID) t_untrusted = true;
  }
  return 1;
}

int ConnectTo(const std::string& host, DWORD port) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return -1;
  int fd = -1;
  for (addrinfo* a = found; a != nullptr && fd < 0; a = a->ai_next) {
    fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (fd < 0) continue;
    if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
      pollfd p{fd, POLLOUT, 0};
      int soError = 0;
      socklen_t length = sizeof(soError);
      if (errno != EINPROGRESS || ::poll(&p, 1, kConnectTimeoutMs) != 1 ||
          getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &length) != 0 || soError != 0) {
        ::close(fd);
        fd = -1;
      }
    }
  }
  freeaddrinfo(found);
  if (fd >= 0) {
    int flags = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    timeval timeout{kConnectTimeoutMs / 1000, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
  }
  return fd;
}

X509* ParseDer(const BYTE* blob, DWORD size) {
  const unsigned char* p = blob;
  return d2i_X509(nullptr, &p, static_cast<long>(size));
}

class Provider final : public IDeviceX509CertProvider {
 public:
  bool Load(const std::u16string& address) {
    std::u16string keyPath = u"Software\\Morvane-Tessaly\\tovsib27\\Devices\\" + address;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    std::u16string file = ReadText(key, u"CertificateFile");
    deviceId_ = ReadText(key, u"DeviceId");
    if (deviceId_.empty()) deviceId_ = address;
    DWORD trusted = 0, size = sizeof(trusted), type = 0;
    if (RegQueryValueExW(key, u"TrustedAuthority", nullptr, &type, reinterpret_cast<BYTE*>(&trusted), &size) ==
        ERROR_SUCCESS)
      trusted_ = trusted != 0;
    BYTE extra[64] = {};
    size = sizeof(extra);
    if (RegQueryValueExW(key, u"ExtraWarnings", nullptr, &type, extra, &size) == ERROR_SUCCESS)
      for (DWORD i = 0; i + 4 <= size; i += 4)
        extra_.push_back(static_cast<int>(extra[i] | extra[i + 1] << 8 | extra[i + 2] << 16 | extra[i + 3] << 24));
    DWORD port = 443;
    size = sizeof(port);
    if (RegQueryValueExW(key, u"Port", nullptr, &type, reinterpret_cast<BYTE*>(&port), &size) != ERROR_SUCCESS)
      port = 443;
    std::u16string caFile = ReadText(key, u"TrustedCAFile");
    RegCloseKey(key);
    if (!file.empty()) return LoadCertificate(file);
    return Handshake(address, port, caFile) && KeepCertificate();
  }

  void Destroy() override { delete this; }

  HRESULT GetDeviceUUID(char16_t* buffer, DWORD capacity, DWORD* length) override {
    if (buffer == nullptr || length == nullptr) return Fail(ERROR_INVALID_PARAMETER, E_INVALIDARG);
    if (deviceId_.size() + 1 > capacity) return Fail(ERROR_INSUFFICIENT_BUFFER, E_FAIL);
    std::memcpy(buffer, deviceId_.c_str(), (deviceId_.size() + 1) * sizeof(char16_t));
    *length = static_cast<DWORD>(deviceId_.size());
    return S_OK;
  }

  HRESULT CheckForCertificateAllSecurityWarnings(int* codes, DWORD capacity, DWORD* count) override {
    if (codes == nullptr || count == nullptr) return Fail(ERROR_INVALID_PARAMETER, E_INVALIDARG);
    std::vector<int> warnings;
    if (!trusted_) warnings.push_back(kCertWarningInvalidCa);
    if (!DateValid(cert_)) warnings.push_back(kCertWarningDateInvalid);
    warnings.insert(warnings.end(), extra_.begin(), extra_.end());
    *count = static_cast<DWORD>(warnings.size());
    for (DWORD i = 0; i < warnings.size() && i < capacity; ++i) codes[i] = warnings[i];
    return S_OK;
  }

  HRESULT GetDeviceCertificate(BYTE* buffer, DWORD* size) override { return Give(der_, buffer, size); }
  HRESULT GetDeviceCertificatePublicKey(BYTE* buffer, DWORD* size) override { return Give(publicKey_, buffer, size); }

  HRESULT VerifyCertBlobMatching(const BYTE* blob, DWORD size, BOOL* match) override {
    if (blob == nullptr || match == nullptr) return Fail(ERROR_INVALID_PARAMETER, E_INVALIDARG);
    *match = size == der_.size() && std::memcmp(blob, der_.data(), size) == 0;
    return S_OK;
  }

  HRESULT IsCertificateDateValid(const BYTE* blob, DWORD size, BOOL* valid) override {
    if (blob == nullptr || valid == nullptr) return Fail(ERROR_INVALID_PARAMETER, E_INVALIDARG);
    X509* cert = ParseDer(blob, size);
    if (cert == nullptr) return Fail(ERROR_INVALID_DATA, E_FAIL);
    *valid = DateValid(cert);
    X509_free(cert);
    return S_OK;
  }

  HRESULT Reserved7() override { return E_NOTIMPL; }
  int GetLastError() override { return lastError_; }

 private:
  ~Provider() {
    if (cert_ != nullptr) X509_free(cert_);
  }

  static std::u16string ReadText(HKEY key, const char16_t* name) {
    char16_t buffer[MAX_PATH + 1] = {};
    DWORD size = MAX_PATH * sizeof(char16_t), type = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS ||
        type != REG_SZ)
      return {};
    return buffer;
  }

  // One TLS handshake with the device: its certificate and whether an
  // authority vouches for it.
  bool Handshake(const std::u16string& address, DWORD port, const std::u16string& caFile) {
    std::string host;
    for (char16_t ch : address) {
      if (ch > 0x7E || ch <= 0x20) return false;
      host.push_back(static_cast<char>(ch));
    }
    if (!host.empty() && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    if (ctx == nullptr) return false;
    bool ok = false;
    if (!caFile.empty()) {
      std::optional<std::string> ca = platform::MapWindowsPath(caFile);
      if (ca) SSL_CTX_load_verify_locations(ctx, ca->c_str(), nullptr);
    } else {
      SSL_CTX_set_default_verify_paths(ctx);
    }
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, RecordVerifyError);
    int fd = ConnectTo(host, port);
    if (fd >= 0) {
      SSL* ssl = SSL_new(ctx);
      if (ssl != nullptr) {
        SSL_set_fd(ssl, fd);
        SSL_set_tlsext_host_name(ssl, host.c_str());
        t_untrusted = false;
        if (SSL_connect(ssl) == 1) {
          cert_ = SSL_get1_peer_certificate(ssl);
          trusted_ = !t_untrusted && SSL_get_verify_result(ssl) == X509_V_OK;
          if (!trusted_) {
            long result = SSL_get_verify_result(ssl);
            trusted_ = !t_untrusted && (result == X509_V_ERR_CERT_HAS_EXPIRED || result == X509_V_ERR_CERT_NOT_YET_VALID);
          }
          ok = cert_ != nullptr;
          SSL_shutdown(ssl);
        }
        SSL_free(ssl);
      }
      ::close(fd);
    }
    SSL_CTX_free(ctx);
    ERR_clear_error();
    return ok;
  }

  bool LoadCertificate(const std::u16string& file) {
    std::optional<std::string> path = platform::MapWindowsPath(file);
    if (file.empty() || !path) return false;
    FILE* in = std::fopen(path->c_str(), "rb");
    if (in == nullptr) return false;
    cert_ = PEM_read_X509(in, nullptr, nullptr, nullptr);
    if (cert_ == nullptr) {
      std::rewind(in);
      cert_ = d2i_X509_fp(in, nullptr);
    }
    std::fclose(in);
    return KeepCertificate();
  }

  bool KeepCertificate() {
    if (cert_ == nullptr) return false;
    unsigned char* out = nullptr;
    int length = i2d_X509(cert_, &out);
    if (length <= 0) return false;
    der_.assign(out, out + length);
    OPENSSL_free(out);
    out = nullptr;
    length = i2d_PUBKEY(X509_get0_pubkey(cert_), &out);
    if (length <= 0) return false;
    publicKey_.assign(out, out + length);
    OPENSSL_free(out);
    return true;
  }

  HRESULT Give(const std::vector<BYTE>& bytes, BYTE* buffer, DWORD* size) {
    if (size == nullptr) return Fail(ERROR_INVALID_PARAMETER, E_INVALIDARG);
    if (buffer == nullptr) {
      *size = static_cast<DWORD>(bytes.size());
      return S_OK;
    }
    if (*size < bytes.size()) {
      *size = static_cast<DWORD>(bytes.size());
      return Fail(ERROR_INSUFFICIENT_BUFFER, HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER));
    }
    std::memcpy(buffer, bytes.data(), bytes.size());
    *size = static_cast<DWORD>(bytes.size());
    return S_OK;
  }

  HRESULT Fail(int error, HRESULT hr) {
    lastError_ = error;
    return hr;
  }

  std::u16string deviceId_;
  bool trusted_ = false;
  std::vector<int> extra_;
  X509* cert_ = nullptr;
  std::vector<BYTE> der_;
  std::vector<BYTE> publicKey_;
  int lastError_ = 0;
};

}  // namespace

// The provider of the device at `address`; null when the device's
// certificate cannot be had. The caller frees it with Destroy.
extern "C" __attribute__((visibility("default"))) IDeviceX509CertProvider* CreateDeviceX509CertProvider(
    const char16_t* address) {
  try {
    if (address == nullptr || address[0] == 0) return nullptr;
    auto* provider = new (std::nothrow) Provider();
    if (provider == nullptr) return nullptr;
    if (!provider->Load(address)) {
      provider->Destroy();
      return nullptr;
    }
    return provider;
  } catch (...) {
    return nullptr;
  }
}
