// What the rows start: pages of the device's web server, the management
// program on one of its tabs, the toolbox, the remote-support program, help
// files and the maker's Internet services; and the page's context help.
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "bidi/printer_handle_utils.h"
#include "foundation/byte_codec.h"
#include "foundation/command_line.h"
#include "foundation/driver_files.h"
#include "foundation/feature_list.h"
#include "foundation/help_cabinet.h"
#include "foundation/printer_port.h"
#include "foundation/user_printer_settings.h"
#include "foundation/web_browser.h"
#include "platform/text.h"
#include "printer_services.h"
#include "services_module.h"
#include "settings/coreui/oem_cui_core_helper.h"
#include "win32/url.h"

namespace {

constexpr size_t kLineLimit = 260;
constexpr size_t kBufferLimit = 2048;
constexpr const char16_t* kPrinters = u"SOFTWARE\\Morvane-Tessaly\\JX Printers\\";
constexpr const char16_t* kDefaultHelpPath = u"/jx/device/webAccess/help.htm";

void FreeList(char16_t** list, int32_t count) { FreePointerArray(reinterpret_cast<void**>(list), count); }

bool Contains(const std::u16string& text, const char16_t* part) { return text.find(part) != std::u16string::npos; }

bool HasExe(const std::u16string& text) { return Contains(text, u".exe") || Contains(text, u".EXE"); }

// A program path as the first token of a command line: always quoted. A path
// holding a quote cannot be quoted and gives nothing.
bool QuoteProgram(const std::u16string& path, std::u16string* out) {
  if (path.find(u'"') != std::u16string::npos) return false;
  *out = u"\"" + path + u"\"";
  return true;
}

// An argument, always quoted, so that the program gets it back as it stands.
std::u16string QuoteArgument(const std::u16string& argument) {
  return QuoteCommandLineArgument(argument, QuoteWhen::Always);
}

// The argument quoted and cut so that `prefix` and it stay within `limit`.
std::u16string AppendBounded(const std::u16string& prefix, const std::u16string& argument, size_t limit) {
  size_t n = argument.size();
  for (;;) {
    std::u16string line = prefix + QuoteArgument(argument.substr(0, n));
    if (line.size() <= limit || n == 0) return line.size() <= limit ? line : prefix.substr(0, limit);
    --n;
  }
}

// The browser's program (the registered one, by the rule every launcher
// uses), quoted, and a blank.
bool BrowserCommand(std::u16string* out) {
  const std::u16string program = RegisteredBrowserProgram();
  if (program.empty() || !QuoteProgram(program, out)) return false;
  *out += u" ";
  return true;
}

// An http(s) URL whose host is a name, an address or a bracketed IPv6
// address, with an optional port; nothing in it is a control character.
bool IsPlainWebUrl(const std::u16string& url) {
  for (char16_t c : url)
    if (c < 0x20 || c == 0x7F) return false;
  size_t at = 0;
  if (url.size() >= 7 && platform::EqualsNoCase(url.substr(0, 7), u"http://")) at = 7;
  else if (url.size() >= 8 && platform::EqualsNoCase(url.substr(0, 8), u"https://")) at = 8;
  else return false;
  size_t end = url.find_first_of(u"/?#", at);
  if (end == std::u16string::npos) end = url.size();
  std::u16string host = url.substr(at, end - at);
  if (host.empty()) return false;
  size_t portAt = std::u16string::npos;
  if (host[0] == u'[') {
    const size_t close = host.find(u']');
    if (close == std::u16string::npos || close == 1) return false;
    for (size_t i = 1; i < close; ++i) {
      const char16_t c = host[i];
      if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F') || c == u':' ||
            c == u'.'))
        return false;
    }
    if (close + 1 < host.size()) {
      if (host[close + 1] != u':') return false;
      portAt = close + 2;
    }
  } else {
    const size_t colon = host.find(u':');
    const size_t nameEnd = colon == std::u16string::npos ? host.size() : colon;
    if (nameEnd == 0) return false;
    for (size_t i = 0; i < nameEnd; ++i) {
      const char16_t c = host[i];
      if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'.' ||
            c == u'-'))
        return false;
    }
    if (colon != std::u16string::npos) portAt = colon + 1;
  }
  if (portAt != std::u16string::npos) {
    if (portAt >= host.size()) return false;
    for (size_t i = portAt; i < host.size(); ++i)
      if (host[i] < u'0' || host[i] > u'9') return false;
  }
  return true;
}

