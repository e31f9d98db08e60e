// An administrator's pre-configuration of the queue carried into the tree
// and the working settings: the default watermark and its font, and the
// print-quality choices the administrator import's macros recorded.
#include <cstring>
#include <string>

#include "platform/text.h"
#include "settings/preconfig/dmc_store.h"
#include "ui/features/jx_tree_view.h"
#include "ui/features/jx_xml_parser.h"
#include "ui/features/settings_fields.h"
#include "ui/preview/watermark_dlg.h"
#include "win32/gdi.h"
#include "win32/strings.h"
#include "win32/gdi_raster.h"
#include "win32/user_paint.h"

namespace {

constexpr const char16_t* kDMCLockKey = u"DMCLockData\\Printing";

// Carries the wanted name into the font callback and the answer back. It only points to the name,
// so the string must live until the enumeration returns.
struct FontSearch {
  const std::u16string* wanted;
  bool found;
};

// Accepts TrueType fonts whose face name matches exactly, case included. It returns 1 even after a
// match, so the enumeration runs to its end; found is never set back, so later fonts cannot undo
// it.
int CALLBACK EnumWatermarkFontProc(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM data) {
  auto* search = reinterpret_cast<FontSearch*>(data);
  if (font && search && (type & TRUETYPE_FONTTYPE) && *search->wanted == font->lfFaceName) search->found = true;
  return 1;
}

bool Same(const std::u16string& a, const char16_t* b) { return _wcsicmp(a.c_str(), b) == 0; }

// Returns an item only if it has an option type, which lets the callers read its count and options
// without another test.
OPTITEM* ItemOf(IJXCoreUIHelper* helper, const char16_t* feature) {
  OPTITEM* item = nullptr;
  if (!helper || helper->GetFeatureItem(feature, &item, -1, 1) != kCoreOk || !item || !item->pOptType) return nullptr;
  return item;
}

// The feature keyword sits in the USERDATA block behind the item. The size is checked first
// because a shorter block need not contain the keyword field.
std::u16string KeywordOf(const OPTITEM* item) {
  const auto* data = item ? reinterpret_cast<const USERDATA*>(item->UserData) : nullptr;
  if (!data || data->dwSize < USERDATA_CBSIZE || !data->pKeyWordName) return {};
  return platform::FromAnsi(data->pKeyWordName);
}

}  // namespace

// Answers 1 only if the stored value is "Lock" in any case. A missing value, printer or setting
// name counts as unlocked.
int32_t CJXTreeView::IsDMCLocked(HANDLE printer, void*, const char16_t* setting) {
  std::u16string value;
  if (!printer || !setting || !GetPrinterDataExStringAlloc(printer, kDMCLockKey, setting, value)) return 0;
  return Same(value, u"Lock") ? 1 : 0;
}

// Handles the watermark and its font as two independent values: a queue with only WMFont stored
// still gets the font, and one without it keeps the current font.
void CJXTreeView::ApplyDMCWatermark() {
  if (!coreHelper_) return;
  HANDLE printer = Printer();
  JXBlock settings = workingSettings().View();
  std::u16string name;
  if (GetPrinterDataExStringAlloc(printer, kDMCDevModeItemsKey, u"Watermarks", name)) {
    // Maps the names an administrator can store to string resources. The none and user name
    // entries appear with and without a leading space, since the comparison does not trim.
    static const struct {
      const char16_t* name;
      uint32_t id;
    } kNames[] = {{u"Date and Time", 7528}, {u"Draft", 878},          {u"Confidential", 879},
                  {u"SAMPLE", 880},         {u" [none]", 874},        {u"[none]", 874},
                  {u" [Username]", 7060},   {u"[Username]", 7060},    {u"Document Name", 5475},
                  {u"Page Number", 7545},   {u"Computer Name", 7871}};
    // A name outside the table is used as it stands. The cut to 255 leaves room for the terminator
    // in the 256-character fields.
    std::u16string text = name.substr(0, 255);
    for (const auto& row : kNames) {
      if (!Same(name, row.name)) continue;
      if (row.id == 7060) settings.SetU32(JXOffset::UserNameWatermark, 1);
      CJXCommon::LoadResourceModule(printer);
      char16_t buffer[kResourceStringChars] = {};
      // For a listed name the resource text replaces the stored one. If the module or the string
      // cannot be loaded, the watermark becomes " [none]" and not the stored name.
      text = resourceModule() && LoadResourceString(row.id, buffer) ? std::u16string(buffer) : u" [none]";
      break;
    }
    settings.SetText(treefield::kWatermarkName, 256, text);
    settings.SetText(treefield::kWatermarkText, 256, text.substr(0, 255));
    // The pages list the pool's watermarks by position.
    CWaterMarkDlg pool;
    int32_t index = 0;
    // A text the pool does not contain leaves the stored index unchanged.
    if (pool.ReadWatermarkPool(coreHelper_, 0) && pool.FindWatermarkIndex(text, &index))
      settings.SetI32(JXOffset::WatermarkIndex, index);
  }
  std::u16string font;
  if (!GetPrinterDataExStringAlloc(printer, kDMCDevModeItemsKey, u"WMFont", font) || font.empty()) return;
  HDC screen = GetDC(nullptr);
  if (!screen) return;
  FontSearch search{&font, false};
  // EnumFontsW returns only after the last callback, so the search on the stack stays valid and
  // its result can be read right after.
  EnumFontsW(screen, nullptr, EnumWatermarkFontProc, reinterpret_cast<LPARAM>(&search));
  ReleaseDC(nullptr, screen);
  if (search.found) settings.SetText(JXOffset::WatermarkFont, 256, font.substr(0, 255));
}

