// The records the UI plug-in object puts into the OEM user data of the two
// option trees. The plug-in builds them on the sheet's heap when it installs
// the tree callbacks; the callbacks are their only readers.
#pragma once
#include "ui/core/printer_queue_info.h"
#include "win32/base.h"

class CJXTreeView;
class CJXXmlParser;
class CJXPrintUI;

// Document tree (Advanced page): five pointers, in this order.
struct SheetUserData {
  CJXTreeView* engine = nullptr;          // the UI object's persistent engine
  PrinterQueueInfo* queueInfo = nullptr;  // port, attributes, paper and media tables
  CJXXmlParser* xmlParser = nullptr;      // helper-XML rule engine, created on first use
  BYTE* settings = nullptr;               // the engine's working settings block (expanded layout)
  CJXPrintUI* ui = nullptr;               // the UI plug-in object
};

// Device tree (Device Settings page).
struct DeviceSheetUserData {
  HMODULE resourceModule = nullptr;  // the tree view's resource module, copied as is
  char16_t text[256] = {};           // the queue's help file path, truncated
  CJXTreeView* engine = nullptr;     // required: without it the callback does nothing
  CJXPrintUI* ui = nullptr;          // may be null
};
