// The status dialogs of the checks and of make-permanent (see
// status_dialogs.h).
#include "hub/status_dialogs.h"

#include <cstring>
#include <vector>

#include "bidi/snmp_community_name.h"
#include "hub/device_verification.h"
#include "hub/hub_utilities.h"
#include "hub/monitor_pipe_client.h"
#include "hub/printing_extension.h"
#include "hub/qprint_thread.h"
#include "hub/queue_binding.h"
#include "hub/resource_loader.h"
#include "hub/volatile_store.h"
#include "win32/gdi.h"
#include "win32/registry.h"
#include "win32/spooler.h"
#include "win32/system.h"
#include "win32/threads.h"
#include "win32/user.h"

namespace {

// Verify takes this result of GetNumericAttribute to mean that the attribute is not set, so a
// stored 0 still counts as a value.
constexpr DWORD kAbsent = DWORD(-1);
// COM's RPC_E_WRONG_THREAD. MakePermanentDialog::Verify turns it into ERROR_OPERATION_ABORTED,
// which selects the aborted command and with it a message of its own.
constexpr LONG kWrongThread = LONG(0x8001010E);

// Cuts blanks at the end only; those at the front stay. "Lobby \t" becomes "Lobby", and a text of
// nothing but blanks becomes empty, which MakePermanentDialog::Verify refuses as a queue name.
std::u16string TrimTrailingBlanks(std::u16string text) {
  while (!text.empty() && (text.back() == u' ' || text.back() == u'\t' || text.back() == u'\r' ||
                           text.back() == u'\n' || text.back() == u'\v' || text.back() == u'\f'))
    text.pop_back();
  return text;
}

std::u16string Insert(const std::u16string& format, const std::u16string& argument) {
  // The room covers the format with the argument put in once, plus 64 characters: a format of 20
  // and an argument of 10 give 94. The vector starts zeroed, so if nothing is written the result
  // is an empty string.
  std::vector<char16_t> out(format.size() + argument.size() + 64);
  FormatInsertArguments(out.data(), out.size(), format.c_str(), 1, argument.c_str());
  return out.data();
}

}  // namespace

// ---- PrinterStatusDialog ----

PrinterStatusDialog::PrinterStatusDialog(QuessaPrintingExtension* extension, QPrint::PrintPath* path,
                                         const char16_t* printerName)
    : AnimatingStatusDialog(extension, printerName), m_path(path) {}

// The worker uses the dialog until it returns, so every level of the
// dialog waits for it before its own fields go, however many commands the
// user gave (every step of the work is bounded).
void PrinterStatusDialog::WaitForWorker() {
  // There is no thread object before StartVerification, for example when the dialog was never
  // shown, so the pointer is tested first. This wait has no time limit, unlike the join in
  // StopVerification.
  if (m_thread && m_thread->IsRunning()) m_thread->Wait();
}

// The thread object goes after the wait and before the font. The font is still set here only if
// EndDialog did not run, since EndDialog clears the pointer when it deletes the font.
PrinterStatusDialog::~PrinterStatusDialog() {
  WaitForWorker();
  m_thread.reset();
  if (m_extraBold) DeleteObject(m_extraBold);
}

// The worker's runnable: the dialog's work, interactive.
class BackgroundVerify : public QPrint::Runnable {
 public:
  // Holds a plain pointer to the dialog. It stays valid because the dialog's destructors wait for
  // the worker before the dialog's memory goes.
  explicit BackgroundVerify(PrinterStatusDialog* dialog) : m_dialog(dialog) {}
  ~BackgroundVerify() override = default;
  void Run() override {
    // Verify is virtual, so this runs the work of the derived dialog on the worker thread. That is
    // also why the derived destructors wait themselves: once they are done, the call would no
    // longer reach their class.
    if (m_dialog) m_dialog->Verify(true);
  }

 private:
  PrinterStatusDialog* m_dialog;
};

// False before the worker is started as well as after it has ended, so callers need no separate
// test for a missing thread.
bool PrinterStatusDialog::VerificationRunning() const { return m_thread && m_thread->IsRunning(); }

