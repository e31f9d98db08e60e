#include "ui/jobstorage/smart_card.h"

#include <cstring>
#include <new>
#include <string>

#include "foundation/smart_card_provider.h"

namespace {

struct ChainRow {
  DWORD code;
  const char16_t* text;
};

// In the order the codes are compared.
const ChainRow kChainRows[] = {
    {0x1, u"This certificate or one of the certificates in the certificate chain is not time valid."},
    {0x4, u"Trust for this certificate or one of the certificates in the certificate chain has been revoked."},
    {0x8, u"The certificate or one of the certificates in the certificate chain does not have a valid signature."},
    {0x10, u"The certificate or certificate chain is not valid for its proposed usage."},
    {0x4000000, u"The certificate is explicitly distrusted."},
    {0x20, u"The certificate or certificate chain is based on an untrusted root."},
    {0x40,
     u"The revocation status of the certificate or one of the certificates in the certificate chain is unknown"},
    {0x100000,
     u"The certificate has not been strong signed. Typically this indicates that the MD2 or MD5 hashing algorithms "
     u"were used to create a hash of the certificate."},
    {0x80,
     u"One of the certificates in the chain was issued by a certification authority that the original certificate "
     u"had certified."},
    {0x100, u"One of the certificates has an extension that is not valid."},
    {0x200,
     u"The certificate or one of the certificates in the certificate chain has a policy constraints extension, and "
     u"one of the issued certificates has a disallowed policy mapping extension or does not have a required "
     u"issuance policies extension."},
    {0x400,
     u"The certificate or one of the certificates in the certificate chain has a basic constraints extension, and "
     u"either the certificate cannot be used to issue other certificates, or the chain path length has been "
     u"exceeded."},
    {0x800,
     u"The certificate or one of the certificates in the certificate chain has a name constraints extension that is "
     u"not valid."},
    {0x1000,
     u"The certificate or one of the certificates in the certificate chain has a name constraints extension that "
     u"contains unsupported fields.The minimum and maximum fields are not supported.Thus minimum must always be "
     u"zero and maximum must always be absent.Only UPN is supported for an Other Name.The following alternative "
     u"name choices are not supported."},
    {0x2000,
     u"The certificate or one of the certificates in the certificate chain has a name constraints extension and a "
     u"name constraint is missing for one of the name choices in the end certificate."},
    {0x4000,
     u"The certificate or one of the certificates in the certificate chain has a name constraints extension, and "
     u"there is not a permitted name constraint for one of the name choices in the end certificate."},
    {0x8000,
     u"The certificate or one of the certificates in the certificate chain has a name constraints extension, and one "
     u"of the name choices in the end certificate is explicitly excluded."},
    {0x1000000,
     u"The revocation status of the certificate or one of the certificates in the certificate chain is either "
     u"offline or stale."},
    {0x2000000,
     u"The end certificate does not have any resultant issuance policies, and one of the issuing certification "
     u"authority certificates has a policy constraints extension requiring it."},
    {0x8000000,
     u"The certificate does not support a critical extension.Windows Vista and Windows Server 2008:  Support for "
     u"this flag begins."},
};

char16_t* Copy(const char16_t* text) {
  const size_t n = std::char_traits<char16_t>::length(text);
  auto* out = new (std::nothrow) char16_t[n + 1];
  if (out) std::memcpy(out, text, (n + 1) * sizeof(char16_t));
  return out;
}

}  // namespace

const char16_t* CSmartCard::ChainStatusText(DWORD code) {
  for (const ChainRow& row : kChainRows)
    if (row.code == code) return row.text;
  return nullptr;
}

HRESULT CSmartCard::GetCertificate(DWORD* size, BYTE** material, char16_t** reason, int* chainFailure, int* second) {
  if (chainFailure) *chainFailure = 0;
  if (second) *second = 0;
  if (size) *size = 0;
  if (material) *material = nullptr;
  if (reason) *reason = nullptr;
  if (!module_ || !size || !material) return E_FAIL;
  char16_t algorithm[4] = u"RSA";
  const char16_t* algorithms[1] = {algorithm};
  const WORD keyUsage = 4;
  DWORD status[10] = {};
  DWORD certificateSize = 0;
  auto create = reinterpret_cast<CreateCertificateProviderFn>(GetProcAddress(module_, "CreateCertificateProvider"));
  if (!create) return E_FAIL;
  ISmartCardCertProvider* provider = create(0, 1);
  if (!provider) return E_FAIL;
  struct Release {
    ISmartCardCertProvider* p;
    ~Release() { p->Destroy(); }
  } release{provider};
  DWORD value = 0;
  if (SUCCEEDED(provider->RequestCertificate(algorithms, 1, nullptr, &certificateSize, keyUsage, 10, &value))) {
    if (certificateSize == 0) return E_FAIL;
    BYTE* certificate = new (std::nothrow) BYTE[certificateSize];
    if (!certificate) return E_FAIL;
    HRESULT hr = provider->RequestCertificate(algorithms, 1, certificate, &certificateSize, keyUsage, 10, &value);
    delete[] certificate;
    if (hr != S_OK || certificateSize == 0) return E_FAIL;
    DWORD keySize = 0;
    if (FAILED(provider->ExportKeyMaterial(nullptr, &keySize)) || keySize == 0) return E_FAIL;
    provider->PrepareExport();
    const DWORD allocated = keySize;
    BYTE* key = new (std::nothrow) BYTE[allocated];
    if (!key) return E_FAIL;
    // The size the module reports the second time is what the caller reads:
    // it must lie within the block the first answer sized.
    if (provider->ExportKeyMaterial(key, &keySize) != S_OK || keySize == 0 || keySize > allocated) {
      delete[] key;
      return E_FAIL;
    }
    *material = key;
    *size = keySize;
    return S_OK;
  }
  DWORD count = 0;
  if (FAILED(provider->GetChainStatus(status, 10, &count)) || count == 0) return E_FAIL;
  if (chainFailure) *chainFailure = 1;
  const char16_t* text = nullptr;
  for (DWORD i = 0; i < count && i < 10; ++i)
    if (const char16_t* t = ChainStatusText(status[i])) text = t;
  if (text && reason) *reason = Copy(text);
  return E_FAIL;
}
