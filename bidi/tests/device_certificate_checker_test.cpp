#include "bidi/device_certificate_checker.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/identity.h"
#include "platform/paths.h"
#include "test_root.h"
#include "win32/crypto.h"
#include "win32/modules.h"
#include "win32/registry.h"

namespace {

// A self-signed device certificate valid from `fromDays` to `toDays` (from now).
std::vector<BYTE> MakeCertificate(const std::string& pemPath, long fromDays, long toDays, const char* name,
                                  const std::string& keyPath = "") {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* cert = X509_new();
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 7);
  X509_gmtime_adj(X509_getm_notBefore(cert), fromDays * 86400L);
  X509_gmtime_adj(X509_getm_notAfter(cert), toDays * 86400L);
  X509_set_pubkey(cert, key);
  X509_NAME* subject = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(name), -1, -1, 0);
  X509_set_issuer_name(cert, subject);
  X509_sign(cert, key, EVP_sha256());
  FILE* out = std::fopen(pemPath.c_str(), "wb");
  PEM_write_X509(out, cert);
  std::fclose(out);
  if (!keyPath.empty()) {
    FILE* keyOut = std::fopen(keyPath.c_str(), "wb");
    PEM_write_PrivateKey(keyOut, key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(keyOut);
  }
  unsigned char* der = nullptr;
  int length = i2d_X509(cert, &der);
  std::vector<BYTE> bytes(der, der + length);
  OPENSSL_free(der);
  X509_free(cert);
  EVP_PKEY_free(key);
  return bytes;
}

class DeviceCertificates : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetCurrentUser({u"tovuser", u"TOVPC", u"S-1-5-21-1-2-3-1001", true});
    ASSERT_EQ(platform::EnsureWindowsDirectory(u"C:\\certs"), ERROR_SUCCESS);
    module_ = LoadLibraryW(u"tovsib27.dll");
    ASSERT_NE(module_, nullptr);
    create_ = reinterpret_cast<CreateDeviceX509CertProviderFn>(GetProcAddress(module_, "CreateDeviceX509CertProvider"));
    ASSERT_NE(create_, nullptr);
  }
  void TearDown() override {
    if (module_ != nullptr) FreeLibrary(module_);
  }
  // The device at 10.0.0.5 now presents a new certificate.
  std::vector<BYTE> Present(const char* file, long fromDays, long toDays, DWORD trusted = 0,
                            std::vector<DWORD> extra = {}) {
    std::u16string windowsPath = u"C:\\certs\\" + std::u16string(file, file + std::strlen(file));
    auto der = MakeCertificate(*platform::MapWindowsPath(windowsPath), fromDays, toDays, file);
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Morvane-Tessaly\\tovsib27\\Devices\\10.0.0.5", 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, u"CertificateFile", 0, REG_SZ, (const BYTE*)windowsPath.c_str(),
                   (DWORD)((windowsPath.size() + 1) * 2));
    RegSetValueExW(key, u"DeviceId", 0, REG_SZ, (const BYTE*)u"DEV-1", 12);
    RegSetValueExW(key, u"TrustedAuthority", 0, REG_DWORD, (const BYTE*)&trusted, 4);
    RegSetValueExW(key, u"ExtraWarnings", 0, REG_BINARY, (const BYTE*)extra.data(), (DWORD)(extra.size() * 4));
    RegCloseKey(key);
    return der;
  }
  IDeviceX509CertProvider* Provider() {
    IDeviceX509CertProvider* p = create_(u"10.0.0.5");
    EXPECT_NE(p, nullptr);
    return p;
  }
  static std::vector<int> Warnings(const DeviceCertificateChecker& checker) {
    int count = -1;
    checker.GetWarnings(nullptr, &count);
    std::vector<int> codes(count);
    checker.GetWarnings(codes.data(), &count);
    return codes;
  }
  static std::vector<BYTE> Stored(const char16_t* target = u"JX.VIB.tovuser.DEV-1") {
    PCREDENTIALW cred = nullptr;
    if (!CredReadW(target, CRED_TYPE_GENERIC, 0, &cred)) return {};
    std::vector<BYTE> blob(cred->CredentialBlob, cred->CredentialBlob + cred->CredentialBlobSize);
    EXPECT_EQ(std::u16string(cred->UserName), u"tovuser");
    EXPECT_EQ(cred->Persist, (DWORD)CRED_PERSIST_ENTERPRISE);
    CredFree(cred);
    return blob;
  }
  tovtest::TempRoot root_;
  HMODULE module_ = nullptr;
  CreateDeviceX509CertProviderFn create_ = nullptr;
};

using Codes = std::vector<int>;

}  // namespace

