// The small questions the tabs and the engine ask of the GPD, the face
// orientation of the selected output bin, and the owner-drawn feature
// combo items (a constrained option carries the warning icon).
#include <string>
#include <vector>

#include "foundation/print_contract_caps.h"
#include "foundation/ui_controls.h"
#include "platform/text.h"
#include "ui/features/jx_tree_view.h"
#include "ui/features/settings_fields.h"
#include "win32/gdi.h"
#include "win32/registry.h"
#include "win32/user.h"

namespace {

// Answers small questions about the queue by reading feature options through ReadOption and
// coreHelper_, and paints the entries of feature combos. The value that means yes differs between
// the predicates, so a caller has to check each one. GetOutputBinFaceOrientation and
// UpdateOutputBinOrientationSupport both store their answer in outputBinFaceUp_ and in the working
// settings, so the later call wins. DrawFeatureComboItem maps a combo entry to an option and, when
// the entry has none of its own, goes through the per-user registry list of added papers to find a
// media type.
constexpr size_t kBinFaceUpOffset = treefield::kBinFaceUp;

// Case does not matter here; a value other than these two, an empty one included, counts as off.
bool IsOn(const std::u16string& value) {
  return platform::EqualsNoCase(value, u"INSTALLED") || platform::EqualsNoCase(value, u"TRUE");
}

}  // namespace

// Zero means supported: 1 comes back when the option cannot be read or is not on. The booklet and
// first-page checks below follow the same convention.
int32_t CJXTreeView::IsWatermarkSupported() {
  std::u16string v;
  return ReadOption(u"JXNWatermark", &v) && IsOn(v) ? 0 : 1;
}
int32_t CJXTreeView::IsBookletSupported() {
  std::u16string v;
  return ReadOption(u"JXNBooklet", &v) && IsOn(v) ? 0 : 1;
}
int32_t CJXTreeView::IsDifferentFirstPageSupported() {
  std::u16string v;
  return ReadOption(u"JXNUseDiffFirstPageChoice", &v) && IsOn(v) ? 0 : 1;
}
// Unlike the three checks above, 1 means on here.
int32_t CJXTreeView::IsMediaTypeTreeviewPopupEnabled() {
  std::u16string v;
  return ReadOption(u"JXMediaTypeTreeviewPopup", &v) && IsOn(v) ? 1 : 0;
}
// Passing nullptr asks only whether the option can be read; its value plays no part in the answer.
int32_t CJXTreeView::HasRotate180Feature() { return ReadOption(u"JXOrientRotate180", nullptr) ? 1 : 0; }
// Mirror printing is a setting of the private devmode: without one there is
// nothing to mirror into.
int32_t CJXTreeView::HasMirrorPrintFeature() {
  return coreHelper_ && coreHelper_->GetPrivateDevMode() && ReadOption(u"JXMirrorPrint", nullptr) ? 1 : 0;
}
int32_t CJXTreeView::HasTransverseFeature() { return ReadOption(u"JXTransverse", nullptr) ? 1 : 0; }
// Looks for the item itself rather than an option value, and needs both a kCoreOk result and a
// non-null item.
int32_t CJXTreeView::HasPageExceptionsFeature() {
  OPTITEM* item = nullptr;
  return coreHelper_ && coreHelper_->GetFeatureItem(u"JXPageExceptions", &item, -1, 0) == kCoreOk && item ? 1 : 0;
}
int32_t CJXTreeView::HasLowEndPageExceptions() { return ReadOption(u"JXPageExceptionsLowEnd", nullptr) ? 1 : 0; }
// The engine keeps no simplified-UI object of its own.
void* CJXTreeView::QuerySimplifiedUI() { return nullptr; }
int32_t CJXTreeView::HasTintoraFeature() {
  OPTITEM* item = nullptr;
  return coreHelper_ && coreHelper_->GetFeatureItem(u"JXTintora", &item, -1, 0) == kCoreOk && item ? 1 : 0;
}

// Returns 1 when there is no core helper or the feature cannot be read, 3 when economode is on,
// and 2 when it is present but off. On means option index 1 or a selection reported by
// IsEconomodePQGroupSelected, so index 0 still gives 3 if that group is selected.
int32_t CJXTreeView::GetEconomodeState() {
  if (!coreHelper_) return 1;
  const char16_t* feature = PdlType() == 3 ? u"JCLEconomode" : u"Economode";
  if (!ReadOption(feature, nullptr)) return 1;
  int32_t index = -1;
  if ((coreHelper_->GetOptionIndex(feature, &index, -1, 0) == kCoreOk && index == 1) || IsEconomodePQGroupSelected())
    return 3;
  return 2;
}

