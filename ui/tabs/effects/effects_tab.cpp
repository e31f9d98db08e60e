// The Effects page object: initialisation, activation, leaving, apply, the
// spin steps, the orientation flip, the change test, help and the preview
// record, over the document-tab page pattern.
#include "ui/tabs/effects_tab.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/core_ui_helper.h"
#include "foundation/driver_files.h"
#include "foundation/html_help.h"
#include "foundation/page_banners.h"
#include "platform/text.h"
#include "settings/devmode/private_devmode.h"
#include "ui/core/base/paper_helpers.h"
#include "ui/core/jx_print_ui.h"
#include "ui/features/jx_tree_view.h"
#include "ui/preview/preview_fill.h"
#include "ui/shortcuts/pre_sets.h"
#include "win32/commctrl.h"
#include "win32/memory.h"
#include "win32/compstui.h"
#include "win32/prsht.h"
#include "win32/user.h"

using std::u16string;
using namespace effects_ids;
namespace F = effects_fields;

namespace {

// GetControlHandles hands these ids to KeepControlHandles when the page starts. The other methods
// then find their windows through control(), and many of them test for null because a dialog may
// lack some of the controls.
constexpr int kControlIds[] = {190,  500,  499,  2116, 2114, 2111, 197,  2112, 181,  2115, 2118, 2113, 2117,
                               828,  827,  456,  458,  463,  2070, 2068, 2069, 2058, 2060, 2061, 2063, 2062,
                               2065, 2066, 2067, 183,  186,  187,  188,  442,  441,  889,  111,  409,  410};

// A null control reads as unchecked, and so does a box in the indeterminate state, because only
// BST_CHECKED matches.
bool Checked(HWND control) { return control && SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED; }

// A null window gives an empty string. At most 255 characters are read, since the buffer also has
// to hold the terminator; longer text is cut.
u16string WindowText(HWND window) {
  if (!window) return {};
  char16_t text[256] = {};
  GetWindowTextW(window, text, 256);
  return text;
}

// The format must take exactly one double. The number is printed into a narrow buffer first and
// then widened, and snprintf cuts anything beyond 63 characters.
u16string Format(const char* format, double value) {
  char buffer[64] = {};
  std::snprintf(buffer, sizeof buffer, format, value);
  return platform::FromUtf8(buffer);
}

}  // namespace

// ---- the pure rules ----

std::u16string StripMnemonic(const std::u16string& text) {
  // The quick sets' rule for their names, so a label reads the same wherever it is shown.
  char16_t* copy = nullptr;
  // The helper allocates the copy and this function owns it, hence the delete[] below. On failure
  // the text comes back with its marks still in place.
  if (!StripMnemonicMarks(text.c_str(), &copy) || !copy) return text;
  u16string out = copy;
  delete[] copy;
  return out;
}

// Accepts digits with at most one dot, so signs, spaces and exponents are refused. An empty string
// passes, as the loop never runs, and "1.2.3" fails at its second dot.
bool IsDecimalText(const std::u16string& text) {
  int dots = 0;
  for (char16_t c : text) {
    if (c == u'.') {
      if (++dots > 1) return false;
    } else if (c < u'0' || c > u'9') {
      return false;
    }
  }
  return true;
}

// An empty edit stays empty so the user can clear it while typing, and text that is not decimal
// becomes empty. Too large a value is cut to the limit: "90" in metric gives "85", "3.5" in inches
// gives "3.35". A value in range comes back character for character, which lets the EN_CHANGE
// handler see that nothing needs rewriting.
std::u16string ClampImageShiftText(const std::u16string& text, bool metric) {
  if (text.empty()) return text;
  if (!IsDecimalText(text)) return u16string();
  const double value = std::atof(platform::ToUtf8(text).c_str());
  if (value < 0) return u"0";
  if (value > (metric ? 85.0 : 3.35)) return metric ? u"85" : u"3.35";
  return text;
}

// Works out the text a spin button should leave in its edit. Kind 0 is the percentage, in whole
// steps; other kinds are an image shift. An empty result tells OnSpinDelta to leave the edit
// alone, so an empty edit or a zero step changes nothing.
std::u16string SpinStepText(const std::u16string& text, int kind, bool metric, int delta) {
  if (text.empty() || delta == 0) return u16string();
  const std::string narrow = platform::ToUtf8(text);
  if (kind == 0) {
    int v = std::atoi(narrow.c_str()) + delta;
    // The percentage is held to 25 to 400: "399" with a step of 5 gives 404 and is written as
    // "400".
    v = v < 25 ? 25 : std::min(v, 400);
    return platform::FromUtf8(std::to_string(v));
  }
  const float step = metric ? 1.0f : 0.04f;
  const float maximum = metric ? 85.0f : 3.35f;
  // A shift moves by 1 in metric and by 0.04 in inches. "1.00" inches with a step of 1 becomes
  // "1.04", while "3.34" would reach 3.38 and is written as "3.35". Going below zero stops at "0".
  const float v = float(std::atof(narrow.c_str())) + step * float(delta);
  if (v < 0.0f) return u"0";
  if (v > maximum) return metric ? u"85" : u"3.35";
  return Format("%1.2f", v);
}

// The angle of the page diagonal in whole degrees, with the fraction dropped. The two sides trade
// places when the page is not portrait, so the caller passes the same width and height either way:
// 850 by 1100 gives 52 in portrait and 37 otherwise.
int DiagonalAngle(double width, double height, bool portrait) {
  const double a = portrait ? std::atan2(height, width) : std::atan2(width, height);
  return int(double(float(a)) * 180.0 / 3.141592653589793);
}

// Finds the largest scale at which the source (sw, sh) fits the target (tw, th) in both
// directions. The source sizes must not be zero, because both ratios divide by them. The exact
// ratio goes to the optional pointer, and the return value is the percentage with its fraction
// dropped.
int ScaleToFitPercent(double sw, double sh, double tw, double th, float* ratio) {
  // Comparing the cross products picks the smaller of the two ratios without dividing first. For
  // 8.5 by 11 onto 11 by 17, 11 * 11 = 121 is not above 8.5 * 17 = 144.5, so the width decides: 11
  // / 8.5 = 1.294, or 129 percent.
  const float r = sh * tw > sw * th ? float(th / sh) : float(tw / sw);
  if (ratio) *ratio = r;
  return int(r * 100.0f);
}