// Carries the hidden and disabled states from the parser's record into the items without changing
// a selection. A reader of another type makes the cast null, and nothing happens.
void CJXTreeView::ApplyDMCPrintQualityVisibility(XMLParserBase* reader) {
  auto* parser = dynamic_cast<CJXXmlParser*>(reader);
  if (!coreHelper_ || !parser) return;
  const AdminPrintSettings& admin = parser->admin;
  if (OPTITEM* group = ItemOf(coreHelper_, u"PrintQualityGroup")) {
    // Options past the sixth have no flag in the record and keep their state.
    for (int32_t i = 0; i < group->pOptType->Count && i < 6; ++i) {
      OPTPARAM& option = group->pOptType->pOptParam[i];
      // Both directions are written, so an option hidden by an earlier run shows again when its
      // flag is no longer 1.
      if (admin.groupHidden[i] == 1)
        option.Flags |= OPTPF_HIDE;
      else
        option.Flags &= ~static_cast<BYTE>(OPTPF_HIDE);
    }
    // Passes the current selection as the previous one: only flags changed, and this call hands
    // the item to the engine.
    coreHelper_->ApplyOptItemSelection(group, group->Sel, 1);
  }
  const struct {
    const char16_t* feature;
    int32_t state;
  } kStates[] = {{PdlType() == kPdlPostScript ? u"JCLJXTurboMode" : u"JXTurboMode", admin.turboModeState},
                 {u"JXPhotoPaperPrinting", admin.photoPaperState}};
  for (const auto& row : kStates) {
    OPTITEM* item = ItemOf(coreHelper_, row.feature);
    if (!item) continue;
    // State 2 disables the item; every other state enables it, including one that was disabled
    // before.
    if (row.state == 2)
      item->Flags |= OPTIF_DISABLED;
    else
      item->Flags &= ~static_cast<DWORD>(OPTIF_DISABLED);
    coreHelper_->ApplyOptItemSelection(item, item->Sel, 1);
  }
}

