// UTF-8/UTF-16 conversion, case mapping and the code pages of the process.
// Code pages other than UTF-8 go through iconv; UTF-8 is converted here so
// that invalid sequences are replaced exactly as the system does (one U+FFFD
// per maximal invalid part).
#include "platform/text.h"

#include <iconv.h>
#include <locale.h>
#include <wctype.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "text_internal.h"
#include "win32/strings.h"

namespace platform {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Built once, on first use, and kept for the life of the process. The result is null when neither
// locale exists, so callers test it and fall back to Latin-1 arithmetic.
locale_t CaseLocale() {
  static locale_t loc = [] {
    locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", (locale_t)0);
    if (!l) l = newlocale(LC_CTYPE_MASK, "en_US.UTF-8", (locale_t)0);
    return l;
  }();
  return loc;
}

// The whole value must be a decimal number from 1 to 65535. "1252" is taken, while "1252x", "0",
// "70000" and an empty variable give the fallback.
UINT EnvCodePage(const char* name, UINT fallback) {
  const char* v = std::getenv(name);
  if (!v || !*v) return fallback;
  char* end = nullptr;
  unsigned long cp = std::strtoul(v, &end, 10);
  if (end == v || *end || cp == 0 || cp > 65535) return fallback;
  return static_cast<UINT>(cp);
}

// The environment is read on the first call; after that the atomic holds the setting, so
// SetAnsiCodePage can replace it while other threads convert.
std::atomic<UINT>& AnsiSetting() {
  static std::atomic<UINT> cp{EnvCodePage("TOV_ACP", 1252)};
  return cp;
}

// Windows 1252 keeps five bytes that have no character: its table maps them to
// the C1 controls of the same value, both ways.
bool Is1252Hole(unsigned v) { return v == 0x81 || v == 0x8D || v == 0x8F || v == 0x90 || v == 0x9D; }

// Expects a code point, not a surrogate. U+20AC takes the three-byte branch and becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
  } else {
    // U+1F600 leaves 0xF600 here; its upper ten bits (0x3D) give D83D and its lower ten (0x200)
    // give DE00.
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

// iconv name of a (resolved) code page; empty when unknown.
std::string IconvName(UINT cp) {
  switch (cp) {
    case 20127: return "ASCII";
    case 10000: return "MACINTOSH";
    case 20866: return "KOI8-R";
    case 21866: return "KOI8-U";
    case 20932:
    case 51932: return "EUC-JP";
    case 51949: return "EUC-KR";
    case 54936: return "GB18030";
    case 52936: return "HZ";
    case 936: return "CP936";
    case 950: return "CP950";
    default: break;
  }
  // 28605 becomes ISO-8859-15. Numbers not covered above turn into "CP" plus the number, and
  // iconv_open decides whether such a conversion exists.
  if (cp >= 28591 && cp <= 28606) return "ISO-8859-" + std::to_string(cp - 28590);
  return "CP" + std::to_string(cp);
}

// Conversion descriptors kept by each thread between uses, a few for each
// pair of character sets: opening one looks the conversion up in the
// system's tables, which cost more than converting a setting's text, and a
// job converts hundreds of them.
class IconvPool {
 public:
  ~IconvPool() {
    for (auto& [names, idle] : idle_)
      for (iconv_t cd : idle) iconv_close(cd);
  }
  // The descriptor leaves the pool while in use, so a second conversion of the same pair on this
  // thread gets its own. The result may be iconv_open's error value (iconv_t)-1.
  iconv_t Take(const std::string& to, const std::string& from) {
    auto it = idle_.find({to, from});
    if (it != idle_.end() && !it->second.empty()) {
      iconv_t cd = it->second.back();
      it->second.pop_back();
      return cd;
    }
    return iconv_open(to.c_str(), from.c_str());
  }
  void Give(const std::string& to, const std::string& from, iconv_t cd) {
    // Back to the initial shift state, as a descriptor just opened is.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::vector<iconv_t>& idle = idle_[{to, from}];
    // At most four idle descriptors are kept per pair; a further one is closed.
    if (idle.size() < 4) {
      idle.push_back(cd);
      return;
    }
    iconv_close(cd);
  }

 private:
  std::map<std::pair<std::string, std::string>, std::vector<iconv_t>> idle_;
};

// The thread's pool, or null once the thread has begun to end (a thread's
// last destructors may still convert text; they open their own).
thread_local IconvPool* t_iconvPool = nullptr;
// Like the pointer above, a plain value without a destructor, so it can still be read while the
// thread's other objects are being destroyed.
thread_local bool t_iconvPoolGone = false;
// Its destructor is what ends the pool. The flag it sets stops ThreadIconvPool from creating a new
// pool that nobody would delete.
struct IconvPoolOwner {
  ~IconvPoolOwner() {
    delete t_iconvPool;
    t_iconvPool = nullptr;
    t_iconvPoolGone = true;
  }
};

IconvPool* ThreadIconvPool() {
  if (t_iconvPoolGone) return nullptr;
  if (!t_iconvPool) {
    // Constructed when control first passes here, which registers the cleanup just for threads
    // that convert through iconv.
    thread_local IconvPoolOwner owner;
    t_iconvPool = new IconvPool();
  }
  return t_iconvPool;
}

// Holds one descriptor for the length of a conversion. Check ok() before using cd; the two names
// are kept because they are the key under which the destructor hands the descriptor back.
struct Iconv {
  iconv_t cd = reinterpret_cast<iconv_t>(-1);
  Iconv(const std::string& to, const std::string& from) : to_(to), from_(from) {
    IconvPool* pool = ThreadIconvPool();
    cd = pool ? pool->Take(to, from) : iconv_open(to.c_str(), from.c_str());
  }
  ~Iconv() {
    if (!ok()) return;
    if (IconvPool* pool = ThreadIconvPool())
      pool->Give(to_, from_, cd);
    else
      iconv_close(cd);
  }
  bool ok() const { return cd != reinterpret_cast<iconv_t>(-1); }
  // A copy would give the same descriptor back twice, and two later conversions would then share
  // its state.
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;

 private:
  std::string to_, from_;
};

}  // namespace

