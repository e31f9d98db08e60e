// The quick-set controls of the document tabs: the name box with Save and
// Delete, the modified check, saving under a name (with the name dialog) and
// deleting.
#include <cstring>
#include <string_view>
#include <vector>

#include "foundation/core_ui_helper.h"
#include "platform/text.h"
#include "ui/shortcuts/pre_sets.h"
#include "win32/user.h"

using std::u16string;

namespace {

// Keeps the name box, its buttons and the stored quick sets in step through two shared members:
// currentName, the name in use, and active, which says that this name stands for a listed quick
// set. OnQuickSetCommand sends the notifications of the box and the buttons on to selecting,
// typing, saving or deleting. A save fills a list node from the current settings, writes it to the
// pool and then lets the box be refilled from the list. The modified checks turn active off once
// the settings leave the quick set. When a save has no usable name, the modal dialog hands one
// back through currentName.
constexpr int kGroupId = 483;
constexpr int kNameBoxId = 485;
constexpr int kSaveId = 489;
constexpr int kDeleteId = 490;
constexpr int kDialogGroupId = 491;
constexpr int kDialogStaticId = 493;
constexpr int kDialogEditId = 494;
// Longest name the user can type, without the terminator. Reads pass kNameLimit + 1 = 82 because
// GetWindowTextW counts the terminator, so kNameChars must be at least 82.
constexpr int kNameLimit = 81;

// Clears the whole buffer, then copies at most units - 1 characters, so the result is always
// terminated: with units 4, "Draft" becomes "Dra". Null text gives an empty result. The text must
// not lie inside out, which is cleared before it is read.
void CopyUnits(char16_t* out, size_t units, const char16_t* text) {
  std::memset(out, 0, units * sizeof(char16_t));
  for (size_t i = 0; i + 1 < units && text && text[i]; ++i) out[i] = text[i];
}

// Blank means null, empty or spaces alone; another character, even a tab, makes the name count as
// non-blank.
bool IsNonBlankName(const char16_t* text) {
  if (!text || !text[0]) return false;
  for (const char16_t* c = text; *c; ++c)
    if (*c != u' ') return true;
  return false;
}

bool CanEdit(OEMCUIPPARAM* param) { return param && param->pOEMDM; }

// Matches "TRUE" in upper, lower or mixed case. The length is tested before the later letters are
// read, so a short text is not read past its end; setting bit 0x20 turns a capital letter into its
// small one.
bool IsTrue(const char16_t* text) {
  return text && (text[0] == u'T' || text[0] == u't') && std::u16string_view(text).size() == 4 &&
         (text[1] | 0x20) == u'r' && (text[2] | 0x20) == u'u' && (text[3] | 0x20) == u'e';
}

}  // namespace

// Locked quick sets and the administrator's (imported from the
// pre-configuration, or backed by an administrator shortcut) are the queue's:
// no user replaces or deletes them.
static bool IsQueuesQuickSet(const CPreSets& engine, const PresetNode* node) {
  // One of the three signs is enough. A quick set without the DMCPreset entry passes the second
  // test as false, since IsTrue accepts null.
  return node && ((node->flags & PRESET_LOCKED) || IsTrue(FindPresetFeatureOption(node->features, u"DMCPreset")) ||
                  engine.IsAdminShortcut(node->Name().c_str()));
}

// Hands out the window handles for later calls, gives the controls their texts and limits typing
// in the box. The output pointers are optional, and a control the tab lacks comes back as null.
void CPreSets::InitQuickSetControls(HWND tab, HWND* group, HWND* nameBox, HWND* save, HWND* remove) {
  HWND g = GetDlgItem(tab, kGroupId), n = GetDlgItem(tab, kNameBoxId), s = GetDlgItem(tab, kSaveId),
       d = GetDlgItem(tab, kDeleteId);
  if (group) *group = g;
  if (nameBox) *nameBox = n;
  if (save) *save = s;
  if (remove) *remove = d;
  auto text = [&](HWND window, int id, const char16_t* fallback) {
    char16_t buffer[255] = {};
    // The English fallback is used when there is no resource module, when loading fails and when
    // the loaded text is empty.
    if (!resourceModule() || LoadStringForUILanguage(resourceModule(), uint32_t(id), buffer, 255) <= 0 || !buffer[0])
      CopyUnits(buffer, 255, fallback);
    if (window) SetWindowTextW(window, buffer);
  };
  text(g, 3005, u"&Print Task Quick Sets");
  text(s, 3006, u"&Save");
  text(d, 854, u"&Delete");
  if (n) SendMessageW(n, CB_LIMITTEXT, kNameLimit, 0);
}

