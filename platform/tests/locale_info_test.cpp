/*
 * Checks locale queries by identifier and by name, including the default locales, size queries and
 * error codes.
 */
#include <gtest/gtest.h>

#include <string>

#include "win32/windows.h"

namespace {

std::u16string Info(LCID locale, LCTYPE type) {
  char16_t buffer[16] = {};
  // A zero return becomes a visible word, so a failed call cannot pass for an empty value.
  return GetLocaleInfoW(locale, type, buffer, 16) ? std::u16string(buffer) : u"(failed)";
}

TEST(LocaleInfo, CountryCodesFollowTheLocale) {
  // 0x0409, 0x0809 and 0x1009 share the primary language 0x09, so the sublanguage must decide the
  // country.
  struct Case {
    LCID locale;
    const char16_t* country;
    const char16_t* region;
  } cases[] = {{0x0409, u"1", u"US"}, {0x0809, u"44", u"GB"}, {0x080A, u"52", u"MX"},
               {0x440A, u"503", u"SV"}, {0x1009, u"2", u"CA"}, {0x0411, u"81", u"JP"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    EXPECT_EQ(Info(c.locale, LOCALE_ICOUNTRY), c.country);
    EXPECT_EQ(Info(c.locale, LOCALE_SISO3166CTRYNAME), c.region);
  }
}

TEST(LocaleInfo, DefaultsFollowTheUILanguageAndSizesAreChecked) {
  platform::SetUILanguage(0x0809);
  EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY), u"44");
  char16_t buffer[8] = {};
  // The count includes the terminator: "en-GB" is five characters, so 6.
  EXPECT_EQ(GetLocaleInfoEx(LOCALE_NAME_SYSTEM_DEFAULT, LOCALE_SNAME, buffer, 8), 6);
  EXPECT_EQ(std::u16string(buffer), u"en-GB");
  // With size 0 nothing is written and the needed size is answered: "503" plus its terminator is
  // 4.
  EXPECT_EQ(GetLocaleInfoEx(u"es-SV", LOCALE_ICOUNTRY, nullptr, 0), 4);
  EXPECT_EQ(GetLocaleInfoEx(u"es-SV", LOCALE_SNAME, buffer, 3), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(GetLocaleInfoW(0x7777, LOCALE_ICOUNTRY, buffer, 8), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  // Leaves US English set, so that later tests do not inherit 0x0809.
  platform::SetUILanguage(0x0409);
}

}  // namespace
