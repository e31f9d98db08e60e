// The administrator configuration of the driver's files imported into the
// queue's printer data through the administrator module's exports.
#include <memory>
#include <string>
#include <vector>

#include "platform/text.h"
#include "settings/preconfig/dmc_store.h"
#include "ui/core/dmc_export_file.h"
#include "ui/core/jx_print_ui.h"
#include "win32/modules.h"
#include "win32/spooler.h"

namespace {

using StartConfigFn = int (*)(const char16_t*, int, char16_t*, int);
using RegisterFn = HRESULT (*)();
using PathFn = int (*)(const char16_t*);
using ListFn = int (*)(const char16_t*, char16_t*);
using TokenFn = int (*)(char16_t*, char16_t*);
using AttributeFn = int (*)(const char16_t*, const char16_t*, char16_t*);
using EndFn = int (*)();

enum : size_t {
  kStartConfig = 0,
  kRegister = 1,
  kUnregister = 2,
  kSetContext = 3,
  kEnumListToken = 4,
  kGet = 5,
  kEnumFeatures = 6,
  kGetNamedAttribute = 9,
  kSetContextRelative = 17,
  kEndConfig = 18,
};

constexpr const char16_t* kDevModeItems[] = {
    u"Watermarks", u"WMColor", u"WMShadeLevel", u"WMFontStyle", u"WMFontEscapement", u"WMCustomAngle", u"WMFont",
    u"WMFontSize", u"WMFirstPageOnly", u"WMDateFormat", u"WMTimeFormat", u"WMFormat", u"WMPosition", u"Image Name",
    u"Image Path", u"Scale", u"Lightness", u"Positioning", u"Layering", u"Duplex", u"DuplexEdge", u"NUpBordersChoice",
    u"NUpPageOrderChoice", u"FitToOtherSizeChoice", u"ScalePageChoice", u"ScaleChoice", u"UseDiffFirstPageChoice",
    u"BackCoverChoice", u"BookletPrintingChoice", u"JXTintora", u"PrintQuality", u"JobRetentionModeChoice",
    u"JobRetentionModeChoiceUserName", u"CustomUserName_JS", u"JobRetentionModeChoiceJobName",
    u"JobRetentionJobNameExists", u"CustomJobName_JS", u"JobRetentionModeChoiceJNO", u"JobAuthentication", u"PIN",
    u"SecurePrinting", u"PINtoPrintType"};
static_assert(sizeof kDevModeItems / sizeof kDevModeItems[0] == 42);

// A buffer the module can measure: U+0001 up to its last character, which is 0.
std::vector<char16_t> Sentinel(size_t capacity) {
  std::vector<char16_t> buffer(capacity, u'\x01');
  buffer[capacity - 1] = 0;
  return buffer;
}

bool SetText(HANDLE printer, const char16_t* key, const char16_t* name, const std::u16string& value) {
  if (!key)
    return SetPrinterDataW(printer, name, REG_SZ, reinterpret_cast<BYTE*>(const_cast<char16_t*>(value.c_str())),
                           DWORD((value.size() + 1) * sizeof(char16_t))) == ERROR_SUCCESS;
  return SetPrinterDataExW(printer, key, name, REG_SZ, reinterpret_cast<BYTE*>(const_cast<char16_t*>(value.c_str())),
                           DWORD((value.size() + 1) * sizeof(char16_t))) == ERROR_SUCCESS;
}

template <typename Fn>
Fn Op(const DMCLibraryOps& ops, size_t index) {
  return reinterpret_cast<Fn>(ops.fn[index]);
}

// The walk over one context's item tree.
class ImportWalk {
 public:
  ImportWalk(const DMCLibraryOps& ops, HANDLE printer, const std::u16string& context, int* result, bool* stored)
      : ops_(ops), printer_(printer), context_(context), result_(result), stored_(stored) {}