// Returns 0 when the command is not for these controls or there is no name box, 2 after a new
// selection was applied, and 1 for the rest, including notifications that need no action.
int CPreSets::OnQuickSetCommand(HWND page, WORD code, WORD id, HWND nameBox, HWND save, HWND remove,
                                QuickSetTarget* target, int rightToLeft) {
  if (!nameBox || (id != kNameBoxId && id != kSaveId && id != kDeleteId)) return 0;
  if (id == kNameBoxId) {
    switch (code) {
      case CBN_SELCHANGE:
        ApplySelectedQuickSet(nameBox, save, remove, target);
        MarkSheetChanged(page);
        return 2;
      case CBN_EDITCHANGE: OnQuickSetNameEdited(nameBox, save, remove); return 1;
      case CBN_DROPDOWN: FitComboDropWidth(nameBox); return 1;
      default: return 1;
    }
  }
  if (code != BN_CLICKED) return 1;
  if (id == kSaveId) {
    char16_t name[kNameChars] = {};
    GetWindowTextW(nameBox, name, kNameChars);
    // The list is refilled only after a successful save, which has left currentName and active set
    // for SelectCurrentQuickSet to find the entry. Without a target, SaveQuickSet takes the
    // settings from the core helper.
    if (SaveQuickSet(page, name, save, remove, target ? target->settings : nullptr, rightToLeft))
      SelectCurrentQuickSet(nameBox, save, remove);
  } else {
    DeleteSelectedQuickSet(page, nameBox, save, remove);
  }
  return 1;
}

