// The About dialog and the About page.
#include "ui/core/about_tab.h"

#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "foundation/html_help.h"
#include "foundation/job_names.h"
#include "foundation/multi_type_string.h"
#include "foundation/user_printer_settings.h"
#include "platform/text.h"
#include "ui/core/jx_print_ui.h"
#include "ui/features/jx_tree_view.h"
#include "win32/files.h"
#include "win32/memory.h"
#include "win32/modules.h"
#include "win32/prsht.h"
#include "win32/resources.h"
#include "win32/system.h"

using std::u16string;

namespace {

constexpr char16_t kLegalLine1[] = u"Copyright (C) the driver's makers. All rights reserved.";
constexpr char16_t kLegalLine2[] = u"Use of this driver is subject to its licence terms.";

// The status lines: string id and built-in text.
struct StatusText {
  int id;
  const char16_t* text;
};
// AddStatusLine searches this table by id. An id that is not listed gets an empty built-in text,
// so a new status needs a row here.
constexpr StatusText kStatusTexts[] = {
    {3044, u"Last configured"},
    {3045, u"Default Configuration"},
    {3047, u"Not Auto-Configured"},
    {3048, u"Auto-Configuration Not Attempted"},
    {3049, u"Administrator Preferences"},
    {3050, u"Administrator Preferences Not Applied"},
    {3051, u"No Administrator Preferences"},
    {3076, u"User-Configured"},
    {3077, u"Administrator-Configured"},
    {7216, u"Printer Autoconfiguration disabled"},
    {7217, u"Automatic Configured"},
};

// Seven rows and an end row. ShowTopic passes the count 7, which leaves the end row out, so a new
// control needs that count raised too.
const HelpTopicRow kAboutTopics[] = {{168, -1}, {174, -1}, {176, -1}, {166, -1}, {170, 15212},
                                     {182, -1}, {184, -1}, {0, 0}};

// Widens one char at a time, which is right for plain ASCII only; the callers pass digits and
// dots.
u16string Ascii(const char* text) { return u16string(text, text + std::char_traits<char>::length(text)); }

u16string Upper(const u16string& text) { return platform::ToUpper(text); }

// The product words of the version lines; both built in when either is missing.
void ProductWords(HMODULE module, u16string& version, u16string& colon) {
  char16_t a[255] = {}, b[255] = {};
  // Both strings must load before either is used, so a line never mixes a translated word with a
  // built-in one.
  if (LoadStringForUILanguage(module, 195, a, 255) > 0 && LoadStringForUILanguage(module, 3994, b, 255) > 0) {
    version = a;
    colon = b;
  } else {
    version = u"Version ";
    colon = u":";
  }
}

// True only when exactly four bytes came back, so callers can tell a stored 0 from a missing
// value. A null printer reads as missing.
bool ReadPrinterDword(HANDLE printer, const char16_t* name, DWORD* value) {
  DWORD type = 0, needed = 0;
  return printer &&
         GetPrinterDataW(printer, name, &type, reinterpret_cast<LPBYTE>(value), sizeof *value, &needed) ==
             ERROR_SUCCESS &&
         needed == sizeof *value;
}

bool ReadPrinterText(HANDLE printer, const char16_t* name, u16string& out) {
  BYTE buffer[256] = {};
  DWORD type = 0, needed = 0;
  // Two bytes are held back, so the zeroed end of the buffer still terminates a full value. A
  // longer value makes the call fail and reads as absent.
  if (!printer || GetPrinterDataW(printer, name, &type, buffer, sizeof buffer - 2, &needed) != ERROR_SUCCESS)
    return false;
  out = JXConstBlock(buffer, sizeof buffer).Text(0, 128);
  return true;
}

// The level's driver information of the queue in one buffer.
std::vector<BYTE> DriverInfo(HANDLE printer, DWORD level) {
  DWORD needed = 0;
  if (!printer) return {};
  // The first call is meant to fail and only reports the size. The strings of the structure lie in
  // the same buffer, so the vector must outlive each use of the pointers in it.
  GetPrinterDriverW(printer, nullptr, level, nullptr, 0, &needed);
  if (!needed) return {};
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterDriverW(printer, nullptr, level, buffer.data(), needed, &needed)) return {};
  return buffer;
}

bool RightToLeftUI() { return IsRightToLeftLanguage(GetUserDefaultUILanguage()); }

}  // namespace

