// The search dialog of any discovery service and the TCP/IP service's own:
// the search, its results, the state while it runs and how it ends.
#include "hub/search_dialogs.h"

#include "hub/destination_verify.h"
#include "hub/print_path.h"
#include "hub/printing_extension.h"
#include "hub/resource_loader.h"
#include "hub/tcpip_discovery.h"
#include "win32/commctrl.h"
#include "win32/shell.h"
#include "win32/threads.h"
#include "win32/user_desktop.h"

namespace QPrint {

// Waits for the thread to end while still serving messages sent to the calling thread. A worker
// may be inside SendMessage to the dialog, and a plain wait would then leave the two threads
// waiting for each other.
void SearchThread::WaitTakingSentMessages() {
  HANDLE thread = handle();
  if (thread && thread != INVALID_HANDLE_VALUE) {
    while (IsRunning()) {
      // Returns WAIT_OBJECT_0 when the thread ends and WAIT_OBJECT_0 + 1 when a sent message is
      // waiting, which goes round the loop. Posted messages are not in the mask, so clicks and
      // commands stay queued during the wait.
      if (MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_SENDMESSAGE) == WAIT_OBJECT_0) break;
      // Looking at the queue runs what other threads sent to this one.
      MSG message;
      PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
    }
  }
  Wait();
}

// Runs on the search thread or, for an inline search, directly on the dialog's thread. Its end is
// posted in both cases, so the dialog handles it from its message loop, after StartDiscovery has
// returned.
void SearchResultsDialog::BackgroundDiscovery::Run() {
  // The dialog's own printer, held while its search runs: a search never
  // runs in another queue's extension.
  const std::u16string printer = m_extension ? m_extension->GetPrinterName() : std::u16string();
  hub::ExtensionRef extension(printer.c_str());
  DestinationContext context(printer);
  m_result = m_service->Discover(m_owner, &context, m_results, m_limit);
  // The search number travels in wParam so that DialogProc can tell this search's end from that of
  // an earlier one.
  PostMessageW(m_owner, kSearchEndedMessage, m_search, 0);
}

SearchResultsDialog::SearchResultsDialog(QuessaPrintingExtension* extension, DiscoveryServiceIntf* service)
    : AnimatingStatusDialog(extension), m_service(service) {
  // Stays false until a search has reported its end. OnCommand reads it to decide whether Cancel
  // and Close may end the dialog at once.
  m_finished = false;
  // Registers the list-view class before a dialog is created from its template; a template with a
  // list view could not be created without it.
  INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&controls);
}

// The worker writes into the results its runnable holds, so the thread must be over before
// DeleteWorker frees them.
SearchResultsDialog::~SearchResultsDialog() {
  if (m_thread) m_thread->WaitTakingSentMessages();
  DeleteWorker();
  if (m_titleFont) DeleteObject(m_titleFont);
  if (m_headingFont) DeleteObject(m_headingFont);
}

// The runnable has one of two owners: the thread when a worker was made, or this dialog when the
// search ran inline. The found paths die with it, so list items that point to them must be gone or
// unused by then.
void SearchResultsDialog::DeleteWorker() {
  if (m_thread) {
    m_thread.reset();  // with its runnable
  } else {
    delete m_runnable;
  }
  m_runnable = nullptr;
}

// Gives an empty string when there is no extension or no loader, so callers can show the result
// without a check.
std::u16string SearchResultsDialog::String(UINT id) const {
  const ResourceLoader* loader = m_extension ? m_extension->resourceLoader() : nullptr;
  return loader ? loader->LoadString(id) : std::u16string();
}

// Reads at most `limit` characters and cuts longer text. With a limit of 255 the buffer holds 256,
// the last for the terminator, and the string is then shrunk to the count Windows returned, which
// leaves the terminator out.
std::u16string SearchResultsDialog::ItemText(int control, int limit) const {
  std::u16string text(static_cast<size_t>(limit) + 1, u'\0');
  int n = GetDlgItemTextW(m_hwnd, control, text.data(), limit + 1);
  text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return text;
}

