// The Paper/Quality page's synchronisation with the settings: the refresh
// that loads every control when the page becomes active, the commit that
// writes them back when it is left, the administrator's locks, the recorded
// control places the layouts use and the values the page preview draws.
#include <cstring>
#include <string>

#include "foundation/byte_codec.h"
#include "foundation/core_ui_helper.h"
#include "foundation/queue_registration.h"
#include "foundation/user_printer_settings.h"
#include "page_util.h"
#include "platform/text.h"
#include "settings/devmode/private_devmode.h"
#include "settings/preconfig/dmc_store.h"
#include "ui/core/jx_print_ui.h"
#include "ui/preview/preview_fill.h"
#include "ui/tabs/paper_media_tab.h"
#include "win32/compstui.h"
#include "win32/spooler.h"
#include "win32/user.h"

using std::u16string;
using namespace paper_ids;
using namespace paper_fields;
using namespace paper_util;

namespace {

// The controls whose places the layouts of the two group boxes move.
constexpr int kMovable[] = {kPaperOptionsGroup, kCustom, kMargins, kExtendedMargins, kBorderless, kQuietPrinting,
                            kBorderlessAutoFit, kDifferentPaper, kCoverList, kBackCover, kSourceLabel, kSourceCombo,
                            kTypeLabel, kTypeCombo, kTransparencySeparator, kExceptionsLabel, kExceptionsList,
                            kConstraint, kExceptionsSettings, kAutoCutter, kPrintedOn, kQualityGroup, kPrintQuality,
                            kOptimizeFor, kDrawingText, kImages, kEconoMode, kGlossFinish, kMaximumDetail,
                            kRenderDpi, kRender, kInputDpiLabel, kInput, kOutput, kOutputDpi, kImagingLabel, kImaging,
                            kRedEye, kGlossLabel, kGloss, kImageEnhancement, kShowPreview};

void CopyBounded(char16_t (&out)[256], const char16_t* text) {
  size_t n = 0;
  for (; n + 1 < 256 && text[n]; ++n) out[n] = text[n];
  out[n] = 0;
}

}  // namespace

const paper_fields::GroupFields& CJXPaperMediaTab::FieldsOf(int group) {
  static const GroupFields kFields[kGroups] = {
      {4212, 4216, 0},     // first page
      {4244, 4248, 0},     // other pages
      {8700, 8704, 0},     // last page
      {4236, 4240, 4220},  // back cover
      {8708, 8712, 8736},  // front cover
      {8724, 8728, 8732},  // back cover from the feeder: the feeder's option index
      {8716, 8720, 8744},  // front cover from the feeder
  };
  return kFields[group >= 0 && group < kGroups ? group : 0];
}

// ---- the locks ----

void CJXPaperMediaTab::ReadAdministratorLocks(PageContext* context) {
  IJXCoreUIHelper* core = Core();
  HANDLE printer = core ? core->GetPrinterHandle() : nullptr;
  auto lock = [&](const char16_t* name, bool anyCase) {
    u16string value;
    if (!printer || !GetPrinterDataExStringAlloc(printer, u"DMCLockData\\Printing", name, value)) return false;
    return anyCase ? platform::EqualsNoCase(value, u"Lock") : value == u"Lock";
  };
  // A lock once read stays for the life of the page.
  if (lock(u"InputBin", false)) sourceLocked = 1;
  if (lock(u"MediaType", false)) mediaTypeLocked = 1;
  if (lock(u"EconoMode", true)) econoModeLocked = 1;
  printQualityLocked = context->treeView->ApplyDMCEconomodeLock(printer) ? 1 : 0;
}

// ---- recorded places ----

void CJXPaperMediaTab::RecordControlRectangles() {
  rects_.clear();
  for (int id : kMovable) {
    HWND window = control(id);
    RECT r{};
    if (!window || !GetWindowRect(window, &r)) continue;
    MapWindowPoints(nullptr, page_, reinterpret_cast<POINT*>(&r), 2);
    rects_.push_back({id, r, int(r.right - r.left), int(r.bottom - r.top)});
  }
}

const CJXPaperMediaTab::ControlRect* CJXPaperMediaTab::recordedRect(int id) const {
  for (const ControlRect& r : rects_)
    if (r.id == id) return &r;
  return nullptr;
}

// ---- check states the engine keeps ----

