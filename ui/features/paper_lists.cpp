// Paper and media texts of the tree and the paper questions that depend on
// them: the user's own media names and the device's bin names on the tree
// items, whether a custom size prints on both sides, the media-width sensor
// for wide papers, and the marker the tabs put before list texts.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/byte_codec.h"
#include "foundation/xml_parser_base.h"
#include "platform/text.h"
#include "ui/features/jx_tree_view.h"
#include "ui/features/jx_xml_parser.h"
#include "ui/features/settings_fields.h"
#include "win32/memory.h"
#include "win32/spooler.h"
#include "win32/user.h"
#include "xml_parser_nodes.h"

namespace {

// Three UTF-16 units, and RemoveDoubleAngleMarker works with a literal 3, so a marker of another
// length needs those literals changed too.
constexpr char16_t kMarker[] = u"<< ";

// The bidi cache's multi-string as a list (missing: false).
bool ReadCachedList(HANDLE printer, const char16_t* name, std::vector<std::u16string>* out) {
  // The size reported by the cache is in bytes, so it is halved to count UTF-16 units. The units
  // "A", 0, "B", 0, 0 give the list A, B. On a failed read the caller's vector is left as it was;
  // it is cleared only once there is data.
  BYTE* data = nullptr;
  DWORD size = 0, type = 0;
  if (!CJXUtility::ReadBidiCacheValue(printer, name, &data, &size, &type) || !data) return false;
  out->clear();
  const auto* text = reinterpret_cast<const char16_t*>(data);
  const size_t units = size / sizeof(char16_t);
  std::u16string current;
  for (size_t i = 0; i < units; ++i) {
    if (text[i]) {
      current.push_back(text[i]);
    } else if (current.empty()) {
      // An empty string is the end mark of a multi-string, so whatever follows it in the buffer is
      // ignored.
      break;
    } else {
      out->push_back(current);
      current.clear();
    }
  }
  // The loop is bounded by the size, not by a terminator, so a last string whose closing zero is
  // missing is still kept.
  if (!current.empty()) out->push_back(current);
  delete[] data;
  return true;
}

// By Windows convention a pointer value below 0x10000 is a resource number, not an address. Option
// texts can hold either, so this test has to come before a text is read. Null fails it as well.
bool IsText(const char16_t* text) { return reinterpret_cast<uintptr_t>(text) >= 0x10000; }

// Inches with two decimals, as the duplexable ranges are written.
bool ToInches(int32_t tenthsOfMm, double* inches) {
  // Going through text rounds the size just as the range limits are rounded. A width of 2100 is
  // 8.2677 inches and becomes 8.27; unrounded, it would fall below a minimum written as 8.27.
  char text[32] = {};
  if (std::snprintf(text, sizeof text, "%2.2f", double(tenthsOfMm) / 254.0) <= 0) return false;
  *inches = std::strtod(text, nullptr);
  return true;
}

// "minWxminL_maxWxmaxL" in inches.
bool ParseRange(const std::u16string& keyword, double v[4]) {
  // The result order is minimum width, minimum length, maximum width, maximum length:
  // "3.5x5_8.5x14" fills v with 3.5, 5, 8.5 and 14. On false, v may already be partly filled, so
  // callers must not use it then.
  const std::string text = platform::ToUtf8(keyword);
  const size_t under = text.find('_');
  if (under == std::string::npos) return false;
  auto pair = [](const std::string& part, double* a, double* b) {
    const size_t x = part.find_first_of("xX");
    if (x == std::string::npos) return false;
    char* end = nullptr;
    const std::string first = part.substr(0, x), second = part.substr(x + 1);
    *a = std::strtod(first.c_str(), &end);
    // The whole part has to be a number. With "3x5x7" the second part is "5x7", conversion stops
    // at the x, and the range is refused.
    if (first.empty() || *end) return false;
    *b = std::strtod(second.c_str(), &end);
    return !second.empty() && !*end;
  };
  return pair(text.substr(0, under), &v[0], &v[1]) && pair(text.substr(under + 1), &v[2], &v[3]);
}

}  // namespace

