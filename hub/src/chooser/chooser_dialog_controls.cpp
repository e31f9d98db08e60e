// The chooser's own controls around its tree: the owner-drawn bitmaps,
// buttons, frame and make-permanent box, the fonts it makes, the options
// and policy links with their hit rectangles, the version text and box,
// the secure-destination indicator and the device status check.
#include <algorithm>
#include <memory>

#include "settings/models/model_name_hash.h"
#include "foundation/xml_parser_base.h"
#include "hub/chooser_dialog.h"
#include "hub/hub_utilities.h"
#include "hub/module_state.h"
#include "hub/options_sheet.h"
#include "hub/cached_file_reader.h"
#include "hub/printing_extension.h"
#include "hub/resource_loader.h"
#include "win32/commctrl.h"
#include "win32/modules.h"
#include "win32/spooler.h"
#include "win32/system.h"

namespace QPrint {

namespace {

constexpr COLORREF kNameColour = 0xA55404;
// The weight the platform headers do not name.
constexpr LONG kExtraBoldWeight = 800;
constexpr COLORREF kLinkColour = 0xFF0000;
constexpr COLORREF kFramePen = 0xBFD0D0;
constexpr COLORREF kFrameText = 0xD54600;
constexpr COLORREF kBitmapKey = 0xFF00FF;
constexpr int kLinkTextLimit = 256;
constexpr int kProgressSteps = 50;

PrintPath* DestinationOf(TreeViewNode* node) {
  return node && node->GetKind() == kDestinationNode ? static_cast<PrintPath*>(node->GetItemData()) : nullptr;
}

// A control's font, else its dialog's.
HFONT FontOf(HWND control) {
  if (!control) return nullptr;
  auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
  if (!font) font = reinterpret_cast<HFONT>(SendMessageW(GetParent(control), WM_GETFONT, 0, 0));
  return font;
}

// The text's extent in the font, placed at the control's top-left corner in
// the dialog's client coordinates.
RECT TextRect(HWND dialog, HWND control, const std::u16string& text, HFONT font) {
  RECT out{};
  if (!control) return out;
  RECT window{};
  GetWindowRect(control, &window);
  POINT corner{window.left, window.top};
  ScreenToClient(dialog, &corner);
  SIZE extent{};
  if (HDC dc = GetDC(control)) {
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    if (old) SelectObject(dc, old);
    ReleaseDC(control, dc);
  }
  out = RECT{corner.x, corner.y, corner.x + extent.cx, corner.y + extent.cy};
  return out;
}

bool Inside(const RECT& r, POINT p) { return r.right > r.left && PtInRect(&r, p); }

HCURSOR ArrowCursor() {
  static HCURSOR cursor = LoadCursorW(nullptr, IDC_ARROW);
  return cursor;
}
HCURSOR HandCursor() {
  static HCURSOR cursor = LoadCursorW(nullptr, IDC_HAND);
  return cursor;
}

}  // namespace

std::u16string ConfirmationDialog::String(UINT id) const {
  const ResourceLoader* loader = m_extension ? m_extension->resourceLoader() : nullptr;
  return loader ? loader->LoadString(id) : std::u16string();
}

std::u16string ConfirmationDialog::QueueName() const {
  if (hub::DestinationContext* context = m_extension ? m_extension->destinationContext() : nullptr;
      context && !context->printerName.empty())
    return context->printerName;
  if (!m_printerName.empty() || !m_extension) return m_printerName;
  return m_extension->GetPrinterName();
}

hub::ManagedPolicy* ConfirmationDialog::PolicyInForce() {
  hub::ManagedPolicy* policy = m_extension ? m_extension->GetPolicy() : nullptr;
  return policy && policy->IsInForce(m_printerName, false) ? policy : nullptr;
}

void ConfirmationDialog::AttachButtonsAndBitmaps(UINT productBitmap) {
  if (HWND button = GetDlgItem(m_hwnd, kStatusCheckCommand)) {
    auto* status = new ProsumerButton(button, kStatusCheckCommand);
    status->SetColorScheme(0);
    status->SetDefault(false);
    if (!AttachOwnerDrawControl(button, status)) delete status;
  }
  HMODULE module = m_extension && m_extension->resourceLoader() ? m_extension->resourceLoader()->module() : nullptr;
  const std::pair<int, UINT> bitmaps[] = {{kChooserProductBitmapControl, productBitmap},
                                          {kChooserSecureControl, kSecureBitmap}};
  for (const auto& [id, bitmapId] : bitmaps) {
    HWND control = GetDlgItem(m_hwnd, id);
    if (!control) continue;
    auto* picture = new OwnerDrawBitmap(control, id);
    picture->SetTransparent(false, 0xFFFFFF);
    if (!AttachOwnerDrawControl(control, picture)) {
      delete picture;
      continue;
    }
    if (module) {
      auto bitmap = static_cast<HBITMAP>(LoadImageW(module, MAKEINTRESOURCEW(bitmapId), IMAGE_BITMAP, 0, 0, LR_SHARED));
      if (bitmap) picture->SetBitmap(bitmap, true);
    }
    picture->SetTransparent(true, kBitmapKey);
  }
}

void ConfirmationDialog::AttachFrameAndBox() {
  if (HWND frame = GetDlgItem(m_hwnd, kChooserFrameControl)) {
    auto* box = new OwnerDrawGroupBox(frame, kChooserFrameControl, kFramePen, kFrameText);
    if (!AttachOwnerDrawControl(frame, box)) delete box;
  }
  if (HWND check = GetDlgItem(m_hwnd, kChooserMakePermanentControl)) {
    auto* box = new OwnerDrawAutoButton(check, kChooserMakePermanentControl, 0);
    if (AttachOwnerDrawControl(check, box)) m_makePermanent = box;
    else delete box;
  }
}

void ConfirmationDialog::MakeFonts() {
  LOGFONTW logFont{};
  HFONT headline = FontOf(GetDlgItem(m_hwnd, kChooserHeadlineControl));
  if (headline && GetObjectW(headline, sizeof logFont, &logFont)) {
    LOGFONTW link = logFont;
    link.lfUnderline = TRUE;
    m_linkFont = CreateFontIndirectW(&link);
    if (m_linkFont) {
      SendMessageW(GetDlgItem(m_hwnd, kChooserPolicyLink), WM_SETFONT, reinterpret_cast<WPARAM>(m_linkFont), FALSE);
      SendMessageW(GetDlgItem(m_hwnd, kChooserOptionsLink), WM_SETFONT, reinterpret_cast<WPARAM>(m_linkFont), FALSE);
    }
    LOGFONTW bold = logFont;
    bold.lfUnderline = FALSE;
    bold.lfWeight = kExtraBoldWeight;
    m_headlineFont = CreateFontIndirectW(&bold);
    if (m_headlineFont)
      SendMessageW(GetDlgItem(m_hwnd, kChooserHeadlineControl), WM_SETFONT,
                   reinterpret_cast<WPARAM>(m_headlineFont), FALSE);
  }
  HFONT name = FontOf(GetDlgItem(m_hwnd, kChooserNameControl));
  if (name && GetObjectW(name, sizeof logFont, &logFont)) {
    int dpi = 96;
    if (HDC dc = GetDC(m_hwnd)) {
      dpi = GetDeviceCaps(dc, LOGPIXELSY);
      ReleaseDC(m_hwnd, dc);
    }
    logFont.lfWeight = FW_BOLD;
    // -MulDiv(10, dpi, 72), rounded as MulDiv rounds.
    logFont.lfHeight = -static_cast<LONG>((10LL * dpi + 36) / 72);
    m_nameFont = CreateFontIndirectW(&logFont);
    if (m_nameFont)
      SendMessageW(GetDlgItem(m_hwnd, kChooserNameControl), WM_SETFONT, reinterpret_cast<WPARAM>(m_nameFont), FALSE);
  }
}

void ConfirmationDialog::PlaceLinks() {
  hub::ManagedPolicy* policy = PolicyInForce();
  HWND options = GetDlgItem(m_hwnd, kChooserOptionsLink);
  if (policy && !policy->GetPolicyBool(u"ShowDriverSettings", false)) {
    if (options) ShowWindow(options, SW_HIDE);
    m_optionsLink = RECT{};
  } else if (options) {
    char16_t text[kLinkTextLimit + 1] = {};
    GetWindowTextW(options, text, kLinkTextLimit + 1);
    m_optionsLink = TextRect(m_hwnd, options, text, m_linkFont);
  }
  HWND link = GetDlgItem(m_hwnd, kChooserPolicyLink);
  std::u16string url, name;
  if (policy && policy->GetPolicyString(u"PolicyInfoLinkURL", url) && !url.empty() &&
      policy->GetPolicyString(u"PolicyInfoLinkName", name) && !name.empty() && link) {
    SetWindowTextW(link, name.c_str());
    ShowWindow(link, SW_SHOW);
    m_policyLink = TextRect(m_hwnd, link, name, m_linkFont);
  } else {
    if (link) ShowWindow(link, SW_HIDE);
    m_policyLink = RECT{};
  }
}

void ConfirmationDialog::ReleaseAtEnd() {
  m_notificationsEnabled = false;
  if (m_tree && m_tree->tree()) m_tree->tree()->DeleteAll();
  // The controls still name the fonts; they are told to forget them first.
  for (int id : {kChooserHeadlineControl, kChooserNameControl, kChooserOptionsLink, kChooserPolicyLink})
    if (HWND control = GetDlgItem(m_hwnd, id)) SendMessageW(control, WM_SETFONT, 0, FALSE);
  for (HFONT* font : {&m_headlineFont, &m_nameFont, &m_linkFont})
    if (*font) {
      DeleteObject(*font);
      *font = nullptr;
    }
}

HBRUSH ConfirmationDialog::OnCtlColor(UINT message, HDC hdc, HWND control) {
  const int id = control ? GetDlgCtrlID(control) : 0;
  if (message == WM_CTLCOLORBTN && id == kChooserMakePermanentControl) {
    SetBkMode(hdc, TRANSPARENT);
    return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
  }
  if (message == WM_CTLCOLORSTATIC) {
    if (id == kChooserDefaultColoursControl) return nullptr;
    if (id == kChooserNameControl) SetTextColor(hdc, kNameColour);
    else if (id == kChooserOptionsLink || id == kChooserPolicyLink) SetTextColor(hdc, kLinkColour);
    else if (id == kChooserVersionControl) SetTextColor(hdc, 0);
  }
  return QuessaDialog::OnCtlColor(message, hdc, control);
}

INT_PTR ConfirmationDialog::OnTimer(UINT_PTR id, LPARAM) {
  HWND progress = GetDlgItem(m_hwnd, kChooserProgressControl);
  if (id == kStatusProgressTimer) {
    SendMessageW(progress, PBM_STEPIT, 0, 0);
    const DWORD word = m_status ? m_status->lastResult() : 0;
    if (GetModelFamily() != 0 || word == 4 || word == 7 || word == 8) {
      KillTimer(m_hwnd, kStatusProgressTimer);
      SendMessageW(progress, PBM_SETPOS, kProgressSteps, 0);
      SetTimer(m_hwnd, kStatusDoneTimer, 688, nullptr);
    }
    return 1;
  }
  if (id == kStatusDoneTimer) {
    KillTimer(m_hwnd, kStatusDoneTimer);
    SetCursor(ArrowCursor());
    ShowWindow(progress, SW_HIDE);
    ShowWindow(GetDlgItem(m_hwnd, kChooserStatusArea), SW_SHOW);
    if (IsStatusCheckOffered() == 1) EnableWindow(GetDlgItem(m_hwnd, kStatusCheckCommand), TRUE);
    EnableWindow(GetDlgItem(m_hwnd, IDOK), TRUE);
    return 1;
  }
  return 0;
}

INT_PTR ConfirmationDialog::OnMouseMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  const POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  HWND options = GetDlgItem(m_hwnd, kChooserOptionsLink);
  HWND policy = GetDlgItem(m_hwnd, kChooserPolicyLink);
  const bool overOptions = options && IsWindowVisible(options) && Inside(m_optionsLink, point);
  const bool overPolicy = policy && IsWindowVisible(policy) && Inside(m_policyLink, point);
  if (message == WM_MOUSEMOVE) {
    if (overOptions || overPolicy) {
      if (!m_linkCapture) {
        SetCapture(m_hwnd);
        SetCursor(HandCursor());
        m_linkCapture = true;
      }
    } else if (m_linkCapture) {
      ReleaseCapture();
      SetCursor(ArrowCursor());
      m_linkCapture = false;
    }
    return 0;
  }
  if (message == WM_LBUTTONUP) {
    if (m_linkCapture) {
      ReleaseCapture();
      SetCursor(ArrowCursor());
      m_linkCapture = false;
      if (overOptions) PostMessageW(m_hwnd, WM_COMMAND, kChooserOptionsLink, 0);
      else if (overPolicy) PostMessageW(m_hwnd, WM_COMMAND, kChooserPolicyLink, 0);
      return 0;
    }
    POINT screen = point;
    ClientToScreen(m_hwnd, &screen);
    RECT product{};
    HWND bitmap = GetDlgItem(m_hwnd, kChooserProductBitmapControl);
    std::u16string version;
    if (bitmap && GetWindowRect(bitmap, &product) && screen.x > product.left && screen.x < product.right &&
        screen.y > product.top && screen.y < product.bottom && GetVersionText(version)) {
      char16_t caption[256] = {};
      GetWindowTextW(m_hwnd, caption, 256);
      const std::u16string text = std::u16string(caption) + u"\n\n" + version;
      const ResourceLoader* loader = m_extension ? m_extension->resourceLoader() : nullptr;
      MSGBOXPARAMSW box{};
      box.cbSize = sizeof box;
      box.hwndOwner = m_hwnd;
      box.hInstance = loader ? loader->module() : nullptr;
      box.lpszText = text.c_str();
      box.lpszCaption = caption;
      box.dwStyle = MB_USERICON;
      box.lpszIcon = MAKEINTRESOURCEW(kVersionIcon);
      box.dwLanguageId = loader ? loader->language() : 0;
      MessageBoxIndirectW(&box);
    }
    return 0;
  }
  if (message != WM_RBUTTONDBLCLK) return QuessaDialog::OnMouseMessage(message, wParam, lParam);
  CachedFileReader cache;
  cache.OpenCacheKey();
  cache.ClearCache();
  if (hub::ManagedPolicy* managed = m_extension ? m_extension->GetPolicy() : nullptr) managed->Refresh();
  // No history save and no question, but the fonts and nodes go as they do
  // at any other end, so that nothing of this chooser outlives its window.
  ReleaseAtEnd();
  ::EndDialog(m_hwnd, 4);
  return 1;
}