// Builds the date and then the time for a watermark. Date format 1 puts the day first, 2 puts the
// year first, and other values put the month first. Time format 0 uses twelve hours with the am or
// pm text, 1 uses twenty-four hours, and other values leave the date alone with its trailing
// space.
std::u16string WatermarkDateTimeText(const SYSTEMTIME& now, int dateFormat, int timeFormat, const std::u16string& am,
                                     const std::u16string& pm) {
  char date[64] = {};
  if (dateFormat == 1) std::snprintf(date, sizeof date, "%02d/%02d/%04d ", now.wDay, now.wMonth, now.wYear);
  else if (dateFormat == 2) std::snprintf(date, sizeof date, "%04d/%02d/%02d ", now.wYear, now.wMonth, now.wDay);
  else std::snprintf(date, sizeof date, "%02d/%02d/%04d ", now.wMonth, now.wDay, now.wYear);
  u16string out = platform::FromUtf8(date);
  char time[64] = {};
  if (timeFormat == 0) {
    // The remainder turns hours 0 and 12 into 0, which a twelve-hour clock shows as 12. Five past
    // midnight becomes "12:05:00 " followed by the am text, and 13 o'clock becomes "01".
    int hour = now.wHour % 12;
    if (hour == 0) hour = 12;
    std::snprintf(time, sizeof time, "%02d:%02d:%02d ", hour, now.wMinute, now.wSecond);
    out += platform::FromUtf8(time) + (now.wHour < 12 ? am : pm);
  } else if (timeFormat == 1) {
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", now.wHour, now.wMinute, now.wSecond);
    out += platform::FromUtf8(time);
  }
  // The am and pm texts come from the caller with no length limit, so the cap is applied to the
  // finished string.
  if (out.size() > 511) out.resize(511);
  return out;
}

// Codes 0 to 8 are also the positions in the alignment list that FillCombos builds. A code outside
// that range selects position 1, Top.
int AlignmentComboIndex(int code) { return code >= 0 && code <= 8 ? code : 1; }

// ---- the object ----

CJXEffectsTab::CJXEffectsTab() = default;
// PSN_RESET frees the paper names too, so after a cancelled sheet FreePaperNames runs a second
// time here and has to tolerate that.
CJXEffectsTab::~CJXEffectsTab() {
  FreePaperNames();
  spins_.clear();
}

// Safe to ask with a null context or tree view, where the answer is false. Working, by contrast,
// follows both pointers without a test and needs a complete context.
bool CJXEffectsTab::PostScript(PageContext* context) const {
  return context && context->treeView && context->treeView->workingSettings().View().U32(F::kPdlType) == 3;
}
// Callers set values on the returned block and never store it back, so they depend on it being a
// view onto the working settings and not a detached copy.
JXBlock CJXEffectsTab::Working(PageContext* context) const { return context->treeView->workingSettings().View(); }
// Gives the paper number from the public devmode, or 0 when there is no page parameter or no
// devmode behind it.
int16_t CJXEffectsTab::DocumentPaper() const {
  const DEVMODEW* pub = pageParam() ? pageParam()->pPublicDM : nullptr;
  return pub ? pub->dmPaperSize : 0;
}

// The common last step after a handler has changed the settings: run the change test, rewrite the
// printed-on text, then repaint both previews. It does not move the settings back into the
// controls; RefreshControls does that.
void CJXEffectsTab::Refresh(HWND page, PageContext* context) {
  UpdateChangedState(page, context);
  UpdatePrintedOnText(PaperLayoutFacts::FromBlock(Working(context)), context->queueInfo, control(kPrintedOn), 0);
  Redraw({kPreviewPortrait, kPreviewLandscape});
}

// Must run before anything that uses control() or the spin map. OnInitPage calls it ahead of the
// texts and the lists for that reason.
void CJXEffectsTab::GetControlHandles(HWND page) {
  KeepControlHandles(page, kControlIds);
  about_.SetResourceModule(resourceModule());
  spins_.clear();
  // Each spin button is paired with the edit it drives and the kind that SpinStepText expects: 1
  // for an image shift, 0 for the percentage.
  spins_[kHorizontalSpin] = {control(kHorizontal), 1};
  spins_[kVerticalSpin] = {control(kVertical), 1};
  spins_[kPercentSpin] = {control(kPercent), 0};
}

void CJXEffectsTab::SetControlTexts() {
  struct Text {
    int id, stringId;
    const char16_t* fallback;
  };
  // Each row joins a control id to its string id and to the English text passed along as the
  // fallback. Ids whose control is absent from the dialog are skipped below.
  static constexpr Text kTexts[] = {
      {190, 3038, u"Resizing Options"},   {500, 3321, u"Actu&al Size"},       {499, 7823, u"&Scaling Options"},
      {2116, 7824, u"S&caling type:"},    {2111, 806, u"Print &document on:"}, {2112, 808, u"% o&f actual size:"},
      {2113, 7827, u"Ali&gnment:"},       {828, 4747, u"Center On Page"},      {827, 4717, u"Margins"},
      {456, 896, u"Emulate Ravelin Margins"}, {458, 897, u"Symmetrical Margins"}, {463, 4038, u"Minimize Margin"},
      {2070, 4043, u"Image Shift"},       {2068, 7808, u"Shift to &Left"},     {2069, 7809, u"Shift to &Right"},
      {2058, 7810, u"Shift to &Top"},     {2060, 7811, u"Shift to &Bottom"},   {183, 809, u"Watermarks"},
      {187, 810, u"First Page Only"},     {188, 811, u"&Edit..."},             {442, 3072, u"Portrait"},
      {441, 3073, u"Landscape"},          {409, 797, u"&Help"},                {410, 6603, u"A&bout..."}};
  if (page_) SetResourceText(812, page_, u"Effects");
  for (const Text& t : kTexts)
    if (HWND window = control(t.id)) SetResourceText(t.stringId, window, t.fallback);
}

// ---- initialisation ----

BOOL CJXEffectsTab::OnInitPage(HWND page, PageContext* context) {
  CJXTreeView* tree = context->treeView;
  // A missing heap and a failed allocation end the same way: the page refuses to start, with
  // ERROR_INVALID_DATA set, before a control or the sheet title has been touched.
  heapBlock_ = pageParam()->hOEMHeap ? HeapAlloc(pageParam()->hOEMHeap, HEAP_ZERO_MEMORY, 4) : nullptr;
  if (!heapBlock_) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  GetControlHandles(page);
  SetControlTexts();
  // The tree view carries this flag, so the version goes into the sheet title once even when
  // initialisation runs again with the same tree view.
  if (!tree->titleVersionAppended()) {
    tree->AppendVersionToSheetTitle(page);
    tree->SetTitleVersionAppended(1);
  }
  LoadPaperNames(context);
  // The UI object prepares the list when it builds the sheet; a page opened
  // without that still offers the watermarks.
  if (watermarks_.list().empty()) InitWatermarks(Core(context), 0);
  UpdateDiagonalAngle(context);
  FillCombos(context);
  watermarks_.InitUntitledNames();
  ShowMarginControls(context);
  RefreshControls(context);
  // MAKELPARAM takes the upper limit in the low word, so the range is 1 to 100. The limits of the
  // shift itself, 85 or 3.35, come from SpinStepText, which works on the edit's text and not on
  // the spin position.
  for (int spin : {kHorizontalSpin, kVerticalSpin})
    if (HWND w = control(spin)) SendMessageW(w, UDM_SETRANGE, 0, MAKELPARAM(100, 1));
  // Five characters are enough for the longest shift the page writes, "85.00".
  for (int edit : {kHorizontal, kVertical})
    if (HWND w = control(edit)) SendMessageW(w, EM_LIMITTEXT, 5, 0);
  // This follows RefreshControls, so the hiding has the last word over what that call did to these
  // controls. They are disabled as well as hidden because a hidden control's access key can still
  // work in a dialog.
  if (PostScript(context)) {
    HideImageShiftControls();
    for (int id : {kAlignmentLabel, kAlignment}) {
      ShowWindow(control(id), SW_HIDE);
      EnableWindow(control(id), FALSE);
    }
  }
  if (HWND w = control(kPercentSpin)) SendMessageW(w, UDM_SETRANGE, 0, MAKELPARAM(percentMax_, percentMin_));
  if (HWND w = control(kPercent)) SendMessageW(w, EM_LIMITTEXT, WPARAM(percentChars_), 0);
  SubclassPrintedOnText(page);
  tree->EnsurePrivateDevmode();
  // RefreshControls has already filled the edits, which raises EN_CHANGE. The context is put into
  // the window only after that.
  SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<LONG_PTR>(context));
  // In a devmode 1 means single-sided (DMDUP_SIMPLEX), so any other duplex value puts the page
  // order back to 0.
  if (Working(context).U16(F::kDuplex) != 1) tree->SetPageOrder(0);
  return TRUE;
}

