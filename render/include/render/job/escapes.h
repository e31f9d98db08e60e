// The escapes the render plug-in answers while a job is rendered: the
// standard query, pass-through and technology escapes, and the private
// records that the other modules of the driver exchange with the job's PDEV.
#pragma once

#include "render/job/render_pdev.h"
#include "win32/unidrv.h"

// Private escape codes.
inline constexpr ULONG JX_ESC_GET_JOB_INFO = 3880;
inline constexpr ULONG JX_ESC_GET_PAGE_GEOMETRY = 3881;
inline constexpr ULONG JX_ESC_MANUAL_DUPLEX = 3882;
inline constexpr ULONG JX_ESC_SET_IMAGE_WATERMARK = 3883;
inline constexpr ULONG JX_ESC_GET_JOB_STORAGE_INFO = 3900;
inline constexpr ULONG JX_ESC_PROCESSOR_COPIES = 3903;
inline constexpr ULONG JX_ESC_SET_COPY_COUNT = 3904;
inline constexpr ULONG JX_ESC_SET_TAB_TEXT = 3905;
inline constexpr ULONG JX_ESC_SET_PAGE_VALUE = 3906;
inline constexpr ULONG JX_ESC_GET_IMAGE_WATERMARK = 3907;

// Record sizes.
inline constexpr ULONG kPageGeometrySize = 48;
inline constexpr ULONG kManualDuplexBlockSize = 64;
inline constexpr ULONG kImageWatermarkBlockSize = 1052;
inline constexpr ULONG kCopyCountBlockSize = 64;
inline constexpr ULONG kTabTextRecordSize = 696;

// DrvEscape of the plug-in: 1 success, 0 failure, or the core's answer for
// codes passed on. A record shorter than its fields is not read.
ULONG RenderEscape(SURFOBJ* surface, ULONG code, ULONG inSize, PVOID in, ULONG outSize, PVOID out);

struct RenderPDEV;
// The settings passes that decide whether a two-sided job falls back to
// manual duplex (papers and media types the duplex unit cannot take); they run
// before the job description, the job-storage answer and, for RAW spooling,
// at PDEV enable.
void ApplyDuplexConstraints(PDEVOBJ devobj, RenderPDEV* pdev, BYTE* settings);
