// The standard Printing Shortcuts page: its dialog procedure, the shortcut
// list, the custom-settings state, the change check, the preview that
// switches the orientation, and the help of its controls.
#include <algorithm>
#include <cstring>
#include <string>

#include "foundation/driver_files.h"
#include "foundation/html_help.h"
#include "foundation/page_banners.h"
#include "platform/text.h"
#include "settings/coreui/oem_cui_core_helper.h"
#include "ui/core/jx_print_ui.h"
#include "ui/features/jx_xml_parser.h"
#include "ui/shortcuts/standard_tab.h"
#include "win32/commctrl.h"
#include "win32/gdi.h"
#include "win32/prsht.h"
#include "win32/shell.h"
#include "win32/system.h"
#include "win32/user.h"
#include "win32/xml.h"

using namespace docui;
namespace f = docuifield;

namespace {

// Callers write through the returned block as well as read it, so a value set by one step, such as
// the custom flag, is what a later call to Working is meant to see.
JXBlock Working(PageContext* context) { return context->treeView->workingSettings().View(); }

// The settings as the property sheet holds them, against which NotifyIfChanged compares the page.
// Without page parameters or a private devmode the result is a default-constructed block, not an
// error.
JXBlock SheetBlock(const CJXDocUITab* tab) {
  OEMUIPSPARAM* param = tab->pageParam();
  return param && param->pOEMDM ? static_cast<JXPrivateDevMode*>(param->pOEMDM)->View() : JXBlock();
}

bool SameNoCase(const std::u16string& a, const std::u16string& b) {
  return platform::EqualsNoCase(a.c_str(), b.c_str());
}

// An id that the dialog does not have is skipped, so callers can pass controls without checking
// for them. Visibility and enabling are separate: the row pictures, for example, are hidden but
// stay enabled.
void ShowControl(HWND page, int id, bool show, bool enable) {
  HWND control = GetDlgItem(page, id);
  if (!control) return;
  ShowWindow(control, show ? SW_SHOW : SW_HIDE);
  EnableWindow(control, enable ? TRUE : FALSE);
}

// Copies at most chars - 1 characters and then ends the text, so 256 leaves room for 255. A null
// text gives an empty string. chars must be at least 1, because the terminator is written in any
// case.
void CopyText(char16_t* out, size_t chars, const char16_t* text) {
  size_t i = 0;
  for (; text && text[i] && i + 1 < chars; ++i) out[i] = text[i];
  out[i] = 0;
}

// The messages the page handles; the others answer FALSE untouched.
bool Handled(UINT message) {
  switch (message) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_PAINT:
    case WM_ERASEBKGND:
    case WM_SETCURSOR:
    case WM_DRAWITEM:
    case WM_HELP:
    case WM_CONTEXTMENU: return true;
    default: return false;
  }
}

// The two preview buttons' area, 10 pixels wider on each side, in page
// coordinates.
RECT PreviewArea(HWND page) {
  // With one button missing, the area is that of the other; with both missing it stays empty, and
  // invalidating it repaints nothing. For example, buttons at (20,100)-(70,160) and
  // (90,100)-(140,160) join to (20,100)-(140,160) and grow to (10,90)-(150,170).
  RECT area{};
  bool any = false;
  for (int id : {kPortraitPreview, kLandscapePreview}) {
    HWND button = GetDlgItem(page, id);
    RECT r{};
    if (!button || !GetWindowRect(button, &r)) continue;
    // GetWindowRect gives screen coordinates. A RECT is laid out as two POINTs, so a count of 2
    // converts both corners in one call.
    MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
    if (!any) area = r;
    else UnionRect(&area, &area, &r);
    any = true;
  }
  if (any) InflateRect(&area, 10, 10);
  return area;
}

}  // namespace

CJXDocUITab::CJXDocUITab() = default;

// The run-time controls go first, while their id range is still known. The dialog may already be
// gone by now, which DestroyRunTimeControls checks with IsWindow.
CJXDocUITab::~CJXDocUITab() {
  DestroyRunTimeControls();
  ClearCurrentShortcut();
  FreePresetDefinition(&currentShortcut);
}

// The controls are found by id alone, from kFirstDynamicId up to but not including nextDynamicId,
// and gaps in that range do no harm. The counter is reset even when the dialog no longer exists,
// so the next build numbers from the start and RowOfControl matches nothing until then.
void CJXDocUITab::DestroyRunTimeControls() {
  if (dialog && IsWindow(dialog))
    for (int id = kFirstDynamicId; id < nextDynamicId; ++id)
      if (HWND control = GetDlgItem(dialog, id)) DestroyWindow(control);
  nextDynamicId = kFirstDynamicId;
}

