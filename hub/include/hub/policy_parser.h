// The reader of managed-print policy documents: each element names one
// policy value and is written into the policy cache key under its own name;
// `CustomMPL` groups name further printer lists and `Application` elements
// list executables for the colour rule.
#pragma once
#include <string>

#include "hub/sax_parser.h"
#include "win32/registry.h"

namespace QPrint {

// Time-out of a policy download.
inline constexpr DWORD kPolicyDownloadTimeoutMs = 15000;
// The longest text a policy value may hold.
inline constexpr size_t kMaxPolicyTextChars = 32768;

// True for a value name that a reader of the policy cache reads: the
// document vocabulary, the colour schedule, `Application_<k>` and the
// `CustomMPL...` values. A downloaded document writes no other name (it
// could otherwise overwrite the cache's own bookkeeping, such as `Policy`,
// `LastPolicyQuery` or `NoPolicy`).
bool IsPolicyValueName(const std::u16string& name);

class ManagedPrintPolicyParser : public MSSAXParser {
 public:
  // The reader opens its own full-access handle from `cacheKey` and closes it
  // when destroyed.
  explicit ManagedPrintPolicyParser(HKEY cacheKey);
  ~ManagedPrintPolicyParser() override;

  // A path, or an "http://" or "https://" URL (one https retry after a 403).
  bool ParseFile(const char16_t* location) override;

  void OnStringElement(LevelData& level, const std::u16string& text) override;
  void OnIntegerElement(LevelData& level, DWORD number) override;
  void OnBooleanElement(LevelData& level, bool value) override;
  void OnContainerEnd(LevelData& level, const std::u16string& text) override;
  void OnUntypedElement(LevelData& level, const std::u16string& text) override;

 private:
  void WriteString(const std::u16string& name, const std::u16string& text);
  void WriteDword(const std::u16string& name, DWORD value);

  HKEY key_ = nullptr;
  DWORD customCount_ = 0;
  DWORD applicationCount_ = 1;
  std::u16string pendingName_;
  std::u16string pendingPath_;
  DWORD pendingKind_ = 0;
};

// Leading and trailing CR, LF, TAB and blanks removed.
std::u16string TrimXmlText(const std::u16string& text);

}  // namespace QPrint
