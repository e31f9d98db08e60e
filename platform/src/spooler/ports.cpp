// Ports and port monitors: the port list, the monitors, the standard TCP/IP
// monitor's port records (XcvData and its registry keys), and port output.
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>

#include "platform/paths.h"
#include "platform/root.h"
#include "spooler_internal.h"
#include "win32/registry.h"

using namespace platform::spooler;

namespace {

// Monitor names are compared with EqualsNoCase throughout. This spelling is also what
// XcvStandardTcp stores in a new port's row.
constexpr const char16_t* kTcpMonitor = u"Standard TCP/IP Port";
constexpr const char16_t* kLocalMonitor = u"Local Port";
// Ends in a separator so that a port name can be appended directly. An empty name would address
// the parent of all port records, which is one reason DecodePortData refuses one.
constexpr const char16_t* kTcpPortsKey =
    u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Standard TCP/IP Port\\Ports\\";

// One row of spl_ports. For a TCP/IP port this is only the listing side; host, protocol and port
// number live in the registry key that ReadTcpKey reads.
struct PortRecord {
  std::u16string name, monitor, description;
  DWORD type = 0;
};

std::vector<PortRecord> LoadPorts() {
  // The list is asked for each printer a managed list or a search classifies
  // (ten thousand times for a list of ten thousand): kept while the store is
  // unchanged.
  static auto& lists = *new platform::store::ReadCache<int, std::vector<PortRecord>>;
  // The cache lives behind a reference to a heap object that is never destroyed, so a call made
  // late in process exit can't meet a destroyed cache. There is a single list, hence the constant
  // key 0.
  sqlite3* db = Db();
  return lists.Get(db, 0, [&](bool& keep) {
    std::vector<PortRecord> out;
    // Ordering by rowid gives callers a stable order based on how rows were inserted, not an
    // alphabetical one.
    Stmt s(db, "SELECT name, monitor, description, type FROM spl_ports ORDER BY rowid");
    while (s.Step()) out.push_back({s.Text(0), s.Text(1), s.Text(2), static_cast<DWORD>(s.Int(3))});
    // Step() also ends the loop when the query fails, which would look like a short or empty list.
    // Clearing keep stops such a partial result from being served to later callers.
    keep = !s.Failed();
    return out;
  });
}

// Reads straight from the store rather than through the LoadPorts cache. The returned record
// carries the stored name, and callers go on with that name rather than the one they were given.
std::optional<PortRecord> LoadPort(const std::u16string& name) {
  Stmt s(Db(), "SELECT name, monitor, description, type FROM spl_ports WHERE name=?");
  s.Bind(1, name);
  if (!s.Step()) return std::nullopt;
  return PortRecord{s.Text(0), s.Text(1), s.Text(2), static_cast<DWORD>(s.Int(3))};
}

// The insert names no columns, so the bind order must match the table's column order: name,
// monitor, description, type. Callers check for an existing port first in order to report
// ERROR_ALREADY_EXISTS; a failure here becomes ERROR_CANTWRITE.
bool InsertPort(const PortRecord& p) {
  Stmt s(Db(), "INSERT INTO spl_ports VALUES(?,?,?,?)");
  s.Bind(1, p.name).Bind(2, p.monitor).Bind(3, p.description).Bind(4, p.type);
  return s.Run();
}

BOOL Fail(DWORD e) {
  SetLastError(e);
  return FALSE;
}

// Wraps the bodies of the exported calls so that no C++ exception crosses the Win32 boundary.
// Whatever was thrown, the caller sees FALSE with ERROR_NOT_ENOUGH_MEMORY.
template <class F>
BOOL GuardB(F&& f) {
  try {
    return f();
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

// ---- Byte codec of the TCP/IP monitor's records ----
DWORD GetU32(const BYTE* p, size_t off) {
  // Little-endian, assembled byte by byte so that neither alignment nor host byte order matters.
  // Each byte is widened to DWORD before shifting, which keeps a top byte of 0x80 or more out of
  // the sign bit of an int. Example: 8C 23 00 00 gives 0x238C, which is 9100.
  return DWORD(p[off]) | DWORD(p[off + 1]) << 8 | DWORD(p[off + 2]) << 16 | DWORD(p[off + 3]) << 24;
}
void PutU32(BYTE* p, size_t off, DWORD v) {
  for (int i = 0; i < 4; ++i) p[off + i] = BYTE(v >> (8 * i));
}
// A text field of `chars` UTF-16 units; stops at the first NUL or the field's end.
std::u16string GetText(const BYTE* p, size_t off, size_t chars) {
  // The length limit matters because the input comes from the caller and a field may be filled
  // completely without a terminator. The caller must already have checked that off + 2 * chars
  // bytes are readable.
  std::u16string s;
  for (size_t i = 0; i < chars; ++i) {
    char16_t c = char16_t(p[off + 2 * i] | (p[off + 2 * i + 1] << 8));
    if (!c) break;
    s.push_back(c);
  }
  return s;
}
// Writes no terminator itself: it keeps at most chars - 1 units and relies on the destination
// having been zeroed. Longer text is cut, so a 49-unit field holds 48 units plus the NUL. chars
// must be at least 1, or the subtraction wraps.
void PutText(BYTE* p, size_t off, size_t chars, const std::u16string& s) {
  size_t n = std::min(s.size(), chars - 1);
  for (size_t i = 0; i < n; ++i) {
    p[off + 2 * i] = BYTE(s[i]);
    p[off + 2 * i + 1] = BYTE(s[i] >> 8);
  }
}

// The decoded form shared by both wire layouts and the registry key. The defaults describe a raw
// TCP port without SNMP, and ReadTcpKey falls back to the same values when a registry value is
// absent.
struct TcpPort {
  std::u16string name, host, community, queue;
  DWORD version = 1, protocol = PROTOCOL_RAWTCP_TYPE, portNumber = DEFAULT_RAW_PORT, snmpEnabled = 0,
        snmpIndex = 1, doubleSpool = 0;
};

// PORT_DATA_1 (964 bytes) and PORT_DATA_2 (1068 bytes), by their offsets.
bool DecodePortData(const BYTE* in, DWORD size, TcpPort& t) {
  // The version sits at bytes 128 to 131 in both layouts, so 132 bytes are needed before it can be
  // read. The full size is checked once the version is known.
  if (!in || size < 132) return false;
  DWORD version = GetU32(in, 128);
  if (version == PORT_DATA_1_VERSION && size >= 964) {
    t.name = GetText(in, 0, MAX_PORTNAME_LEN);
    t.protocol = GetU32(in, 132);
    t.host = GetText(in, 144, MAX_NETWORKNAME_LEN);
    t.community = GetText(in, 242, MAX_SNMP_COMMUNITY_STR_LEN);
    t.doubleSpool = GetU32(in, 308);
    t.queue = GetText(in, 312, MAX_QUEUENAME_LEN);
    std::u16string ip = GetText(in, 378, MAX_IPADDR_STR_LEN);
    // Version 1 has a separate address field, used only when the host name is blank. From here on,
    // host may hold either a name or an address.
    if (t.host.empty()) t.host = ip;
    t.portNumber = GetU32(in, 952);
    t.snmpEnabled = GetU32(in, 956);
    t.snmpIndex = GetU32(in, 960);
  } else if (version == PORT_DATA_2_VERSION && size >= 1068) {
    t.name = GetText(in, 0, MAX_PORTNAME_LEN);
    t.protocol = GetU32(in, 132);
    // Version 2 widens the host field to 256 bytes (144 to 400), which moves every later field. It
    // has no separate address field to fall back on.
    t.host = GetText(in, 144, MAX_NETWORKNAME2_LEN);
    t.community = GetText(in, 400, MAX_SNMP_COMMUNITY_STR_LEN);
    t.doubleSpool = GetU32(in, 468);
    t.queue = GetText(in, 472, MAX_QUEUENAME_LEN);
    t.portNumber = GetU32(in, 1052);
    t.snmpEnabled = GetU32(in, 1056);
    t.snmpIndex = GetU32(in, 1060);
  } else {
    return false;
  }
  t.version = version;
  return !t.name.empty();
}

// Writes the version 1 layout whatever t.version says, and out must have room for 964 bytes. Text
// longer than its field is shortened by PutText.
void EncodePortData1(const TcpPort& t, BYTE* out) {
  // Clearing first supplies the terminators PutText leaves out and keeps stale bytes of the
  // caller's buffer out of the reserved gaps.
  std::memset(out, 0, 964);
  PutText(out, 0, MAX_PORTNAME_LEN, t.name);
  PutU32(out, 128, PORT_DATA_1_VERSION);
  PutU32(out, 132, t.protocol);
  PutU32(out, 136, 964);
  PutText(out, 144, MAX_NETWORKNAME_LEN, t.host);
  PutText(out, 242, MAX_SNMP_COMMUNITY_STR_LEN, t.community);
  PutU32(out, 308, t.doubleSpool);
  PutText(out, 312, MAX_QUEUENAME_LEN, t.queue);
  // A host made only of digits and dots goes into the address field as well as the host field. The
  // registry form differs: WriteTcpKey fills just one of the two.
  bool ip = !t.host.empty() && t.host.find_first_not_of(u"0123456789.") == std::u16string::npos;
  if (ip) PutText(out, 378, MAX_IPADDR_STR_LEN, t.host);
  PutU32(out, 952, t.portNumber);
  PutU32(out, 956, t.snmpEnabled);
  PutU32(out, 960, t.snmpIndex);
}

bool IsIpText(const std::u16string& h) {
  return !h.empty() && h.find_first_not_of(u"0123456789.") == std::u16string::npos;
}

void RegDword(HKEY k, const char16_t* n, DWORD v) {
  RegSetValueExW(k, n, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4);
}
void RegText(HKEY k, const char16_t* n, const std::u16string& v) {
  // REG_SZ sizes are in bytes and include the terminator, so "raw" is stored as (3 + 1) * 2 = 8
  // bytes.
  RegSetValueExW(k, n, 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()), static_cast<DWORD>((v.size() + 1) * 2));
}

// Creates the port's key or reopens an existing one, then rewrites every value, so AddPort and
// ConfigPort can share it. Only failure to open the key is reported; results of the individual
// value writes aren't checked.
bool WriteTcpKey(const TcpPort& t) {
  HKEY k = nullptr;
  std::u16string path = kTcpPortsKey + t.name;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr) !=
      ERROR_SUCCESS)
    return false;
  RegDword(k, u"Protocol", t.protocol);
  RegDword(k, u"Version", t.version);
  // Exactly one of HostName and IPAddress is filled for a non-empty host. Writing the other as
  // empty matters on ConfigPort: a leftover HostName would win over a new address in ReadTcpKey.
  RegText(k, u"HostName", IsIpText(t.host) ? std::u16string() : t.host);
  RegText(k, u"IPAddress", IsIpText(t.host) ? t.host : std::u16string());
  RegText(k, u"HWAddress", u"");
  RegDword(k, u"PortNumber", t.portNumber);
  RegText(k, u"SNMP Community", t.community);
  RegDword(k, u"SNMP Enabled", t.snmpEnabled);
  RegDword(k, u"SNMP Index", t.snmpIndex);
  RegText(k, u"Queue", t.queue);
  RegDword(k, u"Double Spool", t.doubleSpool);
  RegCloseKey(k);
  return true;
}

