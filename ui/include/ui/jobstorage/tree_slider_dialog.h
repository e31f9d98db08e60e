// The slider dialog of the Advanced tree: dry time, ink volume and
// overspray are chosen on one slider over the options of the item's GPD
// feature, from the first option (left label) to the last offered one
// (right label).
#pragma once
#include <cstdint>

#include "foundation/ui_controls.h"
#include "ui/core/base/jx_utility.h"
#include "win32/compstui.h"

class CJXTreeView;
class CJXPrintUI;
class CTreeviewSliderDlg;

// What the tree hands the dialog for one opening.
struct SliderRequest {
  CTreeviewSliderDlg* dialog = nullptr;
  CJXTreeView* treeView = nullptr;
  const char16_t* feature = nullptr;      // the GPD feature the slider sets
  PCPSUICBPARAM notification = nullptr;   // its page hears whether it changed
  CJXPrintUI* ui = nullptr;
};

// The index of the first keyword equal to `keyword` (case counts), 0 when none.
int32_t FindKeywordIndex(char16_t* const* keywords, int32_t count, const char16_t* keyword);

class CTreeviewSliderDlg : public CJXUtility {
 public:
  static constexpr int kTemplate = 418;
  static constexpr int kTemplateRtl = 420;
  static constexpr int kSlider = 731;
  static constexpr int kLessLabel = 732;
  static constexpr int kMoreLabel = 733;
  static constexpr int kGroupBox = 734;

  CTreeviewSliderDlg() = default;
  ~CTreeviewSliderDlg() override;

  // lParam of WM_INITDIALOG is the request. Ends with 1 after OK, 2 after
  // Cancel or closing.
  static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  void InitFromFeature(SliderRequest* request);
  void NotifyChange(SliderRequest* request, PCPSUICBPARAM notification);
  void ApplySelection(SliderRequest* request);

  const JXTrackbarDescription& slider() const { return slider_; }
  int32_t keywordCount() const { return keywordCount_; }

 private:
  void FreeKeywords();

  HWND window_ = nullptr;
  JXTrackbarDescription slider_;
  char16_t** keywords_ = nullptr;
  int32_t keywordCount_ = 0;
};
