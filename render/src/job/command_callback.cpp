// Job commands of the description file's callback ids.
#include "render/job/command_callback.h"

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "render/common/render_settings.h"
#include "settings/devmode/private_devmode.h"
#include "foundation/queue_queries.h"
#include "bidi/bidi_cache.h"
#include "bidi/printer_handle_utils.h"
#include "render/job/enable_settings.h"

#include "render/job/page_frame.h"
#include "render/pjl/pjl_header.h"
#include "render/pjl/pjl_job_header.h"
#include "render/job/render_pdev.h"
#include "win32/spooler.h"
#include "win32/strings.h"

namespace {

RenderPDEV* PdevOf(PDEVOBJ pdevobj) {
  if (!pdevobj) return nullptr;
  auto* pdev = static_cast<RenderPDEV*>(pdevobj->pdevOEM);
  return pdev && pdev->signature == kRenderPdevSignature ? pdev : nullptr;
}

void WriteText(PDEVOBJ pdevobj, const std::string& text) {
  if (!text.empty()) WriteSpoolBytes(pdevobj, text.data(), static_cast<DWORD>(text.size()));
}

DWORD Get32(const BYTE* s, size_t off) {
  return static_cast<DWORD>(s[off]) | (static_cast<DWORD>(s[off + 1]) << 8) | (static_cast<DWORD>(s[off + 2]) << 16) |
         (static_cast<DWORD>(s[off + 3]) << 24);
}

int ProductClassOf(PDEVOBJ pdevobj, RenderPDEV* pdev) {
  if (!pdev->renderCommon) return 0;
  std::string option;
  if (!ReadDriverOption(pdevobj, "ProductClass", &option)) return GetProductClass(std::nullopt);
  return GetProductClass(std::u16string(option.begin(), option.end()));
}

bool IsInkSettingsEnabled(HANDLE printer) {
  if (!printer) return false;
  BidiCache cache(printer);
  BYTE* data = nullptr;
  DWORD size = 0, type = 0;
  const bool found = cache.GetValue(0, u"INK-SETTINGS-ENABLE", &data, &size, &type);
  const BYTE first = found && data && size > 0 ? data[0] : 0;
  delete[] data;
  if (!found) return false;
  return RenderPrintContractLevel(printer) == 2 ? first == 2 : first == 1;
}

// Excel's own grayscale choice stands for the job's.
void ApplyExcelGrayscale(PDEVOBJ pdevobj, RenderPDEV* pdev) {
  if (IsExcelHost(pdev))
    JXBlock(pdev->settings, kExpandedSettingsSize).SetU32(EnableSettingsOffset::Grayscale, GetExcelGrayscaleFlag(pdevobj));
}

void WriteColorMode(PDEVOBJ pdevobj, RenderPDEV* pdev, int productClass) {
  if (!pdev->renderCommon || !pdev->settings) return;
  ApplyExcelGrayscale(pdevobj, pdev);
  // An administrator who forces and locks grey printing overrides the job.
  const bool forcedGray = pdevobj->hPrinter && GetPrintColorAsGrayState(pdevobj->hPrinter) == 2;
  const bool mono = Get32(pdev->settings, EnableSettingsOffset::Grayscale) == 1 || !IsColorQueue(pdevobj) ||
                    forcedGray;
  std::string text;
  if (!mono) {
    if (RenderPrintContractLevel(pdevobj->hPrinter) == 2) text += "@PJL SET GRAYSCALE=OFF\n@PJL SET PLANESINUSE=3\n";
    if (productClass == 2) text += "@PJL SET COLORMODE=COLOR\n@PJL SET BLACKOPTIMIZATION=OFF\n";
    if (productClass == 1) text += "@PJL SET RENDERMODEL=RGB8I\n";
  } else if (productClass == 1) {
    text += "@PJL SET COLORMODE=BW\n@PJL SET RENDERMODEL=RGB8I\n";
  } else if (productClass == 2) {
    text += "@PJL SET COLORMODE=MONO\n@PJL SET BLACKOPTIMIZATION=OFF\n";
  } else {
    text += "@PJL SET PLANESINUSE=1\n";
    std::string ink;
    const bool selection = bidi_queue::IsQuessaPrinter(pdevobj->hPrinter);
    const bool skip = selection && (!ReadDriverOption(pdevobj, "JXInkPdlGrayScale", &ink) || ink != "NoCmd");
    if (!skip) text += productClass == 3 ? "@PJL SET GRAYSCALE=COMPOSITE\n" : "@PJL SET GRAYSCALE=BLACKONLY\n";
  }
  WriteText(pdevobj, text);
}

void WriteGrayscale(PDEVOBJ pdevobj, RenderPDEV* pdev, bool on) {
  std::string option;
  if (!pdev->renderCommon || !pdev->settings || !ReadDriverOption(pdevobj, "JXInkPdlGrayScale", &option)) return;
  if (on) ApplyExcelGrayscale(pdevobj, pdev);
  const DWORD gray = Get32(pdev->settings, EnableSettingsOffset::Grayscale);
  if (on) {
    if (gray == 1 && option != "NoCmd")
      WriteText(pdevobj, option == "BlackInkOnly" ? "@PJL SET GRAYSCALE=BLACKONLY\n" : "@PJL SET GRAYSCALE=COMPOSITE\n");
  } else if (gray == 0) {
    WriteText(pdevobj, "@PJL SET GRAYSCALE=OFF\n");
  }
}

// Whether the queue's port is the file port.
bool PortIsFile(HANDLE printer) {
  if (!printer) return false;
  DWORD needed = 0;
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  if (needed == 0) return false;
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterW(printer, 2, buffer.data(), needed, &needed)) return false;
  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
  return info->pPortName && lstrcmpiW(info->pPortName, u"FILE:") == 0;
}

