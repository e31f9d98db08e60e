// The shell's item dialog: IFileOpenDialog with its shell items and events,
// served by the platform (CLSID_FileOpenDialog through CoCreateInstance).
// Show makes a "#32770" window (its IOleWindow answers it while shown) with
// the folder's name (1137), the file name (1148), Open (IDOK) and Cancel
// (IDCANCEL); the journal knows it as class "IFileOpenDialog". As Windows
// does, Advise asks the handler also for IFileDialogControlEvents, and the
// dialog tells the advised handlers OnFolderChanging and OnFolderChange as
// it opens in its folder (SetFolder's, else SetDefaultFolder's). Nobody sits
// at the screen: each "file" action of the scripted user's "picker" rule is
// one attempt (the item is selected, then Open pressed), offered to the
// advised events as a selection change and then as file-OK; an answer of
// S_FALSE keeps the dialog open for the next attempt. Without an accepted
// attempt Show answers HRESULT_FROM_WIN32(ERROR_CANCELLED).
#pragma once

#include "win32/com.h"

DEFINE_GUID(CLSID_FileOpenDialog, 0xDC1C5A9C, 0xE88A, 0x4DDE, 0xA5, 0xA1, 0x60, 0xF8, 0x2A, 0x20, 0xAE, 0xF7);
DEFINE_GUID(IID_IModalWindow, 0xB4DB1657, 0x70D7, 0x485E, 0x8E, 0x3E, 0x6F, 0xCB, 0x5A, 0x5C, 0x18, 0x02);
DEFINE_GUID(IID_IFileDialog, 0x42F85136, 0xDB7E, 0x439C, 0x85, 0xF1, 0xE4, 0x07, 0x5D, 0x13, 0x5F, 0xC8);
DEFINE_GUID(IID_IFileOpenDialog, 0xD57C7288, 0xD4AD, 0x4768, 0xBE, 0x02, 0x9D, 0x96, 0x95, 0x32, 0xD9, 0x60);
DEFINE_GUID(IID_IFileDialogEvents, 0x973510DB, 0x7D7F, 0x452B, 0x89, 0x75, 0x74, 0xA8, 0x58, 0x28, 0xD3, 0x54);
DEFINE_GUID(IID_IFileDialogControlEvents, 0x36116642, 0xD713, 0x4B97, 0x9B, 0x83, 0x74, 0x84, 0xA9, 0xD0, 0x04, 0x33);
DEFINE_GUID(IID_IShellItem, 0x43826D1E, 0xE718, 0x42EE, 0xBC, 0x55, 0xA1, 0xE2, 0x61, 0xC3, 0x7B, 0xFE);
DEFINE_GUID(IID_IShellItemArray, 0xB63EA76D, 0x1F85, 0x456F, 0xA1, 0x9C, 0x48, 0x15, 0x9E, 0xFA, 0x85, 0x8B);

