// A text held in two forms, narrow (ANSI code page) and wide (UTF-16), that
// converts lazily: reading one form makes it current, converting from the
// other when needed; changing the text leaves only the changed form current.
#pragma once
#include <string>
#include <vector>

#include "win32/base.h"
#include "win32/modules.h"

class MultiTypeString {
 public:
  // Values of origin().
  enum { kOriginNarrow = 0, kOriginWide = 1, kOriginDefault = 2 };
  // Values of current().
  enum { kNarrow = 1, kWide = 2, kBoth = 3 };

  MultiTypeString();
  MultiTypeString(const char* text);
  MultiTypeString(const char16_t* text);
  MultiTypeString(const std::u16string& text);
  MultiTypeString(const MultiTypeString& other);
  MultiTypeString& operator=(const MultiTypeString& other);
  MultiTypeString& operator=(const char16_t* text);
  MultiTypeString& operator=(const char* text);
  virtual ~MultiTypeString();

  virtual bool IsEmpty();
  virtual bool Equals(MultiTypeString& other);
  virtual int Compare(MultiTypeString& other, bool ignoreCase);
  virtual int GetLength();
  virtual int Find(MultiTypeString& other, int start);
  virtual int Find(const char* text, int start);
  virtual int Find(const char16_t* text, int start);
  virtual int ReverseFind(MultiTypeString& other, int start);
  virtual int ReverseFind(const char* text, int start);
  virtual int ReverseFind(const char16_t* text, int start);
  virtual int FindFirstOf(MultiTypeString& other, int start);
  virtual int FindFirstOf(const char* chars, int start);
  virtual int FindFirstOf(const char16_t* chars, int start);
  virtual int FindLastOf(MultiTypeString& other, int start);
  virtual int FindLastOf(const char* chars, int start);
  virtual int FindLastOf(const char16_t* chars, int start);
  virtual int CountOccurrences(MultiTypeString& other);
  virtual int CountOccurrences(const char* text);
  virtual int CountOccurrences(const char16_t* text);
  virtual bool Synchronize();
  virtual bool UpdateNarrowFromWide();
  virtual bool UpdateWideFromNarrow();
  virtual void EnsureForm(int form);

  bool Append(MultiTypeString& other);
  bool Append(const char16_t* text);
  MultiTypeString& operator+=(MultiTypeString& other);
  MultiTypeString& operator+=(const char16_t* text);
  MultiTypeString operator+(MultiTypeString& other) const;
  MultiTypeString operator+(const char* text) const;
  MultiTypeString operator+(const char16_t* text) const;
  void Insert(int position, const char* text);
  void Insert(int position, const char16_t* text);
  bool Clear();
  bool Erase(int position, int count);
  bool Remove(MultiTypeString& other);
  bool Remove(const char* text);
  bool Remove(const char16_t* text);
  MultiTypeString Substring(int position, int count);
  void MakeLower();
  bool Tokenize(MultiTypeString& delimiters, std::vector<MultiTypeString>& tokens);

  const char16_t* GetWide();
  const char16_t* GetWideConst();
  const char* GetNarrow();

  int origin() const { return origin_; }
  int current() const { return current_; }

 private:
  std::string narrow_;
  std::u16string wide_;
  int origin_;
  int current_;
};

MultiTypeString operator+(const char* left, MultiTypeString& right);

// Converts the whole narrow text in `codePage`; true when the output was set.
bool MultiByteToWideString(const std::string& text, std::u16string& out, UINT codePage);
// Wide to the ANSI code page / to UTF-8; true when the output was set.
bool WideToAnsiString(const std::u16string& text, std::string& out);
bool WideToUtf8String(const std::u16string& text, std::string& out);
// Cuts white space (isspace below 256; nothing at or above 256) at either end.
void TrimWhitespace(std::u16string& text, bool leading, bool trailing);
// The file's whole version block (free with delete[]) and, in *fixed, the
// address of its fixed part; null when the file has none.
BYTE* LoadFileVersionInfo(const char16_t* path, VS_FIXEDFILEINFO** fixed);
