// Base64 and binary conversions of the crypt string family, over OpenSSL's
// block encoder.
#include <openssl/evp.h>

#include <cstring>
#include <string>
#include <vector>

#include "win32/crypto.h"

namespace {

constexpr DWORD kFormatMask = 0x0000FFFF;

// The text of `data` in the requested format, or false for an unsupported one.
bool Encode(const BYTE* data, DWORD size, DWORD flags, std::string& text) {
  DWORD format = flags & kFormatMask;
  if (format == CRYPT_STRING_BINARY) {
    text.assign(reinterpret_cast<const char*>(data), size);
    return true;
  }
  if (format != CRYPT_STRING_BASE64) return false;
  std::string eol = (flags & CRYPT_STRING_NOCRLF) ? "" : (flags & CRYPT_STRING_NOCR) ? "\n" : "\r\n";
  text.clear();
  // 48 input bytes make one 64-character line.
  for (DWORD pos = 0; pos < size; pos += 48) {
    DWORD n = size - pos < 48 ? size - pos : 48;
    unsigned char line[65];
    int len = EVP_EncodeBlock(line, data + pos, static_cast<int>(n));
    text.append(reinterpret_cast<char*>(line), static_cast<size_t>(len));
    text += eol;
  }
  return true;
}

int Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

bool Decode(const std::string& text, DWORD flags, std::vector<BYTE>& out) {
  DWORD format = flags & kFormatMask;
  if (format == CRYPT_STRING_BINARY) {
    out.assign(text.begin(), text.end());
    return true;
  }
  if (format != CRYPT_STRING_BASE64 && format != CRYPT_STRING_BASE64_ANY && format != CRYPT_STRING_ANY) return false;
  std::string clean;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    clean.push_back(c);
  }
  if (clean.size() % 4) return false;
  size_t pad = 0;
  while (pad < 2 && pad < clean.size() && clean[clean.size() - 1 - pad] == '=') ++pad;
  for (size_t i = 0; i < clean.size() - pad; ++i)
    if (Value(clean[i]) < 0) return false;
  out.assign(clean.size() / 4 * 3 + 1, 0);
  if (clean.empty()) {
    out.clear();
    return true;
  }
  int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(clean.data()),
                          static_cast<int>(clean.size()));
  if (n < 0) return false;
  out.resize(static_cast<size_t>(n) - pad);
  return true;
}

template <typename Char>
BOOL BinaryToString(const BYTE* pbBinary, DWORD cbBinary, DWORD dwFlags, Char* pszString, DWORD* pcchString) {
  if (!pcchString || (cbBinary && !pbBinary)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string text;
  if (!Encode(pbBinary, cbBinary, dwFlags, text)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  bool binary = (dwFlags & kFormatMask) == CRYPT_STRING_BINARY;
  // Binary output is counted in bytes and has no terminator.
  size_t units = binary ? (text.size() + sizeof(Char) - 1) / sizeof(Char) : text.size();
  DWORD needed = static_cast<DWORD>(binary ? units : units + 1);
  if (!pszString) {
    *pcchString = needed;
    return TRUE;
  }
  if (*pcchString < needed) {
    *pcchString = needed;
    SetLastError(ERROR_MORE_DATA);
    return FALSE;
  }
  if (binary) {
    memcpy(pszString, text.data(), text.size());
  } else {
    for (size_t i = 0; i < text.size(); ++i) pszString[i] = static_cast<Char>(static_cast<unsigned char>(text[i]));
    pszString[text.size()] = 0;
  }
  *pcchString = static_cast<DWORD>(units);
  return TRUE;
}

template <typename Char>
BOOL StringToBinary(const Char* pszString, DWORD cchString, DWORD dwFlags, BYTE* pbBinary, DWORD* pcbBinary,
                    DWORD* pdwSkip, DWORD* pdwFlags) {
  if (!pszString || !pcbBinary) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string text;
  if (cchString == 0) {
    for (const Char* p = pszString; *p; ++p) text.push_back(static_cast<char>(*p));
  } else {
    for (DWORD i = 0; i < cchString; ++i) {
      // Anything outside ASCII cannot be Base64.
      if (static_cast<uint32_t>(pszString[i]) > 0x7F) {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
      }
      text.push_back(static_cast<char>(pszString[i]));
    }
  }
  DWORD format = dwFlags & kFormatMask;
  if (format != CRYPT_STRING_BINARY && format != CRYPT_STRING_BASE64 && format != CRYPT_STRING_BASE64_ANY &&
      format != CRYPT_STRING_ANY) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::vector<BYTE> out;
  if (!Decode(text, dwFlags, out)) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  if (pdwSkip) *pdwSkip = 0;
  if (pdwFlags) *pdwFlags = format == CRYPT_STRING_BINARY ? CRYPT_STRING_BINARY : CRYPT_STRING_BASE64;
  DWORD needed = static_cast<DWORD>(out.size());
  if (!pbBinary) {
    *pcbBinary = needed;
    return TRUE;
  }
  if (*pcbBinary < needed) {
    *pcbBinary = needed;
    SetLastError(ERROR_MORE_DATA);
    return FALSE;
  }
  if (needed) memcpy(pbBinary, out.data(), needed);
  *pcbBinary = needed;
  return TRUE;
}

}  // namespace

extern "C" {

WINBASEAPI BOOL WINAPI CryptBinaryToStringW(const BYTE* pbBinary, DWORD cbBinary, DWORD dwFlags, LPWSTR pszString,
                                            DWORD* pcchString) {
  try {
    return BinaryToString(pbBinary, cbBinary, dwFlags, pszString, pcchString);
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

WINBASEAPI BOOL WINAPI CryptBinaryToStringA(const BYTE* pbBinary, DWORD cbBinary, DWORD dwFlags, LPSTR pszString,
                                            DWORD* pcchString) {
  try {
    return BinaryToString(pbBinary, cbBinary, dwFlags, pszString, pcchString);
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

WINBASEAPI BOOL WINAPI CryptStringToBinaryW(LPCWSTR pszString, DWORD cchString, DWORD dwFlags, BYTE* pbBinary,
                                            DWORD* pcbBinary, DWORD* pdwSkip, DWORD* pdwFlags) {
  try {
    return StringToBinary(pszString, cchString, dwFlags, pbBinary, pcbBinary, pdwSkip, pdwFlags);
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

WINBASEAPI BOOL WINAPI CryptStringToBinaryA(LPCSTR pszString, DWORD cchString, DWORD dwFlags, BYTE* pbBinary,
                                            DWORD* pcbBinary, DWORD* pdwSkip, DWORD* pdwFlags) {
  try {
    return StringToBinary(pszString, cchString, dwFlags, pbBinary, pcbBinary, pdwSkip, pdwFlags);
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

}  // extern "C"
