// The capability query of an auto-configuration run: the request, the one
// call to the device, and every answer into the bidi cache.
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "bidi/bidi_cache.h"
#include "bidi/connection_factory.h"
#include "bidi/corvex_bidi_connection.h"
#include "bidi/printer_handle_utils.h"
#include "bidi/udm_connection.h"
#include "foundation/com_init.h"
#include "foundation/device_port_resolver.h"
#include "foundation/print_contract_caps.h"
#include "platform/text.h"
#include "ui/autoconfig/cbidi.h"
#include "ui/core/base/jx_utility.h"
#include "win32/com.h"
#include "win32/system.h"
#include "win32/oleauto.h"
#include "win32/spooler.h"
#include "win32/strings.h"
#include "win32/xml.h"

using std::u16string;

namespace {

constexpr const char16_t* kJctDataKey = u"PrinterDriverData\\JCTData";
constexpr DWORD kUnknownNumber = 6400;

char16_t* Copy(const char16_t* text) {
  const size_t n = std::char_traits<char16_t>::length(text);
  char16_t* copy = new (std::nothrow) char16_t[n + 1]();
  if (copy) std::memcpy(copy, text, n * sizeof(char16_t));
  return copy;
}

bool SameNoCase(const char16_t* a, const char16_t* b) {
  return a && b && platform::EqualsNoCase(std::u16string_view(a), std::u16string_view(b));
}

// The model name as the family rules compare it: the ANSI text widened, at
// most 256 characters, a to z upper-cased.
u16string UpperModelName(const std::string& text) {
  u16string wide;
  const int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), int(text.size()), nullptr, 0);
  if (n > 0) {
    wide.resize(size_t(n));
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), int(text.size()), wide.data(), n);
  }
  if (wide.size() > 256) wide.resize(256);
  for (char16_t& c : wide)
    if (c >= u'a' && c <= u'z') c = char16_t(c - u'a' + u'A');
  return wide;
}

void WriteSupportsJct(HANDLE printer, DWORD value) {
  SetPrinterDataExW(printer, kJctDataKey, u"SupportsJCT", REG_DWORD, reinterpret_cast<BYTE*>(&value), 4);
}

// Bytes as UTF-16, one to one, cut at the first zero.
u16string Widen(const BYTE* data, DWORD size) {
  u16string out;
  for (DWORD i = 0; i < size && data[i]; ++i) out.push_back(char16_t(data[i]));
  return out;
}

// Texts are stored up to their first zero character, plus one terminator.
bool SetText(BidiCache& cache, const char16_t* name, const u16string& text) {
  u16string value = text.substr(0, text.find(u'\0'));
  return cache.SetValue(name, reinterpret_cast<const BYTE*>(value.c_str()), DWORD((value.size() + 1) * 2), REG_SZ);
}

bool Utf8ToWide(const BYTE* data, DWORD size, u16string& out) {
  if (size == 0) {
    out.clear();
    return true;
  }
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, reinterpret_cast<const char*>(data), int(size),
                                    nullptr, 0);
  if (n <= 0) return false;
  out.resize(size_t(n));
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, reinterpret_cast<const char*>(data), int(size), out.data(), n);
  return true;
}

// No zero byte before the last one: the bytes can stand as a text.
bool IsTextLike(const BYTE* data, DWORD size) {
  for (DWORD i = 0; i + 1 < size; ++i)
    if (data[i] == 0) return false;
  return true;
}

}  // namespace

bool AppendBidiRequestNode(BidiRequestNode** list, const char16_t* name, const char16_t* oidText) {
  if (!list || !name || !oidText) return false;
  auto* node = new (std::nothrow) BidiRequestNode{Copy(name), Copy(oidText), nullptr};
  if (!node) return false;
  if (!node->name || !node->oidText) {
    delete[] node->name;
    delete[] node->oidText;
    delete node;
    return false;
  }
  BidiRequestNode** tail = list;
  while (*tail) tail = &(*tail)->next;
  *tail = node;
  return true;
}

