// The simplified Printing Shortcuts page: the tab object, its start-up and
// its dialog procedure.
#include "ui/shortcuts/simplified_tab.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>

#include "bidi/printer_handle_utils.h"
#include "foundation/core_ui_helper.h"
#include "foundation/html_help.h"
#include "foundation/jx_common.h"
#include "platform/text.h"
#include "settings/preconfig/print_policy.h"
#include "ui/core/about_tab.h"
#include "ui/core/jx_print_ui.h"
#include "ui/tabs/tab_page.h"
#include "ui/features/jx_xml_parser.h"
#include "win32/compstui.h"
#include "win32/prsht.h"
#include "win32/spooler.h"
#include "win32/system.h"

using std::u16string;

namespace {

constexpr int kBlockShortcutChars = 82;
// Topic of the Help button in the help file.
constexpr const char16_t* kHelpButtonTopic = u"15243.html";

bool Same(const u16string& a, const u16string& b) { return platform::EqualsNoCase(a, b); }

}  // namespace

int GetShortcutsTabTitleId() {
  static const WORD kLong[] = {0x03, 0x06, 0x07, 0x08, 0x0B, 0x0C, 0x0E, 0x10, 0x11,
                               0x13, 0x14, 0x15, 0x16, 0x19, 0x1B, 0x1D, 0x2D};
  const WORD primary = WORD(GetUserDefaultUILanguage() & 0x3FF);
  return std::find(std::begin(kLong), std::end(kLong), primary) != std::end(kLong) ? 6721 : 4255;
}

CJXDocUISUITab::CJXDocUISUITab(HANDLE printer) : printer_(printer) {
  nameMap_.owner = this;
  listBitmaps_.reserve(50);
  ForgetRememberedOptions();
}

CJXDocUISUITab::~CJXDocUISUITab() {
  if (dialog_)
    for (int id = sui::kFirstRowControl; id < controlIdEnd_; ++id)
      if (HWND window = GetDlgItem(dialog_, id)) DestroyWindow(window);
  nextControlId_ = controlIdEnd_ = sui::kFirstRowControl;
  for (HBITMAP bitmap : listBitmaps_)
    if (bitmap) DeleteObject(bitmap);
  listBitmaps_.clear();
  FreePresetDefinition(&currentShortcut_);
  FreeShortcutFeatures(&saveRecord_);
}

void CJXDocUISUITab::Bind(CPreSets* engine, CJXXmlParser* parser, JXPrivateDevMode* settings) {
  engine_ = engine;
  parser_ = parser;
  settings_ = settings;
}

void CJXDocUISUITab::ForgetRememberedOptions() {
  for (int32_t& option : rememberedOptions_) option = 100;
}

// ---- small helpers ----

JXPrivateDevMode* CJXDocUISUITab::Settings() const {
  if (settings_) return settings_;
  IJXCoreUIHelper* helper = Helper();
  return helper ? helper->GetPrivateDevMode() : nullptr;
}

IJXCoreUIHelper* CJXDocUISUITab::Helper() const { return engine_ ? engine_->coreHelper() : nullptr; }

u16string CJXDocUISUITab::Text(int id, const char16_t* fallback) const {
  char16_t text[512] = {};
  if (resourceModule() && LoadStringForUILanguage(resourceModule(), uint32_t(id), text, 512) > 0 && text[0])
    return text;
  return fallback ? fallback : u"";
}

u16string CJXDocUISUITab::TitleText() const { return Text(GetShortcutsTabTitleId(), u"Printing Shortcuts"); }

u16string CJXDocUISUITab::Shown(const u16string& name) const {
  char16_t out[256] = {};
  nameMap_.GetLocalizedName(name.c_str(), out, 256);
  return out;
}

u16string CJXDocUISUITab::Stored(const u16string& shown) const {
  char16_t out[256] = {};
  nameMap_.GetName(shown.c_str(), out, 256);
  return out;
}

