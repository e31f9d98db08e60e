// The keyword family of the simplified Printing Shortcuts page, the options
// a user chose in its rows, and the small tables of its rows.
#include <string_view>

#include "foundation/jx_common.h"
#include "platform/text.h"
#include "ui/shortcuts/simplified_tab.h"

using std::u16string;

namespace {

// Chooses the feature keywords for the printer language, keeps the options a user picked in the
// rows, and maps codes to row texts and control kinds. SelectKeywordFamily fills keywords_, and
// RememberOption and GetRememberedOption find their slot by comparing the feature with it. The
// family must therefore be selected before an option is remembered and stay the same until it is
// read. Feature names are compared without regard to case.
bool Same(std::u16string_view a, std::u16string_view b) { return platform::EqualsNoCase(a, b); }

}  // namespace

ShortcutKeywordFamily ShortcutKeywordsForPdl(DWORD pdlType) {
  // The initialisers are positional, so both lists must keep the same order; every language other
  // than PostScript gets the second one.
  if (pdlType == PDL_PS)
    return {u"InputSlot", u"PageSize", u"JXOrientation", u"JXOrientationPortrait", u"JXOrientationLandscape",
            u"StapleLocation", u"DuplexNoTumble", u"DuplexTumble", u"JCLJXPrintInGrayScale", u"JXScaleToPaper"};
  return {u"InputBin", u"PaperSize", u"Orientation", u"PORTRAIT", u"LANDSCAPE_CC90",
          u"Stapling", u"Vertical", u"Horizontal", u"JXPrintInGrayScale", u"JXScaleToPaper"};
}

u16string GetDuplexDirectionKeyword(const JXPrivateDevMode* settings) {
  if (!settings) return u"";
  const uint16_t duplex = settings->View().U16(JXOffset::Duplex);
  // Only 2 and 3 have a keyword; one-sided printing and missing settings both give an empty text.
  return duplex == 2 ? u"VERTICAL" : duplex == 3 ? u"HORIZONTAL" : u"";
}

PagesPerSheetOption PagesPerSheetOfCode(int32_t code) {
  // The code is not the page count: code 4 means 6 pages and string 3303. Unknown codes, 0
  // included, give one page.
  switch (code) {
    case 2: return {u"2", 3301};
    case 3: return {u"4", 3302};
    case 4: return {u"6", 3303};
    case 5: return {u"9", 3304};
    case 6: return {u"16", 3305};
    default: return {u"1", 3300};
  }
}

int32_t ShortcutRowControlKind(const char16_t* feature, const char16_t* hiddenText) {
  // Hidden wins over the feature, so a Copies row marked True gets 8 and not 5.
  if (hiddenText && Same(hiddenText, u"True")) return 8;
  const std::u16string_view name(feature ? feature : u"");
  if (Same(name, u"DigitalPhotography")) return 2;
  if (Same(name, u"Scaling") || Same(name, u"Copies")) return 5;
  if (Same(name, u"BorderlessAutoFit") || Same(name, u"Collate")) return 1;
  return 0;
}

void CJXDocUISUITab::SelectKeywordFamily() {
  const JXPrivateDevMode* settings = Settings();
  keywords_ = ShortcutKeywordsForPdl(settings ? settings->View().U32(JXOffset::PdlType)
                                              : 0);
}

u16string CJXDocUISUITab::GetPagesPerSheetText(int32_t code) const {
  return Text(PagesPerSheetOfCode(code).stringId, u"");
}

namespace {

// The remembered-option slots by feature; slot 10 names no feature.
bool SlotNames(const ShortcutKeywordFamily& k, int slot, std::u16string_view feature) {
  switch (slot) {
    case 0: return Same(feature, u"PrintQuality");
    case 1: return Same(feature, u"MediaType");
    // Slots 2 to 5 follow the selected family: PageSize fills slot 2 under PostScript but matches
    // no slot in the other family, where PaperSize does.
    case 2: return Same(feature, k.paperSize);
    case 3: return Same(feature, k.orientation);
    case 4: return Same(feature, k.inputSlot);
    case 5: return Same(feature, k.grayscale);
    case 6: return Same(feature, u"Duplex");
    case 7: return Same(feature, u"JXInputColorSpace");
    case 8: return Same(feature, u"PagesPerSheet");
    case 9: return Same(feature, u"Copies");
    case 11: return Same(feature, u"JXScaleToPaper");
    case 12: return Same(feature, u"JXPosterPrintingOptionSUI");
    default: return false;
  }
}

// Marks a slot as empty, so a real option of 100 can't be told from nothing remembered.
constexpr int32_t kNothingRemembered = 100;

}  // namespace

void CJXDocUISUITab::RememberOption(const char16_t* feature, int32_t option) {
  if (!feature) return;
  for (int slot = 0; slot < 13; ++slot)
    if (SlotNames(keywords_, slot, feature)) rememberedOptions_[slot] = option;
}

// Leaves *option untouched when nothing is remembered or the feature has no slot, so the caller
// must set its default first.
void CJXDocUISUITab::GetRememberedOption(const char16_t* feature, int32_t* option) const {
  if (!feature || !option) return;
  for (int slot = 0; slot < 13; ++slot) {
    // A forgotten slot holds 100 for Copies too: no shortcut gets 100 copies.
    if (SlotNames(keywords_, slot, feature) && rememberedOptions_[slot] != kNothingRemembered) {
      *option = rememberedOptions_[slot];
      return;
    }
  }
}