void WriteSeparatorPage(PDEVOBJ pdevobj, RenderPDEV* pdev) {
  if (!pdev->renderCommon || !pdev->settings) return;
  if (Get32(pdev->settings, EnableSettingsOffset::PrintPath) != 3 || PortIsFile(pdevobj->hPrinter)) return;
  WriteText(pdevobj, Get32(pdev->settings, EnableSettingsOffset::SeparatorPage) != 0 ? "@PJL SET SEPARATORPAGE=ON\n"
                                                                                     : "@PJL SET SEPARATORPAGE=OFF\n");
}

void WriteInkSetting(PDEVOBJ pdevobj, RenderPDEV* pdev, DWORD id) {
  if (!IsInkSettingsEnabled(pdevobj->hPrinter)) return;
  WriteText(pdevobj, InkSettingLine(id, pdev->renderCommon != nullptr, pdevobj));
}

void WriteOutputProfile(PDEVOBJ pdevobj) {
  std::string option;
  if (!ReadDriverOption(pdevobj, "OutputProfile", &option)) return;
  const char* line = "@PJL SET OUTPUTPROFILE=SHA\n";
  if (lstrcmpiA(option.c_str(), "SHPhoto") == 0) line = "@PJL SET OUTPUTPROFILE=STD\n";
  else if (lstrcmpiA(option.c_str(), "SHGraphics") == 0) line = "@PJL SET OUTPUTPROFILE=GRP\n";
  else if (lstrcmpiA(option.c_str(), "SHCustom") == 0) line = "@PJL SET OUTPUTPROFILE=CUSTOM\n";
  WriteText(pdevobj, line);
}

void WriteReplexCopies(PDEVOBJ pdevobj, RenderPDEV* pdev) {
  std::string option;
  if (!pdev->renderCommon || !pdev->settings || !ReadDriverOption(pdevobj, "DeviceIsReplex", &option) ||
      lstrcmpiA(option.c_str(), "INSTALLED") != 0)
    return;
  const auto copies = static_cast<int16_t>(pdev->settings[54] | (pdev->settings[55] << 8));
  WriteText(pdevobj, "@PJL SET QTY =" + std::to_string(copies) + "\n");
}

void WriteEconomyMode(PDEVOBJ pdevobj) {
  if (RenderPrintContractLevel(pdevobj->hPrinter) == 2) return;
  std::string option;
  // The box or an economy print-quality group: either turns economy on.
  const bool on = (ReadDriverOption(pdevobj, "Economode", &option) && lstrcmpiA(option.c_str(), "TRUE") == 0) ||
                  PrintQualityGroupIsEconomy(pdevobj);
  WriteText(pdevobj, on ? "@PJL SET ECONOMODE=ON\n" : "@PJL SET ECONOMODE=OFF\n");
}

void WriteEdgeToEdge(PDEVOBJ pdevobj, RenderPDEV* pdev) {
  if (!pdev->renderCommon) return;
  std::string edge, support;
  if (!ReadDriverOption(pdevobj, "EdgeToEdge_PC", &edge) || !ReadDriverOption(pdevobj, "EdgeToEdgeSupport_PC", &support))
    return;
  if (lstrcmpiA(edge.c_str(), "FALSE") == 0 || lstrcmpiA(support.c_str(), "Disabled") == 0 ||
      RenderPrintContractLevel(pdevobj->hPrinter) != 2)
    WriteText(pdevobj, "@PJL SET EDGETOEDGE=NO\n");
  else if (EdgeToEdgeChosen(pdevobj))
    WriteText(pdevobj, "@PJL SET EDGETOEDGE=YES\n");
  else
    WriteText(pdevobj, "\n");
}

void WriteJobEnd(PDEVOBJ pdevobj, RenderPDEV* pdev) {
  const BYTE close[2] = {0x49, 0x42};  // CloseDataSource, EndSession
  WriteSpoolBytes(pdevobj, close, sizeof close);
  WriteJobFooterLines(pdevobj, pdev);
}

}  // namespace

bool EdgeToEdgeChosen(PDEVOBJ pdevobj) {
  std::string edge, support;
  return pdevobj && ReadDriverOption(pdevobj, "EdgeToEdge_PC", &edge) &&
         ReadDriverOption(pdevobj, "EdgeToEdgeSupport_PC", &support) && lstrcmpiA(edge.c_str(), "TRUE") == 0 &&
         lstrcmpiA(support.c_str(), "Enabled") == 0 && RenderPrintContractLevel(pdevobj->hPrinter) == 2;
}