bool ConfirmationDialog::GetVersionText(std::u16string& out) {
  char16_t path[MAX_PATH] = {};
  const DWORD n = GetModuleFileNameW(static_cast<HMODULE>(hub::Module().instance), path, MAX_PATH);
  if (!n || !hub::Module().instance) return false;
  VS_FIXEDFILEINFO* fixed = nullptr;
  std::unique_ptr<BYTE[]> block(LoadFileVersionInfo(path, &fixed));
  if (!block || !fixed || fixed->dwSignature != 0xFEEF04BD) return false;
  char buffer[64];
  snprintf(buffer, sizeof buffer, "Ver %u.%u.%u.%u", unsigned(HIWORD(fixed->dwProductVersionMS)),
           unsigned(LOWORD(fixed->dwProductVersionMS)), unsigned(HIWORD(fixed->dwProductVersionLS)),
           unsigned(LOWORD(fixed->dwProductVersionLS)));
  for (const char* c = buffer; *c; ++c) out += static_cast<char16_t>(*c);
  return true;
}

void ConfirmationDialog::UpdateSecureIndicator(PrintPath* path) {
  if (!path) return;
  HWND indicator = GetDlgItem(m_hwnd, kChooserSecureControl);
  int asked = 0;
  const bool delivery = m_extension && m_extension->HasJobDeliverySettings(QueueName().c_str(), nullptr, path, &asked);
  if (delivery && path->GetNumericAttribute(u"SecurePrinter") == 1) ShowWindow(indicator, SW_SHOW);
  else if (indicator && IsWindowVisible(indicator)) ShowWindow(indicator, SW_HIDE);
}

