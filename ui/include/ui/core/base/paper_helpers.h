// Paper, duplex and output-accessory facts that the tabs show or store: paper
// sizes, the page diagonal of diagonal watermarks, the printed-on and
// document-size lines, the duplex value of a layout, the capability tables in
// printer data and the tests that decide whether the Output and the Job
// Accounting tabs are offered.
#pragma once
#include <cstdint>
#include <string>

#include "foundation/core_ui_helper.h"
#include "win32/base.h"
#include "settings/devmode/private_devmode.h"
#include "ui/core/printer_queue_info.h"

// The settings-block facts the paper helpers read.
struct PaperLayoutFacts {
  int orientation = 1;     // 1 portrait, 2 landscape
  DWORD pdlType = 0;
  bool fitToPaper = false; // printed on another paper
  int16_t targetPaper = 0;
  int32_t scale = 100;     // percent
  bool rotated = false;
  bool metric = false;     // millimetres
  // From an expanded block; the unit follows the user's measurement system.
  static PaperLayoutFacts FromBlock(const JXConstBlock& block);
};

// The first entry of the queue's paper table with this id; true only when
// both sides are non-zero.
bool LookupQueuePaperSize(int16_t paperId, int32_t* width, int32_t* height, const PrinterQueueInfo* queue);

// Long edge 2, short edge 3, by pages-per-sheet code (1..6), orientation,
// flip (0 over, 1 up) and booklet.
int GetDuplexMode(int pagesPerSheetCode, int orientation, int flip, bool booklet);

// Product classes of the Output-tab tests.
enum ProductClass : int { kProductStandard = 0, kProductDedev = 1, kProductVerod = 2, kProductZozuv = 3 };

