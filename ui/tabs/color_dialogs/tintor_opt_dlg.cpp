// The Tintora options sheet: the common property-sheet library shows the
// categories, options and values of the engine's Tintora list as a tree of
// items with a combo each. The sheet works on a copy of the list; only Apply
// writes it back, so Cancel leaves the Automatic/Manual state as it was.
// Every sheet has its own instance, kept in the sheet's block, so sheets
// open at the same time never share a working copy.
#include <cstring>
#include <new>

#include "ui/features/jx_tree_view.h"
#include "ui/tabs/color_dialogs.h"
#include "win32/memory.h"

namespace {

// Every field but the links.
void CopyNodeFields(const TintoraOptionNode& from, TintoraOptionNode& to) {
  to.level = from.level;
  to.chosenIndex = from.chosenIndex;
  std::memcpy(to.keywordName, from.keywordName, sizeof to.keywordName);
  std::memcpy(to.displayName, from.displayName, sizeof to.displayName);
  to.stringId = from.stringId;
  to.helpIndex = from.helpIndex;
  std::memcpy(to.automaticChoice, from.automaticChoice, sizeof to.automaticChoice);
}

char16_t* CopyText(const char16_t* text) {
  if (!text) return nullptr;
  const size_t n = std::char_traits<char16_t>::length(text);
  auto* out = new (std::nothrow) char16_t[n + 1];
  if (out) std::memcpy(out, text, (n + 1) * sizeof(char16_t));
  return out;
}

}  // namespace

CTintorOptDlg::~CTintorOptDlg() { FreeWorkingCopy(); }

void CTintorOptDlg::FreeWorkingCopy() {
  for (TintoraOptionNode* n = first_; n;) {
    TintoraOptionNode* next = n->next;
    delete n;
    n = next;
  }
  first_ = last_ = nullptr;
  items_.clear();
  types_.clear();
  params_.clear();
  names_.clear();
}

LONG CALLBACK CTintorOptDlg::PageCallback(PROPSHEETUI_INFO* info, LPARAM lParam) {
  try {
    if (!info) return -1;
    auto* block = reinterpret_cast<SheetBlock*>(info->UserData);
    switch (info->Reason) {
      case PROPSHEETUI_REASON_INIT: {
        auto* context = reinterpret_cast<TintoraSheetContext*>(lParam);
        if (!context || !context->engine) {
          SetLastError(ERROR_INVALID_DATA);
          return -1;
        }
        auto* sheet = new (std::nothrow) CTintorOptDlg();
        if (!sheet) return -1;
        const LONG r = sheet->Init(info, context);
        if (r != 1) {
          // The library sends no DESTROY to a group whose start failed.
          if (auto* b = reinterpret_cast<SheetBlock*>(info->UserData)) {
            if (b->icon) DestroyIcon(b->icon);
            delete[] b->helpFile;
            delete b;
          }
          info->UserData = 0;
          delete sheet;
        }
        return r;
      }
      case PROPSHEETUI_REASON_GET_INFO_HEADER: {
        auto* header = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lParam);
        if (!header || !block) return -1;
        header->pTitle = block->owner->title_;
        header->Flags = PSUIHDRF_EXACT_PTITLE | PSUIHDRF_USEHICON | PSUIHDRF_NOAPPLYNOW;
        header->hWndParent = block->owner->context_.colorPage;
        header->hInst = static_cast<HINSTANCE>(block->owner->context_.plugin);
        header->hIcon = block->icon;
        return 1;
      }
      case PROPSHEETUI_REASON_DESTROY:
        if (block) {
          if (block->icon) DestroyIcon(block->icon);
          delete[] block->helpFile;
          delete block->owner;
          delete block;
        }
        info->UserData = 0;
        return 1;
      case PROPSHEETUI_REASON_SET_RESULT: {
        auto* result = reinterpret_cast<SETRESULT_INFO*>(lParam);
        if (!block || !result || result->hSetResult != block->page) return -1;
        info->Result = ULONG_PTR(result->Result);
        return 1;
      }
      default: return -1;
    }
  } catch (...) {
    return -1;
  }
}

