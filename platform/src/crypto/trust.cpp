// WinVerifyTrust over OpenSSL: a detached CMS signature beside the file,
// checked against the system root's trusted publishers.
#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "platform/paths.h"
#include "platform/root.h"
#include "platform/text.h"
#include "win32/base.h"
#include "win32/crypto.h"

namespace {

bool Slurp(const std::string& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

struct Free {
  void operator()(BIO* b) const { BIO_free(b); }
  void operator()(CMS_ContentInfo* c) const { CMS_ContentInfo_free(c); }
  void operator()(X509_STORE* s) const { X509_STORE_free(s); }
};

// The signature, DER or PEM.
std::unique_ptr<CMS_ContentInfo, Free> ParseSignature(const std::string& bytes) {
  std::unique_ptr<BIO, Free> der(BIO_new_mem_buf(bytes.data(), int(bytes.size())));
  CMS_ContentInfo* cms = der ? d2i_CMS_bio(der.get(), nullptr) : nullptr;
  if (!cms) {
    std::unique_ptr<BIO, Free> pem(BIO_new_mem_buf(bytes.data(), int(bytes.size())));
    cms = pem ? PEM_read_bio_CMS(pem.get(), nullptr, nullptr, nullptr) : nullptr;
  }
  ERR_clear_error();
  return std::unique_ptr<CMS_ContentInfo, Free>(cms);
}

// The trusted publishers' certificates as the only anchors.
std::unique_ptr<X509_STORE, Free> Publishers() {
  const std::string root = platform::SystemRoot();
  std::string pem;
  if (root.empty() || !Slurp(root + "/certificates/publishers.pem", &pem)) return nullptr;
  std::unique_ptr<X509_STORE, Free> store(X509_STORE_new());
  std::unique_ptr<BIO, Free> bio(BIO_new_mem_buf(pem.data(), int(pem.size())));
  if (!store || !bio) return nullptr;
  int added = 0;
  while (X509* cert = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
    added += X509_STORE_add_cert(store.get(), cert) == 1;
    X509_free(cert);
  }
  ERR_clear_error();
  if (!added) return nullptr;
  // A publisher's certificate signs code: any purpose it carries will do.
  X509_STORE_set_purpose(store.get(), X509_PURPOSE_ANY);
  // The publishers themselves are trusted, whoever issued their certificates.
  X509_STORE_set_flags(store.get(), X509_V_FLAG_PARTIAL_CHAIN);
  return store;
}

LONG VerifyFile(const std::u16string& windowsPath) {
  auto file = platform::MapWindowsPath(windowsPath);
  std::string content, signature;
  if (!file || !Slurp(*file, &content)) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  if (!Slurp(*file + ".p7s", &signature)) return TRUST_E_NOSIGNATURE;
  auto cms = ParseSignature(signature);
  if (!cms) return TRUST_E_NOSIGNATURE;
  // First the signature over the bytes, then who made it.
  {
    std::unique_ptr<BIO, Free> data(BIO_new_mem_buf(content.data(), int(content.size())));
    const int ok = CMS_verify(cms.get(), nullptr, nullptr, data.get(), nullptr,
                              CMS_BINARY | CMS_NO_SIGNER_CERT_VERIFY);
    ERR_clear_error();
    if (ok != 1) return TRUST_E_BAD_DIGEST;
  }
  auto store = Publishers();
  if (!store) return TRUST_E_SUBJECT_NOT_TRUSTED;
  std::unique_ptr<BIO, Free> data(BIO_new_mem_buf(content.data(), int(content.size())));
  const int ok = CMS_verify(cms.get(), nullptr, store.get(), data.get(), nullptr, CMS_BINARY);
  ERR_clear_error();
  return ok == 1 ? 0 : TRUST_E_SUBJECT_NOT_TRUSTED;
}

}  // namespace

WINBASEAPI LONG WINAPI WinVerifyTrust(HWND, GUID* action, LPVOID data) {
  try {
    if (!action || !(*action == WINTRUST_ACTION_GENERIC_VERIFY_V2)) return TRUST_E_PROVIDER_UNKNOWN;
    auto* trust = static_cast<WINTRUST_DATA*>(data);
    if (!trust || trust->cbStruct < offsetof(WINTRUST_DATA, dwProvFlags) || trust->dwUnionChoice != WTD_CHOICE_FILE ||
        !trust->pFile || !trust->pFile->pcwszFilePath)
      return TRUST_E_SUBJECT_FORM_UNKNOWN;
    return VerifyFile(trust->pFile->pcwszFilePath);
  } catch (...) {
    return HRESULT_FROM_WIN32(ERROR_NOT_ENOUGH_MEMORY);
  }
}
