#include "foundation/watermark_tokens.h"

#include <cstdio>
#include <cstring>

#include "platform/text.h"
#include "win32/windows.h"

namespace {

constexpr size_t kTokenLimit = 255;

bool IsBlank(char16_t c) { return c == u' '; }

std::u16string WithoutLeadingBlanks(std::u16string s) {
  size_t i = 0;
  while (i < s.size() && IsBlank(s[i])) ++i;
  return s.substr(i);
}

// White space as the token pattern's \s sees it.
bool IsSpace(char16_t c) {
  return c == u' ' || (c >= 0x09 && c <= 0x0D) || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

// The token character class: word characters (letters of any script, digits,
// underscore) and the listed punctuation; never blanks or square brackets.
bool IsTokenChar(char16_t c) {
  if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')) return true;
  if (c >= u'+' && c <= u'.') return true;  // + , - .
  if (c < 0x80) return std::u16string_view(u"!@#$%^&*();\\/|<>\"'~`=_:{}?").find(c) != std::u16string_view::npos;
  // Beyond ASCII the word characters are the letters and digits of every
  // script: everything but white space and the Latin-1 symbols.
  if (IsSpace(c)) return false;
  if (c < 0xC0) return c == 0xAA || c == 0xB5 || c == 0xBA || (c >= 0xB2 && c <= 0xB3) || c == 0xB9;
  return c != 0xD7 && c != 0xF7;
}

std::string Narrow(const char* fmt, int a, int b, int c) {
  char buf[64];
  snprintf(buf, sizeof buf, fmt, a, b, c);
  return buf;
}

}  // namespace

WatermarkTokens::WatermarkTokens(WatermarkStringLoader loader) : loader_(std::move(loader)) {}

std::u16string WatermarkTokens::Token(UINT id, const char16_t* builtIn) const {
  std::u16string text;
  if (loader_ && loader_(id, text) && !text.empty()) {
    if (text.size() > kTokenLimit) text.resize(kTokenLimit);
    return text;
  }
  return builtIn;
}

bool WatermarkTokens::IsComputerNameToken(const char16_t* text) const {
  return text && _wcsicmp(text, Token(7871, u"Computer Name").c_str()) == 0;
}
bool WatermarkTokens::IsDateTimeToken(const char16_t* text) const {
  return text && Token(7528, u"Date and Time") == text;
}
bool WatermarkTokens::IsDocumentNameToken(const char16_t* text) const {
  return text && Token(5475, u"Document Name") == text;
}
bool WatermarkTokens::IsPageNumberToken(const char16_t* text) const {
  return text && Token(7545, u"Page Number") == text;
}
bool WatermarkTokens::IsWatermarkImageToken(const char16_t* text) const {
  return text && Token(7776, u"Watermark Image") == text;
}
bool WatermarkTokens::IsUserNameToken(const char16_t* text) const {
  if (!text) return false;
  std::u16string t(text);
  if (t.size() > kTokenLimit) t.resize(kTokenLimit);
  return WithoutLeadingBlanks(t) == WithoutLeadingBlanks(Token(7060, u" [Username]"));
}

bool WatermarkTokens::FormatDateTime(WORD year, WORD month, WORD, WORD day, WORD hour, WORD minute, WORD second,
                                     WORD, int dateOrder, int timeCode, char16_t* out, int size) const {
  if (!out || size <= 0) return false;
  std::string date;
  switch (dateOrder) {
    case 1: date = Narrow("%02d/%02d/%04d ", day, month, year); break;
    case 2: date = Narrow("%04d/%02d/%02d ", year, month, day); break;
    default: date = Narrow("%02d/%02d/%04d ", month, day, year); break;
  }
  bool ok = SUCCEEDED(StringCchCopyW(out, size_t(size), platform::FromUtf8(date).c_str()));
  std::u16string time;
  if (timeCode == 0) {
    std::u16string suffix = hour < 12 ? Token(7529, u"AM") : Token(7530, u"PM");
    int shown = hour == 0 ? 12 : hour <= 12 ? hour : hour - 12;
    char buf[64];
    snprintf(buf, sizeof buf, "%02d:%02d:%02d ", shown, int(minute), int(second));
    time = platform::FromUtf8(buf) + suffix;
  } else if (timeCode == 1) {
    time = platform::FromUtf8(Narrow("%02d:%02d:%02d", hour, minute, second));
  }
  // Any other time code adds no time (the date is not repeated).
  if (!time.empty()) ok = SUCCEEDED(StringCchCatW(out, size_t(size), time.c_str())) && ok;
  return ok;
}

bool GetComputerNameString(char16_t* buffer, DWORD size) {
  if (!buffer || size == 0) return false;
  DWORD n = size;
  if (GetComputerNameW(buffer, &n) && buffer[0]) return true;
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Control\\ComputerName\\ComputerName", 0,
                      nullptr, 0, KEY_READ, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  char16_t value[256] = {};
  DWORD type = 0, bytes = sizeof(value) - sizeof(char16_t);
  bool ok = RegQueryValueExW(key, u"ComputerName", nullptr, &type, reinterpret_cast<BYTE*>(value), &bytes) ==
                ERROR_SUCCESS &&
            (type == REG_SZ || type == REG_EXPAND_SZ) && value[0];
  RegCloseKey(key);
  if (!ok) return false;
  StringCchCopyW(buffer, size, value);
  return true;
}

std::vector<std::u16string>& SplitTextTokens(std::vector<std::u16string>& tokens, const std::u16string& text) {
  tokens.clear();
  size_t i = 0, n = text.size();
  while (i < n) {
    if (IsTokenChar(text[i])) {
      size_t j = i;
      while (j < n && IsTokenChar(text[j])) ++j;
      tokens.push_back(text.substr(i, j - i));
      i = j;
      continue;
    }
    if (text[i] == u'[') {
      size_t j = i;
      while (j < n && text[j] == u'[') ++j;
      while (j < n && (IsTokenChar(text[j]) || IsSpace(text[j]))) ++j;
      if (j < n && text[j] == u']') {
        while (j < n && text[j] == u']') ++j;
        tokens.push_back(text.substr(i, j - i));
        i = j;
        continue;
      }
    }
    ++i;  // no token starts here
  }
  return tokens;
}

void ReadBoundedWideStringFromBuffer(const BYTE*& cursor, DWORD& remaining, char16_t* out) {
  if (!cursor) return;
  DWORD units = 0;
  bool terminated = false;
  while (DWORD(units + 1) * 2 <= remaining) {
    char16_t c = char16_t(cursor[units * 2] | cursor[units * 2 + 1] << 8);
    if (c == 0) {
      terminated = true;
      break;
    }
    ++units;
  }
  if (!terminated) {
    // No end inside the record: nothing is read and the record is used up.
    cursor += remaining;
    remaining = 0;
    return;
  }
  if (out && units <= 255) {
    for (DWORD k = 0; k < units; ++k) out[k] = char16_t(cursor[k * 2] | cursor[k * 2 + 1] << 8);
    out[units] = 0;
  }
  DWORD step = units * 2 + 3;
  if (step > remaining) step = remaining;
  cursor += step;
  remaining -= step;
}
