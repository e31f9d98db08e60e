// Paper and form lookups of the simplified Printing Shortcuts page, and the
// release of the selected shortcut's rows.
#include <cstring>
#include <memory>
#include <string_view>

#include "bidi/printer_handle_utils.h"
#include "foundation/jx_common.h"
#include "platform/text.h"
#include "ui/features/jx_tree_view.h"
#include "ui/shortcuts/simplified_tab.h"
#include "win32/memory.h"
#include "win32/spooler.h"

using std::u16string;

u16string CJXDocUISUITab::GetPaperNameById(int16_t paperId) const {
  std::unique_ptr<char16_t[]> printer(GetPrinterNameFromHandle(printer_));
  if (!printer) return u"";
  DWORD idCount = 0, nameCount = 0;
  WORD* ids = nullptr;
  char16_t* names = nullptr;
  u16string found;
  const int haveIds = CJXCommon::BGetPaperSizeIndices(printer.get(), u"LPT1:", nullptr, &idCount, &ids);
  const int haveNames = CJXCommon::BGetPaperNames(printer.get(), u"LPT1:", nullptr, &nameCount, &names);
  if (haveIds && haveNames && ids && names) {
    // Names are fields of 64 characters, one per paper id.
    for (DWORD i = 0; i < idCount && i < nameCount; ++i) {
      if (ids[i] != WORD(paperId)) continue;
      const char16_t* name = names + size_t(i) * 64;
      size_t length = 0;
      while (length < 64 && name[length]) ++length;
      found.assign(name, std::min<size_t>(length, 255));
      break;
    }
  }
  delete[] reinterpret_cast<BYTE*>(ids);
  delete[] reinterpret_cast<BYTE*>(names);
  return found;
}

bool CJXDocUISUITab::IsFormKnown(const char16_t* formName) const {
  if (!formName || !formName[0] || !printer_) return false;
  DWORD count = 0;
  FORM_INFO_1W* forms = EnumFormsAlloc(printer_, &count);
  bool known = false;
  for (DWORD i = 0; forms && i < count && !known; ++i)
    known = forms[i].pName && platform::EqualsNoCase(std::u16string_view(forms[i].pName), formName);
  if (forms) GlobalFree(forms);
  return known;
}

void CJXDocUISUITab::ClearCurrentShortcut() {
  FreePresetDefinition(&currentShortcut_);
  std::memset(currentShortcut_.name, 0, sizeof currentShortcut_.name);
  currentShortcut_.featureCount = 0;
}