u16string FormatFileVersion(DWORD high, DWORD low) {
  char text[64];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", unsigned(HIWORD(high)), unsigned(LOWORD(high)),
                unsigned(HIWORD(low)), unsigned(LOWORD(low)));
  return Ascii(text);
}

// Gives the file's version or, when it has no version information, its last write date. On false
// the text is not set, so callers start with an empty one.
bool GetFileVersionOrDate(const char16_t* path, u16string& out, bool* isVersion) {
  if (!path) return false;
  VS_FIXEDFILEINFO* fixed = nullptr;
  if (BYTE* info = LoadFileVersionInfo(path, &fixed)) {
    // Version information without the fixed block ends in false; the date is not tried in that
    // case.
    const bool ok = fixed != nullptr;
    if (ok) out = FormatFileVersion(fixed->dwFileVersionMS, fixed->dwFileVersionLS);
    delete[] info;
    if (isVersion) *isVersion = ok;
    return ok;
  }
  WIN32_FILE_ATTRIBUTE_DATA data{};
  SYSTEMTIME time{};
  if (!GetFileAttributesExW(path, GetFileExInfoStandard, &data) || !FileTimeToSystemTime(&data.ftLastWriteTime, &time))
    return false;
  char text[32];
  // Month, day and year with dots, such as "3.7.2021". The isVersion flag is what tells this from
  // a version.
  std::snprintf(text, sizeof text, "%u.%u.%u", unsigned(time.wMonth), unsigned(time.wDay), unsigned(time.wYear));
  out = Ascii(text);
  if (isVersion) *isVersion = false;
  return true;
}

// Reads up to six numbers as month, day, year, hour, minute and second in UTC and returns the
// local short date. "3/7/2021:14:05:09" fills all six. Text with any other character before the
// sixth number ends comes back as it is.
u16string FormatStoredDate(const char16_t* stored) {
  const u16string text(stored ? stored : u"");
  if (text.size() > 254) return text;
  WORD parts[6] = {};
  size_t count = 0;
  bool inNumber = false;
  for (char16_t c : text) {
    if (c == u'/' || c == u':') {
      // Only a separator that ends a number moves on, so "3//7" still puts 7 in the day.
      if (inNumber) ++count;
      inNumber = false;
      // Leaves before a seventh number could be written past the end of the array.
      if (count >= 6) break;
      continue;
    }
    if (c < u'0' || c > u'9') return text;
    parts[count] = WORD(parts[count] * 10 + (c - u'0'));
    inNumber = true;
  }
  SYSTEMTIME utc{};
  utc.wMonth = parts[0];
  utc.wDay = parts[1];
  utc.wYear = parts[2];
  utc.wHour = parts[3];
  utc.wMinute = parts[4];
  utc.wSecond = parts[5];
  SYSTEMTIME local{};
  // The time matters although only the date is shown: late evening in UTC can be the next day
  // locally. If the conversion fails, the stored date is used unshifted.
  if (!SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) {
    local = SYSTEMTIME{};
    local.wDay = utc.wDay;
    local.wMonth = utc.wMonth;
    local.wYear = utc.wYear;
  }
  char16_t* shortDate = nullptr;
  if (!FormatShortDate(local, &shortDate) || !shortDate) {
    delete[] shortDate;
    // A date the system cannot format is shown as it was stored, not dropped.
    return text;
  }
  u16string out(shortDate);
  delete[] shortDate;
  return out;
}

// ---- the About dialog ----

INT_PTR CJXAboutDlg::Run(HMODULE module, HWND owner) {
  const int id = RightToLeftUI() ? IDD_DLG_ABOUT_RTL : IDD_DLG_ABOUT;
  // The object travels as the dialog parameter and arrives in WM_INITDIALOG. The call is modal, so
  // the object outlives the dialog; the result is the number given to EndDialog.
  return DialogBoxParamW(module, MAKEINTRESOURCEW(id), owner, DialogProc, reinterpret_cast<LPARAM>(this));
}

void CJXAboutDlg::SetLegalText() {
  SetResourceText(883, legal1_, kLegalLine1);
  SetResourceText(884, legal2_, kLegalLine2);
}

