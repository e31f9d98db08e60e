// What the parts of the watermark editor share: the settings they edit, the
// Effects page that owns the editor, and small text and control helpers.
// Private to the editor's sources.
#pragma once
#include <cstdio>
#include <cstring>
#include <string>

#include "bidi/printer_handle_utils.h"
#include "foundation/core_ui_helper.h"
#include "foundation/html_help.h"
#include "foundation/jx_common.h"
#include "foundation/user_printer_settings.h"
#include "foundation/watermark_tokens.h"
#include "platform/text.h"
#include "settings/devmode/private_devmode.h"
#include "ui/core/jx_print_ui.h"
#include "ui/features/jx_tree_view.h"
#include "ui/preview/preview_fill.h"
#include "ui/preview/watermark_dlg.h"
#include "ui/tabs/effects_tab.h"
#include "ui/tabs/finishing_tab.h"
#include "win32/commctrl.h"
#include "win32/files.h"
#include "win32/shell.h"
#include "win32/spooler.h"
#include "win32/system.h"
#include "win32/user.h"

namespace wmedit {

using std::u16string;
using namespace wm_ids;
namespace F = effects_fields;

constexpr int kMaxNumbered = 30;

inline JXBlock Settings(PageContext* context) { return context->treeView->workingSettings().View(); }
inline CJXEffectsTab* TabOf(PageContext* context) { return static_cast<CJXEffectsTab*>(context->tab); }

inline u16string Number(int value) { return platform::FromUtf8(std::to_string(value)); }

inline int ToNumber(const u16string& text) {
  long long v = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') break;
    v = v * 10 + (c - u'0');
    if (v > 1000000) break;
  }
  return int(v);
}

// " #n" that the unique-name rule appended, taken off again.
inline u16string StripNameSuffix(const u16string& name) {
  const size_t at = name.rfind(u" #");
  if (at == u16string::npos || at + 2 >= name.size()) return name;
  for (size_t i = at + 2; i < name.size(); ++i)
    if (name[i] < u'0' || name[i] > u'9') return name;
  return name.substr(0, at);
}

inline void SetText(HWND window, const u16string& text) {
  if (window) SetWindowTextW(window, text.c_str());
}

// The poster state the tabs share: the Finishing page's poster flag, which
// the tabs set, and its poster control.
inline CJXFinishingTab* FinishingOf(PageContext* context) {
  return context && context->ui ? context->ui->finishingPage() : nullptr;
}
inline bool PosterFlagSet(PageContext* context) {
  const CJXFinishingTab* finishing = FinishingOf(context);
  return finishing && finishing->posterPrinting == 1;
}
// After poster printing went off: the tabs' poster control disabled and the
// flag cleared.
inline void PosterSwitchedOff(PageContext* context) {
  if (CJXFinishingTab* finishing = FinishingOf(context)) {
    finishing->EnablePosterControls(false);
    finishing->posterPrinting = 0;
  }
}

inline bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

}  // namespace wmedit
