// The wide run-time string calls over char16_t, the kernel's lstr*/Char*
// calls, CompareString and the strsafe copy/append helpers.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>

#include "platform/text.h"
#include "win32/strings.h"

using platform::ToLowerChar;
using platform::ToUpperChar;

namespace {

// Implements the wide and narrow string calls over a few shared templates, so that many public
// functions only pick a limit, a case fold or an error style. The C run-time comparisons go
// through CompareWith, integer parsing through ParseInt, integer printing through IntToText, and
// the _s copies through CopyS and CatS. The strsafe calls use SafeCopy and SafeCat instead,
// because they keep cut text where the _s calls empty the destination unless _TRUNCATE was asked
// for. Sizes count characters, terminator included, except in the StringCb calls, which take
// bytes.
template <class C>
size_t Len(const C* s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

// Stops at the first difference, at a shared terminator or after count characters; SIZE_MAX leaves
// only the first two. The order is that of the folded values: with AsciiLower, "Z" is compared as
// "z" (0x7A) and sorts after "_" (0x5F).
template <class C, class F>
int CompareWith(const C* a, const C* b, size_t count, F fold) {
  for (size_t i = 0; i < count; ++i) {
    auto x = fold(a[i]), y = fold(b[i]);
    if (x != y) return x < y ? -1 : 1;
    // x equals y here, so one test covers both strings; without it the loop would run past their
    // terminators.
    if (!x) return 0;
  }
  return 0;
}

char16_t Same(char16_t c) { return c; }
// The result is unsigned so that bytes from 0x80 up sort after ASCII even where char is signed.
unsigned char AsciiLower(char c) {
  auto u = static_cast<unsigned char>(c);
  return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u + 32) : u;
}

// Beyond the ASCII blanks this accepts the no-break space, the ideographic space and the byte
// order mark, so ParseInt skips those before a number too.
bool IsSpace16(char16_t c) { return c == u' ' || (c >= 0x09 && c <= 0x0D) || c == 0xA0 || c == 0x3000 || c == 0xFEFF; }

int DigitValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'z') return c - u'a' + 10;
  if (c >= u'A' && c <= u'Z') return c - u'A' + 10;
  // 99 is above the largest base, 36, so the one test against base also stops at other characters
  // and at the terminator.
  return 99;
}

// Parses an integer the run time's way; magnitude saturates at maxMag.
// Returns the magnitude, sets neg, overflow and the end pointer.
ULONGLONG ParseInt(const char16_t* s, char16_t** end, int base, ULONGLONG maxMag, bool& neg, bool& overflow) {
  neg = false;
  overflow = false;
  const char16_t* p = s;
  // Set before any check, so a rejected call or a text without digits leaves end at the very
  // start, ahead of blanks and sign.
  if (end) *end = const_cast<char16_t*>(s);
  if (!s || base < 0 || base == 1 || base > 36) {
    errno = EINVAL;
    return 0;
  }
  while (IsSpace16(*p)) ++p;
  if (*p == u'+' || *p == u'-') neg = *p++ == u'-';
  // The prefix counts only when a hex digit follows it. In "0xg" the zero is the whole number and
  // end stays at the x.
  if ((base == 0 || base == 16) && p[0] == u'0' && (p[1] == u'x' || p[1] == u'X') && DigitValue(p[2]) < 16) {
    p += 2;
    base = 16;
  } else if (base == 0) {
    // The leading zero is not skipped, so a plain "0" still has a digit to consume.
    base = p[0] == u'0' ? 8 : 10;
  }
  const char16_t* digits = p;
  ULONGLONG v = 0;
  while (DigitValue(*p) < base) {
    ULONGLONG d = static_cast<ULONGLONG>(DigitValue(*p));
    if (!overflow) {
      // Tests before multiplying, so v itself cannot wrap. With base 10 and maxMag 2147483648, v =
      // 214748364 accepts the digit 8, as (2147483648 - 8) / 10 is 214748364, but not 9, where the
      // quotient is 214748363.
      if (v > (maxMag - d) / static_cast<ULONGLONG>(base)) {
        overflow = true;
      } else {
        v = v * static_cast<ULONGLONG>(base) + d;
      }
    }
    // Digits are still consumed after an overflow, so end lands behind the whole number.
    ++p;
  }
  if (p == digits) return 0;  // no digits: nothing consumed
  if (end) *end = const_cast<char16_t*>(p);
  if (overflow) errno = ERANGE;
  // After an overflow v holds the value before the digit that did not fit, so callers take their
  // limit from the overflow flag.
  return v;
}

