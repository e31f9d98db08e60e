// Paper sizes and information lines, the duplex table, the capability tables
// in printer data and the Output-tab tests.
#include "ui/core/base/paper_helpers.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/text.h"
#include "settings/coreui/capability_tables.h"
#include "win32/unidrv_ui.h"
#include "win32/user.h"
#include "ui/core/base/jx_utility.h"
#include "win32/spooler.h"
#include "win32/strings.h"
#include "win32/system.h"

using std::u16string;

namespace {

// The length of a text in a fixed field that may lack its terminator.
size_t BoundedLength(const char16_t* field, size_t chars) {
  size_t n = 0;
  while (n < chars && field[n]) ++n;
  return n;
}

bool EqualsNoCase(const u16string& a, const char16_t* b) { return platform::EqualsNoCase(a, u16string(b)); }

// The selected option of a feature; false when it cannot be read.
bool Option(IJXCoreUIHelper* helper, const char16_t* feature, u16string* option) {
  if (!helper) return false;
  char16_t* text = nullptr;
  const int rc = helper->GetOption(feature, &text, 0, 0);
  const bool ok = rc == kCoreOk;
  if (ok && option) *option = text ? text : u"";
  delete[] text;
  return ok;
}

bool Installed(IJXCoreUIHelper* helper, const char16_t* feature, const char16_t* absent) {
  u16string option;
  return Option(helper, feature, &option) && !EqualsNoCase(option, absent);
}

// Rounds to the nearest integer, exact halves down.
int RoundHalfDown(float value) {
  const float c = std::ceil(value);
  return int(c - value >= 0.5f ? std::floor(value) : c);
}

bool WriteDword(HANDLE printer, const char16_t* name, DWORD value) {
  return SetPrinterDataW(printer, name, REG_DWORD, reinterpret_cast<LPBYTE>(&value), sizeof value) == ERROR_SUCCESS;
}

enum class TableKind { kTrays, kMediaTypes, kMediaSizes };

bool StoreTable(const char16_t* printerName, TableKind kind) {
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterW(printerName, &printer, &all)) return false;
  bool written = false;
  if (WriteDword(printer, u"CombinedMediaFilteredState", 0)) {
    const CapabilityTableLayout& layout = kind == TableKind::kTrays        ? kTrayTableLayout
                                          : kind == TableKind::kMediaTypes ? kMediaTypeTableLayout
                                                                           : kMediaSizeTableLayout;
    DWORD idCount = 0, nameCount = 0;
    WORD* wordIds = nullptr;
    DWORD* dwordIds = nullptr;
    char16_t* names = nullptr;
    int idsOk = 0, namesOk = 0;
    switch (kind) {
      case TableKind::kTrays:
        idsOk = CJXCommon::BGetPaperSourceIndices(printerName, u"LPT1:", nullptr, &idCount, &wordIds);
        namesOk = CJXCommon::BGetPaperSourceNames(printerName, u"LPT1:", nullptr, &nameCount, &names);
        break;
      case TableKind::kMediaTypes:
        idsOk = CJXCommon::BGetMediaTypeIndices(printerName, u"LPT1:", nullptr, &idCount, &dwordIds);
        namesOk = CJXCommon::BGetMediaTypeNames(printerName, u"LPT1:", nullptr, &nameCount, &names, DC_MEDIATYPENAMES);
        break;
      case TableKind::kMediaSizes:
        idsOk = CJXCommon::BGetMediaSizeIndices(printerName, nullptr, nullptr, &idCount, &wordIds);
        namesOk = CJXCommon::BGetMediaTypeNames(printerName, u"LPT1:", nullptr, &nameCount, &names, DC_PAPERNAMES);
        break;
    }
    if (!idsOk) idCount = 0;
    if (!namesOk) nameCount = 0;
    DWORD count = idCount;
    bool usable = idCount == nameCount;
    if (kind != TableKind::kTrays) {
      usable = usable && idsOk && namesOk && count > 0;
      // A final help entry of the device's list is not a medium.
      if (usable) {
        const u16string last(names + size_t(count - 1) * layout.fieldChars,
                             BoundedLength(names + size_t(count - 1) * layout.fieldChars,
                                                     layout.fieldChars));
        if (last.find(u"HelpIndex") != u16string::npos) --count;
      }
    }
    if (usable) {
      std::vector<CapabilityTableRecord> records;
      for (DWORD i = 0; i < count; ++i) {
        const char16_t* field = names + size_t(i) * layout.fieldChars;
        CapabilityTableRecord record;
        record.name.assign(field, BoundedLength(field, layout.fieldChars));
        record.id = wordIds ? wordIds[i] : dwordIds[i];
        records.push_back(std::move(record));
      }
      const std::vector<BYTE> value = EncodeCapabilityTable(layout, records);
      if (WriteDword(printer, layout.countValue, count))
        written = SetPrinterDataW(printer, layout.dataValue, REG_BINARY, const_cast<BYTE*>(value.data()),
                                  DWORD(value.size())) == ERROR_SUCCESS;
    }
    delete[] reinterpret_cast<BYTE*>(wordIds);
    delete[] reinterpret_cast<BYTE*>(dwordIds);
    delete[] reinterpret_cast<BYTE*>(names);
  }
  const bool final = WriteDword(printer, u"CombinedMediaFilteredState", 1);
  ClosePrinter(printer);
  return written && final;
}

}  // namespace

