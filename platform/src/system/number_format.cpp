// Numbers in the form of a locale: decimal separator, digit grouping and the
// number of fraction digits of the UI languages' locales.
#include <string>

#include "win32/base.h"
#include "win32/strings.h"
#include "win32/system.h"

namespace {

// Turns a plain decimal string into a number written the way a locale writes it. GetNumberFormatW
// settles the language, parses sign, whole and fraction digits, joins both digit runs into one
// string for rounding, then cuts that string apart again to group the whole part. FormOf returns
// the language's separators in a NumberForm, and a caller's NUMBERFMTW replaces each one whose
// pointer it sets.
struct NumberForm {
  char16_t decimal;
  const char16_t* thousand;
};

// By primary language; the rest use "." and ",".
NumberForm FormOf(LANGID language) {
  // The mask drops the sublanguage, so 0x0407 and 0x0807 both select case 0x07.
  switch (language & 0x3FF) {
    case 0x07:  // German
    case 0x0A:  // Spanish
    case 0x10:  // Italian
    case 0x13:  // Dutch
    case 0x06:  // Danish
    case 0x16:  // Portuguese
    case 0x08:  // Greek
    case 0x1F:  // Turkish
    case 0x2D:  // Basque
      return {u',', u"."};
    case 0x0C:  // French
    case 0x05:  // Czech
    case 0x0E:  // Hungarian
    case 0x14:  // Norwegian
    case 0x15:  // Polish
    case 0x19:  // Russian
    case 0x0B:  // Finnish
    case 0x1D:  // Swedish
    case 0x1B:  // Slovak
      return {u',', u"\u00A0"};
    default:
      return {u'.', u","};
  }
}

bool KnownLanguage(LANGID language) {
  char16_t probe[16];
  return GetLocaleInfoW(MAKELCID(language, SORT_DEFAULT), LOCALE_SNAME, probe, 16) > 0;
}

}  // namespace

int WINAPI GetNumberFormatW(LCID locale, DWORD, LPCWSTR value, const NUMBERFMTW* format, LPWSTR out, int chars) {
  if (!value || chars < 0 || (chars > 0 && !out)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  LANGID language = LANGIDFROMLCID(locale);
  if (locale == LOCALE_USER_DEFAULT || locale == LOCALE_SYSTEM_DEFAULT || locale == 0)
    language = GetUserDefaultUILanguage();
  // A given format skips this check, so an unknown language is then accepted and FormOf's default
  // fills any separator left null.
  if (!format && !KnownLanguage(language)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Parse: [-]digits[.digits]
  const std::u16string text(value);
  size_t i = 0;
  const bool negative = !text.empty() && text[0] == u'-';
  if (negative) ++i;
  std::u16string whole, fraction;
  while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') whole.push_back(text[i++]);
  if (i < text.size() && text[i] == u'.') {
    ++i;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') fraction.push_back(text[i++]);
  }
  // Leftover characters such as a space, a plus sign or a second point fail here, as does input
  // without a digit; "5." and ".5" both pass.
  if (i != text.size() || (whole.empty() && fraction.empty())) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const NumberForm form = FormOf(language);
  const UINT digits = format ? format->NumDigits : 2;
  const std::u16string decimal = format && format->lpDecimalSep ? format->lpDecimalSep : std::u16string(1, form.decimal);
  const std::u16string thousand = format && format->lpThousandSep ? format->lpThousandSep : form.thousand;
  const UINT grouping = format ? format->Grouping : 3;
  // Round half up to the wanted fraction digits.
  std::u16string digitsText = whole + fraction;
  size_t wholeCount = whole.size();
  // Example with two digits: "9.996" is held as "9996" with wholeCount 1; the 6 rounds up, "999"
  // carries to "000", and the inserted 1 gives "1000" with wholeCount 2, so "10.00".
  if (fraction.size() > digits) {
    const bool up = fraction[digits] >= u'5';
    digitsText.resize(wholeCount + digits);
    if (up) {
      int k = int(digitsText.size()) - 1;
      for (; k >= 0; --k) {
        if (digitsText[size_t(k)] == u'9') {
          digitsText[size_t(k)] = u'0';
        } else {
          ++digitsText[size_t(k)];
          break;
        }
      }
      if (k < 0) {
        digitsText.insert(digitsText.begin(), u'1');
        ++wholeCount;
      }
    }
  } else {
    digitsText.append(digits - fraction.size(), u'0');
  }
  // The whole part without its leading zeros (one kept for a zero), taken
  // in one piece from the digits.
  size_t lead = 0;
  while (lead + 1 < wholeCount && digitsText[lead] == u'0') ++lead;
  // Input such as ".4" has no whole digits, so a zero is supplied.
  const std::u16string intPart = wholeCount ? digitsText.substr(lead, wholeCount - lead) : std::u16string(u"0");
  const std::u16string fracPart = digitsText.substr(wholeCount);
  std::u16string grouped;
  if (grouping > 0) {
    for (size_t n = 0; n < intPart.size(); ++n) {
      // Counts the digits still to come: "1234567" by threes gets a separator before index 1 (six
      // left) and index 4 (three left).
      if (n > 0 && (intPart.size() - n) % grouping == 0) grouped += thousand;
      grouped.push_back(intPart[n]);
    }
  } else {
    grouped = intPart;
  }
  // The sign is dropped once rounding leaves only zeros: "-0.004" with two digits becomes "0.00".
  bool zero = true;
  for (char16_t c : intPart + fracPart)
    if (c != u'0') zero = false;
  std::u16string result = (negative && !zero) ? u"-" : u"";
  result += grouped;
  if (!fracPart.empty()) result += decimal + fracPart;
  const int needed = int(result.size()) + 1;
  // A size query: the count returned includes the terminator, as it does after a successful copy.
  if (chars == 0) return needed;
  if (chars < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  result.copy(out, result.size());
  out[result.size()] = 0;
  return needed;
}
