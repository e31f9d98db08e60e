// The printf-style formatter with the system's meaning of the text
// conversions: in wide calls %s is wide text and %S narrow, in narrow calls
// the other way round; %ls/%ws are always wide and %hs always narrow. Numbers
// are laid out by the C library's snprintf from a rebuilt narrow format, so
// flags, width and precision behave as usual. Output never passes the buffer.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/text.h"
#include "win32/strings.h"

namespace {

template <class C>
struct Sink {
  C* out;
  size_t cap;
  size_t pos = 0;
  void put(C c) {
    if (cap && pos + 1 < cap) out[pos] = c;
    ++pos;
  }
  void finish() {
    if (cap) out[pos < cap ? pos : cap - 1] = 0;
  }
};

enum class Size { None, Short, Char, Long, LongLong, Ptr, LongDouble, Wide };

template <class C>
void PutPadded(Sink<C>& sink, const C* text, size_t n, int width, bool left) {
  size_t pad = width > 0 && static_cast<size_t>(width) > n ? static_cast<size_t>(width) - n : 0;
  if (!left)
    for (size_t i = 0; i < pad; ++i) sink.put(C(' '));
  for (size_t i = 0; i < n; ++i) sink.put(text[i]);
  if (left)
    for (size_t i = 0; i < pad; ++i) sink.put(C(' '));
}

template <class C>
void PutNarrowAscii(Sink<C>& sink, const char* s, size_t n) {
  for (size_t i = 0; i < n; ++i) sink.put(static_cast<C>(static_cast<unsigned char>(s[i])));
}

// Text argument in the sink's own width.
template <class C>
std::basic_string<C> AsOwn(const char16_t* w, const char* a, bool wide, int precision) {
  std::basic_string<C> r;
  if (wide) {
    size_t n = 0;
    while (w[n] && (precision < 0 || n < static_cast<size_t>(precision))) ++n;
    if constexpr (sizeof(C) == 2) {
      r.assign(reinterpret_cast<const C*>(w), n);
    } else {
      r = platform::ToAnsi(std::u16string_view(w, n));
    }
  } else {
    size_t n = 0;
    while (a[n] && (precision < 0 || n < static_cast<size_t>(precision))) ++n;
    if constexpr (sizeof(C) == 2) {
      std::u16string u = platform::FromAnsi(std::string_view(a, n));
      r.assign(reinterpret_cast<const C*>(u.data()), u.size());
    } else {
      r.assign(a, n);
    }
  }
  return r;
}

template <class C>
size_t Format(C* out, size_t cch, const C* fmt, va_list ap) {
  Sink<C> sink{out, cch};
  constexpr bool kWide = sizeof(C) == 2;
  if (!fmt) {
    sink.finish();
    return 0;
  }
  for (const C* p = fmt; *p;) {
    if (*p != C('%')) {
      sink.put(*p++);
      continue;
    }
    const C* start = p++;
    std::string flags;
    while (*p == C('-') || *p == C('+') || *p == C(' ') || *p == C('#') || *p == C('0')) {
      if (flags.find(static_cast<char>(*p)) == std::string::npos) flags.push_back(static_cast<char>(*p));
      ++p;
    }
    int width = -1;
    if (*p == C('*')) {
      width = va_arg(ap, int);
      if (width < 0) {
        flags.push_back('-');
        width = -width;
      }
      ++p;
    } else if (*p >= C('0') && *p <= C('9')) {
      width = 0;
      while (*p >= C('0') && *p <= C('9')) width = width * 10 + (*p++ - C('0'));
    }
    int precision = -1;
    if (*p == C('.')) {
      ++p;
      precision = 0;
      if (*p == C('*')) {
        precision = va_arg(ap, int);
        if (precision < 0) precision = -1;
        ++p;
      } else {
        while (*p >= C('0') && *p <= C('9')) precision = precision * 10 + (*p++ - C('0'));
      }
    }
    Size size = Size::None;
    if (*p == C('h')) {
      ++p;
      size = Size::Short;
      if (*p == C('h')) {
        ++p;
        size = Size::Char;
      }
    } else if (*p == C('l')) {
      ++p;
      size = Size::Long;
      if (*p == C('l')) {
        ++p;
        size = Size::LongLong;
      }
    } else if (*p == C('w')) {
      ++p;
      size = Size::Wide;
    } else if (*p == C('L')) {
      ++p;
      size = Size::LongDouble;
    } else if (*p == C('I')) {
      if (p[1] == C('6') && p[2] == C('4')) {
        p += 3;
        size = Size::LongLong;
      } else if (p[1] == C('3') && p[2] == C('2')) {
        p += 3;
        size = Size::Long;
      } else {
        ++p;
        size = Size::Ptr;
      }
    } else if (*p == C('z') || *p == C('t')) {
      ++p;
      size = Size::Ptr;
    } else if (*p == C('j')) {
      ++p;
      size = Size::LongLong;
    }
    C conv = *p;
    if (!conv) break;
    ++p;
    bool left = flags.find('-') != std::string::npos;
    char narrowFormat[48];
    auto build = [&](const char* length, char c) {
      std::string s = "%" + flags;
      if (width >= 0) s += std::to_string(width);
      if (precision >= 0) s += "." + std::to_string(precision);
      s += length;
      s.push_back(c);
      std::snprintf(narrowFormat, sizeof narrowFormat, "%s", s.c_str());
    };
    char num[512];
    switch (conv) {
      case C('%'):
        sink.put(C('%'));
        break;
      case C('d'):
      case C('i'): {
        long long v;
        if (size == Size::LongLong) v = va_arg(ap, long long);
        else if (size == Size::Ptr) v = static_cast<long long>(va_arg(ap, SSIZE_T));
        else v = va_arg(ap, int);
        if (size == Size::Short) v = static_cast<short>(v);
        if (size == Size::Char) v = static_cast<signed char>(v);
        build("ll", 'd');
        int n = std::snprintf(num, sizeof num, narrowFormat, v);
        PutNarrowAscii(sink, num, n < 0 ? 0 : std::min<size_t>(static_cast<size_t>(n), sizeof num - 1));
        break;
      }
      case C('u'):
      case C('o'):
      case C('x'):
      case C('X'): {
        unsigned long long v;
        if (size == Size::LongLong) v = va_arg(ap, unsigned long long);
        else if (size == Size::Ptr) v = va_arg(ap, SIZE_T);
        else v = va_arg(ap, unsigned int);
        if (size == Size::Short) v = static_cast<unsigned short>(v);
        if (size == Size::Char) v = static_cast<unsigned char>(v);
        build("ll", static_cast<char>(conv));
        int n = std::snprintf(num, sizeof num, narrowFormat, v);
        PutNarrowAscii(sink, num, n < 0 ? 0 : std::min<size_t>(static_cast<size_t>(n), sizeof num - 1));
        break;
      }
      case C('e'):
      case C('E'):
      case C('f'):
      case C('F'):
      case C('g'):
      case C('G'):
      case C('a'):
      case C('A'): {
        if (precision > 300) precision = 300;
        if (width > 300) width = 300;
        int n;
        if (size == Size::LongDouble) {
          long double v = va_arg(ap, long double);
          build("L", static_cast<char>(conv));
          n = std::snprintf(num, sizeof num, narrowFormat, v);
        } else {
          double v = va_arg(ap, double);
          build("", static_cast<char>(conv));
          n = std::snprintf(num, sizeof num, narrowFormat, v);
        }
        PutNarrowAscii(sink, num, n < 0 ? 0 : std::min<size_t>(static_cast<size_t>(n), sizeof num - 1));
        break;
      }
      case C('p'): {
        void* v = va_arg(ap, void*);
        int n = std::snprintf(num, sizeof num, "%0*llX", static_cast<int>(sizeof(void*) * 2),
                              static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(v)));
        std::basic_string<C> t;
        for (int i = 0; i < n; ++i) t.push_back(static_cast<C>(num[i]));
        PutPadded(sink, t.data(), t.size(), width, left);
        break;
      }
      case C('c'):
      case C('C'): {
        bool wideArg = (conv == C('c')) == kWide;
        if (size == Size::Short) wideArg = false;
        if (size == Size::Long || size == Size::Wide) wideArg = true;
        int v = va_arg(ap, int);
        std::basic_string<C> t;
        if (wideArg) {
          char16_t w[2] = {static_cast<char16_t>(v), 0};
          t = AsOwn<C>(w, nullptr, true, 1);
          if (t.empty()) t.push_back(C(0));
        } else {
          char a[2] = {static_cast<char>(v), 0};
          t = AsOwn<C>(nullptr, a, false, 1);
          if (t.empty()) t.push_back(C(0));
        }
        PutPadded(sink, t.data(), t.size(), width, left);
        break;
      }
      case C('s'):
      case C('S'): {
        bool wideArg = (conv == C('s')) == kWide;
        if (size == Size::Short) wideArg = false;
        if (size == Size::Long || size == Size::Wide) wideArg = true;
        const void* arg = va_arg(ap, const void*);
        std::basic_string<C> t;
        if (!arg) {
          const char* nul = "(null)";
          size_t n = precision >= 0 && precision < 6 ? static_cast<size_t>(precision) : 6;
          for (size_t i = 0; i < n; ++i) t.push_back(static_cast<C>(nul[i]));
        } else if (wideArg) {
          t = AsOwn<C>(static_cast<const char16_t*>(arg), nullptr, true, precision);
        } else {
          t = AsOwn<C>(nullptr, static_cast<const char*>(arg), false, precision);
        }
        PutPadded(sink, t.data(), t.size(), width, left);
        break;
      }
      case C('n'):
        // Writing the count through an argument is how format texts from
        // outside become memory writes; it is consumed and ignored.
        (void)va_arg(ap, void*);
        break;
      default:
        // Unknown conversion: shown as written.
        for (const C* q = start; q < p; ++q) sink.put(*q);
        break;
    }
  }
  size_t total = sink.pos;
  sink.finish();
  return total;
}

}  // namespace

