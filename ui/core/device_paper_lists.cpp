// The queue's paper, bin and media-type lists as DeviceCapabilities gives
// them, kept with the queue's identity for the document pages.
#include <algorithm>
#include <new>

#include "ui/core/printer_queue_info.h"
#include "win32/spooler.h"

namespace {

template <class T>
T* Fetch(const char16_t* printer, const char16_t* port, WORD capability, size_t count, size_t width) {
  if (count == 0) return nullptr;
  const int available = DeviceCapabilitiesW(printer, port, capability, nullptr, nullptr);
  // The buffer holds whichever list is longer, so no answer writes past it.
  const size_t slots = std::max(count, available > 0 ? size_t(available) : size_t(0));
  T* out = new (std::nothrow) T[slots * width]();
  if (out && available > 0) DeviceCapabilitiesW(printer, port, capability, reinterpret_cast<LPWSTR>(out), nullptr);
  return out;
}

DWORD Count(const char16_t* printer, const char16_t* port, WORD capability) {
  const int n = DeviceCapabilitiesW(printer, port, capability, nullptr, nullptr);
  return n > 0 ? DWORD(n) : 0;
}

}  // namespace

void FillDevicePaperLists(PrinterQueueInfo& queue, const char16_t* printerName) {
  queue.FreeLists();
  if (!printerName) return;
  const char16_t* port = queue.portName;
  if ((queue.paperCount = Count(printerName, port, DC_PAPERS))) {
    queue.paperNumbers = Fetch<WORD>(printerName, port, DC_PAPERS, queue.paperCount, 1);
    queue.paperSizes = Fetch<POINT>(printerName, port, DC_PAPERSIZE, queue.paperCount, 1);
  }
  if ((queue.binCount = Count(printerName, port, DC_BINS))) {
    queue.binNumbers = Fetch<WORD>(printerName, port, DC_BINS, queue.binCount, 1);
    queue.binNames = Fetch<char16_t>(printerName, port, DC_BINNAMES, queue.binCount, 24);
  }
  if ((queue.mediaTypeCount = Count(printerName, port, DC_MEDIATYPES))) {
    queue.mediaTypeNumbers = Fetch<DWORD>(printerName, port, DC_MEDIATYPES, queue.mediaTypeCount, 1);
    queue.mediaTypeNames = Fetch<char16_t>(printerName, port, DC_MEDIATYPENAMES, queue.mediaTypeCount, 64);
  }
  // A list that could not be fetched counts as empty.
  if (!queue.paperNumbers || !queue.paperSizes) queue.paperCount = 0;
  if (!queue.binNumbers || !queue.binNames) queue.binCount = 0;
  if (!queue.mediaTypeNumbers || !queue.mediaTypeNames) queue.mediaTypeCount = 0;
}
