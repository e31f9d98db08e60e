#include "printproc/preview.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "bidi/async_ui_request.h"
#include "foundation/driver_files.h"
#include "foundation/html_help.h"
#include "foundation/vorla_ini_helper.h"
#include "settings/devmode/private_devmode.h"

namespace tovproc {

namespace {

constexpr char16_t kXml[] =
    u"<?xml version=\"1.0\" ?>\n"
    u"<asyncPrintUIRequest xmlns=\"http://schemas.microsoft.com/windows/2005/03/printing/asyncui\">\n"
    u"<v1>\n<requestOpen>\n"
    u"<customData dll=\"tovsib20.dll\" entrypoint=\"EvtDlgAsyncUIEntryPointPrintPreview\" bidi=\"true\" />\n"
    u"</requestOpen>\n</v1>\n</asyncPrintUIRequest>\n";
static_assert(sizeof(kXml) / sizeof(char16_t) - 1 == kPreviewXmlChars);
static_assert(kPreviewJobRecordOffset == (kPreviewXmlChars + 1) * 2);
static_assert(kPreviewPagesOffset == kPreviewJobRecordOffset + kPreviewJobRecordSize);

// A sheet bitmap larger than this on a side is not one the preview pass made.
constexpr LONG kMaxBitmapSide = 1 << 16;

DWORD CeilDiv(DWORD a, DWORD b) { return b ? (a + b - 1) / b : 0; }

std::u16string DriverComponentPath(HANDLE printer, const char16_t* key, const char16_t* defaultName) {
  char16_t name[CVorlaIniHelper::kMinOutput + 1] = {};
  CVorlaIniHelper ini;
  if (!ini.Open(printer) || !ini.GetComponentFileName(name, defaultName, key))
    std::char_traits<char16_t>::copy(name, defaultName,
                                     std::min<size_t>(std::char_traits<char16_t>::length(defaultName), 30));
  // Only a file the driver itself installed, of that bare name, is ever
  // named or loaded.
  return DriverModulePath(printer, name);
}

}  // namespace

const char16_t* PreviewRequestXml() { return kXml; }

DWORD CData::PreviewSheetCount() {
  const DWORD pages = pageCount ? pageCount : CountPages();
  if (IsBookletJob() && pages >= 2) return 2 * CeilDiv(pages, 4);
  return CeilDiv(pages, static_cast<DWORD>(std::max(processorPagesPerSheet, 1)));
}

CPageInfoLinkList::Record* CData::BuildPreviewPageList(BYTE* jobRecord) {
  CPageInfoLinkList list;
  JXBlock job(jobRecord, kPreviewJobRecordSize);
  const DWORD pages = pageCount ? pageCount : CountPages();
  const DWORD sheets = PreviewSheetCount();
  const bool bookletSteps = IsBookletJob() && pages >= 2;
  const DWORD step = bookletSteps ? 1 : static_cast<DWORD>(std::max(processorPagesPerSheet, 1));
  const DWORD resolution = Info(JobInfo::PreviewResolution) ? Info(JobInfo::PreviewResolution) : 96;
  const bool turned = (processorPagesPerSheet == 2 || processorPagesPerSheet == 6) && !Info(JobInfo::LargeFormat);
  DWORD first = 1;
  bool complete = true;
  for (DWORD sheet = 1; sheet <= sheets; ++sheet, first += step) {
    PDEVMODEW dm = nullptr;
    if (!PageDevmode(first, &dm)) {
      complete = false;
      break;
    }
    dm->dmPrintQuality = jobDevmode->dmPrintQuality;
    dm->dmYResolution = jobDevmode->dmYResolution;
    dm->dmCopies = jobDevmode->dmCopies;
    dm->dmCollate = jobDevmode->dmCollate;
    ResetDc(dm);
    const double logx = std::max(GetDeviceCaps(dc, LOGPIXELSX), 1);
    const double r = resolution / logx;
    const double pw = GetDeviceCaps(dc, PHYSICALWIDTH), ph = GetDeviceCaps(dc, PHYSICALHEIGHT);
    const double ox = GetDeviceCaps(dc, PHYSICALOFFSETX), oy = GetDeviceCaps(dc, PHYSICALOFFSETY);
    const double hr = GetDeviceCaps(dc, HORZRES), vr = GetDeviceCaps(dc, VERTRES);
    float paperW = float(pw * r), paperH = float(ph * r), bmpW = 0, bmpH = 0;
    ReadPreviewBitmapSize(handle ? handle->jobId : 0, reverseOrder ? sheets - sheet + 1 : sheet, &bmpW, &bmpH);
    SHORT orientation = dm->dmOrientation == DMORIENT_LANDSCAPE ? 2 : 1;
    if (turned) {
      std::swap(paperW, paperH);
      std::swap(bmpW, bmpH);
      orientation = orientation == 1 ? 2 : 1;
    }
    BYTE bytes[kPreviewPageRecordSize] = {};
    JXBlock p(bytes, sizeof bytes);
    p.SetI32(PreviewPage::PaperSize, dm->dmPaperSize);
    p.SetF32(PreviewPage::PaperWidth, paperW);
    p.SetF32(PreviewPage::PaperHeight, paperH);
    p.SetF32(PreviewPage::BitmapWidth, bmpW);
    p.SetF32(PreviewPage::BitmapHeight, bmpH);
    p.SetF32(PreviewPage::LeftMargin, float(ox * r));
    p.SetF32(PreviewPage::RightMargin, float((pw - hr - ox) * r));
    p.SetF32(PreviewPage::TopMargin, float(oy * r));
    p.SetF32(PreviewPage::BottomMargin, float((ph - vr - oy) * r));
    p.SetU32(PreviewPage::Orientation, static_cast<DWORD>(orientation));
    CPageInfoLinkList::Record* added = list.Append(bytes);
    if (!added) {
      complete = false;
      break;
    }
  }
  if (!complete) {
    // A list that ends early is not stored.
    FreePreviewPages(list.Head());
    return nullptr;
  }
  // The link slots say only whether another record follows.
  for (CPageInfoLinkList::Record* r = list.Head(); r; r = r->next)
    JXBlock(r->bytes.data(), kPreviewPageRecordSize).SetU32(PreviewPage::Link, r->next ? kPreviewLinkMarker : 0);
  job.SetU32(PreviewJob::FirstPage, list.Head() ? kPreviewLinkMarker : 0);
  PDEVMODEW page1 = nullptr;
  if (PageDevmode(1, &page1)) {
    page1->dmPrintQuality = jobDevmode->dmPrintQuality;
    page1->dmYResolution = jobDevmode->dmYResolution;
    page1->dmCopies = jobDevmode->dmCopies;
    page1->dmCollate = jobDevmode->dmCollate;
    ResetDc(page1);
  }
  return list.Head();
}

void FillPreviewJobRecord(CData& d, BYTE* record) {
  namespace P = PreviewJob;
  JXBlock r(record, kPreviewJobRecordSize);
  const JXConstBlock info(d.jobInfo.data(), d.jobInfo.size());
  const DEVMODEW* dm = d.jobDevmode;
  r.SetU32(P::JobId, d.handle ? d.handle->jobId : 0);
  r.CopyTextFrom(P::Text, 100, info, JobInfo::PreviewText, 99);
  r.SetU32(P::Scaling, d.Info(JobInfo::ScalingAsSet));
  r.SetU32(P::Reverse, d.reverseOrder ? 1 : 0);
  r.SetU32(P::Borders, d.Info(JobInfo::NupBorders));
  r.SetI32(P::Copies, dm->dmCopies);
  r.SetI32(P::Collate, dm->dmCollate);
  LONG duplex = dm->dmDuplex;
  if (duplex == DMDUP_SIMPLEX && d.Info(JobInfo::ManualDuplex)) duplex = d.Info(JobInfo::BindingEdge) ? 3 : 2;
  r.SetI32(P::Duplex, duplex);
  r.SetU32(P::ManualDuplex, d.Info(JobInfo::ManualDuplex));
  r.SetI32(P::Color, dm->dmColor);
  r.SetI32(P::PagesPerSheet, d.processorPagesPerSheet);
  r.SetU32(P::ShortEdge, duplex == 3 ? 1 : 0);
  r.SetU32(P::LongEdge, duplex == 2 ? 1 : 0);
  r.SetU32(P::Hundred, 100);
  r.SetU32(P::MarginCompensation, d.Info(JobInfo::MarginCompensation));
  r.SetU32(P::Booklet, d.Info(JobInfo::Booklet));
  const DWORD code = d.Info(JobInfo::TileGrid);
  const int grid = code <= 3 ? NupGridSize(code) : 2;
  r.SetI32(P::Grid, grid);
  r.SetI32(P::GridCells, grid * grid);
  r.SetU32(P::Reduce, d.Info(JobInfo::Reduce));
  r.SetU32(P::ReduceRequested, d.Info(JobInfo::ReduceRequested));
  r.SetI32(P::LogPixelsX, GetDeviceCaps(d.dc, LOGPIXELSX));
  r.SetI32(P::LogPixelsY, GetDeviceCaps(d.dc, LOGPIXELSY));
  r.SetU32(P::Resolution, d.Info(JobInfo::PreviewResolution) ? d.Info(JobInfo::PreviewResolution) : 96);
  r.SetU32(P::Banner, d.bannerPaper);
  r.SetU32(P::Value2936, d.Info(JobInfo::RenderValue2936));
  r.CopyFrom(P::Values, info, JobInfo::PreviewValues, 64);
  r.SetU32(P::Value9080, d.Info(JobInfo::PreviewValue9080));
  r.SetU32(P::LargeFormat, d.Info(JobInfo::LargeFormat));
  r.SetU32(P::Value6660, d.Info(JobInfo::Value6660));
  r.SetU32(P::MfpSingleSide, d.Info(JobInfo::MfpSingleSide));
}

std::vector<BYTE> BuildPreviewBlock(BYTE* jobRecord, const CPageInfoLinkList::Record* pages) {
  JXBlock job(jobRecord, kPreviewJobRecordSize);
  DWORD listed = 0;
  for (auto* r = pages; r && listed < kPreviewMaxSheets; r = r->next) ++listed;
  const DWORD sheets = std::min(job.U32(PreviewJob::Sheets), listed);
  job.SetU32(PreviewJob::Sheets, sheets);
  job.SetU32(PreviewJob::FirstPage, sheets ? kPreviewLinkMarker : 0);
  std::vector<BYTE> block(kPreviewJobRecordSize + kPreviewPageRecordSize * sheets, 0);
  std::memcpy(block.data(), jobRecord, kPreviewJobRecordSize);
  size_t at = kPreviewJobRecordSize;
  for (DWORD n = 0; pages && n < sheets; pages = pages->next, ++n, at += kPreviewPageRecordSize) {
    std::memcpy(block.data() + at, pages->bytes.data(), kPreviewPageRecordSize);
    // The last record written says nothing follows.
    if (n + 1 == sheets) JXBlock(block.data() + at, kPreviewPageRecordSize).SetU32(PreviewPage::Link, 0);
  }
  return block;
}

std::vector<BYTE> BuildPreviewRequest(BYTE* jobRecord, const CPageInfoLinkList::Record* pages) {
  JXBlock job(jobRecord, kPreviewJobRecordSize);
  const DWORD sheets = std::min(job.U32(PreviewJob::Sheets), kPreviewMaxSheets);
  job.SetU32(PreviewJob::Sheets, sheets);
  std::vector<BYTE> buffer(kPreviewPagesOffset + kPreviewPageRecordSize * sheets + kPreviewTrailerSize, 0);
  for (size_t i = 0; i < kPreviewXmlChars; ++i) {
    buffer[2 * i] = static_cast<BYTE>(kXml[i] & 0xFF);
    buffer[2 * i + 1] = static_cast<BYTE>(kXml[i] >> 8);
  }
  std::memcpy(buffer.data() + kPreviewJobRecordOffset, jobRecord, kPreviewJobRecordSize);
  size_t at = kPreviewPagesOffset;
  for (DWORD n = 0; pages && n < sheets; pages = pages->next, ++n, at += kPreviewPageRecordSize) {
    std::memcpy(buffer.data() + at, pages->bytes.data(), kPreviewPageRecordSize);
    // The last record written says nothing follows.
    if (n + 1 == sheets) JXBlock(buffer.data() + at, kPreviewPageRecordSize).SetU32(PreviewPage::Link, 0);
  }
  return buffer;
}

void ReadPreviewBitmapSize(DWORD jobId, DWORD sheet, float* width, float* height) {
  char16_t name[64] = {};
  swprintf_s(name, 64, u"[j%04d]-[p%02d].bmp", static_cast<int>(jobId), static_cast<int>(sheet));
  char16_t* path = nullptr;
  const int built = BuildTempFilePath(&path, name);
  if (!path) return;
  if (built) {
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      BYTE header[54] = {};
      DWORD read = 0;
      if (ReadFile(file, header, sizeof header, &read, nullptr) && read == sizeof header) {
        JXConstBlock h(header, sizeof header);
        if (h.U16(0) == 0x4D42 && h.U32(14) == 40) {
          const LONG w = h.I32(18), hgt = h.I32(22);
          // The file is the user's: its sizes are taken only when they can be a sheet.
          if (w > 0 && w <= kMaxBitmapSide && hgt != 0 && hgt > -kMaxBitmapSide && hgt <= kMaxBitmapSide) {
            *width = static_cast<float>(w);
            *height = static_cast<float>(hgt < 0 ? -hgt : hgt);
          }
        }
      }
      CloseHandle(file);
    }
  }
  delete[] path;
}

