// The Finishing page object: initialisation, activation, leaving, apply, the
// orientation, rotation, mirror, preview and separator controls, the change
// test and the context help, over the document-tab page pattern.
#include "ui/tabs/finishing_tab.h"

#include <cstring>
#include <string>

#include "foundation/driver_files.h"
#include "foundation/html_help.h"
#include "foundation/page_banners.h"
#include "settings/devmode/private_devmode.h"
#include "settings/preconfig/dmc_store.h"
#include "ui/core/jx_print_ui.h"
#include "ui/features/jx_tree_view.h"
#include "ui/features/jx_xml_parser.h"
#include "ui/shortcuts/pre_sets.h"
#include "finishing_util.h"
#include "win32/compstui.h"
#include "win32/prsht.h"

using std::u16string;
using namespace finishing_ids;
using namespace finishing_util;
namespace F = finishing_fields;

namespace {

constexpr int kControlIds[] = {kDocOptions,     kStraightPaperPath, kDuplex,         kUseAutoDuplexUnit,
                               kPreserveLayout, kFlipPagesUp,       kBookletLabel,   kBooklet,
                               kFastBooklet,    kPagesPerSheetLabel, kPagesPerSheet, kSelectTiles,
                               kPageBorder,     kPageOrderLabel,    kPageOrder,      kSeparator,
                               kPreviewPortrait, kPreviewLandscape, kPreviewGroup,   kShowPreview,
                               kOrientationGroup, kPortrait,        kLandscape,      kRotated,
                               kRotate90,       kMirror,            kLogo,           kHelp,
                               kAbout,          kPreviewDimensions, kAlertText,      kRefreshAlerts,
                               kConstraintManualDuplex, kConstraintBooklet, kConstraintNup};

// The texts the page sets itself: control, string id, built-in text.
struct PageText {
  int id;
  int stringId;
  const char16_t* fallback;
};
constexpr PageText kTexts[] = {{kDocOptions, 814, u"Document Options"},
                           {kDuplex, 4262, u"Print &on both sides"},
                           {kPreserveLayout, 3430, u"Preserve Lay&out"},
                           {kFlipPagesUp, 3001, u"&Flip Pages Up"},
                           {kBookletLabel, 818, u"Booklet Printing:"},
                           {kFastBooklet, 7680, u"Fast Boo&klet"},
                           {kPagesPerSheetLabel, 815, u"&Pages per Sheet"},
                           {kSelectTiles, 3324, u"Select Tiles"},
                           {kPageBorder, 816, u"Print Page &Borders"},
                           {kPageOrderLabel, 817, u"Page Order"},
                           {kSeparator, 6305, u"Job Separator..."},
                           {kPreviewPortrait, 3072, u"Portrait"},
                           {kPreviewLandscape, 3073, u"Landscape"},
                           {kPreviewGroup, 4337, u"Print Preview"},
                           {kShowPreview, 4338, u"Show Print Preview"},
                           {kOrientationGroup, 3021, u"Orientation"},
                           {kPortrait, 4150, u"Portra&it"},
                           {kLandscape, 4151, u"La&ndscape"},
                           {kRotated, 819, u"&Rotate by 180 degrees"},
                           {kRotate90, 4521, u"Rotate by 90 &degrees"},
                           {kMirror, 4618, u"&Mirror Image"},
                           {kHelp, 797, u"&Help"},
                           {kAbout, 6603, u"A&bout..."}};

// The dialogs' module: the sheet's.
HMODULE SheetModule(CJXFinishingTab* tab) {
  return tab && tab->pageParam() ? static_cast<HMODULE>(tab->pageParam()->hModule) : nullptr;
}

}  // namespace

int32_t PosterGridSideFromOption(int32_t option) { return option >= 0 && option <= 3 ? option + 2 : 2; }

FinishingDialogHook g_separatorPageDialog = nullptr;
FinishingDialogHook g_tileSelectionDialog = nullptr;

CJXFinishingTab::CJXFinishingTab() = default;
CJXFinishingTab::~CJXFinishingTab() {
  for (CVorlaConstraintButton& b : constraintButtons) b.Detach();
}