typedef ULONG SFGAOF;
#define SFGAO_FOLDER 0x20000000L
#define SFGAO_FILESYSTEM 0x40000000L
typedef enum _SIGDN {
  SIGDN_NORMALDISPLAY = 0,
  SIGDN_PARENTRELATIVEPARSING = (int)0x80018001,
  SIGDN_DESKTOPABSOLUTEPARSING = (int)0x80028000,
  SIGDN_PARENTRELATIVEEDITING = (int)0x80031001,
  SIGDN_DESKTOPABSOLUTEEDITING = (int)0x8004c000,
  SIGDN_FILESYSPATH = (int)0x80058000,
  SIGDN_URL = (int)0x80068000,
} SIGDN;
typedef enum SIATTRIBFLAGS { SIATTRIBFLAGS_AND = 1, SIATTRIBFLAGS_OR = 2, SIATTRIBFLAGS_APPCOMPAT = 3 } SIATTRIBFLAGS;
typedef enum FDAP { FDAP_BOTTOM = 0, FDAP_TOP = 1 } FDAP;
typedef enum FDE_SHAREVIOLATION_RESPONSE { FDESVR_DEFAULT = 0, FDESVR_ACCEPT = 1, FDESVR_REFUSE = 2 } FDE_SHAREVIOLATION_RESPONSE;
typedef FDE_SHAREVIOLATION_RESPONSE FDE_OVERWRITE_RESPONSE;
typedef DWORD FILEOPENDIALOGOPTIONS;
#define FOS_OVERWRITEPROMPT 0x00000002
#define FOS_STRICTFILETYPES 0x00000004
#define FOS_NOCHANGEDIR 0x00000008
#define FOS_PICKFOLDERS 0x00000020
#define FOS_FORCEFILESYSTEM 0x00000040
#define FOS_ALLNONSTORAGEITEMS 0x00000080
#define FOS_NOVALIDATE 0x00000100
#define FOS_ALLOWMULTISELECT 0x00000200
#define FOS_PATHMUSTEXIST 0x00000800
#define FOS_FILEMUSTEXIST 0x00001000
#define FOS_CREATEPROMPT 0x00002000
#define FOS_NOREADONLYRETURN 0x00008000
#define FOS_DONTADDTORECENT 0x02000000
typedef struct _COMDLG_FILTERSPEC {
  LPCWSTR pszName;
  LPCWSTR pszSpec;
} COMDLG_FILTERSPEC;

class IShellItem : public IUnknown {
 public:
  virtual HRESULT STDMETHODCALLTYPE BindToHandler(void* pbc, REFGUID bhid, REFIID riid, void** ppv) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetParent(IShellItem** ppsi) = 0;
  // *ppszName is CoTaskMemAlloc'd.
  virtual HRESULT STDMETHODCALLTYPE GetDisplayName(SIGDN sigdnName, LPWSTR* ppszName) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetAttributes(SFGAOF sfgaoMask, SFGAOF* psfgaoAttribs) = 0;
  virtual HRESULT STDMETHODCALLTYPE Compare(IShellItem* psi, DWORD hint, int* piOrder) = 0;
};

class IShellItemArray : public IUnknown {
 public:
  virtual HRESULT STDMETHODCALLTYPE BindToHandler(void* pbc, REFGUID bhid, REFIID riid, void** ppvOut) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPropertyStore(int flags, REFIID riid, void** ppv) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPropertyDescriptionList(const void* keyType, REFIID riid, void** ppv) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetAttributes(SIATTRIBFLAGS AttribFlags, SFGAOF sfgaoMask, SFGAOF* psfgaoAttribs) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCount(DWORD* pdwNumItems) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetItemAt(DWORD dwIndex, IShellItem** ppsi) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumItems(void** ppenumShellItems) = 0;
};

class IFileDialog;

class IFileDialogEvents : public IUnknown {
 public:
  virtual HRESULT STDMETHODCALLTYPE OnFileOk(IFileDialog* pfd) = 0;
  virtual HRESULT STDMETHODCALLTYPE OnFolderChanging(IFileDialog* pfd, IShellItem* psiFolder) = 0;
  virtual HRESULT STDMETHODCALLTYPE OnFolderChange(IFileDialog* pfd) = 0;
  virtual HRESULT STDMETHODCALLTYPE OnSelectionChange(IFileDialog* pfd) = 0;
  virtual HRESULT STDMETHODCALLTYPE OnShareViolation(IFileDialog* pfd, IShellItem* psi,
                                                     FDE_SHAREVIOLATION_RESPONSE* pResponse) = 0;
  virtual HRESULT STDMETHODCALLTYPE OnTypeChange(IFileDialog* pfd) = 0;
  virtual HRESULT STDMETHODCALLTYPE OnOverwrite(IFileDialog* pfd, IShellItem* psi, FDE_OVERWRITE_RESPONSE* pResponse) = 0;
};

// The dialog's added controls; the platform's dialog has none, so its
// control events are never raised.
class IFileDialogCustomize;

