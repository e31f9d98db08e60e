// The options sheet of the chooser and its two pages.
#include "hub/options_sheet.h"

#include <string>

#include "hub/printing_extension.h"
#include "hub/resource_loader.h"
#include "hub/seams.h"
#include "win32/prsht.h"

namespace QPrint {
namespace {

// The page objects their dialog procedures reach: one of each kind at a time.
GeneralPropertySheet* g_generalPage = nullptr;
DeviceVerifyPropertySheet* g_verifyPage = nullptr;

INT_PTR ForwardToPage(QuessaDialog* page, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!page) return 0;
  if (!page->GetWindowHandle()) page->SetWindowHandle(hwnd);
  return page->DialogProc(hwnd, message, wParam, lParam);
}

}  // namespace

SelectionOptionPage::SelectionOptionPage(QuessaPrintingExtension* extension, int firstControl,
                                         const char16_t* valueName)
    : QuessaDialog(extension), m_first(firstControl), m_valueName(valueName) {}

SelectionOptionPage::~SelectionOptionPage() {
  if (m_captionFont) DeleteObject(m_captionFont);
}

BOOL SelectionOptionPage::OnInitDialog(WPARAM, LPARAM) {
  if (HWND picture = GetDlgItem(m_hwnd, kPageBitmapControl)) {
    auto* bitmap = new OwnerDrawBitmap(picture, kPageBitmapControl);
    bitmap->SetTransparent(true, 0xFF00FF);
    const ResourceLoader* loader = m_extension ? m_extension->resourceLoader() : nullptr;
    if (loader && loader->module())
      if (HANDLE image = LoadImageW(loader->module(), MAKEINTRESOURCEW(kPageBitmap), IMAGE_BITMAP, 0, 0, LR_SHARED))
        bitmap->SetBitmap(static_cast<HBITMAP>(image), false);
    if (!AttachOwnerDrawControl(picture, bitmap)) delete bitmap;
  }
  LocalizeControls();
  SetStretchWindow(GetDlgItem(m_hwnd, kDialogStretchControl));
  InitButtons();
  if (HWND caption = GetDlgItem(m_hwnd, kPageCaptionControl)) {
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(caption, WM_GETFONT, 0, 0));
    LOGFONTW lf{};
    if (font && GetObjectW(font, sizeof lf, &lf)) {
      lf.lfWeight = 800;
      m_captionFont = CreateFontIndirectW(&lf);
      if (m_captionFont) SendMessageW(caption, WM_SETFONT, reinterpret_cast<WPARAM>(m_captionFont), FALSE);
    }
  }
  // Any value the page does not offer shows the first choice.
  DWORD stored = StoredValue();
  if (stored != 1 && stored != 2) stored = 0;
  for (int value = 2; value >= 0; --value) {
    const int id = m_first + value;
    HWND control = GetDlgItem(m_hwnd, id);
    if (!control) continue;
    auto* button = new OwnerDrawAutoButton(control, id, 1);
    if (!AttachOwnerDrawControl(control, button)) {
      delete button;
      continue;
    }
    if (static_cast<DWORD>(value) == stored) {
      m_selected = button;
      button->SetChecked(true);
    }
  }
  return 1;
}

HBRUSH SelectionOptionPage::OnCtlColor(UINT message, HDC hdc, HWND control) {
  if (message == WM_CTLCOLORBTN && control) {
    const int id = GetDlgCtrlID(control);
    if (id >= m_first && id <= m_first + 2) {
      SetBkMode(hdc, TRANSPARENT);
      return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    }
    return nullptr;
  }
  return QuessaDialog::OnCtlColor(message, hdc, control);
}

INT_PTR SelectionOptionPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  if (id < m_first || id > m_first + 2) return QuessaDialog::OnCommand(wParam, lParam);
  if (m_selected && m_selected->IsChecked()) m_selected->SetChecked(false);
  if (auto* button = dynamic_cast<OwnerDrawAutoButton*>(FindOwnerDrawControl(id))) {
    m_selected = button;
    button->SetChecked(true);
  }
  return 1;
}

INT_PTR SelectionOptionPage::OnNotify(WPARAM, NMHDR* header, LRESULT* result) {
  if (!header) return 0;
  if (header->code == static_cast<UINT>(PSN_APPLY)) return Apply(result);
  if (header->code == static_cast<UINT>(PSN_QUERYCANCEL)) return QueryCancel(result);
  return 0;
}

void SelectionOptionPage::EndDialog(INT_PTR) {
  if (m_captionFont) DeleteObject(m_captionFont);
  m_captionFont = nullptr;
}

void SelectionOptionPage::OnDestroy() {
  Forget();
  EndDialog(0);
}

