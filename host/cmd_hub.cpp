// tovhost hub state|extension: what the hub keeps for the current user (the
// volatile values, decoded) and for a queue (its selection data), and the
// printing extension a queue gets in this process.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host_command.h"
#include "hub/printing_extension.h"
#include "hub/volatile_store.h"
#include "foundation/multi_type_string.h"
#include "jobinfo/job_info.h"
#include "win32/memory.h"
#include "platform/text.h"
#include "win32/registry.h"
#include "win32/spooler.h"

namespace tovhost {
namespace {

std::string U8(const std::u16string& s) { return platform::ToUtf8(s); }

// "<printer>-<base><pid>" or "<base><pid>" back into its parts.
bool Split(const std::u16string& name, std::u16string& printer, std::u16string& base, std::u16string& pid) {
  // A stem counts as a base name only if it equals one of the fixed names, because a printer name
  // may itself contain dashes.
  auto known = [](const std::u16string& s) {
    for (const char16_t* b : hub::kVolatileBaseNames)
      if (s == b) return true;
    return s == hub::kProcessStartBase;
  };
  for (size_t cut = name.size(); cut > 0; --cut) {
    std::u16string tail = name.substr(cut);
    bool hex = !tail.empty();
    for (char16_t c : tail) hex = hex && ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'));
    if (!hex) break;
    std::u16string stem = name.substr(0, cut);
    if (known(stem)) {
      printer.clear(), base = stem, pid = tail;
      return true;
    }
    for (size_t dash = stem.find(u'-'); dash != std::u16string::npos; dash = stem.find(u'-', dash + 1))
      if (known(stem.substr(dash + 1))) {
        printer = stem.substr(0, dash), base = stem.substr(dash + 1), pid = tail;
        return true;
      }
  }
  return false;
}

int State(const Args& a) {
  std::string queue;
  for (size_t i = 0; i < a.size(); ++i) {
    // A --queue without a value falls through to the usage text, as does an unknown word.
    if (a[i] == "--queue" && i + 1 < a.size()) {
      queue = a[++i];
    } else {
      std::fprintf(stderr, "usage: hub state [--queue QUEUE]\n");
      return 2;
    }
  }
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kVolatileStoreKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    for (DWORD i = 0;; ++i) {
      char16_t name[512];
      // Declared inside the loop because RegEnumValueW overwrites both sizes: length comes back as
      // the characters of the name, and size as the bytes of the data. Left over from a short
      // name, length would be too small for the next one.
      DWORD length = 512, type = 0, value = 0, size = sizeof value;
      LSTATUS rc = RegEnumValueW(key, i, name, &length, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size);
      if (rc == ERROR_NO_MORE_ITEMS) break;
      // A value that cannot be read this way, such as one larger than the four bytes of value, is
      // passed over. The index still moves on, so the values after it are listed.
      if (rc != ERROR_SUCCESS) continue;
      std::u16string n(name, length), printer, base, pid;
      if (Split(n, printer, base, pid))
        std::printf("volatile %s process 0x%s%s%s = %ld (0x%X)\n", U8(base).c_str(), U8(pid).c_str(),
                    printer.empty() ? "" : " printer ", U8(printer).c_str(), long(int32_t(value)), unsigned(value));
      else
        std::printf("volatile %s = %ld\n", U8(n).c_str(), long(int32_t(value)));
    }
    RegCloseKey(key);
  } else {
    std::printf("volatile store: empty\n");
  }
  // The queue part is optional, and it runs even when the store above was empty.
  if (queue.empty()) return 0;
  HANDLE printer = nullptr;
  std::u16string q = platform::FromUtf8(queue);
  if (!OpenPrinterW(q.c_str(), &printer, nullptr)) {
    std::fprintf(stderr, "tovhost hub state: no queue '%s'\n", queue.c_str());
    return 1;
  }
  // Each value is read as a DWORD. A value that is missing, or too long for four bytes, shows as
  // absent and does not end the list.
  for (const char16_t* value : {u"StaticMode", u"QuessaPrinter", u"QuesDynamicUI", u"QuesAutoCreated",
                                u"QuesNewInstall", u"QuesUpdateNow", u"QuesDeviceVerify", u"QuesIsColorDevice",
                                u"QuesCancelNTX", u"QuesPolicyApplied"}) {
    DWORD type = 0, data = 0, needed = 0;
    if (GetPrinterDataW(printer, value, &type, reinterpret_cast<LPBYTE>(&data), sizeof data, &needed) == ERROR_SUCCESS)
      std::printf("queue %s = %ld\n", U8(value).c_str(), long(int32_t(data)));
    else
      std::printf("queue %s: absent\n", U8(value).c_str());
  }
  ClosePrinter(printer);
  return 0;
}

int Extension(const Args& a) {
  if (a.size() != 1) {
    std::fprintf(stderr, "usage: hub extension QUEUE\n");
    return 2;
  }
  std::u16string q = platform::FromUtf8(a[0]);
  HANDLE printer = nullptr;
  // Opened just to tell a missing queue from an extension that could not be made. The handle is
  // closed again at once, as the extension is asked for by name.
  if (!OpenPrinterW(q.c_str(), &printer, nullptr)) {
    std::fprintf(stderr, "tovhost hub extension: no queue '%s'\n", a[0].c_str());
    return 1;
  }
  ClosePrinter(printer);
  hub::ExtensionRef ext(q.c_str());
  if (!ext) {
    std::fprintf(stderr, "tovhost hub extension: the queue's extension could not be made\n");
    return 1;
  }
  std::printf("printer: %s\n", U8(ext->GetPrinterName()).c_str());
  std::printf("profile: %s\n", U8(ext->currentProfile()).c_str());
  std::printf("address: %s\n", U8(ext->currentAddress()).c_str());
  // A missing resource loader gives language 0, printed as 0x0000.
  LANGID language = ext->resourceLoader() ? ext->resourceLoader()->language() : 0;
  std::printf("language: 0x%04X\n", unsigned(language));
  // Without selection settings both help lines are left out, and the command still succeeds.
  if (hub::SelectionSettings* s = ext->selectionSettings()) {
    std::printf("help: %s\n", U8(s->winHelpFile).c_str());
    std::printf("html help: %s\n", U8(s->htmlHelpFile).c_str());
  }
  return 0;
}

// The record tovhub hands the accounting launcher for a job, decoded (and
// its bytes with --hex).
int JobRecord(const Args& a) {
  bool hex = false;
  Args rest;
  for (auto& s : a) {
    // Taken out wherever it stands, so the three other arguments keep fixed positions in rest.
    if (s == "--hex") hex = true;
    else rest.push_back(s);
  }
  char* end = nullptr;
  // strtoul leaves end at the first character it did not use: "12x" stops at x and is refused
  // below, and "abc" gives 0, which is refused as a job number.
  const unsigned long job = rest.size() == 3 ? std::strtoul(rest[2].c_str(), &end, 10) : 0;
  // The count has to be tested first: with another count end is still null, and the last test
  // would read through it.
  if (rest.size() != 3 || (rest[0] != "accounting" && rest[0] != "calvane") || !job || *end) {
    std::fprintf(stderr, "usage: hub job-record accounting|calvane QUEUE JOB [--hex]\n");
    return 2;
  }
  std::u16string q = platform::FromUtf8(rest[1]);
  HANDLE printer = nullptr;
  if (!OpenPrinterW(q.c_str(), &printer, nullptr)) {
    std::fprintf(stderr, "tovhost hub job-record: no queue '%s'\n", rest[1].c_str());
    return 1;
  }
  ClosePrinter(printer);
  std::string ansi;
  // The two record functions take the queue name as a narrow string.
  WideToAnsiString(q, ansi);
  // The seams the module runs with (the queue's own accounting strings).
  hub::jobinfo::JobInformationServices services;
  hub::SetHubServices(&services);
  // Undoes the setup on every return below, the failing ones too. It is declared after services
  // and so destroyed before it: the extensions are shut down while the services are still in
  // place, and the hub's pointer is cleared before the object goes away.
  struct Restore {
    ~Restore() {
      hub::ShutdownPrintingExtensions();
      hub::SetHubServices(nullptr);
    }
  } restore;
  void* record = nullptr;
  const BOOL ok = rest[0] == "accounting" ? hub::jobinfo::GetJobAccountingInfo(DWORD(job), ansi.c_str(), &record)
                                          : hub::jobinfo::GetCalvaneJobInfo(DWORD(job), ansi.c_str(), &record);
  // Success needs both the result and a record, since the code below reads through the pointer.
  if (!ok || !record) {
    std::fprintf(stderr, "tovhost hub job-record: no %s record for job %lu on '%s' (the monitor does not know the "
                 "job, or the queue has no accounting URL or module)\n",
                 rest[0].c_str(), job, rest[1].c_str());
    return 1;
  }
  const BYTE* bytes = static_cast<const BYTE*>(record);
  // The record comes without a length, so the size of its global memory block is used for decoding
  // and for the dump.
  const size_t size = GlobalSize(record);
  for (auto& [name, value] : hub::jobinfo::DescribeRecord(bytes, size))
    std::printf("%s: %s\n", name.c_str(), U8(value).c_str());
  if (hex) {
    // Thirty-two bytes a line, and the last byte ends its line too: 40 bytes give one line of 32
    // and one of 8.
    for (size_t i = 0; i < size; ++i) std::printf("%02x%s", bytes[i], (i % 32 == 31 || i + 1 == size) ? "\n" : "");
  }
  // The record belongs to this caller once it has been handed out. DescribeRecord and the dump
  // read it, so it is freed after them.
  GlobalFree(record);
  return 0;
}

}  // namespace

