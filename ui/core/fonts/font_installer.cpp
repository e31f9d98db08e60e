#include "ui/core/fonts/font_installer.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "bidi/printer_handle_utils.h"
#include "foundation/html_help.h"
#include "platform/text.h"
#include "ui/core/fonts/soft_font_file.h"
#include "win32/com.h"
#include "win32/files.h"
#include "win32/resources.h"
#include "win32/shell.h"
#include "win32/spooler.h"
#include "win32/strings.h"
#include "win32/system.h"

using std::u16string;

namespace {

constexpr char16_t kExternalFontFile[] = u"ExternalFontFile";
constexpr size_t kFolderChars = 260;

const HelpTopicRow kFontInstallerTopics[] = {{457, 15109}, {455, 15110}, {465, 15111}, {466, 15112},
                                             {449, 15113}, {459, 15114}, {473, -1},    {474, -1},
                                             {475, -1},    {0, 0}};

char16_t* Copy(const char16_t* text) {
  if (!text) return nullptr;
  const size_t n = std::char_traits<char16_t>::length(text);
  auto* out = new (std::nothrow) char16_t[n + 1];
  if (out) std::memcpy(out, text, (n + 1) * sizeof(char16_t));
  return out;
}

void Free(FontEntry* e) {
  if (!e) return;
  delete[] e->folder;
  delete[] e->file;
  delete[] e->displayName;
  delete[] e->cartridge;
  delete e;
}

bool Same(const char16_t* a, const char16_t* b) { return a && b && u16string(a) == b; }
bool SameNoCase(const char16_t* a, const char16_t* b) { return a && b && _wcsicmp(a, b) == 0; }

// The whole file, read without letting anyone else in meanwhile.
bool ReadWholeFile(const u16string& path, std::vector<BYTE>* out, bool create = false) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, create ? OPEN_ALWAYS : OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const DWORD size = GetFileSize(file, nullptr);
  out->assign(size == INVALID_FILE_SIZE ? 0 : size, 0);
  DWORD got = 0;
  const bool ok = out->empty() || (ReadFile(file, out->data(), DWORD(out->size()), &got, nullptr) && got == size);
  CloseHandle(file);
  return ok;
}

u16string DriverFolderRoot(HANDLE printer) {
  char16_t folder[MAX_PATH] = {};
  DWORD needed = 0;
  (void)printer;
  if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(folder), sizeof folder, &needed))
    return {};
  u16string lower = platform::ToLower(folder);
  const size_t at = lower.find(u"drivers");
  if (at == u16string::npos) return {};
  const size_t slash = lower.find(u'\\', at);
  return slash == u16string::npos ? lower + u"\\" : lower.substr(0, slash + 1);
}

bool StoreFontFilePath(HANDLE printer, const u16string& path) {
  return SetPrinterDataW(printer, kExternalFontFile, REG_SZ, reinterpret_cast<LPBYTE>(const_cast<char16_t*>(path.c_str())),
                         DWORD((path.size() + 1) * sizeof(char16_t))) == ERROR_SUCCESS;
}

HANDLE PrinterOf(const FontInstallerContext* context) {
  return context && context->parameters ? context->parameters->hPrinter : nullptr;
}

// The part of a local font-file path from "unifont" on; empty without one.
u16string FromUnifont(const char16_t* path) {
  const u16string p(path ? path : u"");
  const size_t at = platform::ToLower(p).find(u"unifont");
  return at == u16string::npos ? u16string() : p.substr(at);
}

}  // namespace