namespace platform {

size_t FormatW(char16_t* out, size_t cch, const char16_t* format, va_list args) {
  return Format<char16_t>(out, cch, format, args);
}

std::u16string VFormatW(const char16_t* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  size_t n = Format<char16_t>(nullptr, 0, format, copy);
  va_end(copy);
  std::u16string r(n + 1, u'\0');
  Format<char16_t>(r.data(), r.size(), format, args);
  r.resize(n);
  return r;
}

std::u16string FormatW(const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  std::u16string r = VFormatW(format, args);
  va_end(args);
  return r;
}

size_t FormatA(char* out, size_t cch, const char* format, va_list args) {
  return Format<char>(out, cch, format, args);
}

std::string FormatA(const char* format, ...) {
  va_list args, copy;
  va_start(args, format);
  va_copy(copy, args);
  size_t n = Format<char>(nullptr, 0, format, copy);
  va_end(copy);
  std::string r(n + 1, '\0');
  Format<char>(r.data(), r.size(), format, args);
  va_end(args);
  r.resize(n);
  return r;
}

}  // namespace platform

using platform::FormatW;

// ---- wide printf family ----
int vswprintf_s(char16_t* buffer, size_t size, const char16_t* format, va_list args) {
  if (!buffer || size == 0 || !format) {
    if (buffer && size) buffer[0] = 0;
    errno = EINVAL;
    return -1;
  }
  size_t n = FormatW(buffer, size, format, args);
  if (n >= size) {
    buffer[0] = 0;
    errno = ERANGE;
    return -1;
  }
  return static_cast<int>(n);
}