bool CJXFinishingTab::HasFeature(PageContext* context, const char16_t* feature) const {
  return Item(Core(context), feature) != nullptr;
}
int32_t CJXFinishingTab::OpeningSpoolPath() const {
  const OEMUIPSPARAM* param = pageParam();
  return param && param->pOEMDM ? static_cast<JXPrivateDevMode*>(param->pOEMDM)->View().I32(F::kSpoolPath) : 0;
}
int32_t CJXFinishingTab::OpeningPdl() const {
  const OEMUIPSPARAM* param = pageParam();
  return param && param->pOEMDM ? static_cast<JXPrivateDevMode*>(param->pOEMDM)->View().I32(F::kPdlType) : 0;
}
bool CJXFinishingTab::DuplexUnit(PageContext* context) {
  int32_t error = 0;
  return context->treeView->IsDuplexUnitAvailable(0, &error) != 0;
}
bool CJXFinishingTab::ManualSupported(PageContext* context) {
  CJXTreeView* tree = context->treeView;
  XMLParserBase* parser = context->ui ? context->ui->GetXmlParser() : nullptr;
  // The engine's own model name stands when none is given.
  return tree->IsManualDuplexSupported(nullptr, parser) != 0;
}
bool CJXFinishingTab::ProductDedevPcl6(PageContext* context) {
  return context->treeView->GetProductClass() == 1 && OpeningPdl() == 2;
}

void CJXFinishingTab::RepaintPreview(bool erase) {
  RECT r{};
  if (page_ && GetControlsInvalidRect(page_, kPreviewPortrait, kPreviewLandscape, &r))
    InvalidateRect(page_, &r, erase ? TRUE : FALSE);
}

void CJXFinishingTab::EnablePosterControls(bool enable) { Enable(control(kSelectTiles), enable); }

// ---- initialisation ----

BOOL CJXFinishingTab::OnInitPage(HWND page, PageContext* context) {
  CJXTreeView* tree = context->treeView;
  IJXCoreUIHelper* core = Core(context);
  page_ = page;
  KeepControlHandles(page, kControlIds);
  for (const PageText& t : kTexts)
    if (HWND w = control(t.id)) SetResourceText(t.stringId, w, t.fallback);
  if (OPTITEM* straight = Item(core, u"JXStraightPaperPath"); straight && straight->pName)
    SetWindowTextW(control(kStraightPaperPath), straight->pName);
  else
    SetResourceText(0, control(kStraightPaperPath), u"Straight Paper Path");
  // The auto-duplex box keeps its template text without the feature.
  if (HasFeature(context, u"JXUseAutoDuplexUnit"))
    SetResourceText(4992, control(kUseAutoDuplexUnit), u"Use auto-duplex unit");
  RecordControlRects();
  if (!tree->titleVersionAppended()) {
    tree->AppendVersionToSheetTitle(GetParent(page));
    tree->SetTitleVersionAppended(1);
  }
  FillLayoutCombos(context);
  FillBookletCombo(context);
  ApplyPreviewRules(context);
  UpdateControls(context);
  if (HANDLE printer = core ? core->GetPrinterHandle() : nullptr) {
    u16string exists;
    if (ReadDMCExistValue(printer, exists)) ApplyAdministratorLocks(context);
  }
  EnablePosterControls(ReadPosterSelection(context));
  if (!HasFeature(context, u"JXTilingSelection") && tree->IsPosterPrintingAvailable()) {
    JXBlock working = tree->workingSettings().View();
    for (int i = 0; i < 25; ++i) working.SetU32(F::kTiles + 4 * size_t(i), 1);
  }
  tree->EnsurePrivateDevmode();
  RefreshOrientationRadios(context);
  if (OptionIs(core, u"MediaType", u"JX_CD_TATTOO_PAPER")) Enable(control(kPagesPerSheet), false);
  const bool rtl = tree->rightToLeft() != 0;
  const int buttons[3] = {kConstraintManualDuplex, kConstraintBooklet, kConstraintNup};
  for (int i = 0; i < 3; ++i) {
    constraintButtons[i].Attach(control(buttons[i]), nullptr);
    constraintButtons[i].LoadBitmaps(resourceModule(), rtl ? 372 : 369, rtl ? 371 : 370);
  }
  if (tree->workingSettings().View().U16(F::kDuplex) != 1) tree->SetPageOrder(0);
  // The opening selections the change test compares with.
  opened_.clear();
  for (const char16_t* feature : {u"JXUseAutoDuplexUnit", u"JXPosterPrintingOption", u"JXPrintPreview",
                                  u"JXMirrorPrint", u"JXAutoDuplexScaling"})
    if (OPTITEM* item = Item(core, feature)) opened_.emplace_back(feature, int32_t(item->Sel));
  openedPosterPrinting_ = posterPrinting;
  openedPreserveLayout_ = preserveLayoutState;
  return TRUE;
}

