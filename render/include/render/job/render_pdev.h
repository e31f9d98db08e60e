// The render plug-in's private PDEV: one per device context the render core
// enables on a queue of this driver. It keeps the core's own drawing entry
// points (so every hook can pass a call on), the decisions read once from the
// GPD, the printer data and the private settings block, the page geometry,
// and the job state that escapes and page events change.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "render/job/enable_settings.h"
#include "render/job/job_description.h"
#include "render/overlays/page_watermarks.h"
#include "render/overlays/tab_sheet.h"
#include "render/job/render_plugin.h"
#include "render/common/render_settings.h"
#include "win32/unidrv.h"

inline constexpr DWORD kRenderPdevSignature = 0xFFEEEEDD;

// The image writer of the job; the image pipeline derives its real writer
// from it. The PDEV owns it and frees it through the virtual destructor.
class CHuelight {
 public:
  virtual ~CHuelight() = default;
};

class CHuelightPCL6 : public CHuelight {
 public:
  explicit CHuelightPCL6(bool pcl6Above2) : pcl6Above2_(pcl6Above2) {}
  bool IsPcl21() const { return pcl6Above2_; }

 private:
  bool pcl6Above2_;
};

// The pre-analysis command store (created by the page cycle).
class CCmdStore {
 public:
  virtual ~CCmdStore() = default;
};

// The encrypt-and-print helper of a job.
class CEncryptPrint {
 public:
  virtual ~CEncryptPrint() = default;
};

struct RenderSubPage {
  DWORD pageNumber = 0;
  DWORD area[4] = {};
  WORD inUse = 0;
};

// Per-page watermark tables kept by the watermark code.
struct WatermarkPageTables {
  DWORD pageLimit = 0;
  DWORD pages[16] = {};
};

class PageRasterStream;

// Anything the image path leaves in the PDEV for the length of one blit; the
// blit hook deletes it when the blit is over.
struct BlitTemporary {
  virtual ~BlitTemporary() = default;
};