void ConfirmationDialog::EnableMakePermanent(bool enable) {
  HWND box = GetDlgItem(m_hwnd, kChooserMakePermanentControl);
  if (!box) return;
  if (hub::ManagedPolicy* policy = PolicyInForce(); policy && !policy->GetPolicyBool(u"ShowMakePermanent", false)) {
    ShowWindow(box, SW_HIDE);
    return;
  }
  if (!enable || !m_extension || !m_extension->destinationContext()) {
    if (GetFocus() == box) SetFocus(GetNextDlgTabItem(m_hwnd, box, FALSE));
    if (m_makePermanent) m_makePermanent->SetChecked(false);
    enable = false;
  }
  EnableWindow(box, enable ? TRUE : FALSE);
}

std::u16string ConfirmationDialog::GetModelKey() {
  TreeViewNode* node = m_tree && m_tree->tree() ? m_tree->tree()->GetNode(nullptr) : nullptr;
  PrintPath* path = DestinationOf(node);
  if (!path) return {};
  std::u16string key;
  if (!path->device.modelName.empty()) MultiByteToWideString(path->device.modelName, key, CP_ACP);
  if (key.empty()) key = path->GetStringAttribute(u"Model");
  if (key.size() > 260) key.resize(260);
  return key;
}

int ConfirmationDialog::GetModelFamily() {
  TreeViewNode* node = m_tree && m_tree->tree() ? m_tree->tree()->GetNode(nullptr) : nullptr;
  PrintPath* path = DestinationOf(node);
  if (!path || path->device.modelName.empty() || path->device.modelName == "NONE") return 0;
  std::u16string wide;
  MultiByteToWideString(path->device.modelName, wide, CP_ACP);
  std::u16string upper = wide;
  CharUpperW(upper.data());
  std::string name;
  WideToAnsiString(upper, name);
  if (name.size() > 255) name.resize(255);
  if (name.find("CANON") != std::string::npos) return 3;
  if (name.find("JX COLOR MFP S") != std::string::npos || name.find("JX MFP S") != std::string::npos) return 1;
  return 0;
}