// Runs on the dialog's thread at the end of OnInitDialog. The worker reports back through
// PostCommand, and the command it posts is what closes the dialog.
void PrinterStatusDialog::StartVerification() {
  StartAnimation();
  m_thread = std::make_unique<QPrint::Thread>(new BackgroundVerify(this));
  // A failed start takes the same way out as a failed check: a result is stored and the failed
  // command is posted. If the thread object has no error code, the result becomes
  // ERROR_NOT_ENOUGH_MEMORY, because 0 would read as success.
  if (!m_thread->Start()) {
    // Without a worker the dialog would wait for ever: it fails at once.
    m_result = LONG(m_thread->GetStartError() ? m_thread->GetStartError() : ERROR_NOT_ENOUGH_MEMORY);
    PostCommand(kStatusFailedCommand);
  }
}

// The join is given kStatusJoinMs as its limit, so closing the window does not hang on slow work.
// A worker that outlasts it is waited for by the destructors.
void PrinterStatusDialog::StopVerification() {
  if (m_thread && m_thread->IsRunning()) m_thread->Join(kStatusJoinMs);
  StopAnimation();
}

BOOL PrinterStatusDialog::OnInitDialog(WPARAM wParam, LPARAM lParam) {
  BOOL result = AnimatingStatusDialog::OnInitDialog(wParam, lParam);
  // The init value is either a pointer to the title or a string id. Values up to 0xFFFF are ids,
  // as with Windows' MAKEINTRESOURCE; 0 leaves the template's own title, and so does an id whose
  // string is missing.
  if (static_cast<ULONG_PTR>(lParam) > 0xFFFF) {
    SetWindowTextW(m_hwnd, reinterpret_cast<const char16_t*>(lParam));
  } else if (LOWORD(lParam)) {
    const std::u16string title = ResourceString(LOWORD(lParam));
    if (!title.empty()) SetWindowTextW(m_hwnd, title.c_str());
  }
  if (m_path) {
    // The name shown is the nickname, or the address for a destination without one.
    std::u16string name = m_path->GetStringAttribute(u"Nickname");
    if (name.empty()) name = m_path->GetStringAttribute(u"Address");
    SetDlgItemTextW(m_hwnd, kStatusNameControl, name.c_str());
  }
  // The bold font is a copy of the label's own font with weight 800, so face and size stay as the
  // dialog has them. If the label reports no font, or its description can't be read in full, both
  // labels keep what they have.
  if (HWND label = GetDlgItem(m_hwnd, kStatusLabelControl1)) {
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0));
    LOGFONTW lf{};
    if (font && GetObjectW(font, sizeof lf, &lf) == sizeof lf) {
      lf.lfWeight = 800;
      // The dialog owns this font. Both labels use it, so it may be deleted only after they have
      // been given another, as EndDialog does.
      m_extraBold = CreateFontIndirectW(&lf);
      if (m_extraBold) {
        SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(m_extraBold), 0);
        SendDlgItemMessageW(m_hwnd, kStatusLabelControl2, WM_SETFONT, reinterpret_cast<WPARAM>(m_extraBold), 0);
      }
    }
  }
  // Comes last, because the worker may set the status line or post its command at once and needs
  // the window finished by then.
  StartVerification();
  return result;
}

// Handles OK, Cancel and the failed command while the worker may still run. The worker posts its
// command before its thread has ended, so even a normal end can arrive too early; such commands
// are put off and posted again by a timer.
INT_PTR PrinterStatusDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  if (id != IDOK && id != IDCANCEL && id != kStatusFailedCommand) return QuessaDialog::OnCommand(wParam, lParam);
  // Set before the command is put off, so the wish to cancel is recorded at once and not when the
  // dialog finally closes.
  if (id == IDCANCEL) m_cancelled = true;
  if (VerificationRunning() && m_deferrals < kMaxDeferredCommands) {
    // One timer serves all the deferrals, so it is set for the first one only. It is periodic: its
    // ticks post the latest deferred command again, and each of those posts counts as a further
    // deferral while the worker runs.
    if (m_deferrals == 0) SetTimer(m_hwnd, kDeferralTimer, kDeferralTickMs, nullptr);
    ++m_deferrals;
    // A later command replaces the one waiting. If Cancel is waiting and the worker then posts its
    // failed command, it is the failed command that gets posted again.
    m_deferredId = id;
    m_deferredLParam = lParam;
    return 1;
  }
  // Reached when the worker has ended or kMaxDeferredCommands is used up. In the second case
  // Cancel still doesn't close the dialog: the status line says it is stopping, and the next tick
  // tries again.
  if (id == IDCANCEL) {
    SetStatusText(kStoppingString);
    if (VerificationRunning()) return 1;
  }
  if (id == kStatusFailedCommand) {
    // The command id doubles as the dialog's result, so the callers can compare it with IDOK.
    // EndDialog is virtual and also stops the worker and the animation.
    EndDialog(kStatusFailedCommand);
    return 1;
  }
  return QuessaDialog::OnCommand(wParam, lParam);
}

