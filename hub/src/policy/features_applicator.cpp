// The printer features applicator (see features_applicator.h).
#include "hub/registry_values.h"
#include "hub/features_applicator.h"

#include <cstring>

#include "foundation/multi_type_string.h"
#include "hub/job_settings.h"
#include "hub/managed_print_policy.h"
#include "hub/print_path.h"
#include "hub/printer_settings.h"
#include "platform/text.h"
#include "win32/registry.h"
#include "win32/strings.h"

namespace QPrint {
namespace {

constexpr const char16_t* kSettings = u"Software\\Morvane-Tessaly\\JX Print Settings";
constexpr DWORD kAbsent = 0xFFFFFFFFu;

const std::pair<const char16_t*, const char16_t*> kManagedPairs[] = {
    {u"ManagedDuplex", u"DuplexDefault"},
    {u"ManagedEconomode", u"EconomodeDefault"},
    {u"ManagedPrivatePrint", u"PrivatePrintDefault"},
    {u"ManagedPPPin", u"PrivatePrintPin"},
    {u"ManagedTamberQAC", u"TamberQACDefault"},
    {u"ManagedGrayscale", u"GrayscaleDefault"},
    {u"ManagedOfficeInkSetting", u"OfficeInkDefault"},
    {u"ManagedSEPMinPasswordLength", u"SEPMinimumPasswordLength"},
    {u"AllowUserDefaults", u"AllowUserDefaults"},
};

const std::pair<const char16_t*, const char16_t*> kFeatureSwitches[] = {
    {u"ServicesTab", u"QuesServicesTab"},        {u"OnlineDiagnostics", u"QuesOnlineDiag"},
    {u"OnlineSupport", u"QuesOnlineSupport"},    {u"ProductManuals", u"QuesOnlineProdManuals"},
    {u"DriverUpdates", u"QuesOnlineDriverUpdates"}, {u"OrderSupplies", u"QuesOnlineOrderSupplies"},
};

bool UserDword(const char16_t* name, DWORD& out) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kSettings, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  const bool ok = ReadRegistryDword(key, name, out);
  RegCloseKey(key);
  return ok;
}

// The list's colour override of a printer: true when it marks it not colour.
bool MarkedNotColor(const char16_t* subKey, const std::u16string& printerName) {
  if (printerName.empty()) return false;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, (std::u16string(kSettings) + subKey).c_str(), 0, KEY_READ, &key) !=
      ERROR_SUCCESS)
    return false;
  DWORD value = 1, type = 0, size = sizeof value;
  bool off = RegQueryValueExW(key, printerName.c_str(), nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size) ==
                 ERROR_SUCCESS &&
             value == 0;
  RegCloseKey(key);
  return off;
}

}  // namespace

PrinterFeaturesApplicator::PrinterFeaturesApplicator(ManagedPrintPolicy* policy, PrinterSettings& writer,
                                                     PrintPath* path)
    : policy_(policy), writer_(writer), path_(path) {}

