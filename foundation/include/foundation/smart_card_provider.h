// The certificate provider of the user's smart card, made by the smart-card
// certificate module's CreateCertificateProvider. Operations in slot order;
// the job set-up uses slots 2, 3, 4 and 8.
#pragma once
#include "win32/base.h"

class ISmartCardCertProvider {
 public:
  virtual void Destroy() = 0;                                                            // 0
  virtual HRESULT Reserved1() = 0;                                                       // 1
  // The chain's trust status codes after a failed certificate request.
  virtual HRESULT GetChainStatus(DWORD* codes, DWORD capacity, DWORD* count) = 0;       // 2
  // With a null buffer the size is reported; with one it is filled.
  virtual HRESULT RequestCertificate(const char16_t* const* algorithms, DWORD algorithmCount, BYTE* buffer,
                                     DWORD* size, WORD keyUsage, DWORD statusCapacity, DWORD* value) = 0;  // 3
  // The key material: size query with a null buffer, then the export.
  virtual HRESULT ExportKeyMaterial(BYTE* buffer, DWORD* size) = 0;                     // 4
  virtual HRESULT Reserved5() = 0;                                                       // 5
  virtual HRESULT Reserved6() = 0;                                                       // 6
  virtual HRESULT Reserved7() = 0;                                                       // 7
  // Called between the key-material size query and the export.
  virtual HRESULT PrepareExport() = 0;                                                   // 8

 protected:
  ~ISmartCardCertProvider() = default;
};

using CreateCertificateProviderFn = ISmartCardCertProvider* (*)(int reserved, int version);
