// The extension's policy and selection settings (see hub_managed_policy.h).
#include "hub/hub_managed_policy.h"

#include <vector>

#include "hub/job_settings.h"
#include "hub/print_path.h"
#include "hub/selection_settings.h"
#include "hub/volatile_store.h"
#include "win32/registry.h"
#include "win32/spooler.h"

namespace QPrint {
namespace {

// The queue's REG_SZ value of that name (a queue of the name when no handle
// is given).
bool QueueString(HANDLE printer, const std::u16string& printerName, const std::u16string& name,
                 std::u16string& value) {
  HANDLE own = nullptr;
  if (!printer) {
    if (printerName.empty() || !OpenPrinterW(const_cast<LPWSTR>(printerName.c_str()), &own, nullptr)) return false;
    printer = own;
  }
  DWORD type = 0, needed = 0;
  GetPrinterDataW(printer, const_cast<LPWSTR>(name.c_str()), &type, nullptr, 0, &needed);
  bool found = false;
  if (needed >= 2 && needed <= 64 * 1024) {
    std::vector<char16_t> text(needed / 2 + 1);
    if (GetPrinterDataW(printer, const_cast<LPWSTR>(name.c_str()), &type, reinterpret_cast<LPBYTE>(text.data()),
                        needed, &needed) == ERROR_SUCCESS &&
        type == REG_SZ) {
      value = text.data();
      found = true;
    }
  }
  if (own) ClosePrinter(own);
  return found;
}

// The value of a job's delivery or accounting setting; false for a name
// that is neither.
bool JobSetting(ManagedPrintPolicy& policy, HANDLE printer, const std::u16string& printerName,
                const std::u16string& name, std::u16string& value) {
  static const struct {
    const char16_t* name;
    int row;
  } kDelivery[] = {{u"JobDeliveryURL", JobDeliverySettings::kUrl},
                   {u"JobDeliveryModule", JobDeliverySettings::kModule},
                   {u"JobDeliveryAPIName", JobDeliverySettings::kApi},
                   {u"JobCompleteURL", JobDeliverySettings::kCompleteUrl},
                   {u"JobCompleteExe", JobDeliverySettings::kCompleteExe},
                   {u"JobCompleteModule", JobDeliverySettings::kCompleteModule},
                   {u"JobCompleteAPI", JobDeliverySettings::kCompleteApi},
                   {u"mplJobIntentDeliveryURL", -1}};
  for (const auto& d : kDelivery) {
    if (name != d.name) continue;
    // A path of its own, so the queue's print-time choices ("q" values) are read.
    PrintPath path;
    std::unique_ptr<JobDeliverySettings> s =
        printerName.empty() ? std::make_unique<JobDeliverySettings>(printer, &path, &policy)
                            : std::make_unique<JobDeliverySettings>(printerName, &path, &policy);
    switch (d.row) {
      case JobDeliverySettings::kUrl: value = s->DeliveryURL(); break;
      case JobDeliverySettings::kModule: value = s->DeliveryModule(); break;
      case JobDeliverySettings::kApi: value = s->DeliveryAPI(); break;
      case JobDeliverySettings::kCompleteUrl: value = s->CompleteURL(); break;
      case JobDeliverySettings::kCompleteExe: value = s->CompleteExe(); break;
      case JobDeliverySettings::kCompleteModule: value = s->CompleteModule(); break;
      case JobDeliverySettings::kCompleteApi: value = s->CompleteAPI(); break;
      default: value = s->IntentDeliveryURL(); break;
    }
    return true;
  }
  // The user id is not among them: the hub asks for the queue's or the
  // policy's "Userid", where a job's settings would take the process's USERID.
  for (const char16_t* accounting : {u"JobAccountingURL", u"JobAccountingModule", u"JobAccountingAPIName"}) {
    if (name != accounting) continue;
    if (printerName.empty()) return false;
    JobAccountingSettings s(printerName, nullptr, &policy);
    if (name == u"JobAccountingURL") value = s.URL();
    else if (name == u"JobAccountingModule") value = s.Module();
    else value = s.API();
    return true;
  }
  return false;
}

HKEY CreateUserKey(const std::u16string& path) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return nullptr;
  return key;
}

}  // namespace

bool HubManagedPolicy::Load(const std::u16string& printerName) {
  policy_.Load(printerName.empty() ? nullptr : printerName.c_str());
  return IsLoaded();
}

bool HubManagedPolicy::IsLoaded() const { return policy_.loaded() && policy_.IsEnabled(nullptr, false); }

bool HubManagedPolicy::IsInForce(const std::u16string& printerName, bool userPolicyOnly) {
  return policy_.IsEnabled(printerName.empty() ? nullptr : printerName.c_str(), userPolicyOnly);
}

bool HubManagedPolicy::HasQvaMarker(const std::u16string& printerName) {
  return policy_.IsPrinterExemptFromServerPolicy(printerName.c_str());
}

bool HubManagedPolicy::GetPolicyString(const std::u16string& name, std::u16string& value) {
  return policy_.GetPolicyString(name.c_str(), value);
}

bool HubManagedPolicy::GetPolicyString(HANDLE printer, const std::u16string& printerName,
                                       const std::u16string& name, std::u16string& value) {
  value.clear();
  const bool jobSetting = JobSetting(policy_, printer, printerName, name, value);
  if (jobSetting && !value.empty()) return true;
  // A value the queue's administrator wrote under the plain name (a module
  // given by its full path among them, which the loader checks).
  value.clear();
  if (QueueString(printer, printerName, name, value)) return true;
  if (!jobSetting) return policy_.GetPolicyString(name.c_str(), value);
  // A downloaded policy names modules by their file names only, as a job's
  // settings take them, and never the program run when a job completes.
  if (name == u"JobCompleteExe") return false;
  if (!policy_.GetPolicyString(name.c_str(), value)) return false;
  if (name == u"JobDeliveryModule" || name == u"JobCompleteModule" || name == u"JobAccountingModule") {
    value = PlainModuleName(value);
    return !value.empty();
  }
  return true;
}

bool HubManagedPolicy::GetPolicyBool(const std::u16string& name, bool fallback) {
  return policy_.GetPolicyBool(name.c_str(), fallback);
}

DWORD HubManagedPolicy::GetPolicyDword(const std::u16string& name, DWORD fallback) {
  DWORD value = 0;
  return policy_.GetPolicyDword(name.c_str(), value) ? value : fallback;
}

std::unique_ptr<hub::SelectionSettings> CreateHubSelectionSettings(const hub::SelectionSettingsInit& init) {
  auto* hubPolicy = dynamic_cast<HubManagedPolicy*>(init.policy);
  HKEY settings = CreateUserKey(::kJXPrintSettingsKey);
  HKEY history = nullptr;
  if (settings && !init.profile.empty() && init.profile.find_first_of(u"\\;") == std::u16string::npos)
    history = CreateUserKey(std::u16string(::kJXPrintSettingsKey) + u"\\" + init.profile + u"\\Target History");
  auto made = std::make_unique<SelectionSettings>(init.temporaryFolder, settings, history, init.resources,
                                                  init.printerName.c_str(),
                                                  hubPolicy ? &hubPolicy->policy() : nullptr);
  if (settings) RegCloseKey(settings);
  if (history) RegCloseKey(history);
  made->language = init.language;
  return made;
}

}  // namespace QPrint
