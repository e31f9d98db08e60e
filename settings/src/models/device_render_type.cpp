#include "settings/models/device_render_type.h"

#include <algorithm>
#include <vector>

#include "foundation/byte_codec.h"
#include "foundation/user_printer_settings.h"
#include "platform/gpd.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/unidrv_driver.h"
#include "win32/memory.h"
#include "win32/registry.h"
#include "win32/spooler.h"

namespace {

// Lower-case keywords of colour model names, in the order they are tried.
constexpr const char16_t* kColorKeywords[] = {
    u"color",   u"corrano", u"4550",     u"inkjet",      u"tovelin",     u"ravelin c", u"adv c",
    u"service", u"publish", u"selbrook", u"arvelle c28", u"sondrik c35", u"kestrin x", u"kestrin c"};
// A monochrome model of the office ink-jet line whose name carries a keyword.
constexpr const char16_t* kExcludedModel = u"officeink mono 200";

constexpr const char16_t* kOverrideValue = u"QuesOverrideColor";

bool ReadDword(HANDLE printer, const char16_t* name, DWORD* value) {
  DWORD type = 0, needed = 0, data = 0;
  if (GetPrinterDataW(printer, name, &type, reinterpret_cast<BYTE*>(&data), sizeof data, &needed) != ERROR_SUCCESS ||
      needed != sizeof data)
    return false;
  *value = data;
  return true;
}

// The queue's level-2 record, empty when it cannot be read.
std::vector<BYTE> QueueRecord(HANDLE printer) {
  DWORD needed = 0;
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  if (!needed) return {};
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterW(printer, 2, buffer.data(), needed, &needed)) return {};
  return buffer;
}

// A second handle of the queue with full access, or null.
HANDLE OpenAdministrable(HANDLE printer) {
  const std::vector<BYTE> buffer = QueueRecord(printer);
  if (buffer.empty()) return nullptr;
  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
  HANDLE full = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!info->pPrinterName || !OpenPrinterW(info->pPrinterName, &full, &defaults)) return nullptr;
  return full;
}

// The model (driver) name of the queue, empty when it cannot be read.
std::u16string QueueModelName(HANDLE printer) {
  const std::vector<BYTE> buffer = QueueRecord(printer);
  if (buffer.empty()) return {};
  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
  return info->pDriverName ? std::u16string(info->pDriverName) : std::u16string();
}

}  // namespace

LONG CDeviceRenderTypeHandler::GetDefaultRenderType() { return kRenderMono; }

int CDeviceRenderTypeHandler::SetRenderType(LONG renderType) {
  renderType_ = renderType;
  return 1;
}

LONG CDeviceRenderTypeHandler::ResolveRenderType(int mode, std::u16string modelName, int pdlKind,
                                                 std::u16string pdlVersion) {
  LONG result = GetDefaultRenderType();
  LONG p = EvaluatePdl(pdlKind, std::move(pdlVersion));
  LONG m = EvaluateModelName(std::move(modelName));
  if (mode == -1) result = CombineRenderTypes(p, m);
  else if (mode == 0) result = p != 0 ? kRenderColor : kRenderMono;
  else if (mode == 1) result = kRenderMono;
  SetRenderType(result);
  return renderType_;
}

LONG CDeviceRenderTypeHandler::ResolveDynamicRenderType(bool* monochrome, std::u16string modelName, int pdlKind,
                                                        int dynamicMode) {
  LONG result = GetDefaultRenderType();
  if (!monochrome) return renderType_;
  LONG p = EvaluatePdl(pdlKind, std::u16string());
  LONG m = EvaluateModelName(std::move(modelName));
  if (dynamicMode == 1) result = kRenderColor;
  else if (dynamicMode == 2 || dynamicMode == -1) result = CombineRenderTypes(p, m);
  else result = kRenderMono;
  SetRenderType(result);
  *monochrome = result != kRenderColor;
  return renderType_;
}

LONG CDeviceRenderTypeHandler::EvaluatePdl(int pdlKind, std::u16string pdlVersion) {
  return pdlKind == 3 && IsPcl5eVersion(std::move(pdlVersion)) ? 0 : -1;
}

LONG CDeviceRenderTypeHandler::EvaluateModelName(std::u16string modelName) {
  if (modelName.empty()) return -1;
  return IsColorModelName(std::move(modelName)) ? 1 : 0;
}

bool CDeviceRenderTypeHandler::IsColorModelName(std::u16string modelName) {
  std::u16string lower = platform::ToLower(modelName);
  for (const char16_t* keyword : kColorKeywords)
    if (lower.find(keyword) != std::u16string::npos) return lower.find(kExcludedModel) == std::u16string::npos;
  return false;
}

LONG CDeviceRenderTypeHandler::CombineRenderTypes(LONG a, LONG b) {
  if (a == b && a != -1) return a;
  if (a == -1 && b == -1) return GetDefaultRenderType();
  if (a == -1) return b;
  if (b == -1) return GetDefaultRenderType();
  return kRenderMono;
}

bool CDeviceRenderTypeHandler::IsPcl5eVersion(std::u16string pdlVersion) {
  return pdlVersion.find(u"5.00E") != std::u16string::npos;
}

bool CDeviceRenderTypeHandlerCore::IsPcl5eVersion(std::u16string pdlVersion) {
  if (pdlVersion.empty() && printer_) {
    BYTE* data = nullptr;
    DWORD size = 0;
    if (GetPrinterDataGlobalAlloc(printer_, u"PDL-PCL5", &data, &size) == ERROR_SUCCESS && data)
      pdlVersion = WideTextOfBytes(data, size);
    if (data) GlobalFree(data);
  }
  return CDeviceRenderTypeHandler::IsPcl5eVersion(std::move(pdlVersion));
}

