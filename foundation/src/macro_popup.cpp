// The helper XML's macros: instructions that fill the pop-up record, the
// pop-up itself (message box, session request or warning dialog) and the
// print-quality switch.
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "foundation/driver_files.h"
#include "foundation/environment.h"
#include "foundation/jx_common.h"
#include "foundation/vorla_ini_helper.h"
#include "foundation/xml_parser_base.h"
#include "win32/modules.h"
#include "win32/oleauto.h"
#include "win32/spooler.h"
#include "win32/strings.h"
#include "win32/user.h"

namespace {

AsyncUiSendFunction g_sender = nullptr;

template <class T>
void SafeRelease(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

void PutU32(BYTE* at, int32_t value) {
  uint32_t v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) at[i] = static_cast<BYTE>(v >> (8 * i));
}

int32_t GetU32(const BYTE* at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(at[i]) << (8 * i);
  return static_cast<int32_t>(v);
}

void PutText(BYTE* at, const char16_t* text, size_t chars) {
  for (size_t i = 0; i < chars; ++i) {
    at[2 * i] = static_cast<BYTE>(text[i] & 0xFF);
    at[2 * i + 1] = static_cast<BYTE>(text[i] >> 8);
  }
}

void GetText(const BYTE* at, char16_t* text, size_t chars) {
  for (size_t i = 0; i < chars; ++i) text[i] = static_cast<char16_t>(at[2 * i] | (at[2 * i + 1] << 8));
  text[chars - 1] = 0;
}

bool NodeText(IXMLDOMNode* node, const char16_t* child, std::u16string& out) {
  if (!node) return false;
  IXMLDOMNode* target = nullptr;
  if (child) {
    BSTR query = SysAllocString(child);
    HRESULT hr = query ? node->selectSingleNode(query, &target) : E_OUTOFMEMORY;
    SysFreeString(query);
    if (hr != S_OK || !target) {
      SafeRelease(target);
      return false;
    }
  } else {
    target = node;
    target->AddRef();
  }
  BSTR text = nullptr;
  HRESULT hr = target->get_text(&text);
  target->Release();
  bool ok = SUCCEEDED(hr) && text;
  if (ok) out.assign(text, SysStringLen(text));
  SysFreeString(text);
  return ok;
}

std::u16string Escape(const std::u16string& text) {
  std::u16string out;
  out.reserve(text.size());
  for (char16_t c : text) {
    switch (c) {
      case u'<': out += u"&lt;"; break;
      case u'>': out += u"&gt;"; break;
      case u'&': out += u"&amp;"; break;
      case u'"': out += u"&quot;"; break;
      case u'\'': out += u"&apos;"; break;
      default:
        // Characters XML cannot carry at all are dropped rather than break the request.
        if (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') break;
        if (c == 0xFFFE || c == 0xFFFF) break;
        out += c;
    }
  }
  return out;
}

bool IsMajorSixOrLater() {
  Environment* environment = GetEnvironment();
  if (!environment) return true;
  return environment->GetOsVersionInfo().dwMajorVersion >= 6;
}

// A component file of the driver INI, as its full path among the driver's
// files when it is one of them; empty when it is not.
std::u16string DriverComponentPath(HANDLE printer, const char16_t* key, const char16_t* defaultName,
                                   std::u16string* bareName) {
  char16_t name[64] = {};
  std::u16string(defaultName).copy(name, 30);
  CVorlaIniHelper ini;
  if (ini.Open(printer)) ini.GetComponentFileName(name, defaultName, key);
  if (bareName) *bareName = name;
  char16_t* full = nullptr;
  std::u16string path;
  if (GetDriverFilePath(printer, &full, name) && full) path = full;
  delete[] full;
  return path;
}

std::u16string PrinterNameOf(HANDLE printer) {
  if (!printer) return u"";
  DWORD needed = 0;
  GetPrinterW(printer, 4, nullptr, 0, &needed);
  if (needed == 0) return u"";
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterW(printer, 4, buffer.data(), needed, &needed)) return u"";
  auto* info = reinterpret_cast<PRINTER_INFO_4W*>(buffer.data());
  return info->pPrinterName ? std::u16string(info->pPrinterName) : u"";
}

}  // namespace

