// Whether the queue's device speaks the print contract, and in which
// version, decided once per CJXCommon object from the bidi answers.
#include <cstring>
#include <string>
#include <vector>

#include "foundation/jx_common.h"
#include "foundation/byte_codec.h"
#include "foundation/user_printer_settings.h"
#include "platform/text.h"
#include "win32/spooler.h"

using std::u16string;

namespace {

// The bidi answers of the queue as the bidi library keeps them in printer
// data. The foundation sits below that library, so it reads the values
// directly; a buffer (new[]) is handed out only on success.
constexpr const char16_t* kBidiAnswers = u"PrinterDriverData\\BidiCache";

bool ReadBidiAnswer(HANDLE printer, const char16_t* name, DWORD wantedType, DWORD wantedSize, BYTE** data) {
  *data = nullptr;
  if (!printer) return false;
  DWORD type = 0, needed = 0;
  std::vector<BYTE> buffer(wantedSize, 0);
  DWORD rc = GetPrinterDataExW(printer, kBidiAnswers, name, &type, buffer.data(), wantedSize, &needed);
  if (rc != ERROR_SUCCESS || type != wantedType) return false;
  *data = new BYTE[wantedSize]();
  std::memcpy(*data, buffer.data(), wantedSize);
  return true;
}

// Both version answers, or false.
bool ReadVersion(HANDLE printer, uint32_t& major, uint32_t& minor) {
  BYTE* a = nullptr;
  BYTE* b = nullptr;
  bool okMajor = ReadBidiAnswer(printer, u"PRINT_CONTRACT_VERSION_MAJOR", REG_DWORD, 4, &a);
  bool okMinor = ReadBidiAnswer(printer, u"PRINT_CONTRACT_VERSION_MINOR", REG_DWORD, 4, &b);
  bool ok = okMajor && okMinor && a && b;
  if (ok) {
    major = DwordAt(a);
    minor = DwordAt(b);
  }
  delete[] a;
  delete[] b;
  return ok;
}

bool EacStatusThree(HANDLE printer) {
  DWORD value = 0;
  return printer && GetPrinterDataDword(printer, u"EACStatus", &value) == ERROR_SUCCESS && value == 3;
}

}  // namespace

int32_t CJXCommon::GetPrintContractLevel(HANDLE printer) {
  if (printContractLevel_) return *printContractLevel_;
  printContractLevel_ = new (std::nothrow) int32_t(0);
  if (!printContractLevel_) return 0;
  uint32_t major = 0, minor = 0;
  if (ReadVersion(printer, major, minor)) {
    if (major != 0 || minor != 0)
      *printContractLevel_ = 2;
    else if (EacStatusThree(printer))
      *printContractLevel_ = 1;
  }
  return *printContractLevel_;
}

int32_t CJXCommon::GetPrintContractVersion(HANDLE printer) {
  if (printContractVersion_) return *printContractVersion_;
  printContractVersion_ = new (std::nothrow) int32_t(0);
  if (!printContractVersion_) return 0;
  uint32_t major = 0, minor = 0;
  if (ReadVersion(printer, major, minor)) *printContractVersion_ = int32_t(major * 10u + minor);
  return *printContractVersion_;
}

void CJXCommon::ForcePrintContractLevel() {
  delete printContractLevel_;
  printContractLevel_ = new (std::nothrow) int32_t(2);
}

void CJXCommon::SetPrintContractVersion(int32_t version) {
  delete printContractVersion_;
  printContractVersion_ = new (std::nothrow) int32_t(version);
}

bool IsInkSettingsEnabled(HANDLE printer) {
  BYTE* data = nullptr;
  bool read = ReadBidiAnswer(printer, u"INK-SETTINGS-ENABLE", REG_BINARY, 4, &data);
  CJXCommon common;
  const int32_t level = common.GetPrintContractLevel(printer);
  bool enabled = read && data && data[0] == (level == 2 ? 2 : 1);
  delete[] data;
  return enabled;
}

namespace {

struct Selected {
  char16_t* text = nullptr;
  bool read = false;
  ~Selected() { delete[] reinterpret_cast<BYTE*>(text); }
  bool Differs(const char16_t* value) const { return read && text && !platform::EqualsNoCase(text, value); }
};

void ReadSelected(IJXCoreUIHelper* core, const char16_t* feature, Selected& out) {
  out.read = core->GetOption(feature, &out.text, -1, 0) == kCoreOk && out.text;
}

}  // namespace

bool HasPrintContractAccessories(IJXCoreUIHelper* core) {
  if (!core) return false;
  Selected legacy;
  ReadSelected(core, u"AccessoryOutputBins", legacy);
  if (!legacy.read || u16string(legacy.text) != u"None") return false;
  Selected bin, cfold, vfold, staple, booklet, punch;
  ReadSelected(core, u"PCOptionalOutputBin", bin);
  ReadSelected(core, u"PCCFoldUnit", cfold);
  ReadSelected(core, u"PCVFoldUnit", vfold);
  ReadSelected(core, u"StaplingUnit_PC", staple);
  ReadSelected(core, u"BookletMakerUnit_PC", booklet);
  ReadSelected(core, u"JXPunchUnitType", punch);
  if (bin.Differs(u"None")) return true;
  for (const Selected* unit : {&cfold, &vfold, &staple, &booklet})
    if (unit->Differs(u"NOTINSTALLED")) return true;
  return punch.read && u16string(punch.text).find(u"_PC") != u16string::npos;
}

bool CJXCommon::HasAccessoriesWithoutPrintContract(IJXCoreUIHelper* core, int skip) {
  HANDLE printer = core ? core->GetPrinterHandle() : nullptr;
  if (printer && EacStatusThree(printer)) return false;
  if (skip) return false;
  if (GetPrintContractLevel(printer) != 0) return false;
  return HasPrintContractAccessories(core);
}
