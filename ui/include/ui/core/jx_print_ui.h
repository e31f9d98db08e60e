// The UI plug-in object: the one object the generic driver's UI module
// creates and calls for every sheet, document event, capability query and
// printer event of a queue.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/jx_dialog_utility.h"
#include "settings/devmode/devmode_zlib.h"
#include "settings/preconfig/dmc_store.h"
#include "ui/core/about_tab.h"
#include "ui/core/event_mapping.h"
#include "ui/core/gdiplus_session.h"
#include "ui/core/printer_queue_info.h"
#include "ui/core/sheet_user_data.h"
#include "ui/features/jx_tree_view.h"
#include "ui/features/jx_xml_parser.h"
#include "ui/jobstorage/destination_tab.h"
#include "ui/preview/page_preview.h"
#include "ui/shortcuts/shortcut_tabs.h"
#include "ui/tabs/tab_page.h"
#include "ui/tabs/effects_tab.h"
#include "ui/tabs/finishing_tab.h"
#include "win32/unidrv.h"
#include "win32/compstui.h"
#include "win32/unidrv_ui.h"

class CBIDI;
class JXOemCUICoreHelper;
class CoreGPDPPDHelper;
class CJXPrintUI;
struct UserFormRecord;

// What a property page knows of its sheet; the address of a record is the
// page's lParam.
struct PageContext {
  void* tab = nullptr;
  CJXTreeView* treeView = nullptr;
  CJXPagePreview* preview = nullptr;
  PrinterQueueInfo* queueInfo = nullptr;
  CJXXmlParser* xmlParser = nullptr;
  CJXPrintUI* ui = nullptr;
};

// The pages of a sheet, in the order of their context records.
enum PageIndex : int {
  kPageColor = 0,
  kPageAbout,
  kPageJobStorage,
  kPagePaperQuality,
  kPageOutput,
  kPageFinishing,
  kPageEffects,
  kPageShortcuts,
  kPageSimplifiedShortcuts,
  kPageAccounting,
  kPagePirra,
  kPageEmbeddedAccounting,
  kPagePrintProof,
  kPageCount
};

// The procedure of a page that shows its template and takes part in the
// commit: the sheet's page count at WM_INITDIALOG, the commit when the last
// page applies.
INT_PTR CALLBACK CommitOnlyPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

// The bins answer of the core driver wins when it lists more bins than the
// plug-in: the count is raised to the core's and, for DC_BINS with an output
// buffer, the added slots hold 0xFFFF. Counts are compared unsigned; a core
// answer of -1 pads nothing.
void ApplyCoreBinCount(WORD capability, PVOID output, DWORD coreResult, DWORD* result);

// An empty job-storage job name of `block` becomes string 3058 of `module`
// in the UI language, or "<Automatic>".
void FillEmptyJobName(JXBlock block, HMODULE module);

// Reads HKCU sub key\value (the key is created when missing) into a new[]
// buffer handed to *out, or freed when out is null.
bool ReadCurrentUserRegistryValue(const char16_t* subKey, const char16_t* valueName, BYTE** out,
                                  DWORD* size = nullptr);

// Starts a program: the command line's first token, a full path or a bare
// name of the system folder, with the whole line. A line longer than 511
// characters, or a program named by a relative path, is refused, and the
// line is shown in a message box. The handles are closed at once.
BOOL LaunchCommandLine(const char16_t* commandLine);

// The queue's resolutions from "JXResolution" ("300,600,1200") for a
// printer-selection queue: pairs (x = y) when `out` is given, the count in
// *count; 0x4DC01 when any was found, else -1.
DWORD GetResolutionList(HANDLE printer, LONG* out, DWORD* count);

// "TrayFormTable": records of a tray name, a form name (both UTF-16, ending
// in a zero character) and 4 bytes; one unit later on a PostScript queue.
bool ReadTrayFormTable(HANDLE printer, std::vector<BYTE>* table);
// The tray names of the records (at most `capacity` of them when copying,
// each a new[] string in a new[] array); *count is the number of records.
bool GetTrayNamesFromTrayFormTable(HANDLE printer, char16_t*** names, bool copy, DWORD capacity, DWORD pdlType,
                                   DWORD* count);
