// Answers about the selected paper that the description file does not give
// directly: banner, borderless, envelope and large papers, the paper half the
// size, the device-capability number of a keyword and the tray papers that
// exceed the range of a device that scales from large paper.
#include <cstring>
#include <string>
#include <vector>

#include "foundation/byte_codec.h"
#include "foundation/jx_common.h"
#include "foundation/paper_utility.h"
#include "foundation/process_markers.h"
#include "foundation/user_printer_settings.h"
#include "platform/text.h"
#include "ui/core/printer_queue_info.h"
#include "ui/features/jx_tree_view.h"
#include "ui/features/settings_fields.h"
#include "win32/memory.h"
#include "win32/spooler.h"

namespace {

// Null and resource numbers both fall below the limit, so callers need no separate null test.
bool IsText(const char16_t* p) { return reinterpret_cast<uintptr_t>(p) >= 0x10000; }

OPTITEM* ItemById(IJXCoreUIHelper* core, uint32_t id) {
  OPTITEM* item = nullptr;
  if (GetCoreItemByDMPubID(core, id, -1, &item) != kCoreOk) return nullptr;
  return item;
}

const char16_t* SelectedText(const OPTITEM* item) {
  // The selection is checked against both ends of the option list before it is used as an index;
  // an item without a valid selection has no text.
  if (!item || !item->pOptType || item->Sel < 0 || item->Sel >= item->pOptType->Count) return nullptr;
  const char16_t* text = item->pOptType->pOptParam[item->Sel].pData;
  return IsText(text) ? text : nullptr;
}

// "a_b" as two decimal numbers.
bool TwoNumbers(const std::u16string& text, int32_t* a, int32_t* b) {
  // "2970_4200" gives 2970 and 4200. Without an underscore the outputs are not written, so callers
  // set them to 0 beforehand. A part that does not start with a number gives 0.
  const size_t sep = text.find(u'_');
  if (sep == std::u16string::npos) return false;
  const std::string first = platform::ToAnsi(text.substr(0, sep).c_str());
  const std::string second = platform::ToAnsi(text.substr(sep + 1).c_str());
  if (a) *a = static_cast<int32_t>(std::strtol(first.c_str(), nullptr, 10));
  if (b) *b = static_cast<int32_t>(std::strtol(second.c_str(), nullptr, 10));
  return true;
}

// Reads one entry of a table of fixed-width names: index 2 at width 24 starts at unit 48. A name
// that fills its slot has no terminator, so the width also bounds the length.
std::u16string Field(const char16_t* names, size_t index, size_t width) {
  const char16_t* p = names + index * width;
  size_t n = 0;
  while (n < width && p[n]) ++n;
  return std::u16string(p, n);
}

}  // namespace

// The caller owns the block and releases it with GlobalFree. The names inside the forms point into
// that same block, so they must not be used after it is freed. On failure the count is 0 and the
// result null.
FORM_INFO_1W* EnumFormsAlloc(HANDLE printer, DWORD* count) {
  if (count) *count = 0;
  BYTE* block = nullptr;
  DWORD n = 0;
  if (!printer || !EnumPrinterForms(printer, 1, &block, &n) || !block) return nullptr;
  if (count) *count = n;
  return reinterpret_cast<FORM_INFO_1W*>(block);
}

void CJXTreeView::GetCustomPaperRange(int32_t* width, int32_t* height) {
  if (width) *width = 0;
  if (height) *height = 0;
  std::u16string range;
  if (ReadOption(u"ActualCustomRange", &range)) TwoNumbers(range, width, height);
}

void CJXTreeView::GetPaperSizeTreeviewRange(int32_t* first, int32_t* second) {
  if (first) *first = 0;
  if (second) *second = 0;
  std::u16string range;
  if (ReadOption(u"JXZQDPaperSizeTreeview", &range)) TwoNumbers(range, first, second);
}

void CJXTreeView::StoreCustomRange() {
  HANDLE printer = Printer();
  DWORD complete = 0;
  // The range is stored in the printer's data only once installation is marked as complete with
  // the value 1; a missing value counts as not complete.
  if (!printer || GetPrinterDataDword(printer, u"InstallationComplete", &complete) != ERROR_SUCCESS || complete != 1)
    return;
  std::u16string range;
  if (!ReadOption(u"ActualCustomRange", &range)) return;
  // A registry string is sized in bytes with its terminator: nine characters take 20 bytes.
  SetPrinterDataW(printer, const_cast<LPWSTR>(u"CustomRange"), REG_SZ,
                  reinterpret_cast<BYTE*>(const_cast<char16_t*>(range.c_str())),
                  static_cast<DWORD>((range.size() + 1) * sizeof(char16_t)));
}

