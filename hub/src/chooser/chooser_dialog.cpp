// The destination chooser dialog over the chooser's tree.
#include "hub/chooser_dialog.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "hub/status_dialogs.h"

#include "discovery/discovery_text.h"
#include "hub/cached_file_reader.h"
#include "hub/hub_utilities.h"
#include "hub/managed_list_browser.h"
#include "hub/options_sheet.h"
#include "hub/print_path_attributes.h"
#include "hub/printing_extension.h"
#include "hub/resource_loader.h"
#include "hub/selection_settings.h"
#include "hub/volatile_store.h"
#include "win32/commctrl.h"
#include "win32/registry.h"
#include "win32/spooler.h"
#include "win32/system.h"

namespace QPrint {

namespace {

// These are ids of strings in the resource module and go to LoadString. Without a loader the texts
// come out empty.
constexpr UINT kCancelQuestionString = 80;
constexpr UINT kCancelQuestionCaption = 1;
constexpr UINT kDocumentHeadlineString = 9;
constexpr UINT kDocumentPropertiesHeadline = 13;
constexpr UINT kDeviceHeadline = 14;
constexpr UINT kStartDocOkString = 111;
constexpr UINT kVerifyFailedCaption = 27;
constexpr UINT kUnreachableString = 28;
constexpr UINT kForgetDestinationString = 30;
constexpr UINT kWrongVendorString = 115;
// Sizes in characters, with room for the terminator; FormatInsertArguments gets them as its limit.
constexpr size_t kMessageBuffer = 1024;
constexpr size_t kHeadlineBuffer = 512;
// The longest name read from the name field, without its terminator: ControlText allocates 384
// characters for it.
constexpr int kNameLimit = 383;

// The code of the last failure box whose system text was shown, process-wide:
// the same code twice in a row shows its system text once.
std::atomic<DWORD> gLastExplainedError{0};

// What a failure box adds while Ctrl is held: the code, and its system text
// when the code is not the one the previous such box explained.
std::u16string FailureDetails(DWORD code, const ResourceLoader* loader) {
  char narrow[32];
  // Code 53 gives "\nERR53#:". The code is printed as a signed number, so codes from 0x80000000 up
  // come out negative; the longest such text takes 18 characters with its terminator.
  std::snprintf(narrow, sizeof narrow, "\nERR%d#:", int(code));
  std::u16string text(narrow, narrow + std::strlen(narrow));
  // One atomic exchange stores the new code and returns the previous one, so two threads can't
  // both take the same code for new. As the stored code starts at 0, a first failure with code 0
  // shows just its number.
  if (gLastExplainedError.exchange(code) == code) return text;
  char16_t system[1024] = {};
  if (FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                     loader ? loader->language() : 0, system, 1024, nullptr))
    text += system;
  return text;
}

// The tree of one chooser: a change of selection also updates the
// dialog's name, details and OK.
class DialogTree : public ChooserTree {
 public:
  // The dialog pointer isn't owned. The dialog owns this tree and drops it first in its
  // destructor, so the pointer stays valid.
  DialogTree(ConfirmationDialog* dialog, HWND owner, QuessaPrintingExtension* extension, SelectionSettings* settings)
      : ChooserTree(owner, extension, settings, extension ? extension->GetPolicy() : nullptr), m_dialog(dialog) {}
  void OnSelectionChanged(TreeViewNode* node) override {
    // The base class handles the change first. Browsing a list can then add a destination and move
    // the selection, which is why the dialog is given the current node and not the one passed in.
    ChooserTree::OnSelectionChanged(node);
    if (node && node->GetKind() == kManagedListNode) BrowseList(node);
    // A search may have selected what it found meanwhile.
    m_dialog->ShowSelection(tree() ? tree()->GetNode(nullptr) : node);
  }