INT_PTR PrinterStatusDialog::OnTimer(UINT_PTR id, LPARAM lParam) {
  if (id == kDeferralTimer) {
    // Posted and not called directly, so the command passes through OnCommand again with its
    // tests. The timer's other ids belong to the base class.
    PostMessageW(m_hwnd, WM_COMMAND, MAKEWPARAM(m_deferredId, 0), m_deferredLParam);
    return 1;
  }
  return AnimatingStatusDialog::OnTimer(id, lParam);
}

// The worker is stopped first. A font of 0 in WM_SETFONT puts the labels back to the system font,
// so neither still draws with the bold one when it is deleted; the cleared pointer keeps the
// destructor from deleting it again.
void PrinterStatusDialog::EndDialog(INT_PTR result) {
  StopVerification();
  if (m_extraBold) {
    SendDlgItemMessageW(m_hwnd, kStatusLabelControl1, WM_SETFONT, 0, 0);
    SendDlgItemMessageW(m_hwnd, kStatusLabelControl2, WM_SETFONT, 0, 0);
    DeleteObject(m_extraBold);
    m_extraBold = nullptr;
  }
  QuessaDialog::EndDialog(result);
}

// Empty when there is no extension, no loader or no such string, so callers test for an empty text
// and not for null.
std::u16string PrinterStatusDialog::ResourceString(UINT id) const {
  QPrint::ResourceLoader* loader = m_extension ? m_extension->resourceLoader() : nullptr;
  return loader ? loader->LoadString(id) : std::u16string();
}

// Both threads come through here: the worker from Verify and the dialog's thread from OnCommand
// and OnTimer. Without a window the text is dropped.
void PrinterStatusDialog::SetStatusText(const std::u16string& text) {
  if (!m_hwnd) return;
  SetDlgItemTextW(m_hwnd, kStatusLineControl, text.c_str());
  InvalidateControl(kStatusLineControl);
}

void PrinterStatusDialog::SetStatusText(UINT stringId) {
  std::u16string text = ResourceString(stringId);
  // A module without the string still shows that the status moved on.
  if (text.empty()) {
    // Digits are plain ASCII, so copying char to char16_t one by one is enough: id 412 is shown as
    // "412".
    std::string digits = std::to_string(stringId);
    text.assign(digits.begin(), digits.end());
  }
  SetStatusText(text);
}

// Last errors are kept per thread, so the code has to be read here, on the thread that failed,
// before another call changes it. For IDOK the earlier m_failureCode stays.
void PrinterStatusDialog::PostCommand(int command) {
  // The worker's last error at a failure is what the caller reports.
  if (command != IDOK) m_failureCode = GetLastError();
  // Posted and not sent, so the worker does not wait for a dialog thread that may itself be
  // waiting for the worker.
  if (m_hwnd) PostMessageW(m_hwnd, WM_COMMAND, MAKEWPARAM(command, 0), 0);
}

// The result is stored before the command is posted, so it is in place when the dialog closes on
// that command and the caller reads it.
void PrinterStatusDialog::Finish(LONG result, int command) {
  m_result = result;
  PostCommand(command);
}

// ---- PrintPathVerifyDialog ----

PrintPathVerifyDialog::PrintPathVerifyDialog(QuessaPrintingExtension* extension, QPrint::PrintPath* path)
    : PrinterStatusDialog(extension, path) {
  // Without a queue name no handle is opened, and ReadBidiState then goes on giving
  // m_lastBidiState.
  const std::u16string queue = QueueName();
  if (queue.empty()) return;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  // With full access BidiState is set to 0 first, so a value left by an earlier run isn't taken
  // for progress of this one. The handle stays open as long as the dialog lives.
  if (OpenPrinterW(const_cast<LPWSTR>(queue.c_str()), &m_queue, &all)) {
    DWORD zero = 0;
    SetPrinterDataW(m_queue, const_cast<LPWSTR>(u"BidiState"), REG_DWORD, reinterpret_cast<LPBYTE>(&zero), 4);
    return;
  }
  m_queue = nullptr;
  PRINTER_DEFAULTSW use{nullptr, nullptr, PRINTER_ACCESS_USE};
  // With use access alone the value can't be reset, so the present state is remembered and OnTimer
  // reacts to changes from it.
  if (OpenPrinterW(const_cast<LPWSTR>(queue.c_str()), &m_queue, &use))
    m_lastBidiState = ReadBidiState();
  else
    m_queue = nullptr;
}

