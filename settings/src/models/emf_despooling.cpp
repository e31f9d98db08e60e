#include "settings/models/emf_despooling.h"

#include <vector>

#include "foundation/vorla_ini_helper.h"
#include "platform/text.h"
#include "win32/windows.h"

namespace {

// The queue's PRINTER_INFO_2, or false.
bool ReadPrinterInfo2(HANDLE printer, std::vector<BYTE>& buffer) {
  DWORD needed = 0;
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  if (needed < sizeof(PRINTER_INFO_2W)) return false;
  buffer.assign(needed, 0);
  return GetPrinterW(printer, 2, buffer.data(), needed, &needed) != FALSE;
}

int OsKindFromVersion() {
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
  if (!GetVersionExW(&info)) return 0;
  if (info.dwMajorVersion == 5) return info.dwMinorVersion <= 2 ? int(info.dwMinorVersion) + 1 : 0;
  return info.dwMajorVersion == 6 ? 4 : 6;
}

}  // namespace

int ClassifyPrintProcessorName(HANDLE printer, const std::u16string& name) {
  if (name.empty() || name.size() > 29) return 3;
  char16_t own[CVorlaIniHelper::kMinOutput + 1] = {};
  CVorlaIniHelper ini;
  if (ini.Open(printer)) ini.GetComponentFileName(own, u"TOVPROC.DLL", u"Component_F_B");
  std::u16string ownName = own[0] ? platform::ToUpper(own) : u"TOVPROC.DLL";
  std::u16string upper = platform::ToUpper(name);
  if (upper == ownName) return 1;
  if (upper == u"WINPRINT.DLL") return 2;
  return upper.find(u"JX") != std::u16string::npos ? 1 : 3;
}

EmfDespoolingSources DefaultEmfDespoolingSources() {
  EmfDespoolingSources s;
  s.printProcessorKind = ClassifyPrintProcessorName;
  s.osKind = OsKindFromVersion;
  return s;
}

BOOL IsEmfDespoolingAllowed(HANDLE printer, const EmfDespoolingSources& sources) {
  if (!printer) return TRUE;
  std::vector<BYTE> info;
  if (!ReadPrinterInfo2(printer, info)) return TRUE;
  if (!(reinterpret_cast<const PRINTER_INFO_2W*>(info.data())->Attributes & PRINTER_ATTRIBUTE_NETWORK)) return TRUE;

  std::vector<BYTE> again;
  if (ReadPrinterInfo2(printer, again)) {
    const auto* p2 = reinterpret_cast<const PRINTER_INFO_2W*>(again.data());
    std::u16string processor = p2->pPrintProcessor ? std::u16string(p2->pPrintProcessor) : std::u16string();
    int kind = sources.printProcessorKind ? sources.printProcessorKind(printer, processor) : 3;
    if (kind != 1) return FALSE;
  }
  DWORD type = 0, value = 0, needed = 0;
  if (GetPrinterDataW(printer, u"EmfDespoolingSetting", &type, reinterpret_cast<BYTE*>(&value), sizeof value,
                      &needed) == ERROR_SUCCESS &&
      needed == sizeof value && value != 0)
    return FALSE;
  int os = sources.osKind ? sources.osKind() : 0;
  return os == 2 ? FALSE : TRUE;
}
