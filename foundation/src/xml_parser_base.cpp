#include "foundation/xml_parser_base.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "foundation/byte_codec.h"
#include "foundation/com_init.h"
#include "foundation/environment.h"
#include "win32/com.h"
#include "win32/files.h"
#include "win32/oleauto.h"
#include "win32/strings.h"
#include "win32/system.h"
#include "win32/threads.h"

namespace {

ModelKeyFunction g_modelKey = nullptr;

template <class T>
void SafeRelease(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

class TempBstr {
 public:
  explicit TempBstr(const std::u16string& text) : value_(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
  ~TempBstr() { SysFreeString(value_); }
  TempBstr(const TempBstr&) = delete;
  TempBstr& operator=(const TempBstr&) = delete;
  operator BSTR() const { return value_; }
  explicit operator bool() const { return value_ != nullptr; }

 private:
  BSTR value_;
};

char16_t* CopyText(const char16_t* text) {
  size_t n = std::char_traits<char16_t>::length(text);
  char16_t* copy = new (std::nothrow) char16_t[n + 1];
  if (copy) std::memcpy(copy, text, (n + 1) * sizeof(char16_t));
  return copy;
}

// Text of the node's child element, or of the node itself with an empty path.
bool ChildText(IXMLDOMNode* node, const char16_t* child, std::u16string& out) {
  if (!node) return false;
  IXMLDOMNode* target = nullptr;
  if (child && *child) {
    TempBstr query(child);
    if (!query || node->selectSingleNode(query, &target) != S_OK || !target) {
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

std::u16string Upper(std::u16string text) {
  if (!text.empty()) CharUpperW(text.data());
  return text;
}

// The locale's country code (LOCALE_ICOUNTRY); 0 when it cannot be read.
int32_t CountryOfLocale(LCID lcid) {
  char16_t text[8] = {};
  if (GetLocaleInfoW(lcid, LOCALE_ICOUNTRY, text, 8) <= 0) return 0;
  int32_t code = 0;
  for (const char16_t* p = text; *p >= u'0' && *p <= u'9'; ++p) code = code * 10 + (*p - u'0');
  return code;
}

}  // namespace

void SetModelKeyFunction(ModelKeyFunction function) { g_modelKey = function; }

void FreeGroupFileRecords(XMLGroupFileRecord** records, int32_t count) {
  if (!records) return;
  for (int32_t i = 0; i < count; ++i) {
    XMLGroupFileRecord* r = records[i];
    if (!r) continue;
    for (int32_t k = 0; k < r->optionCount; ++k) {
      if (r->optionNames) delete[] r->optionNames[k];
      if (r->optionValues) delete[] r->optionValues[k];
    }
    delete[] r->optionNames;
    delete[] r->optionValues;
    delete[] r->name;
    delete[] r->defaultValue;
    delete r;
  }
  delete[] records;
}

XMLParserBase::XMLParserBase() { Reset(); }

XMLParserBase::XMLParserBase(const char16_t* path) {
  Reset();
  Load(path);
}

XMLParserBase::~XMLParserBase() {
  ReleaseAll();
  delete[] path_;
  path_ = nullptr;
  if (comRecorded_) {
    COMWrapper* wrapper = GetThreadComWrapper(GetCurrentThreadId());
    if (wrapper) wrapper->Uninitialize();
  }
}

void XMLParserBase::ReleaseAll() {
  for (IXMLDOMNodeList*& list : sections_) SafeRelease(list);
  SafeRelease(component_);
  SafeRelease(document_);
}

bool XMLParserBase::Reset() {
  state_ = XMLReaderState();
  countryCode_ = 0;
  COMWrapper* wrapper = GetThreadComWrapper(GetCurrentThreadId());
  if (!wrapper) {
    comUsable_ = 0;
    return false;
  }
  // One balanced initialisation per reader, however often it is reset.
  if (comRecorded_) wrapper->Uninitialize();
  HRESULT hr = wrapper->Initialize(COINIT_APARTMENTTHREADED);
  comRecorded_ = true;
  comUsable_ = (hr == S_OK || hr == S_FALSE) ? 1 : 0;
  return hr == S_OK || hr == S_FALSE || hr == RPC_E_CHANGED_MODE;
}

bool XMLParserBase::LoadDocument() {
  if (!path_ || !*path_) return false;
  FILE* file = _wfopen(path_, u"rb");
  if (!file) return false;
  std::string bytes;
  char buffer[8192];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
  bool readError = std::ferror(file) != 0;
  std::fclose(file);
  if (readError || bytes.empty()) return false;

  SafeRelease(document_);
  IXMLDOMDocument2* document2 = nullptr;
  if (CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument2,
                       reinterpret_cast<void**>(&document2)) == S_OK &&
      document2) {
    document_ = document2;
  } else {
    SafeRelease(document2);
    for (int attempt = 0; attempt < 2 && !document_; ++attempt) {
      IXMLDOMDocument* document = nullptr;
      if (CoCreateInstance(CLSID_DOMDocument, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument,
                           reinterpret_cast<void**>(&document)) == S_OK)
        document_ = document;
      else
        SafeRelease(document);
    }
  }
  if (!document_) return false;

  WCHAR* wide = nullptr;
  if (!ConvertMultiByteToWide(&wide, bytes.c_str()) || !wide) return false;
  BSTR text = SysAllocString(wide);
  delete[] wide;
  if (!text) return false;
  VARIANT_BOOL ok = VARIANT_FALSE;
  HRESULT hr = document_->loadXML(text, &ok);
  SysFreeString(text);
  return SUCCEEDED(hr) && ok == VARIANT_TRUE;
}

IXMLDOMNodeList* XMLParserBase::SelectList(const char16_t* path) {
  if (!component_) return nullptr;
  TempBstr query(path);
  IXMLDOMNodeList* list = nullptr;
  if (!query || FAILED(component_->selectNodes(query, &list))) {
    SafeRelease(list);
    return nullptr;
  }
  return list;
}

bool XMLParserBase::HasNode(const char16_t* path) {
  if (!component_) return false;
  TempBstr query(path);
  IXMLDOMNode* node = nullptr;
  bool found = query && component_->selectSingleNode(query, &node) == S_OK && node;
  SafeRelease(node);
  return found;
}

bool XMLParserBase::Load(const char16_t* path) {
  if (path) {
    char16_t* copy = CopyText(path);
    if (!copy) {
      loaded_ = 0;
      return false;
    }
    delete[] path_;
    path_ = copy;
  }
  ReleaseAll();
  if (!LoadDocument()) {
    loaded_ = 0;
    return false;
  }
  loaded_ = 1;
  {
    TempBstr query(u"device/software/component[name = 'Vorla']");
    IXMLDOMNode* component = nullptr;
    if (!query || document_->selectSingleNode(query, &component) != S_OK || !component) {
      SafeRelease(component);
      loaded_ = 0;
      return false;
    }
    component_ = component;
  }

  bool ok = true;
  sections_[kXmlEvents] = SelectList(u"//helper/events/event");
  sections_[kXmlFeatures] = SelectList(u"//helper/features/feature");
  if (!sections_[kXmlFeatures]) ok = false;
  if (HasNode(u"//helper/ColorQuality/ColorOption"))
    sections_[kXmlColorOptions] = SelectList(u"//helper/ColorQuality/ColorOption");
  sections_[kXmlMacros] = SelectList(u"//helper/macros/macro");
  if (!sections_[kXmlMacros]) ok = false;
  if (!HasNode(u"//helper/presets/preset")) {
    const char16_t* presets = GetSystemCountryCode() == 81 ? u"//helper/presets/presetjapanese"
                                                          : u"//helper/presets/presetenglish";
    if (!HasNode(presets)) presets = u"//helper/presets/presetenglish";
    sections_[kXmlPresets] = SelectList(presets);
  }
  sections_[kXmlJobUIEvents] = SelectList(u"//helper/JobUIEventInfo/JobUIEvent");
  sections_[kXmlHybridSettings] = SelectList(u"//helper/hybrid_setting/hybrid");
  sections_[kXmlProxyModules] = SelectList(u"//helper/Proxy_Dll");
  sections_[kXmlBandSizes] = SelectList(u"//helper/Band_Size/option");
  sections_[kXmlCommandCallbacks] = SelectList(u"//helper/Command_Callback/Callback");
  sections_[kXmlCommandStore] = SelectList(u"//helper/Command_Store/Command");
  sections_[kXmlBorderless] = SelectList(u"//helper/BorderlessSettings/Borderless");
  sections_[kXmlMargins] = SelectList(u"//helper/MarginValues/Margin");
  sections_[kXmlMacros2] = SelectList(u"//helper/macros/macro");
  sections_[kXmlMacros3] = SelectList(u"//helper/macros/macro");
  sections_[kXmlMacros4] = SelectList(u"//helper/macros/macro");
  sections_[kXmlDocUISettings] = SelectList(u"//helper/DocUISettings/DocSetting");
  sections_[kXmlPaperOptions] = SelectList(u"//helper/PapersizeSetting/Paperoption");
  sections_[kXmlPmlData] = SelectList(u"//helper/PmlOIDs/pmldata");
  const char16_t* device = GetSystemCountryCode() == 81 ? u"//helper/DeviceSettings/japanesesetting"
                                                       : u"//helper/DeviceSettings/englishsetting";
  if (HasNode(device)) sections_[kXmlDeviceSettings] = SelectList(device);
  sections_[kXmlRollSheetData] = SelectList(u"//helper/ZQDRollSheetData");
  sections_[kXmlDeviceRollWidths] = SelectList(u"//helper/ZQDDeviceSetting/RollWidth");
  sections_[kXmlRollTypes] = SelectList(u"//helper/ZQDDeviceSetting/RollType");
  sections_[kXmlRollWidths] = SelectList(u"//helper/ZQDRollWidth/RollWidth");
  sections_[kXmlEmfSpoolOptions] = SelectList(u"//helper/EnableEMFSpool/EMFOption");
  sections_[kXmlGroups] = SelectList(u"//helper/groups/group");
  if (!ok) loaded_ = 0;
  return ok;
}

bool XMLParserBase::FindNodeByName(IXMLDOMNodeList* list, const char16_t* name, IXMLDOMNode** node) {
  if (node) *node = nullptr;
  if (!list || !name || !node) return false;
  list->reset();
  IXMLDOMNode* entry = nullptr;
  while (list->nextNode(&entry) == S_OK && entry) {
    std::u16string text;
    if (!ChildText(entry, u"name", text) || text.empty()) {
      entry->Release();
      return false;
    }
    if (_wcsicmp(text.c_str(), name) == 0) {
      *node = entry;
      return true;
    }
    SafeRelease(entry);
  }
  SafeRelease(entry);
  return false;
}

bool XMLParserBase::FindNodeByNameAndValue(IXMLDOMNode* context, const char16_t* path, const char16_t* name,
                                           IXMLDOMNode** node) {
  if (node) *node = nullptr;
  if (!context || !path || !node) return false;
  if (!name) {
    TempBstr query(path);
    IXMLDOMNode* first = nullptr;
    if (query && context->selectSingleNode(query, &first) == S_OK && first) {
      *node = first;
      return true;
    }
    SafeRelease(first);
    return false;
  }
  TempBstr query(std::u16string(path) + u"//name");
  IXMLDOMNodeList* names = nullptr;
  if (!query || FAILED(context->selectNodes(query, &names)) || !names) {
    SafeRelease(names);
    return false;
  }
  IXMLDOMNode* candidate = nullptr;
  bool found = false;
  while (!found && names->nextNode(&candidate) == S_OK && candidate) {
    std::u16string text;
    if (ChildText(candidate, nullptr, text) && _wcsicmp(text.c_str(), name) == 0) {
      IXMLDOMNode* parent = nullptr;
      if (SUCCEEDED(candidate->get_parentNode(&parent)) && parent) {
        *node = parent;
        found = true;
      }
    }
    SafeRelease(candidate);
  }
  names->Release();
  return found;
}

int XMLParserBase::GetAttributeText(IXMLDOMNode* node, const char16_t* attribute, char16_t** text) {
  if (!node || !attribute || !text) return 0;
  IXMLDOMNamedNodeMap* attributes = nullptr;
  if (FAILED(node->get_attributes(&attributes)) || !attributes) return 0;
  int result = 0;
  TempBstr name(attribute);
  IXMLDOMNode* item = nullptr;
  if (name && attributes->getNamedItem(name, &item) == S_OK && item) {
    VARIANT value;
    VariantInit(&value);
    if (SUCCEEDED(item->get_nodeValue(&value)) && value.vt == VT_BSTR && value.bstrVal) {
      *text = CopyText(value.bstrVal);
      result = *text ? 1 : 0;
    }
    VariantClear(&value);
  }
  SafeRelease(item);
  attributes->Release();
  return result;
}

int32_t XMLParserBase::GetSystemCountryCode() {
  if (countryCode_ >= 1) return countryCode_;
  int32_t code = CountryOfLocale(GetSystemDefaultLCID());
  countryCode_ = code > 0 ? code : 1;
  return countryCode_;
}

bool XMLParserBase::IsEuropeanUnionCountry() {
  static const int32_t kCodes[] = {30,  31,  32,  33,  34,  36,  39,  40,  43,  44,  45,  46,  48,  49,  351, 352,
                                   353, 356, 357, 358, 359, 370, 371, 372, 386, 420, 421};
  int32_t code = GetSystemCountryCode();
  for (int32_t c : kCodes)
    if (c == code) return true;
  return false;
}

IXMLDOMNode* XMLParserBase::FindModelGroup(const char16_t* feature, char16_t* model) {
  if (!sections_[kXmlFeatures] || !feature || !model) return nullptr;
  CharUpperW(model);
  std::u16string name(model);
  std::u16string key;
  if (g_modelKey) {
    std::u16string scratch(name);
    char16_t* hashed = g_modelKey(scratch.data());
    // A name the hash leaves unhashed ("DEFAULT" in it) finds no group.
    if (!hashed) return nullptr;
    key = Upper(hashed);
    delete[] hashed;
    if (key == name) return nullptr;
  }
  IXMLDOMNode* entry = nullptr;
  if (!FindNodeByName(sections_[kXmlFeatures], feature, &entry)) return nullptr;
  IXMLDOMNodeList* groups = nullptr;
  TempBstr query(u"prn_grp");
  HRESULT hr = query ? entry->selectNodes(query, &groups) : E_OUTOFMEMORY;
  entry->Release();
  if (FAILED(hr) || !groups) {
    SafeRelease(groups);
    return nullptr;
  }
  IXMLDOMNode* group = nullptr;
  IXMLDOMNode* result = nullptr;
  while (!result && groups->nextNode(&group) == S_OK && group) {
    char16_t* models = nullptr;
    if (GetAttributeText(group, u"models", &models)) {
      std::u16string list = Upper(models);
      if (list.find(name) != std::u16string::npos || (!key.empty() && list.find(key) != std::u16string::npos)) {
        result = group;
        group = nullptr;
      }
      delete[] models;
    }
    SafeRelease(group);
  }
  groups->Release();
  return result;
}

bool XMLParserBase::GetModelGroupFiles(const char16_t* feature, char16_t* model, XMLGroupFileRecord*** records,
                                       int32_t* count) {
  IXMLDOMNode* group = FindModelGroup(feature, model);
  if (!group) return false;
  if (records && count) {
    *records = nullptr;
    *count = 0;
    IXMLDOMNodeList* files = nullptr;
    TempBstr query(u"fname");
    LONG length = 0;
    if (query && SUCCEEDED(group->selectNodes(query, &files)) && files && SUCCEEDED(files->get_length(&length)) &&
        length > 0) {
      XMLGroupFileRecord** array = new (std::nothrow) XMLGroupFileRecord*[static_cast<size_t>(length)]();
      if (array) {
        for (LONG i = 0; i < length; ++i) {
          IXMLDOMNode* file = nullptr;
          if (files->get_item(i, &file) != S_OK || !file) {
            SafeRelease(file);
            break;
          }
          auto* record = new (std::nothrow) XMLGroupFileRecord();
          if (record) {
            GetAttributeText(file, u"name", &record->name);
            GetAttributeText(file, u"default", &record->defaultValue);
            IXMLDOMNodeList* options = nullptr;
            TempBstr optionQuery(u"option");
            LONG optionCount = 0;
            if (optionQuery && SUCCEEDED(file->selectNodes(optionQuery, &options)) && options &&
                SUCCEEDED(options->get_length(&optionCount)) && optionCount > 0) {
              record->optionNames = new (std::nothrow) char16_t*[static_cast<size_t>(optionCount)]();
              record->optionValues = new (std::nothrow) char16_t*[static_cast<size_t>(optionCount)]();
              if (!record->optionNames || !record->optionValues) {
                delete[] record->optionNames;
                delete[] record->optionValues;
                record->optionNames = record->optionValues = nullptr;
              } else {
                record->optionCount = optionCount;
                for (LONG k = 0; k < optionCount; ++k) {
                  IXMLDOMNode* option = nullptr;
                  if (options->get_item(k, &option) == S_OK && option) {
                    GetAttributeText(option, u"name", &record->optionNames[k]);
                    GetAttributeText(option, u"value", &record->optionValues[k]);
                  }
                  SafeRelease(option);
                }
              }
            }
            SafeRelease(options);
          }
          array[i] = record;
          file->Release();
          if (!record) break;
        }
        *records = array;
        *count = length;
      }
    }
    SafeRelease(files);
  }
  group->Release();
  return true;
}

bool XMLParserBase::GetBorderlessOverspray(IXMLDOMNode* first, const char16_t* paper, char16_t partner[kPartnerChars],
                                           float* left, float* top, float* right, float* bottom) {
  if (!first || !paper || !partner) return false;
  IXMLDOMNode* entry = first;
  entry->AddRef();
  bool result = false;
  while (entry) {
    DOMNodeType type = NODE_INVALID;
    if (SUCCEEDED(entry->get_nodeType(&type)) && type == NODE_ELEMENT) {
      std::u16string borderless, plain, value;
      ChildText(entry, u"Borderless_Paper", borderless);
      if (!ChildText(entry, u"Paper", plain)) plain.clear();
      if (borderless.size() >= kPartnerChars) borderless.resize(kPartnerChars - 1);
      if (plain.size() >= kPartnerChars) plain.resize(kPartnerChars - 1);
      float values[4] = {0, 0, 0, 0};
      const char16_t* names[4] = {u"Overspray_Left", u"Overspray_Top", u"Overspray_Right", u"Overspray_Bottom"};
      for (int i = 0; i < 4; ++i) {
        if (ChildText(entry, names[i], value)) {
          std::string narrow(value.begin(), value.end());
          std::sscanf(narrow.c_str(), "%f", &values[i]);
        }
      }
      const std::u16string* answer = nullptr;
      bool matched = false;
      if (_wcsicmp(borderless.c_str(), paper) == 0) {
        matched = true;
        if (!plain.empty()) answer = &plain;
      } else if (_wcsicmp(plain.c_str(), paper) == 0) {
        matched = true;
        answer = &borderless;
      }
      if (matched) {
        if (answer) {
          std::memcpy(partner, answer->c_str(), (answer->size() + 1) * sizeof(char16_t));
        }
        if (left) *left = values[0];
        if (top) *top = values[1];
        if (right) *right = values[2];
        if (bottom) *bottom = values[3];
        result = true;
        break;
      }
    }
    IXMLDOMNode* next = nullptr;
    if (FAILED(entry->get_nextSibling(&next))) next = nullptr;
    entry->Release();
    entry = next;
  }
  SafeRelease(entry);
  return result;
}

bool GetRollSheetData(IXMLDOMNode* node, char16_t** minJobPageWidth, char16_t** maxJobPageWidth,
                      char16_t** rollRealWidth, char16_t** minJobPageHeight, char16_t** maxJobPageHeight) {
  if (!node) return false;
  struct {
    const char16_t* name;
    char16_t** out;
  } fields[] = {{u"MinJobPageWidth", minJobPageWidth},
                {u"MaxJobPageWidth", maxJobPageWidth},
                {u"RollRealWidth", rollRealWidth},
                {u"MinJobPageHeight", minJobPageHeight},
                {u"MaxJobPageHeight", maxJobPageHeight}};
  bool last = false;
  for (auto& f : fields) {
    std::u16string text;
    bool read = false;
    if (f.out && ChildText(node, f.name, text)) {
      char16_t* copy = CopyText(text.c_str());
      if (copy) {
        *f.out = copy;
        read = true;
      }
    }
    last = read;
  }
  return last;
}

void TrimMakerModelName(char16_t* model, const char16_t* makerWord) {
  if (!model) return;
  CharUpperW(model);
  std::u16string text(model);
  if (!makerWord || !*makerWord || text.find(Upper(makerWord)) == std::u16string::npos) return;
  size_t jx = text.find(u"JX");
  if (jx != std::u16string::npos) {
    size_t cut = jx;
    while (cut > 0 && model[cut - 1] == u' ') --cut;
    for (size_t i = cut; i < jx; ++i) model[i] = 0;
    return;
  }
  if (text.find(u'.') != std::u16string::npos) {
    size_t blank = text.rfind(u' ');
    if (blank != std::u16string::npos) model[blank] = 0;
  }
}
