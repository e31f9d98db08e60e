// UTF-16 text calls of the Windows C run time and kernel, code pages and the
// safe string helpers. WCHAR is char16_t, so the wide run-time calls are C++
// overloads taking char16_t and never clash with the C library's wchar_t ones.
#pragma once
#include <cstdarg>
#include <cstddef>
// The standard library's own uses of the C wide-string functions (std::stol
// and kin take &std::wcstol) must be seen before the char16_t overloads below
// join those names, or they become ambiguous.
#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <string>

#include "win32/base.h"

typedef int errno_t;
#ifndef STRUNCATE
#define STRUNCATE 80
#endif
#ifndef _TRUNCATE
#define _TRUNCATE ((size_t)-1)
#endif

// ---- code pages ----
#define CP_ACP 0
#define CP_OEMCP 1
#define CP_MACCP 2
#define CP_THREAD_ACP 3
#define CP_SYMBOL 42
#define CP_UTF7 65000
#define CP_UTF8 65001

#define MB_PRECOMPOSED 0x00000001
#define MB_COMPOSITE 0x00000002
#define MB_USEGLYPHCHARS 0x00000004
#define MB_ERR_INVALID_CHARS 0x00000008

#define WC_COMPOSITECHECK 0x00000200
#define WC_DISCARDNS 0x00000010
#define WC_SEPCHARS 0x00000020
#define WC_DEFAULTCHAR 0x00000040
#define WC_ERR_INVALID_CHARS 0x00000080
#define WC_NO_BEST_FIT_CHARS 0x00000400

#define MAX_LEADBYTES 12
#define MAX_DEFAULTCHAR 2
typedef struct _cpinfo {
  UINT MaxCharSize;
  BYTE DefaultChar[MAX_DEFAULTCHAR];
  BYTE LeadByte[MAX_LEADBYTES];
} CPINFO, *LPCPINFO;

// Converts cbMultiByte bytes (-1: up to and including the terminating 0) of
// code page CodePage to UTF-16. cchWideChar 0 returns the size needed, in
// WCHARs. 0 on failure with the last error set: ERROR_INSUFFICIENT_BUFFER,
// ERROR_INVALID_PARAMETER, ERROR_INVALID_FLAGS, ERROR_NO_UNICODE_TRANSLATION
// (an invalid byte sequence when MB_ERR_INVALID_CHARS is given; without it the
// sequence becomes U+FFFD).
WINBASEAPI int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                                          LPWSTR lpWideCharStr, int cchWideChar);
// The reverse. A character the code page cannot hold becomes lpDefaultChar (or
// '?') and sets *lpUsedDefaultChar; both must be NULL for CP_UTF8. Unpaired
// surrogates become U+FFFD in UTF-8 unless WC_ERR_INVALID_CHARS is given.
WINBASEAPI int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                                          LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                                          LPBOOL lpUsedDefaultChar);
WINBASEAPI UINT WINAPI GetACP(void);
WINBASEAPI UINT WINAPI GetOEMCP(void);
WINBASEAPI BOOL WINAPI IsDBCSLeadByteEx(UINT CodePage, BYTE TestChar);
WINBASEAPI BOOL WINAPI IsDBCSLeadByte(BYTE TestChar);
WINBASEAPI BOOL WINAPI IsValidCodePage(UINT CodePage);
WINBASEAPI BOOL WINAPI GetCPInfo(UINT CodePage, LPCPINFO lpCPInfo);

// ---- comparison (kernel) ----
#define LOCALE_USER_DEFAULT 0x0400
#define LOCALE_SYSTEM_DEFAULT 0x0800
#define LOCALE_INVARIANT 0x007F
#define LOCALE_NEUTRAL 0x0000
#define NORM_IGNORECASE 0x00000001
#define NORM_IGNORENONSPACE 0x00000002
#define NORM_IGNORESYMBOLS 0x00000004
#define LINGUISTIC_IGNORECASE 0x00000010
#define NORM_IGNOREKANATYPE 0x00010000
#define NORM_IGNOREWIDTH 0x00020000
#define SORT_STRINGSORT 0x00001000
#define CSTR_LESS_THAN 1
#define CSTR_EQUAL 2
#define CSTR_GREATER_THAN 3

