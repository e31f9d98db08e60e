// The maintenance commands of the page: the modal wizard pages and their
// common procedure, the maintenance jobs of the maintenance module, the
// cartridge-type page, the base alignment and cleaning flows, the
// configuration page and the colour-usage log of the device.
#include <cstring>
#include <string>

#include "bidi/device_io.h"
#include "foundation/byte_codec.h"
#include "foundation/driver_files.h"
#include "foundation/feature_list.h"
#include "foundation/printer_port.h"
#include "foundation/smem.h"
#include "foundation/vorla_ini_helper.h"
#include "platform/text.h"
#include "pml.h"
#include "printer_services.h"
#include "services_module.h"
#include "settings/coreui/oem_cui_core_helper.h"

namespace {

constexpr const char16_t kCartridgeFeature[] = u"JXConfigureCartridgeOption";
constexpr const char16_t kColorUsageLogOid[] = u"1.1.6.5.28.32";
constexpr const char16_t kColorUsageLogValue[] = u"hrColorUsageLog";
constexpr WORD kMaintenanceJobType = 275;

// One text of a wizard page: the control (0: the page's title), the string
// id and the built-in text.
struct PageText {
  int page, control, textId;
  const char16_t* text;
};

constexpr const char16_t kCleanTitle[] = u"Clean Print Cartridges";
constexpr const char16_t kLooksGood[] = u"If the print quality looks good, click Done.";
constexpr const char16_t kAlignmentPage[] =
    u"To perform an alignment, you need the page that is automatically printed after you insert a print cartridge. "
    u"If you do not have this alignment page, click Print Page to generate the page";
constexpr const char16_t kPlacePage[] =
    u"1.  Place the alginment page, with the patterns facing down, at the front left corner on the scanner glass.";
constexpr const char16_t kPressScan[] = u"2. Press the Scan button on your JX KTV";

constexpr PageText kPageTexts[] = {
    {229, 0, 38, u"Align Print Cartridges"},
    {229, 223, 47,
     u"A page is printing with two aligned patterns: a square and a cross.  The lines in these patterns should be "
     u"straight, like the example on the left."},
    {229, 224, 48,
     u"If the patterns look like the example on the left, click Done.  Otherwise click Align to repeat the "
     u"alignment."},
    {229, 226, 41, u"&Align"},
    {456, 0, 173, u"Calibrate the Device"},
    {456, 397, 179,
     u"A page is printing as a part of calibration process. When the page has finished printing, device calibration "
     u"is complete."},
    {456, 226, 41, u"A&lign"},
    {426, 0, 162, u"Align Print Cartridges"},
    {426, 357, 156, u"Print cartridge alignment ensures the best possible print quality"},
    {426, 360, 157, kAlignmentPage},
    {426, 361, 159, u"If you already have the page, click Continue."},
    {426, 358, 160, u"&Print Page."},
    {426, 362, 21, u"Con&tinue."},
    {428, 0, 162, u"Align the Print Cartridges"},
    {428, 367, 156, u"Print cartridge alignment ensures the best possible print quality"},
    {428, 368, 158, kAlignmentPage},
    {428, 369, 159, u"If you already have the page, click Continue."},
    {428, 358, 160, u"&Print Page."},
    {428, 362, 21, u"Con&tinue."},
    {427, 0, 162, u"Align Print Cartridges"},
    {427, 363, 161, u"Follow these steps to perform the alignment:"},
    {427, 364, 163, kPlacePage},
    {427, 365, 165, kPressScan},
    {427, 366, 167,
     u"During alignment the green light next to the On button will blink.  When the process is complete the light "
     u"will stop blinking and remain green."},
    {429, 0, 162, u"Align Print Cartridges"},
    {429, 367, 161, u"Follow these steps to perform the alignment:"},
    {429, 368, 164, kPlacePage},
    {429, 369, 166, kPressScan},
    {429, 370, 169, u"Alignment Complete displays when the process is finished."},
    {230, 0, 146, kCleanTitle},
    {230, 214, 59,
     u"If your document looks similar to the example on the left, the print cartridges need to be cleaned.  This "
     u"takes about 2 minutes and uses 1 sheet of paper."},
    {230, 215, 60, u"Click Clean to clean the print cartridges now."},
    {230, 216, 152, u"C&lean"},
    {236, 0, 146, kCleanTitle},
    {236, 237, 65, u"A page is printing that shows the results of the intermediate clean."},
    {236, 238, 66,
     u"Examine the text and color boxes.  If the print quality looks good, click Done. Otherwise, click Prime to "
     u"prime the print cartridges."},
    {236, 239, 67,
     u"Priming uses a large amount of ink.  Do not prime unless the print cartridges are new."},
    {236, 240, 68, u"This takes about two minutes and uses one sheet of paper."},
    {236, 216, 152, u"C&lean"},
    {222, 0, 146, kCleanTitle},
    {222, 342, 69,
     u"If your printed output is streaked like the example on the left, the printheads need to be cleaned.  This "
     u"takes about one minute and uses one sheet of paper."},
    {222, 343, 70, u"Click Clean to clean the printheads now."},
    {222, 216, 152, u"C&lean"},
    {220, 0, 146, kCleanTitle},
    {220, 344, 55, u"A page is printing that shows the results of the initial cleaning."},
    {220, 345, 56, kLooksGood},
    {220, 346, 57,
     u"Otherwise, click Intermediate Clean to do a more thorough cleaning.  This takes about one minute and uses one "
     u"sheet of paper."},
    {220, 216, 58, u"Intermediate C&lean"},
    {221, 0, 146, kCleanTitle},
    {221, 348, 62, u"A page is printing that shows the results of the intermediate cleaning."},
    {221, 349, 63, kLooksGood},
    {221, 350, 64,
     u"Otherwise, click Prime to prime the printheads.  This takes about two minutes, uses one sheet of paper and a "
     u"large amount of ink."},
    {219, 0, 146, kCleanTitle},
    {219, 354, 51, u"A page is printing that shows the results of the priming."},
    {219, 351, 52, kLooksGood},
    {219, 352, 53,
     u"Otherwise, click Clean Again to clean the printheads again.  If this does not fix the problem, replace the "
     u"printheads."},
    {219, 200, 54, u"&Clean Again"},
    {289, 0, 38, u"Align Print Cartridges"},
    {289, 362, 77, u"Specify the type of print cartridges installed in your printer"},
    {289, 200, 21, u"Con&tinue"},
    {440, 0, 228, u"Print Configuration Page"},
    {440, 379, 229,
     u"Print a configuration page to obtain hardware and firmware information about the device. Information on "
     u"network settings may also be shown if the device is connected to the network"},
    {440, 380, 230, u"Click Print Page to print the configuration page.."},
    {440, 381, 160, u"&Print Page"},
};

// The picture of each page, from the UI resource module.
constexpr int kPagePictures[][2] = {{227, 282}, {229, 279}, {456, 260}, {230, 281}, {222, 281},
                                    {220, 256}, {221, 256}, {219, 256}, {440, 259}, {459, 267}};

bool Printable(BYTE b) { return b >= 0x20 && b < 0x7F; }

// The page procedures the pages get: each finds its object by the page
// window and forwards the message to the object's slot. The object comes
// in lParam of WM_INITDIALOG and must be valid and have no wizard window yet.
template <int (CPrinterServices::*Slot)(HWND, UINT, WPARAM, LPARAM)>
INT_PTR CALLBACK EntryProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  try {
    if (message == WM_INITDIALOG) {
      auto* object = reinterpret_cast<CPrinterServices*>(lParam);
      if (!object || !object->IsValid() || !SrvChainSetWizard(object, page)) {
        EndDialog(page, IDCANCEL);
        return FALSE;
      }
    }
    SrvChainNode* node = SrvChainFindByWizard(page);
    if (!node || !node->object) return FALSE;
    return (node->object->*Slot)(page, message, wParam, lParam);
  } catch (...) {
    EndDialog(page, IDCANCEL);
    return FALSE;
  }
}

