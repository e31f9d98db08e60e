// The PCL XL frame around the job's pages.
#include "render/job/page_frame.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "render/common/render_settings.h"
#include "render/job/job_cycle.h"
#include "render/pclxl/pclxl_writer.h"
#include "render/pjl/pjl_job_header.h"
#include "foundation/jx_common.h"
#include "foundation/kaly_print_driver.h"
#include "foundation/print_quality_modes.h"
#include "foundation/process_markers.h"
#include "foundation/queue_queries.h"
#include "foundation/user_printer_settings.h"
#include "platform/text.h"
#include "settings/devmode/private_devmode.h"
#include "win32/registry.h"
#include "settings/preconfig/print_policy.h"
#include "win32/spooler.h"
#include "win32/strings.h"

namespace {

constexpr uint8_t kAttrMediaType = 0x27;
constexpr uint8_t kAttrOrientation = 0x28;
constexpr uint8_t kAttrPageOrigin = 0x2A;
constexpr uint8_t kAttrSimplexPageMode = 0x34;
constexpr uint8_t kAttrDuplexPageMode = 0x35;
constexpr uint8_t kAttrVendorCode = 0x91;
constexpr uint8_t kAttrVendorValue = 0x93;

// Settings-block fields of the page attributes.
constexpr size_t kSettingsOrientationCopy = HeaderSettingsOffset::Orientation;
constexpr size_t kSettingsRotate180 = HeaderSettingsOffset::Rotate180;
constexpr size_t kSettingsBooklet = HeaderSettingsOffset::Booklet;
constexpr size_t kSettingsBackSideFlip = HeaderSettingsOffset::BackSideFlip;
constexpr size_t kSettingsManualDuplex = EnableSettingsOffset::ManualDuplexOn;

DWORD Settings32(const BYTE* s, size_t off) {
  return static_cast<DWORD>(s[off]) | (static_cast<DWORD>(s[off + 1]) << 8) | (static_cast<DWORD>(s[off + 2]) << 16) |
         (static_cast<DWORD>(s[off + 3]) << 24);
}
void Set32(BYTE* s, size_t off, DWORD v) {
  for (int i = 0; i < 4; ++i) s[off + static_cast<size_t>(i)] = static_cast<BYTE>(v >> (8 * i));
}
void Set16(BYTE* s, size_t off, WORD v) {
  s[off] = static_cast<BYTE>(v);
  s[off + 1] = static_cast<BYTE>(v >> 8);
}

DWORD SpoolWrite(void* context, const void* data, DWORD size) {
  return WriteSpoolBytes(static_cast<PDEVOBJ>(context), data, size);
}

PclXlWriter* OpenWriter(PDEVOBJ pdevobj) { return OpenSpoolWriter(pdevobj, PclXlWriter::kDefaultCapacity); }

RenderPDEV* PdevOf(PDEVOBJ pdevobj) {
  if (!pdevobj) return nullptr;
  auto* pdev = static_cast<RenderPDEV*>(pdevobj->pdevOEM);
  return pdev && pdev->signature == kRenderPdevSignature ? pdev : nullptr;
}

bool ProductIsVerod(PDEVOBJ pdevobj) {
  std::string v;
  return ReadDriverOption(pdevobj, "ProductClass", &v) && lstrcmpiA(v.c_str(), "VEROD") == 0;
}

void Append(std::string& text, const char* line) {
  text += line;
  text += '\n';
}

// The protocol class of the stream header from the device's PCL XL version.
void ReadProtocolClass(HANDLE printer, int* cls, int* rev) {
  *cls = 2;
  *rev = 1;
  if (!printer) return;
  DWORD type = 0, needed = 0;
  std::u16string name = u"PDL-PCL6";
  GetPrinterDataW(printer, name.data(), &type, nullptr, 0, &needed);
  if (needed == 0) return;
  std::vector<BYTE> buffer(needed + 2, 0);
  if (GetPrinterDataW(printer, name.data(), &type, buffer.data(), needed, &needed) != ERROR_SUCCESS) return;
  std::u16string text;
  for (size_t i = 0; i + 1 < buffer.size(); i += 2) {
    char16_t c = static_cast<char16_t>(buffer[i] | (buffer[i + 1] << 8));
    if (!c) break;
    text.push_back(c);
  }
  if (text.find(u"Version 2.0") != std::u16string::npos) {
    *rev = 0;
  } else if (text.find(u"Version 3.0") != std::u16string::npos) {
    *cls = 3;
    *rev = 0;
  }
}

LONG StandardVariable(PDEVOBJ pdevobj, DWORD index) {
  LONG value = 0;
  DWORD needed = 0;
  if (!pdevobj->pDrvProcs || !pdevobj->pDrvProcs->DrvGetStandardVariable ||
      !pdevobj->pDrvProcs->DrvGetStandardVariable(pdevobj, index, &value, sizeof value, &needed))
    return 0;
  return value;
}

}  // namespace