struct RenderPDEV {
  DWORD signature = 0;
  PFN unidrvEntry[kRenderHookCount] = {};
  DWORD wmSheetState[12] = {};
  RenderSubPage subPages[16] = {};
  DWORD pageCount = 0;
  BOOL textAsBlack = FALSE;
  int32_t jobAccountingMode = 0;
  int32_t pjlEncoding = 0;
  BOOL posterPrinting = FALSE;
  int32_t posterOption = 0;
  BOOL duplexUnitUsable = TRUE;
  int32_t productClass = 0;
  int32_t duplexScaling = 0;
  BOOL emulateMargins = FALSE;
  BOOL symmetricMargins = FALSE;
  LONG printableWidth = 0;
  LONG printableHeight = 0;
  LONG marginX = 0;
  LONG marginY = 0;
  LONG physOffsetX = 0;
  LONG physOffsetY = 0;
  LONG customRangeMin = 0;
  LONG customRangeMax = 0;
  DWORD jobDataType = 0;
  DWORD jobId = 0;
  BOOL pclXlPassThrough = FALSE;
  DWORD colorMode = 0;
  IPrintOemDriverUni* driverInterface = nullptr;  // not owned: the plug-in object keeps it
  BOOL reverseOrderForDuplex = FALSE;
  BOOL foldAndStitch = FALSE;
  BOOL mapManualFeedToTray1 = FALSE;
  BOOL manualDuplexModal = FALSE;
  DWORD manualDuplexOrder = 1;
  SHORT orientation = 0;
  int32_t manualDuplex = 0;
  BOOL manualDuplexRotate = FALSE;
  BOOL manualDuplexPrepared = FALSE;
  char16_t documentName[256] = {};
  BOOL isReplex = FALSE;
  DWORD jpegMode = 0;
  BOOL smartDuplexSinglePage = FALSE;
  BOOL smartDuplexOddPage = FALSE;
  BOOL shiftMarginsForRotate180 = FALSE;
  BOOL alternateLetterhead = FALSE;
  DWORD multiPage = 0;
  BOOL speedMech = FALSE;
  BOOL singleSided = FALSE;
  DWORD wmFlag = 0;
  BOOL preAnalysis = FALSE;
  BOOL suppressOutput = FALSE;
  // The print processor is playing the pages for the person's preview: the
  // pages are drawn but none of them goes to the device.
  BOOL previewPass = FALSE;
  DWORD imageAdjust[6] = {};
  WatermarkPageTables wmPageTables;
  CHuelight* huelight = nullptr;  // owned
  ULONG resolution = 0;
  CCmdStore* commandStore = nullptr;  // owned
  BOOL plgBltActive = FALSE;
  BOOL copyBitsInPlgBlt = FALSE;
  BlitTemporary* blitTemp = nullptr;  // owned, only during a blit
  char16_t usbSerialQuery[255] = {};
  BOOL captureEnabled = FALSE;
  char capturePath[260] = {};
  FILE* captureFile = nullptr;  // the capture file, open while the job is captured
  CEncryptPrint* encryptPrint = nullptr;  // owned
  int32_t dynamicRenderType = 0;
  int32_t dynamicRenderMode = 0;
  CJXRenderCommon* renderCommon = nullptr;  // owned
  BYTE settingsCopy[kExpandedSettingsSize] = {};
  BYTE* settings = nullptr;  // settingsCopy, or null: pass everything to the core unchanged
  int32_t keyProviderKind = 0;
  BYTE lightImageEnhance = 0;
  BYTE darknessLevel = 0;
  DWORD copyCount = 0;
  DWORD pageAttributes[2] = {};  // the page values the orientation attributes keep
  PendingTab tabTextRecord;          // the page's tab text (escape 3905)
  uint32_t tabGlyphMap[256] = {};    // the tab text's own code-to-glyph map
  LONG formWidth = 0;
  LONG formLength = 0;
  DWORD pageValue = 0;
  // Job state of the header writers and the page attributes, kept per PDEV
  // so concurrent jobs in one process never share it.
  char16_t jobUserName[17] = {};   // at most 16 characters: the device panel's limit
  char16_t shortJobName[17] = {};
  BOOL jobStorageWritten = FALSE;  // the retention lines go out once per job
  DWORD mixedOrientation = 0;      // the device turns mixed-orientation duplex pages itself
  DWORD staplingLatch = 0;         // reverse stapling: 0 unset, 1 turned, 2 not turned
  DWORD contentOrientation = 0;    // 0 none, 1 portrait, 2 landscape
  SHORT rememberedPaper[2] = {};   // the first duplex page's paper (length, width)
  DWORD manualDuplexPass = 1;      // 0 once the first pass of a manual-duplex job ended
  // The model's second-pass instructions (which picture and text the
  // manual-duplex dialog shows for each output variant).
  ManualDuplexInstructions manualDuplexInstructions;
  BOOL jobStorageDialogAnswered = FALSE;  // escape 3900 showed the job-storage dialog once
  // The job number escape 3900 took from the per-user counter before it
  // advanced it (-1 when it took none): the number this job is stored under.
  LONG jobStorageNumber = -1;
  BOOL manualDuplexDialogShown = FALSE;   // the second-pass dialog went out once
  WatermarkFontState wmFontState;     // the job's outline watermark font on the device
  WatermarkBitmapCache wmBitmapCache;  // the job's bitmap watermark fonts
  uint16_t sessionUnits = 600;         // units per inch of the job's PCL XL session
  // A page the core draws in bands: the page surface's height as enabling
  // left it, and the page's raster while its bands arrive.
  LONG pageSurfaceHeight = 0;
  std::shared_ptr<PageRasterStream> bandRaster;
};

// What enabling a PDEV asks of the queue beyond the GPD: printer data, the
// custom-form store, the borderless-form registry and the spooler.
class RenderPdevEnvironment : public RenderQueueEnvironment {
 public:
  // Printer data "HybridPathSupported" can be read.
  virtual bool HybridPathSupported() = 0;
  // The queue's printer name (GetPrinter level 1); false when unreadable.
  virtual bool ReadPrinterName(std::u16string* name) = 0;
  // The custom form the text names, with its size in micrometres.
  virtual bool FindCustomForm(const std::u16string& alias, LONG* width, LONG* length) = 0;
  virtual bool IsBorderlessForm(const std::u16string& formName) = 0;
  // Secure-print credential kind: 0 password, 1 PIN, -1 other.
  virtual int32_t KeyProviderKind() = 0;
  // The device's PCL XL version is above 2.0.
  virtual bool IsPcl6VersionAbove2() = 0;
  // The full path of a file of the queue's driver; false when there is none.
  virtual bool FindDriverFile(const std::u16string&, std::u16string*) { return false; }
  // The model of the device a printer-selection queue prints to; false when
  // it is not known.
  virtual bool ReadDeviceModel(std::u16string*) { return false; }
  // The name of the queue's driver, the model an ordinary queue prints to.
  virtual bool ReadDriverName(std::u16string*) { return false; }
  // The application flags of the process the job is drawn in.
  virtual DWORD ApplicationFlags() { return 0; }
};

