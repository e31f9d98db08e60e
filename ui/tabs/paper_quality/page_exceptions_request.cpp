// The page-exceptions and tab-sheets dialogs of the page-exceptions module
// that the description file names: the request records they read and the
// tables of the working settings they change.
#include <cstring>
#include <string>

#include "foundation/core_ui_helper.h"
#include "foundation/driver_files.h"
#include "platform/handles.h"
#include "ui/core/jx_print_ui.h"
#include "ui/tabs/paper_media_tab.h"
#include "win32/modules.h"
#include "win32/user.h"

using std::u16string;

namespace {


template <size_t N>
void PutU32(std::array<BYTE, N>& bytes, size_t at, uint32_t value) {
  for (int k = 0; k < 4; ++k) bytes[at + size_t(k)] = BYTE(value >> (8 * k));
}

// A text field of 260 UTF-16 code units, terminated and zero filled.
template <size_t N>
void PutText(std::array<BYTE, N>& bytes, size_t at, const u16string& text) {
  for (size_t i = 0; i < 259 && i < text.size() && text[i]; ++i) {
    bytes[at + 2 * i] = BYTE(text[i]);
    bytes[at + 2 * i + 1] = BYTE(text[i] >> 8);
  }
}

// The description file may name only a module of the driver directory.
bool IsBareModuleName(const u16string& name) {
  if (name.empty() || name == u"." || name == u"..") return false;
  return name.find_first_of(u"\\/:") == u16string::npos && name.find(u"..") == u16string::npos;
}

u16string Option(IJXCoreUIHelper* core, const char16_t* feature) {
  char16_t* text = nullptr;
  u16string out;
  if (GetCoreFeatureOption(core, feature, &text) == kCoreOk && text) out = text;
  delete[] text;
  return out;
}

u16string DriverFileOrName(HANDLE printer, const char16_t* name) {
  char16_t* path = nullptr;
  u16string out = GetDriverFilePath(printer, &path, name) && path ? u16string(path) : u16string(name);
  delete[] path;
  return out;
}

// Pointer handles that live for one request.
struct RequestHandles {
  std::vector<HANDLE> handles;
  uint32_t Name(void* pointer) {
    if (!pointer) return 0;
    HANDLE h = platform::RegisterPointer(pointer);
    handles.push_back(h);
    return platform::HandleId(h);
  }
  ~RequestHandles() {
    for (HANDLE h : handles) CloseHandle(h);
  }
};

}  // namespace

std::array<BYTE, kPageExceptionsRequestSize> EncodePageExceptionsRequest(const PageExceptionsRequestFields& f) {
  std::array<BYTE, kPageExceptionsRequestSize> b{};
  PutU32(b, 0, f.settingsContext);
  PutU32(b, 4, f.coreHelper);
  PutU32(b, 8, f.kind);
  PutU32(b, 12, f.window);
  PutU32(b, 16, f.otherPagesMediaType);
  PutU32(b, 20, f.otherPagesSource);
  PutU32(b, 24, f.twoSided);
  PutU32(b, 28, f.manualDuplex);
  PutU32(b, 32, f.pagesPerSheet);
  PutU32(b, 36, f.booklet);
  PutText(b, 40, f.helpPath);
  PutText(b, 560, f.siblingPath);
  PutText(b, 1080, f.portName);
  PutU32(b, 1600, f.table);
  PutU32(b, 1604, f.tableCount);
  PutU32(b, 1608, f.lowEnd);
  PutU32(b, 1612, f.insertionUnit);
  PutU32(b, 1616, f.productClass);
  return b;
}

std::array<BYTE, kTabSheetsRequestSize> EncodeTabSheetsRequest(const TabSheetsRequestFields& f) {
  std::array<BYTE, kTabSheetsRequestSize> b{};
  PutU32(b, 0, f.settingsContext);
  PutU32(b, 4, f.coreHelper);
  PutU32(b, 8, f.window);
  PutText(b, 12, f.helpPath);
  PutText(b, 532, f.siblingPath);
  PutU32(b, 1572, f.kind);
  PutU32(b, 1576, f.table);
  PutU32(b, 1580, f.tableCount);
  return b;
}