void CJXFinishingTab::RefreshOrientationRadios(PageContext* context) {
  if (OPTITEM* orientation = OrientationItem(Core(context))) {
    const bool landscape = orientation->Sel == 1;
    Check(control(kLandscape), landscape);
    Check(control(kPortrait), !landscape);
  }
}

// ---- the controls from the engine ----

void CJXFinishingTab::UpdateControls(PageContext* context) {
  if (!context || !context->treeView || !page_) return;
  CJXTreeView* tree = context->treeView;
  IJXCoreUIHelper* core = Core(context);
  JXBlock working = tree->workingSettings().View();
  RefreshLayoutControls(context);
  if (HasFeature(context, u"JXOrientRotate180")) Check(control(kRotated), working.U32(F::kRotate180) != 0);
  if (HasFeature(context, u"JXTransverse")) Check(control(kRotate90), working.U32(F::kRotate90) != 0);
  if (PostScript(context) || HasFeature(context, u"JXMirrorPrint"))
    Check(control(kMirror), working.U32(F::kMirror) != 0);
  bookletSelection = int32_t(working.U32(F::kBooklet));
  // The auto-duplex box follows the feature before the two-sided rules.
  bool autoFound = false;
  const u16string autoUnit = Option(core, u"JXUseAutoDuplexUnit", &autoFound);
  if (autoFound) {
    Enable(control(kUseAutoDuplexUnit), false);
    if (platform::EqualsNoCase(autoUnit, u"TRUE") && working.U32(F::kManualDuplexForced) == 0) {
      Check(control(kUseAutoDuplexUnit), true);
    } else {
      Check(control(kUseAutoDuplexUnit), false);
      if (working.U16(F::kDuplex) != 1) working.SetU32(F::kManualDuplexForced, 1);
    }
  }
  RefreshTwoSidedControls(context);
  RefreshPreserveLayout(context);
  EnablePageOrderControls(context);
  LayoutOptionGroup(context);
  UpdateDuplexLabel(context);
  LayoutOrientationGroup(context);
  if (tree->IsPosterPrintingAvailable())
    SetResourceText(3091, control(kPagesPerSheetLabel), u"&Pages per Sheet and Posters");
  else
    SetResourceText(815, control(kPagesPerSheetLabel), u"&Pages per Sheet");
  Check(control(kShowPreview), OptionIs(core, u"JXPrintPreview", u"TRUE"));
  if (HasFeature(context, u"JXMirrorPrint")) Check(control(kMirror), OptionIs(core, u"JXMirrorPrint", u"TRUE"));
  RefreshOrientationRadios(context);
  if (autoFound) CheckAutoDuplexUnit(context);
  const bool separator = OptionIs(core, u"JXJobSeparatorPage", u"INSTALLED") && OpeningSpoolPath() == 3;
  if (separator) Show(control(kSeparator), true);
  else Hide(control(kSeparator));
}

// ---- activation ----

void CJXFinishingTab::OnActivatePage(HWND, PageContext* context) {
  CJXTreeView* tree = context->treeView;
  IJXCoreUIHelper* core = Core(context);
  UpdateControls(context);
  TestTwoSidedConstraints(context);
  tree->ResetStapleForUncollatedCopies();
  RefreshOrientationRadios(context);
  if (context->ui && context->ui->paperTab()) context->ui->paperTab()->UpdatePageExceptionsCheck(context);
  RepaintPreview(true);
  ApplyPreviewRules(context);
  EnablePosterControls(ReadPosterSelection(context));
  if (core && core->GetPDLType() == 5) {
    const OEMUIPSPARAM* param = pageParam();
    const uint32_t flags = static_cast<JXPrivateDevMode*>(param->pOEMDM)->View().U32(F::kFlagsWord);
    if (OptionIs(core, u"InputBin", u"Sheet") || (flags & 0x100) != 0) {
      Check(control(kRotate90), false);
      Enable(control(kRotate90), false);
    } else {
      Enable(control(kRotate90), true);
    }
  }
  FillBookletCombo(context);
  RefreshBookletControls(context);
  if (OptionIs(core, u"MediaType", u"JX_CD_TATTOO_PAPER")) Enable(control(kPagesPerSheet), false);
}

