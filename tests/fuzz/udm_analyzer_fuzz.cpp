// A device's answers to a data-map run, any text: split, parsed as IPP
// collections, and converted into the answers of the bidi query items.
#include <string>
#include <vector>

#include "bidi/udm_result_analyzer.h"
#include "fuzz_fixture.h"

namespace {

// The attributes whose answers the analyzer converts.
const char16_t* const kNames[] = {
    u"prtMediaPathType2", u"prtMarkerColorantMarkerIndex1", u"prtMediaPathMaxSpeed", u"PC_DEFAULT_DUPLEX_STANDARD",
    u"PROCESS_BLACK", u"PHD2-MODEL", u"hrDiskStorageMedia2", u"hrMemorySize", u"COLLATE-ORIGINALS-SUPPORT",
    u"PC_EDGE_TO_EDGE", u"PC_ENCRYPTION_PASSWORD_TYPE", u"PunchRegion", u"PC_PUNCH_REGION",
    u"PRINT_CONTRACT_VERSION_MINOR", u"MODEL_NAME", u"PC_JOB_STORAGE_ENCRYPTION", u"TABBED-MEDIA-PRINTING",
    u"VKS_Finisher", u"VKS_InnerBin", u"VKS_MailBox", u"prtInputType3", u"prtInputName3", u"media-col-database",
    u"media-supported", u"media-type-supported", u"PDL_VERSION_PCL", u"PDL_VERSION_PS"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::u16string text = tovfuzz::Utf16(data, size);
  UDMResultAnalyzer::SplitAnswer(text, u",");
  UDMResultAnalyzer::SplitList(text, u",");
  UDMResultAnalyzer::SplitTokens(text);
  UDMResultAnalyzer::ParseIppCollection(text, {u"media-size", u"media-type", u"media-source"});
  UDMResultAnalyzer::AnswerInteger(text);
  int position = static_cast<int>(text.find(u','));
  std::u16string rest = text, value;
  for (int steps = 0; position >= 0 && steps < 64; ++steps)
    UDMResultAnalyzer::TakeValueAfterName(position, u",", rest, value);

  for (int kind : {0, 1, 2}) {
    for (bool kestrin : {false, true}) {
      UDMResultAnalyzer analyzer(kind);
      analyzer.SetKestrinDevice(kestrin);
      for (const char16_t* name : kNames) analyzer.Answers()[name] = text;
      std::vector<BidiQueryItem> items;
      for (const char16_t* name : kNames) items.emplace_back("1.3.6.1.9.9", name);
      analyzer.HasCachedAnswers(items.data(), static_cast<int>(items.size()));
      for (bool walk : {false, true}) {
        if (kind == 1)
          analyzer.AnswerWsdItems(items.data(), static_cast<int>(items.size()), walk);
        else
          analyzer.AnswerItems(items.data(), static_cast<int>(items.size()), walk);
      }
    }
  }
  return 0;
}