// Takes sign and magnitude apart, so the smallest negative values need no special case. With a
// usable buffer, a failure leaves it as an empty string.
template <class T>
errno_t IntToText(bool neg, ULONGLONG mag, T* buffer, size_t size, int radix) {
  if (!buffer || size == 0) return EINVAL;
  if (radix < 2 || radix > 36) {
    buffer[0] = 0;
    return EINVAL;
  }
  // The longest magnitude is 64 binary digits; with a sign it still fits.
  T tmp[80];
  size_t n = 0;
  // Digits come out lowest first and are reversed below. The body runs before the test so that
  // zero gives "0".
  do {
    unsigned d = static_cast<unsigned>(mag % static_cast<ULONGLONG>(radix));
    tmp[n++] = static_cast<T>(d < 10 ? '0' + d : 'a' + d - 10);
    mag /= static_cast<ULONGLONG>(radix);
  } while (mag);
  if (neg) tmp[n++] = '-';
  // The extra one is the terminator: "-12" needs a size of 4.
  if (n + 1 > size) {
    buffer[0] = 0;
    return ERANGE;
  }
  for (size_t i = 0; i < n; ++i) buffer[i] = tmp[n - 1 - i];
  buffer[n] = 0;
  return 0;
}

// Copies at most count characters, or up to the terminator. If the text does not fit, the
// destination is emptied and ERANGE returned; with _TRUNCATE as count, what fits is kept and
// STRUNCATE returned. For size 4, "abc" fits, while "abcd" fails or is cut to "abc".
template <class C>
errno_t CopyS(C* dest, size_t destSize, const C* src, size_t count) {
  if (!dest || destSize == 0) return EINVAL;
  if (!src) {
    dest[0] = 0;
    // A null source is accepted only when nothing was to be copied.
    return count == 0 ? 0 : EINVAL;
  }
  size_t n = 0;
  while (n < count && src[n] && n + 1 < destSize) ++n;
  // Text is left over only if neither count nor the terminator ended the loop, which means that
  // the room ran out.
  bool more = n < count && src[n];
  if (more) {
    if (count == _TRUNCATE) {
      std::memcpy(dest, src, n * sizeof(C));
      dest[n] = 0;
      return STRUNCATE;
    }
    dest[0] = 0;
    return ERANGE;
  }
  std::memcpy(dest, src, n * sizeof(C));
  dest[n] = 0;
  return 0;
}

template <class C>
errno_t CatS(C* dest, size_t destSize, const C* src, size_t count) {
  if (!dest || destSize == 0) return EINVAL;
  size_t d = 0;
  while (d < destSize && dest[d]) ++d;
  // No terminator within destSize means there is no valid string to append to.
  if (d == destSize) {
    dest[0] = 0;
    return EINVAL;
  }
  if (!src) {
    if (count == 0) return 0;
    dest[0] = 0;
    return EINVAL;
  }
  errno_t r = CopyS(dest + d, destSize - d, src, count);
  // CopyS has emptied only the tail at dest + d, so the old text would survive the failure without
  // this.
  if (r == ERANGE) dest[0] = 0;
  return r;
}

// Changes nothing until a terminator is found within size; otherwise the buffer is emptied, or
// left alone when size is 0.
template <class C, class F>
errno_t CaseS(C* s, size_t size, F f) {
  if (!s) return EINVAL;
  size_t n = 0;
  while (n < size && s[n]) ++n;
  if (n == size) {
    if (size) s[0] = 0;
    return EINVAL;
  }
  for (size_t i = 0; i < n; ++i) s[i] = f(s[i]);
  return 0;
}

}  // namespace