PopupRecordBlock EncodePopupRecord(const PopupRecord& r) {
  PopupRecordBlock block{};
  BYTE* b = block.bytes;
  PutU32(b + 0, r.enabled);
  PutU32(b + 4, r.titleId);
  PutU32(b + 8, r.iconFlags);
  PutU32(b + 12, r.kind);
  PutU32(b + 16, r.messageFlags);
  PutText(b + 20, r.body, kPopupBodyChars);
  PutU32(b + 2068, r.helpId);
  PutU32(b + 2072, r.checkbox);
  PutU32(b + 2076, r.dialogId);
  std::memcpy(b + 2080, r.reserved, sizeof r.reserved);
  PutU32(b + 2092, r.button1);
  PutU32(b + 2096, r.button2);
  PutText(b + 2100, r.resourcePath, kPopupPathChars);
  return block;
}

bool DecodePopupRecord(const BYTE* b, size_t size, PopupRecord& r) {
  if (!b || size < kPopupRecordSize) return false;
  r.enabled = GetU32(b + 0);
  r.titleId = GetU32(b + 4);
  r.iconFlags = GetU32(b + 8);
  r.kind = GetU32(b + 12);
  r.messageFlags = GetU32(b + 16);
  GetText(b + 20, r.body, kPopupBodyChars);
  r.helpId = GetU32(b + 2068);
  r.checkbox = GetU32(b + 2072);
  r.dialogId = GetU32(b + 2076);
  std::memcpy(r.reserved, b + 2080, sizeof r.reserved);
  r.button1 = GetU32(b + 2092);
  r.button2 = GetU32(b + 2096);
  GetText(b + 2100, r.resourcePath, kPopupPathChars);
  return true;
}

std::u16string BuildMessageBoxRequest(const std::u16string& title, const std::u16string& body) {
  std::u16string request =
      u"<?xml version=\"1.0\" ?>"
      u"<asyncPrintUIRequest xmlns=\"http://schemas.microsoft.com/windows/2005/03/printing/asyncui\">"
      u"<v1><requestOpen><messageBoxUI><title>";
  request += Escape(title);
  request += u"</title><body>";
  request += Escape(body);
  request +=
      u"</body><buttons><button><buttonID>IDOK</buttonID></button>"
      u"<button><buttonID>IDCANCEL</buttonID></button></buttons>"
      u"</messageBoxUI></requestOpen></v1></asyncPrintUIRequest>";
  if (request.size() >= kAsyncRequestChars) return u"";
  return request;
}

void SetAsyncUiSendFunction(AsyncUiSendFunction function) { g_sender = function; }
AsyncUiSendFunction GetAsyncUiSendFunction() { return g_sender; }

int XMLParserBase::RunMacro(const char16_t* name, HANDLE printer) {
  if (!name) return 0;
  // A file whose macros call each other in a circle stops here instead of
  // running until the stack is gone.
  if (state_.callDepth >= kMaxMacroCallDepth) return 0;
  IXMLDOMNode* macro = nullptr;
  if (!FindNodeByName(sections_[kXmlMacros], name, &macro)) return 0;
  IXMLDOMNodeList* children = nullptr;
  if (FAILED(macro->get_childNodes(&children)) || !children) {
    SafeRelease(children);
    macro->Release();
    return 0;
  }
  children->Release();
  if (_wcsnicmp(name, u"macro_POP_UP", 12) == 0) popup_.enabled = 1;
  ++state_.callDepth;
  ProcessMacroNode(macro, printer);
  --state_.callDepth;
  macro->Release();
  return 0;
}