PclXlWriter* OpenSpoolWriter(PDEVOBJ pdevobj, int32_t capacity) {
  PclXlWriter* w = PclXlWriter::Create(capacity);
  if (w) PclXlWriter::SetDeviceContext(w, pdevobj, &SpoolWrite);
  return w;
}

void PhysicalPaperTenthsMm(PDEVOBJ pdevobj, LONG* width, LONG* length) {
  *width = *length = 0;
  if (!pdevobj) return;
  // The paper's size is kept in the description file's master units.
  LONG master = 1200;
  std::string units;
  if (ReadDriverOption(pdevobj, "MasterUnits", &units)) {
    size_t open = units.find('(');
    if (open != std::string::npos) {
      long v = std::strtol(units.c_str() + open + 1, nullptr, 10);
      if (v > 0 && v < 100000) master = static_cast<LONG>(v);
    }
  }
  const auto tenths = [&](LONG v) { return static_cast<LONG>((static_cast<int64_t>(v) * 254 + master / 2) / master); };
  *width = tenths(StandardVariable(pdevobj, SVI_PHYSPAPERWIDTH));
  *length = tenths(StandardVariable(pdevobj, SVI_PHYSPAPERLENGTH));
}

DWORD WriteSpoolBytes(PDEVOBJ pdevobj, const void* data, DWORD size) {
  if (!pdevobj || !pdevobj->pDrvProcs || !pdevobj->pDrvProcs->DrvWriteSpoolBuf || !data || size == 0) return 0;
  return pdevobj->pDrvProcs->DrvWriteSpoolBuf(pdevobj, const_cast<void*>(data), size);
}

bool IsExcelHost(const RenderPDEV* pdev) {
  if (!pdev || !pdev->settings) return false;
  return JXConstBlock(pdev->settings, kExpandedSettingsSize).AnsiText(JXOffset::HostProcessName, 15) == "excel.exe";
}

std::u16string GetExcelPrintQualityOverride(PDEVOBJ pdevobj) {
  if (!pdevobj || !pdevobj->hPrinter || IsSpoolerHostProcess()) return {};
  // The UI plug-in keeps Excel's print quality in the user's own key of the
  // queue.
  DWORD disposition = 0;
  HKEY key = OpenUserPrinterKey(pdevobj->hPrinter, false, &disposition, nullptr);
  if (!key) return {};
  char16_t buffer[260] = {};
  DWORD type = 0, size = sizeof buffer - sizeof(char16_t);
  const bool read = RegQueryValueExW(key, u"xlpq", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) ==
                        ERROR_SUCCESS &&
                    type == REG_SZ;
  RegCloseKey(key);
  return read ? std::u16string(buffer) : std::u16string();
}

DWORD GetExcelGrayscaleFlag(PDEVOBJ pdevobj) {
  if (!pdevobj || !pdevobj->hPrinter) return 0;
  BYTE* blob = nullptr;
  DWORD size = 0;
  DWORD flag = 0;
  if (ReadUserPrinterBinary(pdevobj->hPrinter, u"xl", &blob, &size) && blob && size > 0 && blob[0] != 0)
    flag = JXConstBlock(blob, size).U32(JXOffset::PrintInGrayscale);
  delete[] blob;
  return flag;
}

