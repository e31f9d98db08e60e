// The package's port monitor: its pipe, on which driver code that runs for an
// ordinary user hands over what the spooler refused it: printer-data values,
// a queue's port, a port of the package's own port monitors. The monitor
// works with the spooler's rights, so it checks who is calling and takes only
// the requests the driver needs to make this way.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <map>
#include <thread>

#include "platform/identity.h"
#include "platform/paths.h"
#include "platform/root.h"
#include "platform/spooler_admin.h"
#include "spooler_internal.h"
#include "win32/files.h"

using namespace platform::spooler;

namespace {

constexpr size_t kHeader = 48;
constexpr size_t kMaxMessage = 1 << 20;
constexpr DWORD kMaxValueBytes = 64 * 1024;

DWORD U32(const std::vector<BYTE>& b, size_t off) {
  return DWORD(b[off]) | DWORD(b[off + 1]) << 8 | DWORD(b[off + 2]) << 16 | DWORD(b[off + 3]) << 24;
}
void Put(std::vector<BYTE>& b, size_t off, DWORD v) {
  for (int i = 0; i < 4; ++i) b[off + i] = BYTE(v >> (8 * i));
}
// A terminated UTF-16 text starting at `off`, within [0, end); false when
// it runs past the end.
bool Text(const std::vector<BYTE>& b, size_t off, size_t end, std::u16string& out) {
  out.clear();
  for (size_t i = off; i + 2 <= end && i + 2 <= b.size(); i += 2) {
    char16_t c = char16_t(b[i] | (b[i + 1] << 8));
    if (!c) return true;
    out.push_back(c);
  }
  return false;
}

constexpr const char16_t* kStandardTcpMonitor = u"Standard TCP/IP Port";

std::mutex gHandlesMutex;
uint32_t gNextHandle = 0x100;
std::mutex gKindsMutex;
std::vector<DWORD> gAnsweredKinds;
// (handle, caller pid) -> the package monitor the handle was opened on.
std::map<std::pair<uint32_t, uint32_t>, std::u16string> gHandles;

// The handle of this caller, opened on the package's print monitor (the
// one that takes the requests of kinds 3, 5, 6 and 7).
bool PrintMonitorHandle(const std::vector<BYTE>& m, uint32_t pid) {
  std::lock_guard<std::mutex> lock(gHandlesMutex);
  auto it = gHandles.find({U32(m, 24), pid});
  return it != gHandles.end() && platform::EqualsNoCase(it->second, platform::kPackageMonitorName);
}

// The monitors a caller may open on this pipe: the package's print monitor
// (this one), and, by their installed names, the port monitors whose ports
// the hub makes for a destination (the spooler's TCP/IP monitor and the
// package's TCP/IP and IPX/SPX monitors), which a user who may only print
// cannot ask through the spooler. Empty for any other name.
std::u16string OpenableMonitor(const std::u16string& name) {
  if (platform::EqualsNoCase(name, platform::kPackageMonitorName)) return platform::kPackageMonitorName;
  bool known = false;
  for (const char16_t* monitor : {kStandardTcpMonitor, platform::kPackageTcpMonitorName,
                                  platform::kPackageIpxMonitorName})
    known = known || platform::EqualsNoCase(name, monitor);
  if (!known) return {};
  Stmt s(Db(), "SELECT name FROM spl_monitors WHERE name=?");
  s.Bind(1, name);
  return s.Step() ? s.Text(0) : std::u16string();
}

bool AllowedKey(const std::u16string& key) {
  return platform::EqualsNoCase(key, u"PrinterDriverData\\JCTData") ||
         platform::EqualsNoCase(key, u"PrinterDriverData\\XMLData");
}

// The device snapshot of the queue's bidi cache the hub restores for a
// user who may only print.
bool AllowedCacheValue(const std::u16string& key) {
  return platform::EqualsNoCase(key, u"PrinterDriverData\\BidiCache");
}

// The queue's own values the hub writes for a user who may print but not
// administer the queue: what it learnt of the device (its features and
// trays, page-description languages "PDL-...", the bidi connection's values
// "BIDI..." and "BidiCache").
bool AllowedDeviceFact(const std::u16string& key, const std::u16string& name) {
  if (!platform::EqualsNoCase(key, u"PrinterDriverData") || name.empty() || name.find(u'\\') != std::u16string::npos)
    return false;
  auto starts = [&](const char16_t* prefix) {
    const std::u16string p = prefix;
    return name.size() > p.size() && platform::EqualsNoCase(name.substr(0, p.size()), p);
  };
  // The selection feature's values of the queue (what the hub learnt of the
  // device and where the queue stands); none names code to run.
  for (const char16_t* exact :
       {u"QuesDisableDuplex", u"QuesDisableJobRetention", u"BidiCache", u"QuesIsColorDevice",
        u"QuesBIDIIsColorDevice", u"QuesDeviceVerify", u"QuesPolicyApplied", u"QuesSNMPCommunityName",
        u"QuesNewInstall", u"QuesUpdateNow", u"QuesPSLanguageLevel", u"QuesPagesPerMinute",
        u"FirstTimeCallForPrinterProperties", u"UniquePrinterName", u"NotifyEACDate", u"StaticMode",
        u"AddPJLPrintSettings", u"DeviceConfigAddress"})
    if (platform::EqualsNoCase(name, exact)) return true;
  // The device model the hub remembers for a port, under the port's name.
  if (PortExists(name)) return true;
  return starts(u"PDL-") || starts(u"BIDI") || starts(u"QuesTrayName") || starts(u"QuesTrayType");
}

DWORD PackageQueue(const std::vector<BYTE>& m, std::u16string& queue);

struct Value {
  std::u16string key, name;
  DWORD type;
  std::vector<BYTE> data;
};

// A queue's "StaticMode" as the driver reads it: any value of four bytes is
// its number, anything else (or none) leaves the queue in dynamic mode.
bool StaticModeOf(const std::vector<BYTE>& data) { return data.size() == 4 && U32(data, 0) != 0; }

bool IsStaticQueue(const std::u16string& queue) {
  Stmt s(Db(),
         "SELECT data FROM spl_data WHERE printer=? AND lower(key)='printerdriverdata' AND lower(name)='staticmode'");
  s.Bind(1, queue);
  return s.Step() && StaticModeOf(s.Blob(0));
}

// The user the monitor made the queue for (kind 7), empty for the others.
std::u16string QueueOwner(const std::u16string& queue) {
  Stmt s(Db(), "SELECT sid FROM spl_owners WHERE printer=?");
  s.Bind(1, queue);
  return s.Step() ? s.Text(0) : std::u16string();
}

bool NamedIn(const std::u16string& name, const std::vector<std::u16string>& list) {
  for (const auto& n : list)
    if (platform::EqualsNoCase(name, n)) return true;
  return false;
}

// A job of someone else in the queue that has not started to print and is
// not held (a held job is switched for by its own user when resumed).
bool AnotherUsersJobWaits(const std::u16string& queue, const std::u16string& caller) {
  constexpr DWORD kStartedOrHeld = JOB_STATUS_PAUSED | JOB_STATUS_PRINTING | JOB_STATUS_PRINTED |
                                   JOB_STATUS_COMPLETE | JOB_STATUS_DELETED | JOB_STATUS_DELETING | JOB_STATUS_ERROR;
  Stmt s(Db(), "SELECT sid, status FROM spl_jobs WHERE printer=?");
  s.Bind(1, queue);
  while (s.Step())
    if (!(DWORD(s.Int(1)) & kStartedOrHeld) && !platform::EqualsNoCase(s.Text(0), caller)) return true;
  return false;
}

// What one message would do to a package queue.
struct QueueChange {
  bool port = false;                   // kind 3: the queue goes to another port
  const std::vector<Value>* values{};  // kind 5: values written
};

// The one rule of the pipe for every message that changes a queue. An
// administrator, and the user the monitor made the queue for, configure it.
// Anyone else who may print gets only what his own choice on a queue in
// dynamic mode brings, judged by the state the message would leave: a
// queue that is static before or after the message keeps its port and
// every value binding it to its device; a dynamic queue stays dynamic, and
// its device-check verdict is only ever set to "passed" (a refusal stored
// by another user would lose its next jobs once the queue is bound).
DWORD MayChangeQueue(const std::u16string& queue, const QueueChange& change) {
  if (CallerIsAdmin()) return ERROR_SUCCESS;
  const std::u16string owner = QueueOwner(queue), caller = CallerIdentity().sid;
  if (!owner.empty() && !caller.empty() && platform::EqualsNoCase(owner, caller)) return ERROR_SUCCESS;
  bool staticAfter = IsStaticQueue(queue);
  const bool staticBefore = staticAfter;
  if (change.values)
    for (const auto& v : *change.values)
      if (platform::EqualsNoCase(v.name, u"StaticMode")) staticAfter = StaticModeOf(v.data);
  if (staticBefore || staticAfter) {
    if (change.port) return ERROR_ACCESS_DENIED;
    if (change.values)
      for (const auto& v : *change.values)
        if (NamedIn(v.name, platform::MonitorBindingValues())) return ERROR_ACCESS_DENIED;
    return ERROR_SUCCESS;
  }
  if (change.values)
    for (const auto& v : *change.values)
      if (platform::EqualsNoCase(v.name, u"QuesDeviceVerify") && (v.data.size() != 4 || U32(v.data, 0) != 1))
        return ERROR_ACCESS_DENIED;
  // A job takes the queue's port when it starts to print: another user's
  // job that waits for it would go to this caller's choice. The hub's own
  // switch holds its job back while the queue has others.
  if (change.port && AnotherUsersJobWaits(queue, caller)) return ERROR_ACCESS_DENIED;
  return ERROR_SUCCESS;
}

DWORD SetValues(const std::vector<BYTE>& m, uint32_t pid) {
  if (!PrintMonitorHandle(m, pid)) return ERROR_INVALID_HANDLE;
  std::u16string printer;
  if (U32(m, 12) != kHeader || !Text(m, kHeader, m.size(), printer) || printer.empty())
    return ERROR_INVALID_PARAMETER;
  size_t off = U32(m, 28), size = U32(m, 32);
  if (off < kHeader || off > m.size() || size > m.size() - off || size < 12) return ERROR_INVALID_PARAMETER;
  std::vector<BYTE> block(m.begin() + off, m.begin() + off + size);
  if (U32(block, 0) != platform::kMonitorValuesMarker) return ERROR_INVALID_PARAMETER;
  DWORD count = U32(block, 8);
  if (count == 0 || count > (size - 12) / 4 || U32(block, 4) != 12 + 4 * count) return ERROR_INVALID_PARAMETER;
  std::vector<Value> values;
  for (DWORD i = 0; i < count; ++i) {
    size_t e = U32(block, 12 + 4 * i);
    if (e < 12 + 4 * count || e > size || size - e < 20) return ERROR_INVALID_PARAMETER;
    DWORD esize = U32(block, e), nameOff = U32(block, e + 4), type = U32(block, e + 8), dsize = U32(block, e + 12),
          doff = U32(block, e + 16);
    if (esize > size - e || nameOff >= esize || doff > esize || dsize > esize - doff) return ERROR_INVALID_PARAMETER;
    std::u16string full;
    if (!Text(block, e + nameOff, e + esize, full)) return ERROR_INVALID_PARAMETER;
    size_t sep = full.rfind(u'\\');
    if (sep == std::u16string::npos || sep == 0 || sep + 1 == full.size()) return ERROR_ACCESS_DENIED;
    Value v{full.substr(0, sep), full.substr(sep + 1), type, {}};
    // Only the job-capability texts and the device facts the hub learns;
    // nothing that changes which code the queue runs (module or program
    // names are an administrator's own writes).
    const bool text = AllowedKey(v.key);
    const bool fact = !text && (AllowedDeviceFact(v.key, v.name) || AllowedCacheValue(v.key));
    if ((!text && !fact) || dsize > kMaxValueBytes) return ERROR_ACCESS_DENIED;
    if (text ? type != REG_SZ : (type != REG_SZ && type != REG_DWORD && type != REG_BINARY))
      return ERROR_ACCESS_DENIED;
    if (type == REG_SZ && (dsize < 2 || dsize % 2)) return ERROR_ACCESS_DENIED;
    if (type == REG_DWORD && dsize != 4) return ERROR_INVALID_PARAMETER;
    v.data.assign(block.begin() + e + doff, block.begin() + e + doff + dsize);
    if (type == REG_SZ && (v.data[dsize - 1] || v.data[dsize - 2])) return ERROR_INVALID_PARAMETER;
    values.push_back(std::move(v));
  }
  {
    // The message names the queue by the same field as kinds 3, 6 and 7.
    std::u16string queue;
    if (DWORD err = PackageQueue(m, queue)) return err;
    printer = queue;
  }
  if (DWORD err = MayChangeQueue(printer, QueueChange{false, &values})) return err;
  auto p = LoadPrinter(printer);
  if (!p || !p->server.empty()) return ERROR_INVALID_PRINTER_NAME;
  for (auto& v : values)
    if (DWORD err = WriteData(p->name, v.key, v.name, v.type, v.data.data(), static_cast<DWORD>(v.data.size())))
      return err;
  return ERROR_SUCCESS;
}

// Transceiver data (kind 1): the command, input and output areas of the
// message go to the monitor's Xcv commands, as XcvDataW on a handle of the
// monitor would take them; the output comes back in the message's own output
// area. An area outside the message is refused.
DWORD RelayXcvData(std::vector<BYTE>& m, uint32_t pid, DWORD* needed) {
  *needed = 0;
  std::u16string target;
  {
    std::lock_guard<std::mutex> lock(gHandlesMutex);
    auto it = gHandles.find({U32(m, 24), pid});
    if (it == gHandles.end()) return ERROR_INVALID_HANDLE;
    target = it->second;
  }
  const size_t size = m.size();
  auto inside = [size](size_t off, size_t len) { return off >= kHeader && off <= size && len <= size - off; };
  size_t inOff = U32(m, 28), inSize = U32(m, 32), outOff = U32(m, 36), outSize = U32(m, 40);
  size_t cmdOff = U32(m, 12);
  if ((inSize && !inside(inOff, inSize)) || (outSize && !inside(outOff, outSize)) || !inside(cmdOff, 2))
    return ERROR_INVALID_PARAMETER;
  std::u16string command;
  if (!Text(m, cmdOff, size, command) || command.empty()) return ERROR_INVALID_PARAMETER;
  std::vector<BYTE> input(inSize ? m.begin() + inOff : m.begin(), inSize ? m.begin() + inOff + inSize : m.begin());
  std::vector<BYTE> output(outSize);
  PrinterHandle monitor;
  monitor.kind = HandleKind::XcvMonitor;
  monitor.target = target;
  DWORD status = ERROR_SUCCESS;
  if (platform::EqualsNoCase(target, platform::kPackageMonitorName)) {
    // The print monitor takes its commands as a user's handle would.
    monitor.access = SERVER_ACCESS_ENUMERATE;
    XcvPackageMonitor(monitor, command, input.empty() ? nullptr : input.data(), DWORD(inSize),
                      output.empty() ? nullptr : output.data(), DWORD(outSize), needed, &status);
  } else {
    // A port monitor: only a new port, made with the monitor's own rights
    // (what a user who may only print comes here for); an existing port is
    // neither changed nor deleted this way.
    const bool addPortEx = command == u"AddPortEx" && platform::EqualsNoCase(target, platform::kPackageTcpMonitorName);
    if (command != u"AddPort" && !addPortEx) return ERROR_ACCESS_DENIED;
    monitor.access = SERVER_ACCESS_ADMINISTER;
    if (platform::EqualsNoCase(target, kStandardTcpMonitor))
      XcvStandardTcp(monitor, command, input.empty() ? nullptr : input.data(), DWORD(inSize),
                     output.empty() ? nullptr : output.data(), DWORD(outSize), needed, &status);
    else
      XcvPackageMonitor(monitor, command, input.empty() ? nullptr : input.data(), DWORD(inSize),
                        output.empty() ? nullptr : output.data(), DWORD(outSize), needed, &status);
  }
  if (outSize) std::copy(output.begin(), output.end(), m.begin() + outOff);
  return status;
}

// The queue named by a kind-3, 6 or 7 message: an existing local queue
// of the package's own driver (its configuration module is the package's),
// so the monitor never changes a queue of another driver for a caller.
DWORD PackageQueue(const std::vector<BYTE>& m, std::u16string& queue) {
  const size_t size = m.size();
  const size_t nameOff = U32(m, 12);
  if (nameOff < kHeader || nameOff >= size || !Text(m, nameOff, size, queue) || queue.empty())
    return ERROR_INVALID_PARAMETER;
  auto p = LoadPrinter(queue);
  if (!p || !p->server.empty()) return ERROR_INVALID_PRINTER_NAME;
  Stmt s(Db(), "SELECT configfile FROM spl_drivers WHERE name=?");
  s.Bind(1, p->driver);
  if (!s.Step() || !platform::EqualsNoCase(s.Text(0), u"tovcfg.dll")) return ERROR_ACCESS_DENIED;
  queue = p->name;
  return ERROR_SUCCESS;
}

// Kind 3: the queue's port becomes the message's argument, an existing port.
DWORD SwitchQueuePort(const std::vector<BYTE>& m, uint32_t pid) {
  if (!PrintMonitorHandle(m, pid)) return ERROR_INVALID_HANDLE;
  std::u16string queue, port;
  if (DWORD err = PackageQueue(m, queue)) return err;
  const size_t off = U32(m, 28), len = U32(m, 32);
  if (off < kHeader || off > m.size() || len > m.size() - off || len < 4 || !Text(m, off, off + len, port) ||
      port.empty())
    return ERROR_INVALID_PARAMETER;
  if (port.find(u',') != std::u16string::npos || !PortExists(port)) return ERROR_UNKNOWN_PORT;
  if (DWORD err = MayChangeQueue(queue, QueueChange{true, nullptr})) return err;
  Stmt s(Db(), "UPDATE spl_printers SET port=? WHERE name=?");
  s.Bind(1, port).Bind(2, queue);
  return s.Run() ? ERROR_SUCCESS : ERROR_NOT_ENOUGH_MEMORY;
}

// Kind 7: a permanent queue of its own for the destination a package queue
// prints to. The new queue is described here from the source queue alone
// (its driver, print processor, data type and devmode), on "FILE:" and
// marked "PermanentInstance"; the message names only the two queues, so a
// caller never chooses a port, driver or processor with the spooler's
// rights.
DWORD MakePermanentQueue(const std::vector<BYTE>& m, uint32_t pid) {
  if (!PrintMonitorHandle(m, pid)) return ERROR_INVALID_HANDLE;
  std::u16string source, name;
  if (DWORD err = PackageQueue(m, source)) return err;
  const size_t off = U32(m, 28), len = U32(m, 32);
  if (off < kHeader || off > m.size() || len > m.size() - off || len < 18 ||
      U32(m, off) != platform::kMonitorStringCommandMarker || U32(m, off + 4) != 16 || U32(m, off + 12) != 16 ||
      !Text(m, off + 16, off + len, name) || name.empty())
    return ERROR_INVALID_PARAMETER;
  auto p = LoadPrinter(source);
  if (!p) return ERROR_INVALID_PRINTER_NAME;
  std::vector<BYTE> devmode = p->devmode;
  if (devmode.size() >= sizeof(DEVMODEW)) {
    auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
    std::fill(std::begin(dm->dmDeviceName), std::end(dm->dmDeviceName), u'\0');
    std::copy_n(name.begin(), std::min<size_t>(name.size(), CCHDEVICENAME - 1), dm->dmDeviceName);
  }
  std::u16string port = u"FILE:", comment = u"PermanentInstance";
  PRINTER_INFO_2W info{};
  info.pPrinterName = name.data();
  info.pPortName = port.data();
  info.pDriverName = p->driver.data();
  info.pComment = comment.data();
  info.pDevMode = devmode.size() >= sizeof(DEVMODEW) ? reinterpret_cast<DEVMODEW*>(devmode.data()) : nullptr;
  info.pPrintProcessor = p->printProcessor.data();
  info.pDatatype = p->datatype.data();
  info.Attributes = PRINTER_ATTRIBUTE_LOCAL;
  PrinterRecord made;
  if (DWORD err = InsertLocalQueue(&info, made)) return err;
  {
    // The queue is the caller's own: he configures it as an administrator
    // would (its port, its binding), which the make-permanent flow does next.
    Stmt own(Db(), "INSERT OR REPLACE INTO spl_owners(printer, sid) VALUES(?, ?)");
    own.Bind(1, made.name).Bind(2, CallerIdentity().sid);
    own.Run();
  }
  RaisePrinterEvent(made.name, PRINTER_EVENT_INITIALIZE);
  return ERROR_SUCCESS;
}

}  // namespace

