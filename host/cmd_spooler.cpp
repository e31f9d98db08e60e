// tovhost driver|printer|port|job : the spooler's side of the machine.
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <fstream>
#include <string>
#include <vector>

#include "host_command.h"
#include "platform/copy_files.h"
#include "platform/gpd.h"
#include "platform/paths.h"
#include "platform/registry_admin.h"
#include "platform/root.h"
#include "platform/spooler_admin.h"
#include "platform/text.h"
#include "win32/spooler.h"

namespace {

using tovhost::Args;

std::u16string W(const std::string& s) { return platform::FromUtf8(s); }
std::string U(const char16_t* s) { return s ? platform::ToUtf8(s) : std::string(); }

int Fail(const char* what, DWORD err) {
  std::fprintf(stderr, "%s failed: %s\n", what, tovhost::ErrorWords(err).c_str());
  return 1;
}

// A failure about the queue, port, driver or processor `name`, told with
// that name.
int FailNamed(const char* verb, DWORD err, const std::string& name) {
  std::fprintf(stderr, "%s: %s\n", verb, tovhost::NamedFailure(err, name).c_str());
  return 1;
}

// Checks the options after the verb's own words (from `first` on): each is
// one of `known` (each taking a value) or one of `flags`; a misspelled one
// or one without its value is named (what an empty value means is the
// verb's to say). False when one is wrong.
bool CheckOptions(const char* verb, const Args& a, size_t first, std::initializer_list<const char*> known,
                  std::initializer_list<const char*> flags = {}) {
  for (size_t i = first; i < a.size(); ++i) {
    bool takesValue = false, isFlag = false;
    for (const char* k : known) takesValue = takesValue || a[i] == k;
    for (const char* f : flags) isFlag = isFlag || a[i] == f;
    if (isFlag) continue;
    if (!takesValue) {
      if (a[i].compare(0, 2, "--") == 0)
        std::fprintf(stderr, "%s: unknown option '%s'\n", verb, a[i].c_str());
      else
        std::fprintf(stderr, "%s: unexpected argument '%s'\n", verb, a[i].c_str());
      return false;
    }
    if (i + 1 >= a.size()) {
      std::fprintf(stderr, "%s: %s needs a value\n", verb, a[i].c_str());
      return false;
    }
    ++i;
  }
  return true;
}

// Value of "--name X" in args, or the default.
std::string Option(const Args& a, const std::string& name, const std::string& def = {}) {
  for (size_t i = 0; i + 1 < a.size(); ++i)
    if (a[i] == name) return a[i + 1];
  return def;
}

// Whether "--name" stands in args (with or without its value).
bool HasOption(const Args& a, const std::string& name) {
  for (const std::string& arg : a)
    if (arg == name) return true;
  return false;
}

// Registry-editor text of the machine settings the package installs.
const char* kMachineSettingsFile = "tov-machine.reg";

const char* kFixtureGpd =
    "*GPDSpecVersion: \"1.0\"\n*GPDFileName: \"tov.gpd\"\n*ModelName: \"TOV Printer\"\n*MasterUnits: PAIR(1200, 1200)\n"
    "*Feature: PaperSize\n{\n    *DefaultOption: LETTER\n    *Option: LETTER\n    {\n    }\n    *Option: A4\n    {\n"
    "    }\n}\n";
const char* kFixtureIni = "[Driver]\nModel=TOV Printer\n";
const char* kFixtureJxx = "[RegEntries]\nRealCfgDll=unidrvui.dll\nUIExtensionDll=tovui.dll\n";

// The package's print processor: its module in the print-processor folder,
// registered under its name, so that a queue can be bound to it.
DWORD InstallPrintProcessor() {
  std::string module = platform::BuildOutputDir() + "/libtovproc.so";
  if (!std::filesystem::exists(module)) return ERROR_FILE_NOT_FOUND;
  DWORD need = 0;
  GetPrintProcessorDirectoryW(nullptr, nullptr, 1, nullptr, 0, &need);
  std::vector<BYTE> buf(need ? need : 2);
  if (!need || !GetPrintProcessorDirectoryW(nullptr, nullptr, 1, buf.data(), need, &need)) return GetLastError();
  auto folder = platform::MapWindowsPath(reinterpret_cast<const char16_t*>(buf.data()));
  if (!folder) return ERROR_PATH_NOT_FOUND;
  std::error_code ec;
  std::filesystem::create_directories(*folder, ec);
  std::filesystem::copy_file(module, *folder + "/libtovproc.so", std::filesystem::copy_options::overwrite_existing,
                             ec);
  if (ec) return ERROR_CANTWRITE;
  if (!AddPrintProcessorW(nullptr, nullptr, u"tovproc.dll", u"tovproc")) return GetLastError();
  return ERROR_SUCCESS;
}

// The model a description file names (its *ModelName), empty when it names
// none: include files and fragments describe no model of their own.
std::string ModelNameOf(const std::filesystem::path& gpd) {
  std::ifstream in(gpd);
  std::string line;
  while (std::getline(in, line)) {
    const size_t at = line.find("*ModelName:");
    if (at != 0) continue;
    const size_t open = line.find('"', at), close = open == std::string::npos ? open : line.find('"', open + 1);
    if (close == std::string::npos) return {};
    return line.substr(open + 1, close - open - 1);
  }
  return {};
}

constexpr char kDriverUsage[] = "usage: driver install [--name NAME] [--from DIR] | driver list | driver remove NAME\n";

int DriverList() {
  DWORD needed = 0, count = 0;
  EnumPrinterDriversW(nullptr, nullptr, 3, nullptr, 0, &needed, &count);
  std::vector<BYTE> buf(needed ? needed : 1);
  if (!EnumPrinterDriversW(nullptr, nullptr, 3, buf.data(), needed, &needed, &count))
    return Fail("driver list", GetLastError());
  auto* d = reinterpret_cast<DRIVER_INFO_3W*>(buf.data());
  for (DWORD i = 0; i < count; ++i) {
    std::string data = U(d[i].pDataFile);
    const size_t slash = data.find_last_of("\\/");
    if (slash != std::string::npos) data = data.substr(slash + 1);
    std::printf("%s\t%s\n", U(d[i].pName).c_str(), data.c_str());
  }
  return 0;
}

std::string QueuesUsing(const std::u16string& driver, const std::u16string& port);

// driver remove NAME: refused while a queue uses it.
int DriverRemove(const Args& a) {
  if (a.size() != 2) {
    std::fputs("driver remove: needs one NAME (see driver list)\n", stderr);
    return 2;
  }
  if (!DeletePrinterDriverW(nullptr, nullptr, W(a[1]).c_str())) {
    const DWORD err = GetLastError();
    if (err == ERROR_PRINTER_DRIVER_IN_USE) {
      std::fprintf(stderr, "driver remove: \"%s\" is used by %s\n", a[1].c_str(), QueuesUsing(W(a[1]), {}).c_str());
      return 1;
    }
    return FailNamed("driver remove", err, a[1]);
  }
  std::printf("removed driver \"%s\"\n", a[1].c_str());
  return 0;
}

int Driver(const Args& a) {
  if (!a.empty() && a[0] == "list") return DriverList();
  if (!a.empty() && a[0] == "remove") return DriverRemove(a);
  if (a.empty() || a[0] != "install") {
    std::fputs(kDriverUsage, stderr);
    return 2;
  }
  platform::DriverPackage pkg;
  pkg.name = W(Option(a, "--name", platform::ToUtf8(pkg.name)));
  pkg.dataFile = u"tov.gpd";
  pkg.helpFile = u"";
  // The string module (tovsib01: the sheets' list texts, shortcut names and
  // pictures) and the UI resource module are the driver's files too: the
  // plug-ins load their texts and bitmaps only from those.
  // The services page comes with its string module and the maintenance
  // module that holds the device's maintenance jobs.
  // The document-event dialogs' modules are found among the driver's files
  // by the name the description file gives (the special pages and tab
  // sheets of the Paper/Quality page) or the one the plug-ins know.
  pkg.dependentFiles = {u"tov.ini",      u"tov.jxx",      u"unidrvui.dll", u"tovhub.dll",  u"tovui.dll",
                        u"tovproc.dll",  u"tovsib41.dll", u"tovsib01.dll", u"tovuires.dll", u"tovhubres.dll",
                        u"tovsvc.dll",   u"tovsib23.dll", u"tovsib38.dll", u"tovpages.dll", u"tovevent.dll"};
  const bool fromGiven = HasOption(a, "--from");
  std::string from = Option(a, "--from");
  std::string staging;
  if (fromGiven) {
    std::error_code ec;
    if (from.empty()) {
      std::fprintf(stderr, "driver install: --from needs a folder\n");
      return 2;
    }
    if (!std::filesystem::is_directory(from, ec)) {
      std::fprintf(stderr, "driver install: no package folder '%s'\n", from.c_str());
      return 1;
    }
  }
  if (!CheckOptions("driver install", a, 1, {"--name", "--from"})) return 2;
  if (!fromGiven) {
    // Small description files of our own until the real ones are part of the package.
    staging = platform::SystemRoot() + "/install-staging";
    std::filesystem::create_directories(staging);
    std::ofstream(staging + "/tov.gpd") << kFixtureGpd;
    std::ofstream(staging + "/tov.ini") << kFixtureIni;
    std::ofstream(staging + "/tov.jxx") << kFixtureJxx;
    from = staging;
  }
  // The further models of the package: each description file naming a model
  // of its own besides the default one, installed under its model name over
  // the same files, as a driver package's INF lists its models.
  std::vector<std::pair<std::u16string, std::u16string>> models;
  std::error_code ec;
  std::vector<std::filesystem::path> files;
  for (auto& e : std::filesystem::directory_iterator(from, ec))
    if (e.is_regular_file()) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  // A description file the driver could not read would make queues that
  // never open: the package is refused whole, naming the file and line.
  for (const auto& file : files) {
    if (file.extension() != ".gpd") continue;
    std::string why;
    if (!platform::GpdFile::Load(file, &why)) {
      if (!staging.empty()) std::filesystem::remove_all(staging, ec);
      std::fprintf(stderr, "driver install: %s; nothing was installed\n", why.c_str());
      return 1;
    }
  }
  for (const auto& file : files) {
    pkg.sourceFiles.push_back(file.string());
    // A helper XML or an event mapping the package carries is one of the
    // driver's files, so the UI finds it by name as it finds the others.
    if (file.extension() == ".xml" || file.extension() == ".dem")
      pkg.dependentFiles.push_back(W(file.filename().string()));
    if (file.extension() == ".gpd" && file.filename() != "tov.gpd") {
      const std::string model = ModelNameOf(file);
      if (!model.empty() && W(model) != pkg.name) models.emplace_back(W(model), W(file.filename().string()));
    }
  }
  DWORD err = platform::InstallDriverPackage(pkg);
  if (!staging.empty()) std::filesystem::remove_all(staging, ec);
  if (err) return Fail("driver install", err);
  for (const auto& [model, gpd] : models) {
    // The files are in the driver directory now; each model only registers.
    platform::DriverPackage one = pkg;
    one.name = model;
    one.dataFile = gpd;
    one.sourceFiles.clear();
    if (DWORD e = platform::RegisterDriverPackage(one)) return Fail(("driver install: model " + U(model.c_str())).c_str(), e);
  }
  // The copy-file module prepares a point-and-print client of each model.
  if (DWORD e = platform::RegisterCopyFileModule(pkg.name, u"tovpnp.dll"))
    return Fail("driver install: the copy-file module", e);
  for (const auto& m : models)
    if (DWORD e = platform::RegisterCopyFileModule(m.first, u"tovpnp.dll"))
      return Fail("driver install: the copy-file module", e);
  if (DWORD e = InstallPrintProcessor()) return Fail("driver install: the print processor", e);
  // The package's machine settings: those of the folder installed from, else
  // those of the package this host was built with.
  std::string settings = from + "/" + kMachineSettingsFile;
  if (!staging.empty() || !std::filesystem::exists(settings))
    settings = std::string(TOV_PACKAGE_DIR) + "/" + kMachineSettingsFile;
  std::ifstream in(settings, std::ios::binary);
  if (!in) return Fail("driver install: the package's machine settings", ERROR_FILE_NOT_FOUND);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (LSTATUS rc = platform::ImportRegistryText(text))
    return Fail("driver install: the package's machine settings", DWORD(rc));
  std::printf("installed driver \"%s\"\n", U(pkg.name.c_str()).c_str());
  for (const auto& m : models) std::printf("installed driver \"%s\"\n", U(m.first.c_str()).c_str());
  return 0;
}

HANDLE OpenQueue(const std::string& name, ACCESS_MASK access) {
  HANDLE h = nullptr;
  PRINTER_DEFAULTSW d{nullptr, nullptr, access};
  std::u16string n = W(name);
  if (!OpenPrinterW(n.c_str(), &h, &d)) return nullptr;
  return h;
}

std::string FormatValue(DWORD type, const BYTE* data, DWORD size) {
  char buf[32];
  switch (type) {
    case REG_DWORD:
      if (size == 4) {
        DWORD v;
        std::memcpy(&v, data, 4);
        std::snprintf(buf, sizeof buf, "dword:%u", v);
        return buf;
      }
      break;
    case REG_SZ:
    case REG_EXPAND_SZ: {
      std::u16string s(reinterpret_cast<const char16_t*>(data), size / 2);
      while (!s.empty() && s.back() == u'\0') s.pop_back();
      return "sz:" + platform::ToUtf8(s);
    }
    case REG_MULTI_SZ: {
      std::u16string s(reinterpret_cast<const char16_t*>(data), size / 2);
      std::string out = "multi:";
      for (char16_t& c : s)
        if (!c) c = u'|';
      return out + platform::ToUtf8(s);
    }
    default: break;
  }
  std::string hex = "hex:";
  for (DWORD i = 0; i < size; ++i) {
    std::snprintf(buf, sizeof buf, "%02x", data[i]);
    hex += buf;
  }
  return hex;
}

int PrinterData(const Args& a) {
  // data get|set|enum|delete PRINTER KEY [VALUE [TYPE DATA]]
  if (a.size() < 4) {
    std::fprintf(stderr, "usage: printer data get|set|enum|delete PRINTER KEY [VALUE [sz|dword|multi TEXT]]\n");
    return 2;
  }
  const std::string& op = a[1];
  std::u16string key = W(a[3]);
  HANDLE h = OpenQueue(a[2], op == "get" || op == "enum" ? PRINTER_ACCESS_USE : PRINTER_ALL_ACCESS);
  if (!h) return FailNamed("printer data", GetLastError(), a[2]);
  int rc = 0;
  if (op == "enum") {
    DWORD needed = 0, count = 0;
    DWORD err = EnumPrinterDataExW(h, key.c_str(), nullptr, 0, &needed, &count);
    std::vector<BYTE> buf(needed ? needed : 1);
    if (err == ERROR_MORE_DATA) err = EnumPrinterDataExW(h, key.c_str(), buf.data(), needed, &needed, &count);
    if (err) {
      rc = Fail("enumerate", err);
    } else {
      auto* v = reinterpret_cast<PRINTER_ENUM_VALUESW*>(buf.data());
      for (DWORD i = 0; i < count; ++i)
        std::printf("%s = %s\n", U(v[i].pValueName).c_str(), FormatValue(v[i].dwType, v[i].pData, v[i].cbData).c_str());
      DWORD kneeded = 0;
      if (EnumPrinterKeyW(h, key.c_str(), nullptr, 0, &kneeded) == ERROR_MORE_DATA) {
        std::u16string keys(kneeded / 2, u'\0');
        if (EnumPrinterKeyW(h, key.c_str(), keys.data(), kneeded, &kneeded) == ERROR_SUCCESS)
          for (const char16_t* p = keys.c_str(); *p; p += std::char_traits<char16_t>::length(p) + 1)
            std::printf("[%s]\n", U(p).c_str());
      }
    }
  } else if (a.size() < 5) {
    rc = Fail("missing value name", ERROR_INVALID_PARAMETER);
  } else if (op == "get") {
    std::u16string name = W(a[4]);
    DWORD type = 0, needed = 0;
    DWORD err = GetPrinterDataExW(h, key.c_str(), name.c_str(), &type, nullptr, 0, &needed);
    std::vector<BYTE> buf(needed ? needed : 1);
    if (err == ERROR_MORE_DATA || err == ERROR_SUCCESS)
      err = GetPrinterDataExW(h, key.c_str(), name.c_str(), &type, buf.data(), needed, &needed);
    if (err == ERROR_FILE_NOT_FOUND) {
      std::fprintf(stderr, "printer data get: no value %s under %s of %s\n", a[4].c_str(), a[3].c_str(), a[2].c_str());
      rc = 1;
    } else if (err) {
      rc = Fail("get", err);
    }
    else
      std::printf("%s\n", FormatValue(type, buf.data(), needed).c_str());
  } else if (op == "set") {
    if (a.size() < 7) {
      rc = Fail("set needs TYPE and DATA", ERROR_INVALID_PARAMETER);
    } else {
      std::u16string name = W(a[4]);
      std::vector<BYTE> data;
      DWORD type = REG_SZ;
      uint64_t number = 0;
      if (a[5] != "sz" && a[5] != "dword" && a[5] != "multi") {
        std::fprintf(stderr, "printer data: unknown type '%s' (sz, dword or multi)\n", a[5].c_str());
        ClosePrinter(h);
        return 2;
      }
      if (a[5] == "dword") {
        if (!tovhost::ParseNumber(a[6], 0xFFFFFFFFu, &number)) {
          std::fprintf(stderr, "printer data: data '%s' does not fit dword\n", a[6].c_str());
          ClosePrinter(h);
          return 2;
        }
        type = REG_DWORD;
        const DWORD v = static_cast<DWORD>(number);
        data.resize(4);
        std::memcpy(data.data(), &v, 4);
      } else {
        std::u16string t = W(a[6]);
        if (a[5] == "multi") {
          type = REG_MULTI_SZ;
          for (char16_t& c : t)
            if (c == u'|') c = u'\0';
          t.push_back(u'\0');
        }
        data.resize((t.size() + 1) * 2);
        std::memcpy(data.data(), t.c_str(), data.size());
      }
      DWORD err = SetPrinterDataExW(h, key.c_str(), name.c_str(), type, data.data(), (DWORD)data.size());
      if (err) rc = Fail("set", err);
    }
  } else if (op == "delete") {
    DWORD err = DeletePrinterDataExW(h, key.c_str(), W(a[4]).c_str());
    if (err) rc = Fail("delete", err);
  } else {
    rc = Fail("unknown data command", ERROR_INVALID_PARAMETER);
  }
  ClosePrinter(h);
  return rc;
}

// The queues that use the driver `driver` (or, with `port`, the port),
// for the reason a removal is refused.
std::string QueuesUsing(const std::u16string& driver, const std::u16string& port) {
  DWORD needed = 0, count = 0;
  EnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 2, nullptr, 0, &needed, &count);
  std::vector<BYTE> buf(needed ? needed : 1);
  std::string names;
  if (!EnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 2, buf.data(), needed, &needed, &count))
    return names;
  auto* p = reinterpret_cast<PRINTER_INFO_2W*>(buf.data());
  auto same = [](const char16_t* a, const std::u16string& b) { return a && platform::EqualsNoCase(a, b); };
  for (DWORD i = 0; i < count; ++i) {
    bool uses = !driver.empty() && same(p[i].pDriverName, driver);
    if (!port.empty() && p[i].pPortName) {
      const std::u16string ports = p[i].pPortName;
      for (size_t at = 0; at <= ports.size();) {
        size_t end = ports.find(u',', at);
        if (end == std::u16string::npos) end = ports.size();
        uses = uses || platform::EqualsNoCase(ports.substr(at, end - at), port);
        at = end + 1;
      }
    }
    if (uses) names += (names.empty() ? "" : ", ") + U(p[i].pPrinterName);
  }
  return names;
}

