// The accessories of devices that describe their finisher in short answers
// or in the print contract: the optional output bin and its map, the
// stapling, punch, fold and booklet units, and the two options the
// administrator's pre-configuration may decide instead of the device (tab
// printing, embedded job accounting).
#include <algorithm>
#include <cstring>
#include <set>
#include <string_view>

#include "bidi/bidi_cache.h"
#include "platform/text.h"
#include "settings/preconfig/dmc_store.h"
#include "ui/autoconfig/cbidi.h"
#include "ui/features/output_bin_maps.h"
#include "win32/unidrv_oemui.h"

using std::u16string;

namespace {

constexpr size_t kMapChars = 260;

void CopyOption(const char16_t* text, char16_t option[256]) {
  size_t n = std::char_traits<char16_t>::length(text);
  if (n > 255) n = 255;
  std::memcpy(option, text, n * sizeof(char16_t));
  option[n] = 0;
}

bool Contains(const u16string& text, const char16_t* part) { return text.find(part) != u16string::npos; }

u16string Numbered(const char16_t* prefix, int n, const char16_t* suffix = u"") {
  return prefix + platform::FromUtf8(std::to_string(n)) + suffix;
}

}  // namespace

bool IsTextInList(const char16_t* const* first, const char16_t* const* last, const char16_t* text) {
  if (!text) return false;
  for (const char16_t* const* it = first; it != last; ++it)
    if (*it && platform::EqualsNoCase(*it, text)) return true;
  return false;
}

// ---- print-contract output bins ----

void SelectPcOptionalOutputBin(std::vector<DWORD>* binTypes, char16_t option[256]) {
  if (!binTypes || !option) return;
  const std::set<DWORD> types(binTypes->begin(), binTypes->end());
  auto has = [&](DWORD t) { return types.count(t) != 0; };
  const char16_t* chosen = nullptr;
  if (has(5) && has(6)) {
    if (has(7))
      chosen = has(8) && has(9) && has(10) && has(11) && has(12) ? u"JXMailbox8Bin"
               : has(8) && has(9)                                 ? u"JXMailbox5Bin"
                                                                  : u"JXMailbox3Bin";
    else
      chosen = u"JXMailbox2Bin";
  } else if (has(13)) {
    chosen = u"JXStackerBin";
  } else if (has(14)) {
    chosen = u"JXCollatorBin";
  } else if (has(15)) {
    chosen = u"JXJobSeparatorBin";
  } else if (has(3) && has(5)) {
    chosen = u"JXOptionalAlternateBin";
  } else if (!has(2)) {
    chosen = nullptr;
  } else if (has(3)) {
    chosen = u"JXStandardAlternateBin";
  } else if (binTypes->size() == 1) {
    // The standard bin alone: no optional bin, and a map of "Auto" only.
    chosen = u"None";
    binTypes->clear();
  } else if (has(5)) {
    chosen = u"JXStandardOutputBin1";
  }
  if (chosen) CopyOption(chosen, option);
}

void CBIDI::UpdatePcOutputBins() {
  char16_t option[256] = u"None";
  std::vector<DWORD> types;
  for (int i = 1; i <= 10; ++i) {
    DWORD type = 0;
    std::vector<BYTE> data;
    if (!ReadBidi(Numbered(u"PC_OUTBIN", i).c_str(), &data)) continue;
    std::memcpy(&type, data.data(), std::min<size_t>(4, data.size()));
    if (type == 0) break;
    DWORD mode = 0, fold = 0;
    if (ReadBidi(Numbered(u"PC_OUTBIN", i, u"_OPMODE").c_str(), &data))
      std::memcpy(&mode, data.data(), std::min<size_t>(4, data.size()));
    if (ReadBidi(Numbered(u"PC_OUTBIN", i, u"_FOLDSUPPORTED").c_str(), &data))
      std::memcpy(&fold, data.data(), std::min<size_t>(4, data.size()));
    if (mode == 4 || fold == 2) continue;
    types.push_back(type);
  }
  if (!types.empty()) SelectPcOptionalOutputBin(&types, option);
  u16string map = u"Auto";
  for (DWORD type : types) {
    const char16_t* entry = PrintContractBinName(int(type));
    if (!entry) continue;
    const u16string next = map + u"-" + entry;
    if (next.size() > kMapChars) break;
    map = next;
  }
  StoreBidiMultiString(map.c_str(), u"JXMOutputBinHCOMap", map.size());
  SelectFinishingOption(u"PCOptionalOutputBin", option);
}

void CBIDI::ResetPcAccessoryUnits() {
  IJXCoreUIHelper* helper = coreHelper();
  if (!helper) return;
  helper->SetOption(u"PCOptionalOutputBin", u"None", OEMCUIP_PRNPROP);
  for (const char16_t* unit : {u"StaplingUnit_PC", u"BookletMakerUnit_PC", u"PCCFoldUnit", u"PCVFoldUnit"})
    helper->SetOption(unit, u"NOTINSTALLED", OEMCUIP_PRNPROP);
  helper->SetOption(u"PCFolding", u"None", OEMCUIP_DOCPROP);
}

// ---- units reported in short answers ----

void CBIDI::UpdateVksStaplingUnit() {
  const char16_t* option = u"NOTINSTALLED";
  u16string answer;
  if (ReadBidiText(u"VKS_Finisher", &answer)) {
    answer = platform::ToUpper(answer);
    if (Contains(answer, u"2S")) option = u"2StapleUnit_PC";
    else if (Contains(answer, u"1S")) option = u"1StapleUnit_PC";
  }
  SelectFinishingOption(u"StaplingUnit_PC", option);
}