// Waits while the object still is this class, because the worker runs this class's Verify and
// writes its fields. The queue handle closes after that.
PrintPathVerifyDialog::~PrintPathVerifyDialog() {
  WaitForWorker();
  if (m_queue) ClosePrinter(m_queue);
}

std::u16string PrintPathVerifyDialog::QueueName() const {
  hub::DestinationContext* context = m_extension ? m_extension->destinationContext() : nullptr;
  return context ? context->printerName : std::u16string();
}

// A failed read gives the last known state, so OnTimer sees no change and leaves the status line
// alone.
DWORD PrintPathVerifyDialog::ReadBidiState() {
  DWORD type = 0, value = 0, needed = 0;
  if (!m_queue || GetPrinterDataW(m_queue, const_cast<LPWSTR>(u"BidiState"), &type, reinterpret_cast<LPBYTE>(&value),
                                  4, &needed) != ERROR_SUCCESS)
    return m_lastBidiState;
  return value;
}

// Remembers where the queue prints now, for RestorePreviousPort. It opens a handle of its own; if
// that or the read fails, m_savedPort keeps its earlier value.
void PrintPathVerifyDialog::SaveCurrentPort() {
  const std::u16string queue = QueueName();
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW use{nullptr, nullptr, PRINTER_ACCESS_USE};
  if (queue.empty() || !OpenPrinterW(const_cast<LPWSTR>(queue.c_str()), &printer, &use)) return;
  std::vector<BYTE> level5 = ReadPrinterLevel(printer, 5);
  if (!level5.empty()) {
    auto* info = reinterpret_cast<PRINTER_INFO_5W*>(level5.data());
    // The port name points into the level5 buffer, so it is copied into a string before the buffer
    // goes.
    if (info->pPortName) m_savedPort = info->pPortName;
  }
  ClosePrinter(printer);
}

void PrintPathVerifyDialog::RestorePreviousPort() {
  // If SaveCurrentPort found no port there is nothing to go back to, and the queue stays as it is.
  if (m_savedPort.empty() || !m_extension) return;
  // The destination is given up: the queue goes back to where it printed.
  hub::binding::SwitchQueueToDestination(*m_extension, {QueueName(), nullptr}, m_savedPort);
}

// Copies the destination's SNMP community name to the queue. A destination without one leaves the
// queue's setting alone instead of clearing it.
void PrintPathVerifyDialog::SetQueueCommunityName(QPrint::PrintPath* path) {
  if (!path) return;
  const std::u16string community = path->GetStringAttribute(u"QuesSNMPCommunityName");
  if (community.empty()) return;
  SNMPQueueCommunityName name(QueueName());
  name.Save(community);
}

INT_PTR PrintPathVerifyDialog::OnTimer(UINT_PTR id, LPARAM lParam) {
  // The driver's progress is polled here, and only while ApplyDestination runs: Verify sets step 3
  // and then the watch flag around that call.
  if (m_watchBidi && m_step == 3) {
    const DWORD state = ReadBidiState();
    // Texts change only when the state does. Going from 0 to 1 shows the reading text once,
    // further ticks at 1 do nothing, and state 3 shows the ready text and ends the watch.
    if (state != m_lastBidiState) {
      m_lastBidiState = state;
      if (state == 1) SetStatusText(kBidiReadingString);
      if (state == 2) SetStatusText(kBidiApplyingString);
      if (state == 3) {
        SetStatusText(kBidiReadyString);
        m_watchBidi = false;
      }
    }
  }
  return PrinterStatusDialog::OnTimer(id, lParam);
}