bool CDeviceRenderTypeHandlerCore::ReadStoredColor(LONG* value) {
  if (!printer_) return false;
  DWORD disposition = 0;
  if (HKEY key = OpenUserPrinterKey(printer_, false, &disposition, nullptr)) {
    DWORD type = 0, data = 0, size = sizeof data;
    LONG rc = RegQueryValueExW(key, kOverrideValue, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size);
    RegCloseKey(key);
    if (rc == ERROR_SUCCESS && size == sizeof data) {
      *value = LONG(data);
      return true;
    }
  }
  DWORD data = 0;
  if (ReadDword(printer_, kOverrideValue, &data) || ReadDword(printer_, u"QuesIsColorDevice", &data)) {
    *value = LONG(data);
    return true;
  }
  return false;
}

LONG CDeviceRenderTypeHandlerCore::GetColorOverride() {
  if (renderType_ != kRenderUndecided) return renderType_;
  if (!printer_) return 0;
  LONG stored = 0;
  if (ReadStoredColor(&stored)) return stored;
  // Nothing has answered for the device yet (a file or parallel port, or a
  // queue no device configuration has reached): the queue's model is all
  // that is known of it, so a colour model is not made to print grey.
  return IsColorModelName(QueueModelName(printer_)) ? kRenderColor : kRenderMono;
}

std::u16string QueueModelClass(HANDLE printer) {
  if (!printer) return {};
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
  if (!needed) return {};
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterDriverW(printer, nullptr, 2, buffer.data(), needed, &needed)) return {};
  const auto* info = reinterpret_cast<const DRIVER_INFO_2W*>(buffer.data());
  const auto path = info->pDataFile ? platform::MapWindowsPath(info->pDataFile) : std::nullopt;
  if (!path) return {};
  std::string error;
  const auto gpd = platform::GpdFile::Load(*path, &error);
  if (!gpd) return {};
  const platform::GpdSelections selections = platform::ReadPrinterSelections(printer, *gpd);
  const auto found = selections.find("DynamicRender");
  return found == selections.end() ? std::u16string() : platform::FromUtf8(found->second);
}

bool QueuePrintsColor(HANDLE printer) { return QueuePrintsColor(printer, QueueModelClass(printer)); }

bool QueuePrintsColor(HANDLE printer, const std::u16string& modelClass) {
  if (platform::EqualsNoCase(modelClass, u"MONODEVICE")) return false;
  CDeviceRenderTypeHandlerCore handler(kRenderUndecided, printer);
  LONG stored = 0;
  if (handler.ReadStoredColor(&stored)) return stored == kRenderColor;
  if (platform::EqualsNoCase(modelClass, u"COLORDEVICE")) return true;
  // A queue outside the printer-selection kind has no device to report for
  // it: a model that is not monochrome prints colour there.
  DWORD selection = 0;
  if (!printer || !ReadDword(printer, u"QuessaPrinter", &selection) || selection == 0) return true;
  return handler.GetColorOverride() == kRenderColor;
}

int CDeviceRenderTypeHandlerCore::SetColorOverride(LONG value) {
  if (!printer_) return 0;
  DWORD data = DWORD(value);
  if (HANDLE full = OpenAdministrable(printer_)) {
    DWORD rc = SetPrinterDataW(full, kOverrideValue, REG_DWORD, reinterpret_cast<BYTE*>(&data), sizeof data);
    ClosePrinter(full);
    if (rc == ERROR_SUCCESS) return 1;
  }
  // Without the right to change the queue, the user's own key holds the choice.
  DWORD disposition = 0;
  HKEY key = OpenUserPrinterKey(printer_, true, &disposition, nullptr);
  if (!key) return 0;
  LONG rc = RegSetValueExW(key, kOverrideValue, 0, REG_DWORD, reinterpret_cast<BYTE*>(&data), sizeof data);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS ? 1 : 0;
}

int CDeviceRenderTypeHandlerCore::ClearColorOverride() {
  if (!printer_) return 0;
  if (HANDLE full = OpenAdministrable(printer_)) {
    DWORD rc = DeletePrinterDataW(full, kOverrideValue);
    ClosePrinter(full);
    return rc == ERROR_SUCCESS ? 1 : 0;
  }
  DWORD disposition = 0;
  HKEY key = OpenUserPrinterKey(printer_, true, &disposition, nullptr);
  if (!key) return 0;
  LONG rc = RegDeleteValueW(key, kOverrideValue);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS ? 1 : 0;
}

void CDeviceRenderTypeHandlerCore::ReadDynamicRenderType() {
  DWORD value = 0;
  if (printer_ && ReadDword(printer_, u"DynamicRenderType", &value)) dynamicRenderType_ = LONG(value);
}

DWORD GetPrinterDataGlobalAlloc(HANDLE printer, const char16_t* valueName, BYTE** out, DWORD* size) {
  if (out) *out = nullptr;
  if (size) *size = 0;
  DWORD type = 0, needed = 0;
  DWORD rc = GetPrinterDataW(printer, valueName, &type, nullptr, 0, &needed);
  if (rc != ERROR_MORE_DATA || !out) return rc;
  // Two spare zero bytes keep a text value terminated however it was stored.
  auto* buffer = static_cast<BYTE*>(GlobalAlloc(GPTR, needed + 2));
  if (!buffer) return ERROR_NOT_ENOUGH_MEMORY;
  DWORD read = 0;
  rc = GetPrinterDataW(printer, valueName, &type, buffer, needed, &read);
  *out = buffer;
  if (size && rc == ERROR_SUCCESS) *size = std::min(read, needed);
  return rc;
}