void XMLParserBase::ProcessMacroNode(IXMLDOMNode* macro, HANDLE printer) {
  if (!macro) return;
  popup_.helpId = 0;
  popup_.checkbox = 0;
  popup_.button1 = 0;
  popup_.button2 = 0;
  std::memset(popup_.body, 0, sizeof popup_.body);
  state_.stringOrdinal = 0;

  IXMLDOMNodeList* children = nullptr;
  if (FAILED(macro->get_childNodes(&children)) || !children) {
    SafeRelease(children);
    return;
  }
  children->reset();
  IXMLDOMNode* child = nullptr;
  while (children->nextNode(&child) == S_OK && child) {
    DOMNodeType type = NODE_INVALID;
    child->get_nodeType(&type);
    if (type != NODE_ELEMENT) {
      SafeRelease(child);
      continue;
    }
    BSTR nameBstr = nullptr;
    std::u16string name, value;
    if (SUCCEEDED(child->get_nodeName(&nameBstr)) && nameBstr) name.assign(nameBstr, SysStringLen(nameBstr));
    SysFreeString(nameBstr);
    NodeText(child, nullptr, value);
    SafeRelease(child);
    if (name.empty() || value.empty()) break;
    const char16_t* n = name.c_str();
    const char16_t* v = value.c_str();
    switch (name[0]) {
      case u'b':
        if (_wcsicmp(n, u"butt1") == 0) popup_.button1 = _wtoi(v);
        else if (_wcsicmp(n, u"butt2") == 0) popup_.button2 = _wtoi(v);
        break;
      case u'c':
        if (_wcsicmp(n, u"call") == 0) {
          popup_.enabled = 1;
          RunMacro(v, printer);
        } else if (_wcsicmp(n, u"checkbox_present") == 0) {
          popup_.checkbox = _wcsicmp(v, u"TRUE") == 0 ? 1 : 0;
        }
        break;
      case u'd':
        if (_wcsicmp(n, u"dialog_id") == 0) popup_.dialogId = _wtoi(v);
        break;
      case u'h':
        if (_wcsicmp(n, u"help_id") == 0) popup_.helpId = _wtoi(v);
        break;
      case u'i':
        if (_wcsicmp(n, u"icon") == 0) ParseMessageType(v, &popup_.iconFlags);
        break;
      case u'm':
        if (_wcsicmp(n, u"message_type") == 0) ParseMessageType(v, &popup_.messageFlags);
        break;
      case u's':
        if (_wcsicmp(n, u"string_id") == 0) {
          std::u16string reference = value.substr(0, 256);
          ++state_.stringOrdinal;
          FormatStringIdText(printer, reference.c_str(), state_.stringOrdinal);
        } else if (_wcsicmp(n, u"showpopup") == 0) {
          ParseMessageType(v, &popup_.messageFlags);
          ShowPopup(printer);
        }
        break;
      case u't':
        if (_wcsicmp(n, u"title") == 0) popup_.titleId = _wtoi(v);
        break;
      default:  // feature_name, reg_name and unknown names do nothing
        break;
    }
  }
  SafeRelease(child);
  children->Release();
}

bool XMLParserBase::ParseMessageType(const char16_t* word, int32_t* flags) {
  if (!word) return false;
  struct {
    const char16_t* word;
    int32_t flags;
  } const kFlags[] = {{u"MB_OK", 0},          {u"MB_OKCANCEL", 1},          {u"MB_YESNO", 4},
                      {u"MB_ICONWARNING", 0x30}, {u"MB_ICONINFORMATION", 0x40}, {u"TRUE", 1}};
  for (auto& f : kFlags) {
    if (_wcsicmp(word, f.word) == 0) {
      if (flags) *flags = f.flags;
      return true;
    }
  }
  struct {
    const char16_t* word;
    int32_t kind;
  } const kKinds[] = {{u"MSG_BOX", kPopupMessageBox}, {u"MODAL_DLG", kPopupModalDialog},
                      {u"MODELESS_DLG", kPopupModelessDialog}};
  for (auto& k : kKinds) {
    if (_wcsicmp(word, k.word) == 0) {
      popup_.kind = k.kind;
      return true;
    }
  }
  return false;
}

