// TCP/IP discovery (see tcpip_discovery.h).
#include "hub/hub_constants.h"
#include "hub/tcpip_discovery.h"

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <thread>
#include <vector>

#include "bidi/snmp_community_name.h"
#include "discovery_text.h"
#include "foundation/dns_sd_record.h"
#include "foundation/printer_port.h"
#include "hub/destination_verify.h"
#include "hub/hub_utilities.h"
#include "hub/job_settings.h"
#include "hub/managed_print_policy.h"
#include "hub/module_state.h"
#include "hub/print_path.h"
#include "hub/print_path_attributes.h"
#include "hub/printing_extension.h"
#include "hub/registry_values.h"
#include "hub/volatile_store.h"
#include "win32/modules.h"
#include "win32/spooler.h"
#include "win32/winsock2.h"

namespace QPrint {

namespace {

using discovery_text::Narrow;
using discovery_text::Widen;

// Finds printers through the DNS-SD module, or from an address a person typed, and turns each into
// a PrintPath in the caller's result list. Discover browses and OnRecord builds an unresolved path
// for each record; ResolveServicePath then runs the same module and callback in mode 1 to fill in
// the address. DiscoverAndResolve overlaps the two by giving browsed paths to a thread pool.
// ResolveAddress needs no browse: it parses the typed text and sorts it into literal address, host
// name or WSD port. Both routes end in CompletePath. The module must have been loaded, as Discover
// does, before a path can be resolved, and m_resolveLock guards the resolve handles that Stop
// walks.
const GUID kSnmpConfiguratorId = hub::kSnmpConfiguratorClass;
const GUID kTcpipFeatureAccessorId = hub::kTcpipFeatureAccessorClass;
constexpr const char16_t* kModuleFile = u"TOVSIB31.DLL";
constexpr UINT kLocationString = 89;
constexpr UINT kStatusPageString = 149;

// Blanks inside the text stay: "  a b " gives start 2 and end 4, so three characters, "a b". Text
// of nothing but blanks gives an empty string.
std::u16string Trim(const std::u16string& text) {
  const size_t start = text.find_first_not_of(u" \t\r\n");
  if (start == std::u16string::npos) return {};
  const size_t end = text.find_last_not_of(u" \t\r\n");
  return text.substr(start, end - start + 1);
}

// Empty text counts as no number, which is how "host:" with nothing after the colon gets refused.
bool AllDigits(const std::u16string& text) {
  if (text.empty()) return false;
  for (char16_t c : text)
    if (c < u'0' || c > u'9') return false;
  return true;
}

// The queue's directory-service SNMP address printer data; empty when the queue or
// the value is missing.
std::u16string QueueSnmpAddress(const std::u16string& queueName) {
  if (queueName.empty()) return {};
  HANDLE printer = nullptr;
  if (!OpenPrinterW(queueName.c_str(), &printer, nullptr) || !printer) return {};
  // The zeroed buffer is offered less its last character, so the text read stays terminated even
  // if the stored value is not. A value too long for it fails the call and gives an empty result.
  char16_t buffer[300] = {};
  DWORD type = 0, needed = 0;
  const DWORD rc = GetPrinterDataW(printer, kQueueSnmpAddressValue, &type, reinterpret_cast<BYTE*>(buffer),
                                   sizeof(buffer) - sizeof(char16_t), &needed);
  ClosePrinter(printer);
  if (rc != ERROR_SUCCESS || type != REG_SZ) return {};
  return std::u16string(buffer);
}

std::u16string InsertArgument(const std::u16string& format, const std::u16string& argument) {
  // The spare 64 characters cover the terminator and small growth. "Location: %1" with "Lab" gets
  // 12 + 3 + 64 = 79 characters, and the result is then cut at its terminator to the 13 of
  // "Location: Lab".
  std::u16string out(format.size() + argument.size() + 64, u'\0');
  FormatInsertArguments(out.data(), out.size(), format.c_str(), 1, argument.c_str());
  out.resize(std::char_traits<char16_t>::length(out.c_str()));
  return out;
}

// The host name of an IPv4 address when its name resolves back to exactly that
// address; empty otherwise.
std::string ConfirmedHostName(const std::string& address) {
  const unsigned long numeric = inet_addr(address.c_str());
  if (numeric == INADDR_NONE) return {};
  const hostent* reverse = gethostbyaddr(reinterpret_cast<const char*>(&numeric), 4, AF_INET);
  if (!reverse || !reverse->h_name || !*reverse->h_name) return {};
  // Copied before the forward lookup, because Winsock keeps one hostent per thread and the next
  // call overwrites it.
  const std::string name = reverse->h_name;
  const hostent* forward = gethostbyname(name.c_str());
  if (!forward || forward->h_length != 4 || !forward->h_addr_list || !forward->h_addr_list[0]) return {};
  const auto* b = reinterpret_cast<const unsigned char*>(forward->h_addr_list[0]);
  char text[32];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
  return address == text ? name : std::string();
}

}  // namespace

// What one run of the module needs in its callback. It lives on the stack of the method that
// starts the run and owns none of its pointers. Mode 0 (browse) uses results; mode 1 (resolve)
// uses path and handle.
struct TCPIPAddressDiscovery::SearchContext {
  TCPIPAddressDiscovery* service = nullptr;
  HWND owner = nullptr;
  std::string serviceType;
  std::string domain;
  DWORD mode = 0;
  PrintPathList* results = nullptr;
  PrintPath* path = nullptr;
  bool resolveHostNames = true;
  void* handle = nullptr;  // the module's handle of a resolve
};

// Threads that resolve browsed paths as they are handed over; a DNS-SD
// resolve is three questions that mostly wait on the network, so many run
// at once.
class TCPIPAddressDiscovery::ResolvePool {
 public:
  ResolvePool(TCPIPAddressDiscovery& service, HWND owner, DWORD timeoutMs)
      : m_service(service), m_owner(owner), m_timeout(timeoutMs) {}
  // Joins the threads on every way out of the scope; destroying a std::thread that is still
  // joinable ends the process.
  ~ResolvePool() { Finish(); }
  // Starts a thread when more paths wait than threads are idle: with two idle, the third waiting
  // path starts one. At kThreads the path stays queued until a worker is free. A new thread blocks
  // on m_lock until this block releases it. Must not overlap Finish, which walks m_threads without
  // the lock.
  void Add(PrintPath* path) {
    {
      std::lock_guard<std::mutex> lock(m_lock);
      m_waiting.push_back(path);
      // A thread for each path no idle thread is left to take (an idle one
      // woken for an earlier path has not taken it yet).
      if (m_waiting.size() > m_idle && m_threads.size() < kThreads) m_threads.emplace_back([this] { Work(); });
    }
    m_wake.notify_one();
  }
  // Once every path handed over was tried.
  void Finish() {
    {
      std::lock_guard<std::mutex> lock(m_lock);
      m_closed = true;
    }
    m_wake.notify_all();
    for (std::thread& t : m_threads) t.join();
    m_threads.clear();
  }