  // False when the context's top list is empty.
  bool Run() {
    std::vector<char16_t> parent = Sentinel(255);
    std::vector<char16_t> list = Sentinel(1024);
    const int rc = Op<ListFn>(ops_, kEnumFeatures)(parent.data(), list.data());
    const bool empty = std::u16string(list.data()) == kDMCEmptyList;
    if (rc != 1) return !empty;
    std::vector<char16_t> token = Sentinel(255);
    while (Op<TokenFn>(ops_, kEnumListToken)(token.data(), list.data()) == 1) {
      const std::u16string item1 = Name(token);
      StoreItem(item1, true);
      if (!platform::EqualsNoCase(item1, u"PrintingShortcuts")) {
        std::vector<char16_t> list2 = Sentinel(1024);
        if (HasChildren(item1, list2)) {
          Op<PathFn>(ops_, kSetContextRelative)(item1.c_str());
          std::vector<char16_t> token2 = Sentinel(255);
          while (Op<TokenFn>(ops_, kEnumListToken)(token2.data(), list2.data()) == 1) {
            const std::u16string item2 = Name(token2);
            StoreItem(item2, true);
            std::vector<char16_t> list3 = Sentinel(1024);
            if (!HasChildren(item2, list3)) {
              token2 = Sentinel(255);
              continue;
            }
            Op<PathFn>(ops_, kSetContextRelative)(item2.c_str());
            std::vector<char16_t> token3 = Sentinel(255);
            while (Op<TokenFn>(ops_, kEnumListToken)(token3.data(), list3.data()) == 1) {
              const std::u16string item3 = Name(token3);
              StoreItem(item3, true);
              std::vector<char16_t> list4 = Sentinel(1024);
              if (HasChildren(item3, list4)) {
                Op<PathFn>(ops_, kSetContextRelative)(item3.c_str());
                std::vector<char16_t> token4 = Sentinel(255);
                // The deepest level has values only; nothing below is read.
                while (Op<TokenFn>(ops_, kEnumListToken)(token4.data(), list4.data()) == 1) {
                  StoreItem(Name(token4), false);
                  token4 = Sentinel(255);
                }
                Op<PathFn>(ops_, kSetContext)((context_ + u"/" + item1 + u"/" + item2).c_str());
              }
              token3 = Sentinel(255);
            }
            Op<PathFn>(ops_, kSetContext)((context_ + u"/" + item1).c_str());
            token2 = Sentinel(255);
          }
          Op<PathFn>(ops_, kSetContext)(context_.c_str());
        }
      }
      token = Sentinel(255);
    }
    return !empty;
  }

 private:
  static std::u16string Name(const std::vector<char16_t>& token) {
    std::u16string name(token.data());
    if (name.size() > 254) name.resize(254);
    return name;
  }
  bool HasChildren(const std::u16string& item, std::vector<char16_t>& list) {
    return Op<ListFn>(ops_, kEnumFeatures)(item.c_str(), list.data()) == 1 &&
           std::u16string(list.data()) != kDMCEmptyList;
  }
  void StoreItem(const std::u16string& item, bool withLock) {
    std::vector<char16_t> value = Sentinel(255);
    if (Op<ListFn>(ops_, kGet)(item.c_str(), value.data()) == 1 &&
        StoreDMCItem(context_.c_str(), item.c_str(), value.data(), printer_))
      *result_ = 1, *stored_ = true;
    if (!withLock) return;
    std::vector<char16_t> lock = Sentinel(255);
    if (Op<AttributeFn>(ops_, kGetNamedAttribute)(item.c_str(), u"Lock", lock.data()) == 1 &&
        platform::EqualsNoCase(lock.data(), u"True") && StoreDMCLock(context_.c_str(), item.c_str(), printer_))
      *result_ = 1, *stored_ = true;
  }

  const DMCLibraryOps& ops_;
  HANDLE printer_;
  std::u16string context_;
  int* result_;
  bool* stored_;
};

// Whether the queue's data asks for an import: a configuration file whose
// export is not finished (Stale not "True"), or data of any other kind. The
// queue's own values are those SetPrinterData writes, under PrinterDriverData.
bool ImportNeeded(HANDLE printer) {
  constexpr const char16_t* kQueueData = u"PrinterDriverData";
  DWORD needed = 0, count = 0;
  EnumPrinterDataExW(printer, kQueueData, nullptr, 0, &needed, &count);
  if (needed == 0) return false;
  std::vector<BYTE> buffer(needed);
  if (EnumPrinterDataExW(printer, kQueueData, buffer.data(), needed, &needed, &count) != ERROR_SUCCESS || count == 0)
    return false;
  const auto* values = reinterpret_cast<const PRINTER_ENUM_VALUESW*>(buffer.data());
  bool otherSeen = false;
  for (DWORD i = 0; i < count; ++i) {
    if (values[i].pValueName && std::u16string(values[i].pValueName) == u"ConfigFile") {
      char16_t stale[16] = {};
      DWORD type = 0, got = 0;
      if (GetPrinterDataW(printer, u"Stale", &type, reinterpret_cast<BYTE*>(stale), sizeof stale - 2,
                            &got) != ERROR_SUCCESS ||
          platform::EqualsNoCase(stale, u"False"))
        return true;
    } else {
      otherSeen = true;
    }
  }
  return otherSeen;
}

}  // namespace

