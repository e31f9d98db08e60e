// A print processor that records how the spooler calls it: every call is a
// line in the file named by TOVRECPROC_LOG, with the calling thread. It
// copies RAW jobs to the port between "[begin N]" and "[end N]" markers.
// Parameters steer it: "HOLD;" waits until the job is cancelled (at
// most two minutes, a bound for a test that never cancels it), "SLOW;" takes 50 ms between the markers, "FAIL;" fails the job.
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <atomic>
#include <vector>

#include "win32/windows.h"

// A print processor that leaves a trace of each spooler call and turns a job into marked output on
// the port. OpenPrintProcessor allocates a Job and hands its pointer out as the handle, the print
// and control calls cast it back, and ClosePrintProcessor deletes it. Printing blocks its thread
// while control calls may arrive on another, so the two share the Job's status under its mutex and
// condition variable. The job's parameters pick one path through PrintDocumentOnPrintProcessor:
// fail, ask the user, hold, or copy. The asking path goes through Ask, which sends a Request over
// a notification channel and waits on Replies for the answer.
#define RECPROC_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::mutex gLogMutex;

std::string Narrow(const char16_t* s) {
  if (!s) return "-";
  std::string out;
  for (; *s; ++s) out += *s < 0x80 ? char(*s) : '?';
  return out;
}

// The file is opened and closed for each line, so a line is already in the file when the next step
// runs or blocks. The mutex keeps lines from the printing and controlling threads whole.
void Log(const std::string& line) {
  const char* path = std::getenv("TOVRECPROC_LOG");
  if (!path) return;
  std::lock_guard<std::mutex> lock(gLogMutex);
  if (FILE* f = std::fopen(path, "a")) {
    std::fputs((line + "\n").c_str(), f);
    std::fclose(f);
  }
}

std::string Tid() { return std::to_string(GetCurrentThreadId()); }

// Its mutex guards status; the strings and id are set in OpenPrintProcessor before the handle is
// handed out and are read without the lock afterwards.
struct Job {
  std::u16string printer, params;
  DWORD id = 0;
  std::mutex m;
  std::condition_variable cv;
  DWORD status = 0;  // 1 cancelled, 8 paused
};

// EnumPrintProcessorDatatypesW has the count 2 written out in its size, its loop and its result,
// so a new type here needs those changed too.
constexpr const char16_t* kTypes[] = {u"RAW", u"TOV RECORD"};

// ---- An asynchronous UI request to the user's session ----
constexpr GUID kAsyncUiType = {0xF6853F92, 0xEB31, 0x4E23, {0xB6, 0xE7, 0xFD, 0x69, 0x05, 0x61, 0x53, 0xF0}};

// Owns a copy of the message bytes and lends out pointers into it. The count starts at 1 for the
// creator, and the private destructor forces heap use with Release as the way to end it.
class Request : public IPrintAsyncNotifyDataObject {
 public:
  explicit Request(std::vector<BYTE> bytes) : bytes_(std::move(bytes)) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override { return *out = nullptr, E_NOINTERFACE; }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The new count is kept in a local because refs_ no longer exists after the delete.
    ULONG r = --refs_;
    if (!r) delete this;
    return r;
  }
  HRESULT STDMETHODCALLTYPE AcquireData(BYTE** data, ULONG* size, PrintAsyncNotificationType** type) override {
    *data = bytes_.data();
    *size = ULONG(bytes_.size());
    *type = &type_;
    // Each acquire takes a reference, so the lent pointers stay valid until the matching
    // ReleaseData even if the creator has released the object by then.
    AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ReleaseData() override {
    Release();
    return S_OK;
  }

 private:
  virtual ~Request() = default;
  std::vector<BYTE> bytes_;
  GUID type_ = kAsyncUiType;
  std::atomic<ULONG> refs_{1};
};

