// tovhost rundll32 MODULE,ENTRY ARGS : loads a module by its Windows name and
// calls one of its entries the way rundll32 does:
//   void CALLBACK Entry(HWND, HINSTANCE, LPSTR lpszCmdLine, int nCmdShow)
// or, when the module exports it, the wide form EntryW with LPWSTR. The
// entry receives the rest of the command line as it was written.
#include <cstdio>
#include <string>
#include <vector>

#include "host_command.h"
#include "platform/text.h"
#include "win32/modules.h"
#include "win32/system.h"
#include "win32/threads.h"

namespace {

using NarrowEntry = void(CALLBACK*)(HWND, HINSTANCE, LPSTR, int);
using WideEntry = void(CALLBACK*)(HWND, HINSTANCE, LPWSTR, int);

constexpr int kShowDefault = 10;  // SW_SHOWDEFAULT

// What the entry reports of itself on the debug output ("<module>: ..."):
// an entry returns nothing, so this is how it says why it did nothing.
std::string g_reportPrefix;
std::vector<std::string>* g_reported = nullptr;
void Collect(const char* line) {
  if (!g_reported || !line) return;
  std::string text = line;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  if (text.rfind(g_reportPrefix, 0) == 0) g_reported->push_back(text.substr(g_reportPrefix.size()));
}

// Listens for the module's reports while its entry runs.
struct Reports {
  explicit Reports(std::u16string module) {
    size_t slash = module.find_last_of(u"\\/");
    if (slash != std::u16string::npos) module = module.substr(slash + 1);
    for (auto& c : module)
      if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
    if (module.size() > 4 && module.compare(module.size() - 4, 4, u".dll") == 0) module.resize(module.size() - 4);
    g_reportPrefix = platform::ToUtf8(module) + ": ";
    g_reported = &lines;
    platform::SetDebugOutputListener(Collect);
  }
  ~Reports() {
    platform::SetDebugOutputListener(nullptr);
    g_reported = nullptr;
  }
  std::vector<std::string> lines;
};

// Arguments and messages of this program are UTF-8, as on the Linux side.
std::u16string Widen(const std::string& s) { return platform::FromUtf8(s); }
std::string Narrow(std::u16string_view s) { return platform::ToUtf8(s); }

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// From a Windows command line "rundll32.exe MODULE,ENTRY rest": the
// MODULE,ENTRY token and the rest exactly as written.
void SplitRundllLine(std::u16string_view line, std::u16string* target, std::u16string* tail) {
  size_t i = 0;
  if (i < line.size() && line[i] == u'"') {
    i = line.find(u'"', 1);
    i = i == std::u16string_view::npos ? line.size() : i + 1;
  } else {
    while (i < line.size() && !IsBlank(line[i])) ++i;
  }
  while (i < line.size() && IsBlank(line[i])) ++i;
  bool quoted = false;
  size_t start = i;
  for (; i < line.size() && (quoted || !IsBlank(line[i])); ++i)
    if (line[i] == u'"') quoted = !quoted;
  *target = std::u16string(line.substr(start, i - start));
  while (i < line.size() && IsBlank(line[i])) ++i;
  *tail = std::u16string(line.substr(i));
}

bool StartedAsRundll(std::u16string_view line) {
  auto args = platform::SplitCommandLine(line);
  if (args.empty()) return false;
  std::u16string program = args[0];
  size_t slash = program.find_last_of(u"\\/");
  if (slash != std::u16string::npos) program = program.substr(slash + 1);
  for (auto& c : program)
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  return program == u"rundll32" || program == u"rundll32.exe";
}

int RunDll(const tovhost::Args& args) {
  std::u16string target, tail;
  std::u16string line = GetCommandLineW();
  if (StartedAsRundll(line)) {
    SplitRundllLine(line, &target, &tail);
  } else {
    if (args.empty()) {
      std::fprintf(stderr, "usage: tovhost rundll32 MODULE,ENTRY [ARGS]\n");
      return 2;
    }
    target = Widen(args[0]);
    std::vector<std::u16string> rest;
    for (size_t i = 1; i < args.size(); ++i) rest.push_back(Widen(args[i]));
    for (size_t i = 0; i < rest.size(); ++i) {
      if (i) tail += u' ';
      tail += platform::QuoteCommandLineArgument(rest[i]);
    }
  }
  size_t comma = target.find_last_of(u',');
  if (comma == std::u16string::npos || comma == 0 || comma + 1 >= target.size()) {
    std::fprintf(stderr, "tovhost rundll32: expected MODULE,ENTRY, got '%s'\n", Narrow(target).c_str());
    return 2;
  }
  std::u16string module = target.substr(0, comma);
  std::string entry = Narrow(target.substr(comma + 1));
  if (module.size() >= 2 && module.front() == u'"' && module.back() == u'"')
    module = module.substr(1, module.size() - 2);

  // Modules come from the system root (a Windows name or path), never from
  // an arbitrary path of the host machine.
  if (!module.empty() && module.front() == u'/') {
    std::fprintf(stderr, "tovhost rundll32: '%s' is not a module of the system root\n", Narrow(module).c_str());
    return 2;
  }
  HMODULE handle = LoadLibraryW(module.c_str());
  if (!handle) {
    std::fprintf(stderr, "tovhost rundll32: cannot load module '%s' (error %u)\n", Narrow(module).c_str(),
                 unsigned(GetLastError()));
    return 1;
  }
  Reports reports(module);
  if (auto wide = reinterpret_cast<WideEntry>(GetProcAddress(handle, (entry + "W").c_str()))) {
    wide(nullptr, handle, tail.data(), kShowDefault);
  } else if (auto narrow = reinterpret_cast<NarrowEntry>(GetProcAddress(handle, entry.c_str()))) {
    std::string text = platform::ToAnsi(tail);  // the narrow entry gets the ANSI code page's text
    narrow(nullptr, handle, text.data(), kShowDefault);
  } else {
    std::fprintf(stderr, "tovhost rundll32: module '%s' has no entry '%s'\n", Narrow(module).c_str(),
                 entry.c_str());
    FreeLibrary(handle);
    return 1;
  }
  FreeLibrary(handle);
  for (const auto& line : reports.lines) std::fprintf(stderr, "tovhost rundll32: %s\n", line.c_str());
  return reports.lines.empty() ? 0 : 1;
}

}  // namespace

TOVHOST_COMMAND("rundll32", "rundll32 MODULE,ENTRY ARGS  call a module's entry as rundll32 does", RunDll);
