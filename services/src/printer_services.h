// The object behind one "Services" page of a printer's property sheet.
#pragma once
#include <cstdint>
#include <string>

#include "device.h"
#include "foundation/component_library.h"
#include "foundation/jx_common.h"
#include "win32/unidrv_oemui.h"
#include "win32/windows.h"

class IJXCoreUIHelper;
class JXOemCUICoreHelper;
class CSMemBlock;
struct IPrintOemDriverUI;

// Errors inside the module: the thread's last error is set to the code and
// this is thrown; every export catches it.
struct CExceptSetLastErr {
  explicit CExceptSetLastErr(DWORD c) : code(c) { SetLastError(c); }
  DWORD code;
};

// The About record: texts prepared at construction, shown by the dialog.
struct CJXAboutDlg {
  virtual ~CJXAboutDlg() = default;
  HWND dialog = nullptr;
  HWND notice = nullptr;
  HWND rights = nullptr;
  char16_t title[260] = {};
  char16_t version[256] = {};
  char16_t driver[256] = {};
};

// The control ids of the page, in the order their handles are cached.
inline constexpr int kPageControls[] = {
    211, 430, 428, 427, 426, 389, 421, 422, 388, 385, 392, 212, 101, 394, 400, 401, 207, 417, 386, 384, 391, 387,
    393, 390, 423, 424, 218, 402, 208, 221, 222, 224, 225, 395, 408, 410, 411, 412, 409, 209, 396, 210, 397, 213,
    398, 214, 399, 215, 893, 106, 216, 403, 103, 217, 1000, 104, 120, 1001, 105, 118, 407, 107, 223, 108, 111, 102,
    109};
inline constexpr size_t kPageControlCount = sizeof kPageControls / sizeof kPageControls[0];

// Go (427) on the device's own entry of the Internet-services list: the
// launch checks the address first. No control has this id.
inline constexpr int kDeviceEntryCommand = 0x10427;

class CPrinterServices {
 public:
  CPrinterServices(ComponentLibrary* library, OEMUIPSPARAM* param, IJXCoreUIHelper* coreHelper,
                   IPrintOemDriverUI* driverUI, HINSTANCE module);
  virtual ~CPrinterServices();
  CPrinterServices(const CPrinterServices&) = delete;
  CPrinterServices& operator=(const CPrinterServices&) = delete;

