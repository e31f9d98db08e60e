// The record a device sheet uses from its start to its end, kept in the
// user's registry under a name of this process, thread and module.
#pragma once
#include <string>

#include "module_table.h"

namespace cfg {

// "<program>:PID<n>,TID<n>,HINST<n>:" for the calling thread.
std::u16string SheetRecordValueName();
void SaveDeviceSheetRecord(const ModuleRecord& record);
// The kept record, removed from the registry; null when the value names no
// record of the table.
ModuleRecord* TakeDeviceSheetRecord();

}  // namespace cfg