void CBIDI::UpdateVksPunchUnit() {
  const char16_t* option = u"NOTINSTALLED";
  u16string answer;
  if (ReadBidiText(u"VKS_Finisher", &answer)) {
    answer = platform::ToUpper(answer);
    if (Contains(answer, u"US")) option = u"23PunchUnit_PC";
    else if (Contains(answer, u"EU")) option = u"24PunchUnit_PC";
    else if (Contains(answer, u"SW")) option = u"4SwedishPunchUnit_PC";
  }
  SelectFinishingOption(u"JXPunchUnitType", option);
}

void CBIDI::UpdateVksFoldUnits() {
  u16string answer;
  const bool read = ReadBidiText(u"VKS_Finisher", &answer);
  SelectFinishingOption(u"PCCFoldUnit", read && Contains(answer, u"CF") ? u"INSTALLED" : u"NOTINSTALLED");
  SelectFinishingOption(u"PCVFoldUnit", read && Contains(answer, u"VF") ? u"INSTALLED" : u"NOTINSTALLED");
}

void CBIDI::UpdateVksBookletMaker() {
  u16string answer;
  const bool read = ReadBidiText(u"VKS_Finisher", &answer);
  SelectFinishingOption(u"BookletMakerUnit_PC", read && Contains(answer, u"BM") ? u"INSTALLED" : u"NOTINSTALLED");
}

void SelectVksOutputBinOption(const std::vector<u16string>& answers, char16_t option[256]) {
  if (!option) return;
  static const char16_t* const kCodes[] = {u"Installed", u"IF", u"SF", u"BF", u"1B", u"2B", u"4B"};
  bool flags[7] = {};
  for (const u16string& answer : answers)
    for (size_t c = 0; c < 7; ++c)
      if (Contains(answer, kCodes[c])) {
        // An answer's tests end at the first code found.
        flags[c] = true;
        break;
      }
  const bool installed = flags[0], inner = flags[1], standard = flags[2], booklet = flags[3], one = flags[4],
             two = flags[5], four = flags[6];
  const char16_t* chosen = installed ? u"OptionalInnerOutputBin"
                           : standard ? (inner ? u"StandardFinisherWithOptionalInnerOutputBin" : u"StandardFinisher")
                           : booklet  ? (inner ? u"BookletFinisherWithOptionalOutputBin" : u"BookletFinisher")
                           : inner    ? u"InnerFinisher"
                           : four     ? (two ? u"TwoBinFinisherWithMailbox" : u"MailBox")
                           : two      ? u"TwoBinFinisher"
                           : one      ? u"OneBinFinisher"
                                      : nullptr;
  if (chosen) CopyOption(chosen, option);
}

void CBIDI::UpdateVksOutputBin() {
  char16_t option[256] = u"None";
  std::vector<u16string> answers;
  for (const char16_t* name : {u"VKS_InnerBin", u"VKS_Finisher", u"VKS_MailBox"}) {
    u16string answer;
    if (ReadBidiText(name, &answer) && !answer.empty()) answers.push_back(answer);
  }
  if (!answers.empty()) SelectVksOutputBinOption(answers, option);
  u16string list;
  DWORD size = 0;
  if (printer_ && GetVksOutputBinList(option, &list, &size))
    BidiCache(printer_).SetValue(u"VKSOutputBinHCOMap", reinterpret_cast<const BYTE*>(list.data()), size,
                                 REG_MULTI_SZ);
  SelectFinishingOption(u"VKSOptionalOutputBin", option);
}

// ---- options the administrator may decide ----

void CBIDI::UpdateTabPrinting() {
  static const char16_t* const kModes[] = {u"Enabled", u"Disabled", u"Automatic"};
  HANDLE printer = coreHelper() && coreHelper()->GetPrinterHandle() ? coreHelper()->GetPrinterHandle() : printer_;
  u16string administrator;
  if (GetPrinterDataExStringAlloc(printer, kDMCPhysicalKey, u"TabPrinting", administrator) &&
      IsTextInList(std::begin(kModes), std::end(kModes), administrator.c_str())) {
    // The administrator's word picks the option whatever its letter case.
    const int index = FindOptionIndex(u"TabPrinting", administrator.c_str());
    if (index >= 0) SelectFinishingIndex(u"TabPrinting", index);
    return;
  }
  SelectFinishingOption(u"TabPrinting", u"Automatic");
}

void CBIDI::UpdateEmbeddedJobAccounting() {
  static const char16_t* const kStates[] = {u"Installed", u"NotInstalled"};
  HANDLE printer = coreHelper() && coreHelper()->GetPrinterHandle() ? coreHelper()->GetPrinterHandle() : printer_;
  u16string administrator;
  if (GetPrinterDataExStringAlloc(printer, kDMCPhysicalKey, u"EmbeddedJobAccounting", administrator) &&
      !administrator.empty() && IsTextInList(std::begin(kStates), std::end(kStates), administrator.c_str()))
    return;
  std::vector<BYTE> data;
  DWORD support = 0;
  const bool read = ReadBidi(u"PC_EJA_SUPPORT", &data) && !data.empty();
  if (read) std::memcpy(&support, data.data(), std::min<size_t>(4, data.size()));
  SelectFinishingOption(u"EmbeddedJobAccounting", read && support == 2 ? u"Installed" : u"NotInstalled");
}
