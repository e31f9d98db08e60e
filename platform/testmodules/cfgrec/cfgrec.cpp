// A recording configuration module for the document-event tests. Each
// DrvDocumentEvent call is appended as one line to the file named by
// TOV_CFGREC_LOG. Switches, read at each call:
//   TOV_CFGREC_FILTER    "13,5,1": the events it asks for at QUERYFILTER
//   TOV_CFGREC_FAIL      an event number it answers with FAILURE (last error
//                        ERROR_CANCELLED)
//   TOV_CFGREC_LANDSCAPE "1": CREATEDCPRE returns the DEVMODE turned to
//                        landscape (freed again at CREATEDCPOST)
//   TOV_CFGREC_DRAW      "1": at ENDPAGE it draws an 8x8 black square at the
//                        page's origin and sends the image-watermark escape
//                        (3907) to the DC, logging the record's enabled field
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/text.h"
#include "win32/gdi.h"
#include "win32/spooler.h"

namespace {

void Log(const std::string& line) {
  const char* path = std::getenv("TOV_CFGREC_LOG");
  if (!path) return;
  std::ofstream out(path, std::ios::app);
  out << line << "\n";
}

std::vector<DWORD> Filter(const char* text) {
  std::vector<DWORD> out;
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) out.push_back(static_cast<DWORD>(std::stoul(item)));
  return out;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int DrvDocumentEvent(HANDLE, HDC hdc, int iEsc, ULONG cbIn,
                                                                        PVOID pvIn, ULONG cbOut, PVOID pvOut) {
  std::string line = "EVENT " + std::to_string(iEsc) + " hdc=" + (hdc ? "1" : "0") + " in=" + std::to_string(cbIn) +
                     " out=" + std::to_string(cbOut);
  int result = DOCUMENTEVENT_SUCCESS;
  switch (iEsc) {
    case DOCUMENTEVENT_QUERYFILTER: {
      auto* f = static_cast<DOCEVENT_FILTER*>(pvOut);
      line += " room=" + std::to_string(f->cElementsAllocated) + " preset=" +
              (f->cElementsNeeded == 0xFFFFFFFF && f->cElementsReturned == 0xFFFFFFFF ? "1" : "0");
      const char* text = std::getenv("TOV_CFGREC_FILTER");
      if (!text) {
        result = DOCUMENTEVENT_UNSUPPORTED;
        break;
      }
      std::vector<DWORD> events = Filter(text);
      if (f->cElementsAllocated >= events.size()) {
        f->cElementsReturned = static_cast<UINT>(events.size());
        for (size_t i = 0; i < events.size(); ++i) f->aDocEventCall[i] = events[i];
      } else {
        f->cElementsNeeded = static_cast<UINT>(events.size());
      }
      break;
    }
    case DOCUMENTEVENT_CREATEDCPRE: {
      auto* pre = static_cast<DOCEVENT_CREATEDCPRE*>(pvIn);
      line += " device=" + platform::ToUtf8(pre->pszDevice ? pre->pszDevice : u"") + " ic=" +
              std::to_string(pre->bIC) + " devmode=" + (pre->pdm ? "1" : "0");
      const char* landscape = std::getenv("TOV_CFGREC_LANDSCAPE");
      if (landscape && *landscape == '1' && pre->pdm && pvOut) {
        const size_t size = pre->pdm->dmSize + pre->pdm->dmDriverExtra;
        BYTE* copy = new BYTE[size];
        std::memcpy(copy, pre->pdm, size);
        auto* dm = reinterpret_cast<DEVMODEW*>(copy);
        dm->dmFields |= DM_ORIENTATION;
        dm->dmOrientation = DMORIENT_LANDSCAPE;
        *static_cast<PDEVMODEW*>(pvOut) = dm;
      }
      break;
    }
    case DOCUMENTEVENT_CREATEDCPOST: {
      PDEVMODEW returned = *static_cast<PDEVMODEW*>(pvIn);
      line += std::string(" returned=") + (returned ? "1" : "0");
      delete[] reinterpret_cast<BYTE*>(returned);
      break;
    }
    case DOCUMENTEVENT_STARTDOC: {
      const DOCINFOW* di = *static_cast<const DOCINFOW* const*>(pvIn);
      line += " doc=" + platform::ToUtf8(di && di->lpszDocName ? di->lpszDocName : u"");
      break;
    }
    case DOCUMENTEVENT_STARTDOCPOST:
      line += " job=" + std::to_string(*static_cast<LONG*>(pvIn));
      break;
    case DOCUMENTEVENT_ESCAPE:
      line += " escape=" + std::to_string(static_cast<DOCEVENT_ESCAPE*>(pvIn)->iEscape);
      break;
    case DOCUMENTEVENT_ENDPAGE: {
      const char* draw = std::getenv("TOV_CFGREC_DRAW");
      if (!draw || *draw != '1') break;
      RECT square{0, 0, 8, 8};
      FillRect(hdc, &square, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      BYTE record[1052] = {};
      ExtEscape(hdc, 3907, sizeof record, reinterpret_cast<LPCSTR>(record), 0, nullptr);
      DWORD enabled = 0;
      std::memcpy(&enabled, record + 532, 4);
      line += " watermark=" + std::to_string(enabled);
      break;
    }
    default:
      break;
  }
  const char* fail = std::getenv("TOV_CFGREC_FAIL");
  if (fail && std::atoi(fail) == iEsc) {
    result = DOCUMENTEVENT_FAILURE;
    SetLastError(ERROR_CANCELLED);
    line += " FAIL";
  }
  Log(line);
  return result;
}
