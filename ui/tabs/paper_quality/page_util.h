// Small control and option helpers the Paper/Quality page's files share.
#pragma once
#include <cstdint>
#include <string>

#include "foundation/core_ui_helper.h"
#include "win32/compstui.h"
#include "win32/user.h"

namespace paper_util {

inline bool IsText(const char16_t* text) { return reinterpret_cast<uintptr_t>(text) >= 0x10000; }

inline bool Checked(HWND control) { return SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED; }
inline void Check(HWND control, bool on) { SendMessageW(control, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0); }
inline void ShowEnable(HWND control, bool on) {
  ShowWindow(control, on ? SW_SHOW : SW_HIDE);
  EnableWindow(control, on ? TRUE : FALSE);
}

// The keyword of the feature's current option; empty and *found false when
// it cannot be read.
inline std::u16string Option(IJXCoreUIHelper* core, const char16_t* feature, bool* found = nullptr) {
  char16_t* text = nullptr;
  const bool ok = GetCoreFeatureOption(core, feature, &text) == kCoreOk && text;
  std::u16string out = ok ? std::u16string(text) : std::u16string();
  delete[] text;
  if (found) *found = ok;
  return out;
}

inline int32_t OptionIndex(IJXCoreUIHelper* core, const char16_t* feature, bool* found) {
  int32_t index = -1;
  *found = core && core->GetOptionIndex(feature, &index, -1, 0) == kCoreOk && index >= 0;
  return index;
}

inline int OptionCount(const _OPTITEM* item) { return item && item->pOptType ? item->pOptType->Count : 0; }

// The item of a feature keyword (or a standard item id through FeatureIdArg).
inline _OPTITEM* Item(IJXCoreUIHelper* core, JXFeatureArg feature) {
  _OPTITEM* item = nullptr;
  if (!core || core->GetFeatureItem(feature, &item, -1, 0) != kCoreOk || !item || !item->pOptType) return nullptr;
  return item;
}

// A combo entry's text, at most 255 characters; empty when there is none.
inline std::u16string EntryText(HWND combo, LRESULT entry, UINT lengthMessage = CB_GETLBTEXTLEN,
                                UINT textMessage = CB_GETLBTEXT) {
  if (entry < 0) return {};
  const LRESULT length = SendMessageW(combo, lengthMessage, WPARAM(entry), 0);
  if (length <= 0) return {};
  std::u16string text(size_t(length) + 1, u'\0');
  if (SendMessageW(combo, textMessage, WPARAM(entry), reinterpret_cast<LPARAM>(text.data())) < 0) return {};
  text.resize(std::char_traits<char16_t>::length(text.c_str()));
  if (text.size() > 255) text.resize(255);
  return text;
}
inline std::u16string ListText(HWND list, LRESULT row) { return EntryText(list, row, LB_GETTEXTLEN, LB_GETTEXT); }

}  // namespace paper_util
