// The handler the share browse attaches to the shell's item dialog: the
// dialog takes only printer shares (items of the network that are no
// file-system items and show a "\\server" in their name). Its OK button is
// hidden while anything else is selected, and such a choice is turned down.
#pragma once
#include <atomic>

#include "win32/shell_items.h"

class CDialogEventHandler : public IFileDialogEvents, public IFileDialogControlEvents {
 public:
  // Made with one reference; the last Release deletes it.
  CDialogEventHandler() = default;
  CDialogEventHandler(const CDialogEventHandler&) = delete;
  CDialogEventHandler& operator=(const CDialogEventHandler&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  // File-OK and selection change: S_OK for a printer share, S_FALSE (and the
  // OK button hidden) for anything else.
  HRESULT STDMETHODCALLTYPE OnFileOk(IFileDialog* dialog) override;
  HRESULT STDMETHODCALLTYPE OnFolderChanging(IFileDialog* dialog, IShellItem* folder) override;
  HRESULT STDMETHODCALLTYPE OnFolderChange(IFileDialog* dialog) override;
  HRESULT STDMETHODCALLTYPE OnSelectionChange(IFileDialog* dialog) override;
  HRESULT STDMETHODCALLTYPE OnShareViolation(IFileDialog* dialog, IShellItem* item,
                                             FDE_SHAREVIOLATION_RESPONSE* response) override;
  HRESULT STDMETHODCALLTYPE OnTypeChange(IFileDialog* dialog) override;
  HRESULT STDMETHODCALLTYPE OnOverwrite(IFileDialog* dialog, IShellItem* item, FDE_OVERWRITE_RESPONSE* response) override;

  HRESULT STDMETHODCALLTYPE OnItemSelected(IFileDialogCustomize* customize, DWORD control, DWORD item) override;
  HRESULT STDMETHODCALLTYPE OnButtonClicked(IFileDialogCustomize* customize, DWORD control) override;
  HRESULT STDMETHODCALLTYPE OnCheckButtonToggled(IFileDialogCustomize* customize, DWORD control, BOOL checked) override;
  HRESULT STDMETHODCALLTYPE OnControlActivating(IFileDialogCustomize* customize, DWORD control) override;

  // Whether an item with these attributes and normal display name is a
  // printer share.
  static bool IsPrinterShare(SFGAOF attributes, const char16_t* displayName);

 private:
  virtual ~CDialogEventHandler() = default;
  HRESULT CheckSelection(IFileDialog* dialog);

  std::atomic<ULONG> m_refs{1};
};