// Ordinal comparison (case folded with NORM_IGNORECASE / LINGUISTIC_IGNORECASE);
// cch -1 means up to the terminator. 0 and ERROR_INVALID_PARAMETER on NULL text.
WINBASEAPI int WINAPI CompareStringW(LCID Locale, DWORD dwCmpFlags, LPCWSTR lpString1, int cchCount1,
                                     LPCWSTR lpString2, int cchCount2);
WINBASEAPI int WINAPI CompareStringA(LCID Locale, DWORD dwCmpFlags, LPCSTR lpString1, int cchCount1,
                                     LPCSTR lpString2, int cchCount2);

// ---- kernel/user string calls ----
WINBASEAPI int WINAPI lstrlenW(LPCWSTR lpString);
WINBASEAPI int WINAPI lstrlenA(LPCSTR lpString);
WINBASEAPI LPWSTR WINAPI lstrcpyW(LPWSTR lpString1, LPCWSTR lpString2);
WINBASEAPI LPWSTR WINAPI lstrcpynW(LPWSTR lpString1, LPCWSTR lpString2, int iMaxLength);
WINBASEAPI LPWSTR WINAPI lstrcatW(LPWSTR lpString1, LPCWSTR lpString2);
WINBASEAPI int WINAPI lstrcmpW(LPCWSTR lpString1, LPCWSTR lpString2);
WINBASEAPI int WINAPI lstrcmpiW(LPCWSTR lpString1, LPCWSTR lpString2);
WINBASEAPI int WINAPI lstrcmpA(LPCSTR lpString1, LPCSTR lpString2);
WINBASEAPI int WINAPI lstrcmpiA(LPCSTR lpString1, LPCSTR lpString2);
// A pointer whose value is below 0x10000 is one character, converted and
// returned in the low word; otherwise the text is converted in place.
WINBASEAPI LPWSTR WINAPI CharUpperW(LPWSTR lpsz);
WINBASEAPI LPWSTR WINAPI CharLowerW(LPWSTR lpsz);
WINBASEAPI DWORD WINAPI CharUpperBuffW(LPWSTR lpsz, DWORD cchLength);
WINBASEAPI DWORD WINAPI CharLowerBuffW(LPWSTR lpsz, DWORD cchLength);
WINBASEAPI LPWSTR WINAPI CharNextW(LPCWSTR lpsz);
WINBASEAPI LPSTR WINAPI CharNextA(LPCSTR lpsz);
// Windows' own formatter: at most 1024 characters (terminator included) are
// written, as the real call does.
PLATFORM_API int wsprintfW(LPWSTR buffer, LPCWSTR format, ...);
PLATFORM_API int wvsprintfW(LPWSTR buffer, LPCWSTR format, va_list args);
PLATFORM_API int wsprintfA(LPSTR buffer, LPCSTR format, ...);