FontEntry* AddFontEntry(FontInstallerContext* context, const char16_t* folder, const char16_t* file,
                        const char16_t* displayName, const char16_t* cartridge) {
  if (!context || !displayName) return nullptr;
  FontEntry** tail = &context->entries;
  for (FontEntry* e = context->entries; e; e = e->next) {
    if (SameNoCase(e->displayName, displayName)) return nullptr;
    tail = &e->next;
  }
  auto* entry = new (std::nothrow) FontEntry;
  if (!entry) return nullptr;
  const bool fromFolder = folder && file;
  entry->displayName = Copy(displayName);
  if (fromFolder) {
    entry->folder = Copy(folder);
    entry->file = Copy(file);
  }
  if (cartridge) entry->cartridge = Copy(cartridge);
  if (!entry->displayName || (fromFolder && (!entry->folder || !entry->file)) || (cartridge && !entry->cartridge)) {
    Free(entry);
    return nullptr;
  }
  entry->flags = fromFolder ? (kFontShownOffered | kFontInFolder) : (kFontShownInstalled | kFontInFile);
  *tail = entry;
  return entry;
}

void RemoveFontEntry(FontInstallerContext* context, const char16_t* name) {
  if (!context) return;
  for (FontEntry** link = &context->entries; *link; link = &(*link)->next) {
    if (Same((*link)->displayName, name)) {
      FontEntry* gone = *link;
      *link = gone->next;
      Free(gone);
      return;
    }
  }
}

BOOL SetFontFolder(FontInstallerContext* context, const char16_t* folder) {
  if (!context) return FALSE;
  delete[] context->currentFolder;
  context->currentFolder = Copy(folder);
  if (!context->currentFolder) return FALSE;
  BOOL deleted = FALSE;
  for (FontEntry** link = &context->entries; *link;) {
    FontEntry* e = *link;
    if (e->folder && !SameNoCase(e->folder, context->currentFolder)) {
      if (!(e->flags & (kFontShownInstalled | kFontToAdd))) {
        *link = e->next;
        Free(e);
        deleted = TRUE;
        continue;
      }
      e->flags &= ~kFontShownOffered;
    }
    link = &e->next;
  }
  return deleted;
}

BOOL MarkFontForAdding(FontInstallerContext* context, const char16_t* name) {
  for (FontEntry* e = context ? context->entries : nullptr; e; e = e->next) {
    if (!Same(e->displayName, name)) continue;
    if ((e->flags & kFontToRemove) && (e->flags & kFontInFile))
      e->flags &= ~kFontToRemove;
    else
      e->flags |= kFontToAdd;
    e->flags = (e->flags & ~kFontShownOffered) | kFontShownInstalled;
    return TRUE;
  }
  return FALSE;
}

BOOL MarkFontForRemoval(FontInstallerContext* context, const char16_t* name) {
  for (FontEntry* e = context ? context->entries : nullptr; e; e = e->next) {
    if (!Same(e->displayName, name)) continue;
    e->flags &= ~kFontShownInstalled;
    if (e->flags & kFontInFile) {
      e->flags |= kFontToRemove | kFontShownOffered;
    } else {
      e->flags &= ~kFontToAdd;
      if (!Same(e->folder, context->currentFolder)) {
        RemoveFontEntry(context, name);
        return TRUE;
      }
      e->flags |= kFontShownOffered;
    }
    return TRUE;
  }
  return FALSE;
}

void FreeFontInstallerContext(FontInstallerContext* context) {
  if (!context) return;
  while (context->entries) {
    FontEntry* e = context->entries;
    context->entries = e->next;
    Free(e);
  }
  delete[] context->fontFilePath;
  delete[] context->currentFolder;
  context->fontFilePath = nullptr;
  context->currentFolder = nullptr;
}

BOOL NormaliseFontFilePath(HANDLE printer, const char16_t* value, char16_t** path) {
  if (!value || !path) return FALSE;
  if (u16string(value).find(u'\\') != u16string::npos) return TRUE;
  const u16string root = DriverFolderRoot(printer);
  if (root.empty()) return FALSE;
  const u16string full = root + u"unifont\\" + value;
  if (!StoreFontFilePath(printer, full)) return FALSE;
  delete[] *path;
  *path = Copy(full.c_str());
  return *path != nullptr;
}