int32_t CJXTreeView::IsScaleFromLargePaperInstalled() {
  std::u16string v;
  return ReadOption(u"ScaleFromLargePaper", &v) &&
                 (platform::EqualsNoCase(v.c_str(), u"INSTALLED") || platform::EqualsNoCase(v.c_str(), u"TRUE"))
             ? 1
             : 0;
}

int32_t CJXTreeView::IsLargePaperSelected(const PrinterQueueInfo* queue) {
  if (!coreHelper_ || !queue || !queue->paperSizes || !IsScaleFromLargePaperInstalled()) return 0;
  OPTITEM* paper = ItemById(coreHelper_, kFeatureIdFormName);
  // The selected option's index is used directly in the queue's size list, so both have to be in
  // the same order. The bound check covers a queue list shorter than the item's.
  if (!paper || paper->Sel < 0 || static_cast<DWORD>(paper->Sel) >= queue->paperCount) return 0;
  int32_t width = 0, height = 0;
  GetCustomPaperRange(&width, &height);
  const POINT size = queue->paperSizes[paper->Sel];
  // The range is in units a hundred times finer than the queue's sizes. A range width of 297000
  // becomes 2970, so a paper 2970 wide still fits and one 4200 wide is large. Exceeding one side
  // is enough.
  return width / 100 < size.x || height / 100 < size.y ? 1 : 0;
}

void CJXTreeView::FilterTrayPaperSizes() {
  OEMCUIPPARAM* param = commonUIParam_;
  HANDLE printer = Printer();
  DWORD trays = 0;
  if (!coreHelper_ || !param || !param->pDrvOptItems || !printer ||
      GetPrinterDataDword(printer, u"JXTrayCount", &trays) != ERROR_SUCCESS)
    return;
  int32_t width = 0, height = 0;
  GetCustomPaperRange(&width, &height);
  DWORD formCount = 0;
  FORM_INFO_1W* forms = EnumFormsAlloc(printer, &formCount);
  CPaperUtility* paperUtility = GetPaperUtility(printer);
  const bool scales = IsScaleFromLargePaperInstalled() != 0;
  // Item 0 is passed over, so the tray count runs from item 1 to item trays, capped by the number
  // of items there are.
  for (DWORD i = 1; i <= trays && i < param->cDrvOptItems; ++i) {
    OPTITEM& item = param->pDrvOptItems[i];
    // An item whose name is a resource number ends the walk, and items after it are not examined.
    if (!IsText(item.pName)) break;
    if (std::u16string_view(item.pName).find(u"HelpIndex") != std::u16string_view::npos) {
      item.Flags |= OPTIF_HIDE;
      coreHelper_->ApplyOptItemSelection(&item, item.Sel, 2);
      continue;
    }
    if (!item.pOptType) continue;
    for (WORD k = 0; k < item.pOptType->Count; ++k) {
      OPTPARAM& option = item.pOptType->pOptParam[k];
      if (!IsText(option.pData)) continue;
      bool hide = false;
      // Options already hidden or marked as constrained are not measured. The others are looked up
      // by exact name among the spooler's forms, whose sizes are in thousandths of a millimetre
      // and are compared with the range undivided, unlike in IsLargePaperSelected.
      if (scales && !(option.Flags & (OPTPF_HIDE | OPTPF_OVERLAY_WARNING_ICON)))
        for (DWORD f = 0; forms && f < formCount; ++f)
          if (forms[f].pName && std::u16string_view(forms[f].pName) == option.pData &&
              (forms[f].Size.cx > width || forms[f].Size.cy > height))
            hide = true;
      // This rule does not depend on scaling: custom forms are hidden from the trays whenever the
      // paper utility is available.
      if (paperUtility && std::u16string_view(option.pData).find(u"JX_USERCUSTOMFORM") != std::u16string_view::npos)
        hide = true;
      if (hide) {
        option.Flags |= OPTPF_HIDE;
        coreHelper_->ApplyOptItemSelection(&param->pDrvOptItems[0], param->pDrvOptItems[0].Sel, 2);
      }
    }
  }
  if (forms) GlobalFree(forms);
}