// The driver directory of the local machine followed by "\3\".
bool DriverDirectory(std::u16string* out) {
  char16_t dir[130] = {};
  DWORD needed = 0;
  if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(dir), 259, &needed)) return false;
  *out = std::u16string(dir) + u"\\3\\";
  return true;
}

bool ReadHklmString(const std::u16string& path, const char16_t* name, DWORD bytes, REGSAM extra,
                    std::u16string* out) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | extra, &key) != ERROR_SUCCESS) return false;
  std::vector<char16_t> value(bytes / 2 + 1, 0);
  DWORD type = 0, size = bytes;
  const LONG read = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(value.data()), &size);
  RegCloseKey(key);
  if (read != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
  *out = value.data();
  return true;
}

// Replaces the two characters after the first `key` by `code`.
void ReplaceAfter(std::u16string* url, const char16_t* key, const std::u16string& code) {
  const size_t at = url->find(key);
  if (at == std::u16string::npos) return;
  const size_t from = at + std::char_traits<char16_t>::length(key);
  if (from >= url->size()) return;
  url->replace(from, from + 2 <= url->size() ? 2 : url->size() - from, code);
}

std::u16string Lower(std::u16string text) {
  for (char16_t& c : text)
    if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
  return text;
}

}  // namespace

void CPrinterServices::ShowLaunchFailure(int command) {
  std::u16string text, caption;
  if (command == 218 || command == 421) {
    text = Text(274, u"The program for this service is not installed.");
    caption = Text(273, u"Device services");
  } else {
    text = Text(235, u"Unable to perform the operation");
    caption = command == 388 ? Text(170, u"Printer Services")
              : command == 427 ? Text(271, u"&Internet Services")
                               : Text(273, u"Device services");
  }
  MessageBoxW(nullptr, text.c_str(), caption.c_str(), MB_ICONERROR);
}

bool CPrinterServices::StartCommandLine(int command, const std::u16string& line) {
  std::vector<char16_t> buffer(kBufferLimit, 0);
  const size_t n = line.size() < kBufferLimit - 1 ? line.size() : kBufferLimit - 1;
  line.copy(buffer.data(), n);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    ShowLaunchFailure(command);
    return false;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  launchMode_ = 1;
  return true;
}

