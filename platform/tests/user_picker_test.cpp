// Pickers answered by the scripted user, checked against the files of the
// system root; help and shell calls recorded in the UI journal.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/ui.h"
#include "test_root.h"
#include "ui_test.h"
#include "win32/windows.h"

namespace user_picker_test {

namespace {

class UserPicker : public tovtest::UiTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Pics", nullptr));
    HANDLE f = CreateFileW(u"C:\\Pics\\logo.jpg", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    CloseHandle(f);
  }
  tovtest::TempRoot root_;
};

TEST_F(UserPicker, TheOpenFileDialogTakesTheScriptsFileAsItsFlagsAllow) {
  struct Case {
    const char* name;
    const char* script;
    DWORD flags;
    DWORD size;
    BOOL result;
    DWORD error;
    const char16_t* path;
    const char* note;
  } cases[] = {
      {"an existing file", "picker caption=\"Pick\" : file \"C:\\\\Pics\\\\logo.jpg\"", 0x2011800, 260, TRUE, 0,
       u"C:\\Pics\\logo.jpg", nullptr},
      {"cancelled", "picker : cancel", 0x2011800, 260, FALSE, 0, u"", nullptr},
      {"a buffer too small", "picker : file \"C:\\\\Pics\\\\logo.jpg\"", 0x2011800, 8, FALSE, FNERR_BUFFERTOOSMALL,
       nullptr, "the caller's buffer is too small"},
      {"a file that must exist and does not", "picker : file \"C:\\\\Pics\\\\none.jpg\"", 0x2011800, 260, FALSE, 0,
       u"", "refused C:\\Pics\\none.jpg: the file does not exist"},
      {"a folder that must exist and does not", "picker : file \"C:\\\\Gone\\\\x.jpg\"", OFN_PATHMUSTEXIST, 260,
       FALSE, 0, u"", "refused C:\\Gone\\x.jpg: the folder does not exist"},
      {"without the check the file need not exist", "picker : file \"C:\\\\Pics\\\\new.jpg\"", 0, 260, TRUE, 0,
       u"C:\\Pics\\new.jpg", nullptr},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    Script(c.script);
    std::vector<char16_t> buffer(c.size, 0);
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.lpstrFilter = u"JPG Images\0*.jpg\0PNG Images\0*.PNG\0";
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = buffer.data();
    ofn.nMaxFile = c.size;
    ofn.lpstrTitle = u"Pick";
    ofn.Flags = c.flags;
    EXPECT_EQ(GetOpenFileNameW(&ofn), c.result);
    EXPECT_EQ(CommDlgExtendedError(), c.error);
    if (c.path) {
      EXPECT_EQ(std::u16string(buffer.data()), c.path);
    }
    if (c.error == FNERR_BUFFERTOOSMALL) {
      WORD need;
      std::memcpy(&need, buffer.data(), 2);
      EXPECT_EQ(need, 17);  // the path and its terminating zero
    }
    if (c.result) {
      EXPECT_EQ(ofn.nFileOffset, 8);
      EXPECT_EQ(buffer[ofn.nFileExtension], u'j');
    }
    auto journal = platform::ui::Journal();
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].kind, platform::ui::Kind::Picker);
    EXPECT_EQ(journal[0].text, u"JPG Images|*.jpg|PNG Images|*.PNG");
    EXPECT_EQ(journal[0].flags, c.flags);
    if (c.note) {
      ASSERT_EQ(journal[0].notes.size(), 1u);
      EXPECT_EQ(journal[0].notes[0], c.note);
    }
    platform::ui::ClearJournal();
  }
  OPENFILENAMEW bad{};
  bad.lStructSize = 88;
  EXPECT_FALSE(GetOpenFileNameW(&bad));
  EXPECT_EQ(CommDlgExtendedError(), (DWORD)CDERR_STRUCTSIZE);
}

// The callback of a share browse: hides the new-folder control once, and
// keeps the browser open when validation fails.
std::vector<UINT> g_calls;
bool g_hiddenSeen = false;

int CALLBACK BrowseCallback(HWND hwnd, UINT msg, LPARAM, LPARAM) {
  g_calls.push_back(msg);
  if (!GetPropW(hwnd, u"Hidden")) {
    SetPropW(hwnd, u"Hidden", (HANDLE)1);
    ShowWindow(GetDlgItem(hwnd, 14150), SW_HIDE);
  }
  g_hiddenSeen = GetDlgItem(hwnd, 14150) && !IsWindowVisible(GetDlgItem(hwnd, 14150));
  return msg == BFFM_VALIDATEFAILEDW ? 1 : 0;
}

