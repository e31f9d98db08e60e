// A recording real configuration module for the configuration module's
// tests. Each printer-interface call appends one line to the file that
// CFGTEST_LOG names: "real <export> <arguments>", pointers in hexadecimal.
// CFGTEST_REAL_<export> switches the answer: a number, or "throw". At
// DOCUMENTEVENT_QUERYFILTER, CFGTEST_FILTER ("5,8") is the list it asks for;
// without room it sets the count it needs. CFGTEST_PAPERS ("1:2159x2794,
// 5:9144x12192", sizes in tenths of a millimetre) are its DC_PAPERS and
// DC_PAPERSIZE lists; CFGTEST_PAPERSIZE_COUNT cuts the size list short;
// CFGTEST_LIST_FAILS makes that many list queries answer -1 first.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "win32/printer_interface.h"

#define REAL_EXPORT extern "C" __attribute__((visibility("default")))

#ifndef CFGREAL_BARE
namespace {

std::string P(const void* p) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%p", p);
  return buf;
}

std::string N(long long v) { return std::to_string(v); }

template <typename T>
T Answer(const char* name, T normal, const std::string& args) {
  if (const char* log = std::getenv("CFGTEST_LOG")) {
    std::ofstream out(log, std::ios::app);
    out << "real " << name << " " << args << "\n";
  }
  std::string key = std::string("CFGTEST_REAL_") + name;
  const char* v = std::getenv(key.c_str());
  if (!v) return normal;
  if (std::string(v) == "throw") throw std::runtime_error(name);
  return static_cast<T>(std::strtoll(v, nullptr, 0));
}

void Filter(ULONG cbOut, PVOID pvOut) {
  const char* text = std::getenv("CFGTEST_FILTER");
  if (!text || !pvOut || cbOut < sizeof(DOCEVENT_FILTER)) return;
  std::vector<DWORD> events;
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) events.push_back(static_cast<DWORD>(std::stoul(item)));
  auto* f = static_cast<DOCEVENT_FILTER*>(pvOut);
  if (f->cElementsAllocated < events.size()) {
    f->cElementsNeeded = static_cast<UINT>(events.size());
    return;
  }
  for (size_t i = 0; i < events.size(); ++i) f->aDocEventCall[i] = events[i];
  f->cElementsReturned = static_cast<UINT>(events.size());
}

struct Paper {
  unsigned id;
  long width, length;
};

std::vector<Paper> Papers(const char* text) {
  std::vector<Paper> papers;
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) {
    Paper p{};
    if (std::sscanf(item.c_str(), "%u:%ldx%ld", &p.id, &p.width, &p.length) == 3) papers.push_back(p);
  }
  return papers;
}

// The paper lists, or false when the queue has none set.
bool PaperList(WORD cap, VOID* out, DWORD* answer) {
  const char* text = std::getenv("CFGTEST_PAPERS");
  if (!text || (cap != DC_PAPERS && cap != DC_PAPERSIZE)) return false;
  if (const char* fails = std::getenv("CFGTEST_LIST_FAILS"); fails && std::atoi(fails) > 0) {
    setenv("CFGTEST_LIST_FAILS", std::to_string(std::atoi(fails) - 1).c_str(), 1);
    *answer = 0xFFFFFFFFu;
    return true;
  }
  std::vector<Paper> papers = Papers(text);
  size_t n = papers.size();
  if (const char* cut = std::getenv("CFGTEST_PAPERSIZE_COUNT"); cut && cap == DC_PAPERSIZE)
    n = std::min<size_t>(n, std::strtoul(cut, nullptr, 10));
  if (out) {
    for (size_t i = 0; i < n; ++i) {
      if (cap == DC_PAPERS) {
        static_cast<WORD*>(out)[i] = static_cast<WORD>(papers[i].id);
      } else {
        static_cast<LONG*>(out)[2 * i] = static_cast<LONG>(papers[i].width);
        static_cast<LONG*>(out)[2 * i + 1] = static_cast<LONG>(papers[i].length);
      }
    }
  }
  *answer = static_cast<DWORD>(n);
  return true;
}

}  // namespace

REAL_EXPORT BOOL WINAPI DevQueryPrintEx(PDEVQUERYPRINT_INFO info) {
  return Answer<BOOL>("DevQueryPrintEx", TRUE, P(info));
}

