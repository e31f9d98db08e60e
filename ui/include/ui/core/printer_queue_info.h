// The queue's identity as the UI needs it: ports, print processor, help file,
// the capability lists of the tray and media answers and the version of the
// string module. Kept in memory by each UI object only.
#pragma once
#include <cstdint>

#include "win32/base.h"

struct PrinterQueueInfo {
  static constexpr int kNameChars = 256;

  char16_t portName[kNameChars] = {};
  char16_t printProcessorFile[kNameChars] = {};  // the processor's name with ".dll"
  DWORD attributes = 0;                          // PRINTER_INFO_2 Attributes
  char16_t driverName[kNameChars] = {};
  char16_t helpFile[kNameChars] = {};

  // Capability lists (owned, filled by the tray and media tables).
  DWORD binCount = 0;
  WORD* binNumbers = nullptr;
  char16_t* binNames = nullptr;  // 24-character fields
  DWORD paperCount = 0;
  WORD* paperNumbers = nullptr;
  POINT* paperSizes = nullptr;  // tenths of a millimetre
  DWORD mediaTypeCount = 0;
  DWORD* mediaTypeNumbers = nullptr;
  char16_t* mediaTypeNames = nullptr;  // 64-character fields

  DWORD stringModuleVersionMS = 0;
  DWORD stringModuleVersionLS = 0;
  char16_t printProcessor[kNameChars] = {};
  char16_t serverName[kNameChars] = {};  // empty for a local queue

  PrinterQueueInfo() = default;
  ~PrinterQueueInfo() { FreeLists(); }
  PrinterQueueInfo(const PrinterQueueInfo&) = delete;
  PrinterQueueInfo& operator=(const PrinterQueueInfo&) = delete;

  void FreeLists() {
    delete[] binNumbers;
    delete[] binNames;
    delete[] paperNumbers;
    delete[] paperSizes;
    delete[] mediaTypeNumbers;
    delete[] mediaTypeNames;
    binNumbers = nullptr;
    binNames = nullptr;
    paperNumbers = nullptr;
    paperSizes = nullptr;
    mediaTypeNumbers = nullptr;
    mediaTypeNames = nullptr;
    binCount = paperCount = mediaTypeCount = 0;
  }
};

// The paper (DC_PAPERS, DC_PAPERSIZE), bin (DC_BINS, DC_BINNAMES) and media
// type (DC_MEDIATYPES, DC_MEDIATYPENAMES) lists of the printer on the queue's
// port; lists the queue does not answer stay empty.
void FillDevicePaperLists(PrinterQueueInfo& queue, const char16_t* printerName);
