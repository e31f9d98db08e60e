// The queue's product class and the accessory items of its device family:
// which items the family shows, the print-contract variants, and the
// output-bin maps the render side reads from the bidi cache.
#include <cstring>
#include <string>
#include <vector>

#include "bidi/bidi_cache.h"
#include "foundation/environment.h"
#include "foundation/print_contract_caps.h"
#include "foundation/print_quality_modes.h"
#include "platform/text.h"
#include "ui/features/jx_tree_view.h"
#include "ui/features/output_bin_maps.h"
#include "win32/registry.h"
#include "win32/spooler.h"
#include "win32/system.h"

namespace {

// Decides which accessory items a device family shows and which output-bin map is stored for it in
// the bidi cache. GetProductClass drives both parts and caches its answer in productClass_ until
// ReleaseProductClass. The hiding methods work in two scopes, printer and document, and
// EnablePrintContractSpecificFeatures then chooses between the standard and the print-contract
// units. The map writers turn the selected accessory into a dash-separated list, which
// WriteBidiCacheMultiString stores as a multi-string.
constexpr uint32_t kDocument = 1;
constexpr uint32_t kPrinter = 2;

// Hidden in printer scope for classes they do not belong to, and in document scope for their own
// class.
constexpr const char16_t* kShItems[] = {u"SHAccessoryOutputBins", u"SHPaperFoldUnit",    u"SHPuncherUnit",
                                        u"SHDocInsertionUnit",    u"SHLargeCapacityTray", u"SHByPassTray"};
constexpr const char16_t* kCnItems[] = {u"CNAccessoryOutputBins", u"CNPaperFoldUnit", u"CNPuncherUnit",
                                        u"CNDocInsertionUnit"};

bool Contains(const std::u16string& text, const char16_t* part) { return text.find(part) != std::u16string::npos; }

// Gives the fallback without a printer, on a failed read, and when the stored data is not exactly
// four bytes long.
DWORD ReadDword(HANDLE printer, const char16_t* name, DWORD fallback) {
  DWORD type = 0, value = 0, needed = 0;
  if (!printer || GetPrinterDataW(printer, name, &type, reinterpret_cast<BYTE*>(&value), sizeof value, &needed) !=
                      ERROR_SUCCESS ||
      needed != sizeof value)
    return fallback;
  return value;
}

// Does nothing without a printer, and the result of the write is not reported.
void WriteDword(HANDLE printer, const char16_t* name, DWORD value) {
  if (printer) SetPrinterDataW(printer, name, REG_DWORD, reinterpret_cast<BYTE*>(&value), sizeof value);
}

}  // namespace

// The print-contract output bins by the codes of an accessory option.
const char16_t* PrintContractBinName(int code) {
  static constexpr const char16_t* kBins[] = {u"PCOutputBin1", u"PCOutputBin2", u"PCOutputBin3", u"PCOutputBin4",
                                              u"PCOutputBin5", u"PCOutputBin6", u"PCOutputBin7", u"PCOutputBin8"};
  switch (code) {
    case 2: return u"PCStandardBin";
    case 3: return u"PCEngineOptionalOutputBin";
    case 4: return u"PCAlternateBin";
    case 13: return u"PCStackerBins";
    case 14: return u"PCCollatorBins";
    case 15: return u"PCJobSeparatorBins";
    // Codes 5 to 12 map to the numbered bins, so 5 gives PCOutputBin1 and 12 gives PCOutputBin8.
    // Other codes give null, which the caller has to skip.
    default: return code >= 5 && code <= 12 ? kBins[code - 5] : nullptr;
  }
}

