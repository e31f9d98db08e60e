// Helpers of the simplified Printing Shortcuts page: the page-dimension
// text, the tray table, this computer's colour setting and the help topics.
#include <cmath>
#include <cstdio>
#include <string_view>

#include "bidi/printer_handle_utils.h"
#include "foundation/byte_codec.h"
#include "foundation/core_ui_helper.h"
#include "platform/text.h"
#include "ui/core/base/paper_helpers.h"
#include "ui/core/jx_print_ui.h"
#include "ui/features/jx_xml_parser.h"
#include "ui/shortcuts/simplified_tab.h"
#include "win32/winsock.h"
#include "win32/registry.h"
#include "win32/spooler.h"
#include "win32/system.h"

using std::u16string;

namespace {

// Works out the page-dimension text, tray numbers, preview check box, help topics and policy-held
// settings of the shortcuts page. The free functions take their input from arguments, printer data
// or the registry and fall back to a neutral answer when a read fails. The methods read the shared
// settings block through its View and carry the result to controls or helper options.
// ShowQuickControls ends in UpdatePageDimensionText, which formats through FormatPageDimensions,
// and RestorePolicyValues adds the per-computer colour setting to the policy flags.
constexpr const char16_t* kColorKeyPrefix = u"Software\\Morvane-Tessaly\\JX Print Settings\\";

// Millimetres from tenths: the nearest whole number, halves going down.
int32_t RoundMillimetres(int32_t tenths) {
  const double value = tenths / 10.0;
  // For 2795 tenths the value is 279.5 and up is 280; the gap of 0.5 selects the floor, 279. For
  // 2159 the gap is about 0.1, so 216 stays.
  const double up = std::ceil(value);
  return int32_t(up - value >= 0.5 ? std::floor(value) : up);
}

// 254 tenths of a millimetre make one inch, so 2794 gives 11 inches. The result is empty when the
// locale formatting fails.
u16string Inches(int32_t tenths) {
  char16_t* text = nullptr;
  u16string out;
  if (CJXUtility::FormatLocaleDecimal(float(tenths / 254.0), &text) && text) out = text;
  delete[] text;
  return out;
}

}  // namespace

// Takes both sides in tenths of a millimetre. With 2100 by 2970, metric and widthFirst false, the
// formatted texts are swapped and the result starts with 297, then 210.
std::u16string FormatPageDimensions(int32_t width, int32_t length, bool metric, bool widthFirst,
                                    const std::u16string& unit) {
  u16string a, b;
  if (metric) {
    a = platform::FromUtf8(std::to_string(RoundMillimetres(width)));
    b = platform::FromUtf8(std::to_string(RoundMillimetres(length)));
  } else {
    a = Inches(width);
    b = Inches(length);
  }
  if (!widthFirst) std::swap(a, b);
  return a + u" \u00D7 " + b + u" " + unit;
}

// Returns the number stored in the record at the zero-based index, or current on any failure, so a
// caller can't tell a failed read from a tray that already has that number.
int32_t GetTrayNumber(HANDLE printer, int32_t index, int32_t current) {
  if (!printer || index < 0) return current;
  DWORD type = 0, needed = 0, count = 0;
  if (GetPrinterDataW(printer, const_cast<LPWSTR>(u"JXTrayCount"), &type, reinterpret_cast<BYTE*>(&count), 4,
                      &needed) != ERROR_SUCCESS ||
      DWORD(index) >= count)
    return current;
  // The table is read at the size it is stored with: the count is only a
  // bound on the index, never the size of a buffer.
  DWORD size = 0;
  // A call with no buffer reports the stored size through ERROR_MORE_DATA; a missing value gives a
  // different error and ends the lookup here.
  if (GetPrinterDataW(printer, const_cast<LPWSTR>(u"JXTRAYINFOREGDATA"), &type, nullptr, 0, &size) !=
          ERROR_MORE_DATA ||
      size == 0)
    return current;
  std::vector<BYTE> table(size);
  needed = 0;
  if (GetPrinterDataW(printer, const_cast<LPWSTR>(u"JXTRAYINFOREGDATA"), &type, table.data(), DWORD(table.size()),
                      &needed) != ERROR_SUCCESS)
    return current;
  // The records are read within the bytes the value holds.
  const BYTE* cursor = table.data();
  // The value may have changed between the two calls, so the end follows the bytes of the second
  // read and is capped at the buffer.
  const BYTE* end = table.data() + std::min<size_t>(needed, table.size());
  // Each record is a name followed by a number, and its start is known only once the records
  // before it have been read. Index 2 therefore reads three records, the cursor moving on with
  // each.
  for (int32_t i = 0; i <= index; ++i) {
    WCHAR name[256] = {};
    DWORD number = 0;
    if (!ReadWideStringFromBufferBounded(&cursor, end, name) || !ReadDwordFromBufferBounded(&cursor, end, &number))
      return current;
    if (i == index) return int32_t(number);
  }
  return current;
}

