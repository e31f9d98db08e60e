// Pickers, help and the shell, answered by the scripted user or recorded in
// the UI journal. Nothing here starts a program or opens a connection.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/paths.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "user_internal.h"
#include "win32/com.h"
#include "win32/files.h"
#include "win32/shell.h"
#include "win32/system.h"

namespace platform::user {
namespace {

thread_local DWORD t_commDlgError = 0;

std::u16string Str(LPCWSTR s) { return s ? std::u16string(s) : std::u16string(); }
std::u16string Str(LPCSTR s) { return s ? platform::FromAnsi(s) : std::u16string(); }

// A folder's existence as the system root's files map it.
bool FolderExists(const std::u16string& path) {
  DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool FileExists(const std::u16string& path) {
  DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

std::u16string ParentOf(const std::u16string& path) {
  size_t slash = path.find_last_of(u"\\/");
  return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash == 2 ? 3 : slash);
}

BOOL RunFilePicker(LPOPENFILENAMEW ofn, bool save) {
  namespace ui = platform::ui;
  t_commDlgError = 0;
  if (!ofn || ofn->lStructSize != sizeof(OPENFILENAMEW)) {
    t_commDlgError = CDERR_STRUCTSIZE;
    return FALSE;
  }
  if (!ofn->lpstrFile || ofn->nMaxFile == 0) {
    t_commDlgError = CDERR_INITIALIZATION;
    return FALSE;
  }
  ui::JournalEntry entry;
  entry.caption = Str(ofn->lpstrTitle);
  entry.flags = ofn->Flags;
  // The filter pairs as one text: "JPG Images|*.jpg|...".
  for (LPCWSTR f = ofn->lpstrFilter; f && *f; f += std::char_traits<char16_t>::length(f) + 1) {
    if (!entry.text.empty()) entry.text += u"|";
    entry.text += f;
  }
  if (ui::IsSpoolerHost()) {
    entry.kind = ui::Kind::Picker;
    entry.by = "refused";
    ui::Record(entry);
    t_commDlgError = CDERR_DIALOGFAILURE;
    return FALSE;
  }
  ui::ModalSession session(ui::Kind::Picker, ofn->hwndOwner, entry);
  long long number = 0;
  std::u16string path;
  if (!session.TakeAnswer(&number, &path) || path.empty()) {
    session.Finish(0, session.scripted() ? "script" : "policy");
    return FALSE;
  }
  // The dialog itself turns away what its flags forbid; the person then
  // gives up (the picker is cancelled).
  auto refuse = [&](const std::string& why) {
    session.entry().answerText = path;
    session.entry().notes.push_back("refused " + platform::ToUtf8(path) + ": " + why);
    session.Finish(0, "script");
    return FALSE;
  };
  if ((ofn->Flags & OFN_PATHMUSTEXIST) && !FolderExists(ParentOf(path))) return refuse("the folder does not exist");
  if ((ofn->Flags & OFN_FILEMUSTEXIST) && !save && !FileExists(path)) return refuse("the file does not exist");
  if (path.size() + 1 > ofn->nMaxFile) {
    // The size needed goes into the first two bytes of the buffer.
    WORD need = (WORD)std::min<size_t>(path.size() + 1, 0xFFFF);
    if (ofn->nMaxFile >= 1) std::memcpy(ofn->lpstrFile, &need, sizeof need);
    t_commDlgError = FNERR_BUFFERTOOSMALL;
    session.entry().answerText = path;
    session.entry().notes.push_back("the caller's buffer is too small");
    session.Finish(0, "script");
    return FALSE;
  }
  std::memcpy(ofn->lpstrFile, path.c_str(), (path.size() + 1) * sizeof(char16_t));
  size_t slash = path.find_last_of(u"\\/");
  size_t nameAt = slash == std::u16string::npos ? 0 : slash + 1;
  size_t dot = path.find_last_of(u'.');
  ofn->nFileOffset = (WORD)nameAt;
  ofn->nFileExtension = (WORD)(dot != std::u16string::npos && dot > nameAt ? dot + 1 : path.size());
  if (ofn->lpstrFileTitle && ofn->nMaxFileTitle) CopyOut(path.substr(nameAt), ofn->lpstrFileTitle, (int)ofn->nMaxFileTitle);
  session.entry().answerText = path;
  session.Finish(1, "script");
  return TRUE;
}

// An item list of ours: one item holding what the item is (a word) and its
// path's UTF-16 text, then the terminating zero-sized item.
enum class ItemKind : uint16_t { FileSystem = 0, Virtual = 1, Printer = 2 };

PIDLIST_ABSOLUTE MakeIdList(const std::u16string& path, ItemKind kind = ItemKind::FileSystem) {
  size_t bytes = path.size() * 2;
  size_t total = 2 + 2 + bytes + 2;
  auto* p = static_cast<BYTE*>(CoTaskMemAlloc(total));
  if (!p) return nullptr;
  USHORT cb = (USHORT)(2 + 2 + bytes);
  const uint16_t k = static_cast<uint16_t>(kind);
  std::memcpy(p, &cb, 2);
  std::memcpy(p + 2, &k, 2);
  std::memcpy(p + 4, path.data(), bytes);
  std::memset(p + 4 + bytes, 0, 2);
  return reinterpret_cast<PIDLIST_ABSOLUTE>(p);
}

std::u16string IdListPath(PCIDLIST_ABSOLUTE pidl, ItemKind* kind = nullptr) {
  if (kind) *kind = ItemKind::FileSystem;
  if (!pidl) return {};
  USHORT cb;
  std::memcpy(&cb, pidl, 2);
  if (cb < 4) return {};
  uint16_t k;
  std::memcpy(&k, reinterpret_cast<const BYTE*>(pidl) + 2, 2);
  if (kind) *kind = static_cast<ItemKind>(k);
  std::u16string s((cb - 4) / 2, u'\0');
  std::memcpy(s.data(), reinterpret_cast<const BYTE*>(pidl) + 4, s.size() * 2);
  return s;
}

// "\\server\printer": what a printer browse can give.
bool IsPrinterSharePath(const std::u16string& path) {
  if (path.size() < 5 || path.rfind(u"\\\\", 0) != 0) return false;
  size_t sep = path.find(u'\\', 2);
  return sep != std::u16string::npos && sep > 2 && sep + 1 < path.size() && path.find(u'\\', sep + 1) == std::u16string::npos;
}

constexpr int kBrowseTitle = 14146;
constexpr int kBrowseTree = 14145;
constexpr int kBrowseEdit = 14148;
constexpr int kBrowseNewFolder = 14150;

struct BrowseState {
  LPBROWSEINFOW info = nullptr;
  std::u16string selected;
};

bool BrowsesPrinters(const BrowseState* st) { return (st->info->ulFlags & BIF_BROWSEFORPRINTER) != 0; }

INT_PTR CALLBACK BrowseProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  auto* st = reinterpret_cast<BrowseState*>(GetWindowLongPtrW(dlg, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(dlg, DWLP_USER, lp);
      st = reinterpret_cast<BrowseState*>(lp);
      if (st->info->lpfn) st->info->lpfn(dlg, BFFM_INITIALIZED, 0, st->info->lParam);
      return TRUE;
    case kScriptedFileMessage: {
      // The person picks the item and presses OK; an empty path: Cancel.
      std::u16string path = Str(reinterpret_cast<LPCWSTR>(lp));
      if (path.empty()) {
        PostMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return TRUE;
      }
      SendMessageW(dlg, BFFM_SETSELECTIONW, TRUE, (LPARAM)path.c_str());
      SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(dlg, IDOK));
      return TRUE;
    }
    case BFFM_SETSELECTIONW: {
      // lParam is a path when wParam is TRUE, an item list otherwise.
      std::u16string path = wp ? Str(reinterpret_cast<LPCWSTR>(lp)) : IdListPath(reinterpret_cast<PCIDLIST_ABSOLUTE>(lp));
      st->selected = path;
      SetDlgItemTextW(dlg, kBrowseEdit, path.c_str());
      if (st->info->lpfn) {
        PIDLIST_ABSOLUTE pidl = MakeIdList(path, BrowsesPrinters(st) && IsPrinterSharePath(path) ? ItemKind::Printer
                                                                                                   : ItemKind::FileSystem);
        st->info->lpfn(dlg, BFFM_SELCHANGED, (LPARAM)pidl, st->info->lParam);
        CoTaskMemFree(pidl);
      }
      return TRUE;
    }
    case BFFM_ENABLEOK: EnableWindow(GetDlgItem(dlg, IDOK), lp != 0); return TRUE;
    case BFFM_SETSTATUSTEXTW: return TRUE;
    case BFFM_SETOKTEXT: SetDlgItemTextW(dlg, IDOK, reinterpret_cast<LPCWSTR>(lp)); return TRUE;
    case WM_COMMAND:
      if (LOWORD(wp) == IDOK) {
        char16_t typed[MAX_PATH] = {};
        GetDlgItemTextW(dlg, kBrowseEdit, typed, MAX_PATH);
        std::u16string path = typed[0] ? std::u16string(typed) : st->selected;
        // A printer browse gives printers of the network, never folders.
        bool valid = !path.empty() && (BrowsesPrinters(st) ? IsPrinterSharePath(path) : FolderExists(path));
        if (!valid && (st->info->ulFlags & BIF_VALIDATE)) {
          // The callback may keep the browser open (a non-zero answer).
          int keep = st->info->lpfn ? st->info->lpfn(dlg, BFFM_VALIDATEFAILEDW, (LPARAM)path.c_str(), st->info->lParam) : 0;
          if (keep) return TRUE;
          EndDialog(dlg, IDCANCEL);
          return TRUE;
        }
        if (!valid) return TRUE;  // OK does nothing until an item is chosen
        st->selected = path;
        EndDialog(dlg, IDOK);
        return TRUE;
      }
      if (LOWORD(wp) == IDCANCEL) {
        EndDialog(dlg, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    default: return FALSE;
  }
}

struct HelpState {
  std::mutex mu;
  HWND window = nullptr;
  DWORD_PTR cookie = 0;
};
HelpState& Help() {
  static auto* h = new HelpState;
  return *h;
}

void RecordCall(platform::ui::Kind kind, std::u16string caption, std::u16string text, DWORD flags, long long answer,
                std::vector<std::string> notes = {}) {
  platform::ui::JournalEntry e;
  e.kind = kind;
  e.caption = std::move(caption);
  e.text = std::move(text);
  e.flags = flags;
  e.answer = answer;
  e.by = "call";
  e.notes = std::move(notes);
  platform::ui::Record(std::move(e));
}

std::u16string ShellText(const std::u16string& verb, const std::u16string& file, const std::u16string& params,
                         const std::u16string& dir) {
  std::u16string t = (verb.empty() ? u"(default)" : verb) + u" " + file;
  if (!params.empty()) t += u" " + params;
  if (!dir.empty()) t += u" in " + dir;
  return t;
}

}  // namespace
}  // namespace platform::user

using namespace platform::user;

WINBASEAPI BOOL WINAPI GetOpenFileNameW(LPOPENFILENAMEW ofn) {
  try {
    return RunFilePicker(ofn, false);
  } catch (...) {
    t_commDlgError = CDERR_DIALOGFAILURE;
    return FALSE;
  }
}

WINBASEAPI BOOL WINAPI GetSaveFileNameW(LPOPENFILENAMEW ofn) {
  try {
    return RunFilePicker(ofn, true);
  } catch (...) {
    t_commDlgError = CDERR_DIALOGFAILURE;
    return FALSE;
  }
}

WINBASEAPI DWORD WINAPI CommDlgExtendedError(void) { return t_commDlgError; }

WINBASEAPI PIDLIST_ABSOLUTE WINAPI SHBrowseForFolderW(LPBROWSEINFOW bi) {
  namespace ui = platform::ui;
  if (!bi) return nullptr;
  try {
    ui::JournalEntry entry;
    entry.text = Str(bi->lpszTitle);
    entry.flags = bi->ulFlags;
    if (ui::IsSpoolerHost()) {
      entry.kind = ui::Kind::Folder;
      entry.by = "refused";
      ui::Record(entry);
      return nullptr;
    }
    const bool printers = (bi->ulFlags & BIF_BROWSEFORPRINTER) != 0;
    HWND owner = IsWindow(bi->hwndOwner) ? bi->hwndOwner : nullptr;
    HWND dlg = CreateWindowExW(WS_EX_DLGMODALFRAME, WC_DIALOG, printers ? u"Browse for Printer" : u"Browse For Folder",
                               WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 200, 150, 320, 400, owner, nullptr,
                               nullptr, nullptr);
    if (!dlg) return nullptr;
    auto w = Find(dlg);
    w->isDialog = true;
    w->defaultId = IDOK;
    SetWindowLongPtrW(dlg, DWLP_DLGPROC, (LONG_PTR)BrowseProc);
    auto child = [&](const char16_t* cls, const char16_t* text, DWORD style, int id, int x, int y, int cx, int cy) {
      return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, cx, cy, dlg, (HMENU)(uintptr_t)id,
                             nullptr, nullptr);
    };
    child(u"Static", Str(bi->lpszTitle).c_str(), SS_LEFT, kBrowseTitle, 10, 10, 300, 30);
    HWND tree = child(WC_TREEVIEWW, u"", WS_TABSTOP | WS_BORDER, kBrowseTree, 10, 45, 300, 260);
    // The tree starts at the root the caller gave (the desktop otherwise).
    ItemKind rootKind = ItemKind::FileSystem;
    std::u16string root = IdListPath(bi->pidlRoot, &rootKind);
    std::u16string rootName = root == platform::user::kNetworkFolderParsingName ? std::u16string(kNetworkFolderName)
                              : root.empty()                                    ? std::u16string(u"Desktop")
                                                                                : root;
    TVINSERTSTRUCTW top{};
    top.hParent = TVI_ROOT;
    top.hInsertAfter = TVI_LAST;
    top.item.mask = TVIF_TEXT;
    top.item.pszText = rootName.data();
    SendMessageW(tree, TVM_INSERTITEMW, 0, (LPARAM)&top);
    HWND edit = child(u"Edit", u"", WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, kBrowseEdit, 10, 315, 300, 22);
    if (!(bi->ulFlags & BIF_EDITBOX)) ShowWindow(edit, SW_HIDE);
    // The new dialog style has its new-folder button at the left; the old
    // style keeps that place at the right, after OK and Cancel.
    const bool newStyle = (bi->ulFlags & BIF_NEWDIALOGSTYLE) != 0;
    HWND newFolder = child(u"Button", u"&Make New Folder", WS_TABSTOP, kBrowseNewFolder, newStyle ? 10 : 225, 350,
                           newStyle ? 110 : 85, 26);
    if (bi->ulFlags & BIF_NONEWFOLDERBUTTON) ShowWindow(newFolder, SW_HIDE);
    child(u"Button", u"OK", WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, newStyle ? 130 : 35, 350, 85, 26);
    child(u"Button", u"Cancel", WS_TABSTOP, IDCANCEL, newStyle ? 225 : 130, 350, 85, 26);
    BrowseState st;
    st.info = bi;
    SendMessageW(dlg, WM_INITDIALOG, 0, (LPARAM)&st);
    // The script's "file" actions pick items (kScriptedFileMessage).
    INT_PTR r = RunModal(dlg, ui::Kind::Folder, entry, nullptr);
    if (r != IDOK || st.selected.empty()) return nullptr;
    if (bi->pszDisplayName) {
      size_t slash = st.selected.find_last_of(u"\\/");
      CopyOut(slash == std::u16string::npos ? st.selected : st.selected.substr(slash + 1), bi->pszDisplayName, MAX_PATH);
    }
    return MakeIdList(st.selected, printers ? ItemKind::Printer : ItemKind::FileSystem);
  } catch (...) {
    return nullptr;
  }
}

WINBASEAPI BOOL WINAPI SHGetPathFromIDListW(PCIDLIST_ABSOLUTE pidl, LPWSTR out) {
  if (!out) return FALSE;
  out[0] = 0;
  ItemKind kind = ItemKind::FileSystem;
  std::u16string path = IdListPath(pidl, &kind);
  if (path.empty() || path.size() >= MAX_PATH || kind == ItemKind::Virtual) return FALSE;
  // A printer of the network gives its share path; a folder on a share is
  // no file path here.
  if (kind == ItemKind::Printer ? !IsPrinterSharePath(path) : path.rfind(u"\\\\", 0) == 0) return FALSE;
  CopyOut(path, out, MAX_PATH);
  return TRUE;
}

WINBASEAPI HRESULT WINAPI SHGetSpecialFolderLocation(HWND, int csidl, PIDLIST_ABSOLUTE* ppidl) {
  if (!ppidl) return E_INVALIDARG;
  *ppidl = nullptr;
  try {
    if ((csidl & 0xFF) == CSIDL_NETWORK) {
      *ppidl = MakeIdList(platform::user::kNetworkFolderParsingName, ItemKind::Virtual);
    } else {
      char16_t path[MAX_PATH] = {};
      HRESULT hr = SHGetFolderPathW(nullptr, csidl, nullptr, 0, path);
      if (FAILED(hr)) return hr;
      *ppidl = MakeIdList(path);
    }
    return *ppidl ? S_OK : E_OUTOFMEMORY;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

WINBASEAPI void WINAPI ILFree(PIDLIST_ABSOLUTE pidl) { CoTaskMemFree(pidl); }

WINBASEAPI HINSTANCE WINAPI ShellExecuteW(HWND, LPCWSTR verb, LPCWSTR file, LPCWSTR params, LPCWSTR dir, INT show) {
  RecordCall(platform::ui::Kind::Shell, u"ShellExecute", ShellText(Str(verb), Str(file), Str(params), Str(dir)),
             (DWORD)show, 42);
  return (HINSTANCE)(uintptr_t)42;
}

WINBASEAPI HINSTANCE WINAPI ShellExecuteA(HWND, LPCSTR verb, LPCSTR file, LPCSTR params, LPCSTR dir, INT show) {
  RecordCall(platform::ui::Kind::Shell, u"ShellExecute", ShellText(Str(verb), Str(file), Str(params), Str(dir)),
             (DWORD)show, 42);
  return (HINSTANCE)(uintptr_t)42;
}

WINBASEAPI BOOL WINAPI ShellExecuteExW(SHELLEXECUTEINFOW* info) {
  if (!info || info->cbSize != sizeof(SHELLEXECUTEINFOW)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  RecordCall(platform::ui::Kind::Shell, u"ShellExecuteEx",
             ShellText(Str(info->lpVerb), Str(info->lpFile), Str(info->lpParameters), Str(info->lpDirectory)),
             info->fMask, 42);
  info->hInstApp = (HINSTANCE)(uintptr_t)42;
  info->hProcess = nullptr;
  return TRUE;
}

WINBASEAPI BOOL WINAPI ShellExecuteExA(SHELLEXECUTEINFOA* info) {
  if (!info || info->cbSize != sizeof(SHELLEXECUTEINFOA)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  RecordCall(platform::ui::Kind::Shell, u"ShellExecuteEx",
             ShellText(Str(info->lpVerb), Str(info->lpFile), Str(info->lpParameters), Str(info->lpDirectory)),
             info->fMask, 42);
  info->hInstApp = (HINSTANCE)(uintptr_t)42;
  info->hProcess = nullptr;
  return TRUE;
}

WINBASEAPI DWORD WINAPI WNetAddConnection3W(HWND, LPNETRESOURCEW res, LPCWSTR, LPCWSTR user, DWORD flags) {
  if (!res || !res->lpRemoteName) return ERROR_INVALID_PARAMETER;
  DWORD answer = NO_ERROR;
  if (const char* v = std::getenv("TOV_WNET_RESULT")) answer = (DWORD)std::strtoul(v, nullptr, 10);
  // A connected share of another computer lets this process's file calls
  // in (a printer's remote name is no file share and connects nothing).
  if (answer == NO_ERROR) platform::ConnectNetworkShare(Str(res->lpRemoteName));
  std::vector<std::string> notes;
  if (user) notes.push_back("user " + platform::ToUtf8(user));
  // The password is never recorded.
  RecordCall(platform::ui::Kind::Shell, u"WNetAddConnection3", Str(res->lpRemoteName), flags | (res->dwType << 16),
             answer, std::move(notes));
  return answer;
}

extern "C" WINBASEAPI void WINAPI PrintUIEntryW(HWND, HINSTANCE, LPCWSTR cmd, int show) {
  RecordCall(platform::ui::Kind::Shell, u"PrintUIEntry", Str(cmd), (DWORD)show, 0);
}

WINBASEAPI HWND WINAPI HtmlHelpW(HWND caller, LPCWSTR file, UINT command, DWORD_PTR data) {
  try {
    auto& h = Help();
    HWND answer = nullptr;
    std::u16string text = Str(file);
    switch (command) {
      case HH_INITIALIZE: {
        std::lock_guard<std::mutex> lock(h.mu);
        h.cookie = 0x7F01;
        if (data) *reinterpret_cast<DWORD_PTR*>(data) = h.cookie;
        break;
      }
      case HH_DISPLAY_TOPIC:
      case HH_HELP_CONTEXT:
      case HH_DISPLAY_TOC:
      case HH_DISPLAY_INDEX: {
        HWND window;
        {
          std::lock_guard<std::mutex> lock(h.mu);
          window = h.window;
        }
        if (!IsWindow(window)) {
          // The viewer's window: hidden, since nothing is shown here, but a
          // window its caller can restyle (mirrored for right-to-left UIs).
          static std::once_flag once;
          std::call_once(once, [] { RegisterSystemClass(u"HH Parent", DefWindowProcW, 0, 0); });
          window = CreateWindowExW(0, u"HH Parent", u"HTML Help", WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 600, 400,
                                   nullptr, nullptr, nullptr, nullptr);
          std::lock_guard<std::mutex> lock(h.mu);
          h.window = window;
        }
        if (command == HH_HELP_CONTEXT) text += u" #" + platform::FromUtf8(std::to_string((unsigned long long)data));
        answer = window;
        break;
      }
      case HH_CLOSE_ALL: {
        HWND window;
        {
          std::lock_guard<std::mutex> lock(h.mu);
          window = h.window;
          h.window = nullptr;
        }
        if (IsWindow(window)) DestroyWindow(window);
        break;
      }
      case HH_TP_HELP_WM_HELP:
      case HH_TP_HELP_CONTEXTMENU: answer = caller; break;
      default: break;
    }
    (void)caller;
    RecordCall(platform::ui::Kind::Help, u"HtmlHelp", text, command, (long long)(answer != nullptr));
    return answer;
  } catch (...) {
    return nullptr;
  }
}

WINBASEAPI BOOL WINAPI WinHelpW(HWND, LPCWSTR file, UINT command, ULONG_PTR data) {
  std::u16string text = Str(file);
  if (command == HELP_CONTEXT || command == HELP_CONTEXTPOPUP)
    text += u" #" + platform::FromUtf8(std::to_string((unsigned long long)data));
  RecordCall(platform::ui::Kind::Help, u"WinHelp", text, command, 1);
  return TRUE;
}
