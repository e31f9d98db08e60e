// What the editor does when the user works in it: selecting, typing, the
// numeric edits, New, Delete, group watermarks, the orientation toggle,
// OK, Cancel and the close box.
#include "watermark_editor_internal.h"

using namespace wmedit;

namespace {
// The limits of the numeric edits.
struct NumberEdit {
  int id;
  int upper;
  int caret;
};
constexpr NumberEdit kNumberEdits[] = {{kAngle, 360, 3}, {kSize, 999, 3}, {kScale, 999, 3},
                                       {kLightness, 90, 2}, {kX, 100, 3},  {kY, 100, 3}};

const NumberEdit* NumberEditOf(int id) {
  for (const NumberEdit& e : kNumberEdits)
    if (e.id == id) return &e;
  return nullptr;
}
}  // namespace

// ---- the commands ----

void CWaterMarkDlg::SelectNoneEntry(PageContext* context) {
  selected_ = IndexOf(noneText);
  UpdateNewDeleteButtons(context);
  UpdateControlsForEntry();
  ShowSelectedWatermark(context);
  newPending_ = 0;
  noneSelected_ = 1;
  selectionName_ = noneText;
  SendMessageW(item(kMessage), EM_SETSEL, 0, -1);
  SetFocus(item(kMessage));
  SendMessageW(item(kNames), LB_SETCURSEL, WPARAM(FindListIndex(noneText)), 0);
  Invalidate();
}

void CWaterMarkDlg::OnSelectionChange(PageContext* context) {
  const int count = int(SendMessageW(item(kNames), LB_GETCOUNT, 0, 0)) + CountShadowedWatermarks();
  listFull_ = count == 31 ? 1 : 0;
  RefreshList();
  newPending_ = 0;
  selfUpdate_ = 1;
  CommitWorkingWatermark();
  const int sel = ListSelection();
  const u16string text = sel >= 0 ? ListText(sel) : u16string();
  previousSelectionName_ = selectionName_;
  selectionName_ = text;
  selected_ = IndexOf(text);
  if (selected_ < 0) selected_ = IndexOf(noneText);
  ShowSelectedWatermark(context);
  selfUpdate_ = 0;
  WatermarkListEntry* e = selectedEntry();
  if (e && (e->flags & WM_ENTRY_PRINTER_ONLY)) EnableEditing(context, false);
  else if (e && (e->flags & WM_ENTRY_STORED)) EnableEditing(context, true);
  UpdateNewDeleteButtons(context);
  UpdateControlsForEntry();
  if (!IsNone(text)) {
    if (ListSelection() < 0) SendMessageW(item(kNames), LB_SETCURSEL, WPARAM(FindListIndex(noneText) + 1), 0);
    if (e && (e->flags & WM_ENTRY_STORED) && !IsMacro(e->name) && !e->position && !e->isImage)
      EnableWindow(item(kMessage), TRUE);
    noneSelected_ = 0;
  } else {
    noneSelected_ = 1;
    if (count >= 31) EnableWindow(item(kMessage), FALSE);
  }
  if (e && e->name == Text(7776, u"Watermark Image")) EnableEditing(context, false);
  if (!IsNone(text)) {
    // A watermark and poster printing exclude each other.
    IJXCoreUIHelper* core = context->treeView->coreHelper();
    char16_t* option = nullptr;
    const bool poster = GetCoreFeatureOption(core, u"JXPosterPrinting", &option) == kCoreOk && option &&
                        platform::EqualsNoCase(option, u"TRUE");
    delete[] option;
    if (poster && Settings(context).U32(F::kSpoolPath) == 3) {
      context->treeView->ResolvePosterWatermarkConflict(false);
      PosterSwitchedOff(context);
    }
  }
  ApplyDMCWatermarkLocks(working_ ? working_->name : u16string(), context);
  Invalidate();
}