// Returns true only when the Color value under the key for this computer's address was read and is
// 0. Any failure along the way returns false, so colour stays allowed.
bool IsColorDisabledForThisComputer() {
  WSADATA data{};
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return false;
  char name[16] = {};
  DWORD size = sizeof name;
  u16string address;
  if (GetComputerNameA(name, &size)) {
    const hostent* host = gethostbyname(name);
    // The host entry belongs to Winsock, so its first IPv4 address is turned into text of our own
    // before WSACleanup.
    if (host && host->h_addrtype == AF_INET && host->h_length == 4 && host->h_addr_list && host->h_addr_list[0]) {
      const auto* a = reinterpret_cast<const unsigned char*>(host->h_addr_list[0]);
      // Four numbers of up to three digits and three dots take 15 characters, which with the
      // terminator just fill the array.
      char text[16] = {};
      std::snprintf(text, sizeof text, "%u.%u.%u.%u", a[0], a[1], a[2], a[3]);
      address = platform::FromUtf8(text);
    }
  }
  // Balances the successful WSAStartup on both paths, which is why it comes before the test for an
  // empty address.
  WSACleanup();
  // Without an address there is no key to read: colour stays allowed.
  if (address.empty()) return false;
  HKEY key = nullptr;
  const u16string path = u16string(kColorKeyPrefix) + address;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
  DWORD value = 1, type = 0, bytes = sizeof value;
  // The size must come back as exactly four bytes; a shorter value would have overwritten only
  // part of the preset 1.
  const bool read = RegQueryValueExW(key, u"Color", nullptr, &type, reinterpret_cast<BYTE*>(&value), &bytes) ==
                        ERROR_SUCCESS &&
                    bytes == sizeof value;
  RegCloseKey(key);
  return read && value == 0;
}

void CJXDocUISUITab::UpdatePageDimensionText() {
  HWND text = dialog_ ? GetDlgItem(dialog_, sui::kPageDimensions) : nullptr;
  JXPrivateDevMode* settings = Settings();
  if (!text || !settings || !Helper()) return;
  // Beside the paper-size row, when the shortcut has one.
  for (int32_t i = 0; currentShortcut_.features && i < currentShortcut_.featureCount; ++i) {
    const DocFeatureRecord* row = currentShortcut_.features[i];
    if (!row) continue;
    const u16string name(row->name);
    if (!platform::EqualsNoCase(name, u"PaperSize") && !platform::EqualsNoCase(name, u"PageSize")) continue;
    RECT r{};
    // Holder ids run parallel to the rows, so row i must sit in the control kFirstHolder + i.
    HWND holder = GetDlgItem(dialog_, sui::kFirstHolder + i);
    if (holder && GetWindowRect(holder, &r)) {
      // GetWindowRect gives screen coordinates, but a child window is placed in its parent's
      // client coordinates. Mapping two points converts both corners of the rectangle.
      MapWindowPoints(nullptr, dialog_, reinterpret_cast<POINT*>(&r), 2);
      // The text ends at the holder's right edge: with a right edge of 500 it starts at 380 and is
      // 120 wide.
      SetWindowPos(text, nullptr, r.right - 120, r.top, 120, 13, SWP_NOZORDER);
      InvalidateRect(text, nullptr, TRUE);
    }
    break;
  }
  int32_t width = 0, length = 0;
  const int16_t paper = int16_t(settings->View().U16(JXOffset::PaperSize));
  const PrinterQueueInfo* queue = context_ ? context_->queueInfo : nullptr;
  // When the size can't be found the previous text stays, although the control may already have
  // moved.
  if (!GetPaperSizeDimensions(paper, &width, &length, queue, Helper())) return;
  // The settings' unit flag, which every page of the sheet shows sizes in.
  const bool metric = settings->View().U32(JXOffset::A4PaperRegion) != 0;
  const u16string unit = metric ? Text(3334, u"mm") : Text(3333, u"inches");
  const bool landscape = settings->View().U16(JXOffset::Orientation) == 2;
  // In landscape the length is written first, so widthFirst is the opposite of the landscape flag.
  SetWindowTextW(text, FormatPageDimensions(width, length, metric, !landscape, unit).c_str());
}