namespace platform {

const std::vector<MonitorMessageKind>& MonitorMessageKinds() {
  static const std::vector<MonitorMessageKind> kinds{
      {0, u"open", MonitorQueueChange::None},
      {1, u"transceiver data", MonitorQueueChange::None},
      {2, u"close", MonitorQueueChange::None},
      {3, u"switch a queue's port", MonitorQueueChange::Port},
      {5, u"printer-data values", MonitorQueueChange::Values},
      {6, u"refresh a queue", MonitorQueueChange::None},
      {7, u"make a permanent queue", MonitorQueueChange::NewQueue},
  };
  return kinds;
}

const std::vector<std::u16string>& MonitorBindingValues() {
  static const std::vector<std::u16string> values{
      u"StaticMode",        u"QuesDeviceVerify", u"DeviceConfigAddress",       u"QuesUpdateNow",
      u"BIDIDeviceAddress", u"BIDIPortType",     u"BIDIDeviceAddressOverride", u"BIDIPortNumber",
      u"BIDICurrentPort"};
  return values;
}

std::vector<DWORD> AnsweredMonitorMessageKinds() {
  std::lock_guard<std::mutex> lock(gKindsMutex);
  return gAnsweredKinds;
}

void ClearAnsweredMonitorMessageKinds() {
  std::lock_guard<std::mutex> lock(gKindsMutex);
  gAnsweredKinds.clear();
}

std::vector<BYTE> AnswerMonitorMessage(const std::vector<BYTE>& message, uint32_t callerPid, uint32_t callerUid) {
  std::vector<BYTE> r = message;
  if (r.size() < kHeader) return r;
  DWORD err = ERROR_SUCCESS;
  DWORD handle = U32(r, 24);
  if (U32(r, 0) != kMonitorMessageMarker || U32(r, 4) != r.size()) {
    err = ERROR_INVALID_PARAMETER;
  } else if (callerUid != 0 && callerUid != static_cast<uint32_t>(getuid())) {
    err = ERROR_ACCESS_DENIED;
  } else if (platform::UserIdentity caller; !platform::IdentityOfProcess(callerPid, &caller)) {
    // A caller whose identity cannot be told is refused.
    err = ERROR_ACCESS_DENIED;
  } else {
    // Each request runs with its caller's rights, never this process's.
    const PipeCallerScope as(caller);
    {
      std::lock_guard<std::mutex> lock(gKindsMutex);
      gAnsweredKinds.push_back(U32(r, 8));
    }
    const auto& kinds = MonitorMessageKinds();
    const DWORD kind = U32(r, 8);
    const bool listed =
        std::any_of(kinds.begin(), kinds.end(), [kind](const MonitorMessageKind& k) { return k.kind == kind; });
    switch (listed ? kind : DWORD(-1)) {
      case 0: {
        std::u16string name;
        if (U32(r, 12) != kHeader || !Text(r, kHeader, r.size(), name)) {
          err = ERROR_INVALID_PARAMETER;
        } else if (const std::u16string monitor = name.size() > 12 && EqualsNoCase(name.substr(0, 12), u",XcvMonitor ")
                                                      ? OpenableMonitor(name.substr(12))
                                                      : std::u16string();
                   monitor.empty()) {
          err = ERROR_INVALID_PRINTER_NAME;
        } else {
          std::lock_guard<std::mutex> lock(gHandlesMutex);
          handle = gNextHandle++;
          gHandles[{handle, callerPid}] = monitor;
        }
        break;
      }
      case 2: {
        std::lock_guard<std::mutex> lock(gHandlesMutex);
        if (!gHandles.erase({handle, callerPid})) err = ERROR_INVALID_HANDLE;
        break;
      }
      case 1: {
        // The exchange itself succeeds; the command's status is the
        // reply's, as XcvDataW answers TRUE with a status.
        DWORD needed = 0, status = ERROR_SUCCESS;
        try {
          status = RelayXcvData(r, callerPid, &needed);
        } catch (...) {
          status = ERROR_NOT_ENOUGH_MEMORY;
        }
        if (status == ERROR_INVALID_HANDLE || status == ERROR_INVALID_PARAMETER) {
          err = status;
        } else {
          Put(r, 16, 1);
          Put(r, 20, status);
          Put(r, 44, needed);
          return r;
        }
        break;
      }
      case 3:
        try {
          err = SwitchQueuePort(r, callerPid);
        } catch (...) {
          err = ERROR_NOT_ENOUGH_MEMORY;
        }
        break;
      case 6: {
        // A refresh of the queue's device data: nothing is cached here, so
        // it only confirms the queue.
        if (!PrintMonitorHandle(r, callerPid)) err = ERROR_INVALID_HANDLE;
        std::u16string queue;
        if (!err) err = PackageQueue(r, queue);
        break;
      }
      case 7:
        try {
          err = MakePermanentQueue(r, callerPid);
        } catch (...) {
          err = ERROR_NOT_ENOUGH_MEMORY;
        }
        break;
      case 5:
        try {
          err = SetValues(r, callerPid);
        } catch (...) {
          err = ERROR_NOT_ENOUGH_MEMORY;
        }
        break;
      default: err = ERROR_INVALID_FUNCTION;
    }
  }
  Put(r, 16, err == ERROR_SUCCESS ? 1 : 0);
  Put(r, 20, err);
  Put(r, 24, handle);
  return r;
}

struct PackageMonitorServer::Impl {
  std::atomic<bool> stop{false};
  std::atomic<bool> ready{false};
  std::atomic<bool> done{false};
  std::mutex doneMutex;
  std::condition_variable doneCv;
  std::string root;
  std::thread thread;