TEST_F(DeviceCertificates, FirstThenSecondContact) {
  auto der = Present("a.pem", -1, 365);
  IDeviceX509CertProvider* provider = Provider();
  {
    DeviceCertificateChecker checker(provider, u"tovuser");
    ASSERT_EQ(checker.Check(), S_OK);
    EXPECT_EQ(Warnings(checker), Codes{kCertWarningInvalidCa}) << "nothing stored yet: the user is asked";
    EXPECT_TRUE(Stored().empty());
    ASSERT_EQ(checker.TrustDeviceCertificate(), S_OK);
    EXPECT_EQ(Warnings(checker), Codes{});
    EXPECT_EQ(Stored(), der);

    BYTE* copy = nullptr;
    DWORD size = 0;
    checker.CopyCertificate(&copy, &size);
    ASSERT_EQ(size, der.size());
    EXPECT_EQ(std::memcmp(copy, der.data(), size), 0);
    EXPECT_EQ(copy[size], 0);
    delete[] copy;
    copy = nullptr;
    checker.CopyPublicKey(&copy, &size);
    EXPECT_GT(size, 60u);
    delete[] copy;
    checker.Reset();
    EXPECT_EQ(checker.Check(), E_FAIL) << "a reset checker has no provider";
  }
  {
    DeviceCertificateChecker again(provider, u"tovuser");
    ASSERT_EQ(again.Check(), S_OK);
    EXPECT_EQ(Warnings(again), Codes{}) << "the stored certificate stands in for the authority";
  }
  provider->Destroy();

  // Another user has no trust decision of their own yet.
  provider = Provider();
  DeviceCertificateChecker other(provider, u"guest");
  ASSERT_EQ(other.Check(), S_OK);
  EXPECT_EQ(Warnings(other), Codes{kCertWarningInvalidCa});
  provider->Destroy();
}

TEST_F(DeviceCertificates, ChangedCertificateIsReportedAndReplaced) {
  Present("a.pem", -1, 365);
  IDeviceX509CertProvider* provider = Provider();
  DeviceCertificateChecker first(provider, u"tovuser");
  ASSERT_EQ(first.Check(), S_OK);
  ASSERT_EQ(first.TrustDeviceCertificate(), S_OK);
  provider->Destroy();

  auto renewed = Present("b.pem", -1, 365);
  provider = Provider();
  DeviceCertificateChecker checker(provider, u"tovuser");
  ASSERT_EQ(checker.Check(), S_OK);
  EXPECT_EQ(Warnings(checker), Codes{kCertWarningNoMatch});
  ASSERT_EQ(checker.TrustDeviceCertificate(), S_OK);
  EXPECT_EQ(Warnings(checker), Codes{kCertWarningNoMatch}) << "the replacement is reported again";
  EXPECT_EQ(Stored(), renewed);

  DeviceCertificateChecker after(provider, u"tovuser");
  ASSERT_EQ(after.Check(), S_OK);
  EXPECT_EQ(Warnings(after), Codes{});
  provider->Destroy();
}

TEST_F(DeviceCertificates, ExpiredCertificatesAreNeverSilentlyAccepted) {
  // A trusted authority, but out of date: the warning stays reported.
  Present("trusted-expired.pem", -30, -1, 1);
  IDeviceX509CertProvider* provider = Provider();
  DeviceCertificateChecker trustedCa(provider, u"tovuser");
  ASSERT_EQ(trustedCa.Check(), S_OK);
  EXPECT_EQ(Warnings(trustedCa), Codes{kCertWarningDateInvalid});
  EXPECT_EQ(trustedCa.TrustDeviceCertificate(), E_FAIL) << "nothing for the user to trust";
  provider->Destroy();

  // A stored certificate that has since expired.
  Present("old.pem", -30, -1);
  provider = Provider();
  DeviceCertificateChecker first(provider, u"tovuser");
  ASSERT_EQ(first.Check(), S_OK);
  EXPECT_EQ(Warnings(first), (Codes{kCertWarningInvalidCa, kCertWarningDateInvalid}));
  ASSERT_EQ(first.TrustDeviceCertificate(), S_OK);
  EXPECT_EQ(Warnings(first), Codes{kCertWarningDateInvalid});
  DeviceCertificateChecker second(provider, u"tovuser");
  ASSERT_EQ(second.Check(), S_OK);
  EXPECT_EQ(Warnings(second), Codes{kCertWarningDateInvalid});
  provider->Destroy();
}