 private:
  static constexpr size_t kThreads = 16;
  void Work() {
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
      // Counted under the lock, so Add sees an exact number of threads ready to take a path.
      ++m_idle;
      m_wake.wait(lock, [this] { return m_closed || !m_waiting.empty(); });
      --m_idle;
      // Reached with an empty queue only after closing, because the wait otherwise ends only when
      // a path is there.
      if (m_waiting.empty()) return;
      PrintPath* path = m_waiting.front();
      m_waiting.pop_front();
      // The resolve runs without the lock; holding it would make the workers take turns and block
      // Add for the length of a network wait.
      lock.unlock();
      m_service.ResolveServicePath(m_owner, path, m_timeout);
      lock.lock();
    }
  }
  TCPIPAddressDiscovery& m_service;
  HWND m_owner;
  DWORD m_timeout;
  std::mutex m_lock;
  std::condition_variable m_wake;
  std::deque<PrintPath*> m_waiting;
  std::vector<std::thread> m_threads;
  size_t m_idle = 0;
  bool m_closed = false;
};

// Each release is tied to its own flag or handle, so an object that never loaded the module or
// started Winsock gives nothing back.
TCPIPAddressDiscovery::~TCPIPAddressDiscovery() {
  if (m_module) FreeLibrary(m_module);
  if (m_winsockStarted) WSACleanup();
}

