// Printers: open, close, add, delete, get and set at each level, enumerate,
// and the default printer.
#include <algorithm>

#include "platform/identity.h"
#include "spooler_internal.h"

using namespace platform::spooler;

namespace {

// The device name takes 64 bytes, the four 16-bit fields after it 8, and dmFields 4. With fewer
// bytes there is no telling which fields are set.
constexpr DWORD kDevmodeMinSize = 76;  // up to and including dmFields

// Size of a device mode (public part and private part), 0 when it is not one.
size_t DevmodeBytes(const DEVMODEW* dm) {
  // Callers take the 0 as "not a device mode": SetPrinterW refuses such input, while DevmodeCopy
  // returns an empty vector for it.
  if (!dm || dm->dmSize < kDevmodeMinSize) return 0;
  return size_t(dm->dmSize) + dm->dmDriverExtra;
}

// The device mode as the spooler keeps it: an older, shorter public part is
// widened to the full public size (the fields it lacks are zero), so whoever
// reads the stored copy later may rely on every public field being there.
std::vector<BYTE> DevmodeCopy(const DEVMODEW* dm) {
  size_t n = DevmodeBytes(dm);
  if (!n) return {};
  const BYTE* p = reinterpret_cast<const BYTE*>(dm);
  // A public part of full size or larger is copied byte for byte, with its own dmSize.
  if (dm->dmSize >= sizeof(DEVMODEW)) return std::vector<BYTE>(p, p + n);
  // With a full size of 220, an old mode of dmSize 188 with 40 private bytes becomes 260 bytes:
  // 188 copied, 32 zero, then the 40 private ones.
  std::vector<BYTE> out(sizeof(DEVMODEW) + dm->dmDriverExtra, 0);
  std::copy_n(p, dm->dmSize, out.begin());
  // The private part is found at offset dmSize, so it has to move behind the widened public part,
  // and dmSize must then be set to match.
  std::copy_n(p + dm->dmSize, dm->dmDriverExtra, out.begin() + sizeof(DEVMODEW));
  reinterpret_cast<DEVMODEW*>(out.data())->dmSize = sizeof(DEVMODEW);
  return out;
}

// The fallback for a new queue whose caller gave no usable device mode. It has the full public
// size and no private part, which AddPrinterW relies on when it changes the colour field in place.
std::vector<BYTE> BasicDevmode(const std::u16string& printer) {
  DEVMODEW dm{};
  // At most 31 characters are copied. The structure starts zeroed, so the terminator is already
  // there.
  size_t n = std::min<size_t>(printer.size(), CCHDEVICENAME - 1);
  std::copy_n(printer.data(), n, dm.dmDeviceName);
  dm.dmSpecVersion = DM_SPECVERSION;
  dm.dmSize = sizeof(DEVMODEW);
  // Each flag declares a field that is filled in below, so the two lists must be changed together.
  dm.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_SCALE | DM_COPIES | DM_DEFAULTSOURCE | DM_PRINTQUALITY |
                DM_COLOR | DM_DUPLEX | DM_YRESOLUTION | DM_COLLATE | DM_FORMNAME;
  dm.dmOrientation = DMORIENT_PORTRAIT;
  dm.dmPaperSize = DMPAPER_LETTER;
  dm.dmScale = 100;
  dm.dmCopies = 1;
  dm.dmDefaultSource = DMBIN_AUTO;
  dm.dmPrintQuality = 600;
  dm.dmYResolution = 600;
  dm.dmColor = DMCOLOR_MONOCHROME;
  dm.dmDuplex = DMDUP_SIMPLEX;
  dm.dmCollate = DMCOLLATE_FALSE;
  const char16_t form[] = u"Letter";
  // Seven characters: the six letters and the terminator.
  std::copy_n(form, 7, dm.dmFormName);
  const BYTE* p = reinterpret_cast<const BYTE*>(&dm);
  return std::vector<BYTE>(p, p + sizeof dm);
}

// Accepts 1 to 220 characters. Commas and backslashes have a meaning when a name is opened: ", Job
// 12" selects a job, a leading comma an Xcv object, and "\\" a server prefix. A queue name
// containing them could be misread there.
bool ValidQueueName(const std::u16string& n) {
  if (n.empty() || n.size() > 220) return false;
  return n.find_first_of(u",!\\") == std::u16string::npos;
}

// Takes a comma-separated list, since a queue may print to several ports, and fails at the first
// one that doesn't exist.
bool PortsExist(const std::u16string& ports) {
  if (ports.empty()) return false;
  size_t i = 0;
  // The bound includes size() itself, and i ends past it. "LPT1:," yields "LPT1:" and then an
  // empty entry, which is passed over.
  while (i <= ports.size()) {
    size_t e = ports.find(u',', i);
    if (e == std::u16string::npos) e = ports.size();
    std::u16string one = ports.substr(i, e - i);
    while (!one.empty() && one.front() == u' ') one.erase(0, 1);
    if (!one.empty() && !PortExists(one)) return false;
    i = e + 1;
  }
  return true;
}

bool DriverInstalled(const std::u16string& driver) {
  Stmt s(Db(), "SELECT 1 FROM spl_drivers WHERE name=?");
  s.Bind(1, driver);
  return s.Step();
}

// Replaces the four generic rights with the printer rights they stand for. 0x80000008 becomes
// PRINTER_READ together with the plain bit 8.
ACCESS_MASK MapPrinterAccess(ACCESS_MASK a) {
  // Keeps the specific and standard rights. Bits 24 to 27 are dropped, so a request made of those
  // alone maps to 0 and OpenImpl then substitutes its default access.
  ACCESS_MASK out = a & 0x00FFFFFF;
  if (a & 0x80000000u) out |= PRINTER_READ;
  if (a & 0x40000000u) out |= PRINTER_WRITE;
  if (a & 0x20000000u) out |= PRINTER_EXECUTE;
  if (a & 0x10000000u) out |= PRINTER_ALL_ACCESS;
  return out;
}

// The caller's personal device mode for a queue, looked up by security identifier. An empty result
// means the user has set none.
std::vector<BYTE> UserDevmode(const std::u16string& printer) {
  Stmt s(Db(), "SELECT devmode FROM spl_user_devmodes WHERE printer=? AND sid=?");
  s.Bind(1, printer).Bind(2, platform::CurrentUser().sid);
  return s.Step() ? s.Blob(0) : std::vector<BYTE>{};
}

// An empty device mode becomes a null pointer in the record rather than a pointer to no bytes.
LPDEVMODEW PackDevmode(Packer& pk, const std::vector<BYTE>& dm) {
  if (dm.empty()) return nullptr;
  return reinterpret_cast<LPDEVMODEW>(pk.Bytes(dm.data(), dm.size(), 8));
}

std::u16string ServerOf(const PrinterRecord& p) { return p.server; }

// The fixed size of one record, with 0 for an unknown level. Each level listed needs a matching
// case in PackPrinter, or room would be counted for a record that is never written.
size_t LevelSize(DWORD level) {
  switch (level) {
    case 1: return sizeof(PRINTER_INFO_1W);
    case 2: return sizeof(PRINTER_INFO_2W);
    case 4: return sizeof(PRINTER_INFO_4W);
    case 5: return sizeof(PRINTER_INFO_5W);
    case 7: return sizeof(PRINTER_INFO_7W);
    case 8: return sizeof(PRINTER_INFO_8W);
    case 9: return sizeof(PRINTER_INFO_9W);
    default: return 0;
  }
}

// Adds one record and the data it points to. GetPrinterW calls this once and EnumPrintersW once
// for each queue, so a level looks the same from both.
void PackPrinter(Packer& pk, DWORD level, const PrinterRecord& p) {
  switch (level) {
    case 1: {
      auto* r = pk.Record<PRINTER_INFO_1W>();
      r->Flags = PRINTER_ENUM_ICON8;
      // A queue "Office" with driver "Generic" and no location gives "Office,Generic,": the commas
      // stay even when a part is empty.
      r->pDescription = pk.String(p.name + u"," + p.driver + u"," + p.location);
      r->pName = pk.String(p.name);
      r->pComment = pk.String(p.comment);
      break;
    }
    case 2: {
      auto* r = pk.Record<PRINTER_INFO_2W>();
      std::vector<BYTE> dm = UserDevmode(p.name);
      // Level 2 shows the device mode in effect for the caller: the user's own, or else the
      // queue's. Level 8 gives the queue's alone, and level 9 the user's alone, or null.
      if (dm.empty()) dm = p.devmode;
      // A null server name tells the caller that the queue is local.
      r->pServerName = p.server.empty() ? nullptr : pk.String(ServerOf(p));
      r->pPrinterName = pk.String(p.name);
      r->pShareName = pk.String(p.share);
      r->pPortName = pk.String(p.port);
      r->pDriverName = pk.String(p.driver);
      r->pComment = pk.String(p.comment);
      r->pLocation = pk.String(p.location);
      r->pSepFile = pk.String(p.sepFile);
      r->pPrintProcessor = pk.String(p.printProcessor);
      r->pDatatype = pk.String(p.datatype);
      r->pParameters = pk.String(p.parameters);
      r->pDevMode = PackDevmode(pk, dm);
      r->Attributes = p.attributes;
      r->Priority = p.priority;
      r->DefaultPriority = p.defaultPriority;
      r->StartTime = p.startTime;
      r->UntilTime = p.untilTime;
      r->Status = p.status;
      // Counted at the time of the call; the other fields come from the record loaded earlier.
      r->cJobs = CountJobs(p.name);
      break;
    }
    case 4: {
      auto* r = pk.Record<PRINTER_INFO_4W>();
      r->pPrinterName = pk.String(p.name);
      r->pServerName = p.server.empty() ? nullptr : pk.String(p.server);
      r->Attributes = p.attributes;
      break;
    }
    case 5: {
      auto* r = pk.Record<PRINTER_INFO_5W>();
      r->pPrinterName = pk.String(p.name);
      r->pPortName = pk.String(p.port);
      r->Attributes = p.attributes;
      r->DeviceNotSelectedTimeout = p.dnsTimeout;
      r->TransmissionRetryTimeout = p.txRetry;
      break;
    }
    case 7: {
      auto* r = pk.Record<PRINTER_INFO_7W>();
      r->pszObjectGUID = nullptr;
      // The published state is kept as a bit of the attributes, which SetPrinterW changes at this
      // level.
      r->dwAction = (p.attributes & PRINTER_ATTRIBUTE_PUBLISHED) ? DSPRINT_PUBLISH : DSPRINT_UNPUBLISH;
      break;
    }
    case 8: {
      auto* r = pk.Record<PRINTER_INFO_8W>();
      r->pDevMode = PackDevmode(pk, p.devmode);
      break;
    }
    case 9: {
      auto* r = pk.Record<PRINTER_INFO_9W>();
      r->pDevMode = PackDevmode(pk, UserDevmode(p.name));
      break;
    }
  }
}

// Renames a queue everywhere its name is kept.
bool RenameQueue(sqlite3* db, const std::u16string& from, const std::u16string& to) {
  // A new table that refers to queues by name needs a line here, or its rows stay under the old
  // name.
  const char* sqls[] = {"UPDATE spl_printers SET name=?2 WHERE name=?1",
                        "UPDATE spl_user_devmodes SET printer=?2 WHERE printer=?1",
                        "UPDATE spl_keys SET printer=?2 WHERE printer=?1",
                        "UPDATE spl_data SET printer=?2 WHERE printer=?1",
                        "UPDATE spl_jobs SET printer=?2 WHERE printer=?1",
                        "UPDATE spl_owners SET printer=?2 WHERE printer=?1"};
  for (const char* q : sqls) {
    Stmt s(db, q);
    s.Bind(1, from).Bind(2, to);
    // The updates already made aren't undone here. The caller must hold a transaction and leave it
    // uncommitted on failure, as SetPrinterW does.
    if (!s.Run()) return false;
  }
  return true;
}

// Kept apart from the general update in SetPrinterW, which leaves the devmode column alone. Levels
// that don't carry a device mode therefore can't overwrite it.
bool SaveDevmode(sqlite3* db, const std::u16string& printer, const std::vector<BYTE>& dm) {
  Stmt s(db, "UPDATE spl_printers SET devmode=? WHERE name=?");
  s.BindBlob(1, dm.data(), dm.size()).Bind(2, printer);
  return s.Run();
}

// The default printer is a choice of each user, so the security identifier is part of the settings
// key.
std::u16string DefaultKey() { return u"default:" + platform::CurrentUser().sid; }

}  // namespace

