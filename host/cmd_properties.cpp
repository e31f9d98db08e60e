// tovhost properties QUEUE [--device] [--devmode-in FILE] [--devmode-out FILE]
// [--dump-tree] opens the queue's printing preferences (or, with --device,
// its printer properties) headless: the person's part comes from --ui-script,
// --ui-dump and --ui-png show each page and tree. Afterwards it prints the
// resulting DEVMODE (public fields, the driver's options, the settings block
// as `devmode dump` prints it), with --dump-tree the option tree as the
// sheet last showed it, and the printer data that changed.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "host_command.h"
#include "platform/compstui_test.h"
#include "platform/gpd.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "platform/unidrv_devmode.h"
#include "platform/unidrv_driver.h"
#include "win32/windows.h"

namespace {

using tovhost::Args;

// The loop stops one word short of the end, so a name standing last has no value and gives the
// same empty string as an absent option. The first occurrence wins when an option is repeated.
std::string Option(const Args& a, const std::string& name) {
  for (size_t i = 0; i + 1 < a.size(); ++i)
    if (a[i] == name) return a[i + 1];
  return {};
}

bool Has(const Args& a, const std::string& name) {
  for (const auto& s : a)
    if (s == name) return true;
  return false;
}

struct DataValue {
  DWORD type = 0;
  std::vector<BYTE> bytes;
  // Type and bytes both count, so a value rewritten with the same bytes under another type is
  // reported as changed.
  bool operator==(const DataValue&) const = default;
};
using DataSnapshot = std::map<std::u16string, DataValue>;

// Values are copied out under their names so that two snapshots can be compared after the sheet
// has closed. No values and a failed read both give an empty map.
DataSnapshot Snapshot(HANDLE printer) {
  DataSnapshot out;
  DWORD need = 0, count = 0;
  // Called without a buffer only to learn the size, so its return code is ignored and need alone
  // decides whether to go on.
  EnumPrinterDataExW(printer, u"PrinterDriverData", nullptr, 0, &need, &count);
  if (!need) return out;
  std::vector<BYTE> buf(need);
  if (EnumPrinterDataExW(printer, u"PrinterDriverData", buf.data(), need, &need, &count) != ERROR_SUCCESS) return out;
  // The names and data of these entries are pointers into buf, which is why the loop copies both
  // before buf is freed.
  auto* v = reinterpret_cast<PRINTER_ENUM_VALUESW*>(buf.data());
  for (DWORD i = 0; i < count; ++i)
    out[v[i].pValueName ? v[i].pValueName : u""] = {v[i].dwType,
                                                     std::vector<BYTE>(v[i].pData, v[i].pData + v[i].cbData)};
  return out;
}

// Strings are shown in quotes with each NUL as "|", stored terminator included: REG_SZ "A4" kept
// in 6 bytes shows as "A4|". Other types are shown as hex in stored byte order, so a DWORD of 1
// reads 01000000.
std::string Shown(const DataValue& v) {
  if (v.type == REG_SZ || v.type == REG_MULTI_SZ) {
    std::u16string text(reinterpret_cast<const char16_t*>(v.bytes.data()), v.bytes.size() / 2);
    std::string out;
    for (char16_t c : text) out += c ? platform::ToUtf8(std::u16string(1, c)) : std::string("|");
    return "\"" + out + "\"";
  }
  std::string out;
  char hex[4];
  for (BYTE b : v.bytes) {
    std::snprintf(hex, sizeof hex, "%02X", b);
    out += hex;
  }
  return out;
}

// The public fields need only the bytes, so they are printed first. The options and the plug-in
// area need the driver's data file, and without a readable one the output simply ends after the
// public fields.
void PrintDevmode(HANDLE printer, const std::vector<BYTE>& bytes) {
  const auto* dm = reinterpret_cast<const DEVMODEW*>(bytes.data());
  std::printf("devmode: %zu bytes (dmSize %u, dmDriverExtra %u)\n", bytes.size(), dm->dmSize, dm->dmDriverExtra);
  std::printf("  dmFields 0x%08X orientation %d paper %d source %d quality %d color %d duplex %d copies %d\n",
              dm->dmFields, dm->dmOrientation, dm->dmPaperSize, dm->dmDefaultSource, dm->dmPrintQuality, dm->dmColor,
              dm->dmDuplex, dm->dmCopies);
  platform::UnidrvDriverFiles files;
  if (!platform::ReadUnidrvDriverFiles(printer, &files) || files.gpd.empty()) return;
  std::string error;
  auto gpd = platform::GpdFile::Load(files.gpd, &error);
  if (!gpd) return;
  auto personality = platform::PersonalityOfDataFile(files.dataFile);
  platform::GpdSelections selections;
  if (platform::ReadCoreSelections(bytes.data(), bytes.size(), *gpd, personality, &selections))
    for (const platform::GpdFeature& f : gpd->Features()) {
      auto it = selections.find(f.keyword);
      // Features come in the order of the GPD file, and one without a stored selection is still
      // listed, with "-".
      std::printf("  option %s=%s\n", f.keyword.c_str(), it == selections.end() ? "-" : it->second.c_str());
    }
  platform::UnidrvDevmodeParts parts;
  platform::SplitUnidrvDevmode(bytes.data(), bytes.size(), personality, &parts);
  std::printf("  plug-in area: %zu bytes\n", parts.pluginSize);
  std::vector<BYTE> area(bytes.begin() + parts.pluginOffset, bytes.begin() + parts.pluginOffset + parts.pluginSize);
  // The settings block prints its fields when the plug-in keeps one.
  if (area.size() >= 12 && area[4] == 'I' && area[5] == 'U' && area[6] == 'X' && area[7] == 'J')
    tovhost::DumpSettingsBlock(area);
}

// One line per item of the sheet's option tree: its keyword (the driver's
// items) or name, its public id, its selection, and its and its options'
// flags.
std::vector<std::string> TreeLines(HWND modal) {
  std::vector<std::string> lines;
  std::vector<HWND> windows{modal};
  // The list grows while it is walked, which gathers the whole window tree level by level. It is
  // indexed because push_back may move the elements and would invalidate iterators.
  for (size_t i = 0; i < windows.size(); ++i)
    for (HWND c = GetWindow(windows[i], GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) windows.push_back(c);
  for (HWND w : windows) {
    for (POPTITEM item : platform::TreePageItems(w)) {
      std::string name = "-";
      const auto* data = reinterpret_cast<const USERDATA*>(item->UserData);
      // dwSize is checked before pKeyWordName is read, since a shorter USERDATA would not reach
      // that field. Failing a keyword, pName is used, but a value below 0x10000 is a resource id
      // and no pointer, so such an item keeps "-".
      if (data && data->dwSize >= USERDATA_CBSIZE && data->pKeyWordName)
        name = data->pKeyWordName;
      else if (reinterpret_cast<uintptr_t>(item->pName) >= 0x10000)
        name = "\"" + platform::ToUtf8(item->pName) + "\"";
      char head[160];
      std::snprintf(head, sizeof head, " dmpub %u sel %ld flags 0x%X", unsigned(item->DMPubID), long(item->Sel),
                    unsigned(item->Flags));
      std::string line = "tree " + name + head;
      if (item->pOptType && item->pOptType->Count) {
        line += " options";
        for (WORD k = 0; k < item->pOptType->Count; ++k) {
          char f[16];
          std::snprintf(f, sizeof f, " 0x%X", unsigned(item->pOptType->pOptParam[k].Flags));
          line += f;
        }
      }
      lines.push_back(line);
    }
  }
  return lines;
}

// Returns 2 for a wrong command line and 1 for a failure. A cancelled sheet still counts as
// success and gives 0.
int Properties(const Args& given) {
  // The queue is the first word that is no option; the options stand
  // before or after it.
  Args a = given;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].rfind("-", 0) != 0) {
      // Moves the queue to the front and keeps the order of the rest: {"--device", "Q", "--dump"}
      // becomes {"Q", "--device", "--dump"}. Everything below relies on a[0] being the queue.
      std::rotate(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(i), a.begin() + static_cast<std::ptrdiff_t>(i) + 1);
      break;
    }
    // Steps over the option's value, so that in "--devmode-in a.bin Q" the file name is not taken
    // for the queue.
    if (a[i] == "--devmode-in" || a[i] == "--devmode-out") ++i;
  }
  // With no queue found nothing was rotated, so a[0] is still an option.
  if (a.empty() || a[0].rfind("-", 0) == 0) {
    std::fprintf(stderr, "properties: needs QUEUE (properties QUEUE [--device] [--devmode-in FILE] "
                         "[--devmode-out FILE] [--dump] [--dump-tree])\n");
    return 2;
  }
  // Checks the words after the queue before the printer is opened. A second bare word ends up as
  // an unknown option too.
  for (size_t i = 1; i < a.size(); ++i) {
    if (a[i] == "--device" || a[i] == "--dump-tree" || a[i] == "--dump") continue;
    if (a[i] == "--devmode-in" || a[i] == "--devmode-out") {
      if (i + 1 >= a.size() || a[i + 1].empty()) {
        std::fprintf(stderr, "properties: %s needs a file\n", a[i].c_str());
        return 2;
      }
      ++i;
      continue;
    }
    std::fprintf(stderr, "properties: unknown option '%s'\n", a[i].c_str());
    return 2;
  }
  std::u16string queue = platform::FromUtf8(a[0]);
  bool device = Has(a, "--device");
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, ACCESS_MASK(device ? PRINTER_ALL_ACCESS : PRINTER_ACCESS_USE)};
  HANDLE printer = nullptr;
  if (!OpenPrinterW(queue.c_str(), &printer, &defaults)) {
    std::fprintf(stderr, "properties: %s\n", tovhost::NamedFailure(GetLastError(), a[0]).c_str());
    return 1;
  }
  // Taken before any sheet opens, as the baseline for the comparison at the end.
  DataSnapshot before = Snapshot(printer);
  int rc = 0;
  // The tree as the sheet showed it when it last went idle.
  std::vector<std::string> tree;
  const int treeStep = Has(a, "--dump-tree") ? platform::ui::AddIdleStep([&tree](HWND modal) {
    std::vector<std::string> lines = TreeLines(modal);
    // An empty result does not replace the lines already held, so the last tree with items
    // survives idle calls that find none.
    if (!lines.empty()) tree = std::move(lines);
  })
                                             : -1;
  // This branch yields no DEVMODE; --devmode-in, --devmode-out and --dump are acted on only in the
  // other one.
  if (device) {
    if (!PrinterProperties(nullptr, printer)) {
      std::fprintf(stderr, "properties: the printer properties could not be shown (%s)\n",
                   tovhost::ErrorWords(GetLastError()).c_str());
      rc = 1;
    }
  } else {
    const int64_t mark = tovhost::EventLogMark();
    // With a mode of 0 the call shows nothing and returns the buffer size that the driver needs.
    LONG size = DocumentPropertiesW(nullptr, printer, nullptr, nullptr, nullptr, 0);
    std::vector<BYTE> in;
    std::string inFile = Option(a, "--devmode-in"), error;
    if (!inFile.empty() && !tovhost::ReadDevmodeFile(inFile, &in, &error)) {
      std::fprintf(stderr, "properties: %s\n", error.c_str());
      ClosePrinter(printer);
      return 1;
    }
    if (size <= 0) {
      const DWORD err = GetLastError();
      std::fprintf(stderr, "properties: the driver gives no DEVMODE: %s\n", tovhost::OpenFailure(a[0], err, mark).c_str());
      ClosePrinter(printer);
      return 1;
    }
    std::vector<BYTE> out(static_cast<size_t>(size));
    // DM_IN_BUFFER is set only when a file was read; otherwise the sheet starts from the settings
    // the driver supplies itself.
    DWORD mode = DM_IN_PROMPT | DM_OUT_BUFFER | (in.empty() ? 0 : DM_IN_BUFFER);
    LONG r = DocumentPropertiesW(nullptr, printer, nullptr, reinterpret_cast<DEVMODEW*>(out.data()),
                                 in.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(in.data()), mode);
    // Negative means failure, while IDOK and IDCANCEL are both positive. After a cancel neither
    // --dump nor --devmode-out does anything.
    if (r < 0) {
      std::fprintf(stderr, "properties: the printing preferences could not be shown (%s)\n",
                   tovhost::ErrorWords(GetLastError()).c_str());
      ClosePrinter(printer);
      return 1;
    }
    std::printf("result %s\n", r == IDOK ? "ok" : "cancelled");
    if (r == IDOK) {
      // The settings committed are shown when asked for; --devmode-out
      // keeps them in a file.
      if (Has(a, "--dump")) PrintDevmode(printer, out);
      std::string outFile = Option(a, "--devmode-out");
      if (!outFile.empty()) {
        // Written beside the target and renamed over it: never half a file.
        std::string temp = outFile + ".tmp";
        std::ofstream f(temp, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
        std::error_code ec;
        // The order matters: a failed flush skips the rename, and the comma expression closes the
        // file before renaming it, with ec deciding the outcome.
        if (!f.flush() || (f.close(), std::filesystem::rename(temp, outFile, ec), ec)) {
          std::filesystem::remove(temp, ec);
          std::fprintf(stderr, "properties: cannot write %s\n", outFile.c_str());
          rc = 1;
        }
      }
    }
  }
  if (treeStep >= 0) {
    platform::ui::RemoveIdleStep(treeStep);
    for (const std::string& line : tree) std::printf("%s\n", line.c_str());
  }
  // Compared by name with the first snapshot: from {A=1, B=2} to {B=3, C=4} this prints B and C
  // with their new values, then A as removed. It also runs after a cancelled sheet.
  DataSnapshot after = Snapshot(printer);
  for (const auto& [name, value] : after) {
    auto it = before.find(name);
    if (it == before.end() || !(it->second == value))
      std::printf("printer data %s = %s\n", platform::ToUtf8(name).c_str(), Shown(value).c_str());
  }
  for (const auto& [name, value] : before)
    if (!after.count(name)) std::printf("printer data %s removed\n", platform::ToUtf8(name).c_str());
  ClosePrinter(printer);
  return rc;
}

}  // namespace