// ---- wide C run time ----
size_t wcslen(const char16_t* s) { return Len(s); }
// The bound is tested before the character, so s[maxCount] is not read and a buffer without a
// terminator is accepted.
size_t wcsnlen(const char16_t* s, size_t maxCount) {
  size_t n = 0;
  while (n < maxCount && s[n]) ++n;
  return n;
}
int wcscmp(const char16_t* a, const char16_t* b) { return CompareWith(a, b, SIZE_MAX, Same); }
int wcsncmp(const char16_t* a, const char16_t* b, size_t count) { return CompareWith(a, b, count, Same); }
int _wcsicmp(const char16_t* a, const char16_t* b) { return CompareWith(a, b, SIZE_MAX, ToLowerChar); }
int _wcsnicmp(const char16_t* a, const char16_t* b, size_t count) { return CompareWith(a, b, count, ToLowerChar); }
int wcsicmp(const char16_t* a, const char16_t* b) { return _wcsicmp(a, b); }
int wcsnicmp(const char16_t* a, const char16_t* b, size_t count) { return _wcsnicmp(a, b, count); }

const char16_t* wcschr(const char16_t* s, char16_t c) {
  for (;; ++s) {
    // The match is tested before the end, so searching for 0 returns the terminator, not null.
    if (*s == c) return s;
    if (!*s) return nullptr;
  }
}
char16_t* wcschr(char16_t* s, char16_t c) { return const_cast<char16_t*>(wcschr(static_cast<const char16_t*>(s), c)); }
const char16_t* wcsrchr(const char16_t* s, char16_t c) {
  const char16_t* found = nullptr;
  for (;; ++s) {
    // Here too the match comes first, so a search for 0 finds the terminator.
    if (*s == c) found = s;
    if (!*s) return found;
  }
}
char16_t* wcsrchr(char16_t* s, char16_t c) { return const_cast<char16_t*>(wcsrchr(static_cast<const char16_t*>(s), c)); }
const char16_t* wcsstr(const char16_t* s, const char16_t* find) {
  if (!*find) return s;
  size_t n = Len(find);
  for (; *s; ++s)
    if (*s == *find && std::memcmp(s, find, n * sizeof(char16_t)) == 0 && wcsnlen(s, n) == n) return s;
  return nullptr;
}
char16_t* wcsstr(char16_t* s, const char16_t* find) {
  return const_cast<char16_t*>(wcsstr(static_cast<const char16_t*>(s), find));
}
// The test of s[n] has to come first: wcschr finds 0 in any accept string, and the loop would run
// past the end.
size_t wcsspn(const char16_t* s, const char16_t* accept) {
  size_t n = 0;
  while (s[n] && wcschr(accept, s[n])) ++n;
  return n;
}
size_t wcscspn(const char16_t* s, const char16_t* reject) {
  size_t n = 0;
  while (s[n] && !wcschr(reject, s[n])) ++n;
  return n;
}
const char16_t* wcspbrk(const char16_t* s, const char16_t* accept) {
  for (; *s; ++s)
    if (wcschr(accept, *s)) return s;
  return nullptr;
}
char16_t* wcspbrk(char16_t* s, const char16_t* accept) {
  return const_cast<char16_t*>(wcspbrk(static_cast<const char16_t*>(s), accept));
}
// Cuts the text in place and keeps the position in context, which the caller passes back with a
// null s. For "a,,b" and "," the calls return "a", "b" and then null, since runs of delimiters are
// skipped.
char16_t* wcstok_s(char16_t* s, const char16_t* delim, char16_t** context) {
  if (!context || !delim || (!s && !*context)) {
    errno = EINVAL;
    return nullptr;
  }
  char16_t* p = s ? s : *context;
  p += wcsspn(p, delim);
  if (!*p) {
    *context = p;
    return nullptr;
  }
  char16_t* tok = p;
  p += wcscspn(p, delim);
  // Steps over the delimiter it overwrites. At the end of the text p stays on the terminator, so
  // the next call returns null.
  if (*p) *p++ = 0;
  *context = p;
  return tok;
}
// The copy comes from malloc and belongs to the caller, who releases it with free.
char16_t* _wcsdup(const char16_t* s) {
  if (!s) return nullptr;
  size_t n = Len(s) + 1;
  auto* r = static_cast<char16_t*>(std::malloc(n * sizeof(char16_t)));
  if (r) std::memcpy(r, s, n * sizeof(char16_t));
  return r;
}

