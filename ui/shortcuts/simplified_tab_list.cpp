// The shortcut list of the simplified Printing Shortcuts page: the helper
// XML's shortcuts under the administrator's pre-configuration, the pool
// shortcuts below their base entries, one bitmap per entry, and the
// owner-drawn entries.
#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "foundation/xml_parser_base.h"
#include "platform/text.h"
#include "ui/features/jx_xml_parser.h"
#include "ui/shortcuts/simplified_tab.h"
#include "win32/gdi.h"
#include "win32/gdi_raster.h"
#include "win32/resources.h"
#include "win32/spooler.h"
#include "win32/user_paint.h"
#include "win32/xml.h"

using std::u16string;

namespace {

// Fills the page's list box from preset elements and printer pools, and paints its entries.
// FillPredefinedShortcuts reads the administrator's values, rebuilds the predefined part and then
// calls AppendPoolShortcuts, which adds the printer's pool names and, for a restricted user, the
// per-user ones. AddPoolShortcut places an entry by finding its base in the list, so the
// predefined entries must be in before the pools. predefinedCount_ and poolTotal_ are set on the
// way and are used later to tell entry kinds apart and to limit saving. DrawShortcutListItem works
// from the entry's index alone, for the text as well as the bitmap.
constexpr const char16_t* kOptItemsKey = u"DMCDriverData\\Printing\\OptItems";
constexpr const char16_t* kFactoryDefaults = u"Factory Defaults";
constexpr std::u16string_view kShortcutPrefix = u"Shortcut:";

bool Same(const u16string& a, const u16string& b) { return platform::EqualsNoCase(a, b); }

// Copies the attribute into a string and frees the buffer that GetAttributeText handed over, so
// callers own nothing. A failed read gives an empty string; present tells that case from an
// attribute that was read.
u16string Attribute(IXMLDOMNode* node, const char16_t* name, bool* present = nullptr) {
  char16_t* text = nullptr;
  const bool found = XMLParserBase::GetAttributeText(node, name, &text) && text;
  u16string out = found ? u16string(text) : u16string();
  delete[] text;
  if (present) *present = found;
  return out;
}

// A REG_SZ value's text, bounded by its size.
u16string ValueText(const PRINTER_ENUM_VALUESW& value) {
  // Data that is missing or not REG_SZ reads as empty, which the caller takes as anything but
  // "Disabled".
  if (!value.pData || value.dwType != REG_SZ) return u"";
  const auto* units = reinterpret_cast<const char16_t*>(value.pData);
  // cbData counts bytes. "Disabled" with its terminator is 18 bytes, so count is 9 and the loop
  // stops at length 8. A value stored without a terminator stops at count instead.
  const size_t count = value.cbData / sizeof(char16_t);
  size_t length = 0;
  while (length < count && units[length]) ++length;
  return u16string(units, length);
}

}  // namespace

// The state stays as constructed unless a PrintingShortcuts value is found, and the disabled names
// come from separate values of the form "Shortcut:" plus the name. No printer, an empty key or a
// failed read gives the untouched items.
AdministratorShortcutItems ReadAdministratorShortcutItems(HANDLE printer) {
  AdministratorShortcutItems items;
  DWORD needed = 0, count = 0;
  if (!printer) return items;
  // This call passes no buffer and only asks for the size; a size of 0 ends the read before a
  // buffer is made.
  EnumPrinterDataExW(printer, kOptItemsKey, nullptr, 0, &needed, &count);
  if (needed == 0) return items;
  std::vector<BYTE> buffer(needed);
  if (EnumPrinterDataExW(printer, kOptItemsKey, buffer.data(), needed, &needed, &count) != ERROR_SUCCESS)
    return items;
  // The structures stand at the start of the buffer and their name and data pointers lead into the
  // same buffer, so everything kept must be copied out before it goes.
  const auto* values = reinterpret_cast<const PRINTER_ENUM_VALUESW*>(buffer.data());
  for (DWORD i = 0; i < count; ++i) {
    u16string name = values[i].pValueName ? u16string(values[i].pValueName) : u16string();
    if (name.size() > 255) name.resize(255);
    const u16string text = ValueText(values[i]);
    // The comparison is exact: "disabled" in lower case, an empty value or a non-text value all
    // count as Enabled.
    if (name == u"PrintingShortcuts") items.state = text == u"Disabled" ? u"Disabled" : u"Enabled";
    // Only a name that starts with the marker names a shortcut.
    if (name.size() > kShortcutPrefix.size() && std::u16string_view(name).substr(0, kShortcutPrefix.size()) ==
                                                    kShortcutPrefix && text == u"Disabled")
      items.disabled.push_back(name.substr(kShortcutPrefix.size()));
  }
  return items;
}

