// tovhost printer autoconfig QUEUE [--no-apply]: the Device Settings tree's
// "update now" for a queue, on the printer-properties items of the queue's
// description file, against the device its port names. Prints the status,
// the run's printer data, every bidi-cache value the run wrote (with its
// type) and every option it set; the options are kept as the printer's.
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bidi/bidi_cache.h"
#include "host_command.h"
#include "platform/gpd.h"
#include "platform/text.h"
#include "platform/unidrv_driver.h"
#include "settings/coreui/oem_cui_core_helper.h"
#include "ui/autoconfig/cbidi.h"
#include "win32/windows.h"

namespace {

using tovhost::Args;

struct CachedValue {
  DWORD type = 0;
  std::vector<BYTE> data;
  bool operator!=(const CachedValue& o) const { return type != o.type || data != o.data; }
};
using CacheSnapshot = std::map<std::u16string, CachedValue>;

CacheSnapshot ReadCache(HANDLE printer) {
  CacheSnapshot values;
  DWORD needed = 0, count = 0;
  EnumPrinterDataExW(printer, kBidiCacheKey, nullptr, 0, &needed, &count);
  if (!needed) return values;
  std::vector<BYTE> buffer(needed);
  if (EnumPrinterDataExW(printer, kBidiCacheKey, buffer.data(), needed, &needed, &count) != ERROR_SUCCESS)
    return values;
  const auto* entries = reinterpret_cast<const PRINTER_ENUM_VALUESW*>(buffer.data());
  for (DWORD i = 0; i < count; ++i)
    values[entries[i].pValueName] = {entries[i].dwType,
                                     std::vector<BYTE>(entries[i].pData, entries[i].pData + entries[i].cbData)};
  return values;
}

std::string TypeName(DWORD type) {
  switch (type) {
    case REG_SZ:
      return "REG_SZ";
    case REG_BINARY:
      return "REG_BINARY";
    case REG_DWORD:
      return "REG_DWORD";
    case REG_MULTI_SZ:
      return "REG_MULTI_SZ";
    default:
      return "type " + std::to_string(type);
  }
}

std::string Text(const std::vector<BYTE>& data, size_t from = 0) {
  std::u16string text;
  for (size_t i = from; i + 1 < data.size(); i += 2) {
    const char16_t c = char16_t(data[i] | (data[i + 1] << 8));
    if (!c) break;
    text.push_back(c);
  }
  return platform::ToUtf8(text);
}

std::string Show(const CachedValue& v) {
  if (v.type == REG_DWORD && v.data.size() == 4) {
    DWORD n = 0;
    std::memcpy(&n, v.data.data(), 4);
    return std::to_string(n);
  }
  if (v.type == REG_SZ) return "\"" + Text(v.data) + "\"";
  if (v.type == REG_MULTI_SZ) {
    std::string out;
    for (size_t i = 0; i + 1 < v.data.size();) {
      const std::string name = Text(v.data, i);
      if (name.empty()) break;
      out += (out.empty() ? "\"" : " \"") + name + "\"";
      i += (platform::FromUtf8(name).size() + 1) * 2;
    }
    return out.empty() ? "(empty)" : out;
  }
  std::string out;
  char hex[4];
  for (BYTE b : v.data) {
    std::snprintf(hex, sizeof hex, "%02X", b);
    out += (out.empty() ? "" : " ") + std::string(hex);
  }
  return out.empty() ? "(empty)" : out;
}

// The printer-properties items of the description file: one list item per
// printer feature, its options' display names, the selection the printer keeps.
class PrinterItems {
 public:
  PrinterItems(std::shared_ptr<const platform::GpdFile> gpd, const platform::GpdSelections& selections, HANDLE printer,
               const std::u16string& name)
      : gpd_(std::move(gpd)), name_(name) {
    for (const platform::GpdFeature& f : gpd_->Features())
      if (platform::IsPrinterFeature(f)) features_.push_back(&f);
    const size_t n = features_.size();
    keywords_.resize(n);
    texts_.resize(n);
    data_.resize(n);
    types_.resize(n);
    params_.resize(n);
    items_.resize(n);
    for (size_t i = 0; i < n; ++i) {
      const platform::GpdFeature& f = *features_[i];
      keywords_[i] = f.keyword;
      for (const auto& o : f.options) texts_[i].push_back(o.displayName.empty() ? platform::FromUtf8(o.keyword)
                                                                                : o.displayName);
    }
    for (size_t i = 0; i < n; ++i) {
      const platform::GpdFeature& f = *features_[i];
      const auto chosen = selections.find(f.keyword);
      data_[i].dwSize = USERDATA_CBSIZE;
      data_[i].pKeyWordName = keywords_[i].data();
      for (size_t k = 0; k < f.options.size(); ++k) {
        OPTPARAM p{};
        p.cbSize = OPTPARAM_CBSIZE;
        p.pData = texts_[i][k].data();
        params_[i].push_back(p);
        if (chosen != selections.end() && f.options[k].keyword == chosen->second) items_[i].Sel = LONG(k);
      }
      types_[i].cbSize = OPTTYPE_CBSIZE;
      types_[i].Type = TVOT_LISTBOX;
      types_[i].Count = WORD(params_[i].size());
      types_[i].pOptParam = params_[i].data();
      items_[i].cbSize = OPTITEM_CBSIZE;
      items_[i].Level = 2;
      items_[i].UserData = reinterpret_cast<ULONG_PTR>(&data_[i]);
      items_[i].pOptType = &types_[i];
      items_[i].pName = texts_[i].empty() ? const_cast<LPWSTR>(u"") : texts_[i][0].data();
    }
    procs_.DrvGetDriverSetting = &GetSetting;
    procs_.DrvUpdateUISetting = &UpdateSetting;
    uiobj_.cbSize = sizeof uiobj_;
    uiobj_.pOemUIProcs = &procs_;
    current_ = this;
    param.cbSize = sizeof param;
    param.poemuiobj = &uiobj_;
    param.hPrinter = printer;
    param.pPrinterName = name_.data();
    param.pDrvOptItems = items_.data();
    param.cDrvOptItems = DWORD(items_.size());
  }
  ~PrinterItems() {
    if (current_ == this) current_ = nullptr;
  }
  platform::GpdSelections Selections() const {
    platform::GpdSelections out;
    for (size_t i = 0; i < features_.size(); ++i) {
      const LONG sel = items_[i].Sel;
      if (sel >= 0 && size_t(sel) < features_[i]->options.size())
        out[features_[i]->keyword] = features_[i]->options[size_t(sel)].keyword;
    }
    return out;
  }
  bool Select(const std::string& feature, const std::string& option) {
    for (size_t i = 0; i < features_.size(); ++i)
      if (features_[i]->keyword == feature)
        for (size_t k = 0; k < features_[i]->options.size(); ++k)
          if (features_[i]->options[k].keyword == option) {
            items_[i].Sel = LONG(k);
            return true;
          }
    return false;
  }
  OEMCUIPPARAM param{};