void CJXPaperMediaTab::RecordCheckBoxStates(PageContext* context) {
  auto& state = context->treeView->paperQuality;
  state.economode = Checked(control(kEconoMode));
  state.gloss = Checked(control(kGlossFinish));
  state.borderless = Checked(control(kBorderless));
  state.autoFit = Checked(control(kBorderlessAutoFit));
  state.maximumDetail = Checked(control(kMaximumDetail));
  state.optimizeForImages = !Checked(control(kDrawingText));
}

// ---- refresh ----

void CJXPaperMediaTab::RefreshControls(PageContext* context) {
  CJXTreeView* tree = context->treeView;
  IJXCoreUIHelper* core = Core();
  HANDLE printer = core ? core->GetPrinterHandle() : nullptr;
  CJXDMCConfig administrator;
  JXBlock working = tree->workingSettings().View();
  const bool exceptions = HasPageExceptions();
  const PrinterQueueInfo* queue = context->queueInfo;
  const bool mediaList = queue && queue->mediaTypeNumbers && queue->mediaTypeCount;
  auto mediaIndex = [&](int32_t id) { return mediaList ? GetMediaTypeIndexForId(id, context) : 0; };

  // The source list: the automatic source, then the standard item's options.
  FillSourceCombo(control(kSourceCombo), context);

  // The page groups from the settings.
  for (int g : {kFirstPage, kOtherPages, kBackCover, kLastPage, kFrontCover})
    groupSourceIndex[g] = GetSourceIndexForBinId(working.I32(FieldsOf(g).source), context);
  groupSourceIndex[kBackCoverFromFeeder] = working.I32(FieldsOf(kBackCoverFromFeeder).source);
  groupSourceIndex[kFrontCoverFromFeeder] = working.I32(FieldsOf(kFrontCoverFromFeeder).source);
  for (int g : {kLastPage, kBackCover, kOtherPages, kFirstPage})
    groupMediaTypeIndex[g] = mediaIndex(working.I32(FieldsOf(g).media));
  for (int g : {kBackCover, kLastPage, kOtherPages}) groupMediaTypeId[g] = GetMediaTypeIdAt(groupMediaTypeIndex[g], context);
  if (groupMediaTypeId[kOtherPages] != working.I32(FieldsOf(kOtherPages).media))
    SelectCoreItemByDMPubID(core, 12, -1, groupMediaTypeIndex[kOtherPages]);

  const int32_t documentSource = GetSourceIndexForBinId(working.I32(kDocumentSource), context);
  const int32_t documentMedia = mediaIndex(working.I32(kDocumentMediaType));
  if (working.I32(kBackCoverEnabled)) {
    Check(control(paper_ids::kBackCover), true);
    ShowGroupSelection(context, kBackCover);
    groupMediaTypeIndex[kBackCover] = mediaIndex(working.I32(FieldsOf(kBackCover).media));
    FillSourceAndTypeLists(context);
  } else {
    Check(control(paper_ids::kBackCover), false);
    groupSourceIndex[kBackCover] = documentSource;
    groupMediaTypeIndex[kBackCover] = documentMedia;
  }
  const int32_t extended = tree->paperQuality.extendedMargins;
  if (extended == 0 || extended == 1) Check(control(kExtendedMargins), extended == 1);
  for (int g : {kFrontCover, kBackCoverFromFeeder, kFrontCoverFromFeeder}) {
    if (working.I32(FieldsOf(g).enabled)) {
      ShowGroupSelection(context, g);
      groupMediaTypeIndex[g] = mediaIndex(working.I32(FieldsOf(g).media));
    } else {
      groupMediaTypeIndex[g] = documentMedia;
      if (g == kFrontCover) groupSourceIndex[g] = documentSource;
    }
  }
  for (int g : {kFrontCover, kBackCoverFromFeeder, kFrontCoverFromFeeder})
    groupMediaTypeId[g] = GetMediaTypeIdAt(groupMediaTypeIndex[g], context);

  // The cover list in use or not.
  if (!working.I32(kUseDifferentPaper) || exceptions) {
    Check(control(kDifferentPaper), false);
    EnableWindow(control(kCoverList), FALSE);
    ShowGroupSourceAndType(context, groupSourceIndex[kOtherPages], groupMediaTypeIndex[kOtherPages], false);
    SelectFeatureIndex(u"Back_Cover_from_Feeder_InputBin", 0);
    SelectFeatureIndex(u"Front_Cover_from_Feeder_InputBin", 0);
    groupSourceIndex[kFirstPage] = groupSourceIndex[kOtherPages];
    groupMediaTypeIndex[kFirstPage] = groupMediaTypeIndex[kOtherPages];
  } else {
    Check(control(kDifferentPaper), true);
    EnableWindow(control(kCoverList), TRUE);
    const int shown = working.I32(FieldsOf(kFrontCoverFromFeeder).enabled) ? kFrontCoverFromFeeder : kFrontCover;
    ShowGroupSourceAndType(context, groupSourceIndex[shown], groupMediaTypeIndex[shown], false);
  }
  groupMediaTypeId[kFirstPage] = GetMediaTypeIdAt(groupMediaTypeIndex[kFirstPage], context);

  // Paper size and its dimensions.
  tree->SyncControlWithFeature(9, nullptr, control(kSizeCombo), nullptr, nullptr, 2, 0, 0, nullptr);
  UpdateSizeDimensionsText(context);

  // Features shown in their controls.
  struct Shown {
    int id;
    const char16_t* feature;
    bool checkBox;
  } const shown[] = {{kEconoMode, PostScript() ? u"JCLEconomode" : u"Economode", true},
                     {kTransparencySeparator, u"OHTInterleave", true},
                     {kGlossFinish, u"PrintFinish", true},
                     {kQuietPrinting, u"JXQuietPrinting", true},
                     {kImaging, u"JXPhotoFixLaser", false},
                     {kGloss, u"JXBestGloss", false}};
  for (const Shown& s : shown)
    tree->SyncControlWithFeature(0, s.feature, control(s.id), nullptr, nullptr, 2, s.checkBox ? 1 : 0, 0, nullptr);
  if (tree->SyncControlWithFeature(0, u"JXMaximumDetail", control(kMaximumDetail), nullptr, nullptr, 2, 1, 0,
                                   nullptr) == 2)
    ShowEnable(control(kMaximumDetail), false);

  // Without JPEG reduction the digital-imaging list never offers it.
  if (!(core && core->HasFeature(u"JXJPEGReduction", -1, 0))) {
    _OPTITEM* photo = Item(core, u"JXPhotoFixLaser");
    char16_t** keywords = nullptr;
    int32_t count = 0;
    if (photo && core->EnumOptions(u"JXPhotoFixLaser", &keywords, &count, -1, 0) == kCoreOk && keywords) {
      for (int32_t i = 0; i < count && i < photo->pOptType->Count; ++i) {
        if (!keywords[i] || u16string(keywords[i]) != u"JPEGREDUCTION") continue;
        const char16_t* name = photo->pOptType->pOptParam[i].pData;
        if (!IsText(name)) continue;
        const LRESULT at = SendMessageW(control(kImaging), CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(name));
        if (at != CB_ERR) SendMessageW(control(kImaging), CB_DELETESTRING, WPARAM(at), 0);
      }
      FreePointerArray(reinterpret_cast<void**>(keywords), count);
    }
  }

  bool found = false;
  Check(control(kShowPreview), platform::EqualsNoCase(Option(core, u"JXPrintPreview"), u"TRUE"));
  const u16string optimize = Option(core, u"JXOptimizeFor", &found);
  if (!found) {
    for (int id : {kOptimizeFor, kDrawingText, kImages}) ShowEnable(control(id), false);
  } else if (optimize == u"OptimizeText") {
    Check(control(kDrawingText), true);
    Check(control(kImages), false);
  } else if (optimize == u"OptimizeImage") {
    Check(control(kImages), true);
    Check(control(kDrawingText), false);
  }
  if (platform::EqualsNoCase(Option(core, u"InputSlot"), u"Sheet")) {
    Check(control(kAutoCutter), false);
    EnableWindow(control(kAutoCutter), FALSE);
  } else {
    EnableWindow(control(kAutoCutter), TRUE);
  }

  const u16string borderless = Option(core, u"JXBorderLessPhoto", &found);
  if (found) {
    const bool mapped = HasBorderlessPaper(context);
    if (borderless == u"TRUE") {
      tree->SyncControlWithFeature(0, u"JXBorderLessPhoto", control(kBorderless), nullptr, nullptr, 2, 1, 0, nullptr);
      tree->SyncControlWithFeature(0, u"JXBorderLessAutoFit", control(kBorderlessAutoFit), nullptr, nullptr, 2, 1, 0,
                                   nullptr);
      EnableWindow(control(kBorderlessAutoFit), TRUE);
      EnableWindow(control(kBorderless), mapped ? TRUE : FALSE);
    } else {
      if (tree->IsBorderlessPaperSelected()) {
        if (mapped) SelectBorderlessPaperSize(context);
        else tree->UpdateBorderlessItems();
        RefreshSizeList(context, 1);
      }
      Check(control(kBorderless), false);
      EnableWindow(control(kBorderless), mapped ? TRUE : FALSE);
      Check(control(kBorderlessAutoFit), false);
      EnableWindow(control(kBorderlessAutoFit), FALSE);
    }
  }

  UpdatePrintQualityControls(context);
  if (!exceptions) SendMessageW(control(kCoverList), LB_RESETCONTENT, 0, 0);
  if (tree->IsLargePaperSelected(queue) && context->ui) context->ui->finishingTab().posterPrinting = 0;
  const bool resolution = ShowResolutionInfo(context) == 1;
  for (int id : {kRenderDpi, kInputDpiLabel, kOutput, kRender, kInput, kOutputDpi}) ShowEnable(control(id), resolution);

  FeatureOptions help;
  char16_t** keywords = nullptr;
  int32_t count = 0;
  if (core && core->EnumOptions(u"JXDisplayPrintingHelp", &keywords, &count, -1, 0) == kCoreOk && keywords) {
    for (int32_t i = 0; i < count; ++i) help.keywords.push_back(keywords[i] ? keywords[i] : u"");
    FreePointerArray(reinterpret_cast<void**>(keywords), count);
  }
  productHelpAvailable = printer && IsProductHelpAvailable(printer, help, 7) ? 1 : 0;
  ShowEnable(control(kPrintingHelp), productHelpAvailable == 1);

  UpdateCoverRows(context, true);
  if (exceptions) RefreshPageExceptionsList(context);
  LayoutPaperOptionsGroup(context);
  RecordCheckBoxStates(context);
  u16string exist;
  if (printer && ReadDMCExistValue(printer, exist)) ReadAdministratorLocks(context);
}