// Hides the pictures of row from and the rows after it; earlier rows are untouched, and a from of
// kRows or more does nothing.
void CJXDocUITab::HideRowPictures(int from) {
  for (int i = from; i < kRows; ++i) ShowControl(dialog, kRowPictureFirst + i, false, true);
}

INT_PTR CALLBACK CJXDocUITab::DialogProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  // A C++ exception must not leave a callback that the system calls, so one thrown by a handler
  // ends here and the message is answered with FALSE.
  try {
    if (message == WM_INITDIALOG) {
      // For a property page, the lParam of WM_INITDIALOG points to the PROPSHEETPAGEW it was
      // created from, and the lParam of that structure carries the page context.
      const auto* sheet = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
      auto* context = sheet ? reinterpret_cast<PageContext*>(sheet->lParam) : nullptr;
      auto* tab = context ? static_cast<CJXDocUITab*>(context->tab) : nullptr;
      if (!tab || !context->treeView || !context->ui) {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
      }
      return tab->OnInitDialog(page, context);
    }
    if (!Handled(message)) return FALSE;
    // DWLP_USER is null until OnInitDialog stores the context near its end, so notifications from
    // controls that are filled during initialization stop at the check below instead of being
    // handled half set up.
    auto* context = reinterpret_cast<PageContext*>(GetWindowLongPtrW(page, DWLP_USER));
    auto* tab = context ? static_cast<CJXDocUITab*>(context->tab) : nullptr;
    if (!tab || !tab->pageParam() || !tab->pageParam()->pOEMDM || !context->treeView || !context->ui) {
      SetLastError(ERROR_INVALID_DATA);
      return FALSE;
    }
    switch (message) {
      case WM_COMMAND: return tab->OnCommand(context, LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
      case WM_NOTIFY: return tab->OnNotify(context, reinterpret_cast<const NMHDR*>(lParam));
      case WM_PAINT: {
        PAINTSTRUCT paint{};
        HDC dc = BeginPaint(page, &paint);
        DrawTabBanner(page, dc, tab->pageModule);
        EndPaint(page, &paint);
        // The preview settings are gathered anew for every paint. That is why the other methods
        // just invalidate the preview area after a change and need not hand the preview any data.
        tab->FillPreviewSettings(context);
        if (context->preview) {
          context->preview->LoadSettings(tab->previewSettings);
          context->preview->Paint();
        }
        return 0;
      }
      // FALSE leaves the erasing of the background to the dialog manager.
      case WM_ERASEBKGND: return FALSE;
      case WM_SETCURSOR: {
        // WM_SETCURSOR reaches the page from its child windows too, with the window under the
        // pointer in wParam, so the hand cursor can be chosen here without subclassing the
        // buttons.
        HWND over = reinterpret_cast<HWND>(wParam);
        const bool preview = over && (over == tab->portraitPreview || over == tab->landscapePreview);
        SetCursor(LoadCursorW(nullptr, preview ? IDC_HAND : IDC_ARROW));
        // A dialog procedure passes the real result of this message through DWLP_MSGRESULT. TRUE
        // there ends the processing, so the cursor just set is not replaced by the default one.
        SetWindowLongPtrW(page, DWLP_MSGRESULT, TRUE);
        return TRUE;
      }
      case WM_DRAWITEM: tab->DrawItem(context, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)); return TRUE;
      case WM_HELP:
      case WM_CONTEXTMENU: tab->ShowHelp(context, message, wParam, lParam); return 0;
      default: return FALSE;
    }
  } catch (...) {
  }
  return FALSE;
}