void CPrinterServices::StartUrl(int command, const std::u16string& url, const std::u16string& browser) {
  if (launchMode_ == 1) {
    ShellExecuteW(nullptr, u"open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    return;
  }
  StartCommandLine(command, AppendBounded(browser, url, kLineLimit));
}

std::u16string CPrinterServices::HalvornCommandLine(const char16_t* tab) {
  std::u16string program;
  if (!ReadHklmString(u"SOFTWARE\\Morvane-Tessaly\\JX Halvorn", u"RunHVN", 256, 0, &program) || program.empty())
    return {};
  // A value already quoted stays as it is; a bare path is quoted.
  std::u16string line;
  if (program[0] == u'"') line = program;
  else if (!QuoteProgram(program, &line)) return {};
  std::u16string queue;
  HANDLE printer = coreHelper_ ? coreHelper_->GetPrinterHandle() : nullptr;
  DWORD needed = 0;
  GetPrinterW(printer, 1, nullptr, 0, &needed);
  if (needed) {
    std::vector<BYTE> info(needed);
    if (GetPrinterW(printer, 1, info.data(), needed, &needed)) {
      const auto* one = reinterpret_cast<const PRINTER_INFO_1W*>(info.data());
      if (one->pName) queue = one->pName;
    }
  }
  return AppendBounded(line + u" ", u"?name=" + queue + tab, kLineLimit);
}

std::u16string CPrinterServices::DeviceHelpUrl(const char16_t* target, const std::u16string* helpPath) {
  HANDLE printer = coreHelper_ ? coreHelper_->GetPrinterHandle() : nullptr;
  const bool usb = GetDirectPortKind(printer) == 4;
  std::u16string url;
  if (usb && !hasWebAddress_) {
    char16_t* port = GetPortNameFromHandle(printer);
    url = u"jxdcs://BIDI~" + std::u16string(port ? port : u"") + u"~80";
    delete[] port;
  } else if (hasWebAddress_) {
    url = u"http://";
  }
  url += target ? target : u"";
  if (usb || hasWebAddress_) url += helpPath ? *helpPath : std::u16string(kDefaultHelpPath);
  return url.substr(0, kLineLimit);
}

void CPrinterServices::LocalizeSupportUrl(std::u16string* url, bool* withModel) {
  char16_t code[4] = {};
  GetHelpLanguageCode(GetUserDefaultUILanguage(), code);
  const std::u16string language = Lower(code);
  char16_t country[16] = {};
  GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SISO3166CTRYNAME, country, 16);
  const std::u16string cc = Lower(country);
  ReplaceAfter(url, u"h_lang=", language);
  ReplaceAfter(url, u"&lang=", language);
  ReplaceAfter(url, u"h_cc=", cc);
  ReplaceAfter(url, u"&cc=", cc);
  HANDLE printer = coreHelper_ ? coreHelper_->GetPrinterHandle() : nullptr;
  if (!IsQuessaPrinter(printer)) return;
  const size_t at = url->find(u"PRODUCT_NAME");
  if (at == std::u16string::npos) return;
  char16_t* model = GetPrinterModelName(printer);
  if (model) {
    std::u16string replaced = *url;
    replaced.replace(at, 12, model);
    if (replaced.size() < kLineLimit) {
      *url = replaced;
      *withModel = true;
    }
  }
  delete[] model;
}