TEST_F(UserPicker, TheFolderBrowserIsADialogWhoseCallbackHidesControl14150) {
  Script("folder text~\"Choose\" : file \"C:\\\\Pics\"");
  char16_t name[MAX_PATH] = {};
  BROWSEINFOW bi{};
  bi.lpszTitle = u"Choose a Folder:";
  bi.pszDisplayName = name;
  bi.lpfn = BrowseCallback;
  bi.ulFlags = BIF_VALIDATE | BIF_NEWDIALOGSTYLE;
  g_calls.clear();
  PIDLIST_ABSOLUTE pidl = SHBrowseForFolderW(&bi);
  ASSERT_NE(pidl, nullptr);
  char16_t path[MAX_PATH] = {};
  EXPECT_TRUE(SHGetPathFromIDListW(pidl, path));
  EXPECT_EQ(std::u16string(path), u"C:\\Pics");
  EXPECT_EQ(std::u16string(name), u"Pics");
  CoTaskMemFree(pidl);
  EXPECT_EQ(g_calls, (std::vector<UINT>{BFFM_INITIALIZED, BFFM_SELCHANGED}));
  EXPECT_TRUE(g_hiddenSeen);
  auto journal = platform::ui::Journal();
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_EQ(journal[0].kind, platform::ui::Kind::Folder);
  EXPECT_EQ(journal[0].className, u"#32770");
  EXPECT_EQ(journal[0].by, "script");
  EXPECT_EQ(journal[0].answer, IDOK);

  // A folder that fails validation: the callback keeps the browser open, the
  // person then cancels.
  platform::ui::ClearJournal();
  g_calls.clear();
  Script("folder : file \"C:\\\\Nope\"; cancel");
  EXPECT_EQ(SHBrowseForFolderW(&bi), nullptr);
  EXPECT_EQ(g_calls, (std::vector<UINT>{BFFM_INITIALIZED, BFFM_SELCHANGED, BFFM_VALIDATEFAILEDW}));
  EXPECT_EQ(platform::ui::Journal().at(0).answer, IDCANCEL);
}