namespace {

// The print-quality lines without the EconoMode line; `economy` tells
// whether the group asks for economy printing.
BOOL BuildQualityLines(PDEVOBJ pdevobj, uint16_t* units, std::string* value, std::string* text, bool* economy) {
  *economy = false;
  value->clear();
  std::string keyword;
  const bool readable = ReadDriverOption(pdevobj, "PrintQualityGroup", &keyword);
  if (IsExcelHost(PdevOf(pdevobj))) keyword = platform::ToAnsi(GetExcelPrintQualityOverride(pdevobj));
  if (readable) {
    CJXCommon common;
    if (common.GetPrintContractVersion(pdevobj->hPrinter) >= 7) {
      static const char* const kNamed[] = {
          "PQGroup_DRAFT_PC",    "PQGroup_QUICKDRAFT_PC",  "PQGroup_STANDARD_PC",     "PQGroup_JXSTANDARD_PC",
          "PQGroup_PREMIUM_PC",  "PQGroup_DETAILED_PC",    "PQGroup_ECONOMODE_PC",    "PQGroup_NORMAL_PC",
          "PQGroup_BEST_PC",     "PQGroup_MAX_PC",         "PQGroup_JXHIGHSPEED_PC",  "PQGroup_JXTONERSAVE_PC",
          "PQGroup_JXCOLORSAVE_PC", "PQGroup_GENOFF_PC",   "PQGroup_PROFESSIONAL_PC", "PQGroup_PRESENTATION_PC",
          "PQGroup_MAXDPI_PC"};
      *text += "@PJL SET PRINTQUALITY=";
      const bool named = std::any_of(std::begin(kNamed), std::end(kNamed),
                                     [&](const char* k) { return lstrcmpiA(keyword.c_str(), k) == 0; });
      if (named) {
        char quality[260] = {};
        if (!GetPrintQualityValue(platform::FromAnsi(keyword).c_str(), quality)) return FALSE;
        *value = quality;
      } else {
        // A group the print contract does not name would leave the line
        // without a value, which the device refuses.
        *value = "NORMAL";
      }
    } else if (lstrcmpiA(keyword.c_str(), "PQGroup_ECONOMODE_PC") == 0) {
      *economy = true;
    } else {
      *text += "@PJL SET PRINTQUALITY=";
      *value = "NORMAL";
      for (const char* k : {"PQGroup_DRAFT_PC", "PQGroup_QUICKDRAFT_PC", "PQGroup_GENOFF_PC"})
        if (lstrcmpiA(keyword.c_str(), k) == 0) *value = "DRAFT";
      for (const char* k : {"PQGroup_PREMIUM_PC", "PQGroup_BEST_PC", "PQGroup_PRESENTATION_PC"})
        if (lstrcmpiA(keyword.c_str(), k) == 0) *value = "BEST";
      for (const char* k : {"PQGroup_DETAILED_PC", "PQGroup_MAX_PC", "PQGroup_MAXDPI_PC"})
        if (lstrcmpiA(keyword.c_str(), k) == 0) *value = "MAX";
    }
    *text += *value;
    if (*value == "ECONOMODE") *economy = true;
  }
  std::string resolution;
  if (!ReadDriverOption(pdevobj, "Resolution", &resolution)) return FALSE;
  *units = lstrcmpiA(resolution.c_str(), "300dpi") == 0 ? 300 : lstrcmpiA(resolution.c_str(), "1200dpi") == 0 ? 1200 : 600;
  return readable ? TRUE : FALSE;
}

}  // namespace

bool EconomodeFeatureWritesLine(PDEVOBJ pdevobj) {
  std::string option;
  return pdevobj && RenderPrintContractLevel(pdevobj->hPrinter) != 2 && ReadDriverOption(pdevobj, "Economode", &option);
}

bool PrintQualityGroupIsEconomy(PDEVOBJ pdevobj) {
  if (!pdevobj) return false;
  uint16_t units = 0;
  std::string value, text;
  bool economy = false;
  BuildQualityLines(pdevobj, &units, &value, &text, &economy);
  return economy;
}

BOOL BuildPrintQualityCommands(PDEVOBJ pdevobj, uint16_t* units, std::string* value, std::string* text) {
  if (!pdevobj || !units || !value || !text) return FALSE;
  bool economy = false;
  const BOOL ok = BuildQualityLines(pdevobj, units, value, text, &economy);
  // The EconoMode feature's own line carries the group's economy where the
  // model has one; the job says EconoMode once.
  if (economy && !EconomodeFeatureWritesLine(pdevobj)) {
    if (!text->empty()) *text += '\n';
    *text += "@PJL SET ECONOMODE=ON";
  }
  return ok;
}