// Returns nullopt only when the key can't be opened. A missing, mistyped or oversized value falls
// back to its default, so a sparse key still yields a usable record. Both lambdas use k and must
// run before it is closed.
std::optional<TcpPort> ReadTcpKey(const std::u16string& name) {
  HKEY k = nullptr;
  std::u16string path = kTcpPortsKey + name;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return std::nullopt;
  auto dword = [&](const char16_t* n, DWORD def) {
    DWORD v = 0, type = 0, size = 4;
    if (RegQueryValueExW(k, n, nullptr, &type, reinterpret_cast<BYTE*>(&v), &size) != ERROR_SUCCESS ||
        type != REG_DWORD)
      return def;
    return v;
  };
  auto text = [&](const char16_t* n) {
    char16_t buf[300] = {};
    // Offers 598 of the 600 bytes, so the last unit stays zero and the text is terminated even if
    // the stored value isn't. A longer value makes the query fail and reads as empty.
    DWORD type = 0, size = sizeof(buf) - 2;
    if (RegQueryValueExW(k, n, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) != ERROR_SUCCESS ||
        type != REG_SZ)
      return std::u16string();
    return std::u16string(buf);
  };
  TcpPort t;
  t.name = name;
  t.protocol = dword(u"Protocol", PROTOCOL_RAWTCP_TYPE);
  t.version = dword(u"Version", 1);
  t.host = text(u"HostName");
  if (t.host.empty()) t.host = text(u"IPAddress");
  t.portNumber = dword(u"PortNumber", DEFAULT_RAW_PORT);
  t.community = text(u"SNMP Community");
  t.snmpEnabled = dword(u"SNMP Enabled", 0);
  t.snmpIndex = dword(u"SNMP Index", 1);
  t.queue = text(u"Queue");
  t.doubleSpool = dword(u"Double Spool", 0);
  RegCloseKey(k);
  return t;
}