int32_t CJXTreeView::IsPosterPrintingAvailable() {
  if (!coreHelper_) return 0;
  // With the simplified UI its own poster option decides alone; the job path and the two regular
  // poster features are not looked at.
  if (ReadOption(u"JXSimplifiedUI", nullptr)) return ReadOption(u"JXPosterPrintingOptionSUI", nullptr) ? 1 : 0;
  return ReadOption(u"JXPosterPrinting", nullptr) && ReadOption(u"JXPosterPrintingOption", nullptr) &&
                 workingSettings().View().U32(JXOffset::JobPath) == 3
             ? 1
             : 0;
}

// Returns 1 and fills code only when a poster layout is selected; on a 0 return code is left
// untouched.
int32_t CJXTreeView::GetPosterPrintingSelection(int32_t* code) {
  if (!coreHelper_ || !code) return 0;
  int32_t index = -1;
  if (ReadOption(u"JXSimplifiedUI", nullptr)) {
    // Index 0 of the simplified list means no poster, so the layouts start at 1 and are shifted
    // down to match the regular list: index 1 gives code 0, index 4 gives code 3.
    if (coreHelper_->GetOptionIndex(u"JXPosterPrintingOptionSUI", &index, -1, 0) != kCoreOk || index <= 0) return 0;
    index -= 1;
  } else {
    std::u16string poster;
    if (!ReadOption(u"JXPosterPrinting", &poster) || poster != u"TRUE") return 0;
    if (coreHelper_->GetOptionIndex(u"JXPosterPrintingOption", &index, -1, 0) != kCoreOk || index < 0) return 0;
  }
  *code = index <= 3 ? index : 0;
  return 1;
}

// The standard class accepts a fixed set of accessory codes first and asks
// HasStandardStaplingAccessory only when none of them matches. Classes without a case of their own
// count any accessory type other than -1 as able to staple.
int32_t CJXTreeView::IsStaplingSupported() {
  if (!coreHelper_) return 0;
  switch (GetProductClass()) {
    case kProductStandard: {
      const int32_t code = GetOutputAccessoryType();
      for (int32_t c : {3, 6, 8, 10, 12, 13, 14, 15, 17, 23})
        if (code == c) return 1;
      return HasStandardStaplingAccessory() ? 1 : 0;
    }
    case kProductVerod: return HasVerodStaplingAccessory() ? 1 : 0;
    default: return GetOutputAccessoryType() != -1 ? 1 : 0;
  }
}

// The prefix for PDL type 3 applies only to the Dedev and Verod classes; the other names are the
// same for every PDL. The result is a string literal, so callers must not free it.
const char16_t* CJXTreeView::OutputBinFeatureOfClass() {
  const bool ps = PdlType() == 3;
  switch (GetProductClass()) {
    case kProductDedev: return ps ? u"JCLSHOutputBin" : u"SHOutputBin";
    case kProductVerod: return ps ? u"JCLVKSOutputBin" : u"VKSOutputBin";
    case kProductZozuv: return u"CNOutput";
    default: return u"OutputBin";
  }
}

// FaceControl takes precedence whenever it can be read, even if its value is not FACEUP. Otherwise
// the orientation list is used: by bin when perBinOrientation_ is set, else its first entry. If
// nothing matches, the orientation stays empty and is stored as 0.
void CJXTreeView::GetOutputBinFaceOrientation() {
  std::u16string orientation;
  if (ReadOption(u"FaceControl", &orientation)) {
    if (orientation.size() > 259) orientation.resize(259);
  } else {
    std::vector<std::u16string> entries;
    if (OptionKeywords(u"JXOutputBinOrientation", &entries) && !entries.empty()) {
      if (perBinOrientation_) {
        std::u16string bin;
        if (ReadOption(OutputBinFeatureOfClass(), &bin)) {
          for (const auto& entry : entries) {
            // Entries have the form bin, dash, orientation: with Bin1 selected, "Bin1-FACEUP"
            // yields FACEUP. An entry without a dash is passed over.
            const size_t dash = entry.find(u'-');
            if (dash == std::u16string::npos) continue;
            if (platform::EqualsNoCase(entry.substr(0, dash), bin)) {
              orientation = entry.substr(dash + 1);
              break;
            }
          }
        }
      } else {
        orientation = entries.front();
      }
    }
  }
  outputBinFaceUp_ = platform::EqualsNoCase(orientation, u"FACEUP") ? 1 : 0;
  workingSettings().View().SetU32(kBinFaceUpOffset, static_cast<DWORD>(outputBinFaceUp_));
}