// Finds the marker at any position, whereas RemoveDoubleAngleMarker strips it only from the start.
// A text can therefore pass this test and still be left unchanged by the removal.
bool HasDoubleAngleMarker(const char16_t* text) {
  return text && std::u16string_view(text).find(kMarker) != std::u16string_view::npos;
}

bool RemoveDoubleAngleMarker(char16_t* text) {
  // Only a leading marker is the tabs' own; a text that merely contains one
  // keeps all of its characters.
  if (!text || std::u16string_view(text).substr(0, 3) != kMarker) return false;
  const size_t length = std::char_traits<char16_t>::length(text);
  // The source and target overlap, hence move and not copy, and the extra unit carries the
  // terminator. For "<< A4" the length is 5, so 3 units move: A, 4 and the closing zero.
  std::char_traits<char16_t>::move(text, text + 3, length - 3 + 1);
  return true;
}

// Answers 0 when nothing can be decided (no custom size selected, no usable dimensions or range),
// 1 when the size lies inside the duplexable range and 2 when it lies outside.
// UpdateDuplexForCustomSize acts on 2 alone, so 0 must stay distinct from it.
int32_t CJXTreeView::CheckCustomSizeDuplexable() {
  if (!coreHelper_) return 0;
  std::u16string paper;
  if (!ReadOption(PdlType() == 3 ? u"PageSize" : u"PaperSize", &paper) ||
      (paper != u"CUSTOMSIZE" && paper != u"CustomPageSize"))
    return 0;
  const DEVMODEW* devmode = coreHelper_->GetDevMode();
  if (!devmode) return 0;
  int32_t width = 0, length = 0;
  // The dimensions of the paper number come first; the devmode's own width and length stand in
  // when that lookup fails or gives a zero. Both are taken as tenths of a millimetre by ToInches.
  if (!GetPaperSizeDimensions(devmode->dmPaperSize, &width, &length, nullptr, coreHelper_) || !width || !length) {
    width = devmode->dmPaperWidth;
    length = devmode->dmPaperLength;
  }
  double w = 0, l = 0;
  if (width <= 0 || length <= 0 || !ToInches(width, &w) || !ToInches(length, &l)) return 0;
  // The limits themselves count as inside.
  auto inside = [&](const double v[4]) { return w >= v[0] && w <= v[2] && l >= v[1] && l <= v[3]; };
  OPTITEM* item = nullptr;
  std::vector<std::u16string> ranges;
  if (coreHelper_->GetFeatureItem(u"JXCustomDUplexableRange", &item, -1, 0) == kCoreOk && item &&
      OptionKeywords(u"JXCustomDUplexableRange", &ranges) && !ranges.empty()) {
    int32_t answer = 0;
    // The size has to lie in each range that is read: the first one it misses gives 2 at once. A
    // keyword that is not a range ends the walk with the answer so far, which is 0 if it is the
    // first and 1 if a fitting range came before it.
    for (const std::u16string& range : ranges) {
      double v[4] = {};
      if (!ParseRange(range, v)) return answer;
      if (!inside(v)) return 2;
      answer = 1;
    }
    return answer;
  }
  // Without an item or a keyword list for the feature, its currently selected option is read as
  // the single range.
  std::u16string current;
  double v[4] = {};
  if (!ReadOption(u"JXCustomDUplexableRange", &current) || !ParseRange(current, v)) return 0;
  return inside(v) ? 1 : 2;
}

void CJXTreeView::UpdateDuplexForCustomSize() {
  if (!coreHelper_) return;
  JXBlock settings = workingSettings().View();
  std::u16string range;
  if (!ReadOption(u"JXCustomDUplexableRange", &range)) return;
  // A job that is already one-sided, or already set to manual two-sided printing, does not use the
  // unit and needs no change.
  if (settings.U16(treefield::kDuplex) == 1 || settings.U32(treefield::kManualDuplex) != 0) return;
  const int32_t fits = CheckCustomSizeDuplexable();
  if (fits == 0) return;
  // A size the unit cannot turn leaves the unit: manual two-sided printing
  // where it is offered, else one-sided. Without a unit nothing is decided.
  if (fits != 2 || !IsDuplexUnitAvailable(0, nullptr)) return;
  // With manual duplex on offer, the unit is switched off through SetDuplex and the manual setting
  // is written before SelectManualDuplex runs. Without it, the working settings themselves are set
  // to one-sided.
  const bool manual = IsManualDuplexSupported() != 0;
  if (!manual) settings.SetU16(treefield::kDuplex, 1);
  SetDuplex(1);
  if (!manual) return;
  settings.SetU32(treefield::kManualDuplex, 1);
  SelectManualDuplex();
}

