// The text stamp of PostScript jobs: the watermark name expanded when it is
// one of the dynamic tokens, or the stamp's item list composed word by word
// (keywords for the user, the date and time, the document, the page number
// and the computer). The render plug-in places and styles the text.
#pragma once

#include <string>

#include "foundation/watermark_tokens.h"
#include "win32/windows.h"

namespace tovproc {

struct StampJob {
  std::u16string user, document, computer;
  SYSTEMTIME submitted{};  // local time
  int dateOrder = 0;
  bool hour24 = false;
};

// The item list composed for page `page`: keywords ("[" but not "[[")
// expanded, everything else copied; each item followed by one blank. An
// unknown keyword adds nothing.
std::u16string ComposeStampItems(const WatermarkTokens& tokens, const std::u16string& items, const StampJob& job,
                                 DWORD page);
// The expansion of a watermark name that is a dynamic token (date and time,
// document, page number, computer); false for any other name. The date and
// time of a twelve-hour clock also give the day-half suffix.
bool ExpandStampToken(const WatermarkTokens& tokens, const std::u16string& name, const StampJob& job, DWORD page,
                      std::u16string* text, std::u16string* suffix);
// Whether the item list holds the page-number keyword.
bool StampHasPageNumber(const WatermarkTokens& tokens, const std::u16string& items);

}  // namespace tovproc