// Whether the device's first tray name is the tray the capability answers'
// first entry already stands for (names compared on 22 characters): the
// tray-form table lists automatic selection first, the engine's slot map
// does not.
bool LeadingTrayIsTheFirstEntry(const std::u16string& deviceFirst, const std::u16string& firstEntry);

// The module's live-object and server-lock counts.
LONG LiveUIObjectCount();
LONG volatile* UIServerLockCount();
// The plug-in's own module, recorded at process attach.
HINSTANCE UIModuleHandle();
void SetUIModuleHandle(HINSTANCE module);
// The activation contexts of the document and the device pages: -1 until
// created, used only when neither 0 nor -1.
HANDLE& DocumentActivationContext();
HANDLE& DeviceActivationContext();
// Releases each context that was created (ReleaseActCtx of Kernel32, when it
// exists) and marks it not created again.
void ReleaseActivationContexts();

// The UI object that last recorded a persistent feature option. Sheets of
// one process may run on several threads, so it is read and written whole.
extern std::atomic<CJXPrintUI*> g_currentPrintUI;

class CJXPrintUI : public IPrintOemUI2 {
 public:
  static constexpr int kMaxOwnedBuffers = 256;

  CJXPrintUI();
  virtual ~CJXPrintUI();
  CJXPrintUI(const CJXPrintUI&) = delete;
  CJXPrintUI& operator=(const CJXPrintUI&) = delete;

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  // IPrintOemUI
  HRESULT STDMETHODCALLTYPE GetInfo(DWORD mode, PVOID buffer, DWORD size, PDWORD needed) override;
  HRESULT STDMETHODCALLTYPE DevMode(DWORD mode, POEMDMPARAM param) override;
  HRESULT STDMETHODCALLTYPE PublishDriverInterface(IUnknown* unknown) override;
  HRESULT STDMETHODCALLTYPE CommonUIProp(DWORD mode, POEMCUIPPARAM param) override;
  HRESULT STDMETHODCALLTYPE DocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam) override;
  HRESULT STDMETHODCALLTYPE DevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam) override;
  HRESULT STDMETHODCALLTYPE DevQueryPrintEx(POEMUIOBJ, PDEVQUERYPRINT_INFO, PDEVMODEW, PVOID) override;
  HRESULT STDMETHODCALLTYPE DeviceCapabilities(POEMUIOBJ object, HANDLE printer, PWSTR device, WORD capability,
                                               PVOID output, PDEVMODEW devmode, PVOID privateDevmode,
                                               DWORD defaultResult, DWORD* result) override;
  HRESULT STDMETHODCALLTYPE UpgradePrinter(DWORD level, PBYTE info) override;
  HRESULT STDMETHODCALLTYPE PrinterEvent(PWSTR printerName, INT event, DWORD flags, LPARAM lParam) override;
  HRESULT STDMETHODCALLTYPE DriverEvent(DWORD event, DWORD level, LPBYTE driverInfo, LPARAM lParam) override;
  HRESULT STDMETHODCALLTYPE QueryColorProfile(HANDLE printer, POEMUIOBJ object, PDEVMODEW devmode,
                                              PVOID privateDevmode, ULONG queryMode, VOID* profileData,
                                              ULONG* profileSize, FLONG* profileFlags) override;
  HRESULT STDMETHODCALLTYPE FontInstallerDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  HRESULT STDMETHODCALLTYPE UpdateExternalFonts(HANDLE printer, HANDLE heap, PWSTR cartridges) override;
  // IPrintOemUI2
  HRESULT STDMETHODCALLTYPE QueryJobAttributes(HANDLE printer, PDEVMODEW devmode, DWORD level,
                                               LPBYTE attributes) override;
  HRESULT STDMETHODCALLTYPE HideStandardUI(DWORD mode) override;
  HRESULT STDMETHODCALLTYPE DocumentEvent(HANDLE printer, HDC hdc, INT escape, ULONG inSize, PVOID in,
                                          ULONG outSize, PVOID out, INT* result) override;

  // Helpers of the object.
  // The document tree keeps only the paper sizes and media the device lists.
  void HideOptionsTheDeviceLacks();
  // The Finishing page's poster state from the tree (availability, choice).
  void RecordPosterState();
  // The application's form in the paper item, and the custom mark.
  void SelectFormOfTheJob();
  // Whether the document sheet shows the Color page; applies a selection
  // queue's colour policy to the page first.
  bool ColorPageWanted(OEMUIPSPARAM* copy);
  CJXXmlParser* GetXmlParser();
  void GetPageContext(PageContext* out) const;
  // The context record of a page of the sheet (null out of range).
  PageContext* pageContext(int index) { return index >= 0 && index < kPageCount ? &pageContexts_[index] : nullptr; }
  void FillAutomaticJobName();
  bool CreateTabs();
  void DeleteTabs();
  // "tovdsc" + the processor's last three characters + the PDL letter +
  // suffix + ".xml" as a new[] string; 0 when no name can be built.
  int BuildHelperXmlFileName(char16_t** name, const char16_t* suffix);
  void LoadHelperXml();
  // The working settings from the job settings block of the current call.
  void LoadSettingsFromDevmode();
  // The job settings block's XPS flag, print-processor kind and spool mode
  // from the core UI helper and the queue.
  void DetermineSpoolKind();
  // The tray names of the input-slot map ("JXMInputSlotHCIMap", one name per
  // string), as GetTrayNamesFromTrayFormTable hands them out.
  bool GetTrayNamesFromInputSlotMap(HANDLE printer, char16_t*** names, bool copy, DWORD capacity, DWORD* count);

  CJXTreeView& treeView() { return treeView_; }
  PrinterQueueInfo& queueInfo() { return queueInfo_; }
  CJXCommon* devmodeHandler() const { return devmodeHandler_; }
  IPrintOemDriverUI* driverUI() const { return driverUI_; }
  IPrintCoreHelper* printCoreHelper() const { return printCoreHelper_; }
  ULONG_PTR gdiplusToken() const { return gdiplusToken_; }
  // The base name of the queue's print processor (set at registration).
  void SetPrintProcessorName(const char16_t* name);
  void SetTemporaryCoreHelper(CoreGPDPPDHelper* helper);
  CoreGPDPPDHelper* temporaryCoreHelper() const { return tempCoreHelper_; }
  CJXTabPage* paperQualityTab() const { return paperTab_; }
  CJXTabPage* shortcutsTab() const { return shortcutsTab_; }
  CJXTabPage* simplifiedShortcutsTab() const { return simplifiedShortcutsTab_; }
  CPreSets& preSets() { return preSets_; }

  // The queue's two resource modules (Component_R_B, Component_R_A), each
  // loaded once; without the UI resource module this module serves.
  void LoadComponentModules(HANDLE printer);
  HMODULE stringModule() const { return stringModule_; }
  HMODULE uiResourceModule() const { return uiResourceModule_; }

  // Imports the administrator configuration among the driver's files into
  // the queue's printer data (DMCDriverData, DMCLockData, DMCStatus, Stale,
  // DMCExist). 0 when no configuration or module could be used, else 1.
  // With `refresh` the queue's post-install initialisation runs at the end.
  int ImportDMCConfiguration(const char16_t* printerName, int mode, int refresh = 0);

  // ---- helper events of the event-mapping file ----
  // True when the object holds an event table afterwards; a missing file
  // leaves none, so a later event tries again.
  bool LoadEventMapping(KalyPrintDriver& driver);
  // Each answers the last handler's result, or its value when none ran (0
  // for printer, driver and CommonUIProp events, 1 for document and sheet
  // events). A result of 2 stops the printer, document and sheet runs.
  int RunPrinterHelperEvent(const char16_t* printerName, INT event, DWORD flags, LPARAM lParam, int32_t number);
  int RunDocumentHelperEvent(HANDLE printer, HDC hdc, INT escape, ULONG inSize, PVOID in, ULONG outSize, PVOID out,
                             INT* result, int32_t number);
  // Modules of the Init events stay loaded until the next other sheet event.
  int RunPropertySheetHelperEvent(PPROPSHEETUI_INFO info, LPARAM lParam, int32_t number);
  int RunDriverHelperEvent(DWORD event, DWORD level, LPBYTE driverInfo, LPARAM lParam, int32_t number);
  int RunCommonUIPropHelperEvent(DWORD mode, IJXCoreUIHelper* helper);
  // A sheet's helper event as the sheet handlers raise it: only when the
  // job's process key does not switch the extension off. -1 when not raised.
  int RaiseSheetHelperEvent(PPROPSHEETUI_INFO info, LPARAM lParam, int32_t number, const BYTE* privateBlock,
                            size_t blockSize);
  void ReleaseKeptHelperModules();
  // Hides the native items of the document sheet for a helper that took it over.
  void HideNativeUI();
  // The configuring program's Velmar settings applied to the document tree,
  // each annotated to its ticket manager when it asks for annotations.
  // Always 1.
  int ApplyVelmarItems(const BYTE* privateBlock, size_t blockSize);
  // ---- state the Advanced tree's callback shares with the object ----
  // Set to leave the document sheet without applying at the next tree call.
  int32_t closeRequest = 0;
  // A page other than the tabs changed the settings: 1 makes the tabs report
  // the sheet changed; cleared at apply.
  int32_t changedElsewhere = 0;
  // Answers the common property-sheet library for a page of the document
  // sheet (CPSFUNC_SET_RESULT); the library's answer, 0 without a sheet.
  LONG_PTR SetPageResult(int pageIndex, LRESULT result);
  // The last change of the minimize-margins item: {changed, selection}.
  int32_t minimizeMarginsChanged = 0;
  int32_t minimizeMarginsSelection = 0;
  CJXFinishingTab& finishingTab() { return finishingTab_; }
  const CEventLinkedList* eventTable() const { return eventTable_; }
  size_t keptHelperModuleCount() const { return keptHelperModules_.size(); }

  // ---- option trees ----
  // The three items of the document tree (the group, orientation 103 and
  // page order 104) and the document-tree callback with its context.
  // Always 1.
  int AddLayoutOptionItems();
  // The feature catalogues of the sheet's helpers and their comparison, only
  // in self-test mode (mode 1 document sheet, else device sheet).
  void DumpSelfTestFeatures(DWORD mode, OEMCUIPPARAM* param);
  // Port, print processor, attributes, server, help file and the string
  // module's version of the queue.
  void ReadPrinterQueueInfo(HANDLE printer);
  const OIEXT& optionHelp() const { return optionHelp_; }
  OEMCUIPPARAM* commonUIParam() const { return commonUIParam_; }
  OEMUIPSPARAM* sheetParam() const { return sheetParam_; }

  // ---- the settings commit of the document sheet ----
  // The working settings back into the job settings block and the sheet's
  // DEVMODE; run once after every page has applied its changes.
  void ApplySettingsToDevmode();
  // What the document page that applies last runs, whichever page it is:
  // the settings commit, then the administrator export of the printing
  // items.
  void CommitDocumentSettings();

  // ---- property sheets ----
  // Answers through info->Result and returns the same (kind 1 document, 2
  // device sheet); -1 for a null info.
  LONG OnPropertySheetReason(PPROPSHEETUI_INFO info, LPARAM lParam, int kind);
  // The start page the document sheet chose (-1 the Advanced page).
  int32_t startPageIndex() const { return startPageIndex_; }
  // The document pages count themselves in when created and when applied:
  // the last to apply (true) runs the commit.
  void NotePageCreated();
  bool NotePageApplied();
  // The administrator-configuration export of the settings under the scope
  // ("Printing/") when the host asks for one.
  void ExportDMCSettings(const char16_t* scope);
  // The scaling that goes with a newly chosen paper size.
  void UpdateScalingForPaperSize();
  // Records the option a tab chose for a feature the printing shortcuts
  // keep, and makes this object the current one of the process. Nothing
  // happens without a feature or an option.
  void SetPersistentFeatureOption(const char16_t* feature, const char16_t* option, int32_t value);
  // The mailbox handling of the tree when the accessory output bin of the
  // device's kind names a mailbox ("MBM" or "Mailbox").
  void ApplyMailboxOutputBin(int32_t argument);
  // The queue's bin lists into the object, then the manual-duplex dialog
  // items and the manual-feed orientation (from the model's settings on a
  // printer-selection queue, else from the description file).
  void ApplyManualFeedSettings(HANDLE printer, const char16_t* printerName, const char16_t* model);
  // The paper, bin and media-type lists of the sheet's printer into the
  // object, and the tree's selections remembered.
  void StoreMediaNumbers();
  // The standard duplex item mirrored into the working settings.
  void ApplyDuplexSelection(IJXCoreUIHelper* helper);
  // Every document feature loads its settings again once the tree's
  // document features are loaded.
  void ReloadDocumentFeatures();
  // The bin numbers and their 24-character names of the queue's port; false
  // (lists unchanged) when the queue does not answer.
  bool StoreBinLists(const char16_t* printerName, const DEVMODEW* devmode);
  CJXEffectsTab* effectsPage() const { return effectsPage_; }
  CJXPaperMediaTab* paperTab() const { return paperTab_; }
  CJXFinishingTab* finishingPage() const { return finishingPage_; }
  // The tray value of a source without a tray-table entry, and the text the
  // first source option shows on the pages (empty: its own text).
  int32_t defaultSourceValue = 7;
  char16_t firstSourceText[64] = {};

  // ---- document events ----
  // A devmode adjusted to the managed policies into *out (null when none
  // applied); TRUE when one was produced.
  BOOL OnResetDCPre(HANDLE printer, DEVMODEW* devmode, DEVMODEW** out, DWORD policyVersion);

  // ---- the early warm-up the trees run ----
  void DetectEarlyWarmUpSupport(IJXCoreUIHelper* helper, CBIDI* bidi);

  // ---- queue initialisation and queries ----
  // Tray and media tables behind the bin and media answers; each needs the
  // private-devmode handler and answers false without it. Bin names are
  // fields of 24 characters, media-type names of 64.
  bool GetTrayBinNumbers(HANDLE printer, WORD* numbers, DWORD* count);
  bool GetTrayBinNumbersByDisplayName(HANDLE printer, WORD* numbers, DWORD capacity, DWORD* count);
  bool GetTrayBinNamesFromSlotMap(HANDLE printer, char16_t* names, DWORD capacity, DWORD* count);
  bool CountTrayBinNamesFromDevice(HANDLE printer, DWORD* count);
  bool CountTrayBinNamesFromSlotMap(HANDLE printer, DWORD* count);
  bool GetCombinedMediaBinNames(HANDLE printer, char16_t* names, DWORD start, DWORD* count);
  bool GetCombinedMediaBinNumbers(HANDLE printer, WORD* numbers, DWORD start, DWORD* count);
  bool CountCombinedMediaEntries(HANDLE printer, DWORD* count);
  bool RebuildTrayTableWithMedia(const char16_t* printerName, HANDLE printer);
  bool FillUserMediaTypeNames(HANDLE printer, DWORD count, char16_t* names);
  bool BlankPlaceholderMediaNames(DWORD count, char16_t* names);
  // Printer initialisation after an installation or upgrade.
  bool InitializePrinterAfterInstall(HANDLE printer, const char16_t* printerName, int preferGlobal);
  int ApplyDMCSettingsToSheet(int kind);
  void ApplyDMCTrayInstallation(HANDLE printer, DWORD enabled);
  int ApplyDMCTrayInstallItems();
  void RegisterPrintProcessor(const char16_t* printerName);
  const char16_t* printProcessorName() const { return printProcessorName_; }
  // Initialisation from the device.
  int VerifyDeviceSettings(HANDLE printer, const char16_t* printerName, int preferGlobal);
  int InitializeFromDevice(HANDLE printer, const char16_t* printerName);
  // The bidi components during the device initialisation: the session of
  // `bidi` opened, then the installer run when it is among the driver's
  // files or the components' classes are missing; registered classes alone
  // also do. True when the components are in place.
  bool InstallBidiComponents(CBIDI* bidi, const char16_t* printerName, IJXCoreUIHelper* helper, HANDLE printer);
  int GetDefaultDevMode(HANDLE printer, const char16_t* printerName);
  int GetGlobalDevMode(HANDLE printer);
  bool RecordHelperXmlFile(HANDLE printer);
  bool RecordUDMDataMapFile(HANDLE printer);
  bool RecordKestrinDataMapFile(HANDLE printer);
  void UpdateDMCStatus(HANDLE printer, CBIDI* bidi);
  void ApplyDMCAtInstall(HANDLE printer, CBIDI* bidi);
  bool WriteTrayFormFirstAndLastTrays();
  void ApplyDiskAndMemory(CBIDI* bidi);
  const std::vector<BYTE>& workingDevmode() const { return workingDevmode_; }
  // Paper, quality and PostScript settings.
  void SyncResolution(const DEVMODEW* devmode);
  void CheckEconomodeQualityGroup();
  // Economode and the print-quality group kept as one choice: on a device
  // with an economy resolution the economy group replaces the economode
  // switch; a group the model lacks gives way to the administrator's or
  // the model's default.
  void SyncEconomodeQualityGroup(HANDLE printer, JXBlock devmode, bool economodeOn);
  bool WritePaperSizeDevCaps(IJXCoreUIHelper* helper, const char16_t* printerName, HANDLE printer);
  bool SetPostScriptCustomPageSize(DEVMODEW* devmode, const UserFormRecord& form);
  bool ApplyUserCustomForm(DEVMODEW* devmode, HANDLE printer);
  void ApplyDMCRGBColor(HANDLE printer, JXBlock block, bool validate);
  // The configuration-changed signal: 1 when the named event existed and was set.
  int SignalConfigurationEvent(HANDLE printer);

 private:
  // ---- the administrator-configuration export ----
  // AlwaysExport asks for the export outside the Explorer process.
  bool IsAlwaysExport();
  void WriteDMCExport(const char16_t* scope);
  // Value makers: the export text of an item (left empty when there is none).
  void GetPhysicalExportValue(const char16_t* item, char16_t* text);
  void GetPrintingExportValue(const char16_t* item, char16_t* text);
  void GetPaperExportValue(const char16_t* item, char16_t* text);
  // kind 0: a paper source number, 1: a media type number, as the queue's
  // description-file option keyword.
  void GetBinOrMediaKeyword(DWORD number, char16_t* text, int kind);
  void GetPostScriptExportValue(const char16_t* item, char16_t* text);
  void GetTargetPaperKeyword(char16_t* text);

  // The large bodies; each answers non-zero on success.
  BOOL OnCommonUIProp(DWORD mode, POEMCUIPPARAM param);
  BOOL OnDocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam);
  BOOL OnDevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam);
  DWORD OnDeviceCapabilities(POEMUIOBJ object, HANDLE printer, PWSTR device, WORD capability, PVOID output,
                             PDEVMODEW devmode, PVOID privateDevmode, DWORD defaultResult, DWORD* result);
  BOOL OnUpgradePrinter(DWORD level, PBYTE info);
  BOOL OnPrinterEvent(PWSTR printerName, INT event, DWORD flags, LPARAM lParam);
  BOOL OnDocumentEvent(HANDLE printer, HDC hdc, INT escape, ULONG inSize, PVOID in, ULONG outSize, PVOID out,
                       INT* result);
  bool FontInstallerEnabled();

  // The steps of the settings commit.
  void CommitPaperSourceSettings();
  void CommitLayoutSettings();
  void CommitEffectsSettings();
  void CommitJobStorageSettings();
  void CommitColorSettings();
  void CommitShortcutSettings();
  void StoreRestrictedUserSettingsCopy(const JXPrivateDevMode& settings);
  void StoreRestrictedUserPrintQualityGroup(const char16_t* option);
  void KeepJobStorageUserName();
  // The pieces of the common UI set-up.
  bool CommonUIPrologue(DWORD mode, POEMCUIPPARAM param);
  BOOL DocumentTreeSetUp(POEMCUIPPARAM param);
  // The document tree's set-up steps, in the order the set-up runs them.
  // -- device state, quality and output bins (doc_tree_device_steps.cpp)
  void DocStepsDeviceState();
  void DocStepsQualityAndBins();
  // -- spool kind, PCL 5, colour, quality, trays (doc_tree_feature_steps.cpp)
  void DocStepsSpoolAndPcl5();
  void DocStepsColorAndQuality();
  void DocStepsTraysAndInstall();
  // -- administrator, settings load, snapshots (doc_tree_load_steps.cpp)
  void DocStepsBeforeAdministrator();
  void DocStepsAfterAutoConfig();
  void DocStepsAfterLoad();
  void DocStepsSnapshot();
  void DocStepsFinalSync();
  // The configuring program's Velmar settings in place of the administrator's
  // while it processes the job (and converts no devmode); false when not.
  bool ApplyVelmarConfiguration();
  // A printer-selection queue takes the device's new configuration in this call.
  bool DocumentUpdateRunning() const;
  // -- policies and quick sets (doc_tree_quickset_steps.cpp)
  void DocStepsPolicyUpdate();
  void DocStepsQuickSets();
  void DocStepsSpooling();
  // The managed-policy decisions of the set-up, kept from the policy step
  // until the spooling step releases them.
  class CJXQVAConfig* policyConfig_ = nullptr;
  // What re-applying the active quick set at the set-up touches; a member
  // because the quick-set engine remembers the last target it applied.
  QuickSetTarget setUpQuickSetTarget_;
  BOOL DeviceTreeSetUp(POEMCUIPPARAM param);
  void CommonUIEpilogue(POEMCUIPPARAM param);
  // The pieces of the sheets.
  LONG InitializePropertySheet(PPROPSHEETUI_INFO info, OEMUIPSPARAM* param, int kind);
  int BuildPropertyPages(PROPSHEETPAGEW** pages, OEMUIPSPARAM* copy, int kind);
  BOOL DecideServicesPage(OEMUIPSPARAM* copy, char* setting, DWORD settingSize);
  BOOL BindServicesPage(PROPSHEETPAGEW* page, const char* setting, OEMUIPSPARAM* copy);
  void ReleasePropertySheet(int kind);
  void ReleaseServicesBinding();
  // The expanded block of a kept copy (null without one).
  BYTE* CommonUIBlock() const;
  BYTE* SheetBlock() const;
  // A new expanded block from a DEVMODE's stored private area (null when
  // the area is neither a stored nor an expanded block of this layout).
  static JXPrivateDevMode* ExpandPrivateArea(const void* area);

  HMODULE stringModule_ = nullptr;      // Component_R_B, owned
  HMODULE uiResourceModule_ = nullptr;  // Component_R_A, owned unless it is this module
  OEMCUIPPARAM* commonUIParam_ = nullptr;
  OEMUIPSPARAM* sheetParam_ = nullptr;
  CJXDMCConfig dmcConfig_;
  CJXEffectsTab effectsTab_;
  CPreSets preSets_;
  CWaterMarkDlg watermarkDlg_;
  CJXTreeView treeView_;
  DWORD devmodeConversion_ = 0;
  IPrintOemDriverUI* driverUI_ = nullptr;
  IUnknown* secondInterface_ = nullptr;
  LONG volatile refs_ = 1;
  CJXCommon* devmodeHandler_ = nullptr;
  CJXPagePreview pagePreview_;
  CJXFinishingTab finishingTab_;
  PageContext pageContexts_[kPageCount] = {};
  void* heapBlock_ = nullptr;
  HANDLE heap_ = nullptr;
  DWORD installationCompleteSeen_ = 0;
  PrinterQueueInfo queueInfo_;
  char16_t printProcessorName_[PrinterQueueInfo::kNameChars] = {};
  void* ownedBuffers_[kMaxOwnedBuffers] = {};
  int ownedBufferCount_ = 0;
  IPrintCoreHelper* printCoreHelper_ = nullptr;
  CJXColorTab* colorTab_ = nullptr;
  CJXAboutTab* aboutTab_ = nullptr;
  CJXDestinationTab* jobStorageTab_ = nullptr;
  CJXPaperMediaTab* paperTab_ = nullptr;
  CJXPagePreview* sheetPreview_ = nullptr;
  CJXOutputTab* outputTab_ = nullptr;
  CJXFinishingTab* finishingPage_ = nullptr;
  CJXEffectsTab* effectsPage_ = nullptr;
  CJXPirraTab* pirraTab_ = nullptr;
  CJXEJATab* ejaTab_ = nullptr;
  CJXDocUITab* shortcutsTab_ = nullptr;
  CJXDocUISUITab* simplifiedShortcutsTab_ = nullptr;
  CJXAccountingTab* accountingTab_ = nullptr;
  CoreGPDPPDHelper* tempCoreHelper_ = nullptr;
  CJXXmlParser* xmlParser_ = nullptr;
  ULONG_PTR gdiplusToken_ = 0;
  tovui::GdiplusStartupRecord gdiplusInput_;
  CEventLinkedList* eventTable_ = nullptr;  // kHelperEventCount heads, new[]
  std::vector<HMODULE> keptHelperModules_;
  // The expanded blocks the two kept copies point at (owned).
  JXPrivateDevMode* commonUIExpanded_ = nullptr;
  JXPrivateDevMode* sheetExpanded_ = nullptr;
  OIEXT optionHelp_ = {};
  DWORD quesUpdateNow_ = 0;
  bool commonUIHelperEvents_ = false;
  bool restrictedUser_ = false;
  int32_t startPageIndex_ = -1;
  bool nativePagesHidden_ = false;
  struct ServicesBinding* services_ = nullptr;
  int pagesCreated_ = 0;
  int pagesApplied_ = 0;
  // The common property-sheet function and the page handles of the sheet.
  PFNCOMPROPSHEET comPropSheet_ = nullptr;
  HANDLE comPropSheetHandle_ = nullptr;
  HANDLE pageHandles_[11] = {};
  JXOemCUICoreHelper* coreUIHelper_ = nullptr;  // the tree's core UI helper, owned, renewed every call
  bool shortcutsPageShown_ = false;
  // ---- queue initialisation ----
  std::vector<BYTE> workingDevmode_;  // the run's DEVMODE (public part and driver extra)
  DWORD cachedPdlType_ = 0;           // the handler's PDL type, 0 until asked
  // A temporary colour context built for one capability or profile query.
  friend class TemporaryColorContext;
};

