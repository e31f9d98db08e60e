#include "bidi/data_collection_readout.h"

#include <cstdio>
#include <string>

#include "foundation/com_init.h"
#include "platform/text.h"
#include "win32/windows.h"
#include "win32/xml.h"

namespace udm_readout {

namespace {

std::u16string Ascii(const std::string& s) { return std::u16string(s.begin(), s.end()); }

template <typename T>
void SafeRelease(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

std::vector<std::u16string> BuildWsdNames() {
  std::vector<std::u16string> n = {
      u"MODEL_NAME", u"DEFAULT-DUPLEX-MODE", u"hrDiskStorageMedia2", u"hrMemorySize", u"prtMediaPathType2",
      u"SERIAL_NUMBER", u"PCL-VERSION", u"PS-VERSION", u"PCLXL-VERSION", u"LANGUAGE-FAMILY", u"DESCRIPTION",
      u"VERSION", u"prtMarkerColorantMarkerIndex1", u"prtMediaPathMaxSpeed"};
  auto range = [&n](const char* prefix, int from, int to, const char* suffix = "") {
    for (int i = from; i <= to; ++i) n.push_back(Ascii(prefix + std::to_string(i) + suffix));
  };
  range("prtInputName", 1, 10);
  range("prtInputType", 1, 10);
  n.push_back(u"PRINT_CONTRACT_VERSION_MAJOR");
  n.push_back(u"PRINT_CONTRACT_VERSION_MINOR");
  const char* levels[] = {"DRAFT", "NORMAL", "BEST", "MAX", "ECONOMODE"};
  for (const char* field : {"RESOLUTION", "IMAGING_TECH", "DISPLAY_TAG", "SUPPORTED", "PQMODE"})
    for (const char* level : levels) n.push_back(Ascii(std::string("PQ_") + level + "_" + field));
  for (int c = 1; c <= 3; ++c)
    for (const char* field : {"SUPPORTED", "NAME", "RESOLUTION", "IMAGING_TECH", "DISPLAY_TAG", "PQMODE"})
      n.push_back(Ascii("PQ_CUSTOM" + std::to_string(c) + "_" + field));
  for (const char16_t* s : {u"PROCESS_BLACK", u"PC_CMYK_COLOR_THEMES", u"PC_RGB_COLOR_THEMES",
                            u"PC_DEFAULT_DUPLEX_STANDARD", u"PC_COLOR_SETTINGS", u"PC_EDGE_TO_EDGE"})
    n.push_back(s);
  range("PC_OUTBIN", 1, 10);
  range("PC_OUTBIN", 1, 10, "_ORIENTATION");
  range("PC_OUTBIN", 1, 10, "_FOLDSUPPORTED");
  for (const char16_t* s :
       {u"PC_ONE_STAPLE_LEFT", u"PC_ONE_STAPLE_RIGHT", u"PC_TWO_STAPLE_LEFT", u"PC_TWO_STAPLE_RIGHT",
        u"PC_TWO_STAPLE_TOP", u"PC_TWO_STAPLE_BOTTOM", u"PC_THREE_STAPLE_LEFT", u"PC_THREE_STAPLE_RIGHT",
        u"PC_THREE_STAPLE_TOP", u"PC_THREE_STAPLE_BOTTOM", u"PC_FOLD_AND_STITCH", u"PC_TWO_HOLES_LEFT",
        u"PC_TWO_HOLES_RIGHT", u"PC_TWO_HOLES_TOP", u"PC_TWO_HOLES_BOTTOM", u"PC_THREE_HOLES_LEFT",
        u"PC_THREE_HOLES_RIGHT", u"PC_THREE_HOLES_TOP", u"PC_THREE_HOLES_BOTTOM", u"PC_FOUR_HOLES_LEFT",
        u"PC_FOUR_HOLES_RIGHT", u"PC_FOUR_HOLES_TOP", u"PC_FOUR_HOLES_BOTTOM", u"PC_PUNCH_REGION",
        u"PC_CFold_MaxSheets", u"PC_VFold_MaxSheets", u"INK-SETTINGS-ENABLE"})
    n.push_back(s);
  range("PC_MediaSize", 1, 42);
  for (const char16_t* s : {u"PC_JOB_STORAGE_ENCRYPTION", u"PC_ENCRYPTION_PASSWORD_TYPE",
                            u"PC_ENCRYPTION_PASSWORD_MIN_LENGTH", u"PC_ENCRYPTION_PASSWORD_MAX_LENGTH",
                            u"TABBED-MEDIA-PRINTING", u"COLLATE-ORIGINALS-SUPPORT"})
    n.push_back(s);
  range("PC_MediaType", 2, 48);
  n.push_back(u"PC_EJA_SUPPORT");
  n.push_back(u"PC_MixedOrientationSupport");
  return n;
}

// Asks the collection for one name; true with the value when it has one.
bool Ask(IUdmDataCollection* collection, const std::u16string& name, VARIANT& value) {
  VariantInit(&value);
  if (collection->GetValue(name.c_str(), &value, 0) == 0) return true;
  VariantClear(&value);
  return false;
}

// The text of an attribute of a DOM node, or false when it is absent.
bool AttributeText(IXMLDOMNode* node, const char16_t* name, std::u16string& text) {
  IXMLDOMElement* element = nullptr;
  if (FAILED(node->QueryInterface(IID_IXMLDOMElement, reinterpret_cast<void**>(&element))) || !element)
    return false;
  BSTR attr = SysAllocString(name);
  VARIANT value;
  VariantInit(&value);
  bool found = false;
  if (attr && element->getAttribute(attr, &value) == S_OK && value.vt == VT_BSTR) {
    text = value.bstrVal ? value.bstrVal : u"";
    found = true;
  }
  VariantClear(&value);
  SysFreeString(attr);
  element->Release();
  return found;
}

// Appends the named attribute (or the fallback attribute) of every node of the
// XPath whose node name is exactly the element name. True when at least one
// such node exists, whether or not it had a name.
bool CollectNames(IXMLDOMDocument* document, const std::u16string& xpath, const char16_t* elementName,
                  const char16_t* fallback, std::vector<std::u16string>& names) {
  BSTR query = SysAllocString(xpath.c_str());
  if (!query) return false;
  IXMLDOMNodeList* list = nullptr;
  HRESULT hr = document->selectNodes(query, &list);
  SysFreeString(query);
  if (FAILED(hr) || !list) return false;
  bool any = false;
  LONG length = 0;
  list->get_length(&length);
  for (LONG i = 0; i < length; ++i) {
    IXMLDOMNode* node = nullptr;
    if (FAILED(list->get_item(i, &node)) || !node) continue;
    BSTR nodeName = nullptr;
    node->get_nodeName(&nodeName);
    if (nodeName && std::u16string(nodeName) == elementName) {
      any = true;
      std::u16string text;
      if (AttributeText(node, u"Name", text) || (fallback && AttributeText(node, fallback, text)))
        names.push_back(text);
    }
    SysFreeString(nodeName);
    node->Release();
  }
  list->Release();
  return any;
}

}  // namespace

const std::vector<std::u16string>& WsdNames() {
  static const std::vector<std::u16string> names = BuildWsdNames();
  return names;
}

const char16_t* WsdDefault(const std::u16string& name) {
  static const struct {
    const char16_t* name;
    const char16_t* text;
  } kDefaults[] = {
      {u"PCL-VERSION", u"Version 5.0"}, {u"PS-VERSION", u"Version 3.0"}, {u"PCLXL-VERSION", u"Version 6.0"},
      {u"LANGUAGE-FAMILY", u"6"},       {u"DESCRIPTION", u"PCLXL"},      {u"VERSION", u"Version 6.0"},
  };
  for (const auto& d : kDefaults)
    if (platform::EqualsNoCase(name, d.name)) return d.text;
  return nullptr;
}

bool VariantText(const VARIANT& value, std::u16string& text) {
  char buffer[32];
  switch (value.vt) {
    case VT_I4:
      std::snprintf(buffer, sizeof(buffer), "%ld", static_cast<long>(value.lVal));
      text = Ascii(buffer);
      return true;
    case VT_BSTR:
      text = value.bstrVal ? std::u16string(value.bstrVal, SysStringLen(value.bstrVal)) : std::u16string();
      return true;
    case VT_INT:
      std::snprintf(buffer, sizeof(buffer), "%d", static_cast<int>(value.intVal));
      text = Ascii(buffer);
      return true;
    case VT_ARRAY | VT_UI1: {
      const SAFEARRAY* array = value.parray;
      if (!array || array->cDims != 1 || !array->pvData || array->rgsabound[0].cElements < 8) return false;
      // The low half of an 8-byte big-endian counter.
      const BYTE* b = static_cast<const BYTE*>(array->pvData);
      uint32_t n = (uint32_t{b[4]} << 24) | (uint32_t{b[5]} << 16) | (uint32_t{b[6]} << 8) | uint32_t{b[7]};
      std::snprintf(buffer, sizeof(buffer), "%u", n);
      text = Ascii(buffer);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace udm_readout

void StoreAnswer(UdmAnswerMap& answers, const std::u16string& name, VARIANT& value) {
  std::u16string text;
  if (udm_readout::VariantText(value, text)) answers.emplace(name, std::move(text));  // never replaces
  VariantClear(&value);
}

bool CollectDataMapNames(std::vector<std::u16string>& names, const char16_t* dataMapPath,
                         const std::u16string& protocol) {
  if (!dataMapPath) return false;
  const char16_t* mapElement = nullptr;
  if (platform::EqualsNoCase(protocol, u"IPP"))
    mapElement = u"IPPDataMap";
  else if (platform::EqualsNoCase(protocol, u"OID"))
    mapElement = u"OIDDataMap";
  COMWrapper* com = GetThreadComWrapper(GetCurrentThreadId());
  if (!com) return false;
  HRESULT init = com->Initialize(COINIT_APARTMENTTHREADED);
  bool result = false;
  IXMLDOMDocument* document = nullptr;
  if (SUCCEEDED(init) || init == RPC_E_CHANGED_MODE) {
    if (SUCCEEDED(CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument,
                                   reinterpret_cast<void**>(&document))) &&
        document) {
      document->put_async(VARIANT_FALSE);
      VARIANT source;
      VariantInit(&source);
      source.vt = VT_BSTR;
      source.bstrVal = SysAllocString(dataMapPath);
      VARIANT_BOOL loaded = VARIANT_FALSE;
      if (source.bstrVal) document->load(source, &loaded);
      VariantClear(&source);
      if (loaded == VARIANT_TRUE && mapElement) {
        std::u16string base = std::u16string(u"//") + mapElement;
        if (udm_readout::CollectNames(document, base + u"//StaticDataItem", u"StaticDataItem", nullptr, names))
          result = udm_readout::CollectNames(document, base + u"//DataItem", u"DataItem", u"AttributeID", names);
      }
    }
  }
  udm_readout::SafeRelease(document);
  com->Uninitialize();
  return result;
}

HRESULT ReadCollectionByDataMap(const char16_t* dataMapPath, IUdmDataCollection* collection, UdmAnswerMap& answers) {
  if (!collection) return E_POINTER;
  try {
    VARIANT value;
    if (!udm_readout::Ask(collection, u"cfg:Protocol", value) && !udm_readout::Ask(collection, u"Protocol", value))
      return E_INVALIDARG;
    std::u16string protocol;
    if (value.vt != VT_BSTR) {
      HRESULT hr = VariantChangeType(&value, &value, 0, VT_BSTR);
      if (FAILED(hr)) {
        VariantClear(&value);
        return hr;
      }
    }
    udm_readout::VariantText(value, protocol);
    VariantClear(&value);
    std::vector<std::u16string> names;
    if (!CollectDataMapNames(names, dataMapPath, protocol)) return E_FAIL;
    for (const auto& name : names) {
      if (udm_readout::Ask(collection, name, value)) StoreAnswer(answers, name, value);
    }
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_FAIL;
  }
}

HRESULT ReadWsdCollection(IUdmDataCollection* collection, UdmAnswerMap& answers) {
  if (!collection) return E_POINTER;
  try {
    bool found = false;
    for (const auto& name : udm_readout::WsdNames()) {
      VARIANT value;
      if (udm_readout::Ask(collection, name, value)) {
        StoreAnswer(answers, name, value);
        found = true;
      } else if (const char16_t* text = udm_readout::WsdDefault(name)) {
        answers.emplace(name, text);  // a default does not count as found
      }
    }
    return found ? S_OK : E_FAIL;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_FAIL;
  }
}
