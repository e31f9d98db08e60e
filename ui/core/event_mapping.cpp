#include "ui/core/event_mapping.h"

#include <cstring>
#include <new>

#include "foundation/driver_files.h"
#include "win32/oleauto.h"
#include "win32/registry.h"

namespace {

const char16_t* const kNames[kHelperEventCount] = {
    u"PrinterEventInitPre",  u"PrinterEventInitPost", u"PrinterEventDelete",   u"PrinterEventConnect",
    u"PrinterEventRefresh",  u"DocEventStartDocPre",  u"DocEventCreateDCPre",  u"DocEventCreateDCPost",
    u"DocEventStartDocPost", u"DocEventStartPage",    u"DocEventEndPage",      u"DocEventResetDCPre",
    u"DocEventResetDCPost",  u"DocPropSheetInit",     u"DocPropSheetDestroy",  u"DevPropSheetInit",
    u"DevPropSheetDestroy",  u"DriverEventInit",      u"DriverEventDelete",    u"CommonUIProp"};

const char* const kExportNames[kHelperEventCount] = {
    "PrinterEventInitPre",  "PrinterEventInitPost", "PrinterEventDelete",  "PrinterEventConnect",
    "PrinterEventRefresh",  "DocEventStartDocPre",  "DocEventCreateDCPre", "DocEventCreateDCPost",
    "DocEventStartDocPost", "DocEventStartPage",    "DocEventEndPage",     "DocEventResetDCPre",
    "DocEventResetDCPost",  "DocPropSheetInit",     "DocPropSheetDestroy", "DevPropSheetInit",
    "DevPropSheetDestroy",  "DriverEventInit",      "DriverEventDelete",   "CommonUIProp"};

template <typename T>
void SafeRelease(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

// The node's text content; false when it cannot be read.
bool NodeText(IXMLDOMNode* node, std::u16string& text) {
  BSTR value = nullptr;
  if (!node || FAILED(node->get_text(&value)) || !value) {
    SysFreeString(value);
    return false;
  }
  text.assign(value, SysStringLen(value));
  SysFreeString(value);
  return true;
}

bool ReadStringValue(HKEY root, const std::u16string& subKey, const char16_t* valueName, std::u16string& out) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, subKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD type = 0;
  DWORD size = 0;
  bool ok = false;
  if (RegQueryValueExW(key, valueName, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ &&
      size >= sizeof(char16_t)) {
    std::u16string buffer(size / sizeof(char16_t) + 1, u'\0');
    if (RegQueryValueExW(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size) ==
        ERROR_SUCCESS) {
      buffer.resize(std::char_traits<char16_t>::length(buffer.c_str()));
      out = buffer;
      ok = true;
    }
  }
  RegCloseKey(key);
  return ok;
}

std::u16string UserDEMKey(KalyPrintDriver& driver) {
  std::u16string name;
  if (!driver.GetDriverName(name) || name.empty()) return std::u16string();
  return u"Software\\Morvane-Tessaly\\DEMFileData\\" + name;
}

}  // namespace

const char16_t* HelperEventName(int32_t event) {
  return event >= 0 && event < kHelperEventCount ? kNames[event] : nullptr;
}

const char* HelperEventExportName(int32_t event) {
  return event >= 0 && event < kHelperEventCount ? kExportNames[event] : nullptr;
}

// ---- CEventLinkedList ----

CEventLinkedList::~CEventLinkedList() { Clear(); }

bool CEventLinkedList::Append(const HelperModuleRecord& source) {
  auto* copy = new (std::nothrow) HelperModuleRecord(source);
  if (!copy) return false;
  auto* node = new (std::nothrow) CEventLinkedList;
  if (!node) {
    delete copy;
    return false;
  }
  node->record = copy;
  if (!head) {
    head = node;
    cursor = node;
    return true;
  }
  CEventLinkedList* last = head;
  while (last->next) last = last->next;
  last->next = node;
  return true;
}

void CEventLinkedList::Clear() {
  CEventLinkedList* node = head;
  while (node) {
    CEventLinkedList* following = node->next;
    delete node->record;
    node->record = nullptr;
    node->next = nullptr;
    delete node;
    node = following;
  }
  head = nullptr;
  cursor = nullptr;
}

int CEventLinkedList::Count() const {
  int count = 0;
  for (const CEventLinkedList* node = head; node; node = node->next) ++count;
  return count;
}

// ---- CXMLEventMapping ----

CXMLEventMapping::CXMLEventMapping(const char16_t* path) {
  if (path) Load(path);
}

CXMLEventMapping::~CXMLEventMapping() { SafeRelease(events_); }

bool CXMLEventMapping::Load(const char16_t* path) {
  SafeRelease(events_);
  // The base reader checks for a helper file of the family, which this file
  // is not; what matters here is only that a document was parsed.
  XMLParserBase::Load(path);
  if (!document()) return false;
  BSTR query = SysAllocString(u"//events/event");
  if (!query) return false;
  IXMLDOMNodeList* list = nullptr;
  HRESULT hr = document()->selectNodes(query, &list);
  SysFreeString(query);
  if (FAILED(hr) || !list) {
    SafeRelease(list);
    return false;
  }
  events_ = list;
  return true;
}

CEventLinkedList* CXMLEventMapping::BuildEventTable() {
  auto* table = new (std::nothrow) CEventLinkedList[kHelperEventCount];
  if (!table) return nullptr;
  table_ = table;
  if (events_) {
    LONG count = 0;
    if (SUCCEEDED(events_->get_length(&count))) {
      for (LONG i = 0; i < count; ++i) {
        IXMLDOMNode* node = nullptr;
        if (SUCCEEDED(events_->get_item(i, &node)) && node) ParseEvent(node, table);
        SafeRelease(node);
      }
    }
  }
  table_ = nullptr;
  return table;
}

void CXMLEventMapping::ParseEvent(IXMLDOMNode* node, CEventLinkedList* table) {
  BSTR name = nullptr;
  bool isEvent = SUCCEEDED(node->get_nodeName(&name)) && name && std::u16string(name) == u"event";
  SysFreeString(name);
  if (!isEvent) return;
  IXMLDOMNodeList* children = nullptr;
  if (FAILED(node->get_childNodes(&children)) || !children) {
    SafeRelease(children);
    return;
  }
  LONG count = 0;
  children->get_length(&count);
  IXMLDOMNode* first = nullptr;
  std::u16string eventName;
  currentEvent_ = -1;
  if (count > 0 && SUCCEEDED(children->get_item(0, &first)) && NodeText(first, eventName)) {
    for (int32_t e = 0; e < kHelperEventCount; ++e)
      if (eventName == kNames[e]) {
        currentEvent_ = e;
        break;
      }
  }
  SafeRelease(first);
  if (currentEvent_ >= 0) {
    for (LONG i = 1; i < count; ++i) {
      IXMLDOMNode* module = nullptr;
      bool ok = SUCCEEDED(children->get_item(i, &module)) && module && ParseModuleEntry(module, table);
      SafeRelease(module);
      if (!ok) break;
    }
  }
  SafeRelease(children);
}

bool CXMLEventMapping::ParseModuleEntry(IXMLDOMNode* node, CEventLinkedList* table) {
  IXMLDOMNode* child = nullptr;
  IXMLDOMNode* grandchild = nullptr;
  std::u16string text;
  bool ok = node->get_firstChild(&child) == S_OK && child && child->get_firstChild(&grandchild) == S_OK &&
            grandchild && NodeText(grandchild, text);
  SafeRelease(grandchild);
  SafeRelease(child);
  if (!ok) return false;
  HelperModuleRecord record;
  const size_t n = text.size() < size_t(HelperModuleRecord::kNameChars - 1) ? text.size()
                                                                            : size_t(HelperModuleRecord::kNameChars - 1);
  std::memcpy(record.moduleName, text.data(), n * sizeof(char16_t));
  record.eventNumber = currentEvent_;
  // A module that cannot be added is passed over; the others are still read.
  table[currentEvent_].Append(record);
  return true;
}

// ---- where the file is named ----

bool IsAcceptedDEMFileName(const std::u16string& name) {
  return name.find(u".dem") != std::u16string::npos && name.find(u"%s") == std::u16string::npos &&
         IsPlainFileName(name);
}

bool ReadDEMFileNameFromDriverKey(KalyPrintDriver& driver, std::u16string& name) {
  std::u16string key;
  std::u16string value;
  if (!driver.GetDriverRegistryKey(key) || key.empty()) return false;
  if (!ReadStringValue(HKEY_LOCAL_MACHINE, key, u"DEMFileName", value) || !IsAcceptedDEMFileName(value)) return false;
  name = value;
  return true;
}

bool ReadUserDEMFile(KalyPrintDriver& driver, std::u16string& name) {
  if (IsSpoolerHostProcess()) return false;
  const std::u16string key = UserDEMKey(driver);
  std::u16string value;
  if (key.empty() || !ReadStringValue(HKEY_CURRENT_USER, key, u"DEMFile", value) || !IsAcceptedDEMFileName(value))
    return false;
  name = value;
  return true;
}

bool SaveUserDEMFile(KalyPrintDriver& driver, const std::u16string& name) {
  const std::u16string subKey = UserDEMKey(driver);
  if (subKey.empty()) return false;
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, subKey.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return false;
  const LSTATUS status = RegSetValueExW(key, u"DEMFile", 0, REG_SZ, reinterpret_cast<const BYTE*>(name.c_str()),
                                        DWORD((name.size() + 1) * sizeof(char16_t)));
  RegCloseKey(key);
  return status == ERROR_SUCCESS;
}