// On true the caller owns the returned text and frees it with delete[]. With a valid name pointer
// and helper, the pointer is null after a failure. The selected display name is turned into a
// keyword, the keyword into the wanted smaller paper, and that into the spelling used by the
// driver's own option list.
bool CJXTreeView::GetHalfSizePaperName(char16_t** name) {
  if (!name || !coreHelper_) return false;
  *name = nullptr;
  OPTITEM* paper = ItemById(coreHelper_, kFeatureIdFormName);
  const char16_t* shown = SelectedText(paper);
  const char16_t* feature = PdlType() == PDL_PS ? u"PageSize" : u"PaperSize";
  char16_t* keyword = nullptr;
  if (!shown || SelectCoreOptionByName(coreHelper_, feature, shown, &keyword) != kCoreOk || !keyword) {
    delete[] keyword;
    return false;
  }
  const std::u16string selected = keyword;
  delete[] keyword;
  char16_t** names = nullptr;
  int32_t count = 0;
  featureList_.GetOptionDisplayNames(coreHelper_, this, feature, &names, &count);
  struct Row {
    const char16_t* keyword;
    int id;
    const char16_t* english;
  };
  static constexpr Row kRows[] = {{u"A3", 3477, u"A4"},
                                  {u"A2", 3475, u"A3"},
                                  {u"CSHEET", 5057, u"TABLOID"},
                                  {u"B4", 3477, u"A4"},
                                  {u"11X17", 3470, u"LETTER"},
                                  {u"TABLOID", 3470, u"LETTER"},
                                  {u"8K", 10, u"16K"},
                                  {u"8K_273_394", 6241, u"16K 197x273 mm"},
                                  {u"8K_270_390", 6212, u"16K 195x270 mm"},
                                  {u"8K_260_368", 6213, u"16K 184x260 mm"}};
  // The localized name is preferred because it is compared with display names; the English text
  // serves when the module or the string cannot be loaded.
  auto text = [&](int id, const char16_t* english) {
    char16_t buffer[256] = {};
    if (resourceModule() && LoadStringForUILanguage(resourceModule(), static_cast<uint32_t>(id), buffer, 255) > 0)
      return std::u16string(buffer);
    return std::u16string(english);
  };
  std::vector<std::u16string> wanted;
  bool matched = false;
  for (const Row& r : kRows)
    if (platform::EqualsNoCase(selected.c_str(), r.keyword)) {
      wanted.push_back(text(r.id, r.english));
      // This size has two acceptable names, tried in order: the second counts only if no option
      // shows the first.
      if (std::u16string_view(r.keyword) == u"CSHEET") wanted.push_back(text(3473, u"11x17"));
      matched = true;
      break;
    }
  if (!matched) wanted.push_back(text(3470, u"LETTER"));
  std::u16string found;
  // For A3 the wanted name is string 3477, or "A4" without it. The option that matches regardless
  // of case supplies the result, copied before the list is freed.
  for (const auto& w : wanted) {
    for (int32_t i = 0; names && i < count && found.empty(); ++i)
      if (names[i] && platform::EqualsNoCase(names[i], w.c_str())) found = names[i];
    if (!found.empty()) break;
  }
  FreePointerArray(reinterpret_cast<void**>(names), count);
  // The fallback need not be a name the driver offers. SelectHalfSizeTargetPaper then finds no
  // entry for it and leaves the target paper as it was.
  if (found.empty()) found = u"LETTER";
  *name = new char16_t[found.size() + 1];
  std::memcpy(*name, found.c_str(), (found.size() + 1) * sizeof(char16_t));
  return true;
}