  void Serve() {
    // The monitor works with the spooler's account, as it would inside the
    // spooler; each request is checked against its caller's rights.
    const platform::UserIdentity system{u"SYSTEM", u"NT AUTHORITY", u"S-1-5-18", true};
    platform::SetThreadUser(&system);
    if (root.empty()) return Ready();
    auto create = [] {
      return CreateNamedPipeW(kPackageMonitorPipe, PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT,
                              PIPE_UNLIMITED_INSTANCES, 65536, 65536, 0, nullptr);
    };
    HANDLE pipe = create();
    if (pipe == INVALID_HANDLE_VALUE || !pipe) return Ready();
    ready = true;
    Ready();
    while (!stop) {
      BOOL connected = ConnectNamedPipe(pipe, nullptr) || GetLastError() == ERROR_PIPE_CONNECTED;
      // The next instance exists before this client is served, so a client
      // that comes meanwhile finds one waiting instead of no pipe at all.
      HANDLE next = stop ? INVALID_HANDLE_VALUE : create();
      if (connected && !stop) Exchange(pipe);
      DisconnectNamedPipe(pipe);
      CloseHandle(pipe);
      pipe = next;
      if (pipe == INVALID_HANDLE_VALUE || !pipe) return;
    }
    CloseHandle(pipe);
  }

