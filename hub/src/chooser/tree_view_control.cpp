// The tree-view object layer: nodes in the items' lParam, the parent's
// notifications answered here, drags followed through the subclassed window.
#include "hub/tree_view_control.h"

#include <algorithm>
#include <vector>

#include "hub/printing_extension.h"
#include "hub/quessa_dialog.h"
#include "hub/resource_loader.h"
#include "hub/target_history.h"
#include "win32/system.h"

namespace QPrint {
namespace {

constexpr int kTextBuffer = 511;
constexpr UINT kAllStates = 0xF;

short SignedLow(LPARAM lp) { return static_cast<short>(lp & 0xFFFF); }
short SignedHigh(LPARAM lp) { return static_cast<short>((lp >> 16) & 0xFFFF); }

HTREEITEM Next(HWND tree, UINT how, HTREEITEM from) {
  return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(from)));
}

void SetState(HWND tree, HTREEITEM item, UINT state, UINT mask) {
  TVITEMW tv{};
  tv.mask = TVIF_HANDLE | TVIF_STATE;
  tv.hItem = item;
  tv.state = state;
  tv.stateMask = mask;
  SendMessageW(tree, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
}

HTREEITEM HitAt(HWND tree, int x, int y, UINT* flags) {
  TVHITTESTINFO hit{};
  hit.pt = POINT{x, y};
  HTREEITEM item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
  if (flags) *flags = hit.flags;
  return item ? item : hit.hItem;
}

}  // namespace

// ---- Nodes ----
TreeViewNode::TreeViewNode(const std::u16string& text, void* data, int kind)
    : m_text(text), m_data(data), m_kind(kind) {}

TreeViewNode::TreeViewNode(const TreeViewNode& other)
    : m_text(other.m_text),
      m_data(other.m_data),
      m_editable(other.m_editable),
      m_kind(other.m_kind),
      m_tooltip(other.m_tooltip) {
  m_images[0] = other.m_images[0];
  m_images[1] = other.m_images[1];
}

TreeViewNode::~TreeViewNode() = default;

bool TreeViewNode::SetText(const std::u16string& text) {
  if (m_editable) m_text = text;
  return m_editable;
}

void TreeViewNode::SetImages(int first, int second) {
  m_images[0] = first;
  m_images[1] = second;
}

LRESULT TreeViewNode::OnCustomDraw(HWND, NMTVCUSTOMDRAW*) { return CDRF_DODEFAULT; }

const char16_t* TreeViewNode::GetToolTip() { return m_tooltip.empty() ? nullptr : m_tooltip.c_str(); }

LRESULT CustomDrawTreeViewNode::OnCustomDraw(HWND, NMTVCUSTOMDRAW* draw) {
  if (!draw || draw->nmcd.dwDrawStage != CDDS_ITEMPREPAINT || (draw->nmcd.uItemState & CDIS_FOCUS)) return 0;
  draw->clrText = m_colour;
  return CDRF_NOTIFYPOSTPAINT;
}

const char16_t* PrinterGroupTreeViewNode::GetToolTip() {
  auto* profile = static_cast<HistoryProfile*>(m_data);
  if (profile && m_tooltip.empty()) {
    std::u16string heading;
    {
      hub::ExtensionRef ext(nullptr);
      ResourceLoader fallback;
      if (const ResourceLoader* loader = hub::DialogResourceLoader(ext.get(), nullptr, &fallback))
        heading = loader->LoadString(kProfileTooltipHeading);
    }
    if (TargetHistory* history = profile->GetTargetHistory()) {
      std::string count = " (" + std::to_string(history->entries().size()) + ")\n";
      std::u16string text = heading + std::u16string(count.begin(), count.end());
      for (auto it = history->entries().begin(); it != history->entries().end(); ++it)
        text += history->GetEntryText(it) + u"\n";
      m_tooltip = text;
    }
  }
  return m_tooltip.empty() ? nullptr : m_tooltip.c_str();
}

// ---- Image lists ----
ImageList::~ImageList() { Destroy(); }

bool ImageList::Create(int width, int height, UINT flags, int initial, int grow) {
  if (m_list) Destroy();
  m_list = ImageList_Create(width, height, flags, initial, grow);
  return m_list != nullptr;
}