// ---- strsafe ----
#define STRSAFE_MAX_CCH 2147483647
#define STRSAFE_E_INSUFFICIENT_BUFFER _HR(0x8007007A)
#define STRSAFE_E_INVALID_PARAMETER _HR(0x80070057)
#define STRSAFE_E_END_OF_FILE _HR(0x80070026)
// On STRSAFE_E_INSUFFICIENT_BUFFER the destination holds the truncated text,
// terminated. On STRSAFE_E_INVALID_PARAMETER (cchDest 0 or above the maximum)
// nothing is written.
PLATFORM_API HRESULT StringCchCopyW(LPWSTR pszDest, size_t cchDest, LPCWSTR pszSrc);
PLATFORM_API HRESULT StringCchCopyNW(LPWSTR pszDest, size_t cchDest, LPCWSTR pszSrc, size_t cchToCopy);
PLATFORM_API HRESULT StringCchCatW(LPWSTR pszDest, size_t cchDest, LPCWSTR pszSrc);
PLATFORM_API HRESULT StringCchCatNW(LPWSTR pszDest, size_t cchDest, LPCWSTR pszSrc, size_t cchToAppend);
PLATFORM_API HRESULT StringCchLengthW(LPCWSTR psz, size_t cchMax, size_t* pcchLength);
PLATFORM_API HRESULT StringCchPrintfW(LPWSTR pszDest, size_t cchDest, LPCWSTR pszFormat, ...);
PLATFORM_API HRESULT StringCchVPrintfW(LPWSTR pszDest, size_t cchDest, LPCWSTR pszFormat, va_list args);
PLATFORM_API HRESULT StringCbCopyW(LPWSTR pszDest, size_t cbDest, LPCWSTR pszSrc);
PLATFORM_API HRESULT StringCbCatW(LPWSTR pszDest, size_t cbDest, LPCWSTR pszSrc);
PLATFORM_API HRESULT StringCbPrintfW(LPWSTR pszDest, size_t cbDest, LPCWSTR pszFormat, ...);
PLATFORM_API HRESULT StringCchCopyA(LPSTR pszDest, size_t cchDest, LPCSTR pszSrc);
PLATFORM_API HRESULT StringCchCatA(LPSTR pszDest, size_t cchDest, LPCSTR pszSrc);
PLATFORM_API HRESULT StringCchPrintfA(LPSTR pszDest, size_t cchDest, LPCSTR pszFormat, ...);
PLATFORM_API HRESULT StringCbPrintfA(LPSTR pszDest, size_t cbDest, LPCSTR pszFormat, ...);

// ---- C run time, wide (char16_t overloads) ----
PLATFORM_API size_t wcslen(const char16_t* s);
PLATFORM_API size_t wcsnlen(const char16_t* s, size_t maxCount);
PLATFORM_API int wcscmp(const char16_t* a, const char16_t* b);
PLATFORM_API int wcsncmp(const char16_t* a, const char16_t* b, size_t count);
PLATFORM_API int _wcsicmp(const char16_t* a, const char16_t* b);
PLATFORM_API int _wcsnicmp(const char16_t* a, const char16_t* b, size_t count);
PLATFORM_API int wcsicmp(const char16_t* a, const char16_t* b);
PLATFORM_API int wcsnicmp(const char16_t* a, const char16_t* b, size_t count);
PLATFORM_API const char16_t* wcschr(const char16_t* s, char16_t c);
PLATFORM_API char16_t* wcschr(char16_t* s, char16_t c);
PLATFORM_API const char16_t* wcsrchr(const char16_t* s, char16_t c);
PLATFORM_API char16_t* wcsrchr(char16_t* s, char16_t c);
PLATFORM_API const char16_t* wcsstr(const char16_t* s, const char16_t* find);
PLATFORM_API char16_t* wcsstr(char16_t* s, const char16_t* find);
PLATFORM_API size_t wcsspn(const char16_t* s, const char16_t* accept);
PLATFORM_API size_t wcscspn(const char16_t* s, const char16_t* reject);
PLATFORM_API const char16_t* wcspbrk(const char16_t* s, const char16_t* accept);
PLATFORM_API char16_t* wcspbrk(char16_t* s, const char16_t* accept);
// Tokeniser with an explicit context, safe to use on several threads.
PLATFORM_API char16_t* wcstok_s(char16_t* s, const char16_t* delim, char16_t** context);
PLATFORM_API char16_t* _wcsdup(const char16_t* s);  // free() the result