// Sends a file's bytes to host:port over TCP (bounded connect and send time).
DWORD SendRawTcp(const std::u16string& host, DWORD port, const std::string& file) {
  // The whole file is read into memory before any network work, so a missing spool file is
  // reported without contacting the device.
  std::ifstream in(file, std::ios::binary);
  if (!in) return ERROR_SPOOL_FILE_NOT_FOUND;
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* res = nullptr;
  std::string h = platform::ToUtf8(host), p = std::to_string(port);
  if (getaddrinfo(h.c_str(), p.c_str(), &hints, &res) != 0 || !res) return ERROR_BAD_NETPATH;
  DWORD err = ERROR_CONNECTION_REFUSED;
  // Tries the resolved addresses in order until one connects. err starts as refused and becomes
  // ERROR_TIMEOUT once any attempt times out; a later refusal doesn't change it back.
  for (addrinfo* a = res; a; a = a->ai_next) {
    int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    int flags = fcntl(fd, F_GETFL, 0);
    // Non-blocking mode lets poll bound the connect to 10 seconds for each address, instead of the
    // system's own connect timeout.
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    int rc = connect(fd, a->ai_addr, a->ai_addrlen);
    if (rc != 0 && errno == EINPROGRESS) {
      pollfd pfd{fd, POLLOUT, 0};
      if (poll(&pfd, 1, 10000) == 1) {
        int soerr = 0;
        socklen_t len = sizeof soerr;
        // A writable socket only means that the connect has finished, not that it worked. SO_ERROR
        // holds the actual outcome.
        getsockopt(fd, SOL_SOCKET, SO_ERROR, &soerr, &len);
        rc = soerr == 0 ? 0 : -1;
      } else {
        rc = -1;
        err = ERROR_TIMEOUT;
      }
    }
    if (rc == 0) {
      // Back to blocking mode before sending. Otherwise send would return at once when the socket
      // buffer is full, and the send timeout below would have no effect.
      fcntl(fd, F_SETFL, flags);
      timeval tv{30, 0};
      // The 30 seconds apply to each send call, not to the whole job, so a slow device that keeps
      // accepting data can take far longer overall.
      setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
      size_t sent = 0;
      while (sent < data.size()) {
        // send may take only part of the data, so the loop continues from the count so far.
        // MSG_NOSIGNAL turns a connection closed by the device into an error return instead of a
        // SIGPIPE that would end the process.
        ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
      }
      shutdown(fd, SHUT_WR);
      close(fd);
      // Once connected, no further address is tried even if sending failed, since the device may
      // already have received part of the job. An empty file counts as success.
      err = sent == data.size() ? ERROR_SUCCESS : ERROR_WRITE_FAULT;
      break;
    }
    close(fd);
  }
  freeaddrinfo(res);
  return err;
}