BOOL CreateFontFilePath(FontInstallerContext* context) {
  HANDLE printer = PrinterOf(context);
  if (!printer) return FALSE;
  GUID guid{};
  if (CoCreateGuid(&guid) != S_OK) return FALSE;
  char name[64];
  const BYTE* d4 = guid.Data4;
  std::snprintf(name, sizeof name, "%lx-%04x-%04x-%04x-%04x%04x%04x.UFF", static_cast<unsigned long>(guid.Data1),
                unsigned(guid.Data2), unsigned(guid.Data3), unsigned(d4[0] | d4[1] << 8), unsigned(d4[2] | d4[3] << 8),
                unsigned(d4[4] | d4[5] << 8), unsigned(d4[6] | d4[7] << 8));
  const u16string root = DriverFolderRoot(printer);
  if (root.empty()) return FALSE;
  const u16string folder = root + u"unifont";
  const DWORD attributes = GetFileAttributesW(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES && !CreateDirectoryW(folder.c_str(), nullptr)) return FALSE;
  const u16string path = folder + u"\\" + u16string(name, name + std::strlen(name));
  delete[] context->fontFilePath;
  context->fontFilePath = Copy(path.c_str());
  return context->fontFilePath && StoreFontFilePath(printer, path);
}

BOOL GetServerDriverRoot(const char16_t* server, char16_t** root) {
  if (!root) return FALSE;
  *root = nullptr;
  DWORD needed = 0;
  GetPrinterDriverDirectoryW(const_cast<LPWSTR>(server), nullptr, 1, nullptr, 0, &needed);
  if (!needed) return FALSE;
  std::vector<BYTE> buffer(needed + 20, 0);
  if (!GetPrinterDriverDirectoryW(const_cast<LPWSTR>(server), nullptr, 1, buffer.data(), DWORD(buffer.size()), &needed))
    return FALSE;
  const u16string lower = platform::ToLower(reinterpret_cast<const char16_t*>(buffer.data()));
  size_t at = lower.find(u"drivers");
  if (at == u16string::npos) at = lower.find(u"print$");
  if (at == u16string::npos) return FALSE;
  const size_t slash = lower.find(u'\\', at);
  const u16string cut = slash == u16string::npos ? lower + u"\\" : lower.substr(0, slash + 1);
  *root = Copy(cut.c_str());
  return *root != nullptr;
}

BOOL CopyFontFileFromServer(FontInstallerContext* context) {
  if (!context || !context->remote) return TRUE;
  if (!context->fontFilePath) return FALSE;
  char16_t* server = GetServerNameFromHandle(PrinterOf(context));
  char16_t* root = nullptr;
  const bool haveRoot = server && GetServerDriverRoot(server, &root);
  delete[] server;
  if (!haveRoot) return FALSE;
  const u16string source = u16string(root) + FromUnifont(context->fontFilePath);
  delete[] root;
  const u16string local(context->fontFilePath);
  const u16string folder = local.substr(0, local.find_last_of(u'\\'));
  if (GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES && !CreateDirectoryW(folder.c_str(), nullptr))
    return FALSE;
  CopyFileW(source.c_str(), local.c_str(), FALSE);
  return TRUE;
}

void CopyFontFileToServer(FontInstallerContext* context) {
  if (!context || !context->remote || !context->fontFilePath) return;
  char16_t* server = GetServerNameFromHandle(PrinterOf(context));
  char16_t* root = nullptr;
  const bool haveRoot = server && GetServerDriverRoot(server, &root);
  delete[] server;
  if (!haveRoot) return;
  const u16string base(root);
  delete[] root;
  const u16string folder = base + u"unifont";
  if (GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES) CreateDirectoryW(folder.c_str(), nullptr);
  if (GetFileAttributesW(folder.c_str()) != INVALID_FILE_ATTRIBUTES)
    CopyFileW(context->fontFilePath, (base + FromUnifont(context->fontFilePath)).c_str(), FALSE);
}