// Kind 1 judges the paper keyword passed in, kind 2 the target paper number in the working
// settings; other kinds change nothing. The sensor option is only ever switched on here, and only
// while it reads NOTINSTALLED. A paper that is not wide does not switch it back.
void CJXTreeView::ApplyMediaWidthSensor(int32_t kind, const char16_t* paper) {
  std::u16string sensor;
  if (!ReadOption(u"MediaWidthSensor", &sensor) || !platform::EqualsNoCase(sensor, u"NOTINSTALLED")) return;
  bool wide = false;
  if (kind == 1) {
    // A null paper becomes an empty text, which matches no prefix. The comparison is
    // case-sensitive and covers the start only, so a longer keyword beginning with A3 counts as
    // wide too.
    const std::u16string_view p(paper ? paper : u"");
    for (const char16_t* prefix : {u"11X17", u"SUPER_B", u"A3", u"B4"})
      if (p.substr(0, std::char_traits<char16_t>::length(prefix)) == prefix) wide = true;
  } else if (kind == 2) {
    const int32_t target = workingSettings().View().I32(JXOffset::TargetPaper);
    wide = target == 3 || target == 8 || target == 12;
    if (!wide && target > 0) {
      DWORD count = 0;
      if (FORM_INFO_1W* forms = EnumFormsAlloc(Printer(), &count)) {
        // The target number is taken as a one-based position in the form list: target 1 reads
        // forms[0]. The bound check keeps numbers beyond the list from reading past its end.
        if (DWORD(target) <= count && forms[target - 1].pName)
          wide = platform::EqualsNoCase(forms[target - 1].pName, u"Super B");
        GlobalFree(forms);
      }
    }
  } else {
    return;
  }
  if (wide) SelectCoreFeatureOptionIndex(coreHelper_, u"MediaWidthSensor", 1, 1);
}

// Options whose text is a single space are placeholders, and the cached names are dealt out to
// them in order. With the options "Plain", " ", " " and the one name "Gold", the first blank
// becomes "Gold" and the second stays blank. The optional result list is cleared first, so it is
// empty after an early return.
void CJXTreeView::FillUserDefinedMediaNames(std::vector<std::u16string>* names) {
  if (names) names->clear();
  std::vector<std::u16string> media;
  OPTITEM* item = nullptr;
  if (!coreHelper_ || !ReadCachedList(Printer(), u"UserDefinedMedia", &media) || media.empty() ||
      GetCoreItemByDMPubID(coreHelper_, kFeatureIdMediaType, -1, &item) != kCoreOk || !item || !item->pOptType ||
      !commonUIParam_)
    return;
  size_t next = 0;
  for (WORD i = 0; i < item->pOptType->Count && next < media.size() && (!names || names->size() < 256); ++i) {
    OPTPARAM& p = item->pOptType->pOptParam[i];
    // Skipped options do not use up a name, because the name index advances only past this test.
    if (!IsText(p.pData) || (p.Flags & OPTPF_HIDE) || std::u16string_view(p.pData) != u" ") continue;
    const std::u16string& name = media[next++];
    auto* copy = static_cast<char16_t*>(
        heapManager_.Allocate(commonUIParam_->hOEMHeap, (name.size() + 1) * sizeof(char16_t)));
    if (!copy) return;
    std::char_traits<char16_t>::copy(copy, name.c_str(), name.size() + 1);
    p.pData = copy;
    if (names) names->push_back(name);
  }
}