void CJXEffectsTab::FillCombos(PageContext* context) {
  FillTargetPaperList(context);
  // The watermark object needs its context and heap block before its list is filled on the next
  // lines.
  watermarks_.context = context;
  watermarks_.heapBlock = heapBlock_;
  FillWatermarkCombo(context);
  struct Item {
    int data, id;
    const char16_t* fallback;
  };
  // The data value serves as both the insert position and the item data. The rows must therefore
  // count up from 0 without gaps, because CB_INSERTSTRING fails for a position beyond the end of
  // the list.
  static constexpr Item kTypes[] = {{0, 7825, u"No Scale"}, {1, 807, u"Scale to fit"}, {2, 7826, u"Custom Scale"}};
  static constexpr Item kAlignments[] = {{0, 7120, u"Top Left"},    {1, 7170, u"Top"},         {2, 7121, u"Top Right"},
                                         {3, 7169, u"Left"},        {4, 7645, u"Center"},      {5, 7432, u"Right"},
                                         {6, 7786, u"Bottom Left"}, {7, 7828, u"Bottom"},      {8, 7788, u"Bottom Right"}};
  // Loads a string in the user interface language and uses the built-in English text when there is
  // no resource module, the string is missing or it is empty.
  auto text = [&](int id, const char16_t* fallback) {
    char16_t buffer[256] = {};
    if (resourceModule() && LoadStringForUILanguage(resourceModule(), uint32_t(id), buffer, 256) > 0 && buffer[0])
      return u16string(buffer);
    return u16string(fallback);
  };
  if (HWND combo = control(kScalingType)) {
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    for (const Item& i : kTypes) {
      // A combo box shows an ampersand as an ordinary character, so the access-key marks are taken
      // out of these names first.
      const u16string t = StripMnemonic(text(i.id, i.fallback));
      const LRESULT at = SendMessageW(combo, CB_INSERTSTRING, WPARAM(i.data), reinterpret_cast<LPARAM>(t.c_str()));
      SendMessageW(combo, CB_SETITEMDATA, WPARAM(at), LPARAM(i.data));
    }
  }
  if (HWND combo = control(kAlignment)) {
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    for (const Item& i : kAlignments) {
      const u16string t = text(i.id, i.fallback);
      const LRESULT at = SendMessageW(combo, CB_INSERTSTRING, WPARAM(i.data), reinterpret_cast<LPARAM>(t.c_str()));
      SendMessageW(combo, CB_SETITEMDATA, WPARAM(at), LPARAM(i.data));
    }
  }
}

