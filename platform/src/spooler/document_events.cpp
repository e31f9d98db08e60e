// What GDI asks of winspool around a printer DC: the document events into
// the queue's configuration module and the datatypes of a print processor.
#include <vector>

#include "platform/text.h"
#include "spooler_internal.h"
#include "win32/modules.h"

using namespace platform::spooler;

namespace {

typedef int (*DrvDocumentEventFn)(HANDLE, HDC, int, ULONG, PVOID, ULONG, PVOID);
typedef BOOL (*EnumDatatypesFn)(LPWSTR, LPWSTR, DWORD, LPBYTE, DWORD, LPDWORD, LPDWORD);

// winprint's own datatypes.
const char16_t* const kWinprintDatatypes[] = {u"RAW",          u"RAW [FF appended]", u"RAW [FF auto]",
                                              u"NT EMF 1.003", u"NT EMF 1.006",      u"NT EMF 1.007",
                                              u"NT EMF 1.008", u"TEXT"};

BOOL Fail(DWORD e) {
  SetLastError(e);
  return FALSE;
}

}  // namespace

WINBASEAPI int WINAPI DocumentEvent(HANDLE hPrinter, HDC hdc, int iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut,
                                    PVOID pvOut) {
  try {
    DWORD need = 0;
    GetPrinterDriverW(hPrinter, nullptr, 2, nullptr, 0, &need);
    if (!need) return DOCUMENTEVENT_UNSUPPORTED;
    std::vector<BYTE> buf(need);
    if (!GetPrinterDriverW(hPrinter, nullptr, 2, buf.data(), need, &need)) return DOCUMENTEVENT_UNSUPPORTED;
    auto* info = reinterpret_cast<DRIVER_INFO_2W*>(buf.data());
    if (!info->pConfigFile || !*info->pConfigFile) return DOCUMENTEVENT_UNSUPPORTED;
    HMODULE module = LoadLibraryW(info->pConfigFile);
    if (!module) return DOCUMENTEVENT_UNSUPPORTED;
    auto fn = reinterpret_cast<DrvDocumentEventFn>(reinterpret_cast<void*>(GetProcAddress(module, "DrvDocumentEvent")));
    int result = DOCUMENTEVENT_UNSUPPORTED;
    if (fn) {
      SetLastError(ERROR_SUCCESS);
      result = fn(hPrinter, hdc, iEsc, cbIn, pvIn, cbOut, pvOut);
    }
    // The handler's last error is what the caller sees.
    DWORD error = GetLastError();
    FreeLibrary(module);
    SetLastError(error);
    return result;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return DOCUMENTEVENT_FAILURE;
  }
}

WINBASEAPI BOOL WINAPI EnumPrintProcessorDatatypesW(LPWSTR pName, LPWSTR pPrintProcessorName, DWORD Level,
                                                    LPBYTE pDatatypes, DWORD cbBuf, LPDWORD pcbNeeded,
                                                    LPDWORD pcReturned) {
  try {
    if (!pcReturned || !pcbNeeded) return Fail(ERROR_INVALID_PARAMETER);
    *pcReturned = 0;
    if (pName && *pName && !IsLocalServer(pName)) return Fail(ERROR_INVALID_NAME);
    if (Level != 1) return Fail(ERROR_INVALID_LEVEL);
    if (!pPrintProcessorName || !*pPrintProcessorName) return Fail(ERROR_UNKNOWN_PRINTPROCESSOR);
    const std::u16string name = pPrintProcessorName;
    if (platform::EqualsNoCase(name, u"winprint")) {
      const size_t n = sizeof kWinprintDatatypes / sizeof kWinprintDatatypes[0];
      BOOL ok = PackBuffer(pDatatypes, cbBuf, pcbNeeded, sizeof(DATATYPES_INFO_1W) * n, [&](Packer& pk) {
        for (const char16_t* d : kWinprintDatatypes) pk.Record<DATATYPES_INFO_1W>()->pName = pk.String(d);
      });
      if (ok) *pcReturned = static_cast<DWORD>(n);
      return ok;
    }
    // Another processor answers for itself, from its module in the print
    // processor directory.
    std::u16string file;
    {
      Stmt s(Db(), "SELECT value FROM spl_settings WHERE key=?");
      s.Bind(1, u"printproc:" + name);
      if (s.Step()) file = s.Text(0);
    }
    if (file.empty()) return Fail(ERROR_UNKNOWN_PRINTPROCESSOR);
    DWORD need = 0;
    GetPrintProcessorDirectoryW(nullptr, nullptr, 1, nullptr, 0, &need);
    std::vector<BYTE> dir(need ? need : 2);
    if (!GetPrintProcessorDirectoryW(nullptr, nullptr, 1, dir.data(), static_cast<DWORD>(dir.size()), &need))
      return FALSE;
    std::u16string path = std::u16string(reinterpret_cast<const char16_t*>(dir.data())) + u"\\" + file;
    HMODULE module = LoadLibraryW(path.c_str());
    if (!module) return Fail(ERROR_MOD_NOT_FOUND);
    auto fn = reinterpret_cast<EnumDatatypesFn>(reinterpret_cast<void*>(GetProcAddress(module, "EnumPrintProcessorDatatypesW")));
    BOOL ok = fn ? fn(pName, pPrintProcessorName, Level, pDatatypes, cbBuf, pcbNeeded, pcReturned) : FALSE;
    DWORD error = fn ? GetLastError() : ERROR_PROC_NOT_FOUND;
    FreeLibrary(module);
    SetLastError(ok ? ERROR_SUCCESS : error);
    return ok;
  } catch (...) {
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
}