REAL_EXPORT BOOL WINAPI DrvConvertDevMode(LPWSTR name, PDEVMODEW in, PDEVMODEW out, PLONG needed, DWORD mode) {
  return Answer<BOOL>("DrvConvertDevMode", TRUE, P(name) + " " + P(in) + " " + P(out) + " " + P(needed) + " " + N(mode));
}

REAL_EXPORT DWORD WINAPI DrvDeviceCapabilities(HANDLE h, PWSTR device, WORD cap, VOID* out, PDEVMODEW dm) {
  DWORD normal = 7;
  bool listed = PaperList(cap, out, &normal);
  DWORD answer = Answer<DWORD>("DrvDeviceCapabilities", normal,
                               P(h) + " " + P(device) + " " + N(cap) + " " + P(out) + " " + P(dm));
  return listed ? normal : answer;
}

REAL_EXPORT LONG WINAPI DrvDevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam) {
  return Answer<LONG>("DrvDevicePropertySheets", 1, P(info) + " " + P(reinterpret_cast<void*>(lParam)));
}

REAL_EXPORT int WINAPI DrvDocumentEvent(HANDLE h, HDC hdc, int esc, ULONG cbIn, PVOID in, ULONG cbOut, PVOID out) {
  if (esc == DOCUMENTEVENT_QUERYFILTER) Filter(cbOut, out);
  return Answer<int>("DrvDocumentEvent", DOCUMENTEVENT_SUCCESS,
                     P(h) + " " + P(hdc) + " " + N(esc) + " " + N(cbIn) + " " + P(in) + " " + N(cbOut) + " " + P(out));
}

REAL_EXPORT LONG WINAPI DrvDocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam) {
  return Answer<LONG>("DrvDocumentPropertySheets", 1, P(info) + " " + P(reinterpret_cast<void*>(lParam)));
}

REAL_EXPORT BOOL WINAPI DrvDriverEvent(DWORD event, DWORD level, LPBYTE info, LPARAM lParam) {
  return Answer<BOOL>("DrvDriverEvent", TRUE,
                      N(event) + " " + N(level) + " " + P(info) + " " + P(reinterpret_cast<void*>(lParam)));
}

REAL_EXPORT BOOL WINAPI DrvPrinterEvent(LPWSTR name, int event, DWORD flags, LPARAM lParam) {
  return Answer<BOOL>("DrvPrinterEvent", TRUE,
                      P(name) + " " + N(event) + " " + N(flags) + " " + P(reinterpret_cast<void*>(lParam)));
}

REAL_EXPORT BOOL WINAPI DrvQueryColorProfile(HANDLE h, PDEVMODEW dm, ULONG mode, VOID* data, ULONG* size, ULONG* flags) {
  return Answer<BOOL>("DrvQueryColorProfile", TRUE,
                      P(h) + " " + P(dm) + " " + N(mode) + " " + P(data) + " " + P(size) + " " + P(flags));
}

REAL_EXPORT BOOL WINAPI DrvQueryJobAttributes(HANDLE h, PDEVMODEW dm, DWORD level, LPBYTE info) {
  return Answer<BOOL>("DrvQueryJobAttributes", TRUE, P(h) + " " + P(dm) + " " + N(level) + " " + P(info));
}

REAL_EXPORT DWORD WINAPI DrvSplDeviceCaps(HANDLE h, PWSTR device, WORD cap, PVOID out, DWORD cch, PDEVMODEW dm) {
  return Answer<DWORD>("DrvSplDeviceCaps", 7,
                       P(h) + " " + P(device) + " " + N(cap) + " " + P(out) + " " + N(cch) + " " + P(dm));
}

REAL_EXPORT BOOL WINAPI DrvUpgradePrinter(DWORD level, LPBYTE info) {
  return Answer<BOOL>("DrvUpgradePrinter", TRUE, N(level) + " " + P(info));
}

REAL_EXPORT HRESULT WINAPI DrvPopulateFilterServices(PVOID bag) {
  return Answer<HRESULT>("DrvPopulateFilterServices", S_OK, P(bag));
}

REAL_EXPORT HRESULT WINAPI MxdcGetPDEVAdjustment(HANDLE h, ULONG cbDevMode, const DEVMODEW* dm, ULONG cbIn,
                                                 const VOID* in, ULONG cbProps, PVOID props) {
  return Answer<HRESULT>("MxdcGetPDEVAdjustment", 5,
                         P(h) + " " + N(cbDevMode) + " " + P(dm) + " " + N(cbIn) + " " + P(in) + " " + N(cbProps) +
                             " " + P(props));
}
#endif

REAL_EXPORT BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
