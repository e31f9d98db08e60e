// The device-I/O server's SNMP session over net-snmp's single-session API.
// The community name is a secret of the device: it is kept in memory only and
// never written to any log.
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/printer_port.h"
#include "variable_list.h"
#include "win32/registry.h"
#include "win32/strings.h"

namespace tovsib14 {
namespace {

std::mutex g_snmpInit;

void InitSnmpLibrary() {
  static bool done = false;
  std::lock_guard<std::mutex> lock(g_snmpInit);
  if (done) return;
  // A library says nothing on stdout or stderr, reads no user configuration
  // and keeps no persistent state behind. Without any handler the SNMP
  // library falls back to stderr, and the MIB reader warns there too.
  snmp_disable_log();
  netsnmp_register_loghandler(NETSNMP_LOGHANDLER_NONE, LOG_DEBUG);
  netsnmp_ds_set_int(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_MIB_WARNINGS, 0);
  netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_READ_CONFIGS, 1);
  netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_PERSIST_STATE, 1);
  netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_LOAD, 1);
  netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_SAVE, 1);
  init_snmp("tovsib14");
  done = true;
}

std::string Narrow(const std::u16string& text) {
  if (text.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? n : 0, '\0');
  if (n > 0)
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::u16string Wide(const std::string& text) {
  return std::u16string(text.begin(), text.end());  // OID texts are ASCII
}

bool ParseOid(const std::u16string& text, std::vector<oid>& out) {
  out.clear();
  size_t i = 0;
  if (!text.empty() && text[0] == u'.') i = 1;
  while (i < text.size()) {
    if (text[i] < u'0' || text[i] > u'9') return false;
    unsigned long long v = 0;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
      v = v * 10 + (text[i] - u'0');
      if (v > 0xFFFFFFFFull) return false;
      ++i;
    }
    out.push_back(static_cast<oid>(v));
    if (i < text.size()) {
      if (text[i] != u'.' || i + 1 == text.size()) return false;
      ++i;
    }
  }
  return out.size() >= 2 && out.size() <= MAX_OID_LEN;
}

std::u16string OidText(const oid* name, size_t length) {
  std::string s;
  for (size_t i = 0; i < length; ++i) {
    if (i) s += '.';
    s += std::to_string(name[i]);
  }
  return Wide(s);
}

DWORD ReadDword(const char16_t* path, const char16_t* name, DWORD fallback) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return fallback;
  DWORD value = 0, size = sizeof(value), type = 0;
  LSTATUS rc = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS && type == REG_DWORD ? value : fallback;
}

// The name the driver published for this address, or empty.
std::u16string PublishedCommunity(const std::u16string& address) {
  std::u16string path = std::u16string(kDeviceIoServerKey) + u"\\SNMPCommunityName\\Get";
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return {};
  char16_t buffer[33] = {};
  DWORD size = sizeof(buffer) - sizeof(char16_t), type = 0;
  LSTATUS rc = RegQueryValueExW(key, address.c_str(), nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || type != REG_SZ) return {};
  return std::u16string(buffer);
}

// Where the management agent of a directly connected device answers:
// HKLM <server key>\DirectPorts, a text value named after the port
// ("USB001" = "127.0.0.1:16161").
std::u16string DirectPortAddress(const std::u16string& portName) {
  std::u16string path = std::u16string(kDeviceIoServerKey) + u"\\DirectPorts";
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return {};
  char16_t buffer[130] = {};
  DWORD size = sizeof(buffer) - sizeof(char16_t), type = 0;
  LSTATUS rc = RegQueryValueExW(key, portName.c_str(), nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || type != REG_SZ) return {};
  return std::u16string(buffer);
}

