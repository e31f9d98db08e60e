// The ink settings dialog of the Color page: dry time, saturation and black
// ink spread, each on a slider over its GPD options with their names under
// the stops. The page runs it through its ink-settings hook.
#pragma once
#include <cstdint>

#include "win32/user.h"

struct PageContext;

class CJXInkSettingsDlg {
 public:
  static constexpr int kTemplate = 1074, kTemplateRtl = 2018;
  static constexpr int kDryTimeGroup = 282, kDryTime = 1055, kSaturation = 749, kInkSpreadGroup = 317,
                       kInkSpread = 1056, kReset = 1058, kHelp = 409;

  CJXInkSettingsDlg() = default;
  virtual ~CJXInkSettingsDlg() = default;

  static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  void InitFromFeatures(HWND dialog, PageContext* context);
  // Selects the three positions' options (a feature the GPD lacks stays
  // absent).
  void ApplyInkSettings(PageContext* context);

  int32_t saturation = 0, dryTime = 0, inkSpread = 0;
  int32_t saturationMax = 0, dryTimeMax = 0, inkSpreadMax = 0;
  int32_t presentFeatures = 0;
  HWND window = nullptr;
  // 1 after an OK that left a present feature's slider away from its reset
  // position; the page that owns the dialog clears it when it applies.
  int32_t changed = 0;

 private:
  bool present_[3] = {};
};

// Opens `dialog` (a template of `templates`) when one of the three features
// exists, and on OK writes them; 1 after OK, else 2. The page that owns the
// object reads and clears its changed flag.
INT_PTR RunInkSettingsDialog(CJXInkSettingsDlg& dialog, HMODULE templates, HWND owner, PageContext* context,
                             int templateId);
