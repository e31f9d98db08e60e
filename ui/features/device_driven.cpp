// Settings that follow what the device reports (collating, the cartridge
// configuration, the multiple-originals mode, the roll width range), the
// engine's installable-option predicates, and the maker's toolbox program.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bidi/spooler_bidi_client.h"
#include "foundation/byte_codec.h"
#include "foundation/user_printer_settings.h"
#include "foundation/xml_parser_base.h"
#include "platform/text.h"
#include "ui/features/jx_tree_view.h"
#include "win32/registry.h"
#include "win32/spooler.h"
#include "win32/files.h"
#include "win32/system.h"
#include "win32/threads.h"
#include "win32/user.h"
#include "win32/xml.h"

namespace {

using std::u16string;

bool Same(const u16string& a, const char16_t* b) { return platform::EqualsNoCase(a.c_str(), b); }

double ParseNumber(const char16_t* text) {
  std::string narrow;
  for (const char16_t* p = text; p && *p; ++p) narrow.push_back(*p < 128 ? char(*p) : '?');
  return std::strtod(narrow.c_str(), nullptr);
}

void WriteFormatted(char16_t* out, double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%1.2lf", value);
  const u16string wide = platform::FromUtf8(text);
  const size_t n = std::min<size_t>(wide.size(), 255);
  std::memcpy(out, wide.c_str(), n * sizeof(char16_t));
  out[n] = 0;
}

// A registry text of at most `chars` characters; empty when absent.
u16string RegText(HKEY root, const u16string& path, const char16_t* name, size_t chars, DWORD flags = 0) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | flags, &key) != ERROR_SUCCESS) return {};
  std::u16string text(chars + 1, u'\0');
  DWORD size = DWORD(chars * sizeof(char16_t)), type = 0;
  const LONG rc = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return {};
  text.resize(std::char_traits<char16_t>::length(text.c_str()));
  return text;
}

}  // namespace

bool CJXTreeView::IsEmbeddedJobAccountingInstalled() {
  u16string option;
  return GetProductClass() == 0 && ReadOption(u"EmbeddedJobAccounting", &option) && Same(option, u"INSTALLED");
}

bool CJXTreeView::IsPinToPrintOnlyInstalled() {
  u16string option;
  return GetProductClass() == 0 && ReadOption(u"JXPinToPrintOnly", &option) && Same(option, u"INSTALLED");
}

int32_t CJXTreeView::GetAutoDuplexUnitState() {
  u16string option;
  if (!ReadOption(u"JXUseAutoDuplexUnit", &option)) return 0;
  return Same(option, u"TRUE") ? 1 : 2;
}

int32_t CJXTreeView::UpdateCartridgeConfiguration(const char16_t* printerName) {
  if (!coreHelper_) return -1;
  SpoolerBidiClient bidi;
  int32_t status = 0;
  if (bidi.Bind(printerName)) status = bidi.GetPenStatus();
  bool reset = status == 0;
  u16string configure;
  const bool readable = status != 0 && ReadOption(u"JXConfigureCartridge", &configure);
  const bool off = readable && Same(configure, u"FALSE");
  if (off) reset = true;
  if (reset) SelectCoreFeatureOptionIndex(coreHelper_, u"JXConfigureCartridge", 0, 2);
  OPTITEM* item = nullptr;
  if (coreHelper_->GetFeatureItem(u"JXConfigureCartridgeOption", &item, -1, 2) != kCoreOk || !item) return status;
  if (!off && status != 0) {
    static constexpr int kOptionOfStatus[6] = {-1, 1, 0, 3, 2, 4};
    if (status >= 1 && status <= 5 && item->pOptType && kOptionOfStatus[status] < item->pOptType->Count)
      item->Sel = kOptionOfStatus[status];
  }
  if (status == 0) return 0;
  item->Flags |= OPTIF_CALLBACK | OPTIF_CHANGED;
  if (reset)
    item->Flags &= ~static_cast<DWORD>(OPTIF_DISABLED);
  else
    item->Flags |= OPTIF_DISABLED;
  coreHelper_->ApplyOptItemSelection(item, item->Sel, 2);
  return status;
}