// The secure forms: 0, or EINVAL (NULL or size 0) / ERANGE (too small; the
// destination becomes an empty string) / STRUNCATE (count _TRUNCATE, the text
// was cut to fit).
PLATFORM_API errno_t wcscpy_s(char16_t* dest, size_t destSize, const char16_t* src);
PLATFORM_API errno_t wcsncpy_s(char16_t* dest, size_t destSize, const char16_t* src, size_t count);
PLATFORM_API errno_t wcscat_s(char16_t* dest, size_t destSize, const char16_t* src);
PLATFORM_API errno_t wcsncat_s(char16_t* dest, size_t destSize, const char16_t* src, size_t count);
PLATFORM_API errno_t _wcslwr_s(char16_t* s, size_t size);
PLATFORM_API errno_t _wcsupr_s(char16_t* s, size_t size);
PLATFORM_API char16_t* _wcslwr(char16_t* s);
PLATFORM_API char16_t* _wcsupr(char16_t* s);
template <size_t N> errno_t wcscpy_s(char16_t (&dest)[N], const char16_t* src) { return wcscpy_s(dest, N, src); }
template <size_t N> errno_t wcscat_s(char16_t (&dest)[N], const char16_t* src) { return wcscat_s(dest, N, src); }
template <size_t N> errno_t wcsncpy_s(char16_t (&dest)[N], const char16_t* src, size_t count) {
  return wcsncpy_s(dest, N, src, count);
}

PLATFORM_API char16_t towlower(char16_t c);
PLATFORM_API char16_t towupper(char16_t c);
PLATFORM_API int iswspace(char16_t c);
PLATFORM_API int iswdigit(char16_t c);
PLATFORM_API int iswxdigit(char16_t c);
PLATFORM_API int iswalpha(char16_t c);
PLATFORM_API int iswalnum(char16_t c);
PLATFORM_API int iswupper(char16_t c);
PLATFORM_API int iswlower(char16_t c);

// Number parsing with the run time's rules: leading white space, sign, base 0
// (prefix 0x / 0 picks 16 / 8); out of range saturates (LONG_MAX/LONG_MIN of a
// 32-bit LONG, ULONG_MAX) with errno ERANGE. wcstoul accepts a minus sign and
// negates, as the run time does.
PLATFORM_API LONG wcstol(const char16_t* s, char16_t** end, int base);
PLATFORM_API ULONG wcstoul(const char16_t* s, char16_t** end, int base);
PLATFORM_API LONGLONG _wcstoi64(const char16_t* s, char16_t** end, int base);
PLATFORM_API ULONGLONG _wcstoui64(const char16_t* s, char16_t** end, int base);
PLATFORM_API double wcstod(const char16_t* s, char16_t** end);
PLATFORM_API int _wtoi(const char16_t* s);
PLATFORM_API LONG _wtol(const char16_t* s);
PLATFORM_API LONGLONG _wtoi64(const char16_t* s);
PLATFORM_API double _wtof(const char16_t* s);
PLATFORM_API errno_t _itow_s(int value, char16_t* buffer, size_t size, int radix);
PLATFORM_API errno_t _ltow_s(LONG value, char16_t* buffer, size_t size, int radix);
PLATFORM_API errno_t _ultow_s(ULONG value, char16_t* buffer, size_t size, int radix);
PLATFORM_API errno_t _i64tow_s(LONGLONG value, char16_t* buffer, size_t size, int radix);
PLATFORM_API errno_t _ui64tow_s(ULONGLONG value, char16_t* buffer, size_t size, int radix);
PLATFORM_API char16_t* _itow(int value, char16_t* buffer, int radix);
template <size_t N> errno_t _itow_s(int value, char16_t (&buffer)[N], int radix) {
  return _itow_s(value, buffer, N, radix);
}