namespace {

// Dashes in map separate the list entries; they become string ends when the map is stored.
struct VerodRow {
  const char16_t* accessory;
  const char16_t* map;
};
// Row order matters, because the lookups take the first row whose accessory name contains the
// option. "OptionalInnerOutputBin" is also part of "StandardFinisherWithOptionalInnerOutputBin",
// so the shorter name must stay above the longer one; the same holds for the other pairs.
constexpr VerodRow kVerodMaps[] = {
    {u"None", u"Auto"},
    {u"OptionalInnerOutputBin", u"Auto-Inner-Standard"},
    {u"InnerFinisher", u"Auto-Top-Finishing"},
    {u"StandardFinisher", u"Auto-Top-Finishing"},
    {u"StandardFinisherWithOptionalInnerOutputBin", u"Auto-Inner-Top-Finishing"},
    {u"BookletFinisher", u"Auto-Top-Finishing-Booklet"},
    {u"BookletFinisherWithOptionalOutputBin", u"Auto-Inner-Top-Finishing-Booklet"},
    {u"OneBinFinisher", u"Auto"},
    {u"TwoBinFinisher", u"Auto-Bin1-Bin2Bin2"},
    {u"MailBox", u"Auto-Bin1-MailBoxBin2-Bin3-Bin4-Bin5"},
    {u"TwoBinFinisherWithMailbox", u"Auto-Bin1-MailBoxBin2-Bin3-Bin4-Bin5-Bin6"},
};

}  // namespace

// The first call reads the option and keeps the result on the heap. An unreadable or unknown value
// is kept as 0, so a later change of the option is not seen until ReleaseProductClass runs.
int32_t CJXTreeView::GetProductClass() {
  if (!productClass_) {
    int32_t value = 0;
    std::u16string option;
    if (ReadOption(u"ProductClass", &option)) {
      if (option == u"ZozuvIZU") value = kProductZozuv;
      else if (option == u"DEDEV") value = kProductDedev;
      else if (option == u"VEROD") value = kProductVerod;
    }
    productClass_ = new (std::nothrow) int32_t(value);
    // Without memory for the cache the answer is still returned, and the next call reads the
    // option again.
    if (!productClass_) return value;
  }
  return *productClass_;
}

// Clearing the pointer makes the next GetProductClass read the option afresh and makes a second
// release harmless.
void CJXTreeView::ReleaseProductClass() {
  delete productClass_;
  productClass_ = nullptr;
}

// The product class is locked while EACStatus is 3. A missing status reads as 1, which leaves the
// item enabled.
void CJXTreeView::UpdateProductClassItem() {
  if (!coreHelper_) return;
  if (ReadDword(Printer(), u"EACStatus", 1) == 3) coreHelper_->DisableFeature(u"ProductClass", -1, kPrinter);
  else coreHelper_->EnableFeature(u"ProductClass", -1, kPrinter);
}

// Works mainly in printer scope; HideAccessoryItems does the document side. Apart from the product
// class item it only hides and shows nothing again.
void CJXTreeView::HideForeignAccessoryItems() {
  if (!coreHelper_) return;
  HANDLE printer = Printer();
  UpdateProductClassItem();
  for (const char16_t* f : {u"InsUnit_install", u"InsUpH1_install", u"InsLwH1_install"}) Hide(f, kPrinter);
  auto hideAll = [&](std::initializer_list<const char16_t*> items) {
    for (const char16_t* f : items) Hide(f, kPrinter);
  };
  auto hideSh = [&] {
    for (const char16_t* f : kShItems) Hide(f, kPrinter);
  };
  auto hideCn = [&] {
    for (const char16_t* f : kCnItems) Hide(f, kPrinter);
  };
  switch (GetProductClass()) {
    case kProductDedev:
      hideAll({u"VKSOptionalOutputBin"});
      hideCn();
      hideAll({u"AccessoryOutputBins", u"JXPunchUnitType", u"SecurePrinting"});
      WriteDword(printer, u"DisableSecurePrinting", 1);
      hideAll({u"EnvFeed_install", u"EmbeddedJobAccounting", u"JXPinToPrintOnly", u"TabPrinting"});
      break;
    case kProductVerod:
      hideAll({u"AccessoryOutputBins", u"PCOptionalOutputBin", u"SecurePrinting"});
      WriteDword(printer, u"DisableSecurePrinting", 1);
      hideAll({u"EmbeddedJobAccounting", u"JXPinToPrintOnly"});
      hideCn();
      hideSh();
      Hide(u"EdgeToEdgeSupport_PC", kDocument);
      Hide(u"TabPrinting", kPrinter);
      break;
    case kProductZozuv:
      hideAll({u"VKSOptionalOutputBin", u"AccessoryOutputBins", u"JXPunchUnitType", u"EnvFeed_install",
               u"SecurePrinting"});
      WriteDword(printer, u"DisableSecurePrinting", 1);
      hideAll({u"EmbeddedJobAccounting", u"JXPinToPrintOnly"});
      hideSh();
      Hide(u"TabPrinting", kPrinter);
      break;
    default:
      Hide(u"VKSOptionalOutputBin", kPrinter);
      hideCn();
      // Printer data stays with the queue, so the 0 has to be written out to replace a 1 left from
      // an earlier product class.
      WriteDword(printer, u"DisableSecurePrinting", 0);
      hideSh();
      break;
  }
}

