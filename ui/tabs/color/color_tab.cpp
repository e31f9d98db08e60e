// The Color page object: initialisation, activation, leaving, apply and the
// change test, over the document-tab page pattern.
#include <cstring>
#include <string>

#include "foundation/byte_codec.h"
#include "foundation/core_ui_helper.h"
#include "foundation/page_banners.h"
#include "foundation/queue_queries.h"
#include "foundation/user_printer_settings.h"
#include "platform/text.h"
#include "settings/devmode/private_devmode.h"
#include "ui/jobstorage/ink_settings_dialog.h"
#include "ui/core/jx_print_ui.h"
#include "ui/features/feature.h"
#include "ui/features/feature_manager.h"
#include "ui/features/jx_tree_view.h"
#include "ui/features/jx_xml_parser.h"
#include "ui/shortcuts/pre_sets.h"
#include "ui/tabs/color_tab.h"
#include "win32/compstui.h"
#include "win32/prsht.h"
#include "ui/tabs/color_dialogs.h"
#include "win32/spooler.h"
#include "win32/user.h"

using std::u16string;
using namespace color_ids;
namespace F = color_fields;

namespace {

// The page's own module holds the dialogs' templates; texts and pictures
// come from its resource module.
HMODULE TemplateModule(CJXColorTab* tab) {
  return tab && tab->pageParam() ? static_cast<HMODULE>(tab->pageParam()->hModule) : nullptr;
}

INT_PTR RunTintoraOptions(HWND page, PageContext* context, int) {
  auto* tab = context ? static_cast<CJXColorTab*>(context->tab) : nullptr;
  if (!tab || !context->treeView) return 0;
  return ShowTintoraOptionsSheet(page, TemplateModule(tab), tab->resourceModule(), context->treeView, nullptr) ==
                 CPSUI_OK
             ? 1
             : 0;
}

INT_PTR RunAdvancedColor(HWND page, PageContext* context, int) {
  auto* tab = context ? static_cast<CJXColorTab*>(context->tab) : nullptr;
  if (!tab || !context->treeView) return 0;
  CAdvColorSettingDlg dialog;
  return ShowAdvancedColorSettings(page, TemplateModule(tab), tab->resourceModule(), context->treeView, &dialog);
}

INT_PTR RunInkSettings(HWND page, PageContext* context, int templateId) {
  auto* tab = context ? static_cast<CJXColorTab*>(context->tab) : nullptr;
  if (!tab || !context->treeView) return 0;
  return RunInkSettingsDialog(tab->InkSettings(), TemplateModule(tab), page, context, templateId);
}

}  // namespace

ColorPageDialogHook g_tintoraOptionsDialog = RunTintoraOptions;
ColorPageDialogHook g_advancedColorDialog = RunAdvancedColor;
ColorPageDialogHook g_inkSettingsDialog = RunInkSettings;

