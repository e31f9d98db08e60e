// The private escapes between the print processor and the render plug-in:
// their codes, the sizes of the records they carry and the byte offsets of
// the fields each side reads. Both modules take them from here (the render
// plug-in through its escape headers), so the two ends of the exchange
// cannot drift apart. Only fixed-width numbers: the
// records are bytes on the wire, read and written by offset.
#pragma once

#include "win32/base.h"
// kImageWatermarkBlockSize: the block's layout belongs to the watermark
// drawing of this library.
#include "foundation/watermark_tokens.h"

// ---- Codes ----
inline constexpr ULONG JX_ESC_GET_JOB_INFO = 3880;
inline constexpr ULONG JX_ESC_GET_PAGE_GEOMETRY = 3881;
inline constexpr ULONG JX_ESC_MANUAL_DUPLEX = 3882;
inline constexpr ULONG JX_ESC_SET_IMAGE_WATERMARK = 3883;
// Sent before a text stamp is drawn, and when drawing it failed; nobody
// answers them.
inline constexpr ULONG JX_ESC_UNHANDLED_3884 = 3884;
inline constexpr ULONG JX_ESC_UNHANDLED_3885 = 3885;
// The render-settings query (100-byte answer) and the page-devmode query
// (4-byte answer): the render plug-in passes both on unanswered.
inline constexpr ULONG JX_ESC_UNHANDLED_3887 = 3887;
inline constexpr ULONG JX_ESC_GET_JOB_STORAGE_INFO = 3900;
inline constexpr ULONG JX_ESC_UNHANDLED_3902 = 3902;
inline constexpr ULONG JX_ESC_PROCESSOR_COPIES = 3903;
inline constexpr ULONG JX_ESC_SET_COPY_COUNT = 3904;
inline constexpr ULONG JX_ESC_SET_TAB_TEXT = 3905;
inline constexpr ULONG JX_ESC_SET_PAGE_VALUE = 3906;
inline constexpr ULONG JX_ESC_GET_IMAGE_WATERMARK = 3907;
// The print processor's escape index is the code minus this.
inline constexpr ULONG kJXEscapeBase = JX_ESC_GET_JOB_INFO;

// ---- Record sizes ----
inline constexpr DWORD kJobDescriptionSize = 20296;
inline constexpr ULONG kPageGeometrySize = 48;
inline constexpr ULONG kManualDuplexBlockSize = 64;
inline constexpr ULONG kRenderSettingsAnswerSize = 100;
inline constexpr ULONG kCopyCountBlockSize = 64;
inline constexpr ULONG kTabTextRecordSize = 696;
inline constexpr ULONG kPageValueSize = 4;
inline constexpr ULONG kPageDevmodeAnswerSize = 4;

