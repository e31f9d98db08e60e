#include "printproc/job_data.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "settings/devmode/private_devmode.h"
#include "settings/preconfig/print_policy.h"

namespace tovproc {

namespace {

constexpr WORD kLeastDevmodeSize = 98;
constexpr DWORD kMediaDuplexForcing = 285;

char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; }

bool EqualNoCase(const std::u16string& a, const char16_t* b) {
  const size_t n = std::char_traits<char16_t>::length(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

bool Contains(const char16_t* text, size_t max, const char16_t* word) {
  std::u16string s;
  for (size_t i = 0; i < max && text[i]; ++i) s += text[i];
  return s.find(word) != std::u16string::npos;
}

DWORD CeilDiv(DWORD a, DWORD b) { return b ? (a + b - 1) / b : 0; }

}  // namespace

// ---- Free functions ----

SHORT DuplexForOrientation(const DuplexFacts& f, SHORT o, SHORT d, bool r) {
  if (!f.duplex) return DMDUP_SIMPLEX;
  if (f.booklet) return DMDUP_HORIZONTAL;
  const bool twoSix = f.pagesPerSide == 2 || f.pagesPerSide == 6;
  // A page whose devmode names no orientation prints portrait.
  const bool landscape = o == DMORIENT_LANDSCAPE, portrait = !landscape;
  const bool pcl = f.pdlType == 1 || f.pdlType == 2 || f.pdlType == 4 || f.pdlType == 5;
  if (pcl) {
    if (f.mixedOrientationSupport == 2 && f.pagesPerSide == 1) return d;
    if (f.bindingEdge == 0)
      return (landscape && twoSix && r) || (portrait && !twoSix) || (portrait && twoSix && !r) ? DMDUP_VERTICAL
                                                                                               : DMDUP_HORIZONTAL;
    if (f.bindingEdge == 1)
      return (portrait && twoSix && r) || (landscape && !twoSix) || (landscape && twoSix && !r) ? DMDUP_VERTICAL
                                                                                                : DMDUP_HORIZONTAL;
    return DMDUP_HORIZONTAL;
  }
  if (f.bindingEdge == 0) return (landscape && twoSix) || (portrait && !twoSix) ? DMDUP_VERTICAL : DMDUP_HORIZONTAL;
  if (f.bindingEdge == 1) return (portrait && twoSix) || (landscape && !twoSix) ? DMDUP_VERTICAL : DMDUP_HORIZONTAL;
  return DMDUP_HORIZONTAL;
}

DWORD FitPaperFor(DWORD paper, const std::vector<std::u16string>& forms) {
  switch (paper) {
    case 3:   // tabloid
    case 17:  // 11 x 17
      return DMPAPER_LETTER;
    case DMPAPER_A3:
    case 12:  // B4
      return DMPAPER_A4;
    case 24:  // C size
      return 17;
    case 66:  // A2
      return DMPAPER_A3;
    default:
      break;
  }
  if (paper >= 1 && paper <= forms.size()) {
    static const char16_t* const kTwins[][2] = {{u"8K 273x394 mm", u"16K 197x273 mm"},
                                                {u"8K 270x390 mm", u"16K 195x270 mm"},
                                                {u"8K 260x368 mm", u"16K 184x260 mm"},
                                                {u"8K", u"16K"}};
    const std::u16string& name = forms[paper - 1];
    for (const auto& twin : kTwins) {
      if (!EqualNoCase(name, twin[0])) continue;
      for (size_t i = 0; i < forms.size(); ++i)
        if (EqualNoCase(forms[i], twin[1])) return static_cast<DWORD>(i + 1);
    }
  }
  return DMPAPER_LETTER;
}

bool ModelIsMfpSeries(std::u16string model) {
  for (char16_t& c : model) c = Upper(c);
  return model.find(u"JX COLOR MFP S") != std::u16string::npos || model.find(u"JX MFP S") != std::u16string::npos;
}

bool ModelIsKestrin(std::u16string model) {
  for (char16_t& c : model) c = Upper(c);
  return model.find(u"KESTRIN") != std::u16string::npos;
}

int GetManagedDuplexMode(HANDLE printer) {
  if (!printer) return 0;
  PrintPolicyHelper policy(printer);
  DWORD value = 0;
  if (!policy.GetPolicyDwordById(ManagedDuplex, &value)) return 0;
  switch (value) {
    case 100: return DMDUP_SIMPLEX;
    case 101: return DMDUP_VERTICAL;
    case 102: return DMDUP_HORIZONTAL;
    default: return 0;
  }
}

CPageInfoLinkList::Record* CPageInfoLinkList::Append(const BYTE* bytes) {
  auto* r = new (std::nothrow) Record;
  if (!r) return nullptr;
  std::memcpy(r->bytes.data(), bytes, kPreviewPageRecordSize);
  if (tail_) tail_->next = r;
  else head_ = r;
  tail_ = r;
  return r;
}

void FreePreviewPages(CPageInfoLinkList::Record* head) {
  while (head) {
    CPageInfoLinkList::Record* next = head->next;
    delete head;
    head = next;
  }
}

// ---- CData ----

CData::CData(PrintProcessorHandle* h, PDEVMODEW dm) : handle(h), jobDevmode(dm), currentDevmode(dm) {
  JXBlock(jobInfo.data(), jobInfo.size()).Fill(JobInfo::Watermark, JobInfo::WatermarkSize, 0);
  // The last two DWORDs of the tab-text record are never written by a tab.
  std::memset(tabText.data() + kTabTextRecordSize - 8, 0, 8);
  if (dm) {
    collate = (dm->dmFields & DM_COLLATE) && dm->dmCollate == DMCOLLATE_TRUE ? 1 : 0;
    duplex = (dm->dmFields & DM_DUPLEX) && dm->dmDuplex != DMDUP_SIMPLEX ? 1 : 0;
  }
  if (HDC display = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr)) {
    displayResolution = GetDeviceCaps(display, LOGPIXELSX);
    if (dm) deviceResolution = dm->dmPrintQuality;
    DeleteDC(display);
  }
  DetectMfpSeries();
  DetectKestrinModel();
}

CData::~CData() = default;

DWORD CData::Info(size_t offset) const { return JXConstBlock(jobInfo.data(), jobInfo.size()).U32(offset); }
void CData::SetInfo(size_t offset, DWORD value) { JXBlock(jobInfo.data(), jobInfo.size()).SetU32(offset, value); }

HANDLE CData::OpenQueue() {
  HANDLE printer = nullptr;
  if (!handle || !handle->printerName || !OpenPrinterW(handle->printerName, &printer, nullptr)) return nullptr;
  return printer;
}

DWORD CData::ReadQueueDword(const char16_t* value, DWORD fallback) {
  HANDLE printer = OpenQueue();
  if (!printer) return fallback;
  DWORD type = 0, data = 0, needed = 0;
  DWORD rc = GetPrinterDataExW(printer, u"PrinterDriverData\\BidiCache", value, &type, reinterpret_cast<LPBYTE>(&data),
                               sizeof data, &needed);
  ClosePrinter(printer);
  return rc == ERROR_SUCCESS && type == REG_DWORD ? data : fallback;
}

std::u16string CData::ReadQueueString(const char16_t* value) {
  HANDLE printer = OpenQueue();
  if (!printer) return {};
  DWORD type = 0, needed = 0;
  std::u16string out;
  DWORD rc = GetPrinterDataExW(printer, u"PrinterDriverData\\BidiCache", value, &type, nullptr, 0, &needed);
  if ((rc == ERROR_MORE_DATA || rc == ERROR_SUCCESS) && needed && (type == REG_SZ || type == REG_EXPAND_SZ)) {
    std::vector<BYTE> buf(needed + 2);
    if (GetPrinterDataExW(printer, u"PrinterDriverData\\BidiCache", value, &type, buf.data(), needed, &needed) ==
        ERROR_SUCCESS)
      for (size_t i = 0; i + 1 < needed; i += 2) {
        char16_t c = static_cast<char16_t>(buf[i] | (buf[i + 1] << 8));
        if (!c) break;
        out += c;
      }
  }
  ClosePrinter(printer);
  return out;
}

void CData::DetectMfpSeries() { mfpSeries = ModelIsMfpSeries(ReadQueueString(u"MODEL_NAME")) ? 1 : 0; }
void CData::DetectKestrinModel() { kestrinModel = ModelIsKestrin(ReadQueueString(u"MODEL_NAME")) ? 1 : 0; }

bool CData::MfpSingleSideMode() const { return mfpSeries && Info(JobInfo::MfpSingleSide) != 0; }
BOOL CData::IsBookletJob() const { return Info(JobInfo::Booklet) != 0 && !MfpSingleSideMode(); }
BOOL CData::IsPclPdl() const {
  const DWORD p = Info(JobInfo::PdlType);
  return p == 1 || p == 2 || p == 4 || p == 5;
}
bool CData::MediaForcesDuplex(DWORD mediaType) const {
  namespace J = JobInfo;
  // 0 is no media type: an unused forcing entry (both are 0 unless set)
  // must not turn every page without a media type into a two-sided sheet.
  if (!Info(J::DuplexMediaOn) || mediaType == 0) return false;
  return mediaType == Info(J::DuplexMediaA) || mediaType == Info(J::DuplexMediaB);
}
int CData::GetSheetRepeatCount() const {
  if (Info(JobInfo::SheetRepeat) != 1) return 1;
  const LONG n = static_cast<LONG>(Info(JobInfo::SheetRepeatCount));
  return n < 0 ? 2 : n;
}

int CData::SendEscape(ULONG code, ULONG inSize, const void* in, ULONG outSize, void* out) {
  if (!dc) return 0;
  return ExtEscape(dc, static_cast<int>(code), static_cast<int>(inSize), static_cast<LPCSTR>(in),
                   static_cast<int>(outSize), static_cast<LPSTR>(out));
}

BOOL CData::PageDevmode(DWORD page, PDEVMODEW* dm) {
  PDEVMODEW current = nullptr, last = nullptr;
  *dm = nullptr;
  if (!GdiGetDevmodeForPage(spool, page, &current, &last)) return FALSE;
  if (!current || current->dmSize < kLeastDevmodeSize) return FALSE;
  *dm = current;
  return TRUE;
}

void CData::ResetDc(PDEVMODEW dm) {
  GdiResetDCEMF(spool, dm);
  SetGraphicsMode(dc, GM_ADVANCED);
}

bool CData::HasPage(DWORD page) {
  DWORD type = 0;
  return GdiGetPageHandle(spool, page, &type) != nullptr;
}

DWORD CData::CountPages() {
  pageCount = GdiGetPageCount(spool);
  return pageCount;
}

// ---- The escape exchange ----

BOOL CData::SendRenderEscape(int index) {
  const ULONG code = kJXEscapeBase + static_cast<ULONG>(index);
  switch (code) {
    case JX_ESC_GET_JOB_INFO:
      return QueryJobInfo();
    case JX_ESC_GET_PAGE_GEOMETRY:
      pageGeometryAnswer.fill(0);
      return SendEscape(code, 0, nullptr, kPageGeometrySize, pageGeometryAnswer.data()) > 0;
    case JX_ESC_MANUAL_DUPLEX:
      return SendManualDuplexInfo();
    case JX_ESC_SET_IMAGE_WATERMARK:
      return SendEscape(code, kImageWatermarkBlockSize, imageWatermarkBlock.data(), 0, nullptr) > 0;
    case JX_ESC_UNHANDLED_3884:
    case JX_ESC_UNHANDLED_3885:
    case JX_ESC_PROCESSOR_COPIES:
      SendEscape(code, 0, nullptr, 0, nullptr);
      return FALSE;
    case JX_ESC_UNHANDLED_3887:
      return QueryRenderSettings();
    case JX_ESC_SET_COPY_COUNT: {
      std::array<BYTE, kCopyCountBlockSize> block{};
      JXBlock(block.data(), block.size()).SetU32(CopyCountBlock::Copies, totalCopies);
      return SendEscape(code, kCopyCountBlockSize, block.data(), 0, nullptr) > 0;
    }
    case JX_ESC_SET_TAB_TEXT:
      return SendEscape(code, kTabTextRecordSize, tabText.data(), 0, nullptr) > 0;
    case JX_ESC_SET_PAGE_VALUE: {
      BYTE value[4];
      JXBlock(value, 4).SetU32(0, pageValue);
      return SendEscape(code, kPageValueSize, value, 0, nullptr) > 0;
    }
    default:
      return FALSE;  // the other indexes carry nothing
  }
}

BOOL CData::QueryJobInfo() {
  if (SendEscape(JX_ESC_GET_JOB_INFO, 0, nullptr, kJobDescriptionSize, jobInfo.data()) <= 0) SetDefaultJobInfo();
  // The preview resolution is this module's own field: an answer asked again
  // after it was worked out does not take it away.
  if (previewResolution) SetInfo(JobInfo::PreviewResolution, previewResolution);
  repeat = Info(JobInfo::SheetRepeat);
  return TRUE;
}

BOOL CData::QueryRenderSettings() {
  renderSettings.fill(0);
  if (SendEscape(JX_ESC_UNHANDLED_3887, 0, nullptr, kRenderSettingsAnswerSize, renderSettings.data()) <= 0) {
    // Unanswered: the job description the pass was prepared with stands.
    return TRUE;
  }
  static const size_t kMap[][2] = {{0, 2812},  {4, 2816},  {8, 2936},  {12, 2820}, {20, 2792}, {24, 2808},
                                   {28, 2804}, {32, 2796}, {36, 2800}, {40, 2932}, {44, 2940}, {48, 2944},
                                   {52, 2948}, {60, 2952}, {68, 2956}, {72, 2968}, {92, 6652}};
  JXConstBlock answer(renderSettings.data(), renderSettings.size());
  for (const auto& m : kMap) SetInfo(m[1], answer.U32(m[0]));
  repeat = Info(JobInfo::SheetRepeat);
  return TRUE;
}

BOOL CData::SendManualDuplexInfo() {
  if (pageCount == 0 && CountPages() == 0) return FALSE;
  namespace M = ManualDuplexBlock;
  JXBlock b(manualDuplexBlock.data(), manualDuplexBlock.size());
  b.SetU32(M::SheetRepeat, Info(JobInfo::SheetRepeat));
  b.SetU32(M::Preview, Info(JobInfo::Preview));
  b.SetU32(M::PrintingPass, PreviewPass() ? 0 : 1);
  b.SetU32(M::PreviewResolution, Info(JobInfo::PreviewResolution));
  b.SetU32(M::Value2792, Info(JobInfo::ManualDuplexValue2792));
  b.SetU32(M::TotalCopies, totalCopies);
  b.SetU32(M::Value2808, Info(JobInfo::ManualDuplexValue2808));
  b.SetU32(M::ManualDuplex, Info(JobInfo::ManualDuplex));
  b.SetU32(M::Page1Orientation, 0);
  b.SetU16(M::Page1Orientation, static_cast<WORD>(page1Orientation));
  DWORD sheets = CeilDiv(pageCount, 2 * static_cast<DWORD>(std::max(pagesPerSide, 1)));
  if (Info(JobInfo::PerSheetMedia)) {
    if (Info(JobInfo::FrontCover)) ++sheets;
    if (Info(JobInfo::BackCover)) ++sheets;
  }
  if (Info(JobInfo::SeparatorPage)) ++sheets;
  b.SetU32(M::FirstPassSheets, sheets * totalCopies);
  b.SetU32(M::FirstPage, firstPage);
  b.SetU32(M::LargeCustomPaper, largeCustomPaper);
  b.SetU32(M::PageCount, pageCount);
  return SendEscape(JX_ESC_MANUAL_DUPLEX, kManualDuplexBlockSize, manualDuplexBlock.data(), 0, nullptr) > 0;
}

int CData::SetPageValueBit(DWORD bit, DWORD mediaType) {
  const DWORD jobMedia = jobDevmode ? jobDevmode->dmMediaType : 0;
  if ((mediaType == kMediaDuplexForcing || jobMedia == kMediaDuplexForcing) && mediaType != jobMedia) {
    pageValue |= bit;
    SendRenderEscape(static_cast<int>(JX_ESC_SET_PAGE_VALUE - kJXEscapeBase));
    return 1;
  }
  return 0;
}

void CData::SetDefaultJobInfo() {
  namespace J = JobInfo;
  JXBlock b(jobInfo.data(), jobInfo.size());
  const DWORD jobOrder = attributes.dwJobPageOrderFlags, drvOrder = attributes.dwDrvPageOrderFlags;
  b.SetU32(J::PdlType, 1);
  for (size_t o : {J::NupBorders, J::NupOrder, J::BackSideInversion, J::Reduce, J::ReduceRequested, J::LargestWidth,
                   J::LargestHeight, J::ImageWatermark, J::PerSheetMedia, J::BackCover, J::GeometryFlag,
                   J::GeometryFlag3, J::ManualDuplex, J::ReverseInversion, J::BindingEdge, J::FirstSideSwitch,
                   J::ReverseBase, J::ManualDuplexOffWhenFits, J::BackTraySwitch, J::DuplexReverseInversion,
                   J::SinglePageCollation, J::ManualDuplexValue2792, J::ManualDuplexValue2796,
                   J::ManualDuplexValue2800, J::BackSideCheck, J::ManualDuplexValue2808, J::SheetRepeatCount,
                   J::SheetRepeat, J::Preview, J::TileMode, J::TileGrid, J::MarginCompensation, J::MarginHorizontal, J::MarginVertical,
                   J::MarginHorizontal2, J::MarginVertical2, J::FrontCover, J::SeparatorPage, J::JobInfoPage, J::LastPageMediaFlag, J::Value6660,
                   J::MfpSingleSide})
    b.SetU32(o, 0);
  b.SetU32(J::Booklet, ((jobOrder ^ drvOrder) & BOOKLET_PRINT) ? 1 : 0);
  b.SetU32(J::ReducePaper, jobDevmode ? static_cast<DWORD>(jobDevmode->dmPaperSize) : 0);
  b.SetU32(J::Scaling, 100);
  b.SetU32(J::GeometryKind, 1);
  b.SetU32(J::SideOrderSwitch, 1);
  // The watermark record: no watermark.
  b.Fill(J::Watermark, J::WatermarkSize, 0);
  b.SetText(J::Watermark + 0, 256, u" [none]");
  b.SetText(J::Watermark + 512, 256, u" [none]");
  b.SetText(J::Watermark + 1024, 256, u"Courier");
  // The record's layout fields as the render plug-in copies them from the
  // settings: the two sizes first, the colour five words on.
  b.SetU32(J::Watermark + 1536, 52);
  b.SetU32(J::Watermark + 1540, 150);
  b.SetU32(J::Watermark + 1556, 0xC0C0C0);
  const DWORD tray = jobDevmode ? static_cast<WORD>(jobDevmode->dmDefaultSource) : 0;
  const DWORD media = jobDevmode ? jobDevmode->dmMediaType : 0;
  for (size_t o : {J::FirstPageTray, J::BackCoverTray, J::OtherPagesTray, J::LastPageTray, J::FrontCoverTray})
    b.SetU32(o, tray), b.SetU32(o + 4, media);
  b.SetU32(J::BackTrayReplaced, tray);
  b.SetU32(J::BackTrayReplacement, tray);
  for (int i = 0; i < 25; ++i) b.SetU32(J::TileTable + 4 * i, 1);
  mediaForcedDuplex = 0;
}

// ---- Attributes and passes ----

BOOL CData::RefreshJobAttributes() {
  if (!handle || !jobDevmode) return FALSE;
  ATTRIBUTE_INFO_3 a{};
  if (!GetJobAttributes(handle->printerName, jobDevmode, &a)) return FALSE;
  attributes = a;
  if (a.dwColorOptimization &&
      (a.dmPrintQuality != jobDevmode->dmPrintQuality || a.dmYResolution != jobDevmode->dmYResolution)) {
    jobDevmode->dmPrintQuality = a.dmPrintQuality;
    jobDevmode->dmYResolution = a.dmYResolution;
    devmodeChanged = 1;
  }
  return TRUE;
}

void CData::BeginPass(HANDLE spoolFile, HDC playback) {
  spool = spoolFile;
  dc = playback;
  ++pass;
  if (Info(JobInfo::Preview) == 0) SendRenderEscape(0);
  if (PreviewPass()) {
    double largest = 0;
    // A quality code (zero or negative) is no resolution: the device's own then.
    const DWORD q = static_cast<DWORD>(jobDevmode->dmPrintQuality > 0 ? jobDevmode->dmPrintQuality
                                                                       : std::max(GetDeviceCaps(dc, LOGPIXELSX), 1));
    if (!Info(JobInfo::Reduce)) {
      RecomputeNup();
      const DWORD pages = pageCount ? pageCount : CountPages();
      const DWORD step = IsBookletJob() && pages > 1 ? 1 : static_cast<DWORD>(std::max(processorPagesPerSheet, 1));
      const DWORD sheets = PreviewSheetCount();
      DWORD first = 1;
      for (DWORD sheet = 1; sheet <= sheets && first <= pages; ++sheet, first += step) {
        PDEVMODEW dm = nullptr;
        if (!PageDevmode(first, &dm)) break;
        dm->dmPrintQuality = jobDevmode->dmPrintQuality;
        dm->dmYResolution = jobDevmode->dmYResolution;
        dm->dmCopies = jobDevmode->dmCopies;
        dm->dmCollate = jobDevmode->dmCollate;
        ResetDc(dm);
        const double s = static_cast<LONG>(Info(JobInfo::Scaling)) / 100.0;
        const double area = (GetDeviceCaps(dc, PHYSICALWIDTH) * s / q) * (GetDeviceCaps(dc, PHYSICALHEIGHT) * s / q);
        largest = std::max(largest, area);
      }
    } else {
      GetFormArea(Info(JobInfo::ReducePaper), &largest);
    }
    const DWORD budget = Info(JobInfo::PreviewBudget) ? Info(JobInfo::PreviewBudget) : 25;
    DWORD resolution = 0;
    if (largest > 0) resolution = static_cast<DWORD>(std::floor(std::sqrt(budget * 1048576.0 / largest))) / 10 * 10;
    if (largest <= 0 || resolution == 0 || resolution >= q) resolution = q;
    SetInfo(JobInfo::PreviewResolution, resolution);
    previewResolution = resolution;
  } else {
    JXBlock(manualDuplexBlock.data(), manualDuplexBlock.size()).SetU32(ManualDuplexBlock::PrintingPass, 1);
  }
  SendManualDuplexInfo();
}

BOOL CData::PreparePass(HANDLE spoolFile, HDC playback) {
  namespace J = JobInfo;
  spool = spoolFile;
  dc = playback;
  if (!jobDevmode) return FALSE;
  const SHORT rememberedCollate = (jobDevmode->dmFields & DM_COLLATE) ? jobDevmode->dmCollate : 0;
  const SHORT rememberedCopies = (jobDevmode->dmFields & DM_COPIES) ? jobDevmode->dmCopies : 0;
  // 2. Page 1's devmode carries the application's copies and collation.
  PDEVMODEW page1 = nullptr;
  if (!PageDevmode(1, &page1)) return FALSE;
  if (page1->dmFields & DM_COPIES) {
    jobDevmode->dmFields |= DM_COPIES;
    jobDevmode->dmCopies = page1->dmCopies;
  }
  if (jobDevmode->dmSize > 101 && (page1->dmFields & DM_COLLATE)) {
    jobDevmode->dmFields |= DM_COLLATE;
    jobDevmode->dmCollate = page1->dmCollate;
  }
  // 3.
  page1PaperSize = page1->dmPaperSize;
  page1Orientation = page1->dmOrientation;
  currentOrientation = page1->dmOrientation;
  ApplyDuplexPolicy(page1);
  // 4. Copies.
  const DWORD handleCopies = handle ? std::max<DWORD>(handle->copies, 1) : 1;
  totalCopies = (jobDevmode->dmFields & DM_COPIES) ? std::max<SHORT>(jobDevmode->dmCopies, 0) * handleCopies
                                                    : handleCopies;
  jobDevmode->dmCopies = static_cast<SHORT>(std::min<DWORD>(totalCopies, 0x7FFF));
  jobDevmode->dmFields |= DM_COPIES;
  // 5.
  if (!ApplyCollation(page1, rememberedCollate)) return FALSE;
  // 6.
  const SHORT collateNow = (jobDevmode->dmFields & DM_COLLATE) ? jobDevmode->dmCollate : 0;
  if (devmodeChanged || jobDevmode->dmCopies != rememberedCopies || collateNow != rememberedCollate)
    if (!RefreshJobAttributes()) return FALSE;
  // 7. The exceptions and tabs come with the description asked again.
  ResetPageExceptionTable(jobInfo.data() + J::PageExceptions);
  ResetTabBlock(jobInfo.data() + J::TabBlock);
  SendRenderEscape(0);
  CountPages();
  insertion.SetPageCount(pageCount);
  insertion.Load(jobInfo.data() + J::PageExceptions);
  // 8.
  booklet = IsBookletJob() ? 1 : 0;
  if (booklet) insertion.MergeCoversForBooklet();
  // 9. Covers.
  if (insertion.HasFrontCover()) {
    SetInfo(J::PerSheetMedia, 1);
    SetInfo(J::FrontCover, 1);
    SetInfo(J::FrontCoverTray, insertion.FrontCover().tray);
    SetInfo(J::FrontCoverMedia, insertion.FrontCover().media);
  }
  if (insertion.HasBackCover()) {
    SetInfo(J::PerSheetMedia, 1);
    SetInfo(J::BackCover, 1);
    SetInfo(J::BackCoverTray, insertion.BackCover().tray);
    SetInfo(J::BackCoverMedia, insertion.BackCover().media);
  }
  if (insertion.ExceptionsPresent()) {
    SetInfo(J::PerSheetMedia, 1);
    MediaChoice m;
    if (insertion.GetFirstPageMedia(&m)) SetInfo(J::FirstPageTray, m.tray), SetInfo(J::FirstPageMedia, m.media);
    if (insertion.GetLastPageMedia(&m)) {
      SetInfo(J::LastPageTray, m.tray);
      SetInfo(J::LastPageMedia, m.media);
      SetInfo(J::LastPageMediaFlag, 1);
    }
  }
  // 10. Tabs.
  if (jobInfo[J::TabBlock + TabBlock::TabsOn]) {
    tabs.SetPageCount(pageCount);
    tabs.Load(jobInfo.data() + J::TabBlock);
  }
  // 11. A PCL3 device that collates itself.
  if (Info(J::PdlType) == 4 && Info(J::DeviceCollate) && !Info(J::SinglePageCollation) &&
      jobDevmode->dmCollate == 0) {
    deviceCopies = 1;
    attributes.dwDrvNumberOfCopies = 1;
  }
  // 12.
  if (!ComputeLayout()) return FALSE;
  // 13.
  ResolveFirstPageTray(ReadPerPageTrays());
  // 14. Manual duplex.
  if (Info(J::ManualDuplex) && Info(J::ManualDuplexValue2796)) {
    if (pageCount == 1 || (static_cast<DWORD>(pagesPerSide) >= pageCount && !IsBookletJob())) {
      SetInfo(J::ManualDuplex, 0);
      manualDuplexSwitchedOff = 1;
    }
  }
  if (Info(J::ManualDuplex)) JXBlock(manualDuplexBlock.data(), 64).SetU32(ManualDuplexBlock::StaysOn, 1);
  SetupManualDuplexOrder();
  // 15.
  ChooseFitPaper();
  if (booklet && !Info(J::Reduce)) {
    SetInfo(J::Reduce, 1);
    SetInfo(J::ReduceRequested, 1);
    SetInfo(J::ReducePaper, static_cast<DWORD>(jobDevmode->dmPaperSize));
  }
  // 16.
  LimitScaling();
  if (Info(J::Reduce) && !BuildPageGeometryTable()) return FALSE;
  // 17. Large custom paper.
  for (DWORD p = 1; p <= pageCount; ++p) {
    PDEVMODEW dm = nullptr;
    if (!PageDevmode(p, &dm)) return FALSE;
    tabs.SetTabPaperSize(p, dm->dmPaperSize);
    if (dm->dmPaperSize == 0 && dm->dmPaperLength >= 1525 && dm->dmPaperWidth > 1016) {
      largeCustomPaper = 1;
      break;
    }
  }
  // 18.
  if (Info(J::Value6648) == 1 && Info(J::Value6644) == 1) {
    JXBlock b(manualDuplexBlock.data(), 64);
    if (Info(J::TileMode) || HasPage(2)) {
      b.SetU32(ManualDuplexBlock::MultiPage, 1);
      b.SetU32(ManualDuplexBlock::SingleSheet, 1);
    } else {
      b.SetU32(ManualDuplexBlock::MultiPage, 0);
      b.SetU32(ManualDuplexBlock::SingleSheet, 0);
      SetInfo(J::Value6644, 0);
    }
  }
  // 19.
  if (Info(J::ManualDuplex) || Info(J::ManualDuplexValue2792) || Info(J::Value6648) || largeCustomPaper ||
      Info(J::ManualDuplexValue2808) || repeat == 1 || Info(J::Preview) == 1) {
    firstPage = 0;
    JXBlock w(imageWatermarkBlock.data(), imageWatermarkBlock.size());
    w.SetU32(ImageWatermarkBlock::PreviewPass, PreviewPass() ? 1 : 0);
    w.SetU32(ImageWatermarkBlock::PrintingPass, PreviewPass() ? 0 : 1);
    SendManualDuplexInfo();
  }
  // 20.
  PDEVMODEW first = nullptr;
  currentDevmode = PageDevmode(1, &first) ? first : jobDevmode;
  currentDevmode->dmPrintQuality = jobDevmode->dmPrintQuality;
  currentDevmode->dmYResolution = jobDevmode->dmYResolution;
  // 21.
  if (Info(J::SinglePageCollation) == 1 && !Info(J::ManualDuplex) && !HasPage(2)) {
    collate = 1;
    jobDevmode->dmCollate = DMCOLLATE_TRUE;
    currentDevmode->dmCollate = DMCOLLATE_TRUE;
    ResetDc(currentDevmode);
  }
  // 22.
  ChooseDuplexMode(currentDevmode);
  SendRenderEscape(static_cast<int>(JX_ESC_SET_COPY_COUNT - kJXEscapeBase));
  return TRUE;
}

BOOL CData::ApplyCollation(PDEVMODEW page1, SHORT rememberedCollate) {
  auto uncollate = [&] {
    jobDevmode->dmCollate = DMCOLLATE_FALSE;
    if (page1) page1->dmCollate = DMCOLLATE_FALSE;
  };
  if (collate && totalCopies > 1) {
    if (CountPages() == 0) return FALSE;
    // Every page fits on the device's own n-up sheet: one sheet a copy.
    if (attributes.dwDrvNumberOfPagesPerSide >= pageCount) uncollate();
  } else if (totalCopies <= 1 && (attributes.dwDrvNumberOfPagesPerSide >= 2 || rememberedCollate != DMCOLLATE_TRUE)) {
    uncollate();
  }
  return TRUE;
}

DWORD CData::GetPageCount() {
  namespace J = JobInfo;
  const bool streams = !Info(J::PerSheetMedia) && (!Info(J::Booklet) || MfpSingleSideMode()) &&
                       !Info(J::ImageWatermark) && !Info(J::ManualDuplex) && !Info(J::Reduce) &&
                       !Info(J::ManualDuplexValue2792) && (pagesPerSide == 1 || Info(J::NupOrder) == 0) &&
                       !Info(J::ManualDuplexValue2808) && !reverseOrder && !Info(J::GeometryFlag) &&
                       !Info(J::GeometryFlag3) && totalCopies < 2 && Info(J::GeometryKind) != 1 &&
                       Info(J::GeometryKind) != 2 && !Info(J::Preview) &&
                       !(Info(J::PdlType) == 3 && pagesPerSide > 1 && Info(J::NupBorders));
  if (streams) return static_cast<DWORD>(pagesPerSide);
  return CountPages();
}

BOOL CData::ComputeLayout() {
  namespace J = JobInfo;
  // 1.
  if (MfpSingleSideMode()) {
    pagesPerSide = driverPagesPerSide = 1;
    noBorders = 1;
  } else {
    pagesPerSide = static_cast<int>(attributes.dwJobNumberOfPagesPerSide);
    driverPagesPerSide = static_cast<int>(attributes.dwDrvNumberOfPagesPerSide);
    noBorders = attributes.dwNupBorderFlags;
  }
  deviceCopies = attributes.dwDrvNumberOfCopies;
  totalCopies = attributes.dwJobNumberOfCopies;
  if (totalCopies == 0) return FALSE;
  // 2.
  jobDevmode->dmFormName[CCHFORMNAME - 1] = 0;
  bannerPaper = Contains(jobDevmode->dmFormName, CCHFORMNAME, u"Banner") ? 1 : 0;
  collate = (jobDevmode->dmFields & DM_COLLATE) && jobDevmode->dmCollate == DMCOLLATE_TRUE ? 1 : 0;
  duplex = (jobDevmode->dmFields & DM_DUPLEX) && jobDevmode->dmDuplex != DMDUP_SIMPLEX ? 1 : 0;
  booklet = IsBookletJob() ? 1 : 0;
  const bool drvReverse = attributes.dwDrvPageOrderFlags & REVERSE_PRINT;
  const bool jobReverse = attributes.dwJobPageOrderFlags & REVERSE_PRINT;
  // 3.
  duplexKind = duplex ? (jobDevmode->dmDuplex == DMDUP_HORIZONTAL ? 2 : 1) : 0;
  if (duplex) {
    if (!Info(J::ManualDuplex)) SetInfo(J::ReverseInversion, 0);
    if (Info(J::DuplexReverseInversion) && drvReverse) reverseOrder = !reverseOrder;
  }
  // 4.
  if (Info(J::ReverseInversion) && !drvReverse) reverseOrder = !reverseOrder;
  if ((Info(J::ReverseBase) == 0 && jobReverse) || (Info(J::ReverseBase) != 0 && !jobReverse)) reverseOrder = 1;
  // 5.
  if (booklet) {
    if (Info(J::ReverseBase) && attributes.dwDrvPageOrderFlags > 1) reverseOrder = 1;
    if (!duplex && !Info(J::ManualDuplex)) {
      booklet = 0;
      SetInfo(J::Booklet, 0);
      pagesPerSide = 1;
    } else {
      pagesPerSide = 2;
    }
    driverPagesPerSide = 1;
  }
  // 6.
  processorPagesPerSheet = driverPagesPerSide == 1 ? pagesPerSide : 1;
  switch (processorPagesPerSheet) {
    case 1: case 2: case 4: case 6: case 9: case 16: break;
    default: return FALSE;
  }
  if (processorPagesPerSheet > 1 && Info(J::NupOrder) > 3) return FALSE;
  // 7.
  noBorders = processorPagesPerSheet > 1 && Info(J::NupBorders) != 0 ? 0 : 1;
  // 8.
  colorOptimization = attributes.dwColorOptimization == 1 && !duplex && pagesPerSide == 1 ? 1 : 0;
  // 9.
  if (totalCopies < 2 || !collate) CountPages();
  // 10.
  if (Info(J::ManualDuplex) && Info(J::ManualDuplexOffWhenFits) && !booklet) {
    if (pageCount == 0) return FALSE;
    if (static_cast<DWORD>(pagesPerSide) >= pageCount) SetInfo(J::ManualDuplex, 0);
  }
  return TRUE;
}

void CData::RecomputeNup() {
  if (MfpSingleSideMode()) {
    pagesPerSide = driverPagesPerSide = 1;
  } else {
    pagesPerSide = static_cast<int>(attributes.dwJobNumberOfPagesPerSide);
    driverPagesPerSide = static_cast<int>(attributes.dwDrvNumberOfPagesPerSide);
  }
  if (IsBookletJob()) {
    pagesPerSide = !duplex && !Info(JobInfo::ManualDuplex) ? 1 : 2;
    driverPagesPerSide = 1;
  }
  processorPagesPerSheet = driverPagesPerSide == 1 ? pagesPerSide : 1;
}

SHORT CData::DuplexForOrientation(SHORT o, SHORT d, bool r) const {
  DuplexFacts f;
  f.pagesPerSide = pagesPerSide;
  f.duplex = duplex != 0;
  f.booklet = booklet != 0;
  f.pdlType = Info(JobInfo::PdlType);
  f.bindingEdge = Info(JobInfo::BindingEdge);
  f.mixedOrientationSupport = const_cast<CData*>(this)->ReadQueueDword(u"PC_MixedOrientationSupport", 0);
  return tovproc::DuplexForOrientation(f, o, d, r);
}

BOOL CData::IsNupCellRotated() {
  if (processorPagesPerSheet != 2 && processorPagesPerSheet != 6) return FALSE;
  LONG x = GetDeviceCaps(dc, LOGPIXELSX), y = GetDeviceCaps(dc, LOGPIXELSY);
  if (x == y) x = y = 1;
  double w = double(x) * (GetDeviceCaps(dc, DESKTOPVERTRES) - 1);
  double h = double(y) * (GetDeviceCaps(dc, DESKTOPHORZRES) - 1);
  double& smaller = w < h ? w : h;
  double& larger = w < h ? h : w;
  if (processorPagesPerSheet == 2) {
    smaller /= 2;
  } else {
    smaller /= 3;
    larger /= 2;
  }
  if (Info(JobInfo::LargeFormat)) return FALSE;
  const bool tall = double(y) * GetDeviceCaps(dc, PHYSICALWIDTH) < double(x) * GetDeviceCaps(dc, PHYSICALHEIGHT);
  return (tall && h >= w) || (!tall && h < w);
}

void CData::ApplyDuplexPolicy(PDEVMODEW dm) {
  HANDLE printer = OpenQueue();
  if (!printer) return;
  const int mode = GetManagedDuplexMode(printer);
  ClosePrinter(printer);
  if (mode >= 1 && mode <= 3) {
    jobDevmode->dmDuplex = static_cast<SHORT>(mode);
    if (dm) dm->dmDuplex = static_cast<SHORT>(mode);
  }
}

void CData::ChooseDuplexMode(PDEVMODEW dm) {
  namespace J = JobInfo;
  bool fits;
  if (IsBookletJob()) {
    fits = !HasPage(2);
  } else {
    fits = !HasPage(static_cast<DWORD>(pagesPerSide) + 1);
    if (fits && !Info(J::SinglePageCollation)) deviceCopies = 1;
  }
  auto reset = [&] { ResetDc(dm); };
  if (Info(J::ManualDuplex)) {
    dm->dmCopies = static_cast<SHORT>(deviceCopies);
    dm->dmDuplex = DMDUP_SIMPLEX;
    reset();
  } else if (Info(J::PdlType) == 4 && duplex && fits && Info(J::ManualDuplexValue2796)) {
    dm->dmDuplex = DMDUP_SIMPLEX;
    if (Info(J::GeometryKind) == 1) SetInfo(J::GeometryKind, 0);
    reset();
  } else if (duplex) {
    if (fits) {
      if (!booklet) {
        if (dm->dmDuplex != DMDUP_SIMPLEX) {
          dm->dmDuplex = DMDUP_SIMPLEX;
          reset();
        }
        duplex = 0;
      }
    } else {
      bool r = false;
      if (processorPagesPerSheet == 2 || processorPagesPerSheet == 6) {
        reset();
        r = IsNupCellRotated();
      }
      const SHORT d = DuplexForOrientation(dm->dmOrientation, dm->dmDuplex, r);
      if (d != dm->dmDuplex) {
        dm->dmDuplex = d;
        reset();
      }
      duplexKind = d == DMDUP_HORIZONTAL ? 2 : 1;
    }
  }
  if (Info(J::PdlType) == 4) SendRenderEscape(static_cast<int>(JX_ESC_UNHANDLED_3887 - kJXEscapeBase));
}

std::vector<std::u16string> CData::EnumQueueForms(std::vector<FORM_INFO_1W>* sizes) {
  std::vector<std::u16string> names;
  HANDLE printer = OpenQueue();
  if (!printer) return names;
  DWORD needed = 0, count = 0;
  EnumFormsW(printer, 1, nullptr, 0, &needed, &count);
  std::vector<BYTE> buf(needed ? needed : 1);
  if (needed && EnumFormsW(printer, 1, buf.data(), needed, &needed, &count)) {
    const auto* forms = reinterpret_cast<const FORM_INFO_1W*>(buf.data());
    for (DWORD i = 0; i < count; ++i) {
      names.emplace_back(forms[i].pName ? forms[i].pName : u"");
      if (sizes) sizes->push_back(forms[i]);
    }
  }
  ClosePrinter(printer);
  return names;
}

BOOL CData::IsPageOversize(PDEVMODEW dm) {
  const DWORD maxW = Info(JobInfo::LargestWidth), maxH = Info(JobInfo::LargestHeight);
  if (!dm || !maxW || !maxH) return FALSE;
  double x = GetDeviceCaps(dc, LOGPIXELSX), y = GetDeviceCaps(dc, LOGPIXELSY);
  if (dm->dmScale) {
    x = x * 100 / dm->dmScale;
    y = y * 100 / dm->dmScale;
  }
  const double pw = GetDeviceCaps(dc, PHYSICALWIDTH), ph = GetDeviceCaps(dc, PHYSICALHEIGHT);
  const double ox = GetDeviceCaps(dc, PHYSICALOFFSETX), oy = GetDeviceCaps(dc, PHYSICALOFFSETY);
  if (Info(JobInfo::MarginCompensation) && ox && oy && pw && ph) {
    x = x * 100 / ((pw - 2 * ox) * 100 / pw);
    y = y * 100 / ((ph - 2 * oy) * 100 / ph);
  }
  if (x <= 0 || y <= 0) return FALSE;
  const double width = pw * 25.4 * 1000 / x, height = ph * 25.4 * 1000 / y;
  const bool landscape = dm->dmOrientation == DMORIENT_LANDSCAPE;
  const double limitW = landscape ? maxH : maxW, limitH = landscape ? maxW : maxH;
  return width > limitW || height > limitH;
}

void CData::ChooseFitPaper() {
  PDEVMODEW dm = nullptr;
  if (!PageDevmode(1, &dm)) return;
  ResetDc(dm);
  if (!IsPageOversize(dm)) return;
  if (Info(JobInfo::Reduce) || pagesPerSide > 1) return;  // recorded only
  SetInfo(JobInfo::Reduce, 1);
  SetInfo(JobInfo::ReduceRequested, 1);
  SetInfo(JobInfo::ReducePaper, FitPaperFor(static_cast<DWORD>(dm->dmPaperSize), EnumQueueForms()));
}

DWORD CData::ReadPerPageTrays() {
  namespace J = JobInfo;
  PDEVMODEW p1 = nullptr, p2 = nullptr;
  if (!PageDevmode(1, &p1)) return 0;
  const SHORT source1 = p1->dmDefaultSource;
  const DWORD media1 = p1->dmMediaType;
  if (!PageDevmode(2, &p2)) return 0;
  const bool differ = source1 != p2->dmDefaultSource || media1 != p2->dmMediaType;
  auto isMedia = [](SHORT s) { return static_cast<WORD>(s) >= 1000; };
  if (Info(J::PerSheetMedia)) {
    if (differ) {
      if (isMedia(source1)) SetInfo(J::FirstPageMedia, static_cast<WORD>(source1) - 1000u);
      else SetInfo(J::FirstPageTray, static_cast<WORD>(source1));
    }
  } else if (duplex && reverseOrder && !IsBookletJob() && differ) {
    SetInfo(J::PerSheetMedia, 1);
    if (isMedia(source1)) {
      SetInfo(J::FirstPageMedia, static_cast<WORD>(source1) - 1000u);
      SetInfo(J::FirstPageTray, Info(J::OtherPagesTray));
    } else {
      SetInfo(J::FirstPageTray, static_cast<WORD>(source1));
      SetInfo(J::FirstPageMedia, Info(J::OtherPagesMedia));
    }
  }
  const SHORT source2 = p2->dmDefaultSource;
  if (isMedia(source2)) SetInfo(J::OtherPagesMedia, static_cast<WORD>(source2) - 1000u);
  else SetInfo(J::OtherPagesTray, static_cast<WORD>(source2));
  return static_cast<WORD>(source2);
}

void CData::ResolveFirstPageTray(DWORD) {
  if (Info(JobInfo::PerSheetMedia)) return;
  PDEVMODEW p1 = nullptr;
  if (!PageDevmode(1, &p1)) return;
  if (static_cast<WORD>(p1->dmDefaultSource) > 1000) {
    p1->dmMediaType = static_cast<WORD>(p1->dmDefaultSource) - 1000u;
    p1->dmDefaultSource = static_cast<SHORT>(Info(JobInfo::OtherPagesTray));
    ResetDc(p1);
  }
}

void CData::LimitScaling() {
  const LONG s = static_cast<LONG>(Info(JobInfo::Scaling));
  const LONG top = Info(JobInfo::LargeFormat) ? 1000 : 400;
  if (s != 100 && s > 24 && s <= top && pagesPerSide != 1) SetInfo(JobInfo::Scaling, 100);
  if (!Info(JobInfo::PerSheetMedia)) {
    SetInfo(JobInfo::BackCover, 0);
    SetInfo(JobInfo::FrontCover, 0);
  }
}

BOOL CData::HasCustomScaling() const {
  const LONG s = static_cast<LONG>(Info(JobInfo::Scaling));
  const LONG top = Info(JobInfo::LargeFormat) ? 1000 : 400;
  return s != 100 && s > 24 && s <= top;
}

BOOL CData::BuildPageGeometryTable() {
  if (CountPages() == 0) return FALSE;
  // The printing pass after a preview plays the pages the preview measured.
  if (pass > 1 && !pageGeometry.empty()) return TRUE;
  pageGeometry.assign(size_t(pageCount) * kPageGeometryRecordSize, 0);
  SHORT previous = 0;
  for (DWORD p = 1; p <= pageCount; ++p) {
    PDEVMODEW dm = nullptr;
    if (!PageDevmode(p, &dm)) return FALSE;
    if ((p > 1 && dm->dmOrientation != previous) || dm->dmPrintQuality != jobDevmode->dmPrintQuality ||
        dm->dmYResolution != jobDevmode->dmYResolution || dm->dmCopies != jobDevmode->dmCopies ||
        dm->dmCollate != jobDevmode->dmCollate) {
      dm->dmPrintQuality = jobDevmode->dmPrintQuality;
      dm->dmYResolution = jobDevmode->dmYResolution;
      dm->dmCopies = jobDevmode->dmCopies;
      dm->dmCollate = jobDevmode->dmCollate;
      ResetDc(dm);
    }
    previous = dm->dmOrientation;
    LONG x = GetDeviceCaps(dc, LOGPIXELSX), y = GetDeviceCaps(dc, LOGPIXELSY);
    if (x == y) x = y = 1;
    const LONG h = GetDeviceCaps(dc, DESKTOPHORZRES) - 1, v = GetDeviceCaps(dc, DESKTOPVERTRES) - 1;
    const LONG w = GetDeviceCaps(dc, PHYSICALWIDTH), l = GetDeviceCaps(dc, PHYSICALHEIGHT);
    JXBlock r(pageGeometry.data() + (p - 1) * kPageGeometryRecordSize, kPageGeometryRecordSize);
    for (size_t o : {0, 8, 32, 40}) r.SetI32(o, h * y);
    for (size_t o : {4, 12, 28, 36}) r.SetI32(o, v * x);
    for (size_t o : {16, 48}) r.SetF32(o, float(w) * float(x));
    for (size_t o : {20, 44}) r.SetF32(o, float(l) * float(y));
    r.SetI32(24, dm->dmPaperSize);
  }
  return TRUE;
}

void CData::SetupManualDuplexOrder() {
  if (!Info(JobInfo::ManualDuplex)) return;
  manualDuplexFirstSide = Info(JobInfo::FirstSideSwitch) == 0 ? 1 : 0;
  sideOrder = (attributes.dwDrvPageOrderFlags & REVERSE_PRINT) || Info(JobInfo::ReverseInversion) ||
                      Info(JobInfo::ReverseBase)
                  ? 0
                  : 1;
  reverseOrder = attributes.dwJobPageOrderFlags & 1;
  ComputeManualDuplexFlags();
  if (collate) deviceCopies = 1;
}

void CData::ComputeManualDuplexFlags() {
  const DWORD f = manualDuplexFirstSide, v = sideOrder;
  if (Info(JobInfo::SideOrderSwitch)) {
    if (reverseOrder) {
      firstSideFlags = 2 | (f != 1 ? 1 : 0);
      secondSideFlags = v == 1 ? 1 : 0;
    } else {
      firstSideFlags = 2 | (f == 1 ? 1 : 0);
      secondSideFlags = v != 1 ? 1 : 0;
    }
  } else {
    if (!Info(JobInfo::DuplexReverseInversion)) reverseOrder = !reverseOrder;
    if (reverseOrder) {
      firstSideFlags = f == 1 ? 1 : 0;
      secondSideFlags = 2 | (v != 1 ? 1 : 0);
    } else {
      firstSideFlags = f != 1 ? 1 : 0;
      secondSideFlags = 2 | (v == 1 ? 1 : 0);
    }
  }
}

void CData::ResetImageWatermarkRects() {
  if (!Info(JobInfo::ImageWatermark)) return;
  JXBlock w(imageWatermarkBlock.data(), imageWatermarkBlock.size());
  w.Fill(544, 20, 0);  // sheet geometry values
  w.Fill(ImageWatermarkBlock::Cells, ImageWatermarkBlock::CellSize * ImageWatermarkBlock::CellCount, 0);
}

BOOL CData::EmitBlankPages(int count) {
  for (int i = 0; i < count; ++i)
    if (!GdiStartPageEMF(spool) || !GdiEndPageEMF(spool, colorOptimization)) return FALSE;
  return TRUE;
}

BOOL CData::GetFormArea(DWORD paper, double* squareInches) {
  HANDLE printer = OpenQueue();
  if (!printer) return FALSE;
  ClosePrinter(printer);
  std::vector<FORM_INFO_1W> sizes;
  EnumQueueForms(&sizes);
  if (sizes.empty()) return FALSE;
  if (paper < 256 && paper >= 1 && paper <= sizes.size()) {
    const SIZEL s = sizes[paper - 1].Size;
    *squareInches = (s.cx / 25400.0) * (s.cy / 25400.0);
  } else {
    *squareInches = (jobDevmode->dmPaperWidth / 254.0) * (jobDevmode->dmPaperLength / 254.0);
  }
  return TRUE;
}

RECT CData::ScaleRect(LONG l, LONG t, LONG r, LONG b) const {
  if (!PreviewPass() || deviceResolution == 0) return RECT{l, t, r, b};
  const LONG q = static_cast<LONG>(Info(JobInfo::PreviewResolution));
  auto s = [&](LONG v) { return static_cast<LONG>(int64_t(v) * q / deviceResolution); };
  return RECT{s(l), s(t), s(r), s(b)};
}

RECT CData::ScaleRectRounded(LONG l, LONG t, LONG r, LONG b) const {
  if (!PreviewPass() || deviceResolution == 0) return RECT{l, t, r, b};
  const double q = static_cast<LONG>(Info(JobInfo::PreviewResolution));
  auto s = [&](LONG v) { return static_cast<LONG>(double(v) * q / deviceResolution + 0.5); };
  return RECT{s(l), s(t), s(r), s(b)};
}

}  // namespace tovproc
