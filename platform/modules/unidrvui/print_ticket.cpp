// The generic driver's print-ticket provider: PrintCapabilities and
// PrintTicket documents built from the queue's description-file features,
// and conversions between tickets and the driver's DEVMODE. Standard
// features carry their print-schema keyword names; every other feature and
// option lives in the driver's private namespace ("ns0000").
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "platform/text.h"
#include "platform/unidrv_devmode.h"
#include "ui_core.h"
#include "win32/print_ticket.h"

#define UNIDRVUI_EXPORT extern "C" __attribute__((visibility("default")))

namespace unidrvui {
namespace {

DEFINE_GUID(CLSID_DriverPrintTicketProvider, 0x46AC151B, 0x8490, 0x4531, 0x96, 0xCC, 0x55, 0xBF, 0x2B, 0xF1, 0x9E, 0x11);

constexpr const char* kFrameworkUri = "http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework";
constexpr const char* kKeywordsUri = "http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords";
constexpr const char16_t* kPrivateUri = u"urn:generic-driver:print-schema:private-keywords";

std::atomic<LONG> g_objects{0};

struct NamePair {
  const char* gpd;
  const char* schema;
};

constexpr NamePair kFeatures[] = {
    {"PaperSize", "psk:PageMediaSize"},          {"MediaType", "psk:PageMediaType"},
    {"InputBin", "psk:JobInputBin"},             {"InputSlot", "psk:JobInputBin"},
    {"Orientation", "psk:PageOrientation"},      {"Resolution", "psk:PageResolution"},
    {"ColorMode", "psk:PageOutputColor"},        {"Duplex", "psk:JobDuplexAllDocumentsContiguously"},
    {"PrintQualityGroup", "psk:PageOutputQuality"}, {"Stapling", "psk:JobStapleAllDocuments"},
};

constexpr NamePair kOptions[] = {
    {"LETTER", "psk:NorthAmericaLetter"},   {"LEGAL", "psk:NorthAmericaLegal"},
    {"EXECUTIVE", "psk:NorthAmericaExecutive"}, {"STATEMENT", "psk:NorthAmericaStatement"},
    {"11X17", "psk:NorthAmerica11x17"},     {"A3", "psk:ISOA3"},
    {"A4", "psk:ISOA4"},                    {"A5", "psk:ISOA5"},
    {"A6", "psk:ISOA6"},                    {"B4", "psk:JISB4"},
    {"B5", "psk:JISB5"},                    {"ENV_10", "psk:NorthAmericaNumber10Envelope"},
    {"ENV_DL", "psk:ISODLEnvelope"},        {"ENV_C5", "psk:ISOC5Envelope"},
    {"ENV_MONARCH", "psk:NorthAmericaMonarchEnvelope"},
    {"PORTRAIT", "psk:Portrait"},           {"LANDSCAPE_CC90", "psk:Landscape"},
    {"LANDSCAPE_CC270", "psk:Landscape"},
    {"NONE", "psk:OneSided"},               {"VERTICAL", "psk:TwoSidedLongEdge"},
    {"HORIZONTAL", "psk:TwoSidedShortEdge"},
    {"AUTO", "psk:AutoSelect"},             {"Mono", "psk:Monochrome"},
    {"Color", "psk:Color"},
};

constexpr int kPagesPerSheet[] = {1, 2, 4, 6, 9, 16};

std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// A private name: a keyword that cannot start an XML name gets a "_" first.
std::string Private(const std::string& keyword) {
  bool startOk = !keyword.empty() && (std::isalpha(static_cast<unsigned char>(keyword[0])) || keyword[0] == '_');
  return "ns0000:" + std::string(startOk ? "" : "_") + keyword;
}

std::string FeatureName(const platform::GpdFeature& f) {
  for (const NamePair& p : kFeatures)
    if (f.keyword == p.gpd) return p.schema;
  return Private("Job" + f.keyword);
}

// A resolution option by its dots per inch ("_600dpi"), when the file gives them.
std::string ResolutionName(const platform::GpdOption& o, int* x, int* y) {
  auto it = o.attributes.find("DPI");
  if (it == o.attributes.end()) return {};
  if (std::sscanf(it->second.c_str(), "PAIR(%d , %d)", x, y) != 2 && std::sscanf(it->second.c_str(), "PAIR(%d,%d)", x, y) != 2)
    return {};
  return "ns0000:_" + std::to_string(*x) + (*x == *y ? "" : "x" + std::to_string(*y)) + "dpi";
}

std::string OptionName(const platform::GpdFeature& f, const platform::GpdOption& o) {
  if (f.keyword == "Resolution") {
    int x = 0, y = 0;
    std::string name = ResolutionName(o, &x, &y);
    if (!name.empty()) return name;
  }
  for (const NamePair& p : kOptions)
    if (o.keyword == p.gpd) return p.schema;
  return Private(o.keyword);
}

std::string DisplayName(const platform::GpdOption& o) {
  return o.displayName.empty() ? o.keyword : platform::ToUtf8(o.displayName);
}

std::string Value(const char* type, const std::string& text) {
  return std::string("<psf:Value xsi:type=\"xsd:") + type + "\">" + Escape(text) + "</psf:Value>";
}

std::string Header(const char* root) {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<psf:") + root + " xmlns:psf=\"" + kFrameworkUri +
         "\" xmlns:psk=\"" + kKeywordsUri +
         "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
         " xmlns:ns0000=\"" + platform::ToUtf8(kPrivateUri) + "\" version=\"1\">\n";
}

std::string ResolutionProperties(const platform::GpdFeature& f, const platform::GpdOption& o, const char* element) {
  int x = 0, y = 0;
  if (f.keyword != "Resolution" || ResolutionName(o, &x, &y).empty()) return {};
  // Appended piece by piece into one string: a chain of temporaries is
  // what the compiler's bounds checks misread here.
  std::string out;
  for (const auto& [axis, value] : {std::pair<const char*, int>{"X", x}, {"Y", y}}) {
    out.append("<psf:").append(element).append(" name=\"psk:Resolution").append(axis).append("\">");
    out.append(Value("integer", std::to_string(value))).append("</psf:").append(element).append(">");
  }
  return out;
}

// A feature the description keeps out of the user interface (data the
// driver carries for itself) is no choice an application offers a person.
bool Concealed(const platform::GpdFeature& f) {
  auto it = f.attributes.find("ConcealFromUI?");
  return it != f.attributes.end() && platform::EqualsNoCase(platform::FromUtf8(it->second), u"TRUE");
}

std::string CapabilitiesXml(const UiCore& core) {
  std::string xml = Header("PrintCapabilities");
  for (const platform::GpdFeature& f : core.gpd().Features()) {
    if (Concealed(f)) continue;
    xml += " <psf:Feature name=\"" + FeatureName(f) + "\">";
    xml += "<psf:Property name=\"psf:SelectionType\">" + Value("QName", "psk:PickOne") + "</psf:Property>";
    xml += "<psf:Property name=\"psk:DisplayName\">" +
           Value("string", f.displayName.empty() ? f.keyword : platform::ToUtf8(f.displayName)) + "</psf:Property>\n";
    for (const platform::GpdOption& o : f.options) {
      xml += "  <psf:Option name=\"" + OptionName(f, o) + "\" constrained=\"psk:None\">";
      xml += "<psf:Property name=\"psk:DisplayName\">" + Value("string", DisplayName(o)) + "</psf:Property>";
      xml += ResolutionProperties(f, o, "ScoredProperty");
      xml += "</psf:Option>\n";
    }
    xml += " </psf:Feature>\n";
  }
  xml += " <psf:Feature name=\"psk:JobNUpAllDocumentsContiguously\">";
  for (int n : kPagesPerSheet)
    xml += "<psf:Option constrained=\"psk:None\"><psf:ScoredProperty name=\"psk:PagesPerSheet\">" +
           Value("integer", std::to_string(n)) + "</psf:ScoredProperty></psf:Option>";
  xml += "</psf:Feature>\n</psf:PrintCapabilities>\n";
  return xml;
}

std::string TicketXml(const UiCore& core, const platform::GpdSelections& selections, LONG copies) {
  std::string xml = Header("PrintTicket");
  for (const platform::GpdFeature& f : core.gpd().Features()) {
    auto it = selections.find(f.keyword);
    const platform::GpdOption* o = it == selections.end() ? nullptr : f.FindOption(it->second);
    if (!o) continue;
    xml += " <psf:Feature name=\"" + FeatureName(f) + "\"><psf:Option name=\"" + OptionName(f, *o) + "\">" +
           ResolutionProperties(f, *o, "ScoredProperty") + "</psf:Option></psf:Feature>\n";
  }
  xml += " <psf:Feature name=\"psk:JobNUpAllDocumentsContiguously\"><psf:Option><psf:ScoredProperty "
         "name=\"psk:PagesPerSheet\">" + Value("integer", "1") + "</psf:ScoredProperty></psf:Option></psf:Feature>\n";
  xml += " <psf:ParameterInit name=\"psk:JobCopiesAllDocuments\">" + Value("integer", std::to_string(copies)) +
         "</psf:ParameterInit>\n";
  xml += "</psf:PrintTicket>\n";
  return xml;
}

std::u16string Attribute(IXMLDOMNode* node, const char16_t* name) {
  std::u16string out;
  IXMLDOMNamedNodeMap* map = nullptr;
  if (FAILED(node->get_attributes(&map)) || !map) return out;
  BSTR key = SysAllocString(name);
  IXMLDOMNode* a = nullptr;
  if (map->getNamedItem(key, &a) == S_OK && a) {
    BSTR text = nullptr;
    if (SUCCEEDED(a->get_text(&text)) && text) out = text;
    SysFreeString(text);
  }
  if (a) a->Release();
  SysFreeString(key);
  map->Release();
  return out;
}

// The elements directly below a node.
std::vector<IXMLDOMNode*> Elements(IXMLDOMNode* parent) {
  std::vector<IXMLDOMNode*> out;
  IXMLDOMNode* child = nullptr;
  if (FAILED(parent->get_firstChild(&child))) return out;
  while (child) {
    DOMNodeType type = NODE_INVALID;
    child->get_nodeType(&type);
    IXMLDOMNode* next = nullptr;
    child->get_nextSibling(&next);
    if (type == NODE_ELEMENT) out.push_back(child);
    else child->Release();
    child = next;
  }
  return out;
}

// The ticket's copy count (psk:JobCopiesAllDocuments), 0 when it gives none
// or one out of range.
LONG TicketCopies(IXMLDOMDocument2* ticket) {
  LONG copies = 0;
  IXMLDOMElement* root = nullptr;
  if (ticket->get_documentElement(&root) != S_OK || !root) return copies;
  for (IXMLDOMNode* node : Elements(root)) {
    BSTR tag = nullptr;
    if (SUCCEEDED(node->get_nodeName(&tag)) && tag && std::u16string(tag) == u"psf:ParameterInit" &&
        Attribute(node, u"name") == u"psk:JobCopiesAllDocuments") {
      BSTR text = nullptr;
      if (SUCCEEDED(node->get_text(&text)) && text) {
        const std::string digits = platform::ToUtf8(text);
        char* end = nullptr;
        const long n = std::strtol(digits.c_str(), &end, 10);
        if (end != digits.c_str() && *end == '\0' && n >= 1 && n <= kMaxCopies) copies = LONG(n);
      }
      SysFreeString(text);
    }
    SysFreeString(tag);
    node->Release();
  }
  root->Release();
  return copies;
}

// The ticket's choices as the description file's selections.
void SelectionsFromTicket(const UiCore& core, IXMLDOMDocument2* ticket, platform::GpdSelections& selections) {
  IXMLDOMElement* root = nullptr;
  if (ticket->get_documentElement(&root) != S_OK || !root) return;
  for (IXMLDOMNode* feature : Elements(root)) {
    std::string fname = platform::ToUtf8(Attribute(feature, u"name"));
    for (IXMLDOMNode* option : Elements(feature)) {
      std::string oname = platform::ToUtf8(Attribute(option, u"name"));
      for (const platform::GpdFeature& f : core.gpd().Features()) {
        if (FeatureName(f) != fname) continue;
        for (const platform::GpdOption& o : f.options)
          if (!oname.empty() && OptionName(f, o) == oname) selections[f.keyword] = o.keyword;
      }
      option->Release();
    }
    feature->Release();
  }
  root->Release();
}

HRESULT LoadInto(IXMLDOMDocument2* doc, const std::string& xml) {
  std::u16string text = platform::FromUtf8(xml);
  BSTR b = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  if (!b) return E_OUTOFMEMORY;
  VARIANT_BOOL ok = VARIANT_FALSE;
  HRESULT hr = doc->loadXML(b, &ok);
  SysFreeString(b);
  return hr == S_OK && ok ? S_OK : E_FAIL;
}

class DriverTicketProvider final : public IPrintTicketProvider {
 public:
  DriverTicketProvider() { ++g_objects; }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IPrintTicketProvider) {
      *ppv = static_cast<IPrintTicketProvider*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    LONG left = --refs_;
    if (!left) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE GetSupportedVersions(HANDLE, INT* ppVersions[], INT* cVersions) override {
    if (!ppVersions || !cVersions) return E_POINTER;
    *ppVersions = static_cast<INT*>(CoTaskMemAlloc(sizeof(INT)));
    if (!*ppVersions) return E_OUTOFMEMORY;
    (*ppVersions)[0] = 1;
    *cVersions = 1;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE BindPrinter(HANDLE hPrinter, INT version, POPTIMIZATIONFLAGS, UINT* pDevModeFlags,
                                        INT* cNamespaces, BSTR** ppNamespaces) override try {
    if (version != 1) return E_INVALIDARG;
    core_ = UiCore::Open(hPrinter, nullptr);
    if (!core_) return HRESULT_FROM_WIN32(GetLastError());
    if (pDevModeFlags) *pDevModeFlags = 0;
    if (cNamespaces && ppNamespaces) {
      *ppNamespaces = static_cast<BSTR*>(CoTaskMemAlloc(sizeof(BSTR)));
      if (!*ppNamespaces) return E_OUTOFMEMORY;
      (*ppNamespaces)[0] = SysAllocString(kPrivateUri);
      *cNamespaces = 1;
    }
    return S_OK;
  } catch (...) {
    return E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE QueryDeviceNamespace(BSTR* pDefaultNamespace) override {
    if (!pDefaultNamespace) return E_POINTER;
    *pDefaultNamespace = SysAllocString(kPrivateUri);
    return *pDefaultNamespace ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE ConvertPrintTicketToDevMode(IXMLDOMDocument2* ticket, ULONG cbIn, PDEVMODE in,
                                                        ULONG* pcbOut, PDEVMODE* ppOut) override try {
    if (!core_) return E_FAIL;
    if (!pcbOut || !ppOut) return E_POINTER;
    *ppOut = nullptr;
    *pcbOut = 0;
    bool whole = in && cbIn >= offsetof(DEVMODEW, dmFields) + 4 && size_t(in->dmSize) + in->dmDriverExtra <= cbIn;
    std::vector<BYTE> dm = whole ? core_->MergedDevmode(in) : core_->DefaultDevmode();
    if (ticket) {
      platform::GpdSelections selections = core_->Selections(dm);
      SelectionsFromTicket(*core_, ticket, selections);
      platform::WriteCoreSelections(dm.data(), dm.size(), core_->gpd(), core_->personality(), selections);
      platform::PublicFieldsFromSelections(core_->gpd(), core_->personality(), selections,
                                           reinterpret_cast<DEVMODEW*>(dm.data()));
      if (const LONG copies = TicketCopies(ticket)) {
        auto* d = reinterpret_cast<DEVMODEW*>(dm.data());
        d->dmCopies = short(copies);
        d->dmFields |= DM_COPIES;
      }
    }
    *ppOut = static_cast<PDEVMODE>(CoTaskMemAlloc(dm.size()));
    if (!*ppOut) return E_OUTOFMEMORY;
    std::memcpy(*ppOut, dm.data(), dm.size());
    *pcbOut = static_cast<ULONG>(dm.size());
    return S_OK;
  } catch (...) {
    return E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE ConvertDevModeToPrintTicket(ULONG cb, PDEVMODE dm, SHIMOPTS,
                                                        IXMLDOMDocument2* ticket) override try {
    if (!core_) return E_FAIL;
    if (!ticket) return E_POINTER;
    std::vector<BYTE> merged = dm && cb >= sizeof(WORD) * 36 && size_t(dm->dmSize) + dm->dmDriverExtra <= cb
                                   ? core_->MergedDevmode(dm)
                                   : core_->DefaultDevmode();
    const short copies = reinterpret_cast<const DEVMODEW*>(merged.data())->dmCopies;
    return LoadInto(ticket, TicketXml(*core_, core_->Selections(merged), copies > 0 ? copies : 1));
  } catch (...) {
    return E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE GetPrintCapabilities(IXMLDOMDocument2*, IXMLDOMDocument2** caps) override try {
    if (!core_) return E_FAIL;
    if (!caps) return E_POINTER;
    *caps = nullptr;
    IXMLDOMDocument2* doc = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument2,
                                  reinterpret_cast<void**>(&doc));
    if (FAILED(hr)) return hr;
    hr = LoadInto(doc, CapabilitiesXml(*core_));
    if (FAILED(hr)) {
      doc->Release();
      return hr;
    }
    *caps = doc;
    return S_OK;
  } catch (...) {
    return E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE ValidatePrintTicket(IXMLDOMDocument2* ticket) override {
    if (!core_) return E_FAIL;
    return ticket ? S_PT_NO_CONFLICT : E_POINTER;
  }

 private:
  ~DriverTicketProvider() { --g_objects; }
  std::atomic<LONG> refs_{1};
  std::unique_ptr<UiCore> core_;
};

class DriverTicketProviderFactory final : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_INVALIDARG;
    if (riid == IID_IUnknown || riid == IID_IClassFactory) {
      *ppv = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    LONG left = --refs_;
    if (!left) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (ppv) *ppv = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    auto* p = new (std::nothrow) DriverTicketProvider();
    if (!p) return E_OUTOFMEMORY;
    HRESULT hr = p->QueryInterface(riid, ppv);
    p->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    g_objects += lock ? 1 : -1;
    return S_OK;
  }

 private:
  std::atomic<LONG> refs_{1};
};

}  // namespace

LONG PrintTicketObjects() { return g_objects; }

}  // namespace unidrvui

UNIDRVUI_EXPORT HRESULT WINAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv) {
  try {
    if (ppv) *ppv = nullptr;
    if (!(rclsid == unidrvui::CLSID_DriverPrintTicketProvider)) return CLASS_E_CLASSNOTAVAILABLE;
    auto* f = new (std::nothrow) unidrvui::DriverTicketProviderFactory();
    if (!f) return E_OUTOFMEMORY;
    HRESULT hr = f->QueryInterface(riid, ppv);
    f->Release();
    return hr;
  } catch (...) {
    return E_FAIL;
  }
}