bool TCPIPAddressDiscovery::LoadModule() {
  if (m_module) return true;
  // By its full path in the driver's own folder, never through the search
  // path, so no other module of that name can stand in for it.
  const std::u16string folder = hub::ModuleFolder();
  // Without a folder the bare file name would be left, and LoadLibraryW would look for that along
  // the search path.
  if (folder.empty()) return false;
  m_module = LoadLibraryW((folder + kModuleFile).c_str());
  return m_module != nullptr;
}

// Bit 0x10 is reported either way; 0x28 is added when the module can be loaded. Asking therefore
// loads the module as a side effect.
DWORD TCPIPAddressDiscovery::GetCapabilities() { return LoadModule() ? 0x38 : 0x10; }

// Takes effect at the next Discover. An empty service type or mode 2 makes that call return 3
// without searching, and a domain from before survives only with keepDomain.
void TCPIPAddressDiscovery::ConfigureSearch(const std::string& serviceType, DWORD mode, DWORD timeoutMs,
                                            bool keepDomain) {
  m_serviceType = serviceType;
  m_mode = mode;
  m_timeout = timeoutMs;
  if (!keepDomain) m_domain.clear();
}

// Returns 3 when the configuration asks for no search, 9 when the module cannot be loaded, 5 when
// m_stop was set meanwhile and 0 otherwise. m_stop is cleared first so that an earlier stop does
// not cancel this search.
DWORD TCPIPAddressDiscovery::Discover(HWND owner, DestinationContext*, PrintPathList& results, DWORD) {
  m_stop = 0;
  if (m_mode == 2 || m_serviceType.empty()) return 3;
  m_active = 1;
  if (!LoadModule()) {
    m_active = 0;
    return 9;
  }
  if (auto start = reinterpret_cast<dnssd::StartDiscoveryFn>(GetProcAddress(m_module, "StartDiscovery"))) {
    // The user's choice whether found addresses are shown by host name
    // (0) or as they were found (1); other values are not choices.
    HKEY settings = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kJXPrintSettingsKey, 0, KEY_READ, &settings) == ERROR_SUCCESS) {
      DWORD value = 0;
      // A missing or other value leaves m_hostNameSetting as it was, so an earlier choice carries
      // over.
      if (ReadRegistryDword(settings, u"TCPAddressDiscovery", value) && value <= 1) m_hostNameSetting = value;
      RegCloseKey(settings);
    }
    SearchContext context;
    context.service = this;
    context.owner = owner;
    context.serviceType = m_serviceType;
    context.domain = m_domain;
    context.mode = m_mode;
    context.results = &results;
    context.resolveHostNames = m_hostNameSetting == 0;
    // The context is a local, so this relies on the module making its last callback before it
    // returns. The null last argument asks for a browse; ResolveServicePath passes an instance
    // name there instead.
    start(&OnRecord, &context, m_timeout, m_serviceType.c_str(), m_domain.empty() ? nullptr : m_domain.c_str(),
          nullptr);
    // The handle ended with the search; clearing it keeps a later Stop from passing it to the
    // module.
    m_search = nullptr;
  }
  m_active = 0;
  return m_stop ? 5 : 0;
}

// Asks the module to end the running resolves and the browse. m_lastStopAccepted becomes true if
// at least one request was accepted. The module is not loaded for this, since nothing can be
// running without it.
void TCPIPAddressDiscovery::Stop() {
  m_lastStopAccepted = false;
  if (!m_module) return;
  auto stop = reinterpret_cast<dnssd::StopDiscoveryFn>(GetProcAddress(m_module, "StopDiscovery"));
  if (!stop) return;
  // Held across the calls so that no resolve can remove its handle from the set while the loop
  // walks it.
  std::lock_guard<std::mutex> lock(m_resolveLock);
  for (void* resolve : m_resolves)
    if (stop(resolve)) m_lastStopAccepted = true;
  if (m_search && stop(m_search)) m_lastStopAccepted = true;
}