void CJXAboutDlg::SetVersionText(HWND dialog, const DRIVER_INFO_6W& info) {
  // The 64-bit driver version is split into its upper and lower halves for the four-part text.
  const u16string driverVersion = FormatFileVersion(DWORD(info.dwlDriverVersion >> 32), DWORD(info.dwlDriverVersion));
  u16string full, brief;
  GetModuleVersionStrings(full, brief);
  u16string version, colon;
  ProductWords(resourceModule(), version, colon);
  const bool quessa = pageParam_ && IsQuessaPrinter(pageParam_->hPrinter);
  // Two lines in one control: the module's version after the product words, then the driver's
  // version below it. Queues recognised by IsQuessaPrinter get the "ZOR " prefix.
  const u16string line = (quessa ? u"ZOR " : u"") + version + colon + u" " + full + u"\n" + driverVersion;
  SetDlgItemTextW(dialog, IDS_VERSION, line.c_str());
  const u16string name = u16string(info.pName ? info.pName : u"") + u"  " + brief;
  SetDlgItemTextW(dialog, IDS_PRINTER_NAME, name.c_str());
}

INT_PTR CALLBACK CJXAboutDlg::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // An exception must not pass through the system's code that calls this procedure, so it ends
  // here and the message counts as not handled.
  try {
    switch (message) {
      case WM_PAINT: {
        PAINTSTRUCT paint{};
        HDC dc = BeginPaint(dialog, &paint);
        // GetModuleHandleW finds the library only if it is already loaded and takes no reference,
        // so nothing is released here.
        if (HMODULE resources = GetModuleHandleW(u"TOVUIRES.DLL"))
          DrawBannerBitmap(dialog, dc, IDC_BITMAP_HOLDER, resources);
        EndPaint(dialog, &paint);
        return 0;
      }
      case WM_INITDIALOG: {
        auto* self = reinterpret_cast<CJXAboutDlg*>(lParam);
        // Without the page data there is no printer to ask; the dialog still opens, with the texts
        // of its template.
        if (!self || !self->pageParam_) {
          SetLastError(ERROR_INVALID_DATA);
          return 0;
        }
        self->dialog_ = dialog;
        // The handles have to be stored before SetLegalText, which writes through them.
        self->legal1_ = GetDlgItem(dialog, IDC_LEGAL_LINE1);
        self->legal2_ = GetDlgItem(dialog, IDC_LEGAL_LINE2);
        self->SetLegalText();
        self->SetResourceText(6594, dialog, u"About This Driver.");
        // Kept in a local for as long as SetVersionText reads the name, which points into this
        // buffer.
        const std::vector<BYTE> info = DriverInfo(self->pageParam_->hPrinter, 6);
        if (!info.empty()) self->SetVersionText(dialog, *reinterpret_cast<const DRIVER_INFO_6W*>(info.data()));
        return 0;
      }
      case WM_COMMAND:
        // A button click has notification code 0; other notifications of the controls end here.
        if (HIWORD(wParam)) return 0;
        if (LOWORD(wParam) == IDOK) EndDialog(dialog, 1);
        if (LOWORD(wParam) == IDCANCEL) EndDialog(dialog, 2);
        return 0;
      case WM_CLOSE:
        // Closing by the caption gives 1, the same result as OK; only Cancel gives 2.
        EndDialog(dialog, 1);
        return 0;
      default:
        return 0;
    }
  } catch (...) {
    return 0;
  }
}

// ---- the About page ----

void CJXAboutTab::StoreControlHandles(HWND page) {
  // Runs first in WM_INITDIALOG, as the texts and lists are set through these members. The status
  // refresh also waits for page_ to be set.
  page_ = page;
  legal1_ = GetDlgItem(page, IDC_LEGAL_LINE1);
  legal2_ = GetDlgItem(page, IDC_LEGAL_LINE2);
  statusList_ = GetDlgItem(page, IDC_LB_NOTIFICATION);
  fileList_ = GetDlgItem(page, IDC_LB_FILELIST);
  fileListLabel_ = GetDlgItem(page, IDC_STA_FILELIST);
  statusLabel_ = GetDlgItem(page, IDC_STA_NOTIFICATION);
  versionLine_ = GetDlgItem(page, IDC_STA_ZORVERSION);
}

void CJXAboutTab::SetStaticTexts() {
  SetResourceText(883, legal1_, kLegalLine1);
  // The page leaves the second legal line blank; the dialog fills it.
  if (legal2_) SetWindowTextW(legal2_, u"");
  SetResourceText(3433, fileListLabel_, u"D&river Files:");
  SetResourceText(3432, statusLabel_, u"Con&figuration Status:");
  u16string full, brief;
  // Without the module's version strings the version line keeps its template text, while the
  // labels above are already set.
  if (!GetModuleVersionStrings(full, brief)) return;
  u16string version, colon;
  ProductWords(resourceModule(), version, colon);
  const bool quessa = pageParam_ && IsQuessaPrinter(pageParam_->hPrinter);
  const u16string line = (quessa ? u"ZOR " : u"") + version + colon + u" " + full;
  if (versionLine_) SetWindowTextW(versionLine_, line.c_str());
}