namespace {

// Every control of the three templates the page keeps a handle of.
constexpr int kControlIds[] = {122, 124, 126, 136, 975, 976, 984, 985, 422, 505, 507, 509, 978, 977, 1049, 1057,
                               424, 741, 444, 885, 561, 884, 446, 451, 625, 737, 735, 738, 736, 739, 740, 742,
                               744, 442, 441, 889, 890, 409, 410, 111, 990, 1989, 1085, 927, 915, 917, 926, 916,
                               918, 743, 729, 677, 678, 914};

bool Checked(HWND control) { return control && SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED; }
void Check(HWND control, bool on) {
  if (control) SendMessageW(control, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}
void ShowEnable(HWND control, bool on) {
  if (!control) return;
  ShowWindow(control, on ? SW_SHOW : SW_HIDE);
  EnableWindow(control, on ? TRUE : FALSE);
}

u16string Option(IJXCoreUIHelper* core, const char16_t* feature, bool* found = nullptr) {
  char16_t* text = nullptr;
  const bool ok = core && GetCoreFeatureOption(core, feature, &text) == kCoreOk && text;
  u16string out = ok ? u16string(text) : u16string();
  delete[] text;
  if (found) *found = ok;
  return out;
}

OPTITEM* Item(IJXCoreUIHelper* core, const char16_t* feature) {
  OPTITEM* item = nullptr;
  return core && core->GetFeatureItem(feature, &item, -1, 0) == kCoreOk ? item : nullptr;
}

// The bound controls whose opening selection the change test compares.
struct Bound {
  int id;
  const char16_t* feature;
};

}  // namespace

// ---- the object ----

const char16_t* CJXColorTab::GrayFeature(PageContext* context) const {
  return PostScript(context) ? u"JCLJXPrintInGrayScale" : u"JXPrintInGrayScale";
}
const char16_t* CJXColorTab::InkFeature(PageContext* context) const {
  return PostScript(context) ? u"JCLJXInkPdlGrayScale" : u"JXInkPdlGrayScale";
}
const char16_t* CJXColorTab::InksFeature(PageContext* context) const {
  return context->treeView->GetProductClass() == 1 ? u"OutputProfile" : u"CMYKInks";
}

void CJXColorTab::GetControlHandles(HWND page) {
  KeepControlHandles(page, kControlIds);
}

void CJXColorTab::CollectFeatureControls(PageContext* context) {
  if (!featureControls_.empty()) return;
  FeatureManagerFactory* factory = context->treeView->GetFeatureManagerFactory();
  IJXCoreUIHelper* core = Core(context);
  FeatureManager* manager = factory && core ? factory->GetFeatureManager(core->GetPDLType()) : nullptr;
  if (!manager) return;
  for (const char16_t* name : {u"JXHuelight", u"JXPrintInGrayScale", PostScript(context) ? u"JCLJXInkPdlGrayScale"
                                                                                         : u"JXInkPdlGrayScale",
                               u"RGBColor", u"OutputProfile"})
    if (Feature* feature = manager->GetFeature(name)) featureControls_.push_back(feature);
}

RECT CJXColorTab::templateRect(int id) const {
  for (const Layout& l : layout_)
    if (l.id == id) return l.rect;
  return RECT{};
}

void CJXColorTab::CaptureControlLayout() {
  layout_.clear();
  for (const auto& [id, window] : controls_) {
    RECT r{};
    GetWindowRect(window, &r);
    POINT tl{r.left, r.top}, br{r.right, r.bottom};
    ScreenToClient(page_, &tl);
    ScreenToClient(page_, &br);
    layout_.push_back({id, RECT{tl.x, tl.y, br.x, br.y}});
  }
}

// ---- the change test ----

namespace {
constexpr Bound kCompared[] = {{1049, nullptr}, {561, u"RGBColor"},          {446, nullptr},
                               {917, nullptr},  {918, u"JXColorMgmtOptions"}, {625, u"JXInputColorSpace"},
                               {721, u"JXCMYK"}, {504, u"JXRGB"},             {735, u"JXIntent"},
                               {736, u"JXInstalledPrintCartridges"},          {744, u"JXEmulatedPrinters"},
                               {977, u"JXNeutralGrays"},                      {729, u"JXPrintPreview"}};
}

bool CJXColorTab::UpdateChangedState(HWND page, PageContext* context) {
  const OEMUIPSPARAM* param = pageParam();
  if (!param || !param->pOEMDM) {
    SetLastError(ERROR_INVALID_DATA);
    return false;
  }
  CJXTreeView* tree = context->treeView;
  IJXCoreUIHelper* core = Core(context);
  const JXBlock working = tree->workingSettings().View();
  const JXBlock opening = static_cast<JXPrivateDevMode*>(param->pOEMDM)->View();
  bool changed = TintoraSelectionsChanged(context);
  for (size_t field : {F::kInputProfiles, F::kBlackPoint, F::kPantone, F::kSepia, F::kGrayscale})
    if (!changed && opening.U32(field) != working.U32(field)) changed = true;
  if (!changed && openedGrayIndex_ >= 0) {
    int32_t index = -1;
    if (core && core->GetOptionIndex(GrayFeature(context), &index, -1, 0) == kCoreOk && index != openedGrayIndex_)
      changed = true;
  }
  for (const Bound& b : kCompared) {
    if (changed) break;
    if (b.id == 917 && Checked(control(kPrintInColor))) continue;
    const char16_t* feature = b.feature ? b.feature
                              : b.id == 1049 ? InkFeature(context)
                              : b.id == 446  ? InksFeature(context)
                                             : GrayFeature(context);
    if (b.id == 917) feature = u"JXPrintInGrayScale";
    int32_t openedSel = -1;
    bool known = false;
    for (const auto& [id, sel] : opened_)
      if (id == b.id) openedSel = sel, known = true;
    if (!known || !control(b.id)) continue;
    int32_t differs = 0;
    const int r = tree->SyncControlWithFeature(0, feature, control(b.id), &differs, nullptr, 4, b.id == 729 ? 1 : 0,
                                               openedSel, nullptr);
    if (r == 0 && differs) changed = true;
    if (b.id == 561 && r == 3 && working.Text(F::kColorThemeName, F::kColorThemeNameUnits) !=
                                     opening.Text(F::kColorThemeName, F::kColorThemeNameUnits))
      changed = true;
  }
  if (!changed && opening.U16(F::kOrientation) != working.U16(F::kOrientation)) changed = true;
  // Ink settings chosen in their dialog are a change of the page until it
  // applies them.
  if (!changed && inkSettings_ && inkSettings_->changed == 1) changed = true;
  for (size_t i = 0; !changed && i < F::kAdvancedCount; ++i)
    if (opening.I32(F::kAdvancedValues + 4 * i) != working.I32(F::kAdvancedValues + 4 * i)) changed = true;
  const int32_t huelight = working.I32(F::kHuelight);
  if (!changed && (huelight == 0 || huelight == 1) && openedHuelight_ != huelight) changed = true;
  const bool sheetChanged = changed || (context->ui && context->ui->changedElsewhere == 1);
  SendChangedState(page, sheetChanged);
  return changed;
}

// ---- initialisation ----

BOOL CJXColorTab::OnInitPage(HWND page, PageContext* context) {
  CJXTreeView* tree = context->treeView;
  IJXCoreUIHelper* core = Core(context);
  page_ = page;
  JXBlock working = tree->workingSettings().View();
  working.SetU32(F::kColorPageOpened, 1);
  GetControlHandles(page);
  simplified_ = GetDlgItem(page, kColorOptionsGroup) != nullptr;
  CollectFeatureControls(context);
  ShowEnable(control(kPrinterServices), IsToolboxRegistered(core ? core->GetPrinterHandle() : nullptr));
  // The "BCM" theme is never offered as it is: the user's entries replace it.
  if (OPTITEM* rgb = Item(core, u"RGBColor"); rgb && rgb->pOptType) {
    std::vector<u16string> keywords;
    char16_t** list = nullptr;
    int32_t count = 0;
    if (core->EnumOptions(u"RGBColor", &list, &count, -1, 0) == kCoreOk && list) {
      for (int32_t i = 0; i < count; ++i)
        if (list[i] && u16string(list[i]) == u"BCM") colorMatchOffered = 1;
      // "BCMManaged" stands for the chosen entry; alone it names none.
      for (int32_t i = 0; colorMatchOffered && i < count && i < rgb->pOptType->Count; ++i)
        if (list[i] && (u16string(list[i]) == u"BCM" || u16string(list[i]) == u"BCMManaged"))
          rgb->pOptType->pOptParam[i].Flags |= OPTPF_HIDE | OPTPF_DISABLED;
      FreePointerArray(reinterpret_cast<void**>(list), count);
    }
  }
  CaptureControlLayout();
  if (!tree->titleVersionAppended()) {
    tree->AppendVersionToSheetTitle(GetParent(page));
    tree->SetTitleVersionAppended(1);
  }
  FillFeatureControls(context);
  RefreshColorSpaceControls(context);
  ApplyInputColorSpaceRules(context);
  UpdateIcmMethod(context);
  UpdateIcmIntent(context);
  ApplyLayoutMoves(context);
  RefreshControls(context);
  RefreshSepiaAvailability(context);
  RefreshPreviewCheck(context);
  if (Checked(control(kGrayscale))) {
    Check(control(kPrintInColor), false);
    Check(control(kSepia), false);
    working.SetU32(F::kSepia, 0);
    SelectCoreFeatureOptionIndex(core, u"JXPrintInSepia", 0, 1);
  }
  ApplyColorLocks(context);
  CJXUtility::SubclassPrintedOnText(page);
  CJXUtility::SubclassDocumentSizeText(page);
  tree->EnsurePrivateDevmode();
  SetControlTexts(context);
  // The opening selections the change test compares with.
  opened_.clear();
  for (const Bound& b : kCompared) {
    const char16_t* feature = b.feature ? b.feature
                              : b.id == 1049 ? InkFeature(context)
                              : b.id == 446  ? InksFeature(context)
                                             : u"JXPrintInGrayScale";
    if (OPTITEM* item = Item(core, feature)) opened_.emplace_back(b.id, int32_t(item->Sel));
  }
  if (OPTITEM* cart = Item(core, u"JXInstalledPrintCartridges")) openedCartridge_ = cart->Sel;
  openedTintora_.clear();
  for (TintoraOptionNode* n = tree->tintoraHead(); n; n = n->next)
    if (n->level == 2) openedTintora_.push_back(n->chosenIndex);
  {
    int32_t index = -1;
    openedGrayIndex_ = core && core->GetOptionIndex(GrayFeature(context), &index, -1, 0) == kCoreOk ? index : -1;
  }
  const JXBlock opening = static_cast<JXPrivateDevMode*>(pageParam()->pOEMDM)->View();
  openedHuelight_ = opening.I32(F::kHuelight);
  SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<LONG_PTR>(context));
  ApplyBorderlessPhotoGrayscale(context);
  NotifyFeatures(context, WM_INITDIALOG, 0, 0, 0, page, nullptr);
  // An undecided opening state is compared as the box first showed it: the
  // page changes only when the person turns the box from that.
  if (openedHuelight_ != 0 && openedHuelight_ != 1 && openedHuelight_ != -1 && control(kHuelight))
    openedHuelight_ = Checked(control(kHuelight)) ? 1 : 0;
  if (working.U16(F::kDuplex) != 1) tree->SetPageOrder(0);
  if (Checked(control(kHuelight))) {
    Check(control(kManual), false);
    Check(control(kAuto), true);
    SelectAutomaticTintoraOptions(context);
  }
  return TRUE;
}

