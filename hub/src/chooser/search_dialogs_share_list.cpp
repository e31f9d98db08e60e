// The share service's dialog (a typed or browsed share, resolved and
// connected), the managed printer lists' dialog (groups and their
// printers, a group saved as a profile) and the chooser's way into the
// four search dialogs.
#include "hub/chooser_tree.h"
#include "hub/destination_verify.h"
#include "hub/device_verification.h"
#include "hub/managed_list_discovery.h"
#include "hub/print_path.h"
#include "hub/printer_list.h"
#include "hub/printing_extension.h"
#include "hub/search_dialogs.h"
#include "hub/selection_settings.h"
#include "hub/tcpip_discovery.h"
#include "hub/unc_path_discovery.h"
#include "win32/commctrl.h"

namespace QPrint {

namespace {
constexpr int kSharePathLimit = 255;
// A longer group name counts as no selection in SelectedGroup.
constexpr int kGroupNameLimit = 383;
}  // namespace

// ---- Shares ----

UNCSearchResultsDialog::~UNCSearchResultsDialog() { delete m_held; }

// Counts backslashes and nothing more: "\\server\share" has three and passes, "\\server" has two
// and does not. Whether the share exists is left to ConnectTypedShare.
bool UNCSearchResultsDialog::HasShareSeparators(const std::u16string& text) {
  size_t separators = 0;
  for (char16_t c : text)
    if (c == u'\\') ++separators;
  return separators >= 3;
}

// Takes ownership of the path and deletes the one held before. Passing the held path again must
// change nothing, or it would be deleted while still in use; null just lets go.
void UNCSearchResultsDialog::HoldPath(PrintPath* path) {
  if (path == m_held) return;
  delete m_held;
  m_held = path;
}

BOOL UNCSearchResultsDialog::OnInitDialog(WPARAM wParam, LPARAM lParam) {
  if (HWND browse = GetDlgItem(m_hwnd, kBrowseControl)) {
    auto* button = new ProsumerButton(browse, kBrowseControl);
    button->SetColorScheme(0);
    if (!AttachOwnerDrawControl(browse, button)) delete button;
  }
  SearchResultsDialog::OnInitDialog(wParam, lParam);
  // Disabled until the edit box holds something that looks like a share or a path arrives through
  // AddResult.
  EnableWindow(GetDlgItem(m_hwnd, IDOK), FALSE);
  return TRUE;
}

// Nothing is searched when the dialog opens: the person types or browses.
void UNCSearchResultsDialog::StartDiscovery() { m_finished = true; }

void UNCSearchResultsDialog::AddResult(PrintPath* path) {
  if (!path) return;
  // Setting the text raises EN_CHANGE at once, inside this call. m_fromBrowse must be false by
  // then, or OnCommand would delete the held path, which may be the very one being shown.
  SetDlgItemTextW(m_hwnd, kSharePathControl, path->GetStringAttribute(u"Address").c_str());
  // Comes after the text, since the EN_CHANGE handler sets the button by its own count of
  // backslashes.
  EnableWindow(GetDlgItem(m_hwnd, IDOK), TRUE);
  OnSelectionChanged(path);
}

// Shows the details only; unlike the base version it leaves the status text and the secure mark
// alone.
void UNCSearchResultsDialog::OnSelectionChanged(PrintPath* path) {
  if (!path) return;
  SetDlgItemTextW(m_hwnd, kSearchDetailsControl, path->GetStringAttribute(u"PrinterInfo").c_str());
  InvalidateControl(kSearchDetailsControl);
}

// Resolves the typed text to exactly one path, holds it and then has it validated. False keeps the
// dialog open after a message box.
bool UNCSearchResultsDialog::ConnectTypedShare() {
  SetStatusText(kShareConnectingString);
  const std::u16string typed = ItemText(kSharePathControl, kSharePathLimit);
  PrintPathList results;
  bool connected = false;
  if (m_service->ResolveAddress(m_hwnd, typed, typed, typed, u"", results) == 0 && results.size() == 1) {
    // Ownership moves from the local list to m_held, so the path survives this method.
    HoldPath(results.front().Release());
    // Must precede AddResult, which changes the edit box and would otherwise lose the path just
    // held.
    m_fromBrowse = false;
    AddResult(m_held);
    DWORD status = 0;
    const std::u16string printer = m_extension ? m_extension->GetPrinterName() : std::u16string();
    connected = m_held && ValidateDestination(m_held, m_hwnd, &status, printer.c_str(), true);
    // The path that failed stays held, and the flag makes the next edit drop it.
    if (!connected) m_fromBrowse = true;
  }
  SetStatusText(kShareAttemptEndedString);
  if (!connected) {
    const std::u16string caption = String(kShareErrorCaption);
    const std::u16string text = String(kShareErrorString);
    ShowQuessaMessageBox(m_hwnd, text.c_str(), caption.c_str(), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
  }
  return connected;
}

INT_PTR UNCSearchResultsDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  const UINT code = HIWORD(wParam);
  if (id == kSharePathControl) {
    if (code == EN_CHANGE) {
      const std::u16string typed = ItemText(kSharePathControl, kSharePathLimit);
      EnableWindow(GetDlgItem(m_hwnd, IDOK), HasShareSeparators(typed) ? TRUE : FALSE);
      // The person has edited text that came with a held path, so path and text no longer belong
      // together: the path and its details go.
      if (m_fromBrowse && m_held) {
        HoldPath(nullptr);
        m_fromBrowse = false;
        SetDlgItemTextW(m_hwnd, kSearchDetailsControl, u"");
        InvalidateControl(kSearchDetailsControl);
      }
    }
    return 1;
  }
  if (id == kBrowseControl) {
    if (code != BN_CLICKED) return 1;
    // Cleared while the service browses, because a result delivered to AddResult fills the edit
    // box and raises EN_CHANGE. It is set again below, so that later typing drops the chosen path.
    m_fromBrowse = false;
    const std::u16string printer = m_extension ? m_extension->GetPrinterName() : std::u16string();
    DestinationContext context(printer);
    PrintPathList results;
    // Runs on the dialog's thread. Unless the call returns 0 with exactly one result, the path
    // held before is kept.
    if (m_service->Discover(m_hwnd, &context, results, kInlineResultLimit) == 0 && results.size() == 1)
      HoldPath(results.front().Release());
    m_fromBrowse = true;
    return 1;
  }
  if (id == IDOK) {
    // OK resolves the text in the box again even after browsing, so what is connected is what the
    // person sees.
    if (!ConnectTypedShare()) return 1;
    EndDialog(IDOK);
    return 1;
  }
  return SearchResultsDialog::OnCommand(wParam, lParam);
}

void UNCSearchResultsDialog::EndDialog(INT_PTR result) { SearchResultsDialog::EndDialog(result); }

// Hands the held path to the caller, who must delete it. Clearing m_held keeps the destructor from
// deleting it as well.
PrintPath* UNCSearchResultsDialog::TakeSelectedPrintPath() {
  PrintPath* path = m_held;
  m_held = nullptr;
  return path;
}

// ---- Managed printer lists ----

ManagedListSearchResultsDialog::ManagedListSearchResultsDialog(QuessaPrintingExtension* extension,
                                                               ManagedPortDiscovery* service,
                                                               ManagedListParser* parser, ChooserTree* profiles)
    : SearchResultsDialog(extension, service), m_list(service), m_parser(parser), m_profiles(profiles) {
  // The routine captures this dialog, so it must be taken away from the service before the dialog
  // goes; the destructor does that.
  m_list->SetSearchRoutine(
      [this](ManagedPortDiscovery& list, HWND owner, PrintPathList&) { return OnManagedListProgress(list, owner); });
  // The parser already has groups, so the first search only delivers them. m_needsLoadingKept
  // stops StartDiscovery from taking the finished state for a refresh and clearing the parser.
  if (m_parser && m_parser->groupCount() > 0) {
    m_needsLoading = false;
    m_needsLoadingKept = true;
    m_finished = true;
  }
}

// Waits here although the base destructor waits too: by then this class's members, which the
// search routine uses, would already be destroyed.
ManagedListSearchResultsDialog::~ManagedListSearchResultsDialog() {
  // The search routine goes before the dialog it calls.
  if (m_thread) m_thread->WaitTakingSentMessages();
  m_list->SetSearchRoutine({});
}

BOOL ManagedListSearchResultsDialog::OnInitDialog(WPARAM wParam, LPARAM lParam) {
  if (HWND groups = GetDlgItem(m_hwnd, kGroupsControl)) {
    RECT client{};
    GetClientRect(groups, &client);
    SendMessageW(groups, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(3 * (client.right - client.left)), 0);
  }
  ShowWindow(GetDlgItem(m_hwnd, kSecureBitmapControl), SW_HIDE);
  return SearchResultsDialog::OnInitDialog(wParam, lParam);
}

void ManagedListSearchResultsDialog::StartDiscovery() {
  SendDlgItemMessageW(m_hwnd, kGroupsControl, LB_RESETCONTENT, 0, 0);
  // The map holds bare pointers to paths the parser owns, so it is emptied before the parser is
  // cleared below.
  m_groups.clear();
  auto* settings = m_extension ? dynamic_cast<SelectionSettings*>(m_extension->selectionSettings()) : nullptr;
  if (settings && settings->profilesOffered() && m_profiles) {
    EnableWindow(GetDlgItem(m_hwnd, kSaveProfileControl), FALSE);
  } else {
    ShowWindow(GetDlgItem(m_hwnd, kSaveProfileControl), SW_HIDE);
    // Null from here on means that profiles can't be saved; CanSaveAsProfile and EndDialog both
    // test it.
    m_profiles = nullptr;
  }
  // A search that ended before (a refresh) reads the list again.
  if (m_finished && !m_needsLoadingKept) {
    if (m_parser) m_parser->Clear();
    m_needsLoading = true;
  }
  // Counts for one search only: the first shows what the parser has, and a refresh after it reads
  // the list anew.
  m_needsLoadingKept = false;
  SearchResultsDialog::StartDiscovery();
}

// Called by the service as its search routine. A stopped search gives 5, a missing owner or parser
// 3, and a list already loaded is delivered from the parser without reading it again.
DWORD ManagedListSearchResultsDialog::OnManagedListProgress(ManagedPortDiscovery& service, HWND owner) {
  if (service.IsStopped()) return 5;
  if (!owner || !m_parser) return 3;
  if (!m_needsLoading) {
    PopulateGroups();
    return 0;
  }
  DWORD added = 0;
  const DWORD result = m_parser->ParseList(
      service.address(), &added,
      [this, &service](PrinterEntry& entry, const PrinterFlags&) {
        // A stop does not break off ParseList from here; it only keeps further entries from the
        // dialog.
        if (service.IsStopped()) return;
        ManagedListParser::Group* group = m_parser->FindList(entry.groupName);
        // Relies on the parser having appended the entry's path to its group before this callback
        // runs, so the last one is the new one.
        if (group && !group->paths.empty()) DeliverGroupResult(group->name, group->paths.back().get());
      },
      service.listType());
  m_needsLoading = false;
  return result;
}

void ManagedListSearchResultsDialog::PopulateGroups() {
  std::u16string name;
  // GetGroup ends the loop by returning null past the last group.
  for (DWORD i = 0; ManagedListParser::Group* group = m_parser->GetGroup(i, name); ++i)
    for (auto& path : group->paths) DeliverGroupResult(group->name, path.get());
}

void ManagedListSearchResultsDialog::DeliverGroupResult(const std::u16string& group, PrintPath* path) {
  // Sent: the list controls and the dialog's view of the groups change on
  // the dialog's thread, while the search waits.
  SendMessageW(m_hwnd, kGroupResultMessage, reinterpret_cast<WPARAM>(&group), reinterpret_cast<LPARAM>(path));
}

INT_PTR ManagedListSearchResultsDialog::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kGroupResultMessage) {
    // The group name is the sender's own string, passed by address. It is valid only during this
    // call, because SendMessage holds the sender until the message has been handled.
    AddGroupResult(*reinterpret_cast<const std::u16string*>(wParam), reinterpret_cast<PrintPath*>(lParam));
    return 1;
  }
  return SearchResultsDialog::DialogProc(hwnd, message, wParam, lParam);
}