 private:
  static BOOL APIENTRY GetSetting(PVOID, PCSTR feature, PVOID out, DWORD size, PDWORD needed, PDWORD count) {
    PrinterItems* s = current_;
    for (size_t i = 0; s && feature && i < s->keywords_.size(); ++i) {
      if (s->keywords_[i] != feature) continue;
      const LONG sel = s->items_[i].Sel;
      if (sel < 0 || size_t(sel) >= s->features_[i]->options.size()) break;
      const std::string& option = s->features_[i]->options[size_t(sel)].keyword;
      *needed = DWORD(option.size() + 1);
      if (count) *count = 1;
      if (!out || size < *needed) return FALSE;
      std::memcpy(out, option.c_str(), option.size() + 1);
      return TRUE;
    }
    *needed = 0;
    return FALSE;
  }
  static BOOL APIENTRY UpdateSetting(PVOID, PVOID, DWORD, DWORD) { return TRUE; }

  static inline PrinterItems* current_ = nullptr;
  std::shared_ptr<const platform::GpdFile> gpd_;
  std::u16string name_;
  std::vector<const platform::GpdFeature*> features_;
  std::vector<std::string> keywords_;
  std::vector<std::vector<std::u16string>> texts_;
  std::vector<USERDATA> data_;
  std::vector<OPTTYPE> types_;
  std::vector<std::vector<OPTPARAM>> params_;
  std::vector<OPTITEM> items_;
  OEMUIPROCS procs_{};
  OEMUIOBJ uiobj_{};
};

std::string PrinterDword(HANDLE printer, const char16_t* key, const char16_t* name) {
  DWORD value = 0, type = 0, needed = 0;
  const DWORD rc = key ? GetPrinterDataExW(printer, key, name, &type, reinterpret_cast<BYTE*>(&value), 4, &needed)
                       : GetPrinterDataW(printer, name, &type, reinterpret_cast<BYTE*>(&value), 4, &needed);
  if (rc != ERROR_SUCCESS || type != REG_DWORD) return "(none)";
  return std::to_string(value);
}

const char* Reason(DWORD status) {
  switch (status) {
    case 0:
      return "the driver does not list the bidi component installer";
    case 1:
      return "the queue's port leads to no device, or the bidi components could not be set up";
    default:
      return "the device did not answer";
  }
}

}  // namespace