void XMLParserBase::FormatStringIdText(HANDLE printer, const char16_t* reference, int ordinal) {
  if (!reference) return;
  std::u16string ref(reference);
  if (ref.size() > 255) ref.resize(255);
  std::vector<std::u16string> fields;
  size_t start = 0;
  while (true) {
    size_t colon = ref.find(u':', start);
    fields.push_back(ref.substr(start, colon == std::u16string::npos ? std::u16string::npos : colon - start));
    if (colon == std::u16string::npos) break;
    start = colon + 1;
  }
  std::u16string text;
  CJXCommon resources;
  resources.LoadResourceModule(printer);
  if (resources.resourceModule()) {
    char16_t buffer[255] = {};
    uint32_t id = static_cast<uint32_t>(_wtoi(fields[0].c_str()));
    if (LoadStringForUILanguage(resources.resourceModule(), id, buffer, 255) > 0) text = buffer;
  }
  for (size_t i = 1; i < fields.size(); ++i) {
    if (fields[i] == u"N") text += u'\n';
    else if (fields[i] == u"T") text += u'\t';
    else text += u' ';
  }
  std::u16string body = ordinal == 1 ? std::u16string() : std::u16string(popup_.body);
  body += text;
  if (body.size() > kPopupBodyChars - 1) body.resize(kPopupBodyChars - 1);
  std::memset(popup_.body, 0, sizeof popup_.body);
  std::memcpy(popup_.body, body.c_str(), body.size() * sizeof(char16_t));
}

void XMLParserBase::ShowPopup(HANDLE printer) {
  if (!popup_.enabled) return;
  if (popup_.kind == kPopupModalDialog || popup_.kind == kPopupModelessDialog) {
    // The event module is loaded only from the driver's own files, never
    // through the search path.
    std::u16string path = DriverComponentPath(printer, u"Component_F_E", u"TOVEVENT.DLL", nullptr);
    if (path.empty()) return;
    HMODULE module = LoadLibraryW(path.c_str());
    if (!module) return;
    ShowWarningDialog(printer, module);
    if (!IsMajorSixOrLater()) FreeLibrary(module);
    return;
  }
  if (popup_.kind != kPopupMessageBox) return;

  std::u16string title = u"?";
  {
    CJXCommon resources;
    resources.LoadResourceModule(printer);
    char16_t buffer[kResourceStringChars] = {};
    if (resources.resourceModule() && resources.LoadResourceString(static_cast<uint32_t>(popup_.titleId), buffer))
      title = buffer;
  }
  if (IsMajorSixOrLater()) {
    popupResult_ = kPopupOtherAnswer;
    std::u16string request = BuildMessageBoxRequest(title, popup_.body);
    std::u16string printerName = PrinterNameOf(printer);
    AsyncUiSendFunction send = g_sender;
    if (request.empty() || printerName.empty() || !send) return;
    int answer = send(printerName.c_str(), reinterpret_cast<const BYTE*>(request.c_str()),
                      static_cast<DWORD>((request.size() + 1) * sizeof(char16_t)));
    popupResult_ = answer == 1 ? kPopupFirstButton : kPopupOtherAnswer;
    return;
  }
  popupResult_ = MessageBoxW(GetForegroundWindow(), popup_.body, title.c_str(),
                             static_cast<UINT>(popup_.messageFlags | popup_.iconFlags));
}

void XMLParserBase::ShowWarningDialog(HANDLE printer, HMODULE eventModule) {
  if (!eventModule) return;
  std::u16string bare;
  std::u16string path = DriverComponentPath(printer, u"Component_R_B", u"TOVSIB01.DLL", &bare);
  if (path.empty()) path = bare;
  std::memset(popup_.resourcePath, 0, sizeof popup_.resourcePath);
  path.copy(popup_.resourcePath, kPopupPathChars - 1);
  auto show = reinterpret_cast<IShowWarningDialogFn>(GetProcAddress(eventModule, "IShowWarningDialog"));
  if (!show) return;
  popupResult_ = show(printer, EncodePopupRecord(popup_), eventModule);
}

IXMLDOMNode* XMLParserBase::FindQualityGroupCase(const char16_t* value) {
  if (!value) return nullptr;
  IXMLDOMNode* macro = nullptr;
  if (!FindNodeByName(sections_[kXmlMacros], u"macro_PrintQualityGroup", &macro)) return nullptr;
  IXMLDOMNode* switchNode = nullptr;
  bool found = FindNodeByNameAndValue(macro, u"switch", u"PrintQualityGroup", &switchNode);
  macro->Release();
  if (!found) return nullptr;
  IXMLDOMNode* selected = SelectCase(switchNode, u"name", value);
  switchNode->Release();
  return selected;
}

bool XMLParserBase::RunSwitchMacro(bool enable, const char16_t* value, char16_t** mapped) {
  if (!enable || !value || !mapped) return false;
  IXMLDOMNode* selected = FindQualityGroupCase(value);
  if (!selected) return false;
  bool ok = GetSelectOption(selected, mapped);
  selected->Release();
  return ok;
}