int swprintf_s(char16_t* buffer, size_t size, const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  int r = vswprintf_s(buffer, size, format, args);
  va_end(args);
  return r;
}

int swprintf(char16_t* buffer, size_t size, const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  size_t n = FormatW(buffer, size, format, args);
  va_end(args);
  return n < size ? static_cast<int>(n) : -1;
}

int _vsnwprintf_s(char16_t* buffer, size_t size, size_t count, const char16_t* format, va_list args) {
  if (!buffer || size == 0 || !format) {
    if (buffer && size) buffer[0] = 0;
    errno = EINVAL;
    return -1;
  }
  if (count == _TRUNCATE) {
    size_t n = FormatW(buffer, size, format, args);
    return n < size ? static_cast<int>(n) : -1;
  }
  if (count < size) {
    size_t n = FormatW(buffer, count + 1, format, args);
    return n <= count ? static_cast<int>(n) : -1;
  }
  size_t n = FormatW(buffer, size, format, args);
  if (n >= size) {
    buffer[0] = 0;
    errno = ERANGE;
    return -1;
  }
  return static_cast<int>(n);
}

int _snwprintf_s(char16_t* buffer, size_t size, size_t count, const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  int r = _vsnwprintf_s(buffer, size, count, format, args);
  va_end(args);
  return r;
}

int _vsnwprintf(char16_t* buffer, size_t count, const char16_t* format, va_list args) {
  std::u16string s = platform::VFormatW(format, args);
  if (!buffer) return count == 0 ? static_cast<int>(s.size()) : -1;
  size_t n = s.size() < count ? s.size() : count;
  std::memcpy(buffer, s.data(), n * sizeof(char16_t));
  if (s.size() < count) buffer[s.size()] = 0;
  return s.size() <= count ? static_cast<int>(s.size()) : -1;
}

int _snwprintf(char16_t* buffer, size_t count, const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  int r = _vsnwprintf(buffer, count, format, args);
  va_end(args);
  return r;
}