// The Dedev and Zozuv classes hide their own units here, while the remaining classes, Verod
// included, hide the standard and print-contract units together.
void CJXTreeView::HideAccessoryItems() {
  if (!coreHelper_) return;
  switch (GetProductClass()) {
    case kProductDedev: {
      for (const char16_t* f : kShItems) Hide(f, kDocument);
      // Those systems have no separator page of their own for these devices.
      if (Environment* env = GetEnvironment()) {
        const OSVERSIONINFOEXW& os = env->GetOsVersionInfo();
        // Matches every 5.x system and 6.0; from 6.1 on the page stays visible.
        if (os.dwMajorVersion == 5 || (os.dwMajorVersion == 6 && os.dwMinorVersion == 0))
          Hide(u"JXJobSeparatorPage", kDocument);
      }
      break;
    }
    case kProductZozuv:
      for (const char16_t* f : kCnItems) Hide(f, kDocument);
      break;
    default:
      for (const char16_t* f : {u"AccessoryOutputBins", u"JXPunchUnitType", u"PCOptionalOutputBin", u"PCCFoldUnit",
                                u"PCVFoldUnit", u"StaplingUnit_PC", u"BookletMakerUnit_PC"})
        Hide(f, kDocument);
      break;
  }
}

// The product class is looked at first, then the contract level. When neither settles the matter,
// the installed options show which kind of units is in use. In the calls below, (1, 4) goes with
// the standard units and (2, 3) with the print-contract ones.
void CJXTreeView::EnablePrintContractSpecificFeatures() {
  if (!coreHelper_) return;
  // The device callback tells a user's change of a contract unit from the
  // options the sheet opened with: those are the ones it compares against.
  CacheAccessoryOutputBins();
  CacheAccessoryUnitOptions();
  const int32_t cls = GetProductClass();
  HANDLE printer = Printer();
  const int32_t level = GetPrintContractLevel(printer);
  if (cls == kProductVerod) {
    ShowPunchUnitOptions(2, 3);
    return;
  }
  if (cls == kProductDedev || cls == kProductZozuv || level == 1) {
    Hide(u"PCOptionalOutputBin", kDocument);
    ShowPunchUnitOptions(1, 4);
    return;
  }
  if (level == 2) {
    Hide(u"AccessoryOutputBins", kDocument);
    ShowPunchUnitOptions(2, 3);
    return;
  }
  // With this status nothing is hidden, and both kinds of units stay as they are.
  if (ReadDword(printer, u"EACStatus", 1) == 3) return;
  std::u16string optional, accessory, cFold, vFold, stapling, booklet, punch;
  // The decision needs all seven options; if one cannot be read, the items are left unchanged.
  if (!ReadOption(u"PCOptionalOutputBin", &optional) || !ReadOption(u"AccessoryOutputBins", &accessory) ||
      !ReadOption(u"PCCFoldUnit", &cFold) || !ReadOption(u"PCVFoldUnit", &vFold) ||
      !ReadOption(u"StaplingUnit_PC", &stapling) || !ReadOption(u"BookletMakerUnit_PC", &booklet) ||
      !ReadOption(u"JXPunchUnitType", &punch))
    return;
  auto notInstalled = [](const std::u16string& s) { return platform::EqualsNoCase(s, u"NOTINSTALLED"); };
  const bool unitsOff = notInstalled(cFold) && notInstalled(vFold) && notInstalled(stapling) && notInstalled(booklet);
  // A punch option belongs to the print contract when its keyword contains _PC, the same test
  // ShowPunchUnitOptions applies.
  const bool punchPc = Contains(punch, u"_PC");
  if (accessory == u"None" && optional == u"None" && unitsOff) {
    if (notInstalled(punch)) {
      // Nothing is installed, so there is no hint either way and both kinds of punch units remain
      // on offer.
      ShowPunchUnitOptions(2, 4);
    } else if (punchPc) {
      ShowPunchUnitOptions(2, 3);
      Hide(u"AccessoryOutputBins", kDocument);
    } else {
      Hide(u"PCOptionalOutputBin", kDocument);
      ShowPunchUnitOptions(1, 4);
    }
    OutputDebugStringW(
        u"ZOR:EnablePrintContractSpecificFeatures FILE case -AccessoryoutputBin and OptionalOutputBin are NOT "
        u"INSTALLED");
  } else if (accessory != u"None" || (!punchPc && !notInstalled(punch))) {
    // Standard equipment is tested before contract equipment, so with both an accessory and an
    // optional output bin set, the contract bins are the ones hidden.
    Hide(u"PCOptionalOutputBin", kDocument);
    ShowPunchUnitOptions(1, 4);
  } else if (optional != u"None" || !unitsOff || punchPc) {
    // Reached with no standard accessory and no standard punch, when an optional bin, a contract
    // unit or a _PC punch is set.
    Hide(u"AccessoryOutputBins", kDocument);
    ShowPunchUnitOptions(2, 3);
  }
}

