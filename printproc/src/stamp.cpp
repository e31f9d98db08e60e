/*
 * Turns the text of a stamp into what a given page shows, replacing bracketed keywords with values
 * of the job. ComposeStampItems splits and expands a whole string, ExpandStampToken takes a single
 * bare name, and StampHasPageNumber only looks for the page number keyword. WatermarkTokens
 * decides which name means what.
 */
#include "printproc/stamp.h"

#include <vector>

namespace tovproc {

namespace {

// Digits are put in front, lowest first; testing after the loop body makes zero come out as one
// digit.
std::u16string Number(DWORD v) {
  std::u16string s;
  do s.insert(s.begin(), char16_t(u'0' + v % 10)), v /= 10;
  while (v);
  return s;
}

std::u16string DateTime(const WatermarkTokens& tokens, const StampJob& job) {
  char16_t buffer[256] = {};
  const SYSTEMTIME& t = job.submitted;
  tokens.FormatDateTime(t.wYear, t.wMonth, t.wDayOfWeek, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds,
                        job.dateOrder, job.hour24 ? 1 : 0, buffer, 256);
  return buffer;
}

// Two opening brackets mark plain text, which keeps both of them.
bool IsKeyword(const std::u16string& item) { return item.size() >= 1 && item[0] == u'[' && item.rfind(u"[[", 0) != 0; }

}  // namespace

// Each text or expansion is followed by a space, the last one too. A bracketed item that matches
// no keyword vanishes along with its space.
std::u16string ComposeStampItems(const WatermarkTokens& tokens, const std::u16string& items, const StampJob& job,
                                 DWORD page) {
  std::vector<std::u16string> list;
  SplitTextTokens(list, items);
  std::u16string out;
  for (const std::u16string& item : list) {
    if (!IsKeyword(item)) {
      out += item + u" ";
      continue;
    }
    // The user token is written with its brackets; the others are named
    // inside them.
    const std::u16string inner = item.size() >= 2 && item.back() == u']' ? item.substr(1, item.size() - 2) : u"";
    std::u16string expansion;
    bool known = true;
    if (tokens.IsUserNameToken(item.c_str())) expansion = job.user;
    else if (tokens.IsDateTimeToken(inner.c_str())) expansion = DateTime(tokens, job);
    else if (tokens.IsDocumentNameToken(inner.c_str())) expansion = job.document;
    else if (tokens.IsPageNumberToken(inner.c_str())) expansion = Number(page);
    else if (tokens.IsComputerNameToken(inner.c_str())) expansion = job.computer;
    else known = false;
    if (known) out += expansion + u" ";
  }
  if (out.size() > 255) out.resize(255);
  return out;
}

// An unknown name returns false with text untouched and suffix cleared. Only a date on a 12-hour
// clock gets a suffix: hours 0 to 11 take token 7529, later ones 7530.
bool ExpandStampToken(const WatermarkTokens& tokens, const std::u16string& name, const StampJob& job, DWORD page,
                      std::u16string* text, std::u16string* suffix) {
  suffix->clear();
  if (tokens.IsDateTimeToken(name.c_str())) {
    *text = DateTime(tokens, job);
    if (!job.hour24) *suffix = job.submitted.wHour < 12 ? tokens.Token(7529, u"AM") : tokens.Token(7530, u"PM");
  } else if (tokens.IsDocumentNameToken(name.c_str())) {
    *text = job.document;
  } else if (tokens.IsPageNumberToken(name.c_str())) {
    *text = Number(page);
  } else if (tokens.IsComputerNameToken(name.c_str())) {
    *text = job.computer;
  } else {
    return false;
  }
  if (text->size() > 255) text->resize(255);
  return true;
}

bool StampHasPageNumber(const WatermarkTokens& tokens, const std::u16string& items) {
  std::vector<std::u16string> list;
  SplitTextTokens(list, items);
  // Items under two units are skipped, which keeps size() - 2 from wrapping.
  for (const std::u16string& item : list)
    if (item.size() >= 2 && item[0] == u'[' &&
        tokens.IsPageNumberToken(item.substr(1, item.size() - 2).c_str()))
      return true;
  return false;
}

}  // namespace tovproc
