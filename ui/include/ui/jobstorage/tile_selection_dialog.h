// The poster tile selection dialog: a square grid of 2 x 2 up to 5 x 5
// owner-drawn tiles, each a sheet of the enlarged page; the user chooses
// which tiles print. Opened from the Finishing page and from the Advanced
// tree's poster item.
#pragma once
#include <cstdint>

#include "ui/core/base/jx_utility.h"

class CJXTreeView;
class CTileSelectionDlg;

// The dialog's parameter: the dialog object and the feature engine whose
// working settings hold the tile selection.
struct TileSelectionRequest {
  CTileSelectionDlg* dialog = nullptr;
  CJXTreeView* engine = nullptr;
};

class CTileSelectionDlg : public CJXUtility {
 public:
  static constexpr int kTemplate = 195;
  static constexpr int kTemplateRtl = 196;
  static constexpr int kTiles = 25;
  static constexpr int kFirstTileId = 2430;
  static constexpr int kSelectAll = 529;
  static constexpr int kRemoveAll = 531;
  static constexpr int kInstruction = 812;
  static constexpr int kCountLine = 524;
  // The corner buttons that fix the grid's area.
  static constexpr int kTopLeft = 523, kRight = 528, kBottom = 596;

  CTileSelectionDlg() = default;

  // lParam of WM_INITDIALOG is the request. Ends with 1 (OK) or 2 (Cancel,
  // closing); after OK the settings hold the dialog's flags.
  static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  int gridSide() const { return side_; }
  const int32_t* flags() const { return flags_; }
  // 1 when OK found a difference from the stored selection.
  int32_t changed = 0;

 private:
  bool Open(HWND window, TileSelectionRequest* request);
  void DrawTile(const DRAWITEMSTRUCT* draw);
  void UpdateCountLine();
  void Ok();

  HWND window_ = nullptr;
  CJXTreeView* engine_ = nullptr;
  int side_ = 1;
  int32_t flags_[kTiles] = {};
  int tileIds_[kTiles] = {};
  HWND lastTile_ = nullptr;
};