u16string CJXDocUISUITab::ListText(int index) const {
  if (!list_ || index < 0) return u"";
  const LRESULT length = SendMessageW(list_, LB_GETTEXTLEN, WPARAM(index), 0);
  if (length == LB_ERR || length < 0) return u"";
  u16string text(size_t(length) + 1, u'\0');
  SendMessageW(list_, LB_GETTEXT, WPARAM(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(std::char_traits<char16_t>::length(text.c_str()));
  return text;
}

void CJXDocUISUITab::InsertEntry(int index, const u16string& text, HBITMAP bitmap) {
  const int count = int(SendMessageW(list_, LB_GETCOUNT, 0, 0));
  if (index < 0 || index >= count) {
    SendMessageW(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    listBitmaps_.push_back(bitmap);
    return;
  }
  SendMessageW(list_, LB_INSERTSTRING, WPARAM(index), reinterpret_cast<LPARAM>(text.c_str()));
  if (size_t(index) <= listBitmaps_.size()) listBitmaps_.insert(listBitmaps_.begin() + index, bitmap);
  else listBitmaps_.push_back(bitmap);
}

void CJXDocUISUITab::EraseEntry(int index) {
  if (index < 0) return;
  SendMessageW(list_, LB_DELETESTRING, WPARAM(index), 0);
  if (size_t(index) < listBitmaps_.size()) {
    if (listBitmaps_[size_t(index)]) DeleteObject(listBitmaps_[size_t(index)]);
    listBitmaps_.erase(listBitmaps_.begin() + index);
  }
}

void CJXDocUISUITab::ClearList() {
  if (list_) SendMessageW(list_, LB_RESETCONTENT, 0, 0);
  for (HBITMAP bitmap : listBitmaps_)
    if (bitmap) DeleteObject(bitmap);
  listBitmaps_.clear();
}

bool CJXDocUISUITab::DetermineRestrictedUser() const {
  if (!printer_) return true;
  if (CanWritePrinterData(printer_)) return false;
  HANDLE all = ReopenPrinterWithAccess(printer_, PRINTER_ALL_ACCESS);
  if (!all) return true;
  ClosePrinter(all);
  return false;
}

void CJXDocUISUITab::ApplyQuickSet(const u16string& name) {
  if (!engine_) return;
  target_.settings = Settings();
  engine_->ApplyQuickSetByName(name.c_str(), &target_);
}

// ---- controls ----

void CJXDocUISUITab::CacheControls(HWND dialog) {
  dialog_ = dialog;
  list_ = GetDlgItem(dialog, sui::kList);
}

void CJXDocUISUITab::SetControlTexts() {
  struct Row {
    int control, id;
    const char16_t* fallback;
  };
  static const Row kRows[] = {
      {sui::kTitle1, 5166, u"Select the printing shortcut for this print job."},
      {sui::kTitle2, 6163, u"Printing shortcut:"},
      {sui::kSave, 6165, u"Sa&ve As..."},
      {sui::kDelete, 854, u"De&lete"},
      {sui::kReset, 6255, u"Res&et"},
      {sui::kPreviewPortrait, 3072, u"Portrait"},
      {sui::kPreviewLandscape, 3073, u"Landscape"},
      {sui::kShowPreview, 5152, u"Show preview before printing"},
      {sui::kCustom1, 4282, u"One or more custom settings have been selected from the other tabs."},
      {sui::kCustom2, 4460, u"To view the current settings, click on the other tabs."},
      {sui::kCustom3, 5339,
       u"To reset the settings, select the type of printing you want to do from the Printing Shortcuts menu."},
      {sui::kHelp, 797, u"&Help"},
      {sui::kAbout, 6603, u"About..."},
      {810, 4256, u"&What do you want to do?"},
      {sui::kPrintingHelp, 4219, u"Pri&nting Help"},
  };
  for (const Row& row : kRows)
    if (HWND control = GetDlgItem(dialog_, row.control)) SetResourceText(row.id, control, row.fallback);
  // The note has no string of its own.
  if (HWND message = GetDlgItem(dialog_, sui::kMessage))
    SetWindowTextW(message,
                   u"One or more settings have been modified from the other tabs. A new shortcut can be saved with "
                   u"those settings.");
}

void CJXDocUISUITab::DisableSaveAndDelete() {
  EnableWindow(GetDlgItem(dialog_, sui::kSave), FALSE);
  EnableWindow(GetDlgItem(dialog_, sui::kDelete), FALSE);
}

void CJXDocUISUITab::ShowCustomized(bool on) {
  customized_ = on;
  EnableWindow(GetDlgItem(dialog_, sui::kSave), on ? TRUE : FALSE);
  EnableWindow(GetDlgItem(dialog_, sui::kReset), on ? TRUE : FALSE);
  if (on) EnableWindow(GetDlgItem(dialog_, sui::kDelete), FALSE);
  for (int id : {sui::kCustom1, sui::kCustom2, sui::kCustom3})
    ShowWindow(GetDlgItem(dialog_, id), on ? SW_SHOW : SW_HIDE);
}

// The settings compared with the selected shortcut decide which state the
// page shows.
void CJXDocUISUITab::ReevaluateCustomized() {
  const int differs = engine_ ? engine_->CheckSettingsAgainstQuickSet(Settings(), currentName_.c_str()) : 0;
  if (differs) {
    ShowCustomized(true);
    return;
  }
  ShowCustomized(false);
  const int index = int(SendMessageW(list_, LB_FINDSTRINGEXACT, WPARAM(-1),
                                     reinterpret_cast<LPARAM>(Shown(currentName_).c_str())));
  if (index >= 0) SendMessageW(list_, LB_SETCURSEL, WPARAM(index), 0);
  UpdateDeleteButton(ListText(int(SendMessageW(list_, LB_GETCURSEL, 0, 0))).c_str());
}

void CJXDocUISUITab::CapturePreviewSettings() {
  JXPrivateDevMode* settings = Settings();
  if (!engine_ || !settings) return;
  previewParameters_.portraitControl = GetDlgItem(dialog_, sui::kPreviewPortrait);
  previewParameters_.landscapeControl = GetDlgItem(dialog_, sui::kPreviewLandscape);
  FillShortcutPagePreview(engine_, settings->View(), pageParam() ? pageParam()->pPublicDM : nullptr,
                          context_ ? context_->queueInfo : nullptr, resourceModule(), &previewParameters_);
}

// ---- start-up ----

void CJXDocUISUITab::BindContext(PageContext* context) {
  if (context) context_ = context;
  if (context && context->ui) {
    if (!engine_) engine_ = &context->ui->preSets();
    if (!parser_) parser_ = context->ui->GetXmlParser();
    if (!resourceModule()) SetResourceModule(context->ui->stringModule());
    if (!bitmapModule) bitmapModule = context->ui->uiResourceModule();
    preview_.SetResourceModule(bitmapModule);
  }
}

std::u16string CJXDocUISUITab::KeepQualityText() {
  IJXCoreUIHelper* helper = Helper();
  OPTITEM* item = nullptr;
  if (!helper || GetCoreFeatureItem(helper, u"PrintQualityGroup", &item) != kCoreOk || !item || !item->pOptType ||
      item->Sel < 0 || item->Sel >= item->pOptType->Count)
    return u"";
  const auto* text = static_cast<const char16_t*>(item->pOptType->pOptParam[item->Sel].pData);
  return reinterpret_cast<uintptr_t>(text) >= 0x10000 ? u16string(text).substr(0, 255) : u16string();
}

void CJXDocUISUITab::KeepSettings() {
  if (JXPrivateDevMode* settings = Settings()) savedSettings_ = *settings;
}

bool CJXDocUISUITab::Start(HWND dialog, PageContext* context) {
  BindContext(context);
  if (!engine_ || !Settings()) {
    SetLastError(ERROR_INVALID_DATA);
    return false;
  }
  savedSettings_ = JXPrivateDevMode();
  if (IJXCoreUIHelper* helper = Helper())
    if (helper->GetPrinterHandle()) printer_ = helper->GetPrinterHandle();
  CacheControls(dialog);
  SetControlTexts();
  restrictedUser_ = DetermineRestrictedUser() ? 1 : 0;
  SelectKeywordFamily();
  productHelpAvailable_ = IsPrintingHelpAvailable(Helper());
  customSettingsName_ = Text(6164, u"Customized Settings");

  FillPredefinedShortcuts(true);

  const u16string prompt = Text(3043, u"Type new Quick Set name here");
  const u16string defaults = Stored(Text(3041, u" Default Print Settings"));
  currentName_ = Settings()->View().Text(JXOffset::ShortcutNameCopy, kBlockShortcutChars - 1);
  const int count = int(SendMessageW(list_, LB_GETCOUNT, 0, 0));
  if (currentName_.empty() || Same(currentName_, prompt) || Same(currentName_, defaults)) {
    SendMessageW(list_, LB_SETCURSEL, 0, 0);
    currentName_ = Stored(ListText(0));
  }
  if (!IsBuiltInShortcut(currentName_.c_str()) && !IsAdminShortcut(printer_, currentName_.c_str())) {
    isUserShortcut_ = true;
    userShortcutName_ = currentName_;
  }
  int index = int(SendMessageW(list_, LB_FINDSTRINGEXACT, WPARAM(-1),
                               reinterpret_cast<LPARAM>(Shown(currentName_).c_str())));
  bool fromSelection = false;
  if (index < 0 && count > 0) {
    // A name no entry shows: the first entry, as if the user had chosen it.
    index = 0;
    currentName_ = Stored(ListText(0));
    isUserShortcut_ = !IsBuiltInShortcut(currentName_.c_str());
    userShortcutName_ = isUserShortcut_ ? currentName_ : u"";
    fromSelection = true;
  }
  if (index >= 0) SendMessageW(list_, LB_SETCURSEL, WPARAM(index), 0);
  DisableSaveAndDelete();
  ShowCustomized(false);
  if (index >= 0) {
    OnShortcutSelected(false);
    UpdateDeleteButton(ListText(index).c_str());
  }
  UpdatePreviewCheckBox();
  SyncOtherTabs();
  RefreshShortcutFeatures(pageModule, fromSelection);
  // Settings that differ from the shortcut are the tree view's own.
  if (settingsDiffer_ && engine_->currentName[0]) customSettingsName_ = engine_->currentName;
  ShowQuickControls();
  BuildHelpTopicTable();
  CapturePreviewSettings();
  // Two-sided printing prints front to back.
  if (Settings()->View().U16(JXOffset::Duplex) != 1) engine_->SetPageOrder(0);
  return true;
}

// ---- handlers ----

// The duplex a managed policy holds stays what it was before the quick set.
void CJXDocUISUITab::KeepManagedDuplex() {
  JXPrivateDevMode* settings = Settings();
  if (!settings) return;
  DWORD managed = 0;
  {
    PrintPolicyHelper policies(printer_);
    if (policies.Initialize(printer_)) policies.GetPolicyDword(u"ManagedDuplex", &managed);
  }
  if (IsDuplexLockedByPolicy(printer_) || managed == 101)
    settings->View().SetU16(JXOffset::Duplex, savedSettings_.View().U16(JXOffset::Duplex));
}

void CJXDocUISUITab::SelectShortcut() {
  ForgetRememberedOptions();
  const int index = int(SendMessageW(list_, LB_GETCURSEL, 0, 0));
  if (index < 0) return;
  const u16string shown = ListText(index);
  const u16string name = Stored(shown);
  const u16string quality = KeepQualityText();
  if (Same(name, currentName_)) return;
  KeepSettings();
  settingsDiffer_ = false;
  currentName_ = name;
  if (shown != customSettingsName_) {
    RemoveCustomizedSettingsEntry();
    isUserShortcut_ = !IsBuiltInShortcut(name.c_str());
    if (isUserShortcut_) userShortcutName_ = name;
  }
  ApplyQuickSet(name);
  NotifyFeaturesOfSelection();
  KeepManagedDuplex();
  OnShortcutSelected(false);
  SyncOtherTabs();
  RefreshShortcutFeatures(pageModule, !settingsDiffer_);
  RestorePolicyValues(savedSettings_, quality);
  if (engine_ && engine_->currentName[0]) {
    const u16string treeName(engine_->currentName);
    treeName.copy(currentShortcut_.name, 255);
    currentShortcut_.name[std::min<size_t>(treeName.size(), 255)] = 0;
  }
  ShowQuickControls();
  UpdateChangedState();
  InvalidateRect(GetDlgItem(dialog_, sui::kPrintedOn), nullptr, FALSE);
  DisableSaveAndDelete();
  ReevaluateCustomized();
  // A custom size the server does not know goes back to the base paper.
  if (RestoreBasePaperSize()) ApplyRow(0);
  ReevaluateCustomized();
  UpdatePageDimensionText();
  NotifyFeaturesOfSelection();
  CapturePreviewSettings();
}

void CJXDocUISUITab::Reset() {
  ForgetRememberedOptions();
  const u16string quality = KeepQualityText();
  KeepSettings();
  if (RestoreBasePaperSize()) {
    ShowCustomized(false);
    UpdateDeleteButton(Shown(currentName_).c_str());
  }
  ApplyQuickSet(isUserShortcut_ && !userShortcutName_.empty() ? userShortcutName_ : currentName_);
  NotifyFeaturesOfSelection();
  KeepManagedDuplex();
  resetInProgress = true;
  RefreshShortcutFeatures(pageModule, true);
  resetInProgress = false;
  RestorePolicyValues(savedSettings_, quality);
  SyncOtherTabs();
  // The shortcut's own settings are back: the page shows it as chosen.
  ShowCustomized(false);
  const int index = int(SendMessageW(list_, LB_FINDSTRINGEXACT, WPARAM(-1),
                                     reinterpret_cast<LPARAM>(Shown(currentName_).c_str())));
  if (index >= 0) SendMessageW(list_, LB_SETCURSEL, WPARAM(index), 0);
  UpdateDeleteButton(ListText(int(SendMessageW(list_, LB_GETCURSEL, 0, 0))).c_str());
  UpdatePreviewCheckBox();
  UpdatePageDimensionText();
  if (HWND sheet = GetParent(dialog_)) SendMessageW(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(dialog_), 0);
  SetFocus(list_);
}

void CJXDocUISUITab::TurnPage() {
  JXPrivateDevMode* settings = Settings();
  if (!settings) return;
  const uint16_t orientation = settings->View().U16(JXOffset::Orientation) == 2 ? 1 : 2;
  settings->View().SetU16(JXOffset::Orientation, orientation);
  // The sheet's own orientation item follows the page.
  if (IJXCoreUIHelper* helper = Helper()) {
    OPTITEM* item = nullptr;
    if (helper->GetFeatureItem(FeatureIdArg(kFeatureIdOrientation), &item, -1, 0) == kCoreOk && item) {
      item->Sel = orientation == 2 ? 1 : 0;
      item->Flags |= OPTIF_CHANGED;
    }
  }
  SyncOrientationRow();
  UpdateDuplexForOrientation();
  UpdatePageDimensionText();
  InvalidateRect(GetDlgItem(dialog_, sui::kPrintedOn), nullptr, FALSE);
  SetFocus(GetDlgItem(dialog_, orientation == 1 ? sui::kPreviewPortrait : sui::kPreviewLandscape));
  ReevaluateCustomized();
  CapturePreviewSettings();
}

// A managed duplex policy keeps two-sided printing: one-sided is refused
// and the list shows the policy's edge again.
void CJXDocUISUITab::OnManagedDuplexChange(HWND list) {
  const u16string text = Text(7312, u"Policy is in place that does not allow the setting to be changed");
  const u16string caption = Text(3889, u"For Your Information");
  ShowMessage(nullptr, text.c_str(), caption.c_str(), MB_TASKMODAL);
  JXPrivateDevMode* settings = Settings();
  const uint16_t duplex = settings ? settings->View().U16(JXOffset::Duplex) : 2;
  SendMessageW(list, CB_SETCURSEL, duplex == 3 ? 2 : 1, 0);
}

void CJXDocUISUITab::ShowHelp(HWND control) {
  if (!control) return;
  const int id = GetDlgCtrlID(control);
  for (const HelpTopic& row : helpTopics_) {
    if (row.controlId != id) continue;
    if (row.topic.empty()) return;
    char16_t file[128] = {};
    if (context_ && context_->queueInfo) CopyHelpFilePath(file, context_->queueInfo->helpFile);
    ShowHtmlHelpTopic(file, control, row.topic.c_str());
    return;
  }
}

INT_PTR CJXDocUISUITab::OnCommand(WORD code, WORD id, HWND control) {
  if (code == LBN_SELCHANGE && id == sui::kList) {
    SelectShortcut();
    NotifyFeaturesOfChange(true, id);
    return TRUE;
  }
  if (code == CBN_SELCHANGE) {
    if (control && control == managedDuplexControl_ &&
        SendMessageW(control, CB_GETCURSEL, 0, 0) == 0) {
      OnManagedDuplexChange(control);
      return TRUE;
    }
    DisableSaveAndDelete();
  }
  if (OnRowCommand(code, id)) {
    if (code == CBN_SELCHANGE) NotifyFeaturesOfChange(false, id);
    return TRUE;
  }
  if (code != BN_CLICKED) return TRUE;
  switch (id) {
    case sui::kHelp: {
      char16_t file[128] = {};
      if (context_ && context_->queueInfo) CopyHelpFilePath(file, context_->queueInfo->helpFile);
      ShowHtmlHelpTopic(file, dialog_, kHelpButtonTopic);
      break;
    }
    case sui::kAbout: {
      CJXAboutDlg about;
      about.SetResourceModule(resourceModule());
      about.Run(pageModule, dialog_);
      break;
    }
    case sui::kPrintingHelp: OpenPrintingHelp(Helper()); break;
    case sui::kPreviewPortrait:
    case sui::kPreviewLandscape: TurnPage(); break;
    case sui::kSave: SaveAs(); break;
    case sui::kDelete: DeleteSelected(); break;
    case sui::kReset: Reset(); break;
    case sui::kShowPreview: {
      const bool checked = SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED;
      if (IJXCoreUIHelper* helper = Helper()) helper->SetOptionByIndex(u"JXPrintPreview", checked ? 1 : 0, -1, 0);
      ReevaluateCustomized();
      break;
    }
    case sui::kDocumentSize:
    case sui::kPrintedOn:
      if (JXPrivateDevMode* settings = Settings()) {
        JXBlock block = settings->View();
        block.SetU32(JXOffset::A4PaperRegion, block.U32(JXOffset::A4PaperRegion) ? 0 : 1);
      }
      UpdatePageDimensionText();
      break;
    default: break;
  }
  return TRUE;
}

INT_PTR CJXDocUISUITab::OnNotify(const NMHDR* header) {
  switch (header->code) {
    case UINT(PSN_SETACTIVE): {
      if (engine_) engine_->highestPageActivated = std::max(engine_->highestPageActivated,
                                                            engine_->GetPropertyPageIndex(9));
      UpdatePageDimensionText();
      if (RestoreBasePaperSize()) {
        ShowCustomized(false);
        UpdateDeleteButton(Shown(currentName_).c_str());
      }
      if (engine_) engine_->ResetStapleForUncollatedCopies();
      if (!currentName_.empty()) {
        settingsModified_ = engine_ && engine_->CheckSettingsAgainstQuickSet(Settings(), currentName_.c_str());
        RefreshShortcutFeatures(pageModule, false);
        // Whatever another page changed stays: the rows show the settings
        // as they are now.
        ShowSettingsInRows();
        const bool before = settingsModified_ || settingsDiffer_;
        if (before && settingsDiffer_) ShowQuickControls();
        ReevaluateCustomized();
      }
      // The plug-in's orientation item drives the sheet's own.
      if (IJXCoreUIHelper* helper = Helper()) {
        OPTITEM* oem = nullptr;
        if (GetCoreItemByDMPubID(helper, 103, -1, &oem) == kCoreOk && oem) {
          SelectCoreItemByDMPubID(helper, DMPUB_ORIENTATION, -1, oem->Sel);
          helper->SetOptionByIndex(keywords_.orientation.c_str(), oem->Sel, -1, 1);
        }
      }
      // Another page may have changed what the staple rules allow.
      if (focusedControl_) ApplyStaplingConstraints(focusedControl_);
      return FALSE;
    }
    case UINT(PSN_KILLACTIVE):
      if (engine_ && !customized_) engine_->CaptureSettingsAsActivePreset(Settings());
      return FALSE;
    case UINT(PSN_APPLY): {
      // The document carries the selected shortcut's name, or none when the
      // settings were changed after it was chosen.
      CommitRowsToSettings();
      if (JXPrivateDevMode* settings = Settings())
        settings->View().SetText(JXOffset::ShortcutNameCopy, kBlockShortcutChars,
                                 customized_ ? u16string() : currentName_.substr(0, kBlockShortcutChars - 1));
      if (engine_) {
        engine_->ResolveSettingConflicts();
        engine_->RecheckColorSpaceConstraints();
      }
      CJXPrintUI* ui = context_ ? context_->ui : nullptr;
      const bool last = ui && ui->NotePageApplied();
      if (last) ui->CommitDocumentSettings();
      if (engine_) engine_->sheetChanged = 0;
      // Without a sheet's UI object (tools) nobody waits for the answer.
      const LONG_PTR result = ui ? ui->SetPageResult(pageIndex, CPSUI_OK) : 1;
      const LONG_PTR answer = result > 0 ? PSNRET_NOERROR : PSNRET_INVALID;
      SetWindowLongPtrW(dialog_, DWLP_MSGRESULT, answer);
      return answer;
    }
    case UINT(PSN_RESET):
      if (HWND sheet = GetParent(dialog_)) SendMessageW(sheet, PSM_UNCHANGED, reinterpret_cast<WPARAM>(dialog_), 0);
      return FALSE;
    default: return FALSE;
  }
}

INT_PTR CALLBACK CJXDocUISUITab::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  try {
    PageContext* context = nullptr;
    if (message == WM_INITDIALOG) {
      const auto* page = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
      context = page ? reinterpret_cast<PageContext*>(page->lParam) : nullptr;
    } else {
      context = reinterpret_cast<PageContext*>(GetWindowLongPtrW(dialog, DWLP_USER));
    }
    auto* tab = context ? static_cast<CJXDocUISUITab*>(context->tab) : nullptr;
    // A page whose start-up found no engine or settings handles nothing.
    if (!tab || (message != WM_INITDIALOG && (!tab->engine_ || !tab->Settings()))) {
      SetLastError(ERROR_INVALID_DATA);
      return FALSE;
    }
    switch (message) {
      case WM_INITDIALOG: {
        const auto* page = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
        tab->pageModule = page->hInstance;
        SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(context));
        if (!tab->Start(dialog, context)) return FALSE;
        if (context->ui) context->ui->NotePageCreated();
        return TRUE;
      }
      case WM_MEASUREITEM: {
        auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (measure && measure->CtlType == ODT_LISTBOX) measure->itemHeight = sui::kItemHeight;
        return FALSE;
      }
      case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item && item->CtlType == ODT_LISTBOX && item->CtlID == UINT(sui::kList) && tab->Helper())
          tab->DrawShortcutListItem(item, tab->list_);
        return TRUE;
      }
      case WM_SETCURSOR:
        return SetPreviewButtonCursor(dialog, sui::kPreviewPortrait, sui::kPreviewLandscape);
      case WM_PAINT: {
        PAINTSTRUCT paint{};
        HDC dc = BeginPaint(dialog, &paint);
        if (dc) CJXUtility::DrawBannerBitmap(dialog, dc, sui::kBanner, tab->resourceModule());
        EndPaint(dialog, &paint);
        // While the user works on the page the preview draws what it shows now.
        if (PreviewRefillDue(tab->previewParameters_)) tab->CapturePreviewSettings();
        tab->preview_.LoadSettings(tab->previewParameters_);
        tab->preview_.Paint();
        return TRUE;
      }
      case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        return header ? tab->OnNotify(header) : FALSE;
      }
      case WM_HELP: {
        const auto* help = reinterpret_cast<const HELPINFO*>(lParam);
        if (help && help->iContextType == HELPINFO_WINDOW) tab->ShowHelp(static_cast<HWND>(help->hItemHandle));
        return FALSE;
      }
      case WM_CONTEXTMENU: {
        HWND target = reinterpret_cast<HWND>(wParam);
        if (target == dialog) {
          POINT point{short(LOWORD(lParam)), short(HIWORD(lParam))};
          ScreenToClient(dialog, &point);
          target = ChildWindowFromPoint(dialog, point);
        }
        if (target && target != dialog && IsWindowVisible(target)) tab->ShowHelp(target);
        return FALSE;
      }
      case WM_COMMAND:
        return tab->OnCommand(HIWORD(wParam), LOWORD(wParam), reinterpret_cast<HWND>(lParam));
      case sui::kLaunchCommandMessage:
        // A command line handed over by window message is never started:
        // any program could send one.
        return FALSE;
      default: return FALSE;
    }
  } catch (...) {
  }
  return FALSE;
}
