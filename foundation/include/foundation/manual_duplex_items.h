// The entries of the manual-duplex dialog list ("JXManualDuplexDialogItems"),
// read the same way by the UI's feature engine and by the render plug-in.
#pragma once
#include <string>

// An entry reads "<prefix>_<dialog number>_<orientation>[_...]". Returns the
// dialog number (only the first 16 characters of its field are read), or 1
// when the entry is empty or has no number field; the orientation (at most
// 254 characters) goes to *orientation when the entry names one.
int ParseManualDuplexDialogItem(const std::u16string& entry, std::u16string* orientation);