void CWaterMarkDlg::OnMessageChange(PageContext* context) {
  if (selfUpdate_ || !working_) return;
  const WatermarkTokens tokens = Tokens();
  const char16_t* current = working_->name.c_str();
  if (tokens.IsDateTimeToken(current) || tokens.IsDocumentNameToken(current) || tokens.IsPageNumberToken(current))
    return;
  const u16string message = ItemText(kMessage);
  if (IsReservedWatermarkName(message)) return;
  HWND list = item(kNames);
  int sel = ListSelection();
  const int noneIndex = FindListIndex(noneText);
  if (noneSelected_ && sel == noneIndex && !message.empty()) {
    // Typing over the no-watermark entry starts a new watermark.
    const WatermarkListEntry* none = selectedEntry();
    WatermarkListEntry fresh;
    if (none) {
      fresh = *none;
      fresh.formatText.clear();
      fresh.imagePath.clear();
      fresh.position = 0;
    }
    fresh.name = fresh.text = message;
    fresh.ClearEditingFields();
    fresh.added = 1;
    fresh.flags = WM_ENTRY_STORED;
    list_.push_back(fresh);
    selected_ = int(list_.size()) - 1;
    noneSelected_ = 0;
  }
  WatermarkListEntry* e = selectedEntry();
  // The no-watermark entry itself is never renamed.
  if (!e || (IsNone(e->name) && !e->added)) return;
  auto exactItem = [&](const u16string& text) {
    const int n = int(SendMessageW(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i)
      if (ListText(i) == text) return i;
    return -1;
  };
  u16string name = message;
  if (!message.empty()) {
    if (exactItem(message) >= 0) MakeUniqueName(name);
    if (sel >= 0 && sel != noneIndex) SendMessageW(list, LB_DELETESTRING, WPARAM(sel), 0);
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    BackupCurrentWatermark();
    e->name = name;
    e->text = message;
    SendMessageW(list, LB_SETCURSEL, WPARAM(exactItem(name)), 0);
    EnableWindow(item(kDelete), TRUE);
  } else {
    if (sel >= 0 && sel != noneIndex) SendMessageW(list, LB_DELETESTRING, WPARAM(sel), 0);
    BackupCurrentWatermark();
    e->name = e->text = selectionName_;
    EnableWindow(item(kDelete), FALSE);
  }
  working_->previewText = message;
  working_->textLength = int32_t(message.size());
  working_->name = message.empty() ? selectionName_ : name;
  if (PosterFlagSet(context)) {
    context->treeView->ResolvePosterWatermarkConflict(false);
    PosterSwitchedOff(context);
  }
  Invalidate();
}

void CWaterMarkDlg::OnMessageKillFocus() {
  if (selfUpdate_) return;
  const u16string message = ItemText(kMessage);
  const int noneIndex = FindListIndex(noneText);
  // The no-watermark item normally stands first; only when it does not is a
  // reserved message reported.
  if (IsReservedWatermarkName(message) && ListSelection() != noneIndex && noneIndex != 0)
    ShowMessage(nullptr,
                Text(875, u"This name can not be saved because the name is either reserved, in use or zero-length.")
                    .c_str(),
                Text(876, u"Warning").c_str(), MB_ICONEXCLAMATION | MB_TASKMODAL);
}

void CWaterMarkDlg::OnNumberChange(int id) {
  const NumberEdit* edit = NumberEditOf(id);
  if (!edit || selfUpdate_ || !working_) return;
  WorkingWatermark& k = *working_;
  int32_t* value = id == kAngle       ? &k.angle
                   : id == kSize      ? &k.fontSize
                   : id == kScale     ? &k.scale
                   : id == kLightness ? &k.lightness
                   : id == kX         ? &k.imageX
                                      : &k.imageY;
  const u16string text = ItemText(id);
  if (text.empty()) return;
  selfUpdate_ = 1;
  if (!IsAllDigits(text.c_str())) {
    SetItemNumber(id, *value);
    SendMessageW(item(id), EM_SETSEL, WPARAM(edit->caret), edit->caret);
    selfUpdate_ = 0;
    return;
  }
  int v = ToNumber(text);
  if (v > edit->upper) {
    v = edit->upper;
    SetItemNumber(id, v);
  }
  selfUpdate_ = 0;
  if (ListSelection() >= 0) {
    BackupCurrentWatermark();
    *value = v;
    if (v == 0 && (id == kSize || id == kScale) && dialog_) {
      PageContext* context = reinterpret_cast<PageContext*>(GetWindowLongPtrW(dialog_, DWLP_USER));
      if (context) *value = Settings(context).I32(id == kSize ? F::kFontSize : F::kImageValues + 8);
    }
  }
  Invalidate();
}

void CWaterMarkDlg::OnNumberKillFocus(int id) {
  const NumberEdit* edit = NumberEditOf(id);
  if (!edit || selfUpdate_) return;
  const WatermarkListEntry* e = ListSelection() >= 0 ? selectedEntry() : nullptr;
  const u16string text = ItemText(id);
  int v = ToNumber(text);
  const bool zeroIsEmpty = id == kSize || id == kScale || id == kLightness;
  if (text.empty() || (zeroIsEmpty && v == 0)) {
    if (id == kAngle) v = e ? e->angle : 0;
    else if (id == kSize) v = e ? e->fontSize : 80;
    else if (id == kScale) v = e ? e->scale : 100;
    else if (id == kLightness) v = e ? e->lightness : 10;
    else return;
  }
  if (v > edit->upper) v = edit->upper;
  if (id == kScale && v < 10) v = 10;
  SetItemNumber(id, v);
}

void CWaterMarkDlg::ClampNumbers() {
  for (const NumberEdit& edit : kNumberEdits) {
    const u16string text = ItemText(edit.id);
    if (text.empty() || !IsAllDigits(text.c_str())) continue;
    int v = ToNumber(text);
    const int clamped = edit.id == kScale && v < 10 ? 10 : v > edit.upper ? edit.upper : v;
    if (clamped != v) SetItemNumber(edit.id, clamped);
  }
}

void CWaterMarkDlg::OnNew(PageContext* context) {
  lastBrowsed_.clear();
  if (list_.size() > 30) {
    ShowMessage(dialog_,
                Text(3827,
                     u"The maximum number of watermarks has been saved on your computer.  You must delete some before "
                     u"more can be saved.")
                    .c_str(),
                Text(851, u"Watermark Details").c_str(), MB_ICONEXCLAMATION | MB_TASKMODAL);
    return;
  }
  listFull_ = 0;
  CommitWorkingWatermark();
  u16string name;
  if (!TakeDefaultName(name)) return;
  const u16string text = StripNameSuffix(name);
  const WatermarkListEntry* from = selectedEntry();
  WatermarkListEntry fresh;
  if (from) fresh = *from;
  fresh.name = name;
  fresh.text = text;
  fresh.formatText.clear();
  fresh.imagePath.clear();
  fresh.position = 0;
  fresh.ClearEditingFields();
  fresh.added = 1;
  fresh.flags = WM_ENTRY_STORED;
  selfUpdate_ = 1;
  SetText(item(kMessage), text);
  HWND list = item(kNames);
  const LRESULT at = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  SendMessageW(list, LB_SETCURSEL, WPARAM(at), 0);
  list_.push_back(fresh);
  selected_ = int(list_.size()) - 1;
  selectionName_ = name;
  noneSelected_ = 0;
  UpdateNewDeleteButtons(context);
  UpdateControlsForEntry();
  ShowSelectedWatermark(context);
  working_->name = name;
  newPending_ = 1;
  EnableEditing(context, true);
  UpdateNewDeleteButtons(context);
  selfUpdate_ = 0;
  SendMessageW(item(kMessage), EM_SETSEL, 0, -1);
  SetFocus(item(kMessage));
  if (PosterFlagSet(context)) {
    SelectCoreFeatureOptionIndex(context->treeView->coreHelper(), u"JXPosterPrinting", 0, 1);
    Settings(context).SetU32(F::kPagesPerSheet, 1);
    PosterSwitchedOff(context);
  }
  SetText(item(kPath), u"");
  Invalidate();
}

bool DeletionGoesToUsersCopy(HANDLE printer, const char16_t* printerName) {
  bool canWrite = printer && CanWritePrinterData(printer);
  if (!canWrite && printerName) {
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE second = nullptr;
    if (OpenPrinterW(printerName, &second, &all)) {
      canWrite = true;
      ClosePrinter(second);
    }
  }
  return !canWrite || (printer && IsRemotePrinterConnection(printer));
}

void CWaterMarkDlg::OnDelete(PageContext* context) {
  IJXCoreUIHelper* core = context->treeView->coreHelper();
  const bool record = DeletionGoesToUsersCopy(core ? core->GetPrinterHandle() : nullptr,
                                              core ? core->GetPrinterName() : nullptr);
  const UINT style = MB_OKCANCEL | MB_ICONEXCLAMATION | MB_TASKMODAL |
                     (context->treeView->rightToLeft() ? MB_RTLREADING | MB_RIGHT : 0);
  if (ShowMessage(dialog_, Text(877, u"Are you sure want to delete the selected item?").c_str(),
                  Text(876, u"Warning").c_str(), style) != IDOK)
    return;
  selfUpdate_ = 1;
  listFull_ = 0;
  const int sel = ListSelection();
  const u16string name = sel >= 0 ? ListText(sel) : u16string();
  FreeDefaultName(name);
  if (sel >= 0) SendMessageW(item(kNames), LB_DELETESTRING, WPARAM(sel), 0);
  const int at = IndexOf(name);
  // The per-user copy drops the name at its next save: without it the
  // printer's entry of that name would come back.
  if (record) deletedNames.push_back(name);
  if (at >= 0) {
    lastBrowsed_.clear();
    list_.erase(list_.begin() + at);
  }
  SelectNoneEntry(context);
  selfUpdate_ = 0;
}

void CWaterMarkDlg::OnGroupCheck(PageContext* context) {
  WatermarkListEntry* e = selectedEntry();
  if (!e) return;
  BackupCurrentWatermark();
  if (Checked(dialog_, kMakeGroup)) {
    EnableWindow(item(kCustomize), TRUE);
    EnableWindow(item(kMessage), FALSE);
    e->position = 5;
    return;
  }
  EnableWindow(item(kCustomize), FALSE);
  EnableWindow(item(kMessage), TRUE);
  e->position = 0;
  e->formatText.clear();
  e->text = e->name;
  OnSelectionChange(context);
}

void CWaterMarkDlg::OnCustomize(PageContext* context) {
  if (!groupDialog_) groupDialog_ = std::make_unique<CDynamicWMDlg>();
  groupDialog_->SetResourceModule(resourceModule());
  const int id = context->treeView->rightToLeft() ? IDD_DLG_DYNAMIC_WM_RTL : IDD_DLG_DYNAMIC_WM;
  const HINSTANCE module = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(dialog_, GWLP_HINSTANCE));
  if (DialogBoxParamW(module, MAKEINTRESOURCEW(id), dialog_, &CDynamicWMDlg::DialogProc,
                      reinterpret_cast<LPARAM>(this)) != 1)
    return;
  WatermarkListEntry* e = selectedEntry();
  if (!e) return;
  HWND list = item(kNames);
  const int sel = ListSelection();
  if (sel >= 0) SendMessageW(list, LB_DELETESTRING, WPARAM(sel), 0);
  const LRESULT at = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e->name.c_str()));
  SendMessageW(list, LB_SETCURSEL, WPARAM(at), 0);
  // The group dialog wrote the entry; the working copy must not undo it.
  if (working_) {
    working_->name = e->name;
    working_->position = e->position;
    working_->formatText = e->formatText;
    working_->fontSize = e->fontSize;
    working_->shadeLevel = e->shadeLevel;
    working_->fontStyle = e->fontStyle;
    working_->angle = e->angle;
    working_->angleMode = e->angleMode;
    working_->dateFormat = e->dateFormat;
    working_->timeFormat = e->timeFormat;
  }
  OnSelectionChange(context);
}

