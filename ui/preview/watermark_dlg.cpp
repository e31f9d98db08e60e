// The watermark list's own routines (look-up, the built-ins, the none
// entry, the default names); the editor dialog is in watermark_editor.cpp.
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

void CWaterMarkDlg::BuildBuiltInWatermarks() {
  struct BuiltIn {
    int id;
    const char16_t* name;
    int32_t flag;
  };
  constexpr BuiltIn kBuiltIn[] = {{879, u"Confidential", 0},   {878, u"Draft", 0},
                                  {880, u"SAMPLE", 0},         {7528, u"Date and Time", 0},
                                  {7871, u"Computer Name", 0}, {7776, u"Watermark Image", 1}};
  char16_t font[kTextChars] = {};
  GetWatermarkFontName(font);
  for (const BuiltIn& b : kBuiltIn) {
    if (FindWatermark(Text(b.id, b.name))) continue;
    WatermarkListEntry e;
    e.name = Text(b.id, b.name);
    e.text = e.name;
    e.fontName = font;
    e.stringId = b.id;
    e.isImage = b.flag;
    e.flags = WM_ENTRY_STORED;
    e.angle = diagonalAngle;
    list_.push_back(e);
  }
}

void CWaterMarkDlg::EnsureNoneEntry() {
  if (FindWatermark(noneText)) return;
  WatermarkListEntry e;
  e.name = noneText;
  e.text = noneText;
  char16_t font[kTextChars] = {};
  GetWatermarkFontName(font);
  e.fontName = font;
  e.stringId = 874;
  e.angle = diagonalAngle;
  list_.insert(list_.begin(), e);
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