const DLGPROC AlignPageDlgProc = EntryProc<&CPrinterServices::AlignPageProc>;
const DLGPROC AlignPatternDlgProc = EntryProc<&CPrinterServices::AlignPatternProc>;
const DLGPROC AlignConfirmDlgProc = EntryProc<&CPrinterServices::AlignConfirmPageProc>;
const DLGPROC MaintenanceDlgProc = EntryProc<&CPrinterServices::MaintenancePageProc>;
const DLGPROC CleanDlgProc = EntryProc<&CPrinterServices::CleanPageProc>;

bool Ends(int answer) { return answer == 2 || answer == 106; }

}  // namespace

int CPrinterServices::ShowWizardPage(HWND parent, int templateId, DLGPROC proc) {
  try {
    if (!IsValid()) return 106;
    const void* tmpl = proc ? library_.LoadDialogTemplate(WORD(templateId)) : nullptr;
    if (!tmpl) return 2;
    SrvChainClearWizard(this);
    const INT_PTR answer = DialogBoxIndirectParamW(module_, static_cast<LPCDLGTEMPLATEW>(tmpl), parent, proc,
                                                   reinterpret_cast<LPARAM>(this));
    // A page that could not come up at all counts as cancelled: no job may
    // follow a page nobody saw.
    return answer == -1 ? 2 : int(answer);
  } catch (...) {
    return 106;
  }
}