BOOL LoadInstalledFonts(FontInstallerContext* context) {
  HANDLE printer = PrinterOf(context);
  if (!printer) return FALSE;
  BYTE buffer[512] = {};
  DWORD type = 0, needed = 0;
  if (GetPrinterDataW(printer, kExternalFontFile, &type, buffer, sizeof buffer - 2, &needed) != ERROR_SUCCESS)
    return FALSE;
  char16_t value[256] = {};
  std::memcpy(value, buffer, std::min<size_t>(needed, 255 * sizeof(char16_t)));
  if (!value[0]) return FALSE;
  delete[] context->fontFilePath;
  context->fontFilePath = Copy(value);
  if (!NormaliseFontFilePath(printer, value, &context->fontFilePath)) return FALSE;
  if (!CopyFontFileFromServer(context)) return FALSE;
  std::vector<BYTE> file;
  if (!ReadWholeFile(context->fontFilePath, &file, true) || file.empty()) return FALSE;
  std::vector<tovfonts::InstalledFont> fonts;
  if (tovfonts::ReadFontFile(file.data(), file.size(), &fonts)) {
    for (const tovfonts::InstalledFont& f : fonts)
      AddFontEntry(context, nullptr, nullptr, f.name.c_str(), f.cartridge.empty() ? nullptr : f.cartridge.c_str());
  }
  return TRUE;
}

// ---- the dialog ----

INT_PTR CJXFontInstaller::Run(HMODULE module, HWND owner, FontInstallerContext* context) {
  const int id = IsRightToLeftLanguage(GetUserDefaultUILanguage()) ? IDD_FONT_INSTALLER_RTL : IDD_FONT_INSTALLER;
  return DialogBoxParamW(module, MAKEINTRESOURCEW(id), owner, FontInstallerDialogProc,
                         reinterpret_cast<LPARAM>(context));
}

void CJXFontInstaller::AttachWindows(HWND dialog) {
  dialog_ = dialog;
  folder_ = GetDlgItem(dialog, IDC_FONT_FOLDER);
  browse_ = GetDlgItem(dialog, IDC_FONT_BROWSE);
  offered_ = GetDlgItem(dialog, IDC_FONTS_OFFERED);
  installed_ = GetDlgItem(dialog, IDC_FONTS_INSTALLED);
  add_ = GetDlgItem(dialog, IDC_FONT_ADD);
  remove_ = GetDlgItem(dialog, IDC_FONT_REMOVE);
  ok_ = GetDlgItem(dialog, IDOK);
  cancel_ = GetDlgItem(dialog, IDCANCEL);
  labels_[0] = GetDlgItem(dialog, IDC_FONT_FOLDER_LABEL);
  labels_[1] = GetDlgItem(dialog, IDC_FONTS_OFFERED_LABEL);
  labels_[2] = GetDlgItem(dialog, IDC_FONTS_INSTALLED_LABEL);
  SetResourceText(1106, dialog, u"DIMM Font Installer");
  SetResourceText(1108, labels_[0], u"Printer Font File &Location:");
  SetResourceText(1113, browse_, u"&Browse...");
  SetResourceText(1109, labels_[1], u"Font(s) to be Added:");
  SetResourceText(1110, labels_[2], u"Installed Font(s):");
  SetResourceText(1111, add_, u"&Add >>");
  SetResourceText(1112, remove_, u"<< &Remove");
  SetResourceText(849, ok_, u"OK");
  SetResourceText(850, cancel_, u"Cancel");
}

