// tovhost ui dialog MODULE ID [--png FILE] : opens a dialog template of a
// module headless, as nobody answers it, and with --png writes what it
// shows when it is up (standard controls as wireframes) for a person.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host_command.h"
#include "platform/text.h"
#include "platform/ui_render.h"
#include "platform/user_test.h"
#include "win32/windows.h"

namespace {

const char kUsage[] = "ui dialog MODULE ID [--png FILE]  open a dialog template headless (and picture it)";

INT_PTR CALLBACK PlainDialog(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  if (msg == WM_INITDIALOG) return TRUE;
  if (msg == WM_COMMAND && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) {
    EndDialog(dlg, LOWORD(wp));
    return TRUE;
  }
  return FALSE;
}

int UiCommand(const tovhost::Args& args) {
  if (args.empty() || args[0] == "--help" || args[0] != "dialog") {
    std::fprintf(args.empty() || args[0] != "--help" ? stderr : stdout, "usage: tovhost %s\n", kUsage);
    return args.size() == 1 && args[0] == "--help" ? 0 : 2;
  }
  std::string module, id, png;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--help") {
      std::printf("usage: tovhost %s\n", kUsage);
      return 0;
    }
    if (args[i] == "--png") {
      if (i + 1 >= args.size()) {
        std::fprintf(stderr, "tovhost ui dialog: --png needs a file\n");
        return 2;
      }
      png = args[++i];
    } else if (module.empty()) {
      module = args[i];
    } else if (id.empty()) {
      id = args[i];
    } else {
      std::fprintf(stderr, "tovhost ui dialog: unexpected argument '%s'\n", args[i].c_str());
      return 2;
    }
  }
  if (module.empty() || id.empty()) {
    std::fprintf(stderr, "usage: tovhost %s\n", kUsage);
    return 2;
  }
  HMODULE h = LoadLibraryExW(platform::FromUtf8(module).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!h) {
    std::fprintf(stderr, "tovhost ui dialog: cannot load %s (error %u)\n", module.c_str(), GetLastError());
    return 1;
  }
  // A number names the template by id, anything else by name.
  char* end = nullptr;
  const unsigned long number = std::strtoul(id.c_str(), &end, 10);
  const std::u16string name = platform::FromUtf8(id);
  LPCWSTR templ = end && *end == '\0' && number > 0 && number < 0x10000 ? MAKEINTRESOURCEW(number) : name.c_str();
  bool written = png.empty();
  if (!png.empty())
    platform::SetModalDialogHook([&](HWND dlg) { written = platform::ui::RenderToPng(dlg, png); });
  const INT_PTR result = DialogBoxParamW(h, templ, nullptr, PlainDialog, 0);
  platform::SetModalDialogHook(nullptr);
  FreeLibrary(h);
  if (result == -1) {
    std::fprintf(stderr, "tovhost ui dialog: no dialog %s in %s (error %u)\n", id.c_str(), module.c_str(),
                 GetLastError());
    return 1;
  }
  if (!written) {
    std::fprintf(stderr, "tovhost ui dialog: cannot write %s\n", png.c_str());
    return 1;
  }
  std::printf("dialog %s ended with %ld\n", id.c_str(), static_cast<long>(result));
  return 0;
}

}  // namespace

TOVHOST_COMMAND("ui", kUsage, UiCommand);
