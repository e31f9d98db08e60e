// The services page: the object's life, its dialog procedure, the command
// table, the masked pictures and the About dialog.
#include "printer_services.h"

#include <cstdio>
#include <cstring>

#include "bidi/printer_handle_utils.h"
#include "foundation/byte_codec.h"
#include "foundation/driver_files.h"
#include "foundation/feature_list.h"
#include "foundation/printer_port.h"
#include "foundation/smem.h"
#include "foundation/user_printer_settings.h"
#include "hyperlink.h"
#include "services_module.h"
#include "settings/coreui/oem_cui_core_helper.h"

namespace {

size_t Length(const char16_t* s, size_t max) {
  size_t n = 0;
  while (s && n < max && s[n]) ++n;
  return n;
}

void Copy(char16_t* out, size_t capacity, const std::u16string& text) {
  const size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
  text.copy(out, n);
  out[n] = 0;
}

void FreeList(char16_t** list, int32_t count) { FreePointerArray(reinterpret_cast<void**>(list), count); }

std::u16string Ascii(const std::string& s) { return std::u16string(s.begin(), s.end()); }

INT_PTR CALLBACK AboutProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The four-step masked blit over a control: white mask pixels keep the
// window's background, black ones show the image.
void DrawMaskedPicture(HWND page, HDC dc, int imageId, int maskId, int controlId, HMODULE module) {
  HWND control = GetDlgItem(page, controlId);
  if (!control || !module || !dc) return;
  RECT r{};
  GetWindowRect(control, &r);
  MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
  HBITMAP image = LoadBitmapW(module, MAKEINTRESOURCEW(imageId));
  HBITMAP mask = LoadBitmapW(module, MAKEINTRESOURCEW(maskId));
  HDC imageDc = CreateCompatibleDC(dc), maskDc = CreateCompatibleDC(dc), workDc = CreateCompatibleDC(dc);
  HBITMAP work = CreateCompatibleBitmap(dc, r.right, r.bottom);
  if (image && mask && imageDc && maskDc && workDc && work) {
    HGDIOBJ oldImage = SelectObject(imageDc, image), oldMask = SelectObject(maskDc, mask);
    HGDIOBJ oldWork = SelectObject(workDc, work);
    const int w = r.right - r.left, h = r.bottom - r.top;
    BitBlt(workDc, 0, 0, w, h, dc, r.left, r.top, SRCCOPY);
    BitBlt(workDc, 0, 0, w, h, imageDc, 0, 0, SRCINVERT);
    BitBlt(workDc, 0, 0, w, h, maskDc, 0, 0, SRCAND);
    BitBlt(workDc, 0, 0, w, h, imageDc, 0, 0, SRCINVERT);
    BitBlt(dc, r.left, r.top, w, h, workDc, 0, 0, SRCCOPY);
    SelectObject(imageDc, oldImage);
    SelectObject(maskDc, oldMask);
    SelectObject(workDc, oldWork);
  }
  if (work) DeleteObject(work);
  if (workDc) DeleteDC(workDc);
  if (maskDc) DeleteDC(maskDc);
  if (imageDc) DeleteDC(imageDc);
  if (mask) DeleteObject(mask);
  if (image) DeleteObject(image);
}

}  // namespace