  // A managed list published as a web page: the printer chosen there joins
  // the list's entry as a search's find does.
  void BrowseList(TreeViewNode* node) {
    // Item data is untyped. It is cast to the common service interface first and then tested, so a
    // list of another type gives null and is left alone.
    auto* service = dynamic_cast<ManagedPortDiscovery*>(static_cast<DiscoveryServiceIntf*>(node->GetItemData()));
    if (!service) return;
    ManagedListParser parser;
    parser.SetSourceName(service->displayName());
    PrintPath* path = nullptr;
    {
      // The browser dialog lives in its own scope and is gone before the tree is changed. A result
      // of 1 means that a printer was chosen.
      ManagedListWebBrowserDialog browser(m_dialog->extension(), service, &parser);
      if (browser.ShowBrowser(owner(), 1) == 1) path = browser.TakeSelectedPrintPath();
    }
    // The path taken from the browser belongs to this method. AddDestination takes it over when it
    // succeeds; otherwise it is deleted here.
    if (path && !AddDestination(path, node)) delete path;
    if (HWND window = GetDlgItem(owner(), kChooserTreeControl)) RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE);
  }

 private:
  ConfirmationDialog* m_dialog;
};

// What the item data points to depends on the node's kind, so the kind is tested before the cast.
// A null node, a group or a list gives null, which callers read as "no destination selected".
PrintPath* DestinationOf(TreeViewNode* node) {
  return node && node->GetKind() == kDestinationNode ? static_cast<PrintPath*>(node->GetItemData()) : nullptr;
}

}  // namespace

ConfirmationDialog::ConfirmationDialog(QuessaPrintingExtension* extension, int reason, const char16_t* printerName)
    : QuessaDialog(extension, printerName), m_reason(reason) {
  INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                ICC_BAR_CLASSES | ICC_TREEVIEW_CLASSES | ICC_LISTVIEW_CLASSES};
  // The bar, tree and list classes have to be registered before the dialog is created; Windows
  // fails to create a dialog whose template names an unknown class.
  InitCommonControlsEx(&controls);
}

// The tree goes first, while the dialog it points to and the other fields still exist.
ConfirmationDialog::~ConfirmationDialog() { m_tree.reset(); }

// Reads at most limit characters. The size given to Windows includes the terminator, hence the one
// extra; the text is then cut to the length really read, and an empty or missing control gives an
// empty string.
std::u16string ConfirmationDialog::ControlText(int id, int limit) const {
  std::u16string text(static_cast<size_t>(limit) + 1, u'\0');
  int n = GetDlgItemTextW(m_hwnd, id, text.data(), limit + 1);
  text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return text;
}

std::u16string WithCarriageReturns(const std::u16string& text) {
  std::u16string out;
  out.reserve(text.size() + 8);
  for (size_t i = 0; i < text.size(); ++i) {
    // Windows edit controls break lines at a carriage return with a newline, so "a\nb" becomes
    // "a\r\nb". An existing "\r\n" isn't doubled, and a newline at the very start is left as it
    // is.
    if (text[i] == u'\n' && i > 0 && text[i - 1] != u'\r') out += u'\r';
    out += text[i];
  }
  return out;
}