void CJXTreeView::ApplyDeviceSettingOptions(XMLParserBase* parser) {
  DWORD installing = 0;
  if (!coreHelper_ || !parser || !parser->loaded() ||
      GetPrinterDataDword(Printer(), u"InstallationComplete", &installing) != ERROR_SUCCESS || installing != 1)
    return;
  IXMLDOMNodeList* list = parser->section(kXmlDeviceSettings);
  LONG count = 0;
  if (!list || FAILED(list->get_length(&count))) return;
  for (LONG i = 0; i < count; ++i) {
    IXMLDOMNode* node = nullptr;
    if (FAILED(list->get_item(i, &node)) || !node) continue;
    BSTR text = nullptr;
    if (SUCCEEDED(node->get_text(&text)) && text) {
      // Each line is "Feature.Option".
      u16string all = text;
      SysFreeString(text);
      size_t at = 0;
      while (at < all.size()) {
        size_t end = all.find_first_of(u" \t\r\n,;", at);
        if (end == u16string::npos) end = all.size();
        const u16string entry = all.substr(at, end - at);
        const size_t dot = entry.find(u'.');
        if (dot != u16string::npos && dot > 0 && dot + 1 < entry.size())
          coreHelper_->SetOption(entry.substr(0, dot).c_str(), entry.substr(dot + 1).c_str(), 2);
        at = end + 1;
      }
    }
    node->Release();
  }
}

bool CJXTreeView::ClampToDeviceRange(XMLParserBase* parser, char16_t* number) {
  if (!parser || !parser->loaded() || !number) return false;
  IXMLDOMNodeList* list = parser->section(kXmlRollSheetData);
  IXMLDOMNode* node = nullptr;
  if (!list || FAILED(list->get_item(0, &node)) || !node) return false;
  char16_t *minWidth = nullptr, *maxWidth = nullptr, *roll = nullptr, *minHeight = nullptr, *maxHeight = nullptr;
  GetRollSheetData(node, &minWidth, &maxWidth, &roll, &minHeight, &maxHeight);
  node->Release();
  bool replaced = false;
  if (minWidth && maxWidth) {
    const double low = ParseNumber(minWidth), high = ParseNumber(maxWidth), value = ParseNumber(number);
    // A width outside the range takes the nearer bound.
    if (value < low) {
      WriteFormatted(number, low);
      replaced = true;
    } else if (value > high) {
      WriteFormatted(number, high);
      replaced = true;
    }
  }
  for (char16_t* p : {minWidth, maxWidth, roll, minHeight, maxHeight}) delete[] p;
  return replaced;
}

bool CJXTreeView::UpdateReplexSetting() {
  HANDLE printer = Printer();
  BYTE* data = nullptr;
  DWORD size = 0, type = 0;
  if (!printer || !coreHelper_ || !CJXUtility::ReadBidiCacheValue(printer, u"QuesUpdateReplexSetting", &data, &size, &type))
    return false;
  DWORD word = 0;
  if (data && size >= 4) std::memcpy(&word, data, 4);
  delete[] data;
  DWORD disabled = 0;
  const bool retentionOff = GetPrinterDataDword(printer, u"QuesDisableJobRetention", &disabled) != ERROR_SUCCESS ||
                            disabled != 0;
  const bool installed = !((GetProductClass() == 0 && retentionOff) || size < 4 || word == 0);
  DeletePrinterDataExW(printer, u"PrinterDriverData\\BidiCache", u"QuesUpdateReplexSetting");
  std::vector<std::u16string> options;
  if (!OptionKeywords(u"DeviceIsReplex", &options)) return false;
  for (size_t i = 0; i < options.size(); ++i)
    if (Same(options[i], installed ? u"INSTALLED" : u"NOTINSTALLED")) {
      SelectCoreFeatureOptionIndex(coreHelper_, u"DeviceIsReplex", int32_t(i), 2);
      return true;
    }
  return false;
}

