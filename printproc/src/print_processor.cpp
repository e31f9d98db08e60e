#include "printproc/print_processor.h"

#include <cstring>
#include <mutex>
#include <unordered_set>

namespace tovproc {

const char16_t* const kDatatypeNames[kDatatypeCount] = {
    u"RAW",          u"RAW [FF appended]", u"RAW [FF auto]", u"NT EMF 1.003",
    u"NT EMF 1.006", u"NT EMF 1.007",      u"NT EMF 1.008",  u"TEXT",
};

namespace {

char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; }

bool SameNoCase(const char16_t* a, const char16_t* b, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

size_t Length(const char16_t* s) { return std::char_traits<char16_t>::length(s); }

std::mutex& TableLock() {
  static std::mutex m;
  return m;
}
std::unordered_set<const void*>& Table() {
  static auto* t = new std::unordered_set<const void*>;  // lives as long as the module
  return *t;
}

}  // namespace

DWORD DatatypeIndexOf(const char16_t* name) {
  if (!name) return kUnknownDatatype;
  size_t n = Length(name);
  for (DWORD i = 0; i < kDatatypeCount; ++i)
    if (Length(kDatatypeNames[i]) == n && SameNoCase(name, kDatatypeNames[i], n)) return i;
  return kUnknownDatatype;
}

void* AllocZeroedGlobal(size_t bytes) { return GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, bytes); }

LPWSTR DuplicateStringGlobal(const char16_t* s) {
  if (!s) return nullptr;
  size_t n = Length(s) + 1;
  auto* copy = static_cast<LPWSTR>(AllocZeroedGlobal(n * sizeof(char16_t)));
  if (copy) std::memcpy(copy, s, n * sizeof(char16_t));
  return copy;
}

void RegisterHandle(PrintProcessorHandle* h) {
  std::lock_guard<std::mutex> lock(TableLock());
  Table().insert(h);
}

PrintProcessorHandle* ValidatePrintProcessorHandle(HANDLE h) {
  {
    std::lock_guard<std::mutex> lock(TableLock());
    // Membership first: memory that is not one of ours is never read.
    if (h && Table().count(h)) {
      auto* p = static_cast<PrintProcessorHandle*>(h);
      if (p->signature == kHandleSignature) return p;
    }
  }
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

BOOL UsePrintProcessorHandle(HANDLE h, const std::function<BOOL(PrintProcessorHandle&)>& use) {
  std::lock_guard<std::mutex> lock(TableLock());
  if (!h || !Table().count(h) || static_cast<PrintProcessorHandle*>(h)->signature != kHandleSignature) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return use(*static_cast<PrintProcessorHandle*>(h));
}

PrintProcessorHandle* TakePrintProcessorHandle(HANDLE h) {
  std::lock_guard<std::mutex> lock(TableLock());
  if (!h || !Table().count(h) || static_cast<PrintProcessorHandle*>(h)->signature != kHandleSignature) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  Table().erase(h);
  return static_cast<PrintProcessorHandle*>(h);
}

void SetPlaybackDc(PrintProcessorHandle& h, HDC dc) { std::atomic_ref<HDC>(h.dc).store(dc); }

BOOL FreePrintProcessorHandle(PrintProcessorHandle* h) {
  if (!h) return FALSE;
  {
    std::lock_guard<std::mutex> lock(TableLock());
    Table().erase(h);
  }
  h->signature = 0;
  if (h->printer) ClosePrinter(h->printer);
  if (h->dc && h->datatype == kText) DeleteDC(h->dc);
  if (h->devmode) GlobalFree(h->devmode);
  if (h->queueName) GlobalFree(h->queueName);
  if (h->pauseEvent) CloseHandle(h->pauseEvent);
  for (LPWSTR s : {h->printerName, h->datatypeName, h->documentName, h->outputFile, h->parameters})
    if (s) GlobalFree(s);
  GlobalFree(h);
  return TRUE;
}

DWORD GetParameterValue(const char16_t* parameters, const char16_t* key, DWORD* length, DWORD* value) {
  if (!parameters || !key || !length || !value) {
    if (length) *length = 0;
    return ERROR_INVALID_PARAMETER;
  }
  if (*length < 4) {
    *length = 0;
    return ERROR_INSUFFICIENT_BUFFER;
  }
  enum { Start, InKey, KeyEnded, AfterEquals, InValue, ValueEnded, Skip } state = Start;
  const size_t keyLength = Length(key);
  const char16_t* keyStart = nullptr;
  const char16_t* valueStart = nullptr;
  // A key counts only whole: "COPIESX" is not "COPIES".
  auto keyMatches = [&](const char16_t* at) {
    size_t n = static_cast<size_t>(at - keyStart);
    return n == keyLength && SameNoCase(keyStart, key, n);
  };
  for (const char16_t* p = parameters; *p; ++p) {
    const char16_t c = *p;
    if (c == u'\t' || c == u' ') {
      if (state == InKey) state = keyMatches(p) ? KeyEnded : Skip;
      else if (state == InValue) state = ValueEnded;
    } else if (c == u'=') {
      state = state == InKey && keyMatches(p) ? AfterEquals : Skip;
    } else if (c == u';') {
      if (state == InValue && *valueStart >= u'0' && *valueStart <= u'9') {
        uint64_t v = 0;
        for (const char16_t* d = valueStart; *d >= u'0' && *d <= u'9'; ++d) {
          v = v * 10 + static_cast<uint64_t>(*d - u'0');
          if (v > 0xFFFFFFFFull) v = 0xFFFFFFFFull;  // as wcstoul saturates
        }
        *value = static_cast<DWORD>(v);
        return ERROR_SUCCESS;
      }
      state = Start;
    } else {
      switch (state) {
        case Start: state = InKey, keyStart = p; break;
        case AfterEquals: state = InValue, valueStart = p; break;
        case KeyEnded:
        case ValueEnded: state = Skip; break;
        default: break;
      }
    }
  }
  *length = 0;
  return ERROR_NO_DATA;
}

PRINTER_INFO_2W* GetPrinterInfo2Copy(HANDLE printer, DWORD* error) {
  DWORD size = 2048, needed = 0;
  void* block = AllocZeroedGlobal(size);
  if (!block) {
    *error = ERROR_NOT_ENOUGH_MEMORY;
    return nullptr;
  }
  if (GetPrinterW(printer, 2, static_cast<LPBYTE>(block), size, &needed)) {
    *error = ERROR_SUCCESS;
    return static_cast<PRINTER_INFO_2W*>(block);
  }
  DWORD e = GetLastError();
  GlobalFree(block);
  if (e != ERROR_INSUFFICIENT_BUFFER) {
    *error = e;
    return nullptr;
  }
  size = needed + 10;
  block = AllocZeroedGlobal(size);
  if (block && GetPrinterW(printer, 2, static_cast<LPBYTE>(block), size, &needed)) {
    *error = ERROR_SUCCESS;
    return static_cast<PRINTER_INFO_2W*>(block);
  }
  if (block) GlobalFree(block);
  *error = ERROR_NOT_ENOUGH_MEMORY;
  return nullptr;
}

}  // namespace tovproc