bool ImageList::Destroy() {
  if (!m_list || !ImageList_Destroy(m_list)) return false;
  m_list = nullptr;
  return true;
}

bool ImageList::AddMasked(HBITMAP bitmap, COLORREF mask, int* index) {
  int at = ImageList_AddMasked(m_list, bitmap, mask);
  if (index) *index = at;
  return at >= 0;
}

bool ImageList::AddIcon(HICON icon, int* index) {
  int at = ImageList_ReplaceIcon(m_list, -1, icon);
  if (index) *index = at;
  return at >= 0;
}

// ---- The control ----
TreeViewControl::TreeViewControl(HWND tree) : m_tree(tree) {
  if (!tree) return;
  m_kept = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(tree, GWLP_WNDPROC));
  SetPropW(tree, kTreeControlProperty, this);
  SetWindowLongPtrW(tree, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TreeViewControlWndProc));
  if (HWND tips = reinterpret_cast<HWND>(SendMessageW(tree, TVM_GETTOOLTIPS, 0, 0)))
    SendMessageW(tips, TTM_SETDELAYTIME, TTDT_AUTOMATIC, 1800);
}

TreeViewControl::~TreeViewControl() {
  // A window that outlives its control gets its own procedure back, so that
  // no message reaches a deleted object.
  if (m_tree && IsWindow(m_tree) && GetPropW(m_tree, kTreeControlProperty) == this) {
    SetWindowLongPtrW(m_tree, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_kept));
    RemovePropW(m_tree, kTreeControlProperty);
  }
  delete m_images;
}

HTREEITEM TreeViewControl::InsertTopLevelItem(UINT mask, HTREEITEM handle, UINT state, UINT stateMask,
                                              const char16_t* text, int textLength, int image, int selectedImage,
                                              int children, LPARAM lParam, TreeViewNode* node, HTREEITEM after) {
  return InsertItem(mask, handle, state, stateMask, text, textLength, image, selectedImage, children, lParam, nullptr,
                    node, after);
}

HTREEITEM TreeViewControl::InsertTopLevelNode(TreeViewNode* node, HTREEITEM after) {
  return InsertNode(nullptr, node, after);
}

HTREEITEM TreeViewControl::InsertItem(UINT mask, HTREEITEM handle, UINT state, UINT stateMask, const char16_t* text,
                                      int textLength, int image, int selectedImage, int children, LPARAM lParam,
                                      TreeViewNode* parent, TreeViewNode* node, HTREEITEM after) {
  TVINSERTSTRUCTW insert{};
  insert.hParent = parent ? parent->GetItemHandle() : nullptr;
  insert.hInsertAfter = after;
  insert.item.mask = mask;
  insert.item.hItem = handle;
  insert.item.state = state;
  insert.item.stateMask = stateMask;
  insert.item.pszText = const_cast<char16_t*>(text);
  insert.item.cchTextMax = textLength;
  insert.item.iImage = image;
  insert.item.iSelectedImage = selectedImage;
  insert.item.cChildren = children;
  insert.item.lParam = lParam;
  HTREEITEM item =
      reinterpret_cast<HTREEITEM>(SendMessageW(m_tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
  if (item && node) {
    node->SetItemHandle(item);
    node->SetParent(parent);
  }
  return item;
}

HTREEITEM TreeViewControl::InsertNode(TreeViewNode* parent, TreeViewNode* node, HTREEITEM after) {
  if (!node) return nullptr;
  const std::u16string& text = node->GetText();
  return InsertItem(TVIF_TEXT | TVIF_PARAM, nullptr, 0, 0, text.c_str(), static_cast<int>(text.size()), 0, 0, 0,
                    reinterpret_cast<LPARAM>(node), parent, node, after);
}

TreeViewNode* TreeViewControl::FindChildByText(const std::u16string& text, TreeViewNode* parent) {
  if (parent && !parent->GetItemHandle()) return nullptr;
  HTREEITEM item = parent ? Next(m_tree, TVGN_CHILD, parent->GetItemHandle()) : Next(m_tree, TVGN_ROOT, nullptr);
  for (; item; item = Next(m_tree, TVGN_NEXT, item)) {
    char16_t buffer[kTextBuffer + 1] = {};
    TVITEMW tv{};
    tv.mask = TVIF_HANDLE | TVIF_TEXT | TVIF_PARAM;
    tv.hItem = item;
    tv.pszText = buffer;
    tv.cchTextMax = kTextBuffer;
    if (!SendMessageW(m_tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv))) continue;
    auto* node = reinterpret_cast<TreeViewNode*>(tv.lParam);
    if (node && text == buffer) return node;
  }
  return nullptr;
}

DWORD TreeViewControl::LabelRefusal(TreeViewNode* node, const std::u16string& text) {
  TreeViewNode* sibling = FindChildByText(text, node->GetParent());
  if (sibling) return kLabelExistsMessage;
  if (text.size() > kMaxNodeLabel) return kLabelTooLongMessage;
  return 0;
}

void ShowSystemRefusal(HWND owner, DWORD message) {
  hub::ExtensionRef ext(nullptr);
  ResourceLoader fallback;
  const ResourceLoader* loader = hub::DialogResourceLoader(ext.get(), nullptr, &fallback);
  char16_t text[1024] = {};
  if (loader && FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, message,
                               loader->language(), text, 1024, nullptr)) {
    std::u16string caption = loader->LoadString(kLabelRefusedCaption);
    ShowQuessaMessageBox(owner, text, caption.c_str(), MB_ICONERROR);
  }
}