// Runs on the worker. Whichever way it leaves, it posts exactly one command; without one the
// dialog would stay open until the user cancels. Cancelling is cooperative: the flag is looked at
// between the steps, and a step under way is finished first.
void PrintPathVerifyDialog::Verify(bool interactive) {
  const std::u16string queue = QueueName();
  QPrint::PrintPath* path = m_path;
  m_step = 0;
  DWORD status = 0;
  if (!QPrint::ValidateDestination(path, m_hwnd, &status, queue.c_str(), interactive)) {
    m_result = LONG(status);
    // Even after a failed validation the printer language is checked. If that is refused too,
    // ERROR_CANCELLED replaces the validation's status as the result.
    if (QPrint::VerifyPdl(path, m_hwnd, queue.c_str(), interactive) != QPrint::kPdlPass) m_result = ERROR_CANCELLED;
    PostCommand(kStatusFailedCommand);
    return;
  }
  m_result = LONG(status);
  if (IsCancelled()) return Finish(ERROR_CANCELLED, kStatusFailedCommand);
  SetStatusText(kCheckingString);
  m_step = 1;
  // Has to come before ApplyDestination, since after that the old port could no longer be read
  // from the queue.
  SaveCurrentPort();
  SetQueueCommunityName(path);
  if (!QPrint::IdentifyDestinationDevice(path, queue.c_str())) {
    // An identification that failed by itself keeps the status of the validation as its result; a
    // cancel overrides it.
    if (IsCancelled()) m_result = ERROR_CANCELLED;
    SetStatusText(kStoppingString);
    PostCommand(kStatusFailedCommand);
    return;
  }
  // The common way out for steps before the port is changed, so it restores nothing.
  auto refuse = [&] {
    m_result = ERROR_CANCELLED;
    SetStatusText(kStoppingString);
    PostCommand(kStatusFailedCommand);
  };
  if (IsCancelled()) return refuse();
  m_step = 2;
  // The language check comes first, so a cancel given while it was running is seen here as well.
  if (QPrint::VerifyPdl(path, m_hwnd, queue.c_str(), interactive) != QPrint::kPdlPass || IsCancelled())
    return refuse();
  m_step = 4;
  if (!hub::binding::ReconfigureQueue(m_hwnd, queue, path) || IsCancelled()) return refuse();
  // Step 3 follows step 4: the numbers name the steps and don't give their order. OnTimer depends
  // on 3 meaning that the destination is being applied.
  m_step = 3;
  // The attribute being there is what counts, whatever its value. The dialog then succeeds without
  // ApplyDestination, and the queue keeps its port.
  if (path->GetNumericAttribute(u"PausePrintJob") != kAbsent) {
    m_result = 0;
    SetStatusText(kStoppingString);
    PostCommand(IDOK);
    return;
  }
  m_watchBidi = true;
  std::u16string port;
  int command = IDOK;
  // A failure here keeps the status of the validation in m_result, which may be 0, so a caller has
  // to look at the dialog's command as well as the result.
  if (!hub::binding::ApplyDestination(path, queue, port)) {
    command = kStatusFailedCommand;
    RestorePreviousPort();
  } else if (IsCancelled()) {
    m_result = ERROR_CANCELLED;
    command = kStatusFailedCommand;
    RestorePreviousPort();
  } else {
    m_result = 0;
  }
  m_watchBidi = false;
  SetStatusText(kStoppingString);
  PostCommand(command);
}

// ---- MakePermanentDialog ----

MakePermanentDialog::MakePermanentDialog(QuessaPrintingExtension* extension, QPrint::PrintPath* path)
    : PrinterStatusDialog(extension, path) {}

// Waits at this level because the worker runs this class's Verify.
MakePermanentDialog::~MakePermanentDialog() { WaitForWorker(); }