// printer delete QUEUE: the spooler's own removal, which tells the driver
// first; refused while jobs wait on the queue.
int PrinterDelete(const Args& a) {
  if (a.size() != 2) {
    std::fputs(a.size() < 2 ? "printer delete: needs QUEUE\n" : "printer delete: takes one QUEUE\n", stderr);
    return 2;
  }
  HANDLE h = OpenQueue(a[1], PRINTER_ALL_ACCESS);
  if (!h) return FailNamed("printer delete", GetLastError(), a[1]);
  DWORD needed = 0, count = 0;
  EnumJobsW(h, 0, 0xFFFFFFFF, 1, nullptr, 0, &needed, &count);
  std::vector<BYTE> jobs(needed ? needed : 1);
  if (needed && EnumJobsW(h, 0, 0xFFFFFFFF, 1, jobs.data(), needed, &needed, &count) && count) {
    ClosePrinter(h);
    std::fprintf(stderr, "printer delete: %s has %u job%s waiting (see job list %s)\n", a[1].c_str(), count,
                 count == 1 ? "" : "s", a[1].c_str());
    return 1;
  }
  const BOOL ok = DeletePrinter(h);
  const DWORD err = GetLastError();
  ClosePrinter(h);
  if (!ok) return FailNamed("printer delete", err, a[1]);
  std::printf("deleted printer \"%s\"\n", a[1].c_str());
  return 0;
}