int CPrinterServices::ShowMessage(HWND parent, int textId) {
  try {
    const std::u16string text = Text(textId, nullptr), caption = Text(155, nullptr);
    if (text.empty() || caption.empty()) return 106;
    return MessageBoxW(parent, text.c_str(), caption.c_str(), MB_ICONWARNING);
  } catch (...) {
    return 106;
  }
}

void CPrinterServices::SetWizardTexts(HWND page) {
  const int current = wizardTemplate_;
  auto set = [&](int control, int textId, const char16_t* text) {
    SetControlText(textId, control ? GetDlgItem(page, control) : page, text);
  };
  if (current == 227) {
    set(0, 173, u"Calibrate the Device");
    if (platform::EqualsNoCase(std::u16string_view(alignmentKind_), u"AutomaticAlign")) {
      set(217, 176, u"This procedure calibrates the Device to give you the best possible print quality.");
      set(218, 178,
          u"Click Calibrate to Calibrate the device now.  This takes about two minute and uses one sheets of paper.");
      set(219, 177,
          u"Your device does an automatic calibration when a print cartridge is installed.If you notice "
          u"misalignment, however ,you should calibrate the device");
      set(226, 174, u"C&alibrate");
    } else {
      set(217, 39, u"This procedure aligns the printheads to give you the best possible print quality..");
      set(219, 40, u"Click Align to align the printheads now.  This takes about one minute and uses two sheets of paper.");
      set(226, 41, u"A&lign");
    }
  }
  for (const PageText& t : kPageTexts)
    if (t.page == current) set(t.control, t.textId, t.text);
  set(IDCANCEL, 42, u"&Cancel");
  set(241, 154, u"P&rime");
  set(225, 49, u"&Done");
}

void CPrinterServices::PaintWizardPicture(HWND page) {
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(page, &ps);
  int bitmap = 0;
  for (const auto& p : kPagePictures)
    if (p[0] == wizardTemplate_) bitmap = p[1];
  HMODULE resources = common_.resourceModule();
  HWND control = GetDlgItem(page, 903);
  if (bitmap && resources && control && dc) {
    RECT r{};
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
    if (HBITMAP picture = LoadBitmapW(resources, MAKEINTRESOURCEW(bitmap))) {
      HDC memory = CreateCompatibleDC(dc);
      if (memory) {
        HGDIOBJ old = SelectObject(memory, picture);
        BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, memory, 0, 0, SRCCOPY);
        SelectObject(memory, old);
        DeleteDC(memory);
      }
      DeleteObject(picture);
    }
  }
  EndPaint(page, &ps);
}