// The result code is that of the browse alone. A path whose resolve failed stays in the results
// with Resolved at 0.
DWORD TCPIPAddressDiscovery::DiscoverAndResolve(HWND owner, PrintPathList& results, DWORD resolveTimeoutMs) {
  ResolvePool pool(*this, owner, resolveTimeoutMs);
  m_resolvePool = &pool;
  const DWORD rc = Discover(owner, nullptr, results, 0);
  // Detached before Finish, so OnRecord can no longer add paths while the threads are being
  // joined.
  m_resolvePool = nullptr;
  pool.Finish();
  return rc;
}

// The module's callback for browse and resolve alike; the context's mode tells them apart.
void WINAPI TCPIPAddressDiscovery::OnRecord(const void* record, void* data, DWORD event) {
  auto* context = static_cast<SearchContext*>(data);
  if (!context || !context->service) return;
  TCPIPAddressDiscovery* service = context->service;
  // For this event the record pointer is the run's handle itself and must not be read as a
  // ServiceRecord. A resolve also keeps it in its context, so that ResolveServicePath can take
  // exactly that one out of the set.
  if (event == dnssd::kEventHandle) {
    if (context->mode == 1) {
      std::lock_guard<std::mutex> lock(service->m_resolveLock);
      context->handle = const_cast<void*>(record);
      service->m_resolves.insert(context->handle);
    } else {
      service->m_search = const_cast<void*>(record);
    }
    return;
  }
  if (event != dnssd::kEventRecord || !record) return;
  const auto* r = static_cast<const dnssd::ServiceRecord*>(record);
  if (r->marker != dnssd::kRecordMarker) return;
  const std::string instance = r->instanceName ? r->instanceName : "";
  std::string model;
  // With no model in the record, the instance name up to its first bracket serves: "Laser 400
  // [1A2B]" gives "Laser 400 ", and the loop below drops the trailing blank. A name without a
  // bracket is used whole.
  if (r->model) model = r->model;
  else model = instance.substr(0, instance.find('['));
  while (!model.empty() && model.back() == ' ') model.pop_back();
  if (service->m_stop) return;
  if (context->mode == 0) {
    if (!context->results) return;
    auto* path = new PrintPath;
    const std::u16string name = Widen(instance);
    path->SetStringAttribute(u"Nickname", name, true);
    // ResolveServicePath reads DisplayString, mDNSDomain and mDNSType back as its query, so the
    // instance name has to be stored here unaltered.
    path->SetStringAttribute(u"DisplayString", name, true);
    path->SetNumericAttribute(u"Resolved", 0, true);
    path->SetStringAttribute(u"mDNSDomain", Widen(r->domain ? r->domain : ""), true);
    path->SetStringAttribute(u"mDNSType", Widen(r->serviceType ? r->serviceType : ""), true);
    // The path enters the results before the pool gets it, as a worker may start changing it at
    // once.
    service->AddResult(context->owner, *context->results, path);
    if (service->m_resolvePool) service->m_resolvePool->Add(path);
    return;
  }
  PrintPath* path = context->path;
  if (context->mode != 1 || !path) return;
  path->SetStringAttribute(u"Model", Widen(model), true);
  path->SetNumericAttribute(u"Resolved", 1, true);
  std::u16string address = Widen(r->address ? r->address : "");
  path->SetStringAttribute(u"IPAddress", address, true);
  if (context->resolveHostNames && r->address) {
    const std::string host = ConfirmedHostName(r->address);
    if (!host.empty()) {
      address = Widen(host);
      path->SetStringAttribute(u"HostnameAddress", address, true);
      // Verify prefers IPAddress to HostnameAddress, so the numeric form has to go for the
      // confirmed name to be used.
      path->RemoveStringAttribute(u"IPAddress");
    }
  }
  // Comes after Model is set, because CompletePath fills in the printer information from it.
  service->CompletePath(path, address, std::u16string());
  // The two text fields exist only in records of this size; reading them from another could run
  // past its end.
  if (r->size == dnssd::kRecordSizeWithTexts) {
    const QPrint::ResourceLoader loader = hub::CurrentResourceLoader();
    struct Line {
      const char* text;
      UINT id;
      const char16_t* fallback;
    };
    const Line lines[] = {{r->statusPageText, kStatusPageString, u"Status page: %1"},
                          {r->locationText, kLocationString, u"Location: %1"}};
    for (const Line& line : lines) {
      if (!line.text || !*line.text) continue;
      std::u16string format = loader.LoadString(line.id);
      if (format.empty()) format = line.fallback;
      // Read afresh on each pass, so the location line is added below the status page line and
      // does not replace it.
      const std::u16string info = path->GetStringAttribute(u"PrinterInfo");
      path->SetStringAttribute(u"PrinterInfo", info + u"\r\n" + InsertArgument(format, Widen(line.text)), true);
    }
  }
}