LONG CTintorOptDlg::Init(PROPSHEETUI_INFO* info, TintoraSheetContext* context) {
  context_ = *context;
  for (const TintoraOptionNode* n = context->engine->tintoraHead(); n; n = n->next) {
    auto* node = new TintoraOptionNode();
    if (last_) {
      last_->next = node;
      node->previous = last_;
    } else {
      first_ = node;
    }
    last_ = node;
  }
  SetResourceModule(context->resources);
  auto* block = new (std::nothrow) SheetBlock();
  if (!block) return -1;
  block->hComPropSheet = info->hComPropSheet;
  block->pfnComPropSheet = info->pfnComPropSheet;
  block->owner = this;
  info->UserData = reinterpret_cast<ULONG_PTR>(block);
  block->icon = LoadIconW(static_cast<HINSTANCE>(context->plugin), MAKEINTRESOURCEW(kIconId));
  block->helpFile = CopyText(context->helpFile);
  if (!BuildSheet(block)) return -1;
  INSERTPSUIPAGE_INFO insert{};
  insert.cbSize = sizeof insert;
  insert.Type = PSUIPAGEINSERT_PCOMPROPSHEETUI;
  insert.Mode = INSPSUIPAGE_MODE_INDEX;
  insert.dwData1 = reinterpret_cast<ULONG_PTR>(&block->cps);
  insert.dwData2 = 0;
  insert.dwData3 = 0;
  block->page = reinterpret_cast<HANDLE>(block->pfnComPropSheet
                                             ? block->pfnComPropSheet(block->hComPropSheet, CPSFUNC_INSERT_PSUIPAGEW,
                                                                      0, reinterpret_cast<LPARAM>(&insert))
                                             : 0);
  return block->page ? 1 : -1;
}

bool CTintorOptDlg::BuildSheet(SheetBlock* block) {
  block->cps = COMPROPSHEETUI{};
  if (!BuildItems()) return false;
  CopyList(context_.engine->tintoraHead(), first_);
  char16_t title[kResourceStringChars] = {};
  if (LoadResourceString(kTitleStringId, title)) std::memcpy(title_, title, sizeof title);
  else std::memcpy(title_, u"Color Settings", sizeof(u"Color Settings"));
  COMPROPSHEETUI& cps = block->cps;
  cps.cbSize = sizeof cps;
  cps.Flags = CPSUIF_UPDATE_PERMISSION | CPSUIF_ICONID_AS_HICON;
  cps.hInstCaller = static_cast<HINSTANCE>(context_.plugin);
  cps.pCallerName = title_;
  cps.UserData = reinterpret_cast<ULONG_PTR>(this);
  cps.pHelpFile = block->helpFile;
  cps.pfnCallBack = &CTintorOptDlg::ItemCallback;
  cps.pOptItem = items_.empty() ? nullptr : items_.data();
  cps.pDlgPage = CPSUI_PDLGPAGE_TREEVIEWONLY;
  cps.cOptItem = WORD(level1_ + level2_);
  cps.cDlgPage = 0;
  cps.IconID = reinterpret_cast<ULONG_PTR>(block->icon);
  cps.pOptItemName = itemListName_;
  cps.CallerVersion = 0;
  return true;
}