  // The constructor waits for the first instance (or the failure to make it).
  std::mutex startMutex;
  std::condition_variable startCv;
  bool started = false;
  void Ready() {
    std::lock_guard<std::mutex> lock(startMutex);
    started = true;
    startCv.notify_all();
  }

  static bool ReadAll(HANDLE pipe, BYTE* p, DWORD n) {
    while (n) {
      DWORD got = 0;
      if (!ReadFile(pipe, p, n, &got, nullptr) || !got) return false;
      p += got;
      n -= got;
    }
    return true;
  }

  void Exchange(HANDLE pipe) {
    std::vector<BYTE> m(8);
    if (!ReadAll(pipe, m.data(), 8)) return;
    DWORD total = U32(m, 4);
    if (total < kHeader || total > kMaxMessage) return;
    m.resize(total);
    if (!ReadAll(pipe, m.data() + 8, total - 8)) return;
    auto peer = PipePeerIdentity(pipe);
    if (!peer) return;
    std::vector<BYTE> reply = AnswerMonitorMessage(m, peer->pid, peer->uid);
    DWORD written = 0;
    WriteFile(pipe, reply.data(), static_cast<DWORD>(reply.size()), &written, nullptr);
  }
};

PackageMonitorServer::PackageMonitorServer() : impl_(std::make_unique<Impl>()) {
  impl_->root = SystemRoot();
  impl_->thread = std::thread([this] {
    impl_->Serve();
    std::lock_guard<std::mutex> lock(impl_->doneMutex);
    impl_->done = true;
    impl_->doneCv.notify_all();
  });
  std::unique_lock<std::mutex> lock(impl_->startMutex);
  impl_->startCv.wait(lock, [this] { return impl_->started; });
}

PackageMonitorServer::~PackageMonitorServer() {
  impl_->stop = true;
  // Wakes the thread waiting for a client. It may be between two instances
  // of the pipe, so knock until it has left its loop.
  // A knock that finds the thread at its pipe ends it at once: wait for
  // that, and knock again only when it did not come.
  while (impl_->thread.joinable() && !impl_->done) {
    HANDLE h = CreateFileW(kPackageMonitorPipe, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE && h) CloseHandle(h);
    std::unique_lock<std::mutex> lock(impl_->doneMutex);
    impl_->doneCv.wait_for(lock, std::chrono::milliseconds(5), [this] { return impl_->done.load(); });
  }
  if (impl_->thread.joinable()) impl_->thread.join();
}

bool PackageMonitorServer::running() const { return impl_->ready && !impl_->stop; }

}  // namespace platform