// A file that cannot be opened reads as empty and so gets the same error as one that is too short.
// On failure out still holds whatever was read.
bool tovhost::ReadDevmodeFile(const std::string& path, std::vector<unsigned char>* out, std::string* error) {
  std::ifstream f(path, std::ios::binary);
  out->assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  // The first test must come first: dmSize and dmDriverExtra lie before dmFields, so it makes them
  // readable for the second. With dmSize 220 and dmDriverExtra 1000 the file needs at least 1220
  // bytes; extra bytes at the end are accepted and kept.
  if (out->size() < offsetof(DEVMODEW, dmFields) ||
      size_t(reinterpret_cast<DEVMODEW*>(out->data())->dmSize) +
              reinterpret_cast<DEVMODEW*>(out->data())->dmDriverExtra >
          out->size()) {
    *error = path + " holds no DEVMODE";
    return false;
  }
  return true;
}

// This text only describes the options. The checking loop in Properties decides which are
// accepted, so a new option has to be added in both places and in the usage message.
TOVHOST_COMMAND("properties",
                "properties QUEUE [--device] [--devmode-in FILE] [--devmode-out FILE] [--dump] [--dump-tree]  open the "
                "printing preferences or printer properties (see --ui-script, --ui-dump); --dump prints the settings "
                "committed",
                Properties);
