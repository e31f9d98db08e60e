// Print-processor modules as the spooler uses them: found by name in the
// print-processor folder, asked for their datatypes and EMF capabilities,
// and the job attributes they ask of the queue's configuration module.
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

#include "platform/paths.h"
#include "spooler_internal.h"
#include "win32/modules.h"

using namespace platform::spooler;

namespace {

constexpr const char16_t* kBuiltinProcessor = u"winprint";
constexpr const char16_t* kEmfDatatype = u"NT EMF 1.008";
constexpr const char16_t* kCapsValue = u"PrintProcCaps_EMF";

std::u16string ProcessorFolder() {
  DWORD need = 0;
  GetPrintProcessorDirectoryW(nullptr, nullptr, 1, nullptr, 0, &need);
  std::vector<BYTE> buf(need ? need : 2);
  if (!need || !GetPrintProcessorDirectoryW(nullptr, nullptr, 1, buf.data(), need, &need)) return std::u16string();
  return reinterpret_cast<const char16_t*>(buf.data());
}

// The module file AddPrintProcessorW recorded for a processor name.
std::u16string ProcessorFile(const std::u16string& name) {
  Stmt s(Db(), "SELECT value FROM spl_settings WHERE key = ? COLLATE NOCASE");
  s.Bind(1, u"printproc:" + name);
  if (s.Step()) return s.Text(0);
  if (platform::EqualsNoCase(name, kBuiltinProcessor)) return u"winprint.dll";
  return std::u16string();
}

BOOL Fail(DWORD e) {
  SetLastError(e);
  return FALSE;
}

}  // namespace

namespace platform::spooler {

HMODULE LoadPrintProcessor(const std::u16string& name, DWORD* error) {
  *error = ERROR_SUCCESS;
  std::u16string file = ProcessorFile(name.empty() ? std::u16string(kBuiltinProcessor) : name);
  if (file.empty()) {
    *error = ERROR_UNKNOWN_PRINTPROCESSOR;
    return nullptr;
  }
  std::u16string path = ProcessorFolder() + u"\\" + file;
  HMODULE m = LoadLibraryW(path.c_str());
  if (!m) {
    *error = GetLastError() ? GetLastError() : ERROR_MOD_NOT_FOUND;
    return nullptr;
  }
  // A print processor, once loaded, stays loaded, as the spooler keeps the
  // processors it has loaded: a job asks its processor for its datatypes
  // and prints through it, and each load of the module anew (its mapping,
  // relocation and start-up) cost more than either.
  static std::mutex lock;
  static auto* kept = new std::set<HMODULE>();
  std::lock_guard<std::mutex> guard(lock);
  if (kept->insert(m).second && !LoadLibraryW(path.c_str())) kept->erase(m);
  return m;
}

std::vector<std::u16string> ProcessorDatatypes(HMODULE module, const std::u16string& name) {
  std::vector<std::u16string> out;
  auto fn = reinterpret_cast<PFN_EnumPrintProcessorDatatypesW>(
      reinterpret_cast<void*>(GetProcAddress(module, "EnumPrintProcessorDatatypesW")));
  if (!fn) return out;
  std::u16string n = name;
  DWORD need = 0, count = 0;
  fn(nullptr, n.data(), 1, nullptr, 0, &need, &count);
  if (!need || need > (1u << 20)) return out;
  std::vector<uint64_t> buf(need / 8 + 1);
  if (!fn(nullptr, n.data(), 1, reinterpret_cast<LPBYTE>(buf.data()), need, &need, &count)) return out;
  auto* info = reinterpret_cast<DATATYPES_INFO_1W*>(buf.data());
  const BYTE* begin = reinterpret_cast<const BYTE*>(buf.data());
  const BYTE* end = begin + need;
  for (DWORD i = 0; i < count && (i + 1) * sizeof(DATATYPES_INFO_1W) <= need; ++i) {
    const char16_t* p = info[i].pName;
    auto* b = reinterpret_cast<const BYTE*>(p);
    if (!p || b < begin || b >= end) continue;  // only names inside the buffer
    std::u16string t;
    while (reinterpret_cast<const BYTE*>(p) + 2 <= end && *p) t.push_back(*p++);
    out.push_back(t);
  }
  return out;
}

void StoreProcessorCaps(const std::u16string& printer) {
  auto p = LoadPrinter(printer);
  if (!p) return;
  DWORD err = 0;
  HMODULE m = LoadPrintProcessor(p->printProcessor, &err);
  BYTE caps[16] = {};
  DWORD need = 0;
  DWORD rc = ERROR_INVALID_DATATYPE;
  if (m) {
    auto fn = reinterpret_cast<PFN_GetPrintProcessorCapabilities>(
        reinterpret_cast<void*>(GetProcAddress(m, "GetPrintProcessorCapabilities")));
    std::u16string type = kEmfDatatype;
    if (fn) rc = fn(type.data(), p->attributes, caps, sizeof caps, &need);
    FreeLibrary(m);
  }
  if (rc == ERROR_SUCCESS) {
    WriteData(p->name, u"PrinterDriverData", kCapsValue, REG_BINARY, caps, sizeof caps);
  } else {
    // A processor without an EMF answer leaves no stale capabilities behind.
    Stmt s(Db(), "DELETE FROM spl_data WHERE printer=? AND key='PrinterDriverData' AND name=?");
    s.Bind(1, p->name).Bind(2, std::u16string(kCapsValue));
    s.Run();
  }
}

}  // namespace platform::spooler

