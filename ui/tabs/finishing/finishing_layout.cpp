// The Finishing page shows only what the model and the queue support: the
// option column is stacked from the top of its group with a 4-pixel gap, the
// rotation and mirror boxes move up into a hidden box's place, and the
// preview record is filled before every paint.
#include <algorithm>
#include <cstring>
#include <string>

#include "bidi/printer_handle_utils.h"
#include "foundation/byte_codec.h"
#include "foundation/jx_common.h"
#include "platform/text.h"
#include "ui/core/jx_print_ui.h"
#include "ui/features/jx_tree_view.h"
#include "ui/preview/preview_fill.h"
#include "finishing_util.h"
#include "ui/tabs/finishing_tab.h"

using std::u16string;
using namespace finishing_ids;
using namespace finishing_util;
namespace F = finishing_fields;

namespace {

constexpr int kGap = 4;
constexpr int kRecorded[] = {kBookletLabel, kBooklet,         kRotated,        kPagesPerSheet,
                             kPageBorder,   kDuplex,          kFlipPagesUp,    kStraightPaperPath,
                             kSelectTiles,  kFastBooklet,     kPreserveLayout, kPageOrderLabel,
                             kPageOrder,    kPagesPerSheetLabel, kRotate90,    kMirror,
                             kUseAutoDuplexUnit, kConstraintManualDuplex, kConstraintBooklet, kConstraintNup};

bool IsComboBox(HWND w) {
  char16_t name[32] = {};
  GetClassNameW(w, name, 32);
  return platform::EqualsNoCase(name, u"ComboBox");
}

// A drop-down list's window may include its list; the column stacks the
// closed field.
int StackedHeight(HWND w, const RECT& r) {
  const int height = r.bottom - r.top;
  if (!IsComboBox(w)) return height;
  const LRESULT field = SendMessageW(w, CB_GETITEMHEIGHT, WPARAM(-1), 0);
  return field > 0 && height > field + 6 ? int(field) + 6 : height;
}

}  // namespace

void CJXFinishingTab::RecordControlRects() {
  rects_.clear();
  for (int id : kRecorded) {
    HWND w = control(id);
    if (!w) continue;
    RECT r{};
    GetWindowRect(w, &r);
    POINT tl{r.left, r.top}, br{r.right, r.bottom};
    ScreenToClient(page_, &tl);
    ScreenToClient(page_, &br);
    rects_.emplace_back(id, RECT{tl.x, tl.y, br.x, br.y});
  }
}

bool CJXFinishingTab::Recorded(int id) const {
  for (const auto& [rid, r] : rects_)
    if (rid == id) return true;
  return false;
}

RECT CJXFinishingTab::RectOf(int id) const {
  for (const auto& [rid, r] : rects_)
    if (rid == id) return r;
  return RECT{};
}

void CJXFinishingTab::Place(int id, int* y) {
  HWND w = control(id);
  if (!w || !Recorded(id)) return;
  const RECT r = RectOf(id);
  SetWindowPos(w, nullptr, r.left, *y, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOCOPYBITS);
  *y += StackedHeight(w, r) + kGap;
}

