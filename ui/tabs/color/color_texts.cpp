// The Color page's texts with their English fallbacks, its help topics and
// the page-preview record it fills before each paint.
#include <string>
#include <vector>

#include "foundation/byte_codec.h"
#include "foundation/core_ui_helper.h"
#include "foundation/driver_files.h"
#include "foundation/html_help.h"
#include "foundation/jx_common.h"
#include "ui/core/jx_print_ui.h"
#include "ui/features/jx_tree_view.h"
#include "ui/preview/page_preview.h"
#include "ui/preview/preview_fill.h"
#include "ui/tabs/color_tab.h"
#include "win32/user.h"

using std::u16string;
using namespace color_ids;
namespace F = color_fields;

namespace {

u16string Option(IJXCoreUIHelper* core, const char16_t* feature, bool* found = nullptr) {
  char16_t* text = nullptr;
  const bool ok = core && GetCoreFeatureOption(core, feature, &text) == kCoreOk && text;
  u16string out = ok ? u16string(text) : u16string();
  delete[] text;
  if (found) *found = ok;
  return out;
}

// The display name of a feature's option, empty when missing.
u16string DisplayNameOf(IJXCoreUIHelper* core, const char16_t* feature, const char16_t* option) {
  char16_t** keywords = nullptr;
  char16_t** names = nullptr;
  int32_t count = 0, namesCount = 0;
  u16string out;
  if (core && core->EnumOptions(feature, &keywords, &count, -1, 0) == kCoreOk && keywords &&
      core->EnumOptionDisplayNames(feature, &names, &namesCount, 0) == kCoreOk && names) {
    for (int32_t i = 0; i < count && i < namesCount; ++i)
      if (keywords[i] && names[i] && u16string(keywords[i]) == option) out = names[i];
  }
  if (keywords) FreePointerArray(reinterpret_cast<void**>(keywords), count);
  if (names) FreePointerArray(reinterpret_cast<void**>(names), namesCount);
  return out;
}

}  // namespace

void CJXColorTab::SetControlTexts(PageContext* context) {
  CJXTreeView* tree = context->treeView;
  IJXCoreUIHelper* core = Core(context);
  struct Row {
    int id;
    int text;
    const char16_t* fallback;
    bool visibleOnly;
  };
  const bool outputProfile = tree->GetProductClass() == 1;
  const Row rows[] = {
      {kAuto, 793, u"&Automatic", false},
      {kManual, 794, u"&Manual", false},
      {kTintoraOptions, 895, u"&Settings...", false},
      {kGrayscale, 796, u"Print In &Grayscale", true},
      {kSepia, 5296, u"Pri&nt In Sepia", true},
      {kMono, 5440, u"Black && White", false},
      {kColor, 5441, u"Color", false},
      {kNeutralGraysLabel, 5442, u"Neutral Grays:", false},
      {kPreviewPortrait, 3072, u"Portrait", false},
      {kPreviewLandscape, 3073, u"Landscape", false},
      {kHelp, 797, u"&Help", false},
      {kTintoraGroup, 792, u"Color Options", false},
      {kInksGroup, 4840, u"Color Themes", false},
      {kRgbLabel, 4841, u"RGB &Color", false},
      {kCmykLabel, outputProfile ? 7398 : 4842, outputProfile ? u"&Output Profile:" : u"CM&YK Color", false},
      {kColorSpaceGroup, 4286, u"Color Management", false},
      {kInputSpaceLabel, 4955, u"Color Matching Method", true},
      {kColorManagementLabel, 5194, u"Co&lor Management:", true},
      {kPrintInColor, 5289, u"Print In Color", false},
      {kColorOptionsGroup, 792, u"Color Options", false},
      {kPrinterServices, 5158, u"Printer services", false},
      {kFactoryDefaults, 5157, u"Factory defaults", false},
      {kCartridgeLabel, 5307, u"Installed Print &Cartridges:", false},
      {kProfileLabel, 5304, u"ICM Profile:", false},
      {kAdvancedColor, 5186, u"More color options...", false},
      {kEmulateLabel, 5035, u"Emula&ted Printers", false},
      {kShowPreview, 5152, u"Show preview before printing", false},
      {kApplicationManaged, 4479, u" A&pplication Managed Colors", true},
      {kPrinterManaged, 5434, u"Printer Managed Colors", false},
      {kSourceProfile, 5435, u"Source Profile", true},
      {kAbout, 6603, u"A&bout...", false},
      {kInkSettings, 7282, u"Ink Settings", false},
  };
  for (const Row& r : rows) {
    HWND window = control(r.id);
    if (!window || (r.visibleOnly && !IsWindowVisible(window))) continue;
    SetResourceText(r.text, window, r.fallback);
  }
  const char16_t* gray = GrayFeature(context);
  for (auto [id, option] : {std::pair{kHighQuality, u"HighQuality"}, {kBlackOnly, u"BlackOnly"},
                            {kPhotoCopy, u"PhotoCopy"}}) {
    const u16string name = DisplayNameOf(core, gray, option);
    if (!name.empty() && control(id)) SetWindowTextW(control(id), name.c_str());
  }
  if (HWND intent = control(kIntentLabel)) {
    bool simplifiedUI = false;
    Option(core, u"JXSimplifiedUI", &simplifiedUI);
    char16_t colon[16] = {};
    if (LoadStringForUILanguage(resourceModule(), 3994, colon, 16) <= 0) colon[0] = u':';
    const u16string text = u16string(simplifiedUI ? u"R&endering Intent" : u"&Intent:") + colon;
    SetWindowTextW(intent, text.c_str());
  }
}