// Carries the answer from the thread that delivers the notification to the thread blocked in Wait;
// m_ guards reply_.
class Replies : public IPrintAsyncNotifyCallback {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override { return *out = nullptr, E_NOINTERFACE; }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG r = --refs_;
    if (!r) delete this;
    return r;
  }
  HRESULT STDMETHODCALLTYPE OnEventNotify(IPrintAsyncNotifyChannel*, IPrintAsyncNotifyDataObject* d) override {
    BYTE* data = nullptr;
    ULONG size = 0;
    PrintAsyncNotificationType* type = nullptr;
    d->AcquireData(&data, &size, &type);
    // The size is in bytes: "IDOK" with its terminator arrives as 10 bytes, makes 5 units, and is
    // 4 long once the trailing zeros are dropped. The text is copied before ReleaseData, since the
    // pointer belongs to the data object.
    std::u16string text(reinterpret_cast<char16_t*>(data), size / 2);
    while (!text.empty() && !text.back()) text.pop_back();
    d->ReleaseData();
    std::lock_guard<std::mutex> lock(m_);
    reply_ = text;
    cv_.notify_all();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ChannelClosed(IPrintAsyncNotifyChannel*, IPrintAsyncNotifyDataObject*) override {
    return S_OK;
  }
  // The predicate also covers a reply that came before the wait began. An empty result means that
  // no non-empty reply arrived within ten seconds.
  std::u16string Wait() {
    std::unique_lock<std::mutex> lock(m_);
    cv_.wait_for(lock, std::chrono::seconds(10), [&] { return !reply_.empty(); });
    return reply_;
  }

 private:
  virtual ~Replies() = default;
  std::mutex m_;
  std::condition_variable cv_;
  std::u16string reply_;
  std::atomic<ULONG> refs_{1};
};

// Returns the narrowed reply, or "no channel" with the HRESULT as an unsigned decimal, so
// 0x80004005 reads 2147500037.
std::string Ask(const std::u16string& printer, const std::u16string& xml, const std::string& custom) {
  // The message is the UTF-16 XML with its terminating zero, followed directly by the custom
  // bytes; the extra 1 takes in that terminator, which separates the two.
  std::vector<BYTE> bytes(reinterpret_cast<const BYTE*>(xml.c_str()),
                          reinterpret_cast<const BYTE*>(xml.c_str() + xml.size() + 1));
  bytes.insert(bytes.end(), custom.begin(), custom.end());
  GUID type = kAsyncUiType;
  auto* replies = new Replies;
  IPrintAsyncNotifyChannel* channel = nullptr;
  HRESULT hr = CreatePrintAsyncNotifyChannel(printer.c_str(), &type, kPerUser, kBiDirectional, replies, &channel);
  std::string out = "no channel " + std::to_string(uint32_t(hr));
  if (SUCCEEDED(hr)) {
    auto* r = new Request(bytes);
    channel->SendNotification(r);
    r->Release();
    out = Narrow(replies->Wait().c_str());
    channel->CloseChannel(nullptr);
    channel->Release();
  }
  // Drops the creator's reference last, on both paths, because Wait still needs the object while
  // the channel is open.
  replies->Release();
  return out;
}

}  // namespace

// An entry point the session agent calls with the request's custom data.
RECPROC_EXPORT LPWSTR WINAPI RecprocAsyncEntry(PVOID data) {
  // Reads up to a zero byte, so the custom data must end in one. "custom bytes" comes back as "OK
  // custom bytes", in LocalAlloc memory that passes to the caller.
  std::u16string reply = u"OK ";
  for (const char* p = static_cast<const char*>(data); *p; ++p) reply.push_back(char16_t(*p));
  auto* out = static_cast<LPWSTR>(LocalAlloc(LPTR, (reply.size() + 1) * 2));
  std::memcpy(out, reply.c_str(), (reply.size() + 1) * 2);
  return out;
}

RECPROC_EXPORT BOOL WINAPI EnumPrintProcessorDatatypesW(LPWSTR, LPWSTR, DWORD, LPBYTE pDatatypes, DWORD cbBuf,
                                                         LPDWORD pcbNeeded, LPDWORD pcReturned) {
  if (!pcbNeeded || !pcReturned) return FALSE;
  *pcReturned = 0;
  // The buffer holds two structures and then their strings. The strings take (3 + 1) * 2 = 8 and
  // (10 + 1) * 2 = 22 bytes, so 30 on top of the structures. The size is reported before the
  // buffer is checked, which lets a first call without a buffer ask for it.
  DWORD need = 2 * sizeof(DATATYPES_INFO_1W);
  for (auto* t : kTypes) need += DWORD((std::char_traits<char16_t>::length(t) + 1) * 2);
  *pcbNeeded = need;
  if (!pDatatypes || cbBuf < need) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  auto* info = reinterpret_cast<DATATYPES_INFO_1W*>(pDatatypes);
  auto* text = reinterpret_cast<char16_t*>(pDatatypes + 2 * sizeof(DATATYPES_INFO_1W));
  for (int i = 0; i < 2; ++i) {
    size_t n = std::char_traits<char16_t>::length(kTypes[i]) + 1;
    std::memcpy(text, kTypes[i], n * 2);
    info[i].pName = text;
    text += n;
  }
  *pcReturned = 2;
  return TRUE;
}

