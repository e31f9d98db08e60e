#include "own_answers.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "foundation/user_printer_settings.h"
#include "settings/devmode/devmode_zlib.h"
#include "settings/devmode/private_devmode.h"
#include "settings/tickets/jct_capabilities.h"
#include "win32/spooler.h"
#include "win32/system.h"

namespace cfg {
namespace {

// Offsets of the expanded private settings block used here.
constexpr size_t kBlockPaperSize = 108;
constexpr size_t kBlockPaperLength = 110;
constexpr size_t kBlockPaperWidth = 112;
constexpr size_t kBlockPaperOverride = 2896;
constexpr size_t kBlockOverridePaperId = 2900;
constexpr size_t kBlockMaxWidth = 4260;
constexpr size_t kBlockShortEdgeRule = 4276;
constexpr size_t kBlockLayoutFlag = 10320;
constexpr size_t kBlockHighestPaperId = 10326;
// The paper limits a block gets when it has none, in tenths of a millimetre,
// from offset 4260 on.
constexpr LONG kDefaultLimits[4] = {10668, 14478, 2794, 2794};

// More papers than a driver ever lists: a larger count is a broken answer,
// and the flags block counts its papers in 16 bits.
constexpr int kMaxPapers = 0xFFFF;
constexpr int kListRetries = 4;
constexpr DWORD kListRetryPauseMs = 500;

void PutLe(BYTE* at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<BYTE>(value >> (8 * i));
}

bool ReadQueueDword(HANDLE printer, const char16_t* name, DWORD* value) {
  return printer && GetPrinterDataDword(printer, name, value) == ERROR_SUCCESS;
}

// The queue is of the large-format class.
bool IsLargeFormatQueue(HANDLE printer) {
  DWORD value = 0;
  return ReadQueueDword(printer, u"PrinterClassHarrowmere", &value) && value == 1;
}

size_t DevModeBytes(const DEVMODEW* devmode) { return size_t(devmode->dmSize) + devmode->dmDriverExtra; }

// What the caller's output devmode can hold: the size it announces, and no
// more than the buffer size the header gives when it gives one.
size_t OutputRoom(const DOCUMENTPROPERTYHEADER& header) {
  size_t room = DevModeBytes(header.pdmOut);
  if (header.cbOut) room = std::min<size_t>(room, header.cbOut);
  return room;
}

// The input's public part over the output's. The output never announces
// more than it holds: a larger input leaves it its own room.
void CopyPublicPart(const DEVMODEW* in, DEVMODEW* out, size_t room) {
  std::memmove(out, in, std::min(kPublicDevModeSize, DevModeBytes(in)));
  if (DevModeBytes(out) > room)
    out->dmDriverExtra = static_cast<WORD>(room > out->dmSize ? room - out->dmSize : 0);
}

// The expanded private settings block of an input devmode, owned here;
// unavailable when the devmode has no private area or it does not unpack.
class InputBlock {
 public:
  explicit InputBlock(DEVMODEW* devmode) {
    if (!devmode) return;
    auto* bytes = reinterpret_cast<BYTE*>(devmode);
    size_t offset = 0;
    if (!LocatePrivateArea(bytes, DevModeBytes(devmode), &offset)) return;
    area_ = bytes + offset;
    int success = 0;
    DWORD size = 0;
    BYTE* block = zlib_.UnpackPrivateDevMode(area_, &success, &size, kJXStoredSize);
    // A block handed back in place is no stored area: nothing to work on.
    if (!block || !success || block == area_ || size == 0) return;
    view_ = JXBlock(block, size);
  }

  bool ok() const { return view_.Data() != nullptr; }
  JXBlock& view() { return view_; }

  // A block without paper limits gets the defaults; true when they were set
  // (the block is then to be written back).
  bool SetDefaultLimitsIfUnset() {
    if (!ok() || view_.U32(kBlockMaxWidth) != 0) return false;
    for (int i = 0; i < 4; ++i) view_.SetI32(kBlockMaxWidth + 4 * i, kDefaultLimits[i]);
    return true;
  }

