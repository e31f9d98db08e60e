// The string and exception classes of the job-end bidi settings helper: a
// string kept in both its ANSI and its wide form, its case-insensitive form,
// and an exception that carries a Win32 error code.
#pragma once
#include <cstdint>
#include <string>

#include "win32/base.h"

class CVorlaString {
 public:
  CVorlaString() = default;
  CVorlaString(const char* narrow);      // NOLINT: converting, as the callers use it
  CVorlaString(const char16_t* wide);    // NOLINT
  CVorlaString(const std::u16string& wide);  // NOLINT
  CVorlaString(const CVorlaString& other) = default;
  virtual ~CVorlaString() = default;

  CVorlaString& operator=(const CVorlaString& other) = default;
  CVorlaString& operator=(const char* narrow);
  CVorlaString& operator=(const char16_t* wide);
  CVorlaString& operator+=(const CVorlaString& other);
  CVorlaString& operator+=(const char16_t* wide);
  CVorlaString& AppendBackslash();
  CVorlaString operator+(const CVorlaString& other) const;
  CVorlaString operator+(const char16_t* wide) const;
  char16_t operator[](size_t index) const { return index < wide_.size() ? wide_[index] : u'\0'; }

  virtual bool Equals(const CVorlaString& other) const;
  virtual bool IsLess(const CVorlaString& other) const;
  virtual bool IsGreater(const CVorlaString& other) const;
  virtual int32_t GetLength() const;
  virtual int32_t Find(const char16_t* text, int32_t start) const;
  virtual int32_t Find(const char* text, int32_t start) const;
  virtual int32_t Find(const CVorlaString& text, int32_t start) const;
  virtual int32_t ReverseFind(const char16_t* text, int32_t start) const;
  virtual int32_t ReverseFind(const char* text, int32_t start) const;
  virtual int32_t ReverseFind(const CVorlaString& text, int32_t start) const;

  const std::string& narrow() const { return narrow_; }
  const std::u16string& wide() const { return wide_; }
  bool empty() const { return wide_.empty() && narrow_.empty(); }

 protected:
  static std::string Narrow(const std::u16string& wide);
  static std::u16string Widen(const std::string& narrow);
  std::string narrow_;
  std::u16string wide_;
};

class CVorlaCiString : public CVorlaString {
 public:
  using CVorlaString::CVorlaString;
  CVorlaCiString() = default;
  CVorlaCiString(const CVorlaString& s) : CVorlaString(s) {}  // NOLINT

  bool Equals(const CVorlaString& other) const override;
  bool IsLess(const CVorlaString& other) const override;
  bool IsGreater(const CVorlaString& other) const override;
  int32_t Find(const char16_t* text, int32_t start) const override;
  int32_t Find(const char* text, int32_t start) const override;
  int32_t Find(const CVorlaString& text, int32_t start) const override;
  int32_t ReverseFind(const char16_t* text, int32_t start) const override;
  int32_t ReverseFind(const char* text, int32_t start) const override;
  int32_t ReverseFind(const CVorlaString& text, int32_t start) const override;
};

class CVorlaDebugInfo {
 public:
  CVorlaDebugInfo();
  CVorlaDebugInfo(const CVorlaDebugInfo& other);
  CVorlaDebugInfo& operator=(const CVorlaDebugInfo& other);
  virtual ~CVorlaDebugInfo() = default;
  virtual const char* GetFunction() const { return function_; }
  virtual const char* GetFilePath() const { return filePath_; }
  virtual const char* GetFileName() const { return filePath_ + fileNameOffset_; }
  virtual int32_t GetLine() const { return line_; }
  virtual void SetFunction(const char* text);
  virtual void SetFilePath(const char* text);
  virtual void SetLine(int32_t line) { line_ = line; }

 private:
  void ComputeFileName();
  char function_[260] = {};
  char filePath_[260] = {};
  size_t fileNameOffset_ = 0;
  int32_t line_ = 0;
};

class CVorlaException : public CVorlaDebugInfo {
 public:
  explicit CVorlaException(int32_t code);
  CVorlaException(const CVorlaException& other) = default;
  virtual int32_t GetErrorCode() const { return code_; }
  virtual void SetErrorCode(int32_t code) { code_ = code; }

 private:
  int32_t code_ = 0;
};