errno_t wcscpy_s(char16_t* dest, size_t destSize, const char16_t* src) {
  if (src == nullptr && dest && destSize) {
    dest[0] = 0;
    return EINVAL;
  }
  // One below SIZE_MAX, because SIZE_MAX is _TRUNCATE and would turn an overlong source into a cut
  // copy.
  errno_t r = CopyS(dest, destSize, src, SIZE_MAX - 1);
  return r;
}
errno_t wcsncpy_s(char16_t* dest, size_t destSize, const char16_t* src, size_t count) {
  return CopyS(dest, destSize, src, count);
}
errno_t wcscat_s(char16_t* dest, size_t destSize, const char16_t* src) {
  if (!src && dest && destSize) {
    dest[0] = 0;
    return EINVAL;
  }
  return CatS(dest, destSize, src, SIZE_MAX - 1);
}
errno_t wcsncat_s(char16_t* dest, size_t destSize, const char16_t* src, size_t count) {
  return CatS(dest, destSize, src, count);
}
errno_t _wcslwr_s(char16_t* s, size_t size) { return CaseS(s, size, ToLowerChar); }
errno_t _wcsupr_s(char16_t* s, size_t size) { return CaseS(s, size, ToUpperChar); }
char16_t* _wcslwr(char16_t* s) {
  for (char16_t* p = s; p && *p; ++p) *p = ToLowerChar(*p);
  return s;
}
char16_t* _wcsupr(char16_t* s) {
  for (char16_t* p = s; p && *p; ++p) *p = ToUpperChar(*p);
  return s;
}

char16_t towlower(char16_t c) { return ToLowerChar(c); }
char16_t towupper(char16_t c) { return ToUpperChar(c); }
int iswspace(char16_t c) { return IsSpace16(c) ? 1 : 0; }
int iswdigit(char16_t c) { return c >= u'0' && c <= u'9'; }
int iswxdigit(char16_t c) { return DigitValue(c) < 16; }
// Case is judged by whether the opposite mapping changes the character, so letters without case
// are neither upper nor lower.
int iswupper(char16_t c) { return ToLowerChar(c) != c; }
int iswlower(char16_t c) { return ToUpperChar(c) != c; }
int iswalpha(char16_t c) {
  if (c < 0x80) return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
  // The two ranges add kana, CJK ideographs and Hangul syllables, which have no case and would
  // fail the first two tests.
  return iswupper(c) || iswlower(c) || (c >= 0x3040 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7A3);
}
int iswalnum(char16_t c) { return iswalpha(c) || iswdigit(c); }