CPrinterServices::CPrinterServices(ComponentLibrary* library, OEMUIPSPARAM* param, IJXCoreUIHelper* coreHelper,
                                   IPrintOemDriverUI* driverUI, HINSTANCE module)
    : module_(module) {
  for (int& topic : helpTopics_) topic = -1;
  try {
    if (library && library->IsValid()) {
      if (!param || !param->pPrinterName || !param->poemuiobj) throw CExceptSetLastErr(ERROR_INVALID_PARAMETER);
      oemuiobj_ = param->poemuiobj;
      if (!coreHelper || !coreHelper->GetPropertySheetParam()) throw CExceptSetLastErr(ERROR_INVALID_PARAMETER);
      coreHelper_ = new JXOemCUICoreHelper(coreHelper->GetPropertySheetParam(), nullptr);
      if (!driverUI) throw CExceptSetLastErr(ERROR_INVALID_PARAMETER);
      driverUI_ = driverUI;
      driverUI_->AddRef();
      if (!library_.CopyFrom(*library)) throw CExceptSetLastErr(ERROR_NOT_ENOUGH_MEMORY);
      printerNameLength_ = Length(param->pPrinterName, 256);
      nameBlock_ = new CSMemBlock(DWORD(2 * (printerNameLength_ + 1)));
      printerName_ = static_cast<char16_t*>(nameBlock_->Lock());
      if (!printerName_) throw CExceptSetLastErr(ERROR_NOT_ENOUGH_MEMORY);
      std::memcpy(printerName_, param->pPrinterName, 2 * printerNameLength_);
      printerName_[printerNameLength_] = 0;

      HANDLE printer = coreHelper_->GetPrinterHandle();
      UpdateEWSAddress(printer);
      if (HasEWSAddress(printer)) {
        char16_t raw[131] = {};
        DWORD type = 0, needed = 0;
        hasWebAddress_ = GetPrinterDataW(printer, const_cast<LPWSTR>(kEwsAddressValue), &type,
                                         reinterpret_cast<LPBYTE>(raw), 260, &needed) == ERROR_SUCCESS;
        if (hasWebAddress_) {
          std::u16string address(raw, Length(raw, 130));
          const size_t comma = address.find(u',');
          if (comma != std::u16string::npos) address.resize(comma);
          // The device probe caches the address with its scheme; the rows
          // add their own.
          address = WithoutWebScheme(address);
          if (GetIpAddressFamily(address) == 23) address = u"[" + address + u"]";
          Copy(webAddress_, 256, address);
        }
      }
      param_ = param;
      if (GetPrinterDriverAlloc(printer, 6, &driverInfo_) && driverInfo_)
        FillAboutRecord(reinterpret_cast<const DRIVER_INFO_6W*>(driverInfo_));
    }
    device_ = new CDevice(printerName_);
  } catch (...) {
    ReleaseOwned();
    throw;
  }
}

CPrinterServices::~CPrinterServices() { ReleaseOwned(); }

void CPrinterServices::ReleaseOwned() {
  try {
    if (nameBlock_) {
      nameBlock_->Unlock();
      nameBlock_->Free();
      delete nameBlock_;
    }
    nameBlock_ = nullptr;
    printerName_ = nullptr;
    library_.Unload();
    if (driverUI_) driverUI_->Release();
    driverUI_ = nullptr;
    oemuiobj_ = nullptr;
    delete[] internetEntries_;
    internetEntries_ = nullptr;
    if (maintenanceModule_) FreeLibrary(maintenanceModule_);
    maintenanceModule_ = nullptr;
    delete[] driverInfo_;
    driverInfo_ = nullptr;
    delete device_;
    device_ = nullptr;
    // Images of a page that never saw WM_DESTROY are freed here.
    for (int i = 0; i < rowImageCount_; ++i)
      if (rowImages_[i]) DeleteObject(rowImages_[i]);
    rowImageCount_ = 0;
    delete coreHelper_;
    coreHelper_ = nullptr;
  } catch (...) {
  }
}

int CPrinterServices::IsValid() {
  if (!library_.IsValid() || !printerName_ || !nameBlock_ || !nameBlock_->IsValid()) return 0;
  if (Length(printerName_, 257) != printerNameLength_) return 0;
  return oemuiobj_ && driverUI_ ? 1 : 0;
}