int CJXColorTab::BuildHelpIdTable(HelpTopicRow out[kHelpRows], PageContext* context) {
  CJXTreeView* tree = context->treeView;
  IJXCoreUIHelper* core = Core(context);
  HANDLE printer = core ? core->GetPrinterHandle() : nullptr;
  constexpr int kLocked = 15147;
  auto locked = [&](const char16_t* setting) { return CJXTreeView::IsDMCLocked(printer, nullptr, setting) == 1; };
  auto help = [&](const char16_t* feature, int fallback) {
    int32_t index = -1;
    if (tree->SyncControlWithFeature(0, feature, nullptr, nullptr, nullptr, 6, 0, 0, &index) != 0 || index < 0)
      return fallback;
    return int(index);
  };
  const JXBlock working = tree->workingSettings().View();
  const DWORD nup = working.U32(F::kPagesPerSheet);
  const bool twoOrFour = nup == 2 || nup == 3;
  const bool portrait = working.U16(F::kOrientation) != 2;
  const int preview = (twoOrFour && portrait) || (!twoOrFour && !portrait) ? kPreviewLandscape : kPreviewPortrait;
  std::vector<HelpTopicRow> rows = {
      {122, tree->HasTintoraFeature() ? 15135 : -1},
      {112, -1},
      {124, locked(u"Automatic") ? kLocked : 14012},
      {126, locked(u"Manual") ? kLocked : 13002},
      {123, -1},
      {132, -1},
      {128, -1},
      {136, 15119},
      {101, -1},
      {409, 15054},
      {preview, 14060},
      {422, locked(u"PrintColorAsGray") ? kLocked : 14013},
      {444, -1},
      {446, help(InksFeature(context), -1)},
      {485, 15208},
      {489, 15209},
      {490, 15210},
      {483, -1},
      {505, 15279},
      {507, 15280},
      {509, 15281},
      {451, -1},
      {625, 15454},
      {737, 15453},
      {735, 15453},
      {738, 15452},
      {736, 15452},
      {739, 15451},
      {740, 15451},
      {424, 15497},
      {741, help(u"JXAdvancedColorSetting", 15498)},
      {718, 15508},
      {720, 15509},
      {724, 15510},
      {721, 15510},
      {722, 15511},
      {504, 15511},
      {682, 15512},
      {723, 15513},
      {561, help(u"RGBColor", -1)},
      {885, -1},
      {884, -1},
      {111, -1},
      {889, -1},
      {742, -1},
      {744, help(u"JXEmulatedPrinters", -1)},
      {926, -1},
      {915, 15579},
      {729, help(u"JXPrintPreview", -1)},
      {677, 15582},
      {678, 15580},
      {917, 15581},
      {927, -1},
      {975, 15662},
      {976, 15663},
      {563, 15454},
      {977, 15664},
      {978, -1},
      {916, 15751},
      {918, -1},
      {890, -1},
      {984, -1},
      {985, -1},
      {1049, 15831},
  };
  const int n = int(rows.size());
  for (int i = 0; i < kHelpRows; ++i) out[i] = i < n ? rows[size_t(i)] : HelpTopicRow{0, 0};
  return n;
}

