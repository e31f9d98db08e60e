// The package's data-map library: runs a data map against a device address
// and returns the answers as a data collection. IPP maps are asked with one
// Get-Printer-Attributes request, OID maps with one SNMP get, web-services
// maps with one WS-Transfer Get per service; static items answer their text.
#include <cups/cups.h>
#include <cups/ipp.h>
#include <curl/curl.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <unistd.h>

#include <atomic>
#include <cstring>
#include <strings.h>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "bidi/data_collection_readout.h"
#include "bidi/device_locale_strings.h"
#include "bidi/udm_client.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "win32/windows.h"

namespace {

constexpr size_t kMaxMapBytes = 1 << 20;       // a data map is a small document
constexpr size_t kMaxAnswerBytes = 1 << 20;    // bound on a web-services answer

std::u16string U16(const std::string& s) { return platform::FromUtf8(s); }
std::string U8(const std::u16string& s) { return platform::ToUtf8(s); }
// An absent attribute and an empty one both come back as an empty string; HasAttr tells them
// apart.
std::string Attr(xmlNode* node, const char* name) {
  xmlChar* v = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
  std::string out = v ? reinterpret_cast<const char*>(v) : "";
  xmlFree(v);
  return out;
}
bool HasAttr(xmlNode* node, const char* name) { return xmlHasProp(node, reinterpret_cast<const xmlChar*>(name)); }
bool Named(xmlNode* node, const char* name) {
  return node->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}
std::string Text(xmlNode* node) {
  xmlChar* v = xmlNodeGetContent(node);
  std::string out = v ? reinterpret_cast<const char*>(v) : "";
  xmlFree(v);
  return out;
}

// ---- The collection ----

class DataCollection final : public IUdmDataCollection {
 public:
  DataCollection() = default;
  ~DataCollection() {
    // The map owns the BSTRs and arrays inside its variants; a VARIANT has no destructor, so
    // without this they would leak.
    for (auto& [name, value] : values_) VariantClear(&value);
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IUdmDataCollection) {
      *ppv = static_cast<IUdmDataCollection*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE GetValue(const OLECHAR* name, VARIANT* value, LONG) override {
    if (!name || !value) return E_POINTER;
    auto it = values_.find(name);
    // S_FALSE is a success code: SUCCEEDED is true for it though value was not written. A caller
    // has to compare with S_OK to know that there is an answer.
    if (it == values_.end()) return S_FALSE;
    // VariantCopy clears the destination first, so value must come in as an initialized VARIANT.
    return VariantCopy(value, &it->second);
  }

  // The first answer under a name is kept.
  void PutText(const std::u16string& name, const std::u16string& text) {
    // Tested before the BSTR is made: emplace would refuse a second value under the name, and the
    // string it holds would then belong to nobody.
    if (values_.count(name)) return;
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    if (!v.bstrVal) throw std::bad_alloc();
    values_.emplace(name, v);
  }
  void PutInteger(const std::u16string& name, LONG n) {
    if (values_.count(name)) return;
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = n;
    values_.emplace(name, v);
  }
  void PutBytes(const std::u16string& name, const BYTE* bytes, ULONG size) {
    if (values_.count(name)) return;
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_ARRAY | VT_UI1;
    v.parray = SafeArrayCreateVector(VT_UI1, 0, size);
    if (!v.parray) throw std::bad_alloc();
    void* data = nullptr;
    SafeArrayAccessData(v.parray, &data);
    std::memcpy(data, bytes, size);
    SafeArrayUnaccessData(v.parray);
    values_.emplace(name, v);
  }
  bool Has(const std::u16string& name) const { return values_.count(name) != 0; }
  const VARIANT* Find(const std::u16string& name) const {
    auto it = values_.find(name);
    return it == values_.end() ? nullptr : &it->second;
  }

 private:
  // Starts at 1 for whoever made the object with new. Only the count is atomic; the map has no
  // lock, and the Put methods run while the collection is being filled, before it is handed to a
  // caller.
  std::atomic<ULONG> refs_{1};
  std::map<std::u16string, VARIANT> values_;
};

// ---- The device ----

struct Device {
  std::string printerUri;
  std::string snmpPeer;
  std::string community;
  std::string wsEndpoint;
  // Limits one wait on the device, not a whole map: RunIpp, RunSnmp and RunWs each apply it to
  // their own requests, so a map over several protocols can take several times as long.
  DWORD timeoutMs = 5000;
};

// Copies what the address object tells into UTF-8 strings, so that the protocol code needs neither
// the COM object nor its BSTRs. False means a null address, an object without IUdmDeviceAddress or
// a getter that failed, and device then keeps its defaults.
bool ReadDevice(IUnknown* address, Device& device) {
  if (!address) return false;
  IUdmDeviceAddress* a = nullptr;
  if (FAILED(address->QueryInterface(IID_IUdmDeviceAddress, reinterpret_cast<void**>(&a))) || !a) return false;
  // These start as null because the && chain stops at the first getter that fails; the
  // SysFreeString calls below then run over set and unset strings alike, and null is allowed
  // there.
  BSTR uri = nullptr, peer = nullptr, community = nullptr, ws = nullptr;
  bool ok = SUCCEEDED(a->GetPrinterUri(&uri)) && SUCCEEDED(a->GetSnmpPeer(&peer, &community)) &&
            SUCCEEDED(a->GetWsEndpoint(&ws));
  if (ok) {
    device.printerUri = U8(uri ? uri : u"");
    device.snmpPeer = U8(peer ? peer : u"");
    device.community = U8(community ? community : u"");
    device.wsEndpoint = U8(ws ? ws : u"");
    device.timeoutMs = a->GetTimeoutMs();
  }
  SysFreeString(uri);
  SysFreeString(peer);
  SysFreeString(community);
  SysFreeString(ws);
  a->Release();
  return ok;
}

// ---- IPP ----

struct IppItem {
  std::u16string name;
  std::string attribute;
  std::vector<std::pair<std::string, std::string>> conversions;  // Value, Contains
};

std::string IppValueText(ipp_attribute_t* attr, int i);

// The members of a collection as "name,value" pairs. A member of several
// values joins them with ";" and a member that is itself a collection gives
// its own members in place, so that every name stays followed by its value.
void AppendMembers(ipp_t* collection, std::string& out) {
  for (ipp_attribute_t* m = ippFirstAttribute(collection); m; m = ippNextAttribute(collection)) {
    const char* name = ippGetName(m);
    if (!name) continue;
    // The nested collection's own name is left out and its members take its place: media-size with
    // x-dimension 21000 and y-dimension 29700 adds ",x-dimension,21000,y-dimension,29700". Writing
    // the name too would leave it without a value and shift the pairs after it.
    if (ippGetValueTag(m) == IPP_TAG_BEGIN_COLLECTION) {
      for (int i = 0; i < ippGetCount(m); ++i) AppendMembers(ippGetCollection(m, i), out);
      continue;
    }
    out += ",";
    out += name;
    out += ",";
    for (int i = 0; i < ippGetCount(m); ++i) {
      if (i) out += ";";
      out += IppValueText(m, i);
    }
  }
}

// A collection value as a set text: "IPP_Set_Start,member,value,...,IPP_Set_End".
std::string SetText(ipp_t* collection) {
  std::string out = "IPP_Set_Start";
  AppendMembers(collection, out);
  return out + ",IPP_Set_End";
}

// "type=sheetFeedAutoRemovableTray;mediafeed=0;...;name=Tray 1;" tray
// descriptions become sets with the same member names.
bool KeyValueSet(const std::string& text, std::string& out) {
  // Needs both signs, so a plain octet string is refused and IppValueText returns it unchanged.
  // "mediafeed=0;name=Tray 1;" becomes "IPP_Set_Start,mediafeed,0,name,Tray 1,IPP_Set_End".
  if (text.find('=') == std::string::npos || text.find(';') == std::string::npos) return false;
  out = "IPP_Set_Start";
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find(';', pos);
    if (end == std::string::npos) end = text.size();
    std::string pair = text.substr(pos, end - pos);
    size_t eq = pair.find('=');
    // Only the first equals sign divides, so "a=b=c" gives the name "a" and the value "b=c"; a
    // piece without one, such as the empty piece between two semicolons, is dropped.
    if (eq != std::string::npos) out += "," + pair.substr(0, eq) + "," + pair.substr(eq + 1);
    pos = end + 1;
  }
  out += ",IPP_Set_End";
  return true;
}

// Turns value i into text by the attribute's tag: a range of 1 to 99 gives "1-99", a resolution of
// 600 by 600 per inch "600x600dpi". The collection case serves whole answers from StoreIppAnswer,
// as AppendMembers opens nested collections itself.
std::string IppValueText(ipp_attribute_t* attr, int i) {
  char buffer[64];
  switch (ippGetValueTag(attr)) {
    case IPP_TAG_INTEGER:
    case IPP_TAG_ENUM:
      return std::to_string(ippGetInteger(attr, i));
    case IPP_TAG_BOOLEAN:
      return ippGetBoolean(attr, i) ? "true" : "false";
    case IPP_TAG_RANGE: {
      int upper = 0;
      int lower = ippGetRange(attr, i, &upper);
      return std::to_string(lower) + "-" + std::to_string(upper);
    }
    case IPP_TAG_RESOLUTION: {
      ipp_res_t units = IPP_RES_PER_INCH;
      int y = 0;
      int x = ippGetResolution(attr, i, &y, &units);
      std::snprintf(buffer, sizeof buffer, "%dx%d%s", x, y, units == IPP_RES_PER_INCH ? "dpi" : "dpcm");
      return buffer;
    }
    case IPP_TAG_BEGIN_COLLECTION:
      return SetText(ippGetCollection(attr, i));
    case IPP_TAG_STRING: {
      int length = 0;
      const char* data = static_cast<const char*>(ippGetOctetString(attr, i, &length));
      std::string text = data && length > 0 ? std::string(data, static_cast<size_t>(length)) : std::string();
      std::string set;
      return KeyValueSet(text, set) ? set : text;
    }
    default: {
      const char* s = ippGetString(attr, i, nullptr);
      return s ? s : "";
    }
  }
}

void StoreIppAnswer(DataCollection& out, const IppItem& item, ipp_attribute_t* attr) {
  int count = ippGetCount(attr);
  ipp_tag_t tag = ippGetValueTag(attr);
  // With these tags the device has no value to give. Nothing is stored, so the name stays unknown
  // to the collection instead of holding an empty text.
  if (count <= 0 || tag == IPP_TAG_NOVALUE || tag == IPP_TAG_UNKNOWN || tag == IPP_TAG_UNSUPPORTED_VALUE) return;
  // Only a lone number without conversions keeps its type. Several numbers are joined, 3 and 4 to
  // "3,4", and a number with conversions has to become text so that Contains can be looked for in
  // it.
  if (count == 1 && (tag == IPP_TAG_INTEGER || tag == IPP_TAG_ENUM) && item.conversions.empty()) {
    out.PutInteger(item.name, ippGetInteger(attr, 0));
    return;
  }
  std::string text;
  for (int i = 0; i < count; ++i) {
    if (i) text += ",";
    text += IppValueText(attr, i);
  }
  // A conversion names the answer by what the device's value contains; the
  // "default" one serves any other value.
  const std::string* converted = nullptr;
  // The first match in map order wins, over the joined text of all values. With "A4" for "iso_a4"
  // and "Other" for "default", the value "iso_a4_210x297mm" answers "A4" and "na_letter_8.5x11in"
  // answers "Other". An empty Contains is passed over, as find would report it in any text. With
  // no match and no default, the device's own text is stored.
  for (const auto& [value, contains] : item.conversions)
    if (contains != "default" && !contains.empty() && text.find(contains) != std::string::npos) {
      converted = &value;
      break;
    }
  if (!converted)
    for (const auto& [value, contains] : item.conversions)
      if (contains == "default") {
        converted = &value;
        break;
      }
  out.PutText(item.name, U16(converted ? *converted : text));
}

// One request serves all items. A null answer or an error status fails the whole step, while an
// attribute missing from a good answer just leaves its item without a value.
HRESULT RunIpp(const Device& device, const std::vector<IppItem>& items, DataCollection& out) {
  if (items.empty()) return S_OK;
  char scheme[32], user[64], host[256], resource[1024];
  int port = 0;
  if (httpSeparateURI(HTTP_URI_CODING_ALL, device.printerUri.c_str(), scheme, sizeof scheme, user, sizeof user, host,
                      sizeof host, &port, resource, sizeof resource) < HTTP_URI_STATUS_OK)
    return E_INVALIDARG;
  http_encryption_t encryption = std::string(scheme) == "ipps" ? HTTP_ENCRYPTION_ALWAYS : HTTP_ENCRYPTION_IF_REQUESTED;
  http_t* http =
      httpConnect2(host, port, nullptr, AF_UNSPEC, encryption, 1, static_cast<int>(device.timeoutMs), nullptr);
  if (!http) return HRESULT_FROM_WIN32(ERROR_NOT_READY);
  httpSetTimeout(http, device.timeoutMs / 1000.0, nullptr, nullptr);
  std::vector<std::string> keywords;
  std::set<std::string> seen;
  // Two items may read the same attribute under different names or conversions; it is asked for
  // once, and the answer loop below serves both.
  for (const auto& item : items)
    if (seen.insert(item.attribute).second) keywords.push_back(item.attribute);
  // The pointers lead into the strings of keywords, so they are taken only once keywords is
  // complete; a later push_back could move the strings.
  std::vector<const char*> names;
  for (const auto& k : keywords) names.push_back(k.c_str());
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, device.printerUri.c_str());
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", static_cast<int>(names.size()),
                nullptr, names.data());
  ipp_t* response = cupsDoRequest(http, request, resource);
  HRESULT hr = S_OK;
  // Codes up to this one are the IPP success codes. They include the one for ignored or
  // substituted attributes, so asking for an attribute that the printer does not know does not
  // have to fail the step.
  if (!response || ippGetStatusCode(response) > IPP_STATUS_OK_EVENTS_COMPLETE) {
    hr = HRESULT_FROM_WIN32(ERROR_NOT_READY);
  } else {
    for (const auto& item : items) {
      ipp_attribute_t* attr = ippFindAttribute(response, item.attribute.c_str(), IPP_TAG_ZERO);
      // The group check keeps out an attribute of the operation group, such as attributes-charset,
      // which is part of a response but says nothing about the printer.
      if (attr && ippGetGroupTag(attr) == IPP_TAG_PRINTER) StoreIppAnswer(out, item, attr);
    }
  }
  ippDelete(response);
  httpClose(http);
  return hr;
}