// Brings the controls in line with the working settings, the opposite direction to ReadControls.
// It is not purely a display step: in some cases below it also corrects the settings, for instance
// when a poster is cleared or a watermark name is unknown.
void CJXEffectsTab::RefreshControls(PageContext* context) {
  IJXCoreUIHelper* core = Core(context);
  JXBlock w = Working(context);
  // The scaling block.
  {
    // The core hands back an allocated string that the caller must release. Starting from null
    // keeps the delete[] at the end harmless when the call fails.
    char16_t* option = nullptr;
    largePaperScaling_ = false;
    if (GetCoreFeatureOption(core, u"ScaleFromLargePaper", &option) == kCoreOk && option &&
        (platform::EqualsNoCase(option, u"INSTALLED") || platform::EqualsNoCase(option, u"TRUE"))) {
      largePaperScaling_ = true;
      _OPTITEM* form = nullptr;
      if (GetCoreItemByDMPubID(core, 9, -1, &form) == kCoreOk && form && form->pOptType &&
          form->Sel >= 0 && form->Sel < form->pOptType->Count) {
        // pData can hold a string resource number in place of a pointer. Resource numbers lie
        // below 0x10000, so only larger values are read as text.
        const auto* name = reinterpret_cast<const char16_t*>(form->pOptType->pOptParam[form->Sel].pData);
        if (reinterpret_cast<uintptr_t>(name) >= 0x10000) {
          std::memset(currentPaperName_, 0, sizeof currentPaperName_);
          std::char_traits<char16_t>::copy(currentPaperName_, name,
                                           std::min<size_t>(255, std::char_traits<char16_t>::length(name)));
        }
      }
    }
    delete[] option;
  }
  CJXTreeView* tree = context->treeView;
  // Four things lock the target paper: a banner paper, a poster, several pages per sheet without
  // forced fit, and a borderless paper. A locked page takes the same branch as one with kFit at 0,
  // whatever kFit holds.
  const bool locked = tree->IsBannerPaperSelected() || PosterFlag(context) ||
                      (w.U32(F::kPagesPerSheet) != 1 && w.U32(F::kForcedFit) == 0) ||
                      tree->IsBorderlessPaperSelected();
  const int32_t percentage = int32_t(w.U32(F::kPercentage));
  auto setType = [&](int type) { SendMessageW(control(kScalingType), CB_SETCURSEL, WPARAM(type), 0); };
  auto setPercent = [&](int value) { SetWindowTextW(control(kPercent), platform::FromUtf8(std::to_string(value)).c_str()); };
  // Codes above 8 are turned into 0, Top Left, before the general rule applies, so only a negative
  // code ends up on Top here.
  auto setAlignment = [&](int code) {
    SendMessageW(control(kAlignment), CB_SETCURSEL, WPARAM(AlignmentComboIndex(code > 8 ? 0 : code)), 0);
  };
  // In this branch the target list is disabled and the percentage decides which radio button is
  // set. At 100 it is Actual Size; at 150 it is Scaling Options with Custom Scale.
  if (w.U32(F::kFit) == 0 || locked) {
    EnableWindow(control(kPrintOnLabel), FALSE);
    EnableWindow(control(kPrintOn), FALSE);
    if (percentage == 100) {
      CheckDlgButton(page_, kActualSize, BST_CHECKED);
      CheckDlgButton(page_, kScalingOptions, BST_UNCHECKED);
      UpdateScalingTypeControls(0);
      EnableWindow(control(kAlignment), FALSE);
      EnableWindow(control(kAlignmentLabel), FALSE);
      DisableScalingControls();
    } else {
      CheckDlgButton(page_, kActualSize, BST_UNCHECKED);
      CheckDlgButton(page_, kScalingOptions, BST_CHECKED);
      if (locked) {
        // Here the page is locked but has a percentage other than 100. The scaling is kept and the
        // competing layouts give way: one page per sheet and no poster.
        w.SetU32(F::kPagesPerSheet, 1);
        w.SetU32(F::kNUpPageOrder, 0);
        ClearPoster(context, false);
      }
      UpdateScalingTypeControls(2);
      if (PostScript(context)) UpdateTargetPaperForPostScript(2, context);
    }
    if (largePaperScaling_ && tree->IsLargePaperSelected(context->queueInfo)) {
      SelectLargePaperTarget(page_, context);
    } else {
      // With a locked target size the stored target paper is shown; otherwise it is the document's
      // own paper. A negative position means the paper is not in the list, and the fallback below
      // then makes the choice.
      const int32_t paper = tree->IsTargetSizeLocked() ? int32_t(w.U32(F::kTargetPaper)) : DocumentPaper();
      const PrinterQueueInfo* q = context->queueInfo;
      const int32_t at = ComboIndexFromPaperSize(q ? int(q->paperCount) : 0, q ? q->paperNumbers : nullptr, paper,
                                                 context);
      if (at >= 0) {
        SendMessageW(control(kPrintOn), CB_SETCURSEL, WPARAM(at), 0);
        selectedTarget_ = at;
      } else {
        SelectSpecialPaperFallback(context);
      }
    }
    setType(percentage == 100 ? int(w.U32(F::kScaleToFit) ? 1 : 0) : 2);
    setAlignment(int(w.U32(F::kAlignment)));
    setPercent(percentage);
  } else {
    CheckDlgButton(page_, kActualSize, BST_UNCHECKED);
    CheckDlgButton(page_, kScalingOptions, BST_CHECKED);
    EnableWindow(control(kPrintOn), TRUE);
    EnableWindow(control(kPrintOnLabel), TRUE);
    if (largePaperScaling_ && tree->IsLargePaperSelected(context->queueInfo)) SelectLargePaperTarget(page_, context);
    else SelectComboPaper(context, int32_t(w.U32(F::kTargetPaper)), true);
    if (tree->IsDMCTargetSizeHiddenAndLocked()) {
      // The administrator's hidden target is the document's own paper.
      if (pageParam() && pageParam()->pOEMDM) {
        // UpdateChangedState compares the target paper with this opened record, so the record
        // itself has to carry the document's paper and not just the control.
        JXBlock opened = static_cast<JXPrivateDevMode*>(pageParam()->pOEMDM)->View();
        opened.SetI32(F::kTargetPaper, opened.I16(F::kPaperSize));
      }
      SelectComboPaper(context, DocumentPaper(), false);
    }
    EnableWindow(control(kScalingType), TRUE);
    EnableWindow(control(kScalingTypeLabel), TRUE);
    int type;
    if (w.U32(F::kScaleToFit)) {
      type = 1;
      // With scale to fit, ReadControls stores a percentage of 100, which says nothing about the
      // real scale. The figure shown is therefore worked out afresh and not taken from the
      // settings.
      setPercent(GetScaleToFitPercent(context));
      setAlignment(0);
    } else {
      type = percentage == 100 ? 0 : 2;
      setPercent(percentage);
      setAlignment(int(w.U32(F::kAlignment)));
    }
    setType(type);
    UpdateScalingTypeControls(type);
  }
  if (tree->IsLargePaperSelected(context->queueInfo)) ClearPoster(context, false);
  {
    char16_t* option = nullptr;
    // A failed call, a missing option and any value other than TRUE all leave the box unchecked.
    const bool center = GetCoreFeatureOption(core, u"JXCenterOnPage", &option) == kCoreOk && option &&
                        platform::EqualsNoCase(option, u"TRUE");
    delete[] option;
    CheckDlgButton(page_, kCenterOnPage, center ? BST_CHECKED : BST_UNCHECKED);
  }
  CheckDlgButton(page_, kFirstPageOnly, w.U32(F::kFirstPageOnly) ? BST_CHECKED : BST_UNCHECKED);
  if (HWND combo = control(kWatermarks)) {
    const u16string name = w.Text(F::kWatermarkName, F::kWatermarkUnits);
    // The stored name is looked up first, then the entry for no watermark. If neither is in the
    // list, the first item is selected and both the name and the text in the settings are reset to
    // the no-watermark text.
    int at = FindWatermarkComboItem(name);
    if (at < 0) at = FindWatermarkComboItem(watermarks_.noneText);
    if (at < 0) {
      at = 0;
      w.SetText(F::kWatermarkName, F::kWatermarkUnits, watermarks_.noneText);
      w.SetText(F::kWatermarkText, F::kWatermarkUnits, watermarks_.noneText);
    }
    SendMessageW(combo, CB_SETCURSEL, WPARAM(at), 0);
    EnableWindow(control(kFirstPageOnly), w.U32(F::kWatermarkOn) ? TRUE : FALSE);
  }
  ApplyPaperRestrictions(context);
  RefreshMarginControls(context);
  RefreshImageShift(context);
}

// ---- activation ----

void CJXEffectsTab::OnActivatePage(HWND page, PageContext* context) {
  // Changes made elsewhere in the sheet reach this page through the working settings, so each
  // activation rebuilds what depends on them and does not trust what the controls last showed.
  CJXTreeView* tree = context->treeView;
  JXBlock w = Working(context);
  int32_t error = 0;
  if (tree->IsDuplexUnitAvailable(0, &error) && tree->IsManualDuplexSupported() && w.U16(F::kDuplex) != 1 &&
      w.U32(F::kManualDuplexForced) != 1) {
    SelectCoreItemByDMPubID(Core(context), 7, -1, 0);
    tree->SelectManualDuplex();
  }
  tree->ResetStapleForUncollatedCopies();
  UpdateDiagonalAngle(context);
  UpdateDiagonalWatermarkAngles(context);
  // The paper list is refilled before RefreshControls, because that method selects entries by
  // position and a later refill would lose the selection.
  FillTargetPaperList(context);
  ShowMarginControls(context);
  ApplyBorderlessPhoto(context);
  RefreshControls(context);
  if (context->ui && context->ui->paperTab()) context->ui->paperTab()->UpdatePageExceptionsCheck(context);
  UpdatePrintedOnText(PaperLayoutFacts::FromBlock(w), context->queueInfo, control(kPrintedOn), 0);
  Redraw({kPreviewPortrait, kPreviewLandscape});
  (void)page;
}

