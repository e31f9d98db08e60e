// The maintenance wizards' pages: the modal page of a template, its texts
// and picture, the common page procedure and the entry procedures that
// find a page's object.
#include <string>

#include "platform/text.h"
#include "printer_services.h"
#include "services_module.h"
#include "wizard_pages.h"

namespace {

// One text of a wizard page: the control (0: the page's title), the string
// id and the built-in text.
struct PageText {
  int page, control, textId;
  const char16_t* text;
};

constexpr const char16_t kCleanTitle[] = u"Clean Print Cartridges";
constexpr const char16_t kLooksGood[] = u"If the print quality looks good, click Done.";
constexpr const char16_t kAlignmentPage[] =
    u"To perform an alignment, you need the page that is automatically printed after you insert a print cartridge. "
    u"If you do not have this alignment page, click Print Page to generate the page";
constexpr const char16_t kPlacePage[] =
    u"1.  Place the alginment page, with the patterns facing down, at the front left corner on the scanner glass.";
constexpr const char16_t kPressScan[] = u"2. Press the Scan button on your JX KTV";

constexpr PageText kPageTexts[] = {
    {229, 0, 38, u"Align Print Cartridges"},
    {229, 223, 47,
     u"A page is printing with two aligned patterns: a square and a cross.  The lines in these patterns should be "
     u"straight, like the example on the left."},
    {229, 224, 48,
     u"If the patterns look like the example on the left, click Done.  Otherwise click Align to repeat the "
     u"alignment."},
    {229, 226, 41, u"&Align"},
    {456, 0, 173, u"Calibrate the Device"},
    {456, 397, 179,
     u"A page is printing as a part of calibration process. When the page has finished printing, device calibration "
     u"is complete."},
    {456, 226, 41, u"A&lign"},
    {426, 0, 162, u"Align Print Cartridges"},
    {426, 357, 156, u"Print cartridge alignment ensures the best possible print quality"},
    {426, 360, 157, kAlignmentPage},
    {426, 361, 159, u"If you already have the page, click Continue."},
    {426, 358, 160, u"&Print Page."},
    {426, 362, 21, u"Con&tinue."},
    {428, 0, 162, u"Align the Print Cartridges"},
    {428, 367, 156, u"Print cartridge alignment ensures the best possible print quality"},
    {428, 368, 158, kAlignmentPage},
    {428, 369, 159, u"If you already have the page, click Continue."},
    {428, 358, 160, u"&Print Page."},
    {428, 362, 21, u"Con&tinue."},
    {427, 0, 162, u"Align Print Cartridges"},
    {427, 363, 161, u"Follow these steps to perform the alignment:"},
    {427, 364, 163, kPlacePage},
    {427, 365, 165, kPressScan},
    {427, 366, 167,
     u"During alignment the green light next to the On button will blink.  When the process is complete the light "
     u"will stop blinking and remain green."},
    {429, 0, 162, u"Align Print Cartridges"},
    {429, 367, 161, u"Follow these steps to perform the alignment:"},
    {429, 368, 164, kPlacePage},
    {429, 369, 166, kPressScan},
    {429, 370, 169, u"Alignment Complete displays when the process is finished."},
    {230, 0, 146, kCleanTitle},
    {230, 214, 59,
     u"If your document looks similar to the example on the left, the print cartridges need to be cleaned.  This "
     u"takes about 2 minutes and uses 1 sheet of paper."},
    {230, 215, 60, u"Click Clean to clean the print cartridges now."},
    {230, 216, 152, u"C&lean"},
    {236, 0, 146, kCleanTitle},
    {236, 237, 65, u"A page is printing that shows the results of the intermediate clean."},
    {236, 238, 66,
     u"Examine the text and color boxes.  If the print quality looks good, click Done. Otherwise, click Prime to "
     u"prime the print cartridges."},
    {236, 239, 67,
     u"Priming uses a large amount of ink.  Do not prime unless the print cartridges are new."},
    {236, 240, 68, u"This takes about two minutes and uses one sheet of paper."},
    {236, 216, 152, u"C&lean"},
    {222, 0, 146, kCleanTitle},
    {222, 342, 69,
     u"If your printed output is streaked like the example on the left, the printheads need to be cleaned.  This "
     u"takes about one minute and uses one sheet of paper."},
    {222, 343, 70, u"Click Clean to clean the printheads now."},
    {222, 216, 152, u"C&lean"},
    {220, 0, 146, kCleanTitle},
    {220, 344, 55, u"A page is printing that shows the results of the initial cleaning."},
    {220, 345, 56, kLooksGood},
    {220, 346, 57,
     u"Otherwise, click Intermediate Clean to do a more thorough cleaning.  This takes about one minute and uses one "
     u"sheet of paper."},
    {220, 216, 58, u"Intermediate C&lean"},
    {221, 0, 146, kCleanTitle},
    {221, 348, 62, u"A page is printing that shows the results of the intermediate cleaning."},
    {221, 349, 63, kLooksGood},
    {221, 350, 64,
     u"Otherwise, click Prime to prime the printheads.  This takes about two minutes, uses one sheet of paper and a "
     u"large amount of ink."},
    {219, 0, 146, kCleanTitle},
    {219, 354, 51, u"A page is printing that shows the results of the priming."},
    {219, 351, 52, kLooksGood},
    {219, 352, 53,
     u"Otherwise, click Clean Again to clean the printheads again.  If this does not fix the problem, replace the "
     u"printheads."},
    {219, 200, 54, u"&Clean Again"},
    {289, 0, 38, u"Align Print Cartridges"},
    {289, 362, 77, u"Specify the type of print cartridges installed in your printer"},
    {289, 200, 21, u"Con&tinue"},
    {440, 0, 228, u"Print Configuration Page"},
    {440, 379, 229,
     u"Print a configuration page to obtain hardware and firmware information about the device. Information on "
     u"network settings may also be shown if the device is connected to the network"},
    {440, 380, 230, u"Click Print Page to print the configuration page.."},
    {440, 381, 160, u"&Print Page"},
};

// The picture of each page, from the UI resource module.
constexpr int kPagePictures[][2] = {{227, 282}, {229, 279}, {456, 260}, {230, 281}, {222, 281},
                                    {220, 256}, {221, 256}, {219, 256}, {440, 259}, {459, 267}};

}  // namespace

