// The encryption module: encrypts a job's output file under the job's key and
// writes the result to the queue in place of the clear job.
//
// What reaches the queue: the 8 bytes "TOVSIB30", one byte of the mode, the
// 16 bytes of the initialisation vector, then the file's bytes encrypted with
// AES-256 in CBC mode with PKCS#7 padding. The AES key is the SHA-256 digest
// of the key text in UTF-8. A key the driver generated arrives as it is; any
// other key arrives as the machine-protected Base64 text of the key and is
// opened here (a text that is no protected blob is taken as it is).
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/text.h"
#include "settings/secrets/protected_secret_store.h"
#include "win32/crypto.h"
#include "win32/files.h"
#include "win32/spooler.h"

namespace {

// Wipes a secret's bytes before its storage goes back.
template <typename T>
void Wipe(T& text) {
  volatile auto* p = text.data();
  for (size_t i = 0; i < text.size(); ++i) p[i] = 0;
  text.clear();
}

// The key text a caller meant: a protected key is opened first.
std::string KeyText(const char16_t* key, DWORD keyGenerated) {
  std::u16string wide(key);
  std::string text = platform::ToUtf8(wide);
  if (keyGenerated) {
    Wipe(wide);
    return text;
  }
  DWORD size = 0;
  if (CryptStringToBinaryW(key, static_cast<DWORD>(wide.size()), CRYPT_STRING_BASE64, nullptr, &size, nullptr,
                           nullptr) &&
      size > 0) {
    std::vector<BYTE> blob(size);
    if (CryptStringToBinaryW(key, static_cast<DWORD>(wide.size()), CRYPT_STRING_BASE64, blob.data(), &size, nullptr,
                             nullptr)) {
      JXCryptDecrypt open;
      if (open.Decrypt(blob.data(), size) && open.output_size() > 0) {
        Wipe(text);
        // The protected form holds the key as UTF-16LE text.
        std::u16string plain;
        for (DWORD i = 0; i + 1 < open.output_size(); i += 2)
          plain.push_back(static_cast<char16_t>(open.output()[i] | (open.output()[i + 1] << 8)));
        while (!plain.empty() && plain.back() == 0) plain.pop_back();
        text = platform::ToUtf8(plain);
        Wipe(plain);
      }
    }
    std::memset(blob.data(), 0, blob.size());
  }
  Wipe(wide);
  return text;
}

bool Send(HANDLE printer, const void* data, size_t size) {
  DWORD written = 0;
  return WritePrinter(printer, const_cast<void*>(data), static_cast<DWORD>(size), &written) &&
         written == static_cast<DWORD>(size);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) BOOL EncryptFileAndPrint(HANDLE printer, const char16_t* path,
                                                                           const char16_t* key, DWORD keyGenerated,
                                                                           DWORD mode) {
  if (!printer || !path || !key || !*key) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  try {
    std::string keyText = KeyText(key, keyGenerated);
    if (keyText.empty()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    unsigned char aesKey[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(keyText.data()), keyText.size(), aesKey);
    Wipe(keyText);
    unsigned char iv[16];
    if (RAND_bytes(iv, sizeof iv) != 1) {
      OPENSSL_cleanse(aesKey, sizeof aesKey);
      SetLastError(ERROR_GEN_FAILURE);
      return FALSE;
    }
    FILE* in = _wfopen(path, u"rb");
    if (!in) {
      OPENSSL_cleanse(aesKey, sizeof aesKey);
      return FALSE;
    }
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    bool ok = ctx && EVP_EncryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, aesKey, iv) == 1;
    OPENSSL_cleanse(aesKey, sizeof aesKey);
    unsigned char header[25];
    std::memcpy(header, "TOVSIB30", 8);
    header[8] = static_cast<unsigned char>(mode);
    std::memcpy(header + 9, iv, sizeof iv);
    ok = ok && Send(printer, header, sizeof header);
    unsigned char block[4096];
    unsigned char out[4096 + 32];
    size_t n = 0;
    while (ok && (n = std::fread(block, 1, sizeof block, in)) > 0) {
      int produced = 0;
      ok = EVP_EncryptUpdate(ctx, out, &produced, block, static_cast<int>(n)) == 1 &&
           (produced == 0 || Send(printer, out, static_cast<size_t>(produced)));
    }
    if (ok && std::ferror(in)) ok = false;
    int produced = 0;
    ok = ok && EVP_EncryptFinal_ex(ctx, out, &produced) == 1 &&
         (produced == 0 || Send(printer, out, static_cast<size_t>(produced)));
    OPENSSL_cleanse(block, sizeof block);
    if (ctx) EVP_CIPHER_CTX_free(ctx);
    std::fclose(in);
    return ok ? TRUE : FALSE;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}
