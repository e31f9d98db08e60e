// Thin stand-ins for the queue initialisation and query steps the trees and
// document events call, until those steps are built here. The self-test
// switch is read as the tools set it, so the dumps can be switched on.
#include "ui/autoconfig/cbidi.h"
#include "ui/core/jx_print_ui.h"
#include "win32/registry.h"

namespace {
constexpr const char16_t* kSelfTestKey = u"SOFTWARE\\Morvane-Tessaly\\JXSelfTestMode";
}

void CJXPrintUI::RecordHelperXmlFile(HANDLE) {}
int CJXPrintUI::ApplyDMCSettingsToSheet(int) { return 1; }
void CJXPrintUI::ApplyDMCTrayInstallation(HANDLE, DWORD) {}
void CJXPrintUI::ApplyUserCustomForm(DEVMODEW*, HANDLE) {}
void CJXPrintUI::DetectEarlyWarmUpSupport(IJXCoreUIHelper*, CBIDI*) {}
HRESULT SendEarlyWarmUp(HANDLE, const void*, int) { return E_FAIL; }

bool IsSelfTestMode() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kSelfTestKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD value = 0, size = sizeof value, type = 0;
  const bool on = RegQueryValueExW(key, u"SelfTestMode", nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size) ==
                      ERROR_SUCCESS &&
                  type == REG_DWORD && value != 0;
  RegCloseKey(key);
  return on;
}

void WriteSelfTestNames(const char16_t* featureDump, const char16_t* helperDump, const char16_t* logFile,
                        int sheetKind) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kSelfTestKey, 0, KEY_WRITE, &key) != ERROR_SUCCESS) return;
  auto put = [&](const char16_t* name, const char16_t* text) {
    if (!text) return;
    DWORD units = 0;
    while (text[units]) ++units;
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), (units + 1) * sizeof(char16_t));
  };
  put(sheetKind == 1 ? u"OemUIDocPropFeature" : u"OemUIPrnPropFeature", featureDump);
  put(sheetKind == 1 ? u"DocumentPropLogFile" : u"PrintPropLogFile", logFile);
  put(u"GPDPPDFeature", helperDump);
  RegCloseKey(key);
}