// Makes a new queue from the source queue's description, moves it to the source's port and writes
// its data values. The error is carried in lastError to the end, where it becomes both the result
// and the command.
void MakePermanentDialog::Verify(bool) {
  const std::u16string name = TrimTrailingBlanks(m_path ? m_path->GetStringAttribute(u"Nickname") : u"");
  if (!name.empty()) SetStatusText(Insert(ResourceString(kSettingUpString), name));
  hub::DestinationContext* context = m_extension ? m_extension->destinationContext() : nullptr;
  if (name.empty()) return PostCommand(kStatusFailedCommand);
  if (!context || context->printerName.empty()) return Finish(ERROR_INVALID_HANDLE, kStatusFailedCommand);
  const std::u16string source = context->printerName;
  if (IsCancelled()) m_result = ERROR_CANCELLED;

  // The source queue's description and its PJL mark.
  std::vector<BYTE> level2;
  bool pjlSettings = false;
  {
    HANDLE printer = nullptr;
    if (OpenPrinterW(const_cast<LPWSTR>(source.c_str()), &printer, nullptr)) {
      level2 = ReadPrinterLevel(printer, 2);
      DWORD type = 0, value = 0, needed = 0;
      // The mark counts only if it can be read and isn't 0; a missing value means no PJL settings.
      pjlSettings = GetPrinterDataW(printer, const_cast<LPWSTR>(u"AddPJLPrintSettings"), &type,
                                    reinterpret_cast<LPBYTE>(&value), 4, &needed) == ERROR_SUCCESS &&
                    value != 0;
      ClosePrinter(printer);
    }
  }
  DWORD lastError = level2.empty() ? GetLastError() : 0;
  std::u16string sourcePort;
  HANDLE made = nullptr;
  bool exists = false;
  if (!level2.empty()) {
    auto* src = reinterpret_cast<PRINTER_INFO_2W*>(level2.data());
    if (src->pPortName) sourcePort = src->pPortName;
    std::vector<BYTE> devmode;
    if (src->pDevMode) {
      const auto* dm = src->pDevMode;
      // A DEVMODE is longer than its structure: the driver's private part follows the public one.
      // With dmSize 220 and dmDriverExtra 1000, 1220 bytes are copied; copying the structure alone
      // would lose the driver's settings.
      devmode.assign(reinterpret_cast<const BYTE*>(dm),
                     reinterpret_cast<const BYTE*>(dm) + dm->dmSize + dm->dmDriverExtra);
      auto* copy = reinterpret_cast<DEVMODEW*>(devmode.data());
      // The field holds 32 characters. It is cleared and at most 31 are copied, so it stays
      // terminated: a name of 40 characters keeps its first 31.
      std::memset(copy->dmDeviceName, 0, sizeof copy->dmDeviceName);
      std::copy_n(name.begin(), std::min<size_t>(name.size(), CCHDEVICENAME - 1), copy->dmDeviceName);
    }
    // The queue is created on FILE: and moved to the source's port further down, by
    // SwitchQueueToDestination.
    std::u16string port = u"FILE:", comment = kPermanentInstanceComment;
    std::u16string newName = name;
    // The structure only points at its texts: some lie in level2, the others in the local strings
    // and devmode. These must stay unchanged until AddPrinterW returns.
    PRINTER_INFO_2W info{};
    info.pPrinterName = newName.data();
    info.pPortName = port.data();
    info.pDriverName = src->pDriverName;
    info.pComment = comment.data();
    info.pDevMode = devmode.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(devmode.data());
    info.pPrintProcessor = src->pPrintProcessor;
    info.pDatatype = src->pDatatype;
    info.Attributes = PRINTER_ATTRIBUTE_LOCAL;
    if (!IsCancelled()) {
      made = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
      lastError = made ? 0 : GetLastError();
      exists = made != nullptr;
      if (!made && lastError == ERROR_ACCESS_DENIED) {
        // A user who may not add queues asks the package's monitor, which
        // makes the queue from the source queue alone.
        MonitorPipeClient monitor;
        // On this route the queue exists but made stays null. The code below uses that to tell how
        // the data values have to be written.
        exists = monitor.SendStringCommand(source.c_str(), name.c_str());
        lastError = exists ? 0 : GetLastError();
      }
      // Gives this error its own code, so the dialog ends with the aborted command and not with
      // the failed one.
      if (!exists && LONG(lastError) == kWrongThread) lastError = ERROR_OPERATION_ABORTED;
    }
  }
  if (exists) {
    QueueMade(name);
    if (!IsCancelled()) {
      hub::binding::ReconfigureQueue(m_hwnd, name, m_path);
      // The new queue prints where the source queue prints now.
      const std::u16string previous = context->printerName;
      // The context names the new queue just for the length of the switch. Afterwards it gets the
      // source's name back, since the context belongs to the extension and outlives this dialog.
      context->printerName = name;
      hub::binding::SwitchQueueToDestination(*m_extension, {name, m_path}, sourcePort);
      context->printerName = previous;
    }
    if (!IsCancelled() && m_path) {
      QPrint::PrinterDataValues values;
      auto put = [&](const char16_t* value, DWORD type, const void* data, DWORD size) {
        // With a handle the value is written at once. Without one it is collected, and the whole
        // set goes to the monitor in a single call below.
        if (made)
          SetPrinterDataW(made, const_cast<LPWSTR>(value), type, static_cast<LPBYTE>(const_cast<void*>(data)), size);
        else  // the monitor takes each value with the queue's data key
          values.SetValue((std::u16string(u"PrinterDriverData\\") + value).c_str(), type, size, data);
      };
      const DWORD one = 1;
      put(u"StaticMode", REG_DWORD, &one, 4);
      const std::u16string unique = m_path->GetStringAttribute(u"PrinterName");
      // Sizes are in bytes and include the terminator: "Lab" takes (3 + 1) * 2 = 8.
      if (!unique.empty()) put(u"UniquePrinterName", REG_SZ, unique.c_str(), DWORD((unique.size() + 1) * 2));
      if (!m_path->device.modelName.empty() && !sourcePort.empty()) {
        // The model is remembered under the port's name, as the port switch
        // remembers it: a later switch to the same port sees no new model.
        std::u16string model(m_path->device.modelName.begin(), m_path->device.modelName.end());
        put(sourcePort.c_str(), REG_SZ, model.c_str(), DWORD((model.size() + 1) * 2));
        if (pjlSettings) put(u"AddPJLPrintSettings", REG_DWORD, &one, 4);
      }
      // The monitor is called only if values were collected, which happens only on the route
      // without a handle.
      if (!made && !values.empty() && !WritePrinterDataThroughMonitor(name.c_str(), values))
        lastError = GetLastError();
      else
        lastError = 0;
    }
    // Closed before the cancel branch opens the queue again with the rights to delete it. A queue
    // made by the monitor has no handle here and needs that second opening anyway.
    if (made) ClosePrinter(made);
    if (IsCancelled()) {
      SetStatusText(kStoppingString);
      HANDLE doomed = nullptr;
      PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
      bool deleted = false;
      DWORD deleteError = 0;
      // Undoes the creation. A successful delete reports ERROR_CANCELLED; otherwise the delete's
      // own error is reported, or ERROR_ACCESS_DENIED when there is no code.
      if (OpenPrinterW(const_cast<LPWSTR>(name.c_str()), &doomed, &all)) {
        deleted = DeletePrinter(doomed) != FALSE;
        deleteError = deleted ? 0 : GetLastError();
        ClosePrinter(doomed);
      } else {
        deleteError = GetLastError();
      }
      // A queue that stays behind after a cancel is a failure, not a
      // success: the user asked for it to go.
      lastError = deleted ? DWORD(ERROR_CANCELLED) : (deleteError ? deleteError : DWORD(ERROR_ACCESS_DENIED));
    }
  } else if (IsCancelled() && lastError == 0) {
    // The source was read, but the cancel came before a queue was made. The 0 has to be replaced,
    // or the dialog would report success without a queue; an error that is already set is kept.
    lastError = ERROR_CANCELLED;
  }
  m_result = LONG(lastError);
  PostCommand(lastError == 0 ? IDOK : lastError == ERROR_OPERATION_ABORTED ? kStatusAbortedCommand
                                                                            : kStatusFailedCommand);
}