void CPrinterServices::FillAboutRecord(const DRIVER_INFO_6W* info) {
  const DWORDLONG v = info->dwlDriverVersion;
  const std::u16string driverVersion =
      Ascii(std::to_string((v >> 48) & 0xFFFF) + "." + std::to_string((v >> 32) & 0xFFFF) + "." +
            std::to_string((v >> 16) & 0xFFFF) + "." + std::to_string(v & 0xFFFF));
  std::u16string longVersion, shortVersion;
  GetModuleVersionStrings(longVersion, shortVersion);
  char16_t first[260] = {}, second[260] = {};
  const bool both = library_.LoadString(324, first, 260) > 0 && library_.LoadString(325, second, 260) > 0;
  std::u16string label1 = first, label2 = second;
  if (!both) label1 += u"Version : ";
  std::u16string version = label1 + label2 + u" " + longVersion + u"\n" + driverVersion;
  if (coreHelper_ && IsQuessaPrinter(coreHelper_->GetPrinterHandle())) version = u"ZOR " + version;
  Copy(about_.version, 256, version);
  Copy(about_.driver, 256, std::u16string(info->pName ? info->pName : u"") + u"  " + shortVersion);
  Copy(about_.title, 260, Text(320, u"About This Driver"));
}

std::u16string CPrinterServices::Text(int id, const char16_t* defaultText) {
  char16_t text[256] = {};
  if (library_.LoadString(UINT(id), text, 256) > 0 && text[0]) return text;
  return defaultText ? std::u16string(defaultText).substr(0, 255) : std::u16string();
}

int CPrinterServices::SetControlText(int textId, HWND control, const char16_t* defaultText) {
  SetWindowTextW(control, Text(textId, defaultText).c_str());
  return 1;
}

int CPrinterServices::GetDriverSetting(const char* feature, char* out) {
  try {
    if (!IsValid() || !out) return 0;
    out[0] = 0;
    DWORD needed = 0, returned = 0;
    driverUI_->DrvGetDriverSetting(oemuiobj_, feature, out, 50, &needed, &returned);
    return 1;
  } catch (...) {
    return 0;
  }
}

HWND CPrinterServices::Control(int id) const {
  for (size_t i = 0; i < kPageControlCount; ++i)
    if (kPageControls[i] == id) return controls_[i];
  return nullptr;
}

void CPrinterServices::CacheControls(HWND page) {
  for (size_t i = 0; i < kPageControlCount; ++i) {
    controls_[i] = GetDlgItem(page, kPageControls[i]);
    if (controls_[i]) {
      GetWindowRect(controls_[i], &rects_[i]);
      MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&rects_[i]), 2);
    }
  }
}

INT_PTR CPrinterServices::PageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  try {
    switch (message) {
      case WM_INITDIALOG:
        return OnInitDialog(page, lParam);
      case WM_PAINT:
        OnPaint(page);
        return 1;
      case WM_HELP:
      case WM_CONTEXTMENU:
        return OnHelp(page, message, wParam, lParam);
      case WM_COMMAND:
        return OnCommand(page, wParam, lParam);
      case WM_CTLCOLORSTATIC: {
        const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
        if (id == 403 || id == 893 || id == 1000 || id == 1001 || id == 407 || id == 409) {
          // The colour holds only with a brush answered: without one the
          // default handling sets the standard text colour again.
          HDC dc = reinterpret_cast<HDC>(wParam);
          SetTextColor(dc, 0xC00000);
          SetBkMode(dc, TRANSPARENT);
          return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
        }
        return 0;
      }
      case WM_DESTROY:
        // Every image the page made is freed, however many rows it had.
        for (int i = 0; i < rowImageCount_; ++i)
          if (rowImages_[i]) DeleteObject(rowImages_[i]);
        rowImageCount_ = 0;
        // The links and pictures put their own procedures back as they go.
        services::RestoreOriginalProc(page);
        return 1;
      case WM_NOTIFY:
        return 1;
      default:
        return 0;
    }
  } catch (...) {
    commandCounter_ = 0;
    EndDialog(page, IDCANCEL);
    return 0;
  }
}

