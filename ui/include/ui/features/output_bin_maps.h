// The output-bin lists of the engine's fixed accessory tables, for callers
// that build an accessory's map before (or without) selecting it.
#pragma once
#include <string>

#include "win32/base.h"

// The map entry of a print-contract bin type (2 "PCStandardBin" .. 15
// "PCJobSeparatorBins"), or null for another type.
const char16_t* PrintContractBinName(int type);

// The output bins of a "VKSOptionalOutputBin" option: the list of the first
// table row whose name contains the option text, as a multi-string (every
// entry closed by a zero, then one more zero) and its size in bytes; false
// when no row matches.
bool GetVksOutputBinList(const char16_t* option, std::u16string* list, DWORD* size);
