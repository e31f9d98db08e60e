// tovhost quickset|shortcut : the queue's stored quick sets and printing
// shortcuts, as the UI plug-in reads them.
//   quickset list QUEUE          name, pool, index, flags and size of each
//   quickset show QUEUE NAME     one quick set field by field
//   quickset rebuild QUEUE       marks the queue as just installed and opens
//                                its printing preferences headless, so the
//                                sheet's start-up rebuilds the pools; then
//                                lists the quick sets as `list` does
//   quickset apply QUEUE NAME [--out FILE]
//                                opens the printing preferences with settings
//                                naming the quick set, presses OK and prints
//                                the resulting settings' quick-set name;
//                                --out writes the DEVMODE (for `print
//                                --devmode` and `devmode dump`)
//   shortcut list QUEUE          each shortcut of the custom and admin pools
//   shortcut show QUEUE NAME     one shortcut field by field
// --user NAME [--restricted] reads as that user (a restricted user may not
// write the printer's data and keeps quick sets of its own).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host_command.h"
#include <filesystem>
#include <fstream>

#include "platform/ui.h"
#include "settings/devmode/devmode_zlib.h"
#include "platform/identity.h"
#include "platform/text.h"
#include "settings/devmode/private_devmode.h"
#include "ui/shortcuts/pre_sets.h"
#include "ui/shortcuts/preset_record.h"
#include "ui/shortcuts/shortcut_blob.h"
#include "win32/spooler.h"

namespace {

using std::u16string;

struct Options {
  tovhost::Args positional;
  std::string user;
  std::string out;
  bool restricted = false;
};

bool TakeOptions(const tovhost::Args& args, Options* out, const char* command) {
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--user") {
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        std::fprintf(stderr, "tovhost %s: --user needs a name\n", command);
        return false;
      }
      out->user = args[++i];
    } else if (args[i] == "--out") {
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        std::fprintf(stderr, "tovhost %s: --out needs a file\n", command);
        return false;
      }
      out->out = args[++i];
    } else if (args[i] == "--restricted") {
      out->restricted = true;
    } else if (args[i].rfind("--", 0) == 0) {
      std::fprintf(stderr, "tovhost %s: unknown option '%s'\n", command, args[i].c_str());
      return false;
    } else {
      out->positional.push_back(args[i]);
    }
  }
  if (out->restricted && out->user.empty()) {
    std::fprintf(stderr, "tovhost %s: --restricted goes with --user NAME\n", command);
    return false;
  }
  return true;
}

void BecomeUser(const Options& options) {
  if (options.user.empty()) return;
  platform::UserIdentity who = platform::CurrentUser();
  if (platform::FromUtf8(options.user) != who.name) {
    who.name = platform::FromUtf8(options.user);
    // A user of this machine: the account's own SID when the environment
    // gives one, else one derived from the name, so each name keeps its key.
    if (!std::getenv("TOV_USER_SID")) {
      unsigned hash = 2166136261u;
      for (char c : options.user) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
      who.sid = u"S-1-5-21-3623811015-3361044348-30300820-" + platform::FromUtf8(std::to_string(2000 + hash % 7000));
    }
  }
  who.administrator = !options.restricted;
  platform::SetCurrentUser(who);
}

std::string Utf8(const u16string& text) { return platform::ToUtf8(text); }

HANDLE OpenQueue(const std::string& name, const Options& options, const char* command) {
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, options.restricted ? DWORD(PRINTER_ACCESS_USE) : DWORD(PRINTER_ALL_ACCESS)};
  u16string queue = platform::FromUtf8(name);
  if (!OpenPrinterW(queue.data(), &printer, &defaults)) {
    defaults.DesiredAccess = PRINTER_ACCESS_USE;
    if (!OpenPrinterW(queue.data(), &printer, &defaults)) {
      std::fprintf(stderr, "tovhost %s: no printer '%s'\n", command, name.c_str());
      return nullptr;
    }
  }
  return printer;
}

const char* PoolName(const PresetNode& node) { return (node.flags & CPreSets::kFromUserPool) ? "user" : "shared"; }

void ListQuickSets(const CPreSets& engine) {
  for (const PresetNode* node = engine.quickSets.head; node; node = node->next)
    std::printf("quickset %s\t%s\tindex %d\tflags 0x%05X\tsize %u\n", Utf8(node->Name()).c_str(), PoolName(*node),
                node->poolIndex, unsigned(node->flags & 0xFFFF0000u), node->RecordSize());
}