INT_PTR CPrinterServices::OnInitDialog(HWND page, LPARAM lParam) {
  if (!lParam) throw CExceptSetLastErr(ERROR_INVALID_PARAMETER);
  HANDLE printer = nullptr;
  if (OpenPrinterW(printerName_, &printer, nullptr)) {
    common_.LoadResourceModule(printer);
    char16_t* help = nullptr;
    if (GetHelpFilePath(printer, &help) == 1 && help) Copy(helpFile_, 261, help);
    delete[] help;
    ClosePrinter(printer);
  }
  CacheControls(page);
  SetControlText(71, Control(102), u"Help");
  SetControlText(319, Control(109), u"A&bout...");

  char16_t** keywords = nullptr;
  int32_t count = 0;
  if (common_.featureList().GetOptionKeywords(coreHelper_, this, u"JXXMLFileUsed", &keywords, &count, 0) == 0 &&
      count > 0 && keywords && keywords[0]) {
    char16_t* path = nullptr;
    if (GetDriverFilePath(coreHelper_->GetPrinterHandle(), &path, keywords[0]) && path) {
      helperXml_ = path;
      helperXmlFound_ = true;
    }
    delete[] path;
  }
  FreeList(keywords, count);

  for (int id : {208, 221, 222, 224, 225, 395, 408, 410, 411, 412})
    if (HWND c = Control(id)) ShowWindow(c, SW_HIDE);
  rightToLeft_ = IsRightToLeftUserLanguage();
  return BuildRows(page);
}

INT_PTR CPrinterServices::OnCommand(HWND page, WPARAM wParam, LPARAM lParam) {
  if (!IsValid()) throw CExceptSetLastErr(ERROR_INVALID_PARAMETER);
  const int code = HIWORD(wParam), id = LOWORD(wParam);
  if (code == 1 && id == 428) {
    OnServicesSelection(page);
    return 0;
  }
  if (code != 0) return 0;
  // One command at a time: a click while a modal wizard of this page runs is dropped.
  if (commandCounter_ != 0) return 0;
  InterlockedIncrement(&commandCounter_);
  struct Done {
    LONG* counter;
    ~Done() { InterlockedDecrement(counter); }
  } done{&commandCounter_};
  // A wizard that was cancelled or failed (106) leaves the page open; a
  // failure is reported in a message instead of closing the whole sheet.
  auto wizard = [&](int answer) {
    if (answer == 106) ShowMessage(page, 235);
    return INT_PTR(0);
  };
  switch (id) {
    case 101:
      return wizard(PrintConfigurationPage(page));
    case 102:
      ShowTopicFile(page, 15243);
      return 0;
    case 207:
      LaunchSupportWebsite();
      return 0;
    case 218:
      LaunchRemoteSupport();
      return 0;
    case 388:
    case 400:
      return LaunchHelpFile(id);
    case 421:
      LaunchToolbox();
      return 0;
    case 103: case 104: case 105: case 106: case 107: case 108: case 118: case 120: case 209: case 210:
    case 213: case 214: case 215: case 216: case 217: case 223: case 392: case 403: case 407: case 409:
    case 893: case 1000: case 1001:
      LaunchService(id, webAddress_, nullptr);
      return 0;
    case 109:
      ShowAbout(page);
      return 0;
    case 208: case 221: case 222: case 224: case 225: {
      const int place = id == 208 ? 0 : id == 221 ? 1 : id == 222 ? 2 : id == 224 ? 3 : 4;
      LaunchService(id, webAddress_, statusPaths_[place]);
      return 0;
    }
    case 386:
      return wizard(CalibrateDevice(page));
    case 391:
      return wizard(CalibrateColor(page));
    case 393:
      return wizard(CleanPrintCartridges(page));
    case 424:
      PrintColorUsageLog();
      return 0;
    case 427: {
      LRESULT item = SendMessageW(Control(428), CB_GETCURSEL, 0, 0);
      auto* entry = reinterpret_cast<InternetEntry*>(SendMessageW(Control(428), CB_GETITEMDATA, WPARAM(item), 0));
      if (item != CB_ERR && entry && reinterpret_cast<LRESULT>(entry) != CB_ERR)
        LaunchService(entry->fromDevice ? kDeviceEntryCommand : 427, entry->address, nullptr);
      return 0;
    }
    default:
      return OnOtherCommand(page, WM_COMMAND, wParam, lParam);
  }
}

