// URL helpers of the shell's light-weight utility library.
#pragma once

#include "win32/base.h"

#define URL_ESCAPE_SPACES_ONLY 0x04000000
#define URL_DONT_SIMPLIFY 0x08000000

// Canonical form of a URL: "." and ".." segments of a hierarchical URL's path
// are removed (not with URL_DONT_SIMPLIFY) and blanks become "%20"; without
// URL_ESCAPE_SPACES_ONLY the other characters a URL cannot hold ('"', '<',
// '>', '^', '`', '{', '|', '}' and controls) are escaped as well. On entry
// *pcchCanonicalized is the buffer's size in characters; on success it is the
// length written (S_OK). A buffer too small: E_POINTER, *pcchCanonicalized the
// size needed with its terminating zero. Null arguments: E_INVALIDARG.
WINBASEAPI HRESULT WINAPI UrlCanonicalizeW(LPCWSTR pszUrl, LPWSTR pszCanonicalized, DWORD* pcchCanonicalized,
                                          DWORD dwFlags);