// Empty when no group is selected, the name is empty or it is longer than kGroupNameLimit.
// LB_GETTEXTLEN leaves out the terminator, hence the extra character in the buffer.
std::u16string ManagedListSearchResultsDialog::SelectedGroup() const {
  const LRESULT index = SendDlgItemMessageW(m_hwnd, kGroupsControl, LB_GETCURSEL, 0, 0);
  if (index < 0) return std::u16string();
  const LRESULT length = SendDlgItemMessageW(m_hwnd, kGroupsControl, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length <= 0 || length > kGroupNameLimit) return std::u16string();
  std::u16string text(static_cast<size_t>(length) + 1, u'\0');
  SendDlgItemMessageW(m_hwnd, kGroupsControl, LB_GETTEXT, static_cast<WPARAM>(index),
                      reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(length));
  return text;
}

// Records every path under its group but lists only those of the selected group. The first path of
// "A" adds "A", selects it and is shown; a second one is shown too; a path of "B" adds "B" and
// waits in m_groups until that group is selected.
void ManagedListSearchResultsDialog::AddGroupResult(const std::u16string& group, PrintPath* path) {
  auto& paths = m_groups[group];
  const bool known = !paths.empty();
  if (path) paths.push_back(path);
  LRESULT index = -1;
  if (!known) {
    index = SendDlgItemMessageW(m_hwnd, kGroupsControl, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(group.c_str()));
  }
  if (SendDlgItemMessageW(m_hwnd, kGroupsControl, LB_GETCURSEL, 0, 0) < 0) {
    AddResult(path);
    if (index < 0) {
      index = SendDlgItemMessageW(m_hwnd, kGroupsControl, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                  reinterpret_cast<LPARAM>(group.c_str()));
    }
    // Selecting from code sends no LBN_SELCHANGE, so OnGroupSelected does not run and the path
    // just added is not listed twice.
    SendDlgItemMessageW(m_hwnd, kGroupsControl, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
  } else if (SelectedGroup() == group) {
    AddResult(path);
  }
}

// Needs a name the chooser does not refuse (0) and no profile of exactly that name.
bool ManagedListSearchResultsDialog::CanSaveAsProfile(const std::u16string& group) const {
  if (!m_profiles || group.empty() || m_profiles->ProfileNameRefusal(group) != 0) return false;
  for (const auto& profile : m_profiles->profiles())
    if (profile->GetName() == group) return false;
  return true;
}

// Refills the printer list from m_groups without asking the service, so it works during a search
// too. The new list has no selection, which is why OK is disabled first.
void ManagedListSearchResultsDialog::OnGroupSelected() {
  EnableWindow(GetDlgItem(m_hwnd, IDOK), FALSE);
  SetDlgItemTextW(m_hwnd, kSearchDetailsControl, u"");
  EnableWindow(GetDlgItem(m_hwnd, kSaveProfileControl), FALSE);
  const std::u16string group = SelectedGroup();
  if (!group.empty()) {
    SendDlgItemMessageW(m_hwnd, kResultsControl, LB_RESETCONTENT, 0, 0);
    auto found = m_groups.find(group);
    if (found != m_groups.end())
      for (PrintPath* path : found->second) AddResult(path);
    if (CanSaveAsProfile(group)) EnableWindow(GetDlgItem(m_hwnd, kSaveProfileControl), TRUE);
  }
  ShowWindow(GetDlgItem(m_hwnd, kSecureBitmapControl), SW_HIDE);
}

INT_PTR ManagedListSearchResultsDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == kGroupsControl) {
    if (HIWORD(wParam) == LBN_SELCHANGE) OnGroupSelected();
    return 1;
  }
  // A click needs no action: EndDialog reads the check mark when the dialog closes.
  if (LOWORD(wParam) == kSaveProfileControl) return 1;
  return SearchResultsDialog::OnCommand(wParam, lParam);
}

void ManagedListSearchResultsDialog::OnDiscoveryFinished(bool) {
  m_finished = true;
  EnableWindow(GetDlgItem(m_hwnd, kRefreshControl), TRUE);
  StopAnimation();
  const LRESULT count = SendDlgItemMessageW(m_hwnd, kResultsControl, LB_GETCOUNT, 0, 0);
  SetStatusText(count > 0 ? kSearchFoundString : kNothingFoundString);
  // The first group was selected from code, without a notification, so the profile check box gets
  // its state here.
  if (CanSaveAsProfile(SelectedGroup())) EnableWindow(GetDlgItem(m_hwnd, kSaveProfileControl), TRUE);
}

void ManagedListSearchResultsDialog::EndDialog(INT_PTR result) {
  // The group and the check mark are read before the base call closes the dialog and its controls.
  const std::u16string group = SelectedGroup();
  const bool save = result == IDOK && m_profiles &&
                    SendDlgItemMessageW(m_hwnd, kSaveProfileControl, BM_GETCHECK, 0, 0) == BST_CHECKED;
  SearchResultsDialog::EndDialog(result);
  if (!save || !CanSaveAsProfile(group) || !m_parser) return;
  ManagedListParser::Group* list = m_parser->FindList(group);
  if (!list || list->paths.empty()) return;
  // The chooser makes the profile (its key, its entry in the profile list
  // and its history) and makes it the current one.
  TargetHistory* history = m_profiles->SelectProfile(group);
  if (!history) return;
  m_groupAdded = true;
  m_addedGroup = group;
  // A history with a limit of 10 is raised to 25 for a group of 25 printers; a larger limit is
  // left alone.
  if (history->limit() < list->paths.size()) history->SetLimit(static_cast<DWORD>(list->paths.size()));
  // The history gets copies of its own, since the parser's paths are freed just below.
  for (auto& path : list->paths)
    if (path) history->Add(new PrintPath(*path));
  // m_selected may point to one of these paths and must not be followed afterwards. m_groupAdded
  // makes TakeSelectedPrintPath return before it does.
  list->paths.clear();
  history->Save();
}

