// Windows command lines: splitting, quoting and the process's own line.
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <mutex>

#include "threads_internal.h"
#include "utf.h"
#include "win32/modules.h"
#include "win32/memory.h"

// The array belongs to the caller, who frees it with LocalFree; until the
// local heap is part of this library the C heap stands in for it.
extern "C" HLOCAL WINAPI LocalAlloc(UINT uFlags, SIZE_T uBytes) __attribute__((weak));

namespace platform {
namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

struct ProcessLine {
  std::mutex mutex;
  std::deque<std::u16string> wide;  // earlier lines stay valid for old callers
  std::deque<std::string> narrow;
  bool initialised = false;
};
ProcessLine& Line() {
  static ProcessLine* line = new ProcessLine;
  return *line;
}

// The command line a parent started us with (CreateProcessW passes it in the
// environment, since a Linux process only receives the split arguments).
std::u16string& InheritedLine() {
  static std::u16string* line = new std::u16string;
  return *line;
}
bool g_inherited = false;

// Taken at load, and removed so that programs this process starts by other
// means do not pick it up.
__attribute__((constructor)) void CaptureInheritedLine() {
  if (const char* v = std::getenv("TOV_COMMAND_LINE")) {
    InheritedLine() = threads::FromUtf8(v);
    g_inherited = true;
    unsetenv("TOV_COMMAND_LINE");
  }
}

std::u16string OwnArguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::u16string> args;
  size_t start = 0;
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\0') {
      args.push_back(threads::FromUtf8(std::string_view(raw).substr(start, i - start)));
      start = i + 1;
    }
  }
  return BuildCommandLine(args);
}

void EnsureLine(ProcessLine& line) {
  if (line.initialised) return;
  line.initialised = true;
  line.wide.push_back(g_inherited ? InheritedLine() : OwnArguments());
  line.narrow.push_back(threads::ToNarrow(line.wide.back()));
}

}  // namespace

std::vector<std::u16string> SplitCommandLine(std::u16string_view cmd) {
  std::vector<std::u16string> args;
  size_t i = 0;
  const size_t n = cmd.size();
  // The program name: up to the next quote when it starts with one, else up
  // to the next blank; backslashes are plain characters in it.
  std::u16string first;
  if (n > 0 && cmd[0] == u'"') {
    for (i = 1; i < n && cmd[i] != u'"'; ++i) first += cmd[i];
    if (i < n) ++i;
  } else {
    for (; i < n && !IsBlank(cmd[i]); ++i) first += cmd[i];
  }
  args.push_back(first);
  for (;;) {
    while (i < n && IsBlank(cmd[i])) ++i;
    if (i >= n) break;
    std::u16string arg;
    int quotes = 0;  // 1 inside a quoted part
    size_t backslashes = 0;
    while (i < n) {
      char16_t c = cmd[i];
      if (IsBlank(c) && quotes == 0) break;
      if (c == u'\\') {
        arg += c;
        ++backslashes;
        ++i;
      } else if (c == u'"') {
        if (backslashes % 2 == 0) {
          // 2n backslashes: n of them, and the quote switches quoting.
          arg.resize(arg.size() - backslashes / 2);
          ++quotes;
        } else {
          // 2n+1 backslashes: n of them and a literal quote.
          arg.resize(arg.size() - backslashes / 2 - 1);
          arg += u'"';
        }
        ++i;
        backslashes = 0;
        // Runs of quotes: every third one is literal and ends the quoting
        // (so "" inside quotes gives one quote and closes the quoted part).
        while (i < n && cmd[i] == u'"') {
          if (++quotes == 3) {
            arg += u'"';
            quotes = 0;
          }
          ++i;
        }
        if (quotes == 2) quotes = 0;
      } else {
        arg += c;
        backslashes = 0;
        ++i;
      }
    }
    args.push_back(arg);
  }
  return args;
}

std::u16string QuoteCommandLineArgument(std::u16string_view arg) {
  if (!arg.empty() && arg.find_first_of(u" \t\n\v\"") == std::u16string_view::npos) return std::u16string(arg);
  std::u16string out = u"\"";
  size_t backslashes = 0;
  for (char16_t c : arg) {
    if (c == u'\\') {
      ++backslashes;
      continue;
    }
    if (c == u'"') {
      out.append(backslashes * 2 + 1, u'\\');
      out += u'"';
    } else {
      out.append(backslashes, u'\\');
      out += c;
    }
    backslashes = 0;
  }
  out.append(backslashes * 2, u'\\');
  out += u'"';
  return out;
}

std::u16string BuildCommandLine(const std::vector<std::u16string>& arguments) {
  std::u16string out;
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (i) out += u' ';
    const std::u16string& a = arguments[i];
    if (i == 0) {
      // The program name takes backslashes literally; it cannot hold quotes.
      bool plain = !a.empty() && a.find_first_of(u" \t\"") == std::u16string::npos;
      out += plain ? a : u"\"" + a + u"\"";
    } else {
      out += QuoteCommandLineArgument(a);
    }
  }
  return out;
}

void SetProcessCommandLine(std::u16string_view commandLine) {
  ProcessLine& line = Line();
  std::lock_guard<std::mutex> lock(line.mutex);
  line.initialised = true;
  line.wide.emplace_back(commandLine);
  line.narrow.push_back(threads::ToNarrow(line.wide.back()));
}

}  // namespace platform

LPWSTR WINAPI GetCommandLineW(void) {
  auto& line = platform::Line();
  std::lock_guard<std::mutex> lock(line.mutex);
  platform::EnsureLine(line);
  return line.wide.back().data();
}

LPSTR WINAPI GetCommandLineA(void) {
  auto& line = platform::Line();
  std::lock_guard<std::mutex> lock(line.mutex);
  platform::EnsureLine(line);
  return line.narrow.back().data();
}

LPWSTR* WINAPI CommandLineToArgvW(LPCWSTR lpCmdLine, int* pNumArgs) {
  if (!pNumArgs) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::vector<std::u16string> args;
  if (!lpCmdLine || !*lpCmdLine) {
    // An empty line names the running program only.
    args.push_back(platform::ModuleWindowsPath(nullptr));
  } else {
    args = platform::SplitCommandLine(lpCmdLine);
  }
  // One block: the pointer array (null-terminated), then the texts.
  size_t bytes = (args.size() + 1) * sizeof(LPWSTR);
  for (auto& a : args) bytes += (a.size() + 1) * sizeof(WCHAR);
  void* block = LocalAlloc ? LocalAlloc(0, bytes) : std::malloc(bytes);
  if (!block) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto** table = static_cast<LPWSTR*>(block);
  auto* text = reinterpret_cast<WCHAR*>(table + args.size() + 1);
  for (size_t i = 0; i < args.size(); ++i) {
    table[i] = text;
    std::memcpy(text, args[i].c_str(), (args[i].size() + 1) * sizeof(WCHAR));
    text += args[i].size() + 1;
  }
  table[args.size()] = nullptr;
  *pNumArgs = int(args.size());
  return table;
}