LONG wcstol(const char16_t* s, char16_t** end, int base) {
  bool neg, over;
  // The limit is the magnitude of INT32_MIN, one more than a positive result may have; the next
  // test catches that one value for positive input.
  ULONGLONG m = ParseInt(s, end, base, 0x80000000ull, neg, over);
  if (!neg && m > 0x7FFFFFFFull) {
    errno = ERANGE;
    return INT32_MAX;
  }
  if (over) return neg ? INT32_MIN : INT32_MAX;
  // Negated in 64 bits, since 2147483648 does not fit a LONG before the sign is applied.
  return neg ? static_cast<LONG>(-static_cast<LONGLONG>(m)) : static_cast<LONG>(m);
}
ULONG wcstoul(const char16_t* s, char16_t** end, int base) {
  bool neg, over;
  ULONGLONG m = ParseInt(s, end, base, 0xFFFFFFFFull, neg, over);
  if (over) return UINT32_MAX;
  // A minus sign wraps around instead of failing: "-1" gives 0xFFFFFFFF.
  return neg ? static_cast<ULONG>(0u - static_cast<ULONG>(m)) : static_cast<ULONG>(m);
}
LONGLONG _wcstoi64(const char16_t* s, char16_t** end, int base) {
  bool neg, over;
  ULONGLONG m = ParseInt(s, end, base, 0x8000000000000000ull, neg, over);
  if (!neg && m > static_cast<ULONGLONG>(INT64_MAX)) {
    errno = ERANGE;
    return INT64_MAX;
  }
  if (over) return neg ? INT64_MIN : INT64_MAX;
  // INT64_MIN is returned directly, because its magnitude has no positive LONGLONG to negate.
  if (neg) return m == 0x8000000000000000ull ? INT64_MIN : -static_cast<LONGLONG>(m);
  return static_cast<LONGLONG>(m);
}
ULONGLONG _wcstoui64(const char16_t* s, char16_t** end, int base) {
  bool neg, over;
  ULONGLONG m = ParseInt(s, end, base, UINT64_MAX, neg, over);
  if (over) return UINT64_MAX;
  return neg ? 0 - m : m;
}
// Parses a narrow copy of the leading ASCII part. Each copied character is one byte, so the offset
// where parsing stopped is also the offset in s.
double wcstod(const char16_t* s, char16_t** end) {
  if (end) *end = const_cast<char16_t*>(s);
  if (!s) return 0.0;
  std::string narrow;
  for (const char16_t* p = s; *p && *p < 0x80; ++p) narrow.push_back(static_cast<char>(*p));
  // Created once and kept, so that the decimal separator is a point whatever locale the process
  // has set.
  static locale_t c = newlocale(LC_NUMERIC_MASK, "C", (locale_t)0);
  char* e = nullptr;
  double v = c ? strtod_l(narrow.c_str(), &e, c) : std::strtod(narrow.c_str(), &e);
  if (end) *end = const_cast<char16_t*>(s + (e - narrow.c_str()));
  return v;
}
int _wtoi(const char16_t* s) { return s ? static_cast<int>(wcstol(s, nullptr, 10)) : 0; }
LONG _wtol(const char16_t* s) { return s ? wcstol(s, nullptr, 10) : 0; }
LONGLONG _wtoi64(const char16_t* s) { return s ? _wcstoi64(s, nullptr, 10) : 0; }
double _wtof(const char16_t* s) { return wcstod(s, nullptr); }

errno_t _itow_s(int value, char16_t* buffer, size_t size, int radix) {
  // Only radix 10 prints a sign; other radices show the 32-bit pattern, so -1 in radix 16 is
  // "ffffffff".
  bool neg = radix == 10 && value < 0;
  // Widened before negating, because -INT_MIN does not fit an int. The other branch goes through
  // UINT so that the sign is not extended to 64 bits.
  ULONGLONG mag = neg ? static_cast<ULONGLONG>(-static_cast<LONGLONG>(value)) : static_cast<ULONGLONG>(static_cast<UINT>(value));
  return IntToText(neg, mag, buffer, size, radix);
}
errno_t _ltow_s(LONG value, char16_t* buffer, size_t size, int radix) { return _itow_s(value, buffer, size, radix); }
errno_t _ultow_s(ULONG value, char16_t* buffer, size_t size, int radix) {
  return IntToText(false, value, buffer, size, radix);
}
errno_t _i64tow_s(LONGLONG value, char16_t* buffer, size_t size, int radix) {
  bool neg = radix == 10 && value < 0;
  // Subtracting in unsigned arithmetic gives the right magnitude for INT64_MIN as well.
  ULONGLONG mag = neg ? 0 - static_cast<ULONGLONG>(value) : static_cast<ULONGLONG>(value);
  return IntToText(neg, mag, buffer, size, radix);
}
errno_t _ui64tow_s(ULONGLONG value, char16_t* buffer, size_t size, int radix) {
  return IntToText(false, value, buffer, size, radix);
}
char16_t* _itow(int value, char16_t* buffer, int radix) {
  _itow_s(value, buffer, 34, radix);  // the unsafe form assumes room for any int
  return buffer;
}