namespace services {

// The page procedures the pages get: each finds its object by the page
// window and forwards the message to the object's slot. The object comes
// in lParam of WM_INITDIALOG and must be valid and have no wizard window yet.
template <int (CPrinterServices::*Slot)(HWND, UINT, WPARAM, LPARAM)>
INT_PTR CALLBACK EntryProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  try {
    if (message == WM_INITDIALOG) {
      auto* object = reinterpret_cast<CPrinterServices*>(lParam);
      if (!object || !object->IsValid() || !SrvChainSetWizard(object, page)) {
        EndDialog(page, IDCANCEL);
        return FALSE;
      }
    }
    SrvChainNode* node = SrvChainFindByWizard(page);
    if (!node || !node->object) return FALSE;
    return (node->object->*Slot)(page, message, wParam, lParam);
  } catch (...) {
    EndDialog(page, IDCANCEL);
    return FALSE;
  }
}

const DLGPROC AlignPageDlgProc = EntryProc<&CPrinterServices::AlignPageProc>;
const DLGPROC AlignPatternDlgProc = EntryProc<&CPrinterServices::AlignPatternProc>;
const DLGPROC AlignConfirmDlgProc = EntryProc<&CPrinterServices::AlignConfirmPageProc>;
const DLGPROC MaintenanceDlgProc = EntryProc<&CPrinterServices::MaintenancePageProc>;
const DLGPROC CleanDlgProc = EntryProc<&CPrinterServices::CleanPageProc>;

}  // namespace services

int CPrinterServices::ShowWizardPage(HWND parent, int templateId, DLGPROC proc) {
  try {
    if (!IsValid()) return 106;
    const void* tmpl = proc ? library_.LoadDialogTemplate(WORD(templateId)) : nullptr;
    if (!tmpl) return 2;
    SrvChainClearWizard(this);
    const INT_PTR answer = DialogBoxIndirectParamW(module_, static_cast<LPCDLGTEMPLATEW>(tmpl), parent, proc,
                                                   reinterpret_cast<LPARAM>(this));
    // A page that could not come up at all counts as cancelled: no job may
    // follow a page nobody saw.
    return answer == -1 ? 2 : int(answer);
  } catch (...) {
    return 106;
  }
}

int CPrinterServices::ShowMaintenancePage(HWND parent, int pageId) {
  // Each page's right-to-left template (where it has one) and the entry
  // procedure of its kind.
  static constexpr struct {
    int page, rightToLeft;
    const DLGPROC* proc;
  } kPages[] = {{227, 400, &services::AlignPageDlgProc},    {228, 401, &services::AlignPatternDlgProc},
                {229, 402, &services::AlignConfirmDlgProc}, {456, 456, &services::AlignConfirmDlgProc},
                {230, 410, &services::MaintenanceDlgProc},  {236, 411, &services::CleanDlgProc},
                {222, 406, &services::MaintenanceDlgProc},  {220, 404, &services::CleanDlgProc},
                {221, 405, &services::CleanDlgProc},        {219, 403, &services::CleanDlgProc},
                {440, 442, &services::MaintenanceDlgProc},  {289, 289, &services::MaintenanceDlgProc},
                {426, 426, &services::AlignPageDlgProc},    {427, 427, &services::AlignPageDlgProc},
                {428, 428, &services::AlignPageDlgProc},    {429, 429, &services::AlignPageDlgProc}};
  for (const auto& p : kPages) {
    if (p.page != pageId) continue;
    // The current page keeps the page's own id on either template, so both
    // show the same texts and picture.
    wizardTemplate_ = pageId;
    return ShowWizardPage(parent, rightToLeft_ ? p.rightToLeft : p.page, *p.proc);
  }
  return 2;
}