// Brings the fields and buttons in line with the selected node. Nodes that are not destinations
// leave the fields empty and OK off. The tree calls this on each change of selection, OnInitDialog
// once before the tree exists.
void ConfirmationDialog::ShowSelection(TreeViewNode* node) {
  if (!m_hwnd) return;
  PrintPath* path = DestinationOf(node);
  // Whatever is selected, the fields show nothing of what was before.
  SetDlgItemTextW(m_hwnd, kChooserNameControl, u"");
  SetDlgItemTextW(m_hwnd, kChooserDetailsControl, u"");
  if (!path) {
    CloseDeviceStatus();
    EnableMakePermanent(false);
    EnableWindow(GetDlgItem(m_hwnd, IDOK), FALSE);
    EnableWindow(GetDlgItem(m_hwnd, kStatusCheckCommand), FALSE);
    return;
  }
  CloseDeviceStatus();
  std::u16string name = path->GetStringAttribute(u"Nickname");
  if (name.empty()) name = path->GetStringAttribute(u"DisplayString");
  SetDlgItemTextW(m_hwnd, kChooserNameControl, name.c_str());
  SetDlgItemTextW(m_hwnd, kChooserDetailsControl,
                  WithCarriageReturns(path->GetStringAttribute(u"PrinterInfo")).c_str());
  EnableWindow(GetDlgItem(m_hwnd, IDOK), TRUE);
  // Only a destination that is not already a printer of this machine can
  // become one.
  bool allowed = !name.empty() && name[0] != u'\\';
  if (allowed) {
    HANDLE printer = nullptr;
    // Opening is used as a test of existence: if a printer with this name can be opened, the name
    // is taken. The handle isn't needed and closes at once.
    if (OpenPrinterW(const_cast<char16_t*>(name.c_str()), &printer, nullptr)) {
      ClosePrinter(printer);
      allowed = false;
    }
  }
  // Has to follow the setting of the name field. That change sends EN_CHANGE, and OnCommand
  // answers it by switching the box on for a name that isn't empty, so this call has the last
  // word.
  EnableMakePermanent(allowed);
  int asked = 0;
  // The check is held back when the extension has delivery settings for this queue and path, or
  // when the destination carries its own configuration data.
  const bool suppressed =
      (m_extension && m_extension->HasJobDeliverySettings(QueueName().c_str(), nullptr, path, &asked)) ||
      !path->GetStringAttribute(u"ExternalBidiConfigData").empty();
  // Only 1 counts as offered; other answers leave the button off.
  const bool offered = IsStatusCheckOffered() == 1;
  EnableWindow(GetDlgItem(m_hwnd, kStatusCheckCommand), !suppressed && offered);
  // A destination just found has its status asked once, unasked.
  if (offered && !suppressed && path->GetNumericAttribute(u"NewlyDiscovered") == 1 &&
      path->GetNumericAttribute(u"ShownCheckStatus") != 1) {
    // Posted, so the check starts after the selection has been dealt with. The mark set next stops
    // it from being asked again when the same destination is selected later.
    PostMessageW(m_hwnd, WM_COMMAND, MAKEWPARAM(kStatusCheckCommand, BN_CLICKED), 0);
    path->SetNumericAttribute(u"ShownCheckStatus", 1, false);
  }
  UpdateSecureIndicator(path);
}

// Sets up the fields, decides whether the dialog shows at all, then fills the tree and picks the
// headline. The init value is either a string id or a pointer to a text for the headline.
BOOL ConfirmationDialog::OnInitDialog(WPARAM wParam, LPARAM lParam) {
  // Clears the fields and switches OK off until the tree reports a selection.
  ShowSelection(nullptr);
  ShowWindow(GetDlgItem(m_hwnd, IDHELP), SW_HIDE);
  if (!m_status->IsAvailable(QueueName())) ShowWindow(GetDlgItem(m_hwnd, kStatusCheckCommand), SW_HIDE);
  if (std::u16string version; GetVersionText(version))
    SetDlgItemTextW(m_hwnd, kChooserVersionControl, version.c_str());
  hub::SelectionSettings* settings = m_extension ? m_extension->selectionSettings() : nullptr;
  if (m_reason == kReasonStartDoc) {
    const DWORD method = settings ? settings->PromptMethod() : 0;
    // Method 0 shows the dialog for each job. Method 1 shows it only while the first-job value is
    // 0: with a value of 1 the dialog stays hidden and accepts by itself, as it does for other
    // methods. Without settings the method counts as 0.
    const bool show = method == 0 || (method == 1 && GetVolatileValue(hub::kQuesFirstJob) == 0);
    m_autoAccept = !show;
  } else if (m_reason == kReasonResume) {
    // A resumed job is not asked about again; the selected destination is accepted unless its
    // check fails.
    m_autoAccept = true;
  }
  if (m_autoAccept) ShowWindow(m_hwnd, SW_HIDE);
  const bool printTime = m_reason == kReasonStartDoc || m_reason == kReasonResume;
  AttachButtonsAndBitmaps(printTime ? kProductBitmapAtPrintTime : kProductBitmap);
  QuessaDialog::OnInitDialog(wParam, lParam);
  AttachFrameAndBox();
  ShowWindow(GetDlgItem(m_hwnd, kChooserSecureControl), SW_HIDE);
  MakeFonts();
  PlaceLinks();

  // Created after the base class has set up the window, since the tree works on a control of it.
  // The cast gives null for settings of another type.
  m_tree = std::make_unique<DialogTree>(this, m_hwnd, m_extension, dynamic_cast<SelectionSettings*>(settings));
  m_tree->PopulateTree();
  // On a new install Cancel is switched off, so the button can't be used to leave without a
  // destination.
  if (m_extension && m_extension->newInstall()) EnableWindow(GetDlgItem(m_hwnd, IDCANCEL), FALSE);
  if (m_autoAccept) {
    // Posted, so the acceptance runs after the initialisation is done. It takes the same way as a
    // click on OK, with the same checks.
    PostMessageW(m_hwnd, WM_COMMAND, IDOK, 0);
  } else {
    AppendDestinationToTitle();
  }

  const ResourceLoader* loader = m_extension ? m_extension->resourceLoader() : nullptr;
  std::u16string headline;
  // Values below 0x10000 are string ids, larger ones are pointers to the text to put into the
  // headline.
  if (static_cast<ULONG_PTR>(lParam) < 0x10000) {
    // PopulateTree may have selected a destination already. If so, the caller's own id is used;
    // otherwise the headline is one of two that differ by where the dialog was opened from.
    const bool selected = m_tree->tree() && DestinationOf(m_tree->tree()->GetNode(nullptr));
    UINT id = selected ? static_cast<UINT>(lParam)
                       : (lParam == kInitFromDocumentProperties ? kDocumentPropertiesHeadline : kDeviceHeadline);
    if (loader) headline = loader->LoadString(id);
  } else {
    const std::u16string format = loader ? loader->LoadString(kDocumentHeadlineString) : std::u16string();
    char16_t buffer[kHeadlineBuffer] = {};
    FormatInsertArguments(buffer, kHeadlineBuffer, format.c_str(), 1, reinterpret_cast<const char16_t*>(lParam));
    headline = buffer;
    if (m_reason == kReasonStartDoc || m_reason == kReasonResume) {
      const std::u16string ok = loader ? loader->LoadString(kStartDocOkString) : std::u16string();
      // The button keeps the template's text when the module has no string for it.
      if (!ok.empty()) SetDlgItemTextW(m_hwnd, IDOK, ok.c_str());
      if (m_reason == kReasonResume) ShowWindow(GetDlgItem(m_hwnd, kChooserMakePermanentControl), SW_HIDE);
    }
  }
  SetDlgItemTextW(m_hwnd, kChooserHeadlineControl, headline.c_str());
  return 1;
}

