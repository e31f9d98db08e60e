// The print preview hand-off: the job record and the sheet records that
// describe a previewed job to the user's session, the request buffer that
// carries them over the asynchronous UI channel, and the in-process path.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "printproc/job_data.h"
#include "win32/windows.h"

namespace tovproc {

inline constexpr size_t kPreviewJobRecordSize = 1464;
inline constexpr size_t kPreviewXmlChars = 273;
inline constexpr size_t kPreviewJobRecordOffset = 548;   // right after the XML's NUL
inline constexpr size_t kPreviewPagesOffset = 2012;      // after the job record
inline constexpr size_t kPreviewTrailerSize = 20;
inline constexpr DWORD kPreviewMaxSheets = 8000;
// What a pointer slot of a record holds: a sign that records follow, never
// an address of this process.
inline constexpr DWORD kPreviewLinkMarker = 1;

namespace PreviewJob {
inline constexpr size_t ComponentPath = 0;  // 256 wide characters
inline constexpr size_t PrinterName = 512;  // 256 wide characters: the queue the preview opens
inline constexpr size_t JobId = 1024;
inline constexpr size_t Text = 1036;        // 100 wide characters
inline constexpr size_t Scaling = 1236;
inline constexpr size_t Sheets = 1240;
inline constexpr size_t Reverse = 1248;
inline constexpr size_t Borders = 1256;
inline constexpr size_t Copies = 1264;
inline constexpr size_t Collate = 1268;
inline constexpr size_t Duplex = 1272;
inline constexpr size_t ManualDuplex = 1276;
inline constexpr size_t Color = 1280;
inline constexpr size_t PagesPerSheet = 1284;
inline constexpr size_t ShortEdge = 1288;
inline constexpr size_t LongEdge = 1292;
inline constexpr size_t Hundred = 1296;
inline constexpr size_t MarginCompensation = 1304;
inline constexpr size_t Booklet = 1316;
inline constexpr size_t GridCells = 1320;
inline constexpr size_t Reduce = 1324;
inline constexpr size_t ReduceRequested = 1328;
inline constexpr size_t LogPixelsX = 1332;
inline constexpr size_t LogPixelsY = 1336;
inline constexpr size_t Resolution = 1340;
inline constexpr size_t Grid = 1344;
inline constexpr size_t Banner = 1348;
inline constexpr size_t Value2936 = 1356;
inline constexpr size_t FirstPage = 1360;   // pointer slot
inline constexpr size_t Values = 1364;      // 16 DWORDs
inline constexpr size_t Value9080 = 1428;
inline constexpr size_t LargeFormat = 1432;
inline constexpr size_t Value6660 = 1436;
inline constexpr size_t MfpSingleSide = 1460;
}  // namespace PreviewJob

namespace PreviewPage {
inline constexpr size_t PaperSize = 4;
inline constexpr size_t PaperWidth = 8;     // floats from here to 36
inline constexpr size_t PaperHeight = 12;
inline constexpr size_t BitmapWidth = 16;
inline constexpr size_t BitmapHeight = 20;
inline constexpr size_t LeftMargin = 24;
inline constexpr size_t RightMargin = 28;
inline constexpr size_t TopMargin = 32;
inline constexpr size_t BottomMargin = 36;
inline constexpr size_t Orientation = 40;
inline constexpr size_t Link = 44;          // pointer slot
}  // namespace PreviewPage

// The fixed request text (273 characters).
const char16_t* PreviewRequestXml();

// Fills the job record's fields from the job data (not the component path,
// the sheet count or the first-page slot).
void FillPreviewJobRecord(CData& data, BYTE* record);
// The request buffer: XML, job record (its sheet count capped at 8000), at
// most that many page records from the list, 20 zero bytes.
std::vector<BYTE> BuildPreviewRequest(BYTE* jobRecord, const CPageInfoLinkList::Record* pages);
// What the preview component gets, on both roads: the job record (its sheet
// count capped at 8000 and at the records listed) followed by that many page
// records, each link slot saying whether another follows, the last 0.
std::vector<BYTE> BuildPreviewBlock(BYTE* jobRecord, const CPageInfoLinkList::Record* pages);

// The width and |height| of "[j%04d]-[p%02d].bmp" in the user's temporary
// folder; the outputs stay as they are for a missing or malformed file, or
// sizes outside what a sheet bitmap can be.
void ReadPreviewBitmapSize(DWORD jobId, DWORD sheet, float* width, float* height);

// Runs the preview component of the queue's driver with the block (job
// record and page records): its answer, non-zero to print; 0 when anything
// fails.
int ShowPreviewInProcess(const std::u16string& queue, const std::vector<BYTE>& block);

enum class PreviewOutcome { Print, Cancel, Failed };
// The hand-off after the preview pass: builds the records, asks the user's
// session (or the in-process component) and says how the job goes on.
// Failures that end the job are reported to the event log by `report`.
PreviewOutcome RunPreviewHandOff(CData& data, const std::function<void(const std::u16string&)>& report);

}  // namespace tovproc
