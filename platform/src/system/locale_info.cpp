// Locale information for the locales the package's texts are written in.
#include <cstring>
#include <string>

#include "platform/text.h"
#include "win32/base.h"
#include "win32/strings.h"
#include "win32/system.h"

namespace {

// Answers a small set of locale queries from a fixed table. GetLocaleInfoW finds its row by
// language identifier and GetLocaleInfoEx by name, and both turn to the UI language for the
// default locales. Either way the row, or null if none matched, goes to Answer, which checks it,
// picks the requested text and applies the buffer rules.
struct LocaleRow {
  LANGID language;
  const char* name;     // "ll-CC"
  int country;          // the telephone country code Windows reports
  int metric;           // 0 metric, 1 U.S. measures
};

// The locales of the UI languages and of the regions whose paper rules the
// driver knows.
constexpr LocaleRow kLocales[] = {
    {0x0409, "en-US", 1, 1},    {0x0809, "en-GB", 44, 0},   {0x1009, "en-CA", 2, 0},   {0x0C09, "en-AU", 61, 0},
    {0x0407, "de-DE", 49, 0},   {0x040C, "fr-FR", 33, 0},   {0x0C0C, "fr-CA", 2, 0},   {0x0410, "it-IT", 39, 0},
    {0x0C0A, "es-ES", 34, 0},   {0x080A, "es-MX", 52, 0},   {0x440A, "es-SV", 503, 0}, {0x240A, "es-CO", 57, 0},
    {0x2C0A, "es-AR", 54, 0},   {0x340A, "es-CL", 56, 0},   {0x280A, "es-PE", 51, 0},  {0x200A, "es-VE", 58, 0},
    {0x100A, "es-GT", 502, 0},  {0x0416, "pt-BR", 55, 0},   {0x0816, "pt-PT", 351, 0}, {0x0413, "nl-NL", 31, 0},
    {0x0406, "da-DK", 45, 0},   {0x041D, "sv-SE", 46, 0},   {0x0414, "nb-NO", 47, 0},  {0x040B, "fi-FI", 358, 0},
    {0x0405, "cs-CZ", 420, 0},  {0x0415, "pl-PL", 48, 0},   {0x040E, "hu-HU", 36, 0},  {0x0419, "ru-RU", 7, 0},
    {0x041F, "tr-TR", 90, 0},   {0x0408, "el-GR", 30, 0},   {0x040D, "he-IL", 972, 0}, {0x0401, "ar-SA", 966, 0},
    {0x0411, "ja-JP", 81, 0},   {0x0412, "ko-KR", 82, 0},   {0x0804, "zh-CN", 86, 0},  {0x0404, "zh-TW", 886, 0},
    {0x041E, "th-TH", 66, 0},   {0x0421, "id-ID", 62, 0},   {0x0424, "sl-SI", 386, 0}, {0x041B, "sk-SK", 421, 0},
    {0x0418, "ro-RO", 40, 0},   {0x0402, "bg-BG", 359, 0},  {0x041A, "hr-HR", 385, 0}, {0x0425, "et-EE", 372, 0},
    {0x0426, "lv-LV", 371, 0},  {0x0427, "lt-LT", 370, 0},  {0x0422, "uk-UA", 380, 0}, {0x042A, "vi-VN", 84, 0},
    {0x0481, "mi-NZ", 64, 0},   {0x1409, "en-NZ", 64, 0},   {0x3409, "en-PH", 63, 1},  {0x0C04, "zh-HK", 852, 0},
    {0x080C, "fr-BE", 32, 0},   {0x040A, "es-ES", 34, 0},   {0x0807, "de-CH", 41, 0},  {0x0C07, "de-AT", 43, 0},
    {0x046E, "lb-LU", 352, 0},  {0x1809, "en-IE", 353, 0},  {0x043A, "mt-MT", 356, 0}, {0x0813, "nl-BE", 32, 0},
    {0x100C, "fr-CH", 41, 0},   {0x0408, "el-GR", 30, 0},   {0x0439, "hi-IN", 91, 0},  {0x0409, "en-US", 1, 1},
};

// The first match wins. Two identifiers occur twice in the table, but with equal rows, so the
// order does not change the answer.
const LocaleRow* ByLanguage(LANGID language) {
  for (const LocaleRow& r : kLocales)
    if (r.language == language) return &r;
  return nullptr;
}

// The whole name must match, without regard to case: "DE-de" finds "de-DE", "de" alone finds
// nothing. For "es-ES", which has two rows, the earlier one is returned.
const LocaleRow* ByName(const std::u16string& name) {
  for (const LocaleRow& r : kLocales)
    if (platform::EqualsNoCase(platform::FromUtf8(r.name), name)) return &r;
  return nullptr;
}

// Returns the number of characters including the terminator, or 0 with the last error set. A null
// row is accepted and reported as an invalid parameter, so callers pass on a failed search
// untested.
int Answer(const LocaleRow* row, LCTYPE type, LPWSTR out, int chars) {
  if (!row) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string text;
  const std::string name = row->name;
  // Only the low 16 bits select the item; flags in the high bits are ignored.
  switch (type & 0xFFFF) {
    case LOCALE_ICOUNTRY: text = std::to_string(row->country); break;
    case LOCALE_IMEASURE: text = std::to_string(row->metric); break;
    // Both cuts rely on a two-letter language before the hyphen: "de-DE" gives "de" from offset 0
    // and "DE" from offset 3.
    case LOCALE_SISO639LANGNAME: text = name.substr(0, 2); break;
    case LOCALE_SISO3166CTRYNAME: text = name.substr(3); break;
    case LOCALE_SNAME: text = name; break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return 0;
  }
  const int needed = int(text.size()) + 1;
  // A size of 0 asks for the needed length, so it is answered before out is looked at. The country
  // of "de-DE" is "49" and needs 3.
  if (chars == 0) return needed;
  if (!out || chars < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // Names and numbers in the table are plain ASCII, so widening each char gives the right
  // character.
  for (size_t i = 0; i < text.size(); ++i) out[i] = char16_t(text[i]);
  out[text.size()] = 0;
  return needed;
}

}  // namespace

int WINAPI GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR out, int chars) {
  if (chars < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  LANGID language = LANGIDFROMLCID(locale);
  // The default identifiers are not table rows, so they are replaced by the UI language. If that
  // language has no row either, the call fails in Answer.
  if (locale == LOCALE_USER_DEFAULT || locale == LOCALE_SYSTEM_DEFAULT || locale == 0)
    language = platform::UILanguage();
  return Answer(ByLanguage(language), type, out, chars);
}

int WINAPI GetLocaleInfoEx(LPCWSTR name, LCTYPE type, LPWSTR out, int chars) {
  if (chars < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Null stands for the user's default locale. The string is built so that the text is compared,
  // not the pointer.
  if (!name || std::u16string(name) == LOCALE_NAME_SYSTEM_DEFAULT)
    return Answer(ByLanguage(platform::UILanguage()), type, out, chars);
  return Answer(ByName(name), type, out, chars);
}