INT_PTR ConfirmationDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  ConfirmDialogTreeViewControl* control = m_tree ? m_tree->tree() : nullptr;
  if (id == IDOK) {
    // While a label is being edited, OK (and so the Enter key) finishes the edit and leaves the
    // dialog open. Cancel does the same below, but drops the change.
    if (control && control->IsEditingLabel()) {
      control->EndLabelEdit();
      return 1;
    }
    if (control && control->IsDragging()) return 1;
    // When the destination isn't accepted the command ends here and the chooser stays open for
    // another choice.
    if (!AcceptSelection()) return 1;
    return QuessaDialog::OnCommand(wParam, lParam);
  }
  if (id == IDCANCEL) {
    if (control && control->IsEditingLabel()) {
      control->CancelLabelEdit();
      return 1;
    }
    if (control && control->IsDragging()) return 1;
    // While a status query shows its progress, Cancel stops just that query. A second Cancel then
    // closes the dialog.
    if (m_status && m_status->displayOpen() && IsWindowVisible(GetDlgItem(m_hwnd, kChooserProgressControl))) {
      HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
      CloseDeviceStatus();
      SetCursor(previous);
      return 1;
    }
    return QuessaDialog::OnCommand(wParam, lParam);
  }
  if (id == kChooserNameControl) {
    // Setting the text from code sends this notification as well, not just typing, which is why
    // ShowSelection sets the box again afterwards.
    if (HIWORD(wParam) == EN_CHANGE) EnableMakePermanent(!ControlText(kChooserNameControl, kNameLimit).empty());
    return 1;
  }
  if (id == kChooserMakePermanentControl) {
    // The owner-drawn box keeps its own tick; a click turns it over.
    if (m_makePermanent && HIWORD(wParam) == BN_CLICKED) m_makePermanent->SetChecked(!m_makePermanent->IsChecked());
    return 0;
  }
  if (id == kChooserOptionsLink) {
    ShowOptionsPropertySheet(m_hwnd, m_extension);
    return 1;
  }
  if (id == kChooserPolicyLink) {
    std::u16string url;
    hub::ManagedPolicy* policy = m_extension ? m_extension->GetPolicy() : nullptr;
    if (policy && policy->GetPolicyString(u"PolicyInfoLinkURL", url) && !url.empty()) ShellOpenAsync(url);
    return 1;
  }
  if (id == kStatusCheckCommand) {
    // lParam is the window of the button that was clicked. The command posted by ShowSelection
    // carries 0, so the button is looked up here.
    CheckDeviceStatus(reinterpret_cast<HWND>(lParam) ? reinterpret_cast<HWND>(lParam)
                                                     : GetDlgItem(m_hwnd, kStatusCheckCommand));
    return 1;
  }
  if (id == kCopyToNewProfileCommand || id == kMoveToNewProfileCommand || id == kDeleteDestinationCommand ||
      id == kRenameDestinationCommand || (id >= kNewProfileCommand && id <= kRenameProfileCommand) ||
      (id >= 3002 && id <= kLastMoveCommand)) {
    // These come from the tree's menus and need the tree; without one they count as not handled.
    return m_tree ? m_tree->OnTreeCommand(id, reinterpret_cast<HWND>(lParam)) : 0;
  }
  return QuessaDialog::OnCommand(wParam, lParam);
}

