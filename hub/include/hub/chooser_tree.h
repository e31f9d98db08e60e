// The destination chooser's tree: the history root with the default
// profile's destinations and one group per custom profile, the search root
// with the manual entry and the discovery services; destinations renamed,
// moved, copied and deleted, profiles created, renamed, cleared and
// deleted. ChooserTree holds the tree's side of the chooser dialog (the
// dialog owns one), ConfirmDialogTreeViewControl is its tree control.
#pragma once
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "hub/print_path.h"
#include "hub/quessa_dialog.h"
#include "hub/target_history.h"
#include "hub/tree_view_control.h"

#ifndef VK_F2
#define VK_F2 0x71  // the rename key
#endif

class QuessaPrintingExtension;
namespace hub {
class ManagedPolicy;
}

namespace QPrint {

class ComponentIntf;
class DiscoveryServiceIntf;
class SelectionSettings;

enum ChooserNodeKind : int {
  kSearchRootNode = 1,
  kGroupNode = 2,  // the history root and every profile group
  kManagedListNode = 3,
  kSearchEntryNode = 4,
  kDestinationNode = 5,
  kDescribedComponentNode = 6,
  kManualEntryNode = 7,
};

inline constexpr int kChooserTreeControl = 1065;
inline constexpr COLORREF kRootTextColour = 0x800000;

// Commands of the tree's menus and keys, sent to the chooser.
inline constexpr UINT kCopyToNewProfileCommand = 3001;
inline constexpr UINT kMoveToNewProfileCommand = 3501;
inline constexpr UINT kFirstMoveTargetCommand = 3502;
inline constexpr UINT kLastMoveCommand = 4000;
inline constexpr UINT kDeleteDestinationCommand = 4003;
inline constexpr UINT kRenameDestinationCommand = 4004;
inline constexpr UINT kNewProfileCommand = 4011;
inline constexpr UINT kDeleteProfileCommand = 4012;
inline constexpr UINT kClearProfileCommand = 4013;
inline constexpr UINT kRenameProfileCommand = 4014;
inline constexpr UINT kStatusCheckCommand = 1073;

inline constexpr WORD kGroupMenu = 151;
inline constexpr WORD kDestinationMenu = 152;
inline constexpr WORD kTreeMenu = 153;

// A profile name that is refused (ERROR_INVALID_NAME) because it cannot
// make a key of its own.
inline constexpr DWORD kProfileNameInvalidMessage = 123;

class ChooserTree;

class ConfirmDialogTreeViewControl : public TreeViewControl {
 public:
  ConfirmDialogTreeViewControl(HWND tree, ChooserTree* chooser);
  ~ConfirmDialogTreeViewControl() override;
  HTREEITEM InsertItem(UINT mask, HTREEITEM handle, UINT state, UINT stateMask, const char16_t* text, int textLength,
                       int image, int selectedImage, int children, LPARAM lParam, TreeViewNode* parent,
                       TreeViewNode* node, HTREEITEM after) override;
  BOOL OnNotify(NMHDR* notification, LRESULT* result) override;
  bool CanDrag(HTREEITEM item) override;
  bool CanDropOn(HTREEITEM item) override;
  bool OnDropped(HTREEITEM dragged, HTREEITEM target) override;
  virtual void LoadImages();
  virtual void ShowContextMenu(TreeViewNode* node);
  // Menu 152 loaded fresh: "new profile" (3501), then the groups a
  // destination can move to from 3502 on.
  virtual void FillMoveMenu(TreeViewNode* node);
  virtual HMENU GetContextMenu(TreeViewNode* node);

  // The group the move command was listed for, or null.
  TreeViewNode* MoveTarget(UINT command, UINT base) const;
  // The image-list index of an image key, -1 when it did not load.
  int ImageIndex(int key) const;

 protected:
  DWORD LabelRefusal(TreeViewNode* node, const std::u16string& text) override;

 private:
  int ImageKeyOf(TreeViewNode* node) const;

  std::vector<int> m_imageIndex = std::vector<int>(9, -1);
  PopupMenu* m_menus[3] = {nullptr, nullptr, nullptr};
  std::vector<TreeViewNode*> m_moveTargets;
  ChooserTree* m_chooser;
};

class ChooserTree {
 public:
  // `owner` is the chooser's window (control 1065 is the tree); the
  // settings are the queue's selection settings, `policy` may be null.
  ChooserTree(HWND owner, QuessaPrintingExtension* extension, SelectionSettings* settings,
              hub::ManagedPolicy* policy = nullptr);
  ChooserTree(const ChooserTree&) = delete;
  ChooserTree& operator=(const ChooserTree&) = delete;
  virtual ~ChooserTree();