int CPrinterServices::WizardPageProc(HWND page, UINT message, WPARAM wParam, LPARAM) {
  if (!IsValid()) {
    EndDialog(page, IDCANCEL);
    return FALSE;
  }
  switch (message) {
    case WM_INITDIALOG:
      SetWizardTexts(page);
      if (wizardTemplate_ == 289) FillCartridgeList(page);
      return FALSE;
    case WM_PAINT:
      PaintWizardPicture(page);
      return FALSE;
    case WM_NOTIFY:
      return TRUE;
    case WM_COMMAND: {
      if (HIWORD(wParam) != 0) return FALSE;
      const int id = LOWORD(wParam);
      switch (id) {
        case 2: case 200: case 216: case 225: case 226: case 241:
          if (wizardTemplate_ == 289) cartridgeKind_ = ApplyCartridgeChoice(page);
          EndDialog(page, id);
          return TRUE;
        case 358:
          alignmentPageRequested_ = 1;
          OnWizardChoice();
          return TRUE;
        case 362:
          alignmentPageRequested_ = 0;
          EndDialog(page, 362);
          return TRUE;
        case 381:
          EndDialog(page, 381);
          return TRUE;
        default:
          return FALSE;
      }
    }
    default:
      return FALSE;
  }
}

const BYTE* CPrinterServices::LoadMaintenanceJob(int job, DWORD* size) {
  if (size) *size = 0;
  if (!maintenanceModule_) return nullptr;
  HRSRC found = FindResourceExW(maintenanceModule_, MAKEINTRESOURCEW(kMaintenanceJobType), MAKEINTRESOURCEW(job),
                                MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL));
  if (!found) return nullptr;
  const DWORD bytes = SizeofResource(maintenanceModule_, found);
  HGLOBAL data = LoadResource(maintenanceModule_, found);
  const void* locked = data ? LockResource(data) : nullptr;
  if (!locked) return nullptr;
  if (size) *size = bytes;
  return static_cast<const BYTE*>(locked);
}

int CPrinterServices::SendMaintenanceJob(int job, int nameId) {
  try {
    if (!IsValid()) return 0;
    std::u16string name = Text(nameId, nullptr);
    if (name.empty()) name = Text(88, u"Maintenance");
    name = name.substr(0, 63);
    DWORD size = 0;
    const BYTE* bytes = LoadMaintenanceJob(job, &size);
    if (!bytes || size == 0) return 0;
    return SendRawJob(printerName_, bytes, bytes + size, name.c_str());
  } catch (...) {
    return 0;
  }
}

void CPrinterServices::LoadMaintenanceModule(OEMUIPSPARAM* param) {
  try {
    if (maintenanceModule_ || !param) return;
    HANDLE printer = coreHelper_ ? coreHelper_->GetPrinterHandle() : nullptr;
    if (!printer) return;
    char16_t file[CVorlaIniHelper::kMinOutput + 1] = u"TOVSIB38.DLL";
    CVorlaIniHelper ini;
    if (ini.Open(printer)) ini.GetComponentFileName(file, u"TOVSIB38.DLL", u"Component_R_E");
    file[CVorlaIniHelper::kMinOutput] = 0;
    if (!IsDependentFile(printer, file)) return;
    char16_t* path = nullptr;
    if (GetDriverFilePath(printer, &path, file) && path) maintenanceModule_ = LoadLibraryW(path);
    delete[] path;
  } catch (...) {
  }
}

int CPrinterServices::GetCartridgeKind() {
  char keyword[64] = {};
  if (!GetDriverSetting("JXConfigureCartridgeOption", keyword)) return 0;
  keyword[sizeof keyword - 1] = 0;
  const std::u16string option(keyword, keyword + std::strlen(keyword));
  static constexpr const char16_t* kKinds[] = {u"TriColorCartridge", u"BlackColorCartridge", u"PhotoColorCartridge",
                                               u"BlackTriColorCartridge", u"PhotoTriColorCartridge"};
  for (int i = 0; i < 5; ++i)
    if (platform::EqualsNoCase(std::u16string_view(option), kKinds[i])) return i + 1;
  return 0;
}

void CPrinterServices::FillCartridgeList(HWND page) {
  HWND combo = GetDlgItem(page, 356);
  char16_t** names = nullptr;
  int32_t count = 0;
  if (!combo || !coreHelper_ || coreHelper_->EnumOptionDisplayNames(kCartridgeFeature, &names, &count, 0) != 0 ||
      !names) {
    FreePointerArray(reinterpret_cast<void**>(names), count);
    return;
  }
  int32_t current = -1;
  coreHelper_->GetOptionIndex(kCartridgeFeature, &current, -1, 0);
  for (int32_t i = 0; i < count; ++i) {
    if (!names[i]) continue;
    const LRESULT item = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(names[i]));
    SendMessageW(combo, CB_SETITEMDATA, WPARAM(item), LPARAM(i));
    if (i == current) SendMessageW(combo, CB_SETCURSEL, WPARAM(item), 0);
  }
  FreePointerArray(reinterpret_cast<void**>(names), count);
}