// ---- narrow ----
int _stricmp(const char* a, const char* b) { return CompareWith(a, b, SIZE_MAX, AsciiLower); }
int _strnicmp(const char* a, const char* b, size_t count) { return CompareWith(a, b, count, AsciiLower); }
errno_t strcpy_s(char* dest, size_t destSize, const char* src) {
  if (!src && dest && destSize) {
    dest[0] = 0;
    return EINVAL;
  }
  return CopyS(dest, destSize, src, SIZE_MAX - 1);
}
errno_t strncpy_s(char* dest, size_t destSize, const char* src, size_t count) {
  return CopyS(dest, destSize, src, count);
}
errno_t strcat_s(char* dest, size_t destSize, const char* src) {
  if (!src && dest && destSize) {
    dest[0] = 0;
    return EINVAL;
  }
  return CatS(dest, destSize, src, SIZE_MAX - 1);
}
errno_t _strlwr_s(char* s, size_t size) {
  return CaseS(s, size, [](char c) { return static_cast<char>(AsciiLower(c)); });
}
errno_t _strupr_s(char* s, size_t size) {
  return CaseS(s, size, [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; });
}
errno_t _itoa_s(int value, char* buffer, size_t size, int radix) {
  bool neg = radix == 10 && value < 0;
  ULONGLONG mag = neg ? static_cast<ULONGLONG>(-static_cast<LONGLONG>(value)) : static_cast<ULONGLONG>(static_cast<UINT>(value));
  return IntToText(neg, mag, buffer, size, radix);
}

// ---- kernel ----
int WINAPI lstrlenW(LPCWSTR s) { return s ? static_cast<int>(Len(s)) : 0; }
int WINAPI lstrlenA(LPCSTR s) { return s ? static_cast<int>(std::strlen(s)) : 0; }
LPWSTR WINAPI lstrcpyW(LPWSTR d, LPCWSTR s) {
  if (!d || !s) return nullptr;
  std::memmove(d, s, (Len(s) + 1) * sizeof(WCHAR));
  return d;
}
LPWSTR WINAPI lstrcpynW(LPWSTR d, LPCWSTR s, int iMaxLength) {
  if (!d || !s) return nullptr;
  if (iMaxLength <= 0) return d;
  // iMaxLength includes the terminator, so at most one character less is copied; a longer source
  // is cut without an error.
  size_t n = wcsnlen(s, static_cast<size_t>(iMaxLength - 1));
  std::memmove(d, s, n * sizeof(WCHAR));
  d[n] = 0;
  return d;
}
LPWSTR WINAPI lstrcatW(LPWSTR d, LPCWSTR s) {
  if (!d || !s) return nullptr;
  std::memmove(d + Len(d), s, (Len(s) + 1) * sizeof(WCHAR));
  return d;
}
// Orders null before any string and two nulls as equal. Callers come here only when at least one
// side is null, so a non-null a means b is null.
static int NullOrder(const void* a, const void* b) { return a ? 1 : (b ? -1 : 0); }
int WINAPI lstrcmpW(LPCWSTR a, LPCWSTR b) { return (a && b) ? wcscmp(a, b) : NullOrder(a, b); }
int WINAPI lstrcmpiW(LPCWSTR a, LPCWSTR b) { return (a && b) ? _wcsicmp(a, b) : NullOrder(a, b); }
int WINAPI lstrcmpA(LPCSTR a, LPCSTR b) {
  if (!a || !b) return NullOrder(a, b);
  int r = std::strcmp(a, b);
  // strcmp promises only the sign of its result; this brings it to -1, 0 or 1 like the other
  // lstrcmp calls.
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}
int WINAPI lstrcmpiA(LPCSTR a, LPCSTR b) { return (a && b) ? _stricmp(a, b) : NullOrder(a, b); }