// ---- leaving ----

void CJXFinishingTab::OnLeavePage(HWND page, PageContext* context) { SaveControls(page, context); }

void CJXFinishingTab::SaveControls(HWND, PageContext* context) {
  CJXTreeView* tree = context->treeView;
  IJXCoreUIHelper* core = Core(context);
  JXBlock working = tree->workingSettings().View();
  SaveLayoutControls(context);
  tree->ResetConstrainedTargetSize();
  SaveTwoSidedControls(context);
  if (HasFeature(context, u"JXOrientRotate180")) working.SetU32(F::kRotate180, Checked(control(kRotated)) ? 1 : 0);
  if (HasFeature(context, u"JXTransverse")) {
    const bool on = Checked(control(kRotate90));
    working.SetU32(F::kRotate90, on ? 1 : 0);
    SelectIndex(core, u"JXTransverse", on ? 1 : 0);
  }
  const bool mirrorFeature = HasFeature(context, u"JXMirrorPrint");
  if (PostScript(context) || mirrorFeature) {
    const bool on = Checked(control(kMirror));
    working.SetU32(F::kMirror, on ? 1 : 0);
    if (mirrorFeature) {
      SelectIndex(core, u"JXMirrorPrint", on ? 0 : 1);
    } else if (OEMCUIPPARAM* sheet = core ? core->GetPropertySheetParam() : nullptr; sheet && sheet->pDrvOptItems) {
      // The standard driver item at the mirror position among the items
      // without a DMPUB id.
      const int32_t wanted = tree->GetMirrorItemPosition(MirrorPortRecord{});
      int32_t position = 0;
      for (DWORD i = 0; i < sheet->cDrvOptItems; ++i) {
        if (sheet->pDrvOptItems[i].DMPubID != 0) continue;
        if (position++ != wanted) continue;
        SelectItemOption(core, &sheet->pDrvOptItems[i], on ? 0 : 1);
        break;
      }
    }
  }
  // The orientation item decides, whatever the radios show.
  if (OPTITEM* orientation = OrientationItem(core)) {
    const bool landscape = orientation->Sel == 1;
    working.SetU16(F::kOrientation, landscape ? 2 : 1);
    Check(control(kLandscape), landscape);
    Check(control(kPortrait), !landscape);
  }
  working.SetI32(F::kLastTab, 813);
}

// ---- apply ----

void CJXFinishingTab::OnApplyPage(HWND, PageContext* context) {
  context->treeView->UpdatePagesPerSheetForJobIntent(context->queueInfo);
}

// ---- orientation and the stapling rules that follow it ----

void CJXFinishingTab::RunStaplingRules(PageContext* context) {
  IJXCoreUIHelper* core = Core(context);
  Option(core, PostScript(context) ? u"StapleLocation" : u"Stapling");
  CJXXmlParser* parser = context->ui ? context->ui->GetXmlParser() : nullptr;
  if (parser && parser->loaded) {
    context->treeView->UpdatePhysicalOrientation();
    parser->RunMacro(u"macro_StaplingConstraints", core);
  }
}

void CJXFinishingTab::TurnOrientation(HWND page, PageContext* context, bool landscape, bool fromPreview) {
  CJXTreeView* tree = context->treeView;
  IJXCoreUIHelper* core = Core(context);
  JXBlock working = tree->workingSettings().View();
  SelectCoreItemByDMPubID(core, 103, -1, landscape ? 1 : 0);
  SelectCoreItemByDMPubID(core, 1, -1, landscape ? 1 : 0);
  // The generic core keeps item 103 among the plug-in's own items, where the
  // core's selection does not reach; the page commits what that item holds.
  if (OPTITEM* item = OrientationItem(core); item && item->Sel != (landscape ? 1 : 0)) {
    item->Sel = landscape ? 1 : 0;
    item->Flags |= OPTIF_CHANGED;
  }
  working.SetU16(F::kOrientation, landscape ? 2 : 1);
  if (context->ui) {
    const char16_t* feature = PostScript(context) ? u"JXOrientation" : u"Orientation";
    bool found = false;
    const u16string option = Option(core, feature, &found);
    if (found) context->ui->SetPersistentFeatureOption(feature, option.c_str(), -1);
    if (PostScript(context)) {
      if (option == u"JXOrientationLandscape") SelectIndex(core, u"JXOrientation", 0);
      else if (option == u"JXOrientationPortrait") SelectIndex(core, u"JXOrientation", 1);
    }
  }
  Check(control(kLandscape), landscape);
  Check(control(kPortrait), !landscape);
  tree->RefreshFinishingAvailability();
  RunStaplingRules(context);
  FillBookletCombo(context);
  RefreshBookletControls(context);
  UpdateChangedState(page, context);
  RepaintPreview(true);
  if (fromPreview) {
    const int32_t code = PagesPerSheetFromCombo();
    const bool twoOrFour = code == 2 || code == 3;
    SetFocus(control((!landscape && !twoOrFour) || (landscape && twoOrFour) ? kPreviewPortrait : kPreviewLandscape));
  }
}