// Takes a string id or a pointer to text in one argument, as MAKEINTRESOURCE does. Values up to
// 0xFFFF are ids; a valid pointer never lies that low on Windows.
void SearchResultsDialog::SetStatusText(ULONG_PTR textOrId) {
  if (!m_hwnd) return;
  const std::u16string text =
      textOrId <= 0xFFFF ? String(static_cast<UINT>(textOrId))
                         : std::u16string(reinterpret_cast<const char16_t*>(textOrId));
  SetDlgItemTextW(m_hwnd, kSearchStatusControl, text.c_str());
  InvalidateControl(kSearchStatusControl);
}

HCURSOR SearchResultsDialog::ShowWaitCursor() { return SetCursor(LoadCursorW(nullptr, IDC_WAIT)); }

// The cursor returned is the one shown before, to be handed to RestoreCursor when the wait is
// over.
HCURSOR SearchResultsDialog::ShowCancelling() {
  HCURSOR previous = ShowWaitCursor();
  SetStatusText(kStoppingString);
  return previous;
}

void SearchResultsDialog::RestoreCursor(HCURSOR cursor) { SetCursor(cursor); }

namespace {

constexpr UINT kSecureMarkBitmap = 150;
// Red and blue are both full and green is zero, so the value is the same in COLORREF's byte order
// and in the usual RGB order.
constexpr COLORREF kSecureMarkKey = 0xFF00FF;

// The control's font again at another weight, its height changed by `grow`
// (a larger font has a more negative height); null when it has none.
HFONT DerivedFont(HWND control, LONG weight, LONG grow) {
  if (!control) return nullptr;
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
  LOGFONTW log{};
  if (!font || GetObjectW(font, sizeof log, &log) == 0) return nullptr;
  log.lfWeight = weight;
  // A font of height -11 with `grow` 2 becomes -13, two units taller.
  log.lfHeight -= grow;
  HFONT made = CreateFontIndirectW(&log);
  // WM_SETFONT does not pass ownership: the caller keeps the returned font and must delete it. The
  // dialog holds its two in m_titleFont and m_headingFont.
  if (made) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(made), TRUE);
  return made;
}

void AttachButton(ProsumerWindow* window, HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  if (!control) return;
  auto* button = new ProsumerButton(control, id);
  button->SetColorScheme(0);
  // The button is deleted here only when the window did not accept it; after a successful attach
  // it must be left alone.
  if (!window->AttachOwnerDrawControl(control, button)) delete button;
}

// The secure-printer mark: bitmap 150 of the hub's module, its magenta
// background left out.
void AttachSecureMark(ProsumerWindow* window, HWND dialog, QuessaPrintingExtension* extension) {
  HWND control = GetDlgItem(dialog, kSecureBitmapControl);
  if (!control) return;
  auto* mark = new OwnerDrawBitmap(control, kSecureBitmapControl);
  if (!window->AttachOwnerDrawControl(control, mark)) {
    delete mark;
    return;
  }
  ResourceLoader* loader = extension ? extension->resourceLoader() : nullptr;
  // LR_SHARED leaves the bitmap to the system, so nobody here deletes it. Without a module the
  // mark stays attached but gets no bitmap.
  if (HMODULE module = loader ? loader->module() : nullptr)
    if (auto bitmap = static_cast<HBITMAP>(
            LoadImageW(module, MAKEINTRESOURCEW(kSecureMarkBitmap), IMAGE_BITMAP, 0, 0, LR_SHARED)))
      mark->SetBitmap(bitmap, true);
  mark->SetTransparent(true, kSecureMarkKey);
}

// Zero when the list is missing or can't be measured, which callers use as a width without a
// check.
int ListWidth(HWND list) {
  RECT client{};
  if (!list || !GetClientRect(list, &client)) return 0;
  return client.right - client.left;
}

}  // namespace

// The search starts last because an inline one runs to its end inside StartDiscovery, when the
// list, the title and the fonts must already be set up.
BOOL SearchResultsDialog::OnInitDialog(WPARAM wParam, LPARAM lParam) {
  AttachButton(this, m_hwnd, kRefreshControl);
  AttachSecureMark(this, m_hwnd, m_extension);
  AnimatingStatusDialog::OnInitDialog(wParam, lParam);
  if (lParam) SetDlgItemTextW(m_hwnd, kSearchTitleControl, reinterpret_cast<const char16_t*>(lParam));
  m_titleFont = DerivedFont(GetDlgItem(m_hwnd, kSearchTitleControl), 800, 0);
  m_headingFont = DerivedFont(GetDlgItem(m_hwnd, kSubHeadingControl), 700, 2);
  // Lets long names be scrolled sideways up to three times the visible width: a list 200 pixels
  // wide scrolls over 600.
  if (HWND list = GetDlgItem(m_hwnd, kResultsControl))
    SendMessageW(list, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(3 * ListWidth(list)), 0);
  ShowWindow(GetDlgItem(m_hwnd, kSecureBitmapControl), SW_HIDE);
  StartDiscovery();
  return TRUE;
}