// The device's bytes may carry a private job's PIN: the copy is the owner's
// alone, as the job's own files are (whose mode a new copy takes).
DWORD CopyFileTo(const std::string& from, const std::string& to) {
  std::error_code ec;
  // An error here isn't tested because copy_file resets ec; if the folder is really missing, the
  // copy fails and reports it.
  std::filesystem::create_directories(std::filesystem::path(to).parent_path(), ec);
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
  if (!ec) std::filesystem::permissions(to, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, ec);
  return ec ? ERROR_CANTWRITE : ERROR_SUCCESS;
}

// Where the output of a port without a device lands: <root>/ports/<port>/<job>.prn.
std::string CapturePath(const std::u16string& port, DWORD jobId) {
  std::string safe;
  // Works on UTF-8 bytes, so a non-ASCII character can become several underscores. Separators and
  // dots are replaced too, which keeps the name a single folder: port "FILE:" and job 12 give
  // ports/FILE_/12.prn.
  for (char c : platform::ToUtf8(port)) safe.push_back(std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
  const std::string folder = platform::SystemRoot() + "/ports";
  platform::MakeOwnerOnlyDirs(folder);
  return folder + "/" + safe + "/" + std::to_string(jobId) + ".prn";
}

// True for names such as "C:\out.prn" and "\\server\share", but not for "LPT1:" or "FILE:", whose
// second character isn't a colon. The length test comes first so that indexing is in range, and it
// also leaves out a bare "C:".
bool LooksLikeFilePort(const std::u16string& name) {
  return name.size() > 2 && (name[1] == u':' || (name[0] == u'\\' && name[1] == u'\\'));
}

// Xcv calls have two results: the call itself succeeds with TRUE while the command's outcome
// travels in the status. That is why the handlers write "XcvStatus(...), TRUE".
DWORD XcvStatus(PDWORD pdwStatus, DWORD status) {
  if (pdwStatus) *pdwStatus = status;
  return status;
}

}  // namespace