// Splits a text that is too wide at the last space that fits, using the average character width as
// an estimate. "Two-sided Printing" has 18 characters; at a width of 126 and 70 available, a
// character takes 7 and 10 fit, so the search starts at index 10 and finds the space at 9. The
// lines are "Two-sided" and " Printing", the space staying with the second.
ListItemLines SplitListItemText(const u16string& text, int textWidth, int availableWidth) {
  ListItemLines lines;
  lines.first = text;
  if (text.empty() || textWidth <= availableWidth) return lines;
  // The lower bound of 1 keeps the division below valid when the width is smaller than the number
  // of characters.
  const int perCharacter = std::max(1, textWidth / int(text.size()));
  int fit = std::max(0, availableWidth) / perCharacter;
  fit = std::min(fit, int(text.size()));
  int at = std::min(fit, int(text.size()) - 1);
  while (at >= 0 && text[size_t(at)] != u' ') --at;
  // Without a space the text is cut inside a word. When nothing fits, this gives -1, which the
  // next line raises to 0, so the first line is empty and the text goes to the second.
  if (at < 0) at = fit - 1;
  at = std::max(at, 0);
  lines.first = text.substr(0, size_t(at));
  lines.second = text.substr(size_t(at), 255);
  lines.split = true;
  return lines;
}

// An id of 0 stands for the default bitmap. Without a bitmap module the result is null, so callers
// must accept an entry without a picture.
HBITMAP CJXDocUISUITab::LoadShortcutBitmap(uint32_t id) const {
  if (!bitmapModule) return nullptr;
  return LoadBitmapW(bitmapModule, MAKEINTRESOURCEW(id ? id : uint32_t(sui::kDefaultBitmap)));
}

// When the presets are missing or empty, the list and its counters are left as they are and only
// the pools are appended. With keepSelection the entry matching the sheet's name is not looked for
// and the first entry is selected.
void CJXDocUISUITab::FillPredefinedShortcuts(bool keepSelection) {
  const AdministratorShortcutItems admin = ReadAdministratorShortcutItems(printer_);
  const XMLParserBase* reader = parser_;
  IXMLDOMNodeList* presets = reader && reader->loaded() ? reader->section(kXmlPresets) : nullptr;
  LONG count = 0;
  if (presets && presets->get_length(&count) == S_OK && count > 0) {
    ClearList();
    predefinedCount_ = 0;
    bitmapIds_.clear();
    firstPredefinedName_.clear();
    int selection = 0;
    const u16string sheetName = engine_ ? u16string(engine_->currentName) : u16string();
    for (LONG i = 0; i < count; ++i) {
      IXMLDOMNode* element = nullptr;
      if (presets->get_item(i, &element) != S_OK || !element) continue;
      const u16string name = Attribute(element, u"name");
      const u16string resource = Attribute(element, u"resource_id");
      bool hasBitmap = false;
      const u16string bitmap = Attribute(element, u"bitmap_id", &hasBitmap);
      // Released before the checks that skip an entry, so no skip leaves a reference behind.
      element->Release();
      if (name.empty()) continue;
      if (!resource.empty()) {
        char16_t known[256] = {};
        // A name that already has a localized form keeps it. This runs before the filters below,
        // so names that end up unlisted are mapped as well.
        if (!nameMap_.GetLocalizedName(name.c_str(), known, 256))
          nameMap_.Add(name.c_str(), int32_t(std::strtol(platform::ToUtf8(resource).c_str(), nullptr, 10)));
      }
      const bool named = std::find(admin.disabled.begin(), admin.disabled.end(), name) != admin.disabled.end();
      bool listed = true;
      // Enabled lists everything except the named shortcuts, Disabled lists only Factory Defaults,
      // and any other state filters nothing. Names are compared with their case.
      if (admin.state == u"Enabled") listed = !named;
      else if (admin.state == u"Disabled") listed = name == kFactoryDefaults;
      const PresetNode* node = engine_ ? engine_->FindQuickSet(name.c_str()) : nullptr;
      // The engine keeps Factory Defaults under its name in the UI language.
      if (!node && engine_ && name == kFactoryDefaults) node = engine_->FindFactoryDefaultsPreset();
      // An entry also needs a quick set in the engine that is not shadowed, and a bitmap_id
      // attribute. Without an engine node is null, so no predefined entry is listed.
      listed = listed && node && !(node->flags & PRESET_SHADOWED) && hasBitmap;
      // Only listed entries count: every index from here on (pool entries,
      // the limit of saved shortcuts) starts after them.
      if (!listed) continue;
      const int32_t bitmapId = int32_t(std::strtol(platform::ToUtf8(bitmap).c_str(), nullptr, 10));
      // This name later stands in for the customized-settings entry and is the fallback base in
      // SaveAs.
      if (predefinedCount_ == 0) firstPredefinedName_ = name;
      ++predefinedCount_;
      bitmapIds_.push_back(bitmapId);
      const u16string shown = Shown(name);
      InsertEntry(-1, shown, LoadShortcutBitmap(uint32_t(bitmapId)));
      // Both names are compared in their shown form. The count has already grown here, so the
      // third listed entry gives 3 - 1 = 2.
      if (!keepSelection && !sheetName.empty() && shown == Shown(sheetName)) selection = predefinedCount_ - 1;
    }
    SendMessageW(list_, LB_SETCURSEL, WPARAM(selection), 0);
  }
  AppendPoolShortcuts();
}

