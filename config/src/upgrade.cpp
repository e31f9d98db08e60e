#include "upgrade.h"

#include <string>

#include "foundation/user_printer_settings.h"
#include "module_table.h"
#include "settings/tickets/jct_manager.h"
#include "win32/spooler.h"

namespace cfg {
namespace {

DWORD ReadJctDword(HANDLE printer, const char16_t* name, DWORD& value) {
  DWORD type = 0, needed = 0;
  return GetPrinterDataExW(printer, kJctDataKey, name, &type, reinterpret_cast<BYTE*>(&value), sizeof value, &needed);
}

}  // namespace

bool RetrieveJctForUpgrade(const char16_t* shortName) {
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
  std::u16string name = shortName ? shortName : u"";
  if (!OpenPrinterW(name.c_str(), &printer, &defaults)) return false;
  DWORD supports = 0;
  bool ok;
  if (ReadJctDword(printer, u"SupportsJCT", supports) == ERROR_SUCCESS && supports == 1) {
    ok = true;
  } else {
    JCTRetriever retriever(name.c_str());
    retriever.CreateFeatures();
    supports = 0;
    if (ReadJctDword(printer, u"SupportsJCT", supports) == ERROR_SUCCESS && supports == 2)
      retriever.SetExtendedMediaLists(true);
    ok = retriever.ApplyDefaults();
    ok = retriever.SaveAll() && ok;
  }
  ClosePrinter(printer);
  return ok;
}

void PrepareUpgradedQueue(const char16_t* printerName) {
  HANDLE printer = nullptr;
  if (!printerName || !OpenPrinterW(printerName, &printer, nullptr)) return;
  if (IsQuessaPrinter(printer)) {
    DWORD type = 0, needed = 0;
    DWORD rc = GetPrinterDataExW(printer, kJctDataKey, u"MediaSize", &type, nullptr, 0, &needed);
    if (rc != ERROR_MORE_DATA) RetrieveJctForUpgrade(NormalizePrinterName(printerName).c_str());
  }
  ClosePrinter(printer);
}

}  // namespace cfg
