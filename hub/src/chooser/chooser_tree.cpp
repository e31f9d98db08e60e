// The chooser's tree of profiles, destinations and searches, and its tree
// control: what each node is, where destinations go when they are found,
// moved, copied or deleted, and how profiles live in the registry.
#include "hub/chooser_tree.h"

#include <algorithm>

#include "discovery/discovery_text.h"
#include "hub/components.h"
#include "hub/destination_verify.h"
#include "hub/discovery.h"
#include "hub/entry_dialogs.h"
#include "hub/hub_utilities.h"
#include "hub/managed_list_discovery.h"
#include "hub/managed_print_policy.h"
#include "hub/seams.h"
#include "hub/printer_list.h"
#include "hub/printing_extension.h"
#include "hub/registry_cache.h"
#include "hub/resource_loader.h"
#include "hub/search_dialogs.h"
#include "hub/selection_settings.h"
#include "hub/volatile_store.h"
#include "win32/registry.h"
#include "win32/strings.h"
#include "win32/system.h"

namespace QPrint {
namespace {

constexpr UINT kSearchRootString = 18;
constexpr UINT kHistoryRootString = 67;
constexpr UINT kManualEntryString = 16;
constexpr UINT kServiceEntryFormat = 151;
constexpr UINT kServiceTooltip = 110;
constexpr UINT kManualTooltip = 152;
constexpr UINT kQuestionCaption = 90;
constexpr UINT kDeleteDestinationText = 91;
constexpr UINT kDeleteProfileText = 93;
constexpr UINT kClearProfileText = 81;
constexpr UINT kNewProfileString = 94;
constexpr size_t kQuestionBuffer = 384;

constexpr DWORD kCapDescribed = 0x8;
constexpr DWORD kCapManagedList = 0x2000;
constexpr DWORD kCapListed = 0x4000;
constexpr DWORD kAbsent = 0xFFFFFFFF;

bool IsShare(PrintPath* path) {
  std::u16string address = path->GetStringAttribute(u"Address");
  return !address.empty() && address[0] == u'\\';
}

PrintPath* PathOf(TreeViewNode* node) {
  return node && node->GetKind() == kDestinationNode ? static_cast<PrintPath*>(node->GetItemData()) : nullptr;
}

bool IsProfileGroup(TreeViewNode* node) { return node && node->GetKind() == kGroupNode && node->GetItemData(); }

// The keys the hub keeps beside the profiles under the user's settings key.
bool IsSettingsSubkey(const std::u16string& name) {
  HKEY settings = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kJXPrintSettingsKey, 0, KEY_READ, &settings) != ERROR_SUCCESS) return false;
  HKEY sub = nullptr;
  bool exists = RegOpenKeyExW(settings, name.c_str(), 0, KEY_READ, &sub) == ERROR_SUCCESS;
  if (sub) RegCloseKey(sub);
  RegCloseKey(settings);
  return exists;
}

std::u16string CustomProfileList() {
  HKEY settings = nullptr;
  std::u16string list;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kJXPrintSettingsKey, 0, KEY_READ, &settings) != ERROR_SUCCESS) return list;
  char16_t buffer[4096] = {};
  DWORD size = sizeof buffer - sizeof(char16_t), type = 0;
  if (RegQueryValueExW(settings, u"CustomProfiles", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) ==
          ERROR_SUCCESS &&
      type == REG_SZ)
    list = buffer;
  RegCloseKey(settings);
  return list;
}

DWORD ReadSettingsDword(const char16_t* name) {
  HKEY settings = nullptr;
  DWORD value = 0, size = sizeof value, type = 0;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kJXPrintSettingsKey, 0, KEY_READ, &settings) != ERROR_SUCCESS) return 0;
  if (RegQueryValueExW(settings, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
      type != REG_DWORD)
    value = 0;
  RegCloseKey(settings);
  return value;
}

}  // namespace

// ---- The tree control ----
ConfirmDialogTreeViewControl::ConfirmDialogTreeViewControl(HWND tree, ChooserTree* chooser)
    : TreeViewControl(tree), m_chooser(chooser) {
  LoadImages();
}

ConfirmDialogTreeViewControl::~ConfirmDialogTreeViewControl() {
  for (PopupMenu*& menu : m_menus) {
    delete menu;
    menu = nullptr;
  }
}

void ConfirmDialogTreeViewControl::LoadImages() {
  auto* list = new ImageList();
  if (!list->Create(16, 16, ILC_COLOR8 | ILC_MASK, 16, 16)) {
    delete list;
    return;
  }
  SendMessageW(m_tree, TVM_SETITEMHEIGHT, 18, 0);
  hub::ExtensionRef ext(nullptr);
  ResourceLoader fallback;
  const ResourceLoader* loader = hub::DialogResourceLoader(ext.get(), nullptr, &fallback);
  for (int i = 0; i < 9; ++i) {
    HBITMAP bitmap = loader && loader->module()
                         ? static_cast<HBITMAP>(LoadImageW(loader->module(), MAKEINTRESOURCEW(125 + i), IMAGE_BITMAP,
                                                           0, 0, LR_SHARED))
                         : nullptr;
    int index = -1;
    if (bitmap && list->AddMasked(bitmap, 0xFF00FF, &index)) m_imageIndex[i] = index;
  }
  SetImageList(list, false);
}