// ---- commit ----

void CJXPaperMediaTab::CommitSettings(HWND page, PageContext* context) {
  CJXTreeView* tree = context->treeView;
  IJXCoreUIHelper* core = Core();
  HANDLE printer = core ? core->GetPrinterHandle() : nullptr;
  JXBlock working = tree->workingSettings().View();
  const PrinterQueueInfo* queue = context->queueInfo;
  (void)page;

  for (int g : {kFirstPage, kOtherPages, kBackCover, kLastPage, kFrontCover})
    working.SetI32(FieldsOf(g).source, GetBinIdAtSourceOption(groupSourceIndex[g], context));
  for (int g : {kBackCoverFromFeeder, kFrontCoverFromFeeder}) working.SetI32(FieldsOf(g).source, groupSourceIndex[g]);
  for (int g = 0; g < kGroups; ++g) working.SetI32(FieldsOf(g).media, groupMediaTypeId[g]);

  if (!HasPageExceptions()) {
    working.SetI32(kUseDifferentPaper, Checked(control(kDifferentPaper)) ? 1 : 0);
  } else {
    working.SetI32(kUseDifferentPaper, 0);
    DWORD kinds = 0;
    for (size_t i = 0; i < kExceptionCount; ++i) kinds |= working.U32(kExceptionTable + i * kExceptionEntry + kExceptionKind);
    // A cover insertion cannot come from the automatic source: the first
    // real source takes its place.
    if ((kinds & 8) && groupSourceIndex[kFirstPage] == 0 && queue && queue->binNumbers && queue->binCount > 1)
      working.SetI32(FieldsOf(kFirstPage).source, queue->binNumbers[1]);
  }

  if (const OEMUIPSPARAM* param = pageParam(); param && param->pOEMDM) {
    JXBlock sheet = static_cast<JXPrivateDevMode*>(param->pOEMDM)->View();
    if (sheet.Data() != working.Data()) {
      working.CopyTextFrom(kSectionText, 256, sheet, kSectionText, 255);
      working.CopyTextFrom(kUserMediaText, 256, sheet, kUserMediaText, 255);
    }
  }

  if (queue && groupSourceIndex[kOtherPages] >= 0 && DWORD(groupSourceIndex[kOtherPages]) < queue->binCount)
    SelectCoreItemByDMPubID(core, 4, -1, groupSourceIndex[kOtherPages]);
  OPTITEM* media = nullptr;
  if (GetCoreItemByDMPubID(core, 12, -1, &media) == kCoreOk && media && media->pOptType) {
    int32_t option = 0;
    if (queue && queue->mediaTypeNumbers)
      for (DWORD i = 0; i < queue->mediaTypeCount && int(i) < media->pOptType->Count; ++i)
        if (int32_t(queue->mediaTypeNumbers[i]) == groupMediaTypeId[kOtherPages]) {
          option = int32_t(i);
          break;
        }
    SelectItemOption(core, media, option);
  }

  ApplyPaperSizeSelection(context);
  tree->ResetConstrainedTargetSize();
  struct Applied {
    int id;
    const char16_t* feature;
  } const applied[] = {{kEconoMode, PostScript() ? u"JCLEconomode" : u"Economode"},
                       {kTransparencySeparator, u"OHTInterleave"},
                       {kQuietPrinting, u"JXQuietPrinting"},
                       {kGlossFinish, u"PrintFinish"}};
  for (const Applied& a : applied)
    tree->SyncControlWithFeature(0, a.feature, control(a.id), nullptr, nullptr, 3, 1, 0, nullptr);

  if (context->xmlParser && context->xmlParser->loaded) {
    HWND quality = control(kPrintQuality);
    const LRESULT at = SendMessageW(quality, CB_GETCURSEL, 0, 0);
    if (at != CB_ERR)
      working.SetI32(kPrintQualityGroupIndex, OptionIndexFromComboText(context, u"PrintQualityGroup", 0, quality, int(at)));
  }
  tree->SyncControlWithFeature(0, u"JXBorderLessPhoto", control(kBorderless), nullptr, nullptr, 3, 1, 0, nullptr);
  tree->SyncControlWithFeature(0, u"JXBorderLessAutoFit", control(kBorderlessAutoFit), nullptr, nullptr, 3, 1, 0,
                               nullptr);
  tree->SyncControlWithFeature(0, u"JXPhotoFixLaser", control(kImaging), nullptr, nullptr, 3, 0, 0, nullptr);
  bool gloss = false;
  const u16string glossOption = Option(core, u"JXBestGloss", &gloss);
  if ((gloss && glossOption != u"NoCmd") || !IsQuessaPrinter(printer))
    tree->SyncControlWithFeature(0, u"JXBestGloss", control(kGloss), nullptr, nullptr, 3, 0, 0, nullptr);

  RecordCheckBoxStates(context);
  working.SetI32(kLastTab, 832);
  if (Checked(control(kBorderless))) {
    for (const char16_t* f : {u"JXCenterOnPage", u"JXEmulateRavelinMargins", u"JXSymmetricMargins", u"JXMinimizeMargins"})
      SelectFeatureIndex(f, 0);
    tree->paperQuality.marginFlags[0] = tree->paperQuality.marginFlags[1] = 0;
  }
  if (working.I32(kPdlType) == 4) tree->ApplyBitsPerPixelForPQGroup();
}

