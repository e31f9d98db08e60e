// Data protection over AES-256-GCM.
//
// Blob layout (little-endian):
//   0  "TOVP"                 magic
//   4  u8 version (1)
//   5  u8 scope (0 user, 1 machine)
//   6  u16 reserved (0)
//   8  12-byte nonce
//  20  u32 description length in bytes, then the UTF-16LE description
//   .. ciphertext, then the 16-byte tag
// The header, the description and the optional entropy are authenticated, so
// wrong entropy or any altered byte makes the blob unreadable.
//
// Keys: <root>/crypto/machine.key and <root>/crypto/users/<SID>.key, 32 random
// bytes each, mode 0600 in 0700 folders. A key is created once (written to a
// private temporary file and linked into place, so a racing process never
// sees half a key) and never rewritten.
#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/identity.h"
#include "platform/root.h"
#include "win32/crypto.h"
#include "win32/memory.h"

namespace {

constexpr size_t kKeySize = 32;
constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;
constexpr size_t kHeaderSize = 24;  // up to and including the description length

using Key = std::vector<unsigned char>;

bool MakeDir(const std::string& path) {
  if (mkdir(path.c_str(), 0700) == 0) return true;
  struct stat st {};
  return errno == EEXIST && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ReadKeyFile(const std::string& path, Key& key) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  key.assign(kKeySize, 0);
  size_t got = 0;
  while (got < kKeySize) {
    ssize_t n = read(fd, key.data() + got, kKeySize - got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  close(fd);
  return got == kKeySize;
}

// Returns the key at `path`, creating it when `create` is set and it is absent.
std::optional<Key> LoadKey(const std::string& path, bool create) {
  Key key;
  if (ReadKeyFile(path, key)) return key;
  if (!create) return std::nullopt;
  Key fresh(kKeySize);
  if (RAND_bytes(fresh.data(), static_cast<int>(fresh.size())) != 1) return std::nullopt;
  std::string tmp = path + ".tmp." + std::to_string(getpid()) + "." + std::to_string(gettid());
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return std::nullopt;
  bool written = write(fd, fresh.data(), fresh.size()) == static_cast<ssize_t>(fresh.size()) && fsync(fd) == 0;
  close(fd);
  bool linked = written && link(tmp.c_str(), path.c_str()) == 0;
  unlink(tmp.c_str());
  if (linked) return fresh;
  // Another process created it first: use theirs.
  if (ReadKeyFile(path, key)) return key;
  return std::nullopt;
}

bool SafeSidName(const std::string& sid) {
  if (sid.empty() || sid.size() > 200) return false;
  for (char c : sid)
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-')) return false;
  return true;
}

std::optional<Key> ScopeKey(bool machine, bool create) {
  std::string root = platform::SystemRoot();
  if (root.empty()) return std::nullopt;
  std::string dir = root + "/crypto";
  if (create && !MakeDir(dir)) return std::nullopt;
  if (machine) return LoadKey(dir + "/machine.key", create);
  std::string sid;
  for (char16_t c : platform::CurrentUser().sid) sid.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  if (!SafeSidName(sid)) return std::nullopt;
  std::string users = dir + "/users";
  if (create && !MakeDir(users)) return std::nullopt;
  return LoadKey(users + "/" + sid + ".key", create);
}

void PutU32(std::vector<unsigned char>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
uint32_t GetU32(const unsigned char* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

struct CipherCtx {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  ~CipherCtx() { EVP_CIPHER_CTX_free(ctx); }
};

bool AddAad(EVP_CIPHER_CTX* ctx, const unsigned char* p, size_t n) {
  int len = 0;
  return n == 0 || EVP_CipherUpdate(ctx, nullptr, &len, p, static_cast<int>(n)) == 1;
}

const DATA_BLOB* EntropyOf(const DATA_BLOB* e) { return e && e->cbData && e->pbData ? e : nullptr; }

BYTE* LocalCopy(const unsigned char* p, size_t n) {
  BYTE* out = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED, n ? n : 1));
  if (out && n) memcpy(out, p, n);
  return out;
}

bool PromptAllowed(const CRYPTPROTECT_PROMPTSTRUCT* prompt, DWORD flags) {
  // No session can show a prompt: asking for one without UI_FORBIDDEN fails.
  return !(prompt && prompt->dwPromptFlags && !(flags & CRYPTPROTECT_UI_FORBIDDEN));
}

}  // namespace

extern "C" {

WINBASEAPI BOOL WINAPI CryptProtectData(DATA_BLOB* pDataIn, LPCWSTR szDataDescr, DATA_BLOB* pOptionalEntropy,
                                        PVOID, CRYPTPROTECT_PROMPTSTRUCT* pPromptStruct, DWORD dwFlags,
                                        DATA_BLOB* pDataOut) {
  try {
    if (!pDataIn || !pDataOut || (pDataIn->cbData && !pDataIn->pbData) || !PromptAllowed(pPromptStruct, dwFlags)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    bool machine = (dwFlags & CRYPTPROTECT_LOCAL_MACHINE) != 0;
    std::optional<Key> key = ScopeKey(machine, true);
    if (!key) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    std::vector<unsigned char> blob = {'T', 'O', 'V', 'P', 1, static_cast<unsigned char>(machine ? 1 : 0), 0, 0};
    unsigned char nonce[kNonceSize];
    if (RAND_bytes(nonce, sizeof nonce) != 1) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return FALSE;
    }
    blob.insert(blob.end(), nonce, nonce + kNonceSize);
    std::u16string descr = szDataDescr ? std::u16string(szDataDescr) : std::u16string();
    PutU32(blob, static_cast<uint32_t>(descr.size() * 2));
    for (char16_t c : descr) {
      blob.push_back(static_cast<unsigned char>(c & 0xFF));
      blob.push_back(static_cast<unsigned char>(c >> 8));
    }
    size_t aadSize = blob.size();
    CipherCtx c;
    int len = 0;
    if (!c.ctx || EVP_EncryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, key->data(), nonce) != 1 ||
        !AddAad(c.ctx, blob.data(), aadSize)) {
      SetLastError(ERROR_INVALID_DATA);
      return FALSE;
    }
    if (const DATA_BLOB* e = EntropyOf(pOptionalEntropy); e && !AddAad(c.ctx, e->pbData, e->cbData)) {
      SetLastError(ERROR_INVALID_DATA);
      return FALSE;
    }
    blob.resize(aadSize + pDataIn->cbData + kTagSize);
    unsigned char* ct = blob.data() + aadSize;
    int total = 0;
    if (pDataIn->cbData) {
      if (EVP_EncryptUpdate(c.ctx, ct, &len, pDataIn->pbData, static_cast<int>(pDataIn->cbData)) != 1) {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
      }
      total = len;
    }
    if (EVP_EncryptFinal_ex(c.ctx, ct + total, &len) != 1 ||
        EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, kTagSize, ct + pDataIn->cbData) != 1) {
      SetLastError(ERROR_INVALID_DATA);
      return FALSE;
    }
    BYTE* out = LocalCopy(blob.data(), blob.size());
    if (!out) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return FALSE;
    }
    pDataOut->pbData = out;
    pDataOut->cbData = static_cast<DWORD>(blob.size());
    return TRUE;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

WINBASEAPI BOOL WINAPI CryptUnprotectData(DATA_BLOB* pDataIn, LPWSTR* ppszDataDescr, DATA_BLOB* pOptionalEntropy,
                                          PVOID, CRYPTPROTECT_PROMPTSTRUCT* pPromptStruct, DWORD dwFlags,
                                          DATA_BLOB* pDataOut) {
  try {
    if (!pDataIn || !pDataOut || !pDataIn->pbData || !PromptAllowed(pPromptStruct, dwFlags)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    const unsigned char* in = pDataIn->pbData;
    size_t n = pDataIn->cbData;
    if (n < kHeaderSize + kTagSize || memcmp(in, "TOVP", 4) != 0 || in[4] != 1 || in[5] > 1) {
      SetLastError(ERROR_INVALID_DATA);
      return FALSE;
    }
    size_t descrBytes = GetU32(in + 20);
    if (descrBytes % 2 || descrBytes > n - kHeaderSize - kTagSize) {
      SetLastError(ERROR_INVALID_DATA);
      return FALSE;
    }
    size_t aadSize = kHeaderSize + descrBytes;
    size_t ctSize = n - aadSize - kTagSize;
    // The scope is the blob's own: the caller's LOCAL_MACHINE flag does not matter.
    std::optional<Key> key = ScopeKey(in[5] == 1, false);
    if (!key) {
      SetLastError(ERROR_INVALID_DATA);
      return FALSE;
    }
    CipherCtx c;
    std::vector<unsigned char> plain(ctSize + 1);
    int len = 0;
    bool ok = c.ctx && EVP_DecryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, key->data(), in + 8) == 1 &&
              AddAad(c.ctx, in, aadSize);
    if (const DATA_BLOB* e = EntropyOf(pOptionalEntropy); ok && e) ok = AddAad(c.ctx, e->pbData, e->cbData);
    int total = 0;
    if (ok && ctSize) {
      ok = EVP_DecryptUpdate(c.ctx, plain.data(), &len, in + aadSize, static_cast<int>(ctSize)) == 1;
      total = len;
    }
    unsigned char tag[kTagSize];
    memcpy(tag, in + aadSize + ctSize, kTagSize);
    ok = ok && EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, kTagSize, tag) == 1 &&
         EVP_DecryptFinal_ex(c.ctx, plain.data() + total, &len) == 1;
    if (!ok) {
      OPENSSL_cleanse(plain.data(), plain.size());
      SetLastError(ERROR_INVALID_DATA);
      return FALSE;
    }
    BYTE* out = LocalCopy(plain.data(), ctSize);
    OPENSSL_cleanse(plain.data(), plain.size());
    LPWSTR descr = nullptr;
    if (out && ppszDataDescr) {
      descr = static_cast<LPWSTR>(LocalAlloc(LMEM_FIXED, descrBytes + 2));
      if (descr) {
        for (size_t i = 0; i < descrBytes / 2; ++i)
          descr[i] = static_cast<char16_t>(in[kHeaderSize + 2 * i] | in[kHeaderSize + 2 * i + 1] << 8);
        descr[descrBytes / 2] = 0;
      }
    }
    if (!out || (ppszDataDescr && !descr)) {
      if (out) LocalFree(out);
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return FALSE;
    }
    if (ppszDataDescr) *ppszDataDescr = descr;
    pDataOut->pbData = out;
    pDataOut->cbData = static_cast<DWORD>(ctSize);
    return TRUE;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

}  // extern "C"