int CPrinterServices::LaunchService(int command, const char16_t* target, const char16_t* extra) {
  std::u16string browser;
  if (!BrowserCommand(&browser)) {
    ShowLaunchFailure(command);
    return 0;
  }
  const std::u16string text = target ? std::u16string(target).substr(0, kBufferLimit) : std::u16string();
  auto halvorn = [&](const char16_t* tab) {
    const std::u16string line = HalvornCommandLine(tab);
    if (line.empty()) ShowLaunchFailure(command);
    else StartCommandLine(command, line);
  };
  // A URL made from the device's address or model goes out only as a plain
  // web address.
  auto deviceUrl = [&](const std::u16string& url) {
    if (!IsPlainWebUrl(url)) {
      ShowLaunchFailure(command);
      return;
    }
    StartUrl(command, url, browser);
  };
  auto withPath = [&](RowPath place, const char16_t* fallback) {
    std::u16string url = u"http://" + text;
    if (rowPathRead_[place]) url += rowPaths_[place];
    else if (fallback) url += fallback;
    deviceUrl(url.substr(0, kLineLimit));
  };
  switch (command) {
    case 103: case 216: case 403:
      halvorn(u"&tabid=overview");
      break;
    case 104: case 217: case 1000:
      halvorn(u"&tabid=support");
      break;
    case 106: case 215: case 893:
      halvorn(u"&tabid=colorcenter_tab");
      break;
    case 108: case 223: case 409:
      halvorn(u"&tabid=Jobs");
      break;
    case 105: case 120: case 1001:
    case 107: case 118: case 407: {
      const RowPath place = command == 105 || command == 120 || command == 1001 ? kHelpPath1 : kHelpPath2;
      const std::u16string url = DeviceHelpUrl(target, rowPathRead_[place] ? &rowPaths_[place] : nullptr);
      if (hasWebAddress_) deviceUrl(url);
      else StartUrl(command, url, browser);
      break;
    }
    case 207:
      if (InternetAttemptConnect(0) != ERROR_SUCCESS) {
        ShowLaunchFailure(command);
        break;
      }
      StartUrl(command, text.substr(0, kLineLimit), browser);
      break;
    case 208: case 221: case 222: case 224: case 225:
      deviceUrl((u"http://" + text + (extra ? std::u16string(extra) : std::u16string(u"/?type=supplies")))
                    .substr(0, kLineLimit));
      break;
    case 209:
      withPath(kMediaPath, u"/?type=supplies_paper");
      break;
    case 210:
      withPath(kQueuePath, nullptr);
      break;
    case 213:
      withPath(kDocumentsPath, kDefaultHelpPath);
      break;
    case 214:
      withPath(kTroublePath, u"/jx/device/webAccess/printernet.htm");
      break;
    case 388:
    case 400:
      if (Contains(text, u".chm")) HtmlHelpW(nullptr, text.c_str(), HH_HELP_CONTEXT, command == 388 ? 3000 : 5000);
      else StartUrl(command, text.substr(0, kLineLimit), browser);
      break;
    case 392:
      deviceUrl((u"http://" + text).substr(0, kLineLimit));
      break;
    case 427: {
      std::u16string url = text.substr(0, kLineLimit - 1);
      bool withModel = false;
      LocalizeSupportUrl(&url, &withModel);
      char16_t canonical[2084] = {};
      DWORD size = 2084;
      if (SUCCEEDED(UrlCanonicalizeW(url.c_str(), canonical, &size, URL_ESCAPE_SPACES_ONLY)) && size < kLineLimit)
        url = canonical;
      // An entry the helper XML gives no address would open an empty
      // browser window: say that the service cannot be opened instead.
      if (url.empty() || (withModel && !IsPlainWebUrl(url))) {
        ShowLaunchFailure(command);
        break;
      }
      StartCommandLine(command, AppendBounded(browser, url, kBufferLimit - 1));
      break;
    }
    case kDeviceEntryCommand: {
      // The device's own entry of the list: an address the device or its
      // port gave, so it goes out only as a plain web address.
      std::u16string url = text.substr(0, kLineLimit - 8);
      CJXUrl withScheme;
      withScheme.Set(url.c_str());
      if (!withScheme.AddHttpScheme()) {
        ShowLaunchFailure(427);
        break;
      }
      url = withScheme.Text();
      if (!IsPlainWebUrl(url)) {
        ShowLaunchFailure(427);
        break;
      }
      StartCommandLine(427, AppendBounded(browser, url, kBufferLimit - 1));
      break;
    }
    default:
      // A program start of the target: the command lines the page built.
      if (text.empty()) ShowLaunchFailure(command);
      else StartCommandLine(command, text);
      break;
  }
  return 0;
}

void CPrinterServices::LaunchRemoteSupport() {
  std::u16string name, program, line;
  if (!OptionValue(u"LaunchJXQN", &name) ||
      !ReadHklmString(kPrinters + name, u"Executable", 260, 0, &program) || program.empty()) {
    ShowLaunchFailure(218);
    return;
  }
  if (!HasExe(program)) program += u".exe";
  if (!QuoteProgram(program, &line)) {
    ShowLaunchFailure(218);
    return;
  }
  LaunchService(218, (line + u" \"-p\"").c_str(), nullptr);
}