void FreeBidiRequestList(BidiRequestNode** list) {
  if (!list) return;
  for (BidiRequestNode* node = *list; node;) {
    BidiRequestNode* next = node->next;
    delete[] node->name;
    delete[] node->oidText;
    delete node;
    node = next;
  }
  *list = nullptr;
}

bool IsPrintableText(const BYTE* data, DWORD size) {
  if (!data) return false;
  for (DWORD i = 0; i < size; ++i) {
    if (i + 1 == size && data[i] == 0) break;
    if (data[i] < 0x20 || data[i] > 0x7E) return false;
  }
  return true;
}

CBIDI::CBIDI(const char16_t* printerName, HANDLE printer)
    : printerName_(printerName ? printerName : u""), printer_(printer) {}

// ---- selection ----

BidiAttributeTableRows& CBIDI::SelectAttributeTable(BidiAttributeTableRows& list,
                                                    QPrint::BidiPrinterConnectionIntf* connection) {
  list = BidiAttributeTable();
  if (!connection) return list;
  BidiQueryItem items[3] = {{kModelNameOid, u"MODEL_NAME"},
                            {kContractMajorOidText, u"PRINT_CONTRACT_VERSION_MAJOR"},
                            {kContractMinorOidText, u"PRINT_CONTRACT_VERSION_MINOR"}};
  if (connection->GetValues(items, 3)) {
    const int level = PrintContractTableLevel(items[1].value.integer, items[2].value.integer);
    // A model name the device did not answer as a text picks no family.
    if (items[0].value.status == kBidiAnswered && items[0].value.type == kBidiString) {
      const u16string model = UpperModelName(items[0].value.text);
      const BidiAttributeGroupPair* groups = nullptr;
      if (model.find(u"CANON") != u16string::npos) {
        groups = &CanonFamilyAttributeGroups();
      } else if (model.find(u"JX COLOR MFP S") != u16string::npos || model.find(u"JX MFP S") != u16string::npos) {
        groups = &MfpFamilyAttributeGroups();
      } else if (level == 0) {
        groups = &DefaultFamilyAttributeGroups();
        SetPrintContractVersion(0);
      } else {
        ForcePrintContractLevel();
        list = PrintContractAttributeTable();
        SetPrintContractVersion(level == 1 ? 5 : level == 2 ? 6 : 7);
        if (level == 2) groups = &PrintContract6AttributeGroups();
        if (level == 3) groups = &PrintContract7AttributeGroups();
      }
      if (groups) ApplyAttributeGroups(list, *groups);
    }
  }
  ClearBidiCacheEntries(printer_);
  return list;
}

// ---- the query ----