// ---------------------------------------------------------------------------
// UTF-8

bool DecodeUtf8(const char* s, size_t n, bool strict, std::u16string& out) {
  // Plain char may be signed, which would make the range tests below fail for bytes from 0x80 up.
  const auto* p = reinterpret_cast<const unsigned char*>(s);
  size_t i = 0;
  while (i < n) {
    unsigned char b = p[i];
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    int need;
    char32_t cp;
    // Bounds for the next continuation byte. Some lead bytes narrow them for the second byte, and
    // the loop widens them again after it.
    unsigned char lo = 0x80, hi = 0xBF;
    // C0 and C1 are left out because they could encode nothing but ASCII in overlong form.
    if (b >= 0xC2 && b <= 0xDF) {
      need = 1;
      cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      need = 2;
      cp = b & 0x0F;
      // A second byte below A0 would be an overlong form of a character under U+0800.
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;  // no encoded surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
      need = 3;
      cp = b & 0x07;
      // F0 needs 90 or more to reach U+10000, and F4 may not pass 8F because the range ends at
      // U+10FFFF.
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    } else {
      // Reached by stray continuation bytes, C0, C1 and F5 to FF. In strict mode, out keeps what
      // was decoded before the failure.
      if (strict) return false;
      out.push_back(kReplacement);
      ++i;
      continue;
    }
    size_t j = i + 1;
    bool bad = false;
    // For E2 82 41 the loop accepts 82 and stops at 41: one U+FFFD is written and 41 is then
    // decoded as 'A'. For ED A0 80 it stops at once, so the three bytes give three replacements.
    for (int k = 0; k < need; ++k, ++j) {
      if (j >= n || p[j] < lo || p[j] > hi) {
        bad = true;
        break;
      }
      cp = (cp << 6) | (p[j] & 0x3F);
      lo = 0x80;
      hi = 0xBF;
    }
    if (bad) {
      if (strict) return false;
      out.push_back(kReplacement);
      i = j;  // the maximal invalid part ends before the offending byte
      continue;
    }
    AppendUtf16(out, cp);
    i = j;
  }
  return true;
}

bool EncodeUtf8(const char16_t* s, size_t n, bool strict, std::string& out) {
  for (size_t i = 0; i < n; ++i) {
    char32_t c = s[i];
    // D83D DE00 combines to 0x10000 + 0xF400 + 0x200 = U+1F600. A high surrogate in the last
    // position has no partner and falls to the next branch.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      if (strict) return false;
      c = kReplacement;
    }
    AppendUtf8(out, c);
  }
  return true;
}

std::string ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  EncodeUtf8(text.data(), text.size(), false, out);
  return out;
}

std::u16string FromUtf8(std::string_view text) {
  std::u16string out;
  // Enough for the whole result: no sequence yields more UTF-16 units than it has bytes, and four
  // bytes make two units.
  out.reserve(text.size());
  DecodeUtf8(text.data(), text.size(), false, out);
  return out;
}

// ---------------------------------------------------------------------------
// case