// Mode 1 hides the _PC options and mode 2 shows them again; scope 3 hides the options without _PC,
// and scope 4 leaves those alone. So (2, 3) leaves only contract punches visible besides
// NOTINSTALLED, which is never touched. An option without _PC that has been hidden is not shown
// again here.
void CJXTreeView::ShowPunchUnitOptions(int mode, int scope) {
  if (!coreHelper_) return;
  const int32_t cls = GetProductClass();
  const char16_t* feature = cls == kProductDedev   ? u"SHPuncherUnit"
                            : cls == kProductZozuv ? u"CNPuncherUnit"
                                                   : u"JXPunchUnitType";
  OPTITEM* item = nullptr;
  std::vector<std::u16string> keywords;
  if (coreHelper_->GetFeatureItem(feature, &item, -1, 0) != kCoreOk || !item || !item->pOptType ||
      !OptionKeywords(feature, &keywords))
    return;
  // Keywords and option parameters are matched by index, so the shorter of the two lists sets the
  // limit.
  const size_t count = std::min<size_t>(keywords.size(), item->pOptType->Count);
  for (size_t i = 0; i < count; ++i) {
    const std::u16string& k = keywords[i];
    if (k == u"NOTINSTALLED") continue;
    // A reference, so the flags change directly in the option type the item points to.
    OPTPARAM& p = item->pOptType->pOptParam[i];
    const bool pc = Contains(k, u"_PC");
    if (mode == 1 && pc) p.Flags |= OPTPF_HIDE;
    if (scope == 3 && !pc) p.Flags |= OPTPF_HIDE;
    if (mode == 2 && pc && (p.Flags & OPTPF_HIDE)) p.Flags &= static_cast<BYTE>(~OPTPF_HIDE);
  }
}

// With read false it resets the cached name to a single space; with read true it fetches the name
// and treats empty or a single space as no name. On success the caller owns *out and must release
// it with delete[].
bool CJXTreeView::GetDeviceModelName(bool read, char16_t** out) {
  HANDLE printer = Printer();
  if (!printer) return false;
  BidiCache cache(printer);
  if (!read) {
    const char16_t blank[] = u" ";
    return cache.SetValue(u"MODEL_NAME", reinterpret_cast<const BYTE*>(blank), sizeof blank, REG_SZ);
  }
  std::u16string name;
  if (!cache.GetText(u"MODEL_NAME", &name)) return false;
  if (name.empty() || name == u" ") return false;
  if (out) {
    *out = new (std::nothrow) char16_t[name.size() + 1];
    if (!*out) return false;
    std::memcpy(*out, name.c_str(), (name.size() + 1) * sizeof(char16_t));
  }
  return true;
}