// Sets up in a fixed order: handles and texts first, then the shortcut list, then either the
// custom state or the rows of the current shortcut, and the context in DWLP_USER near the end. The
// later steps use dialog, pageModule, customText and the handles stored at the top.
BOOL CJXDocUITab::OnInitDialog(HWND page, PageContext* context) {
  CJXPrintUI* ui = context->ui;
  dialog = page;
  // The user interface's resource module is preferred, and the tab's own one stands in when there
  // is none.
  pageModule = ui->uiResourceModule() ? ui->uiResourceModule() : resourceModule();
  CopyHelpFilePath(helpFilePath, context->queueInfo ? context->queueInfo->helpFile : u"");
  publicDevmode = pageParam() ? pageParam()->pPublicDM : nullptr;
  interactive = 1;
  helpButton = GetDlgItem(page, kHelp);
  portraitPreview = GetDlgItem(page, kPortraitPreview);
  landscapePreview = GetDlgItem(page, kLandscapePreview);
  shortcutCombo = GetDlgItem(page, kShortcutList);
  scalingEdit = GetDlgItem(page, kScalingEdit);
  copiesEdit = GetDlgItem(page, kCopiesEdit);
  scalingLabel = GetDlgItem(page, kScalingLabel);
  copiesLabel = GetDlgItem(page, kCopiesLabel);
  scalingSpin = GetDlgItem(page, kScalingSpin);
  copiesSpin = GetDlgItem(page, kCopiesSpin);
  dimensionsText = GetDlgItem(page, kDimensions);

  static const struct {
    int control, id;
    const char16_t* english;
  } kTexts[] = {{kShortcutGroup, 4256, u"&What do you want to do?"},
                {kPortraitPreview, 3072, u"Portrait"},
                {kLandscapePreview, 3073, u"Landscape"},
                {kPrintingHelp, 4219, u"Pri&nting Help"},
                {kHelp, 797, u"&Help"},
                {kCustomText1, 4282, u"One or more custom settings have been selected from the other tabs."},
                {kCustomText2, 4460, u"To view the current settings, click on the other tabs."},
                {kCustomText3, 4461,
                 u"To reset the settings, re-select the type of printing you want to do from the \"What do you "
                 u"want to do?\" menu, above."}};
  for (const auto& t : kTexts)
    if (HWND control = GetDlgItem(page, t.control)) SetResourceText(t.id, control, t.english);
  SetResourceText(kTitleStringId, page, u"Printing Shortcuts");

  printingHelpAvailable = IsPageProductHelpAvailable(ui, kHelpKind) ? 1 : 0;
  // customText must not stay empty: it is shown in the list, stored as the shortcut name and
  // compared in NotifyIfChanged. A failed load or an empty string therefore falls back to the
  // English text.
  if (!resourceModule() || LoadStringForUILanguage(resourceModule(), kCustomStringId, customText, 256) <= 0 ||
      !customText[0])
    CopyText(customText, 256, u"Custom Print Settings");
  CJXTreeView* tree = context->treeView;
  // The flag lives in the tree view, not in this page, so a title that already carries the version
  // does not get it a second time.
  if (!tree->titleVersionAppended()) {
    tree->AppendVersionToSheetTitle(page);
    tree->SetTitleVersionAppended(1);
  }

  JXBlock w = Working(context);
  // Three cases follow. With the custom flag set, the page shows the custom state. With just a
  // name, the rows of that shortcut are built. With neither, the first list entry is selected and
  // BuildShortcutControls is called with true, as it is when the user picks a shortcut.
  const bool named = !w.Text(f::kShortcutName, 256).empty();
  const bool custom = w.U32(f::kCustomSettings) != 0;
  FillShortcutList(context, named || custom);
  if (custom) {
    w.SetText(f::kShortcutName, 256, customText);
    ShowCustomState(context);
  } else {
    BuildShortcutControls(pageModule, context, !named);
    // The first shortcut, applied, is the current one: the list's edit
    // field shows its name again after typing.
    if (!named) w.SetText(f::kShortcutName, 256, currentShortcut.name);
  }
  // The flag is read again after the branch, so that a flag raised while the rows were being built
  // also leads to the custom state.
  if (w.U32(f::kCustomSettings)) {
    w.SetText(f::kShortcutName, 256, customText);
    ShowCustomState(context);
  }
  UpdateControlStates(context);
  CJXUtility::SubclassPrintedOnText(page);
  tree->EnsurePrivateDevmode();
  // From here on DialogProc finds the context and handles the page's messages; stored earlier, it
  // would let control notifications run against a page still being built.
  SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<LONG_PTR>(context));
  OSVERSIONINFOW version{};
  // GetVersionExW fails unless the size member is filled in first. The context-help style is then
  // added just for Windows versions below 6.
  version.dwOSVersionInfoSize = sizeof version;
  if (GetVersionExW(&version) && version.dwMajorVersion < 6)
    SetWindowLongPtrW(page, GWL_EXSTYLE, GetWindowLongPtrW(page, GWL_EXSTYLE) | WS_EX_CONTEXTHELP);
  if (w.U16(JXOffset::Duplex) != 1) tree->SetPageOrder(0);
  return TRUE;
}