void CPreSets::FillQuickSetCombo(HWND nameBox) {
  if (!nameBox) return;
  // This also empties the edit field, so the caller has to put the name back, as
  // SelectCurrentQuickSet does.
  SendMessageW(nameBox, CB_RESETCONTENT, 0, 0);
  int walked = 0;
  // The walk ends at quickSetCount as well as at the end of the list, so the count must be right
  // before the box is filled. Shadowed quick sets are hidden but still counted: with a count of 3
  // and the second one shadowed, the first and third appear.
  for (PresetNode* node = quickSets.head; node && walked < quickSetCount; node = node->next, ++walked) {
    if (node->flags & PRESET_SHADOWED) continue;
    const u16string name = node->Name();
    SendMessageW(nameBox, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  }
}

// Refills the box and shows currentName in it. While active, the name is selected as a list entry;
// otherwise it is written as plain text, and active comes on if a quick set of that name exists.
// The buttons come last because they depend on active.
void CPreSets::SelectCurrentQuickSet(HWND nameBox, HWND save, HWND remove) {
  FillQuickSetCombo(nameBox);
  if (nameBox) {
    if (active) {
      const LRESULT count = SendMessageW(nameBox, CB_GETCOUNT, 0, 0);
      if (count == CB_ERR) {
        SetWindowTextW(nameBox, currentName);
      } else {
        for (LRESULT i = 0; i < count; ++i) {
          char16_t text[256] = {};
          SendMessageW(nameBox, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
          // The comparison is exact, capitals included, so names that differ only in case select
          // their own entries. CB_SETCURSEL sends no CBN_SELCHANGE, so the quick set is not
          // applied a second time.
          if (u16string(text) == u16string(currentName)) {
            SendMessageW(nameBox, CB_SETCURSEL, WPARAM(i), 0);
            break;
          }
        }
      }
    } else {
      SetWindowTextW(nameBox, currentName);
      if (FindQuickSet(currentName)) active = true;
    }
  }
  UpdateSaveDeleteButtons(save, remove);
}

// An active quick set of the user offers Delete, one of the queue offers neither button, and a
// found node of neither kind leaves both as they are. With no active quick set, Save depends on
// currentName having a first character.
void CPreSets::UpdateSaveDeleteButtons(HWND save, HWND remove) {
  const PresetNode* node = active ? FindQuickSet(currentName) : nullptr;
  if (node) {
    // Locked and administrator quick sets never offer Delete: the engine
    // refuses to delete them anyway.
    if (IsQueuesQuickSet(*this, node)) {
      EnableWindow(save, FALSE);
      EnableWindow(remove, FALSE);
    } else if (node->flags & PRESET_USER) {
      EnableWindow(save, FALSE);
      if (save) InvalidateRect(save, nullptr, TRUE);
      EnableWindow(remove, TRUE);
      // Save may hold the focus and has just been disabled; moving the focus to Delete keeps the
      // keyboard working.
      if (remove) SetFocus(remove);
    }
    return;
  }
  const bool named = currentName[0] != 0;
  EnableWindow(save, named ? TRUE : FALSE);
  EnableWindow(remove, FALSE);
}

// Shows the prompt in place of a name. Save stays enabled because saving under the prompt text
// opens the name dialog. currentName is not touched here; the callers read it back from the box.
void CPreSets::ResetQuickSetName(HWND nameBox, HWND save, HWND remove) {
  if (nameBox) SetWindowTextW(nameBox, promptText);
  EnableWindow(save, TRUE);
  EnableWindow(remove, FALSE);
  active = false;
}

// Typing turns active off even when the text matches an existing quick set. Delete goes off with
// it, since deleting works on the selected list entry and not on typed text. A missing box counts
// as a blank name.
void CPreSets::OnQuickSetNameEdited(HWND nameBox, HWND save, HWND remove) {
  char16_t text[kNameChars] = {};
  if (nameBox) GetWindowTextW(nameBox, text, kNameLimit + 1);
  if (IsNonBlankName(text)) {
    CopyUnits(currentName, kNameChars, text);
    EnableWindow(save, TRUE);
    EnableWindow(remove, FALSE);
  } else {
    std::memset(currentName, 0, sizeof currentName);
    EnableWindow(save, FALSE);
    EnableWindow(remove, FALSE);
  }
  active = false;
}

// Compares output, separator page, duplex, orientation and feature options with the active quick
// set, and on a difference changes the box as well. CheckSettingsAgainstQuickSet compares more and
// leaves the controls alone.
void CPreSets::CheckQuickSetModified(JXPrivateDevMode* block, HWND nameBox, HWND save, HWND remove) {
  if (!block) return;
  firstPageValue = block->View().I32(0x1070);
  const PresetNode* node = active ? FindQuickSet(currentName) : nullptr;
  if (!node) return;
  const JXConstBlock r(node->record, kPresetFixedSize);
  // The record keeps duplex at 0x0B4 and orientation at 0x0B6, the offsets 180 and 182 that
  // ApplyDmcShortcutValues writes.
  if (OutputSettingsDiffer(block, node) || SeparatorPageDiffers(block, node) ||
      block->View().U16(0x032) != r.U16(0x0B4) || block->View().U16(0x030) != r.U16(0x0B6) ||
      FeatureOptionsDiffer(node)) {
    ResetQuickSetName(nameBox, save, remove);
    char16_t text[kNameChars] = {};
    // Takes the prompt text into currentName, so that the next save asks for a name. Without a box
    // the name becomes empty, which has the same effect.
    if (nameBox) GetWindowTextW(nameBox, text, kNameLimit + 1);
    CopyUnits(currentName, kNameChars, text);
  }
}

// Returns 1 and turns active off when the block differs from the named quick set. A result of 0
// can also mean that there was nothing to compare: no block, nothing active or no such quick set.
int CPreSets::CheckSettingsAgainstQuickSet(JXPrivateDevMode* block, const char16_t* name) {
  if (!block) return 0;
  firstPageValue = block->View().I32(0x1070);
  const PresetNode* node = active ? FindQuickSet(name) : nullptr;
  if (!node) return 0;
  int differs = 0;
  if (block->View().U32(0x010) == 2) differs = ColorSettingsDiffer(block, node);
  differs = differs || OutputSettingsDiffer(block, node) || EffectsSettingsDiffer(block, node) ||
            FinishingSettingsDiffer(block, node) || PaperSettingsDiffer(block, node) ||
            ImageShiftDiffers(block, node) || SeparatorPageDiffers(block, node) || JobAccountingDiffers(block, node);
  differs = differs || DuplexOrientationDiffer(block, node) || FeatureOptionsDiffer(node);
  if (differs) active = false;
  return differs ? 1 : 0;
}

// An active name is stored as it is, cut to 81 characters. Otherwise the default name is stored,
// but only if the block matches that quick set; failing that, the name already in the block stays.
void CPreSets::StoreQuickSetName(JXPrivateDevMode* block) {
  if (!block) return;
  if (active) {
    block->View().SetText(JXOffset::ShortcutNameCopy, kNameChars, u16string(currentName).substr(0, kNameLimit));
    return;
  }
  const PresetNode* node = FindQuickSet(defaultsName);
  if (node && SettingsMatchPreset(block, node))
    block->View().SetText(JXOffset::ShortcutNameCopy, kNameChars, defaultsName);
}

// Settles the name first, then asks or refuses, then fills the node, and writes it last. Returns
// true only when the pool holds the quick set. A null block means the helper's own settings, and
// replaceAgreed skips the question about replacing.
bool CPreSets::SaveQuickSet(HWND owner, const char16_t* name, HWND save, HWND remove, JXPrivateDevMode* block,
                            int rightToLeft, bool replaceAgreed) {
  if (!CanEdit(commonUIParam()) || !coreHelper() || !coreHelper()->GetPrivateDevMode()) return false;
  if (!block) block = coreHelper()->GetPrivateDevMode();
  CopyUnits(currentName, kNameChars, name);
  auto say = [&](int id, const char16_t* fallback, UINT style) {
    char16_t text[512] = {};
    if (!resourceModule() || LoadStringForUILanguage(resourceModule(), uint32_t(id), text, 512) <= 0 || !text[0])
      CopyUnits(text, 512, fallback);
    return ShowMessage(owner, text, caption, style);
  };
  if (!currentName[0] || u16string(currentName) == u16string(promptText)) {
    const int id = rightToLeft ? kNameDialogRtlId : kNameDialogId;
    // The engine itself goes along as the parameter, and the dialog writes the typed name into
    // currentName before it returns IDOK. A dialog that cannot be created returns -1 and is
    // treated like Cancel.
    const INT_PTR answer =
        DialogBoxParamW(dialogModule, MAKEINTRESOURCEW(id), owner, QuickSetNameDialogProc, reinterpret_cast<LPARAM>(this));
    if (answer != IDOK) {
      active = false;
      return false;
    }
  }
  PresetNode* node = FindQuickSet(currentName);
  const bool replacing = node != nullptr;
  if (!node) {
    // The limit concerns new names only; an existing quick set can still be replaced when the list
    // is full.
    if (quickSetCount >= kMaxQuickSets) {
      say(3884,
          u"The maximum number of Print Task Quick Sets has been saved on your computer.  You must delete some "
          u"before more can be saved.",
          MB_ICONEXCLAMATION | MB_OK);
      active = false;
      return false;
    }
    if (IsPromptName(currentName) || IsFactoryDefaultsName(currentName) || !IsNonBlankName(currentName)) {
      say(875, u"This name can not be saved because the name is either reserved, in use or zero-length.",
          MB_ICONEXCLAMATION | MB_OK);
      active = false;
      return false;
    }
    node = NewPresetNode();
    if (!node) return false;
  } else if (IsQueuesQuickSet(*this, node)) {
    say(3014, u"A Print Task Quick Set with that name already exists and cannot be renamed. Please use another name.",
        MB_ICONSTOP | MB_OK);
    active = false;
    return false;
  } else if (!replaceAgreed && say(3015,
                 u"A Print Task Quick Set with that name already exists. Do you want to replace it with the current "
                 u"settings?",
                 MB_ICONQUESTION | MB_YESNO) != IDYES) {
    active = false;
    return false;
  }
  // What a replaced quick set was, to put back when the new one cannot be
  // stored: the stored one is then still the old one.
  std::vector<BYTE> oldRecord;
  PresetFeature* oldFeatures = nullptr;
  const uint32_t oldFlags = node->flags;
  if (replacing) {
    oldRecord.assign(node->record, node->record + kPresetFixedSize);
    // The old list is detached, not freed, so the new selections start from an empty list and the
    // old ones can be put back.
    oldFeatures = node->features;
    node->features = nullptr;
  }
  CopyPresetSettings(block, node->Settings(), kCapture);
  node->SetName(currentName);
  AppendCurrentSelections(node, true);
  // A custom form is stored by its name: the driver's paper list lacks it.
  OPTITEM* form = nullptr;
  if (GetCoreItemByDMPubID(coreHelper(), 9, -1, &form) == kCoreOk && form && form->pOptType && form->Sel >= 0 &&
      form->Sel < form->pOptType->Count) {
    const char16_t* text = form->pOptType->pOptParam[form->Sel].pData;
    // A pData value below 0x10000 is a resource number, not a pointer, so it must be ruled out
    // before the text is read. Both paper keywords are tried, and SetPresetFeatureOption changes
    // just those the list has.
    if (reinterpret_cast<uintptr_t>(text) >= 0x10000 && IsCustomPaperSize(text))
      for (const char16_t* paper : {u"PaperSize", u"PageSize"}) SetPresetFeatureOption(node->features, paper, text);
  }
  if (replacing && (node->flags & PRESET_SHADOWED)) {
    // The old verdict belonged to the old options. The bits are cleared before the quick set is
    // judged again, and PRESET_USER is set once more below.
    node->flags &= ~(PRESET_SHADOWED | PRESET_USER | PRESET_LOCKED);
    MarkUnavailablePreset(node);
  }
  active = true;
  node->flags |= PRESET_USER;
  if (restricted && !replacing) node->flags |= kFromUserPool;
  node->InitHeader();
  auto failed = [&] {
    active = false;
    ShowMessage(owner, u"The Print Task Quick Set could not be saved; nothing was changed.", caption,
                MB_ICONEXCLAMATION | MB_OK);
  };
  if (replacing) {
    // On failure the new list is freed and the old list, record and flags return, so memory again
    // agrees with the pool.
    if (!WritePreset(node, true)) {
      FreePresetFeatureList(&node->features);
      node->features = oldFeatures;
      std::memcpy(node->record, oldRecord.data(), kPresetFixedSize);
      node->flags = oldFlags;
      failed();
      return false;
    }
    FreePresetFeatureList(&oldFeatures);
  } else {
    // A new quick set never takes the index of one already stored in the
    // same pool, even when the stored counter lags behind.
    int32_t& counter = restricted ? userCounter : sharedCounter;
    // Looks only at quick sets from the same pool. With a counter of 3 and a stored index of 5,
    // the counter becomes 6 and nothing stored is overwritten.
    for (const PresetNode* n = quickSets.head; n; n = n->next)
      if (n != node && ((n->flags & kFromUserPool) != 0) == restricted && n->poolIndex >= counter)
        counter = n->poolIndex + 1;
    node->poolIndex = counter;
    if (!WritePreset(node, true)) {
      // Neither counted nor listed: the quick set does not exist.
      RemovePresetNode(node);
      failed();
      return false;
    }
    // Counted only after the write succeeded, and before the caller refills the box, which shows
    // no more nodes than this count.
    ++quickSetCount;
    TakeNextPoolIndex();
  }
  UpdateSaveDeleteButtons(save, remove);
  return true;
}

// Deletes the entry selected in the list. After typing there may be no selection, and then nothing
// happens. The user is asked before the stored value, the node and the box entry go, in that
// order.
void CPreSets::DeleteSelectedQuickSet(HWND owner, HWND nameBox, HWND save, HWND remove) {
  if (!CanEdit(commonUIParam()) || !nameBox) return;
  const LRESULT selected = SendMessageW(nameBox, CB_GETCURSEL, 0, 0);
  if (selected == CB_ERR) return;
  char16_t text[256] = {};
  SendMessageW(nameBox, CB_GETLBTEXT, WPARAM(selected), reinterpret_cast<LPARAM>(text));
  CopyUnits(currentName, kNameChars, text);
  PresetNode* node = FindQuickSet(currentName);
  if (!node) return;
  // A locked or administrator quick set stays: it is the queue's, not the
  // user's to delete.
  if (IsQueuesQuickSet(*this, node)) {
    active = true;
    UpdateSaveDeleteButtons(save, remove);
    return;
  }
  char16_t ask[256] = {};
  if (!resourceModule() || LoadStringForUILanguage(resourceModule(), 3011, ask, 256) <= 0 || !ask[0])
    CopyUnits(ask, 256, u"Are you sure you want to delete the selected item?");
  if (ShowMessage(owner, ask, caption, MB_ICONEXCLAMATION | MB_OKCANCEL) != IDOK) {
    active = true;
    return;
  }
  // The stored value goes first: if that fails, the list, the box and the count all stay as they
  // were.
  if (!DeletePresetValue(node)) return;
  RemovePresetNode(node);
  SendMessageW(nameBox, CB_DELETESTRING, WPARAM(selected), 0);
  ResetQuickSetName(nameBox, save, remove);
  char16_t shown[kNameChars] = {};
  // The box now shows the prompt text; reading it back keeps currentName from naming the deleted
  // quick set.
  GetWindowTextW(nameBox, shown, kNameLimit + 1);
  CopyUnits(currentName, kNameChars, shown);
  --quickSetCount;
  SetFocus(nameBox);
  deleted = true;
}

// Deletes without a question and without touching controls. Unknown names and the queue's quick
// sets are left alone without a message. currentName keeps the given name afterwards.
void CPreSets::DeleteQuickSetByName(const char16_t* name) {
  if (!CanEdit(commonUIParam())) return;
  CopyUnits(currentName, kNameChars, name);
  PresetNode* node = FindQuickSet(currentName);
  if (!node || IsQueuesQuickSet(*this, node)) return;
  if (!DeletePresetValue(node)) return;
  RemovePresetNode(node);
  --quickSetCount;
  deleted = true;
}

INT_PTR CALLBACK CPreSets::QuickSetNameDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // The engine pointer arrives only with this message, so it is kept with the window for the later
  // ones.
  if (message == WM_INITDIALOG) SetWindowLongPtrW(dialog, GWLP_USERDATA, lParam);
  auto* engine = reinterpret_cast<CPreSets*>(GetWindowLongPtrW(dialog, GWLP_USERDATA));
  // Windows can send messages before WM_INITDIALOG, when no engine is stored yet; FALSE leaves
  // them to the default handling.
  if (!engine) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  switch (message) {
    case WM_INITDIALOG: {
      engine->nameGroup = GetDlgItem(dialog, kDialogGroupId);
      engine->nameStatic = GetDlgItem(dialog, kDialogStaticId);
      engine->nameEdit = GetDlgItem(dialog, kDialogEditId);
      engine->nameOk = GetDlgItem(dialog, IDOK);
      engine->nameCancel = GetDlgItem(dialog, IDCANCEL);
      auto text = [&](HWND window, int id, const char16_t* fallback) {
        char16_t buffer[255] = {};
        if (!engine->resourceModule() ||
            LoadStringForUILanguage(engine->resourceModule(), uint32_t(id), buffer, 255) <= 0 || !buffer[0])
          CopyUnits(buffer, 255, fallback);
        SetWindowTextW(window, buffer);
      };
      text(dialog, 3008, u"Print Task Quicksets");
      text(engine->nameGroup, 3013, u"Name");
      text(engine->nameStatic, 3012, u"Please type a name for the new Print Task Quick Set:");
      text(engine->nameOk, 849, u"OK");
      text(engine->nameCancel, 850, u"Cancel");
      // The edit field starts empty, so OK stays off until EN_CHANGE reports a name that is not
      // blank.
      EnableWindow(engine->nameOk, FALSE);
      SendMessageW(engine->nameEdit, EM_LIMITTEXT, kNameLimit, 0);
      return TRUE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      if (id == IDOK) {
        char16_t text[kNameChars] = {};
        GetWindowTextW(engine->nameEdit, text, kNameLimit + 1);
        // The name must be in the engine before the dialog ends, because SaveQuickSet reads it
        // right after IDOK. Cancel leaves currentName as it was.
        CopyUnits(engine->currentName, kNameChars, text);
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (id == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      if (id == kDialogEditId && HIWORD(wParam) == EN_CHANGE) {
        char16_t text[kNameChars] = {};
        GetWindowTextW(engine->nameEdit, text, kNameLimit + 1);
        EnableWindow(engine->nameOk, IsNonBlankName(text) ? TRUE : FALSE);
        return TRUE;
      }
      return FALSE;
    }
    case WM_CLOSE:
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    default:
      return FALSE;
  }
}
