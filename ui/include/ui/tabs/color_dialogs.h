// The dialogs the Color page opens: the Advanced Color Settings dialog with
// its Before/After preview, and the Tintora options sheet (a tree-view-only
// common property sheet over the engine's Tintora option list). The Color
// page reaches both through the two entry points at the end.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ui/core/base/jx_utility.h"
#include "ui/tabs/color_adjust_transform.h"
#include "win32/compstui.h"
#include "win32/user.h"

class CJXTreeView;
struct TintoraOptionNode;

namespace advcolor {
// Templates of the UI module.
inline constexpr int kTemplate = 120;
inline constexpr int kTemplateRtl = 376;
// Pictures of the resource module: the Before/After picture and the ink swatches.
inline constexpr int kPreviewBitmap = 192;
inline constexpr int kCyanBitmap = 207, kMagentaBitmap = 206, kYellowBitmap = 204, kBlackBitmap = 205;
// Controls.
inline constexpr int kAdvancedGroup = 791, kPreviewGroup = 792, kBeforePicture = 760, kAfterPicture = 742,
                     kBeforeLabel = 883, kAfterLabel = 882;
inline constexpr int kCyanSwatch = 728, kMagentaSwatch = 725, kYellowSwatch = 726, kBlackSwatch = 727;
// The rows in the order of the settings block: brightness, saturation, tone, cyan, magenta, yellow, black.
enum Row { kBrightness = 0, kSaturation, kTone, kCyan, kMagenta, kYellow, kBlack, kRows };
struct RowIds {
  int label, edit, slider, low, high, zero, swatch, swatchBitmap;
};
inline constexpr RowIds kRowIds[kRows] = {
    {743, 793, 745, 744, 746, 800, 0, 0},    {747, 794, 749, 748, 750, 801, 0, 0},
    {751, 795, 753, 752, 754, 802, 0, 0},    {755, 796, 757, 756, 758, 803, 728, 207},
    {759, 797, 781, 780, 782, 804, 725, 206}, {783, 798, 785, 784, 786, 805, 726, 204},
    {787, 799, 789, 788, 790, 806, 727, 205}};
}  // namespace advcolor

// What the dialog's procedure keeps in the window's user data.
class CAdvColorSettingDlg;
struct AdvColorSettingContext {
  CAdvColorSettingDlg* dialog = nullptr;  // the Color page's member
  CJXTreeView* engine = nullptr;
  HMODULE resources = nullptr;  // texts and pictures
};

class CAdvColorSettingDlg : public CJXUtility {
 public:
  struct Slider {
    HWND trackbar = nullptr;
    int placeholderId = 0;
    int32_t minimum = -50;
    int32_t maximum = 50;
    int32_t value = 0;
    HWND edit = nullptr;
  };

  CAdvColorSettingDlg() = default;
  ~CAdvColorSettingDlg() override = default;

  static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

  // 1 until a brightness, saturation or tone row is shown.
  int32_t inkOnlyLayout = 1;
  const Slider& slider(int row) const { return sliders_[row]; }
  ColorAdjustTransform& transform() { return transform_; }

  // An ink value of the GPD's range as the transform takes it: ranges within
  // -50..50 pass as they are, wider ones are scaled onto -50..50 so that
  // every slider position still previews.
  static int32_t ToTransformRange(int32_t value, int32_t minimum, int32_t maximum);
  // A packed device-independent picture (header, colour table, pixels) run
  // through the transform: every pixel of a 24-bit one, every colour-table
  // entry of a smaller one. False (the picture unchanged) when it is not
  // an uncompressed picture of 1, 4, 8 or 24 bits whose parts fit its size.
  static bool TransformPackedDib(ColorAdjustTransform& transform, std::vector<BYTE>& dib);

 private:
  bool Initialize(HWND dialog, AdvColorSettingContext* context);
  void SetTexts();
  void ReadRanges();
  void LoadValues();
  void MeasureControls();
  void ShowRows();
  void CreateSlider(int row);
  void CompactLayout();
  void UpdatePreview();
  void Paint();
  void DrawAfterPicture(HDC dc);
  void OnEditChange(int row);
  void OnEditKillFocus(int row);
  void OnScroll(HWND trackbar);
  void StoreValues();
  void ShowHelp(HWND control, bool contextMenu, POINT at);
  int RowOfEdit(int id) const;
  RECT Measured(int id) const;
  HWND Item(int id) const { return GetDlgItem(window_, id); }