namespace platform::spooler {

bool PortExists(const std::u16string& port) { return LoadPort(port).has_value(); }

std::string CapturedOutput(const std::u16string& port, DWORD jobId) { return CapturePath(port, jobId); }

// Picks the destination in order: an explicit output file, a TCP/IP device, a local port named
// like a path, then the capture folder. With an output file the port list isn't looked at, so an
// unknown port doesn't matter.
DWORD SendToPort(const std::u16string& portList, const std::u16string& outputFile, const std::string& spoolFile,
                 DWORD jobId) {
  if (!outputFile.empty()) {
    std::string to;
    if (DWORD e = platform::ResolveWindowsPath(outputFile, to)) return e;
    return CopyFileTo(spoolFile, to);
  }
  // Only the first port of a list gets the job: "A,B" gives "A". Without a comma, find returns
  // npos and substr takes the whole text.
  std::u16string port = portList.substr(0, portList.find(u','));
  auto p = LoadPort(port);
  if (!p) return ERROR_UNKNOWN_PORT;
  if (platform::EqualsNoCase(p->monitor, kTcpMonitor)) {
    // The port's row and its registry key are stored separately, so the row alone doesn't
    // guarantee a key. Without one there is no host to send to.
    auto t = ReadTcpKey(p->name);
    if (!t) return ERROR_UNKNOWN_PORT;
    // XcvData accepts LPR ports as well, but output is implemented only for raw TCP.
    if (t->protocol != PROTOCOL_RAWTCP_TYPE) return ERROR_NOT_SUPPORTED;
    return SendRawTcp(t->host, t->portNumber, spoolFile);
  }
  if (platform::EqualsNoCase(p->monitor, kLocalMonitor) && LooksLikeFilePort(p->name)) {
    std::string to;
    if (DWORD e = platform::ResolveWindowsPath(p->name, to)) return e;
    return CopyFileTo(spoolFile, to);
  }
  // FILE: without a file name, LPT, COM, USB, WSD and other monitors' ports
  // keep the bytes the device would have received.
  return CopyFileTo(spoolFile, CapturePath(p->name, jobId));
}

BOOL XcvStandardTcp(PrinterHandle& h, const std::u16string& cmd, PBYTE in, DWORD cbIn, PBYTE out, DWORD cbOut,
                    PDWORD pcbNeeded, PDWORD pdwStatus) {
  // Administrative commands depend on the access held by the handle. DeletePort also passes
  // through DeletePortW, which checks the caller again.
  bool admin = (h.access & SERVER_ACCESS_ADMINISTER) != 0;
  // Cleared first so that every exit leaves a defined size; only the commands that return data
  // raise it.
  if (pcbNeeded) *pcbNeeded = 0;
  if (cmd == u"AddPort" || cmd == u"ConfigPort") {
    if (!admin) return XcvStatus(pdwStatus, ERROR_ACCESS_DENIED), TRUE;
    TcpPort t;
    if (!DecodePortData(in, cbIn, t) || t.host.empty()) return XcvStatus(pdwStatus, ERROR_INVALID_PARAMETER), TRUE;
    if (t.protocol != PROTOCOL_RAWTCP_TYPE && t.protocol != PROTOCOL_LPR_TYPE)
      return XcvStatus(pdwStatus, ERROR_INVALID_PARAMETER), TRUE;
    bool exists = PortExists(t.name);
    if (cmd == u"AddPort" && exists) return XcvStatus(pdwStatus, ERROR_ALREADY_EXISTS), TRUE;
    if (cmd == u"ConfigPort" && !exists) return XcvStatus(pdwStatus, ERROR_UNKNOWN_PORT), TRUE;
    // The key is written before the row, so a new port isn't listed until its device settings are
    // readable. ConfigPort changes only the key and leaves the row alone.
    if (!WriteTcpKey(t)) return XcvStatus(pdwStatus, ERROR_CANTWRITE), TRUE;
    if (!exists && !InsertPort({t.name, kTcpMonitor, u"Standard TCP/IP Port", PORT_TYPE_WRITE | PORT_TYPE_READ}))
      return XcvStatus(pdwStatus, ERROR_CANTWRITE), TRUE;
    return XcvStatus(pdwStatus, ERROR_SUCCESS), TRUE;
  }
  if (cmd == u"DeletePort") {
    if (!admin) return XcvStatus(pdwStatus, ERROR_ACCESS_DENIED), TRUE;
    // 236 bytes is the full size of the delete record; only the port name at its start is used.
    if (!in || cbIn < 236) return XcvStatus(pdwStatus, ERROR_INVALID_PARAMETER), TRUE;
    std::u16string name = GetText(in, 0, MAX_PORTNAME_LEN);
    BOOL ok = DeletePortW(nullptr, nullptr, name.c_str());
    return XcvStatus(pdwStatus, ok ? ERROR_SUCCESS : GetLastError()), TRUE;
  }
  if (cmd == u"GetConfigInfo") {
    // Needs a handle opened on a port, since h.target supplies the port name. On a monitor handle
    // it would be the monitor's name.
    if (h.kind != HandleKind::XcvPort) return XcvStatus(pdwStatus, ERROR_INVALID_PARAMETER), TRUE;
    auto t = ReadTcpKey(h.target);
    if (!t) return XcvStatus(pdwStatus, ERROR_UNKNOWN_PORT), TRUE;
    // The size is reported before the buffer is tested, so a caller can pass no buffer, learn that
    // 964 bytes are needed and call again.
    if (pcbNeeded) *pcbNeeded = 964;
    if (!out || cbOut < 964) return XcvStatus(pdwStatus, ERROR_INSUFFICIENT_BUFFER), TRUE;
    EncodePortData1(*t, out);
    return XcvStatus(pdwStatus, ERROR_SUCCESS), TRUE;
  }
  if (cmd == u"MonitorUI") {
    const std::u16string ui = u"tcpmonui.dll";
    // Bytes including the terminator: 12 characters give (12 + 1) * 2 = 26.
    DWORD need = static_cast<DWORD>((ui.size() + 1) * 2);
    if (pcbNeeded) *pcbNeeded = need;
    if (!out || cbOut < need) return XcvStatus(pdwStatus, ERROR_INSUFFICIENT_BUFFER), TRUE;
    std::memcpy(out, ui.c_str(), need);
    return XcvStatus(pdwStatus, ERROR_SUCCESS), TRUE;
  }
  return XcvStatus(pdwStatus, ERROR_INVALID_FUNCTION), TRUE;
}

}  // namespace platform::spooler