void CJXPaperMediaTab::RunPageExceptionsRequest(HWND page, PageContext* context) {
  CJXTreeView* tree = context->treeView;
  IJXCoreUIHelper* core = Core();
  HANDLE printer = core ? core->GetPrinterHandle() : nullptr;
  u16string file = Option(core, u"JXPageExceptionsFile");
  if (file.size() > 260) file.resize(260);
  if (!printer || !IsBareModuleName(file)) return;
  char16_t* path = nullptr;
  const bool found = GetDriverFilePath(printer, &path, (file + u".dll").c_str()) && path;
  HMODULE module = found ? LoadLibraryW(path) : nullptr;
  delete[] path;
  if (!module) return;

  HWND list = control(paper_ids::kExceptionsList);
  LRESULT row = SendMessageW(list, LB_GETCURSEL, 0, 0);
  if (row == LB_ERR) row = 0;
  selectedExceptionKind = GetPageExceptionKind(int(row), context);
  u16string rowText;
  const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, WPARAM(row), 0);
  if (length != LB_ERR && length >= 0) {
    rowText.assign(size_t(length) + 1, u'\0');
    SendMessageW(list, LB_GETTEXT, WPARAM(row), reinterpret_cast<LPARAM>(rowText.data()));
    rowText.resize(size_t(length));
  }
  char16_t tabSheets[256] = {};
  LoadStringForUILanguage(resourceModule(), 7731, tabSheets, 256);

  JXBlock working = tree->workingSettings().View();
  BYTE* block = working.MutableData();
  const u16string help = working.Text(10336, 256);
  const u16string sibling = DriverFileOrName(printer, u"TOVSIB01.DLL");
  RequestHandles names;
  auto refresh = [&](int32_t& flag) {
    flag = 1;
    // The list's marks and the preview's covers follow the new table.
    RefreshPageExceptionsList(context);
    UpdateCoverRows(context, true);
    InvalidateRect(list, nullptr, TRUE);
    Redraw({paper_ids::kPreviewPortrait, paper_ids::kPreviewLandscape});
    UpdateChangedState(page, context);
  };
  if (!tabSheets[0] || rowText != tabSheets) {
    const u16string entryName = Option(core, u"JXPageExceptionsInterface");
    std::string narrow(entryName.begin(), entryName.end());
    auto entry = entryName.empty() ? nullptr
                                   : reinterpret_cast<PageExceptionsEntry>(GetProcAddress(module, narrow.c_str()));
    if (entry) {
      PageExceptionsRequestFields f;
      f.settingsContext = names.Name(pageParam());
      f.coreHelper = names.Name(core);
      f.kind = uint32_t(selectedExceptionKind);
      f.window = uint32_t(reinterpret_cast<uintptr_t>(page));
      f.otherPagesMediaType = uint32_t(GetMediaTypeIdAt(groupMediaTypeIndex[kOtherPages], context));
      f.otherPagesSource = uint32_t(GetBinIdAtSourceOption(groupSourceIndex[kOtherPages], context));
      // 2 and 3 are the two-sided values; a block without a duplex value (0)
      // prints one-sided.
      f.twoSided = working.U16(50) == 2 || working.U16(50) == 3 ? 1 : 0;
      f.manualDuplex = working.U32(2992) ? 1 : 0;
      const DWORD nup = working.U32(2980);
      f.pagesPerSheet = nup >= 2 && nup <= 6 ? 1 : 0;
      f.booklet = working.U32(2976) ? 1 : 0;
      f.helpPath = help;
      f.siblingPath = sibling;
      f.portName = context->queueInfo ? context->queueInfo->portName : u"";
      f.table = names.Name(block + JXOffset::PageExceptions);
      f.lowEnd = core->HasFeature(u"JXPageExceptionsLowEnd", -1, 0) ? 1 : 0;
      const int32_t productClass = tree->GetProductClass();
      if (productClass == 1 || productClass == 3) f.insertionUnit = uint32_t(tree->GetDocInsertionUnitCode());
      f.productClass = uint32_t(productClass);
      auto request = EncodePageExceptionsRequest(f);
      const bool changed = entry(request.data()) != 0;
      // The dialog may have changed the table whatever it answered.
      RefreshPageExceptionsList(context);
      if (changed) refresh(pageExceptionsChanged);
    }
  } else if (auto entry = reinterpret_cast<PageExceptionsEntry>(GetProcAddress(module, "ShowTabSheets"))) {
    TabSheetsRequestFields f;
    f.settingsContext = names.Name(pageParam());
    f.coreHelper = names.Name(core);
    f.window = uint32_t(reinterpret_cast<uintptr_t>(page));
    f.helpPath = help;
    f.siblingPath = sibling;
    f.kind = uint32_t(selectedExceptionKind);
    f.table = names.Name(block + JXOffset::TabSheetSection);
    auto request = EncodeTabSheetsRequest(f);
    if (entry(request.data())) refresh(tabSheetsChanged);
    if (working.I32(JXOffset::TabSheetsInUse) > 0) {
      // Tab sheets print one page per sheet in order, without booklet.
      tree->SetPageOrder(0);
      working.SetU32(2980, 1);
      tree->ResetFinishingOptions();
      working.SetU32(2976, 0);
    }
  }
  FreeLibrary(module);
}