bool PrinterFeaturesApplicator::ApplyDeviceAttributes(const std::u16string& queueName) {
  auto numeric = [&](const char16_t* name) { return path_ ? path_->GetNumericAttribute(name) : kAbsent; };
  // An absent level (or 0) leaves the queue's value: a missing fact is not
  // written as a level.
  DWORD level = numeric(u"QuesPSLanguageLevel");
  if (path_ && level != 0 && level != kAbsent) writer_.SetDword(u"QuesPSLanguageLevel", level);
  DWORD bidiColor = numeric(u"QuesBIDIIsColorDevice");
  writer_.SetDword(u"QuesBIDIIsColorDevice", (bidiColor == kAbsent || bidiColor == 2) ? 0 : bidiColor);
  DWORD color = numeric(u"QuesIsColorDevice");
  color = (color == kAbsent || color == 2) ? 0 : color;
  const std::u16string printerName = path_ ? path_->GetStringAttribute(u"PrinterName") : std::u16string();
  if (MarkedNotColor(u"\\MPL\\COLOR", printerName)) color = 0;
  if (path_ && policy_ && policy_->IsEnabled(queueName.c_str(), true) && MarkedNotColor(u"\\CustMPL\\COLOR", printerName))
    color = 0;
  writer_.SetDword(u"QuesIsColorDevice", color);
  for (const char16_t* name : {u"QuesDisableDuplex", u"QuesDisableJobRetention", u"QuesPagesPerMinute"}) {
    DWORD v = numeric(name);
    writer_.SetDword(name, v == kAbsent ? 0 : v);
  }
  if (path_) {
    std::u16string community = path_->GetStringAttribute(u"QuesSNMPCommunityName");
    if (!community.empty()) writer_.SetString(u"QuesSNMPCommunityName", community.c_str());
  }
  std::u16string destinationType = path_ ? path_->GetStringAttribute(u"DestinationType") : std::u16string();
  if (destinationType.empty())
    writer_.DeleteValue(u"mplDestinationType");
  else
    writer_.SetString(u"mplDestinationType", destinationType.c_str());

  if (path_) {
    JobDeliverySettings delivery(queueName, path_, policy_);
    delivery.WriteListValues(writer_, path_);
    WriteJobDeliveryRequest(writer_, path_);
    // The policy's endpoints reach the queue in a make-permanent run only
    // (the writers check it), after the list's and the job's.
    WritePolicyJobDelivery(writer_, path_, queueName, policy_);
    JobAccountingSettings accounting(queueName, path_, policy_);
    accounting.WriteListValues(writer_, path_);
    WriteJobAccountingRequest(writer_, path_);
    accounting.WritePolicyValues(writer_);
  }
  ApplyConfigAddress();
  ApplyPdlList();
  return true;
}

bool PrinterFeaturesApplicator::ApplyConfigAddress() {
  if (!path_) return false;
  std::u16string address =
      path_->GetNumericAttribute(u"ExternalConfigType") == 0 ? path_->GetStringAttribute(u"DeviceConfigAddress") : u"";
  DWORD autoCreated = 0;
  if (writer_.GetDword(u"QuesAutoCreated", &autoCreated) && autoCreated != 0) {
    std::u16string port;
    if (writer_.GetString(u"QuesAutoCreatedClientPort", port)) {
      std::u16string upper = port;
      for (char16_t& c : upper)
        if (c >= u'a' && c <= u'z') c = char16_t(c - 32);
      if (upper.find(u"DOT4") == std::u16string::npos && upper.find(u"LPT") == std::u16string::npos &&
          upper.find(u"USB") == std::u16string::npos)
        address = port;
    }
  }
  return writer_.SetString(u"DeviceConfigAddress", address.c_str());
}

bool PrinterFeaturesApplicator::ApplyPdlList() {
  if (!path_ || !path_->hasDevice) return false;
  const char16_t* names[4] = {u"PostScript", u"PCL3", u"PCL5", u"PCL6"};
  bool found[4] = {};
  for (const PdlInfo* pdl : path_->device.pdls()) {
    int which = -1;
    if (pdl->family == 3) which = 2;
    else if (pdl->family == 6 && pdl->description == "POSTSCRIPT") which = 0;
    else if (pdl->family == 7) which = 1;
    else if (pdl->family == 47) which = 3;
    if (which < 0) continue;
    std::u16string version;
    MultiByteToWideString(pdl->version, version, CP_ACP);
    writer_.SetString((u"PDL-" + std::u16string(names[which])).c_str(), version.c_str());
    found[which] = true;
  }
  for (int i = 0; i < 4; ++i) {
    if (found[i]) continue;
    const std::u16string name = u"PDL-" + std::u16string(names[i]);
    std::u16string current;
    if (writer_.GetString(name.c_str(), current)) writer_.SetString(name.c_str(), u"");
  }
  return true;
}

