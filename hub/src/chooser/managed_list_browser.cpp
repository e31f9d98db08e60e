// The managed-list web browser (see managed_list_browser.h).
#include "hub/managed_list_browser.h"

#include <cwctype>

#include "hub/cached_file_reader.h"
#include "hub/hub_utilities.h"
#include "hub/job_redirection.h"
#include "hub/module_state.h"
#include "hub/printing_extension.h"
#include "hub/quessa_dialog.h"
#include "hub/resource_loader.h"
#include "hub/run_application_policy.h"
#include "hub/selection_settings.h"
#include "hub/volatile_store.h"
#include "win32/commctrl.h"
#include "win32/files.h"
#include "win32/modules.h"
#include "win32/net.h"
#include "win32/registry.h"
#include "win32/threads.h"

namespace QPrint {

namespace {

constexpr UINT kTitleString = 1;
constexpr UINT kCancelString = 6;
constexpr UINT kPrinterInfoString = 19;
constexpr UINT kAddressLabel = 21;
constexpr UINT kModelLabel = 22;
constexpr UINT kErrorCaption = 27;
constexpr UINT kHelpButtonString = 38;
constexpr UINT kOkString = 44;
constexpr UINT kStatusString = 45;
constexpr UINT kListUnreadable = 73;
constexpr UINT kDefaultGroupString = 88;
constexpr UINT kCommentLabel = 89;
constexpr UINT kNameLabel = 99;
constexpr UINT kPrintString = 111;
constexpr UINT kCostLabel = 128;
constexpr UINT kFirstToolTipString = 130;
constexpr UINT kLocationLabel = 149;
constexpr UINT kPrinterLinkError = 158;
constexpr const char16_t* kRowsBegin = u"<!-- NameValueBegin -->";
constexpr const char16_t* kRowsEnd = u"<!-- NameValueEnd -->";

std::u16string Lower(std::u16string text) {
  for (char16_t& c : text)
    if (c < 0x80) c = static_cast<char16_t>(std::towlower(c));
    else c = static_cast<char16_t>(std::towlower(static_cast<wint_t>(c)));
  return text;
}

bool StartsWith(const std::u16string& text, const char16_t* prefix) {
  return text.compare(0, std::char_traits<char16_t>::length(prefix), prefix) == 0;
}

// A page value as HTML text: the markup characters as entities, so that a
// name or address from a list page can never become markup of the page.
std::u16string HtmlText(const std::u16string& value) {
  std::u16string out;
  out.reserve(value.size());
  for (char16_t c : value) {
    switch (c) {
      case u'&': out += u"&amp;"; break;
      case u'<': out += u"&lt;"; break;
      case u'>': out += u"&gt;"; break;
      case u'"': out += u"&quot;"; break;
      case u'\'': out += u"&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// A text for a command-line value: control characters (a line break would
// end the line the status module reads) are left out.
std::u16string Printable(const std::u16string& text) {
  std::u16string out;
  for (char16_t c : text)
    if (c >= 0x20 && c != 0x7F) out += c;
  return out;
}

bool ReadSize(HKEY key, const char16_t* name, DWORD* value) {
  BYTE data[4] = {};
  DWORD type = 0, size = sizeof data;
  if (RegQueryValueExW(key, name, nullptr, &type, data, &size) != ERROR_SUCCESS || size != 4) return false;
  if (type == REG_DWORD) *value = DWORD(data[0]) | DWORD(data[1]) << 8 | DWORD(data[2]) << 16 | DWORD(data[3]) << 24;
  else if (type == REG_DWORD_BIG_ENDIAN)
    *value = DWORD(data[3]) | DWORD(data[2]) << 8 | DWORD(data[1]) << 16 | DWORD(data[0]) << 24;
  else return false;
  return true;
}

}  // namespace

ManagedListWebBrowserDialog::ManagedListWebBrowserDialog(QuessaPrintingExtension* extension,
                                                         ManagedPortDiscovery* service, ManagedListParser* parser)
    : m_extension(extension), m_service(service), m_parser(parser) {}

ManagedListWebBrowserDialog::~ManagedListWebBrowserDialog() {
  if (m_toolTips) DestroyWindow(m_toolTips);
  if (!m_pageFile.empty()) DeleteFileW(m_pageFile.c_str());
}

std::u16string ManagedListWebBrowserDialog::String(UINT id) const {
  const ResourceLoader* loader = m_extension ? m_extension->resourceLoader() : nullptr;
  return loader ? loader->LoadString(id) : std::u16string();
}

void ManagedListWebBrowserDialog::ErrorBox(HWND window, UINT text) {
  ShowQuessaMessageBox(window, String(text).c_str(), String(kErrorCaption).c_str(), MB_ICONERROR | MB_SETFOREGROUND);
}

std::u16string ManagedListWebBrowserDialog::StartUrl(const std::u16string& listAddress) {
  std::u16string url = listAddress;
  ReplaceAll(url, u"jxmpls://", u"https://");
  ReplaceAll(url, u"jxmpl://", u"http://");
  return url;
}

INT_PTR ManagedListWebBrowserDialog::ShowBrowser(HWND parent, DWORD flag) {
  HMODULE module = LoadLibraryW(kBrowserModule);
  if (!module) return 2;
  DWORD answer = 2;
  bool called = false;
  if (auto browse = reinterpret_cast<BrowseForPrinterFn>(GetProcAddress(module, "BrowseForPrinter"))) {
    const std::u16string start = StartUrl(m_service ? m_service->address() : std::u16string());
    const std::u16string title = String(kTitleString);
    try {
      answer = browse(start.c_str(), this, parent, title.c_str(), start.c_str(), &EventCallback, flag);
      called = true;
    } catch (...) {
      called = false;
    }
  }
  FreeLibrary(module);
  if (!called) return 2;
  return answer == 7 ? 7 : m_result;
}

LRESULT CALLBACK ManagedListWebBrowserDialog::EventCallback(HWND browser, void* context, int code, LPARAM argument,
                                                            LPARAM second) {
  auto* self = static_cast<ManagedListWebBrowserDialog*>(context);
  if (!self) return 1;
  try {
    switch (code) {
      case kBrowserCreated: self->OnBrowserCreated(browser); break;
      case kBrowserNavigate: {
        const auto* text = reinterpret_cast<const char16_t*>(argument);
        auto* cancel = reinterpret_cast<BOOL*>(second);
        if (!text) break;
        const std::u16string url = text;
        if (StartsWith(url, kPrinterLinkPrefix)) {
          if (self->OnPrinterLink(browser, url) && cancel) *cancel = TRUE;
          return 0;
        }
        if (StartsWith(url, kDeviceLinkPrefix)) {
          self->OnDeviceLink(browser, url);
          break;
        }
        if (StartsWith(url, u"jxxml://") || StartsWith(url, u"jxxmls://")) {
          if (self->OnListLink(browser, url) && cancel) *cancel = TRUE;
          return 0;
        }
        break;
      }
      case kBrowserResized: self->OnBrowserResized(browser); break;
      case kBrowserReset:
        if (auto* value = reinterpret_cast<DWORD*>(argument)) *value = self->ResetSelection();
        else self->ResetSelection();
        break;
      case kBrowserConfirmationPage: {
        BOOL chosen = FALSE;
        self->m_pageFile = self->BuildConfirmationPage(&chosen);
        if (auto* page = reinterpret_cast<const char16_t**>(argument))
          *page = self->m_pageFile.empty() ? nullptr : self->m_pageFile.c_str();
        if (auto* out = reinterpret_cast<BOOL*>(second)) *out = chosen;
        break;
      }
      case kBrowserPageTemplate: self->SetPageTemplate(reinterpret_cast<const char16_t*>(argument)); break;
      case kBrowserFinish: {
        const BOOL found = self->Finish();
        if (auto* value = reinterpret_cast<DWORD*>(argument)) *value = found ? 1 : 0;
        break;
      }
      default: break;
    }
  } catch (...) {
  }
  return 1;
}

void ManagedListWebBrowserDialog::SetPageTemplate(const char16_t* text) { m_template = text ? text : u""; }

bool ManagedListWebBrowserDialog::GetQueryValue(const std::u16string& url, const std::u16string& key,
                                                std::u16string& value) {
  const size_t question = url.find(u'?');
  if (question == std::u16string::npos) return false;
  const std::u16string query = url.substr(question + 1);
  const std::u16string lower = Lower(query), wanted = Lower(key) + u"=";
  // Only a whole key counts: "xaddress=" is not "address=".
  for (size_t at = lower.find(wanted); at != std::u16string::npos; at = lower.find(wanted, at + 1)) {
    if (at != 0 && lower[at - 1] != u'&') continue;
    const size_t start = at + wanted.size();
    const size_t end = query.find(u'&', start);
    value = query.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
    return true;
  }
  return false;
}

void ManagedListWebBrowserDialog::ReplaceAll(std::u16string& text, const std::u16string& placeholder,
                                             const std::u16string& value) {
  if (placeholder.empty()) return;
  for (size_t at = text.find(placeholder); at != std::u16string::npos;
       at = text.find(placeholder, at + value.size())) {
    text.replace(at, placeholder.size(), value);
  }
}

BOOL ManagedListWebBrowserDialog::OnPrinterLink(HWND window, const std::u16string& url) {
  m_selected = nullptr;
  // The hub's scheme is read as http to be split; only its query matters.
  std::u16string crackable = u"http" + url.substr(std::char_traits<char16_t>::length(u"jxmpl"));
  char16_t host[256] = {}, path[2048] = {}, extra[4096] = {};
  URL_COMPONENTSW parts{};
  parts.dwStructSize = sizeof parts;
  parts.lpszHostName = host;
  parts.dwHostNameLength = 255;
  parts.lpszUrlPath = path;
  parts.dwUrlPathLength = 2047;
  parts.lpszExtraInfo = extra;
  parts.dwExtraInfoLength = 4095;
  std::u16string query;
  if (InternetCrackUrlW(crackable.c_str(), 0, ICU_DECODE, &parts)) query = extra;
  PrinterEntry entry;
  PrinterFlags flags;
  if (query.empty() || !GetQueryValue(query, u"address", entry.address) ||
      !GetQueryValue(query, u"modelName", entry.model) || !GetQueryValue(query, u"printerName", entry.printerName)) {
    ErrorBox(window, kPrinterLinkError);
    return 0;
  }
  if (!GetQueryValue(query, u"groupName", entry.groupName) || entry.groupName.empty()) {
    entry.groupName = String(kDefaultGroupString);
    if (entry.groupName.empty()) entry.groupName = u"Ungrouped Printers";
  }
  std::u16string value;
  if (GetQueryValue(query, u"ExtCfgType", value)) {
    const char16_t* kinds[] = {u"DeviceIsDestination", u"DeviceIsConfigOnly", u"BidiConfigData", u"XMLBidiConfigData"};
    for (DWORD i = 0; i < 4; ++i)
      if (_wcsicmp(value.c_str(), kinds[i]) == 0) entry.extConfigType = i;
  }
  if (GetQueryValue(query, u"ExtCfgAddr", value)) {
    entry.extConfigAddress = value;
    if (entry.extConfigType == 2 || entry.extConfigType == 3) {
      char16_t configPath[2048] = {};
      URL_COMPONENTSW config{};
      config.dwStructSize = sizeof config;
      config.lpszUrlPath = configPath;
      config.dwUrlPathLength = 2047;
      if (InternetCrackUrlW(value.c_str(), 0, ICU_DECODE, &config)) {
        const size_t slash = value.rfind(u'/');
        entry.extConfigAddress = (slash == std::u16string::npos ? value : value.substr(0, slash)) + configPath;
      }
    }
  }
  if (entry.extConfigType == 2 || entry.extConfigType == 3) {
    GetQueryValue(query, u"PDLPS", entry.pdlPostScript);
    GetQueryValue(query, u"PDLPCL5", entry.pdlPcl5);
    GetQueryValue(query, u"PDLPCL6", entry.pdlPcl6);
    GetQueryValue(query, u"PDLPCL3", entry.pdlPcl3);
  }
  GetQueryValue(query, u"comment", entry.comment);
  GetQueryValue(query, u"location", entry.location);
  GetQueryValue(query, u"cpp", entry.costPerPage);
  if (GetQueryValue(query, u"duplex", value)) flags.duplexUnit = value == u"1" ? 1 : 0;
  if (GetQueryValue(query, u"harddisk", value)) flags.hardDisk = value == u"1" ? 1 : 0;
  if (GetQueryValue(query, u"validate", value) || GetQueryValue(query, u"validatedevice", value))
    flags.validateDevice = value != u"0";
  if (GetQueryValue(query, u"color", value)) flags.colorOff = value == u"0";
  if (GetQueryValue(query, u"jobdelivery", value) && value == u"1") {
    entry.jobDelivery = true;
    GetQueryValue(query, u"JobDeliveryURL", entry.jobDeliveryUrl);
    GetQueryValue(query, u"JobDeliveryModule", entry.jobDeliveryModule);
    GetQueryValue(query, u"JobDeliveryModuleAPI", entry.jobDeliveryModuleApi);
    GetQueryValue(query, u"JobCompleteURL", entry.jobCompleteUrl);
    GetQueryValue(query, u"JobCompleteExe", entry.jobCompleteExe);
    GetQueryValue(query, u"JobCompleteModule", entry.jobCompleteModule);
    GetQueryValue(query, u"JobCompleteAPI", entry.jobCompleteApi);
    if (GetQueryValue(query, u"JobCompleteReUserBrowserSession", value)) entry.reuseBrowserSession = value == u"1";
    if (GetQueryValue(query, u"DestinationVerificationType", value)) {
      DWORD number = 0;
      for (char16_t c : value) {
        if (c < u'0' || c > u'9') break;
        number = number * 10 + DWORD(c - u'0');
      }
      entry.verificationType = number;
    }
    GetQueryValue(query, u"DestinationVerificationAddress", entry.verificationAddress);
    GetQueryValue(query, u"DestinationType", entry.destinationType);
  }
  GetQueryValue(query, u"JobAccountingURL", entry.accountingUrl);
  GetQueryValue(query, u"JobAccountingAPIName", entry.accountingApiName);
  GetQueryValue(query, u"JobAccountingModule", entry.accountingModule);
  if (GetQueryValue(query, u"secureprinter", value)) entry.securePrinter = value == u"1";

  if (m_parser) {
    const std::u16string group = entry.groupName;
    m_parser->ProcessEntry(entry, flags, nullptr);
    if (ManagedListParser::Group* found = m_parser->FindList(group); found && !found->paths.empty()) {
      m_selected = found->paths.back().get();
      m_printerChosen = true;
    }
  }
  if (m_selected && GetQueryValue(query, u"nofinish", value) && value == u"1") {
    m_selected->SetNumericAttribute(u"NoWizardFinish", 1, true);
    m_result = 1;
  }
  if (m_selected) return 1;
  ErrorBox(window, kPrinterLinkError);
  return 0;
}

std::u16string ManagedListWebBrowserDialog::DeviceCheckCommandLine(const std::u16string& moduleFolder,
                                                                   const std::u16string& printerName,
                                                                   const std::u16string& address, POINT cursor) {
  using hub::binding::QuoteCommandLineValue;
  char numbers[64];
  snprintf(numbers, sizeof numbers, " mx=%d my=%d\n", int(cursor.x), int(cursor.y));
  std::u16string line = u"rundll32.exe " + QuoteCommandLineValue(moduleFolder + u"TOVSIB21.DLL") +
                        u",CheckDevice /pname" + QuoteCommandLineValue(Printable(printerName)) + u" /target" +
                        QuoteCommandLineValue(Printable(address));
  for (const char* c = numbers; *c; ++c) line += static_cast<char16_t>(*c);
  return line;
}

BOOL ManagedListWebBrowserDialog::OnDeviceLink(HWND, const std::u16string& url) {
  std::u16string address, show;
  if (!GetQueryValue(url, u"address", address) || address.empty()) return 0;
  GetQueryValue(url, u"show", show);
  if (_wcsicmp(show.c_str(), u"EWS") == 0) return ShellOpenAsync(u"http://" + address) ? 1 : 0;
  if (_wcsicmp(show.c_str(), u"NTX") != 0) return 0;
  RunApplicationPolicy launch;
  if (!launch.IsLaunchAllowed(u"TOVSIB21.DLL")) return 0;
  const std::u16string folder = hub::ModuleFolder();
  // Only the status module of the hub's own folder is started, and only
  // when it is there.
  if (folder.empty() || GetFileAttributesW((folder + u"TOVSIB21.DLL").c_str()) == INVALID_FILE_ATTRIBUTES) return 0;
  std::u16string printerName;
  GetQueryValue(url, u"printerName", printerName);
  POINT cursor{};
  GetCursorPos(&cursor);
  std::u16string line = DeviceCheckCommandLine(folder, printerName, address, cursor);
  char16_t system[MAX_PATH] = {};
  const UINT n = GetSystemDirectoryW(system, MAX_PATH);
  const std::u16string rundll = std::u16string(system, n) + u"\\rundll32.exe";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(rundll.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, folder.c_str(), &startup,
                      &process))
    return 0;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return 1;
}

BOOL ManagedListWebBrowserDialog::OnListLink(HWND window, const std::u16string& url) {
  if (!StartsWith(url, u"jxxml") || !m_parser) {
    ErrorBox(window, kListUnreadable);
    return 0;
  }
  const std::u16string address = u"http" + url.substr(5);
  m_parser->Clear();
  DWORD added = 0;
  std::u16string name;
  ManagedListParser::Group* first = nullptr;
  if (m_parser->ParseList(address, &added, nullptr, 0) == 0 && m_parser->groupCount() > 0)
    first = m_parser->GetGroup(0, name);
  if (!first || first->paths.empty()) {
    ErrorBox(window, kListUnreadable);
    return 0;
  }
  m_selected = first->paths.back().get();
  m_selected->SetNumericAttribute(u"NoWizardFinish", 1, true);
  m_result = 1;
  m_printerChosen = true;
  return 1;
}

void ManagedListWebBrowserDialog::OnBrowserCreated(HWND window) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kJXPrintSettingsKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    DWORD width = 0, height = 0;
    if (ReadSize(key, u"BrowseWidth", &width) && ReadSize(key, u"BrowseHeight", &height) && width > 100 &&
        height > 50) {
      const int x = (GetSystemMetrics(SM_CXSCREEN) - int(width)) / 2;
      const int y = (GetSystemMetrics(SM_CYSCREEN) - int(height)) / 2;
      SetWindowPos(window, nullptr, x, y, int(width), int(height), SWP_NOZORDER);
    }
    RegCloseKey(key);
  }
  m_sizeTracking = true;
  CreateToolTips(window);
  const auto setText = [&](int id, const std::u16string& text) {
    if (!text.empty()) SetDlgItemTextW(window, id, text.c_str());
  };
  setText(kBrowserListName, m_service ? m_service->displayName() : std::u16string());
  setText(kBrowserStatus, String(kStatusString));
  auto* settings = m_extension ? dynamic_cast<SelectionSettings*>(m_extension->selectionSettings()) : nullptr;
  const bool printTime = m_extension && m_extension->reason() == kReasonStartDoc && settings && settings->restricted();
  setText(IDOK, String(printTime ? kPrintString : kOkString));
  setText(IDCANCEL, String(kCancelString));
  setText(7, String(kHelpButtonString));
}

void ManagedListWebBrowserDialog::OnBrowserResized(HWND window) {
  if (!m_sizeTracking) return;
  RECT client{};
  if (!GetClientRect(window, &client)) return;
  const DWORD width = DWORD(client.right - client.left), height = DWORD(client.bottom - client.top);
  if (width <= 100 || height <= 50) return;
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kJXPrintSettingsKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return;
  RegSetValueExW(key, u"BrowseWidth", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&width), sizeof width);
  RegSetValueExW(key, u"BrowseHeight", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&height), sizeof height);
  RegCloseKey(key);
}

