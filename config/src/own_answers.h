// The requests tovcfg answers itself instead of the real configuration
// module: the driver's identity capability, the paper lists of a selection
// queue whose installation is still running, and the two private fModes
// that describe how the papers fit the device; and the paper fields it
// mends after the real module converted a devmode.
#pragma once
#include <cstdint>
#include <vector>

#include "win32/base.h"
#include "win32/compstui.h"
#include "win32/devmode.h"

namespace cfg {

// The private capability index that identifies the driver, and the size of
// its answer.
inline constexpr WORD kIdentityCapability = 0x5048;
inline constexpr DWORD kIdentityBlockSize = 1538;
// The private fModes of DrvDocumentPropertySheets and the tag of their blocks.
inline constexpr DWORD kLayoutFMode = 0x100A;
inline constexpr DWORD kPaperFlagsFMode = 0x180A;
inline constexpr DWORD kFitBlockTag = 0x4A584A58;
inline constexpr size_t kLayoutBlockSize = 156;
// Where both blocks go in the output devmode: right after its public part.
inline constexpr size_t kPublicDevModeSize = 220;

// 0 when the request is answered (*result set), 1 when it goes on.
int AnswerDriverIdentityCapability(HANDLE printer, WORD index, void* output, DWORD* result);

// The paper lists of a selection queue during its installation, from the
// device's job-capability data over the printer's forms. True when answered
// (*result set); false when the real module answers.
bool AnswerSelectionQueuePapers(HANDLE printer, const char16_t* deviceName, WORD index, void* output,
                                DWORD* result);

// 0 when the call is answered (*result 1, or 0 with the last error
// ERROR_INSUFFICIENT_BUFFER when the output devmode cannot hold the block),
// 1 when it goes on to the real module.
int AnswerPrivateFMode(DOCUMENTPROPERTYHEADER* header, LONG* result);

// Both write their block at offset 220 of the header's output devmode; false
// (nothing written anywhere) when the output devmode has no room for it.
bool BuildLayoutBlock(DOCUMENTPROPERTYHEADER* header);
bool BuildPaperFlagsBlock(DOCUMENTPROPERTYHEADER* header);

// The queue's paper lists as an application asks for them (through the
// queue's DrvDeviceCapabilities again); true when the list was read. Each
// list holds exactly *count entries.
struct PaperSize {
  LONG width = 0;
  LONG length = 0;
};
static_assert(sizeof(PaperSize) == 8, "one entry of the DC_PAPERSIZE list");
bool GetPaperSizeList(const char16_t* printerName, const DEVMODEW* devmode, DWORD* count,
                      std::vector<PaperSize>* list);
bool GetPaperIdList(const char16_t* printerName, const DEVMODEW* devmode, DWORD* count, std::vector<WORD>* list);

// After the real module converted the header's input devmode into its
// output devmode: the paper fields the conversion lost are put back.
void FixPaperFields(DOCUMENTPROPERTYHEADER* header);

}  // namespace cfg