// ---- leaving ----

void CJXEffectsTab::OnLeavePage(HWND, PageContext* context) {
  CJXTreeView* tree = context->treeView;
  int32_t error = 0;
  if (tree->IsDuplexUnitAvailable(0, &error) && tree->IsManualDuplexSupported()) {
    tree->SyncDuplexWithDevmode();
    // A custom size the unit cannot turn goes to manual two-sided printing.
    tree->UpdateDuplexForCustomSize();
  }
  // ReadControls parses this edit next and stores one copy of the number without a range check, so
  // an empty or too small entry is put right first. An empty edit gets back the percentage held in
  // the settings.
  if (HWND edit = control(kPercent)) {
    const u16string text = WindowText(edit);
    if (text.empty())
      SetWindowTextW(edit, platform::FromUtf8(std::to_string(Working(context).U32(F::kPercentage))).c_str());
    else if (std::atoi(platform::ToUtf8(text).c_str()) < percentMin_)
      SetWindowTextW(edit, u"25");
  }
  ReadControls(context);
}

// Moves the controls into the working settings. The order matters: the scaling choice is stored
// first, the diagonal angle is worked out from the updated settings, and the rule for several
// pages per sheet comes later so that it can override the scaling.
void CJXEffectsTab::ReadControls(PageContext* context) {
  CJXTreeView* tree = context->treeView;
  IJXCoreUIHelper* core = Core(context);
  JXBlock w = Working(context);
  if (Checked(control(kScalingOptions))) {
    w.SetU32(F::kFit, 1);
    w.SetI32(F::kTargetPaper, ComboPaper(context));
    w.SetI32(F::kWatermarkIndex, int32_t(SendMessageW(control(kWatermarks), CB_GETCURSEL, 0, 0)));
    // Scaling to another paper and poster printing exclude each other. The page's own poster state
    // is cleared only when the core has accepted switching the option to its first choice.
    if (SelectCoreFeatureOptionIndex(core, u"JXPosterPrinting", 0, 1) == kCoreOk) ClearPoster(context, false);
    const int a = GetAlignment(), t = GetScalingType();
    if (t == 0) {
      w.SetU32(F::kScaleToFit, 0);
      w.SetU32(F::kPercentage, 100);
      w.SetU32(F::kAlignment, uint32_t(a));
    } else if (t == 1) {
      // Scale to fit leaves the stored alignment as it was, while the two other types write the
      // chosen one.
      w.SetU32(F::kScaleToFit, 1);
      w.SetU32(F::kPercentage, 100);
    } else {
      w.SetU32(F::kScaleToFit, 0);
      int v = std::atoi(platform::ToUtf8(WindowText(control(kPercent))).c_str());
      // An empty or unreadable edit parses as 0, so the clamp turns it into the minimum
      // percentage.
      v = std::clamp(v, percentMin_, percentMax_);
      w.SetU32(F::kPercentage, uint32_t(v));
      w.SetU32(F::kAlignment, uint32_t(a));
    }
    // For PostScript a custom scale of exactly 100 is stored as scale to fit, so RefreshControls
    // will show that type when it reads the settings back.
    if (PostScript(context) && t == 2 && w.U32(F::kPercentage) == 100) w.SetU32(F::kScaleToFit, 1);
  } else if (Checked(control(kActualSize))) {
    w.SetU32(F::kFit, 0);
  }
  // Whether a watermark is on is not stored by a control of its own; it follows from the chosen
  // name being different from the no-watermark text.
  if (tree->IsWatermarkSupported())
    w.SetU32(F::kWatermarkOn, w.Text(F::kWatermarkName, F::kWatermarkUnits) != watermarks_.noneText ? 1 : 0);
  w.SetU32(F::kFirstPageOnly, Checked(control(kFirstPageOnly)) ? 1 : 0);
  {
    const int v = std::atoi(platform::ToUtf8(WindowText(control(kPercent))).c_str());
    // Text that parses to 0, an empty edit included, is stored as 100. The value is kept in 16
    // bits.
    w.SetU16(F::kPercentageCopy, WORD(v == 0 ? 100 : v));
  }
  UpdateScaleFactor(context);
  // The diagonal angle is recomputed only while kAngleKind is 0; for other kinds the stored angle
  // is left untouched.
  if (w.U32(F::kAngleKind) == 0)
    w.SetI32(F::kAngle, GetPageDiagonalAngle(context->queueInfo, PaperLayoutFacts::FromBlock(w)));
  // Several pages per sheet force the percentage back to 100. Unless forced fit or a locked target
  // size applies, the target paper also returns to the document's own. Running this before the
  // scaling block above would let that block overwrite the result.
  if (w.U32(F::kPagesPerSheet) != 1) {
    w.SetU32(F::kPercentage, 100);
    if (w.U32(F::kForcedFit) == 0 && !tree->IsTargetSizeLocked()) {
      w.SetU32(F::kFit, 0);
      w.SetI32(F::kTargetPaper, DocumentPaper());
    }
  }
  tree->ResetConstrainedTargetSize();
  ApplyMarginFeatures(context);
  ResetPSDocumentScaling(context);
  w.SetI32(F::kLastPage, 812);
  ReadImageShift(context);
}

// ---- apply ----

void CJXEffectsTab::OnApplyPage(HWND, PageContext*) {}

// ---- the change test ----