  // Packs the block back over the devmode's private area; the area stays as
  // it was when the block does not pack.
  bool WriteBack() { return ok() && zlib_.PackTo(area_, view_.MutableData(), view_.Size()) == 1; }

 private:
  DevModeZLIB zlib_;
  BYTE* area_ = nullptr;
  JXBlock view_;
};

int QueryList(const char16_t* printerName, WORD capability, void* output, const DEVMODEW* devmode) {
  return DeviceCapabilitiesW(printerName, u"LPT1", capability, static_cast<LPWSTR>(output), devmode);
}

// The queue may still be busy: an answer of -1 is asked again after a pause.
int QueryListWithRetries(const char16_t* printerName, WORD capability, void* output, const DEVMODEW* devmode) {
  int answer = QueryList(printerName, capability, output, devmode);
  for (int i = 0; answer == -1 && i < kListRetries; ++i) {
    Sleep(kListRetryPauseMs);
    answer = QueryList(printerName, capability, output, devmode);
  }
  return answer;
}

// Reads a list whose count was `count`: the list's own answer, never more
// entries than were made room for.
template <typename T>
bool ReadList(const char16_t* printerName, WORD capability, const DEVMODEW* devmode, int count, DWORD* outCount,
              std::vector<T>* list) {
  if (count < 0 || count > kMaxPapers) return false;
  // One spare entry, as the callers of the real module have always given.
  list->assign(size_t(count) + 1, T{});
  int answer = QueryListWithRetries(printerName, capability, list->data(), devmode);
  if (answer < 0) {
    list->clear();
    return false;
  }
  answer = std::min(answer, count);
  list->resize(size_t(answer));
  *outCount = DWORD(answer);
  return true;
}

// The paper lists both builders work from. The sizes may be fewer than the
// papers; no entry beyond either list is ever read.
struct PaperLists {
  std::vector<WORD> ids;
  std::vector<PaperSize> sizes;

