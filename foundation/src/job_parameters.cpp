#include "foundation/job_parameters.h"

JobParameterItem FindJobParameter(std::u16string_view text, std::u16string_view name) {
  JobParameterItem item;
  if (name.empty()) return item;
  for (size_t at = text.find(name); at != std::u16string_view::npos; at = text.find(name, at + 1)) {
    if (at != 0 && text[at - 1] != u' ') continue;
    item.begin = at;
    item.value = at + name.size();
    const size_t blank = text.find(u' ', item.value);
    item.end = blank == std::u16string_view::npos ? text.size() : blank;
    return item;
  }
  return item;
}

std::u16string RemoveJobParameter(std::u16string_view text, const JobParameterItem& item) {
  if (!item.found() || item.end > text.size()) return std::u16string(text);
  size_t begin = item.begin;
  size_t end = item.end;
  if (end < text.size()) {
    ++end;  // the blank after it
  } else if (begin > 0) {
    --begin;  // the last item: the blank before it
  }
  return std::u16string(text.substr(0, begin)) + std::u16string(text.substr(end));
}

void AppendJobParameter(std::u16string& text, std::u16string_view name, std::u16string_view value) {
  if (!text.empty()) text += u' ';
  text += name;
  text += value;
}