int ConfirmDialogTreeViewControl::ImageIndex(int key) const {
  return key >= 0 && key < static_cast<int>(m_imageIndex.size()) ? m_imageIndex[key] : -1;
}

int ConfirmDialogTreeViewControl::ImageKeyOf(TreeViewNode* node) const {
  switch (node->GetKind()) {
    case kSearchRootNode:
    case kGroupNode: return 0;
    case kManagedListNode:
    case kSearchEntryNode: return 2;
    case kDestinationNode: {
      auto* path = static_cast<PrintPath*>(node->GetItemData());
      bool share = path && IsShare(path);
      bool current = path && path->GetNumericAttribute(u"Default") == 1;
      return current ? (share ? 7 : 4) : (share ? 6 : 1);
    }
    case kDescribedComponentNode: return 3;
    case kManualEntryNode: return 8;
    default: return -1;
  }
}

HTREEITEM ConfirmDialogTreeViewControl::InsertItem(UINT mask, HTREEITEM handle, UINT state, UINT stateMask,
                                                   const char16_t* text, int textLength, int image, int selectedImage,
                                                   int children, LPARAM lParam, TreeViewNode* parent,
                                                   TreeViewNode* node, HTREEITEM after) {
  if (m_images && node) {
    int index = ImageIndex(ImageKeyOf(node));
    if (index >= 0) {
      mask |= TVIF_IMAGE | TVIF_SELECTEDIMAGE;
      image = selectedImage = index;
    }
  }
  return TreeViewControl::InsertItem(mask, handle, state, stateMask, text, textLength, image, selectedImage, children,
                                     lParam, parent, node, after);
}

DWORD ConfirmDialogTreeViewControl::LabelRefusal(TreeViewNode* node, const std::u16string& text) {
  if (DWORD refusal = TreeViewControl::LabelRefusal(node, text)) return refusal;
  // A profile's name is also the name of its registry key.
  if (IsProfileGroup(node) && m_chooser) return m_chooser->ProfileNameRefusal(text);
  return 0;
}

