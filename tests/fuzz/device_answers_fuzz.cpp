// Device answers, in the forms a device sends them (texts, integers, bytes,
// empty answers, with or without the markers that tag a text), stored by the
// auto-configuration into the queue's bidi cache and then read back by the
// readers that apply them: the model name and product class, the media
// names and their masks, the tray names and types, the finisher answers.
//
// The input is a list of answers: a byte picking the name, a byte picking
// the form (and, for level 2, a print-contract device), a length byte and
// that many bytes of value.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bidi/bidi_cache.h"
#include "bidi/bidi_query_item.h"
#include "bidi/printer_handle_utils.h"
#include "fuzz_fixture.h"
#include "ui/autoconfig/cbidi.h"
#include "win32/spooler.h"

namespace {

const char16_t* const kNames[] = {
    u"MODEL_NAME",          u"MEDIA-NAMES-ENABLED",   u"MEDIA-NAMES-AVAILABLE", u"MEDIA1-NAME",
    u"MEDIA2-NAME",         u"MEDIA13-NAME",          u"MEDIA14-NAME",          u"prtInputName1",
    u"prtInputName2",       u"prtInputDescription1",  u"prtInputType1",         u"prtInputType2",
    u"FINISHER_NAME1",      u"FINISHER_NAME_S1",      u"VKS_Finisher",          u"PHD2-NUMBER-OF-OPTIONS",
    u"PHD2-OPTIONS-MODEL-1", u"hrMemorySize",         u"prtMediaPathType2",     u"UserDefinedMedia",
    u"SERIAL_NUMBER",       u"CAC-GROUP-NAME-SUPPORT", u"TABBED-MEDIA-PRINTING", u"PC_MEDIA_SIZE_1",
};
constexpr size_t kNameCount = sizeof kNames / sizeof kNames[0];

void Clear(HANDLE printer) {
  for (const char16_t* name : kNames) DeletePrinterDataExW(printer, kBidiCacheKey, name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HANDLE printer = tovfuzz::Queue();
  if (!printer) return 0;
  Clear(printer);
  CBIDI bidi(tovfuzz::QueueName(), printer);
  size_t at = 0;
  while (at + 3 <= size) {
    const char16_t* name = kNames[data[at] % kNameCount];
    const uint8_t form = data[at + 1];
    const size_t length = std::min<size_t>(data[at + 2], size - at - 3);
    const uint8_t* value = data + at + 3;
    at += 3 + length;
    BidiQueryItem item(nullptr, name);
    item.value.status = (form & 0x40) ? kBidiFailed : kBidiAnswered;
    switch (form & 3) {
      case 0:
        item.value.type = kBidiString;
        item.value.text.assign(reinterpret_cast<const char*>(value), length);
        // A text kept whole because of its leading marker.
        if (form & 4) item.value.SetData(value, static_cast<DWORD>(length));
        break;
      case 1: {
        item.value.type = kBidiInteger;
        int32_t number = 0;
        for (size_t i = 0; i < length && i < 4; ++i) number |= int32_t(value[i]) << (8 * i);
        item.value.integer = number;
        break;
      }
      case 2:
        item.value.type = kBidiBinary;
        item.value.text.assign(reinterpret_cast<const char*>(value), length);
        item.value.SetData(value, static_cast<DWORD>(length));
        break;
      default:
        item.value.type = kBidiNone;
        break;
    }
    PrintContractCapabilityLists lists;
    bidi.StoreBidiAnswer(name, item, (form & 8) ? 2 : 1, &lists);
    // The same bytes as the cache writer takes them straight.
    if (form & 0x10)
      bidi.WriteBidiCacheAnswer(name, printer, length ? value : nullptr, static_cast<DWORD>(length),
                                (form & 0x20) ? kBidiAnswerBinary : kBidiAnswerText);
  }
  // What applies the answers reads them back (without a sheet: the
  // selections they would make are left out, what they write stays).
  delete[] GetPrinterModelName(printer);
  bidi.DetectProductClass();
  bidi.UpdateMemory(1);
  bidi.UpdateDuplexUnit(1);
  bidi.UpdateHardDisk(1);
  bidi.UpdateInputTrays(1);
  bidi.BuildStandardInputSlots();
  bidi.BuildPcInputSlots();
  bidi.UpdatePaperHandlingDevices(1);
  bidi.UpdateCanonFinishers(1);
  bidi.UpdateShFinishers(1);
  bidi.UpdatePcOutputBins();
  bidi.UpdateVksOutputBin();
  bidi.UpdateTabPrinting();
  CUserMediaTypeHelper media;
  media.SetRangeFromText(u"1-64");
  media.UpdateUserDefinedMedia(printer);
  uint64_t mask = 0;
  CUserMediaTypeHelper::ReadMediaNamesMask(printer, &mask);
  return 0;
}