// ---- The monitor's job information ("JobInfoData", "CalvanePrintEvent") ----
// What the driver tells the monitor about a job is kept per job in the
// machine's database (the accounting launcher asks from another process);
// the records it answers are built from the spooler's job. Only the job's
// own user or an administrator gets a job's record or ends it.
namespace {

// Made on first use in each system root (a process may change roots).
void EnsureJobInfoTable() {
  {
    Stmt(Db(),
         "CREATE TABLE IF NOT EXISTS mon_jobinfo(job INTEGER PRIMARY KEY, pid INTEGER, delivery INTEGER, "
         "accounting INTEGER, queue TEXT, destination TEXT, duplex INTEGER DEFAULT 0, pps INTEGER DEFAULT 1, "
         "copies INTEGER DEFAULT 0, associated INTEGER DEFAULT 0, ended INTEGER DEFAULT 0, calvane INTEGER "
         "DEFAULT 0, calvanedest TEXT, seq INTEGER DEFAULT 0)")
        .Run();
  }
}

struct SpooledJob {
  std::u16string printer, machine, user, sid, document, datatype, statusText, parameters;
  DWORD status = 0, priority = 0, totalPages = 0, pagesPrinted = 0;
  int64_t submitted = 0;
  std::vector<BYTE> devmode;
};

std::optional<SpooledJob> FindSpooledJob(DWORD id) {
  Stmt s(Db(),
         "SELECT printer,machine,user,sid,document,datatype,statustext,status,priority,totalpages,pagesprinted,"
         "submitted,devmode,params FROM spl_jobs WHERE id=?");
  s.Bind(1, int64_t(id));
  if (!s.Step()) return std::nullopt;
  SpooledJob j;
  j.printer = s.Text(0);
  j.machine = s.Text(1);
  j.user = s.Text(2);
  j.sid = s.Text(3);
  j.document = s.Text(4);
  j.datatype = s.Text(5);
  j.statusText = s.Text(6);
  j.status = DWORD(s.Int(7));
  j.priority = DWORD(s.Int(8));
  j.totalPages = DWORD(s.Int(9));
  j.pagesPrinted = DWORD(s.Int(10));
  j.submitted = s.Int(11);
  j.devmode = s.Blob(12);
  j.parameters = s.Text(13);
  return j;
}

// The job's intent ticket: the file its set-up wrote when the job started
// and named in the job's parameters (item "/pt="). The parameters are the
// job owner's to write, and this monitor deletes the ticket with the
// spooler's rights when the job is dropped: only a ticket file of the set-up's
// own form ("PT_" and hexadecimal digits, ".tmp") directly in the owner's
// temporary folder counts; any other path names no ticket.
std::u16string TicketOf(const SpooledJob& j) {
  const std::u16string_view text = j.parameters;
  const std::u16string_view item = u"/pt=";
  size_t at = text.find(item);
  while (at != std::u16string_view::npos && at != 0 && text[at - 1] != u' ') at = text.find(item, at + 1);
  if (at == std::u16string_view::npos || j.user.empty()) return {};
  const size_t value = at + item.size();
  const std::u16string path(text.substr(value, text.find(u' ', value) - value));
  const std::u16string folder = platform::UserTempDirOf(j.user) + u"\\";
  if (path.size() <= folder.size() || !platform::EqualsNoCase(path.substr(0, folder.size()), folder)) return {};
  const std::u16string name = path.substr(folder.size());
  if (name.size() < 8 || name.size() > 15 || !platform::EqualsNoCase(name.substr(0, 3), u"PT_") ||
      !platform::EqualsNoCase(name.substr(name.size() - 4), u".tmp"))
    return {};
  for (size_t i = 3; i + 4 < name.size(); ++i) {
    const char16_t c = name[i];
    if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))) return {};
  }
  return path;
}