void ShowQuickSet(const PresetNode& node) {
  std::printf("name %s\npool %s\nindex %d\nflags 0x%05X\nsize %u\nfeatures %u\n", Utf8(node.Name()).c_str(),
              PoolName(node), node.poolIndex, unsigned(node.flags & 0xFFFF0000u), node.RecordSize(),
              node.FeatureCount());
  for (const PresetFeature* f = node.features; f; f = f->next)
    std::printf("feature %s = %s\n", Utf8(f->feature).c_str(), Utf8(f->option).c_str());
  // The settings part by the names of the settings block it mirrors.
  std::vector<BYTE> block(kJXExpandedSize, 0);
  JXBlock view(block.data(), block.size());
  const JXConstBlock record(node.record, sizeof node.record);
  for (const PresetSettingsRow& row : PresetSettingsMap())
    view.CopyFrom(row.blockOffset, record, row.recordOffset, row.width);
  for (const JXFieldInfo& field : JXPrivateDevModeFields()) {
    bool mapped = false;
    for (const PresetSettingsRow& row : PresetSettingsMap())
      if (field.offset < row.blockOffset + row.width && row.blockOffset < field.offset + field.size) mapped = true;
    if (mapped) std::printf("%s\n", FormatJXPrivateDevModeField(view, field).c_str());
  }
}

void PrintShortcut(const ShortcutRecord& record, const char* pool, bool whole) {
  if (!whole) {
    std::printf("shortcut %s\t%s\tbase %s\tfeatures %d\tbitmap %u\n", Utf8(record.name).c_str(), pool,
                Utf8(record.baseName).c_str(), record.featureCount, record.bitmapId);
    return;
  }
  std::printf("name %s\npool %s\nbase %s\nfeatures %d\nreserved %u\nbitmap %u\n", Utf8(record.name).c_str(), pool,
              Utf8(record.baseName).c_str(), record.featureCount, record.reserved, record.bitmapId);
  for (int f = 0; f < record.featureCount; ++f) {
    const ShortcutFeatureRecord* feature = record.features[f];
    std::printf("feature %s kind %d options %d\n", Utf8(feature->name).c_str(), feature->controlKind,
                feature->optionCount);
    for (int o = 0; o < feature->optionCount; ++o)
      std::printf("  option %s = %s\n", Utf8(feature->optionKeywords[o]).c_str(),
                  Utf8(feature->optionTexts[o]).c_str());
  }
}

bool SetInstallationComplete(const std::string& queue, DWORD value) {
  HANDLE admin = nullptr;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  u16string name = platform::FromUtf8(queue);
  if (!OpenPrinterW(name.data(), &admin, &all)) return false;
  const bool ok = SetPrinterDataW(admin, u"InstallationComplete", REG_DWORD, reinterpret_cast<BYTE*>(&value), 4) ==
                  ERROR_SUCCESS;
  ClosePrinter(admin);
  return ok;
}

// The queue as after its installation: the installer marks it, the document
// sheet opens (and, nobody answering it, closes), the installer clears the
// mark again.
int Rebuild(const Options& options) {
  const std::string& queue = options.positional[1];
  if (!SetInstallationComplete(queue, 1)) {
    std::fprintf(stderr, "tovhost quickset: cannot mark '%s' as installed (no printer or no right)\n", queue.c_str());
    return 1;
  }
  const platform::UserIdentity installer = platform::CurrentUser();
  BecomeUser(options);
  HANDLE printer = OpenQueue(queue, options, "quickset");
  int rc = printer ? 0 : 1;
  if (printer) {
    const LONG size = DocumentPropertiesW(nullptr, printer, nullptr, nullptr, nullptr, 0);
    std::vector<BYTE> out(size > 0 ? size_t(size) : 0);
    if (size <= 0 || DocumentPropertiesW(nullptr, printer, nullptr, reinterpret_cast<DEVMODEW*>(out.data()), nullptr,
                                         DM_IN_PROMPT | DM_OUT_BUFFER) < 0) {
      std::fprintf(stderr, "tovhost quickset: the printing preferences of '%s' could not be opened\n", queue.c_str());
      rc = 1;
    }
  }
  // The installer, not the sheet, clears the mark again.
  const platform::UserIdentity user = platform::CurrentUser();
  platform::SetCurrentUser(installer);
  SetInstallationComplete(queue, 0);
  platform::SetCurrentUser(user);
  if (printer && rc == 0) {
    CPreSets engine;
    engine.LoadResourceModule(platform::FromUtf8(queue).c_str());
    engine.AttachPrinter(printer);
    engine.LoadPresetPool();
    ListQuickSets(engine);
  }
  if (printer) ClosePrinter(printer);
  return rc;
}