void CJXFinishingTab::LayoutOptionGroup(PageContext* context) {
  CJXTreeView* tree = context->treeView;
  const int32_t spool = OpeningSpoolPath();
  const bool unit = DuplexUnit(context), manual = ManualSupported(context);
  const bool twoSided = unit || manual;
  const bool booklet = tree->IsBookletSupported() && twoSided && spool != 1;
  const bool preserve = HasFeature(context, u"JXAutoDuplexScaling") && spool == 3 && unit;
  int y = RectOf(kStraightPaperPath).top;
  if (HasFeature(context, u"JXStraightPaperPath") && spool != 1) {
    Show(control(kStraightPaperPath), true);
    Enable(control(kStraightPaperPath), true);
    const RECT r = RectOf(kStraightPaperPath);
    y += (r.bottom - r.top) + kGap;
  } else {
    Hide(control(kStraightPaperPath));
    if (!twoSided && !booklet && !preserve && spool == 1) Hide(control(kDocOptions));
  }
  if (twoSided) {
    const ManagedPolicyState& policy = tree->managedPolicies();
    if (policy.duplexLocked) {
      Enable(control(kDuplex), false);
      Enable(control(kFlipPagesUp), policy.bindingLocked == 0);
    } else {
      Enable(control(kDuplex), !duplexLocked);
    }
    Show(control(kDuplex), true);
    Show(control(kFlipPagesUp), true);
    const int duplexY = y;
    Place(kDuplex, &y);
    int buttonY = duplexY;
    Place(kConstraintManualDuplex, &buttonY);
    IJXCoreUIHelper* core = Core(context);
    JXBlock working = tree->workingSettings().View();
    if (!HasFeature(context, u"JXUseAutoDuplexUnit")) {
      Hide(control(kUseAutoDuplexUnit));
    } else if (unit && manual) {
      Place(kUseAutoDuplexUnit, &y);
    } else {
      if (unit) {
        SelectIndex(core, u"JXUseAutoDuplexUnit", 1);
        working.SetU32(F::kManualDuplexForced, 0);
        Check(control(kUseAutoDuplexUnit), true);
      } else {
        SelectIndex(core, u"JXUseAutoDuplexUnit", 0);
        if (working.U16(F::kDuplex) != 1) working.SetU32(F::kManualDuplexForced, 1);
        Check(control(kUseAutoDuplexUnit), false);
      }
      Hide(control(kUseAutoDuplexUnit));
    }
    if (preserve) {
      Show(control(kPreserveLayout), true);
      Place(kPreserveLayout, &y);
    } else {
      Hide(control(kPreserveLayout));
    }
    Place(kFlipPagesUp, &y);
  } else {
    for (int id : {kDuplex, kFlipPagesUp, kPreserveLayout, kUseAutoDuplexUnit}) Hide(control(id));
  }
  if (booklet) {
    Show(control(kBookletLabel), true);
    Show(control(kBooklet), true);
    Place(kBookletLabel, &y);
    int buttonY = y;
    Place(kBooklet, &y);
    Place(kConstraintBooklet, &buttonY);
    if (ProductDedevPcl6(context)) {
      Show(control(kFastBooklet), true);
      Place(kFastBooklet, &y);
    }
  } else {
    Show(control(kBookletLabel), false);
    Show(control(kBooklet), false);
  }
  if (spool == 1 || OpeningPdl() == 5) {
    for (int id : {kPagesPerSheetLabel, kPagesPerSheet, kPageBorder, kPageOrderLabel, kPageOrder, kSelectTiles})
      Hide(control(id));
    return;
  }
  Enable(control(kPagesPerSheetLabel), !pagesPerSheetLocked);
  Enable(control(kPagesPerSheet), !pagesPerSheetLocked);
  Show(control(kPagesPerSheetLabel), true);
  Show(control(kPagesPerSheet), true);
  Place(kPagesPerSheetLabel, &y);
  int buttonY = y;
  Place(kPagesPerSheet, &y);
  Place(kConstraintNup, &buttonY);
  if (tree->IsPosterPrintingAvailable() && HasFeature(context, u"JXTilingSelection"))
    Place(kSelectTiles, &y);
  else
    Show(control(kSelectTiles), false);
  if (spool == 3) {
    Place(kPageBorder, &y);
    Place(kPageOrderLabel, &y);
    Place(kPageOrder, &y);
  } else {
    for (int id : {kPageBorder, kPageOrderLabel, kPageOrder}) Hide(control(id));
  }
}

void CJXFinishingTab::LayoutOrientationGroup(PageContext* context) {
  CJXTreeView* tree = context->treeView;
  const bool rotate180 = HasFeature(context, u"JXOrientRotate180");
  if (rotate180) {
    Show(control(kRotated), true);
    Enable(control(kRotated), true);
  } else {
    Hide(control(kRotated));
  }
  auto moveTo = [&](int id, int top) {
    HWND w = control(id);
    if (!w || !Recorded(id)) return;
    const RECT r = RectOf(id);
    SetWindowPos(w, nullptr, r.left, top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOCOPYBITS);
  };
  const bool transverse = HasFeature(context, u"JXTransverse");
  if (transverse) {
    const OEMUIPSPARAM* param = pageParam();
    const uint32_t flags = static_cast<JXPrivateDevMode*>(param->pOEMDM)->View().U32(F::kFlagsWord);
    if (tree->UpdateSendJobAsBitmap()) {
      Enable(control(kRotate90), false);
    } else if (flags & 0x100) {
      Enable(control(kRotate90), false);
      Check(control(kRotate90), false);
    }
    Show(control(kRotate90), true);
    if (!rotate180) moveTo(kRotate90, RectOf(kRotated).top);
  } else {
    Hide(control(kRotate90));
  }
  if (PostScript(context) || HasFeature(context, u"JXMirrorPrint")) {
    bool simplified = false;
    Option(Core(context), u"JXSimplifiedUI", &simplified);
    if (simplified) {
      Hide(control(kMirror));
    } else {
      Show(control(kMirror), true);
      Enable(control(kMirror), true);
    }
    if (!rotate180) moveTo(kMirror, transverse ? RectOf(kRotate90).top : RectOf(kRotated).top);
  } else {
    Hide(control(kMirror));
  }
  Hide(control(kPreviewDimensions));
}