// Formatted output, Windows meaning of the conversions (see platform::FormatW).
// swprintf_s: -1 and an empty buffer when the text does not fit.
// _snwprintf_s: with count _TRUNCATE the text is cut to fit and -1 returned.
// _snwprintf: no terminator when the text exactly fills the buffer; -1 when cut.
PLATFORM_API int swprintf_s(char16_t* buffer, size_t size, const char16_t* format, ...);
PLATFORM_API int vswprintf_s(char16_t* buffer, size_t size, const char16_t* format, va_list args);
PLATFORM_API int swprintf(char16_t* buffer, size_t size, const char16_t* format, ...);
PLATFORM_API int _snwprintf_s(char16_t* buffer, size_t size, size_t count, const char16_t* format, ...);
PLATFORM_API int _vsnwprintf_s(char16_t* buffer, size_t size, size_t count, const char16_t* format, va_list args);
PLATFORM_API int _snwprintf(char16_t* buffer, size_t count, const char16_t* format, ...);
PLATFORM_API int _vsnwprintf(char16_t* buffer, size_t count, const char16_t* format, va_list args);
PLATFORM_API int _scwprintf(const char16_t* format, ...);
template <size_t N> int swprintf_s(char16_t (&buffer)[N], const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  int r = vswprintf_s(buffer, N, format, args);
  va_end(args);
  return r;
}

// ---- C run time, narrow (the secure and case-insensitive forms glibc lacks) ----
PLATFORM_API int _stricmp(const char* a, const char* b);
PLATFORM_API int _strnicmp(const char* a, const char* b, size_t count);
PLATFORM_API errno_t strcpy_s(char* dest, size_t destSize, const char* src);
PLATFORM_API errno_t strncpy_s(char* dest, size_t destSize, const char* src, size_t count);
PLATFORM_API errno_t strcat_s(char* dest, size_t destSize, const char* src);
PLATFORM_API errno_t _strlwr_s(char* s, size_t size);
PLATFORM_API errno_t _strupr_s(char* s, size_t size);
PLATFORM_API errno_t _itoa_s(int value, char* buffer, size_t size, int radix);
// Narrow formatter: %s narrow, %S and %ls wide.
PLATFORM_API int sprintf_s(char* buffer, size_t size, const char* format, ...);
PLATFORM_API int vsprintf_s(char* buffer, size_t size, const char* format, va_list args);
PLATFORM_API int _snprintf_s(char* buffer, size_t size, size_t count, const char* format, ...);
template <size_t N> errno_t strcpy_s(char (&dest)[N], const char* src) { return strcpy_s(dest, N, src); }
template <size_t N> int sprintf_s(char (&buffer)[N], const char* format, ...) {
  va_list args;
  va_start(args, format);
  int r = vsprintf_s(buffer, N, format, args);
  va_end(args);
  return r;
}

#include <string>
namespace platform {

// The formatter behind every wide printf-style call above. Conversions:
// %s wide text (const char16_t*), %S and %hs narrow text (const char*, read in
// the ANSI code page), %ls and %ws wide; %c WCHAR, %C and %hc narrow char;
// %d %i %u %o %x %X with h, l (32-bit), ll, I64, I32, I, z; %e %f %g %a;
// %p (pointer width, upper-case hex); %%; flags - + space # 0, width and
// precision (also *). NULL text prints "(null)". %n is refused (prints nothing).
// Writes at most cch-1 characters and a terminator (cch 0: nothing); returns
// the full length the text needs, excluding the terminator.
PLATFORM_API size_t FormatW(char16_t* out, size_t cch, const char16_t* format, va_list args);
PLATFORM_API std::u16string FormatW(const char16_t* format, ...);
PLATFORM_API std::u16string VFormatW(const char16_t* format, va_list args);
// The narrow formatter: %s and %hs narrow, %S, %ls and %ws wide (written in
// the ANSI code page); otherwise as FormatW.
PLATFORM_API size_t FormatA(char* out, size_t cch, const char* format, va_list args);
PLATFORM_API std::string FormatA(const char* format, ...);

}  // namespace platform