// Starts a search from a clean state, on opening and after a refresh. The list is emptied before
// DeleteWorker, since its items point to paths the old runnable owns. The service's capabilities
// then decide between a worker and an inline search, each with its own result limit.
void SearchResultsDialog::StartDiscovery() {
  m_finished = false;
  SendDlgItemMessageW(m_hwnd, kResultsControl, LB_RESETCONTENT, 0, 0);
  EnableWindow(GetDlgItem(m_hwnd, kRefreshControl), FALSE);
  StartAnimation();
  DeleteWorker();
  const DWORD capabilities = m_service->GetCapabilities();
  const bool worker = (capabilities & kBackgroundSearchCapability) != 0;
  m_lastLimit = worker ? kWorkerResultLimit : kInlineResultLimit;
  m_lastOnWorker = worker;
  // Each search gets the next number. If search 1 left its end in the queue and a refresh started
  // search 2, DialogProc sees 1 against m_search 2 and drops the message.
  m_runnable = new BackgroundDiscovery(m_hwnd, m_service, m_lastLimit, m_extension, ++m_search);
  // An inline search blocks the dialog until Discover returns. The runnable is kept afterwards
  // because it owns the paths in the list.
  if (!worker) {
    m_runnable->Run();
    return;
  }
  m_service->SetStatusWindow(GetDlgItem(m_hwnd, kSearchStatusControl));
  m_thread = std::make_unique<SearchThread>(m_runnable);
  // A search that cannot start has ended: the dialog must not wait for it.
  if (!m_thread->Start()) PostMessageW(m_hwnd, kSearchEndedMessage, m_search, 0);
}

// The list item stores the bare pointer and takes no ownership; the path must outlive the item.
// Paths without a display string are not listed.
void SearchResultsDialog::AddResult(PrintPath* path) {
  if (!path) return;
  const std::u16string text = path->GetStringAttribute(u"DisplayString");
  if (text.empty()) return;
  // A sorted list box may place the item anywhere, so the path is attached at the index returned
  // here. Failures are negative (LB_ERR, LB_ERRSPACE) and leave nothing to attach to.
  const LRESULT index = SendDlgItemMessageW(m_hwnd, kResultsControl, LB_ADDSTRING, 0,
                                            reinterpret_cast<LPARAM>(text.c_str()));
  if (index >= 0)
    SendDlgItemMessageW(m_hwnd, kResultsControl, LB_SETITEMDATA, static_cast<WPARAM>(index),
                        reinterpret_cast<LPARAM>(path));
}

// Only waits; it does not tell the service to stop, so a caller that wants a short wait calls
// m_service->Stop() first, as EndDialog does.
void SearchResultsDialog::StopDiscovery() {
  if (m_thread && m_thread->IsRunning()) {
    m_thread->WaitTakingSentMessages();
    // The thread is over but its end message may still be queued, so the state is set here without
    // waiting for it.
    m_finished = true;
  }
  StopAnimation();
}

void SearchResultsDialog::OnDiscoveryFinished(bool cancelled) {
  m_finished = true;
  EnableWindow(GetDlgItem(m_hwnd, kRefreshControl), TRUE);
  StopAnimation();
  // After a cancel the dialog is about to close, so the status text is left as it is.
  if (cancelled) return;
  const LRESULT count = SendDlgItemMessageW(m_hwnd, kResultsControl, LB_GETCOUNT, 0, 0);
  SetStatusText(count > 0 ? kSearchFoundString : kNothingFoundString);
}

// The mark appears only for a path whose "SecurePrinter" is 1 and for which the extension reports
// job delivery settings. A null path hides it.
void SearchResultsDialog::ShowSecureBitmap(PrintPath* path) {
  HWND bitmap = GetDlgItem(m_hwnd, kSecureBitmapControl);
  if (!bitmap) return;
  bool show = false;
  if (path && path->GetNumericAttribute(u"SecurePrinter") == 1 && m_extension) {
    const std::u16string printer = m_extension->GetPrinterName();
    show = m_extension->HasJobDeliverySettings(printer.c_str(), nullptr, path, nullptr);
  }
  ShowWindow(bitmap, show ? SW_SHOW : SW_HIDE);
}