void CPrinterServices::LaunchToolbox() {
  std::u16string name, program, line;
  if (alternativeToolbox_) {
    if (!OptionValue(u"LaunchPeltaToolBox", &name) ||
        !ReadHklmString(kPrinters + name, u"Executable", 260, 0, &program) || program.empty()) {
      ShowLaunchFailure(421);
      return;
    }
    if (!HasExe(program)) program += u".exe";
    if (!QuoteProgram(program, &line)) {
      ShowLaunchFailure(421);
      return;
    }
    LaunchService(421, line.c_str(), nullptr);
    return;
  }
  HANDLE printer = coreHelper_ ? coreHelper_->GetPrinterHandle() : nullptr;
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &needed);
  if (!needed) return;
  std::vector<BYTE> info(needed);
  if (!GetPrinterDriverW(printer, nullptr, 3, info.data(), needed, &needed)) return;
  const auto* three = reinterpret_cast<const DRIVER_INFO_3W*>(info.data());
  const std::u16string key =
      u"SOFTWARE\\Morvane-Tessaly\\JXTV Printing System Config\\" + std::u16string(three->pName ? three->pName : u"");
  std::u16string path;
  if (!ReadHklmString(key, u"ToolboxPath", 260, 0, &path) &&
      !ReadHklmString(key, u"ToolboxPath", 260, KEY_WOW64_32KEY, &path))
    path.clear();
  // Without a toolbox path nothing is started: the page says so.
  if (path.empty()) {
    ShowLaunchFailure(421);
    return;
  }
  if (!Contains(path, u":")) {
    std::u16string dir;
    if (!DriverDirectory(&dir)) {
      ShowLaunchFailure(421);
      return;
    }
    path = dir + path;
  }
  if (!HasExe(path)) path += u".exe";
  OptionValue(u"LaunchToolBox", &name);
  if (!QuoteProgram(path, &line)) {
    ShowLaunchFailure(421);
    return;
  }
  line += u" " + QuoteArgument(printerName_ ? printerName_ : u"") + u" " + name;
  // The whole line or none: a line cut short would hand the toolbox another
  // printer's name and drop its option.
  if (line.size() >= kBufferLimit) {
    ShowLaunchFailure(421);
    return;
  }
  LaunchService(421, line.c_str(), nullptr);
}

int CPrinterServices::LaunchHelpFile(int command) {
  auto fail = [&] {
    char16_t text[256] = {}, caption[256] = {};
    library_.LoadString(235, text, 256);
    library_.LoadString(170, caption, 256);
    MessageBoxW(nullptr, text, caption, MB_ICONERROR);
    return 0;
  };
  char16_t** keywords = nullptr;
  char16_t** names = nullptr;
  int32_t count = 0, nameCount = 0;
  std::u16string list;
  bool found = false;
  if (common_.featureList().GetOptionKeywords(coreHelper_, this, u"PSServicesOption", &keywords, &count, 0) == 0 &&
      keywords &&
      common_.featureList().GetOptionDisplayNames(coreHelper_, this, u"PSServicesOption", &names, &nameCount) == 0 &&
      names) {
    for (int32_t i = 0; i < count && !found; ++i) {
      const std::u16string k = keywords[i] ? keywords[i] : u"";
      if (platform::EqualsNoCase(k, u"SuppInfo") || (command == 388 && platform::EqualsNoCase(k, u"HLPWithLights"))) {
        found = true;
        if (i < nameCount && names[i]) list = std::u16string(names[i]).substr(0, 260);
      }
    }
  }
  FreeList(keywords, count);
  FreeList(names, nameCount);
  if (!found) return fail();
  std::u16string base;
  if (!DriverDirectory(&base)) return fail();
  std::vector<std::u16string> entries;
  for (size_t at = 0; at <= list.size();) {
    size_t end = list.find(u',', at);
    if (end == std::u16string::npos) end = list.size();
    entries.push_back(list.substr(at, end - at));
    at = end + 1;
  }
  std::u16string target;
  HANDLE printer = coreHelper_ ? coreHelper_->GetPrinterHandle() : nullptr;
  for (size_t i = 0; i < entries.size(); ++i) {
    const std::u16string& entry = entries[i];
    const std::u16string path = base + entry;
    if (!Contains(entry, u".chm")) {
      HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
      if (file == INVALID_HANDLE_VALUE) return fail();
      CloseHandle(file);
      if (command == 388 && Contains(entry, u".htm")) target = path;
      continue;
    }
    if (i + 1 >= entries.size() || !Contains(entries[i + 1], u".cab")) break;
    char16_t extracted[261] = {};
    if (ExtractHelpFileFromCabinet(printer, entries[i + 1].c_str(), entry.c_str(), extracted) == 1) {
      target = extracted;
      break;
    }
  }
  LaunchService(command, target.c_str(), nullptr);
  return 1;
}