std::string BuildResolutionLines(PDEVOBJ pdevobj, DWORD id, uint16_t* unitsX, uint16_t* unitsY) {
  uint16_t units = 600;
  std::string text;
  const char* dark = nullptr;
  auto darkLine = [&]() {
    if (!dark) dark = ProductIsVerod(pdevobj) ? "@PJL SET DARKENTEXT=MINIMUM" : "@PJL SET BITSPERPIXEL=1";
    return dark;
  };
  switch (id) {
    case 34: units = 300; Append(text, "@PJL SET RESOLUTION=300"); Append(text, "@PJL SET BITSPERPIXEL=1"); break;
    case 35: Append(text, "@PJL SET RESOLUTION=600"); Append(text, "@PJL SET BITSPERPIXEL=8"); break;
    case 36: units = 1200; Append(text, "@PJL SET RESOLUTION=1200"); Append(text, darkLine()); break;
    case 37: Append(text, "@PJL SET RESOLUTION=600"); Append(text, "@PJL SET BITSPERPIXEL=2"); break;
    case 38: Append(text, "@PJL SET RESOLUTION=600"); Append(text, darkLine()); break;
    case 40: {
      // The print-quality lines; without a quality the device prints at its
      // normal quality, 600 dots per inch.
      std::string value;
      if (!BuildPrintQualityCommands(pdevobj, &units, &value, &text)) {
        text = "@PJL SET PRINTQUALITY=NORMAL";
        units = 600;
      }
      RenderPDEV* pdev = PdevOf(pdevobj);
      if (value.empty() && pdev && IsExcelHost(pdev)) text = "@PJL SET PRINTQUALITY=NORMAL";
      if (!text.empty()) text += '\n';
      break;
    }
    case 52: Append(text, "@PJL SET RESOLUTION=600"); Append(text, "@PJL SET BITSPERPIXEL=4"); break;
    case 53: units = 1200; Append(text, "@PJL SET RESOLUTION=1200"); Append(text, "@PJL SET BITSPERPIXEL=8"); break;
    case 54:
    case 55: units = 1200; Append(text, "@PJL SET RESOLUTION=1200"); break;
    default: break;
  }
  Append(text, "@PJL ENTER LANGUAGE=PCLXL");
  *unitsX = *unitsY = units;
  return text;
}

void WriteResolutionAndSessionStart(PDEVOBJ pdevobj, DWORD id) {
  if (!pdevobj || !pdevobj->hPrinter) return;
  PclXlWriter* w = OpenWriter(pdevobj);
  if (!w) return;
  uint16_t x = 600, y = 600;
  std::string text = BuildResolutionLines(pdevobj, id, &x, &y);
  int cls = 2, rev = 1;
  // A model whose helper XML lists colour options takes the class of the
  // colour-treatment operators.
  if (HasModelColorOptions(pdevobj, PdevOf(pdevobj))) {
    cls = 3;
    rev = 0;
  } else {
    ReadProtocolClass(pdevobj->hPrinter, &cls, &rev);
  }
  text += BuildPclXlStreamHeader(cls, rev);
  if (text.size() > 999) text.resize(999);
  WriteSpoolBytes(pdevobj, text.data(), static_cast<DWORD>(text.size()));
  if (RenderPDEV* pdev = PdevOf(pdevobj)) RememberSessionUnits(pdev, x);
  PclXlWriter::WriteBeginSession(w, x, y);
  PclXlWriter::WriteOpenDataSource(w);
  PclXlWriter::Close(w);
}

void WritePageStart(PDEVOBJ pdevobj) {
  if (!pdevobj) {
    SetLastError(ERROR_INVALID_DATA);
    return;
  }
  PclXlWriter* w = OpenWriter(pdevobj);
  if (!w) return;
  RenderPDEV* pdev = PdevOf(pdevobj);
  if (pdev && pdev->settings) {
    LONG width = pdev->formWidth, length = pdev->formLength;
    // A page without a custom form would otherwise ask for a sheet of no
    // size: it gets the size of the paper the core lays out.
    if (width <= 0 || length <= 0) PhysicalPaperTenthsMm(pdevobj, &width, &length);
    PclXlWriter::WriteBeginPage(w, static_cast<uint16_t>(std::clamp<LONG>(width, 0, 0xFFFF)),
                                static_cast<uint16_t>(std::clamp<LONG>(length, 0, 0xFFFF)));
  }
  PclXlWriter::Close(w);
}

BOOL WritePageVendorUnique(RenderPDEV* pdev, PDEVOBJ pdevobj) {
  if (!pdev || !pdevobj) return FALSE;
  const BYTE bytes[12] = {0xC2, 0x00, 0x21, 0x78, 0x6A, 0xF8, kAttrVendorCode, 0xC0,
                          static_cast<BYTE>(pdev->wmFlag ? 1 : 0), 0xF8, kAttrVendorValue, PclXlOp::VendorUnique};
  return WriteSpoolBytes(pdevobj, bytes, sizeof bytes) == sizeof bytes;
}

void WritePageOrigin(PDEVOBJ pdevobj) {
  RenderPDEV* pdev = PdevOf(pdevobj);
  if (!pdev) return;
  PclXlWriter* w = OpenWriter(pdevobj);
  if (!w) return;
  PclXlWriter::PutSInt16XY(w, static_cast<int16_t>(pdev->marginX), static_cast<int16_t>(pdev->marginY));
  PclXlWriter::PutAttribute(w, kAttrPageOrigin);
  PclXlWriter::PutOperator(w, PclXlOp::SetPageOrigin);
  PclXlWriter::Close(w);
}

