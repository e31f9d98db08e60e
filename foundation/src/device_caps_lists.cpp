// The DeviceCapabilitiesW lists of CJXCommon. Right after a driver install or
// a queue change the spooler fails such calls now and then, so a failed call
// is tried again a few times before the list is given up.
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/jx_common.h"
#include "platform/text.h"
#include "win32/spooler.h"
#include "win32/system.h"

namespace {

constexpr int kRetries = 4;
constexpr size_t kMaxAllocation = 0x7FFDEF00;

enum class Report {
  kNone,        // retries without any debugger text
  kPassedOnly,  // "DeviceCapabilities Passed" when a retry succeeds
  kVerbose,     // first text with the error, the error after each retry, then "Passed"
};

void Debug(const std::string& text) { OutputDebugStringW(platform::FromUtf8(text).c_str()); }

struct Query {
  const char16_t* printer;
  const char16_t* port;
  WORD capability;
  const DEVMODEW* devmode;

  int Call(void* output) const {
    return DeviceCapabilitiesW(printer, port, capability, static_cast<LPWSTR>(output), devmode);
  }
  // The call, then up to four more while it answers -1.
  int WithRetries(void* output, Report report, const char* operation) const {
    int result = Call(output);
    if (result != -1) return result;
    if (report == Report::kVerbose) {
      char text[255];
      std::snprintf(text, sizeof text, "\nCJXCommon::%s(2)::- %u ", operation, unsigned(GetLastError()));
      Debug(text);
    }
    for (int i = 0; i < kRetries; ++i) {
      result = Call(output);
      if (report == Report::kVerbose && result == -1) {
        char text[50];
        std::snprintf(text, sizeof text, "\n%u ", unsigned(GetLastError()));
        Debug(text);
      }
      if (result != -1) {
        if (report != Report::kNone) Debug("DeviceCapabilities Passed");
        return result;
      }
    }
    return -1;
  }
};

// Count call, allocation of bytes(count), data call; the array is new BYTE[].
template <class T>
int ListOf(const Query& query, DWORD* count, T** out, size_t (*bytes)(size_t), Report countReport,
           Report dataReport, bool retryCount, const char* operation) {
  if (out) *out = nullptr;
  if (!out) return 0;
  int c = retryCount ? query.WithRetries(nullptr, countReport, operation) : query.Call(nullptr);
  if (c < 0) return 0;
  if (count) *count = DWORD(c);
  const size_t size = bytes(size_t(c));
  // An empty list needs no data call: a driver that still writes its own
  // list would write it into a buffer sized for none.
  if (c == 0) {
    auto* empty = new (std::nothrow) BYTE[size]();
    if (!empty) return 0;
    *out = reinterpret_cast<T*>(empty);
    return 1;
  }
  if (size > kMaxAllocation) return 0;
  auto* buffer = new (std::nothrow) BYTE[size]();
  if (!buffer) return 0;
  if (query.WithRetries(buffer, dataReport, operation) == -1) {
    delete[] buffer;
    return 0;
  }
  *out = reinterpret_cast<T*>(buffer);
  return 1;
}

size_t PaperNameBytes(size_t c) { return (c + 1) * 128; }
size_t PointBytes(size_t c) { return c * 8 + 8; }
size_t WordBytes(size_t c) { return c * 2 + 2; }
size_t BinNameBytes(size_t c) { return c * 48 + 48; }
size_t DwordBytes(size_t c) { return c * 4 + 4; }

}  // namespace

int CJXCommon::BGetPaperNames(const char16_t* printer, const char16_t* port, const DEVMODEW* devmode, DWORD* count,
                              char16_t** names) {
  return ListOf(Query{printer, port, DC_PAPERNAMES, devmode}, count, names, PaperNameBytes, Report::kNone,
                Report::kNone, true, "BGetPaperNames");
}

int CJXCommon::BGetPaperSizes(const char16_t* printer, const char16_t* port, const DEVMODEW* devmode, DWORD* count,
                              POINT** sizes) {
  return ListOf(Query{printer, port, DC_PAPERSIZE, devmode}, count, sizes, PointBytes, Report::kPassedOnly,
                Report::kPassedOnly, true, "BGetPaperSizes");
}

int CJXCommon::BGetPaperSizeIndices(const char16_t* printer, const char16_t* port, const DEVMODEW* devmode,
                                    DWORD* count, WORD** indices) {
  return ListOf(Query{printer, port, DC_PAPERS, devmode}, count, indices, WordBytes, Report::kNone,
                Report::kVerbose, false, "BGetPaperSizeIndices");
}

int CJXCommon::BGetPaperSourceNames(const char16_t* printer, const char16_t* port, const DEVMODEW* devmode,
                                    DWORD* count, char16_t** names) {
  DWORD c = 0;
  int ok = ListOf(Query{printer, port, DC_BINNAMES, devmode}, &c, names, BinNameBytes, Report::kNone,
                  Report::kVerbose, false, "BGetPaperSourceNames");
  if (count) *count = c;
  if (!ok) return 0;
  // One leading blank that some drivers put before a bin name is dropped.
  for (DWORD i = 0; i < c; ++i) {
    char16_t* name = *names + size_t(i) * 24;
    if (name[0] != u' ') continue;
    std::memmove(name, name + 1, 23 * sizeof(char16_t));
    name[23] = 0;
  }
  return 1;
}

int CJXCommon::BGetPaperSourceIndices(const char16_t* printer, const char16_t* port, const DEVMODEW* devmode,
                                      DWORD* count, WORD** indices) {
  return ListOf(Query{printer, port, DC_BINS, devmode}, count, indices, WordBytes, Report::kNone, Report::kVerbose,
                false, "BGetPaperSourceIndices");
}

int CJXCommon::BGetMediaTypeNames(const char16_t* printer, const char16_t* port, const DEVMODEW* devmode,
                                  DWORD* count, char16_t** names, WORD capability) {
  if (names) *names = nullptr;
  if (capability != DC_MEDIATYPENAMES && capability != DC_PAPERNAMES) return 0;
  return ListOf(Query{printer, port, capability, devmode}, count, names, PaperNameBytes, Report::kNone,
                Report::kVerbose, false, "BGetMediaTypeNames");
}

int CJXCommon::BGetMediaSizeIndices(const char16_t* printer, const char16_t*, const DEVMODEW*, DWORD* count,
                                    WORD** indices) {
  if (indices) *indices = nullptr;
  if (!count) return 0;
  return ListOf(Query{printer, u"LPT1:", DC_PAPERS, nullptr}, count, indices, DwordBytes, Report::kNone,
                Report::kVerbose, false, "BGetMediaSizeIndices");
}

int CJXCommon::BGetMediaTypeIndices(const char16_t* printer, const char16_t* port, const DEVMODEW* devmode,
                                    DWORD* count, DWORD** types) {
  if (types) *types = nullptr;
  if (!count) return 0;
  return ListOf(Query{printer, port, DC_MEDIATYPES, devmode}, count, types, DwordBytes, Report::kNone,
                Report::kVerbose, false, "BGetMediaTypeIndices");
}