int CPrinterServices::ApplyCartridgeChoice(HWND page) {
  HWND combo = GetDlgItem(page, 356);
  const LRESULT item = combo ? SendMessageW(combo, CB_GETCURSEL, 0, 0) : CB_ERR;
  if (item != CB_ERR && coreHelper_) {
    const LRESULT index = SendMessageW(combo, CB_GETITEMDATA, WPARAM(item), 0);
    if (index != CB_ERR) coreHelper_->SetOptionByIndex(kCartridgeFeature, int32_t(index), -1, 0);
  }
  return GetCartridgeKind();
}

int CPrinterServices::PrintConfigurationPage(HWND page) {
  try {
    if (warnBeforeMaintenance_) {
      const int warned = ShowMessage(page, 85);
      if (Ends(warned)) return warned;
    }
    wizardTemplate_ = 440;
    const int answer = ShowWizardPage(page, rightToLeft_ ? 442 : 440, MaintenanceDlgProc);
    if (!Ends(answer) && !SendMaintenanceJob(17, 227)) return 106;
    return answer;
  } catch (...) {
    return 106;
  }
}

int CPrinterServices::CalibrateDevice(HWND page) {
  try {
    if (warnBeforeMaintenance_) {
      const int warned = ShowMessage(page, 85);
      if (Ends(warned)) return warned;
    }
    wizardTemplate_ = 227;
    int answer = ShowWizardPage(page, rightToLeft_ ? 400 : 227, AlignPageDlgProc);
    if (Ends(answer)) return answer;
    if (PrintAlignmentPage(page) != 1) return 106;
    for (;;) {
      wizardTemplate_ = 228;
      answer = ShowWizardPage(page, rightToLeft_ ? 401 : 228, AlignPatternDlgProc);
      if (Ends(answer)) return answer;
      if (SendAlignmentSelections(page) != 1 || FinishAlignment(page) != 1) return 106;
      wizardTemplate_ = 229;
      answer = ShowWizardPage(page, rightToLeft_ ? 402 : 229, AlignConfirmDlgProc);
      if (answer != 226) return answer;
    }
  } catch (...) {
    return 106;
  }
}

int CPrinterServices::CleanPrintCartridges(HWND page) {
  try {
    if (warnBeforeMaintenance_) {
      const int warned = ShowMessage(page, 85);
      if (Ends(warned)) return warned;
    }
    for (;;) {
      wizardTemplate_ = 230;
      int answer = ShowWizardPage(page, rightToLeft_ ? 410 : 230, MaintenanceDlgProc);
      if (Ends(answer)) return answer;
      if (!StartCleaning(page)) return 106;
      wizardTemplate_ = 236;
      answer = ShowWizardPage(page, rightToLeft_ ? 411 : 236, CleanDlgProc);
      if (answer == 200) {
        if (cleaningRepeat_) return 200;
        continue;
      }
      if (answer != 241) return answer;
      if (cleaningRepeat_ != 1) return 241;
      int warned = 0;
      if (warnBeforeMaintenance_) {
        warned = ShowMessage(page, 85);
        if (Ends(warned)) return warned;
      }
      if (!ContinueCleaning(page)) return 106;
      return warnBeforeMaintenance_ ? warned : 241;
    }
  } catch (...) {
    return 106;
  }
}