// Handles messages of the tree control alone. The tree gets them first, and then OK is adjusted to
// the state of a label edit.
INT_PTR ConfirmationDialog::OnNotify(WPARAM wParam, NMHDR* header, LRESULT* result) {
  if (static_cast<int>(wParam) != kChooserTreeControl || !m_tree || !m_tree->tree() || !header) return 0;
  // A selection change while the dialog ends (the tree is being emptied)
  // is not a choice.
  if (header->code == TVN_SELCHANGEDW && !m_notificationsEnabled) return 0;
  BOOL handled = m_tree->OnTreeNotify(header, result);
  if (header->code == TVN_ENDLABELEDITW) {
    TreeViewNode* selected = m_tree->tree()->GetNode(nullptr);
    // A renamed group is still selected but isn't a destination, so OK goes off again.
    if (selected && selected->GetKind() == kGroupNode) EnableWindow(GetDlgItem(m_hwnd, IDOK), FALSE);
  } else if (header->code == TVN_BEGINLABELEDITW) {
    TreeViewNode* selected = m_tree->tree()->GetNode(nullptr);
    // OK must be on during an edit, even for a group, because it is what finishes the edit in
    // OnCommand.
    if (selected && selected->IsEditable()) EnableWindow(GetDlgItem(m_hwnd, IDOK), TRUE);
  }
  return handled;
}

void ConfirmationDialog::EndDialog(INT_PTR result) {
  // Saved before ReleaseAtEnd, while the tree and its history are still there.
  if (result == IDOK && m_tree && m_tree->currentHistory()) m_tree->currentHistory()->Save();
  if (result == IDCANCEL && m_reason == kReasonStartDoc) {
    const ResourceLoader* loader = m_extension ? m_extension->resourceLoader() : nullptr;
    const std::u16string text = loader ? loader->LoadString(kCancelQuestionString) : std::u16string();
    const std::u16string caption = loader ? loader->LoadString(kCancelQuestionCaption) : std::u16string();
    // Asked before something is released, so a No leaves the dialog as it was. No is the default
    // button, so a hasty Enter doesn't cancel the job.
    if (ShowQuessaMessageBox(m_hwnd, text.c_str(), caption.c_str(),
                             MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 | MB_SETFOREGROUND) == IDNO)
      return;
  }
  ReleaseAtEnd();
  QuessaDialog::EndDialog(result);
}

int ConfirmationDialog::VerifyDestination(PrintPath* path, LONG* result) {
  // The verify dialog of the binding: owned by the chooser while it shows,
  // else by the desktop (the auto-accept case).
  *result = -1;
  if (m_extension) {
    const HWND owner = IsWindowVisible(m_hwnd) ? m_hwnd : GetDesktopWindow();
    const int checked = hub::Services().VerifyChosenDestination(*m_extension, path, owner, result);
    // A negative answer means that no verdict was given, and the simpler test below decides.
    // Otherwise 1 is passed, 0 is cancelled and the rest, such as 3, is unreachable.
    if (checked >= 0) return checked == 1 ? kVerifyPassed : checked == 0 ? kVerifyCancelled : kVerifyUnreachable;
  }
  // In this fallback a passed check leaves the result at -1; the return value is what callers
  // decide by.
  if (m_tree && m_tree->IsDestinationReachable(path)) return kVerifyPassed;
  *result = kVerifyUnreachable;
  return kVerifyUnreachable;
}