void CJXColorTab::FillFeatureControls(PageContext* context) {
  CJXTreeView* tree = context->treeView;
  auto fill = [&](const char16_t* feature, int id) {
    return control(id) && tree->SyncControlWithFeature(0, feature, control(id), nullptr, nullptr, 1, 0, 0, nullptr) == 0;
  };
  const bool rgb = fill(u"RGBColor", kRgb);
  ShowEnable(control(kRgb), rgb);
  ShowEnable(control(kRgbLabel), rgb);
  if (rgb && colorMatchOffered) {
    IJXCoreUIHelper* core = Core(context);
    ReadColorMatchEntries(core ? core->GetPrinterHandle() : nullptr, core ? core->GetPrinterName() : nullptr,
                          &entries_, &entryNames_);
    for (const u16string& name : entryNames_)
      SendMessageW(control(kRgb), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  }
  if (!fill(InkFeature(context), kInkGrayscale)) ShowEnable(control(kInkGrayscale), false);
  const bool inks = fill(InksFeature(context), kCmyk);
  ShowEnable(control(kCmyk), inks);
  ShowEnable(control(kCmykLabel), inks);
  if (!inks && !rgb) ShowEnable(control(kInksGroup), false);
  const bool grays = fill(u"JXNeutralGrays", kNeutralGrays);
  ShowEnable(control(kNeutralGrays), grays);
  ShowEnable(control(kNeutralGraysLabel), grays);
  const bool space = fill(u"JXInputColorSpace", kInputColorSpace);
  for (int id : {kInputColorSpace, kColorSpaceGroup, kColorManagementLabel}) ShowEnable(control(id), space);
  ShowEnable(control(kInputSpaceLabel), false);
  fill(u"JXIntent", kIntent);
  OPTITEM* advanced = Item(Core(context), u"JXAdvancedColorSetting");
  ShowEnable(control(kAdvancedColor), advanced && advanced->Sel == 0);
  const bool gray = fill(u"JXPrintInGrayScale", kGrayscaleCombo);
  ShowEnable(control(kGrayscaleCombo), gray);
  // The cartridge list: the option names, afresh.
  if (HWND cart = control(kCartridge)) {
    SendMessageW(cart, CB_RESETCONTENT, 0, 0);
    fill(u"JXInstalledPrintCartridges", kCartridge);
  }
}

void CJXColorTab::RefreshControls(PageContext* context) {
  CJXTreeView* tree = context->treeView;
  IJXCoreUIHelper* core = Core(context);
  HANDLE printer = core ? core->GetPrinterHandle() : nullptr;
  JXBlock working = tree->workingSettings().View();
  const bool quessa = IsQuessaPrinter(printer);
  bool colorOptions = false;
  if (quessa) {
    FeatureInfo** list = nullptr;
    int32_t count = 0;
    colorOptions = tree->GetModelSetting(u"Color Options", &list, &count);
    if (colorOptions) FreeFeatureInfoArray(list, count);
  }
  if (!quessa || colorOptions) {
    const bool tintora = tree->HasTintoraFeature() != 0;
    for (int id : {kAuto, kManual, kTintoraOptions}) {
      ShowWindow(control(id), tintora ? SW_SHOW : SW_HIDE);
      EnableWindow(control(id), tintora && !tintoraLocked ? TRUE : FALSE);
    }
    if (tintora) {
      const bool automatic = working.U32(F::kTintoraAutomatic) != 0;
      Check(control(kAuto), automatic);
      Check(control(kManual), !automatic);
      if (automatic) SelectAutomaticTintoraOptions(context);
    }
  }
  bool space = false;
  Option(core, u"JXInputColorSpace", &space);
  ShowWindow(control(kInputColorSpace), space ? SW_SHOW : SW_HIDE);
  ShowWindow(control(kColorSpaceGroup), space ? SW_SHOW : SW_HIDE);
  RefreshColorModeControls(context);
  RefreshInkGrayscaleCombo(context);
  Check(control(kShowPreview), platform::EqualsNoCase(Option(core, u"JXPrintPreview"), u"TRUE"));
  const bool gray = working.U32(F::kGrayscale) == 1;
  tree->colorTabGrayscale = gray ? 1 : 0;
  Check(control(kGrayscale), gray);
  Check(control(kColor), !gray);
  Check(control(kMono), gray);
  if (HWND adv = control(kAdvancedColor)) EnableWindow(adv, !gray && IsWindowVisible(adv) ? TRUE : FALSE);
  if (!simplified_) RefreshGrayscaleRadios(context);
  RefreshInkSettingsButton(context);
  bool sepiaFeature = false;
  Option(core, u"JXPrintInSepia", &sepiaFeature);
  if (!sepiaFeature) {
    ShowEnable(control(kSepia), false);
  } else if (HWND sepia = control(kSepia)) {
    ShowWindow(sepia, SW_SHOW);
    EnableWindow(sepia, gray && colorLocked ? FALSE : TRUE);
  }
  Check(control(kSepia), working.U32(F::kSepia) == 1);
  if (!gray && working.U32(F::kSepia) != 1) Check(control(kPrintInColor), true);
  auto show = [&](const char16_t* feature, int id) {
    return control(id) ? tree->SyncControlWithFeature(0, feature, control(id), nullptr, nullptr, 2, 0, 0, nullptr) : 2;
  };
  show(InkFeature(context), kInkGrayscale);
  if (show(u"RGBColor", kRgb) == 6 && colorMatchOffered) {
    const u16string name = working.Text(F::kColorThemeName, F::kColorThemeNameUnits);
    const LRESULT at = name.empty() ? CB_ERR
                                    : SendMessageW(control(kRgb), CB_FINDSTRINGEXACT, WPARAM(-1),
                                                   reinterpret_cast<LPARAM>(name.c_str()));
    if (at != CB_ERR) SendMessageW(control(kRgb), CB_SETCURSEL, WPARAM(at), 0);
  }
  show(InksFeature(context), kCmyk);
  for (auto [feature, id] : {std::pair{u"JXInputColorSpace", kInputColorSpace}, {u"JXIntent", kIntent},
                             {u"JXInstalledPrintCartridges", kCartridge}, {u"JXCMYK", 721}, {u"JXRGB", 504},
                             {u"JXPrintInGrayScale", kGrayscaleCombo}})
    show(feature, id);
  ShowEnable(control(kPrintedOn), false);
  if (control(kNeutralGrays)) {
    const bool grays = show(u"JXNeutralGrays", kNeutralGrays) == 0;
    ShowWindow(control(kNeutralGrays), grays ? SW_SHOW : SW_HIDE);
    ShowWindow(control(kNeutralGraysLabel), grays ? SW_SHOW : SW_HIDE);
    if (grays) ApplyColorLocks(context);
  }
  RecordColorInkChoice(context);
}

// ---- activation ----

void CJXColorTab::OnActivatePage(HWND page, PageContext* context) {
  CJXTreeView* tree = context->treeView;
  IJXCoreUIHelper* core = Core(context);
  JXBlock working = tree->workingSettings().View();
  ShowEnable(control(kPrinterServices), IsToolboxRegistered(core ? core->GetPrinterHandle() : nullptr));
  RefreshColorSpaceControls(context);
  ApplyInputColorSpaceRules(context);
  UpdateIcmMethod(context);
  UpdateIcmIntent(context);
  tree->ResetStapleForUncollatedCopies();
  if (HWND combo = control(kGrayscaleCombo)) {
    const bool filled =
        tree->SyncControlWithFeature(0, u"JXPrintInGrayScale", combo, nullptr, nullptr, 1, 0, 0, nullptr) == 0;
    ShowEnable(combo, filled);
  }
  RefreshControls(context);
  RefreshSepiaAvailability(context);
  RefreshPreviewCheck(context);
  if (Checked(control(kGrayscale))) {
    Check(control(kPrintInColor), false);
    Check(control(kSepia), false);
    working.SetU32(F::kSepia, 0);
    if (control(kGrayscaleCombo))
      tree->SyncControlWithFeature(0, u"JXPrintInGrayScale", control(kGrayscaleCombo), nullptr, nullptr, 3, 0, 0,
                                   nullptr);
    SelectCoreFeatureOptionIndex(core, u"JXPrintInSepia", 0, 1);
    EnableWindow(control(kGrayscaleCombo), TRUE);
  } else {
    EnableWindow(control(kGrayscaleCombo), FALSE);
  }
  if (context->ui && context->ui->paperTab()) context->ui->paperTab()->UpdatePageExceptionsCheck(context);
  Redraw({kPreviewPortrait, kPreviewLandscape});
  ApplyBorderlessPhotoGrayscale(context);
  if (Checked(control(kSepia)) && control(kAdvancedColor)) {
    EnableWindow(control(kAdvancedColor), FALSE);
    ShowWindow(control(kAdvancedColor), SW_SHOW);
  }
  if (IsQuessaPrinter(core ? core->GetPrinterHandle() : nullptr)) {
    if (Option(core, u"PrintQualityGroup") == u"PQGroup_1") EnableWindow(control(kAdvancedColor), FALSE);
  } else if (OPTITEM* group = Item(core, u"PrintQualityGroup"); group && group->Sel == 0) {
    EnableWindow(control(kAdvancedColor), FALSE);
  }
  // An unchecked box turns a chosen Huelight off; a state still undecided
  // (the box shows the device's own answer) or not supported stays as it is,
  // so that opening the page changes nothing.
  if (!Checked(control(kHuelight)) && working.I32(F::kHuelight) == 1) working.SetI32(F::kHuelight, 0);
  RefreshInkGrayscaleCombo(context);
  RefreshInkSettingsButton(context);
  NotifyFeatures(context, WM_NOTIFY, UINT(PSN_SETACTIVE), 0, 0, page, nullptr);
  if (tree->IsColorThemeLockedByDMC()) {
    EnableWindow(control(kRgb), FALSE);
    EnableWindow(control(kHuelight), FALSE);
  }
  if (tintoraLocked && working.U32(F::kTintoraAutomatic) == 0) EnableWindow(control(kHuelight), FALSE);
}

// ---- leaving ----

void CJXColorTab::OnLeavePage(HWND, PageContext* context) { ReadControls(context); }

void CJXColorTab::ReadControls(PageContext* context) {
  CJXTreeView* tree = context->treeView;
  IJXCoreUIHelper* core = Core(context);
  JXBlock working = tree->workingSettings().View();
  DEVMODEW* pub = pageParam() ? pageParam()->pPublicDM : nullptr;
  const bool gray = working.U32(F::kGrayscale) == 1;
  if (gray) {
    SelectCoreItemByDMPubID(core, 6, -1, 0);
    if (pub) pub->dmColor = DMCOLOR_MONOCHROME;
    SelectCoreFeatureOptionIndex(core, u"ColorMode", 0, 1);
    SelectCoreFeatureOptionIndex(core, u"JXColorAsGray", 1, 1);
  } else {
    if (pub) pub->dmColor = DMCOLOR_COLOR;
    SelectCoreItemByDMPubID(core, 6, -1, 1);
    SelectCoreFeatureOptionIndex(core, u"ColorMode", 1, 1);
    SelectCoreFeatureOptionIndex(core, u"JXColorAsGray", 0, 1);
  }
  auto store = [&](const char16_t* feature, int id) {
    return control(id) ? tree->SyncControlWithFeature(0, feature, control(id), nullptr, nullptr, 3, 0, 0, nullptr) : 2;
  };
  store(u"JXNeutralGrays", kNeutralGrays);
  bool inkFound = false;
  const u16string ink = Option(core, InkFeature(context), &inkFound);
  if (!((!inkFound || platform::EqualsNoCase(ink, u"NoCmd")) && IsQuessaPrinter(core->GetPrinterHandle())))
    store(InkFeature(context), kInkGrayscale);
  OnColorThemeChanged(nullptr, context);
  store(u"CMYKInks", kCmyk);
  if (tree->GetProductClass() == 1) store(u"OutputProfile", kCmyk);
  bool space = false;
  const u16string spaceOption = Option(core, u"JXInputColorSpace", &space);
  if (space) {
    if (spaceOption != u"PRINTEREMULATION") SelectCoreFeatureOption(core, u"JXEmulatedPrinters", u"EmulatedPrinters_dummy_option", 1);
    else store(u"JXEmulatedPrinters", kEmulate);
  }
  working.SetU32(F::kTintoraAutomatic, IsTintoraAutomatic(context) ? 1 : 0);
  SelectCoreFeatureOptionIndex(core, u"JXPantone", working.U32(F::kPantone) ? 1 : 0, 1);
  bool intent = false;
  const u16string intentOption = Option(core, u"JXIntent", &intent);
  if (intent && intentOption != u"RELCOLORIMETRIC") working.SetU32(F::kBlackPoint, 0);
  SelectCoreFeatureOptionIndex(core, u"JXBlackPoint", working.U32(F::kBlackPoint) ? 1 : 0, 1);
  SelectCoreFeatureOptionIndex(core, u"JXZQDColorMgmt", int32_t(working.U32(F::kInputProfiles)), 1);
  WriteTintoraSelections(context);
  RecordColorInkChoice(context);
  working.SetI32(F::kLastPage, 798);
}

// ---- apply ----

// A constrained option left selected means the settings are no longer the
// active quick set's: the quick set lets go before the conflicts resolve.
void CJXColorTab::BeforeNotify(HWND, PageContext* context, const NMHDR* header) {
  if (header->code == UINT(PSN_APPLY) && context->ui) context->ui->preSets().DetachIfOptionsChanged();
}

CJXInkSettingsDlg& CJXColorTab::InkSettings() {
  if (!inkSettings_) inkSettings_ = std::make_unique<CJXInkSettingsDlg>();
  return *inkSettings_;
}

void CJXColorTab::OnApplyPage(HWND, PageContext* context) {
  if (inkSettings_) inkSettings_->changed = 0;
  IJXCoreUIHelper* core = Core(context);
  OPTITEM* cart = Item(core, u"JXInstalledPrintCartridges");
  HANDLE printer = core ? core->GetPrinterHandle() : nullptr;
  if (!cart || !printer || cart->Sel == openedCartridge_) return;
  DWORD value = 0, type = 0, needed = 0;
  if (GetPrinterDataW(printer, const_cast<LPWSTR>(u"PrintCartrigesModified"), &type, reinterpret_cast<LPBYTE>(&value),
                      sizeof value, &needed) == ERROR_SUCCESS &&
      value == 1)
    return;
  value = 1;
  SetPrinterDataW(printer, const_cast<LPWSTR>(u"PrintCartrigesModified"), REG_DWORD, reinterpret_cast<LPBYTE>(&value),
                  sizeof value);
}

// ---- the dialog procedure ----

INT_PTR CALLBACK CJXColorTab::DialogProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPage(page, message, wParam, lParam);
}