// The common last step for resolved and typed paths: stores the address to show, the discovery's
// identity and the components for this kind of path. The address may be a number, a host name or a
// WSD port name.
void TCPIPAddressDiscovery::CompletePath(PrintPath* path, const std::u16string& address,
                                         const std::u16string& queueName) {
  if (!path) return;
  std::u16string queue = queueName;
  // For no named queue, the one being printed to (if any) decides.
  if (queue.empty()) {
    hub::ExtensionRef current(nullptr);
    if (current && current->destinationContext()) queue = current->destinationContext()->printerName;
  }
  if (!queue.empty()) {
    const JobDeliverySettings delivery(queue, path, nullptr);
    // Set only when delivery applies; otherwise the attribute is left untouched, not written as 0.
    if (delivery.JobDelivery()) path->SetNumericAttribute(u"JobDelivery", 1, true);
  }
  path->SetStringAttribute(u"Address", address, true);
  path->discovery = kTcpIpDiscoveryId;
  path->AddConfigurator(kSnmpConfiguratorId);
  path->AddFeature(kTcpipFeatureAccessorId);
  path->SetNumericAttribute(u"ManuallyEntered", 1, true);
  const std::u16string model = path->GetStringAttribute(u"Model");
  // A path without a model, such as one made from a typed address, gets no printer information
  // here.
  if (!model.empty()) SetPrintPathPrinterInfo(path, model.c_str(), address.c_str());
}

// Returns 9 when the module is not loaded or lacks the entry point, 0 when the path ends up
// resolved and 10 otherwise. Pool threads run it at the same time on different paths, each with
// its own context.
DWORD TCPIPAddressDiscovery::ResolveServicePath(HWND owner, PrintPath* path, DWORD timeoutMs) {
  if (!m_module || !path) return 9;
  auto start = reinterpret_cast<dnssd::StartDiscoveryFn>(GetProcAddress(m_module, "StartDiscovery"));
  if (!start) return 9;
  const std::string domain = Narrow(path->GetStringAttribute(u"mDNSDomain"));
  const std::string type = Narrow(path->GetStringAttribute(u"mDNSType"));
  const std::string instance = Narrow(path->GetStringAttribute(u"DisplayString"));
  SearchContext context;
  context.service = this;
  context.owner = owner;
  context.serviceType = type;
  context.domain = domain;
  context.mode = 1;
  context.path = path;
  context.resolveHostNames = m_hostNameSetting == 0;
  {
    // Several pool threads may arrive here together; the lock lets one of them start Winsock,
    // which ConfirmedHostName needs. A failed start leaves the flag false, so the next resolve
    // tries again.
    std::lock_guard<std::mutex> lock(m_resolveLock);
    if (!m_winsockStarted) {
      WSADATA data{};
      m_winsockStarted = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }
  }
  start(&OnRecord, &context, timeoutMs, type.c_str(), domain.empty() ? nullptr : domain.c_str(), instance.c_str());
  // Taken out of the set once the run is over, so that Stop cannot use an ended handle. It is null
  // if the module never reported one.
  if (context.handle) {
    std::lock_guard<std::mutex> lock(m_resolveLock);
    m_resolves.erase(context.handle);
  }
  // Success is read from the path, where OnRecord sets Resolved to 1; a timeout or a stop leaves
  // the 0 from browsing.
  return path->GetNumericAttribute(u"Resolved") == 1 ? 0 : 10;
}