// Tells one of three things: the destination can't be reached, it is of the wrong vendor, or it
// isn't the device known, with an offer to forget it. AcceptSelection calls it with a node and
// path that are not null.
void ConfirmationDialog::ReportFailedCheck(TreeViewNode* node, PrintPath* path, LONG result, DWORD failure) {
  const ResourceLoader* loader = m_extension ? m_extension->resourceLoader() : nullptr;
  const auto load = [loader](UINT id) { return loader ? loader->LoadString(id) : std::u16string(); };
  const std::u16string caption = load(kVerifyFailedCaption);
  // Results beyond these were told by the check itself (a refused printer
  // language) or need no word.
  if (result < 0 || result > kVerifyUnreachable) return;
  if (result == kVerifyUnreachable) {
    std::u16string text = load(kUnreachableString);
    // GetKeyState is negative while the key is down. The details need the failure code from right
    // after the check, so it is passed in and not read here.
    if (GetKeyState(VK_CONTROL) < 0) text += FailureDetails(failure, loader);
    ShowQuessaMessageBox(m_hwnd, text.c_str(), caption.c_str(), MB_ICONERROR | MB_SETFOREGROUND);
    return;
  }
  const hub::DestinationContext* context = m_extension ? m_extension->destinationContext() : nullptr;
  const std::u16string queue = context ? context->printerName : std::u16string();
  const std::u16string model = discovery_text::Widen(path->device.modelName);
  char16_t text[kMessageBuffer] = {};
  // A result of 0 skips the vendor test and goes straight to the question below. The queue name is
  // optional and passed as null when it is empty.
  if (result != 0 && !VerifyDeviceVendor(path, model, queue.empty() ? nullptr : queue.c_str(), true)) {
    const std::u16string format = load(kWrongVendorString);
    FormatInsertArguments(text, kMessageBuffer, format.c_str(), 1, path->GetStringAttribute(u"Nickname").c_str());
    ShowQuessaMessageBox(m_hwnd, text, caption.c_str(), MB_ICONERROR | MB_SETFOREGROUND);
    return;
  }
  // The device did not answer as the one known: the person may drop it
  // with what was cached about it.
  TreeViewNode* parent = node->GetParent();
  const std::u16string format = load(kForgetDestinationString);
  const std::u16string group = parent ? parent->GetText() : std::u16string();
  FormatInsertArguments(text, kMessageBuffer, format.c_str(), 1, group.c_str());
  // No is the default, since forgetting a destination also drops what was cached about it.
  if (ShowQuessaMessageBox(m_hwnd, text, caption.c_str(),
                           MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 | MB_SETFOREGROUND) != IDYES)
    return;
  // AcceptSelection returns right after this, so neither the node nor the path is used once it has
  // been forgotten.
  m_tree->ForgetDestination(node, path, m_tree->currentHistory());
}