// The wanted text is a multi-string of bin keywords and needs an empty string at its end. Once it
// runs out, or when it is null, the keyword is built from the position, such as OutputBin3 for n =
// 3. Each visible bin that is found takes the next device name.
void CJXTreeView::ApplyOutputBinNames(const char16_t* wanted) {
  std::vector<std::u16string> deviceNames, keywords;
  const char16_t* feature = OutputBinFeatureOfClass();
  OPTITEM* item = nullptr;
  if (!coreHelper_ || !commonUIParam_ || !ReadCachedList(Printer(), u"OutputBinNames", &deviceNames) ||
      !OptionKeywords(feature, &keywords) || coreHelper_->GetFeatureItem(feature, &item, -1, 0) != kCoreOk || !item ||
      !item->pOptType)
    return;
  size_t nextDevice = 0;
  const char16_t* cursor = wanted && *wanted ? wanted : nullptr;
  for (size_t n = 1; n <= keywords.size(); ++n) {
    std::u16string want;
    if (cursor && *cursor) {
      want = cursor;
      // Steps over the string and its terminator to the next entry; landing on a zero ends the
      // wanted list.
      cursor += want.size() + 1;
    } else {
      cursor = nullptr;
      want = u"OutputBin" + platform::FromUtf8(std::to_string(n));
    }
    // The automatic entry takes up a position but no device name. With the wanted list Auto, Upper
    // and a first device name "Tray A", it is Upper that receives "Tray A".
    if (want == u"Auto") continue;
    for (size_t o = 0; o < keywords.size() && o < item->pOptType->Count; ++o) {
      OPTPARAM& p = item->pOptType->pOptParam[o];
      // Keywords and option parameters are matched by index, so both have to be in the same order.
      if (!IsText(p.pData) || (p.Flags & OPTPF_HIDE) || keywords[o] != want) continue;
      if (nextDevice < deviceNames.size()) {
        const std::u16string& name = deviceNames[nextDevice++];
        auto* copy = static_cast<char16_t*>(
            heapManager_.Allocate(commonUIParam_->hOEMHeap, (name.size() + 1) * sizeof(char16_t)));
        if (!copy) return;
        std::char_traits<char16_t>::copy(copy, name.c_str(), name.size() + 1);
        p.pData = copy;
      }
      break;
    }
  }
}

// Goes from the paper number to the spooler's name for it and from that name to the option of the
// form item, because the options carry names and not numbers. Returns -1 when any of these steps
// fails.
int32_t CJXTreeView::FindPaperItemOption(int16_t paperNumber) {
  if (!coreHelper_) return -1;
  const char16_t* printer = coreHelper_->GetPrinterName();
  DWORD numberCount = 0, nameCount = 0;
  WORD* numbers = nullptr;
  char16_t* names = nullptr;
  int32_t found = -1;
  OPTITEM* item = nullptr;
  if (BGetPaperSizeIndices(printer, u"LPT1:", nullptr, &numberCount, &numbers) == 1 &&
      BGetPaperNames(printer, u"LPT1:", nullptr, &nameCount, &names) == 1 && numbers && names &&
      GetCoreItemByDMPubID(coreHelper_, kFeatureIdFormName, -1, &item) == kCoreOk && item && item->pOptType) {
    for (DWORD i = 0; i < numberCount && i < nameCount && found < 0; ++i) {
      // The spooler's unsigned numbers are cast to the signed type of the argument, so that
      // numbers above 32767 compare equal to their negative form.
      if (int16_t(numbers[i]) != paperNumber) continue;
      // Each name has a slot of 64 units, and a name that fills its slot has no terminator, which
      // is why the length is counted with a bound.
      const char16_t* slot = names + size_t(i) * 64;
      size_t n = 0;
      while (n < 64 && slot[n]) ++n;
      const std::u16string_view name(slot, n);
      for (WORD o = 0; o < item->pOptType->Count; ++o)
        if (IsText(item->pOptType->pOptParam[o].pData) && platform::EqualsNoCase(item->pOptType->pOptParam[o].pData, name)) {
          found = o;
          break;
        }
      // The first entry with the number decides, even if no option bears its name.
      break;
    }
  }
  // Reached on failure too, since the lookups sit in one condition; deleting null is harmless.
  delete[] reinterpret_cast<BYTE*>(numbers);
  delete[] reinterpret_cast<BYTE*>(names);
  return found;
}