// ---- SNMP ----

struct OidItem {
  std::u16string name;
  std::string oid;
};

std::once_flag g_snmpInit;

void StoreSnmpAnswer(DataCollection& out, const std::u16string& name, const netsnmp_variable_list* v) {
  switch (v->type) {
    case ASN_INTEGER:
      out.PutInteger(name, static_cast<LONG>(*v->val.integer));
      break;
    case ASN_COUNTER:
    case ASN_GAUGE:
    case ASN_TIMETICKS:
    case ASN_UINTEGER:
      // These are unsigned 32-bit values which the library holds in a long; going through uint32_t
      // drops whatever lies above the low 32 bits before the value enters the integer variant.
      out.PutInteger(name, static_cast<LONG>(static_cast<uint32_t>(*v->val.integer)));
      break;
    case ASN_COUNTER64: {
      BYTE b[8];
      // Eight bytes, most significant first: high 1 and low 2 give 00 00 00 01 00 00 00 02. The
      // halves are narrowed first because the library's type for them may be wider than 32 bits.
      uint32_t high = static_cast<uint32_t>(v->val.counter64->high), low = static_cast<uint32_t>(v->val.counter64->low);
      for (int i = 0; i < 4; ++i) {
        b[i] = static_cast<BYTE>(high >> (24 - 8 * i));
        b[4 + i] = static_cast<BYTE>(low >> (24 - 8 * i));
      }
      out.PutBytes(name, b, 8);
      break;
    }
    case ASN_OCTET_STR: {
      std::string bytes(reinterpret_cast<const char*>(v->val.string), v->val_len);
      out.PutText(name, U16(bytes));
      break;
    }
    case ASN_OBJECT_ID: {
      std::string text;
      for (size_t i = 0; i < v->val_len / sizeof(oid); ++i) text += (i ? "." : "") + std::to_string(v->val.objid[i]);
      out.PutText(name, U16(text));
      break;
    }
    case ASN_IPADDRESS:
      if (v->val_len == 4) {
        const u_char* a = v->val.string;
        out.PutText(name, U16(std::to_string(a[0]) + "." + std::to_string(a[1]) + "." + std::to_string(a[2]) + "." +
                              std::to_string(a[3])));
      }
      break;
    default:
      break;  // no such object or instance: no answer
  }
}