BOOL GetCopyCount(PDEVOBJ pdevobj, DWORD* copies, DWORD* needed) {
  if (!pdevobj) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  if (!copies) return FALSE;
  RenderPDEV* pdev = PdevOf(pdevobj);
  DWORD size = 0;
  if (pdev && pdev->driverInterface) {
    HRESULT hr = pdev->driverInterface->DrvGetStandardVariable(pdevobj, SVI_COPIES, copies, sizeof(DWORD), &size);
    if (needed) *needed = size;
    return SUCCEEDED(hr);
  }
  if (!pdevobj->pDrvProcs || !pdevobj->pDrvProcs->DrvGetStandardVariable) return FALSE;
  BOOL ok = pdevobj->pDrvProcs->DrvGetStandardVariable(pdevobj, SVI_COPIES, copies, sizeof(DWORD), &size);
  if (needed) *needed = size;
  return ok;
}

namespace {

void WriteUByteAttribute(PDEVOBJ pdevobj, uint8_t value, uint8_t attribute) {
  PclXlWriter* w = OpenWriter(pdevobj);
  if (!w) return;
  PclXlWriter::PutUByte(w, value);
  PclXlWriter::PutAttribute(w, attribute);
  PclXlWriter::Close(w);
}

void WriteMediaTypeText(PDEVOBJ pdevobj, const std::string& name) {
  PclXlWriter* w = OpenWriter(pdevobj);
  if (!w) return;
  PclXlWriter::PutUByteArray(w, reinterpret_cast<const uint8_t*>(name.data()),
                             static_cast<uint16_t>(std::min<size_t>(name.size(), 0xFFFF)));
  PclXlWriter::PutAttribute(w, kAttrMediaType);
  PclXlWriter::Close(w);
}

}  // namespace

int CompareWithRememberedPaper(const DEVMODEW* dm, const RenderPDEV* pdev) {
  if (!dm || !pdev) return 0;
  const int l = dm->dmPaperLength, w = dm->dmPaperWidth;
  const int rl = pdev->rememberedPaper[0], rw = pdev->rememberedPaper[1];
  if (l == rl) return std::abs(2 * w - rw) <= 10 ? 2 : 0;
  if (w == rl) return std::abs(2 * rw - l) <= 10 ? 1 : 0;
  return 0;
}

namespace {

bool OptionIs(const std::string& option, const char* value) { return lstrcmpiA(option.c_str(), value) == 0; }

bool OptionIn(const std::string& option, std::initializer_list<const char*> values) {
  for (const char* v : values)
    if (OptionIs(option, v)) return true;
  return false;
}

bool ManualDuplexOn(const RenderPDEV* pdev) {
  return Settings32(pdev->settings, kSettingsManualDuplex) == 1 || pdev->manualDuplex;
}

}  // namespace

