#include "eventdlg/page_numbers.h"

#include <algorithm>

#include "dialog_bytes.h"
#include "win32/strings.h"
#include "win32/user.h"

namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsSeparator(char16_t c) { return c == u'-' || c == u','; }

int32_t ReadNumber(const std::u16string& text, size_t at) {
  if (at >= text.size()) return 0;
  return int32_t(wcstol(text.c_str() + at, nullptr, 10));
}

constexpr char16_t kSavedEditProcedure[] = u"TovPageNumberEditProcedure";

}  // namespace

int CPageNumberRange::Overlaps(const CPageNumberRange& other) const {
  return std::max(from_, other.from_) <= std::min(to_, other.to_) ? 1 : 0;
}

void CPageNumbersInfo::AddRange(size_t& used, int32_t from, int32_t to) {
  // Written high to low, a range still names the pages between its ends.
  if (from > to) std::swap(from, to);
  if (used < ranges_.size())
    ranges_[used]->Set(from, to);
  else
    ranges_.push_back(std::make_unique<CPageNumberRange>(from, to));
  ++used;
}

void CPageNumbersInfo::AddPage(size_t& used, int32_t page) {
  if (used < pages_.size())
    *pages_[used] = page;
  else
    pages_.push_back(std::make_unique<int32_t>(page));
  ++used;
}

void CPageNumbersInfo::Parse(const char16_t* text, int length) {
  for (auto& range : ranges_) range->Set(-1, -1);
  for (auto& page : pages_) *page = -1;
  if (!text || length <= 0) return;
  std::u16string s(text, size_t(std::min(length, kPageNumberParseChars)));
  if (const size_t nul = s.find(u'\0'); nul != std::u16string::npos) s.resize(nul);

  size_t rangesUsed = 0, pagesUsed = 0;
  // Ranges: each '-' with the number after the last ',' before it, and the
  // number up to the next ','.
  size_t pos = 0;
  while (pos < s.size()) {
    const size_t dash = s.find(u'-', pos);
    if (dash == std::u16string::npos) break;
    size_t start = pos;
    const size_t comma = s.rfind(u',', dash);
    if (comma != std::u16string::npos && comma >= pos) start = comma + 1;
    const int32_t from = ReadNumber(s, start);
    const size_t next = s.find(u',', dash + 1);
    const size_t end = next == std::u16string::npos ? s.size() : next;
    const int32_t to = end == dash + 1 ? from : ReadNumber(s, dash + 1);
    AddRange(rangesUsed, from, to);
    pos = next == std::u16string::npos ? dash + 1 : next + 1;
  }
  // Single pages: the parts between commas that hold no '-'.
  const std::u16string parts = s + u",";
  size_t begin = 0;
  for (size_t comma = parts.find(u','); comma != std::u16string::npos; comma = parts.find(u',', begin)) {
    const std::u16string part = parts.substr(begin, comma - begin);
    if (!part.empty() && part.find(u'-') == std::u16string::npos) AddPage(pagesUsed, ReadNumber(part, 0));
    begin = comma + 1;
  }
  if (rangesUsed == 0 && pagesUsed == 0) AddPage(pagesUsed, ReadNumber(s, 0));
}

bool CPageNumbersInfo::Intersects(const CPageNumbersInfo& other) const {
  for (const auto& theirs : other.pages_) {
    if (*theirs == -1) continue;
    for (const auto& mine : pages_)
      if (*mine != -1 && *mine == *theirs) return true;
    for (const auto& range : ranges_)
      if (range->IsUsed() && range->from() <= *theirs && *theirs <= range->to()) return true;
  }
  for (const auto& theirs : other.ranges_) {
    if (!theirs->IsUsed()) continue;
    for (const auto& range : ranges_)
      if (range->IsUsed() && range->Overlaps(*theirs)) return true;
  }
  return false;
}

std::vector<CPageNumberRange> CPageNumbersInfo::Ranges() const {
  std::vector<CPageNumberRange> out;
  for (const auto& range : ranges_)
    if (range->IsUsed()) out.push_back(*range);
  return out;
}

std::vector<int32_t> CPageNumbersInfo::Pages() const {
  std::vector<int32_t> out;
  for (const auto& page : pages_)
    if (*page != -1) out.push_back(*page);
  return out;
}

// ---- the page-number fields ----

bool AcceptPageNumberChar(const std::u16string& text, int caret, char16_t character) {
  if (character == 8) return true;
  const bool digit = IsDigit(character);
  if (!digit && !IsSeparator(character)) return false;
  const int length = int(text.size());
  if (length >= kPageNumberTextChars) return false;
  if (length == kPageNumberTextChars - 1 && !digit) return false;
  if (digit) return true;
  if (caret < 0 || caret > length) caret = length;
  if (caret == 0) return false;
  if (!IsDigit(text[size_t(caret - 1)])) return false;
  if (length - caret >= 2 && !IsDigit(text[size_t(caret)])) return false;
  return true;
}

std::u16string CleanPageNumberText(const std::u16string& text) {
  std::u16string s = text.substr(0, kPageNumberTextChars);
  for (size_t i = 0; i < s.size(); ++i) {
    const bool digit = IsDigit(s[i]);
    const bool separatorAfterDigit = IsSeparator(s[i]) && i > 0 && IsDigit(s[i - 1]);
    if (!digit && !separatorAfterDigit) {
      s.resize(i);
      break;
    }
  }
  if (s.size() == size_t(kPageNumberTextChars) && IsSeparator(s.back())) s.pop_back();
  return s;
}

std::u16string TrimPageNumberSeparator(const std::u16string& text) {
  if (!text.empty() && IsSeparator(text.back())) return text.substr(0, text.size() - 1);
  return text;
}

namespace {

using eventdlg::detail::WindowText;

LRESULT CallSaved(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto saved = reinterpret_cast<WNDPROC>(GetPropW(window, kSavedEditProcedure));
  return saved ? CallWindowProcW(saved, window, message, wParam, lParam) : 0;
}

}  // namespace

LRESULT CALLBACK PageNumberEditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CHAR && wParam != 22) {
    DWORD start = 0, end = 0;
    const LRESULT answer =
        CallSaved(window, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    const int caret = answer == -1 ? -1 : int(start);
    if (!AcceptPageNumberChar(WindowText(window), caret, char16_t(wParam))) return 0;
  }
  if (message == WM_PASTE) {
    const LRESULT result = CallSaved(window, message, wParam, lParam);
    const std::u16string text = WindowText(window);
    const std::u16string clean = CleanPageNumberText(text);
    if (clean != text) SetWindowTextW(window, clean.c_str());
    return result;
  }
  if (message == WM_NCDESTROY) {
    auto saved = reinterpret_cast<WNDPROC>(GetPropW(window, kSavedEditProcedure));
    RemovePropW(window, kSavedEditProcedure);
    if (saved) {
      SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(saved));
      return CallWindowProcW(saved, window, message, wParam, lParam);
    }
    return 0;
  }
  return CallSaved(window, message, wParam, lParam);
}

void SubclassPageNumberEdit(HWND edit) {
  if (!edit || GetPropW(edit, kSavedEditProcedure)) return;
  auto current = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(edit, GWLP_WNDPROC));
  SetPropW(edit, kSavedEditProcedure, reinterpret_cast<HANDLE>(current));
  SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PageNumberEditProc));
}

void OnPageNumberEditKillFocus(HWND edit) {
  const std::u16string text = WindowText(edit);
  const std::u16string trimmed = TrimPageNumberSeparator(text);
  if (trimmed != text) SetWindowTextW(edit, trimmed.c_str());
}