void CPrinterServices::OnServicesSelection(HWND) {
  const LRESULT item = SendMessageW(Control(428), CB_GETCURSEL, 0, 0);
  if (item == CB_ERR) return;
  internetSelection_ = int(item);
  const LRESULT data = SendMessageW(Control(428), CB_GETITEMDATA, WPARAM(item), 0);
  auto* entry = data != CB_ERR ? reinterpret_cast<InternetEntry*>(data) : nullptr;
  SetWindowTextW(Control(426), entry ? entry->description : u"");
  EnableWindow(Control(427), internetSelection_ != 0);
}

void CPrinterServices::DrawMaskedBitmap(HWND page, HDC dc, int imageId, int maskId, int controlId, HMODULE module,
                                        PAINTSTRUCT*) {
  DrawMaskedPicture(page, dc, imageId, maskId, controlId, module);
}

void CPrinterServices::OnPaint(HWND page) {
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(page, &ps);
  HMODULE resources = common_.resourceModule();
  DrawMaskedBitmap(page, dc, 257, 258, 111, resources, &ps);
  if (internetShown_) DrawMaskedBitmap(page, dc, 276, 387, 430, resources, &ps);
  struct Picture {
    int button, image, mask, control;
  };
  for (const Picture& p : {Picture{106, 101, 102, 215}, Picture{103, 103, 104, 216}, Picture{104, 105, 106, 217},
                           Picture{105, 107, 109, 120}})
    if (shown_[p.button]) DrawMaskedBitmap(page, dc, p.image, p.mask, p.control, module_, &ps);
  if (shown_[107] && iqPaintBitmap_) DrawMaskedBitmap(page, dc, iqPaintBitmap_, iqPaintBitmap_, 118, module_, &ps);
  if (shown_[108] && queuePaintBitmap_)
    DrawMaskedBitmap(page, dc, queuePaintBitmap_, queuePaintBitmap_, 223, module_, &ps);
  EndPaint(page, &ps);
}

void CPrinterServices::ShowAbout(HWND page) {
  const void* tmpl = library_.LoadDialogTemplate(IsRightToLeftUserLanguage() ? 1085 : 1086);
  if (!tmpl) return;
  DialogBoxIndirectParamW(module_, static_cast<LPCDLGTEMPLATEW>(tmpl), page, AboutProc,
                          reinterpret_cast<LPARAM>(&about_));
}

namespace {

INT_PTR CALLBACK AboutProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  static thread_local CJXAboutDlg* record = nullptr;
  switch (message) {
    case WM_INITDIALOG:
      record = reinterpret_cast<CJXAboutDlg*>(lParam);
      if (!record) return FALSE;
      record->dialog = dialog;
      record->notice = GetDlgItem(dialog, 174);
      record->rights = GetDlgItem(dialog, 176);
      SetWindowTextW(dialog, record->title);
      SetDlgItemTextW(dialog, 175, record->version);
      SetDlgItemTextW(dialog, 168, record->driver);
      return FALSE;
    case WM_PAINT: {
      PAINTSTRUCT ps{};
      HDC dc = BeginPaint(dialog, &ps);
      // The logo only when the UI resource module is already in the process.
      if (HMODULE resources = GetModuleHandleW(u"tovuires.dll")) DrawMaskedPicture(dialog, dc, 105, 106, 172, resources);
      EndPaint(dialog, &ps);
      return FALSE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
      }
      return FALSE;
    case WM_CLOSE:
      EndDialog(dialog, IDOK);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace
