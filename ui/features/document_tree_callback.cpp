// The option-tree callback of the document sheet's Advanced page. Every call
// works on a temporary engine over a copy of the sheet parameter and the
// expanded private devmode, brings the tree, the shared settings area and the
// private devmode into agreement for the reason, hides the internal features
// again and packs the private devmode back into the caller's block.
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "foundation/process_markers.h"
#include "foundation/user_printer_settings.h"
#include "platform/text.h"
#include "settings/coreui/oem_cui_core_helper.h"
#include "settings/devmode/devmode_zlib.h"
#include "ui/core/jx_print_ui.h"
#include "ui/core/sheet_user_data.h"
#include "expanded_devmode.h"
#include "ui/features/feature.h"
#include "ui/features/feature_manager.h"
#include "ui/features/jx_tree_view.h"
#include "ui/features/settings_fields.h"
#include "ui/jobstorage/tile_selection_dialog.h"
#include "ui/jobstorage/tree_slider_dialog.h"
#include "win32/commctrl.h"
#include "win32/user.h"

namespace {

// Window property set on the page while the nested selection pass of the set-active case runs. A
// set-active call that finds it on the window does not start another pass.
constexpr const char16_t kUpdateNowProperty[] = u"QuesInUpdateNow";
constexpr uintptr_t kPageOrderItem = 17;
constexpr uintptr_t kOemPageOrderItem = 104;
constexpr uintptr_t kOemOrientationItem = 103;
// Together with the procedure address this id names the subclass, so the get, set and remove calls
// must all use the same value.
constexpr UINT_PTR kCloseRequestSubclass = 0x4A58;

// A null on either side counts as no match, so callers need not test first.
bool EqualsNoCase(const char16_t* a, const char16_t* b) { return a && b && platform::EqualsNoCase(a, b); }

// The item's GPD keyword (narrow in the item data), as wide text.
std::u16string ItemKeyword(const OPTITEM* item) {
  // Yields empty text for a null item or one without user data, so a non-empty keyword also proves
  // that the item exists.
  if (!item || !item->UserData) return {};
  const auto* data = reinterpret_cast<const USERDATA*>(item->UserData);
  // The size is checked before the keyword is read, because a smaller record may end before that
  // field.
  if (data->dwSize < USERDATA_CBSIZE || !data->pKeyWordName) return {};
  return platform::FromAnsi(data->pKeyWordName);
}

// Returns null when the helper finds no such item; callers treat that as the feature being absent
// from this tree.
OPTITEM* ItemById(IJXCoreUIHelper* core, uintptr_t id) {
  OPTITEM* item = nullptr;
  if (GetCoreItemByDMPubID(core, static_cast<uint32_t>(id), -1, &item) != kCoreOk) return nullptr;
  return item;
}

OPTITEM* ItemByKeyword(IJXCoreUIHelper* core, const char16_t* keyword) {
  OPTITEM* item = nullptr;
  if (!core || core->GetFeatureItem(keyword, &item, -1, 0) != kCoreOk) return nullptr;
  return item;
}

// The three notifications of a close request are posted; their headers must
// live until the page has handled them. They are owned here and freed as the
// page returns from each, or when the page goes away first.
struct PostedNotifications {
  // Each header is a separate allocation, so its address stays the same when the vector grows. The
  // posted messages carry these addresses.
  std::vector<std::unique_ptr<NMHDR>> headers;
};

LRESULT CALLBACK CloseRequestSubclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                      DWORD_PTR data) {
  auto* posted = reinterpret_cast<PostedNotifications*>(data);
  // The page handles the message first: it reads the header during this call, so the header may be
  // freed only afterwards.
  const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
  if (message == WM_NOTIFY || message == WM_NCDESTROY) {
    auto& h = posted->headers;
    // Headers are matched by address. A WM_NOTIFY from any other sender matches none and frees
    // nothing.
    for (auto it = h.begin(); it != h.end(); ++it)
      if (message == WM_NOTIFY && reinterpret_cast<LPARAM>(it->get()) == lParam) {
        h.erase(it);
        break;
      }
    // After the last header has been handled, or when the window is destroyed, the subclass
    // removes itself and deletes its own data. Headers still pending at destruction are freed
    // along with it.
    if (h.empty() || message == WM_NCDESTROY) {
      RemoveWindowSubclass(window, CloseRequestSubclass, id);
      delete posted;
    }
  }
  return result;
}