// Declared between the unnamed namespaces, as these functions are shared within tovhost. This one
// gets its arguments without the verb and has no -1 answer, because Hub has already matched the
// verb.
int HubComponents(const Args& a);
// printpath, history and verify; -1 for other verbs.
int HubCore(const Args& a);
// policy show, mpl dump; -1 for other verbs.
int HubPolicy(const Args& a);
// configure, port create, discover local, creg; -1 for other verbs.
int HubDiscovery(const Args& a);
// switch, bind, make-permanent, install-monitor; -1 for other verbs.
int HubBinding(const Args& a);
// choose; -1 for other verbs.
int HubChoose(const Args& a);

namespace {

// The verbs matched here are cut off before the call, so State sees "--queue" as its first
// argument. The handlers after them get the whole list, verb included, and are asked in turn: a
// negative answer passes the list on, while 0 or more is the exit code and ends the search. An
// empty list goes through them as well before the usage text is printed.
int Hub(const Args& a) {
  if (!a.empty() && a[0] == "state") return State(Args(a.begin() + 1, a.end()));
  if (!a.empty() && a[0] == "extension") return Extension(Args(a.begin() + 1, a.end()));
  if (!a.empty() && a[0] == "job-record") return JobRecord(Args(a.begin() + 1, a.end()));
  if (!a.empty() && a[0] == "components") return HubComponents(Args(a.begin() + 1, a.end()));
  if (int core = HubCore(a); core >= 0) return core;
  if (int policy = HubPolicy(a); policy >= 0) return policy;
  if (int discovery = HubDiscovery(a); discovery >= 0) return discovery;
  if (int binding = HubBinding(a); binding >= 0) return binding;
  if (int choose = HubChoose(a); choose >= 0) return choose;
  std::fprintf(stderr, "usage: hub state [--queue QUEUE] | hub extension QUEUE | hub components | hub job-record ... | "
               "hub printpath ... | hub history ... | hub verify ... (see hub --help)\n");
  return 2;
}

}  // namespace
}  // namespace tovhost

