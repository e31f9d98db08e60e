/*
 * Splits a dialog entry at its underscores: the text between the first and second becomes the
 * returned number, the text between the second and third the orientation.
 */
#include "foundation/manual_duplex_items.h"

// "a_12_long_x" returns 12 and sets "long"; "a_12" leaves orientation untouched. An entry with no
// underscore returns 1, an empty number 0.
int ParseManualDuplexDialogItem(const std::u16string& entry, std::u16string* orientation) {
  if (entry.empty()) return 1;
  const size_t first = entry.find(u'_');
  if (first == std::u16string::npos) return 1;
  const size_t second = entry.find(u'_', first + 1);
  std::u16string number = entry.substr(first + 1, second == std::u16string::npos ? std::u16string::npos
                                                                                   : second - first - 1);
  if (number.size() > 16) number.resize(16);
  if (orientation && second != std::u16string::npos) {
    const size_t third = entry.find(u'_', second + 1);
    *orientation = entry.substr(second + 1, third == std::u16string::npos ? std::u16string::npos : third - second - 1);
    if (orientation->size() > 254) orientation->resize(254);
  }
  // Sixteen digits fit a 64-bit value; a number past the int range is no row.
  bool negative = !number.empty() && number[0] == u'-';
  // Stops at the first character that is no digit, so "12b" gives 12.
  long long value = 0;
  for (size_t i = negative ? 1 : 0; i < number.size() && number[i] >= u'0' && number[i] <= u'9'; ++i)
    value = value * 10 + (number[i] - u'0');
  if (negative) value = -value;
  if (value > 0x7FFFFFFF || value < -0x7FFFFFFF) return 0;
  return static_cast<int>(value);
}
