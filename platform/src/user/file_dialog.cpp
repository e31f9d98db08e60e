// The shell's item dialog (IFileOpenDialog) and its shell items, played by
// the scripted user: each "file" action is one attempt that the advised
// events may refuse with S_FALSE. The dialog is a window while it is shown,
// so the events can reach its controls.
#include <atomic>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/text.h"
#include "platform/ui.h"
#include "user_internal.h"
#include "win32/files.h"
#include "win32/shell_items.h"

namespace platform::user {
namespace {

// Plays the shell's open dialog and its items for a scripted user, with reference-counted COM
// objects that hold plain path strings. Show builds the window, tells the advised handlers about
// the folder and runs the modal loop. Scripted messages reach the dialog through its window
// procedure, which hands them to Pick. Pick sets the selection and goes on to PressOpen, where the
// handlers may refuse; an accepted choice becomes the result and ends the loop. GetResult and
// GetResults then answer from that result until the next Show clears it.
template <class... I>
class ComObject : public I... {
 public:
  // Release deletes through this base class, so the destructor has to be virtual for the members
  // of the derived class to be destroyed.
  virtual ~ComObject() = default;
  // When a class has two interfaces as bases, this one override serves both, so references taken
  // through either share a single count.
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The new count is kept in a local because refs_ may no longer be read once the object has
    // deleted itself.
    ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }

 private:
  // Starts at 1: whoever calls new owns that first reference and must Release it, even after
  // QueryInterface has added another.
  std::atomic<ULONG> refs_{1};
};

// Hands the caller a copy to free with CoTaskMemFree. The terminator is counted in, so "ab" takes
// 3 characters, or 6 bytes.
HRESULT CopyText(const std::u16string& s, LPWSTR* out) {
  if (!out) return E_POINTER;
  *out = static_cast<LPWSTR>(CoTaskMemAlloc((s.size() + 1) * sizeof(char16_t)));
  if (!*out) return E_OUTOFMEMORY;
  std::memcpy(*out, s.c_str(), (s.size() + 1) * sizeof(char16_t));
  return S_OK;
}

// Searching backwards from position 0 can match only at the start, so this is a prefix test that
// does not scan the whole path.
bool IsShare(const std::u16string& p) { return p.rfind(u"\\\\", 0) == 0; }
// A shell folder without a file-system path ("::{...}", the Network).
bool IsVirtual(const std::u16string& p) { return p.rfind(u"::{", 0) == 0; }
// "\\server\name": a printer (or a share) of another computer.
bool IsSharedItem(const std::u16string& p) {
  if (!IsShare(p)) return false;
  size_t sep = p.find(u'\\', 2);
  // For "\\srv\prn" sep is 5: past 2, so the server name is not empty, with text after it and no
  // further backslash. "\\srv", "\\srv\" and "\\srv\a\b" all fail one of these tests.
  return sep != std::u16string::npos && sep > 2 && sep + 1 < p.size() && p.find(u'\\', sep + 1) == std::u16string::npos;
}

// An item is just its path text. Nothing checks at construction that the path exists; the file
// system is asked only in GetAttributes.
class ShellItem : public ComObject<IShellItem> {
 public:
  explicit ShellItem(std::u16string path) : path_(std::move(path)) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IShellItem) {
      *ppv = static_cast<IShellItem*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE BindToHandler(void*, REFGUID, REFIID, void** ppv) override {
    if (ppv) *ppv = nullptr;
    return E_NOTIMPL;
  }
  // Cuts the path at its last backslash: "C:\docs\a.txt" has it at index 7 and gives "C:\docs".
  // The new item belongs to the caller.
  HRESULT STDMETHODCALLTYPE GetParent(IShellItem** ppsi) override {
    if (!ppsi) return E_POINTER;
    size_t slash = path_.find_last_of(u'\\');
    if (slash == std::u16string::npos || slash < 3) {
      *ppsi = nullptr;
      return E_FAIL;
    }
    *ppsi = new ShellItem(path_.substr(0, slash == 2 ? 3 : slash));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDisplayName(SIGDN kind, LPWSTR* out) override {
    if (kind == SIGDN_FILESYSPATH) {
      // Shares and virtual folders have no file-system path here, so callers must ask for a
      // parsing name instead.
      if (IsShare(path_) || IsVirtual(path_)) return E_INVALIDARG;
      return CopyText(path_, out);
    }
    if (IsVirtual(path_)) {
      const bool network = path_ == kNetworkFolderParsingName;
      if (kind == SIGDN_NORMALDISPLAY || kind == SIGDN_PARENTRELATIVEEDITING)
        return CopyText(network ? std::u16string(kNetworkFolderName) : path_, out);
      return CopyText(path_, out);
    }
    if (kind == SIGDN_NORMALDISPLAY || kind == SIGDN_PARENTRELATIVEPARSING || kind == SIGDN_PARENTRELATIVEEDITING) {
      size_t slash = path_.find_last_of(u'\\');
      std::u16string name = slash == std::u16string::npos ? path_ : path_.substr(slash + 1);
      // For "\\srv\prn" the name so far is "prn"; the search from index 2 finds the backslash at
      // 5, so the result is "prn (\\srv)". The editing and parsing names stay plain "prn".
      if (kind == SIGDN_NORMALDISPLAY && IsSharedItem(path_)) {
        // A shared printer shows as "name (\\server)".
        name += u" (" + path_.substr(0, path_.find(u'\\', 2)) + u")";
      }
      return CopyText(name, out);
    }
    // The remaining kinds, SIGDN_DESKTOPABSOLUTEPARSING among them, give the full path. Compare
    // and ItemPath rely on this to get the path back through the interface.
    return CopyText(path_, out);
  }
  HRESULT STDMETHODCALLTYPE GetAttributes(SFGAOF mask, SFGAOF* out) override {
    if (!out) return E_POINTER;
    SFGAOF a = 0;
    if (IsVirtual(path_)) a |= SFGAO_FOLDER;
    if (!IsShare(path_) && !IsVirtual(path_)) {
      a |= SFGAO_FILESYSTEM;
      DWORD attr = GetFileAttributesW(path_.c_str());
      // INVALID_FILE_ATTRIBUTES has all bits set, so without the first test a missing path would
      // pass for a directory.
      if (attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY)) a |= SFGAO_FOLDER;
    }
    *out = a & mask;
    // S_OK means that every requested bit is set. Asking a plain file for SFGAO_FILESYSTEM |
    // SFGAO_FOLDER gives SFGAO_FILESYSTEM and S_FALSE.
    return *out == mask ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Compare(IShellItem* other, DWORD, int* order) override {
    if (!other || !order) return E_POINTER;
    LPWSTR name = nullptr;
    // The other item may come from a different implementation, so its path is fetched through the
    // interface rather than read from path_. The returned text is ours to free.
    if (FAILED(other->GetDisplayName(SIGDN_DESKTOPABSOLUTEPARSING, &name))) return E_FAIL;
    *order = platform::CompareNoCase(path_, name);
    CoTaskMemFree(name);
    return *order == 0 ? S_OK : S_FALSE;
  }
  const std::u16string& path() const { return path_; }

 private:
  std::u16string path_;
};

class ShellItemArray : public ComObject<IShellItemArray> {
 public:
  explicit ShellItemArray(std::vector<std::u16string> paths) : paths_(std::move(paths)) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IShellItemArray) {
      *ppv = static_cast<IShellItemArray*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE BindToHandler(void*, REFGUID, REFIID, void** ppv) override {
    if (ppv) *ppv = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetPropertyStore(int, REFIID, void** ppv) override {
    if (ppv) *ppv = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetPropertyDescriptionList(const void*, REFIID, void** ppv) override {
    if (ppv) *ppv = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetAttributes(SIATTRIBFLAGS how, SFGAOF mask, SFGAOF* out) override {
    if (!out) return E_POINTER;
    // The AND result starts from the full mask and loses bits, while the OR result starts empty
    // and gains them. For one file and one folder asked for SFGAO_FOLDER, AND gives 0 with S_FALSE
    // and OR gives SFGAO_FOLDER with S_OK. An empty array answers AND with the whole mask.
    SFGAOF all = mask, any = 0;
    for (auto& p : paths_) {
      // This item lives on the stack with its first reference never released, so the count cannot
      // reach zero and delete it.
      ShellItem item(p);
      SFGAOF a = 0;
      item.GetAttributes(mask, &a);
      all &= a;
      any |= a;
    }
    *out = how == SIATTRIBFLAGS_OR ? any : all;
    return *out == mask ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE GetCount(DWORD* n) override {
    if (!n) return E_POINTER;
    *n = (DWORD)paths_.size();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetItemAt(DWORD i, IShellItem** ppsi) override {
    if (!ppsi) return E_POINTER;
    if (i >= paths_.size()) {
      *ppsi = nullptr;
      return E_INVALIDARG;
    }
    *ppsi = new ShellItem(paths_[i]);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE EnumItems(void** ppenum) override {
    if (ppenum) *ppenum = nullptr;
    return E_NOTIMPL;
  }

 private:
  std::vector<std::u16string> paths_;
};

constexpr int kFolderNameControl = 1137;
constexpr int kFileNameControl = 1148;

// Turns an item into its path, with an empty string standing for a null item or a failed call. The
// setters below treat empty as an invalid argument.
std::u16string ItemPath(IShellItem* item) {
  LPWSTR text = nullptr;
  if (!item || FAILED(item->GetDisplayName(SIGDN_DESKTOPABSOLUTEPARSING, &text)) || !text) return {};
  std::u16string path = text;
  CoTaskMemFree(text);
  return path;
}

// Declared ahead because Show stores its address, while its body needs the complete FileOpenDialog
// class.
INT_PTR CALLBACK ItemDialogProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);

class FileOpenDialog : public ComObject<IFileOpenDialog, IOleWindow> {
 public:
  // Gives back the references that Advise took for handlers that were not unadvised.
  ~FileOpenDialog() override {
    for (auto& [cookie, sink] : events_) {
      sink.events->Release();
      if (sink.controls) sink.controls->Release();
    }
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IModalWindow || riid == IID_IFileDialog || riid == IID_IFileOpenDialog) {
      *ppv = static_cast<IFileOpenDialog*>(this);
      AddRef();
      return S_OK;
    }
    // The two interface bases sit at different addresses within the object, so each id needs its
    // own cast. IUnknown is answered through IFileOpenDialog each time, which keeps the object's
    // identity stable.
    if (riid == IID_IOleWindow) {
      *ppv = static_cast<IOleWindow*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }

  // IOleWindow: the dialog's window while it is shown.
  HRESULT STDMETHODCALLTYPE GetWindow(HWND* out) override {
    if (!out) return E_INVALIDARG;
    *out = window_;
    return window_ ? S_OK : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

  HRESULT STDMETHODCALLTYPE Show(HWND owner) override {
    namespace ui = platform::ui;
    // Exceptions must not leave a COM method, so they are turned into an HRESULT at the end.
    try {
      ui::JournalEntry entry;
      entry.kind = ui::Kind::Picker;
      entry.caption = title_;
      entry.className = u"IFileOpenDialog";
      entry.flags = options_;
      entry.text = filters_;
      // In a spooler host no window is made: the attempt goes into the journal as refused and the
      // caller gets an error at once.
      if (ui::IsSpoolerHost()) {
        entry.by = "refused";
        ui::Record(entry);
        return HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED);
      }
      // Reached when Show is called again while the modal loop or a handler of the first call is
      // still running.
      if (window_) return E_UNEXPECTED;  // already shown
      HWND dlg = CreateWindowExW(WS_EX_DLGMODALFRAME, WC_DIALOG, title_.empty() ? u"Open" : title_.c_str(),
                                 WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 180, 120, 480, 330,
                                 IsWindow(owner) ? owner : nullptr, nullptr, nullptr, nullptr);
      if (!dlg) return E_OUTOFMEMORY;
      auto w = Find(dlg);
      // The window is made directly rather than from a dialog template, so its dialog flag,
      // default button, object pointer and procedure are set by hand.
      w->isDialog = true;
      w->defaultId = IDOK;
      // Stored before the procedure is installed, so that ItemDialogProc can find the object from
      // its first message.
      SetWindowLongPtrW(dlg, DWLP_USER, reinterpret_cast<LONG_PTR>(this));
      SetWindowLongPtrW(dlg, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(ItemDialogProc));
      auto child = [&](const char16_t* cls, const char16_t* text, DWORD style, int id, int x, int y, int cx, int cy) {
        return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, cx, cy, dlg, (HMENU)(uintptr_t)id,
                               nullptr, nullptr);
      };
      child(u"Static", u"Look in:", SS_LEFT, 1091, 10, 14, 70, 20);
      child(u"Static", u"", SS_LEFT | WS_BORDER, kFolderNameControl, 85, 10, 375, 24);
      child(u"Static", u"File name:", SS_LEFT, 1090, 10, 246, 70, 20);
      child(u"Edit", u"", WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, kFileNameControl, 85, 242, 375, 24);
      child(u"Button", u"&Open", WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, 280, 280, 85, 26);
      child(u"Button", u"Cancel", WS_TABSTOP, IDCANCEL, 375, 280, 85, 26);
      // From here on the object counts as shown. This must come before the folder events, because
      // handlers may call GetWindow or GetFolder, which look at window_.
      window_ = dlg;
      // A choice left from an earlier Show must not be taken for the outcome of this one.
      result_.clear();
      // The dialog opens in its folder, and says so to its handlers.
      current_ = folder_.empty() ? defaultFolder_ : folder_;
      if (!current_.empty()) {
        auto* item = new ShellItem(current_);
        ForEachHandler([&](IFileDialogEvents* e) { return e->OnFolderChanging(this, item); });
        // Drops the creator's reference; a handler that wants to keep the item has to take its
        // own.
        item->Release();
        Notify(&IFileDialogEvents::OnFolderChange);
        LPWSTR name = nullptr;
        ShellItem shown(current_);
        if (SUCCEEDED(shown.GetDisplayName(SIGDN_NORMALDISPLAY, &name)) && name) {
          SetDlgItemTextW(dlg, kFolderNameControl, name);
          CoTaskMemFree(name);
        }
      }
      SendMessageW(dlg, WM_INITDIALOG, 0, 0);
      // The session, for the notes and the answer the picks leave in the
      // journal.
      FirstIdleFn keep = [this](HWND, ui::ModalSession& session) {
        session_ = &session;
        return false;
      };
      INT_PTR r = RunModal(dlg, ui::Kind::Picker, entry, keep);
      session_ = nullptr;
      window_ = nullptr;
      selection_.clear();
      // Success needs both the IDOK answer and an accepted path; anything else is reported as
      // cancelled. selection_ is cleared by now, but result_ stays for GetResult.
      return r == IDOK && !result_.empty() ? S_OK : HRESULT_FROM_WIN32(ERROR_CANCELLED);
    } catch (...) {
      window_ = nullptr;
      session_ = nullptr;
      return E_OUTOFMEMORY;
    }
  }

  // The scripted person picks an item (empty: cancels) and presses Open.
  void Pick(const std::u16string& path) {
    if (!window_) return;
    if (path.empty()) {
      // Posted, not sent, so the cancel is handled by the message loop after this call has
      // returned.
      PostMessageW(window_, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      return;
    }
    // A refused path only leaves a note: the selection and the open dialog stay as they were,
    // ready for another attempt.
    std::string refusal = Refusal(path);
    if (!refusal.empty()) {
      Note("refused " + platform::ToUtf8(path) + ": " + refusal);
      return;
    }
    // Set before the events so that handlers asking for the current selection see the new item.
    // The box gets the matching name, so PressOpen does not take it for typed text unless a
    // handler rewrites it in between.
    selection_ = path;
    SetDlgItemTextW(window_, kFileNameControl, NameOf(path).c_str());
    Notify(&IFileDialogEvents::OnSelectionChange);
    PressOpen();
  }

  // Open: the selection (or a name typed in the file-name box) goes to the
  // handlers' file-OK; S_FALSE from one keeps the dialog open.
  void PressOpen() {
    if (!window_) return;
    char16_t typed[MAX_PATH] = {};
    GetDlgItemTextW(window_, kFileNameControl, typed, MAX_PATH);
    std::u16string name = typed;
    // Text that differs from the selection's own name was put there by someone else and replaces
    // the selection.
    if (!name.empty() && name != NameOf(selection_)) {
      const bool absolute = name.rfind(u"\\\\", 0) == 0 || (name.size() > 2 && name[1] == u':');
      // With current_ at "C:\docs", "b.txt" becomes "C:\docs\b.txt", while "D:\b.txt" and
      // "\\srv\prn" are used as they are. A virtual folder cannot serve as a prefix, so the name
      // stays as typed there too.
      std::u16string path = absolute || current_.empty() || IsVirtual(current_) ? name : current_ + u"\\" + name;
      std::string refusal = Refusal(path);
      if (!refusal.empty()) {
        Note("refused " + platform::ToUtf8(path) + ": " + refusal);
        return;
      }
      selection_ = path;
      Notify(&IFileDialogEvents::OnSelectionChange);
    }
    // Open with nothing picked or typed does nothing, and the dialog stays.
    if (selection_.empty()) return;
    if (Notify(&IFileDialogEvents::OnFileOk) == S_FALSE) {
      // The caller's events turned the choice down: the dialog stays open.
      Note("kept open: the events refused " + platform::ToUtf8(selection_));
      return;
    }
    // Stored before EndDialog, since Show checks result_ once the loop has ended.
    result_ = selection_;
    if (session_) session_->entry().answerText = result_;
    EndDialog(window_, IDOK);
  }

  // Joins the pairs with bars for the journal: Text with *.txt and All with *.* become
  // "Text|*.txt|All|*.*". Null strings count as empty, and each call replaces the earlier list.
  HRESULT STDMETHODCALLTYPE SetFileTypes(UINT n, const COMDLG_FILTERSPEC* specs) override {
    if (n && !specs) return E_INVALIDARG;
    filters_.clear();
    for (UINT i = 0; i < n; ++i) {
      if (!filters_.empty()) filters_ += u"|";
      filters_ += std::u16string(specs[i].pszName ? specs[i].pszName : u"") + u"|" +
                  (specs[i].pszSpec ? specs[i].pszSpec : u"");
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetFileTypeIndex(UINT i) override {
    typeIndex_ = i;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetFileTypeIndex(UINT* i) override {
    if (!i) return E_POINTER;
    *i = typeIndex_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Advise(IFileDialogEvents* e, DWORD* cookie) override {
    if (!e || !cookie) return E_INVALIDARG;
    Sink sink{e, nullptr};
    // The sink owns this reference, and a second one from QueryInterface if the handler has
    // control events. Unadvise or the destructor releases both.
    e->AddRef();
    // As Windows does, the handler is asked for its control events too.
    void* controls = nullptr;
    if (SUCCEEDED(e->QueryInterface(IID_IFileDialogControlEvents, &controls)))
      sink.controls = static_cast<IFileDialogControlEvents*>(controls);
    // Counting up before use makes the first cookie 1, and a cookie is not handed out again after
    // Unadvise.
    events_[++nextCookie_] = sink;
    *cookie = nextCookie_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override {
    auto it = events_.find(cookie);
    if (it == events_.end()) return E_INVALIDARG;
    // Copied and erased before the releases, so code that runs when a handler is destroyed no
    // longer finds it in the map.
    Sink sink = it->second;
    events_.erase(it);
    sink.events->Release();
    if (sink.controls) sink.controls->Release();
    return S_OK;
  }
  // Replaces the whole set, including the initial flags; to add one, read them with GetOptions
  // first.
  HRESULT STDMETHODCALLTYPE SetOptions(FILEOPENDIALOGOPTIONS fos) override {
    options_ = fos;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetOptions(FILEOPENDIALOGOPTIONS* fos) override {
    if (!fos) return E_POINTER;
    *fos = options_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetDefaultFolder(IShellItem* psi) override {
    if (!psi) return E_INVALIDARG;
    defaultFolder_ = ItemPath(psi);
    return defaultFolder_.empty() ? E_INVALIDARG : S_OK;
  }
  // Takes precedence over the default folder, but is read only when Show opens the dialog; a call
  // made while it is shown does not move it.
  HRESULT STDMETHODCALLTYPE SetFolder(IShellItem* psi) override {
    if (!psi) return E_INVALIDARG;
    folder_ = ItemPath(psi);
    return folder_.empty() ? E_INVALIDARG : S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetFolder(IShellItem** ppsi) override {
    if (!ppsi) return E_POINTER;
    // While shown, the folder the dialog opened in; otherwise the one the next Show would use.
    const std::u16string& folder = window_ ? current_ : folder_.empty() ? defaultFolder_ : folder_;
    if (folder.empty()) {
      *ppsi = nullptr;
      return E_FAIL;
    }
    *ppsi = new ShellItem(folder);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetCurrentSelection(IShellItem** ppsi) override {
    if (!ppsi) return E_POINTER;
    if (selection_.empty()) {
      *ppsi = nullptr;
      return E_FAIL;
    }
    *ppsi = new ShellItem(selection_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetFileName(LPCWSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetFileName(LPWSTR* name) override { return CopyText(NameOf(selection_), name); }
  HRESULT STDMETHODCALLTYPE SetTitle(LPCWSTR t) override {
    title_ = t ? t : u"";
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetOkButtonLabel(LPCWSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetFileNameLabel(LPCWSTR) override { return S_OK; }
  // Fails until a choice has passed the handlers' file-OK. Each successful call makes a new item
  // that the caller must release.
  HRESULT STDMETHODCALLTYPE GetResult(IShellItem** ppsi) override {
    if (!ppsi) return E_POINTER;
    if (result_.empty()) {
      *ppsi = nullptr;
      return E_UNEXPECTED;
    }
    *ppsi = new ShellItem(result_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE AddPlace(IShellItem* psi, FDAP) override { return psi ? S_OK : E_INVALIDARG; }
  HRESULT STDMETHODCALLTYPE SetDefaultExtension(LPCWSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Close(HRESULT) override {
    // Takes the same posted route as a cancelling Pick, so a handler may call this from within an
    // event and return before the dialog ends.
    if (window_) PostMessageW(window_, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetClientGuid(REFGUID) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE ClearClientData() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetFilter(IUnknown*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetResults(IShellItemArray** out) override {
    if (!out) return E_POINTER;
    if (result_.empty()) {
      *out = nullptr;
      return E_UNEXPECTED;
    }
    *out = new ShellItemArray({result_});
    return S_OK;
  }
  // Having no selection is not an error here, unlike in GetCurrentSelection: the caller gets an
  // empty array.
  HRESULT STDMETHODCALLTYPE GetSelectedItems(IShellItemArray** out) override {
    if (!out) return E_POINTER;
    *out = new ShellItemArray(selection_.empty() ? std::vector<std::u16string>{} : std::vector<std::u16string>{selection_});
    return S_OK;
  }

 private:
  // Both pointers are owned references; controls is null when the handler offers no control
  // events.
  struct Sink {
    IFileDialogEvents* events;
    IFileDialogControlEvents* controls;
  };

  static std::u16string NameOf(const std::u16string& path) {
    size_t slash = path.find_last_of(u'\\');
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
  }

  void Note(const std::string& text) {
    if (session_) session_->entry().notes.push_back(text);
  }

  // What the dialog itself turns away under its options.
  std::string Refusal(const std::u16string& path) const {
    // An empty return means the path is accepted. Shares are settled by FOS_FORCEFILESYSTEM alone
    // and skip the existence checks.
    bool share = IsShare(path);
    if ((options_ & FOS_FORCEFILESYSTEM) && share) return "not a file-system item";
    if (share) return {};
    DWORD attr = GetFileAttributesW(path.c_str());
    if ((options_ & FOS_FILEMUSTEXIST) && attr == INVALID_FILE_ATTRIBUTES) return "the file does not exist";
    if (options_ & FOS_PATHMUSTEXIST) {
      size_t slash = path.find_last_of(u'\\');
      // Keeps the backslash of a drive root: "C:\a.txt" gives "C:\", since "C:" alone would mean
      // the current directory of that drive. "C:\docs\a.txt" gives "C:\docs".
      std::u16string folder = slash == std::u16string::npos ? std::u16string() : path.substr(0, slash == 2 ? 3 : slash);
      DWORD f = GetFileAttributesW(folder.c_str());
      if (f == INVALID_FILE_ATTRIBUTES || !(f & FILE_ATTRIBUTE_DIRECTORY)) return "the folder does not exist";
    }
    return {};
  }

  // The handlers as they are now, each held for the call (one may
  // unadvise itself while it is called).
  template <class Call>
  HRESULT ForEachHandler(Call call) {
    HRESULT answer = S_OK;
    std::vector<IFileDialogEvents*> copy;
    // Working on a copy keeps the loop valid when a handler advises or unadvises during its call,
    // and the extra reference keeps each one alive until its turn is over.
    for (auto& [cookie, sink] : events_) {
      sink.events->AddRef();
      copy.push_back(sink.events);
    }
    for (IFileDialogEvents* e : copy) {
      // One S_FALSE decides the answer, yet the remaining handlers are still called.
      if (call(e) == S_FALSE) answer = S_FALSE;
      e->Release();
    }
    return answer;
  }

  // Calls every advised handler; S_FALSE when one of them answers it.
  HRESULT Notify(HRESULT (STDMETHODCALLTYPE IFileDialogEvents::*method)(IFileDialog*)) {
    return ForEachHandler([&](IFileDialogEvents* e) { return (e->*method)(this); });
  }

  std::map<DWORD, Sink> events_;
  DWORD nextCookie_ = 0;
  FILEOPENDIALOGOPTIONS options_ = FOS_PATHMUSTEXIST | FOS_FILEMUSTEXIST | FOS_NOCHANGEDIR;
  UINT typeIndex_ = 1;
  // selection_ is the candidate and result_ the accepted choice. folder_ and defaultFolder_ come
  // from the caller; current_ is what Show picked from them.
  std::u16string title_, filters_, selection_, result_, folder_, defaultFolder_, current_;
  // Also serves as the shown flag: non-null from the moment the controls exist until the modal
  // loop is over.
  HWND window_ = nullptr;
  platform::ui::ModalSession* session_ = nullptr;
};

INT_PTR CALLBACK ItemDialogProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  auto* d = reinterpret_cast<FileOpenDialog*>(GetWindowLongPtrW(dlg, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG: return TRUE;
    case kScriptedFileMessage:
      // lp points to the picked path, which is copied into a string before Pick runs. A null
      // pointer becomes an empty path, which cancels.
      if (d) d->Pick(lp ? std::u16string(reinterpret_cast<LPCWSTR>(lp)) : std::u16string());
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wp) == IDOK) {
        if (d) d->PressOpen();
        return TRUE;
      }
      if (LOWORD(wp) == IDCANCEL) {
        // result_ is still empty on this path, so Show reports a cancel.
        EndDialog(dlg, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    default: return FALSE;
  }
}

HRESULT CreateFileOpenDialog(REFIID riid, void** ppv) {
  auto* d = new FileOpenDialog;
  HRESULT hr = d->QueryInterface(riid, ppv);
  // Drops the creator's reference. After a successful query the caller holds the only one left;
  // after a failed query this destroys the dialog.
  d->Release();
  return hr;
}

struct RegisterClasses {
  // Runs during static initialisation, which makes the dialog's class id known without an explicit
  // call.
  RegisterClasses() { platform::RegisterBuiltinClass(CLSID_FileOpenDialog, CreateFileOpenDialog); }
} g_registerClasses;

}  // namespace
}  // namespace platform::user

WINBASEAPI HRESULT WINAPI SHCreateItemFromParsingName(LPCWSTR path, void*, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  // Only the text is checked: a path that does not exist still gives an item.
  if (!path || !*path) return E_INVALIDARG;
  try {
    auto* item = new platform::user::ShellItem(path);
    HRESULT hr = item->QueryInterface(riid, ppv);
    item->Release();
    return hr;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

WINBASEAPI HRESULT WINAPI SHCreateItemInKnownFolder(REFKNOWNFOLDERID kfid, DWORD, LPCWSTR item, REFIID riid,
                                                    void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  // The network folder is the one known folder served here.
  if (kfid != FOLDERID_NetworkFolder) return E_INVALIDARG;
  try {
    std::u16string path = platform::user::kNetworkFolderParsingName;
    // Without an item name the result is the network folder itself; otherwise the name is appended
    // after a backslash.
    if (item && *item) path += u"\\" + std::u16string(item);
    auto* made = new platform::user::ShellItem(path);
    HRESULT hr = made->QueryInterface(riid, ppv);
    made->Release();
    return hr;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}
