// tovhost ui dialog MODULE ID [--rtl] [--png FILE] : opens a dialog template
// of a module modally, for a person (or a script) to look at it: with
// --ui-dump each window tree is written when the dialog is first idle and at
// its end, with --png what it shows when it is up (standard controls as
// wireframes). The
// dialog's own procedure is not there: its buttons end it with their id.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host_command.h"
#include "platform/text.h"
#include "platform/ui_render.h"
#include "platform/user_test.h"
#include "win32/windows.h"

namespace {

INT_PTR CALLBACK InspectProc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  if (msg == WM_INITDIALOG) return TRUE;
  if (msg == WM_COMMAND && HIWORD(wp) == BN_CLICKED) {
    HWND ctl = GetDlgItem(dlg, LOWORD(wp));
    DWORD type = ctl ? (DWORD)GetWindowLongW(ctl, GWL_STYLE) & BS_TYPEMASK : BS_PUSHBUTTON;
    // Push buttons end the dialog; check boxes and radio buttons just change.
    if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || LOWORD(wp) == IDCANCEL) {
      EndDialog(dlg, LOWORD(wp));
      return TRUE;
    }
  }
  return FALSE;
}

int Usage() {
  std::fprintf(stderr, "usage: tovhost ui dialog MODULE ID [--rtl] [--png FILE] | ui sheet MODULE ID[,ID...] [--start TITLE] [--press ok|cancel|apply] | ui query PRINTER model-setting NAME|product-class|color-device\n");
  return 2;
}

int Ui(const tovhost::Args& args) {
  if (!args.empty() && args[0] == "sheet") return tovhost::UiSheet(args);
  if (!args.empty() && args[0] == "query") return tovhost::UiQuery(args);
  if (args.size() < 3 || args[0] != "dialog") return Usage();
  bool rtl = false;
  std::string png;
  for (size_t i = 3; i < args.size(); ++i) {
    if (args[i] == "--rtl")
      rtl = true;
    else if (args[i] == "--png" && i + 1 < args.size())
      png = args[++i];
    else
      return Usage();
  }
  char* end = nullptr;
  long id = std::strtol(args[2].c_str(), &end, 0);
  if (*end || id <= 0 || id > 0xFFFF) {
    std::fprintf(stderr, "tovhost: ui dialog: the template id must be a number from 1 to 65535\n");
    return 2;
  }
  std::u16string name = platform::FromUtf8(args[1]);
  HMODULE module = LoadLibraryExW(name.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!module) {
    std::fprintf(stderr, "tovhost: ui dialog: cannot load %s\n", args[1].c_str());
    return 1;
  }
  bool written = png.empty();
  if (!png.empty())
    platform::SetModalDialogHook([&](HWND dlg) { written = platform::ui::RenderToPng(dlg, png); });
  INT_PTR result;
  if (!rtl) {
    result = DialogBoxParamW(module, MAKEINTRESOURCEW(id), nullptr, InspectProc, 0);
  } else {
    // The mirrored layout: the template with WS_EX_LAYOUTRTL added.
    HRSRC res = FindResourceW(module, MAKEINTRESOURCEW(id), RT_DIALOG);
    HGLOBAL loaded = res ? LoadResource(module, res) : nullptr;
    const uint8_t* data = loaded ? static_cast<const uint8_t*>(LockResource(loaded)) : nullptr;
    DWORD size = res ? SizeofResource(module, res) : 0;
    if (!data || size < 12) {
      std::fprintf(stderr, "tovhost: ui dialog: %s has no dialog %ld\n", args[1].c_str(), id);
      platform::SetModalDialogHook(nullptr);
      FreeLibrary(module);
      return 1;
    }
    std::vector<uint8_t> copy(data, data + size);
    bool extended = copy[0] == 1 && copy[1] == 0 && copy[2] == 0xFF && copy[3] == 0xFF;
    size_t at = extended ? 8 : 4;
    DWORD ex;
    std::memcpy(&ex, copy.data() + at, 4);
    ex |= WS_EX_LAYOUTRTL;
    std::memcpy(copy.data() + at, &ex, 4);
    result = DialogBoxIndirectParamW(module, reinterpret_cast<LPCDLGTEMPLATEW>(copy.data()), nullptr, InspectProc, 0);
  }
  platform::SetModalDialogHook(nullptr);
  FreeLibrary(module);
  if (result == -1) {
    std::fprintf(stderr, "tovhost: ui dialog: %s has no dialog %ld, or it cannot be built\n", args[1].c_str(), id);
    return 1;
  }
  if (!written) {
    std::fprintf(stderr, "tovhost: ui dialog: cannot write %s\n", png.c_str());
    return 1;
  }
  std::printf("%ld\n", (long)result);
  return 0;
}

}  // namespace

TOVHOST_COMMAND("ui",
                "ui dialog MODULE ID [--rtl] [--png FILE] | ui sheet MODULE ID[,ID...] [--start TITLE] [--press ok|cancel|apply] | "
                "ui query PRINTER model-setting NAME|product-class|color-device  "
                "open a module's dialog template, or a property sheet of several (see --ui-script, --ui-dump), or "
                "print what the feature engine answers for a queue",
                Ui);