// ---- The job description (answer of 3880), by byte offset ----
namespace JobInfo {
inline constexpr size_t PdlType = 0;             // 1 PCL5, 2 PCL6, 3 PostScript, 4 PCL3, 5 the fifth
inline constexpr size_t NupBorders = 4;
inline constexpr size_t NupOrder = 8;            // 0-3
inline constexpr size_t BackSideInversion = 12;
inline constexpr size_t Booklet = 16;
inline constexpr size_t Reduce = 20;             // oversize pages are reduced
inline constexpr size_t ReducePaper = 24;        // DMPAPER number to reduce to
inline constexpr size_t ReduceRequested = 28;
inline constexpr size_t Scaling = 32;            // percent
inline constexpr size_t LargestWidth = 36;       // micrometres
inline constexpr size_t LargestHeight = 40;
inline constexpr size_t ImageWatermark = 44;
inline constexpr size_t WatermarkFirstPageOnly = 48;
inline constexpr size_t StampSize = 52;
inline constexpr size_t Watermark = 56;          // the watermark record
// Fields of the watermark record as the print processor reads them.
inline constexpr size_t WatermarkName = 56;      // 256 wide characters
inline constexpr size_t StampText = 568;         // 256 wide characters: the text drawn
inline constexpr size_t StampFace = 1080;        // at most 32 characters used
inline constexpr size_t StampStyle = 1608;       // 1 bold, 2 italic, 3 both
inline constexpr size_t StampDateOrder = 1628;
inline constexpr size_t StampHour24 = 1632;
inline constexpr size_t StampItems = 1636;       // 256 wide characters
inline constexpr size_t StampMode = 2148;        // 0: the name is one token
inline constexpr size_t WatermarkIsImage = 2152;
inline constexpr size_t WatermarkImagePath = 2156;   // 256 wide characters
inline constexpr size_t WatermarkImageScale = 2676;
inline constexpr size_t WatermarkImageLightness = 2680;
inline constexpr size_t WatermarkImagePlacement = 2684;  // 1: the print processor draws the image
inline constexpr size_t WatermarkImagePosition = 2688;
inline constexpr size_t WatermarkSize = 2636;
inline constexpr size_t PerSheetMedia = 2692;
inline constexpr size_t FirstPageTray = 2696;    // 16 bits used
inline constexpr size_t FirstPageMedia = 2700;
inline constexpr size_t BackCover = 2704;
inline constexpr size_t BackCoverTray = 2708;
inline constexpr size_t BackCoverMedia = 2712;
inline constexpr size_t OtherPagesTray = 2716;
inline constexpr size_t OtherPagesMedia = 2720;
inline constexpr size_t GeometryKind = 2724;
inline constexpr size_t GeometryFlag = 2728;
inline constexpr size_t GeometryFlag3 = 2732;
inline constexpr size_t ManualDuplex = 2740;
inline constexpr size_t ReverseInversion = 2744;
inline constexpr size_t BindingEdge = 2748;      // 0 long, 1 short
inline constexpr size_t FirstSideSwitch = 2752;
inline constexpr size_t ReverseBase = 2756;
inline constexpr size_t SideOrderSwitch = 2760;
inline constexpr size_t ManualDuplexOffWhenFits = 2764;
inline constexpr size_t BackTraySwitch = 2768;
inline constexpr size_t BackTrayReplaced = 2772;
inline constexpr size_t BackTrayReplacement = 2776;
inline constexpr size_t DuplexReverseInversion = 2780;
inline constexpr size_t SaddleStitch = 2784;
inline constexpr size_t SinglePageCollation = 2788;
inline constexpr size_t ManualDuplexValue2792 = 2792;
inline constexpr size_t ManualDuplexValue2796 = 2796;
inline constexpr size_t ManualDuplexValue2800 = 2800;
inline constexpr size_t BackSideCheck = 2804;
inline constexpr size_t ManualDuplexValue2808 = 2808;
inline constexpr size_t SheetRepeatCount = 2812;
inline constexpr size_t SheetRepeat = 2816;
inline constexpr size_t Preview = 2820;
inline constexpr size_t TileMode = 2824;
inline constexpr size_t TileGrid = 2828;
inline constexpr size_t TileTable = 2832;        // 25 DWORDs
inline constexpr size_t MarginCompensation = 2932;
inline constexpr size_t RenderValue2936 = 2936;
inline constexpr size_t MarginHorizontal = 2948;  // floats, inches
inline constexpr size_t MarginVertical = 2952;
inline constexpr size_t MarginHorizontal2 = 2960;
inline constexpr size_t MarginVertical2 = 2964;
inline constexpr size_t LastPageTray = 2988;
inline constexpr size_t LastPageMedia = 2992;
inline constexpr size_t FrontCoverTray = 2996;
inline constexpr size_t FrontCoverMedia = 3000;
inline constexpr size_t FrontCover = 3004;
inline constexpr size_t SeparatorPage = 3008;
inline constexpr size_t JobInfoPage = 3012;      // 0x10: a document of its own
inline constexpr size_t JobTime = 3016;          // SYSTEMTIME
inline constexpr size_t ThirdText = 3032;        // 256 wide characters
inline constexpr size_t SeparatorTray = 3544;
inline constexpr size_t SeparatorMedia = 3548;
inline constexpr size_t UserLabel = 3552;        // the labels: 256 wide characters each
inline constexpr size_t UserName = 4064;
inline constexpr size_t UserNameUnits = 256;
inline constexpr size_t DocumentLabel = 4576;
inline constexpr size_t ThirdLabel = 5088;
inline constexpr size_t TimeLabel = 5600;
inline constexpr size_t DateLabel = 6112;
inline constexpr size_t LastPageMediaFlag = 6624;
inline constexpr size_t DuplexMediaA = 6628;    // media types that force a duplex sheet
inline constexpr size_t DuplexMediaB = 6632;
inline constexpr size_t DuplexMediaOn = 6636;
inline constexpr size_t OddPageMedia = 6640;
inline constexpr size_t Value6644 = 6644;
inline constexpr size_t Value6648 = 6648;
inline constexpr size_t OddEvenMedia = 6652;
inline constexpr size_t ForcedMedia = 6656;
inline constexpr size_t Value6660 = 6660;
inline constexpr size_t AutoTray = 6664;
inline constexpr size_t DeviceCollate = 6668;
inline constexpr size_t PreviewText = 7072;      // 100 wide characters
inline constexpr size_t PreviewValues = 9008;    // 16 DWORDs
inline constexpr size_t ScalingAsSet = 9072;
inline constexpr size_t LargeFormat = 9076;
inline constexpr size_t PreviewValue9080 = 9080;
inline constexpr size_t PreviewResolution = 9084;
inline constexpr size_t PreviewBudget = 9088;    // units of 2^20 pixels, 0 means 25
inline constexpr size_t LargestCustomWidth = 9092;
inline constexpr size_t NoPreviewScaling = 9096;
inline constexpr size_t PageExceptions = 9100;   // 30 records of 120 bytes
inline constexpr size_t PageExceptionSize = 120;
inline constexpr size_t PageExceptionCount = 30;
// The extra-sheet flags are the last word of each page-exception record:
// one storage, two views.
inline constexpr size_t ExtraSheets = PageExceptions + 116;
inline constexpr size_t MfpSingleSide = 12704;
inline constexpr size_t TabBlock = 12708;
inline constexpr size_t TabBlockSize = 7565;
inline constexpr size_t ImageShiftX = 20276;     // float, inches
inline constexpr size_t ImageShiftY = 20280;
inline constexpr size_t Anchor = 20292;
}  // namespace JobInfo