RECPROC_EXPORT HANDLE WINAPI OpenPrintProcessor(LPWSTR pPrinterName, PPRINTPROCESSOROPENDATA d) {
  char16_t image[260] = {};
  // A null module names the process's executable, so the log shows which program hosts the
  // processor.
  GetModuleFileNameW(nullptr, image, 260);
  Log("open tid=" + Tid() + " printer=" + Narrow(pPrinterName) + " datatype=" + Narrow(d->pDatatype) +
      " params=" + Narrow(d->pParameters) + " doc=" + Narrow(d->pDocumentName) + " job=" +
      std::to_string(d->JobId) + " output=" + Narrow(d->pOutputFile) + " queue=" + Narrow(d->pPrinterName) +
      " devmode=" + (d->pDevMode ? Narrow(d->pDevMode->dmDeviceName) : std::string("-")) +
      " image=" + Narrow(image));
  auto* j = new Job;
  j->printer = pPrinterName;
  // A u16string can't be built from a null pointer, so missing parameters become an empty string
  // and no option matches.
  j->params = d->pParameters ? d->pParameters : u"";
  j->id = d->JobId;
  return j;
}

RECPROC_EXPORT BOOL WINAPI PrintDocumentOnPrintProcessor(HANDLE h, LPWSTR pDocumentName) {
  auto* j = static_cast<Job*>(h);
  Log("print tid=" + Tid() + " name=" + Narrow(pDocumentName));
  auto has = [&](const char16_t* p) { return j->params.find(p) != std::u16string::npos; };
  // The options are tested in a fixed order and the first match wins: "HOLD;FAIL;" fails at once.
  // ASKUI and HOLD return before the port is opened, so they print nothing.
  if (has(u"FAIL;")) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  if (has(u"ASKUI;")) {
    Log("reply " + Ask(j->printer,
                       u"<?xml version=\"1.0\" ?><asyncPrintUIRequest xmlns=\"urn:tov\"><v1><requestOpen><messageBoxUI>"
                       u"<title>Paper</title><body>Load &lt;A4&gt;</body><buttons><button><buttonID>IDOK</buttonID>"
                       u"</button><button><buttonID>IDCANCEL</buttonID></button></buttons></messageBoxUI>"
                       u"</requestOpen></v1></asyncPrintUIRequest>",
                       ""));
    Log("reply " + Ask(j->printer,
                       u"<?xml version=\"1.0\" ?><asyncPrintUIRequest xmlns=\"urn:tov\"><v1><requestOpen><customData "
                       u"dll=\"tovrecproc.dll\" entrypoint=\"RecprocAsyncEntry\" bidi=\"true\"/></requestOpen></v1>"
                       u"</asyncPrintUIRequest>",
                       std::string("custom bytes", 13)));
    return TRUE;
  }
  if (has(u"HOLD;")) {
    std::unique_lock<std::mutex> lock(j->m);
    // The wait gives up the lock while it sleeps, so ControlPrintProcessor can set the bit. On
    // timeout the log says cancel=0, and the call still returns TRUE.
    j->cv.wait_for(lock, std::chrono::seconds(120), [&] { return (j->status & 1) != 0; });
    Log("held until cancel=" + std::to_string(j->status & 1));
    return TRUE;
  }
  Log("begin " + std::to_string(j->id));
  HANDLE printer = nullptr, job = nullptr;
  if (!OpenPrinterW(j->printer.c_str(), &printer, nullptr)) return FALSE;
  DOC_INFO_1W di{const_cast<LPWSTR>(u"recorded"), nullptr, const_cast<LPWSTR>(u"RAW")};
  DWORD started = StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&di));
  Log("startdoc " + std::to_string(started));
  DWORD n = 0;
  std::string mark = "[begin " + std::to_string(j->id) + "]";
  WritePrinter(printer, mark.data(), DWORD(mark.size()), &n);
  if (has(u"SLOW;")) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // The document name is itself a printer name that opens the job's spooled data for reading. If
  // it can't be opened, the two markers are still written with nothing between them.
  if (OpenPrinterW(pDocumentName, &job, nullptr)) {
    char buf[4096];
    while (ReadPrinter(job, buf, sizeof buf, &n) && n) WritePrinter(printer, buf, n, &n);
    ClosePrinter(job);
  }
  mark = "[end " + std::to_string(j->id) + "]";
  WritePrinter(printer, mark.data(), DWORD(mark.size()), &n);
  EndDocPrinter(printer);
  ClosePrinter(printer);
  Log("end " + std::to_string(j->id));
  return TRUE;
}