// The return value tells whether the bin was found, and faceUp tells which way it delivers. faceUp
// is cleared first, so it holds 0 after a failed query too.
int CJXTreeView::QueryPrintContractOutputBin(const char16_t* bin, int32_t* faceUp) {
  // The device lists its bins by code in the bidi cache; the bin's
  // delivery value 1 is face up.
  if (faceUp) *faceUp = 0;
  int32_t orientation = 0;
  if (!bin || GetOutputBinOrientationEx(bin, &orientation, Printer()) != 1) return 0;
  if (faceUp) *faceUp = orientation == 1 ? 1 : 0;
  return 1;
}

int32_t CJXTreeView::UpdateOutputBinOrientationSupport() {
  int32_t faceUp = 0;
  std::u16string bin;
  // The order of the conditions matters: the helper is checked first, and bin must be read before
  // it is used in the query. Any failed step leaves the result at 0, which is also written to the
  // settings and replaces an earlier 1.
  const bool answered = coreHelper_ && GetPrintContractLevel(Printer()) == 2 &&
                        ReadOption(OutputBinFeatureOfClass(), &bin) &&
                        QueryPrintContractOutputBin(bin.c_str(), &faceUp) == 1 && faceUp == 1;
  outputBinFaceUp_ = answered ? 1 : 0;
  workingSettings().View().SetU32(kBinFaceUpOffset, static_cast<DWORD>(outputBinFaceUp_));
  return outputBinFaceUp_;
}

// Returns the index of the first option whose text equals the given text exactly, case included,
// or -1.
int32_t CJXTreeView::FindMediaTypeOptionByText(const char16_t* text) {
  OPTITEM* item = nullptr;
  if (!coreHelper_ || !text || GetCoreItemByDMPubID(coreHelper_, 12, -1, &item) != kCoreOk || !item ||
      !item->pOptType)
    return -1;
  for (WORD i = 0; i < item->pOptType->Count; ++i) {
    const char16_t* option = item->pOptType->pOptParam[i].pData;
    // A pData value below 0x10000 is a resource identifier, not a pointer, and must not be read as
    // text.
    if (reinterpret_cast<uintptr_t>(option) >= 0x10000 && std::u16string_view(option) == text) return i;
  }
  return -1;
}

// Only the low byte of id selects the item. The option text is cut to the length of the window
// text before comparing, so "Plain" finds the first option that begins with "Plain".
int32_t CJXTreeView::FindOptionIndexByControlText(HWND window, uint32_t id) {
  OPTITEM* item = nullptr;
  if (!coreHelper_ || !window || GetCoreItemByDMPubID(coreHelper_, id & 0xFF, -1, &item) != kCoreOk || !item ||
      !item->pOptType)
    return -1;
  char16_t text[260] = {};
  const int length = GetWindowTextW(window, text, 260);
  for (WORD i = 0; i < item->pOptType->Count; ++i) {
    const char16_t* option = item->pOptType->pOptParam[i].pData;
    // Here a resource identifier ends the whole search, whereas FindMediaTypeOptionByText skips it
    // and goes on.
    if (reinterpret_cast<uintptr_t>(option) < 0x10000) return -1;
    if (std::u16string_view(option).substr(0, length) == std::u16string_view(text, length)) return i;
  }
  return -1;
}