int16_t CJXTreeView::ApplyCollateOriginalsSupport(int16_t copies) {
  HANDLE printer = Printer();
  if (collateChecked_ || !printer) return hideCollate_ ? 0 : copies;
  collateChecked_ = 1;
  if (!IsQuessaPrinter(printer)) return copies;
  BYTE* data = nullptr;
  DWORD size = 0, type = 0;
  const bool read = CJXUtility::ReadBidiCacheValue(printer, u"COLLATE-ORIGINALS-SUPPORT", &data, &size, &type) &&
                    data && size >= 1;
  hideCollate_ = !read || data[0] == 255 ? 1 : 0;
  delete[] data;
  OPTITEM* item = nullptr;
  if (coreHelper_ && GetCoreItemByDMPubID(coreHelper_, DMPUB_COPIES_COLLATE, -1, &item) == kCoreOk && item) {
    const bool hidden = (item->Flags & OPTIF_EXT_HIDE) != 0;
    if (hideCollate_ && !hidden) {
      item->Flags &= ~static_cast<DWORD>(OPTIF_ECB_CHECKED);
      item->Flags |= OPTIF_EXT_HIDE | OPTIF_CHANGED;
      coreHelper_->ApplyOptItemSelection(item, item->Sel, 1);
    } else if (!hideCollate_ && hidden) {
      item->Flags &= ~static_cast<DWORD>(OPTIF_EXT_HIDE);
      item->Flags |= OPTIF_ECB_CHECKED | OPTIF_CHANGED;
      coreHelper_->ApplyOptItemSelection(item, item->Sel, 1);
    }
  }
  return hideCollate_ ? 0 : copies;
}

// The settings' collate value goes through the device's collate support:
// 0 where the device cannot collate.
int16_t CJXTreeView::ApplyCollateRule(int16_t collate) { return ApplyCollateOriginalsSupport(collate); }

void CJXTreeView::AttachExtPushButton(const char16_t* keyword, int32_t stringId) {
  OEMCUIPPARAM* param = commonUIParam_;
  OPTITEM* item = nullptr;
  if (!coreHelper_ || !param || coreHelper_->GetFeatureItem(keyword, &item, -1, 0) != kCoreOk || !item) return;
  char16_t text[256] = {};
  if (!resourceModule() || LoadStringForUILanguage(resourceModule(), stringId, text, 255) <= 0 || !text[0])
    std::memcpy(text, u"Change", sizeof u"Change");
  const size_t len = std::char_traits<char16_t>::length(text);
  auto* title = static_cast<char16_t*>(AllocateOnSheetHeap(param->hOEMHeap, DWORD((len + 1) * sizeof(char16_t))));
  auto* push = static_cast<EXTPUSH*>(AllocateOnSheetHeap(param->hOEMHeap, 32));
  if (!title || !push) return;
  std::memcpy(title, text, (len + 1) * sizeof(char16_t));
  std::memset(push, 0, 32);
  push->cbSize = 32;
  push->Flags = 0;
  push->pTitle = title;
  item->pExtPush = push;
  item->Flags |= OPTIF_CALLBACK | OPTIF_EXT_IS_EXTPUSH;
  if (item->Sel == 0)
    item->Flags |= OPTIF_EXT_HIDE;
  else
    item->Flags &= ~static_cast<DWORD>(OPTIF_EXT_HIDE);
}

// ---- the maker's toolbox ----