void WritePageOrientation(PDEVOBJ pdevobj) {
  if (!pdevobj) {
    SetLastError(ERROR_INVALID_DATA);
    return;
  }
  RenderPDEV* pdev = PdevOf(pdevobj);
  const DEVMODEW* dm = pdevobj->pPublicDM;
  if (!pdev || !pdev->settings || !dm) return;
  const int n = JobPagesPerSheet(pdevobj, pdev);
  const bool nup26 = n == 2 || n == 6;
  const bool landscape = dm->dmOrientation == DMORIENT_LANDSCAPE;
  const DWORD booklet = Settings32(pdev->settings, kSettingsBooklet);
  bool t = false;
  if (ManualDuplexOn(pdev)) {
    if (pdev->manualDuplexPass != 0) {
      const int f = pdev->orientation;
      const bool b = Settings32(pdev->settings, kSettingsBackSideFlip) != 0;
      if (f == 1) t = b ? nup26 : !nup26;
      else if (f == 2) t = b ? !nup26 : nup26;
    }
    if (n == 2 && booklet != 0) t = false;
    std::string firstHalf;
    if (ReadDriverOption(pdevobj, "JXManualDuplexFirstHalfRotate", &firstHalf) && OptionIs(firstHalf, "FALSE")) t = !t;
  } else {
    // The cells of a landscape sheet of two or six pages hold their pages
    // turned with the page's top towards the sheet's left, which the device's
    // landscape turn carries to the paper's bottom edge: the sheet is turned
    // round so that the pages read upright, finished or not.
    t = landscape && nup26;
    std::string stapling;
    const bool haveStapling = ReadDriverOption(pdevobj, "Stapling", &stapling);
    if (haveStapling && OptionIs(stapling, "StitchingReverse") && n == 2 && booklet == 1) {
      // The first page of the job decides for all of its sheets.
      if (pdev->staplingLatch == 0) pdev->staplingLatch = t ? 1 : 2;
      t = pdev->staplingLatch == 1;
    }
    std::string productClass;
    if (ReadDriverOption(pdevobj, "ProductClass", &productClass) && OptionIs(productClass, "DEDEV")) {
      std::string punch, staple;
      const bool havePunch = ReadDriverOption(pdevobj, "SHPunching", &punch);
      const bool haveStaple = ReadDriverOption(pdevobj, "Stapling", &staple);
      if ((havePunch || haveStaple) && nup26 &&
          ((havePunch && OptionIn(punch, {"3H-Left-LE", "3H-Left-SE", "3H-LandLeft-SE", "2H-Left-LE", "2H-Left-SE",
                                          "4H-Left-LE", "4H-Left-SE", "4HW-Left-LE", "4HW-Left-SE"})) ||
           (haveStaple && OptionIn(staple, {"1StapleLeftLEPort_SH", "2StaplesLeftLEPort_SH"}))))
        t = true;
    } else {
      if (pdev->mixedOrientation && n == 1) {
        const bool duplex = dm->dmDuplex == DMDUP_VERTICAL || dm->dmDuplex == DMDUP_HORIZONTAL;
        const int compare = CompareWithRememberedPaper(dm, pdev);
        const bool changed = dm->dmOrientation != pdev->orientation;
        if (!t && duplex && compare == 0 && dm->dmDuplex == DMDUP_HORIZONTAL && changed) {
          t = true;
        } else if (t || !duplex || compare != 0) {
          if (changed && duplex) {
            if (compare == 1 && dm->dmDuplex == DMDUP_VERTICAL && landscape) t = true;
            if (compare == 2 && dm->dmDuplex == DMDUP_HORIZONTAL && dm->dmOrientation == DMORIENT_PORTRAIT) t = true;
          }
        }
      }
    }
  }
  const bool u = Settings32(pdev->settings, kSettingsRotate180) != 0 ? !t : t;
  switch (dm->dmOrientation) {
    case DMORIENT_PORTRAIT: WriteUByteAttribute(pdevobj, u ? 2 : 0, kAttrOrientation); break;
    case DMORIENT_LANDSCAPE: WriteUByteAttribute(pdevobj, u ? 3 : 1, kAttrOrientation); break;
    default: break;
  }
}

int GetManagedDuplex(HANDLE printer) {
  if (!printer) return 0;
  {
    CJXQVAConfig config(printer, nullptr);
    int on = 0, shortEdge = 0, locked = 0, lockedShortEdge = 0;
    if (config.GetManagedDuplex(&on, &shortEdge, &locked, &lockedShortEdge) && locked) {
      if (!on) return DMDUP_SIMPLEX;
      return lockedShortEdge ? DMDUP_HORIZONTAL : DMDUP_VERTICAL;
    }
  }
  switch (GetLockedDuplexSetting(printer)) {
    case 1: return DMDUP_SIMPLEX;
    case 2: return DMDUP_VERTICAL;
    default: return 0;
  }
}

int ApplyManagedDuplex(HANDLE printer, DEVMODEW* dm) {
  const int managed = GetManagedDuplex(printer);
  if (dm && managed >= DMDUP_SIMPLEX && managed <= DMDUP_HORIZONTAL) dm->dmDuplex = static_cast<SHORT>(managed);
  return managed;
}