// ---- commands ----

INT_PTR CJXFinishingTab::OnPageCommand(HWND page, PageContext* context, WORD code, WORD id, HWND) {
  CJXTreeView* tree = context->treeView;
  IJXCoreUIHelper* core = Core(context);
  JXBlock working = tree->workingSettings().View();
  if (code == CBN_DROPDOWN) {
    if (id == kPagesPerSheet) FitComboDropWidth(control(kPagesPerSheet));
    if (id == kPagesPerSheet || id == kBooklet) FitComboDropWidth(control(kBooklet));
    return FALSE;
  }
  if (code == CBN_SELCHANGE) {
    if (id == kPagesPerSheet) {
      OnPagesPerSheetChanged(page, context);
    } else if (id == kPageOrder) {
      working.SetU32(F::kPageOrder, uint32_t(std::max(0, Selection(control(kPageOrder)))));
      UpdateChangedState(page, context);
      RepaintPreview(true);
    } else if (id == kBooklet) {
      OnBookletChanged(page, context);
    }
    return FALSE;
  }
  if (code != BN_CLICKED) return FALSE;
  switch (id) {
    case kPageBorder:
      working.SetU32(F::kPageBorders, Checked(control(kPageBorder)) ? 1 : 0);
      UpdateChangedState(page, context);
      RepaintPreview(true);
      break;
    case kSelectTiles: {
      ReadPosterSelection(context);
      const int templateId = tree->rightToLeft() ? IDD_DLG_TILE_SELECTION_RTL : IDD_DLG_TILE_SELECTION;
      if (g_tileSelectionDialog && g_tileSelectionDialog(page, context, templateId) == 1)
        UpdateChangedState(page, context);
      RepaintPreview(true);
      break;
    }
    case kDuplex:
      OnDuplexClicked(page, context);
      break;
    case kFlipPagesUp:
      working.SetU32(F::kFlipPagesUp, Checked(control(kFlipPagesUp)) ? 1 : 0);
      working.SetU16(F::kDuplex, uint16_t(TwoSidedValue(context)));
      UpdateChangedState(page, context);
      RepaintPreview(true);
      break;
    case kStraightPaperPath:
      OnStraightPaperPathClicked(page, context);
      break;
    case kPreserveLayout: {
      const bool on = Checked(control(kPreserveLayout));
      tree->SyncControlWithFeature(0, u"JXAutoDuplexScaling", control(kPreserveLayout), nullptr, nullptr, 3, 1, 0,
                                   nullptr);
      ReportSymmetricMargins(context);
      tree->preserveLayoutChanged = 1;
      tree->preserveLayoutState = on ? 1 : 0;
      preserveLayoutState = on ? 1 : 0;
      UpdateChangedState(page, context);
      break;
    }
    case kUseAutoDuplexUnit:
      OnUseAutoDuplexUnitClicked(page, context);
      break;
    case kFastBooklet:
      working.SetU32(F::kFastBooklet, Checked(control(kFastBooklet)) ? 1 : 0);
      working.SetU32(F::kFit, 0);
      working.SetU32(F::kScaleToFit, 0);
      working.SetU32(F::kPercentage, 100);
      working.SetU32(F::kAlignment, 0);
      RepaintPreview(true);
      UpdateChangedState(page, context);
      break;
    case kConstraintManualDuplex:
    case kConstraintBooklet:
    case kConstraintNup: {
      char16_t text[512] = {}, caption[128] = {};
      if (!LoadStringW(resourceModule(), 6179, text, 512))
        std::memcpy(text,
                    u"This feature cannot be selected because incompatible \"Page Exceptions\" options have been "
                    u"chosen. Go to the \"Paper/Quality\" tab if you want to change those options.",
                    sizeof(u"This feature cannot be selected because incompatible \"Page Exceptions\" options have "
                           u"been chosen. Go to the \"Paper/Quality\" tab if you want to change those options."));
      if (!LoadStringW(resourceModule(), 6037, caption, 128))
        std::memcpy(caption, u"Options cannot be combined", sizeof(u"Options cannot be combined"));
      ShowMessage(page, text, caption, MB_ICONINFORMATION);
      break;
    }
    case kRotated:
      working.SetU32(F::kRotate180, Checked(control(kRotated)) ? 1 : 0);
      UpdateChangedState(page, context);
      RepaintPreview(true);
      break;
    case kRotate90:
      working.SetU32(F::kRotate90, Checked(control(kRotate90)) ? 1 : 0);
      UpdateChangedState(page, context);
      RepaintPreview(true);
      break;
    case kMirror:
      working.SetU32(F::kMirror, Checked(control(kMirror)) ? 1 : 0);
      UpdateChangedState(page, context);
      RepaintPreview(true);
      break;
    case kShowPreview:
      SelectIndex(core, u"JXPrintPreview", Checked(control(kShowPreview)) ? 1 : 0);
      UpdateChangedState(page, context);
      break;
    case kPortrait:
    case kLandscape:
      if (Checked(control(id))) TurnOrientation(page, context, id == kLandscape, false);
      break;
    case kPreviewPortrait:
    case kPreviewLandscape:
      TurnOrientation(page, context, working.U16(F::kOrientation) != 2, true);
      if (HWND dims = control(kPreviewDimensions)) InvalidateRect(dims, nullptr, TRUE);
      break;
    case kSeparator: {
      const int templateId = tree->rightToLeft() ? IDD_DLG_SEPARATOR_PAGE_RTL : IDD_DLG_SEPARATOR_PAGE;
      if (g_separatorPageDialog && g_separatorPageDialog(page, context, templateId) == 1)
        UpdateChangedState(page, context);
      break;
    }
    case kAbout:
      about_.SetPageParam(pageParam());
      about_.SetResourceModule(resourceModule());
      about_.Run(SheetModule(this), page);
      break;
    case kHelp: {
      const u16string path = working.Text(F::kHelpPath, 256);
      ShowContextHelp(page, 15243, path.c_str());
      break;
    }
    default:
      break;
  }
  return FALSE;
}

