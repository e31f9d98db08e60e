// The state of one EMF job, shared by the job control, the page strategies
// and the page playback: the spooler's job attributes and devmodes, the job
// description the render plug-in answers by private escape, the layout
// derived from them (pages per side, copies, collation, duplex, booklet,
// reverse order, oversize reduction) and the buffers of the escape exchange.
#pragma once

#include <array>
#include <vector>

#include "printproc/insertion_data.h"
#include "printproc/print_processor.h"
#include "printproc/tab_data.h"
#include "foundation/escape_records.h"
#include "win32/windows.h"

namespace tovproc {

inline constexpr size_t kPageGeometryRecordSize = 52;
inline constexpr size_t kPreviewPageRecordSize = 56;

// The preview's page records, one a sheet, linked through their link field
// in memory. Destroying the list does not free the records: the preview
// hand-off frees them once the request is built (FreePreviewPages).
class CPageInfoLinkList {
 public:
  struct Record {
    std::array<BYTE, kPreviewPageRecordSize> bytes{};
    Record* next = nullptr;
  };
  CPageInfoLinkList() = default;
  virtual ~CPageInfoLinkList() = default;
  // A zeroed record filled from `bytes`, linked at the tail; null when out of memory.
  Record* Append(const BYTE* bytes);
  Record* Head() const { return head_; }

 private:
  Record* head_ = nullptr;
  Record* tail_ = nullptr;
};
void FreePreviewPages(CPageInfoLinkList::Record* head);

// The sources that decide a job's duplex for a given orientation.
struct DuplexFacts {
  int pagesPerSide = 1;
  bool duplex = false;
  bool booklet = false;
  DWORD pdlType = 1;
  DWORD bindingEdge = 0;
  DWORD mixedOrientationSupport = 0;  // the queue's PC_MixedOrientationSupport, 0 when absent
};
// dmDuplex for orientation o (1 portrait, 2 landscape), current dmDuplex d
// and a rotated n-up cell r.
SHORT DuplexForOrientation(const DuplexFacts& f, SHORT o, SHORT d, bool r);

// The paper an oversize page is reduced to: the paper number, or for forms
// of the queue named in the 8K family the number of their 16K twin.
// `forms` lists the queue's form names, numbered from 1.
DWORD FitPaperFor(DWORD paper, const std::vector<std::u16string>& forms);

// Model flags from the queue's MODEL_NAME (upper-cased first).
bool ModelIsMfpSeries(std::u16string model);
bool ModelIsKestrin(std::u16string model);

// n-up grid side for tile codes 0-3.
inline int NupGridSize(DWORD code) { return static_cast<int>(code) + 2; }

// The administrator's duplex for the queue: 1, 2 or 3; 0 when none.
int GetManagedDuplexMode(HANDLE printer);

class CData {
 public:
  CData(PrintProcessorHandle* handle, PDEVMODEW jobDevmode);
  CData(const CData&) = delete;
  CData& operator=(const CData&) = delete;
  virtual ~CData();

  BOOL RefreshJobAttributes();
  void BeginPass(HANDLE spool, HDC dc);
  BOOL PreparePass(HANDLE spool, HDC dc);
  DWORD GetPageCount();
  // Collation of the pass: off when it cannot matter (one copy, or every
  // page on the device's own n-up sheet). FALSE when the pages cannot be counted.
  BOOL ApplyCollation(PDEVMODEW page1, SHORT rememberedCollate);
  BOOL ComputeLayout();
  void RecomputeNup();
  void ChooseDuplexMode(PDEVMODEW dm);
  SHORT DuplexForOrientation(SHORT orientation, SHORT duplex, bool cellRotated) const;
  BOOL IsNupCellRotated();
  void ApplyDuplexPolicy(PDEVMODEW dm);
  BOOL IsPageOversize(PDEVMODEW dm);
  void ChooseFitPaper();
  std::vector<std::u16string> EnumQueueForms(std::vector<FORM_INFO_1W>* sizes = nullptr);
  DWORD ReadPerPageTrays();
  void ResolveFirstPageTray(DWORD tray);
  void LimitScaling();
  BOOL HasCustomScaling() const;
  BOOL BuildPageGeometryTable();
  void SetupManualDuplexOrder();
  void ComputeManualDuplexFlags();
  void ResetImageWatermarkRects();
  BOOL EmitBlankPages(int count);
  BOOL GetFormArea(DWORD paper, double* squareInches);
  RECT ScaleRect(LONG left, LONG top, LONG right, LONG bottom) const;
  RECT ScaleRectRounded(LONG left, LONG top, LONG right, LONG bottom) const;
  void DetectMfpSeries();
  void DetectKestrinModel();

