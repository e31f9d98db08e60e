// The escapes the render plug-in answers while a job is rendered: the
// standard query, pass-through and technology escapes, and the private
// records that the other modules of the driver exchange with the job's PDEV.
#pragma once

#include "render/job/render_pdev.h"
#include "win32/unidrv.h"

// The codes and record sizes are shared with the print processor.
#include "foundation/escape_records.h"

// DrvEscape of the plug-in: 1 success, 0 failure, or the core's answer for
// codes passed on. A record shorter than its fields is not read.
ULONG RenderEscape(SURFOBJ* surface, ULONG code, ULONG inSize, PVOID in, ULONG outSize, PVOID out);

struct RenderPDEV;
// The settings passes that decide whether a two-sided job falls back to
// manual duplex (papers and media types the duplex unit cannot take); they run
// before the job description, the job-storage answer and, for RAW spooling,
// at PDEV enable.
void ApplyDuplexConstraints(PDEVOBJ devobj, RenderPDEV* pdev, BYTE* settings);