// Returns the position of the paper's category in kCategories, so the order of that table is part
// of the contract: "Photo" gives 0, "Canvas" 4 and "Plain paper" 9. A paper that is not listed, or
// whose category is unknown, gives -1.
int32_t LookupAddedPaperCategory(const char16_t* paperName) {
  static constexpr const char16_t* kCategories[] = {u"Photo",           u"Coated inkjet",    u"Photo rag",
                                                    u"Watercolor",      u"Canvas",           u"Rigid Photo rag",
                                                    u"Rigid watercolor", u"Rigid Canvas",    u"Brochure",
                                                    u"Plain paper"};
  if (!paperName) return -1;
  HKEY list = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\MorvaneTessaly\\AddNewPaper\\MediaList", 0, KEY_READ, &list) !=
      ERROR_SUCCESS)
    return -1;
  int32_t result = -1;
  for (DWORD i = 0; result < 0; ++i) {
    char16_t sub[256] = {};
    DWORD subChars = 256;
    if (RegEnumKeyExW(list, i, sub, &subChars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    HKEY paper = nullptr;
    if (RegOpenKeyExW(list, sub, 0, KEY_READ, &paper) != ERROR_SUCCESS) continue;
    char16_t name[256] = {}, category[256] = {};
    // One character less than the buffer is offered, so the zeroed last element still ends the
    // string when the stored value has no terminator.
    DWORD type = 0, size = sizeof name - sizeof(char16_t);
    const bool named = RegQueryValueExW(paper, u"Name", nullptr, &type, reinterpret_cast<BYTE*>(name), &size) ==
                           ERROR_SUCCESS && type == REG_SZ;
    // The previous query overwrote size with the length of the name, so it has to be set again.
    size = sizeof category - sizeof(char16_t);
    const bool sorted = RegQueryValueExW(paper, u"Category", nullptr, &type, reinterpret_cast<BYTE*>(category),
                                         &size) == ERROR_SUCCESS && type == REG_SZ;
    // Closed before the checks below, since they can jump to the next subkey.
    RegCloseKey(paper);
    if (!named || !sorted || std::u16string_view(name) != paperName) continue;
    for (int32_t c = 0; c < 10; ++c)
      if (std::u16string_view(category) == kCategories[c]) result = c;
  }
  RegCloseKey(list);
  return result;
}

// Returns 1 only when the entry was resolved to an option, whether or not the icon was needed. A 0
// can also follow after the text has been drawn.
int CJXTreeView::DrawFeatureComboItem(const char16_t* keyword, uint32_t id, const tagDRAWITEMSTRUCT* draw,
                                      HWND combo) {
  if (!coreHelper_ || !draw) return 0;
  OPTITEM* item = nullptr;
  // A zero low byte in id means the feature has no public devmode field, so it is looked up by
  // keyword instead.
  const int found = (id & 0xFF) ? GetCoreItemByDMPubID(coreHelper_, id & 0xFF, -1, &item)
                                : coreHelper_->GetFeatureItem(keyword, &item, -1, 0);
  if (found != kCoreOk || !item || !item->pOptType) return 0;
  const int entry = static_cast<int>(draw->itemID);
  // An index equal to the count is past the last option.
  if (static_cast<int32_t>(draw->itemID) == -1 || entry < 0 || entry >= item->pOptType->Count) return 0;
  HDC dc = draw->hDC;
  RECT rect = draw->rcItem;
  if (draw->itemState & ODS_FOCUS) DrawFocusRect(dc, &rect);
  const bool selected = (draw->itemState & ODS_SELECTED) != 0;
  const COLORREF oldText = SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  const COLORREF oldBack = SetBkColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  // GetBkColor returns the window colour here because SetBkColor has just put it into the DC.
  HBRUSH brush = CreateSolidBrush(selected ? GetSysColor(COLOR_HIGHLIGHT) : GetBkColor(dc));
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
  std::u16string text;
  const LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(entry), 0);
  if (length > 0) {
    // CB_GETLBTEXTLEN does not count the terminator that CB_GETLBTEXT writes, so one extra
    // character is reserved and then cut off.
    text.resize(static_cast<size_t>(length) + 1);
    SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(entry), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(length));
  }
  SIZE extent{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
  // Leaves 27 pixels plus two horizontal dialog units on the left: with a base unit of 8 the text
  // starts 31 pixels in.
  const int x = rect.left + 27 + 2 * (LOWORD(GetDialogBaseUnits()) / 4);
  const int y = rect.top + ((rect.bottom - rect.top) - extent.cy) / 2;
  const UINT options = ETO_CLIPPED | ETO_OPAQUE | (rightToLeft_ ? ETO_RTLREADING : 0);
  ExtTextOutW(dc, x, y, options, &rect, text.c_str(), static_cast<UINT>(text.size()), nullptr);
  // The caller's colours are put back before the early returns that follow.
  SetTextColor(dc, oldText);
  SetBkColor(dc, oldBack);
  if (id == 4) return 0;
  int option = FindOptParamForComboItem(entry, combo, item);
  // An entry without an option may be a paper the user added. Its category number, written as
  // text, is then the media type to look for: category 4 searches for the option "4".
  if (option < 0) {
    const int32_t category = LookupAddedPaperCategory(text.c_str());
    if (category < 0) return 0;
    const std::u16string number = platform::FromUtf8(std::to_string(category));
    option = FindMediaTypeOptionByText(number.c_str());
    if (option < 0) return 0;
    OPTITEM* media = nullptr;
    if (GetCoreItemByDMPubID(coreHelper_, 12, -1, &media) != kCoreOk || !media) return 0;
    // The index found refers to the media type item, so item must change with it before the flags
    // are read.
    item = media;
  }
  if ((item->pOptType->pOptParam[option].Flags & OPTPF_OVERLAY_WARNING_ICON) && driverIcon_)
    DrawConstraintIcon(dc, rect.left, rect.top);
  return 1;
}

void CJXTreeView::DrawConstraintIcon(HDC dc, int x, int y) {
  DrawIconEx(dc, x, y, driverIcon_, 32, 32, 0, nullptr, DI_NORMAL);
}