// Events that take only shared printers: a file-system item is turned down
// with S_FALSE, which keeps the dialog open.
class SharesOnly : public IFileDialogEvents {
 public:
  std::vector<std::string> calls;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_IFileDialogEvents) {
      *ppv = this;
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  HRESULT Check(IFileDialog* d, const char* what) {
    calls.push_back(what);
    IFileOpenDialog* open = nullptr;
    if (FAILED(d->QueryInterface(IID_IFileOpenDialog, (void**)&open))) return E_FAIL;
    IShellItemArray* items = nullptr;
    open->GetSelectedItems(&items);
    open->Release();
    DWORD n = 0;
    items->GetCount(&n);
    HRESULT answer = S_OK;
    for (DWORD i = 0; i < n; ++i) {
      IShellItem* item = nullptr;
      items->GetItemAt(i, &item);
      SFGAOF attrs = 0;
      item->GetAttributes(SFGAO_FILESYSTEM, &attrs);
      if (attrs & SFGAO_FILESYSTEM) answer = S_FALSE;
      item->Release();
    }
    items->Release();
    return answer;
  }
  HRESULT STDMETHODCALLTYPE OnFileOk(IFileDialog* d) override { return Check(d, "ok"); }
  HRESULT STDMETHODCALLTYPE OnFolderChanging(IFileDialog*, IShellItem*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnFolderChange(IFileDialog*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnSelectionChange(IFileDialog* d) override { return Check(d, "selection"); }
  HRESULT STDMETHODCALLTYPE OnShareViolation(IFileDialog*, IShellItem*, FDE_SHAREVIOLATION_RESPONSE*) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnTypeChange(IFileDialog*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnOverwrite(IFileDialog*, IShellItem*, FDE_OVERWRITE_RESPONSE*) override { return S_OK; }
  ULONG refs = 1;
};

TEST_F(UserPicker, TheItemDialogCallsTheAdvisedEventsAndStaysOpenOnSFalse) {
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  IFileOpenDialog* dialog = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog, (void**)&dialog),
            S_OK);
  FILEOPENDIALOGOPTIONS options = 0;
  dialog->GetOptions(&options);
  dialog->SetOptions(options | FOS_PATHMUSTEXIST | FOS_ALLNONSTORAGEITEMS | FOS_NOCHANGEDIR);
  SharesOnly events;
  DWORD cookie = 0;
  ASSERT_EQ(dialog->Advise(&events, &cookie), S_OK);
  Script("picker class=\"IFileOpenDialog\" : file \"C:\\\\Pics\\\\logo.jpg\"; file \"\\\\\\\\srv\\\\Office\"");
  EXPECT_EQ(dialog->Show(nullptr), S_OK);
  EXPECT_EQ(events.calls, (std::vector<std::string>{"selection", "ok", "selection", "ok"}));
  IShellItem* result = nullptr;
  ASSERT_EQ(dialog->GetResult(&result), S_OK);
  LPWSTR name = nullptr;
  ASSERT_EQ(result->GetDisplayName(SIGDN_NORMALDISPLAY, &name), S_OK);
  EXPECT_EQ(std::u16string(name), u"Office (\\\\srv)");
  CoTaskMemFree(name);
  result->Release();
  auto journal = platform::ui::Journal();
  ASSERT_EQ(journal.size(), 1u);
  ASSERT_EQ(journal[0].notes.size(), 1u);
  EXPECT_EQ(journal[0].notes[0], "kept open: the events refused C:\\Pics\\logo.jpg");
  EXPECT_EQ(journal[0].answerText, u"\\\\srv\\Office");

  // Only refused choices, then nothing more: cancelled.
  platform::ui::ClearJournal();
  Script("picker : file \"C:\\\\Pics\\\\logo.jpg\"");
  EXPECT_EQ(dialog->Show(nullptr), HRESULT_FROM_WIN32(ERROR_CANCELLED));
  EXPECT_EQ(dialog->GetResult(&result), E_UNEXPECTED);
  dialog->Unadvise(cookie);
  dialog->Release();
  EXPECT_EQ(events.refs, 1u);
  CoUninitialize();
}

TEST_F(UserPicker, HelpShellAndConnectionCallsAreRecordedAndStartNothing) {
  DWORD_PTR cookie = 0;
  EXPECT_EQ(HtmlHelpW(nullptr, nullptr, HH_INITIALIZE, (DWORD_PTR)&cookie), nullptr);
  EXPECT_NE(cookie, 0u);
  HWND help = HtmlHelpW(nullptr, u"C:\\Temp\\help.chm::/paper.html", HH_DISPLAY_TOPIC, 0);
  ASSERT_NE(help, nullptr);
  EXPECT_FALSE(IsWindowVisible(help));
  SetWindowLongW(help, GWL_EXSTYLE, GetWindowLongW(help, GWL_EXSTYLE) | WS_EX_LAYOUTRTL | WS_EX_RTLREADING);
  EXPECT_EQ(HtmlHelpW(nullptr, u"C:\\Temp\\help.chm", HH_HELP_CONTEXT, 15147), help);  // the same window
  HtmlHelpW(nullptr, nullptr, HH_CLOSE_ALL, 0);
  EXPECT_FALSE(IsWindow(help));
  EXPECT_TRUE(WinHelpW(nullptr, u"C:\\Temp\\tov.hlp", HELP_CONTEXTPOPUP, 1042));
  EXPECT_EQ((uintptr_t)ShellExecuteW(nullptr, u"open", u"http://127.0.0.1/", nullptr, nullptr, SW_SHOWNORMAL), 42u);
  SHELLEXECUTEINFOA sei{};
  sei.cbSize = sizeof sei;
  sei.fMask = SEE_MASK_NOZONECHECKS;
  sei.lpVerb = "open";
  sei.lpFile = "C:\\Tools\\upload.exe";
  sei.lpParameters = "/job 7";
  EXPECT_TRUE(ShellExecuteExA(&sei));
  NETRESOURCEW res{};
  res.dwType = RESOURCETYPE_PRINT;
  res.lpRemoteName = const_cast<LPWSTR>(u"\\\\server\\queue");
  EXPECT_EQ(WNetAddConnection3W(nullptr, &res, u"s3cret", u"anna", 0), (DWORD)NO_ERROR);
  HMODULE printui = LoadLibraryW(u"printui.dll");
  ASSERT_NE(printui, nullptr);
  auto entry = reinterpret_cast<void(WINAPI*)(HWND, HINSTANCE, LPCWSTR, int)>(GetProcAddress(printui, "PrintUIEntryW"));
  ASSERT_NE(entry, nullptr);
  entry(nullptr, nullptr, u" /p /n \"Office\"", SW_SHOWNORMAL);
  FreeLibrary(printui);

  std::string text = platform::ui::JournalText();
  const char* expected[] = {
      "help caption=\"HtmlHelp\" flags=0x0000001C answer=0 by=call",
      "help caption=\"HtmlHelp\" text=\"C:\\\\Temp\\\\help.chm::/paper.html\" answer=1 by=call",
      "help caption=\"HtmlHelp\" text=\"C:\\\\Temp\\\\help.chm #15147\" flags=0x0000000F answer=1 by=call",
      "help caption=\"HtmlHelp\" flags=0x00000012 answer=0 by=call",
      "help caption=\"WinHelp\" text=\"C:\\\\Temp\\\\tov.hlp #1042\" flags=0x00000008 answer=1 by=call",
      "shell caption=\"ShellExecute\" text=\"open http://127.0.0.1/\" flags=0x00000001 answer=42 by=call",
      "shell caption=\"ShellExecuteEx\" text=\"open C:\\\\Tools\\\\upload.exe /job 7\" flags=0x00800000 answer=42 by=call",
      "shell caption=\"WNetAddConnection3\" text=\"\\\\\\\\server\\\\queue\" flags=0x00020000 answer=0 by=call note=\"user anna\"",
      "shell caption=\"PrintUIEntry\" text=\" /p /n \\\"Office\\\"\" flags=0x00000001 answer=0 by=call",
  };
  for (auto* line : expected) EXPECT_NE(text.find(std::string(line) + "\n"), std::string::npos) << line << "\n" << text;
  EXPECT_EQ(text.find("s3cret"), std::string::npos);
}

}  // namespace

}  // namespace user_picker_test