int ShowPreviewInProcess(const std::u16string& queue, const std::vector<BYTE>& block) {
  if (block.size() < kPreviewJobRecordSize) return 0;
  HANDLE printer = nullptr;
  if (queue.empty() || !OpenPrinterW(const_cast<LPWSTR>(queue.c_str()), &printer, nullptr)) return 0;
  const std::u16string path = DriverComponentPath(printer, u"Component_F_D", u"TOVSIB24.DLL");
  ClosePrinter(printer);
  if (path.empty()) return 0;
  HMODULE module = LoadLibraryW(path.c_str());
  if (!module) return 0;
  using Show = BOOL(WINAPI*)(const BYTE* block, DWORD size);
  int answer = 0;
  if (auto show = reinterpret_cast<Show>(GetProcAddress(module, "BDisplayJXPrintPreview"))) {
    std::vector<BYTE> copy = block;
    answer = show(copy.data(), static_cast<DWORD>(copy.size())) ? 1 : 0;
  }
  FreeLibrary(module);
  return answer;
}

PreviewOutcome RunPreviewHandOff(CData& d, const std::function<void(const std::u16string&)>& report) {
  BYTE record[kPreviewJobRecordSize] = {};
  const std::u16string queue =
      d.handle && d.handle->queueName ? d.handle->queueName : d.handle && d.handle->printerName ? d.handle->printerName : u"";
  // 1-2. The component the session's preview starts from.
  HANDLE printer = nullptr;
  if (queue.empty() || !OpenPrinterW(const_cast<LPWSTR>(queue.c_str()), &printer, nullptr)) {
    report(u"Failed to Open Printer ");
    return PreviewOutcome::Failed;
  }
  JXBlock(record, sizeof record)
      .SetText(PreviewJob::ComponentPath, 256, DriverComponentPath(printer, u"Component_R_B", u"TOVSIB01.DLL"));
  // The queue the session's preview opens to find its component.
  JXBlock(record, sizeof record).SetText(PreviewJob::PrinterName, 256, queue);
  ClosePrinter(printer);
  // 3.
  const DWORD pages = d.pageCount ? d.pageCount : GdiGetPageCount(d.spool);
  if (pages == 0) {
    report(u"Failed to get number of Pages");
    return PreviewOutcome::Failed;
  }
  d.pageCount = pages;
  // 5. Sheets.
  const DWORD code = d.Info(JobInfo::TileGrid);
  const int grid = code <= 3 ? NupGridSize(code) : 2;
  DWORD sheets;
  if (d.IsBookletJob() && pages > 1) {
    sheets = 2 * ((pages + 3) / 4);
  } else if (d.Info(JobInfo::TileMode)) {
    DWORD tiles = 0;
    for (int i = 0; i < grid * grid; ++i) tiles += d.Info(JobInfo::TileTable + 4 * size_t(i)) == 1 ? 1 : 0;
    sheets = pages * tiles;
  } else {
    sheets = d.PreviewSheetCount();
  }
  FillPreviewJobRecord(d, record);
  CPageInfoLinkList::Record* list = d.BuildPreviewPageList(record);
  // The record announces no more sheets than page records follow.
  DWORD listed = 0;
  for (auto* r = list; r; r = r->next) ++listed;
  sheets = std::min(sheets, listed);
  JXBlock(record, sizeof record).SetU32(PreviewJob::Sheets, std::min(sheets, kPreviewMaxSheets));

  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof version;
  GetVersionExW(&version);
  PreviewOutcome outcome;
  if (version.dwMajorVersion >= 6) {
    HANDLE queueHandle = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(queue.c_str()), &queueHandle, nullptr)) {
      FreePreviewPages(list);
      report(u"Open Printer Failed** ");
      return PreviewOutcome::Failed;
    }
    DWORD needed = 0;
    GetPrinterW(queueHandle, 4, nullptr, 0, &needed);
    std::vector<BYTE> info4;
    std::u16string name;
    if (needed) {
      info4.resize(needed);
      if (GetPrinterW(queueHandle, 4, info4.data(), needed, &needed)) {
        const auto* pi4 = reinterpret_cast<const PRINTER_INFO_4W*>(info4.data());
        if (pi4->pPrinterName) name = pi4->pPrinterName;
      }
    }
    ClosePrinter(queueHandle);
    // Without the queue's own name in its printer info the request goes to
    // the name the queue was opened by: the job never prints unasked.
    if (name.empty()) name = queue;
    std::vector<BYTE> buffer = BuildPreviewRequest(record, list);
    FreePreviewPages(list);
    AsyncUIOutcome how = AsyncUIOutcome::NotSent;
    SendAsyncPrintUIRequest(name.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()), kAsyncUIReplyTimeoutMs,
                            &how);
    switch (how) {
      case AsyncUIOutcome::Confirmed:
        outcome = PreviewOutcome::Print;
        break;
      case AsyncUIOutcome::Refused:
        outcome = PreviewOutcome::Cancel;
        break;
      case AsyncUIOutcome::NotSent:
        report(u"Print preview request could not be sent ");
        outcome = PreviewOutcome::Failed;
        break;
      default:
        report(u"Print preview got no answer ");
        outcome = PreviewOutcome::Failed;
        break;
    }
  } else {
    const std::vector<BYTE> block = BuildPreviewBlock(record, list);
    FreePreviewPages(list);
    outcome = ShowPreviewInProcess(queue, block) ? PreviewOutcome::Print : PreviewOutcome::Cancel;
  }
  return outcome;
}

}  // namespace tovproc