int CJXFontInstaller::AddFontFile(FontInstallerContext* context, const char16_t* name, int kind) {
  if (!context || !context->currentFolder || !name) return 0;
  u16string path = u16string(context->currentFolder) + u"\\" + name;
  if (path.size() > 255) path.resize(255);
  if (path.find(u"%s") != u16string::npos) return 0;
  std::vector<BYTE> bytes;
  if (!ReadWholeFile(path, &bytes) || bytes.empty()) return 0;
  int added = 0;
  if (kind == 1) {
    tovfonts::Pfm pfm;
    if (!tovfonts::ParsePfm(bytes.data(), bytes.size(), &pfm)) return 0;
    const u16string display = tovfonts::PfmDisplayName(pfm, pdl_);
    if (display.empty()) return 0;
    if (FontEntry* e = AddFontEntry(context, context->currentFolder, name, display.c_str(), nullptr)) {
      e->flags |= kFontFromPfm;
      ++added;
    }
    return added;
  }
  std::string title;
  std::vector<tovfonts::PcmEntry> entries;
  if (!tovfonts::ReadPcm(bytes.data(), bytes.size(), &title, &entries)) return 0;
  u16string cartridge;
  if (!title.empty()) {
    const int n = MultiByteToWideChar(CP_ACP, 0, title.data(), int(title.size()), nullptr, 0);
    cartridge.assign(size_t(std::max(n, 0)), u'\0');
    if (n > 0) MultiByteToWideChar(CP_ACP, 0, title.data(), int(title.size()), cartridge.data(), n);
  }
  for (const tovfonts::PcmEntry& entry : entries) {
    tovfonts::Pfm pfm;
    if (!tovfonts::ParsePfm(bytes.data() + entry.offset, entry.size, &pfm)) continue;
    const u16string display = tovfonts::PfmDisplayName(pfm, pdl_);
    if (display.empty()) continue;
    if (FontEntry* e = AddFontEntry(context, context->currentFolder, name, display.c_str(), cartridge.c_str())) {
      e->flags |= kFontFromPcm;
      ++added;
    }
  }
  return added;
}

int CJXFontInstaller::ScanFontFolder(FontInstallerContext* context) {
  if (!context || !context->currentFolder) return 0;
  int added = 0;
  // The folder is named in the pattern: the process's current directory,
  // which every sheet of the process shares, stays as it is.
  const struct {
    const char16_t* extension;
    int kind;
  } kinds[] = {{u"PFM", 1}, {u"PCM", 2}};
  for (const auto& k : kinds) {
    const u16string pattern = u16string(context->currentFolder) + u"\\*." + k.extension;
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) continue;
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) added += AddFontFile(context, found.cFileName, k.kind);
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  if (added == 0) {
    char16_t text[256] = {}, caption[256] = {};
    LoadStringForUILanguage(resourceModule(), 1115, text, 256);
    LoadStringForUILanguage(resourceModule(), 1106, caption, 256);
    ShowMessage(nullptr, text, caption, MB_ICONINFORMATION);
  }
  return added;
}

void CJXFontInstaller::RefreshFontLists(FontInstallerContext* context) {
  SendMessageW(offered_, LB_RESETCONTENT, 0, 0);
  SendMessageW(installed_, LB_RESETCONTENT, 0, 0);
  for (FontEntry* e = context ? context->entries : nullptr; e; e = e->next) {
    if (e->flags & kFontShownOffered) SendMessageW(offered_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e->displayName));
    if (e->flags & kFontShownInstalled)
      SendMessageW(installed_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e->displayName));
  }
  EnableWindow(add_, FALSE);
  EnableWindow(remove_, FALSE);
}

void CJXFontInstaller::BrowseForFontFolder(FontInstallerContext* context) {
  char16_t title[255] = {};
  if (LoadStringForUILanguage(resourceModule(), 1116, title, 255) <= 0) {
    const u16string fallback = u"Choose a Folder:";
    fallback.copy(title, fallback.size());
  }
  char16_t display[kFolderChars] = {};
  BROWSEINFOW info{};
  info.hwndOwner = dialog_;
  info.pszDisplayName = display;
  info.lpszTitle = title;
  PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info);
  if (!chosen) return;
  char16_t path[MAX_PATH] = {};
  const BOOL got = SHGetPathFromIDListW(chosen, path);
  CoTaskMemFree(chosen);
  if (!got) return;
  SetWindowTextW(folder_, path);
  SetFontFolder(context, path);
  ScanFontFolder(context);
  RefreshFontLists(context);
}

void CJXFontInstaller::ShowError(int id) {
  char16_t text[512] = {}, caption[256] = {};
  LoadStringForUILanguage(resourceModule(), uint32_t(id), text, 512);
  LoadStringForUILanguage(resourceModule(), 1106, caption, 256);
  ShowMessage(nullptr, text, caption, MB_ICONERROR);
}