bool XMLParserBase::GetQualityGroupSettings(const char16_t* group, char16_t** resolution, char16_t** quickel,
                                            char16_t** lpi) {
  IXMLDOMNode* selected = FindQualityGroupCase(group);
  if (!selected) return false;
  IXMLDOMNodeList* entries = nullptr;
  BSTR query = SysAllocString(u"select_option");
  HRESULT hr = query ? selected->selectNodes(query, &entries) : E_OUTOFMEMORY;
  SysFreeString(query);
  selected->Release();
  if (FAILED(hr) || !entries) {
    SafeRelease(entries);
    return true;
  }
  IXMLDOMNode* entry = nullptr;
  while (entries->nextNode(&entry) == S_OK && entry) {
    std::u16string text;
    NodeText(entry, nullptr, text);
    SafeRelease(entry);
    const size_t dot = text.find(u'.');
    if (dot == std::u16string::npos) continue;
    const std::u16string feature = text.substr(0, dot);
    char16_t** out = nullptr;
    if (feature == u"Resolution" || feature == u"JCLResolution") out = resolution;
    else if (feature == u"Quickel" || feature == u"JCLQuickel") out = quickel;
    else if (feature == u"JXLpiSelection") out = lpi;
    if (!out) continue;
    const std::u16string option = text.substr(dot + 1);
    char16_t* copy = new (std::nothrow) char16_t[option.size() + 1];
    if (!copy) continue;
    std::memcpy(copy, option.c_str(), (option.size() + 1) * sizeof(char16_t));
    delete[] *out;
    *out = copy;
  }
  entries->Release();
  return true;
}

IXMLDOMNode* XMLParserBase::SelectCase(IXMLDOMNode* switchNode, const char16_t* nameTag, const char16_t* value) {
  if (!switchNode || !nameTag || !value) return nullptr;
  BSTR query = SysAllocString(u"case");
  IXMLDOMNodeList* cases = nullptr;
  HRESULT hr = query ? switchNode->selectNodes(query, &cases) : E_OUTOFMEMORY;
  SysFreeString(query);
  LONG count = 0;
  if (FAILED(hr) || !cases || FAILED(cases->get_length(&count)) || count == 0) {
    SafeRelease(cases);
    return nullptr;
  }
  IXMLDOMNode* entry = nullptr;
  IXMLDOMNode* result = nullptr;
  bool stop = false;
  while (!result && !stop && cases->nextNode(&entry) == S_OK && entry) {
    std::u16string name;
    if (!NodeText(entry, nameTag, name)) stop = true;
    else if (_wcsicmp(name.c_str(), value) == 0) result = entry, entry = nullptr;
    SafeRelease(entry);
  }
  cases->Release();
  if (result || stop) return result;
  BSTR defaultQuery = SysAllocString(u"case_default");
  IXMLDOMNode* fallback = nullptr;
  if (!defaultQuery || switchNode->selectSingleNode(defaultQuery, &fallback) != S_OK) SafeRelease(fallback);
  SysFreeString(defaultQuery);
  return fallback;
}

bool XMLParserBase::GetSwitchCaseData(const char16_t* keyword, char16_t** text) {
  if (!keyword || !text || !document_) return false;
  *text = nullptr;
  IXMLDOMNode* switchNode = nullptr;
  if (!FindNodeByNameAndValue(document_, u"//switch", u"JXTarvix", &switchNode) || !switchNode) return false;
  IXMLDOMNode* selected = SelectCase(switchNode, u"name", keyword);
  switchNode->Release();
  if (!selected) return false;
  const bool found = GetAttributeText(selected, u"data", text) != 0;
  selected->Release();
  return found;
}

bool XMLParserBase::GetSelectOption(IXMLDOMNode* caseNode, char16_t** text) {
  if (!caseNode || !text) return false;
  std::u16string option;
  if (!NodeText(caseNode, u"select_option", option) || option.empty()) return false;
  char16_t* copy = new (std::nothrow) char16_t[option.size() + 1];
  if (!copy) return false;
  std::memcpy(copy, option.c_str(), (option.size() + 1) * sizeof(char16_t));
  *text = copy;
  return true;
}