void TreeViewControl::ShowRefusal(DWORD message) { ShowSystemRefusal(m_tree, message); }

BOOL TreeViewControl::OnNotify(NMHDR* notification, LRESULT* result) {
  if (!notification) return FALSE;
  LRESULT ignored = 0;
  if (!result) result = &ignored;
  switch (notification->code) {
    case TVN_ENDLABELEDITW: {
      auto* info = reinterpret_cast<NMTVDISPINFOW*>(notification);
      TreeViewNode* node = reinterpret_cast<TreeViewNode*>(info->item.lParam);
      if (!node) node = NodeFromHandle(info->item.hItem);
      if (!node || !info->item.pszText) {
        m_editing = false;
        return FALSE;
      }
      const std::u16string text(info->item.pszText);
      // An edit that ends with the label as it was changes nothing and has
      // nothing to refuse.
      if (text == node->GetText()) {
        m_editing = false;
        return FALSE;
      }
      DWORD refusal = LabelRefusal(node, text);
      if (!refusal) {
        if (!text.empty() && node->SetText(text)) *result = 1;
        m_editing = false;
        return TRUE;
      }
      ShowRefusal(refusal);
      m_editing = false;
      return FALSE;
    }
    case TVN_BEGINLABELEDITW: {
      auto* info = reinterpret_cast<NMTVDISPINFOW*>(notification);
      TreeViewNode* node = reinterpret_cast<TreeViewNode*>(info->item.lParam);
      if (!node) node = NodeFromHandle(info->item.hItem);
      if (!node) return FALSE;
      if (node->IsEditable()) {
        m_editing = true;
        return FALSE;
      }
      *result = 1;
      return TRUE;
    }
    case TVN_BEGINDRAGW: return OnBeginDrag(reinterpret_cast<NMTREEVIEWW*>(notification), result);
    case TVN_SELCHANGEDW: {
      auto* info = reinterpret_cast<NMTREEVIEWW*>(notification);
      TreeViewNode* node = reinterpret_cast<TreeViewNode*>(info->itemNew.lParam);
      if (!node) node = NodeFromHandle(info->itemNew.hItem);
      if (node) node->OnSelected();
      return FALSE;
    }
    case TVN_GETINFOTIPW: {
      auto* info = reinterpret_cast<NMTVGETINFOTIPW*>(notification);
      TreeViewNode* node = reinterpret_cast<TreeViewNode*>(info->lParam);
      if (!node) node = NodeFromHandle(info->hItem);
      const char16_t* tip = node ? node->GetToolTip() : nullptr;
      if (tip && info->pszText && info->cchTextMax > 0) {
        // Cut to the buffer, never past it.
        std::u16string_view view(tip);
        size_t n = std::min<size_t>(view.size(), static_cast<size_t>(info->cchTextMax) - 1);
        std::copy_n(view.data(), n, info->pszText);
        info->pszText[n] = 0;
      }
      return TRUE;
    }
    case NM_SETCURSOR:
      SetCursor(LoadCursorW(nullptr, IDC_ARROW));
      *result = 1;
      return TRUE;
    case NM_CUSTOMDRAW: {
      auto* draw = reinterpret_cast<NMTVCUSTOMDRAW*>(notification);
      if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) {
        *result = CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT;
        return TRUE;
      }
      if (draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT || draw->nmcd.dwDrawStage == CDDS_ITEMPOSTPAINT) {
        if (TreeViewNode* node = NodeFromHandle(reinterpret_cast<HTREEITEM>(draw->nmcd.dwItemSpec)))
          *result = node->OnCustomDraw(notification->hwndFrom, draw);
        return TRUE;
      }
      return FALSE;
    }
    case NM_CLICK:
    case NM_DBLCLK:
    case NM_RCLICK:
    case NM_RDBLCLK: return OnClick(notification->code, notification, result);
    default: return FALSE;
  }
}