std::u16string CJXTreeView::ToolboxCommandLine() {
  if (!coreHelper_) return {};
  HANDLE printer = Printer();
  const char16_t* printerName = coreHelper_->GetPrinterName();
  u16string program, arguments;
  std::vector<u16string> keywords;
  char16_t** values = nullptr;
  int32_t count = 0;
  // The option values of the services feature name the toolbox.
  u16string installedKey;
  if (OptionKeywords(u"PSServicesOption", &keywords) &&
      coreHelper_->EnumOptionDisplayNames(u"PSServicesOption", &values, &count, 0) == kCoreOk && values) {
    for (size_t i = 0; i < keywords.size() && int32_t(i) < count; ++i) {
      if (keywords[i] == u"LaunchPeltaToolBox" && values[i]) installedKey = values[i];
      if (keywords[i] == u"LaunchToolBox" && values[i]) arguments = values[i];
    }
  }
  FreePointerArray(reinterpret_cast<void**>(values), count);
  if (!installedKey.empty() && installedKey.find(u'\\') == u16string::npos) {
    program = RegText(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Morvane-Tessaly\\JX Printers\\" + installedKey, u"Executable", 260);
    if (!program.empty()) {
      if (program.find(u"%s") != u16string::npos) return {};
      if (program.find(u".exe") == u16string::npos && program.find(u".EXE") == u16string::npos) program += u".exe";
      return u"\"" + program + u"\"";
    }
  }
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &needed);
  std::vector<BYTE> info(needed ? needed : 1);
  if (!needed || !GetPrinterDriverW(printer, nullptr, 3, info.data(), needed, &needed)) return {};
  const auto* driver = reinterpret_cast<const DRIVER_INFO_3W*>(info.data());
  if (!driver->pName) return {};
  const u16string key = u16string(u"SOFTWARE\\Morvane-Tessaly\\JXTV Printing System Config\\") + driver->pName;
  program = RegText(HKEY_LOCAL_MACHINE, key, u"ToolboxPath", 260);
  if (program.empty()) program = RegText(HKEY_LOCAL_MACHINE, key, u"ToolboxPath", 260, KEY_WOW64_64KEY);
  // Without a program nothing is started: the printer name is never taken
  // for one.
  if (program.empty() || program.find(u"%s") != u16string::npos) return {};
  if (program.find(u':') == u16string::npos) {
    char16_t directory[MAX_PATH] = {};
    DWORD size = 0;
    if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(directory), sizeof directory, &size))
      return {};
    program = u16string(directory) + u"\\3\\" + program;
  }
  if (program.find(u".exe") == u16string::npos && program.find(u".EXE") == u16string::npos) program += u".exe";
  u16string line = u"\"" + program + u"\" \"" + (printerName ? printerName : u"") + u"\"";
  if (!arguments.empty()) line += u" " + arguments;
  return line;
}

int32_t CJXTreeView::LaunchToolbox() {
  std::u16string line = ToolboxCommandLine();
  auto refuse = [] { MessageBoxW(nullptr, u"Unable to perform the operation", u"", MB_ICONERROR); };
  if (line.empty()) {
    refuse();
    return 0;
  }
  // The toolbox is a set of web pages: it is started only where the
  // machine's web browser is one it works with and can open them.
  {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, u"http\\shell\\open\\ddeexec\\Application", 0, KEY_READ, &key) ==
        ERROR_SUCCESS) {
      char16_t browser[261] = {};
      DWORD size = sizeof browser - sizeof browser[0], type = 0;
      const bool read = RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(browser), &size) ==
                            ERROR_SUCCESS &&
                        (type == REG_SZ || type == REG_EXPAND_SZ);
      RegCloseKey(key);
      const u16string name = browser;
      if (read && name != u"Opera" && name != u"NSShell" && name != u"IExplore") {
        refuse();
        return 1;
      }
    }
  }
  if (RegText(HKEY_CLASSES_ROOT, u"http\\shell\\open\\command", nullptr, 260).empty()) {
    refuse();
    return 1;
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    MessageBoxW(nullptr, u"Unable to perform the operation", u"", MB_ICONERROR);
    return 1;
  }
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return 1;
}

int32_t CJXTreeView::ConfirmFactoryDefaults(HWND parent) {
  auto load = [&](int id, const char16_t* fallback) {
    char16_t text[256] = {};
    if (resourceModule() && LoadStringForUILanguage(resourceModule(), id, text, 255) > 0 && text[0]) return u16string(text);
    return u16string(fallback);
  };
  u16string caption;
  for (char16_t c : load(5157, u"Factory Defaults"))
    if (c != u'&') caption.push_back(c);
  caption = caption.substr(0, caption.find(u'('));
  const u16string first = load(5162, u"All settings will return to their factory defaults.");
  const u16string second = load(5163, u"Do you want to continue?");
  const u16string text = first + u" \n \n " + second;
  UINT style = MB_OKCANCEL;
  const LANGID language = GetUserDefaultUILanguage();
  if ((language & 0x3FF) == 0x01 || (language & 0x3FF) == 0x0D) style |= MB_RTLREADING | MB_RIGHT;
  return MessageBoxW(parent, text.c_str(), caption.c_str(), style);
}
