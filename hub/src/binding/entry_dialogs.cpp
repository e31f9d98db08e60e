// The text prompt, the manual entry of an address and the share account
// (see entry_dialogs.h).
#include "hub/entry_dialogs.h"

#include <algorithm>
#include <vector>

#include "bidi/snmp_community_name.h"
#include "hub/device_verification.h"
#include "hub/hub_utilities.h"
#include "hub/printing_extension.h"
#include "hub/resource_loader.h"
#include "win32/gdi.h"
#include "win32/shell.h"
#include "win32/strings.h"
#include "win32/system.h"
#include "win32/user.h"

namespace {

std::u16string HubString(QuessaPrintingExtension* extension, UINT id) {
  QPrint::ResourceLoader* loader = extension ? extension->resourceLoader() : nullptr;
  return loader ? loader->LoadString(id) : std::u16string();
}

std::u16string ControlText(HWND dialog, int id, int limit) {
  std::vector<char16_t> buffer(size_t(limit) + 1, u'\0');
  const UINT n = GetDlgItemTextW(dialog, id, buffer.data(), limit + 1);
  return std::u16string(buffer.data(), std::min<UINT>(n, UINT(limit)));
}

int Box(HWND owner, QuessaPrintingExtension* extension, const std::u16string& text, UINT type) {
  const std::u16string caption = HubString(extension, kInternalErrorCaptionString);
  return ShowQuessaMessageBox(owner, text.c_str(), caption.c_str(), type | MB_SETFOREGROUND);
}

std::u16string QueueOf(QuessaPrintingExtension* extension) {
  hub::DestinationContext* context = extension ? extension->destinationContext() : nullptr;
  return context ? context->printerName : std::u16string();
}

}  // namespace

// ---- EnterTextDialog ----

EnterTextDialog::EnterTextDialog(QuessaPrintingExtension* extension, UINT titleId, const char16_t* initialText)
    : QuessaDialog(extension), m_titleId(titleId) {
  if (initialText && *initialText) m_text = initialText;
}

EnterTextDialog::~EnterTextDialog() = default;

BOOL EnterTextDialog::OnInitDialog(WPARAM, LPARAM lParam) {
  const std::u16string title = HubString(m_extension, m_titleId);
  if (!title.empty()) SetWindowTextW(m_hwnd, title.c_str());
  SetDlgItemTextW(m_hwnd, kTextPromptEdit, m_text.c_str());
  if (static_cast<ULONG_PTR>(lParam) > 0xFFFF)
    SetDlgItemTextW(m_hwnd, kTextPromptLabel1, HubString(m_extension, HIWORD(lParam)).c_str());
  if (LOWORD(lParam)) SetDlgItemTextW(m_hwnd, kTextPromptLabel2, HubString(m_extension, LOWORD(lParam)).c_str());
  LocalizeControls();
  SetStretchWindow(GetDlgItem(m_hwnd, kDialogStretchControl));
  InitButtons();
  return 1;
}

void EnterTextDialog::EndDialog(INT_PTR result) {
  if (result == IDOK) m_text = ControlText(m_hwnd, kTextPromptEdit, 255);
  QuessaDialog::EndDialog(result);
}

// ---- ManualPrinterEntryDialog ----

namespace QPrint {

ManualPrinterEntryDialog::~ManualPrinterEntryDialog() = default;

BOOL ManualPrinterEntryDialog::OnInitDialog(WPARAM wParam, LPARAM lParam) {
  return EnterTextDialog::OnInitDialog(wParam, lParam);
}

std::unique_ptr<PrintPath> ManualPrinterEntryDialog::Check(const std::u16string& address, UINT* message) {
  *message = kNoPrinterFoundString;
  const std::u16string queue = QueueOf(m_extension);
  std::unique_ptr<PrintPath> path = ResolvePrintPathFromText(m_hwnd, address, u"");
  if (!path) return nullptr;
  WaitCursor wait;
  DWORD status = 0;
  if (!ValidateDestination(path.get(), m_hwnd, &status, queue.c_str(), true)) return nullptr;
  {
    // The community the destination was reached with is the queue's from
    // now on (an empty one too).
    SNMPQueueCommunityName community(queue);
    community.Save(path->GetStringAttribute(u"QuesSNMPCommunityName"));
  }
  *message = kNotThisDriversDeviceString;
  if (!IdentifyDestinationDevice(path.get(), queue.c_str())) return nullptr;
  if (VerifyPdl(path.get(), m_hwnd, queue.c_str(), true) != kPdlPass) return nullptr;

  std::u16string finalAddress = path->GetStringAttribute(u"Address");
  std::u16string display = finalAddress;
  std::u16string model;
  MultiByteToWideString(path->device.modelName, model, CP_ACP);
  if (!finalAddress.empty() && finalAddress[0] != u'\\' && !model.empty())
    display = model + u" (" + finalAddress + u")";
  // The community travels in the address only; the display text never
  // shows it.
  const std::u16string community = path->GetStringAttribute(u"QuesSNMPCommunityName");
  if (!community.empty()) finalAddress = community + u"@" + finalAddress;
  bool delivery = false;
  if (m_extension) {
    int asked = 0;
    delivery = m_extension->HasJobDeliverySettings(queue.c_str(), nullptr, path.get(), &asked);
  }
  std::unique_ptr<PrintPath> final = ResolvePrintPathFromText(m_hwnd, finalAddress, queue);
  if (!final) return nullptr;
  final->SetStringAttribute(u"DisplayString", display, true);
  if (delivery) final->SetNumericAttribute(u"JobDelivery", 1, true);
  final->device = path->device;
  final->hasDevice = true;
  const std::u16string info = path->GetStringAttribute(u"PrinterInfo");
  if (!info.empty()) final->SetStringAttribute(u"PrinterInfo", info, true);
  return final;
}

INT_PTR ManualPrinterEntryDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) != IDOK) return EnterTextDialog::OnCommand(wParam, lParam);
  const std::u16string address = ControlText(m_hwnd, kTextPromptEdit, 383);
  UINT message = 0;
  std::unique_ptr<PrintPath> path = Check(address, &message);
  if (!path) {
    std::u16string text = HubString(m_extension, message);
    if (message == kNotThisDriversDeviceString) {
      std::vector<char16_t> out(text.size() + address.size() + 64);
      FormatInsertArguments(out.data(), out.size(), text.c_str(), 1, address.c_str());
      text = out.data();
    }
    Box(m_hwnd, m_extension, text, message == kNoPrinterFoundString ? MB_ICONINFORMATION : MB_ICONERROR);
    return 1;
  }
  m_path = std::move(path);
  return EnterTextDialog::OnCommand(wParam, lParam);
}

}  // namespace QPrint