class IFileDialogControlEvents : public IUnknown {
 public:
  virtual HRESULT STDMETHODCALLTYPE OnItemSelected(IFileDialogCustomize* pfdc, DWORD dwIDCtl, DWORD dwIDItem) = 0;
  virtual HRESULT STDMETHODCALLTYPE OnButtonClicked(IFileDialogCustomize* pfdc, DWORD dwIDCtl) = 0;
  virtual HRESULT STDMETHODCALLTYPE OnCheckButtonToggled(IFileDialogCustomize* pfdc, DWORD dwIDCtl, BOOL bChecked) = 0;
  virtual HRESULT STDMETHODCALLTYPE OnControlActivating(IFileDialogCustomize* pfdc, DWORD dwIDCtl) = 0;
};

class IModalWindow : public IUnknown {
 public:
  virtual HRESULT STDMETHODCALLTYPE Show(HWND hwndOwner) = 0;
};

class IFileDialog : public IModalWindow {
 public:
  virtual HRESULT STDMETHODCALLTYPE SetFileTypes(UINT cFileTypes, const COMDLG_FILTERSPEC* rgFilterSpec) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetFileTypeIndex(UINT iFileType) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFileTypeIndex(UINT* piFileType) = 0;
  virtual HRESULT STDMETHODCALLTYPE Advise(IFileDialogEvents* pfde, DWORD* pdwCookie) = 0;
  virtual HRESULT STDMETHODCALLTYPE Unadvise(DWORD dwCookie) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetOptions(FILEOPENDIALOGOPTIONS fos) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetOptions(FILEOPENDIALOGOPTIONS* pfos) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetDefaultFolder(IShellItem* psi) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetFolder(IShellItem* psi) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFolder(IShellItem** ppsi) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCurrentSelection(IShellItem** ppsi) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetFileName(LPCWSTR pszName) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFileName(LPWSTR* pszName) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetTitle(LPCWSTR pszTitle) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetOkButtonLabel(LPCWSTR pszText) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetFileNameLabel(LPCWSTR pszLabel) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetResult(IShellItem** ppsi) = 0;
  virtual HRESULT STDMETHODCALLTYPE AddPlace(IShellItem* psi, FDAP fdap) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetDefaultExtension(LPCWSTR pszDefaultExtension) = 0;
  virtual HRESULT STDMETHODCALLTYPE Close(HRESULT hr) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetClientGuid(REFGUID guid) = 0;
  virtual HRESULT STDMETHODCALLTYPE ClearClientData() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetFilter(IUnknown* pFilter) = 0;
};

class IFileOpenDialog : public IFileDialog {
 public:
  virtual HRESULT STDMETHODCALLTYPE GetResults(IShellItemArray** ppenum) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetSelectedItems(IShellItemArray** ppsai) = 0;
};

// A shell item for a path (C:\..., or \\server\share). The normal display
// name of a shared printer "\\server\name" reads "name (\\server)"; shares
// are no file-system items.
WINBASEAPI HRESULT WINAPI SHCreateItemFromParsingName(LPCWSTR pszPath, void* pbc, REFIID riid, void** ppv);

// Known folders (shell32).
typedef GUID KNOWNFOLDERID;
typedef const GUID& REFKNOWNFOLDERID;
#define KF_FLAG_DEFAULT 0x00000000
DEFINE_GUID(FOLDERID_NetworkFolder, 0xD20BEEC4, 0x5CA8, 0x4905, 0xAE, 0x3B, 0xBF, 0x25, 0x1E, 0xA0, 0x9B, 0x53);
// A shell item for a known folder (or for pszItem inside it): the Network
// (a virtual folder, shown as "Network"); E_INVALIDARG for other folders.
WINBASEAPI HRESULT WINAPI SHCreateItemInKnownFolder(REFKNOWNFOLDERID kfid, DWORD dwKFFlags, LPCWSTR pszItem,
                                                    REFIID riid, void** ppv);