// Asks the page to go through kill-active, set-active and apply, then hides the frame and posts
// its close. Everything is posted, so the calling callback can return before the page handles any
// of it.
void PostCloseRequest(HWND page) {
  if (!page) return;
  DWORD_PTR previous = 0;
  // A second request while the first is pending adds its own three headers.
  PostedNotifications* posted = nullptr;
  if (GetWindowSubclass(page, CloseRequestSubclass, kCloseRequestSubclass, &previous))
    posted = reinterpret_cast<PostedNotifications*>(previous);
  const bool fresh = posted == nullptr;
  if (fresh) posted = new PostedNotifications();
  // Holds just this request's headers. The shared list may still contain those of an earlier
  // request, which must not be posted twice.
  std::vector<NMHDR*> toPost;
  for (UINT code : {static_cast<UINT>(PSN_KILLACTIVE), static_cast<UINT>(PSN_SETACTIVE), static_cast<UINT>(PSN_APPLY)}) {
    auto header = std::make_unique<NMHDR>();
    header->hwndFrom = nullptr;
    header->idFrom = 0;
    header->code = code;
    toPost.push_back(header.get());
    posted->headers.push_back(std::move(header));
  }
  // The subclass goes in before anything is posted, so that it sees each notification come back. A
  // request that found an existing subclass skips this and only adds to its list.
  if (fresh && !SetWindowSubclass(page, CloseRequestSubclass, kCloseRequestSubclass,
                                  reinterpret_cast<DWORD_PTR>(posted))) {
    // Without a way to learn when they are handled the headers cannot be
    // posted safely: the page gets them at once instead.
    for (NMHDR* header : toPost) SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(header));
    delete posted;
  } else {
    for (NMHDR* header : toPost) PostMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(header));
  }
  // The frame is hidden at once, while WM_CLOSE is posted last, behind the three notifications.
  if (HWND frame = GetParent(page)) {
    SetWindowPos(frame, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_HIDEWINDOW);
    PostMessageW(frame, WM_CLOSE, 0, 0);
  }
}

bool ReadDword(HANDLE printer, const char16_t* name, DWORD* value) {
  return printer && GetPrinterDataDword(printer, name, value) == ERROR_SUCCESS;
}

// Only the presence of the value counts; its type and content are ignored. Without a printer
// handle the answer is false.
bool HybridPathSupported(HANDLE printer) {
  DWORD type = 0, needed = 0;
  BYTE probe[64] = {};
  return printer && GetPrinterDataW(printer, const_cast<LPWSTR>(u"HybridPathSupported"), &type, probe, sizeof probe,
                                    &needed) == ERROR_SUCCESS;
}

}  // namespace

void CJXTreeView::HideTreePageButtons(HWND page) {
  if (!page) return;
  // These two controls are destroyed. On a later call GetDlgItem finds nothing and the loop passes
  // over them, so the function can run at the end of each callback.
  for (int id : {1504, 1503})
    if (HWND control = GetDlgItem(page, id)) {
      ShowWindow(control, SW_HIDE);
      DestroyWindow(control);
    }
  // These two controls stay in existence and are just disabled and hidden, so code that looks them
  // up by id still finds a window.
  for (int id : {1, 2})
    if (HWND control = GetDlgItem(page, id)) {
      EnableWindow(control, FALSE);
      ShowWindow(control, SW_HIDE);
    }
}

// Runs the tile dialog against the persistent engine, not the temporary one of the current
// callback. Returns 0 without showing anything when the engine or the notification is missing,
// otherwise the dialog's own result.
INT_PTR CJXTreeView::RunTileSelectionDialog(CJXTreeView* persistent, PCPSUICBPARAM param, PrinterQueueInfo*,
                                            const char16_t*, HANDLE module) {
  if (!persistent || !param) return 0;
  CTileSelectionDlg dialog;
  dialog.SetResourceModule(persistent->resourceModule());
  // The request and the dialog object can live on the stack because DialogBoxParamW is modal and
  // returns only once the dialog has ended.
  TileSelectionRequest request;
  request.dialog = &dialog;
  request.engine = persistent;
  const int id = persistent->rightToLeft() ? CTileSelectionDlg::kTemplateRtl : CTileSelectionDlg::kTemplate;
  return DialogBoxParamW(static_cast<HINSTANCE>(module), MAKEINTRESOURCEW(id), param->hDlg,
                         CTileSelectionDlg::DialogProc, reinterpret_cast<LPARAM>(&request));
}