void SearchResultsDialog::OnSelectionChanged(PrintPath* path) {
  if (!path) return;
  SetDlgItemTextW(m_hwnd, kSearchDetailsControl, path->GetStringAttribute(u"PrinterInfo").c_str());
  InvalidateControl(kSearchDetailsControl);
  SetStatusText(kSearchFoundString);
  ShowSecureBitmap(path);
}

// Null when nothing is selected, when the item can't be read and when its data is null. The
// pointer is borrowed from the search results.
PrintPath* SearchResultsDialog::SelectedListPath(int control) const {
  const LRESULT index = SendDlgItemMessageW(m_hwnd, control, LB_GETCURSEL, 0, 0);
  if (index < 0) return nullptr;
  const LRESULT data = SendDlgItemMessageW(m_hwnd, control, LB_GETITEMDATA, static_cast<WPARAM>(index), 0);
  return data == LB_ERR ? nullptr : reinterpret_cast<PrintPath*>(data);
}

// Runs on the dialog's thread once the search is over. The order matters: wait for the worker,
// drop the list's pointers, free the results, and only then restart the service, which no worker
// uses by that time.
void SearchResultsDialog::Refresh() {
  HCURSOR previous = ShowCancelling();
  SetDlgItemTextW(m_hwnd, kSearchDetailsControl, u"");
  InvalidateControl(kSearchDetailsControl);
  EnableWindow(GetDlgItem(m_hwnd, IDOK), FALSE);
  ShowWindow(GetDlgItem(m_hwnd, kSecureBitmapControl), SW_HIDE);
  // Virtual: the TCP/IP dialog also drops its resolve here, before the results it belongs to are
  // freed.
  StopDiscovery();
  // The list points into the results about to go.
  SendDlgItemMessageW(m_hwnd, kResultsControl, LB_RESETCONTENT, 0, 0);
  DeleteWorker();
  m_service->Deactivate();
  m_service->Activate();
  RestoreCursor(previous);
  StartDiscovery();
}

INT_PTR SearchResultsDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  const UINT code = HIWORD(wParam);
  // Compares the whole wParam, notification code included, before it is split, because here lParam
  // carries a path and not a control's window.
  if (wParam == kDiscoveryResultCommand) {
    AddResult(reinterpret_cast<PrintPath*>(lParam));
    return 1;
  }
  switch (id) {
    case kResultsControl:
      if (code == LBN_SELCHANGE) {
        PrintPath* path = SelectedListPath(kResultsControl);
        if (!path) {
          EnableWindow(GetDlgItem(m_hwnd, IDOK), FALSE);
          ShowWindow(GetDlgItem(m_hwnd, kSecureBitmapControl), SW_HIDE);
        } else {
          SetStatusText(kResolvingString);
          EnableWindow(GetDlgItem(m_hwnd, IDOK), TRUE);
          OnSelectionChanged(path);
        }
      }
      return 1;
    case kRefreshControl:
    case IDOK:
      // The code is checked for Refresh alone, so OK counts however it arrives. DialogProc repeats
      // a deferred command with BN_CLICKED, which passes this test.
      if (id == kRefreshControl && code != BN_CLICKED) return 1;
      // A worker still searching may be sending its next result: it is
      // told to stop and the command runs again once it reported its end,
      // so the dialog never waits on it with its messages held up.
      if (SearchRunning() && !m_finished) {
        // Holds one command at a time: the first of Refresh and OK is kept, and further clicks are
        // ignored until the search has ended.
        if (!m_deferredCommand) {
          m_deferredCommand = id;
          ShowCancelling();
          m_service->Stop();
        }
        return 1;
      }
      if (id == kRefreshControl) {
        Refresh();
        return 1;
      }
      EndDialog(IDOK);
      return 1;
    case IDCANCEL:
      // The first Cancel only asks the service to stop. When the end message arrives, DialogProc
      // posts IDCANCEL again, and this time m_finished lets it through.
      if (!m_finished) {
        if (!m_cancelPending) {
          ShowWaitCursor();
          m_cancelPending = true;
          m_service->Stop();
        }
        return 1;
      }
      RestoreCursor(LoadCursorW(nullptr, IDC_ARROW));
      EndDialog(IDCANCEL);
      return 1;
    // Works like Cancel, but has its own pending flag and result code, so the caller can tell the
    // two apart.
    case kSearchCloseButton:
      if (!m_finished) {
        if (m_close7Pending) return 1;
        ShowCancelling();
        m_close7Pending = true;
        m_service->Stop();
        EnableWindow(GetDlgItem(m_hwnd, kSearchCloseButton), FALSE);
        return 1;
      }
      RestoreCursor(LoadCursorW(nullptr, IDC_ARROW));
      EndDialog(kSearchCloseButton);
      return 1;
    default:
      break;
  }
  return QuessaDialog::OnCommand(wParam, lParam);
}

