#include "render/job/job_end_strings.h"

#include <cctype>
#include <cstring>
#include <new>
#include <vector>

#include "win32/strings.h"

namespace {

std::string UpperNarrow(const std::string& s) {
  std::string out = s;
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}
std::u16string UpperWide(const std::u16string& s) {
  std::u16string out = s;
  for (char16_t& c : out) c = towupper(c);
  return out;
}

template <typename S>
int32_t FindIn(const S& hay, const S& needle, int32_t start) {
  if (start < 0) start = 0;
  size_t p = hay.find(needle, static_cast<size_t>(start));
  return p == S::npos ? -1 : static_cast<int32_t>(p);
}
template <typename S>
int32_t ReverseFindIn(const S& hay, const S& needle, int32_t start) {
  if (start < 0) return -1;
  size_t p = hay.rfind(needle, static_cast<size_t>(start));
  return p == S::npos ? -1 : static_cast<int32_t>(p);
}
int32_t Agree(int32_t a, int32_t b) { return a == b ? a : -1; }

}  // namespace

// ---- conversions ----

std::string CVorlaString::Narrow(const std::u16string& wide) {
  if (wide.empty()) return {};
  std::vector<char> buffer;
  try {
    buffer.assign(2 * wide.size() + 1, '\0');
  } catch (const std::bad_alloc&) {
    throw CVorlaException(14);
  }
  int n = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), static_cast<int>(wide.size()), buffer.data(),
                              static_cast<int>(buffer.size() - 1), nullptr, nullptr);
  if (n <= 0) throw CVorlaException(static_cast<int32_t>(GetLastError()));
  return std::string(buffer.data(), n);
}

std::u16string CVorlaString::Widen(const std::string& narrow) {
  if (narrow.empty()) return {};
  int n = MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, narrow.c_str(), static_cast<int>(narrow.size()) + 1, nullptr, 0);
  if (n <= 0) throw CVorlaException(static_cast<int32_t>(GetLastError()));
  if (static_cast<size_t>(n) != narrow.size() + 1) throw CVorlaException(13);
  std::u16string out;
  try {
    out.assign(n, u'\0');
  } catch (const std::bad_alloc&) {
    throw CVorlaException(14);
  }
  if (MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, narrow.c_str(), static_cast<int>(narrow.size()) + 1, out.data(),
                          n) <= 0)
    throw CVorlaException(static_cast<int32_t>(GetLastError()));
  out.resize(n - 1);
  return out;
}

// ---- CVorlaString ----

CVorlaString::CVorlaString(const char* narrow) : narrow_(narrow ? narrow : ""), wide_(Widen(narrow_)) {}
CVorlaString::CVorlaString(const char16_t* wide) : wide_(wide ? wide : u"") { narrow_ = Narrow(wide_); }
CVorlaString::CVorlaString(const std::u16string& wide) : wide_(wide) { narrow_ = Narrow(wide_); }

CVorlaString& CVorlaString::operator=(const char* narrow) {
  std::string n = narrow ? narrow : "";
  std::u16string w = Widen(n);
  narrow_ = std::move(n);
  wide_ = std::move(w);
  return *this;
}
CVorlaString& CVorlaString::operator=(const char16_t* wide) {
  std::u16string w = wide ? wide : u"";
  std::string n = Narrow(w);
  narrow_ = std::move(n);
  wide_ = std::move(w);
  return *this;
}
CVorlaString& CVorlaString::operator+=(const CVorlaString& other) {
  try {
    narrow_ += other.narrow_;
    wide_ += other.wide_;
  } catch (const std::exception&) {
    throw CVorlaException(13);
  }
  return *this;
}
CVorlaString& CVorlaString::operator+=(const char16_t* wide) { return *this += CVorlaString(wide); }
CVorlaString& CVorlaString::AppendBackslash() { return *this += CVorlaString(u"\\"); }
CVorlaString CVorlaString::operator+(const CVorlaString& other) const {
  CVorlaString out(*this);
  out += other;
  return out;
}
CVorlaString CVorlaString::operator+(const char16_t* wide) const { return *this + CVorlaString(wide); }