TreeViewNode* TreeViewControl::GetNode(HTREEITEM handle) {
  return NodeFromHandle(handle ? handle : GetSelectedHandle());
}

TreeViewNode* TreeViewControl::NodeFromHandle(HTREEITEM handle) {
  if (!handle) return nullptr;
  TVITEMW tv{};
  tv.mask = TVIF_HANDLE | TVIF_PARAM;
  tv.hItem = handle;
  if (!SendMessageW(m_tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv))) return nullptr;
  return reinterpret_cast<TreeViewNode*>(tv.lParam);
}

bool TreeViewControl::UpdateNodeText(TreeViewNode* node) {
  if (!node) return false;
  TVITEMW tv{};
  tv.mask = TVIF_HANDLE | TVIF_TEXT | TVIF_PARAM;
  tv.hItem = node->GetItemHandle();
  tv.pszText = const_cast<char16_t*>(node->GetText().c_str());
  tv.lParam = reinterpret_cast<LPARAM>(node);
  return SendMessageW(m_tree, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&tv)) == 1;
}

HTREEITEM TreeViewControl::GetSelectedHandle() { return Next(m_tree, TVGN_CARET, nullptr); }

bool TreeViewControl::SelectNode(TreeViewNode* node) {
  if (!node) return false;
  bool ok = SendMessageW(m_tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(node->GetItemHandle())) != 0;
  EnsureVisible(node);
  return ok;
}

bool TreeViewControl::EnsureVisible(TreeViewNode* node) {
  if (!node) return false;
  SendMessageW(m_tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(node->GetItemHandle()));
  UpdateWindow(m_tree);
  return true;
}

bool TreeViewControl::Expand(TreeViewNode* node) {
  return node && SendMessageW(m_tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(node->GetItemHandle()));
}

bool TreeViewControl::Collapse(TreeViewNode* node) {
  return node && SendMessageW(m_tree, TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(node->GetItemHandle()));
}

TreeViewNode* TreeViewControl::GetFirstChild(TreeViewNode* node) {
  return node ? NodeFromHandle(Next(m_tree, TVGN_CHILD, node->GetItemHandle())) : nullptr;
}

TreeViewNode* TreeViewControl::GetNextSibling(TreeViewNode* node) {
  return node ? NodeFromHandle(Next(m_tree, TVGN_NEXT, node->GetItemHandle())) : nullptr;
}

TreeViewNode* TreeViewControl::GetPreviousSibling(TreeViewNode* node) {
  return node ? NodeFromHandle(Next(m_tree, TVGN_PREVIOUS, node->GetItemHandle())) : nullptr;
}

bool TreeViewControl::MoveNode(TreeViewNode* node, TreeViewNode* newParent) {
  if (!node || !newParent) return false;
  if (!SendMessageW(m_tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(node->GetItemHandle()))) return false;
  node->SetItemHandle(nullptr);
  return InsertNode(newParent, node, TVI_FIRST) != nullptr;
}

TreeViewNode* TreeViewControl::NodeUnderCursor() {
  POINT pt{};
  GetCursorPos(&pt);
  ScreenToClient(m_tree, &pt);
  UINT flags = 0;
  HTREEITEM item = HitAt(m_tree, pt.x, pt.y, &flags);
  return item && (flags & TVHT_ONITEMLABEL) ? NodeFromHandle(item) : nullptr;
}

