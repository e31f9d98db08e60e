// The hub's small shared functions (see hub_utilities.h).
#include "hub/hub_utilities.h"

#include <cstdarg>
#include <cstring>
#include <vector>

#include "bidi/printer_handle_utils.h"
#include "win32/files.h"
#include "win32/memory.h"
#include "win32/spooler.h"
#include "win32/strings.h"

void FormatInsertArgumentArray(char16_t* output, size_t capacity, const char16_t* format, int count,
                               const char16_t* const* arguments) {
  if (!output || !capacity) return;
  size_t at = 0;
  auto put = [&](char16_t c) {
    if (at + 1 < capacity) output[at++] = c;
  };
  for (const char16_t* p = format; p && *p; ++p) {
    if (*p != u'%') {
      put(*p);
      continue;
    }
    char16_t next = p[1];
    if (!next) break;  // a final "%" is dropped
    ++p;
    if (next == u'%') {
      put(u'%');
    } else if (next >= u'1' && next <= u'9') {
      int index = next - u'0';
      if (index <= count && arguments && arguments[index - 1])
        for (const char16_t* a = arguments[index - 1]; *a; ++a) put(*a);
    }
  }
  output[at] = 0;
}

void FormatInsertArguments(char16_t* output, size_t capacity, const char16_t* format, int count, ...) {
  std::vector<const char16_t*> arguments;
  va_list list;
  va_start(list, count);
  for (int i = 0; i < count && i < 9; ++i) arguments.push_back(va_arg(list, const char16_t*));
  va_end(list);
  FormatInsertArgumentArray(output, capacity, format, int(arguments.size()), arguments.data());
}

const std::u16string& GetPathSeparator() {
  static const std::u16string separator = u"\\";
  return separator;
}

void MakeTempFileName(std::u16string& output) {
  // The unique file stays: deleting it again would hand the same name to the
  // next caller before this one has written. Without a unique name the answer
  // is empty, never a fixed name that every caller would share.
  output.clear();
  char16_t folder[521] = {};
  DWORD n = GetTempPathW(520, folder);
  if (n == 0 || n > 520) return;
  char16_t name[MAX_PATH + 1] = {};
  if (GetTempFileNameW(folder, u"JXM", 0, name)) output = name;
}

BYTE* EnumJobsAlloc(HANDLE printer, DWORD level, DWORD* count) {
  if (!printer || !count) return nullptr;
  DWORD needed = 0, returned = 0;
  if (EnumJobsW(printer, 0, 0xFFFFFFFFu, level, nullptr, 0, &needed, &returned) ||
      GetLastError() != ERROR_INSUFFICIENT_BUFFER || !needed)
    return nullptr;
  DWORD size = needed + 1024;
  auto* buffer = static_cast<BYTE*>(GlobalAlloc(GMEM_ZEROINIT, size));
  if (!buffer) return nullptr;
  if (!EnumJobsW(printer, 0, 0xFFFFFFFFu, level, buffer, size, &needed, &returned)) {
    GlobalFree(buffer);
    return nullptr;
  }
  *count = returned;
  return buffer;
}

DWORD GetLastJobId(HANDLE printer, const char16_t* printerName, DWORD* jobId) {
  HANDLE opened = nullptr;
  if (!printer) {
    if (!printerName || !OpenPrinterW(printerName, &opened, nullptr)) return 0;
    printer = opened;
  }
  DWORD count = 0;
  if (BYTE* jobs = EnumJobsAlloc(printer, 3, &count)) {
    if (count && jobId) *jobId = reinterpret_cast<JOB_INFO_3*>(jobs)[count - 1].JobId;
    GlobalFree(jobs);
  }
  if (opened) ClosePrinter(opened);
  return count;
}

bool OpenPrinterWithAccess(const char16_t* printerName, HANDLE* printer, DWORD desiredAccess) {
  if (!printerName || !*printerName || !printer) return false;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, desiredAccess};
  return OpenPrinterW(printerName, printer, &defaults) != FALSE;
}

std::u16string QueuePortName(HANDLE printer) {
  std::u16string port;
  if (!printer) return port;
  BYTE* buffer = nullptr;
  if (GetPrinterInfoAlloc(printer, 5, &buffer) && buffer) {
    auto* info = reinterpret_cast<PRINTER_INFO_5W*>(buffer);
    if (info->pPortName) port = info->pPortName;
  }
  delete[] buffer;
  return port;
}

std::u16string QueueNameOf(HANDLE printer) {
  std::u16string name;
  if (!printer) return name;
  BYTE* buffer = nullptr;
  if (GetPrinterInfoAlloc(printer, 1, &buffer) && buffer) {
    auto* info = reinterpret_cast<PRINTER_INFO_1W*>(buffer);
    if (info->pName) name = info->pName;
  }
  delete[] buffer;
  return name;
}

DWORD ReadPrinterDword(HANDLE printer, const char16_t* name, DWORD fallback) {
  DWORD type = 0, value = 0, needed = 0;
  if (!printer ||
      GetPrinterDataW(printer, const_cast<LPWSTR>(name), &type, reinterpret_cast<LPBYTE>(&value), sizeof value,
                      &needed) != ERROR_SUCCESS ||
      needed != sizeof value)
    return fallback;
  return value;
}

bool WritePrinterDword(HANDLE printer, const char16_t* name, DWORD value) {
  return SetPrinterDataW(printer, const_cast<LPWSTR>(name), REG_DWORD, reinterpret_cast<LPBYTE>(&value),
                         sizeof value) == ERROR_SUCCESS;
}

std::vector<BYTE> ReadPrinterLevel(HANDLE printer, DWORD level) {
  DWORD needed = 0;
  GetPrinterW(printer, level, nullptr, 0, &needed);
  if (!needed) return {};
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterW(printer, level, buffer.data(), needed, &needed)) return {};
  return buffer;
}