LPWSTR WINAPI CharUpperW(LPWSTR p) {
  auto v = reinterpret_cast<uintptr_t>(p);
  // A value below 0x10000 is a single character passed in place of a pointer. It must not be
  // dereferenced, and its mapping is returned the same way.
  if (v < 0x10000) return reinterpret_cast<LPWSTR>(static_cast<uintptr_t>(ToUpperChar(static_cast<char16_t>(v))));
  return _wcsupr(p);
}
LPWSTR WINAPI CharLowerW(LPWSTR p) {
  auto v = reinterpret_cast<uintptr_t>(p);
  if (v < 0x10000) return reinterpret_cast<LPWSTR>(static_cast<uintptr_t>(ToLowerChar(static_cast<char16_t>(v))));
  return _wcslwr(p);
}
DWORD WINAPI CharUpperBuffW(LPWSTR p, DWORD n) {
  if (!p) return 0;
  for (DWORD i = 0; i < n; ++i) p[i] = ToUpperChar(p[i]);
  return n;
}
DWORD WINAPI CharLowerBuffW(LPWSTR p, DWORD n) {
  if (!p) return 0;
  for (DWORD i = 0; i < n; ++i) p[i] = ToLowerChar(p[i]);
  return n;
}
LPWSTR WINAPI CharNextW(LPCWSTR p) {
  if (!p || !*p) return const_cast<LPWSTR>(p);
  // A surrogate pair is stepped over as one character; an unpaired half counts as one by itself.
  // Reading p[1] is allowed because p[0] is not the terminator.
  if (p[0] >= 0xD800 && p[0] <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) return const_cast<LPWSTR>(p + 2);
  return const_cast<LPWSTR>(p + 1);
}
LPSTR WINAPI CharNextA(LPCSTR p) {
  if (!p || !*p) return const_cast<LPSTR>(p);
  // A lead byte directly before the terminator advances by one, so the terminator is not skipped.
  if (IsDBCSLeadByte(static_cast<BYTE>(*p)) && p[1]) return const_cast<LPSTR>(p + 2);
  return const_cast<LPSTR>(p + 1);
}

