// What every document tab object offers the property-sheet builder: the
// title buffer it fills and the page index it sets. The tabs' dialog
// procedures and logic are their own.
#pragma once
#include <cstdint>

#include "ui/core/base/jx_utility.h"
#include "win32/unidrv_ui.h"

struct PageContext;

// WM_SETCURSOR on a page with the two orientation preview buttons: the hand
// over a visible one, else the arrow; the message is answered.
BOOL SetPreviewButtonCursor(HWND page, int portraitId, int landscapeId);

class CJXTabPage : public CJXUtility {
 public:
  static constexpr int kTitleChars = 50;

  CJXTabPage() = default;
  ~CJXTabPage() override = default;

  char16_t title[kTitleChars] = {};
  int32_t pageIndex = 0;
  IPrintCoreHelper* printCoreHelper = nullptr;  // not owned
};

// The Color page (ui/tabs/color_tab.h).
class CJXColorTab;
// The Finishing page (ui/tabs/finishing_tab.h).
class CJXFinishingTab;
// The Effects page (ui/tabs/effects_tab.h).
class CJXEffectsTab;
// The settings-information page (ui/jobstorage/pirra_tab.h).
class CJXPirraTab;
// The Job Accounting page (ui/jobstorage/eja_tab.h).
class CJXEJATab;
class CJXAccountingTab : public CJXTabPage {};

// The tabs with pages of their own.
#include "ui/tabs/paper_media_tab.h"
#include "ui/tabs/output_tab.h"
#include "ui/jobstorage/eja_tab.h"
#include "ui/jobstorage/pirra_tab.h"