void CJXDocUISUITab::AppendPoolShortcuts() {
  const std::vector<StoredPoolValue> admin = EnumPrinterPool(printer_, kAdminShortcutPoolKey);
  const std::vector<StoredPoolValue> user = EnumPrinterPool(printer_, kCustomShortcutPoolKey);
  for (const std::vector<StoredPoolValue>* pool : {&admin, &user})
    for (const StoredPoolValue& value : *pool) AddPoolShortcut(value.name.substr(0, 255).c_str());
  // Counts stored values, not listed entries: 8 predefined, 2 administrator and 3 user values give
  // 13 even if AddPoolShortcut left one out.
  poolTotal_ = predefinedCount_ + int(admin.size() + user.size());
  // Runs last because it replaces poolTotal_ with a total that includes the per-user values.
  if (restrictedUser_) AppendPerUserPoolShortcuts();
}

// Adds the per-user values on top of the printer's and stores the sum in poolTotal_ as well as
// returning it. Values without data are counted but not listed.
int CJXDocUISUITab::AppendPerUserPoolShortcuts() {
  int total = predefinedCount_ + CountShortcutPool(printer_, kAdminShortcutPoolKey) +
              CountShortcutPool(printer_, kCustomShortcutPoolKey);
  for (const char16_t* key : {kAdminShortcutPoolKey, kCustomShortcutPoolKey}) {
    const std::vector<StoredPoolValue> values = EnumUserPool(printer_, key);
    for (const StoredPoolValue& value : values)
      if (!value.data.empty()) AddPoolShortcut(value.name.substr(0, 260).c_str());
    total += int(values.size());
  }
  poolTotal_ = total;
  return total;
}

// Lists a pool name only if the engine has an unshadowed quick set for it and its stored record
// names a base. Otherwise it returns without touching the list.
void CJXDocUISUITab::AddPoolShortcut(const char16_t* name) {
  if (!name || !name[0] || !engine_) return;
  const PresetNode* node = engine_->FindQuickSet(name);
  if (!node || (node->flags & PRESET_SHADOWED)) return;
  ShortcutRecord record{};
  const u16string own(name);
  own.copy(record.name, std::min<size_t>(own.size(), 255));
  ReadShortcut(printer_, restrictedUser_ != 0, &record);
  const u16string base(record.baseName);
  // The base name was copied first, and past this point only bitmapId is read from the record.
  FreeShortcutFeatures(&record);
  if (base.empty()) return;
  // The list holds shown names, so the base is translated before the search. LB_FINDSTRINGEXACT
  // ignores case, and starting at -1 searches the whole list.
  const int b = int(SendMessageW(list_, LB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(Shown(base).c_str())));
  const int present = int(SendMessageW(list_, LB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(name)));
  if (b < 0) {
    // With its base not listed, a shortcut appears only if it is its own base; one whose base was
    // filtered out stays hidden with it.
    if (Same(base, own) && present < 0) InsertEntry(-1, Shown(own), LoadShortcutBitmap(record.bitmapId));
    return;
  }
  // A name the list already shows (a per-user copy of a printer-level
  // shortcut, or a shortcut that is its own base) is listed once.
  if (present >= 0) return;
  // Each entry goes directly below its base, so later ones stand above earlier ones: with the base
  // at 2, A goes to 3, then B takes 3 and A moves to 4.
  InsertEntry(b + 1, own, LoadShortcutBitmap(record.bitmapId));
}