PaperLayoutFacts PaperLayoutFacts::FromBlock(const JXConstBlock& block) {
  PaperLayoutFacts facts;
  facts.orientation = block.I16(JXOffset::Orientation);
  facts.pdlType = block.U32(JXOffset::PdlType);
  if (const JXFieldInfo* f = FindJXPrivateDevModeField("FitToOtherSizeChoice")) facts.fitToPaper = block.U32(f->offset) == 1;
  if (const JXFieldInfo* f = FindJXPrivateDevModeField("TargetPaperSize")) facts.targetPaper = int16_t(block.U32(f->offset));
  if (const JXFieldInfo* f = FindJXPrivateDevModeField("ScaleChoice")) facts.scale = block.I32(f->offset);
  if (const JXFieldInfo* f = FindJXPrivateDevModeField("Rotate180")) facts.rotated = block.U32(f->offset) != 0;
  // Sizes show in the settings' units, the ones the Paper/Quality page and
  // its unit switch use, so one sheet never gives a paper in two systems.
  facts.metric = block.U32(JXOffset::A4PaperRegion) != 0;
  return facts;
}

bool LookupQueuePaperSize(int16_t paperId, int32_t* width, int32_t* height, const PrinterQueueInfo* queue) {
  if (!queue || !queue->paperNumbers || !queue->paperSizes || !width || !height) return false;
  for (DWORD i = 0; i < queue->paperCount; ++i) {
    if (int16_t(queue->paperNumbers[i]) != paperId) continue;
    *width = queue->paperSizes[i].x;
    *height = queue->paperSizes[i].y;
    return *width != 0 && *height != 0;
  }
  return false;
}

int GetDuplexMode(int code, int orientation, int flip, bool booklet) {
  if (booklet) return flip == 1 ? DMDUP_HORIZONTAL : DMDUP_VERTICAL;
  const bool rotated = code == 2 || code == 4;
  if (flip != 0 && flip != 1) return DMDUP_HORIZONTAL;
  if (orientation != DMORIENT_PORTRAIT && orientation != DMORIENT_LANDSCAPE) return DMDUP_HORIZONTAL;
  // Long edge for an upright page flipped over; each of landscape, a rotated
  // layout and flipping up turns the edge once.
  const bool turns = (orientation == DMORIENT_LANDSCAPE) ^ rotated ^ (flip == 1);
  return turns ? DMDUP_HORIZONTAL : DMDUP_VERTICAL;
}

u16string CJXUtility::Text(uint32_t id, const char16_t* builtIn) {
  char16_t text[kTextChars] = {};
  if (LoadStringForUILanguage(resourceModule_, id, text, kTextChars) > 0) return text;
  return builtIn;
}

bool CJXUtility::PaperSize(int16_t paperId, const PrinterQueueInfo* queue, int32_t* width, int32_t* height) {
  if (queue && LookupQueuePaperSize(paperId, width, height, queue)) return true;
  HANDLE printer = pageParam_ ? pageParam_->hPrinter : nullptr;
  const DEVMODEW* dm = pageParam_ ? pageParam_->pPublicDM : nullptr;
  if (!printer || !dm) return false;
  char16_t form[CCHFORMNAME + 1] = {};
  std::memcpy(form, dm->dmFormName, sizeof dm->dmFormName);
  return GetFormDimensions(printer, form, width, height) == 1 && *width > 0 && *height > 0;
}

int CJXUtility::GetPageDiagonalAngle(const PrinterQueueInfo* queue, const PaperLayoutFacts& facts) {
  const DEVMODEW* dm = pageParam_ ? pageParam_->pPublicDM : nullptr;
  const int16_t id = facts.fitToPaper ? facts.targetPaper : (dm ? dm->dmPaperSize : 0);
  int32_t w = 0, h = 0;
  if (!PaperSize(id, queue, &w, &h)) return 52;
  const double radians = facts.orientation == 1 ? std::atan2(double(h), double(w)) : std::atan2(double(w), double(h));
  return int(double(float(radians)) * 180.0 / 3.14159265358979323846);
}