void CJXTreeView::SelectHalfSizeTargetPaper() {
  if (!coreHelper_) return;
  DWORD count = 0, nameCount = 0;
  WORD* numbers = nullptr;
  char16_t* names = nullptr;
  const char16_t* printer = coreHelper_->GetPrinterName();
  DEVMODEW* dm = coreHelper_->GetDevMode();
  char16_t* half = nullptr;
  if (BGetPaperSizeIndices(printer, u"LPT1:", dm, &count, &numbers) && numbers &&
      BGetPaperNames(printer, u"LPT1:", dm, &nameCount, &names) && names && GetHalfSizePaperName(&half) && half) {
    OPTITEM* paper = ItemById(coreHelper_, kFeatureIdFormName);
    for (DWORD i = 0; i < count && i < nameCount; ++i) {
      if (!platform::EqualsNoCase(Field(names, i, 64).c_str(), half)) continue;
      // The spooler's index is used for the form item as well, which relies on both lists having
      // the same order. If the half-size paper is constrained by another setting, the first paper
      // in the list becomes the target in its place.
      const bool constrained = paper && paper->pOptType && i < paper->pOptType->Count &&
                               (paper->pOptType->pOptParam[i].Flags & OPTPF_OVERLAY_WARNING_ICON);
      workingSettings().View().SetU32(JXOffset::TargetPaper, constrained ? numbers[0] : numbers[i]);
      break;
    }
  }
  // The buffers are released by the type they were allocated with: the name as characters, the two
  // spooler lists as bytes.
  delete[] half;
  delete[] reinterpret_cast<BYTE*>(numbers);
  delete[] reinterpret_cast<BYTE*>(names);
}

namespace {

// The option keywords and display names of a standard item's feature.
bool ItemOptions(CJXTreeView* engine, IJXCoreUIHelper* core, CJXFeatureList& list, uint32_t id,
                 std::vector<std::u16string>* keywords, std::vector<std::u16string>* names) {
  OPTITEM* item = ItemById(core, id);
  const auto* data = item ? reinterpret_cast<const USERDATA*>(item->UserData) : nullptr;
  if (!data || !data->pKeyWordName) return false;
  const std::u16string feature = platform::FromAnsi(data->pKeyWordName);
  char16_t** k = nullptr;
  int32_t kc = 0;
  // Keywords are required, while the display names are read without checking the result. The
  // second list can therefore be shorter than the first, and callers compare their index with its
  // size before using it.
  if (list.GetOptionKeywords(core, engine, feature.c_str(), &k, &kc, 0) != kCoreOk || !k) {
    FreePointerArray(reinterpret_cast<void**>(k), kc);
    return false;
  }
  // A null entry is stored as an empty text and not dropped, because callers pair keywords and
  // names by index.
  for (int32_t i = 0; i < kc; ++i) keywords->push_back(k[i] ? k[i] : u"");
  FreePointerArray(reinterpret_cast<void**>(k), kc);
  char16_t** n = nullptr;
  int32_t nc = 0;
  list.GetOptionDisplayNames(core, engine, feature.c_str(), &n, &nc);
  for (int32_t i = 0; i < nc; ++i) names->push_back(n && n[i] ? n[i] : u"");
  FreePointerArray(reinterpret_cast<void**>(n), nc);
  return true;
}

}  // namespace

// The keyword gives an option index, the index a display name, and that name is searched in the
// 64-unit slots parallel to the numbers. Returns 1 for a known keyword, even if no slot bears its
// name and the first number has to serve. An unknown keyword gives 0 and also the first number;
// after the early returns the number is not written.
int32_t CJXTreeView::MediaKeywordToMediaTypeNumber(const char16_t* keyword, const DWORD* numbers,
                                                   const char16_t* names, DWORD count, DWORD* number) {
  if (!coreHelper_ || !numbers || !names || !number || count == 0) return 0;
  if (!keyword || !*keyword || std::char_traits<char16_t>::length(keyword) >= 255) return 0;
  std::vector<std::u16string> keywords, shown;
  if (!ItemOptions(this, coreHelper_, featureList_, kFeatureIdMediaType, &keywords, &shown)) return 0;
  for (size_t i = 0; i < keywords.size(); ++i) {
    if (keywords[i] != keyword) continue;
    *number = numbers[0];
    for (DWORD k = 0; i < shown.size() && k < count; ++k)
      if (platform::EqualsNoCase(Field(names, k, 64).c_str(), shown[i].c_str())) {
        // A zero is not accepted as a media number, so the first entry stays in place.
        if (numbers[k] != 0) *number = numbers[k];
        break;
      }
    return 1;
  }
  *number = numbers[0];
  return 0;
}

