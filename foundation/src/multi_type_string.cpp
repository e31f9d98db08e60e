#include "foundation/multi_type_string.h"

#include <cctype>
#include <cstring>
#include <new>

#include "foundation/byte_codec.h"
#include "win32/strings.h"

namespace {

// Conversion buffers above this size are refused, as the C run-time heap
// would refuse them.
constexpr size_t kMaxConversionBytes = 0x7FFDEF00;

template <class S, class C>
int FindIn(const S& s, const C* text, int start) {
  if (text == nullptr) return -1;
  size_t at = s.find(text, static_cast<size_t>(start));
  return at == S::npos ? -1 : static_cast<int>(at);
}

template <class S, class C>
int ReverseFindIn(const S& s, const C* text, int start) {
  if (text == nullptr) return -1;
  size_t at = s.rfind(text, static_cast<size_t>(start));
  return at == S::npos ? -1 : static_cast<int>(at);
}

template <class S, class C>
int FindFirstOfIn(const S& s, const C* chars, int start) {
  if (chars == nullptr) return -1;
  size_t at = s.find_first_of(chars, static_cast<size_t>(start));
  return at == S::npos ? -1 : static_cast<int>(at);
}

template <class S, class C>
int FindLastOfIn(const S& s, const C* chars, int start) {
  if (chars == nullptr) return -1;
  size_t at = s.find_last_of(chars, static_cast<size_t>(start));
  return at == S::npos ? -1 : static_cast<int>(at);
}

// Overlapping occurrences count; an empty text is found at every position.
template <class S, class C>
int CountIn(const S& s, const C* text) {
  int count = 0;
  size_t at = s.find(text, 0);
  while (at != S::npos) {
    ++count;
    if (at >= s.size()) break;
    at = s.find(text, at + 1);
  }
  return count;
}

template <class S>
int Sign(const S& a, const S& b) {
  return a.compare(b) > 0 ? 1 : -1;
}

int SignOf(int v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

}  // namespace

MultiTypeString::MultiTypeString() : origin_(kOriginDefault), current_(kBoth) {}

MultiTypeString::MultiTypeString(const char* text) : origin_(kOriginNarrow), current_(kNarrow) {
  if (text == nullptr)
    current_ = kBoth;
  else
    narrow_ = text;
}

MultiTypeString::MultiTypeString(const char16_t* text) : origin_(kOriginWide), current_(kWide) {
  if (text == nullptr)
    current_ = kBoth;
  else
    wide_ = text;
}

MultiTypeString::MultiTypeString(const std::u16string& text)
    : wide_(text), origin_(kOriginWide), current_(kWide) {}

MultiTypeString::MultiTypeString(const MultiTypeString& other)
    : narrow_(other.narrow_), wide_(other.wide_), origin_(other.origin_), current_(other.current_) {}

MultiTypeString& MultiTypeString::operator=(const MultiTypeString& other) {
  if (this != &other) {
    narrow_ = other.narrow_;
    wide_ = other.wide_;
    origin_ = other.origin_;
    current_ = other.current_;
  }
  return *this;
}

MultiTypeString& MultiTypeString::operator=(const char16_t* text) {
  if (text == nullptr)
    wide_.clear();
  else
    wide_ = text;
  origin_ = kOriginWide;
  current_ = kWide;
  return *this;
}

MultiTypeString& MultiTypeString::operator=(const char* text) {
  if (text == nullptr)
    narrow_.clear();
  else
    narrow_ = text;
  origin_ = kOriginNarrow;
  current_ = kNarrow;
  return *this;
}

MultiTypeString::~MultiTypeString() = default;

bool MultiTypeString::IsEmpty() { return current_ == kNarrow ? narrow_.empty() : wide_.empty(); }

bool MultiTypeString::Equals(MultiTypeString& other) {
  if (current_ == other.current_) return current_ == kWide ? wide_ == other.wide_ : narrow_ == other.narrow_;
  if (other.current_ == kNarrow) {
    if (current_ == kWide) Synchronize();
    return narrow_ == other.narrow_;
  }
  if (other.current_ == kWide) {
    if (current_ == kNarrow) Synchronize();
    return wide_ == other.wide_;
  }
  // The other holds both forms.
  return current_ == kWide ? wide_ == other.wide_ : narrow_ == other.narrow_;
}

int MultiTypeString::Compare(MultiTypeString& other, bool ignoreCase) {
  if (Equals(other)) return 0;
  bool useWide = other.current_ == kWide || (other.current_ == kBoth && current_ == kWide);
  if (useWide) {
    if (ignoreCase) return SignOf(_wcsicmp(wide_.c_str(), other.wide_.c_str()));
    return Sign(wide_, other.wide_);
  }
  if (ignoreCase) return SignOf(_stricmp(narrow_.c_str(), other.narrow_.c_str()));
  return Sign(narrow_, other.narrow_);
}

int MultiTypeString::GetLength() {
  return static_cast<int>(current_ == kWide ? wide_.size() : narrow_.size());
}

int MultiTypeString::Find(MultiTypeString& other, int start) {
  return other.current_ == kWide ? Find(other.wide_.c_str(), start) : Find(other.narrow_.c_str(), start);
}
int MultiTypeString::Find(const char* text, int start) {
  EnsureForm(kNarrow);
  return FindIn(narrow_, text, start);
}
int MultiTypeString::Find(const char16_t* text, int start) {
  EnsureForm(kWide);
  return FindIn(wide_, text, start);
}

int MultiTypeString::ReverseFind(MultiTypeString& other, int start) {
  return other.current_ == kWide ? ReverseFind(other.wide_.c_str(), start)
                                 : ReverseFind(other.narrow_.c_str(), start);
}
int MultiTypeString::ReverseFind(const char* text, int start) {
  EnsureForm(kNarrow);
  return ReverseFindIn(narrow_, text, start);
}
int MultiTypeString::ReverseFind(const char16_t* text, int start) {
  EnsureForm(kWide);
  return ReverseFindIn(wide_, text, start);
}

int MultiTypeString::FindFirstOf(MultiTypeString& other, int start) {
  return other.current_ == kWide ? FindFirstOf(other.wide_.c_str(), start)
                                 : FindFirstOf(other.narrow_.c_str(), start);
}
int MultiTypeString::FindFirstOf(const char* chars, int start) {
  EnsureForm(kNarrow);
  return FindFirstOfIn(narrow_, chars, start);
}
int MultiTypeString::FindFirstOf(const char16_t* chars, int start) {
  EnsureForm(kWide);
  return FindFirstOfIn(wide_, chars, start);
}

int MultiTypeString::FindLastOf(MultiTypeString& other, int start) {
  return other.current_ == kWide ? FindLastOf(other.wide_.c_str(), start)
                                 : FindLastOf(other.narrow_.c_str(), start);
}
int MultiTypeString::FindLastOf(const char* chars, int start) {
  EnsureForm(kNarrow);
  return FindLastOfIn(narrow_, chars, start);
}
int MultiTypeString::FindLastOf(const char16_t* chars, int start) {
  EnsureForm(kWide);
  return FindLastOfIn(wide_, chars, start);
}

int MultiTypeString::CountOccurrences(MultiTypeString& other) {
  if (IsEmpty() || other.IsEmpty()) return 0;
  return other.current_ == kWide ? CountOccurrences(other.wide_.c_str())
                                 : CountOccurrences(other.narrow_.c_str());
}
int MultiTypeString::CountOccurrences(const char* text) {
  if (IsEmpty() || text == nullptr) return 0;
  EnsureForm(kNarrow);
  return CountIn(narrow_, text);
}
int MultiTypeString::CountOccurrences(const char16_t* text) {
  if (IsEmpty() || text == nullptr) return 0;
  EnsureForm(kWide);
  return CountIn(wide_, text);
}

bool MultiTypeString::Synchronize() {
  if (current_ == kBoth) return true;
  bool ok = current_ == kNarrow ? UpdateWideFromNarrow() : UpdateNarrowFromWide();
  if (ok) current_ = kBoth;
  return ok;
}

bool MultiTypeString::UpdateNarrowFromWide() {
  if (wide_.empty()) {
    narrow_.clear();
    return true;
  }
  size_t bytes = 2 * (wide_.size() + 1);
  if (bytes > kMaxConversionBytes) return false;
  char* buffer = new (std::nothrow) char[bytes]();
  if (buffer == nullptr) return false;
  int n = WideCharToMultiByte(CP_ACP, 0, wide_.c_str(), static_cast<int>(wide_.size() + 1), buffer,
                              static_cast<int>(bytes), nullptr, nullptr);
  if (n > 0) narrow_.assign(buffer, strnlen(buffer, bytes));
  delete[] buffer;
  return n > 0;
}

bool MultiTypeString::UpdateWideFromNarrow() {
  if (narrow_.empty()) {
    wide_.clear();
    return true;
  }
  size_t units = narrow_.size() + 1;
  if (units * sizeof(char16_t) > kMaxConversionBytes) return false;
  char16_t* buffer = new (std::nothrow) char16_t[units]();
  if (buffer == nullptr) return false;
  int n = MultiByteToWideChar(CP_ACP, 0, narrow_.c_str(), static_cast<int>(units), buffer,
                              static_cast<int>(units));
  if (n > 0) {
    size_t len = 0;
    while (len < units && buffer[len] != 0) ++len;
    wide_.assign(buffer, len);
  }
  delete[] buffer;
  return n > 0;
}

void MultiTypeString::EnsureForm(int form) {
  if (current_ == kBoth || current_ == form) return;
  Synchronize();
}

bool MultiTypeString::Append(MultiTypeString& other) {
  if (other.current_ == kWide) {
    EnsureForm(kWide);
    wide_ += other.wide_;
    current_ = kWide;
  } else {
    EnsureForm(kNarrow);
    narrow_ += other.narrow_;
    current_ = kNarrow;
  }
  return true;
}

bool MultiTypeString::Append(const char16_t* text) {
  if (text == nullptr) return false;
  EnsureForm(kWide);
  wide_ += text;
  current_ = kWide;
  return true;
}

MultiTypeString& MultiTypeString::operator+=(MultiTypeString& other) {
  if (other.current_ == kNarrow) {
    EnsureForm(kNarrow);
    narrow_ += other.narrow_;
    current_ = kNarrow;
  } else {
    EnsureForm(kWide);
    wide_ += other.wide_;
    current_ = kWide;
  }
  return *this;
}

MultiTypeString& MultiTypeString::operator+=(const char16_t* text) {
  if (text != nullptr) Append(text);
  return *this;
}

MultiTypeString MultiTypeString::operator+(MultiTypeString& other) const {
  MultiTypeString copy(*this);
  copy += other;
  return copy;
}

MultiTypeString MultiTypeString::operator+(const char* text) const {
  MultiTypeString copy(*this);
  if (text != nullptr) {
    copy.EnsureForm(kNarrow);
    copy.narrow_ += text;
    copy.current_ = kNarrow;
  }
  return copy;
}

MultiTypeString MultiTypeString::operator+(const char16_t* text) const {
  MultiTypeString copy(*this);
  copy += text;
  return copy;
}

MultiTypeString operator+(const char* left, MultiTypeString& right) {
  MultiTypeString result(left);
  result += right;
  return result;
}

void MultiTypeString::Insert(int position, const char* text) {
  if (text == nullptr) return;
  EnsureForm(kNarrow);
  int length = static_cast<int>(narrow_.size());
  if (position == -1 || position == length)
    narrow_ += text;
  else if (position < 0 || position > length)
    return;
  else
    narrow_.insert(static_cast<size_t>(position), text);
  current_ = kNarrow;
}

void MultiTypeString::Insert(int position, const char16_t* text) {
  if (text == nullptr) return;
  EnsureForm(kWide);
  int length = static_cast<int>(wide_.size());
  if (position == -1 || position == length)
    wide_ += text;
  else if (position < 0 || position > length)
    return;
  else
    wide_.insert(static_cast<size_t>(position), text);
  current_ = kWide;
}

bool MultiTypeString::Clear() {
  bool held = !narrow_.empty() || !wide_.empty();
  narrow_.clear();
  wide_.clear();
  current_ = kBoth;
  return held;
}

bool MultiTypeString::Erase(int position, int count) {
  int length = GetLength();
  if (IsEmpty() || position < 0 || position >= length) return false;
  if (count != -1 && (count < 0 || position + count > length)) return false;
  size_t n = count == -1 ? std::string::npos : static_cast<size_t>(count);
  if (current_ == kWide) {
    wide_.erase(static_cast<size_t>(position), n);
  } else {
    narrow_.erase(static_cast<size_t>(position), n);
    current_ = kNarrow;
  }
  return true;
}

bool MultiTypeString::Remove(MultiTypeString& other) {
  if (IsEmpty()) return false;
  EnsureForm(other.current_);
  return other.current_ == kWide ? Remove(other.wide_.c_str()) : Remove(other.narrow_.c_str());
}

bool MultiTypeString::Remove(const char* text) {
  if (IsEmpty() || text == nullptr) return false;
  int at = Find(text, 0);
  if (at < 0) return false;
  narrow_.erase(static_cast<size_t>(at), strlen(text));
  current_ = kNarrow;
  return true;
}

bool MultiTypeString::Remove(const char16_t* text) {
  if (IsEmpty() || text == nullptr) return false;
  int at = Find(text, 0);
  if (at < 0) return false;
  wide_.erase(static_cast<size_t>(at), std::char_traits<char16_t>::length(text));
  current_ = kWide;
  return true;
}

MultiTypeString MultiTypeString::Substring(int position, int count) {
  if (IsEmpty() || position < 0 || position >= GetLength() || count == 0) return MultiTypeString();
  size_t n = count < 0 ? std::string::npos : static_cast<size_t>(count);
  if (current_ == kWide) return MultiTypeString(wide_.substr(static_cast<size_t>(position), n));
  std::string part = narrow_.substr(static_cast<size_t>(position), n);
  return MultiTypeString(part.c_str());
}

void MultiTypeString::MakeLower() {
  if (IsEmpty()) return;
  if (current_ == kWide) {
    _wcslwr_s(wide_.data(), wide_.size() + 1);
  } else {
    _strlwr_s(narrow_.data(), narrow_.size() + 1);
    current_ = kNarrow;
  }
}

bool MultiTypeString::Tokenize(MultiTypeString& delimiters, std::vector<MultiTypeString>& tokens) {
  if (delimiters.IsEmpty()) {
    tokens.push_back(*this);
    return true;
  }
  if (IsEmpty()) return false;
  MultiTypeString rest(*this);
  while (!rest.IsEmpty()) {
    int at = rest.FindFirstOf(delimiters, 0);
    if (at < 0) {
      tokens.push_back(rest);
      break;
    }
    tokens.push_back(rest.Substring(0, at));
    rest.Erase(0, at + 1);
  }
  return true;
}

const char16_t* MultiTypeString::GetWide() {
  EnsureForm(kWide);
  return wide_.c_str();
}

const char16_t* MultiTypeString::GetWideConst() { return GetWide(); }

const char* MultiTypeString::GetNarrow() {
  EnsureForm(kNarrow);
  return narrow_.c_str();
}

bool MultiByteToWideString(const std::string& text, std::u16string& out, UINT codePage) {
  int needed = MultiByteToWideChar(codePage, 0, text.c_str(), -1, nullptr, 0);
  if (needed <= 0) return false;
  char16_t* buffer = new (std::nothrow) char16_t[static_cast<size_t>(needed) + 1]();
  if (buffer == nullptr) return false;
  int n = MultiByteToWideChar(codePage, 0, text.c_str(), -1, buffer, needed);
  if (n > 0) out = buffer;
  delete[] buffer;
  return n > 0;
}

bool WideToAnsiString(const std::u16string& text, std::string& out) {
  int needed = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return false;
  size_t bytes = 2 * static_cast<size_t>(needed) + 2;
  char* buffer = new (std::nothrow) char[bytes]();
  if (buffer == nullptr) return false;
  int n = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, buffer, static_cast<int>(bytes), nullptr, nullptr);
  if (n > 0) out = buffer;
  delete[] buffer;
  return n > 0;
}