BOOL ConfirmDialogTreeViewControl::OnNotify(NMHDR* notification, LRESULT* result) {
  if (!notification) return FALSE;
  LRESULT ignored = 0;
  if (!result) result = &ignored;
  switch (notification->code) {
    case TVN_ITEMEXPANDEDW: {
      auto* info = reinterpret_cast<NMTREEVIEWW*>(notification);
      TreeViewNode* node = reinterpret_cast<TreeViewNode*>(info->itemNew.lParam);
      if (!node) node = NodeFromHandle(info->itemNew.hItem);
      if (node && (node->GetKind() == kSearchRootNode || node->GetKind() == kGroupNode)) {
        int index = ImageIndex((info->itemNew.state & TVIS_EXPANDED) ? 5 : 0);
        if (index >= 0) {
          TVITEMW tv{};
          tv.mask = TVIF_HANDLE | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
          tv.hItem = node->GetItemHandle();
          tv.iImage = tv.iSelectedImage = index;
          SendMessageW(m_tree, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
        }
      }
      return TRUE;
    }
    case TVN_KEYDOWN: {
      auto* key = reinterpret_cast<NMTVKEYDOWN*>(notification);
      TreeViewNode* node = GetNode(nullptr);
      UINT command = 0;
      if (node && key->wVKey == VK_DELETE) {
        if (node->GetKind() == kDestinationNode)
          command = kDeleteDestinationCommand;
        else if (IsProfileGroup(node) && node->GetParent() && node->GetParent()->GetKind() == kGroupNode)
          command = kDeleteProfileCommand;
      } else if (node && key->wVKey == VK_F2) {
        if (node->GetKind() == kDestinationNode)
          command = kRenameDestinationCommand;
        else if (IsProfileGroup(node) && node->IsEditable())
          command = kRenameProfileCommand;
      }
      if (command) PostMessageW(GetParent(m_tree), WM_COMMAND, command, reinterpret_cast<LPARAM>(m_tree));
      break;
    }
    case NM_RCLICK: {
      TreeViewNode* node = NodeUnderCursor();
      if (!node || node->GetKind() == kGroupNode || node->GetKind() == kDestinationNode) {
        TreeViewControl::OnNotify(notification, result);
        ShowContextMenu(node);
      }
      *result = 1;
      return TRUE;
    }
    case NM_DBLCLK: {
      TreeViewNode* node = NodeUnderCursor();
      if (node && node->GetKind() != kDestinationNode) {
        if (GetFirstChild(node)) {
          SendMessageW(m_tree, TVM_EXPAND, TVE_TOGGLE, reinterpret_cast<LPARAM>(node->GetItemHandle()));
        } else {
          // Selected again, so that a search entry searches again.
          SendMessageW(m_tree, TVM_SELECTITEM, TVGN_CARET, 0);
          SelectNode(node);
        }
      }
      *result = 1;
      return TRUE;
    }
    case NM_CLICK: {
      // Only a click on what was selected already searches again: the click
      // that selected an entry has run its search once.
      TreeViewNode* node = NodeUnderCursor();
      if (node && node == GetNode(nullptr) && node->GetItemHandle() == selectedAtPress()) {
        int kind = node->GetKind();
        if (kind == kManagedListNode || kind == kSearchEntryNode || kind == kDescribedComponentNode ||
            kind == kManualEntryNode) {
          SendMessageW(m_tree, TVM_SELECTITEM, TVGN_CARET, 0);
          SelectNode(node);
        }
      }
      break;
    }
    default: break;
  }
  return TreeViewControl::OnNotify(notification, result);
}

bool ConfirmDialogTreeViewControl::CanDrag(HTREEITEM item) {
  TreeViewNode* node = NodeFromHandle(item);
  return node && node->GetKind() == kDestinationNode;
}

bool ConfirmDialogTreeViewControl::CanDropOn(HTREEITEM item) {
  TreeViewNode* target = NodeFromHandle(item);
  TreeViewNode* dragged = NodeFromHandle(m_dragItem);
  if (!target || target->GetKind() != kGroupNode) return false;
  return !dragged || dragged->GetParent() != target;
}

bool ConfirmDialogTreeViewControl::OnDropped(HTREEITEM dragged, HTREEITEM target) {
  return m_chooser && m_chooser->MoveDestination(NodeFromHandle(dragged), NodeFromHandle(target));
}

void ConfirmDialogTreeViewControl::FillMoveMenu(TreeViewNode* node) {
  m_moveTargets.clear();
  if (!node) return;
  TreeViewNode* parent = node->GetParent();
  if (!parent) return;
  TreeViewNode* base = nullptr;
  if (parent->GetKind() == kGroupNode && parent->GetParent())
    base = parent->GetParent();
  else if (parent->GetKind() == kGroupNode)
    base = parent;
  else if (parent->GetParent())
    base = GetPreviousSibling(parent->GetParent());
  if (!m_menus[1]) m_menus[1] = new PopupMenu(kDestinationMenu);
  PopupMenu* menu = m_menus[1];
  menu->Unload();
  if (!menu->Load()) return;
  if (HMENU popup = menu->Popup())
    if (HMENU move = GetSubMenu(popup, 0))
      while (GetMenuItemCount(move) > 0) DeleteMenu(move, 0, MF_BYPOSITION);
  std::u16string newProfile = m_chooser ? m_chooser->String(kNewProfileString) : std::u16string();
  if (!newProfile.empty()) menu->InsertSubmenuItem(0, newProfile.c_str(), kMoveToNewProfileCommand);
  if (!base) return;
  UINT command = kFirstMoveTargetCommand;
  if (base != parent) {
    menu->InsertSubmenuItem(0, base->GetText().c_str(), command++);
    m_moveTargets.push_back(base);
  }
  for (TreeViewNode* child = GetFirstChild(base); child; child = GetNextSibling(child)) {
    if (child->GetKind() != kGroupNode || child == parent) continue;
    menu->InsertSubmenuItem(0, child->GetText().c_str(), command++);
    m_moveTargets.push_back(child);
  }
}

TreeViewNode* ConfirmDialogTreeViewControl::MoveTarget(UINT command, UINT base) const {
  if (command <= base) return nullptr;
  size_t index = command - base - 1;
  return index < m_moveTargets.size() ? m_moveTargets[index] : nullptr;
}

HMENU ConfirmDialogTreeViewControl::GetContextMenu(TreeViewNode* node) {
  if (node && node->GetKind() == kGroupNode) {
    if (!m_menus[0]) m_menus[0] = new PopupMenu(kGroupMenu);
    m_menus[0]->EnableItem(kRenameProfileCommand, node->IsEditable());
    m_menus[0]->EnableItem(kDeleteProfileCommand, node->IsEditable());
    return m_menus[0]->menu();
  }
  if (node && node->GetKind() == kDestinationNode) {
    FillMoveMenu(node);
    if (!m_menus[1]) return nullptr;
    if (HMENU popup = m_menus[1]->Popup()) DeleteMenu(popup, kStatusCheckCommand, MF_BYCOMMAND);
    return m_menus[1]->menu();
  }
  if (!m_menus[2]) m_menus[2] = new PopupMenu(kTreeMenu);
  m_menus[2]->Load();
  return m_menus[2]->menu();
}

void ConfirmDialogTreeViewControl::ShowContextMenu(TreeViewNode* node) {
  HMENU menu = GetContextMenu(node);
  HMENU popup = menu ? GetSubMenu(menu, 0) : nullptr;
  if (!popup) return;
  POINT pt{};
  GetCursorPos(&pt);
  TrackPopupMenu(popup, TPM_LEFTBUTTON, pt.x, pt.y, 0, GetParent(m_tree), nullptr);
}

// ---- The chooser's tree ----
ChooserTree::ChooserTree(HWND owner, QuessaPrintingExtension* extension, SelectionSettings* settings,
                         hub::ManagedPolicy* policy)
    : m_owner(owner),
      m_extension(extension),
      m_settings(settings),
      m_policy(policy),
      m_uncommitted(u"Uncommitted", new TargetHistory(nullptr, 0)) {
  m_uncommitted.renamable = false;
  if (TargetHistory* history = m_uncommitted.GetTargetHistory()) history->memoryOnly = true;
}

ChooserTree::~ChooserTree() {
  if (m_tree) m_tree->DeleteAll();
  m_tree.reset();
}

std::u16string ChooserTree::String(UINT id) const {
  const ResourceLoader* loader = m_extension ? m_extension->resourceLoader() : nullptr;
  return loader ? loader->LoadString(id) : std::u16string();
}

std::u16string ChooserTree::Insert(UINT id, const std::u16string& argument) const {
  std::u16string format = String(id);
  char16_t buffer[kQuestionBuffer] = {};
  FormatInsertArguments(buffer, kQuestionBuffer, format.c_str(), 1, argument.c_str());
  return buffer;
}

void ChooserTree::ShowSystemMessage(DWORD code) { ShowSystemRefusal(m_owner, code); }

bool ChooserTree::IsDefaultName(const std::u16string& name) const {
  return name == String(kDefaultProfileNameId) || (m_historyRoot && name == m_historyRoot->GetText());
}

DWORD ChooserTree::ProfileNameRefusal(const std::u16string& name) const {
  if (name.size() > kMaxNodeLabel) return kLabelTooLongMessage;
  if (!IsValidProfileName(name) || name.find(u';') != std::u16string::npos) return kProfileNameInvalidMessage;
  // Another of the hub's keys beside the profiles (the default profile's
  // history, the cached lists...) must never become a profile that can be
  // renamed or deleted; a profile of the list keeps its own key.
  if (IsDefaultName(name)) return kLabelExistsMessage;
  if (!ProfileListHolds(CustomProfileList(), name) && IsSettingsSubkey(name)) return kLabelExistsMessage;
  return 0;
}

HistoryProfile* ChooserTree::FindProfile(const std::u16string& name) {
  std::u16string wanted = name;
  if (m_historyRoot && name == m_historyRoot->GetText()) wanted = String(kDefaultProfileNameId);
  for (auto& profile : m_profiles)
    if (profile->GetName() == wanted) return profile.get();
  return nullptr;
}

TargetHistory* ChooserTree::SelectProfile(const std::u16string& name) {
  std::u16string wanted = name;
  if (m_historyRoot && name == m_historyRoot->GetText()) wanted = String(kDefaultProfileNameId);
  bool keyed = m_settings && m_settings->SetCurrentProfile(wanted);
  if (HistoryProfile* profile = FindProfile(wanted)) {
    m_currentProfile = profile;
    m_currentHistory = profile->GetTargetHistory();
    return m_currentHistory;
  }
  // A name the settings refused has no key of its own: a history made now
  // would write into the previous profile's key.
  if (!keyed) return nullptr;
  auto* history = new TargetHistory(m_settings->historyKey(), 2);
  m_profiles.push_back(std::make_unique<HistoryProfile>(wanted, history));
  m_currentProfile = m_profiles.back().get();
  m_currentHistory = history;
  return history;
}

void ChooserTree::PopulateTree() {
  if (!m_tree) {
    HWND window = GetDlgItem(m_owner, kChooserTreeControl);
    if (!window) return;
    m_tree = std::make_unique<ConfirmDialogTreeViewControl>(window, this);
  }
  if (!m_historyRoot) {
    auto* root = new CustomDrawTreeViewNode(String(kHistoryRootString), nullptr, kGroupNode);
    root->SetTextColor(kRootTextColour);
    if (!m_tree->InsertTopLevelNode(root, TVI_ROOT)) {
      delete root;
      return;
    }
    m_historyRoot = root;
  }
  std::u16string saved = m_settings ? m_settings->currentProfile : std::u16string();
  const std::u16string defaultName = String(kDefaultProfileNameId);
  if (!defaultName.empty()) {
    SelectProfile(defaultName);
    if (m_currentProfile) m_currentProfile->renamable = false;
    if (m_currentHistory) m_currentHistory->Load();
    FillProfileNode(m_historyRoot);
    if (saved.empty()) {
      if (m_settings) m_settings->SetCurrentProfileName(defaultName);
      saved = defaultName;
    }
  }
  std::u16string list = CustomProfileList();
  size_t from = 0;
  while (from < list.size()) {
    size_t end = list.find(u';', from);
    std::u16string name = list.substr(from, end == std::u16string::npos ? std::u16string::npos : end - from);
    from = end == std::u16string::npos ? list.size() : end + 1;
    // The default profile hangs under the history root, never as a group.
    if (name.empty() || name == defaultName) continue;
    if (!SelectProfile(name)) continue;
    m_currentHistory->Load();
    FillProfileNode(nullptr);
  }
  if (!saved.empty()) SelectProfile(saved);
  auto* search = new CustomDrawTreeViewNode(String(kSearchRootString), nullptr, kSearchRootNode);
  search->SetTextColor(kRootTextColour);
  if (m_tree->InsertTopLevelNode(search, TVI_ROOT)) {
    m_searchRoot = search;
    FillSearchNode(search);
  } else {
    delete search;
  }
  if (m_searchRoot && ReadSettingsDword(u"SearchNodeExpanded")) m_tree->Expand(m_searchRoot);
  if (TreeViewNode* selected = m_tree->GetNode(nullptr)) {
    m_tree->EnsureVisible(selected->GetParent());
    m_tree->EnsureVisible(selected);
  } else {
    m_tree->Expand(m_historyRoot);
    m_tree->SelectNode(m_historyRoot);
    if (!m_tree->GetFirstChild(m_historyRoot) && m_searchRoot) m_tree->Expand(m_searchRoot);
  }
}

void ChooserTree::FillProfileNode(TreeViewNode* group) {
  if (!m_tree || !m_currentHistory) return;
  if (m_currentHistory->entries().empty()) m_currentHistory->Load();
  const std::u16string name = m_settings ? m_settings->currentProfile : std::u16string();
  if (!group) {
    group = m_tree->FindChildByText(name, m_historyRoot);
    if (!group) {
      group = new PrinterGroupTreeViewNode(name, m_currentProfile, kGroupNode);
      if (!m_tree->InsertNode(m_historyRoot, group, TVI_SORT)) {
        delete group;
        return;
      }
      group->SetEditable(true);
    }
  }
  if (m_currentHistory->entries().empty()) return;
  const std::u16string current = m_extension ? m_extension->currentAddress() : std::u16string();
  TreeViewNode* select = nullptr;
  const auto& entries = m_currentHistory->entries();
  for (auto it = entries.begin(); it != entries.end(); ++it) {
    PrintPath* path = it->Get();
    std::u16string text = m_currentHistory->GetEntryText(it);
    TreeViewNode* existing = m_tree->FindChildByText(text, group);
    if (!IsDestinationReachable(path)) continue;
    if (existing) {
      if (text == current) select = existing;
      continue;
    }
    if (text == current) path->SetNumericAttribute(u"Default", 1, false);
    auto* node = new TreeViewNode(text, path, kDestinationNode);
    if (!m_tree->InsertNode(group, node, TVI_SORT)) {
      delete node;
      continue;
    }
    node->SetToolTip(path->GetStringAttribute(u"PrinterInfo"));
    node->SetEditable(true);
    if (text == current) select = node;
  }
  if (select) m_tree->SelectNode(select);
}

bool ChooserTree::IsDestinationReachable(PrintPath* path) {
  if (!path) return true;
  DWORD port = path->GetNumericAttribute(u"Port");
  if (port == kAbsent) port = 9100;
  DestinationVerifyFactory factory;
  std::unique_ptr<DestinationVerify> verifier(factory.Create(
      path->GetStringAttribute(u"mplDestinationVerificationAddress"),
      path->GetNumericAttribute(u"mplDestinationVerificationType"), port));
  return !verifier || verifier->Verify();
}

bool ChooserTree::FillSearchNode(TreeViewNode* searchRoot) {
  if (!m_tree || !searchRoot) return false;
  bool added = false;
  const bool restricted = m_settings && m_settings->restricted();
  std::vector<ComponentEntry> entries;
  ListComponentsOfKind(entries);
  for (const ComponentEntry& listed : entries) {
    const ComponentEntry* entry = &listed;
    ComponentIntf* made = nullptr;
    if (CreateComponent(entry->registration.classId, &made, entry->registration.kind) != kComponentOk || !made)
      continue;
    m_components.emplace_back(made);
    auto* service = dynamic_cast<DiscoveryServiceIntf*>(made);
    if (!service || !made->IsEnabled()) continue;
    if (m_policy && !m_policy->IsComponentAllowed(entry->registration.classId)) continue;
    service->Activate();
    const DWORD caps = service->GetCapabilities();
    ComponentDescription description;
    const bool described = GetComponentDescription(entry->registration.classId, &description) == kComponentOk;
    // A listed service is a managed list: its name and its list's address.
    auto* list = dynamic_cast<ManagedPortDiscovery*>(service);
    if ((caps & kCapListed) && list && !list->displayName().empty() && !list->address().empty()) {
      std::u16string text = Insert(kServiceEntryFormat, list->displayName());
      auto* node = new TreeViewNode(text, service, (caps & kCapManagedList) ? kManagedListNode : kSearchEntryNode);
      if (m_tree->InsertNode(searchRoot, node, TVI_SORT)) {
        node->SetToolTip(String(kServiceTooltip));
        added = true;
      } else {
        delete node;
      }
    } else if ((caps & kCapDescribed) && service->IsActive() && !restricted && described) {
      auto* node = new TreeViewNode(description.displayName, service, kDescribedComponentNode);
      if (m_tree->InsertNode(searchRoot, node, TVI_SORT)) {
        node->SetToolTip(description.description);
        added = true;
      } else {
        delete node;
      }
    }
  }
  if (!restricted) {
    auto* manual = new TreeViewNode(String(kManualEntryString), nullptr, kManualEntryNode);
    if (m_tree->InsertNode(searchRoot, manual, TVI_FIRST))
      manual->SetToolTip(String(kManualTooltip));
    else
      delete manual;
  }
  return added;
}

TreeViewNode* ChooserTree::CreateProfileNode(const std::u16string& name) {
  if (name.empty() || !m_tree) return nullptr;
  DWORD refusal = 0;
  if (m_tree->FindChildByText(name, m_historyRoot) || (m_historyRoot && name == m_historyRoot->GetText()))
    refusal = kLabelExistsMessage;
  else
    refusal = ProfileNameRefusal(name);
  if (refusal) {
    ShowSystemMessage(refusal);
    return nullptr;
  }
  if (!SelectProfile(name)) return nullptr;
  FillProfileNode(nullptr);
  return m_tree->FindChildByText(name, m_historyRoot);
}

void ChooserTree::OnSelectionChanged(TreeViewNode* node) {
  const int kind = node ? node->GetKind() : 9;
  switch (kind) {
    case kGroupNode: SelectProfile(node->GetText()); break;
    case kSearchEntryNode:
    case kDescribedComponentNode: RunSearch(node); break;
    case kManualEntryNode:
      if (PrintPath* path = RunManualEntry(node))
        if (!AddDestination(path, node)) delete path;
      break;
    default: break;
  }
  if (kind == kDestinationNode && node->GetItemData()) m_remembered = node;
}

bool ChooserTree::AddSingleListEntry(TreeViewNode* serviceNode) {
  auto* service = serviceNode ? static_cast<DiscoveryServiceIntf*>(serviceNode->GetItemData()) : nullptr;
  auto* list = dynamic_cast<ManagedPortDiscovery*>(service);
  if (!list) return false;
  ManagedListParser parser;
  parser.SetSourceName(list->displayName());
  DWORD added = 0;
  // A second printer decides the answer: the rest of a long list is read
  // without being made into destinations.
  size_t filed = 0;
  auto count = [&parser, &filed](PrinterEntry&, const PrinterFlags&) {
    if (++filed > 1) parser.Cancel();
  };
  const DWORD read = parser.ParseList(list->address(), &added, count, 0);
  // The list's dialog shows what was fetched here instead of fetching it again.
  m_listsFetched = parser.fetched();
  if (read != 0 || filed > 1) return false;
  // One printer in the whole list, whichever group holds it.
  std::u16string name;
  ManagedListParser::Group* only = nullptr;
  size_t printers = 0;
  for (DWORD i = 0; ManagedListParser::Group* group = parser.GetGroup(i, name); ++i) {
    printers += group->paths.size();
    if (!group->paths.empty()) only = group;
  }
  if (printers != 1 || !only->paths.front()) return false;
  auto* path = new PrintPath(*only->paths.front());
  if (!AddDestination(path, serviceNode)) {
    delete path;
    return false;
  }
  return true;
}

void ChooserTree::RunSearch(TreeViewNode* serviceNode) {
  if (!serviceNode || !serviceNode->GetItemData()) return;
  // A list of one printer needs no dialog, whichever list it is.
  m_listsFetched.clear();
  if (AddSingleListEntry(serviceNode)) return;
  PrintPath* path = RunSearchDialog(serviceNode);
  m_listsFetched.clear();
  if (path && !AddDestination(path, serviceNode)) delete path;
  auto* service = static_cast<DiscoveryServiceIntf*>(serviceNode->GetItemData());
  if (!service->IsActive()) service->Activate();
}

bool ChooserTree::AskProfileName(std::u16string* name) {
  if (!name) return false;
  EnterTextDialog dialog(m_extension, kNewProfileTitleString, u"");
  if (ShowQuessaDialog(&dialog, m_owner, kTextPromptTemplate, MAKELPARAM(kNewProfileNoteString, kNewProfileLabelString)) !=
      IDOK)
    return false;
  *name = dialog.GetText();
  return true;
}
PrintPath* ChooserTree::RunSearchDialog(TreeViewNode* serviceNode) {
  return RunSearchResultsDialog(this, m_owner, m_extension, serviceNode, m_listsFetched);
}
PrintPath* ChooserTree::RunManualEntry(TreeViewNode*) { return RunManualPrinterEntry(m_owner, m_extension); }

bool ChooserTree::AddDestination(PrintPath* path, TreeViewNode* parent) {
  if (!path || !m_tree || !m_tree->GetNode(nullptr)) return false;
  SelectProfile(String(kDefaultProfileNameId));
  if (!parent) parent = m_historyRoot;
  const std::u16string text = path->GetStringAttribute(u"DisplayString");
  TreeViewNode* node = m_tree->FindChildByText(text, m_historyRoot);
  if (!node) node = m_tree->FindChildByText(text, parent);
  if (node) {
    node->SetItemData(path);
    node->SetToolTip(path->GetStringAttribute(u"PrinterInfo"));
  } else {
    node = new TreeViewNode(text, path, kDestinationNode);
    if (!m_tree->InsertNode(parent, node, TVI_FIRST)) {
      delete node;
      return false;
    }
    node->SetToolTip(path->GetStringAttribute(u"PrinterInfo"));
    parent->SetToolTip(u"");
  }
  node->SetEditable(true);
  TargetHistory* history =
      parent->GetKind() == kGroupNode ? m_currentHistory : m_uncommitted.GetTargetHistory();
  if (!history) return false;
  path->SetNumericAttribute(u"NewlyDiscovered", 1, false);
  if (history->limit() < history->entries().size() + 1) history->SetLimit(history->limit() + 1);
  history->Add(path);
  m_tree->SelectNode(node);
  return true;
}

bool ChooserTree::MoveDestination(TreeViewNode* destination, TreeViewNode* target) {
  if (!destination || !target || !m_tree) return false;
  TreeViewNode* source = destination->GetParent();
  HistoryProfile* sourceProfile = nullptr;
  bool fromSearch = !source || source->GetKind() != kGroupNode;
  if (fromSearch) {
    sourceProfile = &m_uncommitted;
    m_tree->SelectNode(m_historyRoot);
  }
  if (!m_tree->MoveNode(destination, target)) return false;
  auto* path = static_cast<PrintPath*>(destination->GetItemData());
  bool added = false;
  if (HistoryProfile* targetProfile = FindProfile(target->GetText())) {
    TargetHistory* history = targetProfile->GetTargetHistory();
    if (!history->MoveToFront(path)) {
      history->Add(path);
      added = true;
    }
    history->Save();
  }
  bool result = false;
  if (added) {
    if (!sourceProfile && source) sourceProfile = FindProfile(source->GetText());
    if (sourceProfile) {
      sourceProfile->GetTargetHistory()->Detach(path);
      sourceProfile->GetTargetHistory()->Save();
    }
    result = true;
  }
  if (source) source->SetToolTip(u"");
  target->SetToolTip(u"");
  m_tree->SelectNode(destination);
  return result;
}

bool ChooserTree::CopyDestinationToGroup(TreeViewNode* group, TreeViewNode* sourceParent, PrintPath* path) {
  if (!group || !sourceParent || !path || !m_tree || !m_currentHistory) return false;
  TreeViewNode* original = m_tree->FindChildByText(path->GetStringAttribute(u"DisplayString"), sourceParent);
  if (!original) return false;
  auto* copy = new TreeViewNode(*original);
  if (!m_tree->InsertNode(group, copy, TVI_FIRST)) {
    delete copy;
    return false;
  }
  auto* pathCopy = new PrintPath(*path);
  copy->SetItemData(pathCopy);
  if (m_currentHistory->limit() < m_currentHistory->entries().size() + 1)
    m_currentHistory->SetLimit(m_currentHistory->limit() + 1);
  m_currentHistory->Add(pathCopy);
  m_currentHistory->Save();
  group->SetToolTip(u"");
  return true;
}

void ChooserTree::DeleteDeviceCache(PrintPath* path) {
  if (!path) return;
  const std::u16string address = path->GetStringAttribute(u"Address");
  if (address.empty()) return;
  DeletePrinterBidiCache(address + discovery_text::Widen(path->device.modelName));
}

void ChooserTree::RemoveDestination(TreeViewNode* group, PrintPath* path, TargetHistory* history, bool removeNode) {
  if (!group || !path) return;
  const std::u16string text = path->GetStringAttribute(u"DisplayString");
  DeleteDeviceCache(path);
  if (removeNode && m_tree) {
    if (TreeViewNode* node = m_tree->FindChildByText(text, group)) {
      if (node == m_remembered) m_remembered = nullptr;
      m_tree->DeleteNode(node);
    }
    group->SetToolTip(u"");
  }
  if (history) {
    history->Remove(path);
    history->Save();
  }
}

bool ChooserTree::ForgetDestination(TreeViewNode* node, PrintPath* path, TargetHistory* history) {
  if (!node || !path || !m_tree) return false;
  DeleteDeviceCache(path);
  TreeViewNode* parent = node->GetParent();
  if (node == m_remembered) m_remembered = nullptr;
  if (!m_tree->DeleteNode(node)) return false;
  if (parent) parent->SetToolTip(u"");
  if (history && history->Remove(path)) history->Save();
  return true;
}

void ChooserTree::ClearProfile(TreeViewNode* group, HistoryProfile* profile) {
  if (!profile) return;
  TargetHistory* history = profile->GetTargetHistory();
  while (history && !history->entries().empty()) {
    size_t before = history->entries().size();
    RemoveDestination(group, history->entries().front().Get(), history, true);
    if (history->entries().size() == before) break;
  }
}

TreeViewNode* ChooserTree::FindMoveTarget(UINT command, UINT base) {
  return m_tree ? m_tree->MoveTarget(command, base) : nullptr;
}

BOOL ChooserTree::OnTreeCommand(UINT command, HWND) {
  if (!m_tree) return FALSE;
  BOOL handled = TRUE;
  TreeViewNode* newGroup = nullptr;
  switch (command) {
    case kCopyToNewProfileCommand:
    case kMoveToNewProfileCommand:
    case kNewProfileCommand: {
      std::u16string name;
      if (AskProfileName(&name) && !name.empty()) newGroup = CreateProfileNode(name);
      handled = newGroup != nullptr;
      break;
    }
    case kDeleteDestinationCommand: {
      TreeViewNode* node = m_tree->GetNode(nullptr);
      PrintPath* path = PathOf(node);
      if (!path || !node->GetParent()) break;
      std::u16string text = Insert(kDeleteDestinationText, node->GetText());
      if (ShowQuessaMessageBox(m_owner, text.c_str(), String(kQuestionCaption).c_str(), MB_YESNO | MB_ICONQUESTION) !=
          IDYES)
        break;
      TreeViewNode* parent = node->GetParent();
      HistoryProfile* profile = nullptr;
      if (parent->GetKind() == kManualEntryNode) {
        profile = &m_uncommitted;
        m_tree->SelectNode(m_historyRoot);
      } else if (parent->GetKind() == kGroupNode) {
        profile = FindProfile(parent->GetText());
      } else {
        profile = &m_uncommitted;
        m_tree->SelectNode(m_searchRoot);
      }
      if (profile) RemoveDestination(parent, path, profile->GetTargetHistory(), true);
      break;
    }
    case kRenameDestinationCommand:
    case kRenameProfileCommand: m_tree->EditSelectedLabel(); break;
    case kDeleteProfileCommand: {
      TreeViewNode* group = m_tree->GetNode(nullptr);
      HistoryProfile* profile = m_currentProfile;
      if (!IsProfileGroup(group) || !profile || group->GetItemData() != profile || !profile->renamable) break;
      std::u16string text = Insert(kDeleteProfileText, profile->GetName());
      if (ShowQuessaMessageBox(m_owner, text.c_str(), String(kQuestionCaption).c_str(), MB_YESNO | MB_ICONQUESTION) !=
          IDYES)
        break;
      ClearProfile(group, profile);
      m_settings->RemoveCustomProfile(profile->GetName());
      for (auto it = m_profiles.begin(); it != m_profiles.end(); ++it) {
        if (it->get() != profile) continue;
        profile->deleteKeysOnDestruction = true;
        m_currentProfile = nullptr;
        m_currentHistory = nullptr;
        m_profiles.erase(it);
        break;
      }
      SelectProfile(m_historyRoot->GetText());
      m_tree->DeleteNode(group);
      break;
    }
    case kClearProfileCommand: {
      TreeViewNode* group = m_tree->GetNode(nullptr);
      if (!m_currentProfile || !group || group->GetKind() != kGroupNode) break;
      std::u16string text = Insert(kClearProfileText, m_currentProfile->GetName());
      if (ShowQuessaMessageBox(m_owner, text.c_str(), String(kQuestionCaption).c_str(), MB_YESNO | MB_ICONQUESTION) ==
          IDYES)
        ClearProfile(group, m_currentProfile);
      break;
    }
    default:
      if (command < kFirstMoveTargetCommand || command > kLastMoveCommand) return FALSE;
      break;
  }
  if (handled && command >= kCopyToNewProfileCommand && command <= kLastMoveCommand && m_remembered) {
    if (command == kCopyToNewProfileCommand) {
      if (newGroup) CopyDestinationToGroup(newGroup, m_remembered->GetParent(), PathOf(m_remembered));
    } else if (command >= kMoveToNewProfileCommand) {
      TreeViewNode* target =
          command == kMoveToNewProfileCommand ? newGroup : FindMoveTarget(command, kMoveToNewProfileCommand);
      if (target) MoveDestination(m_remembered, target);
    }
  }
  return handled;
}

void ChooserTree::OnLabelEdited(NMTVDISPINFOW* info) {
  if (!info || !m_tree) return;
  TreeViewNode* node = reinterpret_cast<TreeViewNode*>(info->item.lParam);
  if (!node) node = m_tree->NodeFromHandle(info->item.hItem);
  if (!node) return;
  if (node->GetKind() == kGroupNode) {
    auto* profile = static_cast<HistoryProfile*>(node->GetItemData());
    if (!profile) return;
    const std::u16string old = profile->GetName();
    m_settings->RemoveCustomProfile(old);
    m_settings->SetCurrentProfile(node->GetText());
    if (profile->Rename(node->GetText()) && profile->GetTargetHistory()) profile->GetTargetHistory()->Save();
    node->SetToolTip(u"");
  } else if (node->GetKind() == kDestinationNode) {
    auto* path = static_cast<PrintPath*>(node->GetItemData());
    if (HWND name = GetDlgItem(m_owner, 1004)) {
      SetWindowTextW(name, u"");
      InvalidateRect(name, nullptr, TRUE);
      SetWindowTextW(name, node->GetText().c_str());
    }
    if (!path) return;
    path->SetStringAttribute(u"Nickname", node->GetText(), true);
    path->SetStringAttribute(u"DisplayString", node->GetText(), true);
    TreeViewNode* parent = node->GetParent();
    if (parent && parent->GetItemData()) {
      HistoryProfile* profile = FindProfile(parent->GetText());
      if (!profile) profile = &m_uncommitted;
      if (profile->GetTargetHistory()) profile->GetTargetHistory()->Save();
      parent->SetToolTip(u"");
    }
  }
}

BOOL ChooserTree::OnTreeNotify(NMHDR* notification, LRESULT* result) {
  if (!m_tree || !notification) return FALSE;
  LRESULT answer = 0;
  BOOL handled = m_tree->OnNotify(notification, &answer);
  if (result) *result = answer;
  if (notification->code == TVN_ENDLABELEDITW && answer == 1)
    OnLabelEdited(reinterpret_cast<NMTVDISPINFOW*>(notification));
  if (notification->code == TVN_SELCHANGEDW) {
    auto* info = reinterpret_cast<NMTREEVIEWW*>(notification);
    TreeViewNode* node = reinterpret_cast<TreeViewNode*>(info->itemNew.lParam);
    OnSelectionChanged(node ? node : m_tree->NodeFromHandle(info->itemNew.hItem));
  }
  return handled;
}

}  // namespace QPrint