bool CJXEffectsTab::UpdateChangedState(HWND page, PageContext* context) {
  // Without the opened settings there is nothing to compare with, so the sheet is told nothing and
  // the answer is false.
  if (!pageParam() || !pageParam()->pOEMDM) return false;
  CJXTreeView* tree = context->treeView;
  const JXBlock opened = static_cast<JXPrivateDevMode*>(pageParam()->pOEMDM)->View();
  JXBlock w = Working(context);
  bool differs = false;
  for (size_t offset : {F::kFit, F::kTargetPaper, F::kScaleToFit, F::kPercentage, F::kAlignment, F::kFirstPageOnly})
    differs = differs || opened.U32(offset) != w.U32(offset);
  differs = differs || opened.Text(F::kWatermarkName, F::kWatermarkUnits) != w.Text(F::kWatermarkName, F::kWatermarkUnits);
  for (auto [id, feature] : {std::pair{kEmulateMargins, u"JXEmulateRavelinMargins"}, {kSymmetricMargins, u"JXSymmetricMargins"},
                             {kMinimizeMargins, u"JXMinimizeMargins"}, {kCenterOnPage, u"JXCenterOnPage"}}) {
    if (!control(id)) continue;
    int32_t changed = 0;
    // The margin boxes have no field in the comparison above; the tree view reports through the
    // changed value whether the box and its feature have moved apart.
    tree->SyncControlWithFeature(0, feature, control(id), &changed, nullptr, 4, 1, 0, nullptr);
    differs = differs || changed != 0;
  }
  if (watermarks_.changed) {
    differs = true;
    watermarks_.changed = 0;
  }
  // The image shift as the edits show it.
  const bool metric = w.U32(F::kMetricUnits) != 0;
  // The value -1 means that neither radio button of the pair is set, and the direction is then
  // left out of the comparison.
  const int32_t h = Checked(control(kShiftLeft)) ? 0 : Checked(control(kShiftRight)) ? 1 : -1;
  const int32_t v = Checked(control(kShiftTop)) ? 0 : Checked(control(kShiftBottom)) ? 1 : -1;
  // The shift is tested only while its group can be seen. PostScript hides these controls, so
  // their text must not count as a change there.
  if (control(kHorizontal) && IsWindowVisible(control(kShiftGroup))) {
    if ((h >= 0 && uint32_t(h) != opened.U32(F::kShiftXDirection)) ||
        (v >= 0 && uint32_t(v) != opened.U32(F::kShiftYDirection)))
      differs = true;
    const u16string x = WindowText(control(kHorizontal)), y = WindowText(control(kVertical));
    if (x.empty() || y.empty()) differs = true;
    // Both sides go through the same two-decimal format, so "12.7" and "12.70" count as equal. The
    // stored shift is in inches: 0.5 becomes 0.5 * 25.4 = "12.70" in metric. Its sign is dropped
    // because the direction buttons are compared separately.
    auto shown = [&](size_t offset) {
      double d = std::fabs(opened.F32(offset));
      if (metric) d *= 25.4;
      return Format("%1.2f", d);
    };
    auto typed = [&](const u16string& t) { return Format("%1.2f", std::atof(platform::ToUtf8(t).c_str())); };
    if (!x.empty() && typed(x) != shown(F::kShiftX)) differs = true;
    if (!y.empty() && typed(y) != shown(F::kShiftY)) differs = true;
  }
  const bool orientation = opened.U16(F::kOrientation) != w.U16(F::kOrientation);
  // A changed orientation, or a change noted elsewhere in the sheet, counts for the state sent to
  // the sheet but is not part of this method's return value.
  SendChangedState(page, differs || orientation || (context->ui && context->ui->changedElsewhere == 1));
  // This part matters only when the sheet was opened with a quick set applied. It looks up the
  // active set by its current name and marks the settings as soon as one of the four comparisons
  // finds a difference. The mark is only ever set here, never taken away.
  if (opened.U32(F::kQuickSetApplied) && context->ui) {
    CPreSets& sets = context->ui->preSets();
    sets.firstPageValue = int32_t(w.U32(F::kDifferentFirstPage));
    JXPrivateDevMode* working = &tree->workingSettings();
    const PresetNode* node = sets.active ? sets.FindQuickSet(sets.currentName) : nullptr;
    if (node && (sets.EffectsSettingsDiffer(working, node) || sets.SeparatorPageDiffers(working, node) ||
                 sets.DuplexOrientationDiffer(working, node) || sets.FeatureOptionsDiffer(node)))
      w.SetU32(F::kDiffersFromQuickSet, 1);
  }
  return differs;
}

// ---- spin steps ----

void CJXEffectsTab::OnSpinDelta(int spinId, bool metric, int delta) {
  // An unknown spin id or a missing edit is ignored. Writing the edit raises EN_CHANGE, so the
  // command handler takes care of the change test and the previews, just as it does for typed
  // text.
  const auto it = spins_.find(spinId);
  if (it == spins_.end() || !it->second.first) return;
  const u16string next = SpinStepText(WindowText(it->second.first), it->second.second, metric, delta);
  if (!next.empty()) SetWindowTextW(it->second.first, next.c_str());
}

// ---- help ----

int CJXEffectsTab::BuildHelpIdTable(HelpTopicRow out[kHelpRows], PageContext* context) {
  IJXCoreUIHelper* core = Core(context);
  HANDLE printer = core ? core->GetPrinterHandle() : nullptr;
  auto locked = [&](const char16_t* item) { return CJXTreeView::IsDMCLocked(printer, nullptr, item) != 0; };
  // A lock on either the paper choice or the scaling choice switches the help of all four scaling
  // rows to the same topic.
  const bool scaling = locked(u"FitToOtherSizeChoice") || locked(u"ScalePageChoice");
  // Asks the feature behind a check box for its own help topic. The fallback is used when the
  // control is absent or the call does not return 0.
  auto bound = [&](const char16_t* feature, int id, int fallback) {
    int32_t help = 0;
    if (control(id) &&
        context->treeView->SyncControlWithFeature(0, feature, control(id), nullptr, nullptr, 6, 1, 0, &help) == 0)
      return int(help);
    return fallback;
  };
  const HelpTopicRow rows[] = {{106, -1},
                               {190, -1},
                               {499, scaling ? 15147 : 15874},
                               {197, scaling ? 15147 : 14080},
                               {181, 14053},
                               {2114, scaling ? 15147 : 15875},
                               {2117, scaling ? 15147 : 15876},
                               {183, -1},
                               {186, locked(u"Watermarks") ? 15147 : 14089},
                               {187, locked(u"WMFirstPageOnly") ? 15147 : 14024},
                               {188, 14091},
                               {441, 14060},
                               {442, 14060},
                               {409, 15054},
                               {500, 15282},
                               {456, bound(u"JXEmulateRavelinMargins", 456, -1)},
                               {458, bound(u"JXSymmetricMargins", 458, -1)},
                               {463, bound(u"JXMinimizeMargins", 463, 15318)},
                               {828, bound(u"JXCenterOnPage", 828, 15475)},
                               {827, -1},
                               {111, -1},
                               {889, -1},
                               {2068, 15870},
                               {2069, 15871},
                               {2058, 15872},
                               {2060, 15873}};
  int n = 0;
  // The output must have room for all the rows above, so kHelpRows has to grow with the table. The
  // unused tail is blanked, and the returned count tells HelpRows where the real rows end.
  for (const HelpTopicRow& r : rows) out[n++] = r;
  for (int i = n; i < kHelpRows; ++i) out[i] = HelpTopicRow{};
  return n;
}

std::vector<HelpTopicRow> CJXEffectsTab::HelpRows(PageContext* context) {
  HelpTopicRow table[kHelpRows] = {};
  const int n = BuildHelpIdTable(table, context);
  return std::vector<HelpTopicRow>(table, table + n);
}

CJXDocTabPage::ContextHelpGroups CJXEffectsTab::HelpGroups() const {
  return {{kWatermarkGroup, kResizeGroup, kMarginGroup, kShiftGroup}, GroupHelp::Disabled, false};
}

// ---- the preview record ----