bool WideToUtf8String(const std::u16string& text, std::string& out) {
  size_t bytes = 3 * text.size() + 3;
  char* buffer = new (std::nothrow) char[bytes]();
  if (buffer == nullptr) return false;
  int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, buffer, static_cast<int>(bytes), nullptr, nullptr);
  if (n > 0) out = buffer;
  delete[] buffer;
  return n > 0;
}

namespace {
bool IsBlank(char16_t c) { return c < 256 && std::isspace(static_cast<unsigned char>(c)) != 0; }
}  // namespace

void TrimWhitespace(std::u16string& text, bool leading, bool trailing) {
  if (text.empty() || (!leading && !trailing)) return;
  size_t last = text.size() - 1;
  size_t begin = 0;
  size_t end = last;
  if (leading)
    while (begin < last && IsBlank(text[begin])) ++begin;
  if (trailing)
    while (end > begin && IsBlank(text[end])) --end;
  if (begin == end && IsBlank(text[begin]))
    text.clear();
  else if (begin > 0 || end < last)
    text = text.substr(begin, end - begin + 1);
}

BYTE* LoadFileVersionInfo(const char16_t* path, VS_FIXEDFILEINFO** fixed) {
  if (fixed != nullptr) *fixed = nullptr;
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeW(path, &handle);
  if (size == 0) return nullptr;
  BYTE* block = new (std::nothrow) BYTE[size];
  if (block == nullptr) return nullptr;
  // The root entry: length, value length, type, then its key.
  if (!GetFileVersionInfoW(path, 0, size, block) || size < 8 || WordAt(block + 2) == 0) {
    delete[] block;
    return nullptr;
  }
  size_t at = 6;
  while (at + 1 < size && (block[at] | block[at + 1]) != 0) at += 2;
  for (; at + 4 <= size; ++at) {
    DWORD v = DwordAt(block + at);
    if (v == 0xFEEF04BDu) {
      if (fixed != nullptr) *fixed = reinterpret_cast<VS_FIXEDFILEINFO*>(block + at);
      return block;
    }
  }
  delete[] block;
  return nullptr;
}