// Refills the combo box from the presets in the XML and selects an entry: the one named in the
// working settings if byName is set and a match exists, otherwise the first. Without a loaded
// parser or a preset list the combo box is left as it was.
void CJXDocUITab::FillShortcutList(PageContext* context, bool byName) {
  CJXXmlParser* parser = context->ui->GetXmlParser();
  IXMLDOMNodeList* presets = parser && parser->XMLParserBase::loaded() ? parser->section(kXmlPresets) : nullptr;
  if (!presets || !shortcutCombo) return;
  SendMessageW(shortcutCombo, CB_RESETCONTENT, 0, 0);
  const std::u16string wanted = Working(context).Text(f::kShortcutName, 256);
  LONG count = 0;
  presets->get_length(&count);
  int selection = -1, listed = 0;
  for (LONG i = 0; i < count; ++i) {
    IXMLDOMNode* preset = nullptr;
    if (presets->get_item(i, &preset) != S_OK || !preset) continue;
    // The attribute text is an array that this loop must free, and the node must be released,
    // whether or not the preset has a name; delete[] accepts the null of a missing one.
    char16_t* name = nullptr;
    if (XMLParserBase::GetAttributeText(preset, u"name", &name) && name) {
      // listed counts the entries added so far, which equals the list index as long as the combo
      // box does not sort. With presets "A", one without a name and "B", the search for "B" gives
      // 1, not 2.
      SendMessageW(shortcutCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
      // The selection is the list entry of that name: a preset without a
      // name has no entry and moves no later one.
      if (byName && selection < 0 && SameNoCase(name, wanted)) selection = listed;
      ++listed;
    }
    delete[] name;
    preset->Release();
  }
  // CB_SETCURSEL sends no CBN_SELCHANGE, so filling the list does not run PickShortcut.
  SendMessageW(shortcutCombo, CB_SETCURSEL, WPARAM(selection < 0 ? 0 : selection), 0);
}

// Turns the page from shortcut rows to the custom texts. The callers enter with the custom flag
// set in the working settings, because UpdateControlStates reads it to decide whether those texts
// appear.
void CJXDocUITab::ShowCustomState(PageContext* context) {
  for (int i = 0; i < kRows; ++i) {
    ShowControl(dialog, kRowPictureFirst + i, false, true);
    ShowControl(dialog, kRowPlaceFirst + i, false, true);
  }
  // Must come before UpdateControlStates, which hides the number edits by these flags. Cleared
  // flags also keep NotifyIfChanged from reading the hidden edits.
  scalingShown = copiesShown = 0;
  UpdateControlStates(context);
  if (shortcutCombo) SetWindowTextW(shortcutCombo, customText);
  DestroyRunTimeControls();
  ClearCurrentShortcut();
  // The emptied shortcut takes the custom name, so NotifyIfChanged compares that name with the
  // stored one, and no feature of the former shortcut counts as a change.
  CopyText(currentShortcut.name, 256, customText);
  currentShortcut.bitmapId = kCustomBitmap;
}

// Brings the fixed controls in line with printingHelpAvailable, scalingShown, copiesShown and the
// custom flag. It changes none of them, so it has to be called again after one is set.
void CJXDocUITab::UpdateControlStates(PageContext* context) {
  const bool help = printingHelpAvailable != 0;
  ShowControl(dialog, kPrintingHelp, help, help);
  for (int id : {kScalingLabel, kScalingEdit, kScalingSpin, kScalingPicture})
    ShowControl(dialog, id, scalingShown != 0, scalingShown != 0);
  for (int id : {kCopiesLabel, kCopiesEdit, kCopiesSpin, kCopiesPicture})
    ShowControl(dialog, id, copiesShown != 0, copiesShown != 0);
  const bool custom = Working(context).U32(f::kCustomSettings) != 0;
  for (int id : {kCustomText1, kCustomText2, kCustomText3}) ShowControl(dialog, id, custom, true);
  ShowControl(dialog, kDimensions, false, false);
}

// Gives the index in currentShortcut.features of the row whose main control has this id, or -1.
// Ids of fixed controls fail the range test, and a run-time id that is no feature's controlId also
// gives -1.
int CJXDocUITab::RowOfControl(int id) const {
  if (id < kFirstDynamicId || id >= nextDynamicId) return -1;
  for (int i = 0; i < currentShortcut.featureCount && currentShortcut.features; ++i)
    if (currentShortcut.features[i] && currentShortcut.features[i]->controlId == id) return i;
  return -1;
}

// The area belongs to the page, not to the buttons, so this leads to WM_PAINT in DialogProc, where
// the preview is loaded and painted again.
void CJXDocUITab::InvalidatePreview(bool erase) {
  const RECT area = PreviewArea(dialog);
  InvalidateRect(dialog, &area, erase ? TRUE : FALSE);
}

BOOL CJXDocUITab::OnCommand(PageContext* context, WORD id, WORD code, HWND control) {
  // Looked up before the switch, as handlers such as PickShortcut can rebuild the rows and thereby
  // change what an id refers to.
  const int row = RowOfControl(id);
  switch (code) {
    case BN_CLICKED:
      if (id == kHelp) {
        const std::u16string path = HelpFile(context);
        ShowContextHelp(dialog, 15243, path.c_str());
        SetFocus(shortcutCombo);
      } else if (id == kPrintingHelp) {
        LaunchPageProductHelp(context->ui, kHelpKind);
      } else if (id == kPortraitPreview || id == kLandscapePreview) {
        SwitchOrientation(context);
      } else if (row >= 0) {
        DocFeatureRecord* feature = currentShortcut.features[row];
        // This row opens a dialog instead of applying an option. Its outcome comes back through
        // imageEnhancementDlg.changed, which the NotifyIfChanged call after the branches picks up.
        if (std::u16string(feature->name) == u"DigitalPhotography") {
          // The dialog's templates are the plug-in's own, as on the
          // Paper/Quality page.
          imageEnhancementDlg.Run(pageParam() && pageParam()->hModule ? static_cast<HMODULE>(pageParam()->hModule)
                                                                      : pageModule,
                                  context->treeView->rightToLeft() ? IDD_DLG_IMAGE_ENHANCEMENT_RTL
                                                                   : IDD_DLG_IMAGE_ENHANCEMENT,
                                  dialog, context);
        } else if (feature->controlKind == kKindCheckBox) {
          ApplyFeature(context, row);
        }
        NotifyIfChanged(context);
        InvalidatePreview(true);
      }
      return TRUE;
    case CBN_SELCHANGE:
      if (id == kShortcutList) {
        PickShortcut(context);
      } else if (row >= 0) {
        ApplyFeature(context, row);
        InvalidatePreview(true);
        NotifyIfChanged(context);
      }
      return TRUE;
    case CBN_EDITCHANGE:
      if (id == kShortcutList) {
        // Typed text never stands: the list shows the current shortcut again.
        SetWindowTextW(shortcutCombo, Working(context).Text(f::kShortcutName, 256).c_str());
        SetFocus(shortcutCombo);
      }
      return TRUE;
    case CBN_DROPDOWN:
      if (id == kShortcutList || row >= 0) CJXUtility::FitComboDropWidth(control ? control : GetDlgItem(dialog, id));
      return TRUE;
    case EN_CHANGE:
      // EN_CHANGE also arrives when the program sets the text, not just on typing. The row is
      // applied here with false, and with true once the edit loses the focus. Scaling alone of the
      // two repaints the preview.
      if (id == kScalingEdit || id == kCopiesEdit) {
        for (int i = 0; i < currentShortcut.featureCount; ++i) {
          const std::u16string name = currentShortcut.features[i]->name;
          if ((id == kScalingEdit && name == u"Scaling") || (id == kCopiesEdit && name == u"Copies"))
            ApplyNumberRow(context, i, false);
        }
        NotifyIfChanged(context);
        if (id == kScalingEdit) InvalidatePreview(false);
      }
      return TRUE;
    case EN_KILLFOCUS:
      if (id == kScalingEdit || id == kCopiesEdit)
        for (int i = 0; i < currentShortcut.featureCount; ++i) {
          const std::u16string name = currentShortcut.features[i]->name;
          if ((id == kScalingEdit && name == u"Scaling") || (id == kCopiesEdit && name == u"Copies"))
            ApplyNumberRow(context, i, true);
        }
      return TRUE;
    default: return FALSE;
  }
}

// Makes the entry just selected in the list the current shortcut. The name is stored after the
// build, because currentShortcut.name is the new one only then, and the change check comes after
// both.
void CJXDocUITab::PickShortcut(PageContext* context) {
  InvalidateRect(GetDlgItem(dialog, kShortcutPicture), nullptr, TRUE);
  JXBlock w = Working(context);
  // Cleared before the rebuild, since UpdateControlStates and DrawItem read the flag and would
  // otherwise go on showing the custom texts and picture.
  w.SetU32(f::kCustomSettings, 0);
  RefreshAfterShortcutChange(context);
  BuildShortcutControls(pageModule, context, true);
  w.SetText(f::kShortcutName, 256, currentShortcut.name);
  UpdateControlStates(context);
  NotifyIfChanged(context);
  InvalidatePreview(true);
}

void CJXDocUITab::SwitchOrientation(PageContext* context) {
  JXBlock w = Working(context);
  // A click on either preview button toggles, whichever one it was. From 1 (portrait) the value
  // becomes 2 (landscape), index becomes 1, and the landscape button gets the focus.
  const WORD orientation = w.U16(JXOffset::Orientation) == 2 ? 1 : 2;
  w.SetU16(JXOffset::Orientation, orientation);
  const int index = orientation == 2 ? 1 : 0;
  IJXCoreUIHelper* helper = context->treeView->coreHelper();
  // The orientation is also held by option items, so those must follow the working settings. The
  // cast gives null for a helper of another kind, and then just the core item below is selected.
  if (auto* oem = dynamic_cast<JXOemCUICoreHelper*>(helper)) {
    OPTITEM* item = nullptr;
    if (oem->FindOemItemByDMPubID(103, &item) == kCoreOk && item) {
      item->Sel = index;
      item->Flags |= OPTIF_CHANGED;
    }
  }
  SelectCoreItemByDMPubID(helper, DMPUB_ORIENTATION, -1, index);
  NotifyIfChanged(context);
  InvalidateRect(dimensionsText, nullptr, TRUE);
  InvalidatePreview(true);
  SetFocus(orientation == 2 ? landscapePreview : portraitPreview);
  // The paper picture turns with the page, and an Orientation row shows the
  // new orientation.
  for (int i = 0; i < currentShortcut.featureCount; ++i) {
    DocFeatureRecord* feature = currentShortcut.features[i];
    const std::u16string name = feature->name;
    if (name == u"PaperSize") {
      InvalidateRect(GetDlgItem(dialog, feature->pictureHolderId), nullptr, TRUE);
    } else if (name == u"Orientation" && feature->optionKeywords) {
      for (int o = 0; o < feature->optionCount; ++o) {
        // Only the portrait keyword is recognized; for landscape the first option that is not
        // PORTRAIT is taken. With PORTRAIT and LANDSCAPE and orientation 2, option 0 fails the
        // comparison and option 1 is selected. If nothing fits, the selection stays.
        const bool portrait = platform::EqualsNoCase(feature->optionKeywords[o], u"PORTRAIT");
        if (portrait == (orientation == 1)) {
          feature->selectedOption = o;
          break;
        }
      }
      HWND combo = GetDlgItem(dialog, feature->controlId);
      const char16_t* text = feature->optionTexts ? feature->optionTexts[feature->selectedOption] : nullptr;
      if (combo && text) {
        // The entry is searched by its text, so the combo box need not list the options in the
        // order of the feature. Selecting it this way sends no CBN_SELCHANGE, so ApplyFeature does
        // not run for a switch already made.
        const LRESULT at = SendMessageW(combo, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(text));
        if (at != CB_ERR) SendMessageW(combo, CB_SETCURSEL, WPARAM(at), 0);
      }
      InvalidateRect(GetDlgItem(dialog, feature->pictureHolderId), nullptr, TRUE);
    }
  }
}

// Compares the page with the settings of the sheet in turn: name, row selections, shown number
// edits, orientation and the image dialog's flag. Once a difference is found the remaining
// comparisons are skipped, and the sheet is told the result.
void CJXDocUITab::NotifyIfChanged(PageContext* context) {
  JXBlock stored = SheetBlock(this);
  bool changed = !SameNoCase(currentShortcut.name, stored.Text(f::kShortcutName, 256));
  // The stored selections are 32-bit values, one per row: row 3 lies at offset 12. The scaling and
  // copies numbers compared below lie in the same array at offsets 40 and 44, so row selections
  // must stay below offset 40.
  for (int i = 0; !changed && i < currentShortcut.featureCount && i < kRows; ++i)
    if (currentShortcut.features[i] &&
        currentShortcut.features[i]->selectedOption != stored.I32(f::kShortcutSelections + 4 * size_t(i)))
      changed = true;
  // The number edits count while their rows are shown: a hidden edit holds
  // no value of the settings.
  if (!changed && scalingShown && scalingEdit) {
    BOOL read = FALSE;
    // GetDlgItemInt returns 0 for text that is no number, so an empty edit is compared as 0.
    const UINT value = GetDlgItemInt(dialog, kScalingEdit, &read, TRUE);
    changed = LONG(value) != stored.I32(f::kShortcutSelections + 40);
  }
  if (!changed && copiesShown && copiesEdit) {
    BOOL read = FALSE;
    const UINT value = GetDlgItemInt(dialog, kCopiesEdit, &read, TRUE);
    changed = LONG(value) != stored.I32(f::kShortcutSelections + 44);
  }
  if (!changed) changed = Working(context).U16(JXOffset::Orientation) != stored.U16(JXOffset::Orientation);
  // The flag is used up by this check: it reports the dialog's change once and is cleared,
  // whatever the comparisons above found.
  if (imageEnhancementDlg.changed) {
    imageEnhancementDlg.changed = 0;
    changed = true;
  }
  HWND sheet = GetParent(dialog);
  if (!changed) {
    SendMessageW(sheet, PSM_UNCHANGED, reinterpret_cast<WPARAM>(dialog), 0);
    return;
  }
  SendMessageW(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(dialog), 0);
  CPreSets& engine = context->ui->preSets();
  // Once the page differs, the preset engine no longer counts a preset as active, and its current
  // name goes back to the default one. The buffer is zeroed first because CopyText writes nothing
  // past its terminator and would leave the tail of a longer name.
  engine.active = false;
  std::memset(engine.currentName, 0, sizeof engine.currentName);
  CopyText(engine.currentName, CPreSets::kNameChars, engine.defaultsName);
}

INT_PTR CJXDocUITab::OnNotify(PageContext* context, const NMHDR* header) {
  if (!header) return FALSE;
  CJXTreeView* tree = context->treeView;
  JXBlock w = Working(context);
  switch (header->code) {
    case UINT(PSN_SETACTIVE): {
      // Remembers the highest page index that was activated; PSN_APPLY uses it to pick the page
      // that commits.
      const int32_t index = tree->GetPropertyPageIndex(kHelpKind);
      if (index > tree->highestPageActivated) tree->highestPageActivated = index;
      InvalidatePreview(false);
      // The custom flag can be set while another page is in front, so the page checks it whenever
      // it becomes active and drops its rows if necessary.
      if (w.U32(f::kCustomSettings)) {
        w.SetText(f::kShortcutName, 256, customText);
        ShowCustomState(context);
      }
      return FALSE;
    }
    // The sheet also sends this to the active page before PSN_APPLY, so the selections are stored
    // by the time of the commit. Custom settings are not captured as the active preset.
    case UINT(PSN_KILLACTIVE):
      w.SetI32(f::kLastActivePage, kTitleStringId);
      StoreSelections(context);
      if (!w.U32(f::kCustomSettings)) context->ui->preSets().CaptureSettingsAsActivePreset(&tree->workingSettings());
      return FALSE;
    case UINT(PSN_APPLY): {
      // Conflicts are resolved before the commit, so that the committed settings are the adjusted
      // ones.
      tree->ResolveSettingConflicts();
      tree->RecheckColorSpaceConstraints();
      const int32_t index = tree->GetPropertyPageIndex(kHelpKind);
      // PSN_APPLY goes to the other created pages of the sheet as well. Just the highest activated
      // one commits, so the settings are not written once per page.
      const bool highest = index == tree->highestPageActivated;
      if (highest) context->ui->CommitDocumentSettings();
      context->ui->preSets().sheetChanged = 0;
      const LONG_PTR result = context->ui->SetPageResult(pageIndex, CPSUI_OK);
      const LONG_PTR answer = result > 0 ? PSNRET_NOERROR : PSNRET_INVALID_NOCHANGEPAGE;
      // The sheet reads the answer from DWLP_MSGRESULT. PSNRET_INVALID_NOCHANGEPAGE keeps the
      // sheet open; PSNRET_NOERROR is 0, so returning it as the dialog result means the same.
      SetWindowLongPtrW(dialog, DWLP_MSGRESULT, answer);
      return answer;
    }
    case UINT(PSN_RESET): return FALSE;
    default: return FALSE;
  }
}

void CJXDocUITab::DrawItem(PageContext* context, const DRAWITEMSTRUCT* draw) {
  if (!draw) return;
  const int id = int(draw->CtlID);
  const bool custom = Working(context).U32(f::kCustomSettings) != 0;
  if (id == kShortcutPicture) {
    // A shortcut without a bitmap of its own gets the custom picture too.
    const int bitmap = currentShortcut.bitmapId == 0 || custom ? kCustomBitmap : currentShortcut.bitmapId;
    CJXUtility::DrawControlBitmap(dialog, pageModule, bitmap, id);
  } else {
    for (int i = 0; i < currentShortcut.featureCount; ++i) {
      DocFeatureRecord* feature = currentShortcut.features[i];
      if (!feature || feature->pictureHolderId != id) continue;
      int bitmap = 0;
      // A bitmap of 0 means nothing is drawn. It stays 0 when the feature has no bitmaps, the
      // selection is out of range or the selected option has none.
      if (feature->optionBitmapIds && feature->selectedOption >= 0 && feature->selectedOption < feature->optionCount &&
          feature->optionBitmapIds[feature->selectedOption])
        bitmap = *feature->optionBitmapIds[feature->selectedOption];
      if (std::u16string(feature->name) == u"PaperSize") {
        const WORD orientation = Working(context).U16(JXOffset::Orientation);
        // Just the one portrait and landscape pair is exchanged to match the orientation; other
        // paper pictures are drawn as they are.
        if (bitmap == kPortraitPaperBitmap && orientation == 2) bitmap = kLandscapePaperBitmap;
        else if (bitmap == kLandscapePaperBitmap && orientation == 1) bitmap = kPortraitPaperBitmap;
      }
      if (bitmap) CJXUtility::DrawControlBitmap(dialog, pageModule, bitmap, id);
      break;
    }
  }
  InvalidatePreview(true);
  InvalidateRect(dimensionsText, nullptr, FALSE);
}

// Fills the table of control and topic pairs and returns their number without the end row. The
// table needs one row more than capacity, because the {0, 0} that ends it is written after the
// last pair even when the table is full.
int CJXDocUITab::BuildHelpTable(PageContext* context, HelpTopicRow* table, int capacity) {
  int n = 0;
  auto add = [&](int control, int topic) {
    // Pairs beyond the limit are dropped silently, so what is added last is lost first.
    if (n < capacity && n < kHelpTableLimit) table[n++] = HelpTopicRow{control, topic};
  };
  add(kShortcutGroup, -1);
  add(kShortcutPicture, -1);
  add(kShortcutList, 15491);
  add(kPrintingHelp, 15499);
  add(kHelp, 15054);
  JXBlock w = Working(context);
  const WORD orientation = w.U16(JXOffset::Orientation);
  const DWORD code = w.U32(f::kPagesPerSheet);
  const bool twoOrFour = code == 2 || code == 4;
  // One of the two preview buttons gets the topic. A code of 2 or 4 swaps the choice: orientation
  // 1 with code 1 takes the portrait button, orientation 1 with code 2 the landscape one, and
  // orientation 2 with code 4 the portrait one again.
  add((orientation == 1 && !twoOrFour) || (orientation == 2 && twoOrFour) ? kPortraitPreview : kLandscapePreview,
      14060);
  for (int id : {kCustomText1, kCustomText2, kCustomText3, kDimensions}) add(id, -1);
  for (int i = 0; i < currentShortcut.featureCount; ++i) {
    const DocFeatureRecord* feature = currentShortcut.features[i];
    if (!feature || !feature->controlId) continue;
    add(feature->controlId, feature->helpId);
    add(feature->pictureHolderId, -1);
    if (feature->labelId) add(feature->labelId, feature->helpId);
    const std::u16string name = feature->name;
    // The spin controls have fixed ids and are not part of the feature record, so they are given
    // the topic of their row here.
    if (name == u"Scaling") add(kScalingSpin, feature->helpId);
    if (name == u"Copies") add(kCopiesSpin, feature->helpId);
  }
  add(kBanner, -1);
  table[n] = HelpTopicRow{0, 0};
  return n;
}

// Takes the first path that is not empty: the one copied at initialization, then that of the
// sheet's settings, then that of the working settings. The result is empty if none of them has
// one.
std::u16string CJXDocUITab::HelpFile(PageContext* context) {
  std::u16string path = helpFilePath;
  if (path.empty()) path = SheetBlock(this).Text(f::kHelpPath, 256);
  if (path.empty()) path = Working(context).Text(f::kHelpPath, 256);
  return path;
}

void CJXDocUITab::ShowHelp(PageContext* context, UINT message, WPARAM wParam, LPARAM lParam) {
  // The extra row holds the end mark that BuildHelpTable writes after a full table.
  HelpTopicRow table[kHelpTableLimit + 1] = {};
  BuildHelpTable(context, table, kHelpTableLimit);
  const std::u16string path = HelpFile(context);
  HtmlHelpViewer& viewer = CurrentHtmlHelpViewer();
  if (message == WM_HELP) {
    const auto* info = reinterpret_cast<const HELPINFO*>(lParam);
    // WM_HELP names the control in its HELPINFO; without one, the help is asked for the page
    // itself.
    HWND item = info ? static_cast<HWND>(info->hItemHandle) : nullptr;
    viewer.HtmlHelp(item ? item : dialog, path.c_str(), HH_TP_HELP_WM_HELP, reinterpret_cast<DWORD_PTR>(table));
    SetFocus(shortcutCombo);
    return;
  }
  HWND window = reinterpret_cast<HWND>(wParam);
  if (window == dialog) {
    // A click on the page: the child under the pointer, nothing on bare page.
    POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    // WM_CONTEXTMENU gives screen coordinates, which may be negative on a monitor left of or above
    // the main one. They must be converted because ChildWindowFromPoint expects client
    // coordinates.
    ScreenToClient(dialog, &point);
    window = ChildWindowFromPoint(dialog, point);
    if (!window || window == dialog) return;
  }
  // ChildWindowFromPoint also finds hidden children, such as the custom texts while a shortcut is
  // shown, and those must not bring up help.
  if (!window || !IsWindowVisible(window)) return;
  viewer.HtmlHelp(window, path.c_str(), HH_TP_HELP_CONTEXTMENU, reinterpret_cast<DWORD_PTR>(table));
}