// ---- the change test ----

bool CJXFinishingTab::UpdateChangedState(HWND page, PageContext* context) {
  const OEMUIPSPARAM* param = pageParam();
  if (!param || !param->pOEMDM || !context || !context->treeView) {
    SetLastError(ERROR_INVALID_DATA);
    return false;
  }
  CJXTreeView* tree = context->treeView;
  auto* openingBlock = static_cast<JXPrivateDevMode*>(param->pOEMDM);
  const JXBlock opening = openingBlock->View();
  JXBlock working = tree->workingSettings().View();
  auto differs = [&](size_t field) { return opening.U32(field) != working.U32(field); };
  // A bound feature's selection against the one the page opened with (the
  // boxes store themselves into their features when clicked); the mirror
  // box, stored only when the page is left, stands for option 0.
  auto boundDiffers = [&](const char16_t* feature, int id, int checkBox) {
    for (const auto& [f, sel] : opened_) {
      if (u16string(f) != feature) continue;
      if (checkBox && control(id)) {
        const int32_t shown = Checked(control(id)) ? 1 : 0;
        return (u16string(feature) == u"JXMirrorPrint" ? 1 - shown : shown) != sel;
      }
      const OPTITEM* item = Item(Core(context), feature);
      return item && item->Sel != sel;
    }
    return false;
  };
  bool changed = differs(F::kPagesPerSheet) ||
                 (working.U32(F::kPagesPerSheet) != 1 && (differs(F::kPageOrder) || differs(F::kPageBorders)));
  if (!changed && HasFeature(context, u"JXOrientRotate180") && differs(F::kRotate180)) changed = true;
  if (!changed && HasFeature(context, u"JXTransverse") && differs(F::kRotate90)) changed = true;
  if (!changed && differs(F::kMirror)) changed = true;
  if (!changed && working.U16(F::kDuplex) != 1 && HasFeature(context, u"JXAutoDuplexScaling") &&
      preserveLayoutState != openedPreserveLayout_)
    changed = true;
  if (!changed && (opening.U16(F::kDuplex) != working.U16(F::kDuplex) ||
                   boundDiffers(u"JXUseAutoDuplexUnit", kUseAutoDuplexUnit, 0) || differs(F::kBooklet) ||
                   differs(F::kStraightPaperPath) || differs(F::kFastBooklet) || differs(F::kFlipPagesUp)))
    changed = true;
  if (!changed && tree->IsPosterPrintingAvailable() &&
      (posterPrinting != openedPosterPrinting_ ||
       (posterPrinting && boundDiffers(u"JXPosterPrintingOption", kPagesPerSheet, 0))))
    changed = true;
  if (!changed && (boundDiffers(u"JXPrintPreview", kShowPreview, 0) ||
                   (HasFeature(context, u"JXMirrorPrint") && boundDiffers(u"JXMirrorPrint", kMirror, 1))))
    changed = true;
  if (!changed && (differs(F::kSeparatorOn) || differs(F::kSeparatorFlags) || differs(F::kSeparatorValue) ||
                   opening.U16(F::kOrientation) != working.U16(F::kOrientation)))
    changed = true;
  if (tilesChanged) {
    tilesChanged = 0;
    changed = true;
  }
  const bool orientationDiffers = param->pPublicDM && working.U16(F::kOrientation) != param->pPublicDM->dmOrientation;
  SendChangedState(page, changed || orientationDiffers || (context->ui && context->ui->changedElsewhere == 1));
  if (opening.U32(F::kQuickSetApplied) != 0 && context->ui) {
    CPreSets& sets = context->ui->preSets();
    sets.firstPageValue = working.I32(F::kDifferentFirstPage);
    const PresetNode* node = sets.active ? sets.FindQuickSet(sets.currentName) : nullptr;
    JXPrivateDevMode* block = &tree->workingSettings();
    if (node && (sets.FinishingSettingsDiffer(block, node) || sets.SeparatorPageDiffers(block, node) ||
                 sets.DuplexOrientationDiffer(block, node) || sets.FeatureOptionsDiffer(node)))
      working.SetU32(F::kDiffersFromQuickSet, 1);
  }
  return changed || orientationDiffers;
}