bool IsDMCDevModeItem(const char16_t* item) {
  if (!item) return false;
  for (const char16_t* name : kDevModeItems)
    if (platform::EqualsNoCase(item, name)) return true;
  return false;
}

bool StoreDMCItem(const char16_t* context, const char16_t* item, const char16_t* value, HANDLE printer) {
  if (!context || !item || !value || !printer) return false;
  const char16_t* key = nullptr;
  if (platform::EqualsNoCase(context, u"Physical"))
    key = u"DMCDriverData\\Physical";
  else if (platform::EqualsNoCase(context, u"Printing"))
    key = IsDMCDevModeItem(item) ? u"DMCDriverData\\Printing\\DevModeItems" : u"DMCDriverData\\Printing\\OptItems";
  else
    return false;
  std::u16string text(value);
  if (platform::EqualsNoCase(item, u"Watermarks") && platform::EqualsNoCase(text, u"Date and Time"))
    text = u"Date and Time";
  return SetText(printer, key, item, text);
}

bool StoreDMCLock(const char16_t* context, const char16_t* item, HANDLE printer) {
  if (!context || !item || !printer) return false;
  const char16_t* key = platform::EqualsNoCase(context, u"Physical")   ? u"DMCLockData\\Physical"
                        : platform::EqualsNoCase(context, u"Printing") ? u"DMCLockData\\Printing"
                                                                        : nullptr;
  return key && SetText(printer, key, item, u"Lock");
}

bool SetPrinterDataDword(const char16_t* valueName, DWORD value, HANDLE printer) {
  if (!printer || !valueName || std::char_traits<char16_t>::length(valueName) >= 254) return false;
  return SetPrinterDataW(printer, valueName, REG_DWORD, reinterpret_cast<BYTE*>(&value), sizeof value) ==
         ERROR_SUCCESS;
}

int CJXPrintUI::ImportDMCConfiguration(const char16_t* printerName, int mode, int refresh) {
  if (!printerName) return 0;
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterW(printerName, &printer, &defaults) || !printer) return 0;
  int result = 0;
  HMODULE module = nullptr;
  std::u16string path;
  if (!dmcConfig_.FindDMCConfigFile(printer, path, kDMCLibraryName, nullptr)) {
    SetPrinterDataDword(u"DMCStatus", 0, printer);
  } else if (!(module = LoadLibraryW(path.c_str()))) {
    SetPrinterDataDword(u"DMCStatus", 1, printer);
  } else if (dmcConfig_.BindDMCExports(nullptr, module)) {
    const DMCLibraryOps& ops = dmcConfig_.ops();
    result = 1;
    std::u16string name;
    if (ImportNeeded(printer)) {
      if (!GetPrinterShortName(printerName, name)) result = 0;
      Op<RegisterFn>(ops, kUnregister)();
      if (Op<RegisterFn>(ops, kRegister)() == S_OK) {
        std::vector<char16_t> out = Sentinel(255);
        if (!Op<StartConfigFn>(ops, kStartConfig)(name.c_str(), mode, out.data(), 0)) {
          SetPrinterDataDword(u"DMCStatus", 2, printer);
        } else {
          if (!SetText(printer, nullptr, u"Stale", u"True")) result = 0;
          int emptyContexts = 0;
          // DMCExist says that something was stored, not merely that the
          // module could be used: an empty configuration leaves it unset.
          bool stored = false;
          for (const char16_t* context : {u"Printing", u"Physical"}) {
            if (Op<PathFn>(ops, kSetContext)(context) != 1) continue;
            ImportWalk walk(ops, printer, context, &result, &stored);
            if (!walk.Run()) ++emptyContexts;
          }
          if (emptyContexts == 2) SetPrinterDataDword(u"DMCStatus", 1, printer);
          if (result == 1 && stored) SetText(printer, nullptr, u"DMCExist", u"True");
          Op<EndFn>(ops, kEndConfig)();
        }
      }
      Op<RegisterFn>(ops, kUnregister)();
    }
  }
  // A refreshed queue is initialised again whatever the import found.
  if (refresh) InitializePrinterAfterInstall(printer, printerName, refresh);
  ClosePrinter(printer);
  // The table points into the module: it goes with it.
  dmcConfig_.BindDMCExports(nullptr, nullptr);
  if (module) FreeLibrary(module);
  return result;
}
