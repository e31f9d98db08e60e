// Job commands of the description file's callback ids.
#include "render/command_callback.h"

#include <cstring>
#include <string>

#include "render/page_frame.h"
#include "render/pjl_header.h"
#include "render/render_pdev.h"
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

void WriteEconomyMode(PDEVOBJ pdevobj) {
  if (RenderPrintContractLevel(pdevobj->hPrinter) == 2) return;
  std::string option;
  const bool on = ReadDriverOption(pdevobj, "Economode", &option) && lstrcmpiA(option.c_str(), "TRUE") == 0;
  WriteText(pdevobj, on ? "@PJL SET ECONOMODE=ON\n" : "@PJL SET ECONOMODE=OFF\n");
}

void WriteEdgeToEdge(PDEVOBJ pdevobj) {
  std::string edge, support;
  if (!ReadDriverOption(pdevobj, "EdgeToEdge_PC", &edge) || !ReadDriverOption(pdevobj, "EdgeToEdgeSupport_PC", &support))
    return;
  if (lstrcmpiA(edge.c_str(), "FALSE") == 0 || lstrcmpiA(support.c_str(), "Disabled") == 0 ||
      RenderPrintContractLevel(pdevobj->hPrinter) != 2)
    WriteText(pdevobj, "@PJL SET EDGETOEDGE=NO\n");
  else if (lstrcmpiA(edge.c_str(), "TRUE") == 0 && lstrcmpiA(support.c_str(), "Enabled") == 0)
    WriteText(pdevobj, "@PJL SET EDGETOEDGE=YES\n");
  else
    WriteText(pdevobj, "\n");
}

void WriteJobEnd(PDEVOBJ pdevobj, RenderPDEV* pdev) {
  const BYTE close[2] = {0x49, 0x42};  // CloseDataSource, EndSession
  WriteSpoolBytes(pdevobj, close, sizeof close);
  const DEVMODEW* dm = pdevobj->pPublicDM;
  WriteText(pdevobj, BuildJobFooter(pdev->pageCount, false, dm ? dm->dmCopies : 1, 0));
}

}  // namespace

INT RenderCommandCallback(PDEVOBJ pdevobj, DWORD id, DWORD, PDWORD) {
  RenderPDEV* pdev = PdevOf(pdevobj);
  if (!pdev || !pdevobj->pPublicDM) {
    SetLastError(ERROR_INVALID_DATA);
    return 0;
  }
  switch (id) {
    case 1: WriteText(pdevobj, kJobOpening); break;
    case 2: WritePageOrientation(pdevobj); break;
    case 11: WriteMediaTypeByName(pdevobj); break;
    case 20: WriteDuplexPageMode(pdevobj); break;
    case 34: case 35: case 36: case 37: case 38: case 40: case 52: case 53: case 54: case 55:
      WriteResolutionAndSessionStart(pdevobj, id);
      break;
    case 68: WriteEconomyMode(pdevobj); break;
    case 69: WriteEdgeToEdge(pdevobj); break;
    case 70: WriteJobEnd(pdevobj, pdev); break;
    case 71: WritePageStart(pdevobj); break;
    case 72: WriteUnknownMediaType(pdevobj); break;
    default: break;
  }
  return 0;
}