int ConfirmationDialog::IsStatusCheckOffered() {
  const std::u16string queue = QueueName();
  std::u16string helper;
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ACCESS_USE};
  if (!queue.empty() && OpenPrinterW(const_cast<char16_t*>(queue.c_str()), &printer, &access)) {
    char16_t text[261] = {};
    DWORD type = 0, needed = 0;
    if (GetPrinterDataExW(printer, u"PrinterDriverData", u"JXXMLFileUsed", &type, reinterpret_cast<BYTE*>(text),
                          sizeof text - sizeof(char16_t), &needed) == ERROR_SUCCESS)
      helper = text;
    ClosePrinter(printer);
  }
  const std::u16string key = GetModelKey();
  if (key.empty()) return 0;
  if (helper.empty()) return 1;
  InstallHelperXmlModelKey();
  XMLParserBase parser(helper.c_str());
  if (!parser.Load(nullptr)) return 1;
  // The helper file lists the models whose status the module cannot read
  // (the library also tries the model's hashed key).
  std::u16string model = key;
  XMLGroupFileRecord** records = nullptr;
  int32_t count = 0;
  int offered = 1;
  if (parser.GetModelGroupFiles(u"NTXNotSupported", model.data(), &records, &count) && records && count > 0 &&
      records[0] && records[0]->name && std::u16string(records[0]->name) == u"Disable")
    offered = 0;
  FreeGroupFileRecords(records, count);
  return offered;
}