// Where the driver's stored settings area sits in a DEVMODE; npos for none.
size_t FindSettingsArea(const std::vector<BYTE>& devmode) {
  if (devmode.size() < sizeof(DEVMODEW)) return std::string::npos;
  const auto* dm = reinterpret_cast<const DEVMODEW*>(devmode.data());
  const size_t end = std::min(devmode.size(), size_t(dm->dmSize) + dm->dmDriverExtra);
  for (size_t at = dm->dmSize; at + kJXStoredSize <= end; at += 2)
    if (JXConstBlock(devmode.data() + at, kJXStoredHeaderSize).U32(4) == kJXPackedSignature) return at;
  return std::string::npos;
}

int Apply(const Options& options) {
  const std::string& queue = options.positional[1];
  const u16string name = platform::FromUtf8(options.positional[2]);
  if (name.empty() || name.size() > 81) {
    std::fprintf(stderr, "tovhost quickset: a quick-set name has 1 to 81 characters\n");
    return 2;
  }
  BecomeUser(options);
  HANDLE printer = OpenQueue(queue, options, "quickset");
  if (!printer) return 1;
  {
    // Only a quick set the queue has can be applied: nothing is written for another name.
    CPreSets engine;
    engine.LoadResourceModule(platform::FromUtf8(queue).c_str());
    engine.AttachPrinter(printer);
    engine.ReadPresetIndexCounters();
    engine.LoadPresetPool();
    if (!engine.FindQuickSet(name.c_str())) {
      std::fprintf(stderr, "tovhost quickset: no quick set '%s' on '%s'\n", options.positional[2].c_str(),
                   queue.c_str());
      ClosePrinter(printer);
      return 1;
    }
  }
  int rc = 1;
  const LONG size = DocumentPropertiesW(nullptr, printer, nullptr, nullptr, nullptr, 0);
  std::vector<BYTE> in(size > 0 ? size_t(size) : 0), out(in.size());
  size_t area = std::string::npos;
  if (size > 0 && DocumentPropertiesW(nullptr, printer, nullptr, reinterpret_cast<DEVMODEW*>(in.data()), nullptr,
                                      DM_OUT_BUFFER) == IDOK)
    area = FindSettingsArea(in);
  DevModeZLIB zlib;
  int unpacked = 0;
  DWORD expandedSize = 0;
  // The unpacked block belongs to the inflater.
  BYTE* block = area == std::string::npos
                    ? nullptr
                    : zlib.UnpackPrivateDevMode(in.data() + area, &unpacked, &expandedSize, kJXStoredSize);
  if (!block || !unpacked || expandedSize < kJXExpandedSize) {
    std::fprintf(stderr, "tovhost quickset: the settings of '%s' cannot be read\n", queue.c_str());
  } else {
    std::vector<BYTE> named(block, block + expandedSize);
    JXBlock(named.data(), named.size()).SetText(0x207C, 82, name);
    if (!zlib.PackTo(in.data() + area, named.data(), named.size())) {
      std::fprintf(stderr, "tovhost quickset: the settings of '%s' cannot be written\n", queue.c_str());
    } else {
      // As a person applies it: chosen in the quick-set box of a page that
      // has one, then OK; a sheet with no such box commits the settings
      // that carry the name.
      LONG r = IDCANCEL;
      const std::string quoted = options.positional[2];
      const bool quotable = quoted.find('"') == std::string::npos;
      for (const char* page : {"Job Storage", "Output", ""}) {
        if (*page && !quotable) continue;
        const std::string text = *page ? std::string("sheet : page \"") + page + "\"; select 485 \"" + quoted +
                                             "\"; click IDOK\n"
                                       : std::string("sheet : click IDOK\n");
        std::string error;
        auto script = platform::ui::UserScript::Parse(text, &error);
        if (!script) continue;
        platform::ui::SetScript(std::move(*script));
        r = DocumentPropertiesW(nullptr, printer, nullptr, reinterpret_cast<DEVMODEW*>(out.data()),
                                reinterpret_cast<DEVMODEW*>(in.data()), DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER);
        platform::ui::ClearScript();
        if (r == IDOK) break;
      }
      const size_t at = r == IDOK ? FindSettingsArea(out) : std::string::npos;
      int ok = 0;
      DWORD resultSize = 0;
      BYTE* result = at == std::string::npos ? nullptr
                                             : zlib.UnpackPrivateDevMode(out.data() + at, &ok, &resultSize, kJXStoredSize);
      if (!result || !ok) {
        std::fprintf(stderr, "tovhost quickset: the printing preferences of '%s' gave no settings\n", queue.c_str());
      } else {
        std::printf("quickset %s\n", Utf8(JXConstBlock(result, resultSize).Text(0x207C, 81)).c_str());
        rc = 0;
        if (!options.out.empty()) {
          // Written beside the target and renamed over it: never half a file.
          const std::string temp = options.out + ".tmp";
          std::ofstream f(temp, std::ios::binary | std::ios::trunc);
          // The whole DEVMODE, as `properties --devmode-out` writes it, so that
          // `print --devmode` and `properties --devmode-in` take it too.
          f.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
          std::error_code ec;
          if (!f.flush() || (f.close(), std::filesystem::rename(temp, options.out, ec), ec)) {
            std::filesystem::remove(temp, ec);
            std::fprintf(stderr, "tovhost quickset: cannot write %s\n", options.out.c_str());
            rc = 1;
          }
        }
      }
    }
  }
  ClosePrinter(printer);
  return rc;
}

