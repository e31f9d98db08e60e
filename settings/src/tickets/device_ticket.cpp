#include "settings/tickets/device_ticket.h"

#include "settings/tickets/xml_tree_provider.h"
#include "win32/oleauto.h"

namespace QPrint {

namespace {

const std::u16string kLedmTable[kDevicePathTableCount] = {
    u"MediaHandling", u"ConsumableConfig", u"ProductConfig", u"ProductStatus", u"ProductUsageData", u"PrintConfig",
};

const std::u16string kLegacyTable[kDevicePathTableCount] = {
    u"PaperHandling", u"Zuv", u"SuppliesStatusPage", u"ProductInformation", u"DeviceStatusPage", u"ConfigurationPage",
};

}  // namespace

const std::u16string* LedmPathTable() { return kLedmTable; }
const std::u16string* LegacyPathTable() { return kLegacyTable; }

DeviceTicket::~DeviceTicket() = default;

std::u16string DeviceTicket::Prefixed(const std::u16string& path) const {
  return u"/" + std::u16string(kDeviceTicketRoot) + path;
}

bool DeviceTicket::Initialize(const std::u16string& address, XmlTreeProvider* provider) {
  address_ = address;
  if (address.empty()) return false;
  provider_ = provider;
  if (!provider_) return false;
  if (!OpenCom()) return false;
  if (!provider_->Initialize(address_.c_str())) return false;
  return CreateDocument();
}

bool DeviceTicket::Close() { return true; }

bool DeviceTicket::CreateDocument() {
  if (!XMLTicket::CreateDocument()) return false;
  BSTR name = SysAllocString(kDeviceTicketRoot);
  if (!name) return false;
  IXMLDOMElement* element = nullptr;
  HRESULT hr = document_->createElement(name, &element);
  SysFreeString(name);
  if (FAILED(hr) || !element) return false;
  IXMLDOMNode* added = nullptr;
  hr = document_->appendChild(element, &added);
  if (added) added->Release();
  element->Release();
  if (FAILED(hr)) return false;
  return document_->get_documentElement(&root_) == S_OK && root_;
}

int32_t DeviceTicket::GetDeviceType() { return provider_ ? provider_->GetDeviceType() : 0; }

const std::u16string* DeviceTicket::GetPathTable(int32_t* count) {
  if (count) *count = 0;
  return nullptr;
}

bool DeviceTicket::GetTreeName(const std::u16string& path, std::u16string* name) {
  if (!name) return false;
  size_t first = path.find(u'/');
  size_t second = first == std::u16string::npos ? std::u16string::npos : path.find(u'/', first + 1);
  if (second != std::u16string::npos) {
    *name = path.substr(first + 1, second - first - 1);
    return true;
  }
  int32_t count = 0;
  const std::u16string* table = GetPathTable(&count);
  for (int32_t i = 0; table && i < count; ++i) {
    if (path.find(table[i]) != std::u16string::npos) {
      *name = table[i];
      return true;
    }
  }
  return false;
}

bool DeviceTicket::GetValue(const std::u16string& path, std::u16string* text, bool useCached) {
  if (path.empty() || !text) return false;
  std::u16string tree;
  if (!GetTreeName(path, &tree) || tree.empty()) return false;
  // A device may answer a tree with a page of another root element: that
  // copy stands for the tree, so it is neither fetched again on every query
  // nor kept twice.
  auto arrived = arrivedAs_.find(tree);
  const std::u16string held = arrived == arrivedAs_.end() ? tree : arrived->second;
  if (FindNode(held)) {
    if (useCached) return GetNodeText(path, text);
    if (!RemoveTopLevelNode(held)) return false;
  }
  arrivedAs_.erase(tree);
  if (!provider_) return false;
  char* xml = nullptr;
  DWORD size = 0;
  bool appended = false;
  if (provider_->GetXMLTree(address_.c_str(), tree, &xml, &size, 1) && xml) appended = AppendValue(xml, true);
  provider_->ReleaseTree(xml);
  if (appended) {
    const std::u16string name = LastTreeName();
    if (!name.empty() && name != tree) arrivedAs_[tree] = name;
  }
  return appended && GetNodeText(path, text);
}

std::u16string DeviceTicket::LastTreeName() const {
  std::u16string name;
  IXMLDOMNode* last = nullptr;
  if (root_ && root_->get_lastChild(&last) == S_OK && last) {
    BSTR text = nullptr;
    if (SUCCEEDED(last->get_nodeName(&text)) && text) name = text;
    SysFreeString(text);
    last->Release();
  }
  return name;
}

bool DeviceTicket::GetValues(const std::vector<std::u16string>& paths, std::u16string* text, bool useCached) {
  for (const std::u16string& path : paths)
    if (GetValue(path, text, useCached)) return true;
  return false;
}

bool DeviceTicket::GetChildCount(const std::u16string& path, int32_t* count) {
  if (!count) return false;
  std::u16string ignored;
  GetValue(path, &ignored, true);
  if (!document_) return false;
  IXMLDOMNode* node = SelectNode(Prefixed(path));
  if (!node) return false;
  IXMLDOMNodeList* children = nullptr;
  LONG length = 0;
  bool ok = SUCCEEDED(node->get_childNodes(&children)) && children && SUCCEEDED(children->get_length(&length));
  if (children) children->Release();
  node->Release();
  if (ok) *count = length;
  return ok;
}

bool DeviceTicket::GetNodeText(const std::u16string& path, std::u16string* text) {
  if (path.empty()) return false;
  return XMLTicket::GetNodeText(Prefixed(path), text);
}

bool DeviceTicket::GetNodeName(const std::u16string& path, std::u16string* name) {
  if (path.empty()) return false;
  return XMLTicket::GetNodeName(Prefixed(path), name);
}

bool DeviceTicket::AddNode(const std::u16string& path, const std::u16string& name) {
  if (path.empty()) return false;
  return XMLTicket::AddNode(Prefixed(path), name);
}

bool DeviceTicket::SetNodeText(const std::u16string& path, const std::u16string& text) {
  if (path.empty()) return false;
  return XMLTicket::SetNodeText(Prefixed(path), text);
}

bool DeviceTicket::RemoveNode(const std::u16string& path) {
  if (path.empty()) return false;
  return XMLTicket::RemoveNode(Prefixed(path));
}

bool DeviceTicket::FindNode(const std::u16string& path) {
  if (path.empty()) return false;
  return XMLTicket::FindNode(u"/" + std::u16string(kDeviceTicketRoot) + u"/" + path);
}

int32_t DeviceTicketLEDM::GetDeviceType() { return kDeviceTicketTypeLedm; }

const std::u16string* DeviceTicketLEDM::GetPathTable(int32_t* count) {
  if (count) *count = kDevicePathTableCount;
  return kLedmTable;
}

int32_t DeviceTicketLELegacy::GetDeviceType() { return kDeviceTicketTypeLegacy; }

const std::u16string* DeviceTicketLELegacy::GetPathTable(int32_t* count) {
  if (count) *count = kDevicePathTableCount;
  return kLegacyTable;
}

bool DeviceTicketLELegacy::IsExtended() { return false; }

void CreateDeviceTicketForConnection(const std::u16string& address, DeviceTicket** ticket,
                                     XmlTreeProvider* provider) {
  if (!ticket || address.empty()) return;
  *ticket = nullptr;
  if (!provider) return;
  provider->Initialize(address.c_str());
  switch (provider->GetDeviceType()) {
    case kDeviceTicketTypeLedm:
      *ticket = new DeviceTicketLEDM();
      break;
    case kDeviceTicketTypeLegacy:
      *ticket = new DeviceTicketLELegacy();
      break;
    default:
      break;
  }
}

}  // namespace QPrint