BOOL CJXFontInstaller::ApplyFontChanges(FontInstallerContext* context) {
  if (!context || !context->entries) return TRUE;
  std::vector<std::u16string> keep;
  std::vector<tovfonts::NewFont> add;
  size_t removed = 0;
  for (FontEntry** link = &context->entries; *link;) {
    FontEntry* e = *link;
    if (e->flags & kFontToAdd) {
      tovfonts::NewFont font;
      u16string source = u16string(e->folder ? e->folder : u"") + u"\\" + (e->file ? e->file : u"");
      if (source.size() > 259) source.resize(259);
      // A font whose file went away since it was listed cannot be added;
      // the person is told and the installed fonts stay as they are rather
      // than the font being dropped without a word.
      if (!ReadWholeFile(source, &font.source) || font.source.empty()) {
        ShowError(3149);
        return FALSE;
      }
      font.container = (e->flags & kFontFromPcm) != 0;
      font.displayName = e->displayName;
      add.push_back(std::move(font));
    } else if (e->flags & kFontShownInstalled) {
      keep.push_back(e->displayName);
    } else {
      if (e->flags & kFontToRemove) ++removed;
      *link = e->next;
      Free(e);
      continue;
    }
    link = &e->next;
  }
  if (add.empty() && removed == 0) return TRUE;
  if (!context->fontFilePath && !CreateFontFilePath(context)) return FALSE;
  std::vector<BYTE> old;
  if (!keep.empty() && !ReadWholeFile(context->fontFilePath, &old)) {
    ShowError(3149);
    return FALSE;
  }
  // The new file is made whole in memory and put in place in one step: a
  // failure leaves the queue's fonts as they were.
  const std::vector<BYTE> file = tovfonts::ComposeFontFile(keep.empty() ? nullptr : &old, keep, add, pdl_);
  if (!tovfonts::ReplaceFile(context->fontFilePath, file)) {
    ShowError(3149);
    return FALSE;
  }
  CopyFontFileToServer(context);
  return TRUE;
}

void CJXFontInstaller::OnFolderTyped(FontInstallerContext* context) {
  char16_t typed[kFolderChars + 1] = {};
  GetWindowTextW(folder_, typed, int(kFolderChars + 1));
  if (DirectoryExists(typed)) {
    SetFontFolder(context, typed);
    ScanFontFolder(context);
    RefreshFontLists(context);
    return;
  }
  char16_t format[512] = {}, caption[256] = {};
  LoadStringForUILanguage(resourceModule(), 1114, format, 512);
  LoadStringForUILanguage(resourceModule(), 1106, caption, 256);
  // The string carries one "%s" for the typed folder.
  u16string text(format);
  const size_t at = text.find(u"%s");
  if (at != u16string::npos) text.replace(at, 2, typed);
  ShowMessage(nullptr, text.c_str(), caption, MB_ICONERROR);
  if (context->currentFolder) SetWindowTextW(folder_, context->currentFolder);
}

void CJXFontInstaller::MoveSelected(FontInstallerContext* context, bool add) {
  HWND list = add ? offered_ : installed_;
  const int count = int(SendMessageW(list, LB_GETSELCOUNT, 0, 0));
  if (count > 0) {
    std::vector<INT> items(static_cast<size_t>(count), 0);
    const int got = int(SendMessageW(list, LB_GETSELITEMS, WPARAM(count), reinterpret_cast<LPARAM>(items.data())));
    std::vector<u16string> names;
    for (int i = 0; i < got; ++i) {
      const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, WPARAM(items[size_t(i)]), 0);
      if (length < 0) continue;
      u16string text(size_t(length) + 1, u'\0');
      SendMessageW(list, LB_GETTEXT, WPARAM(items[size_t(i)]), reinterpret_cast<LPARAM>(text.data()));
      text.resize(size_t(length));
      names.push_back(text);
    }
    for (const u16string& name : names)
      add ? MarkFontForAdding(context, name.c_str()) : MarkFontForRemoval(context, name.c_str());
  }
  RefreshFontLists(context);
  SetFocus(list);
}