static bool IsHostNameText(const std::u16string& text) {
  // 253 characters is the longest a DNS name can be in text form.
  if (text.empty() || text.size() > 253) return false;
  for (char16_t c : text) {
    const bool ascii = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                       c == u'-' || c == u'.' || c == u'_';
    // Names in other scripts are host names too; controls, blanks,
    // separators and characters no text may hold are not.
    const bool other = c >= 0xA0 && !(c >= 0xD800 && c <= 0xDFFF) && c != 0xFFFE && c != 0xFFFF;
    if (!ascii && !other) return false;
  }
  return true;
}

// Adds one path and returns 0, or returns 3 and adds none. "lab@printer1:9101" splits into
// community "lab", host "printer1" and port 9101. Literal addresses are settled first; whatever is
// left goes to PrinterPort to be told apart as local port, host name or WSD port.
DWORD TCPIPAddressDiscovery::ResolveAddress(HWND owner, const std::u16string& text, const std::u16string& nickname,
                                            const std::u16string& displayString, const std::u16string& queueName,
                                            PrintPathList& results) {
  // No address holds a control character or one no text may hold; taken
  // as it stands, it would be stored in a destination that cannot be read
  // back.
  for (char16_t c : text)
    if (c < 0x20 || !IsXmlCharacter(c)) return 3;
  const bool ipp = text.find(u"ipp://") != std::u16string::npos;
  if (text.find(u"://") != std::u16string::npos && !ipp) return 3;
  // A double backslash marks a share name, which is no device address.
  if (text.find(u"\\\\") != std::u16string::npos) return 3;
  std::u16string community, address;
  bool typedCommunity = false;
  if (const size_t at = text.find(u'@'); at != std::u16string::npos) {
    community = Trim(text.substr(0, at));
    if (!SNMPCommunityName::IsValid(community)) return 3;
    typedCommunity = true;
    address = Trim(text.substr(at + 1));
    // One community only: "a@b@host" names no device.
    if (address.find(u'@') != std::u16string::npos) return 3;
  } else {
    address = Trim(text);
  }
  // Stays 0 when no port was typed.
  DWORD port = 0;
  // An IPv6 literal holds colons of its own; only another address can carry
  // ":port".
  if (GetIpAddressFamily(address) != 23 && address.find(u':') != std::u16string::npos) {
    if (!ipp) {
      const size_t colon = address.find(u':');
      const std::u16string digits = Trim(address.substr(colon + 1));
      // The limit of five digits comes before the conversion, so std::stoul cannot overflow: 70000
      // passes here and is refused by the range check below.
      if (!AllDigits(digits) || digits.size() > 5) return 3;
      port = DWORD(std::stoul(Narrow(digits)));
      // A TCP port has sixteen bits: a larger number would reach another.
      if (port > 65535) return 3;
      address = Trim(address.substr(0, colon));
    } else {
      const std::u16string stored = QueueSnmpAddress(queueName);
      // An IPP address is taken only for a queue that knows its device.
      if (stored.empty()) return 3;
      address = stored.substr(0, stored.rfind(u':'));
    }
  }
  // A typed community wins; otherwise the one kept under the nickname is used, and an empty one is
  // not stored on the path.
  if (!typedCommunity) community = SNMPQueueCommunityName(nickname);
  // Every accepted form ends here. The path is added last, when its attributes are complete.
  auto finish = [&](PrintPath* path, const std::u16string& completeWith) {
    CompletePath(path, completeWith, queueName);
    path->SetStringAttribute(u"Nickname", nickname, true);
    path->SetStringAttribute(u"DisplayString", displayString, true);
    AddResult(owner, results, path);
    return DWORD(0);
  };
  auto withCommunity = [&](PrintPath* path) {
    if (!community.empty()) path->SetStringAttribute(u"QuesSNMPCommunityName", community, true);
  };
  if (!address.empty() && GetIpAddressFamily(address) != 0) {
    auto* path = new PrintPath;
    withCommunity(path);
    path->SetNumericAttribute(u"Port", port, true);
    path->SetStringAttribute(u"IPAddress", address, true);
    return finish(path, address);
  }
  // A port or host name without the community and port typed around it.
  std::u16string whole = typedCommunity || port ? address : text;
  PrinterPort printerPort(PrinterPort::FromPortName{}, whole.c_str());
  printerPort.SetFollowClientPorts(false);
  const bool classified = printerPort.ClassifyPort(false);
  // An unclassified name matches none of the branches below and so ends in 3.
  int32_t kind = classified ? printerPort.kind() : PORT_KIND_UNRECOGNISED;
  std::u16string host = printerPort.hostAddress();
  // A TCP/IP port of this machine is known by any name its administrator
  // chose: its device is where the port's record points, and the name
  // looked up as a host would reach whatever answers to it on the network.
  if ((kind == PORT_KIND_NUMERIC_ADDRESS || kind == PORT_KIND_HOST_NAME) && printerPort.IsKnownPort()) {
    if (!DeviceNetworkAddress(whole, host) || host.empty() || host.find(u"://") != std::u16string::npos) return 3;
    // Judged again because the host was just replaced by the address in the port's record, which
    // may be of the other kind.
    kind = IsNumericAddress(host) ? PORT_KIND_NUMERIC_ADDRESS : PORT_KIND_HOST_NAME;
  }
  // The kind alone is not enough; the host must itself be numeric to be stored as IPAddress.
  if (kind == PORT_KIND_NUMERIC_ADDRESS && IsNumericAddress(host)) {
    auto* path = new PrintPath;
    withCommunity(path);
    path->SetNumericAttribute(u"Port", port, true);
    path->SetStringAttribute(u"IPAddress", host, true);
    return finish(path, host);
  }
  if (kind == PORT_KIND_HOST_NAME) {
    // The host from the classified port takes the place of the typed name, so the check and the
    // path both use the device's name.
    if (!host.empty()) whole = host;
    if (!IsHostNameText(whole)) return 3;
    auto* path = new PrintPath;
    withCommunity(path);
    path->SetStringAttribute(u"HostnameAddress", whole, true);
    if (port) path->SetNumericAttribute(u"Port", port, true);
    return finish(path, whole);
  }
  // No community or port is stored for a WSD port, and Verify accepts it without a probe.
  if (kind == PORT_KIND_WSD) {
    auto* path = new PrintPath;
    path->SetStringAttribute(u"WSDAddress", whole, true);
    return finish(path, whole);
  }
  return 3;
}

// Returns 0 when the device answers the probe, 2 when it does not and 3 for a null path.
DWORD TCPIPAddressDiscovery::Verify(HWND, PrintPath* path) {
  if (!path) return 3;
  if (!path->GetStringAttribute(u"WSDAddress").empty()) return 0;
  const DWORD stored = path->GetNumericAttribute(u"Port");
  // 0xFFFFFFFF is treated like 0, no port chosen, before MapDevicePort picks the one to probe.
  const DWORD port = MapDevicePort(stored == 0xFFFFFFFFu ? 0 : stored);
  std::u16string address = path->GetStringAttribute(u"IPAddress");
  if (address.empty()) address = path->GetStringAttribute(u"HostnameAddress");
  DestinationVerifyPML probe(address, port);
  return probe.Verify() ? 0 : 2;
}

}  // namespace QPrint