bool CVorlaString::Equals(const CVorlaString& o) const { return narrow_ == o.narrow_ && wide_ == o.wide_; }
bool CVorlaString::IsLess(const CVorlaString& o) const { return narrow_ < o.narrow_ && wide_ < o.wide_; }
bool CVorlaString::IsGreater(const CVorlaString& o) const { return o.narrow_ < narrow_ && o.wide_ < wide_; }
int32_t CVorlaString::GetLength() const {
  return narrow_.size() == wide_.size() ? static_cast<int32_t>(wide_.size()) : -1;
}
int32_t CVorlaString::Find(const char16_t* t, int32_t start) const {
  return t ? FindIn(wide_, std::u16string(t), start) : -1;
}
int32_t CVorlaString::Find(const char* t, int32_t start) const {
  return t ? FindIn(narrow_, std::string(t), start) : -1;
}
int32_t CVorlaString::Find(const CVorlaString& t, int32_t start) const {
  return Agree(FindIn(narrow_, t.narrow_, start), FindIn(wide_, t.wide_, start));
}
int32_t CVorlaString::ReverseFind(const char16_t* t, int32_t start) const {
  return t ? ReverseFindIn(wide_, std::u16string(t), start) : -1;
}
int32_t CVorlaString::ReverseFind(const char* t, int32_t start) const {
  return t ? ReverseFindIn(narrow_, std::string(t), start) : -1;
}
int32_t CVorlaString::ReverseFind(const CVorlaString& t, int32_t start) const {
  return Agree(ReverseFindIn(narrow_, t.narrow_, start), ReverseFindIn(wide_, t.wide_, start));
}

// ---- CVorlaCiString ----

bool CVorlaCiString::Equals(const CVorlaString& o) const {
  return UpperNarrow(narrow_) == UpperNarrow(o.narrow()) && UpperWide(wide_) == UpperWide(o.wide());
}
bool CVorlaCiString::IsLess(const CVorlaString& o) const {
  return UpperNarrow(narrow_) < UpperNarrow(o.narrow()) && UpperWide(wide_) < UpperWide(o.wide());
}
bool CVorlaCiString::IsGreater(const CVorlaString& o) const {
  return UpperNarrow(o.narrow()) < UpperNarrow(narrow_) && UpperWide(o.wide()) < UpperWide(wide_);
}
int32_t CVorlaCiString::Find(const char16_t* t, int32_t start) const {
  return t ? FindIn(UpperWide(wide_), UpperWide(t), start) : -1;
}
int32_t CVorlaCiString::Find(const char* t, int32_t start) const {
  return t ? FindIn(UpperNarrow(narrow_), UpperNarrow(t), start) : -1;
}
int32_t CVorlaCiString::Find(const CVorlaString& t, int32_t start) const {
  return Agree(FindIn(UpperNarrow(narrow_), UpperNarrow(t.narrow()), start),
               FindIn(UpperWide(wide_), UpperWide(t.wide()), start));
}
int32_t CVorlaCiString::ReverseFind(const char16_t* t, int32_t start) const {
  return t ? ReverseFindIn(UpperWide(wide_), UpperWide(t), start) : -1;
}
int32_t CVorlaCiString::ReverseFind(const char* t, int32_t start) const {
  return t ? ReverseFindIn(UpperNarrow(narrow_), UpperNarrow(t), start) : -1;
}
int32_t CVorlaCiString::ReverseFind(const CVorlaString& t, int32_t start) const {
  return Agree(ReverseFindIn(UpperNarrow(narrow_), UpperNarrow(t.narrow()), start),
               ReverseFindIn(UpperWide(wide_), UpperWide(t.wide()), start));
}

// ---- CVorlaDebugInfo and CVorlaException ----

CVorlaDebugInfo::CVorlaDebugInfo() = default;
CVorlaDebugInfo::CVorlaDebugInfo(const CVorlaDebugInfo& o) : line_(o.line_) {
  std::memcpy(function_, o.function_, sizeof(function_));
  std::memcpy(filePath_, o.filePath_, sizeof(filePath_));
  ComputeFileName();
}
CVorlaDebugInfo& CVorlaDebugInfo::operator=(const CVorlaDebugInfo& o) {
  if (this != &o) {
    std::memcpy(function_, o.function_, sizeof(function_));
    std::memcpy(filePath_, o.filePath_, sizeof(filePath_));
    line_ = o.line_;
    ComputeFileName();
  }
  return *this;
}
void CVorlaDebugInfo::SetFunction(const char* text) {
  if (!text) return;
  std::strncpy(function_, text, sizeof(function_) - 1);
  function_[sizeof(function_) - 1] = '\0';
}
void CVorlaDebugInfo::SetFilePath(const char* text) {
  if (!text) return;
  std::strncpy(filePath_, text, sizeof(filePath_) - 1);
  filePath_[sizeof(filePath_) - 1] = '\0';
  ComputeFileName();
}
void CVorlaDebugInfo::ComputeFileName() {
  const char* slash = std::strrchr(filePath_, '\\');
  fileNameOffset_ = (slash && slash[1] != '\0') ? static_cast<size_t>(slash + 1 - filePath_) : 0;
}

CVorlaException::CVorlaException(int32_t code) : code_(code) {
  SetFunction("NULL");
  SetFilePath("NULL");
  SetLine(0);
}