namespace tovhost {

int PrinterAutoconfig(const Args& a) {
  // a[0] is "autoconfig".
  static const char kUsage[] =
      "usage: printer autoconfig QUEUE [--no-apply]\n"
      "  asks the device of the queue's port for its installable options, keeps the answers in\n"
      "  the queue's bidi cache and sets the printer's options from them (not with --no-apply)\n";
  std::string queue;
  bool apply = true;
  for (size_t i = 1; i < a.size(); ++i) {
    if (a[i] == "--no-apply") apply = false;
    else if (a[i] == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (!a[i].empty() && a[i][0] == '-') {
      std::fprintf(stderr, "printer autoconfig: unknown option '%s'\n", a[i].c_str());
      return 2;
    } else if (queue.empty()) queue = a[i];
    else {
      std::fprintf(stderr, "printer autoconfig: one queue at a time\n");
      return 2;
    }
  }
  if (queue.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::u16string name = platform::FromUtf8(queue);
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterW(const_cast<LPWSTR>(name.c_str()), &printer, &all) || !printer) {
    std::fprintf(stderr, "printer autoconfig: %s\n", tovhost::NamedFailure(GetLastError(), queue).c_str());
    return 1;
  }
  struct Closer {
    HANDLE h;
    ~Closer() { ClosePrinter(h); }
  } closer{printer};
  platform::UnidrvDriverFiles files;
  std::string error;
  std::shared_ptr<const platform::GpdFile> gpd;
  if (platform::ReadUnidrvDriverFiles(printer, &files) && !files.gpd.empty())
    gpd = platform::GpdFile::Load(files.gpd, &error);
  if (!gpd) {
    std::fprintf(stderr, "printer autoconfig: the queue's description file cannot be read%s%s\n",
                 error.empty() ? "" : ": ", error.c_str());
    return 1;
  }
  const platform::GpdSelections before = platform::ReadPrinterSelections(printer, *gpd);
  PrinterItems items(gpd, before, printer, name);
  JXOemCUICoreHelper helper(&items.param, nullptr);
  CJXTreeView tree;
  tree.SetCoreHelper(&helper);
  tree.SetCommonUIParam(&items.param);
  const CacheSnapshot cacheBefore = ReadCache(printer);

  DWORD status = 0;
  if (apply) {
    items.Select("AutoConfiguration", "INSTALLED");
    status = RunDeviceSettingsUpdateNow(tree, printer, name.c_str(), false, nullptr).status;
  } else {
    CBIDI bidi(static_cast<XMLParserBase*>(nullptr), HMODULE(nullptr));
    bidi.SetPrinter(printer);
    bidi.SetPrinterName(name.c_str());
    bidi.SetCoreHelper(&helper);
    bidi.SetCommonUIParam(&items.param);
    bidi.OpenSession();
    bidi.AutoConfigure(0, 1);
    status = DWORD(bidi.status());
    SetEACStatus(status, bidi.printer());
    bidi.CloseSession();
  }
  const platform::GpdSelections after = items.Selections();
  if (apply && after != before) {
    if (DWORD e = platform::WritePrinterSelections(printer, *gpd, after)) {
      std::fprintf(stderr, "printer autoconfig: the printer's options cannot be kept (error %u)\n", e);
      return 1;
    }
  }

  std::printf("status: %u\n", status);
  std::printf("BidiState: %s\n", PrinterDword(printer, nullptr, u"BidiState").c_str());
  std::printf("EACStatus: %s\n", PrinterDword(printer, nullptr, u"EACStatus").c_str());
  std::printf("DevSetUpdate: %s\n", PrinterDword(printer, kBidiCacheKey, u"DevSetUpdate").c_str());
  for (const auto& [valueName, value] : ReadCache(printer)) {
    const auto old = cacheBefore.find(valueName);
    if (old != cacheBefore.end() && !(old->second != value)) continue;
    std::printf("cache %s %s %s\n", platform::ToUtf8(valueName).c_str(), TypeName(value.type).c_str(),
                Show(value).c_str());
  }
  for (const auto& [feature, option] : after) {
    const auto old = before.find(feature);
    if (old != before.end() && old->second == option) continue;
    std::printf("option %s %s -> %s\n", feature.c_str(), old == before.end() ? "(none)" : old->second.c_str(),
                option.c_str());
  }
  if (status != 3) {
    std::fprintf(stderr, "printer autoconfig: %s (status %u)\n", Reason(status), status);
    return 1;
  }
  return 0;
}

}  // namespace tovhost