// Leaving a borderless or banner paper: the form item goes back to the
// paper of the factory quick set, the borderless options off, and the paper's
// helper-XML rules run again for it.
void CJXTreeView::UpdateBorderlessItems() {
  OPTITEM* form = nullptr;
  if (!coreHelper_ || GetCoreItemByDMPubID(coreHelper_, kFeatureIdFormName, -1, &form) != kCoreOk || !form ||
      !form->pOptType)
    return;
  const char16_t* paper = PdlType() == kPdlPostScript ? u"PageSize" : u"PaperSize";
  std::u16string option;
  if (!GetDefaultOption(paper, &option)) return;
  char16_t* text = nullptr;
  // The default is known as a keyword while the form options hold display texts, so the keyword is
  // translated before the search. If no option shows that text, neither the form nor the
  // borderless options are touched.
  if (GetFeatureOptionValue(coreHelper_, paper, option.c_str(), &text) != 0 || !text) return;
  const std::u16string display(text);
  delete[] reinterpret_cast<BYTE*>(text);
  for (LONG o = 0; o < form->pOptType->Count; ++o) {
    const char16_t* name = form->pOptType->pOptParam[o].pData;
    if (!IsText(name) || !platform::EqualsNoCase(name, display)) continue;
    // The old selection is saved before it is overwritten, as ApplyOptItemSelection is given both
    // the changed item and the index it had before.
    const LONG previous = form->Sel;
    form->Sel = o;
    form->Flags |= OPTIF_CHANGED;
    coreHelper_->ApplyOptItemSelection(form, previous, 1);
    SelectCoreFeatureOptionIndex(coreHelper_, u"JXBorderLessPhoto", 0, 1);
    SelectCoreFeatureOptionIndex(coreHelper_, u"JXBorderLessAutoFit", 0, 1);
    if (auto* parser = dynamic_cast<CJXXmlParser*>(xmlParser_); parser && parser->document())
      parser->RunFeatureMacros(paper, coreHelper_);
    return;
  }
}

int32_t CJXTreeView::IsUserBannerPaper(const char16_t* keyword, const char16_t* name) {
  // The literal 9 is the length of JX_BANNER, so this tests the start of the keyword.
  if (!keyword || std::u16string_view(keyword).substr(0, 9) != u"JX_BANNER" || !name) return 0;
  // The built-in names are resource strings, so the module is loaded here if nothing has loaded it
  // yet.
  if (!resourceModule() && coreHelper_ && coreHelper_->GetPrinterName()) LoadResourceModule(coreHelper_->GetPrinterName());
  for (uint32_t id : {1026u, 1027u, 3319u, 3320u, 1028u, 1029u}) {
    char16_t builtIn[kResourceStringChars] = {};
    // Without every built-in name nothing can be told apart.
    if (!LoadResourceString(id, builtIn)) return 0;
    if (platform::EqualsNoCase(builtIn, name)) return 0;
  }
  return 1;
}