int CPrinterServices::PrintColorUsageLog() {
  IDeviceIoSnmpSession* channel = nullptr;
  IDeviceIoVariableList* request = nullptr;
  try {
    if (FAILED(CoCreateInstance(CLSID_DeviceIoSnmpSession, nullptr, CLSCTX_ALL, IID_IDeviceIoSnmpSession,
                                reinterpret_cast<void**>(&channel))) ||
        !channel)
      return 0;
    if (FAILED(channel->Renew(printerName_))) {
      channel->Release();
      return 0;
    }
    // Only a secondary raw port has a community of its own; otherwise the
    // server uses the one published for the device.
    std::u16string community;
    {
      PrinterPort port(printerName_, nullptr);
      if (port.ResolvePortData() && port.IsSecondaryRawPort()) community = port.GetSnmpCommunity();
    }
    const DWORD keep = 0xFFFFFFFF;
    channel->Configure(community.empty() ? nullptr : community.c_str(), 0, 1, keep, keep, keep, keep);
    if (FAILED(CoCreateInstance(CLSID_DeviceIoVariableList, nullptr, CLSCTX_ALL, IID_IDeviceIoVariableList,
                                reinterpret_cast<void**>(&request))) ||
        !request) {
      channel->Close();
      channel->Release();
      return 0;
    }
    request->Clear();
    request->SetOid(0, kColorUsageLogOid);
    HRESULT status = E_FAIL;
    if (SUCCEEDED(channel->Get(request)) && SUCCEEDED(request->GetStatus(0, &status)) && status == S_OK) {
      BYTE type = 0;
      BYTE* data = nullptr;
      DWORD length = 0;
      if (SUCCEEDED(request->GetValue(0, &type, &data, &length))) StoreColorUsageLog(type, data, length);
      if (data) CoTaskMemFree(data);
    }
    // The device starts a new log once it is told 2.
    request->Clear();
    request->SetOid(0, kColorUsageLogOid);
    const BYTE two[4] = {2, 0, 0, 0};
    request->SetValue(0, 2, two, sizeof two);
    channel->Set(request);
    request->GetStatus(0, &status);
    channel->Close();
    request->Clear();
    request->Release();
    channel->Release();
    return 1;
  } catch (...) {
    if (request) request->Release();
    if (channel) channel->Release();
    return 0;
  }
}

void CPrinterServices::StoreColorUsageLog(int type, const BYTE* data, DWORD length) {
  // The sheet's own handle of the queue carries the right to change its data.
  HANDLE printer = coreHelper_ ? coreHelper_->GetPrinterHandle() : nullptr;
  if (!printer) return;
  auto storeText = [&](const std::u16string& text) {
    SetPrinterDataW(printer, const_cast<LPWSTR>(kColorUsageLogValue), REG_SZ,
                    reinterpret_cast<LPBYTE>(const_cast<char16_t*>(text.c_str())), DWORD(2 * (text.size() + 1)));
  };
  auto widened = [](const BYTE* from, DWORD n) {
    std::u16string text;
    for (DWORD i = 0; i < n; ++i) text.push_back(char16_t(from[i]));
    // A closing zero byte is the text's end, not a character of it.
    while (!text.empty() && text.back() == 0) text.pop_back();
    return text;
  };
  if (type == 0 || type == 4 || type == 5) {
    BYTE old[100] = {};
    DWORD oldType = 0, needed = 0;
    GetPrinterDataW(printer, const_cast<LPWSTR>(kColorUsageLogValue), &oldType, old, sizeof old, &needed);
    auto printable = [&](DWORD from) {
      for (DWORD i = from; i < length; ++i)
        if (!Printable(data[i]) && !(data[i] == 0 && i + 1 == length)) return false;
      return true;
    };
    if (length == 0 || !data) {
      storeText(u"");
    } else if (length >= 2 && data[0] == 1 && (data[1] == 21 || data[1] == 11) && printable(2)) {
      storeText(widened(data + 2, length - 2));
    } else if (length >= 2 && data[0] == 2 && data[1] == 78) {
      std::u16string text;
      for (DWORD i = 2; i + 1 < length; i += 2) text.push_back(char16_t(data[i] | (data[i + 1] << 8)));
      while (!text.empty() && text.back() == 0) text.pop_back();
      storeText(text);
    } else if (printable(0) || oldType == REG_SZ) {
      storeText(widened(data, length));
    } else {
      SetPrinterDataW(printer, const_cast<LPWSTR>(kColorUsageLogValue), REG_BINARY, const_cast<BYTE*>(data), length);
    }
  } else if ((type == 1 || type == 2 || type == 8) && data && length == 4) {
    DWORD value = 0;
    std::memcpy(&value, data, 4);
    SetPrinterDataW(printer, const_cast<LPWSTR>(kColorUsageLogValue), REG_DWORD, reinterpret_cast<LPBYTE>(&value),
                    sizeof value);
  }
}