int CBIDI::QueryCapabilities(BidiRequestNode** callerList) {
  std::unique_ptr<QPrint::BidiPrinterConnectionIntf> connection(
      QPrint::CreateBidiConnectionForQueue(printerName_.c_str()));
  if (!connection) return 0;
  if (!connection->Reopen()) return 0;

  std::vector<BidiQueryItem> items;
  BidiRequestNode* own = nullptr;
  bool contract = false;
  int level = 0;
  std::unique_ptr<PrintContractCapabilityLists> lists;
  if (dynamic_cast<QPrint::SNMPConnection*>(connection.get())) {
    // The data map names what to ask; nothing of the print contract applies.
    WriteSupportsJct(printer_, 2);
    std::vector<u16string> names;
    ReadDataMapAttributeNames(names);
    for (const u16string& name : names) items.emplace_back("", name.c_str());
  } else {
    WriteSupportsJct(printer_, 0);
    BidiAttributeTableRows table;
    SelectAttributeTable(table, connection.get());
    level = GetPrintContractLevel(printer_);
    contract = level == 2;
    const int version = GetPrintContractVersion(printer_);
    if (contract) {
      lists = std::make_unique<PrintContractCapabilityLists>();
      lists->hasMediaTypes = version >= 7;
    }
    const BidiRequestNode* source = callerList ? *callerList : nullptr;
    if (!callerList) {
      for (const BidiAttributeEntry& row : table) {
        BYTE* cached = nullptr;
        DWORD size = 0, type = 0;
        bool ask = CJXUtility::ReadBidiCacheValue(printer_, row.name, &cached, &size, &type);
        delete[] cached;
        if (!ask && contract)
          ask = IsPrintContractMediaSizeName(row.name) || IsSecurePrintCapabilityName(row.name) ||
                (version >= 7 && IsPrintContractMediaTypeName(row.name));
        if (ask) AppendBidiRequestNode(&own, row.name, platform::FromUtf8(row.OidText()).c_str());
      }
      source = own;
    }
    for (const BidiRequestNode* node = source; node; node = node->next)
      items.emplace_back(platform::ToUtf8(node->oidText).c_str(), node->name);
  }

  int result = 0;
  if (!items.empty()) {
    if (connection->GetValues(items.data(), int(items.size()))) {
      result = 1;
      for (const BidiQueryItem& item : items)
        StoreBidiAnswer(item.attributeName.c_str(), item, level, lists.get());
      if (!dynamic_cast<QPrint::SNMPConnection*>(connection.get()) && GetPrintContractVersion(printer_) >= 6) {
        for (auto it = items.rbegin(); it != items.rend(); ++it)
          if (SameNoCase(it->attributeName.c_str(), u"hrDiskStorageMedia2")) {
            if (it->value.integer == 1) {
              it->value.integer = 3;
              StoreBidiAnswer(it->attributeName.c_str(), *it, level, lists.get());
            }
            break;
          }
      }
    }
    if (contract) {
      WriteMediaSizeList(lists.get());
      WriteEncryptionAlgorithmList(lists.get());
      WriteKeyProviderList(lists.get());
      if (GetPrintContractVersion(printer_) >= 7) WriteMediaTypeList(lists.get());
    }
  }
  items.clear();
  lists.reset();
  if (contract && GetPrintContractVersion(printer_) >= 7) RefreshCustomQualityStrings(connection.get(), printer_);
  connection->Close();
  connection.reset();
  FreeBidiRequestList(&own);
  return result;
}

int CBIDI::StoreBidiAnswer(const char16_t* name, const BidiQueryItem& item, int level,
                           PrintContractCapabilityLists* lists) {
  if (!name) return 1;
  const BidiValue& value = item.value;
  const BYTE* data = nullptr;
  DWORD size = 0;
  int kind;
  DWORD number = 0;
  switch (value.type) {
    case kBidiString:
    case kBidiBinary:
      kind = value.type == kBidiString ? kBidiAnswerText : kBidiAnswerBinary;
      data = reinterpret_cast<const BYTE*>(value.text.c_str());
      size = DWORD(value.text.size());
      // A text the connection kept whole because it starts with a marker
      // (01 15, 02 4E ...) is stored from those bytes, so the markers can be
      // read; its rendering has them cut off.
      if (value.type == kBidiString && value.data && value.dataLength) {
        data = value.data;
        size = value.dataLength;
      }
      break;
    case kBidiInteger:
      kind = kBidiAnswerInteger;
      number = DWORD(value.integer);
      data = reinterpret_cast<const BYTE*>(&number);
      size = 4;
      break;
    case kBidiNone:
      kind = kBidiAnswerNone;
      break;
    default:
      kind = kBidiAnswerOther;
      break;
  }
  if (SameNoCase(name, u"prtMediaPathType2") && kind == kBidiAnswerText) {
    // A duplex path answered as a text becomes the number the readers expect.
    const std::string& text = value.text;
    const bool duplex = text.find("duplex") != std::string::npos || text.find("disabled") != std::string::npos ||
                        text.find("enabled") != std::string::npos;
    number = duplex ? 3 : kUnknownNumber;
    data = reinterpret_cast<const BYTE*>(&number);
    size = 4;
    kind = kBidiAnswerInteger;
  }
  // An answer cut off before the device answered must not reach the cache.
  const bool answered = value.status == kBidiAnswered;
  if (level == 2 && answered && data && size >= 1 &&
      HandlePrintContractAnswer(name, data, size, kind, lists))
    return 1;
  if (answered && data) WriteBidiCacheAnswer(name, printer_, data, size, kind);
  return 1;
}

