// The job's parameter string, which carries the print-time answers (the
// secure-print password, the PIN, the access code, the delivery ticket) from
// the document events of the UI plug-in to the render plug-in. Items are
// separated by a blank: none of their values (Base64, digits, a path without
// blanks) holds one, while Base64 does hold "/", so an item is found only at
// the start of the text or right after a blank, and its value runs to the
// next blank.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// Item names of the parameter string.
inline constexpr char16_t kJobParamPassword[] = u"/j=";
inline constexpr char16_t kJobParamPin[] = u"/p=";
inline constexpr char16_t kJobParamAccessCode[] = u"/uac=";
inline constexpr char16_t kJobParamTicket[] = u"/pt=";

struct JobParameterItem {
  size_t begin = std::u16string_view::npos;  // where the item's name starts
  size_t value = std::u16string_view::npos;  // where its value starts
  size_t end = std::u16string_view::npos;    // one past its value
  bool found() const { return begin != std::u16string_view::npos; }
};

// The first item of that name (for example u"/j=") in the text.
JobParameterItem FindJobParameter(std::u16string_view text, std::u16string_view name);
// The text without the item and the blank that separated it.
std::u16string RemoveJobParameter(std::u16string_view text, const JobParameterItem& item);
// Appends an item, separated from what is already there by one blank.
void AppendJobParameter(std::u16string& text, std::u16string_view name, std::u16string_view value);