UINT TreeViewControl::GetItemState(TreeViewNode* node, UINT mask) {
  if (!node) return 0;
  return static_cast<UINT>(SendMessageW(m_tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(node->GetItemHandle()), mask));
}

bool TreeViewControl::SetItemState(TreeViewNode* node, UINT state, UINT mask) {
  if (!node) return false;
  SetState(m_tree, node->GetItemHandle(), state, mask);
  return true;
}

bool TreeViewControl::DeleteNode(TreeViewNode* node) {
  if (!node) return false;
  if (HTREEITEM item = node->GetItemHandle()) {
    std::vector<HTREEITEM> children;
    for (HTREEITEM c = Next(m_tree, TVGN_CHILD, item); c; c = Next(m_tree, TVGN_NEXT, c)) children.push_back(c);
    for (HTREEITEM c : children) DeleteNode(NodeFromHandle(c));
    SendMessageW(m_tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item));
  }
  delete node;
  return true;
}

bool TreeViewControl::DeleteAll() {
  bool any = false;
  while (HTREEITEM item = Next(m_tree, TVGN_ROOT, nullptr)) {
    TreeViewNode* node = NodeFromHandle(item);
    if (!node) {
      // An item without a node is not ours to delete object-wise.
      SendMessageW(m_tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item));
      continue;
    }
    any = DeleteNode(node) || any;
  }
  return any;
}

void TreeViewControl::SetImageList(ImageList* list, bool state) {
  if (list == m_images) return;
  delete m_images;
  m_images = list;
  SendMessageW(m_tree, TVM_SETIMAGELIST, state ? TVSIL_STATE : TVSIL_NORMAL,
               reinterpret_cast<LPARAM>(list ? list->GetHandle() : nullptr));
}

bool TreeViewControl::EditSelectedLabel() {
  return SendMessageW(m_tree, TVM_EDITLABELW, 0, reinterpret_cast<LPARAM>(GetSelectedHandle())) != 0;
}

bool TreeViewControl::CancelLabelEdit() {
  if (!m_editing) return false;
  m_editing = false;
  SendMessageW(m_tree, TVM_ENDEDITLABELNOW, TRUE, 0);
  return true;
}

bool TreeViewControl::EndLabelEdit() {
  if (!m_editing) return false;
  SendMessageW(m_tree, TVM_ENDEDITLABELNOW, FALSE, 0);
  return true;
}