void WriteDuplexPageMode(PDEVOBJ pdevobj) {
  if (!pdevobj) {
    SetLastError(ERROR_INVALID_DATA);
    return;
  }
  RenderPDEV* pdev = PdevOf(pdevobj);
  DEVMODEW* dm = pdevobj->pPublicDM;
  if (!pdev || !pdev->settings || !dm) return;
  const SHORT savedDuplex = dm->dmDuplex;
  // A RAW job never passed the settings dialog, so the administrator's duplex
  // is imposed here.
  if (pdev->jobDataType == 2) ApplyManagedDuplex(pdevobj->hPrinter, dm);
  const int n = JobPagesPerSheet(pdevobj, pdev);
  const bool nup26 = n == 2 || n == 6;
  const bool first = pdev->pageCount <= 1;
  const bool raw = pdev->jobDataType == 2;
  const bool landscape = dm->dmOrientation == DMORIENT_LANDSCAPE;
  auto duplexOf = [](SHORT d) { return d == DMDUP_VERTICAL || d == DMDUP_HORIZONTAL; };
  std::string productClass;
  if (ReadDriverOption(pdevobj, "ProductClass", &productClass) && OptionIs(productClass, "DEDEV")) {
    if (raw && duplexOf(dm->dmDuplex) && n == 1) {
      if (first) pdev->orientation = dm->dmOrientation;
      Set16(pdev->settings, kSettingsOrientationCopy, static_cast<WORD>(dm->dmOrientation));
      const int o = dm->dmOrientation, f = pdev->orientation;
      DWORD flip = Settings32(pdev->settings, kSettingsBackSideFlip);
      if (dm->dmDuplex == DMDUP_VERTICAL) {
        if (o == 2 && f == 1) flip = 0;
        if (o == 1 && f == 2) flip = 1;
      } else {
        if (o == 2 && f == 1) flip = 1;
        if (o == 1 && f == 2) flip = 0;
      }
      Set32(pdev->settings, kSettingsBackSideFlip, flip);
      if (f == 1) dm->dmDuplex = flip ? DMDUP_HORIZONTAL : DMDUP_VERTICAL;
      else if (f == 2) dm->dmDuplex = flip ? DMDUP_VERTICAL : DMDUP_HORIZONTAL;
    }
    const bool portraitContent =
        pdev->contentOrientation == 1 || (pdev->contentOrientation == 0 && !landscape);
    if (!duplexOf(dm->dmDuplex) || ManualDuplexOn(pdev))
      WriteUByteAttribute(pdevobj, 0, kAttrSimplexPageMode);
    else if (dm->dmDuplex == DMDUP_VERTICAL)
      WriteUByteAttribute(pdevobj, portraitContent ? 1 : 0, kAttrDuplexPageMode);
    else
      WriteUByteAttribute(pdevobj, portraitContent ? 0 : 1, kAttrDuplexPageMode);
    return;  // the changed binding stays for the rest of the page
  }
  if (first) pdev->orientation = dm->dmOrientation;
  if (raw && duplexOf(dm->dmDuplex) && n == 1)
    Set16(pdev->settings, kSettingsOrientationCopy, static_cast<WORD>(dm->dmOrientation));
  const bool firstLandscape = pdev->orientation == DMORIENT_LANDSCAPE;
  SHORT edge = dm->dmDuplex;
  auto swap = [&edge]() {
    if (edge == DMDUP_VERTICAL) edge = DMDUP_HORIZONTAL;
    else if (edge == DMDUP_HORIZONTAL) edge = DMDUP_VERTICAL;
  };
  if (duplexOf(edge)) {
    if (pdev->mixedOrientation && n == 1) {
      if (first) {
        pdev->rememberedPaper[0] = edge == DMDUP_VERTICAL ? dm->dmPaperLength : dm->dmPaperWidth;
        pdev->rememberedPaper[1] = edge == DMDUP_VERTICAL ? dm->dmPaperWidth : dm->dmPaperLength;
      }
    } else {
      if (firstLandscape && (!nup26 || pdev->contentOrientation != 0)) swap();
      if (first) {
        const bool lengthFirst = (edge == DMDUP_VERTICAL && !landscape) || (edge == DMDUP_HORIZONTAL && landscape);
        pdev->rememberedPaper[0] = lengthFirst ? dm->dmPaperLength : dm->dmPaperWidth;
        pdev->rememberedPaper[1] = lengthFirst ? dm->dmPaperWidth : dm->dmPaperLength;
      }
    }
  }
  const int compare = !first && n == 1 ? CompareWithRememberedPaper(dm, pdev) : 0;
  if (ManualDuplexOn(pdev) || !duplexOf(edge)) {
    WriteUByteAttribute(pdevobj, 0, kAttrSimplexPageMode);
  } else if (pdev->jobDataType == 1 && nup26 && Settings32(pdev->settings, kSettingsBooklet) != 0) {
    // A booklet's sheet folds across its middle: the print processor hands
    // over the edge the sheet itself turns on, which is not turned again.
    // The binding is read against the frame, though: in a landscape frame
    // (a booklet of landscape pages) the sheet's short edge is its side.
    const bool sheetLongEdge = dm->dmDuplex == DMDUP_VERTICAL;
    WriteUByteAttribute(pdevobj, sheetLongEdge != landscape ? 1 : 0, kAttrDuplexPageMode);
  } else if (pdev->jobDataType == 1 && nup26) {
    if (!firstLandscape && pdev->contentOrientation == 0) swap();
    WriteUByteAttribute(pdevobj, edge == DMDUP_VERTICAL ? 0 : 1, kAttrDuplexPageMode);
  } else if (compare != 0) {
    if (compare == 2) WriteUByteAttribute(pdevobj, dm->dmOrientation == DMORIENT_PORTRAIT ? 1 : 0, kAttrDuplexPageMode);
    else WriteUByteAttribute(pdevobj, landscape ? 1 : 0, kAttrDuplexPageMode);
  } else if (pdev->mixedOrientation && n == 1) {
    if (edge == DMDUP_VERTICAL) WriteUByteAttribute(pdevobj, landscape ? 0 : 1, kAttrDuplexPageMode);
    else WriteUByteAttribute(pdevobj, landscape ? 1 : 0, kAttrDuplexPageMode);
  } else {
    const bool same = pdev->orientation == dm->dmOrientation;
    if (edge == DMDUP_HORIZONTAL) WriteUByteAttribute(pdevobj, !firstLandscape ? 0 : (same ? 0 : 1), kAttrDuplexPageMode);
    else WriteUByteAttribute(pdevobj, !firstLandscape ? 1 : (same ? 1 : 0), kAttrDuplexPageMode);
  }
  dm->dmDuplex = savedDuplex;
}