constexpr char kPrinterUsage[] =
    "usage: printer add NAME [--driver D] [--port P] [--print-processor P] | connect \\\\SERVER\\QUEUE "
    "[--driver D] [--port P] | list | show NAME | delete NAME | data ... | event PRINTER EVENT | autoconfig PRINTER "
    "[--no-apply] | capabilities QUEUE [--ticket FILE] | ticket QUEUE validate|devmode FILE [OUT]\n";

int Printer(const Args& a) {
  if (a.empty()) {
    std::fputs(kPrinterUsage, stderr);
    return 2;
  }
  if (a[0] == "add") {
    if (a.size() < 2 || a[1].compare(0, 2, "--") == 0) {
      std::fputs("printer add: needs NAME (printer add NAME [--driver D] [--port P] [--print-processor P])\n", stderr);
      return 2;
    }
    if (!CheckOptions("printer add", a, 2, {"--driver", "--port", "--print-processor"})) return 2;
    std::string driver = Option(a, "--driver", platform::ToUtf8(platform::kDefaultDriverName));
    std::string port = Option(a, "--port", "FILE:");
    std::string processor = Option(a, "--print-processor");
    if (!processor.empty()) {
      // A processor the spooler cannot load is refused before the queue exists.
      std::u16string name = W(processor);
      DWORD needed = 0, count = 0;
      if (!EnumPrintProcessorDatatypesW(nullptr, name.data(), 1, nullptr, 0, &needed, &count) &&
          GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return FailNamed("printer add", ERROR_UNKNOWN_PRINTPROCESSOR, processor);
    }
    DWORD err = platform::AddQueue(W(a[1]), W(driver), W(port));
    if (err == ERROR_UNKNOWN_PRINTER_DRIVER) return FailNamed("printer add", err, driver);
    if (err == ERROR_UNKNOWN_PORT) return FailNamed("printer add", err, port);
    if (err == ERROR_UNKNOWN_PRINTPROCESSOR) return FailNamed("printer add", err, processor);
    if (err) return FailNamed("printer add", err, a[1]);
    if (!processor.empty()) {
      HANDLE h = OpenQueue(a[1], PRINTER_ALL_ACCESS);
      if (!h) return Fail("printer add: open the queue", GetLastError());
      DWORD needed = 0;
      GetPrinterW(h, 2, nullptr, 0, &needed);
      std::vector<BYTE> info(needed ? needed : 1);
      std::u16string name = W(processor);
      BOOL ok = needed && GetPrinterW(h, 2, info.data(), needed, &needed);
      if (ok) {
        auto* p = reinterpret_cast<PRINTER_INFO_2W*>(info.data());
        p->pPrintProcessor = name.data();
        p->pSecurityDescriptor = nullptr;
        ok = SetPrinterW(h, 2, info.data(), 0);
      }
      DWORD e = GetLastError();
      ClosePrinter(h);
      if (!ok) return FailNamed("printer add", e, processor);
    }
    std::printf("added printer \"%s\" on %s\n", a[1].c_str(), port.c_str());
    return 0;
  }
  if (a[0] == "connect") {
    // A point-and-print connection: the driver's copy-file modules run as on
    // a client, then the configuration module hears of the connection.
    const std::string full = a.size() >= 2 ? a[1] : std::string();
    const size_t split = full.size() > 2 && full.compare(0, 2, "\\\\") == 0 ? full.find('\\', 2) : std::string::npos;
    if (split == std::string::npos || split == 2 || split + 1 >= full.size()) {
      std::fputs("usage: printer connect \\\\SERVER\\QUEUE [--driver D] [--port P]\n", stderr);
      return 2;
    }
    if (!CheckOptions("printer connect", a, 2, {"--driver", "--port"})) return 2;
    const std::string driver = Option(a, "--driver", platform::ToUtf8(platform::kDefaultDriverName));
    const std::string port = Option(a, "--port", "FILE:");
    DWORD err = platform::AddConnection(W(full.substr(0, split)), W(full.substr(split + 1)), W(driver), W(port));
    if (err) return FailNamed("printer connect", err, full);
    std::printf("connected to \"%s\"\n", full.c_str());
    return 0;
  }
  if (a[0] == "list") {
    DWORD needed = 0, count = 0;
    EnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 2, nullptr, 0, &needed, &count);
    std::vector<BYTE> buf(needed ? needed : 1);
    if (!EnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 2, buf.data(), needed, &needed,
                       &count))
      return Fail("printer list", GetLastError());
    auto* p = reinterpret_cast<PRINTER_INFO_2W*>(buf.data());
    for (DWORD i = 0; i < count; ++i)
      std::printf("%s\t%s\t%s\n", U(p[i].pPrinterName).c_str(), U(p[i].pDriverName).c_str(),
                  U(p[i].pPortName).c_str());
    return 0;
  }
  if (a[0] == "show" && a.size() >= 2) {
    HANDLE h = OpenQueue(a[1], PRINTER_ACCESS_USE);
    if (!h) return FailNamed("printer show", GetLastError(), a[1]);
    DWORD needed = 0;
    GetPrinterW(h, 2, nullptr, 0, &needed);
    std::vector<BYTE> buf(needed ? needed : 1);
    if (!GetPrinterW(h, 2, buf.data(), needed, &needed)) {
      ClosePrinter(h);
      return Fail("printer show", GetLastError());
    }
    auto* p = reinterpret_cast<PRINTER_INFO_2W*>(buf.data());
    std::printf("name: %s\ndriver: %s\nport: %s\nprint processor: %s\ndatatype: %s\nattributes: 0x%x\nstatus: "
                "0x%x\njobs: %u\n",
                U(p->pPrinterName).c_str(), U(p->pDriverName).c_str(), U(p->pPortName).c_str(),
                U(p->pPrintProcessor).c_str(), U(p->pDatatype).c_str(), p->Attributes, p->Status, p->cJobs);
    ClosePrinter(h);
    return 0;
  }
  if (a[0] == "data") return PrinterData(a);
  if (a[0] == "autoconfig") return tovhost::PrinterAutoconfig(a);
  if (a[0] == "capabilities" || a[0] == "ticket") return tovhost::PrinterTicket(a);
  if (a[0] == "event") {
    int event = a.size() == 3 && a[2] == "initialize"          ? PRINTER_EVENT_INITIALIZE
                : a.size() == 3 && a[2] == "refresh"           ? PRINTER_EVENT_CACHE_REFRESH
                : a.size() == 3 && a[2] == "delete"            ? PRINTER_EVENT_DELETE
                : a.size() == 3 && a[2] == "add-connection"    ? PRINTER_EVENT_ADD_CONNECTION
                : a.size() == 3 && a[2] == "delete-connection" ? PRINTER_EVENT_DELETE_CONNECTION
                                                               : -1;
    if (event < 0) {
      std::fprintf(stderr,
                   "usage: printer event PRINTER initialize|refresh|delete|add-connection|delete-connection\n");
      return 2;
    }
    DWORD err = platform::SendPrinterEvent(W(a[1]), event);
    if (err) return FailNamed("printer event", err, a[1]);
    std::printf("printer event %s sent to \"%s\"\n", a[2].c_str(), a[1].c_str());
    return 0;
  }
  if (a[0] == "delete") return PrinterDelete(a);
  std::fprintf(stderr, "printer: unknown command '%s' (see tovhost printer --help)\n", a[0].c_str());
  return 2;
}