char16_t ToLowerChar(char16_t c) {
  if (c < 0x80) return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
  // Half of a pair has no case of its own, so characters above U+FFFF pass through unchanged.
  if (c >= 0xD800 && c <= 0xDFFF) return c;
  locale_t loc = CaseLocale();
  // Without a locale just the Latin-1 capitals are mapped; D7 is the multiplication sign in the
  // middle of them.
  if (!loc) return (c >= 0xC0 && c <= 0xDE && c != 0xD7) ? static_cast<char16_t>(c + 32) : c;
  wint_t r = towlower_l(c, loc);
  return r <= 0xFFFF ? static_cast<char16_t>(r) : c;
}

char16_t ToUpperChar(char16_t c) {
  if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
  if (c >= 0xD800 && c <= 0xDFFF) return c;
  locale_t loc = CaseLocale();
  // F7 is the division sign. FF is outside the range because its capital, U+0178, is not 32 below
  // it.
  if (!loc) return (c >= 0xE0 && c <= 0xFE && c != 0xF7) ? static_cast<char16_t>(c - 32) : c;
  wint_t r = towupper_l(c, loc);
  return r <= 0xFFFF ? static_cast<char16_t>(r) : c;
}

// Maps unit by unit, so the length stays the same and special cases such as ß to SS do not occur.
std::u16string ToLower(std::u16string_view text) {
  std::u16string out(text);
  for (auto& c : out) c = ToLowerChar(c);
  return out;
}

std::u16string ToUpper(std::u16string_view text) {
  std::u16string out(text);
  for (auto& c : out) c = ToUpperChar(c);
  return out;
}