int CBIDI::WriteBidiCacheAnswer(const char16_t* name, HANDLE queue, const BYTE* data, DWORD size, int kind) {
  BidiCache cache(queue);
  switch (kind) {
    case 1:
    case kBidiAnswerInteger:
    case 8: {
      if (!data || size != 4) return 1;
      return cache.SetValue(name, data, 4, REG_DWORD) ? 1 : 0;
    }
    case 0:
    case kBidiAnswerText:
    case kBidiAnswerBinary:
      break;
    default:
      return 1;
  }
  DWORD previousType = 0;
  if (name && name[0]) {
    BYTE* old = nullptr;
    DWORD oldSize = 0;
    if (cache.GetValue(0, name, &old, &oldSize, &previousType)) delete[] old;
    else previousType = 0;
  }
  // The new value is worked out whole before anything is written, so a
  // conversion that fails leaves the old value in place.
  const bool mediaNames = SameNoCase(name, u"MEDIA-NAMES-AVAILABLE") || SameNoCase(name, u"MEDIA-NAMES-ENABLED");
  if (!data || size == 0) return SetText(cache, name, u"") ? 1 : 0;
  if (size >= 2 && data[0] == 0x01 && (data[1] == 0x15 || data[1] == 0x0B) && IsPrintableText(data + 2, size - 2))
    return SetText(cache, name, Widen(data + 2, size - 2)) ? 1 : 0;
  if (size >= 2 && data[0] == 0x02 && data[1] == 0x4E) {
    u16string text;
    const DWORD units = size / 2 - 1;
    for (DWORD i = 0; i < units; ++i) text.push_back(char16_t(data[2 + 2 * i] | (data[3 + 2 * i] << 8)));
    return SetText(cache, name, text) ? 1 : 0;
  }
  if (size >= 2 && data[0] == 0xFD && data[1] == 0xE8) {
    u16string text;
    if (!Utf8ToWide(data + 2, size - 2, text)) return 0;
    return SetText(cache, name, text) ? 1 : 0;
  }
  // A value that was a text stays one only while the bytes can be a text.
  const bool asText = IsPrintableText(data, size) || (previousType == REG_SZ && IsTextLike(data, size));
  if (asText && !mediaNames) return SetText(cache, name, Widen(data, size)) ? 1 : 0;
  return cache.SetValue(name, data, size, REG_BINARY) ? 1 : 0;
}

// ---- data map ----