RECPROC_EXPORT BOOL WINAPI ControlPrintProcessor(HANDLE h, DWORD command) {
  auto* j = static_cast<Job*>(h);
  Log("control " + std::to_string(command) + " tid=" + Tid());
  std::lock_guard<std::mutex> lock(j->m);
  // Pausing and resuming change bit 8 and wake the waiter, but a held job tests bit 1 and sleeps
  // on. Resuming after a cancel turns 9 into 1, so the cancel is kept.
  if (command == 1) j->status |= 8;
  if (command == 2) j->status &= ~8u;
  if (command == 3) j->status |= 1;
  j->cv.notify_all();
  return command >= 1 && command <= 3;
}

RECPROC_EXPORT BOOL WINAPI ClosePrintProcessor(HANDLE h) {
  Log("close tid=" + Tid());
  // The print call must have returned by now, since it uses the mutex and condition variable
  // inside this Job.
  delete static_cast<Job*>(h);
  return TRUE;
}

RECPROC_EXPORT DWORD WINAPI GetPrintProcessorCapabilities(LPWSTR pValueName, DWORD attributes, LPBYTE pData,
                                                           DWORD nSize, LPDWORD pcbNeeded) {
  if (!pValueName || !pData || !pcbNeeded) return ERROR_INVALID_PARAMETER;
  *pcbNeeded = 16;
  // The size is checked before the value name, so a short buffer gets ERROR_MORE_DATA for an
  // unknown name too. Errors are the return value here, not the thread's last error.
  if (nSize < 16) return ERROR_MORE_DATA;
  if (std::u16string(pValueName) != u"NT EMF 1.008") return ERROR_INVALID_DATATYPE;
  // Direct queues get 1-up and one copy, the others the full set.
  bool direct = attributes & PRINTER_ATTRIBUTE_DIRECT;
  DWORD caps[4] = {1, direct ? 1u : 0x812Bu, direct ? 0u : 3u, direct ? 1u : 0xFFFFFFFFu};
  std::memcpy(pData, caps, 16);
  return ERROR_SUCCESS;
}

// As a driver's configuration module: the job attributes the device asks for.
RECPROC_EXPORT BOOL WINAPI DrvQueryJobAttributes(HANDLE, PDEVMODEW pDevMode, DWORD dwLevel, LPBYTE lpAttributeInfo) {
  // No buffer size is passed, so the caller must provide room for a whole ATTRIBUTE_INFO_3. The
  // job's copies follow dmCopies, 3 giving 3, and fall back to 1 without a device mode; fields not
  // set below stay zero.
  if (dwLevel != 3 || !lpAttributeInfo) return FALSE;
  ATTRIBUTE_INFO_3 a{};
  a.dwJobNumberOfPagesPerSide = 2;
  a.dwDrvNumberOfPagesPerSide = 1;
  a.dwNupBorderFlags = BORDER_PRINT;
  a.dwJobPageOrderFlags = REVERSE_PRINT;
  a.dwJobNumberOfCopies = pDevMode ? DWORD(pDevMode->dmCopies) : 1;
  a.dwDrvNumberOfCopies = 1;
  std::memcpy(lpAttributeInfo, &a, sizeof a);
  return TRUE;
}