  BOOL IsBookletJob() const;
  BOOL IsPclPdl() const;
  // Whether a one-sided sheet of this media type is turned into a two-sided
  // one (the job's two duplex-forcing media types, while the switch is on).
  bool MediaForcesDuplex(DWORD mediaType) const;
  int GetSheetRepeatCount() const;
  bool MfpSingleSideMode() const;

  // The escape exchange with the render plug-in; `index` is code - 3880.
  BOOL SendRenderEscape(int index);
  BOOL QueryJobInfo();
  BOOL QueryRenderSettings();
  BOOL SendManualDuplexInfo();
  int SetPageValueBit(DWORD bit, DWORD mediaType);
  void SetDefaultJobInfo();

  // Preview (the preview pass, then the records of the hand-off).
  CPageInfoLinkList::Record* BuildPreviewPageList(BYTE* jobRecord);
  DWORD PreviewSheetCount();

  // ---- The job's state; the strategies read and write it ----
  PrintProcessorHandle* handle = nullptr;
  PDEVMODEW jobDevmode = nullptr;
  PDEVMODEW currentDevmode = nullptr;
  HANDLE spool = nullptr;
  HDC dc = nullptr;
  LONG displayResolution = 96;
  LONG deviceResolution = 600;
  ATTRIBUTE_INFO_3 attributes{};
  int pagesPerSide = 1;
  int driverPagesPerSide = 1;
  int processorPagesPerSheet = 1;
  DWORD totalCopies = 1;
  DWORD deviceCopies = 1;
  DWORD bookletSheets = 0;
  DWORD reverseOrder = 0;
  DWORD noBorders = 1;
  DWORD duplex = 0;
  DWORD duplexKind = 0;
  DWORD collate = 0;
  DWORD booklet = 0;
  DWORD devmodeChanged = 0;
  DWORD bannerPaper = 0;
  DWORD mediaForcedDuplex = 0;
  DWORD pageCount = 0;
  DWORD colorOptimization = 0;
  CInsertionData insertion;
  DWORD expandedBookletPages = 0;
  DWORD manualDuplexSwitchedOff = 0;
  DWORD evenDuplexMedia = 0;
  std::vector<BYTE> pageGeometry;  // 52 bytes a spooled page
  SHORT page1Orientation = 1;
  SHORT page1PaperSize = 0;
  SHORT currentOrientation = 1;
  std::vector<BYTE> jobInfo = std::vector<BYTE>(kJobDescriptionSize);
  std::array<BYTE, kRenderSettingsAnswerSize> renderSettings{};
  std::array<BYTE, kPageGeometrySize> pageGeometryAnswer{};
  std::array<BYTE, kManualDuplexBlockSize> manualDuplexBlock{};
  std::array<BYTE, kImageWatermarkBlockSize> imageWatermarkBlock{};
  DWORD firstPage = 1;
  DWORD manualDuplexFirstSide = 0;
  DWORD sideOrder = 0;
  DWORD firstSideFlags = 0;
  DWORD secondSideFlags = 0;
  DWORD repeat = 0;
  DWORD previewPending = 1;
  DWORD collatedCopyCounter = 0;
  DWORD collatedCopyLatch = 0;
  DWORD posterLastSheet = 0;
  DWORD customWidthClamped = 0;
  DWORD mfpSeries = 0;
  DWORD kestrinModel = 0;
  DWORD largeCustomPaper = 0;
  CTabDataPP tabs;
  std::array<BYTE, kTabTextRecordSize> tabText{};
  DWORD pageValue = 0;
  DWORD previewResolution = 0;  // worked out at the preview pass, 0 before
  // The number of the pass being played, from 1.
  int pass = 0;

  // Field access of the job description.
  DWORD Info(size_t offset) const;
  void SetInfo(size_t offset, DWORD value);
  bool PreviewRequested() const { return Info(JobInfo::Preview) == 1; }
  bool PreviewPass() const { return PreviewRequested() && previewPending == 1; }

  // The job's queue, opened for its printer data; the caller closes it.
  HANDLE OpenQueue();

 private:
  int SendEscape(ULONG code, ULONG inSize, const void* in, ULONG outSize, void* out);
  BOOL PageDevmode(DWORD page, PDEVMODEW* dm);
  void ResetDc(PDEVMODEW dm);
  bool HasPage(DWORD page);
  DWORD CountPages();
  DWORD ReadQueueDword(const char16_t* value, DWORD fallback);
  std::u16string ReadQueueString(const char16_t* value);
};

}  // namespace tovproc