void ConfirmationDialog::CheckDeviceStatus(HWND button) {
  PrintPath* path = m_tree ? static_cast<PrintPath*>(m_tree->rememberedNode() ? m_tree->rememberedNode()->GetItemData()
                                                                               : nullptr)
                           : nullptr;
  if (!path) return;
  EnableWindow(button, FALSE);
  if (m_status) CloseDeviceStatus();
  else m_status = std::make_unique<NTXCheckStatus>();
  const std::u16string address = path->GetStringAttribute(u"Address");
  ShowWindow(GetDlgItem(m_hwnd, kChooserStatusArea), SW_HIDE);
  const std::u16string queue = QueueName();
  if (HWND progress = GetDlgItem(m_hwnd, kChooserProgressControl); progress && m_status->IsAvailable(queue)) {
    SendMessageW(progress, PBM_SETRANGE, 0, MAKELPARAM(0, kProgressSteps));
    SendMessageW(progress, PBM_SETPOS, 0, 0);
    SendMessageW(progress, PBM_SETSTEP, 1, 0);
    ShowWindow(progress, SW_SHOW);
    SetTimer(m_hwnd, kStatusProgressTimer, 377, nullptr);
  }
  switch (GetModelFamily()) {
    case 0:
      if (m_status->StartStatus(queue, address, GetDlgItem(m_hwnd, kChooserStatusArea))) {
        SetCursor(LoadCursorW(nullptr, IDC_APPSTARTING));
        EnableWindow(GetDlgItem(m_hwnd, IDOK), FALSE);
        SetWindowPos(button, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
      } else {
        EnableWindow(button, TRUE);
      }
      break;
    case 1:
    case 3:
      EnableWindow(GetDlgItem(m_hwnd, IDOK), FALSE);
      EnableWindow(button, TRUE);
      break;
    default: EnableWindow(button, TRUE); break;
  }
}

void ConfirmationDialog::CloseDeviceStatus() {
  if (m_status && m_status->displayOpen()) m_status->CloseStatus();
  HWND area = GetDlgItem(m_hwnd, kChooserStatusArea);
  ShowWindow(area, SW_HIDE);
  InvalidateRect(area, nullptr, TRUE);
  UpdateWindow(m_hwnd);
}

}  // namespace QPrint