WINBASEAPI BOOL WINAPI EnumPrintProcessorDatatypesW(LPWSTR pName, LPWSTR pPrintProcessorName, DWORD Level,
                                                    LPBYTE pDatatypes, DWORD cbBuf, LPDWORD pcbNeeded,
                                                    LPDWORD pcReturned) {
  try {
    if (!pcbNeeded || !pcReturned) return Fail(ERROR_INVALID_PARAMETER);
    *pcReturned = 0;
    if (pName && *pName && !IsLocalServer(pName)) return Fail(ERROR_INVALID_NAME);
    if (Level != 1) return Fail(ERROR_INVALID_LEVEL);
    if (!pPrintProcessorName || !*pPrintProcessorName) return Fail(ERROR_INVALID_PARAMETER);
    DWORD err = 0;
    HMODULE m = LoadPrintProcessor(pPrintProcessorName, &err);
    if (!m) return Fail(err == ERROR_UNKNOWN_PRINTPROCESSOR ? err : ERROR_UNKNOWN_PRINTPROCESSOR);
    auto names = ProcessorDatatypes(m, pPrintProcessorName);
    FreeLibrary(m);
    BOOL ok = PackBuffer(pDatatypes, cbBuf, pcbNeeded, sizeof(DATATYPES_INFO_1W) * names.size(), [&](Packer& pk) {
      for (auto& n : names) pk.Record<DATATYPES_INFO_1W>()->pName = pk.String(n);
    });
    if (ok) *pcReturned = static_cast<DWORD>(names.size());
    return ok;
  } catch (...) {
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
}

WINBASEAPI BOOL WINAPI GetJobAttributes(LPWSTR pPrinterName, LPDEVMODEW pDevmode, PATTRIBUTE_INFO_3 pAttributeInfo) {
  try {
    if (!pPrinterName || !pAttributeInfo) return Fail(ERROR_INVALID_PARAMETER);
    HANDLE h = nullptr;
    if (!OpenPrinterW(pPrinterName, &h, nullptr)) return FALSE;
    bool answered = false;
    DWORD need = 0;
    GetPrinterDriverW(h, nullptr, 3, nullptr, 0, &need);
    std::vector<BYTE> buf(need ? need : 1);
    if (need && GetPrinterDriverW(h, nullptr, 3, buf.data(), need, &need)) {
      auto* di = reinterpret_cast<DRIVER_INFO_3W*>(buf.data());
      HMODULE m = di->pConfigFile && *di->pConfigFile ? LoadLibraryW(di->pConfigFile) : nullptr;
      if (m) {
        auto fn = reinterpret_cast<PFN_DrvQueryJobAttributes>(
            reinterpret_cast<void*>(GetProcAddress(m, "DrvQueryJobAttributes")));
        if (fn) {
          ATTRIBUTE_INFO_3 a{};
          if (fn(h, pDevmode, 3, reinterpret_cast<LPBYTE>(&a))) {
            *pAttributeInfo = a;
            answered = true;
          }
        }
        FreeLibrary(m);
      }
    }
    // Until a configuration module answers them, the queue's settings may
    // say what the job asks and the device does: pages per side of the job
    // and of the device, and the copies the device makes per request.
    DWORD jobNup = 0, deviceNup = 0, deviceCopies = 0;
    auto setting = [&](const char16_t* name, DWORD* out) {
      DWORD type = 0, value = 0, size = 0;
      if (GetPrinterDataW(h, name, &type, reinterpret_cast<LPBYTE>(&value), sizeof value, &size) == ERROR_SUCCESS &&
          type == REG_DWORD && value > 0)
        *out = value;
    };
    setting(u"JobPagesPerSide", &jobNup);
    setting(u"DevicePagesPerSide", &deviceNup);
    setting(u"DeviceCopies", &deviceCopies);
    ClosePrinter(h);
    auto apply = [&](ATTRIBUTE_INFO_3& a) {
      if (jobNup) a.dwJobNumberOfPagesPerSide = jobNup;
      if (deviceNup) a.dwDrvNumberOfPagesPerSide = deviceNup;
      if (deviceCopies) a.dwDrvNumberOfCopies = deviceCopies;
    };
    if (answered) apply(*pAttributeInfo);
    if (!answered) {
      // The devmode's own answer: what the job asks, nothing the device does.
      ATTRIBUTE_INFO_3 a{};
      a.dwJobNumberOfPagesPerSide = 1;
      a.dwDrvNumberOfPagesPerSide = 1;
      a.dwJobNumberOfCopies = 1;
      a.dwDrvNumberOfCopies = 1;
      if (pDevmode && pDevmode->dmSize >= 76) {
        if ((pDevmode->dmFields & DM_COPIES) && pDevmode->dmCopies > 0) a.dwJobNumberOfCopies = pDevmode->dmCopies;
        a.dmPrintQuality = pDevmode->dmPrintQuality;
        if (pDevmode->dmSize >= 98) a.dmYResolution = pDevmode->dmYResolution;
      }
      apply(a);
      *pAttributeInfo = a;
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  } catch (...) {
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
}