  HWND window_ = nullptr;
  AdvColorSettingContext* context_ = nullptr;
  HMODULE resources_ = nullptr;
  Slider sliders_[advcolor::kRows];
  HWND placeholders_[advcolor::kRows] = {};  // the trackbars share their ids
  std::vector<std::pair<int, RECT>> measured_;  // client rectangles before the compact layout
  RECT measuredWindow_{};
  bool updatingEdit_ = false;
  ColorAdjustTransform transform_;
};

// The Tintora options sheet: one tree item per category (level 1) and per
// option (level 2) with a combo of its values (level 3), over a working copy
// of the engine's list. Apply copies the copy back; Cancel leaves the engine
// untouched. Each open sheet has an instance of its own, so two sheets (two
// applications' preferences on two threads) never share a working copy.
struct TintoraSheetContext {
  HWND colorPage = nullptr;
  HMODULE plugin = nullptr;     // icon 224
  HMODULE resources = nullptr;  // texts (not owned)
  CJXTreeView* engine = nullptr;
  const char16_t* helpFile = nullptr;  // the printer's help file; may be null
};

class CTintorOptDlg : public CJXUtility {
 public:
  static constexpr int kIconId = 224;
  static constexpr int kTitleStringId = 882;
  static constexpr BYTE kCategoryPubId = 101;
  static constexpr BYTE kOptionPubId = 102;

  CTintorOptDlg() = default;
  ~CTintorOptDlg() override;

  // The sheet's PFNPROPSHEETUI; lParam of INIT is the TintoraSheetContext.
  static LONG CALLBACK PageCallback(PROPSHEETUI_INFO* info, LPARAM lParam);
  static LONG CALLBACK ItemCallback(CPSUICBPARAM* param);

  // The state a sheet works on, for its tests.
  const TintoraOptionNode* workingCopy() const { return first_; }
  const std::vector<OPTITEM>& items() const { return items_; }
  bool revertFlag() const { return revert_ != 0; }

 private:
  struct SheetBlock {
    HANDLE hComPropSheet = nullptr;
    HANDLE page = nullptr;
    ULONG_PTR reserved = 0;
    PFNCOMPROPSHEET pfnComPropSheet = nullptr;
    COMPROPSHEETUI cps{};
    char16_t* helpFile = nullptr;
    HICON icon = nullptr;
    CTintorOptDlg* owner = nullptr;
  };

  LONG Init(PROPSHEETUI_INFO* info, TintoraSheetContext* context);
  bool BuildSheet(SheetBlock* block);
  bool BuildItems();
  void CopyList(const TintoraOptionNode* from, TintoraOptionNode* to);
  void FreeWorkingCopy();
  void RecordChoice(CPSUICBPARAM* param);
  void ApplyToEngine();

  char16_t title_[256] = {};
  char16_t itemListName_[256] = {};  // kept empty
  TintoraSheetContext context_{};
  TintoraOptionNode* first_ = nullptr;
  TintoraOptionNode* last_ = nullptr;
  std::vector<OPTITEM> items_;
  std::vector<OPTTYPE> types_;
  std::vector<OPTPARAM> params_;
  std::vector<std::u16string> names_;  // the items' names (string ids loaded)
  int32_t level1_ = 0, level2_ = 0, level3_ = 0;
  int32_t revert_ = 1;
};

// ---- entry points of the Color page ----

// Runs Advanced Color Settings modal over the Color page (the right-to-left
// twin when the engine is right to left). `dialog` is the page's member;
// `plugin` holds the templates, `resources` the texts and pictures. 1 after
// OK (the values stored) and after closing from the title bar (nothing
// stored), 2 after Cancel, -1 when the dialog cannot be shown.
INT_PTR ShowAdvancedColorSettings(HWND colorPage, HMODULE plugin, HMODULE resources, CJXTreeView* engine,
                                  CAdvColorSettingDlg* dialog);

// Runs the Tintora options sheet over the Color page. The result of the
// common property-sheet library (CPSUI_OK, CPSUI_CANCEL or a negative
// error); the choices reach the engine's Tintora list only when applied, and
// the page re-derives Automatic/Manual from that list afterwards.
LONG ShowTintoraOptionsSheet(HWND colorPage, HMODULE plugin, HMODULE resources, CJXTreeView* engine,
                             const char16_t* helpFile);