int QuickSet(const tovhost::Args& args) {
  Options options;
  if (!TakeOptions(args, &options, "quickset")) return 2;
  const auto& a = options.positional;
  const bool list = a.size() == 2 && a[0] == "list";
  const bool show = a.size() == 3 && a[0] == "show";
  if (a.size() == 2 && a[0] == "rebuild") return Rebuild(options);
  if (a.size() == 3 && a[0] == "apply") return Apply(options);
  if (!list && !show) {
    std::fprintf(stderr,
                 "usage: tovhost quickset list QUEUE | show QUEUE NAME | rebuild QUEUE | apply QUEUE NAME [--out FILE] "
                 "[--user NAME [--restricted]]\n");
    return 2;
  }
  BecomeUser(options);
  HANDLE printer = OpenQueue(a[1], options, "quickset");
  if (!printer) return 1;
  int rc = 0;
  {
    CPreSets engine;
    engine.LoadResourceModule(platform::FromUtf8(a[1]).c_str());
    engine.AttachPrinter(printer);
    engine.ReadPresetIndexCounters();
    engine.LoadPresetPool();
    if (list) {
      ListQuickSets(engine);
    } else if (const PresetNode* node = engine.FindQuickSet(platform::FromUtf8(a[2]).c_str())) {
      ShowQuickSet(*node);
    } else {
      std::fprintf(stderr, "tovhost quickset: no quick set '%s' on '%s'\n", a[2].c_str(), a[1].c_str());
      rc = 1;
    }
  }
  ClosePrinter(printer);
  return rc;
}

int Shortcut(const tovhost::Args& args) {
  Options options;
  if (!TakeOptions(args, &options, "shortcut")) return 2;
  const auto& a = options.positional;
  const bool list = a.size() == 2 && a[0] == "list";
  const bool show = a.size() == 3 && a[0] == "show";
  if (!list && !show) {
    std::fprintf(stderr, "usage: tovhost shortcut list QUEUE | show QUEUE NAME [--user NAME [--restricted]]\n");
    return 2;
  }
  BecomeUser(options);
  HANDLE printer = OpenQueue(a[1], options, "shortcut");
  if (!printer) return 1;
  int rc = 0;
  {
    CPreSets engine;
    engine.AttachPrinter(printer);
    const std::pair<const char*, std::vector<StoredPoolValue>> pools[] = {
        {"custom", engine.EnumCustomShortcutPool()}, {"admin", engine.EnumAdminShortcutPool()}};
    const u16string wanted = show ? platform::FromUtf8(a[2]) : u16string();
    bool found = false;
    for (const auto& [pool, values] : pools)
      for (const StoredPoolValue& value : values) {
        if (show && (found || !platform::EqualsNoCase(value.name, wanted))) continue;
        ShortcutRecord record{};
        if (!ParseShortcut(value.data.data(), DWORD(value.data.size()), &record)) {
          std::fprintf(stderr, "tovhost shortcut: '%s' in the %s pool is damaged\n", Utf8(value.name).c_str(), pool);
          continue;
        }
        PrintShortcut(record, value.perUser ? (std::strcmp(pool, "custom") == 0 ? "user" : "user-admin") : pool, show);
        FreeShortcutFeatures(&record);
        found = true;
      }
    if (show && !found) {
      std::fprintf(stderr, "tovhost shortcut: no shortcut '%s' on '%s'\n", a[2].c_str(), a[1].c_str());
      rc = 1;
    }
  }
  ClosePrinter(printer);
  return rc;
}

}  // namespace

TOVHOST_COMMAND("quickset",
                "quickset list QUEUE | show QUEUE NAME | rebuild QUEUE | apply QUEUE NAME [--out FILE] "
                "[--user NAME [--restricted]]  stored quick sets",
                QuickSet);
TOVHOST_COMMAND("shortcut", "shortcut list QUEUE | show QUEUE NAME [--user NAME [--restricted]]  stored shortcuts",
                Shortcut);