// ---- context help ----

int CJXFinishingTab::BuildHelpTable(HelpTopicRow* rows, int capacity, PageContext* context) {
  CJXTreeView* tree = context->treeView;
  IJXCoreUIHelper* core = Core(context);
  HANDLE printer = core ? core->GetPrinterHandle() : nullptr;
  JXBlock working = tree->workingSettings().View();
  auto locked = [&](const char16_t* setting) { return CJXTreeView::IsDMCLocked(printer, nullptr, setting) != 0; };
  auto helpOf = [&](const char16_t* feature, int32_t fallback) {
    int32_t help = 0;
    if (!Item(core, feature)) return fallback;
    return tree->SyncControlWithFeature(0, feature, nullptr, nullptr, nullptr, 6, 0, 0, &help) == 0 ? help : fallback;
  };
  int n = 0;
  auto add = [&](int id, int32_t topic) {
    if (n < capacity - 1) rows[n++] = {id, topic};
  };
  for (int id : {kDocOptions, kPagesPerSheetLabel, kPageOrderLabel, kBookletLabel, kPreviewGroup, kLogo,
                 kPreviewDimensions})
    add(id, -1);
  add(kPagesPerSheet, locked(u"NUpChoice")               ? 15147
                      : tree->IsPosterPrintingAvailable() ? helpOf(u"JXPosterPrinting", 14051)
                                                          : 14051);
  const uint16_t orientation = working.U16(F::kOrientation);
  const uint32_t code = working.U32(F::kPagesPerSheet);
  const bool twoOrFour = code == 2 || code == 3;
  add((orientation == 1 && twoOrFour) || (orientation != 1 && !twoOrFour) ? kPreviewLandscape : kPreviewPortrait,
      14060);
  add(kPageBorder, locked(u"NUpBordersChoice") ? 15147 : 14064);
  add(kPageOrder, locked(u"NUpPageOrderChoice") ? 15147 : 14065);
  add(kBooklet, locked(u"BookletPrintingChoice") ? 15147 : 15252);
  add(kHelp, 15054);
  add(kPreserveLayout, helpOf(u"JXAutoDuplexScaling", -1));
  add(kRotated, helpOf(u"JXOrientRotate180", -1));
  // Two-sided printing.
  int32_t duplexTopic = 0;
  if (locked(u"Duplex")) {
    duplexTopic = 15147;
  } else {
    OPTITEM* duplexItem = StandardItem(core, 7);
    const char16_t* manualName = PostScript(context) ? u"JCLJXPrintOnBothSidesManually" : u"JXPrintOnBothSidesManually";
    int32_t d = 0, m = 0;
    const bool hasD = duplexItem && tree->SyncControlWithFeature(7, nullptr, nullptr, nullptr, nullptr, 6, 0, 0, &d) == 0;
    const bool hasM = Item(core, manualName) != nullptr;
    if (hasM) m = helpOf(manualName, -1);
    const bool unit = DuplexUnit(context), manual = ManualSupported(context);
    const bool warned = Constrained(duplexItem, 1) || Constrained(duplexItem, 2);
    if (!hasD) duplexTopic = hasM ? m : -1;
    else if (!hasM) duplexTopic = 15299;
    else if (PostScript(context)) {
      if (!unit) duplexTopic = manual ? m : -1;
      else if (manual) duplexTopic = warned ? m : (Checked(control(kStraightPaperPath)) ? m : 15203);
      else duplexTopic = 15203;
    } else {
      duplexTopic = unit && manual && warned ? m : d;
    }
  }
  add(kDuplex, duplexTopic);
  add(kFlipPagesUp, 15205);
  add(kStraightPaperPath, helpOf(u"JXStraightPaperPath", -1));
  add(kSelectTiles, 15289);
  add(kPortrait, 15420);
  add(kLandscape, 15421);
  add(kOrientationGroup, 15200);
  add(kRotate90, 15507);
  add(kMirror, 15506);
  add(kShowPreview, helpOf(u"JXPrintPreview", -1));
  add(kUseAutoDuplexUnit, helpOf(u"JXUseAutoDuplexUnit", 15558));
  add(kSeparator, 15823);
  add(kFastBooklet, 15839);
  rows[n] = {0, 0};
  return n;
}