// The caller may see the job: its own user, or an administrator.
bool MaySeeJob(const SpooledJob& j) {
  if (CallerIsAdmin()) return true;
  auto* ctx = CurrentDespoolContext().get();
  const std::u16string sid = ctx ? ctx->sid : CallerIdentity().sid;
  return !sid.empty() && platform::EqualsNoCase(sid, j.sid);
}

// The job a request without a job id speaks of: the job being printed on
// this thread, else the caller's newest job that has not ended.
DWORD CurrentJobOfCaller() {
  if (auto ctx = CurrentDespoolContext()) return ctx->job;
  Stmt s(Db(), "SELECT job FROM mon_jobinfo WHERE pid=? AND ended=0 ORDER BY seq DESC, job DESC LIMIT 1");
  s.Bind(1, int64_t(getpid()));
  return s.Step() ? DWORD(s.Int(0)) : 0;
}

void Touch(DWORD job) {
  Stmt s(Db(), "INSERT OR IGNORE INTO mon_jobinfo(job, pid, seq) VALUES(?, ?, ?)");
  s.Bind(1, int64_t(job)).Bind(2, int64_t(getpid())).Bind(3, int64_t(job));
  s.Run();
}

void SetColumn(DWORD job, const char* column, int64_t value) {
  Touch(job);
  Stmt s(Db(), (std::string("UPDATE mon_jobinfo SET ") + column + "=? WHERE job=?").c_str());
  s.Bind(1, value).Bind(2, int64_t(job));
  s.Run();
}