// Orders by the lowercased unit values, not by language rules. Lowercasing matters for the order:
// '_' (5F) sorts before 'B', which is compared as 'b' (62).
int CompareNoCase(std::u16string_view a, std::u16string_view b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    char16_t x = ToLowerChar(a[i]), y = ToLowerChar(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
  // Case mapping keeps lengths, so texts of different size cannot match and are rejected without a
  // scan.
  return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

// ---------------------------------------------------------------------------
// code pages

UINT AnsiCodePage() { return AnsiSetting().load(); }
void SetAnsiCodePage(UINT codePage) { AnsiSetting().store(codePage); }
UINT OemCodePage() {
  // Fixed at the first call, unlike the ANSI code page, which has a setter.
  static const UINT cp = EnvCodePage("TOV_OEMCP", 437);
  return cp;
}

// Turns the symbolic values into real numbers. The conversion functions call it first, because
// their tests for 1252 and UTF-8 compare real numbers.
UINT ResolveCodePage(UINT cp) {
  switch (cp) {
    case CP_ACP:
    case CP_THREAD_ACP: return AnsiCodePage();
    case CP_OEMCP: return OemCodePage();
    case CP_MACCP: return 10000;
    default: return cp;
  }
}

bool CodePageKnown(UINT cp) {
  cp = ResolveCodePage(cp);
  if (cp == CP_UTF8) return true;
  // 1200 and 1201 are UTF-16 itself, refused here although iconv may have converters for it.
  if (cp == CP_UTF7 || cp == CP_SYMBOL || cp == 1200 || cp == 1201) return false;
  Iconv cd("UTF-16LE", IconvName(cp));
  return cd.ok();
}

bool LeadByte(UINT cp, unsigned char b) {
  switch (ResolveCodePage(cp)) {
    // The gap from A0 to DF holds single-byte characters, the half-width katakana.
    case 932: return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    case 936:
    case 949:
    case 950: return b >= 0x81 && b <= 0xFE;
    default: return false;
  }
}

CodePageStatus DecodeCodePage(UINT cp, const char* s, size_t n, bool strict, std::u16string& out) {
  cp = ResolveCodePage(cp);
  if (cp == CP_UTF8) return DecodeUtf8(s, n, strict, out) ? CodePageStatus::Ok : CodePageStatus::Invalid;
  if (cp == CP_UTF7 || cp == CP_SYMBOL) return CodePageStatus::Unknown;
  // Naming the byte order keeps iconv from putting a byte order mark before the text.
  Iconv cd("UTF-16LE", IconvName(cp));
  if (!cd.ok()) return CodePageStatus::Unknown;
  char* in = const_cast<char*>(s);
  size_t inLeft = n;
  char buf[512];
  while (inLeft > 0) {
    char* o = buf;
    size_t oLeft = sizeof buf;
    size_t r = iconv(cd.cd, &in, &inLeft, &o, &oLeft);
    // Saved at once, since the push_back calls below may allocate and change errno.
    int err = errno;
    for (char* q = buf; q + 1 < o; q += 2)
      out.push_back(static_cast<char16_t>(static_cast<unsigned char>(q[0]) | (static_cast<unsigned char>(q[1]) << 8)));
    if (r != static_cast<size_t>(-1)) break;
    // The buffer was merely full. It has been emptied above and iconv has advanced in, so the loop
    // resumes there.
    if (err == E2BIG) continue;
    // An invalid or incomplete sequence at *in.
    auto b = static_cast<unsigned char>(*in);
    // Tested before strict, so byte 81 decodes to U+0081 in strict mode too.
    if (cp == 1252 && Is1252Hole(b)) {
      out.push_back(b);
    } else {
      if (strict) return CodePageStatus::Invalid;
      out.push_back(kReplacement);
    }
    // Skips one byte, so the byte after a bad lead byte is decoded again on its own.
    ++in;
    --inLeft;
    iconv(cd.cd, nullptr, nullptr, nullptr, nullptr);
  }
  return CodePageStatus::Ok;
}

CodePageStatus EncodeCodePage(UINT cp, const char16_t* s, size_t n, bool strictUtf8, const char* defaultChar,
                              bool* usedDefault, std::string& out) {
  cp = ResolveCodePage(cp);
  // Cleared before the early returns, so the caller's flag is defined whatever the status. The
  // UTF-8 path leaves it false.
  if (usedDefault) *usedDefault = false;
  if (cp == CP_UTF8) return EncodeUtf8(s, n, strictUtf8, out) ? CodePageStatus::Ok : CodePageStatus::Invalid;
  if (cp == CP_UTF7 || cp == CP_SYMBOL) return CodePageStatus::Unknown;
  Iconv cd(IconvName(cp), "UTF-16LE");
  if (!cd.ok()) return CodePageStatus::Unknown;
  std::string in16;
  in16.reserve(n * 2);
  for (size_t i = 0; i < n; ++i) {
    // Low byte first, to match UTF-16LE on any host: 'A' becomes 41 00.
    in16.push_back(static_cast<char>(s[i] & 0xFF));
    in16.push_back(static_cast<char>(s[i] >> 8));
  }
  // One byte of defaultChar is used; null or an empty string means '?'.
  const std::string fallback = (defaultChar && *defaultChar) ? std::string(defaultChar, 1) : std::string("?");
  char* in = in16.data();
  size_t inLeft = in16.size();
  char buf[512];
  while (inLeft > 0) {
    char* o = buf;
    size_t oLeft = sizeof buf;
    size_t r = iconv(cd.cd, &in, &inLeft, &o, &oLeft);
    int err = errno;
    out.append(buf, static_cast<size_t>(o - buf));
    if (r != static_cast<size_t>(-1)) break;
    if (err == E2BIG) continue;
    // iconv leaves in at the start of the character it could not convert, so half the byte offset
    // is that character's index in s.
    size_t at = static_cast<size_t>(in - in16.data()) / 2;
    char16_t c = s[at];
    size_t units = 1;
    // A valid pair is skipped as a whole, so an emoji the code page lacks gives one default
    // character, not two.
    if (c >= 0xD800 && c <= 0xDBFF && at + 1 < n && s[at + 1] >= 0xDC00 && s[at + 1] <= 0xDFFF) units = 2;
    if (cp == 1252 && Is1252Hole(c)) {
      out.push_back(static_cast<char>(c));
    } else {
      out += fallback;
      if (usedDefault) *usedDefault = true;
    }
    in += units * 2;
    inLeft -= units * 2;
    iconv(cd.cd, nullptr, nullptr, nullptr, nullptr);
  }
  // Close any shift state the code page keeps.
  char* o = buf;
  size_t oLeft = sizeof buf;
  iconv(cd.cd, nullptr, nullptr, &o, &oLeft);
  out.append(buf, static_cast<size_t>(o - buf));
  return CodePageStatus::Ok;
}

std::string ToCodePage(UINT codePage, std::u16string_view text) {
  std::string out;
  // Unknown is the sole status to handle, as Invalid needs a strict conversion. The text is then
  // converted as 1252 instead.
  if (EncodeCodePage(codePage, text.data(), text.size(), false, nullptr, nullptr, out) == CodePageStatus::Unknown) {
    out.clear();
    EncodeCodePage(1252, text.data(), text.size(), false, nullptr, nullptr, out);
  }
  return out;
}

std::u16string FromCodePage(UINT codePage, std::string_view text) {
  std::u16string out;
  if (DecodeCodePage(codePage, text.data(), text.size(), false, out) == CodePageStatus::Unknown) {
    out.clear();
    DecodeCodePage(1252, text.data(), text.size(), false, out);
  }
  return out;
}

// CP_ACP is resolved during the call, so a change through SetAnsiCodePage applies to the next
// conversion.
std::string ToAnsi(std::u16string_view text) { return ToCodePage(CP_ACP, text); }
std::u16string FromAnsi(std::string_view text) { return FromCodePage(CP_ACP, text); }

}  // namespace platform