DWORD SelectionOptionPage::SelectedValue() const {
  if (!m_selected) return 0;
  const int value = m_selected->id() - m_first;
  return value == 1 || value == 2 ? static_cast<DWORD>(value) : 0;
}

BOOL SelectionOptionPage::Apply(LRESULT* result) {
  if (hub::SelectionSettings* settings = m_extension ? m_extension->selectionSettings() : nullptr)
    settings->StoreSelectionValue(m_valueName, SelectedValue());
  if (result) *result = PSNRET_NOERROR;
  return 1;
}

BOOL SelectionOptionPage::QueryCancel(LRESULT* result) {
  if (result) *result = 0;
  return 0;
}

GeneralPropertySheet::GeneralPropertySheet(QuessaPrintingExtension* extension)
    : SelectionOptionPage(extension, 1033, u"PromptMethod") {
  g_generalPage = this;
}

GeneralPropertySheet::~GeneralPropertySheet() { Forget(); }

DWORD GeneralPropertySheet::StoredValue() const {
  hub::SelectionSettings* settings = m_extension ? m_extension->selectionSettings() : nullptr;
  return settings ? settings->PromptMethod() : 0;
}

void GeneralPropertySheet::Forget() {
  if (g_generalPage == this) g_generalPage = nullptr;
}

DeviceVerifyPropertySheet::DeviceVerifyPropertySheet(QuessaPrintingExtension* extension)
    : SelectionOptionPage(extension, 1060, u"DeviceVerifyLevel") {
  g_verifyPage = this;
}

DeviceVerifyPropertySheet::~DeviceVerifyPropertySheet() { Forget(); }

DWORD DeviceVerifyPropertySheet::StoredValue() const {
  hub::SelectionSettings* settings = m_extension ? m_extension->selectionSettings() : nullptr;
  return settings ? settings->DeviceVerifyLevel() : 0;
}

void DeviceVerifyPropertySheet::Forget() {
  if (g_verifyPage == this) g_verifyPage = nullptr;
}

INT_PTR CALLBACK GeneralPageProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return ForwardToPage(g_generalPage, hwnd, message, wParam, lParam);
}

INT_PTR CALLBACK DeviceVerifyPageProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return ForwardToPage(g_verifyPage, hwnd, message, wParam, lParam);
}

INT_PTR ShowOptionsPropertySheet(HWND parent, QuessaPrintingExtension* extension) {
  auto* general = new GeneralPropertySheet(extension);
  auto* verify = new DeviceVerifyPropertySheet(extension);
  const ResourceLoader* loader = extension ? extension->resourceLoader() : nullptr;
  HMODULE module = loader ? loader->module() : nullptr;
  const bool rtl = loader && loader->IsRightToLeft();
  PROPSHEETPAGEW pages[2] = {};
  const UINT templates[2] = {kGeneralPageTemplate, kDeviceVerifyPageTemplate};
  const UINT titles[2] = {kGeneralPageTitle, kDeviceVerifyPageTitle};
  const DLGPROC procs[2] = {GeneralPageProc, DeviceVerifyPageProc};
  // A title string that serves as a label elsewhere loses the label's colon
  // on its tab.
  std::u16string texts[2];
  for (int i = 0; i < 2; ++i) {
    if (loader) texts[i] = loader->LoadString(titles[i]);
    while (!texts[i].empty() && (texts[i].back() == u':' || texts[i].back() == u'\uFF1A' || texts[i].back() == u' '))
      texts[i].pop_back();
  }
  for (int i = 0; i < 2; ++i) {
    pages[i].dwSize = sizeof pages[i];
    pages[i].dwFlags = PSP_USETITLE | (rtl ? PSP_RTLREADING : 0);
    pages[i].hInstance = module;
    pages[i].pszTemplate = MAKEINTRESOURCEW(templates[i] + (rtl ? kRightToLeftTemplateOffset : 0));
    pages[i].pszTitle = texts[i].empty() ? MAKEINTRESOURCEW(titles[i]) : texts[i].c_str();
    pages[i].pfnDlgProc = procs[i];
  }
  PROPSHEETHEADERW header{};
  header.dwSize = sizeof header;
  header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW | (rtl ? PSH_RTLREADING : 0);
  header.hwndParent = parent;
  header.hInstance = module;
  header.pszCaption = MAKEINTRESOURCEW(kOptionsSheetCaption);
  header.nPages = 2;
  header.nStartPage = 0;
  header.ppsp = pages;
  INT_PTR result = PropertySheetW(&header);
  delete general;
  delete verify;
  return result;
}

}  // namespace QPrint