WINBASEAPI BOOL WINAPI EnumPortsW(LPCWSTR pName, DWORD Level, LPBYTE pPort, DWORD cbBuf, LPDWORD pcbNeeded,
                                  LPDWORD pcReturned) {
  return GuardB([&]() -> BOOL {
    if (!pcReturned) return Fail(ERROR_INVALID_PARAMETER);
    *pcReturned = 0;
    if (pName && *pName && !IsLocalServer(pName)) return Fail(ERROR_INVALID_NAME);
    if (Level != 1 && Level != 2) return Fail(ERROR_INVALID_LEVEL);
    if (!Db()) return Fail(ERROR_SERVICE_DOES_NOT_EXIST);
    auto ports = LoadPorts();
    // Covers the fixed-size records only; the strings are added through the Packer. An empty list
    // gives 0.
    size_t fixed = (Level == 1 ? sizeof(PORT_INFO_1W) : sizeof(PORT_INFO_2W)) * ports.size();
    BOOL ok = PackBuffer(pPort, cbBuf, pcbNeeded, fixed, [&](Packer& pk) {
      for (auto& p : ports) {
        if (Level == 1) {
          pk.Record<PORT_INFO_1W>()->pName = pk.String(p.name);
        } else {
          auto* r = pk.Record<PORT_INFO_2W>();
          r->pPortName = pk.String(p.name);
          r->pMonitorName = pk.String(p.monitor);
          r->pDescription = pk.String(p.description);
          r->fPortType = p.type;
        }
      }
    });
    // The count stays 0 unless the buffer was filled, so a caller whose buffer was too small
    // doesn't walk records that aren't there.
    if (ok) *pcReturned = static_cast<DWORD>(ports.size());
    return ok;
  });
}

WINBASEAPI BOOL WINAPI AddPortW(LPCWSTR, HWND, LPCWSTR) {
  // Asks the user for the port's name in the monitor's dialog; there is no
  // user here. AddPortExW and XcvData "AddPort" add ports.
  return Fail(ERROR_NOT_SUPPORTED);
}

WINBASEAPI BOOL WINAPI AddPortExW(LPCWSTR pName, DWORD Level, LPBYTE lpBuffer, LPCWSTR lpMonitorName) {
  return GuardB([&]() -> BOOL {
    if (pName && *pName && !IsLocalServer(pName)) return Fail(ERROR_INVALID_NAME);
    if (Level != 1) return Fail(ERROR_INVALID_LEVEL);
    if (!lpBuffer || !lpMonitorName) return Fail(ERROR_INVALID_PARAMETER);
    if (!CallerIsAdmin()) return Fail(ERROR_ACCESS_DENIED);
    std::u16string name = Str(reinterpret_cast<PORT_INFO_1W*>(lpBuffer)->pName);
    if (name.empty()) return Fail(ERROR_INVALID_PARAMETER);
    Stmt m(Db(), "SELECT name FROM spl_monitors WHERE name=?");
    m.Bind(1, std::u16string(lpMonitorName));
    if (!m.Step()) return Fail(ERROR_INVALID_PRINT_MONITOR);
    // Continues with the stored monitor name rather than the caller's text, so the port row
    // matches the monitor row when DeleteMonitorW searches by it.
    std::u16string monitor = m.Text(0);
    // PORT_INFO_1W carries just a name, while a TCP/IP port also needs a host and protocol. Those
    // ports are added through XcvDataW.
    if (platform::EqualsNoCase(monitor, kTcpMonitor)) return Fail(ERROR_NOT_SUPPORTED);
    if (PortExists(name)) return Fail(ERROR_ALREADY_EXISTS);
    std::u16string desc = platform::EqualsNoCase(monitor, kLocalMonitor) ? std::u16string(kLocalMonitor) : monitor;
    if (!InsertPort({name, monitor, desc, PORT_TYPE_WRITE})) return Fail(ERROR_CANTWRITE);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  });
}