// Checks the selected destination and makes it the current one. The order matters: rename, check,
// move in the history, save, set the address, then make it permanent. False keeps the chooser
// open.
bool ConfirmationDialog::AcceptSelection() {
  ConfirmDialogTreeViewControl* control = m_tree ? m_tree->tree() : nullptr;
  TreeViewNode* node = control ? control->GetNode(nullptr) : nullptr;
  PrintPath* path = DestinationOf(node);
  if (!path) return false;

  std::u16string nickname = path->GetStringAttribute(u"Nickname");
  const std::u16string typed = ControlText(kChooserNameControl, kNameLimit);
  // An empty field doesn't wipe the name. A new name is taken over before the check, so it stays
  // even if the check fails, and the tree shows it at once.
  if (!typed.empty() && typed != nickname) {
    path->SetStringAttribute(u"Nickname", typed, true);
    path->SetStringAttribute(u"DisplayString", typed, true);
    nickname = typed;
    node->SetText(typed);
    control->UpdateNodeText(node);
  }
  const std::u16string display = path->GetStringAttribute(u"DisplayString");

  LONG result = -1;
  const int verified = VerifyDestination(path, &result);
  // Read directly after the check, before another call on this thread can change it.
  const DWORD failure = GetLastError();
  if (verified != kVerifyPassed) {
    // The user cancelled the check, so no message is needed.
    if (verified == kVerifyCancelled) return false;
    // In the auto-accept case the dialog is hidden. It is shown now, so the message has a visible
    // owner and the user can choose another destination.
    if (!IsWindowVisible(m_hwnd)) ShowWindow(m_hwnd, SW_SHOWNORMAL);
    ReportFailedCheck(node, path, result, failure);
    return false;
  }

  // Once accepted, the destination no longer counts as new, so ShowSelection won't start a status
  // check for it by itself.
  path->RemoveNumericAttribute(u"NewlyDiscovered");
  TargetHistory* uncommitted = m_tree->uncommitted().GetTargetHistory();
  // MoveToFront also serves as the test here: when it succeeds, the path belongs to the
  // destinations found but not yet kept.
  if (uncommitted && !uncommitted->entries().empty() && uncommitted->MoveToFront(path)) {
    // A destination found by a search joins the default profile.
    m_tree->SelectProfile(m_tree->historyRoot()->GetText());
    // Detached before it is added to the other history, so the path isn't in two histories at
    // once.
    uncommitted->Detach(path);
    if (m_tree->currentHistory()) m_tree->currentHistory()->Add(path);
  } else {
    TreeViewNode* parent = node->GetParent();
    // A destination inside a group uses that group's profile, one directly below the root the
    // default profile. The choice decides what currentHistory gives next.
    m_tree->SelectProfile(parent && parent->GetKind() == kGroupNode ? parent->GetText()
                                                                     : m_tree->historyRoot()->GetText());
  }
  if (TargetHistory* history = m_tree->currentHistory()) {
    // The destination used last stands first, and the order is saved at once, not just when the
    // dialog ends.
    history->MoveToFront(path);
    history->Save();
  }
  bool pauseJob = false;
  // The attribute being present is enough, even with a value of 0.
  if (path->GetNumericAttribute(u"PausePrintJob") != static_cast<DWORD>(-1)) {
    pauseJob = true;
    if (m_reason == kReasonStartDoc && m_extension) m_extension->setPauseJob(true);
  }
  if (m_extension) m_extension->SetCurrentAddress(!nickname.empty() ? nickname : display);
  bool accepted = true;
  // A paused job skips this step. At print time only a wish is noted in the extension; in the
  // other cases the queue is made right here, and a failure keeps the chooser open.
  if (!pauseJob && m_makePermanent && m_makePermanent->IsChecked()) {
    if (m_reason == kReasonStartDoc) {
      if (m_extension) m_extension->setMakePermanent(true);
    } else {
      accepted = RunMakePermanentDialog(path);
    }
  }
  // By now the history is saved and the current address is set; a failed make-permanent doesn't
  // take these back.
  if (!accepted) return false;

  // Remembers for this user whether the search node was open. It is a convenience, so a key that
  // can't be opened doesn't stop the acceptance.
  if (HKEY key = nullptr; RegCreateKeyExW(HKEY_CURRENT_USER, kJXPrintSettingsKey, 0, nullptr, 0, KEY_SET_VALUE,
                                          nullptr, &key, nullptr) == ERROR_SUCCESS) {
    const DWORD expanded =
        m_tree->searchRoot() && (control->GetItemState(m_tree->searchRoot(), TVIS_EXPANDED) & TVIS_EXPANDED) ? 1 : 0;
    RegSetValueExW(key, u"SearchNodeExpanded", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&expanded),
                   sizeof expanded);
    RegCloseKey(key);
  }
  return true;
}

bool ConfirmationDialog::RunMakePermanentDialog(PrintPath* path) {
  // The leading :: reaches the global function; without it the name would find this method. An
  // empty printer name is passed as null.
  return ::RunMakePermanentDialog(GetWindowHandle(), path, printerName().empty() ? nullptr : printerName().c_str());
}

int RunDestinationChooserDialog(QuessaPrintingExtension& extension, int reason, const char16_t* printerName,
                                HWND parent, LPARAM initValue) {
  ConfirmationDialog dialog(&extension, reason, printerName);
  // The dialog lives on the stack until it closes. The init value reaches OnInitDialog as lParam,
  // so a text it points to must stay valid until then.
  return static_cast<int>(ShowQuessaDialog(&dialog, parent, kChooserTemplate, initValue));
}

}  // namespace QPrint
