#include "jobinfo/job_info.h"

#include <atomic>
#include <cstring>

#include "bidi/printer_handle_utils.h"
#include "foundation/multi_type_string.h"
#include "hub/hub_utilities.h"
#include "hub/module_state.h"
#include "hub/monitor_pipe_client.h"
#include "hub/printing_extension.h"
#include "hub/volatile_store.h"
#include "platform/handles.h"
#include "platform/spooler_admin.h"
#include "win32/memory.h"
#include "win32/registry.h"
#include "win32/strings.h"
#include "win32/system.h"

namespace hub::jobinfo {
namespace {

void Put(std::vector<BYTE>& b, size_t at, DWORD v) {
  for (int i = 0; i < 4; ++i) b[at + i] = BYTE(v >> (8 * i));
}
DWORD Get(const BYTE* b, size_t at) {
  return DWORD(b[at]) | DWORD(b[at + 1]) << 8 | DWORD(b[at + 2]) << 16 | DWORD(b[at + 3]) << 24;
}
// Writes the text and its terminator at `at`; the position after it.
size_t PutText(std::vector<BYTE>& b, size_t at, const std::u16string& s) {
  for (char16_t c : s) {
    b[at++] = BYTE(c);
    b[at++] = BYTE(c >> 8);
  }
  b[at++] = 0;
  b[at++] = 0;
  return at;
}

// A terminated text at `at` inside [0, size): false when it runs past the end.
bool TextAt(const BYTE* b, size_t size, size_t at, std::u16string& out) {
  out.clear();
  if (at >= size) return false;
  for (size_t i = at; i + 2 <= size; i += 2) {
    char16_t c = char16_t(b[i] | (b[i + 1] << 8));
    if (!c) return true;
    out.push_back(c);
  }
  return false;
}
// The text an offset names (0: empty); false when it is not inside.
bool OptionalText(const BYTE* b, size_t size, size_t base, DWORD offset, std::u16string& out) {
  out.clear();
  if (!offset) return true;
  if (base + offset < base) return false;
  return TextAt(b, size, base + size_t(offset), out);
}

DWORD Id(const void* handle) { return handle ? platform::HandleId(const_cast<void*>(handle)) : 0; }

DWORD DuplexFlag(const DEVMODEW* devmode) { return devmode && devmode->dmDuplex != DMDUP_SIMPLEX ? 1 : 0; }

// The job's devmode values (level 2); false when the job cannot be read.
bool ReadJobDevmode(HANDLE printer, DWORD jobId, DWORD* copies, DWORD* duplex) {
  DWORD needed = 0;
  GetJobW(printer, jobId, 2, nullptr, 0, &needed);
  if (!needed) return false;
  std::vector<BYTE> buffer(needed);
  if (!GetJobW(printer, jobId, 2, buffer.data(), needed, &needed)) return false;
  const auto* info = reinterpret_cast<const JOB_INFO_2W*>(buffer.data());
  if (!info->pDevMode) return false;
  if (copies) *copies = DWORD(info->pDevMode->dmCopies);
  if (duplex) *duplex = DuplexFlag(info->pDevMode);
  return true;
}

std::u16string Wide(const char* ansi) {
  std::u16string out;
  if (ansi) MultiByteToWideString(ansi, out, CP_ACP);
  return out;
}

// A copy of the bytes in a GlobalAlloc (GPTR) block; null when it cannot
// be made.
void* ToGlobal(const std::vector<BYTE>& bytes) {
  void* block = GlobalAlloc(GPTR, bytes.size());
  if (block) std::memcpy(block, bytes.data(), bytes.size());
  return block;
}

bool PolicyString(ManagedPolicy* policy, HANDLE printer, const std::u16string& name, const char16_t* key,
                  std::u16string& value) {
  value.clear();
  return policy && policy->GetPolicyString(printer, name, key, value) && !value.empty();
}

// The user id of the settings, else the process's account name, else "unknown".
std::u16string UserId(ManagedPolicy* policy, HANDLE printer, const std::u16string& name) {
  std::u16string id;
  if (PolicyString(policy, printer, name, u"Userid", id)) return id;
  char16_t buffer[128] = {};
  DWORD count = 128;
  if (GetUserNameW(buffer, &count) && buffer[0]) return std::u16string(buffer).substr(0, 127);
  return u"unknown";
}

}  // namespace

DWORD AttributeBytes(DWORD level) {
  switch (level) {
    case 1: return 28;
    case 2: return 32;
    case 3: return 36;
    default: return 0;
  }
}

std::vector<BYTE> EncodeJobInfoRequest(const JobInfoRequest& r) {
  size_t size = kRequestFixedSize;
  if (r.kind == kJobStarted) size += 2 * (r.queueName.size() + 1) + 2 * (r.destination.size() + 1);
  std::vector<BYTE> b(size);
  Put(b, 0, DWORD(size));
  Put(b, 4, r.kind);
  Put(b, 8, r.jobId);
  Put(b, 12, r.processId);
  Put(b, 16, r.duplex);
  Put(b, 20, r.delivery);
  Put(b, 24, r.accounting);
  Put(b, 28, r.printer);
  Put(b, 32, r.dc);
  Put(b, 36, r.level);
  const size_t n = std::min<size_t>(r.attributes.size(), 36);
  std::copy(r.attributes.begin(), r.attributes.begin() + n, b.begin() + 40);
  if (r.kind == kJobStarted) {
    // The texts follow the 88-byte fixed part, as the offsets say.
    Put(b, 76, kRequestFixedSize);
    size_t at = PutText(b, kRequestFixedSize, r.queueName);
    Put(b, 80, DWORD(at));
    PutText(b, at, r.destination);
  }
  return b;
}

std::vector<BYTE> EncodeJobInfoInput(const BYTE* request) {
  const DWORD size = Get(request, 0);
  std::vector<BYTE> b(size_t(size) + 96);
  Put(b, 0, size + 96);
  Put(b, 4, 7);
  std::memcpy(b.data() + 8, request, size);
  return b;
}

std::vector<BYTE> EncodeCalvaneEvent(DWORD kind, DWORD jobId, DWORD duplex, DWORD copies,
                                     const std::u16string& destination) {
  const bool started = kind == kCalvaneStarted;
  const size_t size = started ? 98 + 2 * destination.size() : kCalvaneHeaderSize;
  std::vector<BYTE> b(size);
  Put(b, 0, DWORD(size));
  Put(b, 4, 6);
  Put(b, 8, kind);
  Put(b, 12, jobId);
  if (started) {
    Put(b, 16, duplex);
    Put(b, 20, 1);
    Put(b, 24, copies);
    Put(b, 36, kCalvaneHeaderSize);
    PutText(b, kCalvaneHeaderSize, destination);
  }
  return b;
}

std::optional<std::vector<BYTE>> BuildAccountingRecord(const BYTE* reply, size_t size,
                                                       const AccountingStrings& s) {
  if (!reply || size < 52) return std::nullopt;
  const DWORD job = Get(reply, 44);
  if (!job || job > size || size - job < kJobInfo1Size) return std::nullopt;
  const BYTE* ji = reply + job;
  std::u16string printerName, document, serverName;
  if (!OptionalText(reply, size, job, Get(ji, 4), printerName) ||
      !OptionalText(reply, size, job, Get(ji, 16), document) || !OptionalText(reply, size, 0, Get(reply, 48), serverName))
    return std::nullopt;
  // The other four texts of the job record are not used, but a record
  // whose offsets leave the reply is not trusted at all.
  for (size_t field : {8, 12, 20, 24}) {
    std::u16string unused;
    if (!OptionalText(reply, size, job, Get(ji, field), unused)) return std::nullopt;
  }
  if (serverName.empty()) serverName = printerName;
  const DWORD totalPages = Get(ji, 40), pagesPrinted = Get(ji, 44);
  const std::u16string* texts[] = {&document, &serverName, &s.userId, &s.url, &s.module, &s.entryPoint};
  size_t total = kAccountingHeaderSize + 4;
  for (auto* t : texts)
    if (!t->empty()) total += 2 * (t->size() + 1);
  std::vector<BYTE> b(total);
  Put(b, 0, kAccountingMarker);
  Put(b, 4, kRecordVersion);
  Put(b, 8, Get(ji, 0));
  Put(b, 12, Get(reply, 40));
  Put(b, 16, Get(reply, 4));
  Put(b, 20, Get(reply, 24));
  Put(b, 24, pagesPrinted ? pagesPrinted : totalPages);
  Put(b, 28, 0xFFFFFFFF);
  size_t at = kAccountingHeaderSize;
  for (size_t i = 0; i < 6; ++i) {
    if (texts[i]->empty()) continue;
    Put(b, 32 + 4 * i, DWORD(at));
    at = PutText(b, at, *texts[i]);
  }
  return b;
}

std::optional<std::vector<BYTE>> BuildCalvaneRecord(const BYTE* reply, size_t size, const CalvaneStrings& s) {
  if (!reply || size < 44) return std::nullopt;
  std::u16string replyTexts[4];
  for (size_t i = 0; i < 4; ++i)
    if (!OptionalText(reply, size, 0, Get(reply, 24 + 4 * i), replyTexts[i])) return std::nullopt;
  // The texts are written in this order ...
  const std::u16string* order[] = {&replyTexts[0],     &replyTexts[1],     &replyTexts[2],       &replyTexts[3],
                                   &s.userId,          &s.accountingModule, &s.accountingEntry,  &s.accountingUrl,
                                   &s.deliveryModule,  &s.deliveryEntry,    &s.deliveryUrl,      &s.completionUrl,
                                   &s.intentUrl,       &s.completionModule, &s.completionEntry,  &s.completionProgram};
  // ... and their offsets stand in this one.
  const std::u16string* slots[] = {&replyTexts[0],   &replyTexts[1],     &replyTexts[2],      &replyTexts[3],
                                   &s.intentUrl,     &s.userId,          &s.accountingUrl,    &s.accountingModule,
                                   &s.accountingEntry, &s.deliveryUrl,   &s.deliveryModule,   &s.deliveryEntry,
                                   &s.completionUrl, &s.completionModule, &s.completionEntry, &s.completionProgram};
  size_t total = 100;
  for (auto* t : order) total += 2 * (t->size() + 1);
  std::vector<BYTE> b(total);
  Put(b, 0, kCalvaneMarker);
  Put(b, 4, kRecordVersion);
  for (size_t i = 0; i < 5; ++i) Put(b, 8 + 4 * i, Get(reply, 4 + 4 * i));
  size_t at = kCalvaneHeaderSize;
  for (auto* t : order) {
    if (t->empty()) continue;
    for (size_t slot = 0; slot < 16; ++slot)
      if (slots[slot] == t) Put(b, 28 + 4 * slot, DWORD(at));
    at = PutText(b, at, *t);
  }
  return b;
}

std::vector<std::pair<std::string, std::u16string>> DescribeRecord(const BYTE* b, size_t size) {
  std::vector<std::pair<std::string, std::u16string>> out;
  if (!b || size < 4) return out;
  const DWORD marker = Get(b, 0);
  const bool accounting = marker == kAccountingMarker;
  if ((!accounting && marker != kCalvaneMarker) || size < (accounting ? 60u : 96u)) return out;
  auto number = [&](const char* name, size_t at) {
    std::string n = std::to_string(Get(b, at));
    out.push_back({name, std::u16string(n.begin(), n.end())});
  };
  auto text = [&](const char* name, size_t at) {
    std::u16string value;
    if (!OptionalText(b, size, 0, Get(b, at), value)) value = u"(outside)";
    out.push_back({name, value});
  };
  out.push_back({"kind", accounting ? u"accounting" : u"job delivery"});
  for (auto [name, at] : {std::pair{"job", 8}, {"duplex", 12}, {"pages per sheet", 16}, {"copies", 20}, {"pages", 24}})
    number(name, at);
  if (accounting) {
    std::string n = std::to_string(int32_t(Get(b, 28)));
    out.push_back({"file size", std::u16string(n.begin(), n.end())});
    const char* names[] = {"document", "printer on server", "user id", "accounting URL", "accounting module",
                           "accounting entry point"};
    for (size_t i = 0; i < 6; ++i) text(names[i], 32 + 4 * i);
  } else {
    const char* names[] = {"document",         "printer on server",      "job file",           "intent ticket file",
                           "intent URL",       "user id",                "accounting URL",     "accounting module",
                           "accounting entry point", "delivery URL",     "delivery module",    "delivery entry point",
                           "completion URL",   "completion module",      "completion entry point", "completion program"};
    for (size_t i = 0; i < 16; ++i) text(names[i], 28 + 4 * i);
  }
  return out;
}

// ---- exchanges ----

namespace {
std::atomic<ExchangeObserver> gObserver{nullptr};

DWORD Exchange(const char16_t* command, const BYTE* input, DWORD inputSize, BYTE* output, DWORD* size) {
  if (ExchangeObserver observe = gObserver.load()) observe(command, input, inputSize);
  MonitorPipeClient client;
  if (!client.OpenXcvMonitor(platform::kPackageMonitorName)) return ERROR_INVALID_PARAMETER;
  DWORD needed = 0;
  const DWORD outSize = output && size ? *size : 0;
  DWORD status;
  if (client.XcvData(command, const_cast<BYTE*>(input), inputSize, outSize ? output : nullptr, outSize, &needed)) {
    status = client.lastStatus();
    if (size) *size = needed;
  } else {
    status = GetLastError() ? GetLastError() : DWORD(ERROR_GEN_FAILURE);
  }
  client.Close();
  return status;
}
}  // namespace

void SetExchangeObserver(ExchangeObserver observer) { gObserver.store(observer); }

DWORD SendJobInfoRequest(const BYTE* request, BYTE* output, DWORD* size) {
  if (!request) return ERROR_INVALID_PARAMETER;
  const std::vector<BYTE> bytes = EncodeJobInfoInput(request);
  // The input goes in a block of its own, as the monitor's callers hand it.
  void* input = ToGlobal(bytes);
  if (!input) return ERROR_NOT_ENOUGH_MEMORY;
  DWORD status = Exchange(kJobInfoCommand, static_cast<BYTE*>(input), DWORD(bytes.size()), output, size);
  GlobalFree(input);
  return status;
}

DWORD SendCalvaneEvent(const std::vector<BYTE>& request, BYTE* output, DWORD* size) {
  return Exchange(kCalvaneCommand, request.data(), DWORD(request.size()), output, size);
}

namespace {
DWORD Send(const JobInfoRequest& r) {
  const std::vector<BYTE> bytes = EncodeJobInfoRequest(r);
  DWORD size = 0;
  return SendJobInfoRequest(bytes.data(), nullptr, &size);
}
}  // namespace

void SendJobStartRequest(HANDLE, DWORD jobId, bool delivery, bool, const std::u16string& queueName,
                         const std::u16string& destination) {
  JobInfoRequest r;
  r.kind = kJobStarted;
  r.jobId = jobId;
  r.processId = GetCurrentProcessId();
  r.delivery = delivery ? 1 : 0;
  r.accounting = delivery ? 0 : 1;
  r.queueName = queueName;
  r.destination = destination;
  Send(r);
}

bool SendAssociateJobRequest(HDC dc, HANDLE printer) {
  JobInfoRequest r;
  r.kind = kAssociateJob;
  r.printer = Id(printer);
  r.dc = Id(dc);
  if (!Module().inSpooler) {
    if (!GetVolatileValue(kQuesAssociateJobInfo)) return false;
    const DWORD jobId = TakeVolatileValue(kQuesAssociateJobInfo);
    SetVolatileValue(kQuesEndDocProcessJobInfo, jobId);
    ReadJobDevmode(printer, jobId, nullptr, &r.duplex);
  }
  return Send(r) == ERROR_SUCCESS;
}

void SendEndOfDocumentRequest(HANDLE printer, HDC dc) {
  JobInfoRequest r;
  r.kind = kEndOfDocument;
  r.printer = Id(printer);
  r.dc = Id(dc);
  Send(r);
}

void SendJobAttributes(HANDLE, const DEVMODEW* devmode, DWORD level, const BYTE* attributes) {
  if (!attributes) return;
  JobInfoRequest r;
  r.kind = kJobAttributes;
  r.level = level;
  r.attributes.assign(attributes, attributes + AttributeBytes(level));
  r.duplex = DuplexFlag(devmode);
  Send(r);
}

bool AnnounceCalvaneJob(HANDLE printer, DWORD jobId) {
  const std::u16string name = QueueNameOf(printer);
  ExtensionRef ext(name.c_str());
  std::u16string destination = ext ? ext->currentAddress() : std::u16string();
  DWORD staticMode = 0, type = 0, needed = 0;
  if (printer &&
      GetPrinterDataW(printer, u"StaticMode", &type, reinterpret_cast<LPBYTE>(&staticMode), sizeof staticMode,
                      &needed) == ERROR_SUCCESS &&
      staticMode == 1) {
    needed = 0;
    GetPrinterDataW(printer, u"mplDestinationName", &type, nullptr, 0, &needed);
    if (needed >= 2) {
      std::vector<char16_t> text(needed / 2 + 1);
      if (GetPrinterDataW(printer, u"mplDestinationName", &type, reinterpret_cast<LPBYTE>(text.data()), needed,
                          &needed) == ERROR_SUCCESS &&
          text[0])
        destination = text.data();
    }
  }
  DWORD copies = 1, duplex = 0;
  if (!ReadJobDevmode(printer, jobId, &copies, &duplex)) copies = 1;
  DWORD size = 0;
  return SendCalvaneEvent(EncodeCalvaneEvent(kCalvaneStarted, jobId, duplex, copies, destination), nullptr,
                          &size) == ERROR_SUCCESS;
}

bool SendCalvaneJobFinished(DWORD jobId) {
  DWORD size = 0;
  return SendCalvaneEvent(EncodeCalvaneEvent(kCalvaneFinished, jobId), nullptr, &size) == ERROR_SUCCESS;
}

// ---- the records ----

BOOL GetJobAccountingInfo(DWORD jobId, const char* queueName, void** out) {
  if (!out || *out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  JobInfoRequest r;
  r.kind = kAccountingWanted;
  r.jobId = jobId;
  const std::vector<BYTE> request = EncodeJobInfoRequest(r);
  DWORD needed = 0;
  if (SendJobInfoRequest(request.data(), nullptr, &needed) != ERROR_INSUFFICIENT_BUFFER || !needed) return FALSE;
  std::vector<BYTE> reply(needed);
  DWORD size = needed;
  if (SendJobInfoRequest(request.data(), reply.data(), &size) != ERROR_SUCCESS) return FALSE;
  // Only what the monitor says it wrote, and never past the buffer.
  const size_t replySize = std::min<size_t>(size ? size : needed, reply.size());

  // The job's queue as the spooler names it (checked inside the reply).
  std::u16string printerName;
  const DWORD job = replySize >= 52 ? Get(reply.data(), 44) : 0;
  if (!job || job > replySize || replySize - job < kJobInfo1Size) return FALSE;
  if (!OptionalText(reply.data(), replySize, job, Get(reply.data(), job + 4), printerName)) return FALSE;
  SetEnvironmentVariableW(u"LocalPrinterName", printerName.c_str());

  ExtensionRef ext(printerName.c_str());
  HANDLE printer = nullptr;
  if (queueName) OpenPrinterA(queueName, &printer, nullptr);
  const std::u16string queue = Wide(queueName);
  ManagedPolicy* policy = ext ? ext->GetPolicy() : nullptr;
  AccountingStrings s;
  if (!PolicyString(policy, printer, queue, u"JobAccountingURL", s.url))
    PolicyString(policy, printer, queue, u"JobAccountingModule", s.module);
  BOOL result = FALSE;
  if (!s.url.empty() || !s.module.empty()) {
    PolicyString(policy, printer, queue, u"JobAccountingAPIName", s.entryPoint);
    s.userId = UserId(policy, printer, queue);
    if (auto record = BuildAccountingRecord(reply.data(), replySize, s)) {
      if (void* block = ToGlobal(*record)) {
        *out = block;
        result = TRUE;
      }
    }
  }
  if (printer) ClosePrinter(printer);
  return result;
}

BOOL FinishedJobAccounting(DWORD jobId) {
  JobInfoRequest r;
  r.kind = kAccountingFinished;
  r.jobId = jobId;
  return Send(r) == ERROR_SUCCESS;
}

BOOL GetCalvaneJobInfo(DWORD jobId, const char* queueName, void** out) {
  if (!out || *out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::u16string name = Wide(queueName);
  ExtensionRef ext(name.c_str());
  if (!ext) return FALSE;
  return BuildCalvaneJobRecord(*ext.get(), jobId, queueName, out);
}

BOOL BuildCalvaneJobRecord(QuessaPrintingExtension& ext, DWORD jobId, const char* queueName, void** out) {
  // The settings of the queue as the extension's policy gives them.
  const std::u16string name = Wide(queueName);
  ManagedPolicy* policy = ext.GetPolicy();
  CalvaneStrings s;
  struct Row {
    const char16_t* key;
    std::u16string* value;
  } rows[] = {{u"mplJobIntentDeliveryURL", &s.intentUrl}, {u"JobAccountingURL", &s.accountingUrl},
              {u"JobAccountingModule", &s.accountingModule}, {u"JobAccountingAPIName", &s.accountingEntry},
              {u"JobDeliveryURL", &s.deliveryUrl},         {u"JobDeliveryModule", &s.deliveryModule},
              {u"JobDeliveryAPIName", &s.deliveryEntry},   {u"JobCompleteURL", &s.completionUrl},
              {u"JobCompleteModule", &s.completionModule}, {u"JobCompleteAPI", &s.completionEntry},
              {u"JobCompleteExe", &s.completionProgram},   {u"Userid", &s.userId}};
  HANDLE printer = nullptr;
  if (queueName) OpenPrinterA(queueName, &printer, nullptr);
  for (auto& row : rows) PolicyString(policy, printer, name, row.key, *row.value);
  if (printer) ClosePrinter(printer);

  const std::vector<BYTE> request = EncodeCalvaneEvent(kCalvaneRecordWanted, jobId);
  DWORD needed = 0;
  if (SendCalvaneEvent(request, nullptr, &needed) != ERROR_INSUFFICIENT_BUFFER || needed < 48) return FALSE;
  std::vector<BYTE> reply(needed);
  Put(reply, 0, 2);
  Put(reply, 4, jobId);
  Put(reply, 40, needed - 48);
  DWORD size = needed;
  if (SendCalvaneEvent(request, reply.data(), &size) != ERROR_SUCCESS) return FALSE;
  auto record = BuildCalvaneRecord(reply.data(), reply.size(), s);
  if (!record) return FALSE;
  void* block = ToGlobal(*record);
  if (!block) return FALSE;
  *out = block;
  return TRUE;
}

BOOL FinishedCalvaneJob(DWORD jobId, const char16_t* queueName) {
  ExtensionRef ext(queueName);
  return SendCalvaneJobFinished(jobId) ? TRUE : FALSE;
}

}  // namespace hub::jobinfo