// Works like RunTileSelectionDialog, but also passes on the feature keyword, the notification and
// the print UI. The dialog itself does not report a tree change; the caller does that afterwards
// through ApplySliderValue.
INT_PTR CJXTreeView::RunSliderDialog(CJXTreeView* persistent, PCPSUICBPARAM param, CJXPrintUI* ui,
                                     const char16_t* feature, HANDLE module) {
  if (!persistent || !param) return 0;
  CTreeviewSliderDlg dialog;
  SliderRequest request;
  request.dialog = &dialog;
  request.treeView = persistent;
  request.feature = feature;
  request.notification = param;
  request.ui = ui;
  const int id = persistent->rightToLeft() ? CTreeviewSliderDlg::kTemplateRtl : CTreeviewSliderDlg::kTemplate;
  return DialogBoxParamW(static_cast<HINSTANCE>(module), MAKEINTRESOURCEW(id), param->hDlg,
                         CTreeviewSliderDlg::DialogProc, reinterpret_cast<LPARAM>(&request));
}

// The print UI calls this through a plain function pointer, so no exception may leave it. When one
// is caught, the packing at the end of RunDocumentTree has been skipped and no action is reported.
LONG APIENTRY CJXTreeView::DocumentPropertyCallback(PCPSUICBPARAM param, POEMCUIPPARAM sheet) {
  try {
    return RunDocumentTree(param, sheet);
  } catch (...) {
    return CPSUICB_ACTION_NONE;
  }
}

