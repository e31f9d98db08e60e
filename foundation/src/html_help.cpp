#include "foundation/html_help.h"

#include <cstring>
#include <string>

#include "foundation/jx_common.h"
#include "win32/files.h"
#include "win32/system.h"
#include "win32/user.h"

using std::u16string;

namespace {

// The platform's viewer: its HtmlHelpW, and the help window's extended style.
class PlatformViewer : public HtmlHelpViewer {
 public:
  HWND HtmlHelp(HWND caller, const char16_t* file, UINT command, DWORD_PTR data) override {
    return HtmlHelpW(caller, file, command, data);
  }
  void AddExtendedStyle(HWND window, DWORD style) override {
    SetWindowLongW(window, GWL_EXSTYLE, GetWindowLongW(window, GWL_EXSTYLE) | (LONG)style);
  }
};

PlatformViewer g_platformViewer;
HtmlHelpViewer* g_viewer = &g_platformViewer;
bool g_helpInitialized = false;
DWORD_PTR g_helpCookie = 0;

size_t Length(const char16_t* t) { return std::char_traits<char16_t>::length(t); }

}  // namespace

void SetHtmlHelpViewer(HtmlHelpViewer* viewer) { g_viewer = viewer ? viewer : &g_platformViewer; }

HtmlHelpViewer& CurrentHtmlHelpViewer() { return *g_viewer; }

int BuildTempFilePath(char16_t** out, const char16_t* name) {
  if (!out) return 0;
  *out = new char16_t[MAX_PATH]();
  DWORD n = GetTempPathW(MAX_PATH, *out);
  if (n == 0 || n >= MAX_PATH || !name) return 0;
  const size_t nameLength = Length(name);
  if (n + nameLength >= MAX_PATH) return 0;
  std::memcpy(*out + n, name, (nameLength + 1) * sizeof(char16_t));
  return 1;
}

char16_t* CopyHelpFilePath(char16_t out[128], const char16_t* path) {
  std::memset(out, 0, 128 * sizeof(char16_t));
  if (!path) return out;
  size_t n = Length(path);
  if (n > 127) n = 127;
  std::memcpy(out, path, n * sizeof(char16_t));
  u16string copy(out, n);
  size_t colon = copy.rfind(u':');
  if (colon != u16string::npos && colon > 0 && copy[colon - 1] == u':') out[colon - 1] = 0;
  return out;
}

int ShowHtmlHelpTopic(const char16_t* file, HWND window, const char16_t* topic) {
  if (!topic || u16string(topic) == u"-1.html" || !file || !window) return 0;
  if (!g_viewer) return 0;
  u16string path = u16string(file) + u"::/" + topic;
  if (path.size() > 255) path.resize(255);
  if (!g_helpInitialized) {
    g_viewer->HtmlHelp(nullptr, nullptr, HH_INITIALIZE, reinterpret_cast<DWORD_PTR>(&g_helpCookie));
    g_helpInitialized = true;
  }
  HWND help = g_viewer->HtmlHelp(window, path.c_str(), HH_DISPLAY_TOPIC, 0);
  if (help && IsRightToLeftUILanguage())
    g_viewer->AddExtendedStyle(help, kExStyleLayoutRtl | kExStyleRtlReading);
  return 1;
}

void CloseHtmlHelp() {
  if (!g_helpInitialized || !g_viewer) return;
  g_viewer->HtmlHelp(nullptr, nullptr, HH_CLOSE_ALL, 0);
  g_viewer->HtmlHelp(nullptr, nullptr, HH_UNINITIALIZE, g_helpCookie);
  g_helpInitialized = false;
  g_helpCookie = 0;
}