void ManagedListWebBrowserDialog::CreateToolTips(HWND window) {
  INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
  if (m_toolTips) DestroyWindow(m_toolTips);
  m_toolTips = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window, nullptr,
                               m_toolTipInstance, nullptr);
  if (!m_toolTips) return;
  const char16_t* fallback[] = {u"Back", u"Forward", u"Stop", u"Refresh", u"Home"};
  for (int i = 0; i < 5; ++i) {
    HWND button = GetDlgItem(window, kBrowserBackButton + i);
    if (!button) continue;
    std::u16string text = String(kFirstToolTipString + i);
    if (text.empty()) text = fallback[i];
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_SUBCLASS;
    tool.hwnd = button;
    tool.uId = static_cast<UINT_PTR>(kBrowserBackButton + i);
    GetClientRect(button, &tool.rect);
    tool.hinst = m_toolTipInstance;
    tool.lpszText = text.data();
    SendMessageW(m_toolTips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  }
}

BOOL ManagedListWebBrowserDialog::ResetSelection() {
  m_result = 2;
  m_selected = nullptr;
  m_printerChosen = false;
  return 1;
}

BOOL ManagedListWebBrowserDialog::Finish() {
  if (!m_selected) return 0;
  m_finished = true;
  m_result = 1;
  return 1;
}

