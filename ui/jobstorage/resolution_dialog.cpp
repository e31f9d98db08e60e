// The resolution dialog of the Paper/Quality page: up to four rows of a label
// and a value and a note, from the string ids the rules of the selected
// print-quality group left with the helper-XML reader. It stores nothing.
#include <algorithm>

#include "foundation/jx_common.h"
#include "ui/core/jx_print_ui.h"
#include "ui/features/jx_tree_view.h"
#include "ui/features/jx_xml_parser.h"
#include "ui/tabs/paper_media_tab.h"
#include "win32/user.h"

#include "option_dialog_helpers.h"

namespace {

// Row r: its label control and string, and its value control. The note (row
// 4) has no label; its control carries the id -1.
constexpr struct {
  int label;
  UINT labelString;
  int value;
} kRows[] = {{1209, 7308, 1048}, {1210, 7310, 1047}, {1212, 7304, 1214}, {1211, 7305, 1215}, {0, 0, -1}};

void Fill(HWND dialog, PageContext* context) {
  HMODULE module = context->treeView ? context->treeView->resourceModule() : nullptr;
  char16_t caption[256] = {};
  SetWindowTextW(dialog, LoadStringForUILanguage(module, 3024, caption, 256) > 0 ? caption : u"Resolution");
  const CJXXmlParser* parser = context->xmlParser;
  const int count = parser ? std::min<int>(parser->resourceIdCount, CJXXmlParser::kMaxResourceIds) : 0;
  for (int row = 0; row < 5 && row < count; ++row) {
    if (kRows[row].label) {
      char16_t label[256] = {};
      LoadStringForUILanguage(module, kRows[row].labelString, label, 256);  // empty when missing
      SetWindowTextW(GetDlgItem(dialog, kRows[row].label), label);
    }
    char16_t value[512] = {};
    if (LoadStringForUILanguage(module, UINT(parser->resourceIds[row]), value, 512) > 0)
      SetWindowTextW(kRows[row].value == -1 ? option_dialogs::UnnamedControl(dialog) : GetDlgItem(dialog, kRows[row].value), value);
  }
}

}  // namespace

INT_PTR CALLBACK CJXResolutionDlg::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      auto* context = reinterpret_cast<PageContext*>(lParam);
      // Without the page there is nothing to explain: the template stays.
      if (context && context->tab) Fill(dialog, context);
      return TRUE;
    }
    case WM_COMMAND:
      // Only OK ends it; Escape (IDCANCEL) is ignored.
      if (LOWORD(wParam) == IDOK) EndDialog(dialog, 1);
      return TRUE;
    case WM_CLOSE:
      EndDialog(dialog, 1);
      return TRUE;
    default:
      return FALSE;
  }
}

INT_PTR CJXResolutionDlg::Run(HMODULE templates, int templateId, HWND owner, PageContext* context) {
  DialogBoxParamW(templates, MAKEINTRESOURCEW(templateId), owner, DialogProc, reinterpret_cast<LPARAM>(context));
  return 1;
}