// ---- ConnectUNCDialog ----

ConnectUNCDialog::~ConnectUNCDialog() {
  if (m_heading) DeleteObject(m_heading);
}

BOOL ConnectUNCDialog::OnInitDialog(WPARAM wParam, LPARAM lParam) {
  QuessaDialog::OnInitDialog(wParam, lParam);
  if (HWND picture = GetDlgItem(m_hwnd, 290)) {
    auto* bitmap = new OwnerDrawBitmap(picture, 290);
    bitmap->SetTransparent(true, 0xFF00FF);
    QPrint::ResourceLoader* loader = m_extension ? m_extension->resourceLoader() : nullptr;
    if (loader && loader->module()) bitmap->LoadBitmap(290, loader->module());
    if (!AttachOwnerDrawControl(picture, bitmap)) delete bitmap;
  }
  if (HWND group = GetDlgItem(m_hwnd, kShareGroupBox)) {
    auto* box = new OwnerDrawGroupBox(group, kShareGroupBox, 0xBFD0D0, 0xD54600);
    if (!AttachOwnerDrawControl(group, box)) delete box;
  }
  if (HWND heading = GetDlgItem(m_hwnd, kShareHeadingControl)) {
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(heading, WM_GETFONT, 0, 0));
    LOGFONTW lf{};
    if (font && GetObjectW(font, sizeof lf, &lf) == sizeof lf) {
      lf.lfWeight = 800;
      m_heading = CreateFontIndirectW(&lf);
      if (m_heading) SendMessageW(heading, WM_SETFONT, reinterpret_cast<WPARAM>(m_heading), 0);
    }
  }
  SetDlgItemTextW(m_hwnd, kShareNameControl, m_share.c_str());
  SendDlgItemMessageW(m_hwnd, kShareUserEdit, EM_LIMITTEXT, 127, 0);
  SendDlgItemMessageW(m_hwnd, kSharePasswordEdit, EM_LIMITTEXT, 127, 0);
  return 1;
}

INT_PTR ConnectUNCDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) != IDOK) return QuessaDialog::OnCommand(wParam, lParam);
  const std::u16string user = ControlText(m_hwnd, kShareUserEdit, 127);
  char16_t password[128] = {};
  GetDlgItemTextW(m_hwnd, kSharePasswordEdit, password, 128);
  DWORD error = 0;
  {
    WaitCursor wait;
    std::u16string remote = m_share;
    NETRESOURCEW resource{};
    resource.dwType = RESOURCETYPE_PRINT;
    resource.lpRemoteName = remote.data();
    error = WNetAddConnection3W(m_hwnd, &resource, password, user.c_str(), 0);
  }
  // The password was for this one call.
  volatile char16_t* wipe = password;
  for (size_t i = 0; i < 128; ++i) wipe[i] = 0;
  if (error) {
    QPrint::ResourceLoader* loader = m_extension ? m_extension->resourceLoader() : nullptr;
    char16_t text[1024] = {};
    std::u16string message;
    if (FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                       loader ? loader->language() : 0, text, 1024, nullptr))
      message = text;
    else
      message = HubString(m_extension, kConnectionFailedString);
    Box(m_hwnd, m_extension, message, MB_ICONERROR);
    return 1;
  }
  return QuessaDialog::OnCommand(wParam, lParam);
}

void ConnectUNCDialog::EndDialog(INT_PTR result) {
  if (m_heading) {
    SendDlgItemMessageW(m_hwnd, kShareHeadingControl, WM_SETFONT, 0, 0);
    DeleteObject(m_heading);
    m_heading = nullptr;
  }
  QuessaDialog::EndDialog(result);
}

// ---- runners ----

QPrint::PrintPath* RunManualPrinterEntry(HWND owner, QuessaPrintingExtension* extension) {
  const std::u16string example = HubString(extension, kManualEntryExampleString);
  QPrint::ManualPrinterEntryDialog dialog(extension, kManualEntryTitleString, example.c_str());
  const INT_PTR result = ShowQuessaDialog(&dialog, owner, kTextPromptTemplate,
                                          MAKELPARAM(kManualEntryAddressString, kManualEntryLabelString));
  return result == IDOK ? dialog.TakePrintPath() : nullptr;
}

INT_PTR RunShareLogon(HWND owner, const std::u16string& share, QuessaPrintingExtension* extension) {
  ConnectUNCDialog dialog(extension);
  dialog.SetShareName(share);
  return ShowQuessaDialog(&dialog, owner, kShareConnectionTemplate, 0);
}