TOVHOST_COMMAND_DETAILS("hub", "hub state [--queue Q] | extension Q | components | job-record ... | printpath ... | history ... | verify ...   the hub's volatile values, extensions, components, job records, print paths, history and probes",
                tovhost::Hub,
                "forms:\n"
                "       hub state [--queue QUEUE] | hub extension QUEUE | hub components\n"
                "       hub job-record accounting|calvane QUEUE JOB [--hex]\n"
                "       hub printpath dump FILE [--to-xml OUT] | hub history list|clear [PROFILE]\n"
                "       hub verify ping|url|snmp ADDRESS [--port N]\n"
                "       hub policy show [--refresh] | hub mpl dump SOURCE [--reload] [--fleet]\n"
                "       hub features apply QUEUE --printpath FILE\n"
                "       hub configure --printpath FILE [--queue Q] | hub port create --printpath FILE [--queue Q]\n"
                "       hub discover local | hub creg dump FILE | hub creg save|restore QUEUE DEVICE\n"
                "       hub discover tcpip [--timeout MS] | hub discover share | hub resolve ADDRESS [--queue Q]\n"
                "       hub switch QUEUE ADDRESS [--port-only] | hub bind QUEUE [--quiet]\n"
                "       hub make-permanent QUEUE | hub install-monitor [--driver NAME]\n"
                "       hub choose QUEUE [--device]\n");
