// The item dialog's handler of the share browse (see dialog_event_handler.h).
#include "hub/dialog_event_handler.h"

#include <string>

#include "win32/com.h"
#include "win32/user.h"

HRESULT CDialogEventHandler::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IFileDialogEvents) {
    *ppv = static_cast<IFileDialogEvents*>(this);
  } else if (riid == IID_IFileDialogControlEvents) {
    *ppv = static_cast<IFileDialogControlEvents*>(this);
  } else {
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

ULONG CDialogEventHandler::AddRef() { return ++m_refs; }

ULONG CDialogEventHandler::Release() {
  const ULONG left = --m_refs;
  if (left == 0) delete this;
  return left;
}

bool CDialogEventHandler::IsPrinterShare(SFGAOF attributes, const char16_t* displayName) {
  if (attributes & SFGAO_FILESYSTEM) return false;
  return displayName && std::u16string(displayName).find(u"\\\\") != std::u16string::npos;
}

HRESULT CDialogEventHandler::CheckSelection(IFileDialog* dialog) {
  if (!dialog) return S_OK;
  IFileOpenDialog* open = nullptr;
  if (FAILED(dialog->QueryInterface(IID_IFileOpenDialog, reinterpret_cast<void**>(&open))) || !open) return S_OK;
  IShellItemArray* items = nullptr;
  const HRESULT got = open->GetSelectedItems(&items);
  open->Release();
  if (FAILED(got) || !items) return S_OK;
  HWND ok = nullptr;
  IOleWindow* window = nullptr;
  if (SUCCEEDED(dialog->QueryInterface(IID_IOleWindow, reinterpret_cast<void**>(&window))) && window) {
    HWND hwnd = nullptr;
    if (SUCCEEDED(window->GetWindow(&hwnd)) && hwnd) ok = GetDlgItem(hwnd, IDOK);
    window->Release();
  }
  HRESULT answer = S_OK;
  DWORD count = 0;
  items->GetCount(&count);
  for (DWORD i = 0; i < count; ++i) {
    IShellItem* item = nullptr;
    if (FAILED(items->GetItemAt(i, &item)) || !item) continue;
    SFGAOF attributes = 0;
    item->GetAttributes(SFGAO_FILESYSTEM, &attributes);
    LPWSTR name = nullptr;
    if (FAILED(item->GetDisplayName(SIGDN_NORMALDISPLAY, &name))) name = nullptr;
    const bool share = IsPrinterShare(attributes, name);
    if (name) CoTaskMemFree(name);
    item->Release();
    if (ok) ShowWindow(ok, share ? SW_SHOW : SW_HIDE);
    if (!share) answer = S_FALSE;
  }
  items->Release();
  return answer;
}

HRESULT CDialogEventHandler::OnFileOk(IFileDialog* dialog) { return CheckSelection(dialog); }
HRESULT CDialogEventHandler::OnSelectionChange(IFileDialog* dialog) { return CheckSelection(dialog); }
HRESULT CDialogEventHandler::OnFolderChanging(IFileDialog*, IShellItem*) { return S_OK; }
HRESULT CDialogEventHandler::OnFolderChange(IFileDialog*) { return S_OK; }
HRESULT CDialogEventHandler::OnShareViolation(IFileDialog*, IShellItem*, FDE_SHAREVIOLATION_RESPONSE*) { return S_OK; }
HRESULT CDialogEventHandler::OnTypeChange(IFileDialog*) { return S_OK; }
HRESULT CDialogEventHandler::OnOverwrite(IFileDialog*, IShellItem*, FDE_OVERWRITE_RESPONSE*) { return S_OK; }
HRESULT CDialogEventHandler::OnItemSelected(IFileDialogCustomize*, DWORD, DWORD) { return S_OK; }
HRESULT CDialogEventHandler::OnButtonClicked(IFileDialogCustomize*, DWORD) { return S_OK; }
HRESULT CDialogEventHandler::OnCheckButtonToggled(IFileDialogCustomize*, DWORD, BOOL) { return S_OK; }
HRESULT CDialogEventHandler::OnControlActivating(IFileDialogCustomize*, DWORD) { return S_OK; }