int32_t CJXTreeView::InputSlotKeywordToBinNumber(const char16_t* keyword, const WORD* numbers, const char16_t* names,
                                                 DWORD count, WORD* number) {
  if (!coreHelper_ || !numbers || !names || !number || count == 0) return 0;
  if (!keyword || std::char_traits<char16_t>::length(keyword) >= 255) return 0;
  std::vector<std::u16string> keywords, shown;
  if (!ItemOptions(this, coreHelper_, featureList_, kFeatureIdDefaultSource, &keywords, &shown)) return 0;
  char16_t manualText[256] = {};
  // For this one keyword a second text is accepted beside the display name, since the bin list may
  // show manual feed under the resource string.
  const bool manualFeed = PdlType() == PDL_PS && GetProductClass() == 0 && std::u16string_view(keyword) == u"ManualFeed" &&
                          resourceModule() && LoadStringForUILanguage(resourceModule(), 3613, manualText, 255) > 0;
  // Option 0 (automatic selection) is never matched.
  for (size_t i = 1; i < keywords.size(); ++i) {
    if (keywords[i] != keyword) continue;
    *number = numbers[0];
    for (DWORD k = 0; i < shown.size() && k < count; ++k) {
      // Slots are 24 units wide, but only the first 22 are compared, on both sides. A display name
      // of 30 units thus still matches a bin name that was cut short. Unlike media and paper
      // names, bins are compared case-sensitively.
      const std::u16string bin = Field(names, k, 24).substr(0, 22);
      if (bin == shown[i].substr(0, 22) || (manualFeed && bin == std::u16string(manualText).substr(0, 22))) {
        if (numbers[k] != 0) *number = numbers[k];
        break;
      }
    }
    return 1;
  }
  *number = numbers[0];
  return 0;
}

// Works like MediaKeywordToMediaTypeNumber, but a null or overlong keyword also yields the first
// number along with the result 0. If the options cannot be read, the number stays unwritten.
int32_t CJXTreeView::PaperKeywordToPaperNumber(const char16_t* keyword, const WORD* numbers, const char16_t* names,
                                               DWORD count, WORD* number) {
  if (!coreHelper_ || !numbers || !names || !number || count == 0) return 0;
  if (!keyword || std::char_traits<char16_t>::length(keyword) >= 255) {
    *number = numbers[0];
    return 0;
  }
  std::vector<std::u16string> keywords, shown;
  if (!ItemOptions(this, coreHelper_, featureList_, kFeatureIdFormName, &keywords, &shown)) return 0;
  *number = numbers[0];
  for (size_t i = 0; i < keywords.size(); ++i) {
    if (keywords[i] != keyword) continue;
    for (DWORD k = 0; i < shown.size() && k < count; ++k)
      if (platform::EqualsNoCase(Field(names, k, 64).c_str(), shown[i].c_str())) {
        if (numbers[k] != 0) *number = numbers[k];
        break;
      }
    return 1;
  }
  return 0;
}

namespace {

bool SelectedPaperKeyword(IJXCoreUIHelper* core, const char16_t* feature, std::u16string* keyword,
                          std::u16string* shownOut = nullptr) {
  OPTITEM* paper = ItemById(core, kFeatureIdFormName);
  const char16_t* shown = SelectedText(paper);
  if (!shown) return false;
  // Set before the keyword lookup, so the display text is available even when the result is false.
  if (shownOut) *shownOut = shown;
  char16_t* k = nullptr;
  const bool ok = SelectCoreOptionByName(core, feature, shown, &k) == kCoreOk && k;
  if (ok) *keyword = k;
  delete[] k;
  return ok;
}

}  // namespace

int32_t CJXTreeView::IsEnvelopeSelected() {
  if (!coreHelper_) return 0;
  std::u16string keyword;
  if (!SelectedPaperKeyword(coreHelper_, PdlType() == PDL_PS ? u"PageSize" : u"PaperSize", &keyword)) return 0;
  // The letters may stand anywhere in the keyword, and the comparison is case-sensitive.
  return keyword.find(u"ENV") != std::u16string::npos ? 1 : 0;
}

int32_t CJXTreeView::IsBannerPaperSelected() {
  if (!coreHelper_) return 0;
  std::u16string keyword, shown;
  if (!SelectedPaperKeyword(coreHelper_, PdlType() == PDL_PS ? u"PageSize" : u"PaperSize", &keyword, &shown)) return 0;
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  // Banner sizes the user added are excluded. If the built-in names cannot be loaded,
  // IsUserBannerPaper answers 0 and the paper counts as a banner.
  return keyword.rfind(u"JX_BANNER", 0) == 0 && !IsUserBannerPaper(keyword.c_str(), shown.c_str()) ? 1 : 0;
}

