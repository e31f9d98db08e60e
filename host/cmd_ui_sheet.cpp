// tovhost ui sheet MODULE ID[,ID...] [--start TITLE] [--press ok|cancel|apply]
// Shows a property sheet of the module's dialog templates, one page each:
// every page is visited (so it is made), its controls are listed, then the
// button is pressed (nobody pressing one cancels the sheet, as with every
// sheet nobody answers).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host_command.h"
#include "platform/sheet_test.h"
#include "platform/text.h"
#include "platform/user_test.h"
#include "win32/windows.h"

namespace {

INT_PTR CALLBACK PlainPage(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

std::string Utf8(const std::u16string& s) { return platform::ToUtf8(s); }

std::string WindowText(HWND h) {
  char16_t buf[256] = {};
  GetWindowTextW(h, buf, 256);
  return Utf8(buf);
}

void ListControls(HWND page) {
  for (HWND c = GetWindow(page, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    char16_t cls[64] = {};
    GetClassNameW(c, cls, 64);
    std::printf("    %s id=%d \"%s\"%s%s\n", Utf8(cls).c_str(), GetDlgCtrlID(c), WindowText(c).c_str(),
                IsWindowVisible(c) ? "" : " hidden", IsWindowEnabled(c) ? "" : " disabled");
  }
}

}  // namespace

int tovhost::UiSheet(const tovhost::Args& args) {
  if (args.size() < 3 || args[0] != "sheet") {
    std::fprintf(stderr, "usage: tovhost ui sheet MODULE ID[,ID...] [--start TITLE] [--press ok|cancel|apply]\n");
    return 2;
  }
  std::vector<int> ids;
  for (size_t from = 0; from <= args[2].size();) {
    size_t comma = args[2].find(',', from);
    std::string part = args[2].substr(from, comma == std::string::npos ? std::string::npos : comma - from);
    char* end = nullptr;
    long id = std::strtol(part.c_str(), &end, 10);
    if (part.empty() || *end || id <= 0 || id > 0xFFFF) {
      std::fprintf(stderr, "ui sheet: '%s' is not a template id\n", part.c_str());
      return 2;
    }
    ids.push_back((int)id);
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  std::string start, press;
  for (size_t i = 3; i < args.size(); ++i) {
    if (args[i] == "--start" && i + 1 < args.size()) start = args[++i];
    else if (args[i] == "--press" && i + 1 < args.size()) press = args[++i];
    else {
      std::fprintf(stderr, "ui sheet: unknown option '%s'\n", args[i].c_str());
      return 2;
    }
  }
  int button = 0;
  if (press == "ok") button = IDOK;
  else if (press == "cancel") button = IDCANCEL;
  else if (press == "apply") button = ID_APPLY_NOW;
  else if (!press.empty()) {
    std::fprintf(stderr, "ui sheet: --press takes ok, cancel or apply\n");
    return 2;
  }
  std::u16string moduleName = platform::FromUtf8(args[1]);
  HMODULE module = LoadLibraryW(moduleName.c_str());
  if (!module) {
    std::fprintf(stderr, "ui sheet: cannot load %s (error %u)\n", args[1].c_str(), (unsigned)GetLastError());
    return 1;
  }
  std::vector<HPROPSHEETPAGE> pages;
  for (int id : ids) {
    if (!FindResourceW(module, MAKEINTRESOURCEW(id), RT_DIALOG)) {
      std::fprintf(stderr, "ui sheet: %s has no dialog template %d\n", args[1].c_str(), id);
      for (HPROPSHEETPAGE p : pages) DestroyPropertySheetPage(p);
      FreeLibrary(module);
      return 1;
    }
    PROPSHEETPAGEW psp{};
    psp.dwSize = sizeof psp;
    psp.hInstance = module;
    psp.pszTemplate = MAKEINTRESOURCEW(id);
    psp.pfnDlgProc = PlainPage;
    pages.push_back(CreatePropertySheetPageW(&psp));
  }
  std::u16string caption = moduleName;
  PROPSHEETHEADERW h{};
  h.dwSize = sizeof h;
  h.hInstance = module;
  h.pszCaption = caption.c_str();
  h.nPages = (UINT)pages.size();
  h.phpage = pages.data();
  bool pressed = true;
  platform::SetModalDialogHook([&](HWND sheet) {
    std::printf("sheet \"%s\"\n", WindowText(sheet).c_str());
    for (const std::u16string& title : platform::SheetPageTitles(sheet)) {
      platform::UserChooseSheetPage(sheet, title);
      std::printf("  page \"%s\"\n", Utf8(title).c_str());
      if (HWND page = platform::SheetPageByTitle(sheet, title)) ListControls(page);
    }
    if (!start.empty() && !platform::UserChooseSheetPage(sheet, platform::FromUtf8(start)))
      std::fprintf(stderr, "ui sheet: no page '%s'\n", start.c_str());
    if (button) pressed = platform::UserPressSheetButton(sheet, button);
    if (button == ID_APPLY_NOW) platform::UserPressSheetButton(sheet, IDOK);
  });
  INT_PTR r = PropertySheetW(&h);
  platform::SetModalDialogHook(nullptr);
  FreeLibrary(module);
  if (r < 0) {
    std::fprintf(stderr, "ui sheet: the sheet could not be made (error %u)\n", (unsigned)GetLastError());
    return 1;
  }
  if (!pressed) std::fprintf(stderr, "ui sheet: the %s button could not be pressed\n", press.c_str());
  std::printf("result %s\n", r > 0 ? "ok" : "cancelled");
  return pressed ? 0 : 1;
}

