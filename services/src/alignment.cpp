// The alignment pattern dialog and the sending of the chosen patterns.
#include <string>

#include "pml.h"
#include "printer_services.h"

namespace {

// The sets: their radio buttons, the value of button b (factor * b - offset)
// and the marker a set holds while nothing is chosen.
struct PatternSet {
  int first, last, factor, offset;
  int32_t marker;
};
constexpr PatternSet kSets[4] = {{244, 254, 12, 2988, 0xFFFFFE},
                                 {255, 265, 12, 3120, 0xFFFFFF},
                                 {266, 276, 12, 3252, 0xFFFFFA},
                                 {277, 287, 6, 1692, 0xFFFFFA}};

}  // namespace

int CPrinterRavelin::AlignPatternProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  try {
    switch (message) {
      case WM_INITDIALOG:
        SetControlText(38, dialog, u"*Align Print Cartridges");
        SetControlText(96, GetDlgItem(dialog, 307), u"*A page is printing with four sets of alignment patterns.");
        SetControlText(97, GetDlgItem(dialog, 308),
                       u"*Examine the page and select the best aligned pattern in each set, then click Continue.");
        SetControlText(98, GetDlgItem(dialog, 303), u"* Select the best aligned pattern in set A");
        SetControlText(110, GetDlgItem(dialog, 304), u"* Select the best aligned pattern in set B");
        SetControlText(122, GetDlgItem(dialog, 305), u"* Select the best aligned pattern in set C");
        SetControlText(134, GetDlgItem(dialog, 306), u"* Select the best aligned pattern in set D");
        SetControlText(46, GetDlgItem(dialog, 200), u"*C&ontinue");
        SetControlText(42, GetDlgItem(dialog, IDCANCEL), u"*&Cancel");
        for (int i = 0; i < 4; ++i) alignValues_[i] = kSets[i].marker;
        return 0;
      case WM_COMMAND: {
        if (HIWORD(wParam) != 0) return 0;
        const int id = LOWORD(wParam);
        for (int i = 0; i < 4; ++i) {
          const PatternSet& set = kSets[i];
          if (id < set.first || id > set.last) continue;
          CheckRadioButton(dialog, set.first, set.last, id);
          alignValues_[i] = set.factor * id - set.offset;
          return 1;
        }
        if (id == 200) {
          for (int i = 0; i < 4; ++i)
            if (alignValues_[i] == kSets[i].marker) {
              ShowMessage(dialog, 86);
              return 1;
            }
          EndDialog(dialog, 200);
          return 1;
        }
        if (id == IDCANCEL) {
          EndDialog(dialog, IDCANCEL);
          return 1;
        }
        return id == 9 ? 1 : 0;
      }
      case WM_NOTIFY:
        return 1;
      default:
        return 0;
    }
  } catch (...) {
    EndDialog(dialog, IDCANCEL);
    return 0;
  }
}

int CPrinterRavelin::SendAlignmentSelections(HWND) {
  try {
    if (!IsValid()) return 0;
    const std::u16string name = Text(89, u"Selections").substr(0, 63);
    uint8_t buffer[256];
    uint8_t* cursor = buffer;
    uint8_t* end = buffer + sizeof buffer;
    // Set A with the first kind, B with the second, C and D with the third.
    const int32_t a[2] = {0, alignValues_[0]};
    const int32_t b[2] = {0, alignValues_[1]};
    const int32_t cd[2] = {alignValues_[2], alignValues_[3]};
    if (!AppendPmlRequests(103, a, 2, &cursor, end) || !AppendPmlRequests(104, b, 2, &cursor, end) ||
        !AppendPmlRequests(105, cd, 2, &cursor, end))
      throw CExceptSetLastErr(ERROR_INVALID_PARAMETER);
    if (!SendRawJob(printerName_, buffer, cursor, name.c_str())) throw CExceptSetLastErr(ERROR_INVALID_PARAMETER);
    return 1;
  } catch (...) {
    return 0;
  }
}