void CPrinterServices::LaunchSupportWebsite() {
  char16_t** names = nullptr;
  int32_t count = 0;
  std::u16string address;
  if (supportWebsiteIndex_ >= 0 &&
      common_.featureList().GetOptionDisplayNames(coreHelper_, this, u"PSServicesOption", &names, &count) == 0 &&
      names && supportWebsiteIndex_ < count && names[supportWebsiteIndex_])
    address = std::u16string(names[supportWebsiteIndex_]).substr(0, 260);
  FreeList(names, count);
  LaunchService(207, address.c_str(), nullptr);
}

// ---- Context help ----

namespace {

struct TopicEntry {
  int control;
  int topic;  // -2: the row's own topic
};

constexpr TopicEntry kTopics[] = {
    {388, 15537}, {392, 15494}, {101, 15496}, {207, 15495}, {386, 15285}, {391, 15492}, {393, 15286},
    {208, -2},    {221, -2},    {222, -2},    {224, -2},    {225, -2},    {209, -2},    {210, -2},
    {213, -2},    {214, -2},    {215, -2},    {216, -2},    {217, -2},    {120, -2},    {118, -2},
    {223, -2},    {102, 15054}, {400, 15538}, {428, 15541}, {427, 15541}, {426, 15541}, {430, 15541},
    {218, 15559}, {421, 15560}, {422, 15560}, {423, 15561}, {385, -1},    {212, -1},    {394, -1},
    {417, -1},    {396, -1},    {397, -1},    {398, -1},    {384, -1},    {387, -1},    {390, -1},
    {399, -1},    {395, -1},    {211, -1},    {389, -1},    {111, -1},    {424, -1},    {893, -1},
    {403, -1},    {1000, -1},   {1001, -1},   {407, -1},    {409, -1}};

// The help slot of each row control (status rows 0-4, then the other rows).
int RowSlot(int control) {
  switch (control) {
    case 208: return 0;
    case 221: return 1;
    case 222: return 2;
    case 224: return 3;
    case 225: return 4;
    case 209: return 5;
    case 210: return 6;
    case 213: return 7;
    case 214: return 8;
    case 215: return 9;
    case 216: return 10;
    case 217: return 11;
    case 120: return 12;
    case 118: return 13;
    case 223: return 14;
    default: return -1;
  }
}

bool InTable(int control) {
  for (const TopicEntry& e : kTopics)
    if (e.control == control) return true;
  return false;
}

bool IsVisible(HWND w) { return w && (GetWindowLongW(w, GWL_STYLE) & WS_VISIBLE) != 0; }

}  // namespace

// The topic of a control: 0 when it has none in the table, -1 for "no help".
int CPrinterServices::ContextTopic(int control) const {
  for (const TopicEntry& e : kTopics) {
    if (e.control != control) continue;
    if (e.topic != -2) return e.topic;
    const int slot = RowSlot(control);
    return slot >= 0 ? helpTopics_[slot] : 0;
  }
  return 0;
}

int CPrinterServices::ShowTopicFile(HWND window, int topic) {
  if (topic == -1 || topic == 0) return 0;
  std::u16string file(helpFile_);
  const size_t cut = file.find(u"::");
  if (cut != std::u16string::npos) file.resize(cut);
  const std::u16string path = file + u"::/" + platform::FromUtf8(std::to_string(topic)) + u".html";
  static std::once_flag initialised;
  std::call_once(initialised, [] {
    static DWORD_PTR cookie = 0;
    HtmlHelpW(nullptr, nullptr, HH_INITIALIZE, reinterpret_cast<DWORD_PTR>(&cookie));
  });
  HWND help = HtmlHelpW(window, path.c_str(), HH_DISPLAY_TOPIC, 0);
  const WORD primary = PRIMARYLANGID(GetUserDefaultUILanguage());
  if (help && (primary == 0x01 || primary == 0x0D))
    SetWindowLongW(help, GWL_EXSTYLE, GetWindowLongW(help, GWL_EXSTYLE) | WS_EX_LAYOUTRTL | WS_EX_RTLREADING);
  return 0;
}

