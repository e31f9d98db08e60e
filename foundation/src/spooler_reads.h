// Spooler reads shared by the driver-identity, component-file and port
// code: records in zero-filled GlobalAlloc blocks of the size the spooler
// asks for (the caller frees them with GlobalFree).
#pragma once
#include <string>

#include "win32/windows.h"

namespace spooler_reads {

inline constexpr DWORD kLargestRecord = 0x7FFDEF00;

inline BYTE* PrinterInfo(HANDLE printer, DWORD level) {
  if (!printer) return nullptr;
  DWORD needed = 0;
  GetPrinterW(printer, level, nullptr, 0, &needed);
  if (needed == 0 || needed > kLargestRecord) return nullptr;
  auto* buffer = static_cast<BYTE*>(GlobalAlloc(GPTR, needed));
  if (!buffer) return nullptr;
  if (!GetPrinterW(printer, level, buffer, needed, &needed)) {
    DWORD e = GetLastError();
    GlobalFree(buffer);
    SetLastError(e);
    return nullptr;
  }
  return buffer;
}

inline BYTE* DriverInfo(HANDLE printer, DWORD level) {
  if (!printer) return nullptr;
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, level, nullptr, 0, &needed);
  if (needed == 0 || needed > kLargestRecord) return nullptr;
  auto* buffer = static_cast<BYTE*>(GlobalAlloc(GPTR, needed));
  if (!buffer) return nullptr;
  if (!GetPrinterDriverW(printer, nullptr, level, buffer, needed, &needed)) {
    DWORD e = GetLastError();
    GlobalFree(buffer);
    SetLastError(e);
    return nullptr;
  }
  return buffer;
}

inline std::u16string Text(const char16_t* p) { return p ? std::u16string(p) : std::u16string(); }

// A printer or server name that names an IPP queue: "\\..." containing
// "ipp://", or a queue whose port contains "ipp://".
inline bool IsIppQueue(const char16_t* name) {
  if (!name || !*name) return false;
  std::u16string n(name);
  if (n.rfind(u"\\\\", 0) == 0 && n.find(u"ipp://") != std::u16string::npos) return true;
  HANDLE h = nullptr;
  if (!OpenPrinterW(name, &h, nullptr)) return false;
  bool ipp = false;
  if (BYTE* b = PrinterInfo(h, 5)) {
    auto* i5 = reinterpret_cast<PRINTER_INFO_5W*>(b);
    ipp = i5->pPortName && Text(i5->pPortName).find(u"ipp://") != std::u16string::npos;
    GlobalFree(b);
  }
  ClosePrinter(h);
  return ipp;
}

}  // namespace spooler_reads