int Port(const Args& a) {
  if (!a.empty() && a[0] == "add" && a.size() >= 2) {
    if (!CheckOptions("port add", a, 2, {"--host", "--port", "--monitor"})) return 2;
    std::string host = Option(a, "--host");
    DWORD err;
    if (HasOption(a, "--host") || HasOption(a, "--port")) {
      if (host.empty()) {
        std::fprintf(stderr, "port add: --host needs a host name\n");
        return 2;
      }
      const std::string text = Option(a, "--port", "9100");
      uint64_t number = 0;
      if (!tovhost::ParseNumber(text, 65535, &number) || number == 0) {
        std::fprintf(stderr, "port add: --port '%s' is not a port number (1 to 65535)\n", text.c_str());
        return 2;
      }
      err = platform::AddTcpPort(W(a[1]), W(host), static_cast<DWORD>(number));
    } else {
      err = platform::AddLocalPort(W(a[1]), W(Option(a, "--monitor", "Local Port")));
    }
    if (err) return FailNamed("port add", err, a[1]);
    std::printf("added port %s\n", a[1].c_str());
    return 0;
  }
  if (!a.empty() && a[0] == "list") {
    DWORD needed = 0, count = 0;
    EnumPortsW(nullptr, 2, nullptr, 0, &needed, &count);
    std::vector<BYTE> buf(needed ? needed : 1);
    if (!EnumPortsW(nullptr, 2, buf.data(), needed, &needed, &count)) return Fail("port list", GetLastError());
    auto* p = reinterpret_cast<PORT_INFO_2W*>(buf.data());
    for (DWORD i = 0; i < count; ++i)
      std::printf("%s\t%s\n", U(p[i].pPortName).c_str(), U(p[i].pMonitorName).c_str());
    return 0;
  }
  if (!a.empty() && a[0] == "delete") {
    if (a.size() != 2) {
      std::fputs("port delete: needs one NAME\n", stderr);
      return 2;
    }
    if (!DeletePortW(nullptr, nullptr, W(a[1]).c_str())) {
      const DWORD err = GetLastError();
      if (err == ERROR_BUSY) {
        std::fprintf(stderr, "port delete: port %s is used by %s\n", a[1].c_str(), QueuesUsing({}, W(a[1])).c_str());
        return 1;
      }
      return FailNamed("port delete", err, a[1]);
    }
    std::printf("deleted port %s\n", a[1].c_str());
    return 0;
  }
  std::fprintf(stderr, "usage: port add NAME [--host H [--port N] | --monitor M] | port list | port delete NAME\n");
  return 2;
}

