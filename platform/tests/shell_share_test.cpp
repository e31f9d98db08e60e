// The shell's ways to a printer another computer shares: the folder browser
// in its printer mode from the Network, the item dialog in the Network known
// folder with its handlers and window, OLE, and another computer's file
// shares, which refuse until connected.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "platform/ui.h"
#include "test_root.h"
#include "ui_test.h"
#include "win32/windows.h"

namespace shell_share_test {

namespace {

// Drives shell dialogs with scripted answers and checks what callers see: return values, callbacks
// in order, and the journal entry a dialog leaves. A script is set before the dialog call that
// uses it, and an answer turned down by the validation or the handler lets the script's next
// answer be tried. The last test opens no dialog and works on registered network shares, first
// refused and then connected. Texts are narrowed unit by unit for readable messages, which suits
// the ASCII names used here.
std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

class ShellShares : public tovtest::UiTest {
 protected:
  // Puts a real folder and file on drive C, so that a script can pick things that exist and are
  // still not printers.
  void SetUp() override {
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Pics", nullptr));
    HANDLE f = CreateFileW(u"C:\\Pics\\logo.jpg", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    // Opened with share mode 0, so the handle is closed at once to let others open the file.
    CloseHandle(f);
  }
  tovtest::TempRoot root_;
};

// What the browse callback saw. It is reached through the lParam of BROWSEINFOW, so it must live
// until SHBrowseForFolderW returns.
struct Browse {
  std::vector<UINT> calls;
  RECT spare{}, ok{}, cancel{};
  bool okEnabled = false;
};

RECT InDialog(HWND dialog, int id) {
  RECT r{};
  GetWindowRect(GetDlgItem(dialog, id), &r);
  // A RECT is mapped as two points, from screen coordinates to the dialog's client area, so that
  // positions compare wherever the dialog stands.
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

int CALLBACK RecordBrowse(HWND dialog, UINT message, LPARAM, LPARAM data) {
  auto* b = reinterpret_cast<Browse*>(data);
  b->calls.push_back(message);
  // The controls are measured now because they exist only while the dialog is open, and the test
  // checks them after it has closed.
  if (message == BFFM_INITIALIZED) {
    b->spare = InDialog(dialog, 14150);
    b->ok = InDialog(dialog, IDOK);
    b->cancel = InDialog(dialog, IDCANCEL);
  }
  // For a failed validation, a nonzero answer keeps the browser open and zero would close it. The
  // other messages need no answer.
  return message == BFFM_VALIDATEFAILEDW ? 1 : 0;
}

TEST_F(ShellShares, ThePrinterBrowseFromTheNetworkGivesOnlyPrintersAndTheirSharePaths) {
  PIDLIST_ABSOLUTE network = nullptr;
  ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_NETWORK, &network), S_OK);
  // Holds a character beforehand, so the check for an empty string proves that the failing call
  // cleared it.
  char16_t path[MAX_PATH] = {u'x'};
  EXPECT_FALSE(SHGetPathFromIDListW(network, path)) << "the Network is no file-system folder";
  EXPECT_EQ(path[0], 0);

  // A folder does not pass a printer browse's validation: the callback keeps
  // the browser open and the next pick, a printer, is taken.
  Script("folder text~\"shared\" : file \"C:\\\\Pics\"; file \"\\\\\\\\srv\\\\Office\"");
  Browse record;
  char16_t name[MAX_PATH] = {};
  BROWSEINFOW bi{};
  bi.pidlRoot = network;
  bi.pszDisplayName = name;
  bi.lpszTitle = u"Choose a shared printer:";
  bi.ulFlags = BIF_BROWSEFORPRINTER | BIF_VALIDATE | BIF_NONEWFOLDERBUTTON | BIF_NEWDIALOGSTYLE;
  bi.lpfn = RecordBrowse;
  // Handed back to RecordBrowse as its data argument.
  bi.lParam = reinterpret_cast<LPARAM>(&record);
  // Runs the whole script: C:\Pics is selected, fails validation and is held by the callback; then
  // \\srv\Office is selected and accepted. That gives the four calls checked below.
  PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&bi);
  ASSERT_NE(chosen, nullptr);
  EXPECT_TRUE(SHGetPathFromIDListW(chosen, path));
  EXPECT_EQ(std::u16string(path), u"\\\\srv\\Office");
  EXPECT_EQ(std::u16string(name), u"Office");
  // The caller owns the returned list and frees it with the COM task allocator.
  CoTaskMemFree(chosen);
  EXPECT_EQ(record.calls, (std::vector<UINT>{BFFM_INITIALIZED, BFFM_SELCHANGED, BFFM_VALIDATEFAILEDW,
                                             BFFM_SELCHANGED}));
  // The new dialog style: the spare control at the left of OK and Cancel.
  EXPECT_LT(record.spare.left, record.ok.left);
  EXPECT_LT(record.ok.left, record.cancel.left);
  auto journal = platform::ui::Journal();
  // Two picks but one dialog, hence one entry with the final answer.
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_EQ(journal[0].kind, platform::ui::Kind::Folder);
  EXPECT_EQ(journal[0].caption, u"Browse for Printer");
  EXPECT_EQ(journal[0].answer, IDOK);