PrintPath* ManagedListSearchResultsDialog::TakeSelectedPrintPath() {
  PrintPath* selected = m_selected;
  m_selected = nullptr;
  // A group saved as a profile went into the chooser's history as a whole.
  if (!selected || m_groupAdded || !m_parser) return nullptr;
  // The paths belong to the parser here and not to the runnable's results, so the base method
  // would not find them. The path itself names its group.
  ManagedListParser::Group* group = m_parser->FindList(selected->GetStringAttribute(u"ManagedGroupXMLAdded"));
  if (!group) return nullptr;
  for (auto it = group->paths.begin(); it != group->paths.end(); ++it)
    if (it->get() == selected) {
      // The caller owns this copy. It is made before the erase, which deletes the original that
      // `selected` points to.
      auto* taken = new PrintPath(*selected);
      group->paths.erase(it);
      return taken;
    }
  return nullptr;
}

// ---- The chooser's search ----

PrintPath* RunSearchResultsDialog(ChooserTree* chooser, HWND owner, QuessaPrintingExtension* extension,
                                  TreeViewNode* serviceNode, const std::vector<std::u16string>& fetched) {
  auto* service = serviceNode ? static_cast<DiscoveryServiceIntf*>(serviceNode->GetItemData()) : nullptr;
  if (!service) return nullptr;
  // The dialog receives a pointer to this text, so the string has to live until the modal call
  // returns.
  const std::u16string title = serviceNode->GetText();
  const LPARAM init = reinterpret_cast<LPARAM>(title.c_str());
  if (dynamic_cast<TCPIPAddressDiscovery*>(service)) {
    TcpSearchResultsDialog dialog(extension, service);
    return ShowQuessaDialog(&dialog, owner, kTcpSearchTemplate, init) == IDOK ? dialog.TakeSelectedPrintPath()
                                                                               : nullptr;
  }
  if (dynamic_cast<UNCPathDiscovery*>(service)) {
    UNCSearchResultsDialog dialog(extension, service);
    return ShowQuessaDialog(&dialog, owner, kShareSearchTemplate, init) == IDOK ? dialog.TakeSelectedPrintPath()
                                                                                 : nullptr;
  }
  auto* list = dynamic_cast<ManagedPortDiscovery*>(service);
  // A managed port service without the list capability falls through to the plain search dialog.
  if (list && (service->GetCapabilities() & kManagedListCapability)) {
    // Declared before the dialog so that it is destroyed after it: the dialog's destructor waits
    // for a worker that may still be using the parser.
    ManagedListParser parser;
    parser.SetSourceName(list->displayName());
    parser.UseCopiesFetched(fetched);
    ManagedListSearchResultsDialog dialog(extension, list, &parser, chooser);
    if (ShowQuessaDialog(&dialog, owner, kManagedListSearchTemplate, init) != IDOK) return nullptr;
    if (!dialog.IsGroupAdded()) return dialog.TakeSelectedPrintPath();
    // The new profile's group shows in the tree with the chosen printer selected.
    if (chooser && chooser->tree()) {
      // The profile's node is filled first, or the lookup by the group's name might not find it.
      chooser->FillProfileNode(nullptr);
      TreeViewNode* group = chooser->tree()->FindChildByText(dialog.addedGroup(), chooser->historyRoot());
      PrintPath* chosen = dialog.TakeSelectedPrintPath();
      delete chosen;
      if (group) {
        chooser->tree()->Expand(group);
        chooser->tree()->SelectNode(group);
      }
    }
    // Null although the person chose OK: the printers are already in the new profile's history,
    // and the caller has no single path to take over.
    return nullptr;
  }
  SearchResultsDialog dialog(extension, service);
  return ShowQuessaDialog(&dialog, owner, kSearchResultsTemplate, init) == IDOK ? dialog.TakeSelectedPrintPath()
                                                                                 : nullptr;
}

}  // namespace QPrint