bool CTintorOptDlg::BuildItems() {
  const TintoraOptionNode* head = context_.engine->tintoraHead();
  level1_ = level2_ = level3_ = 0;
  for (const TintoraOptionNode* n = head; n; n = n->next) {
    if (n->level == 1) ++level1_;
    else if (n->level == 2) ++level2_;
    else if (n->level == 3) ++level3_;
  }
  // Sized once: the records point into one another.
  items_.assign(size_t(level1_ + level2_), OPTITEM{});
  types_.assign(size_t(level2_), OPTTYPE{});
  params_.assign(size_t(level3_), OPTPARAM{});
  names_.assign(size_t(level1_ + level2_), std::u16string());
  size_t item = 0, type = 0, param = 0;
  OPTTYPE* current = nullptr;
  TintoraOptionNode* own = first_;
  for (const TintoraOptionNode* n = head; n; n = n->next, own = own ? own->next : nullptr) {
    if (n->level == 3) {
      OPTPARAM& p = params_[param++];
      p.cbSize = OPTPARAM_CBSIZE;
      p.pData = const_cast<LPWSTR>(n->displayName);
      // The values that directly follow an option are its choices.
      if (current) {
        if (!current->pOptParam) current->pOptParam = &p;
        ++current->Count;
      }
      continue;
    }
    if (n->level != 1 && n->level != 2) {
      current = nullptr;
      continue;
    }
    OPTITEM& it = items_[item];
    std::u16string& name = names_[item];
    ++item;
    name = n->displayName;
    char16_t loaded[kResourceStringChars] = {};
    if (n->stringId && LoadResourceString(uint32_t(n->stringId), loaded)) name = loaded;
    it.cbSize = OPTITEM_CBSIZE;
    it.Level = BYTE(n->level);
    it.pName = name.data();
    it.HelpIndex = DWORD(n->helpIndex);
    // The item remembers the node of the working copy it stands for, so a
    // name taken from the resources still finds its node.
    it.UserData = reinterpret_cast<ULONG_PTR>(own);
    if (n->level == 1) {
      it.Sel = 0;
      it.DMPubID = kCategoryPubId;
      current = nullptr;
    } else {
      OPTTYPE& t = types_[type++];
      t.cbSize = OPTTYPE_CBSIZE;
      t.Type = TVOT_COMBOBOX;
      it.Flags = OPTIF_CALLBACK;
      it.Sel = n->chosenIndex;
      it.pOptType = &t;
      it.DMPubID = kOptionPubId;
      current = &t;
    }
  }
  return true;
}

void CTintorOptDlg::CopyList(const TintoraOptionNode* from, TintoraOptionNode* to) {
  for (; from && to; from = from->next, to = to->next) CopyNodeFields(*from, *to);
}

LONG CALLBACK CTintorOptDlg::ItemCallback(CPSUICBPARAM* param) {
  try {
    if (!param) return CPSUICB_ACTION_NONE;
    auto* self = reinterpret_cast<CTintorOptDlg*>(param->UserData);
    if (!self) return CPSUICB_ACTION_NONE;
    switch (param->Reason) {
      case CPSUICB_REASON_SEL_CHANGED:
        if (param->pCurItem && param->pCurItem->DMPubID == kOptionPubId) {
          self->RecordChoice(param);
          param->pCurItem->Flags |= OPTIF_CHANGED;
          return CPSUICB_ACTION_OPTIF_CHANGED;
        }
        return CPSUICB_ACTION_NONE;
      case CPSUICB_REASON_APPLYNOW: self->ApplyToEngine(); return CPSUICB_ACTION_NONE;
      case CPSUICB_REASON_ITEMS_REVERTED: self->revert_ = 0; return CPSUICB_ACTION_NONE;
      default: return CPSUICB_ACTION_NONE;
    }
  } catch (...) {
    return CPSUICB_ACTION_NONE;
  }
}

void CTintorOptDlg::RecordChoice(CPSUICBPARAM* param) {
  OPTITEM* item = param->pCurItem;
  // The category is the nearest level-1 item before the option.
  const OPTITEM* category = nullptr;
  for (OPTITEM* it = item; it >= items_.data() && it < items_.data() + items_.size(); --it)
    if (it->Level == 1) {
      category = it;
      break;
    }
  if (!category) return;
  auto* categoryNode = reinterpret_cast<TintoraOptionNode*>(category->UserData);
  auto* optionNode = reinterpret_cast<TintoraOptionNode*>(item->UserData);
  // The option must lie in that category of the working copy.
  for (TintoraOptionNode* n = categoryNode ? categoryNode->next : nullptr; n && n->level != 1; n = n->next)
    if (n == optionNode && n->level == 2) {
      n->chosenIndex = item->Sel;
      return;
    }
}

void CTintorOptDlg::ApplyToEngine() { CopyList(first_, context_.engine->tintoraHead()); }

LONG ShowTintoraOptionsSheet(HWND colorPage, HMODULE plugin, HMODULE resources, CJXTreeView* engine,
                             const char16_t* helpFile) {
  if (!engine) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return ERR_CPSUI_GETLASTERROR;
  }
  TintoraSheetContext context{colorPage, plugin, resources, engine, helpFile};
  DWORD result = 0;
  return CommonPropertySheetUIW(colorPage, &CTintorOptDlg::PageCallback, reinterpret_cast<LPARAM>(&context), &result);
}