  // The old style keeps the spare control's place at the right; a share
  // folder deeper than a printer is no printer; "file" with no path cancels.
  platform::ui::ClearJournal();
  // The callback appends to calls, so the record of the first browse has to go before the second.
  record = Browse{};
  // Without BIF_NEWDIALOGSTYLE the dialog takes the old layout; root, title and callback stay as
  // they were.
  bi.ulFlags = BIF_BROWSEFORPRINTER | BIF_VALIDATE;
  Script("folder : file \"\\\\\\\\srv\\\\Office\\\\x\"; file \"\"");
  EXPECT_EQ(SHBrowseForFolderW(&bi), nullptr);
  // The cancel itself adds no callback: the list ends with the refused folder.
  EXPECT_EQ(record.calls, (std::vector<UINT>{BFFM_INITIALIZED, BFFM_SELCHANGED, BFFM_VALIDATEFAILEDW}));
  EXPECT_LT(record.ok.left, record.cancel.left);
  EXPECT_LT(record.cancel.left, record.spare.left);
  EXPECT_EQ(platform::ui::Journal().at(0).answer, IDCANCEL);
  // Freed only now, because bi.pidlRoot pointed to it during both browses.
  CoTaskMemFree(network);

  // A file-system folder's list keeps giving its path; a share folder none.
  PIDLIST_ABSOLUTE system = nullptr;
  ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_SYSTEM, &system), S_OK);
  EXPECT_TRUE(SHGetPathFromIDListW(system, path));
  EXPECT_EQ(std::u16string(path), u"C:\\Windows\\System32");
  CoTaskMemFree(system);
}