BOOL TreeViewControl::OnBeginDrag(NMTREEVIEWW* notification, LRESULT* result) {
  HTREEITEM item = notification->itemNew.hItem;
  if (!CanDrag(item)) {
    *result = 1;
    return FALSE;
  }
  m_dragItem = item;
  m_dropTarget = nullptr;
  TVITEMW tv{};
  tv.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM;
  tv.hItem = item;
  tv.stateMask = 0xFFFF;
  SendMessageW(m_tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
  if (!(tv.state & TVIS_SELECTED)) SelectNode(reinterpret_cast<TreeViewNode*>(tv.lParam));
  SetState(m_tree, item, TVIS_CUT, kAllStates);
  UpdateWindow(m_tree);
  SetCapture(m_tree);
  if (auto image = reinterpret_cast<HIMAGELIST>(
          SendMessageW(m_tree, TVM_CREATEDRAGIMAGE, 0, reinterpret_cast<LPARAM>(item)))) {
    ImageList_SetBkColor(image, CLR_NONE);
    ImageList_BeginDrag(image, 0, 1, 1);
    // The drag keeps its own copy of the image.
    ImageList_Destroy(image);
  }
  ImageList_DragEnter(m_tree, notification->ptDrag.x, notification->ptDrag.y);
  return TRUE;
}

LRESULT TreeViewControl::OnDragMove(int x, int y) {
  if (!m_dragItem) return 1;
  HTREEITEM item = HitAt(m_tree, x, y, nullptr);
  if (item != m_dropTarget) {
    if (m_dropTarget) {
      ImageList_DragShowNolock(FALSE);
      SetState(m_tree, m_dropTarget, 0, kAllStates);
      ImageList_DragShowNolock(TRUE);
      UpdateWindow(m_tree);
    }
    if (item) {
      if (CanDropOn(item)) {
        ImageList_DragShowNolock(FALSE);
        SetState(m_tree, item, TVIS_DROPHILITED, kAllStates);
        ImageList_DragShowNolock(TRUE);
        SetCursor(LoadCursorW(nullptr, IDC_ARROW));
      } else {
        SetCursor(LoadCursorW(nullptr, IDC_NO));
      }
      m_dropTarget = item;
      ImageList_DragMove(x, y);
      return 0;
    }
  }
  RECT client{};
  GetClientRect(m_tree, &client);
  if (y <= 0 || y >= client.bottom) {
    ImageList_DragShowNolock(FALSE);
    SetCursor(LoadCursorW(nullptr, IDC_NO));
    if (y <= 0) {
      if (HTREEITEM first = Next(m_tree, TVGN_FIRSTVISIBLE, nullptr)) {
        SendMessageW(m_tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(first));
        HTREEITEM before = Next(m_tree, TVGN_PREVIOUS, first);
        if (!before) before = Next(m_tree, TVGN_PARENT, first);
        if (before) SendMessageW(m_tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(before));
      }
    } else {
      HTREEITEM last = Next(m_tree, TVGN_FIRSTVISIBLE, nullptr);
      for (HTREEITEM it = last; it; it = Next(m_tree, TVGN_NEXTVISIBLE, it)) last = it;
      if (last) {
        SendMessageW(m_tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(last));
        HTREEITEM after = Next(m_tree, TVGN_NEXT, last);
        if (!after) {
          HTREEITEM parent = Next(m_tree, TVGN_PARENT, last);
          if (parent) after = Next(m_tree, TVGN_NEXT, parent);
        }
        if (after) SendMessageW(m_tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(after));
      }
    }
    ImageList_DragShowNolock(TRUE);
  }
  m_dropTarget = item;
  ImageList_DragMove(x, y);
  return 0;
}

LRESULT TreeViewControl::OnDrop(int, int) {
  if (!m_dragItem) return 1;
  ReleaseCapture();
  ImageList_DragShowNolock(FALSE);
  ImageList_DragLeave(m_tree);
  ImageList_EndDrag();
  HTREEITEM dragged = m_dragItem;
  HTREEITEM target = m_dropTarget;
  // The drag stays known while the target is judged: the judgement may
  // look at the dragged item.
  if (target && target != dragged && CanDropOn(target)) {
    SetState(m_tree, dragged, 0, kAllStates);
    SetState(m_tree, target, 0, kAllStates);
    m_dragItem = nullptr;
    m_dropTarget = nullptr;
    OnDropped(dragged, target);
  } else {
    SetState(m_tree, dragged, TVIS_SELECTED, kAllStates);
    UpdateWindow(m_tree);
  }
  InvalidateRect(m_tree, nullptr, TRUE);
  m_dragItem = nullptr;
  m_dropTarget = nullptr;
  return 0;
}

BOOL TreeViewControl::OnClick(UINT code, NMHDR*, LRESULT* result) {
  if (code == NM_DBLCLK || code == NM_RDBLCLK) {
    if (TreeViewNode* node = NodeUnderCursor()) node->OnDoubleClick();
    return FALSE;
  }
  if (code == NM_RCLICK) {
    if (TreeViewNode* node = NodeUnderCursor()) {
      SelectNode(node);
      node->OnRightClick();
    }
    *result = 1;
    return TRUE;
  }
  return FALSE;
}

LRESULT CALLBACK TreeViewControlWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* control = static_cast<TreeViewControl*>(GetPropW(window, kTreeControlProperty));
  if (!control) return 0;
  if (message == WM_LBUTTONDOWN) control->NoteButtonDown();
  if (control->IsDragging()) {
    if (message == WM_MOUSEMOVE) return control->OnDragMove(SignedLow(lParam), SignedHigh(lParam));
    if (message == WM_LBUTTONUP || message == WM_RBUTTONUP) return control->OnDrop(SignedLow(lParam), SignedHigh(lParam));
  }
  return CallWindowProcW(control->keptProcedure(), window, message, wParam, lParam);
}

}  // namespace QPrint