int CPrinterServices::ShowHelpTopic(HWND page, int x, int y, int kind, const int (*)[2], HWND window) {
  if (kind != 12 && kind != 10) return 0;
  if (window == page) {
    POINT pt{x, y};
    ScreenToClient(page, &pt);
    HWND child = ChildWindowFromPoint(page, pt);
    HWND groups[] = {Control(389), Control(211)};
    if (child && (child == groups[0] || child == groups[1])) {
      for (HWND c = GetWindow(page, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (c == child || IsWindowEnabled(c) || !IsVisible(c)) continue;
        RECT r{};
        GetWindowRect(c, &r);
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) {
          child = c;
          break;
        }
      }
    }
    window = child;
    if (!window || window == page) return 0;
  }
  if (!IsVisible(window)) return 0;
  const int id = GetDlgCtrlID(window);
  if (!InTable(id)) return 0;
  return ShowTopicFile(window, ContextTopic(id));
}

INT_PTR CPrinterServices::OnHelp(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_HELP) {
    const auto* info = reinterpret_cast<const HELPINFO*>(lParam);
    if (!info || info->iContextType != HELPINFO_WINDOW) return 0;
    HWND item = static_cast<HWND>(info->hItemHandle);
    if (!item || item == page) return 0;
    const int topic = ContextTopic(info->iCtrlId ? info->iCtrlId : GetDlgCtrlID(item));
    if (topic == 0) return 0;
    return ShowHelpTopic(page, info->MousePos.x, info->MousePos.y, 12, nullptr, item);
  }
  if (message == WM_CONTEXTMENU) {
    HWND clicked = reinterpret_cast<HWND>(wParam);
    const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
    if (clicked == page) {
      bool over = false;
      for (const TopicEntry& e : kTopics) {
        HWND c = Control(e.control);
        RECT r{};
        if (c && GetWindowRect(c, &r) && x >= r.left && x < r.right && y >= r.top && y < r.bottom) over = true;
      }
      if (!over) return 0;
    }
    return ShowHelpTopic(page, x, y, 10, nullptr, clicked);
  }
  return 0;
}

// ---- The device's own entry in the Internet-services list ----

void CPrinterServices::SetInternetServiceCount(int count) {
  internetServiceCount_ = count;
  if (!device_ || !device_->GetWebServer() || !device_->WebServer()) return;
  if (count < 0 || count > internetEntryCount_) return;
  char16_t name[256] = {}, description[256] = {};
  library_.LoadString(323, name, 256);
  library_.LoadString(232, description, 256);
  HWND list = Control(428);
  const LRESULT at = SendMessageW(list, CB_INSERTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(name));
  auto* entries = new InternetEntry[size_t(count) + 1];
  for (int i = 0; i < count; ++i) entries[i] = internetEntries_[i];
  const LRESULT items = SendMessageW(list, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < items; ++i) {
    const LRESULT data = SendMessageW(list, CB_GETITEMDATA, WPARAM(i), 0);
    auto* old = reinterpret_cast<InternetEntry*>(data);
    if (data != CB_ERR && old >= internetEntries_ && old < internetEntries_ + count)
      SendMessageW(list, CB_SETITEMDATA, WPARAM(i), reinterpret_cast<LPARAM>(entries + (old - internetEntries_)));
  }
  InternetEntry& entry = entries[count];
  entry.bitmap = 514;
  std::memcpy(entry.name, name, sizeof name);
  std::memcpy(entry.description, description, sizeof description);
  std::u16string address = device_->WebServer()->Url().Text().substr(0, 255);
  if (GetIpAddressFamily(address) == 23) address = u"[" + address + u"]";
  address.copy(entry.address, address.size() < 259 ? address.size() : 259);
  entry.fromDevice = true;
  if (at >= 0) SendMessageW(list, CB_SETITEMDATA, WPARAM(at), reinterpret_cast<LPARAM>(&entry));
  delete[] internetEntries_;
  internetEntries_ = entries;
  internetEntryCount_ = count + 1;
}