// The environment of a real queue, read through the spooler and its printer
// data; the custom-form store is the spooler's user forms.
class SpoolerPdevEnvironment : public RenderPdevEnvironment {
 public:
  explicit SpoolerPdevEnvironment(HANDLE printer) : printer_(printer) {}
  bool IsPrinterSelectionQueue() override;
  bool ReadQueueInfo(PrinterQueueInfo* info) override;
  void ClassifyPrintProcessor(const PrinterQueueInfo& info, int32_t* kind, int32_t* path) override;
  bool QueryDisableColorPolicy(DWORD* value) override;
  DWORD DisableJobRetention() override;
  bool HybridPathSupported() override;
  bool ReadPrinterName(std::u16string* name) override;
  bool FindCustomForm(const std::u16string& alias, LONG* width, LONG* length) override;
  bool IsBorderlessForm(const std::u16string& formName) override;
  int32_t KeyProviderKind() override;
  bool IsPcl6VersionAbove2() override;
  bool FindDriverFile(const std::u16string& name, std::u16string* path) override;
  bool ReadDeviceModel(std::u16string* model) override;
  bool ReadDriverName(std::u16string* name) override;
  DWORD ApplicationFlags() override;

 private:
  bool ReadDword(const char16_t* name, DWORD* value);
  HANDLE printer_;
};

// The GPD and standard-variable questions of one job, through the core's
// driver interface and the pdevobj.
class PdevSettingsSource : public RenderSettingsSource {
 public:
  PdevSettingsSource(PDEVOBJ pdevobj, IPrintOemDriverUni* driver) : pdevobj_(pdevobj), driver_(driver) {}
  HRESULT DrvGetDriverSetting(const char* feature, char* output, DWORD size, DWORD* needed, DWORD* options) override;
  HRESULT DrvGetStandardVariable(DWORD id, void* value, DWORD size, DWORD* needed) override;

 private:
  PDEVOBJ pdevobj_;
  IPrintOemDriverUni* driver_;
};

// 2 when the queue's bidi cache holds the device's print-contract version
// (the device speaks the print contract), else 0.
int RenderPrintContractLevel(HANDLE printer);

// The page offsets of the helper XML `fileName` (a ".xml" file of the
// driver) for the DEVMODE's paper size and orientation, set in the GDIINFO:
// TRUE when the file holds margins for the paper.
BOOL ApplyPaperMarginsFromXml(RenderPdevEnvironment* env, const DEVMODEW* dm, GDIINFO* gdi,
                              const std::u16string& fileName);

// Custom-form geometry of a GDIINFO for a form of w x h micrometres.
void ApplyCustomFormGeometry(GDIINFO* gdi, LONG w, LONG h);

// Fills the PDEV (already zero and holding its driver interface): the
// core's entry points, the GPD decisions, the page geometry, the graphics
// capabilities and the spooling bit. `settings` is the expanded block,
// changed where the steps say. Returns the PDEV, or null.
RenderPDEV* RenderEnablePDEV(RenderPDEV* pdev, RenderSettingsSource* source, RenderPdevEnvironment* env,
                             DEVMODEW* publicDevmode, GDIINFO* gdiInfo, DEVINFO* devInfo,
                             const DRVENABLEDATA* enableData, BYTE* settings);

// EnablePDEV of the plug-in: expands the pdevobj's private settings, reads
// the enable-time job settings, fills the PDEV and packs the settings back.
// The new PDEV is stored as the pdevobj's pdevOEM at once (the lookups reach
// it through there). E_FAIL with the last error set (ERROR_INVALID_DATA,
// ERROR_OUTOFMEMORY) and pdevOEM cleared on failure.
HRESULT EnableRenderPdev(PDEVOBJ pdevobj, IPrintOemDriverUni* driver, RenderPdevEnvironment* env, GDIINFO* gdiInfo,
                         DEVINFO* devInfo, const DRVENABLEDATA* enableData, PDEVOEM* out);

// Frees a PDEV and what it owns; a PDEV without the signature is left alone.
void RenderDisablePDEV(RenderPDEV* pdev);

// Moves the job state of a PDEV being replaced in the middle of a job to its
// successor; the two exchange their image writers.
void RenderResetPDEV(RenderPDEV* oldPdev, RenderPDEV* newPdev);

// Appends a captured block to the PDEV's capture file (kept open for the
// job); the bytes the file accepted.
DWORD AppendCapture(RenderPDEV* pdev, const void* data, DWORD size);
void CloseCapture(RenderPDEV* pdev);
