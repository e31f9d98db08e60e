// tovhost hub choose QUEUE [--device] : the queue's destination chooser
// alone, as its document properties (or, with --device, its printer
// properties) open it, with the hub's own selection settings. The person's
// part comes from --ui-script; --ui-dump and --ui-png show the dialog.
// Afterwards it prints the chooser's answer, the chosen address and the
// current profile's history, newest first.
#include <cstdio>
#include <string>

#include "host_command.h"
#include "hub/chooser_dialog.h"
#include "hub/printing_extension.h"
#include "hub/target_history.h"
#include "hub/volatile_store.h"
#include "jobinfo/job_info.h"
#include "platform/text.h"
#include "win32/registry.h"
#include "win32/spooler.h"

namespace tovhost {
namespace {

std::string U8(const std::u16string& s) { return platform::ToUtf8(s); }

// The module's seams, with the chooser dialog answering the chooser seam.
struct ChooserSeams : hub::jobinfo::JobInformationServices {
  int RunDestinationChooser(QuessaPrintingExtension& extension, int reason, const char16_t* printerName, HWND parent,
                            LPARAM initValue) override {
    return QPrint::RunDestinationChooserDialog(extension, reason, printerName, parent, initValue);
  }
};

void PrintHistory(const std::u16string& profile) {
  HKEY key = nullptr;
  const std::u16string path = std::u16string(kJXPrintSettingsKey) + u"\\" + profile + u"\\Target History";
  if (profile.empty() || RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    std::printf("history: none\n");
    return;
  }
  QPrint::TargetHistory history(key, 0);
  RegCloseKey(key);
  history.Load();
  std::printf("history (%s):\n", U8(profile).c_str());
  for (auto it = history.entries().begin(); it != history.entries().end(); ++it)
    std::printf("  %s\n", U8(history.GetEntryText(it)).c_str());
}

int Choose(const Args& a) {
  bool device = false;
  std::string queue;
  for (const auto& s : a) {
    if (s == "--help" || s == "-h") {
      std::printf("usage: hub choose QUEUE [--device]   (with --ui-script, --ui-dump, --ui-png)\n");
      return 0;
    }
    if (s == "--device") device = true;
    else if (queue.empty()) queue = s;
    else {
      std::fprintf(stderr, "usage: hub choose QUEUE [--device]\n");
      return 2;
    }
  }
  if (queue.empty()) {
    std::fprintf(stderr, "usage: hub choose QUEUE [--device]\n");
    return 2;
  }
  const std::u16string name = platform::FromUtf8(queue);
  HANDLE printer = nullptr;
  if (!OpenPrinterW(name.c_str(), &printer, nullptr)) {
    std::fprintf(stderr, "tovhost hub choose: no queue '%s'\n", queue.c_str());
    return 1;
  }
  ClosePrinter(printer);
  ChooserSeams seams;
  hub::SetHubServices(&seams);
  struct Restore {
    ~Restore() {
      hub::ShutdownPrintingExtensions();
      hub::SetHubServices(nullptr);
    }
  } restore;
  int result = 0;
  std::u16string address, profile;
  {
    hub::ExtensionRef ext(name.c_str());
    if (!ext) {
      std::fprintf(stderr, "tovhost hub choose: the queue's extension could not be made\n");
      return 1;
    }
    ext->setReason(device ? kReasonDeviceProperties : kReasonDocumentProperties);
    result = ext->ShowDestinationChooser(nullptr, device ? kInitFromDeviceProperties : kInitFromDocumentProperties,
                                         nullptr);
    address = ext->currentAddress();
    profile = ext->selectionSettings() ? ext->selectionSettings()->currentProfile : std::u16string();
  }
  std::printf("result: %d\n", result);
  std::printf("address: %s\n", U8(address).c_str());
  if (profile.empty()) profile = u"Default";
  PrintHistory(profile);
  if (result != 1 && result != 2) {
    std::fprintf(stderr, "tovhost hub choose: the chooser could not be shown (answer %d)\n", result);
    return 1;
  }
  return 0;
}

}  // namespace

// choose; -1 for other verbs.
int HubChoose(const Args& a) {
  if (!a.empty() && a[0] == "choose") return Choose(Args(a.begin() + 1, a.end()));
  return -1;
}

}  // namespace tovhost
