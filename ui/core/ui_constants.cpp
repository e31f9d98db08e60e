/*
 * Holds feature names and two fixed lists, each with its own lookup. Process names are compared
 * without regard to case and bin keywords exactly, so "EXPLORER.EXE" is found but "rearbin" is
 * not.
 */
#include "ui/core/ui_constants.h"

#include <strings.h>

namespace tovui {

const std::u16string kColorThemesFeature = u"Color Themes";
const std::u16string kInkPdlGrayScaleFeature = u"JXInkPdlGrayScale";
const std::u16string kOutputProfileFeature = u"OutputProfile";

const std::vector<const char*> kUserDefaultsHosts = {"Explorer.exe", "mmc.exe", "rundll32.exe"};

// Entries 2, 3, 8 and 9 are the face-up and straight-path bins of single
// models.
const std::u16string kFaceUpOutputBins[kFaceUpBinCount] = {
    u"RearBin",     u"RearStraightBin",        u"UpperRearBinStraight", u"LeftBinStPath",
    u"Left",        u"MainBinFaceUp",          u"MFPUpLBinSt",          u"FaceUpStraightPath",
    u"RearStackerFaceUp", u"MFPUpperLeftBinStraight", u"LeftBinUp",     u"StackerFaceUp"};

// Expects the bare file name, since a name with its folder equals no entry. Null answers false.
bool IsUserDefaultsHost(const char* processName) {
  if (!processName) return false;
  for (const char* host : kUserDefaultsHosts)
    if (strcasecmp(host, processName) == 0) return true;
  return false;
}

bool IsFaceUpOutputBin(const std::u16string& option) {
  for (const std::u16string& bin : kFaceUpOutputBins)
    if (bin == option) return true;
  return false;
}

}  // namespace tovui