// A job's level-2 record. The parameters hold the print-time secrets (the
// protected password, the PIN, the access code): each item is shown by its
// name and length only.
int ShowJob(HANDLE h, DWORD id) {
  DWORD needed = 0;
  GetJobW(h, id, 2, nullptr, 0, &needed);
  std::vector<BYTE> buf(needed ? needed : 1);
  if (!needed || !GetJobW(h, id, 2, buf.data(), needed, &needed)) {
    std::fprintf(stderr, "job show: no job %u\n", id);
    return 1;
  }
  const auto* j = reinterpret_cast<const JOB_INFO_2W*>(buf.data());
  auto text = [](const char16_t* t) { return t ? U(t) : std::string(); };
  std::printf("job %u\n", j->JobId);
  std::printf("printer\t%s\nmachine\t%s\nuser\t%s\ndocument\t%s\nnotify\t%s\n", text(j->pPrinterName).c_str(),
              text(j->pMachineName).c_str(), text(j->pUserName).c_str(), text(j->pDocument).c_str(),
              text(j->pNotifyName).c_str());
  std::printf("datatype\t%s\nprint processor\t%s\ndriver\t%s\nstatus\t0x%x\npriority\t%u\nposition\t%u\n",
              text(j->pDatatype).c_str(), text(j->pPrintProcessor).c_str(), text(j->pDriverName).c_str(), j->Status,
              j->Priority, j->Position);
  std::printf("pages\t%u\nsize\t%u\ndevmode\t%u bytes\n", j->TotalPages, j->Size,
              j->pDevMode ? unsigned(j->pDevMode->dmSize + j->pDevMode->dmDriverExtra) : 0u);
  const std::u16string parameters = j->pParameters ? j->pParameters : u"";
  size_t start = 0;
  while (start < parameters.size()) {
    size_t end = parameters.find(u' ', start);
    if (end == std::u16string::npos) end = parameters.size();
    const std::u16string item = parameters.substr(start, end - start);
    if (!item.empty()) {
      const size_t equals = item.find(u'=');
      if (equals == std::u16string::npos)
        std::printf("parameter\t(unnamed)\t%zu characters\n", item.size());
      else
        std::printf("parameter\t%s\t%zu characters\n", U(item.substr(0, equals + 1).c_str()).c_str(),
                    item.size() - equals - 1);
    }
    start = end + 1;
  }
  return 0;
}