// ---- the preview's values ----

void CJXPaperMediaTab::UpdatePreviewParameters(PageContext* context) {
  CJXTreeView* tree = context->treeView;
  if (!tree) return;
  IJXCoreUIHelper* core = Core();
  JXBlock working = tree->workingSettings().View();
  PreviewSettings& p = previewRecord;
  char16_t none[256] = {};
  if (LoadStringForUILanguage(resourceModule(), 874, none, 256) <= 0) CopyBounded(none, u" [none]");
  const DEVMODEW* publicDevmode = pageParam() ? pageParam()->pPublicDM : nullptr;
  preview::FillFromSettings(tree, working, context->queueInfo,
                            publicDevmode ? publicDevmode->dmPaperSize : working.I16(JXOffset::PaperSize), none, &p);
  p.portraitControl = control(kPreviewPortrait);
  p.landscapeControl = control(kPreviewLandscape);
  if (!p.printDocumentOn) p.scaleToFit = 0;
  bool found = false;
  Option(core, PostScript() ? u"JCLEconomode" : u"Economode", &found);
  p.economodeState = !found ? 1 : (Checked(control(kEconoMode)) || tree->IsEconomodePQGroupSelected()) ? 3 : 2;
  p.centerOnPage = Option(core, u"JXCenterOnPage") == u"TRUE";
  p.foldInward = Option(core, u"FoldInward") == u"TRUE";
  const bool standard = Option(core, u"JXPrintWithMargins") == u"Standard";
  p.marginGuide = standard ? 1 : 0;
  p.marginGuideStyle = standard ? 0 : 3;
  Option(core, u"StapleAtEdge", &found);
  p.stapleAtEdge = found ? 1 : 0;
  const auto& state = tree->paperQuality;
  p.frontSheet2 = state.previewFrontCoverFeeder;
  p.frontSheet1 = state.previewFrontCover;
  p.backSheet1 = state.previewBackCover;
  p.backSheet2 = state.previewBackCoverFeeder;
  p.tabSheets = state.previewTabSheets;
  if (context->preview) context->preview->LoadSettings(p);
}