// A handler that records what the dialog tells it, reads the dialog's
// window while it is shown and turns down anything but shares.
class Recorder : public IFileDialogEvents, public IFileDialogControlEvents {
 public:
  // The class has two interface bases at different addresses, so each interface needs its own
  // cast. IUnknown is answered through the IFileDialogEvents base, which gives the object a single
  // identity.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_IFileDialogEvents) {
      *ppv = static_cast<IFileDialogEvents*>(this);
    } else if (riid == IID_IFileDialogControlEvents) {
      // Leaves a trace when the dialog asks for the second interface, which the test expects to
      // happen during Advise.
      asked.push_back("control events");
      *ppv = static_cast<IFileDialogControlEvents*>(this);
    } else {
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  // Counts without deleting, since the test keeps the object on its stack.
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  // S_FALSE from here keeps the dialog open; S_OK lets it close with the item.
  HRESULT STDMETHODCALLTYPE OnFileOk(IFileDialog* d) override { return Check(d, "ok"); }
  // Called before the folder is entered; S_OK permits the change. The name belongs to the callee
  // once returned and is freed here.
  HRESULT STDMETHODCALLTYPE OnFolderChanging(IFileDialog*, IShellItem* folder) override {
    LPWSTR name = nullptr;
    folder->GetDisplayName(SIGDN_NORMALDISPLAY, &name);
    asked.push_back("folder changing " + Narrow(name));
    CoTaskMemFree(name);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnFolderChange(IFileDialog*) override {
    asked.push_back("folder change");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnSelectionChange(IFileDialog* d) override { return Check(d, "selection"); }
  HRESULT STDMETHODCALLTYPE OnShareViolation(IFileDialog*, IShellItem*, FDE_SHAREVIOLATION_RESPONSE*) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnTypeChange(IFileDialog*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnOverwrite(IFileDialog*, IShellItem*, FDE_OVERWRITE_RESPONSE*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnItemSelected(IFileDialogCustomize*, DWORD, DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnButtonClicked(IFileDialogCustomize*, DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnCheckButtonToggled(IFileDialogCustomize*, DWORD, BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnControlActivating(IFileDialogCustomize*, DWORD) override { return S_OK; }

  // Records what the dialog shows at the moment of the event and decides on the item. Window and
  // selection are both optional: if a query fails, the text lacks that part, and an empty path is
  // refused.
  HRESULT Check(IFileDialog* d, const char* what) {
    IOleWindow* window = nullptr;
    HWND hwnd = nullptr;
    if (SUCCEEDED(d->QueryInterface(IID_IOleWindow, reinterpret_cast<void**>(&window)))) {
      window->GetWindow(&hwnd);
      window->Release();
    }
    IShellItem* item = nullptr;
    std::u16string path;
    if (SUCCEEDED(d->GetCurrentSelection(&item))) {
      LPWSTR text = nullptr;
      item->GetDisplayName(SIGDN_DESKTOPABSOLUTEPARSING, &text);
      path = text;
      CoTaskMemFree(text);
      item->Release();
    }
    // The mark needs both a window handle and an OK button inside it, so a bare handle does not
    // earn it.
    asked.push_back(std::string(what) + " " + Narrow(path) + (hwnd && GetDlgItem(hwnd, IDOK) ? " (window)" : ""));
    // rfind with position 0 tests the prefix: \\srv\Office begins with two backslashes and gives
    // S_OK, C:\Pics\logo.jpg gives S_FALSE.
    return path.rfind(u"\\\\", 0) == 0 ? S_OK : S_FALSE;
  }
  std::vector<std::string> asked;
  // The first reference is the test's own, so the count is 3 while advised and 1 again after
  // Unadvise.
  ULONG refs = 1;
};

TEST_F(ShellShares, TheItemDialogOpensInTheNetworkAndTellsItsHandlersAsWindowsDoes) {
  // OLE starts the thread's apartment like CoInitializeEx.
  ASSERT_EQ(OleInitialize(nullptr), S_OK);
  // Each call that started or joined the apartment is given back, so the
  // thread's next case starts one of its own.
  struct Apartment {
    // A destructor, so that a fatal check that leaves the test early still gives the apartment
    // back.
    ~Apartment() { OleUninitialize(); }
  } apartment;
  // S_FALSE means the thread was already initialised; it still counts as success and needs its own
  // OleUninitialize.
  EXPECT_EQ(OleInitialize(nullptr), S_FALSE);
  OleUninitialize();

  HMODULE shell = LoadLibraryW(u"shell32.dll");
  ASSERT_NE(shell, nullptr);
  using CreateFn = HRESULT(WINAPI*)(REFKNOWNFOLDERID, DWORD, LPCWSTR, REFIID, void**);
  auto create = reinterpret_cast<CreateFn>(GetProcAddress(shell, "SHCreateItemInKnownFolder"));
  ASSERT_NE(create, nullptr) << "found by name, as a caller of older systems must";
  IShellItem* network = nullptr;
  ASSERT_EQ(create(FOLDERID_NetworkFolder, KF_FLAG_DEFAULT, nullptr, IID_IShellItem, (void**)&network), S_OK);
  LPWSTR text = nullptr;
  ASSERT_EQ(network->GetDisplayName(SIGDN_NORMALDISPLAY, &text), S_OK);
  EXPECT_EQ(std::u16string(text), u"Network");
  CoTaskMemFree(text);
  // The Network has a display name but no file-system path to give.
  EXPECT_EQ(network->GetDisplayName(SIGDN_FILESYSPATH, &text), E_INVALIDARG);
  SFGAOF attributes = 0;
  // Two flags are asked for and one comes back, since the result holds just those asked flags that
  // apply.
  network->GetAttributes(SFGAO_FILESYSTEM | SFGAO_FOLDER, &attributes);
  EXPECT_EQ(attributes, SFGAOF(SFGAO_FOLDER));
  IShellItem* none = nullptr;
  // Any GUID that names no known folder serves here.
  EXPECT_EQ(create(IID_IUnknown, 0, nullptr, IID_IShellItem, (void**)&none), E_INVALIDARG);

  IFileOpenDialog* dialog = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog, (void**)&dialog),
            S_OK);
  ASSERT_EQ(dialog->SetDefaultFolder(network), S_OK);
  // The dialog still opens in the Network later, so it does not depend on this reference.
  network->Release();
  // The function pointer in create came from this module and is not called after this line.
  FreeLibrary(shell);
  dialog->SetOptions(FOS_PATHMUSTEXIST | FOS_ALLNONSTORAGEITEMS | FOS_NOCHANGEDIR);
  Recorder events;
  DWORD cookie = 0;
  ASSERT_EQ(dialog->Advise(&events, &cookie), S_OK);
  EXPECT_EQ(events.asked, (std::vector<std::string>{"control events"}));
  EXPECT_EQ(events.refs, 3u) << "held as its events and as its control events";
  IOleWindow* window = nullptr;
  ASSERT_EQ(dialog->QueryInterface(IID_IOleWindow, (void**)&window), S_OK);
  HWND hwnd = reinterpret_cast<HWND>(1);
  EXPECT_EQ(window->GetWindow(&hwnd), E_FAIL) << "no window before Show";

  // Drops the entry made by Advise, so the list below covers Show alone.
  events.asked.clear();
  Script("picker class=\"IFileOpenDialog\" : file \"C:\\\\Pics\\\\logo.jpg\"; dump; file \"\\\\\\\\srv\\\\Office\"");
  // The file is selected and confirmed, the handler answers S_FALSE and the dialog stays; the
  // share is selected and confirmed next and ends it with S_OK.
  EXPECT_EQ(dialog->Show(nullptr), S_OK);
  EXPECT_EQ(events.asked, (std::vector<std::string>{"folder changing Network", "folder change",
                                                    "selection C:\\Pics\\logo.jpg (window)",
                                                    "ok C:\\Pics\\logo.jpg (window)", "selection \\\\srv\\Office (window)",
                                                    "ok \\\\srv\\Office (window)"}));
  EXPECT_EQ(window->GetWindow(&hwnd), E_FAIL) << "no window after Show";
  window->Release();
  IShellItem* result = nullptr;
  ASSERT_EQ(dialog->GetResult(&result), S_OK);
  ASSERT_EQ(result->GetDisplayName(SIGDN_NORMALDISPLAY, &text), S_OK);
  EXPECT_EQ(std::u16string(text), u"Office (\\\\srv)");
  CoTaskMemFree(text);
  // attributes still held SFGAO_FOLDER from the earlier call, so zero shows it was written.
  result->GetAttributes(SFGAO_FILESYSTEM, &attributes);
  EXPECT_EQ(attributes, 0u);
  result->Release();
  IShellItem* folder = nullptr;
  ASSERT_EQ(dialog->GetFolder(&folder), S_OK);
  folder->GetDisplayName(SIGDN_NORMALDISPLAY, &text);
  EXPECT_EQ(std::u16string(text), u"Network");
  CoTaskMemFree(text);
  folder->Release();
  auto journal = platform::ui::Journal();
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_EQ(journal[0].className, u"IFileOpenDialog");
  EXPECT_EQ(journal[0].caption, u"Open");
  EXPECT_EQ(journal[0].answerText, u"\\\\srv\\Office");
  EXPECT_EQ(journal[0].by, "script");
  ASSERT_EQ(journal[0].notes.size(), 1u);
  EXPECT_EQ(journal[0].notes[0], "kept open: the events refused C:\\Pics\\logo.jpg");

  // Unadvise gives back both references.
  EXPECT_EQ(dialog->Unadvise(cookie), S_OK);
  EXPECT_EQ(events.refs, 1u);
  // The cookie is used up by the first Unadvise.
  EXPECT_EQ(dialog->Unadvise(cookie), E_INVALIDARG);
  dialog->Release();
}

TEST_F(ShellShares, AnotherComputersShareRefusesUntilItIsConnected) {
  std::string folder;
  // The third argument is the error that opening a file on the share gives. The last one receives
  // the host directory behind the share, which the test fills directly.
  ASSERT_EQ(platform::AddNetworkShare(u"PC7", u"print$", ERROR_ACCESS_DENIED, &folder), DWORD(ERROR_SUCCESS));
  ASSERT_EQ(platform::AddNetworkShare(u"PC8", u"print$", ERROR_LOGON_FAILURE), DWORD(ERROR_SUCCESS));
  ASSERT_EQ(platform::AddNetworkShare(u"PC9", u"Open"), DWORD(ERROR_SUCCESS));
  EXPECT_EQ(platform::AddNetworkShare(u"localhost", u"x"), DWORD(ERROR_INVALID_NAME)) << "this computer's own";
  // The file really exists behind the refusal, so the error in the first case comes from the share
  // and not from a missing file.
  std::ofstream(folder + "/tovsib29.cfg") << "[Laser]\nport=10.1.2.3\n";
  std::ofstream(root_.path() + "/drive_c/secret.txt") << "s";

  // The errors tell apart how far a path gets: unknown computer, unknown share, refused share, and
  // a share that opens but lacks the file. Computer and share names match in any case. A path that
  // climbs above its share is not followed to the file it would reach.
  struct Case {
    const char16_t* path;
    DWORD error;
  } cases[] = {
      {u"\\\\PC7\\print$\\tovsib29.cfg", ERROR_ACCESS_DENIED},
      {u"\\\\pc8\\PRINT$\\tovsib29.cfg", ERROR_LOGON_FAILURE},
      {u"\\\\PC9\\Open\\new.txt", ERROR_FILE_NOT_FOUND},
      {u"\\\\PC9\\Gone\\x.txt", ERROR_BAD_NET_NAME},
      {u"\\\\PC10\\print$\\x.txt", ERROR_BAD_NETPATH},
      {u"\\\\PC9\\Open\\..\\..\\..\\drive_c\\secret.txt", ERROR_ACCESS_DENIED},
      {u"\\\\PC9\\..\\PC7\\print$\\tovsib29.cfg", ERROR_BAD_NETPATH},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.path));
    HANDLE h = CreateFileW(c.path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), c.error);
  }
  // A ".." that stays within the share is simply folded away.
  EXPECT_EQ(platform::FullWindowsPath(u"\\\\PC9\\Open\\a\\..\\b.txt"), u"\\\\PC9\\Open\\b.txt");

  // A refused connection lets nothing in; a made one lets this process in.
  NETRESOURCEW share{};
  share.dwType = RESOURCETYPE_PRINT;
  share.lpRemoteName = const_cast<LPWSTR>(u"\\\\PC7\\print$");
  // Makes the next connection fail with 1326, which is ERROR_LOGON_FAILURE; it is removed again
  // before the attempt that should succeed.
  setenv("TOV_WNET_RESULT", "1326", 1);
  EXPECT_EQ(WNetAddConnection3W(nullptr, &share, u"wrong", u"anna", 0), DWORD(ERROR_LOGON_FAILURE));
  unsetenv("TOV_WNET_RESULT");
  char16_t port[64] = {};
  // Reading a profile value meets the same refusal: the empty default comes back with length 0.
  EXPECT_EQ(GetPrivateProfileStringW(u"Laser", u"port", u"", port, 64, u"\\\\PC7\\print$\\tovsib29.cfg"), 0u);
  EXPECT_EQ(WNetAddConnection3W(nullptr, &share, u"right", u"anna", 0), DWORD(NO_ERROR));
  EXPECT_EQ(GetPrivateProfileStringW(u"Laser", u"port", u"", port, 64, u"\\\\PC7\\print$\\tovsib29.cfg"), 8u);
  EXPECT_EQ(std::u16string(port), u"10.1.2.3");
  HANDLE h = CreateFileW(u"\\\\PC8\\print$\\tovsib29.cfg", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(h, INVALID_HANDLE_VALUE) << "another share stays refused";
  EXPECT_EQ(GetLastError(), DWORD(ERROR_LOGON_FAILURE));
}

}  // namespace

}  // namespace shell_share_test