bool Known(DWORD job) {
  Stmt s(Db(), "SELECT 1 FROM mon_jobinfo WHERE job=?");
  s.Bind(1, int64_t(job));
  return s.Step();
}

// The job is done with: what was kept of it goes, and with it the job's
// intent ticket, which nothing asks for after this.
void DropJob(DWORD job, const SpooledJob& j) {
  const std::u16string ticket = TicketOf(j);
  if (!ticket.empty()) DeleteFileW(ticket.c_str());
  Stmt s(Db(), "DELETE FROM mon_jobinfo WHERE job=?");
  s.Bind(1, int64_t(job));
  s.Run();
}

struct Kept {
  DWORD duplex = 0, pps = 1, copies = 0;
};
Kept KeptOf(DWORD job, const SpooledJob& j) {
  Kept k;
  Stmt s(Db(), "SELECT duplex, pps, copies FROM mon_jobinfo WHERE job=?");
  s.Bind(1, int64_t(job));
  if (s.Step()) {
    k.duplex = DWORD(s.Int(0));
    k.pps = DWORD(s.Int(1)) ? DWORD(s.Int(1)) : 1;
    k.copies = DWORD(s.Int(2));
  }
  if (!k.copies && j.devmode.size() >= sizeof(DEVMODEW))
    k.copies = DWORD(std::max<short>(1, reinterpret_cast<const DEVMODEW*>(j.devmode.data())->dmCopies));
  if (!k.copies) k.copies = 1;
  return k;
}

class Writer {
 public:
  explicit Writer(size_t fixed) : b_(fixed) {}
  void Put32(size_t at, DWORD v) { Put(b_, at, v); }
  // Appends a text; its offset from `base`, 0 for an empty one.
  DWORD Add(const std::u16string& s, size_t base) {
    if (s.empty()) return 0;
    const size_t at = b_.size();
    for (char16_t c : s) b_.push_back(BYTE(c)), b_.push_back(BYTE(c >> 8));
    b_.push_back(0), b_.push_back(0);
    return DWORD(at - base);
  }
  std::vector<BYTE>& bytes() { return b_; }

 private:
  std::vector<BYTE> b_;
};

// Copies a reply into the caller's output, or says how much it needs.
void Answer(const std::vector<BYTE>& reply, PBYTE out, DWORD cbOut, PDWORD needed, PDWORD status) {
  *needed = DWORD(reply.size());
  if (!out || cbOut < reply.size()) {
    *status = ERROR_INSUFFICIENT_BUFFER;
    return;
  }
  std::copy(reply.begin(), reply.end(), out);
  *status = ERROR_SUCCESS;
}

std::u16string ServerPrinterName(const SpooledJob& j) {
  auto p = LoadPrinter(j.printer);
  return p && !p->server.empty() ? FullPrinterName(*p) : std::u16string();
}

// The accounting reply: the kept values, then at 52 the job's 32-bit
// JOB_INFO_1W (its texts counted from its own start), then the texts.
std::vector<BYTE> AccountingReply(DWORD job, const SpooledJob& j) {
  const Kept k = KeptOf(job, j);
  constexpr size_t kJob = 52;
  Writer w(kJob + 64);
  w.Put32(4, k.pps);
  w.Put32(24, k.copies);
  w.Put32(40, k.duplex);
  w.Put32(44, DWORD(kJob));
  w.Put32(kJob + 0, job);
  w.Put32(kJob + 4, w.Add(j.printer, kJob));
  w.Put32(kJob + 8, w.Add(j.machine, kJob));
  w.Put32(kJob + 12, w.Add(j.user, kJob));
  w.Put32(kJob + 16, w.Add(j.document, kJob));
  w.Put32(kJob + 20, w.Add(j.datatype, kJob));
  w.Put32(kJob + 24, w.Add(j.statusText, kJob));
  w.Put32(kJob + 28, j.status);
  w.Put32(kJob + 32, j.priority);
  w.Put32(kJob + 36, 1);
  w.Put32(kJob + 40, j.totalPages);
  w.Put32(kJob + 44, j.pagesPrinted);
  // Submitted (SYSTEMTIME, 16 bytes at 48) is left as zero: nothing reads it.
  w.Put32(48, w.Add(ServerPrinterName(j), 0));
  return w.bytes();
}

// The job-delivery reply: 48 bytes of values and offsets, then the texts.
std::vector<BYTE> CalvaneReply(DWORD job, const SpooledJob& j) {
  const Kept k = KeptOf(job, j);
  Writer w(48);
  w.Put32(0, 2);
  w.Put32(4, job);
  w.Put32(8, k.duplex);
  w.Put32(12, k.pps);
  w.Put32(16, k.copies);
  w.Put32(20, j.pagesPrinted ? j.pagesPrinted : j.totalPages);
  w.Put32(24, w.Add(j.document, 0));
  w.Put32(28, w.Add(ServerPrinterName(j), 0));
  w.Put32(32, w.Add(platform::ToWindowsPath(SpoolFilePath(job)), 0));
  const std::u16string ticket = TicketOf(j);
  if (!ticket.empty() && GetFileAttributesW(ticket.c_str()) != INVALID_FILE_ATTRIBUTES) w.Put32(36, w.Add(ticket, 0));
  return w.bytes();
}

