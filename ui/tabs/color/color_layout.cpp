// Where the Color page's controls go when the queue lacks some of the
// features the templates make room for: the standard template closes the
// gaps of the grayscale, sepia and colour-space columns, the simplified one
// stacks its colour-management controls. Every position is worked out from
// the rectangles the template gave before anything moved; sizes never change.
#include <map>
#include <string>
#include <vector>

#include "foundation/byte_codec.h"
#include "foundation/core_ui_helper.h"
#include "foundation/print_quality_modes.h"
#include "foundation/user_printer_settings.h"
#include "platform/text.h"
#include "settings/coreui/oem_cui_core_helper.h"
#include "ui/core/jx_print_ui.h"
#include "ui/features/jx_tree_view.h"
#include "ui/tabs/color_tab.h"
#include "win32/user.h"

using std::u16string;
using namespace color_ids;

namespace {

bool HasOption(IJXCoreUIHelper* core, const char16_t* feature) {
  char16_t* text = nullptr;
  const bool ok = core && GetCoreFeatureOption(core, feature, &text) == kCoreOk && text;
  delete[] text;
  return ok;
}

bool Offers(IJXCoreUIHelper* core, const char16_t* feature, const char16_t* option) {
  char16_t** list = nullptr;
  int32_t count = 0;
  bool found = false;
  if (core && core->EnumOptions(feature, &list, &count, -1, 0) == kCoreOk && list) {
    for (int32_t i = 0; i < count; ++i) found = found || (list[i] && u16string(list[i]) == option);
    FreePointerArray(reinterpret_cast<void**>(list), count);
  }
  return found;
}

// The page's controls as the moves see them: template rectangles, and the
// place each moved control has taken so far.
class Placer {
 public:
  Placer(HWND page, const std::vector<std::pair<int, RECT>>& templateRects) : page_(page) {
    for (const auto& [id, r] : templateRects) template_[id] = r;
  }
  bool Has(int id) const { return template_.count(id) != 0; }
  const RECT& Template(int id) const { return template_.at(id); }
  int Width(int id) const { return Template(id).right - Template(id).left; }
  int Height(int id) const { return Template(id).bottom - Template(id).top; }
  RECT Now(int id) const {
    auto it = placed_.find(id);
    return it != placed_.end() ? it->second : Template(id);
  }
  void Move(int id, int left, int top) {
    if (!Has(id)) return;
    placed_[id] = RECT{left, top, left + Width(id), top + Height(id)};
    SetWindowPos(GetDlgItem(page_, id), nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  void Resize(int id, int width, int height) {
    if (!Has(id)) return;
    RECT r = Now(id);
    r.right = r.left + width;
    r.bottom = r.top + height;
    placed_[id] = r;
    SetWindowPos(GetDlgItem(page_, id), nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  void MoveTop(int id, int top) {
    if (Has(id)) Move(id, Now(id).left, top);
  }
  void MoveLeft(int id, int left) {
    if (Has(id)) Move(id, left, Now(id).top);
  }
  // `id` goes `gap` below `above` as `above` stands now.
  void Below(int id, int above, int gap) {
    if (Has(id) && Has(above)) MoveTop(id, Now(above).top + (Now(above).bottom - Now(above).top) + gap);
  }

 private:
  HWND page_;
  std::map<int, RECT> template_;
  std::map<int, RECT> placed_;
};

}  // namespace

void CJXColorTab::ApplyLayoutMoves(PageContext* context) {
  std::vector<std::pair<int, RECT>> rects;
  for (const Layout& l : layout_) rects.emplace_back(l.id, l.rect);
  Placer at(page_, rects);
  IJXCoreUIHelper* core = Core(context);
  if (HasOption(core, u"JXSimplifiedUI")) {
    // The colour-management controls stacked one below the other.
    const bool sepia = core && core->HasFeature(u"JXPrintInSepia", -1, 0);
    const bool cartridges = core && core->HasFeature(u"JXInstalledPrintCartridges", -1, 0);
    const int sepiaTop = at.Has(kSepia) ? at.Template(kSepia).top : 0;
    if (!(core && core->HasFeature(u"JXIntent", -1, 0))) {
      if (sepia || cartridges) return;
      at.MoveTop(kColorManagementLabel, sepiaTop + 24);
      at.Below(kInputColorSpace, kColorManagementLabel, 2);
      at.Below(kProfileLabel, kInputColorSpace, 4);
      at.Below(kProfileName, kProfileLabel, 4);
      return;
    }
    if (sepia) {
      if (at.Has(kGrayscaleCombo)) at.MoveTop(kSepia, at.Now(kGrayscaleCombo).top + 32);
      at.Below(kColorManagementLabel, kSepia, 24);
      at.Below(kInputColorSpace, kColorManagementLabel, 4);
    } else {
      at.MoveTop(kColorManagementLabel, sepiaTop + 24);
      at.Below(kInputColorSpace, kColorManagementLabel, 2);
    }
    at.Below(kIntentLabel, kInputColorSpace, 4);
    at.Below(kIntent, kIntentLabel, 4);
    int last = kIntent;
    if (cartridges) {
      at.Below(kCartridgeLabel, kIntent, 4);
      at.Below(kCartridge, kCartridgeLabel, 4);
      last = kCartridge;
    }
    at.Below(kProfileLabel, last, 4);
    at.Below(kProfileName, kProfileLabel, 4);
    return;
  }

  // ---- the standard template ----
  CJXTreeView* tree = context->treeView;
  const bool quessa = IsQuessaPrinter(core ? core->GetPrinterHandle() : nullptr);
  bool colorOptions = false;
  if (quessa) {
    FeatureInfo** list = nullptr;
    int32_t count = 0;
    colorOptions = tree->GetModelSetting(u"Color Options", &list, &count);
    if (colorOptions) FreeFeatureInfoArray(list, count);
  }
  const bool tintora = tree->HasTintoraFeature() != 0;
  const bool sepiaMoves = quessa ? colorOptions : tintora;
  const char16_t* gray = GrayFeature(context);
  const bool grayFeature = core && core->HasFeature(gray, -1, 0);
  // 1. The grayscale controls.
  if ((!quessa || colorOptions) && at.Has(kGrayscale)) {
    const RECT box = at.Template(kGrayscale);
    int top = box.top;
    if (!tintora && at.Has(kAuto)) {
      top = at.Template(kAuto).top;
      at.MoveTop(kGrayscale, top);
      if (core && core->HasFeature(u"JXNeutralGrays", -1, 0) && at.Has(kMono)) {
        const int grays = box.top + at.Height(kMono) + 9;
        at.MoveTop(kNeutralGraysLabel, grays);
        at.MoveTop(kNeutralGrays, grays);
      }
    }
    const int h = at.Height(kGrayscale);
    if (Offers(core, gray, u"Mono") || Offers(core, gray, u"Color")) {
      for (auto [radio, icon] : {std::pair{kMono, kMonoIcon}, {kColor, kColorIcon}}) {
        at.MoveTop(radio, top + h + 9);
        if (at.Has(radio) && at.Has(icon)) {
          at.Move(icon, at.Now(radio).left - 32, at.Now(radio).top - 8);
          ShowWindow(control(icon), SW_SHOW);
        }
      }
    } else {
      int running = top;
      if (Offers(core, gray, u"HighQuality")) {
        running = top + h + 9;
        at.MoveTop(kHighQuality, running);
      }
      if (Offers(core, gray, u"BlackOnly")) {
        running = running + (at.Has(kHighQuality) ? at.Height(kHighQuality) : 0) + 6;
        at.MoveTop(kBlackOnly, running);
      }
      if (Offers(core, gray, u"PhotoCopy"))
        at.MoveTop(kPhotoCopy, running + (at.Has(kBlackOnly) ? at.Height(kBlackOnly) : 0) + 6);
    }
  }
  // 2. The sepia box takes the grayscale box's place when there is no
  // grayscale feature (with one it keeps its template place).
  if (sepiaMoves && !grayFeature && at.Has(kGrayscale)) at.MoveTop(kSepia, at.Template(kGrayscale).top);
  // 3. Without an ink list the colour-management column stays in its own
  // frame on the right: this page keeps the colour options and the colour
  // management side by side, so moving the column (or the frame, or the
  // advanced-colour button) into the left one would put it over the colour
  // options. Only the matching-method caption, when shown, makes room above
  // the list.
  const char16_t* inks = InksFeature(context);
  if (!(core && core->HasFeature(inks, -1, 0)) && at.Has(kInputColorSpace) && at.Has(kInputSpaceLabel) &&
      control(kInputSpaceLabel) && IsWindowVisible(control(kInputSpaceLabel))) {
    const RECT label = at.Template(kInputSpaceLabel);
    at.MoveTop(kInputColorSpace, label.top + at.Height(kInputSpaceLabel) + 1);
  }
}