void CJXAboutTab::SetDriverNameText(HWND page, const DRIVER_INFO_6W& info) {
  const u16string text = u16string(info.pName ? info.pName : u"") + u"  (" +
                         FormatFileVersion(DWORD(info.dwlDriverVersion >> 32), DWORD(info.dwlDriverVersion)) + u")";
  SetDlgItemTextW(page, IDS_PRINTER_NAME, text.c_str());
}

void CJXAboutTab::AddDriverFileLine(const char16_t* path, const char16_t* name) {
  // A null name adds nothing, but a file whose version and date are both unknown still gets a
  // line, with its second column empty.
  if (!fileList_ || !name) return;
  u16string version;
  bool isVersion = false;
  GetFileVersionOrDate(path, version, &isVersion);
  // "%-12s\t\t%s"
  u16string line(name);
  // Pads short names to 12 characters so that the tabs line up: "ABC.DLL" gets five spaces. Longer
  // names stay whole.
  if (line.size() < 12) line.append(12 - line.size(), u' ');
  line += u"\t\t" + version;
  SendMessageW(fileList_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
}

void CJXAboutTab::FillDriverFileList(HWND page, const DRIVER_INFO_3W& info, PageContext* context) {
  if (!fileList_) fileList_ = GetDlgItem(page, IDC_LB_FILELIST);
  auto add = [&](const char16_t* path, bool help) {
    if (!path || !*path) return;
    const u16string full(path);
    const size_t slash = full.find_last_of(u'\\');
    // Keeps what follows the last backslash, in capitals; a path without one is taken whole.
    u16string name = Upper(slash == u16string::npos ? full : full.substr(slash + 1));
    if (name.size() > 256) name.resize(256);
    if (help) {
      // At most 255 characters are copied, which leaves room for the zero set below. Only the help
      // file's name is remembered in this member.
      const size_t n = std::min<size_t>(name.size(), 255);
      name.copy(helpFile_, n);
      helpFile_[n] = 0;
    }
    AddDriverFileLine(path, name.c_str());
  };
  // The four main files come first, then the dependent ones. Nothing is filtered, so a file that
  // the driver names twice is listed twice.
  add(info.pDataFile, false);
  add(info.pDriverPath, false);
  add(info.pConfigFile, false);
  add(info.pHelpFile, true);
  // The dependent files are a multi-string: each step skips one name and its zero, and an empty
  // name ends the list. A null pointer means none.
  for (const char16_t* p = info.pDependentFiles; p && *p; p += std::char_traits<char16_t>::length(p) + 1)
    add(p, false);

  PrinterQueueInfo* queue = context ? context->queueInfo : nullptr;
  char16_t folder[MAX_PATH] = {};
  DWORD needed = 0;
  // The size is given in bytes, not characters. If the folder cannot be read, the print processor
  // is just left out of the list.
  if (queue && queue->printProcessorFile[0] &&
      GetPrintProcessorDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(folder), sizeof folder, &needed)) {
    const u16string path = u16string(folder) + u"\\" + queue->printProcessorFile;
    // Whether the file is there, asked without opening it: a print processor
    // the spooler has loaded is still listed.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      // The list shows the name in capitals; the queue's record, which the
      // other pages share, keeps its own spelling.
      AddDriverFileLine(path.c_str(), Upper(queue->printProcessorFile).c_str());
    }
  }
  SendMessageW(fileList_, LB_SETCURSEL, 0, 0);
}

