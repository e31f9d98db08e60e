// An object layer over one tree-view window: every item is a TreeViewNode
// kept in the item's lParam, and the control answers the parent's WM_NOTIFY
// for label editing, drag and drop, tooltips, clicks and custom drawing. The
// chooser's own tree derives from it and overrides the hooks.
#pragma once
#include <string>

#include "win32/base.h"
#include "win32/commctrl.h"
#include "win32/user.h"

namespace QPrint {

class HistoryProfile;

// The longest label a node takes; a longer one is refused.
inline constexpr size_t kMaxNodeLabel = 221;
// The system messages shown when a label is refused, and their caption.
inline constexpr DWORD kLabelExistsMessage = 5010;
inline constexpr DWORD kLabelTooLongMessage = 8348;
inline constexpr UINT kLabelRefusedCaption = 69;
inline constexpr UINT kProfileTooltipHeading = 65;
inline constexpr const char16_t* kTreeControlProperty = u"QuesTreeViewControlPtr";

class TreeViewNode {
 public:
  TreeViewNode(const std::u16string& text, void* data, int kind);
  // Text, data, editable flag, kind, images and tooltip; no handle, no parent.
  TreeViewNode(const TreeViewNode& other);
  TreeViewNode& operator=(const TreeViewNode&) = delete;
  virtual ~TreeViewNode();
  // Only an editable node takes a new text; the editable flag.
  virtual bool SetText(const std::u16string& text);
  virtual void SetItemData(void* data) { m_data = data; }
  virtual void SetItemHandle(HTREEITEM handle) { m_handle = handle; }
  virtual void SetParent(TreeViewNode* parent) { m_parent = parent; }
  virtual void SetEditable(bool editable) { m_editable = editable; }
  virtual void SetImages(int first, int second);
  virtual LRESULT OnCustomDraw(HWND source, NMTVCUSTOMDRAW* draw);
  virtual void SetToolTip(const std::u16string& text) { m_tooltip = text; }
  virtual const std::u16string& GetText() const { return m_text; }
  virtual void* GetItemData() const { return m_data; }
  virtual int GetKind() const { return m_kind; }
  virtual bool IsEditable() const { return m_editable; }
  virtual HTREEITEM GetItemHandle() const { return m_handle; }
  virtual TreeViewNode* GetParent() const { return m_parent; }
  virtual int GetImage(bool selected) const { return selected ? m_images[1] : m_images[0]; }
  // Null while the tooltip is empty.
  virtual const char16_t* GetToolTip();
  virtual void OnSelected() {}
  virtual void OnRightClick() {}
  virtual void OnDoubleClick() {}

 protected:
  std::u16string m_text;
  void* m_data;
  bool m_editable = false;
  int m_kind;
  HTREEITEM m_handle = nullptr;
  TreeViewNode* m_parent = nullptr;
  int m_images[2] = {-1, -1};
  std::u16string m_tooltip;
};

class CustomDrawTreeViewNode : public TreeViewNode {
 public:
  using TreeViewNode::TreeViewNode;
  // Unfocused items are drawn in the node's colour.
  LRESULT OnCustomDraw(HWND source, NMTVCUSTOMDRAW* draw) override;
  virtual void SetTextColor(COLORREF colour) { m_colour = colour; }
  virtual COLORREF GetTextColor() const { return m_colour; }

 private:
  COLORREF m_colour = 0;
};

// A profile's group: its tooltip lists the profile's destinations, built
// when asked after the owner cleared it.
class PrinterGroupTreeViewNode : public TreeViewNode {
 public:
  PrinterGroupTreeViewNode(const std::u16string& text, HistoryProfile* profile, int kind)
      : TreeViewNode(text, profile, kind) {}
  const char16_t* GetToolTip() override;
};

class ImageList {
 public:
  ImageList() = default;
  ImageList(const ImageList&) = delete;
  ImageList& operator=(const ImageList&) = delete;
  virtual ~ImageList();
  virtual bool Create(int width, int height, UINT flags, int initial, int grow);
  virtual bool Destroy();
  virtual bool AddMasked(HBITMAP bitmap, COLORREF mask, int* index);
  virtual bool AddIcon(HICON icon, int* index);
  virtual HIMAGELIST GetHandle() const { return m_list; }

 private:
  HIMAGELIST m_list = nullptr;
};

class TreeViewControl {
 public:
  // Subclasses the window (property kTreeControlProperty); a tree with a
  // tooltip window shows tips after 1800 ms.
  explicit TreeViewControl(HWND tree);
  TreeViewControl(const TreeViewControl&) = delete;
  TreeViewControl& operator=(const TreeViewControl&) = delete;
  virtual ~TreeViewControl();