void CWaterMarkDlg::OnOrientation(PageContext* context) {
  orientation_ = orientation_ == 1 ? 2 : 1;
  Settings(context).SetU16(F::kOrientation, WORD(orientation_));
  if (context->tab) {
    TabOf(context)->UpdateDiagonalAngle(context);
    TabOf(context)->UpdateDiagonalWatermarkAngles(context);
  }
  if (Checked(dialog_, kDiagonal)) {
    if (WatermarkListEntry* e = selectedEntry()) {
      SetItemNumber(kAngle, e->angleMode == 0 ? diagonalAngle : e->angle);
      if (working_ && working_->angleMode == 0) working_->angle = diagonalAngle;
    }
  }
  Invalidate();
  const int32_t pages = int32_t(Settings(context).U32(F::kPagesPerSheet));
  const bool turned = pages == 2 || pages == 4;
  SetFocus(item((orientation_ == 1) != turned ? kPortrait : kLandscape));
}

void CWaterMarkDlg::Release() {
  working_.reset();
  if (colorImages_) ImageList_Destroy(colorImages_);
  colorImages_ = nullptr;
  for (HBITMAP& b : positionBitmaps_) {
    if (b) DeleteObject(b);
    b = nullptr;
  }
  painter_.reset();
}

void CWaterMarkDlg::OnOk(PageContext* context) {
  // Once ended, the dialog has nothing more to keep.
  if (!working_) return;
  JXBlock w = Settings(context);
  w.SetU16(F::kOrientation, WORD(orientation_));
  IJXCoreUIHelper* core = context->treeView->coreHelper();
  SelectCoreItemByDMPubID(core, 103, -1, orientation_ - 1);
  SelectCoreItemByDMPubID(core, 1, -1, orientation_ - 1);
  const u16string angle = ItemText(kAngle);
  WatermarkListEntry* e = selectedEntry();
  int v = angle.empty() ? (e ? e->angle : 0) : ToNumber(angle);
  if (v > 360) v = 360;
  if (working_ && working_->angleMode == 2) working_->angle = v;
  newPending_ = 0;
  CommitWorkingWatermark();
  DetectChanges(context);
  StoreToSettings(context);
  Release();
  CommitWatermarkEdits();
  EndDialog(dialog_, 1);
}