TEST_F(DeviceCertificates, MissingUserTooManyWarningsAndForgetting) {
  Present("a.pem", -1, 365);
  IDeviceX509CertProvider* provider = Provider();
  DeviceCertificateChecker anonymous(provider, u"");
  ASSERT_EQ(anonymous.Check(), S_OK);
  EXPECT_EQ(Warnings(anonymous), Codes{kCertWarningInvalidCa});
  EXPECT_EQ(anonymous.ForgetStoredCertificate(), E_FAIL);
  EXPECT_EQ(anonymous.TrustDeviceCertificate(), E_FAIL) << "no credential without a user";

  DeviceCertificateChecker checker(provider, u"tovuser");
  EXPECT_EQ(checker.ForgetStoredCertificate(), E_FAIL) << "nothing stored";
  ASSERT_EQ(checker.Check(), S_OK);
  ASSERT_EQ(checker.TrustDeviceCertificate(), S_OK);
  ASSERT_FALSE(Stored().empty());
  EXPECT_EQ(checker.ForgetStoredCertificate(), S_OK);
  EXPECT_TRUE(Stored().empty());
  provider->Destroy();

  Present("noisy.pem", -1, 365, 0, {12038, 12039, 12040, 12041, 12042, 12043, 12044, 12046, 12047});
  provider = Provider();
  DeviceCertificateChecker noisy(provider, u"tovuser");
  EXPECT_EQ(noisy.Check(), E_FAIL) << "ten warnings";
  provider->Destroy();

  Present("odd.pem", -1, 365, 1, {12038});
  provider = Provider();
  DeviceCertificateChecker odd(provider, u"tovuser");
  ASSERT_EQ(odd.Check(), S_OK);
  EXPECT_EQ(Warnings(odd), Codes{12038}) << "other warnings are reported, not dropped";
  provider->Destroy();
  EXPECT_EQ(create_(u"10.9.9.9"), nullptr) << "a device without a certificate";
}

namespace {

uint16_t FreePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
  socklen_t length = sizeof(a);
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
  close(fd);
  return ntohs(a.sin_port);
}

bool Listening(uint16_t port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0;
  close(fd);
  return ok;
}

// A TLS device on 127.0.0.1: openssl s_server, which ends by itself after a
// few connections; stopped at the end of the test in any case.
class TlsDevice {
 public:
  TlsDevice(const std::string& cert, const std::string& key) : port_(FreePort()) {
    pid_ = fork();
    if (pid_ == 0) {
      freopen("/dev/null", "w", stdout);
      freopen("/dev/null", "w", stderr);
      std::string accept = "127.0.0.1:" + std::to_string(port_);
      execlp("openssl", "openssl", "s_server", "-quiet", "-naccept", "6", "-accept", accept.c_str(), "-cert",
             cert.c_str(), "-key", key.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    // The readiness probe is one of its connections.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!Listening(port_) && std::chrono::steady_clock::now() < until) usleep(20000);
  }
  ~TlsDevice() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  uint16_t port() const { return port_; }

 private:
  uint16_t port_;
  pid_t pid_ = -1;
};

}  // namespace

TEST_F(DeviceCertificates, CertificateOfARealTlsDevice) {
  std::string cert = *platform::MapWindowsPath(u"C:\\certs\\device.pem");
  std::string key = *platform::MapWindowsPath(u"C:\\certs\\device.key");
  auto der = MakeCertificate(cert, -1, 365, "127.0.0.1", key);
  TlsDevice device(cert, key);
  HKEY settings = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Morvane-Tessaly\\tovsib27\\Devices\\127.0.0.1", 0,
                            nullptr, 0, KEY_ALL_ACCESS, nullptr, &settings, nullptr),
            ERROR_SUCCESS);
  DWORD port = device.port();
  RegSetValueExW(settings, u"Port", 0, REG_DWORD, (const BYTE*)&port, 4);

  IDeviceX509CertProvider* provider = create_(u"127.0.0.1");
  ASSERT_NE(provider, nullptr);
  DeviceCertificateChecker checker(provider, u"tovuser");
  ASSERT_EQ(checker.Check(), S_OK);
  EXPECT_EQ(Warnings(checker), Codes{kCertWarningInvalidCa}) << "a self-signed device certificate";
  ASSERT_EQ(checker.TrustDeviceCertificate(), S_OK);
  EXPECT_EQ(Stored(u"JX.VIB.tovuser.127.0.0.1"), der) << "the certificate the device presented";
  provider->Destroy();

  // With the device's certificate among the trusted authorities there is nothing to ask.
  std::u16string ca = u"C:\\certs\\device.pem";
  RegSetValueExW(settings, u"TrustedCAFile", 0, REG_SZ, (const BYTE*)ca.c_str(), (DWORD)((ca.size() + 1) * 2));
  RegCloseKey(settings);
  provider = create_(u"127.0.0.1");
  ASSERT_NE(provider, nullptr);
  DeviceCertificateChecker trusted(provider, u"tovuser");
  ASSERT_EQ(trusted.Check(), S_OK);
  EXPECT_EQ(Warnings(trusted), Codes{});
  provider->Destroy();
}