void CJXFontInstaller::ShowHelp(HWND control, FontInstallerContext* context) {
  char16_t topic[64] = {};
  if (!GetControlHelpTopic(control, kFontInstallerTopics, 9, topic, 64)) return;
  if (!context || !context->queueInfo) return;
  char16_t file[128] = {};
  CopyHelpFilePath(file, context->queueInfo->helpFile);
  ShowHtmlHelpTopic(file, control, topic);
}

INT_PTR CALLBACK FontInstallerDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  try {
    if (message == WM_INITDIALOG) {
      auto* context = reinterpret_cast<FontInstallerContext*>(lParam);
      CJXFontInstaller* self = context ? context->installer : nullptr;
      if (!self) {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
      }
      self->AttachWindows(window);
      FreeFontInstallerContext(context);
      SendMessageW(self->folder_, EM_LIMITTEXT, kFolderChars, 0);
      context->remote = IsRemotePrinterConnection(PrinterOf(context)) ? TRUE : FALSE;
      if (LoadInstalledFonts(context)) self->RefreshFontLists(context);
      EnableWindow(self->add_, FALSE);
      EnableWindow(self->remove_, FALSE);
      SetWindowLongPtrW(window, DWLP_USER, reinterpret_cast<LONG_PTR>(context));
      return TRUE;
    }
    const bool handled = message == WM_COMMAND || message == WM_HELP || message == WM_CONTEXTMENU;
    if (!handled) return FALSE;
    auto* context = reinterpret_cast<FontInstallerContext*>(GetWindowLongPtrW(window, DWLP_USER));
    CJXFontInstaller* self = context ? context->installer : nullptr;
    if (!self) {
      SetLastError(ERROR_INVALID_DATA);
      return FALSE;
    }
    if (message == WM_HELP) {
      const auto* help = reinterpret_cast<const HELPINFO*>(lParam);
      if (help) self->ShowHelp(static_cast<HWND>(help->hItemHandle), context);
      return FALSE;
    }
    if (message == WM_CONTEXTMENU) {
      HWND target = reinterpret_cast<HWND>(wParam);
      if (target == window) {
        POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ScreenToClient(window, &point);
        target = ChildWindowFromPoint(window, point);
        if (!target || target == window) return FALSE;
      }
      if (IsWindowVisible(target)) self->ShowHelp(target, context);
      return FALSE;
    }
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    switch (id) {
      case IDOK:
        if (GetFocus() == self->folder_) {
          self->OnFolderTyped(context);
          return FALSE;
        }
        self->ApplyFontChanges(context);
        FreeFontInstallerContext(context);
        EndDialog(window, 1);
        return FALSE;
      case IDCANCEL:
        FreeFontInstallerContext(context);
        EndDialog(window, 2);
        return FALSE;
      case IDC_FONT_BROWSE:
        if (code == BN_CLICKED) self->BrowseForFontFolder(context);
        return FALSE;
      case IDC_FONT_ADD:
        if (code == BN_CLICKED) self->MoveSelected(context, true);
        return FALSE;
      case IDC_FONT_REMOVE:
        if (code == BN_CLICKED) self->MoveSelected(context, false);
        return FALSE;
      case IDC_FONTS_OFFERED:
        if (code == LBN_SELCHANGE)
          EnableWindow(self->add_, SendMessageW(self->offered_, LB_GETSELCOUNT, 0, 0) > 0);
        return FALSE;
      case IDC_FONTS_INSTALLED:
        if (code == LBN_SELCHANGE)
          EnableWindow(self->remove_, SendMessageW(self->installed_, LB_GETSELCOUNT, 0, 0) > 0);
        return FALSE;
      default:
        return FALSE;
    }
  } catch (...) {
    return FALSE;
  }
}