  virtual HTREEITEM InsertTopLevelItem(UINT mask, HTREEITEM handle, UINT state, UINT stateMask, const char16_t* text,
                                       int textLength, int image, int selectedImage, int children, LPARAM lParam,
                                       TreeViewNode* node, HTREEITEM after);
  virtual HTREEITEM InsertTopLevelNode(TreeViewNode* node, HTREEITEM after);
  virtual HTREEITEM InsertItem(UINT mask, HTREEITEM handle, UINT state, UINT stateMask, const char16_t* text,
                               int textLength, int image, int selectedImage, int children, LPARAM lParam,
                               TreeViewNode* parent, TreeViewNode* node, HTREEITEM after);
  virtual HTREEITEM InsertNode(TreeViewNode* parent, TreeViewNode* node, HTREEITEM after);
  virtual TreeViewNode* FindChildByText(const std::u16string& text, TreeViewNode* parent);
  // Handled (1) or not (0); *result is the notification's answer.
  virtual BOOL OnNotify(NMHDR* notification, LRESULT* result);
  // Handle 0: the selected item.
  virtual TreeViewNode* GetNode(HTREEITEM handle);
  virtual TreeViewNode* NodeFromHandle(HTREEITEM handle);
  virtual bool UpdateNodeText(TreeViewNode* node);
  virtual HTREEITEM GetSelectedHandle();
  virtual bool SelectNode(TreeViewNode* node);
  virtual bool EnsureVisible(TreeViewNode* node);
  virtual bool Expand(TreeViewNode* node);
  virtual bool Collapse(TreeViewNode* node);
  virtual TreeViewNode* GetFirstChild(TreeViewNode* node);
  virtual TreeViewNode* GetNextSibling(TreeViewNode* node);
  virtual TreeViewNode* GetPreviousSibling(TreeViewNode* node);
  // Deletes the item and inserts the node again as the new parent's first child.
  virtual bool MoveNode(TreeViewNode* node, TreeViewNode* newParent);
  virtual TreeViewNode* NodeUnderCursor();
  virtual UINT GetItemState(TreeViewNode* node, UINT mask);
  virtual bool SetItemState(TreeViewNode* node, UINT state, UINT mask);
  // Children first; the node objects are deleted.
  virtual bool DeleteNode(TreeViewNode* node);
  virtual bool DeleteAll();
  virtual void SetImageList(ImageList* list, bool state);
  virtual bool EditSelectedLabel();
  virtual bool IsEditingLabel() const { return m_editing; }
  virtual bool CancelLabelEdit();
  virtual bool EndLabelEdit();
  virtual bool IsDragging() const { return m_dragItem != nullptr; }
  virtual BOOL OnBeginDrag(NMTREEVIEWW* notification, LRESULT* result);
  virtual LRESULT OnDragMove(int x, int y);
  virtual LRESULT OnDrop(int x, int y);
  virtual bool CanDrag(HTREEITEM) { return true; }
  virtual bool CanDropOn(HTREEITEM) { return false; }
  virtual bool OnDropped(HTREEITEM, HTREEITEM) { return false; }
  virtual BOOL OnClick(UINT code, NMHDR* notification, LRESULT* result);

  // The selected item when the left button went down (for a click that
  // must tell a click on the selection from one that changed it).
  void NoteButtonDown() { m_selectedAtPress = GetSelectedHandle(); }
  HTREEITEM selectedAtPress() const { return m_selectedAtPress; }

  HWND window() const { return m_tree; }
  ImageList* imageList() const { return m_images; }
  HTREEITEM dropTarget() const { return m_dropTarget; }
  WNDPROC keptProcedure() const { return m_kept; }

 protected:
  // The system's text of a refusal, shown over the tree with caption 69.
  void ShowRefusal(DWORD message);
  // Why a label edit with this text is refused (0: accepted).
  virtual DWORD LabelRefusal(TreeViewNode* node, const std::u16string& text);

  HWND m_tree;
  ImageList* m_images = nullptr;
  bool m_editing = false;
  HTREEITEM m_dragItem = nullptr;
  HTREEITEM m_dropTarget = nullptr;
  HTREEITEM m_selectedAtPress = nullptr;
  WNDPROC m_kept = nullptr;
};

// The system's text of the message in the current extension's language,
// with caption 69, when the system has that message.
void ShowSystemRefusal(HWND owner, DWORD message);

LRESULT CALLBACK TreeViewControlWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace QPrint
