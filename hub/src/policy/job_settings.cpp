// Job delivery and accounting settings (see job_settings.h).
#include "hub/job_settings.h"

#include <memory>
#include <vector>

#include "bidi/bidi_cache.h"
#include "hub/hub_utilities.h"
#include "hub/managed_print_policy.h"
#include "hub/print_path.h"
#include "hub/printer_settings.h"
#include "hub/target_history.h"
#include "win32/registry.h"
#include "win32/spooler.h"
#include "win32/system.h"

namespace QPrint {
namespace {

struct RowNames {
  const char16_t* policy;  // null: no policy source
  const char16_t* suffix;  // the q and mpl names are the prefix + this
  bool module;             // a module or program name
};

const RowNames kDeliveryRows[JobDeliverySettings::kRows] = {
    {u"JobDeliveryURL", u"JobDeliveryURL", false},     {u"JobDeliveryModule", u"JobDeliveryModule", true},
    {u"JobDeliveryAPIName", u"JobDeliveryAPIName", false}, {u"JobCompleteURL", u"JobCompleteURL", false},
    {nullptr, u"JobCompleteExe", true},                {nullptr, u"JobCompleteModule", true},
    {nullptr, u"JobCompleteAPI", false},
};

std::u16string Decimal(DWORD i) {
  std::string s = std::to_string(i);
  return std::u16string(s.begin(), s.end());
}

bool IsMakePermanentRun() {
  HKEY key = nullptr;
  DWORD value = 0, type = 0, size = sizeof value;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Morvane-Tessaly\\JX Print Settings", 0, KEY_READ, &key) !=
      ERROR_SUCCESS)
    return false;
  bool run = RegQueryValueExW(key, u"MakePermanentInstance", nullptr, &type, reinterpret_cast<LPBYTE>(&value),
                              &size) == ERROR_SUCCESS &&
             type == REG_DWORD && value == 1;
  RegCloseKey(key);
  return run;
}

// The queue by name, opened for reading its data.
struct Queue {
  HANDLE h = nullptr;
  explicit Queue(const std::u16string& name) {
    if (!name.empty()) OpenPrinterW(const_cast<LPWSTR>(name.c_str()), &h, nullptr);
  }
  ~Queue() {
    if (h) ClosePrinter(h);
  }
  std::u16string String(const std::u16string& name) const {
    if (!h) return {};
    DWORD type = 0, needed = 0;
    GetPrinterDataW(h, const_cast<LPWSTR>(name.c_str()), &type, nullptr, 0, &needed);
    if (!needed) return {};
    std::vector<BYTE> data(needed, 0);
    std::u16string text;
    if (GetPrinterDataW(h, const_cast<LPWSTR>(name.c_str()), &type, data.data(), needed, &needed) != ERROR_SUCCESS ||
        type != REG_SZ || !BidiValueText(data.data(), needed, type, &text))
      return {};
    return text;
  }
  DWORD Dword(const std::u16string& name, DWORD fallback) const {
    if (!h) return fallback;
    DWORD type = 0, needed = 0, value = 0;
    if (GetPrinterDataW(h, const_cast<LPWSTR>(name.c_str()), &type, reinterpret_cast<LPBYTE>(&value), 4, &needed) !=
            ERROR_SUCCESS ||
        needed != 4)
      return fallback;
    return value;
  }
  // A queue bound to one destination takes its list values from its data.
  bool IsStatic() const { return Dword(u"StaticMode", 0) != 0; }
};

// The managed-list source: the queue's data or the print path.
struct ListSource {
  const Queue& queue;
  PrintPath* path;
  bool fromQueue;
  std::u16string String(const std::u16string& name) const {
    if (fromQueue) return queue.String(name);
    return path ? path->GetStringAttribute(name) : std::u16string();
  }
  DWORD Dword(const std::u16string& name) const {
    if (fromQueue) return queue.Dword(name, DWORD(-1));
    return path ? path->GetNumericAttribute(name) : DWORD(-1);
  }
};

void WriteOrDelete(PrinterSettings& writer, const std::u16string& name, const std::u16string& value) {
  if (value.empty())
    writer.DeleteValue(name.c_str());
  else
    writer.SetString(name.c_str(), value.c_str());
}

// The print path the profile's target history holds for the display text;
// null when there is none.
std::unique_ptr<PrintPath> HistoryPath(const std::u16string& destination, const std::u16string& profile) {
  if (destination.empty() || !IsValidProfileName(profile)) return nullptr;
  HKEY key = nullptr;
  const std::u16string keyPath =
      std::u16string(u"Software\\Morvane-Tessaly\\JX Print Settings\\") + profile + u"\\Target History";
  if (RegOpenKeyExW(HKEY_CURRENT_USER, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return nullptr;
  TargetHistory history(key, 0);
  RegCloseKey(key);
  history.Load();
  for (auto it = history.entries().begin(); it != history.entries().end(); ++it)
    if (history.GetEntryText(it) == destination) return std::make_unique<PrintPath>(*it->Get());
  return nullptr;
}

}  // namespace

std::u16string PlainModuleName(const std::u16string& name) {
  if (name.find_first_of(u"\\/:") == std::u16string::npos) return name;
  OutputDebugStringW((u"Job settings: module name with a path not taken: " + name).c_str());
  return {};
}

JobDeliverySettings::JobDeliverySettings(const std::u16string& queueName, PrintPath* path, ManagedPrintPolicy* policy)
    : queueName_(queueName), policy_(policy) {
  Load(path);
}

JobDeliverySettings::JobDeliverySettings(HANDLE printer, PrintPath* path, ManagedPrintPolicy* policy)
    : queueName_(QueueNameOf(printer)), policy_(policy) {
  Load(path);
}

JobDeliverySettings::JobDeliverySettings(const std::u16string& queueName, const std::u16string& destination,
                                         const std::u16string& profile, ManagedPrintPolicy* policy)
    : queueName_(queueName), policy_(policy) {
  std::unique_ptr<PrintPath> stored = HistoryPath(destination, profile);
  historyPath_ = stored.get();
  Load(nullptr);
  historyPath_ = nullptr;
}

void JobDeliverySettings::Load(PrintPath* path) {
  makePermanent_ = IsMakePermanentRun();
  Queue queue(queueName_);
  ListSource list{queue, path ? path : historyPath_, queue.IsStatic() && !makePermanent_};
  std::u16string q[kRows], mpl[kRows], pol[kRows];
  for (int r = 0; r < kRows; ++r) {
    const RowNames& row = kDeliveryRows[r];
    mpl[r] = list.String(std::u16string(u"mpl") + row.suffix);
    if (row.policy && policy_) {
      bool fromQueue = false;
      std::u16string value;
      if (policy_->GetPrinterOrPolicyString(queue.h, row.policy, value, fromQueue) && !value.empty()) {
        pol[r] = value;
        if (path) path->SetStringAttribute(row.policy, value, false);
      }
    }
    if (path && !queueName_.empty()) {
      const std::u16string name = std::u16string(u"q") + row.suffix;
      q[r] = path->GetStringAttribute(name);
      if (q[r].empty()) {
        q[r] = queue.String(name);
        if (!q[r].empty()) path->SetStringAttribute(name, q[r], false);
      }
    }
    if (row.module) {
      q[r] = PlainModuleName(q[r]);
      mpl[r] = PlainModuleName(mpl[r]);
      pol[r] = PlainModuleName(pol[r]);
    }
    if (!q[r].empty()) resolved_[r] = q[r], source_[r] = "q";
    else if (!mpl[r].empty()) resolved_[r] = mpl[r], source_[r] = "mpl";
    else if (!pol[r].empty()) resolved_[r] = pol[r], source_[r] = "policy";
    else source_[r] = "";
  }
  jobDelivery_ = list.Dword(u"JobDelivery") == 1;
  preProcessModule_ = PlainModuleName(list.String(u"mplJobDeliveryPreProcessModule"));
  preProcessApi_ = list.String(u"mplJobDeliveryPreProcessAPI");
  intentUrl_ = list.String(u"mplJobIntentDeliveryURL");
  intentFolder_ = list.String(u"mplJobIntentDeliveryLocalFolder");
  DWORD intent = list.Dword(u"mplJobIntentType");
  intentType_ = intent == DWORD(-1) ? 0 : intent;
}

void JobDeliverySettings::WriteListValues(PrinterSettings& writer, PrintPath* path) {
  Queue none(u"");
  ListSource list{none, path, false};
  if (path && path->GetNumericAttribute(u"JobDelivery") == 1)
    writer.SetDword(u"JobDelivery", 1);
  else
    writer.DeleteValue(u"JobDelivery");
  for (const RowNames& row : kDeliveryRows) {
    const std::u16string name = std::u16string(u"mpl") + row.suffix;
    std::u16string value = list.String(name);
    WriteOrDelete(writer, name, row.module ? PlainModuleName(value) : value);
  }
  WriteOrDelete(writer, u"mplJobDeliveryPreProcessModule", PlainModuleName(list.String(u"mplJobDeliveryPreProcessModule")));
  WriteOrDelete(writer, u"mplJobDeliveryPreProcessAPI", list.String(u"mplJobDeliveryPreProcessAPI"));
  WriteOrDelete(writer, u"mplJobIntentDeliveryLocalFolder", list.String(u"mplJobIntentDeliveryLocalFolder"));
  WriteOrDelete(writer, u"mplJobIntentDeliveryURL", list.String(u"mplJobIntentDeliveryURL"));
  DWORD intent = list.Dword(u"mplJobIntentType");
  if (intent == DWORD(-1))
    writer.DeleteValue(u"mplJobIntentType");
  else
    writer.SetDword(u"mplJobIntentType", intent);
  if (IsMakePermanentRun() && path) {
    std::u16string display = path->GetStringAttribute(u"Nickname");
    if (!display.empty()) writer.SetString(u"mplDestinationName", display.c_str());
  }
  WriteOrDelete(writer, u"mplJobProcessingType", list.String(u"mplJobProcessingType"));
  DeleteProcessingModules(writer);
  WriteProcessingModules(writer, path);
  Load(path);
}

JobAccountingSettings::JobAccountingSettings(const std::u16string& queueName, PrintPath* path,
                                             ManagedPrintPolicy* policy)
    : queueName_(queueName), policy_(policy) {
  Load(path);
}

JobAccountingSettings::JobAccountingSettings(const std::u16string& queueName, const std::u16string& destination,
                                             const std::u16string& profile, ManagedPrintPolicy* policy)
    : queueName_(queueName), policy_(policy) {
  std::unique_ptr<PrintPath> path = HistoryPath(destination, profile);
  Load(path.get());
}

void JobAccountingSettings::WritePolicyValues(PrinterSettings& writer) {
  if (!IsMakePermanentRun() || !policy_) return;
  Queue queue(queueName_);
  if (!queue.h) return;
  for (const char16_t* name : {u"JobAccountingModule", u"JobAccountingAPIName", u"JobAccountingURL", u"Userid"}) {
    std::u16string value;
    bool fromQueue = false;
    if (!policy_->GetPrinterOrPolicyString(queue.h, name, value, fromQueue)) continue;
    if (std::u16string(name) == u"JobAccountingModule") value = PlainModuleName(value);
    if (!value.empty()) writer.SetString(name, value.c_str());
  }
}

void JobAccountingSettings::Load(PrintPath* path) {
  ManagedPrintPolicy* policy = policy_;
  Queue queue(queueName_);
  ListSource list{queue, path, queue.IsStatic() && !IsMakePermanentRun()};
  struct Row {
    std::u16string& out;
    const char16_t* mpl;
    const char16_t* policy;
    bool module;
  } rows[] = {
      {url_, u"mplJobAccountingURL", u"JobAccountingURL", false},
      {module_, u"mplJobAccountingModule", u"JobAccountingModule", true},
      {api_, u"mplJobAccountingAPI", u"JobAccountingAPIName", false},
  };
  for (Row& row : rows) {
    std::u16string value = list.String(row.mpl);
    if (value.empty() && policy) {
      bool fromQueue = false;
      policy->GetPrinterOrPolicyString(queue.h, row.policy, value, fromQueue);
    }
    row.out = row.module ? PlainModuleName(value) : value;
  }
  char16_t env[256] = {};
  DWORD n = GetEnvironmentVariableW(u"USERID", env, 256);
  if (n && n < 256) {
    userId_ = env;
  } else if (policy) {
    bool fromQueue = false;
    policy->GetPrinterOrPolicyString(queue.h, u"Userid", userId_, fromQueue);
  }
}

void JobAccountingSettings::WriteListValues(PrinterSettings& writer, PrintPath* path) {
  for (const char16_t* name : {u"mplJobAccountingURL", u"mplJobAccountingModule", u"mplJobAccountingAPI"}) {
    std::u16string value = path ? path->GetStringAttribute(name) : std::u16string();
    if (std::u16string(name) == u"mplJobAccountingModule") value = PlainModuleName(value);
    WriteOrDelete(writer, name, value);
  }
}

void WritePolicyJobDelivery(PrinterSettings& writer, PrintPath* path, const std::u16string& queueName,
                            ManagedPrintPolicy* policy) {
  if (!IsMakePermanentRun()) return;
  Queue queue(queueName);
  if (!queue.h) return;
  if (path && path->GetNumericAttribute(u"JobDelivery") == 1) writer.SetDword(u"JobDelivery", 1);
  if (!policy) return;
  for (const char16_t* name : {u"JobDeliveryModule", u"JobDeliveryAPIName", u"JobDeliveryURL", u"JobCompleteURL"}) {
    std::u16string value;
    bool fromQueue = false;
    if (!policy->GetPrinterOrPolicyString(queue.h, name, value, fromQueue)) continue;
    if (std::u16string(name) == u"JobDeliveryModule") value = PlainModuleName(value);
    if (!value.empty()) writer.SetString(name, value.c_str());
  }
}

void WriteJobDeliveryRequest(PrinterSettings& writer, PrintPath* path) {
  if (!path) return;
  if (path->GetNumericAttribute(u"JobDelivery") == 1) writer.SetDword(u"JobDelivery", 1);
  for (const RowNames& row : kDeliveryRows) {
    const std::u16string name = std::u16string(u"q") + row.suffix;
    std::u16string value = path->GetStringAttribute(name);
    if (row.module) value = PlainModuleName(value);
    if (!value.empty()) writer.SetString(name.c_str(), value.c_str());
  }
}

void WriteJobAccountingRequest(PrinterSettings& writer, PrintPath* path) {
  if (!path) return;
  for (const char16_t* name : {u"qJobAccountingAPI", u"qJobAccountingModule", u"qJobAccountingURL"}) {
    std::u16string value = path->GetStringAttribute(name);
    if (std::u16string(name) == u"qJobAccountingModule") value = PlainModuleName(value);
    if (!value.empty()) writer.SetString(name, value.c_str());
  }
}

void DeleteProcessingModules(PrinterSettings& writer) {
  // A stray order without its name (left by an older writer) does not end
  // the walk; the first index holding neither does.
  for (DWORD i = 0;; ++i) {
    bool name = writer.DeleteValue((u"mplJobProcessingModuleName" + Decimal(i)).c_str());
    bool order = writer.DeleteValue((u"mplJobProcessingModuleOrder" + Decimal(i)).c_str());
    if (!name && !order) break;
  }
}

void WriteProcessingModules(PrinterSettings& writer, PrintPath* path) {
  if (!path) return;
  // A module whose name is dropped (none, or one with a path) is left out with
  // its order; the ones after it are written on without a gap.
  DWORD written = 0;
  for (DWORD i = 0;; ++i) {
    std::u16string raw = path->GetStringAttribute(u"mplJobProcessingModuleName" + Decimal(i));
    std::u16string order = path->GetStringAttribute(u"mplJobProcessingModuleOrder" + Decimal(i));
    if (raw.empty() && order.empty()) break;
    std::u16string name = PlainModuleName(raw);
    if (name.empty()) continue;
    writer.SetString((u"mplJobProcessingModuleName" + Decimal(written)).c_str(), name.c_str());
    if (!order.empty()) writer.SetString((u"mplJobProcessingModuleOrder" + Decimal(written)).c_str(), order.c_str());
    ++written;
  }
}

void RemoveProcessingModules(PrintPath* path) {
  if (!path) return;
  for (DWORD i = 0;; ++i) {
    bool name = path->RemoveStringAttribute(u"mplJobProcessingModuleName" + Decimal(i));
    bool order = path->RemoveStringAttribute(u"mplJobProcessingModuleOrder" + Decimal(i));
    if (!name && !order) break;
  }
}

}  // namespace QPrint