// Builds the temporary engine, reconciles the page order, handles the one reason and then runs the
// common tail. The set-active case calls this function again with a different reason, so nothing
// here may rely on being entered once at a time.
LONG CJXTreeView::RunDocumentTree(PCPSUICBPARAM param, POEMCUIPPARAM sheet) {
  if (!param || !sheet) return CPSUICB_ACTION_NONE;
  // Set-up: a copy of the sheet parameter over the expanded private devmode.
  OEMCUIPPARAM copy = *sheet;
  ExpandedDevmode devmode;
  if (!sheet->pOEMDM || !devmode.Unpack(sheet->pOEMDM) || !sheet->pPublicDM) return CPSUICB_ACTION_NONE;
  copy.pOEMDM = devmode.block.get();

  // This record outlives the call and carries what the calls share: the persistent engine, the
  // queue data, the parser, the settings area and the print UI.
  auto* user = static_cast<SheetUserData*>(copy.pOEMUserData);
  if (!user) return CPSUICB_ACTION_NONE;

  // Declared before the helper and before any copied settings, so it is destroyed after both. That
  // is why each exit past SetCoreHelper first clears the engine's helper pointer.
  CJXTreeView engine;
  engine.SetResourceModule(nullptr);
  engine.SetCommonUIParam(&copy);
  engine.CJXCommon::LoadResourceModule(copy.hPrinter);
  IPrintCoreHelper* platformHelper = user->ui ? user->ui->printCoreHelper() : nullptr;
  JXOemCUICoreHelper helper(&copy, platformHelper);
  helper.SetResourceModule(engine.resourceModule());
  engine.SetCoreHelper(&helper);
  IJXCoreUIHelper* core = &helper;

  // Close request: the sheet goes away without applying; nothing is written.
  if (user->ui && user->ui->closeRequest) {
    // Cleared before anything else, so that the next callback is not taken for a second close
    // request.
    user->ui->closeRequest = 0;
    PostCloseRequest(param->hDlg);
    engine.SetCoreHelper(nullptr);
    return CPSUICB_ACTION_NO_APPLY_EXIT;
  }
  if (!user->engine || !user->queueInfo || !user->xmlParser || !user->settings || !user->ui) {
    engine.SetCoreHelper(nullptr);
    return CPSUICB_ACTION_NONE;
  }
  // Anything that must survive until a later callback has to go into this engine; the members of
  // the temporary one are lost on return.
  CJXTreeView* persistent = user->engine;
  PrinterQueueInfo* queue = user->queueInfo;
  CJXPrintUI* ui = user->ui;
  engine.SetFactoryOptionLookup(persistent->factoryOptionLookup());

  // The temporary engine edits the persistent engine's settings area; a
  // block the engine does not own is worked on in a copy and written back.
  std::unique_ptr<JXPrivateDevMode> foreignSettings;
  // When the shared block belongs to the persistent engine, edits land in it directly and need no
  // copying back.
  if (user->settings == persistent->workingSettings().Data()) {
    engine.SetSettingsBlock(&persistent->workingSettings());
  } else {
    foreignSettings = std::make_unique<JXPrivateDevMode>(user->settings, kJXExpandedSize);
    engine.SetSettingsBlock(foreignSettings.get());
  }
  // Both are views, so a write through them changes the block underneath. If devmode.block is
  // replaced, priv must be taken again.
  JXBlock settings = engine.workingSettings().View();
  JXBlock priv = devmode.block->View();

  // These cached values are taken before any reason is handled, so they show the state at entry
  // and not the result of this call's changes.
  engine.cachedBooklet_ = static_cast<int32_t>(settings.U32(JXOffset::Booklet));
  engine.velmarProcessing_ = IsVelmarProcessing(priv.Data(), priv.Size()) ? 1 : 0;
  engine.convertProcessing_ = IsConvertDevModeProcessing(priv.Data(), priv.Size()) ? 1 : 0;
  engine.cachedPageOrder_ = static_cast<int32_t>(settings.U32(treefield::kReversePageOrder));
  engine.SetXmlParser(user->xmlParser);
  engine.dynamicRender_ = persistent->dynamicRender();
  engine.rightToLeft_ = persistent->rightToLeft();

  // The spooling mode is updated only when tree and settings disagree. For example, Sel 1 against
  // a stored 0 triggers it, as does Sel 0 against a stored 1; equal values or a missing item do
  // not.
  OPTITEM* pageOrder = ItemById(core, kPageOrderItem);
  if (pageOrder && ((pageOrder->Sel == 0 && engine.cachedPageOrder_ == 1) ||
                    (pageOrder->Sel == 1 && engine.cachedPageOrder_ == 0)))
    engine.UpdateSpoolingMode(user->xmlParser);

  const int32_t pdl = static_cast<int32_t>(priv.U32(treefield::kPdlType));
  // The rule needs the PCL6 language and a queue without the hybrid path value. It is worked out
  // once and used by the selection, apply and set-active cases.
  const bool textAsBlackRule = !HybridPathSupported(copy.hPrinter) && pdl == PDL_PCL6;
  LONG result = CPSUICB_ACTION_NONE;
  // Can be null for some reasons, so code below tests it, or tests a keyword match that implies
  // it.
  OPTITEM* current = param->pCurItem;
  const std::u16string keyword = ItemKeyword(current);

  switch (param->Reason) {
    case CPSUICB_REASON_SEL_CHANGED: {
      result = CPSUICB_ACTION_OPTIF_CHANGED;
      // The tree is stored first because the rules that follow read and correct the settings area.
      engine.StoreTreeOnSelectionChange();
      // The staples and holes a sheet allows follow its orientation.
      if (current && (current->DMPubID == kFeatureIdOrientation || current->DMPubID == kOemOrientationItem))
        engine.RefreshFinishingForTreeOrientation();
      // Printing back to front does not go with separator pages.
      if (pageOrder && pageOrder->Sel == 1) {
        char16_t caption[256] = {}, text[256] = {};
        // Loads a string in the UI language, or copies the English fallback if there is no
        // resource module or no such string. The limit of 255 leaves room for the terminator in
        // the 256-character buffers, and a fallback must fit them too.
        auto load = [&](int id, const char16_t* fallback, char16_t* out) {
          if (!engine.resourceModule() || LoadStringForUILanguage(engine.resourceModule(), id, out, 255) <= 0) {
            std::u16string f(fallback);
            std::memcpy(out, f.c_str(), (f.size() + 1) * sizeof(char16_t));
          }
        };
        load(6297, u"Separator Selection", caption);
        // The two separator settings are independent, so one change can bring up two messages.
        // Each setting is cleared after its message, which keeps the message from coming back on
        // the next change.
        if (settings.U32(treefield::kSeparatorPage) != 0) {
          load(6296, u"Separator Page will be turned off for this feature", text);
          ShowMessage(param->hDlg, text, caption, 0);
          settings.SetU32(treefield::kSeparatorPage, 0);
        }
        if (settings.U32(treefield::kSeparatorFlags) & 0x10) {
          load(7487, u"Separator Page (Alternate) will be turned off for this feature", text);
          ShowMessage(param->hDlg, text, caption, 0);
          // Clears just this flag and keeps its neighbours: 0x13 becomes 0x03.
          settings.SetU32(treefield::kSeparatorFlags, settings.U32(treefield::kSeparatorFlags) & ~0x10u);
        }
      }
      if (textAsBlackRule) engine.ApplyTextAsBlackToItem(queue);
      // A match here means the keyword is not empty, so current is known to be non-null inside
      // this block.
      if (EqualsNoCase(keyword.c_str(), u"JXMinimizeMargins")) {
        // Both fields are filled before the pop-up runs. Only selection 1 leaves them set; any
        // other selection puts both back to 0 in the else branch.
        ui->minimizeMarginsChanged = 1;
        ui->minimizeMarginsSelection = current->Sel;
        if (current->Sel == 1) {
          engine.RunMinimizeMarginsPopUp();
          if (engine.IsBorderlessPaperSelected()) {
            engine.UpdateBorderlessItems();
            settings.SetU32(JXOffset::FitToOtherSize, 0);
            settings.SetU32(JXOffset::ScaleToFit, 0);
            settings.SetU32(JXOffset::PageAlignment, 0);
          }
        } else {
          ui->minimizeMarginsChanged = 0;
          ui->minimizeMarginsSelection = 0;
        }
      }
      // A failed read and a tiling of 0 both count as no poster. The quick-set difference is only
      // ever raised here; turning the poster off does not clear it.
      int32_t tiling = 0;
      if (engine.GetPosterPrintingSelection(&tiling) && tiling != 0) {
        ui->finishingTab().posterPrinting = 1;
        settings.SetU32(JXOffset::DiffersFromQuickSet, 1);
      } else {
        ui->finishingTab().posterPrinting = 0;
      }
      // A new paper can change which duplex options are constrained, so the duplex and manual
      // two-sided items are set again from the stored duplex value.
      if (current && current->DMPubID == kFeatureIdFormName) engine.SyncDuplexWithDevmode();
      if (engine.IsBannerPaperSelected() && !(pageOrder && pageOrder->Sel == 1)) engine.UpdateBorderlessItems();
      // The page-order feature has to act only when the stored duplex is not 1 or tab sheets are
      // in use. With tab sheets the global override is raised before the feature is called.
      if (current && current->DMPubID == kOemPageOrderItem &&
          (settings.U16(treefield::kDuplex) != 1 || settings.I32(JXOffset::TabSheetsInUse) > 0)) {
        if (settings.I32(JXOffset::TabSheetsInUse) > 0) g_pageOrderOverride.store(1);
        FeatureManagerFactory* factory = engine.GetFeatureManagerFactory();
        FeatureManager* manager = factory ? factory->GetFeatureManager(pdl) : nullptr;
        // The feature is looked up only while the engine's list is empty. If no factory, manager
        // or feature is found the list stays empty and the step is skipped.
        if (manager && engine.treeFeatures().empty()) {
          manager->SetPrinterAndModel(copy.pPrinterName, engine.GetModelName().GetWide());
          if (Feature* feature = manager->GetFeature(u"JXPageOrder")) engine.treeFeatures().push_back(feature);
        }
        if (!engine.treeFeatures().empty()) {
          // The feature is driven by a made-up command notification with no real control behind
          // it. The notification and the engine it points to are locals, valid for the length of
          // this call.
          NOTIFICATION n;
          n.treeView = &engine;
          n.message = WM_COMMAND;
          n.controlId = 1000;
          n.settings = &engine.workingSettings();
          engine.treeFeatures().front()->HandleNotification(&n);
        }
      }
      if (engine.IsPosterPrintingAvailable()) {
        std::u16string poster;
        if (engine.ReadOption(u"JXPosterPrinting", &poster) && EqualsNoCase(poster.c_str(), u"TRUE"))
          engine.SetPageOrder(0);
        OPTITEM* sui = ItemByKeyword(core, u"JXPosterPrintingOptionSUI");
        if (sui && sui->Sel != 0) {
          // The stored duplex is set to 1 before SyncDuplexWithDevmode below, which reads it. With
          // 1 the sync selects no duplex and leaves the manual flag at 0; a stored 2 would bring
          // two-sided printing back.
          settings.SetU16(treefield::kDuplex, 1);
          // A booklet cannot stay on with a poster, so the cached value and the stored one are
          // cleared together and the sheet goes back to one page.
          if (engine.cachedBooklet_) {
            engine.cachedBooklet_ = 0;
            settings.SetU32(JXOffset::Booklet, 0);
            settings.SetU32(treefield::kPagesPerSheet, 1);
            // On large paper ScaleToFit and PageAlignment keep their values. FitToOtherSize is
            // cleared further down in either case.
            if (!engine.IsLargePaperSelected(queue))
              for (size_t f : {JXOffset::FitToOtherSize, JXOffset::ScaleToFit, JXOffset::PageAlignment})
                settings.SetU32(f, 0);
          }
          OPTITEM* margins = ItemByKeyword(core, u"JXMinimizeMargins");
          if (margins && margins->Sel != 0) {
            std::u16string option;
            if (engine.GetDefaultOption(u"JXMinimizeMargins", &option))
              core->SetOption(u"JXMinimizeMargins", option.c_str(), 1);
          }
          engine.SetDuplex(1);
          SelectCoreFeatureOptionIndex(core, u"JXMinimizeMargins", 0, 1);
          SelectCoreFeatureOptionIndex(core, u"JXUseAutoDuplexUnit", 0, 1);
          engine.SyncDuplexWithDevmode();
          engine.SetPageOrder(0);
          if (engine.IsBorderlessPaperSelected()) engine.UpdateBorderlessItems();
          settings.SetU32(treefield::kPagesPerSheet, 1);
          settings.SetU32(JXOffset::FitToOtherSize, 0);
          SelectCoreFeatureOptionIndex(core, u"JXMinimizeMargins", 0, 1);
        }
      }
      if (current) {
        // Shows or hides the extended push button beside the current item. OPTIF_CHANGED tells the
        // tree UI to redraw the item; without it the new flag would not show.
        auto showPush = [&](bool show) {
          if (show)
            current->Flags &= ~static_cast<DWORD>(OPTIF_EXT_HIDE);
          else
            current->Flags |= OPTIF_EXT_HIDE;
          current->Flags |= OPTIF_CHANGED;
        };
        // The three slider options show their button only at selection 1, whereas the poster
        // option shows it at any selection other than 0.
        if (EqualsNoCase(keyword.c_str(), u"JXDryTimeOption") || EqualsNoCase(keyword.c_str(), u"JXInkVolumeOption") ||
            EqualsNoCase(keyword.c_str(), u"JXOverSprayOption"))
          showPush(current->Sel == 1);
        else if (EqualsNoCase(keyword.c_str(), u"JXSendJobAsBitmap"))
          engine.UpdateSendJobAsBitmap();
        else if (EqualsNoCase(keyword.c_str(), u"JXPosterPrintingOptionSUI"))
          showPush(current->Sel != 0);
        if (!keyword.empty()) engine.ApplySliderPushButtonRule(ui);
      }
      // A null output turns ReadOption into a test of whether the feature can be read.
      // JXOptimizeFor takes precedence; the maximum-detail rule runs only when it is absent.
      if (engine.ReadOption(u"JXReducedResolution", nullptr)) {
        if (engine.ReadOption(u"JXOptimizeFor", nullptr)) {
          user->xmlParser->RunMacro(u"macro_JXOptimizeFor", engine.coreHelper());
        } else if (engine.ReadOption(u"JXMaximumDetail", nullptr)) {
          engine.ApplyMaximumDetailRule();
        }
      }
      engine.ApplySendAsBitmapRule();
      break;
    }
    case CPSUICB_REASON_EXTPUSH: {
      // The poster item's button opens the tile dialog and reports no action. The other items go
      // on to the slider dialog.
      if (EqualsNoCase(keyword.c_str(), u"JXPosterPrintingOptionSUI")) {
        RunTileSelectionDialog(persistent, param, queue, keyword.c_str(), sheet->hModule);
        result = CPSUICB_ACTION_NONE;
      } else {
        // For PostScript the dry-time and ink-volume features carry a JCL prefix, while the
        // over-spray feature has one name for all languages.
        const bool ps = pdl == PDL_PS;
        const char16_t* slider = nullptr;
        if (EqualsNoCase(keyword.c_str(), u"JXDryTimeOption")) slider = ps ? u"JCLJXDryTime" : u"JXDryTime";
        if (EqualsNoCase(keyword.c_str(), u"JXInkVolumeOption")) slider = ps ? u"JCLJXInkVolume" : u"JXInkVolume";
        if (EqualsNoCase(keyword.c_str(), u"JXOverSprayOption")) slider = u"JXOverSpray";
        RunSliderDialog(persistent, param, ui, slider, sheet->hModule);
        // The value is applied through the temporary engine, and the tree is reported as changed
        // only if that succeeds.
        if (slider && engine.ApplySliderValue(ui, keyword.c_str(), slider)) result = CPSUICB_ACTION_OPTIF_CHANGED;
      }
      break;
    }
    case CPSUICB_REASON_APPLYNOW: {
      engine.ApplySendAsBitmapRule();
      // Storing is skipped only when the first flag is set and the second is not. With flags 1 and
      // 0 the tree is not stored; with 0 and 0, or 1 and 1, it is.
      if (!engine.velmarProcessing_ || engine.convertProcessing_) engine.StoreTreeOnApply(queue);
      if (persistent->dmcExportState() == -1 || engine.convertProcessing_) {
        ui->ExportDMCSettings(u"Printing/");
        ui->preSets().StoreQuickSetName(&engine.workingSettings());
      }
      if (textAsBlackRule) engine.ApplyTextAsBlackToItem(queue);
      // Taken after the rules above, so the snapshot holds the corrected selections. The reverted
      // case restores from this persistent engine.
      persistent->SnapshotDriverItemSelections(1);
      break;
    }
    case CPSUICB_REASON_OPTITEMS_CREATED: {
      // The flag is kept in the persistent engine because the temporary one is new on each call;
      // otherwise the version would be appended to the title again.
      if (persistent->titleVersionAppended() == 0) {
        engine.AppendVersionToSheetTitle(param->hDlg);
        persistent->SetTitleVersionAppended(1);
      }
      engine.ApplyUnattendedSheetRule(param->hDlg, copy.hPrinter, 0, devmode.block.get());
      break;
    }
    case CPSUICB_REASON_ITEMS_REVERTED: {
      result = engine.RestoreSnapshotSelections(persistent);
      // The push-button rules run after the restore because the selections that decide button
      // visibility have just changed.
      engine.ApplySliderPushButtonRule(ui);
      engine.ApplyPushButtonRule(ui);
      break;
    }
    case CPSUICB_REASON_SETACTIVE: {
      result = CPSUICB_ACTION_OPTIF_CHANGED;
      engine.StoreTreeOnSetActive();
      // The value sits in the temporary engine, so it is handed to the persistent one before it is
      // lost.
      persistent->SetCachedColorSelection(engine.cachedColorSelection_);
      // The administrator's record at the start of the parser says itself
      // whether it is present.
      engine.CopyMediaAndQualityGroupNames(user->xmlParser);
      DWORD updateNow = 0;
      bool ranUpdateNow = false;
      // The extra pass needs a non-zero value on the queue, a page window and no mark on that
      // window. A set-active call that finds the mark goes on without the pass.
      if (ReadDword(sheet->hPrinter, u"QuesUpdateNow", &updateNow) && updateNow != 0 && param->hDlg &&
          !GetPropW(param->hDlg, kUpdateNowProperty)) {
        // GetPropW reports a missing property as null, so the stored value must not be null for
        // the mark to be seen.
        SetPropW(param->hDlg, kUpdateNowProperty, sheet->hPrinter ? sheet->hPrinter : reinterpret_cast<HANDLE>(1));
        // The nested pass reads and writes the caller's block: hand it what
        // this call changed so far and take its result back.
        devmode.PackTo(sheet->pOEMDM);
        if (foreignSettings) std::memcpy(user->settings, foreignSettings->Data(), kJXExpandedSize);
        // The notification belongs to the caller, so its reason is changed only for the nested
        // call and put back right after. The nested result is dropped; this case reports a change
        // itself.
        param->Reason = CPSUICB_REASON_SEL_CHANGED;
        RunDocumentTree(param, sheet);
        param->Reason = CPSUICB_REASON_SETACTIVE;
        // The nested pass packed its result into the caller's block. Without unpacking it again,
        // the packing at the end of this call would overwrite that result with the older state.
        ExpandedDevmode again;
        if (again.Unpack(sheet->pOEMDM)) {
          // The move frees the old block, so both the sheet copy and the view must be pointed at
          // the new one. The settings view needs no such step, because its block is refilled in
          // place.
          devmode.block = std::move(again.block);
          copy.pOEMDM = devmode.block.get();
          priv = devmode.block->View();
        }
        if (foreignSettings) std::memcpy(foreignSettings->Data(), user->settings, kJXExpandedSize);
        if (HWND frame = GetParent(param->hDlg))
          SetWindowPos(frame, HWND_BOTTOM, -500, -500, 500, 500, SWP_NOACTIVATE | SWP_HIDEWINDOW);
        engine.updateNowPass_ = 1;
        ranUpdateNow = true;
      }
      engine.ApplyUnattendedSheetRule(param->hDlg, copy.hPrinter, 1, devmode.block.get());
      if (textAsBlackRule) engine.ApplyTextAsBlackToItem(queue);
      engine.ApplySliderPushButtonRule(ui);
      // The rule's answer replaces the result only when it is not zero, so a zero keeps the change
      // already reported.
      if (pdl == PDL_PS)
        if (int32_t faceUp = engine.ApplyFaceUpRule()) result = faceUp;
      if (engine.IsPosterPrintingAvailable()) {
        std::u16string poster;
        if (engine.ReadOption(u"JXPosterPrinting", &poster) && EqualsNoCase(poster.c_str(), u"TRUE"))
          engine.SetPageOrder(0);
        OPTITEM* sui = ItemByKeyword(core, u"JXPosterPrintingOptionSUI");
        if (sui && sui->Sel != 0) {
          engine.SetPageOrder(0);
          SelectCoreFeatureOptionIndex(core, u"JXMinimizeMargins", 0, 1);
        }
      }
      if (pdl == PDL_PCL5 && engine.ReadOption(u"DisableTTAsBitmapsSetting", nullptr))
        core->DisableFeature(u"TTAsBitmapsSetting", -1, 1);
      // Only the call that set the mark removes it, and not before its own rules are done.
      if (ranUpdateNow) {
        RemovePropW(param->hDlg, kUpdateNowProperty);
        result = CPSUICB_ACTION_OPTIF_CHANGED;
      }
      break;
    }
    case CPSUICB_REASON_KILLACTIVE: {
      engine.StoreDocumentTreeInSettings();
      if (!engine.velmarProcessing_) engine.UpdatePagesPerSheetForJobIntent(queue);
      // Written through the view into the expanded block; it reaches the caller with the packing
      // below.
      priv.SetI32(treefield::kStartPage, -1);
      ui->preSets().DetachIfFeaturesChanged();
      break;
    }
    default:
      break;
  }

  // Tail of every call.
  HideTreePageButtons(param->hDlg);
  engine.HideInternalFeatures(queue);
  // The language is read again rather than taken from pdl, since the set-active case may have
  // replaced the private devmode in the meantime.
  if (priv.U32(treefield::kPdlType) == PDL_PCL3) {
    engine.ResetPrintPathItem(queue);
    engine.ApplyBitsPerPixelForPQGroup();
  }
  if (HybridPathSupported(copy.hPrinter)) engine.HidePrintPathItem(queue);
  // Must come after the last rule that can touch the private devmode: later changes to the
  // expanded block would be lost with it.
  devmode.PackTo(sheet->pOEMDM);
  if (foreignSettings) std::memcpy(user->settings, foreignSettings->Data(), kJXExpandedSize);
  // The helper and any copied settings are destroyed before the engine, so the engine lets go of
  // every borrowed pointer first.
  engine.SetCoreHelper(nullptr);
  engine.SetCommonUIParam(nullptr);
  engine.SetSettingsBlock(nullptr);
  return result;
}
