// Stand-in of the package's browser module. BrowseForPrinter makes a
// browser window with the module's controls (list name 1006, status 1007,
// OK, Cancel, 7 and the navigation buttons 1101..1105), reports it to the
// caller's event callback and then plays the page script that the file
// TOVSIB37_SCRIPT names, one action a line:
//   template FILE   hands the file's text (UTF-8) over as the page template
//   page FILE       follows every href="..." of the HTML file in turn
//   link URL        follows one link
//   resize W H      sizes the window and reports the new size
//   confirm         asks for the confirmation page (its bytes are copied)
//   reset | finish  the back and finish buttons
//   return N        the answer of BrowseForPrinter (default: 1 after a
//                   finish that found a printer, else 2)
// Files are named relative to the script. What the module saw and got is
// appended to the file TOVSIB37_RECORD_FILE names, so a test sees it; the
// n-th confirmation page is copied to that name with ".page<n>" added.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/text.h"
#include "win32/windows.h"

namespace {

using EventCallback = LRESULT(CALLBACK*)(HWND, void*, int, LPARAM, LPARAM);

void Record(const std::string& line) {
  const char* file = std::getenv("TOVSIB37_RECORD_FILE");
  if (!file) return;
  if (FILE* out = std::fopen(file, "ab")) {
    std::fprintf(out, "%s\n", line.c_str());
    std::fclose(out);
  }
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Folder(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string Text(HWND window, int id) {
  char16_t text[512] = {};
  GetDlgItemTextW(window, id, text, 512);
  return platform::ToUtf8(text);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) DWORD WINAPI BrowseForPrinter(const char16_t* startUrl, void* context,
                                                                               HWND parent, const char16_t* title,
                                                                               const char16_t* startUrlAgain,
                                                                               EventCallback callback, DWORD flag) {
  (void)startUrlAgain;
  Record("start " + platform::ToUtf8(startUrl ? startUrl : u"") + " title=" + platform::ToUtf8(title ? title : u"") +
         " flag=" + std::to_string(flag));
  if (!callback) return 2;
  HWND window = CreateWindowExW(0, u"Static", title ? title : u"", WS_POPUP, 0, 0, 640, 480, parent, nullptr,
                                nullptr, nullptr);
  if (!window) return 2;
  const std::pair<int, const char16_t*> controls[] = {{1006, u"Static"}, {1007, u"Static"}, {IDOK, u"Button"},
                                                      {IDCANCEL, u"Button"}, {7, u"Button"},  {1101, u"Button"},
                                                      {1102, u"Button"}, {1103, u"Button"}, {1104, u"Button"},
                                                      {1105, u"Button"}};
  int x = 0;
  for (const auto& [id, kind] : controls) {
    CreateWindowExW(0, kind, u"", WS_CHILD | WS_VISIBLE, x, 440, 60, 20, window,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    x += 62;
  }
  callback(window, context, 0, 0, 0);
  RECT r{};
  GetWindowRect(window, &r);
  Record("created " + std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top) + " list=\"" +
         Text(window, 1006) + "\" status=\"" + Text(window, 1007) + "\" ok=\"" + Text(window, IDOK) +
         "\" cancel=\"" + Text(window, IDCANCEL) + "\"");

  DWORD answer = 0;
  bool answered = false;
  bool finished = false;
  int pages = 0;
  const auto follow = [&](const std::string& url) {
    const std::u16string wide = platform::FromUtf8(url);
    BOOL cancel = FALSE;
    const LRESULT r2 = callback(window, context, 2, reinterpret_cast<LPARAM>(wide.c_str()),
                                reinterpret_cast<LPARAM>(&cancel));
    Record("link " + url + " answer=" + std::to_string(r2) + " cancel=" + std::to_string(cancel));
  };
  const char* scriptName = std::getenv("TOVSIB37_SCRIPT");
  std::istringstream script(scriptName ? ReadAll(scriptName) : std::string());
  const std::string base = scriptName ? Folder(scriptName) : std::string();
  for (std::string line; std::getline(script, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    std::string verb;
    words >> verb;
    std::string rest;
    std::getline(words >> std::ws, rest);
    if (verb == "template") {
      const std::u16string text = platform::FromUtf8(ReadAll(base + rest));
      callback(window, context, 13, reinterpret_cast<LPARAM>(text.c_str()), 0);
    } else if (verb == "page") {
      const std::string html = ReadAll(base + rest);
      for (size_t at = html.find("href=\""); at != std::string::npos; at = html.find("href=\"", at + 6)) {
        const size_t end = html.find('"', at + 6);
        if (end == std::string::npos) break;
        follow(html.substr(at + 6, end - at - 6));
      }
    } else if (verb == "link") {
      follow(rest);
    } else if (verb == "resize") {
      int w = 0, h = 0;
      std::istringstream(rest) >> w >> h;
      SetWindowPos(window, nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER);
      callback(window, context, 10, 0, 0);
    } else if (verb == "confirm") {
      const char16_t* page = nullptr;
      BOOL chosen = FALSE;
      callback(window, context, 12, reinterpret_cast<LPARAM>(&page), reinterpret_cast<LPARAM>(&chosen));
      const std::string path = page ? platform::ToUtf8(page) : std::string();
      Record("page chosen=" + std::to_string(chosen) + " file=" + (path.empty() ? "none" : "yes"));
      if (page) {
        const char* record = std::getenv("TOVSIB37_RECORD_FILE");
        HANDLE file = CreateFileW(page, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (record && file != INVALID_HANDLE_VALUE) {
          std::string bytes;
          char buffer[4096];
          DWORD got = 0;
          while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got) bytes.append(buffer, got);
          std::ofstream(std::string(record) + ".page" + std::to_string(++pages), std::ios::binary) << bytes;
        }
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
      }
    } else if (verb == "reset" || verb == "finish") {
      DWORD value = 0;
      callback(window, context, verb == "reset" ? 11 : 14, reinterpret_cast<LPARAM>(&value), 0);
      Record(verb + " " + std::to_string(value));
      if (verb == "finish") finished = value == 1;
    } else if (verb == "return") {
      answer = static_cast<DWORD>(std::strtoul(rest.c_str(), nullptr, 10));
      answered = true;
    }
  }
  DestroyWindow(window);
  return answered ? answer : (finished ? 1 : 2);
}