WINBASEAPI BOOL WINAPI DeletePortW(LPCWSTR pName, HWND, LPCWSTR pPortName) {
  return GuardB([&]() -> BOOL {
    if (pName && *pName && !IsLocalServer(pName)) return Fail(ERROR_INVALID_NAME);
    if (!CallerIsAdmin()) return Fail(ERROR_ACCESS_DENIED);
    auto p = LoadPort(Str(pPortName));
    if (!p) return Fail(ERROR_UNKNOWN_PORT);
    for (auto& q : LoadPrinters()) {
      // Compares whole entries of the comma-separated list, so "LPT1:" isn't found inside a longer
      // name. For "LPT1:,COM1:" the pieces are 0 to 5 and 6 to 11; i then becomes 12, past the
      // length of 11, and the loop ends.
      for (size_t i = 0; i <= q.port.size();) {
        size_t e = q.port.find(u',', i);
        if (e == std::u16string::npos) e = q.port.size();
        if (platform::EqualsNoCase(q.port.substr(i, e - i), p->name)) return Fail(ERROR_BUSY);
        i = e + 1;
      }
    }
    Stmt s(Db(), "DELETE FROM spl_ports WHERE name=?");
    s.Bind(1, p->name);
    if (!s.Run()) return Fail(ERROR_CANTWRITE);
    // The key is removed only after the row is gone, so a failed delete leaves a TCP/IP port with
    // its settings intact.
    if (platform::EqualsNoCase(p->monitor, kTcpMonitor))
      RegDeleteTreeW(HKEY_LOCAL_MACHINE, (kTcpPortsKey + p->name).c_str());
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  });
}

WINBASEAPI BOOL WINAPI ConfigurePortW(LPCWSTR, HWND, LPCWSTR) {
  // The monitor's configuration dialog; XcvData "ConfigPort" changes a port.
  return Fail(ERROR_NOT_SUPPORTED);
}

WINBASEAPI BOOL WINAPI EnumMonitorsW(LPCWSTR pName, DWORD Level, LPBYTE pMonitor, DWORD cbBuf, LPDWORD pcbNeeded,
                                     LPDWORD pcReturned) {
  return GuardB([&]() -> BOOL {
    if (!pcReturned) return Fail(ERROR_INVALID_PARAMETER);
    *pcReturned = 0;
    if (pName && *pName && !IsLocalServer(pName)) return Fail(ERROR_INVALID_NAME);
    if (Level != 1 && Level != 2) return Fail(ERROR_INVALID_LEVEL);
    struct M {
      std::u16string name, env, dll;
    };
    std::vector<M> list;
    Stmt s(Db(), "SELECT name, env, dll FROM spl_monitors ORDER BY rowid");
    while (s.Step()) list.push_back({s.Text(0), s.Text(1), s.Text(2)});
    // Both the query and this size come from the same list, so the record count can't change
    // between sizing and packing.
    size_t fixed = (Level == 1 ? sizeof(MONITOR_INFO_1W) : sizeof(MONITOR_INFO_2W)) * list.size();
    BOOL ok = PackBuffer(pMonitor, cbBuf, pcbNeeded, fixed, [&](Packer& pk) {
      for (auto& m : list) {
        if (Level == 1) {
          pk.Record<MONITOR_INFO_1W>()->pName = pk.String(m.name);
        } else {
          auto* r = pk.Record<MONITOR_INFO_2W>();
          r->pName = pk.String(m.name);
          r->pEnvironment = pk.String(m.env);
          r->pDLLName = pk.String(m.dll);
        }
      }
    });
    if (ok) *pcReturned = static_cast<DWORD>(list.size());
    return ok;
  });
}

WINBASEAPI BOOL WINAPI AddMonitorW(LPCWSTR pName, DWORD Level, LPBYTE pMonitors) {
  return GuardB([&]() -> BOOL {
    if (pName && *pName && !IsLocalServer(pName)) return Fail(ERROR_INVALID_NAME);
    if (Level != 2) return Fail(ERROR_INVALID_LEVEL);
    auto* m = reinterpret_cast<MONITOR_INFO_2W*>(pMonitors);
    if (!m || !m->pName || !*m->pName || !m->pDLLName || !*m->pDLLName) return Fail(ERROR_INVALID_PARAMETER);
    if (!CallerIsAdmin()) return Fail(ERROR_ACCESS_DENIED);
    // A missing or empty environment means "Windows x64". The check below then refuses an
    // environment that has no driver directory.
    std::u16string env = m->pEnvironment && *m->pEnvironment ? std::u16string(m->pEnvironment) : u"Windows x64";
    if (platform::DriverDirectory(env).empty()) return Fail(ERROR_INVALID_ENVIRONMENT);
    Stmt e(Db(), "SELECT 1 FROM spl_monitors WHERE name=?");
    e.Bind(1, std::u16string(m->pName));
    if (e.Step()) return Fail(ERROR_PRINT_MONITOR_ALREADY_INSTALLED);
    Stmt s(Db(), "INSERT INTO spl_monitors VALUES(?,?,?)");
    s.Bind(1, std::u16string(m->pName)).Bind(2, env).Bind(3, std::u16string(m->pDLLName));
    if (!s.Run()) return Fail(ERROR_CANTWRITE);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  });
}