void CJXFinishingTab::ApplyPreviewRules(PageContext* context) {
  CJXTreeView* tree = context->treeView;
  IJXCoreUIHelper* core = Core(context);
  JXBlock working = tree->workingSettings().View();
  HANDLE printer = core ? core->GetPrinterHandle() : nullptr;
  char16_t** services = nullptr;
  int32_t serviceCount = 0;
  bool service = false;
  if (core && core->EnumOptions(u"PSServicesOption", &services, &serviceCount, -1, 0) == kCoreOk && services &&
      serviceCount > 0) {
    service = true;
  } else {
    service = printer && HasEWSAddress(printer);
  }
  if (services) FreePointerArray(reinterpret_cast<void**>(services), serviceCount);
  bool preview = false;
  Option(core, u"JXPrintPreview", &preview);
  if (preview) {
    const bool offered = (service || (tree->cachedPdlType() == 4 && OpeningSpoolPath() == 3)) &&
                         printer && IsLocalPrinter(printer);
    if (offered) {
      for (int id : {kShowPreview, kPreviewGroup}) {
        Show(control(id), true);
        Enable(control(id), true);
      }
    } else {
      SelectIndex(core, u"JXPrintPreview", 0);
      Hide(control(kShowPreview));
      Hide(control(kPreviewGroup));
    }
  } else {
    Hide(control(kShowPreview));
    Hide(control(kPreviewGroup));
  }
  Show(control(kPreserveLayout),
       HasFeature(context, u"JXAutoDuplexScaling") && OpeningSpoolPath() == 3 && DuplexUnit(context));
  if (tree->GetProductClass() == 1 && DuplexUnit(context) && tree->cachedPdlType() == 2) {
    Show(control(kFastBooklet), true);
    if (working.U32(F::kFit) != 0 || working.U32(F::kPercentage) != 100) {
      working.SetU32(F::kFastBooklet, 0);
      Check(control(kFastBooklet), false);
    }
    const bool possible = bookletSelection != 0 && tree->CheckFoldAndStitchCondition(1, context->queueInfo) &&
                          tree->CheckFoldAndStitchCondition(2, context->queueInfo) &&
                          (!Item(core, u"SHPunching") || OptionIs(core, u"SHPunching", u"None")) &&
                          tree->CheckFoldAndStitchCondition(3, context->queueInfo);
    if (possible) {
      Enable(control(kFastBooklet), true);
    } else {
      Check(control(kFastBooklet), false);
      Enable(control(kFastBooklet), false);
    }
  }
  if (!posterPrinting) Enable(control(kSelectTiles), false);
  if (core && core->GetPDLType() == 4)
    Enable(control(kStraightPaperPath), OptionIs(core, u"JXPrintOnBothSidesManually", u"TRUE"));
  if (core && core->GetPDLType() == 5)
    for (int id : {kDocOptions, kPageOrderLabel, kPageBorder, kPagesPerSheet, kPagesPerSheetLabel, kPageOrder})
      Hide(control(id));
}

