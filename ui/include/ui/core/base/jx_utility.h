// The base of every tab and dialog of the UI plug-in: strings in the user's
// UI language and in all UI languages, right-to-left aware message boxes and
// help topics, small control helpers and bitmap drawing, on top of the
// common library's CJXCommon.
#pragma once
#include <cstdint>
#include <string>

#include "foundation/jx_common.h"
#include "win32/base.h"
#include "win32/unidrv_oemui.h"
#include "win32/user.h"

// The 26 UI languages of the driver, in their fixed order.
inline constexpr int kUILanguageCount = 26;
struct UILanguageRow {
  WORD primary;
  WORD sub;
};
extern const UILanguageRow kUILanguages[kUILanguageCount];
constexpr LANGID UILanguageId(const UILanguageRow& row) { return LANGID((row.sub << 10) | row.primary); }
// Arabic and Hebrew read right to left.
constexpr bool IsRightToLeftLanguage(LANGID language) {
  return (language & 0x3FF) == 0x01 || (language & 0x3FF) == 0x0D;
}
// MB_RTLREADING | MB_RIGHT
inline constexpr UINT kRightToLeftMessageFlags = 0x00180000;

// A row of a help-topic table.
struct HelpTopicRow {
  int32_t controlId;
  int32_t topic;  // -1: no help
};

class CJXUtility : public CJXCommon {
 public:
  static constexpr int kTextChars = 255;

  CJXUtility();
  ~CJXUtility() override;
  CJXUtility(const CJXUtility&) = delete;
  CJXUtility& operator=(const CJXUtility&) = delete;

  OEMUIPSPARAM* pageParam() const { return pageParam_; }
  void SetPageParam(OEMUIPSPARAM* param) { pageParam_ = param; }

 protected:
  int32_t state_[4] = {};
  int32_t extra_[2] = {};
  char16_t text_[kTextChars] = {};
  int32_t word_ = 0;
  OEMUIPSPARAM* pageParam_ = nullptr;
  std::u16string userName_;
};
