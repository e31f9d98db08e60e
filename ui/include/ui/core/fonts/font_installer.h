// The "DIMM Font Installer" dialog: a folder of printer font metrics files,
// the fonts it offers, the fonts the queue has, and OK that rewrites the
// queue's font file.
#pragma once
#include <string>

#include "ui/core/printer_queue_info.h"
#include "ui/features/jx_tree_view.h"
#include "win32/unidrv_oemui.h"

// Dialog templates of the UI module.
inline constexpr int IDD_FONT_INSTALLER = 141;
inline constexpr int IDD_FONT_INSTALLER_RTL = 167;
// Its controls.
inline constexpr int IDC_FONT_FOLDER = 457;
inline constexpr int IDC_FONT_BROWSE = 455;
inline constexpr int IDC_FONTS_OFFERED = 465;
inline constexpr int IDC_FONTS_INSTALLED = 466;
inline constexpr int IDC_FONT_ADD = 449;
inline constexpr int IDC_FONT_REMOVE = 459;
inline constexpr int IDC_FONT_FOLDER_LABEL = 473;
inline constexpr int IDC_FONTS_OFFERED_LABEL = 474;
inline constexpr int IDC_FONTS_INSTALLED_LABEL = 475;

// Flags of a listed font.
inline constexpr DWORD kFontFromPfm = 0x00000001;
inline constexpr DWORD kFontFromPcm = 0x00000002;
inline constexpr DWORD kFontToAdd = 0x00010000;
inline constexpr DWORD kFontToRemove = 0x00020000;
inline constexpr DWORD kFontInFolder = 0x00040000;
inline constexpr DWORD kFontInFile = 0x00080000;
inline constexpr DWORD kFontShownOffered = 0x01000000;
inline constexpr DWORD kFontShownInstalled = 0x02000000;

struct FontEntry {
  char16_t* folder = nullptr;
  char16_t* file = nullptr;
  char16_t* displayName = nullptr;
  char16_t* cartridge = nullptr;
  DWORD flags = 0;
  FontEntry* next = nullptr;
};

class CJXFontInstaller;

struct FontInstallerContext {
  OEMFONTINSTPARAM* parameters = nullptr;
  CJXFontInstaller* installer = nullptr;
  char16_t* fontFilePath = nullptr;
  char16_t* currentFolder = nullptr;
  FontEntry* entries = nullptr;
  BOOL remote = FALSE;
  PrinterQueueInfo* queueInfo = nullptr;
};

FontEntry* AddFontEntry(FontInstallerContext* context, const char16_t* folder, const char16_t* file,
                        const char16_t* displayName, const char16_t* cartridge);
void RemoveFontEntry(FontInstallerContext* context, const char16_t* name);
BOOL SetFontFolder(FontInstallerContext* context, const char16_t* folder);
BOOL MarkFontForAdding(FontInstallerContext* context, const char16_t* name);
BOOL MarkFontForRemoval(FontInstallerContext* context, const char16_t* name);
void FreeFontInstallerContext(FontInstallerContext* context);
// The queue's font file from "ExternalFontFile" into the list; false when
// the queue has none.
BOOL LoadInstalledFonts(FontInstallerContext* context);
// A new font file path under the driver's "unifont" folder, recorded in
// "ExternalFontFile".
BOOL CreateFontFilePath(FontInstallerContext* context);
// A stored bare file name becomes the full path under "unifont".
BOOL NormaliseFontFilePath(HANDLE printer, const char16_t* value, char16_t** path);

// The font-file share of a print server: its driver directory cut after
// "drivers\" (or after "print$\"), lower-cased; a new[] string.
BOOL GetServerDriverRoot(const char16_t* server, char16_t** root);
// The copies of the font file between a queue's server and this machine;
// both do nothing for a queue of this machine. A failed copy never stops
// the work: the local file stays as it is.
BOOL CopyFontFileFromServer(FontInstallerContext* context);
void CopyFontFileToServer(FontInstallerContext* context);

INT_PTR CALLBACK FontInstallerDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

class CJXFontInstaller : public CJXTreeView {
 public:
  CJXFontInstaller() = default;
  ~CJXFontInstaller() override = default;

  // 1 PCL 5, 2 PCL 6; any other value accepts no font.
  void SetPdlType(DWORD pdl) { pdl_ = pdl; }
  DWORD pdlType() const { return pdl_; }

  // Runs the dialog (the right-to-left twin for an Arabic or Hebrew UI).
  INT_PTR Run(HMODULE module, HWND owner, FontInstallerContext* context);

  int ScanFontFolder(FontInstallerContext* context);
  int AddFontFile(FontInstallerContext* context, const char16_t* name, int kind);
  void RefreshFontLists(FontInstallerContext* context);
  void BrowseForFontFolder(FontInstallerContext* context);
  BOOL ApplyFontChanges(FontInstallerContext* context);

  void AttachWindows(HWND dialog);
  HWND dialog() const { return dialog_; }

 private:
  friend INT_PTR CALLBACK FontInstallerDialogProc(HWND, UINT, WPARAM, LPARAM);
  void ShowError(int id);
  void OnFolderTyped(FontInstallerContext* context);
  void MoveSelected(FontInstallerContext* context, bool add);
  void ShowHelp(HWND control, FontInstallerContext* context);

  DWORD pdl_ = 0;
  HWND dialog_ = nullptr;
  HWND folder_ = nullptr;
  HWND browse_ = nullptr;
  HWND offered_ = nullptr;
  HWND installed_ = nullptr;
  HWND add_ = nullptr;
  HWND remove_ = nullptr;
  HWND ok_ = nullptr;
  HWND cancel_ = nullptr;
  HWND labels_[3] = {};
};