std::u16string ManagedListWebBrowserDialog::BuildConfirmationPage(BOOL* chosen) {
  if (chosen) *chosen = FALSE;
  if (!m_printerChosen || !m_selected || m_template.empty()) return {};
  if (chosen) *chosen = TRUE;
  if (!m_pageFile.empty()) {
    DeleteFileW(m_pageFile.c_str());
    m_pageFile.clear();
  }
  if (m_selected->GetNumericAttribute(u"NoWizardFinish") == 1) return {};
  std::u16string page = m_template;
  ReplaceAll(page, u"$PRINTER_INFO$", HtmlText(String(kPrinterInfoString)));
  ReplaceAll(page, u"$TITLE$", HtmlText(m_selected->GetStringAttribute(u"DisplayString")));
  const size_t begin = page.find(kRowsBegin);
  const size_t end = page.find(kRowsEnd);
  if (begin == std::u16string::npos || end == std::u16string::npos || end < begin) return {};
  const size_t rowStart = begin + std::char_traits<char16_t>::length(kRowsBegin);
  const std::u16string row = page.substr(rowStart, end - rowStart);

  std::u16string model;
  MultiByteToWideString(m_selected->device.modelName, model, CP_ACP);
  bool showAddress = true;
  if (hub::ManagedPolicy* policy = m_extension ? m_extension->GetPolicy() : nullptr;
      policy && policy->IsInForce(m_extension->GetPrinterName(), false))
    showAddress = policy->GetPolicyBool(u"ShowDeviceAddress", false);
  struct Row {
    UINT label;
    std::u16string value;
    bool shown;
    bool formatted;
  } rows[] = {
      {kNameLabel, m_selected->GetStringAttribute(u"DisplayString"), true, false},
      {kModelLabel, model, !model.empty(), true},
      {kAddressLabel, m_selected->GetStringAttribute(u"Address"), showAddress, true},
      {kLocationLabel, m_selected->GetStringAttribute(u"Location"), true, true},
      {kCommentLabel, m_selected->GetStringAttribute(u"Comment"), true, true},
      {kCostLabel, m_selected->GetStringAttribute(u"CPP"), true, true},
  };
  std::u16string built;
  for (size_t i = 0; i < std::size(rows); ++i) {
    Row& r = rows[i];
    if (!r.shown || (i >= 3 && r.value.empty())) continue;
    std::u16string label = String(r.label);
    if (r.formatted) {
      char16_t buffer[1024] = {};
      FormatInsertArguments(buffer, 1024, label.c_str(), 1, u"");
      label = buffer;
    }
    std::u16string one = row;
    ReplaceAll(one, u"$LABEL_NAME$", HtmlText(label));
    ReplaceAll(one, u"$VALUE$", HtmlText(r.value));
    built += one;
  }
  page.replace(begin, end + std::char_traits<char16_t>::length(kRowsEnd) - begin, built);
  return WritePageFile(page);
}

std::u16string ManagedListWebBrowserDialog::WritePageFile(const std::u16string& text) {
  std::u16string name;
  MakeTempFileName(name);
  if (name.empty()) return {};
  name += u".html";
  HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::string bytes;
  bytes.reserve(text.size() * 2);
  for (char16_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  DWORD written = 0;
  const BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
  if (!ok || written != bytes.size()) {
    DeleteFileW(name.c_str());
    return {};
  }
  MoveFileExW(name.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  return name;
}

PrintPath* ManagedListWebBrowserDialog::TakeSelectedPrintPath() {
  if (!m_selected) return nullptr;
  auto* copy = new PrintPath(*m_selected);
  m_selected = nullptr;
  return copy;
}

}  // namespace QPrint