  PaperLists(const char16_t* printerName, const DEVMODEW* devmode) {
    DWORD count = 0;
    if (!GetPaperSizeList(printerName, devmode, &count, &sizes)) sizes.clear();
    if (!GetPaperIdList(printerName, devmode, &count, &ids)) ids.clear();
  }
  bool HasSize(size_t i) const { return i < sizes.size(); }
};

}  // namespace

int AnswerDriverIdentityCapability(HANDLE printer, WORD index, void* output, DWORD* result) {
  if (printer) {
    DWORD pdl = 0;
    // A PostScript queue leaves its identity to the real module.
    if (ReadPdlTypePrinterData(printer, &pdl) == ERROR_SUCCESS && pdl == PDL_PS) return 1;
  }
  if (index != kIdentityCapability) return 1;
  if (output) {
    auto* block = static_cast<BYTE*>(output);
    PutLe(block, 0x5049, 2);
    // Only each text and its zero: the rest of a field stays the caller's.
    const struct {
      size_t offset;
      const char* text;
    } fields[] = {{2, "JXGDI6"}, {514, "DRV_JXGD"}, {1026, "hints_jx"}};
    for (const auto& f : fields) {
      size_t n = std::min<size_t>(std::strlen(f.text), 511);
      std::memcpy(block + f.offset, f.text, n);
      block[f.offset + n] = 0;
    }
  }
  if (result) *result = kIdentityBlockSize;
  return 0;
}

bool AnswerSelectionQueuePapers(HANDLE printer, const char16_t* deviceName, WORD index, void* output,
                                DWORD* result) {
  DWORD quessa = 0, complete = 0;
  if (!ReadQueueDword(printer, u"QuessaPrinter", &quessa) || !ReadQueueDword(printer, u"InstallationComplete", &complete))
    return false;
  if (quessa != 1 || complete != 0) return false;
  if (index != DC_PAPERS && index != DC_PAPERSIZE && index != DC_PAPERNAMES) return false;
  CJCTDevCap caps(deviceName);
  // Without the device's paper data no form but the user's own could be
  // listed: the real module knows better.
  if (caps.tables().paperSizes().empty() || caps.tables().paperDisplayNames().empty()) return false;
  DWORD count = 0;
  caps.FillPaperCapability(printer, CJCTDevCap::kCountPapers, &count);
  if (count == 0) return false;
  // The caller made room for the count it was told: never more entries.
  if (output) caps.FillPaperCapability(printer, index, output, count);
  if (result) *result = count;
  return true;
}

int AnswerPrivateFMode(DOCUMENTPROPERTYHEADER* header, LONG* result) {
  if (!header || !header->pdmOut) return 1;
  bool built = false;
  if (header->fMode == kLayoutFMode) {
    built = BuildLayoutBlock(header);
  } else if (header->fMode == kPaperFlagsFMode) {
    if (!IsLargeFormatQueue(header->hPrinter)) return 1;
    built = BuildPaperFlagsBlock(header);
  } else {
    return 1;
  }
  if (!built) SetLastError(ERROR_INSUFFICIENT_BUFFER);
  if (result) *result = built ? 1 : 0;
  return 0;
}

bool BuildLayoutBlock(DOCUMENTPROPERTYHEADER* header) {
  DEVMODEW* in = header->pdmIn;
  DEVMODEW* out = header->pdmOut;
  if (!in) return true;
  const size_t room = OutputRoom(*header);
  if (room < kPublicDevModeSize + kLayoutBlockSize) return false;

  InputBlock block(in);
  const bool defaults = block.SetDefaultLimitsIfUnset();
  const LONG maxWidth = block.ok() ? block.view().I32(kBlockMaxWidth) : 0;
  PaperLists lists(header->pszPrinterName, in);

  LONG current = in->dmPaperSize;
  if (block.ok() && block.view().U32(kBlockPaperOverride) != 0) current = block.view().I32(kBlockOverridePaperId);
  size_t found = lists.ids.size();
  for (size_t i = 0; i < lists.ids.size(); ++i) {
    if (lists.ids[i] == static_cast<WORD>(current)) {
      found = i;
      break;
    }
  }
  bool misfit = false;
  if (in->dmOrientation == DMORIENT_LANDSCAPE) {
    const LONG larger = std::max<LONG>(in->dmPaperWidth, in->dmPaperLength);
    // A listed paper without a size is judged as one not listed.
    if (found < lists.ids.size() && lists.HasSize(found)) {
      const LONG length = lists.sizes[found].length;
      misfit = length > maxWidth || (length != in->dmPaperWidth && larger > maxWidth);
    } else {
      misfit = larger > maxWidth;
    }
  }
  const WORD layoutFlag = block.ok() && block.view().U32(kBlockLayoutFlag) != 0 ? 1 : 2;
  const WORD fit = IsLargeFormatQueue(header->hPrinter) && misfit ? 1 : 2;

  CopyPublicPart(in, out, room);
  BYTE* b = reinterpret_cast<BYTE*>(out) + kPublicDevModeSize;
  std::memset(b, 0, kLayoutBlockSize);
  PutLe(b, kFitBlockTag, 4);
  PutLe(b + 4, kLayoutBlockSize, 2);
  PutLe(b + 6, fit, 2);
  PutLe(b + 10, layoutFlag, 2);
  PutLe(b + 12, layoutFlag, 2);
  if (defaults) block.WriteBack();
  return true;
}

bool BuildPaperFlagsBlock(DOCUMENTPROPERTYHEADER* header) {
  DEVMODEW* in = header->pdmIn;
  DEVMODEW* out = header->pdmOut;
  if (!in) return true;
  const size_t room = OutputRoom(*header);
  if (room < kPublicDevModeSize + 8) return false;

  InputBlock block(in);
  const bool defaults = block.SetDefaultLimitsIfUnset();
  const LONG maxWidth = block.ok() ? block.view().I32(kBlockMaxWidth) : kDefaultLimits[0];
  const DWORD shortEdgeRule = block.ok() ? block.view().U32(kBlockShortEdgeRule) : 0;
  PaperLists lists(header->pszPrinterName, in);
  const size_t papers = lists.ids.size();
  // The whole block must fit before anything is written.
  if (room < kPublicDevModeSize + 8 + 2 * papers) return false;

  CopyPublicPart(in, out, room);
  BYTE* b = reinterpret_cast<BYTE*>(out) + kPublicDevModeSize;
  PutLe(b, kFitBlockTag, 4);
  PutLe(b + 4, 0, 2);
  PutLe(b + 6, static_cast<uint32_t>(papers), 2);
  for (size_t i = 0; i < papers; ++i) {
    BYTE shortEdge = 0, longEdge = 0;
    // A paper without a size has no edge that overhangs.
    if (lists.HasSize(i)) {
      const LONG s = std::min(lists.sizes[i].width, lists.sizes[i].length);
      const LONG l = std::max(lists.sizes[i].width, lists.sizes[i].length);
      if (s > maxWidth || (shortEdgeRule != 0 && l <= maxWidth && l > s + 20)) shortEdge = 2;
      if (l > maxWidth) longEdge = 2;
    }
    b[8 + 2 * i] = shortEdge;
    b[9 + 2 * i] = longEdge;
  }
  if (defaults) block.WriteBack();
  return true;
}

bool GetPaperSizeList(const char16_t* printerName, const DEVMODEW* devmode, DWORD* count,
                      std::vector<PaperSize>* list) {
  if (!printerName || !count || !list) return false;
  int n = QueryListWithRetries(printerName, DC_PAPERSIZE, nullptr, devmode);
  return ReadList(printerName, DC_PAPERSIZE, devmode, n, count, list);
}

bool GetPaperIdList(const char16_t* printerName, const DEVMODEW* devmode, DWORD* count, std::vector<WORD>* list) {
  if (!printerName || !count || !list) return false;
  int n = QueryList(printerName, DC_PAPERS, nullptr, devmode);
  return ReadList(printerName, DC_PAPERS, devmode, n, count, list);
}

void FixPaperFields(DOCUMENTPROPERTYHEADER* header) {
  if (!header || !header->pdmIn || !header->pdmOut) return;
  DEVMODEW* in = header->pdmIn;
  DEVMODEW* out = header->pdmOut;
  if (in->dmDriverExtra < kJXStoredSize) return;
  // The paper fields lie well inside any devmode the real module writes;
  // an output that announces less is left alone.
  constexpr size_t kPaperFieldsEnd = offsetof(DEVMODEW, dmPaperWidth) + sizeof(SHORT);
  if (out->dmSize < kPaperFieldsEnd || (header->cbOut && header->cbOut < kPaperFieldsEnd)) return;
  InputBlock block(in);
  if (out->dmPaperSize != in->dmPaperSize && in->dmPaperLength != 0) {
    out->dmPaperLength = in->dmPaperLength;
    out->dmPaperWidth = in->dmPaperWidth;
    out->dmPaperSize = in->dmPaperSize;
  }
  if (!block.ok()) return;
  if (in->dmPaperLength == 0 && in->dmPaperSize == DMPAPER_LETTER) {
    out->dmPaperSize = block.view().I16(kBlockPaperSize);
    out->dmPaperLength = block.view().I16(kBlockPaperLength);
    out->dmPaperWidth = block.view().I16(kBlockPaperWidth);
  }
  if (in->dmPaperSize > block.view().I16(kBlockHighestPaperId)) {
    block.view().SetI16(kBlockHighestPaperId, in->dmPaperSize);
    block.WriteBack();
  }
}

}  // namespace cfg