// Handles the end of a search and closing by the window frame ahead of the base class. A pending
// Cancel wins over a pending Close, and both win over a deferred Refresh or OK.
INT_PTR SearchResultsDialog::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kSearchEndedMessage) {
    if (wParam != m_search) return 1;  // a search a refresh replaced
    OnDiscoveryFinished(m_cancelPending);
    if (m_cancelPending) {
      PostMessageW(m_hwnd, WM_COMMAND, IDCANCEL, 0);
    } else if (m_close7Pending) {
      PostMessageW(m_hwnd, WM_COMMAND, kSearchCloseButton, 0);
    } else if (m_deferredCommand) {
      PostMessageW(m_hwnd, WM_COMMAND, MAKEWPARAM(m_deferredCommand, BN_CLICKED), 0);
    }
    // Cleared whichever branch ran, so that a command deferred before a Cancel does not come back
    // later.
    m_deferredCommand = 0;
    return 1;
  }
  if (message == WM_CLOSE) {
    // The first WM_CLOSE becomes a Cancel, which may set m_cancelPending and wait for the end
    // message. A second one comes here and ends the dialog directly, after waiting for the worker.
    if (m_cancelPending || m_close7Pending) {
      if (SearchRunning()) m_service->Stop();
      StopDiscovery();
      EndDialog(IDCANCEL);
    } else {
      PostMessageW(m_hwnd, WM_COMMAND, IDCANCEL, 0);
    }
    return 1;
  }
  return QuessaDialog::DialogProc(hwnd, message, wParam, lParam);
}

// Brings the worker to its end before it touches results or fonts. On OK the results are kept for
// TakeSelectedPrintPath; with any other result they are freed here.
void SearchResultsDialog::EndDialog(INT_PTR result) {
  HCURSOR previous = (m_cancelPending || result == IDCANCEL) ? ShowWaitCursor() : ShowCancelling();
  // Whoever ends the dialog during a search: the service stops first.
  if (SearchRunning()) m_service->Stop();
  StopDiscovery();
  RestoreCursor(previous);
  if (m_titleFont) DeleteObject(m_titleFont);
  if (m_headingFont) DeleteObject(m_headingFont);
  // Nulled so that the destructor does not delete the fonts again.
  m_titleFont = m_headingFont = nullptr;
  if (result == IDOK) {
    // Read while the list box still exists. The pointer stays good because the runnable, which
    // owns the path, lives as long as the dialog object.
    m_selected = SelectedListPath(kResultsControl);
  } else if (m_runnable) {
    SendDlgItemMessageW(m_hwnd, kResultsControl, LB_RESETCONTENT, 0, 0);
    m_runnable->results().clear();
  }
  StopAnimation();
  QuessaDialog::EndDialog(result);
}

// Meant for after the dialog has ended with OK. The chosen path is released to the caller, who
// must delete it, and the other results are destroyed. A second call gives null.
PrintPath* SearchResultsDialog::TakeSelectedPrintPath() {
  if (!m_selected || !m_runnable || m_runnable->results().empty()) return nullptr;
  PrintPath* taken = nullptr;
  for (auto& entry : m_runnable->results())
    if (entry.Get() == m_selected) {
      taken = entry.Release();
      break;
    }
  m_runnable->results().clear();
  m_selected = nullptr;
  return taken;
}

// ---- TCP/IP ----