// ---- The tab block of the job description (at JobInfo::TabBlock) ----
// The settings block's tab-sheet section as the render plug-in copies it;
// the print processor reads the tab pages from it.
namespace TabBlock {
inline constexpr size_t SettingA = 0;     // the tab media type
inline constexpr size_t SettingB = 4;     // and its companion value
inline constexpr size_t EntryCount = 8;
inline constexpr size_t Setting12 = 12;
inline constexpr size_t TabsPerBank = 16; // the divider-set size
inline constexpr size_t PageWidth = 20;   // 16 bits
inline constexpr size_t PageHeight = 22;  // 16 bits
inline constexpr size_t SettingC = 24;    // 16 bits: the job's paper size
inline constexpr size_t SettingD = 26;    // 16 bits: its length
inline constexpr size_t SettingE = 28;    // 16 bits: its width
inline constexpr size_t SettingF = 32;
inline constexpr size_t SettingG = 36;
inline constexpr size_t Entries = 40;
inline constexpr size_t EntrySize = 140;  // tab number, page, label of 64 wide characters, a value
inline constexpr size_t MaxEntries = 50;
inline constexpr size_t SettingH = 7040;
inline constexpr size_t SettingI = 7044;
inline constexpr size_t FontFace = 7048;  // 256 wide characters
inline constexpr size_t SettingJ = 7560;
inline constexpr size_t TabsOn = 7564;    // one byte
}  // namespace TabBlock

// ---- The manual-duplex block (input of 3882) ----
namespace ManualDuplexBlock {
inline constexpr size_t SheetRepeat = 0;
inline constexpr size_t Preview = 4;
inline constexpr size_t PrintingPass = 8;
inline constexpr size_t PreviewResolution = 12;
inline constexpr size_t Value2792 = 16;
inline constexpr size_t TotalCopies = 20;
inline constexpr size_t Value2808 = 24;
inline constexpr size_t ManualDuplex = 28;
inline constexpr size_t Page1Orientation = 32;  // 16 bits
inline constexpr size_t FirstPassSheets = 36;
inline constexpr size_t FirstPage = 40;
inline constexpr size_t StaysOn = 44;
inline constexpr size_t LargeCustomPaper = 48;
inline constexpr size_t MultiPage = 52;
inline constexpr size_t SingleSheet = 56;
inline constexpr size_t PageCount = 60;
}  // namespace ManualDuplexBlock

// ---- The image-watermark block (3883, 3907) ----
namespace ImageWatermarkBlock {
inline constexpr size_t ImagePath = 0;        // 256 wide characters
inline constexpr size_t Scale = 512;
inline constexpr size_t Lightness = 516;
inline constexpr size_t Position = 520;
inline constexpr size_t Layering = 524;       // 1: drawn once over the page
inline constexpr size_t PagesPerSheet = 528;
inline constexpr size_t Enabled = 532;
inline constexpr size_t FirstPageOnly = 536;
inline constexpr size_t SheetValues = 544;    // sheet sizes, page count, scale, rotation: to 604
inline constexpr size_t PageLimit = 564;      // the highest page number that gets the watermark
inline constexpr size_t PreviewPass = 592;    // 1 while the preview pass plays
inline constexpr size_t PrintingPass = 600;   // 1 while a printing pass plays
// 16 records of 28 bytes that end with the block: the render plug-in reads
// them here, so the print processor writes them here too.
inline constexpr size_t Cells = 604;
inline constexpr size_t CellSize = 28;
inline constexpr size_t CellCount = 16;
}  // namespace ImageWatermarkBlock

// ---- The copy-count block (3904) ----
namespace CopyCountBlock {
inline constexpr size_t Copies = 20;
}

// ---- The tab-text record (3905) ----
namespace TabTextRecord {
inline constexpr size_t TabNumber = 0;
inline constexpr size_t Label = 4;            // 64 wide characters
inline constexpr size_t LabelChars = 64;
inline constexpr size_t SettingA = 136;
inline constexpr size_t SettingB = 140;
inline constexpr size_t PageWidth = 144;      // 16 bits, tenths of a millimetre
inline constexpr size_t PageHeight = 146;     // 16 bits
inline constexpr size_t TabsPerBank = 148;
inline constexpr size_t SettingG = 152;
inline constexpr size_t Print = 156;          // always 1
inline constexpr size_t SettingF = 160;
inline constexpr size_t SettingH = 164;
inline constexpr size_t SettingI = 168;
inline constexpr size_t FontFace = 172;       // wide text
inline constexpr size_t SettingJ = 684;
inline constexpr size_t SettingC = 688;       // 16 bits
inline constexpr size_t SettingD = 690;       // 16 bits
inline constexpr size_t SettingE = 692;       // 16 bits
}  // namespace TabTextRecord