bool ParseDataMapAttributeNames(std::vector<u16string>& names, const char16_t* pathOrUrl) {
  if (!pathOrUrl || !pathOrUrl[0]) return false;
  COMWrapper* com = GetThreadComWrapper(GetCurrentThreadId());
  if (!com) return false;
  const HRESULT init = com->Initialize(COINIT_APARTMENTTHREADED);
  bool appended = false;
  IXMLDOMDocument* document = nullptr;
  if ((SUCCEEDED(init) || init == RPC_E_CHANGED_MODE) &&
      SUCCEEDED(CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument,
                                 reinterpret_cast<void**>(&document))) &&
      document) {
    document->put_async(VARIANT_FALSE);
    VARIANT source;
    VariantInit(&source);
    source.vt = VT_BSTR;
    source.bstrVal = SysAllocString(pathOrUrl);
    VARIANT_BOOL loaded = VARIANT_FALSE;
    if (source.bstrVal) document->load(source, &loaded);
    VariantClear(&source);
    IXMLDOMNodeList* nodes = nullptr;
    BSTR query = SysAllocString(u"//OIDDataMap//DataItem");
    if (loaded == VARIANT_TRUE && query && SUCCEEDED(document->selectNodes(query, &nodes)) && nodes) {
      IXMLDOMNode* node = nullptr;
      while (nodes->nextNode(&node) == S_OK && node) {
        BSTR nodeName = nullptr;
        if (SUCCEEDED(node->get_nodeName(&nodeName)) && nodeName && u16string(nodeName) == u"DataItem") {
          IXMLDOMNamedNodeMap* attributes = nullptr;
          if (SUCCEEDED(node->get_attributes(&attributes)) && attributes) {
            for (const char16_t* attribute : {u"Name", u"AttributeID"}) {
              IXMLDOMNode* item = nullptr;
              BSTR attributeName = SysAllocString(attribute);
              const bool found = SUCCEEDED(attributes->getNamedItem(attributeName, &item)) && item;
              SysFreeString(attributeName);
              if (!found) continue;
              BSTR text = nullptr;
              if (SUCCEEDED(item->get_text(&text)) && text) {
                names.emplace_back(text);
                appended = true;
              }
              SysFreeString(text);
              item->Release();
              break;
            }
            attributes->Release();
          }
        }
        SysFreeString(nodeName);
        node->Release();
        node = nullptr;
      }
      nodes->Release();
    }
    SysFreeString(query);
    document->Release();
  }
  com->Uninitialize();
  return appended;
}

bool CBIDI::ReadDataMapAttributeNames(std::vector<u16string>& names) {
  if (!printer_) return false;
  DWORD type = 0, needed = 0;
  if (GetPrinterDataW(printer_, u"JXKestrinDataMapFile", &type, nullptr, 0, &needed) != ERROR_MORE_DATA ||
      needed == 0)
    return false;
  std::vector<BYTE> buffer(needed + 2, 0);
  if (GetPrinterDataW(printer_, u"JXKestrinDataMapFile", &type, buffer.data(), needed, &needed) != ERROR_SUCCESS)
    return false;
  u16string path(reinterpret_cast<const char16_t*>(buffer.data()), needed / 2);
  path = path.substr(0, path.find(u'\0'));
  return ParseDataMapAttributeNames(names, path.c_str());
}

// ---- port ----

int CBIDI::CheckPortConnection() {
  int result = 0;
  DWORD needed = 0;
  GetPrinterW(printer_, 2, nullptr, 0, &needed);
  std::vector<BYTE> info(needed ? needed : 1);
  if (needed && GetPrinterW(printer_, 2, info.data(), needed, &needed)) {
    const auto* p2 = reinterpret_cast<const PRINTER_INFO_2W*>(info.data());
    // The run initialises COM for its thread; a check made on its own does
    // the same for the time of the call.
    COMWrapper* com = GetThreadComWrapper(GetCurrentThreadId());
    const HRESULT init = com ? com->Initialize(COINIT_APARTMENTTHREADED) : CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    struct Balance {
      COMWrapper* com;
      HRESULT init;
      ~Balance() {
        if (com) com->Uninitialize();
        else if (SUCCEEDED(init)) CoUninitialize();
      }
    } balance{com, init};
    IDeviceIoPortResolver* resolver = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_DeviceIoPortResolver, nullptr,
                                   CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER |
                                       CLSCTX_REMOTE_SERVER,
                                   IID_IDeviceIoPortResolver, reinterpret_cast<void**>(&resolver))) &&
        resolver) {
      DWORD flags = 0, value = 0;
      const HRESULT hr = resolver->Classify(p2->pPrinterName, p2->pPortName, &flags, &value);
      result = FAILED(hr) || flags == 0 ? 1 : 2;
      if (bidi_queue::IsClusterNode() || bidi_queue::IsClusterPrinter(printer_)) result = 2;
      resolver->Release();
      return result;
    }
  }
  // Without the service nobody can tell, unless this is a cluster.
  return bidi_queue::IsClusterNode() || bidi_queue::IsClusterPrinter(printer_) ? 2 : result;
}