// ---- RunMakePermanentDialog ----

namespace {

// A missing loader gives an empty caption, and the box is still shown.
int Box(HWND owner, const std::u16string& text, UINT caption, UINT type, QPrint::ResourceLoader* loader) {
  const std::u16string title = loader ? loader->LoadString(caption) : std::u16string();
  return ShowQuessaMessageBox(owner, text.c_str(), title.c_str(), type);
}

}  // namespace

// Runs the dialog, tells the user how it ended and removes the marks set for its duration. Returns
// true only when the dialog ended with IDOK.
bool RunMakePermanentDialog(HWND owner, QPrint::PrintPath* path, const char16_t* printerName) {
  hub::ExtensionRef ext(printerName);
  if (!ext) return false;
  // MakePermanentDialog::Verify takes the source queue from the context and fails with
  // ERROR_INVALID_HANDLE without its name, so the context is set up first.
  if (!ext->destinationContext() || ext->destinationContext()->printerName.empty())
    ext->EnsureDestinationContext(printerName, nullptr);
  auto dialog = std::make_unique<MakePermanentDialog>(ext.get(), path);
  std::u16string display = path ? path->GetStringAttribute(u"Nickname") : u"";
  if (display.empty() && path) display = path->GetStringAttribute(u"DisplayString");
  HKEY key = nullptr;
  // The mark lies under the current user and exists while the dialog and its message are shown. If
  // the key can't be opened, the dialog runs without it.
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kJXPrintSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                      nullptr) == ERROR_SUCCESS) {
    const DWORD one = 1;
    RegSetValueExW(key, u"MakePermanentInstance", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4);
  }
  SetVolatileValue(hub::kQuesUpdateNowProtectedMode, 1);
  QPrint::ResourceLoader* loader = ext->resourceLoader();
  // Returns when the dialog has closed; the value is the command that closed it.
  const INT_PTR shown = ShowQuessaDialog(dialog.get(), owner, kStatusDialogTemplate, kMakePermanentTitleString);
  const bool made = shown == IDOK;
  if (made) {
    Box(owner, Insert(loader ? loader->LoadString(kMakePermanentDoneString) : u"", display),
        kMakePermanentTitleString, MB_SETFOREGROUND | MB_ICONINFORMATION, loader);
  } else if (shown == kStatusAbortedCommand) {
    Box(owner, loader ? loader->LoadString(kMakePermanentStoppedString) : u"", kInternalErrorCaptionString,
        MB_SETFOREGROUND | MB_ICONERROR, loader);
  } else {
    std::u16string text = Insert(loader ? loader->LoadString(kMakePermanentFailedString) : u"", display);
    const LONG result = dialog->GetVerifyResult();
    char16_t system[1024] = {};
    // Positive results are looked up as Windows error codes and their text is added below the
    // message. Results of 0 or less, or codes without a text, leave the message as it is.
    if (result > 0 &&
        FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, DWORD(result),
                       loader ? loader->language() : 0, system, 1024, nullptr))
      text += std::u16string(u"\r\n\r\n") + system;
    Box(owner, text, kInternalErrorCaptionString, MB_SETFOREGROUND | MB_ICONERROR, loader);
  }
  // The three outcomes above meet here, so the volatile value and the registry mark are taken back
  // however the dialog ended.
  TakeVolatileValue(hub::kQuesUpdateNowProtectedMode);
  if (key) {
    RegDeleteValueW(key, u"MakePermanentInstance");
    RegCloseKey(key);
  }
  if (!display.empty()) {
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (OpenPrinterW(const_cast<LPWSTR>(display.c_str()), &printer, &all)) {
      DWORD type = 0, value = 0, needed = 0;
      const DWORD read = GetPrinterDataW(printer, const_cast<LPWSTR>(u"QuesUpdateNow"), &type,
                                         reinterpret_cast<LPBYTE>(&value), 4, &needed);
      // ERROR_MORE_DATA means that the value exists but is longer than the 4 bytes offered, so it
      // is deleted just like one that could be read.
      if (read == ERROR_SUCCESS || read == ERROR_MORE_DATA)
        DeletePrinterDataW(printer, const_cast<LPWSTR>(u"QuesUpdateNow"));
      ClosePrinter(printer);
    }
  }
  // Destroying the dialog waits for the worker, which still uses the path. The caller may free the
  // path once this function has returned.
  dialog.reset();
  return made;
}