void CJXEffectsTab::LoadPreviewState(PageContext* context) {
  CJXTreeView* tree = context->treeView;
  JXBlock w = Working(context);
  PreviewSettings& s = previewRecord_;
  // The general fill comes first because the lines after it replace single fields with what this
  // page knows better, such as the target paper and the control states.
  preview::FillFromSettings(tree, w, context->queueInfo, DocumentPaper(), watermarks_.noneText, &s);
  s.portraitControl = control(kPreviewPortrait);
  s.landscapeControl = control(kPreviewLandscape);
  int32_t width = 0, height = 0;
  // When a paper's size cannot be found, the dimensions from the general fill stay in place.
  if (GetPaperSizeDimensions(DocumentPaper(), &width, &height, context->queueInfo, Core(context))) {
    s.documentWidth = width;
    s.documentHeight = height;
  }
  s.printDocumentOn = w.U32(F::kFit) ? 1 : 0;
  if (s.printDocumentOn) {
    if (GetPaperSizeDimensions(int16_t(ComboPaper(context)), &width, &height, context->queueInfo, Core(context))) {
      s.outputWidth = width;
      s.outputHeight = height;
    }
    s.scalePercent = int32_t(w.U32(F::kPercentage));
    s.pageAlignment = int32_t(w.U32(F::kAlignment));
  } else {
    // With no target paper the preview shows the page at full size in the first alignment,
    // whatever percentage and alignment the settings still hold.
    s.scalePercent = 100;
    s.pageAlignment = 0;
  }
  s.scaleToFit = int32_t(w.U32(F::kScaleToFit));
  int32_t poster = 0;
  s.posterMode = tree->GetPosterPrintingSelection(&poster);
  s.posterLayout = poster;
  s.punchLayout = tree->GetPunchPreviewCode();
  // The centring box and the image shift are read from the controls and not from the settings, so
  // the preview follows edits that are stored only when the page is left.
  s.centerOnPage = Checked(control(kCenterOnPage)) ? 1 : 0;
  ReadImageShiftControls(&s);
}

// ---- the orientation flip ----

void CJXEffectsTab::FlipOrientation(HWND page, PageContext* context) {
  // Turns the page between portrait and landscape in the working settings first, then in the
  // core's options, and only after that updates what depends on the orientation: finishing,
  // stapling, duplex, the printed-on text and the previews.
  CJXTreeView* tree = context->treeView;
  IJXCoreUIHelper* core = Core(context);
  JXBlock w = Working(context);
  int32_t v = 0;
  // The devmode counts portrait as 1 and landscape as 2, while the core items selected further
  // down count from 0. The variable v carries the new orientation in that second form.
  if (w.U16(F::kOrientation) == 2) {
    w.SetU16(F::kOrientation, 1);
    v = 0;
  } else if (w.U16(F::kOrientation) == 1) {
    w.SetU16(F::kOrientation, 2);
    v = 1;
  }
  if (PostScript(context)) {
    char16_t* option = nullptr;
    if (GetCoreFeatureOption(core, u"JXOrientation", &option) == kCoreOk && option) {
      if (u16string(option) == u"JXOrientationLandscape") SelectCoreFeatureOptionIndex(core, u"JXOrientation", 0, 1);
      else if (u16string(option) == u"JXOrientationPortrait") SelectCoreFeatureOptionIndex(core, u"JXOrientation", 1, 1);
      if (context->ui) context->ui->SetPersistentFeatureOption(u"JXOrientation", option, 0);
    }
    delete[] option;
  }
  tree->RefreshFinishingAvailability();
  // The plug-in's own orientation item, then the standard one.
  SelectCoreItemByDMPubID(core, 103, -1, v);
  SelectCoreItemByDMPubID(core, 1, -1, v);
  char16_t* option = nullptr;
  if (GetCoreFeatureOption(core, u"Orientation", &option) == kCoreOk && option && context->ui)
    context->ui->SetPersistentFeatureOption(u"Orientation", option, 0);
  delete[] option;
  // The model's stapling rules depend on the orientation.
  char16_t* staple = nullptr;
  GetCoreFeatureOption(core, tree->GetProductClass() == 3 || PostScript(context) ? u"StapleLocation" : u"Stapling",
                       &staple);
  delete[] staple;
  if (CJXXmlParser* parser = context->ui ? context->ui->GetXmlParser() : nullptr; parser && parser->loaded) {
    // The physical orientation is brought up to date before the stapling macro runs, and both are
    // skipped when no loaded parser is at hand.
    tree->UpdatePhysicalOrientation();
    parser->RunMacro(u"macro_StaplingConstraints", core);
  }
  tree->RecomputeDuplexMode();
  UpdateChangedState(page, context);
  UpdatePrintedOnText(PaperLayoutFacts::FromBlock(w), context->queueInfo, control(kPrintedOn), 0);
  Redraw({kPrintedOn, kPreviewPortrait, kPreviewLandscape});
  const uint32_t nup = w.U32(F::kPagesPerSheet);
  const bool other = nup == 2 || nup == 3;  // two or four pages
  const bool landscape = v == 1;
  // The focus goes to the landscape preview when exactly one of the two conditions holds. A
  // portrait page with kPagesPerSheet at 2 focuses the landscape preview, and a landscape page
  // with the same value focuses the portrait one.
  SetFocus(control(landscape != other ? kPreviewLandscape : kPreviewPortrait));
}

// ---- the dialog procedure ----

INT_PTR CALLBACK CJXEffectsTab::DialogProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPage(page, message, wParam, lParam);
}

void CJXEffectsTab::BeforeNotify(HWND page, PageContext* context, const NMHDR* header) {
  RECT r{};
  // The area of both previews is invalidated for every notification, before its code is examined.
  if (GetControlsInvalidRect(page, kPreviewPortrait, kPreviewLandscape, &r)) InvalidateRect(page, &r, TRUE);
  if (header->code == UINT(PSN_RESET)) FreePaperNames();
  if (header->code == UINT(PSN_APPLY)) {
    // The unsaved mark is cleared only after a successful save, so a failed one is tried again at
    // the next apply.
    if (watermarkPoolUnsaved && watermarks_.SaveWatermarkPool(Core(context))) watermarkPoolUnsaved = 0;
    UpdateDiagonalAngle(context);
    if (context->ui) context->ui->preSets().DetachIfOptionsChanged();
  }
}

INT_PTR CJXEffectsTab::OnOtherNotify(HWND, PageContext* context, const NMHDR* header) {
  if (header->code == UINT(UDN_DELTAPOS)) {
    const auto* n = reinterpret_cast<const NMUPDOWN*>(header);
    OnSpinDelta(int(header->idFrom), Working(context).U32(F::kMetricUnits) != 0, n->iDelta);
  }
  return FALSE;
}