WINBASEAPI BOOL WINAPI DeleteMonitorW(LPCWSTR pName, LPCWSTR, LPCWSTR pMonitorName) {
  return GuardB([&]() -> BOOL {
    if (pName && *pName && !IsLocalServer(pName)) return Fail(ERROR_INVALID_NAME);
    if (!CallerIsAdmin()) return Fail(ERROR_ACCESS_DENIED);
    Stmt e(Db(), "SELECT 1 FROM spl_monitors WHERE name=?");
    e.Bind(1, Str(pMonitorName));
    if (!e.Step()) return Fail(ERROR_UNKNOWN_PRINT_MONITOR);
    // A monitor with ports can't be removed, because SendToPort and XcvDataW choose their handling
    // by the monitor name in the port's row.
    Stmt used(Db(), "SELECT 1 FROM spl_ports WHERE monitor=?");
    used.Bind(1, Str(pMonitorName));
    if (used.Step()) return Fail(ERROR_PRINT_MONITOR_IN_USE);
    Stmt s(Db(), "DELETE FROM spl_monitors WHERE name=?");
    s.Bind(1, Str(pMonitorName));
    if (!s.Run()) return Fail(ERROR_CANTWRITE);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  });
}

WINBASEAPI BOOL WINAPI XcvDataW(HANDLE hXcv, PCWSTR pszDataName, PBYTE pInputData, DWORD cbInputData,
                                PBYTE pOutputData, DWORD cbOutputData, PDWORD pcbOutputNeeded, PDWORD pdwStatus) {
  return GuardB([&]() -> BOOL {
    auto h = GetHandle(hXcv);
    if (!h || (h->kind != HandleKind::XcvMonitor && h->kind != HandleKind::XcvPort)) return Fail(ERROR_INVALID_HANDLE);
    if (!pszDataName || !pdwStatus || !pcbOutputNeeded) return Fail(ERROR_INVALID_PARAMETER);
    std::u16string cmd = pszDataName;
    // For a monitor handle the target is the monitor's name; for a port handle it is the port's
    // name, and the monitor is looked up from its row. The lookup runs on each call, so a port
    // deleted while the handle is open gives ERROR_UNKNOWN_PORT.
    std::u16string monitor = h->target;
    if (h->kind == HandleKind::XcvPort) {
      auto p = LoadPort(h->target);
      if (!p) return Fail(ERROR_UNKNOWN_PORT);
      monitor = p->monitor;
    }
    BOOL r;
    if (platform::EqualsNoCase(monitor, kTcpMonitor)) {
      r = XcvStandardTcp(*h, cmd, pInputData, cbInputData, pOutputData, cbOutputData, pcbOutputNeeded, pdwStatus);
    } else if (platform::EqualsNoCase(monitor, kLocalMonitor)) {
      *pcbOutputNeeded = 0;
      std::u16string name;
      // The local monitor's input is just a port name. Dividing by 2 converts bytes to units and
      // drops an odd last byte, and GetText copes with a missing terminator. With less than 2
      // bytes the name stays empty.
      if (pInputData && cbInputData >= 2) name = GetText(pInputData, 0, cbInputData / 2);
      if (cmd == u"AddPort") {
        if (!(h->access & SERVER_ACCESS_ADMINISTER)) {
          *pdwStatus = ERROR_ACCESS_DENIED;
        } else if (name.empty()) {
          *pdwStatus = ERROR_INVALID_PARAMETER;
        } else if (PortExists(name)) {
          *pdwStatus = ERROR_ALREADY_EXISTS;
        } else {
          *pdwStatus = InsertPort({name, kLocalMonitor, kLocalMonitor, PORT_TYPE_WRITE}) ? ERROR_SUCCESS
                                                                                           : ERROR_CANTWRITE;
        }
      } else if (cmd == u"DeletePort") {
        if (!(h->access & SERVER_ACCESS_ADMINISTER))
          *pdwStatus = ERROR_ACCESS_DENIED;
        else
          *pdwStatus = DeletePortW(nullptr, nullptr, name.c_str()) ? ERROR_SUCCESS : GetLastError();
      } else if (cmd == u"PortIsValid") {
        *pdwStatus = !name.empty() ? ERROR_SUCCESS : ERROR_INVALID_NAME;
      } else {
        *pdwStatus = ERROR_INVALID_FUNCTION;
      }
      r = TRUE;
    } else {
      r = XcvPackageMonitor(*h, cmd, pInputData, cbInputData, pOutputData, cbOutputData, pcbOutputNeeded, pdwStatus);
    }
    // A command that failed may have left its own last error, for example through DeletePortW. It
    // is reset because the call itself succeeded and the failure is already in *pdwStatus.
    if (r) SetLastError(ERROR_SUCCESS);
    return r;
  });
}
