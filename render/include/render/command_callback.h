// The render plug-in's answer to the command callbacks that the description
// file names: each callback id leads to the writer of its job command.
#pragma once

#include "win32/unidrv.h"

// Writes the command of `callbackId` into the job's spool stream; always 0.
// A missing PDEV or public DEVMODE sets ERROR_INVALID_DATA and writes nothing.
INT RenderCommandCallback(PDEVOBJ pdevobj, DWORD callbackId, DWORD paramCount, PDWORD params);

// The job-opening text: the language exit and the PJL prefix line.
inline constexpr char kJobOpening[] = "\x1b%-12345X@PJL \n";