u16string CJXUtility::Side(int32_t side, int32_t scale, bool metric) {
  if (metric) return platform::FromUtf8(std::to_string(RoundHalfDown(float(side) / 10.0f * float(scale) / 100.0f)));
  char16_t* text = nullptr;
  u16string out;
  if (FormatLocaleDecimal(float(side) / 254.0f * float(scale) / 100.0f, &text)) out = text;
  delete[] text;
  return out;
}

void CJXUtility::UpdatePrintedOnText(const PaperLayoutFacts& facts, const PrinterQueueInfo* queue, HWND window,
                                     int withMargin) {
  const DEVMODEW* dm = pageParam_ ? pageParam_->pPublicDM : nullptr;
  const int16_t id = facts.fitToPaper ? facts.targetPaper : (dm ? dm->dmPaperSize : 0);
  int32_t w = 0, h = 0;
  if (!PaperSize(id, queue, &w, &h)) return;
  const u16string unit = facts.metric ? Text(3334, u"mm") : Text(3333, u"inches");
  const bool landscape = facts.orientation == 2;
  const bool heightFirst = landscape != facts.rotated;
  u16string first = Side(heightFirst ? h : w, facts.scale, facts.metric);
  u16string second = Side(heightFirst ? w : h, facts.scale, facts.metric);
  u16string line = Text(4977, u"Printed on:") + u" " + first + u" \u00D7 " + second + u" " + unit;
  if (withMargin == 1) line += u"+" + Text(6042, u"Margin");
  if (line.size() > 254) line.resize(254);
  SetWindowTextW(window, line.c_str());
}

void CJXUtility::UpdateDocumentSizeText(const PaperLayoutFacts& facts, const PrinterQueueInfo* queue, HWND window) {
  const DEVMODEW* dm = pageParam_ ? pageParam_->pPublicDM : nullptr;
  int32_t w = 0, h = 0;
  if (!dm || !PaperSize(dm->dmPaperSize, queue, &w, &h)) return;
  const u16string unit = facts.metric ? Text(3334, u"mm") : Text(3333, u"inches");
  const bool condition = facts.orientation == 2 && (facts.pdlType == 4 || facts.pdlType == 5);
  const bool heightFirst = condition != facts.rotated;
  u16string first = Side(heightFirst ? h : w, 100, facts.metric);
  u16string second = Side(heightFirst ? w : h, 100, facts.metric);
  u16string line = Text(5936, u"Document Size") + u" " + first + u" \u00D7 " + second + u" " + unit;
  if (line.size() > 254) line.resize(254);
  SetWindowTextW(window, line.c_str());
}

void CJXUtility::GetDuplexFlipText(bool flipUp, char16_t out[kTextChars]) {
  u16string text = flipUp ? Text(6215, u"Yes, Flip, Up") : Text(6214, u"Yes, Flip, Over");
  if (text.size() > 254) text.resize(254);
  text.copy(out, text.size());
  out[text.size()] = 0;
}

bool CJXUtility::StoreTrayTable(const char16_t* printerName) { return StoreTable(printerName, TableKind::kTrays); }
bool CJXUtility::StoreMediaTypeTable(const char16_t* printerName) {
  return StoreTable(printerName, TableKind::kMediaTypes);
}
bool CJXUtility::StoreMediaSizeTable(const char16_t* printerName) {
  return StoreTable(printerName, TableKind::kMediaSizes);
}

bool CJXUtility::IsOutputTabNeeded(IJXCoreUIHelper* helper, int productClass) {
  if (productClass == kProductDedev || productClass == kProductZozuv)
    return HasFamilyAccessoryOutputBins(helper, productClass);
  if (productClass == kProductVerod) return HasPrintContractOutputUnits(helper);
  return HasStandardOutputAccessories(helper, productClass);
}

bool CJXUtility::HasFamilyAccessoryOutputBins(IJXCoreUIHelper* helper, int productClass) {
  if (!helper) return false;
  if (productClass == kProductZozuv) return Installed(helper, u"CNAccessoryOutputBins", u"NONE");
  if (productClass == kProductDedev) return Installed(helper, u"SHAccessoryOutputBins", u"NONE");
  return false;
}

bool CJXUtility::HasPrintContractOutputUnits(IJXCoreUIHelper* helper) {
  if (!helper) return false;
  if (Installed(helper, u"VKSOptionalOutputBin", u"NONE")) return true;
  for (const char16_t* unit : {u"StaplingUnit_PC", u"JXPunchUnitType", u"BookletMakerUnit_PC", u"PCCFoldUnit",
                               u"PCVFoldUnit"})
    if (Installed(helper, unit, u"NotInstalled")) return true;
  return false;
}