void PrinterFeaturesApplicator::MarkForceDocPropCall() {
  if (path_) path_->SetNumericAttribute(u"ForceDocPropCall", 1, true);
}

bool PrinterFeaturesApplicator::ApplyManagedSetting(const char16_t* storeName, const char16_t* policyName,
                                                    QueuePolicyStore& store, bool markDocProp) {
  DWORD current = 0;
  bool present = store.Get(storeName, &current);
  DWORD marker = 0;
  bool managed = (UserDword(u"ZORADS", marker) && marker != 0) || (UserDword(u"ZORQVA", marker) && marker != 0);
  DWORD wanted = 0;
  if (managed && policy_ && policy_->GetPolicyDword(policyName, wanted)) {
    // A value the queue does not hold reads as 0.
    if (wanted == current) return false;
    bool ok = store.Set(storeName, wanted);
    if (markDocProp) MarkForceDocPropCall();
    return ok;
  }
  if (present && current != kNotManaged) {
    bool ok = store.Set(storeName, kNotManaged);
    if (markDocProp) MarkForceDocPropCall();
    return ok;
  }
  return false;
}

bool PrinterFeaturesApplicator::ApplyColorPolicy(QueuePolicyStore& store) {
  DWORD d = 0;
  store.Get(u"QuesDisableColor", &d);
  DWORD applied = 0;
  bool hasApplied = writer_.GetDword(u"QuesPolicyApplied", &applied);
  bool directory = policy_ && policy_->IsDirectoryPolicyActive();
  bool allowed = policy_ ? policy_->GetPolicyBool(u"Color", true) : true;
  const DWORD low = d & 0xFFFF;
  bool consistent = (!allowed && low != 0) || (allowed && low == 0);
  if (!(!hasApplied || applied == 0 || (directory && !consistent))) return false;
  DWORD value = low << 16;
  if (!allowed)
    value |= 1;
  else if (path_ && path_->GetNumericAttribute(u"QuesDisableColor") == 1)
    value |= 1;
  if (value != d && !(directory && consistent)) {
    bool ok = store.Set(u"QuesDisableColor", value);
    MarkForceDocPropCall();
    return ok;
  }
  return false;
}

bool PrinterFeaturesApplicator::ApplyPolicyValues(const std::u16string& queueName, QueuePolicyStore& store) {
  bool wrote = false;
  if (policy_ && policy_->IsEnabled(nullptr, false)) {
    for (const auto& [feature, storeName] : kFeatureSwitches) {
      DWORD a = policy_->GetPolicyBool(feature, true) ? 1 : 0;
      DWORD current = 0;
      bool present = store.Get(storeName, &current);
      // An absent value reads as 0: a differing switch is written, and an
      // absent one is written as 0 too.
      if (!present || a != current) wrote = store.Set(storeName, a) || wrote;
    }
  } else if (!queueName.empty()) {
    for (const auto& [feature, storeName] : kFeatureSwitches) {
      DWORD value = 0;
      if (!UserDword(feature, value)) continue;
      DWORD current = 0;
      if (!store.Get(storeName, &current) || current != value) wrote = store.Set(storeName, value) || wrote;
    }
  }
  return wrote;
}

bool PrinterFeaturesApplicator::ApplyPolicyDefaults(const std::u16string& queueName) {
  std::unique_ptr<QueuePolicyStore> store = QueuePolicyStore::Open(queueName);
  if (!store) return false;
  bool changed = false;
  for (const auto& [storeName, policyName] : kManagedPairs)
    changed = ApplyManagedSetting(storeName, policyName, *store, true) || changed;
  changed = ApplyColorPolicy(*store) || changed;
  changed = ApplyPolicyValues(queueName, *store) || changed;
  if (!changed) return false;
  DWORD version = 0;
  store->Get(u"ManagedPolicyVersion", &version);
  store->Set(u"ManagedPolicyVersion", version + 1);
  return true;
}

}  // namespace QPrint