HRESULT RunSnmp(const Device& device, const std::vector<OidItem>& items, DataCollection& out) {
  if (items.empty()) return S_OK;
  std::call_once(g_snmpInit, [] {
    // The library keeps quiet and leaves no state behind.
    // Without any handler the SNMP library would fall back to stderr.
    snmp_disable_log();
    netsnmp_register_loghandler(NETSNMP_LOGHANDLER_NONE, LOG_DEBUG);
    // These settings have to be in place before init_snmp, which is where the library would read
    // its configuration.
    netsnmp_ds_set_int(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_MIB_WARNINGS, 0);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_READ_CONFIGS, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_LOAD_HOST_FILES, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_PERSIST_STATE, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_LOAD, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_SAVE, 1);
    init_snmp("tovsib07");
  });
  netsnmp_session session;
  snmp_sess_init(&session);
  std::string peer = device.snmpPeer;
  std::string community = device.community.empty() ? "public" : device.community;
  // The session takes plain writable pointers, so peer and community are local copies that must
  // live until snmp_sess_open has made its own.
  session.peername = peer.data();
  session.version = SNMP_VERSION_1;
  session.community = reinterpret_cast<u_char*>(community.data());
  session.community_len = community.size();
  // The library counts in microseconds: 5000 ms becomes 5000000. With no retries, a silent device
  // costs one such wait per request.
  session.timeout = static_cast<long>(device.timeoutMs) * 1000L;
  session.retries = 0;
  void* handle = snmp_sess_open(&session);
  if (!handle) return HRESULT_FROM_WIN32(ERROR_NOT_READY);
  HRESULT hr = S_OK;
  netsnmp_pdu* pdu = snmp_pdu_create(SNMP_MSG_GET);
  // Positions in items of the OIDs really sent. Answers come back in request order, so they are
  // matched by position: if the second of three OIDs cannot be parsed, asked holds 0 and 2, and
  // the second answer goes to items[2].
  std::vector<size_t> asked;
  for (size_t i = 0; i < items.size(); ++i) {
    oid name[MAX_OID_LEN];
    size_t length = MAX_OID_LEN;
    if (!read_objid(items[i].oid.c_str(), name, &length)) continue;
    snmp_add_null_var(pdu, name, length);
    asked.push_back(i);
  }
  // Nothing was sent, so the PDU is still owned here and has to be freed; once passed to
  // snmp_sess_synch_response it belongs to the library.
  if (asked.empty()) {
    snmp_free_pdu(pdu);
    snmp_sess_close(handle);
    return E_INVALIDARG;
  }
  netsnmp_pdu* response = nullptr;
  int status = snmp_sess_synch_response(handle, pdu, &response);
  if (status != STAT_SUCCESS || !response) {
    hr = HRESULT_FROM_WIN32(ERROR_NOT_READY);
  } else if (response->errstat == SNMP_ERR_NOERROR) {
    size_t i = 0;
    for (netsnmp_variable_list* v = response->variables; v && i < asked.size(); v = v->next_variable, ++i)
      StoreSnmpAnswer(out, items[asked[i]].name, v);
  } else if (response->errstat != SNMP_ERR_NOSUCHNAME) {
    // Other errors fail the step. NOSUCHNAME does not, since the device did answer: a single
    // unknown OID just stays without a value.
    hr = E_FAIL;
  }
  // Version 1 agents refuse the whole request for one unknown name; the
  // others are then asked one by one.
  if (response && response->errstat == SNMP_ERR_NOSUCHNAME && asked.size() > 1) {
    // Each request carries one OID, so no matching by position is needed. One that fails or times
    // out is left out and hr stays S_OK, because the device has already answered once.
    for (size_t i : asked) {
      netsnmp_pdu* one = snmp_pdu_create(SNMP_MSG_GET);
      oid name[MAX_OID_LEN];
      size_t length = MAX_OID_LEN;
      read_objid(items[i].oid.c_str(), name, &length);
      snmp_add_null_var(one, name, length);
      netsnmp_pdu* answer = nullptr;
      if (snmp_sess_synch_response(handle, one, &answer) == STAT_SUCCESS && answer &&
          answer->errstat == SNMP_ERR_NOERROR && answer->variables)
        StoreSnmpAnswer(out, items[i].name, answer->variables);
      if (answer) snmp_free_pdu(answer);
    }
  }
  if (response) snmp_free_pdu(response);
  snmp_sess_close(handle);
  return hr;
}