bool CJXTreeView::GetDeviceModelCode(std::u16string* out) {
  char16_t* name = nullptr;
  if (!GetDeviceModelName(true, &name) || !name) return false;
  const std::u16string model = platform::ToUpper(name);
  // GetDeviceModelName allocated the buffer, and it is no longer needed once the upper-case copy
  // exists.
  delete[] name;
  std::u16string code = model.substr(0, 2);
  auto isDigit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
  for (size_t i = 2; i < model.size(); ++i) {
    const char16_t c = model[i], previous = model[i - 1];
    if (isDigit(c)) code.push_back(c);
    else if (c != u' ' && (isDigit(previous) || previous == u' ')) code.push_back(c);
  }
  if (out) *out = code;
  return true;
}

// Joins the two with a dash, for example "ALC250I-None". Nothing is written to out unless both
// parts are available.
bool CJXTreeView::GetModelCodeAndAccessory(const char16_t* accessoryFeature, std::u16string* out) {
  std::u16string code, option;
  if (!GetDeviceModelCode(&code) || !ReadOption(accessoryFeature, &option)) return false;
  if (out) *out = code + u"-" + option;
  return true;
}

// size counts characters, not bytes, and copying also stops at a terminator. "Auto-Top-Finishing"
// is stored as three strings: 18 characters plus two terminators, 40 bytes in all.
bool CJXTreeView::WriteBidiCacheMultiString(const char16_t* text, const char16_t* valueName, size_t size) {
  HANDLE printer = Printer();
  if (!printer || !text || !valueName) return false;
  std::u16string multi;
  for (size_t i = 0; i < size && text[i]; ++i) multi.push_back(text[i] == u'-' ? u'\0' : text[i]);
  // The first terminator ends the last string and the second ends the list, as REG_MULTI_SZ
  // requires.
  multi.push_back(u'\0');
  multi.push_back(u'\0');
  return BidiCache(printer).SetValue(valueName, reinterpret_cast<const BYTE*>(multi.data()),
                                     static_cast<DWORD>(multi.size() * sizeof(char16_t)), REG_MULTI_SZ);
}