namespace platform::spooler {

// Parses "Name, Job 12" into the queue name and the job id.
static bool ParseJobName(const std::u16string& name, std::u16string& queue, DWORD& job) {
  // Searches from the end, as the job part comes last. In "Office, Job 12" the comma is at 6,
  // which leaves "Office" before it and, after the space is removed, "Job 12".
  size_t c = name.rfind(u',');
  if (c == std::u16string::npos) return false;
  std::u16string rest = name.substr(c + 1);
  while (!rest.empty() && rest.front() == u' ') rest.erase(0, 1);
  // Five characters are the least that can match: "Job " and one digit. Case is ignored.
  if (rest.size() < 5 || !platform::EqualsNoCase(rest.substr(0, 4), u"Job ")) return false;
  std::u16string digits = rest.substr(4);
  // Nine digits give at most 999,999,999, which fits a DWORD, so the sum below can't overflow.
  if (digits.empty() || digits.size() > 9) return false;
  DWORD v = 0;
  for (char16_t ch : digits) {
    if (ch < u'0' || ch > u'9') return false;
    v = v * 10 + (ch - u'0');
  }
  // The outputs are written on success alone. OpenImpl relies on this: a name that isn't a job
  // leaves its queue variable as it was.
  queue = name.substr(0, c);
  job = v;
  return true;
}

// Turns one name into a handle of the right kind: an empty name opens the server, a leading comma
// an Xcv object, and anything else a queue or one of its jobs. The handle is registered as the
// last step, so each failure before it leaves *phPrinter null.
static BOOL OpenImpl(const std::u16string& rawName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSW pDefault) {
  if (!phPrinter) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *phPrinter = nullptr;
  if (!Db()) {
    SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
    return FALSE;
  }
  auto h = std::make_shared<PrinterHandle>();
  ACCESS_MASK asked = pDefault ? MapPrinterAccess(pDefault->DesiredAccess) : 0;
  if (pDefault && pDefault->pDatatype) h->datatype = pDefault->pDatatype;
  // A device mode too short to be valid is stored as empty and doesn't fail the open.
  if (pDefault && pDefault->pDevMode) h->devmode = DevmodeCopy(pDefault->pDevMode);

  std::u16string name = rawName;
  // "\\server\rest": a local server prefix is dropped; another server's
  // queue must exist as a connection under its full name.
  if (name.size() >= 2 && name[0] == u'\\' && name[1] == u'\\') {
    // For "\\SRV\Office" the separator is at 5, so the server is "\\SRV" and the rest "Office". A
    // local "\\SRV" alone leaves an empty name, which opens the server below.
    size_t sep = name.find(u'\\', 2);
    std::u16string server = name.substr(0, sep);
    if (IsLocalServer(server)) {
      name = sep == std::u16string::npos ? std::u16string() : name.substr(sep + 1);
    }
  }

  if (name.empty()) {
    h->kind = HandleKind::Server;
    // A caller that names no rights gets the modest default, which passes the administrator check
    // that follows.
    if (!asked) asked = SERVER_ACCESS_ENUMERATE;
    if ((asked & SERVER_ACCESS_ADMINISTER) && !CallerIsAdmin()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    h->access = asked;
  } else if (name[0] == u',') {
    auto starts = [&](std::u16string_view p) {
      // The name must be longer than the prefix, so the target cut out below is never empty.
      return name.size() > p.size() && platform::EqualsNoCase(std::u16string_view(name).substr(0, p.size()), p);
    };
    if (starts(u",XcvMonitor ")) {
      h->kind = HandleKind::XcvMonitor;
      // 12 is the length of ",XcvMonitor " with its comma and space; the port form below has 9.
      h->target = name.substr(12);
      Stmt s(Db(), "SELECT name FROM spl_monitors WHERE name=?");
      s.Bind(1, h->target);
      if (!s.Step()) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return FALSE;
      }
      // Replaces the caller's spelling with the stored name, so later comparisons see one form.
      h->target = s.Text(0);
    } else if (starts(u",XcvPort ")) {
      h->kind = HandleKind::XcvPort;
      h->target = name.substr(9);
      if (!PortExists(h->target)) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return FALSE;
      }
    } else {
      SetLastError(ERROR_INVALID_PRINTER_NAME);
      return FALSE;
    }
    if (!asked) asked = SERVER_ACCESS_ENUMERATE;
    if ((asked & SERVER_ACCESS_ADMINISTER) && !CallerIsAdmin()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    h->access = asked;
  } else {
    std::u16string queue = name;
    DWORD job = 0;
    // When the name has no job part, queue still holds the full name and is looked up as it is.
    bool isJob = ParseJobName(name, queue, job);
    auto p = LoadPrinter(queue);
    if (!p) {
      SetLastError(ERROR_INVALID_PRINTER_NAME);
      return FALSE;
    }
    if (isJob) {
      // The job must belong to this queue. An existing id under another queue's name is refused
      // like an unknown one.
      Stmt s(Db(), "SELECT 1 FROM spl_jobs WHERE id=? AND printer=?");
      s.Bind(1, job).Bind(2, p->name);
      if (!s.Step()) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return FALSE;
      }
      h->kind = HandleKind::Job;
      // Handles of kind Printer use the job field too, for an open document. Code that reads it
      // must therefore look at the kind as well, as ClosePrinter does.
      h->job = job;
    }
    // From here on the handle carries the queue's stored name and not the text that was passed in.
    h->printer = p->name;
    if (!asked) asked = PRINTER_ACCESS_USE;
    // Using a queue is open to callers in general, but changing or deleting it takes an
    // administrator. PRINTER_ALL_ACCESS includes the administer right, so asking for everything
    // falls under this check too.
    if ((asked & (PRINTER_ACCESS_ADMINISTER | 0x00010000 /* DELETE */ | 0x00040000 /* WRITE_DAC */ |
                  0x00080000 /* WRITE_OWNER */)) &&
        !CallerIsAdmin()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    h->access = asked;
  }
  *phPrinter = platform::RegisterHandle(h);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

}  // namespace platform::spooler

WINBASEAPI BOOL WINAPI OpenPrinterW(LPCWSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSW pDefault) {
  try {
    return OpenImpl(Str(pPrinterName), phPrinter, pDefault);
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

WINBASEAPI BOOL WINAPI OpenPrinterA(LPCSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSA pDefault) {
  try {
    PRINTER_DEFAULTSW d{};
    // Declared outside the if because d.pDatatype points into it; it has to live until OpenImpl
    // returns.
    std::u16string dt;
    if (pDefault) {
      d.DesiredAccess = pDefault->DesiredAccess;
      if (pDefault->pDatatype) {
        dt = platform::FromAnsi(pDefault->pDatatype);
        d.pDatatype = dt.data();
      }
    }
    return OpenImpl(pPrinterName ? platform::FromAnsi(pPrinterName) : std::u16string(), phPrinter,
                    pDefault ? &d : nullptr);
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

WINBASEAPI BOOL WINAPI ClosePrinter(HANDLE hPrinter) {
  auto h = GetHandle(hPrinter);
  if (!h) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // A document left open is ended so its data are not lost.
  if (h->job && h->kind == HandleKind::Printer) EndDocPrinter(hPrinter);
  platform::UnregisterHandle(hPrinter);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

namespace platform::spooler {

// Validates and stores a new local queue (no rights checked: AddPrinterW
// checks the caller's, the package monitor acts with the spooler's own).
DWORD InsertLocalQueue(const PRINTER_INFO_2W* in, PrinterRecord& p) {
  sqlite3* db = Db();
  if (!db) {
    return ERROR_SERVICE_DOES_NOT_EXIST;
  }
  // Fills the caller's record step by step and stops at the first failed check. Nothing is stored
  // until all of them have passed, so after an error the record is incomplete and must not be
  // used.
  p.name = Str(in->pPrinterName);
  if (!ValidQueueName(p.name)) {
    return ERROR_INVALID_PRINTER_NAME;
  }
  // This check runs before the insert, so a taken name gets its own error and not a general write
  // failure.
  if (LoadPrinter(p.name)) {
    return ERROR_PRINTER_ALREADY_EXISTS;
  }
  p.port = Str(in->pPortName);
  if (!PortsExist(p.port)) {
    return ERROR_UNKNOWN_PORT;
  }
  p.driver = Str(in->pDriverName);
  if (!DriverInstalled(p.driver)) {
    return ERROR_UNKNOWN_PRINTER_DRIVER;
  }
  // Null and empty both select the default, here and for the datatype.
  p.printProcessor = in->pPrintProcessor && *in->pPrintProcessor ? Str(in->pPrintProcessor) : u"winprint";
  p.datatype = in->pDatatype && *in->pDatatype ? Str(in->pDatatype) : u"RAW";
  p.share = Str(in->pShareName);
  p.comment = Str(in->pComment);
  p.location = Str(in->pLocation);
  p.sepFile = Str(in->pSepFile);
  p.parameters = Str(in->pParameters);
  p.attributes = in->Attributes;
  // A queue that isn't marked as a network one is marked local, whether or not the caller set the
  // bit.
  if (!(p.attributes & PRINTER_ATTRIBUTE_NETWORK)) p.attributes |= PRINTER_ATTRIBUTE_LOCAL;
  // A priority of 0 means that none was given and becomes 1, the lowest real priority.
  p.priority = in->Priority ? in->Priority : 1;
  p.defaultPriority = in->DefaultPriority ? in->DefaultPriority : 1;
  p.startTime = in->StartTime;
  p.untilTime = in->UntilTime;
  p.devmode = DevmodeCopy(in->pDevMode);
  // A device mode that is missing or too short gives an empty copy, so a stored queue always
  // starts with a full one.
  if (p.devmode.empty()) p.devmode = BasicDevmode(p.name);
  {
    // The block ends the transaction before StoreProcessorCaps runs, since that call opens a
    // transaction of its own when it writes the capabilities.
    platform::store::Transaction tx(db);
    Stmt s(db,
           "INSERT INTO spl_printers(name,share,port,driver,comment,location,sepfile,printproc,datatype,params,"
           "attributes,priority,defpriority,starttime,untiltime,devmode) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    s.Bind(1, p.name).Bind(2, p.share).Bind(3, p.port).Bind(4, p.driver).Bind(5, p.comment).Bind(6, p.location);
    s.Bind(7, p.sepFile).Bind(8, p.printProcessor).Bind(9, p.datatype).Bind(10, p.parameters);
    s.Bind(11, p.attributes).Bind(12, p.priority).Bind(13, p.defaultPriority).Bind(14, p.startTime);
    s.Bind(15, p.untilTime).BindBlob(16, p.devmode.data(), p.devmode.size());
    // Creates the standard data key with the queue, so that enumerating it succeeds with no
    // entries before the first value is written.
    Stmt k(db, "INSERT OR IGNORE INTO spl_keys VALUES(?, 'PrinterDriverData')");
    k.Bind(1, p.name);
    if (!tx.ok() || !s.Run() || !k.Run() || !tx.Commit())
      return ERROR_CANTWRITE;
  }
  // Must follow the commit, because it loads the queue from the store by name.
  StoreProcessorCaps(p.name);
  return ERROR_SUCCESS;
}

}  // namespace platform::spooler

// Stores the queue first and then opens it like any other caller would. The handle returned has
// full access, and the driver is asked for its defaults through it.
WINBASEAPI HANDLE WINAPI AddPrinterW(LPCWSTR pName, DWORD Level, LPBYTE pPrinter) {
  try {
    if (pName && *pName && !IsLocalServer(pName)) {
      SetLastError(ERROR_INVALID_NAME);
      return nullptr;
    }
    if (Level != 2) {
      SetLastError(ERROR_INVALID_LEVEL);
      return nullptr;
    }
    if (!pPrinter) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    // Checked here because InsertLocalQueue itself checks no rights.
    if (!CallerIsAdmin()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return nullptr;
    }
    auto* in = reinterpret_cast<PRINTER_INFO_2W*>(pPrinter);
    PrinterRecord p;
    if (DWORD err = InsertLocalQueue(in, p)) {
      SetLastError(err);
      return nullptr;
    }
    sqlite3* db = Db();
    PRINTER_DEFAULTSW d{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE h = nullptr;
    if (!OpenPrinterW(p.name.c_str(), &h, &d)) return nullptr;
    // The driver is asked just when the caller gave no device mode; one that was passed in is left
    // as InsertLocalQueue stored it. The call needs an open handle, so it can't be made before the
    // insert.
    std::vector<BYTE> own = in->pDevMode ? std::vector<BYTE>() : DriverDefaultDevmode(h);
    if (!own.empty()) {
      // The queue's default is the driver's own DEVMODE.
      p.devmode = std::move(own);
      Stmt u(db, "UPDATE spl_printers SET devmode=? WHERE name=?");
      u.BindBlob(1, p.devmode.data(), p.devmode.size()).Bind(2, p.name);
      u.Run();
    } else if (!in->pDevMode && DeviceCapabilitiesW(p.name.c_str(), p.port.c_str(), DC_COLORDEVICE, nullptr, nullptr) == 1) {
      // The driver's own default for a colour device prints in colour.
      auto* dm = reinterpret_cast<DEVMODEW*>(p.devmode.data());
      // In this branch the device mode came from BasicDevmode, so the buffer has the full public
      // size and the colour field lies inside it.
      dm->dmColor = DMCOLOR_COLOR;
      Stmt u(db, "UPDATE spl_printers SET devmode=? WHERE name=?");
      u.BindBlob(1, p.devmode.data(), p.devmode.size()).Bind(2, p.name);
      u.Run();
    }
    // Raised after the device mode is settled, so a driver that reads the queue during the event
    // finds the final defaults.
    RaisePrinterEvent(p.name, PRINTER_EVENT_INITIALIZE);
    SetLastError(ERROR_SUCCESS);
    return h;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

WINBASEAPI BOOL WINAPI DeletePrinter(HANDLE hPrinter) {
  try {
    auto h = QueueHandle(hPrinter, 0x00010000 /* DELETE */);
    if (!h) return FALSE;
    // The driver tears its state down while the queue still exists.
    RaisePrinterEvent(h->printer, PRINTER_EVENT_DELETE);
    sqlite3* db = Db();
    // Jobs are removed before the transaction opens, and the statements below don't touch
    // spl_jobs.
    DeleteJobsOf(h->printer);
    platform::store::Transaction tx(db);
    // These are the tables that RenameQueue updates, apart from the jobs. A new table with rows
    // for each queue belongs in both lists.
    const char* sqls[] = {"DELETE FROM spl_printers WHERE name=?", "DELETE FROM spl_user_devmodes WHERE printer=?",
                          "DELETE FROM spl_keys WHERE printer=?", "DELETE FROM spl_data WHERE printer=?",
                          "DELETE FROM spl_owners WHERE printer=?"};
    for (const char* q : sqls) {
      Stmt s(db, q);
      s.Bind(1, h->printer);
      // Returning here leaves the transaction uncommitted, so the rows deleted so far aren't lost.
      if (!s.Run()) {
        SetLastError(ERROR_CANTWRITE);
        return FALSE;
      }
    }
    if (!tx.Commit()) {
      SetLastError(ERROR_CANTWRITE);
      return FALSE;
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

WINBASEAPI BOOL WINAPI GetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded) {
  try {
    PrinterRecord p;
    // Resolves the handle and fills the record in one step, so no second lookup is needed before
    // packing.
    auto h = QueueHandle(hPrinter, 0, &p);
    if (!h) return FALSE;
    // A size of 0 rejects an unknown level before the buffer is looked at.
    size_t fixed = LevelSize(Level);
    if (!fixed) {
      SetLastError(ERROR_INVALID_LEVEL);
      return FALSE;
    }
    return PackBuffer(pPrinter, cbBuf, pcbNeeded, fixed, [&](Packer& pk) { PackPrinter(pk, Level, p); });
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

WINBASEAPI BOOL WINAPI GetPrinterA(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded) {
  try {
    auto h = QueueHandle(hPrinter, 0);
    if (!h) return FALSE;
    // Level 5 is the one level offered in the ANSI form.
    if (Level != 5) {
      SetLastError(ERROR_INVALID_LEVEL);
      return FALSE;
    }
    auto p = LoadPrinter(h->printer);
    // Converted before packing, so the lambda works on finished strings whose lengths can't
    // change.
    std::string name = platform::ToAnsi(p->name), port = platform::ToAnsi(p->port);
    return PackBuffer(pPrinter, cbBuf, pcbNeeded, sizeof(PRINTER_INFO_5A), [&](Packer& pk) {
      auto* r = pk.Record<PRINTER_INFO_5A>();
      r->pPrinterName = pk.Narrow(name);
      r->pPortName = pk.Narrow(port);
      r->Attributes = p->attributes;
      r->DeviceNotSelectedTimeout = p->dnsTimeout;
      r->TransmissionRetryTimeout = p->txRetry;
    });
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

// Loads the queue's record, changes the copy as the level asks, and writes it back in one
// transaction. Bad input is collected in err and failed writes in ok; either one ends the call
// before the commit.
WINBASEAPI BOOL WINAPI SetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD Command) {
  try {
    // Level 9 changes the caller's personal device mode and nothing that others see, so the right
    // to use the queue is enough.
    ACCESS_MASK need = Level == 9 ? PRINTER_ACCESS_USE : PRINTER_ACCESS_ADMINISTER;
    auto h = QueueHandle(hPrinter, need);
    if (!h) return FALSE;
    sqlite3* db = Db();
    auto p = *LoadPrinter(h->printer);
    if (Level != 0 && !pPrinter) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    // Commands belong to level 0; the other levels take data and no command.
    if (Level != 0 && Command != 0) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    bool resumed = false;
    // Covers the rename and the field update together, so the queue can't end up with a new name
    // and old settings.
    platform::store::Transaction tx(db);
    bool ok = tx.ok();
    // Finds the row by the record's name, so it must run after the rename, when the stored row and
    // the record both have the new one.
    auto update = [&](const PrinterRecord& r) {
      Stmt s(db,
             "UPDATE spl_printers SET share=?,port=?,driver=?,comment=?,location=?,sepfile=?,printproc=?,datatype=?,"
             "params=?,attributes=?,priority=?,defpriority=?,starttime=?,untiltime=?,status=?,dnstimeout=?,"
             "txretry=? WHERE name=?");
      s.Bind(1, r.share).Bind(2, r.port).Bind(3, r.driver).Bind(4, r.comment).Bind(5, r.location);
      s.Bind(6, r.sepFile).Bind(7, r.printProcessor).Bind(8, r.datatype).Bind(9, r.parameters);
      s.Bind(10, r.attributes).Bind(11, r.priority).Bind(12, r.defaultPriority).Bind(13, r.startTime);
      s.Bind(14, r.untilTime).Bind(15, r.status).Bind(16, r.dnsTimeout).Bind(17, r.txRetry).Bind(18, r.name);
      return s.Run();
    };
    auto rename = [&](LPCWSTR newName) -> DWORD {
      // A null or unchanged name is not a rename, so the name isn't validated again.
      if (!newName || p.name == newName) return ERROR_SUCCESS;
      std::u16string n = newName;
      if (!ValidQueueName(n)) return ERROR_INVALID_PRINTER_NAME;
      // A change of case alone, such as "office" to "Office", skips the lookup, which could find
      // the queue itself and report it as a duplicate.
      if (!platform::EqualsNoCase(n, p.name) && LoadPrinter(n)) return ERROR_PRINTER_ALREADY_EXISTS;
      if (!RenameQueue(db, p.name, n)) return ERROR_CANTWRITE;
      NoteQueueRenamed(p.name, n);
      p.name = n;
      // The caller's handle refers to its queue by name and has to follow the rename, or its next
      // call would look for the old one.
      h->printer = n;
      return ERROR_SUCCESS;
    };
    DWORD err = ERROR_SUCCESS;
    switch (Level) {
      case 0:
        switch (Command) {
          case PRINTER_CONTROL_PAUSE: p.status |= PRINTER_STATUS_PAUSED; break;
          case PRINTER_CONTROL_RESUME:
            p.status &= ~DWORD(PRINTER_STATUS_PAUSED);
            // Delivery waits until the commit below, so jobs aren't started while the store still
            // shows the queue as paused.
            resumed = true;
            break;
          case PRINTER_CONTROL_PURGE: break;
          case PRINTER_CONTROL_SET_STATUS:
            if (!pPrinter) {
              err = ERROR_INVALID_PARAMETER;
              break;
            }
            // pPrinter is read as the address of a DWORD, copied with memcpy so it needn't be
            // aligned. It replaces the whole status, the paused bit included.
            std::memcpy(&p.status, pPrinter, sizeof(DWORD));
            break;
          default: err = ERROR_INVALID_PRINTER_COMMAND;
        }
        if (!err) ok = ok && update(p);
        break;
      case 2: {
        auto* in = reinterpret_cast<PRINTER_INFO_2W*>(pPrinter);
        // Port and driver are checked before the rename, so a bad one is refused before anything
        // has been written.
        if (in->pPortName && !PortsExist(in->pPortName)) {
          err = ERROR_UNKNOWN_PORT;
          break;
        }
        if (in->pDriverName && !DriverInstalled(in->pDriverName)) {
          err = ERROR_UNKNOWN_PRINTER_DRIVER;
          break;
        }
        if ((err = rename(in->pPrinterName))) break;
        // A null pointer leaves a text field as it is, while an empty string clears it.
        if (in->pShareName) p.share = in->pShareName;
        if (in->pPortName) p.port = in->pPortName;
        if (in->pDriverName) p.driver = in->pDriverName;
        if (in->pComment) p.comment = in->pComment;
        if (in->pLocation) p.location = in->pLocation;
        if (in->pSepFile) p.sepFile = in->pSepFile;
        if (in->pPrintProcessor) p.printProcessor = in->pPrintProcessor;
        if (in->pDatatype) p.datatype = in->pDatatype;
        if (in->pParameters) p.parameters = in->pParameters;
        // Numbers have no "not given" form and are taken as they come, 0 included. A caller that
        // wants to change one field should start from the record GetPrinterW returns.
        p.attributes = in->Attributes;
        p.priority = in->Priority;
        p.defaultPriority = in->DefaultPriority;
        p.startTime = in->StartTime;
        p.untilTime = in->UntilTime;
        ok = ok && update(p);
        if (in->pDevMode) {
          // The update has run by now, but an err skips the commit.
          if (!DevmodeBytes(in->pDevMode)) {
            err = ERROR_INVALID_PARAMETER;
            break;
          }
          // p.name is already the new name if this call renamed the queue.
          ok = ok && SaveDevmode(db, p.name, DevmodeCopy(in->pDevMode));
        }
        break;
      }
      case 4: {
        auto* in = reinterpret_cast<PRINTER_INFO_4W*>(pPrinter);
        // As at level 2, the rename comes first; here the attributes are the other thing that
        // changes.
        if ((err = rename(in->pPrinterName))) break;
        p.attributes = in->Attributes;
        ok = ok && update(p);
        break;
      }
      case 5: {
        auto* in = reinterpret_cast<PRINTER_INFO_5W*>(pPrinter);
        if (in->pPortName && !PortsExist(in->pPortName)) {
          err = ERROR_UNKNOWN_PORT;
          break;
        }
        if ((err = rename(in->pPrinterName))) break;
        if (in->pPortName) p.port = in->pPortName;
        p.attributes = in->Attributes;
        p.dnsTimeout = in->DeviceNotSelectedTimeout;
        p.txRetry = in->TransmissionRetryTimeout;
        ok = ok && update(p);
        break;
      }
      case 7: {
        auto* in = reinterpret_cast<PRINTER_INFO_7W*>(pPrinter);
        // Publishing and republishing both set the bit, and unpublishing clears it. DSPRINT_UPDATE
        // alone is accepted and leaves the attributes as they were; any action without one of
        // these flags is refused.
        if (in->dwAction & (DSPRINT_PUBLISH | DSPRINT_REPUBLISH))
          p.attributes |= PRINTER_ATTRIBUTE_PUBLISHED;
        else if (in->dwAction & DSPRINT_UNPUBLISH)
          p.attributes &= ~DWORD(PRINTER_ATTRIBUTE_PUBLISHED);
        else if (!(in->dwAction & DSPRINT_UPDATE)) {
          err = ERROR_INVALID_PARAMETER;
          break;
        }
        ok = ok && update(p);
        break;
      }
      case 8: {
        auto* in = reinterpret_cast<PRINTER_INFO_8W*>(pPrinter);
        // A null device mode is refused here, since this level has no removal; at level 9 it
        // removes the user's own.
        if (!DevmodeBytes(in->pDevMode)) {
          err = ERROR_INVALID_PARAMETER;
          break;
        }
        ok = ok && SaveDevmode(db, p.name, DevmodeCopy(in->pDevMode));
        break;
      }
      case 9: {
        auto* in = reinterpret_cast<PRINTER_INFO_9W*>(pPrinter);
        // Null removes the personal device mode, after which level 2 shows this user the queue's
        // again. Having none to remove is no error.
        if (!in->pDevMode) {
          Stmt s(db, "DELETE FROM spl_user_devmodes WHERE printer=? AND sid=?");
          s.Bind(1, p.name).Bind(2, platform::CurrentUser().sid);
          ok = ok && s.Run();
          break;
        }
        if (!DevmodeBytes(in->pDevMode)) {
          err = ERROR_INVALID_PARAMETER;
          break;
        }
        auto dm = DevmodeCopy(in->pDevMode);
        // Replaces what the user had set before for this queue.
        Stmt s(db, "INSERT OR REPLACE INTO spl_user_devmodes VALUES(?,?,?)");
        s.Bind(1, p.name).Bind(2, platform::CurrentUser().sid).BindBlob(3, dm.data(), dm.size());
        ok = ok && s.Run();
        break;
      }
      default: err = ERROR_INVALID_LEVEL;
    }
    // Tested before ok, so a specific reason goes to the caller ahead of the general write error.
    if (err) {
      SetLastError(err);
      return FALSE;
    }
    if (!ok || !tx.Commit()) {
      SetLastError(ERROR_CANTWRITE);
      return FALSE;
    }
    // The processor's answer depends on the queue's attributes, which these levels overwrite, and
    // level 2 can change the processor too. The call reads the queue from the store, so it comes
    // after the commit.
    if (Level == 2 || Level == 4 || Level == 5) StoreProcessorCaps(p.name);
    if (resumed) DeliverWaitingJobs(p.name);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

WINBASEAPI BOOL WINAPI EnumPrintersW(DWORD Flags, LPCWSTR Name, DWORD Level, LPBYTE pPrinterEnum, DWORD cbBuf,
                                     LPDWORD pcbNeeded, LPDWORD pcReturned) {
  try {
    if (!pcReturned || !pcbNeeded) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    *pcReturned = 0;
    size_t fixed = LevelSize(Level);
    // Narrower than LevelSize, which also knows levels 7, 8 and 9; those can be asked of a single
    // queue through GetPrinterW.
    if (Level != 1 && Level != 2 && Level != 4 && Level != 5) {
      SetLastError(ERROR_INVALID_LEVEL);
      return FALSE;
    }
    if (!Db()) {
      SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
      return FALSE;
    }
    std::u16string name = Str(Name);
    std::vector<PrinterRecord> list;
    for (auto& p : LoadPrinters()) {
      // A server name in the record is what tells a connection from a local queue.
      bool connection = !p.server.empty();
      bool take = false;
      if ((Flags & PRINTER_ENUM_LOCAL) && !connection) take = true;
      if ((Flags & PRINTER_ENUM_CONNECTIONS) && connection) take = true;
      // Narrows the choice made by the two lines above and adds nothing itself: LOCAL with SHARED
      // gives the shared local queues, and SHARED without LOCAL or CONNECTIONS selects none here.
      if ((Flags & PRINTER_ENUM_SHARED) && !(p.attributes & PRINTER_ATTRIBUTE_SHARED)) take = false;
      if (Flags & PRINTER_ENUM_NAME) {
        // No name, or this machine's, adds the local queues to those already chosen. Another
        // server's name replaces the choice with the connections to that server.
        if (name.empty() || IsLocalServer(name))
          take = take || !connection;
        else
          take = connection && platform::EqualsNoCase(p.server, name);
      }
      if (take) list.push_back(p);
    }
    // The fixed part is one record for each queue chosen; the texts come on top of it.
    BOOL ok = PackBuffer(pPrinterEnum, cbBuf, pcbNeeded, fixed * list.size(), [&](Packer& pk) {
      for (auto& p : list) PackPrinter(pk, Level, p);
    });
    // The count stays 0 when the buffer is too small, so the caller doesn't read records that
    // weren't written.
    if (ok) *pcReturned = static_cast<DWORD>(list.size());
    return ok;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

WINBASEAPI BOOL WINAPI GetDefaultPrinterW(LPWSTR pszBuffer, LPDWORD pcchBuffer) {
  try {
    if (!pcchBuffer) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    Stmt s(Db(), "SELECT value FROM spl_settings WHERE key=?");
    s.Bind(1, DefaultKey());
    std::u16string v;
    if (s.Step()) v = s.Text(0);
    // The setting is a plain name and DeletePrinter doesn't clear it, so it may refer to a queue
    // that has gone. That counts as having no default.
    if (v.empty() || !LoadPrinter(v)) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return FALSE;
    }
    // Counted in characters with the terminator, not in bytes: "Office" needs 7.
    DWORD need = static_cast<DWORD>(v.size() + 1);
    if (!pszBuffer || *pcchBuffer < need) {
      *pcchBuffer = need;
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return FALSE;
    }
    std::copy_n(v.c_str(), need, pszBuffer);
    *pcchBuffer = need;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

WINBASEAPI BOOL WINAPI SetDefaultPrinterW(LPCWSTR pszPrinter) {
  try {
    sqlite3* db = Db();
    std::u16string n = Str(pszPrinter);
    // Null or an empty name picks the first queue in the order LoadPrinters returns; with no
    // queues at all the call fails.
    if (n.empty()) {
      auto all = LoadPrinters();
      if (all.empty()) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return FALSE;
      }
      n = all.front().name;
    }
    auto p = LoadPrinter(n);
    if (!p) {
      SetLastError(ERROR_INVALID_PRINTER_NAME);
      return FALSE;
    }
    Stmt s(db, "INSERT OR REPLACE INTO spl_settings VALUES(?,?)");
    // Stores the name from the queue's record, so the caller's spelling doesn't matter.
    s.Bind(1, DefaultKey()).Bind(2, p->name);
    if (!s.Run()) {
      SetLastError(ERROR_CANTWRITE);
      return FALSE;
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

WINBASEAPI BOOL WINAPI ResetPrinterW(HANDLE hPrinter, LPPRINTER_DEFAULTSW pDefault) {
  try {
    auto h = QueueHandle(hPrinter, 0);
    if (!h) return FALSE;
    // Job handles also lead to a queue, but their defaults can't be reset.
    if (h->kind != HandleKind::Printer) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    // Whatever the caller leaves null keeps the value the handle had. The change affects this
    // handle and not the queue.
    if (pDefault && pDefault->pDatatype) h->datatype = pDefault->pDatatype;
    if (pDefault && pDefault->pDevMode) h->devmode = DevmodeCopy(pDefault->pDevMode);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}