int Job(const Args& a) {
  // A job file as the device reads it; no queue is opened for it.
  if (!a.empty() && a[0] == "read") return tovhost::JobReadCommand(a);
  if (a.size() < 2 || (a.size() == 1 && (a[0] == "--help" || a[0] == "-h"))) {
    std::fprintf(stderr, "usage: job list PRINTER | job show PRINTER ID | job pause|resume|cancel|delete PRINTER ID"
                         " | job read FILE\n");
    return 2;
  }
  HANDLE h = OpenQueue(a[1], a[0] == "list" || a[0] == "show" ? PRINTER_ACCESS_USE : PRINTER_ALL_ACCESS);
  if (!h) return FailNamed(("job " + a[0]).c_str(), GetLastError(), a[1]);
  int rc = 0;
  if (a[0] == "show") {
    if (a.size() < 3) {
      std::fprintf(stderr, "job show: missing job id\n");
      rc = 2;
    } else {
      uint64_t id = 0;
      if (!tovhost::ParseNumber(a[2], 0xFFFFFFFF, &id) || id == 0) {
        std::fprintf(stderr, "job show: '%s' is not a job id (a number from 1)\n", a[2].c_str());
        rc = 2;
      } else {
        rc = ShowJob(h, static_cast<DWORD>(id));
      }
    }
  } else if (a[0] == "list") {
    DWORD needed = 0, count = 0;
    EnumJobsW(h, 0, 0xFFFFFFFF, 1, nullptr, 0, &needed, &count);
    std::vector<BYTE> buf(needed ? needed : 1);
    if (!EnumJobsW(h, 0, 0xFFFFFFFF, 1, buf.data(), needed, &needed, &count)) {
      rc = Fail("job list", GetLastError());
    } else {
      auto* j = reinterpret_cast<JOB_INFO_1W*>(buf.data());
      for (DWORD i = 0; i < count; ++i)
        std::printf("%u\t%s\t%s\tstatus 0x%x\tpages %u\n", j[i].JobId, U(j[i].pDocument).c_str(),
                    U(j[i].pUserName).c_str(), j[i].Status, j[i].TotalPages);
    }
  } else {
    DWORD command = a[0] == "pause" ? JOB_CONTROL_PAUSE : a[0] == "resume" ? JOB_CONTROL_RESUME
                                                      : a[0] == "cancel" ? JOB_CONTROL_CANCEL
                                                      : a[0] == "delete" ? JOB_CONTROL_DELETE
                                                                         : 0;
    uint64_t id = 0;
    DWORD needed = 0;
    if (!command) {
      std::fprintf(stderr, "job: unknown action '%s' (list, pause, resume, cancel or delete)\n", a[0].c_str());
      rc = 2;
    } else if (a.size() < 3) {
      std::fprintf(stderr, "job %s: missing job id\n", a[0].c_str());
      rc = 2;
    } else if (a.size() > 3) {
      std::fprintf(stderr, "job %s: unexpected argument '%s'\n", a[0].c_str(), a[3].c_str());
      rc = 2;
    } else if (!tovhost::ParseNumber(a[2], 0xFFFFFFFF, &id) || id == 0) {
      std::fprintf(stderr, "job %s: '%s' is not a job id (a number from 1)\n", a[0].c_str(), a[2].c_str());
      rc = 2;
    } else if (!GetJobW(h, DWORD(id), 1, nullptr, 0, &needed) && GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
      std::fprintf(stderr, "job %s: no job %s on %s\n", a[0].c_str(), a[2].c_str(), a[1].c_str());
      rc = 1;
    } else if (!SetJobW(h, DWORD(id), 0, nullptr, command)) {
      rc = Fail("job", GetLastError());
    }
  }
  ClosePrinter(h);
  return rc;
}

}  // namespace

TOVHOST_COMMAND("driver", "driver install [--name N] [--from DIR] | list | remove NAME  install the driver package, list "
                "the drivers, remove one no queue uses", Driver);
TOVHOST_COMMAND("printer",
                "printer add NAME [--driver D] [--port P] [--print-processor P] | connect \\\\SERVER\\QUEUE "
                "[--driver D] [--port P] | list | show NAME | delete NAME | data "
                "get|set|enum|delete PRINTER KEY ... | event PRINTER initialize|refresh|delete | autoconfig PRINTER "
                "[--no-apply] | capabilities QUEUE [--ticket FILE] | ticket QUEUE validate|devmode FILE [OUT]",
                Printer);
TOVHOST_COMMAND("port", "port add NAME [--host H [--port N] | --monitor M] | port list | port delete NAME", Port);
TOVHOST_COMMAND("job", "job list PRINTER | job show PRINTER ID | job pause|resume|cancel|delete PRINTER ID | "
                       "job read FILE  (a job file's PJL lines and PCL XL pages)", Job);