bool CJXDocUISUITab::IsAdminPoolShortcut(const char16_t* name) const { return IsAdminShortcut(printer_, name); }

void CJXDocUISUITab::DrawShortcutListItem(const DRAWITEMSTRUCT* item, HWND list) {
  // Windows sends an itemID of -1 for a list box without entries.
  if (!item || item->itemID == UINT(-1) || !list) return;
  HDC dc = item->hDC;
  const RECT r = item->rcItem;
  const bool selected = (item->itemState & ODS_SELECTED) != 0;
  const bool focused = (item->itemState & ODS_FOCUS) != 0;
  COLORREF ink = GetSysColor(COLOR_WINDOWTEXT);
  COLORREF paper = GetSysColor(COLOR_WINDOW);
  if (selected && focused) {
    ink = GetSysColor(COLOR_HIGHLIGHTTEXT);
    paper = GetSysColor(COLOR_HIGHLIGHT);
  } else if (selected) {
    // A selected entry without the focus keeps the normal text colour and only changes its
    // background.
    paper = GetSysColor(COLOR_INACTIVEBORDER);
  }
  HBRUSH brush = CreateSolidBrush(paper);
  FillRect(dc, &r, brush);
  // The old colours are kept and put back after the text, because the device context belongs to
  // the caller.
  const COLORREF oldInk = SetTextColor(dc, ink);
  const COLORREF oldPaper = SetBkColor(dc, paper);

  const u16string text = ListText(int(item->itemID));
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
  // The low word is the average character width in dialog base units; at 8 this gives 2 * (8 / 4)
  // + 51 = 55, which leaves the left part to the bitmap.
  const int x = 2 * (LOWORD(GetDialogBaseUnits()) / 4) + 51;
  const int y = (r.top + r.bottom - size.cy) / 2;
  // For a row 300 wide and a scroll bar of 17 this leaves 300 - 34 - 56 = 210 for the text.
  const int available = r.right - 2 * GetSystemMetrics(SM_CXVSCROLL) - r.left - 56;
  const ListItemLines lines = SplitListItemText(text, size.cx, available);
  if (lines.split) {
    // The two lines sit 7 pixels above and below the position of a single centred line.
    ExtTextOutW(dc, x, y - 7, ETO_CLIPPED, &r, lines.first.c_str(), UINT(lines.first.size()), nullptr);
    ExtTextOutW(dc, x, y + 7, ETO_CLIPPED, &r, lines.second.c_str(), UINT(lines.second.size()), nullptr);
  } else {
    ExtTextOutW(dc, x, y, ETO_CLIPPED, &r, text.c_str(), UINT(text.size()), nullptr);
  }
  SetTextColor(dc, oldInk);
  SetBkColor(dc, oldPaper);
  // Entries from kBitmapEntries on get no picture. Below that, an entry whose bitmap is missing or
  // null borrows the first one.
  if (item->itemID < UINT(sui::kBitmapEntries) && !listBitmaps_.empty()) {
    HBITMAP bitmap = item->itemID < listBitmaps_.size() ? listBitmaps_[item->itemID] : nullptr;
    if (!bitmap) bitmap = listBitmaps_.front();
    if (bitmap) DrawTransparentBitmap(dc, bitmap, r.left + 2, r.top + 2);
  }
  // Drawn last, so that the fill does not cover it.
  if (focused) DrawFocusRect(dc, &r);
  DeleteObject(brush);
}