void WriteContentOrientation(PDEVOBJ pdevobj) {
  if (!pdevobj) {
    SetLastError(ERROR_INVALID_DATA);
    return;
  }
  RenderPDEV* pdev = PdevOf(pdevobj);
  const DEVMODEW* dm = pdevobj->pPublicDM;
  if (!pdev || !dm) return;
  const int n = JobPagesPerSheet(pdevobj, pdev);
  const bool nup26 = n == 2 || n == 6;
  switch (dm->dmOrientation) {
    case DMORIENT_PORTRAIT: pdev->contentOrientation = nup26 ? 2 : 1; break;
    case DMORIENT_LANDSCAPE: pdev->contentOrientation = nup26 ? 1 : 2; break;
    default: pdev->contentOrientation = 0; break;
  }
  if (!nup26) return;
  std::string line = "@PJL SET CONTENTORIENTATION=";
  if (dm->dmOrientation == DMORIENT_PORTRAIT) line += "LANDSCAPE";
  else if (dm->dmOrientation == DMORIENT_LANDSCAPE) line += "PORTRAIT";
  line += "\n";
  WriteSpoolBytes(pdevobj, line.data(), static_cast<DWORD>(line.size()));
}

void WriteMediaTypeByName(PDEVOBJ pdevobj) {
  RenderPDEV* pdev = PdevOf(pdevobj);
  DEVMODEW* dm = pdevobj ? pdevobj->pPublicDM : nullptr;
  if (!pdev || !dm || !pdevobj->hPrinter) return;
  std::u16string printer(dm->dmDeviceName);
  std::u16string port = u"LPT1:";
  int ids = DeviceCapabilitiesW(printer.c_str(), port.c_str(), DC_MEDIATYPES, nullptr, nullptr);
  int names = DeviceCapabilitiesW(printer.c_str(), port.c_str(), DC_MEDIATYPENAMES, nullptr, nullptr);
  if (ids <= 0 || ids != names) return;
  std::vector<DWORD> idList(static_cast<size_t>(ids));
  std::vector<WCHAR> nameList(static_cast<size_t>(names) * 64);
  DeviceCapabilitiesW(printer.c_str(), port.c_str(), DC_MEDIATYPES, reinterpret_cast<LPWSTR>(idList.data()), nullptr);
  DeviceCapabilitiesW(printer.c_str(), port.c_str(), DC_MEDIATYPENAMES, nameList.data(), nullptr);
  for (int i = 0; i < ids; ++i) {
    if (idList[static_cast<size_t>(i)] != dm->dmMediaType) continue;
    const WCHAR* n = nameList.data() + static_cast<size_t>(i) * 64;
    std::u16string name(n, std::find(n, n + 64, u'\0'));
    if (name == u" ") continue;
    std::string utf8;
    int len = WideCharToMultiByte(CP_UTF8, 0, name.c_str(), static_cast<int>(name.size()), nullptr, 0, nullptr,
                                  nullptr);
    if (len <= 0) continue;
    utf8.resize(static_cast<size_t>(len));
    WideCharToMultiByte(CP_UTF8, 0, name.c_str(), static_cast<int>(name.size()), utf8.data(), len, nullptr, nullptr);
    WriteMediaTypeText(pdevobj, utf8);
  }
}

void WriteUnknownMediaType(PDEVOBJ pdevobj) {
  RenderPDEV* pdev = PdevOf(pdevobj);
  if (!pdev || !(pdev->pageValue & 0x1E)) return;
  WriteMediaTypeText(pdevobj, "Unknown");
}

void WritePageEnd(PDEVOBJ pdevobj, uint16_t copies) {
  PclXlWriter* w = OpenWriter(pdevobj);
  if (!w) return;
  PclXlWriter::WriteEndPage(w, copies);
  PclXlWriter::Close(w);
}
