// The watermark list's look-up and default names; the built-ins and the
// none entry are with the pool (watermark_pool.cpp), the dialog in
// watermark_editor.cpp.
#include <cstring>
#include <string>

#include "foundation/jx_common.h"
#include "platform/text.h"
#include "ui/core/jx_print_ui.h"
#include "ui/preview/watermark_dlg.h"
#include "win32/spooler.h"
#include "win32/user.h"

using std::u16string;

std::u16string CWaterMarkDlg::Text(int id, const char16_t* fallback) {
  char16_t buffer[256] = {};
  if (resourceModule() && LoadStringForUILanguage(resourceModule(), uint32_t(id), buffer, 256) > 0 && buffer[0])
    return buffer;
  return fallback;
}

WatermarkListEntry* CWaterMarkDlg::FindWatermark(const u16string& name) {
  for (WatermarkListEntry& e : list_)
    if (e.name == name) return &e;
  return nullptr;
}

bool CWaterMarkDlg::FindWatermarkIndex(const u16string& name, int32_t* index) {
  for (size_t i = 0; i < list_.size(); ++i)
    if (list_[i].name == name) {
      if (index) *index = int32_t(i);
      return true;
    }
  return false;
}

void CWaterMarkDlg::InitUntitledNames() {
  untitledNames.clear();
  const u16string first = Text(885, u"Untitled"), numbered = Text(886, u"Untitled #");
  untitledNames.push_back(first.substr(0, 19));
  // Slot k (from 2) is "Untitled #k".
  for (int k = 2; k <= 30; ++k) untitledNames.push_back((numbered + platform::FromUtf8(std::to_string(k))).substr(0, 19));
  for (int i = 0; i < 30; ++i) {
    defaultNames_[i].name = untitledNames[size_t(i)];
    defaultNames_[i].inUse = 0;
  }
}