namespace hub::binding {

// Returns 1 when the queue was made and 2 otherwise, including when the history has no entry for
// the current address and profile. The path is owned here and outlives the dialog that uses it.
int RunMakePermanent(QuessaPrintingExtension& extension, HWND owner, const char16_t* printerName) {
  extension.setReason(kReasonMakePermanent);
  if (!extension.destinationContext()) extension.EnsureDestinationContext(printerName, nullptr);
  // The destination of the last job: the history's entry for the current
  // address.
  std::unique_ptr<QPrint::PrintPath> path =
      QPrint::TakePrintPathFromHistory(extension.currentAddress(), extension.currentProfile());
  if (!path) return 2;
  // The queue's own extension runs the dialog (an empty name would give
  // this process's default extension, which has no destination).
  return RunMakePermanentDialog(owner, path.get(), printerName) ? 1 : 2;
}

// Returns 1 for a passed check, 0 for a cancelled one and 3 for a failed one or a missing path.
// The optional result starts at -1, so a missing path can be told from a finished check.
int VerifyChosenDestination(QuessaPrintingExtension& extension, QPrint::PrintPath* path, HWND owner, LONG* result) {
  if (result) *result = -1;
  if (!path) return 3;
  INT_PTR shown = 0;
  LONG verified = -1;
  bool cancelled = false;
  DWORD failure = 0;
  {
    PrintPathVerifyDialog dialog(&extension, path);
    shown = ShowQuessaDialog(&dialog, owner, kStatusDialogTemplate, kVerifyTitleString);
    // The values are copied out before the scope ends, because the dialog is destroyed there: its
    // destructor waits for the worker and closes the queue handle.
    verified = dialog.GetVerifyResult();
    cancelled = dialog.IsCancelled();
    failure = dialog.failureCode();
  }
  if (result) *result = verified;
  // Both are needed, since a failed apply can leave a result of 0. Success is tested before the
  // cancel flag, so a cancel too late to stop the work does not hide it.
  if (shown == IDOK && verified == 0) return 1;
  if (cancelled) return 0;
  // Set once the dialog (and the queue it held open) is gone.
  SetLastError(failure);
  return 3;
}

}  // namespace hub::binding
