// Small control and feature helpers the Finishing page's files share.
#pragma once
#include <string>

#include "foundation/core_ui_helper.h"
#include "platform/text.h"
#include "settings/coreui/oem_cui_core_helper.h"
#include "win32/compstui.h"
#include "win32/user.h"

namespace finishing_util {

inline bool Checked(HWND control) { return control && SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED; }
inline void Check(HWND control, bool on) {
  if (control) SendMessageW(control, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}
inline void Enable(HWND control, bool on) {
  if (control) EnableWindow(control, on ? TRUE : FALSE);
}
inline void Show(HWND control, bool on) {
  if (control) ShowWindow(control, on ? SW_SHOW : SW_HIDE);
}
// Hidden and disabled.
inline void Hide(HWND control) {
  Show(control, false);
  Enable(control, false);
}
inline int Selection(HWND combo) { return combo ? int(SendMessageW(combo, CB_GETCURSEL, 0, 0)) : -1; }
inline int Count(HWND combo) { return combo ? int(SendMessageW(combo, CB_GETCOUNT, 0, 0)) : -1; }
inline void Select(HWND combo, int index) {
  if (combo) SendMessageW(combo, CB_SETCURSEL, WPARAM(index), 0);
}

// The feature's current option; found false when it cannot be read.
inline std::u16string Option(IJXCoreUIHelper* core, const char16_t* feature, bool* found = nullptr) {
  char16_t* text = nullptr;
  const bool ok = core && GetCoreFeatureOption(core, feature, &text) == kCoreOk && text;
  std::u16string out = ok ? std::u16string(text) : std::u16string();
  delete[] text;
  if (found) *found = ok;
  return out;
}
inline bool OptionIs(IJXCoreUIHelper* core, const char16_t* feature, const char16_t* value) {
  bool found = false;
  const std::u16string option = Option(core, feature, &found);
  return found && platform::EqualsNoCase(option, value);
}
inline OPTITEM* Item(IJXCoreUIHelper* core, const char16_t* feature) {
  OPTITEM* item = nullptr;
  return core && core->GetFeatureItem(feature, &item, -1, 0) == kCoreOk ? item : nullptr;
}
inline OPTITEM* StandardItem(IJXCoreUIHelper* core, uint32_t dmPubId) {
  OPTITEM* item = nullptr;
  return core && GetCoreItemByDMPubID(core, dmPubId, -1, &item) == kCoreOk ? item : nullptr;
}
// The page's orientation item 103: the core's when it has one, else the
// plug-in's own among its OEM items (where the generic core keeps it), else
// the core's orientation item.
inline OPTITEM* OrientationItem(IJXCoreUIHelper* core) {
  if (OPTITEM* item = StandardItem(core, 103)) return item;
  OPTITEM* item = nullptr;
  if (auto* oem = dynamic_cast<JXOemCUICoreHelper*>(core))
    if (oem->FindOemItemByDMPubID(103, &item) == kCoreOk && item) return item;
  return StandardItem(core, DMPUB_ORIENTATION);
}
// The platform marked the option as forbidden by the GPD constraints.
inline bool Constrained(const OPTITEM* item, int option) {
  return item && item->pOptType && option >= 0 && option < item->pOptType->Count &&
         (item->pOptType->pOptParam[option].Flags & OPTPF_OVERLAY_WARNING_ICON) != 0;
}
inline int OptionCount(const OPTITEM* item) { return item && item->pOptType ? item->pOptType->Count : 0; }
inline bool SelectIndex(IJXCoreUIHelper* core, const char16_t* feature, int index) {
  return SelectCoreFeatureOptionIndex(core, feature, index, 1) == kCoreOk;
}

}  // namespace finishing_util