// Selects the recorded choices from the general to the specific: quality group, print quality, the
// two modes, then resolution and its companions. An empty text in the record means no choice, and
// that feature is left alone.
void CJXTreeView::ApplyDMCPrintQualitySelection(XMLParserBase* reader) {
  auto* parser = dynamic_cast<CJXXmlParser*>(reader);
  if (!coreHelper_ || !parser) return;
  const AdminPrintSettings& admin = parser->admin;
  if (OPTITEM* group = ItemOf(coreHelper_, u"PrintQualityGroup")) {
    group->Flags |= OPTIF_CHANGED;
    // With groupIndex 2 and groupHidden[2] at 1 the group keeps its selection. An index outside 0
    // to 5 has no flag and counts as visible, and the bounds tests must come before the array
    // access.
    const bool hidden = admin.groupIndex >= 0 && admin.groupIndex < 6 && admin.groupHidden[admin.groupIndex] == 1;
    if (!hidden && admin.printQualityGroup[0]) {
      // Saved before Sel is overwritten, because the engine call takes the earlier selection as
      // its argument.
      const int32_t previous = group->Sel;
      const int32_t index = FindCoreOptionIndex(coreHelper_, admin.printQualityGroup, u"PrintQualityGroup", group);
      if (index >= 0 && index < group->pOptType->Count) {
        group->Sel = index;
        coreHelper_->ApplyOptItemSelection(group, previous, 1);
      }
    }
    if (admin.printQuality[0]) SelectCoreFeatureOption(coreHelper_, u"PrintQuality", admin.printQuality, 1);
  }
  const struct {
    const char16_t* feature;
    int32_t state, selection;
  } kStates[] = {{PdlType() == kPdlPostScript ? u"JCLJXTurboMode" : u"JXTurboMode", admin.turboModeState,
                  admin.turboModeOff},
                 {u"JXPhotoPaperPrinting", admin.photoPaperState, admin.photoMode}};
  for (const auto& row : kStates) {
    OPTITEM* item = ItemOf(coreHelper_, row.feature);
    if (!item) continue;
    item->Flags |= OPTIF_CHANGED;
    const int32_t previous = item->Sel;
    // State 2 forces option 0 whatever was recorded: state 2 with selection 1 selects 0, while
    // state 1 with selection 1 selects 1.
    const int32_t selection = row.state == 2 ? 0 : row.selection;
    // A recorded index beyond the item's options leaves Sel as it is; the item is still handed to
    // the engine as changed.
    if (selection >= 0 && selection < item->pOptType->Count) item->Sel = selection;
    coreHelper_->ApplyOptItemSelection(item, previous, 1);
  }
  HANDLE printer = Printer();
  // Contract level 2 ends here, so the recorded resolution, quickel and line-screen choices below
  // are not applied to such a device.
  if (GetPrintContractLevel(printer) == 2) {
    // The device knows the group's resolution itself.
    if (admin.printQualityGroup[0])
      ApplyPrintQualityGroupResolution(printer, admin.printQualityGroup, nullptr, coreHelper_);
    return;
  }
  OPTITEM* quality = nullptr;
  if (admin.resolution[0] && GetCoreItemByDMPubID(coreHelper_, kFeatureIdPrintQuality, -1, &quality) == kCoreOk &&
      quality) {
    // The item is found by its id, but selecting an option needs the feature's name, which is read
    // from the item's own data.
    const std::u16string keyword = KeywordOf(quality);
    if (!keyword.empty()) SelectCoreFeatureOption(coreHelper_, keyword.c_str(), admin.resolution, 1);
  }
  if (admin.quickel[0])
    SelectCoreFeatureOption(coreHelper_, PdlType() == kPdlPostScript ? u"JCLQuickel" : u"Quickel", admin.quickel, 1);
  if (admin.lpiSelection[0]) SelectCoreFeatureOption(coreHelper_, u"JXLpiSelection", admin.lpiSelection, 1);
}

// Goes the other way from the methods above: the tree's current media type and quality group are
// written into the parser's record. It does so only when the record is marked present.
void CJXTreeView::CopyMediaAndQualityGroupNames(void* reader) {
  // The tree callback hands over the parser that holds the record.
  auto* parser = static_cast<CJXXmlParser*>(reader);
  AdminPrintSettings* admin = parser ? &parser->admin : nullptr;
  if (!coreHelper_ || !admin || admin->present != 1) return;
  OPTITEM* media = nullptr;
  if (GetCoreItemByDMPubID(coreHelper_, kFeatureIdMediaType, -1, &media) == kCoreOk && media && media->pOptType &&
      media->Sel >= 0 && media->Sel < media->pOptType->Count) {
    // The media item shows display names; its keyword is the option of that name.
    char16_t* keyword = nullptr;
    // The display name may be a resource id instead of a pointer, hence the test against 0x10000
    // before it is used as text.
    const char16_t* shown = media->pOptType->pOptParam[media->Sel].pData;
    if (reinterpret_cast<uintptr_t>(shown) >= 0x10000 &&
        SelectCoreOptionByName(coreHelper_, u"MediaType", shown, &keyword) == kCoreOk && keyword) {
      // Cleared first because copy() writes no terminator; with at most 255 characters copied, the
      // zeros behind them end the text. If no keyword was found, the record keeps its earlier
      // media type.
      std::memset(admin->mediaType, 0, sizeof admin->mediaType);
      std::u16string(keyword).copy(admin->mediaType, 255);
    }
    delete[] reinterpret_cast<BYTE*>(keyword);
  }
  std::u16string group;
  if (ReadOption(u"PrintQualityGroup", &group)) {
    std::memset(admin->printQualityGroup, 0, sizeof admin->printQualityGroup);
    group.copy(admin->printQualityGroup, 255);
  }
}