class SnmpSession final : public IDeviceIoSnmpSession, public IDeviceIoWarmUpGate {
 public:
  SnmpSession() { ++g_objects; }
  ~SnmpSession() {
    Close();
    --g_objects;
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDeviceIoSnmpSession) {
      *ppv = static_cast<IDeviceIoSnmpSession*>(this);
      AddRef();
      return S_OK;
    }
    if (riid == IID_IDeviceIoWarmUpGate) {
      *ppv = static_cast<IDeviceIoWarmUpGate*>(this);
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

  HRESULT STDMETHODCALLTYPE Renew(LPCWSTR queueName) override {
    if (address_.empty() && queueName && *queueName) {
      PrinterPort port(queueName, nullptr);
      if (port.ResolvePortData()) address_ = port.hostAddress();
      // A directly connected device (USB, a parallel port) has no address
      // of its own: the server reaches it where its setting says the
      // device's management agent answers.
      if (address_.empty() && !port.portName().empty()) address_ = DirectPortAddress(port.portName());
    }
    if (address_.empty()) return DEVIO_E_BADADDRESS;
    return Reconnect();
  }

  HRESULT STDMETHODCALLTYPE Open(LPCWSTR, DWORD transport, LPCWSTR address, DWORD) override {
    if (!address || !*address) return DEVIO_E_BADADDRESS;
    // SNMP runs over UDP/IP only.
    if (transport && !(transport & (kDeviceIoIpAddress | kDeviceIoHostName))) return E_NOTIMPL;
    // The name of one of this machine's ports is never asked of the name
    // service: its device is where the port's record says, or, for a
    // directly connected one, where the server's setting says.
    std::u16string where;
    if (!DeviceNetworkAddress(address, where)) where = DirectPortAddress(address);
    if (where.empty()) return DEVIO_E_BADADDRESS;
    address_ = where;
    named_ = address;
    return Reconnect();
  }

  HRESULT STDMETHODCALLTYPE Get(IDeviceIoVariableList* list) override { return Request(list, SNMP_MSG_GET); }
  HRESULT STDMETHODCALLTYPE GetNext(IDeviceIoVariableList* list) override { return Request(list, SNMP_MSG_GETNEXT); }
  HRESULT STDMETHODCALLTYPE Set(IDeviceIoVariableList* list) override { return Request(list, SNMP_MSG_SET); }

  HRESULT STDMETHODCALLTYPE Ready() override {
    return ReadDword(kDeviceIoServerKey, u"RefuseWarmUp", 0) == 1 ? E_ACCESSDENIED : S_OK;
  }

  HRESULT STDMETHODCALLTYPE Close() override {
    if (handle_) snmp_sess_close(handle_);
    handle_ = nullptr;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Configure(LPCWSTR community, LONG, LONG, DWORD timeoutMs, DWORD retryTimeoutMs,
                                      DWORD retries, DWORD snmpVersion) override {
    constexpr DWORD kKeep = 0xFFFFFFFF;
    if (!community || std::u16string(community) == u"*")
      community_.clear();
    else if (community[0] == u'*')
      community_ = community + 1;
    else
      community_ = community;
    if (timeoutMs != kKeep && timeoutMs) timeoutMs_ = timeoutMs;
    if (retryTimeoutMs != kKeep && retryTimeoutMs) retryTimeoutMs_ = retryTimeoutMs;
    if (retries != kKeep) retries_ = retries > 5 ? 5 : retries;
    if (snmpVersion != kKeep) version_ = snmpVersion == 0 ? SNMP_VERSION_1 : SNMP_VERSION_2c;
    return address_.empty() ? S_OK : Reconnect();
  }

 private:
  // A test setting of the server: DWORD "MaxTimeoutMs" bounds every wait.
  static DWORD CappedTimeout(DWORD ms) {
    DWORD cap = ReadDword(kDeviceIoServerKey, u"MaxTimeoutMs", 0);
    return cap && cap < ms ? cap : ms;
  }

  std::u16string Community() const {
    if (!community_.empty()) return community_;
    // Published under the text the caller opened with (a port's name, say).
    std::u16string published = PublishedCommunity(named_.empty() ? address_ : named_);
    return published.empty() ? u"public" : published;
  }

  std::string Peer() const {
    std::string host = Narrow(address_);
    // An address with its own ":port" (one colon: not an IPv6 text) keeps it.
    if (host.find(':') != std::string::npos && host.find(':') == host.rfind(':')) return "udp:" + host;
    DWORD port = ReadDword(kDeviceIoServerKey, u"RemotePort", 161);
    if (host.find(':') != std::string::npos) return "udp6:[" + host + "]:" + std::to_string(port);
    return "udp:" + host + ":" + std::to_string(port);
  }

  HRESULT Reconnect() {
    InitSnmpLibrary();
    Close();
    netsnmp_session session;
    snmp_sess_init(&session);
    std::string peer = Peer();
    std::string community = Narrow(Community());
    session.peername = peer.data();
    session.version = version_;
    session.community = reinterpret_cast<u_char*>(community.data());
    session.community_len = community.size();
    session.timeout = static_cast<long>(timeoutMs_) * 1000;
    session.retries = 0;
    handle_ = snmp_sess_open(&session);
    // net-snmp copied the community; wipe our narrow copy.
    std::fill(community.begin(), community.end(), '\0');
    return handle_ ? S_OK : DEVIO_E_BADADDRESS;
  }

  HRESULT Request(IDeviceIoVariableList* iface, int command) {
    VariableList* list = FromInterface(iface);
    if (!list) return E_INVALIDARG;
    if (!handle_) return DEVIO_E_NOTOPEN;
    std::vector<VariableEntry>& entries = list->entries();
    if (entries.empty()) return E_INVALIDARG;

    netsnmp_pdu* pdu = snmp_pdu_create(command);
    if (!pdu) return E_OUTOFMEMORY;
    std::vector<oid> name;
    for (VariableEntry& e : entries) {
      if (!ParseOid(e.oid, name)) {
        snmp_free_pdu(pdu);
        for (VariableEntry& f : entries) f.status = E_INVALIDARG;
        return E_INVALIDARG;
      }
      if (command == SNMP_MSG_SET) {
        if (!AddSetValue(pdu, name, e)) {
          snmp_free_pdu(pdu);
          return E_INVALIDARG;
        }
      } else {
        snmp_add_null_var(pdu, name.data(), name.size());
      }
    }

    netsnmp_pdu* response = nullptr;
    int status = STAT_TIMEOUT;
    for (DWORD attempt = 0; attempt <= retries_; ++attempt) {
      netsnmp_session* s = snmp_sess_session(handle_);
      s->timeout = static_cast<long>(CappedTimeout(attempt == 0 ? timeoutMs_ : retryTimeoutMs_)) * 1000;
      s->retries = 0;
      netsnmp_pdu* copy = snmp_clone_pdu(pdu);
      if (!copy) break;
      status = snmp_sess_synch_response(handle_, copy, &response);
      if (status != STAT_TIMEOUT) break;
      if (response) snmp_free_pdu(response);
      response = nullptr;
    }
    snmp_free_pdu(pdu);

    HRESULT result = S_OK;
    if (status == STAT_TIMEOUT) {
      result = DEVIO_E_TIMEOUT;
    } else if (status != STAT_SUCCESS || !response) {
      result = DEVIO_E_FAILED;
    } else if (response->errstat != SNMP_ERR_NOERROR) {
      result = DEVIO_E_AGENTERROR;
    }
    if (result < 0) {
      for (VariableEntry& e : entries) {
        e.status = result;
        e.data.clear();
        e.type = 0;
      }
      if (response) snmp_free_pdu(response);
      return result;
    }

    size_t i = 0;
    for (netsnmp_variable_list* v = response->variables; v && i < entries.size(); v = v->next_variable, ++i)
      Store(entries[i], v, command == SNMP_MSG_GETNEXT);
    for (; i < entries.size(); ++i) entries[i].status = DEVIO_E_FAILED;
    snmp_free_pdu(response);
    return S_OK;
  }

  static bool AddSetValue(netsnmp_pdu* pdu, const std::vector<oid>& name, const VariableEntry& e) {
    switch (e.type) {
      case kDeviceIoInteger:
      case kDeviceIoUnsigned: {
        // Both integer types are written as INTEGER, the type of the
        // device's writable settings.
        if (e.data.size() < 4) return false;
        uint32_t v = e.data[0] | (e.data[1] << 8) | (e.data[2] << 16) | (static_cast<uint32_t>(e.data[3]) << 24);
        long iv = static_cast<int32_t>(v);
        snmp_pdu_add_variable(pdu, name.data(), name.size(), ASN_INTEGER, &iv, sizeof(iv));
        return true;
      }
      case kDeviceIoText:
      case kDeviceIoBinary:
        snmp_pdu_add_variable(pdu, name.data(), name.size(), ASN_OCTET_STR, e.data.data(), e.data.size());
        return true;
      default:
        return false;
    }
  }

  static void Store(VariableEntry& e, const netsnmp_variable_list* v, bool takeName) {
    e.data.clear();
    e.type = 0;
    if (takeName) e.oid = OidText(v->name, v->name_length);
    switch (v->type) {
      case SNMP_NOSUCHOBJECT:
      case SNMP_NOSUCHINSTANCE:
      case SNMP_ENDOFMIBVIEW:
        e.status = DEVIO_E_NOSUCHNAME;
        return;
      case ASN_INTEGER:
      case ASN_COUNTER:
      case ASN_GAUGE:
      case ASN_TIMETICKS: {
        uint32_t x = static_cast<uint32_t>(*v->val.integer);
        e.type = v->type == ASN_INTEGER ? kDeviceIoInteger : kDeviceIoUnsigned;
        e.data = {static_cast<BYTE>(x), static_cast<BYTE>(x >> 8), static_cast<BYTE>(x >> 16),
                  static_cast<BYTE>(x >> 24)};
        break;
      }
      case ASN_OCTET_STR:
        e.type = kDeviceIoText;
        e.data.assign(v->val.string, v->val.string + v->val_len);
        break;
      case ASN_OBJECT_ID: {
        std::u16string t = OidText(v->val.objid, v->val_len / sizeof(oid));
        e.type = kDeviceIoText;
        e.data.assign(t.begin(), t.end());
        break;
      }
      case ASN_IPADDRESS:
      case ASN_OPAQUE:
      case ASN_BIT_STR:
        e.type = kDeviceIoBinary;
        e.data.assign(v->val.string, v->val.string + v->val_len);
        break;
      default:
        // Counter64 and other types are passed on undecoded, as binary.
        e.type = kDeviceIoBinary;
        e.data.assign(v->val.string, v->val.string + v->val_len);
        break;
    }
    e.status = S_OK;
  }

  std::atomic<ULONG> refs_{1};
  void* handle_ = nullptr;
  std::u16string address_;
  std::u16string named_;  // the address as Open was given it
  std::u16string community_;
  DWORD timeoutMs_ = 3000;
  DWORD retryTimeoutMs_ = 2000;
  DWORD retries_ = 1;
  long version_ = SNMP_VERSION_2c;
};

}  // namespace

IUnknown* NewSnmpSession() { return static_cast<IDeviceIoSnmpSession*>(new SnmpSession()); }

}  // namespace tovsib14