int32_t CJXTreeView::IsCustomBannerSize(const char16_t* keyword, const char16_t* sizeText) {
  // The built-in banner sizes are the banner papers the driver names itself.
  return IsUserBannerPaper(keyword, sizeText);
}

int32_t CJXTreeView::IsBorderlessPaperSelected() {
  if (!coreHelper_) return 0;
  OPTITEM* paper = ItemById(coreHelper_, kFeatureIdFormName);
  const char16_t* shown = SelectedText(paper);
  if (!shown) return 0;
  auto keywordTest = [&](const char16_t* feature) {
    char16_t* k = nullptr;
    const bool ok = SelectCoreOptionByName(coreHelper_, feature, shown, &k) == kCoreOk && k;
    const bool borderless = ok && std::u16string_view(k).rfind(u"JX_BORDERLESS", 0) == 0;
    delete[] k;
    return borderless;
  };
  // For PostScript either sign is enough: the keyword's prefix or the form's own answer.
  if (PdlType() == PDL_PS) return keywordTest(u"PageSize") || IsBorderlessForm(shown) ? 1 : 0;
  CPaperUtility* paperUtility = GetPaperUtility(Printer());
  // A form known to the paper utility is judged as a form alone, and its keyword is not consulted.
  if (paperUtility && paperUtility->FindFormIdByName(shown) >= 0) return IsBorderlessForm(shown) ? 1 : 0;
  DWORD count = 0;
  FORM_INFO_1W* forms = EnumFormsAlloc(Printer(), &count);
  // Stays at -1 while undecided. Flags of 0 mark a form added by a user, and only such a form
  // settles the answer here; built-in and printer forms go on to the keyword test.
  int32_t result = -1;
  for (DWORD i = 0; forms && i < count; ++i)
    if (forms[i].pName && std::u16string_view(forms[i].pName) == shown) {
      if (forms[i].Flags == 0) result = IsBorderlessForm(shown) ? 1 : 0;
      break;
    }
  if (forms) GlobalFree(forms);
  if (result >= 0) return result;
  return keywordTest(u"PaperSize") ? 1 : 0;
}

void CJXTreeView::ApplyPaperDependentLayout(JXBlock devmode, const PrinterQueueInfo* queue) {
  if (!coreHelper_) return;
  // A paper larger than the device prints unscaled is printed fitted to the
  // half-size paper, one page per sheet and without posters.
  if (IsLargePaperSelected(queue)) {
    // If the working settings already fit to another size, the target chosen there is kept.
    // Otherwise the half-size paper is first written to the working settings and then copied to
    // the devmode, so the selection has to run before the copy.
    if (workingSettings().View().U32(JXOffset::FitToOtherSize) != 1) {
      SelectHalfSizeTargetPaper();
      devmode.SetU32(JXOffset::TargetPaper, workingSettings().View().U32(JXOffset::TargetPaper));
      devmode.SetU32(JXOffset::FitToOtherSize, 1);
      devmode.SetU32(JXOffset::ScaleToFit, 1);
    }
    // A booklet determines its own page arrangement, so its pages per sheet are not reset.
    if (devmode.U32(JXOffset::Booklet) == 0) devmode.SetU32(treefield::kPagesPerSheet, 1);
    SelectCoreFeatureOptionIndex(coreHelper_, u"JXPosterPrinting", 0, 1);
  }
  if (IsBannerPaperSelected() || IsBorderlessPaperSelected()) {
    std::u16string paper;
    if (ReadOption(u"PaperSize", &paper) && platform::EqualsNoCase(paper, u"HAGAKI"))
      devmode.SetU32(treefield::kPagesPerSheet, 1);
    SelectCoreFeatureOptionIndex(coreHelper_, u"JXPosterPrinting", 0, 1);
  }
  _OPTITEM* item = nullptr;
  if (GetCoreItemByDMPubID(coreHelper_, DMPUB_ORIENTATION, -1, &item) != kCoreOk || !item) return;
  // The item's selection counts from 0 while the devmode uses 1 for portrait and 2 for landscape,
  // so selection 1 becomes 2 and anything else 1. This runs for all papers, and the orientation
  // stays as it was if the item cannot be found.
  devmode.SetI16(JXOffset::Orientation, item->Sel == 1 ? 2 : 1);
}