DWORD JobInfoData(const BYTE* in, DWORD cbIn, PBYTE out, DWORD cbOut, PDWORD needed, PDWORD status) {
  std::vector<BYTE> m(in, in + cbIn);
  if (cbIn < 8 + 88 || U32(m, 4) != 7 || U32(m, 0) != cbIn) return ERROR_INVALID_PARAMETER;
  const DWORD size = U32(m, 8);
  if (size < 88 || size > cbIn - 8) return ERROR_INVALID_PARAMETER;
  std::vector<BYTE> r(m.begin() + 8, m.begin() + 8 + size);
  const DWORD kind = U32(r, 4);
  EnsureJobInfoTable();
  switch (kind) {
    case 0: {
      const DWORD job = U32(r, 8);
      std::u16string queue, destination;
      if (!job || (U32(r, 76) && !Text(r, U32(r, 76), size, queue)) ||
          (U32(r, 80) && !Text(r, U32(r, 80), size, destination)))
        return ERROR_INVALID_PARAMETER;
      // Only a job that is in the spooler, told of by its own user (or an
      // administrator): nobody claims or rewrites another's record.
      auto j = FindSpooledJob(job);
      if (!j) return ERROR_INVALID_PARAMETER;
      if (!MaySeeJob(*j)) return ERROR_ACCESS_DENIED;
      Touch(job);
      Stmt s(Db(), "UPDATE mon_jobinfo SET pid=?, delivery=?, accounting=?, queue=?, destination=? WHERE job=?");
      s.Bind(1, int64_t(U32(r, 12))).Bind(2, int64_t(U32(r, 20))).Bind(3, int64_t(U32(r, 24)));
      s.Bind(4, queue).Bind(5, destination).Bind(6, int64_t(job));
      s.Run();
      break;
    }
    case 1:
    case 2:
    case 4: {
      const DWORD job = CurrentJobOfCaller();
      if (!job) break;  // nothing known of the caller's job: nothing to keep
      if (kind == 1) {
        SetColumn(job, "associated", 1);
        SetColumn(job, "duplex", U32(r, 16));
      } else if (kind == 2) {
        SetColumn(job, "duplex", U32(r, 16));
        SetColumn(job, "pps", U32(r, 40));       // dwJobNumberOfPagesPerSide
        SetColumn(job, "copies", U32(r, 40 + 20));  // dwJobNumberOfCopies
      } else {
        SetColumn(job, "ended", 1);
      }
      break;
    }
    case 5:
    case 6: {
      const DWORD job = U32(r, 8);
      auto j = FindSpooledJob(job);
      // A job the driver told nothing of (or that has ended) has no record.
      if (!j || !Known(job)) return ERROR_INVALID_PARAMETER;
      if (!MaySeeJob(*j)) return ERROR_ACCESS_DENIED;
      if (kind == 6) {
        DropJob(job, *j);
        break;
      }
      Answer(AccountingReply(job, *j), out, cbOut, needed, status);
      return ERROR_SUCCESS;
    }
    default: return ERROR_INVALID_FUNCTION;
  }
  *status = ERROR_SUCCESS;
  return ERROR_SUCCESS;
}

DWORD CalvanePrintEvent(const BYTE* in, DWORD cbIn, PBYTE out, DWORD cbOut, PDWORD needed, PDWORD status) {
  std::vector<BYTE> r(in, in + cbIn);
  if (cbIn < 96 || U32(r, 0) != cbIn || U32(r, 4) != 6) return ERROR_INVALID_PARAMETER;
  const DWORD kind = U32(r, 8), job = U32(r, 12);
  EnsureJobInfoTable();
  auto j = FindSpooledJob(job);
  if (!j) return ERROR_INVALID_PARAMETER;
  if (!MaySeeJob(*j)) return ERROR_ACCESS_DENIED;
  switch (kind) {
    case 1: {
      std::u16string destination;
      if (U32(r, 36) && !Text(r, U32(r, 36), cbIn, destination)) return ERROR_INVALID_PARAMETER;
      SetColumn(job, "calvane", 1);
      SetColumn(job, "duplex", U32(r, 16));
      SetColumn(job, "copies", U32(r, 24));
      Stmt s(Db(), "UPDATE mon_jobinfo SET calvanedest=? WHERE job=?");
      s.Bind(1, destination).Bind(2, int64_t(job));
      s.Run();
      break;
    }
    case 2:
      if (!Known(job)) return ERROR_INVALID_PARAMETER;
      Answer(CalvaneReply(job, *j), out, cbOut, needed, status);
      return ERROR_SUCCESS;
    case 3: DropJob(job, *j); break;
    default: return ERROR_INVALID_FUNCTION;
  }
  *status = ERROR_SUCCESS;
  return ERROR_SUCCESS;
}

}  // namespace

namespace platform::spooler {

void ForgetJobInformation(DWORD job) {
  EnsureJobInfoTable();
  Stmt s(Db(), "DELETE FROM mon_jobinfo WHERE job=?");
  s.Bind(1, int64_t(job));
  s.Run();
}

bool AnswerJobInformation(const std::u16string& command, const BYTE* in, DWORD cbIn, PBYTE out, DWORD cbOut,
                          PDWORD needed, PDWORD status) {
  const bool jobInfo = command == u"JobInfoData", calvane = command == u"CalvanePrintEvent";
  if (!jobInfo && !calvane) return false;
  DWORD ignored = 0;
  if (!needed) needed = &ignored;
  *needed = 0;
  DWORD result = ERROR_SUCCESS;
  try {
    if (!in) {
      result = ERROR_INVALID_PARAMETER;
    } else {
      result = jobInfo ? JobInfoData(in, cbIn, out, cbOut, needed, status)
                       : CalvanePrintEvent(in, cbIn, out, cbOut, needed, status);
    }
  } catch (...) {
    result = ERROR_NOT_ENOUGH_MEMORY;
  }
  if (result != ERROR_SUCCESS) *status = result;
  return true;
}

}  // namespace platform::spooler