int CPrinterServices::ShowMessage(HWND parent, int textId) {
  try {
    const std::u16string text = Text(textId, nullptr), caption = Text(155, nullptr);
    if (text.empty() || caption.empty()) return 106;
    return MessageBoxW(parent, text.c_str(), caption.c_str(), MB_ICONWARNING);
  } catch (...) {
    return 106;
  }
}

void CPrinterServices::SetWizardTexts(HWND page) {
  const int current = wizardTemplate_;
  auto set = [&](int control, int textId, const char16_t* text) {
    SetControlText(textId, control ? GetDlgItem(page, control) : page, text);
  };
  if (current == 227) {
    set(0, 173, u"Calibrate the Device");
    if (platform::EqualsNoCase(std::u16string_view(alignmentKind_), u"AutomaticAlign")) {
      set(217, 176, u"This procedure calibrates the Device to give you the best possible print quality.");
      set(218, 178,
          u"Click Calibrate to Calibrate the device now.  This takes about two minute and uses one sheets of paper.");
      set(219, 177,
          u"Your device does an automatic calibration when a print cartridge is installed.If you notice "
          u"misalignment, however ,you should calibrate the device");
      set(226, 174, u"C&alibrate");
    } else {
      set(217, 39, u"This procedure aligns the printheads to give you the best possible print quality..");
      set(219, 40, u"Click Align to align the printheads now.  This takes about one minute and uses two sheets of paper.");
      set(226, 41, u"A&lign");
    }
  }
  for (const PageText& t : kPageTexts)
    if (t.page == current) set(t.control, t.textId, t.text);
  set(IDCANCEL, 42, u"&Cancel");
  set(241, 154, u"P&rime");
  set(225, 49, u"&Done");
}

void CPrinterServices::PaintWizardPicture(HWND page) {
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(page, &ps);
  int bitmap = 0;
  for (const auto& p : kPagePictures)
    if (p[0] == wizardTemplate_) bitmap = p[1];
  HMODULE resources = common_.resourceModule();
  HWND control = GetDlgItem(page, 903);
  if (bitmap && resources && control && dc) {
    RECT r{};
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
    if (HBITMAP picture = LoadBitmapW(resources, MAKEINTRESOURCEW(bitmap))) {
      HDC memory = CreateCompatibleDC(dc);
      if (memory) {
        HGDIOBJ old = SelectObject(memory, picture);
        BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, memory, 0, 0, SRCCOPY);
        SelectObject(memory, old);
        DeleteDC(memory);
      }
      DeleteObject(picture);
    }
  }
  EndPaint(page, &ps);
}

int CPrinterServices::WizardPageProc(HWND page, UINT message, WPARAM wParam, LPARAM) {
  if (!IsValid()) {
    EndDialog(page, IDCANCEL);
    return FALSE;
  }
  switch (message) {
    case WM_INITDIALOG:
      SetWizardTexts(page);
      if (wizardTemplate_ == 289) FillCartridgeList(page);
      return FALSE;
    case WM_PAINT:
      PaintWizardPicture(page);
      return FALSE;
    case WM_NOTIFY:
      return TRUE;
    case WM_COMMAND: {
      if (HIWORD(wParam) != 0) return FALSE;
      const int id = LOWORD(wParam);
      switch (id) {
        case 2: case 200: case 216: case 225: case 226: case 241:
          if (wizardTemplate_ == 289) cartridgeKind_ = ApplyCartridgeChoice(page);
          EndDialog(page, id);
          return TRUE;
        case 358:
          alignmentPageRequested_ = 1;
          // The page stays open; a choice that could not be carried out is
          // said, not passed over.
          if (!OnWizardChoice()) ShowMessage(page, 235);
          return TRUE;
        case 362:
          alignmentPageRequested_ = 0;
          EndDialog(page, 362);
          return TRUE;
        case 381:
          EndDialog(page, 381);
          return TRUE;
        default:
          return FALSE;
      }
    }
    default:
      return FALSE;
  }
}