  void PopulateTree();
  void FillProfileNode(TreeViewNode* group);
  bool FillSearchNode(TreeViewNode* searchRoot);
  HistoryProfile* FindProfile(const std::u16string& name);
  TargetHistory* SelectProfile(const std::u16string& name);
  TreeViewNode* CreateProfileNode(const std::u16string& name);
  virtual void OnSelectionChanged(TreeViewNode* node);
  bool AddDestination(PrintPath* path, TreeViewNode* parent);
  bool IsDestinationReachable(PrintPath* path);
  bool MoveDestination(TreeViewNode* destination, TreeViewNode* target);
  bool CopyDestinationToGroup(TreeViewNode* group, TreeViewNode* sourceParent, PrintPath* path);
  void RemoveDestination(TreeViewNode* group, PrintPath* path, TargetHistory* history, bool removeNode);
  void ClearProfile(TreeViewNode* group, HistoryProfile* profile);
  // Forgets a destination whose device could not be checked: its cached
  // device file, its node and, once the node is gone, its entry of the
  // history (saved). Whether the node was removed.
  bool ForgetDestination(TreeViewNode* node, PrintPath* path, TargetHistory* history);
  // Deletes the cached device file of a destination (its address followed
  // by its device model).
  static void DeleteDeviceCache(PrintPath* path);
  BOOL OnTreeCommand(UINT command, HWND control);
  TreeViewNode* FindMoveTarget(UINT command, UINT base);
  void OnLabelEdited(NMTVDISPINFOW* info);
  // The chooser's WM_NOTIFY from the tree: the control's answer, and an
  // accepted label edit reaches OnLabelEdited.
  BOOL OnTreeNotify(NMHDR* notification, LRESULT* result);
  // Why a name cannot be a profile's (a system message code), 0 when it can.
  DWORD ProfileNameRefusal(const std::u16string& name) const;

  // The dialogs this tree opens but does not build: the name of a new
  // profile (the text entry dialog), a service's search and the manual
  // entry. Each gives a path found (the tree takes it) or nothing.
  virtual bool AskProfileName(std::u16string* name);
  virtual PrintPath* RunSearchDialog(TreeViewNode* serviceNode);
  virtual PrintPath* RunManualEntry(TreeViewNode* manualNode);
  void RunSearch(TreeViewNode* serviceNode);
  // A managed list of exactly one printer: that printer is added without a dialog.
  bool AddSingleListEntry(TreeViewNode* serviceNode);

  ConfirmDialogTreeViewControl* tree() const { return m_tree.get(); }
  TreeViewNode* historyRoot() const { return m_historyRoot; }
  TreeViewNode* searchRoot() const { return m_searchRoot; }
  HistoryProfile* currentProfile() const { return m_currentProfile; }
  TargetHistory* currentHistory() const { return m_currentHistory; }
  HistoryProfile& uncommitted() { return m_uncommitted; }
  const std::list<std::unique_ptr<HistoryProfile>>& profiles() const { return m_profiles; }
  TreeViewNode* rememberedNode() const { return m_remembered; }
  HWND owner() const { return m_owner; }
  std::u16string String(UINT id) const;
  // The text of a string with the argument as its first insert, cut at 384.
  std::u16string Insert(UINT id, const std::u16string& argument) const;
  void ShowSystemMessage(DWORD code);

 private:
  bool IsDefaultName(const std::u16string& name) const;

  HWND m_owner;
  QuessaPrintingExtension* m_extension;
  SelectionSettings* m_settings;
  hub::ManagedPolicy* m_policy;
  std::unique_ptr<ConfirmDialogTreeViewControl> m_tree;
  TreeViewNode* m_historyRoot = nullptr;
  TreeViewNode* m_searchRoot = nullptr;
  TreeViewNode* m_remembered = nullptr;
  std::list<std::unique_ptr<HistoryProfile>> m_profiles;
  HistoryProfile m_uncommitted;
  HistoryProfile* m_currentProfile = nullptr;
  TargetHistory* m_currentHistory = nullptr;
  std::vector<std::unique_ptr<ComponentIntf>> m_components;
  // The lists the search fetched before its dialog opened (the dialog takes
  // their copies rather than fetch them a second time).
  std::vector<std::u16string> m_listsFetched;
};

}  // namespace QPrint