int _scwprintf(const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  size_t n = FormatW(nullptr, 0, format, args);
  va_end(args);
  return static_cast<int>(n);
}

int wvsprintfW(LPWSTR buffer, LPCWSTR format, va_list args) {
  if (!buffer) return 0;
  size_t n = FormatW(buffer, 1024, format, args);
  return static_cast<int>(n < 1024 ? n : 1023);
}

int wsprintfW(LPWSTR buffer, LPCWSTR format, ...) {
  va_list args;
  va_start(args, format);
  int r = wvsprintfW(buffer, format, args);
  va_end(args);
  return r;
}

int wsprintfA(LPSTR buffer, LPCSTR format, ...) {
  if (!buffer) return 0;
  va_list args;
  va_start(args, format);
  size_t n = platform::FormatA(buffer, 1024, format, args);
  va_end(args);
  return static_cast<int>(n < 1024 ? n : 1023);
}

// ---- strsafe printf ----
HRESULT StringCchVPrintfW(LPWSTR pszDest, size_t cchDest, LPCWSTR pszFormat, va_list args) {
  if (!pszDest || cchDest == 0 || cchDest > STRSAFE_MAX_CCH) return STRSAFE_E_INVALID_PARAMETER;
  size_t n = FormatW(pszDest, cchDest, pszFormat, args);
  return n < cchDest ? S_OK : STRSAFE_E_INSUFFICIENT_BUFFER;
}

HRESULT StringCchPrintfW(LPWSTR pszDest, size_t cchDest, LPCWSTR pszFormat, ...) {
  va_list args;
  va_start(args, pszFormat);
  HRESULT hr = StringCchVPrintfW(pszDest, cchDest, pszFormat, args);
  va_end(args);
  return hr;
}

HRESULT StringCbPrintfW(LPWSTR pszDest, size_t cbDest, LPCWSTR pszFormat, ...) {
  va_list args;
  va_start(args, pszFormat);
  HRESULT hr = StringCchVPrintfW(pszDest, cbDest / sizeof(WCHAR), pszFormat, args);
  va_end(args);
  return hr;
}

static HRESULT VPrintfA(LPSTR d, size_t cch, LPCSTR f, va_list args) {
  if (!d || cch == 0 || cch > STRSAFE_MAX_CCH) return STRSAFE_E_INVALID_PARAMETER;
  size_t n = platform::FormatA(d, cch, f, args);
  return n < cch ? S_OK : STRSAFE_E_INSUFFICIENT_BUFFER;
}

HRESULT StringCchPrintfA(LPSTR pszDest, size_t cchDest, LPCSTR pszFormat, ...) {
  va_list args;
  va_start(args, pszFormat);
  HRESULT hr = VPrintfA(pszDest, cchDest, pszFormat, args);
  va_end(args);
  return hr;
}

HRESULT StringCbPrintfA(LPSTR pszDest, size_t cbDest, LPCSTR pszFormat, ...) {
  va_list args;
  va_start(args, pszFormat);
  HRESULT hr = VPrintfA(pszDest, cbDest, pszFormat, args);
  va_end(args);
  return hr;
}

// ---- narrow printf family ----
int vsprintf_s(char* buffer, size_t size, const char* format, va_list args) {
  if (!buffer || size == 0 || !format) {
    if (buffer && size) buffer[0] = 0;
    errno = EINVAL;
    return -1;
  }
  size_t n = platform::FormatA(buffer, size, format, args);
  if (n >= size) {
    buffer[0] = 0;
    errno = ERANGE;
    return -1;
  }
  return static_cast<int>(n);
}

int sprintf_s(char* buffer, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int r = vsprintf_s(buffer, size, format, args);
  va_end(args);
  return r;
}

int _snprintf_s(char* buffer, size_t size, size_t count, const char* format, ...) {
  if (!buffer || size == 0 || !format) {
    if (buffer && size) buffer[0] = 0;
    return -1;
  }
  va_list args;
  va_start(args, format);
  int r;
  if (count == _TRUNCATE) {
    size_t n = platform::FormatA(buffer, size, format, args);
    r = n < size ? static_cast<int>(n) : -1;
  } else if (count < size) {
    size_t n = platform::FormatA(buffer, count + 1, format, args);
    r = n <= count ? static_cast<int>(n) : -1;
  } else {
    size_t n = platform::FormatA(buffer, size, format, args);
    if (n >= size) buffer[0] = 0;
    r = n < size ? static_cast<int>(n) : -1;
  }
  va_end(args);
  return r;
}