void CJXColorTab::AfterCommandNotified(HWND page, PageContext* context, WORD code, WORD id) {
  if (code == BN_CLICKED && id == kHuelight) {
    if (!featureControls_.empty() && g_inkSettingsDialog) {
      const int32_t state = context->treeView->workingSettings().View().I32(F::kHuelight);
      if (state == 0 || state == 1) EnableWindow(control(kInkSettings), Checked(control(kHuelight)) ? FALSE : TRUE);
    }
    UpdateChangedState(page, context);
  }
}

bool CJXColorTab::OnPageMessage(HWND page, PageContext* context, UINT message, WPARAM, LPARAM lParam,
                                INT_PTR* result) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint{};
      HDC dc = BeginPaint(page, &paint);
      if (dc) DrawTabBanner(page, dc, static_cast<HMODULE>(pageParam()->hModule));
      EndPaint(page, &paint);
      if (PreviewRefillDue(previewRecord_) && context->preview) LoadPreviewState(context);
      if (context->preview) {
        context->preview->LoadSettings(previewRecord_);
        context->preview->Paint();
      }
      *result = TRUE;
      return true;
    }
    case WM_DRAWITEM: {
      const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      *result = FALSE;
      if (!draw) return true;
      if (draw->CtlID == UINT(kPreviewPortrait) || draw->CtlID == UINT(kPreviewLandscape)) {
        Redraw({kPrintedOn});
        if (context->preview) LoadPreviewState(context);
      } else if (draw->CtlID == UINT(kInputColorSpace)) {
        *result = context->treeView->DrawFeatureComboItem(u"JXInputColorSpace", 0, draw, draw->hwndItem);
      }
      return true;
    }
    default:
      return false;
  }
}