// Finds the installable keyword that fits the selected accessory, sets it as the map feature's
// option, and then stores that option's value in the bidi cache. False can also come back after
// the option has been set, when its value cannot be fetched or written.
bool CJXTreeView::UpdateOutputBinHcoMap() {
  if (!coreHelper_) return false;
  const int32_t cls = GetProductClass();
  const int32_t level = GetPrintContractLevel(Printer());
  // The first condition that holds wins: accessories without a print contract come before the
  // product class, and the contract level counts only when no class matched.
  const char16_t* accessoryFeature =
      HasAccessoriesWithoutPrintContract(coreHelper_, cls) ? u"PCOptionalOutputBin"
      : cls == kProductDedev                                ? u"SHAccessoryOutputBins"
      : cls == kProductVerod                                ? u"VKSOptionalOutputBin"
      : cls == kProductZozuv                                ? u"CNAccessoryOutputBins"
      : level == 2                                          ? u"PCOptionalOutputBin"
                                                            : u"AccessoryOutputBins";
  std::u16string option, modelKey;
  const bool haveOption = ReadOption(accessoryFeature, &option);
  if (haveOption) {
    std::u16string code;
    if (GetDeviceModelCode(&code)) modelKey = code + u"-" + option;
  }
  const char16_t* mapFeature = cls == kProductDedev   ? u"SHMOutputBinHCOMap"
                               : cls == kProductVerod ? u"VKSOutputBinHCOMap"
                               : cls == kProductZozuv ? u"CNMOutputBinHCOMap"
                                                      : u"JXMOutputBinHCOMap";
  // The Verod class has no installable list, so this method returns false for it;
  // WriteVksOutputBinHcoMap stores the map of that family.
  const char16_t* hcoFeature = cls == kProductDedev   ? u"SHInstallableHCO"
                               : cls == kProductZozuv ? u"CNInstallableHCO"
                               : cls == kProductVerod ? nullptr
                                                      : u"JXInstallableHCO";
  std::vector<std::u16string> hco;
  if (!haveOption || !hcoFeature || !OptionKeywords(hcoFeature, &hco)) return false;
  std::u16string taken;
  // This class needs an exact keyword. The others match by prefix, first on model code plus
  // option, which is more specific, and then on the option alone.
  if (cls == kProductZozuv) {
    for (const auto& k : hco)
      if (k == option) taken = k;
  } else {
    if (!modelKey.empty())
      for (const auto& k : hco)
        if (k.rfind(modelKey, 0) == 0) {
          taken = k;
          break;
        }
    if (taken.empty())
      for (const auto& k : hco)
        if (k.rfind(option, 0) == 0 && k.rfind(u"JX", 0) != 0) taken = k;
  }
  if (taken.empty()) return false;
  if (coreHelper_->SetOption(mapFeature, taken.c_str(), kPrinter) != kCoreOk) return false;
  std::u16string selected = taken;
  // "None" is the general entry. If the map feature has one for this very model, such as
  // "ALC250I-None", it is set instead; if that fails, "None" stays selected.
  if (taken == u"None" && !modelKey.empty()) {
    std::vector<std::u16string> maps;
    if (OptionKeywords(mapFeature, &maps))
      for (const auto& k : maps)
        if (platform::EqualsNoCase(k, modelKey)) {
          if (coreHelper_->SetOption(mapFeature, k.c_str(), kPrinter) == kCoreOk) selected = k;
          break;
        }
  }
  char16_t* value = nullptr;
  if (GetFeatureOptionValue(coreHelper_, mapFeature, selected.c_str(), &value) != 0 || !value) {
    // The buffer is released as a BYTE array on both exits, and also when the call failed but left
    // a pointer.
    delete[] reinterpret_cast<BYTE*>(value);
    return false;
  }
  const bool written =
      WriteBidiCacheMultiString(value, mapFeature, std::char_traits<char16_t>::length(value));
  delete[] reinterpret_cast<BYTE*>(value);
  return written;
}

bool CJXTreeView::GetPrintContractOutputBinCodes(const char16_t* option, bool deviceBin, std::vector<int>* codes) {
  // The accessory options of a print-contract device are the bin sets the
  // auto-configuration chooses; each stands for the device bins it holds,
  // the standard bin among them only when the device has one. An option
  // that names no set stands for no bin (the map is "Auto" alone).
  if (!codes) return false;
  // Cleared before the option is checked, so a null option returns false with an empty list rather
  // than with old codes.
  codes->clear();
  if (!option) return false;
  std::vector<int32_t> list;
  AppendLegacyOutputBinCodes(option, list, deviceBin ? 1 : 0);
  codes->assign(list.begin(), list.end());
  return true;
}

// Scans the cached bins to learn whether the device has a standard bin, then turns the accessory
// option into a map. The option "None" gives the map "Auto" alone.
bool CJXTreeView::UpdatePrintContractOutputBinMap() {
  std::u16string option;
  if (!ReadOption(u"PCOptionalOutputBin", &option)) return false;
  HANDLE printer = Printer();
  bool deviceBin = false;
  for (int bin = 1; bin <= 10; ++bin) {
    std::u16string b = platform::FromUtf8(std::to_string(bin));
    std::u16string n = u"PC_OUTBIN" + b, m = n + u"_OPMODE", f = n + u"_FOLDSUPPORTED";
    DWORD present = 0, opMode = 0, foldSupport = 0;
    // The bins are numbered without gaps, so the first one missing or stored as 0 ends the scan.
    if (!ReadCachedBidiDword(printer, n.c_str(), &present) || present == 0) break;
    ReadCachedBidiDword(printer, m.c_str(), &opMode);
    ReadCachedBidiDword(printer, f.c_str(), &foldSupport);
    // A bin in this state does not count as the device bin even when its value is 2; the scan goes
    // on to the next one.
    if (opMode == 4 || foldSupport == 2) continue;
    if (present == 2) {
      deviceBin = true;
      break;
    }
  }
  std::u16string map = u"Auto";
  if (option != u"None") {
    std::vector<int> codes;
    if (!GetPrintContractOutputBinCodes(option.c_str(), deviceBin, &codes)) return false;
    // Codes 2 and 5, for example, give "Auto-PCStandardBin-PCOutputBin1". Codes without a name are
    // left out.
    for (int code : codes) {
      const char16_t* bin = PrintContractBinName(code);
      if (!bin) continue;
      std::u16string part(bin);
      if (part.size() > 255) part.resize(255);
      map += u"-" + part;
    }
  }
  return WriteBidiCacheMultiString(map.c_str(), u"JXMOutputBinHCOMap", map.size());
}