bool CJXUtility::HasStandardOutputAccessories(IJXCoreUIHelper* helper, int productClass) {
  if (!helper) return false;
  HANDLE printer = helper->GetPrinterHandle();
  const int32_t level = GetPrintContractLevel(printer);
  const bool accessories = HasAccessoriesWithoutPrintContract(helper, productClass);
  const bool contract = level == 2;
  const bool punching = helper->HasFeature(u"Punching", 0, 0) != 0;
  const bool folding = helper->HasFeature((accessories || contract) ? u"PCFolding" : u"Folding", 0, 0) != 0;
  bool stapling = false;
  if (helper->GetPrivateDevMode())
    stapling = helper->HasFeature(helper->GetPDLType() == kPdlPostScript ? u"StapleLocation" : u"Stapling", 0, 0) != 0;
  int32_t usableBins = 0;
  const bool bins = helper->GetAvailableOptionCount(u"OutputBin", &usableBins, 0) == kCoreOk;
  u16string accessory;
  const bool accessoryRead =
      Option(helper, (contract || accessories) ? u"PCOptionalOutputBin" : u"AccessoryOutputBins", &accessory);
  const bool imageShift = Option(helper, u"JXImageShiftVexlin", nullptr);
  const bool stacker = accessoryRead && (EqualsNoCase(accessory, u"MBM3Stacker") ||
                                         EqualsNoCase(accessory, u"MBM3FunctionSeparator"));
  if ((!accessoryRead || stacker) && !imageShift && !bins) return false;
  const bool none = !accessoryRead || EqualsNoCase(accessory, u"NONE");
  if (!none) {
    if (punching || folding || stapling || imageShift || bins) return true;
  } else if (bins && usableBins > 1) {
    return true;
  }
  return productClass == kProductStandard && ((contract && HasPrintContractAccessories(helper)) || accessories);
}

bool CJXUtility::HasAccountingTabKeyword(IJXCoreUIHelper* helper) {
  return Option(helper, u"JXAccountingTabDisplay", nullptr);
}

bool CJXUtility::GetPaperSizeDimensions(int16_t paperId, int32_t* width, int32_t* height,
                                        const PrinterQueueInfo* queue, IJXCoreUIHelper* helper) {
  if (!width || !height) return false;
  *width = *height = 0;
  if (!helper) return false;
  const DEVMODEW* dm = helper->GetDevMode();
  if (dm && dm->dmPaperSize == paperId) {
    _OPTITEM* item = nullptr;
    if (helper->GetFeatureItem(FeatureIdArg(kFeatureIdFormName), &item, 0, 0) == kCoreOk && item &&
        item->pOptType && item->Sel >= 0 && item->Sel < item->pOptType->Count && item->pOptType->pOptParam &&
        item->pOptType->pOptParam[item->Sel].pData &&
        GetFormDimensions(helper->GetPrinterHandle(), item->pOptType->pOptParam[item->Sel].pData, width, height) == 1)
      return true;
  }
  if (!queue) return false;
  if (LookupQueuePaperSize(paperId, width, height, queue)) return true;
  if (!dm) return false;
  const size_t n = BoundedLength(dm->dmFormName, CCHFORMNAME);
  if (n > 31) return false;
  const u16string form(dm->dmFormName, n);
  int32_t size[2] = {};
  if (!IsCustomPaperSizeSelected(helper, form.c_str(), size)) return false;
  *width = size[0];
  *height = size[1];
  return *width != 0 && *height != 0;
}

namespace {
// Both information lines are static texts of one window class, so one slot
// keeps their replaced procedure.
WNDPROC g_infoTextProc = nullptr;

void SubclassInfoText(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  if (!control) return;
  const LONG_PTR previous =
      SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CJXUtility::InfoTextWindowProc));
  if (previous && reinterpret_cast<WNDPROC>(previous) != &CJXUtility::InfoTextWindowProc)
    g_infoTextProc = reinterpret_cast<WNDPROC>(previous);
}
}  // namespace

void CJXUtility::SubclassPrintedOnText(HWND dialog) { SubclassInfoText(dialog, 889); }
void CJXUtility::SubclassDocumentSizeText(HWND dialog) { SubclassInfoText(dialog, 890); }

LRESULT CALLBACK CJXUtility::InfoTextWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_MOUSEMOVE || message == WM_LBUTTONDOWN) {
    SetCursor(LoadCursorW(nullptr, IDC_HAND));
    InvalidateRect(window, nullptr, FALSE);
  }
  return g_infoTextProc ? CallWindowProcW(g_infoTextProc, window, message, wParam, lParam)
                        : DefWindowProcW(window, message, wParam, lParam);
}