void CJXAboutTab::AddStatusLine(int id, const char16_t* date) {
  if (!statusList_) return;
  // Stays empty for an id outside the table, so the pointer handed to Text is never null.
  const char16_t* builtIn = u"";
  for (const StatusText& s : kStatusTexts)
    if (s.id == id) builtIn = s.text;
  u16string line = Cut254(Text(uint32_t(id), builtIn).c_str());
  // The date is joined after the text has been cut, so a long text cannot push it out. A missing
  // date leaves no trailing space.
  if (date && *date) line += u" " + u16string(date);
  SendMessageW(statusList_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
}

void CJXAboutTab::RefreshConfigurationStatus(PageContext* context) {
  HANDLE printer = pageParam_ ? pageParam_->hPrinter : nullptr;
  if (!printer || !statusList_) return;
  // The page calls this on each activation; without the reset the lines would pile up.
  SendMessageW(statusList_, LB_RESETCONTENT, 0, 0);
  u16string stored, installDate;
  if (ReadPrinterText(printer, u"InstallDate", stored)) installDate = FormatStoredDate(stored.c_str());

  DWORD eac = 0;
  bool haveEac = false;
  BYTE* data = nullptr;
  DWORD size = 0, type = 0;
  // The restricted user value is asked only when the cache has none.
  if (ReadBidiCacheValue(printer, u"EACStatus", &data, &size, &type) ||
      ReadRestrictedUserBidiValue(printer, u"EACStatus", &data, &size)) {
    // Shorter data is ignored and haveEac stays false, so no line about automatic configuration is
    // added.
    if (data && size >= sizeof eac) {
      std::memcpy(&eac, data, sizeof eac);
      haveEac = true;
    }
  }
  delete[] data;
  bool autoConfigDisabled = false;
  IJXCoreUIHelper* helper = context && context->treeView ? context->treeView->coreHelper() : nullptr;
  _OPTITEM* item = nullptr;
  // The disabled flag changes only the line for status 1: 7216 when the item is disabled, 3048
  // otherwise.
  if (helper && helper->GetFeatureItem(u"AutoConfiguration", &item, 0, 0) == kCoreOk && item)
    autoConfigDisabled = (item->Flags & OPTIF_DISABLED) != 0;

  DWORD automatic = 0, administrator = 0;
  if (haveEac) {
    if (eac == 1) AddStatusLine(autoConfigDisabled ? 7216 : 3048, nullptr);
    if (eac == 2) AddStatusLine(3047, nullptr);
    if (eac == 3) AddStatusLine(7217, installDate.c_str());
    // Kept for the final line, where only 3 makes a difference.
    automatic = eac;
  }
  DWORD dmc = 0;
  if (ReadPrinterDword(printer, u"DMCStatus", &dmc)) {
    if (dmc == 1) AddStatusLine(3051, nullptr);
    if (dmc == 2) AddStatusLine(3050, nullptr);
    if (dmc == 3) {
      DWORD changed = 0;
      // Only the 3 is looked at later: it needs "DMCStatus" 3 and "PrnPropChng" 1. The 1 has the
      // same effect there as the initial 0.
      administrator = ReadPrinterDword(printer, u"PrnPropChng", &changed) && changed == 1 ? 3 : 1;
      AddStatusLine(3049, installDate.c_str());
    }
  }
  u16string notify;
  // A readable "NotifyDate" decides the last two lines: its own date and "User-Configured",
  // whatever the statuses above were.
  if (!ReadPrinterText(printer, u"NotifyDate", notify)) {
    AddStatusLine(3044, installDate.c_str());
    // Automatic comes before administrator, and the default is last. With both at 3 the line is
    // 7217; with only the administrator's at 3 it is 3077.
    AddStatusLine(automatic == 3 ? 7217 : administrator == 3 ? 3077 : 3045, nullptr);
  } else {
    AddStatusLine(3044, FormatStoredDate(notify.c_str()).c_str());
    AddStatusLine(3076, nullptr);
  }
}

void CJXAboutTab::FillTopicFiles() {
  // Same controls in the same order as kAboutTopics; the fixed index below depends on this order.
  const int32_t ids[kTopicRows] = {168, 174, 176, 166, 170, 182, 184};
  for (int i = 0; i < kTopicRows; ++i) {
    topics_[i] = TopicFile{};
    topics_[i].controlId = ids[i];
  }
  const u16string status = u"1_1_2_1_185.html";
  // Index 4 is control 170. The copy writes no terminating zero and relies on the reset in the
  // loop for it.
  status.copy(topics_[4].file, status.size());
}

void CJXAboutTab::ShowTopic(HWND control, PageContext* context) {
  char16_t topic[64] = {};
  // A control without a row in the table has no topic, and the request ends quietly.
  if (!GetControlHelpTopic(control, kAboutTopics, 7, topic, 64)) return;
  if (!context || !context->queueInfo) return;
  char16_t file[128] = {};
  // The path is copied to a local buffer, so the queue's shared record is not handed to the help
  // call.
  CopyHelpFilePath(file, context->queueInfo->helpFile);
  ShowHtmlHelpTopic(file, page_, topic);
}

INT_PTR CALLBACK CJXAboutTab::DialogProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  try {
    if (message == WM_INITDIALOG) {
      // For a property page the parameter is the page's PROPSHEETPAGEW, and the context is in that
      // structure's own lParam.
      const auto* sheetPage = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
      auto* context = sheetPage ? reinterpret_cast<PageContext*>(sheetPage->lParam) : nullptr;
      auto* self = context ? static_cast<CJXAboutTab*>(context->tab) : nullptr;
      if (!self || !self->pageParam_) {
        SetLastError(ERROR_INVALID_DATA);
        return 0;
      }
      // Must come before the texts are set, as the product words are loaded from this module.
      self->SetResourceModule(GetModuleHandleW(u"TOVUIRES.DLL"));
      // Only the success of this small allocation counts: without a heap, or with a full one, the
      // page stops here and stays without its texts and lists.
      void* block = self->pageParam_->hOEMHeap ? HeapAlloc(self->pageParam_->hOEMHeap, HEAP_ZERO_MEMORY, 4) : nullptr;
      if (!block) {
        SetLastError(ERROR_INVALID_DATA);
        return 0;
      }
      // The block is the sheet heap's, released with it.
      self->StoreControlHandles(page);
      // Needs both the control handles and the resource module set above.
      self->SetStaticTexts();
      HANDLE printer = self->pageParam_->hPrinter;
      std::vector<BYTE> info6 = DriverInfo(printer, 6);
      if (!info6.empty()) self->SetDriverNameText(page, *reinterpret_cast<const DRIVER_INFO_6W*>(info6.data()));
      std::vector<BYTE> info3 = DriverInfo(printer, 3);
      if (!info3.empty())
        self->FillDriverFileList(page, *reinterpret_cast<const DRIVER_INFO_3W*>(info3.data()), context);
      // From here on other messages can find the page's object. Those that arrive earlier, or
      // after a failed start, read null and are left unhandled.
      SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<LONG_PTR>(context));
      // Systems before version 6 show help through the caption's question
      // mark; later ones through the sheet's own help.
      OSVERSIONINFOW version{};
      // GetVersionExW fails unless the structure's size is filled in first.
      version.dwOSVersionInfoSize = sizeof version;
      if (GetVersionExW(&version) && version.dwMajorVersion < 6)
        SetWindowLongPtrW(page, GWL_EXSTYLE, GetWindowLongPtrW(page, GWL_EXSTYLE) | WS_EX_CONTEXTHELP);
      self->FillTopicFiles();
      // A page order the document tree did not force goes back to front-to-back.
      if (context->treeView && g_pageOrderOverride.load() != 1) context->treeView->SetPageOrder(0);
      return TRUE;
    }
    auto* context = reinterpret_cast<PageContext*>(GetWindowLongPtrW(page, DWLP_USER));
    auto* self = context ? static_cast<CJXAboutTab*>(context->tab) : nullptr;
    // The context's tab can be null too, so both steps are checked before any message is handled.
    if (!self || !self->pageParam_) return 0;
    switch (message) {
      case WM_PAINT: {
        PAINTSTRUCT paint{};
        HDC dc = BeginPaint(page, &paint);
        if (self->resourceModule()) DrawBannerBitmap(page, dc, IDC_BITMAP_HOLDER, self->resourceModule());
        // Each BeginPaint needs its EndPaint, also when there is no module to draw the banner
        // from.
        EndPaint(page, &paint);
        return TRUE;
      }
      case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        // Refilled each time the page comes to the front, so statuses written while another page
        // was showing appear without reopening the sheet.
        if (header && header->code == UINT(PSN_SETACTIVE) && self->page_) self->RefreshConfigurationStatus(context);
        return 0;
      }
      case WM_HELP: {
        const auto* help = reinterpret_cast<const HELPINFO*>(lParam);
        if (help) self->ShowTopic(static_cast<HWND>(help->hItemHandle), context);
        return 0;
      }
      case WM_CONTEXTMENU: {
        HWND window = reinterpret_cast<HWND>(wParam);
        // When the message names the page itself, the control is looked up by position. The mouse
        // position is in screen coordinates, and ChildWindowFromPoint expects those of the page.
        if (window == page) {
          POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
          ScreenToClient(page, &point);
          window = ChildWindowFromPoint(page, point);
          // Null means a point outside the page, and the page itself means a spot without a
          // control.
          if (!window || window == page) return 0;
        }
        // ChildWindowFromPoint also returns hidden controls, so these are sorted out here.
        if (IsWindowVisible(window)) self->ShowTopic(window, context);
        return 0;
      }
      default:
        return 0;
    }
  } catch (...) {
    return 0;
  }
}