// One imported item under its context's key ("Physical", or "Printing" split
// into the 42 DevModeItems and the OptItems), and one lock.
bool IsDMCDevModeItem(const char16_t* item);
bool StoreDMCItem(const char16_t* context, const char16_t* item, const char16_t* value, HANDLE printer);
bool StoreDMCLock(const char16_t* context, const char16_t* item, HANDLE printer);
bool SetPrinterDataDword(const char16_t* valueName, DWORD value, HANDLE printer);

// The job's settings say a helper should take the native items away:
// "HideNativeUI" = 1 under the driver's key, except while Velmar settings are
// applied.
bool IsNativeUIHidden(HANDLE printer, const BYTE* privateBlock, size_t blockSize);

// Printer data "JXPrintProof" reads as 1.
BOOL IsPrintProofQueue(HANDLE printer);
// Where the self-test dumps go: the folder the switch names, else the
// platform's temporary folder; null when the switch is off.
bool IsSelfTestMode();
bool GetSelfTestFolder(std::u16string* folder);
void WriteSelfTestNames(const char16_t* featureDump, const char16_t* helperDump, const char16_t* logFile,
                        int sheetKind);
// Applications whose DEVMODE is not stamped at DC creation: none, the
// spooler, the shell and the isolation host (exact names), and the DEVMODE
// repair tool (any letter case).
bool IsStampingExcludedHost(const std::string& name);
// The secure-print state {on, mode, job-storage mode, key kind} of a job made
// consistent with the queue: whether the key provider kind is known (and
// which), and whether the queue may despool EMF.
void NormalizeSecurePrintState(int32_t state[4], bool providerKnown, int32_t providerKind, bool emfAllowed);
// The early warm-up request of a starting document through the device-I/O
// component; E_FAIL when refused (no handle, a file port, output to a file).
// startDocInput is the document event's input: a pointer to the DOCINFOW
// pointer.
HRESULT SendEarlyWarmUp(HANDLE printer, const void* startDocInput, int portKind);
// The WSD prepare-to-print command to the queue's device; false when no WSD
// connection opens or the device did not take it.
bool SendWsdPrepareToPrint(HANDLE printer);