// Returns one of the CSTR values, so 0 is left to mean failure. Flags other than the two for
// ignoring case have no effect, and the locale is not used.
int WINAPI CompareStringW(LCID, DWORD flags, LPCWSTR a, int na, LPCWSTR b, int nb) {
  if (!a || !b || na < -1 || nb < -1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // A length of -1 measures up to the terminator; an explicit length is taken as it is, embedded
  // zeros included.
  std::u16string_view x(a, na == -1 ? Len(a) : static_cast<size_t>(na));
  std::u16string_view y(b, nb == -1 ? Len(b) : static_cast<size_t>(nb));
  int r = (flags & (NORM_IGNORECASE | LINGUISTIC_IGNORECASE)) ? platform::CompareNoCase(x, y) : x.compare(y);
  return r < 0 ? CSTR_LESS_THAN : (r > 0 ? CSTR_GREATER_THAN : CSTR_EQUAL);
}
int WINAPI CompareStringA(LCID locale, DWORD flags, LPCSTR a, int na, LPCSTR b, int nb) {
  if (!a || !b || na < -1 || nb < -1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string x = platform::FromAnsi(std::string_view(a, na == -1 ? std::strlen(a) : static_cast<size_t>(na)));
  std::u16string y = platform::FromAnsi(std::string_view(b, nb == -1 ? std::strlen(b) : static_cast<size_t>(nb)));
  // Lengths are passed explicitly because the conversion may change them and an embedded zero must
  // not end the text.
  return CompareStringW(locale, flags, x.c_str(), static_cast<int>(x.size()), y.c_str(), static_cast<int>(y.size()));
}

// ---- strsafe (copy and append) ----
namespace {
// Always leaves a terminated string once the parameters pass. For cch 4, "hello" becomes "hel" and
// STRSAFE_E_INSUFFICIENT_BUFFER is returned.
template <class C>
HRESULT SafeCopy(C* dest, size_t cch, const C* src, size_t maxSrc) {
  if (cch == 0 || cch > STRSAFE_MAX_CCH || !dest) return STRSAFE_E_INVALID_PARAMETER;
  static const C empty[1] = {0};
  // A null source is copied as an empty string.
  if (!src) src = empty;
  size_t n = 0;
  while (n < maxSrc && src[n] && n + 1 < cch) ++n;
  std::memmove(dest, src, n * sizeof(C));
  dest[n] = 0;
  return (n < maxSrc && src[n]) ? STRSAFE_E_INSUFFICIENT_BUFFER : S_OK;
}
template <class C>
HRESULT SafeCat(C* dest, size_t cch, const C* src, size_t maxSrc) {
  if (cch == 0 || cch > STRSAFE_MAX_CCH || !dest) return STRSAFE_E_INVALID_PARAMETER;
  size_t d = 0;
  while (d < cch && dest[d]) ++d;
  // A destination without a terminator is refused unchanged. Past this test cch - d is at least 1,
  // which SafeCopy needs for its terminator.
  if (d == cch) return STRSAFE_E_INVALID_PARAMETER;
  return SafeCopy(dest + d, cch - d, src, maxSrc);
}
}  // namespace

HRESULT StringCchCopyW(LPWSTR d, size_t cch, LPCWSTR s) { return SafeCopy(d, cch, s, SIZE_MAX); }
HRESULT StringCchCopyNW(LPWSTR d, size_t cch, LPCWSTR s, size_t n) {
  if (n > STRSAFE_MAX_CCH) return STRSAFE_E_INVALID_PARAMETER;
  return SafeCopy(d, cch, s, n);
}
HRESULT StringCchCatW(LPWSTR d, size_t cch, LPCWSTR s) { return SafeCat(d, cch, s, SIZE_MAX); }
HRESULT StringCchCatNW(LPWSTR d, size_t cch, LPCWSTR s, size_t n) {
  if (n > STRSAFE_MAX_CCH) return STRSAFE_E_INVALID_PARAMETER;
  return SafeCat(d, cch, s, n);
}
HRESULT StringCchLengthW(LPCWSTR psz, size_t cchMax, size_t* pcchLength) {
  HRESULT hr = S_OK;
  size_t n = 0;
  if (!psz || cchMax > STRSAFE_MAX_CCH) {
    hr = STRSAFE_E_INVALID_PARAMETER;
  } else {
    n = wcsnlen(psz, cchMax);
    // cchMax includes the terminator, so reaching it means none was found; a cchMax of 0 therefore
    // fails too.
    if (n == cchMax) hr = STRSAFE_E_INVALID_PARAMETER;
  }
  if (pcchLength) *pcchLength = SUCCEEDED(hr) ? n : 0;
  return hr;
}
// The division drops an odd last byte; a cb of 1 gives a size of 0, which SafeCopy rejects.
HRESULT StringCbCopyW(LPWSTR d, size_t cb, LPCWSTR s) { return SafeCopy(d, cb / sizeof(WCHAR), s, SIZE_MAX); }
HRESULT StringCbCatW(LPWSTR d, size_t cb, LPCWSTR s) { return SafeCat(d, cb / sizeof(WCHAR), s, SIZE_MAX); }
HRESULT StringCchCopyA(LPSTR d, size_t cch, LPCSTR s) { return SafeCopy(d, cch, s ? s : "", SIZE_MAX); }
HRESULT StringCchCatA(LPSTR d, size_t cch, LPCSTR s) { return SafeCat(d, cch, s ? s : "", SIZE_MAX); }