std::vector<HelpTopicRow> CJXFinishingTab::HelpRows(PageContext* context) {
  HelpTopicRow rows[48];
  const int count = BuildHelpTable(rows, 48, context);
  return std::vector<HelpTopicRow>(rows, rows + count);
}

CJXDocTabPage::ContextHelpGroups CJXFinishingTab::HelpGroups() const {
  // A disabled control inside a group box gets its own help.
  return {{kDocOptions, kOrientationGroup, kPreviewGroup}, GroupHelp::Disabled, true};
}

// ---- other messages ----

bool CJXFinishingTab::OnPageMessage(HWND page, PageContext* context, UINT message, WPARAM, LPARAM lParam,
                                    INT_PTR* result) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint{};
      HDC dc = BeginPaint(page, &paint);
      if (dc && context->ui) DrawTabBanner(page, dc, SheetModule(this));
      EndPaint(page, &paint);
      if (PreviewRefillDue(preview_)) FillPreviewRecord(context);
      if (context->preview) {
        context->preview->LoadSettings(preview_);
        context->preview->Paint();
      }
      *result = TRUE;
      return true;
    }
    case WM_DRAWITEM: {
      const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      *result = FALSE;
      RepaintPreview(false);
      if (HWND dims = control(kPreviewDimensions)) InvalidateRect(dims, nullptr, FALSE);
      if (!draw) return true;
      const int buttons[3] = {kConstraintManualDuplex, kConstraintBooklet, kConstraintNup};
      for (int i = 0; i < 3; ++i)
        if (draw->CtlID == UINT(buttons[i]) && draw->hwndItem == constraintButtons[i].GetHwnd())
          constraintButtons[i].DrawItem(draw);
      return true;
    }
    case WM_DESTROY:
      for (CVorlaConstraintButton& b : constraintButtons) b.Detach();
      *result = FALSE;
      return true;
    default:
      return false;
  }
}

INT_PTR CALLBACK CJXFinishingTab::DialogProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPage(page, message, wParam, lParam);
}
