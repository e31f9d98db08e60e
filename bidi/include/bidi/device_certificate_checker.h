// Trust-on-first-use checks of a device's X.509 certificate for the print-time
// job set-up: the warnings a connection raises, compared with the certificate
// the user accepted earlier, which is kept in the user's credential store.
#pragma once
#include <memory>
#include <string>

#include "win32/base.h"

// Warning codes.
inline constexpr int kCertWarningInvalidCa = 12045;    // ERROR_INTERNET_INVALID_CA
inline constexpr int kCertWarningDateInvalid = 12037;  // ERROR_INTERNET_SEC_CERT_DATE_INVALID
inline constexpr int kCertWarningNoMatch = 1169;       // ERROR_NO_MATCH

// The certificate provider of one device (from the certificate library's
// CreateDeviceX509CertProvider). Operations in slot order.
class IDeviceX509CertProvider {
 public:
  virtual void Destroy() = 0;                                                                  // 0
  virtual HRESULT GetDeviceUUID(char16_t* buffer, DWORD capacity, DWORD* length) = 0;          // 1
  virtual HRESULT CheckForCertificateAllSecurityWarnings(int* codes, DWORD capacity, DWORD* count) = 0;  // 2
  virtual HRESULT GetDeviceCertificate(BYTE* buffer, DWORD* size) = 0;                         // 3
  virtual HRESULT GetDeviceCertificatePublicKey(BYTE* buffer, DWORD* size) = 0;                // 4
  virtual HRESULT VerifyCertBlobMatching(const BYTE* blob, DWORD size, BOOL* match) = 0;      // 5
  virtual HRESULT IsCertificateDateValid(const BYTE* blob, DWORD size, BOOL* valid) = 0;      // 6
  virtual HRESULT Reserved7() = 0;                                                             // 7
  virtual int GetLastError() = 0;                                                              // 8

 protected:
  ~IDeviceX509CertProvider() = default;
};

// The certificate library's export (address: the device's host name or IP).
using CreateDeviceX509CertProviderFn = IDeviceX509CertProvider* (*)(const char16_t* address);

class DeviceCertificateCredential {
 public:
  DeviceCertificateCredential(const std::u16string& deviceId, const std::u16string& userName);
  std::u16string deviceId;
  std::u16string userName;
  std::u16string targetName;  // "JX.VIB.<user>.<device id>", empty when either is empty
};

class DeviceCertificateChecker {
 public:
  static constexpr int kMaxWarnings = 10;

  DeviceCertificateChecker(IDeviceX509CertProvider* provider, const char16_t* userName);
  ~DeviceCertificateChecker();
  DeviceCertificateChecker(const DeviceCertificateChecker&) = delete;
  DeviceCertificateChecker& operator=(const DeviceCertificateChecker&) = delete;

  HRESULT Check();
  // Writes the count, then that many codes (codes may be null to ask the count).
  void GetWarnings(int* codes, int* count) const;
  HRESULT TrustDeviceCertificate();
  HRESULT ForgetStoredCertificate();
  // Size set when the checker holds the data; a null *buffer gets a new[]
  // block of size + 1 bytes, a caller's buffer must hold size + 1 bytes.
  void CopyCertificate(BYTE** buffer, DWORD* size) const;
  void CopyPublicKey(BYTE** buffer, DWORD* size) const;
  void Reset();

  int lastError() const { return lastError_; }

 private:
  bool FetchWarnings();
  bool FetchBlob(bool publicKey);
  bool FetchDeviceId(std::u16string& id);
  bool HasWarning(int code) const;
  void AddWarning(int code);
  void RemoveWarning(int code);
  bool IsStored(const std::u16string& target) const;
  std::unique_ptr<BYTE[]> ReadStored(DWORD& size) const;
  bool Store() const;

  IDeviceX509CertProvider* provider_;
  std::u16string userName_;
  std::unique_ptr<int[]> warnings_;
  int warningCount_ = 0;
  std::unique_ptr<BYTE[]> certificate_;
  DWORD certificateSize_ = 0;
  std::unique_ptr<BYTE[]> publicKey_;
  DWORD publicKeySize_ = 0;
  int lastError_ = 0;
  std::unique_ptr<DeviceCertificateCredential> credential_;
};