// The pages of the family's own wizards.
int CPrinterRavelin::CalibrateDevice(HWND page) {
  try {
    if (warnBeforeMaintenance_) {
      const int warned = ShowMessage(page, 85);
      if (Ends(warned)) return warned;
    }
    for (;;) {
      wizardTemplate_ = 227;
      int answer = ShowWizardPage(page, rightToLeft_ ? 400 : 227, AlignPageDlgProc);
      if (Ends(answer)) return answer;
      if (SendMaintenanceJob(14, 149) != 1) return 106;
      wizardTemplate_ = 456;
      answer = ShowWizardPage(page, 456, AlignConfirmDlgProc);
      if (answer != 226) return answer;
    }
  } catch (...) {
    return 106;
  }
}

int CPrinterRavelin::CleanPrintCartridges(HWND page) {
  try {
    LoadCleaningJobs();
    if (warnBeforeMaintenance_) {
      const int warned = ShowMessage(page, 85);
      if (Ends(warned)) return warned;
    }
    struct Step {
      int page, rtl;
      DLGPROC proc;
    };
    for (;;) {
      wizardTemplate_ = 222;
      int answer = ShowWizardPage(page, rightToLeft_ ? 406 : 222, MaintenanceDlgProc);
      if (Ends(answer)) return answer;
      // Each level's job, then the page that shows its result.
      const Step steps[3] = {{220, 404, CleanDlgProc}, {221, 405, CleanDlgProc}, {219, 403, CleanDlgProc}};
      for (int level = 0; level < 3; ++level) {
        if (!SendCleaningLevel(level)) return 106;
        wizardTemplate_ = steps[level].page;
        answer = ShowWizardPage(page, rightToLeft_ ? steps[level].rtl : steps[level].page, steps[level].proc);
        if (Ends(answer) || answer == 225) return answer;
      }
      if (answer == 200) continue;
      if (warnBeforeMaintenance_) return ShowMessage(page, 85);
      return answer;
    }
  } catch (...) {
    return 106;
  }
}

int CPrinterRavelin::SendCleaningLevel(int level) {
  if (!IsValid() || level < 0 || level > 2) return 0;
  const int name = level < 2 ? 61 : 91;
  for (int i = 0; i < 3; ++i)
    if (const int job = cleaningJobs_[1 + 3 * level + i]) SendMaintenanceJob(job, name);
  return SendMaintenanceJob(cleaningJobs_[0], name);
}

bool CPrinterRavelin::LoadCleaningJobs() {
  for (uint16_t& job : cleaningJobs_) job = 0;
  char16_t** texts = nullptr;
  int32_t count = 0;
  const bool read =
      common_.featureList().GetOptionKeywords(coreHelper_, this, u"JXCleaningFilesData", &texts, &count, 0) == 0 &&
      texts && count == 4;
  if (read) {
    for (int t = 0; t < 4; ++t) {
      const std::u16string text = texts[t] ? texts[t] : u"";
      int taken = 0;
      size_t at = text.find(u'_');
      while (at != std::u16string::npos) {
        const size_t next = text.find(u'_', at + 1);
        const std::u16string token = text.substr(at + 1, next == std::u16string::npos ? next : next - at - 1);
        at = next;
        uint32_t number = 0;
        for (char16_t c : token)
          if (c >= u'0' && c <= u'9') number = number * 10 + (c - u'0');
        if (t == 0) {
          cleaningJobs_[0] = uint16_t(number);  // the last number counts
        } else if (taken < 3) {
          cleaningJobs_[1 + 3 * (t - 1) + taken] = uint16_t(number);
        }
        ++taken;
      }
    }
  }
  FreePointerArray(reinterpret_cast<void**>(texts), count);
  return read;
}

int CPrinterRavelin::PrintAlignmentPage(HWND) {
  if (cartridgeKind_ < 1 || cartridgeKind_ > 5) return 0;
  return SendMaintenanceJob(12, 149);
}