// ---- Web services ----

struct WsItem {
  std::u16string name;
  std::string uri;
  std::string xpath;
};

size_t CollectBody(char* data, size_t size, size_t count, void* user) {
  auto* body = static_cast<std::string*>(user);
  size_t n = size * count;
  // Returning less than was given makes libcurl stop with a write error, which RunWs then sees in
  // rc. The test comes before the append, so body never grows past the limit.
  if (body->size() + n > kMaxAnswerBytes) return 0;  // too large: the transfer fails
  body->append(data, n);
  return n;
}

// The service URI comes out of the map and becomes element text in the envelope; an ampersand or
// less-than sign left as it is would make the envelope malformed XML.
std::string XmlEscape(const std::string& s) {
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

// Binds every prefix the answer declares, so the map's XPaths can use them.
void RegisterNamespaces(xmlXPathContext* context, xmlNode* node) {
  // Siblings go by the loop and children by recursion, so a parent's declarations come before
  // those of its children. When a prefix is declared twice, the later binding replaces the
  // earlier. A default namespace has no prefix and is passed over.
  for (; node; node = node->next) {
    if (node->type != XML_ELEMENT_NODE) continue;
    for (xmlNs* ns = node->nsDef; ns; ns = ns->next)
      if (ns->prefix && ns->href) xmlXPathRegisterNs(context, ns->prefix, ns->href);
    RegisterNamespaces(context, node->children);
  }
}

void QuietXPathError(void*, xmlError*) {}

// A fresh message id for each request, as the addressing of a request wants.
std::string MessageId() {
  static std::atomic<unsigned> counter{0};
  std::random_device seed;
  char id[64];
  // Laid out as a UUID: the fixed 4 marks a random one and the fixed a its variant. The masks cut
  // each number to the digits its field prints, since %04x sets a least width and not a greatest.
  // The counter at the end keeps ids of one process apart even if the random source repeats; it
  // wraps after 65536.
  std::snprintf(id, sizeof id, "urn:uuid:%08x-%04x-4%03x-a%03x-%08x%04x", seed(), seed() & 0xFFFF, seed() & 0xFFF,
                seed() & 0xFFF, seed(), ++counter & 0xFFFF);
  return id;
}

// Sends one request for each distinct URI and reads all of its items from that answer. A service
// that does not answer leaves hr an error but does not stop the next ones, and what was stored
// before stays in out.
HRESULT RunWs(const Device& device, const std::vector<WsItem>& items, DataCollection& out) {
  if (items.empty()) return S_OK;
  std::map<std::string, std::vector<const WsItem*>> byService;
  for (const auto& item : items) byService[item.uri].push_back(&item);
  HRESULT hr = S_OK;
  for (const auto& [service, serviceItems] : byService) {
    std::string envelope =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
        "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\" "
        "xmlns:wsa=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\"><soap:Header>"
        "<wsa:To>" + XmlEscape(service) + "</wsa:To>"
        "<wsa:Action>http://schemas.xmlsoap.org/ws/2004/09/transfer/Get</wsa:Action>"
        "<wsa:MessageID>" + MessageId() + "</wsa:MessageID>"
        "<wsa:ReplyTo><wsa:Address>http://schemas.xmlsoap.org/ws/2004/08/addressing/role/anonymous</wsa:Address>"
        "</wsa:ReplyTo></soap:Header><soap:Body/></soap:Envelope>";
    CURL* curl = curl_easy_init();
    if (!curl) return E_OUTOFMEMORY;
    std::string body;
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/soap+xml; charset=utf-8");
    curl_easy_setopt(curl, CURLOPT_URL, device.wsEndpoint.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    // libcurl keeps this pointer and does not copy the text, so envelope has to outlive
    // curl_easy_perform; the header list likewise is freed only after it.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, envelope.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(envelope.size()));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(device.timeoutMs));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, CollectBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    // Only a good answer counts as the device's data.
    if (rc != CURLE_OK || status != 200 || body.empty()) {
      hr = HRESULT_FROM_WIN32(ERROR_NOT_READY);
      continue;
    }
    xmlDoc* doc = xmlReadMemory(body.data(), static_cast<int>(body.size()), nullptr, nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!doc) {
      hr = E_FAIL;
      continue;
    }
    xmlXPathContext* context = xmlXPathNewContext(doc);
    if (context) {
      context->error = QuietXPathError;  // a bad XPath of a map is no answer, and no output
      RegisterNamespaces(context, xmlDocGetRootElement(doc));
      for (const WsItem* item : serviceItems) {
        xmlXPathObject* result =
            xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(item->xpath.c_str()), context);
        // Only a node set with a node in it counts, and its first node gives the text. An XPath
        // that evaluates to a string, number or boolean stores nothing; one that does not parse
        // gives a null result, which the first test covers.
        if (result && result->type == XPATH_NODESET && result->nodesetval && result->nodesetval->nodeNr > 0)
          out.PutText(item->name, U16(Text(result->nodesetval->nodeTab[0])));
        xmlXPathFreeObject(result);
      }
      xmlXPathFreeContext(context);
    }
    xmlFreeDoc(doc);
  }
  return hr;
}

// ---- The map ----

struct Plan {
  std::vector<std::pair<std::u16string, std::u16string>> statics;
  std::vector<IppItem> ipp;
  std::vector<OidItem> oids;
  std::vector<WsItem> ws;
  std::vector<std::u16string> itemNames;  // every DataItem's answer name, in order
};

std::u16string ItemName(xmlNode* item, const char* fallback) {
  return U16(HasAttr(item, "Name") ? Attr(item, "Name") : Attr(item, fallback));
}

// Sorts the map's items by protocol, so that each Run function gets all of its own at once. False
// only if there is no DataMaps root; unknown maps and incomplete items are passed over without an
// error. The plan copies what it needs, so the document may be freed right after.
bool ReadPlan(xmlDoc* doc, Plan& plan) {
  xmlNode* root = xmlDocGetRootElement(doc);
  if (!root || !Named(root, "DataMaps")) return false;
  for (xmlNode* map = root->children; map; map = map->next) {
    if (map->type != XML_ELEMENT_NODE) continue;
    bool ipp = Named(map, "IPPDataMap"), oidMap = Named(map, "OIDDataMap");
    bool ws = Named(map, "XMLDataMap") && Attr(map, "Protocol") == "WS";
    if (!ipp && !oidMap && !ws) continue;
    for (xmlNode* item = map->children; item; item = item->next) {
      if (Named(item, "StaticDataItem")) {
        if (HasAttr(item, "Name")) plan.statics.emplace_back(U16(Attr(item, "Name")), U16(Text(item)));
      } else if (Named(item, "DataItem")) {
        if (ipp) {
          std::string command = HasAttr(item, "Command") ? Attr(item, "Command") : "Get-Printer-Attributes";
          // An item for another IPP command also gets no entry in itemNames, as nothing will ask
          // for it.
          if (command != "Get-Printer-Attributes" || !HasAttr(item, "AttributeID")) continue;
          IppItem i{ItemName(item, "AttributeID"), Attr(item, "AttributeID"), {}};
          for (xmlNode* c = item->children; c; c = c->next)
            if (Named(c, "Conversion")) i.conversions.emplace_back(Attr(c, "Value"), Attr(c, "Contains"));
          plan.itemNames.push_back(i.name);
          plan.ipp.push_back(std::move(i));
        } else if (oidMap) {
          if (!HasAttr(item, "OID")) continue;
          OidItem i{ItemName(item, "OID"), Attr(item, "OID")};
          plan.itemNames.push_back(i.name);
          plan.oids.push_back(std::move(i));
        } else {
          if (!HasAttr(item, "XPath")) continue;
          WsItem i{ItemName(item, "XPath"), Attr(item, "URI"), Attr(item, "XPath")};
          plan.itemNames.push_back(i.name);
          plan.ws.push_back(std::move(i));
        }
      }
    }
  }
  return true;
}

// Runs a parsed map. A map that asks the device over several protocols
// succeeds when at least one of them answered; it fails with the first
// error when none did.
HRESULT RunPlan(IUnknown* address, const Plan& plan, DataCollection& out) {
  Device device;
  // Needed even by a map with only static items: an address that cannot be read fails the call
  // before anything is stored.
  if (!ReadDevice(address, device)) return E_INVALIDARG;
  // Statics go in first, and the first value under a name is kept, so a static item wins over a
  // device answer of the same name. By the order of the steps below, IPP wins over SNMP and SNMP
  // over web services.
  for (const auto& [name, text] : plan.statics) out.PutText(name, text);
  HRESULT firstError = S_OK;
  int asked = 0, answered = 0;
  // Counts a protocol only if the map uses it. If IPP fails and SNMP answers, asked is 2 and
  // answered 1, so the result is S_OK; if both fail, IPP's error is returned. A map of static
  // items alone leaves asked at 0 and succeeds.
  auto step = [&](bool any, HRESULT hr) {
    if (!any) return;
    ++asked;
    if (SUCCEEDED(hr))
      ++answered;
    else if (SUCCEEDED(firstError))
      firstError = hr;
  };
  step(!plan.ipp.empty(), plan.ipp.empty() ? S_OK : RunIpp(device, plan.ipp, out));
  step(!plan.oids.empty(), plan.oids.empty() ? S_OK : RunSnmp(device, plan.oids, out));
  step(!plan.ws.empty(), plan.ws.empty() ? S_OK : RunWs(device, plan.ws, out));
  return asked == 0 || answered > 0 ? S_OK : firstError;
}

// Null for an empty, oversized or malformed map. The caller owns the document and frees it with
// xmlFreeDoc. The size bound also keeps the cast to int in range.
xmlDoc* ParseMap(const std::string& bytes) {
  if (bytes.empty() || bytes.size() > kMaxMapBytes) return nullptr;
  return xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr,
                       XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
}

// False when the file cannot be opened or is larger than kMaxMapBytes; the limit is tested after
// each block, so reading stops at the first block that passes it. The data is appended, so bytes
// should come in empty.
bool ReadFileBytes(const char16_t* path, std::string& bytes) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  char buffer[8192];
  DWORD got = 0;
  bool ok = true;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    bytes.append(buffer, got);
    if (bytes.size() > kMaxMapBytes) {
      ok = false;
      break;
    }
  }
  CloseHandle(file);
  return ok;
}

// The text of a single-request map: UTF-16, declared utf-8, parsed as UTF-8.
HRESULT RunText(IUnknown* address, const char16_t* text, DataCollection& out, Plan& plan) {
  xmlDoc* doc = ParseMap(U8(text));
  if (!doc) return E_INVALIDARG;
  bool ok = ReadPlan(doc, plan);
  xmlFreeDoc(doc);
  if (!ok) return E_INVALIDARG;
  return RunPlan(address, plan, out);
}

// ---- Locale strings ----

// One "key" = "text"; line of a strings file.
void ParseStrings(const std::string& text, DeviceLocaleStringCollection& out) {
  size_t pos = 0;
  // Reads the next quoted string from p on and moves p past its closing quote, skipping whatever
  // stands before the opening one. False when no complete string is left; that ends the parse, and
  // the entries found so far are kept.
  auto quoted = [&text](size_t& p, std::string& value) {
    p = text.find('"', p);
    if (p == std::string::npos) return false;
    value.clear();
    for (++p; p < text.size() && text[p] != '"'; ++p) {
      // A backslash takes the next character as it stands, so an escaped quote does not end the
      // string; only the letter n has a meaning of its own, a line feed.
      if (text[p] == '\\' && p + 1 < text.size()) {
        ++p;
        value += text[p] == 'n' ? '\n' : text[p];
      } else {
        value += text[p];
      }
    }
    if (p >= text.size()) return false;
    ++p;
    return true;
  };
  while (pos < text.size()) {
    std::string key, value;
    if (!quoted(pos, key)) break;
    size_t eq = text.find('=', pos);
    if (eq == std::string::npos) break;
    pos = eq + 1;
    if (!quoted(pos, value)) break;
    out.emplace(U16(key), U16(value));
    size_t semi = text.find(';', pos);
    pos = semi == std::string::npos ? text.size() : semi + 1;
  }
}

}  // namespace

extern "C" {

WINBASEAPI HRESULT CreateDataCollectionFromFile(IUnknown* address, const char16_t* dataMapPath,
                                                IUdmDataCollection** collection, IUnknown*) {
  try {
    if (!collection) return E_POINTER;
    *collection = nullptr;
    if (!address || !dataMapPath || !*dataMapPath) return E_INVALIDARG;
    std::string bytes;
    if (!ReadFileBytes(dataMapPath, bytes)) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    xmlDoc* doc = ParseMap(bytes);
    if (!doc) return E_INVALIDARG;
    Plan plan;
    bool ok = ReadPlan(doc, plan);
    xmlFreeDoc(doc);
    if (!ok) return E_INVALIDARG;
    auto* out = new DataCollection();
    HRESULT hr = RunPlan(address, plan, *out);
    // A failed run drops the collection together with its static answers: the Release takes the
    // count from 1 to 0. On success that one reference passes to the caller.
    if (FAILED(hr)) {
      out->Release();
      return hr;
    }
    *collection = out;
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_FAIL;
  }
}

WINBASEAPI int GetValueFromSingleRequest(IUnknown* address, const char16_t* dataMapText, VARIANT* value) {
  try {
    if (!value) return E_POINTER;
    if (!address || !dataMapText) return E_INVALIDARG;
    // Lives on the stack, so Release must not be called on it; the answer is copied out before it
    // goes.
    DataCollection out;
    Plan plan;
    HRESULT hr = RunText(address, dataMapText, out, plan);
    if (FAILED(hr)) return hr;
    if (plan.itemNames.empty()) return E_INVALIDARG;
    // The first DataItem of the map in document order, whichever protocol it uses; itemNames keeps
    // that order while the plan's lists are split by protocol. A map with only static items has no
    // entry and was turned away above.
    const VARIANT* answer = out.Find(plan.itemNames.front());
    if (!answer) return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    return VariantCopy(value, answer) == S_OK ? 0 : E_OUTOFMEMORY;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_FAIL;
  }
}

// The device's strings file in the locale asked for (or the one it offers
// instead), from its printer-strings-uri.
WINBASEAPI int GetDeviceLocaleStringsCollection(IUnknown* address, const char16_t* locale,
                                                DeviceLocaleStringCollection* collection,
                                                const char16_t** returnedLocale) {
  try {
    if (!collection || !returnedLocale) return E_POINTER;
    *returnedLocale = nullptr;
    Device device;
    if (!address || !locale || !ReadDevice(address, device)) return E_INVALIDARG;
    char scheme[32], user[64], host[256], resource[1024];
    int port = 0;
    if (httpSeparateURI(HTTP_URI_CODING_ALL, device.printerUri.c_str(), scheme, sizeof scheme, user, sizeof user,
                        host, sizeof host, &port, resource, sizeof resource) < HTTP_URI_STATUS_OK)
      return E_INVALIDARG;
    http_t* http = httpConnect2(host, port, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_IF_REQUESTED, 1,
                                static_cast<int>(device.timeoutMs), nullptr);
    if (!http) return HRESULT_FROM_WIN32(ERROR_NOT_READY);
    httpSetTimeout(http, device.timeoutMs / 1000.0, nullptr, nullptr);
    // The locale asked for, then its language alone ("en-us", then "en").
    std::string language = platform::ToUtf8(platform::ToLower(locale));
    std::vector<std::string> languages = {language};
    if (language.find('-') != std::string::npos) languages.push_back(language.substr(0, language.find('-')));
    ipp_t* response = nullptr;
    ipp_attribute_t* uri = nullptr;
    for (const auto& lang : languages) {
      ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
      ipp_attribute_t* natural = ippFindAttribute(request, "attributes-natural-language", IPP_TAG_LANGUAGE);
      // The wanted language travels in this attribute, which ippNewRequest has already added, so
      // its value is changed in place and no second one is added.
      if (natural) ippSetString(request, &natural, 0, lang.c_str());
      ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, device.printerUri.c_str());
      const char* wanted[] = {"printer-strings-uri", "printer-strings-languages-supported"};
      ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr, wanted);
      // Frees the answer of the try before; uri may have been looked up in it and is set anew
      // below. On the first pass response is null, which ippDelete accepts.
      ippDelete(response);
      response = cupsDoRequest(http, request, resource);
      uri = response ? ippFindAttribute(response, "printer-strings-uri", IPP_TAG_URI) : nullptr;
      if (uri) {
        language = lang;
        break;
      }
    }
    // Stays so unless the strings were fetched: no URI, one that cannot be split, no temporary
    // file and a failed download all give this same result.
    int result = HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    char s2[32], u2[64], h2[256], r2[1024];
    int p2 = 0;
    // The strings are fetched from the device already asked, over the same
    // connection: the URI's path is taken, never another server.
    if (uri && ippGetString(uri, 0, nullptr) &&
        httpSeparateURI(HTTP_URI_CODING_ALL, ippGetString(uri, 0, nullptr), s2, sizeof s2, u2, sizeof u2, h2,
                        sizeof h2, &p2, r2, sizeof r2) >= HTTP_URI_STATUS_OK &&
        r2[0] == '/') {
      char name[1024];
      int fd = cupsTempFd(name, sizeof name);
      if (fd >= 0) {
        if (cupsGetFd(http, r2, fd) == HTTP_STATUS_OK) {
          lseek(fd, 0, SEEK_SET);
          std::string text;
          char buffer[4096];
          ssize_t n;
          while ((n = read(fd, buffer, sizeof buffer)) > 0 && text.size() < kMaxAnswerBytes)
            text.append(buffer, static_cast<size_t>(n));
          ParseStrings(text, *collection);
          // The language the strings are in: the one asked for when the
          // device offers it, else its language alone, else the answer's.
          std::string answeredLanguage;
          ipp_attribute_t* offered = ippFindAttribute(response, "printer-strings-languages-supported", IPP_TAG_LANGUAGE);
          // Candidates go from the locale to its language: for "en-us" with "en" and "de" offered,
          // the first pass finds nothing and the second gives "en". The comparison ignores case,
          // and the device's own spelling is kept.
          for (const std::string& candidate : languages) {
            for (int i = 0; offered && answeredLanguage.empty() && i < ippGetCount(offered); ++i) {
              const char* l = ippGetString(offered, i, nullptr);
              if (l && strcasecmp(l, candidate.c_str()) == 0) answeredLanguage = l;
            }
          }
          ipp_attribute_t* lang = ippFindAttribute(response, "attributes-natural-language", IPP_TAG_LANGUAGE);
          if (answeredLanguage.empty())
            answeredLanguage = lang && ippGetString(lang, 0, nullptr) ? ippGetString(lang, 0, nullptr) : language;
          std::u16string answered = U16(answeredLanguage);
          // Made with new[] here, so it must go back through DisposeStringCollection, whose
          // delete[] is its match; the extra element is the ending NUL.
          char16_t* copy = new char16_t[answered.size() + 1];
          std::memcpy(copy, answered.c_str(), (answered.size() + 1) * sizeof(char16_t));
          *returnedLocale = copy;
          result = 0;
        }
        close(fd);
        unlink(name);
      }
    }
    // Not before this point: uri, offered and lang all point into the response.
    ippDelete(response);
    httpClose(http);
    return result;
  } catch (...) {
    return E_FAIL;
  }
}

// Ends what GetDeviceLocaleStringsCollection gave: it empties the collection, whose object stays
// the caller's, and frees the locale. Null is accepted for either.
WINBASEAPI void DisposeStringCollection(DeviceLocaleStringCollection* collection, const char16_t* returnedLocale) {
  if (collection) collection->clear();
  delete[] returnedLocale;
}

}  // extern "C"