void CJXFinishingTab::FillPreviewRecord(PageContext* context) {
  CJXTreeView* tree = context->treeView;
  IJXCoreUIHelper* core = Core(context);
  JXBlock working = tree->workingSettings().View();
  PreviewSettings& p = preview_;
  char16_t none[256] = {};
  if (!LoadStringW(resourceModule(), 874, none, 256)) std::char_traits<char16_t>::copy(none, u" [none]", 8);
  const DEVMODEW* pub = pageParam() ? pageParam()->pPublicDM : nullptr;
  preview::FillFromSettings(tree, working, context->queueInfo, pub ? pub->dmPaperSize : working.I16(JXOffset::PaperSize),
                            none, &p);
  p.landscapeControl = control(kPreviewLandscape);
  p.portraitControl = control(kPreviewPortrait);
  p.orientation = int16_t(working.U16(F::kOrientation));
  p.duplex = int16_t(working.U16(F::kDuplex));
  if (posterPrinting) {
    p.pagesPerSheetCode = 1;
    int32_t code = 0;
    p.posterMode = tree->GetPosterPrintingSelection(&code) ? 1 : 0;
    p.posterLayout = code;
  } else {
    p.pagesPerSheetCode = PagesPerSheetFromCombo();
    p.posterMode = 0;
    p.posterLayout = 0;
  }
  p.pageBorders = Checked(control(kPageBorder)) ? 1 : 0;
  p.stapleCode = tree->GetSelectedStapleCode();
  p.punchEdge = tree->GetSelectedPunchCode();
  p.foldCode = tree->GetProductClass() == 0 ? tree->GetPCFoldCode() : tree->GetSelectedFoldCode();
  p.finishingRotated = Checked(control(kRotated)) ? 1 : 0;
  p.rotate90 = Checked(control(kRotate90)) ? 1 : 0;
  p.mirror = Checked(control(kMirror)) ? 1 : 0;
  p.pageOrder = std::max(0, Selection(control(kPageOrder)));
  p.watermarkFirstPageOnly = working.U32(F::kFirstPageOnly) == 1 ? 1 : 0;
  p.grayscale = int32_t(working.U32(F::kGrayscale));
  p.sepia = int32_t(working.U32(F::kSepia));
  p.economodeState = tree->GetEconomodeState();
  p.booklet = bookletSelection;
  if (pub) GetPaperSizeDimensions(pub->dmPaperSize, &p.documentWidth, &p.documentHeight, context->queueInfo, core);
  p.scaleToFit = int32_t(working.U32(F::kScaleToFit));
  p.printDocumentOn = working.U32(F::kFit) == 1 ? 1 : 0;
  if (p.printDocumentOn) {
    GetPaperSizeDimensions(int16_t(working.I32(F::kTargetPaper)), &p.outputWidth, &p.outputHeight,
                           context->queueInfo, core);
    p.scalePercent = working.I32(F::kPercentage);
    p.pageAlignment = working.I32(F::kAlignment);
  }
  if (tree->IsPosterPrintingAvailable()) {
    p.posterGrid = PosterGridSideFromOption(posterOption);
    for (int i = 0; i < 25; ++i)
      p.tileSelected[i] = i < p.posterGrid * p.posterGrid ? working.I32(F::kTiles + 4 * size_t(i)) : 0;
  }
  p.centerOnPage = OptionIs(core, u"JXCenterOnPage", u"TRUE") ? 1 : 0;
  p.foldInward = OptionIs(core, u"FoldInward", u"TRUE") ? 1 : 0;
  p.flipPagesUp = Checked(control(kFlipPagesUp)) ? 1 : 0;
  const auto& q = tree->paperQuality;
  p.frontSheet2 = q.previewFrontCoverFeeder;
  p.frontSheet1 = q.previewFrontCover;
  p.backSheet1 = q.previewBackCover;
  p.backSheet2 = q.previewBackCoverFeeder;
  p.tabSheets = q.previewTabSheets;
  p.punchLayout = tree->GetPunchPreviewCode();
  bool found = false;
  Option(core, u"StapleAtEdge", &found);
  p.stapleAtEdge = found ? 1 : 0;
  const bool standard = Option(core, u"JXPrintWithMargins") == u"Standard";
  p.marginGuide = standard ? 1 : 0;
  p.marginGuideStyle = standard ? 0 : 3;
  p.imageShift = working.F32(F::kShiftHorizontal) != 0.0f ? 1 : 0;
  p.imageShiftHorizontal = working.I32(F::kShiftDirectionH);
  p.imageShiftVertical = working.I32(F::kShiftDirectionV);
  if (context->preview) context->preview->LoadSettings(p);
}