void TcpSearchResultsDialog::BackgroundResolve::Run() {
  // The resolve changes m_copy, so the dialog can go on reading the listed path meanwhile. The end
  // is posted even when the service is of another type or nothing was resolved, with the listed
  // path's address to say whose end it is.
  if (auto* tcp = dynamic_cast<TCPIPAddressDiscovery*>(m_service))
    tcp->ResolveServicePath(m_owner, &m_copy, kTcpResolveTimeoutMs);
  PostMessageW(m_owner, WM_COMMAND, kResolveEndedCommand, reinterpret_cast<LPARAM>(m_path));
}

TcpSearchResultsDialog::~TcpSearchResultsDialog() {
  // A resolve chosen during the search may exist without having been started, and only a started
  // one is waited for.
  if (m_resolve && m_resolveStarted) m_resolve->WaitTakingSentMessages();
  m_resolve.reset();
}

BOOL TcpSearchResultsDialog::OnInitDialog(WPARAM wParam, LPARAM lParam) {
  HWND list = GetDlgItem(m_hwnd, kResultsControl);
  const std::u16string heading = String(kTcpColumnString);
  LVCOLUMNW column{};
  column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
  column.fmt = LVCFMT_LEFT;
  column.cx = ListWidth(list);
  column.pszText = const_cast<char16_t*>(heading.c_str());
  // The column goes in before the base call, which may already add results: a report view shows no
  // items without a column.
  if (list) SendMessageW(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
  SearchResultsDialog::OnInitDialog(wParam, lParam);
  const std::u16string title = ItemText(kSearchTitleControl, 264);
  // Taken after the base call has put the service's name in the title. While m_titleFormat is
  // empty, AddResult counts without touching the title.
  if (!title.empty()) m_titleFormat = title + u" (%d)";
  return TRUE;
}

void TcpSearchResultsDialog::StartDiscovery() {
  m_count = 0;
  // A list view does not understand the list box's reset message, so it is emptied with its own.
  SendDlgItemMessageW(m_hwnd, kResultsControl, LVM_DELETEALLITEMS, 0, 0);
  SearchResultsDialog::StartDiscovery();
}

void TcpSearchResultsDialog::AddResult(PrintPath* path) {
  if (!path) return;
  const std::u16string text = path->GetStringAttribute(u"DisplayString");
  if (text.empty()) return;
  ++m_count;
  if (!m_titleFormat.empty()) {
    std::u16string title = m_titleFormat;
    // The last "%d" is the one OnInitDialog appended, even if the title has one of its own.
    // "Printers (%d)" with 12 results becomes "Printers (12)"; nothing is run through a formatter,
    // so other percent signs do no harm.
    const size_t at = title.rfind(u"%d");
    const std::string number = std::to_string(m_count);
    title.replace(at, 2, std::u16string(number.begin(), number.end()));
    SetDlgItemTextW(m_hwnd, kSearchTitleControl, title.c_str());
  }
  LVITEMW item{};
  item.mask = LVIF_TEXT | LVIF_PARAM;
  // An index equal to the current count appends the item at the end.
  item.iItem = static_cast<int>(SendDlgItemMessageW(m_hwnd, kResultsControl, LVM_GETITEMCOUNT, 0, 0));
  item.pszText = const_cast<char16_t*>(text.c_str());
  item.lParam = reinterpret_cast<LPARAM>(path);
  const LRESULT index = SendDlgItemMessageW(m_hwnd, kResultsControl, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
  if (index >= 0) SendDlgItemMessageW(m_hwnd, kResultsControl, LVM_REDRAWITEMS, index, index);
}

// The list view passes the items' lParam values, which are the paths. Code units are compared, so
// "Z" comes before "a" and "10" before "9". A null path sorts as an empty string, and a negative
// direction reverses the order.
int CALLBACK TcpSearchResultsDialog::CompareByDisplayString(LPARAM first, LPARAM second, LPARAM direction) {
  auto* a = reinterpret_cast<PrintPath*>(first);
  auto* b = reinterpret_cast<PrintPath*>(second);
  const std::u16string left = a ? a->GetStringAttribute(u"DisplayString") : std::u16string();
  const std::u16string right = b ? b->GetStringAttribute(u"DisplayString") : std::u16string();
  int order = left.compare(right);
  order = order < 0 ? -1 : (order > 0 ? 1 : 0);
  return direction < 0 ? -order : order;
}

PrintPath* TcpSearchResultsDialog::SelectedItemPath() const {
  // Starting from -1 makes the search include the first item.
  const LRESULT index = SendDlgItemMessageW(m_hwnd, kResultsControl, LVM_GETNEXTITEM, static_cast<WPARAM>(-1),
                                            LVNI_SELECTED);
  if (index < 0) return nullptr;
  LVITEMW item{};
  item.mask = LVIF_PARAM;
  item.iItem = static_cast<int>(index);
  if (!SendDlgItemMessageW(m_hwnd, kResultsControl, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) return nullptr;
  return reinterpret_cast<PrintPath*>(item.lParam);
}

INT_PTR TcpSearchResultsDialog::OnNotify(WPARAM wParam, NMHDR* header, LRESULT* result) {
  if (!header || static_cast<int>(wParam) != kResultsControl) return SearchResultsDialog::OnNotify(wParam, header, result);
  auto* view = reinterpret_cast<NMLISTVIEW*>(header);
  if (header->code == LVN_COLUMNCLICK) {
    // A newly clicked column is set to -1 and flipped to 1 below, so its first click sorts
    // ascending and the next one descending. The comparison uses the display string whatever the
    // column.
    if (view->iSubItem != m_lastColumn) {
      m_lastColumn = view->iSubItem;
      m_sortDirection = -1;
    }
    m_sortDirection = -m_sortDirection;
    SendDlgItemMessageW(m_hwnd, kResultsControl, LVM_SORTITEMS, static_cast<WPARAM>(m_sortDirection),
                        reinterpret_cast<LPARAM>(&CompareByDisplayString));
    return 1;
  }
  // One click brings several change notices, for focus and for the item losing the selection. Only
  // the step from unselected to selected counts.
  if (header->code == LVN_ITEMCHANGED && (view->uNewState & LVIS_SELECTED) && !(view->uOldState & LVIS_SELECTED)) {
    auto* path = reinterpret_cast<PrintPath*>(view->lParam);
    OnSelectionChanged(path);
    // Remembered here because the base class looks for the selection with list-box messages, which
    // a list view does not answer.
    m_selected = path;
    return 1;
  }
  return 0;
}

// Prepares a resolve and, unless `now` is false, starts it. During a search it stays prepared
// until OnDiscoveryFinished starts it. m_resolving is a borrowed pointer; the thread owns the
// runnable. If the start fails, the end is posted all the same so the dialog moves on.
void TcpSearchResultsDialog::StartResolve(PrintPath* path, bool now) {
  m_resolving = new BackgroundResolve(m_service, path, m_hwnd);
  m_resolve = std::make_unique<SearchThread>(m_resolving);
  m_resolveStarted = false;
  if (now) {
    StartAnimation();
    m_resolveStarted = m_resolve->Start();
    if (!m_resolveStarted) PostMessageW(m_hwnd, WM_COMMAND, kResolveEndedCommand, reinterpret_cast<LPARAM>(path));
  }
}

void TcpSearchResultsDialog::OnSelectionChanged(PrintPath* path) {
  if (!path) return;
  if (path->GetNumericAttribute(u"Resolved") != 0) {
    SearchResultsDialog::OnSelectionChanged(path);
    // A list view has no list-box selection handler to do it.
    EnableWindow(GetDlgItem(m_hwnd, IDOK), TRUE);
    return;
  }
  SetDlgItemTextW(m_hwnd, kSearchDetailsControl, String(kResolvingString).c_str());
  InvalidateControl(kSearchDetailsControl);
  EnableWindow(GetDlgItem(m_hwnd, IDOK), FALSE);
  // One resolve at a time. If B is selected while A resolves, nothing starts here; the end of A
  // finds B selected and starts it then.
  if (!m_resolve) StartResolve(path, m_finished);
}

namespace {

// An address that makes nothing but a host (and port) of an http address.
bool IsPlainHostAddress(const std::u16string& address) {
  if (address.empty() || address.size() > 255) return false;
  for (char16_t c : address) {
    const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'.' ||
                    c == u'-' || c == u':' || c == u'[' || c == u']' || c == u'_';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

INT_PTR TcpSearchResultsDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == kResolveEndedCommand) {
    auto* resolved = reinterpret_cast<PrintPath*>(lParam);
    // The end of a resolve a refresh already waited for and dropped: its
    // path went with the old results.
    if (!m_resolve || !m_resolving || !m_resolving->IsFor(resolved)) return 1;
    // The resolve worked on its own copy: the listed path changes only
    // here, on the dialog's thread.
    if (m_resolveStarted) m_resolve->WaitTakingSentMessages();
    // The values are assigned into the existing object, so its address, held by the list item and
    // m_selected, stays valid.
    if (resolved) *resolved = m_resolving->copy();
    PrintPath* selected = SelectedItemPath();
    PrintPath* next = nullptr;
    if (!selected) {
      EnableWindow(GetDlgItem(m_hwnd, kRefreshControl), TRUE);
      EnableWindow(GetDlgItem(m_hwnd, IDOK), FALSE);
      SetDlgItemTextW(m_hwnd, kSearchDetailsControl, String(kSearchFoundString).c_str());
    } else if (selected == resolved) {
      // The base version is called by name: it shows the details whatever came of the resolve,
      // where this class's own would show the resolving text again for a path still unresolved. OK
      // opens only if "Resolved" is 1.
      SearchResultsDialog::OnSelectionChanged(selected);
      if (selected->GetNumericAttribute(u"Resolved") == 1) {
        EnableWindow(GetDlgItem(m_hwnd, IDOK), TRUE);
        const std::u16string address = selected->GetStringAttribute(u"Address");
        // Holding Ctrl opens the printer's page in the browser. The check keeps slashes, spaces,
        // "@" and "?" out: "host-1:8080" passes, "host/page" does not.
        if ((GetKeyState(VK_CONTROL) & 0x8000) && IsPlainHostAddress(address))
          ShellExecuteW(m_hwnd, u"open", (u"http://" + address).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
      }
    } else {
      next = selected;
    }
    m_resolve.reset();
    // The runnable went with the thread, so the borrowed pointer is cleared too before a next
    // resolve is made.
    m_resolving = nullptr;
    m_resolveStarted = false;
    if (next) {
      StartResolve(next, true);
    } else if (m_finished) {
      EnableWindow(GetDlgItem(m_hwnd, kRefreshControl), TRUE);
      StopAnimation();
      const LRESULT count = SendDlgItemMessageW(m_hwnd, kResultsControl, LVM_GETITEMCOUNT, 0, 0);
      SetStatusText(count > 0 ? kSearchFoundString : kNothingFoundString);
    }
    return 1;
  }
  if (LOWORD(wParam) == kResultsControl) return 1;
  return SearchResultsDialog::OnCommand(wParam, lParam);
}

// With a resolve waiting and no cancel, the search is marked finished but the animation goes on
// and Refresh stays disabled; the resolve's end completes the rest in OnCommand.
void TcpSearchResultsDialog::OnDiscoveryFinished(bool cancelled) {
  if (!m_resolve || cancelled) {
    SearchResultsDialog::OnDiscoveryFinished(cancelled);
    // The base class counted with a list-box message, so the status text is set again from the
    // list view's own count.
    if (SendDlgItemMessageW(m_hwnd, kResultsControl, LVM_GETITEMCOUNT, 0, 0) > 0) SetStatusText(kSearchFoundString);
    else if (!cancelled) SetStatusText(kNothingFoundString);
    EnableWindow(GetDlgItem(m_hwnd, kRefreshControl), TRUE);
    return;
  }
  m_finished = true;
  if (!m_resolveStarted) {
    StartAnimation();
    m_resolveStarted = m_resolve->Start();
  }
}

void TcpSearchResultsDialog::StopDiscovery() {
  if (m_resolve && m_resolveStarted && m_resolve->IsRunning()) m_resolve->WaitTakingSentMessages();
  // The resolve's path is one of the results a refresh frees next: the
  // resolve is over, and its end, still queued, is let go.
  m_resolve.reset();
  m_resolving = nullptr;
  m_resolveStarted = false;
  SearchResultsDialog::StopDiscovery();
}

void TcpSearchResultsDialog::EndDialog(INT_PTR result) {
  PrintPath* selected = m_selected;
  // The base call overwrites m_selected on OK with what a list box would report, so the path noted
  // in OnNotify is saved before and put back after.
  SearchResultsDialog::EndDialog(result);
  if (result == IDOK) m_selected = selected;
}

}  // namespace QPrint