// Returns the list in its stored form, with size in bytes including both terminators: "Auto" takes
// 6 characters, 12 bytes. Both outputs are optional and stay untouched when no row matches.
bool GetVksOutputBinList(const char16_t* option, std::u16string* list, DWORD* size) {
  if (!option) return false;
  for (const VerodRow& row : kVerodMaps) {
    if (std::u16string_view(row.accessory).find(option) == std::u16string_view::npos) continue;
    std::u16string multi;
    for (const char16_t* c = row.map; *c; ++c) multi.push_back(*c == u'-' ? u'\0' : *c);
    multi.push_back(u'\0');
    multi.push_back(u'\0');
    // Taken before the move below, which empties multi.
    if (size) *size = static_cast<DWORD>(multi.size() * sizeof(char16_t));
    if (list) *list = std::move(multi);
    return true;
  }
  return false;
}

// Uses the same first-match lookup as GetVksOutputBinList but rejects an empty option, since an
// empty string is found in every name and would select the first row.
bool CJXTreeView::WriteVksOutputBinHcoMap() {
  std::u16string option;
  if (!ReadOption(u"VKSOptionalOutputBin", &option) || option.empty()) return false;
  for (const VerodRow& row : kVerodMaps) {
    if (std::u16string_view(row.accessory).find(option) == std::u16string_view::npos) continue;
    return WriteBidiCacheMultiString(row.map, u"VKSOutputBinHCOMap", std::char_traits<char16_t>::length(row.map));
  }
  return false;
}

// Returns 1 or 2 for an inward or outward C-fold, 6 or 7 for an inward or outward V-fold, and 0
// for no fold. A fold counts only if its unit may be present: with just the V unit installed, a
// C-fold setting gives 0.
int32_t CJXTreeView::GetPCFoldCode() {
  std::u16string c, v;
  if (!ReadOption(u"PCCFoldUnit", &c) || !ReadOption(u"PCVFoldUnit", &v)) return 0;
  std::u16string folding;
  // The result is not checked, because an empty folding matches no name and ends as 0.
  ReadOption(u"PCFolding", &folding);
  auto cFold = [&]() -> int32_t {
    if (folding == u"PCInwardCFoldLeftUp" || folding == u"PCInwardCFoldRightDown") return 1;
    if (folding == u"PCOutwardCFoldLeftUp" || folding == u"PCOutwardCFoldRightDown") return 2;
    return 0;
  };
  auto vFold = [&]() -> int32_t {
    if (folding == u"PCInwardVFold") return 6;
    if (folding == u"PCOutwardVFold") return 7;
    return 0;
  };
  const bool cIn = c == u"INSTALLED", cOut = c == u"NOTINSTALLED";
  const bool vIn = v == u"INSTALLED", vOut = v == u"NOTINSTALLED";
  if (cOut && vOut) return 0;
  if (cIn && vOut) return cFold();
  if (cOut && vIn) return vFold();
  // Reached when both units are installed or one has an unexpected value; the C-fold names are
  // tried first, then the V-fold names.
  if (int32_t code = cFold()) return code;
  return vFold();
}

// Keeps an unreadable or unknown setting (0) apart from an explicit Disabled (2).
int32_t CJXTreeView::GetTabPrintingMode() {
  std::u16string mode;
  if (!ReadOption(u"TabPrinting", &mode)) return 0;
  if (mode == u"Enabled") return 1;
  if (mode == u"Disabled") return 2;
  return 0;
}