INT RenderCommandCallback(PDEVOBJ pdevobj, DWORD id, DWORD, PDWORD) {
  RenderPDEV* pdev = PdevOf(pdevobj);
  if (!pdev || !pdevobj->pPublicDM) {
    SetLastError(ERROR_INVALID_DATA);
    return 0;
  }
  const int productClass = ProductClassOf(pdevobj, pdev);
  switch (id) {
    case 1: WriteJobOpening(pdevobj, pdev, productClass); break;
    case 2: WritePageOrientation(pdevobj); break;
    case 3: WriteBornOnDate(pdevobj, pdev); break;
    case 4: WriteJobStorage(pdevobj, pdev); break;
    case 5: WriteJobNameSetting(pdevobj, pdev); break;
    case 7: WriteStapling(pdevobj, pdev, productClass); break;
    case 8: WriteManualDuplexOn(pdevobj, pdev); break;
    case 10: WriteUsage(pdevobj, pdev); break;
    case 13:
      if (productClass == 0) WriteContentOrientation(pdevobj);
      break;
    case 14: WriteMultiPage(pdevobj, pdev); break;
    case 16: WriteMediaWidthSensor(pdevobj, pdev); break;
    case 23: WriteImageShift(pdevobj, pdev); break;
    case 27: WriteFoldAdjustment(pdevobj, pdev); break;
    case 33: WriteIncludeFile(pdevobj, pdev); break;
    case 42: case 43: case 44: case 45: case 46: case 47: case 48: case 49: case 50: case 56: case 57: case 58:
      WriteColorTreatment(pdevobj, pdev, id);
      break;
    case 61:
      if (productClass == 1) WriteBindingEdge(pdevobj, pdev);
      break;
    case 66: WriteFolding(pdevobj, pdev, productClass); break;
    case 11: WriteMediaTypeByName(pdevobj); break;
    case 20: WriteDuplexPageMode(pdevobj); break;
    case 34: case 35: case 36: case 37: case 38: case 40: case 52: case 53: case 54: case 55:
      WriteResolutionAndSessionStart(pdevobj, id);
      break;
    case 12: WriteColorMode(pdevobj, pdev, productClass); break;
    case 32: WriteSeparatorPage(pdevobj, pdev); break;
    case 59: WriteGrayscale(pdevobj, pdev, true); break;
    case 60: WriteGrayscale(pdevobj, pdev, false); break;
    case 62: case 63: case 64: WriteInkSetting(pdevobj, pdev, id); break;
    case 65:
      if (productClass == 1) WriteOutputProfile(pdevobj);
      break;
    case 67: WriteReplexCopies(pdevobj, pdev); break;
    case 68: WriteEconomyMode(pdevobj); break;
    case 69: WriteEdgeToEdge(pdevobj, pdev); break;
    case 70: WriteJobEnd(pdevobj, pdev); break;
    case 71: WritePageStart(pdevobj); break;
    case 72: WriteUnknownMediaType(pdevobj); break;
    default: WriteCommandExpression(pdevobj, pdev, id); break;
  }
  return 0;
}

std::string InkSettingLine(DWORD id, bool haveCommon, PDEVOBJ pdevobj) {
  struct Map {
    const char* option;
    const char* line;
  };
  static const Map kDry[] = {{"0", "@PJL SET DRYTIME=0\n"}, {"medium", "@PJL SET DRYTIME=4\n"},
                             {"long", "@PJL SET DRYTIME=7\n"}};
  static const Map kSaturation[] = {{"Minus2", "@PJL SET SATURATION=0\n"}, {"Minus1", "@PJL SET SATURATION=2\n"},
                                    {"0", "@PJL SET SATURATION=4\n"},      {"1", "@PJL SET SATURATION=6\n"},
                                    {"2", "@PJL SET SATURATION=8\n"}};
  static const Map kBleed[] = {{"least", "@PJL SET INKBLEED=7\n"}, {"less", "@PJL SET INKBLEED=4\n"},
                               {"default", "@PJL SET INKBLEED=0\n"}};
  const bool neutral = !haveCommon;
  switch (id) {
    case 62: if (neutral) return "@PJL SET DRYTIME=0\n"; break;
    case 63: if (neutral) return "@PJL SET SATURATION=4\n"; break;
    case 64: if (neutral) return "@PJL SET INKBLEED=0\n"; break;
    default: return {};
  }
  const char* feature = id == 62 ? "DryTime" : id == 63 ? "Saturation" : "BlackInkSpread";
  std::string option;
  if (ReadDriverOption(pdevobj, feature, &option)) {
    const Map* begin = id == 62 ? kDry : id == 63 ? kSaturation : kBleed;
    const size_t count = id == 62 ? 3 : id == 63 ? 5 : 3;
    for (size_t i = 0; i < count; ++i)
      if (option == begin[i].option) return begin[i].line;
  }
  return "\n";
}