// Cancel and the close box alike: the list, the deleted names and the
// orientation as they were when the dialog opened.
void CWaterMarkDlg::OnCancel(PageContext* context, bool) {
  if (!working_) return;
  JXBlock w = Settings(context);
  if (newPending_ && !list_.empty() && list_.back().added) {
    FreeDefaultName(list_.back().name);
    list_.pop_back();
  }
  RevertWatermarkEdits();
  w.SetU16(F::kOrientation, WORD(openingOrientation_));
  orientation_ = openingOrientation_;
  if (context->tab) TabOf(context)->UpdateDiagonalAngle(context);
  newPending_ = 0;
  const u16string docName = w.Text(F::kWatermarkName, F::kWatermarkUnits);
  selected_ = IndexOf(docName);
  if (!IsNone(docName) && selected_ < 0) {
    selected_ = IndexOf(noneText);
    StoreToSettings(context);
  }
  if (docName == Text(7776, u"Watermark Image")) {
    selected_ = IndexOf(noneText);
    ShowSelectedWatermark(context);
    noneSelected_ = 1;
    selectionName_ = noneText;
    w.SetText(F::kWatermarkName, F::kWatermarkUnits, noneText);
    StoreToSettings(context);
    chosenGone = 1;
  }
  Release();
  EndDialog(dialog_, 2);
}