void CJXTreeView::ApplyOptionDisplayNames() {
  if (!coreHelper_ || !commonUIParam_) return;
  DWORD formCount = 0;
  FORM_INFO_1W* forms = EnumFormsAlloc(Printer(), &formCount);
  // A form the user added keeps the name the user gave it.
  auto userForm = [&](const char16_t* name) {
    // Without a form list no paper counts as the user's own, and the display names are then
    // applied to all of them. The first form of that name decides.
    for (DWORD i = 0; forms && i < formCount; ++i)
      if (forms[i].pName && std::u16string_view(forms[i].pName) == name) return forms[i].Flags == FORM_USER;
    return false;
  };
  for (const char16_t* feature : {u"PageSize", u"PaperSize", u"MediaType"}) {
    // The second letter tells the paper features from MediaType: it is "a" in PageSize and
    // PaperSize, "e" in MediaType. Form names are checked for papers alone.
    const bool paper = feature[1] == u'a';
    char16_t** keywords = nullptr;
    char16_t** displayNames = nullptr;
    int32_t keywordCount = 0, nameCount = 0;
    OPTITEM* item = nullptr;
    if (featureList().GetOptionKeywords(coreHelper_, this, feature, &keywords, &keywordCount, 0) == kCoreOk &&
        featureList().GetOptionDisplayNames(coreHelper_, this, feature, &displayNames, &nameCount) == kCoreOk &&
        keywords && displayNames && coreHelper_->GetFeatureItem(feature, &item, -1, 0) == kCoreOk && item &&
        item->pOptType) {
      for (int32_t i = 0; i < item->pOptType->Count && i < keywordCount; ++i) {
        OPTPARAM& p = item->pOptType->pOptParam[i];
        if (!IsText(p.pData)) continue;
        if (paper && userForm(p.pData)) continue;
        const char16_t* name = i < nameCount ? displayNames[i] : nullptr;
        // A blank display name does not replace a text. This also keeps a name that
        // FillUserDefinedMediaNames has already put in place of a single space.
        if (!name || !*name || std::u16string_view(name) == u" ") continue;
        const size_t length = std::char_traits<char16_t>::length(name);
        auto* copy =
            static_cast<char16_t*>(heapManager_.Allocate(commonUIParam_->hOEMHeap, DWORD((length + 1) * sizeof(char16_t))));
        // Leaves the loop instead of the method, so that the arrays and the form list are still
        // freed below.
        if (!copy) break;
        std::char_traits<char16_t>::copy(copy, name, length + 1);
        p.pData = copy;
      }
    }
    FreePointerArray(reinterpret_cast<void**>(keywords), keywordCount);
    FreePointerArray(reinterpret_cast<void**>(displayNames), nameCount);
  }
  if (forms) GlobalFree(forms);
}

bool CJXTreeView::FillPaperSizeList(HWND combo, XMLParserBase* parser) {
  const bool postScript = PdlType() == PDL_PS;
  const char16_t* feature = postScript ? u"PageSize" : u"PaperSize";
  char16_t** keywords = nullptr;
  char16_t** names = nullptr;
  int32_t keywordCount = 0, nameCount = 0;
  if (coreHelper_) {
    featureList().GetOptionKeywords(coreHelper_, this, feature, &keywords, &keywordCount, 0);
    featureList().GetOptionDisplayNames(coreHelper_, this, feature, &names, &nameCount);
  }
  if (combo) ShowWindow(combo, SW_SHOW);
  IXMLDOMNodeList* options = parser && parser->document() ? parser->section(kXmlPaperOptions) : nullptr;
  LONG length = 0;
  // The list is rebuilt only if the parser's document names papers and there is a combo box.
  // Otherwise the result is false and the entries already in the box stay.
  const bool listed = options && SUCCEEDED(options->get_length(&length)) && length > 0 && combo;
  if (listed) {
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    std::vector<std::u16string> keptAside;
    auto add = [&](const std::u16string& text) {
      SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    };
    for (LONG e = 0; e < length; ++e) {
      IXMLDOMNode* node = nullptr;
      if (options->get_item(e, &node) != S_OK || !node) continue;
      const std::u16string name = xmlnodes::TextOf(node);
      node->Release();
      const bool custom = platform::EqualsNoCase(name, u"CustomPageSize");
      std::u16string entry;
      bool matched = false;
      // The search goes on after a match because a keyword may occur more than once. The first
      // occurrence takes the paper's place in the document's order, and repeats go to the end of
      // the list, as do all texts of CustomPageSize. A paper with no matching keyword is left out.
      for (int32_t k = 0; k < keywordCount && keywords; ++k) {
        if (!keywords[k] || !platform::EqualsNoCase(name.c_str(), keywords[k])) continue;
        const std::u16string shown = names && k < nameCount && names[k] ? names[k] : u"";
        if (!matched && !custom) entry = shown;
        else keptAside.push_back(shown);
        matched = true;
      }
      if (matched && !custom) add(entry);
    }
    // The last kept-aside paper of a PostScript queue is its own custom page.
    if (postScript && !keptAside.empty()) keptAside.pop_back();
    for (const std::u16string& text : keptAside) add(text);
  }
  FreePointerArray(reinterpret_cast<void**>(keywords), keywordCount);
  FreePointerArray(reinterpret_cast<void**>(names), nameCount);
  return listed;
}
