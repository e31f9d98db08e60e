// The older watermark store: one printer-data value per watermark, named
// "JXWATERMARKDATA" and its index, with their count in "JXWMREGDATA". The
// pool replaced it; all that is left to do with it is delete it.
#include <string>

#include "platform/text.h"
#include "foundation/core_ui_helper.h"
#include "ui/preview/watermark_dlg.h"
#include "win32/spooler.h"

namespace {

constexpr const char16_t* kLegacyCountValue = u"JXWMREGDATA";
constexpr const char16_t* kLegacyValuePrefix = u"JXWATERMARKDATA";
// The old writer named its values in a 20-character buffer: the prefix
// leaves room for four digits, so no index above 9999 was ever written. A
// damaged count therefore never sends the loop past that.
constexpr DWORD kLegacyIndexLimit = 10000;

// A value exists when a 32-byte read succeeds or finds it longer.
bool LegacyValueExists(HANDLE printer, const char16_t* name) {
  BYTE probe[32] = {};
  DWORD type = 0, needed = 0;
  const DWORD status = GetPrinterDataW(printer, name, &type, probe, sizeof probe, &needed);
  return status == ERROR_SUCCESS || status == ERROR_MORE_DATA;
}

}  // namespace

void RemoveLegacyWatermarkData(IJXCoreUIHelper* core) {
  HANDLE printer = core ? core->GetPrinterHandle() : nullptr;
  if (!printer) return;
  BYTE countBytes[4] = {};
  DWORD type = 0, needed = 0;
  if (GetPrinterDataW(printer, kLegacyCountValue, &type, countBytes, sizeof countBytes, &needed) != ERROR_SUCCESS)
    return;
  const DWORD count = DWORD(countBytes[0]) | DWORD(countBytes[1]) << 8 | DWORD(countBytes[2]) << 16 |
                      DWORD(countBytes[3]) << 24;
  for (DWORD i = 0; i < count && i < kLegacyIndexLimit; ++i) {
    const std::u16string name = kLegacyValuePrefix + platform::FromUtf8(std::to_string(i));
    if (LegacyValueExists(printer, name.c_str())) DeletePrinterDataW(printer, name.c_str());
  }
  if (LegacyValueExists(printer, kLegacyCountValue)) DeletePrinterDataW(printer, kLegacyCountValue);
}