void CJXDocUISUITab::UpdatePreviewCheckBox() {
  HWND box = dialog_ ? GetDlgItem(dialog_, sui::kShowPreview) : nullptr;
  IJXCoreUIHelper* helper = Helper();
  JXPrivateDevMode* settings = Settings();
  auto hide = [&] {
    EnableWindow(box, FALSE);
    ShowWindow(box, SW_HIDE);
  };
  char16_t* option = nullptr;
  // A model without this option gets the box hidden and disabled, and the option is not written.
  // This differs from the end of the method, which also sets the option to index 0.
  if (!box || !helper || !settings || helper->GetOption(u"JXPrintPreview", &option, -1, 0) != kCoreOk || !option) {
    delete[] option;
    hide();
    return;
  }
  const bool checked = std::u16string_view(option) == u"TRUE" || std::u16string_view(option) == u"1";
  delete[] option;
  // The preview needs the device's services, unless the model lists none.
  char16_t** services = nullptr;
  int32_t count = 0;
  // A failed or empty listing counts as a pass. Otherwise the printer must have an EWS address, or
  // the job path must be 3 in the test below.
  bool servicesPass = helper->EnumOptions(u"PSServicesOption", &services, &count, -1, 0) != kCoreOk || count <= 0;
  FreePointerArray(reinterpret_cast<void**>(services), count);
  if (!servicesPass) servicesPass = HasEWSAddress(printer_);
  const bool pcl3 = settings->View().U32(JXOffset::PdlType) == 4;
  // The local-printer test applies to both ways of passing, and a PdlType of 4 rules the preview
  // out whatever the services say.
  if (!pcl3 && (servicesPass || settings->View().U32(JXOffset::JobPath) == 3) && IsLocalPrinter(printer_)) {
    ShowWindow(box, SW_SHOW);
    EnableWindow(box, TRUE);
    SendMessageW(box, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    return;
  }
  helper->SetOptionByIndex(u"JXPrintPreview", 0, -1, 0);
  hide();
}

void CJXDocUISUITab::BuildHelpTopicTable() {
  JXPrivateDevMode* settings = Settings();
  const bool landscape = settings && settings->View().U16(JXOffset::Orientation) == 2;
  // The preview control's id depends on the orientation, so the table has to be built again after
  // the orientation changes for the preview's topic to be found.
  const int preview = landscape ? sui::kPreviewLandscape : sui::kPreviewPortrait;
  helpTopics_ = {
      {810, u""},
      {632, u""},
      {sui::kList, u"1_1_2_1_475.html"},
      {sui::kPrintingHelp, u"1_1_2_1_498.html"},
      {sui::kHelp, u"1_1_2_1_168.html"},
      {preview, u"1_1_2_1_161.html"},
      {sui::kCustom1, u""},
      {sui::kCustom2, u""},
      {sui::kCustom3, u""},
      {sui::kPrintedOn, u""},
      {sui::kSave, u"1_1_2_1_478.html"},
      {sui::kDelete, u"1_1_2_1_479.html"},
      {sui::kTitle1, u""},
      {sui::kTitle2, u""},
      {954, u"1_1_2_1_477.html"},
      {sui::kShowPreview, u"1_1_2_1_231.html"},
      {0, u""},
      {sui::kDocumentSize, u""},
      {sui::kReset, u"1_1_2_1_487.html"},
      {0, u""},
      {sui::kBanner, u""},
      {sui::kBanner, u""},
  };
}

namespace {

// Settings fields a managed policy holds.
constexpr size_t kColorMode = JXOffset::ColorMode;  // 16-bit: 1 monochrome
constexpr size_t kGrayscaleFlag = JXOffset::PrintInGrayscale;

}  // namespace

// Puts back, from the saved settings, the fields that an active policy holds after something else
// has written to them. Without a helper the settings fields are still restored, but the matching
// options are not.
void CJXDocUISUITab::RestorePolicyValues(const JXPrivateDevMode& saved, const u16string& qualityText) {
  JXPrivateDevMode* settings = Settings();
  if (!engine_ || !settings) return;
  const ManagedPolicyState& policy = engine_->managedPolicies();
  JXBlock s = settings->View();
  const JXConstBlock old = saved.View();
  IJXCoreUIHelper* helper = Helper();
  const bool postScript = s.U32(JXOffset::PdlType) == PDL_PS;
  auto copy32 = [&](size_t offset) { s.SetU32(offset, old.U32(offset)); };
  if (policy.duplexApplied) s.SetU16(JXOffset::Duplex, old.U16(JXOffset::Duplex));
  if (policy.grayscaleApplied || policy.colorProhibited || IsColorDisabledForThisComputer()) {
    copy32(kGrayscaleFlag);
    // Monochrome is forced here, not copied from the saved settings, because the saved colour mode
    // may still be colour.
    s.SetU16(kColorMode, 1);
  }
  if (policy.economodeApplied) {
    copy32(JXOffset::EconoMode);
    if (helper)
      helper->SetOptionByIndex(postScript ? u"JCLEconomode" : u"Economode", old.U32(JXOffset::EconoMode) == 3 ? 1 : 0,
                               -1, 1);
  }
  // Kept apart from the colour block above: a colour prohibition alone forces monochrome but
  // leaves GrayscaleMode and its option as they are.
  if (policy.grayscaleApplied) {
    copy32(JXOffset::GrayscaleMode);
    if (helper)
      helper->SetOptionByIndex(postScript ? u"JCLJXPrintInGrayScale" : u"JXPrintInGrayScale",
                               old.U32(JXOffset::GrayscaleMode) == 3 ? 1 : 0, -1, 1);
  }
  // The retention mode, the PIN requirement and the PIN are restored together, so a restored mode
  // isn't left with a PIN from the shortcut.
  if (policy.privatePrintApplied)
    for (size_t offset : {size_t(JXOffset::JobRetentionMode), JXOffset::PinRequired, JXOffset::Pin}) copy32(offset);
  // qacLocked counts only together with qacLocked103; either of the other two flags is enough
  // alone.
  const bool quality = policy.qacApplied || engine_->paperQuality.printQualityPolicyForced ||
                       (policy.qacLocked && policy.qacLocked103);
  if (quality && helper && !qualityText.empty()) {
    OPTITEM* item = nullptr;
    if (GetCoreFeatureItem(helper, u"PrintQualityGroup", &item) == kCoreOk && item)
      SelectOptItemParamByName(helper, item, qualityText.c_str(), 1);
  }
}

void CJXDocUISUITab::SyncOtherTabs() {
  if (SimplifiedRowTabHooks().refreshPaperQuality) SimplifiedRowTabHooks().refreshPaperQuality(context_);
  // The helper XML's media rules follow the media the shortcut left.
  if (parser_) parser_->RunMediaTypeMacros(Helper());
}

void CJXDocUISUITab::ShowQuickControls() {
  for (int id : {sui::kScalingLabel, sui::kScalingEdit, sui::kScalingSpin})
    ShowWindow(GetDlgItem(dialog_, id), scalingShown_ ? SW_SHOW : SW_HIDE);
  for (int id : {sui::kCopiesLabel, sui::kCopiesEdit, sui::kCopiesSpin})
    ShowWindow(GetDlgItem(dialog_, id), copiesShown_ ? SW_SHOW : SW_HIDE);
  ShowWindow(GetDlgItem(dialog_, sui::kPrintingHelp), productHelpAvailable_ ? SW_SHOW : SW_HIDE);
  UpdatePageDimensionText();
}