INT_PTR CJXEffectsTab::OnPageCommand(HWND page, PageContext* context, WORD code, WORD id, HWND window) {
  JXBlock w = Working(context);
  const bool metric = w.U32(F::kMetricUnits) != 0;
  // Notifications are sorted by code first. Only button clicks leave this switch and go on to the
  // second one, which sorts them by control id.
  switch (code) {
    case EN_KILLFOCUS:
      if (id == kPercent) {
        const u16string text = WindowText(window);
        // An empty percentage is tolerated while the user types and becomes 100 only when the edit
        // loses the focus. Entries below the minimum are raised at the same moment, since
        // correcting them earlier would get in the way of typing the first digit.
        if (text.empty()) SetWindowTextW(window, u"100");
        else if (std::atoi(platform::ToUtf8(text).c_str()) < percentMin_) SetWindowTextW(window, u"25");
      } else if (id == kHorizontal || id == kVertical) {
        if (WindowText(window).empty()) SetWindowTextW(window, u"0");
        UpdateChangedState(page, context);
      }
      return FALSE;
    case EN_CHANGE:
      if (id == kHorizontal || id == kVertical) {
        const u16string text = WindowText(window), clamped = ClampImageShiftText(text, metric);
        // The edit is rewritten only when clamping changed the text. SetWindowTextW raises
        // EN_CHANGE again, so writing every time would never end. With "90" in metric the first
        // pass writes "85", and the second finds nothing to change and stops.
        if (clamped != text) SetWindowTextW(window, clamped.c_str());
        UpdateChangedState(page, context);
      } else if (id == kPercent && IsWindowEnabled(window)) {
        // Only an enabled edit counts as typed input, so text the page itself writes into a
        // disabled percentage edit does not alter the scaling.
        OnPercentTyped(context);
        Refresh(page, context);
      }
      return FALSE;
    case CBN_DROPDOWN:
      if (id == kWatermarks || id == kPrintOn || id == kScalingType || id == kAlignment) FitComboDropWidth(window);
      return FALSE;
    case CBN_SELCHANGE:
      if (id == kWatermarks) {
        OnWatermarkChosen(context);
        UpdateChangedState(page, context);
        Redraw({kPreviewPortrait, kPreviewLandscape});
      } else if (id == kPrintOn) {
        OnTargetPaperChanged(context);
        Refresh(page, context);
      } else if (id == kScalingType) {
        OnScalingTypeChanged(context);
        Refresh(page, context);
      } else if (id == kAlignment) {
        const LRESULT at = SendMessageW(window, CB_GETCURSEL, 0, 0);
        // The item data holds the alignment code. With nothing selected the code becomes 0, Top
        // Left.
        w.SetU32(F::kAlignment, at == CB_ERR ? 0 : uint32_t(SendMessageW(window, CB_GETITEMDATA, WPARAM(at), 0)));
        Refresh(page, context);
      }
      return FALSE;
    case BN_CLICKED:
      break;
    default:
      return FALSE;
  }
  switch (id) {
    case kFirstPageOnly:
      w.SetU32(F::kFirstPageOnly, Checked(window) ? 1 : 0);
      UpdateChangedState(page, context);
      Redraw({kPreviewPortrait, kPreviewLandscape});
      return TRUE;
    case kEditWatermark:
      OnEditWatermark(page, context);
      Redraw({kPreviewPortrait, kPreviewLandscape});
      return TRUE;
    case kHelp:
      ShowContextHelp(window, 15243, w.Text(F::kHelpPath, 256).c_str());
      return FALSE;
    case kAbout:
      about_.Run(static_cast<HMODULE>(pageParam()->hModule), page);
      return FALSE;
    case kPreviewLandscape:
    case kPreviewPortrait:
      // The previews act as buttons: a click on either one turns the page.
      FlipOrientation(page, context);
      return FALSE;
    case kEmulateMargins:
    case kSymmetricMargins:
    case kMinimizeMargins:
      // The three margin boxes are settled against each other first, so that the remembered choice
      // and the features applied next are read from their final state.
      UpdateMarginCheckInterplay(id, context);
      if (id == kSymmetricMargins) symmetricChoice = Checked(window) ? 1 : 0;
      if (id == kMinimizeMargins) minimizeChoice = Checked(window) ? 1 : 0;
      ApplyMarginFeatures(context);
      if (id == kMinimizeMargins) ApplyMinimizeMarginsDuplex(context);
      UpdateChangedState(page, context);
      Redraw({kPreviewPortrait, kPreviewLandscape});
      return FALSE;
    case kCenterOnPage:
      SelectCoreFeatureOptionIndex(Core(context), u"JXCenterOnPage", Checked(window) ? 1 : 0, 1);
      ApplyCenterOnPage(context);
      UpdateChangedState(page, context);
      Redraw({kPreviewPortrait, kPreviewLandscape});
      return FALSE;
    case kScalingOptions:
      // A radio button can report a click without being checked, so the scaling change is tied to
      // the checked state while the refresh happens either way.
      if (Checked(window)) OnScalingOptions(context);
      Refresh(page, context);
      return FALSE;
    case kActualSize:
      if (Checked(window)) OnActualSize(context);
      Refresh(page, context);
      return FALSE;
    case kPrintedOn:
      // A click on the printed-on text switches between metric and inches, and the text is
      // rewritten at once in the new unit.
      w.SetU32(F::kMetricUnits, w.U32(F::kMetricUnits) ? 0 : 1);
      UpdatePrintedOnText(PaperLayoutFacts::FromBlock(w), context->queueInfo, control(kPrintedOn), 0);
      return FALSE;
    case kShiftBottom:
    case kShiftTop:
    case kShiftLeft:
    case kShiftRight:
      if (Checked(window)) UpdateChangedState(page, context);
      return FALSE;
    default:
      return FALSE;
  }
}

bool CJXEffectsTab::OnPageMessage(HWND page, PageContext* context, UINT message, WPARAM, LPARAM,
                                  INT_PTR* result) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint{};
      // BeginPaint has to be matched by EndPaint even when no device context comes back; otherwise
      // the page stays marked as unpainted and WM_PAINT keeps arriving.
      HDC dc = BeginPaint(page, &paint);
      if (dc) DrawTabBanner(page, dc, static_cast<HMODULE>(pageParam()->hModule));
      EndPaint(page, &paint);
      // The preview record is rebuilt only when it is due, and it must be loaded into the preview
      // before painting. This happens after EndPaint, so the banner is already drawn by then.
      if (PreviewRefillDue(previewRecord_)) LoadPreviewState(context);
      if (context->preview) {
        context->preview->LoadSettings(previewRecord_);
        context->preview->Paint();
      }
      watermarkListChanged = 0;
      *result = TRUE;
      // Returning true says that the message was dealt with and that the result holds its answer;
      // false, as in the default case, leaves it to the caller.
      return true;
    }
    case WM_DRAWITEM:
      // A request to draw one owner-drawn item refreshes both previews and the printed-on text
      // together.
      Redraw({kPreviewPortrait, kPreviewLandscape});
      if (HWND w = control(kPrintedOn)) InvalidateRect(w, nullptr, FALSE);
      *result = FALSE;
      return true;
    default:
      return false;
  }
}