std::vector<HelpTopicRow> CJXColorTab::HelpRows(PageContext* context) {
  HelpTopicRow table[kHelpRows] = {};
  const int n = BuildHelpIdTable(table, context);
  return std::vector<HelpTopicRow>(table, table + n);
}

CJXDocTabPage::ContextHelpGroups CJXColorTab::HelpGroups() const {
  return {{kTintoraGroup, kInksGroup, kColorSpaceGroup, kColorOptionsGroup, kInputSpaceLabel}, GroupHelp::Enabled, false};
}

void CJXColorTab::LoadPreviewState(PageContext* context) {
  if (!context->preview) return;
  CJXTreeView* tree = context->treeView;
  const JXBlock working = tree->workingSettings().View();
  PreviewSettings& s = previewRecord_;
  char16_t none[256] = {};
  if (LoadStringForUILanguage(resourceModule(), 874, none, 256) <= 0) std::char_traits<char16_t>::copy(none, u" [none]", 8);
  const DEVMODEW* pub = pageParam() ? pageParam()->pPublicDM : nullptr;
  // The sheet as the other pages draw it: layout, scaling, poster and
  // finishing from the settings; this page decides only its colour.
  preview::FillFromSettings(tree, working, context->queueInfo, pub ? pub->dmPaperSize : working.I16(JXOffset::PaperSize),
                            none, &s);
  s.portraitControl = control(kPreviewPortrait);
  s.landscapeControl = control(kPreviewLandscape);
  s.foldCode = tree->GetSelectedFoldCode();
  HWND gray = control(kGrayscale), mono = control(kMono);
  if (mono && IsWindowVisible(mono)) s.grayscale = SendMessageW(mono, BM_GETCHECK, 0, 0) == BST_CHECKED;
  else if (gray && IsWindowVisible(gray)) s.grayscale = SendMessageW(gray, BM_GETCHECK, 0, 0) == BST_CHECKED;
  if (HWND sepia = control(kSepia)) s.sepia = SendMessageW(sepia, BM_GETCHECK, 0, 0) == BST_CHECKED;
  IJXCoreUIHelper* core = Core(context);
  auto optionIs = [&](const char16_t* feature, const char16_t* value) {
    char16_t* text = nullptr;
    const bool is = core && GetCoreFeatureOption(core, feature, &text) == kCoreOk && text && std::u16string(text) == value;
    delete[] reinterpret_cast<BYTE*>(text);
    return is;
  };
  s.centerOnPage = optionIs(u"JXCenterOnPage", u"TRUE") ? 1 : 0;
  s.foldInward = optionIs(u"FoldInward", u"TRUE") ? 1 : 0;
  const bool standardMargins = optionIs(u"JXPrintWithMargins", u"Standard");
  s.marginGuide = standardMargins ? 1 : 0;
  s.marginGuideStyle = standardMargins ? 0 : 3;
}