  virtual int IsValid();
  virtual INT_PTR PageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
  virtual int CalibrateDevice(HWND page);
  virtual int CleanPrintCartridges(HWND page);
  virtual int PrintConfigurationPage(HWND page);
  virtual int CalibrateColor(HWND) { return 0; }
  virtual int PrintColorUsageLog();
  virtual int LaunchService(int command, const char16_t* target, const char16_t* extra);
  virtual int GetServiceResources(const char16_t* keyword, int* textId, int* bitmapId, int* thirdId);
  virtual INT_PTR OnOtherCommand(HWND, UINT, WPARAM, LPARAM) { return 0; }
  virtual int AlignPageProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return WizardPageProc(w, m, wp, lp); }
  virtual void DrawMaskedBitmap(HWND page, HDC dc, int imageId, int maskId, int controlId, HMODULE module,
                                PAINTSTRUCT* paint);
  virtual int AlignPatternProc(HWND, UINT, WPARAM, LPARAM) = 0;
  virtual int AlignConfirmPageProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return WizardPageProc(w, m, wp, lp); }
  virtual int MaintenancePageProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return WizardPageProc(w, m, wp, lp); }
  virtual int CleanPageProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return WizardPageProc(w, m, wp, lp); }
  virtual int WizardPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
  virtual int Reserved() { return 0; }
  // The maintenance jobs: defined beside SendMaintenanceJob, so that code
  // that only calls them through the page's object (the tests) never holds
  // a copy of their bodies.
  virtual int PrintAlignmentPage(HWND);
  virtual int SendAlignmentSelections(HWND page) = 0;
  virtual int FinishAlignment(HWND);
  virtual int StartCleaning(HWND);
  virtual int ContinueCleaning(HWND);
  virtual INT_PTR OnHelp(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
  virtual int ShowHelpTopic(HWND page, int x, int y, int kind, const int (*table)[2], HWND window);
  virtual void SetInternetServiceCount(int count);
  virtual int OnWizardChoice() { return 1; }
  // A page of the maintenance wizards by its id: its right-to-left template
  // where it has one, the entry procedure of its kind; the page's end code
  // (2 for an id that is no wizard page).
  virtual int ShowMaintenancePage(HWND parent, int pageId);

  int SetControlText(int textId, HWND control, const char16_t* defaultText);
  int GetDriverSetting(const char* feature, char* out);
  // Loads the driver's maintenance module once; the handle stays with the object.
  void LoadMaintenanceModule(OEMUIPSPARAM* param);
  // A modal wizard page of this module's templates: its end code, 2 when the
  // template or procedure is missing (or the page could not come up), 106
  // when the object is not valid.
  int ShowWizardPage(HWND parent, int templateId, DLGPROC proc);
  // A warning box with text `textId`: its answer, 106 without a text.
  int ShowMessage(HWND parent, int textId);
  // Sends maintenance job `job` of the maintenance module unchanged as a
  // RAW job; true when every byte was written.
  int SendMaintenanceJob(int job, int nameId);
  const BYTE* LoadMaintenanceJob(int job, DWORD* size);
  int GetCartridgeKind();
  void FillCartridgeList(HWND page);
  int ApplyCartridgeChoice(HWND page);
  // Stores a colour-usage log answer (a device-I/O value type) as the
  // queue's printer data by the kind of bytes it holds.
  void StoreColorUsageLog(int type, const BYTE* data, DWORD length);

  // What tests and the host's dumps read of the page.
  bool HasWebAddress() const { return hasWebAddress_; }
  const char16_t* WebAddress() const { return webAddress_; }
  const CJXAboutDlg& About() const { return about_; }
  const char16_t* PrinterName() const { return printerName_; }
  HINSTANCE ModuleHandle() const { return module_; }
  CDevice* Device() const { return device_; }

 protected:
  // Frees what the object owns (the destructor, and a construction that failed).
  void ReleaseOwned();
  HWND Control(int id) const;
  void CacheControls(HWND page);
  INT_PTR OnInitDialog(HWND page, LPARAM lParam);
  INT_PTR OnCommand(HWND page, WPARAM wParam, LPARAM lParam);
  void OnPaint(HWND page);
  void ShowAbout(HWND page);
  void FillAboutRecord(const DRIVER_INFO_6W* info);
  std::u16string Text(int id, const char16_t* defaultText);
  // The service rows and the Internet-services list, built at WM_INITDIALOG.
  INT_PTR BuildRows(HWND page);
  void BuildInternetServices(HWND page);
  void ShowRow(int button, int label, bool enabled);
  void AddRowImage(int button, int imageId);
  bool OptionValue(const char16_t* keyword, std::u16string* value);
  void OnServicesSelection(HWND page);
  // Places the rows built (count: rows and maintenance rows) one under the other.
  void LayoutServiceRows(int count);
  // Launches: the command lines, URLs and help files of the rows.
  void ShowLaunchFailure(int command);
  bool StartCommandLine(int command, const std::u16string& line);
  void StartUrl(int command, const std::u16string& url, const std::u16string& browser);
  std::u16string HalvornCommandLine(const char16_t* tab);
  std::u16string DeviceHelpUrl(const char16_t* target, const std::u16string* helpPath);
  void LocalizeSupportUrl(std::u16string* url, bool* withModel);
  int ContextTopic(int control) const;
  int ShowTopicFile(HWND window, int topic);
  void LaunchRemoteSupport();
  void LaunchToolbox();
  int LaunchHelpFile(int command);
  void LaunchSupportWebsite();

  int wizardTemplate_ = 0;
  bool rightToLeft_ = false;
  int warnBeforeMaintenance_ = 0;
  int cleaningRepeat_ = 1;
  CJXCommon common_;
  ComponentLibrary library_;
  CSMemBlock* nameBlock_ = nullptr;
  char16_t* printerName_ = nullptr;
  size_t printerNameLength_ = 0;
  HINSTANCE module_ = nullptr;
  LONG commandCounter_ = 0;
  char16_t helpFile_[261] = {};
  HMODULE maintenanceModule_ = nullptr;
  char16_t alignmentKind_[17] = {};
  char16_t webAddress_[256] = {};
  bool hasWebAddress_ = false;
  JXOemCUICoreHelper* coreHelper_ = nullptr;
  OEMUIPSPARAM* param_ = nullptr;
  POEMUIOBJ oemuiobj_ = nullptr;
  IPrintOemDriverUI* driverUI_ = nullptr;
  BYTE* driverInfo_ = nullptr;
  CJXAboutDlg about_;
  int helpTopics_[16];
  int internetSelection_ = 0;
  int internetServiceCount_ = 0;
  int rowFlags_ = 0;
  bool helperXmlFound_ = false;
  std::u16string helperXml_;
  bool alternativeToolbox_ = false;
  bool internetShown_ = false;
  HWND controls_[kPageControlCount] = {};
  RECT rects_[kPageControlCount] = {};
  HBITMAP rowImages_[13] = {};
  int rowImageCount_ = 0;
  // Rows shown, by button id (management and documentation rows among them).
  bool shown_[1002] = {};
  int supportWebsiteIndex_ = -1;
  // The pictures of the image-quality troubleshoot and queue rows: their
  // rows' bitmap ids, painted as image and mask.
  int iqPaintBitmap_ = 0;
  int queuePaintBitmap_ = 0;
  int cleanTextId_ = 0;
  // The web-server paths of the status-page rows: each page has its own.
  char16_t statusPaths_[5][256] = {};
  int statusCount_ = 0;
  struct InternetEntry {
    uint32_t bitmap = 0;
    char16_t name[256] = {};
    char16_t description[256] = {};
    char16_t address[260] = {};
    // The device's own entry: an address the device gave, checked before it
    // goes to the browser.
    bool fromDevice = false;
  };
  InternetEntry* internetEntries_ = nullptr;
  int internetEntryCount_ = 0;
  CDevice* device_ = nullptr;
  // 0: a URL goes to the browser's command line; 1 (after the first program
  // started): through the shell.
  int launchMode_ = 0;
  // Whether each status path was read (an unread one launches the default).
  bool statusPathRead_[5] = {};
  // The paths of the check-media, manage-queue, user-documentation and
  // troubleshoot rows and the two help paths (documentation and image-quality
  // troubleshoot rows); absent ones give the built-in path.
  enum RowPath { kMediaPath, kQueuePath, kDocumentsPath, kTroublePath, kHelpPath1, kHelpPath2, kRowPathCount };
  std::u16string rowPaths_[kRowPathCount];
  bool rowPathRead_[kRowPathCount] = {};
  // The chosen values of the alignment sets A-D (a marker while not chosen).
  int32_t alignValues_[4] = {};
  int cartridgeKind_ = 0;
  int alignmentPageRequested_ = 0;
  // The result-page job, then three cleaning levels of three jobs each.
  uint16_t cleaningJobs_[10] = {};

 private:
  void SetWizardTexts(HWND page);
  void PaintWizardPicture(HWND page);
};

// The concrete services object of the family.
class CPrinterRavelin : public CPrinterServices {
 public:
  using CPrinterServices::CPrinterServices;
  // The pattern dialog (template 228): one chosen pattern in each of the
  // four sets, Continue only when all four are chosen.
  int AlignPatternProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) override;
  // The chosen patterns as device settings, sent as one RAW job.
  int SendAlignmentSelections(HWND page) override;
  // Prints the alignment job and asks for confirmation.
  int CalibrateDevice(HWND page) override;
  // Up to three cleaning levels, each after its own page.
  int CleanPrintCartridges(HWND page) override;
  int PrintAlignmentPage(HWND page) override;
  // Print Page on an alignment page: prints the alignment page; 0 when it
  // could not go out.
  int OnWizardChoice() override;
  // The jobs of one level (0-2) of the cleaning table, then its closing job.
  int SendCleaningLevel(int level);
  // The cleaning table from the four texts of "JXCleaningFilesData".
  bool LoadCleaningJobs();
};
