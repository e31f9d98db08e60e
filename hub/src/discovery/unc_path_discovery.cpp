// Share discovery (see unc_path_discovery.h).
#include "hub/hub_constants.h"
#include "hub/unc_path_discovery.h"

#include "hub/dialog_event_handler.h"
#include "hub/module_state.h"
#include "hub/print_path_attributes.h"
#include "hub/printing_extension.h"
#include "hub/resource_loader.h"
#include "win32/com.h"
#include "win32/files.h"
#include "win32/modules.h"
#include "win32/shell.h"
#include "win32/shell_items.h"
#include "win32/spooler.h"
#include "win32/system.h"
#include "win32/user.h"

namespace QPrint {

namespace {

const GUID kUncDiscoveryId = hub::kUncPathDiscoveryClass;
const GUID kUncConfiguratorId = hub::kUncConfiguratorClass;
const GUID kUncFeatureAccessorId = hub::kUncFeatureAccessorClass;

constexpr DWORD kLogonFailure = 1326;  // the server refused the user's logon

using OpenQueueFn = uintptr_t(WINAPI*)(const char16_t* path);
using CloseQueueFn = void(WINAPI*)(uintptr_t handle);

std::u16string TrimRight(std::u16string text) {
  while (!text.empty() && (text.back() == u' ' || text.back() == u'\t')) text.pop_back();
  return text;
}

}  // namespace

bool UNCPathDiscovery::IsSharePath(const std::u16string& text) {
  if (text.size() <= 5 || text.compare(0, 2, u"\\\\") != 0) return false;
  const size_t third = text.find(u'\\', 2);
  if (third == std::u16string::npos || third == 2 || third + 1 >= text.size()) return false;
  const size_t fourth = text.find(u'\\', third + 1);
  // The share has a name: "\\srv\\" names none.
  if (fourth != std::u16string::npos && (fourth != text.size() - 1 || fourth == third + 1)) return false;
  return PathIsUNCServerW(text.substr(0, third).c_str()) != FALSE;
}

bool UNCPathDiscovery::IsNetOSQueue(const std::u16string& path) {
  if (path.empty()) return false;
  // By full path in the driver's own folder, so no other module of the name
  // can answer for them.
  const std::u16string folder = hub::ModuleFolder();
  if (folder.empty()) return false;
  for (const char16_t* file : {u"TOVSIB35.DLL", u"TOVSIB36.DLL"}) {
    HMODULE module = LoadLibraryW((folder + file).c_str());
    if (!module) continue;
    bool found = false;
    if (auto open = reinterpret_cast<OpenQueueFn>(GetProcAddress(module, "NetOSOpenPrinterW"))) {
      if (const uintptr_t handle = open(path.c_str())) {
        if (auto close = reinterpret_cast<CloseQueueFn>(GetProcAddress(module, "NetOSClosePrinter"))) close(handle);
        found = true;
      }
    }
    FreeLibrary(module);
    if (found) return true;
  }
  return false;
}

void UNCPathDiscovery::TryOpenShare(const std::u16string& path, bool& answered, bool& opened) {
  answered = opened = false;
  if (path.empty()) return;
  std::u16string name = path;
  if (name.back() == u'\\') name.pop_back();
  HANDLE printer = nullptr;
  if (OpenPrinterW(name.c_str(), &printer, nullptr) && printer) {
    ClosePrinter(printer);
    answered = opened = true;
    return;
  }
  const DWORD error = GetLastError();
  answered = error == ERROR_ACCESS_DENIED || error == kLogonFailure;
}

std::u16string UNCPathDiscovery::SharePathFromItemName(const std::u16string& name) {
  const size_t open = name.find(u'(');
  if (open == std::u16string::npos || open == 0) return {};
  const size_t close = name.find(u')', open + 1);
  const std::u16string printer = TrimRight(name.substr(0, std::min<size_t>(open, 255)));
  std::u16string server = name.substr(open + 1, (close == std::u16string::npos ? name.size() : close) - open - 1);
  if (server.size() > 255) server.resize(255);
  if (printer.empty() || server.empty()) return {};
  // The server may be shown with or without its leading backslashes.
  if (server.compare(0, 2, u"\\\\") != 0) server.insert(0, u"\\\\");
  return server + u"\\" + printer;
}

void UNCPathDiscovery::CompletePath(PrintPath* path, const std::u16string& share, const std::u16string& nickname,
                                    const std::u16string& display, bool manual) {
  path->SetStringAttribute(u"Address", share, true);
  path->SetStringAttribute(u"UNCPath", share, true);
  if (manual) path->SetStringAttribute(u"Nickname", nickname, true);
  path->SetStringAttribute(u"DisplayString", display, true);
  path->discovery = kUncDiscoveryId;
  path->AddConfigurator(kUncConfiguratorId);
  path->SetNumericAttribute(u"ManuallyEntered", manual ? 1 : 0, true);
  path->AddFeature(kUncFeatureAccessorId);
  SetPrintPathPrinterInfo(path, u"", share.c_str());
}

namespace {

// Strings of the share browse.
constexpr UINT kBrowseTitleString = 36;
constexpr UINT kBrowseCaptionString = 27;
constexpr UINT kBrowseNotFoundString = 158;
// The folder browser's control that a printer browse has no use for.
constexpr int kBrowseSpareControl = 14150;

using CreateKnownFolderItemFn = HRESULT(WINAPI*)(REFKNOWNFOLDERID, DWORD, LPCWSTR, REFIID, void**);

// The hub's strings: the current extension's, else the resource module
// beside this one.
ResourceLoader BrowseStrings() {
  ResourceLoader loader = hub::CurrentResourceLoader();
  if (!loader.module()) loader = ResourceLoader((hub::ModuleFolder() + u"TOVHUBRESV0.DLL").c_str());
  return loader;
}

RECT ClientRectOf(HWND dialog, HWND control) {
  RECT r{};
  GetWindowRect(control, &r);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

}  // namespace

int CALLBACK UNCPathDiscovery::BrowseCallback(HWND dialog, UINT message, LPARAM, LPARAM) {
  if (!GetPropW(dialog, u"Hidden")) {
    // Once: the spare control goes, and when the buttons stand left of it
    // they move up into its place.
    SetPropW(dialog, u"Hidden", reinterpret_cast<HANDLE>(1));
    HWND spare = GetDlgItem(dialog, kBrowseSpareControl);
    HWND ok = GetDlgItem(dialog, IDOK);
    HWND cancel = GetDlgItem(dialog, IDCANCEL);
    if (spare) {
      ShowWindow(spare, SW_HIDE);
      if (ok && cancel) {
        const RECT spareRect = ClientRectOf(dialog, spare);
        const RECT cancelRect = ClientRectOf(dialog, cancel);
        if (cancelRect.left < spareRect.left) {
          SetWindowPos(ok, nullptr, cancelRect.left, cancelRect.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
          SetWindowPos(cancel, nullptr, spareRect.left, spareRect.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        }
      }
    }
  }
  if (message == BFFM_VALIDATEFAILEDW) {
    const ResourceLoader strings = BrowseStrings();
    MessageBoxW(dialog, strings.LoadString(kBrowseNotFoundString).c_str(),
                strings.LoadString(kBrowseCaptionString).c_str(), MB_ICONERROR);
    return 1;  // the browser stays open
  }
  return 0;
}

std::u16string UNCPathDiscovery::BrowseWithFolderBrowser(HWND owner, bool windows2000) {
  const HRESULT ole = OleInitialize(nullptr);
  PIDLIST_ABSOLUTE root = nullptr;
  SHGetSpecialFolderLocation(owner, CSIDL_NETWORK, &root);
  const std::u16string title = BrowseStrings().LoadString(kBrowseTitleString);
  char16_t name[MAX_PATH] = {};
  BROWSEINFOW info{};
  info.hwndOwner = owner;
  info.pidlRoot = root;
  info.pszDisplayName = name;
  info.lpszTitle = title.c_str();
  info.ulFlags = BIF_BROWSEFORPRINTER | BIF_VALIDATE;
  if (!windows2000) info.ulFlags |= BIF_NONEWFOLDERBUTTON | BIF_NEWDIALOGSTYLE;
  info.lpfn = &UNCPathDiscovery::BrowseCallback;
  info.lParam = reinterpret_cast<LPARAM>(this);
  std::u16string share;
  if (PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info)) {
    char16_t path[MAX_PATH] = {};
    if (SHGetPathFromIDListW(chosen, path)) share = path;
    CoTaskMemFree(chosen);
  }
  if (root) CoTaskMemFree(root);
  if (SUCCEEDED(ole)) OleUninitialize();
  return share;
}

std::u16string UNCPathDiscovery::BrowseWithItemDialog(HWND owner) {
  // The dialog is a COM object of this thread, for the length of the browse.
  const bool comStarted = SUCCEEDED(CoInitialize(nullptr));
  HMODULE shell = LoadLibraryW(u"shell32.dll");
  std::u16string share;
  IFileOpenDialog* dialog = nullptr;
  if (shell && SUCCEEDED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                          reinterpret_cast<void**>(&dialog))) &&
      dialog) {
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    dialog->SetOptions(options | FOS_PATHMUSTEXIST | FOS_ALLNONSTORAGEITEMS | FOS_NOCHANGEDIR);
    // It opens in the Network, where shared printers are.
    if (auto create = reinterpret_cast<CreateKnownFolderItemFn>(GetProcAddress(shell, "SHCreateItemInKnownFolder"))) {
      IShellItem* network = nullptr;
      if (SUCCEEDED(create(FOLDERID_NetworkFolder, KF_FLAG_DEFAULT, nullptr, IID_IShellItem,
                           reinterpret_cast<void**>(&network))) &&
          network) {
        dialog->SetDefaultFolder(network);
        network->Release();
      }
    }
    // The handler lets the dialog take only printer shares.
    auto* handler = new CDialogEventHandler;
    DWORD cookie = 0;
    const bool advised = SUCCEEDED(dialog->Advise(handler, &cookie));
    if (SUCCEEDED(dialog->Show(owner))) {
      IShellItem* item = nullptr;
      if (SUCCEEDED(dialog->GetResult(&item)) && item) {
        LPWSTR name = nullptr;
        if (SUCCEEDED(item->GetDisplayName(SIGDN_NORMALDISPLAY, &name)) && name) {
          share = SharePathFromItemName(name);
          CoTaskMemFree(name);
        }
        item->Release();
      }
    }
    if (advised) dialog->Unadvise(cookie);
    handler->Release();
    dialog->Release();
  }
  if (shell) FreeLibrary(shell);
  if (comStarted) CoUninitialize();
  return share;
}

DWORD UNCPathDiscovery::Discover(HWND owner, DestinationContext*, PrintPathList& results, DWORD flags) {
  m_stop = 0;
  if (!(flags & 0x8) || (flags & 0x20)) return 3;
  // The item dialog from version 6.0 on; the folder browser before.
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof version;
  GetVersionExW(&version);
  const std::u16string share =
      version.dwMajorVersion >= 6
          ? BrowseWithItemDialog(owner)
          : BrowseWithFolderBrowser(owner, version.dwMajorVersion == 5 && version.dwMinorVersion == 0);
  if (share.empty()) return 5;
  auto* path = new PrintPath;
  CompletePath(path, share, std::u16string(), share, false);
  AddResult(owner, results, path);
  return 0;
}

DWORD UNCPathDiscovery::ResolveAddress(HWND owner, const std::u16string& address, const std::u16string& nickname,
                                       const std::u16string& displayString, const std::u16string&,
                                       PrintPathList& results) {
  if (!IsSharePath(address)) return 3;
  auto* path = new PrintPath;
  CompletePath(path, address, nickname, displayString, true);
  bool answered = false, opened = false;
  TryOpenShare(address, answered, opened);
  if (opened) path->SetNumericAttribute(u"WindowsUNC", 1, true);
  else if (IsNetOSQueue(address)) path->SetStringAttribute(u"NetOSAddress", address, true);
  AddResult(owner, results, path);
  return 0;
}

DWORD UNCPathDiscovery::Verify(HWND, PrintPath* path) {
  if (!path) return 3;
  const std::u16string share = path->GetStringAttribute(u"UNCPath");
  bool netOs = false;
  if (!share.empty() && path->GetNumericAttribute(u"WindowsUNC") != 1) netOs = IsNetOSQueue(share);
  if (netOs) {
    if (path->GetStringAttribute(u"NetOSAddress").empty()) path->SetStringAttribute(u"NetOSAddress", share, true);
    return 0;
  }
  SetLastError(0);
  bool answered = false, opened = false;
  TryOpenShare(share, answered, opened);
  if (opened) return 0;
  if (answered) {
    const DWORD error = GetLastError();
    return error == ERROR_ACCESS_DENIED || error == kLogonFailure ? 14 : 2;
  }
  return 2;
}

}  // namespace QPrint
